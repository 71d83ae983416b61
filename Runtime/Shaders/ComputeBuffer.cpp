/*
 * Owns one device buffer from construction to destruction and moves data to and from it through
 * the current graphics device. A handle of 0 means that no buffer was made, and the copy
 * operations test for it before they reach the device. Both directions of copying share one size
 * calculation.
 */
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"

ComputeBuffer::ComputeBuffer(int count, int stride, UInt32 type)
    : m_Count(count), m_Stride(stride), m_Type(type), m_BufferHandle(0)
{
    // A buffer of more than 2^31 - 1 bytes is refused too: copies count their bytes in an int.
    if (count <= 0 || stride <= 0 || SInt64(count) * SInt64(stride) > SInt64(0x7fffffff) || !IsGfxDevice())
        return;
    // A handle is taken only after the checks have passed, so a refused buffer keeps 0.
    m_BufferHandle = CreateComputeBufferID();
    GetGfxDevice().CreateComputeBuffer(m_BufferHandle, size_t(count), size_t(stride), type);
}

ComputeBuffer::~ComputeBuffer()
{
    // The device may already be gone when the object dies, so it is checked again here.
    if (m_BufferHandle != 0 && IsGfxDevice())
        GetGfxDevice().DestroyComputeBuffer(m_BufferHandle);
}

int ComputeBuffer::CopySize(int byteSize) const
{
    if (byteSize <= 0 || m_BufferHandle == 0)
        return 0;
    // count x stride can pass 32 bits; the smaller of it and byteSize fits an int.
    const SInt64 bufferBytes = SInt64(m_Count) * SInt64(m_Stride);
    const SInt64 size = bufferBytes < byteSize ? bufferBytes : SInt64(byteSize);
    // With 10 elements of 12 bytes and a byteSize of 50, the smaller size is 50 and 50 - 50 % 12
    // gives 48, four whole elements. The stride cannot be zero here, since a nonzero handle
    // implies a positive one.
    return int(size - size % m_Stride);
}

void ComputeBuffer::SetData(const void* data, int byteSize)
{
    const int size = data != nullptr ? CopySize(byteSize) : 0;
    if (size > 0)
        GetGfxDevice().SetComputeBufferData(m_BufferHandle, data, size);
}

void ComputeBuffer::GetData(void* data, int byteSize)
{
    const int size = data != nullptr ? CopySize(byteSize) : 0;
    if (size > 0)
        GetGfxDevice().GetComputeBufferData(m_BufferHandle, data, size);
}

void ComputeBuffer::CopyCount(const ComputeBuffer* source, const ComputeBuffer* destination, UInt32 destinationOffset)
{
    if (source == nullptr || destination == nullptr || source->m_BufferHandle == 0 || destination->m_BufferHandle == 0)
        return;
    if ((source->m_Type & kCounterTypeMask) == 0)
        return;
    GetGfxDevice().CopyComputeBufferCount(source->m_BufferHandle, destination->m_BufferHandle, destinationOffset);
}

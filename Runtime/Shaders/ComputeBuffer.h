#pragma once
// ComputeBuffer: a device buffer of count elements of stride bytes for compute kernels, named by a
// handle from the device's compute-buffer counter. Main thread only.
#include "Runtime/Utilities/BaseTypes.h"

class ComputeBuffer
{
public:
    // Type bits 2 and 4 mark buffers with a hidden counter.
    enum { kCounterTypeMask = 2 | 4 };

    // Takes a new handle and has the device create the buffer; a count or stride below 1, or more
    // than 2^31 - 1 bytes, makes no buffer (handle 0), on which every operation does nothing.
    ComputeBuffer(int count, int stride, UInt32 type);
    // The device buffer is destroyed.
    ~ComputeBuffer();
    ComputeBuffer(const ComputeBuffer&) = delete;
    ComputeBuffer& operator=(const ComputeBuffer&) = delete;

    // Copies min(count x stride, byteSize) bytes, rounded down to whole elements, to or from the
    // device; nothing for null data, a byte size of 0 or less, or no handle.
    void SetData(const void* data, int byteSize);
    void GetData(void* data, int byteSize);
    // The source's hidden counter written at destinationOffset of destination; only for a source
    // with a counter and two buffers with handles.
    static void CopyCount(const ComputeBuffer* source, const ComputeBuffer* destination, UInt32 destinationOffset);

    int GetCount() const { return m_Count; }
    int GetStride() const { return m_Stride; }
    UInt32 GetType() const { return m_Type; }
    UInt32 GetBufferHandle() const { return m_BufferHandle; }

private:
    // The byte count a copy of byteSize bytes moves (0: none).
    int CopySize(int byteSize) const;

    int m_Count;
    int m_Stride;
    UInt32 m_Type;
    UInt32 m_BufferHandle;
};

#include "Runtime/Serialize/TransferFunctions/OffsetBlobWriter.h"
#include "Runtime/Serialize/SerializationMetaFlags.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
size_t AlignUp(size_t value, size_t alignment) { return (value + alignment - 1) & ~(alignment - 1); }

bool Uses64BitOffsets(SInt32 targetPlatform)
{
    return targetPlatform == 19 || targetPlatform == 22 || targetPlatform == 24 || targetPlatform == 25;
}
}

OffsetBlobWriter::OffsetBlobWriter(Blob& output, UInt32 options, SInt32 targetPlatform)
    : m_Output(output), m_Options(options), m_TargetPlatform(targetPlatform), m_AllocateNext(true), m_ReduceCopies(false),
      m_Use64BitOffsets(Uses64BitOffsets(targetPlatform)), m_Swap((options & kTransferSwapEndian) != 0), m_RunningLayout(false), m_Contexts(),
      m_Depth(0)
{
}

void OffsetBlobWriter::Push(size_t size, const void* source, size_t alignment)
{
    AssertMsg(m_Depth < kMaxDepth, "OffsetBlobWriter: structures nested too deeply");
    if (m_Depth >= kMaxDepth)
        return;
    const size_t offset = AlignUp(m_Output.size(), alignment);
    // The output grows geometrically: an exact resize per structure would copy the blob each time.
    const size_t end = offset + size;
    if (end > m_Output.capacity())
        m_Output.reserve(end > 2 * m_Output.capacity() ? end : 2 * m_Output.capacity());
    m_Output.resize_initialized(end);
    m_Contexts[m_Depth++] = Context{offset, 0, source, size};
    m_AllocateNext = false;
}

void OffsetBlobWriter::SetRunningLayout(bool running)
{
    AssertMsg(!running || (HasDebugPointerSlot() && !m_Use64BitOffsets && !m_Swap && GetPointerSize() == sizeof(OffsetPtr<UInt8>)),
              "OffsetBlobWriter: the running layout is the native target -2");
    m_RunningLayout = running;
}

void OffsetBlobWriter::AlignField(size_t alignment)
{
    if (!m_RunningLayout || m_Depth == 0)
        return;
    Context& top = m_Contexts[m_Depth - 1];
    top.position = AlignUp(top.position, alignment);
}

void OffsetBlobWriter::SetPosition(size_t position)
{
    if (m_Depth > 0)
        m_Contexts[m_Depth - 1].position = position;
}

void OffsetBlobWriter::Pop()
{
    Assert(m_Depth > 0);
    if (m_Depth > 0)
        --m_Depth;
}

void OffsetBlobWriter::ReportFieldOutside()
{
    AssertString(m_Depth == 0 ? "OffsetBlobWriter: a value written outside any structure"
                              : "OffsetBlobWriter: a field passes the end of its structure's blob size");
}

void OffsetBlobWriter::WriteOffset(size_t position, UInt32 low, UInt32 high)
{
    const size_t words = m_Use64BitOffsets ? 2 : 1;
    if (position + words * 4 > m_Output.size())
    {
        AssertString("OffsetBlobWriter: an offset written past the blob");
        return;
    }
    UInt32 out[2] = {low, high};
    if (m_Swap)
    {
        SwapEndianBytes(out[0]);
        SwapEndianBytes(out[1]);
        if (m_Use64BitOffsets)
            std::swap(out[0], out[1]);
    }
    std::memcpy(m_Output.data() + position, out, words * 4);
}

OffsetBlobWriter::PointerRecord OffsetBlobWriter::WritePointer(bool hasTarget, size_t alignment)
{
    m_AllocateNext = hasTarget;
    PointerRecord record = {kNoTarget, kNoTarget, kNoTarget};
    if (m_Depth == 0)
    {
        AssertString("OffsetBlobWriter: a pointer written outside any structure");
        return record;
    }
    Context& top = m_Contexts[m_Depth - 1];
    const size_t pointerSize = GetPointerSize();
    if (top.position + pointerSize > top.size)
    {
        AssertString("OffsetBlobWriter: a field passes the end of its structure's blob size");
        return record;
    }
    const size_t pointerPosition = top.offset + top.position;
    if (hasTarget)
    {
        const size_t target = AlignUp(m_Output.size(), alignment);
        WriteOffset(pointerPosition, UInt32(target - pointerPosition), 0);
        record = PointerRecord{UInt32(pointerPosition), UInt32(target), UInt32(m_Output.size())};
    }
    else
        WriteOffset(pointerPosition, 0, 0);
    top.position += pointerSize;
    return record;
}

void OffsetBlobWriter::ReduceCopy(const PointerRecord& record, size_t alignment)
{
    if (!m_ReduceCopies || !record.HasTarget() || record.target > m_Output.size())
        return;
    const size_t length = m_Output.size() - record.target;
    if (length == 0)
        return;
    const UInt8* bytes = m_Output.data();
    // Only a match wholly inside what stays after the cut: one that runs into the new copy
    // would be cut off with it.
    for (size_t match = 0; match < record.target && match + length <= record.sizeBeforeTarget; match += alignment)
    {
        if (std::memcmp(bytes + match, bytes + record.target, length) != 0)
            continue;
        // A backward distance; on 64-bit targets its high word is written as 0.
        WriteOffset(record.pointerPosition, UInt32(SInt32(match) - SInt32(record.pointerPosition)), 0);
        m_Output.resize_uninitialized(record.sizeBeforeTarget);
        return;
    }
}

void* CopyBlobToMemory(const OffsetBlobWriter::Blob& blob, MemLabelId label, size_t& outSize)
{
    outSize = blob.size();
    if (outSize == 0)
        return nullptr;
    void* copy = malloc_internal(outSize, 16, label, 0, "Runtime/Serialize/TransferFunctions/OffsetBlobWriter", __LINE__);
    if (copy != nullptr)
        std::memcpy(copy, blob.data(), outSize);
    return copy;
}

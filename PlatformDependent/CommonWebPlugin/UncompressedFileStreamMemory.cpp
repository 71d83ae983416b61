/*
 * Copies stored data into memory blocks on the feed thread while another thread may look for
 * finished files. Two counters keep that apart: the received count gives the next write position
 * and serves the length check, the stored count tells readers which bytes are present. The first
 * Feed sizes the block table from the expected size.
 */
#include "PlatformDependent/CommonWebPlugin/UncompressedFileStreamMemory.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

UncompressedFileStreamMemory::UncompressedFileStreamMemory() : m_ExpectedSize(0), m_Received(0), m_Stored(0) {}

void UncompressedFileStreamMemory::AddFile(const char* name, uint32_t start, uint32_t end)
{
    AddFileWithBlocks(name, start, end, m_Stored.load(std::memory_order_acquire), &m_Blocks);
}

bool UncompressedFileStreamMemory::RefreshDirectory(bool transient)
{
    return RefreshDirectoryFromBlocks(m_Blocks, m_Stored.load(std::memory_order_acquire), transient);
}

void UncompressedFileStreamMemory::Feed(const uint8_t* data, size_t size)
{
    if (HasError())
        return;
    const uint32_t before = m_Received.load(std::memory_order_relaxed);
    const uint64_t after = uint64_t(before) + size;
    // With 1000 expected and 900 received, a piece of 200 is dropped whole and the count becomes
    // 1100.
    if (after > m_ExpectedSize)
    {
        // The count stays advanced, so the end-of-download length check fails.
        m_Received.store(after > UINT32_MAX ? UINT32_MAX : uint32_t(after), std::memory_order_release);
        ErrorString(Format("Processing more than expected, %d < %d", int(after), int(m_ExpectedSize)));
        return;
    }
    EngineString error;
    if ((!m_Blocks.IsAllocated() && !m_Blocks.Allocate(m_ExpectedSize, error)) ||
        !m_Blocks.Write(before, data, size, error))
    {
        SetError(error);
        return;
    }
    // Published once the bytes are in the blocks.
    m_Stored.store(uint32_t(after), std::memory_order_release);
    // Stored last: a reader that sees this received count also finds the stored count at least as
    // high.
    m_Received.store(uint32_t(after), std::memory_order_release);
}

void UncompressedFileStreamMemory::Finish()
{
    RefreshDirectory(false);
    CheckCRC();
}

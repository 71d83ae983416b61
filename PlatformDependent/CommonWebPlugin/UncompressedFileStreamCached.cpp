/*
 * Passes stored data straight to the cache writer: the first piece supplies the directory, each
 * accepted piece goes to the writer with its position, and Finish lets the writer complete only
 * when the length matches.
 */
#include "PlatformDependent/CommonWebPlugin/UncompressedFileStreamCached.h"

UncompressedFileStreamCached::UncompressedFileStreamCached(WebStreamCache& cache, const EngineString& url, int version)
    : m_Writer(cache, url, version), m_ExpectedSize(0), m_Received(0)
{
}

void UncompressedFileStreamCached::AddFile(const char* name, uint32_t start, uint32_t end)
{
    m_Entries.push_back(FileStreamEntry{name, start, end, nullptr});
}

void UncompressedFileStreamCached::Feed(const uint8_t* data, size_t size)
{
    if (HasError())
        return;
    const uint32_t before = m_Received.load(std::memory_order_relaxed);
    // Summed in 64 bits and stored clamped, so an overlong count cannot wrap back to the expected
    // size.
    const uint64_t after = uint64_t(before) + size;
    m_Received.store(after > UINT32_MAX ? UINT32_MAX : uint32_t(after), std::memory_order_release);
    if (after > m_ExpectedSize)
        return;
    EngineString error;
    if (before == 0)
    {
        // Has to succeed before any write, as the writer is given the entries; ParseDirectory sets
        // the error itself.
        if (!ParseDirectory(data, size))
            return;
        if (!m_Writer.CheckSpace(m_ExpectedSize, error) || !m_Writer.CheckNames(GetEntries(), error))
            return SetError(error);
    }
    if (!m_Writer.Write(GetEntries(), before, data, size, error))
        SetError(error);
}

void UncompressedFileStreamCached::Finish()
{
    // A short, overlong or stopped download leaves the cache as it was.
    if (HasError() || GetProcessedSize() != m_ExpectedSize || m_ExpectedSize == 0)
        return;
    EngineString error;
    if (!m_Writer.Finish(GetEntries(), error))
        SetError(error);
}

#include "PlatformDependent/CommonWebPlugin/CompressedFileStreamCached.h"

CompressedFileStreamCached::CompressedFileStreamCached(WebStreamCache& cache, const EngineString& url, int version)
    : m_Writer(cache, url, version), m_SeenFirstPiece(false)
{
}

void CompressedFileStreamCached::AddFile(const char* name, uint32_t start, uint32_t end)
{
    m_Entries.push_back(FileStreamEntry{name, start, end, nullptr});
}

void CompressedFileStreamCached::OutputDecompressed(const uint8_t* data, size_t size)
{
    if (HasError())
        return;
    EngineString error;
    if (!m_SeenFirstPiece)
    {
        m_SeenFirstPiece = true;
        if (!m_Writer.CheckSpace(GetExpectedSize(), error))
            return SetError(error);
        if (!ParseDirectory(data, size))
            return;
        if (!m_Writer.CheckNames(GetEntries(), error))
            return SetError(error);
    }
    if (!m_Writer.Write(GetEntries(), GetProcessedSize(), data, size, error))
        SetError(error);
}

void CompressedFileStreamCached::Finish()
{
    ReleaseDecoder();
    // A short or stopped download leaves the cache as it was.
    if (HasError() || !m_SeenFirstPiece || GetProcessedSize() != GetExpectedSize())
        return;
    EngineString error;
    if (!m_Writer.Finish(GetEntries(), error))
        SetError(error);
}

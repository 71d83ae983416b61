#pragma once
// A stored ("VornaRaw") web stream whose directory files are written into a temporary
// folder of the download cache and moved into place once all of them arrived. The
// directory is read from the first piece, then the space is checked.
#include <atomic>
#include "PlatformDependent/CommonWebPlugin/FileStream.h"
#include "PlatformDependent/CommonWebPlugin/WebStreamCacheWriter.h"

class UncompressedFileStreamCached : public FileStream
{
public:
    UncompressedFileStreamCached(WebStreamCache& cache, const EngineString& url, int version);

    void AddFile(const char* name, uint32_t start, uint32_t end) override;
    void Finish() override;
    // Bytes past the expected size are counted and dropped.
    void Feed(const uint8_t* data, size_t size) override;
    int GetType() const override { return kUncompressedCached; }
    uint32_t GetExpectedSize() const override { return m_ExpectedSize; }
    uint32_t GetProcessedSize() const override { return m_Received.load(std::memory_order_acquire); }

    // Set by the owner before the first Feed: complete file size - header size.
    void SetExpectedSize(uint32_t size) { m_ExpectedSize = size; }

private:
    WebStreamCacheWriter m_Writer;
    uint32_t m_ExpectedSize;
    std::atomic<uint32_t> m_Received;
};

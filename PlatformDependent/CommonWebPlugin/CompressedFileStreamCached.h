#pragma once
// An LZMA-compressed web stream whose decoded directory files are written into a
// temporary folder of the download cache and moved into place once all of them arrived.
// The directory is read from the first decoded piece, after the space check.
#include "PlatformDependent/CommonWebPlugin/CompressedFileStream.h"
#include "PlatformDependent/CommonWebPlugin/WebStreamCacheWriter.h"

class CompressedFileStreamCached : public CompressedFileStream
{
public:
    CompressedFileStreamCached(WebStreamCache& cache, const EngineString& url, int version);

    // Records every entry (no blocks: the bytes go to files).
    void AddFile(const char* name, uint32_t start, uint32_t end) override;
    // Moves the files into the cache when every byte arrived and nothing failed.
    void Finish() override;
    int GetType() const override { return kCompressedCached; }
    void OutputDecompressed(const uint8_t* data, size_t size) override;

private:
    WebStreamCacheWriter m_Writer;
    bool m_SeenFirstPiece;
};

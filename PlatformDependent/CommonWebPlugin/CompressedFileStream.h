#pragma once
// A FileStream whose data part is an LZMA stream in the 13-byte-header form: five
// property bytes, an eight-byte little-endian size (low 32 bits used), then the
// coded data. Decoded pieces go to OutputDecompressed.
#include <atomic>
#include <lzma.h>
#include "PlatformDependent/CommonWebPlugin/FileStream.h"

class CompressedFileStream : public FileStream
{
public:
    enum { kLzmaHeaderSize = 13, kOutputBufferSize = 262144 };
    // Dictionaries beyond this are refused: the size comes from the file.
    static const uint64_t kDecoderMemoryLimit = uint64_t(256) << 20;

    CompressedFileStream();
    ~CompressedFileStream() override;

    void Finish() override;
    void Feed(const uint8_t* data, size_t size) override;
    uint32_t GetExpectedSize() const override { return m_ExpectedSize.load(std::memory_order_acquire); }
    uint32_t GetProcessedSize() const override { return m_Decoded.load(std::memory_order_acquire); }
    // Receives each decoded piece; the decoded count is advanced after it returns.
    virtual void OutputDecompressed(const uint8_t* data, size_t size) = 0;

protected:
    void ReleaseDecoder();

private:
    bool ReadLzmaHeader(const uint8_t* data, size_t size);
    void Decompress(const uint8_t* data, size_t size);

    lzma_stream m_Lzma;
    bool m_HeaderRead;
    bool m_DecoderReady;
    bool m_StreamEnded;
    std::atomic<uint32_t> m_ExpectedSize;
    std::atomic<uint32_t> m_Decoded;
    uint8_t* m_Output;
};

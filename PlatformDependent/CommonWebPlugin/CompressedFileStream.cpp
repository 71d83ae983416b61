#include "PlatformDependent/CommonWebPlugin/CompressedFileStream.h"
#include <cstring>
#include "PlatformDependent/CommonWebPlugin/LzmaDictionaryAlloc.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/Format.h"

CompressedFileStream::CompressedFileStream()
    : m_Lzma(LZMA_STREAM_INIT), m_HeaderRead(false), m_DecoderReady(false), m_StreamEnded(false), m_ExpectedSize(0), m_Decoded(0),
      m_Output(nullptr)
{
}

CompressedFileStream::~CompressedFileStream() { ReleaseDecoder(); }

void CompressedFileStream::ReleaseDecoder()
{
    lzma_end(&m_Lzma);
    m_Lzma = LZMA_STREAM_INIT;
    m_DecoderReady = false;
    VORNA_FREE(kMemFile, m_Output);
    m_Output = nullptr;
}

void CompressedFileStream::Finish() { ReleaseDecoder(); }

bool CompressedFileStream::ReadLzmaHeader(const uint8_t* data, size_t size)
{
    if (size < kLzmaHeaderSize)
    {
        SetError(Format("Invalid Vorna Web File (LZMA header to short, got %d, needed %d).", int(size),
                        int(kLzmaHeaderSize)));
        return false;
    }
    const EngineString propsError =
        Format("Invalid Vorna Web File (Couldn't Decode LZMA Header, Error %%d, props: %02x%02x%02x%02x%02x)", data[0],
               data[1], data[2], data[3], data[4]);
    lzma_filter filter = {LZMA_FILTER_LZMA1, nullptr};
    lzma_ret ret = lzma_properties_decode(&filter, GetLzmaDictionaryAllocator(), data, 5);
    if (ret == LZMA_OK)
    {
        const lzma_options_lzma* options = static_cast<const lzma_options_lzma*>(filter.options);
        if (options->dict_size > kDecoderMemoryLimit / 2)
            ret = LZMA_MEMLIMIT_ERROR;
        GetLzmaDictionaryAllocator()->free(nullptr, filter.options);
    }
    if (ret != LZMA_OK)
    {
        SetError(Format(propsError.c_str(), int(ret)));
        return false;
    }
    const uint32_t expected = uint32_t(data[5]) | (uint32_t(data[6]) << 8) | (uint32_t(data[7]) << 16) |
                              (uint32_t(data[8]) << 24);
    // The decoder is given the header with the size cut to its low 32 bits, so it
    // stops exactly at the size the stream is measured against.
    uint8_t header[kLzmaHeaderSize];
    std::memcpy(header, data, 9);
    std::memset(header + 9, 0, 4);
    m_Lzma.allocator = GetLzmaDictionaryAllocator();
    ret = lzma_alone_decoder(&m_Lzma, kDecoderMemoryLimit);
    m_Output = static_cast<uint8_t*>(VORNA_MALLOC_NULL(kMemFile, kOutputBufferSize));
    if (ret == LZMA_OK && m_Output == nullptr)
        ret = LZMA_MEM_ERROR;
    if (ret == LZMA_OK)
    {
        m_Lzma.next_in = header;
        m_Lzma.avail_in = kLzmaHeaderSize;
        m_Lzma.next_out = m_Output;
        m_Lzma.avail_out = kOutputBufferSize;
        ret = lzma_code(&m_Lzma, LZMA_RUN);
        if (ret == LZMA_OK && m_Lzma.avail_in != 0)
            ret = LZMA_PROG_ERROR;
    }
    if (ret != LZMA_OK)
    {
        SetError(Format(propsError.c_str(), int(ret)));
        ReleaseDecoder();
        return false;
    }
    m_ExpectedSize.store(expected, std::memory_order_release);
    m_DecoderReady = true;
    m_StreamEnded = expected == 0;
    return true;
}

void CompressedFileStream::Decompress(const uint8_t* data, size_t size)
{
    m_Lzma.next_in = data;
    m_Lzma.avail_in = size;
    while (!m_StreamEnded)
    {
        m_Lzma.next_out = m_Output;
        m_Lzma.avail_out = kOutputBufferSize;
        const lzma_ret ret = lzma_code(&m_Lzma, LZMA_RUN);
        const size_t produced = kOutputBufferSize - m_Lzma.avail_out;
        if (ret != LZMA_OK && ret != LZMA_STREAM_END && ret != LZMA_BUF_ERROR)
        {
            SetError("Invalid Vorna Web File (Decompression Failure).");
            return;
        }
        if (produced != 0)
        {
            OutputDecompressed(m_Output, produced);
            if (HasError())
                return;
            m_Decoded.fetch_add(uint32_t(produced), std::memory_order_release);
        }
        // The data ends at the announced size; an end marker that may follow is not
        // waited for.
        if (ret == LZMA_STREAM_END || GetProcessedSize() == GetExpectedSize())
            m_StreamEnded = true;
        // Stop when the decoder waits for input; a full buffer may hold back more output.
        if (m_Lzma.avail_in == 0 && m_Lzma.avail_out != 0)
            break;
        if (ret == LZMA_BUF_ERROR)
            break;
    }
}

void CompressedFileStream::Feed(const uint8_t* data, size_t size)
{
    if (HasError())
        return;
    if (!m_HeaderRead)
    {
        m_HeaderRead = true;
        if (!ReadLzmaHeader(data, size))
            return;
        data += kLzmaHeaderSize;
        size -= kLzmaHeaderSize;
    }
    if (m_DecoderReady && !m_StreamEnded)
        Decompress(data, size);
}

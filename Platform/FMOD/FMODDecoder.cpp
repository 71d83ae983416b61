// Byte sources (memory, file range, user callbacks) and the decoders: WAV and AIFF (our own
// readers), Ogg Vorbis (libvorbisfile over the byte source), raw PCM, and user PCM callbacks.
#include "Platform/FMOD/FMODDecoder.h"
#include <vorbis/vorbisfile.h>
#include <emmintrin.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include "Platform/FMOD/FMODSystem.h"
#include "Platform/FMOD/FMODVoice.h"

template<class T, class... Args>
static T* FMODDecoderNew(Args&&... args)
{
    void* p = FMODAllocate(sizeof(T));
    return p != nullptr ? new (p) T(static_cast<Args&&>(args)...) : nullptr;
}

template<class T>
static void FMODDecoderDelete(T* object)
{
    if (object == nullptr)
        return;
    object->~T();
    FMODFree(object);
}

int FMODBytesPerSample(int format)
{
    switch (format)
    {
        case kFMODSoundFormatPCM8: return 1;
        case kFMODSoundFormatPCM16: return 2;
        case kFMODSoundFormatPCM24: return 3;
        case kFMODSoundFormatPCM32:
        case kFMODSoundFormatPCMFloat: return 4;
        default: return 0;
    }
}

void FMODConvertToFloat(const void* in, int format, float* out, unsigned count)
{
    const UInt8* p = static_cast<const UInt8*>(in);
    switch (format)
    {
        case kFMODSoundFormatPCM8:
            for (unsigned i = 0; i < count; ++i)
                out[i] = float(SInt8(p[i])) * (1.0f / 128.0f);
            break;
        case kFMODSoundFormatPCM16:
        {
            // Little-endian samples read as the host's own words (x86 is little-endian too),
            // eight at a time: widened with their sign, converted (exactly) and scaled.
            static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "16-bit samples are read as host words");
            const __m128 scale = _mm_set1_ps(1.0f / 32768.0f);
            unsigned i = 0;
            for (; i + 8 <= count; i += 8)
            {
                const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * i));
                const __m128i low = _mm_srai_epi32(_mm_unpacklo_epi16(words, words), 16);
                const __m128i high = _mm_srai_epi32(_mm_unpackhi_epi16(words, words), 16);
                _mm_storeu_ps(out + i, _mm_mul_ps(_mm_cvtepi32_ps(low), scale));
                _mm_storeu_ps(out + i + 4, _mm_mul_ps(_mm_cvtepi32_ps(high), scale));
            }
            for (; i < count; ++i)
            {
                SInt16 v;
                std::memcpy(&v, p + 2 * i, 2);
                out[i] = float(v) * (1.0f / 32768.0f);
            }
            break;
        }
        case kFMODSoundFormatPCM24:
            for (unsigned i = 0; i < count; ++i)
            {
                const SInt32 v = SInt32(UInt32(p[3 * i] << 8 | p[3 * i + 1] << 16 | UInt32(p[3 * i + 2]) << 24)) >> 8;
                out[i] = float(v) * (1.0f / 8388608.0f);
            }
            break;
        case kFMODSoundFormatPCM32:
            for (unsigned i = 0; i < count; ++i)
            {
                SInt32 v;
                std::memcpy(&v, p + 4 * i, 4);
                out[i] = float(double(v) * (1.0 / 2147483648.0));
            }
            break;
        case kFMODSoundFormatPCMFloat: std::memcpy(out, p, size_t(count) * 4); break;
        default: std::memset(out, 0, size_t(count) * 4); break;
    }
}

// ---------------------------------------------------------------------------------------------
// Byte sources

namespace
{
class FMODMemorySource : public FMODByteSource
{
public:
    FMODMemorySource(const void* data, unsigned length) : m_Data(static_cast<const UInt8*>(data)), m_Length(length) {}
    int Read(void* buffer, unsigned size, unsigned* bytesRead) override
    {
        const unsigned n = std::min(size, m_Length - m_Position);
        std::memcpy(buffer, m_Data + m_Position, n);
        m_Position += n;
        *bytesRead = n;
        return n < size ? kFMODErrFileEOF : kFMODOk;
    }
    int Seek(unsigned position) override
    {
        if (position > m_Length)
            return kFMODErrFileCouldNotSeek;
        m_Position = position;
        return kFMODOk;
    }
    unsigned Tell() const override { return m_Position; }
    unsigned Size() const override { return m_Length; }

private:
    const UInt8* m_Data;
    unsigned m_Length, m_Position = 0;
};

class FMODFileSource : public FMODByteSource
{
public:
    FMODFileSource(FILE* file, unsigned offset, unsigned length) : m_File(file), m_Offset(offset), m_Length(length) {}
    ~FMODFileSource() override { std::fclose(m_File); }
    int Read(void* buffer, unsigned size, unsigned* bytesRead) override
    {
        const unsigned n = std::min(size, m_Length - m_Position);
        const size_t got = std::fread(buffer, 1, n, m_File);
        m_Position += unsigned(got);
        *bytesRead = unsigned(got);
        return got < size ? kFMODErrFileEOF : kFMODOk;
    }
    int Seek(unsigned position) override
    {
        if (position > m_Length || std::fseek(m_File, long(m_Offset) + long(position), SEEK_SET) != 0)
            return kFMODErrFileCouldNotSeek;
        m_Position = position;
        return kFMODOk;
    }
    unsigned Tell() const override { return m_Position; }
    unsigned Size() const override { return m_Length; }

private:
    FILE* m_File;
    unsigned m_Offset, m_Length, m_Position = 0;
};

class FMODCallbackSource : public FMODByteSource
{
public:
    FMODCallbackSource(const FMODCreateSoundExInfo& info, void* handle, void* userData, unsigned size)
        : m_Info(info), m_Handle(handle), m_UserData(userData), m_Size(size) {}
    ~FMODCallbackSource() override
    {
        if (m_Info.userClose != nullptr)
            m_Info.userClose(m_Handle, m_UserData);
    }
    int Read(void* buffer, unsigned size, unsigned* bytesRead) override
    {
        *bytesRead = 0;
        const int result = m_Info.userRead(m_Handle, buffer, size, bytesRead, m_UserData);
        if (*bytesRead > size)  // a callback may not claim more than it was given room for
            *bytesRead = size;
        m_Position += *bytesRead;
        return result;
    }
    int Seek(unsigned position) override
    {
        if (m_Info.userSeek == nullptr)
            return kFMODErrFileCouldNotSeek;
        const int result = m_Info.userSeek(m_Handle, position, m_UserData);
        if (result == kFMODOk)
            m_Position = position;
        return result;
    }
    unsigned Tell() const override { return m_Position; }
    unsigned Size() const override { return m_Size; }

private:
    FMODCreateSoundExInfo m_Info;
    void* m_Handle;
    void* m_UserData;
    unsigned m_Size, m_Position = 0;
};
}

FMODByteSource* FMODByteSource::FromMemory(const void* data, unsigned length)
{
    return FMODDecoderNew<FMODMemorySource>(data, length);
}

FMODByteSource* FMODByteSource::FromFile(const char* path, unsigned offset, unsigned length, int* result)
{
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
    {
        *result = kFMODErrFileNotFound;
        return nullptr;
    }
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    if (size < 0 || unsigned(size) < offset || (length != 0 && unsigned(size) - offset < length) ||
        std::fseek(file, long(offset), SEEK_SET) != 0)
    {
        std::fclose(file);
        *result = kFMODErrFileBad;
        return nullptr;
    }
    *result = kFMODOk;
    return FMODDecoderNew<FMODFileSource>(file, offset, length != 0 ? length : unsigned(size) - offset);
}

FMODByteSource* FMODByteSource::FromCallbacks(const char* name, const FMODCreateSoundExInfo& info, int* result)
{
    if (info.userOpen == nullptr || info.userRead == nullptr)
    {
        *result = kFMODErrInvalidParam;
        return nullptr;
    }
    unsigned size = 0;
    void* handle = nullptr;
    void* userData = nullptr;
    *result = info.userOpen(name, 0, &size, &handle, &userData);
    if (*result != kFMODOk)
        return nullptr;
    return FMODDecoderNew<FMODCallbackSource>(info, handle, userData, size);
}

// ---------------------------------------------------------------------------------------------
// PCM decoders: WAV, AIFF, raw. The PCM range is located once; frames are read from the source.

namespace
{
class FMODPCMDecoder : public FMODDecoder
{
public:
    // bigEndian: AIFF's samples are swapped to little-endian; unsigned8: WAV's 8-bit offset.
    FMODPCMDecoder(FMODByteSource* source, unsigned dataOffset, unsigned dataBytes, bool bigEndian, bool unsigned8)
        : m_Source(source), m_DataOffset(dataOffset), m_DataBytes(dataBytes), m_BigEndian(bigEndian),
          m_Unsigned8(unsigned8) {}
    ~FMODPCMDecoder() override { FMODDecoderDelete(m_Source); }
    void Finish()
    {
        m_FrameBytes = unsigned(FMODBytesPerSample(m_Format) * m_Channels);
        m_LengthFrames = m_FrameBytes != 0 ? m_DataBytes / m_FrameBytes : 0;
    }
    int Read(void* out, unsigned frames, unsigned* framesRead) override
    {
        *framesRead = 0;
        const unsigned wanted = std::min(frames, m_LengthFrames - m_Frame);
        if (wanted == 0)
            return kFMODOk;
        unsigned got = 0;
        const int result = m_Source->Read(out, wanted * m_FrameBytes, &got);
        if (result != kFMODOk && result != kFMODErrFileEOF && got == 0)
            return result;
        const unsigned whole = got / m_FrameBytes;
        if (got % m_FrameBytes != 0)
            m_Source->Seek(m_DataOffset + (m_Frame + whole) * m_FrameBytes);
        FixSamples(static_cast<UInt8*>(out), whole * m_FrameBytes);
        m_Frame += whole;
        *framesRead = whole;
        // A source that ends before its declared data is treated as ending there.
        if (whole == 0)
            m_LengthFrames = m_Frame;
        return kFMODOk;
    }
    int Seek(unsigned frame) override
    {
        if (frame > m_LengthFrames)
            return kFMODErrInvalidParam;
        const int result = m_Source->Seek(m_DataOffset + frame * m_FrameBytes);
        if (result == kFMODOk)
            m_Frame = frame;
        return result;
    }

private:
    void FixSamples(UInt8* p, unsigned bytes) const
    {
        const int size = FMODBytesPerSample(m_Format);
        if (m_Unsigned8 && size == 1)
            for (unsigned i = 0; i < bytes; ++i)
                p[i] = UInt8(p[i] ^ 0x80);
        if (m_BigEndian && size > 1 && m_Format != kFMODSoundFormatPCMFloat)
            for (unsigned i = 0; i + unsigned(size) <= bytes; i += unsigned(size))
                std::reverse(p + i, p + i + size);
    }
    FMODByteSource* m_Source;
    unsigned m_DataOffset, m_DataBytes;
    bool m_BigEndian, m_Unsigned8;
    unsigned m_FrameBytes = 0, m_Frame = 0;
};

UInt32 FMODReadLE(const UInt8* p, int bytes)
{
    UInt32 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}
UInt32 FMODReadBE(const UInt8* p, int bytes)
{
    UInt32 v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | p[i];
    return v;
}

bool ReadExactly(FMODByteSource* source, void* buffer, unsigned size)
{
    unsigned got = 0;
    source->Read(buffer, size, &got);
    return got == size;
}

// WAV format tags, and the bytes after the tag in the sub-format GUID of the extensible form.
const UInt32 kWAVFormatPCM = 1, kWAVFormatIEEEFloat = 3, kWAVFormatExtensible = 0xFFFE;
const UInt8 kWAVSubFormatGUIDTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

int PCMFormatOf(int bits, bool isFloat)
{
    if (isFloat)
        return bits == 32 ? kFMODSoundFormatPCMFloat : 0;
    switch (bits)
    {
        case 8: return kFMODSoundFormatPCM8;
        case 16: return kFMODSoundFormatPCM16;
        case 24: return kFMODSoundFormatPCM24;
        case 32: return kFMODSoundFormatPCM32;
        default: return 0;
    }
}

int OpenWAV(FMODByteSource* source, FMODDecoder** decoder)
{
    UInt8 header[12];
    if (!ReadExactly(source, header, 12) || std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0)
        return kFMODErrFormat;
    int format = 0, channels = 0, rate = 0;
    bool haveFormat = false;
    for (;;)
    {
        UInt8 chunk[8];
        if (!ReadExactly(source, chunk, 8))
            return kFMODErrFileBad;
        const UInt32 size = FMODReadLE(chunk + 4, 4);
        const unsigned start = source->Tell();
        if (std::memcmp(chunk, "fmt ", 4) == 0)
        {
            UInt8 fmt[16];
            if (size < 16 || !ReadExactly(source, fmt, 16))
                return kFMODErrFileBad;
            UInt32 tag = FMODReadLE(fmt, 2);
            channels = int(FMODReadLE(fmt + 2, 2));
            rate = int(FMODReadLE(fmt + 4, 4));
            const int bits = int(FMODReadLE(fmt + 14, 2));
            if (tag == kWAVFormatExtensible)
            {
                // The extension: its size, valid bits, channel mask, then the sub-format GUID,
                // whose first two bytes are the plain format tag (PCM or IEEE float).
                UInt8 extension[24];
                if (size < 40 || !ReadExactly(source, extension, 24) || FMODReadLE(extension, 2) < 22 ||
                    std::memcmp(extension + 10, kWAVSubFormatGUIDTail, sizeof(kWAVSubFormatGUIDTail)) != 0)
                    return kFMODErrFormat;
                tag = FMODReadLE(extension + 8, 2);
            }
            if (tag != kWAVFormatPCM && tag != kWAVFormatIEEEFloat)
                return kFMODErrUnsupported;
            format = PCMFormatOf(bits, tag == kWAVFormatIEEEFloat);
            haveFormat = true;
        }
        else if (std::memcmp(chunk, "data", 4) == 0)
        {
            if (!haveFormat)
                return kFMODErrFileBad;
            if (format == 0 || channels < 1 || channels > FMODVoice::kMaxChannels || rate < 1 || rate > 768000)
                return kFMODErrFormat;
            // A data size beyond the file is cut to what is there (a truncated recording).
            const unsigned available = source->Size() != 0xFFFFFFFFu && source->Size() >= start ? source->Size() - start : size;
            FMODPCMDecoder* pcm =
                FMODDecoderNew<FMODPCMDecoder>(source, start, std::min<unsigned>(size, available), false, true);
            pcm->m_Type = kFMODSoundTypeWAV;
            pcm->m_Format = format;
            pcm->m_Channels = channels;
            pcm->m_Frequency = rate;
            pcm->Finish();
            *decoder = pcm;
            return kFMODOk;
        }
        const UInt64 nextChunk = UInt64(start) + size + (size & 1);
        if (nextChunk > 0xFFFFFFFFull || source->Seek(unsigned(nextChunk)) != kFMODOk)
            return kFMODErrFileBad;
    }
}

// The 80-bit extended float of AIFF's sample rate.
double FMODExtendedToDouble(const UInt8* p)
{
    const int exponent = int(((p[0] & 0x7F) << 8) | p[1]);
    UInt64 mantissa = 0;
    for (int i = 0; i < 8; ++i)
        mantissa = mantissa << 8 | p[2 + i];
    if (exponent == 0 && mantissa == 0)
        return 0.0;
    const double value = std::ldexp(double(mantissa), exponent - 16383 - 63);
    return (p[0] & 0x80) ? -value : value;
}

int OpenAIFF(FMODByteSource* source, FMODDecoder** decoder)
{
    UInt8 header[12];
    if (!ReadExactly(source, header, 12) || std::memcmp(header, "FORM", 4) != 0 || std::memcmp(header + 8, "AIFF", 4) != 0)
        return kFMODErrFormat;
    int format = 0, channels = 0;
    double rate = 0.0;
    UInt32 frames = 0;
    bool haveCommon = false;
    for (;;)
    {
        UInt8 chunk[8];
        if (!ReadExactly(source, chunk, 8))
            return kFMODErrFileBad;
        const UInt32 size = FMODReadBE(chunk + 4, 4);
        const unsigned start = source->Tell();
        if (std::memcmp(chunk, "COMM", 4) == 0)
        {
            UInt8 comm[18];
            if (size < 18 || !ReadExactly(source, comm, 18))
                return kFMODErrFileBad;
            channels = int(FMODReadBE(comm, 2));
            frames = FMODReadBE(comm + 2, 4);
            format = PCMFormatOf(int(FMODReadBE(comm + 6, 2)), false);
            rate = FMODExtendedToDouble(comm + 8);
            haveCommon = true;
        }
        else if (std::memcmp(chunk, "SSND", 4) == 0)
        {
            UInt8 ssnd[8];
            if (!haveCommon || size < 8 || !ReadExactly(source, ssnd, 8))
                return kFMODErrFileBad;
            if (format == 0 || channels < 1 || channels > FMODVoice::kMaxChannels || !(rate >= 1.0 && rate <= 768000.0))
                return kFMODErrFormat;
            const UInt32 offset = FMODReadBE(ssnd, 4);
            if (offset > size - 8)
                return kFMODErrFileBad;
            const unsigned dataStart = start + 8 + offset;
            const unsigned frameBytes = unsigned(FMODBytesPerSample(format) * channels);
            UInt64 bytes = std::min<UInt64>(UInt64(size) - 8 - offset, UInt64(frames) * frameBytes);
            if (source->Size() != 0xFFFFFFFFu)
                bytes = std::min<UInt64>(bytes, source->Size() > dataStart ? source->Size() - dataStart : 0);
            if (source->Seek(dataStart) != kFMODOk)
                return kFMODErrFileBad;
            FMODPCMDecoder* pcm = FMODDecoderNew<FMODPCMDecoder>(source, dataStart, unsigned(bytes), true, false);
            pcm->m_Type = kFMODSoundTypeAIFF;
            pcm->m_Format = format;
            pcm->m_Channels = channels;
            pcm->m_Frequency = int(rate);
            pcm->Finish();
            *decoder = pcm;
            return kFMODOk;
        }
        const UInt64 nextChunk = UInt64(start) + size + (size & 1);
        if (nextChunk > 0xFFFFFFFFull || source->Seek(unsigned(nextChunk)) != kFMODOk)
            return kFMODErrFileBad;
    }
}

// Ogg Vorbis through libvorbisfile; decodes to 16-bit PCM.
class FMODOggDecoder : public FMODDecoder
{
public:
    explicit FMODOggDecoder(FMODByteSource* source) : m_Source(source) {}
    ~FMODOggDecoder() override
    {
        if (m_Open)
            ov_clear(&m_File);
        FMODDecoderDelete(m_Source);
    }
    int Open()
    {
        ov_callbacks callbacks = {&ReadFile, &SeekFile, nullptr, &TellFile};
        if (ov_open_callbacks(this, &m_File, nullptr, 0, callbacks) != 0)
            return m_NotReady ? kFMODErrNotReady : kFMODErrFormat;
        m_Open = true;
        vorbis_info* info = ov_info(&m_File, -1);
        if (info == nullptr || info->channels < 1 || info->channels > FMODVoice::kMaxChannels || info->rate < 1)
            return kFMODErrFormat;
        m_Type = kFMODSoundTypeOggVorbis;
        m_Format = kFMODSoundFormatPCM16;
        m_Channels = info->channels;
        m_Frequency = int(info->rate);
        const ogg_int64_t total = ov_pcm_total(&m_File, -1);
        m_LengthFrames = total >= 0 && total < 0xFFFFFFFFll ? unsigned(total) : 0xFFFFFFFFu;
        return kFMODOk;
    }
    int Read(void* out, unsigned frames, unsigned* framesRead) override
    {
        *framesRead = 0;
        char* p = static_cast<char*>(out);
        const unsigned frameBytes = unsigned(m_Channels) * 2;
        unsigned done = 0;
        while (done < frames)
        {
            int section = 0;
            m_NotReady = false;
            const long got = ov_read(&m_File, p + done * frameBytes, int((frames - done) * frameBytes), 0, 2, 1, &section);
            if (got <= 0)
            {
                // A hole in the stream (damaged page) is skipped; the end or missing data stops here.
                if (got == OV_HOLE)
                    continue;
                if (got < 0)
                    m_Failed = true;
                break;
            }
            done += unsigned(got) / frameBytes;
        }
        *framesRead = done;
        return done == 0 && m_NotReady ? kFMODErrNotReady : kFMODOk;
    }
    int Seek(unsigned frame) override
    {
        if (ov_seekable(&m_File))
            return ov_pcm_seek(&m_File, ogg_int64_t(frame)) == 0 ? kFMODOk : kFMODErrFileCouldNotSeek;
        return frame == 0 && ov_raw_tell(&m_File) == 0 ? kFMODOk : kFMODErrFileCouldNotSeek;
    }

private:
    static size_t ReadFile(void* buffer, size_t size, size_t count, void* self)
    {
        FMODOggDecoder* d = static_cast<FMODOggDecoder*>(self);
        const size_t bytes = size * count;
        if (bytes == 0 || bytes > 0x7FFFFFFF)
            return 0;
        unsigned got = 0;
        const int result = d->m_Source->Read(buffer, unsigned(bytes), &got);
        if (result == kFMODErrNotReady)
            d->m_NotReady = true;
        return got / size;
    }
    static int SeekFile(void* self, ogg_int64_t offset, int whence)
    {
        FMODOggDecoder* d = static_cast<FMODOggDecoder*>(self);
        const unsigned size = d->m_Source->Size();
        if (size == 0xFFFFFFFFu)
            return -1;
        ogg_int64_t target = offset;
        if (whence == SEEK_CUR)
            target += d->m_Source->Tell();
        else if (whence == SEEK_END)
            target += size;
        if (target < 0 || target > ogg_int64_t(size))
            return -1;
        return d->m_Source->Seek(unsigned(target)) == kFMODOk ? 0 : -1;
    }
    static long TellFile(void* self) { return long(static_cast<FMODOggDecoder*>(self)->m_Source->Tell()); }

    FMODByteSource* m_Source;
    OggVorbis_File m_File;
    bool m_Open = false, m_NotReady = false, m_Failed = false;
};

// A user sound: the PCM read callback fills each block (in the sound's format).
class FMODUserDecoder : public FMODDecoder
{
public:
    FMODUserDecoder(FMODSound* sound, const FMODCreateSoundExInfo& info) : m_Sound(sound), m_Info(info) {}
    int Read(void* out, unsigned frames, unsigned* framesRead) override
    {
        *framesRead = 0;
        const unsigned frameBytes = unsigned(FMODBytesPerSample(m_Format) * m_Channels);
        if (m_LengthFrames != 0xFFFFFFFFu)
            frames = std::min(frames, m_LengthFrames - m_Frame);
        if (frames == 0)
            return kFMODOk;
        // Silence unless the callback fills the block.
        std::memset(out, 0, size_t(frames) * frameBytes);
        if (m_Info.pcmReadCallback != nullptr)
            if (const int result = m_Info.pcmReadCallback(m_Sound, out, frames * frameBytes); result != kFMODOk)
                return result;
        m_Frame += frames;
        *framesRead = frames;
        return kFMODOk;
    }
    int Seek(unsigned frame) override
    {
        if (m_LengthFrames != 0xFFFFFFFFu && frame > m_LengthFrames)
            return kFMODErrInvalidParam;
        m_Frame = frame;
        if (m_Info.pcmSetPositionCallback != nullptr)
            m_Info.pcmSetPositionCallback(m_Sound, 0, frame, kFMODTimeUnitPCM);
        return kFMODOk;
    }

private:
    FMODSound* m_Sound;
    FMODCreateSoundExInfo m_Info;
    unsigned m_Frame = 0;
};

int DetectType(FMODByteSource* source)
{
    UInt8 magic[12] = {};
    unsigned got = 0;
    source->Read(magic, 12, &got);
    source->Seek(0);
    if (got >= 12 && std::memcmp(magic, "RIFF", 4) == 0 && std::memcmp(magic + 8, "WAVE", 4) == 0)
        return kFMODSoundTypeWAV;
    if (got >= 12 && std::memcmp(magic, "FORM", 4) == 0 && std::memcmp(magic + 8, "AIFF", 4) == 0)
        return kFMODSoundTypeAIFF;
    if (got >= 4 && std::memcmp(magic, "OggS", 4) == 0)
        return kFMODSoundTypeOggVorbis;
    return got == 0 ? kFMODSoundTypeUnknown : -1;
}
}

int FMODOpenDecoder(FMODByteSource* source, int type, const FMODCreateSoundExInfo* info, bool raw,
                    FMODDecoder** decoder)
{
    *decoder = nullptr;
    int result = kFMODErrFormat;
    if (raw || type == kFMODSoundTypeRaw)
    {
        if (info == nullptr || FMODBytesPerSample(info->format) == 0 || info->channelCount < 1 ||
            info->channelCount > FMODVoice::kMaxChannels || info->defaultFrequency < 1)
            result = kFMODErrInvalidParam;
        else
        {
            FMODPCMDecoder* pcm = FMODDecoderNew<FMODPCMDecoder>(source, 0u, source->Size(), false, false);
            pcm->m_Type = kFMODSoundTypeRaw;
            pcm->m_Format = info->format;
            pcm->m_Channels = info->channelCount;
            pcm->m_Frequency = info->defaultFrequency;
            pcm->Finish();
            *decoder = pcm;
            return kFMODOk;
        }
    }
    else
    {
        // A given type is trusted (a download stream cannot seek back after a look at its head).
        const int detected = type != 0 ? type : DetectType(source);
        const int chosen = detected > 0 ? detected : type;
        if (detected == kFMODSoundTypeUnknown && source->Size() == 0xFFFFFFFFu)
            result = kFMODErrNotReady;
        else if (chosen == kFMODSoundTypeWAV)
            result = OpenWAV(source, decoder);
        else if (chosen == kFMODSoundTypeAIFF)
            result = OpenAIFF(source, decoder);
        else if (chosen == kFMODSoundTypeOggVorbis)
        {
            FMODOggDecoder* ogg = FMODDecoderNew<FMODOggDecoder>(source);
            result = ogg->Open();
            if (result == kFMODOk)
            {
                *decoder = ogg;
                return kFMODOk;
            }
            FMODDecoderDelete(ogg);  // it owns the source
            return result;
        }
        else
            result = detected < 0 || chosen != 0 ? kFMODErrUnsupported : kFMODErrFormat;
    }
    if (*decoder == nullptr)
        FMODDecoderDelete(source);
    return *decoder != nullptr ? kFMODOk : result;
}

FMODDecoder* FMODCreateUserDecoder(FMODSound* sound, const FMODCreateSoundExInfo& info)
{
    FMODUserDecoder* user = FMODDecoderNew<FMODUserDecoder>(sound, info);
    user->m_Type = kFMODSoundTypeUser;
    user->m_Format = info.format;
    user->m_Channels = info.channelCount;
    user->m_Frequency = info.defaultFrequency;
    const unsigned frameBytes = unsigned(FMODBytesPerSample(info.format) * info.channelCount);
    user->m_LengthFrames = info.length == 0 || frameBytes == 0 ? 0xFFFFFFFFu : info.length / frameBytes;
    return user;
}

void FMODDeleteDecoder(FMODDecoder* decoder)
{
    FMODDecoderDelete(decoder);
}

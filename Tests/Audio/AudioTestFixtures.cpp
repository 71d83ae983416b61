// Sound fixtures written by the tests themselves: WAV and AIFF by hand, Ogg Vorbis through
// libvorbis's encoder.
#include "Tests/Audio/AudioTestFixtures.h"
#include <vorbis/vorbisenc.h>
#include <cmath>
#include <cstring>

// The samples are copied as they lie in memory, two bytes each, so the result is valid WAV on a
// little-endian host.
std::vector<UInt8> MakeWAV(const std::vector<SInt16>& samples, int channels, int rate)
{
    return MakeWAVBytes(samples.data(), samples.size() * 2, channels, rate, 16, false);
}

// Builds the plain 44-byte header followed by the data. The caller passes data already encoded to
// match bits and isFloat; nothing is converted.
std::vector<UInt8> MakeWAVBytes(const void* data, size_t bytes, int channels, int rate, int bits, bool isFloat)
{
    std::vector<UInt8> out(44 + bytes);
    // Writes the low bytes of v, least significant first, as RIFF requires: 22050 (0x5622) in four
    // bytes becomes 22 56 00 00.
    auto put = [&](size_t at, UInt32 v, int bytes) { for (int i = 0; i < bytes; ++i) out[at + i] = UInt8(v >> (8 * i)); };
    std::memcpy(&out[0], "RIFF", 4);
    // The RIFF size leaves out its own tag and size field, so it is 36 plus the data bytes.
    put(4, UInt32(out.size() - 8), 4);
    std::memcpy(&out[8], "WAVEfmt ", 8);
    put(16, 16, 4);
    put(20, isFloat ? 3 : 1, 2);
    put(22, UInt32(channels), 2);
    put(24, UInt32(rate), 4);
    // Bytes per second, then bytes per frame: 16-bit stereo at 22050 Hz gives 88200 and 4.
    put(28, UInt32(rate * channels * bits / 8), 4);
    put(32, UInt32(channels * bits / 8), 2);
    put(34, UInt32(bits), 2);
    std::memcpy(&out[36], "data", 4);
    put(40, UInt32(bytes), 4);
    // With no data, out ends at 44 and indexing that element would be out of range.
    if (bytes != 0)
        std::memcpy(&out[44], data, bytes);
    return out;
}

// Same layout as MakeWAVBytes but with a 40-byte format chunk, which moves the data to offset 68:
// 12 for the RIFF header, 8 + 40 for the format and 8 for the data header.
std::vector<UInt8> MakeWAVExtensible(const void* data, size_t bytes, int channels, int rate, int bits, int subFormatTag)
{
    std::vector<UInt8> out(68 + bytes);
    auto put = [&](size_t at, UInt32 v, int count) { for (int i = 0; i < count; ++i) out[at + i] = UInt8(v >> (8 * i)); };
    std::memcpy(&out[0], "RIFF", 4);
    put(4, UInt32(out.size() - 8), 4);
    std::memcpy(&out[8], "WAVEfmt ", 8);
    put(16, 40, 4);
    // The extensible tag tells a reader to take the real format from the sub-format written below.
    put(20, 0xFFFE, 2);
    put(22, UInt32(channels), 2);
    put(24, UInt32(rate), 4);
    put(28, UInt32(rate * channels * bits / 8), 4);
    put(32, UInt32(channels * bits / 8), 2);
    put(34, UInt32(bits), 2);
    put(36, 22, 2);                                  // extension size
    put(38, UInt32(bits), 2);                        // valid bits per sample
    put(40, channels == 2 ? 3u : 4u, 4);             // channel mask: front left and right, or centre
    put(44, UInt32(subFormatTag), 2);                // the sub-format GUID: the tag, then the fixed tail
    const UInt8 tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    std::memcpy(&out[46], tail, sizeof(tail));
    std::memcpy(&out[60], "data", 4);
    put(64, UInt32(bytes), 4);
    if (bytes != 0)
        std::memcpy(&out[68], data, bytes);
    return out;
}

// AIFF is big-endian, so be appends the most significant byte first. channels must not be 0, as it
// divides the sample count.
std::vector<UInt8> MakeAIFF(const std::vector<SInt16>& samples, int channels, int rate)
{
    std::vector<UInt8> out;
    auto be = [&](UInt32 v, int bytes) { for (int i = bytes - 1; i >= 0; --i) out.push_back(UInt8(v >> (8 * i))); };
    const UInt32 frames = UInt32(samples.size() / size_t(channels));
    out.insert(out.end(), {'F', 'O', 'R', 'M'});
    // 4 bytes for the form type, 26 for the COMM chunk (8 + 18) and 16 for the SSND header with
    // its two fields; 100 samples give 246.
    be(UInt32(4 + 26 + 16 + samples.size() * 2), 4);
    out.insert(out.end(), {'A', 'I', 'F', 'F', 'C', 'O', 'M', 'M'});
    be(18, 4);
    be(UInt32(channels), 2);
    be(frames, 4);
    be(16, 2);
    int exponent = 0;
    const double mantissa = std::frexp(double(rate), &exponent);  // rate = mantissa * 2^exponent, mantissa in [0.5, 1)
    // The rate is stored as an 80-bit extended float, whose mantissa lies in [1, 2) where frexp
    // gives [0.5, 1), hence the - 1. For 22050 frexp gives exponent 15, so 16397 is written.
    be(UInt32(16383 + exponent - 1), 2);
    // Scaling by 2^64 sets the top bit, the explicit integer bit of the format, and still fits 64
    // bits since the mantissa is below 1.
    const UInt64 bits = UInt64(std::ldexp(mantissa, 64));
    be(UInt32(bits >> 32), 4);
    be(UInt32(bits), 4);
    out.insert(out.end(), {'S', 'S', 'N', 'D'});
    be(UInt32(8 + samples.size() * 2), 4);
    // Offset and block size, both zero: the samples follow at once.
    be(0, 4);
    be(0, 4);
    for (SInt16 s : samples)
        be(UInt16(s), 2);
    return out;
}

// Encodes a 440 Hz sine at half level, the same in every channel. Samples pass from the analysis
// buffer to blocks, packets and then Ogg pages, which flush appends to out.
std::vector<UInt8> MakeOgg(int channels, int rate, int frames)
{
    vorbis_info vi;
    vorbis_info_init(&vi);
    vorbis_encode_init_vbr(&vi, channels, rate, 0.4f);
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 7);
    std::vector<UInt8> out;
    ogg_page page;
    // Forced, it also emits a partly filled page; otherwise packets wait until a page is full
    // enough.
    auto flush = [&](bool force) {
        while (force ? ogg_stream_flush(&os, &page) : ogg_stream_pageout(&os, &page))
        {
            out.insert(out.end(), page.header, page.header + page.header_len);
            out.insert(out.end(), page.body, page.body + page.body_len);
        }
    };
    ogg_packet header, comments, code;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &code);
    // Vorbis audio has to begin on a fresh page, so the headers are forced out first.
    flush(true);
    float** buffer = vorbis_analysis_buffer(&vd, frames);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            buffer[c][i] = 0.5f * float(std::sin(2.0 * 3.14159265358979 * 440.0 * i / rate));
    vorbis_analysis_wrote(&vd, frames);
    // A count of zero marks the end of the stream, letting the encoder release its last blocks and
    // flag the final packet.
    vorbis_analysis_wrote(&vd, 0);
    ogg_packet packet;
    while (vorbis_analysis_blockout(&vd, &vb) == 1)
    {
        // No packet is taken here because the bitrate manager hands them out below.
        vorbis_analysis(&vb, nullptr);
        vorbis_bitrate_addblock(&vb);
        while (vorbis_bitrate_flushpacket(&vd, &packet))
        {
            ogg_stream_packetin(&os, &packet);
            flush(false);
        }
    }
    flush(true);
    // Cleared in reverse order of setup: the block refers to the dsp state, and that to vi, so vi
    // goes last.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}


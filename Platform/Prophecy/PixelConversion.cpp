/*
 * Converts rows of pixels from one PixelFormat layout to another. ConvertRow takes one of three
 * paths: a plain copy for equal formats, a byte shuffle when both sides have whole-byte channels,
 * and otherwise UnpackRow into 16-bit RGBA followed by PackRow, chunk by chunk. In integer layouts
 * absent colour becomes 0 and absent alpha full, while an alpha-only source gives white. The
 * shuffle and the 16-bit path have to follow the same rules, so a change to one needs the same
 * change in the other.
 */
#include "Platform/Prophecy/PixelConversion.h"
#include <cstring>
#include <emmintrin.h>

namespace Prophecy
{
namespace
{
// Channels handled per step of ConvertRow, so its scratch fits on the stack.
const int kConvertChunkPixels = 256;

// Repeats the value's bits down all 16, so 0 stays 0 and the largest value becomes 65535. Five-bit
// 31 is placed at shifts 11, 6, 1 and -4: 0xF800, 0x07C0, 0x003E and 0x0001 make 0xFFFF. The width
// must be at least 1, as the loop would never end with 0; callers test the channel's mask first.
uint32_t ExpandTo16(uint32_t value, int width)
{
    if (width >= 16)
        return value >> (width - 16);
    uint32_t result = 0;
    for (int pos = 16 - width; pos > -width; pos -= width)
        result |= pos >= 0 ? value << pos : value >> -pos;
    return result & 0xFFFFu;
}

uint32_t NarrowFrom16(uint32_t value, int width)
{
    // In 64 bits because a 32-bit channel would overflow both the shift and the product below.
    // Adding 32767 rounds to the nearest step: for width 5, 32767 gives 15 and 32768 gives 16.
    uint64_t maxValue = (uint64_t(1) << width) - 1;
    return uint32_t((value * maxValue + 32767u) / 65535u);
}

// The first byte is the lowest on any machine, so 0x34, 0x12 reads as 0x1234. WritePixelValue is
// its mirror, and both handle at most four bytes.
uint32_t ReadPixelValue(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= uint32_t(p[i]) << (8 * i);
    return v;
}

void WritePixelValue(uint8_t* p, int bytes, uint32_t v)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

uint16_t FloatTo16(float f)
{
    // Written as a negated test so that NaN also ends up as 0.
    if (!(f > 0.0f))
        return 0;
    if (f >= 1.0f)
        return 65535;
    // The half rounds to nearest: 0.5 gives 32768. The tests above keep the result within 16 bits.
    return uint16_t(f * 65535.0f + 0.5f);
}

// Between layouts of whole-byte channels each destination byte is a source byte or a
// constant: kByteZero for bits no channel uses or absent colour, kByteFull for absent
// alpha and the colour of an alpha-only source.
enum { kByteZero = -1, kByteFull = -2 };

// Only the byte where a mask starts is compared, which is enough when each channel fills one byte.
// For alpha-only layouts the search starts at alpha, so their colour masks are ignored.
int ChannelOfByte(const PixelFormat& f, int byteIndex)
{
    for (int c = f.kind == kPixelFormatAlphaOnly ? 3 : 0; c < 4; ++c)
        if (f.GetMask(c) != 0 && GetMaskShift(f.GetMask(c)) / 8 == byteIndex)
            return c;
    return -1;
}

void BuildByteMap(const PixelFormat& source, const PixelFormat& destination, int map[4])
{
    // From R, G, B, A bytes to B, G, R, A bytes the map is 2, 1, 0, 3. Entries past the
    // destination's size stay unset, so a reader must stop at that size.
    for (int k = 0; k < destination.GetBytesPerPixel(); ++k)
    {
        const int c = ChannelOfByte(destination, k);
        if (c < 0)
            map[k] = kByteZero;
        else if (source.GetMask(c) != 0 && (c == 3 || source.kind != kPixelFormatAlphaOnly))
            map[k] = GetMaskShift(source.GetMask(c)) / 8;
        else
            map[k] = (c == 3 || source.kind == kPixelFormatAlphaOnly) ? kByteFull : kByteZero;
    }
}

// One pixel as a word: each destination byte k is the source byte at shift[k] / 8 or a
// constant already in the constant word (its mask bit is then clear).
template<int kSourceBytes, int kDestinationBytes>
void MapBytes(const uint8_t* s, uint8_t* d, int count, const int map[4])
{
    int shift[4] = {};
    uint32_t take[4] = {};
    uint32_t constant = 0;
    for (int k = 0; k < kDestinationBytes; ++k)
    {
        if (map[k] >= 0)
        {
            shift[k] = 8 * map[k];
            take[k] = 0xFF;
        }
        else if (map[k] == kByteFull)
            constant |= 0xFFu << (8 * k);
    }
    for (int i = 0; i < count; ++i, s += kSourceBytes, d += kDestinationBytes)
    {
        uint32_t v = 0;
        // Copying exactly the pixel's size allows unaligned rows and keeps a three-byte pixel from
        // touching its neighbour. The shifts rely on the first byte landing lowest in the word, as
        // on x86.
        std::memcpy(&v, s, kSourceBytes);
        uint32_t out = constant;
        for (int k = 0; k < kDestinationBytes; ++k)
            out |= ((v >> shift[k]) & take[k]) << (8 * k);
        std::memcpy(d, &out, kDestinationBytes);
    }
}

// Four-byte pixels to four-byte pixels, four at a time with SSE2 (every pixel is shifted by the
// same counts); the last count % 4 pixels by MapBytes.
void MapBytes4To4(const uint8_t* s, uint8_t* d, int count, const int map[4])
{
    __m128i constant = _mm_setzero_si128();
    __m128i shiftRight[4], shiftLeft[4];
    bool taken[4];
    for (int k = 0; k < 4; ++k)
    {
        taken[k] = map[k] >= 0;
        // The map is known only at run time, so the shift counts are kept in registers, the form
        // _mm_srl_epi32 and _mm_sll_epi32 take.
        shiftRight[k] = _mm_cvtsi32_si128(taken[k] ? 8 * map[k] : 0);
        shiftLeft[k] = _mm_cvtsi32_si128(8 * k);
        if (map[k] == kByteFull)
            constant = _mm_or_si128(constant, _mm_set1_epi32(int(0xFFu << (8 * k))));
    }
    const __m128i byte = _mm_set1_epi32(0xFF);
    int i = 0;
    // With 10 pixels, two rounds handle the first 8 and MapBytes the other 2.
    for (; i + 4 <= count; i += 4)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * size_t(i)));
        __m128i out = constant;
        for (int k = 0; k < 4; ++k)
            if (taken[k])
                out = _mm_or_si128(out, _mm_sll_epi32(_mm_and_si128(_mm_srl_epi32(v, shiftRight[k]), byte), shiftLeft[k]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * size_t(i)), out);
    }
    MapBytes<4, 4>(s + 4 * size_t(i), d + 4 * size_t(i), count - i, map);
}

// Turns the run-time destination size into a template argument, so each MapBytes loop has fixed
// pixel sizes.
template<int kSourceBytes>
void MapBytesFrom(const uint8_t* s, uint8_t* d, int count, int destinationBytes, const int map[4])
{
    switch (destinationBytes)
    {
        case 1: MapBytes<kSourceBytes, 1>(s, d, count, map); break;
        case 2: MapBytes<kSourceBytes, 2>(s, d, count, map); break;
        case 3: MapBytes<kSourceBytes, 3>(s, d, count, map); break;
        default:
            if (kSourceBytes == 4)
                MapBytes4To4(s, d, count, map);
            else
                MapBytes<kSourceBytes, 4>(s, d, count, map);
            break;
    }
}

// Both layouts of whole-byte channels, at most 4 bytes each (integer layouts).
void ConvertByteChannels(const PixelFormat& sourceFormat, const uint8_t* s, const PixelFormat& destinationFormat,
                         uint8_t* d, int count)
{
    int map[4];
    BuildByteMap(sourceFormat, destinationFormat, map);
    const int dBytes = destinationFormat.GetBytesPerPixel();
    switch (sourceFormat.GetBytesPerPixel())
    {
        case 1: MapBytesFrom<1>(s, d, count, dBytes, map); break;
        case 2: MapBytesFrom<2>(s, d, count, dBytes, map); break;
        case 3: MapBytesFrom<3>(s, d, count, dBytes, map); break;
        default: MapBytesFrom<4>(s, d, count, dBytes, map); break;
    }
}

// Worked out once per row so the pixel loops need not repeat it. An absent channel has mask 0, and
// its shift and width must not be used.
struct ChannelLayout
{
    int shift[4];
    int width[4];
    uint32_t mask[4];
    explicit ChannelLayout(const PixelFormat& f)
    {
        for (int c = 0; c < 4; ++c)
        {
            mask[c] = f.GetMask(c);
            shift[c] = GetMaskShift(mask[c]);
            width[c] = GetMaskWidth(mask[c]);
        }
    }
};
}

void UnpackRow(const PixelFormat& format, const void* pixels, uint16_t* rgba, int count)
{
    const uint8_t* p = static_cast<const uint8_t*>(pixels);
    const int bytes = format.GetBytesPerPixel();
    if (format.kind == kPixelFormatFloat)
    {
        for (int i = 0; i < count; ++i, p += bytes, rgba += 4)
            for (int c = 0; c < 4; ++c)
            {
                float f;
                // In float layouts GetMask gives the channel's position among the pixel's floats,
                // not a bit mask: 2 means the float at byte 8.
                std::memcpy(&f, p + 4 * format.GetMask(c), 4);
                rgba[c] = FloatTo16(f);
            }
        return;
    }
    const ChannelLayout layout(format);
    const bool alphaOnly = format.kind == kPixelFormatAlphaOnly;
    for (int i = 0; i < count; ++i, p += bytes, rgba += 4)
    {
        const uint32_t v = ReadPixelValue(p, bytes);
        for (int c = 0; c < 3; ++c)
        {
            // The colour of an alpha-only pixel is white whatever its masks say, matching
            // kByteFull in BuildByteMap.
            if (alphaOnly)
                rgba[c] = 0xFFFF;
            else
                rgba[c] = layout.mask[c] ? uint16_t(ExpandTo16((v & layout.mask[c]) >> layout.shift[c], layout.width[c])) : 0;
        }
        rgba[3] = layout.mask[3] ? uint16_t(ExpandTo16((v & layout.mask[3]) >> layout.shift[3], layout.width[3])) : 0xFFFF;
    }
}

void PackRow(const PixelFormat& format, const uint16_t* rgba, void* pixels, int count)
{
    uint8_t* p = static_cast<uint8_t*>(pixels);
    const int bytes = format.GetBytesPerPixel();
    if (format.kind == kPixelFormatFloat)
    {
        for (int i = 0; i < count; ++i, p += bytes, rgba += 4)
            for (int c = 0; c < 4; ++c)
            {
                // 65535 becomes exactly 1.0. Values that were outside 0 to 1 in a float source
                // were already clamped by FloatTo16.
                const float f = rgba[c] / 65535.0f;
                std::memcpy(p + 4 * format.GetMask(c), &f, 4);
            }
        return;
    }
    const ChannelLayout layout(format);
    const int firstChannel = format.kind == kPixelFormatAlphaOnly ? 3 : 0;
    for (int i = 0; i < count; ++i, p += bytes, rgba += 4)
    {
        // Bits that belong to no channel stay 0, and so do colour bits of an alpha-only layout,
        // because the loop starts at alpha.
        uint32_t v = 0;
        for (int c = firstChannel; c < 4; ++c)
            if (layout.mask[c])
                v |= (NarrowFrom16(rgba[c], layout.width[c]) << layout.shift[c]) & layout.mask[c];
        WritePixelValue(p, bytes, v);
    }
}

void ConvertRow(const PixelFormat& sourceFormat, const void* source, const PixelFormat& destinationFormat,
                void* destination, int count)
{
    // More than a shortcut: it keeps floats outside 0 to 1 and channels wider than 16 bits, which
    // the 16-bit path would cut. The count must not be negative, since it is turned into a size_t.
    if (sourceFormat == destinationFormat)
    {
        std::memcpy(destination, source, size_t(count) * sourceFormat.GetBytesPerPixel());
        return;
    }
    const uint8_t* s = static_cast<const uint8_t*>(source);
    uint8_t* d = static_cast<uint8_t*>(destination);
    // Whole-byte channels lose nothing by skipping the 16-bit step, as an 8-bit value widened and
    // narrowed again comes back the same.
    if (sourceFormat.HasByteChannels() && destinationFormat.HasByteChannels())
    {
        ConvertByteChannels(sourceFormat, s, destinationFormat, d, count);
        return;
    }
    uint16_t channels[kConvertChunkPixels * 4];
    for (int done = 0; done < count; done += kConvertChunkPixels)
    {
        // A row of 600 pixels goes in chunks of 256, 256 and 88.
        const int n = count - done < kConvertChunkPixels ? count - done : kConvertChunkPixels;
        UnpackRow(sourceFormat, s + size_t(done) * sourceFormat.GetBytesPerPixel(), channels, n);
        PackRow(destinationFormat, channels, d + size_t(done) * destinationFormat.GetBytesPerPixel(), n);
    }
}
}

#include "Platform/Prophecy/PixelConversion.h"
#include <cstring>

namespace Prophecy
{
namespace
{
// Channels handled per step of ConvertRow, so its scratch fits on the stack.
const int kConvertChunkPixels = 256;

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
    uint64_t maxValue = (uint64_t(1) << width) - 1;
    return uint32_t((value * maxValue + 32767u) / 65535u);
}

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
    if (!(f > 0.0f))
        return 0;
    if (f >= 1.0f)
        return 65535;
    return uint16_t(f * 65535.0f + 0.5f);
}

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
                const float f = rgba[c] / 65535.0f;
                std::memcpy(p + 4 * format.GetMask(c), &f, 4);
            }
        return;
    }
    const ChannelLayout layout(format);
    const int firstChannel = format.kind == kPixelFormatAlphaOnly ? 3 : 0;
    for (int i = 0; i < count; ++i, p += bytes, rgba += 4)
    {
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
    if (sourceFormat == destinationFormat)
    {
        std::memcpy(destination, source, size_t(count) * sourceFormat.GetBytesPerPixel());
        return;
    }
    const uint8_t* s = static_cast<const uint8_t*>(source);
    uint8_t* d = static_cast<uint8_t*>(destination);
    uint16_t channels[kConvertChunkPixels * 4];
    for (int done = 0; done < count; done += kConvertChunkPixels)
    {
        const int n = count - done < kConvertChunkPixels ? count - done : kConvertChunkPixels;
        UnpackRow(sourceFormat, s + size_t(done) * sourceFormat.GetBytesPerPixel(), channels, n);
        PackRow(destinationFormat, channels, d + size_t(done) * destinationFormat.GetBytesPerPixel(), n);
    }
}
}

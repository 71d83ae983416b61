/*
 * Reads and writes single pixels, rectangles and bilinear samples of images in CPU memory.
 * Single-pixel access first brings its coordinates into the image, while a rectangle must lie
 * wholly inside or is refused. ReadUncompressed and WriteUncompressed hold the channel order of
 * the uncompressed formats; DXT data can only be read, by decoding blocks into temporary texels.
 * The bilinear sampler is built on the two readers, and no state is kept between calls.
 */
#include "Runtime/Graphics/ImagePixels.h"
#include <cmath>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

// Sections: coordinates and messages, single pixels, rectangles, bilinear sampling.

namespace
{
const char* const kUnsupportedWriteFormat = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8";
const char* const kUnsupportedReadFormat =
    "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8 or DXT";
// Temporary block buffers below this many bytes live on the stack.
const int kStackBufferBytes = 2000;

// The range test relies on the DXT formats having neighbouring values in the format enumeration.
bool IsDXTFormat(int format) { return format >= kTexFormatDXT1 && format <= kTexFormatDXT5; }

// Brings a coordinate into 0..size-1: clamped to the edge, or repeated.
int BringIntoRange(int v, int size, int clamp)
{
    if (clamp)
    {
        if (size < 1 || v < 0)
            return 0;
        return v < size - 1 ? v : size - 1;
    }
    // Avoids a division by zero below; the clamped branch has the same guard, since size - 1 would
    // otherwise give index -1.
    if (size < 1)
        return 0;
    // Widened because the lift for a very negative coordinate can exceed the int range on the way.
    long long x = v;
    // The remainder of a negative number is negative in C++, so whole sizes are added first. With
    // size 4, -5 becomes -5 + 2 * 4 = 3, and -4 becomes 4, which the remainder turns into 0.
    if (x < 0)
        x = x + (1 - x / size) * (long long)size;
    return int(x % size);
}

float ByteToFloat(UInt8 b) { return b / 255.0f; }

ColorRGBAf ToFloat(const PackedColor32& c) { return ColorRGBAf(ByteToFloat(c.r), ByteToFloat(c.g), ByteToFloat(c.b), ByteToFloat(c.a)); }

// The pixel at p of an uncompressed readable format as r, g, b, a.
bool ReadUncompressed(const UInt8* p, int format, PackedColor32& out)
{
    switch (format)
    {
        // Alpha8 holds no colour and reads as white with the stored alpha; RGB24 has no alpha and
        // reads as opaque.
        case kTexFormatAlpha8: out = PackedColor32(255, 255, 255, p[0]); return true;
        case kTexFormatRGB24: out = PackedColor32(p[0], p[1], p[2], 255); return true;
        case kTexFormatRGBA32: out = PackedColor32(p[0], p[1], p[2], p[3]); return true;
        case kTexFormatARGB32: out = PackedColor32(p[1], p[2], p[3], p[0]); return true;
        case kTexFormatBGRA32: out = PackedColor32(p[2], p[1], p[0], p[3]); return true;
        default: return false;
    }
}

// Writes a colour into the pixel at p of a writable format; false for other formats.
bool WriteUncompressed(UInt8* p, int format, const ColorRGBAf& c)
{
    switch (format)
    {
        // Only alpha survives here: the colour passed in is dropped and reads back as white.
        case kTexFormatAlpha8: p[0] = NormalizedToByte(c.a); return true;
        case kTexFormatRGB24:
            p[0] = NormalizedToByte(c.r); p[1] = NormalizedToByte(c.g); p[2] = NormalizedToByte(c.b);
            return true;
        case kTexFormatRGBA32:
            p[0] = NormalizedToByte(c.r); p[1] = NormalizedToByte(c.g); p[2] = NormalizedToByte(c.b); p[3] = NormalizedToByte(c.a);
            return true;
        case kTexFormatARGB32:
            p[0] = NormalizedToByte(c.a); p[1] = NormalizedToByte(c.r); p[2] = NormalizedToByte(c.g); p[3] = NormalizedToByte(c.b);
            return true;
        default: return false;
    }
}

// Must name exactly the formats WriteUncompressed handles, because the setters check here and then
// ignore its result.
bool IsWritableFormat(int format)
{
    return format == kTexFormatAlpha8 || format == kTexFormatRGB24 || format == kTexFormatRGBA32 || format == kTexFormatARGB32;
}

// BGRA32 can be read but not written.
bool IsReadableUncompressed(int format) { return IsWritableFormat(format) || format == kTexFormatBGRA32; }

// Blocks of one DXT block row.
int DXTBlocksPerRow(int width) { return (width + 3) / 4; }
int DXTBlockBytes(int format) { return format == kTexFormatDXT1 ? 8 : 16; }

const PackedColor32 kWhite(255, 255, 255, 255);
}

void SetImagePixel(ImageReference& image, int x, int y, int clamp, const ColorRGBAf& color)
{
    if (image.IsEmpty())
        return;
    const int format = image.GetFormat();
    if (!IsWritableFormat(format))
    {
        ErrorString(kUnsupportedWriteFormat);
        return;
    }
    x = BringIntoRange(x, image.GetWidth(), clamp);
    y = BringIntoRange(y, image.GetHeight(), clamp);
    // The row address comes from the view, whose rows may be longer than width x bytes per pixel,
    // so only x is scaled here.
    WriteUncompressed(image.GetRowPtr(y) + (long long)x * GetBytesFromTextureFormat(format), format, color);
}

PackedColor32 GetImagePixel(const UInt8* data, int width, int height, int format, int clamp, int x, int y)
{
    if (data == nullptr || width < 1 || height < 1)
        return kWhite;
    x = BringIntoRange(x, width, clamp);
    y = BringIntoRange(y, height, clamp);
    if (IsDXTFormat(format))
    {
        // A level w pixels wide stores (w + 3) / 4 blocks per row.
        const long long block = (long long)(y / 4) * DXTBlocksPerRow(width) + x / 4;
        // In a level 10 wide, x = 5, y = 6 lies in block 1 * 3 + 1 = 4, at texel (6 % 4) * 4 + 5 %
        // 4 = 9.
        UInt32 texels[16];
        // A whole block is decoded even for levels smaller than 4 x 4, since those still store a
        // full block.
        DecompressDXT(format, 4, 4, data + block * DXTBlockBytes(format), 4, 4, texels);
        return PackedColor32::FromUInt32(texels[(y % 4) * 4 + x % 4]);
    }
    PackedColor32 result;
    const UInt8* p = data + ((long long)y * width + x) * GetBytesFromTextureFormat(format);
    // The format is tested before ReadUncompressed touches p, so an unsupported format never
    // causes a read from the image.
    if (!IsReadableUncompressed(format) || !ReadUncompressed(p, format, result))
    {
        ErrorString(kUnsupportedReadFormat);
        return kWhite;
    }
    return result;
}

bool GetImagePixels(const UInt8* data, int width, int height, int format, int x, int y, int blockWidth,
                    int blockHeight, ColorRGBAf* out)
{
    if (blockWidth < 1 || blockHeight < 1)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    // Each violated bound replaces the message of the one before; the last is logged.
    EngineString message;
    if (x < 0)
        message = Format("Texture rectangle is out of bounds (%d < 0)", x);
    if (y < 0)
        message = Format("Texture rectangle is out of bounds (%d < 0)", y);
    // Summed as long long so that a large x plus blockWidth cannot wrap round and pass the test.
    if ((long long)x + blockWidth > width)
        message = Format("Texture rectangle is out of bounds (%d + %d > %d)", x, blockWidth, width);
    if ((long long)y + blockHeight > height)
        message = Format("Texture rectangle is out of bounds (%d + %d > %d)", y, blockHeight, height);
    // With x = -1 and y = 60, blockHeight = 8, height = 64, the log shows only \"60 + 8 > 64\".
    if (!message.empty())
    {
        ErrorString(message);
        return false;
    }
    if (data == nullptr)
        return false;

    if (IsDXTFormat(format))
    {
        // Decode the block-aligned rectangle covering the request, one block row at a time.
        const int rectWidth = ((x % 4) + blockWidth + 3) & ~3;
        // The offset inside the first block counts too: y = 3 with blockHeight = 2 touches two
        // block rows, (3 + 2 + 3) & ~3 = 8 texels, while y = 0 with 4 needs just 4.
        const int rectHeight = ((y % 4) + blockHeight + 3) & ~3;
        const size_t bytes = size_t(rectWidth) * rectHeight * 4;
        // A 20 x 20 rectangle takes 1600 bytes and fits here; 24 x 24 takes 2304 and is allocated.
        UInt32 stackBuffer[kStackBufferBytes / 4];
        UInt32* buffer = bytes < size_t(kStackBufferBytes) ? stackBuffer
                       : static_cast<UInt32*>(VORNA_MALLOC_NULL(kMemRendererTemp, bytes));
        if (buffer == nullptr)
            return false;
        const int blockBytes = DXTBlockBytes(format);
        for (int band = 0; band < rectHeight; band += 4)
        {
            // Block rows of the image lie DXTBlocksPerRow(width) apart, but one decode call is
            // only told the rectangle's width. Decoding all bands at once would read the wrong
            // blocks whenever the rectangle is narrower than the image.
            const UInt8* blocks = data + ((long long)((y + band) / 4) * DXTBlocksPerRow(width) + x / 4) * blockBytes;
            DecompressDXT(format, rectWidth, 4, blocks, rectWidth, 4, buffer + size_t(band) * rectWidth);
        }
        // Skips the y % 4 rows and x % 4 columns that were decoded only for block alignment.
        for (int j = 0; j < blockHeight; ++j)
            for (int i = 0; i < blockWidth; ++i)
                out[j * blockWidth + i] = ToFloat(PackedColor32::FromUInt32(buffer[size_t(y % 4 + j) * rectWidth + x % 4 + i]));
        // Only the heap buffer may be freed; small requests used the array on the stack.
        if (buffer != stackBuffer)
            VORNA_FREE(kMemRendererTemp, buffer);
        return true;
    }
    if (!IsReadableUncompressed(format))
    {
        ErrorString(kUnsupportedReadFormat);
        return false;
    }
    const int bpp = GetBytesFromTextureFormat(format);
    for (int j = 0; j < blockHeight; ++j)
    {
        const UInt8* p = data + ((long long)(y + j) * width + x) * bpp;
        for (int i = 0; i < blockWidth; ++i, p += bpp)
        {
            PackedColor32 c;
            ReadUncompressed(p, format, c);
            out[j * blockWidth + i] = ToFloat(c);
        }
    }
    return true;
}

bool SetImagePixels(UInt8* data, int width, int height, int format, int x, int y, int blockWidth, int blockHeight,
                    int count, const ColorRGBAf* colors)
{
    if (IsCompressedTextureFormat(format))
    {
        ErrorString(kUnsupportedWriteFormat);
        return false;
    }
    if (blockWidth <= 0 || blockHeight <= 0)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    // The first test keeps the int product in the second from overflowing: 65536 x 32768 is
    // already 2^31 and is refused. A longer array is accepted and its tail ignored.
    if ((long long)blockWidth * blockHeight > 0x7FFFFFFF || count < blockWidth * blockHeight)
    {
        ErrorString("Array size must be at least width*height");
        return false;
    }
    if (x < 0 || y < 0 || (long long)x + blockWidth > width || (long long)y + blockHeight > height)
    {
        ErrorString("Texture rectangle is out of bounds");
        return false;
    }
    if (!IsWritableFormat(format))
    {
        ErrorString(kUnsupportedWriteFormat);
        return false;
    }
    // Null pointers are refused without a log entry, unlike the argument errors above.
    if (data == nullptr || colors == nullptr)
        return false;
    const int bpp = GetBytesFromTextureFormat(format);
    for (int j = 0; j < blockHeight; ++j)
    {
        UInt8* p = data + ((long long)(y + j) * width + x) * bpp;
        for (int i = 0; i < blockWidth; ++i, p += bpp)
            WriteUncompressed(p, format, colors[j * blockWidth + i]);
    }
    return true;
}

ColorRGBAf GetImagePixelBilinear(const UInt8* data, int width, int height, int format, int clamp, float u, float v)
{
    const bool dxt = IsDXTFormat(format);
    // Tested once up front; otherwise each of the four GetImagePixel calls below would log the
    // same error.
    if (!dxt && !IsReadableUncompressed(format))
    {
        ErrorString(kUnsupportedReadFormat);
        return ColorRGBAf(1, 1, 1, 1);
    }
    if (data == nullptr || width < 1 || height < 1)
        return ColorRGBAf(1, 1, 1, 1);
    // Whole values fall on a pixel itself: u = 0.5 at width 4 gives 2.0, which is pixel 2 alone
    // and no mix of 1 and 2.
    const float fx = u * width, fy = v * height;
    // Floor of a negative value as truncation of value - 0.99999994.
    const int ix = fx >= 0.0f ? int(fx) : int(fx - 0.99999994f);
    const int iy = fy >= 0.0f ? int(fy) : int(fy - 0.99999994f);
    // The fractions weigh the right and upper neighbours. For fx = -0.25, ix is -1 and tx is 0.75,
    // so pixel 0 gets three quarters after wrapping or clamping has placed pixel -1.
    const float tx = fx - float(ix), ty = fy - float(iy);

    ColorRGBAf s[4]; // (ix, iy), (ix + 1, iy), (ix, iy + 1), (ix + 1, iy + 1)
    // When all four pixels are inside, no wrapping is needed and one rectangle read replaces four
    // block decodes. Its result can go unchecked: the bounds hold, and at most 8 x 8 texels (256
    // bytes) are decoded, so nothing is allocated.
    if (dxt && ix >= 0 && ix + 1 < width && iy >= 0 && iy + 1 < height)
        GetImagePixels(data, width, height, format, ix, iy, 2, 2, s);
    else
        for (int k = 0; k < 4; ++k)
        {
            // Each neighbour is wrapped on its own: when repeating at width 4, ix = 3 pairs pixel
            // 3 with pixel 0, and when clamping it uses pixel 3 twice.
            const int sx = BringIntoRange(ix + (k & 1), width, clamp);
            const int sy = BringIntoRange(iy + (k >> 1), height, clamp);
            s[k] = ToFloat(GetImagePixel(data, width, height, format, clamp, sx, sy));
        }
    ColorRGBAf result;
    for (int c = 0; c < 4; ++c)
    {
        const float bottom = s[0][c] * (1.0f - tx) + s[1][c] * tx;
        const float top = s[2][c] * (1.0f - tx) + s[3][c] * tx;
        result[c] = bottom * (1.0f - ty) + top * ty;
    }
    return result;
}

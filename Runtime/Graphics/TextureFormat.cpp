/*
 * Works out from a format id how many bytes a pixel, a row, an image or a mip chain takes, and
 * converts pixel data between layouts. The sizes build on each other: the bytes-per-pixel table
 * feeds the row and image sizes, and the image size is summed level by level into the chain size.
 * Products are formed in 64 bits and cut to INT_MAX on return, so large sides do not wrap round to
 * small sizes. No state is kept between calls. The buffers belong to the caller, and byte counts
 * and row strides are taken on trust.
 */
#include "Runtime/Graphics/TextureFormat.h"
#include <algorithm>
#include <climits>
#include <cstring>
#include "Platform/Prophecy/PixelFormat.h"

// Sections: bytes per pixel and predicates, image and mip-chain sizes, conversion-kit
// descriptors, byte swapping, RGBM decode. (DXT decoding: TextureDecompression.cpp.)

namespace
{
// Indexed by id; BGRA32 (37) is answered before the table is consulted.
const int kBytesPerPixel[kTexFormatTotalCount] = {
    0, 1, 2, 3, 4, 4, 16, 2, 3, 2, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

int HighestBit(int value)
{
    // __builtin_clz is undefined for 0, hence the -1 for empty sides. A side of 5 gives 31 - 29 =
    // 2.
    return value > 0 ? 31 - __builtin_clz(unsigned(value)) : -1;
}

int SaturateToInt(long long value) { return value > INT_MAX ? INT_MAX : int(value); }
}

bool HasAlphaTextureFormat(int format)
{
    switch (format)
    {
        case kTexFormatAlpha8: case kTexFormatARGB4444: case kTexFormatRGBA32: case kTexFormatARGB32:
        case kTexFormatARGBFloat: case kTexFormatAlpha16: case kTexFormatDXT3: case kTexFormatDXT5:
        case kTexFormatRGBA4444: case kTexFormatPVRTC_RGBA2: case kTexFormatPVRTC_RGBA4:
        case kTexFormatATC_RGBA8: case kTexFormatBGRA32: case kTexFormatOpaqueRGBA:
            return true;
        // DXT1 lands here too, although its blocks can decode to texels with alpha 0.
        default:
            return false;
    }
}

bool IsImageViewFormat(int format)
{
    // The same ids have a case in TextureFormatToPixelFormat; a format added to one belongs in the
    // other as well.
    return (format >= kTexFormatAlpha8 && format <= kTexFormatBGR24) || format == kTexFormatRGBA4444 ||
           format == kTexFormatBGRA32;
}

bool IsDepthRTFormat(int renderTextureFormat) { return renderTextureFormat == 1 || renderTextureFormat == 3; }

int GetBytesFromTextureFormat(int format)
{
    if (format == kTexFormatBGRA32)
        return 4;
    // Ids can come from damaged data, so the range is checked before the table is indexed.
    if (format < 0 || format >= kTexFormatTotalCount)
        return 0;
    return kBytesPerPixel[format];
}

int GetUncompressedBytesPerPixel(int format)
{
    return IsCompressedTextureFormat(format) ? 0 : GetBytesFromTextureFormat(format);
}

int GetRowBytesFromWidthAndFormat(int width, int format)
{
    // Widened before multiplying: 300,000,000 ARGBFloat pixels need 4.8 billion bytes, which
    // returns INT_MAX rather than a wrapped value.
    return SaturateToInt((long long)width * GetUncompressedBytesPerPixel(format));
}

int GetTextureFormatBlockSize(int format)
{
    if ((format >= kTexFormatDXT1 && format <= kTexFormatDXT5) || (format >= kTexFormatETC_RGB4 && format <= kTexFormatATC_RGBA8))
        return 4;
    return 1;
}

int GetMinimumTextureMipSize(int format)
{
    if (format == kTexFormatPVRTC_RGB2 || format == kTexFormatPVRTC_RGBA2)
        return 16;
    if (format == kTexFormatPVRTC_RGB4 || format == kTexFormatPVRTC_RGBA4)
        return 8;
    if (format == kTexFormatETC_RGB4 || IsATCTextureFormat(format))
        return 4;
    if (IsOpaqueCompressedTextureFormat(format))
        return 1;
    return format >= kTexFormatDXT1 && format <= kTexFormatDXT5 ? 4 : 1;
}

int CalculateImageSize(int width, int height, int format)
{
    // Negative sides (damaged data) size as empty; sizes beyond int saturate.
    const long long w = width > 0 ? width : 0, h = height > 0 ? height : 0;
    // Sides round up to whole 4 x 4 blocks: 5 x 5 is 4 blocks, so 32 bytes in DXT1 and 64 in DXT5.
    const long long blocks = ((w + 3) / 4) * ((h + 3) / 4);
    switch (format)
    {
        case kTexFormatDXT1: case kTexFormatATC_RGB4:
            return SaturateToInt(blocks * 8);
        case kTexFormatDXT3: case kTexFormatDXT5: case kTexFormatATC_RGBA8:
            return SaturateToInt(blocks * 16);
        // Small levels are raised to the format's minimum sides before counting bits: a 1 x 1
        // level counts as 16 x 8 at 2 bits, 32 bytes. The 4-bit formats below use 8 x 8, also 32
        // bytes.
        case kTexFormatPVRTC_RGB2: case kTexFormatPVRTC_RGBA2:
            return SaturateToInt(((w > 16 ? w : 16) * (h > 8 ? h : 8) * 2 + 7) / 8);
        case kTexFormatPVRTC_RGB4: case kTexFormatPVRTC_RGBA4:
            return SaturateToInt(((w > 8 ? w : 8) * (h > 8 ? h : 8) * 4 + 7) / 8);
        case kTexFormatETC_RGB4:
            return SaturateToInt(((w > 4 ? w : 4) * (h > 4 ? h : 4) * 4 + 7) / 8);
        case kTexFormatOpaqueRGB: case kTexFormatOpaqueRGBA: case kTexFormatOpaqueRGB2:
            return 0;
        // Invalid ids end here as well and size to 0, since they have no bytes per pixel.
        default:
            return SaturateToInt(w * GetUncompressedBytesPerPixel(format) * h);
    }
}

int CalculateMipMapCount3D(int width, int height, int depth)
{
    // The largest side decides: 256 x 64 x 1 gives 8 + 1 = 9 levels. With no side above 0 the
    // result is 0.
    return std::max(HighestBit(width), std::max(HighestBit(height), HighestBit(depth))) + 1;
}

int CalculateImageMipMapSize(int width, int height, int format, int levelCount)
{
    if (width == 0 || height == 0 || levelCount < 1)
        return 0;
    long long total = 0;
    // Stops once the sum no longer fits an int, which also keeps the 64-bit total far from
    // overflow. A 4 x 4 RGBA32 image with 3 levels sums to 64 + 16 + 4 = 84; levels asked for past
    // the last one each add another 1 x 1 image.
    for (int i = 0; i < levelCount && total < INT_MAX; ++i)
    {
        // Shifting an int by its full width is undefined, so from level 31 on the side is simply
        // 1.
        const int w = i < 31 ? std::max(width >> i, 1) : 1;
        const int h = i < 31 ? std::max(height >> i, 1) : 1;
        total += CalculateImageSize(w, h, format);
    }
    return SaturateToInt(total);
}

int CalculateImageSizeWithMips(int width, int height, int format)
{
    // Depth 1 has its highest bit at 0, so it never raises the level count of a 2D image.
    return CalculateImageMipMapSize(width, height, format, CalculateMipMapCount3D(width, height, 1));
}

void TextureFormatToPixelFormat(int format, Prophecy::PixelFormat& descriptor)
{
    using namespace Prophecy;
    switch (format)
    {
        case kTexFormatAlpha8: descriptor = PixelFormat(8, 0, 0, 0, 0xFF, kPixelFormatAlphaOnly); break;
        case kTexFormatARGB4444: descriptor = PixelFormat(16, 0x0F00, 0x00F0, 0x000F, 0xF000, kPixelFormatPacked); break;
        case kTexFormatRGB24: descriptor = PixelFormat(24, 0x0000FF, 0x00FF00, 0xFF0000, 0, kPixelFormatPacked); break;
        // Masks apply to the pixel read as a little-endian word, so the lowest mask is the first
        // byte in memory: red here, alpha in ARGB32 below.
        case kTexFormatRGBA32: descriptor = PixelFormat(32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000, kPixelFormatPacked); break;
        case kTexFormatARGB32: descriptor = PixelFormat(32, 0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF, kPixelFormatPacked); break;
        case kTexFormatARGBFloat: descriptor = PixelFormat(128, 1, 2, 3, 0, kPixelFormatFloat); break;
        case kTexFormatRGB565: descriptor = PixelFormat(16, 0xF800, 0x07E0, 0x001F, 0, kPixelFormatPacked); break;
        // Blue in the first byte (see the header).
        case kTexFormatBGR24: descriptor = PixelFormat(24, 0xFF0000, 0x00FF00, 0x0000FF, 0, kPixelFormatPacked); break;
        case kTexFormatRGBA4444: descriptor = PixelFormat(16, 0xF000, 0x0F00, 0x00F0, 0x000F, kPixelFormatPacked); break;
        case kTexFormatBGRA32: descriptor = PixelFormat(32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, kPixelFormatPacked); break;
        // Assigned rather than skipped, so that nothing of the caller's earlier descriptor
        // remains.
        default: descriptor = PixelFormat(); break;
    }
}

namespace
{
void Swap16(UInt8* data, int byteCount)
{
    // Works on single bytes, so the data needs no alignment; an odd last byte stays as it is.
    for (int i = 0; i + 1 < byteCount; i += 2)
    {
        const UInt8 t = data[i];
        data[i] = data[i + 1];
        data[i + 1] = t;
    }
}

void Swap32(UInt8* data, int byteCount)
{
    // Reverses each group of four bytes, 0 1 2 3 to 3 2 1 0; an incomplete group at the end is
    // left alone.
    for (int i = 0; i + 3 < byteCount; i += 4)
    {
        UInt8 t = data[i];
        data[i] = data[i + 3];
        data[i + 3] = t;
        t = data[i + 1];
        data[i + 1] = data[i + 2];
        data[i + 2] = t;
    }
}
}

void SwapTextureDataBytesInPlace(int format, UInt8* data, int byteCount)
{
    if (data == nullptr || byteCount <= 0)
        return;
    if (format == kTexFormatARGB4444 || format == kTexFormatRGB565 || format == kTexFormatRGBA4444)
        Swap16(data, byteCount);
    else if (format == kTexFormatARGBFloat)
        Swap32(data, byteCount);
}

void SwapTextureDataBytes(int format, const UInt8* source, UInt8* destination, int byteCount, bool swapBlocks)
{
    if (source == nullptr || destination == nullptr || byteCount <= 0)
        return;
    // The copy comes first and the swap then runs on the destination alone, so the source is
    // unchanged unless the two overlap, which memmove allows.
    std::memmove(destination, source, size_t(byteCount));
    if (swapBlocks && format >= kTexFormatDXT1 && format <= kTexFormatDXT5)
        Swap16(destination, byteCount);
    else
        SwapTextureDataBytesInPlace(format, destination, byteCount);
}

void DecodeRGBMImage(int width, int height, UInt8* pixels, int rowBytes, const Prophecy::PixelFormat& descriptor)
{
    using namespace Prophecy;
    // Alpha carries the multiplier, so a layout without an alpha mask cannot be decoded.
    if (pixels == nullptr || descriptor.kind != kPixelFormatPacked || descriptor.bitsPerPixel != 32 || descriptor.alphaMask == 0)
        return;
    const UInt32 masks[3] = { descriptor.redMask, descriptor.greenMask, descriptor.blueMask };
    const int alphaShift = GetMaskShift(descriptor.alphaMask);
    for (int y = 0; y < height; ++y)
    {
        // The row offset is widened so that large images do not overflow an int.
        UInt8* row = pixels + (long long)y * rowBytes;
        for (int x = 0; x < width; ++x)
        {
            UInt32 v;
            std::memcpy(&v, row + 4 * x, 4);
            const UInt32 a = (v & descriptor.alphaMask) >> alphaShift;
            // Starting from the full alpha mask makes the result opaque; the colours are then
            // merged in.
            UInt32 out = descriptor.alphaMask;
            for (int c = 0; c < 3; ++c)
            {
                const int shift = GetMaskShift(masks[c]);
                UInt32 value = (v & masks[c]) >> shift;
                // Alpha 255 scales by 4, and about 64 leaves the colour nearly as it is. Colour
                // 100 with alpha 128 gives 102400 / 510 = 200. The largest 8-bit product, 255 *
                // 255 * 8, fits in 32 bits.
                value = value * a * 8 / 510;
                out |= ((value > 255 ? 255 : value) << shift) & masks[c];
            }
            std::memcpy(row + 4 * x, &out, 4);
        }
    }
}

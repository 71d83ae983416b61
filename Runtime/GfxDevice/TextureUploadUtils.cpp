/*
 * Picks the format and size in which a texture is uploaded and converts its pixels on the CPU when
 * the device cannot take them as stored. One group of functions decides (compressed or decoded,
 * which levels, which fallback format), and another decodes, converts or packs a single level into
 * a buffer the caller supplies. Callers step through a mip chain by passing the same data pointer
 * and sides by reference from one call to the next. The last function goes the other way and reads
 * framebuffer pixels into an image.
 */
#include "Runtime/GfxDevice/TextureUploadUtils.h"
#include <algorithm>
#include <cstring>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Platform/Prophecy/PixelFormat.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Rounds down but stops at 1, as mip sides do: 5 gives 2, and 1 stays 1.
int Half(int v) { return v > 1 ? v / 2 : 1; }
bool IsDXT(int format) { return format >= kTexFormatDXT1 && format <= kTexFormatDXT5; }
}

void DecideCompressedUpload(int format, int& usage, int colorSpace, bool& outCompressed, bool& outDecompress)
{
    outCompressed = IsDXT(format);
    // This must run before the decompression test below, which treats any remaining nonzero usage
    // as a reason to decode.
    if (usage != 2 || (gGraphicsCaps.maxTexUnits >= 3 && gGraphicsCaps.threeUnitRenderPath))
        usage = 0;
    const bool otherCompressed = (format >= 30 && format <= 36) || (format >= 38 && format <= 40);
    // RGBM decoding rewrites pixels, which cannot be done inside DXT blocks, so a DXT texture that
    // keeps usage 2 is decoded even on a device with S3TC. The other compressed ranges are decoded
    // whatever the device supports, and outCompressed stays false for them.
    outDecompress = (outCompressed && (!gGraphicsCaps.hasS3TCCompression || usage != 0)) || otherCompressed;
    if (IsDXT(format) && colorSpace == 2)
        outDecompress = true;
}

void AdvanceMipLevel(int format, const UInt8*& data, int& width, int& height, int& targetWidth, int& targetHeight)
{
    // The step uses the sides of the level being left, so it has to come before they are halved.
    data += CalculateImageSize(width, height, format);
    width = Half(width);
    height = Half(height);
    targetWidth = Half(targetWidth);
    targetHeight = Half(targetHeight);
}

bool FitTextureToMemory(int skipMipLevels, int format, int uploadFormat, int mipCount, bool compressed,
                        const UInt8*& data, int& width, int& height, TextureFitResult& out)
{
    int skip = skipMipLevels > 0 ? skipMipLevels : 0;
    // Example: 64 x 16 with skip 3 would give 8 x 2, so skip drops to 2 and the level is 16 x 4. A
    // texture whose side is already under 4 ends at skip 0.
    if (compressed)
        while (skip > 0 && ((width >> skip) < 4 || (height >> skip) < 4))
            --skip;
    out.lastLevel = mipCount > 0 ? mipCount - 1 : 0;
    out.firstLevel = skip < out.lastLevel ? skip : out.lastLevel;
    // Only levels that exist are stepped over.
    for (int i = 0; i < out.firstLevel; ++i)
    {
        data += CalculateImageSize(width, height, format);
        width = Half(width);
        height = Half(height);
    }
    // The smaller levels add 1/4 + 1/16 + ... of the first, which approaches one third: a 256 x
    // 256 RGBA32 level of 262144 bytes becomes 349525 with its mips.
    out.neededBytes = UInt32(CalculateImageSize(width, height, uploadFormat));
    if (mipCount > 1)
        out.neededBytes += out.neededBytes / 3;

    const GfxFrameStatistics& stats = GetGfxDevice().GetFrameStats();
    const int usedKB = (stats.screenBytes + stats.renderTextureBytes) / 1024;
    // Example: 128 MB with 28672 KB in use leaves 102400 KB, so 40960 KB are allowed. When more is
    // in use than the card reports, the result is negative and is raised to 1 KB.
    double allowed = (double(int(gGraphicsCaps.videoMemoryMB * 1024.0f)) - usedKB) * 0.4;
    if (allowed < 1.0)
        allowed = 1.0;
    const int allowedKB = int(allowed);

    out.targetWidth = width;
    out.targetHeight = height;
    UInt32 neededKB = out.neededBytes / 1024;
    bool reduced = false;
    for (;;)
    {
        const bool sizeFits = out.targetWidth <= gGraphicsCaps.maxTextureSize && out.targetHeight <= gGraphicsCaps.maxTextureSize;
        const bool memoryFits = int(neededKB) <= allowedKB || format == kTexFormatAlpha8;
        if (sizeFits && memoryFits)
            break;
        LogPrintf("Texture2D %ix%i won't fit, reducing size (needed mem=%i used mem=%i allowedmem=%i)\n",
                  out.targetWidth, out.targetHeight, int(neededKB), usedKB, allowedKB);
        // While stored levels remain, the source moves down together with the target, so the two
        // keep matching. At the last level just the target shrinks, and the source stays larger
        // than what is to be uploaded.
        if (out.firstLevel < out.lastLevel)
        {
            data += CalculateImageSize(width, height, format);
            width = Half(width);
            height = Half(height);
            ++out.firstLevel;
        }
        out.targetWidth = Half(out.targetWidth);
        out.targetHeight = Half(out.targetHeight);
        // Halving both sides quarters the pixel count, so the estimate is scaled instead of being
        // computed again from the format.
        out.neededBytes /= 4;
        neededKB /= 4;
        reduced = true;
        // Ends the loop even if the budget is still exceeded. Both sides must be at 4 or less, so
        // a 1024 x 4 target goes on shrinking.
        if (out.targetWidth <= 4 && out.targetHeight <= 4)
            break;
    }
    return reduced;
}

UInt8* DecompressTextureLevel(int width, int height, int format, const UInt8* data, TextureUploadBuffer& buffer,
                              int& outRowBytes, int usage)
{
    // Compressed blocks cover 4 x 4 pixels, so a 2 x 1 level still decodes into a 4 x 4 area with
    // a pitch of 16 bytes.
    const int destinationWidth = width > 4 ? width : 4;
    const int destinationHeight = height > 4 ? height : 4;
    buffer.assign(size_t(CalculateImageSize(destinationWidth, destinationHeight, kTexFormatRGBA32)), 0);
    DecompressNativeTextureFormat(format, width, height, 0, data, destinationWidth, destinationHeight,
                                  reinterpret_cast<UInt32*>(buffer.data()));
    outRowBytes = GetRowBytesFromWidthAndFormat(destinationWidth, kTexFormatRGBA32);
    if (usage == 2)
    {
        Prophecy::PixelFormat descriptor;
        TextureFormatToPixelFormat(kTexFormatRGBA32, descriptor);
        DecodeRGBMImage(width, height, buffer.data(), outRowBytes, descriptor);
    }
    // The pointer belongs to buffer and is valid until that buffer is next resized or destroyed.
    return buffer.data();
}

bool ConvertTextureLevel(const ImageReference& source, ImageReference& destination, int uploadFormat, int usage,
                         int colorSpace, TextureUploadBuffer& buffer)
{
    if (usage == 0 && colorSpace != 2)
        return false;
    Prophecy::PixelFormat rgba;
    TextureFormatToPixelFormat(kTexFormatRGBA32, rgba);
    // Both of these formats keep the alpha channel that RGBM stores its multiplier in, so the
    // pixels can be blitted first and decoded in place.
    if (uploadFormat == kTexFormatRGBA32 || uploadFormat == kTexFormatARGB32)
    {
        destination.BlitImage(source);
        if (usage == 2)
        {
            Prophecy::PixelFormat layout;
            TextureFormatToPixelFormat(destination.GetFormat(), layout);
            DecodeRGBMImage(destination.GetWidth(), destination.GetHeight(), destination.GetImageData(),
                            destination.GetRowBytes(), layout);
        }
        return true;
    }
    const int width = source.GetWidth(), height = source.GetHeight();
    buffer.assign(size_t(CalculateImageSize(width, height, kTexFormatRGBA32)), 0);
    // This image is a view over buffer, so the blit and the decode work on the same bytes.
    // Decoding has to precede the final blit, because the upload format may have no alpha left to
    // read the multiplier from.
    ImageReference temporary(width, height, GetRowBytesFromWidthAndFormat(width, kTexFormatRGBA32), kTexFormatRGBA32,
                             buffer.data());
    temporary.BlitImage(source);
    if (usage == 2)
        DecodeRGBMImage(width, height, buffer.data(), temporary.GetRowBytes(), rgba);
    destination.BlitImage(temporary);
    return true;
}

int ChooseGLESUploadFormat(int format, bool hasOwnUpload, int fallback, bool& outCompressed, bool& outDecompress)
{
    outCompressed = IsCompressedTextureFormat(format);
    outDecompress = false;
    // The range test comes first because format indexes the support table.
    if (hasOwnUpload && format >= 0 && format < kTexFormatTotalCount && gGraphicsCaps.supportsTextureFormat[format])
        return format;
    if (outCompressed)
    {
        // From here the pixels go up uncompressed, so the flags swap: the caller must decode
        // before uploading in the fallback format.
        outCompressed = false;
        outDecompress = true;
        if (format >= kTexFormatDXT1 && format <= kTexFormatDXT5)
            LogPrintf("WARNING: DXT texture format is not supported, decompressing texture\n");
        else if (format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4)
            LogPrintf("WARNING: PVRTC texture format is not supported, decompressing texture\n");
        else if (format == kTexFormatETC_RGB4)
            LogPrintf("WARNING: ETC texture format is not supported, decompressing texture\n");
        else if (format == kTexFormatATC_RGB4 || format == kTexFormatATC_RGBA8)
            LogPrintf("WARNING: ATC texture format is not supported, decompressing texture\n");
    }
    return fallback > 0 ? fallback : kTexFormatRGBA32;
}

const UInt8* ConvertTextureLevelFormat(const UInt8* pixels, int width, int height, int format, int uploadFormat,
                                       TextureUploadBuffer& buffer)
{
    // The buffer grows but never shrinks here, so it may be larger than this level; bytes past
    // size are leftovers. A negative size counts as 0.
    const size_t size = size_t(std::max(0, CalculateImageSize(width, height, uploadFormat)));
    if (buffer.size() < size)
        buffer.assign(size, 0);
    UInt8* converted = buffer.data();
    if (format == kTexFormatAlpha16 && uploadFormat == kTexFormatAlpha8)
    {
        // The value 0xAB12 is stored as 12 AB, so the byte at 2 * i + 1 keeps AB.
        for (int i = 0; i < width * height; ++i)
            converted[i] = pixels[2 * i + 1];
        return converted;
    }
    ImageReference destination(width, height, GetRowBytesFromWidthAndFormat(width, uploadFormat), uploadFormat,
                               converted);
    destination.BlitImage(ImageReference(width, height, GetRowBytesFromWidthAndFormat(width, format), format,
                                         const_cast<UInt8*>(pixels)),
                          ImageReference::kBlitCopy);
    return converted;
}

void PackDecodedTextureLevel(UInt8* decoded, int width, int height, int rowBytes)
{
    const int tight = width * 4;
    // Rows move towards the start, so going from the top down never overwrites a row not yet
    // moved. Source and target can overlap, hence memmove: at width 3, row 1 moves from byte 16 to
    // byte 12 and is 12 bytes long. Row 0 is already in place.
    for (int y = 1; y < height && rowBytes != tight; ++y)
        std::memmove(decoded + y * tight, decoded + y * rowBytes, size_t(tight));
}

bool ReadFramebufferIntoImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                              int destY, unsigned readFormat, unsigned readType, unsigned ownFormat,
                              unsigned ownType, TextureReadPixelsFn readPixels)
{
    const int format = image.GetFormat();
    int pixelBytes = 0;
    switch (format)
    {
    case kTexFormatAlpha8: pixelBytes = 1; break;
    case kTexFormatRGB24: pixelBytes = 3; break;
    case kTexFormatRGBA32:
    case kTexFormatARGB32: pixelBytes = 4; break;
    case kTexFormatRGB565: pixelBytes = 2; break;
    default: return false;
    }
    // The rectangle must lie inside the image: nothing is written past its rows.
    if (width <= 0 || height <= 0 || destX < 0 || destY < 0 || destX + width > image.GetWidth() ||
        destY + height > image.GetHeight() || image.GetImageData() == nullptr)
        return false;
    UInt8* destination = image.GetImageData() + destY * image.GetRowBytes() + destX * pixelBytes;
    // A width equal to the image's forces destX to 0, given the check above. Rows must also be
    // unpadded, since the read gets no row pitch.
    if (ownFormat != 0 && readFormat == ownFormat && readType == ownType && width == image.GetWidth() &&
        image.GetRowBytes() == width * pixelBytes)
    {
        readPixels(left, bottom, width, height, ownFormat, ownType, destination);
        return true;
    }
    const unsigned kRGBA = 0x1908, kUnsignedByte = 0x1401;
    TextureUploadBuffer buffer(size_t(width) * size_t(height) * 4);
    readPixels(left, bottom, width, height, kRGBA, kUnsignedByte, buffer.data());
    // A view of just the rectangle that keeps the whole image's row pitch, so the blit steps over
    // the pixels on either side of it.
    ImageReference target(width, height, image.GetRowBytes(), format, destination);
    target.BlitImage(ImageReference(width, height, width * 4, kTexFormatRGBA32, buffer.data()), ImageReference::kBlitCopy);
    return true;
}

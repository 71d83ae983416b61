// Loading of encoded images into textures: JPEG, then PNG, then the placeholder; DXT
// compression of what was decoded, and the upload.
#include "Runtime/Graphics/ImageCodecs.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/DXTCompression.h"
#include "Runtime/Graphics/ImageDecodeDestination.h"
#include "Runtime/Graphics/ImageOperations.h"
#include "Runtime/Graphics/Texture2D.h"

namespace
{
// Two sides at this limit give 100000000 pixels, which is still below the 2^27 (134217728) that
// PrepareDecodeDestination accepts.
const unsigned kMaxDecodedSide = 10000;

// Rows from the bottom row (the first in memory): '.' white, 'R' red.
const char* const kPlaceholderRows[8] = {
    "...RR...", "...RR...", "........", "...RR...", "....RR..", ".RR..RR.", ".RR..RR.", "..RRRR..",
};

void FillPlaceholder(Texture2D& texture)
{
    // This replaces the texture's size and format, so the caller must read the format again
    // afterwards.
    if (!texture.InitTexture(8, 8, kTexFormatRGB24, 0, 1))
        return;
    ImageReference image;
    if (!texture.GetWriteImageReference(&image, 0, 0))
        return;
    for (int y = 0; y < 8; ++y)
    {
        UInt8* row = image.GetRowPtr(y);
        for (int x = 0; x < 8; ++x)
        {
            const bool red = kPlaceholderRows[y][x] == 'R';
            row[x * 3 + 0] = 0xFF;
            row[x * 3 + 1] = red ? 0x00 : 0xFF;
            row[x * 3 + 2] = red ? 0x00 : 0xFF;
        }
    }
}

bool IsDXTFormat(int format)
{
    return format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5;
}

// Level 0 (and, with mips, the chain built from it) of the RGBA32 buffer into the texture.
void CompressDecodedImage(Texture2D& texture, UInt8* rgba, bool dither)
{
    // The size comes from the texture, and the RGBA32 buffer must match it, with room for the mip
    // chain if the texture has one.
    const int width = texture.GetDataWidth(), height = texture.GetDataHeight(), format = texture.GetTextureFormat();
    UInt8* destination = texture.GetRawImageData();
    if (rgba == nullptr || destination == nullptr)
        return;
    const bool dxt5 = format == kTexFormatDXT5;
    const int levels = texture.HasMipMap() ? texture.CountDataMipmaps() : 1;
    // The smaller levels are written behind level 0 in the same buffer.
    if (levels > 1)
        CreateMipMap(rgba, width, height, 1, kTexFormatRGBA32);
    for (int level = 0; level < levels; ++level)
    {
        // Sides stop at 1: level 2 of an 8 x 2 image is 2 x 1.
        const int w = std::max(width >> level, 1), h = std::max(height >> level, 1);
        // The same level starts at different offsets on the two sides: level 1 of an 8 x 8 image
        // is 256 bytes into the RGBA32 data but 32 bytes into DXT1.
        CompressImageDXT(w, h, rgba + CalculateImageMipMapSize(width, height, kTexFormatRGBA32, level),
                         destination + CalculateImageMipMapSize(width, height, format, level), dxt5, dither);
    }
}
}

bool IsDecodableImageSize(unsigned width, unsigned height)
{
    return width > 0 && height > 0 && width <= kMaxDecodedSide && height <= kMaxDecodedSide;
}

// Gives the decoder a view to write to. Uncompressed, that is level 0 of the texture itself and
// outBuffer stays null; compressed, it is a temporary RGBA32 buffer that the caller must release
// with FreeImageDecodeBuffer.
bool PrepareDecodeDestination(Texture2D& texture, int width, int height, int format, bool compress,
                              UInt8** outBuffer, ImageReference& destination)
{
    *outBuffer = nullptr;
    if (texture.GetDataWidth() != width || texture.GetDataHeight() != height || texture.GetTextureFormat() != format)
        texture.InitTexture(width, height, format, texture.HasMipMap() ? Texture2D::kMipmapMask : 0, 1);
    // A refused initialisation keeps the previous block: the image must not be stored into it.
    if (texture.GetDataWidth() != width || texture.GetDataHeight() != height || texture.GetTextureFormat() != format ||
        texture.GetRawImageData() == nullptr)
        return false;
    const unsigned w = unsigned(width), h = unsigned(height);
    // The first two tests refuse sides so near the 32-bit limit that adding 3 would wrap, which
    // includes small negative values. The 64-bit product is tested before the 32-bit one, which
    // could otherwise wrap to a small number. 16384 x 8192 is exactly 2^27 and is refused.
    if (w + 3 < w || h >= 0xFFFFFFFDu || (unsigned long long)w * h > 0xFFFFFFFFull || w * h >= (1u << 27))
        return false;
    if (!compress)
        return texture.GetWriteImageReference(&destination, 0, 0);
    // With mips the buffer must hold the whole chain, since CompressDecodedImage builds it in
    // place.
    const long long bytes = texture.HasMipMap() ? (long long)CalculateImageSizeWithMips(width, height, kTexFormatRGBA32)
                                                : (long long)w * h * 4;
    if (bytes <= 0 || bytes > 0x7FFFFFFFll)
        return false;
    UInt8* buffer = static_cast<UInt8*>(VORNA_MALLOC_NULL(kMemTextureTemp, size_t(bytes)));
    if (buffer == nullptr)
        return false;
    *outBuffer = buffer;
    // Rows are packed without padding, as the compressor is given only a width and a height.
    destination = ImageReference(width, height, width * 4, kTexFormatRGBA32, buffer);
    return true;
}

void FreeImageDecodeBuffer(UInt8* buffer)
{
    if (buffer != nullptr)
        VORNA_FREE(kMemTextureTemp, buffer);
}

// Returns true even when the texture got the placeholder; DecodeMemoryBufferIntoTexture tells
// whether decoding worked.
bool LoadMemoryBufferIntoTexture(Texture2D& texture, const UInt8* data, size_t size, int compressMode,
                                 bool makeNoLongerReadable)
{
    DecodeMemoryBufferIntoTexture(texture, data, size, compressMode, makeNoLongerReadable);
    return true;
}

bool DecodeMemoryBufferIntoTexture(Texture2D& texture, const UInt8* data, size_t size, int compressMode,
                                   bool makeNoLongerReadable)
{
    // Without S3TC support the image is decoded straight into an uncompressed texture.
    if (!gGraphicsCaps.hasS3TCCompression)
        compressMode = 0;
    const bool compress = compressMode != 0;
    UInt8* buffer = nullptr;
    bool decoded = LoadJPEGIntoTexture(texture, data, size, compress, &buffer);
    if (!decoded)
    {
        // The JPEG attempt may fail after it has allocated its buffer, which would leak if the PNG
        // attempt overwrote the pointer.
        FreeImageDecodeBuffer(buffer);
        buffer = nullptr;
        decoded = LoadPNGIntoTexture(texture, data, size, compress, &buffer);
    }
    if (!decoded)
    {
        FreeImageDecodeBuffer(buffer);
        buffer = nullptr;
        FillPlaceholder(texture);
    }
    // Read only now, because the decoders and the placeholder can change the format; after a
    // failed decode the placeholder makes it RGB24.
    const bool dxt = IsDXTFormat(texture.GetTextureFormat());
    // Mode 2 compresses with dithering, other nonzero modes without.
    if (dxt && decoded)
        CompressDecodedImage(texture, buffer, compressMode == 2);
    FreeImageDecodeBuffer(buffer);
    if (makeNoLongerReadable)
    {
        texture.SetIsReadable(false);
        texture.SetIsUnreloadable(true);
    }
    // The levels of a DXT texture were already filled above from the RGBA32 chain, so its upload
    // leaves them alone.
    if (dxt)
        texture.UpdateImageDataDontTouchMipmap();
    else
        texture.UpdateImageData();
    return decoded;
}

/*
 * Turns engine texture data into OpenGL uploads for 2D, cube and 3D textures and for rectangles of
 * a 2D level. The 2D and cube paths decide once whether the data goes up compressed, converted or
 * decoded, then describe each level as a LevelPixels and hand it to UploadLevel2D, which chooses
 * the GL call. The format table supplies the GL formats on every path. Whole-texture uploads drop
 * the old memory registration before binding and register the new total after the last level,
 * while a rectangle update leaves it alone because the storage keeps its size.
 */
#include "Runtime/GfxDevice/opengl/TexturesGL.h"
#include <limits>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureUploadUtils.h"
#include "Runtime/GfxDevice/opengl/GLGfxDevice.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kSourceFile[] = "Runtime/GfxDevice/opengl/TexturesGL";

// Indexed directly by the format value, so the row order must follow the format numbering. Rows
// whose sRGB column repeats the linear one, such as the alpha and 16-bit packed formats, upload
// the same way in either colour space. Compressed rows name themselves as fallback, so the
// fallback step never turns them into pixels.
const TextureFormatGL kFormatTable[kTexFormatRGBA4444 + 1] = {
    {0, 0, 0, 0, 0},
    {GL_ALPHA, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, kTexFormatAlpha8},
    {GL_RGBA, GL_RGBA, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, kTexFormatRGBA32},
    {GL_RGB, GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE, kTexFormatRGB24},
    {GL_RGBA, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, kTexFormatRGBA32},
    {GL_RGBA, GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8, kTexFormatRGBA32},
    {0, 0, 0, 0, 0},
    {GL_RGB, GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, kTexFormatRGBA32},
    {GL_RGB, GL_SRGB8, GL_BGR, GL_UNSIGNED_BYTE, kTexFormatRGB24},
    {GL_ALPHA16, GL_ALPHA16, GL_ALPHA, GL_UNSIGNED_SHORT, kTexFormatAlpha16},
    {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_COMPRESSED_SRGB_S3TC_DXT1_EXT, 0, 0, kTexFormatDXT1},
    {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, 0, 0, kTexFormatDXT3},
    {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, 0, 0, kTexFormatDXT5},
    {GL_RGBA, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, kTexFormatRGBA32},
};

// Stops at 1, so the short side of a non-square level never reaches 0: 5 gives 2, then 1, then 1
// again.
int Half(int v) { return v > 1 ? v / 2 : 1; }
// Values 1 and 2 both select the sRGB column; any other value selects the linear one.
bool IsSRGB(int colorSpace) { return colorSpace == 1 || colorSpace == 2; }

GLenum InternalFormat(int format, int colorSpace)
{
    const TextureFormatGL& row = GetTextureFormatGL(format);
    return IsSRGB(colorSpace) ? row.internalFormatSRGB : row.internalFormat;
}

// Binds the texture on unit 0 (fragment stage, bias unchanged) and sets tight unpacking.
void BindForUpload(GLGfxDevice& device, GfxTextureId texture, int dimension)
{
    device.SetTexture(kShaderFragment, 0, 0, texture, dimension, std::numeric_limits<float>::infinity());
    // Unpack state belongs to the context and outlives the upload, so it is set each time.
    // OpenGL's default alignment of 4 would read a 3-pixel RGB24 row as 12 bytes instead of the 9
    // it has, shearing the image.
    gGL.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gGL.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

// A rowBytes of 0 means tightly packed rows. The const is cast away to fit the ImageReference
// constructor, so a view of source data may only be read from, as the source of a blit.
ImageReference ViewOf(const UInt8* pixels, int width, int height, int format, int rowBytes = 0)
{
    return ImageReference(width, height, rowBytes != 0 ? rowBytes : GetRowBytesFromWidthAndFormat(width, format),
                          format, const_cast<UInt8*>(pixels));
}

// A buffer of at least the size, kept for the following (smaller) levels.
UInt8* Reserve(TextureUploadBuffer& buffer, int size)
{
    // The buffer only grows, so it may still hold an earlier level's bytes and the caller must
    // fill the part it uses. A later call that grows it invalidates pointers returned before.
    if (buffer.size() < size_t(size))
        buffer.assign(size_t(size), 0);
    return buffer.data();
}

// Pixels of one level laid out for glTexImage2D: the OpenGL row length (0 = tight) and the
// format they are in.
struct LevelPixels
{
    const UInt8* data;
    int rowLength;
    int format;
};

// Decodes a block-compressed level into RGBA32; rows of levels narrower than 4 pixels keep
// the 4-pixel pitch of the decode buffer.
LevelPixels DecodeLevel(int width, int height, int format, const UInt8* data, TextureUploadBuffer& buffer, int usage)
{
    int rowBytes = 0;
    const UInt8* pixels = DecompressTextureLevel(width, height, format, data, buffer, rowBytes, usage);
    // An RGBA32 pixel takes 4 bytes, so a 2-pixel-wide level with a 16-byte pitch gets row length
    // 4, while an 8-pixel-wide one with 32 bytes is tight and gets 0.
    return {pixels, rowBytes / 4 != width ? rowBytes / 4 : 0, kTexFormatRGBA32};
}

// The format argument matters only for compressed data; otherwise pixels.format decides. That lets
// one level of a compressed texture go up as RGBA32. With fullUpload the level is specified anew,
// without it the existing storage is overwritten and must already have this size and format.
void UploadLevel2D(GLenum target, int level, bool fullUpload, bool compressed, int format, int colorSpace, int width,
                   int height, const LevelPixels& pixels)
{
    if (pixels.rowLength != 0)
        gGL.glPixelStorei(GL_UNPACK_ROW_LENGTH, pixels.rowLength);
    if (compressed)
    {
        int size = 0;
        GLenum internal = 0;
        GetCompressedUploadInfo(format, IsSRGB(colorSpace), width, height, size, internal);
        if (fullUpload)
            gGL.glCompressedTexImage2DARB(target, level, internal, width, height, 0, size, pixels.data);
        else
            gGL.glCompressedTexSubImage2DARB(target, level, 0, 0, width, height, internal, size, pixels.data);
    }
    else
    {
        const TextureFormatGL& row = GetTextureFormatGL(pixels.format);
        if (fullUpload)
            gGL.glTexImage2D(target, level, GLint(InternalFormat(pixels.format, colorSpace)), width, height, 0,
                             row.pixelFormat, row.pixelType, pixels.data);
        else
            gGL.glTexSubImage2D(target, level, 0, 0, width, height, row.pixelFormat, row.pixelType, pixels.data);
    }
    // Back to tight rows, or the next level would be read with this level's pitch.
    if (pixels.rowLength != 0)
        gGL.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}
}

const TextureFormatGL& GetTextureFormatGL(int format)
{
    return kFormatTable[format >= 0 && format <= kTexFormatRGBA4444 ? format : 0];
}

int GetUploadTextureFormatGL(int format)
{
    // A fallback of 0 marks an id without a row and leaves the format as it is. Without packed
    // pixels a 5-6-5 texture becomes RGBA32, while RGB24 stays RGB24.
    const int fallback = GetTextureFormatGL(format).fallbackFormat;
    return gGraphicsCaps.gl.hasPackedPixels || fallback == 0 ? format : fallback;
}

void GetCompressedUploadInfo(int format, bool srgb, int width, int height, int& outSize, GLenum& outInternalFormat)
{
    const TextureFormatGL& row = GetTextureFormatGL(format);
    outInternalFormat = srgb ? row.internalFormatSRGB : row.internalFormat;
    // Partial blocks count as whole ones: 10x6 pixels make 3 * 2 = 6 blocks, 48 bytes at 8 per
    // block or 96 at 16. A 1x1 level still takes one block.
    const int blocks = ((width + 3) / 4) * ((height + 3) / 4);
    switch (format)
    {
    case kTexFormatDXT1:
    case kTexFormatETC_RGB4:
    case kTexFormatATC_RGB4: outSize = blocks * 8; break;
    case kTexFormatDXT3:
    case kTexFormatDXT5:
    case kTexFormatATC_RGBA8: outSize = blocks * 16; break;
    default: outSize = 0; break;
    }
}

void UploadTexture2DGL(GLGfxDevice& device, GfxTextureId texture, int dimension, const UInt8* data, int width,
                       int height, int format, int mipCount, UInt32 uploadFlags, int skipMipLevels, int usage,
                       int colorSpace)
{
    if (dimension != kTexDim2D)
    {
        ErrorString("Incorrect texture dimension!");
        return;
    }
    bool compressed = false, decompress = false;
    DecideCompressedUpload(format, usage, colorSpace, compressed, decompress);
    int uploadFormat = kTexFormatRGBA32;
    // Decoded data goes up as RGBA32 pixels, so the compressed path is switched off. Otherwise the
    // flag is taken from the format itself.
    if (decompress)
        compressed = false;
    else
    {
        uploadFormat = GetUploadTextureFormatGL(format);
        compressed = IsCompressedTextureFormat(format);
    }

    TextureFitResult fit;
    FitTextureToMemory(skipMipLevels, format, uploadFormat, mipCount, compressed, data, width, height, fit);
    bool fullUpload = (uploadFlags & 1) != 0;
    // A name that was never bound has no storage to overwrite, so its levels must be created. The
    // test has to come before BindForUpload, because binding turns the name into a texture object.
    if (!gGL.glIsTexture(texture))
        fullUpload = true;
    UnregisterExternalAllocation(TextureMemoryKeyGL(texture), kSourceFile, __LINE__);
    BindForUpload(device, texture, kTexDim2D);

    TextureUploadBuffer decodeBuffer, convertBuffer, scaleBuffer, rgbaBuffer;
    // Two sizes run side by side: w and h describe the source level being read, tw and th the
    // level OpenGL receives.
    int w = width, h = height, tw = fit.targetWidth, th = fit.targetHeight;
    size_t total = 0;
    // OpenGL levels count from 0 whatever the first source level is: with firstLevel 2 and
    // lastLevel 5, k runs from 0 to 3.
    for (int k = 0; fit.firstLevel + k <= fit.lastLevel; ++k)
    {
        LevelPixels pixels = {data, 0, uploadFormat};
        if (decompress)
            pixels = DecodeLevel(w, h, format, data, decodeBuffer, usage);
        else if (uploadFormat != format || usage == 2)
        {
            UInt8* converted = Reserve(convertBuffer, CalculateImageSize(w, h, uploadFormat));
            ImageReference destination = ViewOf(converted, w, h, uploadFormat);
            // Usage 2 comes here even when the format stays the same. If ConvertTextureLevel
            // returns false, a plain blit fills the buffer instead.
            if (!ConvertTextureLevel(ViewOf(data, w, h, format), destination, uploadFormat, usage, colorSpace, rgbaBuffer))
                destination.BlitImage(ViewOf(data, w, h, format), ImageReference::kBlitCopy);
            pixels.data = converted;
        }

        bool levelCompressed = compressed;
        // Compressed levels with a side under 4 pixels are specified whole instead of updated in
        // place. The flag then stays set for the rest of the chain: for 16x8 that is from the 4x2
        // level on.
        if (compressed && (tw < 4 || th < 4))
            fullUpload = true;
        if (w != tw || h != th)
        {
            // Blocks cannot be scaled: a compressed level of another target size goes up
            // decoded, as RGBA32, created anew.
            if (compressed)
            {
                pixels = DecodeLevel(w, h, format, data, decodeBuffer, 0);
                levelCompressed = false;
                fullUpload = true;
            }
            UInt8* scaled = Reserve(scaleBuffer, CalculateImageSize(tw, th, pixels.format));
            ImageReference destination = ViewOf(scaled, tw, th, pixels.format);
            // A row length of 0 stays 0 and means tight rows; a nonzero one comes only from
            // DecodeLevel, whose pixels are 4 bytes each, so 4 pixels become a 16-byte pitch.
            destination.BlitImage(ViewOf(pixels.data, w, h, pixels.format, pixels.rowLength * 4),
                                  ImageReference::kBlitNearest);
            pixels = {scaled, 0, pixels.format};
        }
        UploadLevel2D(GL_TEXTURE_2D, k, fullUpload, levelCompressed, format, colorSpace, tw, th, pixels);
        // Counts what was sent, at the target size and in the format this level went up in, which
        // can differ between levels of one texture.
        total += size_t(CalculateImageSize(tw, th, levelCompressed ? uploadFormat : pixels.format));
        // Steps by the source format, since data still points into the original chain even when
        // the level was converted or decoded.
        AdvanceMipLevel(format, data, w, h, tw, th);
    }
    RegisterExternalAllocation(TextureMemoryKeyGL(texture), total, nullptr, kSourceFile, __LINE__);
}

void UploadTextureSubData2DGL(GLGfxDevice& device, GfxTextureId texture, const UInt8* data, int mipLevel, int x, int y,
                              int width, int height, int format)
{
    // The same choice as in the full upload, so the rectangle arrives in the format the texture
    // was created with when that upload followed this rule too.
    const int uploadFormat = GetUploadTextureFormatGL(format);
    const TextureFormatGL& row = GetTextureFormatGL(uploadFormat);
    if (row.pixelFormat == 0)
        return;
    device.SetTexture(kShaderFragment, 0, 0, texture, kTexDim2D, std::numeric_limits<float>::infinity());
    TextureUploadBuffer converted;
    const UInt8* pixels = data;
    if (uploadFormat != format)
    {
        // The source rectangle is read as tightly packed at its own width, not at the width of the
        // whole level.
        converted.assign(size_t(CalculateImageSize(width, height, uploadFormat)), 0);
        ImageReference destination = ViewOf(converted.data(), width, height, uploadFormat);
        destination.BlitImage(ViewOf(data, width, height, format), ImageReference::kBlitCopy);
        pixels = converted.data();
    }
    gGL.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gGL.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gGL.glTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, row.pixelFormat, row.pixelType, pixels);
}

void UploadTextureCubeGL(GLGfxDevice& device, GfxTextureId texture, const UInt8* data, int faceDataSize, int size,
                         int format, int mipCount, int colorSpace)
{
    if (!gGraphicsCaps.hasCubeTextures)
        return;
    gGL.glIsTexture(texture);
    UnregisterExternalAllocation(TextureMemoryKeyGL(texture), kSourceFile, __LINE__);
    BindForUpload(device, texture, kTexDimCUBE);

    // Only DXT goes up compressed; other block formats (never uploadable here) are decoded.
    bool compressed = IsCompressedTextureFormat(format);
    const bool decompress = compressed && (!gGraphicsCaps.hasS3TCCompression || format > kTexFormatDXT5);
    int uploadFormat = kTexFormatRGBA32;
    if (decompress)
        compressed = false;
    else
        uploadFormat = GetUploadTextureFormatGL(format);

    // One buffer serves both decoding and converting, as a texture takes at most one of these
    // paths.
    TextureUploadBuffer buffer;
    size_t total = 0;
    for (int face = 0; face < 6; ++face)
    {
        // Each face starts at its own multiple of faceDataSize, so the level steps of one face
        // cannot shift the next.
        const UInt8* source = data + size_t(face) * size_t(faceDataSize);
        int side = size;
        for (int level = 0; level < mipCount; ++level)
        {
            LevelPixels pixels = {source, 0, uploadFormat};
            if (decompress)
                pixels = DecodeLevel(side, side, format, source, buffer, 0);
            else if (uploadFormat != format)
            {
                UInt8* converted = Reserve(buffer, CalculateImageSize(side, side, uploadFormat));
                ViewOf(converted, side, side, uploadFormat).BlitImage(ViewOf(source, side, side, format));
                pixels.data = converted;
            }
            // The six face targets are consecutive values, so the data must hold the faces in the
            // order +X, -X, +Y, -Y, +Z, -Z. Levels are always created anew here.
            UploadLevel2D(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), level, true, compressed, format, colorSpace,
                          side, side, pixels);
            // Measured in the source format, because it also moves the source pointer to the next
            // level.
            const int levelBytes = CalculateImageSize(side, side, format);
            source += levelBytes;
            total += size_t(levelBytes);
            side = Half(side);
        }
    }
    RegisterExternalAllocation(TextureMemoryKeyGL(texture), total, nullptr, kSourceFile, __LINE__);
}

void UploadTexture3DGL(GLGfxDevice& device, GfxTextureId texture, const UInt8* data, int width, int height, int depth,
                       int format, int mipCount)
{
    if (!gGraphicsCaps.has3DTextures)
        return;
    gGL.glIsTexture(texture);
    UnregisterExternalAllocation(TextureMemoryKeyGL(texture), kSourceFile, __LINE__);
    BindForUpload(device, texture, kTexDim3D);
    // The row is used as it stands: volume data is neither converted nor given an sRGB format.
    const TextureFormatGL& row = GetTextureFormatGL(format);
    size_t total = 0;
    for (int level = 0; level < mipCount; ++level)
    {
        gGL.glTexImage3D(GL_TEXTURE_3D, level, GLint(row.internalFormat), width, height, depth, 0, row.pixelFormat,
                         row.pixelType, data);
        // A level holds depth slices one after another: 8x8x4 in RGBA32 is 4 * 256 = 1024 bytes.
        data += size_t(depth) * size_t(CalculateImageSize(width, height, format));
        total += size_t(GetBytesFromTextureFormat(format)) * size_t(width) * size_t(height) * size_t(depth);
        width = Half(width);
        height = Half(height);
        // Depth shrinks along with the other sides and stops at 1, so 16x16x2 is followed by 8x8x1
        // and 4x4x1.
        depth = Half(depth);
    }
    RegisterExternalAllocation(TextureMemoryKeyGL(texture), total, nullptr, kSourceFile, __LINE__);
}

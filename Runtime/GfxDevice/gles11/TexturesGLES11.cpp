// Texture uploads, deletion and framebuffer readback of the OpenGL ES 1.1 device.
#include "Runtime/GfxDevice/gles11/TexturesGLES11.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureUploadUtils.h"
#include "Runtime/GfxDevice/gles11/DeviceStateGLES11.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kSourceFile[] = "Runtime/GfxDevice/gles11/TexturesGLES11";
// Names of the ES extensions whose headers lack them.
const GLint kDXT3 = 0x83F2, kDXT5 = 0x83F3;

// Stands for a format with no upload and no fallback. Lookups outside the table return a reference
// to it, so it has to outlive every call.
const TextureFormatGLES11 kNone = {0, 0, 0, 0};
TextureFormatGLES11 Row(int format)
{
    switch (format)
    {
    case kTexFormatAlpha8: return {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 0};
    case kTexFormatARGB4444: return {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 0};
    case kTexFormatRGB24: return {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 0};
    case kTexFormatRGBA32: return {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 0};
    case kTexFormatARGB32: return {-1, 0, 0, kTexFormatRGBA32};
    case kTexFormatARGBFloat: return {0, 0, 0, kTexFormatRGBA32};
    case kTexFormatRGB565: return {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 0};
    case kTexFormatBGR24: return {-1, 0, 0, kTexFormatRGB24};
    case kTexFormatAlpha16: return {-1, 0, 0, kTexFormatAlpha8};
    case kTexFormatDXT1: return {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0, 0, 0};
    case kTexFormatDXT3: return {kDXT3, 0, 0, 0};
    case kTexFormatDXT5: return {kDXT5, 0, 0, 0};
    case kTexFormatRGBA4444: return {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 0};
    case kTexFormatPVRTC_RGB2: return {GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 0, 0, 0};
    case kTexFormatPVRTC_RGBA2: return {GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 0, 0, 0};
    case kTexFormatPVRTC_RGB4: return {GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 0, 0, 0};
    case kTexFormatPVRTC_RGBA4: return {GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 0, 0, 0};
    case kTexFormatETC_RGB4: return {GL_ETC1_RGB8_OES, 0, 0, 0};
    case kTexFormatATC_RGB4: return {GL_ATC_RGB_AMD, 0, 0, 0};
    case kTexFormatATC_RGBA8: return {GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD, 0, 0, 0};
    case kTexFormatBGRA32: return {-1, 0, 0, 0};
    default: return kNone;
    }
}

// Rows are computed once and kept, so that GetTextureFormatGLES11 can hand out references that
// stay valid.
struct FormatTable
{
    TextureFormatGLES11 rows[kTexFormatTotalCount];
    FormatTable()
    {
        for (int format = 0; format < kTexFormatTotalCount; ++format)
            rows[format] = Row(format);
    }
};

// The texture name is only dressed up as an address to serve as a key of the allocation records;
// it is never dereferenced. Upload and deletion have to build the key the same way for their
// records to pair up.
const void* MemoryKey(GfxTextureId texture) { return reinterpret_cast<const void*>(uintptr_t(texture)); }

// The next mip size never drops below 1, so an 8 x 2 texture continues as 4 x 1, 2 x 1 and 1 x 1.
int Half(int value) { return value > 1 ? value / 2 : 1; }

// Bytes a level of that size and format takes in the caller's data; 0 for a format without a size.
size_t LevelBytes(int width, int height, int format) { return size_t(std::max(0, CalculateImageSize(width, height, format))); }
}

const TextureFormatGLES11& GetTextureFormatGLES11(int format)
{
    static const FormatTable table; // built on first use, whatever calls first
    return format >= 0 && format < kTexFormatTotalCount ? table.rows[format] : kNone;
}

int ChooseGLES11UploadFormat(int format, bool& outCompressed, bool& outDecompress)
{
    const TextureFormatGLES11& row = GetTextureFormatGLES11(format);
    // The table only tells whether a format has a GL row here and what replaces it; the choice
    // itself is made in ChooseGLESUploadFormat.
    return ChooseGLESUploadFormat(format, row.internalFormat > 0, row.fallback, outCompressed, outDecompress);
}

// Expects the levels in data one after another, largest first and without padding. Each level is
// decoded, converted or passed on as it is, then given the next free GL level.
void DeviceStateGLES11::UploadTexture2D(GfxTextureId texture, int dimension, const UInt8* data, int dataSize,
                                        int width, int height, int format, int mipCount, int skipMipLevels)
{
    if (dimension != kTexDim2D)
    {
        ErrorString(Format("Incorrect texture dimension! (dimension = %d)", dimension));
        return;
    }
    bool compressed = false, decompress = false;
    const int upload = ChooseGLES11UploadFormat(format, compressed, decompress);
    const TextureFormatGLES11& row = GetTextureFormatGLES11(upload);
    // The old record goes first, since the same key is registered again once the new size is
    // known.
    UnregisterExternalAllocation(MemoryKey(texture), kSourceFile, __LINE__);
    SetTexture(0, texture, std::numeric_limits<float>::infinity());
    // Rows are packed tight. With GL's default alignment of 4, a row of three RGB24 pixels would
    // be read as 12 bytes instead of 9.
    gGLES11.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    const int maxLevel = mipCount - 1;
    // At least the smallest level survives the quality setting: with 4 mips, a request to skip 9
    // becomes 3. A mipCount of 0 gives a maxLevel of -1, and the loop does not run.
    const int skip = std::max(0, std::min(maxLevel, skipMipLevels));
    const int maxSize = gGraphicsCaps.maxTextureSize;
    // The last GL level that a texture of the largest size can have. With a size limit of 0 no
    // level passes the size test below, so nothing is uploaded.
    const int maxGLLevel = maxSize > 0 ? int(std::log(double(maxSize)) / std::log(2.0)) : 0;
    TextureUploadBuffer buffer;
    size_t total = 0, offset = 0;
    const size_t available = dataSize > 0 ? size_t(dataSize) : 0;
    int glLevel = 0;
    int w = width, h = height;
    for (int level = 0; level <= maxLevel; ++level)
    {
        // Measured in the caller's format, not the uploaded one, because it also moves the offset
        // through the caller's data.
        const size_t bytes = LevelBytes(w, h, format);
        // A level too large for the driver is skipped like the quality levels, so that ES
        // level 0 is always the largest level that was uploaded.
        const bool fits = w <= maxSize && h <= maxSize;
        // With a limit of 2048, a 4096 x 4096 texture loses its first level and the 2048 one
        // becomes GL level 0. Data that ends early stops the uploads at the first incomplete
        // level: the offset still moves on, so the smaller levels after it fail the test too.
        if (level >= skip && fits && glLevel <= maxGLLevel && data != nullptr && offset + bytes <= available)
        {
            const UInt8* pixels = data + offset;
            if (decompress)
            {
                int rowBytes = 0;
                UInt8* decoded = DecompressTextureLevel(w, h, format, pixels, buffer, rowBytes, 0);
                // The decoder writes at least 4 x 4 pixels; a smaller level is packed tight.
                PackDecodedTextureLevel(decoded, w, h, rowBytes);
                pixels = decoded;
            }
            else if (upload != format)
                pixels = ConvertTextureLevelFormat(pixels, w, h, format, upload, buffer);
            // Reached when even the chosen replacement has no GL row. Leaving the loop here keeps
            // a non-positive internal format away from GL.
            if (row.internalFormat <= 0)
            {
                ErrorString(Format("Format not supported: %d!", upload));
                break;
            }
            if (compressed)
                gGLES11.glCompressedTexImage2D(GL_TEXTURE_2D, glLevel, GLenum(row.internalFormat), w, h, 0,
                                               GLsizei(LevelBytes(w, h, upload)), pixels);
            else
                gGLES11.glTexImage2D(GL_TEXTURE_2D, glLevel, row.internalFormat, w, h, 0, row.format, row.type,
                                     pixels);
            // Counts uploaded levels only, which keeps the GL levels contiguous from 0 when
            // leading levels are skipped.
            ++glLevel;
        }
        // Skipped levels count as well: the offset must step over their bytes, and the registered
        // total covers the chain in the caller's format.
        total += bytes;
        offset += bytes;
        w = Half(w);
        h = Half(h);
    }
    RegisterExternalAllocation(MemoryKey(texture), total, MemoryKey(texture), kSourceFile, __LINE__);
}

void DeviceStateGLES11::UploadTextureSubData2D(GfxTextureId texture, const UInt8* data, int dataSize, int mipLevel,
                                               int x, int y, int width, int height, int format)
{
    bool compressed = false, decompress = false;
    const int upload = ChooseGLES11UploadFormat(format, compressed, decompress);
    const TextureFormatGLES11& row = GetTextureFormatGLES11(upload);
    // The sign of dataSize is tested before the cast, as a negative size would turn into a huge
    // unsigned one and pass the comparison.
    if (data == nullptr || dataSize < 0 || LevelBytes(width, height, format) > size_t(dataSize) || compressed ||
        decompress)
        return; // sub-rectangles of block-compressed data have no upload here
    SetTexture(0, texture, std::numeric_limits<float>::infinity());
    // glTexSubImage2D writes to the texture bound on the active unit, so unit 0 has to be the
    // active one.
    ActivateUnit(0);
    gGLES11.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    TextureUploadBuffer buffer;
    const UInt8* pixels = data;
    if (upload != format)
        pixels = ConvertTextureLevelFormat(data, width, height, format, upload, buffer);
    gGLES11.glTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, row.format, row.type, pixels);
}

void DeviceStateGLES11::DeleteTexture(GfxTextureId texture)
{
    UnregisterExternalAllocation(MemoryKey(texture), kSourceFile, __LINE__);
    const GLuint name = texture;
    gGLES11.glDeleteTextures(1, &name);
    // GL may give a deleted name to a new texture. A unit that still cached the old name would
    // then take the new texture for one already bound.
    for (TextureUnitStateGLES11& unit : units)
        if (unit.texture == int(texture))
            unit.Reset();
}

// Hands the shared reader two candidate pairs of format and type: the one the driver reports for
// reading and the image's own. The image's format goes as 0 when it has no GL row.
bool DeviceStateGLES11::ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                                      int destY)
{
    const GLES11Functions& gl = gGLES11;
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    GLint readFormat = 0, readType = 0;
    gl.glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT_OES, &readFormat);
    gl.glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE_OES, &readType);
    const TextureFormatGLES11& row = GetTextureFormatGLES11(image.GetFormat());
    return ReadFramebufferIntoImage(image, left, bottom, width, height, destX, destY, GLenum(readFormat),
                                    GLenum(readType), row.internalFormat > 0 ? row.format : 0, row.type,
                                    gl.glReadPixels);
}

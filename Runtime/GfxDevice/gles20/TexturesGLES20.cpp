// Texture uploads, parameters, deletion and framebuffer readback of the OpenGL ES 2.0 device.
#include "Runtime/GfxDevice/gles20/TexturesGLES20.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureUploadUtils.h"
#include "Runtime/GfxDevice/gles20/GLES20GfxDevice.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kTexturesGLES20SourceFile[] = "Runtime/GfxDevice/gles20/TexturesGLES20";
// Marks a column with no GL value. It is negative, so the tests in this file for a value above 0
// or below 1 treat it like the zeros of an unknown format.
const GLint kMissing = -1;

// Builds one table row in the order internal format, sRGB internal format, type, fallback.
// Compressed rows carry no type because glCompressedTexImage2D takes none. A row that starts with
// kMissing cannot go up as it stands, and its last column names the format to convert to.
TextureFormatGLES20 Row(int format)
{
    switch (format)
    {
    case kTexFormatAlpha8: return {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 0};
    case kTexFormatARGB4444: return {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 0};
    case kTexFormatRGB24: return {GL_RGB, GL_SRGB_EXT, GL_UNSIGNED_BYTE, 0};
    case kTexFormatRGBA32: return {GL_RGBA, GL_SRGB_ALPHA_EXT, GL_UNSIGNED_BYTE, 0};
    case kTexFormatARGB32: return {kMissing, kMissing, kMissing, kTexFormatRGBA32};
    // The source holds 32-bit floats but the type is half float, so this format is converted by
    // Prepare even when it is uploaded as itself.
    case kTexFormatARGBFloat: return {GL_RGBA, GL_SRGB_ALPHA_EXT, GL_HALF_FLOAT_OES, kTexFormatRGBA32};
    case kTexFormatRGB565: return {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 0};
    case kTexFormatBGR24: return {kMissing, kMissing, kMissing, kTexFormatRGB24};
    case kTexFormatAlpha16: return {kMissing, kMissing, kMissing, kTexFormatAlpha8};
    case kTexFormatDXT1: return {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_COMPRESSED_SRGB_S3TC_DXT1_NV, 0, 0};
    case kTexFormatDXT3: return {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_NV, 0, 0};
    case kTexFormatDXT5: return {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_NV, 0, 0};
    case kTexFormatRGBA4444: return {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 0};
    case kTexFormatPVRTC_RGB2: return {GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, kMissing, kMissing, 0};
    case kTexFormatPVRTC_RGBA2: return {GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, kMissing, kMissing, 0};
    case kTexFormatPVRTC_RGB4: return {GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, kMissing, kMissing, 0};
    case kTexFormatPVRTC_RGBA4: return {GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, kMissing, kMissing, 0};
    case kTexFormatETC_RGB4: return {GL_ETC1_RGB8_OES, kMissing, kMissing, 0};
    case kTexFormatATC_RGB4: return {GL_ATC_RGB_AMD, kMissing, kMissing, 0};
    case kTexFormatATC_RGBA8: return {GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD, kMissing, kMissing, 0};
    case kTexFormatBGRA32: return {GL_BGRA_EXT, GL_BGRA_EXT, GL_UNSIGNED_BYTE, 0};
    default:
        if (format >= 14 && format <= 29)
            return {kMissing, kMissing, kMissing, 0};
        return {0, 0, 0, 0};
    }
}

struct FormatTable
{
    // Indexed by the format number itself, so the range has to be checked before a row is read, as
    // GetTextureFormatGLES20 does.
    TextureFormatGLES20 rows[kTexFormatTotalCount];
    FormatTable()
    {
        for (int format = 0; format < kTexFormatTotalCount; ++format)
            rows[format] = Row(format);
    }
};

// The texture name serves as a pointer-sized key for the allocation tracker and is not
// dereferenced. Buffer objects set high bits in their keys (GLES20BufferMemoryKey), so texture 5
// and buffer 5 do not collide.
const void* MemoryKey(GfxTextureId texture) { return reinterpret_cast<const void*>(uintptr_t(texture)); }
// The next mip side, rounded down but not below 1: 5 gives 2, then 1, then 1 again, so the short
// side of an oblong texture stays valid while the long one still shrinks.
int Half(int value) { return value > 1 ? value / 2 : 1; }
size_t LevelBytes(int width, int height, int format)
{
    // A negative size becomes 0 before the cast; as a size_t it would turn into a huge count and
    // upset the callers' range checks.
    return size_t(std::max(0, CalculateImageSize(width, height, format)));
}

// ARGB pixels of four floats as RGBA half floats.
const UInt8* ARGBFloatToRGBAHalf(const UInt8* pixels, int width, int height, TextureUploadBuffer& buffer)
{
    const size_t count = size_t(width) * size_t(height);
    // The buffer only grows, so the smaller levels that follow reuse it. A 4x4 level reads 256
    // bytes (16 a pixel) and writes 128 (8 a pixel).
    if (buffer.size() < count * 8)
        buffer.assign(count * 8, 0);
    for (size_t i = 0; i < count; ++i)
    {
        float argb[4];
        // Copied through memcpy because the source is a byte pointer with no promise of float
        // alignment. Alpha comes first in the source and goes last in the result.
        std::memcpy(argb, pixels + i * 16, sizeof(argb));
        const UInt16 rgba[4] = {FloatToHalfGLES20(argb[1]), FloatToHalfGLES20(argb[2]), FloatToHalfGLES20(argb[3]),
                                FloatToHalfGLES20(argb[0])};
        std::memcpy(buffer.data() + i * 8, rgba, sizeof(rgba));
    }
    return buffer.data();
}

// How the levels of one upload go up: the source and upload formats, the conversion and the
// column of the table.
struct LevelUpload
{
    // Members are initialised in declaration order. Declared after upload, these defaults would
    // run once the choice was made and wipe its result.
    bool compressed = false; // before upload: its choice sets both flags
    bool decompress = false;
    // Describes the source bytes, so the callers step through the mip chain with it, while upload
    // picks the table row and the GL arguments.
    int format;
    int upload;
    bool srgb;
    TextureUploadBuffer buffer;

    // sRGB sampling for colour spaces 1 and 2.
    LevelUpload(int sourceFormat, int colorSpace)
        : format(sourceFormat), upload(ChooseGLES20UploadFormat(sourceFormat, compressed, decompress)),
          srgb(colorSpace == 1 || colorSpace == 2)
    {
    }

    // The source pixels of one level in the upload format.
    const UInt8* Prepare(const UInt8* pixels, int width, int height)
    {
        // The result may lie in buffer, which the next level reuses, so it has to be consumed
        // before Prepare is called again. glTexImage2D and glTexSubImage2D copy their pixels
        // before they return, which meets this.
        if (decompress)
        {
            int rowBytes = 0;
            UInt8* decoded = DecompressTextureLevel(width, height, format, pixels, buffer, rowBytes, 0);
            // OpenGL ES 2.0 has no unpack row length, so the rows must lie back to back before the
            // upload; rowBytes tells how far apart the decoder left them.
            PackDecodedTextureLevel(decoded, width, height, rowBytes);
            return decoded;
        }
        // Tested apart from the general conversion below, because here upload can equal format and
        // the pixels still need changing.
        if (upload == kTexFormatARGBFloat)
            return ARGBFloatToRGBAHalf(pixels, width, height, buffer);
        if (upload != format)
            return ConvertTextureLevelFormat(pixels, width, height, format, upload, buffer);
        return pixels;
    }
    // One level through glCompressedTexImage2D or glTexImage2D; false (reported) when the
    // format has no upload. available: bytes of source data left from pixels.
    bool Upload(GLenum target, int level, const UInt8* pixels, size_t available, int width, int height)
    {
        const TextureFormatGLES20& row = GetTextureFormatGLES20(upload);
        const GLES20Functions& gl = gGLES20;
        if (compressed)
        {
            const int size = CompressedImageSizeGLES20(upload, width, height);
            if (size <= 0 || row.internalFormat <= 0)
            {
                ErrorString(Format("Format not supported: %u!", unsigned(upload)));
                return false;
            }
            // The block count of the level must be in the data given.
            if (size_t(size) > available)
                return false;
            gl.glCompressedTexImage2D(target, level, GLenum(row.internalFormat), width, height, 0, size, pixels);
            return true;
        }
        // The same value is passed as internal format and as pixel format, since OpenGL ES 2.0
        // requires the two to match.
        const GLint internal = srgb ? row.srgbInternalFormat : row.internalFormat;
        // Catches both kMissing and 0, for instance an sRGB request for a row that has only a
        // linear format. The false return ends the caller's level loop.
        if (internal < 1)
        {
            ErrorString(Format("Format not supported: %u!", unsigned(upload)));
            return false;
        }
        gl.glTexImage2D(target, level, internal, width, height, 0, GLenum(internal), GLenum(row.type),
                        Prepare(pixels, width, height));
        return true;
    }
};
}

const TextureFormatGLES20& GetTextureFormatGLES20(int format)
{
    static const FormatTable table; // built on first use, whatever calls first
    static const TextureFormatGLES20 none = {0, 0, 0, 0};
    // An out-of-range number gets the all-zero row, so callers can read the result without a check
    // and see a format with no upload.
    return format >= 0 && format < kTexFormatTotalCount ? table.rows[format] : none;
}

int ChooseGLES20UploadFormat(int format, bool& outCompressed, bool& outDecompress)
{
    const TextureFormatGLES20& row = GetTextureFormatGLES20(format);
    return ChooseGLESUploadFormat(format, row.internalFormat > 0, row.fallback, outCompressed, outDecompress);
}

int CompressedImageSizeGLES20(int format, int width, int height)
{
    // Worked out in 64 bits so that large sides do not overflow before the limit is tested at the
    // end.
    const long long w = std::max(0, width), h = std::max(0, height);
    // Partial blocks count as whole ones: 5x3 pixels make 2 x 1 blocks, which is 16 bytes at 8
    // bytes a block and 32 at 16.
    const long long blocks = ((w + 3) / 4) * ((h + 3) / 4);
    long long size = 0;
    switch (format)
    {
    case kTexFormatDXT1:
    case kTexFormatATC_RGB4:
    case kTexFormatETC_RGB4: size = blocks * 8; break;
    case kTexFormatDXT3:
    case kTexFormatDXT5:
    case kTexFormatATC_RGBA8: size = blocks * 16; break;
    case kTexFormatPVRTC_RGB2:
    // PVRTC data has a smallest size, so small mips are counted as 16x8 here and as 8x8 at 4 bits
    // a pixel; either minimum comes to 32 bytes.
    case kTexFormatPVRTC_RGBA2: size = (std::max(w, 16LL) * std::max(h, 8LL) * 2 + 7) / 8; break;
    case kTexFormatPVRTC_RGB4:
    case kTexFormatPVRTC_RGBA4: size = (std::max(w, 8LL) * std::max(h, 8LL) * 4 + 7) / 8; break;
    default: return 0;
    }
    // A size that does not fit an int is given as 0, which the upload paths treat as having no
    // compressed size.
    return size > 0x7FFFFFFF ? 0 : int(size);
}

// Rebiases the exponent from 127 to 15 and shortens the mantissa from 23 bits to 10. For 1.0 the
// exponent field 127 becomes 15 and the mantissa stays 0, giving 0x3C00; -2.0 gives 0xC000.
UInt16 FloatToHalfGLES20(float value)
{
    UInt32 bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    const UInt32 sign = (bits >> 16) & 0x8000u;
    const int exponent = int((bits >> 23) & 0xFF);
    UInt32 mantissa = bits & 0x7FFFFFu;
    // Infinity keeps its sign and an empty mantissa. A NaN gets one mantissa bit set, so that
    // dropping its payload cannot turn it into infinity.
    if (exponent == 0xFF)
        return UInt16(sign | 0x7C00u | (mantissa != 0 ? 0x200u : 0u));
    const int e = exponent - 127 + 15;
    if (e >= 31)
        return UInt16(sign | 0x7C00u);
    if (e <= 0)
    {
        // Below 2^-25 even the smallest half subnormal, 2^-24, is too far away, so the result is a
        // signed zero. Float zeros and subnormals end here too.
        if (e < -10)
            return UInt16(sign);
        // A subnormal half has no implicit leading one, so that bit is made explicit and shifted
        // down with the rest. For 2^-15, e is 0 and the shift 14, and 0x800000 becomes 0x200.
        mantissa |= 0x800000u;
        const int shift = 14 - e;
        UInt32 half = mantissa >> shift;
        const UInt32 rest = mantissa & ((1u << shift) - 1u), halfway = 1u << (shift - 1);
        if (rest > halfway || (rest == halfway && (half & 1u)))
            ++half;
        return UInt16(sign | half);
    }
    // For 65520 this gives 0x7BFF with a remainder of exactly 0x1000. The tie goes to the even
    // neighbour, 0x7C00, which is infinity.
    UInt32 half = (UInt32(e) << 10) | (mantissa >> 13);
    const UInt32 rest = mantissa & 0x1FFFu;
    // A carry out of the mantissa steps the exponent, up to infinity.
    if (rest > 0x1000u || (rest == 0x1000u && (half & 1u)))
        ++half;
    return UInt16(sign | half);
}

void GLES20GfxDevice::UploadTexture2D(GfxTextureId texture, int dimension, const UInt8* data, int dataSize, int width,
                                      int height, int format, int mipCount, UInt32, int skipMipLevels, int,
                                      int colorSpace)
{
    if (dimension != kTexDim2D)
    {
        ErrorString(Format("Incorrect texture dimension! (dimension = %d)", dimension));
        return;
    }
    LevelUpload levels(format, colorSpace);
    // The texture may still be registered from an earlier upload, so the old entry goes before the
    // new size is entered under the same key.
    UnregisterExternalAllocation(MemoryKey(texture), kTexturesGLES20SourceFile, __LINE__);
    BindOnUnit0(texture, kTexDim2D);
    // Source rows are not padded. With GL's default alignment of 4, a row of three RGB24 pixels
    // would be read as 12 bytes instead of 9.
    gGLES20.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    const int lastLevel = mipCount - 1;
    // At least the last level survives the skipping, however large the request. With a mipCount of
    // 0 this gives 0 and the loop does not run.
    const int skip = std::max(0, std::min(skipMipLevels, lastLevel));
    const int maxSize = gGraphicsCaps.maxTextureSize;
    const size_t available = data != nullptr && dataSize > 0 ? size_t(dataSize) : 0;
    size_t total = 0;
    int skipped = 0;
    int w = width, h = height;
    for (int level = 0; level <= lastLevel; ++level)
    {
        const size_t bytes = LevelBytes(w, h, format);
        // Data shorter than its chain: the levels it lacks are not read.
        if (total + bytes > available)
            break;
        // Skipped levels form a run at the start of the chain because the sides never grow, so
        // level - skipped numbers the rest from 0. With a limit of 2048, a 4096 texture sends its
        // 2048 level as GL level 0.
        if (level < skip || w > maxSize || h > maxSize)
            ++skipped;
        else if (!levels.Upload(GL_TEXTURE_2D, level - skipped, data + total, available - total, w, h))
            break;
        // Doubles as the read offset into data, so it advances over skipped levels as well; the
        // size registered below includes them.
        total += bytes;
        w = Half(w);
        h = Half(h);
    }
    RegisterExternalAllocation(MemoryKey(texture), total, MemoryKey(texture), kTexturesGLES20SourceFile, __LINE__);
}

void GLES20GfxDevice::UploadTextureCube(GfxTextureId texture, const UInt8* data, int dataSize, int faceDataSize,
                                        int size, int format, int mipCount, UInt32, int colorSpace)
{
    LevelUpload levels(format, colorSpace);
    UnregisterExternalAllocation(MemoryKey(texture), kTexturesGLES20SourceFile, __LINE__);
    BindOnUnit0(texture, kTexDimCUBE);
    gGLES20.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    const size_t available = data != nullptr && dataSize > 0 ? size_t(dataSize) : 0;
    const size_t faceBytes = faceDataSize > 0 ? size_t(faceDataSize) : 0;
    size_t total = 0;
    for (int face = 0; face < 6; ++face)
    {
        // Faces lie faceDataSize bytes apart whatever their levels add up to. The face targets are
        // consecutive values in the order +X, -X, +Y, -Y, +Z, -Z.
        const size_t start = size_t(face) * faceBytes;
        size_t offset = 0;
        int side = size;
        for (int level = 0; level < mipCount; ++level)
        {
            const size_t bytes = LevelBytes(side, side, format);
            // A face reads only its own data, and only what was given.
            if (offset + bytes > faceBytes || start + offset + bytes > available)
                break;
            // The test above has shown that start + offset lies within both limits, so these
            // unsigned subtractions cannot wrap. A break ends this face only; the next one is
            // still tried.
            if (!levels.Upload(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), level, data + start + offset,
                               std::min(faceBytes - offset, available - start - offset), side, side))
                break;
            offset += bytes;
            total += bytes;
            side = Half(side);
        }
    }
    RegisterExternalAllocation(MemoryKey(texture), total, MemoryKey(texture), kTexturesGLES20SourceFile, __LINE__);
}

void GLES20GfxDevice::UploadTextureSubData2D(GfxTextureId texture, const UInt8* data, int dataSize, int mipLevel, int x,
                                             int y, int width, int height, int format, int colorSpace)
{
    // The upload format is chosen again from the arguments, so format and colour space should be
    // those of the full upload: GL rejects a sub-image whose format differs from the texture's.
    LevelUpload levels(format, colorSpace);
    // The sign of dataSize is tested before the cast, which would otherwise make a negative size
    // look large enough.
    if (data == nullptr || dataSize < 0 || width <= 0 || height <= 0 || LevelBytes(width, height, format) > size_t(dataSize))
        return;
    BindOnUnit0(texture, kTexDim2D);
    gGLES20.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const TextureFormatGLES20& row = GetTextureFormatGLES20(levels.upload);
    if (levels.compressed)
    {
        const int size = CompressedImageSizeGLES20(levels.upload, width, height);
        if (size > 0 && size_t(size) <= size_t(dataSize))
            gGLES20.glCompressedTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, GLenum(row.internalFormat),
                                              size, data);
        return;
    }
    const GLint internal = levels.srgb ? row.srgbInternalFormat : row.internalFormat;
    if (internal < 1)
    {
        ErrorString(Format("Format not supported: %u!", unsigned(levels.upload)));
        return;
    }
    gGLES20.glTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, GLenum(internal), GLenum(row.type),
                            levels.Prepare(data, width, height));
}

void GLES20GfxDevice::UploadTexture3D(GfxTextureId, const UInt8*, int, int, int, int, int, int, UInt32)
{
    ErrorString("3D textures are not supported by OpenGLES!");
}

void GLES20GfxDevice::DeleteTexture(GfxTextureId texture)
{
    UnregisterExternalAllocation(MemoryKey(texture), kTexturesGLES20SourceFile, __LINE__);
    const GLuint name = texture;
    gGLES20.glDeleteTextures(1, &name);
    // GL unbinds a deleted texture from the context's units and may hand out its name again, so a
    // unit record still holding the name would describe a binding that is gone.
    for (int unit = 0; unit < kMaxTextureUnits; ++unit)
    {
        if (m_Units[unit].texture != int(texture))
            continue;
        m_Units[unit] = TextureUnitStateGLES20();
        UpdateTexGenMasks(unit);
    }
}

void GLES20GfxDevice::SetTextureParams(GfxTextureId texture, int dimension, int filter, int wrap, int anisoLevel,
                                       bool hasMipMap, int)
{
    const GLES20Functions& gl = gGLES20;
    BindOnUnit0(texture, dimension);
    const GLenum target = dimension == kTexDimCUBE ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    // The parameter exists only with the anisotropy extension, and values below 1 are a GL error,
    // hence the lower bound.
    if (gGraphicsCaps.hasAnisoFilter)
        gl.glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                           GLfloat(std::max(1, std::min(anisoLevel, gGraphicsCaps.maxAnisoLevel))));
    const GLint wrapMode = wrap == 0 ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_S, wrapMode);
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_T, wrapMode);
    if (filter == 2 && !hasMipMap)
        filter = 1;
    const GLint magnify = filter == 0 ? GL_NEAREST : GL_LINEAR;
    GLint minify = magnify;
    // A mip-mapping filter on a texture without its full chain makes it incomplete, and it then
    // samples as black, so those filters are used only when hasMipMap is set.
    if (hasMipMap)
        minify = filter == 0 ? GL_NEAREST_MIPMAP_NEAREST : filter == 1 ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR;
    gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, magnify);
    gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, minify);
}

bool GLES20GfxDevice::ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                                    int destY)
{
    const GLES20Functions& gl = gGLES20;
    // Rows are written back to back, without the padding to 4 bytes that GL applies by default.
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    GLint readFormat = 0, readType = 0;
    // Besides GL_RGBA with unsigned bytes, OpenGL ES 2.0 lets the driver name one more format and
    // type pair for glReadPixels. Both that pair and the image's own formats are handed on, with 0
    // for an image format that has no upload.
    gl.glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &readFormat);
    gl.glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE, &readType);
    const TextureFormatGLES20& row = GetTextureFormatGLES20(image.GetFormat());
    return ReadFramebufferIntoImage(image, left, bottom, width, height, destX, destY, GLenum(readFormat),
                                    GLenum(readType), row.internalFormat > 0 ? GLenum(row.internalFormat) : 0,
                                    GLenum(row.type), gl.glReadPixels);
}

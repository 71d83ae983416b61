/*
 * Reads texture levels back as tightly packed RGBA bytes and makes the source images to compare
 * them with. Each query binds the texture through the device first, so a read needs a current
 * context and changes what unit 0 holds. The generators and the comparison work on plain bytes and
 * touch no GL state, and EncodeDXT turns such an image into compressed blocks for upload.
 */
#include "Tests/GfxDevice/opengl/GLTexturePixels.h"
#include <algorithm>
#include <cstdlib>
#include <limits>
#include "Runtime/Graphics/TextureFormat.h"
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_DXT_STATIC
#define STB_DXT_IMPLEMENTATION
#include <stb/stb_dxt.h>
#pragma GCC diagnostic pop

namespace
{
void Bind(GLGfxDevice& device, GfxTextureId texture, int dim)
{
    device.SetTexture(kShaderFragment, 0, 0, texture, dim, std::numeric_limits<float>::infinity());
}
}

GLint TextureLevelParameter(GLGfxDevice& device, GfxTextureId texture, int dim, GLenum target, int level, GLenum name)
{
    Bind(device, texture, dim);
    GLint value = 0;
    gGL.glGetTexLevelParameteriv(target, level, name, &value);
    return value;
}

Bytes ReadTextureLevel(GLGfxDevice& device, GfxTextureId texture, int dim, GLenum target, int level)
{
    const GLint width = TextureLevelParameter(device, texture, dim, target, level, GL_TEXTURE_WIDTH);
    const GLint height = TextureLevelParameter(device, texture, dim, target, level, GL_TEXTURE_HEIGHT);
    const GLint depth = TextureLevelParameter(device, texture, dim, target, level, GL_TEXTURE_DEPTH);
    Bytes pixels(size_t(width) * size_t(height) * size_t(depth > 0 ? depth : 1) * 4);
    // Rows must be packed without padding or a custom row length, because the buffer holds exactly
    // four bytes per texel and GL would otherwise write past its end.
    gGL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gGL.glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    // A level that does not exist reports zero width and height, which gives an empty result and
    // no read.
    if (!pixels.empty())
        gGL.glGetTexImage(target, level, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

Bytes PatternBytes(size_t count, int seed)
{
    // The step of 37 is odd, so 256 bytes in a row take each value once. With seed 0 they start
    // 11, 48, 85.
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = UInt8((i * 37 + size_t(seed) * 101 + 11) & 255);
    return bytes;
}

Bytes GradientRGBA(int width, int height)
{
    Bytes bytes(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            UInt8* p = &bytes[(size_t(y) * size_t(width) + size_t(x)) * 4];
            // The divisor falls back to 1 for a side of one texel, which would otherwise divide by
            // zero.
            p[0] = UInt8(x * 255 / (width > 1 ? width - 1 : 1));
            p[1] = UInt8(y * 255 / (height > 1 ? height - 1 : 1));
            p[2] = UInt8(128 + (x - y) * 8);
            // Falls to 15 at x = 15. One texel further the result is -1, which wraps to 255, so
            // alpha is smooth up to a width of 16.
            p[3] = UInt8(255 - x * 16);
        }
    return bytes;
}

int MaxDifference(const Bytes& a, const Bytes& b)
{
    if (a.size() != b.size())
        return 255;
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

// DXT blocks of an RGBA image (sides padded to whole blocks by repeating the edge pixels).
Bytes EncodeDXT(int format, const Bytes& rgba, int width, int height)
{
    Bytes out;
    for (int by = 0; by < height; by += 4)
        for (int bx = 0; bx < width; bx += 4)
        {
            UInt8 block[64];
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                {
                    // Clamping repeats the edge: in an image 6 wide, the second block's columns 4
                    // to 7 read 4, 5, 5, 5.
                    const int sx = std::min(bx + x, width - 1), sy = std::min(by + y, height - 1);
                    std::copy_n(&rgba[(size_t(sy) * size_t(width) + size_t(sx)) * 4], 4, &block[(y * 4 + x) * 4]);
                }
            UInt8 encoded[16];
            // DXT1 blocks take 8 bytes and the others 16, so a 6 x 5 image gives four blocks, 32
            // or 64 bytes. Formats other than DXT1 and DXT3 are encoded as DXT5.
            if (format == kTexFormatDXT1)
            {
                stb_compress_dxt_block(encoded, block, 0, STB_DXT_HIGHQUAL);
                out.insert(out.end(), encoded, encoded + 8);
                continue;
            }
            // The even texel goes in the low half of each byte: alphas 0x80 and 0xF0 give 0x08 |
            // 0xF0 = 0xF8.
            if (format == kTexFormatDXT3)
            {
                // Explicit 4-bit alpha, then a colour block.
                for (int i = 0; i < 8; ++i)
                    encoded[i] = UInt8((block[(i * 2) * 4 + 3] >> 4) | (block[(i * 2 + 1) * 4 + 3] & 0xF0));
                stb_compress_dxt_block(encoded + 8, block, 0, STB_DXT_HIGHQUAL);
            }
            else
                stb_compress_dxt_block(encoded, block, 1, STB_DXT_HIGHQUAL);
            out.insert(out.end(), encoded, encoded + 16);
        }
    return out;
}

#include "Tests/GfxDevice/opengl/GLTexturePixels.h"
#include <algorithm>
#include <cstdlib>
#include <limits>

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
    gGL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gGL.glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    if (!pixels.empty())
        gGL.glGetTexImage(target, level, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

Bytes PatternBytes(size_t count, int seed)
{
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
            p[0] = UInt8(x * 255 / (width > 1 ? width - 1 : 1));
            p[1] = UInt8(y * 255 / (height > 1 ? height - 1 : 1));
            p[2] = UInt8(128 + (x - y) * 8);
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

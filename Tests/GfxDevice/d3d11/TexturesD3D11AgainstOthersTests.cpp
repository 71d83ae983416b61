// The same images of every format, in both colour spaces, uploaded through the Direct3D 11,
// Direct3D 9 and OpenGL (Mesa) devices read back alike: the Direct3D levels through the test's own
// decoding of the layer's bytes, OpenGL's through glGetTexImage.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d11/GfxDeviceD3D11.h"
#include "Runtime/GfxDevice/d3d11/TexturesD3D11.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Tests/GfxDevice/d3d/TextureComparison.h"
#include "Tests/GfxDevice/d3d11/D3D11TestEnvironment.h"
#include "Tests/GfxDevice/opengl/GLTestDevice.h"

namespace
{
// A Direct3D 11 level as a sampler reads it, in RGBA bytes.
Bytes SampleD3D11Level(ID3D11Resource& texture, UINT sub)
{
    const Bytes& bytes = *texture.Bytes(sub);
    const int width = int(texture.Width(sub)), height = int(texture.Height(sub));
    const DXGI_FORMAT format = texture.Format();
    Bytes out(size_t(width) * size_t(height) * 4, 0);
    if (format >= 71 && format <= 78)
    {
        const int textureFormat = format <= 72 ? kTexFormatDXT1 : format <= 75 ? kTexFormatDXT3 : kTexFormatDXT5;
        const int pw = std::max(width, 4), ph = std::max(height, 4);
        std::vector<UInt32> decoded(size_t(pw) * size_t(ph));
        EXPECT_TRUE(DecompressDXT(textureFormat, width, height, bytes.data(), pw, ph, decoded.data()));
        for (int y = 0; y < height; ++y)
            std::memcpy(&out[size_t(y * width) * 4], &decoded[size_t(y) * size_t(pw)], size_t(width) * 4);
        return out;
    }
    for (int i = 0; i < width * height; ++i)
    {
        UInt8* o = &out[size_t(i) * 4];
        switch (format)
        {
        case DXGI_FORMAT_R8G8B8A8_UNORM:
        case DXGI_FORMAT_R8G8B8A8_UNORM_SRGB: std::copy(&bytes[size_t(i) * 4], &bytes[size_t(i) * 4 + 4], o); break;
        case DXGI_FORMAT_A8_UNORM: o[3] = bytes[size_t(i)]; break;
        case DXGI_FORMAT_R16_UNORM:
            o[0] = ExpandTextureBits(unsigned(bytes[size_t(i) * 2]) | unsigned(bytes[size_t(i) * 2 + 1]) << 8, 16);
            o[3] = 255;
            break;
        default: ADD_FAILURE() << "no decoding of format " << format; return out;
        }
    }
    return out;
}

// Alpha16 keeps its value in another channel on each device: red on Direct3D 11 (R16), the
// luminance on Direct3D 9 (L16), alpha on OpenGL. Each sample is put in OpenGL's place; DXT1
// is opaque on OpenGL.
void ToOpenGLConvention(int format, Bytes& sampled)
{
    for (size_t p = 0; p < sampled.size(); p += 4)
    {
        if (format == kTexFormatAlpha16)
            sampled[p + 3] = sampled[p], sampled[p] = sampled[p + 1] = sampled[p + 2] = 0;
        if (format == kTexFormatDXT1)
            sampled[p + 3] = 255;
    }
}
}  // namespace

// Exact where no bits drop; within a rounding step for 5-6-5 and within Mesa's and the engine's
// DXT decoders' difference against OpenGL.
TEST(D3D11TexturesAgainstOthers, EveryFormatInBothColourSpacesUploadsToTheSamePixels)
{
    const std::vector<ComparedUpload> uploads = MakeComparedUploads();
    // [colour space][upload][level]
    std::vector<std::vector<Bytes>> openGL[2], direct3D9[2];
    {
        GLTestDevice gl;
        if (!gl.IsValid())
            GTEST_SKIP() << "Mesa's EGL gave no OpenGL context (surfaceless platform missing?)";
        gGraphicsCaps.videoMemoryMB = 4096.0f;
        for (int colorSpace : {0, 1})
            for (const ComparedUpload& u : uploads)
            {
                const GfxTextureId id = gl.Device().CreateTextureID();
                gl.Device().UploadTexture2D(id, kTexDim2D, u.data.data(), int(u.data.size()), u.size, u.size,
                                            u.format, u.levels, 0, 0, 0, colorSpace);
                openGL[colorSpace].emplace_back();
                for (int level = 0; level < u.levels; ++level)
                    openGL[colorSpace].back().push_back(ReadTextureLevel(gl.Device(), id, kTexDim2D, GL_TEXTURE_2D, level));
                gl.Device().DeleteTexture(id);
            }
    }
    {
        D3D9TextureDevice fixture;
        ASSERT_NE(nullptr, fixture.device);
        for (int colorSpace : {0, 1})
            for (const ComparedUpload& u : uploads)
            {
                fixture.device->UploadTexture2D(90, kTexDim2D, u.data.data(), int(u.data.size()), u.size, u.size,
                                                u.format, u.levels, 0, 0, 0, colorSpace);
                IDirect3DTexture9* texture = fixture.Texture2D(90);
                ASSERT_NE(nullptr, texture);
                direct3D9[colorSpace].emplace_back();
                for (int level = 0; level < u.levels; ++level)
                {
                    Bytes sampled = SampleD3D9Level(*texture->Level(UINT(level)));
                    ToOpenGLConvention(u.format, sampled);
                    direct3D9[colorSpace].back().push_back(sampled);
                }
                fixture.device->DeleteTexture(90);
            }
    }
    D3D11TestEnvironment env;
    D3D11GfxDevice* device = env.CreateDevice();
    ASSERT_NE(nullptr, device);
    ScopedGfxDevice current(device);
    for (int colorSpace : {0, 1})
        for (size_t i = 0; i < uploads.size(); ++i)
        {
            const ComparedUpload& u = uploads[i];
            SCOPED_TRACE(testing::Message() << "format " << u.format << " colour space " << colorSpace);
            device->UploadTexture2D(91, kTexDim2D, u.data.data(), int(u.data.size()), u.size, u.size, u.format,
                                    u.levels, 0, 0, 0, colorSpace);
            const D3D11TextureEntry* entry = device->GetTextures().GetTextureEntry(91);
            ASSERT_NE(nullptr, entry);
            ASSERT_EQ(UINT(u.levels), entry->texture->MipLevels());
            for (int level = 0; level < u.levels; ++level)
            {
                Bytes sampled = SampleD3D11Level(*entry->texture, UINT(level));
                ToOpenGLConvention(u.format, sampled);
                EXPECT_LE(MaxDifference(openGL[colorSpace][i][size_t(level)], sampled), u.tolerance)
                    << "against OpenGL, level " << level;
                // Both Direct3D devices decode DXT with the engine's decoder: the same blocks
                // give the same pixels.
                EXPECT_LE(MaxDifference(direct3D9[colorSpace][i][size_t(level)], sampled),
                          u.format >= kTexFormatDXT1 && u.format <= kTexFormatDXT5 ? 0 : u.tolerance)
                    << "against Direct3D 9, level " << level;
            }
            device->DeleteTexture(91);
        }
    EXPECT_TRUE(env.layer.errors.empty());
}

// Textures, render textures and lightmap settings fed damaged stored forms with their counts,
// sizes, formats and references hit word by word: each is written from a valid object, damaged
// deterministically, read back by the streamed reader of either byte order and by the safe
// reader, woken as a loaded object, and then read pixel by pixel, created on the recording device
// or looked up the way drawing does. Every input must load and be used without reading or writing
// past its blocks; the AddressSanitizer and UBSan runs of CI catch any that does.
#include <functional>
#include <random>
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Graphics/TextureTestSupport.h"
#include "Tests/Misc/ObjectTransferTestSupport.h"
#include "Tests/Serialize/StoredBytesMutator.h"
#include "Tests/Utilities/LogCapture.h"

namespace StoredTextureFuzzTests
{

namespace
{
typedef TextureTest StoredTextureFuzzTest;

// Reads every mip level and face of a 2D texture or cubemap the way scripts and atlases do.
void ReadPixels(Object& object)
{
    Texture2D& texture = static_cast<Texture2D&>(object);
    Image out(8, 8, kTexFormatRGBA32);
    texture.ExtractImage(&out, 0);
    for (int mip = 0; mip < 4; ++mip)
    {
        dynamic_array<PackedColor32> colors;
        texture.GetPixels32(mip, colors);
        ColorRGBAf block[4];
        texture.GetPixels(0, 0, 2, 2, mip, block);
    }
    for (int frame = 0; frame < texture.GetImageCount(); ++frame)
    {
        texture.GetPixel(frame, 1, 1);
        texture.GetPixelBilinear(frame, 0.5f, 0.5f);
    }
    texture.Apply(true, false);
}

void ReadVolume(Object& object)
{
    Texture3D& texture = static_cast<Texture3D&>(object);
    for (int mip = 0; mip < 3; ++mip)
    {
        std::vector<ColorRGBAf> colors(size_t(std::max(texture.GetDataWidth(), 1)) * 64);
        if (size_t(texture.GetDataWidth()) * size_t(texture.GetDataHeight()) * size_t(texture.GetDepth()) <= colors.size())
            texture.GetPixels(colors.data(), mip);
    }
}

void CreateSurfaces(Object& object)
{
    RenderTexture& texture = static_cast<RenderTexture&>(object);
    texture.Create();
    texture.Release();
}

void LookUpLightmaps(Object& object)
{
    LightmapSettings& settings = static_cast<LightmapSettings&>(object);
    for (int i = -1; i <= settings.GetLightmapTextureCount(); ++i)
        settings.GetLightmapTextures(i);
    settings.UseDualLightmapsInForward();
}
}  // namespace

TEST_F(StoredTextureFuzzTest, TexturesAndLightmapsSurviveDamagedStoredForms)
{
    gGraphicsCaps.hasCubeTextures = true;
    gGraphicsCaps.has3DTextures = true;
    gGraphicsCaps.hasRenderToTexture = true;
    LogCapture quiet;  // damaged inputs log by design
    std::vector<Object*> keep;
    const auto texture2D = [&keep](int format, int images) -> Object* {
        Texture2D* t = images == 6 ? NewTexture<Cubemap>() : NewTexture<Texture2D>();
        keep.push_back(t);
        EXPECT_TRUE(t->InitTexture(8, 8, format, Texture2D::kMipmapMask, images));
        t->SetIsReadable(true);
        return t;
    };
    struct Case
    {
        const char* name;
        std::function<Object*()> make;
        void (*use)(Object&);
    };
    const Case cases[] = {
        { "Texture2D RGBA32", [&] { return texture2D(kTexFormatRGBA32, 1); }, &ReadPixels },
        { "Texture2D DXT5", [&] { return texture2D(kTexFormatDXT5, 1); }, &ReadPixels },
        { "Texture2D Alpha8 array", [&] { return texture2D(kTexFormatAlpha8, 2); }, &ReadPixels },
        { "Cubemap", [&] { return texture2D(kTexFormatRGB24, 6); }, &ReadPixels },
        { "Texture3D", [&]() -> Object* {
             Texture3D* t = NewTexture<Texture3D>();
             keep.push_back(t);
             EXPECT_TRUE(t->InitTexture(4, 4, 2, kTexFormatRGBA32, true));
             return t;
         }, &ReadVolume },
        { "RenderTexture", [&]() -> Object* {
             RenderTexture* t = NewTexture<RenderTexture>();
             keep.push_back(t);
             t->SetWidth(16);
             t->SetHeight(16);
             return t;
         }, &CreateSurfaces },
        { "LightmapSettings", [&]() -> Object* {
             LightmapSettings* s = NewTexture<LightmapSettings>();
             keep.push_back(s);
             LightmapData maps[2];
             maps[0].m_Lightmap = static_cast<Texture2D*>(texture2D(kTexFormatRGBA32, 1));
             maps[1].m_IndirectLightmap = static_cast<Texture2D*>(texture2D(kTexFormatDXT5, 1));
             s->SetLightmaps(maps, 2);
             s->SetLightmapsMode(2);
             return s;
         }, &LookUpLightmaps },
    };
    std::mt19937 random(5150);
    for (const Case& c : cases)
    {
        Object* original = c.make();
        TypeTree tree;
        BuildObjectTree(*original, tree);
        for (int kind = 0; kind < 3; ++kind)
        {
            const bool bigEndian = kind == 1;
            const ByteArray seed = WriteObject(*original, bigEndian);
            ASSERT_GT(seed.size(), 8u) << c.name;
            for (int round = 0; round <= 150; ++round)
            {
                const ByteArray bytes = round == 0 ? seed : DamageStoredForm(seed, random);
                Object* loaded = Object::Produce(original->GetClassID());
                ASSERT_NE(nullptr, loaded) << c.name;
                if (kind == 2)
                    SafeReadObject(*loaded, tree, bytes, false);
                else
                    ReadObject(*loaded, bytes, bigEndian);
                loaded->AwakeFromLoad(kDidLoadFromDisk);
                c.use(*loaded);
                DestroySingleObject(loaded);
            }
        }
    }
    for (size_t i = keep.size(); i-- > 0;)
        DestroySingleObject(keep[i]);
}
}  // namespace StoredTextureFuzzTests

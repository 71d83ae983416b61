// Cubemap: face checks, the cube upload with clamp by device support, and the serialized form.
#include <cstring>
#include "Runtime/Graphics/Cubemap.h"
#include "Tests/Graphics/TextureTestSupport.h"
#include "Tests/Misc/ObjectTransferTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

typedef TextureTest CubemapTest;

TEST_F(CubemapTest, FacesMustBeSquarePowersOfTwo)
{
    Cubemap* cubemap = NewTexture<Cubemap>();
    EXPECT_EQ(6u, cubemap->GetSourceTextures().size());
    EXPECT_TRUE(cubemap->GetSourceTextures()[5].IsNull());
    struct Case { int w, h; const char* message; };
    const Case refused[] = { { 64, 32, "Cubemap faces must be square" }, { 48, 48, "Texture has non-power of two size" } };
    for (const Case& c : refused)
    {
        LogCapture log;
        EXPECT_FALSE(cubemap->InitTexture(c.w, c.h, kTexFormatRGBA32, 0, 1));
        EXPECT_TRUE(log.Contains(c.message)) << c.w;
    }
    ASSERT_TRUE(cubemap->InitTexture(8, 8, kTexFormatRGBA32, 0, 1));
    EXPECT_EQ(6, cubemap->GetImageCount());
    EXPECT_EQ(kTexDimCUBE, cubemap->GetDimension());
    DestroySingleObject(cubemap);
}

TEST_F(CubemapTest, UploadByDeviceSupportAlwaysClamps)
{
    Cubemap* cubemap = NewTexture<Cubemap>();
    ASSERT_TRUE(cubemap->InitTexture(4, 4, kTexFormatRGBA32, Texture2D::kMipmapMask, 6));
    cubemap->SetIsReadable(false);
    gGraphicsCaps.hasCubeTextures = false;
    device.ClearCalls();
    cubemap->UploadTexture(false);
    EXPECT_TRUE(device.calls.empty());
    EXPECT_NE(nullptr, cubemap->GetRawImageData());
    EXPECT_EQ(kTexWrapRepeat, cubemap->GetWrapMode());

    gGraphicsCaps.hasCubeTextures = true;
    cubemap->UploadTexture(false);
    // A face is 16 + 4 + 1 texels of 4 bytes with three levels.
    const std::vector<std::string> uploads = device.CallsNamed("UploadTextureCube");
    ASSERT_EQ(1u, uploads.size());
    EXPECT_EQ("UploadTextureCube(" + std::to_string(cubemap->GetTextureID()) + ", 504, 84, 4, 4, 3, 1, 0)", uploads[0]);
    EXPECT_EQ(kTexWrapClamp, cubemap->GetWrapMode());
    EXPECT_EQ(nullptr, cubemap->GetRawImageData());
    EXPECT_EQ(0, cubemap->GetCompleteImageSize());
    DestroySingleObject(cubemap);
}

TEST_F(CubemapTest, BlockWithoutSixFacesIsNotUploaded)
{
    gGraphicsCaps.hasCubeTextures = true;
    Cubemap* cubemap = NewTexture<Cubemap>();
    ASSERT_TRUE(cubemap->Texture2D::InitTexture(4, 4, kTexFormatRGBA32, 0, 2));
    LogCapture log;
    device.ClearCalls();
    cubemap->UploadTexture(false);
    EXPECT_TRUE(log.Contains("GetGLWidth() != GetGLHeight() || m_ImageCount != 6"));
    EXPECT_TRUE(device.CallsNamed("UploadTextureCube").empty());
    DestroySingleObject(cubemap);
}

TEST_F(CubemapTest, RoundTripsInBothByteOrders)
{
    Cubemap* source = NewTexture<Cubemap>();
    ASSERT_TRUE(source->InitTexture(2, 2, kTexFormatRGB565, 0, 6));
    const int size = source->GetCompleteImageSize() * 6;
    for (int i = 0; i < size; ++i)
        source->GetRawImageData()[i] = UInt8(i * 5 + 1);
    for (bool bigEndian : { false, true })
    {
        const ByteArray bytes = WriteObject(*source, bigEndian);
        Cubemap* loaded = NewTexture<Cubemap>();
        ReadObject(*loaded, bytes, bigEndian);
        ASSERT_EQ(6, loaded->GetImageCount());
        ASSERT_NE(nullptr, loaded->GetRawImageData());
        EXPECT_EQ(0, std::memcmp(source->GetRawImageData(), loaded->GetRawImageData(), size)) << bigEndian;
        EXPECT_EQ(6u, loaded->GetSourceTextures().size());
        DestroySingleObject(loaded);
    }
    TypeTree tree;
    BuildObjectTree(*source, tree);
    EXPECT_EQ("m_SourceTextures", tree.m_Children.back().m_Name);
    EXPECT_EQ("vector", tree.m_Children.back().m_Type);
    DestroySingleObject(source);
}

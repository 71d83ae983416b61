// Cubemap: face checks, the cube upload with clamp by device support, and the serialized form.
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Graphics/Cubemap.h"
#include "Tests/Graphics/TextureTestSupport.h"
#include "Tests/Misc/ObjectTransferTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

// The alias gives the tests their own suite name while using TextureTest unchanged.
typedef TextureTest CubemapTest;

namespace
{
// The log hook is a plain function without a context argument, so what it records goes to file
// scope. It is cleared before every case.
std::vector<std::string> s_CubemapLogFiles;

void RecordCubemapLogFile(const EngineString&, EngineString&, EngineString&, int, EngineString& file, int&, int, int)
{
    s_CubemapLogFiles.push_back(file.c_str());
}
}

TEST_F(CubemapTest, FacesMustBeSquarePowersOfTwo)
{
    Cubemap* cubemap = NewTexture<Cubemap>();
    EXPECT_EQ(6u, cubemap->GetSourceTextures().size());
    // The six source references exist, all unset, before any InitTexture.
    EXPECT_TRUE(cubemap->GetSourceTextures()[5].IsNull());
    struct Case { int w, h; const char* message; };
    // Each size breaks one rule only: 64 x 32 has power-of-two sides but is not square, 48 x 48 is
    // square but not a power of two.
    const Case refused[] = { { 64, 32, "Cubemap faces must be square" }, { 48, 48, "Texture has non-power of two size" } };
    for (const Case& c : refused)
    {
        LogCapture log;
        s_CubemapLogFiles.clear();
        // Installed just around the call under test and removed before the expectations, so only
        // messages from InitTexture are recorded.
        SetLogPreprocessHook(RecordCubemapLogFile);
        EXPECT_FALSE(cubemap->InitTexture(c.w, c.h, kTexFormatRGBA32, 0, 1));
        SetLogPreprocessHook(nullptr);
        EXPECT_TRUE(log.Contains(c.message)) << c.w;
        // Comparing the whole vector also proves that exactly one message was logged.
        EXPECT_EQ(std::vector<std::string>{"Runtime/Graphics/CubemapTexture"}, s_CubemapLogFiles) << c.message;
    }
    ASSERT_TRUE(cubemap->InitTexture(8, 8, kTexFormatRGBA32, 0, 1));
    // An image count of 1 was passed, yet the cubemap has six images.
    EXPECT_EQ(6, cubemap->GetImageCount());
    EXPECT_EQ(kTexDimCUBE, cubemap->GetDimension());
    DestroySingleObject(cubemap);
}

TEST_F(CubemapTest, UploadByDeviceSupportAlwaysClamps)
{
    Cubemap* cubemap = NewTexture<Cubemap>();
    ASSERT_TRUE(cubemap->InitTexture(4, 4, kTexFormatRGBA32, Texture2D::kMipmapMask, 6));
    // An unreadable texture may give up its pixels after an upload, which the last expectations
    // check.
    cubemap->SetIsReadable(false);
    gGraphicsCaps.hasCubeTextures = false;
    device.ClearCalls();
    // Without cube support the upload is skipped entirely: no device call, the pixels stay, and
    // the wrap mode is not switched to clamp.
    cubemap->UploadTexture(false);
    EXPECT_TRUE(device.calls.empty());
    EXPECT_NE(nullptr, cubemap->GetRawImageData());
    EXPECT_EQ(kTexWrapRepeat, cubemap->GetWrapMode());

    gGraphicsCaps.hasCubeTextures = true;
    cubemap->UploadTexture(false);
    // A face is 16 + 4 + 1 texels of 4 bytes with three levels.
    const std::vector<std::string> uploads = device.CallsNamed("UploadTextureCube");
    ASSERT_EQ(1u, uploads.size());
    // One face is 21 x 4 = 84 bytes and six faces are 504; then come the 4 x 4 size and the three
    // levels.
    EXPECT_EQ("UploadTextureCube(" + std::to_string(cubemap->GetTextureID()) + ", 504, 84, 4, 4, 3, 1, 0)", uploads[0]);
    EXPECT_EQ(kTexWrapClamp, cubemap->GetWrapMode());
    EXPECT_EQ(nullptr, cubemap->GetRawImageData());
    // The size drops to 0 together with the freed pixels.
    EXPECT_EQ(0, cubemap->GetCompleteImageSize());
    DestroySingleObject(cubemap);
}

TEST_F(CubemapTest, BlockWithoutSixFacesIsNotUploaded)
{
    gGraphicsCaps.hasCubeTextures = true;
    Cubemap* cubemap = NewTexture<Cubemap>();
    // The qualified call bypasses Cubemap::InitTexture, which would force six images, and so
    // leaves a block of two.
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
    // RGB565 texels are two bytes wide, so the byte order matters for the pixel data.
    ASSERT_TRUE(source->InitTexture(2, 2, kTexFormatRGB565, 0, 6));
    // 2 x 2 texels of 2 bytes make 8 bytes a face, 48 in all. The fill runs from 1 to 47 x 5 + 1 =
    // 236, so no value wraps or repeats.
    const int size = source->GetCompleteImageSize() * 6;
    for (int i = 0; i < size; ++i)
        source->GetRawImageData()[i] = UInt8(i * 5 + 1);
    for (bool bigEndian : { false, true })
    {
        const ByteArray bytes = WriteObject(*source, bigEndian);
        Cubemap* loaded = NewTexture<Cubemap>();
        ReadObject(*loaded, bytes, bigEndian);
        // The count and the pointer are asserted before memcmp reads size bytes from the loaded
        // block.
        ASSERT_EQ(6, loaded->GetImageCount());
        ASSERT_NE(nullptr, loaded->GetRawImageData());
        EXPECT_EQ(0, std::memcmp(source->GetRawImageData(), loaded->GetRawImageData(), size)) << bigEndian;
        EXPECT_EQ(6u, loaded->GetSourceTextures().size());
        DestroySingleObject(loaded);
    }
    TypeTree tree;
    BuildObjectTree(*source, tree);
    // The source textures are the last field of the serialized form, after the inherited ones.
    EXPECT_EQ("m_SourceTextures", tree.m_Children.back().m_Name);
    EXPECT_EQ("vector", tree.m_Children.back().m_Type);
    DestroySingleObject(source);
}

namespace
{
// Level 0 of face f is the constant colour (40 f, 200 - 20 f, 10 f, 255).
Cubemap* ConstantFaces(int size, bool mips)
{
    Cubemap* cubemap = NewTexture<Cubemap>();
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(cubemap->InitTexture(size, size, kTexFormatRGBA32, mips ? Texture2D::kMipmapMask : 0, 6));
    // Clears the lower mip levels as well, since the loop fills only level 0.
    std::memset(cubemap->GetRawImageData(), 0, size_t(cubemap->GetCompleteImageSize()) * 6);
    for (int f = 0; f < 6; ++f)
    {
        UInt8* p = cubemap->GetRawImageData(f);
        for (int i = 0; i < size * size; ++i, p += 4)
        {
            // Up to face 5 all values fit a byte; face 4, for example, gets 160, 120, 40.
            p[0] = UInt8(40 * f);
            p[1] = UInt8(200 - 20 * f);
            p[2] = UInt8(10 * f);
            p[3] = 255;
        }
    }
    return cubemap;
}

// Address of a texel in level 0 of a face, at four bytes a texel; size must be the face's width.
const UInt8* Texel(Cubemap* cubemap, int face, int size, int x, int y)
{
    return cubemap->GetRawImageData(face) + (size_t(y) * size + x) * 4;
}
}

TEST_F(CubemapTest, SmoothEdgesBlendsAcrossFaceEdges)
{
    // Face +X's column 0 meets face +Z's column 7 (the +X/+Z edge); row 3 lies away from corners.
    Cubemap* cubemap = ConstantFaces(8, true);
    cubemap->SmoothEdges(2);
    // The average of the two face colours: 80, 160, 20. Both sides of the edge should take it,
    // within 1 for rounding.
    const float a[3] = { (0 + 160) / 2.0f, (200 + 120) / 2.0f, (0 + 40) / 2.0f };
    const float plusX[3] = { 0, 200, 0 }, plusZ[3] = { 160, 120, 40 };
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_NEAR(a[c], Texel(cubemap, 0, 8, 0, 3)[c], 1.0f) << c;
        EXPECT_NEAR(a[c], Texel(cubemap, 4, 8, 7, 3)[c], 1.0f) << c;
        // One texel in: t = 1/2, w = 1/2, half way to the average.
        EXPECT_NEAR(plusX[c] - 0.5f * (plusX[c] - a[c]), Texel(cubemap, 0, 8, 1, 3)[c], 1.0f) << c;
        EXPECT_NEAR(plusZ[c] - 0.5f * (plusZ[c] - a[c]), Texel(cubemap, 4, 8, 6, 3)[c], 1.0f) << c;
        // Two texels in is beyond the fix-up width.
        EXPECT_EQ(plusX[c], Texel(cubemap, 0, 8, 2, 3)[c]) << c;
        EXPECT_EQ(plusZ[c], Texel(cubemap, 4, 8, 5, 3)[c]) << c;
    }
    // Face +Y's row 7 meets face +Z's row 0 (the +Y/+Z edge).
    EXPECT_NEAR((80 + 160) / 2.0f, Texel(cubemap, 2, 8, 3, 7)[0], 1.0f);
    EXPECT_NEAR((80 + 160) / 2.0f, Texel(cubemap, 4, 8, 3, 0)[0], 1.0f);
    // The centre of a face keeps its colour.
    EXPECT_EQ(80, Texel(cubemap, 2, 8, 4, 4)[0]);
    DestroySingleObject(cubemap);
}

TEST_F(CubemapTest, SmoothEdgesOfSingleTexelFacesAndRefusals)
{
    // 1 x 1 faces all take the average of the six.
    Cubemap* single = ConstantFaces(1, true);
    // The width of 4 is larger than the face itself and must be coped with.
    single->SmoothEdges(4);
    for (int f = 0; f < 6; ++f)
    {
        // The face numbers average 2.5: red 40 x 2.5 = 100, green 200 - 50 = 150, blue 25.
        EXPECT_NEAR(100, Texel(single, f, 1, 0, 0)[0], 1.0f) << f;
        EXPECT_NEAR(150, Texel(single, f, 1, 0, 0)[1], 1.0f) << f;
        EXPECT_NEAR(25, Texel(single, f, 1, 0, 0)[2], 1.0f) << f;
    }
    DestroySingleObject(single);

    // Without mips nothing changes.
    Cubemap* plain = ConstantFaces(4, false);
    plain->SmoothEdges(2);
    // Both texels lie on the +X/+Z edge and would have become 80 if smoothed.
    EXPECT_EQ(0, Texel(plain, 0, 4, 0, 1)[0]);
    EXPECT_EQ(160, Texel(plain, 4, 4, 3, 1)[0]);
    DestroySingleObject(plain);

    // A compressed cubemap cannot be drawn into.
    Cubemap* compressed = NewTexture<Cubemap>();
    ASSERT_TRUE(compressed->InitTexture(4, 4, kTexFormatDXT1, Texture2D::kMipmapMask, 6));
    LogCapture log;
    compressed->SmoothEdges(2);
    EXPECT_TRUE(log.Contains("Can't draw into cubemap"));
    DestroySingleObject(compressed);
}

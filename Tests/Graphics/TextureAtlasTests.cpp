// Texture atlas packing: atlas sizes and rectangles, growth and shrinking, block copies of
// DXT sets, blitted pixels, and the refusals.
#include <cstring>
#include <vector>
#include "Runtime/Geometry/TextureAtlas.h"
#include "Tests/Graphics/TextureTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
class TextureAtlasTest : public TextureTest
{
protected:
    TextureAtlasTest()
    {
        gGraphicsCaps.maxTextureSize = 4096;
        atlas = NewTexture<Texture2D>();
    }
    ~TextureAtlasTest() override
    {
        for (Texture2D* t : made)
            DestroySingleObject(t);
        DestroySingleObject(atlas);
    }
    // A texture of the size and format, every byte set to fill.
    Texture2D* Make(int w, int h, int format = kTexFormatRGBA32, bool mips = false, UInt8 fill = 0)
    {
        Texture2D* t = NewTexture<Texture2D>();
        EXPECT_TRUE(t->InitTexture(w, h, format, mips ? Texture2D::kMipmapMask : 0, 1));
        std::memset(t->GetRawImageData(), fill, size_t(t->GetCompleteImageSize()));
        made.push_back(t);
        return t;
    }
    std::vector<Rectf> Pack(std::vector<Texture2D*> textures, int maxAtlasSize, int padding = 0, bool* result = nullptr)
    {
        std::vector<Rectf> rects(textures.size(), Rectf(-1, -1, -1, -1));
        const bool ok = PackTexturesIntoAtlas(*atlas, maxAtlasSize, int(textures.size()), textures.data(), rects.data(),
                                              padding, false, false);
        if (result != nullptr)
            *result = ok;
        else
            EXPECT_TRUE(ok);
        return rects;
    }
    const UInt8* AtlasPixel(int x, int y) const
    {
        return atlas->GetRawImageData() + (size_t(y) * atlas->GetDataWidth() + x) * 4;
    }

    Texture2D* atlas;
    std::vector<Texture2D*> made;
};

void ExpectRect(const Rectf& expected, const Rectf& actual)
{
    EXPECT_FLOAT_EQ(expected.x, actual.x);
    EXPECT_FLOAT_EQ(expected.y, actual.y);
    EXPECT_FLOAT_EQ(expected.width, actual.width);
    EXPECT_FLOAT_EQ(expected.height, actual.height);
}
}

TEST_F(TextureAtlasTest, SizesAndRectangles)
{
    Texture2D* a = Make(64, 64);
    std::vector<Rectf> one = Pack({ a }, 2048);
    EXPECT_EQ(64, atlas->GetDataWidth());
    EXPECT_EQ(64, atlas->GetDataHeight());
    EXPECT_EQ(kTexFormatARGB32, atlas->GetTextureFormat());
    ExpectRect(Rectf(0, 0, 1, 1), one[0]);

    // Two: the square root of 8192 rounds to 90, whose power of two is 128; 8192 / 128 = 64.
    Texture2D* b = Make(64, 64);
    std::vector<Rectf> two = Pack({ a, nullptr, b, a }, 2048);
    EXPECT_EQ(128, atlas->GetDataWidth());
    EXPECT_EQ(64, atlas->GetDataHeight());
    ExpectRect(Rectf(0, 0, 0.5f, 1), two[0]);
    ExpectRect(Rectf(0, 0, 0, 0), two[1]);
    ExpectRect(Rectf(0.5f, 0, 0.5f, 1), two[2]);
    ExpectRect(two[0], two[3]);
}

TEST_F(TextureAtlasTest, GrowthStopsAtTheMaximumAndHalvingTurnsBlockCopiesOff)
{
    // 3000 wide halves twice to 750; 512 x 256 grows to 1024 x 1024.
    Texture2D* wide = Make(3000, 100, kTexFormatDXT1);
    std::vector<Rectf> rects = Pack({ wide }, 1024);
    EXPECT_EQ(1024, atlas->GetDataWidth());
    EXPECT_EQ(1024, atlas->GetDataHeight());
    EXPECT_EQ(kTexFormatARGB32, atlas->GetTextureFormat());
    ExpectRect(Rectf(0, 0, 750.0f / 1024, 100.0f / 1024), rects[0]);

    // A maximum that is no power of two is reached exactly: 512 x 512 grows to 700 x 700.
    Texture2D* b = Make(600, 300);
    rects = Pack({ b }, 700);
    EXPECT_EQ(700, atlas->GetDataWidth());
    EXPECT_EQ(700, atlas->GetDataHeight());
    ExpectRect(Rectf(0, 0, 600.0f / 700, 300.0f / 700), rects[0]);

    // The device's maximum texture size caps the request.
    gGraphicsCaps.maxTextureSize = 512;
    rects = Pack({ b }, 700);
    EXPECT_EQ(512, atlas->GetDataWidth());
}

TEST_F(TextureAtlasTest, ShrinkingWhenTheMaximumIsFull)
{
    // Two 8 x 8 in an 8 x 8 atlas: shrunk to 6 x 6, then to 4 x 4, where both fit.
    Texture2D* a = Make(8, 8);
    Texture2D* b = Make(8, 8);
    std::vector<Rectf> rects = Pack({ a, b }, 8);
    EXPECT_EQ(8, atlas->GetDataWidth());
    ExpectRect(Rectf(0, 0, 0.5f, 0.5f), rects[0]);
    ExpectRect(Rectf(0.5f, 0, 0.5f, 0.5f), rects[1]);

    // Five 4 x 4 never shrink and never fit in 8 x 8: false, the atlas untouched.
    const UInt8* before = atlas->GetRawImageData();
    std::vector<Texture2D*> five;
    for (int i = 0; i < 5; ++i)
        five.push_back(Make(4, 4));
    bool ok = true;
    Pack(five, 8, 0, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(before, atlas->GetRawImageData());

    // Textures without area pack nothing.
    Pack({ Make(0, 16) }, 64, 0, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(before, atlas->GetRawImageData());
}

TEST_F(TextureAtlasTest, BlockCopies)
{
    // DXT1 (bytes 0x11) and DXT5 (bytes 0x22) 4 x 4: a DXT5 atlas of 8 x 4, two blocks.
    Texture2D* dxt1 = Make(4, 4, kTexFormatDXT1, false, 0x11);
    Texture2D* dxt5 = Make(4, 4, kTexFormatDXT5, false, 0x22);
    std::vector<Rectf> rects = Pack({ dxt1, dxt5 }, 64);
    ASSERT_EQ(kTexFormatDXT5, atlas->GetTextureFormat());
    ASSERT_EQ(8, atlas->GetDataWidth());
    ASSERT_EQ(4, atlas->GetDataHeight());
    ExpectRect(Rectf(0, 0, 0.5f, 1), rects[0]);
    const UInt8* blocks = atlas->GetRawImageData();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(0xFF, blocks[i]) << i;
    for (int i = 8; i < 16; ++i)
        EXPECT_EQ(0x11, blocks[i]) << i;
    for (int i = 16; i < 32; ++i)
        EXPECT_EQ(0x22, blocks[i]) << i;

    // Two DXT1 with mips: a DXT1 atlas with mips; level 1 holds each texture's level 1 block.
    Texture2D* m1 = Make(8, 8, kTexFormatDXT1, true, 0x33);
    Texture2D* m2 = Make(8, 8, kTexFormatDXT1, true, 0x44);
    std::memset(m1->GetRawImageData() + 32, 0x35, 8);
    std::memset(m2->GetRawImageData() + 32, 0x45, 8);
    rects = Pack({ m1, m2 }, 64);
    ASSERT_EQ(kTexFormatDXT1, atlas->GetTextureFormat());
    ASSERT_EQ(16, atlas->GetDataWidth());
    ASSERT_EQ(8, atlas->GetDataHeight());
    ASSERT_TRUE(atlas->HasMipMap());
    // Level 0: 4 x 2 blocks, row pitch 32 bytes; texture 1 starts at block column 2.
    const UInt8* level0 = atlas->GetRawImageData();
    EXPECT_EQ(0x33, level0[0]);
    EXPECT_EQ(0x44, level0[16]);
    EXPECT_EQ(0x44, level0[32 + 16]);
    // Level 1 (8 x 4): texture 1's level-1 rectangle starts at x = 4, block column 1.
    const UInt8* level1 = level0 + 64;
    EXPECT_EQ(0x35, level1[0]);
    EXPECT_EQ(0x45, level1[8]);
}

TEST_F(TextureAtlasTest, BlockCopyOfATextureWithoutData)
{
    Texture2D* dropped = Make(4, 4, kTexFormatDXT1, false, 0x11);
    dropped->SetName("Dropped");
    dropped->SetIsReadable(false);
    dropped->UploadTexture(false);
    ASSERT_EQ(nullptr, dropped->GetRawImageData());
    Texture2D* kept = Make(4, 4, kTexFormatDXT1, false, 0x55);
    LogCapture log;
    std::vector<Rectf> rects = Pack({ dropped, kept }, 64);
    EXPECT_TRUE(log.Contains("Could not read texture data for texture 'Dropped'. Make sure that Read/Write access is enabled "
                             "in the texture importer advanced settings"));
    ExpectRect(Rectf(0, 0, 0.5f, 1), rects[0]);
    ExpectRect(Rectf(0.5f, 0, 0.5f, 1), rects[1]);
    const UInt8* blocks = atlas->GetRawImageData();
    EXPECT_EQ(0, blocks[0]);
    EXPECT_EQ(0x55, blocks[8]);
}

TEST_F(TextureAtlasTest, BlitsHoldEachSourceAtItsRectangle)
{
    // RGBA32 sources: pixel (x, y) = (x, y, index, 200); the ARGB32 atlas stores A, R, G, B.
    std::vector<Texture2D*> sources;
    for (int index = 0; index < 2; ++index)
    {
        Texture2D* t = Make(4, 4);
        UInt8* p = t->GetRawImageData();
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x, p += 4)
            {
                p[0] = UInt8(x);
                p[1] = UInt8(y);
                p[2] = UInt8(index);
                p[3] = 200;
            }
        sources.push_back(t);
    }
    std::vector<Rectf> rects = Pack(sources, 64);
    ASSERT_EQ(8, atlas->GetDataWidth());
    ASSERT_EQ(4, atlas->GetDataHeight());
    for (int index = 0; index < 2; ++index)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
            {
                const UInt8* px = AtlasPixel(int(rects[index].x * 8) + x, y);
                EXPECT_EQ(200, px[0]);
                EXPECT_EQ(x, px[1]);
                EXPECT_EQ(y, px[2]);
                EXPECT_EQ(index, px[3]);
            }

    // A DXT1 source that was halved is decoded and resampled: solid red everywhere in its rectangle.
    Texture2D* red = Make(16, 4, kTexFormatDXT1);
    for (int block = 0; block < 4; ++block)
    {
        UInt8* b = red->GetRawImageData() + block * 8;
        b[0] = 0x00; // colour 0 = colour 1 = RGB565 0xF800, every index 0
        b[1] = 0xF8;
        b[2] = 0x00;
        b[3] = 0xF8;
        std::memset(b + 4, 0, 4);
    }
    Texture2D* small = Make(4, 4, kTexFormatRGBA32, false, 0x7F);
    // 16 x 4 halves to 8 x 4 above the 4 x 4 in an 8 x 8 atlas; the corner right of the small one stays cleared.
    rects = Pack({ small, red }, 8);
    ASSERT_EQ(8, atlas->GetDataWidth());
    ASSERT_EQ(8, atlas->GetDataHeight());
    ExpectRect(Rectf(0, 0, 1, 0.5f), rects[1]);
    ExpectRect(Rectf(0, 0.5f, 0.5f, 0.5f), rects[0]);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const UInt8* px = AtlasPixel(x, y);
            EXPECT_EQ(255, px[0]);
            EXPECT_EQ(255, px[1]);
            EXPECT_EQ(0, px[2]);
            EXPECT_EQ(0, px[3]);
        }
    EXPECT_EQ(0x7F, AtlasPixel(1, 5)[0]);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(0, AtlasPixel(6, 6)[i]);
}

TEST_F(TextureAtlasTest, UploadAndReadability)
{
    Texture2D* a = Make(8, 8, kTexFormatRGBA32, true, 0x80);
    std::vector<Texture2D*> textures = { a };
    Rectf rect;
    ASSERT_TRUE(PackTexturesIntoAtlas(*atlas, 64, 1, textures.data(), &rect, 0, true, true));
    EXPECT_TRUE(atlas->HasMipMap());
    EXPECT_TRUE(atlas->IsUploaded());
    EXPECT_FALSE(atlas->GetIsReadable());
    EXPECT_FALSE(atlas->GetReadAllowed());
    ASSERT_EQ(1u, device.uploads2D.count(atlas->GetTextureID()));
}

// Mip chains, border padding and block copies.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/Graphics/ImageOperations.h"
#include "Tests/Graphics/ImageTestSupport.h"

namespace
{
TEST(ImageOperations, CreateMipMapShrinksEachLevelByTwo)
{
    // 8 x 4 RGBA32: levels 4x2, 2x1, 1x1. A 2:1 bilinear shrink samples the middle of each
    // 2 x 2 quad, so every level pixel is the average of four (rounded; one step of slack).
    const int width = 8, height = 4;
    std::vector<UInt8> chain(size_t(CalculateImageSizeWithMips(width, height, kTexFormatRGBA32)) + 4, 0xEE);
    const std::vector<UInt8> level0 = MakeTestPixelsRGBA(width, height, 11);
    std::memcpy(chain.data(), level0.data(), level0.size());
    CreateMipMap(chain.data(), width, height, 1, kTexFormatRGBA32);

    std::vector<double> previous(level0.begin(), level0.end());
    int w = width, h = height;
    size_t offset = level0.size();
    for (int level = 1; level < 4; ++level)
    {
        const int nw = w > 1 ? w / 2 : 1, nh = h > 1 ? h / 2 : 1;
        std::vector<double> expected(size_t(nw) * nh * 4);
        for (int y = 0; y < nh; ++y)
            for (int x = 0; x < nw; ++x)
                for (int c = 0; c < 4; ++c)
                {
                    const int x0 = w > 1 ? 2 * x : 0, x1 = w > 1 ? 2 * x + 1 : 0;
                    const int y0 = h > 1 ? 2 * y : 0, y1 = h > 1 ? 2 * y + 1 : 0;
                    expected[(size_t(y) * nw + x) * 4 + c] =
                        (previous[(size_t(y0) * w + x0) * 4 + c] + previous[(size_t(y0) * w + x1) * 4 + c] +
                         previous[(size_t(y1) * w + x0) * 4 + c] + previous[(size_t(y1) * w + x1) * 4 + c]) / 4;
                }
        for (size_t i = 0; i < expected.size(); ++i)
        {
            ASSERT_NEAR(expected[i], chain[offset + i], 1.0) << "level " << level << " byte " << i;
            expected[i] = chain[offset + i]; // the next level is made from the stored bytes
        }
        previous = expected;
        offset += expected.size();
        w = nw;
        h = nh;
    }
    EXPECT_EQ(chain.size() - 4, offset);
    for (size_t i = offset; i < chain.size(); ++i)
        EXPECT_EQ(0xEE, chain[i]);
}

TEST(ImageOperations, CreateMipMapOfAVolumeAveragesSlicePairs)
{
    // 4 x 4 x 3: slices filled with 10, 30 and 200. Level 1 (2 x 2 x 1) comes from slices 0
    // and 1 only; level 2 (1 x 1 x 1) from level 1 alone.
    const int sliceBytes = 4 * 4 * 4;
    std::vector<UInt8> chain(size_t(sliceBytes) * 3 + 2 * 2 * 4 + 4 + 8, 0xEE);
    std::memset(chain.data(), 10, sliceBytes);
    std::memset(chain.data() + sliceBytes, 30, sliceBytes);
    std::memset(chain.data() + 2 * sliceBytes, 200, sliceBytes);
    CreateMipMap(chain.data(), 4, 4, 3, kTexFormatRGBA32);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(20, chain[3 * sliceBytes + i]) << i;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(20, chain[3 * sliceBytes + 16 + i]) << i;
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(0xEE, chain[3 * sliceBytes + 20 + i]);

    // 2 x 2 x 4 of RGB24: each next slice averages two shrunk slices, byte by byte.
    std::vector<UInt8> small(size_t(2 * 2 * 3) * 4 + 3 * 2 + 3, 0);
    for (int s = 0; s < 4; ++s)
        std::memset(small.data() + 12 * s, 40 * (s + 1), 12); // 40, 80, 120, 160
    CreateMipMap(small.data(), 2, 2, 4, kTexFormatRGB24);
    const int expected[3] = { 60, 140, 100 }; // (40+80)/2, (120+160)/2, then (60+140)/2
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(expected[i / 3], small[48 + i]) << i;
}

TEST(ImageOperations, CreateMipMapWritesNothingForCompressedFormats)
{
    std::vector<UInt8> chain(size_t(CalculateImageSizeWithMips(8, 8, kTexFormatDXT1)), 0x33);
    CreateMipMap(chain.data(), 8, 8, 1, kTexFormatDXT1);
    for (UInt8 b : chain)
        ASSERT_EQ(0x33, b);
}

TEST(ImageOperations, PadImageBorderRepeatsTheLastColumnAndRow)
{
    // 4 x 3 Alpha8 view with a 2 x 2 source area (rows bottom up).
    UInt8 memory[12] = { 1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 0, 0 };
    ImageReference image(4, 3, 4, kTexFormatAlpha8, memory);
    PadImageBorder(image, 2, 2);
    const UInt8 expected[12] = { 1, 2, 2, 2, 3, 4, 4, 4, 3, 4, 4, 4 };
    EXPECT_EQ(0, std::memcmp(expected, memory, 12));
    // An area larger than the view is left alone.
    UInt8 copy[12];
    std::memcpy(copy, memory, 12);
    PadImageBorder(image, 5, 1);
    PadImageBorder(image, 1, 0);
    EXPECT_EQ(0, std::memcmp(copy, memory, 12));
}

TEST(ImageOperations, CopyCompressedImageBlocks)
{
    struct Case
    {
        int format, dw, dh;
        bool zeroFill;
    };
    const Case cases[] = {
        { kTexFormatDXT1, 8, 8, true },  { kTexFormatDXT1, 12, 8, true }, { kTexFormatDXT1, 8, 12, true },
        { kTexFormatDXT1, 12, 12, false }, { kTexFormatETC_RGB4, 16, 8, true }, { kTexFormatDXT5, 8, 8, true },
    };
    for (const Case& c : cases)
    {
        const int blockBytes = c.format == kTexFormatDXT5 ? 16 : 8;
        std::vector<UInt8> src(size_t(2 * 2) * blockBytes);
        for (size_t i = 0; i < src.size(); ++i)
            src[i] = UInt8(i + 1);
        const int bx = (c.dw + 3) / 4, by = (c.dh + 3) / 4;
        std::vector<UInt8> dst(size_t(bx) * by * blockBytes + 8, 0xCD);
        CopyCompressedImageBlocks(c.format, src.data(), 6, 6, dst.data(), c.dw, c.dh, c.zeroFill);
        for (int row = 0; row < by; ++row)
            for (int col = 0; col < bx; ++col)
                for (int b = 0; b < blockBytes; ++b)
                {
                    const UInt8 got = dst[(size_t(row) * bx + col) * blockBytes + b];
                    const int expected = (row < 2 && col < 2) ? src[(size_t(row) * 2 + col) * blockBytes + b] : (c.zeroFill ? 0 : 0xCD);
                    ASSERT_EQ(expected, got) << c.dw << "x" << c.dh << " block " << col << "," << row;
                }
        for (int i = 0; i < 8; ++i)
            ASSERT_EQ(0xCD, dst[size_t(bx) * by * blockBytes + i]);
    }
}

TEST(ImageOperations, ConvertDXT1ToDXT5KeepsColoursAndMakesThemOpaque)
{
    const int width = 8, height = 8;
    std::vector<UInt8> dxt1 = CompressWithStb(MakeTestPixelsRGBA(width, height, 8), width, height, false);
    // One block in three-colour mode, whose index 3 decodes transparent in DXT1.
    const UInt8 threeColour[8] = { 0x1F, 0x00, 0x00, 0xF8, 0xE4, 0xE4, 0xE4, 0xE4 };
    std::memcpy(dxt1.data() + 8, threeColour, 8);
    // Destination rows of 3 blocks (12 wide); the third block of each row is not written.
    std::vector<UInt8> dxt5(3 * 2 * 16, 0xAB);
    EXPECT_EQ(48, ConvertDXT1ToDXT5(dxt1.data(), width, height, dxt5.data(), 12));
    for (int row = 0; row < 2; ++row)
        for (int b = 0; b < 16; ++b)
            EXPECT_EQ(0xAB, dxt5[row * 48 + 32 + b]);
    std::vector<UInt32> a(64), b(12 * 8);
    DecompressDXT(kTexFormatDXT1, width, height, dxt1.data(), width, height, a.data());
    // Decode the destination's two used blocks of each row.
    for (int row = 0; row < 2; ++row)
        DecompressDXT(kTexFormatDXT5, 8, 4, dxt5.data() + row * 48, 12, 4, b.data() + row * 4 * 12);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const PackedColor32 one = PackedColor32::FromUInt32(a[size_t(y) * width + x]);
            const PackedColor32 five = PackedColor32::FromUInt32(b[size_t(y) * 12 + x]);
            ASSERT_EQ(one.r, five.r) << x << "," << y;
            ASSERT_EQ(one.g, five.g);
            ASSERT_EQ(one.b, five.b);
            ASSERT_EQ(255, five.a) << x << "," << y;
        }
}
}

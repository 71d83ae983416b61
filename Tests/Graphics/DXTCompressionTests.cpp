// DXT compression of images: how edge blocks are filled, block spacing, and the quality of
// a gradient decoded again.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/Graphics/DXTCompression.h"
#include "Runtime/Graphics/TextureFormat.h"

namespace
{
// Gives neighbouring pixels different colours, so a repeated column or row can be told apart. For
// the sizes used here, up to 7 x 5, no channel exceeds 255 and wraps.
std::vector<UInt8> DistinctPixels(int width, int height)
{
    std::vector<UInt8> p(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            UInt8* px = &p[(size_t(y) * width + x) * 4];
            px[0] = UInt8(x * 40);
            px[1] = UInt8(y * 60);
            px[2] = UInt8(255 - x * 30);
            px[3] = UInt8(100 + x * 20 + y * 5);
        }
    return p;
}

// The 16 decoded texels of one block.
std::vector<UInt32> DecodeBlock(const UInt8* block, bool dxt5)
{
    std::vector<UInt32> texels(16);
    // Source and output are both 4 x 4, so texel (x, y) lands at y * 4 + x.
    DecompressDXT(dxt5 ? kTexFormatDXT5 : kTexFormatDXT1, 4, 4, block, 4, 4, texels.data());
    return texels;
}
}

TEST(DXTCompression, OnePixelFillsItsBlock)
{
    // 132, 130, 16 is exact in 5:6:5.
    const UInt8 pixel[4] = { 132, 130, 16, 255 };
    for (bool dxt5 : { false, true })
    {
        // Large enough for either format; DXT1 fills only the first 8 bytes.
        UInt8 block[16];
        CompressImageDXT(1, 1, pixel, block, dxt5, false);
        // The colour survives 5:6:5 without loss, so all 16 texels must equal the pixel exactly,
        // including those outside the 1 x 1 image.
        for (UInt32 texel : DecodeBlock(block, dxt5))
            EXPECT_EQ(0, std::memcmp(&texel, pixel, 4)) << dxt5;
    }
}

TEST(DXTCompression, EdgeBlocksRepeatTheirColumnsAndRows)
{
    struct Case { int width, height; };
    // Both sizes need 2 x 2 blocks. The right-hand blocks have two real columns at width 6 and
    // three at width 7.
    for (const Case c : { Case{ 6, 5 }, Case{ 7, 5 } })
    {
        SCOPED_TRACE(c.width);
        const std::vector<UInt8> pixels = DistinctPixels(c.width, c.height);
        // Four DXT5 blocks of 16 bytes, followed by 16 guard bytes that must keep 0xCD.
        std::vector<UInt8> blocks(4 * 16 + 16, 0xCD);
        CompressImageDXT(c.width, c.height, pixels.data(), blocks.data(), true, false);
        EXPECT_EQ(0xCD, blocks[64]);
        // Blocks are stored row by row: upper right at 16, lower left at 32, lower right at 48.
        const std::vector<UInt32> right = DecodeBlock(&blocks[16], true);
        const std::vector<UInt32> lowerLeft = DecodeBlock(&blocks[32], true);
        const std::vector<UInt32> lowerRight = DecodeBlock(&blocks[48], true);
        for (int row = 0; row < 4; ++row)
        {
            if (c.width == 6)
            {
                // With two real columns the block shows image columns 4, 5, 4, 5.
                EXPECT_EQ(right[row * 4 + 0], right[row * 4 + 2]);
                EXPECT_EQ(right[row * 4 + 1], right[row * 4 + 3]);
            }
            else
            {
                // With three real columns the last one repeats the second, not its neighbour:
                // image columns 4, 5, 6, 5.
                EXPECT_EQ(right[row * 4 + 1], right[row * 4 + 3]);
                EXPECT_NE(right[row * 4 + 2], right[row * 4 + 3]);
            }
            for (int column = 0; column < 4; ++column)
            {
                // Height 5 leaves a single real row in the lower blocks, so every row must equal
                // the first.
                EXPECT_EQ(lowerLeft[column], lowerLeft[row * 4 + column]);
                EXPECT_EQ(lowerRight[column], lowerRight[row * 4 + column]);
            }
        }
    }
}

TEST(DXTCompression, DXT1BlocksAreEightBytesApartAndNothingIsWrittenForNoRows)
{
    std::vector<UInt8> pixels(8 * 4 * 4);
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        // i / 4 is the pixel number and its remainder by 8 the column, so the left block is red
        // and the right one blue.
        const bool left = (i / 4) % 8 < 4;
        pixels[i] = left ? 255 : 0;
        pixels[i + 1] = 0;
        pixels[i + 2] = left ? 0 : 255;
        pixels[i + 3] = 255;
    }
    std::vector<UInt8> blocks(32, 0xCD);
    CompressImageDXT(8, 4, pixels.data(), blocks.data(), false, true);
    // Two DXT1 blocks take 16 bytes; a 16-byte spacing would have overwritten the rest.
    for (size_t i = 16; i < 32; ++i)
        EXPECT_EQ(0xCD, blocks[i]);
    const UInt8 red[4] = { 255, 0, 0, 255 }, blue[4] = { 0, 0, 255, 255 };
    // Any texel would do, as each block has a single colour; 5 is row 1, column 1.
    const UInt32 first = DecodeBlock(&blocks[0], false)[5], second = DecodeBlock(&blocks[8], false)[5];
    EXPECT_EQ(0, std::memcmp(&first, red, 4));
    EXPECT_EQ(0, std::memcmp(&second, blue, 4));

    std::vector<UInt8> untouched(16, 0xCD);
    // Zero and negative heights must both return without writing a block.
    CompressImageDXT(4, 0, pixels.data(), untouched.data(), true, false);
    CompressImageDXT(4, -3, pixels.data(), untouched.data(), true, false);
    EXPECT_EQ(std::vector<UInt8>(16, 0xCD), untouched);
}

TEST(DXTCompression, GradientDecodesAtLeastThirtyDecibels)
{
    const int size = 64;
    std::vector<UInt8> pixels(size * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            UInt8* p = &pixels[(y * size + x) * 4];
            // All channels peak at 63 x 4 = 252, so the gradient never wraps into a hard edge.
            p[0] = UInt8(x * 4);
            p[1] = UInt8(y * 4);
            p[2] = UInt8((x + y) * 2);
            p[3] = 255;
        }
    // 16 x 16 blocks of 8 bytes, 2048 in all.
    std::vector<UInt8> blocks(size / 4 * size / 4 * 8);
    CompressImageDXT(size, size, pixels.data(), blocks.data(), false, false);
    std::vector<UInt32> decoded(size * size);
    ASSERT_TRUE(DecompressDXT(kTexFormatDXT1, size, size, blocks.data(), size, size, decoded.data()));
    double squared = 0;
    for (int i = 0; i < size * size; ++i)
    {
        const UInt8* d = reinterpret_cast<const UInt8*>(&decoded[i]);
        // Alpha is left out, being 255 everywhere; counting it would flatter the result.
        for (int c = 0; c < 3; ++c)
            squared += (double(d[c]) - pixels[i * 4 + c]) * (double(d[c]) - pixels[i * 4 + c]);
    }
    // The squared error is averaged over 64 x 64 x 3 = 12288 samples. The 30 dB limit allows a
    // mean squared error of about 65, roughly 8 steps per channel.
    const double psnr = 10.0 * std::log10(255.0 * 255.0 / (squared / (size * size * 3)));
    EXPECT_GE(psnr, 30.0);
}

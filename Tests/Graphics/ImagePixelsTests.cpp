// Pixel accessors: wrapping, formats, rectangle checks and their messages, DXT reads of
// levels whose width is not a multiple of 4, bilinear sampling.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Graphics/ImagePixels.h"
#include "Tests/Graphics/ImageTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Both texts are searched for as substrings of the log, so a change of wording in the accessors
// breaks these tests. Writing accepts four formats while reading also accepts BGRA32 and DXT, so
// the two lists must not be exchanged.
const char* const kWriteFormatMessage = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8";
const char* const kReadFormatMessage = "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8 or DXT";

int CountLinesWith(const LogCapture& log, const std::string& text)
{
    int n = 0;
    for (const CapturedLine& line : log.Lines())
        n += line.text.find(text) != std::string::npos;
    return n;
}

TEST(ImagePixels, SetImagePixelWrapsOrClampsAndWritesByFormat)
{
    struct Case
    {
        int x, y, clamp;
        int expectedX, expectedY;
    };
    // With clamp 0 a coordinate wraps modulo the side, and a negative one must still land inside:
    // x -5 on width 4 gives 3, y -1 on height 2 gives 1. With clamp 1 it stops at the nearest
    // edge, so 9 becomes 3 and -7 becomes 0. The last case is the lowest int, a multiple of 4 that
    // wraps to 0; negating it on the way would overflow.
    const Case cases[] = {
        { -1, 0, 0, 3, 0 }, { -1, 0, 1, 0, 0 }, { 4, 1, 0, 0, 1 }, { 9, 1, 1, 3, 1 },
        { -4, -1, 0, 0, 1 }, { -5, 2, 0, 3, 0 }, { 2, -7, 1, 2, 0 }, { -2147483647 - 1, 0, 0, 0, 0 },
    };
    for (const Case& c : cases)
    {
        UInt8 memory[4 * 2 * 4] = {};
        ImageReference image(4, 2, 16, kTexFormatRGBA32, memory);
        SetImagePixel(image, c.x, c.y, c.clamp, ColorRGBAf(1, 0.5f, 0, 0.2f));
        // All eight pixels are looked at, not just the target, so a write to a second or wrong
        // place fails too. 0.5 is 127.5 on the byte scale and is stored as 128, which fixes
        // rounding to nearest; 0.2 gives 51.
        for (int i = 0; i < 8; ++i)
        {
            const UInt8* p = memory + i * 4;
            const bool target = i == c.expectedY * 4 + c.expectedX;
            EXPECT_EQ(target ? 255 : 0, p[0]) << c.x << "," << c.y << " clamp " << c.clamp << " pixel " << i;
            EXPECT_EQ(target ? 128 : 0, p[1]);
            EXPECT_EQ(target ? 51 : 0, p[3]);
        }
    }
    const struct { int format; std::vector<UInt8> bytes; } formats[] = {
        { kTexFormatAlpha8, { 51 } }, { kTexFormatRGB24, { 255, 128, 0 } },
        { kTexFormatARGB32, { 51, 255, 128, 0 } }, { kTexFormatRGBA32, { 255, 128, 0, 51 } },
    };
    for (const auto& f : formats)
    {
        UInt8 memory[8] = {};
        ImageReference image(1, 1, 8, f.format, memory);
        SetImagePixel(image, 0, 0, 1, ColorRGBAf(1, 0.5f, 0, 0.2f));
        EXPECT_EQ(0, std::memcmp(f.bytes.data(), memory, f.bytes.size())) << f.format;
    }
}

// Refusals differ by accessor: single reads answer opaque white, rectangle calls return false, and
// the caller's memory stays as it was in both directions.
TEST(ImagePixels, UnsupportedFormatsAreRefusedAndLeaveTheImageUnchanged)
{
    LogCapture log;
    // Sixteen bytes hold one pixel of the widest format written below, four floats. The fill
    // differs from the zero colour passed in, so a write that slipped through would show.
    UInt8 memory[16];
    std::memset(memory, 0x5C, sizeof(memory));
    for (int format : { int(kTexFormatBGRA32), int(kTexFormatRGB565), int(kTexFormatARGBFloat), int(kTexFormatBGR24) })
    {
        ImageReference image(1, 1, 16, format, memory);
        SetImagePixel(image, 0, 0, 0, ColorRGBAf(0, 0, 0, 0));
        const ColorRGBAf c(0, 0, 0, 0);
        EXPECT_FALSE(SetImagePixels(memory, 1, 1, format, 0, 0, 1, 1, 1, &c));
    }
    // Four formats, each with one refused pixel write and one refused rectangle write, log one
    // line per call.
    EXPECT_EQ(8, CountLinesWith(log, kWriteFormatMessage));
    for (UInt8 b : memory)
        EXPECT_EQ(0x5C, b);

    log.Clear();
    for (int format : { int(kTexFormatRGB565), int(kTexFormatARGBFloat), int(kTexFormatETC_RGB4), int(kTexFormatPVRTC_RGB2), int(kTexFormatOpaqueRGB) })
    {
        EXPECT_EQ(PackedColor32(255, 255, 255, 255), GetImagePixel(memory, 1, 1, format, 0, 0, 0)) << format;
        EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), GetImagePixelBilinear(memory, 1, 1, format, 0, 0.5f, 0.5f)) << format;
        ColorRGBAf out[1] = { ColorRGBAf(0.25f, 0.25f, 0.25f, 0.25f) };
        EXPECT_FALSE(GetImagePixels(memory, 1, 1, format, 0, 0, 1, 1, out)) << format;
        EXPECT_EQ(ColorRGBAf(0.25f, 0.25f, 0.25f, 0.25f), out[0]) << format;
    }
    EXPECT_EQ(15, CountLinesWith(log, kReadFormatMessage));
}

TEST(ImagePixels, GetImagePixelByFormat)
{
    const UInt8 bytes[4] = { 10, 20, 30, 40 };
    // One set of four bytes is read under each format, so the expected colours show the channel
    // order directly: BGRA32 takes red from the third byte, 30. Channels that a format lacks come
    // back as 255.
    const struct { int format; PackedColor32 expected; } cases[] = {
        { kTexFormatAlpha8, PackedColor32(255, 255, 255, 10) }, { kTexFormatRGB24, PackedColor32(10, 20, 30, 255) },
        { kTexFormatRGBA32, PackedColor32(10, 20, 30, 40) },    { kTexFormatARGB32, PackedColor32(20, 30, 40, 10) },
        { kTexFormatBGRA32, PackedColor32(30, 20, 10, 40) },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, GetImagePixel(bytes, 1, 1, c.format, 1, 0, 0)) << c.format;
}

TEST(ImagePixels, GetImagePixelsChecksTheRectangle)
{
    std::vector<UInt8> pixels = MakeTestPixelsRGBA(4, 4, 2);
    struct Case
    {
        int x, y, w, h;
        const char* message;
    };
    // One message is expected per call even when both axes fail: x 3, y 2, 2 wide and 3 high
    // breaks x with 3 + 2 and y with 2 + 3, and the y text is the one reported. 2147483647 + 1
    // does not fit in int; a wrapped sum would be negative and pass a plain comparison with 4.
    const Case cases[] = {
        { -1, -1, 1, 1, "Texture rectangle is out of bounds (-1 < 0)" },
        { -2, -1, 1, 1, "Texture rectangle is out of bounds (-1 < 0)" }, // the y message replaces the x one
        { -2, 0, 1, 1, "Texture rectangle is out of bounds (-2 < 0)" },
        { 3, 0, 2, 1, "Texture rectangle is out of bounds (3 + 2 > 4)" },
        { 3, 2, 2, 3, "Texture rectangle is out of bounds (2 + 3 > 4)" },
        { 2147483647, 0, 1, 1, "Texture rectangle is out of bounds (2147483647 + 1 > 4)" },
        { 0, 0, 0, 1, "Width and height must be positive" },
        { 0, 0, 1, -1, "Width and height must be positive" },
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        const ColorRGBAf untouched(0.125f, 0.25f, 0.375f, 0.5f);
        ColorRGBAf out[16];
        // A recognisable colour in all sixteen slots reveals output written before the refusal.
        std::fill(out, out + 16, untouched);
        EXPECT_FALSE(GetImagePixels(pixels.data(), 4, 4, kTexFormatRGBA32, c.x, c.y, c.w, c.h, out));
        std::vector<CapturedLine> lines = log.Lines();
        ASSERT_EQ(1u, lines.size()) << c.x << "," << c.y;
        EXPECT_NE(std::string::npos, lines[0].text.find(c.message)) << lines[0].text;
        for (const ColorRGBAf& c : out)
            ASSERT_EQ(untouched, c);
    }
    // A valid rectangle, row-major from row y up, bytes / 255.
    ColorRGBAf out[4];
    // The caller's array is packed to the rectangle's own width: element 2 is x 1, y 3, whose red
    // is source byte (3 * 4 + 1) * 4 = 52.
    ASSERT_TRUE(GetImagePixels(pixels.data(), 4, 4, kTexFormatRGBA32, 1, 2, 2, 2, out));
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i)
            for (int c = 0; c < 4; ++c)
                EXPECT_FLOAT_EQ(pixels[((2 + j) * 4 + 1 + i) * 4 + c] / 255.0f, out[j * 2 + i][c]);
}

TEST(ImagePixels, SetImagePixelsChecksAndWrites)
{
    struct Case
    {
        int format, x, y, w, h, count;
        const char* message;
    };
    // 65536 * 65536 is 2^32, which becomes 0 in 32 bits and would satisfy the count, so the
    // product has to be compared in a wider type. That rectangle is also far outside the 4 x 4
    // image, yet the array size message is expected: the size check comes before the bounds check.
    // Likewise 2147483647 + 2 must not wrap into range.
    const Case cases[] = {
        { kTexFormatDXT1, 0, 0, 1, 1, 1, kWriteFormatMessage },
        { kTexFormatRGBA32, 0, 0, 0, 2, 4, "Width and height must be positive" },
        { kTexFormatRGBA32, 0, 0, 2, 2, 3, "Array size must be at least width*height" },
        { kTexFormatRGBA32, 0, 0, 65536, 65536, 2147483647, "Array size must be at least width*height" },
        { kTexFormatRGBA32, -1, 0, 2, 2, 4, "Texture rectangle is out of bounds" },
        { kTexFormatRGBA32, 3, 3, 2, 2, 4, "Texture rectangle is out of bounds" },
        { kTexFormatRGBA32, 2147483647, 0, 2, 2, 4, "Texture rectangle is out of bounds" },
        { kTexFormatBGRA32, 0, 0, 2, 2, 4, kWriteFormatMessage },
    };
    const ColorRGBAf colours[4] = { ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 0.5f), ColorRGBAf(0, 0, 1, 0), ColorRGBAf(0.2f, 0.4f, 0.6f, 0.8f) };
    for (const Case& c : cases)
    {
        LogCapture log;
        UInt8 memory[64];
        std::memset(memory, 0x77, sizeof(memory));
        // The array really holds four colours whatever count says, so a refusal must come before
        // the colours are read.
        EXPECT_FALSE(SetImagePixels(memory, 4, 4, c.format, c.x, c.y, c.w, c.h, c.count, colours));
        std::vector<CapturedLine> lines = log.Lines();
        ASSERT_EQ(1u, lines.size()) << c.message;
        EXPECT_NE(std::string::npos, lines[0].text.find(c.message)) << lines[0].text;
        for (UInt8 b : memory)
            ASSERT_EQ(0x77, b) << c.message;
    }
    UInt8 memory[4 * 4 * 3];
    std::memset(memory, 0, sizeof(memory));
    // Colour k goes to column 2 + k % 2, row 1 + k / 2: the last one lands at byte ((1 + 1) * 4 +
    // 2 + 1) * 3 = 33 as 51, 102, 153, its alpha dropped.
    ASSERT_TRUE(SetImagePixels(memory, 4, 4, kTexFormatRGB24, 2, 1, 2, 2, 4, colours));
    const int expected[4][3] = { { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 }, { 51, 102, 153 } };
    for (int k = 0; k < 4; ++k)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(expected[k][c], memory[((1 + k / 2) * 4 + 2 + k % 2) * 3 + c]) << k;
    EXPECT_EQ(0, memory[0]);
}

// DXT1 levels 6 and 10 pixels wide store 2 and 3 blocks per row: every pixel read back
// through the accessors equals the decoded image.
TEST(ImagePixels, DXTReadsAddressBlocksOfLevelsNotAMultipleOfFour)
{
    for (int width : { 6, 10, 3 })
        for (int format : { int(kTexFormatDXT1), int(kTexFormatDXT5) })
        {
            const int height = 7;
            const std::vector<UInt8> rgba = MakeTestPixelsRGBA(width, height, UInt32(width));
            const std::vector<UInt8> blocks = CompressWithStb(rgba, width, height, format == kTexFormatDXT5);
            // The decoder is given whole blocks to write: 6 x 7 is decoded into 8 x 8. Rows of
            // decoded are therefore paddedW apart, while those of all are width apart; mixing the
            // two indices would compare different pixels.
            const int paddedW = (width + 3) & ~3, paddedH = (height + 3) & ~3;
            std::vector<UInt32> decoded(size_t(paddedW) * paddedH);
            ASSERT_TRUE(DecompressDXT(format, width, height, blocks.data(), paddedW, paddedH, decoded.data()));
            std::vector<ColorRGBAf> all(size_t(width) * height);
            ASSERT_TRUE(GetImagePixels(blocks.data(), width, height, format, 0, 0, width, height, all.data()));
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                {
                    const PackedColor32 expected = PackedColor32::FromUInt32(decoded[size_t(y) * paddedW + x]);
                    ASSERT_EQ(expected, GetImagePixel(blocks.data(), width, height, format, 1, x, y)) << width << " wide at " << x << "," << y;
                    ASSERT_EQ(expected, PackedColor32(all[size_t(y) * width + x])) << width << " wide at " << x << "," << y;
                    ColorRGBAf one;
                    ASSERT_TRUE(GetImagePixels(blocks.data(), width, height, format, x, y, 1, 1, &one));
                    ASSERT_EQ(expected, PackedColor32(one));
                }
            // A sub-rectangle that starts and ends inside blocks.
            if (width >= 6)
            {
                // Columns 3 to 5 and rows 1 to 5 cross a block border on both axes: column 3 is in
                // the first block, 4 and 5 in the second. An image 3 wide has no column 3, hence
                // the condition.
                std::vector<ColorRGBAf> part(3 * 5);
                ASSERT_TRUE(GetImagePixels(blocks.data(), width, height, format, 3, 1, 3, 5, part.data()));
                for (int j = 0; j < 5; ++j)
                    for (int i = 0; i < 3; ++i)
                        ASSERT_EQ(PackedColor32::FromUInt32(decoded[size_t(1 + j) * paddedW + 3 + i]), PackedColor32(part[j * 3 + i]));
            }
        }
}

TEST(ImagePixels, LargeDXTRectanglesUseAHeapBuffer)
{
    // 2048 pixels decode to 8192 bytes. Both sides are multiples of 4, so decoded rows carry no
    // padding and one index serves both arrays.
    const int width = 64, height = 32;
    const std::vector<UInt8> blocks = CompressWithStb(MakeTestPixelsRGBA(width, height, 4), width, height, false);
    std::vector<UInt32> decoded(size_t(width) * height);
    DecompressDXT(kTexFormatDXT1, width, height, blocks.data(), width, height, decoded.data());
    std::vector<ColorRGBAf> all(size_t(width) * height);
    ASSERT_TRUE(GetImagePixels(blocks.data(), width, height, kTexFormatDXT1, 0, 0, width, height, all.data()));
    for (size_t i = 0; i < all.size(); ++i)
        ASSERT_EQ(PackedColor32::FromUInt32(decoded[i]), PackedColor32(all[i])) << i;
}

TEST(ImagePixels, BilinearSampling)
{
    // 2 x 2 RGBA32: red channel 0, 100, 200, 250 (rows bottom up); other channels fixed.
    const UInt8 pixels[16] = { 0, 1, 2, 3, 100, 1, 2, 3, 200, 1, 2, 3, 250, 1, 2, 3 };
    const ColorRGBAf first = GetImagePixelBilinear(pixels, 2, 2, kTexFormatRGBA32, 0, 0.0f, 0.0f);
    EXPECT_EQ(ColorRGBAf(0, 1 / 255.0f, 2 / 255.0f, 3 / 255.0f), first);
    struct Case
    {
        float u, v;
        int clamp;
        double red;
    };
    // u and v are multiplied by the side with no half pixel shift: u 0.25 on width 2 is 0.5,
    // midway between columns 0 and 1. At 0.5, 0.5 the position is 1, 1 with zero weights for the
    // neighbours, which gives the last pixel.
    const Case cases[] = {
        { 0.25f, 0.0f, 1, 50 },                     // fx = 0.5 between 0 and 100
        { 0.25f, 0.25f, 1, (50 + 225) / 2.0 },      // bottom 50, top 225
        { 0.75f, 0.0f, 1, 100 },                    // beyond the last column: clamped
        { 0.75f, 0.0f, 0, 50 },                     // repeated: between 100 and 0
        { -0.25f, 0.0f, 0, 50 },                    // ix = -1 wraps to column 1: between 100 and 0
        { 0.5f, 0.5f, 1, 250 },
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.red / 255.0, GetImagePixelBilinear(pixels, 2, 2, kTexFormatRGBA32, c.clamp, c.u, c.v).r, 1e-5)
            << c.u << "," << c.v << " clamp " << c.clamp;

    // DXT: inside samples read a 2 x 2 rectangle, edge samples single pixels; both agree with the decode.
    const int width = 8, height = 8;
    const std::vector<UInt8> blocks = CompressWithStb(MakeTestPixelsRGBA(width, height, 6), width, height, true);
    std::vector<UInt32> decoded(64);
    DecompressDXT(kTexFormatDXT5, width, height, blocks.data(), width, height, decoded.data());
    // On a side of 8, 0.3 gives position 2.4 with both neighbours inside, and 0.95 gives 7.6,
    // whose right and upper neighbours would be 8 and are clamped to 7.
    for (float u : { 0.3f, 0.95f })
    {
        const float fx = u * width, fy = u * height;
        const int ix = int(fx), iy = int(fy);
        const float tx = fx - ix, ty = fy - iy;
        auto at = [&](int x, int y) { return PackedColor32::FromUInt32(decoded[size_t(y < height ? y : height - 1) * width + (x < width ? x : width - 1)]); };
        const ColorRGBAf got = GetImagePixelBilinear(blocks.data(), width, height, kTexFormatDXT5, 1, u, u);
        for (int ch = 0; ch < 4; ++ch)
        {
            // Mixed along x in the two rows, then along y, in byte units; the division by 255
            // comes last.
            const double bottom = at(ix, iy)[ch] * (1 - tx) + at(ix + 1, iy)[ch] * tx;
            const double top = at(ix, iy + 1)[ch] * (1 - tx) + at(ix + 1, iy + 1)[ch] * tx;
            EXPECT_NEAR((bottom * (1 - ty) + top * ty) / 255.0, got[ch], 1e-5) << u << " ch " << ch;
        }
    }
}
}

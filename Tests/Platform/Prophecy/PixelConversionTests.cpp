// The conversion kit's channel arithmetic: widening by bit replication, narrowing with
// rounding, absent channels, float channels.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Platform/Prophecy/PixelConversion.h"

using namespace Prophecy;

namespace
{
const PixelFormat kRGBA8(32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000, kPixelFormatPacked);
const PixelFormat kRGB565(16, 0xF800, 0x07E0, 0x001F, 0, kPixelFormatPacked);
const PixelFormat kARGB4(16, 0x0F00, 0x00F0, 0x000F, 0xF000, kPixelFormatPacked);
const PixelFormat kAlpha8(8, 0, 0, 0, 0xFF, kPixelFormatAlphaOnly);
const PixelFormat kFloatARGB(128, 1, 2, 3, 0, kPixelFormatFloat);

TEST(PixelConversion, EveryRGB565ValueSurvivesAWiderLayout)
{
    std::vector<uint16_t> source(65536), back(65536);
    for (int i = 0; i < 65536; ++i)
        source[i] = uint16_t(i);
    std::vector<uint8_t> wide(65536 * 4);
    ConvertRow(kRGB565, source.data(), kRGBA8, wide.data(), 65536);
    ConvertRow(kRGBA8, wide.data(), kRGB565, back.data(), 65536);
    EXPECT_EQ(source, back);
    // 5 bits of 31 replicate to 255, 6 bits of 1 to 4 (000001 -> 00000100), alpha absent reads opaque.
    EXPECT_EQ(255, wide[0xF800 * 4 + 0]);
    EXPECT_EQ(4, wide[0x0020 * 4 + 1]);
    EXPECT_EQ(255, wide[0x1234 * 4 + 3]);
}

TEST(PixelConversion, NarrowingRoundsToTheNearestLevel)
{
    // Every 8-bit value through a 4-bit channel comes back as the nearest multiple of 17.
    std::vector<uint8_t> source(256 * 4), back(256 * 4);
    for (int v = 0; v < 256; ++v)
        for (int c = 0; c < 4; ++c)
            source[v * 4 + c] = uint8_t(v);
    std::vector<uint16_t> narrow(256);
    ConvertRow(kRGBA8, source.data(), kARGB4, narrow.data(), 256);
    ConvertRow(kARGB4, narrow.data(), kRGBA8, back.data(), 256);
    for (int v = 0; v < 256; ++v)
    {
        const int nearest = ((v * 15 + 127) / 255) * 17;
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(nearest, back[v * 4 + c]) << v;
    }
}

TEST(PixelConversion, AlphaOnlyAndFloatLayouts)
{
    const uint8_t alpha[2] = { 0x40, 0xC0 };
    uint8_t rgba[8];
    ConvertRow(kAlpha8, alpha, kRGBA8, rgba, 2);
    const uint8_t expected[8] = { 255, 255, 255, 0x40, 255, 255, 255, 0xC0 };
    EXPECT_EQ(0, std::memcmp(rgba, expected, 8));
    uint8_t alphaBack[2] = {};
    ConvertRow(kRGBA8, rgba, kAlpha8, alphaBack, 2);
    EXPECT_EQ(0, std::memcmp(alpha, alphaBack, 2));

    // Float channels in the order a, r, g, b; out-of-range values clamp.
    const float floats[4] = { 0.5f, 1.0f, -2.0f, 0.25f };
    uint8_t bytes[4];
    ConvertRow(kFloatARGB, floats, kRGBA8, bytes, 1);
    EXPECT_EQ(255, bytes[0]);
    EXPECT_EQ(0, bytes[1]);
    EXPECT_EQ(64, bytes[2]); // 0.25 x 255 = 63.75
    EXPECT_EQ(128, bytes[3]);
    float back[4];
    ConvertRow(kRGBA8, bytes, kFloatARGB, back, 1);
    EXPECT_FLOAT_EQ(128 / 255.0f, back[0]);
    EXPECT_FLOAT_EQ(1.0f, back[1]);
    EXPECT_FLOAT_EQ(0.0f, back[2]);
    EXPECT_FLOAT_EQ(64 / 255.0f, back[3]);
}

// Layouts of whole-byte channels convert by moving bytes; the result must equal the
// general path through 16-bit channels for every pair.
TEST(PixelConversion, ByteLayoutsConvertLikeTheGeneralPath)
{
    const PixelFormat layouts[] = {
        kRGBA8, kAlpha8,
        PixelFormat(32, 0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF, kPixelFormatPacked), // a, r, g, b
        PixelFormat(32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, kPixelFormatPacked), // b, g, r, a
        PixelFormat(24, 0x0000FF, 0x00FF00, 0xFF0000, 0, kPixelFormatPacked),                // r, g, b
        PixelFormat(24, 0xFF0000, 0x00FF00, 0x0000FF, 0, kPixelFormatPacked),                // b, g, r
        PixelFormat(16, 0x00FF, 0, 0, 0xFF00, kPixelFormatPacked),                           // r, a: no g or b
    };
    const int count = 37;
    std::vector<uint8_t> source(count * 4);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t(i * 53 + 7);
    for (const PixelFormat& from : layouts)
        for (const PixelFormat& to : layouts)
        {
            std::vector<uint8_t> direct(count * 4 + 1, 0xEE), general(count * 4 + 1, 0xEE);
            std::vector<uint16_t> channels(count * 4);
            ConvertRow(from, source.data(), to, direct.data(), count);
            UnpackRow(from, source.data(), channels.data(), count);
            PackRow(to, channels.data(), general.data(), count);
            ASSERT_EQ(general, direct) << from.bitsPerPixel << " bits to " << to.bitsPerPixel << " bits";
        }
    // Four-byte layouts go four pixels at a time: every length and start gives what the
    // general path gives, and nothing past the row is written. (A layout to itself is a plain
    // copy, unused bits included.)
    const PixelFormat wide[] = {kRGBA8, layouts[2], layouts[3],
                                PixelFormat(32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0, kPixelFormatPacked)}; // r, g, b, unused
    for (const PixelFormat& from : wide)
        for (const PixelFormat& to : wide)
        {
            if (&from == &to)
                continue;
            for (int n : {0, 1, 3, 4, 5, 8, 31, 33})
                for (int offset : {0, 1, 3})
                {
                    std::vector<uint8_t> direct(size_t(n) * 4 + 8, 0xEE), general(size_t(n) * 4 + 8, 0xEE);
                    std::vector<uint16_t> channels(size_t(n) * 4 + 4);
                    ConvertRow(from, source.data() + offset, to, direct.data() + offset, n);
                    UnpackRow(from, source.data() + offset, channels.data(), n);
                    PackRow(to, channels.data(), general.data() + offset, n);
                    ASSERT_EQ(general, direct) << n << " pixels at " << offset;
                }
        }
    // Absent alpha reads opaque: RGB24 to RGBA32.
    const uint8_t rgb[3] = { 1, 2, 3 };
    uint8_t rgba[4];
    ConvertRow(layouts[4], rgb, kRGBA8, rgba, 1);
    EXPECT_EQ(255, rgba[3]);
}
}

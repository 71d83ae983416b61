/*
 * Pins the packed 8-bit colour type and the gamma conversions to fixed results. Raw bytes, words
 * and floats go into PackedColor32 and come back as four channels or one 32-bit word, so a change
 * of layout or rounding shows up at once. Blend and multiply must match to the bit, while the
 * curve checks mix exact comparison with small tolerances. The tests share no state, so their
 * order does not matter.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Math/PackedColor32.h"

TEST(PackedColor32, ByteOrderIsRGBAInMemory)
{
    const unsigned char stored[4] = {0x11, 0x22, 0x33, 0x44};
    PackedColor32 c;
    std::memcpy(&c, stored, 4);
    EXPECT_EQ(0x11, c.r);
    EXPECT_EQ(0x22, c.g);
    EXPECT_EQ(0x33, c.b);
    EXPECT_EQ(0x44, c.a);
    // Red is the lowest byte of the word, which agrees with the memory order above on a
    // little-endian machine.
    EXPECT_EQ(0x44332211u, c.GetUInt32());
    EXPECT_EQ(c, PackedColor32::FromUInt32(0x44332211u));
}

TEST(PackedColor32, FromFloatColourUsesNormalizedToByte)
{
    // 0.5 packs to 128 because 0.5 * 255 + 0.5 = 128. The channels outside 0..1 clamp to 0 and 255
    // instead of wrapping.
    PackedColor32 c(ColorRGBAf(0.5f, -3.0f, 7.0f, 1.0f / 255.0f));
    EXPECT_EQ(PackedColor32(128, 0, 255, 1), c);
}

TEST(ColorSpaceConversion, MatchesDoublePrecisionReference)
{
    // Reference: the same formulas with the float constants, power in double.
    auto gammaToLinear = [](float x) -> float {
        double c = (double)0.04045f;
        // The comparison runs in double, so the input 0.04045f equals the widened threshold and
        // stays on the linear segment, while 0.0405f takes the power curve.
        if (x <= c) return (float)(x / 12.92f);
        if (x < 1.0f) return (float)std::pow((double)((x + 0.055f) / 1.055f), (double)2.4f);
        return (float)std::pow((double)x, (double)2.4f);
    };
    const float inputs[] = {0.0f, 0.01f, 0.04045f, 0.0405f, 0.2f, 0.5f, 0.99f, 1.0f, 1.5f};
    for (float x : inputs)
        EXPECT_EQ(gammaToLinear(x), GammaToLinearSpace(x)) << x;
    EXPECT_EQ(1.0f, GammaToLinearSpace(1.0f));
    EXPECT_FLOAT_EQ(0.01f / 12.92f, GammaToLinearSpace(0.01f));
    // 0.5 -> ((0.555/1.055)^2.4 = 0.21404114...
    EXPECT_NEAR(0.21404114, GammaToLinearSpace(0.5f), 1e-6);

    EXPECT_EQ(0.0f, LinearToGammaSpace(-1.0f));
    EXPECT_EQ(0.0f, LinearToGammaSpace(0.0f));
    EXPECT_FLOAT_EQ(0.001f * 12.92f, LinearToGammaSpace(0.001f));
    // 1.055 * 0.5^0.41666 - 0.055 = 0.735357...
    EXPECT_NEAR(1.055 * std::pow(0.5, (double)0.41666f) - 0.055, LinearToGammaSpace(0.5f), 1e-6);
    // 1.055f - 0.055f in double is 0.99999994784, which rounds to the float just below 1.
    EXPECT_NEAR(1.0f, LinearToGammaSpace(1.0f), 1e-7f);
    // Above 1 the curve is a plain power, without the 1.055 scale and the 0.055 offset.
    EXPECT_FLOAT_EQ((float)std::pow(2.0, (double)0.41666f), LinearToGammaSpace(2.0f));
    // Round trip within rounding.
    for (float x = 0.0f; x <= 1.0f; x += 0.0625f)
        EXPECT_NEAR(x, LinearToGammaSpace(GammaToLinearSpace(x)), 1e-4f) << x;
}

TEST(PackedColor32, LerpAndMultiplyAreBitExact)
{
    // Expected values worked per channel: a + ((b - a)·w >> 8) in wrapping arithmetic.
    const struct { UInt32 a, b, w, lerp; } cases[] = {
        {0x00000000u, 0xFFFFFFFFu, 128, 0x7F7F7F7Fu},
        {0x00000000u, 0xFFFFFFFFu, 256, 0xFFFFFFFFu},
        {0x12345678u, 0x12345678u, 77, 0x12345678u},
        {0xFF00FF00u, 0x00FF00FFu, 0, 0xFF00FF00u},
        {0xFF00FF00u, 0x00FF00FFu, 64, 0xBF3FBF3Fu},
        {0x80402010u, 0x10204080u, 192, 0x2C283864u},
    };
    // Falling channels round down, not toward zero: for 0xFF to 0x00 at w = 64, -255 * 64 >> 8 is
    // -64, giving 0xBF, while the rising channel gains 63, giving 0x3F.
    for (const auto& c : cases)
        EXPECT_EQ(c.lerp, LerpColor32(PackedColor32::FromUInt32(c.a), PackedColor32::FromUInt32(c.b), c.w).GetUInt32())
            << std::hex << c.a << " " << c.b << " " << std::dec << c.w;

    // White keeps the colour: (255 + 1)·c >> 8 = c; black gives c >> 8 = 0.
    const PackedColor32 c = PackedColor32::FromUInt32(0x80FF4001u);
    EXPECT_EQ(c, MultiplyColor32(PackedColor32(255, 255, 255, 255), c));
    EXPECT_EQ(0u, MultiplyColor32(PackedColor32(0, 0, 0, 0), c).GetUInt32());
    // (0x80 + 1)·0x40 >> 8 = 0x20; (0x7F + 1)·0xFF >> 8 = 0x7F.
    EXPECT_EQ(PackedColor32(0x7F, 0x20, 0x00, 0x00),
              MultiplyColor32(PackedColor32(0x7F, 0x80, 0x10, 0x00), PackedColor32(0xFF, 0x40, 0x01, 0x80)));
}

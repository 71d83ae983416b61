/*
 * Checks small numeric helpers at their edges: rounding to bytes and words, clamping, wrapping,
 * limited steps, easing, rectangle intersection and a bit-field upgrade. Each test feeds literal
 * inputs and compares with values worked by hand, so the boundaries and out-of-range inputs matter
 * more than the ordinary ones. No fixture or shared state links the tests.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "Runtime/Math/BitField.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/SmoothStep.h"

TEST(FloatConversion, NormalizedToByteAndWordRoundAndClamp)
{
    // NaN fails every ordered comparison, so a clamp written carelessly could let it through; both
    // conversions must turn it into 0.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each row serves both widths. For 0.25, 0.25 * 255 + 0.5 = 64.25 gives 64, and 0.25 * 65535 +
    // 0.5 = 16384.25 gives 16384.
    struct Case { float f; int byteValue; int wordValue; } cases[] = {
        {0.5f, 128, 32768}, {-3.0f, 0, 0}, {7.0f, 255, 65535}, {0.0f, 0, 0}, {1.0f, 255, 65535},
        {1.0f / 255.0f, 1, 257}, {0.25f, 64, 16384}, {nan, 0, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.byteValue, NormalizedToByte(c.f)) << c.f;
        EXPECT_EQ(c.wordValue, NormalizedToWord(c.f)) << c.f;
    }
}

TEST(FloatConversion, ScalarHelpers)
{
    EXPECT_TRUE(CompareApproximately(1.0f, 1.000001f, 0.00001f));
    EXPECT_FALSE(CompareApproximately(0.0f, 0.5f, 0.5f)); // strict
    EXPECT_EQ(2.0f, clamp(5.0f, 0.0f, 2.0f));
    EXPECT_EQ(0.0f, clamp(-5.0f, 0.0f, 2.0f));
    EXPECT_EQ(1.5f, clamp(1.5f, 0.0f, 2.0f));
    // The range is half-open: 2.0 in 0..2 wraps to 0, and -0.5 wraps upward to 1.5 instead of
    // staying negative.
    struct RepeatCase { float t, begin, end, expected; } repeats[] = {
        {5.5f, 0.0f, 2.0f, 1.5f}, {-0.5f, 0.0f, 2.0f, 1.5f}, {2.0f, 0.0f, 2.0f, 0.0f}, {7.0f, 3.0f, 5.0f, 3.0f}, {4.25f, 3.0f, 5.0f, 4.25f},
        {9.0f, 3.0f, 3.0f, 3.0f}, {-1.0f, 3.0f, 3.0f, 3.0f}, // an empty range gives its begin
    };
    for (const RepeatCase& r : repeats)
        EXPECT_FLOAT_EQ(r.expected, Repeat(r.t, r.begin, r.end)) << r.t;
    // The arguments are value, target and largest step. 1 moves by 2 to 3, but 9 stops at 10
    // because the target is nearer than the step.
    EXPECT_EQ(3.0f, ClampedMove(1.0f, 10.0f, 2.0f));
    EXPECT_EQ(10.0f, ClampedMove(9.0f, 10.0f, 2.0f));
    EXPECT_EQ(-1.0f, ClampedMove(1.0f, -10.0f, 2.0f));
    EXPECT_EQ(-9.5f, ClampedMove(-9.0f, -9.5f, 2.0f));
}

TEST(SmoothStep, ClampsAndEases)
{
    EXPECT_EQ(2.0f, SmoothStep(2.0f, 6.0f, -1.0f));
    EXPECT_EQ(2.0f, SmoothStep(2.0f, 6.0f, 0.0f));
    EXPECT_EQ(6.0f, SmoothStep(2.0f, 6.0f, 1.0f));
    EXPECT_EQ(6.0f, SmoothStep(2.0f, 6.0f, 3.0f));
    EXPECT_EQ(4.0f, SmoothStep(2.0f, 6.0f, 0.5f));
    // s(0.25) = 3/16 - 2/64 = 0.15625
    EXPECT_FLOAT_EQ(2.0f + 4.0f * 0.15625f, SmoothStep(2.0f, 6.0f, 0.25f));
}

TEST(Rectf, DefaultIsZeroAndClampIntersects)
{
    EXPECT_EQ(Rectf(0, 0, 0, 0), Rectf());
    Rectf a(0, 0, 10, 10);
    // The other rectangle spans x 5..15 and y -5..3, so the overlap is x 5..10 and y 0..3, stored
    // as a position plus a size.
    a.Clamp(Rectf(5, -5, 10, 8));
    EXPECT_EQ(Rectf(5, 0, 5, 3), a);
    Rectf disjoint(0, 0, 1, 1);
    // Without overlap the right edge, 1, lies left of the new x, 5; the size must become 0 rather
    // than -4.
    disjoint.Clamp(Rectf(5, 5, 1, 1));
    EXPECT_EQ(5.0f, disjoint.x);
    EXPECT_EQ(0.0f, disjoint.width);
    EXPECT_EQ(0.0f, disjoint.height);
}

TEST(BitField, Version1WidensBit5)
{
    // Bit 5 is copied into the upper sixteen bits and stays set itself; without it the value
    // passes through unchanged.
    EXPECT_EQ(0xFFFF0020u, BitField::UpgradeVersion1Bits(0x20u));
    EXPECT_EQ(0x0000001Fu, BitField::UpgradeVersion1Bits(0x1Fu));
    EXPECT_EQ(0xFFFF1021u, BitField::UpgradeVersion1Bits(0x00001021u | 0x20u));
}

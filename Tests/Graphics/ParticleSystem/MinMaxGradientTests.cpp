// Gradients for particles: the merged-key table's integer evaluation and the four modes.
#include <gtest/gtest.h>
#include <cstdlib>
#include "Runtime/Graphics/ParticleSystem/MinMaxGradient.h"
#include "Runtime/Math/Random.h"

namespace MinMaxGradientTestsLocal
{
GradientNEW TwoKeyGradient(const ColorRGBAf& a, const ColorRGBAf& b)
{
    GradientNEW g;
    const GradientColorKey colors[2] = {GradientColorKey(a, 0), GradientColorKey(b, 1)};
    const GradientAlphaKey alphas[2] = {GradientAlphaKey(a.a, 0), GradientAlphaKey(b.a, 1)};
    g.SetKeys(colors, 2, alphas, 2);
    return g;
}

// Colour and alpha keys at random times, or (sharedTimes) both at the same times.
GradientNEW RandomGradient(Rand& r, bool sharedTimes)
{
    GradientColorKey colors[8];
    GradientAlphaKey alphas[8];
    const int nc = RandomIntRange(r, 2, 9);
    const int na = sharedTimes ? nc : RandomIntRange(r, 2, 9);
    for (int i = 0; i < nc; ++i)
        colors[i] = GradientColorKey(ColorRGBAf(r.GetFloat(), r.GetFloat(), r.GetFloat(), 1), r.GetFloat());
    for (int i = 0; i < na; ++i)
        alphas[i] = GradientAlphaKey(r.GetFloat(), sharedTimes ? colors[i].time : r.GetFloat());
    GradientNEW g;
    g.SetKeys(colors, nc, alphas, na);
    return g;
}
}

using namespace MinMaxGradientTestsLocal;

TEST(OptimizedGradient, HalfWayBetweenBlackAndWhiteIs7F)
{
    const OptimizedGradient opt(TwoKeyGradient(ColorRGBAf(0, 0, 0, 0), ColorRGBAf(1, 1, 1, 1)));
    ASSERT_EQ(2u, opt.count);
    EXPECT_EQ(257u, opt.reciprocals[1]);  // 0x1000000 / 65535 + 1
    EXPECT_EQ(0x7F7F7F7Fu, opt.Evaluate(0.5f).GetUInt32());
    EXPECT_EQ(0x00000000u, opt.Evaluate(-3.0f).GetUInt32());
    EXPECT_EQ(0xFFFFFFFFu, opt.Evaluate(2.0f).GetUInt32());
    // Without two keys the table answers white.
    EXPECT_EQ(0xFFFFFFFFu, OptimizedGradient().Evaluate(0.5f).GetUInt32());
}

TEST(OptimizedGradient, MatchesTheGradientWithinItsRoundingSteps)
{
    // With colour and alpha keys at the same times the table holds the keys themselves and
    // differs by at most one step of 8-bit rounding. Otherwise each channel also gets the
    // other set's times as table entries, whose colours are rounded once more: two steps.
    Rand r(4242);
    for (int i = 0; i < 120; ++i)
    {
        const bool shared = i % 2 == 0;
        const GradientNEW g = RandomGradient(r, shared);
        const OptimizedGradient opt(g);
        for (int s = 0; s <= 64; ++s)
        {
            const float t = s / 64.0f;
            const PackedColor32 a = g.Evaluate(t), b = opt.Evaluate(t);
            for (int c = 0; c < 4; ++c)
                EXPECT_LE(std::abs(int(a[c]) - int(b[c])), shared ? 1 : 2) << i << " t " << t << " channel " << c;
        }
    }
}

TEST(MinMaxGradient, ModesPickColoursAndGradients)
{
    MinMaxGradient m;
    EXPECT_EQ(0xFFFFFFFFu, m.Evaluate(0.3f, 100).GetUInt32());
    m.minColor = PackedColor32(0, 0, 0, 0);
    m.maxColor = PackedColor32(200, 100, 0, 255);
    m.maxGradient = TwoKeyGradient(ColorRGBAf(0, 0, 0, 1), ColorRGBAf(1, 0, 0, 1));
    m.minGradient = TwoKeyGradient(ColorRGBAf(0, 1, 0, 1), ColorRGBAf(0, 1, 0, 1));
    const struct { int mode; float t; UInt32 w; PackedColor32 expected; } cases[] = {
        {kMMGColor, 0.7f, 0, PackedColor32(200, 100, 0, 255)},
        {kMMGGradient, 1.0f, 0, PackedColor32(255, 0, 0, 255)},
        {kMMGRandomBetweenTwoColors, 0.0f, 128, PackedColor32(100, 50, 0, 127)},
        {kMMGRandomBetweenTwoGradients, 1.0f, 0, PackedColor32(0, 255, 0, 255)},
        {kMMGRandomBetweenTwoGradients, 1.0f, 256, PackedColor32(255, 0, 0, 255)},
    };
    for (const auto& c : cases)
    {
        m.minMaxState = SInt16(c.mode);
        EXPECT_EQ(c.expected, m.Evaluate(c.t, c.w)) << c.mode << " " << c.w;
    }
    // The optimized pair blends the same way: [1] (min) towards [0] (max).
    m.minMaxState = kMMGRandomBetweenTwoGradients;
    OptimizedMinMaxGradient pair;
    m.InitializeOptimized(pair);
    EXPECT_EQ(PackedColor32(127, 127, 0, 255), EvaluateTwoOptimizedGradients(pair, 1.0f, 128));
    EXPECT_EQ(m.Evaluate(1.0f, 128), EvaluateTwoOptimizedGradients(pair, 1.0f, 128));
}

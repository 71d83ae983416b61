// MinMaxCurve and its closed forms: which curves optimise or fit the polynomial form, the
// segment choice, the integrals against Simpson quadrature and the range searches.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>
#include "Runtime/Graphics/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Math/Random.h"

namespace MinMaxCurveTestsLocal
{
KeyframeFloat Key(float t, float v, float inSlope = 0, float outSlope = 0)
{
    KeyframeFloat k(t, v);
    k.inSlope = inSlope;
    k.outSlope = outSlope;
    return k;
}

AnimationCurve Curve(const std::vector<KeyframeFloat>& keys)
{
    AnimationCurve c;
    c.SetKeys(keys.data(), int(keys.size()));
    return c;
}

MinMaxCurve CurveMode(const AnimationCurve& max, float scalar, int mode = kMMCCurve,
                      const AnimationCurve* min = nullptr)
{
    MinMaxCurve c;
    c.maxCurve = max;
    if (min != nullptr)
        c.minCurve = *min;
    c.SetScalar(scalar);
    c.SetMinMaxState(mode);
    c.Rebuild();
    return c;
}

// Random keys on [first, 1] (the last at 1 unless lastOff), values and slopes bounded.
AnimationCurve RandomCurve(Rand& r, int keyCount, float first, bool lastOff = false)
{
    std::vector<float> times;
    times.push_back(first);
    for (int i = 1; i + 1 < keyCount; ++i)
        times.push_back(RangedRandom(r, first + 0.02f, 0.98f));
    times.push_back(lastOff ? 0.9f : 1.0f);
    std::sort(times.begin(), times.end());
    std::vector<KeyframeFloat> keys;
    for (float t : times)
        keys.push_back(Key(t, RangedRandom(r, -2, 2), RangedRandom(r, -3, 3), RangedRandom(r, -3, 3)));
    return Curve(keys);
}

// Composite Simpson over [0, t] of weight(u)·curve(u)·scale, in double.
template<class Weight>
double Simpson(const AnimationCurve& curve, float scale, double t, Weight weight)
{
    const int n = 4000;
    const double h = t / n;
    double sum = 0;
    for (int i = 0; i <= n; ++i)
    {
        const double u = i * h;
        const double f = weight(u) * double(curve.EvaluateWithoutCache(float(u))) * scale;
        sum += f * (i == 0 || i == n ? 1 : (i % 2 == 1 ? 4 : 2));
    }
    return sum * h / 3;
}

double Integral(const AnimationCurve& c, float scale, double t)
{
    return Simpson(c, scale, t, [](double) { return 1.0; });
}

// ∫0^t ∫0^s f = ∫0^t (t − u) f(u) du.
double DoubleIntegral(const AnimationCurve& c, float scale, double t)
{
    return Simpson(c, scale, t, [t](double u) { return t - u; });
}
}

using namespace MinMaxCurveTestsLocal;

TEST(OptimizedPolyCurve, SegmentsAndTimeValueFollowTheKeys)
{
    OptimizedPolyCurve two;
    ASSERT_TRUE(two.BuildOptimizedCurve(Curve({Key(0, 1, 0, 2), Key(1, 3, 2, 0)}), 1.0f));
    EXPECT_EQ(1.0f, two.timeValue);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(two.segments[0].coeff[i], two.segments[1].coeff[i]);

    const AnimationCurve keys3 = Curve({Key(0, 0, 1, 1), Key(0.3f, 1, 0, 0), Key(1, -1, -2, -2)});
    OptimizedPolyCurve three;
    ASSERT_TRUE(three.BuildOptimizedCurve(keys3, 2.0f));
    EXPECT_EQ(0.3f, three.timeValue);
    EXPECT_EQ(three.segments[0].Evaluate(0.3f), three.Evaluate(0.3f));
    EXPECT_EQ(three.segments[1].Evaluate(0.31f - 0.3f), three.Evaluate(0.31f));
    EXPECT_NEAR(0.01f, 0.31f - 0.3f, 1e-7f);
    for (float t : {0.0f, 0.1f, 0.3f, 0.31f, 0.7f, 1.0f})
        EXPECT_NEAR(2.0f * keys3.EvaluateWithoutCache(t), three.Evaluate(t), 1e-5f) << t;

    // 0.0002 is outside the 0.0001 tolerance; four keys never optimise.
    OptimizedPolyCurve untouched;
    EXPECT_FALSE(untouched.BuildOptimizedCurve(Curve({Key(0.0002f, 1), Key(1, 1)}), 1.0f));
    EXPECT_FALSE(untouched.BuildOptimizedCurve(Curve({Key(0, 1), Key(0.2f, 1), Key(0.5f, 1), Key(1, 1)}), 1.0f));
    EXPECT_EQ(1.0f, untouched.timeValue);
    EXPECT_TRUE(OptimizedPolyCurve::IsValidCurve(Curve({Key(0.00005f, 1), Key(0.99995f, 1)})));
}

TEST(PolynomialCurve, ValidityCountsLeadInAndTail)
{
    std::vector<KeyframeFloat> nine, inner;
    for (int i = 0; i < 9; ++i)
    {
        nine.push_back(Key(i / 8.0f, float(i)));
        inner.push_back(Key(0.1f + 0.1f * i, float(i)));
    }
    EXPECT_TRUE(PolynomialCurve::IsValidCurve(Curve(nine)));
    EXPECT_FALSE(PolynomialCurve::IsValidCurve(Curve(inner)));
    EXPECT_TRUE(PolynomialCurve::IsValidCurve(AnimationCurve()));

    // A first key at 0.0002 does not optimise but fits with a constant lead-in.
    MinMaxCurve late = CurveMode(Curve({Key(0.0002f, 2), Key(1, 4)}), 1.0f);
    EXPECT_FALSE(late.IsOptimized());
    EXPECT_TRUE(late.UsesPolynomialForm());
    PolynomialCurve p;
    p.BuildCurve(late.maxCurve, 1.0f);
    ASSERT_EQ(2, p.segmentCount);
    EXPECT_EQ(0.0002f, p.times[0]);
    EXPECT_EQ(2.0f, p.segments[0].coeff[3]);
    EXPECT_EQ(1.01f, p.times[1]);

    // A curve that does not fit keeps its first eight segments and nothing past them.
    PolynomialCurve capped;
    capped.BuildCurve(Curve(inner), 1.0f);
    EXPECT_EQ(8, capped.segmentCount);
    EXPECT_EQ(1.01f, capped.times[7]);
}

TEST(PolynomialCurve, EveryKeyPairKeepsItsSegmentBehindALeadIn)
{
    // Keys 0.2, 0.6, 1.0: lead-in [0, 0.2], then [0.2, 0.6] and [0.6, 1].
    const AnimationCurve c = Curve({Key(0.2f, 1, 0, 0), Key(0.6f, 3, 0, 0), Key(1.0f, -1, 0, 0)});
    PolynomialCurve p;
    p.BuildCurve(c, 1.0f);
    ASSERT_EQ(3, p.segmentCount);
    p.Integrate();
    EXPECT_NEAR(Integral(c, 1.0f, 1.0), p.EvaluateIntegrated(1.0f), 1e-4);
    EXPECT_NEAR(Integral(c, 1.0f, 0.8), p.EvaluateIntegrated(0.8f), 1e-4);
    EXPECT_EQ(1.0f, p.EvaluateIntegrated(1.02f));
}

TEST(PolynomialCurve, IntegralsAgreeWithSimpsonOnSeededCurves)
{
    Rand r(0xC0FFEE);
    for (int i = 0; i < 24; ++i)
    {
        const int keyCount = 2 + i % 5;
        const float first = i % 3 == 0 ? 0.0f : RangedRandom(r, 0.05f, 0.4f);
        const AnimationCurve c = RandomCurve(r, keyCount, first, i % 4 == 1);
        const float scale = RangedRandom(r, -2, 2);
        PolynomialCurve once, twice;
        once.BuildCurve(c, scale);
        twice.BuildCurve(c, scale);
        once.Integrate();
        twice.DoubleIntegrate();
        for (float t : {0.05f, 0.25f, 0.5f, 0.77f, 1.0f})
        {
            EXPECT_NEAR(Integral(c, scale, t), once.EvaluateIntegrated(t), 1e-4) << i << " at " << t;
            EXPECT_NEAR(DoubleIntegral(c, scale, t), twice.EvaluateDoubleIntegrated(t), 1e-4) << i << " at " << t;
        }
    }
}

TEST(OptimizedPolyCurve, IntegralsAgreeWithSimpsonOnSeededCurves)
{
    Rand r(77);
    for (int i = 0; i < 16; ++i)
    {
        const AnimationCurve c = RandomCurve(r, 2 + i % 2, 0.0f);
        const float scale = RangedRandom(r, -3, 3);
        OptimizedPolyCurve once, twice;
        ASSERT_TRUE(once.BuildOptimizedCurve(c, scale));
        twice = once;
        once.Integrate();
        twice.DoubleIntegrate();
        for (float t : {0.1f, 0.33f, 0.5f, 0.9f, 1.0f})
        {
            EXPECT_NEAR(Integral(c, scale, t), once.EvaluateIntegrated(t), 1e-4) << i << " at " << t;
            EXPECT_NEAR(DoubleIntegral(c, scale, t), twice.EvaluateDoubleIntegrated(t), 1e-4) << i << " at " << t;
        }
    }
}

TEST(MinMaxCurve, ModesEvaluateAsStoredAndOptimizedAgreesWithSlow)
{
    const AnimationCurve max = Curve({Key(0, 1, 2, 2), Key(0.5f, 2, 0, 0), Key(1, 0, -1, -1)});
    const AnimationCurve min = Curve({Key(0, -1), Key(0.4f, 5), Key(1, 3)});
    for (int mode : {kMMCCurve, kMMCTwoCurves})
    {
        const MinMaxCurve c = CurveMode(max, 1.5f, mode, &min);
        ASSERT_TRUE(c.IsOptimized());
        for (float t : {0.0f, 0.2f, 0.5f, 0.8f, 1.0f})
            for (float rnd : {0.0f, 0.3f, 1.0f})
                EXPECT_NEAR(c.EvaluateSlow(t, rnd), c.Evaluate(t, rnd), 2e-5f) << mode << " " << t << " " << rnd;
    }
    // Mode 3 blends the first keys' values and ignores every later key.
    const MinMaxCurve constants = CurveMode(max, 2.0f, kMMCTwoConstants, &min);
    EXPECT_FLOAT_EQ(2.0f * (-1.0f * 0.75f + 0.25f * 1.0f), constants.Evaluate(0.9f, 0.25f));
    // Mode 0 is the scalar whatever the keys.
    EXPECT_EQ(1.5f, CurveMode(max, 1.5f, kMMCScalar).Evaluate(0.5f, 0.5f));

    // Keys with NaN times never optimise and evaluate without a crash.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    MinMaxCurve broken = CurveMode(Curve({Key(0, 1), Key(nan, 2), Key(1, nan)}), 1.0f, kMMCTwoCurves);
    EXPECT_FALSE(broken.IsOptimized());
    broken.Evaluate(0.5f, 0.5f);
    broken.FindMinMaxIntegrated();
    broken.FindMinMaxDoubleIntegrated();
    // A stored curve without keys gives 0 in mode 3.
    MinMaxCurve empty = CurveMode(AnimationCurve(), 3.0f, kMMCTwoConstants, nullptr);
    empty.minCurve = AnimationCurve();
    EXPECT_EQ(0.0f, empty.Evaluate(0.5f, 0.5f));
}

TEST(MinMaxCurve, RangeSearches)
{
    // A constant -2 integrates to -2t on [0, 1]: the range always holds 0.
    MinMaxCurve constant = CurveMode(Curve({Key(0, 1), Key(1, 1)}), -2.0f);
    const Vector2f integrated = constant.FindMinMaxIntegrated();
    EXPECT_FLOAT_EQ(-2.0f, integrated.x);
    EXPECT_FLOAT_EQ(0.0f, integrated.y);
    const Vector2f twice = constant.FindMinMaxDoubleIntegrated();
    EXPECT_NEAR(-1.0f, twice.x, 1e-5f);  // -2·t²/2 at t = 1
    EXPECT_FLOAT_EQ(0.0f, twice.y);

    // A hump -4s² + 4s peaks at 1 between its keys; FindMinMax finds the turning point.
    const MinMaxCurve hump = CurveMode(Curve({Key(0, 0, 4, 4), Key(1, 0, -4, -4)}), 3.0f);
    const Vector2f values = hump.FindMinMax();
    EXPECT_FLOAT_EQ(0.0f, values.x);
    EXPECT_FLOAT_EQ(3.0f, values.y);
    // Its integral rises monotonically to 3·(2/3) = 2: the optimized and the polynomial search agree.
    const Vector2f fast = hump.FindMinMaxIntegrated();
    MinMaxCurve slowHump = hump;
    slowHump.SetOptimized(false);
    const Vector2f slow = slowHump.FindMinMaxIntegrated();
    EXPECT_NEAR(0.0f, fast.x, 1e-6f);
    EXPECT_NEAR(2.0f, fast.y, 1e-5f);
    EXPECT_NEAR(fast.x, slow.x, 1e-5f);
    EXPECT_NEAR(2.0f, slow.y, 2e-2f);  // the polynomial search takes its last value at 1.01

    // A curve that goes negative and back: the integral's minimum lies at the sign change.
    const AnimationCurve dip = Curve({Key(0, -1, 0, 0), Key(0.5f, 0, 4, 4), Key(1, 1, 0, 0)});
    const MinMaxCurve dipCurve = CurveMode(dip, 1.0f);
    const Vector2f dipRange = dipCurve.FindMinMaxIntegrated();
    EXPECT_NEAR(Integral(dip, 1.0f, 0.5), dipRange.x, 1e-4);
}

TEST(MinMaxCurve, OneEvaluationFormServesAllCurvesOfAModule)
{
    // A curve is optimized only once built (as every read does); a fresh one takes the general form.
    MinMaxCurve fresh;
    fresh.SetMinMaxState(kMMCCurve);
    const MinMaxCurve* const freshCurves[2] = {&fresh, &fresh};
    EXPECT_EQ(kEMSlow, GetCurveEvalMode(freshCurves, 2));
    MinMaxCurve scalar;
    scalar.Rebuild();
    MinMaxCurve curve = CurveMode(Curve({Key(0, 1), Key(1, 2)}), 1.0f);
    MinMaxCurve two = CurveMode(Curve({Key(0, 1), Key(1, 2)}), 1.0f, kMMCTwoCurves);
    MinMaxCurve slow = CurveMode(Curve({Key(0.2f, 1), Key(1, 2)}), 1.0f);
    const struct { std::vector<const MinMaxCurve*> curves; ParticleSystemCurveEvalMode mode; } cases[] = {
        {{&scalar, &scalar, &scalar}, kEMScalar},
        {{&scalar, &curve, &scalar}, kEMOptimized},
        {{&two, &two, &two}, kEMOptimizedMinMax},
        {{&two, &curve, &two}, kEMOptimized},  // mixed: x loses its random blend
        {{&two, &slow, &scalar}, kEMSlow},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.mode, GetCurveEvalMode(c.curves.data(), int(c.curves.size())));
    EXPECT_FLOAT_EQ(1.5f, EvaluateCurveInMode(two, kEMOptimized, 0.5f, 0.0f));
}

// Keyframe curves of the three value types: evaluation with the wrap kinds and both caches,
// steps, key editing and cache invalidation, damaged key times, and the stored form in every
// reader. Expected values are worked out by hand (Hermite on keys (0, 0) and (1, 1) with flat
// slopes gives 3s² − 2s³: 27/32 at 0.75, 5/32 at 0.25).
#include <cmath>
#include <limits>
#include <random>
#include <vector>
#include "Tests/Animation/CurveTestSupport.h"
#include "Tests/Serialize/ValueTransferTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Pins down how KeyframeCurve behaves by building small curves and comparing its three evaluation
// paths: Evaluate, EvaluateClamp and EvaluateWithoutCache. A curve carries two caches as hidden
// state, number 0 filled by Evaluate and number 1 by EvaluateClamp, so the order of calls inside a
// test matters and InvalidateCache marks the points where a test wants a clean start. Curves
// mostly come from MakeTestCurve, which goes through the public setters; tests of damaged keys
// write into GetKeys() instead. Typed tests run once for each value type, and plain ones use the
// float, vector or rotation curve they need.
const float kCurveTestInf = std::numeric_limits<float>::infinity();
// Compares unequal to everything, itself included, so tests look for it with std::isnan and not
// with EXPECT_EQ.
const float kCurveTestNaN = std::numeric_limits<float>::quiet_NaN();

// Goes through SetKeys, so the keys end up sorted by time whatever order the caller lists them in.
// The wrap arguments are WrapMode numbers, not the kinds the curve keeps: the default 8 clamps, 2
// repeats and 4 ping-pongs.
template<class T>
KeyframeCurve<T> MakeTestCurve(const std::vector<KeyframeTpl<T> >& keys, int preWrap = 8, int postWrap = 8)
{
    KeyframeCurve<T> curve;
    curve.SetKeys(keys.data(), int(keys.size()));
    curve.SetPreInfinity(preWrap);
    curve.SetPostInfinity(postWrap);
    return curve;
}

// Each gap is at least 0.05, so times strictly increase and no segment has zero length. The
// numbers drawn for a seed depend on the standard library and on the order in which the compiler
// evaluates the arguments, so compare evaluations of such a curve with each other and not with
// fixed values.
template<class T>
KeyframeCurve<T> RandomTestCurve(std::mt19937& random, int count)
{
    std::uniform_real_distribution<float> value(-10.0f, 10.0f), gap(0.05f, 1.0f);
    std::vector<KeyframeTpl<T> > keys;
    float time = -2.0f;
    for (int i = 0; i < count; ++i)
    {
        keys.push_back(TestKey<T>(time, value(random), value(random), value(random)));
        time += gap(random);
    }
    return MakeTestCurve(keys);
}

// Holds no state; it only gives the typed tests a suite name, and TypeParam in their bodies is the
// value type of the current run.
template<class T>
struct KeyframeCurveTyped : testing::Test
{
};
typedef testing::Types<float, Vector3f, Quaternionf> CurveValueTypes;
TYPED_TEST_SUITE(KeyframeCurveTyped, CurveValueTypes);
}  // namespace

// ---------------------------------------------------------------- evaluation
TYPED_TEST(KeyframeCurveTyped, EvaluatesWithTheWrapKinds)
{
    typedef TypeParam T;
    const std::vector<KeyframeTpl<T> > ramp = { TestKey<T>(0.0f, 0.0f), TestKey<T>(1.0f, 1.0f) };
    // Wrapped times can be checked by hand on the ramp, whose length is 1. Ping-pong has a period
    // of 2, so 1.25 folds to 2 - 1.25 = 0.75 and 2.25 becomes 0.25. Repeat has a period of 1, so
    // -0.75 becomes 0.25, and 1.0 lands on 0, the first key.
    struct Case
    {
        const char* name;
        int keyCount;  // 0 none, 1 the single key (0.5, 7), 2 the ramp
        int wrapMode;  // WrapMode at both ends
        float t;
        float expected;
    } cases[] = {
        { "no keys, clamp", 0, 8, 0.3f, 0.0f },          { "no keys, repeat", 0, 2, -4.0f, 0.0f },
        { "no keys, ping-pong", 0, 4, 9.0f, 0.0f },      { "one key, clamp, before", 1, 8, -3.0f, 7.0f },
        { "one key, repeat, after", 1, 2, 9.0f, 7.0f },  { "one key, ping-pong, at", 1, 4, 0.5f, 7.0f },
        { "one key, ping-pong, before", 1, 4, -2.0f, 7.0f },
        { "inside", 2, 8, 0.75f, 0.84375f },             { "ping-pong 1.25 is 0.75", 2, 4, 1.25f, 0.84375f },
        { "ping-pong 2.25 is 0.25", 2, 4, 2.25f, 0.15625f }, { "ping-pong -0.25 is 0.25", 2, 4, -0.25f, 0.15625f },
        { "ping-pong at the last key", 2, 4, 1.0f, 1.0f }, { "repeat at the last key is the first", 2, 2, 1.0f, 0.0f },
        { "repeat 1.25 is 0.25", 2, 2, 1.25f, 0.15625f }, { "repeat -0.75 is 0.25", 2, 2, -0.75f, 0.15625f },
        { "clamp at the last key", 2, 8, 1.0f, 1.0f },    { "clamp after", 2, 8, 5.0f, 1.0f },
        { "clamp before", 2, 1, -2.0f, 0.0f },
    };
    for (const Case& c : cases)
    {
        std::vector<KeyframeTpl<T> > keys;
        // The single key has slopes 3 and -3, so a result that ran along a slope instead of
        // holding 7 would fail.
        if (c.keyCount == 1)
            keys.push_back(TestKey<T>(0.5f, 7.0f, 3.0f, -3.0f));
        else if (c.keyCount == 2)
            keys = ramp;
        KeyframeCurve<T> curve = MakeTestCurve(keys, c.wrapMode, c.wrapMode);
        // With no keys the result is the default value of the type, so the 0.0 in those rows of
        // the table is not used.
        const T expected = c.keyCount == 0 ? T() : TestValue<T>(c.expected);
        EXPECT_TRUE(SameValue(expected, curve.Evaluate(c.t))) << c.name;
        // The uncached path wraps only times strictly past the last key.
        if (!(c.wrapMode == 2 && c.t == 1.0f))
        {
            EXPECT_TRUE(SameValue(expected, curve.EvaluateWithoutCache(c.t))) << c.name;
        }
        // Served from the cache the first call filled (or the same path again).
        EXPECT_TRUE(SameValue(expected, curve.Evaluate(c.t))) << c.name << " again";
    }
}

TYPED_TEST(KeyframeCurveTyped, EvaluateClampIgnoresTheWrapKinds)
{
    typedef TypeParam T;
    KeyframeCurve<T> curve = MakeTestCurve<T>({ TestKey<T>(0.0f, 0.0f), TestKey<T>(1.0f, 1.0f) }, 2, 4);
    const struct { float t, expected; } cases[] = { { -5.0f, 0.0f }, { 0.75f, 0.84375f }, { 1.0f, 1.0f }, { 1.25f, 1.0f } };
    for (const auto& c : cases)
        EXPECT_TRUE(SameValue(TestValue<T>(c.expected), curve.EvaluateClamp(c.t))) << c.t;
    KeyframeCurve<T> empty;
    EXPECT_TRUE(SameValue(T(), empty.EvaluateClamp(0.0f)));
}

TEST(KeyframeCurve, EmptyRotationCurvesGiveTheIdentity)
{
    KeyframeCurveQuat curve;
    EXPECT_EQ(Quaternionf::identity(), curve.Evaluate(1.0f));
    EXPECT_EQ(Quaternionf::identity(), curve.EvaluateClamp(1.0f));
    EXPECT_EQ(Quaternionf::identity(), curve.EvaluateWithoutCache(1.0f));
    AnimationCurve floats;
    EXPECT_EQ(0.0f, floats.EvaluateClamp(1.0f));
    EXPECT_EQ(0.0f, floats.EvaluateWithoutCache(1.0f));
    // Without keys there is no range to wrap into, so the time comes back unchanged.
    EXPECT_EQ(3.0f, floats.WrapTime(3.0f));
}

// Before the first key a clamped curve is constant, so the cache covers a long stretch at once:
// from 1000 before the asked time up to the first key. For t = -10 that is -1010 to 2.
TYPED_TEST(KeyframeCurveTyped, ClampBeforeTheStartCachesTheThousandSecondsBefore)
{
    typedef TypeParam T;
    KeyframeCurve<T> curve = MakeTestCurve<T>({ TestKey<T>(2.0f, 3.0f), TestKey<T>(4.0f, 5.0f) });
    EXPECT_TRUE(SameValue(TestValue<T>(3.0f), curve.Evaluate(-10.0f)));
    const typename KeyframeCurve<T>::Cache& cache = curve.GetCache(0);
    EXPECT_EQ(-1010.0f, cache.time);
    EXPECT_EQ(2.0f, cache.timeEnd);
    // -1009 lies inside the cached stretch from -1010 to 2. A refill would have moved the start to
    // -2009, which the next check would catch.
    EXPECT_TRUE(SameValue(TestValue<T>(3.0f), curve.Evaluate(-1009.0f)));
    EXPECT_EQ(-1010.0f, curve.GetCache(0).time) << "served from the same cache";
    // EvaluateClamp fills cache 1 by the same rule, 1 - 1000 = -999, and leaves cache 0 to
    // Evaluate.
    EXPECT_TRUE(SameValue(TestValue<T>(3.0f), curve.EvaluateClamp(1.0f)));
    EXPECT_EQ(-999.0f, curve.GetCache(1).time);
    EXPECT_EQ(2.0f, curve.GetCache(1).timeEnd);
}

// The keys span 2, so 10.25 is five periods plus 0.25. The cache holds the segment from 0 to 1
// moved by 5 * 2 = 10, in unwrapped time, so further times between 10 and 11 can be served without
// wrapping them again.
TEST(KeyframeCurve, RepeatServesLaterPeriodsFromTheShiftedCache)
{
    AnimationCurve curve = MakeTestCurve<float>({ TestKey<float>(0.0f, 0.0f), TestKey<float>(1.0f, 1.0f), TestKey<float>(2.0f, 0.0f) }, 2, 2);
    const float first = curve.Evaluate(10.25f);  // period 5, segment 0
    EXPECT_EQ(10.0f, curve.GetCache(0).time);
    EXPECT_EQ(11.0f, curve.GetCache(0).timeEnd);
    EXPECT_NEAR(curve.Evaluate(0.25f), first, 1e-5f);
    curve.InvalidateCache();
    // 0.25 and 14.25 fall in different cached stretches, 0 to 1 and 14 to 15, so each call has to
    // fill the cache for itself and the result does not depend on which argument is evaluated
    // first.
    EXPECT_FLOAT_EQ(curve.Evaluate(0.25f), curve.Evaluate(0.25f + 2.0f * 7.0f));
}

// An infinite slope on either side of a segment, the left key's out slope or the right key's in
// slope, turns the segment into a step. All three paths have to detect it, since an infinity put
// into the cubic would not give a usable number.
TEST(KeyframeCurve, InfiniteSlopesHoldTheLeftValue)
{
    // Keys (0, 2) and (1, 5) with flat slopes give 3.5 halfway.
    AnimationCurve out = MakeTestCurve<float>({ TestKey<float>(0.0f, 2.0f, 0.0f, kCurveTestInf), TestKey<float>(1.0f, 5.0f) });
    AnimationCurve in = MakeTestCurve<float>({ TestKey<float>(0.0f, 2.0f), TestKey<float>(1.0f, 5.0f, kCurveTestInf, 0.0f) });
    for (AnimationCurve* curve : { &out, &in })
    {
        EXPECT_EQ(2.0f, curve->Evaluate(0.5f));
        EXPECT_EQ(2.0f, curve->EvaluateClamp(0.5f));
        EXPECT_EQ(2.0f, curve->EvaluateWithoutCache(0.5f));
        // The step ends at the right key: its own time already gives its value, 5.
        EXPECT_EQ(5.0f, curve->Evaluate(1.0f));
    }

    // Vectors step per component: y holds 2 while x and z follow the flat cubic to 2 + 3 * 0.5 =
    // 3.5.
    KeyframeTpl<Vector3f> left(0.0f, Vector3f(2.0f, 2.0f, 2.0f));
    left.outSlope = Vector3f(0.0f, kCurveTestInf, 0.0f);
    KeyframeCurveVec3 vector = MakeTestCurve<Vector3f>({ left, KeyframeTpl<Vector3f>(1.0f, Vector3f(5.0f, 5.0f, 5.0f)) });
    for (const Vector3f& v : { vector.Evaluate(0.5f), vector.EvaluateClamp(0.5f), vector.EvaluateWithoutCache(0.5f) })
        EXPECT_EQ(Vector3f(3.5f, 2.0f, 3.5f), v) << "only the stepped component holds";

    // The slopes that bound this segment are written out in full, so the one infinite component of
    // the right key's in slope is the only non-zero part. Unlike a vector, a rotation holds as a
    // whole, because mixing held and moving components would give a different rotation.
    KeyframeTpl<Quaternionf> from(0.0f, Quaternionf(2.0f, 2.0f, 2.0f, 2.0f));
    from.outSlope = Quaternionf(0.0f, 0.0f, 0.0f, 0.0f);
    KeyframeTpl<Quaternionf> to(1.0f, Quaternionf(5.0f, 5.0f, 5.0f, 5.0f));
    to.inSlope = Quaternionf(0.0f, 0.0f, kCurveTestInf, 0.0f);
    to.outSlope = Quaternionf(0.0f, 0.0f, 0.0f, 0.0f);
    KeyframeCurveQuat rotation = MakeTestCurve<Quaternionf>({ from, to });
    for (const Quaternionf& q : { rotation.Evaluate(0.5f), rotation.EvaluateClamp(0.5f), rotation.EvaluateWithoutCache(0.5f) })
        EXPECT_EQ(Quaternionf(2.0f, 2.0f, 2.0f, 2.0f), q) << "the whole rotation holds";
}

// One curve keeps its caches from call to call while its copy is invalidated before each
// evaluation and so refills each time. Equal bits show that a result does not depend on which
// times were asked for earlier.
TYPED_TEST(KeyframeCurveTyped, CachedEvaluationMatchesAFreshFillBitForBit)
{
    typedef TypeParam T;
    std::mt19937 random(7);
    KeyframeCurve<T> cached = RandomTestCurve<T>(random, 24);
    KeyframeCurve<T> fresh = cached;
    const float end = cached.GetRange().second;
    std::vector<float> times;
    // Starts before the first key at -2 and runs past the last, so both clamped ends are covered.
    // The step of 0.013 is well below the smallest gap of 0.05, so every segment is sampled
    // several times in a row.
    for (float t = -3.0f; t < end + 1.0f; t += 0.013f)
        times.push_back(t);  // monotone: mostly cache hits
    std::uniform_real_distribution<float> anywhere(-3.0f, end + 1.0f);
    for (int i = 0; i < 2000; ++i)
        times.push_back(anywhere(random));  // random: mostly misses
    for (float t : times)
    {
        const T a = cached.Evaluate(t);
        const T b = cached.EvaluateClamp(t);
        // Drops both caches. It is repeated before EvaluateClamp so that each reference value
        // comes from a clean curve.
        fresh.InvalidateCache();
        const T c = fresh.Evaluate(t);
        fresh.InvalidateCache();
        const T d = fresh.EvaluateClamp(t);
        ASSERT_TRUE(SameBits(c, a)) << t;
        ASSERT_TRUE(SameBits(d, b)) << t;
        // The uncached Hermite form is the same cubic, rounded differently.
        const T e = cached.EvaluateWithoutCache(t);
        // The tolerance grows with the value: 0.001 near zero, 0.01 for a value of 9.
        for (int k = 0; k < CurveValueComponents<T>::kCount; ++k)
            ASSERT_NEAR(CurveValueComponents<T>::Get(a, k), CurveValueComponents<T>::Get(e, k),
                        1e-3f * (1.0f + std::fabs(CurveValueComponents<T>::Get(a, k)))) << t;
    }
}

// The range from first to last key has length zero here. Clamping gives the first value before the
// shared time and the last value from it onwards, so the order of the keys with equal times has to
// survive SetKeys.
TEST(KeyframeCurve, KeysSharingOneTimeNeverGiveNaN)
{
    const std::vector<KeyframeFloat> keys = { TestKey<float>(1.0f, 1.0f, 4.0f, 4.0f), TestKey<float>(1.0f, 2.0f, 4.0f, 4.0f),
                                              TestKey<float>(1.0f, 3.0f, 4.0f, 4.0f) };
    AnimationCurve clamped = MakeTestCurve(keys);
    EXPECT_EQ(3.0f, clamped.Evaluate(1.0f));
    EXPECT_EQ(3.0f, clamped.Evaluate(7.0f));
    EXPECT_EQ(1.0f, clamped.Evaluate(0.5f));
    for (int wrapMode : { 2, 4 })
    {
        AnimationCurve wrapped = MakeTestCurve(keys, wrapMode, wrapMode);
        for (float t : { -5.0f, 0.5f, 1.0f, 1.5f, 100.0f })
        {
            // Which end a wrapped time lands on is left open, but the middle key's 2 or a blend of
            // two keys would be wrong.
            for (float v : { wrapped.Evaluate(t), wrapped.EvaluateWithoutCache(t), wrapped.EvaluateClamp(t) })
            {
                EXPECT_TRUE(v == 1.0f || v == 3.0f) << "wrap " << wrapMode << " at " << t << " gave " << v;
            }
            // A range of length zero has no period to divide by, so every time wraps to the one
            // key time.
            EXPECT_EQ(1.0f, wrapped.WrapTime(t));
        }
    }
    // A zero-length inner segment between distinct times.
    AnimationCurve inner = MakeTestCurve<float>({ TestKey<float>(0.0f, 0.0f), TestKey<float>(1.0f, 1.0f), TestKey<float>(1.0f, 5.0f),
                                              TestKey<float>(2.0f, 5.0f) });
    // The step is 1/16, exact in binary, so the loop hits 1.0, where the empty segment lies, and
    // 2.0, the last key, exactly.
    for (float t = 0.0f; t <= 2.0f; t += 0.0625f)
    {
        EXPECT_FALSE(std::isnan(inner.Evaluate(t))) << t;
        EXPECT_FALSE(std::isnan(inner.EvaluateWithoutCache(t))) << t;
    }
}

// Checks that indices stay within the keys, not what the values are. The sets need at least two
// keys each, since the last check allows segment indices up to the key count minus 2.
TEST(KeyframeCurve, DamagedKeyTimesKeepTheSearchOnTheKeys)
{
    // As a damaged file may store them: unordered, infinite and NaN times, and unknown wrap kinds.
    const std::vector<std::vector<float> > timeSets = {
        { 3.0f, 2.0f, 1.0f, 0.0f }, { 0.0f, kCurveTestNaN, 2.0f }, { kCurveTestNaN, kCurveTestNaN }, { -kCurveTestInf, 0.0f, kCurveTestInf },
        { kCurveTestInf, 1.0f }, { 5.0f, kCurveTestNaN, -1.0f, kCurveTestInf, 2.0f },
    };
    const float times[] = { -kCurveTestInf, -1e30f, -1.0f, 0.0f, 0.5f, 1.0f, 2.5f, 4.0f, 1e30f, kCurveTestInf, kCurveTestNaN };
    for (const std::vector<float>& set : timeSets)
    {
        AnimationCurve curve;
        // Writes straight into the key array because SetKeys would sort the times. Such edits
        // leave the caches as they are, so InvalidateCache has to follow by hand.
        dynamic_array<KeyframeFloat>& keys = curve.GetKeys();
        for (float time : set)
            keys.push_back(TestKey<float>(time, 1.0f, 1.0f, 1.0f));
        curve.InvalidateCache();
        for (int wrapMode : { 8, 2, 4 })
        {
            curve.SetPreInfinity(wrapMode);
            curve.SetPostInfinity(wrapMode);
            for (float t : times)
            {
                // The results are ignored, as bad times may well give NaN. The calls are here to
                // move the caches' indices, which are checked below.
                curve.Evaluate(t);
                curve.EvaluateClamp(t);
                curve.EvaluateWithoutCache(t);
                // Starting at -1 makes the checks fail if the search returns without setting both
                // indices.
                int lhs = -1, rhs = -1;
                curve.FindIndexForSampling(curve.GetCache(0), t, lhs, rhs);
                ASSERT_GE(lhs, 0);
                ASSERT_LE(lhs, rhs);
                ASSERT_LT(rhs, curve.GetKeyCount());
                ASSERT_GE(curve.GetCache(0).index, 0);
                ASSERT_LT(curve.GetCache(0).index, curve.GetKeyCount());
                ASSERT_GE(curve.GetCache(1).index, 0);
                ASSERT_LT(curve.GetCache(1).index, curve.GetKeyCount());
                // A hint past the last key, as one kept from a longer curve would be, must not be
                // used as an index unchecked.
                int hint = int(set.size()) + 5;
                const int index = curve.FindIndex(hint, t);
                ASSERT_GE(index, 0);
                ASSERT_LE(index, curve.GetKeyCount() - 2);
            }
        }
    }
}

// ---------------------------------------------------------------- keys and editing
TEST(KeyframeCurve, AddKeyKeepsTheOrderAndRefusesATakenTime)
{
    AnimationCurve curve;
    EXPECT_EQ(0, curve.AddKey(KeyframeFloat(1.0f, 1.0f)));
    EXPECT_EQ(1, curve.AddKey(KeyframeFloat(3.0f, 3.0f)));
    EXPECT_EQ(0, curve.AddKey(KeyframeFloat(0.0f, 0.0f)));
    EXPECT_EQ(2, curve.AddKey(KeyframeFloat(2.0f, 2.0f)));
    EXPECT_EQ(4, curve.AddKey(KeyframeFloat(5.0f, 5.0f)));
    EXPECT_EQ(-1, curve.AddKey(KeyframeFloat(2.0f, 9.0f)));
    ASSERT_EQ(5, curve.GetKeyCount());
    // The first four keys have value equal to index; the last sits at index 4 with time and value
    // 5.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(curve.GetKey(i).time == 5.0f ? 5.0f : float(i), curve.GetKey(i).value);
    EXPECT_EQ(std::make_pair(0.0f, 5.0f), curve.GetRange());
    // An empty curve reports a reversed range, which drops out when ranges are merged with min and
    // max.
    EXPECT_EQ(std::make_pair(kCurveTestInf, -kCurveTestInf), AnimationCurve().GetRange());
}

// Without a hint, a time outside the keys or on either end gives -1, and an inner key's time
// belongs to the segment on its left: 2.0 gives 1. With a hint, the result is clamped to a real
// segment, here 0 to 4, and -1 as the hint means there is none.
TEST(KeyframeCurve, FindIndexWithAndWithoutHint)
{
    AnimationCurve curve = MakeTestCurve<float>({ KeyframeFloat(0.0f, 0.0f), KeyframeFloat(1.0f, 0.0f), KeyframeFloat(2.0f, 0.0f),
                                              KeyframeFloat(3.0f, 0.0f), KeyframeFloat(4.0f, 0.0f), KeyframeFloat(5.0f, 0.0f) });
    const struct { float t; int withoutHint, clamped; } cases[] = {
        { -1.0f, -1, 0 }, { 0.0f, -1, 0 }, { 0.5f, 0, 0 }, { 2.0f, 1, 1 }, { 2.5f, 2, 2 }, { 4.99f, 4, 4 }, { 5.0f, -1, 4 }, { 9.0f, -1, 4 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.withoutHint, curve.FindIndex(c.t)) << c.t;
        int noHint = -1;
        EXPECT_EQ(c.clamped, curve.FindIndex(noHint, c.t)) << c.t;
        EXPECT_EQ(c.clamped, noHint) << "the hint follows the result";
    }
    // Hinted scans forwards and backwards land on the segment holding t.
    for (int hint0 : { 0, 1, 2, 3, 4, 5 })
        for (float t : { 0.5f, 1.5f, 2.5f, 3.5f, 4.5f })
        {
            int hint = hint0;
            EXPECT_EQ(int(t), curve.FindIndex(hint, t)) << hint0 << " " << t;
        }
}

// NaN compares false with everything, so sorting by a plain less-than would break the strict weak
// ordering that sorting requires. The two keys at time 1 are identical, so this checks that
// neither is dropped, not their order.
TEST(KeyframeCurve, SetKeysSortsByTimeAndKeepsEqualTimes)
{
    const KeyframeFloat keys[] = { KeyframeFloat(2.0f, 2.0f), KeyframeFloat(kCurveTestNaN, 9.0f), KeyframeFloat(0.0f, 0.0f),
                                   KeyframeFloat(1.0f, 1.0f), KeyframeFloat(1.0f, 1.0f) };
    AnimationCurve curve;
    curve.SetKeys(keys, 5);
    ASSERT_EQ(5, curve.GetKeyCount());
    EXPECT_EQ(0.0f, curve.GetKey(0).time);
    EXPECT_EQ(1.0f, curve.GetKey(1).time);
    EXPECT_EQ(1.0f, curve.GetKey(2).time);
    EXPECT_EQ(2.0f, curve.GetKey(3).time);
    EXPECT_TRUE(std::isnan(curve.GetKey(4).time)) << "a NaN time sorts last";
    // A null pointer with a count of 0 is a valid way to clear the curve.
    curve.SetKeys(nullptr, 0);
    EXPECT_EQ(0, curve.GetKeyCount());
}

// The moved key carries 99, so the table shows where it went. Moving key 0 to 2.5 leaves 1, 2 and
// 3, and the key goes in at index 2. A time taken by an inner key, or very close to it, keeps the
// old time but takes the new value; an end key's exact time or a bad index returns -1 and changes
// nothing.
TEST(KeyframeCurve, MoveKeyKeepsTheOrderAndNeverLosesTheKey)
{
    const std::vector<KeyframeFloat> keys = { KeyframeFloat(0.0f, 10.0f), KeyframeFloat(1.0f, 11.0f), KeyframeFloat(2.0f, 12.0f),
                                              KeyframeFloat(3.0f, 13.0f) };
    struct Case
    {
        const char* name;
        int index;
        float time;
        int expectedIndex;
        std::vector<float> times;   // afterwards
        std::vector<float> values;
    } cases[] = {
        { "past both neighbours", 0, 2.5f, 2, { 1.0f, 2.0f, 2.5f, 3.0f }, { 11.0f, 12.0f, 99.0f, 13.0f } },
        { "backwards past one", 3, 0.5f, 1, { 0.0f, 0.5f, 1.0f, 2.0f }, { 10.0f, 99.0f, 11.0f, 12.0f } },
        { "after the last", 1, 7.0f, 3, { 0.0f, 2.0f, 3.0f, 7.0f }, { 10.0f, 12.0f, 13.0f, 99.0f } },
        { "close to a neighbour keeps the old time", 1, 2.000001f, 1, { 0.0f, 1.0f, 2.0f, 3.0f }, { 10.0f, 99.0f, 12.0f, 13.0f } },
        { "onto an inner key keeps the old time", 0, 2.0f, 0, { 0.0f, 1.0f, 2.0f, 3.0f }, { 99.0f, 11.0f, 12.0f, 13.0f } },
        { "onto the last key is refused", 1, 3.0f, -1, { 0.0f, 1.0f, 2.0f, 3.0f }, { 10.0f, 11.0f, 12.0f, 13.0f } },
        { "onto the first key is refused", 2, 0.0f, -1, { 0.0f, 1.0f, 2.0f, 3.0f }, { 10.0f, 11.0f, 12.0f, 13.0f } },
        { "an index off the keys", 4, 1.5f, -1, { 0.0f, 1.0f, 2.0f, 3.0f }, { 10.0f, 11.0f, 12.0f, 13.0f } },
    };
    for (const Case& c : cases)
    {
        AnimationCurve curve = MakeTestCurve(keys);
        EXPECT_EQ(c.expectedIndex, curve.MoveKey(c.index, KeyframeFloat(c.time, 99.0f))) << c.name;
        ASSERT_EQ(int(c.times.size()), curve.GetKeyCount()) << c.name;
        for (int i = 0; i < curve.GetKeyCount(); ++i)
        {
            EXPECT_EQ(c.times[size_t(i)], curve.GetKey(i).time) << c.name << " key " << i;
            EXPECT_EQ(c.values[size_t(i)], curve.GetKey(i).value) << c.name << " key " << i;
        }
    }
}

TEST(KeyframeCurve, ScaleCurveTimeStretchesTimesAndSlopes)
{
    AnimationCurve curve = MakeTestCurve<float>({ TestKey<float>(0.5f, 1.0f, 4.0f, -2.0f), TestKey<float>(1.5f, 3.0f, 1.0f, 8.0f) });
    const float before = curve.Evaluate(1.0f);
    ScaleCurveTime(curve, 2.0f);
    EXPECT_EQ(1.0f, curve.GetKey(0).time);
    EXPECT_EQ(3.0f, curve.GetKey(1).time);
    EXPECT_EQ(2.0f, curve.GetKey(0).inSlope);
    EXPECT_EQ(-1.0f, curve.GetKey(0).outSlope);
    EXPECT_EQ(0.5f, curve.GetKey(1).inSlope);
    EXPECT_EQ(4.0f, curve.GetKey(1).outSlope);
    EXPECT_EQ(1.0f, curve.GetKey(0).value);
    EXPECT_FLOAT_EQ(before, curve.Evaluate(2.0f)) << "the shape is stretched, not changed";
}

// The curve keeps kinds, 0 for ping-pong, 1 for repeat and 2 for clamp, and the getters translate
// back. Modes other than 2 and 4 become clamp and are reported as 8, so a mode of 0 or 1 does not
// come back as it was set.
TEST(KeyframeCurve, WrapModesMapToWrapKinds)
{
    const struct { int wrapMode, kind, reported; } cases[] = {
        { 0, 2, 8 }, { 1, 2, 8 }, { 2, 1, 2 }, { 4, 0, 4 }, { 8, 2, 8 }, { 3, 2, 8 }, { -1, 2, 8 },
    };
    for (const auto& c : cases)
    {
        AnimationCurve curve;
        curve.SetPreInfinity(c.wrapMode);
        curve.SetPostInfinity(c.wrapMode);
        EXPECT_EQ(c.kind, curve.GetPreInfinityKind()) << c.wrapMode;
        EXPECT_EQ(c.kind, curve.GetPostInfinityKind()) << c.wrapMode;
        EXPECT_EQ(c.reported, curve.GetPreInfinity()) << c.wrapMode;
        EXPECT_EQ(c.reported, curve.GetPostInfinity()) << c.wrapMode;
    }
}

// Refused edits drop the caches too, so a caller need not look at the result to know their state.
// A new method that changes keys or wrapping belongs in this table.
TEST(KeyframeCurve, EveryEditInvalidatesBothCaches)
{
    const struct
    {
        const char* name;
        void (*edit)(AnimationCurve&);
    } edits[] = {
        { "AddKey", [](AnimationCurve& c) { c.AddKey(KeyframeFloat(0.25f, 4.0f)); } },
        { "AddKey of a taken time", [](AnimationCurve& c) { c.AddKey(KeyframeFloat(0.0f, 4.0f)); } },
        { "MoveKey", [](AnimationCurve& c) { c.MoveKey(1, KeyframeFloat(0.5f, 4.0f)); } },
        { "refused MoveKey", [](AnimationCurve& c) { c.MoveKey(1, KeyframeFloat(0.0f, 4.0f)); } },
        { "RemoveKeys", [](AnimationCurve& c) { c.RemoveKeys(0, 1); } },
        { "SetKeys", [](AnimationCurve& c) { const KeyframeFloat k(0.0f, 1.0f); c.SetKeys(&k, 1); } },
        { "SetPreInfinity", [](AnimationCurve& c) { c.SetPreInfinity(2); } },
        { "SetPostInfinity", [](AnimationCurve& c) { c.SetPostInfinity(4); } },
        { "ScaleCurveTime", [](AnimationCurve& c) { ScaleCurveTime(c, 2.0f); } },
        { "read", [](AnimationCurve& c) { AnimationCurve other = c; ReadValue<false>(c, WriteValue<false>(other)); } },
    };
    for (const auto& e : edits)
    {
        AnimationCurve curve = MakeTestCurve<float>({ KeyframeFloat(0.0f, 0.0f), KeyframeFloat(1.0f, 1.0f), KeyframeFloat(2.0f, 0.0f) });
        curve.Evaluate(0.5f);
        curve.EvaluateClamp(1.5f);
        // Proves that both caches are filled before the edit; otherwise the checks after it would
        // pass without testing anything.
        ASSERT_TRUE(curve.GetCache(0).IsValid(0.5f));
        ASSERT_TRUE(curve.GetCache(1).IsValid(1.5f));
        e.edit(curve);
        // An invalid cache starts at +infinity, so no finite time lies at or past its start.
        EXPECT_EQ(kCurveTestInf, curve.GetCache(0).time) << e.name;
        EXPECT_EQ(kCurveTestInf, curve.GetCache(1).time) << e.name;
        // The index has to be reset as well: EvaluateClamp(1.5) leaves cache 1 on segment 1, which
        // no longer exists once SetKeys has left a single key.
        EXPECT_EQ(0, curve.GetCache(0).index) << e.name;
        EXPECT_EQ(0, curve.GetCache(1).index) << e.name;
    }
}

TEST(KeyframeCurve, RemoveKeysClosesTheGapAndKeepsTheCapacity)
{
    AnimationCurve curve = MakeTestCurve<float>({ KeyframeFloat(0.0f, 0.0f), KeyframeFloat(1.0f, 1.0f), KeyframeFloat(2.0f, 2.0f),
                                              KeyframeFloat(3.0f, 3.0f) });
    const size_t capacity = curve.GetKeys().capacity();
    // The end is exclusive: 1 to 3 removes keys 1 and 2.
    curve.RemoveKeys(1, 3);
    ASSERT_EQ(2, curve.GetKeyCount());
    EXPECT_EQ(0.0f, curve.GetKey(0).time);
    EXPECT_EQ(3.0f, curve.GetKey(1).time);
    EXPECT_EQ(capacity, curve.GetKeys().capacity());
    // An end past the last key is cut to the key count, so only key 1 goes.
    curve.RemoveKeys(1, 9);
    EXPECT_EQ(1, curve.GetKeyCount());
}

// ---------------------------------------------------------------- stored form
TYPED_TEST(KeyframeCurveTyped, RoundTripsThroughEveryReaderWithInvalidCaches)
{
    typedef TypeParam T;
    const int keySize = int(sizeof(KeyframeTpl<T>));
    // A key is a time plus value, in slope and out slope: 4 + 3 * 4 = 16 bytes for float, 4 + 3 *
    // 12 = 40 for vectors and 4 + 3 * 16 = 52 for rotations. The size in memory must match the
    // stored size, so padding or a new member in the key would fail here.
    const int expectedKeySize = std::is_same<T, float>::value ? 16 : std::is_same<T, Vector3f>::value ? 40 : 52;
    EXPECT_EQ(expectedKeySize, keySize);
    EXPECT_EQ(expectedKeySize, StoredRecordLayout<KeyframeTpl<T> >::kMinimumSize);
    // The infinite in slope shows that steps survive storing, and the different wraps at the two
    // ends would reveal a swap of the two fields.
    KeyframeCurve<T> original = MakeTestCurve<T>({ TestKey<T>(0.0f, 1.0f, 0.25f, -0.5f), TestKey<T>(1.5f, -2.0f, kCurveTestInf, 3.0f),
                                               TestKey<T>(4.0f, 7.0f, 1.0f, 1.0f) }, 2, 4);
    const ByteArray little = WriteValue<false>(original);
    const ByteArray big = WriteValue<true>(original);
    // A 4-byte count, the keys, then 8 bytes for the two wrap kinds: 4 + 48 + 8 = 60 for floats.
    ASSERT_EQ(size_t(4 + 3 * keySize + 8), little.size());
    EXPECT_EQ(3, little[0]);
    EXPECT_EQ(3, big[3]);
    TypeTree tree;
    BuildTree(original, tree);
    EXPECT_EQ("AnimationCurve", std::string(tree.m_Type.c_str()));
    EXPECT_EQ(2, tree.m_Version);

    // Readers 0 and 1 stream the bytes, plain and byte-swapped; 2 and 3 go through the type tree,
    // again plain and swapped.
    for (int reader = 0; reader < 4; ++reader)
    {
        // A curve whose caches hold another curve's segment: a read must drop them.
        KeyframeCurve<T> read = MakeTestCurve<T>({ TestKey<T>(0.0f, 50.0f), TestKey<T>(10.0f, 60.0f) });
        read.Evaluate(1.0f);
        read.EvaluateClamp(1.0f);
        if (reader == 0)
            EXPECT_EQ(little.size(), ReadValue<false>(read, little));
        else if (reader == 1)
            EXPECT_EQ(big.size(), ReadValue<true>(read, big));
        else if (reader == 2)
            SafeReadValue(read, tree, little);
        else
            SafeReadValue(read, tree, big, kTransferSwapEndian);
        ASSERT_EQ(3, read.GetKeyCount()) << reader;
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(SameBits(original.GetKey(i), read.GetKey(i))) << reader << " key " << i;
        EXPECT_EQ(1, read.GetPreInfinityKind());
        EXPECT_EQ(0, read.GetPostInfinityKind());
        EXPECT_EQ(kCurveTestInf, read.GetCache(0).time);
        EXPECT_EQ(kCurveTestInf, read.GetCache(1).time);
        // Time 1.0 also lies in the segment cached from the earlier curve. With floats, a cache
        // left over from it would give about 50.3, where the curve just read holds 1.
        EXPECT_TRUE(SameBits(original.EvaluateClamp(1.0f), read.EvaluateClamp(1.0f))) << "a curve just read evaluates right";
        EXPECT_TRUE(SameBits(original.Evaluate(1.0f), read.Evaluate(1.0f))) << reader;
    }
}

// A count is checked against the bytes that remain before any memory is reserved. For floats 40
// bytes follow the count, so 3 keys, needing 48, are already too many. 0x10000000 keys of 16 bytes
// make 2^32, which is 0 in 32-bit arithmetic, and 0xFFFFFFFF is -1 when read as signed.
TYPED_TEST(KeyframeCurveTyped, StoredCountsBeyondTheBytesAreRefusedBeforeAllocating)
{
    typedef TypeParam T;
    KeyframeCurve<T> original = MakeTestCurve<T>({ TestKey<T>(0.0f, 1.0f), TestKey<T>(1.0f, 2.0f) });
    TypeTree tree;
    BuildTree(original, tree);
    const ByteArray stored = WriteValue<false>(original);
    // Counts the bytes could hold as 1-byte but not as whole keys, and counts past every limit.
    for (uint32_t count : { 3u, uint32_t(stored.size()), 0x10000000u, 0x7FFFFFFFu, 0xFFFFFFFFu })
    {
        ByteArray damaged = stored;
        std::memcpy(&damaged[0], &count, 4);
        for (bool safe : { false, true })
        {
            LogCapture log;
            KeyframeCurve<T> read;
            if (safe)
                SafeReadValue(read, tree, damaged);
            else
                ReadValue<false>(read, damaged);
            EXPECT_EQ(0, read.GetKeyCount()) << count << (safe ? " safe" : " streamed");
            // The capacity tells a refusal up front from an array that was allocated and then
            // emptied, which the key count alone would not.
            EXPECT_EQ(0u, read.GetKeys().capacity()) << "nothing allocated";
            EXPECT_FALSE(log.Lines().empty()) << "the read error is logged";
        }
    }
}

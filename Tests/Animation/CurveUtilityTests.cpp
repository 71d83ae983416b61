// Curve utilities: spline slopes (plain and around a loop), smoothed keys, interpolated and
// nearest keys, cutting to a range, loop frames, rotation sign continuity and the component
// merge. Expected values worked out by hand.
#include <cmath>
#include <limits>
#include <vector>
#include "Runtime/Animation/CurveUtility.h"
#include "Tests/Animation/CurveTestSupport.h"

namespace
{
// As a slope, infinity marks a stepped segment; as a cache time, it shows that the curve's cached
// segment has been dropped.
const float kUtilityInf = std::numeric_limits<float>::infinity();

// The keys go over in one call and in the order given, so a table can hold two keys at the same
// time. Adding them singly would not do: AddKeySmoothed, for one, answers -1 for a time already
// taken.
AnimationCurve CurveOfKeys(const std::vector<KeyframeFloat>& keys)
{
    AnimationCurve curve;
    curve.SetKeys(keys.data(), int(keys.size()));
    return curve;
}

// Collects the times so that a whole curve can be compared with a literal list in one exact check,
// which also catches a wrong key count.
std::vector<float> KeyTimes(const AnimationCurve& curve)
{
    std::vector<float> times;
    for (const KeyframeFloat& key : curve.GetKeys())
        times.push_back(key.time);
    return times;
}
}  // namespace

// The keys (0,0), (1,1), (2,4) have quotients 1 on the left segment and 3 on the right. An end key
// takes its only segment's quotient. The inner key mixes both: bias 0 gives 0.5·1 + 0.5·3 = 2,
// bias 1 only the left, bias -1 only the right.
TEST(CurveUtility, SplineSlopesFromTheNeighbours)
{
    const struct
    {
        const char* name;
        std::vector<KeyframeFloat> keys;
        int index;
        float bias;
        // A neighbour at the same time contributes 0 instead of a division by zero: for keys at 0,
        // 1, 1, 2 the key at index 1 gets 0.5·1 + 0.5·0 = 0.5, and an end key in that position
        // gets 0.
        float expected;
    } cases[] = {
        { "first key", { KeyframeFloat(0, 0), KeyframeFloat(1, 1), KeyframeFloat(2, 4) }, 0, 0.0f, 1.0f },
        { "inner key", { KeyframeFloat(0, 0), KeyframeFloat(1, 1), KeyframeFloat(2, 4) }, 1, 0.0f, 2.0f },
        { "last key", { KeyframeFloat(0, 0), KeyframeFloat(1, 1), KeyframeFloat(2, 4) }, 2, 0.0f, 3.0f },
        { "bias 1 takes the left quotient", { KeyframeFloat(0, 0), KeyframeFloat(1, 1), KeyframeFloat(2, 4) }, 1, 1.0f, 1.0f },
        { "bias -1 takes the right quotient", { KeyframeFloat(0, 0), KeyframeFloat(1, 1), KeyframeFloat(2, 4) }, 1, -1.0f, 3.0f },
        { "inner neighbour at the same time", { KeyframeFloat(0, 0), KeyframeFloat(1, 1), KeyframeFloat(1, 5), KeyframeFloat(2, 7) }, 1, 0.0f, 0.5f },
        { "first key sharing its neighbour's time", { KeyframeFloat(1, 0), KeyframeFloat(1, 3), KeyframeFloat(2, 4) }, 0, 0.0f, 0.0f },
        { "last key sharing its neighbour's time", { KeyframeFloat(0, 0), KeyframeFloat(2, 3), KeyframeFloat(2, 4) }, 2, 0.0f, 0.0f },
        { "short end segment divides plainly", { KeyframeFloat(0, 0), KeyframeFloat(0.000001f, 1) }, 0, 0.0f, 1.0f / 0.000001f },
    };
    for (const auto& c : cases)
    {
        AnimationCurve curve = CurveOfKeys(c.keys);
        // Evaluating first fills the segment cache, so the cache check below really shows that
        // changing a slope drops it. A stale cache would go on answering with the old slopes.
        curve.Evaluate(0.5f);
        RecalculateSplineSlope(curve, c.index, c.bias);
        EXPECT_FLOAT_EQ(c.expected, curve.GetKey(c.index).inSlope) << c.name;
        EXPECT_EQ(curve.GetKey(c.index).inSlope, curve.GetKey(c.index).outSlope) << c.name;
        EXPECT_EQ(kUtilityInf, curve.GetCache(0).time) << c.name;
    }
    // A lone key has no neighbour on either side, so the call must leave its slope at zero and
    // read no other key.
    AnimationCurve single = CurveOfKeys({ KeyframeFloat(0, 5) });
    RecalculateSplineSlope(single, 0, 0.0f);
    EXPECT_EQ(0.0f, single.GetKey(0).outSlope);
}

TEST(CurveUtility, LoopSlopesWrapAround)
{
    // Two keys: each key is its own neighbour on one side, so it gets half the segment's quotient.
    AnimationCurve two = CurveOfKeys({ KeyframeFloat(0, 0), KeyframeFloat(2, 4) });
    RecalculateSplineSlopeLoop(two, 0, 0.0f);
    RecalculateSplineSlopeLoop(two, 1, 0.0f);
    // The only segment has the quotient 4 / 2 = 2; the side where the key is its own neighbour
    // adds nothing, which leaves 0.5·2 = 1.
    EXPECT_EQ(1.0f, two.GetKey(0).outSlope);
    EXPECT_EQ(1.0f, two.GetKey(1).inSlope);
    // Keys (0,0), (1,2), (2,0): key 0's left neighbour is key 1 (a negative time step), the last
    // key's right one is key 1 too.
    AnimationCurve three = CurveOfKeys({ KeyframeFloat(0, 0), KeyframeFloat(1, 2), KeyframeFloat(2, 0) });
    // The first and last key stand for the same moment of the loop, so wrapping skips the key at
    // the other end: the first key looks left to index count - 2, the last looks right to index 1.
    RecalculateSplineSlopeLoop(three, 0, 0.0f);
    RecalculateSplineSlopeLoop(three, 2, 0.0f);
    EXPECT_EQ(2.0f, three.GetKey(0).outSlope);   // 0.5·(0−2)/(0−1) + 0.5·(2−0)/1
    EXPECT_EQ(-2.0f, three.GetKey(2).outSlope);  // 0.5·(0−2)/1 + 0.5·(2−0)/(1−2)

    KeyframeCurveVec3 vector;
    vector.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(0, 0, 0)));
    vector.AddKey(KeyframeTpl<Vector3f>(2.0f, Vector3f(4, -2, 8)));
    RecalculateSplineSlopeLoop(vector, 0, 0.0f);
    // The same rule applied to each component: half of (4, -2, 8) / 2.
    EXPECT_EQ(Vector3f(1, -0.5f, 2), vector.GetKey(0).outSlope);
}

TEST(CurveUtility, AddKeySmoothedSmoothsTheKeyAndItsNeighbours)
{
    // The keys arrive out of time order (1, 2, 0), so the returned indices are positions in the
    // sorted curve: the key at 0 goes in front and gets index 0.
    AnimationCurve curve;
    EXPECT_EQ(0, AddKeySmoothed(curve, 1.0f, 1.0f));
    EXPECT_EQ(0.0f, curve.GetKey(0).outSlope) << "a lone key keeps zero slopes";
    EXPECT_EQ(1, AddKeySmoothed(curve, 2.0f, 4.0f));
    EXPECT_EQ(0, AddKeySmoothed(curve, 0.0f, 0.0f));
    EXPECT_EQ(-1, AddKeySmoothed(curve, 1.0f, 9.0f));
    ASSERT_EQ(3, curve.GetKeyCount());
    // These are the slopes of the plain spline table, although the keys came in another order. The
    // key at 1 had slope 3 while the key at 2 was its only neighbour; inserting the key at 0
    // smoothed it again to 2.
    EXPECT_EQ(1.0f, curve.GetKey(0).outSlope);
    EXPECT_EQ(2.0f, curve.GetKey(1).outSlope);
    EXPECT_EQ(3.0f, curve.GetKey(2).inSlope);
    EXPECT_EQ(1.0f, curve.GetKey(1).value) << "a refused key changes nothing";
}

TEST(CurveUtility, InterpolateKeyframeOnASegment)
{
    // A straight segment: both slopes equal the gradient 2.
    KeyframeFloat lhs(0.0f, 1.0f), rhs(1.0f, 3.0f);
    lhs.outSlope = rhs.inSlope = 2.0f;
    const KeyframeFloat half = InterpolateKeyframe(lhs, rhs, 0.5f);
    EXPECT_EQ(0.5f, half.time);
    EXPECT_FLOAT_EQ(2.0f, half.value);
    EXPECT_FLOAT_EQ(2.0f, half.inSlope);
    EXPECT_EQ(half.inSlope, half.outSlope);
    // A time this little outside the segment still counts as inside and keeps the segment's slope.
    // Further out, as at -0.5 and 1.5 below, the result keeps the requested time but takes the
    // nearer key's value with zero slopes.
    const KeyframeFloat slightlyBefore = InterpolateKeyframe(lhs, rhs, -0.000005f);
    EXPECT_NEAR(1.0f, slightlyBefore.value, 1e-4f);
    EXPECT_FLOAT_EQ(2.0f, slightlyBefore.outSlope) << "still interpolated";
    const KeyframeFloat before = InterpolateKeyframe(lhs, rhs, -0.5f);
    EXPECT_EQ(-0.5f, before.time);
    EXPECT_EQ(1.0f, before.value);
    EXPECT_EQ(0.0f, before.inSlope);
    const KeyframeFloat after = InterpolateKeyframe(lhs, rhs, 1.5f);
    EXPECT_EQ(3.0f, after.value);
    EXPECT_EQ(0.0f, after.outSlope);

    // At most 1.7453292e-7 long: the slope is not divided by the length.
    const KeyframeFloat shortLeft(0.0f, 0.0f), shortRight(1e-7f, 1.0f);
    // Both expected slopes equal the value difference of 1 over 1.7453292e-7, although this
    // segment is only 1e-7 long. The next case has exactly the limit's length and shows that the
    // limit itself still counts as short.
    EXPECT_EQ(5729578.0f, InterpolateKeyframe(shortLeft, shortRight, 0.5e-7f).outSlope);
    EXPECT_EQ(5729578.0f, InterpolateKeyframe(KeyframeFloat(0.0f, 0.0f), KeyframeFloat(1.7453292e-7f, 1.0f), 1e-7f).inSlope);

    // An infinite out slope holds the left value up to the next key. The new key must carry the
    // infinite slope on, or the second half of the split segment would start to move.
    KeyframeFloat step = lhs;
    step.outSlope = kUtilityInf;
    const KeyframeFloat stepped = InterpolateKeyframe(step, rhs, 0.5f);
    EXPECT_EQ(1.0f, stepped.value);
    EXPECT_EQ(kUtilityInf, stepped.outSlope);
}

TEST(CurveUtility, InterpolateKeyframeStepsVectorsPerComponentAndRotationsWhole)
{
    KeyframeTpl<Vector3f> vl(0.0f, Vector3f(0, 0, 0)), vr(1.0f, Vector3f(2, 2, 2));
    // Only y is stepped: it holds 0 while x and z go halfway along their gradient of 2, to 1.
    vl.outSlope = Vector3f(2, kUtilityInf, 2);
    vr.inSlope = Vector3f(2, 2, 2);
    const KeyframeTpl<Vector3f> v = InterpolateKeyframe(vl, vr, 0.5f);
    EXPECT_FLOAT_EQ(1.0f, v.value.x);
    EXPECT_EQ(0.0f, v.value.y);
    EXPECT_FLOAT_EQ(1.0f, v.value.z);
    EXPECT_EQ(kUtilityInf, v.outSlope.y);
    EXPECT_FLOAT_EQ(2.0f, v.outSlope.x);

    KeyframeTpl<Quaternionf> ql(0.0f, Quaternionf(0, 0, 0, 1)), qr(1.0f, Quaternionf(1, 1, 1, 0));
    // One infinite component is enough to hold the whole rotation, since stepping some components
    // and mixing the others would give a rotation that belongs to neither key. The slopes stay per
    // component, so x does not become infinite.
    ql.outSlope = Quaternionf(0, 0, kUtilityInf, 0);
    qr.inSlope = Quaternionf(0, 0, 0, 0);
    const KeyframeTpl<Quaternionf> q = InterpolateKeyframe(ql, qr, 0.5f);
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), q.value);
    EXPECT_EQ(kUtilityInf, q.outSlope.z);
    EXPECT_NE(kUtilityInf, q.outSlope.x);
    // Past the right key its value comes back as stored, without normalising, and with zero slopes
    // even though the segment is stepped.
    const KeyframeTpl<Quaternionf> beyond = InterpolateKeyframe(ql, qr, 3.0f);
    EXPECT_EQ(Quaternionf(1, 1, 1, 0), beyond.value);
    EXPECT_EQ(Quaternionf(0, 0, 0, 0), beyond.outSlope);
}

TEST(CurveUtility, FindClosestKeyIndex)
{
    // Ties go to the earlier key: 0.5 lies midway between 0 and 1 and gives index 0, 2 lies midway
    // between 1 and 3 and gives index 1. Times outside the keys give the end keys, and an empty
    // curve gives -1.
    AnimationCurve curve = CurveOfKeys({ KeyframeFloat(0, 0), KeyframeFloat(1, 0), KeyframeFloat(3, 0) });
    const struct { float t; int expected; } cases[] = {
        { -1.0f, 0 }, { 0.4f, 0 }, { 0.5f, 0 }, { 0.6f, 1 }, { 2.0f, 1 }, { 2.1f, 2 }, { 3.0f, 2 }, { 9.0f, 2 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, FindClosestKeyIndex(curve, c.t)) << c.t;
    EXPECT_EQ(-1, FindClosestKeyIndex(AnimationCurve(), 0.0f));
}

TEST(CurveUtility, CutCurveToARange)
{
    const std::vector<KeyframeFloat> source = { KeyframeFloat(0, 0), KeyframeFloat(1, 1), KeyframeFloat(2, 4) };
    const struct
    {
        const char* name;
        float begin, end;
        // The expected times count from begin, even when begin lies before the first key: with
        // begin -1 the key at 0 lands at 1. A key taken as an end keeps its own small offset, here
        // 1 - 0.9995, and no extra key is made at 0.
        std::vector<float> times;
    } cases[] = {
        { "inside, interpolated ends", 0.5f, 1.5f, { 0.0f, 0.5f, 1.0f } },
        { "an end key within 0.001 is taken", 0.9995f, 2.0f, { 1.0f - 0.9995f, 2.0f - 0.9995f } },
        { "begin before the first key", -1.0f, 1.0f, { 1.0f, 2.0f } },
        { "whole", 0.0f, 2.0f, { 0.0f, 1.0f, 2.0f } },
    };
    for (const auto& c : cases)
    {
        // The destination starts with a key at 7, so a successful cut must replace the old keys,
        // and a refused one below must leave them alone.
        AnimationCurve destination = CurveOfKeys({ KeyframeFloat(7, 7) });
        destination.SetPostInfinity(2);
        ASSERT_TRUE(CutCurve(CurveOfKeys(source), destination, c.begin, c.end)) << c.name;
        EXPECT_EQ(c.times, KeyTimes(destination)) << c.name;
        EXPECT_EQ(2, destination.GetPostInfinity()) << "wrap kinds untouched";
    }
    AnimationCurve cut;
    ASSERT_TRUE(CutCurve(CurveOfKeys(source), cut, 0.5f, 1.5f));
    EXPECT_EQ(1.0f, cut.GetKey(1).value);
    EXPECT_FLOAT_EQ(CurveOfKeys(source).Evaluate(0.5f), cut.GetKey(0).value);

    // The first range is 0.0009 long, under the limit. The second lies wholly behind the last key
    // at 2, so clamping leaves nothing of it.
    const struct { const char* name; std::vector<KeyframeFloat> keys; float begin, end; } refused[] = {
        { "range shorter than 0.001", source, 1.0f, 1.0009f },
        { "range clamped to nothing", source, 3.0f, 5.0f },
        { "one key", { KeyframeFloat(0, 0) }, 0.0f, 1.0f },
    };
    for (const auto& r : refused)
    {
        AnimationCurve destination = CurveOfKeys({ KeyframeFloat(7, 7) });
        EXPECT_FALSE(CutCurve(CurveOfKeys(r.keys), destination, r.begin, r.end)) << r.name;
        EXPECT_EQ(std::vector<float>{ 7.0f }, KeyTimes(destination)) << r.name;
    }
}

TEST(CurveUtility, AddLoopingKeyframeRepeatsTheFirstKey)
{
    AnimationCurve curve = CurveOfKeys({ KeyframeFloat(0, 0), KeyframeFloat(0.5f, 1), KeyframeFloat(1, 2) });
    // One frame at 60 frames per second behind the last key.
    const float time = 1.0f + 1.0f / 60.0f;
    AddLoopingKeyframe(curve, time);
    ASSERT_EQ(4, curve.GetKeyCount());
    EXPECT_EQ(time, curve.GetKey(3).time);
    EXPECT_EQ(0.0f, curve.GetKey(3).value);
    // Key 0: left neighbour key 2 (value 2 at 1), right key 1; the new last key: left key 2,
    // right key 1.
    const float first = 0.5f * ((0.0f - 2.0f) / (0.0f - 1.0f)) + 0.5f * ((1.0f - 0.0f) / 0.5f);
    // In numbers: the first slope is 0.5·2 + 0.5·2 = 2, while the last is about -60 - 0.97 =
    // -60.97, because falling from 2 to 0 within one frame is steep.
    const float last = 0.5f * ((0.0f - 2.0f) / (time - 1.0f)) + 0.5f * ((1.0f - 0.0f) / (0.5f - time));
    EXPECT_FLOAT_EQ(first, curve.GetKey(0).outSlope);
    EXPECT_FLOAT_EQ(last, curve.GetKey(3).inSlope);

    // With a single key there is no loop to close, so nothing is added.
    AnimationCurve one = CurveOfKeys({ KeyframeFloat(0, 3) });
    AddLoopingKeyframe(one, 1.0f);
    EXPECT_EQ(1, one.GetKeyCount());
}

TEST(CurveUtility, QuaternionContinuity)
{
    const Quaternionf q(0.0f, 0.6f, 0.0f, 0.8f);
    KeyframeCurveQuat curve;
    // The signs alternate although each key is the same rotation. Mixing q and -q by components
    // would pass through zero, so the keys are flipped to the first key's sign and the slopes then
    // come out as zero.
    for (int i = 0; i < 5; ++i)
        curve.AddKey(KeyframeTpl<Quaternionf>(float(i), i % 2 == 0 ? q : -q));
    EnsureQuaternionContinuityAndRecalculateSlope(curve);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(q, curve.GetKey(i).value) << i;
        EXPECT_EQ(Quaternionf(0, 0, 0, 0), curve.GetKey(i).outSlope) << i;
    }
    for (float t : { 0.3f, 1.5f, 3.9f })
        EXPECT_EQ(q, curve.EvaluateClamp(t)) << "constant";

    KeyframeCurveQuat loop;
    loop.AddKey(KeyframeTpl<Quaternionf>(0.0f, q));
    loop.AddKey(KeyframeTpl<Quaternionf>(1.0f, q));
    // Only the last key has the other sign. It has to be flipped before its slope is taken,
    // otherwise the slope would describe a move from q to -q.
    loop.AddKey(KeyframeTpl<Quaternionf>(2.0f, -q));
    EnsureQuaternionContinuityLoopFrame(loop);
    EXPECT_EQ(q, loop.GetKey(2).value);
    EXPECT_EQ(Quaternionf(0, 0, 0, 0), loop.GetKey(2).outSlope);
}

TEST(CurveUtility, SetCurveComponentMergesKeyTimes)
{
    AnimationCurve x = CurveOfKeys({ KeyframeFloat(0, 1), KeyframeFloat(1, 2) });
    x.SetPostInfinity(2);
    AnimationCurve y = CurveOfKeys({ KeyframeFloat(0.5f, 5) });
    AnimationCurve z = CurveOfKeys({ KeyframeFloat(1.000001f, 7), KeyframeFloat(2, 9) });
    KeyframeCurveVec3 position;
    SetCurveComponent(x, 0, position);
    SetCurveComponent(y, 1, position);
    SetCurveComponent(z, 2, position);
    // The union of the key times: 0 and 1 from x, 0.5 from y and 2 from z. The key at 1.000001
    // joins the existing key at 1, whose time stays exact.
    ASSERT_EQ(4, position.GetKeyCount());
    const float times[] = { 0.0f, 0.5f, 1.0f, 2.0f };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(times[i], position.GetKey(i).time) << i;
    EXPECT_EQ(2, position.GetPostInfinity()) << "component 0 brings its wrap modes";
    EXPECT_EQ(1.0f, position.GetKey(0).value.x);
    EXPECT_EQ(2.0f, position.GetKey(2).value.x);
    EXPECT_EQ(5.0f, position.GetKey(0).value.y) << "one source key: its value everywhere";
    EXPECT_EQ(5.0f, position.GetKey(3).value.y);
    EXPECT_EQ(7.0f, position.GetKey(2).value.z) << "1.000001 is the key at 1";
    EXPECT_EQ(9.0f, position.GetKey(3).value.z);
    EXPECT_EQ(7.0f, position.GetKey(0).value.z) << "before z's first key: its value, zero slopes";
    EXPECT_EQ(0.0f, position.GetKey(0).outSlope.z);

    KeyframeCurveQuat rotation;
    // Component 3 is w, so x's values 1 and 2 land there and the other three stay zero. The merge
    // does not normalise.
    SetCurveComponent(x, 3, rotation);
    ASSERT_EQ(2, rotation.GetKeyCount());
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), rotation.GetKey(0).value) << "zero until every component is set";
    SetCurveComponent(x, 4, rotation);
    SetCurveComponent(x, -1, rotation);
    EXPECT_EQ(Quaternionf(0, 0, 0, 2), rotation.GetKey(1).value) << "components off the value change nothing";
}

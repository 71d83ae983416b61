// Pose blending: xform interpolation and averages, skeleton node selection, masked human copies
// and blends, mirroring; the graph constant names (also built from many threads at once) and the
// float damper.
#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>
#include "Runtime/kinemo/GraphConstantNames.h"
#include "Runtime/kinemo/HumanMuscleSpace.h"
#include "Runtime/kinemo/KinemoMath.h"
#include "Runtime/kinemo/NameHashing.h"
#include "Runtime/kinemo/PoseBlending.h"

namespace PoseBlendingTests
{
// The quaternion is normalized here, so callers may pass handy unnormalized values as long as they
// are not all zero. One factor scales the three axes.
xform MakeXform(float tx, float ty, float tz, const float4& q, float s)
{
    xform x;
    x.t = float4(tx, ty, tz, 0.0f);
    x.q = QuatNormalize(q);
    x.s = float4(s, s, s, 1.0f);
    return x;
}

// Compares lane by lane, so q and -q count as different although they are the same rotation. Tests
// that use it on rotations therefore also pin the sign.
void ExpectNear(const float4& a, const float4& b, float tolerance, const char* what)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
    EXPECT_NEAR(a.w, b.w, tolerance) << what;
}

void ExpectSameXform(const xform& a, const xform& b, float tolerance, const char* what)
{
    ExpectNear(a.t, b.t, tolerance, what);
    ExpectNear(a.q, b.q, tolerance, what);
    ExpectNear(a.s, b.s, tolerance, what);
}

// A pose with every muscle, goal and the root set apart from the defaults.
HumanPose MakePose(float seed)
{
    HumanPose pose;
    pose.m_RootX = MakeXform(seed, 2.0f * seed, -seed, float4(0.1f * seed, 0.2f, -0.3f, 1.0f), 1.0f + 0.1f * seed);
    for (int g = 0; g < HumanPose::kGoalCount; ++g)
    {
        // Goal weights depend on g and not on the seed: 0, 0.25, 0.5 and so on. Two poses from
        // different seeds differ in their goal xforms but agree in their weights.
        pose.m_GoalArray[g].m_X = MakeXform(seed + g, -float(g), 0.5f * seed, float4(0.2f * g, -0.1f * seed, 0.3f, 1.0f), 1.0f);
        pose.m_GoalArray[g].m_WeightT = 0.25f * float(g);
    }
    for (int m = 0; m < HumanPose::kDoFCount; ++m)
        pose.m_DoFArray[m] = seed * 0.01f * float(m + 1);
    for (int m = 0; m < HandPose::kDoFCount; ++m)
    {
        // The hands get opposite signs and different factors, so exchanging them or mixing one
        // into the other changes the values.
        pose.m_LeftHandPose.m_DoFArray[m] = -seed * 0.02f * float(m + 1);
        pose.m_RightHandPose.m_DoFArray[m] = seed * 0.03f * float(m + 1);
    }
    return pose;
}

// Goal weights are not compared here; tests that care about m_WeightT check it themselves.
void ExpectSamePose(const HumanPose& a, const HumanPose& b, float tolerance)
{
    ExpectSameXform(a.m_RootX, b.m_RootX, tolerance, "root");
    for (int g = 0; g < HumanPose::kGoalCount; ++g)
        ExpectSameXform(a.m_GoalArray[g].m_X, b.m_GoalArray[g].m_X, tolerance, "goal");
    for (int m = 0; m < HumanPose::kDoFCount; ++m)
        EXPECT_NEAR(a.m_DoFArray[m], b.m_DoFArray[m], tolerance) << "muscle " << m;
    for (int m = 0; m < HandPose::kDoFCount; ++m)
    {
        EXPECT_NEAR(a.m_LeftHandPose.m_DoFArray[m], b.m_LeftHandPose.m_DoFArray[m], tolerance);
        EXPECT_NEAR(a.m_RightHandPose.m_DoFArray[m], b.m_RightHandPose.m_DoFArray[m], tolerance);
    }
}

TEST(XformBlending, LerpTakesTheShortWayAndAveragesBelowFullWeightPullTowardTheIdentity)
{
    // 0.38268343 and 0.92387953 are the sine and cosine of 22.5 degrees, which makes a 45-degree
    // turn about y.
    const xform a = MakeXform(1.0f, 0.0f, 0.0f, float4(0.0f, 0.38268343f, 0.0f, 0.92387953f), 1.0f);
    xform negated = a;
    // The negated quaternion is the same rotation. Halfway between q and -q a plain lane-wise mix
    // would cancel to zero, so the lerp has to flip one sign first.
    negated.q = float4(-a.q.x, -a.q.y, -a.q.z, -a.q.w);
    ExpectNear(XformLerp(a, negated, 0.5f).q, a.q, 1e-6f, "q and -q");
    // Scales interpolate geometrically.
    const xform big = MakeXform(3.0f, 0.0f, 0.0f, a.q, 4.0f);
    // The geometric middle of 1 and 4 is sqrt(1 * 4) = 2, where a linear mix would give 2.5. The
    // translation on the next line is linear: (1 + 3) / 2 = 2.
    EXPECT_NEAR(XformLerp(a, big, 0.5f).s.x, 2.0f, 1e-5f);
    EXPECT_NEAR(XformLerp(a, big, 0.5f).t.x, 2.0f, 1e-6f);
    // Weights 0.25 + 0.25 of a 45-degree turn: half the turn's weight, about 22.5 degrees.
    const xform both[2] = {a, a};
    const float weights[2] = {0.25f, 0.25f};
    const xform average = XformWeightedAverage(2, both, weights);
    // The weights add up to 0.5, and the missing 0.5 goes to the identity quaternion, hence the
    // extra 0.5 in w before normalizing.
    ExpectNear(average.q, QuatNormalize(float4(0.0f, 0.5f * a.q.y, 0.0f, 0.5f * a.q.w + 0.5f)), 1e-6f, "average");
    // Translation is not rescaled by the weight sum: 0.25 * 1 + 0.25 * 1 = 0.5.
    EXPECT_NEAR(average.t.x, 0.5f, 1e-6f);
}

TEST(XformBlending, CompositionInversesAndYawUndoEachOther)
{
    const xform a = MakeXform(1.0f, -2.0f, 0.5f, float4(0.3f, 0.1f, -0.2f, 0.9f), 1.5f);
    const xform b = MakeXform(-0.5f, 0.25f, 2.0f, float4(-0.1f, 0.4f, 0.2f, 0.8f), 0.5f);
    // Order matters in both lines: XformRelative takes b off on the left, XformMulInv takes it off
    // on the right, so b has to be multiplied back on the same side.
    ExpectSameXform(XformMul(b, XformRelative(a, b)), a, 1e-5f, "b ∘ (b⁻¹ ∘ a)");
    ExpectSameXform(XformMul(XformMulInv(a, b), b), a, 1e-5f, "(a ∘ b⁻¹) ∘ b");
    const float4 yaw = QuatYawAngle(0.7f);
    ExpectNear(QuatYaw(QuatMul(yaw, QuatNormalize(float4(0.2f, 0.0f, 0.0f, 1.0f)))), yaw, 1e-5f, "tilt removed");
    // The angle is limited just below pi/2, where the tangent is still finite. The expected result
    // is almost (0, 1, 0, 0), however large the input.
    ExpectNear(QuatYawAngle(100.0f), QuatNormalize(float4(0.0f, std::tan(1.5707954f), 0.0f, 1.0f)), 1e-6f, "clamped");
}

TEST(SkeletonPoseBlending, OnlyNodesTheLayerEnablesAndWroteAreBlended)
{
    xform source[4], destination[4];
    for (int i = 0; i < 4; ++i)
        source[i] = MakeXform(float(i + 1), 0.0f, 0.0f, float4(0.0f, 0.0f, 0.1f * float(i + 1), 1.0f), 2.0f);
    SkeletonPose s, d;
    s.m_Count = d.m_Count = 4;
    s.m_X.Set(source);
    d.m_X.Set(destination);
    // The four nodes cover the four combinations of the two bits: both, mask only, written only,
    // none. The blend needs both bits, so node 0 alone may change.
    const UInt32 flags[4] = {kSkeletonNodeMaskEnabled | kSkeletonNodeLayerWritten, kSkeletonNodeMaskEnabled,
                             kSkeletonNodeLayerWritten, 0};
    SkeletonPoseBlendOverride(d, s, 0.0f, flags);
    ExpectSameXform(destination[0], xform(), 0.0f, "w = 0 changes nothing");
    SkeletonPoseBlendOverride(d, s, 1.0f, flags);
    ExpectSameXform(destination[0], source[0], 0.0f, "w = 1 copies");
    for (int i = 1; i < 4; ++i)
        ExpectSameXform(destination[i], xform(), 0.0f, "not selected");
    // The copy ignores the written bit, so node 1 now changes too, while node 2 still lacks the
    // mask bit and keeps its default.
    SkeletonPoseCopyMasked(d, s, flags);
    ExpectSameXform(destination[1], source[1], 0.0f, "the masked copy needs only the mask bit");
    ExpectSameXform(destination[2], xform(), 0.0f, "no mask bit");
}

TEST(HumanPoseBlending, AMaskedCopyResetsEveryPartWhoseBitIsClear)
{
    const HumanPose source = MakePose(1.0f);
    HumanPose destination = MakePose(2.0f);
    HumanPoseMask onlyLeftFoot;
    onlyLeftFoot.Set(kHumanPoseMaskFirstGoal, true);
    // Parts outside the mask do not keep the destination's old values: xforms go back to the
    // default and muscles to zero. The destination starts from another seed so that leftovers
    // would show.
    HumanPoseCopyMasked(destination, source, onlyLeftFoot);
    ExpectSameXform(destination.m_GoalArray[0].m_X, source.m_GoalArray[0].m_X, 0.0f, "goal 0 copied");
    ExpectSameXform(destination.m_RootX, xform(), 0.0f, "root reset");
    for (int g = 1; g < 4; ++g)
        ExpectSameXform(destination.m_GoalArray[g].m_X, xform(), 0.0f, "goal reset");
    for (int m = 0; m < HumanPose::kDoFCount; ++m)
        EXPECT_EQ(destination.m_DoFArray[m], 0.0f);
    EXPECT_EQ(destination.m_LeftHandPose.m_DoFArray[3], 0.0f);
    // 0.25 * 2 from MakePose: the weight stays although the xform of the same goal was reset.
    EXPECT_EQ(destination.m_GoalArray[2].m_WeightT, 0.5f) << "weights are not parts of the mask";

    HumanPose whole = MakePose(2.0f);
    HumanPoseCopyMasked(whole, source, HumanPoseFullMask());
    ExpectSamePose(whole, source, 0.0f);
}

TEST(HumanPoseBlending, OverrideAtFullWeightCopiesAtZeroChangesNothingAndAdditiveAddsTheWeightedSource)
{
    const HumanPose source = MakePose(1.0f);
    const HumanPose start = MakePose(3.0f);
    HumanPose unchanged = start;
    HumanPoseBlendOverride(unchanged, source, 0.0f, HumanPoseFullMask());
    ExpectSamePose(unchanged, start, 0.0f);
    HumanPose copied = start;
    HumanPoseBlendOverride(copied, source, 1.0f, HumanPoseFullMask());
    ExpectSamePose(copied, source, 0.0f);
    HumanPose half = start;
    HumanPoseBlendOverride(half, source, 0.5f, HumanPoseFullMask());
    // With these seeds muscle 10 is 0.11 in the source and 0.33 at the start, so the half blend
    // gives 0.22.
    EXPECT_NEAR(half.m_DoFArray[10], 0.5f * (source.m_DoFArray[10] + start.m_DoFArray[10]), 1e-6f);

    HumanPoseMask legs;
    // Bit m + 1 stands for muscle m in this range, so bits 19 to 34 select muscles 18 to 33.
    for (int bit = 19; bit <= 34; ++bit)
        legs.Set(bit, true);
    EXPECT_TRUE(HumanPoseMaskHasLegs(legs));
    // Clearing this single bit is enough to make the legs test fail; a partly selected pair of
    // legs does not count.
    legs.Set(34, false);
    EXPECT_FALSE(HumanPoseMaskHasLegs(legs));
    HumanPose added = start;
    HumanPoseBlendAdditive(added, source, 0.5f, legs);
    // Muscle 18 starts at 0.57 and the source holds 0.19, so the result is 0.57 + 0.5 * 0.19 =
    // 0.665. The start value is not scaled down, as an override would do.
    EXPECT_NEAR(added.m_DoFArray[18], start.m_DoFArray[18] + 0.5f * source.m_DoFArray[18], 1e-6f);
    EXPECT_EQ(added.m_DoFArray[33], start.m_DoFArray[33]) << "bit 34 is clear";
    ExpectSameXform(added.m_RootX, start.m_RootX, 0.0f, "root bit clear");
}

TEST(HumanPoseBlending, DifferenceThenAddGivesThePoseBackAndMirroringTwiceIsTheIdentity)
{
    const HumanPose pose = MakePose(1.0f), reference = MakePose(0.5f);
    HumanPose difference, back;
    HumanPoseDifference(difference, pose, reference);
    // The reference comes first and the difference second, undoing the call above. The tolerance
    // allows for rounding in the xform products.
    HumanPoseAdd(back, reference, difference);
    ExpectSamePose(back, pose, 1e-5f);

    HumanPose mirrored = pose;
    HumanPoseMirror(mirrored);
    // Muscles 18 and 26 trade places, so muscle 18 goes from 0.19 to 0.27. Muscle 1 has no partner
    // and changes sign instead.
    EXPECT_EQ(mirrored.m_DoFArray[18], pose.m_DoFArray[26]) << "the legs exchange";
    EXPECT_EQ(mirrored.m_DoFArray[1], -pose.m_DoFArray[1]);
    EXPECT_EQ(mirrored.m_LeftHandPose.m_DoFArray[0], pose.m_RightHandPose.m_DoFArray[0]);
    // Goal 1 sits at x = 2, so goal 0 ends at x = -2. Its weight stays 0 and does not become goal
    // 1's 0.25.
    EXPECT_EQ(mirrored.m_GoalArray[0].m_X.t.x, -pose.m_GoalArray[1].m_X.t.x) << "the feet exchange, mirrored";
    EXPECT_EQ(mirrored.m_GoalArray[0].m_WeightT, pose.m_GoalArray[0].m_WeightT) << "weights stay in place";
    HumanPoseMirror(mirrored);
    ExpectSamePose(mirrored, pose, 1e-6f);
}

TEST(GraphConstantNames, IDsAreTheNamesHashesAndTheTableIsBuiltOnceFromManyThreads)
{
    std::vector<std::thread> threads;
    std::atomic<int> mismatches{0};
    // The threads start before this test calls BuildCrc32Table, so the lookups cannot count on it
    // having done so. Failures are counted in an atomic and checked on the main thread.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            if (GraphConstantID(43) == 0 || GraphConstantName(101) == nullptr)
                ++mismatches;
        });
    // The lambdas hold mismatches by reference, and destroying a joinable std::thread ends the
    // program, so each thread is joined before the count is read.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
    // CRC32OfCString is called directly from here on and needs its table.
    BuildCrc32Table();
    EXPECT_EQ(GraphConstantID(kGraphConstantGravityWeight), CRC32OfCString("GravityWeight"));
    EXPECT_EQ(GraphConstantID(kGraphConstantScaleZ), CRC32OfCString("ScaleZ"));
    EXPECT_STREQ(GraphConstantName(0), "T");
    // 101 is the last index with a name, as the threads checked above; 102 and -1 fall outside on
    // either side and give 0.
    EXPECT_EQ(GraphConstantID(102), 0u);
    EXPECT_EQ(GraphConstantID(-1), 0u);
    // Components number the float lanes of an xform, four each for t, q and s. Position uses 0 to
    // 2, the quaternion 4 to 7 and scale 8 to 10; lane 3 is the unused w of t. Names that are no
    // transform part give -1.
    const struct { const char* name; int component; } components[] = {
        {"PositionX", 0}, {"PositionZ", 2}, {"QuaternionX", 4}, {"QuaternionW", 7}, {"ScaleX", 8}, {"ScaleZ", 10}, {"GravityWeight", -1}};
    for (const auto& c : components)
        EXPECT_EQ(GraphConstantTransformComponent(CRC32OfCString(c.name)), c.component) << c.name;
}

TEST(FloatDamper, MovesTowardTheTargetByTheAbsoluteDeltaTimeAndJumpsWithoutDampingTime)
{
    // The expected values fit a step of |dt| / (damp + |dt|) of the remaining way: 0.1 / 0.2 = 0.5
    // and 0.1 / 0.4 = 0.25. A damping time of zero or below jumps to the target, even when no time
    // has passed.
    const struct { float dampTime, deltaTime, expected; } cases[] = {
        {0.1f, 0.1f, 0.5f}, {0.1f, -0.1f, 0.5f}, {0.0f, 0.1f, 1.0f}, {-1.0f, 0.0f, 1.0f}, {0.3f, 0.1f, 0.25f}};
    for (const auto& c : cases)
    {
        // A new damper for each case, because Update leaves its result in m_Value, where the next
        // step would start.
        FloatDamper damper;
        damper.m_DampTime = c.dampTime;
        damper.m_Value = 0.0f;
        damper.Update(1.0f, c.deltaTime);
        EXPECT_FLOAT_EQ(damper.m_Value, c.expected) << c.dampTime << " " << c.deltaTime;
    }
}
}  // namespace PoseBlendingTests

// Muscle space on the builder's humanoid: reference rotations, limits, round trips per axes type,
// nodes without axes, folding of missing bones, hands gated by their flags, and the tables.
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/kinemo/BlockChainArena.h"
#include "Runtime/kinemo/HumanMuscleSpace.h"
#include "Runtime/kinemo/KinemoMath.h"
#include "Tools/KinemoBuilders/AvatarBuilder.h"

namespace HumanMuscleSpaceTests
{
float4 Unit(float x, float y, float z, float w) { return QuatNormalize(float4(x, y, z, w)); }

// The same rotation (q or -q) within tolerance.
::testing::AssertionResult SameRotation(const float4& a, const float4& b, float tolerance)
{
    // Since q and -q give the same absolute dot product, a matching pair yields 1 whichever sign
    // it has. For an angle t between the rotations, 1 - dot is about t * t / 8, so a tolerance of
    // 1e-6 admits roughly 0.0028 radians and a tolerance of 0 demands an exact match. Both
    // arguments must be unit length, as a longer one could raise the dot product above 1 and pass.
    const float dot = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    if (1.0f - dot <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << "," << a.y << "," << a.z << "," << a.w << ") vs (" << b.x << ","
                                         << b.y << "," << b.z << "," << b.w << ")";
}

// GoogleTest constructs this fixture anew for each test, so a test may change axes, flags or poses
// in place without affecting the next one. The accessors return references into the built avatar
// rather than copies.
class HumanMuscleSpaceTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(BuildHumanoidAvatar(arena, true, built)); }
    Human& HumanRecord() { return *built.constant->m_Human; }
    Skeleton& HumanSkeleton() { return *HumanRecord().m_Skeleton; }
    // The bone number serves directly as the skeleton node index. The node must have axes, because
    // an m_AxesId of -1 would index before the array.
    Axes& AxesOfBone(int bone) { return HumanSkeleton().m_AxesArray[HumanSkeleton().m_Node[bone].m_AxesId]; }
    SkeletonPose& LocalPose() { return *HumanRecord().m_SkeletonPose; }

    KinemoBlockArenaAdapter arena{4096};
    BuiltAvatar built;
};

TEST_F(HumanMuscleSpaceTest, ZeroMusclesGiveEachNodesReferenceRotationForEveryAxesType)
{
    const float4 pre = Unit(0.1f, 0.3f, -0.2f, 0.9f), post = Unit(-0.25f, 0.05f, 0.4f, 0.8f);
    const struct { int bone; UInt32 type; } cases[] = {{7, 1}, {13, 2}, {1, 0}, {10, 5}};
    for (const auto& c : cases)
    {
        Axes& axes = AxesOfBone(c.bone);
        axes.m_Type = c.type;
        axes.m_PreQ = pre;
        axes.m_PostQ = post;
    }
    HumanPose pose;
    HumanPoseToSkeletonRotations(HumanRecord(), pose, LocalPose());
    // At zero muscles the limited rotation between pre and post is the identity, which leaves pre
    // * conj(post) whatever the type. All four bones share one pre and post, so one reference
    // serves them all.
    const float4 reference = QuatNormalize(QuatMul(pre, QuatConj(post)));
    for (const auto& c : cases)
        EXPECT_TRUE(SameRotation(LocalPose().m_X[c.bone].q, reference, 1e-6f)) << "bone " << c.bone << " type " << c.type;
}

TEST(HumanMuscleLimits, MusclesMinusOneAndOneReachTheLimitsExactlyAndKeepTheSignRules)
{
    Limit limit;
    // x and y hold ordinary ranges, z has a minimum above 0 together with a maximum below 0, and w
    // is zero on both sides, so one call covers each sign rule.
    limit.m_Min = float4(-0.5f, -1.25f, 0.3f, 0.0f);
    limit.m_Max = float4(0.75f, 1.5f, -0.2f, 0.0f);
    const float4 low = MuscleToAngle(limit, float4(-1.0f, -1.0f, -1.0f, -1.0f));
    const float4 high = MuscleToAngle(limit, float4(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(low.x, -0.5f);
    EXPECT_EQ(low.y, -1.25f);
    EXPECT_EQ(high.x, 0.75f);
    EXPECT_EQ(high.y, 1.5f);
    // A minimum above 0 or a maximum below 0 passes the muscle through; a zero limit gives 0.
    EXPECT_EQ(low.z, -1.0f);
    EXPECT_EQ(high.z, 1.0f);
    EXPECT_EQ(low.w, 0.0f);
    EXPECT_EQ(high.w, 0.0f);
    // The sign of the angle picks the limit to divide by: -0.25 / 0.5 is -0.5 for x and 0.75 / 1.5
    // is 0.5 for y. The z angle of 0.5 meets a maximum below 0 and passes through, while w meets a
    // zero limit and must give 0 rather than a division by zero.
    const float4 back = AngleToMuscle(limit, float4(-0.25f, 0.75f, 0.5f, 2.0f));
    EXPECT_EQ(back.x, -0.5f) << "half the negative limit is muscle -0.5";
    EXPECT_EQ(back.y, 0.5f);
    EXPECT_EQ(back.z, 0.5f);
    EXPECT_EQ(back.w, 0.0f);
}

TEST_F(HumanMuscleSpaceTest, MusclesToRotationAndBackReturnTheMusclesForTypesOneTwoAndOther)
{
    const float4 muscles[] = {float4(0.3f, -0.6f, 0.8f, 0.0f), float4(-0.9f, 0.2f, -0.4f, 0.0f), float4(0.0f, 0.95f, 0.05f, 0.0f)};
    for (UInt32 type : {1u, 2u, 4u})
        for (const float4& m : muscles)
        {
            // This is a copy, so changing type, rotations and signs leaves the skeleton's own axes
            // alone.
            Axes axes = AxesOfBone(13);
            axes.m_Type = type;
            axes.m_PreQ = Unit(0.2f, -0.1f, 0.3f, 0.9f);
            axes.m_PostQ = Unit(0.0f, 0.3f, 0.1f, 0.9f);
            // The z sign is negative zero. The z muscle still has to come back, so the component
            // counts only through its sign bit; used as a plain factor it would wipe the muscle
            // out.
            axes.m_Sgn = float4(-1.0f, 1.0f, -0.0f, 1.0f);
            const float4 back = QuatToMuscle(MuscleToQuat(m, axes), axes);
            EXPECT_NEAR(back.x, m.x, 1e-5f) << "type " << type;
            EXPECT_NEAR(back.y, m.y, 1e-5f) << "type " << type;
            EXPECT_NEAR(back.z, m.z, 1e-5f) << "type " << type;
            EXPECT_EQ(back.w, 0.0f);
        }
}

TEST_F(HumanMuscleSpaceTest, TypeThreeUsesTheMusclesAsAnglesSoTheRoundTripGivesTheirMuscleValues)
{
    Axes axes = AxesOfBone(13);
    axes.m_Type = 3;
    const float4 m(0.3f, -0.2f, 0.5f, 0.0f);
    const float4 back = QuatToMuscle(MuscleToQuat(m, axes), axes);
    // On the way out 0.3 is taken as an angle of 0.3 without scaling, but on the way back it is
    // divided by the limit, so the expected value is the muscle for that angle.
    const float4 expected = AngleToMuscle(axes.m_Limit, m);
    EXPECT_NEAR(back.x, expected.x, 1e-5f);
    EXPECT_NEAR(back.y, expected.y, 1e-5f);
    EXPECT_NEAR(back.z, expected.z, 1e-5f);
    // With a limit of 1 the scaled and unscaled values would agree and the checks above would
    // prove nothing, so this also requires the x limit to be clearly different from 1.
    EXPECT_GT(std::fabs(back.x - m.x), 0.05f) << "the limit is not undone on the way back";
}

TEST_F(HumanMuscleSpaceTest, ANodeWithoutAxesTakesTheMusclesAsATangentVector)
{
    HumanSkeleton().m_Node[7].m_AxesId = -1;
    NodeMuscleToQuat(HumanSkeleton(), LocalPose(), float4(), 7);
    EXPECT_TRUE(SameRotation(LocalPose().m_X[7].q, float4(0.0f, 0.0f, 0.0f, 1.0f), 0.0f));
    NodeMuscleToQuat(HumanSkeleton(), LocalPose(), float4(0.5f, 0.0f, 0.0f, 0.0f), 7);
    // The muscles become the vector part beside w = 1 and the result is normalized, so 0.5 is the
    // tangent of half the angle, a turn of about 53 degrees. Dividing x by w recovers 0.5.
    EXPECT_TRUE(SameRotation(LocalPose().m_X[7].q, Unit(0.5f, 0.0f, 0.0f, 1.0f), 1e-6f));
    const float4 back = NodeQuatToMuscle(HumanSkeleton(), LocalPose(), 7);
    EXPECT_NEAR(back.x, 0.5f, 1e-6f);
}

TEST(HumanMuscleFolding, OnlyAMissingNeckChestOrShoulderMovesItsMuscles)
{
    // With bone 9 missing, muscle 9 goes from 10 to 17 by taking the 7 of muscle 6, which drops to
    // 0. Bones 11 and 12 pass on only a share: muscle 36 becomes 37 + 0.15 * 35, about 42.25.
    // These products are formed in double and rounded to float once, since the comparison below is
    // exact.
    struct Case
    {
        int missingBone;
        std::initializer_list<std::pair<int, float> > expected;  // muscles that change, with their values
    };
    // Muscle i starts at i + 1.
    const Case cases[] = {
        {9, {{9, 10 + 7}, {10, 11 + 8}, {11, 12 + 9}, {6, 0}, {7, 0}, {8, 0}}},
        {8, {{0, 1 + 4}, {1, 2 + 5}, {2, 3 + 6}, {3, 0}, {4, 0}, {5, 0}}},
        {11, {{36, float(37 + double(0.15f) * 35)}, {37, float(38 + 0.28125 * 36)}, {34, 0}, {35, 0}}},
        {12, {{45, float(46 + double(0.15f) * 44)}, {46, float(47 + 0.28125 * 45)}, {43, 0}, {44, 0}}},
        {19, {}},
        {23, {}},
    };
    for (const Case& c : cases)
    {
        Human human;
        for (int b = 0; b < Human::kBoneCount; ++b)
            human.m_HumanBoneIndex[b] = b;
        human.m_HumanBoneIndex[c.missingBone] = -1;
        HumanPose pose;
        // Distinct nonzero values show which muscle a sum came from and make a cleared muscle
        // stand out. Muscles absent from the case's list must keep exactly this value.
        for (int i = 0; i < HumanPose::kDoFCount; ++i)
            pose.m_DoFArray[i] = float(i + 1);
        HumanFoldMissingBones(human, pose);
        for (int i = 0; i < HumanPose::kDoFCount; ++i)
        {
            float expected = float(i + 1);
            for (const auto& e : c.expected)
                if (e.first == i)
                    expected = e.second;
            EXPECT_EQ(pose.m_DoFArray[i], expected) << "missing bone " << c.missingBone << ", muscle " << i;
        }
    }
}

TEST_F(HumanMuscleSpaceTest, AHandMovesOnlyWithItsFlagEvenWhenItsBonesAreMapped)
{
    HumanRecord().m_HasLeftHand = false;
    HumanPose pose;
    for (int i = 0; i < HandPose::kDoFCount; ++i)
        pose.m_LeftHandPose.m_DoFArray[i] = pose.m_RightHandPose.m_DoFArray[i] = 0.5f;
    // Both hands start at the identity, so a hand that is skipped still compares equal with
    // tolerance 0 afterwards, and one that is driven does not.
    for (UInt32 i = 0; i < LocalPose().m_Count; ++i)
        LocalPose().m_X[i].q = float4(0.0f, 0.0f, 0.0f, 1.0f);
    HumanPoseToSkeletonRotations(HumanRecord(), pose, LocalPose());
    const int leftProximal = HumanRecord().m_LeftHand->m_HandBoneIndex[0];
    const int rightProximal = HumanRecord().m_RightHand->m_HandBoneIndex[0];
    EXPECT_TRUE(SameRotation(LocalPose().m_X[leftProximal].q, float4(0.0f, 0.0f, 0.0f, 1.0f), 0.0f));
    EXPECT_FALSE(SameRotation(LocalPose().m_X[rightProximal].q, float4(0.0f, 0.0f, 0.0f, 1.0f), 1e-4f));
}

TEST(HumanMuscleTables, EveryMuscleHasOneBoneAxisAndTheFlatNumberingOffsetsTheHands)
{
    int seen[kHumanMuscleCount] = {};
    for (int bone = 0; bone < kHumanFlatBoneCount; ++bone)
        for (int axis = 0; axis < 3; ++axis)
        {
            const int m = MuscleFromBoneDoF(bone, axis);
            if (m < 0)
                continue;
            // This has to stop the test before the increment, because a larger muscle number would
            // write past the end of seen.
            ASSERT_LT(m, kHumanMuscleCount);
            ++seen[m];
            EXPECT_EQ(HumanBoneFromMuscle(m), bone) << "muscle " << m;
        }
    // A count of exactly 1 rules out both a muscle that no bone axis reaches and one shared by two
    // axes.
    for (int m = 0; m < kHumanMuscleCount; ++m)
        EXPECT_EQ(seen[m], 1) << "muscle " << m;
    EXPECT_EQ(HumanBodyMuscle(3, 0), 22) << "the knee's twist";
    EXPECT_EQ(HumanBodyMuscle(3, 1), -1);
    EXPECT_EQ(HumanBodyMuscle(0, 0), -1) << "the hips have no muscles";
    // The right hand's muscles end at 72 + 19 = 91, so 92 is the first number past the table.
    for (int outside : {-1, 92, 1000})
        EXPECT_EQ(HumanBoneFromMuscle(outside), -1);
    EXPECT_EQ(MuscleFromBoneDoF(54, 2), -1);
    EXPECT_EQ(MuscleFromBoneDoF(24, 2), 52) << "the left thumb's proximal z";
    EXPECT_EQ(MuscleFromBoneDoF(39 + 14, 2), 72 + 19) << "the right little finger's distal z";
}
}  // namespace HumanMuscleSpaceTests

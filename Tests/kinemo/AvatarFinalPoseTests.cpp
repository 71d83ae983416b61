// The final pose on the builder's humanoid: the twist solve's share of the twist and the end
// bone's kept rotation, the pass-through with factors 1, limbs without Axes, and the avatar pose
// with its accumulated root, the hips fitted under the human root's avatar node, unmapped nodes
// and the written-node flags.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include "Runtime/kinemo/AvatarFinalPose.h"
#include "Runtime/kinemo/KinemoMath.h"
#include "Tests/kinemo/KinemoAnimatorTestSupport.h"

namespace AvatarFinalPoseTests
{
using namespace KinemoAnimatorTestSupport;

float4 AxisAngle(float x, float y, float z, float degrees)
{
    const double h = degrees * 3.14159265358979 / 360.0;
    const double s = std::sin(h) / std::sqrt(double(x) * x + double(y) * y + double(z) * z);
    return float4(float(x * s), float(y * s), float(z * s), float(std::cos(h)));
}

// The angle between two rotations, either sign of the quaternion.
double RotationDistance(const float4& a, const float4& b)
{
    const double d = std::fabs(double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z + double(a.w) * b.w);
    return 2.0 * std::acos(std::min(1.0, d));
}

void ExpectNearXform(const xform& a, const xform& b, float tolerance, const std::string& what)
{
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR((&a.t.x)[i], (&b.t.x)[i], tolerance) << what;
        EXPECT_NEAR((&a.s.x)[i], (&b.s.x)[i], tolerance) << what;
    }
    EXPECT_LT(RotationDistance(a.q, b.q), tolerance) << what;
}

// A bound humanoid whose human pose H0 is the default pose with twisted and bent limbs and whose
// avatar pose A0 is the avatar's default pose. Its Axes are of type 1, whose muscle conversions
// invert each other (the builder's type 3 takes muscles as angles one way only).
class FinalPoseRig : public AnimatorRig
{
public:
    FinalPoseRig() : AnimatorRig(IdleLayers(1), true, {})
    {
        Human& human = *avatar.constant->m_Human;
        for (UInt32 i = 0; i < human.m_Skeleton->m_AxesCount; ++i)
            human.m_Skeleton->m_AxesArray[i].m_Type = 1;
        SkeletonPoseCopy(*human.m_SkeletonPose, H0());
        for (int bone : {1, 2, 3, 4, 13, 14, 15, 16})
            H0().m_X[bone].q = QuatNormalize(QuatMul(AxisAngle(1.0f, 0.0f, 0.0f, 30.0f), AxisAngle(0.0f, 0.0f, 1.0f, 10.0f)));
        H0().m_X[0].t = float4(0.2f, 1.1f, -0.3f, 0.0f);
        SkeletonPoseCopy(*avatar.constant->m_SkeletonPose, *workspace->m_BodySkeletonPose[0]);
        A0().m_X[1].t = float4(5.0f, 6.0f, 7.0f, 0.0f);
        memory->m_AvatarX.t = float4(10.0f, 0.0f, 0.0f, 0.0f);
        memory->m_AvatarX.q = AxisAngle(0.0f, 1.0f, 0.0f, 90.0f);
        for (UInt32 i = 0; i < workspace->m_SkeletonNodeCount; ++i)
            workspace->m_SkeletonNodeFlags[i] = 0;
    }
    Human& GetHuman() { return *avatar.constant->m_Human; }
    SkeletonPose& H0() { return *workspace->m_HumanSkeletonPose[0]; }
    SkeletonPose& H1() { return *workspace->m_HumanSkeletonPose[1]; }
    SkeletonPose& H2() { return *workspace->m_HumanSkeletonPose[2]; }
    SkeletonPose& A0() { return *workspace->m_BodySkeletonPose[0]; }
    SkeletonPose& O() { return *output->m_GenericPose; }
    void Evaluate() { EvaluateAvatarEnd(*avatar.constant, *input, *output, *memory, *workspace); }
};

TEST(AvatarFinalPose, TwistSolveKeepsTheFactorsShareOfTheTwistAndTheEndBonesRotation)
{
    // Lower arm 15 twisted 30 degrees about its axis x; the hand 17 hangs from it.
    const struct
    {
        float factor;
        double twistDegrees;
    } cases[] = {{0.5f, 15.0}, {0.0f, 0.0}, {1.0f, 30.0}};
    for (const auto& c : cases)
    {
        FinalPoseRig rig;
        SkeletonPose& L = rig.H0();
        L.m_X[15].q = AxisAngle(1.0f, 0.0f, 0.0f, 30.0f);
        L.m_X[17].q = AxisAngle(0.0f, 0.0f, 1.0f, 20.0f);
        const float4 endBefore = QuatMul(L.m_X[15].q, L.m_X[17].q);
        TwistSolve(rig.GetHuman(), L, rig.H2(), 15, 17, c.factor);
        EXPECT_NEAR(2.0 * std::acos(double(std::fabs(L.m_X[15].q.w))) * 180.0 / 3.14159265358979, c.twistDegrees, 1e-2)
            << "factor " << c.factor;
        EXPECT_LT(std::fabs(L.m_X[15].q.y) + std::fabs(L.m_X[15].q.z), 1e-5) << "a pure twist stays one";
        EXPECT_LT(RotationDistance(QuatMul(L.m_X[15].q, L.m_X[17].q), endBefore), 1e-5) << "the hand keeps its rotation";
    }
}

TEST(AvatarFinalPose, TwistFactorsOfOneChangeNothingAndLimbsWithoutAxesAreSkipped)
{
    for (bool axes : {true, false})
    {
        FinalPoseRig rig;
        Human& human = rig.GetHuman();
        human.m_ArmTwist = human.m_ForeArmTwist = human.m_UpperLegTwist = human.m_LegTwist = axes ? 1.0f : 0.5f;
        if (!axes)
            for (int bone : {1, 2, 3, 4, 13, 14, 15, 16})
                human.m_Skeleton->m_Node[bone].m_AxesId = -1;
        SkeletonPoseCopy(rig.H0(), rig.H1());
        HumanTwistSolve(human, rig.H1(), rig.H2());
        for (UInt32 n = 0; n < rig.H0().m_Count; ++n)
        {
            if (axes)
                ExpectNearXform(rig.H1().m_X[n], rig.H0().m_X[n], 1e-5f, "factor 1, node " + std::to_string(n));
            else
                EXPECT_EQ(0, std::memcmp(&rig.H1().m_X[n], &rig.H0().m_X[n], sizeof(xform))) << "no Axes, node " << n;
        }
    }
}

TEST(AvatarFinalPose, TheHumanPoseLandsOnItsAvatarNodesWithTheHipsUnderTheHumanRootsNode)
{
    // r0 = 1 (the builder's layout: the human root plays the avatar's "Hips"), or r0 = 0 (the
    // avatar root), which leaves avatar node 1 to no human node.
    for (int r0 : {1, 0})
    {
        FinalPoseRig rig;
        Human& human = rig.GetHuman();
        human.m_ArmTwist = human.m_ForeArmTwist = human.m_UpperLegTwist = human.m_LegTwist = 1.0f;
        SInt32* index = rig.avatar.constant->m_HumanSkeletonIndexArray.Get();
        index[0] = r0;
        const std::vector<xform> A0(rig.A0().m_X.Get(), rig.A0().m_X.Get() + rig.A0().m_Count);
        const std::vector<xform> H0(rig.H0().m_X.Get(), rig.H0().m_X.Get() + rig.H0().m_Count);
        rig.Evaluate();
        const std::string what = "r0 " + std::to_string(r0);
        const xform root = XformMul(rig.memory->m_AvatarX, A0[0]);
        ExpectNearXform(rig.O().m_X[0], root, 1e-6f, what + ": the avatar root under the accumulated root");
        const xform r0Global = r0 == 0 ? root : XformMul(root, A0[1]);
        if (r0 == 0)
            EXPECT_EQ(0, std::memcmp(&rig.O().m_X[1], &A0[1], sizeof(xform))) << what << ": an unmapped node keeps A0";
        else
            ExpectNearXform(rig.O().m_X[1], A0[1], 1e-5f, what + ": the human root's node keeps its local value");
        // The hips (human node 1, avatar node 2) keep the place the human root H0[0] gave them,
        // now local to the avatar node r0.
        ExpectNearXform(XformMul(r0Global, rig.O().m_X[2]), XformMul(H0[0], H0[1]), 1e-5f, what + ": the hips fitted");
        for (UInt32 i = 2; i < rig.H0().m_Count; ++i)
            ExpectNearXform(rig.O().m_X[index[i]], H0[i], 1e-5f, what + ": human node " + std::to_string(i));
        // The hips' node 2 with its ancestors 1 and 0, and the nodes of human nodes 2 on, are
        // written in translation and rotation, never in scale.
        const UInt32* flags = rig.workspace->m_SkeletonNodeFlags;
        for (UInt32 n = 0; n < rig.workspace->m_SkeletonNodeCount; ++n)
            EXPECT_EQ(flags[n], 0xF7000u) << what << ": node " << n;
    }
}
}  // namespace AvatarFinalPoseTests

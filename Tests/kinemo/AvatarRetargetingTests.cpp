// Avatar root motion and retargeting on the humanoid and the generic rig: which pose retargeting
// takes root, goals and muscles from, foot stabilisation limits and spacing, the accumulated
// root, and the centre of mass and body orientation of hand-placed poses.
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/kinemo/KinemoMath.h"
#include "Runtime/kinemo/PoseBlending.h"
#include "Tests/kinemo/KinemoAnimatorTestSupport.h"

namespace AvatarRetargetingTests
{
using namespace KinemoAnimatorTestSupport;

// Both poses: the root at (0, 1, 0), the left foot at (0.1, 0, 0); the base pose: muscle 0 at 0.3,
// the left hand goal at (0.5, 1, 0); the final pose: muscle 0 at 0.7, the left hand at (0.9, 1, 0).
void PlacePoses(AnimatorRig& rig)
{
    // The two poses differ only in muscle 0 and in goal 2, so these two values tell which pose a
    // result was taken from. Root and goal 0 are the same in both and give the same result
    // whichever pose is read.
    HumanPose& base = rig.output->m_HumanPoseBase;
    HumanPose& final = rig.output->m_HumanPose;
    base.m_DoFArray[0] = 0.3f;
    base.m_RootX.t = float4(0.0f, 1.0f, 0.0f, 0.0f);
    base.m_GoalArray[2].m_X.t = float4(0.5f, 1.0f, 0.0f, 0.0f);
    base.m_GoalArray[0].m_X.t = float4(0.1f, 0.0f, 0.0f, 0.0f);
    final.m_DoFArray[0] = 0.7f;
    final.m_RootX.t = float4(0.0f, 1.0f, 0.0f, 0.0f);
    final.m_GoalArray[2].m_X.t = float4(0.9f, 1.0f, 0.0f, 0.0f);
    final.m_GoalArray[0].m_X.t = float4(0.1f, 0.0f, 0.0f, 0.0f);
    // Avatar x 10 and human scale 2 make the placement visible in the results: a left hand at 0.5
    // ends at 10 + 2 x 0.5 = 11, one at 0.9 at 10 + 2 x 0.9 = 11.8.
    rig.memory->m_AvatarX.t = float4(10.0f, 0.0f, 0.0f, 0.0f);
    rig.avatar.constant->m_Human->m_Scale = 2.0f;
    rig.workspace->m_IKOnFeet = false;
}

TEST(AvatarRetargeting, RetargetingPlacesTheBaseOrTheFinalPoseByLayersAndMassCenterInfluence)
{
    const struct
    {
        int layers;
        bool massCenter;
        // baseMuscleAfter tells the last two rows apart. Both give muscle 0.7 and hand 11.8, but
        // only the mass centre row also leaves 0.7 in the base pose, since it copies the final
        // pose there.
        float muscle, handX, baseMuscleAfter;
        const char* what;
    } cases[] = {
        {1, false, 0.3f, 11.0f, 0.3f, "one layer: root, goals and muscles from the base pose"},
        {1, true, 0.7f, 11.8f, 0.7f, "the final pose copied into the base pose first"},
        {2, false, 0.7f, 11.8f, 0.3f, "two layers: goals and limbs from the final pose"},
    };
    for (const auto& c : cases)
    {
        // A new rig for each row: the call writes its result over m_HumanPose, and in the second
        // row over m_HumanPoseBase too, so a reused rig would start from the previous row's
        // result.
        AnimatorRig rig(IdleLayers(c.layers), true, {});
        PlacePoses(rig);
        rig.input->m_LayersAffectMassCenter = c.massCenter;
        EvaluateAvatarRetarget(*rig.avatar.constant, *rig.input, *rig.output, *rig.memory, *rig.workspace, &rig.Constant());
        const HumanPose& out = rig.output->m_HumanPose;
        EXPECT_NEAR(out.m_DoFArray[0], c.muscle, 1e-6f) << c.what;
        EXPECT_NEAR(rig.output->m_HumanPoseBase.m_DoFArray[0], c.baseMuscleAfter, 1e-6f) << c.what;
        EXPECT_NEAR(out.m_GoalArray[2].m_X.t.x, c.handX, 1e-5f) << c.what << ": avatar x 10 + 2 x the goal";
        EXPECT_NEAR(out.m_RootX.t.x, 10.0f, 1e-5f) << c.what;
        EXPECT_NEAR(out.m_RootX.t.y, 2.0f, 1e-5f) << c.what << ": the root scaled by the human";
        // The left foot goal goes back along its own x by the foot's length (0.42).
        EXPECT_NEAR(out.m_GoalArray[0].m_X.t.x, 10.2f - 0.42f, 1e-5f) << c.what;
        // Checked against the output's root and not against a number, so that the skeleton and the
        // output pose cannot drift apart.
        const xform& root = rig.workspace->m_HumanSkeletonPose[0]->m_X[0];
        EXPECT_NEAR(root.t.x, out.m_RootX.t.x, 1e-6f) << "the human skeleton's root takes the placed root";
    }
}

TEST(AvatarRetargeting, RetargetingNeedsAControllerAndAHuman)
{
    AnimatorRig rig(IdleLayers(1), true, {});
    PlacePoses(rig);
    // The null last argument stands for the missing controller; everything else is set up as in a
    // working call.
    EvaluateAvatarRetarget(*rig.avatar.constant, *rig.input, *rig.output, *rig.memory, *rig.workspace, nullptr);
    // The comparison is exact because the pose must stay as PlacePoses wrote it. With one layer
    // and no mass centre influence, a call that did run would have put the base pose's 0.3 here.
    EXPECT_EQ(rig.output->m_HumanPose.m_DoFArray[0], 0.7f) << "nothing without a controller";
    AnimatorRig generic(IdleLayers(1), false, {});
    // The 4 is a marker in the generic pose. If retargeting ran for this rig and carried the pose
    // over, it would show up in node 2 of the body skeleton pose, which has to stay at 0.
    generic.output->m_GenericPose->m_X[2].t.x = 4.0f;
    EvaluateAvatarRetarget(*generic.avatar.constant, *generic.input, *generic.output, *generic.memory, *generic.workspace,
                           &generic.Constant());
    EXPECT_EQ(generic.workspace->m_BodySkeletonPose[0]->m_X[2].t.x, 0.0f) << "nothing without a human";
}

TEST(AvatarRetargeting, FootStabilisationLimitsTheGoalsStepAndAlwaysAddsTheSpacing)
{
    const struct
    {
        bool stabilize, firstEval;
        // Both foot goals start at x = 1 and are held back towards a remembered x of 0, so the
        // column x is the step the limit allows: limit times delta time. 0.5 x 0.1 = 0.05; 2 is
        // doubled to 4 and gives 0.4; 20 is doubled to 40 and allows 4, more than the wanted 1, so
        // the goal is kept.
        float deltaTime, footSpeed, bodyStep, x;
        const char* what;
    } cases[] = {
        {false, false, 0.1f, 0.05f, 0.0f, 1.0f, "off: the goal stays"},
        {true, true, 0.1f, 0.05f, 0.0f, 1.0f, "not on the first evaluation"},
        {true, false, 0.1f, 0.05f, 0.0f, 0.0f, "a limit below 0.1 freezes the foot"},
        {true, false, 0.1f, 0.1f, 0.0f, 0.0f, "and so does 0.1 itself"},
        {true, false, 0.1f, 0.5f, 0.0f, 0.05f, "0.5 a second for 0.1 s"},
        {true, false, 0.1f, 2.0f, 0.0f, 0.4f, "a limit above 1 is doubled"},
        {true, false, 0.1f, 0.0f, 0.2f, 0.4f, "the body's own speed (2) counts, doubled"},
        {true, false, 0.1f, 20.0f, 0.0f, 1.0f, "a step within the limit is kept"},
        {true, false, 0.0f, 2.0f, 0.0f, 1.0f, "a zero delta time skips stabilisation"},
        {true, false, 0.0f, 2.0f, 0.2f, 1.0f, "also while the body moves (an infinite speed)"},
    };
    for (const auto& c : cases)
    {
        AnimatorRig rig(IdleLayers(1), true, {});
        rig.avatar.constant->m_Human->m_FeetSpacing = 0.1f;
        rig.input->m_StabilizeFeet = c.stabilize;
        rig.input->m_DeltaTime = c.deltaTime;
        rig.memory->m_FirstEval = c.firstEval;
        rig.workspace->m_LeftFootSpeedT = rig.workspace->m_RightFootSpeedT = c.footSpeed;
        // The body's speed is its step over the delta time: 0.2 / 0.1 = 2, doubled to 4, which
        // allows 0.4. With a zero delta time this quotient has no finite value, the case the last
        // row covers.
        rig.workspace->m_X.t.z = c.bodyStep;
        for (int g = 0; g < 2; ++g)
            rig.output->m_HumanPose.m_GoalArray[g].m_X.t = float4(1.0f, 0.0f, 0.0f, 0.0f);
        StabilizeFootGoal(true, *rig.avatar.constant, *rig.input, *rig.memory, *rig.workspace, *rig.output);
        StabilizeFootGoal(false, *rig.avatar.constant, *rig.input, *rig.memory, *rig.workspace, *rig.output);
        for (int g = 0; g < 2; ++g)
        {
            const HumanGoal& goal = rig.output->m_HumanPose.m_GoalArray[g];
            // Both weights have to be 1 in every row, also where stabilisation is off or skipped.
            EXPECT_EQ(goal.m_WeightT, 1.0f) << c.what;
            EXPECT_EQ(goal.m_WeightR, 1.0f) << c.what;
            EXPECT_NEAR(goal.m_X.t.x, c.x, 1e-5f) << c.what;
            // The goals start at z = 0, so z shows the spacing alone: goal 0 moves by -0.1 and
            // goal 1 by +0.1, with or without stabilisation.
            EXPECT_NEAR(goal.m_X.t.z, g == 0 ? -0.1f : 0.1f, 1e-6f) << c.what << ": the feet spacing";
            // A NaN from the zero delta time rows would end up in the rotation without changing x,
            // so it is checked by itself.
            EXPECT_TRUE(std::isfinite(goal.m_X.q.w)) << c.what;
        }
        // Only rows in which stabilisation ran say anything about the memory. It holds the limited
        // position, such as 0.05, and not the 1 the animation asked for.
        if (c.stabilize && !c.firstEval && c.deltaTime != 0.0f)
        {
            EXPECT_NEAR(rig.memory->m_LeftFootX.t.x, c.x, 1e-5f) << c.what << ": the foot is remembered";
        }
    }
}

TEST(AvatarRetargeting, TheAvatarRootFollowsRootMotionOrTheAnimatedRootOrTheDefault)
{
    const struct
    {
        bool humanoid, rootBone, animatedRoot, firstEval;
        // Every possible source of the root has its own number: 5 is the current root, 0.5 the
        // delta, 7 the animated node and 3 the default. The results 6, 5.5, 7, 3 and 5 therefore
        // show which source was used.
        float x;
        const char* what;
    } cases[] = {
        {true, false, false, false, 5.0f + 2.0f * 0.5f, "a human moves by the delta scaled by the human"},
        {false, true, false, false, 5.5f, "a generic rig with a root-motion bone by the delta"},
        {false, false, true, false, 7.0f, "without one, the animated root node"},
        {false, false, false, true, 3.0f, "the default root on the first evaluation"},
        {false, false, false, false, 5.0f, "else the root stays"},
    };
    for (const auto& c : cases)
    {
        AnimatorRig rig(IdleLayers(1), c.humanoid, {});
        AvatarConstant& avatar = *rig.avatar.constant;
        if (c.humanoid)
            avatar.m_Human->m_Scale = 2.0f;
        // The generic avatar is built with a root-motion bone, which the second row relies on. -1
        // takes it away, so that the animated root, the default and the unchanged root can be
        // reached.
        if (!c.rootBone && !c.humanoid)
            avatar.m_RootMotionBoneIndex = -1;
        avatar.m_SkeletonPose->m_X[0].t.x = 3.0f;
        rig.memory->m_AvatarX.t.x = 5.0f;
        rig.memory->m_FirstEval = c.firstEval;
        rig.output->m_DX.t.x = 0.5f;
        // The 7 is there in every row, as are the default 3 and the delta, so a row also shows
        // that the sources it does not name are ignored.
        rig.output->m_GenericPose->m_X[0].t.x = 7.0f;
        // Bit 12 in the flags of node 0 makes the pose's root node count as animated. Without it
        // the 7 above must have no effect.
        rig.workspace->m_SkeletonNodeFlags[0] = c.animatedRoot ? 1u << 12 : 0u;
        EvaluateAvatarFK(avatar, *rig.input, *rig.output, *rig.memory, *rig.workspace);
        EXPECT_NEAR(rig.memory->m_AvatarX.t.x, c.x, 1e-6f) << c.what;
    }
}

// A global pose of the human skeleton with every bone at p, then the legs and arms placed for the
// body orientation, all turned by q.
class BodyPoseFixture
{
public:
    BodyPoseFixture()
    {
        EXPECT_TRUE(BuildHumanoidAvatar(arena, false, avatar));
        human = avatar.constant->m_Human.Get();
        global = CreateSkeletonPose(human->m_Skeleton.Get(), heap);
    }
    // The pose came from heap and goes back to it. Members are destroyed after this body has run,
    // so heap is still alive here.
    ~BodyPoseFixture() { DestroySkeletonPose(global, heap); }

    // Only translations are written, never rotations, so a body orientation that follows q has to
    // come from where the bones are.
    void Place(const float4& p, const float4& q)
    {
        for (UInt32 i = 0; i < global->m_Count; ++i)
            global->m_X[i].t = p;
        // Offsets from p before the turn: bones 1 and 2 lie one unit to either side, 13 and 14 one
        // unit above them. Turning the offset first and adding p afterwards rotates the limbs
        // about p and not about the world origin.
        const struct { int bone; float x, y; } limbs[] = {{1, -1.0f, 0.0f}, {2, 1.0f, 0.0f}, {13, -1.0f, 1.0f}, {14, 1.0f, 1.0f}};
        for (const auto& l : limbs)
            global->m_X[human->m_HumanBoneIndex[l.bone]].t = Float4Add(p, QuatMulVec(q, float4(l.x, l.y, 0.0f, 0.0f)));
    }

    // Declared before avatar, which is built in it, so it is destroyed after avatar.
    KinemoBlockArenaAdapter arena{4096};
    KinemoMemoryAdapter heap{kMemAnimation};
    BuiltAvatar avatar;
    // Points into the built avatar's records and is not owned here.
    Human* human = nullptr;
    SkeletonPose* global = nullptr;
};

TEST(AvatarRetargeting, TheBodyOrientationTurnsWithTheLimbs)
{
    const float4 turns[] = {float4(0.0f, 0.0f, 0.0f, 1.0f), QuatYawAngle(1.5707964f), QuatYawAngle(-0.5f),
                            QuatNormalize(float4(0.3f, 0.0f, 0.0f, 1.0f))};
    for (const float4& q : turns)
    {
        BodyPoseFixture f;
        f.Place(float4(2.0f, 3.0f, 4.0f, 0.0f), q);
        const float4 r = HumanBodyOrientation(*f.human, *f.global);
        // q and -q are the same rotation, so the absolute dot product is compared with 1 and
        // either sign passes.
        EXPECT_NEAR(std::fabs(Float4Dot(r, q)), 1.0f, 1e-5f) << q.x << " " << q.y << " " << q.w;
    }
}

TEST(AvatarRetargeting, TheCenterOfMassWeighsThePresentBones)
{
    BodyPoseFixture f;
    const float4 p(2.0f, 3.0f, 4.0f, 0.0f);
    f.Place(p, float4(0.0f, 0.0f, 0.0f, 1.0f));
    // Bone 3 is the knee below bone 1. At x = 5 it stands apart from the other bones, which lie at
    // 2, and from the upper legs at 1 and 3.
    f.global->m_X[f.human->m_HumanBoneIndex[3]].t = float4(5.0f, 3.0f, 4.0f, 0.0f);
    // The hips are put far away at -8 so that any use of their own position shows. With mass on
    // the hips the result is still (2 + 3 + 1) / 3 = 2; only without any mass does -8 come out.
    f.global->m_X[f.human->m_HumanBoneIndex[0]].t = float4(-8.0f, 0.0f, 0.0f, 0.0f);
    const struct
    {
        int bone;  // the only bone with mass, -1 none
        float x;
        const char* what;
    } cases[] = {
        {1, 0.5f * (1.0f + 5.0f), "an upper leg: the middle of the upper leg and the knee"},
        {3, 0.5f * (5.0f + 2.0f), "a lower leg: the middle of the knee and the foot"},
        {0, (2.0f + 3.0f + 1.0f) / 3.0f, "the hips: the spine and both upper legs"},
        {10, 2.0f, "the head: its own position"},
        {-1, -8.0f, "no mass at all: the hips"},
    };
    for (const auto& c : cases)
    {
        // One bone at a time has mass. The 0.25 must cancel out through division by the total
        // mass: the upper leg row gives (1 + 5) / 2 = 3, not 0.75.
        for (int k = 0; k < Human::kBoneCount; ++k)
            f.human->m_HumanBoneMass[k] = k == c.bone ? 0.25f : 0.0f;
        EXPECT_NEAR(HumanCenterOfMass(*f.human, *f.global).x, c.x, 1e-5f) << c.what;
    }
}
}  // namespace AvatarRetargetingTests

// Root motion of the avatar, retargeting of the human pose and foot stabilisation.
#include "Runtime/kinemo/AvatarRetargeting.h"
#include <algorithm>
#include <cmath>
#include "Runtime/kinemo/HumanMuscleSpace.h"
#include "Runtime/kinemo/KinemoMath.h"

namespace
{
// Leaves w out, so it can be used on translations and rotation vectors whatever their fourth
// component holds.
float Length3(const float4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

float4 Mid(const float4& a, const float4& b) { return Float4Scale(Float4Add(a, b), 0.5f); }

// The translation of body bone k in a global pose; zero for a missing bone.
struct BonePositions
{
    // Holds references only, so it must not outlive the human and the pose it was built from.
    const Human& human;
    const SkeletonPose& global;
    // Tests the mapping alone; the call operator also tests the node against the pose's count.
    bool Has(int k) const { return human.m_HumanBoneIndex[k] >= 0; }
    float4 operator()(int k) const
    {
        const SInt32 node = human.m_HumanBoneIndex[k];
        if (node < 0 || UInt32(node) >= global.m_Count)
            return float4();
        // Clearing w keeps it out of the sums and lets a four-component normalisation act as a
        // three-component one.
        float4 t = global.m_X[node].t;
        t.w = 0.0f;
        return t;
    }
};

// The point that stands for body bone k in the centre of mass.
float4 BoneMassPoint(const BonePositions& P, int k)
{
    const float kThird = 0.33333334f;
    // A limb bone is represented by the midpoint to the next bone of its limb: bones 1 and 3 at
    // heights 0.9 and 0.5 put bone 1's mass at 0.7. Bones without a case use their own position.
    switch (k)
    {
        case 0: return Float4Scale(Float4Add(Float4Add(P(7), P(2)), P(1)), kThird);
        case 1: return Mid(P(1), P(3));
        case 2: return Mid(P(2), P(4));
        case 3: return Mid(P(3), P(5));
        case 4: return Mid(P(4), P(6));
        case 7:
            // The weights 0.1 + 2 * 0.45 add up to 1. Without bone 8 the point moves most of the
            // way to bones 13 and 14: heights of 1.0 and 1.4 give 0.1 + 1.26 = 1.36.
            return P.Has(8) ? Mid(P(7), P(8)) : Float4Add(Float4Scale(P(7), 0.1f), Float4Scale(Float4Add(P(14), P(13)), 0.45f));
        case 8:
            // A missing bone reads as the origin and would drag the average towards it, so the
            // four-point form needs all of its optional bones.
            return P.Has(9) && P.Has(11) && P.Has(12) ? Float4Scale(Float4Add(Float4Add(Float4Add(P(9), P(8)), P(12)), P(11)), 0.25f)
                                                      : Float4Scale(Float4Add(Float4Add(P(14), P(13)), P(8)), kThird);
        case 9: return Mid(P(9), P(10));
        case 11: return Mid(P(11), P(13));
        case 12: return Mid(P(12), P(14));
        case 13: return Mid(P(13), P(15));
        case 14: return Mid(P(14), P(16));
        case 15: return Mid(P(15), P(17));
        case 16: return Mid(P(16), P(18));
        default: return P(k);
    }
}
}  // namespace

// Updates the accumulated root from the first case that applies: root motion for a human or a
// root-motion node, the animated node 0 if it was written, or the default pose on the first
// evaluation. Otherwise the root stays where it was.
void EvaluateAvatarFK(const AvatarConstant& avatar, const AvatarInput&, AvatarOutput& output, AvatarMemory& memory,
                      AvatarWorkspace& workspace)
{
    const bool human = AvatarConstantHasHuman(avatar);
    if (human || avatar.m_RootMotionBoneIndex != -1)
    {
        // Works on a copy, so the output's delta stays unscaled. A human's translation is
        // multiplied by its scale: a step of 1.5 at scale 0.9 moves the root by 1.35.
        xform d = output.m_DX;
        if (human)
            d.t = Float4Scale(d.t, avatar.m_Human->m_Scale);
        // The delta is the right-hand factor, so it is applied in the frame of the current root,
        // not in world axes.
        memory.m_AvatarX = XformMul(memory.m_AvatarX, d);
    }
    else if (workspace.m_SkeletonNodeCount > 0 && (workspace.m_SkeletonNodeFlags[0] & kSkeletonWrittenFlags) != 0 &&
             output.m_GenericPose != nullptr && output.m_GenericPose->m_Count > 0)
        memory.m_AvatarX = output.m_GenericPose->m_X[0];
    else if (memory.m_FirstEval && !avatar.m_SkeletonPose.IsNull() && avatar.m_SkeletonPose->m_Count > 0)
        memory.m_AvatarX = avatar.m_SkeletonPose->m_X[0];
}

// Builds a body frame from four joints: up runs from the midpoint of bones 1 and 2 to that of 13
// and 14, and right sums the left-to-right vectors of both pairs.
float4 HumanBodyOrientation(const Human& human, const SkeletonPose& global)
{
    const BonePositions P{human, global};
    const float4 up = QuatNormalize(Float4Sub(Mid(P(13), P(14)), Mid(P(1), P(2))));
    const float4 right = QuatNormalize(Float4Add(Float4Sub(P(2), P(1)), Float4Sub(P(14), P(13))));
    const float4 forward = KinemoStore(KinemoCross3(KinemoLoad(right), KinemoLoad(up)));
    // The measured right need not be perpendicular to up, so the side axis is derived again from
    // up and forward. Right (1,0,0) and up (0,1,0) give forward (0,0,1) and side (1,0,0).
    const float4 side = KinemoStore(KinemoCross3(KinemoLoad(up), KinemoLoad(forward)));
    // Takes out the human's reference rotation, so a body frame equal to m_RootX.q yields the
    // identity.
    return QuatNormalize(QuatMul(QuatFromBasis(side, up, forward), QuatConj(human.m_RootX.q)));
}

float4 HumanCenterOfMass(const Human& human, const SkeletonPose& global)
{
    const BonePositions P{human, global};
    float4 sum;
    float mass = 0.0f;
    for (int k = 0; k < Human::kBoneCount; ++k)
    {
        if (!P.Has(k))
            continue;
        sum = Float4Add(sum, Float4Scale(BoneMassPoint(P, k), human.m_HumanBoneMass[k]));
        mass += human.m_HumanBoneMass[k];
    }
    // Dividing by the mass actually summed keeps the average correct when bones are missing. With
    // no mass at all it falls back to bone 0 and avoids a division by zero.
    return mass > 0.0f ? Float4Scale(sum, 1.0f / mass) : P(0);
}

// Turns muscles into a skeleton pose whose root is the body's centre of mass. The base pose fixes
// where the hips sit relative to that centre; a non-null mass pose then supplies the goals and the
// final limb rotations.
void RetargetHumanPose(const Human& human, const HumanPose& base, const HumanPose* mass, const xform& avatarX, HumanPose& out,
                       SkeletonPose& local, SkeletonPose& global)
{
    const float s = human.m_Scale;
    const SInt32 hips = human.m_HumanBoneIndex[0];
    // The destination comes first here, whereas SkeletonPoseCopy takes the source first.
    HumanPoseCopy(out, base, false);
    out.m_RootX.t = Float4Scale(out.m_RootX.t, s);
    out.m_RootX = XformMul(avatarX, out.m_RootX);
    for (int i = 0; i < HumanPose::kGoalCount; ++i)
    {
        xform g = (mass != nullptr ? *mass : base).m_GoalArray[i].m_X;
        g.t = Float4Scale(g.t, s);
        g = XformMul(avatarX, g);
        // Goals 0 and 1 are the left and right foot. They are moved back along the goal's own x
        // axis by the foot length: 0.1 at a scale of 1 gives an offset of -0.1, turned by the
        // goal's rotation.
        if (i < 2)
            g.t = Float4Add(g.t, QuatMulVec(g.q, float4(-HumanFootLength(human, i == 0) * g.s.x, 0.0f, 0.0f, 0.0f)));
        out.m_GoalArray[i].m_X = g;
    }
    const Skeleton& skeleton = *human.m_Skeleton;
    SkeletonPoseCopy(*human.m_SkeletonPose, local);
    HumanFoldMissingBones(human, out);
    HumanPoseToSkeletonRotations(human, out, local);
    // The centre of mass and the body orientation both read global positions, so this must follow
    // the muscle conversion.
    SkeletonPoseComputeGlobal(skeleton, local, global);
    if (hips >= 0 && UInt32(hips) < local.m_Count)
    {
        xform body;
        body.t = HumanCenterOfMass(human, global);
        body.q = HumanBodyOrientation(human, global);
        // Stores the hips relative to the body frame. Without rotation, a centre of mass at 1.0
        // and hips at 0.9 give -0.1, so a root placed at 1.1 puts the hips at 1.0.
        local.m_X[hips] = XformInvMul(body, global.m_X[hips]);
    }
    // Only the base pose decides where the body's mass sits; the final muscles set the limbs.
    if (mass != nullptr)
    {
        HumanPoseCopy(out, *mass, true);
        HumanFoldMissingBones(human, out);
        HumanPoseToSkeletonRotations(human, out, local);
    }
    // Node 0 is set last, since the measurements above were taken under the default pose's root.
    if (local.m_Count > 0)
        local.m_X[0] = out.m_RootX;
}

// Reads the root that EvaluateAvatarFK updates, so it has to run after it. The local human pose
// goes to human pose 0, which EvaluateAvatarEnd reads, and the global one to human pose 1.
void EvaluateAvatarRetarget(const AvatarConstant& avatar, const AvatarInput& input, AvatarOutput& output, AvatarMemory& memory,
                            AvatarWorkspace& workspace, const ControllerConstant* controller)
{
    if (controller == nullptr || !AvatarConstantHasHuman(avatar) || workspace.m_HumanSkeletonPose[1] == nullptr)
        return;
    const Human& human = *avatar.m_Human;
    if (human.m_SkeletonPose.IsNull())
        return;
    const xform x = memory.m_AvatarX;
    HumanPose massCopy;
    const HumanPose* mass = nullptr;
    if (input.m_LayersAffectMassCenter)
        HumanPoseCopy(output.m_HumanPoseBase, output.m_HumanPose, false);
    else if (controller->m_LayerCount > 1)
    {
        // The retarget starts by overwriting output.m_HumanPose with the base pose, so the layered
        // pose needs its own copy to survive as the mass source.
        massCopy = output.m_HumanPose;
        mass = &massCopy;
    }
    RetargetHumanPose(human, output.m_HumanPoseBase, mass, x, output.m_HumanPose, *workspace.m_HumanSkeletonPose[0],
                      *workspace.m_HumanSkeletonPose[1]);
    if (workspace.m_IKOnFeet)
    {
        StabilizeFootGoal(true, avatar, input, memory, workspace, output);
        StabilizeFootGoal(false, avatar, input, memory, workspace, output);
    }
    // Keeps the generic pose as EvaluateAvatarEnd's source, since that step rebuilds the output
    // pose from it.
    if (output.m_GenericPose != nullptr && workspace.m_BodySkeletonPose[0] != nullptr)
        SkeletonPoseCopy(*output.m_GenericPose, *workspace.m_BodySkeletonPose[0]);
}

// Limits how far a foot goal may move from its stored transform in one step, then applies the feet
// spacing. Goal weights are set to 1 whether or not the limit runs.
void StabilizeFootGoal(bool left, const AvatarConstant& avatar, const AvatarInput& input, AvatarMemory& memory,
                       const AvatarWorkspace& workspace, AvatarOutput& output)
{
    const float dt = input.m_DeltaTime;
    HumanGoal& goal = output.m_HumanPose.m_GoalArray[left ? 0 : 1];
    goal.m_WeightT = goal.m_WeightR = 1.0f;
    // A zero delta time gives no speed to limit against: the goal stays as blended.
    if (input.m_StabilizeFeet && !memory.m_FirstEval && dt != 0.0f)
    {
        const xform body = XformInvMul(memory.m_AvatarX, workspace.m_X);
        // The speed between the two body transforms is added to the foot's own, so a foot may keep
        // up with a moving body.
        const float vT = Length3(body.t) / dt;
        const float vR = Length3(DoubleAtan(QuatToTanVector(body.q))) / dt;
        const float limT = (left ? workspace.m_LeftFootSpeedT : workspace.m_RightFootSpeedT) + vT;
        const float limR = (left ? workspace.m_LeftFootSpeedQ : workspace.m_RightFootSpeedQ) + vR;
        xform& foot = left ? memory.m_LeftFootX : memory.m_RightFootX;
        // The remaining step from the stored foot to the goal, in the stored foot's frame.
        xform e = XformInvMul(foot, goal.m_X);
        const float n = Length3(e.t);
        if (n > 0.0f)
        {
            const float need = n / dt;
            float L = limT > 0.1f ? limT : 0.0f;
            if (L > 1.0f)
                L = 2.0f * L;
            // Scales the step by allowed over needed speed. With dt 0.02 and a distance of 0.1,
            // need is 5; limT 1.5 is doubled to 3, so the foot moves 0.06. A limT of 0.1 or less
            // gives 0 and holds the foot.
            e.t = Float4Scale(e.t, std::min(need, L) / need);
        }
        const float4 v = DoubleAtan(QuatToTanVector(e.q));
        const float a = Length3(v);
        if (a > 0.0f)
        {
            const float need = a / dt;
            float R = limR > 0.17453292f ? limR : 0.0f;
            if (R > 1.7453293f)
                R = 2.0f * R;
            // The same limit on the rotation: its angle vector is shortened and turned back into a
            // quaternion, which keeps the axis.
            e.q = TanVectorToQuat(HalfTan(Float4Scale(v, std::min(need, R) / need)));
        }
        // The limited result is stored, so the next call continues from where the foot really is.
        foot = XformMul(foot, e);
        goal.m_X = foot;
    }
    const Human& human = *avatar.m_Human;
    // Applied to the goal after the foot was stored, so the spacing does not build up from call to
    // call. The left foot moves along negative z of its goal and the right along positive z;
    // dropping y below keeps the height.
    const float4 spacing(0.0f, 0.0f, (left ? -1.0f : 1.0f) * human.m_Scale * human.m_FeetSpacing, 0.0f);
    const float4 r = QuatMulVec(goal.m_X.q, spacing);
    goal.m_X.t = Float4Add(goal.m_X.t, float4(r.x, 0.0f, r.z, r.w));
}

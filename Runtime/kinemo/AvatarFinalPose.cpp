// The final pose of a humanoid avatar: twist solve, hips fitting and the human-to-avatar copy.
#include "Runtime/kinemo/AvatarFinalPose.h"
#include "Runtime/kinemo/HumanIK.h"
#include "Runtime/kinemo/HumanMuscleSpace.h"
#include "Runtime/kinemo/KinemoMath.h"

// Works in muscle space, where the twist is the x component: it scales x, converts back to a
// rotation and then corrects the end bone for the change. S is scratch for the chain helpers.
void TwistSolve(const Human& human, SkeletonPose& L, SkeletonPose& S, int topBone, int endBone, float factor)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    const int t = human.m_HumanBoneIndex[topBone], n = human.m_HumanBoneIndex[endBone];
    if (t == -1 || n == -1)
        return;
    const int axesId = skeleton.m_Node[size_t(t)].m_AxesId;
    if (axesId == -1)
        return;
    const Axes& A = skeleton.m_AxesArray[size_t(axesId)];
    // Has to be read before the top bone changes, because RestoreChainEndRotation brings the end
    // bone back to this rotation.
    const float4 G = ChainEndRotationBelowParent(skeleton, L, S, t, n);
    // The untouched rotation is kept for KeepTwistAxis, since the pose entry is overwritten below.
    const float4 q0 = L.m_X[size_t(t)].q;
    float4 m = QuatToMuscle(L.m_X[size_t(t)].q, A);
    // A factor of 1 keeps the whole twist and 0 removes it; x = 0.8 with factor 0.5 leaves 0.4 on
    // the top bone, and the end bone makes up the rest.
    m.x = m.x * factor;
    L.m_X[size_t(t)].q = MuscleToQuat(m, A);
    KeepTwistAxis(skeleton, q0, L.m_X[size_t(t)].q, t);
    RestoreChainEndRotation(skeleton, L, S, t, n, G);
}

void HumanTwistSolve(const Human& human, SkeletonPose& local, SkeletonPose& scratch)
{
    // Bone 15 is the top of this pair and the end of the next. Solving the lower pair first means
    // the twist that bone 13 gives up stays on bone 15 and is not shared on to bone 17.
    TwistSolve(human, local, scratch, 15, 17, human.m_ForeArmTwist);
    TwistSolve(human, local, scratch, 13, 15, human.m_ArmTwist);
    TwistSolve(human, local, scratch, 16, 18, human.m_ForeArmTwist);
    TwistSolve(human, local, scratch, 14, 16, human.m_ArmTwist);
    TwistSolve(human, local, scratch, 3, 5, human.m_LegTwist);
    TwistSolve(human, local, scratch, 1, 3, human.m_UpperLegTwist);
    TwistSolve(human, local, scratch, 4, 6, human.m_LegTwist);
    TwistSolve(human, local, scratch, 2, 4, human.m_UpperLegTwist);
}

void EvaluateAvatarEnd(const AvatarConstant& avatar, const AvatarInput&, AvatarOutput& output, AvatarMemory& memory,
                       AvatarWorkspace& workspace)
{
    if (!AvatarConstantHasHuman(avatar))
        return;
    SkeletonPose* H0 = workspace.m_HumanSkeletonPose[0];
    SkeletonPose* H1 = workspace.m_HumanSkeletonPose[1];
    SkeletonPose* H2 = workspace.m_HumanSkeletonPose[2];
    const SkeletonPose* A0 = workspace.m_BodySkeletonPose[0];
    SkeletonPose* O = output.m_GenericPose;
    const UInt32 count = avatar.m_HumanSkeletonIndexCount;
    // The hips are human node 1: a human skeleton of the root alone has nothing to fit.
    if (H0 == nullptr || H1 == nullptr || H2 == nullptr || A0 == nullptr || O == nullptr || O->m_Count == 0 || count < 2 ||
        H1->m_Count < 2)
        return;
    const Human& human = *avatar.m_Human;
    const Skeleton& humanSkeleton = *human.m_Skeleton;
    const Skeleton& avatarSkeleton = *avatar.m_Skeleton;
    const SInt32* index = avatar.m_HumanSkeletonIndexArray.Get();
    const int r0 = index[0], r1 = index[1];

    // The twist solve runs on a copy, so H0 keeps the pose as it was after IK.
    SkeletonPoseCopy(*H0, *H1);
    HumanTwistSolve(human, *H1, *H2);
    SkeletonPoseCopy(*A0, *O);
    O->m_X[0] = XformMul(memory.m_AvatarX, O->m_X[0]);
    // Both chains go to global space in place, so that the hips can change parent without moving.
    // Only human node 1 is needed on the human side.
    SkeletonPoseComputeGlobalChain(avatarSkeleton, *O, *O, r0, 0);
    SkeletonPoseComputeGlobalChain(humanSkeleton, *H1, *H1, 1, 1);
    // The avatar node r0 takes the place of the human root. The local pass below then expresses
    // the hips under it: without rotation or scale, hips at height 1.0 over a node at 0.2 get a
    // local height of 0.8.
    H1->m_X[0] = O->m_X[size_t(r0)];
    SkeletonPoseComputeLocalChain(avatarSkeleton, *O, *O, r0, 0);
    SkeletonPoseComputeLocalChain(humanSkeleton, *H1, *H1, 1, 1);
    // The mapped copy also writes human node 0 onto avatar node r0. Giving it that node's own
    // local transform leaves r0 unchanged by the copy.
    H1->m_X[0] = O->m_X[size_t(r0)];
    SkeletonPoseCopyMapped(*H1, *O, count, index);
    if (workspace.m_SkeletonNodeFlags == nullptr)
        return;
    // Marks the chain from the hips' avatar node up to node 0, whose transforms were rewritten
    // above. That covers the first two mapped nodes, so the loop below starts at 2.
    SkeletonMarkAncestors(avatarSkeleton, workspace.m_SkeletonNodeFlags, r1, 0, kSkeletonTranslationFlags | kSkeletonRotationFlags);
    for (UInt32 i = 2; i < count; ++i)
        workspace.m_SkeletonNodeFlags[index[i]] |= kSkeletonTranslationFlags | kSkeletonRotationFlags;
}

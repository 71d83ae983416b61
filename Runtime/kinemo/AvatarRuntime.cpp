// Creation and destruction of the per-animator avatar records.
#include "Runtime/kinemo/AvatarRuntime.h"

namespace
{
// The human's skeleton when the avatar has a human with one of at least one node, else null.
const Skeleton* AvatarHumanSkeleton(const AvatarConstant& avatar)
{
    // The human is followed only once the test has passed; an avatar whose skeleton pointer is
    // null reads as one without a human, so the caller needs a single null check.
    return AvatarConstantHasHuman(avatar) ? avatar.m_Human->m_Skeleton.Get() : nullptr;
}
}  // namespace

AvatarInput* CreateAvatarInput(const AvatarConstant&, KinemoAllocator& allocator)
{
    return KinemoNewRecords<AvatarInput>(&allocator, 1);
}

AvatarMemory* CreateAvatarMemory(const AvatarConstant&, KinemoAllocator& allocator)
{
    return KinemoNewRecords<AvatarMemory>(&allocator, 1);
}

AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant& avatar, KinemoAllocator& allocator)
{
    // The record's pose and flag pointers start null, so DestroyAvatarWorkspace can take a
    // workspace whose creation stopped halfway; slots not reached are handed on as null.
    AvatarWorkspace* workspace = KinemoNewRecords<AvatarWorkspace>(&allocator, 1);
    if (workspace == nullptr)
        return nullptr;
    const Skeleton* skeleton = avatar.m_Skeleton.Get();
    const Skeleton* human = AvatarHumanSkeleton(avatar);
    bool ok = true;
    // The first failure ends the loop through ok. The human pose of an index is tried after its
    // body pose, and a null body pose counts as a failure even where the avatar has no skeleton.
    for (int i = 0; ok && i < AvatarWorkspace::kPoseCount; ++i)
    {
        workspace->m_BodySkeletonPose[i] = CreateSkeletonPose(skeleton, allocator);
        ok = workspace->m_BodySkeletonPose[i] != nullptr;
        if (ok && human != nullptr)
        {
            workspace->m_HumanSkeletonPose[i] = CreateSkeletonPose(human, allocator);
            ok = workspace->m_HumanSkeletonPose[i] != nullptr;
        }
    }
    // The count is kept beside the flag words because later passes bound their loops by it; with
    // no skeleton it is 0 and the flag pointer stays null.
    workspace->m_SkeletonNodeCount = skeleton != nullptr ? skeleton->m_Count : 0;
    if (ok && workspace->m_SkeletonNodeCount != 0)
    {
        workspace->m_SkeletonNodeFlags = KinemoNewRecords<UInt32>(&allocator, workspace->m_SkeletonNodeCount);
        ok = workspace->m_SkeletonNodeFlags != nullptr;
    }
    if (!ok)
    {
        DestroyAvatarWorkspace(workspace, allocator);
        return nullptr;
    }
    return workspace;
}

void DestroyAvatarWorkspace(AvatarWorkspace* workspace, KinemoAllocator& allocator)
{
    if (workspace == nullptr)
        return;
    for (int i = 0; i < AvatarWorkspace::kPoseCount; ++i)
    {
        DestroySkeletonPose(workspace->m_BodySkeletonPose[i], allocator);
        DestroySkeletonPose(workspace->m_HumanSkeletonPose[i], allocator);
    }
    // The poses and flags must go before the record, since the pointers to them live in it.
    allocator.Deallocate(workspace->m_SkeletonNodeFlags);
    allocator.Deallocate(workspace);
}

AvatarOutput* CreateAvatarOutput(const AvatarConstant& avatar, KinemoAllocator& allocator)
{
    AvatarOutput* output = KinemoNewRecords<AvatarOutput>(&allocator, 1);
    if (output == nullptr)
        return nullptr;
    output->m_GenericPose = CreateSkeletonPose(avatar.m_Skeleton.Get(), allocator);
    // An output without its generic pose is not handed out: the record is given back through the
    // same path as a complete one.
    if (output->m_GenericPose == nullptr)
    {
        DestroyAvatarOutput(output, allocator);
        return nullptr;
    }
    return output;
}

void DestroyAvatarOutput(AvatarOutput* output, KinemoAllocator& allocator)
{
    if (output == nullptr)
        return;
    DestroySkeletonPose(output->m_GenericPose, allocator);
    allocator.Deallocate(output);
}

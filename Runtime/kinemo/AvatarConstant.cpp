// The default Human and the check of a read avatar constant.
#include "Runtime/kinemo/AvatarConstant.h"

namespace
{
// Relative masses of the 24 body bones; their sum is 82.5.
const float kHumanDefaultBoneMass[Human::kBoneCount] = {12.0f, 10.0f, 10.0f, 4.0f, 4.0f, 0.8f, 0.8f, 2.5f,
                                                       24.0f, 1.0f,  4.0f,  0.5f, 0.5f, 2.0f, 2.0f, 1.5f,
                                                       1.5f,  0.5f,  0.5f,  0.2f, 0.2f, 0.0f, 0.0f, 0.0f};

// An empty array may have a null pointer, but a non-zero count needs data. Passing this check is
// what lets the later loops index the array.
template<class T>
bool AvatarArrayPresent(UInt32 count, const OffsetPtr<T>& data)
{
    return count == 0 || !data.IsNull();
}

// The skeleton's node count (0 for none), or false when its nodes break the order or name
// missing axes.
bool AvatarSkeletonValid(const Skeleton* skeleton, const SkeletonPose* pose, UInt32& count, const char** why)
{
    // The count is handed back even when a later check fails. A null skeleton counts as 0 nodes,
    // so the pose that goes with it must be null or empty too.
    count = skeleton != nullptr ? skeleton->m_Count : 0;
    if (skeleton != nullptr)
    {
        if (!AvatarArrayPresent(skeleton->m_Count, skeleton->m_Node) || !AvatarArrayPresent(skeleton->m_Count, skeleton->m_ID) ||
            !AvatarArrayPresent(skeleton->m_AxesCount, skeleton->m_AxesArray))
        {
            *why = "a skeleton lacks its nodes";
            return false;
        }
        for (UInt32 i = 0; i < skeleton->m_Count; ++i)
        {
            const Node& node = skeleton->m_Node[i];
            // The sign is tested before the cast, since -1 as UInt32 would be 4294967295. Node 0
            // can only have parent -1, and node 3 may have -1, 0, 1 or 2. This order lets a single
            // forward pass find each parent's global transform already done.
            if (node.m_ParentId < -1 || (node.m_ParentId >= 0 && UInt32(node.m_ParentId) >= i))
            {
                *why = "a skeleton node does not come after its parent";
                return false;
            }
            // Axes are optional: -1 means none, and TwistSolve returns early on it. Other values
            // index m_AxesArray directly, so they have to be below its count.
            if (node.m_AxesId < -1 || (node.m_AxesId >= 0 && UInt32(node.m_AxesId) >= skeleton->m_AxesCount))
            {
                *why = "a skeleton node names axes that do not exist";
                return false;
            }
        }
    }
    // A missing pose counts as 0 nodes and therefore fits only an empty skeleton. Equal counts
    // allow code to index the pose with node numbers of the skeleton.
    const UInt32 poseCount = pose != nullptr ? pose->m_Count : 0;
    if (poseCount != count || (pose != nullptr && !AvatarArrayPresent(pose->m_Count, pose->m_X)))
    {
        *why = "a default pose does not match its skeleton";
        return false;
    }
    return true;
}

// Every entry is -1 or below limit.
template<UInt32 N>
bool AvatarIndicesBelow(const StaticArray<SInt32, N>& indices, UInt32 limit)
{
    // With limit 0, only -1 passes, so a human without skeleton nodes cannot have a mapped bone.
    for (UInt32 i = 0; i < N; ++i)
        if (indices[i] < -1 || (indices[i] >= 0 && UInt32(indices[i]) >= limit))
            return false;
    return true;
}
}  // namespace

// Starts with every bone and collider unmapped, so code that tests for -1 skips them until real
// indices are read.
Human::Human()
{
    for (UInt32 i = 0; i < kBoneCount; ++i)
    {
        m_HumanBoneIndex[i] = -1;
        m_ColliderIndex[i] = -1;
        // Dividing by the table's sum makes the 24 masses add up to 1; bone 0 gets 12 / 82.5,
        // about 0.145. A change to the table needs the same change to this divisor.
        m_HumanBoneMass[i] = kHumanDefaultBoneMass[i] / 82.5f;
    }
}

// Checks the avatar skeleton first, then the human, then the links between them, because the node
// counts found by the first two are the limits for the rest. It stops at the first failure, and on
// success why is left untouched.
bool IsValidAvatarConstant(const AvatarConstant& constant, const char** why)
{
    // The helpers write through their pointer without testing it, so a null why is replaced by a
    // local one.
    const char* reason = nullptr;
    const char** out = why != nullptr ? why : &reason;
    UInt32 avatarNodes = 0, humanNodes = 0;
    if (!AvatarSkeletonValid(constant.m_Skeleton.Get(), constant.m_SkeletonPose.Get(), avatarNodes, out))
        return false;
    if (const Human* human = constant.m_Human.Get())
    {
        if (!AvatarSkeletonValid(human->m_Skeleton.Get(), human->m_SkeletonPose.Get(), humanNodes, out))
            return false;
        if (!AvatarArrayPresent(human->m_HandlesCount, human->m_Handles) ||
            !AvatarArrayPresent(human->m_ColliderCount, human->m_ColliderArray))
        {
            *out = "the human lacks its handles or colliders";
            return false;
        }
        if (!AvatarIndicesBelow(human->m_HumanBoneIndex, humanNodes))
        {
            *out = "a human bone names a node that does not exist";
            return false;
        }
        if (!AvatarIndicesBelow(human->m_ColliderIndex, human->m_ColliderCount))
        {
            *out = "a human bone names a collider that does not exist";
            return false;
        }
        // Each hand is optional, and its finger bones index the human skeleton, not the avatar's.
        for (const Hand* hand : {human->m_LeftHand.Get(), human->m_RightHand.Get()})
            if (hand != nullptr && !AvatarIndicesBelow(hand->m_HandBoneIndex, humanNodes))
            {
                *out = "a finger bone names a node that does not exist";
                return false;
            }
    }
    // Without a human, humanNodes is still 0, so the index array has to be empty as well.
    if (constant.m_HumanSkeletonIndexCount != humanNodes ||
        !AvatarArrayPresent(constant.m_HumanSkeletonIndexCount, constant.m_HumanSkeletonIndexArray))
    {
        *out = "the human skeleton's avatar nodes do not match it";
        return false;
    }
    for (UInt32 i = 0; i < constant.m_HumanSkeletonIndexCount; ++i)
    {
        const SInt32 node = constant.m_HumanSkeletonIndexArray[i];
        // Unlike the bone indices, -1 is refused here: EvaluateAvatarEnd uses these entries as
        // pose indices without a test.
        if (node < 0 || UInt32(node) >= avatarNodes)
        {
            *out = "a human skeleton node maps outside the avatar skeleton";
            return false;
        }
    }
    if (constant.m_RootMotionBoneIndex < -1 ||
        (constant.m_RootMotionBoneIndex >= 0 && UInt32(constant.m_RootMotionBoneIndex) >= avatarNodes))
    {
        *out = "the root-motion node does not exist";
        return false;
    }
    return true;
}

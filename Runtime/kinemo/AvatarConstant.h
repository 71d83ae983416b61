#pragma once
// AvatarConstant: the Kinemo blob of an avatar, in the avatar's arena: its skeleton (node 0 the
// animator's own transform) with the default pose, the humanoid description, the avatar node of
// each human skeleton node, and the root-motion node with its xform.
#include "Runtime/kinemo/Human.h"

struct alignas(16) AvatarConstant
{
    OffsetPtr<Skeleton> m_Skeleton;
    OffsetPtr<SkeletonPose> m_SkeletonPose;
    OffsetPtr<Human> m_Human;
    UInt32 m_HumanSkeletonIndexCount = 0;
    OffsetPtr<SInt32> m_HumanSkeletonIndexArray;
    SInt32 m_RootMotionBoneIndex = -1;
    xform m_RootMotionBoneX;

    static const char* GetTypeString() { return "AvatarConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetPtr(m_Skeleton, "m_Skeleton", transfer);
        TransferOffsetPtr(m_SkeletonPose, "m_SkeletonPose", transfer);
        TransferOffsetPtr(m_Human, "m_Human", transfer);
        TransferBlobArray(OffsetPtrArray<SInt32>(m_HumanSkeletonIndexCount, m_HumanSkeletonIndexArray),
                          "m_HumanSkeletonIndexArray", transfer);
        transfer.Transfer(m_RootMotionBoneIndex, "m_RootMotionBoneIndex");
        transfer.Transfer(m_RootMotionBoneX, "m_RootMotionBoneX");
    }
};

// True when the pose operations and the humanoid code can follow every stored index: in both
// skeletons each parent comes before its child (node 0 has none), axes indices are -1 or existing
// axes and every array is present for its count; each default pose has its skeleton's node count;
// body and finger bones are -1 or human skeleton nodes, collider indices -1 or colliders;
// m_HumanSkeletonIndexArray has one avatar node per human skeleton node; the root-motion node is
// -1 or an avatar node. Otherwise false with the reason in why.
bool IsValidAvatarConstant(const AvatarConstant& constant, const char** why);

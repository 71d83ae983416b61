#pragma once
// The per-animator avatar records: the evaluation's input, the persistent memory (which reaches
// the controller memory), the workspace (poses of both skeletons, the node flag words, the
// controller workspace) and the output (two human poses, the generic pose, root motion).
// Creators return null after giving back what they took when an allocation fails.
#include "Runtime/kinemo/ControllerRuntime.h"

struct AvatarInput
{
    float m_DeltaTime = 0.0f;
    SInt32 m_TargetIndex = -1;
    float m_TargetNormalizedTime = 1.0f;
    float m_FeetPivotActive = 1.0f;
    bool m_StabilizeFeet = false;
    bool m_ForceStateTime = false;
    float m_StateTime = 0.0f;
    bool m_LayersAffectMassCenter = false;
};

struct alignas(16) AvatarMemory
{
    OffsetPtr<ControllerMemory> m_ControllerMemory;
    xform m_AvatarX;
    xform m_LeftFootX;
    xform m_RightFootX;
    float4 m_Pivot;
    float m_PivotWeight = 0.5f;
    bool m_FirstEval = true;

    void Transfer(OffsetBlobWriter& transfer);
};

struct AvatarWorkspace
{
    enum { kPoseCount = 3 };
    SkeletonPose* m_BodySkeletonPose[kPoseCount] = {};
    UInt32* m_SkeletonNodeFlags = nullptr;
    UInt32 m_SkeletonNodeCount = 0;
    SkeletonPose* m_HumanSkeletonPose[kPoseCount] = {};
    ControllerWorkspace* m_ControllerWorkspace = nullptr;
    xform m_X;
    float m_LeftFootSpeedT = 0.0f;
    float m_LeftFootSpeedQ = 0.0f;
    float m_RightFootSpeedT = 0.0f;
    float m_RightFootSpeedQ = 0.0f;
    bool m_IKOnFeet = false;
};

struct alignas(16) AvatarOutput
{
    HumanPose m_HumanPoseBase;
    HumanPose m_HumanPose;
    SkeletonPose* m_GenericPose = nullptr;
    xform m_DX;
    xform m_TargetX;
    float m_GravityWeight = 0.0f;
};

AvatarInput* CreateAvatarInput(const AvatarConstant& avatar, KinemoAllocator& allocator);
AvatarMemory* CreateAvatarMemory(const AvatarConstant& avatar, KinemoAllocator& allocator);
// The human poses only when the avatar has a human with a skeleton; the controller workspace
// stays null (the binding sets it).
AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant& avatar, KinemoAllocator& allocator);
// Frees the poses and flag words, then the record; the controller workspace is its owner's.
void DestroyAvatarWorkspace(AvatarWorkspace* workspace, KinemoAllocator& allocator);
AvatarOutput* CreateAvatarOutput(const AvatarConstant& avatar, KinemoAllocator& allocator);
void DestroyAvatarOutput(AvatarOutput* output, KinemoAllocator& allocator);

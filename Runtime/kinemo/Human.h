#pragma once
// The humanoid description of an avatar: its human skeleton and default pose, the hands, IK
// handles, colliders, the node of each of the 24 body bones with its mass and collider, the
// human's scale and its twist, stretch and feet-spacing tuning.
#include "Runtime/kinemo/Skeleton.h"

struct Hand
{
    enum { kBoneCount = 15 };
    // For each finger bone (finger f: 3f proximal, 3f + 1 intermediate, 3f + 2 distal) its node in
    // the human skeleton, -1 when missing.
    StaticArray<SInt32, kBoneCount> m_HandBoneIndex;

    Hand()
    {
        for (UInt32 i = 0; i < kBoneCount; ++i)
            m_HandBoneIndex[i] = -1;
    }

    static const char* GetTypeString() { return "Hand"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferStaticArray(m_HandBoneIndex, "m_HandBoneIndex", transfer);
    }
};

struct alignas(16) Handle
{
    xform m_X;
    UInt32 m_ParentHumanIndex = 0xFFFFFFFFu;
    UInt32 m_ID = 0xFFFFFFFFu;

    static const char* GetTypeString() { return "Handle"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_X, "m_X");
        transfer.Transfer(m_ParentHumanIndex, "m_ParentHumanIndex");
        transfer.Transfer(m_ID, "m_ID");
    }
};

// A collider of the human (stored under the type name "Collider"); named apart from the physics
// Collider component so that both can be seen in one translation unit.
struct alignas(16) HumanCollider
{
    xform m_X;
    UInt32 m_Type = 1;
    UInt32 m_XMotionType = 0;
    UInt32 m_YMotionType = 0;
    UInt32 m_ZMotionType = 0;
    float m_MinLimitX = 0.0f;
    float m_MaxLimitX = 0.0f;
    float m_MaxLimitY = 0.0f;
    float m_MaxLimitZ = 0.0f;

    static const char* GetTypeString() { return "Collider"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_X, "m_X");
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_XMotionType, "m_XMotionType");
        transfer.Transfer(m_YMotionType, "m_YMotionType");
        transfer.Transfer(m_ZMotionType, "m_ZMotionType");
        transfer.Transfer(m_MinLimitX, "m_MinLimitX");
        transfer.Transfer(m_MaxLimitX, "m_MaxLimitX");
        transfer.Transfer(m_MaxLimitY, "m_MaxLimitY");
        transfer.Transfer(m_MaxLimitZ, "m_MaxLimitZ");
    }
};

// A new Human has no skeleton, pose, hands, handles or colliders, every bone and collider index
// -1, the default bone masses (summing to 1), scale 1, twists 0.5, stretches 0.05 and no spacing.
struct alignas(16) Human
{
    enum { kBoneCount = 24 };
    xform m_RootX;
    OffsetPtr<Skeleton> m_Skeleton;
    OffsetPtr<SkeletonPose> m_SkeletonPose;
    OffsetPtr<Hand> m_LeftHand;
    OffsetPtr<Hand> m_RightHand;
    UInt32 m_HandlesCount = 0;
    OffsetPtr<Handle> m_Handles;
    UInt32 m_ColliderCount = 0;
    OffsetPtr<HumanCollider> m_ColliderArray;
    StaticArray<SInt32, kBoneCount> m_HumanBoneIndex;
    StaticArray<float, kBoneCount> m_HumanBoneMass;
    StaticArray<SInt32, kBoneCount> m_ColliderIndex;
    float m_Scale = 1.0f;
    float m_ArmTwist = 0.5f;
    float m_ForeArmTwist = 0.5f;
    float m_UpperLegTwist = 0.5f;
    float m_LegTwist = 0.5f;
    float m_ArmStretch = 0.05f;
    float m_LegStretch = 0.05f;
    float m_FeetSpacing = 0.0f;
    bool m_HasLeftHand = false;
    bool m_HasRightHand = false;

    Human();

    static const char* GetTypeString() { return "Human"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_RootX, "m_RootX");
        TransferOffsetPtr(m_Skeleton, "m_Skeleton", transfer);
        TransferOffsetPtr(m_SkeletonPose, "m_SkeletonPose", transfer);
        TransferOffsetPtr(m_LeftHand, "m_LeftHand", transfer);
        TransferOffsetPtr(m_RightHand, "m_RightHand", transfer);
        TransferBlobArray(OffsetPtrArray<Handle>(m_HandlesCount, m_Handles), "m_Handles", transfer);
        TransferBlobArray(OffsetPtrArray<HumanCollider>(m_ColliderCount, m_ColliderArray), "m_ColliderArray", transfer);
        TransferStaticArray(m_HumanBoneIndex, "m_HumanBoneIndex", transfer);
        TransferStaticArray(m_HumanBoneMass, "m_HumanBoneMass", transfer);
        TransferStaticArray(m_ColliderIndex, "m_ColliderIndex", transfer);
        transfer.Transfer(m_Scale, "m_Scale");
        transfer.Transfer(m_ArmTwist, "m_ArmTwist");
        transfer.Transfer(m_ForeArmTwist, "m_ForeArmTwist");
        transfer.Transfer(m_UpperLegTwist, "m_UpperLegTwist");
        transfer.Transfer(m_LegTwist, "m_LegTwist");
        transfer.Transfer(m_ArmStretch, "m_ArmStretch");
        transfer.Transfer(m_LegStretch, "m_LegStretch");
        transfer.Transfer(m_FeetSpacing, "m_FeetSpacing");
        transfer.Transfer(m_HasLeftHand, "m_HasLeftHand");
        transfer.Transfer(m_HasRightHand, "m_HasRightHand");
        transfer.Align();
    }
};

template<> struct StoredRecordLayout<Hand> { static constexpr int kMinimumSize = 4; static constexpr bool kBlock = false; static constexpr bool kKeepByteOrder = false; };
template<> struct StoredRecordLayout<Handle> { static constexpr int kMinimumSize = 56; static constexpr bool kBlock = false; static constexpr bool kKeepByteOrder = false; };
template<> struct StoredRecordLayout<HumanCollider> { static constexpr int kMinimumSize = 80; static constexpr bool kBlock = false; static constexpr bool kKeepByteOrder = false; };

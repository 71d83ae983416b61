#pragma once
// The humanoid pose records of the Kinemo runtime: a goal (IK target and its weights), a hand's
// pose and the whole body's pose (root, look-at, four goals, both hands and the 52 body muscles).
// Goals are numbered 0 left foot, 1 right foot, 2 left hand, 3 right hand.
#include "Runtime/kinemo/KinemoBlob.h"

struct HumanGoal
{
    xform m_X;
    float m_WeightT = 0.0f;
    float m_WeightR = 0.0f;

    static const char* GetTypeString() { return "HumanGoal"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_X, "m_X");
        transfer.Transfer(m_WeightT, "m_WeightT");
        transfer.Transfer(m_WeightR, "m_WeightR");
    }
};

struct HandPose
{
    enum { kDoFCount = 20 };
    xform m_GrabX;
    StaticArray<float, kDoFCount> m_DoFArray;
    float m_Override = 0.0f;
    float m_CloseOpen = 0.0f;
    float m_InOut = 0.0f;
    float m_Grab = 0.0f;

    static const char* GetTypeString() { return "HandPose"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_GrabX, "m_GrabX");
        TransferStaticArray(m_DoFArray, "m_DoFArray", transfer);
        transfer.Transfer(m_Override, "m_Override");
        transfer.Transfer(m_CloseOpen, "m_CloseOpen");
        transfer.Transfer(m_InOut, "m_InOut");
        transfer.Transfer(m_Grab, "m_Grab");
    }
};

struct HumanPose
{
    enum { kGoalCount = 4, kDoFCount = 52 };
    xform m_RootX;
    float4 m_LookAtPosition;
    float4 m_LookAtWeight;
    StaticArray<HumanGoal, kGoalCount> m_GoalArray;
    HandPose m_LeftHandPose;
    HandPose m_RightHandPose;
    StaticArray<float, kDoFCount> m_DoFArray;

    static const char* GetTypeString() { return "HumanPose"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_RootX, "m_RootX");
        transfer.Transfer(m_LookAtPosition, "m_LookAtPosition");
        transfer.Transfer(m_LookAtWeight, "m_LookAtWeight");
        TransferStaticArray(m_GoalArray, "m_GoalArray", transfer);
        transfer.Transfer(m_LeftHandPose, "m_LeftHandPose");
        transfer.Transfer(m_RightHandPose, "m_RightHandPose");
        TransferStaticArray(m_DoFArray, "m_DoFArray", transfer);
    }
};

// The fewest stored bytes of a goal (an xform and two floats), for the bound on stored counts.
template<> struct StoredRecordLayout<HumanGoal> { static constexpr int kMinimumSize = 56; static constexpr bool kBlock = false; static constexpr bool kKeepByteOrder = false; };

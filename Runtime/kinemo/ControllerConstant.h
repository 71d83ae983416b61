#pragma once
// ControllerConstant: the compiled, read-only form of an animator controller, a constant blob in
// its controller's arena: layers, state machines, states with their transitions and conditions,
// blend trees with their nodes and blend data, the parameters and their default values. Records
// keep their members in memory, type-tree and stream order; IDs are name hashes.
//
// Sections: enumerations; masks and conditions; blend trees; states and machines; layers and the
// root; the check run after a read.
#include "Runtime/Math/Vector2.h"
#include "Runtime/kinemo/HumanPoseMask.h"
#include "Runtime/kinemo/ValueArray.h"

// ------------------------------------------------------------ enumerations
enum ConditionMode
{
    kConditionModeIf = 1,
    kConditionModeIfNot = 2,
    kConditionModeGreater = 3,
    kConditionModeLess = 4,
    kConditionModeExitTime = 5,
    kConditionModeEquals = 6,
    kConditionModeNotEqual = 7
};

enum BlendTreeType
{
    kBlendTreeSimple1D = 0,
    kBlendTreeSimpleDirectional2D = 1,
    kBlendTreeFreeformDirectional2D = 2,
    kBlendTreeFreeformCartesian2D = 3
};

enum LayerBlendingMode
{
    kLayerBlendingModeOverride = 0,
    kLayerBlendingModeAdditive = 1
};

// Transition indices from this value on name the any-state transitions of a machine.
enum { kAnyStateTransitionIdBase = 20000 };

// ------------------------------------------------------------ masks and conditions
struct SkeletonMaskElement
{
    UInt32 m_Index = 0;
    float m_Weight = 0.0f;

    static const char* GetTypeString() { return "SkeletonMaskElement"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Index, "m_Index");
        transfer.Transfer(m_Weight, "m_Weight");
    }
};

struct SkeletonMask
{
    UInt32 m_Count = 0;
    OffsetPtr<SkeletonMaskElement> m_Data;

    static const char* GetTypeString() { return "SkeletonMask"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(OffsetPtrArray<SkeletonMaskElement>(m_Count, m_Data), "m_Data", transfer);
    }
};

struct ConditionConstant
{
    UInt32 m_ConditionMode = kConditionModeIf;
    UInt32 m_EventID = 0;
    float m_EventThreshold = 0.0f;
    float m_ExitTime = 0.0f;

    static const char* GetTypeString() { return "ConditionConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ConditionMode, "m_ConditionMode");
        transfer.Transfer(m_EventID, "m_EventID");
        transfer.Transfer(m_EventThreshold, "m_EventThreshold");
        transfer.Transfer(m_ExitTime, "m_ExitTime");
    }
};

struct TransitionConstant
{
    UInt32 m_ConditionConstantCount = 0;
    OffsetPtr<OffsetPtr<ConditionConstant> > m_ConditionConstantArray;
    UInt32 m_DestinationState = 0;
    UInt32 m_ID = 0;
    UInt32 m_UserID = 0;
    float m_TransitionDuration = 0.0f;
    float m_TransitionOffset = 0.0f;
    bool m_Atomic = true;

    static const char* GetTypeString() { return "TransitionConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(OffsetPtrArray<OffsetPtr<ConditionConstant> >(m_ConditionConstantCount, m_ConditionConstantArray),
                          "m_ConditionConstantArray", transfer);
        transfer.Transfer(m_DestinationState, "m_DestinationState");
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_UserID, "m_UserID");
        transfer.Transfer(m_TransitionDuration, "m_TransitionDuration");
        transfer.Transfer(m_TransitionOffset, "m_TransitionOffset");
        transfer.Transfer(m_Atomic, "m_Atomic");
        transfer.Align();
    }
};

// ------------------------------------------------------------ blend trees
struct LeafInfoConstant
{
    UInt32 m_Count = 0;
    OffsetPtr<UInt32> m_IDArray;
    UInt32 m_IndexOffset = 0;

    static const char* GetTypeString() { return "LeafInfoConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(OffsetPtrArray<UInt32>(m_Count, m_IDArray), "m_IDArray", transfer);
        transfer.Transfer(m_IndexOffset, "m_IndexOffset");
    }
};

// Stored under the type name of the 2D record (the same name as m_Blend2dData's child).
struct Blend1dDataConstant
{
    UInt32 m_ChildCount = 0;
    OffsetPtr<float> m_ChildThresholdArray;

    static const char* GetTypeString() { return "Blend2dDataConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(OffsetPtrArray<float>(m_ChildCount, m_ChildThresholdArray), "m_ChildThresholdArray", transfer);
    }
};

struct MotionNeighborList
{
    UInt32 m_Count = 0;
    OffsetPtr<UInt32> m_NeighborArray;

    static const char* GetTypeString() { return "MotionNeighborList"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(OffsetPtrArray<UInt32>(m_Count, m_NeighborArray), "m_NeighborArray", transfer);
    }
};

// With n children: positions and magnitudes n each, the pair arrays n x n (pair (i, j) at
// i + j * n), one neighbour list per child.
struct Blend2dDataConstant
{
    UInt32 m_ChildCount = 0;
    OffsetPtr<Vector2f> m_ChildPositionArray;
    UInt32 m_ChildMagnitudeCount = 0;
    OffsetPtr<float> m_ChildMagnitudeArray;
    UInt32 m_ChildPairVectorCount = 0;
    OffsetPtr<Vector2f> m_ChildPairVectorArray;
    UInt32 m_ChildPairAvgMagInvCount = 0;
    OffsetPtr<float> m_ChildPairAvgMagInvArray;
    UInt32 m_ChildNeighborListCount = 0;
    OffsetPtr<MotionNeighborList> m_ChildNeighborListArray;

    static const char* GetTypeString() { return "Blend2dDataConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(OffsetPtrArray<Vector2f>(m_ChildCount, m_ChildPositionArray), "m_ChildPositionArray", transfer);
        TransferBlobArray(OffsetPtrArray<float>(m_ChildMagnitudeCount, m_ChildMagnitudeArray), "m_ChildMagnitudeArray",
                          transfer);
        TransferBlobArray(OffsetPtrArray<Vector2f>(m_ChildPairVectorCount, m_ChildPairVectorArray),
                          "m_ChildPairVectorArray", transfer);
        TransferBlobArray(OffsetPtrArray<float>(m_ChildPairAvgMagInvCount, m_ChildPairAvgMagInvArray),
                          "m_ChildPairAvgMagInvArray", transfer);
        TransferBlobArray(OffsetPtrArray<MotionNeighborList>(m_ChildNeighborListCount, m_ChildNeighborListArray),
                          "m_ChildNeighborListArray", transfer);
    }
};

struct BlendTreeNodeConstant
{
    UInt32 m_BlendType = kBlendTreeSimple1D;
    UInt32 m_BlendEventID = 0xFFFFFFFFu;
    UInt32 m_BlendEventYID = 0xFFFFFFFFu;
    UInt32 m_ChildCount = 0;
    OffsetPtr<UInt32> m_ChildIndices;
    OffsetPtr<Blend1dDataConstant> m_Blend1dData;
    OffsetPtr<Blend2dDataConstant> m_Blend2dData;
    UInt32 m_ClipID = 0xFFFFFFFFu;
    float m_Duration = 0.0f;
    float m_CycleOffset = 0.0f;
    bool m_Mirror = false;

    static const char* GetTypeString() { return "BlendTreeNodeConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_BlendType, "m_BlendType");
        transfer.Transfer(m_BlendEventID, "m_BlendEventID");
        transfer.Transfer(m_BlendEventYID, "m_BlendEventYID");
        TransferBlobArray(OffsetPtrArray<UInt32>(m_ChildCount, m_ChildIndices), "m_ChildIndices", transfer);
        TransferOffsetPtr(m_Blend1dData, "m_Blend1dData", transfer);
        TransferOffsetPtr(m_Blend2dData, "m_Blend2dData", transfer);
        transfer.Transfer(m_ClipID, "m_ClipID");
        transfer.Transfer(m_Duration, "m_Duration");
        transfer.Transfer(m_CycleOffset, "m_CycleOffset");
        transfer.Transfer(m_Mirror, "m_Mirror");
        transfer.Align();
    }
};

struct BlendTreeConstant
{
    UInt32 m_NodeCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeNodeConstant> > m_NodeArray;
    OffsetPtr<ValueArrayConstant> m_BlendEventArrayConstant;

    static const char* GetTypeString() { return "BlendTreeConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(OffsetPtrArray<OffsetPtr<BlendTreeNodeConstant> >(m_NodeCount, m_NodeArray), "m_NodeArray",
                          transfer);
        TransferOffsetPtr(m_BlendEventArrayConstant, "m_BlendEventArrayConstant", transfer);
    }
};

// ------------------------------------------------------------ states and machines
struct StateConstant
{
    UInt32 m_TransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant> > m_TransitionConstantArray;
    // One count for the two per-motion-set arrays; a read that finds them with different counts fails.
    UInt32 m_MotionSetCount = 0;
    OffsetPtr<SInt32> m_BlendTreeConstantIndexArray;
    OffsetPtr<LeafInfoConstant> m_LeafInfoArray;
    UInt32 m_BlendTreeCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeConstant> > m_BlendTreeConstantArray;
    UInt32 m_ID = 0;
    UInt32 m_TagID = 0;
    float m_Speed = 1.0f;
    float m_CycleOffset = 0.0f;
    bool m_IKOnFeet = true;
    bool m_Loop = false;
    bool m_Mirror = false;

    static const char* GetTypeString() { return "StateConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(OffsetPtrArray<OffsetPtr<TransitionConstant> >(m_TransitionConstantCount, m_TransitionConstantArray),
                          "m_TransitionConstantArray", transfer);
        TransferBlobArray(OffsetPtrArray<SInt32>(m_MotionSetCount, m_BlendTreeConstantIndexArray),
                          "m_BlendTreeConstantIndexArray", transfer);
        const UInt32 indexCount = m_MotionSetCount;
        TransferBlobArray(OffsetPtrArray<LeafInfoConstant>(m_MotionSetCount, m_LeafInfoArray), "m_LeafInfoArray", transfer);
        if constexpr (KinemoIsStreamRead<TransferFunction>() || KinemoIsSafeRead<TransferFunction>())
        {
            if (indexCount != m_MotionSetCount)
                KinemoFailRead(transfer);
        }
        TransferBlobArray(OffsetPtrArray<OffsetPtr<BlendTreeConstant> >(m_BlendTreeCount, m_BlendTreeConstantArray),
                          "m_BlendTreeConstantArray", transfer);
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_TagID, "m_TagID");
        transfer.Transfer(m_Speed, "m_Speed");
        transfer.Transfer(m_CycleOffset, "m_CycleOffset");
        transfer.Transfer(m_IKOnFeet, "m_IKOnFeet");
        transfer.Transfer(m_Loop, "m_Loop");
        transfer.Transfer(m_Mirror, "m_Mirror");
        transfer.Align();
    }
};

struct StateMachineConstant
{
    UInt32 m_StateConstantCount = 0;
    OffsetPtr<OffsetPtr<StateConstant> > m_StateConstantArray;
    UInt32 m_AnyStateTransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant> > m_AnyStateTransitionConstantArray;
    UInt32 m_DefaultState = 0;
    UInt32 m_MotionSetCount = 0;

    static const char* GetTypeString() { return "StateMachineConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(OffsetPtrArray<OffsetPtr<StateConstant> >(m_StateConstantCount, m_StateConstantArray),
                          "m_StateConstantArray", transfer);
        TransferBlobArray(OffsetPtrArray<OffsetPtr<TransitionConstant> >(m_AnyStateTransitionConstantCount,
                                                                         m_AnyStateTransitionConstantArray),
                          "m_AnyStateTransitionConstantArray", transfer);
        transfer.Transfer(m_DefaultState, "m_DefaultState");
        transfer.Transfer(m_MotionSetCount, "m_MotionSetCount");
    }
};

// ------------------------------------------------------------ layers and the root
// A new layer's machine, motion set and binding are 0 (every read sets them).
struct HumanLayerConstant
{
    UInt32 m_StateMachineIndex = 0;
    UInt32 m_StateMachineMotionSetIndex = 0;
    HumanPoseMask m_BodyMask;
    OffsetPtr<SkeletonMask> m_SkeletonMask;
    UInt32 m_Binding = 0;
    int m_LayerBlendingMode = kLayerBlendingModeOverride;
    bool m_IKPass = true;

    static const char* GetTypeString() { return "HumanLayerConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StateMachineIndex, "m_StateMachineIndex");
        transfer.Transfer(m_StateMachineMotionSetIndex, "m_StateMachineMotionSetIndex");
        transfer.Transfer(m_BodyMask, "m_BodyMask");
        TransferOffsetPtr(m_SkeletonMask, "m_SkeletonMask", transfer);
        transfer.Transfer(m_Binding, "m_Binding");
        transfer.TransferWithTypeString(m_LayerBlendingMode, "(int&)m_LayerBlendingMode", "int");
        transfer.Transfer(m_IKPass, "m_IKPass");
        transfer.Align();
    }
};

struct ControllerConstant
{
    UInt32 m_LayerCount = 0;
    OffsetPtr<OffsetPtr<HumanLayerConstant> > m_HumanLayerArray;
    UInt32 m_StateMachineCount = 0;
    OffsetPtr<OffsetPtr<StateMachineConstant> > m_StateMachineArray;
    OffsetPtr<ValueArrayConstant> m_Values;
    OffsetPtr<ValueArray> m_DefaultValues;

    static const char* GetTypeString() { return "ControllerConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(OffsetPtrArray<OffsetPtr<HumanLayerConstant> >(m_LayerCount, m_HumanLayerArray),
                          "m_HumanLayerArray", transfer);
        TransferBlobArray(OffsetPtrArray<OffsetPtr<StateMachineConstant> >(m_StateMachineCount, m_StateMachineArray),
                          "m_StateMachineArray", transfer);
        TransferOffsetPtr(m_Values, "m_Values", transfer);
        TransferOffsetPtr(m_DefaultValues, "m_DefaultValues", transfer);
    }
};

// The fewest stored bytes of each record, for the bound on stored counts.
#define KINEMO_CONTROLLER_STORED_RECORD(TYPE, SIZE) \
    template<> struct StoredRecordLayout<TYPE> { static constexpr int kMinimumSize = SIZE; static constexpr bool kBlock = false; static constexpr bool kKeepByteOrder = false; };
KINEMO_CONTROLLER_STORED_RECORD(SkeletonMaskElement, 8)
KINEMO_CONTROLLER_STORED_RECORD(SkeletonMask, 4)
KINEMO_CONTROLLER_STORED_RECORD(ConditionConstant, 16)
KINEMO_CONTROLLER_STORED_RECORD(TransitionConstant, 28)
KINEMO_CONTROLLER_STORED_RECORD(LeafInfoConstant, 8)
KINEMO_CONTROLLER_STORED_RECORD(Blend1dDataConstant, 4)
KINEMO_CONTROLLER_STORED_RECORD(MotionNeighborList, 4)
KINEMO_CONTROLLER_STORED_RECORD(Blend2dDataConstant, 20)
KINEMO_CONTROLLER_STORED_RECORD(BlendTreeNodeConstant, 56)
KINEMO_CONTROLLER_STORED_RECORD(BlendTreeConstant, 8)
KINEMO_CONTROLLER_STORED_RECORD(StateConstant, 36)
KINEMO_CONTROLLER_STORED_RECORD(StateMachineConstant, 16)
KINEMO_CONTROLLER_STORED_RECORD(HumanLayerConstant, 32)
KINEMO_CONTROLLER_STORED_RECORD(ControllerConstant, 28)
#undef KINEMO_CONTROLLER_STORED_RECORD

// ------------------------------------------------------------ the check run after a read
// True when every stored index stays inside what it indexes and every record the evaluation
// reaches is present: layers name an existing machine and a motion set every state of it has;
// destinations and default states exist (a machine without states has none to start in); a
// state has fewer than kAnyStateTransitionIdBase transitions; blend-tree indices are -1 or
// existing trees; leaf slots (m_IndexOffset plus the leaf count) stay within the layer's leaves;
// children come after their node and inside the tree; 1D thresholds and 2D arrays have the sizes
// of the node's children (pair arrays n x n) and neighbours are children; every m_Index is below
// the count of its type in its ValueArrayConstant, and the defaults have those counts. Otherwise
// false with the reason in why.
bool IsValidControllerConstant(const ControllerConstant& constant, const char** why);

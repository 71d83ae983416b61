#pragma once
// The per-animator runtime records of a controller: the persistent ControllerMemory (offset
// pointers, so that it can be copied and recorded), the scratch ControllerWorkspace of one
// evaluation (plain pointers), the leaf blending scratch and the per-leaf clip tables. Everything
// is sized here from the constants, through a KinemoAllocator: the evaluation allocates nothing.
//
// Every creator returns null when an allocation fails, after giving back what it took; every
// destroyer ignores null and frees partially built records.
#include "Runtime/kinemo/AvatarConstant.h"
#include "Runtime/kinemo/ClipMuscleConstant.h"
#include "Runtime/kinemo/ControllerConstant.h"
#include "Runtime/kinemo/HumanPose.h"

class OffsetBlobWriter;

// ------------------------------------------------------------ persistent memory
// Each persistent record names its fields for the snapshot copy (AvatarMemoryCopy.h), in
// declaration order.
struct StateMemory
{
    float m_PreviousTime = 0.0f;
    float m_Duration = 0.0f;

    void Transfer(OffsetBlobWriter& transfer);
};

struct StateMachineMemory
{
    UInt32 m_MotionSetCount = 0;
    OffsetPtr<float> m_MotionSetAutoWeightArray;
    UInt32 m_StateMemoryCount = 0;
    OffsetPtr<OffsetPtr<StateMemory> > m_StateMemoryArray;
    UInt32 m_CurrentStateIndex = 0;
    UInt32 m_NextStateIndex = 0;
    UInt32 m_TransitionId = 0;
    float m_TransitionTime = 0.0f;
    float m_TransitionDuration = 0.0f;
    float m_TransitionOffset = 0.0f;
    bool m_InInterruptedTransition = false;
    bool m_InTransition = false;

    void Transfer(OffsetBlobWriter& transfer);
};

// The pose of a layer at the last frame of a non-atomic transition.
struct alignas(16) BlendingState
{
    OffsetPtr<HumanPose> m_Pose;
    OffsetPtr<SkeletonPose> m_SkeletonPose;
    UInt32 m_SkeletonPoseMaskCount = 0;
    OffsetPtr<UInt32> m_SkeletonPoseMask;
    xform m_DX;
    xform m_TargetX;
    xform m_PrevLeftFootX;
    xform m_PrevRightFootX;
    float m_GravityWeight = 0.0f;
    float m_BlendFactor = 0.0f;
    UInt32 m_AdditionalValueCount = 0;
    OffsetPtr<ValueArrayConstant> m_AdditionalValueConstant;
    OffsetPtr<ValueArray> m_AdditionalValue;
    OffsetPtr<SInt32> m_AdditionalValueIndexArray;

    // The index array holds one entry per value of the controller (valueCount), whatever number
    // of them the last save used.
    void Transfer(OffsetBlobWriter& transfer, UInt32 valueCount);
};

struct ControllerMemory
{
    UInt32 m_StateMachineCount = 0;
    OffsetPtr<OffsetPtr<StateMachineMemory> > m_StateMachineMemory;
    UInt32 m_HumanLayerCount = 0;
    OffsetPtr<BlendingState> m_InteruptedTransitionsBlendingStateArray;
    OffsetPtr<float> m_LayerWeights;
    OffsetPtr<OffsetPtr<SkeletonMask> > m_LayerSkeletonMask;
    UInt32 m_AdditionalCount = 0;
    OffsetPtr<bool> m_IsAdditionalArray;
    OffsetPtr<ValueArray> m_Values;

    void Transfer(OffsetBlobWriter& transfer);
};

// ------------------------------------------------------------ scratch of one evaluation
struct TransitionWorkspace
{
    UInt32 m_ConditionCount = 0;
};

struct BlendTreeValues
{
    ValueArray* m_Values = nullptr;
};

struct BlendTreeLeaf
{
    float m_Weight = 0.0f;
    SInt32 m_ClipID = -1;
    bool m_Reverse = false;
    bool m_Mirror = false;
    float m_CycleOffset = 0.0f;
};

struct BlendTreeLeafList
{
    BlendTreeLeaf* m_Leaves = nullptr;
    UInt32 m_Capacity = 0;
    float m_Duration = 0.0f;
};

struct BlendTreeNodeWeights
{
    UInt32 m_NodeCount = 0;
    float* m_NodeWeights = nullptr;
    float* m_ChildWeights = nullptr;
    float* m_Scratch = nullptr;
    float* m_Pairs = nullptr;  // two floats per node
};

struct StateWorkspace
{
    TransitionWorkspace* m_TransitionWorkspace = nullptr;
    UInt32 m_TransitionCount = 0;
    BlendTreeValues** m_BlendTreeValues = nullptr;
    BlendTreeLeafList** m_LeafLists = nullptr;
    BlendTreeNodeWeights** m_NodeWeights = nullptr;
    UInt32 m_MotionSetCount = 0;
};

struct StateMachineWorkspace
{
    StateWorkspace** m_StateWorkspace = nullptr;
    UInt32 m_StateCount = 0;
    TransitionWorkspace* m_AnyStateTransitionWorkspace = nullptr;
    UInt32 m_AnyStateTransitionCount = 0;
    const ValueArrayConstant* m_Values = nullptr;
};

struct MotionSetLeaves
{
    UInt32 m_LeafCount = 0;
    SInt32* m_ClipIndex = nullptr;
    float* m_Weight = nullptr;
    bool* m_Reverse = nullptr;
    bool* m_Mirror = nullptr;
    float* m_CycleOffset = nullptr;
};

struct StateOutput
{
    MotionSetLeaves* m_MotionSetLeaves = nullptr;
    float m_StateTime = 0.0f;
    float m_PreviousStateTime = 0.0f;
    bool m_IKOnFeet = false;
};

struct StateMachineOutput
{
    float m_BlendFactor = 0.0f;
    StateOutput m_Current;
    StateOutput m_Next;
    UInt32 m_MotionSetCount = 0;
};

struct ClipMemory;

// Per leaf slot scratch of the layer blend. Its six per-slot word arrays hold pointer-sized words.
struct LeafBlendingWorkspace
{
    HumanPose** m_HumanPoses = nullptr;
    SkeletonPose** m_SkeletonPoses = nullptr;
    UInt32** m_NodeFlags = nullptr;
    xform* m_DX = nullptr;
    xform* m_TargetX = nullptr;
    xform* m_PrevLeftFootX = nullptr;
    xform* m_PrevRightFootX = nullptr;
    float* m_GravityWeight = nullptr;
    float* m_Weight = nullptr;
    UInt32* m_AdditionalCount = nullptr;
    const ValueArrayConstant** m_Binding = nullptr;
    const ValueArray** m_Values = nullptr;
    const SInt32** m_AdditionalIndices = nullptr;
    UInt32 m_Count = 0;
};

struct ControllerWorkspace
{
    StateMachineWorkspace** m_StateMachineWorkspace = nullptr;
    StateMachineOutput** m_StateMachineOutput = nullptr;
    ValueArray* m_Values = nullptr;
    float* m_ValueWeights = nullptr;
    UInt32 m_StateMachineCount = 0;
    UInt32 m_LayerCount = 0;
    ClipMemory*** m_LayerClipMemory = nullptr;
    LeafBlendingWorkspace* m_LeafBlending = nullptr;
    bool m_DoIK = false;
    bool m_DoWrite = false;
};

// ------------------------------------------------------------ per-leaf clip tables
struct ClipTableEntry
{
    const ClipMuscleConstant* m_Clip = nullptr;
    void* m_ClipData = nullptr;
};

struct LayerClipTable
{
    ClipTableEntry** m_Layers = nullptr;
    UInt32 m_LayerCount = 0;
};

struct ClipBindings;
struct LayerClipBindingTable
{
    ClipBindings*** m_Layers = nullptr;
    UInt32 m_LayerCount = 0;
};

struct ClipValues
{
    ValueArray* m_Values = nullptr;
};

struct alignas(16) ClipMemory
{
    ClipValues* m_Values = nullptr;
    HumanPose m_HumanPose;
    xform m_DX;
    xform m_MotionX;
    xform m_MotionStartX;
    xform m_MotionStopX;
    xform m_LeftFootPrevX;
    xform m_RightFootPrevX;
    xform m_TargetX;
    float m_CycleFraction = 0.0f;
    // A record of the same clip for a transition's next state when it plays the same leaf as the
    // current one (a state that transitions into itself); null in the second record itself.
    ClipMemory* m_SecondEvaluation = nullptr;
};

struct CurveTargetBinding
{
    SInt32 m_NodeIndex = -1;
    SInt32 m_Component = -1;
};

struct GenericCurveBinding
{
    CurveTargetBinding* m_Targets = nullptr;
    UInt32 m_Count = 0;
    StreamedClipMemory m_StreamedCache;
};

struct ClipBindings
{
    GenericCurveBinding* m_CurveBinding = nullptr;
    HumanPose* m_AdditiveHumanPose = nullptr;
    SkeletonPose* m_AdditiveSkeletonPose = nullptr;
};

// True when the avatar has a human whose skeleton has at least one node.
bool AvatarConstantHasHuman(const AvatarConstant& avatar);

// ------------------------------------------------------------ sizes
// The largest number of leaves a tree's blend can weigh at once (0 for a tree without nodes).
UInt32 CountBlendTreeLeaves(const BlendTreeConstant& tree);
// The leaf slots of a layer: all leaves of all states of its machine for its motion set.
UInt32 LayerLeafSlotCount(const ControllerConstant& controller, UInt32 layer);
// 2 × the largest leaf count of any blend tree when that is above 1, else 2.
UInt32 ControllerLeafCapacity(const ControllerConstant& controller);

// ------------------------------------------------------------ creation and destruction
ControllerMemory* CreateControllerMemory(const ControllerConstant& controller, const AvatarConstant& avatar,
                                         KinemoAllocator& allocator);
void DestroyControllerMemory(ControllerMemory* memory, KinemoAllocator& allocator);
StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& machine, KinemoAllocator& allocator);
void DestroyStateMachineMemory(StateMachineMemory* memory, KinemoAllocator& allocator);

ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& controller, const AvatarConstant& avatar,
                                               KinemoAllocator& allocator);
void DestroyControllerWorkspace(ControllerWorkspace* workspace, KinemoAllocator& allocator);
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& machine, UInt32 leafCapacity,
                                                   KinemoAllocator& allocator);
void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, KinemoAllocator& allocator);
StateWorkspace* CreateStateWorkspace(const StateConstant& state, UInt32 leafCapacity, KinemoAllocator& allocator);
void DestroyStateWorkspace(StateWorkspace* workspace, KinemoAllocator& allocator);
StateMachineOutput* CreateStateMachineOutput(const StateMachineConstant& machine, UInt32 leafCapacity,
                                             KinemoAllocator& allocator);
void DestroyStateMachineOutput(StateMachineOutput* output, KinemoAllocator& allocator);
LeafBlendingWorkspace* CreateLeafBlendingWorkspace(UInt32 leafCapacity, const Skeleton* avatarSkeleton,
                                                   KinemoAllocator& allocator);
void DestroyLeafBlendingWorkspace(LeafBlendingWorkspace* workspace, KinemoAllocator& allocator);

// Per layer one unfilled slot per leaf.
LayerClipTable* CreateLayerClipTable(const ControllerConstant& controller, KinemoAllocator& allocator);
void DestroyLayerClipTable(LayerClipTable* table, KinemoAllocator& allocator);
LayerClipBindingTable* CreateLayerClipBindingTable(const ControllerConstant& controller, KinemoAllocator& allocator);
void DestroyLayerClipBindingTable(LayerClipBindingTable* table, KinemoAllocator& allocator);

// Identity xforms, a fresh HumanPose and the values of the clip's m_Binding.
// The leaf's record with its second record for a self-transition, both sized for the clip.
ClipMemory* CreateClipMemory(const ClipMuscleConstant& clip, KinemoAllocator& allocator);
void DestroyClipMemory(ClipMemory* memory, KinemoAllocator& allocator);
// One (-1, -1) target per streamed and dense curve, the streamed sampler and, for an additive
// layer, the reference poses (the human one only with a human).
ClipBindings* CreateClipBindings(const ClipMuscleConstant& clip, bool additive, const AvatarConstant& avatar,
                                 KinemoAllocator& allocator);
void DestroyClipBindings(ClipBindings* bindings, KinemoAllocator& allocator);
// Binds the clip's generic transform curves to the avatar skeleton: each streamed or dense curve
// whose value's type ID is one of the ten transform components ("PositionX" .. "ScaleZ") of a
// node the skeleton has (value ID 0: the root) gets (node, component); the others keep their
// target. True when one of them drives a node of the avatar's human skeleton index array.
bool BindClipTransformCurves(const ClipMuscleConstant& clip, const AvatarConstant& avatar, ClipBindings& bindings);
// Flags in the controller memory each controller value that one of the clip's additional curves
// drives (the curve's value ID found in the controller's values); curve indices outside the
// clip's binding are skipped.
void FlagCurveDrivenParameters(const ClipMuscleConstant& clip, const ValueArrayConstant* controllerValues, ControllerMemory& memory);

// Identity xforms for each node of the skeleton (null skeleton: an empty pose).
SkeletonPose* CreateSkeletonPose(const Skeleton* skeleton, KinemoAllocator& allocator);
// A copy of count (node index, weight) pairs.
SkeletonMask* CreateSkeletonMask(UInt32 count, const SkeletonMaskElement* elements, KinemoAllocator& allocator);
void DestroySkeletonMask(SkeletonMask* mask, KinemoAllocator& allocator);
// A layer's runtime mask from its stored mask (node IDs, ID 0 the root): the elements whose node
// the avatar skeleton has, as (node index, weight); null when none is found or when every node of
// the skeleton is listed at weight 1 or more (the mask masks nothing), or on a failed allocation.
SkeletonMask* CreateLayerSkeletonMask(const Skeleton* skeleton, const SkeletonMask& mask, KinemoAllocator& allocator);
// Frees a single-block record (AvatarInput, AvatarMemory); null is ignored.
void FreeKinemoBlock(void* block, KinemoAllocator& allocator);

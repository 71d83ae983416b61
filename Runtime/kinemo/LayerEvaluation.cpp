// Layer evaluation and blending.
//
// Sections: the layer result and its leaves; evaluating one layer; blending the layers and the
// feet pivot.
#include "Runtime/kinemo/LayerEvaluation.h"
#include <algorithm>
#include <cmath>
#include "Runtime/kinemo/ClipEvaluation.h"
#include "Runtime/kinemo/GraphConstantNames.h"
#include "Runtime/kinemo/KinemoMath.h"
#include "Runtime/kinemo/PoseBlending.h"
#include "Runtime/kinemo/ValueArrayOperations.h"

namespace
{
// ------------------------------------------------------------ the layer result and its leaves
// What one layer gives the blend; its generic pose is the workspace's first pose.
struct LayerResult
{
    HumanPose m_Pose;
    // Borrowed from the workspace, so the next layer overwrites it; what must outlive the layer is
    // copied out before then.
    SkeletonPose* m_SkeletonPose = nullptr;
    xform m_DX;
    xform m_TargetX;
    xform m_PrevLeftFootX;
    xform m_PrevRightFootX;
    float m_GravityWeight = 0.0f;
};

// Everything one evaluation reads and writes, gathered once per frame.
struct LayerContext
{
    // The references are borrowed for one EvaluateAvatarSM call; the context owns nothing and must
    // not be kept beyond it.
    const AvatarConstant& avatar;
    const AvatarInput& input;
    AvatarWorkspace& workspace;
    const ControllerConstant& controller;
    ControllerMemory& memory;
    ControllerWorkspace& controllerWorkspace;
    LeafBlendingWorkspace& leaves;
    const LayerClipTable& clips;
    const LayerClipBindingTable& bindings;
    bool human;
    // True for every human avatar, and for a generic one whose root-motion bone index is not -1.
    bool rootMotion;
};

// Cleared before each leaf's generic curves and tested by RootMotionBoneDriven, so both must use
// the same bits. The layer mask's enable bit lies outside it and survives the clearing.
const UInt32 kWrittenComponentBits = 0x7F7u;

// The parameter that a clip's "GravityWeight" curve drives, else 1 for a clip that keeps its
// height on an avatar with root motion, else 0.
float LeafGravityWeight(const LayerContext& c, const ClipMuscleConstant& clip, const ValueArray& values)
{
    const ValueArrayConstant* binding = clip.m_Clip->m_Binding.Get();
    const int index = FindValueIndex(binding, GraphConstantID(kGraphConstantGravityWeight));
    if (index >= 0)
    {
        // A curve that is found but is not a float, or whose index is beyond the evaluated floats,
        // falls through to the default below.
        const ValueConstant& v = binding->m_ValueArray[index];
        if (v.m_Type == kKinemoFloatType && v.m_Index < values.m_FloatCount)
            return values.m_FloatValues[v.m_Index];
    }
    return c.rootMotion && clip.m_LoopBlendPositionY ? 1.0f : 0.0f;
}

// True when one of the first d slots holds the values of that clip record.
bool SlotMemoryInUse(const LeafBlendingWorkspace& lb, UInt32 d, const ClipMemory& memory)
{
    // Compares the address of the value record, not its contents: two leaves clash when they would
    // write to the same memory.
    for (UInt32 k = 0; k < d; ++k)
        if (lb.m_Values[k] == memory.m_Values->m_Values)
            return true;
    return false;
}

// Evaluates the leaves of one state into the slots from d on, each weighted by factor; returns
// the new slot count (never above the workspace's capacity).
UInt32 EvaluateStateLeaves(const LayerContext& c, UInt32 layerIndex, const HumanLayerConstant& layer, const StateOutput& state,
                           float factor, const ClipInput& base, UInt32 d)
{
    const StateMachineOutput& machine = *c.controllerWorkspace.m_StateMachineOutput[layer.m_StateMachineIndex];
    if (layer.m_StateMachineMotionSetIndex >= machine.m_MotionSetCount || layerIndex >= c.clips.m_LayerCount ||
        layerIndex >= c.bindings.m_LayerCount)
        return d;
    const MotionSetLeaves& leaves = state.m_MotionSetLeaves[layer.m_StateMachineMotionSetIndex];
    const bool additive = layer.m_LayerBlendingMode == kLayerBlendingModeAdditive;
    AvatarWorkspace& ws = c.workspace;
    LeafBlendingWorkspace& lb = c.leaves;
    // Slots are filled densely from d, and leaves beyond the workspace's capacity are dropped. A
    // skipped leaf takes no slot, so its weight does not enter the averages in BlendSlots either.
    for (UInt32 j = 0; j < leaves.m_LeafCount && d < lb.m_Count; ++j)
    {
        const SInt32 slot = leaves.m_ClipIndex[j];
        if (slot < 0)
            continue;
        const ClipMuscleConstant* clip = c.clips.m_Layers[layerIndex][slot].m_Clip;
        ClipMemory* memory = c.controllerWorkspace.m_LayerClipMemory[layerIndex][slot];
        ClipBindings* bindings = c.bindings.m_Layers[layerIndex][slot];
        if (clip == nullptr || clip->m_Clip.IsNull() || memory == nullptr || bindings == nullptr || memory->m_Values == nullptr ||
            memory->m_Values->m_Values == nullptr)
            continue;
        // A leaf the current state already evaluated this frame (a state that transitions into
        // itself) is evaluated into the slot's second record, so both times keep their values.
        if (SlotMemoryInUse(lb, d, *memory) && memory->m_SecondEvaluation != nullptr)
            memory = memory->m_SecondEvaluation;
        // A fresh copy for each leaf: the target settings come from base, while time and playback
        // options belong to this state and leaf.
        ClipInput input = base;
        input.m_Time = state.m_StateTime;
        input.m_PreviousTime = state.m_PreviousStateTime;
        input.m_Reverse = leaves.m_Reverse[j];
        input.m_Mirror = leaves.m_Mirror[j];
        input.m_CycleOffset = leaves.m_CycleOffset[j];
        if (c.human)
            EvaluateHumanoidLeaf(*clip, input, *memory, *bindings);
        else
            EvaluateGenericLeaf(*clip, input, *memory, *bindings);
        // The flags are shared by all leaves, so the bits of the previous leaf must go before this
        // one's curves are applied. After the loop they describe the last evaluated leaf alone.
        for (UInt32 k = 0; k < ws.m_SkeletonNodeCount; ++k)
            ws.m_SkeletonNodeFlags[k] &= ~kWrittenComponentBits;
        SkeletonPose& pose = *lb.m_SkeletonPoses[d];
        ApplyGenericCurves(c.avatar, pose, *ws.m_BodySkeletonPose[0], ws.m_SkeletonNodeFlags, *ws.m_BodySkeletonPose[1],
                           *ws.m_BodySkeletonPose[2], *c.avatar.m_SkeletonPose, *clip, *memory, *bindings);
        // A leaf of weight 0.25 in a state with factor 0.6 enters the blend with 0.15.
        lb.m_Weight[d] = leaves.m_Weight[j] * factor;
        lb.m_Binding[d] = clip->m_Clip->m_Binding.Get();
        lb.m_Values[d] = memory->m_Values->m_Values;
        lb.m_AdditionalIndices[d] = clip->m_AdditionalCurveIndexArray.Get();
        lb.m_AdditionalCount[d] = clip->m_AdditionalCurveIndexCount;
        // The reference pose is taken off only after ApplyGenericCurves has filled the slot's
        // pose. An additive clip without a reference pose goes in as it is.
        if (additive && bindings->m_AdditiveSkeletonPose != nullptr)
            SkeletonPoseDifference(pose, *bindings->m_AdditiveSkeletonPose);
        lb.m_DX[d] = memory->m_DX;
        lb.m_GravityWeight[d] = LeafGravityWeight(c, *clip, *memory->m_Values->m_Values);
        if (c.human)
        {
            // Source and destination are the same pose, so HumanPoseDifference has to work in
            // place.
            if (additive && bindings->m_AdditiveHumanPose != nullptr)
                HumanPoseDifference(memory->m_HumanPose, memory->m_HumanPose, *bindings->m_AdditiveHumanPose);
            // The slot points into the clip's memory instead of copying, so that record must not
            // be evaluated again before the slots are blended. This is why a repeated leaf moves
            // to the second record.
            lb.m_HumanPoses[d] = &memory->m_HumanPose;
            lb.m_TargetX[d] = memory->m_TargetX;
            lb.m_PrevLeftFootX[d] = memory->m_LeftFootPrevX;
            lb.m_PrevRightFootX[d] = memory->m_RightFootPrevX;
        }
        ++d;
    }
    return d;
}

// Slot 0 takes the pose the layer had when its transition was interrupted.
void TakeInterruptedSource(const LayerContext& c, BlendingState& saved, float weight)
{
    LeafBlendingWorkspace& lb = c.leaves;
    SkeletonPoseCopy(*saved.m_SkeletonPose, *lb.m_SkeletonPoses[0]);
    lb.m_Weight[0] = weight;
    // The saved values were copied from the controller's scratch values, so they follow the
    // controller's own value list and not the binding of a clip.
    lb.m_Binding[0] = c.controller.m_Values.Get();
    lb.m_Values[0] = saved.m_AdditionalValue.Get();
    lb.m_AdditionalIndices[0] = saved.m_AdditionalValueIndexArray.Get();
    lb.m_AdditionalCount[0] = saved.m_AdditionalValueCount;
    // The saved state holds no root motion, so this slot brings a default transform to the blend.
    lb.m_DX[0] = xform();
    lb.m_GravityWeight[0] = saved.m_GravityWeight;
    if (c.human)
    {
        // Unlike the skeleton pose, the human pose is not copied. The saved pose must therefore
        // stay unchanged until BlendSlots and GatherFootSpeeds have read this slot.
        lb.m_HumanPoses[0] = saved.m_Pose.Get();
        lb.m_TargetX[0] = saved.m_TargetX;
        lb.m_PrevLeftFootX[0] = saved.m_PrevLeftFootX;
        lb.m_PrevRightFootX[0] = saved.m_PrevRightFootX;
    }
}

// The d slots blended into the layer result; the clip-driven values go into the controller
// workspace's scratch values and weights.
void BlendSlots(const LayerContext& c, UInt32 d, LayerResult& result)
{
    LeafBlendingWorkspace& lb = c.leaves;
    ControllerWorkspace& cw = c.controllerWorkspace;
    const ValueArrayConstant& values = *c.controller.m_Values;
    // With no slot the layer shows the avatar's own skeleton pose. Root motion and gravity weight
    // keep the defaults of LayerResult, and the value weights stay at the zeros EvaluateLayer set.
    if (d == 0)
    {
        SkeletonPoseCopy(*c.avatar.m_SkeletonPose, *result.m_SkeletonPose);
        if (c.human)
            HumanPoseClearMuscles(result.m_Pose);
        return;
    }
    // A single slot is copied whole and its weight is ignored: if a state at factor 0.4 gives the
    // only usable leaf, that leaf still counts in full.
    if (d == 1)
    {
        // A leaf without additional curves copies none of its values (no index list means all).
        static const SInt32 kNoIndex = -1;
        SkeletonPoseCopy(*lb.m_SkeletonPoses[0], *result.m_SkeletonPose);
        if (lb.m_Binding[0] != nullptr && lb.m_Values[0] != nullptr)
            ValueArrayCopyByID(*lb.m_Binding[0], *lb.m_Values[0], lb.m_AdditionalCount[0] > 0 ? lb.m_AdditionalIndices[0] : &kNoIndex,
                               lb.m_AdditionalCount[0], values, *cw.m_Values, cw.m_ValueWeights);
        result.m_DX = lb.m_DX[0];
        result.m_GravityWeight = lb.m_GravityWeight[0];
        if (c.human)
        {
            result.m_Pose = *lb.m_HumanPoses[0];
            result.m_PrevLeftFootX = lb.m_PrevLeftFootX[0];
            result.m_PrevRightFootX = lb.m_PrevRightFootX[0];
        }
        return;
    }
    SkeletonPoseWeightedAverage(*result.m_SkeletonPose, d, lb.m_SkeletonPoses, lb.m_Weight);
    ValueArrayWeightedAverageByID(d, lb.m_Binding, lb.m_Values, lb.m_Weight, values, *c.controller.m_DefaultValues, *cw.m_Values,
                                  cw.m_ValueWeights);
    result.m_DX = XformWeightedAverage(d, lb.m_DX, lb.m_Weight);
    // Weights 0.3 and 0.1 with gravity weights 1 and 0 give 0.3 / 0.4 = 0.75, so the slot weights
    // need not sum to 1. A zero sum leaves the default 0 and avoids the division.
    float weightSum = 0.0f, gravity = 0.0f;
    for (UInt32 k = 0; k < d; ++k)
    {
        weightSum += lb.m_Weight[k];
        gravity += lb.m_Weight[k] * lb.m_GravityWeight[k];
    }
    if (weightSum > 0.0f)
        result.m_GravityWeight = gravity / weightSum;
    if (c.human)
    {
        HumanPoseWeightedAverage(result.m_Pose, d, lb.m_HumanPoses, lb.m_Weight);
        result.m_PrevLeftFootX = XformWeightedAverage(d, lb.m_PrevLeftFootX, lb.m_Weight);
        result.m_PrevRightFootX = XformWeightedAverage(d, lb.m_PrevRightFootX, lb.m_Weight);
    }
}

float TranslationLength(const float4& t) { return std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z); }

float RotationAngle(const float4& q)
{
    const float w = q.w == 0.0f ? 0.000001f : q.w;
    const float x = 2.0f * std::atan(q.x / w), y = 2.0f * std::atan(q.y / w), z = 2.0f * std::atan(q.z / w);
    return std::sqrt(x * x + y * y + z * z);
}

// The largest foot speeds of the frame: each slot's foot movement from its previous goal.
void GatherFootSpeeds(const LayerContext& c, UInt32 d)
{
    const float dt = c.input.m_DeltaTime;
    // Without elapsed time there is no speed to divide out, so the values gathered so far stay.
    if (!c.human || dt == 0.0f)
        return;
    const LeafBlendingWorkspace& lb = c.leaves;
    AvatarWorkspace& ws = c.workspace;
    for (UInt32 k = 0; k < d; ++k)
    {
        const HumanPose& pose = *lb.m_HumanPoses[k];
        // The foot goal is carried along by the slot's root motion and then expressed in the space
        // of the previous goal. A planted foot, whose goal moves back as far as the root moves
        // forward, therefore comes out with no movement.
        const xform left = XformInvMul(lb.m_PrevLeftFootX[k], XformMul(lb.m_DX[k], pose.m_GoalArray[0].m_X));
        const xform right = XformInvMul(lb.m_PrevRightFootX[k], XformMul(lb.m_DX[k], pose.m_GoalArray[1].m_X));
        // The maximum runs over the slots and, since the fields are reset only once per frame,
        // over the layers too. Slot weights play no part, so a leaf that is barely blended in
        // counts like any other.
        ws.m_LeftFootSpeedT = std::max(ws.m_LeftFootSpeedT, TranslationLength(left.t) / dt);
        ws.m_LeftFootSpeedQ = std::max(ws.m_LeftFootSpeedQ, RotationAngle(left.q) / dt);
        ws.m_RightFootSpeedT = std::max(ws.m_RightFootSpeedT, TranslationLength(right.t) / dt);
        ws.m_RightFootSpeedQ = std::max(ws.m_RightFootSpeedQ, RotationAngle(right.q) / dt);
    }
}

// The active transition of a machine in transition, null when its index names none.
const TransitionConstant* ActiveTransition(const StateMachineConstant& machine, const StateMachineMemory& memory)
{
    // One id covers two lists: from the base upwards it indexes the machine's any-state
    // transitions, below it the transitions of the current state. The base plus 2 names any-state
    // entry 2.
    if (memory.m_TransitionId >= kAnyStateTransitionIdBase)
    {
        const UInt32 k = memory.m_TransitionId - kAnyStateTransitionIdBase;
        return k < machine.m_AnyStateTransitionConstantCount ? machine.m_AnyStateTransitionConstantArray[k].Get() : nullptr;
    }
    if (memory.m_CurrentStateIndex >= machine.m_StateConstantCount)
        return nullptr;
    const StateConstant& state = *machine.m_StateConstantArray[memory.m_CurrentStateIndex];
    return memory.m_TransitionId < state.m_TransitionConstantCount ? state.m_TransitionConstantArray[memory.m_TransitionId].Get()
                                                                   : nullptr;
}

// The layer's blend, kept for the case that a later transition interrupts this one.
void SaveForInterruption(const LayerContext& c, const LayerResult& result, BlendingState& saved)
{
    // Runs after the slots are blended and the foot speeds gathered, because slot 0 may still
    // point at the saved human pose that is overwritten here.
    SkeletonPoseCopy(*result.m_SkeletonPose, *saved.m_SkeletonPose);
    CopyValueArray(*c.controllerWorkspace.m_Values, *saved.m_AdditionalValue);
    const UInt32 count = c.controller.m_Values->m_Count;
    SInt32* indices = saved.m_AdditionalValueIndexArray.Get();
    UInt32 n = 0;
    // Only values that the layer wrote are listed, and the rest of the list is filled with -1.
    // Weights 0, 1, 0, 0.5 give the indices 1, 3, -1, -1 and a count of 2.
    for (UInt32 v = 0; v < count; ++v)
        if (c.controllerWorkspace.m_ValueWeights[v] > 0.0f)
            indices[n++] = SInt32(v);
    std::fill(indices + n, indices + count, -1);
    saved.m_AdditionalValueCount = n;
    saved.m_GravityWeight = result.m_GravityWeight;
    if (c.human)
    {
        *saved.m_Pose = result.m_Pose;
        saved.m_TargetX = result.m_TargetX;
        saved.m_PrevLeftFootX = result.m_PrevLeftFootX;
        saved.m_PrevRightFootX = result.m_PrevRightFootX;
    }
}

// ------------------------------------------------------------ evaluating one layer
void EvaluateLayer(const LayerContext& c, UInt32 i, const HumanLayerConstant& layer, LayerResult& result)
{
    const StateMachineOutput& output = *c.controllerWorkspace.m_StateMachineOutput[layer.m_StateMachineIndex];
    const StateMachineMemory& machine = *c.memory.m_StateMachineMemory[layer.m_StateMachineIndex];
    BlendingState& saved = c.memory.m_InteruptedTransitionsBlendingStateArray[i];
    ClipInput base;
    // The target index comes from the caller and is held to 0 through 5: -1 becomes 0 and 9
    // becomes 5.
    base.m_TargetIndex = std::min(std::max(c.input.m_TargetIndex, 0), 5);
    base.m_TargetTime = c.input.m_TargetNormalizedTime;
    // A layer that writes no values leaves none for the blend.
    std::fill(c.controllerWorkspace.m_ValueWeights, c.controllerWorkspace.m_ValueWeights + c.controller.m_Values->m_Count, 0.0f);

    const float blend = output.m_BlendFactor;
    UInt32 d = 0;
    // After an interruption the saved blend stands in for the current state, whose leaves are then
    // not evaluated. It takes the same share, 1 - blend, so the new transition fades out of the
    // pose last shown.
    if (machine.m_InInterruptedTransition)
    {
        TakeInterruptedSource(c, saved, 1.0f - blend);
        d = 1;
    }
    else
        d = EvaluateStateLeaves(c, i, layer, output.m_Current, 1.0f - blend, base, 0);
    // The target is taken before the next state's leaves are added, so during a transition it
    // comes from the source side alone. Moving this below the next call would change that.
    if (c.human && d == 1)
        result.m_TargetX = c.leaves.m_TargetX[0];
    else if (c.human && d > 1)
        result.m_TargetX = XformWeightedAverage(d, c.leaves.m_TargetX, c.leaves.m_Weight);
    // The next state's leaves are appended behind the source's slots, so one BlendSlots call
    // averages both sides.
    if (machine.m_InTransition)
        d = EvaluateStateLeaves(c, i, layer, output.m_Next, blend, base, d);
    BlendSlots(c, d, result);
    GatherFootSpeeds(c, d);
    if (!machine.m_InTransition)
        return;
    const TransitionConstant* active = ActiveTransition(*c.controller.m_StateMachineArray[layer.m_StateMachineIndex], machine);
    // The blend is saved on every frame of a transition that is not atomic, since an interruption
    // may follow on any later frame. For an atomic or unresolved transition the saved state is
    // left alone.
    if (active != nullptr && !active->m_Atomic)
        SaveForInterruption(c, result, saved);
}

// The layer's body mask; a later layer drives a hand's muscles only when the avatar has the hand.
HumanPoseMask LayerBodyMask(const LayerContext& c, const HumanLayerConstant& layer, bool first)
{
    // A copy, so removing a missing hand does not alter the shared layer constant.
    HumanPoseMask mask = layer.m_BodyMask;
    if (!first && c.human)
    {
        const Human& human = *c.avatar.m_Human;
        mask.Set(kHumanPoseMaskLeftHand, mask.Test(kHumanPoseMaskLeftHand) && human.m_HasLeftHand);
        mask.Set(kHumanPoseMaskRightHand, mask.Test(kHumanPoseMaskRightHand) && human.m_HasRightHand);
    }
    return mask;
}

// Bit 24 of the nodes a layer's skeleton mask lists; without a mask every node.
void ApplyLayerSkeletonMask(const LayerContext& c, UInt32 i)
{
    UInt32* flags = c.workspace.m_SkeletonNodeFlags;
    const UInt32 nodes = c.workspace.m_SkeletonNodeCount;
    const SkeletonMask* mask = c.memory.m_LayerSkeletonMask.IsNull() ? nullptr : c.memory.m_LayerSkeletonMask[i].Get();
    if (mask == nullptr)
    {
        for (UInt32 k = 0; k < nodes; ++k)
            flags[k] |= kSkeletonNodeMaskEnabled;
        return;
    }
    // Only listed nodes change, and a listed weight of 0 or less switches the node off. A node
    // that is not listed keeps the bit it had from the frame's reset or an earlier layer.
    for (UInt32 e = 0; e < mask->m_Count; ++e)
    {
        const SkeletonMaskElement& element = mask->m_Data[e];
        if (element.m_Index >= nodes)
            continue;
        if (element.m_Weight > 0.0f)
            flags[element.m_Index] |= kSkeletonNodeMaskEnabled;
        else
            flags[element.m_Index] &= ~kSkeletonNodeMaskEnabled;
    }
}

// True when a generic avatar's root-motion bone is enabled and was written by the last leaf.
bool RootMotionBoneDriven(const LayerContext& c)
{
    const SInt32 bone = c.avatar.m_RootMotionBoneIndex;
    if (bone < 0 || UInt32(bone) >= c.workspace.m_SkeletonNodeCount)
        return false;
    // Both conditions are needed: a curve must have written the bone, and the current layer's mask
    // must allow it.
    const UInt32 flags = c.workspace.m_SkeletonNodeFlags[bone];
    return (flags & kWrittenComponentBits) != 0 && (flags & kSkeletonNodeMaskEnabled) != 0;
}

bool ControllerRecordsComplete(const AvatarConstant& avatar, const AvatarMemory& memory, const AvatarWorkspace& workspace,
                               const AvatarOutput& output, const ControllerConstant& controller)
{
    // Checked once per frame, so that the layer code can dereference these records without testing
    // them again.
    return !memory.m_ControllerMemory.IsNull() && workspace.m_ControllerWorkspace != nullptr &&
           workspace.m_ControllerWorkspace->m_LeafBlending != nullptr && workspace.m_BodySkeletonPose[2] != nullptr &&
           output.m_GenericPose != nullptr && !avatar.m_SkeletonPose.IsNull() && !controller.m_Values.IsNull() &&
           !controller.m_DefaultValues.IsNull();
}
}  // namespace

// ------------------------------------------------------------ blending the layers and the feet pivot
void EvaluateAvatarSM(const AvatarConstant& avatar, const AvatarInput& input, AvatarOutput& output, AvatarMemory& memory,
                      AvatarWorkspace& workspace, const ControllerConstant& controller, const LayerClipTable& clips,
                      const LayerClipBindingTable& bindings)
{
    // 1. The frame's resets.
    output.m_DX = xform();
    output.m_TargetX = xform();
    output.m_GravityWeight = 0.0f;
    // GatherFootSpeeds only ever raises these, so without the reset an old peak would hold the
    // pivot weight for good.
    workspace.m_LeftFootSpeedT = workspace.m_LeftFootSpeedQ = workspace.m_RightFootSpeedT = workspace.m_RightFootSpeedQ = 0.0f;
    xform leftFeet, rightFeet;
    // Drops last frame's written flags and enables every node, which is the state the layer masks
    // then start from.
    for (UInt32 k = 0; k < workspace.m_SkeletonNodeCount; ++k)
        workspace.m_SkeletonNodeFlags[k] = (workspace.m_SkeletonNodeFlags[k] & ~UInt32(kSkeletonWrittenFlags)) | kSkeletonNodeMaskEnabled;
    // The outputs are already reset here, so an incomplete setup gives default root motion instead
    // of last frame's, and the pivot memory stays as it was.
    if (!ControllerRecordsComplete(avatar, memory, workspace, output, controller))
        return;
    ControllerMemory& controllerMemory = *memory.m_ControllerMemory;
    ControllerWorkspace& controllerWorkspace = *workspace.m_ControllerWorkspace;
    const bool human = AvatarConstantHasHuman(avatar);
    const LayerContext c{avatar, input, workspace, controller, controllerMemory, controllerWorkspace, *controllerWorkspace.m_LeafBlending,
                         clips, bindings, human, human || avatar.m_RootMotionBoneIndex != -1};

    // 2. The clip-driven parameters start from their defaults.
    ResetFloatValuesToDefaults(*controllerMemory.m_Values, *controller.m_Values, *controller.m_DefaultValues,
                               controllerMemory.m_IsAdditionalArray.Get());
    const ValueArrayConstant& values = *controller.m_Values;
    const bool* additional = controllerMemory.m_IsAdditionalArray.Get();

    // 3. The layers in order.
    const UInt32 layers = controller.m_StateMachineCount > 0 ? std::min(controller.m_LayerCount, controllerMemory.m_HumanLayerCount) : 0;
    // Order matters: layer 0 lays down the base result, and each later layer blends onto what the
    // earlier ones left.
    for (UInt32 i = 0; i < layers; ++i)
    {
        const HumanLayerConstant& layer = *controller.m_HumanLayerArray[i];
        ApplyLayerSkeletonMask(c, i);
        LayerResult result;
        result.m_SkeletonPose = workspace.m_BodySkeletonPose[0];
        const StateMachineMemory& machine = *controllerMemory.m_StateMachineMemory[layer.m_StateMachineIndex];
        // A motion set index that the machine does not have counts as weight 0, which drops any
        // later layer below.
        const float autoWeight = layer.m_StateMachineMotionSetIndex < machine.m_MotionSetCount
                                     ? machine.m_MotionSetAutoWeightArray[layer.m_StateMachineMotionSetIndex]
                                     : 0.0f;
        // A layer weight of 0.5 and an automatic weight of 0.8 give 0.4. Layer 0 ignores W and is
        // applied in full.
        const float W = controllerMemory.m_LayerWeights[i] * autoWeight;
        for (UInt32 k = 0; k < workspace.m_SkeletonNodeCount; ++k)
            workspace.m_SkeletonNodeFlags[k] &= ~UInt32(kSkeletonNodeLayerWritten);
        // Runs before the weight is tested, so a layer with weight 0 still evaluates its clips,
        // adds to the foot speeds and saves its transition blend.
        EvaluateLayer(c, i, layer, result);
        const HumanPoseMask mask = LayerBodyMask(c, layer, i == 0);
        if (i == 0)
        {
            SkeletonPoseCopyMasked(*output.m_GenericPose, *result.m_SkeletonPose, workspace.m_SkeletonNodeFlags);
            ValueArrayBlendOverride(values, *controllerMemory.m_Values, *controllerWorkspace.m_Values, 1.0f,
                                    controllerWorkspace.m_ValueWeights, additional);
            output.m_DX = result.m_DX;
            output.m_GravityWeight = result.m_GravityWeight;
            if (human)
            {
                HumanPoseCopyMasked(output.m_HumanPoseBase, result.m_Pose, mask);
                HumanPoseCopyMasked(output.m_HumanPose, result.m_Pose, mask);
                output.m_TargetX = result.m_TargetX;
                // The previous feet are taken over only for a goal in the mask; otherwise they
                // keep the default transform, which then enters the pivot step.
                if (mask.Test(kHumanPoseMaskFirstGoal))
                    leftFeet = result.m_PrevLeftFootX;
                if (mask.Test(kHumanPoseMaskFirstGoal + 1))
                    rightFeet = result.m_PrevRightFootX;
            }
            continue;
        }
        // Written as a negated comparison so that a NaN weight is skipped as well as zero and
        // negative ones.
        if (!(W > 0.0f))
            continue;
        // Clip-driven parameters always add, whatever the layer's blending.
        ValueArrayBlendAdditive(values, *controllerMemory.m_Values, *controllerWorkspace.m_Values, W, controllerWorkspace.m_ValueWeights,
                                additional);
        const bool additive = layer.m_LayerBlendingMode == kLayerBlendingModeAdditive;
        if (additive)
            SkeletonPoseBlendAdditive(*output.m_GenericPose, *result.m_SkeletonPose, W, workspace.m_SkeletonNodeFlags);
        else
            SkeletonPoseBlendOverride(*output.m_GenericPose, *result.m_SkeletonPose, W, workspace.m_SkeletonNodeFlags);
        bool root = false;
        if (human)
        {
            root = mask.Test(kHumanPoseMaskRoot);
            if (additive)
                HumanPoseBlendAdditive(output.m_HumanPose, result.m_Pose, W, mask);
            else
                HumanPoseBlendOverride(output.m_HumanPose, result.m_Pose, W, mask);
            // The base pose follows only layers that drive the root, while the full pose above
            // takes every layer through its mask.
            if (root && additive)
                HumanPoseBlendAdditive(output.m_HumanPoseBase, result.m_Pose, W, mask);
            else if (root)
                HumanPoseBlendOverride(output.m_HumanPoseBase, result.m_Pose, W, mask);
        }
        else
            root = RootMotionBoneDriven(c);
        // A layer that does not drive the root changes the pose but leaves root motion, gravity
        // weight and previous feet to the layers before it.
        if (!root)
            continue;
        if (additive)
        {
            // An additive layer puts its weighted motion on top of the motion so far, and its
            // gravity weight is added without a clamp.
            output.m_DX = XformMul(output.m_DX, XformWeight(W, result.m_DX));
            output.m_GravityWeight += W * result.m_GravityWeight;
        }
        else
        {
            output.m_DX = XformLerp(output.m_DX, result.m_DX, W);
            // Moves towards the layer's value by W: from 0.2 towards 1 with W = 0.5 gives 0.6.
            output.m_GravityWeight += (result.m_GravityWeight - output.m_GravityWeight) * W;
        }
        if (human && HumanPoseMaskHasLegs(mask))
        {
            // The previous feet are blended by the same rule as the root motion, so the pivot
            // correction compares like with like.
            leftFeet = additive ? XformMul(leftFeet, XformWeight(W, result.m_PrevLeftFootX)) : XformLerp(leftFeet, result.m_PrevLeftFootX, W);
            rightFeet = additive ? XformMul(rightFeet, XformWeight(W, result.m_PrevRightFootX)) : XformLerp(rightFeet, result.m_PrevRightFootX, W);
        }
    }
    // A generic avatar ends here: its root motion stays in output.m_DX, and neither the pivot nor
    // workspace.m_X is written.
    if (!human)
        return;

    // 4. The root motion turns about the feet pivot of the last frame; the pivot moves toward the
    // foot that moves least.
    xform& delta = output.m_DX;
    // On the first evaluation no earlier pivot exists to hold on to, so the correction is left
    // out.
    if (!memory.m_FirstEval)
    {
        // Weight 0 names the left foot and 1 the right; the same weight that placed the stored
        // pivot must place the point between the previous feet. It is therefore read before the
        // new weight is stored below.
        const float p = memory.m_PivotWeight;
        const float4 feet = Float4Add(leftFeet.t, Float4Scale(Float4Sub(rightFeet.t, leftFeet.t), p));
        float4 v = Float4Mul(delta.s, Float4Scale(Float4Sub(memory.m_Pivot, feet), input.m_FeetPivotActive));
        // Height is dropped before the offset is rotated and added, so the pivot shifts the root
        // only across the ground plane of the untransformed space.
        v.y = 0.0f;
        delta.t = Float4Add(delta.t, QuatMulVec(delta.q, v));
    }
    const float L = workspace.m_LeftFootSpeedT, R = workspace.m_RightFootSpeedT;
    // This equals (L + 0.25) / (L + R + 0.5). Two resting feet give 0.5; with L = 0 and R = 2 it
    // is 0.25 / 2.5 = 0.1, close to the still left foot. The constants keep the divisor above zero
    // when both speeds are 0.
    memory.m_PivotWeight = std::min(std::max(((2.0f * L + 0.5f) * 0.5f) / (L + 0.5f + R), 0.0f), 1.0f);
    const float4& left = output.m_HumanPose.m_GoalArray[0].m_X.t;
    const float4& right = output.m_HumanPose.m_GoalArray[1].m_X.t;
    // Kept for the next frame, so it must come after the correction that used the old pivot. It
    // reads the goals of the final blended pose, not those of a single layer.
    memory.m_Pivot = Float4Add(left, Float4Scale(Float4Sub(right, left), memory.m_PivotWeight));
    // The human scale goes onto a copy, so output.m_DX keeps its unscaled translation while
    // workspace.m_X gets the scaled one. memory.m_AvatarX itself is only read here.
    xform scaled = delta;
    scaled.t = Float4Scale(scaled.t, avatar.m_Human->m_Scale);
    workspace.m_X = XformMul(memory.m_AvatarX, scaled);
}

// State times, transition tests and the state machine step.
#include "Runtime/kinemo/StateMachineEvaluation.h"
#include <algorithm>
#include <cmath>
#include <utility>
#include "Runtime/kinemo/BlendTreeEvaluation.h"
#include "Runtime/kinemo/ValueArrayOperations.h"

namespace
{
// The parameter of a condition when it exists with the given storage type.
const ValueConstant* ConditionParameter(const ValueArrayConstant* values, UInt32 id, UInt32 type, const ValueArray& array)
{
    // A single lookup by id serves each storage type; the caller states which type it will read.
    const int index = FindValueIndex(values, id);
    if (index < 0)
        return nullptr;
    const ValueConstant& v = values->m_ValueArray[index];
    // The count belongs to the value array of the requested type, so a non-null result guarantees
    // that m_Index can be used in that array without another check.
    const UInt32 count = type == kKinemoBoolType ? array.m_BoolCount : type == kKinemoIntType ? array.m_IntCount : array.m_FloatCount;
    return v.m_Type == type && v.m_Index < count ? &v : nullptr;
}

// The float or int parameter as a float; false when it is neither or missing.
bool NumericParameter(const ValueArrayConstant* values, UInt32 id, const ValueArray& array, float& out)
{
    // An entry has one type, so at most one of the two lookups succeeds. Int values are converted
    // to float, which is exact up to 2^24 in magnitude.
    if (const ValueConstant* v = ConditionParameter(values, id, kKinemoFloatType, array))
    {
        out = array.m_FloatValues[v->m_Index];
        return true;
    }
    if (const ValueConstant* v = ConditionParameter(values, id, kKinemoIntType, array))
    {
        out = float(array.m_IntValues[v->m_Index]);
        return true;
    }
    return false;
}

// p and c are the previous and current state times within one cycle; p2 and c2 are the same times
// unwrapped across a loop. The caller must have set m_Duration and m_Offset in result, since the
// exit time case computes m_Elapsed and m_StartTime from them. The other cases leave result alone.
bool TestCondition(const ConditionConstant& condition, const TransitionConditionContext& context, TransitionResult& result,
                   const ValueArrayConstant* values, float p, float c, float p2, float c2)
{
    const ValueArray& array = *context.m_Values;
    switch (condition.m_ConditionMode)
    {
        case kConditionModeIf:
        case kConditionModeIfNot:
        {
            const ValueConstant* v = ConditionParameter(values, condition.m_EventID, kKinemoBoolType, array);
            // A missing or non-bool parameter fails both modes, so IfNot does not pass merely
            // because the parameter is absent.
            return v != nullptr && array.m_BoolValues[v->m_Index] == (condition.m_ConditionMode == kConditionModeIf);
        }
        case kConditionModeGreater:
        case kConditionModeLess:
        {
            float v = 0.0f;
            if (!NumericParameter(values, condition.m_EventID, array, v))
                return false;
            // Both comparisons are strict: a value equal to the threshold passes neither mode.
            return condition.m_ConditionMode == kConditionModeGreater ? condition.m_EventThreshold < v : v < condition.m_EventThreshold;
        }
        case kConditionModeExitTime:
        {
            const float e = condition.m_ExitTime;
            float h;
            // The interval is open at the previous time and closed at the current one, so an exit
            // time landed on exactly does not fire again in the next step. Going from 0.9 to 1.2
            // gives p 0.9, c 0.2, p2 -0.1 and c2 1.2. An exit time of 0.1 matches the first test
            // with h 0.2; one of 0.95 matches the second with h 1.2.
            if (p2 < e && e <= c)
                h = c;
            else if (p < e && e <= c2)
                h = c2;
            else
                return false;
            // The overshoot past the exit time counts as transition progress already made: 0.1
            // past it with a duration of 0.25 starts at 0.4. A zero duration gives 0 instead of a
            // division by zero.
            result.m_Elapsed = result.m_Duration > 0.0f ? (h - e) / result.m_Duration : 0.0f;
            result.m_StartTime = (h - e) + result.m_Offset;
            return true;
        }
        case kConditionModeEquals:
        case kConditionModeNotEqual:
        {
            const ValueConstant* v = ConditionParameter(values, condition.m_EventID, kKinemoIntType, array);
            // NotEqual also fails when the int parameter is missing.
            if (v == nullptr)
                return false;
            // The threshold is a float, so a fractional one such as 2.5 equals no int value.
            const bool equal = float(array.m_IntValues[v->m_Index]) == condition.m_EventThreshold;
            return condition.m_ConditionMode == kConditionModeEquals ? equal : !equal;
        }
        default: return false;
    }
}

void ClearLeafCounts(StateOutput& output, UInt32 motionSetCount)
{
    // Resetting the count is enough: old slot contents beyond it are overwritten as new leaves are
    // added.
    for (UInt32 m = 0; m < motionSetCount; ++m)
        output.m_MotionSetLeaves[m].m_LeafCount = 0;
}

bool HasLeaves(const StateOutput& output, UInt32 m) { return output.m_MotionSetLeaves[m].m_LeafCount > 0; }

// The blend parameters of the tree from the controller's parameters (floats only).
void CopyBlendParameters(const BlendTreeConstant& tree, const ValueArrayConstant* values, const ValueArray& parameters,
                         BlendTreeValues& target)
{
    const ValueArrayConstant* events = tree.m_BlendEventArrayConstant.Get();
    // A tree without its own parameter list, or a workspace without value storage, has nothing to
    // fill.
    if (events == nullptr || target.m_Values == nullptr)
        return;
    for (UInt32 i = 0; i < events->m_Count; ++i)
    {
        const ValueConstant& entry = events->m_ValueArray[i];
        // Entries that are not floats or lie outside the target's float array are skipped.
        if (entry.m_Type != kKinemoFloatType || entry.m_Index >= target.m_Values->m_FloatCount)
            continue;
        const ValueConstant* source = ConditionParameter(values, entry.m_ID, kKinemoFloatType, parameters);
        // The two sides are matched by id, not by position. A parameter the controller lacks
        // becomes 0, so no value from an earlier step lingers.
        target.m_Values->m_FloatValues[entry.m_Index] = source != nullptr ? parameters.m_FloatValues[source->m_Index] : 0.0f;
    }
}

// Evaluates the blend tree of motion set m and turns its leaves into clip slots in target. The
// caller must have cleared target's leaf count, because slots are appended from it.
void CollectLeaves(const ValueArrayConstant* values, const StateConstant& state, const StateMachineInput& input, UInt32 m,
                   MotionSetLeaves& target, StateWorkspace& workspace, UInt32 leafCapacity, float& duration)
{
    const SInt32 treeIndex = state.m_BlendTreeConstantIndexArray[m];
    // Without a tree or a leaf list the set keeps zero leaves and the caller's duration stays as
    // it was.
    if (treeIndex == -1 || state.m_BlendTreeConstantArray[treeIndex].IsNull() || workspace.m_LeafLists[m] == nullptr)
        return;
    const BlendTreeConstant& tree = *state.m_BlendTreeConstantArray[treeIndex];
    // The parameters must be in place before the evaluation below reads them.
    if (input.m_Values != nullptr)
        CopyBlendParameters(tree, values, *input.m_Values, *workspace.m_BlendTreeValues[m]);
    BlendTreeLeafList& list = *workspace.m_LeafLists[m];
    EvaluateBlendTree(tree, *workspace.m_BlendTreeValues[m], list, *workspace.m_NodeWeights[m]);
    duration = list.m_Duration;
    const LeafInfoConstant& info = state.m_LeafInfoArray[m];
    // The search resumes after the last match, so a clip used twice gets two different entries.
    // With ids 7, 9, 7 and leaves 7, 7, the first leaf takes entry 0 and the second entry 2. This
    // relies on leaves coming in the same order as m_IDArray.
    UInt32 search = 0;
    // The list ends at the first clip id of -1 or at its capacity.
    for (UInt32 i = 0; i < list.m_Capacity && list.m_Leaves[i].m_ClipID != -1; ++i)
    {
        const BlendTreeLeaf& leaf = list.m_Leaves[i];
        const UInt32 slot = target.m_LeafCount;
        // Checked before the writes, as leafCapacity bounds the slot arrays.
        if (slot >= leafCapacity)
            break;
        target.m_Weight[slot] = leaf.m_Weight;
        // A negative state speed flips the leaf's direction: a forward leaf then plays reversed
        // and a reversed one forward. The clock in EvaluateState uses the absolute speed, so the
        // sign takes effect here.
        target.m_Reverse[slot] = leaf.m_Reverse == (state.m_Speed >= 0.0f);
        // The two mirror settings cancel out when both are set.
        target.m_Mirror[slot] = leaf.m_Mirror != state.m_Mirror;
        target.m_CycleOffset[slot] = leaf.m_CycleOffset + state.m_CycleOffset;
        bool found = false;
        for (UInt32 p = search; p < info.m_Count; ++p)
            if (info.m_IDArray[p] == UInt32(leaf.m_ClipID))
            {
                // The count grows only on a match, so the slot of an unmatched leaf is reused or
                // ignored.
                target.m_ClipIndex[slot] = SInt32(p + info.m_IndexOffset);
                ++target.m_LeafCount;
                search = p + 1;
                found = true;
                break;
            }
        // After a miss nothing is left to search, so the leaves that follow add no slots either.
        if (!found)
            search = info.m_Count;
    }
}
}  // namespace

// Conditions combine as a logical and. The result is meaningful for starting a transition only
// when this returns true, since an exit time condition may have written to it before a later
// condition failed.
bool TestTransition(const TransitionConstant& transition, const TransitionConditionContext& context, TransitionResult& result,
                    const ValueArrayConstant* values)
{
    // A transition without conditions does not fire.
    result.m_Fired = transition.m_ConditionConstantCount > 0;
    // These defaults apply when no exit time condition takes part: no progress yet, and the
    // destination starts at the offset.
    result.m_Elapsed = 0.0f;
    result.m_StartTime = transition.m_TransitionOffset;
    result.m_Duration = transition.m_TransitionDuration;
    result.m_Offset = transition.m_TransitionOffset;
    // State times keep counting whole cycles, and the remainder places them within the current
    // one: 3.25 becomes 0.25.
    const float p = std::fmod(context.m_PreviousStateTime, 1.0f), c = std::fmod(context.m_StateTime, 1.0f);
    // A smaller current remainder means that the step crossed a cycle boundary.
    const bool looped = c < p;
    const float p2 = looped ? p - 1.0f : p, c2 = looped ? c + 1.0f : c;
    for (UInt32 i = 0; result.m_Fired && i < transition.m_ConditionConstantCount; ++i)
    {
        const ConditionConstant* condition = transition.m_ConditionConstantArray[i].Get();
        // A null condition entry or absent parameter values count as a failed condition.
        result.m_Fired = condition != nullptr && context.m_Values != nullptr &&
                         TestCondition(*condition, context, result, values, p, c, p2, c2);
    }
    return result.m_Fired;
}

// Collects the leaves of each motion set first, because the duration they yield is needed to
// advance the state's clock. Returns that duration, which the state machine step also uses to time
// transitions.
float EvaluateState(const ValueArrayConstant* values, const StateConstant& state, const StateMachineInput& input, StateOutput& output,
                    UInt32 motionSetCount, StateMemory& memory, StateWorkspace& workspace, UInt32 leafCapacity)
{
    ClearLeafCounts(output, motionSetCount);
    output.m_IKOnFeet = state.m_IKOnFeet;
    float duration = 0.0f;
    // Sets beyond this minimum keep the zero leaf count given above.
    const UInt32 sets = std::min(motionSetCount, std::min(state.m_MotionSetCount, workspace.m_MotionSetCount));
    for (UInt32 m = 0; m < sets; ++m)
    {
        float setDuration = 0.0f;
        CollectLeaves(values, state, input, m, output.m_MotionSetLeaves[m], workspace, leafCapacity, setDuration);
        // Motion set 0 alone sets the state's timing; the durations of the others are dropped.
        if (m == 0)
            duration = setDuration;
    }
    // State time is measured in cycles: 0.1 seconds of a 2 second state is 0.05. A zero duration
    // is treated as one second.
    const float n = duration != 0.0f ? input.m_DeltaTime / duration : input.m_DeltaTime;
    float time, previous;
    if (input.m_ForceStateTime)
    {
        time = input.m_StateTime;
        // A made-up previous time gives exit time tests an interval to look at: a forced 0.5 with
        // a step of 0.05 covers 0.45 to 0.5.
        previous = input.m_StateTime - n;
    }
    else
    {
        time = memory.m_PreviousTime + std::fabs(state.m_Speed) * n;
        previous = memory.m_PreviousTime;
    }
    output.m_StateTime = time;
    output.m_PreviousStateTime = previous;
    // The next step continues from here, after a forced time as well.
    memory.m_PreviousTime = time;
    memory.m_Duration = duration;
    return duration;
}

// Evaluates the current state, tests the transitions against the times it produced, advances or
// starts a transition, evaluates the destination, and finally makes it current once the transition
// is complete.
void StateMachineStep(const StateMachineConstant& machine, const StateMachineInput& input, StateMachineOutput& output,
                      StateMachineMemory& memory, StateMachineWorkspace& workspace, UInt32 leafCapacity)
{
    const UInt32 sets = output.m_MotionSetCount;
    output.m_BlendFactor = 0.0f;
    ClearLeafCounts(output.m_Current, sets);
    ClearLeafCounts(output.m_Next, sets);
    if (machine.m_StateConstantCount == 0)
    {
        // With no states there is nothing to play, so each motion set gets zero weight.
        for (UInt32 m = 0; m < memory.m_MotionSetCount; ++m)
            memory.m_MotionSetAutoWeightArray[m] = 0.0f;
        return;
    }
    const ValueArrayConstant* values = workspace.m_Values;
    // Kept in a local because a transition that fires below sets m_InTransition, and later steps
    // must tell an old transition from a new one.
    const bool startedInTransition = memory.m_InTransition;
    const UInt32 current = memory.m_CurrentStateIndex;
    const float duration = EvaluateState(values, *machine.m_StateConstantArray[current], input, output.m_Current, sets,
                                         *memory.m_StateMemoryArray[current], *workspace.m_StateWorkspace[current], leafCapacity);
    TransitionConditionContext context;
    context.m_Values = input.m_Values;
    context.m_StateDuration = duration;
    context.m_StateTime = output.m_Current.m_StateTime;
    context.m_PreviousStateTime = output.m_Current.m_PreviousStateTime;
    const StateConstant& state = *machine.m_StateConstantArray[current];
    const TransitionConstant* active = nullptr;
    // Ids from the base upward denote any-state transitions, lower ones the current state's own.
    // The value matters only while a transition is in progress.
    const bool activeIsAny = memory.m_TransitionId >= kAnyStateTransitionIdBase;
    if (startedInTransition)
    {
        const UInt32 k = activeIsAny ? memory.m_TransitionId - kAnyStateTransitionIdBase : memory.m_TransitionId;
        const UInt32 count = activeIsAny ? machine.m_AnyStateTransitionConstantCount : state.m_TransitionConstantCount;
        // An id beyond the array leaves active null, which is then treated as not atomic.
        if (k < count)
            active = (activeIsAny ? machine.m_AnyStateTransitionConstantArray[k] : state.m_TransitionConstantArray[k]).Get();
    }
    const UInt32 autoWeights = std::min(sets, memory.m_MotionSetCount);
    // These weights hold outside a transition; during one, sets with leaves on one side only are
    // changed further down.
    for (UInt32 m = 0; m < autoWeights; ++m)
        memory.m_MotionSetAutoWeightArray[m] = HasLeaves(output.m_Current, m) ? 1.0f : 0.0f;

    // The candidates: any-state transitions (pass 1), then the state's (pass 2).
    UInt32 anyCount = machine.m_AnyStateTransitionConstantCount, stateCount = state.m_TransitionConstantCount;
    // An atomic transition admits no interruption. Otherwise only transitions of higher priority
    // may interrupt: during any-state transition 3 these are any-state 0 to 2; during the state's
    // transition 2 they are all any-state ones plus its own 0 and 1. The running transition is
    // thus excluded and cannot restart itself.
    if (startedInTransition)
    {
        if (active != nullptr && active->m_Atomic)
            anyCount = stateCount = 0;
        else if (activeIsAny)
        {
            anyCount = std::min(anyCount, memory.m_TransitionId - kAnyStateTransitionIdBase);
            stateCount = 0;
        }
        else
            stateCount = std::min(stateCount, memory.m_TransitionId);
    }
    TransitionResult result;
    bool firedNow = false;
    // Array order is priority: the first transition to fire ends both loops.
    for (int pass = 0; pass < 2 && !firedNow; ++pass)
    {
        const UInt32 count = pass == 0 ? anyCount : stateCount;
        for (UInt32 k = 0; k < count && !firedNow; ++k)
        {
            const TransitionConstant* transition =
                (pass == 0 ? machine.m_AnyStateTransitionConstantArray[k] : state.m_TransitionConstantArray[k]).Get();
            if (transition == nullptr || !TestTransition(*transition, context, result, values))
                continue;
            firedNow = true;
            memory.m_InTransition = true;
            // An interruption replaces the destination but leaves the current state as the source
            // of the blend.
            memory.m_NextStateIndex = transition->m_DestinationState;
            memory.m_TransitionId = pass == 0 ? k + kAnyStateTransitionIdBase : k;
            memory.m_TransitionDuration = result.m_Duration;
            memory.m_TransitionOffset = result.m_Offset;
            memory.m_TransitionTime = result.m_Elapsed;
            // Seeds the destination's clock before it is evaluated below, so it begins at the
            // start time plus this step's own advance.
            memory.m_StateMemoryArray[transition->m_DestinationState]->m_PreviousTime = result.m_StartTime;
            memory.m_InInterruptedTransition = startedInTransition;
        }
    }
    if (!memory.m_InTransition)
        return;
    // A transition that started in this step does not advance in it.
    if (startedInTransition && !firedNow)
    {
        // The duration is a fraction of the current state's length: 0.25 of a 2 second state lasts
        // 0.5 seconds, so a 0.1 second step adds 0.2. A transition of zero duration finishes in
        // the step after it fired.
        if (memory.m_TransitionDuration > 0.0f)
            memory.m_TransitionTime += input.m_DeltaTime / (memory.m_TransitionDuration * (duration != 0.0f ? duration : 1.0f));
        else
            memory.m_TransitionTime = 1.0f;
    }
    // The time can pass 1, for instance when the exit overshoot exceeds the transition's duration,
    // so the weight is clamped.
    const float weight = std::min(std::max(memory.m_TransitionTime, 0.0f), 1.0f);
    output.m_BlendFactor = weight;
    const UInt32 next = memory.m_NextStateIndex;
    EvaluateState(values, *machine.m_StateConstantArray[next], input, output.m_Next, sets, *memory.m_StateMemoryArray[next],
                  *workspace.m_StateWorkspace[next], leafCapacity);
    for (UInt32 m = 0; m < autoWeights; ++m)
    {
        const bool currentHas = HasLeaves(output.m_Current, m), nextHas = HasLeaves(output.m_Next, m);
        // A set with leaves in only one of the states fades with it: at weight 0.25, a set found
        // only in the next state gets 0.25 and one found only in the current state 0.75. Sets with
        // leaves in both stay at 1.
        if (!currentHas && nextHas)
            memory.m_MotionSetAutoWeightArray[m] = weight;
        else if (currentHas && !nextHas)
            memory.m_MotionSetAutoWeightArray[m] = 1.0f - weight;
    }
    if (memory.m_TransitionTime >= 1.0f)
    {
        // The destination becomes the current state and the transition fields are reset, so the
        // next step starts outside a transition.
        memory.m_CurrentStateIndex = memory.m_NextStateIndex;
        memory.m_TransitionTime = memory.m_TransitionDuration = memory.m_TransitionOffset = 0.0f;
        memory.m_InTransition = memory.m_InInterruptedTransition = false;
        output.m_BlendFactor = 0.0f;
        // The destination's leaves were collected into m_Next and move to m_Current here. The
        // clearing below must follow the exchange, or it would discard them instead of the old
        // state's.
        std::swap(output.m_Current.m_MotionSetLeaves, output.m_Next.m_MotionSetLeaves);
        output.m_Current.m_StateTime = output.m_Next.m_StateTime;
        output.m_Current.m_PreviousStateTime = output.m_Next.m_PreviousStateTime;
        output.m_Current.m_IKOnFeet = output.m_Next.m_IKOnFeet;
        // Every motion set: the layers of the other sets would otherwise blend the old state again.
        ClearLeafCounts(output.m_Next, sets);
    }
}

void ControllerStateMachineStep(const ControllerConstant* controller, const AvatarInput& input, AvatarMemory& memory,
                                AvatarWorkspace& workspace)
{
    if (controller == nullptr || memory.m_ControllerMemory.IsNull() || workspace.m_ControllerWorkspace == nullptr)
        return;
    ControllerMemory& controllerMemory = *memory.m_ControllerMemory;
    ControllerWorkspace& controllerWorkspace = *workspace.m_ControllerWorkspace;
    // Without the leaf blending storage the capacity is 0, and no leaves are collected.
    const UInt32 capacity = controllerWorkspace.m_LeafBlending != nullptr ? controllerWorkspace.m_LeafBlending->m_Count : 0;
    // Reset before the loop, which combines the flags of the state machines with a logical or.
    workspace.m_IKOnFeet = false;
    for (UInt32 i = 0; i < controller->m_StateMachineCount; ++i)
    {
        StateMachineInput step;
        step.m_DeltaTime = input.m_DeltaTime;
        step.m_Values = controllerMemory.m_Values.Get();
        // A forced time applies to the first state machine alone; the others advance by the time
        // step.
        step.m_ForceStateTime = i == 0 && input.m_ForceStateTime;
        step.m_StateTime = i == 0 ? input.m_StateTime : 0.0f;
        StateMachineWorkspace& machineWorkspace = *controllerWorkspace.m_StateMachineWorkspace[i];
        // Must precede the step, which reads the parameter definitions from its workspace.
        machineWorkspace.m_Values = controller->m_Values.Get();
        StateMachineOutput& output = *controllerWorkspace.m_StateMachineOutput[i];
        StateMachineStep(*controller->m_StateMachineArray[i], step, output, *controllerMemory.m_StateMachineMemory[i], machineWorkspace,
                         capacity);
        workspace.m_IKOnFeet = workspace.m_IKOnFeet || output.m_Current.m_IKOnFeet || output.m_Next.m_IKOnFeet;
    }
}

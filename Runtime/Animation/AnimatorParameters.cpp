// The Animator's parameters by name hash, with their result codes and warnings, and its layer,
// state, transition and clip-state queries over the bound records.
#include "Runtime/Animation/Animator.h"
#include <cmath>
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/kinemo/AvatarRuntime.h"
#include "Runtime/kinemo/GraphConstantNames.h"
#include "Runtime/kinemo/KinemoMath.h"
#include "Runtime/kinemo/ValueArrayOperations.h"

// ------------------------------------------------------------ parameters

ValueArray& Animator::BoundValues() const { return *m_Memory->m_ControllerMemory->m_Values; }

// Looks a parameter up by its name hash among the controller's values. A negative type accepts any
// type. On a type mismatch, parameter and index are still filled in; when nothing is found,
// parameter stays null and index is negative. It works only on a bound animator, so a result of
// kParameterOk also tells callers that the bound memory may be read.
int Animator::FindParameter(int id, int type, const ValueConstant*& parameter, int& index) const
{
    parameter = nullptr;
    index = -1;
    if (!IsBound())
        return kAnimatorNotInitialized;
    index = FindValueIndex(m_ControllerConstant->m_Values.Get(), UInt32(id));
    if (index < 0)
        return kParameterDoesNotExist;
    parameter = &m_ControllerConstant->m_Values->m_ValueArray[index];
    return type >= 0 && parameter->m_Type != UInt32(type) ? kParameterTypeMismatch : kParameterOk;
}

// Decides whether a script may write a parameter, and gives the first reason against it in this
// order: playback, not bound or not found, driven by a curve, wrong type.
int Animator::CheckSettable(int id, int type, const ValueConstant*& parameter) const
{
    if (IsPlayingBack())
        return kAnimatorInPlaybackMode;
    int index = -1;
    // The lookup takes any type so that the curve test comes before the type test: a curve-driven
    // parameter asked for with the wrong type reports the curve.
    const int found = FindParameter(id, -1, parameter, index);
    if (found != kParameterOk)
        return found;
    // The flags are indexed by the parameter's position in the value list, not by its m_Index
    // within its type. A position at or past m_AdditionalCount has no flag and counts as not
    // driven by a curve.
    if (UInt32(index) < m_ControllerMemory->m_AdditionalCount && m_ControllerMemory->m_IsAdditionalArray[index])
        return kParameterIsControlledByCurve;
    return parameter->m_Type != UInt32(type) ? kParameterTypeMismatch : kParameterOk;
}

namespace
{
// The value slot of a parameter, or null when its index lies outside the bound values.
template<class T>
T* ParameterSlot(UInt32 count, OffsetPtr<T>& values, const ValueConstant& parameter)
{
    return parameter.m_Index < count && !values.IsNull() ? &values[parameter.m_Index] : nullptr;
}
}  // namespace

// Like the other setters, writes only when CheckSettable agrees and returns its code without
// logging; ReportParameterError turns a code into a warning.
int Animator::SetFloat(int id, float value)
{
    const ValueConstant* parameter = nullptr;
    const int code = CheckSettable(id, kKinemoFloatType, parameter);
    // The slot is taken only after the check, since BoundValues dereferences the bound memory. A
    // parameter whose index lies outside the float values is left unwritten, and the code stays
    // kParameterOk.
    if (code == kParameterOk)
        if (float* slot = ParameterSlot(BoundValues().m_FloatCount, BoundValues().m_FloatValues, *parameter))
            *slot = value;
    return code;
}

int Animator::SetInteger(int id, SInt32 value)
{
    const ValueConstant* parameter = nullptr;
    const int code = CheckSettable(id, kKinemoIntType, parameter);
    if (code == kParameterOk)
        if (SInt32* slot = ParameterSlot(BoundValues().m_IntCount, BoundValues().m_IntValues, *parameter))
            *slot = value;
    return code;
}

int Animator::SetBool(int id, bool value)
{
    const ValueConstant* parameter = nullptr;
    const int code = CheckSettable(id, kKinemoBoolType, parameter);
    if (code == kParameterOk)
        if (bool* slot = ParameterSlot(BoundValues().m_BoolCount, BoundValues().m_BoolValues, *parameter))
            *slot = value;
    return code;
}

// Vectors and quaternions share one parameter type and one value array. A vector is stored with a
// w of 0, so reading it back through GetQuaternion gives the normalised x, y, z, 0.
int Animator::SetVector(int id, const Vector3f& value)
{
    const ValueConstant* parameter = nullptr;
    const int code = CheckSettable(id, kKinemoVectorType, parameter);
    if (code == kParameterOk)
        if (float4* slot = ParameterSlot(BoundValues().m_VectorCount, BoundValues().m_VectorValues, *parameter))
            *slot = float4(value.x, value.y, value.z, 0.0f);
    return code;
}

int Animator::SetQuaternion(int id, const Quaternionf& value)
{
    const ValueConstant* parameter = nullptr;
    const int code = CheckSettable(id, kKinemoVectorType, parameter);
    if (code == kParameterOk)
        if (float4* slot = ParameterSlot(BoundValues().m_VectorCount, BoundValues().m_VectorValues, *parameter))
            *slot = float4(value.x, value.y, value.z, value.w);
    return code;
}

// The getters clear the result first, so a caller that ignores the code reads 0, false, a zero
// vector or the identity instead of leftover data. They skip CheckSettable, so curve-driven
// parameters can be read, as can parameters during playback.
int Animator::GetFloat(int id, float& value) const
{
    value = 0.0f;
    const ValueConstant* parameter = nullptr;
    int index = -1;
    const int code = FindParameter(id, kKinemoFloatType, parameter, index);
    if (code == kParameterOk)
        if (const float* slot = ParameterSlot(BoundValues().m_FloatCount, BoundValues().m_FloatValues, *parameter))
            value = *slot;
    return code;
}

int Animator::GetInteger(int id, SInt32& value) const
{
    value = 0;
    const ValueConstant* parameter = nullptr;
    int index = -1;
    const int code = FindParameter(id, kKinemoIntType, parameter, index);
    if (code == kParameterOk)
        if (const SInt32* slot = ParameterSlot(BoundValues().m_IntCount, BoundValues().m_IntValues, *parameter))
            value = *slot;
    return code;
}

int Animator::GetBool(int id, bool& value) const
{
    value = false;
    const ValueConstant* parameter = nullptr;
    int index = -1;
    const int code = FindParameter(id, kKinemoBoolType, parameter, index);
    if (code == kParameterOk)
        if (const bool* slot = ParameterSlot(BoundValues().m_BoolCount, BoundValues().m_BoolValues, *parameter))
            value = *slot;
    return code;
}

int Animator::GetVector(int id, Vector3f& value) const
{
    value = Vector3f(0.0f, 0.0f, 0.0f);
    const ValueConstant* parameter = nullptr;
    int index = -1;
    const int code = FindParameter(id, kKinemoVectorType, parameter, index);
    if (code == kParameterOk)
        if (const float4* slot = ParameterSlot(BoundValues().m_VectorCount, BoundValues().m_VectorValues, *parameter))
            value = Vector3f(slot->x, slot->y, slot->z);
    return code;
}

// A zero or non-finite stored value reads as the identity, never as non-finite lanes.
int Animator::GetQuaternion(int id, Quaternionf& value) const
{
    value = Quaternionf::identity();
    const ValueConstant* parameter = nullptr;
    int index = -1;
    const int code = FindParameter(id, kKinemoVectorType, parameter, index);
    if (code != kParameterOk)
        return code;
    if (const float4* slot = ParameterSlot(BoundValues().m_VectorCount, BoundValues().m_VectorValues, *parameter))
    {
        const float4 q = QuatNormalize(*slot);
        if (std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w))
            value = Quaternionf(q.x, q.y, q.z, q.w);
    }
    return code;
}

// Moves the stored value towards the target by one damping step. The damper lives only for this
// call: the parameter itself carries the state between calls, so a plain SetFloat in between
// changes where the next step starts.
int Animator::SetFloatDamped(int id, float value, float dampTime, float deltaTime)
{
    // The negated test also sends a NaN damp time to the plain set.
    if (!(dampTime > 0.0f))
        return SetFloat(id, value);
    FloatDamper damper;
    damper.m_DampTime = dampTime;
    // The code of this read is ignored because the SetFloat below checks the same parameter again
    // and returns the reason; a failed read just leaves 0 in the damper.
    GetFloat(id, damper.m_Value);
    damper.Update(value, deltaTime);
    return SetFloat(id, damper.m_Value);
}

// Gives a result code, not a truth value: kParameterOk means the parameter exists and no curve
// drives it, and a failed lookup returns its own code. Compare with kParameterIsControlledByCurve
// rather than testing for non-zero.
int Animator::IsParameterControlledByCurve(int id) const
{
    const ValueConstant* parameter = nullptr;
    int index = -1;
    const int code = FindParameter(id, -1, parameter, index);
    if (code != kParameterOk)
        return code;
    return UInt32(index) < m_ControllerMemory->m_AdditionalCount && m_ControllerMemory->m_IsAdditionalArray[index]
               ? kParameterIsControlledByCurve
               : kParameterOk;
}

// Codes without a case, among them kParameterOk and kAnimatorInPlaybackMode, log nothing, so
// callers can pass on a result without testing it first.
void Animator::ReportParameterError(int code, const char* name) const
{
    switch (code)
    {
        case kParameterTypeMismatch: Warn(Format("Parameter type '%s' does not match.", name).c_str()); break;
        case kParameterDoesNotExist: Warn(Format("Parameter '%s' does not exist.", name).c_str()); break;
        case kAnimatorNotInitialized: Warn("Animator has not been initialized."); break;
        case kParameterIsControlledByCurve: Warn(Format("Parameter '%s' is controlled by a curve.", name).c_str()); break;
        default: break;
    }
}

// For callers that hold only a hash: id 42 that is not found gives "Parameter 'Hash 42' does not
// exist."
void Animator::ReportParameterErrorForHash(int code, int id) const { ReportParameterError(code, Format("Hash %d", id).c_str()); }

// ------------------------------------------------------------ layers and states

int Animator::GetLayerCount() const { return IsBound() ? int(m_ControllerConstant->m_LayerCount) : 0; }

// Guards the layer queries. An unbound animator fails quietly, while a bad index on a bound one
// also logs an error. With three layers, 0 to 2 pass.
bool Animator::ValidateLayerIndex(int layer) const
{
    if (!IsBound())
        return false;
    if (layer >= 0 && layer < GetLayerCount())
        return true;
    ErrorString("Invalid Layer Index");
    return false;
}

// The bound constant holds only an id for the name; the text comes from the controller's string
// table, so without a controller the name is empty.
EngineString Animator::GetLayerName(int layer) const
{
    if (!ValidateLayerIndex(layer))
        return EngineString();
    const AnimatorController* controller = GetRuntimeAnimatorController();
    return controller != nullptr ? controller->StringFromID(m_ControllerConstant->m_HumanLayerArray[layer]->m_Binding) : EngineString();
}

float Animator::GetLayerWeight(int layer) const
{
    // With no valid layer to read, such as on an unbound animator, layer 0 still reports full
    // weight and other indices report none.
    if (!ValidateLayerIndex(layer))
        return layer == 0 ? 1.0f : 0.0f;
    return m_Memory->m_ControllerMemory->m_LayerWeights[layer];
}

// The weight is stored as given, with no clamping to 0 to 1 here.
void Animator::SetLayerWeight(int layer, float weight)
{
    if (ValidateLayerIndex(layer))
        m_Memory->m_ControllerMemory->m_LayerWeights[layer] = weight;
}

// The layer must have passed ValidateLayerIndex, as nothing is checked here. The lookup goes
// through the layer's state machine index, so layers that name the same machine read the same
// memory.
const StateMachineMemory& Animator::LayerStateMachineMemory(int layer) const
{
    return *m_Memory->m_ControllerMemory->m_StateMachineMemory[m_ControllerConstant->m_HumanLayerArray[layer]->m_StateMachineIndex];
}

bool Animator::IsInTransition(int layer) const { return ValidateLayerIndex(layer) && LayerStateMachineMemory(layer).m_InTransition; }

// Fills info for the current or the next state of a layer. Asking for the next state outside a
// transition returns false, and on a false return info is left as the caller passed it.
bool Animator::GetAnimatorStateInfo(int layer, bool current, AnimatorStateInfo& info) const
{
    if (!ValidateLayerIndex(layer))
        return false;
    const StateMachineMemory& memory = LayerStateMachineMemory(layer);
    if (!current && !memory.m_InTransition)
        return false;
    const UInt32 s = current ? memory.m_CurrentStateIndex : memory.m_NextStateIndex;
    const StateMachineConstant& machine =
        *m_ControllerConstant->m_StateMachineArray[m_ControllerConstant->m_HumanLayerArray[layer]->m_StateMachineIndex];
    // The same index is used in the runtime memory and in the constant data, so it has to fit both
    // arrays.
    if (s >= memory.m_StateMemoryCount || s >= machine.m_StateConstantCount)
        return false;
    const StateConstant& state = *machine.m_StateConstantArray[s];
    const StateMemory& stateMemory = *memory.m_StateMemoryArray[s];
    info.nameHash = SInt32(state.m_ID);
    info.normalizedTime = stateMemory.m_PreviousTime;
    info.length = stateMemory.m_Duration;
    info.tagHash = SInt32(state.m_TagID);
    info.loop = state.m_Loop ? 1 : 0;
    return true;
}

// Finds the constant record of the running transition. Returns false, with info untouched, when no
// transition runs or its id matches no record.
bool Animator::GetAnimatorTransitionInfo(int layer, AnimatorTransitionInfo& info) const
{
    if (!ValidateLayerIndex(layer))
        return false;
    const StateMachineMemory& memory = LayerStateMachineMemory(layer);
    if (!memory.m_InTransition)
        return false;
    const StateMachineConstant& machine =
        *m_ControllerConstant->m_StateMachineArray[m_ControllerConstant->m_HumanLayerArray[layer]->m_StateMachineIndex];
    const TransitionConstant* transition = nullptr;
    // Transition ids share one number range: those from kAnyStateTransitionIdBase upwards index
    // the machine's any-state transitions, lower ones the current state's own. An id of the base
    // plus 2 is thus the third any-state transition.
    if (memory.m_TransitionId >= UInt32(kAnyStateTransitionIdBase))
    {
        const UInt32 k = memory.m_TransitionId - kAnyStateTransitionIdBase;
        if (k < machine.m_AnyStateTransitionConstantCount)
            transition = machine.m_AnyStateTransitionConstantArray[k].Get();
    }
    else if (memory.m_CurrentStateIndex < machine.m_StateConstantCount)
    {
        const StateConstant& state = *machine.m_StateConstantArray[memory.m_CurrentStateIndex];
        if (memory.m_TransitionId < state.m_TransitionConstantCount)
            transition = state.m_TransitionConstantArray[memory.m_TransitionId].Get();
    }
    if (transition == nullptr)
        return false;
    info.nameHash = SInt32(transition->m_ID);
    info.userNameHash = SInt32(transition->m_UserID);
    info.normalizedTime = memory.m_TransitionTime;
    return true;
}

// Lists the clips playing in the current or next state with their blended weights. A valid layer
// returns true even when nothing plays, for example for the next state outside a transition; infos
// is then empty.
bool Animator::GetAnimationClipState(int layer, bool current, dynamic_array<AnimationInfo>& infos) const
{
    infos.clear();
    if (!ValidateLayerIndex(layer))
        return false;
    const HumanLayerConstant& layerConstant = *m_ControllerConstant->m_HumanLayerArray[layer];
    const StateMachineOutput& output = *m_Workspace->m_ControllerWorkspace->m_StateMachineOutput[layerConstant.m_StateMachineIndex];
    const float t = output.m_BlendFactor;
    // With a blend factor of 0.25 the current state gets 0.75 and the next 0.25, so a leaf of
    // weight 0.5 in the current state reports 0.375.
    const float factor = current ? 1.0f - t : t;
    const StateOutput* state = current ? &output.m_Current : (LayerStateMachineMemory(layer).m_InTransition ? &output.m_Next : nullptr);
    const UInt32 set = layerConstant.m_StateMachineMotionSetIndex;
    const MotionSetLeaves* leaves = state != nullptr && state->m_MotionSetLeaves != nullptr && set < output.m_MotionSetCount
                                        ? &state->m_MotionSetLeaves[set]
                                        : nullptr;
    const UInt32 n = leaves != nullptr ? leaves->m_LeafCount : 0;
    const int first = GetLayerLeafSlotOffset(layer);
    const AnimatorController* controller = GetRuntimeAnimatorController();
    const size_t clipCount = controller != nullptr ? controller->GetAnimationClips().size() : 0;
    infos.resize_initialized(n);
    for (UInt32 i = 0; i < n; ++i)
    {
        // Leaf clip indices count from the layer's own first slot, so its offset turns them into
        // positions in the controller's clip list. A slot outside that list keeps the entry's
        // initial clip but still gets its weight, so infos has one entry per leaf.
        const int slot = first + leaves->m_ClipIndex[i];
        if (slot >= 0 && size_t(slot) < clipCount)
            infos[i].clip = controller->GetAnimationClips()[size_t(slot)];
        infos[i].weight = factor * leaves->m_Weight[i];
    }
    return true;
}

// Only stores the request. The next SetFrameInput copies it into the evaluation input and clears
// the flag, so it acts on a single evaluation and a second call before then replaces the first.
void Animator::ForceStateNormalizedTime(float time)
{
    m_ForceStateTime = true;
    m_ForcedNormalizedTime = time;
}

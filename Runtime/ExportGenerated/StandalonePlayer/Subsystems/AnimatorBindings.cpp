// The bodies of the Animator's internal calls: they forward to the native Animator; the
// parameter calls report their failures through it (naming the parameter, or "Hash %d" for a
// hash) and give the zero of their type; the clip-state calls build managed arrays.
#include "AnimatorBindings.gen.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/kinemo/NameHashing.h"

namespace
{
int HashOf(ICallString name)
{
    if (name.IsNull())
        return 0;
    return StringToHash(reinterpret_cast<const uint16_t*>(GetScriptingStringChars(name.str)), size_t(name.Length()));
}

// The code of a by-name call reported for its name, and of a by-hash call for its hash.
void Report(Animator& self, int code, ICallString name)
{
    if (code != Animator::kParameterOk)
        self.ReportParameterError(code, name.AsUTF8().c_str());
}

void Report(Animator& self, int code, int id)
{
    if (code != Animator::kParameterOk)
        self.ReportParameterErrorForHash(code, id);
}

template<class Key>
float GetFloat(Animator& self, int id, Key key)
{
    float value = 0.0f;
    const int code = self.GetFloat(id, value);
    Report(self, code, key);
    return code == Animator::kParameterOk ? value : 0.0f;
}

template<class Key>
mono_byte GetBool(Animator& self, int id, Key key)
{
    bool value = false;
    const int code = self.GetBool(id, value);
    Report(self, code, key);
    return code == Animator::kParameterOk && value ? 1 : 0;
}

template<class Key>
int32_t GetInteger(Animator& self, int id, Key key)
{
    SInt32 value = 0;
    const int code = self.GetInteger(id, value);
    Report(self, code, key);
    return code == Animator::kParameterOk ? value : 0;
}

template<class Key>
Vector3f GetVector(Animator& self, int id, Key key)
{
    Vector3f value(0.0f, 0.0f, 0.0f);
    const int code = self.GetVector(id, value);
    Report(self, code, key);
    return code == Animator::kParameterOk ? value : Vector3f(0.0f, 0.0f, 0.0f);
}

template<class Key>
Quaternionf GetQuaternion(Animator& self, int id, Key key)
{
    Quaternionf value;
    Report(self, self.GetQuaternion(id, value), key);
    return value;
}

template<class Key>
mono_byte IsControlledByCurve(Animator& self, int id, Key key)
{
    const int code = self.IsParameterControlledByCurve(id);
    if (code == Animator::kParameterIsControlledByCurve)
        return 1;
    Report(self, code, key);
    return 0;
}

MonoArray* ClipStates(Animator& self, int layer, bool current)
{
    dynamic_array<AnimationInfo> states(kMemAnimationTemp);
    self.GetAnimationClipState(layer, current, states);
    MonoClass* klass = GetCommonScriptingClasses().animationInfo;
    if (klass == nullptr)
        return nullptr;
    MonoArray* array = mono_array_new(mono_domain_get(), klass, states.size());
    if (array == nullptr || states.empty())
        return array;
    ScriptingAnimationInfo* elements = GetScriptingArrayData<ScriptingAnimationInfo>(array);
    for (size_t i = 0; i < states.size(); ++i)
    {
        elements[i].clip = ObjectToScriptingObjectImpl2(CheckedPPtrCast<AnimationClip>(states[i].clip));
        elements[i].weight = states[i].weight;
    }
    return array;
}
}  // namespace

// ------------------------------------------------------------ avatar and root motion

mono_byte Animator_get_isHuman(Animator& self) { return self.IsHuman() ? 1 : 0; }
float Animator_get_humanScale(Animator& self) { return self.GetHumanScale(); }
Vector3f Animator_get_deltaPosition(Animator& self) { return self.GetDeltaPosition(); }
Quaternionf Animator_get_deltaRotation(Animator& self) { return self.GetDeltaRotation(); }
void Animator_INTERNAL_get_rootPosition(Animator& self, Vector3f& value) { value = self.GetRootPosition(); }
void Animator_INTERNAL_set_rootPosition(Animator& self, const Vector3f& value) { self.SetRootPosition(value); }
void Animator_INTERNAL_get_rootRotation(Animator& self, Quaternionf& value) { value = self.GetRootRotation(); }
void Animator_INTERNAL_set_rootRotation(Animator& self, const Quaternionf& value) { self.SetRootRotation(value); }
mono_byte Animator_get_applyRootMotion(Animator& self) { return self.GetApplyRootMotion() ? 1 : 0; }
void Animator_set_applyRootMotion(Animator& self, mono_byte value) { self.SetApplyRootMotion(value != 0); }
mono_byte Animator_get_animatePhysics(Animator& self) { return self.GetAnimatePhysics() ? 1 : 0; }
void Animator_set_animatePhysics(Animator& self, mono_byte value) { self.SetAnimatePhysics(value != 0); }
float Animator_get_gravityWeight(Animator& self) { return self.GetGravityWeight(); }

// ------------------------------------------------------------ body, goals, look-at

void Animator_INTERNAL_get_bodyPosition(Animator& self, Vector3f& value) { value = self.GetBodyPosition(); }
void Animator_INTERNAL_set_bodyPosition(Animator& self, const Vector3f& value) { self.SetBodyPosition(value); }
// An animator that cannot place its body writes nothing: scripts read the identity.
void Animator_INTERNAL_get_bodyRotation(Animator& self, Quaternionf& value)
{
    value = Quaternionf::identity();
    self.GetBodyRotation(value);
}
void Animator_INTERNAL_set_bodyRotation(Animator& self, const Quaternionf& value) { self.SetBodyRotation(value); }
Vector3f Animator_GetIKPosition(Animator& self, int32_t goal) { return self.GetGoalPosition(goal); }
void Animator_INTERNAL_CALL_SetIKPosition(Animator& self, int32_t goal, const Vector3f& position) { self.SetGoalPosition(goal, position); }
Quaternionf Animator_GetIKRotation(Animator& self, int32_t goal) { return self.GetGoalRotation(goal); }
void Animator_INTERNAL_CALL_SetIKRotation(Animator& self, int32_t goal, const Quaternionf& rotation) { self.SetGoalRotation(goal, rotation); }
float Animator_GetIKPositionWeight(Animator& self, int32_t goal) { return self.GetGoalWeightPosition(goal); }
void Animator_SetIKPositionWeight(Animator& self, int32_t goal, float value) { self.SetGoalWeightPosition(goal, value); }
float Animator_GetIKRotationWeight(Animator& self, int32_t goal) { return self.GetGoalWeightRotation(goal); }
void Animator_SetIKRotationWeight(Animator& self, int32_t goal, float value) { self.SetGoalWeightRotation(goal, value); }
void Animator_INTERNAL_CALL_SetLookAtPosition(Animator& self, const Vector3f& position) { self.SetLookAtPosition(position); }

void Animator_SetLookAtWeight(Animator& self, float weight, float bodyWeight, float headWeight, float eyesWeight, float clampWeight)
{
    self.SetLookAtBodyWeight(weight * bodyWeight);
    self.SetLookAtHeadWeight(weight * headWeight);
    self.SetLookAtEyesWeight(weight * eyesWeight);
    self.SetLookAtClampWeight(clampWeight);
}

mono_byte Animator_get_stabilizeFeet(Animator& self) { return self.GetStabilizeFeet() ? 1 : 0; }
void Animator_set_stabilizeFeet(Animator& self, mono_byte value) { self.SetStabilizeFeet(value != 0); }

// ------------------------------------------------------------ layers and states

int32_t Animator_get_layerCount(Animator& self) { return self.GetLayerCount(); }
EngineString Animator_GetLayerName(Animator& self, int32_t layer) { return self.GetLayerName(layer); }
float Animator_GetLayerWeight(Animator& self, int32_t layer) { return self.GetLayerWeight(layer); }
void Animator_SetLayerWeight(Animator& self, int32_t layer, float weight) { self.SetLayerWeight(layer, weight); }

AnimatorStateInfo Animator_GetCurrentAnimatorStateInfo(Animator& self, int32_t layer)
{
    AnimatorStateInfo info;
    self.GetAnimatorStateInfo(layer, true, info);
    return info;
}

AnimatorStateInfo Animator_GetNextAnimatorStateInfo(Animator& self, int32_t layer)
{
    AnimatorStateInfo info;
    self.GetAnimatorStateInfo(layer, false, info);
    return info;
}

AnimatorTransitionInfo Animator_GetAnimatorTransitionInfo(Animator& self, int32_t layer)
{
    AnimatorTransitionInfo info;
    self.GetAnimatorTransitionInfo(layer, info);
    return info;
}

MonoArray* Animator_GetCurrentAnimationClipState(Animator& self, int32_t layer) { return ClipStates(self, layer, true); }
MonoArray* Animator_GetNextAnimationClipState(Animator& self, int32_t layer) { return ClipStates(self, layer, false); }
mono_byte Animator_IsInTransition(Animator& self, int32_t layer) { return self.IsInTransition(layer) ? 1 : 0; }
float Animator_get_feetPivotActive(Animator& self) { return self.GetFeetPivotActive(); }
void Animator_set_feetPivotActive(Animator& self, float value) { self.SetFeetPivotActive(value); }
float Animator_get_pivotWeight(Animator& self) { return self.GetPivotWeight(); }
Vector3f Animator_get_pivotPosition(Animator& self) { return self.GetPivotPosition(); }

// ------------------------------------------------------------ matching and targets

void Animator_INTERNAL_CALL_MatchTarget(Animator& self, const Vector3f& position, const Quaternionf& rotation, int32_t target,
                                        const MatchTargetWeightMask& mask, float start, float end)
{
    self.MatchTarget(position, rotation, target, mask.positionXYZWeight, mask.rotationWeight, start, end);
}

void Animator_InterruptMatchTarget(Animator& self, mono_byte complete) { self.InterruptMatchTarget(complete != 0); }
mono_byte Animator_get_isMatchingTarget(Animator& self) { return self.IsMatchingTarget() ? 1 : 0; }
float Animator_get_speed(Animator& self) { return self.GetSpeed(); }
void Animator_set_speed(Animator& self, float value) { self.SetSpeed(value); }
void Animator_ForceStateNormalizedTime(Animator& self, float time) { self.ForceStateNormalizedTime(time); }
void Animator_SetTarget(Animator& self, int32_t target, float time) { self.SetTarget(target, time); }
Vector3f Animator_get_targetPosition(Animator& self) { return self.GetTargetPositionForScripts(); }
Quaternionf Animator_get_targetRotation(Animator& self) { return self.GetTargetRotationForScripts(); }

// The Transform is tested before the animator: a null one raises even on a live animator.
mono_byte Animator_IsControlled(MonoObject* self, Transform* transform)
{
    if (transform == nullptr)
        RaiseNullExceptionObject(nullptr);
    return GetNativeObjectOrThrow<Animator>(self).IsControlled(*transform) ? 1 : 0;
}

Transform* Animator_GetBoneTransform(Animator& self, int32_t bone) { return self.GetBoneTransform(bone); }
int32_t Animator_get_cullingMode(Animator& self) { return self.GetCullingMode(); }
void Animator_set_cullingMode(Animator& self, int32_t value) { self.SetCullingMode(value); }

// ------------------------------------------------------------ recorder

void Animator_StartPlayback(Animator& self) { self.StartPlayback(); }
void Animator_StopPlayback(Animator& self) { self.StopRecorderMode(); }
float Animator_get_playbackTime(Animator& self) { return self.GetPlaybackTime(); }
void Animator_set_playbackTime(Animator& self, float value) { self.SetPlaybackTime(value); }
void Animator_StartRecording(Animator& self, int32_t frameCount) { self.StartRecording(frameCount); }
void Animator_StopRecording(Animator& self) { self.StopRecorderMode(); }
float Animator_get_recorderStartTime(Animator& self) { return self.GetRecorderStartTime(); }
void Animator_set_recorderStartTime(Animator&, float) {}
float Animator_get_recorderStopTime(Animator& self) { return self.GetRecorderStopTime(); }
void Animator_set_recorderStopTime(Animator&, float) {}

// ------------------------------------------------------------ assets

RuntimeAnimatorController* Animator_get_runtimeAnimatorController(Animator& self) { return self.GetRuntimeAnimatorController(); }

// Only an AnimatorController is taken; null or another controller leaves the controller as it is.
void Animator_set_runtimeAnimatorController(Animator& self, RuntimeAnimatorController* value)
{
    if (AnimatorController* controller = DynamicObjectCast<AnimatorController>(value))
        self.SetRuntimeAnimatorController(controller);
}

int32_t Animator_StringToHash(ICallString name) { return HashOf(name); }
Avatar* Animator_get_avatar(Animator& self) { return self.GetAvatar(); }
void Animator_set_avatar(Animator& self, Avatar* value) { self.SetAvatar(value); }

// ------------------------------------------------------------ parameters

void Animator_SetFloatString(Animator& self, ICallString name, float value) { Report(self, self.SetFloat(HashOf(name), value), name); }
void Animator_SetFloatID(Animator& self, int32_t id, float value) { Report(self, self.SetFloat(id, value), id); }
float Animator_GetFloatString(Animator& self, ICallString name) { return GetFloat(self, HashOf(name), name); }
float Animator_GetFloatID(Animator& self, int32_t id) { return GetFloat(self, id, id); }
void Animator_SetBoolString(Animator& self, ICallString name, mono_byte value) { Report(self, self.SetBool(HashOf(name), value != 0), name); }
void Animator_SetBoolID(Animator& self, int32_t id, mono_byte value) { Report(self, self.SetBool(id, value != 0), id); }
mono_byte Animator_GetBoolString(Animator& self, ICallString name) { return GetBool(self, HashOf(name), name); }
mono_byte Animator_GetBoolID(Animator& self, int32_t id) { return GetBool(self, id, id); }
void Animator_SetIntegerString(Animator& self, ICallString name, int32_t value) { Report(self, self.SetInteger(HashOf(name), value), name); }
void Animator_SetIntegerID(Animator& self, int32_t id, int32_t value) { Report(self, self.SetInteger(id, value), id); }
int32_t Animator_GetIntegerString(Animator& self, ICallString name) { return GetInteger(self, HashOf(name), name); }
int32_t Animator_GetIntegerID(Animator& self, int32_t id) { return GetInteger(self, id, id); }

void Animator_INTERNAL_CALL_SetVectorString(Animator& self, ICallString name, const Vector3f& value)
{
    Report(self, self.SetVector(HashOf(name), value), name);
}

void Animator_INTERNAL_CALL_SetVectorID(Animator& self, int32_t id, const Vector3f& value) { Report(self, self.SetVector(id, value), id); }
Vector3f Animator_GetVectorString(Animator& self, ICallString name) { return GetVector(self, HashOf(name), name); }
Vector3f Animator_GetVectorID(Animator& self, int32_t id) { return GetVector(self, id, id); }

void Animator_INTERNAL_CALL_SetQuaternionString(Animator& self, ICallString name, const Quaternionf& value)
{
    Report(self, self.SetQuaternion(HashOf(name), value), name);
}

void Animator_INTERNAL_CALL_SetQuaternionID(Animator& self, int32_t id, const Quaternionf& value)
{
    Report(self, self.SetQuaternion(id, value), id);
}

Quaternionf Animator_GetQuaternionString(Animator& self, ICallString name) { return GetQuaternion(self, HashOf(name), name); }
Quaternionf Animator_GetQuaternionID(Animator& self, int32_t id) { return GetQuaternion(self, id, id); }
mono_byte Animator_IsParameterControlledByCurveString(Animator& self, ICallString name) { return IsControlledByCurve(self, HashOf(name), name); }
mono_byte Animator_IsParameterControlledByCurveID(Animator& self, int32_t id) { return IsControlledByCurve(self, id, id); }

void Animator_SetFloatStringDamp(Animator& self, ICallString name, float value, float dampTime, float deltaTime)
{
    Report(self, self.SetFloatDamped(HashOf(name), value, dampTime, deltaTime), name);
}

void Animator_SetFloatIDDamp(Animator& self, int32_t id, float value, float dampTime, float deltaTime)
{
    Report(self, self.SetFloatDamped(id, value, dampTime, deltaTime), id);
}

// ------------------------------------------------------------ settings

mono_byte Animator_get_layersAffectMassCenter(Animator& self) { return self.GetLayersAffectMassCenter() ? 1 : 0; }
void Animator_set_layersAffectMassCenter(Animator& self, mono_byte value) { self.SetLayersAffectMassCenter(value != 0); }
float Animator_get_leftFeetBottomHeight(Animator& self) { return self.GetLeftFeetBottomHeight(); }
float Animator_get_rightFeetBottomHeight(Animator& self) { return self.GetRightFeetBottomHeight(); }
mono_byte Animator_get_isInManagerList(Animator& self) { return self.IsInManagerList() ? 1 : 0; }
mono_byte Animator_get_logWarnings(Animator& self) { return self.GetLogWarnings() ? 1 : 0; }
void Animator_set_logWarnings(Animator& self, mono_byte value) { self.SetLogWarnings(value != 0); }

// The bodies of the animation classes' internal calls: animation events, clips, the managed
// curve's native curve, the legacy Animation component and its states.
#include "VornaEngineAnimationsBindings.gen.h"
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Animation/CurveUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/LogAssert.h"

// Managed keys are copied bit for bit: time, value, in slope, out slope.
static_assert(sizeof(AnimationCurve::Keyframe) == 16, "the managed Keyframe holds four floats");

namespace
{
// The state behind a state wrapper; a wrapper whose state was destroyed raises
// System.NullReferenceException. Raises: call before any object with a destructor exists.
AnimationState& StateOrThrow(MonoObject* self)
{
    AnimationState* state = static_cast<AnimationState*>(ScriptingObjectNativePtr(self));
    if (state == nullptr)
        RaiseNullExceptionObject(self);
    return *state;
}

// The single wrapper of a state, made on first use; null for none.
MonoObject* StateToScripting(AnimationState* state)
{
    MonoClass* klass = GetCommonScriptingClasses().animationState;
    if (state == nullptr || klass == nullptr)
        return nullptr;
    return GetOrCreateScriptingWrapper(&state->GetScriptingHandle(), state, klass);
}

AnimationCurve*& CurvePtr(MonoObject* self) { return reinterpret_cast<AnimationCurve*&>(ScriptingObjectNativePtr(self)); }

AnimationCurve& CurveOrThrow(MonoObject* self)
{
    AnimationCurve* curve = CurvePtr(self);
    if (curve == nullptr)
        RaiseNullExceptionObject(self);
    return *curve;
}

// A negative index raises before the curve is tested, an index past the keys after.
AnimationCurve& CurveAtIndexOrThrow(MonoObject* self, int index)
{
    if (index < 0)
        RaiseIndexOutOfRangeException("%s", "");
    AnimationCurve& curve = CurveOrThrow(self);
    if (index >= curve.GetKeyCount())
        RaiseIndexOutOfRangeException("%s", "");
    return curve;
}

void SetCurveKeys(AnimationCurve& curve, MonoArray* keys)
{
    const size_t count = keys != nullptr ? GetScriptingArrayLength(keys) : 0;
    curve.SetKeys(count != 0 ? GetScriptingArrayData<AnimationCurve::Keyframe>(keys) : nullptr, int(count));
}
}  // namespace

// ------------------------------------------------------------ AnimationEvent

namespace
{
// A script's own event: the managed side marks it in the wrapper's second word.
const int kScriptOwnedEvent = 1;

AnimationEvent*& EventPtr(MonoObject* self) { return reinterpret_cast<AnimationEvent*&>(ScriptingObjectNativePtr(self)); }

AnimationEvent& EventOrThrow(MonoObject* self)
{
    AnimationEvent* event = EventPtr(self);
    if (event == nullptr)
        RaiseNullException("Animation Event is out of scope");
    return *event;
}

// The event a setter may change: only a script's own, and only while it exists.
AnimationEvent& WritableEventOrThrow(MonoObject* self)
{
    const int source = *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(self) + kScriptingObjectHeaderSize + sizeof(void*));
    if (source != kScriptOwnedEvent)
        RaiseEngineException("AnimationEvents sent by an Animation Event callback may not modify the AnimationEvent data");
    return EventOrThrow(self);
}
}  // namespace

void AnimationEvent_Create(MonoObject* self) { EventPtr(self) = VORNA_NEW(AnimationEvent, kMemAnimation)(); }

void AnimationEvent_Destroy(MonoObject* self)
{
    // The pointer is cleared before the event is freed, so a second call frees nothing.
    AnimationEvent* event = EventPtr(self);
    EventPtr(self) = nullptr;
    VORNA_DELETE(event, kMemAnimation);
}

EngineString AnimationEvent_get_data(MonoObject* self) { return EventOrThrow(self).data; }

void AnimationEvent_set_data(MonoObject* self, ICallString value)
{
    AnimationEvent& event = WritableEventOrThrow(self);
    event.data = value.AsUTF8();
}

EngineString AnimationEvent_get_stringParameter(MonoObject* self) { return AnimationEvent_get_data(self); }
void AnimationEvent_set_stringParameter(MonoObject* self, ICallString value) { AnimationEvent_set_data(self, value); }
float AnimationEvent_get_floatParameter(MonoObject* self) { return EventOrThrow(self).floatParameter; }
void AnimationEvent_set_floatParameter(MonoObject* self, float value) { WritableEventOrThrow(self).floatParameter = value; }
int32_t AnimationEvent_get_intParameter(MonoObject* self) { return EventOrThrow(self).intParameter; }
void AnimationEvent_set_intParameter(MonoObject* self, int32_t value) { WritableEventOrThrow(self).intParameter = value; }
Object* AnimationEvent_get_objectReferenceParameter(MonoObject* self) { return EventOrThrow(self).objectReferenceParameter; }

void AnimationEvent_set_objectReferenceParameter(MonoObject* self, Object* value)
{
    WritableEventOrThrow(self).objectReferenceParameter = PPtr<Object>(value != nullptr ? value->GetInstanceID() : 0);
}

EngineString AnimationEvent_get_functionName(MonoObject* self) { return EventOrThrow(self).functionName; }

void AnimationEvent_set_functionName(MonoObject* self, ICallString value)
{
    AnimationEvent& event = WritableEventOrThrow(self);
    event.functionName = value.AsUTF8();
}

float AnimationEvent_get_time(MonoObject* self) { return EventOrThrow(self).time; }
void AnimationEvent_set_time(MonoObject* self, float value) { WritableEventOrThrow(self).time = value; }
int32_t AnimationEvent_get_messageOptions(MonoObject* self) { return EventOrThrow(self).messageOptions; }
void AnimationEvent_set_messageOptions(MonoObject* self, int32_t value) { WritableEventOrThrow(self).messageOptions = value; }
MonoObject* AnimationEvent_get_animationState(MonoObject* self) { return StateToScripting(EventOrThrow(self).stateSender); }

// ------------------------------------------------------------ AnimationClip

void AnimationClip_Internal_CreateAnimationClip(MonoObject* self)
{
    AnimationClip* clip = static_cast<AnimationClip*>(AnimationClip::PRODUCE(MemLabelId(kMemBaseObjectId), kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(clip);
    clip->Reset();
    if (self != nullptr)
        ConnectScriptingWrapper(self, clip);
    clip->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

float AnimationClip_get_length(AnimationClip& self) { return self.GetRange().second; }
float AnimationClip_get_startTime(AnimationClip& self) { return self.GetRange().first; }
float AnimationClip_get_stopTime(AnimationClip& self) { return self.GetRange().second; }
float AnimationClip_get_frameRate(AnimationClip& self) { return self.GetSampleRate(); }

void AnimationClip_SetCurve(MonoObject* self, ICallString relativePath, MonoReflectionType* type, ICallString propertyName,
                            MonoObject* curve)
{
    if (type == nullptr)
        RaiseNullException("(null)");
    MonoClass* klass = ScriptingClassFromSystemType(type);
    const int classID = klass != nullptr ? ClassIDOfScriptingClass(klass) : -1;
    MonoScript* script = nullptr;
    if (classID == ClassID(MonoBehaviour))
    {
        script = FindMonoScriptForClass(klass);
        if (script == nullptr)
        {
            ErrorString("The script class couldn't be found");
            return;
        }
    }
    AnimationClip& clip = GetNativeObjectOrThrow<AnimationClip>(self);
    const AnimationCurve* native = curve != nullptr ? CurvePtr(curve) : nullptr;
    clip.SetCurve(relativePath.AsUTF8(), classID, PPtr<MonoScript>(script), propertyName.AsUTF8(), native);
}

void AnimationClip_INTERNAL_CALL_EnsureQuaternionContinuity(AnimationClip& self) { self.EnsureQuaternionContinuity(); }
void AnimationClip_INTERNAL_CALL_ClearCurves(AnimationClip& self) { self.ClearCurves(); }
int32_t AnimationClip_get_wrapMode(AnimationClip& self) { return self.GetWrapMode(); }
void AnimationClip_set_wrapMode(AnimationClip& self, int32_t value) { self.SetWrapMode(value); }

void AnimationClip_AddEvent(MonoObject* self, MonoObject* evt)
{
    if (evt == nullptr || EventPtr(evt) == nullptr)
        RaiseNullException("(null)");
    GetNativeObjectOrThrow<AnimationClip>(self).AddEvent(*EventPtr(evt));
}

void AnimationClip_INTERNAL_get_localBounds(AnimationClip& self, AABB& value) { value = self.GetBounds(); }
void AnimationClip_INTERNAL_set_localBounds(AnimationClip& self, const AABB& value) { self.SetBounds(value); }

// ------------------------------------------------------------ AnimationCurve


void AnimationCurve_Cleanup(MonoObject* self)
{
    // The pointer is cleared before the curve is freed, so a second call frees nothing.
    AnimationCurve* curve = CurvePtr(self);
    CurvePtr(self) = nullptr;
    VORNA_DELETE(curve, kMemAnimation);
}

float AnimationCurve_Evaluate(MonoObject* self, float time) { return CurveOrThrow(self).Evaluate(time); }
int32_t AnimationCurve_AddKey(MonoObject* self, float time, float value) { return AddKeySmoothed(CurveOrThrow(self), time, value); }

int32_t AnimationCurve_INTERNAL_CALL_AddKey_Internal(MonoObject* self, const AnimationCurve::Keyframe& key)
{
    return CurveOrThrow(self).AddKey(key);
}

int32_t AnimationCurve_INTERNAL_CALL_MoveKey(MonoObject* self, int32_t index, const AnimationCurve::Keyframe& key)
{
    return CurveAtIndexOrThrow(self, index).MoveKey(index, key);
}

void AnimationCurve_RemoveKey(MonoObject* self, int32_t index) { CurveAtIndexOrThrow(self, index).RemoveKeys(index, index + 1); }
int32_t AnimationCurve_get_length(MonoObject* self) { return CurveOrThrow(self).GetKeyCount(); }

void AnimationCurve_SetKeys(MonoObject* self, MonoArray* keys)
{
    AnimationCurve& curve = CurveOrThrow(self);
    SetCurveKeys(curve, keys);
}

AnimationCurve::Keyframe AnimationCurve_GetKey_Internal(MonoObject* self, int32_t index)
{
    return CurveAtIndexOrThrow(self, index).GetKey(index);
}

MonoArray* AnimationCurve_GetKeys(MonoObject* self)
{
    const AnimationCurve& curve = CurveOrThrow(self);
    const size_t count = size_t(curve.GetKeyCount());
    MonoArray* array = NewScriptingArrayForFill(GetCommonScriptingClasses().keyframe, count, sizeof(AnimationCurve::Keyframe));
    if (array != nullptr && count != 0)
        std::memcpy(GetScriptingArrayData<AnimationCurve::Keyframe>(array), curve.GetKeys().data(),
                    count * sizeof(AnimationCurve::Keyframe));
    return array;
}

void AnimationCurve_SmoothTangents(MonoObject* self, int32_t index, float weight)
{
    RecalculateSplineSlope(CurveAtIndexOrThrow(self, index), index, weight);
}

int32_t AnimationCurve_get_preWrapMode(MonoObject* self) { return CurveOrThrow(self).GetPreInfinity(); }
void AnimationCurve_set_preWrapMode(MonoObject* self, int32_t value) { CurveOrThrow(self).SetPreInfinity(value); }
int32_t AnimationCurve_get_postWrapMode(MonoObject* self) { return CurveOrThrow(self).GetPostInfinity(); }
void AnimationCurve_set_postWrapMode(MonoObject* self, int32_t value) { CurveOrThrow(self).SetPostInfinity(value); }

void AnimationCurve_Init(MonoObject* self, MonoArray* keys)
{
    AnimationCurve*& curve = CurvePtr(self);
    if (curve == nullptr)
        curve = VORNA_NEW(AnimationCurve, kMemAnimation)();
    if (keys != nullptr)
        SetCurveKeys(*curve, keys);
}

// ------------------------------------------------------------ Animation

AnimationClip* Animation_get_clip(Animation& self) { return self.GetClip(); }
void Animation_set_clip(Animation& self, AnimationClip* value) { self.SetClip(value); }
mono_byte Animation_get_playAutomatically(Animation& self) { return self.GetPlayAutomatically(); }
void Animation_set_playAutomatically(Animation& self, mono_byte value) { self.SetPlayAutomatically(value != 0); }
int32_t Animation_get_wrapMode(Animation& self) { return self.GetWrapMode(); }
void Animation_set_wrapMode(Animation& self, int32_t value) { self.SetWrapMode(value); }
void Animation_INTERNAL_CALL_Stop(Animation& self) { self.Stop(); }
void Animation_Internal_StopByName(Animation& self, ICallString name) { self.Stop(name.AsUTF8()); }
void Animation_Internal_RewindByName(Animation& self, ICallString name) { self.Rewind(name.AsUTF8()); }
void Animation_INTERNAL_CALL_Rewind(Animation& self) { self.Rewind(); }
void Animation_INTERNAL_CALL_Sample(Animation& self) { self.Sample(); }
mono_byte Animation_get_isPlaying(Animation& self) { return self.IsPlaying(); }
mono_byte Animation_IsPlaying(Animation& self, ICallString name) { return self.IsPlaying(name.AsUTF8()); }
mono_byte Animation_Play(Animation& self, ICallString animation, int32_t mode) { return self.Play(animation.AsUTF8(), mode); }

void Animation_CrossFade(Animation& self, ICallString animation, float fadeLength, int32_t mode)
{
    self.CrossFade(animation.AsUTF8(), fadeLength, mode);
}

void Animation_Blend(Animation& self, ICallString animation, float targetWeight, float fadeLength)
{
    self.Blend(animation.AsUTF8(), targetWeight, fadeLength);
}

MonoObject* Animation_CrossFadeQueued(Animation& self, ICallString animation, float fadeLength, int32_t queue, int32_t mode)
{
    return StateToScripting(self.QueueCrossFade(animation.AsUTF8(), fadeLength, queue, mode));
}

MonoObject* Animation_PlayQueued(Animation& self, ICallString animation, int32_t queue, int32_t mode)
{
    return StateToScripting(self.QueueCrossFade(animation.AsUTF8(), 0.0f, queue, mode));
}

void Animation_AddClip(MonoObject* self, AnimationClip* clip, ICallString newName, int32_t firstFrame, int32_t lastFrame,
                       mono_byte addLoopFrame)
{
    if (clip == nullptr)
        RaiseNullExceptionObject(nullptr);
    Animation& animation = GetNativeObjectOrThrow<Animation>(self);
    animation.AddClip(*clip, newName.AsUTF8(), firstFrame, lastFrame, addLoopFrame != 0);
}

void Animation_RemoveClip(MonoObject* self, AnimationClip* clip)
{
    if (clip == nullptr)
        RaiseNullExceptionObject(nullptr);
    GetNativeObjectOrThrow<Animation>(self).RemoveClip(*clip);
}

void Animation_RemoveClip2(Animation& self, ICallString clipName) { self.RemoveClip(clipName.AsUTF8()); }
int32_t Animation_GetClipCount(Animation& self) { return self.GetClipCount(); }
mono_byte Animation_PlayDefaultAnimation(Animation& self, int32_t mode) { return self.PlayDefaultAnimation(mode); }
void Animation_INTERNAL_CALL_SyncLayer(Animation& self, int32_t layer) { self.SyncLayer(layer); }
MonoObject* Animation_GetState(Animation& self, ICallString name) { return StateToScripting(self.GetState(name.AsUTF8())); }

MonoObject* Animation_GetStateAtIndex(Animation& self, int32_t index)
{
    if (index < 0 || index >= self.GetStateCount())
        RaiseEngineException("Animation State out of bounds!");
    return StateToScripting(self.GetStateAtIndex(index));
}

int32_t Animation_GetStateCount(Animation& self) { return self.GetStateCount(); }
mono_byte Animation_get_animatePhysics(Animation& self) { return self.GetAnimatePhysics(); }
void Animation_set_animatePhysics(Animation& self, mono_byte value) { self.SetAnimatePhysics(value != 0); }
mono_byte Animation_get_animateOnlyIfVisible(Animation& self) { return self.GetCullingType() == Animation::kBasedOnRenderers; }

void Animation_set_animateOnlyIfVisible(Animation& self, mono_byte value)
{
    self.SetCullingType(value != 0 ? Animation::kBasedOnRenderers : Animation::kAlwaysAnimate);
}

int32_t Animation_get_cullingType(Animation& self) { return self.GetCullingType(); }
void Animation_set_cullingType(Animation& self, int32_t value) { self.SetCullingType(value); }
void Animation_INTERNAL_get_localBounds(Animation& self, AABB& value) { value = self.GetLocalAABB(); }
void Animation_INTERNAL_set_localBounds(Animation& self, const AABB& value) { self.SetUserAABB(value); }

// ------------------------------------------------------------ AnimationState

mono_byte AnimationState_get_enabled(MonoObject* self) { return StateOrThrow(self).GetEnabled(); }
void AnimationState_set_enabled(MonoObject* self, mono_byte value) { StateOrThrow(self).SetEnabled(value != 0); }
float AnimationState_get_weight(MonoObject* self) { return StateOrThrow(self).GetWeight(); }
void AnimationState_set_weight(MonoObject* self, float value) { StateOrThrow(self).SetWeight(value); }
int32_t AnimationState_get_wrapMode(MonoObject* self) { return StateOrThrow(self).GetWrapMode(); }
void AnimationState_set_wrapMode(MonoObject* self, int32_t value) { StateOrThrow(self).SetWrapMode(value); }
float AnimationState_get_time(MonoObject* self) { return float(StateOrThrow(self).GetTime()); }
void AnimationState_set_time(MonoObject* self, float value) { StateOrThrow(self).SetTime(value); }
float AnimationState_get_normalizedTime(MonoObject* self) { return StateOrThrow(self).GetNormalizedTime(); }
void AnimationState_set_normalizedTime(MonoObject* self, float value) { StateOrThrow(self).SetNormalizedTime(value); }
float AnimationState_get_speed(MonoObject* self) { return StateOrThrow(self).GetSpeed(); }
void AnimationState_set_speed(MonoObject* self, float value) { StateOrThrow(self).SetSpeed(value); }
float AnimationState_get_normalizedSpeed(MonoObject* self) { return StateOrThrow(self).GetNormalizedSpeed(); }
void AnimationState_set_normalizedSpeed(MonoObject* self, float value) { StateOrThrow(self).SetNormalizedSpeed(value); }
float AnimationState_get_length(MonoObject* self) { return StateOrThrow(self).GetLength(); }
int32_t AnimationState_get_layer(MonoObject* self) { return StateOrThrow(self).GetLayer(); }
void AnimationState_set_layer(MonoObject* self, int32_t value) { StateOrThrow(self).SetLayer(value); }
AnimationClip* AnimationState_get_clip(MonoObject* self) { return StateOrThrow(self).GetClip(); }

void AnimationState_AddMixingTransform(MonoObject* self, Transform* mix, mono_byte recursive)
{
    if (mix == nullptr)
        RaiseNullExceptionObject(nullptr);
    StateOrThrow(self).AddMixingTransform(*mix, recursive != 0);
}

void AnimationState_RemoveMixingTransform(MonoObject* self, Transform* mix)
{
    if (mix == nullptr)
        RaiseNullExceptionObject(nullptr);
    StateOrThrow(self).RemoveMixingTransform(*mix);
}

EngineString AnimationState_get_name(MonoObject* self) { return StateOrThrow(self).GetName(); }

void AnimationState_set_name(MonoObject* self, ICallString value)
{
    AnimationState& state = StateOrThrow(self);
    state.SetName(value.AsUTF8());
}

int32_t AnimationState_get_blendMode(MonoObject* self) { return StateOrThrow(self).GetBlendMode(); }
void AnimationState_set_blendMode(MonoObject* self, int32_t value) { StateOrThrow(self).SetBlendMode(value); }

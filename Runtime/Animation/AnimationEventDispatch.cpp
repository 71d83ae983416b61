// Animation events to script methods: the signature check, the argument, the call with
// immediate destruction refused, and the managed AnimationEvent cut off after the call.
#include "Runtime/Animation/AnimationEventDispatch.h"
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The wrapper of the innermost running callback; callbacks that fire events nest.
MonoObject* s_CurrentAnimationEventWrapper = nullptr;
// The wrapper's GC handle while it is current, so the collector keeps it (and its address) alive.
uint32_t s_CurrentAnimationEventHandle = 0;

// Mono hands out parameters through an iterator that starts at null, so this single call yields
// the first one, or null when there is none.
MonoClass* AnimationEventDispatchFirstParameterClass(MonoMethodSignature* signature)
{
    void* iterator = nullptr;
    MonoType* type = mono_signature_get_params(signature, &iterator);
    return type != nullptr ? mono_class_from_mono_type(type) : nullptr;
}
}  // namespace

// Reads null as well while the running callback takes no AnimationEvent, even if an outer callback
// has one, because FireAnimationEventToBehaviour clears the variable before it sets up each call.
MonoObject* GetCurrentAnimationEventWrapper() { return s_CurrentAnimationEventWrapper; }

// Picks the argument by the exact class of the parameter first, then by Object ancestry, then by
// enum, which takes the event's int. For an AnimationEvent parameter it also sets the two
// file-level variables, so the caller must have saved the outer values beforehand and must release
// the handle afterwards.
bool SetupAnimationEventArguments(MonoMethod* method, ScriptingInvocation& invocation, AnimationEvent& event)
{
    MonoMethodSignature* signature = mono_method_signature(method);
    if (signature == nullptr)
        return false;
    const uint32_t count = mono_signature_get_param_count(signature);
    if (count == 0)
        return true;
    if (count > 1)
        return false;
    MonoClass* parameter = AnimationEventDispatchFirstParameterClass(signature);
    if (parameter == nullptr)
        return false;
    CommonScriptingClasses& common = GetCommonScriptingClasses();
    if (parameter == common.floatSingle)
        invocation.AddFloat(event.floatParameter);
    else if (parameter == common.int32)
        invocation.AddInt(event.intParameter);
    else if (parameter == common.string)
        invocation.AddString(event.data.c_str());
    else if (parameter == common.animationEvent && common.animationEvent != nullptr)
    {
        MonoObject* wrapper = mono_object_new(mono_domain_get(), common.animationEvent);
        if (wrapper == nullptr)
            return false;
        // The managed object points straight at the caller's event and copies nothing, so this
        // pointer may only be used while that event is alive.
        ScriptingObjectNativePtr(wrapper) = &event;
        s_CurrentAnimationEventWrapper = wrapper;
        // The second argument asks for a pinned handle, which keeps the wrapper from being moved
        // as well as collected while its raw address sits in the static variable.
        s_CurrentAnimationEventHandle = mono_gchandle_new(wrapper, 1);
        invocation.AddObject(wrapper);
    }
    else if (common.object != nullptr && (parameter == common.object || mono_class_is_subclass_of(parameter, common.object, 0)))
        invocation.AddObject(ObjectToScriptingObjectImpl2(event.objectReferenceParameter));
    else if (mono_class_is_enum(parameter))
        invocation.AddInt(event.intParameter);
    else
        return false;
    return true;
}

bool FireAnimationEventToBehaviour(AnimationEvent& event, MonoBehaviour& behaviour, AnimationState& state)
{
    MonoObject* instance = behaviour.GetInstance();
    if (instance == nullptr)
        return false;
    ScriptingMethod* method = behaviour.FindMethod(event.functionName.c_str());
    if (method == nullptr || method->monoMethod == nullptr)
        return false;
    ScriptingInvocation invocation(method);
    invocation.object = instance;
    invocation.contextInstanceID = behaviour.GetInstanceID();
    invocation.logExceptions = true;

    // Nested callbacks (an event handler that fires events) keep the outer call's wrapper.
    MonoObject* const outerWrapper = s_CurrentAnimationEventWrapper;
    // Clearing both variables after saving them lets the end of this function tell its own wrapper
    // from an outer one: non-null there means that this call made it.
    const uint32_t outerHandle = s_CurrentAnimationEventHandle;
    s_CurrentAnimationEventWrapper = nullptr;
    s_CurrentAnimationEventHandle = 0;
    // A refused signature leaves no wrapper behind, since the failing paths return before one is
    // stored. Putting the outer values back is therefore all the cleanup needed, and the result is
    // still true because the method was found.
    if (!SetupAnimationEventArguments(method->monoMethod, invocation, event))
    {
        ErrorStringObject(Format("Failed to call AnimationEvent %s of class %s.\nThe function must have either 0 or 1 "
                                 "parameters and the parameter can only be: string, float, int, enum, Object and "
                                 "AnimationEvent.",
                                 mono_method_get_name(method->monoMethod), behaviour.GetScriptClassName().c_str()),
                          behaviour.GetInstanceID());
        s_CurrentAnimationEventWrapper = outerWrapper;
        s_CurrentAnimationEventHandle = outerHandle;
        return true;
    }

    // The previous setting is restored rather than set to false, so a nested callback does not
    // allow immediate destruction again while the outer one is still running.
    const bool disabled = GetDisableImmediateDestruction();
    SetDisableImmediateDestruction(true);
    event.stateSender = &state;
    MonoObject* exception = nullptr;
    MonoObject* result = invocation.Invoke(&exception);
    SetDisableImmediateDestruction(disabled);
    // A returned object is passed on as a coroutine only if nothing was thrown. This happens
    // before stateSender is cleared and the wrapper is cut off, so whatever runs inside the call
    // still finds both.
    if (result != nullptr && exception == nullptr)
        behaviour.StartCoroutineOn(method, result);
    event.stateSender = nullptr;
    // A script may keep the managed event after its method returns. Nulling the native pointer
    // first stops that object from reaching an event that may be gone, and freeing the handle then
    // lets the collector have it.
    if (s_CurrentAnimationEventWrapper != nullptr)
    {
        ScriptingObjectNativePtr(s_CurrentAnimationEventWrapper) = nullptr;
        mono_gchandle_free(s_CurrentAnimationEventHandle);
    }
    s_CurrentAnimationEventWrapper = outerWrapper;
    s_CurrentAnimationEventHandle = outerHandle;
    return true;
}

// The result of each behaviour is ignored, so one without the method does not stop the others.
// True therefore means only that the game object was active, not that some method ran.
bool FireAnimationEvent(AnimationEvent& event, AnimationState& state, Vorna::Component& owner)
{
    Vorna::GameObject* go = owner.GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
        return false;
    // A callback may add or remove components: the count is read afresh on every step.
    for (int i = 0; i < go->GetComponentCount(); ++i)
    {
        if (go->GetComponentClassIDAtIndex(i) != ClassID(MonoBehaviour))
            continue;
        FireAnimationEventToBehaviour(event, static_cast<MonoBehaviour&>(go->GetComponentAtIndex(i)), state);
    }
    return true;
}

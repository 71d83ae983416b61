// The bodies of VornaEngine.MonoBehaviour's internal calls.
#include "VornaEngineMonoBehaviourBindings.gen.h"

#include "Runtime/Scripting/InvokeDelayed.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

// Script behaviours get their native object from the engine; `new` leaves them without one.
void MonoBehaviour_ctor(MonoObject*)
{
}

void MonoBehaviour_Internal_CancelInvokeAll(MonoBehaviour& self)
{
    CancelInvoke(&self);
}

mono_byte MonoBehaviour_Internal_IsInvokingAll(MonoBehaviour& self)
{
    return IsInvoking(&self) ? 1 : 0;
}

void MonoBehaviour_Invoke(MonoBehaviour& self, ICallString methodName, float time)
{
    InvokeDelayed(&self, methodName.AsUTF8().c_str(), time, 0.0f);
}

void MonoBehaviour_InvokeRepeating(MonoBehaviour& self, ICallString methodName, float time, float repeatRate)
{
    // Checked before anything with a destructor exists: the raise unwinds this frame.
    if (!IsValidInvokeRepeatRate(repeatRate))
        RaiseEngineException("Invoke repeat rate has to be larger than 0.00001F)");
    InvokeDelayed(&self, methodName.AsUTF8().c_str(), time, repeatRate);
}

void MonoBehaviour_CancelInvoke(MonoBehaviour& self, ICallString methodName)
{
    CancelInvoke(&self, methodName.AsUTF8().c_str());
}

mono_byte MonoBehaviour_IsInvoking(MonoBehaviour& self, ICallString methodName)
{
    return IsInvoking(&self, methodName.AsUTF8().c_str()) ? 1 : 0;
}

// A null routine raises before self is looked at, so also on a behaviour without native object.
MonoObject* MonoBehaviour_StartCoroutine_Auto(MonoObject* self, MonoObject* routine)
{
    if (routine == nullptr)
        RaiseNullException("(null)");
    MonoBehaviour* behaviour = ScriptingObjectToObject<MonoBehaviour>(self);
    if (behaviour == nullptr)
        RaiseNullExceptionObject(self);
    return behaviour->StartCoroutineManaged(routine);
}

MonoObject* MonoBehaviour_StartCoroutine(MonoBehaviour& self, ICallString methodName, MonoObject* value)
{
    if (methodName.IsNull())
        RaiseNullException("(null)");
    return self.StartCoroutineManagedByName(methodName.AsUTF8().c_str(), value);
}

void MonoBehaviour_StopCoroutine(MonoBehaviour& self, ICallString methodName)
{
    self.StopCoroutine(methodName.AsUTF8().c_str());
}

void MonoBehaviour_StopAllCoroutines(MonoBehaviour& self)
{
    self.StopAllCoroutines();
}

mono_byte MonoBehaviour_get_useGUILayout(MonoBehaviour& self)
{
    return self.GetUseGUILayout() ? 1 : 0;
}

void MonoBehaviour_set_useGUILayout(MonoBehaviour& self, mono_byte value)
{
    self.SetUseGUILayout(value != 0);
}

#pragma once
// Invoke and InvokeRepeating: a parameterless method of a behaviour's script, called by
// name after a delay, once or repeatedly, as delayed calls (mode mask 3: the first
// fixed-step or after-Update pass in which the call is due). Calls belong to the
// behaviour's instance ID (0 for a null behaviour) and are dropped uncalled when it is
// destroyed; a disabled behaviour still gets them. Main thread only.
class MonoBehaviour;
class Object;

// Whether InvokeRepeating accepts the rate: exactly 0 (one call) or above 0.00001. The
// binding raises VornaEngine.VornaException "Invoke repeat rate has to be larger than
// 0.00001F)" for any other.
bool IsValidInvokeRepeatRate(float repeatRate);
// Schedules the call (the name is copied); false, scheduling nothing, for a rate that
// IsValidInvokeRepeatRate refuses.
bool InvokeDelayed(MonoBehaviour* behaviour, const char* methodName, float time, float repeatRate);
// Cancels the pending calls of that name (byte-wise), or all of the behaviour's.
void CancelInvoke(MonoBehaviour* behaviour, const char* methodName);
void CancelInvoke(MonoBehaviour* behaviour);
bool IsInvoking(MonoBehaviour* behaviour, const char* methodName);
bool IsInvoking(MonoBehaviour* behaviour);
// The delayed-call callback: calls the named method when the behaviour has an instance;
// a name the script lacks is consumed silently.
void InvokeCallback(Object* behaviour, void* methodName);

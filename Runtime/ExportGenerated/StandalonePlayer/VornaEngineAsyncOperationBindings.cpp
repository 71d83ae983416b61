// The bodies of VornaEngine.AsyncOperation's internal calls. The handle's first field holds
// the native operation and one reference to it.
#include "VornaEngineAsyncOperationBindings.gen.h"

#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The handle's operation; a handle without one raises NullReferenceException (empty message).
AsyncOperation& OperationOf(MonoObject* self)
{
    AsyncOperation* operation = static_cast<AsyncOperation*>(ScriptingObjectNativePtr(self));
    if (operation == nullptr)
        RaiseNullExceptionObject(self);
    return *operation;
}
}

// May run on the finalizer thread while a script calls it too: the pointer is taken out of
// the handle atomically, so the handle's one reference is dropped exactly once.
void AsyncOperation_InternalDestroy(MonoObject* self)
{
    void* taken = __atomic_exchange_n(&ScriptingObjectNativePtr(self), nullptr, __ATOMIC_ACQ_REL);
    if (taken == nullptr)
        RaiseNullExceptionObject(self);
    static_cast<AsyncOperation*>(taken)->Release();
}

mono_byte AsyncOperation_get_isDone(MonoObject* self) { return OperationOf(self).IsDone(); }
float AsyncOperation_get_progress(MonoObject* self) { return OperationOf(self).GetProgress(); }
int32_t AsyncOperation_get_priority(MonoObject* self) { return OperationOf(self).GetPriority(); }

void AsyncOperation_set_priority(MonoObject* self, int32_t priority)
{
    AsyncOperation& operation = OperationOf(self);
    if (priority < 0)
    {
        ErrorString("Priority can't be set to negative value");
        priority = 0;
    }
    operation.SetPriority(priority);
}

mono_byte AsyncOperation_get_allowSceneActivation(MonoObject* self) { return OperationOf(self).GetAllowSceneActivation(); }
void AsyncOperation_set_allowSceneActivation(MonoObject* self, mono_byte allow)
{
    OperationOf(self).SetAllowSceneActivation(allow != 0);
}

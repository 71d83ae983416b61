/*
 * Runs one managed method through the runtime's invoke and turns a raised exception into a null
 * result. A well-formed call passes the inline Check, and RefuseCall is entered only to pick the
 * message for one that fails. InvokeChecked joins test and call, while Invoke alone does not
 * compare the target with the kind of method.
 */
#include "Runtime/Scripting/ScriptingInvocationNoArgs.h"

#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Scripting/LogMonoException.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

MonoObject* ScriptingInvocationNoArgs::InvokeWithArguments(void** arguments, MonoObject** exception)
{
    *exception = nullptr;
    if (method == nullptr || method->monoMethod == nullptr)
        return nullptr;
    profiler_begin_mono_method(method->monoMethod, classContextForProfiler, object);
    MonoObject* result = mono_runtime_invoke(method->monoMethod, object, arguments, exception);
    // Comes before the exception test so that the profiler's begin is also closed when the call
    // threw.
    profiler_end_mono_method();
    if (*exception == nullptr)
        return result;
    if (logExceptions)
        LogMonoException(*exception, contextInstanceID, "");
    return nullptr;
}

bool ScriptingInvocationNoArgs::RefuseCall() const
{
    if (method == nullptr || method->monoMethod == nullptr)
    {
        ErrorString("Failed to call function because it was null");
        return false;
    }
    if (method->isInstance && object == nullptr)
    {
        ErrorStringObject(Format("Failed to call instance function %s because the no object was provided",
                                 mono_method_get_name(method->monoMethod)),
                          contextInstanceID);
        return false;
    }
    if (!method->isInstance && object != nullptr)
    {
        ErrorString(Format("Failed to call static function %s because an object was provided",
                           mono_method_get_name(method->monoMethod)));
    }
    return false;
}

MonoObject* ScriptingInvocationNoArgs::InvokeChecked()
{
    return Check() ? Invoke() : nullptr;
}

bool ScriptingInvocationNoArgs::InvokeReturningBool()
{
    // Needs no initial value here: InvokeWithArguments writes null to it before anything else.
    MonoObject* exception;
    MonoObject* result = Invoke(&exception);
    // The class must be exactly boolean before a byte is read, so a boxed int 1 gives false.
    if (exception != nullptr || result == nullptr || mono_object_get_class(result) != mono_get_boolean_class())
        return false;
    return *static_cast<const mono_byte*>(mono_object_unbox(result)) != 0;
}

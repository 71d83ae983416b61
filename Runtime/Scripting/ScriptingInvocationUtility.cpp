/*
 * Invokes managed code directly from a MonoMethod, an object's class or a pair of names, without
 * an invocation object. The constructor and by-name helpers all go through
 * InvokeMethodOnAttachedThread, which tests the thread and brackets the call for the profiler.
 * That function leaves logging of an exception to its callers.
 */
#include "Runtime/Scripting/ScriptingInvocationUtility.h"

#include <cstring>
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Scripting/LogMonoException.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

MonoObject* InvokeMethodOnAttachedThread(MonoMethod* method, void* object, void** arguments, MonoObject** exception)
{
    *exception = nullptr;
    // A refused thread gives null with the exception also null, so callers cannot tell it from a
    // method that returned null.
    if (mono_thread_current() == nullptr)
    {
        DebugStringToFile("Thread is not attached to scripting runtime", 0, __FILE__, __LINE__,
                          kError | kDontExtractManagedStacktrace);
        return nullptr;
    }
    profiler_begin_mono_method(method, nullptr, static_cast<MonoObject*>(object));
    MonoObject* result = mono_runtime_invoke(method, object, arguments, exception);
    profiler_end_mono_method();
    return result;
}

void CallDefaultConstructor(MonoObject* object, MonoObject** exception)
{
    *exception = nullptr;
    MonoClass* klass = mono_object_get_class(object);
    // The iterator must start as null; the runtime advances it and ends the walk with a null
    // method.
    void* iter = nullptr;
    while (MonoMethod* method = mono_class_get_methods(klass, &iter))
    {
        // The exact name keeps out the static constructor, which is called ".cctor".
        if (std::strcmp(mono_method_get_name(method), ".ctor") == 0 &&
            mono_signature_get_param_count(mono_method_signature(method)) == 0)
        {
            InvokeMethodOnAttachedThread(method, object, nullptr, exception);
            return;
        }
    }
}

void RunDefaultConstructorLogged(MonoObject* object)
{
    if (object == nullptr)
        return;
    MonoObject* exception = nullptr;
    CallDefaultConstructor(object, &exception);
    if (exception != nullptr)
        LogMonoException(exception, 0, "");
}

MonoObject* CallStaticMethodByName(const char* className, const char* methodName, void** arguments,
                                   MonoObject** exception)
{
    *exception = nullptr;
    MonoMethod* method = FindEngineOrEditorMethod(className, methodName);
    if (method == nullptr)
    {
        ErrorString(Format("Couldn't call method %s because the class %s couldn't be found.", methodName, className));
        return nullptr;
    }
    MonoObject* result = InvokeMethodOnAttachedThread(method, nullptr, arguments, exception);
    // An unattached thread leaves the exception null and falls through to return null, so it is
    // not logged twice.
    if (*exception != nullptr)
    {
        LogMonoException(*exception, 0, "");
        return nullptr;
    }
    return result;
}

#include "Runtime/Scripting/ScriptLogCallback.h"

#include <atomic>
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingThreads.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
std::atomic<MonoDomain*> s_CallbackDomain{nullptr};
}

void SetScriptLogCallbackDefined(bool defined, bool threaded)
{
    s_CallbackDomain.store(defined ? mono_domain_get() : nullptr);
    SetLogEntryHandler(defined ? &CallScriptLogCallback : nullptr, threaded);
}

void RemoveScriptLogCallback()
{
    if (s_CallbackDomain.exchange(nullptr) != nullptr)
        SetLogEntryHandler(nullptr, false);
}

void CallScriptLogCallback(const char* message, const char* stackTrace, int logType)
{
    if (GetMonoManagerPtr() == nullptr)
        return;
    const ScriptingMethod* method = GetCommonScriptingClasses().callLogCallback;
    if (method == nullptr)
        return;
    // Threads of the runtime (managed threads, attached loaders) call as they are; any other
    // thread enters the callback's domain first.
    bool entered = false;
    if (!Thread::CurrentThreadIsMainThread() && mono_domain_get() == nullptr)
    {
        MonoDomain* domain = s_CallbackDomain.load();
        if (domain == nullptr || ScriptingThreadEnter(domain) == 0)
            return;
        entered = true;
    }
    {
        ScriptingInvocation invocation(method);
        invocation.AddString(message);
        invocation.AddString(stackTrace);
        invocation.AddInt(logType);
        MonoObject* exception = nullptr;
        invocation.Invoke(&exception);
    }
    if (entered)
        ScriptingThreadLeave();
}

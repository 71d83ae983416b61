#pragma once
// A call from native code into a managed method without arguments: checks the call,
// makes it and, by default, logs a managed exception once with its managed stack trace.
// Stack objects that live for one call; usable on any thread attached to the runtime.
#include "Runtime/Scripting/ScriptingMethod.h"

class ScriptingInvocationNoArgs
{
public:
    ScriptingInvocationNoArgs() = default;
    explicit ScriptingInvocationNoArgs(const ScriptingMethod* method) : method(method) {}
    virtual ~ScriptingInvocationNoArgs() = default;

    // Calls the method; the managed result, or null with the exception stored in `exception`
    // (logged when logExceptions is set). A null method returns null without a call.
    virtual MonoObject* Invoke(MonoObject** exception) { return InvokeWithArguments(nullptr, exception); }
    MonoObject* Invoke()
    {
        MonoObject* exception;
        return Invoke(&exception);
    }
    // Logs and refuses a null method, an instance method without target and a static
    // method with one. (The test is inline: the update passes check every call.)
    virtual bool Check()
    {
        return method != nullptr && method->monoMethod != nullptr && method->isInstance == (object != nullptr) ? true
                                                                                                           : RefuseCall();
    }
    // Check, then Invoke; null when the check fails.
    MonoObject* InvokeChecked();
    // True only when the call raised nothing and returned a boxed true.
    bool InvokeReturningBool();

    const ScriptingMethod* method = nullptr;
    MonoObject* object = nullptr;
    // The engine object whose instance ID accompanies a logged exception.
    int contextInstanceID = 0;
    MonoClass* classContextForProfiler = nullptr;
    bool logExceptions = true;

protected:
    MonoObject* InvokeWithArguments(void** arguments, MonoObject** exception);

private:
    // Logs why Check refuses the call; false.
    bool RefuseCall() const;
};

#pragma once
// A call from native code into a managed method with up to 10 arguments: the one way
// native code calls managed code. The argument block lives inside the object, so a call
// allocates only the managed objects it passes.
#include "Runtime/Scripting/ScriptCallArgs.h"
#include "Runtime/Scripting/ScriptingInvocationNoArgs.h"

class ScriptingInvocation : public ScriptingInvocationNoArgs
{
public:
    ScriptingInvocation() = default;
    explicit ScriptingInvocation(const ScriptingMethod* method) : ScriptingInvocationNoArgs(method) {}
    // The method of that name (any parameter count) through the scripting manager's method
    // table; none (Check then refuses the call) without a manager or such a method.
    ScriptingInvocation(const char* nameSpace, const char* className, const char* methodName);

    MonoObject* Invoke(MonoObject** exception) override;
    using ScriptingInvocationNoArgs::Invoke;
    // The base checks, and the arguments match the method's parameters (nothing logged).
    bool Check() override;
    // Drops arguments beyond the method's parameter count.
    void AdjustArgumentCount();

    void AddBoolean(bool value) { arguments.AddBoolean(value); }
    void AddInt(int value) { arguments.AddInt(value); }
    void AddFloat(float value) { arguments.AddFloat(value); }
    void AddString(const char* utf8) { arguments.AddString(utf8); }
    void AddObject(void* value) { arguments.AddObject(value); }

    ScriptCallArgs arguments;
};

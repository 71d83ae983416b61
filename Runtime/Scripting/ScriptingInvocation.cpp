#include "Runtime/Scripting/ScriptingInvocation.h"

#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/Scripting/ScriptingManager.h"

ScriptingInvocation::ScriptingInvocation(const char* nameSpace, const char* className, const char* methodName)
{
    if (ScriptingManager* manager = GetScriptingManagerPtr())
        method = manager->GetScriptingMethodTable().GetMethod(nameSpace, className, methodName, 0);
}

MonoObject* ScriptingInvocation::Invoke(MonoObject** exception)
{
    return InvokeWithArguments(arguments.count != 0 ? arguments.args : nullptr, exception);
}

bool ScriptingInvocation::Check()
{
    return ScriptingInvocationNoArgs::Check() && arguments.MatchesMethod(method->monoMethod);
}

void ScriptingInvocation::AdjustArgumentCount()
{
    if (method == nullptr || method->monoMethod == nullptr)
        return;
    int parameters = int(mono_signature_get_param_count(mono_method_signature(method->monoMethod)));
    if (parameters < arguments.count)
        arguments.count = parameters;
}

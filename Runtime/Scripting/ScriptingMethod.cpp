/*
 * Builds a method record by value, asking the runtime signature whether the method takes a target
 * object.
 */
#include "Runtime/Scripting/ScriptingMethod.h"

#include "PlatformDependent/Win/MonoLoader.h"

ScriptingMethod MakeScriptingMethod(MonoMethod* method)
{
    ScriptingMethod record;
    record.monoMethod = method;
    if (method != nullptr)
        record.isInstance = mono_signature_is_instance(mono_method_signature(method)) != 0;
    return record;
}

/*
 * Creates, finds and frees method records for the method table. A search wraps each method of the
 * right name in a temporary record, so it applies the same flag test as the table does to cached
 * records.
 */
#include "Runtime/Scripting/ScriptingMethodFactory.h"

#include <cstring>
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/Allocator/MemoryMacros.h"

bool ScriptingMethodPassesFlags(const ScriptingMethod& method, int flags)
{
    if ((flags & kScriptingMethodStaticOnly) && method.isInstance)
        return false;
    if ((flags & kScriptingMethodInstanceOnly) && !method.isInstance)
        return false;
    // The record keeps no parameter count, so the signature is read on each test.
    if ((flags & kScriptingMethodNoArguments) && method.monoMethod != nullptr &&
        mono_signature_get_param_count(mono_method_signature(method.monoMethod)) != 0)
        return false;
    return true;
}

ScriptingMethod* MonoMethodFactory::CreateMethod(MonoMethod* method)
{
    ScriptingMethod* record = VORNA_NEW(ScriptingMethod, kMemScriptManager)();
    *record = MakeScriptingMethod(method);
    return record;
}

MonoMethod* MonoMethodFactory::FindMethod(MonoClass* klass, const char* name, int flags)
{
    void* iter = nullptr;
    while (MonoMethod* method = mono_class_get_methods(klass, &iter))
    {
        if (std::strcmp(mono_method_get_name(method), name) != 0)
            continue;
        // A failed overload does not end the search: with Foo(int) declared before Foo(),
        // kScriptingMethodNoArguments skips the first and returns the second.
        if (ScriptingMethodPassesFlags(MakeScriptingMethod(method), flags))
            return method;
    }
    return nullptr;
}

void MonoMethodFactory::DeleteMethod(ScriptingMethod* method)
{
    VORNA_DELETE(method, kMemScriptManager);
}

#include "Runtime/Scripting/ScriptCallArgs.h"

#include <cstring>
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/Scripting/ScriptingStrings.h"

void ScriptCallArgs::AddBoolean(bool value)
{
    values[count] = 0;
    *reinterpret_cast<mono_byte*>(&values[count]) = value ? 1 : 0;
    args[count] = &values[count];
    types[count++] = kBoolean;
}

void ScriptCallArgs::AddInt(int value)
{
    values[count] = 0;
    std::memcpy(&values[count], &value, sizeof(value));
    args[count] = &values[count];
    types[count++] = kInt;
}

void ScriptCallArgs::AddFloat(float value)
{
    values[count] = 0;
    std::memcpy(&values[count], &value, sizeof(value));
    args[count] = &values[count];
    types[count++] = kFloat;
}

void ScriptCallArgs::AddString(const char* utf8)
{
    args[count] = CreateScriptingString(utf8);
    types[count++] = kString;
}

void ScriptCallArgs::AddObject(void* object)
{
    args[count] = object;
    types[count++] = kObject;
}

bool ScriptCallArgs::MatchesMethod(MonoMethod* method) const
{
    MonoMethodSignature* signature = mono_method_signature(method);
    if (signature == nullptr || int(mono_signature_get_param_count(signature)) != count)
        return false;
    void* iter = nullptr;
    for (int i = 0; i < count; ++i)
    {
        MonoType* type = mono_signature_get_params(signature, &iter);
        if (types[i] != kObject || args[i] == nullptr || type == nullptr)
            continue;
        MonoClass* parameterClass = mono_class_from_mono_type(type);
        MonoClass* argumentClass = mono_object_get_class(static_cast<MonoObject*>(args[i]));
        if (argumentClass != parameterClass && !mono_class_is_subclass_of(argumentClass, parameterClass, 0))
            return false;
    }
    return true;
}

#pragma once
// The record of one looked-up managed method.
#include "PlatformDependent/Win/MonoFunctions.h"

struct ScriptingMethod
{
    MonoMethod* monoMethod = nullptr;
    // Direct-call slot: always empty, every call goes through the runtime's invoke.
    void* fastMonoMethod = nullptr;
    bool isInstance = false;
};

// A record for a runtime method (null for null).
ScriptingMethod MakeScriptingMethod(MonoMethod* method);

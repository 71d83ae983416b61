#pragma once
// The engine's cached managed classes and methods used on hot paths, filled once after
// the engine assembly has loaded and zeroed when it unloads.
#include "Runtime/Scripting/ScriptingMethod.h"

struct CommonScriptingClasses
{
    MonoClass* object = nullptr;
    MonoClass* monoBehaviour = nullptr;
    MonoClass* component = nullptr;
    MonoClass* scriptableObject = nullptr;
    ScriptingMethod extractStackTrace;
    ScriptingMethod extractStringFromExceptionInternal;
    ScriptingMethod postprocessStacktrace;
};

CommonScriptingClasses& GetCommonScriptingClasses();
// Fills the entries from the engine assembly's image; logs "Unable to find type %s.%s" or
// "Unable to find method %s in %s" for each entry the image lacks.
void FillCommonScriptingClasses(MonoImage* engineImage);
// Zeroes every entry.
void ClearCommonScriptingClasses();

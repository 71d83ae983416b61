#pragma once
// The engine's cached managed classes and method records used on hot paths (107 entries,
// CommonScriptingClassList.h), filled in one pass after the assemblies load and zeroed
// when they unload. Quiet entries may be null when their part of the engine assembly is
// absent; users test for null. Main thread only.
#include "Runtime/Scripting/CommonScriptingClassList.h"
#include "Runtime/Scripting/ScriptingMethod.h"

class ScriptingTypeTable;
class ScriptingMethodTable;

struct CommonScriptingClasses
{
#define SC_FIELD_CLASS MonoClass*
#define SC_FIELD_CLASS_QUIET MonoClass*
#define SC_FIELD_METHOD ScriptingMethod*
#define SC_FIELD_METHOD_QUIET ScriptingMethod*
#define SC_FIELD_ENGINE_CLASS MonoClass*
#define SC_FIELD_SPECIAL MonoClass*
#define SC_FIELD_UNUSED void*
#define SC(kind, field, ns, cls, method) SC_FIELD_##kind field = nullptr;
    COMMON_SCRIPTING_CLASS_LIST
#undef SC
};

// The scripting manager's table while one exists, else the process's own.
CommonScriptingClasses& GetCommonScriptingClasses();
// Makes `table` the one GetCommonScriptingClasses answers; null returns to the process's
// own. Called by the scripting manager's constructor and destructor.
void SetCommonScriptingClassesOwner(CommonScriptingClasses* table);

// Fills every entry: classes through the type table, method records through the method
// table (which owns them), engine-only classes from the engine image.
void FillCommonScriptingClasses(ScriptingTypeTable& types, ScriptingMethodTable& methods, MonoImage* engineImage);
// Zeroes every entry.
void ClearCommonScriptingClasses();

// The class through the type table; logs "Unable to find type %s.%s" when missing.
MonoClass* FindCommonScriptingClass(ScriptingTypeTable& types, const char* nameSpace, const char* name);
// A method of any parameter count; logs "Unable to find method %s in %s" when missing.
ScriptingMethod* FindCommonScriptingMethod(ScriptingMethodTable& methods, const char* nameSpace, const char* className,
                                           const char* method);
// A class of namespace "VornaEngine" in the engine image; unless quiet, logs "Mono Class %s
// couldn't be found! This might lead to random crashes later on!" when missing.
MonoClass* GetEngineClassFromImage(MonoImage* engineImage, const char* name, bool quiet);

/*
 * Fills and serves the table of cached managed classes and methods, with one macro list driving
 * the fields, the count check and the lookups. Every access goes through a pointer to the current
 * table, which is the process's own unless another is installed. Filling and clearing act on
 * whichever table is current, so an owner must be installed before it is filled.
 */
#include "Runtime/Scripting/CommonScriptingClasses.h"

#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/Scripting/ScriptingMethodTable.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The process's table until a scripting manager installs its own.
CommonScriptingClasses gProcessCommonScriptingClasses;
CommonScriptingClasses* gCommonScriptingClasses = &gProcessCommonScriptingClasses;

// Each entry becomes +1, so the list sums to its own length at compile time.
#define SC(kind, field, ns, cls, method) +1
static_assert(0 COMMON_SCRIPTING_CLASS_LIST == 107, "CommonScriptingClasses has 107 entries");
#undef SC
}

CommonScriptingClasses& GetCommonScriptingClasses()
{
    return *gCommonScriptingClasses;
}

void SetCommonScriptingClassesOwner(CommonScriptingClasses* table)
{
    gCommonScriptingClasses = table != nullptr ? table : &gProcessCommonScriptingClasses;
}

MonoClass* FindCommonScriptingClass(ScriptingTypeTable& types, const char* nameSpace, const char* name)
{
    MonoClass* klass = types.GetType(nameSpace, name);
    if (klass == nullptr)
        ErrorString(Format("Unable to find type %s.%s", nameSpace, name));
    return klass;
}

ScriptingMethod* FindCommonScriptingMethod(ScriptingMethodTable& methods, const char* nameSpace, const char* className,
                                           const char* method)
{
    ScriptingMethod* found = methods.GetMethod(nameSpace, className, method, 0);
    if (found == nullptr)
        ErrorString(Format("Unable to find method %s in %s", method, className));
    return found;
}

MonoClass* GetEngineClassFromImage(MonoImage* engineImage, const char* name, bool quiet)
{
    // A null image counts as a missing class and is logged the same way unless quiet.
    MonoClass* klass = engineImage != nullptr ? mono_class_from_name(engineImage, "VornaEngine", name) : nullptr;
    if (klass == nullptr && !quiet)
        ErrorString(Format("Mono Class %s couldn't be found! This might lead to random crashes later on!", name));
    return klass;
}

void FillCommonScriptingClasses(ScriptingTypeTable& types, ScriptingMethodTable& methods, MonoImage* engineImage)
{
    CommonScriptingClasses& c = *gCommonScriptingClasses;
#define SC_FILL_CLASS(field, ns, cls, method) c.field = FindCommonScriptingClass(types, ns, cls);
#define SC_FILL_CLASS_QUIET(field, ns, cls, method) c.field = types.GetType(ns, cls);
#define SC_FILL_METHOD(field, ns, cls, method) c.field = FindCommonScriptingMethod(methods, ns, cls, method);
#define SC_FILL_METHOD_QUIET(field, ns, cls, method) c.field = methods.GetMethod(ns, cls, method, 0);
// The list's namespace is dropped here, because GetEngineClassFromImage always searches
// "VornaEngine".
#define SC_FILL_ENGINE_CLASS(field, ns, cls, method) c.field = GetEngineClassFromImage(engineImage, cls, false);
#define SC_FILL_SPECIAL(field, ns, cls, method)
#define SC_FILL_UNUSED(field, ns, cls, method)
// Pastes the kind into a macro name: SC(CLASS, camera, "VornaEngine", "Camera", "") becomes
// c.camera = FindCommonScriptingClass(types, "VornaEngine", "Camera").
#define SC(kind, field, ns, cls, method) SC_FILL_##kind(field, ns, cls, method)
    COMMON_SCRIPTING_CLASS_LIST
#undef SC
    c.enumClass = mono_get_enum_class();
    // The SPECIAL entries expand to nothing above and are set by hand; this one is the float array
    // class of rank 1.
    c.floatSingleArray = mono_array_class_get(mono_get_single_class(), 1);
}

void ClearCommonScriptingClasses()
{
    *gCommonScriptingClasses = CommonScriptingClasses();
}

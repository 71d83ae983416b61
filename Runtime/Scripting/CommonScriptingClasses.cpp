#include "Runtime/Scripting/CommonScriptingClasses.h"

#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
CommonScriptingClasses gCommonScriptingClasses;

MonoClass* FindCommonClass(MonoImage* image, const char* nameSpace, const char* name)
{
    MonoClass* klass = image != nullptr ? mono_class_from_name(image, nameSpace, name) : nullptr;
    if (klass == nullptr)
        ErrorString(Format("Unable to find type %s.%s", nameSpace, name));
    return klass;
}

ScriptingMethod FindCommonMethod(MonoImage* image, const char* nameSpace, const char* className, const char* method)
{
    MonoClass* klass = image != nullptr ? mono_class_from_name(image, nameSpace, className) : nullptr;
    MonoMethod* found = klass != nullptr ? mono_class_get_method_from_name(klass, method, -1) : nullptr;
    if (found == nullptr)
        ErrorString(Format("Unable to find method %s in %s", method, className));
    return MakeScriptingMethod(found);
}
}

CommonScriptingClasses& GetCommonScriptingClasses()
{
    return gCommonScriptingClasses;
}

void FillCommonScriptingClasses(MonoImage* engineImage)
{
    CommonScriptingClasses& c = gCommonScriptingClasses;
    c.monoBehaviour = FindCommonClass(engineImage, "VornaEngine", "MonoBehaviour");
    c.component = FindCommonClass(engineImage, "VornaEngine", "Component");
    c.scriptableObject = FindCommonClass(engineImage, "VornaEngine", "ScriptableObject");
    c.object = FindCommonClass(engineImage, "VornaEngine", "Object");
    c.extractStackTrace = FindCommonMethod(engineImage, "VornaEngine", "StackTraceUtility", "ExtractStackTrace");
    c.extractStringFromExceptionInternal =
        FindCommonMethod(engineImage, "VornaEngine", "StackTraceUtility", "ExtractStringFromExceptionInternal");
    c.postprocessStacktrace = FindCommonMethod(engineImage, "VornaEngine", "StackTraceUtility", "PostprocessStacktrace");
}

void ClearCommonScriptingClasses()
{
    gCommonScriptingClasses = CommonScriptingClasses();
}

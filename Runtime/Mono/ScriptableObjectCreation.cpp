/*
 * Builds scriptable objects as a MonoBehaviour without a game object, each tied to a managed
 * instance. The entry points, by type, by class name and from a managed constructor, first check
 * the script and then meet in CreateScriptableObject, which produces the native object, attaches
 * the script and awakens it. The checks run in the order script found, base class, compiled class,
 * so the log names the first one that fails.
 */
#include "Runtime/Mono/ScriptableObjectCreation.h"

#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptingBindingGuard.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kNoScriptText[] = "Instance of %s couldn't be created because there is no script with that name.";
const char kNotScriptableText[] =
    "Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.";
const char kNotCompiledText[] = "Instance of %s couldn't be created. All script needs to successfully compile first!";

bool IsScriptableObjectType(int type)
{
    return type == kScriptTypeScriptableObjectDerived || type == kScriptTypeEditorScriptableObjectDerived;
}

// A MonoBehaviour of the script without game object; `instance` (when given) becomes its
// managed instance, else SetScript creates one. The managed instance, or null.
MonoObject* CreateScriptableObject(MonoScript& script, MonoObject* instance)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(
        Object::Produce(CLASS_MonoBehaviour, 0, MemLabelId(kMemBaseObjectId), kCreateObjectDefault));
    if (behaviour == nullptr)
        return nullptr;
    // The ID is taken while the object surely exists. Once script code has run, only a lookup by
    // ID tells whether the pointer may still be used.
    const int instanceID = behaviour->GetInstanceID();
    behaviour->SetScript(PPtr<MonoScript>(&script), instance);
    // The script's constructor may have destroyed the object; one without instance is dropped.
    if (Object::IDToPointer(instanceID) == nullptr)
        return nullptr;
    if (behaviour->GetInstance() == nullptr)
    {
        DestroySingleObject(behaviour);
        return nullptr;
    }
    // The resets come before awakening, so that script code started by it meets an object that has
    // been reset.
    behaviour->Reset();
    behaviour->SmartReset();
    behaviour->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    // Awakening can run script code too, so the object is looked up once more before its instance
    // is read.
    return Object::IDToPointer(instanceID) != nullptr ? behaviour->GetInstance() : nullptr;
}
}

MonoScript* CheckScriptableObjectClass(MonoClass* klass)
{
    // Tested first, because the class name used in the later messages is read from klass.
    if (klass == nullptr)
    {
        ErrorString("Instance couldn't be created because type was null.");
        return nullptr;
    }
    const char* name = mono_class_get_name(klass);
    MonoScript* script = FindMonoScriptForClass(klass);
    if (script == nullptr)
    {
        ErrorString(Format(kNoScriptText, name));
        return nullptr;
    }
    if (!IsScriptableObjectType(script->GetScriptType()))
    {
        ErrorString(Format(kNotScriptableText, name));
        return nullptr;
    }
    if (script->GetClass() == nullptr)
    {
        ErrorString(Format(kNotCompiledText, name));
        return nullptr;
    }
    return script;
}

MonoObject* CreateScriptableObjectFromType(MonoReflectionType* type)
{
    MonoClass* klass = ScriptingClassFromSystemType(type);
    MonoScript* script = CheckScriptableObjectClass(klass);
    return script != nullptr ? CreateScriptableObject(*script, nullptr) : nullptr;
}

MonoObject* CreateScriptableObjectFromName(const char* className)
{
    // A null name is replaced, so the lookup and the %s of the messages get a real string.
    const char* name = className != nullptr ? className : "";
    MonoScript* script = FindMonoScriptByClassName(name);
    if (script == nullptr)
    {
        ErrorString(Format(kNoScriptText, name));
        return nullptr;
    }
    // Narrower than CheckScriptableObjectClass: a script of type
    // kScriptTypeEditorScriptableObjectDerived is refused here, but accepted when it is created
    // from its type.
    if (script->GetScriptType() != kScriptTypeScriptableObjectDerived)
    {
        ErrorString(Format(kNotScriptableText, name));
        return nullptr;
    }
    if (script->GetClass() == nullptr)
    {
        ErrorString(Format(kNotCompiledText, name));
        return nullptr;
    }
    return CreateScriptableObject(*script, nullptr);
}

void CreateNativeScriptableObject(MonoObject* instance)
{
    // This test precedes the thread check, so an instance that already has its native object
    // passes on any thread.
    if (instance == nullptr || GetScriptingObjectInstanceID(instance) != 0)
        return;
    if (!Thread::CurrentThreadIsMainThread())
        RaiseOffMainThread("ScriptableObject.ctor  can only be called from the main thread.\n"
                           "Constructors and field initializers will be executed from the loading thread when "
                           "loading a scene.\n"
                           "Don't use this function in the constructor or field initializers, instead move "
                           "initialization code to the Awake or Start function.",
                           __FILE__, __LINE__);
    MonoClass* klass = mono_object_get_class(instance);
    const char* nameSpace = mono_class_get_namespace(klass);
    const char* name = mono_class_get_name(klass);
    // The dot appears only with a namespace: Game and Item give Game.Item, while an Item without
    // namespace stays Item. The warning is logged even when the script check below fails.
    WarningString(Format("%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead of new %s.",
                         nameSpace, nameSpace[0] != '\0' ? "." : "", name, name));
    if (MonoScript* script = CheckScriptableObjectClass(klass))
        CreateScriptableObject(*script, instance);
}

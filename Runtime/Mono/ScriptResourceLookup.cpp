#include "Runtime/Mono/ScriptResourceLookup.h"

#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

namespace
{
bool WrapperIsOfClass(MonoObject* wrapper, MonoClass* klass)
{
    if (wrapper == nullptr)
        return false;
    MonoClass* wrapperClass = mono_object_get_class(wrapper);
    return wrapperClass == klass || mono_class_is_subclass_of(wrapperClass, klass, 0);
}
}

bool ScriptClassResourceTypeTest(Object& object, const void* context)
{
    MonoClass* klass = static_cast<MonoClass*>(const_cast<void*>(context));
    return WrapperIsOfClass(ObjectToScriptingObjectImpl2(&object), klass);
}

MonoObject* GetBuiltinResourceFromScript(const char* path, MonoReflectionType* type)
{
    if (path == nullptr || path[0] == '\0')
        return nullptr;
    MonoClass* klass = ScriptingClassFromSystemType(type);
    if (klass == nullptr)
        return nullptr;
    const int classID = ClassIDOfScriptingClass(klass);
    if (classID == -1)
        return nullptr;
    MonoObject* wrapper = ObjectToScriptingObjectImpl2(GetBuiltinResourceManager().GetResource(classID, path));
    return WrapperIsOfClass(wrapper, klass) ? wrapper : nullptr;
}

Object* LoadResourceOfType(const EngineString& path, MonoReflectionType* type)
{
    MonoClass* klass = ScriptingClassFromSystemType(type);
    ResourceManager* resources = GetResourceManagerPtr();
    if (klass == nullptr || resources == nullptr)
        return nullptr;
    return resources->Load(path, &ScriptClassResourceTypeTest, klass);
}

void LoadAllResourcesOfType(const EngineString& folder, MonoReflectionType* type, std::vector<Object*>& out)
{
    MonoClass* klass = ScriptingClassFromSystemType(type);
    ResourceManager* resources = GetResourceManagerPtr();
    if (klass != nullptr && resources != nullptr)
        resources->LoadAll(folder, &ScriptClassResourceTypeTest, klass, out);
}

Object* LoadAssetFromBundleOfType(AssetBundle& bundle, const EngineString& name, MonoReflectionType* type)
{
    MonoClass* klass = ScriptingClassFromSystemType(type);
    if (klass == nullptr)
        return nullptr;
    AssetBundleLoadResults results;
    LoadAssetsMatching(bundle, bundle.LookupAssetName(name), &ScriptClassResourceTypeTest, klass, results, true);
    return results.empty() ? nullptr : results.front();
}

void LoadAllAssetsFromBundleOfType(AssetBundle& bundle, MonoReflectionType* type, AssetBundleLoadResults& results)
{
    if (MonoClass* klass = ScriptingClassFromSystemType(type))
        LoadAssetsMatching(bundle, bundle.GetAllAssets(), &ScriptClassResourceTypeTest, klass, results, false);
}

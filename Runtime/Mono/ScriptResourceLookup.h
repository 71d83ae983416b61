#pragma once
// Assets looked up by a script's managed type: built-in resources, the resource folders'
// Load and LoadAll and the typed loads of asset bundles. An object passes a managed type
// when its wrapper's class is the type's class or derives from it (interfaces not counted).
// Main thread only.
#include "PlatformDependent/Win/MonoFunctions.h"
#include "Runtime/Misc/AssetBundleUtility.h"
#include "Runtime/Misc/ResourceManager.h"

// The ResourceTypeTest of a managed type; context is the requested MonoClass* (never null).
// Creates the object's wrapper when it has none.
bool ScriptClassResourceTypeTest(Object& object, const void* context);

// The built-in resource of the path and the type's engine class, when its wrapper passes
// the type; null otherwise, also for a null type, one without class and an empty path.
// The binding raises System.ArgumentException "Invalid path" for an empty path itself,
// from its outer frame, before any engine string of the path exists.
MonoObject* GetBuiltinResourceFromScript(const char* path, MonoReflectionType* type);

// Resources.Load / LoadAll of a managed type; null / nothing for a null type or one without class.
Object* LoadResourceOfType(const EngineString& path, MonoReflectionType* type);
void LoadAllResourcesOfType(const EngineString& folder, MonoReflectionType* type, std::vector<Object*>& out);
// The bundle's first asset of the name, or every asset, that passes the managed type.
Object* LoadAssetFromBundleOfType(AssetBundle& bundle, const EngineString& name, MonoReflectionType* type);
void LoadAllAssetsFromBundleOfType(AssetBundle& bundle, MonoReflectionType* type, AssetBundleLoadResults& results);

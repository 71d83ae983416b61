// The bodies of the general binding file's internal calls.
#include "BaseClassBindings.gen.h"
#include <vector>
#include "PlatformDependent/Win/MonoLoader.h"
#include "PlatformDependent/Win/SystemInfo.h"
#include "PlatformDependent/Win/SystemServices.h"
#include "PlatformDependent/WinPlayer/PlayerPrefs.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Misc/AssetBundleUtility.h"
#include "Runtime/Misc/GarbageCollectSharedAssetsOperation.h"
#include "Runtime/Misc/PreloadManagerOperation.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/FindAllObjectsOfType.h"
#include "Runtime/Mono/ScriptableObjectCreation.h"
#include "Runtime/Mono/ScriptObjectDestruction.h"
#include "Runtime/Mono/ScriptResourceLookup.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingSystemInfoServices.h"
#include "Runtime/Utilities/LogAssert.h"

// Layers outside 0-31 (negative ones too) log "Layer index out of bounds" and give "".
EngineString LayerMask_LayerToName(int32_t layer) { return LayerToString(uint32_t(layer)); }
int32_t LayerMask_NameToLayer(ICallString layerName) { return StringToLayer(layerName.AsUTF8()); }

mono_byte PlayerPrefs_TrySetInt(ICallString key, int32_t value) { return PlayerPrefs::SetInt(key.AsUTF8(), value); }
mono_byte PlayerPrefs_TrySetFloat(ICallString key, float value) { return PlayerPrefs::SetFloat(key.AsUTF8(), value); }
mono_byte PlayerPrefs_TrySetSetString(ICallString key, ICallString value)
{
    return PlayerPrefs::SetString(key.AsUTF8(), value.AsUTF8());
}
int32_t PlayerPrefs_GetInt(ICallString key, int32_t defaultValue) { return PlayerPrefs::GetInt(key.AsUTF8(), defaultValue); }
float PlayerPrefs_GetFloat(ICallString key, float defaultValue) { return PlayerPrefs::GetFloat(key.AsUTF8(), defaultValue); }
MonoString* PlayerPrefs_GetString(ICallString key, MonoString* defaultValue)
{
    EngineString value;
    return PlayerPrefs::TryGetString(key.AsUTF8(), value) ? CreateScriptingString(value.c_str()) : defaultValue;
}
mono_byte PlayerPrefs_HasKey(ICallString key) { return PlayerPrefs::HasKey(key.AsUTF8()); }
void PlayerPrefs_DeleteKey(ICallString key) { PlayerPrefs::DeleteKey(key.AsUTF8()); }
void PlayerPrefs_DeleteAll() { PlayerPrefs::DeleteAll(); }
// Every change is written when it is made.
void PlayerPrefs_Save() {}

namespace
{
// Render textures are available when the device renders to textures and they are not
// switched off engine-wide.
bool RenderTexturesAvailable(const SystemInfoGraphicsFacts& facts)
{
    return facts.renderToTexture && facts.renderTexturesEnabled;
}
}

EngineString SystemInfo_get_operatingSystem() { return GetOSVersionString(); }
EngineString SystemInfo_get_processorType() { return GetProcessorName(); }
int32_t SystemInfo_get_processorCount() { return GetProcessorCount(); }
int32_t SystemInfo_get_systemMemorySize() { return GetPhysicalMemoryMB(); }
int32_t SystemInfo_get_graphicsMemorySize() { return int32_t(GetSystemInfoGraphicsFacts().videoMemoryMB); }
EngineString SystemInfo_get_graphicsDeviceName() { return GetSystemInfoGraphicsFacts().deviceName; }
EngineString SystemInfo_get_graphicsDeviceVendor() { return GetSystemInfoGraphicsFacts().deviceVendor; }
int32_t SystemInfo_get_graphicsDeviceID() { return GetSystemInfoGraphicsFacts().deviceID; }
int32_t SystemInfo_get_graphicsDeviceVendorID() { return GetSystemInfoGraphicsFacts().vendorID; }
EngineString SystemInfo_get_graphicsDeviceVersion() { return GetSystemInfoGraphicsFacts().deviceVersion; }
int32_t SystemInfo_get_graphicsShaderLevel() { return GetSystemInfoGraphicsFacts().shaderLevel; }

int32_t SystemInfo_get_graphicsPixelFillrate()
{
    const ScriptingSystemInfoServices& services = GetScriptingSystemInfoServices();
    if (services.lookupPixelFillrate == nullptr)
        return -1;
    const SystemInfoGraphicsFacts facts = GetSystemInfoGraphicsFacts();
    return services.lookupPixelFillrate(facts.vendorID, facts.deviceID);
}

mono_byte SystemInfo_get_supportsShadows()
{
    const SystemInfoGraphicsFacts facts = GetSystemInfoGraphicsFacts();
    return RenderTexturesAvailable(facts) && facts.fragmentPrograms && facts.renderTextureFormats[1];
}

mono_byte SystemInfo_get_supportsRenderTextures() { return RenderTexturesAvailable(GetSystemInfoGraphicsFacts()); }

mono_byte SystemInfo_get_supportsImageEffects()
{
    const SystemInfoGraphicsFacts facts = GetSystemInfoGraphicsFacts();
    return RenderTexturesAvailable(facts) && facts.npotRenderTextureSupport >= 1;
}

mono_byte SystemInfo_get_supports3DTextures() { return GetSystemInfoGraphicsFacts().textures3D; }
mono_byte SystemInfo_get_supportsComputeShaders() { return GetSystemInfoGraphicsFacts().computeShaders; }
mono_byte SystemInfo_get_supportsInstancing() { return GetSystemInfoGraphicsFacts().instancing; }

int32_t SystemInfo_get_supportedRenderTargetCount()
{
    const SystemInfoGraphicsFacts facts = GetSystemInfoGraphicsFacts();
    return RenderTexturesAvailable(facts) ? facts.maxRenderTargets : 0;
}

mono_byte SystemInfo_get_supportsVertexPrograms() { return GetSystemInfoGraphicsFacts().vertexPrograms; }

// A format outside the engine's render-texture formats answers false (never read outside the flags).
mono_byte SystemInfo_SupportsRenderTextureFormat(int32_t format)
{
    const SystemInfoGraphicsFacts facts = GetSystemInfoGraphicsFacts();
    return RenderTexturesAvailable(facts) && format >= 0 && format < kSystemInfoRenderTextureFormatCount &&
           facts.renderTextureFormats[format];
}

int32_t SystemInfo_get_npotSupport() { return GetSystemInfoGraphicsFacts().npotSupport; }
EngineString SystemInfo_get_deviceUniqueIdentifier() { return GetDeviceUniqueIdentifier(); }
EngineString SystemInfo_get_deviceName() { return GetComputerNameString(); }
EngineString SystemInfo_get_deviceModel() { return GetProcessorTypeString(); }
// A desktop computer has none of the handheld sensors.
mono_byte SystemInfo_get_supportsAccelerometer() { return false; }
mono_byte SystemInfo_get_supportsGyroscope() { return false; }
mono_byte SystemInfo_get_supportsLocationService() { return false; }
mono_byte SystemInfo_get_supportsVibration() { return false; }
int32_t SystemInfo_get_deviceType() { return 3; }
int32_t SystemInfo_get_maxTextureSize() { return GetSystemInfoGraphicsFacts().maxTextureSize; }

// The handle's finalizer: may run on the collector's thread (CleanupCoroutineGC locks).
void Coroutine_ReleaseCoroutine(MonoObject* self)
{
    Coroutine::CleanupCoroutineGC(GetCoroutineOfHandle(self));
}

MonoObject* ScriptableObject_CreateInstance(ICallString className)
{
    return CreateScriptableObjectFromName(className.AsUTF8().c_str());
}
MonoObject* ScriptableObject_CreateInstanceFromType(MonoReflectionType* type) { return CreateScriptableObjectFromType(type); }
void ScriptableObject_Internal_CreateScriptableObject(MonoObject* self) { CreateNativeScriptableObject(self); }

namespace
{
// A null type raises here, before any engine string of the path exists.
void CheckType(MonoReflectionType* type)
{
    if (type == nullptr)
        RaiseNullException("(null)");
}

// A new managed handle that owns the operation's reference (its finalizer releases it).
MonoObject* NewOperationHandle(MonoClass* klass, AsyncOperation* operation)
{
    MonoObject* handle = mono_object_new(mono_domain_get(), klass);
    ScriptingObjectNativePtr(handle) = operation;
    return handle;
}
}

MonoArray* Resources_FindObjectsOfTypeAll(MonoReflectionType* type) { return FindAllObjectsOfType(type, kFindObjectsOfTypeAll); }

MonoObject* Resources_GetBuiltinResource(MonoReflectionType* type, ICallString path)
{
    CheckType(type);
    bool empty = true;
    {
        const EngineString text = path.AsUTF8();
        empty = text.empty();
    }
    // Raised once the path's string is gone.
    if (empty)
        RaiseArgumentException("Invalid path");
    return GetBuiltinResourceFromScript(path.AsUTF8().c_str(), type);
}

// A player has no source assets.
MonoObject* Resources_LoadAssetAtPath(ICallString, MonoReflectionType*) { return nullptr; }

MonoObject* Resources_Load(ICallString path, MonoReflectionType* systemTypeInstance)
{
    CheckType(systemTypeInstance);
    return ObjectToScriptingObjectImpl2(LoadResourceOfType(path.AsUTF8(), systemTypeInstance));
}

MonoArray* Resources_LoadAll(ICallString path, MonoReflectionType* systemTypeInstance)
{
    CheckType(systemTypeInstance);
    std::vector<Object*> found;
    LoadAllResourcesOfType(path.AsUTF8(), systemTypeInstance, found);
    return ObjectArrayToScriptingArray(found.data(), found.size(),
                                       GetScriptingManager().ClassIDToScriptingClass(CLASS_Object));
}

void Resources_UnloadAsset(MonoObject* assetToUnload)
{
    UnloadAssetFromScript(ScriptingObjectToObject<Object>(assetToUnload));
}

MonoObject* Resources_UnloadUnusedAssets()
{
    return NewOperationHandle(GetCommonScriptingClasses().asyncOperation, QueueGarbageCollectSharedAssets());
}

AssetBundle* AssetBundleCreateRequest_get_assetBundle(MonoObject* self)
{
    AssetBundleCreateRequest* request = static_cast<AssetBundleCreateRequest*>(ScriptingObjectNativePtr(self));
    return request != nullptr ? request->GetAssetBundle() : nullptr;
}

MonoObject* AssetBundle_CreateFromMemory(MonoArray* binary)
{
    if (binary == nullptr)
        return nullptr;
    AssetBundleCreateRequest* request =
        CreateAssetBundleFromMemory(GetScriptingArrayData<uint8_t>(binary), GetScriptingArraySize(binary));
    return NewOperationHandle(GetCommonScriptingClasses().assetBundleCreateRequest, request);
}

AssetBundle* AssetBundle_CreateFromFile(ICallString path) { return CreateAssetBundleFromFile(path.AsUTF8()); }

// ---- Loads out of a bundle -----------------------------------------------------------------

MonoObject* AssetBundle_get_mainAsset(AssetBundle& self) { return ObjectToScriptingObjectImpl2(GetAssetBundleMainAsset(self)); }

mono_byte AssetBundle_Contains(AssetBundle& self, ICallString name)
{
    const AssetBundle::AssetRange range = self.LookupAssetName(name.AsUTF8());
    return range.first != range.second;
}

MonoObject* AssetBundle_Load(MonoObject* self, ICallString name, MonoReflectionType* type)
{
    CheckType(type);
    AssetBundle& bundle = GetNativeObjectOrThrow<AssetBundle>(self);
    return ObjectToScriptingObjectImpl2(LoadAssetFromBundleOfType(bundle, name.AsUTF8(), type));
}

MonoObject* AssetBundle_LoadAsync(AssetBundle& self, ICallString name, MonoReflectionType* type)
{
    MonoClass* klass = GetCommonScriptingClasses().assetBundleRequest;
    MonoObject* request = NewOperationHandle(klass, PreloadManagerOperation::LoadAssetBundleAsset(self, name.AsUTF8()));
    MonoObject* bundle = ObjectToScriptingObjectImpl2(&self);
    mono_field_set_value(request, mono_class_get_field_from_name(klass, "m_AssetBundle"), bundle);
    mono_field_set_value(request, mono_class_get_field_from_name(klass, "m_Path"), name.str);
    mono_field_set_value(request, mono_class_get_field_from_name(klass, "m_Type"), type);
    return request;
}

MonoArray* AssetBundle_LoadAll(MonoObject* self, MonoReflectionType* type)
{
    CheckType(type);
    AssetBundle& bundle = GetNativeObjectOrThrow<AssetBundle>(self);
    AssetBundleLoadResults found;
    LoadAllAssetsFromBundleOfType(bundle, type, found);
    return ObjectArrayToScriptingArray(found.data(), found.size(),
                                       GetScriptingManager().ClassIDToScriptingClass(CLASS_Object));
}

void AssetBundle_Unload(AssetBundle& self, mono_byte unloadAllLoadedObjects)
{
    UnloadAssetBundle(self, unloadAllLoadedObjects != 0);
}

// A scriptable object keeps no dirty state in the player: the call only checks its receiver.
void ScriptableObject_INTERNAL_CALL_SetDirty(MonoObject* self) { GetNativeObjectOrThrow<MonoBehaviour>(self); }

// ---- Obsolete audio-source properties ------------------------------------------------------

float AudioSource_get_minVolume(MonoObject*)
{
    ErrorString("minVolume is not supported anymore. Use min-, maxDistance and rolloffMode instead.");
    return 0.0f;
}
void AudioSource_set_minVolume(MonoObject*, float)
{
    ErrorString("minVolume is not supported anymore. Use min-, maxDistance and rolloffMode instead.");
}
float AudioSource_get_maxVolume(MonoObject*)
{
    ErrorString("maxVolume is not supported anymore. Use min-, maxDistance and rolloffMode instead.");
    return 0.0f;
}
void AudioSource_set_maxVolume(MonoObject*, float)
{
    ErrorString("maxVolume is not supported anymore. Use min-, maxDistance and rolloffMode instead.");
}
float AudioSource_get_rolloffFactor(MonoObject*)
{
    ErrorString("rolloffFactor is not supported anymore. Use min-, maxDistance and rolloffMode instead.");
    return 0.0f;
}
void AudioSource_set_rolloffFactor(MonoObject*, float)
{
    ErrorString("rolloffFactor is not supported anymore. Use min-, maxDistance and rolloffMode instead.");
}

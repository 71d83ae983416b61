// The bodies of the general binding file's internal calls.
#include "BaseClassBindings.gen.h"
#include "PlatformDependent/WinPlayer/PlayerPrefs.h"
#include "Runtime/BaseClasses/Tags.h"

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

// The handle's finalizer: may run on the collector's thread (CleanupCoroutineGC locks).
void Coroutine_ReleaseCoroutine(MonoObject* self)
{
    Coroutine::CleanupCoroutineGC(GetCoroutineOfHandle(self));
}

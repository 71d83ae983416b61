#pragma once
// What asset-bundle loading asks of subsystems above serialization: the build
// settings' run-time class hashes (player shell), the scripts loaded by the
// scripting host, and the background loader's lock. Each owner installs its
// entries at start-up (main thread); a null entry answers as noted beside it.
#include "Runtime/Utilities/EngineString.h"

struct AssetBundleServices
{
    // The run-time class hash the build lists for the class, 0 when it lists none.
    // Null: the build lists no hashes, so no class is incompatible.
    unsigned int (*getRuntimeClassHash)(int classID) = nullptr;
    // The loaded script of that class name, namespace and assembly: true with its
    // serialized-properties hash and full class name. Null: no script is loaded.
    bool (*findLoadedScript)(const EngineString& className, const EngineString& nameSpace,
                             const EngineString& assemblyName, unsigned int& propertiesHash,
                             EngineString& fullClassName) = nullptr;
    // Held while a bundle's files are unloaded, so the loading thread is not reading
    // them. Null: no background loader runs.
    void (*lockPreloading)() = nullptr;
    void (*unlockPreloading)() = nullptr;
};

// Installer; a default-constructed table removes every entry.
void SetAssetBundleServices(const AssetBundleServices& services);
const AssetBundleServices& GetAssetBundleServices();

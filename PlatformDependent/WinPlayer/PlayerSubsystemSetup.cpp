#include "PlatformDependent/WinPlayer/PlayerSubsystemSetup.h"
#include "PlatformDependent/Win/MonoLoader.h"
#include "PlatformDependent/WinPlayer/PlayerShellServices.h"
#include "Runtime/GfxDevice/GfxDevicePlayerLoopServices.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/ObjectPlayerLoopServices.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Mono/MonoDomainStartup.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
bool LoadManagedRuntime(const EngineStringVector& assemblyFolders, const EngineString& configFolder,
                        const EngineString& runtimeLibrary, const EngineString& logPath)
{
    MonoPathList folders;
    for (const EngineString& folder : assemblyFolders)
    {
        // The runtime's own assemblies (corlib and the framework) sit in the "lib" folder of
        // the data folder's "Mono" folder, where the runtime looks for its root.
        if (GetLastPathNameComponent(folder) == "Mono")
            folders.push_back(AppendPathName(folder, "lib"));
        else
            folders.push_back(folder);
    }
    return LoadMono(folders, configFolder, runtimeLibrary, logPath, false);
}

void RunPlayerLoop(bool batchMode, bool performRendering)
{
    PlayerLoop(batchMode, performRendering);
}
}

void InstallPlayerSubsystems()
{
    // Real classes in place of their placeholders, before the class registry is built.
    RegisterTimeManagerClass();
    RegisterMonoManagerClass();

    InstallMonoDomainStartup();
    InstallObjectPlayerLoopServices();
    InstallTimeManagerPlayerLoopServices();
    InstallGfxDevicePlayerLoopServices();

    PlayerShellServices& services = GetPlayerShellServices();
    services.loadMono = &LoadManagedRuntime;
    services.unloadMono = &UnloadMono;
    services.playerLoop = &RunPlayerLoop;
}

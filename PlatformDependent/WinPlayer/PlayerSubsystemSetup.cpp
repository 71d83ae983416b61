/*
 * Wires the engine's subsystems together for the Windows player by handing function pointers from
 * one to another, so that the shell, the frame loop, level loading and engine initialisation reach
 * their collaborators through service records. InstallPlayerSubsystems registers the classes first
 * and then fills the records; the small functions before it adapt signatures or supply an answer
 * when a manager is absent. Installing mostly just stores pointers: the graphics device, the
 * persistent manager and the managed runtime come up later, when those pointers are called.
 * ShutdownPlayerEngine is the counterpart at the end, and its steps depend on their order.
 */
#include "PlatformDependent/WinPlayer/PlayerSubsystemSetup.h"
#include "PlatformDependent/WinPlayer/PlayerGLESDevices.h"
#include "PlatformDependent/CommonWebPlugin/VornaWebStream.h"
#include "PlatformDependent/Win/Input.h"
#include "PlatformDependent/Win/MonoLoader.h"
#include "PlatformDependent/Win/NativePluginPath.h"
#include "PlatformDependent/Win/SystemServices.h"
#include "PlatformDependent/Win/WinUtils.h"
#include "PlatformDependent/WinPlayer/PlayerApplicationServices.h"
#include "PlatformDependent/WinPlayer/PlayerCrashReporter.h"
#include "PlatformDependent/WinPlayer/PlayerCursorServices.h"
#include "PlatformDependent/Win/Cursor.h"
#include "PlatformDependent/WinPlayer/PlayerInputServices.h"
#include "PlatformDependent/WinPlayer/ConfigurationDialog.h"
#include "PlatformDependent/WinPlayer/PlayerPrefs.h"
#include "PlatformDependent/WinPlayer/PlayerReproductionServices.h"
#include "PlatformDependent/WinPlayer/PlayerSystemInfoServices.h"
#include "PlatformDependent/WinPlayer/PlayerWWWServices.h"
#include "PlatformDependent/WinPlayer/PlayerShellServices.h"
#include "PlatformDependent/WinPlayer/PlayerMainWndProc.h"
#include "PlatformDependent/WinPlayer/PlayerWinMain.h"
#include "PlatformDependent/WinPlayer/ScreenManagerWin.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationScriptingServices.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/WindManager.h"
#include "Runtime/NavMesh/NavMesh.h"
#include "Runtime/ExportGenerated/StandalonePlayer/Subsystems/SubsystemInternalCalls.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDevicePlayerLoopServices.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ForwardRenderLoop.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/OcclusionArea.h"
#include "Runtime/Camera/OcclusionPortal.h"
#include "Runtime/Camera/PrePassRenderLoop.h"
#include "Runtime/Camera/CameraRenderServices.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/ScreenshotCameraServices.h"
#include "Runtime/Camera/RendererSceneServices.h"
#include "Runtime/Filters/MeshFilter.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/SceneSettings.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Camera/VertexLitRenderLoop.h"
#include "External/prismel/Library/PrismelParseState.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d11/D3D11Resolution.h"
#include "Runtime/GfxDevice/opengl/CreateGLGfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxClientDevice.h"
#include "Runtime/Graphics/BaseVideoTexture.h"
#include "Runtime/Graphics/ParticleSystem/Modules/InitialModule.h"
#include "Runtime/Dynamics/RaycastInterface.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/RegisterProceduralClasses.h"
#include "Runtime/Graphics/RegisterTextureClasses.h"
#include "Runtime/Graphics/SubstanceSystem.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/SoftwareCursor.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/AssetBundleServices.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/CaptureScreenshot.h"
#include "Runtime/Misc/DeveloperConsole.h"
#include "Runtime/Misc/ObjectPlayerLoopServices.h"
#include "Runtime/Misc/EngineInitializationServices.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "External/prismel/Library/ShaderParser.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/GlobalManagerLoader.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/LevelLoadingServices.h"
#include "Runtime/Misc/NativePlugins.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Mono/MonoDomainStartup.h"
#include "Runtime/Mono/MonoGarbageCollectServices.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoInternalCalls.h"
#include "Runtime/Mono/MonoScriptingServices.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "PlatformDependent/WinPlayer/PlayerConnectionSetup.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Profiler/MemoryProfiler.h"
#include "Runtime/Profiler/ProfilerConnection.h"
#include "Runtime/Profiler/ProfilerFrameStats.h"
#include "Runtime/Profiler/ProfilerManager.h"
#include "Runtime/Profiler/ProfilerServices.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/DrawGUITexture.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/CommandLineArgumentStore.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Shaders/RegisterShaderClasses.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderServices.h"

namespace
{
// The gravity that particle systems scale by their gravity modifier.
Vector3f PhysicsGravityForParticles()
{
    // Asked of the physics manager at each call, so a change of gravity reaches the particles
    // without installing the function again.
    return GetPhysicsManager().GetGravity();
}

// Builds the runtime's search path in the order of the given folders and returns the result of
// LoadMono as it is. For example, "Data/Managed" and "Data/Mono" become "Data/Managed" and
// "Data/Mono/lib". Only a last component equal to "Mono" gets the suffix, so "Data/MonoExtra"
// passes unchanged.
bool LoadManagedRuntime(const EngineStringVector& assemblyFolders, const EngineString& configFolder,
                        const EngineString& runtimeLibrary, const EngineString& logPath)
{
    MonoPathList folders;
    // An empty list is passed on as an empty path list; no default folder is added here.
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

// The device is chosen from the command line and the player settings; the batch mode gives the null device.
bool InitializePlayerGfxDevice()
{
    const bool batchMode = InBatchMode();
    // These defaults are never handed over: without player settings the input below carries a null
    // pointer instead of this record.
    GfxPlayerSettingsInput settings = {false, false, 0};
    const PlayerSettings* playerSettings = GetPlayerSettingsPtr();
    if (playerSettings != nullptr)
        settings = {playerSettings->m_MTRendering, playerSettings->m_UseDX11, playerSettings->m_ActiveColorSpace};
    // The third value is true only for a non-interactive session outside batch mode:
    // IsInteractive() false with batchMode false gives true, while batch mode gives false for
    // either kind of session. The last value points at a local record, so it is valid only until
    // this function returns.
    const GfxDeviceSetupInput input = {GetProcessorCount(), batchMode, !IsInteractive() && !batchMode,
                                       playerSettings != nullptr ? &settings : nullptr};
    return InitializeGfxDevice(input);
}

// The creator signature carries a bool that is ignored here, hence no name for it. Of the three
// creators in this file, only the Direct3D 9 one passes it on.
GfxDevice* CreateOpenGLDevice(bool) { return CreateGLGfxDevice(); }

// Read from the screen manager at each call, so the context gets the size of that moment and not
// the one at installation.
int D3D9ScreenWidth() { return GetScreenManager().GetWidth(); }
int D3D9ScreenHeight() { return GetScreenManager().GetHeight(); }
const char* D3D9LoadingShaderName() { return Prismel::GetCurrentShaderName().c_str(); }

// The main window, the screen size and the "adapter" option reach the Direct3D 9 context here.
GfxDevice* CreateDirect3D9Device(bool useRef)
{
    D3D9ContextServices services;
    services.getMainWindow = &GetMainWindow;
    services.getScreenWidth = &D3D9ScreenWidth;
    services.getScreenHeight = &D3D9ScreenHeight;
    services.getCommandLineAdapterIndex = &GetCommandLineAdapterIndex;
    services.getLoadingShaderName = &D3D9LoadingShaderName;
    // The services go in before the device is created, so that creation can already ask for the
    // window, the size and the adapter.
    SetD3D9ContextServices(services);
    return CreateD3D9GfxDevice(useRef);
}

GfxDevice* CreateDirect3D11Device(bool) { return CreateD3D11GfxDevice(); }

// The frame statistics run on the process clock: the time manager's real time is a
// reproduction-log record.
double GfxStatisticsTime()
{
    return GetTimeSinceStartup();
}

// Engine initialisation reads the global managers of "mainData" through the persistent manager.
class PersistentManagerGlobalLoader : public GlobalManagerLoader
{
public:
    // Turns a path and an identifier within that file into an instance ID, the key that ReadObject
    // takes. GetSerializedClassID answers for the same pair of path and identifier.
    int GetInstanceIDFromPathAndFileID(const EngineString& path, int localIdentifierInFile) override
    {
        return GetPersistentManager().GetInstanceIDFromPathAndFileID(path, localIdentifierInFile);
    }
    int GetSerializedClassID(const EngineString& path, int localIdentifierInFile) override
    {
        return GetPersistentManager().GetClassIDFromPathAndFileID(path, localIdentifierInFile);
    }
    Object* ReadObject(int instanceID) override { return GetPersistentManager().ReadObject(instanceID); }
};

// Static storage keeps the object alive after CreatePlayerPersistentManager has returned, since
// that function hands out its address.
PersistentManagerGlobalLoader s_GlobalManagerLoader;

// Creates the persistent manager only when there is none yet; an existing one is kept, and
// cacheBlockCount then has no effect. The first argument belongs to the slot's signature and is
// ignored.
void CreatePlayerPersistentManager(int, int cacheBlockCount)
{
    if (GetPersistentManagerPtr() == nullptr)
        VORNA_NEW(PlayerPersistentManager, kMemManager)(cacheBlockCount);
    // Done on both paths, so the loader is also set when the manager already existed. The loader
    // stores no manager pointer but asks GetPersistentManager() at each call.
    SetGlobalManagerLoader(&s_GlobalManagerLoader);
}

// Expects the manager to exist, so createPersistentManager has to run before this slot is used.
// The same holds for PersistentManagerDoneLoadingManagers.
void SetPersistentPathRemap(const EngineString& name, const EngineString& path)
{
    GetPersistentManager().SetPathRemap(name, path);
}

void PersistentManagerDoneLoadingManagers()
{
    GetPersistentManager().DoneLoadingManagers();
}

// A missing or damaged built-in resources file is reported once here; the player goes on,
// and each lookup of a built-in asset then fails with its own error.
void InitializeBuiltinResources()
{
    GetBuiltinResourceManager().InitializeResources();
    GetBuiltinResourceManager().CheckResourceFile();
}

void AppendEngineErrorDetails(const char* text)
{
    // The text goes in as an argument and not as the format, so a percent sign in it, as in "100%
    // full", is printed literally and not taken for a conversion.
    AppendErrorDetails("%s", text);
}

// The loading thread joins the managed runtime's domain while it runs, once the
// runtime is loaded (its function table is filled by LoadMono, after this set-up).
void* CurrentScriptingDomain()
{
    return mono_domain_get != nullptr ? mono_domain_get() : nullptr;
}

// Gives null while the runtime's functions are not loaded, so a thread that starts that early
// simply runs unattached.
void* AttachLoadingThread(void* domain)
{
    return mono_thread_attach != nullptr ? mono_thread_attach(static_cast<MonoDomain*>(domain)) : nullptr;
}

// The argument is ignored: the thread detached is the one this code runs on, as
// mono_thread_current reports it. It therefore has to be called from the loading thread itself,
// not on its behalf from another thread.
void DetachLoadingThread(void*)
{
    if (mono_thread_current == nullptr || mono_thread_detach == nullptr)
        return;
    if (MonoThread* thread = mono_thread_current())
        mono_thread_detach(thread);
}

// What an accepted quit stops before the engine goes: movies, the preload thread, and the
// networking managers' connections and service settings.
void StopPlayerSubsystemsForQuit()
{
    // Movies and background loading stop first, so that neither is still running when the
    // networking managers close down.
    BaseVideoTexture::StopAllVideoTextures();
    StopPreloadManager();
    // The cast gives null for an empty slot as well as for an object that is not a GameManager,
    // and either is passed over. One missing networking manager thus does not keep the other from
    // being told.
    for (int slot : {int(ManagerContext::kNetworkManager), int(ManagerContext::kMasterServerInterface)})
        if (GameManager* manager = dynamic_cast<GameManager*>(GetManagerFromContext(slot)))
            manager->NetworkOnApplicationQuit();
}


// Tests for the loaded image of the engine assembly and not just for the manager, because a
// MonoManager can exist whose assembly failed to load.
bool IsEngineAssemblyLoaded()
{
    const MonoManager* manager = GetMonoManagerPtr();
    if (manager != nullptr && manager->GetAssemblyImage(MonoManager::kEngineAssembly) != nullptr)
        return true;
    // A missing manager and a missing image end in the same message. The false result is left for
    // the caller to act on; nothing is stopped here.
    AppendErrorDetails("Loading script assembly \"Managed/VornaEngine.dll\" failed!");
    return false;
}

// Bundles are checked against the class hashes of the build settings, once they are loaded.
unsigned int BuildSettingsClassHash(int classID)
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    // Without build settings the answer is 0 for every class ID.
    return settings != nullptr ? settings->GetClassHash(classID) : 0u;
}

void SetPlayerPrefsInt(const char* key, int value)
{
    PlayerPrefs::SetInt(key, value);
}

// Single loads collect the whole managed heap.
void CollectAllManagedGarbage()
{
    // Asking for the highest generation includes the younger ones. If mono_gc_max_generation()
    // returns 1, for instance, generations 0 and 1 are both collected. Before the runtime is
    // loaded the pointers are null and the call does nothing.
    if (mono_gc_collect != nullptr && mono_gc_max_generation != nullptr)
        mono_gc_collect(mono_gc_max_generation());
}

// Native plug-ins and level loads see the current device.
void* NativeGfxDevice() { return GetGfxDevice().GetNativeGfxDevice(); }
// Like NativeGfxDevice, this needs an existing device. The isGfxDevice slot installed beside them
// lets the plug-in code find out first.
int CurrentGfxDeviceKind() { return int(GetGfxDevice().GetRenderer()); }
void InvalidateGfxDeviceState()
{
    // Tolerates a missing device, as both level loading and the plug-in code are given this
    // function.
    if (IsGfxDevice())
        GetGfxDevice().InvalidateState();
}

void SetTextureAnisotropicFilteringMode(int mode) { Texture::SetAnisotropicFilteringMode(mode); }
void SetTextureMasterLimit(int limit, bool reload) { Texture::SetMasterTextureLimit(limit, reload); }

// The software cursor's inputs that exist today: the mouse and the cursor visibility.
Vector2f CursorMousePosition()
{
    // Without an input manager the position is the origin, so the cursor code needs no null test
    // of its own.
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr ? Vector2f(input->GetMousePositionX(), input->GetMousePositionY()) : Vector2f(0.0f, 0.0f);
}
// The cursor counts as shown until a screen manager exists to say otherwise.
bool CursorShown()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen == nullptr || screen->GetShowCursor();
}

// The frame sends the scripts' mouse messages only for a build whose scripts use them.
bool BuildUsesOnMouseEvents()
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    // Missing build settings count as a build without mouse messages, so the answer is false then.
    return settings != nullptr && settings->m_UsesOnMouseEvents;
}

// The slot holds a plain function pointer, which cannot point at a member function, hence this
// wrapper.
void MemoryManagerFrameMaintenance() { GetMemoryManager().FrameMaintenance(); }

// A scripted primitive's mesh, first material and capsule height.
void SetPrimitiveSharedMesh(Vorna::Component& meshFilter, Object* mesh)
{
    // Objects are referred to by instance ID, and ID 0 is the null reference, so a null mesh
    // clears the filter's mesh. A component of another type is left untouched.
    if (MeshFilter* filter = dynamic_cast<MeshFilter*>(&meshFilter))
        filter->SetSharedMesh(PPtr<Mesh>(mesh != nullptr ? mesh->GetInstanceID() : 0));
}

// Sets one material slot and enlarges the renderer's list when the slot does not exist yet. A
// component that is no renderer and a negative index are both ignored.
void SetPrimitiveMaterial(Vorna::Component& component, Object* material, int index)
{
    Renderer* renderer = dynamic_cast<Renderer*>(&component);
    if (renderer == nullptr || index < 0)
        return;
    // The count must cover the index before the slot is written. With one material and index 2,
    // the count becomes 3, giving slots 0 to 2; with index 0 the list keeps its size, and the list
    // never shrinks here.
    if (index >= int(renderer->GetMaterialArray().size()))
        renderer->SetMaterialCount(index + 1);
    renderer->SetMaterial(PPtr<Material>(material != nullptr ? material->GetInstanceID() : 0), index);
}

void SetPrimitiveCapsuleHeight(Vorna::Component& collider, float height)
{
    // Other collider types have no capsule height and are left as they are.
    if (CapsuleCollider* capsule = dynamic_cast<CapsuleCollider*>(&collider))
        capsule->SetHeight(height);
}
}

// Tears down in dependency order: users of a service go before the service itself. With
// shutdownScripting false, the objects and the managed runtime are left standing and only the
// remaining steps run.
void ShutdownPlayerEngine(bool shutdownScripting)
{
    // The loader goes before CleanupEngine, so that no background load is creating objects while
    // they are being destroyed.
    ReleasePreloadManager();
    ReleaseAllTimerQueries();
    // Every object is destroyed (scripts get their last OnDisable and OnDestroy) before the managed
    // runtime's domain and threads go. The player settings live from the engine's start to the end
    // of its clean-up, so an engine that never started (or was already cleaned up) is left alone.
    if (shutdownScripting && GetPlayerSettingsPtr() != nullptr)
        CleanupEngine();
    // Depends on the flag alone: the runtime may be loaded although the engine never started, so
    // missing player settings skip CleanupEngine but not this step.
    if (shutdownScripting)
        CleanupMono();
    // From here on the steps run for either value of shutdownScripting.
    InputShutdown();
    // After the last frame: a marker reached from here on records nothing.
    ProfilerConnection::Cleanup();
    CleanupProfiler();
    ShutdownPlayerConnection();
}

// Two kinds of record are filled below. One that starts as a copy from a getter keeps the slots
// set earlier, and one declared empty leaves its unnamed slots at their defaults. A local record
// takes effect only when its setter is called, so a slot assigned after that call would be lost.
void InstallPlayerSubsystems()
{
    // Allocations are charged to allocation roots from here on.
    MemoryProfiler::StaticInitialize();
    // Real classes in place of their placeholders, before the class registry is built.
    RegisterTimeManagerClass();
    // A class added to this group must also come before the registry is built; registered later,
    // its placeholder would have been taken already.
    RegisterInputManagerClass();
    RegisterMonoManagerClass();
    RegisterMeshClass();
    RegisterPhysicsClasses();
    RegisterAnimationClasses();
    RegisterTerrainClasses();
    RegisterNavMeshClasses();
    RegisterTextureClasses();
    RegisterComputeShaderClass();
    RegisterScriptingClasses();
    RegisterShaderClasses();
    RegisterProceduralClasses();
    RegisterCameraClass();
    RegisterLightClass();
    RegisterHaloClasses();
    RegisterProjectorClass();
    RegisterFlareClasses();
    RegisterLightProbesClass();
    RegisterSkyboxClass();
    RegisterRenderManagerClass();
    RegisterMeshRendererClasses();
    RegisterSceneSettingsClass();
    RegisterRenderSettingsClass();
    RegisterOcclusionPortalClass();
    RegisterOcclusionAreaClass();
    RegisterLODGroupClass();
    RegisterParticleSystemClass();
    RegisterParticleSystemRendererClass();
    RegisterLegacyParticleClasses();
    RegisterAudioManagerClass();
    RegisterAudioClipClass();
    RegisterAudioComponentClasses();
    RegisterNetworkManagerClass();
    RegisterMasterServerInterfaceClass();
    RegisterNetworkViewClass();
    RegisterFontClass();
    RegisterTextMeshClass();
    RegisterGUILayerClasses();

    // The installers start here, after the class registrations, and from this point the work is on
    // services and hooks.
    InstallMonoDomainStartup();
    InstallMonoGarbageCollectServices();
    InstallScriptingServices();
    InstallAnimationScriptingServices();
    InstallLegacyAnimationServices();
    InstallScriptingInternalCalls();
    InstallSubsystemInternalCalls();
    // The primitives' built-in meshes and material come from the built-in resources, as the
    // null look-up answers (getBuiltinResource stays null).
    GameObjectUtilityServices gameObjects = GetGameObjectUtilityServices();
    gameObjects.setSharedMesh = &SetPrimitiveSharedMesh;
    gameObjects.setMaterial = &SetPrimitiveMaterial;
    gameObjects.setCapsuleHeight = &SetPrimitiveCapsuleHeight;
    // The record began as a copy of the current one, so storing it back changes three slots and
    // keeps the others.
    SetGameObjectUtilityServices(gameObjects);
    InstallPlayerSystemInfoServices();
    InstallPlayerWWWServices();
    InstallObjectPlayerLoopServices();
    InstallTimeManagerPlayerLoopServices();
    InstallInputManagerPlayerLoopServices();
    InstallSoftwareCursorPlayerLoopServices();
    InstallCaptureScreenshotServices();
    InstallScreenshotCameraServices();
    // The frame loop's slots are handed over in groups, and SetPlayerLoopServices picks the group
    // by the record's type. Memory comes here; textures, serialisation, settings and particles
    // follow further down.
    PlayerLoopMemoryServices memory;
    memory.frameMaintenance = &MemoryManagerFrameMaintenance;
    SetPlayerLoopServices(memory);
    InstallDeveloperConsoleServices();
    InstallGUIManagerServices();
    InstallTextRenderingServices();
    SoftwareCursorServices cursor = GetSoftwareCursorServices();
    cursor.getMousePosition = &CursorMousePosition;
    cursor.getShowCursor = &CursorShown;
    cursor.loadWindowPixelMatrix = &LoadWindowPixelMatrixAndViewport;
    // The cast spells out the one signature wanted: a rectangle, a texture, a single packed colour
    // and a material.
    cursor.drawGUITexture = static_cast<void (*)(const Rectf&, Texture*, const PackedColor32&, Material*)>(&DrawGUITexture);
    SetSoftwareCursorServices(cursor);
    InstallGfxDevicePlayerLoopServices();
    // Only the creator for each device kind is recorded here. A device comes into being when the
    // engine calls InitializePlayerGfxDevice through its initializeGfxDevice slot, so all kinds
    // must be entered before then.
    SetRealGfxDeviceCreator(kGfxDeviceKindOpenGL, &CreateOpenGLDevice);
    SetRealGfxDeviceCreator(kGfxDeviceKindD3D9, &CreateDirect3D9Device);
    SetRealGfxDeviceCreator(kGfxDeviceKindD3D11, &CreateDirect3D11Device);
    SetGfxFatalErrorHandler(&ShowFatalErrorAndExit);
    SetRealGfxDeviceCreator(kGfxDeviceKindGLES11, &CreateOpenGLES11Device);
    SetRealGfxDeviceCreator(kGfxDeviceKindGLES20, &CreateOpenGLES20Device);
    // The device is made behind the client (threaded unless the settings or command line say otherwise).
    SetClientGfxDeviceFactory(&CreateGfxClientDevice);
    GfxFrameStatistics::SetTimeSource(&GfxStatisticsTime);
    GfxFrameStatistics::SetTextureMemorySizeSource(&GfxFrameStatistics::RegisteredTextureMemorySize);
    // The player settings reach the colour space and the cursor through these three slots.
    PlayerSettingsServices playerSettings;
    playerSettings.getActiveColorSpace = &GetActiveColorSpace;
    playerSettings.setActiveColorSpace = &SetActiveColorSpace;
    playerSettings.initializeCursor = &CursorManager::InitializeCursor;
    SetPlayerSettingsServices(playerSettings);
    // Textures re-upload after a device reset (reload flag 4), shaders are parsed anew (flag 2);
    // render textures drop their surfaces (flag 1).
    GfxDevice::SetReloadResourcesHandlers(&Texture::ReloadAll, &ReloadAllShaders, &RenderTexture::ReleaseAll);
    PlayerLoopTextureServices textureLoop;
    // Temporary render textures and movies both need regular attention, so their upkeep is driven
    // by the frame loop.
    textureLoop.garbageCollectTemporaryRenderTextures = &GarbageCollectTemporaryRenderTextures;
    textureLoop.updateVideoTextures = &BaseVideoTexture::UpdateAllVideoTextures;
    SetPlayerLoopServices(textureLoop);
    InstallSubstanceSystemServices();
    InstallPreloadManagerServices();
    InstallProfilerServices();
    InstallPlayerConnectionServices();
    InstallAudioManagerServices();
    InstallAudioClipMovieServices();
    SetProfilerAudioStatsSource(&GetAudioManagerProfilerData);

    PlayerLoopSerializeServices serialize;
    // Web streams are advanced from the frame loop, by one function for all of them.
    serialize.updateAllWebStreams = &VornaWebStream::UpdateAllWebStreams;
    SetPlayerLoopServices(serialize);

    // The three functions belong together: the domain that the first returns is the type of
    // pointer the second expects, and the third undoes the second. All of them cope with a runtime
    // that is not loaded.
    PreloadThreadServices preloadThread;
    preloadThread.getCurrentDomain = &CurrentScriptingDomain;
    preloadThread.attachThread = &AttachLoadingThread;
    preloadThread.detachThread = &DetachLoadingThread;
    SetPreloadThreadServices(preloadThread);

    // This is a reference to the shared record and not a copy, so each assignment takes effect at
    // once and no setter follows. Further slots are filled through it below, after other
    // installers have run.
    PlayerShellServices& services = GetPlayerShellServices();
    services.installCrashReporter = &InstallPlayerCrashReporter;
    services.uninstallCrashReporter = &UninstallPlayerCrashReporter;
    services.loadMono = &LoadManagedRuntime;
    services.unloadMono = &UnloadMono;
    services.playerLoop = &RunPlayerLoop;
    services.initEngineNoGraphics = &PlayerInitEngineNoGraphics;
    services.initEngineGraphics = &PlayerInitEngineGraphics;
    services.loadFirstScene = &LoadFirstLevel;
    services.renderPausedFrame = &RenderPlayerFrameContents;
    services.setAudioPause = &SetAudioManagerPause;
    // Unlike the shell's record above, this is a copy, and the four slots count only once
    // SetLevelLoadingServices has stored it.
    LevelLoadingServices levels = GetLevelLoadingServices();
    levels.resetInput = &ResetInput;
    levels.collectManagedGarbage = &CollectAllManagedGarbage;
    levels.invalidateDeviceState = &InvalidateGfxDeviceState;
    levels.pauseVideoTextures = &BaseVideoTexture::PauseAllVideoTextures;
    SetLevelLoadingServices(levels);
    InstallLightmapSettingsLevelLoadingServices();
    InstallRenderTextureLevelLoadingServices();
    InstallRendererSceneServices();
    InstallCameraRendering();
    InstallGUILayerRendering();
    InstallImageFilters();
    InstallMeshRendererBatcherServices();
    InstallParticleSystemRendererBatcherServices();
    // The getter returns the shared record by reference, so the two render paths are entered in
    // place.
    GetRenderLoopPathServices().forward = &DoForwardRenderLoop;
    GetRenderLoopPathServices().vertexLit = &DoVertexLitRenderPath;
    InstallPrePassRenderLoop();
    InstallLightCulling();
    // The plug-in code learns of the device only through these slots, which ask for the current
    // device at each call. A device created after this installation is therefore seen as well.
    NativePluginServices plugins;
    plugins.findNativePluginPath = &FindNativePluginPath;
    plugins.isGfxDevice = &IsGfxDevice;
    plugins.getNativeGfxDevice = &NativeGfxDevice;
    plugins.getGfxDeviceKind = &CurrentGfxDeviceKind;
    plugins.invalidateGfxDeviceState = &InvalidateGfxDeviceState;
    SetNativePluginServices(plugins);
    GfxDevice::SetPluginRenderEventHandler(&PluginRenderEvent);
    services.getCompanyAndProductName = &PlayerSettingsCompanyAndProductName;
    // The two quit steps are separate slots: this one stops running activity, and shutdownEngine
    // then destroys what is left.
    services.stopSubsystemsForQuit = &StopPlayerSubsystemsForQuit;
    services.shutdownEngine = &ShutdownPlayerEngine;
    InstallScreenManagerServices();
    InstallQualitySettingsPlayerLoopServices();
    // Only the settings group is copied, after the installers above, so that whatever they have
    // put there survives when the group is stored back.
    PlayerLoopSettingsServices loopSettings = GetPlayerLoopServices().settings;
    loopSettings.usesOnMouseEvents = &BuildUsesOnMouseEvents;
    SetPlayerLoopServices(loopSettings);
    // The quality settings act on textures and level of detail through these four setters.
    QualitySettingsServices quality;
    quality.setAnisotropicFilteringMode = &SetTextureAnisotropicFilteringMode;
    quality.setMasterTextureLimit = &SetTextureMasterLimit;
    quality.setLODBias = &SetLODGroupManagerLODBias;
    quality.setMaximumLODLevel = &SetLODGroupManagerMaximumLODLevel;
    SetQualitySettingsServices(quality);
    services.setPlayerPrefsInt = &SetPlayerPrefsInt;
    services.showConfigurationDialog = &ShowConfigurationDialog;
    InstallPlayerInputServices();
    InstallPlayerCursorServices();
    SetParticleSystemGravityFunction(&PhysicsGravityForParticles);
    SetParticleSystemWindZoneFunction(&WindManager::CollectParticleSystemWindZones);
    // Creation and release go in as a pair, so that a raycast interface is given back by the
    // counterpart of the function that made it.
    PhysicsStartupHooks physicsHooks;
    physicsHooks.createParticleRaycast = &CreateRaycastInterface;
    physicsHooks.releaseParticleRaycast = &DestroyRaycastInterface;
    SetPhysicsStartupHooks(physicsHooks);
    PlayerLoopParticleServices particleLoop = GetPlayerLoopServices().particles;
    // The frame's delta time is the time manager's, which BeginUpdateAll reads itself.
    particleLoop.beginUpdateAll = [](float) { ParticleSystem::BeginUpdateAll(); };
    // Pairs with beginUpdateAll; replace the two together, since one starts the particle update
    // and the other finishes it.
    particleLoop.endUpdateAll = &ParticleSystem::EndUpdateAll;
    SetPlayerLoopServices(particleLoop);
    SetRendererUpdateWaitFunction(&ParticleSystem::SyncJobs);
    InstallLegacyParticleServices();
    InstallPlayerApplicationServices();

    // Starts from the current record, so the slots named as null further down keep whatever they
    // held before; nothing here resets them.
    EngineInitializationServices engine = GetEngineInitializationServices();
    engine.appendErrorDetails = &AppendEngineErrorDetails;
    engine.initializeGfxDevice = &InitializePlayerGfxDevice;
    engine.isGfxDevice = &IsGfxDevice;
    engine.finishAllRendering = &FinishAllRendering;
    // This slot has to be called before setPathRemap, doneLoadingManagers and the global manager
    // loader, which all go through the persistent manager.
    engine.createPersistentManager = &CreatePlayerPersistentManager;
    engine.setPathRemap = &SetPersistentPathRemap;
    engine.doneLoadingManagers = &PersistentManagerDoneLoadingManagers;
    engine.initializeBuiltinResources = &InitializeBuiltinResources;
    engine.isEngineAssemblyLoaded = &IsEngineAssemblyLoaded;
    // Creation and deletion are installed together, so that engine clean-up can undo what
    // initialisation made.
    engine.createRenderBufferManager = &InitializeRenderBufferManager;
    engine.deleteRenderBufferManager = &CleanupRenderBufferManager;
    engine.releaseAllTemporaryRenderTextures = &ReleaseAllTemporaryRenderTextures;
    engine.initializeShaderParser = &Prismel::InitPrismel;
    // Left null, the neutral answer being what the player does:
    // destroyObjectImmediate: the null path destroys through the object model's DestroyObjectImmediate;
    // ReproductionLogServices::exitProcess: null ends the process;
    // ReproductionLogServices::getTimeSinceStartup: null reads the process clock, the player's own;
    // WWWServices::removeFromActiveDownloads: the player keeps no set of live requests;
    // ProfilerFrameServices::collectGPUTimerQueries: the profiler resolves a frame's GPU samples itself.
    SetEngineInitializationServices(engine);
    InstallShaderServices();

    AssetBundleServices bundles = GetAssetBundleServices();
    // Takes effect for bundles only once build settings are present; until then
    // BuildSettingsClassHash answers 0.
    bundles.getRuntimeClassHash = &BuildSettingsClassHash;
    SetAssetBundleServices(bundles);
    InstallPlayerReproductionServices();
}

// DataFolderBuilder <description file> <output folder> [<script assembly>...]: writes the
// data folder's serialized files from a description (format in DataFolderBuilder.h).
// With script assemblies, the managed runtime of the output folder ("Mono", with the
// engine assembly and the named ones in "Managed") is started first, so that the
// behaviours' script fields are stored in the layout the player will read them with.
// The build settings' "usesOnMouseEvents" is set when a described script handles a mouse message
// (OnMouseDown, ...), else cleared.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/AudioManager.h"
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/ExportGenerated/StandalonePlayer/Subsystems/SubsystemInternalCalls.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/SceneSettings.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Tools/DataFolderBuilder/TerrainFiller.h"
#include "Tools/DataFolderBuilder/NavMeshFiller.h"
#include "Runtime/NavMesh/NavMesh.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/null/NullGfxDevice.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Graphics/RegisterProceduralClasses.h"
#include "Runtime/Graphics/RegisterTextureClasses.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoDomainStartup.h"
#include "Runtime/Mono/MonoInternalCalls.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/MonoScriptingServices.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Serialize/TransferFunctions/SceneClassTransfers.h"
#include "Runtime/Shaders/RegisterShaderClasses.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tools/DataFolderBuilder/CubeMeshFiller.h"
#include "Tools/DataFolderBuilder/FontFiller.h"
#include "Tools/DataFolderBuilder/CursorTextureFiller.h"
#include "Tools/DataFolderBuilder/GameSkinTextureFiller.h"
#include "Tools/DataFolderBuilder/DepthShaderFiller.h"
#include "Tools/DataFolderBuilder/SkyboxShaderFiller.h"
#include "Tools/DataFolderBuilder/SplatShaderFiller.h"
#include "Tools/DataFolderBuilder/DetailShaderFiller.h"
#include "Tools/DataFolderBuilder/TreeShaderFiller.h"
#include "Tools/DataFolderBuilder/InternalShaderFiller.h"
#include "Tools/DataFolderBuilder/DiffuseShaderFiller.h"
#include "Tools/DataFolderBuilder/OcclusionWallFiller.h"
#include "Tools/DataFolderBuilder/ShowcaseFillers.h"
#include "Tools/DataFolderBuilder/SkinnedStripFiller.h"
#include "Tools/DataFolderBuilder/AnimationClipFiller.h"
#include "Tools/DataFolderBuilder/AudioClipFiller.h"
#include "Tools/DataFolderBuilder/MovieClipFiller.h"
#include "Tools/DataFolderBuilder/AnimatorControllerFiller.h"
#include "Tools/DataFolderBuilder/AvatarFiller.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Tools/DataFolderBuilder/DiffuseShadowPasses.h"
#include "Tools/DataFolderBuilder/SpotCookieFiller.h"
#include "Tools/DataFolderBuilder/ProceduralQuadFiller.h"
#include "Tools/DataFolderBuilder/DataFolderBuilder.h"
#include "Runtime/Mono/SystemLibraryLeakSuppressions.h"

namespace
{
// Stays null when no script assemblies are named. StartScriptingRuntime sets it, and
// RestoreRunningScriptManager uses it to hand the common classes back.
MonoManager* s_RunningManager = nullptr;
// Raised by the console callback while the builder works and read once at the end of main.
int s_UnresolvedShaderDependencies = 0;

// Counts the shader parser's "dependency ... not found" lines (see main).
void CountUnresolvedShaderDependencies(int, const char* format, va_list args)
{
    // vsnprintf cuts a longer line to 1023 characters and still terminates it, so the searches
    // below read a proper string.
    char text[1024];
    std::vsnprintf(text, sizeof(text), format, args);
    // Both fragments have to appear, as in "...': dependency 'B' not found". They follow the
    // parser's wording: if that changes, the count stays 0 and main's closing note is not printed.
    if (std::strstr(text, "': dependency '") != nullptr && std::strstr(text, "' not found") != nullptr)
        ++s_UnresolvedShaderDependencies;
}

// A described script manager took the common scripting classes when it was made.
void RestoreRunningScriptManager()
{
    // With no runtime started there is nothing to hand back, and the classes stay with the manager
    // that took them last.
    if (s_RunningManager != nullptr)
        SetCommonScriptingClassesOwner(&s_RunningManager->GetCommonClasses());
}

// The build settings' mouse-events flag says whether the build's scripts handle a mouse message:
// the player's frame sends the scripts their mouse messages (a ray from the mouse every frame)
// only then.
void SetUsesOnMouseEvents(const std::vector<Object*>& objects)
{
    // One of these on a single script is enough to set the flag.
    static const char* const kMouseMessages[] = {"OnMouseEnter", "OnMouseOver", "OnMouseExit", "OnMouseDown",
                                                 "OnMouseDrag", "OnMouseUp", "OnMouseUpAsButton"};
    // The answer is gathered in a first pass and stored in a second, because the BuildSettings
    // object may stand before the scripts in the list.
    bool uses = false;
    for (Object* object : objects)
    {
        // An object that is not a script, or a script without a cache, ends up with a null cache
        // and counts as handling no mouse message.
        const MonoScript* script = dynamic_cast<MonoScript*>(object);
        const MonoScriptCache* cache = script != nullptr ? script->GetScriptCache() : nullptr;
        for (const char* message : kMouseMessages)
            uses = uses || (cache != nullptr && cache->FindMethod(message) != nullptr);
    }
    // The result is stored even when it is false, so it replaces a value the description gave.
    for (Object* object : objects)
        if (BuildSettings* settings = dynamic_cast<BuildSettings*>(object))
            settings->m_UsesOnMouseEvents = uses;
}

// A bundle's AssetBundle object: its assets under their names (the first is the main asset),
// each loaded with every other object of the bundle's file.
bool FillShowcaseBundle(Object& object, const std::vector<std::pair<std::string, int> >& assets,
                        const std::vector<int>& preload, std::string& error)
{
    AssetBundle* bundle = dynamic_cast<AssetBundle*>(&object);
    // An empty list has to be refused here, because assets[0] is read below to choose the main
    // asset.
    if (bundle == nullptr || assets.empty())
    {
        error = "a bundle's object 1 must be an AssetBundle that lists an asset";
        return false;
    }
    // Both tables are emptied first, so the lists passed in replace what the object held instead
    // of adding to it.
    bundle->m_PreloadTable.clear();
    for (int instanceID : preload)
        bundle->m_PreloadTable.push_back(PPtr<Object>(instanceID));
    bundle->m_Container.clear();
    for (const std::pair<std::string, int>& asset : assets)
    {
        AssetBundle::AssetInfo info;
        // Each asset gets the whole preload table as its range. With 5 preloaded objects that is
        // index 0 and size 5 for each of them, so asking for one asset brings in the full set.
        info.preloadIndex = 0;
        info.preloadSize = int(preload.size());
        info.asset = PPtr<Object>(asset.second);
        bundle->m_Container.insert(std::make_pair(EngineString(asset.first.c_str()), info));
    }
    // Looked up by name, since the first entry of a keyed container need not be assets[0]. The
    // entry was inserted just above under the same converted name, so the lookup finds it. The
    // main asset takes over the preload range along with the pointer.
    bundle->m_MainAsset = bundle->m_Container.find(EngineString(assets[0].first.c_str()))->second;
    return true;
}

// The runtime of the data folder (its current folder from here on) with the engine assembly
// and the game's script assemblies loaded into a child domain, as the player loads them.
bool StartScriptingRuntime(const std::string& dataFolder, int count, char** assemblies)
{
    // The native side is installed before Mono is loaded, so the internal calls are in place by
    // the time managed code from the assemblies can need them.
    InstallMonoDomainStartup();
    InstallScriptingInternalCalls();
    InstallSubsystemInternalCalls();
    InstallScriptingServices();
    MonoPathList folders;
    folders.push_back((dataFolder + "/Managed").c_str());
    folders.push_back((dataFolder + "/Mono/lib").c_str());
    // kMonoLibraryFileName is joined to "/Mono/" by the preprocessor's literal pasting, so it must
    // stay a macro for a string literal; a variable would not compile here.
    if (!LoadMono(folders, (dataFolder + "/Mono/etc").c_str(), (dataFolder + "/Mono/" kMonoLibraryFileName).c_str(), "",
                  false))
        return false;
    std::error_code error;
    // From here on relative paths resolve inside the data folder. That is why main reads the
    // description and makes the output folder absolute before it calls this function. The
    // error_code form reports a missing folder through the return value below instead of throwing.
    std::filesystem::current_path(dataFolder, error);
    if (error)
        return false;
    // Mono's C interface takes a non-const name, hence the cast. The null means the domain gets no
    // configuration file.
    MonoDomain* domain = mono_domain_create_appdomain(const_cast<char*>("Vorna Child Domain"), nullptr);
    // Without the force flag, mono_domain_set returns false for a domain that is being unloaded.
    if (domain == nullptr || !mono_domain_set(domain, 0))
        return false;
    // Produce can make the manager because main registers its class before calling this function.
    // The cast is unchecked and relies on the class ID matching the type.
    MonoManager* manager = static_cast<MonoManager*>(Object::Produce(CLASS_MonoManager));
    // Positions in this list matter: the engine assembly is 0, a blank entry holds 1, and the
    // game's assemblies follow from 2, so assemblies[0] gets index 2. The check at the end skips
    // index 1 for this reason.
    manager->GetAssemblyNames().push_back("VornaEngine.dll");
    manager->GetAssemblyNames().push_back("");
    for (int i = 0; i < count; ++i)
        manager->GetAssemblyNames().push_back(assemblies[i]);
    // Set before the reload, so the manager can be reached through the context while its
    // assemblies load.
    SetManagerPtrInContext(ManagerContext::kMonoManager, manager);
    s_RunningManager = manager;
    manager->ReloadAssembly(manager->GetAvailableAssemblyMask());
    // Loading is judged by its result: each named assembly must have an image afterwards. The
    // blank entry at 1 has no file behind it and is left out.
    for (int i = 0; i < int(manager->GetAssemblyNames().size()); ++i)
        if (i != 1 && manager->GetAssemblyImage(i) == nullptr)
            return false;
    return true;
}
}

int main(int argc, char** argv)
{
    // Wrong usage exits with 2, while failures later in main exit with 1, so a calling script can
    // tell them apart.
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: %s <description file> <output folder> [<script assembly>...]\n", argv[0]);
        return 2;
    }
    // Opened before StartScriptingRuntime changes the current folder, because argv[1] may be a
    // relative path. Binary mode keeps line ends as they are in the file.
    std::ifstream in(argv[1], std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "cannot read '%s'\n", argv[1]);
        return 1;
    }
    std::ostringstream text;
    // Takes the whole file at once. An empty file leaves the text empty, and Parse then gets an
    // empty string.
    text << in.rdbuf();

    // Records this thread as the main one before the initializers and class setup run.
    Thread::mainThreadId = Thread::GetCurrentThreadID();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    // The managers whose stored fields a data folder sets, in place of their placeholders.
    RegisterPlayerSettingsClass();
    RegisterBuildSettingsClass();
    RegisterResourceManagerClass();
    RegisterTimeManagerClass();
    RegisterInputManagerClass();
    RegisterMonoManagerClass();
    RegisterScriptingClasses();
    RegisterAssetBundleClass();
    RegisterMeshClass();
    RegisterPreloadDataClass();
    RegisterTextureClasses();
    RegisterShaderClasses();
    RegisterProceduralClasses();
    RegisterCameraClass();
    RegisterLightClass();
    RegisterHaloClasses();
    RegisterProjectorClass();
    RegisterFlareClasses();
    RegisterLightProbesClass();
    RegisterLODGroupClass();
    RegisterRenderSettingsClass();
    RegisterSceneSettingsClass();
    RegisterMeshRendererClasses();
    RegisterPhysicsClasses();
    RegisterAnimationClasses();
    RegisterParticleSystemClass();
    RegisterParticleSystemRendererClass();
    RegisterLegacyParticleClasses();
    RegisterAudioManagerClass();
    RegisterAudioClipClass();
    RegisterAudioComponentClasses();
    RegisterTerrainClasses();
    RegisterFontClass();
    RegisterTextMeshClass();
    RegisterGUILayerClasses();
    RegisterNavMeshClasses();
    RegisterNetworkManagerClass();
    RegisterMasterServerInterfaceClass();
    RegisterNetworkViewClass();
    // Comes after the single registrations above, and the class initialization that follows comes
    // after both. A new class belongs above this line, so that it is registered when the
    // initialization runs.
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Vorna::InitializeMessageIdentifiers();
    ManagerContextInitializeClasses();
    Object::CallInitializeClass();
    Vorna::InitializeMessageHandlers();
    // The transfer slots and the converters are installed before the builder makes or stores its
    // first object.
    InstallBaseClassTransferSlots();
    InstallSceneClassTransferSlots();
    RegisterSafeBinaryReadConverters();

    // Shaders parse when they are made and awoken: on the null device, as a batch-mode player would.
    SetGfxDevice(CreateNullGfxDevice());
    // A filler is known by its name string, and each function has the same form: it takes the
    // object and an error string and returns false on failure. The names are registered before
    // Parse and Build run. Renaming one breaks the descriptions that use it.
    RegisterDataFolderFiller("cube", &FillCubeMesh);
    // Registers eleven names in one go: nine heightmaps, three shapes at three sizes, and two
    // splat textures.
    RegisterTerrainFillers();
    RegisterNavMeshFillers();
    RegisterDataFolderFiller("cursorPattern", &FillCursorPatternTexture);
    RegisterDataFolderFiller("solidWhite", &FillSolidWhiteTexture);
    RegisterDataFolderFiller("gameSkinTexture", &FillGameSkinTexture);
    RegisterDataFolderFiller("diffuseShader", &FillDiffuseShader);
    RegisterDataFolderFiller("depthTextureShader", &FillDepthTextureShader);
    RegisterDataFolderFiller("depthNormalTextureShader", &FillDepthNormalTextureShader);
    RegisterDataFolderFiller("skyboxCubedShader", &FillSkyboxCubedShader);
    RegisterDataFolderFiller("splatFirstPassShader", &FillSplatFirstPassShader);
    RegisterDataFolderFiller("splatAddPassShader", &FillSplatAddPassShader);
    RegisterDataFolderFiller("detailBillboardShader", &FillDetailBillboardShader);
    RegisterDataFolderFiller("detailVertexLitShader", &FillDetailVertexLitShader);
    RegisterDataFolderFiller("detailGrassShader", &FillDetailGrassShader);
    RegisterDataFolderFiller("treeShader", &FillTreeShader);
    RegisterDataFolderFiller("treeImposterShader", &FillTreeImposterShader);
    RegisterDataFolderFiller("billboardTreeShader", &FillBillboardTreeShader);
    RegisterDataFolderFiller("softCookie", &FillSoftSpotCookie);
    RegisterDataFolderFiller("builtinDynamicFont", &FillBuiltinDynamicFont);
    RegisterDataFolderFiller("fontTexture", &FillFontTexture);
    RegisterDataFolderFiller("proceduralQuadPackage", &FillProceduralQuadPackage);
    RegisterDataFolderFiller("proceduralQuadMaterial", &FillProceduralQuadMaterial);
    RegisterDataFolderFiller("skinnedStrip", &FillSkinnedStripMesh);
    RegisterDataFolderFiller("animationClip", &FillAnimationClip);
    RegisterDataFolderFiller("audioClip", &FillAudioClip);
    RegisterDataFolderFiller("lowToneClip", &FillLowToneClip);
    RegisterDataFolderFiller("highToneClip", &FillHighToneClip);
    RegisterDataFolderFiller("beepClip", &FillBeepClip);
    RegisterDataFolderFiller("movieClip", &FillMovieClip);
    RegisterDataFolderFiller("locomotionController", &FillLocomotionController);
    RegisterDataFolderFiller("idleSwayClip", &FillIdleSwayClip);
    RegisterDataFolderFiller("moveSwayClip", &FillMoveSwayClip);
    RegisterDataFolderFiller("swayController", &FillSwayController);
    RegisterDataFolderFiller("blendTreeController", &FillBlendTreeController);
    RegisterDataFolderFiller("humanoidStepClip", &FillHumanoidStepClip);
    RegisterDataFolderFiller("humanoidStepController", &FillHumanoidStepController);
    RegisterDataFolderFiller("humanoidAvatar", &FillHumanoidAvatar);
    RegisterDataFolderFiller("genericAvatar", &FillGenericAvatar);
    RegisterDataFolderFiller("boxAvatar", &FillBoxAvatar);
    RegisterDataFolderFiller("wallOcclusion", &FillWallOcclusionData);
    RegisterDataFolderFiller("showcaseWallOcclusion", &FillShowcaseWallOcclusion);
    RegisterDataFolderFiller("showcaseLightProbes", &FillShowcaseLightProbes);
    RegisterDataFolderFiller("showcaseLightmap", &FillShowcaseLightmap);
    RegisterDataFolderFiller("showcaseCubemap", &FillShowcaseCubemap);
    RegisterDataFolderFiller("showcaseFlareAtlas", &FillShowcaseFlareAtlas);
    RegisterDataFolderFiller("showcaseFlare", &FillShowcaseFlare);
    RegisterDataFolderFiller("blitCopyShader", &FillBlitCopyShader);
    RegisterDataFolderFiller("prePassLightingShader", &FillPrePassLightingShader);
    RegisterDataFolderFiller("prePassCollectShadowsShader", &FillPrePassCollectShadowsShader);
    RegisterDataFolderFiller("combineDepthNormalsShader", &FillCombineDepthNormalsShader);
    RegisterDataFolderFiller("shadowBlurShader", &FillShadowBlurShader);
    RegisterDataFolderFiller("shadowBlurRotatedShader", &FillShadowBlurRotatedShader);
    std::error_code absoluteError;
    // Must happen before the runtime starts, as that moves the current folder into the output
    // folder. A relative "out" resolved afterwards would point at "out/out".
    const std::string folder = std::filesystem::absolute(argv[2], absoluteError).string();
    // The arguments after the first two are assemblies: "tool desc out A.dll B.dll" has argc 5 and
    // passes 2 names. With none, the managed runtime is not started and s_RunningManager stays
    // null.
    if (argc > 3 && !StartScriptingRuntime(folder, argc - 3, argv + 3))
    {
        std::fprintf(stderr, "%s: the managed runtime of '%s' could not load the script assemblies\n", argv[1], argv[2]);
        return 1;
    }
    DataFolderBuilder builder;
    // The callbacks are set before Build, which makes the objects. The first one undoes the
    // takeover of the common scripting classes by a described script manager, so the running
    // manager owns them again.
    builder.SetObjectsMadeCallback(&RestoreRunningScriptManager);
    builder.SetObjectsFilledCallback(&SetUsesOnMouseEvents);
    builder.SetBundleFillCallback(&FillShowcaseBundle);
    // Installed after the setup above, so the count covers what is logged while the description is
    // parsed and built.
    SetConsoleOutputCallback(&CountUnresolvedShaderDependencies);
    std::string error;
    // Build runs only if Parse succeeded, and whichever fails leaves its message in the shared
    // error string. The absolute folder is passed because the current folder may have changed.
    if (!builder.Parse(text.str(), error) || !builder.Build(folder, error))
    {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    // The tool parses each shader as it writes it, one at a time and without the level's table of
    // shader names, so a shader's dependency on another of the description is not found here. The
    // player loads that table with the level and finds them by name.
    if (s_UnresolvedShaderDependencies > 0)
        std::printf("%s: the %d shader dependency line(s) above that end \"not found\" are expected: the tool parses each "
                    "shader before the level's shader names are known; the player finds the dependencies by name when it "
                    "loads the data folder.\n",
                    argv[1], s_UnresolvedShaderDependencies);
    // Unresolved shader dependencies do not affect the exit code; they are only reported above.
    return 0;
}

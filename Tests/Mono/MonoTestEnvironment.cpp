/*
 * Starts the Mono runtime once for the whole test program and gives tests a place to run managed
 * code in. A global test environment gathers the internal calls and loads the runtime before the
 * first test. On top of that, ScopedChildDomain makes a child domain current for its lifetime, and
 * ScriptWorld adds a temporary game folder, a script manager and helpers that make scripts and
 * game objects. The ScriptHooks functions are the native side of calls from the managed test
 * scripts, and what those scripts log collects in one shared list. Engine classes have to be
 * registered before any object is produced, which ScriptWorld sees to itself.
 */
#include "Tests/Mono/MonoTestEnvironment.h"

#include <gtest/gtest.h>
#include "InternalCallProbeBindings.gen.h"
#include "ScriptHooksBindings.gen.h"
#include "AnimationProbeBindings.gen.h"
#include "ConventionProbeBindings.gen.h"
#include "GameLogBindings.gen.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/InternalCallRegistry.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Serialize/TransferFunctions/SceneClassTransfers.h"
#include "Runtime/ExportGenerated/StandalonePlayer/Subsystems/SubsystemInternalCalls.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Mono/MonoDomainStartup.h"
#include "Runtime/Mono/MonoInternalCalls.h"
#include "Runtime/ExportGenerated/StandalonePlayer/Subsystems/SubsystemInternalCalls.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Shaders/RegisterShaderClasses.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Kept after the start so that tests can look at the start-up messages through MonoStartupLog.
std::string gStartupLog;

// The master table's slot without engine calls, and the tests' calls gathered into it.
const int kEmptyInternalCallTable = 36;
// The master table gets raw pointers into these two vectors, so they have to live as long as the
// runtime uses the table, and nothing may be added after it is set, since growing could move their
// storage.
std::vector<const char*> s_TestCallNames;
std::vector<const void*> s_TestCallFunctions;

class MonoEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        LogCapture capture;
        InstallMonoDomainStartup();
        // The runtime's start-up registers every installed table; the tests' own share the
        // master table's one slot that the engine leaves empty.
        InstallScriptingInternalCalls();
        InstallSubsystemInternalCalls();
        // The tests' tables are joined into one, because a single slot is free for them. Each
        // table ends at its first null name, and names and functions are added in pairs to keep
        // their indices in step.
        for (const InternalCallTable& table : { GetConventionProbeBindingsTable(), GetScriptHooksBindingsTable(),
                                                GetInternalCallProbeBindingsTable(), GetGameLogBindingsTable(),
                                                GetAnimationProbeBindingsTable() })
            for (int i = 0; table.names[i] != nullptr; ++i)
            {
                s_TestCallNames.push_back(table.names[i]);
                s_TestCallFunctions.push_back(table.functions[i]);
            }
        // The joined table needs the same null name at its end. The functions need no such mark,
        // because a reader stops at the name.
        s_TestCallNames.push_back(nullptr);
        SetInternalCallTable(kEmptyInternalCallTable, { s_TestCallNames.data(), s_TestCallFunctions.data() });
        std::string data = MonoTestDataFolder();
        MonoPathList folders;
        folders.push_back((data + "/Managed").c_str());
        folders.push_back((data + "/Mono/lib").c_str());
        // The library name is joined to the literal before it by the compiler, so
        // kMonoLibraryFileName has to be a macro for a string literal.
        bool loaded = LoadMono(folders, (data + "/Mono/etc").c_str(), (data + "/Mono/" kMonoLibraryFileName).c_str(),
                               "", false);
        // Stored before the assertion, which leaves SetUp when it fails; the log is then still
        // there for MonoStartupLog.
        gStartupLog = capture.Text();
        ASSERT_TRUE(loaded) << gStartupLog;
    }
};

// The environment is registered while globals are initialised, before the tests are run, so main
// needs no code for it. The test framework owns the object and deletes it.
testing::Environment* const gMonoEnvironment = testing::AddGlobalTestEnvironment(new MonoEnvironment);
}

const std::string& MonoStartupLog() { return gStartupLog; }

std::string MonoTestDataFolder() { return VORNA_MONO_TEST_DATA; }

ScopedChildDomain::ScopedChildDomain()
{
    domain = mono_domain_create_appdomain(const_cast<char*>("Vorna Child Domain"), nullptr);
    // The new domain becomes current before the assemblies are opened and stays so until the
    // destructor, so managed code that a test runs in between runs in this domain.
    mono_domain_set(domain, 0);
    std::string managed = MonoTestDataFolder() + "/Managed/";
    MonoAssembly* engine = mono_domain_assembly_open(domain, (managed + "VornaEngine.dll").c_str());
    MonoAssembly* tests = mono_domain_assembly_open(domain, (managed + "VornaTests.dll").c_str());
    // An assembly that cannot be opened leaves its image null instead of failing here. TestMethod
    // and FindClass check for that and then find nothing.
    engineImage = engine ? mono_assembly_get_image(engine) : nullptr;
    testImage = tests ? mono_assembly_get_image(tests) : nullptr;
}

ScopedChildDomain::~ScopedChildDomain()
{
    // The thread has to leave the domain before the domain is unloaded, so the root domain becomes
    // current first.
    mono_domain_set(mono_get_root_domain(), 0);
    mono_domain_unload(domain);
}

// The -1 accepts any number of parameters, so an overloaded name does not say which overload comes
// back. The result is null if the image, the class or the method cannot be found.
MonoMethod* ScopedChildDomain::TestMethod(const char* className, const char* method) const
{
    MonoClass* klass = testImage ? mono_class_from_name(testImage, "VornaTests", className) : nullptr;
    return klass ? mono_class_get_method_from_name(klass, method, -1) : nullptr;
}

// The tables are filled with classes and methods from the child's engine image. Declare this
// object after its child domain, so that it is destroyed first and the tables are cleared before
// the domain is unloaded.
ScopedScriptingTables::ScopedScriptingTables(const ScopedChildDomain& child) : child(child)
{
    FillCommonScriptingClasses(types, methods, child.engineImage);
}

ScopedScriptingTables::~ScopedScriptingTables()
{
    ClearCommonScriptingClasses();
}

// The images are searched in the order corlib, engine, tests and the first hit wins, so a test
// class that shares its full name with a corlib class is not reached. Images that did not load are
// skipped.
MonoClass* ScopedScriptingTables::FindClass(const char* name, const char* nameSpace)
{
    for (MonoImage* image : { mono_get_corlib(), child.engineImage, child.testImage })
        if (MonoClass* klass = image ? mono_class_from_name(image, nameSpace, name) : nullptr)
            return klass;
    return nullptr;
}

// ---- the scripting world

#include <unistd.h>
#include <set>
#include <filesystem>
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ObjectPlayerLoopServices.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptingServices.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Graphics/RegisterTextureClasses.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/OcclusionArea.h"
#include "Runtime/Camera/OcclusionPortal.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/Terrain/TerrainData.h"

namespace fs = std::filesystem;

// The list is created on first use and shared by the whole program. Each new ScriptWorld empties
// it, so copy the entries if they are needed beyond the next world.
std::vector<std::string>& ScriptLog()
{
    static std::vector<std::string> s_Log;
    return s_Log;
}

void ScriptHooks_Log(ICallString text)
{
    ScriptLog().push_back(text.AsUTF8().c_str());
}

void ScriptHooks_DestroyImmediate(MonoObject* target)
{
    DestroyObjectImmediate(ScriptingObjectToObjectOfClass(target, CLASS_Object));
}

// Destroys the whole game object, and with it the behaviour that made the call. An object that
// does not map to a native component is ignored.
void ScriptHooks_DestroyGameObjectOf(MonoObject* behaviour)
{
    if (Vorna::Component* c = static_cast<Vorna::Component*>(ScriptingObjectToObjectOfClass(behaviour, CLASS_Component)))
        DestroyObjectImmediate(c->GetGameObjectPtr());
}

void EnsureScriptingWorldClasses()
{
    static bool entered = false;
    if (entered)
        return;
    // Set before the work begins, so a call that comes back here during registration returns at
    // once instead of registering everything twice.
    entered = true;
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    RegisterMonoManagerClass();
    RegisterScriptingClasses();
    RegisterAssetBundleClass();
    RegisterResourceManagerClass();
    RegisterTimeManagerClass();
    RegisterInputManagerClass();
    RegisterPlayerSettingsClass();
    RegisterBuildSettingsClass();
    RegisterTextureClasses();
    RegisterShaderClasses();
    RegisterMeshClass();
    RegisterCameraClass();
    RegisterLightClass();
    RegisterRenderManagerClass();
    RegisterMeshRendererClasses();
    RegisterPhysicsClasses();
    RegisterFontClass();
    RegisterTerrainClasses();
    RegisterAnimationClasses();
    RegisterAudioManagerClass();
    RegisterAudioClipClass();
    RegisterAudioComponentClasses();
    RegisterParticleSystemClass();
    RegisterParticleSystemRendererClass();
    RegisterLegacyParticleClasses();
    RegisterProjectorClass();
    RegisterFlareClasses();
    RegisterLightProbesClass();
    RegisterSkyboxClass();
    RegisterOcclusionPortalClass();
    RegisterOcclusionAreaClass();
    RegisterLODGroupClass();
    RegisterTextMeshClass();
    RegisterGUILayerClasses();
    RegisterNetworkManagerClass();
    RegisterMasterServerInterfaceClass();
    RegisterNetworkViewClass();
    RegisterAllClasses();
    // Initialisation goes over the classes registered by now, so a registration call for a new
    // class belongs above this line.
    Object::InitializeAllClasses();
    InstallBaseClassTransferSlots();
    // As the player does: the scene classes' own slots (Transform fields in type trees).
    InstallSceneClassTransferSlots();
    Vorna::InitializeMessageIdentifiers();
    ManagerContextInitializeClasses();
    Object::CallInitializeClass();
    Vorna::InitializeMessageHandlers();
    InstallScriptingServices();
    InstallObjectPlayerLoopServices();
}

ScriptWorld::ScriptWorld()
{
    EnsureScriptingWorldClasses();
    // Entries left by an earlier world would otherwise be counted as this one's.
    ScriptLog().clear();
    // This has to be a writable array, because mkdtemp replaces the six X characters in place with
    // the name it chose. If it fails, the constructor returns early, and the destructor tests the
    // members before it uses them.
    char pattern[] = "/tmp/VornaScriptWorldXXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return;
    folder = (fs::path(pattern) / "Game_Data").string();
    fs::create_directories(fs::path(folder) / "Managed");
    // With the scripts' symbols, so managed stack traces name the scripts' files and lines
    // (the engine's frames stay without a place, as for a player whose engine has no symbols).
    for (const char* name : { "VornaEngine.dll", "VornaTests.dll", "VornaTests.dll.mdb" })
        if (fs::exists(fs::path(MonoTestDataFolder()) / "Managed" / name))
            fs::copy_file(fs::path(MonoTestDataFolder()) / "Managed" / name, fs::path(folder) / "Managed" / name);
    // The current directory belongs to the whole process, so the old one is kept for the
    // destructor to restore, and two worlds should not overlap.
    m_PreviousDirectory = fs::current_path().string();
    fs::current_path(folder);
    m_Domain = mono_domain_create_appdomain(const_cast<char*>("Vorna Child Domain"), nullptr);
    mono_domain_set(m_Domain, 0);
    manager = static_cast<MonoManager*>(Object::Produce(CLASS_MonoManager));
    manager->GetAssemblyNames().push_back("VornaEngine.dll");
    manager->GetAssemblyNames().push_back("");
    manager->GetAssemblyNames().push_back("VornaTests.dll");
    // The assembly names are entered and the files copied before this point, because the reload
    // works from both.
    manager->ReloadAssembly(manager->GetAvailableAssemblyMask());
    DelayedCallManager* calls = static_cast<DelayedCallManager*>(Object::Produce(CLASS_DelayedCallManager));
    // Producing the manager does not make it the current one; this context slot does, and the
    // destructor finds the manager again through it.
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, calls);
}

// Teardown runs against the order of construction. Script objects go first, while the managers and
// the domain they may use still exist; then the managers, the domain, and last the folder.
ScriptWorld::~ScriptWorld()
{
    DestroyAll();
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
    {
        // The slot is emptied before the object is destroyed, so nobody can fetch a pointer to a
        // dead manager in between.
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, nullptr);
        DestroySingleObject(calls);
    }
    if (manager != nullptr)
        DestroySingleObject(manager);
    mono_domain_set(mono_get_root_domain(), 0);
    if (m_Domain != nullptr)
        mono_domain_unload(m_Domain);
    // The process leaves the folder before it is deleted.
    if (!m_PreviousDirectory.empty())
        fs::current_path(m_PreviousDirectory);
    // The folder member names Game_Data inside the directory made by mkdtemp, so its parent is
    // removed. For /tmp/VornaScriptWorldab12cd/Game_Data that is /tmp/VornaScriptWorldab12cd with
    // all its contents.
    if (!folder.empty())
        fs::remove_all(fs::path(folder).parent_path());
}

// The names are set before the script awakens, because awakening settles which class it stands
// for. Registering it with the manager is what lets FindMonoScriptByClassName and the other
// lookups find it.
MonoScript* ScriptWorld::MakeScript(const char* className, int executionOrder, const char* nameSpace)
{
    MonoScript* script = static_cast<MonoScript*>(Object::Produce(CLASS_MonoScript));
    script->Reset();
    script->SetName(className);
    script->SetNames(className, nameSpace, "VornaTests.dll");
    script->SetExecutionOrder(executionOrder);
    manager->RegisterScript(PPtr<MonoScript>(script));
    script->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    objects.push_back(script->GetInstanceID());
    return script;
}

Vorna::GameObject* ScriptWorld::MakeGameObject(const char* name, bool activate)
{
    Vorna::GameObject* go = static_cast<Vorna::GameObject*>(Object::Produce(CLASS_GameObject));
    go->Reset();
    Transform* transform = static_cast<Transform*>(Object::Produce(CLASS_Transform));
    transform->Reset();
    // The transform joins before the game object awakens, so no script ever meets a game object
    // without one.
    go->AddComponentInternal(transform);
    go->SetName(name);
    go->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    if (activate)
        go->Activate();
    objects.push_back(go->GetInstanceID());
    return go;
}

// Returns null if the script destroyed its own behaviour while it was being added, so check the
// result before using it. The behaviour is not put on the world's list, since it goes away with
// its game object.
MonoBehaviour* ScriptWorld::AddBehaviour(Vorna::GameObject& go, MonoScript* script, bool enabled)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Object::Produce(CLASS_MonoBehaviour));
    behaviour->Reset();
    // Stored before the behaviour joins its game object, as loading stores it.
    behaviour->SetEnabled(enabled);
    // The ID is read while the behaviour surely exists. After SetScript the pointer may be
    // dangling, and only a lookup by ID can tell.
    const int instanceID = behaviour->GetInstanceID();
    go.AddComponentInternal(behaviour);
    // The script's Awake (run here on an active game object, or by the awakening) may
    // destroy the behaviour.
    behaviour->SetScript(PPtr<MonoScript>(script));
    if (Object::IDToPointer(instanceID) == nullptr)
        return nullptr;
    behaviour->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    // Awakening may run the script's code as well, so the lookup is repeated before the pointer is
    // handed out.
    return Object::IDToPointer(instanceID) != nullptr ? behaviour : nullptr;
}

void ScriptWorld::DestroyAll()
{
    // The newest objects go first. With three entries the loop visits 2, 1 and 0, and with none it
    // ends at once without using the wrapped index. The list holds IDs rather than pointers, so
    // objects that a test or another object's destruction already removed are skipped.
    for (size_t i = objects.size(); i-- > 0;)
        if (Object* object = Object::IDToPointer(objects[i]))
            DestroyObjectImmediate(object);
    objects.clear();
}

void ScriptWorld::UnloadFiles(const std::vector<const char*>& names)
{
    for (const char* name : names)
    {
        // The IDs are collected before anything is destroyed, and each is looked up again just
        // before its turn, because destroying one object may take others with it.
        std::set<int> loaded;
        GetPersistentManager().GetLoadedInstanceIDsAtPath(EngineString(name), loaded);
        for (int id : loaded)
            if (Object* object = Object::IDToPointer(id))
                DestroySingleObject(object);
        // The stream is closed only after the objects loaded from it are gone.
        GetPersistentManager().UnloadStream(EngineString(name));
    }
}

// Lets a managed script add another script to its own game object. Only classes that already have
// a MonoScript can be named, for example through MakeScript. An unknown name or a behaviour
// without a game object does nothing and reports nothing.
void ScriptHooks_AddScript(MonoObject* behaviour, ICallString className)
{
    Vorna::Component* owner = static_cast<Vorna::Component*>(ScriptingObjectToObjectOfClass(behaviour, CLASS_Component));
    MonoScript* script = FindMonoScriptByClassName(className.AsUTF8().c_str());
    if (owner == nullptr || owner->GetGameObjectPtr() == nullptr || script == nullptr)
        return;
    MonoBehaviour* added = static_cast<MonoBehaviour*>(Object::Produce(CLASS_MonoBehaviour));
    added->Reset();
    // Set before the behaviour joins the game object, in the same order as in AddBehaviour.
    added->SetEnabled(true);
    owner->GetGameObjectPtr()->AddComponentInternal(added);
    added->SetScript(PPtr<MonoScript>(script));
    added->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

/*
 * Brings up the engine's object system and Mono once per process, then offers helpers that look up
 * benchmark classes, build scripted objects and time script methods. StartBenchmarkRuntime has to
 * come first: it registers and initializes the classes, installs the internal calls, loads Mono
 * and finally loads the assemblies. The file-level manager pointer records its success and is what
 * the class lookup goes through. A script from MakeBenchmarkScript can be handed to
 * MakeBenchmarkBehaviour, while InvokeBenchmarkLoop works on any static method found through a
 * looked-up class.
 */
#include "Benchmarks/Mono/MonoBenchmarkRuntime.h"

#include <unistd.h>
#include <benchmark/benchmark.h>
#include <string>
#include "BenchmarkProbeBindings.gen.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/InternalCallRegistry.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/ExportGenerated/StandalonePlayer/Subsystems/SubsystemInternalCalls.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Mono/MonoDomainStartup.h"
#include "Runtime/Mono/MonoInternalCalls.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoScriptingServices.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/NavMesh/NavMesh.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
// Stays null until every start step has succeeded, so it doubles as the success flag for later
// calls.
MonoManager* gManager = nullptr;
}

bool StartBenchmarkRuntime()
{
    static bool started = false;
    if (started)
        return gManager != nullptr;
    // Set before the work begins, so there is one attempt per process: if LoadMono fails, the
    // first call returns false and later calls find gManager null and return false without trying
    // again.
    started = true;
    const std::string data = VORNA_MONO_BENCHMARK_DATA;
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    // A class that a new benchmark needs belongs in this block of registrations, ahead of
    // InitializeAllClasses below.
    RegisterMonoManagerClass();
    RegisterScriptingClasses();
    RegisterTimeManagerClass();
    RegisterInputManagerClass();
    RegisterResourceManagerClass();
    RegisterCameraClass();
    RegisterRenderManagerClass();
    RegisterMeshClass();
    RegisterPhysicsClasses();
    RegisterTerrainClasses();
    RegisterNavMeshClasses();
    RegisterParticleSystemClass();
    RegisterParticleSystemRendererClass();
    RegisterNetworkManagerClass();
    RegisterMasterServerInterfaceClass();
    RegisterNetworkViewClass();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    InstallBaseClassTransferSlots();
    Vorna::InitializeMessageIdentifiers();
    ManagerContextInitializeClasses();
    Object::CallInitializeClass();
    Vorna::InitializeMessageHandlers();
    InstallScriptingServices();
    InstallScriptingInternalCalls();
    InstallSubsystemInternalCalls();
    // The benchmarks' own call in the master table's slot without engine calls.
    SetInternalCallTable(36, GetBenchmarkProbeBindingsTable());
    InstallMonoDomainStartup();
    MonoPathList folders;
    folders.push_back((data + "/Managed").c_str());
    folders.push_back((data + "/Mono/lib").c_str());
    // The library name is joined to "/Mono/" as adjacent string literals, so kMonoLibraryFileName
    // must be a macro that expands to a literal, not a variable.
    if (!LoadMono(folders, (data + "/Mono/etc").c_str(), (data + "/Mono/" kMonoLibraryFileName).c_str(), "", false))
        return false;
    // The manager loads "Managed/<name>" relative to the data folder.
    if (chdir(data.c_str()) != 0)
        return false;
    // From here on the process stays in the data folder, so relative paths used by any later
    // benchmark resolve against it.
    MonoManager* manager = static_cast<MonoManager*>(Object::Produce(CLASS_MonoManager));
    // Positions in this list matter: GetBenchmarkClass fetches its image by the index
    // kFirstGameAssembly, so the benchmark assembly must keep the place that index refers to.
    manager->GetAssemblyNames().push_back("VornaEngine.dll");
    manager->GetAssemblyNames().push_back("");
    manager->GetAssemblyNames().push_back("VornaBenchmarks.dll");
    if (manager->ReloadAssembly(manager->GetAvailableAssemblyMask()) != MonoManager::kAssembliesLoaded)
        return false;
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, Object::Produce(CLASS_DelayedCallManager));
    // Published last, so a return at any step above leaves it null and the runtime counts as not
    // started.
    gManager = manager;
    return true;
}

// Call only after StartBenchmarkRuntime has returned true, as the pointer is dereferenced without
// a check.
MonoManager& GetBenchmarkMonoManager()
{
    return *gManager;
}

// Returns null, not an error, when the runtime is not up, the assembly has no image or the class
// is absent, so callers can chain lookups and test once.
MonoClass* GetBenchmarkClass(const char* name)
{
    MonoImage* image = gManager != nullptr ? gManager->GetAssemblyImage(MonoManager::kFirstGameAssembly) : nullptr;
    return image != nullptr ? mono_class_from_name(image, "VornaBenchmarks", name) : nullptr;
}

MonoScript* MakeBenchmarkScript(const char* className)
{
    MonoScript* script = static_cast<MonoScript*>(Object::Produce(CLASS_MonoScript));
    script->Reset();
    // The names must be in place before AwakeFromLoad, because the script type tested afterwards
    // depends on the class they identify.
    script->SetNames(className, "VornaBenchmarks", "VornaBenchmarks.dll");
    script->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return script->GetScriptType() == kScriptTypeMonoBehaviourDerived ? script : nullptr;
}

MonoBehaviour* MakeBenchmarkBehaviour(MonoScript& script)
{
    Vorna::GameObject* go = static_cast<Vorna::GameObject*>(Object::Produce(CLASS_GameObject));
    go->Reset();
    Transform* transform = static_cast<Transform*>(Object::Produce(CLASS_Transform));
    transform->Reset();
    go->AddComponentInternal(transform);
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Object::Produce(CLASS_MonoBehaviour));
    behaviour->Reset();
    behaviour->SetEnabled(true);
    go->AddComponentInternal(behaviour);
    // The script is set once the behaviour sits on a game object that already has its Transform;
    // waking and activating come last, when the object is complete.
    behaviour->SetScript(PPtr<MonoScript>(&script));
    go->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    go->Activate();
    return behaviour;
}

void InvokeBenchmarkLoop(benchmark::State& state, MonoMethod* method, void** arguments)
{
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(mono_runtime_invoke(method, nullptr, arguments, &exception));
        // SkipWithError marks the run as failed but does not leave the loop, hence the return. The
        // caller gets no result and carries on with its own cleanup.
        if (exception != nullptr)
            return state.SkipWithError("the loop raised");
    }
}

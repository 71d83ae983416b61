// Network.Instantiate of a prefab with one network view on a running server (no players), 100
// calls a loop, from C# through the binding against NetworkManager::Instantiate called from C++.
// The clones and their buffered instantiation calls are removed between loops, outside the timing.
#include <benchmark/benchmark.h>
#include "Benchmarks/Mono/MonoBenchmarkRuntime.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

namespace NetworkBindingBenchmarks
{
namespace
{
const int kInstantiationsPerLoop = 100;

// One instance is shared by both benchmarks and kept for the life of the process.
struct InstantiateWorld
{
    NetworkManager* manager = nullptr;
    Vorna::GameObject* prefab = nullptr;
};

// A server and its prefab, made once.
InstantiateWorld* GetInstantiateWorld()
{
    static InstantiateWorld* s_World = nullptr;
    if (s_World != nullptr || !StartBenchmarkRuntime())
        return s_World;
    InstantiateWorld* world = new InstantiateWorld;
    world->manager = CreateObjectFromCode<NetworkManager>();
    // The manager is made current before the server starts, so engine code that asks the context
    // for the network manager finds this one.
    SetManagerPtrInContext(ManagerContext::kNetworkManager, world->manager);
    if (world->manager->InitializeServer(0, 0, false) != 0)
        return nullptr;
    world->prefab = &CreateGameObject("NetworkPrefab", {"Transform", "NetworkView"});
    // Gives the manager a single entry that ties a GUID to the prefab, the one object both
    // benchmarks instantiate.
    NetworkManager::AssetToPrefab map;
    map[GUID{{7, 7, 7, 7}}] = world->prefab;
    world->manager->SetAssetToPrefab(map);
    // Stored only after the server runs and the prefab is mapped, so a caller never receives a
    // half-built world.
    s_World = world;
    return s_World;
}

// Destroys every clone (every view's game object but the prefab's) and the buffered calls.
void RemoveClones(InstantiateWorld& world)
{
    // Works in two passes. Destroying a clone takes its view away as well, which could unlink the
    // very node the walk stands on, so the first pass only collects instance IDs.
    std::vector<int> clones;
    List& views = world.manager->GetAllNetworkViews();
    for (ListNode* node = views.front(); node != views.end(); node = node->GetNext())
    {
        // The cast relies on this list holding nothing but NetworkViewListNode entries.
        Vorna::GameObject& go = static_cast<NetworkViewListNode*>(node)->GetView()->GetGameObject();
        if (&go != world.prefab)
            clones.push_back(go.GetInstanceID());
    }
    // Each ID is looked up again before use, so an object that is already gone, such as one listed
    // twice because it had two views, is skipped.
    for (int id : clones)
        if (Object* go = Object::IDToPointer(id))
            DestroyObjectImmediate(static_cast<Vorna::GameObject*>(go));
    // Without this the buffered calls would add up from loop to loop, and later iterations would
    // run against an ever longer buffer.
    world.manager->RemoveRPCs(-1, NetworkViewID::GetUnassignedViewID(), 0xFFFFFFFFu);
}

void BM_NetworkInstantiateFromScript(benchmark::State& state)
{
    // Also starts the runtime, so a null world covers a failed start as well as a server that did
    // not come up.
    InstantiateWorld* world = GetInstantiateWorld();
    MonoClass* loops = world != nullptr ? GetBenchmarkClass("NetworkLoops") : nullptr;
    MonoMethod* loop = loops != nullptr ? mono_class_get_method_from_name(loops, "Instantiate", 2) : nullptr;
    if (loop == nullptr)
        return state.SkipWithError("runtime did not start");
    MonoObject* prefab = ObjectToScriptingObjectImpl2(world->prefab);
    int count = kInstantiationsPerLoop;
    void* arguments[] = { prefab, &count };
    // InvokeBenchmarkLoop does not fit here: the result has to be checked and the clones removed
    // after each call.
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        MonoObject* made = mono_runtime_invoke(loop, nullptr, arguments, &exception);
        // The order of the tests matters: the result is unboxed only when nothing was raised and
        // an object came back. The script returns its count as a boxed int, so 99 clones out of
        // 100 end the benchmark with an error.
        if (exception != nullptr || made == nullptr || *static_cast<int*>(mono_object_unbox(made)) != kInstantiationsPerLoop)
            return state.SkipWithError("the script did not instantiate every clone");
        // Removal runs with the clock stopped, so the figure covers instantiation alone and each
        // iteration starts with just the prefab's view.
        state.PauseTiming();
        RemoveClones(*world);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kInstantiationsPerLoop);
}
BENCHMARK(BM_NetworkInstantiateFromScript)->Unit(benchmark::kMicrosecond);

void BM_NetworkInstantiateNative(benchmark::State& state)
{
    InstantiateWorld* world = GetInstantiateWorld();
    if (world == nullptr)
        return state.SkipWithError("runtime did not start");
    const Quaternionf rotation = Quaternionf::identity();
    for (auto _ : state)
    {
        int made = 0;
        // Counts the non-null results, so one failed clone makes the total fall short of 100 and
        // stops the run below. The x position equals i, which spreads the clones from 0 to 99.
        for (int i = 0; i < kInstantiationsPerLoop; ++i)
            made += world->manager->Instantiate(*world->prefab, Vector3f(float(i), 0, 0), rotation, 0) != nullptr ? 1 : 0;
        if (made != kInstantiationsPerLoop)
            return state.SkipWithError("not every clone was made");
        state.PauseTiming();
        RemoveClones(*world);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kInstantiationsPerLoop);
}
BENCHMARK(BM_NetworkInstantiateNative)->Unit(benchmark::kMicrosecond);
}  // namespace
}  // namespace NetworkBindingBenchmarks

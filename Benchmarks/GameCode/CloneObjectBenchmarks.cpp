// Cloning a hierarchy of 1000 game objects (each with a Transform, ten children
// per node) against building the same hierarchy from code: the ratio is what
// serializing, remapping and awakening cost on top of producing the objects.
#include <benchmark/benchmark.h>
#include <vector>
#include "Benchmarks/BaseClasses/SceneBenchmarkSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/CloneObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/TransferFunctions/SceneClassTransfers.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
const int kObjectCount = 1000;

// Both benchmarks call this first, and the library may enter a benchmark function more than once
// while it settles the iteration count. The flag lets the initializations and transfer slots run
// on the first call and turns later calls into no-ops.
void StartUp()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    SceneBenchmarkStartUp();
    InstallBaseClassTransferSlots();
    InstallSceneClassTransferSlots();
}

// The order matters: the Transform is added and linked to its parent before either object awakes,
// so AwakeFromLoad runs on a node already in its place. The game object awakes before its
// Transform. A null parent makes a root.
Vorna::GameObject* MakeNode(Transform* parent)
{
    Vorna::GameObject* go = static_cast<Vorna::GameObject*>(Object::Produce(CLASS_GameObject));
    go->Reset();
    go->SetName("Node");
    Transform* t = static_cast<Transform*>(Object::Produce(CLASS_Transform));
    t->Reset();
    Vorna::GameObject::AddComponentInternal(*go, *t);
    if (parent != nullptr)
    {
        // The link is written by hand in both directions, the child's parent and the parent's
        // child list. BuildHierarchy depends on both being set here, as it does no linking of its
        // own.
        t->SetParentInternal(parent);
        parent->GetChildrenInternal().push_back(ImmediatePtr<Transform>(t));
    }
    go->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    t->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return go;
}

// Breadth first, ten children per node, kObjectCount game objects in all.
Vorna::GameObject* BuildHierarchy()
{
    // The vector serves as the breadth-first queue: nodes are appended at the end while parent
    // walks from the front. Node 0 gets nodes 1 to 10, node 1 gets 11 to 20, and node 99 gets the
    // last nine, 991 to 999.
    std::vector<Transform*> nodes;
    Vorna::GameObject* root = MakeNode(nullptr);
    nodes.push_back(root->QueryComponent<Transform>());
    for (size_t parent = 0; nodes.size() < size_t(kObjectCount); ++parent)
        for (int c = 0; c < 10 && nodes.size() < size_t(kObjectCount); ++c)
            nodes.push_back(MakeNode(nodes[parent])->QueryComponent<Transform>());
    return root;
}

void BM_BuildHierarchyFromCode(benchmark::State& state)
{
    StartUp();
    for (auto _ : state)
    {
        Vorna::GameObject* root = BuildHierarchy();
        // Destruction is kept out of the time but done every iteration, so hierarchies do not pile
        // up in memory.
        state.PauseTiming();
        DestroyGameObjectHierarchy(*root);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}

void BM_CloneHierarchy(benchmark::State& state)
{
    StartUp();
    Vorna::GameObject* source = BuildHierarchy();
    for (auto _ : state)
    {
        Object* copy = CloneSingleObject(*source);
        benchmark::DoNotOptimize(copy);
        state.PauseTiming();
        DestroyGameObjectHierarchy(*static_cast<Vorna::GameObject*>(copy));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
    // The source is built once, outside the loop, and must outlive every clone made from it.
    DestroyGameObjectHierarchy(*source);
}
}

BENCHMARK(BM_BuildHierarchyFromCode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CloneHierarchy)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();

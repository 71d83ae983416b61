// Physics.Raycast from C# (the binding's direction test, the scene query and the managed hit)
// against Bullet's rayTest of the same ray in a world of the same box.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include "Benchmarks/Mono/MonoBenchmarkRuntime.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"

namespace PhysicsBindingBenchmarks
{

namespace
{
// Compares raycasts called from C# with the same number of rays sent straight to Bullet. The
// script side needs the runtime first and then PhysicsScene, which sets up the manager and the
// target box once per process. The native side builds a small collision world on the stack for
// each run and shares nothing with the engine's scene.
const int kRays = 100000;

// The physics manager of the benchmark runtime and a unit box at z = 5, once per process.
bool PhysicsScene()
{
    static bool ready = false;
    if (ready)
        return true;
    if (GetPhysicsManagerPtr() == nullptr)
    {
        PhysicsManager* manager = CreateObjectFromCode<PhysicsManager>(kDefaultAwakeFromLoad);
        // The manager enters the context before it awakes, so a look-up through the context during
        // AwakeFromLoad already finds it.
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, manager);
        manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    }
    // Leaves before the box is made and with ready still false, so a later call can try again
    // without adding a second box.
    if (GetDynamicsScene() == nullptr)
        return false;
    Vorna::GameObject& box = CreateGameObject("Target", {"BoxCollider"});
    box.QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, 5));
    ready = true;
    return true;
}

void BM_PhysicsRaycastFromScript(benchmark::State& state)
{
    // The && fixes the order: physics is set up only once the runtime runs, and the class is
    // looked up only after both.
    MonoClass* loops = StartBenchmarkRuntime() && PhysicsScene() ? GetBenchmarkClass("PhysicsLoops") : nullptr;
    MonoMethod* loop = loops != nullptr ? mono_class_get_method_from_name(loops, "Raycasts", 1) : nullptr;
    if (loop == nullptr)
        return state.SkipWithError("runtime or physics did not start");
    int count = kRays;
    void* arguments[] = { &count };
    InvokeBenchmarkLoop(state, loop, arguments);
    state.SetItemsProcessed(int64_t(state.iterations()) * kRays);
}
BENCHMARK(BM_PhysicsRaycastFromScript)->Unit(benchmark::kMillisecond);

void BM_BulletRayTest(benchmark::State& state)
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &configuration);
    btBoxShape shape(btVector3(0.5f, 0.5f, 0.5f));
    btCollisionObject object;
    object.setCollisionShape(&shape);
    // Placed before it is added, so the bounds entered in the broadphase are those at z = 5; with
    // half extents of 0.5 the box spans z 4.5 to 5.5.
    object.getWorldTransform().setOrigin(btVector3(0, 0, 5));
    world.addCollisionObject(&object);
    world.updateAabbs();
    const btVector3 from(0, 0, 0), to(0, 0, 3.4028235e38f);
    for (auto _ : state)
    {
        int hits = 0;
        for (int i = 0; i < kRays; ++i)
        {
            // A new callback for each ray, because it keeps the closest hit fraction; a reused one
            // would carry the last ray's result into the next.
            btCollisionWorld::ClosestRayResultCallback result(from, to);
            world.rayTest(from, to, result);
            hits += result.hasHit() ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    // object is declared after world and so is destroyed first; it has to leave the world while
    // both still exist.
    world.removeCollisionObject(&object);
    state.SetItemsProcessed(int64_t(state.iterations()) * kRays);
}
BENCHMARK(BM_BulletRayTest)->Unit(benchmark::kMillisecond);
}  // namespace
}  // namespace PhysicsBindingBenchmarks

// The navigation manager's frame with 500 agent components against the crowd update alone on
// the same crowd: the difference is what the components cost (their state update, turning and
// Transform moves). Both walk agents across a 40 x 40 grid toward random targets.
#include <benchmark/benchmark.h>
#include <random>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/NavMesh/NavMesh.h"
#include "Runtime/NavMesh/NavMeshAgent.h"
#include "Runtime/NavMesh/NavMeshLayers.h"
#include "Runtime/NavMesh/NavMeshManager.h"
#include "Runtime/NavMesh/NavMeshSettings.h"
#include "Runtime/NavMesh/PathFinding/CrowdManager.h"
#include "Tests/Utilities/ObjectModelTestEnvironment.h"
#include "Tools/NavTileWriter/NavTileWriter.h"

namespace
{
// Passed by address to the test environment below, so it needs the plain no-argument form.
void RegisterNavMeshManagerBenchClasses()
{
    RegisterNavMeshClasses();
    RegisterTimeManagerClass();
}

// One playing scene with 500 agents on a walkable grid. Time, settings and mesh are raw pointers
// that the destructor has to destroy itself, and the agents belong to the game objects in objects.
struct NavMeshManagerBenchWorld
{
    enum { kAgents = 500, kSide = 40 };

    NavMeshManagerBenchWorld()
    {
        // The library may call a benchmark function several times while it settles on an iteration
        // count, and each call builds a new world. The statics keep the environment and its SetUp
        // to one per process.
        static ObjectModelTestEnvironment environment(&RegisterNavMeshManagerBenchClasses);
        static bool started = false;
        if (!started)
            environment.SetUp();
        started = true;
        SetWorldPlaying(true);
        time = CreateObjectFromCode<TimeManager>(kDefaultAwakeFromLoad);
        // 20 frames per second gives a step of 1 / 20 = 0.05 s regardless of real speed, the same
        // step the peer benchmark passes to CrowdUpdate.
        time->SetCaptureFramerate(20);
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
        settings = CreateObjectFromCode<NavMeshSettings>(kDefaultAwakeFromLoad);
        SetManagerPtrInContext(ManagerContext::kNavMeshSettings, settings);
        const std::vector<unsigned char> blob = WriteNavTileSet(
            NavTileSetParams(100.0f, 1, 2048),
            {{1u << 11, WriteNavTile(NavQuadGridTile(std::vector<std::string>(kSide, std::string(kSide, '#')), 1.0f,
                                                     Vector3f(0, 0, 0)))}});
        mesh = CreateObjectFromCode<NavMesh>(kDefaultAwakeFromLoad);
        mesh->GetMeshData().assign(blob.data(), blob.data() + blob.size());
        settings->SetNavMesh(mesh);
        // The mesh was first awakened while still empty. It is awakened again here, now that the
        // tile bytes are in its data and the settings point to it.
        mesh->AwakeFromLoad(kDidLoadFromDisk);
        // Coordinates run from 0.5 to 39.5, half a cell inside the 40-unit side, so no agent
        // starts on the border.
        std::uniform_real_distribution<float> coord(0.5f, kSide - 0.5f);
        for (int i = 0; i < kAgents; ++i)
        {
            Vorna::GameObject& go = CreateGameObjectWithHideFlags("Agent", false, 0, {"Transform", "NavMeshAgent"});
            // The position is set before the object is activated and the agent enabled, so the
            // agent never becomes active at the default position.
            go.QueryComponent<Transform>()->SetPosition(Vector3f(coord(rng), 0, coord(rng)));
            go.Activate();
            NavMeshAgent* agent = go.QueryComponent<NavMeshAgent>();
            agent->SetEnabled(true);
            objects.push_back(&go);
            agents.push_back(agent);
        }
        NewTargets();
    }
    ~NavMeshManagerBenchWorld()
    {
        // Teardown runs from users to resources: agents go first, then the manager drops the mesh,
        // and each context pointer is cleared before its object is destroyed.
        for (Vorna::GameObject* go : objects)
            DestroyObjectImmediate(go);
        GetNavMeshManagerPtr()->SetNavMesh(nullptr, nullptr);
        SetManagerPtrInContext(ManagerContext::kNavMeshSettings, nullptr);
        DestroySingleObject(settings);
        DestroySingleObject(mesh);
        SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
        DestroySingleObject(time);
    }
    void NewTargets()
    {
        std::uniform_real_distribution<float> coord(0.5f, kSide - 0.5f);
        for (NavMeshAgent* agent : agents)
            agent->SetDestination(Vector3f(coord(rng), 0, coord(rng)));
    }

    // The fixed seed gives every world the same sequence of draws, so both benchmarks start from
    // the same positions and targets.
    std::mt19937 rng{7};
    TimeManager* time = nullptr;
    NavMeshSettings* settings = nullptr;
    NavMesh* mesh = nullptr;
    std::vector<Vorna::GameObject*> objects;
    std::vector<NavMeshAgent*> agents;
};

void BM_NavMeshManagerUpdate(benchmark::State& state)
{
    NavMeshManagerBenchWorld world;
    int n = 0;
    for (auto _ : state)
    {
        world.time->Update();
        GetNavMeshManagerPtr()->Update();
        // New targets come every 200 frames, or 200 * 0.05 = 10 simulated seconds. The call is
        // inside the timed loop in both benchmarks, so its cost falls on both.
        if (++n % 200 == 0)
            world.NewTargets();
    }
}
BENCHMARK(BM_NavMeshManagerUpdate)->Unit(benchmark::kMicrosecond);

// The peer: the same crowd's update without the components taking over its result.
void BM_CrowdUpdateAlonePeer(benchmark::State& state)
{
    NavMeshManagerBenchWorld world;
    CrowdManager* crowd = GetNavMeshManagerPtr()->GetCrowd();
    int n = 0;
    for (auto _ : state)
    {
        crowd->CrowdUpdate(0.05f, nullptr, nullptr);
        if (++n % 200 == 0)
            world.NewTargets();
    }
}
BENCHMARK(BM_CrowdUpdateAlonePeer)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();

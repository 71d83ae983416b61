// A 2,000-object level (1,000 game objects with their transforms, written by the data-folder
// writer) loaded additively through the background loader (read on the loading thread, then
// integrated in the main-thread step) against the synchronous load of the same file on the
// main thread (read, register, awake): the ratio is what the loading thread's hand-over and
// the frames it waits for cost on top of the reading itself.
// Per-frame integration: the level's 2,000 shared assets, integrated in the frames of the
// background load within the budget of the loading thread's priority; the counters give the
// 99th percentile of a frame's loading step against that budget.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/PreloadManagerOperation.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tools/DataFolderBuilder/DataFolderBuilder.h"

namespace
{
const int kGameObjects = 1000;
const int kSharedAssets = 2000;

// The engine, a persistent manager and the data folder (the current folder), made once.
bool PrepareLevel()
{
    static bool s_Ready = false;
    if (s_Ready)
        return true;
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    InitializeEngineNoGraphics();
    new PlayerPersistentManager(2);
    std::string description = "file level0\n";
    for (int i = 0; i < kGameObjects; ++i)
    {
        const std::string go = "go" + std::to_string(i), transform = "t" + std::to_string(i);
        description += "object " + std::to_string(2 * i + 1) + " GameObject " + go + "\nset m_IsActive true\ncomponent " +
                       transform + "\nobject " + std::to_string(2 * i + 2) + " Transform " + transform +
                       "\nref m_GameObject " + go + "\nset m_LocalPosition.x " + std::to_string(i) + "\n";
    }
    description += "file sharedassets1.assets\n";
    for (int i = 0; i < kSharedAssets; ++i)
        description += "object " + std::to_string(i + 1) + " PreloadData\nset m_Name \"asset" + std::to_string(i) + "\"\n";
    const char* base = std::getenv("TMPDIR");
    const std::filesystem::path folder =
        std::filesystem::path(base != nullptr && *base != 0 ? base : "/tmp") / ("vorna-level-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    DataFolderBuilder builder;
    std::string error;
    if (!builder.Parse(description, error) || !builder.Build(folder.string(), error))
        return false;
    std::filesystem::current_path(folder);
    std::atexit([] {
        const std::filesystem::path here = std::filesystem::current_path();
        std::filesystem::current_path(here.parent_path());
        std::filesystem::remove_all(here);
    });
    s_Ready = true;
    return true;
}

// Destroys the loaded game objects and closes the file, outside the timing.
void UnloadLevel()
{
    std::vector<int> ids;
    Object::FindAllDerivedObjects(CLASS_GameObject, &ids);
    for (int id : ids)
        if (Object* object = Object::IDToPointer(id))
            DestroyObjectImmediate(object);
    GetPersistentManager().UnloadStream("level0");
}

void CheckLoaded(benchmark::State& state)
{
    std::vector<int> ids;
    if (Object::FindAllDerivedObjects(CLASS_GameObject, &ids) != kGameObjects)
        state.SkipWithError("the level did not load");
}

void BM_BackgroundLevelLoad(benchmark::State& state)
{
    if (!PrepareLevel())
        return state.SkipWithError("the level could not be written");
    for (auto _ : state)
    {
        PreloadManagerOperation* operation = PreloadManagerOperation::LoadLevel(
            "level0", "", 1, PreloadManagerOperation::kLoadLevelAdditive, false);
        while (!operation->IsDone())
            GetPreloadManager().UpdatePreloading();
        operation->Release();
        state.PauseTiming();
        CheckLoaded(state);
        UnloadLevel();
        state.ResumeTiming();
    }
    ReleasePreloadManager();
}

void BM_SynchronousLevelLoad(benchmark::State& state)
{
    if (!PrepareLevel())
        return state.SkipWithError("the level could not be written");
    PersistentManager& manager = GetPersistentManager();
    for (auto _ : state)
    {
        AwakeFromLoadQueue queue;
        std::vector<int> instanceIDs;
        manager.Lock();
        manager.LoadFileCompletelyThreaded("level0", nullptr, &instanceIDs, true, nullptr);
        manager.ExtractAwakeFromLoadQueue(queue);
        manager.Unlock();
        queue.RegisterObjectInstanceIDs();
        manager.AwakeLoadedQueue(queue);
        state.PauseTiming();
        CheckLoaded(state);
        UnloadLevel();
        state.ResumeTiming();
    }
}
}

void BM_FrameIntegrationAgainstBudget(benchmark::State& state)
{
    if (!PrepareLevel())
        return state.SkipWithError("the level could not be written");
    const ThreadPriority priority = ThreadPriority(state.range(0));
    std::vector<double> frames;
    for (auto _ : state)
    {
        PreloadManagerOperation* operation = PreloadManagerOperation::LoadLevel(
            "level0", "sharedassets1.assets", 1, PreloadManagerOperation::kLoadLevelAdditive, false);
        bool prioritySet = false;
        while (!operation->IsDone())
        {
            const auto start = std::chrono::steady_clock::now();
            GetPreloadManager().UpdatePreloading();
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // The first step starts the thread (at below normal); the priority is set after it.
            if (!prioritySet)
            {
                GetPreloadManager().SetThreadPriority(priority);
                prioritySet = true;
            }
            else if (GetPersistentManager().HasThreadedObjectsToIntegrate() || seconds > 0.0005)
                frames.push_back(seconds);
        }
        operation->Release();
        state.PauseTiming();
        UnloadLevel();
        GetPersistentManager().UnloadStream("sharedassets1.assets");
        state.ResumeTiming();
    }
    ReleasePreloadManager();
    if (frames.empty())
        return;
    std::sort(frames.begin(), frames.end());
    const double p99 = frames[std::min(frames.size() - 1, size_t(double(frames.size()) * 0.99))];
    const double budget = PreloadManager::GetIntegrationBudget(int(priority));
    state.counters["p99_ms"] = p99 * 1000.0;
    state.counters["budget_ms"] = budget * 1000.0;
    state.counters["p99_per_budget"] = p99 / budget;
}

BENCHMARK(BM_FrameIntegrationAgainstBudget)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BackgroundLevelLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SynchronousLevelLoad)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

// Random.value from C# against System.Random.NextDouble in the same loop; Mathf.PerlinNoise
// from C# against the native noise called directly; Resources.Load over 10,000 entries
// against std::multimap::equal_range on the same keys.
#include <benchmark/benchmark.h>
#include <string>
#include <vector>
#include "Benchmarks/Mono/MonoBenchmarkRuntime.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Math/PerlinNoise.h"
#include "Runtime/Misc/ResourceManager.h"

namespace
{
const int kCallsPerLoop = 1000;
const int kResourceCount = 10000;

// Starts the runtime on first use, so callers need no start of their own; a failed start, a
// missing class and a missing method all come back as null.
MonoMethod* Loop(const char* name)
{
    MonoClass* loops = StartBenchmarkRuntime() ? GetBenchmarkClass("MathLoops") : nullptr;
    return loops != nullptr ? mono_class_get_method_from_name(loops, name, 1) : nullptr;
}

// The count serves both as the script's argument and as the items per iteration, so the script
// method must do exactly count operations for the rate to be right. A raise leaves before the item
// total is set.
void RunLoop(benchmark::State& state, const char* name, int count)
{
    MonoMethod* loop = Loop(name);
    if (loop == nullptr)
        return state.SkipWithError("runtime did not start");
    void* arguments[] = { &count };
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(mono_runtime_invoke(loop, nullptr, arguments, &exception));
        if (exception != nullptr)
            return state.SkipWithError("the loop raised");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

void BM_RandomValueFromScript(benchmark::State& state) { RunLoop(state, "RandomValue", kCallsPerLoop); }
BENCHMARK(BM_RandomValueFromScript);

void BM_SystemRandomNextDouble(benchmark::State& state) { RunLoop(state, "SystemRandom", kCallsPerLoop); }
BENCHMARK(BM_SystemRandomNextDouble);

void BM_PerlinNoiseFromScript(benchmark::State& state) { RunLoop(state, "Perlin", kCallsPerLoop); }
BENCHMARK(BM_PerlinNoiseFromScript);

void BM_PerlinNoiseNative(benchmark::State& state)
{
    for (auto _ : state)
    {
        float sum = 0.0f;
        // Both coordinates move with i, so the samples differ: i = 10 gives about (3.7, 1.1). The
        // sum is handed to DoNotOptimize below, which keeps the compiler from dropping the noise
        // calls.
        for (int i = 0; i < kCallsPerLoop; ++i)
            sum += PerlinNoise2D(float(i) * 0.37f, float(i) * 0.11f);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCallsPerLoop);
}
BENCHMARK(BM_PerlinNoiseNative);

// A resource manager of its own holding "r/0" ... "r/9999", one texture each.
ResourceManager* GetResources()
{
    // Set only once the container is full. Both resource benchmarks share this manager, so the
    // 10,000 textures are made once, by whichever runs first.
    static ResourceManager* s_Resources = nullptr;
    if (s_Resources != nullptr || !StartBenchmarkRuntime())
        return s_Resources;
    // Has to follow the runtime start, which registers the classes that Produce makes here by
    // class ID.
    ResourceManager* resources = static_cast<ResourceManager*>(Object::Produce(CLASS_ResourceManager));
    resources->Reset();
    for (int i = 0; i < kResourceCount; ++i)
    {
        Object* texture = Object::Produce(CLASS_Texture2D);
        texture->Reset();
        resources->m_Container.insert(
            std::make_pair(EngineString(("r/" + std::to_string(i)).c_str()), PPtr<Object>(texture->GetInstanceID())));
    }
    // Makes this the engine's current resource manager for script calls; the native benchmark uses
    // the returned pointer instead.
    SetManagerPtrInContext(ManagerContext::kResourceManager, resources);
    s_Resources = resources;
    return resources;
}

void BM_ResourcesLoadFromScript(benchmark::State& state)
{
    // RunLoop would start the runtime but not fill the container, so the resources have to be made
    // before it is called.
    if (GetResources() == nullptr)
        return state.SkipWithError("runtime did not start");
    RunLoop(state, "LoadEach", kResourceCount);
}
BENCHMARK(BM_ResourcesLoadFromScript)->Unit(benchmark::kMillisecond);

void BM_MultimapEqualRange(benchmark::State& state)
{
    ResourceManager* resources = GetResources();
    if (resources == nullptr)
        return state.SkipWithError("runtime did not start");
    // The keys are built ahead of the timed loop, so that building strings does not count towards
    // the lookup time.
    std::vector<EngineString> keys;
    for (int i = 0; i < kResourceCount; ++i)
        keys.push_back(EngineString(("r/" + std::to_string(i)).c_str()));
    for (auto _ : state)
    {
        int found = 0;
        for (const EngineString& key : keys)
        {
            const auto range = resources->m_Container.equal_range(key);
            // Adds 1 for a key with at least one entry. Each of the 10,000 keys was inserted
            // above, so found ends at 10,000 per iteration.
            found += range.first != range.second;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kResourceCount);
}
BENCHMARK(BM_MultimapEqualRange)->Unit(benchmark::kMillisecond);
}

// FindAllObjectsOfType over 100,000 loaded objects of the requested type (sorted IDs, the
// per-object checks and the managed result array) against a plain scan of the instance-ID
// map that collects the objects of the class.
#include <benchmark/benchmark.h>
#include <vector>
#include "Benchmarks/Mono/MonoBenchmarkRuntime.h"
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/BaseClasses/InstanceIdToObjectPtrHashMap.h"
#include "Runtime/Mono/FindAllObjectsOfType.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

namespace
{
enum { kObjectCount = 100000 };

// The System.Type of VornaEngine.Texture2D once 100,000 textures exist; null on failure.
MonoReflectionType* GetTextureType()
{
    static MonoReflectionType* s_Type = nullptr;
    static bool s_Made = false;
    if (s_Made || !StartBenchmarkRuntime())
        return s_Type;
    s_Made = true;
    for (int i = 0; i < kObjectCount; ++i)
        Object::Produce(CLASS_Texture2D)->Reset();
    MonoClass* klass = GetBenchmarkMonoManager().GetEngineClass("Texture2D");
    if (klass == nullptr)
        return nullptr;
    s_Type = mono_type_get_object(mono_domain_get(), mono_class_get_type(klass));
    // The wrappers are made once, as a running game's scripts would have made them.
    if (GetScriptingArraySize(FindAllObjectsOfType(s_Type, kFindSceneObjects)) != size_t(kObjectCount))
        s_Type = nullptr;
    return s_Type;
}

void BM_FindAllObjectsOfType(benchmark::State& state)
{
    MonoReflectionType* type = GetTextureType();
    if (type == nullptr)
        return state.SkipWithError("no textures");
    for (auto _ : state)
        benchmark::DoNotOptimize(FindAllObjectsOfType(type, kFindSceneObjects));
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjectCount);
}
BENCHMARK(BM_FindAllObjectsOfType)->Unit(benchmark::kMillisecond);

void BM_InstanceIDMapScan(benchmark::State& state)
{
    if (GetTextureType() == nullptr)
        return state.SkipWithError("no textures");
    std::vector<Object*> found;
    found.reserve(kObjectCount);
    for (auto _ : state)
    {
        found.clear();
        for (const auto& entry : *Object::GetIDToPointerMapInternal())
            if (entry.second->IsDerivedFrom(CLASS_Texture2D))
                found.push_back(entry.second);
        benchmark::DoNotOptimize(found.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjectCount);
}
BENCHMARK(BM_InstanceIDMapScan)->Unit(benchmark::kMillisecond);
}

// The locked method table and the "MonoDomain" root: a cached FindMethod taking the table
// lock against the same look-up made while the caller already holds it (re-entry, no atomic
// operation: the cost of the look-up itself); the method cache of a 40-method class against a
// plain std::map fill of the same names; reading script data of 10,000 behaviours with the
// memory profiler installed (the root pushed and popped per transfer) against without it.
#include <benchmark/benchmark.h>
#include <map>
#include <string>
#include <vector>
#include "Benchmarks/Mono/MonoBenchmarkRuntime.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Profiler/MemoryProfiler.h"

namespace ScriptingTableBenchmarks
{
namespace
{
MonoClass* FortyMethodClass()
{
    return StartBenchmarkRuntime() ? GetBenchmarkClass("FortyMethods") : nullptr;
}

void BM_FindMethodHitLocked(benchmark::State& state)
{
    MonoClass* klass = FortyMethodClass();
    if (klass == nullptr)
        return state.SkipWithError("the benchmark scripts did not load");
    ScriptingMethodTable& table = GetBenchmarkMonoManager().GetScriptingMethodTable();
    table.FindMethod(klass, "Method20", 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(table.FindMethod(klass, "Method20", 0));
}
BENCHMARK(BM_FindMethodHitLocked);

void BM_FindMethodHitLockHeld(benchmark::State& state)
{
    MonoClass* klass = FortyMethodClass();
    if (klass == nullptr)
        return state.SkipWithError("the benchmark scripts did not load");
    ScriptingMethodTable& table = GetBenchmarkMonoManager().GetScriptingMethodTable();
    table.FindMethod(klass, "Method20", 0);
    Mutex::AutoLock held(table.GetLock());
    for (auto _ : state)
        benchmark::DoNotOptimize(table.FindMethod(klass, "Method20", 0));
}
BENCHMARK(BM_FindMethodHitLockHeld);

void BM_ScriptCacheCreate(benchmark::State& state)
{
    MonoClass* klass = FortyMethodClass();
    if (klass == nullptr)
        return state.SkipWithError("the benchmark scripts did not load");
    for (auto _ : state)
    {
        MonoScriptCache* cache = MonoScriptCache::Create(klass, false, nullptr);
        benchmark::DoNotOptimize(cache->methods.data());
        cache->Release();
    }
}
BENCHMARK(BM_ScriptCacheCreate)->Unit(benchmark::kMicrosecond);

void BM_PlainMapFillOfTheSameNames(benchmark::State& state)
{
    MonoClass* klass = FortyMethodClass();
    if (klass == nullptr)
        return state.SkipWithError("the benchmark scripts did not load");
    MonoScriptCache* names = MonoScriptCache::Create(klass, false, nullptr);
    std::vector<std::pair<std::string, ScriptingMethod*>> source;
    for (auto& entry : names->methodNames)
        source.emplace_back(entry.first.c_str(), entry.second);
    names->Release();
    for (auto _ : state)
    {
        std::map<std::string, ScriptingMethod*> map;
        for (auto& entry : source)
            map.insert(entry);
        benchmark::DoNotOptimize(map.size());
    }
    state.counters["names"] = double(source.size());
}
BENCHMARK(BM_PlainMapFillOfTheSameNames)->Unit(benchmark::kMicrosecond);
}
}

// The Update pass over 10,000 script behaviours against the same 10,000 Update calls made
// straight through the runtime's invoke and through unmanaged thunks. Each pass reports the
// native allocations it made (malloc, calloc and realloc of the process, the runtime's
// included); a steady pass aims at none.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <atomic>
#include <cstdlib>
#include <vector>
#include "Benchmarks/Mono/MonoBenchmarkRuntime.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"

// Counts every allocation of the process while a pass runs.
namespace
{
// Compares three ways of calling Update on 10,000 script behaviours: the behaviour manager's pass,
// mono_runtime_invoke and an unmanaged thunk. The allocation functions defined here take the place
// of the C library's for the whole process and count each call before forwarding it. Each
// benchmark reads the counter ahead of its loop, and ReportAllocations turns the growth into a
// figure per pass. All three share one world, built on first use and kept until the process ends.
std::atomic<long> gAllocations{ 0 };
}
// These are glibc's own entry points. Calling malloc from the replacement would recurse without
// end. The blocks still come from glibc's allocator, so free needs no replacement.
extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* pointer, size_t size);
extern "C" void* malloc(size_t size)
{
    // Threads of the runtime may allocate too, hence the atomic. Relaxed order is enough because
    // only the total matters and no other data depends on it.
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
extern "C" void* realloc(void* pointer, size_t size)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(pointer, size);
}

namespace
{
enum { kBehaviourCount = 10000 };

struct UpdateWorld
{
    std::vector<MonoObject*> instances;
    MonoMethod* update = nullptr;
};

// 10,000 active game objects with one Mover each, made once.
UpdateWorld* GetWorld()
{
    static UpdateWorld* s_World = nullptr;
    // The runtime is started only while no world exists. A failed start returns the null pointer,
    // so callers must check the result, and the next call tries again.
    if (s_World != nullptr || !StartBenchmarkRuntime())
        return s_World;
    MonoScript* script = MakeBenchmarkScript("Mover");
    if (script == nullptr)
        return nullptr;
    s_World = new UpdateWorld();
    for (int i = 0; i < kBehaviourCount; ++i)
        s_World->instances.push_back(MakeBenchmarkBehaviour(*script)->GetInstance());
    // All instances come from one script, so this single method serves each of them.
    s_World->update = script->GetScriptCache()->GetMethod(kUpdate)->monoMethod;
    // The first pass runs the deferred Start of every behaviour.
    GetBehaviourManager().Update();
    return s_World;
}

void ReportAllocations(benchmark::State& state, long before)
{
    // The average can be a fraction: 3 allocations over 100 passes give 0.03, which points to
    // occasional work rather than a cost in each pass.
    state.counters["allocations_per_pass"] =
        double(gAllocations.load(std::memory_order_relaxed) - before) / double(state.iterations());
    state.SetItemsProcessed(int64_t(state.iterations()) * kBehaviourCount);
}

void BM_BehaviourUpdatePass(benchmark::State& state)
{
    if (GetWorld() == nullptr)
        return state.SkipWithError("world not built");
    // Read after GetWorld, so the allocations made while building the world are not charged to the
    // pass.
    const long before = gAllocations.load(std::memory_order_relaxed);
    for (auto _ : state)
        GetBehaviourManager().Update();
    ReportAllocations(state, before);
}
BENCHMARK(BM_BehaviourUpdatePass)->Unit(benchmark::kMicrosecond);

void BM_RuntimeInvokeUpdates(benchmark::State& state)
{
    UpdateWorld* world = GetWorld();
    if (world == nullptr)
        return state.SkipWithError("world not built");
    const long before = gAllocations.load(std::memory_order_relaxed);
    for (auto _ : state)
        for (MonoObject* instance : world->instances)
        {
            MonoObject* exception = nullptr;
            // With an exception slot given, Mono stores a thrown exception there instead of
            // letting it unwind through this loop.
            benchmark::DoNotOptimize(mono_runtime_invoke(world->update, instance, nullptr, &exception));
        }
    ReportAllocations(state, before);
}
BENCHMARK(BM_RuntimeInvokeUpdates)->Unit(benchmark::kMicrosecond);

void BM_UnmanagedThunkUpdates(benchmark::State& state)
{
    UpdateWorld* world = GetWorld();
    if (world == nullptr)
        return state.SkipWithError("world not built");
    typedef void* (*GetThunk)(MonoMethod*);
    // Looking the function up at run time lets a runtime without this export skip the benchmark
    // instead of failing to link.
    GetThunk getThunk = reinterpret_cast<GetThunk>(dlsym(gMonoModule, "mono_method_get_unmanaged_thunk"));
    if (getThunk == nullptr)
        return state.SkipWithError("no unmanaged thunks");
    typedef void (*UpdateThunk)(MonoObject*, MonoException**);
    // The thunk is made once, outside the count. It takes the instance directly, followed by the
    // exception slot, with no argument array.
    UpdateThunk thunk = reinterpret_cast<UpdateThunk>(getThunk(world->update));
    const long before = gAllocations.load(std::memory_order_relaxed);
    for (auto _ : state)
        for (MonoObject* instance : world->instances)
        {
            MonoException* exception = nullptr;
            thunk(instance, &exception);
            benchmark::DoNotOptimize(exception);
        }
    ReportAllocations(state, before);
}
BENCHMARK(BM_UnmanagedThunkUpdates)->Unit(benchmark::kMicrosecond);
}

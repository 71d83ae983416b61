// Mixed allocate and free of 16-512 byte blocks through the engine allocator with the
// memory profiler off and on (each thread charging its blocks to a root of its own),
// against glibc malloc and mimalloc, on 1 and 8 threads.
#include <benchmark/benchmark.h>
#include <mimalloc.h>
#include <cstdlib>
#include <mutex>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Profiler/MemoryProfiler.h"

namespace
{
constexpr int kBatch = 256;

size_t SizeAt(int i) { return 16 + (size_t(i) * 2654435761u % 497); }

std::mutex s_InstallLock;

// Every thread of a run asks for the same state; the first one switches it.
void UseMemoryProfiler(bool on)
{
    std::lock_guard<std::mutex> lock(s_InstallLock);
    if (on && MemoryProfiler::Get() == nullptr)
        MemoryProfiler::StaticInitialize();
    else if (!on && MemoryProfiler::Get() != nullptr)
        MemoryProfiler::StaticDestroy();
}

struct EngineHeap
{
    static void* Alloc(size_t n) { return malloc_internal(n, 16, kMemDefault, 0, __FILE__, __LINE__); }
    static void Free(void* p) { free_alloc_internal(p, kMemDefault); }
};
struct GlibcHeap
{
    static void* Alloc(size_t n) { return std::malloc(n); }
    static void Free(void* p) { std::free(p); }
};
struct MimallocHeap
{
    static void* Alloc(size_t n) { return mi_malloc(n); }
    static void Free(void* p) { mi_free(p); }
};

template<class Heap> void RunBatches(benchmark::State& state)
{
    void* blocks[kBatch];
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
            blocks[i] = Heap::Alloc(SizeAt(i));
        for (int i = 0; i < kBatch; ++i)
            Heap::Free(blocks[(i * 7) % kBatch]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_EngineProfilerOff(benchmark::State& state)
{
    MemoryManager::ThreadInitialize();
    UseMemoryProfiler(false);
    RunBatches<EngineHeap>(state);
}
BENCHMARK(BM_EngineProfilerOff)->Threads(1)->Threads(8)->UseRealTime();

void BM_EngineProfilerOn(benchmark::State& state)
{
    MemoryManager::ThreadInitialize();
    UseMemoryProfiler(true);
    void* root = EngineHeap::Alloc(64);
    PopAndRegisterAllocationRoot(root, kMemDefault, nullptr, nullptr);
    const bool pushed = PushAllocationRoot(root, false);
    RunBatches<EngineHeap>(state);
    if (pushed)
        PopAllocationRoot();
    EngineHeap::Free(root);
}
BENCHMARK(BM_EngineProfilerOn)->Threads(1)->Threads(8)->UseRealTime();

void BM_Glibc(benchmark::State& state) { RunBatches<GlibcHeap>(state); }
BENCHMARK(BM_Glibc)->Threads(1)->Threads(8)->UseRealTime();

void BM_Mimalloc(benchmark::State& state) { RunBatches<MimallocHeap>(state); }
BENCHMARK(BM_Mimalloc)->Threads(1)->Threads(8)->UseRealTime();
}

BENCHMARK_MAIN();

// Allocate/free of 16-512 byte blocks through the engine allocator, glibc malloc
// and mimalloc on 1 and 8 threads; temp allocation against both; pool-backed maps
// against std::allocator (glibc here: global new is not replaced) and mimalloc's.
#include <benchmark/benchmark.h>
#include <mimalloc.h>
#include <cstdlib>
#include <map>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/memory_pool.h"

namespace
{
constexpr int kBatch = 256;

// Sizes 16..512 from a fixed sequence, the same for every allocator.
size_t SizeAt(int i) { return 16 + (size_t(i) * 2654435761u % 497); }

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

struct EngineThreadSetup
{
    EngineThreadSetup() { MemoryManager::ThreadInitialize(); }
};

template<class Heap> void BM_AllocFree(benchmark::State& state)
{
    static EngineThreadSetup mainSetup;
    thread_local bool threadStarted = false;
    if (!threadStarted)
    {
        MemoryManager::ThreadInitialize();
        threadStarted = true;
    }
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
BENCHMARK_TEMPLATE(BM_AllocFree, EngineHeap)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK_TEMPLATE(BM_AllocFree, GlibcHeap)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK_TEMPLATE(BM_AllocFree, MimallocHeap)->Threads(1)->Threads(8)->UseRealTime();

void BM_TempAllocation(benchmark::State& state)
{
    static EngineThreadSetup mainSetup;
    for (auto _ : state)
    {
        void* a = malloc_internal(SizeAt(1), 16, kMemDefaultTemp, 0, __FILE__, __LINE__);
        void* b = malloc_internal(SizeAt(2), 16, kMemDefaultTemp, 0, __FILE__, __LINE__);
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        free_alloc_internal(b, kMemDefaultTemp);
        free_alloc_internal(a, kMemDefaultTemp);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_TempAllocation);

template<class Heap> void BM_TempHeap(benchmark::State& state)
{
    for (auto _ : state)
    {
        void* a = Heap::Alloc(SizeAt(1));
        void* b = Heap::Alloc(SizeAt(2));
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        Heap::Free(b);
        Heap::Free(a);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
void BM_TempMalloc(benchmark::State& state) { BM_TempHeap<GlibcHeap>(state); }
void BM_TempMimalloc(benchmark::State& state) { BM_TempHeap<MimallocHeap>(state); }
BENCHMARK(BM_TempMalloc);
BENCHMARK(BM_TempMimalloc);

template<class Map> void BM_MapInsertErase(benchmark::State& state)
{
    static EngineThreadSetup mainSetup;
    for (auto _ : state)
    {
        Map m;
        for (int i = 0; i < 1000; ++i)
            m[(i * 7919) % 1000] = i;
        benchmark::DoNotOptimize(m.size());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
typedef std::map<int, int> StdMap;
typedef std::map<int, int, std::less<int>, mi_stl_allocator<std::pair<const int, int> > > MimallocMap;
typedef std::map<int, int, std::less<int>, memory_pool<std::pair<const int, int> > > PooledMap;
BENCHMARK_TEMPLATE(BM_MapInsertErase, StdMap);
BENCHMARK_TEMPLATE(BM_MapInsertErase, MimallocMap);
BENCHMARK_TEMPLATE(BM_MapInsertErase, PooledMap);
}

BENCHMARK_MAIN();

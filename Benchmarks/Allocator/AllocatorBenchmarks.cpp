// Allocate/free of 16-512 byte blocks through the engine allocator, glibc malloc
// and mimalloc on 1 and 8 threads (and with each block's ends written, engine and
// mimalloc); temp allocation against both; pool-backed maps
// against std::allocator (global new is not replaced; its malloc is the linked mimalloc's) and mimalloc's;
// a scene-shaped mix of objects, strings and a growing array on the engine heap,
// glibc and mimalloc.
#include <benchmark/benchmark.h>
#include <mimalloc.h>
#include <cstdlib>
#include <cstring>
#include <map>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/memory_pool.h"

#include <dlfcn.h>

namespace
{
constexpr int kBatch = 256;

// Sizes 16..512 from a fixed sequence, the same for every allocator.
size_t SizeAt(int i) { return 16 + (size_t(i) * 2654435761u % 497); }

struct EngineHeap
{
    static void* Alloc(size_t n) { return malloc_internal(n, 16, kMemDefault, 0, __FILE__, __LINE__); }
    static void* Realloc(void* p, size_t n) { return realloc_internal(p, n, 16, kMemDefault, 0, __FILE__, __LINE__); }
    static void Free(void* p) { free_alloc_internal(p, kMemDefault); }
};
// The engine heap as a running program has it: other blocks stay live in the same
// pool, so freeing the batch does not return the pool to the system every time.
struct EngineHeapInUse : EngineHeap
{
};
// glibc's own entry points, looked up in the C library itself: the mimalloc
// library linked here exports malloc, free and the __libc_ names too, and would
// otherwise serve them.
struct GlibcEntryPoints
{
    void* (*malloc)(size_t) = nullptr;
    void* (*realloc)(void*, size_t) = nullptr;
    void (*free)(void*) = nullptr;
    // Null when an entry point is missing or not the C library's.
    const char* error = nullptr;

    GlibcEntryPoints()
    {
        void* libc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
        if (libc == nullptr)
        {
            error = "libc.so.6 is not loaded";
            return;
        }
        malloc = reinterpret_cast<void* (*)(size_t)>(dlsym(libc, "malloc"));
        realloc = reinterpret_cast<void* (*)(void*, size_t)>(dlsym(libc, "realloc"));
        free = reinterpret_cast<void (*)(void*)>(dlsym(libc, "free"));
        for (void* f : { reinterpret_cast<void*>(malloc), reinterpret_cast<void*>(realloc), reinterpret_cast<void*>(free) })
        {
            Dl_info info;
            if (f == nullptr || dladdr(f, &info) == 0 || info.dli_fname == nullptr || std::strstr(info.dli_fname, "libc.so") == nullptr)
                error = "the C library's malloc, realloc and free were not found";
        }
    }
};
const GlibcEntryPoints& Glibc()
{
    static const GlibcEntryPoints entryPoints;
    return entryPoints;
}
struct GlibcHeap
{
    static void* Alloc(size_t n) { return Glibc().malloc(n); }
    static void* Realloc(void* p, size_t n) { return Glibc().realloc(p, n); }
    static void Free(void* p) { Glibc().free(p); }
};
// A benchmark of the glibc peer stops with an error rather than time another allocator.
template<class Heap> bool PeerMissing(benchmark::State&) { return false; }
template<> bool PeerMissing<GlibcHeap>(benchmark::State& state)
{
    if (Glibc().error == nullptr)
        return false;
    state.SkipWithError(Glibc().error);
    return true;
}
struct MimallocHeap
{
    static void* Alloc(size_t n) { return mi_malloc(n); }
    static void* Realloc(void* p, size_t n) { return mi_realloc(p, n); }
    static void Free(void* p) { mi_free(p); }
};

struct EngineThreadSetup
{
    EngineThreadSetup() { MemoryManager::ThreadInitialize(); }
};

// One block that stays live on each engine heap a benchmark thread uses.
template<class Heap> void KeepResidentBlock() {}
template<> void KeepResidentBlock<EngineHeapInUse>()
{
    thread_local void* resident = malloc_internal(64, 16, kMemDefault, 0, __FILE__, __LINE__);
    benchmark::DoNotOptimize(resident);
}

// A benchmark thread's set-up: false (the run skipped) when the peer is missing.
template<class Heap> bool StartBatchThread(benchmark::State& state)
{
    static EngineThreadSetup mainSetup;
    thread_local bool threadStarted = false;
    if (!threadStarted)
    {
        MemoryManager::ThreadInitialize();
        threadStarted = true;
    }
    if (PeerMissing<Heap>(state))
        return false;
    KeepResidentBlock<Heap>();
    return true;
}

// Batches of kBatch blocks made (each handed to write with its size and index) and
// freed in another order.
template<class Heap, class Write> void RunAllocFree(benchmark::State& state, Write write)
{
    if (!StartBatchThread<Heap>(state))
        return;
    void* blocks[kBatch];
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
        {
            blocks[i] = Heap::Alloc(SizeAt(i));
            write(static_cast<char*>(blocks[i]), SizeAt(i), i);
        }
        for (int i = 0; i < kBatch; ++i)
            Heap::Free(blocks[(i * 7) % kBatch]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

template<class Heap> void BM_AllocFree(benchmark::State& state)
{
    RunAllocFree<Heap>(state, [](char*, size_t, int) {});
}
BENCHMARK_TEMPLATE(BM_AllocFree, EngineHeap)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK_TEMPLATE(BM_AllocFree, EngineHeapInUse)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK_TEMPLATE(BM_AllocFree, GlibcHeap)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK_TEMPLATE(BM_AllocFree, MimallocHeap)->Threads(1)->Threads(8)->UseRealTime();

// BM_AllocFree with each block's first and last bytes written after it is made, as a
// program writes what it asks for: a heap's own writes at the block's end (the engine's
// guard) then share lines the program touches anyway. The frees are calls the compiler
// cannot see into, so the writes stay.
template<class Heap> void BM_AllocWriteFree(benchmark::State& state)
{
    RunAllocFree<Heap>(state, [](char* p, size_t size, int i) {
        p[0] = char(i);
        p[size - 1] = char(i);
    });
}
BENCHMARK_TEMPLATE(BM_AllocWriteFree, EngineHeapInUse)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK_TEMPLATE(BM_AllocWriteFree, MimallocHeap)->Threads(1)->Threads(8)->UseRealTime();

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
    if (PeerMissing<Heap>(state))
        return;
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

namespace
{
// A scene-shaped frame: objects of 32-288 bytes made and destroyed out of order,
// short strings built and dropped, and an array grown by doubling to 64 KiB.
template<class Heap> void BM_SceneMix(benchmark::State& state)
{
    static EngineThreadSetup mainSetup;
    if (PeerMissing<Heap>(state))
        return;
    KeepResidentBlock<Heap>();
    constexpr int kObjects = 512;
    void* objects[kObjects];
    for (auto _ : state)
    {
        for (int i = 0; i < kObjects; ++i)
            objects[i] = Heap::Alloc(32 + (size_t(i) * 40503u % 257));
        for (int s = 0; s < 128; ++s)
        {
            char* text = static_cast<char*>(Heap::Alloc(16 + size_t(s % 49)));
            text[0] = char(s);
            benchmark::DoNotOptimize(text);
            Heap::Free(text);
        }
        void* array = nullptr;
        for (size_t n = 64; n <= 65536; n *= 2)
            array = Heap::Realloc(array, n);
        Heap::Free(array);
        for (int i = 0; i < kObjects; ++i)
            Heap::Free(objects[(i * 13) % kObjects]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (kObjects + 128 + 11));
}
BENCHMARK_TEMPLATE(BM_SceneMix, EngineHeapInUse);
BENCHMARK_TEMPLATE(BM_SceneMix, GlibcHeap);
BENCHMARK_TEMPLATE(BM_SceneMix, MimallocHeap);
}

BENCHMARK_MAIN();

// Memory manager. Sections: static arena and singleton, construction and default
// set-up, thread start and end, label lookup, allocate/free/realloc, pending
// frees, statistics and reports, external allocations, allocation roots.
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/DynamicHeapAllocator.h"
#include "Runtime/Allocator/IMemoryProfiler.h"
#include "Runtime/Allocator/LowLevelDefaultAllocator.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Allocator/TLSAllocator.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <pthread.h>

namespace
{
// Requests this large cannot be described by a block's size word.
constexpr size_t kMaxRequestSize = size_t(1) << (sizeof(size_t) * 8 - 2);

int RoundAlignment(int align) { return align <= 4 ? 4 : ((align - 1) | 3) + 1; }

IMemoryProfiler* s_MemoryProfiler = nullptr;

// Why the inline allocate and free paths step aside for the full ones, in one
// word so that they test a single load: a memory profiler to tell, frees that
// other threads deferred waiting for the main thread, the default set-up not
// done yet (live bytes are counted from it on), the allocators torn down.
enum InlineBlock : unsigned { kInlineProfiler = 1, kInlinePendingFrees = 2, kInlineNotInitialized = 4, kInlineShutDown = 8 };
std::atomic<unsigned> s_InlineBlocked(kInlineNotInitialized);

#if VORNA_PLAIN_MALLOC
// Plain-malloc mode: every block comes from the C run-time heap with its
// requested size in front, so sanitizers see each block exactly.
struct PlainHeader
{
    size_t size;
    size_t offset; // from the malloc result to the user pointer
};

size_t PlainAlignment(int align)
{
    return size_t(align) < alignof(std::max_align_t) ? alignof(std::max_align_t) : size_t(align);
}

void* PlainAllocate(size_t size, int align)
{
    if (size >= kMaxRequestSize)
        return nullptr;
    const size_t alignment = PlainAlignment(align);
    const size_t space = (sizeof(PlainHeader) + alignment - 1) / alignment * alignment;
    void* raw = nullptr;
    if (posix_memalign(&raw, alignment, space + size) != 0)
        return nullptr;
    char* p = static_cast<char*>(raw) + space;
    PlainHeader* h = reinterpret_cast<PlainHeader*>(p) - 1;
    h->size = size;
    h->offset = space;
    return p;
}

// A block a normal build takes from the thread's temp stack: its own frame, so that a count of
// C heap requests (the frame allocation counter) can tell it from the heaps' blocks.
__attribute__((noinline)) void* PlainAllocateTemporary(size_t size, int align)
{
    void* p = PlainAllocate(size, align);
    asm volatile("" ::: "memory"); // keeps this frame on the stack: no tail call
    return p;
}

void* PlainAllocateFor(bool temporary, size_t size, int align)
{
    return temporary ? PlainAllocateTemporary(size, align) : PlainAllocate(size, align);
}

size_t PlainSize(const void* p) { return (static_cast<const PlainHeader*>(p) - 1)->size; }

void PlainFree(void* p)
{
    PlainHeader* h = static_cast<PlainHeader*>(p) - 1;
    std::free(static_cast<char*>(p) - h->offset);
}
#endif

// Live bytes per counted label. Each thread adds to its own counters with plain
// (relaxed load + store) updates, so allocating threads share no cache line; the
// label's figure is the sum over the live threads plus what ended threads left
// behind. A thread's counters are folded into the shared sums when the thread
// ends; after that (and when its counters cannot be had) it adds atomically.
// Cache-line aligned and padded: no two threads' counters share a line. They
// lie in the thread's own storage, which stays until the thread is gone, after
// they have been folded and unlinked.
struct alignas(64) ThreadLabelBytes
{
    std::atomic<ptrdiff_t> bytes[kMemLabelSeperatorId];
    ThreadLabelBytes* prev;
    ThreadLabelBytes* next;
};

std::atomic<ptrdiff_t> s_SharedLabelBytes[kMemLabelSeperatorId];
pthread_mutex_t s_LabelBytesLock = PTHREAD_MUTEX_INITIALIZER;
ThreadLabelBytes* s_LabelBytesThreads = nullptr;

enum LabelBytesState : unsigned char { kLabelBytesUnset, kLabelBytesOwn, kLabelBytesRetired };
// The engine's libraries link into executables only, so the inline paths' thread
// state is reached at a fixed offset from the thread pointer (one instruction).
// t_LabelBytes points to t_OwnLabelBytes from their first use until the thread
// ends; the inline paths, which run only in between, add to t_OwnLabelBytes
// directly (one instruction).
__attribute__((tls_model("local-exec"))) thread_local ThreadLabelBytes* t_LabelBytes = nullptr;
__attribute__((tls_model("local-exec"))) thread_local ThreadLabelBytes t_OwnLabelBytes;
__attribute__((tls_model("initial-exec"))) thread_local unsigned char t_LabelBytesState = kLabelBytesUnset;

// What the inline allocate and free paths of the calling thread use without any
// look-up: the heap that serves each counted label here (made by the full paths
// once the thread's label counters exist; null sends the inline paths to the
// full path), where the thread keeps its cache of that heap when it is a heap
// with locking (taken on the first use after the cache exists; it goes with the
// heap's entry), and the thread's temp stack (from ThreadInitialize to
// ThreadCleanup).
struct ThreadInlinePaths
{
    DynamicHeapAllocator* heaps[kMemLabelSeperatorId];
    DynamicHeapAllocator::ThreadCacheRef caches[kMemLabelSeperatorId];
    StackAllocator* stack;
};
__thread ThreadInlinePaths t_InlinePaths __attribute__((tls_model("local-exec")));

void ClearInlineHeaps()
{
    std::memset(t_InlinePaths.heaps, 0, sizeof(t_InlinePaths.heaps));
    std::memset(static_cast<void*>(t_InlinePaths.caches), 0, sizeof(t_InlinePaths.caches));
}

#if !VORNA_PLAIN_MALLOC
// The calling thread's cache of the locking heap serving counted label l, looked up once and
// then kept beside the heap's entry; null while the thread has none.
void* InlineThreadCache(unsigned l, DynamicHeapAllocator* heap)
{
    DynamicHeapAllocator::ThreadCacheRef ref = t_InlinePaths.caches[l];
    if (ref == nullptr || *ref == nullptr)
        ref = t_InlinePaths.caches[l] = heap->FindThreadCacheRef();
    return ref != nullptr ? *ref : nullptr;
}
#endif

struct LabelBytesRetirer
{
    bool armed = false;
    ~LabelBytesRetirer()
    {
        ThreadLabelBytes* t = t_LabelBytes;
        if (t == nullptr)
            return;
        ClearInlineHeaps();
        pthread_mutex_lock(&s_LabelBytesLock);
        for (int i = 0; i < kMemLabelSeperatorId; ++i)
            s_SharedLabelBytes[i].fetch_add(t->bytes[i].load(std::memory_order_relaxed), std::memory_order_relaxed);
        (t->prev ? t->prev->next : s_LabelBytesThreads) = t->next;
        if (t->next)
            t->next->prev = t->prev;
        t_LabelBytes = nullptr;
        t_LabelBytesState = kLabelBytesRetired;
        pthread_mutex_unlock(&s_LabelBytesLock);
    }
};
thread_local LabelBytesRetirer t_LabelBytesRetirer;

__attribute__((noinline)) void AddLabelBytesSlow(int label, ptrdiff_t delta)
{
    if (t_LabelBytesState == kLabelBytesUnset)
    {
        t_LabelBytesState = kLabelBytesRetired; // also while the counters are made
        ThreadLabelBytes* t = &t_OwnLabelBytes;
        for (int i = 0; i < kMemLabelSeperatorId; ++i)
            t->bytes[i].store(0, std::memory_order_relaxed);
        t->bytes[label].store(delta, std::memory_order_relaxed);
        t_LabelBytesRetirer.armed = true; // registers the fold at thread end
        pthread_mutex_lock(&s_LabelBytesLock);
        t->prev = nullptr;
        t->next = s_LabelBytesThreads;
        if (t->next)
            t->next->prev = t;
        s_LabelBytesThreads = t;
        t_LabelBytes = t;
        t_LabelBytesState = kLabelBytesOwn;
        pthread_mutex_unlock(&s_LabelBytesLock);
        return;
    }
    s_SharedLabelBytes[label].fetch_add(delta, std::memory_order_relaxed);
}

inline void AddThreadLabelBytes(ThreadLabelBytes* t, int label, ptrdiff_t delta)
{
    std::atomic<ptrdiff_t>& c = t->bytes[label];
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
    // The thread is the counter's only writer: an add to memory is one aligned
    // 8-byte load and store, which a reader sees whole just as it sees the relaxed
    // pair below (compilers keep that pair as three instructions).
    static_assert(sizeof(c) == sizeof(ptrdiff_t) && alignof(std::atomic<ptrdiff_t>) == 8, "a counter is one aligned word");
    asm volatile("addq %1, %0" : "+m"(*reinterpret_cast<ptrdiff_t*>(&c)) : "er"(delta) : "cc");
#else
    c.store(c.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
#endif
}

// The same for a free of size bytes: a subtract from memory, with no negation first.
inline void SubtractThreadLabelBytes(ThreadLabelBytes* t, int label, size_t size)
{
    std::atomic<ptrdiff_t>& c = t->bytes[label];
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
    asm volatile("subq %1, %0" : "+m"(*reinterpret_cast<ptrdiff_t*>(&c)) : "er"(ptrdiff_t(size)) : "cc");
#else
    c.store(c.load(std::memory_order_relaxed) - ptrdiff_t(size), std::memory_order_relaxed);
#endif
}

inline void AddLabelBytes(int label, ptrdiff_t delta)
{
    if (ThreadLabelBytes* t = t_LabelBytes)
    {
        AddThreadLabelBytes(t, label, delta);
        return;
    }
    AddLabelBytesSlow(label, delta);
}

ptrdiff_t SumLabelBytes(int label)
{
    pthread_mutex_lock(&s_LabelBytesLock);
    ptrdiff_t sum = s_SharedLabelBytes[label].load(std::memory_order_relaxed);
    for (ThreadLabelBytes* t = s_LabelBytesThreads; t != nullptr; t = t->next)
        sum += t->bytes[label].load(std::memory_order_relaxed);
    pthread_mutex_unlock(&s_LabelBytesLock);
    return sum;
}

// The manager, its allocator objects and the pending list live here; nothing
// placed here is freed.
constexpr size_t kArenaSize = 16 * 1024;
// Each object starts a cache line of its own: the heaps are written by different
// threads (the main thread, the lock holder of a thread-side heap) and must not
// share lines.
constexpr size_t kCacheLine = 64;
alignas(kCacheLine) char s_Arena[kArenaSize];
size_t s_ArenaUsed = 0;

void* ArenaPlace(size_t size, size_t align)
{
    const size_t start = (s_ArenaUsed + align - 1) / align * align;
    if (start + size > kArenaSize)
        return nullptr;
    s_ArenaUsed = start + size;
    return s_Arena + start;
}

template<class T, class... Args> T* ArenaNew(Args... args)
{
    void* mem = ArenaPlace(sizeof(T), alignof(T) > kCacheLine ? alignof(T) : kCacheLine);
    return mem ? new (mem) T(args...) : nullptr;
}

struct ExternalAllocationInfo
{
    size_t size;
    const void* owner;
};
typedef std::map<const void*, ExternalAllocationInfo, std::less<const void*>,
                 stl_allocator<std::pair<const void* const, ExternalAllocationInfo>, kMemMemoryProfilerId, sizeof(void*)> >
    ExternalAllocationMap;
ExternalAllocationMap* s_ExternalAllocations = nullptr;
size_t s_ExternalAllocationTotal = 0;

// Process-wide lock of the external allocations; never destroyed, so it works
// during static destruction too.
Mutex& ExternalAllocationLock()
{
    alignas(Mutex) static char storage[sizeof(Mutex)];
    static Mutex* lock = new (storage) Mutex();
    return *lock;
}
}

void SetIMemoryProfiler(IMemoryProfiler* profiler)
{
    s_MemoryProfiler = profiler;
    if (profiler != nullptr)
        s_InlineBlocked.fetch_or(kInlineProfiler);
    else
        s_InlineBlocked.fetch_and(~unsigned(kInlineProfiler));
}
IMemoryProfiler* GetIMemoryProfiler() { return s_MemoryProfiler; }

// Deferred frees: {pointer, label} pairs in storage of the label GfxThread.
struct MemoryManager::PendingFreeList
{
    struct Entry
    {
        void* ptr;
        MemLabelId label;
    };
    Entry* entries = nullptr;
    size_t size = 0;
    size_t capacity = 0;
    std::atomic<bool> pending{ false };
    Mutex mutex;
};

MemoryManager* g_MemoryManager = nullptr;

MemoryManager& CreateMemoryManager()
{
    if (g_MemoryManager == nullptr)
    {
        InitializeMemoryLabels();
        g_MemoryManager = ArenaNew<MemoryManager>();
    }
    return *g_MemoryManager;
}

size_t GetUsedHeapSize() { return GetMemoryManager().GetTotalAllocatedMemory(); }

// ---- Construction and default set-up ----------------------------------------

MemoryManager::MemoryManager()
    : m_TempAllocator(nullptr), m_NumAllocators(0), m_IsInitialized(false), m_IsActive(true), m_PendingFreeList(nullptr)
{
    for (int i = 0; i < kMaxAllocators; ++i)
    {
        m_Allocators[i] = nullptr;
        m_MainAllocators[i] = nullptr;
        m_ThreadAllocators[i] = nullptr;
    }
    for (int i = 0; i < kMaxTempAllocators; ++i)
        m_ThreadTempAllocators[i].store(nullptr, std::memory_order_relaxed);
    m_FallbackAllocator = ArenaNew<DynamicHeapAllocator>(size_t(1024 * 1024), size_t(0), true, "ALLOC_FALLBACK");
    for (int i = 0; i < kMemLabelCount; ++i)
        SetLabelAllocator(i, m_FallbackAllocator);
}

void MemoryManager::SetLabelAllocator(int label, AllocatorBase* a)
{
    m_AllocatorMap[label].alloc = a;
    // Every registered allocator forwards.
    m_AllocatorMap[label].forwardIndex = FindRegisteredIndex(a) >= 0 ? static_cast<TLSAllocator*>(a)->GetTableIndex() : -1;
}

int MemoryManager::RegisterAllocator(AllocatorBase* forwarding, DynamicHeapAllocator* mainHeap, DynamicHeapAllocator* threadHeap)
{
    const int i = m_NumAllocators++;
    m_Allocators[i] = forwarding;
    m_MainAllocators[i] = mainHeap;
    m_ThreadAllocators[i] = threadHeap;
    return i;
}

void MemoryManager::CreateGroup(const char* mainName, size_t mainPool, size_t mainSplit, const char* threadName,
                                size_t threadPool, size_t threadSplit, const char* name)
{
    DynamicHeapAllocator* mainHeap = ArenaNew<DynamicHeapAllocator>(mainPool, mainSplit, false, mainName);
    DynamicHeapAllocator* threadHeap = ArenaNew<DynamicHeapAllocator>(threadPool, threadSplit, true, threadName);
    RegisterAllocator(ArenaNew<TLSAllocator>(name), mainHeap, threadHeap);
}

void MemoryManager::InitializeDefaultAllocators()
{
    if (m_IsInitialized)
        return;
    const size_t MiB = 1024 * 1024;
    const size_t mainPoolSize = 4 * MiB; // one setting for the DEFAULT, GFX and TYPETREE main-thread heaps
    TLSAllocator::EnsureThreadTable();
    m_TempAllocator = ArenaNew<TLSAllocator>("ALLOC_TEMP_THREAD");
    RegisterAllocator(m_TempAllocator, nullptr, nullptr);

    CreateGroup("ALLOC_DEFAULT_MAIN", mainPoolSize, 1024, "ALLOC_DEFAULT_THREAD", 1 * MiB, 1024, "ALLOC_DEFAULT");
    AllocatorBase* defaultAlloc = m_Allocators[1];
    for (int i = 0; i < kMemLabelSeperatorId; ++i)
        SetLabelAllocator(i, defaultAlloc);
    for (int i = kMemLabelSeperatorId; i < kMemLabelCount; ++i)
        SetLabelAllocator(i, m_TempAllocator);
    SetLabelAllocator(kMemStaticStringId, m_FallbackAllocator);

    CreateGroup("ALLOC_GFX_MAIN", mainPoolSize, 0, "ALLOC_GFX_THREAD", 1 * MiB, 0, "ALLOC_GFX");
    CreateGroup("ALLOC_CACHEOBJECTS_MAIN", 8 * MiB, 0, "ALLOC_CACHEOBJECTS_THREAD", 2 * MiB, 0, "ALLOC_CACHEOBJECTS");
    CreateGroup("ALLOC_TYPETREE_MAIN", mainPoolSize, 0, "ALLOC_TYPETREE_THREAD", 1 * MiB, 0, "ALLOC_TYPETREE");
    CreateGroup("ALLOC_PROFILER_MAIN", mainPoolSize, 0, "ALLOC_PROFILER_THREAD", 4 * MiB, 0, "ALLOC_PROFILER");
    const int gfx = 2, cache = 3, typeTree = 4, profiler = 5;

    SetLabelAllocator(kMemThreadId, m_ThreadAllocators[1]);
    SetLabelAllocator(kMemGfxThreadId, m_ThreadAllocators[gfx]);
    for (int l : { kMemDynamicGeometryId, kMemVertexDataId, kMemImmediateGeometryId, kMemGeometryId, kMemBatchedGeometryId, kMemTextureId })
        SetLabelAllocator(l, m_Allocators[gfx]);
    for (int l : { kMemTextureCacheId, kMemSerializationId, kMemFileId })
        SetLabelAllocator(l, m_Allocators[cache]);
    SetLabelAllocator(kMemTypeTreeId, m_Allocators[typeTree]);
    for (int l : { kMemProfilerId, kMemMemoryProfilerId, kMemMemoryProfilerStringId })
        SetLabelAllocator(l, m_Allocators[profiler]);

    for (int i = 1; i < m_NumAllocators; ++i)
        m_Allocators[i]->ThreadInitialize(m_MainAllocators[i]);

    m_PendingFreeList = ArenaNew<PendingFreeList>();
    m_IsInitialized = true;
    s_InlineBlocked.fetch_and(~unsigned(kInlineNotInitialized));
    // From here on every engine thread binds its forwarding tables and temp stack when it starts.
    Thread::SetMemoryHooks(&MemoryManager::ThreadInitialize, &MemoryManager::ThreadCleanup);
}

// ---- Thread start and end ---------------------------------------------------

void MemoryManager::ThreadInitialize()
{
    MemoryManager& mm = GetMemoryManager();
    if (Thread::CurrentThreadIsMainThread() && !mm.m_IsInitialized)
        mm.InitializeDefaultAllocators();
    TLSAllocator::EnsureThreadTable();
    for (int i = 1; i < mm.m_NumAllocators; ++i)
        if (!mm.m_Allocators[i]->IsAssigned())
            mm.m_Allocators[i]->ThreadInitialize(mm.m_ThreadAllocators[i]);
    if (mm.m_TempAllocator != nullptr && !mm.m_TempAllocator->IsAssigned())
    {
        StackAllocator* stack = new StackAllocator(kTempAllocatorBlockSize, "ALLOC_TEMP_THREAD");
        mm.m_TempAllocator->ThreadInitialize(stack);
        for (int i = 0; i < kMaxTempAllocators; ++i)
        {
            StackAllocator* expected = nullptr;
            if (mm.m_ThreadTempAllocators[i].compare_exchange_strong(expected, stack))
                break;
        }
    }
    t_InlinePaths.stack = mm.GetThreadTempAllocator();
}

void MemoryManager::ThreadCleanup()
{
    MemoryManager& mm = GetMemoryManager();
    if (Thread::CurrentThreadIsMainThread())
    {
        mm.ReleasePendingFreeList();
        mm.m_PendingFreeList = nullptr;
        for (int i = 0; i < mm.m_NumAllocators; ++i)
        {
            mm.m_Allocators[i]->~AllocatorBase();
            if (mm.m_MainAllocators[i] != nullptr)
                mm.m_MainAllocators[i]->~DynamicHeapAllocator();
            if (mm.m_ThreadAllocators[i] != nullptr)
                mm.m_ThreadAllocators[i]->~DynamicHeapAllocator();
            mm.m_Allocators[i] = nullptr;
            mm.m_MainAllocators[i] = nullptr;
            mm.m_ThreadAllocators[i] = nullptr;
        }
        mm.m_NumAllocators = 0;
        mm.m_TempAllocator = nullptr;
        for (int i = 0; i < kMemLabelCount; ++i)
            mm.SetLabelAllocator(i, mm.m_FallbackAllocator);
        mm.m_IsActive = false;
        s_InlineBlocked.fetch_or(kInlineShutDown);
        ClearInlineHeaps();
        t_InlinePaths.stack = nullptr;
        return;
    }
    if (s_MemoryProfiler != nullptr)
        s_MemoryProfiler->ThreadCleanup();
    // The thread's bindings go: from here on it takes the full paths.
    ClearInlineHeaps();
    t_InlinePaths.stack = nullptr;
    if (mm.m_TempAllocator != nullptr)
    {
        StackAllocator* stack = static_cast<StackAllocator*>(mm.m_TempAllocator->GetAllocator());
        if (stack != nullptr)
        {
            for (int i = 0; i < kMaxTempAllocators; ++i)
            {
                StackAllocator* expected = stack;
                if (mm.m_ThreadTempAllocators[i].compare_exchange_strong(expected, nullptr))
                    break;
            }
            delete stack;
        }
    }
    TLSAllocator::ReleaseThreadTable();
    // Last: the frees above may have gone to the thread's caches.
    DynamicHeapAllocator::ReturnThreadCaches();
}

StackAllocator* MemoryManager::GetThreadTempAllocator() const
{
    return m_TempAllocator ? static_cast<StackAllocator*>(m_TempAllocator->GetAllocator()) : nullptr;
}

int MemoryManager::GetRegisteredTempAllocatorCount() const
{
    int n = 0;
    for (int i = 0; i < kMaxTempAllocators; ++i)
        if (m_ThreadTempAllocators[i].load() != nullptr)
            ++n;
    return n;
}

// ---- Label lookup -----------------------------------------------------------

int MemoryManager::FindRegisteredIndex(const AllocatorBase* a) const
{
    for (int i = 0; i < m_NumAllocators; ++i)
        if (m_Allocators[i] == a)
            return i;
    return -1;
}

AllocatorBase* MemoryManager::GetAllocator(MemLabelId label)
{
    // No custom allocator is ever registered: the label count and everything
    // above it (and negative values) have no allocator.
    if (label.label < 0 || label.label >= kMemLabelCount)
        return nullptr;
    AllocatorBase* a = m_AllocatorMap[label.label].alloc;
    if (a == m_TempAllocator && a != nullptr)
    {
        if (label.label != kMemDefaultId && !a->IsAssigned())
            return GetAllocator(kMemDefault);
        return a;
    }
    if (a->IsAssigned())
        return a;
    const int i = FindRegisteredIndex(a);
    if (i <= 0 || m_ThreadAllocators[i] == nullptr)
        return m_FallbackAllocator;
    // A thread without a forwarding table (one that never started as an engine
    // thread, or one past its ThreadCleanup) uses the thread-side heap directly,
    // so no table is created that nothing would free.
    if (!TLSAllocator::HasThreadTable())
        return m_ThreadAllocators[i];
    a->ThreadInitialize(m_ThreadAllocators[i]);
    return a;
}

inline void MemoryManager::Resolve(MemLabelId label, AllocatorBase*& a, AllocatorBase*& target, TargetKind& kind)
{
    // The common case: a heap, or a forwarding allocator bound on this thread.
    if (unsigned(label.label) < unsigned(kMemLabelCount))
    {
        const LabelInfo& e = m_AllocatorMap[label.label];
        if (e.forwardIndex < 0)
        {
            a = target = e.alloc;
            kind = kTargetHeap; // the label table holds no other direct allocator
            return;
        }
        AllocatorBase** table = t_ForwardingTable;
        if (table != nullptr && table[e.forwardIndex] != nullptr)
        {
            a = e.alloc;
            target = table[e.forwardIndex];
            // The temp allocator forwards to a StackAllocator, the groups to heaps.
            kind = e.forwardIndex != 0 ? kTargetHeap : kTargetStack;
            return;
        }
    }
    ResolveSlow(label, a, target, kind);
}

void MemoryManager::ResolveSlow(MemLabelId label, AllocatorBase*& a, AllocatorBase*& target, TargetKind& kind)
{
    a = GetAllocator(label);
    target = a;
    kind = kTargetOther;
    if (a != nullptr && FindRegisteredIndex(a) >= 0)
        target = static_cast<TLSAllocator*>(a)->GetAllocator();
}

AllocatorBase* MemoryManager::GetAllocatorContainingPtr(const void* ptr)
{
    for (int i = 0; i < m_NumAllocators; ++i)
        if (m_Allocators[i]->IsAssigned() && m_Allocators[i]->Contains(ptr))
            return m_Allocators[i];
    const bool mainThread = Thread::CurrentThreadIsMainThread();
    for (int i = 0; i < m_NumAllocators; ++i)
    {
        DynamicHeapAllocator* heap = mainThread ? m_ThreadAllocators[i] : m_MainAllocators[i];
        if (heap != nullptr && heap->Contains(ptr))
            return heap;
    }
    // A thread without bindings may hold blocks of the thread-side heaps too.
    if (!mainThread)
        for (int i = 0; i < m_NumAllocators; ++i)
            if (m_ThreadAllocators[i] != nullptr && m_ThreadAllocators[i]->Contains(ptr))
                return m_ThreadAllocators[i];
    if (m_FallbackAllocator->Contains(ptr))
        return m_FallbackAllocator;
    return nullptr;
}

// ---- Allocate, free, reallocate ---------------------------------------------

inline bool MemoryManager::ShouldProcessPending(const AllocatorBase* a) const
{
    return a != m_TempAllocator && m_PendingFreeList != nullptr && m_PendingFreeList->pending.load(std::memory_order_acquire) &&
           Thread::CurrentThreadIsMainThread();
}

inline void MemoryManager::CountAllocation(void* p, size_t size, MemLabelId label, const char* file, int line)
{
    // Live bytes are kept from the default set-up on (where the player creates
    // the memory profiler), whether or not a profiler is installed.
    if (!IsCountedLabel(label) || !m_IsInitialized)
        return;
    AddLabelBytes(label.label, ptrdiff_t(size));
    if (s_MemoryProfiler != nullptr)
        s_MemoryProfiler->RegisterAllocation(p, label, file, line, size);
}

inline void MemoryManager::CountDeallocation(void* p, AllocatorBase* a, MemLabelId label, void** outRoot)
{
    if (!IsCountedLabel(label) || !m_IsInitialized)
        return;
#if VORNA_PLAIN_MALLOC
    const size_t s = PlainSize(p);
#else
    const size_t s = a->GetPtrSize(p);
#endif
    if (s_MemoryProfiler != nullptr)
        s_MemoryProfiler->UnregisterAllocation(p, a, s, outRoot);
    AddLabelBytes(label.label, -ptrdiff_t(s));
}

inline DynamicHeapAllocator* MemoryManager::BoundHeap(MemLabelId label) const
{
    if (unsigned(label.label) >= unsigned(kMemLabelCount))
        return nullptr;
    const LabelInfo& e = m_AllocatorMap[label.label];
    // The label table holds no direct allocator but heaps; forwarding index 0 is the temp allocator.
    if (e.forwardIndex < 0)
        return static_cast<DynamicHeapAllocator*>(e.alloc);
    AllocatorBase** table = t_ForwardingTable;
    return e.forwardIndex != 0 && table != nullptr ? static_cast<DynamicHeapAllocator*>(table[e.forwardIndex]) : nullptr;
}

inline void MemoryManager::NoteInlinePath(MemLabelId label) const
{
    // Between the default set-up and shutdown a label's allocator and this
    // thread's binding never change; the entry goes when the thread's counters do.
    // A heap without locking gets its entry once it has made its cache, so that
    // the inline paths need not look for the cache.
    if (IsCountedLabel(label) && m_IsInitialized && m_IsActive && t_LabelBytes != nullptr)
    {
        DynamicHeapAllocator* heap = BoundHeap(label);
        if (heap != nullptr && !heap->UsesLocking() && !heap->HasOwnCache())
            heap = nullptr;
        if (t_InlinePaths.heaps[label.label] != heap)
        {
            t_InlinePaths.heaps[label.label] = heap;
            t_InlinePaths.caches[label.label] = nullptr;
        }
    }
}

// The caller has made sure that nothing blocks the inline paths.
// The common allocations, with no call and no look-up beyond the thread's own
// entry: a cached block of the heap that serves a counted label on this thread,
// or a bump of the thread's temp stack for a temp label. Everything else (and a
// label whose entry the full path has not made yet) takes the full path.
inline __attribute__((always_inline)) void* MemoryManager::AllocateInline(size_t size, int align, MemLabelId label, int allocateOptions, const char* file, int line)
{
#if !VORNA_PLAIN_MALLOC
    const unsigned l = unsigned(label.label);
    if (l < unsigned(kMemLabelSeperatorId))
    {
        if (DynamicHeapAllocator* heap = t_InlinePaths.heaps[l])
        {
            // A heap with locking (a worker's, which has no cache of its own)
            // leaves first, with nothing else computed. The main cache's path
            // reads the cache only once it knows the list, so that it too fits
            // in the registers the entry point's arguments leave.
            if (heap->UsesLocking())
                return AllocateAfterInline(size, align, label, allocateOptions, file, line);
            // The cache rounds the alignment by table, as the later paths do.
            if (void* p = heap->AllocateFromOwnCacheRounding(size, align))
            {
                AddThreadLabelBytes(&t_OwnLabelBytes, int(l), ptrdiff_t(size));
                return p;
            }
            return AllocateAfterInline(size, align, label, allocateOptions, file, line);
        }
    }
    else if (l < unsigned(kMemLabelCount))
        return AllocateTempOutOfLine(size, align, label, allocateOptions, file, line);
    return AllocateOutOfLine(size, align, label, allocateOptions, file, line);
#else
    return AllocateOutOfLine(size, align, label, allocateOptions, file, line);
#endif
}

__attribute__((noinline)) void* MemoryManager::AllocateOutOfLine(size_t size, int align, MemLabelId label, int allocateOptions, const char* file, int line)
{
    return GetMemoryManager().AllocateFull(size, align, label, allocateOptions, file, line);
}

__attribute__((noinline)) void* MemoryManager::AllocateTempOutOfLine(size_t size, int align, MemLabelId label, int allocateOptions, const char* file, int line)
{
#if !VORNA_PLAIN_MALLOC
    if (StackAllocator* stack = t_InlinePaths.stack)
        if (void* p = stack->AllocateInBlock(size, RoundAlignment(align)))
            return p;
#endif
    return AllocateOutOfLine(size, align, label, allocateOptions, file, line);
}

__attribute__((noinline)) void* MemoryManager::AllocateAfterInline(size_t size, int align, MemLabelId label, int allocateOptions, const char* file, int line)
{
#if !VORNA_PLAIN_MALLOC
    // The inline path checked the label and the block on the inline paths, and
    // found the label's heap entry of this thread set.
    const unsigned l = unsigned(label.label);
    DynamicHeapAllocator::ThreadCacheRef ref = t_InlinePaths.caches[l];
    void* cache = ref != nullptr ? *ref : nullptr;
    if (cache == nullptr)
    {
        // A heap without locking (the main thread's, whose own cache missed) has
        // no caches of threads.
        if (!t_InlinePaths.heaps[l]->UsesLocking())
            return AllocateOutOfLine(size, align, label, allocateOptions, file, line);
        return AllocateFindingThreadCache(size, align, label, allocateOptions, file, line);
    }
    // The full path rounds the alignment the same way again; only the rounded
    // one stays live, so that the cache step fits in the registers a call may
    // clobber.
    align = RoundAlignment(align);
    if (void* block = t_InlinePaths.heaps[l]->TakeFromThreadCacheBlock(cache, size, align))
    {
        // Counted before the block is handed out, which then ends the path.
        AddThreadLabelBytes(&t_OwnLabelBytes, int(l), ptrdiff_t(size));
        return DynamicHeapAllocator::HandOutThreadCacheBlock(block, size, align);
    }
#endif
    return AllocateOutOfLine(size, align, label, allocateOptions, file, line);
}

__attribute__((noinline)) void* MemoryManager::AllocateFindingThreadCache(size_t size, int align, MemLabelId label, int allocateOptions, const char* file, int line)
{
#if !VORNA_PLAIN_MALLOC
    const unsigned l = unsigned(label.label);
    DynamicHeapAllocator* heap = t_InlinePaths.heaps[l];
    t_InlinePaths.caches[l] = heap->FindThreadCacheRef();
    if (void* p = heap->AllocateFromOwnThreadCache(size, RoundAlignment(align)))
    {
        AddThreadLabelBytes(&t_OwnLabelBytes, int(l), ptrdiff_t(size));
        return p;
    }
#endif
    return AllocateOutOfLine(size, align, label, allocateOptions, file, line);
}

void* MemoryManager::AllocateFull(size_t size, int align, MemLabelId label, int allocateOptions, const char* file, int line)
{
    AllocatorBase* a;
    AllocatorBase* target;
    TargetKind kind;
    Resolve(label, a, target, kind);
    if (ShouldProcessPending(a))
        ProcessPendingFrees();
    align = RoundAlignment(align);
    void* p = nullptr;
    if (a != nullptr && size < kMaxRequestSize)
    {
#if VORNA_PLAIN_MALLOC
        p = PlainAllocateFor(kind == kTargetStack, size, align);
#else
        if (kind == kTargetHeap)
            p = static_cast<DynamicHeapAllocator*>(target)->Allocate(size, align);
        else if (kind == kTargetStack)
            p = static_cast<StackAllocator*>(target)->Allocate(size, align);
        else
            p = target->Allocate(size, align);
#endif
    }
    if (p == nullptr)
    {
        if ((allocateOptions & kAllocateOptionReturnNullIfOutOfMemory) == 0)
            OutOfMemoryError(size, align, label, line, file);
        return nullptr;
    }
    CountAllocation(p, size, label, file, line);
#if !VORNA_PLAIN_MALLOC
    if (kind == kTargetHeap)
        NoteInlinePath(label);
#endif
    return p;
}

void* MemoryManager::Allocate(size_t size, int align, MemLabelId label, int allocateOptions, const char* file, int line)
{
    const unsigned blocked = s_InlineBlocked.load(std::memory_order_acquire);
    if (blocked == 0)
        return AllocateInline(size, align, label, allocateOptions, file, line);
    if (blocked == kInlineProfiler)
        return AllocateProfiled(size, align, label, allocateOptions, file, line);
    return AllocateFull(size, align, label, allocateOptions, file, line);
}

// The labelled entry points are here so that the manager's paths inline into them.
// Unblocked inline paths imply the manager: no look-up of the singleton first.
void* malloc_internal(size_t size, int align, MemLabelId label, int allocateOptions, const char* file, int line)
{
    const unsigned blocked = s_InlineBlocked.load(std::memory_order_acquire);
    if (blocked == 0)
        return MemoryManager::AllocateInline(size, align, label, allocateOptions, file, line);
    if (blocked == kInlineProfiler)
        return MemoryManager::AllocateProfiled(size, align, label, allocateOptions, file, line);
    return MemoryManager::AllocateOutOfLine(size, align, label, allocateOptions, file, line);
}

void free_alloc_internal(void* ptr, MemLabelId label)
{
    if (ptr == nullptr)
        return;
    const unsigned blocked = s_InlineBlocked.load(std::memory_order_acquire);
    if (blocked == 0)
        MemoryManager::DeallocateInline(ptr, label);
    else if (blocked == kInlineProfiler)
        MemoryManager::DeallocateProfiled(ptr, label);
    else
        MemoryManager::DeallocateOutOfLine(ptr, label);
}

// The caller has made sure that ptr is not null and that nothing blocks the
// inline paths.
// The common frees, with no call: into the cache of the heap that serves a
// counted label on this thread, or the pop of the top of the thread's own temp
// stack. Everything else takes the full path, which starts over.
inline __attribute__((always_inline)) void MemoryManager::DeallocateInline(void* ptr, MemLabelId label)
{
#if !VORNA_PLAIN_MALLOC
    const unsigned l = unsigned(label.label);
    if (l < unsigned(kMemLabelSeperatorId))
    {
        if (DynamicHeapAllocator* heap = t_InlinePaths.heaps[l])
        {
            size_t size;
            if (heap->DeallocateCached(ptr, &size))
            {
                SubtractThreadLabelBytes(&t_OwnLabelBytes, int(l), size);
                return;
            }
            DeallocateAfterInline(ptr, label);
            return;
        }
    }
    else if (l < unsigned(kMemLabelCount))
    {
        if (StackAllocator* stack = t_InlinePaths.stack)
            if (stack->DeallocateTop(ptr))
                return;
    }
    DeallocateOutOfLine(ptr, label);
#else
    DeallocateOutOfLine(ptr, label);
#endif
}

__attribute__((noinline)) void MemoryManager::DeallocateOutOfLine(void* ptr, MemLabelId label)
{
    GetMemoryManager().DeallocateSlow(ptr, label);
}

__attribute__((noinline)) void MemoryManager::DeallocateAfterInline(void* ptr, MemLabelId label)
{
#if !VORNA_PLAIN_MALLOC
    // As AllocateAfterInline: the label and its heap entry were checked inline.
    const unsigned l = unsigned(label.label);
    DynamicHeapAllocator* heap = t_InlinePaths.heaps[l];
    DynamicHeapAllocator::ThreadCacheRef ref = t_InlinePaths.caches[l];
    void* cache = ref != nullptr ? *ref : nullptr;
    if (cache == nullptr)
    {
        if (!heap->UsesLocking())
            DeallocateOutOfLine(ptr, label);
        else
            DeallocateFindingThreadCache(ptr, label);
        return;
    }
    size_t size;
    if (heap->DeallocateToThreadCache(cache, ptr, &size))
    {
        SubtractThreadLabelBytes(&t_OwnLabelBytes, int(l), size);
        return;
    }
#endif
    DeallocateOutOfLine(ptr, label);
}

__attribute__((noinline)) void MemoryManager::DeallocateFindingThreadCache(void* ptr, MemLabelId label)
{
#if !VORNA_PLAIN_MALLOC
    const unsigned l = unsigned(label.label);
    DynamicHeapAllocator* heap = t_InlinePaths.heaps[l];
    t_InlinePaths.caches[l] = heap->FindThreadCacheRef();
    size_t size;
    if (heap->DeallocateToOwnThreadCache(ptr, &size))
    {
        SubtractThreadLabelBytes(&t_OwnLabelBytes, int(l), size);
        return;
    }
#endif
    DeallocateOutOfLine(ptr, label);
}

// A label's heap entry of this thread stands while only the profiler blocks the inline
// paths, so they take the same blocks as those paths and tell the profiler with the header
// and size the heap gives, where the full paths would look the label's allocator up again.
__attribute__((noinline)) void* MemoryManager::AllocateProfiled(size_t size, int align, MemLabelId label, int allocateOptions, const char* file, int line)
{
#if !VORNA_PLAIN_MALLOC
    const unsigned l = unsigned(label.label);
    if (l < unsigned(kMemLabelSeperatorId))
    {
        if (DynamicHeapAllocator* heap = t_InlinePaths.heaps[l])
        {
            // A heap with locking has no cache of its own, only the threads' caches.
            const int rounded = RoundAlignment(align);
            void* p = nullptr;
            if (!heap->UsesLocking())
                p = heap->AllocateFromOwnCache(size, rounded);
            else if (void* cache = InlineThreadCache(l, heap))
                p = heap->AllocateFromThreadCache(cache, size, rounded);
            if (p != nullptr)
            {
                AddThreadLabelBytes(&t_OwnLabelBytes, int(l), ptrdiff_t(size));
                // A cached block's size word holds the request, which is its block size.
                if (IMemoryProfiler* profiler = s_MemoryProfiler)
                    profiler->RegisterHeapBlock(heap->GetProfilerHeader(p), size);
                return p;
            }
        }
    }
    else if (l < unsigned(kMemLabelCount))
    {
        // Temp labels are not counted.
        if (StackAllocator* stack = t_InlinePaths.stack)
            if (void* p = stack->AllocateInBlock(size, RoundAlignment(align)))
                return p;
    }
#endif
    return AllocateOutOfLine(size, align, label, allocateOptions, file, line);
}

__attribute__((noinline)) void MemoryManager::DeallocateProfiled(void* ptr, MemLabelId label)
{
#if !VORNA_PLAIN_MALLOC
    const unsigned l = unsigned(label.label);
    if (l < unsigned(kMemLabelSeperatorId))
    {
        // As the full path: a block of the pools of a heap with locking, or any block of the
        // main thread's own heap, leaves the profiler and the live bytes before its heap (or
        // the thread's cache of it) takes it back.
        // The pool found here stays while the block lives, so the caches below take the block
        // without searching for it again; the main thread's own heap checks its first pools inline.
        DynamicHeapAllocator* heap = t_InlinePaths.heaps[l];
        if (heap != nullptr &&
            (heap->UsesLocking() ? heap->PoolsContainWithoutLock(ptr) : heap->OwnPoolsContain(ptr) || heap->Contains(ptr)))
        {
            const size_t size = heap->GetPtrSize(ptr);
            if (IMemoryProfiler* profiler = s_MemoryProfiler)
                profiler->UnregisterHeapBlock(heap->GetProfilerHeader(ptr), size);
            SubtractThreadLabelBytes(&t_OwnLabelBytes, int(l), size);
            size_t freed;
            if (!heap->UsesLocking())
            {
                if (!heap->DeallocateCached(ptr, &freed))
                    heap->Deallocate(ptr);
                return;
            }
            void* cache = InlineThreadCache(l, heap);
            if (cache == nullptr || !heap->DeallocatePoolBlockToThreadCache(cache, ptr, &freed))
                heap->Deallocate(ptr);
            return;
        }
    }
    else if (l < unsigned(kMemLabelCount))
    {
        if (StackAllocator* stack = t_InlinePaths.stack)
            if (stack->DeallocateTop(ptr))
                return;
    }
#endif
    DeallocateOutOfLine(ptr, label);
}

void MemoryManager::Deallocate(void* ptr, MemLabelId label)
{
    if (ptr == nullptr)
        return;
    const unsigned blocked = s_InlineBlocked.load(std::memory_order_acquire);
    if (blocked == 0)
        DeallocateInline(ptr, label);
    else if (blocked == kInlineProfiler)
        DeallocateProfiled(ptr, label);
    else
        DeallocateSlow(ptr, label);
}

void MemoryManager::DeallocateSlow(void* ptr, MemLabelId label)
{
    AllocatorBase* a;
    AllocatorBase* target;
    TargetKind kind;
    Resolve(label, a, target, kind);
    if (ShouldProcessPending(a))
        ProcessPendingFrees();
#if VORNA_PLAIN_MALLOC
    CountDeallocation(ptr, a, label, nullptr);
    PlainFree(ptr);
#else
    if (a == nullptr)
    {
        Deallocate(ptr);
        return;
    }
    // Temp labels are not counted: the thread's own stack frees its blocks at once.
    if (kind == kTargetStack && !IsCountedLabel(label))
    {
        StackAllocator* stack = static_cast<StackAllocator*>(target);
        if ((stack->GetTop() != nullptr && stack->InBlock(ptr)) || stack->Contains(ptr))
        {
            stack->Deallocate(ptr);
            return;
        }
    }
    if (kind == kTargetHeap)
    {
        DynamicHeapAllocator* heap = static_cast<DynamicHeapAllocator*>(target);
        // Without a profiler to tell, a heap that owns the block frees it in one step.
        if (s_MemoryProfiler == nullptr)
        {
            size_t size;
            if (heap->DeallocateIfOwned(ptr, &size))
            {
                if (IsCountedLabel(label) && m_IsInitialized)
                    AddLabelBytes(label.label, -ptrdiff_t(size));
                NoteInlinePath(label);
                return;
            }
        }
        // With one, a block of the heap's pools is found without the heap's lock, which
        // every thread's free would otherwise take.
        else if (heap->PoolsContainWithoutLock(ptr))
        {
            CountDeallocation(ptr, a, label, nullptr);
            heap->Deallocate(ptr);
            return;
        }
    }
    const bool mainThread = Thread::CurrentThreadIsMainThread();
    if (!target->Contains(ptr))
    {
        const int i = FindRegisteredIndex(a);
        if (!mainThread)
        {
            if (m_FallbackAllocator->Contains(ptr))
                Deallocate(ptr);
            else
                DeferFree(ptr, label);
            return;
        }
        if (i >= 0 && m_ThreadAllocators[i] != nullptr && m_ThreadAllocators[i]->Contains(ptr))
            a = target = m_ThreadAllocators[i];
        else
        {
            Deallocate(ptr);
            return;
        }
    }
    CountDeallocation(ptr, a, label, nullptr);
    target->Deallocate(ptr);
#endif
}

void MemoryManager::Deallocate(void* ptr)
{
    if (ptr == nullptr)
        return;
#if VORNA_PLAIN_MALLOC
    PlainFree(ptr);
#else
    AllocatorBase* a = GetAllocatorContainingPtr(ptr);
    if (a != nullptr && a != m_TempAllocator && a != m_FallbackAllocator)
    {
        if (!Thread::CurrentThreadIsMainThread())
        {
            DeferFree(ptr, kMemNewDelete);
            return;
        }
        if (s_MemoryProfiler != nullptr)
            s_MemoryProfiler->UnregisterAllocation(ptr, a, a->GetPtrSize(ptr), nullptr);
    }
    if (a != nullptr)
        a->Deallocate(ptr);
    else if (m_IsActive)
        std::free(ptr);
#endif
}

void* MemoryManager::Reallocate(void* ptr, size_t size, int align, MemLabelId label, int allocateOptions, const char* file, int line)
{
    AllocatorBase* a = GetAllocator(label);
    if (ShouldProcessPending(a))
        ProcessPendingFrees();
    align = RoundAlignment(align);
#if VORNA_PLAIN_MALLOC
    if (a == nullptr || size >= kMaxRequestSize)
    {
        if ((allocateOptions & kAllocateOptionReturnNullIfOutOfMemory) == 0)
            OutOfMemoryError(size, align, label, line, file);
        return nullptr;
    }
    AllocatorBase* resolved;
    AllocatorBase* target;
    TargetKind kind;
    Resolve(label, resolved, target, kind);
    void* q = PlainAllocateFor(kind == kTargetStack, size, align);
    if (q == nullptr)
    {
        if ((allocateOptions & kAllocateOptionReturnNullIfOutOfMemory) == 0)
            OutOfMemoryError(size, align, label, line, file);
        return nullptr;
    }
    if (ptr != nullptr)
    {
        const size_t old = PlainSize(ptr);
        std::memcpy(q, ptr, old < size ? old : size);
        CountDeallocation(ptr, a, label, nullptr);
        PlainFree(ptr);
    }
    CountAllocation(q, size, label, file, line);
    return q;
#else
    const bool mainThread = Thread::CurrentThreadIsMainThread();
    if (a == nullptr || size >= kMaxRequestSize)
    {
        if ((allocateOptions & kAllocateOptionReturnNullIfOutOfMemory) == 0)
            OutOfMemoryError(size, align, label, line, file);
        return nullptr;
    }
    if (ptr != nullptr && !a->Contains(ptr))
    {
        const int i = FindRegisteredIndex(a);
        if (mainThread && i >= 0 && m_ThreadAllocators[i] != nullptr && m_ThreadAllocators[i]->Contains(ptr))
            a = m_ThreadAllocators[i];
        else
        {
            // The block belongs to another allocator: move it.
            AllocatorBase* owner = GetAllocatorContainingPtr(ptr);
            void* q = Allocate(size, align, label, allocateOptions, file, line);
            if (q == nullptr)
                return nullptr;
            if (size != 0 && owner != nullptr)
            {
                const size_t old = owner->GetPtrSize(ptr);
                std::memcpy(q, ptr, old < size ? old : size);
            }
            if (!mainThread && !m_FallbackAllocator->Contains(ptr))
                DeferFree(ptr, label);
            else
                Deallocate(ptr);
            return q;
        }
    }
    void* root = nullptr;
    bool pushed = false;
    const bool counted = IsCountedLabel(label);
    size_t oldSize = 0;
    if (counted && ptr != nullptr)
    {
        oldSize = a->GetPtrSize(ptr);
        if (s_MemoryProfiler != nullptr)
        {
            s_MemoryProfiler->UnregisterAllocation(ptr, a, oldSize, &root);
            pushed = s_MemoryProfiler->PushRoot(root, false);
        }
    }
    void* q = a->Reallocate(ptr, size, align);
    if (q == nullptr)
    {
        // The old block is still live: account it again.
        if (counted && ptr != nullptr && s_MemoryProfiler != nullptr)
            s_MemoryProfiler->RegisterAllocation(ptr, label, file, line, oldSize);
        if (pushed)
            s_MemoryProfiler->PopRoot();
        if ((allocateOptions & kAllocateOptionReturnNullIfOutOfMemory) == 0)
            OutOfMemoryError(size, align, label, line, file);
        return nullptr;
    }
    if (counted && m_IsInitialized)
        AddLabelBytes(label.label, -ptrdiff_t(oldSize));
    CountAllocation(q, size, label, file, line);
    if (pushed)
        s_MemoryProfiler->PopRoot();
    return q;
#endif
}

// ---- Pending frees ----------------------------------------------------------

void MemoryManager::DeferFree(void* ptr, MemLabelId label)
{
    if (m_PendingFreeList == nullptr)
        return;
    PendingFreeList& list = *m_PendingFreeList;
    Mutex::AutoLock lock(list.mutex);
    ReparentAllocation(ptr, label, nullptr);
    if (list.size == list.capacity)
    {
        const size_t capacity = list.capacity == 0 ? 64 : list.capacity * 2;
        void* grown = realloc_internal(list.entries, capacity * sizeof(PendingFreeList::Entry), alignof(PendingFreeList::Entry),
                                       kMemGfxThread, 0, "Runtime/Allocator/MemoryManager", __LINE__);
        if (grown == nullptr)
            return; // the block stays allocated rather than being freed on the wrong thread
        list.entries = static_cast<PendingFreeList::Entry*>(grown);
        list.capacity = capacity;
    }
    list.entries[list.size].ptr = ptr;
    list.entries[list.size].label = label;
    ++list.size;
    list.pending.store(true, std::memory_order_release);
    s_InlineBlocked.fetch_or(kInlinePendingFrees);
}

void MemoryManager::ProcessPendingFrees()
{
    if (m_PendingFreeList == nullptr)
        return;
    if (s_MemoryProfiler != nullptr && s_MemoryProfiler->IsInsideProfiler())
        return;
    PendingFreeList& list = *m_PendingFreeList;
    Mutex::AutoLock lock(list.mutex);
    list.pending.store(false, std::memory_order_relaxed);
    s_InlineBlocked.fetch_and(~unsigned(kInlinePendingFrees));
    for (size_t i = 0; i < list.size; ++i)
    {
        PendingFreeList::Entry e = list.entries[i];
        list.entries[i].ptr = nullptr;
        AllocatorBase* a = GetAllocator(e.label);
        if (a != nullptr && a->Contains(e.ptr))
            Deallocate(e.ptr, e.label);
        else
            Deallocate(e.ptr);
    }
    list.size = 0;
}

void MemoryManager::ReleasePendingFreeList()
{
    if (m_PendingFreeList == nullptr)
        return;
    ProcessPendingFrees();
    PendingFreeList& list = *m_PendingFreeList;
    PendingFreeList::Entry* entries = nullptr;
    {
        Mutex::AutoLock lock(list.mutex);
        entries = list.entries;
        list.entries = nullptr;
        list.size = list.capacity = 0;
    }
    free_alloc_internal(entries, kMemGfxThread);
}

// ---- Statistics and reports -------------------------------------------------

// One statistic summed over every registered allocator but the temp one (as the caller
// sees it), every thread-side heap and every live thread's stack allocator.
template<class Statistic>
size_t MemoryManager::SumOverAllocators(Statistic statistic)
{
    size_t total = 0;
    for (int i = 0; i < m_NumAllocators; ++i)
    {
        if (m_Allocators[i] != m_TempAllocator)
            total += statistic(*m_Allocators[i]);
        if (m_ThreadAllocators[i] != nullptr)
            total += statistic(*m_ThreadAllocators[i]);
    }
    for (int i = 0; i < kMaxTempAllocators; ++i)
        if (StackAllocator* s = m_ThreadTempAllocators[i].load())
            total += statistic(*s);
    return total;
}

size_t MemoryManager::GetTotalAllocatedMemory()
{
    return SumOverAllocators([](AllocatorBase& a) { return a.GetAllocatedMemorySize(); });
}

size_t MemoryManager::GetTotalReservedMemory()
{
    return SumOverAllocators([](AllocatorBase& a) { return a.GetReservedSizeTotal(); });
}

size_t MemoryManager::GetAllocatedMemory(MemLabelId label)
{
    if (!IsCountedLabel(label))
        return 0;
    return size_t(SumLabelBytes(label.label));
}

size_t MemoryManager::GetProfilerMemoryUsage()
{
    const int profiler = 5;
    if (m_NumAllocators <= profiler)
        return 0;
    return m_Allocators[profiler]->GetAllocatedMemorySize() + m_ThreadAllocators[profiler]->GetAllocatedMemorySize();
}

namespace
{
void AppendFormat(MemoryReportString& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendFormat(MemoryReportString& out, const char* format, ...)
{
    char buffer[10240];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buffer, sizeof(buffer), format, ap);
    va_end(ap);
    out += buffer;
}
}

void MemoryManager::DumpMemoryOverview(MemoryReportString& out)
{
    out += "Memory overview\n\n";
    for (int i = 0; i < m_NumAllocators; ++i)
    {
        AllocatorBase* a = m_Allocators[i];
        if (a == nullptr)
            continue;
        AppendFormat(out, "\n[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n", a->GetName(), a->GetAllocatedMemorySize(),
                     a->GetPeakAllocatedMemorySize(), a->GetReservedSizeTotal());
    }
}

void MemoryManager::OutOfMemoryError(size_t size, int align, MemLabelId label, int line, const char* file)
{
    MemoryReportString text;
    text.reserve(30720);
    text += "Could not allocate memory: System out of memory!\n";
    AppendFormat(text, "Trying to allocate: %zuB with %d alignment. MemoryLabel: %s\n", size, align,
                 label.label >= 0 && label.label < kMemLabelCount ? GetMemoryLabelName(label.label) : "Custom");
    AppendFormat(text, "Allocation happend at: Line:%d in %s\n", line, file ? file : "");
    DumpMemoryOverview(text);
    LogPrintf("%s", text.c_str());
    DebugStringToFile(text.c_str(), 0, "Runtime/Allocator/MemoryManager", 885, 0x8011);
}

size_t MemoryManager::FrameMaintenance()
{
    StackAllocator* stack = GetThreadTempAllocator();
    return stack ? stack->GetAllocatedMemorySize() : 0;
}

// ---- External allocations ---------------------------------------------------

void RegisterExternalAllocation(const void* key, size_t size, const void* owner, const char* file, int line)
{
    Mutex::AutoLock lock(ExternalAllocationLock());
    if (s_ExternalAllocations == nullptr)
        s_ExternalAllocations = new ExternalAllocationMap();
    if (s_ExternalAllocations->find(key) != s_ExternalAllocations->end())
        DebugStringToFile("allocation already registered?", 0, "Runtime/Allocator/MemoryManager", 1167, kError);
    const void* recordedOwner = owner ? owner : key;
    s_ExternalAllocations->insert(std::make_pair(key, ExternalAllocationInfo{ size, recordedOwner }));
    s_ExternalAllocationTotal += size;
    if (s_MemoryProfiler != nullptr)
        s_MemoryProfiler->RegisterExternalAllocation(recordedOwner, size);
}

void UnregisterExternalAllocation(const void* key, const char* file, int line)
{
    if (key == nullptr)
        return;
    Mutex::AutoLock lock(ExternalAllocationLock());
    if (s_ExternalAllocations == nullptr)
        s_ExternalAllocations = new ExternalAllocationMap();
    ExternalAllocationMap::iterator it = s_ExternalAllocations->find(key);
    if (it == s_ExternalAllocations->end())
        return;
    const ExternalAllocationInfo info = it->second;
    s_ExternalAllocationTotal -= info.size;
    s_ExternalAllocations->erase(it);
    if (s_MemoryProfiler != nullptr)
        s_MemoryProfiler->UnregisterExternalAllocation(info.owner, info.size);
}

size_t GetExternalAllocationTotal()
{
    Mutex::AutoLock lock(ExternalAllocationLock());
    return s_ExternalAllocationTotal;
}

size_t GetExternalAllocationSize(const void* key)
{
    Mutex::AutoLock lock(ExternalAllocationLock());
    if (s_ExternalAllocations == nullptr)
        return 0;
    const ExternalAllocationMap::const_iterator it = s_ExternalAllocations->find(key);
    return it != s_ExternalAllocations->end() ? it->second.size : 0;
}

// ---- Allocation roots -------------------------------------------------------

bool PushAllocationRoot(void* root, bool force)
{
    return s_MemoryProfiler != nullptr && s_MemoryProfiler->PushRoot(root, force);
}

void PopAllocationRoot()
{
    if (s_MemoryProfiler != nullptr)
        s_MemoryProfiler->PopRoot();
}

void* GetCurrentAllocationRoot()
{
    return s_MemoryProfiler != nullptr ? s_MemoryProfiler->GetCurrentRoot() : nullptr;
}

void PopAndRegisterAllocationRoot(void* ptr, MemLabelId label, const char* name, const char* data)
{
    if (s_MemoryProfiler == nullptr)
        return;
    s_MemoryProfiler->PopRoot();
    s_MemoryProfiler->RegisterRootAllocation(ptr, GetMemoryManager().GetAllocator(label), name, data);
}

void ReparentAllocation(void* ptr, MemLabelId label, void* owner)
{
    if (s_MemoryProfiler != nullptr)
        s_MemoryProfiler->TransferOwnership(ptr, GetMemoryManager().GetAllocator(label), owner);
}

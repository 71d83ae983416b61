/*
 * Serves memory from TLSF pools held in two lists, split by padded size, and gives a request that
 * the pools do not take a low-level block of its own, kept in a linked list. Freed blocks can wait
 * in a cache in front of the pools: one for a heap without locking, one per thread for a heap with
 * it. Allocation tries the cache first and then the pools under the heap's lock. TLSF still sees
 * cached blocks as used, so the statistics correct for them or empty the caches first. Where locks
 * nest, the order is the list of heaps, then a heap, then its threads' caches.
 */
#include "Runtime/Allocator/DynamicHeapAllocator.h"
#include "Runtime/Allocator/LowLevelDefaultAllocator.h"
#include "Runtime/Allocator/tlsf.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include <cstdint>
#include <cstring>
#include <new>
#include <linux/membarrier.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
// Makes the element an empty ring by pointing both links at itself. It writes through a local
// struct of two pointers, so prev and next must stay the first two members of PoolElement, in this
// order.
void InitList(void* sentinel)
{
    struct Links { void* prev; void* next; };
    Links* l = static_cast<Links*>(sentinel);
    l->prev = l->next = sentinel;
}
}

namespace
{
// The live heaps with locking, checked by a thread's end before it touches a
// cache of its own (the heap may be gone). Taken before any heap's lock.
pthread_mutex_t s_LockingHeapsMutex = PTHREAD_MUTEX_INITIALIZER;
DynamicHeapAllocator* s_LockingHeaps = nullptr;

struct LockingHeapsLock
{
    LockingHeapsLock() { pthread_mutex_lock(&s_LockingHeapsMutex); }
    ~LockingHeapsLock() { pthread_mutex_unlock(&s_LockingHeapsMutex); }
};

// Set once the thread's end has returned its caches: later frees take the lock.
__attribute__((tls_model("initial-exec"))) thread_local bool t_CachesRetired = false;

// Its destructor runs when the thread ends and hands the cached blocks back to their heaps.
// CreateThreadCache arms it, and that first use is also what registers the destructor for the
// thread.
struct ThreadCacheRetirer
{
    bool armed = false;
    ~ThreadCacheRetirer()
    {
        if (!armed)
            return;
        // Set before the caches go back: destructors of other thread-local objects may still
        // allocate or free after this one, and a cache made then would have nobody left to return
        // it.
        t_CachesRetired = true;
        DynamicHeapAllocator::ReturnThreadCaches();
    }
};
thread_local ThreadCacheRetirer t_CacheRetirer;

inline void Pause() { __builtin_ia32_pause(); }

// Waits while held() is true: a holder of a thread's cache is short, but it may
// have been preempted (then the waiter yields).
template<class Held> inline void WaitWhile(Held held)
{
    // The first 64 rounds only pause, which suits a holder running on another core; later rounds
    // give up the processor so that a preempted holder can run.
    for (int spins = 0; held(); ++spins)
    {
        if (spins < 64)
            Pause();
        else
            sched_yield();
    }
}

// The process-wide barrier of the threads' caches: every running thread of the
// process passes a full memory barrier before it returns. Registered once; false
// when the system has none (the caches are then taken by exchange).
bool ProcessBarrierAvailable()
{
    // The static initializer runs once, even when several threads arrive together. The query gives
    // a bit mask of supported commands, or a negative value on failure; both the barrier and its
    // registration must be in it, since the kernel refuses this barrier to an unregistered
    // process.
    static const bool available = [] {
        const long commands = syscall(__NR_membarrier, MEMBARRIER_CMD_QUERY, 0);
        if (commands < 0 || (commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0 ||
            (commands & MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0)
            return false;
        return syscall(__NR_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0) == 0;
    }();
    return available;
}

void ProcessBarrier() { syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0); }
}

// A thread's table of its caches, one slot per heap. A slot is matched by heap address and
// identifier together, so a new heap that lands on a dead heap's address does not pick up the dead
// heap's cache.
__thread DynamicHeapAllocator::ThreadCacheSlot DynamicHeapAllocator::t_CacheSlots[kThreadCacheSlots];

DynamicHeapAllocator::DynamicHeapAllocator(size_t poolSize, size_t splitLimit, bool useLocking, const char* name)
    : AllocatorBase(name), m_SplitLimit(splitLimit), m_UseLocking(useLocking), m_RequestedPoolSize(poolSize),
      m_FirstLargeAllocation(nullptr), m_Cache(nullptr), m_ProfilerHeadersUsed(false), m_Headroom(0), m_ThreadCaches(nullptr), m_PoolSequence(0), m_NextLockingHeap(nullptr)
{
    for (PoolElement* list : { &m_SmallAllocations, &m_LargeAllocations })
    {
        // A sentinel holds no memory, so no pointer lies in it.
        std::memset(static_cast<void*>(list), 0, sizeof(PoolElement));
        // Minus one means no published slot; the zero left by memset would name the first one.
        list->slot = -1;
        InitList(list);
    }
    for (int i = 0; i < kPoolSlots; ++i)
    {
        m_Slots[i].begin.store(nullptr, std::memory_order_relaxed);
        m_Slots[i].end.store(nullptr, std::memory_order_relaxed);
        m_Slots[i].pool.store(nullptr, std::memory_order_relaxed);
    }
    if (m_UseLocking)
    {
        LockingHeapsLock heaps;
        m_NextLockingHeap = s_LockingHeaps;
        s_LockingHeaps = this;
    }
}

// Frees the pools and large allocations whole, including blocks still in use, so pointers into the
// heap end with it. Cached blocks lie inside the pools; only the cache structures need a free of
// their own.
DynamicHeapAllocator::~DynamicHeapAllocator()
{
    if (m_UseLocking)
    {
        // Unlisted first: a thread that ends from now on leaves its cache of
        // this heap alone, and the caches go with the heap.
        LockingHeapsLock heaps;
        for (DynamicHeapAllocator** link = &s_LockingHeaps; *link != nullptr; link = &(*link)->m_NextLockingHeap)
            if (*link == this)
            {
                *link = m_NextLockingHeap;
                break;
            }
        Mutex::AutoLock lock(m_DHAMutex);
        while (m_ThreadCaches != nullptr)
        {
            ThreadCache* next = m_ThreadCaches->next;
            void* memory = m_ThreadCaches->memory;
            m_ThreadCaches->~ThreadCache();
            LowLevelFree(memory);
            m_ThreadCaches = next;
        }
    }
    Mutex::AutoLock lock(m_DHAMutex);
    for (PoolElement* list : { &m_SmallAllocations, &m_LargeAllocations })
    {
        PoolElement* p = list->next;
        while (p != list)
        {
            PoolElement* next = p->next;
            LowLevelFree(p->memory);
            LowLevelFree(p);
            p = next;
        }
        InitList(list);
    }
    LargeAllocation* l = m_FirstLargeAllocation;
    while (l != nullptr)
    {
        LargeAllocation* next = l->next;
        LowLevelFree(l->memory);
        LowLevelFree(l);
        l = next;
    }
    m_FirstLargeAllocation = nullptr;
    LowLevelFree(m_Cache);
    m_Cache = nullptr;
}

// Fills the tables that turn a size and an alignment into a list by lookup. Some map padded sizes
// to classes, mainLimit bounds the main cache's lists, and the request and row tables join size
// and alignment into one index.
constexpr DynamicHeapAllocator::ClassTable::ClassTable()
    : classOf(), classWord(), classSize(), mainLimit(), alignList(), requestWord(), alignRow(), roundedAlignRow()
{
    // The same rounding as PaddedSize and CacheClass; sizes from 32 up (every
    // real one is above kOverheadBase).
    for (size_t n = 32; n <= kLargestCachedClass; ++n)
    {
        // Each power-of-two range is cut into 32 classes, so rounding adds less than 1/32 of the
        // size. For n = 101 the shift is 1, the granularity 2, the rounded size 102 and the class
        // 1 * 32 + 51 - 32 = 51.
        const int shift = int(sizeof(size_t) * 8 - 1 - __builtin_clzl(n)) - 5;
        const size_t granularity = size_t(1) << shift;
        const size_t rounded = (n + granularity - 1) & ~(granularity - 1);
        // The shift is taken again because rounding can cross into the next range: 127 becomes
        // 128, whose shift is 2, giving class 2 * 32 + 32 - 32 = 64.
        const int roundedShift = int(sizeof(size_t) * 8 - 1 - __builtin_clzl(rounded)) - 5;
        const int c = roundedShift * 32 + int(rounded >> roundedShift) - 32;
        classOf[n] = static_cast<unsigned char>(c);
        classWord[n] = static_cast<uint16_t>(c << kClassWordShift);
        classSize[c] = static_cast<uint16_t>(rounded);
    }
    for (int c = 0; c < kCacheClasses; ++c)
    {
        // Turns the class number back into its size: class 51 gives (32 + 19) << 1 = 102 bytes.
        // The depth is the byte budget divided by that size, held between 2 and kCacheDepth, so
        // large classes keep fewer blocks.
        const size_t depth = kMainCacheClassBytes / (size_t(32 + (c & 31)) << (c >> 5));
        mainLimit[c] = static_cast<unsigned char>(depth < 2 ? 2 : depth > size_t(kCacheDepth) ? size_t(kCacheDepth) : depth);
    }
    for (unsigned i = 0; i < sizeof(alignList) / sizeof(alignList[0]); ++i)
        alignList[i] = 1;
    for (unsigned set = 0; set < unsigned(kMainAlignSets); ++set)
        alignList[4u << set] = static_cast<uint16_t>(set << kAlignSetShift);
    for (unsigned set = 0; set < unsigned(kRequestSets); ++set)
        for (size_t size = 0; size <= kLargestCachedClass; ++size)
        {
            // One row per alignment set, indexed by request size. The word already joins class and
            // alignment list; a sum above the largest class, or a set without lists, gets
            // kEmptyListWord instead.
            const size_t unrounded = size + (size_t(4) << set) + kOverheadBase;
            const bool listed = set < unsigned(kMainAlignSets) && unrounded <= kLargestCachedClass;
            requestWord[set * kRequestRow + size] = static_cast<uint16_t>(listed ? classWord[unrounded] + alignList[4u << set] : kEmptyListWord);
        }
    // An alignment with lists has its set's row; every other one the last row.
    for (unsigned i = 0; i < sizeof(alignRow) / sizeof(alignRow[0]); ++i)
    {
        const unsigned exact = alignList[i] != 1 ? alignList[i] >> kAlignSetShift : unsigned(kMainAlignSets);
        alignRow[i] = static_cast<uint16_t>(exact * kRequestRow);
        // The memory manager's rounding: ((align - 1) | 3) + 1, and 4 for 0 to 4.
        const unsigned rounded = i <= 4 ? 4 : ((i - 1) | 3) + 1;
        // Alignment 6 rounds to (5 | 3) + 1 = 8 and uses the row of 8; alignment 10 rounds to 12,
        // which has no lists, and gets the last row.
        const unsigned roundedSet = alignList[rounded] != 1 ? alignList[rounded] >> kAlignSetShift : unsigned(kMainAlignSets);
        roundedAlignRow[i] = static_cast<uint16_t>(roundedSet * kRequestRow);
    }
}
constexpr DynamicHeapAllocator::ClassTable DynamicHeapAllocator::s_Classes;

// Keeps a freed block of a heap without locking for reuse. False when the block has no list, its
// list is full or the cache cannot be created; the caller then frees it to TLSF. allocationCount
// stays as it is, since TLSF still sees the block as used, and only liveCount falls.
inline __attribute__((always_inline)) bool DynamicHeapAllocator::CacheBlock(PoolElement* pool, void* p)
{
    // The class of the block's request is its class: every pool block is at
    // least its padded size (reallocations ask for the padded size too).
    const unsigned word = ClassWordOf(p);
    if ((word & 1) != 0)
        return false;
    if (m_Cache == nullptr && !CreateCache())
        return false;
    CacheList& list = MainCacheList(m_Cache, word);
    if (list.room == 0)
        return false;
    char* header = static_cast<char*>(p) - kHeaderSize;
    PushMainCached(list, header, CachedLink(header), pool);
    --pool->liveCount;
    return true;
}

// Second try after the lists of the exact alignment had nothing. A block of the same class is
// large enough whatever alignment it was freed with, because the class already includes the
// padding for the new one. Null sends the caller on to the pools.
void* DynamicHeapAllocator::AllocateCachedAtOtherAlignment(size_t size, int align)
{
    if (m_Cache == nullptr || size > kLargestCachedClass)
        return nullptr;
    const size_t unrounded = size + size_t(align) + kOverheadBase;
    if (unrounded > kLargestCachedClass)
        return nullptr;
    const int c = s_Classes.classOf[unrounded];
    for (int set = 0; set < kMainAlignSets; ++set)
    {
        CacheList& list = m_Cache->lists[set][c];
        char* header = list.head;
        if (header == nullptr)
            continue;
        const size_t link = CachedLink(header);
        list.head = CachedNext(link);
        ++list.room;
        ++FindPoolServedFirst(header + kHeaderSize)->liveCount;
        TakeHeadroom(size);
        // The block stays in the bookkeeping count, now with the request's alignment.
        const int oldAlign = 4 << set;
        // The unsigned sum works in both directions: a block freed at 8 and reused at 32 adds 24,
        // one freed at 8 and reused at 4 wraps and so subtracts 4.
        m_BookKeepingMemoryUsage += size_t(align) - size_t(oldAlign);
        return PlaceBlock(CachedRaw(header, link), size, align);
    }
    return nullptr;
}

__attribute__((noinline)) void* DynamicHeapAllocator::ReplaceCachedBlock(char* header, size_t link, size_t size, int align, uint16_t id)
{
    return PlaceBlockAs(CachedRaw(header, link), size, align, id);
}

// Removes a block that leaves the cache for good from the counts it kept while cached. Its
// requested bytes were already given up through m_Headroom when it was freed. The alignment is
// read from the block, so this must run before its memory is freed.
void DynamicHeapAllocator::UncountCachedBlock(const void* p)
{
    const int align = BlockAlign(p);
    m_BookKeepingMemoryUsage -= size_t(align) + kOverheadBase;
    --m_NumAllocations;
}

// room counts the places left in a list, so a limit of 8 with room 5 means 3 blocks held.
int DynamicHeapAllocator::GetCachedBlockCount() const
{
    int n = 0;
    if (m_Cache != nullptr)
        for (int c = 0; c < kCacheClasses; ++c)
            for (int set = 0; set < kMainAlignSets; ++set)
                n += int(s_Classes.mainLimit[c] - m_Cache->lists[set][c].room);
    return n;
}

bool DynamicHeapAllocator::CreateCache()
{
    m_Cache = static_cast<MainCache*>(LowLevelAllocate(sizeof(MainCache)));
    if (m_Cache == nullptr)
        return false;
    // Slots beyond kCacheClasses get no head and no room, so a word that points there neither
    // finds a block nor stores one.
    for (int set = 0; set < kMainAlignSets; ++set)
        for (int c = 0; c < kClassSlots; ++c)
        {
            CacheList& list = m_Cache->lists[set][c];
            list.head = nullptr;
            list.room = c < kCacheClasses ? s_Classes.mainLimit[c] : 0;
            list.unused = 0;
        }
    return true;
}

// Unlinks the cached blocks of a pool about to be released; otherwise the lists would keep
// pointers into freed memory. The blocks are not given back to TLSF, as the pool's memory goes as
// a whole. liveCount rises with each find and ends the search at allocationCount: with 3
// allocations and none live, no further list is opened after the third find.
void DynamicHeapAllocator::DropCachedBlocks(PoolElement* pool)
{
    for (int set = 0; set < kMainAlignSets; ++set)
        for (int c = 0; c < kCacheClasses && pool->liveCount < pool->allocationCount; ++c)
        {
            CacheList& list = m_Cache->lists[set][c];
            // The last block kept, whose link skips the dropped ones.
            char* kept = nullptr;
            for (char* header = list.head; header != nullptr;)
            {
                char* next = CachedNext(CachedLink(header));
                if (!pool->Contains(header + kHeaderSize))
                {
                    kept = header;
                    header = next;
                    continue;
                }
                if (kept == nullptr)
                    list.head = next;
                else
                {
                    // The low bit of a link belongs to the block that holds it and the rest is the
                    // address of the next header, so only the rest is replaced.
                    const size_t link = (CachedLink(kept) & 1) | reinterpret_cast<size_t>(next);
                    std::memcpy(kept, &link, sizeof(link));
                }
                ++list.room;
                UncountCachedBlock(header + kHeaderSize);
                ++pool->liveCount;
                header = next;
            }
        }
}

// Returns the cached blocks to TLSF. No pool needs releasing here, because DeallocateIfOwned
// releases a pool, cached blocks included, as soon as its last live block goes.
void DynamicHeapAllocator::FlushCache()
{
    if (m_Cache == nullptr)
        return;
    for (int set = 0; set < kMainAlignSets; ++set)
        for (int c = 0; c < kCacheClasses; ++c)
        {
            CacheList& list = m_Cache->lists[set][c];
            char* header = list.head;
            while (header != nullptr)
            {
                // The link is copied before tlsf_free, which may write over the block; the copy
                // then gives both the raw address and the next header.
                const size_t link = CachedLink(header);
                PoolElement* pool = FindPoolServedFirst(header + kHeaderSize);
                UncountCachedBlock(header + kHeaderSize);
                tlsf_free(pool->tlsf, CachedRaw(header, link));
                --pool->allocationCount;
                header = CachedNext(link);
            }
            list.head = nullptr;
            list.room = s_Classes.mainLimit[c];
        }
}

// ---- Threads' caches in front of a heap with locking --------------------------

DynamicHeapAllocator::ThreadCache* DynamicHeapAllocator::CreateThreadCache()
{
    // Null from here is no error: the thread then works under the heap's lock. It happens once the
    // thread's caches are retired, when its slots all belong to live heaps, or when memory runs
    // out.
    if (t_CachesRetired)
        return nullptr;
    ThreadCacheSlot* free = nullptr;
    {
        // Slots of heaps that are gone are free again (their caches went with them).
        LockingHeapsLock heaps;
        for (ThreadCacheSlot& slot : t_CacheSlots)
        {
            bool live = false;
            for (DynamicHeapAllocator* h = s_LockingHeaps; h != nullptr && !live; h = h->m_NextLockingHeap)
                live = h == slot.heap && h->m_AllocatorIdentifier == slot.identifier;
            if (!live)
            {
                slot = ThreadCacheSlot();
                if (free == nullptr)
                    free = &slot;
            }
        }
    }
    if (free == nullptr)
        return nullptr;
    const size_t align = alignof(ThreadCache);
    void* memory = LowLevelAllocate(sizeof(ThreadCache) + align - 1);
    if (memory == nullptr)
        return nullptr;
    // Rounds up within the spare align - 1 bytes: with an alignment of 64, memory at 0x1010 is
    // placed at 0x1040. The original address is kept for the free.
    void* placed = reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(memory) + align - 1) & ~uintptr_t(align - 1));
    std::memset(placed, 0, sizeof(ThreadCache));
    ThreadCache* c = new (placed) ThreadCache();
    c->memory = memory;
    c->busy.store(false, std::memory_order_relaxed);
    c->reader.store(false, std::memory_order_relaxed);
    c->asymmetric = ProcessBarrierAvailable();
    {
        Mutex::AutoLock lock(m_DHAMutex);
        c->prev = nullptr;
        c->next = m_ThreadCaches;
        if (m_ThreadCaches != nullptr)
            m_ThreadCaches->prev = c;
        m_ThreadCaches = c;
    }
    free->heap = this;
    free->identifier = m_AllocatorIdentifier;
    free->cache = c;
    t_CacheRetirer.armed = true;
    return c;
}

DynamicHeapAllocator::ThreadCacheRef DynamicHeapAllocator::FindThreadCacheRef()
{
    if (m_UseLocking)
        for (const ThreadCacheSlot& slot : t_CacheSlots)
            if (slot.heap == this && slot.identifier == m_AllocatorIdentifier && slot.cache != nullptr)
                return &slot.cache;
    return nullptr;
}

void DynamicHeapAllocator::LockThreadCache(ThreadCache* c)
{
    // Held by a reader folding or emptying the cache (or by its owner, for a reader).
    while (c->busy.exchange(true, std::memory_order_acquire))
        WaitWhile([c] { return c->busy.load(std::memory_order_relaxed); });
}

// Enters the cache as its owner while a reader may want it. The owner raises busy and then looks
// at reader; a reader raises reader, issues the process barrier and then waits on busy. At least
// one of them sees the other, so the owner gets by with a compiler fence.
void DynamicHeapAllocator::EnterThreadCacheSlow(ThreadCache* c)
{
    if (!c->asymmetric)
    {
        LockThreadCache(c);
        return;
    }
    // The owner lowers busy before it waits; with the flag still up, the reader would wait for the
    // owner while the owner waits for the reader.
    for (;;)
    {
        // A reader holds the cache: let it finish.
        c->busy.store(false, std::memory_order_release);
        WaitWhile([c] { return c->reader.load(std::memory_order_acquire); });
        c->busy.store(true, std::memory_order_relaxed);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        if (!c->reader.load(std::memory_order_acquire))
            return;
    }
}

// Keeps the owners out of all caches of this heap, or out of one, until FreeThreadCaches is called
// with the same argument. The heap's lock must be held: it keeps the list still and admits one
// reader at a time.
void DynamicHeapAllocator::HoldThreadCaches(ThreadCache* only)
{
    ThreadCache* first = only != nullptr ? only : m_ThreadCaches;
    ThreadCache* end = only != nullptr ? only->next : nullptr;
    // The first cache answers for all, because asymmetric comes from one process-wide result.
    if (first == nullptr || !first->asymmetric)
    {
        for (ThreadCache* c = first; c != end; c = c->next)
            LockThreadCache(c);
        return;
    }
    for (ThreadCache* c = first; c != end; c = c->next)
        c->reader.store(true, std::memory_order_relaxed);
    // One barrier serves all the caches. After it, an owner either sees reader raised and backs
    // out, or its busy flag is visible to the loop below.
    ProcessBarrier();
    for (ThreadCache* c = first; c != end; c = c->next)
        WaitWhile([c] { return c->busy.load(std::memory_order_acquire); });
}

void DynamicHeapAllocator::FreeThreadCaches(ThreadCache* only)
{
    ThreadCache* first = only != nullptr ? only : m_ThreadCaches;
    ThreadCache* end = only != nullptr ? only->next : nullptr;
    for (ThreadCache* c = first; c != end; c = c->next)
    {
        if (c->asymmetric)
            c->reader.store(false, std::memory_order_release);
        else
            UnlockThreadCache(c);
    }
}

// The caller holds the heap's lock and has emptied the cache: blocks still linked here would stay
// used in TLSF with nothing left that points to them.
void DynamicHeapAllocator::RemoveThreadCache(ThreadCache* c)
{
    (c->prev != nullptr ? c->prev->next : m_ThreadCaches) = c->next;
    if (c->next != nullptr)
        c->next->prev = c->prev;
    void* memory = c->memory;
    c->~ThreadCache();
    LowLevelFree(memory);
}

// Runs at the end of a thread, for that thread's own slots. A slot whose heap is no longer listed
// is just cleared, since the cache went with the heap. The list stays locked throughout, so no
// heap can be destroyed half way.
void DynamicHeapAllocator::ReturnThreadCaches()
{
    LockingHeapsLock heaps;
    for (ThreadCacheSlot& slot : t_CacheSlots)
    {
        if (slot.heap == nullptr)
            continue;
        for (DynamicHeapAllocator* h = s_LockingHeaps; h != nullptr; h = h->m_NextLockingHeap)
        {
            if (h != slot.heap || h->m_AllocatorIdentifier != slot.identifier)
                continue;
            Mutex::AutoLock lock(h->m_DHAMutex);
            ThreadCache* c = static_cast<ThreadCache*>(slot.cache);
            h->HoldThreadCaches(c);
            h->EmptyThreadCache(c);
            h->FreeThreadCaches(c);
            h->RemoveThreadCache(c);
            if (h->m_TotalRequestedBytes > h->m_PeakRequestedBytes)
                h->m_PeakRequestedBytes = h->m_TotalRequestedBytes;
            break;
        }
        slot = ThreadCacheSlot();
    }
}

void DynamicHeapAllocator::FoldThreadStatistics()
{
    HoldThreadCaches(nullptr);
    for (ThreadCache* c = m_ThreadCaches; c != nullptr; c = c->next)
    {
        // A count below zero becomes a very large size_t, and the wrapping sum still subtracts:
        // 500 plus size_t(-64) is 436.
        m_TotalRequestedBytes += size_t(c->requestedBytes);
        m_BookKeepingMemoryUsage += size_t(c->bookKeeping);
        m_NumAllocations += c->allocations;
        c->requestedBytes = 0;
        c->bookKeeping = 0;
        c->allocations = 0;
    }
    FreeThreadCaches(nullptr);
    if (m_TotalRequestedBytes > m_PeakRequestedBytes)
        m_PeakRequestedBytes = m_TotalRequestedBytes;
}

// After a miss, takes more blocks of the same class from the pool that just served the request, so
// that the thread's next requests of this class can be met from its cache.
void DynamicHeapAllocator::FillThreadCache(ThreadCache* c, PoolElement* pool, size_t n, size_t size, int align)
{
    const uint16_t word = ClassWordFor(size, align);
    if (word == kNoClassWord || (align & (align - 1)) != 0)
        return;
    const int k = (word >> kClassWordShift) & (kClassSlots - 1);
    if (s_Classes.classSize[k] != n)
        return;
    // Under the heap's lock no reader holds the cache, and its owner is this thread.
    BlockCache& cache = c->blocks;
    ThreadClassList& list = cache.lists[k];
    // A class holds at most kThreadCacheFill blocks this way, and the cache a
    // quarter of its bytes, so that frees keep room.
    while (list.count < uint32_t(kThreadCacheFill) && cache.bytes + n <= kThreadCacheMaxBytes / 4)
    {
        void* raw = tlsf_malloc(pool->tlsf, n);
        if (raw == nullptr)
            return;
        // Stocked blocks count as live, unlike those in the main cache, so a pool is not released
        // while one of its blocks waits in a thread's cache.
        ++pool->allocationCount;
        ++pool->liveCount;
        // Placed as the request is, and counted nowhere until it is handed out.
        char* header = static_cast<char*>(PlaceBlock(raw, size, align)) - kHeaderSize;
        LinkCached(list.head, header, CachedLink(header));
        ++list.count;
        cache.bytes += n;
    }
}

void DynamicHeapAllocator::EmptyThreadCache(ThreadCache* c)
{
    m_TotalRequestedBytes += size_t(c->requestedBytes);
    m_BookKeepingMemoryUsage += size_t(c->bookKeeping);
    m_NumAllocations += c->allocations;
    c->requestedBytes = 0;
    c->bookKeeping = 0;
    c->allocations = 0;
    BlockCache& cache = c->blocks;
    for (int k = 0; k < kCacheClasses; ++k)
    {
        char* header = cache.lists[k].head;
        while (header != nullptr)
        {
            // The link is copied before the free. The next header stays readable even when this
            // pool is released, because a block still cached keeps its own pool's count above
            // zero.
            const size_t link = CachedLink(header);
            PoolElement* pool = FindPool(header + kHeaderSize);
            tlsf_free(pool->tlsf, CachedRaw(header, link));
            --pool->liveCount;
            if (--pool->allocationCount == 0)
                ReleasePool(pool);
            header = CachedNext(link);
        }
        cache.lists[k].head = nullptr;
        cache.lists[k].count = 0;
    }
    cache.bytes = 0;
}

// Unlike FlushCache this can release pools, so callers that walk the pool lists call it before the
// walk.
void DynamicHeapAllocator::EmptyThreadCaches()
{
    HoldThreadCaches(nullptr);
    for (ThreadCache* c = m_ThreadCaches; c != nullptr; c = c->next)
        EmptyThreadCache(c);
    FreeThreadCaches(nullptr);
    if (m_TotalRequestedBytes > m_PeakRequestedBytes)
        m_PeakRequestedBytes = m_TotalRequestedBytes;
}

// Pools are published and withdrawn under the heap's lock; a reader retries
// while a change is under way. A pool found here stays alive while the caller
// frees one of its blocks: the block keeps it from being released.
DynamicHeapAllocator::PoolElement* DynamicHeapAllocator::FindPoolWithoutLock(const void* p) const
{
    const char* c = static_cast<const char*>(p);
    for (int tries = 0;; ++tries)
    {
        // An odd sequence means a change is under way. The same even value before and after the
        // scan shows that the slots belonged together; 6 before and 8 after discards the result.
        const unsigned before = m_PoolSequence.load(std::memory_order_acquire);
        if ((before & 1) != 0)
        {
            if (tries < 64)
                Pause();
            else
                sched_yield();
            continue;
        }
        PoolElement* found = ScanPoolSlots(c);
        // The slot loads acquire what the writer stored with release after marking the
        // change, so a slot changed under us shows as a changed sequence here.
        if (m_PoolSequence.load(std::memory_order_relaxed) == before)
            return found;
    }
}

void DynamicHeapAllocator::PublishPool(PoolElement* pool, bool add)
{
    int slot = pool->slot;
    if (add)
    {
        // A slot is free while its begin is null. When the table is full the pool keeps slot -1:
        // the scan without the lock does not find it, and its later withdrawal does nothing.
        for (slot = 0; slot < kPoolSlots && m_Slots[slot].begin.load(std::memory_order_relaxed) != nullptr; ++slot)
        {
        }
        if (slot == kPoolSlots)
            return;
        pool->slot = slot;
    }
    else if (slot < 0)
        return;
    // The sequence is odd for the time of the change and even again after it, as in 4, 5, 6. A
    // plain load and store are enough because the heap's lock admits one writer.
    const unsigned sequence = m_PoolSequence.load(std::memory_order_relaxed);
    m_PoolSequence.store(sequence + 1, std::memory_order_relaxed);
    // Release stores: a reader that sees any new slot value also sees the odd sequence.
    m_Slots[slot].begin.store(add ? pool->memory : nullptr, std::memory_order_release);
    m_Slots[slot].end.store(add ? pool->memory + pool->size : nullptr, std::memory_order_release);
    m_Slots[slot].pool.store(add ? pool : nullptr, std::memory_order_release);
    m_PoolSequence.store(sequence + 2, std::memory_order_release);
}

int DynamicHeapAllocator::GetThreadCacheCount()
{
    Mutex::AutoLock lock(m_DHAMutex);
    int n = 0;
    for (ThreadCache* c = m_ThreadCaches; c != nullptr; c = c->next)
        ++n;
    return n;
}

DynamicHeapAllocator::PoolElement* DynamicHeapAllocator::AddPool(PoolElement& list, size_t size)
{
    // Halves the pool as long as the half exceeds twice the request. With a pool size of 1048576
    // and a request of 100000 it tries 1048576, 524288 and 262144, then gives up, as 131072 is not
    // above 200000.
    size_t m = m_RequestedPoolSize;
    void* memory = LowLevelAllocate(m);
    while (memory == nullptr && m / 2 > 2 * size)
    {
        m /= 2;
        memory = LowLevelAllocate(m);
    }
    if (memory == nullptr)
        return nullptr;
    void* tlsf = tlsf_create_with_pool(memory, m);
    PoolElement* pool = tlsf ? static_cast<PoolElement*>(LowLevelAllocate(sizeof(PoolElement))) : nullptr;
    if (pool == nullptr)
    {
        LowLevelFree(memory);
        return nullptr;
    }
    m_TotalReservedMemory += m;
    pool->tlsf = tlsf;
    pool->memory = static_cast<char*>(memory);
    pool->size = m;
    pool->allocationCount = 0;
    pool->liveCount = 0;
    pool->slot = -1;
    // Taken even in a heap without locking, because Contains may walk the lists from another
    // thread.
    Mutex::AutoLock lock(m_DHAMutex);
    pool->prev = &list;
    pool->next = list.next;
    list.next->prev = pool;
    list.next = pool;
    if (m_UseLocking)
        PublishPool(pool, true);
    return pool;
}

// The pool must have no live block and no cached block left. It is withdrawn and unlinked before
// its memory is freed, so that a search cannot arrive at freed memory.
void DynamicHeapAllocator::ReleasePool(PoolElement* pool)
{
    {
        // CheckIntegrity can reach this point with the mutex already held, so m_DHAMutex has to
        // allow the same thread to lock it again.
        Mutex::AutoLock lock(m_DHAMutex);
        if (m_UseLocking)
            PublishPool(pool, false);
        pool->prev->next = pool->next;
        pool->next->prev = pool->prev;
    }
    m_TotalReservedMemory -= pool->size;
    LowLevelFree(pool->memory);
    LowLevelFree(pool);
}

// Null when all sources fail. The padded size n picks the list and goes to TLSF, while the limits
// for searching and adding pools use the plain size.
void* DynamicHeapAllocator::Allocate(size_t size, int align)
{
    // Such a size cannot be described by the size word (and would wrap the padded size).
    if (size >= (size_t(1) << (sizeof(size_t) * 8 - 2)))
        return nullptr;
    const size_t n = PaddedSize(size, align);
    ThreadCache* threadCache = nullptr;
    if (m_UseLocking)
    {
        // The cache is made before the heap's lock is taken (its making takes the
        // list of heaps' lock), so the pool step below can fill it.
        threadCache = FindThreadCache();
        if (threadCache == nullptr)
            threadCache = CreateThreadCache();
        if (threadCache != nullptr)
            if (void* p = TakeFromThreadCache<true>(threadCache, size, align))
                return p;
    }
    else if (void* p = AllocateCached(size, align))
        return p;
    else if (void* p = AllocateCachedAtOtherAlignment(size, align))
        return p;
    Lock();
    PoolElement& list = n < m_SplitLimit ? m_SmallAllocations : m_LargeAllocations;
    PoolElement* pool = nullptr;
    void* raw = nullptr;
    if (list.next != &list)
    {
        pool = list.next;
        raw = tlsf_malloc(pool->tlsf, n);
    }
    // Requests of a quarter of the pool size or more get one attempt at the first pool and
    // otherwise a block of their own; with a pool size of 1048576 that starts at 262144. Smaller
    // ones search the whole list and may add a pool.
    if (raw == nullptr && size < m_RequestedPoolSize / 4)
    {
        pool = nullptr;
        for (PoolElement* p = list.prev; p != &list; p = p->prev)
        {
            raw = tlsf_malloc(p->tlsf, n);
            if (raw != nullptr)
            {
                pool = p;
                // The pool that served the request is tried first next time.
                Mutex::AutoLock lock(m_DHAMutex);
                p->prev->next = p->next;
                p->next->prev = p->prev;
                p->prev = &list;
                p->next = list.next;
                list.next->prev = p;
                list.next = p;
                break;
            }
        }
        if (raw == nullptr)
        {
            pool = AddPool(list, size);
            if (pool != nullptr)
                raw = tlsf_malloc(pool->tlsf, n);
        }
    }
    LargeAllocation* large = nullptr;
    if (raw == nullptr)
    {
        pool = nullptr;
        large = static_cast<LargeAllocation*>(LowLevelAllocate(sizeof(LargeAllocation)));
        raw = large ? LowLevelAllocate(n) : nullptr;
        if (raw == nullptr)
        {
            LowLevelFree(large);
            LogPrintf("DynamicHeapAllocator out of memory - Could not get memory for large allocation");
            Unlock();
            return nullptr;
        }
        large->memory = raw;
        // The plain size goes into the node and the reserved total, and freeing subtracts the same
        // field, so the total balances although n bytes were taken.
        large->size = size;
        m_TotalReservedMemory += size;
        Mutex::AutoLock lock(m_DHAMutex);
        large->next = m_FirstLargeAllocation;
        m_FirstLargeAllocation = large;
    }
    else
    {
        ++pool->allocationCount;
        ++pool->liveCount;
        Register(size, size_t(align) + kOverheadBase);
        if (threadCache != nullptr)
            FillThreadCache(threadCache, pool, n, size, align);
        Unlock();
        // The block is this caller's alone now: its header is written outside the lock.
        return PlaceBlock(raw, size, align);
    }
    // A large block is placed before the unlock, since freeing finds it by userPtr, which must be
    // set by then.
    void* p = PlaceBlock(raw, size, align);
    Register(size, size_t(align) + kOverheadBase);
    large->userPtr = p;
    Unlock();
    return p;
}

// Matches only the exact address handed out, not one inside the block. prev is written only on a
// hit, and null there means the first node, so the caller must move the head.
inline __attribute__((always_inline)) DynamicHeapAllocator::LargeAllocation* DynamicHeapAllocator::FindLargeAllocation(const void* p, LargeAllocation** prev)
{
    LargeAllocation* before = nullptr;
    for (LargeAllocation* l = m_FirstLargeAllocation; l != nullptr; before = l, l = l->next)
    {
        if (l->userPtr == p)
        {
            if (prev != nullptr)
                *prev = before;
            return l;
        }
    }
    return nullptr;
}

void DynamicHeapAllocator::Deallocate(void* p)
{
    if (p != nullptr && !DeallocateIfOwned(p, nullptr))
        DebugStringToFile("Could not find reallocpointer in LargeAllocationlist", 0, "Runtime/Allocator/DynamicHeapAllocator", 286, kError);
}

// False, with nothing freed, for a pointer in no pool and no large allocation. With locking, the
// thread's cache is tried first, and the heap's lock is needed only when it declines.
bool DynamicHeapAllocator::DeallocateIfOwned(void* p, size_t* freedSize)
{
    if (m_UseLocking && CacheFromThread<true>(nullptr, p, freedSize))
        return true;
    Lock();
    // The owner is found before anything is read from the block or subtracted
    // from the statistics, so a foreign pointer leaves the heap untouched.
    PoolElement* pool = FindPool(p);
    LargeAllocation* prevLarge = nullptr;
    LargeAllocation* large = pool ? nullptr : FindLargeAllocation(p, &prevLarge);
    if (pool == nullptr && large == nullptr)
    {
        Unlock();
        return false;
    }
    // These values come from the block itself, which a cache link or TLSF may write over further
    // down, so they are read first.
    const size_t size = RequestedSize(p);
    if (freedSize != nullptr)
        *freedSize = size;
    const int align = BlockAlign(p);
    char* raw = RawFromPtr(p);
    if (pool != nullptr)
    {
        // A cached block stays in the allocation and bookkeeping counts.
        if (!m_UseLocking && CacheBlock(pool, p))
            m_Headroom += ptrdiff_t(size);
        else
        {
            Unregister(size, size_t(align) + kOverheadBase);
            tlsf_free(pool->tlsf, raw);
            --pool->allocationCount;
            --pool->liveCount;
        }
        // Without locking, the allocations left in the pool are all cached and are dropped first.
        // With locking the two counts move together, so allocationCount is zero here too and
        // m_Cache, which such a heap does not create, is not touched.
        if (pool->liveCount == 0)
        {
            if (pool->allocationCount != 0)
                DropCachedBlocks(pool);
            ReleasePool(pool);
        }
    }
    else
    {
        Unregister(size, size_t(align) + kOverheadBase);
        LowLevelFree(large->memory);
        m_TotalReservedMemory -= large->size;
        {
            Mutex::AutoLock lock(m_DHAMutex);
            if (prevLarge != nullptr)
                prevLarge->next = large->next;
            else
                m_FirstLargeAllocation = large->next;
        }
        LowLevelFree(large);
    }
    Unlock();
    return true;
}

// Lets TLSF resize a pool block where it can, and otherwise allocates, copies and frees. A size of
// zero is not treated as a free, and after a failed allocation the old block is still the
// caller's.
void* DynamicHeapAllocator::Reallocate(void* p, size_t size, int align)
{
    if (p == nullptr)
        return Allocate(size, align);
    if (size >= (size_t(1) << (sizeof(size_t) * 8 - 2)))
        return nullptr;
    Lock();
    PoolElement* pool = FindPool(p);
    const size_t oldSize = RequestedSize(p);
    const size_t oldOverhead = size_t(BlockAlign(p)) + kOverheadBase;
    if (pool != nullptr)
    {
        char* raw = RawFromPtr(p);
        const size_t keep = oldSize < size ? oldSize : size;
        // The padded size, as Allocate asks: a thread's cache classes blocks by it.
        const size_t request = PaddedSize(size, align);
        size_t dataOffset = size_t(static_cast<char*>(p) - raw);
        // A shrink trims the block in place and writes a free-block header into
        // the cut-off tail: data that reaches past the new end moves first to
        // where the new header puts it (inside the old block, below the cut).
        if (dataOffset + keep > request)
        {
            // For example, data 100 bytes into the block with 200 to keep reaches byte 300; a
            // request of 240 would cut into it, so it moves down first.
            const size_t inPlaceOffset = size_t(RoundUp(reinterpret_cast<uintptr_t>(raw) + kHeaderSize, size_t(align)) - reinterpret_cast<uintptr_t>(raw));
            std::memmove(raw + inPlaceOffset, raw + dataOffset, keep);
            dataOffset = inPlaceOffset;
        }
        char* newRaw = static_cast<char*>(tlsf_realloc(pool->tlsf, raw, request));
        if (newRaw != nullptr)
        {
            Unregister(oldSize, oldOverhead);
            char* newP = reinterpret_cast<char*>(RoundUp(reinterpret_cast<uintptr_t>(newRaw) + kHeaderSize, size_t(align)));
            // The data sits at dataOffset from the (possibly moved) raw block.
            if (size_t(newP - newRaw) != dataOffset)
                std::memmove(newP, newRaw + dataOffset, keep);
            // The header is written after the data has moved, since it could cover bytes still
            // waiting at the old offset.
            void* result = PlaceBlock(newRaw, size, align);
            Register(size, size_t(align) + kOverheadBase);
            Unlock();
            return result;
        }
    }
    else if (FindLargeAllocation(p, nullptr) == nullptr)
    {
        DebugStringToFile("Could not find reallocpointer in LargeAllocationlist", 0, "Runtime/Allocator/DynamicHeapAllocator", 286, kError);
        Unlock();
        return nullptr;
    }
    // Unlocked before Allocate, which may lock the list of heaps to make a thread's cache. That
    // lock comes before a heap's in the order, so keeping this one could deadlock. Large blocks
    // come this way too.
    Unlock();
    void* q = Allocate(size, align);
    if (q == nullptr)
        return nullptr;
    std::memcpy(q, p, oldSize < size ? oldSize : size);
    Deallocate(p);
    return q;
}

// On the main thread a heap without locking is searched without the mutex, which relies on that
// thread being the one that changes the heap. Other threads take the mutex, as the list changes
// do.
bool DynamicHeapAllocator::Contains(const void* p)
{
    const bool lock = m_UseLocking || !Thread::CurrentThreadIsMainThread();
    if (lock)
        m_DHAMutex.Lock();
    const bool found = FindPool(p) != nullptr || FindLargeAllocation(p, nullptr) != nullptr;
    if (lock)
        m_DHAMutex.Unlock();
    return found;
}

// Empties the caches first, so TLSF is checked with no block parked outside it, and later requests
// start with empty caches. The remaining pools are still checked after one fails.
bool DynamicHeapAllocator::CheckIntegrity()
{
    Mutex::AutoLock lock(m_DHAMutex);
    FlushCache();
    EmptyThreadCaches();
    bool sound = true;
    for (PoolElement* list : { &m_SmallAllocations, &m_LargeAllocations })
        for (PoolElement* pool = list->next; pool != list; pool = pool->next)
            if (tlsf_check(pool->tlsf) != 0 || tlsf_check_pool(tlsf_get_pool(pool->tlsf)) != 0)
                sound = false;
    return sound;
}

// Counts pool blocks by the highest bit of TLSF's block size, which includes padding. Large
// allocations are left out, and blocks that waited in a cache show up as free.
void DynamicHeapAllocator::Histogram(int* counts, int bucketCount, bool used)
{
    struct Ctx { int* counts; int bucketCount; bool used; } ctx = { counts, bucketCount, used };
    Mutex::AutoLock lock(m_DHAMutex);
    FlushCache();
    EmptyThreadCaches();
    for (PoolElement* list : { &m_SmallAllocations, &m_LargeAllocations })
        for (PoolElement* pool = list->next; pool != list; pool = pool->next)
            tlsf_walk_pool(tlsf_get_pool(pool->tlsf), [](void*, size_t size, int isUsed, void* user) {
                Ctx* c = static_cast<Ctx*>(user);
                if ((isUsed != 0) != c->used || size == 0)
                    return;
                // 100 bytes have highest bit 6 and go to bucket 6, or to bucket 4 when there are
                // five, since the last bucket collects everything larger.
                int bucket = HighestBit(size);
                if (bucket > c->bucketCount - 1)
                    bucket = c->bucketCount - 1;
                ++c->counts[bucket];
            }, &ctx);
}

void DynamicHeapAllocator::GetFreeBlockHistogram(int* counts, int bucketCount)
{
    // A negative count would become a huge length for memset, and zero would make the clamp in
    // Histogram produce index -1.
    if (bucketCount <= 0)
        return;
    std::memset(counts, 0, sizeof(int) * size_t(bucketCount));
    Histogram(counts, bucketCount, false);
}

void DynamicHeapAllocator::GetUsedBlockHistogram(int* counts, int bucketCount)
{
    if (bucketCount <= 0)
        return;
    Histogram(counts, bucketCount, true);
}

// The threads' caches are emptied first, so a pool kept only by cached blocks is released and not
// counted.
int DynamicHeapAllocator::GetPoolCount()
{
    Mutex::AutoLock lock(m_DHAMutex);
    EmptyThreadCaches();
    int n = 0;
    for (PoolElement* list : { &m_SmallAllocations, &m_LargeAllocations })
        for (PoolElement* pool = list->next; pool != list; pool = pool->next)
            ++n;
    return n;
}

int DynamicHeapAllocator::GetLargeAllocationCount()
{
    Mutex::AutoLock lock(m_DHAMutex);
    int n = 0;
    for (LargeAllocation* l = m_FirstLargeAllocation; l != nullptr; l = l->next)
        ++n;
    return n;
}

// Runs read() on totals that include the threads' pending counts. Folding changes members, hence
// the const_cast, and the result is computed before the mutex is released.
template<class Read> inline auto DynamicHeapAllocator::ReadFolded(Read read) const
{
    if (!m_UseLocking)
        return read();
    Mutex::AutoLock lock(m_DHAMutex);
    const_cast<DynamicHeapAllocator*>(this)->FoldThreadStatistics();
    return read();
}

// Without locking, m_Headroom is how far the live bytes lie below the peak: a peak of 1000 with
// headroom 200 gives 800.
size_t DynamicHeapAllocator::GetAllocatedMemorySize() const
{
    if (!m_UseLocking)
        return m_PeakRequestedBytes - size_t(m_Headroom);
    return ReadFolded([this] { return m_TotalRequestedBytes; });
}

size_t DynamicHeapAllocator::GetAllocatorSizeTotalUsed() const
{
    if (!m_UseLocking)
        return GetAllocatedMemorySize() + GetBookKeepingMemoryUsage();
    return ReadFolded([this] { return m_TotalRequestedBytes + m_BookKeepingMemoryUsage; });
}

size_t DynamicHeapAllocator::GetPeakAllocatedMemorySize() const
{
    return ReadFolded([this] { return m_PeakRequestedBytes; });
}

int DynamicHeapAllocator::GetNumberOfAllocations() const
{
    if (!m_UseLocking)
        return m_NumAllocations - GetCachedBlockCount();
    return ReadFolded([this] { return m_NumAllocations; });
}

size_t DynamicHeapAllocator::GetBookKeepingMemoryUsage() const
{
    if (!m_UseLocking)
    {
        // Cached blocks still count here, each with its alignment and the base overhead.
        size_t cached = 0;
        // Three blocks in the list for alignment 8 add 3 * (kOverheadBase + 8), the amount
        // UncountCachedBlock would take off for them.
        if (m_Cache != nullptr)
            for (int c = 0; c < kCacheClasses; ++c)
                for (int set = 0; set < kMainAlignSets; ++set)
                    cached += size_t(s_Classes.mainLimit[c] - m_Cache->lists[set][c].room) * (kOverheadBase + (size_t(4) << set));
        return m_BookKeepingMemoryUsage - cached;
    }
    return ReadFolded([this] { return m_BookKeepingMemoryUsage; });
}

size_t DynamicHeapAllocator::GetReservedSizeTotal() const
{
    if (!m_UseLocking)
        return m_TotalReservedMemory;
    // Pools whose blocks all wait in threads' caches are released first.
    Mutex::AutoLock lock(m_DHAMutex);
    const_cast<DynamicHeapAllocator*>(this)->EmptyThreadCaches();
    return m_TotalReservedMemory;
}

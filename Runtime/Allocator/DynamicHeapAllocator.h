#pragma once
// General-purpose heap over TLSF pools. Requests of a quarter pool or more go to
// separately allocated large blocks. Every block carries a header in front of the
// user pointer P and a guard word behind it:
//   P - kHeaderSize - 4   u32 padding in bytes (only when there is padding)
//   P - kHeaderSize       size_t: requested size << 1, bit 0 = padded
//   next                  u16 low bits of the allocator identifier, u16 0xDFA0 | log2(align),
//                         u16 the block's cache-list word (see ClassWordFor)
//   P - sizeof(ProfilerAllocationHeader)   the memory profiler's header
//   P + size              u32 guard 0xFDFDFDFD
// A heap without locking (one thread's own) keeps freed small blocks in
// per-size-class lists and hands them to the next request of the same padded
// size without a TLSF search. A cached block has left the used bytes (kept as
// the peak less the room below it, so an allocation updates both with one
// subtraction); its allocation and bookkeeping counts wait in its list's tally
// and are taken off whenever they are read. Its pool still counts it, and a
// pool whose live blocks are all gone is released with its cached blocks
// dropped. Integrity checks and histograms first return the cached blocks to
// their pools. A block in this cache is linked through its size word (the next
// block's header address with the padded bit); its other header words stay, the
// first word of its profiler header holds its pool, and the rest of that header is
// left as it was, zero until the memory profiler has used a header of the heap, so
// that a block handed out again from the cache has only the pool's word zeroed
// before then and its whole profiler header from then on.
// A heap with locking gives every thread that uses it a cache of its own of the
// same kind, taken without the heap's lock: the thread's statistics changes wait
// in the cache and are folded in whenever a figure is read, so the figures stay
// exact. Where the system offers a process-wide memory barrier the owner takes
// its cache with plain stores and loads (a reader raises its flag, issues the
// barrier and waits for the owner to leave; an owner that sees the flag waits
// for the reader to finish); elsewhere both sides take a flag by exchange. A block in a thread's cache keeps its pool; the pool count, the
// reserved size, integrity checks and histograms first return every thread's
// cached blocks (releasing the pools left empty), and a thread returns its
// caches when it ends.
#include "Runtime/Allocator/AllocatorBase.h"
#include "Runtime/Threads/Mutex.h"
#include <atomic>
#include <cstdint>
#include <cstring>
#include <initializer_list>

class DynamicHeapAllocator final : public AllocatorBase
{
public:
    // The allocator-identifier and alignment words sit behind the size word; the
    // profiler header follows at pointer alignment (24 bytes with 4-byte pointers).
    static constexpr size_t kSizeWordBytes = sizeof(size_t);
    static constexpr size_t kIdWordsEnd = kSizeWordBytes + 4;
    static constexpr size_t kProfilerHeaderOffset = (kIdWordsEnd + sizeof(void*) - 1) / sizeof(void*) * sizeof(void*);
    // The cache-list word lies in the room the identifier words leave before the profiler header.
    static constexpr size_t kClassWordOffset = kIdWordsEnd;
    static_assert(kClassWordOffset + 2 <= kProfilerHeaderOffset, "the header has room for the cache-list word");
    static constexpr size_t kHeaderSize = kProfilerHeaderOffset + sizeof(ProfilerAllocationHeader);
    static constexpr unsigned int kGuard = 0xFDFDFDFDu;
    // Header, up to align - 1 bytes of padding and the guard: align + kOverheadBase per block.
    static constexpr size_t kOverheadBase = kHeaderSize + 3;

    // poolSize: bytes of each new pool; requests whose padded size is below
    // splitLimit use separate small-request pools (0: one set of pools).
    DynamicHeapAllocator(size_t poolSize, size_t splitLimit, bool useLocking, const char* name);
    ~DynamicHeapAllocator() override;

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* p, size_t size, int align) override;
    // Logs "Could not find reallocpointer in LargeAllocationlist" for a pointer
    // this heap never returned and then changes nothing.
    void Deallocate(void* p) override;
    // Deallocate for a block this heap owns: false (nothing changed, nothing logged)
    // for any other pointer; size receives the freed block's requested size.
    bool DeallocateIfOwned(void* p, size_t* size);
    // The common case of a heap without locking, inline in its callers. A block of
    // the request's class from the cache, or null (nothing changed: Allocate).
    inline __attribute__((always_inline)) void* AllocateCached(size_t size, int align)
    {
        return unsigned(align) <= 32 ? AllocateCachedAt(size, s_Classes.alignRow[align]) : nullptr;
    }
    // The same for an alignment the memory manager has not rounded yet (it
    // rounds it as the manager does).
    inline __attribute__((always_inline)) void* AllocateCachedRounding(size_t size, int align)
    {
        return unsigned(align) <= 32 ? AllocateCachedAt(size, s_Classes.roundedAlignRow[align]) : nullptr;
    }
    // True once a heap without locking has made its cache, which it keeps while it lives.
    bool HasOwnCache() const { return m_Cache != nullptr; }
    // AllocateCached and AllocateCachedRounding for a heap that has its cache (HasOwnCache).
    inline __attribute__((always_inline)) void* AllocateFromOwnCache(size_t size, int align)
    {
        return unsigned(align) <= 32 ? AllocateCachedAt<true>(size, s_Classes.alignRow[align]) : nullptr;
    }
    inline __attribute__((always_inline)) void* AllocateFromOwnCacheRounding(size_t size, int align)
    {
        return unsigned(align) <= 32 ? AllocateCachedAt<true>(size, s_Classes.roundedAlignRow[align]) : nullptr;
    }
    // Behind AllocateCached: a block of the request's class cached at another
    // alignment, placed again for this one, or null.
    void* AllocateCachedAtOtherAlignment(size_t size, int align);
    // A heap with locking has no such cache, nor has one before its first
    // cacheable free: AllocateCached and DeallocateCached then do nothing.
    // A block of one of the heap's pools into the cache: false (nothing changed)
    // for any other block, a full class or the pool's last live block
    // (DeallocateIfOwned frees those).
    bool DeallocateCached(void* p, size_t* size);
    // The same for the calling thread's cache of a heap with locking (null or
    // false, nothing changed, for a heap without locking, for blocks the cache
    // does not take and while a reader holds the cache: Allocate and Deallocate
    // wait for it). Neither makes a call, so the callers' fast paths need no
    // saved registers.
    inline __attribute__((always_inline)) void* AllocateFromOwnThreadCache(size_t size, int align)
    {
        if (!m_UseLocking)
            return nullptr;
        ThreadCache* c = FindThreadCache();
        return c != nullptr ? TakeFromThreadCache<false>(c, size, align) : nullptr;
    }
    bool DeallocateToOwnThreadCache(void* p, size_t* size);
    // Where the calling thread keeps its cache of this heap, for callers that
    // hold it in thread-local state of their own so as to skip the look-up: it
    // holds the cache until the thread returns its caches and null from then on
    // (the place stays the thread's for this heap while the heap lives). Null
    // for a heap without locking and while the thread has no cache of the heap.
    using ThreadCacheRef = void* const*;
    ThreadCacheRef FindThreadCacheRef();
    // Only a heap with locking has caches of threads.
    bool UsesLocking() const { return m_UseLocking; }
    // AllocateFromOwnThreadCache and DeallocateToOwnThreadCache with the cache
    // read from this heap's ThreadCacheRef (not null).
    inline __attribute__((always_inline)) void* AllocateFromThreadCache(void* cache, size_t size, int align)
    {
        return TakeFromThreadCache<false>(static_cast<ThreadCache*>(cache), size, align);
    }
    // AllocateFromThreadCache in two steps, so that a caller can count the block
    // between them and end in the second: the block taken (null: nothing
    // changed), then the block handed out for the same request.
    inline __attribute__((always_inline)) void* TakeFromThreadCacheBlock(void* cache, size_t size, int align)
    {
        return TakeCachedBlock<false>(static_cast<ThreadCache*>(cache), size, align);
    }
    static inline __attribute__((always_inline)) void* HandOutThreadCacheBlock(void* block, size_t size, int align)
    {
        return HandOutCachedBlock(static_cast<char*>(block), size, align);
    }
    inline __attribute__((always_inline)) bool DeallocateToThreadCache(void* cache, void* p, size_t* size)
    {
        return CacheFromThread<false>(static_cast<ThreadCache*>(cache), p, size);
    }
    // DeallocateToThreadCache for a block the caller has found in the pools
    // (PoolsContainWithoutLock), which are not searched again: a live block's
    // pool stays until the block is freed.
    inline __attribute__((always_inline)) bool DeallocatePoolBlockToThreadCache(void* cache, void* p, size_t* size)
    {
        return PushToThreadCache<false>(static_cast<ThreadCache*>(cache), p, size);
    }
    // A heap without locking, on its own thread: true when p lies in one of the
    // pools, found as the cache's free finds it (false says nothing about large
    // blocks: ask Contains).
    bool OwnPoolsContain(const void* p) const { return !m_UseLocking && FindPoolServedFirst(p) != nullptr; }
    // Blocks waiting in the cache of a heap without locking.
    int GetCachedBlockCount() const;
    bool Contains(const void* p) override;
    // True when p lies in one of the pools of a heap with locking, found without its lock
    // (large blocks and heaps without locking answer false: ask Contains). A live block's
    // pool stays until it is freed, so the answer holds until then.
    bool PoolsContainWithoutLock(const void* p) const { return m_UseLocking && FindPoolWithoutLockInline(p) != nullptr; }
    bool CheckIntegrity() override;
    void GetFreeBlockHistogram(int* counts, int bucketCount) override;
    void GetUsedBlockHistogram(int* counts, int bucketCount) override;
    size_t GetPtrSize(const void* p) const override { return RequestedSize(p); }
    ProfilerAllocationHeader* GetProfilerHeader(const void* p) const override
    {
        // Whoever asks for a header may write it: blocks handed out from the
        // cache have theirs zeroed from now on.
        if (!m_ProfilerHeadersUsed.load(std::memory_order_relaxed))
            m_ProfilerHeadersUsed.store(true, std::memory_order_relaxed);
        return reinterpret_cast<ProfilerAllocationHeader*>(const_cast<char*>(static_cast<const char*>(p)) - sizeof(ProfilerAllocationHeader));
    }
    size_t GetAllocatedMemorySize() const override;
    size_t GetAllocatorSizeTotalUsed() const override;
    size_t GetReservedSizeTotal() const override;
    size_t GetPeakAllocatedMemorySize() const override;
    int GetNumberOfAllocations() const override;
    size_t GetBookKeepingMemoryUsage() const override;

    // Number of threads' caches this heap holds (threads that freed into it and
    // have not ended).
    int GetThreadCacheCount();
    // Returns the calling thread's caches of every heap to their heaps.
    static void ReturnThreadCaches();

    // Number of live pools (both lists).
    int GetPoolCount();
    // Number of live large blocks.
    int GetLargeAllocationCount();

private:
    struct PoolElement
    {
        PoolElement* prev;
        PoolElement* next;
        void* tlsf;
        char* memory;
        size_t size;
        // TLSF blocks handed out, and those of them that do not wait in the
        // block cache of a heap without locking (one test finds a pool's last
        // live block).
        int allocationCount;
        int liveCount;
        // Index in the lock-free pool slots, or -1.
        int slot;
        // One unsigned comparison; a list's sentinel has no memory and contains nothing.
        bool Contains(const void* p) const { return uintptr_t(p) - uintptr_t(memory) < size; }
    };
    struct LargeAllocation
    {
        LargeAllocation* next;
        void* memory;
        void* userPtr;
        size_t size;
    };

    // Padded sizes below kCacheLimit are cached, in one class per TLSF second-level list.
    static constexpr size_t kCacheLimit = 2048;
    static constexpr int kCacheClasses = 6 * 32;
    static constexpr int kCacheDepth = 32;
    // A thread's own cache (the threads' caches of a heap with locking): lists
    // per class, held to kCacheDepth blocks each and kThreadCacheMaxBytes in all.
    // Its blocks keep their headers, linked as the main cache's are. A class's
    // head and count share an entry, so an operation reads one line.
    struct ThreadClassList
    {
        char* head;
        uint32_t count;
    };
    struct BlockCache
    {
        size_t bytes;
        ThreadClassList lists[kCacheClasses];
    };
    // The cache of a heap without locking: one list per alignment (4 to 32
    // bytes) and class, so a block it hands out is always placed for the
    // request, and the room left in it (the lists of one alignment lie
    // together, as programs mostly ask for one): a list holds at most kMainCacheClassBytes (at
    // least 2 and at most kCacheDepth blocks), so no byte total is kept per
    // block. A list holds header addresses; each block's size word holds the
    // next one's with the block's own padded bit, so that a free and the next
    // allocation of the block touch only the header's first words and the guard.
    struct CacheList
    {
        char* head;
        uint32_t room;
        uint32_t unused;
    };
    static constexpr int kMainAlignSets = 4;
    static constexpr int kClassSlots = 256;
    struct MainCache
    {
        CacheList lists[kMainAlignSets][kClassSlots];
    };
    // A block's cache-list word: the byte offset of its list in the main cache
    // (its alignment's lists, then its class's list among them); the class's
    // offset plus 1 when the main cache does not take the block (alignment
    // outside 4-32 or not a power of two), and kNoClassWord past the largest
    // class. Threads' caches take the class from every other word.
    static constexpr unsigned kClassWordShift = 4;
    static constexpr unsigned kAlignSetShift = 12;
    static_assert(sizeof(CacheList) == (1u << kClassWordShift) && sizeof(CacheList) * kClassSlots == (1u << kAlignSetShift),
                  "class words are byte offsets of the main cache's lists");
    static_assert(kCacheClasses <= kClassSlots, "every class has a list");
    static constexpr uint16_t kNoClassWord = 0xFFFF;
    // The list of a class slot past the classes: no block's class word names it,
    // so it stays empty (and without room), and a request that the cache cannot
    // serve finds nothing there.
    static constexpr uint16_t kEmptyListWord = uint16_t((kClassSlots - 1) << kClassWordShift);
    static_assert(kCacheClasses < kClassSlots, "a class slot is left for the empty list");
    static uint16_t ClassWordFor(size_t size, int align);
    static uint16_t ClassWordOf(const void* p)
    {
        uint16_t word;
        std::memcpy(&word, static_cast<const char*>(p) - kHeaderSize + kClassWordOffset, 2);
        return word;
    }
    CacheList& MainCacheList(MainCache* cache, unsigned word) const
    {
        return *reinterpret_cast<CacheList*>(reinterpret_cast<char*>(cache) + word);
    }
    static constexpr size_t kMainCacheClassBytes = 8192;
    // A thread's cache in front of a heap with locking: the lists, the
    // statistics changes not yet folded into the heap, the flag the owner
    // holds while it uses the cache (and, without the barrier, a reader while
    // it folds or empties it), and the reader's flag (with the barrier).
    // Cache-line aligned, the fields every operation takes first, so that the
    // owner's flags, counters and byte total lie in one line and no other
    // thread's cache shares it.
    struct alignas(64) ThreadCache
    {
        std::atomic<bool> busy;
        // Taken with the process-wide barrier (decided once for the process).
        bool asymmetric;
        std::atomic<bool> reader;
        int allocations;
        ptrdiff_t requestedBytes;
        ptrdiff_t bookKeeping;
        ThreadCache* prev;
        ThreadCache* next;
        // The block it was placed in.
        void* memory;
        BlockCache blocks;
    };
    // Class and padded size of every unrounded padded size (request, alignment and
    // overhead) up to the largest class below kCacheLimit; larger ones are not cached.
    static constexpr size_t kLargestCachedClass = kCacheLimit - kCacheLimit / 64;
    static constexpr int kRequestSets = kMainAlignSets + 1;
    static constexpr unsigned kRequestRow = unsigned(kLargestCachedClass) + 1;
    struct ClassTable
    {
        unsigned char classOf[kLargestCachedClass + 1];
        // The class word step of the same sizes (classOf << kClassWordShift).
        uint16_t classWord[kLargestCachedClass + 1];
        uint16_t classSize[kCacheClasses];
        // Blocks a class of the cache of a heap without locking holds at most.
        unsigned char mainLimit[kCacheClasses];
        // By alignment up to 32: the offset of its lists in the main cache, or 1.
        uint16_t alignList[33];
        // By alignment set (the main cache's four, then one for every other
        // alignment) and request size up to the largest class: the class word of
        // the main-cache list that holds the request's blocks (the alignment's
        // lists plus the class of size, alignment and overhead), or
        // kEmptyListWord where the set has no lists or the padded size is past
        // the largest class. A hit then costs one look-up by size, and no padded
        // size is computed.
        uint16_t requestWord[kRequestSets * kRequestRow];
        // By alignment up to 32: where its set's row of requestWord starts, for
        // the alignment as given and as the memory manager rounds it (to a
        // multiple of 4, at least 4).
        uint16_t alignRow[33];
        uint16_t roundedAlignRow[33];
        constexpr ClassTable();
    };
    static const ClassTable s_Classes;
    static constexpr size_t kThreadCacheMaxBytes = 128 * 1024;
    // Pools whose address ranges can be read without the lock (a seqlock): a
    // thread's free finds its pool there; pools past these slots take the lock.
    static constexpr int kPoolSlots = 16;

    // n: a padded size of at least 32 bytes; a padded size is its class's size.
    static int CacheClass(size_t n);
    // p: the user pointer of a block whose header is still whole.
    bool CacheBlock(PoolElement* pool, void* p);
    // AllocateCached with the start of the alignment's row of requestWord.
    // kHasCache: the cache is known to exist (else it is checked first).
    template<bool kHasCache = false> void* AllocateCachedAt(size_t size, unsigned alignRow);
    // Takes a cached block (its user pointer) off the allocation and bookkeeping counts.
    void UncountCachedBlock(const void* p);
    // The main cache's links: the block behind a cached block's header, and the
    // header's block taken into a list (its size word replaced by the link).
    static size_t CachedLink(const char* header)
    {
        size_t link;
        std::memcpy(&link, header, sizeof(link));
        return link;
    }
    static char* CachedNext(size_t link) { return reinterpret_cast<char*>(link & ~size_t(1)); }
    // The start of a main-cached block's TLSF block.
    static char* CachedRaw(char* header, size_t link)
    {
        if ((link & 1) == 0)
            return header;
        uint32_t padding;
        std::memcpy(&padding, header - 4, 4);
        return header - padding;
    }
    // A block's header made the head of a list (of either cache): its size word
    // (sizeWord, as read) becomes the link to the old head, keeping the padded bit.
    static void LinkCached(char*& head, char* header, size_t sizeWord)
    {
        const size_t link = reinterpret_cast<size_t>(head) | (sizeWord & 1);
        std::memcpy(header, &link, sizeof(link));
        head = header;
    }
    // A main-cached block also keeps its pool in the first word of its profiler
    // header, so that handing it out again needs no search for the pool; the word
    // is zeroed again when it is.
    static void PushMainCached(CacheList& list, char* header, size_t sizeWord, PoolElement* pool)
    {
        LinkCached(list.head, header, sizeWord);
        std::memcpy(header + kProfilerHeaderOffset, &pool, sizeof(pool));
        --list.room;
    }
    static PoolElement* MainCachedPool(const char* header)
    {
        PoolElement* pool;
        std::memcpy(&pool, header + kProfilerHeaderOffset, sizeof(pool));
        return pool;
    }
    // The pool holding p: the one that served last first (an empty list's next
    // is its sentinel, which contains nothing), or null.
    PoolElement* FindPoolServedFirst(const void* p) const
    {
        PoolElement* pool = m_SmallAllocations.next;
        if (__builtin_expect(pool->Contains(p), 1))
            return pool;
        pool = m_LargeAllocations.next;
        return pool->Contains(p) ? pool : FindPool(p);
    }
    bool CreateCache();
    // Drops the pool's cached blocks (the pool is about to be released).
    void DropCachedBlocks(PoolElement* pool);
    // Returns every cached block to its pool.
    void FlushCache();

    // The calling thread's caches: heap, its identifier (a later heap at the same
    // address has another) and the cache.
    struct ThreadCacheSlot
    {
        DynamicHeapAllocator* heap;
        int identifier;
        void* cache;
    };
    static constexpr int kThreadCacheSlots = 12;
    static __thread ThreadCacheSlot t_CacheSlots[kThreadCacheSlots] __attribute__((tls_model("initial-exec")));
    ThreadCache* FindThreadCache();
    ThreadCache* CreateThreadCache();
    static void LockThreadCache(ThreadCache* c);
    static void UnlockThreadCache(ThreadCache* c) { c->busy.store(false, std::memory_order_release); }
    // Owner: the cache is the owner's until LeaveThreadCache (once a reader
    // holding it has let it go). The slow part is entered with the exchange
    // (no barrier) or with the owner's flag up and a reader's flag seen.
    static void EnterThreadCache(ThreadCache* c);
    static void EnterThreadCacheSlow(ThreadCache* c);
    // EnterThreadCache without waiting: false (the cache left as it was) while
    // a reader holds it.
    static inline __attribute__((always_inline)) bool TryEnterThreadCache(ThreadCache* c);
    // kWait: the cache is entered once any reader is done, else the call gives up.
    template<bool kWait> static bool EnterThreadCacheIf(ThreadCache* c)
    {
        if (kWait)
        {
            EnterThreadCache(c);
            return true;
        }
        return TryEnterThreadCache(c);
    }
    static void LeaveThreadCache(ThreadCache* c) { c->busy.store(false, std::memory_order_release); }
    // Readers, under the heap's lock: hold one cache (null: every cache) against
    // its owner, and let it go.
    void HoldThreadCaches(ThreadCache* only);
    void FreeThreadCaches(ThreadCache* only);
    // Owner thread, without the heap's lock: true when the block went to its cache
    // c, or the block of the request's class from it (see EnterThreadCacheIf).
    // Without waiting c is the thread's cache; waiting, a free finds (or makes)
    // the cache itself when c is null.
    template<bool kWait> inline __attribute__((always_inline)) bool CacheFromThread(ThreadCache* c, void* p, size_t* freedSize);
    // CacheFromThread once p is known to lie in one of the pools.
    template<bool kWait> inline __attribute__((always_inline)) bool PushToThreadCache(ThreadCache* c, void* p, size_t* freedSize);
    template<bool kWait> inline __attribute__((always_inline)) void* TakeFromThreadCache(ThreadCache* c, size_t size, int align);
    // TakeFromThreadCache in two steps: the block of the request's class taken
    // from c (its statistics moved to the request), or null; then that block
    // handed out for the request.
    template<bool kWait> inline __attribute__((always_inline)) char* TakeCachedBlock(ThreadCache* c, size_t size, int align);
    static inline __attribute__((always_inline)) void* HandOutCachedBlock(char* header, size_t size, int align);
    // Under the heap's lock: adds every thread's statistics changes to the heap's.
    void FoldThreadStatistics();
    // Under the heap's lock: returns one thread's (or every thread's) cached
    // blocks to their pools and releases the pools left empty.
    void EmptyThreadCache(ThreadCache* c);
    // Under the heap's lock, after the pool served a request of padded size n:
    // up to kThreadCacheFill more blocks of its class from the same pool into the
    // calling thread's cache c, so that a thread's blocks lie together in the
    // pool rather than interleaved with other threads' (which share their lines).
    void FillThreadCache(ThreadCache* c, PoolElement* pool, size_t n, size_t size, int align);
    static constexpr int kThreadCacheFill = 3;
    void EmptyThreadCaches();
    void RemoveThreadCache(ThreadCache* c);
    PoolElement* FindPoolWithoutLock(const void* p) const;
    // One look at the slots while no change is under way, else FindPoolWithoutLock.
    PoolElement* FindPoolWithoutLockInline(const void* p) const;
    void PublishPool(PoolElement* pool, bool add);
    template<class Read> auto ReadFolded(Read read) const;
    // Used bytes of a heap without locking grow by size: the room below the
    // peak shrinks, and the peak rises by what the room cannot take.
    void TakeHeadroom(size_t size)
    {
        const ptrdiff_t room = m_Headroom - ptrdiff_t(size);
        if (room < 0)
        {
            m_PeakRequestedBytes += size_t(-room);
            m_Headroom = 0;
            return;
        }
        m_Headroom = room;
    }
    // The statistics of a block from the pools or the large list. While threads'
    // caches hold changes of their own, the heap's figures are partial and the
    // peak is taken when they are folded in.
    void Register(size_t size, size_t overhead)
    {
        if (!m_UseLocking)
        {
            TakeHeadroom(size);
            m_BookKeepingMemoryUsage += overhead;
            ++m_NumAllocations;
            return;
        }
        if (m_ThreadCaches == nullptr)
        {
            RegisterAllocationData(size, overhead);
            return;
        }
        m_TotalRequestedBytes += size;
        m_BookKeepingMemoryUsage += overhead;
        ++m_NumAllocations;
    }
    void Unregister(size_t size, size_t overhead)
    {
        if (!m_UseLocking)
        {
            m_Headroom += ptrdiff_t(size);
            m_BookKeepingMemoryUsage -= overhead;
            --m_NumAllocations;
            return;
        }
        RegisterDeallocationData(size, overhead);
    }
    static int HighestBit(size_t v) { return int(sizeof(size_t) * 8 - 1 - __builtin_clzl(v)); }
    // Alignments are powers of two; anything else is rounded by division.
    static size_t RoundUp(size_t x, size_t align)
    {
        return (align & (align - 1)) == 0 ? (x + align - 1) & ~(align - 1) : (x + align - 1) / align * align;
    }
    // The size word of a block's header.
    static size_t RequestedSize(const void* p)
    {
        size_t sizeWord;
        std::memcpy(&sizeWord, static_cast<const char*>(p) - kHeaderSize, sizeof(sizeWord));
        return sizeWord >> 1;
    }
    // The alignment recorded in a block's header.
    static int BlockAlign(const void* p)
    {
        uint16_t alignWord;
        std::memcpy(&alignWord, static_cast<const char*>(p) - kHeaderSize + kSizeWordBytes + 2, 2);
        return 1 << (alignWord & 0xF);
    }
    static char* RawFromPtr(const void* p);
    // The alignment word in the header of a cached block.
    static uint16_t CachedAlignWord(const char* header)
    {
        uint16_t alignWord;
        std::memcpy(&alignWord, header + kSizeWordBytes + 2, 2);
        return alignWord;
    }
    // The identifier word in the header of a cached block.
    static uint16_t CachedIdWord(const char* header)
    {
        uint16_t idWord;
        std::memcpy(&idWord, header + kSizeWordBytes, 2);
        return idWord;
    }
    // True when a block placed with alignWord keeps its place for align.
    static bool PlacedFor(uint16_t alignWord, int align)
    {
        return alignWord == uint16_t(0xDFA0 | HighestBit(size_t(align))) && (align & (align - 1)) == 0;
    }
    // A cached block asked again at the alignment it was placed for keeps its
    // place, padding, identifier and overhead: only the size word (it held the
    // link) and the guard are new (the caller cleared the profiler header if it
    // had to). Returns the user pointer.
    static void* RenewCachedBlock(char* header, size_t link, size_t size)
    {
        char* p = header + kHeaderSize;
        const size_t sizeWord = (size << 1) | (link & 1);
        std::memcpy(header, &sizeWord, sizeof(sizeWord));
        const uint32_t guard = kGuard;
        std::memcpy(p + size, &guard, 4);
        return p;
    }
    // A live block's requested size and alignment from its header, and the
    // cache class of the padded size they make (-1: past the largest class),
    // which its class word holds.
    static int CacheClassOfBlock(const void* p, size_t& size, int& align)
    {
        const unsigned word = ClassWordOf(p);
        if (word == kNoClassWord)
            return -1;
        size = RequestedSize(p);
        align = BlockAlign(p);
        return int((word >> kClassWordShift) & (kClassSlots - 1));
    }
    // The pool slot holding c, or null, in one pass over the slots.
    PoolElement* ScanPoolSlots(const char* c) const
    {
        for (int i = 0; i < kPoolSlots; ++i)
        {
            const PoolSlot& slot = m_Slots[i];
            const char* begin = slot.begin.load(std::memory_order_acquire);
            if (begin != nullptr && c >= begin && c < slot.end.load(std::memory_order_acquire))
                return slot.pool.load(std::memory_order_acquire);
        }
        return nullptr;
    }
    void* PlaceBlock(void* raw, size_t size, int align) { return PlaceBlockAs(raw, size, align, uint16_t(m_AllocatorIdentifier & 0xFFFF)); }
    // PlaceBlock with the identifier's low bits given.
    static void* PlaceBlockAs(void* raw, size_t size, int align, uint16_t id);
    // A cached block placed again for another alignment: out of line, so that the
    // threads' cache paths keep to the registers a call may clobber.
    static void* ReplaceCachedBlock(char* header, size_t link, size_t size, int align, uint16_t id);
    PoolElement* FindPool(const void* p) const;
    LargeAllocation* FindLargeAllocation(const void* p, LargeAllocation** prev);
    PoolElement* AddPool(PoolElement& list, size_t size);
    void ReleasePool(PoolElement* pool);
    void Histogram(int* counts, int bucketCount, bool used);
    size_t PaddedSize(size_t size, int align) const;
    // Waiters sleep on the lock at once: spinning first (on the lock or on a
    // read-only flag, 4 to 256 pauses) measured slower with 8 threads.
    void Lock() { if (m_UseLocking) m_DHAMutex.Lock(); }
    void Unlock() { if (m_UseLocking) m_DHAMutex.Unlock(); }

    size_t m_SplitLimit;
    PoolElement m_SmallAllocations;
    PoolElement m_LargeAllocations;
    mutable Mutex m_DHAMutex;
    bool m_UseLocking;
    size_t m_RequestedPoolSize;
    LargeAllocation* m_FirstLargeAllocation;
    // Made on the first cacheable free of a heap without locking.
    MainCache* m_Cache;
    // Set once the memory profiler has asked for a header of this heap.
    mutable std::atomic<bool> m_ProfilerHeadersUsed;
    // A heap without locking: used bytes are the peak less this room.
    ptrdiff_t m_Headroom;
    // Heaps with locking: the threads' caches and the lock-free pool slots.
    ThreadCache* m_ThreadCaches;
    // A slot's range and pool lie together behind the sequence, so a free's look-up
    // of the first pool reads one or two lines.
    struct PoolSlot
    {
        std::atomic<char*> begin;
        std::atomic<char*> end;
        std::atomic<PoolElement*> pool;
    };
    std::atomic<unsigned> m_PoolSequence;
    PoolSlot m_Slots[kPoolSlots];
    // The list of live heaps with locking that a thread's end checks its caches against.
    DynamicHeapAllocator* m_NextLockingHeap;
};

inline __attribute__((always_inline)) int DynamicHeapAllocator::CacheClass(size_t n)
{
    const int shift = HighestBit(n) - 5;
    return shift * 32 + int(n >> shift) - 32;
}

inline __attribute__((always_inline)) uint16_t DynamicHeapAllocator::ClassWordFor(size_t size, int align)
{
    // The class is that of the alignment the header records (the highest bit of align).
    const size_t blockAlign = size_t(1) << HighestBit(size_t(align));
    if (size > kLargestCachedClass)
        return kNoClassWord;
    const size_t unrounded = size + blockAlign + kOverheadBase;
    if (unrounded > kLargestCachedClass)
        return kNoClassWord;
    const unsigned list = unsigned(align) <= 32 ? s_Classes.alignList[align] : 1;
    return uint16_t(s_Classes.classWord[unrounded] + list);
}

inline __attribute__((always_inline)) size_t DynamicHeapAllocator::PaddedSize(size_t size, int align) const
{
    size_t n = size + size_t(align) + kOverheadBase;
    // Round to the granularity of the TLSF second-level class n falls in, so a
    // freed block serves any later request of the same class.
    if (n > 32)
    {
        const size_t granularity = size_t(1) << (HighestBit(n) - 5);
        n = (n + granularity - 1) & ~(granularity - 1);
    }
    return n;
}

inline __attribute__((always_inline)) char* DynamicHeapAllocator::RawFromPtr(const void* p)
{
    const char* header = static_cast<const char*>(p) - kHeaderSize;
    size_t sizeWord;
    std::memcpy(&sizeWord, header, sizeof(sizeWord));
    if ((sizeWord & 1) == 0)
        return const_cast<char*>(header);
    uint32_t padding;
    std::memcpy(&padding, header - 4, 4);
    return const_cast<char*>(header) - padding;
}

inline __attribute__((always_inline)) void* DynamicHeapAllocator::PlaceBlockAs(void* raw, size_t size, int align, uint16_t id)
{
    char* r = static_cast<char*>(raw);
    char* p = reinterpret_cast<char*>(RoundUp(reinterpret_cast<uintptr_t>(r) + kHeaderSize, size_t(align)));
    char* header = p - kHeaderSize;
    const uint32_t padding = uint32_t(header - r);
    if (padding != 0)
        std::memcpy(header - 4, &padding, 4);
    const size_t sizeWord = (size << 1) | (padding != 0 ? 1 : 0);
    std::memcpy(header, &sizeWord, sizeof(sizeWord));
    const uint16_t alignWord = uint16_t(0xDFA0 | HighestBit(size_t(align)));
    std::memcpy(header + kSizeWordBytes, &id, 2);
    std::memcpy(header + kSizeWordBytes + 2, &alignWord, 2);
    const uint16_t classWord = ClassWordFor(size, align);
    std::memcpy(header + kClassWordOffset, &classWord, 2);
    std::memset(header + kProfilerHeaderOffset, 0, sizeof(ProfilerAllocationHeader));
    const uint32_t guard = kGuard;
    std::memcpy(p + size, &guard, 4);
    return p;
}

inline __attribute__((always_inline)) DynamicHeapAllocator::PoolElement* DynamicHeapAllocator::FindPool(const void* p) const
{
    for (const PoolElement* list : { &m_SmallAllocations, &m_LargeAllocations })
        for (PoolElement* pool = list->next; pool != list; pool = pool->next)
            if (pool->Contains(p))
                return pool;
    return nullptr;
}

template<bool kHasCache>
inline __attribute__((always_inline)) void* DynamicHeapAllocator::AllocateCachedAt(size_t size, unsigned alignRow)
{
    // The list of the request's class and alignment (kEmptyListWord: none,
    // found empty). The cache is read once the word is known, so that until
    // the hit only the heap, the table and the word are held.
    if (size > kLargestCachedClass)
        return nullptr;
    const unsigned word = s_Classes.requestWord[alignRow + size];
    // Only heaps without locking make m_Cache.
    MainCache* cache = m_Cache;
    if (!kHasCache && cache == nullptr)
        return nullptr;
    CacheList& list = MainCacheList(cache, word);
    char* header = list.head;
    if (header == nullptr)
        return nullptr;
    const size_t link = CachedLink(header);
    list.head = CachedNext(link);
    ++list.room;
    // A cached block keeps the header of its last request, placed for this
    // alignment, and stays in the allocation and bookkeeping counts with it;
    // its profiler header is new once the profiler may have written it, and
    // the pool's word in it is zero again in any case.
    PoolElement* pool = MainCachedPool(header);
    if (__builtin_expect(m_ProfilerHeadersUsed.load(std::memory_order_relaxed), 0))
        std::memset(header + kProfilerHeaderOffset, 0, sizeof(ProfilerAllocationHeader));
    else
        std::memset(header + kProfilerHeaderOffset, 0, sizeof(pool));
    void* p = RenewCachedBlock(header, link, size);
    TakeHeadroom(size);
    ++pool->liveCount;
    return p;
}

inline __attribute__((always_inline)) bool DynamicHeapAllocator::DeallocateCached(void* p, size_t* freedSize)
{
    MainCache* cache = m_Cache;
    if (cache == nullptr)
        return false;
    // The owner is found before anything is read from the block.
    PoolElement* pool = FindPoolServedFirst(p);
    if (pool == nullptr)
        return false;
    // The block's class word names its list (odd: the cache does not take it).
    const unsigned word = ClassWordOf(p);
    if ((word & 1) != 0)
        return false;
    CacheList& list = MainCacheList(cache, word);
    if (pool->liveCount == 1 || list.room == 0)
        return false;
    char* header = static_cast<char*>(p) - kHeaderSize;
    const size_t sizeWord = CachedLink(header);
    const size_t size = sizeWord >> 1;
    m_Headroom += ptrdiff_t(size);
    PushMainCached(list, header, sizeWord, pool);
    --pool->liveCount;
    *freedSize = size;
    return true;
}

inline __attribute__((always_inline)) DynamicHeapAllocator::ThreadCache* DynamicHeapAllocator::FindThreadCache()
{
    for (const ThreadCacheSlot& slot : t_CacheSlots)
        if (slot.heap == this && slot.identifier == m_AllocatorIdentifier)
            return static_cast<ThreadCache*>(slot.cache);
    return nullptr;
}

inline __attribute__((always_inline)) void DynamicHeapAllocator::EnterThreadCache(ThreadCache* c)
{
    if (c->asymmetric)
    {
        // Without a fence: a reader's barrier orders this store before its look at
        // the flag, or its own flag before the load below.
        c->busy.store(true, std::memory_order_relaxed);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        if (!c->reader.load(std::memory_order_acquire))
            return;
    }
    EnterThreadCacheSlow(c);
}

inline __attribute__((always_inline)) DynamicHeapAllocator::PoolElement* DynamicHeapAllocator::FindPoolWithoutLockInline(const void* p) const
{
    const unsigned before = m_PoolSequence.load(std::memory_order_acquire);
    if ((before & 1) == 0)
    {
        PoolElement* found = ScanPoolSlots(static_cast<const char*>(p));
        if (m_PoolSequence.load(std::memory_order_relaxed) == before)
            return found;
    }
    return FindPoolWithoutLock(p);
}

inline __attribute__((always_inline)) bool DynamicHeapAllocator::TryEnterThreadCache(ThreadCache* c)
{
    if (!c->asymmetric)
        return !c->busy.exchange(true, std::memory_order_acquire);
    c->busy.store(true, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (!c->reader.load(std::memory_order_acquire))
        return true;
    // A reader waits for the owner's flag to drop.
    c->busy.store(false, std::memory_order_release);
    return false;
}

template<bool kWait>
inline __attribute__((always_inline)) bool DynamicHeapAllocator::CacheFromThread(ThreadCache* c, void* p, size_t* freedSize)
{
    // Without waiting, a pool change under way is left to the waiting path too
    // (FindPoolWithoutLock).
    PoolElement* pool;
    if (kWait)
        pool = FindPoolWithoutLockInline(p);
    else
    {
        const unsigned before = m_PoolSequence.load(std::memory_order_acquire);
        if ((before & 1) != 0)
            return false;
        pool = ScanPoolSlots(static_cast<const char*>(p));
        if (m_PoolSequence.load(std::memory_order_relaxed) != before)
            return false;
    }
    if (pool == nullptr)
        return false;
    return PushToThreadCache<kWait>(c, p, freedSize);
}

template<bool kWait>
inline __attribute__((always_inline)) bool DynamicHeapAllocator::PushToThreadCache(ThreadCache* c, void* p, size_t* freedSize)
{
    // The class comes from the block's own header: every block of the heap is at
    // least the padded size of its request (reallocations ask for it too). The
    // table gives PaddedSize's class and size; an unrounded size past the largest
    // class pads to kCacheLimit or more.
    size_t size;
    int align;
    const int k = CacheClassOfBlock(p, size, align);
    if (k < 0)
        return false;
    if (kWait && c == nullptr && (c = FindThreadCache()) == nullptr && (c = CreateThreadCache()) == nullptr)
        return false;
    if (!EnterThreadCacheIf<kWait>(c))
        return false;
    BlockCache& cache = c->blocks;
    ThreadClassList& list = cache.lists[k];
    const size_t classSize = s_Classes.classSize[k];
    if (list.count >= kCacheDepth || cache.bytes + classSize > kThreadCacheMaxBytes)
    {
        LeaveThreadCache(c);
        return false;
    }
    // The block keeps its header; its size word holds the link.
    char* header = static_cast<char*>(p) - kHeaderSize;
    LinkCached(list.head, header, CachedLink(header));
    ++list.count;
    cache.bytes += classSize;
    c->requestedBytes -= ptrdiff_t(size);
    c->bookKeeping -= ptrdiff_t(size_t(align) + kOverheadBase);
    --c->allocations;
    LeaveThreadCache(c);
    if (freedSize != nullptr)
        *freedSize = size;
    return true;
}

template<bool kWait>
inline __attribute__((always_inline)) void* DynamicHeapAllocator::TakeFromThreadCache(ThreadCache* c, size_t size, int align)
{
    char* header = TakeCachedBlock<kWait>(c, size, align);
    return header != nullptr ? HandOutCachedBlock(header, size, align) : nullptr;
}

template<bool kWait>
inline __attribute__((always_inline)) char* DynamicHeapAllocator::TakeCachedBlock(ThreadCache* c, size_t size, int align)
{
    // The size test first keeps the padded size from wrapping; an unrounded size
    // past the largest class pads to kCacheLimit or more.
    if (size > kLargestCachedClass)
        return nullptr;
    const size_t unrounded = size + size_t(align) + kOverheadBase;
    if (unrounded > kLargestCachedClass)
        return nullptr;
    const int k = s_Classes.classOf[unrounded];
    const size_t n = s_Classes.classSize[k];
    if (!EnterThreadCacheIf<kWait>(c))
        return nullptr;
    BlockCache& cache = c->blocks;
    ThreadClassList& list = cache.lists[k];
    char* header = list.head;
    if (header == nullptr)
    {
        LeaveThreadCache(c);
        return nullptr;
    }
    list.head = CachedNext(CachedLink(header));
    --list.count;
    cache.bytes -= n;
    c->requestedBytes += ptrdiff_t(size);
    c->bookKeeping += ptrdiff_t(size_t(align) + kOverheadBase);
    ++c->allocations;
    LeaveThreadCache(c);
    if (__builtin_expect(m_ProfilerHeadersUsed.load(std::memory_order_relaxed), 0))
        std::memset(header + kProfilerHeaderOffset, 0, sizeof(ProfilerAllocationHeader));
    return header;
}

inline __attribute__((always_inline)) void* DynamicHeapAllocator::HandOutCachedBlock(char* header, size_t size, int align)
{
    const size_t link = CachedLink(header);
    if (!PlacedFor(CachedAlignWord(header), align))
    {
        // Every block of a thread's cache lies in the heap's pools and carries
        // the heap's identifier already: the heap itself is not needed here.
        const uint16_t id = CachedIdWord(header);
        return ReplaceCachedBlock(header, link, size, align, id);
    }
    return RenewCachedBlock(header, link, size);
}

inline __attribute__((always_inline)) bool DynamicHeapAllocator::DeallocateToOwnThreadCache(void* p, size_t* size)
{
    if (!m_UseLocking)
        return false;
    ThreadCache* c = FindThreadCache();
    return c != nullptr && CacheFromThread<false>(c, p, size);
}

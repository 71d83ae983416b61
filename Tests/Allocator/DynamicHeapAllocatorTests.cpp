#include "Runtime/Allocator/DynamicHeapAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/tlsf.h"
#include "Tests/Allocator/AllocatorTestSupport.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <random>
#include <thread>
#include <vector>

namespace
{
const size_t MiB = 1024 * 1024;

// The word behind a block of the given size, where its guard goes.
uint32_t WordBehind(const char* p, size_t size)
{
    uint32_t word;
    std::memcpy(&word, p + size, 4);
    return word;
}
}

TEST(DynamicHeapAllocator, BlockHeaderAndGuard)
{
    DynamicHeapAllocator heap(MiB, 0, false, "test");
    for (size_t size : { size_t(1), size_t(13), size_t(100) })
    {
        char* p = static_cast<char*>(heap.Allocate(size, 16));
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % 16);
        size_t sizeWord;
        std::memcpy(&sizeWord, p - DynamicHeapAllocator::kHeaderSize, sizeof(sizeWord));
        EXPECT_EQ(size, sizeWord >> 1);
        uint16_t id, alignWord;
        std::memcpy(&id, p - DynamicHeapAllocator::kHeaderSize + sizeof(size_t), 2);
        std::memcpy(&alignWord, p - DynamicHeapAllocator::kHeaderSize + sizeof(size_t) + 2, 2);
        EXPECT_EQ(uint16_t(heap.GetAllocatorIdentifier()), id);
        EXPECT_EQ(0xDFA4, alignWord);
        uint32_t guard;
        std::memcpy(&guard, p + size, 4);
        EXPECT_EQ(0xFDFDFDFDu, guard);
        EXPECT_EQ(size, heap.GetPtrSize(p));
        EXPECT_EQ(reinterpret_cast<char*>(heap.GetProfilerHeader(p)), p - sizeof(ProfilerAllocationHeader));
    }
    // Header words and the profiler header take 24 bytes with 4-byte pointers.
    EXPECT_EQ(sizeof(void*) == 4 ? 24u : 48u, DynamicHeapAllocator::kHeaderSize);
}

TEST(DynamicHeapAllocator, StatisticsAndPoolRelease)
{
    DynamicHeapAllocator heap(MiB, 0, false, "test");
    void* a = heap.Allocate(100, 4);
    EXPECT_EQ(1, heap.GetPoolCount());
    EXPECT_EQ(MiB, heap.GetReservedSizeTotal());
    EXPECT_EQ(100u, heap.GetAllocatedMemorySize());
    EXPECT_EQ(100u + 4 + DynamicHeapAllocator::kOverheadBase, heap.GetAllocatorSizeTotalUsed());
    void* b = heap.Allocate(50, 8);
    heap.Deallocate(a);
    EXPECT_EQ(50u, heap.GetAllocatedMemorySize());
    EXPECT_EQ(150u, heap.GetPeakAllocatedMemorySize());
    EXPECT_EQ(1, heap.GetPoolCount());
    heap.Deallocate(b);
    // The pool's last block is gone: the pool goes back to the system.
    EXPECT_EQ(0, heap.GetPoolCount());
    EXPECT_EQ(0u, heap.GetReservedSizeTotal());
    EXPECT_EQ(0, heap.GetNumberOfAllocations());
}

TEST(DynamicHeapAllocator, LargeRequestsBypassPools)
{
    DynamicHeapAllocator heap(4 * MiB, 0, false, "test");
    void* p = heap.Allocate(MiB, 16);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(MiB, heap.GetReservedSizeTotal());
    EXPECT_EQ(0, heap.GetPoolCount());
    EXPECT_EQ(1, heap.GetLargeAllocationCount());
    EXPECT_TRUE(heap.Contains(p));
    EXPECT_FALSE(heap.Contains(static_cast<char*>(p) + 1));
    std::memset(p, 0x5A, MiB);
    // Reallocating a large block always moves it.
    char* q = static_cast<char*>(heap.Reallocate(p, MiB + 10, 16));
    ASSERT_NE(nullptr, q);
    EXPECT_NE(p, static_cast<void*>(q));
    EXPECT_EQ(0x5A, q[MiB - 1]);
    EXPECT_EQ(MiB + 10, heap.GetReservedSizeTotal());
    heap.Deallocate(q);
    EXPECT_EQ(0u, heap.GetReservedSizeTotal());
    EXPECT_EQ(0, heap.GetLargeAllocationCount());
}

TEST(DynamicHeapAllocator, SplitLimitSeparatesSmallRequests)
{
    DynamicHeapAllocator heap(MiB, 1024, false, "test");
    void* small = heap.Allocate(100, 4);
    void* big = heap.Allocate(2000, 4);
    EXPECT_EQ(2, heap.GetPoolCount());
    EXPECT_EQ(2 * MiB, heap.GetReservedSizeTotal());
    heap.Deallocate(small);
    heap.Deallocate(big);
    EXPECT_EQ(0, heap.GetPoolCount());
}

TEST(DynamicHeapAllocator, PoolTooSmallForControlFallsBackToLargeBlocks)
{
    CapturedOutput out;
    DynamicHeapAllocator heap(256, 0, false, "tiny");
    void* p = heap.Allocate(8, 4);
    const std::string text = out.Take();
    ASSERT_NE(nullptr, p);
    // Bounds are the control structure plus pool overhead plus the smallest and largest block.
    const char* expected = sizeof(void*) == 4 ? "tlsf_create: Pool size must be between 3208 and 1073745020 bytes.\n"
                                              : "tlsf_create: Pool size must be between 6056 and 1073747856 bytes.\n";
    EXPECT_NE(std::string::npos, text.find(expected)) << text;
    EXPECT_EQ(1, heap.GetLargeAllocationCount());
    EXPECT_EQ(8u, heap.GetReservedSizeTotal());
    heap.Deallocate(p);
}

TEST(DynamicHeapAllocator, ForeignPointerIsReportedAndChangesNothing)
{
    DynamicHeapAllocator heap(MiB, 0, false, "test");
    void* p = heap.Allocate(64, 4);
    char local[64];
    CapturedOutput out;
    heap.Deallocate(local + 32);
    EXPECT_NE(std::string::npos, out.Take().find("Could not find reallocpointer in LargeAllocationlist"));
    EXPECT_EQ(64u, heap.GetAllocatedMemorySize());
    EXPECT_EQ(1, heap.GetNumberOfAllocations());
    heap.Deallocate(p);
}

TEST(DynamicHeapAllocator, ReallocKeepsDataAcrossAlignments)
{
    // The block's raw address modulo 64 decides how much padding the 64-aligned
    // block carries; a leading block of each multiple of 8 bytes walks it through
    // every residue, so a shrink that loses data shows on a fresh heap.
    for (size_t lead = 0; lead <= 64; lead += 8)
    {
        SCOPED_TRACE(lead);
        DynamicHeapAllocator heap(MiB, 0, false, "test");
        void* leading = lead != 0 ? heap.Allocate(lead, 4) : nullptr;
        char* p = static_cast<char*>(heap.Allocate(40, 4));
        for (int i = 0; i < 40; ++i)
            p[i] = char(i);
        void* blocker = heap.Allocate(40, 4); // forces the block to move when grown
        char* q = static_cast<char*>(heap.Reallocate(p, 5000, 64));
        ASSERT_NE(nullptr, q);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(q) % 64);
        for (int i = 0; i < 40; ++i)
            ASSERT_EQ(char(i), q[i]);
        EXPECT_EQ(5040u + lead, heap.GetAllocatedMemorySize());
        char* r = static_cast<char*>(heap.Reallocate(q, 10, 4));
        ASSERT_NE(nullptr, r);
        for (int i = 0; i < 10; ++i)
            ASSERT_EQ(char(i), r[i]);
        EXPECT_EQ(0xFDFDFDFDu, WordBehind(r, 10));
        EXPECT_TRUE(heap.CheckIntegrity());
        heap.Deallocate(r);
        heap.Deallocate(blocker);
        heap.Deallocate(leading);
        EXPECT_EQ(0, heap.GetPoolCount());
    }
}

TEST(DynamicHeapAllocator, ReallocInPlaceKeepsDataWhenTheAlignmentChanges)
{
    // Grow and shrink in place (a free successor), each with an alignment change
    // in both directions.
    struct Case { size_t from; int fromAlign; size_t to; int toAlign; };
    const Case cases[] = {
        { 3000, 64, 20, 4 }, { 3000, 4, 20, 64 }, { 100, 4, 2000, 64 },
        { 100, 64, 2000, 4 }, { 5000, 16, 4000, 32 }, { 64, 32, 64, 8 },
    };
    for (const Case& c : cases)
    {
        for (size_t lead = 0; lead <= 56; lead += 8)
        {
            SCOPED_TRACE(testing::Message() << c.from << "/" << c.fromAlign << " -> " << c.to << "/" << c.toAlign << " lead " << lead);
            DynamicHeapAllocator heap(MiB, 0, false, "test");
            void* leading = lead != 0 ? heap.Allocate(lead, 4) : nullptr;
            unsigned char* p = static_cast<unsigned char*>(heap.Allocate(c.from, c.fromAlign));
            ASSERT_NE(nullptr, p);
            for (size_t i = 0; i < c.from; ++i)
                p[i] = static_cast<unsigned char>(i * 7 + 3);
            unsigned char* q = static_cast<unsigned char*>(heap.Reallocate(p, c.to, c.toAlign));
            ASSERT_NE(nullptr, q);
            EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(q) % unsigned(c.toAlign));
            const size_t kept = c.from < c.to ? c.from : c.to;
            for (size_t i = 0; i < kept; ++i)
                ASSERT_EQ(static_cast<unsigned char>(i * 7 + 3), q[i]) << "byte " << i;
            EXPECT_TRUE(heap.CheckIntegrity());
            heap.Deallocate(q);
            heap.Deallocate(leading);
        }
    }
}

// Both kinds of heap: with locking (shared) and without (one thread's own,
// which keeps freed small blocks for reuse). Shrinking reallocations trim
// blocks in place before they are freed and reused.
class DynamicHeapAllocatorTraffic : public testing::TestWithParam<bool>
{
};

TEST_P(DynamicHeapAllocatorTraffic, RandomTrafficStaysConsistent)
{
    DynamicHeapAllocator heap(256 * 1024, 1024, GetParam(), "test");
    std::mt19937 rng(7);
    std::vector<std::pair<unsigned char*, size_t> > live;
    size_t expectedUsed = 0;
    for (int step = 0; step < 20000; ++step)
    {
        if (live.empty() || rng() % 3 != 0)
        {
            const size_t size = 1 + rng() % (rng() % 16 == 0 ? 60000 : 600);
            const int align = 4 << (rng() % 4);
            unsigned char* p = static_cast<unsigned char*>(heap.Allocate(size, align));
            ASSERT_NE(nullptr, p);
            std::memset(p, int(size & 0xFF), size);
            live.push_back(std::make_pair(p, size));
            expectedUsed += size;
            if (rng() % 8 == 0 && size > 8)
            {
                // Shrink in place, keeping the first bytes.
                const size_t smaller = size / 2 + 1;
                unsigned char* q = static_cast<unsigned char*>(heap.Reallocate(p, smaller, align));
                ASSERT_NE(nullptr, q);
                ASSERT_EQ((unsigned char)(size & 0xFF), q[smaller - 1]);
                std::memset(q, int(smaller & 0xFF), smaller);
                live.back() = std::make_pair(q, smaller);
                expectedUsed -= size - smaller;
            }
        }
        else
        {
            const size_t i = rng() % live.size();
            ASSERT_EQ((unsigned char)(live[i].second & 0xFF), live[i].first[live[i].second - 1]);
            heap.Deallocate(live[i].first);
            expectedUsed -= live[i].second;
            live[i] = live.back();
            live.pop_back();
        }
        if (step % 2000 == 0)
        {
            ASSERT_EQ(expectedUsed, heap.GetAllocatedMemorySize());
            ASSERT_EQ(int(live.size()), heap.GetNumberOfAllocations());
            ASSERT_TRUE(heap.CheckIntegrity());
        }
    }
    for (auto& b : live)
    {
        ASSERT_EQ((unsigned char)(b.second & 0xFF), b.first[0]);
        uint32_t guard;
        std::memcpy(&guard, b.first + b.second, 4);
        ASSERT_EQ(0xFDFDFDFDu, guard);
    }
    EXPECT_EQ(expectedUsed, heap.GetAllocatedMemorySize());
    int freeCounts[32];
    heap.GetFreeBlockHistogram(freeCounts, 32);
    int used[32] = {};
    heap.GetUsedBlockHistogram(used, 32);
    int usedTotal = 0;
    for (int c : used)
        usedTotal += c;
    EXPECT_EQ(heap.GetNumberOfAllocations() - heap.GetLargeAllocationCount(), usedTotal);
    for (auto& b : live)
        heap.Deallocate(b.first);
    EXPECT_EQ(0, heap.GetPoolCount());
    EXPECT_EQ(0u, heap.GetReservedSizeTotal());
}
INSTANTIATE_TEST_SUITE_P(LockingAndUnlocked, DynamicHeapAllocatorTraffic, testing::Bool());

TEST(DynamicHeapAllocator, FreedBlocksOfAnUnlockedHeapAreReusedAndLeaveTheStatistics)
{
    DynamicHeapAllocator heap(MiB, 0, false, "test");
    void* keep = heap.Allocate(200, 16);
    void* a = heap.Allocate(100, 16);
    void* b = heap.Allocate(300, 8);
    heap.Deallocate(a);
    heap.Deallocate(b);
    // Freed blocks are out of the figures at once.
    EXPECT_EQ(200u, heap.GetAllocatedMemorySize());
    EXPECT_EQ(200u + 16 + DynamicHeapAllocator::kOverheadBase, heap.GetAllocatorSizeTotalUsed());
    EXPECT_EQ(1, heap.GetNumberOfAllocations());
    // The same request gets the freed block back, with a fresh header and guard
    // for the new size and alignment: 100 + 16 and 108 + 8 bytes, each with the
    // fixed overhead (51 bytes with 8-byte pointers, 27 with 4), round up to the
    // same class (168 or 144; the 128-255 byte range goes in steps of 4).
    char* again = static_cast<char*>(heap.Allocate(108, 8));
    // Same block: at 8-byte alignment the data starts up to 8 bytes earlier than at 16.
    EXPECT_LE(again, static_cast<char*>(a));
    EXPECT_LT(static_cast<char*>(a) - again, 16);
    EXPECT_EQ(108u, heap.GetPtrSize(again));
    uint32_t guard;
    std::memcpy(&guard, again + 108, 4);
    EXPECT_EQ(0xFDFDFDFDu, guard);
    EXPECT_EQ(308u, heap.GetAllocatedMemorySize());
    // Histograms and the integrity check see the waiting block (b) as free.
    int used[32] = {};
    heap.GetUsedBlockHistogram(used, 32);
    int usedTotal = 0;
    for (int c : used)
        usedTotal += c;
    EXPECT_EQ(2, usedTotal);
    EXPECT_TRUE(heap.CheckIntegrity());
    heap.Deallocate(again);
    // The last live block goes: the pool is released although freed blocks wait for reuse.
    heap.Deallocate(keep);
    EXPECT_EQ(0, heap.GetPoolCount());
    EXPECT_EQ(0u, heap.GetReservedSizeTotal());
    EXPECT_EQ(0u, heap.GetAllocatedMemorySize());
    // A later request builds a new pool rather than reusing a block of the old one.
    void* fresh = heap.Allocate(100, 16);
    ASSERT_NE(nullptr, fresh);
    EXPECT_EQ(1, heap.GetPoolCount());
    std::memset(fresh, 0xAB, 100);
    EXPECT_TRUE(heap.CheckIntegrity());
    heap.Deallocate(fresh);
    EXPECT_EQ(0, heap.GetPoolCount());
}

// A block handed out again from the cache of a heap without locking, or from the
// calling thread's cache of a heap with locking: at the same alignment in place,
// at another one re-placed; either way with the documented header, a cleared
// profiler header (the links of the cache sit there while the block waits) and
// the guard behind the new size, and a pool that stays sound (the integrity
// check returns the thread's cached blocks to it).
TEST(DynamicHeapAllocator, CachedBlockIsHandedOutWithAWholeHeader)
{
    struct Case { size_t firstSize; int firstAlign; size_t secondSize; int secondAlign; bool samePlace; };
    const Case cases[] = {
        // Same class (padded sizes rounded to the class step: 4 bytes from 128,
        // 8 from 256, with 8-byte pointers), same alignment.
        { 100, 16, 101, 16, true },
        { 300, 4, 302, 4, true },
        { 200, 64, 205, 64, true }, // padded block
        { 100, 16, 108, 8, false }, // the class of the padded size, another alignment
        { 150, 4, 110, 32, false },
    };
    for (bool locking : { false, true })
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (locking ? "locking " : "") << c.firstSize << "/" << c.firstAlign << " then " << c.secondSize << "/" << c.secondAlign);
        DynamicHeapAllocator heap(MiB, 0, locking, "test");
        void* keep = heap.Allocate(50, 16);
        char* a = static_cast<char*>(heap.Allocate(c.firstSize, c.firstAlign));
        std::memset(a, 0x11, c.firstSize);
        heap.Deallocate(a);
        char* b = static_cast<char*>(heap.Allocate(c.secondSize, c.secondAlign));
        ASSERT_NE(nullptr, b);
        if (c.samePlace)
        {
            EXPECT_EQ(a, b);
        }
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(b) % size_t(c.secondAlign));
        EXPECT_EQ(c.secondSize, heap.GetPtrSize(b));
        uint16_t id, alignWord;
        std::memcpy(&id, b - DynamicHeapAllocator::kHeaderSize + sizeof(size_t), 2);
        std::memcpy(&alignWord, b - DynamicHeapAllocator::kHeaderSize + sizeof(size_t) + 2, 2);
        EXPECT_EQ(uint16_t(heap.GetAllocatorIdentifier()), id);
        EXPECT_EQ(0xDFA0 | __builtin_ctz(unsigned(c.secondAlign)), alignWord);
        const ProfilerAllocationHeader* profiler = heap.GetProfilerHeader(b);
        EXPECT_EQ(nullptr, profiler->prev);
        EXPECT_EQ(nullptr, profiler->next);
        EXPECT_EQ(0u, profiler->accountedSize);
        EXPECT_EQ(nullptr, profiler->rootLink);
        uint32_t guard;
        std::memcpy(&guard, b + c.secondSize, 4);
        EXPECT_EQ(0xFDFDFDFDu, guard);
        EXPECT_EQ(50u + c.secondSize, heap.GetAllocatedMemorySize());
        std::memset(b, 0x22, c.secondSize);
        EXPECT_TRUE(heap.CheckIntegrity());
        // Freed again and returned to the pool by the integrity check: the raw
        // block found from the header is the one the pool handed out.
        heap.Deallocate(b);
        EXPECT_TRUE(heap.CheckIntegrity());
        heap.Deallocate(keep);
        EXPECT_EQ(0, heap.GetPoolCount());
    }
}

// A block of the cache of a heap without locking, or of the calling thread's
// cache of a heap with locking, leaves its profiler header alone while it
// waits; one that the profiler's side wrote comes back zeroed.
TEST(DynamicHeapAllocator, CachedBlockIsHandedOutWithAClearedProfilerHeaderAfterTheProfilerWroteIt)
{
    for (bool locking : { false, true })
    for (int align : { 16, 32 })
    {
        SCOPED_TRACE(testing::Message() << (locking ? "locking " : "") << align);
        DynamicHeapAllocator heap(MiB, 0, locking, "test");
        void* keep = heap.Allocate(50, 16);
        char* a = static_cast<char*>(heap.Allocate(120, align));
        heap.Deallocate(a);
        char* b = static_cast<char*>(heap.Allocate(120, align));
        ASSERT_EQ(a, b);
        const char zero[sizeof(ProfilerAllocationHeader)] = {};
        EXPECT_EQ(0, std::memcmp(zero, b - sizeof(ProfilerAllocationHeader), sizeof(zero)));
        ProfilerAllocationHeader* written = heap.GetProfilerHeader(b);
        written->prev = written;
        written->next = written;
        written->accountedSize = 120;
        written->rootLink = keep;
        heap.Deallocate(b);
        char* c = static_cast<char*>(heap.Allocate(118, align));
        ASSERT_EQ(b, c);
        EXPECT_EQ(0, std::memcmp(zero, c - sizeof(ProfilerAllocationHeader), sizeof(zero)));
        EXPECT_EQ(118u, heap.GetPtrSize(c));
        EXPECT_EQ(0xFDFDFDFDu, WordBehind(c, 118));
        EXPECT_TRUE(heap.CheckIntegrity());
        heap.Deallocate(c);
        heap.Deallocate(keep);
        EXPECT_EQ(0, heap.GetPoolCount());
    }
}

// A released pool's blocks leave the cache's lists they share with another
// pool's; the blocks kept still lead to their TLSF blocks (the integrity check
// returns them to their pool) and are handed out again in order.
TEST(DynamicHeapAllocator, ReleasedPoolLeavesTheCacheListsItSharesWithAnotherPool)
{
    const size_t size = 1000;
    const int align = 32;
    DynamicHeapAllocator heap(64 * 1024, 0, false, "test");
    std::vector<void*> first;
    while (heap.GetPoolCount() < 2)
    {
        void* p = heap.Allocate(size, align);
        ASSERT_NE(nullptr, p);
        first.push_back(p);
    }
    // The last block took the second pool.
    void* second[4] = { first.back(), nullptr, nullptr, nullptr };
    first.pop_back();
    ASSERT_GE(first.size(), 4u);
    for (int i = 1; i < 4; ++i)
        second[i] = heap.Allocate(size, align);
    // The list, newest first: first[2], second[2], first[1], second[1], first[0].
    for (int i = 0; i < 3; ++i)
    {
        heap.Deallocate(first[size_t(i)]);
        if (i < 2)
            heap.Deallocate(second[i + 1]);
    }
    EXPECT_EQ(5, heap.GetCachedBlockCount());
    for (size_t i = 3; i < first.size(); ++i)
        heap.Deallocate(first[i]);
    EXPECT_EQ(1, heap.GetPoolCount());
    EXPECT_EQ(2, heap.GetCachedBlockCount());
    EXPECT_EQ(2, heap.GetNumberOfAllocations());
    EXPECT_EQ(2 * size, heap.GetAllocatedMemorySize());
    EXPECT_EQ(2 * (size + align + DynamicHeapAllocator::kOverheadBase), heap.GetAllocatorSizeTotalUsed());
    EXPECT_EQ(second[2], heap.Allocate(size, align));
    EXPECT_EQ(second[1], heap.Allocate(size, align));
    heap.Deallocate(second[1]);
    heap.Deallocate(second[2]);
    EXPECT_TRUE(heap.CheckIntegrity());
    EXPECT_EQ(0, heap.GetCachedBlockCount());
    void* again = heap.Allocate(size, align);
    ASSERT_NE(nullptr, again);
    std::memset(again, 0x5A, size);
    EXPECT_TRUE(heap.CheckIntegrity());
    heap.Deallocate(again);
    heap.Deallocate(second[0]);
    heap.Deallocate(second[3]);
    EXPECT_EQ(0, heap.GetPoolCount());
    EXPECT_EQ(0, heap.GetNumberOfAllocations());
}

TEST(DynamicHeapAllocator, CheckIntegrityReportsCorruption)
{
    DynamicHeapAllocator heap(MiB, 0, false, "test");
    char* a = static_cast<char*>(heap.Allocate(100, 4));
    void* b = heap.Allocate(100, 4);
    heap.Deallocate(a); // a's block is now a free TLSF block
    EXPECT_TRUE(heap.CheckIntegrity());
    // The TLSF size word of a's block sits one word in front of its raw start.
    size_t* tlsfSizeWord = reinterpret_cast<size_t*>(a - DynamicHeapAllocator::kHeaderSize) - 1;
    const size_t saved = *tlsfSizeWord;
    *tlsfSizeWord &= ~size_t(1); // clear its free bit
    EXPECT_FALSE(heap.CheckIntegrity());
    *tlsfSizeWord = saved;
    EXPECT_TRUE(heap.CheckIntegrity());
    heap.Deallocate(b);
}

namespace
{
// Steps that worker threads and the test's thread go through together: each
// worker waits until the test thread moves the step past the one it finished.
struct Steps
{
    std::atomic<int> step{0};
    std::atomic<int> arrived{0};
    void WorkerDone(int finished)
    {
        arrived.fetch_add(1);
        while (step.load() == finished)
            std::this_thread::yield();
    }
    void WaitForWorkers(int count)
    {
        while (arrived.load() < count)
            std::this_thread::yield();
        arrived.store(0);
    }
};
}

// Threads free into caches of their own; the heap's figures fold the caches in,
// its pool count and integrity check empty them (releasing pools whose blocks all
// wait there, in other threads' caches too), and an ending thread returns them.
// A request that a thread's cache of a heap with locking cannot serve takes a
// few more blocks of its class from the same pool into that cache: the next
// requests of the class get blocks lying beside the first, in each of two
// threads, while every figure counts only the blocks handed out; the pool goes
// once both threads' caches are returned.
TEST(DynamicHeapAllocatorThreadCaches, AMissFillsTheThreadsCacheFromTheSamePoolUncounted)
{
    DynamicHeapAllocator heap(MiB, 0, true, "test");
    // 100 bytes at alignment 16 pad to 167, a class of 168.
    const size_t padded = 168;
    std::atomic<int> arrived{0}, go{0};
    auto meet = [&](int round) {
        arrived.fetch_add(1);
        while (go.load() < round)
            std::this_thread::yield();
    };
    auto worker = [&](int t) {
        char* first = static_cast<char*>(heap.Allocate(100, 16));
        meet(1); // both threads' first blocks come from the pool before the next ones
        char* next[2];
        for (char*& p : next)
        {
            p = static_cast<char*>(heap.Allocate(100, 16));
            EXPECT_NE(first, p);
            EXPECT_LT(size_t(std::abs(p - first)), 4 * padded) << t;
        }
        meet(2);
        heap.Deallocate(first);
        for (char* p : next)
            heap.Deallocate(p);
    };
    std::thread a(worker, 0), b(worker, 1);
    while (arrived.load() < 2)
        std::this_thread::yield();
    EXPECT_EQ(2u * 100, heap.GetAllocatedMemorySize());
    EXPECT_EQ(2, heap.GetNumberOfAllocations());
    go.store(1);
    while (arrived.load() < 4)
        std::this_thread::yield();
    EXPECT_EQ(6u * 100, heap.GetAllocatedMemorySize());
    EXPECT_EQ(6, heap.GetNumberOfAllocations());
    EXPECT_EQ(6u * (16 + DynamicHeapAllocator::kOverheadBase), heap.GetBookKeepingMemoryUsage());
    EXPECT_EQ(6u * 100, heap.GetPeakAllocatedMemorySize());
    go.store(2);
    a.join();
    b.join();
    EXPECT_EQ(0u, heap.GetAllocatedMemorySize());
    EXPECT_EQ(0, heap.GetNumberOfAllocations());
    EXPECT_EQ(0, heap.GetPoolCount());
    EXPECT_EQ(0u, heap.GetReservedSizeTotal());
}

// Blocks a miss filled into a thread's cache keep their pool live: a thread
// that frees more blocks of a class than its cache holds (the rest go back to
// the pool) leaves the pool standing until its cache is returned, and then
// the pool goes with every figure at zero.
TEST(DynamicHeapAllocatorThreadCaches, FilledBlocksKeepTheirPoolUntilTheCacheIsReturned)
{
    DynamicHeapAllocator heap(MiB, 0, true, "test");
    std::thread worker([&] {
        std::vector<void*> blocks;
        for (int i = 0; i < 100; ++i)
        {
            blocks.push_back(heap.Allocate(100, 16));
            ASSERT_NE(nullptr, blocks.back());
        }
        for (void* p : blocks)
            heap.Deallocate(p);
        EXPECT_EQ(0, heap.GetNumberOfAllocations());
        EXPECT_EQ(0u, heap.GetAllocatedMemorySize());
        // A fresh block of the class comes from the cache, in the pool still held.
        void* again = heap.Allocate(100, 16);
        ASSERT_NE(nullptr, again);
        std::memset(again, 0x5A, 100);
        EXPECT_TRUE(heap.CheckIntegrity());
        heap.Deallocate(again);
    });
    worker.join();
    EXPECT_EQ(0, heap.GetNumberOfAllocations());
    EXPECT_EQ(0, heap.GetPoolCount());
    EXPECT_EQ(0u, heap.GetReservedSizeTotal());
    EXPECT_TRUE(heap.CheckIntegrity());
}

TEST(DynamicHeapAllocatorThreadCaches, FiguresPoolsAndThreadEnd)
{
    DynamicHeapAllocator heap(64 * 1024, 0, true, "test");
    constexpr int kThreads = 4, kResident = 40, kChurn = 2000;
    // Thread t keeps kResident blocks of 100 + t bytes at alignment 16.
    size_t resident = 0;
    for (int t = 0; t < kThreads; ++t)
        resident += kResident * size_t(100 + t);
    const size_t residentUsed = resident + size_t(kThreads * kResident) * (16 + DynamicHeapAllocator::kOverheadBase);
    std::vector<std::vector<void*> > blocks(kThreads);
    Steps steps;
    std::atomic<int> readingsTaken{0}, reuseShown{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kResident; ++i)
                blocks[t].push_back(heap.Allocate(size_t(100 + t), 16));
            // A freed block is the next one of its size (before any reading empties the caches).
            void* reused = heap.Allocate(500, 16);
            heap.Deallocate(reused);
            EXPECT_EQ(reused, heap.Allocate(500, 16));
            heap.Deallocate(reused);
            reuseShown.fetch_add(1);
            // Step 0: short-lived blocks of many sizes, each at most 1000 bytes.
            const int readingsBefore = readingsTaken.load();
            for (int i = 0; i < kChurn; ++i)
            {
                // Halfway, the thread waits for a reading taken after its churn began, so the
                // readings overlap the churn however the threads are scheduled.
                if (i == kChurn / 2)
                    while (readingsTaken.load() == readingsBefore)
                        std::this_thread::yield();
                const size_t size = 40 + size_t(i * 37 + t) % 961;
                char* p = static_cast<char*>(heap.Allocate(size, 16));
                std::memset(p, t, size);
                // A block handed to two threads at once (a cache taken under its owner) shows here.
                std::this_thread::yield();
                EXPECT_TRUE(p[0] == char(t) && p[size - 1] == char(t)) << i;
                heap.Deallocate(p);
            }
            steps.WorkerDone(0);
            // Step 1: every thread frees the next thread's blocks.
            for (void* q : blocks[(t + 1) % kThreads])
                heap.Deallocate(q);
            steps.WorkerDone(1);
            // Step 2: the caches were emptied under the threads; they serve anew.
            for (int i = 0; i < 100; ++i)
            {
                char* q = static_cast<char*>(heap.Allocate(200, 8));
                std::memset(q, 0xCD, 200);
                heap.Deallocate(q);
            }
        });
    // While the threads churn, every reading sees the resident blocks and at most
    // one short-lived block per thread; once every thread has shown its reuse, every
    // fourth one also empties the caches under their owners (the integrity check returns
    // their blocks first).
    int readings = 0;
    while (steps.arrived.load() < kThreads)
    {
        const size_t allocated = heap.GetAllocatedMemorySize();
        const int count = heap.GetNumberOfAllocations();
        ASSERT_LE(allocated, resident + kThreads * 1000);
        ASSERT_LE(count, kThreads * kResident + kThreads);
        if (readings % 4 == 3 && reuseShown.load() == kThreads)
        {
            ASSERT_TRUE(heap.CheckIntegrity());
        }
        ++readings;
        readingsTaken.store(readings);
        // A reading stops every thread of the process for a moment: the churning threads are
        // left time to run between readings, on a machine of few cores too.
        std::this_thread::yield();
    }
    steps.WaitForWorkers(kThreads);
    EXPECT_GT(readings, 0);
    EXPECT_EQ(resident, heap.GetAllocatedMemorySize());
    EXPECT_EQ(residentUsed, heap.GetAllocatorSizeTotalUsed());
    EXPECT_EQ(kThreads * kResident, heap.GetNumberOfAllocations());
    EXPECT_GE(heap.GetPeakAllocatedMemorySize(), resident);
    EXPECT_EQ(kThreads, heap.GetThreadCacheCount());
    steps.step.store(1);
    steps.WaitForWorkers(kThreads);
    // Every block now waits in a cache of a thread that did not allocate it.
    EXPECT_EQ(0u, heap.GetAllocatedMemorySize());
    EXPECT_EQ(0, heap.GetNumberOfAllocations());
    EXPECT_EQ(0, heap.GetPoolCount());
    EXPECT_EQ(0u, heap.GetReservedSizeTotal());
    EXPECT_TRUE(heap.CheckIntegrity());
    steps.step.store(2);
    for (std::thread& t : threads)
        t.join();
    // The threads' ends returned their caches, and with them the last pool.
    EXPECT_EQ(0, heap.GetThreadCacheCount());
    EXPECT_EQ(0u, heap.GetAllocatedMemorySize());
    EXPECT_EQ(0, heap.GetPoolCount());
    EXPECT_TRUE(heap.CheckIntegrity());
}

// A thread whose cache's heap is destroyed first neither touches the cache at
// its end nor takes it for the cache of a later heap.
TEST(DynamicHeapAllocatorThreadCaches, HeapDestroyedBeforeTheThreadEnds)
{
    DynamicHeapAllocator* first = new DynamicHeapAllocator(MiB, 0, true, "first");
    DynamicHeapAllocator* second = nullptr;
    Steps steps;
    std::thread worker([&] {
        void* keep = first->Allocate(64, 16);
        void* p = first->Allocate(300, 16);
        first->Deallocate(p);
        EXPECT_EQ(p, first->Allocate(300, 16)); // served by the cache
        first->Deallocate(p);
        (void)keep; // left live: the heap's end frees its pool
        steps.WorkerDone(0);
        void* q = second->Allocate(300, 16);
        second->Deallocate(q);
        EXPECT_EQ(q, second->Allocate(300, 16));
        second->Deallocate(q);
    });
    steps.WaitForWorkers(1);
    EXPECT_EQ(1, first->GetThreadCacheCount());
    delete first;
    second = new DynamicHeapAllocator(MiB, 0, true, "second");
    steps.step.store(1);
    worker.join();
    EXPECT_EQ(0, second->GetThreadCacheCount());
    EXPECT_EQ(0, second->GetPoolCount());
    EXPECT_EQ(0, second->GetNumberOfAllocations());
    delete second;
}

// A heap without locking keeps its freed small blocks in its cache, counted
// apart from the live ones: every figure (used, bookkeeping, total, count,
// peak) matches the live blocks at every step, whether blocks come and go
// through the heap's own operations or through the cache paths that the memory
// manager's inline entry points use (falling back to the heap as they do), at
// mixed alignments; the integrity check that returns the cached blocks changes
// no figure, and the pool goes when its last live block does.
class UnlockedHeapFigures : public testing::TestWithParam<bool>
{
};

TEST_P(UnlockedHeapFigures, ExactWhileTheCacheHoldsBlocks)
{
    const bool cachePaths = GetParam();
    DynamicHeapAllocator heap(MiB, 1024, false, "test");
    struct Live { void* p; size_t size; int align; };
    std::vector<Live> live;
    size_t used = 0, bookKeeping = 0, peak = 0;
    std::mt19937 rng(11);
    const int aligns[] = { 4, 8, 16, 32, 64 };
    for (int step = 0; step < 6000; ++step)
    {
        if (live.size() < 60 && (live.empty() || rng() % 5 < 3))
        {
            const size_t size = rng() % 4 == 0 ? rng() % 1800 : rng() % 200;
            const int align = aligns[rng() % 5];
            void* p = cachePaths ? heap.AllocateCached(size, align) : nullptr;
            if (p == nullptr)
                p = heap.Allocate(size, align);
            ASSERT_NE(nullptr, p);
            ASSERT_EQ(0u, reinterpret_cast<uintptr_t>(p) % size_t(align));
            ASSERT_EQ(size, heap.GetPtrSize(p));
            live.push_back(Live{ p, size, align });
            used += size;
            bookKeeping += size_t(align) + DynamicHeapAllocator::kOverheadBase;
            peak = std::max(peak, used);
        }
        else
        {
            const size_t i = rng() % live.size();
            size_t freed = 0;
            if (!cachePaths || !heap.DeallocateCached(live[i].p, &freed))
                heap.Deallocate(live[i].p);
            else
                ASSERT_EQ(live[i].size, freed);
            used -= live[i].size;
            bookKeeping -= size_t(live[i].align) + DynamicHeapAllocator::kOverheadBase;
            live[i] = live.back();
            live.pop_back();
        }
        ASSERT_EQ(used, heap.GetAllocatedMemorySize()) << step;
        ASSERT_EQ(bookKeeping, heap.GetBookKeepingMemoryUsage()) << step;
        ASSERT_EQ(used + bookKeeping, heap.GetAllocatorSizeTotalUsed()) << step;
        ASSERT_EQ(int(live.size()), heap.GetNumberOfAllocations()) << step;
        ASSERT_EQ(peak, heap.GetPeakAllocatedMemorySize()) << step;
        if (step % 1000 == 999)
        {
            ASSERT_GT(heap.GetCachedBlockCount(), 0);
            ASSERT_TRUE(heap.CheckIntegrity());
            EXPECT_EQ(0, heap.GetCachedBlockCount());
            ASSERT_EQ(used, heap.GetAllocatedMemorySize());
            ASSERT_EQ(bookKeeping, heap.GetBookKeepingMemoryUsage());
            ASSERT_EQ(int(live.size()), heap.GetNumberOfAllocations());
        }
    }
    for (const Live& b : live)
    {
        size_t freed = 0;
        if (!cachePaths || !heap.DeallocateCached(b.p, &freed))
            heap.Deallocate(b.p);
    }
    EXPECT_EQ(0u, heap.GetAllocatedMemorySize());
    EXPECT_EQ(0u, heap.GetBookKeepingMemoryUsage());
    EXPECT_EQ(0, heap.GetNumberOfAllocations());
    EXPECT_EQ(peak, heap.GetPeakAllocatedMemorySize());
    EXPECT_EQ(0, heap.GetPoolCount());
    EXPECT_EQ(0u, heap.GetReservedSizeTotal());
    EXPECT_EQ(0, heap.GetCachedBlockCount());
}
INSTANTIATE_TEST_SUITE_P(HeapAndCachePaths, UnlockedHeapFigures, testing::Bool());

// The cache's two sides agree for every request size up to past the largest
// cached class: a block the cache takes on a free (the list its header names)
// comes back to the next request of the same size and alignment, as given or
// as the memory manager rounds it, and to no request of another alignment's
// lists. The sizes the cache takes are a prefix that ends at one padded size
// for all four alignments; other alignments are never cached.
TEST(DynamicHeapAllocator, TheCacheServesEveryRequestFromTheListItsFreesUse)
{
    DynamicHeapAllocator heap(MiB, 0, false, "test");
    // Keeps the pool: its last live block would leave the cache.
    void* resident = heap.Allocate(64, 16);
    ASSERT_NE(nullptr, resident);
    // A free makes the cache; the integrity check empties it.
    heap.Deallocate(heap.Allocate(64, 16));
    ASSERT_TRUE(heap.CheckIntegrity());
    const int listed[] = { 4, 8, 16, 32 };
    struct Case { int align; bool cached; };
    const Case cases[] = { { 4, true }, { 8, true }, { 16, true }, { 32, true }, { 12, false }, { 64, false } };
    int lastCached[6];
    for (int c = 0; c < 6; ++c)
    {
        const int align = cases[c].align;
        lastCached[c] = -1;
        for (size_t size = 0; size <= 2100; ++size)
        {
            void* p = heap.Allocate(size, align);
            ASSERT_NE(nullptr, p);
            size_t freed = 0;
            const bool cached = heap.DeallocateCached(p, &freed);
            if (cached)
            {
                ASSERT_EQ(size, freed);
                ASSERT_EQ(lastCached[c] + 1, int(size)) << align << " " << size;
                lastCached[c] = int(size);
            }
            for (int other : listed)
            {
                if (other == align)
                    continue;
                ASSERT_EQ(nullptr, heap.AllocateCached(size, other)) << align << " " << size << " " << other;
            }
            // Every alignment the manager rounds to this one finds the block.
            for (int requested = 0; requested <= 32 && cached; ++requested)
            {
                const int rounded = requested <= 4 ? 4 : ((requested - 1) | 3) + 1;
                void* q = heap.AllocateCachedRounding(size, requested);
                ASSERT_EQ(rounded == align ? p : nullptr, q) << align << " " << size << " " << requested;
                if (q != nullptr)
                {
                    ASSERT_TRUE(heap.DeallocateCached(q, &freed));
                }
            }
            void* q = heap.AllocateCached(size, align);
            ASSERT_EQ(cached ? p : nullptr, q) << align << " " << size;
            ASSERT_EQ(size, heap.GetPtrSize(p));
            // The heap's own free may cache the block too: each size starts
            // from an empty cache.
            heap.Deallocate(p);
            ASSERT_TRUE(heap.CheckIntegrity());
            ASSERT_EQ(0, heap.GetCachedBlockCount());
        }
    }
    for (int c = 0; c < 6; ++c)
    {
        if (cases[c].cached)
            continue;
        EXPECT_EQ(-1, lastCached[c]) << cases[c].align;
    }
    EXPECT_GE(lastCached[0], 1800);
    for (int c = 1; c < 4; ++c)
        EXPECT_EQ(lastCached[0] + 4, lastCached[c] + cases[c].align) << cases[c].align;
    EXPECT_LT(lastCached[0], 2100);
    EXPECT_TRUE(heap.CheckIntegrity());
    heap.Deallocate(resident);
    EXPECT_EQ(0, heap.GetNumberOfAllocations());
}

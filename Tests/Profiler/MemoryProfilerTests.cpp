#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <random>
#include <thread>
#include <vector>
#include "Runtime/Allocator/DynamicHeapAllocator.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Profiler/MemoryProfiler.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// A profiler of its own (not installed) over a heap of its own, so that sizes are
// exact and every build (also plain malloc under the sanitizers) keeps headers.
class MemoryProfilerTest : public ::testing::Test
{
protected:
    MemoryProfilerTest() : m_Heap(1 << 20, 0, true, "MemoryProfilerTestHeap"), m_Profiler(true) {}
    ~MemoryProfilerTest() override
    {
        for (void* p : m_Live)
            m_Heap.Deallocate(p);
        while (m_Profiler.GetCurrentRoot() != nullptr)
            m_Profiler.PopRoot();
    }

    void* Allocate(size_t size)
    {
        void* p = m_Heap.Allocate(size, 16);
        m_Profiler.RegisterBlock(p, &m_Heap, size);
        m_Live.push_back(p);
        return p;
    }
    void Free(void* p, void** outRoot = nullptr)
    {
        m_Profiler.UnregisterBlock(p, &m_Heap, 0, outRoot);
        m_Heap.Deallocate(p);
        m_Live.erase(std::find(m_Live.begin(), m_Live.end(), p));
    }
    size_t Accumulated(void* p) { return MemoryProfiler::GetAccumulatedSize(p, &m_Heap); }
    uintptr_t Owner(void* p) { return reinterpret_cast<uintptr_t>(m_Heap.GetProfilerHeader(p)->rootLink); }
    void* MakeRoot(size_t size, const char* type = nullptr, const char* name = nullptr)
    {
        void* root = Allocate(size);
        EXPECT_NE(nullptr, m_Profiler.RegisterRoot(root, &m_Heap, type, name));
        return root;
    }

    DynamicHeapAllocator m_Heap;
    MemoryProfiler m_Profiler;
    std::vector<void*> m_Live;
};

// One step of a random churn: with odds of one in freeOneIn (and a block live) frees a random
// live block, else allocates one of 1 to maxSize bytes; sum follows the live sizes.
template<class Allocate, class Free>
void ChurnStep(std::mt19937& random, unsigned freeOneIn, size_t maxSize, std::vector<std::pair<void*, size_t>>& live, size_t& sum,
               Allocate allocate, Free free)
{
    if (!live.empty() && random() % freeOneIn == 0)
    {
        const size_t k = random() % live.size();
        free(live[k].first);
        sum -= live[k].second;
        live[k] = live.back();
        live.pop_back();
    }
    else
    {
        const size_t size = 1 + random() % maxSize;
        live.push_back({ allocate(size), size });
        sum += size;
    }
}
}

TEST_F(MemoryProfilerTest, HeaderIsFourWordsRightBeforeTheBlock)
{
    // Two links, the accumulated size and the owner word: 32 bytes with 8-byte pointers.
    EXPECT_EQ(4 * sizeof(void*), sizeof(ProfilerAllocationHeader));
    void* p = Allocate(40);
    EXPECT_EQ(p, static_cast<void*>(m_Heap.GetProfilerHeader(p) + 1));
    EXPECT_EQ(40u, Accumulated(p));
    EXPECT_EQ(0u, Owner(p));
}

TEST_F(MemoryProfilerTest, AllocationsUnderAPushedRootAddToIt)
{
    void* root = MakeRoot(100);
    EXPECT_EQ(uintptr_t(MemoryProfiler::kRootFlag), Owner(root));
    ASSERT_TRUE(m_Profiler.PushRoot(root, false));
    EXPECT_FALSE(m_Profiler.PushRoot(root, false));  // already current: not pushed, not to be popped
    EXPECT_EQ(root, m_Profiler.GetCurrentRoot());
    void* a = Allocate(10);
    void* b = Allocate(20);
    void* c = Allocate(30);
    EXPECT_EQ(160u, Accumulated(root));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(m_Heap.GetProfilerHeader(root)), Owner(b));
    void* outRoot = nullptr;
    Free(b, &outRoot);
    EXPECT_EQ(root, outRoot);
    EXPECT_EQ(140u, Accumulated(root));
    // A forced push of the same root nests; one pop leaves it current.
    EXPECT_TRUE(m_Profiler.PushRoot(root, true));
    m_Profiler.PopRoot();
    EXPECT_EQ(root, m_Profiler.GetCurrentRoot());
    m_Profiler.PopRoot();
    EXPECT_EQ(nullptr, m_Profiler.GetCurrentRoot());
    // Allocated with no root current: charged to nothing.
    void* d = Allocate(50);
    EXPECT_EQ(140u, Accumulated(root));
    EXPECT_EQ(0u, Owner(d));

    // Freeing the root leaves its children allocated and unowned, with their own sizes.
    Free(root, &outRoot);
    EXPECT_EQ(root, outRoot);
    for (void* child : { a, c })
    {
        EXPECT_EQ(0u, Owner(child));
        EXPECT_EQ(nullptr, m_Heap.GetProfilerHeader(child)->next);
        EXPECT_EQ(nullptr, m_Heap.GetProfilerHeader(child)->prev);
    }
    EXPECT_EQ(10u, Accumulated(a));
    Free(a, &outRoot);
    EXPECT_EQ(nullptr, outRoot);
    EXPECT_EQ(30u, Accumulated(c));
}

TEST_F(MemoryProfilerTest, OnlyRegisteredRootsArePushedAsRoots)
{
    // A block that is no root, even one whose owner word happens to read like a root's
    // flags, is pushed as "no root": nothing is charged through it.
    void* plain = Allocate(24);
    m_Heap.GetProfilerHeader(plain)->rootLink = reinterpret_cast<void*>(uintptr_t(MemoryProfiler::kRootFlag));
    ASSERT_TRUE(m_Profiler.PushRoot(plain, true));
    EXPECT_EQ(nullptr, m_Profiler.GetCurrentRoot());
    void* child = Allocate(8);
    EXPECT_EQ(0u, Owner(child));
    m_Profiler.PopRoot();
    // Once registered it is one.
    m_Heap.GetProfilerHeader(plain)->rootLink = nullptr;
    ASSERT_NE(nullptr, m_Profiler.RegisterRoot(plain, &m_Heap, nullptr, nullptr));
    ASSERT_TRUE(m_Profiler.PushRoot(plain, false));
    EXPECT_EQ(plain, m_Profiler.GetCurrentRoot());
    m_Profiler.PopRoot();
}

TEST_F(MemoryProfilerTest, EightThreadsUnderTheirOwnRootsKeepExactSizes)
{
    const int kThreads = 8;
    std::vector<void*> roots(kThreads);
    std::vector<size_t> expected(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            void* root = m_Heap.Allocate(64, 16);
            m_Profiler.RegisterBlock(root, &m_Heap, 64);
            m_Profiler.RegisterRoot(root, &m_Heap, nullptr, nullptr);
            roots[t] = root;
            const bool pushed = m_Profiler.PushRoot(root, false);
            std::mt19937 random(unsigned(t) + 1);
            std::vector<std::pair<void*, size_t>> live;
            size_t sum = 64;
            for (int i = 0; i < 4000; ++i)
                ChurnStep(random, 3, 300, live, sum,
                          [&](size_t size) {
                              void* p = m_Heap.Allocate(size, 16);
                              m_Profiler.RegisterBlock(p, &m_Heap, size);
                              return p;
                          },
                          [&](void* p) {
                              m_Profiler.UnregisterBlock(p, &m_Heap, 0, nullptr);
                              m_Heap.Deallocate(p);
                          });
            expected[t] = sum;
            if (pushed)
                m_Profiler.PopRoot();
            // The blocks stay for the check; the fixture's heap goes with the test.
            m_Profiler.ThreadCleanup();
        });
    for (std::thread& th : threads)
        th.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(expected[t], Accumulated(roots[t])) << t;
}

// Each round: a root's children are freed on one thread and moved to another root on a
// second while a third frees the root, all let go at once. Whatever the order, the moved
// children end in the second root's list with their sizes, and that list stays linked.
TEST_F(MemoryProfilerTest, ChildrenFreedAndMovedWhileTheirRootIsFreedOnOtherThreads)
{
    const int kRounds = 150;
    const int kChildren = 48;
    for (int round = 0; round < kRounds; ++round)
    {
        void* doomed = MakeRoot(32);
        void* keeper = MakeRoot(16);
        std::vector<void*> freed, moved;
        size_t movedBytes = 0;
        ASSERT_TRUE(m_Profiler.PushRoot(doomed, false));
        for (int i = 0; i < kChildren; ++i)
        {
            const size_t size = 8 + size_t(i * 13 % 97);
            void* p = m_Heap.Allocate(size, 16);
            m_Profiler.RegisterBlock(p, &m_Heap, size);
            if (i % 2 == 0)
                freed.push_back(p);
            else
            {
                moved.push_back(p);
                movedBytes += m_Heap.GetPtrSize(p);
            }
        }
        m_Profiler.PopRoot();

        std::atomic<int> ready(0);
        auto startTogether = [&ready] {
            ready.fetch_add(1);
            while (ready.load() < 3)
                std::this_thread::yield();
        };
        std::thread freer([&] {
            startTogether();
            for (void* p : freed)
            {
                m_Profiler.UnregisterBlock(p, &m_Heap, 0, nullptr);
                m_Heap.Deallocate(p);
            }
        });
        std::thread mover([&] {
            startTogether();
            for (void* p : moved)
                m_Profiler.ReparentAllocation(p, &m_Heap, keeper);
        });
        std::thread rootFreer([&] {
            startTogether();
            m_Profiler.UnregisterBlock(doomed, &m_Heap, 0, nullptr);
            m_Heap.Deallocate(doomed);
        });
        freer.join();
        mover.join();
        rootFreer.join();
        m_Live.erase(std::find(m_Live.begin(), m_Live.end(), doomed));

        ASSERT_EQ(m_Heap.GetPtrSize(keeper) + movedBytes, Accumulated(keeper)) << round;
        const ProfilerAllocationHeader* keeperHeader = m_Heap.GetProfilerHeader(keeper);
        int listed = 0;
        for (const ProfilerAllocationHeader* c = keeperHeader->next, *prev = keeperHeader; c != nullptr; prev = c, c = c->next)
        {
            ASSERT_EQ(prev, c->prev) << round;
            ASSERT_EQ(reinterpret_cast<uintptr_t>(keeperHeader), reinterpret_cast<uintptr_t>(c->rootLink)) << round;
            ++listed;
        }
        ASSERT_EQ(int(moved.size()), listed) << round;
        for (void* p : moved)
        {
            m_Profiler.UnregisterBlock(p, &m_Heap, 0, nullptr);
            m_Heap.Deallocate(p);
        }
        EXPECT_EQ(m_Heap.GetPtrSize(keeper), Accumulated(keeper)) << round;
        Free(keeper);
    }
}

TEST_F(MemoryProfilerTest, NamedRootsAreListedInAddressOrderAndKeepTheirFirstEntry)
{
    LogCapture log;
    void* first = MakeRoot(30, "Texture2D", "Sky");
    void* second = MakeRoot(50, "Mesh", "Rock");
    EXPECT_EQ(uintptr_t(MemoryProfiler::kRootFlag | MemoryProfiler::kNamedRootFlag), Owner(first));
    EXPECT_EQ(nullptr, m_Profiler.RegisterRoot(first, &m_Heap, "Other", "Twice"));
    EXPECT_TRUE(log.Contains("Registered allocation root already exists"));
    m_Profiler.PushRoot(second, false);
    Allocate(7);
    m_Profiler.PopRoot();

    dynamic_array<RootAllocationInfo> infos(kMemProfiler);
    m_Profiler.GetRootAllocationInfos(infos);
    ASSERT_EQ(2u, infos.size());
    const bool firstLower = first < second;
    const RootAllocationInfo& sky = infos[firstLower ? 0 : 1];
    const RootAllocationInfo& rock = infos[firstLower ? 1 : 0];
    EXPECT_STREQ("Texture2D", sky.typeName);
    EXPECT_STREQ("Sky", sky.objectName);
    EXPECT_EQ(30u, sky.size);
    EXPECT_STREQ("Mesh", rock.typeName);
    EXPECT_EQ(57u, rock.size);

    // Freeing a named root takes it out of the map; removing it again is reported.
    Free(first);
    infos.clear();
    m_Profiler.GetRootAllocationInfos(infos);
    EXPECT_EQ(1u, infos.size());
    EXPECT_FALSE(log.Contains("Allocation root has already been deleted"));
    m_Profiler.UnregisterRootAllocation(first);
    EXPECT_TRUE(log.Contains("Allocation root has already been deleted"));
}

TEST_F(MemoryProfilerTest, ReparentingMovesTheSizeBetweenRoots)
{
    void* a = MakeRoot(10);
    void* b = MakeRoot(20);
    m_Profiler.PushRoot(a, false);
    void* child = Allocate(5);
    m_Profiler.PopRoot();
    EXPECT_EQ(15u, Accumulated(a));
    m_Profiler.ReparentAllocation(child, &m_Heap, b);
    EXPECT_EQ(10u, Accumulated(a));
    EXPECT_EQ(25u, Accumulated(b));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(m_Heap.GetProfilerHeader(b)), Owner(child));
    m_Profiler.ReparentAllocation(child, &m_Heap, nullptr);
    EXPECT_EQ(20u, Accumulated(b));
    EXPECT_EQ(0u, Owner(child));
    EXPECT_EQ(5u, Accumulated(child));
    // A detached block is freed from its own size only; a root does not move.
    Free(child);
    EXPECT_EQ(20u, Accumulated(b));
    m_Profiler.ReparentAllocation(a, &m_Heap, b);
    EXPECT_EQ(uintptr_t(MemoryProfiler::kRootFlag), Owner(a));
    EXPECT_EQ(20u, Accumulated(b));
}

TEST_F(MemoryProfilerTest, ExternalAllocationsAddUpAndGoAtZero)
{
    LogCapture log;
    m_Profiler.AddExternalAllocation(5, 100);
    m_Profiler.AddExternalAllocation(5, 50);
    m_Profiler.AddExternalAllocation(6, 1);
    EXPECT_EQ(150, m_Profiler.GetExternalAllocationSize(5));
    m_Profiler.RemoveExternalAllocation(5, 150);
    EXPECT_EQ(0, m_Profiler.GetExternalAllocationSize(5));
    EXPECT_FALSE(log.Contains("Id not found in map"));
    m_Profiler.RemoveExternalAllocation(5, 1);
    EXPECT_TRUE(log.Contains("Id not found in map"));
    EXPECT_EQ(1, m_Profiler.GetExternalAllocationSize(6));
}

TEST(MemoryProfilerText, TemporaryMemoryNotFreed)
{
    MemoryReportString text;
    FormatTempMemoryNotFreed(text, 1234);
    EXPECT_EQ("Memory not freed: 1234b\n", std::string(text.c_str()));
    FormatTempMemoryNotFreed(text, size_t(5) << 32);
    EXPECT_EQ("Memory not freed: 21474836480b\n", std::string(text.c_str()));
}

#if !VORNA_PLAIN_MALLOC
namespace
{
void* s_LoggedBlock = nullptr;
void AllocatingLogCallback(int, const char*, va_list) { s_LoggedBlock = VORNA_MALLOC(kMemDefault, 48); }
}

TEST(MemoryProfilerInstalled, NothingAllocatedWhileLoggingIsChargedToTheCaller)
{
    MemoryManager::ThreadInitialize();
    MemoryProfiler::StaticInitialize();
    void* root = VORNA_MALLOC(kMemDefault, 64);
    PopAndRegisterAllocationRoot(root, kMemDefault, "Type", "Logger");
    ASSERT_TRUE(PushAllocationRoot(root, false));
    AddLogCallback(&AllocatingLogCallback);
    DebugStringToFile("a message that a log callback answers by allocating", 0, __FILE__, __LINE__, kLog);
    ClearLogCallbacks();
    PopAllocationRoot();
    ASSERT_NE(nullptr, s_LoggedBlock);
    EXPECT_EQ(64u, MemoryProfiler::Get()->GetRelatedMemorySize(root));
    VORNA_FREE(kMemDefault, s_LoggedBlock);
    VORNA_FREE(kMemDefault, root);
    MemoryProfiler::StaticDestroy();
}

TEST(MemoryProfilerInstalled, ExternalAllocationsWithoutOwnerComeAndGoUnderTheirKey)
{
    MemoryManager::ThreadInitialize();
    MemoryProfiler::StaticInitialize();
    LogCapture log;
    int key = 0;
    RegisterExternalAllocation(&key, 4096, nullptr, __FILE__, __LINE__);
    UnregisterExternalAllocation(&key, __FILE__, __LINE__);
    EXPECT_FALSE(log.Contains("Id not found in map"));
    MemoryProfiler::StaticDestroy();
}

TEST(MemoryProfilerInstalled, TheMemoryManagerChargesAllocationsToThePushedRoot)
{
    MemoryManager::ThreadInitialize();  // blocks are counted from the default set-up on
    MemoryProfiler::StaticInitialize();
    ASSERT_EQ(MemoryProfiler::Get(), GetIMemoryProfiler());
    void* root = VORNA_MALLOC(kMemDefault, 64);
    PopAndRegisterAllocationRoot(root, kMemDefault, "Type", "Root");  // pops nothing pushed: the bottom entry stays
    ASSERT_TRUE(PushAllocationRoot(root, false));
    void* child = VORNA_MALLOC(kMemDefault, 100);
    child = VORNA_REALLOC(kMemDefault, child, 300);  // the moved block stays charged to the root
    PopAllocationRoot();
    EXPECT_EQ(364u, MemoryProfiler::Get()->GetRelatedMemorySize(root));
    VORNA_FREE(kMemDefault, child);
    EXPECT_EQ(64u, MemoryProfiler::Get()->GetRelatedMemorySize(root));
    VORNA_FREE(kMemDefault, root);

    // An object's block is a root of its own, current while the object is constructed.
    const bool outerPushed = PushAllocationRoot(nullptr, true);
    bool pushed = false;
    void* object = AllocateObjectRoot(80, 16, kMemBaseObject, &pushed, __FILE__, __LINE__);
    ASSERT_TRUE(pushed);
    EXPECT_EQ(object, GetCurrentAllocationRoot());
    void* member = VORNA_MALLOC(kMemDefault, 20);
    EndObjectConstruction(pushed);
    EXPECT_EQ(nullptr, GetCurrentAllocationRoot());
    EXPECT_EQ(100u, MemoryProfiler::Get()->GetRelatedMemorySize(object));
    VORNA_FREE(kMemDefault, member);
    VORNA_FREE(kMemBaseObject, object);
    if (outerPushed)
        PopAllocationRoot();
    MemoryProfiler::StaticDestroy();
    EXPECT_EQ(nullptr, GetIMemoryProfiler());
}
// The main thread's frees under the profiler: each block leaves its root and the label's
// live bytes, and its heap takes it back as without the profiler: into its cache while the
// list has room, else into its pool, with the same figures.
TEST(MemoryProfilerInstalled, MainThreadFreesLeaveTheRootAndReturnBlocksAsWithoutTheProfiler)
{
    MemoryManager::ThreadInitialize();
    void* root = VORNA_MALLOC(kMemDefault, 64);
    DynamicHeapAllocator* heap = nullptr;
    for (int i = 0; i < GetMemoryManager().GetRegisteredAllocatorCount() && heap == nullptr; ++i)
        if (DynamicHeapAllocator* h = GetMemoryManager().GetMainThreadHeap(i))
            if (h->Contains(root))
                heap = h;
    ASSERT_NE(nullptr, heap);
    ASSERT_FALSE(heap->UsesLocking());
    // Forty blocks of one size fill their cache list, so that some go back to their pool.
    std::vector<size_t> sizes = { 1, 16, 40, 100, 250, 511, 1000 };
    sizes.insert(sizes.end(), 40, 200);
    // One round of allocations and frees; the heap's and the label's figures come back, and
    // the blocks the heap's cache holds after it are returned.
    auto runRound = [&](bool profiled) {
        const size_t bytesBefore = GetMemoryManager().GetAllocatedMemory(kMemDefault);
        const int countBefore = heap->GetNumberOfAllocations();
        const size_t usedBefore = heap->GetAllocatedMemorySize();
        std::vector<void*> blocks;
        size_t sum = profiled ? MemoryProfiler::Get()->GetRelatedMemorySize(root) : 0;
        for (size_t size : sizes)
        {
            blocks.push_back(VORNA_MALLOC(kMemDefault, size));
            sum += size;
            if (profiled)
            {
                EXPECT_EQ(size, heap->GetProfilerHeader(blocks.back())->accountedSize) << size;
                EXPECT_EQ(sum, MemoryProfiler::Get()->GetRelatedMemorySize(root)) << size;
            }
        }
        EXPECT_EQ(countBefore + int(sizes.size()), heap->GetNumberOfAllocations());
        for (size_t i = 0; i < blocks.size(); ++i)
        {
            VORNA_FREE(kMemDefault, blocks[i]);
            sum -= sizes[i];
            if (profiled)
            {
                EXPECT_EQ(sum, MemoryProfiler::Get()->GetRelatedMemorySize(root)) << i;
            }
        }
        EXPECT_EQ(bytesBefore, GetMemoryManager().GetAllocatedMemory(kMemDefault));
        EXPECT_EQ(countBefore, heap->GetNumberOfAllocations());
        EXPECT_EQ(usedBefore, heap->GetAllocatedMemorySize());
        return heap->GetCachedBlockCount();
    };
    // Blocks that keep the rounds' pools live while the others come and go.
    std::vector<void*> keepers;
    for (size_t i = 0; i < 7; ++i)
        keepers.push_back(VORNA_MALLOC(kMemDefault, sizes[i]));
    runRound(false);
    const int cachedReference = runRound(false);
    MemoryProfiler::StaticInitialize();
    PopAndRegisterAllocationRoot(root, kMemDefault, nullptr, nullptr);
    ASSERT_TRUE(PushAllocationRoot(root, false));
    for (int round = 0; round < 2; ++round)
        EXPECT_EQ(cachedReference, runRound(true)) << round;
    PopAllocationRoot();
    for (void* p : keepers)
        VORNA_FREE(kMemDefault, p);
    VORNA_FREE(kMemDefault, root);
    MemoryProfiler::StaticDestroy();
}
// Worker threads allocate and free through the memory manager (their caches warm after the
// first frees) under roots of their own, then hand some blocks to the main thread, which
// frees them. Every root keeps the exact sum of what is live under it, and the label's live
// bytes come back to where they started.
TEST(MemoryProfilerInstalled, WorkersChargeTheirRootsExactlyThroughTheMemoryManager)
{
    MemoryManager::ThreadInitialize();
    MemoryProfiler::StaticInitialize();
    const size_t bytesBefore = GetMemoryManager().GetAllocatedMemory(kMemDefault);
    const int kThreads = 8;
    std::vector<void*> roots(kThreads);
    std::vector<size_t> expected(kThreads), seenMidway(kThreads), wantedMidway(kThreads);
    std::vector<std::vector<std::pair<void*, size_t>>> handed(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            MemoryManager::ThreadInitialize();
            void* root = VORNA_MALLOC(kMemDefault, 64);
            PopAndRegisterAllocationRoot(root, kMemDefault, nullptr, nullptr);
            roots[t] = root;
            const bool pushed = PushAllocationRoot(root, false);
            std::mt19937 random(unsigned(t) + 7);
            std::vector<std::pair<void*, size_t>> live;
            size_t sum = 64;
            for (int i = 0; i < 6000; ++i)
            {
                ChurnStep(random, 2, 600, live, sum, [](size_t size) { return VORNA_MALLOC(kMemDefault, size); },
                          [](void* p) { VORNA_FREE(kMemDefault, p); });
                if (i == 3000)
                {
                    seenMidway[t] = MemoryProfiler::Get()->GetRelatedMemorySize(root);
                    wantedMidway[t] = sum;
                }
            }
            if (pushed)
                PopAllocationRoot();
            // A block made outside the root is charged to nothing.
            void* unowned = VORNA_MALLOC(kMemDefault, 40);
            VORNA_FREE(kMemDefault, unowned);
            while (live.size() > 10)
            {
                VORNA_FREE(kMemDefault, live.back().first);
                sum -= live.back().second;
                live.pop_back();
            }
            expected[t] = sum;
            handed[t] = live;
        });
    for (std::thread& th : threads)
        th.join();
    for (int t = 0; t < kThreads; ++t)
    {
        EXPECT_EQ(wantedMidway[t], seenMidway[t]) << t;
        EXPECT_EQ(expected[t], MemoryProfiler::Get()->GetRelatedMemorySize(roots[t])) << t;
        for (const std::pair<void*, size_t>& block : handed[t])
            VORNA_FREE(kMemDefault, block.first);
        EXPECT_EQ(64u, MemoryProfiler::Get()->GetRelatedMemorySize(roots[t])) << t;
        VORNA_FREE(kMemDefault, roots[t]);
    }
    EXPECT_EQ(bytesBefore, GetMemoryManager().GetAllocatedMemory(kMemDefault));
    MemoryProfiler::StaticDestroy();
}
#endif

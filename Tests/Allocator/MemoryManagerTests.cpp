#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/DynamicHeapAllocator.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Allocator/TLSAllocator.h"
#include "Tests/Allocator/AllocatorTestSupport.h"
#include "Runtime/Threads/Thread.h"
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
const char* ServingAllocatorName(MemLabelId label) { return GetMemoryManager().GetAllocator(label)->GetName(); }
}

TEST(MemoryManager, LabelValuesAndNames)
{
    EXPECT_EQ(50, MemLabelId(kMemString).label);
    EXPECT_EQ(40, MemLabelId(kMemTempOverflow).label);
    EXPECT_EQ(87, MemLabelId(kMemDefaultTemp).label);
    EXPECT_EQ(172, MemLabelId(kMemPS3DelayedReleaseTemp).label);
    EXPECT_STREQ("MemLabelSeperator", GetMemoryLabelName(86));
    EXPECT_STREQ("StringTemp", GetMemoryLabelName(50 + 87));
}

TEST(MemoryManager, LabelToAllocatorTable)
{
    struct Case { MemLabelId label; const char* allocator; };
    const Case cases[] = {
        { kMemDefault, "ALLOC_DEFAULT" },         { kMemNewDelete, "ALLOC_DEFAULT" },
        { kMemTexture, "ALLOC_GFX" },             { kMemVertexData, "ALLOC_GFX" },
        { kMemStaticString, "ALLOC_FALLBACK" },   { kMemThread, "ALLOC_DEFAULT_THREAD" },
        { kMemGfxThread, "ALLOC_GFX_THREAD" },    { kMemFile, "ALLOC_CACHEOBJECTS" },
        { kMemSerialization, "ALLOC_CACHEOBJECTS" }, { kMemTypeTree, "ALLOC_TYPETREE" },
        { kMemMemoryProfilerString, "ALLOC_PROFILER" }, { kMemStringTemp, "ALLOC_TEMP_THREAD" },
        { MemLabelId(86), "ALLOC_TEMP_THREAD" },
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.allocator, ServingAllocatorName(c.label)) << GetMemoryLabelName(c.label.label);
    // The label count, and everything above it without a custom allocator, is refused.
    EXPECT_EQ(nullptr, GetMemoryManager().GetAllocator(MemLabelId(173)));
    EXPECT_EQ(nullptr, GetMemoryManager().GetAllocator(MemLabelId(500)));
    EXPECT_EQ(nullptr, GetMemoryManager().GetAllocator(MemLabelId(-1)));
}

TEST(MemoryManager, GroupsAndHeapParameters)
{
    MemoryManager& mm = GetMemoryManager();
    ASSERT_EQ(6, mm.GetRegisteredAllocatorCount());
    const char* names[] = { "ALLOC_TEMP_THREAD", "ALLOC_DEFAULT", "ALLOC_GFX", "ALLOC_CACHEOBJECTS", "ALLOC_TYPETREE", "ALLOC_PROFILER" };
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_STREQ(names[i], mm.GetRegisteredAllocator(i)->GetName());
        EXPECT_EQ(i, static_cast<TLSAllocator*>(mm.GetRegisteredAllocator(i))->GetTableIndex());
    }
    EXPECT_EQ(nullptr, mm.GetMainThreadHeap(0));
    EXPECT_STREQ("ALLOC_CACHEOBJECTS_MAIN", mm.GetMainThreadHeap(3)->GetName());
    EXPECT_STREQ("ALLOC_PROFILER_THREAD", mm.GetThreadSideHeap(5)->GetName());
    // The main thread's forwarding allocators are bound to the main-thread heaps.
    EXPECT_EQ(mm.GetMainThreadHeap(1), static_cast<TLSAllocator*>(mm.GetRegisteredAllocator(1))->GetAllocator());
}

TEST(MemoryManager, AlignmentRounding)
{
    SKIP_IN_PLAIN_MALLOC();
    struct Case { int requested; int log2; };
    const Case cases[] = { { 0, 2 }, { 1, 2 }, { 2, 2 }, { 3, 2 }, { 4, 2 }, { 5, 3 }, { 6, 3 }, { 8, 3 }, { 13, 4 }, { 16, 4 },
                           { 29, 5 }, { 30, 5 }, { 32, 5 }, { 64, 6 } };
    for (const Case& c : cases)
    {
        char* p = static_cast<char*>(malloc_internal(10, c.requested, kMemDefault, 0, __FILE__, __LINE__));
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % (1u << c.log2));
        uint16_t alignWord;
        std::memcpy(&alignWord, p - DynamicHeapAllocator::kHeaderSize + DynamicHeapAllocator::kSizeWordBytes + 2, 2);
        EXPECT_EQ(0xDFA0 + c.log2, alignWord) << c.requested;
        free_alloc_internal(p, kMemDefault);
        // The same request again is served from the thread's heap cache, which
        // rounds the alignment by table on the inline path: the block just freed,
        // placed for the same rounded alignment.
        char* again = static_cast<char*>(malloc_internal(10, c.requested, kMemDefault, 0, __FILE__, __LINE__));
        EXPECT_EQ(p, again) << c.requested;
        std::memcpy(&alignWord, again - DynamicHeapAllocator::kHeaderSize + DynamicHeapAllocator::kSizeWordBytes + 2, 2);
        EXPECT_EQ(0xDFA0 + c.log2, alignWord) << c.requested;
        free_alloc_internal(again, kMemDefault);
    }
}

TEST(MemoryManager, OperatorNewZeroGivesFourBytes)
{
    const size_t before = GetMemoryManager().GetAllocatedMemory(kMemNewDelete);
    void* p = ::operator new(0);
    EXPECT_EQ(before + 4, GetMemoryManager().GetAllocatedMemory(kMemNewDelete));
#if !VORNA_PLAIN_MALLOC
    EXPECT_EQ(4u, GetMemoryManager().GetAllocatorContainingPtr(p)->GetPtrSize(p));
#endif
    ::operator delete(p);
    EXPECT_EQ(before, GetMemoryManager().GetAllocatedMemory(kMemNewDelete));
    int* q = new int(7);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(q) % alignof(std::max_align_t));
    delete q;
}

TEST(MemoryManager, LiveBytesPerLabelSkipTempLabels)
{
    MemoryManager& mm = GetMemoryManager();
    const size_t before = mm.GetAllocatedMemory(kMemTexture);
    void* a = malloc_internal(1000, 16, kMemTexture, 0, __FILE__, __LINE__);
    void* b = realloc_internal(a, 3000, 16, kMemTexture, 0, __FILE__, __LINE__);
    EXPECT_EQ(before + 3000, mm.GetAllocatedMemory(kMemTexture));
    free_alloc_internal(b, kMemTexture);
    EXPECT_EQ(before, mm.GetAllocatedMemory(kMemTexture));
    void* t = malloc_internal(100, 16, kMemTextureTemp, 0, __FILE__, __LINE__);
    EXPECT_EQ(0u, mm.GetAllocatedMemory(kMemTextureTemp));
    free_alloc_internal(t, kMemTextureTemp);
}

TEST(MemoryManager, WorkerFreeOfMainThreadBlockIsDeferred)
{
    SKIP_IN_PLAIN_MALLOC();
    MemoryManager& mm = GetMemoryManager();
    const size_t before = mm.GetAllocatedMemory(kMemDefault);
    void* p = malloc_internal(777, 16, kMemDefault, 0, __FILE__, __LINE__);
    ASSERT_EQ(before + 777, mm.GetAllocatedMemory(kMemDefault));
    RunOnEngineThread([&] {
        free_alloc_internal(p, kMemDefault);
        EXPECT_EQ(before + 777, mm.GetAllocatedMemory(kMemDefault));
    });
    EXPECT_TRUE(mm.GetMainThreadHeap(1)->Contains(p));
    EXPECT_EQ(before + 777, mm.GetAllocatedMemory(kMemDefault));
    // The main thread's next allocation drains the list.
    void* q = malloc_internal(8, 16, kMemString, 0, __FILE__, __LINE__);
    EXPECT_EQ(before, mm.GetAllocatedMemory(kMemDefault));
    free_alloc_internal(q, kMemString);
}

TEST(MemoryManager, WorkerThreadAllocatesFromThreadSideHeapsAndOwnTempStack)
{
    SKIP_IN_PLAIN_MALLOC();
    MemoryManager& mm = GetMemoryManager();
    const int tempStacks = mm.GetRegisteredTempAllocatorCount();
    RunOnEngineThread([&] {
        void* p = malloc_internal(64, 16, kMemDefault, 0, __FILE__, __LINE__);
        EXPECT_TRUE(mm.GetThreadSideHeap(1)->Contains(p));
        free_alloc_internal(p, kMemDefault);
        void* t = malloc_internal(64, 16, kMemDefaultTemp, 0, __FILE__, __LINE__);
        StackAllocator* stack = mm.GetThreadTempAllocator();
        ASSERT_NE(nullptr, stack);
        EXPECT_NE(stack, static_cast<AllocatorBase*>(nullptr));
        EXPECT_TRUE(stack->InBlock(t));
        EXPECT_EQ(tempStacks + 1, mm.GetRegisteredTempAllocatorCount());
        free_alloc_internal(t, kMemDefaultTemp);
    });
    EXPECT_EQ(tempStacks, mm.GetRegisteredTempAllocatorCount());
}

TEST(MemoryManager, ThreadCleanupReturnsTheThreadsHeapCaches)
{
    SKIP_IN_PLAIN_MALLOC();
    DynamicHeapAllocator* heap = GetMemoryManager().GetThreadSideHeap(1);
    const int before = heap->GetThreadCacheCount();
    std::thread t([&] {
        MemoryManager::ThreadInitialize();
        void* p = malloc_internal(200, 16, kMemDefault, 0, __FILE__, __LINE__);
        free_alloc_internal(p, kMemDefault);
        EXPECT_EQ(before + 1, heap->GetThreadCacheCount());
        MemoryManager::ThreadCleanup();
        EXPECT_EQ(before, heap->GetThreadCacheCount());
        // Past its clean-up the thread still frees into a cache, returned when it ends.
        p = malloc_internal(200, 16, kMemDefault, 0, __FILE__, __LINE__);
        free_alloc_internal(p, kMemDefault);
        EXPECT_EQ(before + 1, heap->GetThreadCacheCount());
    });
    t.join();
    EXPECT_EQ(before, heap->GetThreadCacheCount());
}

// A worker's inline paths keep where each heap's cache of the thread lies once
// they have found it. With two heaps in use, every block comes from the heap
// its label names and each heap's figures (read with the caches folded in)
// come back to where they were after a round; the clean-up returns both caches,
// and the ones the thread makes afterwards (in the other order, so each may sit
// where the other heap's was) serve it the same way.
TEST(MemoryManager, WorkerInlinePathsFollowTheirCachesAcrossCleanup)
{
    SKIP_IN_PLAIN_MALLOC();
    MemoryManager& mm = GetMemoryManager();
    struct Use { MemLabelId label; DynamicHeapAllocator* heap; int caches; };
    Use uses[] = { { kMemDefault, mm.GetThreadSideHeap(1), 0 }, { kMemTexture, mm.GetThreadSideHeap(2), 0 } };
    for (Use& u : uses)
        u.caches = u.heap->GetThreadCacheCount();
    std::thread t([&] {
        MemoryManager::ThreadInitialize();
        for (int phase = 0; phase < 2; ++phase)
        {
            for (int n = 0; n < 2; ++n)
            {
                const Use& u = uses[phase == 0 ? n : 1 - n];
                // What the thread's own set-up (or clean-up) left on the heap.
                const int allocations = u.heap->GetNumberOfAllocations();
                const size_t bytes = u.heap->GetAllocatedMemorySize();
                for (int round = 0; round < 4; ++round)
                {
                    void* blocks[8];
                    for (int i = 0; i < 8; ++i)
                    {
                        blocks[i] = malloc_internal(24 + 40 * i, 16, u.label, 0, __FILE__, __LINE__);
                        ASSERT_NE(nullptr, blocks[i]);
                        EXPECT_TRUE(u.heap->Contains(blocks[i]));
                        std::memset(blocks[i], 0x3C, 24 + 40 * i);
                    }
                    EXPECT_EQ(allocations + 8, u.heap->GetNumberOfAllocations());
                    EXPECT_EQ(bytes + 8 * 24 + 40 * 28, u.heap->GetAllocatedMemorySize());
                    for (int i = 7; i >= 0; --i)
                        free_alloc_internal(blocks[i], u.label);
                    EXPECT_EQ(allocations, u.heap->GetNumberOfAllocations());
                    EXPECT_EQ(bytes, u.heap->GetAllocatedMemorySize());
                    EXPECT_EQ(u.caches + 1, u.heap->GetThreadCacheCount());
                }
            }
            if (phase == 0)
            {
                MemoryManager::ThreadCleanup();
                for (const Use& u : uses)
                    EXPECT_EQ(u.caches, u.heap->GetThreadCacheCount());
            }
        }
    });
    t.join();
    for (const Use& u : uses)
        EXPECT_EQ(u.caches, u.heap->GetThreadCacheCount());
}

// A thread that goes on allocating after its ThreadCleanup (its temp stack
// deleted, its bindings gone) is served as a thread without them: temp labels
// by the thread-side heap of kMemDefault, never by the stack it had, and the
// live bytes of a counted label come back to where they were.
TEST(MemoryManager, ThreadPastItsCleanupIsServedWithoutItsStackAndBindings)
{
    SKIP_IN_PLAIN_MALLOC();
    MemoryManager& mm = GetMemoryManager();
    std::thread t([&] {
        MemoryManager::ThreadInitialize();
        StackAllocator* stack = mm.GetThreadTempAllocator();
        ASSERT_NE(nullptr, stack);
        // Both labels take their inline paths once the full path has run for them.
        for (int i = 0; i < 3; ++i)
        {
            void* temp = malloc_internal(64, 16, kMemDefaultTemp, 0, __FILE__, __LINE__);
            EXPECT_TRUE(stack->InBlock(temp));
            free_alloc_internal(temp, kMemDefaultTemp);
            free_alloc_internal(malloc_internal(100, 16, kMemString, 0, __FILE__, __LINE__), kMemString);
        }
        const size_t stringBytes = mm.GetAllocatedMemory(kMemString);
        MemoryManager::ThreadCleanup();
        EXPECT_EQ(nullptr, mm.GetThreadTempAllocator());
        for (int i = 0; i < 3; ++i)
        {
            void* temp = malloc_internal(64, 16, kMemDefaultTemp, 0, __FILE__, __LINE__);
            ASSERT_NE(nullptr, temp);
            EXPECT_EQ(static_cast<AllocatorBase*>(mm.GetThreadSideHeap(1)), mm.GetAllocatorContainingPtr(temp));
            std::memset(temp, 0x5A, 64);
            free_alloc_internal(temp, kMemDefaultTemp);
            void* text = malloc_internal(100, 16, kMemString, 0, __FILE__, __LINE__);
            EXPECT_TRUE(mm.GetThreadSideHeap(1)->Contains(text));
            EXPECT_EQ(stringBytes + 100, mm.GetAllocatedMemory(kMemString));
            free_alloc_internal(text, kMemString);
            EXPECT_EQ(stringBytes, mm.GetAllocatedMemory(kMemString));
        }
    });
    t.join();
}

// Main-thread blocks freed under another label than they were made with, once
// both labels take their inline paths: the heap that owns a block takes it back
// whichever heap the free label names (its cache never takes a foreign block)
// and each heap's figures return to where they were. Live bytes: the label it
// was made with keeps them; the free label gives them up when its heap owns the
// block (the reverse round nets that out), and keeps its own when another
// heap's block is freed through the label-less path.
TEST(MemoryManager, FreeUnderAnotherLabelReachesTheOwningHeap)
{
    SKIP_IN_PLAIN_MALLOC();
    MemoryManager& mm = GetMemoryManager();
    struct Case { MemLabelId made; int madeGroup; MemLabelId freed; int freedGroup; };
    const Case cases[] = {
        { kMemDefault, 1, kMemString, 1 },    // one heap
        { kMemTexture, 2, kMemDefault, 1 },   // GFX block freed under a DEFAULT label
        { kMemDefault, 1, kMemTypeTree, 4 },  // DEFAULT block freed under a TYPETREE label
        { kMemTypeTree, 4, kMemTexture, 2 },
    };
    for (const Case& c : cases)
    {
        for (int round = 0; round < 4; ++round)
        {
            const bool reverse = round % 2 == 1;
            const MemLabelId made = reverse ? c.freed : c.made, freed = reverse ? c.made : c.freed;
            DynamicHeapAllocator* owner = mm.GetMainThreadHeap(reverse ? c.freedGroup : c.madeGroup);
            DynamicHeapAllocator* other = mm.GetMainThreadHeap(reverse ? c.madeGroup : c.freedGroup);
            const size_t ownerBefore = owner->GetAllocatedMemorySize(), otherBefore = other->GetAllocatedMemorySize();
            const int ownerCount = owner->GetNumberOfAllocations();
            const size_t madeBefore = mm.GetAllocatedMemory(made), freedBefore = mm.GetAllocatedMemory(freed);
            // A block of the other heap lives meanwhile, so neither heap's pool comes and goes.
            void* resident = malloc_internal(40, 16, freed, 0, __FILE__, __LINE__);
            void* p = malloc_internal(120, 16, made, 0, __FILE__, __LINE__);
            ASSERT_TRUE(owner->Contains(p));
            std::memset(p, 0x33, 120);
            free_alloc_internal(p, freed);
            free_alloc_internal(resident, freed);
            EXPECT_EQ(ownerBefore, owner->GetAllocatedMemorySize());
            EXPECT_EQ(ownerCount, owner->GetNumberOfAllocations());
            EXPECT_EQ(otherBefore, other->GetAllocatedMemorySize());
            EXPECT_EQ(madeBefore + 120, mm.GetAllocatedMemory(made));
            if (c.madeGroup == c.freedGroup)
            {
                EXPECT_EQ(freedBefore - 120, mm.GetAllocatedMemory(freed));
            }
            else
            {
                // Freed by the allocator that contains it, without a label: no
                // label's live bytes change.
                EXPECT_EQ(freedBefore, mm.GetAllocatedMemory(freed));
            }
            EXPECT_TRUE(owner->CheckIntegrity());
            EXPECT_TRUE(other->CheckIntegrity());
        }
    }
}

TEST(MemoryManager, TempLabelWithoutTempAllocatorUsesDefault)
{
    SKIP_IN_PLAIN_MALLOC();
    MemoryManager& mm = GetMemoryManager();
    std::thread t([&] {
        // A thread that never ran ThreadInitialize is served by the thread-side heaps.
        EXPECT_STREQ("ALLOC_DEFAULT_THREAD", mm.GetAllocator(kMemStringTemp)->GetName());
        TLSAllocator::EnsureThreadTable(); // with a table, the forwarding allocator binds lazily
        EXPECT_STREQ("ALLOC_DEFAULT", mm.GetAllocator(kMemStringTemp)->GetName());
        void* p = malloc_internal(32, 16, kMemStringTemp, 0, __FILE__, __LINE__);
        EXPECT_TRUE(mm.GetThreadSideHeap(1)->Contains(p));
        free_alloc_internal(p, kMemStringTemp);
        MemoryManager::ThreadCleanup();
    });
    t.join();
}

TEST(MemoryManager, ReallocMovesBlockBetweenAllocators)
{
    void* p = malloc_internal(100, 16, kMemDefault, 0, __FILE__, __LINE__);
    for (int i = 0; i < 100; ++i)
        static_cast<unsigned char*>(p)[i] = static_cast<unsigned char>(i);
    void* q = realloc_internal(p, 40, 16, kMemTexture, 0, __FILE__, __LINE__);
    ASSERT_NE(nullptr, q);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(i, static_cast<unsigned char*>(q)[i]);
#if !VORNA_PLAIN_MALLOC
    EXPECT_EQ(GetMemoryManager().GetRegisteredAllocator(2), GetMemoryManager().GetAllocatorContainingPtr(q));
    EXPECT_TRUE(GetMemoryManager().GetMainThreadHeap(2)->Contains(q));
#endif
    free_alloc_internal(q, kMemTexture);
}

TEST(MemoryManager, OutOfMemoryReport)
{
    const size_t impossible = size_t(1) << 60;
    CapturedOutput out;
    void* p = malloc_internal(impossible, 8, kMemTexture, 0, "SomeFile.cpp", 123);
    const std::string text = out.Take();
    EXPECT_EQ(nullptr, p);
    EXPECT_NE(std::string::npos, text.find("Could not allocate memory: System out of memory!\n"
                                           "Trying to allocate: 1152921504606846976B with 8 alignment. MemoryLabel: Texture\n"
                                           "Allocation happend at: Line:123 in SomeFile.cpp\n"
                                           "Memory overview\n\n\n[ ALLOC_TEMP_THREAD ] used: "));
    for (const char* name : { "ALLOC_DEFAULT", "ALLOC_GFX", "ALLOC_CACHEOBJECTS", "ALLOC_TYPETREE", "ALLOC_PROFILER" })
        EXPECT_NE(std::string::npos, text.find(std::string("\n[ ") + name + " ] used: ")) << name;
    EXPECT_NE(std::string::npos, text.find("(Filename: Runtime/Allocator/MemoryManager Line: 885)"));

    CapturedOutput quiet;
    EXPECT_EQ(nullptr, malloc_internal(impossible, 8, kMemTexture, kAllocateOptionReturnNullIfOutOfMemory, "F", 1));
    EXPECT_EQ(std::string::npos, quiet.Take().find("Could not allocate memory"));

    CapturedOutput custom;
    EXPECT_EQ(nullptr, malloc_internal(16, 4, MemLabelId(200), 0, "F", 2));
    EXPECT_NE(std::string::npos, custom.Take().find("with 4 alignment. MemoryLabel: Custom\n"));
}

TEST(MemoryManager, FailedReallocKeepsOldBlock)
{
    char* p = static_cast<char*>(malloc_internal(16, 16, kMemDefault, 0, __FILE__, __LINE__));
    std::strcpy(p, "kept");
    const size_t before = GetMemoryManager().GetAllocatedMemory(kMemDefault);
    EXPECT_EQ(nullptr, realloc_internal(p, size_t(1) << 60, 16, kMemDefault, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    EXPECT_STREQ("kept", p);
    EXPECT_EQ(before, GetMemoryManager().GetAllocatedMemory(kMemDefault));
    free_alloc_internal(p, kMemDefault);
}

TEST(MemoryManager, PointerNoAllocatorOwnsGoesToCRuntimeFree)
{
    SKIP_IN_PLAIN_MALLOC();
    void* p = std::malloc(64);
    ASSERT_EQ(nullptr, GetMemoryManager().GetAllocatorContainingPtr(p));
    GetMemoryManager().Deallocate(p); // freed through free(): a leak checker would see it otherwise
    free_alloc_internal(std::malloc(32), kMemDefault);
}

TEST(MemoryManager, ExternalAllocations)
{
    int keyObject = 0;
    const void* key = &keyObject;
    const size_t before = GetExternalAllocationTotal();
    RegisterExternalAllocation(key, 1000, nullptr, __FILE__, __LINE__);
    EXPECT_EQ(before + 1000, GetExternalAllocationTotal());
    CapturedOutput out;
    RegisterExternalAllocation(key, 24, nullptr, __FILE__, __LINE__);
    EXPECT_NE(std::string::npos, out.Take().find("allocation already registered?"));
    UnregisterExternalAllocation(key, __FILE__, __LINE__);
    // The first entry stays; the duplicate's size was still added.
    EXPECT_EQ(before + 24, GetExternalAllocationTotal());
    UnregisterExternalAllocation(key, __FILE__, __LINE__);
    UnregisterExternalAllocation(nullptr, __FILE__, __LINE__);
    EXPECT_EQ(before + 24, GetExternalAllocationTotal());
}

TEST(MemoryManager, ShutdownIgnoresUnknownPointers)
{
    SKIP_IN_PLAIN_MALLOC();
    EXPECT_EXIT(
        {
            void* p = malloc_internal(100, 16, kMemDefault, 0, __FILE__, __LINE__);
            GetMemoryManager().ReleasePendingFreeList();
            MemoryManager::ThreadCleanup();
            bool ok = GetMemoryManager().GetRegisteredAllocatorCount() == 0 &&
                      std::strcmp(GetMemoryManager().GetAllocator(kMemTexture)->GetName(), "ALLOC_FALLBACK") == 0;
            // The block's heap is gone: the pointer is no longer handed to free().
            free_alloc_internal(p, kMemDefault);
            std::_Exit(ok ? 0 : 1); // objects of the destroyed heaps are not touched again
        },
        testing::ExitedWithCode(0), "");
}

namespace
{
// Made while static constructors run, before the main thread's set-up.
// Freed by the test below, which then clears it (a repeated run has no block left).
void* s_StaticBlock = malloc_internal(48, 16, kMemDefault, 0, __FILE__, __LINE__);
AllocatorBase* const s_StaticBlockOwner = GetMemoryManager().GetAllocatorContainingPtr(s_StaticBlock);
}

TEST(MemoryManager, StaticConstructorBlocksComeFromFallback)
{
    SKIP_IN_PLAIN_MALLOC();
    if (s_StaticBlock == nullptr)
        GTEST_SKIP() << "the block made at static construction was freed by an earlier repetition";
    MemoryManager& mm = GetMemoryManager();
    EXPECT_EQ(mm.GetFallbackAllocator(), s_StaticBlockOwner);
    const int fallbackBlocks = mm.GetFallbackAllocator()->GetNumberOfAllocations();
    const size_t before = mm.GetAllocatedMemory(kMemDefault);
    free_alloc_internal(s_StaticBlock, kMemDefault);
    s_StaticBlock = nullptr;
    EXPECT_EQ(fallbackBlocks - 1, mm.GetFallbackAllocator()->GetNumberOfAllocations());
    // Counting starts with the default set-up, and the label's own allocator does
    // not hold the block: the counter is left alone.
    EXPECT_EQ(before, mm.GetAllocatedMemory(kMemDefault));
}

TEST(MemoryManager, ManyThreadsAllocateAndHandBlocksToMain)
{
    MemoryManager& mm = GetMemoryManager();
    const size_t before = mm.GetAllocatedMemory(kMemDefault);
    const int kThreads = 4, kBlocks = 2000;
    std::vector<std::vector<void*> > handedOver(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            MemoryManager::ThreadInitialize();
            std::vector<void*> mine;
            for (int i = 0; i < kBlocks; ++i)
            {
                void* p = malloc_internal(16 + (i * 37) % 500, 16, kMemDefault, 0, __FILE__, __LINE__);
                std::memset(p, t, 16);
                void* tmp = malloc_internal(64, 16, kMemDefaultTemp, 0, __FILE__, __LINE__);
                free_alloc_internal(tmp, kMemDefaultTemp);
                (i % 2 ? mine : handedOver[t]).push_back(p);
            }
            for (void* p : mine)
                free_alloc_internal(p, kMemDefault);
            MemoryManager::ThreadCleanup();
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < kThreads; ++t)
        for (void* p : handedOver[t])
        {
            ASSERT_EQ(t, static_cast<unsigned char*>(p)[15]);
            free_alloc_internal(p, kMemDefault);
        }
    void* drain = malloc_internal(4, 4, kMemDefault, 0, __FILE__, __LINE__); // runs any deferred frees
    free_alloc_internal(drain, kMemDefault);
    EXPECT_EQ(before, mm.GetAllocatedMemory(kMemDefault));
#if !VORNA_PLAIN_MALLOC
    EXPECT_TRUE(mm.GetThreadSideHeap(1)->CheckIntegrity());
#endif
}

// Workers churn through the labelled entry points while the main thread keeps
// reading the thread-side heap's figures, every reading holding the workers'
// caches: a worker that meets a reader in its cache waits for it (the inline
// path hands over), so no block serves two owners, and the figures end exact.
TEST(MemoryManager, WorkerCachesHeldByFigureReadsMidChurn)
{
    SKIP_IN_PLAIN_MALLOC();
    MemoryManager& mm = GetMemoryManager();
    DynamicHeapAllocator* heap = mm.GetThreadSideHeap(1);
    const size_t labelBefore = mm.GetAllocatedMemory(kMemDefault);
    const size_t heapBefore = heap->GetAllocatedMemorySize();
    const int kThreads = 4, kRounds = 300, kLive = 32;
    const size_t kMaxLive = size_t(kThreads) * kLive * 512;
    std::atomic<int> readings(0), finished(0);
    std::atomic<bool> clash(false);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            MemoryManager::ThreadInitialize();
            void* live[kLive];
            for (int r = 0; r < kRounds; ++r)
            {
                // Halfway, a reading taken during the churn is waited for.
                if (r == kRounds / 2)
                {
                    const int seen = readings.load();
                    while (readings.load() < seen + 2)
                        std::this_thread::yield();
                }
                for (int i = 0; i < kLive; ++i)
                {
                    live[i] = malloc_internal(16 + size_t(i * 37 + r) % 480, 16, kMemDefault, 0, __FILE__, __LINE__);
                    std::memset(live[i], t * kLive + i + 1, 16);
                }
                for (int i = 0; i < kLive; ++i)
                    for (int b = 0; b < 16; ++b)
                        if (static_cast<unsigned char*>(live[i])[b] != t * kLive + i + 1)
                            clash = true;
                for (int i = 0; i < kLive; ++i)
                    free_alloc_internal(live[(i * 7) % kLive], kMemDefault);
            }
            MemoryManager::ThreadCleanup();
            ++finished;
        });
    }
    while (finished.load() < kThreads)
    {
        const size_t allocated = heap->GetAllocatedMemorySize();
        EXPECT_GE(allocated, heapBefore);
        EXPECT_LE(allocated, heapBefore + kMaxLive);
        ++readings;
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_FALSE(clash.load());
    EXPECT_EQ(heapBefore, heap->GetAllocatedMemorySize());
    EXPECT_EQ(labelBefore, mm.GetAllocatedMemory(kMemDefault));
    EXPECT_TRUE(heap->CheckIntegrity());
}

TEST(MemoryManager, EngineThreadsBindTheirAllocatorsWhenTheyStart)
{
    // Thread::Run's wrapper runs the memory manager's thread hooks, installed by the
    // default set-up: the new thread gets its own temp stack without binding by hand.
    struct Probe
    {
        bool tempAssigned = false;
        bool tempBlockOwned = false;
    } probe;
    Thread thread;
    thread.Run([](void* data) -> void* {
        Probe& p = *static_cast<Probe*>(data);
        AllocatorBase* temp = GetMemoryManager().GetAllocator(kMemDefaultTemp);
        p.tempAssigned = temp != nullptr && temp->IsAssigned();
        void* block = malloc_internal(64, 16, kMemDefaultTemp, 0, __FILE__, __LINE__);
        p.tempBlockOwned = temp != nullptr && temp->Contains(block);
        free_alloc_internal(block, kMemDefaultTemp);
        return nullptr;
    }, &probe);
    thread.WaitForExit();
    EXPECT_TRUE(probe.tempAssigned);
#if !VORNA_PLAIN_MALLOC
    EXPECT_TRUE(probe.tempBlockOwned);
#endif
}

TEST(MemoryManager, LiveBytesOutlastTheThreadsThatCountedThem)
{
    // Each thread counts into its own counters; a thread's figures stay in the
    // label's total after it ends, and a block freed by another thread than the
    // one that made it nets out. kMemThread is served by the thread-side heap
    // itself, so any thread frees its blocks at once.
    MemoryManager& mm = GetMemoryManager();
    const size_t before = mm.GetAllocatedMemory(kMemThread);
    void* made = nullptr;
    std::thread maker([&] { made = malloc_internal(1000, 16, kMemThread, 0, __FILE__, __LINE__); });
    maker.join();
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(before + 1000, mm.GetAllocatedMemory(kMemThread));
    void* mine = malloc_internal(300, 16, kMemThread, 0, __FILE__, __LINE__);
    EXPECT_EQ(before + 1300, mm.GetAllocatedMemory(kMemThread));
    std::thread freer([&] {
        free_alloc_internal(made, kMemThread);
        free_alloc_internal(mine, kMemThread);
        EXPECT_EQ(before, mm.GetAllocatedMemory(kMemThread));
    });
    freer.join();
    EXPECT_EQ(before, mm.GetAllocatedMemory(kMemThread));
}

// Main-thread traffic through the labelled entry points on a heap nothing else
// uses: reused blocks keep their contents apart, the heap's figures and the
// label's live bytes stay exact at every step, and the pool goes when its last
// block comes back, even though the earlier ones sit in the heap's cache.
TEST(MemoryManager, MainThreadTrafficKeepsFiguresAndReleasesThePool)
{
    SKIP_IN_PLAIN_MALLOC();
    MemoryManager& mm = GetMemoryManager();
    DynamicHeapAllocator* heap = mm.GetMainThreadHeap(4);
    ASSERT_STREQ("ALLOC_TYPETREE_MAIN", heap->GetName());
    ASSERT_EQ(0, heap->GetPoolCount());
    const size_t heapBefore = heap->GetAllocatedMemorySize();
    const int countBefore = heap->GetNumberOfAllocations();
    const size_t labelBefore = mm.GetAllocatedMemory(kMemTypeTree);

    struct Block { unsigned char* p; size_t size; unsigned char fill; };
    std::vector<Block> live;
    size_t liveBytes = 0;
    unsigned state = 12345;
    auto next = [&state] { state = state * 1103515245u + 12345u; return state >> 8; };
    const int aligns[] = { 4, 8, 16, 32, 64 };
    for (int round = 0; round < 2000; ++round)
    {
        if (live.size() < 40 && (live.empty() || next() % 3 != 0))
        {
            const size_t size = 1 + next() % 1500;
            const int align = aligns[next() % 5];
            Block b{ static_cast<unsigned char*>(malloc_internal(size, align, kMemTypeTree, 0, __FILE__, __LINE__)), size,
                     static_cast<unsigned char>(round) };
            ASSERT_NE(nullptr, b.p);
            ASSERT_EQ(0u, reinterpret_cast<uintptr_t>(b.p) % size_t(align));
            std::memset(b.p, b.fill, size);
            live.push_back(b);
            liveBytes += size;
        }
        else
        {
            const size_t i = next() % live.size();
            const Block b = live[i];
            for (size_t k = 0; k < b.size; ++k)
                ASSERT_EQ(b.fill, b.p[k]);
            free_alloc_internal(b.p, kMemTypeTree);
            live.erase(live.begin() + std::ptrdiff_t(i));
            liveBytes -= b.size;
        }
        ASSERT_EQ(heapBefore + liveBytes, heap->GetAllocatedMemorySize());
        ASSERT_EQ(countBefore + int(live.size()), heap->GetNumberOfAllocations());
        ASSERT_EQ(labelBefore + liveBytes, mm.GetAllocatedMemory(kMemTypeTree));
    }
    EXPECT_TRUE(heap->CheckIntegrity());
    for (const Block& b : live)
        free_alloc_internal(b.p, kMemTypeTree);
    EXPECT_EQ(heapBefore, heap->GetAllocatedMemorySize());
    EXPECT_EQ(countBefore, heap->GetNumberOfAllocations());
    EXPECT_EQ(labelBefore, mm.GetAllocatedMemory(kMemTypeTree));
    EXPECT_EQ(0, heap->GetPoolCount());
}

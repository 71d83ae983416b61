/*
 * Exercises the adapter through which kinemo code takes its memory: alignment and usable size of
 * the blocks, rounding of addresses, and the byte counters. The counters outlive a single adapter,
 * so those tests record a value first and compare against it afterwards. Blocks go back through
 * the adapter that allocated them.
 */
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/kinemo/KinemoAllocator.h"

TEST(KinemoMemoryAdapter, AlignedBlocksForEverySizeRoundTrip)
{
    KinemoMemoryAdapter adapter(kMemAnimation);
    const size_t alignments[] = {4, 16, 64};
    const size_t sizes[] = {0, 1, 3, 4, 15, 16, 17, 63, 64, 65, 1000, 4096, 100000};
    for (size_t alignment : alignments)
        for (size_t size : sizes)
        {
            void* p = adapter.Allocate(size, alignment);
            // A request for 0 bytes must also yield a real, aligned pointer that can be given
            // back.
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u) << size << " " << alignment;
            std::memset(p, 0xAB, size); // the whole block is usable without touching the header
            adapter.Deallocate(p);
        }
    adapter.Deallocate(nullptr);
}

TEST(KinemoMemoryAdapter, AlignAddressRaisesToNextMultiple)
{
    struct Case { uintptr_t in; size_t alignment; uintptr_t out; };
    const Case cases[] = {{0, 16, 0}, {1, 16, 16}, {16, 16, 16}, {17, 4, 20}, {0x1003, 64, 0x1040}, {0xFFFF0, 8, 0xFFFF0}};
    // The addresses are only computed with and never dereferenced. 0x1003 rises to 0x1040 for 64,
    // while an exact multiple such as 16 stays put.
    for (const Case& c : cases)
        EXPECT_EQ(reinterpret_cast<uintptr_t>(KinemoAllocator::AlignAddress(reinterpret_cast<void*>(c.in), c.alignment)), c.out);
}

TEST(KinemoMemoryAdapter, TrackOnlyCounts)
{
    KinemoMemoryAdapter adapter(kMemAnimation);
    const size_t before = KinemoMemoryAdapter::GetTrackedBytes();
    // The total grows by the first argument alone; the 25 and the 4 are not multiplied in.
    adapter.Track(100, 25, 4, "unknow", nullptr, 0);
    EXPECT_EQ(KinemoMemoryAdapter::GetTrackedBytes() - before, 100u);
}

TEST(KinemoMemoryAdapter, BlocksAreFreedWithTheirOwnAdaptersLabel)
{
    MemoryManager::ThreadInitialize(); // live-byte counters run from the default set-up on
    MemoryManager& mm = GetMemoryManager();
    KinemoMemoryAdapter animation(kMemAnimation);
    KinemoMemoryAdapter terrain(kMemTerrain);
    const size_t animationBefore = mm.GetAllocatedMemory(kMemAnimation);
    const size_t terrainBefore = mm.GetAllocatedMemory(kMemTerrain);
    void* a = animation.Allocate(200, 16);
    void* t = terrain.Allocate(300, 16);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(t, nullptr);
    // The counter may grow by more than the 200 bytes requested, hence a lower bound here, but
    // after the free it must return exactly to its starting value.
    EXPECT_GE(mm.GetAllocatedMemory(kMemAnimation), animationBefore + 200);
    EXPECT_GE(mm.GetAllocatedMemory(kMemTerrain), terrainBefore + 300);
    // Each block leaves the counter of the label it was taken under, whatever the other adapter's label.
    animation.Deallocate(a);
    EXPECT_EQ(mm.GetAllocatedMemory(kMemAnimation), animationBefore);
    EXPECT_GE(mm.GetAllocatedMemory(kMemTerrain), terrainBefore + 300);
    terrain.Deallocate(t);
    EXPECT_EQ(mm.GetAllocatedMemory(kMemTerrain), terrainBefore);
}

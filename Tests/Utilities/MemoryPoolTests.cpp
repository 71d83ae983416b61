#include <gtest/gtest.h>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/MemoryPool.h"
#include "Runtime/Utilities/memory_pool.h"
#include <map>
#include <vector>

TEST(MemoryPool, BubblesOfFixedBlocks)
{
    MemoryPool pool(true, "test", 20, 32768, kMemPoolAlloc);
    EXPECT_EQ(1638, pool.GetBlocksPerBubble()); // 32768 / 20
    std::vector<char*> blocks;
    for (int i = 0; i < 1638; ++i)
        blocks.push_back(static_cast<char*>(pool.Allocate()));
    EXPECT_EQ(1u, pool.GetBubbleCount());
    for (int i = 1; i < 1638; ++i)
        ASSERT_EQ(blocks[i - 1] + 20, blocks[i]); // threaded in address order
    void* next = pool.Allocate();
    EXPECT_NE(nullptr, next);
    EXPECT_EQ(2u, pool.GetBubbleCount());
    pool.DeallocateAll();
    EXPECT_EQ(0u, pool.GetBubbleCount());
    EXPECT_NE(nullptr, pool.Allocate());
    EXPECT_EQ(1u, pool.GetBubbleCount());
}

TEST(MemoryPool, ReuseIsLastInFirstOut)
{
    MemoryPool pool(true, "test", 1, 1024, kMemPoolAlloc);
    EXPECT_EQ(int(sizeof(void*)), pool.GetBlockSize()); // raised to hold the free-list link
    void* a = pool.Allocate();
    void* b = pool.Allocate();
    pool.Deallocate(a);
    pool.Deallocate(b);
    EXPECT_EQ(b, pool.Allocate());
    EXPECT_EQ(a, pool.Allocate());
    pool.Deallocate(nullptr);
}

TEST(MemoryPool, OversizedRequestIsRefused)
{
    MemoryPool pool(true, "test", 20, 32768, kMemPoolAlloc);
    void* first = pool.Allocate();
    pool.Deallocate(first);
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, pool.Allocate(21));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("requested larger amount than block size! requested: 21, blocksize: 20"));
    EXPECT_EQ(first, pool.Allocate()); // the free list was not touched
}

TEST(MemoryPool, PooledNodeAllocatorSharesOneRegisteredPoolPerSize)
{
    const size_t poolsBefore = GetRegisteredMemoryPoolCount();
    typedef std::map<int, int, std::less<int>, memory_pool<std::pair<const int, int> > > PooledMap;
    {
        PooledMap a, b;
        for (int i = 0; i < 1000; ++i)
        {
            a[i] = i;
            b[i] = 2 * i;
        }
        EXPECT_EQ(999, a[999]);
        EXPECT_EQ(1998, b[999]);
    }
    // One pool for the node size, made by the first user in the process (an
    // earlier test or repetition may have made it already) and shared after.
    const size_t poolsAfter = GetRegisteredMemoryPoolCount();
    EXPECT_LE(poolsAfter, poolsBefore + 1);
    {
        PooledMap c;
        c[1] = 1;
    }
    EXPECT_EQ(poolsAfter, GetRegisteredMemoryPoolCount());
    memory_pool<double> arrays;
    double* d = arrays.allocate(3); // counts other than 1 come from the heap
    EXPECT_NE(nullptr, d);
    arrays.deallocate(d, 3);
}

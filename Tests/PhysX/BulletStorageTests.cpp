// The Bullet back end's storage kept across steps: the pool of Bullet's small blocks (reuse by
// size class, its bounds, what it gives back, its lock) and the room made in a pair cache.
#include <btBulletDynamicsCommon.h>
#include <thread>
#include "Platform/PhysX/BulletBlockPool.h"
#include "Platform/PhysX/BulletWorldStorage.h"
#include "Tests/PhysX/KitTestSupport.h"

namespace
{
class BulletBlockPoolTest : public ::testing::Test
{
protected:
    void SetUp() override { pool.Install(&allocator); }
    void TearDown() override
    {
        pool.Uninstall();
        EXPECT_EQ(allocator.Bytes(), 0) << "the pool left blocks behind";
    }
    CountingAllocator allocator;
    BulletBlockPool pool;
};

// Every request gets a block at its alignment with room for its size; a freed block of a class
// serves the next request of that class without the allocator, larger blocks and stricter
// alignments go straight back to it.
TEST_F(BulletBlockPoolTest, AFreedBlockServesItsClassAndTheRestGoBackToTheAllocator)
{
    struct Case
    {
        size_t size, alignment;
        bool pooled;
    };
    const Case cases[] = {{1, 4, true}, {16, 16, true}, {17, 16, true}, {100, 8, true}, {2048, 16, true},
                          {2049, 16, false}, {64, 32, false}, {64, 64, false}};
    for (const Case& c : cases)
    {
        void* first = pool.Allocate(c.size, c.alignment);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % (c.alignment < 16 ? 16 : c.alignment), 0u) << c.size;
        std::memset(first, 0xab, c.size);
        pool.Free(first);
        const long allocations = allocator.Allocations(), blocks = allocator.Blocks();
        void* again = pool.Allocate(c.size, c.alignment);
        std::memset(again, 0xcd, c.size);
        if (c.pooled)
        {
            EXPECT_EQ(again, first) << c.size << " at " << c.alignment;
        }
        EXPECT_EQ(allocator.Allocations(), allocations + (c.pooled ? 0 : 1)) << c.size << " at " << c.alignment;
        pool.Free(again);
        EXPECT_EQ(allocator.Blocks(), blocks) << c.size << " at " << c.alignment;
    }
    // Sizes of one class share blocks: 17 and 32 bytes are the 32-byte class.
    void* block = pool.Allocate(17, 16);
    pool.Free(block);
    EXPECT_EQ(pool.Allocate(32, 16), block);
    pool.Free(block);
}

// Past the scenes' share a class keeps at most 16 KB of free blocks; a share made ahead holds
// a new pair's blocks in the classes it uses, and once the share falls every block above it
// goes back.
TEST_F(BulletBlockPoolTest, KeepsItsBoundAndGivesBlocksBackWhenTheShareFalls)
{
    std::vector<void*> blocks;
    for (int i = 0; i < 2000; ++i)
        blocks.push_back(pool.Allocate(16, 16));
    for (void* block : blocks)
        pool.Free(block);
    EXPECT_EQ(pool.FreeBlocks(16), int(BulletBlockPool::kKeptBytesAClass / 16));
    EXPECT_EQ(allocator.Blocks(), long(BulletBlockPool::kKeptBytesAClass / 16));

    pool.ChangeReserve(0, 4);
    EXPECT_GE(pool.FreeBlocks(16), 4);
    for (size_t size : {32, 64, 128})
        EXPECT_EQ(pool.FreeBlocks(size), 4) << size;
    EXPECT_EQ(pool.FreeBlocks(256), 0);
    // Two scenes' shares add up; the second going leaves the first's.
    pool.ChangeReserve(0, 2);
    EXPECT_EQ(pool.FreeBlocks(128), 6);
    pool.ChangeReserve(2, 0);
    EXPECT_EQ(pool.FreeBlocks(128), 4);
    EXPECT_EQ(pool.FreeBlocks(16), 24);
    pool.ChangeReserve(4, 0);
    for (size_t size : {16, 32, 64, 128, 256, 2048})
        EXPECT_EQ(pool.FreeBlocks(size), 0) << size;
    EXPECT_EQ(allocator.Bytes(), 0);
}

// Bullet's hook is called from any thread: four threads take and give back blocks of mixed
// classes at once, each block keeps what its thread wrote, and every block is accounted for.
TEST_F(BulletBlockPoolTest, ThreadsTakingAndGivingBackAtOnceShareNoBlock)
{
    std::atomic<int> damaged{0};
    auto churn = [&](int seed) {
        std::vector<std::pair<unsigned char*, size_t> > held;
        unsigned state = unsigned(seed) * 2654435761u + 1;
        for (int i = 0; i < 20000; ++i)
        {
            state = state * 1103515245u + 12345u;
            if (held.size() < 32 && (state >> 16) % 3 != 0)
            {
                const size_t size = 8 + (state >> 8) % 600;
                unsigned char* block = static_cast<unsigned char*>(pool.Allocate(size, 16));
                std::memset(block, seed, size);
                held.emplace_back(block, size);
            }
            else if (!held.empty())
            {
                const size_t at = (state >> 12) % held.size();
                for (size_t b = 0; b < held[at].second; ++b)
                    damaged += held[at].first[b] != (unsigned char)seed;
                pool.Free(held[at].first);
                held[at] = held.back();
                held.pop_back();
            }
        }
        for (auto& block : held)
            pool.Free(block.first);
    };
    std::vector<std::thread> threads;
    for (int t = 1; t <= 4; ++t)
        threads.emplace_back(churn, t);
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(damaged.load(), 0);
    long kept = 0;
    for (size_t size = 16; size <= BulletBlockPool::kLargestPooled; size *= 2)
        kept += pool.FreeBlocks(size);
    EXPECT_EQ(allocator.Blocks(), kept);
}

class RecordingFilter : public btOverlapFilterCallback
{
public:
    bool needBroadphaseCollision(btBroadphaseProxy*, btBroadphaseProxy*) const override
    {
        ++calls;
        return true;
    }
    mutable int calls = 0;
};

// Room made in a pair cache that holds pairs: the cache then holds the room, its pairs are the
// same pairs in the same order and are still found, the filter saw none of the stand-ins and is
// back in place, and pairs added and removed afterwards behave as before.
TEST(BulletPairCacheRoom, GrowsTheCacheAndLeavesItsPairsTheirOrderAndItsFilter)
{
    for (int pairs : {0, 3, 5})
    {
        btHashedOverlappingPairCache cache;
        btDefaultCollisionConfiguration configuration;
        btCollisionDispatcher dispatcher(&configuration);
        RecordingFilter filter;
        cache.setOverlapFilterCallback(&filter);
        std::vector<btBroadphaseProxy> proxies(8);
        for (int i = 0; i < 8; ++i)
            proxies[size_t(i)].m_uniqueId = 10 + (i * 5) % 8;  // ids out of creation order
        for (int i = 0; i < pairs; ++i)
            cache.addOverlappingPair(&proxies[size_t(7 - i)], &proxies[size_t(i % 2)]);
        auto order = [&] {
            std::vector<std::pair<int, int> > ids;
            for (int i = 0; i < cache.getNumOverlappingPairs(); ++i)
            {
                const btBroadphasePair& pair = cache.getOverlappingPairArray()[i];
                ids.emplace_back(pair.m_pProxy0->m_uniqueId, pair.m_pProxy1->m_uniqueId);
            }
            return ids;
        };
        const std::vector<std::pair<int, int> > before = order();
        const int calls = filter.calls;
        ReserveBroadphasePairs(cache, dispatcher, 64);
        EXPECT_GE(cache.getOverlappingPairArray().capacity(), 64) << pairs;
        EXPECT_EQ(order(), before) << pairs;
        EXPECT_EQ(filter.calls, calls) << pairs;
        EXPECT_EQ(cache.getOverlapFilterCallback(), &filter);
        for (int i = 0; i < pairs; ++i)
            EXPECT_NE(cache.findPair(&proxies[size_t(i % 2)], &proxies[size_t(7 - i)]), nullptr) << pairs << " " << i;
        EXPECT_EQ(cache.findPair(&proxies[2], &proxies[3]), nullptr);
        // The room holds the next pairs without growth, and removal swaps in the last as before.
        btAlignedObjectArray<btBroadphasePair>& array = cache.getOverlappingPairArray();
        const btBroadphasePair* storage = &array[0];
        cache.addOverlappingPair(&proxies[2], &proxies[3]);
        EXPECT_EQ(&cache.getOverlappingPairArray()[0], storage);
        if (pairs > 1)
        {
            cache.removeOverlappingPair(&proxies[7], &proxies[0], &dispatcher);
            EXPECT_EQ(cache.getOverlappingPairArray()[0].m_pProxy0->m_uniqueId, std::min(proxies[2].m_uniqueId, proxies[3].m_uniqueId));
        }
        EXPECT_EQ(cache.getNumOverlappingPairs(), pairs + 1 - (pairs > 1 ? 1 : 0));
    }
}
}  // namespace

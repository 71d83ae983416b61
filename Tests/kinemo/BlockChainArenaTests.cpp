/*
 * Checks how the block arena opens, sizes, fills and frees its blocks, by giving it a heap that
 * records its calls and can be told to refuse. The tests set the arena's block count, capacities
 * and addresses against the recorded calls. The record and the refusal switch are globals shared
 * by the tests, so the fixture's SetUp resets both before each one.
 */
#include <gtest/gtest.h>
#include <cstdint>
#include <cstdlib>
#include <vector>
#include "Runtime/kinemo/BlockChainArena.h"

namespace
{
struct ArenaHeapCall { size_t size; int align; MemLabelId label; int options; bool isFree; };
std::vector<ArenaHeapCall> gArenaHeapCalls;
bool gArenaHeapRefuse = false;
void* ArenaRecordingAllocate(size_t size, int align, MemLabelId label, int options, const char*, int)
{
    // Recorded before the refusal is decided, so a refused request counts as a call too. An
    // unchanged count therefore means that the heap was not asked at all.
    gArenaHeapCalls.push_back({size, align, label, options, false});
    return gArenaHeapRefuse ? nullptr : std::malloc(size);
}
void ArenaRecordingFree(void* p, MemLabelId label)
{
    gArenaHeapCalls.push_back({0, 0, label, 0, true});
    std::free(p);
}
const BlockChainArenaHeap kArenaRecordingHeap = {&ArenaRecordingAllocate, &ArenaRecordingFree};

struct BlockChainArenaTest : ::testing::Test
{
    void SetUp() override { gArenaHeapCalls.clear(); gArenaHeapRefuse = false; }
};
}

TEST_F(BlockChainArenaTest, ReserveZeroNothingThenExactFirstBlock)
{
    KinemoBlockArenaAdapter arena(4096, &kArenaRecordingHeap);
    EXPECT_TRUE(arena.Reserve(0));
    EXPECT_EQ(arena.GetBlockCount(), 0u);
    EXPECT_TRUE(gArenaHeapCalls.empty());
    EXPECT_TRUE(arena.Reserve(100));
    ASSERT_EQ(arena.GetBlockCount(), 1u);
    EXPECT_EQ(arena.GetBlockCapacity(0), 100u);
    ASSERT_EQ(gArenaHeapCalls.size(), 1u);
    // A block asks the heap for 27 bytes more than its capacity: 100 + 27 = 127.
    EXPECT_EQ(gArenaHeapCalls[0].size, 127u);
    EXPECT_EQ(gArenaHeapCalls[0].align, 4);
    EXPECT_EQ(gArenaHeapCalls[0].label == kMemAnimation, true);
    EXPECT_EQ(gArenaHeapCalls[0].options, 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(arena.GetBlockDataStart(0)) % 16, 0u);
    // A later reserve opens max(default, n).
    EXPECT_TRUE(arena.Reserve(10));
    // The larger of the default 4096 and the requested 10; only the first block was opened at
    // exactly the reserved size.
    EXPECT_EQ(arena.GetBlockCapacity(1), 4096u);
    arena.FreeAll();
    EXPECT_EQ(arena.GetBlockCount(), 0u);
    // Two allocations and two frees, one for each block.
    EXPECT_EQ(gArenaHeapCalls.size(), 4u);
    EXPECT_TRUE(gArenaHeapCalls[2].isFree && gArenaHeapCalls[3].isFree);
    EXPECT_EQ(gArenaHeapCalls[3].label == kMemAnimation, true);
}

TEST_F(BlockChainArenaTest, FitTestAddsAlignmentAllowance)
{
    KinemoBlockArenaAdapter arena(64, &kArenaRecordingHeap);
    char* a = static_cast<char*>(arena.Allocate(48, 16));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, arena.GetBlockDataStart(0));
    EXPECT_EQ(gArenaHeapCalls[0].size, 64u + 27u);
    // 16 bytes are left, aligned; 16 + 15 does not fit, so a new block opens.
    char* b = static_cast<char*>(arena.Allocate(16, 16));
    EXPECT_EQ(arena.GetBlockCount(), 2u);
    EXPECT_EQ(b, arena.GetBlockDataStart(1));
    // With alignment 1 the allowance is 0: 48 more bytes fit behind b.
    char* c = static_cast<char*>(arena.Allocate(48, 1));
    // 16 + 48 = 64 fills the block to its last byte.
    EXPECT_EQ(c, b + 16);
    EXPECT_EQ(arena.GetBlockCount(), 2u);
}

TEST_F(BlockChainArenaTest, LargeRequestGetsItsOwnBlockAndSmallOnesFollow)
{
    KinemoBlockArenaAdapter arena(256, &kArenaRecordingHeap);
    ASSERT_NE(arena.Allocate(8, 4), nullptr);
    char* big = static_cast<char*>(arena.Allocate(1000, 16));
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(arena.GetBlockCapacity(1), 1000u);
    // A small request fits only in a fresh block (the big one is full).
    char* small = static_cast<char*>(arena.Allocate(4, 4));
    // The first block has used only 8 of its 256 bytes, yet a third one opens: the arena does not
    // go back to earlier blocks.
    EXPECT_EQ(arena.GetBlockCount(), 3u);
    EXPECT_EQ(small, arena.GetBlockDataStart(2));
    arena.Deallocate(small); // no effect
    arena.Track(4, 1, 4, "unknow", nullptr, 0);
}

TEST_F(BlockChainArenaTest, FailedBlockLeavesArenaUnchanged)
{
    KinemoBlockArenaAdapter arena(64, &kArenaRecordingHeap);
    ASSERT_NE(arena.Allocate(60, 1), nullptr);
    char* position = arena.GetPosition();
    gArenaHeapRefuse = true;
    // 60 of 64 bytes are taken, so 32 more need a new block, which the heap now refuses.
    EXPECT_EQ(arena.Allocate(32, 4), nullptr);
    EXPECT_FALSE(arena.Reserve(500));
    EXPECT_EQ(arena.GetBlockCount(), 1u);
    EXPECT_EQ(arena.GetPosition(), position);
    // A size whose block size overflows the capacity word fails without a heap call.
    const size_t calls = gArenaHeapCalls.size();
    // UINT32_MAX plus the 27 extra bytes no longer fits in 32 bits.
    EXPECT_FALSE(arena.Reserve(size_t(UINT32_MAX)));
    EXPECT_EQ(gArenaHeapCalls.size(), calls);
}

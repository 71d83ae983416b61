#include "Runtime/Allocator/LinearAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Tests/Allocator/AllocatorTestSupport.h"
#include <cstdint>
#include <cstring>

namespace
{
uintptr_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }
}

TEST(LinearAllocator, AlignsWithinTheLastBlockAndAppendsBlocksWhenItIsFull)
{
    LinearAllocator allocator(64, kMemNetwork);
    char* first = static_cast<char*>(allocator.Allocate(1, 4));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Address(first) % 16, 0u) << "a new block starts aligned";
    // The used count 1 moves up to 4 for the next 4-aligned slot, then to 16 for a 16-aligned one.
    char* second = static_cast<char*>(allocator.Allocate(4, 4));
    EXPECT_EQ(second, first + 4);
    char* third = static_cast<char*>(allocator.Allocate(8, 16));
    EXPECT_EQ(third, first + 16);
    // 40 bytes end the 64-byte block exactly; one more byte takes a new block.
    char* fourth = static_cast<char*>(allocator.Allocate(40, 4));
    EXPECT_EQ(fourth, first + 24);
    EXPECT_EQ(allocator.GetBlockCount(), 1u);
    char* fifth = static_cast<char*>(allocator.Allocate(1, 4));
    EXPECT_EQ(allocator.GetBlockCount(), 2u);
    EXPECT_TRUE(Address(fifth) < Address(first) || Address(fifth) >= Address(first) + 64);
    // A request larger than the minimum gets a block of its own size, usable to its end.
    char* large = static_cast<char*>(allocator.Allocate(1000, 4));
    ASSERT_NE(large, nullptr);
    std::memset(large, 0xAB, 1000);
    EXPECT_EQ(allocator.GetBlockCount(), 3u);
}

TEST(LinearAllocator, FreeAllReturnsEveryBlockToTheMemoryManager)
{
    MemoryManager& memory = GetMemoryManager();
    const size_t before = memory.GetAllocatedMemory(kMemNetwork);
    {
        LinearAllocator allocator(1024, kMemNetwork);
        for (int i = 0; i < 10; ++i)
            ASSERT_NE(allocator.Allocate(300, 4), nullptr);
        EXPECT_EQ(allocator.GetBlockCount(), 4u) << "three 300-byte slots fit a 1024-byte block";
        EXPECT_GT(memory.GetAllocatedMemory(kMemNetwork), before);
        allocator.FreeAll();
        EXPECT_EQ(allocator.GetBlockCount(), 0u);
        EXPECT_EQ(memory.GetAllocatedMemory(kMemNetwork), before);
        // Usable again after freeing; the destructor frees what is left.
        ASSERT_NE(allocator.Allocate(8, 4), nullptr);
    }
    EXPECT_EQ(memory.GetAllocatedMemory(kMemNetwork), before);
}

#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Tests/Allocator/AllocatorTestSupport.h"
#include <cstring>

TEST(StackAllocator, OutOfOrderFreesPopTogether)
{
    StackAllocator stack(4096, "test");
    void* a = stack.Allocate(10, 4);
    void* b = stack.Allocate(20, 4);
    void* c = stack.Allocate(30, 4);
    stack.Deallocate(b); // only marked
    EXPECT_EQ(c, stack.GetTop());
    EXPECT_EQ(40u, stack.GetAllocatedMemorySize());
    stack.Deallocate(c); // pops c and b
    EXPECT_EQ(a, stack.GetTop());
    EXPECT_EQ(10u, stack.GetAllocatedMemorySize());
    stack.Deallocate(a);
    EXPECT_EQ(nullptr, stack.GetTop());
    EXPECT_EQ(0, stack.GetNumberOfAllocations());
    // Freed space is reused from the block start.
    EXPECT_EQ(a, stack.Allocate(10, 4));
}

TEST(StackAllocator, OverflowGoesToTempOverflowUntilPopped)
{
    MemoryManager& mm = GetMemoryManager();
    StackAllocator stack(1024, "test");
    const size_t overflowBefore = mm.GetAllocatedMemory(kMemTempOverflow);
    void* inBlock = stack.Allocate(100, 4);
    void* big = stack.Allocate(2000, 4);
    void* small = stack.Allocate(8, 4);
    EXPECT_TRUE(stack.InBlock(inBlock));
    EXPECT_FALSE(stack.InBlock(big));
    EXPECT_FALSE(stack.InBlock(small)); // the top lies outside the block: everything overflows
    EXPECT_GT(mm.GetAllocatedMemory(kMemTempOverflow), overflowBefore + 2000);
    EXPECT_TRUE(stack.Contains(big));
    EXPECT_TRUE(stack.Contains(small));
    stack.Deallocate(small);
    stack.Deallocate(big);
    EXPECT_EQ(overflowBefore, mm.GetAllocatedMemory(kMemTempOverflow));
    EXPECT_TRUE(stack.InBlock(stack.Allocate(8, 4)));
}

TEST(StackAllocator, ReallocInPlaceAndMoves)
{
    StackAllocator stack(4096, "test");
    char* a = static_cast<char*>(stack.Allocate(100, 4));
    std::memset(a, 7, 100);
    void* b = stack.Allocate(16, 4);
    EXPECT_EQ(a, stack.Reallocate(a, 50, 4)); // shrinking a non-top allocation stays in place
    EXPECT_EQ(50u, stack.GetPtrSize(a));
    char* moved = static_cast<char*>(stack.Reallocate(a, 200, 4)); // growing it moves it
    EXPECT_NE(a, moved);
    EXPECT_EQ(7, moved[49]);
    EXPECT_EQ(moved, stack.Reallocate(moved, 300, 4)); // the top grows in place
    EXPECT_EQ(316u, stack.GetAllocatedMemorySize());
    stack.Deallocate(moved);
    stack.Deallocate(b);
    EXPECT_EQ(nullptr, stack.GetTop());
}

TEST(StackAllocator, OverflowReallocRelinksChain)
{
    StackAllocator stack(512, "test");
    char* a = static_cast<char*>(stack.Allocate(1000, 4)); // overflow
    std::memset(a, 3, 1000);
    void* b = stack.Allocate(1000, 4);                     // overflow above it
    char* a2 = static_cast<char*>(stack.Reallocate(a, 5000, 4));
    ASSERT_NE(nullptr, a2);
    EXPECT_EQ(3, a2[999]);
    EXPECT_TRUE(stack.Contains(a2));
    stack.Deallocate(b);
    EXPECT_EQ(a2, stack.GetTop());
    stack.Deallocate(a2);
    EXPECT_EQ(nullptr, stack.GetTop());
}

TEST(StackAllocator, OverflowReallocKeepsDataWhenTheAlignmentChanges)
{
    // An overflow allocation keeps its header and data at an alignment-dependent
    // offset into its raw block: a new alignment must carry both along.
    struct Case { size_t from; int fromAlign; size_t to; int toAlign; };
    const Case cases[] = {
        { 1000, 64, 20, 8 }, { 1000, 8, 20, 64 }, { 1000, 8, 6000, 128 },
        { 1000, 128, 6000, 8 }, { 2000, 32, 2000, 16 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.from << "/" << c.fromAlign << " -> " << c.to << "/" << c.toAlign);
        StackAllocator stack(512, "test");
        unsigned char* a = static_cast<unsigned char*>(stack.Allocate(c.from, c.fromAlign)); // overflow
        ASSERT_NE(nullptr, a);
        for (size_t i = 0; i < c.from; ++i)
            a[i] = static_cast<unsigned char>(i * 5 + 1);
        void* b = stack.Allocate(600, 8); // overflow above it: the realloc relinks b's chain
        unsigned char* a2 = static_cast<unsigned char*>(stack.Reallocate(a, c.to, c.toAlign));
        ASSERT_NE(nullptr, a2);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(a2) % unsigned(c.toAlign));
        const size_t kept = c.from < c.to ? c.from : c.to;
        for (size_t i = 0; i < kept; ++i)
            ASSERT_EQ(static_cast<unsigned char>(i * 5 + 1), a2[i]) << "byte " << i;
        EXPECT_EQ(c.to + 600, stack.GetAllocatedMemorySize());
        stack.Deallocate(b);
        EXPECT_EQ(a2, stack.GetTop());
        stack.Deallocate(a2);
        EXPECT_EQ(nullptr, stack.GetTop());
    }
}

TEST(StackAllocator, ContainsAndAlignedHeader)
{
    StackAllocator stack(4096, "test");
    void* probe = stack.Allocate(4, 4);
    stack.Deallocate(probe);
    EXPECT_FALSE(stack.Contains(probe)); // empty: nothing is contained
    char* p = static_cast<char*>(stack.Allocate(24, 16));
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % 16);
    size_t sizeWord;
    std::memcpy(&sizeWord, p - StackAllocator::kHeaderSize, sizeof(sizeWord));
    EXPECT_EQ(48u, sizeWord);
    // The header region is the header rounded up to the alignment.
    const size_t region = (StackAllocator::kHeaderSize + 15) / 16 * 16;
    void* rawStart;
    std::memcpy(&rawStart, p - sizeof(void*), sizeof(void*));
    EXPECT_EQ(p - region, static_cast<char*>(rawStart));
    stack.Deallocate(p);
}

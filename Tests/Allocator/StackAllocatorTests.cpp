#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Tests/Allocator/AllocatorTestSupport.h"
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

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

// Random temp traffic (pushes at mixed alignments, pops of the top, frees below
// it that only mark, in-place and moving reallocations, overflow past the
// block): every allocation in the block starts at the first aligned address
// after the top's end with its header in front, and the figures (used bytes,
// one header per allocation, count, peak) follow the live allocations.
TEST(StackAllocator, PlacementAndFiguresFollowEveryChange)
{
    StackAllocator stack(2048, "test");
    // The block's start, from the header in front of a first allocation.
    char* probe = static_cast<char*>(stack.Allocate(0, 4));
    const uintptr_t blockStart = reinterpret_cast<uintptr_t>(probe) - StackAllocator::kHeaderSize;
    const uintptr_t blockEnd = blockStart + 2048;
    stack.Deallocate(probe);
    struct Live { char* p; size_t size; bool freed; };
    std::vector<Live> chain; // bottom to top
    size_t used = 0, peak = 0;
    int count = 0;
    int placedAfterTop = 0, overflowed = 0;
    std::mt19937 rng(5);
    auto popFreed = [&] {
        while (!chain.empty() && chain.back().freed)
            chain.pop_back();
    };
    for (int step = 0; step < 4000; ++step)
    {
        const unsigned op = rng() % 10;
        if (chain.empty() || (op < 5 && chain.size() < 10))
        {
            const int requested = 4 << (rng() % 4);
            // Headers hold pointers: at least pointer alignment.
            const size_t align = std::max(size_t(requested), sizeof(void*));
            const size_t size = rng() % 16 == 0 ? 900 + rng() % 900 : rng() % 100;
            // Where it must go: start = the top's end (the block's start when
            // empty) rounded up to the alignment; in the block when the start is
            // inside it and the rounded total fits before its end.
            const size_t h = (StackAllocator::kHeaderSize + align - 1) / align * align;
            const size_t total = (h + size + align - 1) / align * align;
            const uintptr_t end = chain.empty() ? blockStart : reinterpret_cast<uintptr_t>(chain.back().p + chain.back().size);
            const uintptr_t start = (end + align - 1) / align * align;
            const bool fits = start >= blockStart && start < blockEnd && total < blockEnd - start;
            char* p = static_cast<char*>(stack.Allocate(size, requested));
            ASSERT_NE(nullptr, p);
            ASSERT_EQ(0u, reinterpret_cast<uintptr_t>(p) % align);
            ASSERT_EQ(fits, stack.InBlock(p)) << step;
            if (fits)
            {
                ASSERT_EQ(start + h, reinterpret_cast<uintptr_t>(p)) << step;
                ++placedAfterTop;
            }
            else
                ++overflowed;
            std::memset(p, int(step & 0xFF), size);
            chain.push_back(Live{ p, size, false });
            used += size;
            ++count;
            peak = std::max(peak, used);
        }
        else if (op < 7)
        {
            // Free the top: it and the marked ones below it pop.
            Live& top = chain.back();
            stack.Deallocate(top.p);
            used -= top.size;
            --count;
            chain.pop_back();
            popFreed();
        }
        else if (op < 9)
        {
            // Free one below the top, or the top when it is the only live one.
            std::vector<size_t> candidates;
            for (size_t i = 0; i < chain.size(); ++i)
                if (!chain[i].freed)
                    candidates.push_back(i);
            const size_t i = candidates[rng() % candidates.size()];
            stack.Deallocate(chain[i].p);
            used -= chain[i].size;
            --count;
            chain[i].freed = true;
            popFreed();
        }
        else
        {
            // Reallocate the top (in place when it fits) to a new size.
            Live& top = chain.back();
            const size_t size = rng() % 200;
            const unsigned char fill = top.size > 0 ? static_cast<unsigned char>(top.p[0]) : 0;
            char* q = static_cast<char*>(stack.Reallocate(top.p, size, 4));
            ASSERT_NE(nullptr, q);
            if (top.size > 0 && size > 0)
            {
                ASSERT_EQ(fill, static_cast<unsigned char>(q[0]));
            }
            std::memset(q, int(step & 0xFF), size);
            used += size;
            used -= top.size;
            peak = std::max(peak, used);
            top.p = q;
            top.size = size;
        }
        ASSERT_EQ(chain.empty() ? nullptr : chain.back().p, stack.GetTop()) << step;
        ASSERT_EQ(used, stack.GetAllocatedMemorySize()) << step;
        ASSERT_EQ(size_t(count) * StackAllocator::kHeaderSize, stack.GetBookKeepingMemoryUsage()) << step;
        ASSERT_EQ(used + size_t(count) * StackAllocator::kHeaderSize, stack.GetAllocatorSizeTotalUsed()) << step;
        ASSERT_EQ(count, stack.GetNumberOfAllocations()) << step;
        ASSERT_EQ(peak, stack.GetPeakAllocatedMemorySize()) << step;
    }
    while (!chain.empty())
    {
        if (!chain.back().freed)
            stack.Deallocate(chain.back().p);
        chain.pop_back();
        popFreed();
    }
    // The traffic placed many allocations in the block and overflowed often.
    EXPECT_GT(placedAfterTop, 1000);
    EXPECT_GT(overflowed, 50);
    EXPECT_EQ(nullptr, stack.GetTop());
    EXPECT_EQ(0u, stack.GetAllocatedMemorySize());
    EXPECT_EQ(0, stack.GetNumberOfAllocations());
    // Empty again: the next allocation starts the block.
    EXPECT_EQ(probe, stack.Allocate(0, 4));
}

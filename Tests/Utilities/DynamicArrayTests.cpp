/*
 * Checks how dynamic_array grows, when it owns its storage and what a failed reservation leaves
 * behind, and that resize_trimmed keeps a vector's capacity equal to its size.
 */
#include <gtest/gtest.h>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Utilities/resize_trimmed.h"
#include <vector>

TEST(DynamicArray, PushBackGrowsGeometrically)
{
    dynamic_array<int> a(kMemDynamicArray);
    // Capacity after each push: a full array doubles, so the fifth push finds 4 slots used and
    // moves to 8, and the ninth moves to 16.
    const size_t expected[] = { 1, 2, 4, 4, 8, 8, 8, 8, 16 };
    for (int i = 0; i < 9; ++i)
    {
        a.push_back(i);
        EXPECT_EQ(expected[i], a.capacity()) << i;
    }
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(i, a[i]);
}

TEST(DynamicArray, BorrowedStorageIsNeverFreed)
{
    MemoryManager::ThreadInitialize(); // live-byte counters run from the default set-up on
    MemoryManager& mm = GetMemoryManager();
    int external[3] = { 1, 2, 3 };
    const size_t before = mm.GetAllocatedMemory(kMemUtility);
    {
        dynamic_array<int> view(external, 3, kMemUtility);
        EXPECT_FALSE(view.owns_data());
        EXPECT_EQ(3u, view.capacity());
    } // destroying a borrowing array frees nothing (a free of stack memory would be reported)
    {
        dynamic_array<int> grown(external, 3, kMemUtility);
        grown.reserve(10);
        EXPECT_TRUE(grown.owns_data());
        EXPECT_EQ(10u, grown.capacity());
        EXPECT_NE(external, grown.data());
        EXPECT_EQ(3, grown[2]);
        // Ten ints of 4 bytes make 40; reserve allocates exactly what was asked, and the borrowed
        // storage was never counted.
        EXPECT_EQ(before + 40, mm.GetAllocatedMemory(kMemUtility));
        // Writing to the old storage shows that the elements were copied out of it.
        external[2] = 99;
        EXPECT_EQ(3, grown[2]);
    }
    EXPECT_EQ(before, mm.GetAllocatedMemory(kMemUtility));
}

TEST(DynamicArray, FailedReserveKeepsStorageAndCapacity)
{
    dynamic_array<int> a(kMemUtility);
    a.push_back(5);
    a.push_back(6);
    int* data = a.data();
    testing::internal::CaptureStdout();
    // 2^61 ints would need 2^63 bytes, which no allocation can satisfy.
    EXPECT_FALSE(a.reserve(size_t(1) << 61));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(data, a.data());
    EXPECT_EQ(2u, a.capacity());
    EXPECT_EQ(6, a[1]);
}

TEST(ResizeTrimmed, CapacityEqualsSize)
{
    std::vector<short> v(10, 7);
    v.reserve(64);
    resize_trimmed(v, 4);
    EXPECT_EQ(4u, v.size());
    EXPECT_EQ(4u, v.capacity());
    EXPECT_EQ(7, v[3]);
    // Growing from 4 to 9 must give exactly 9, without the spare room a vector may add; the new
    // elements are zero.
    resize_trimmed(v, 9);
    EXPECT_EQ(9u, v.capacity());
    EXPECT_EQ(7, v[3]);
    EXPECT_EQ(0, v[8]);
}

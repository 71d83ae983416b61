/*
 * Reads across the border between a readable page and one without access, to show that bad
 * addresses are reported and not faulted on. The fixture builds that pair of pages for each test.
 * ReadMemorySafely is expected to deliver the whole range or refuse, ReadMemoryUpTo to deliver the
 * part before the border.
 */
#include "Platform/DbgHelp/SafeMemory.h"
#include <cstring>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
// Two pages: the first readable and filled with a pattern, the second without access.
class HalfReadableMapping : public ::testing::Test
{
protected:
    void SetUp() override
    {
        page = size_t(sysconf(_SC_PAGESIZE));
        mapping = static_cast<unsigned char*>(
            mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        ASSERT_NE(MAP_FAILED, static_cast<void*>(mapping));
        for (size_t i = 0; i < page; ++i)
            mapping[i] = static_cast<unsigned char>(i * 7);
        // Access is taken away only after the pattern is written. From here on mapping + page is
        // the exact address where reading must stop.
        ASSERT_EQ(0, mprotect(mapping + page, page, PROT_NONE));
    }
    void TearDown() override { munmap(mapping, 2 * page); }

    size_t page = 0;
    unsigned char* mapping = nullptr;
};
}

TEST_F(HalfReadableMapping, ReadsTheReadablePartAndRefusesTheRest)
{
    unsigned char out[16] = {};
    ASSERT_TRUE(ReadMemorySafely(uintptr_t(mapping + 8), out, sizeof(out)));
    for (size_t i = 0; i < sizeof(out); ++i)
        EXPECT_EQ(static_cast<unsigned char>((i + 8) * 7), out[i]);
    // Across into the page without access, and wholly inside it: refused, nothing faults.
    EXPECT_FALSE(ReadMemorySafely(uintptr_t(mapping + page - 4), out, 8));
    // Even a single byte is refused when it is the first of the closed page.
    EXPECT_FALSE(ReadMemorySafely(uintptr_t(mapping + page), out, 1));
    EXPECT_FALSE(ReadMemorySafely(0x10, out, 8));
    // An empty read succeeds at an address that cannot be read.
    EXPECT_TRUE(ReadMemorySafely(0x10, out, 0));
}

TEST_F(HalfReadableMapping, ReadUpToStopsAtTheFirstUnreadablePage)
{
    unsigned char out[64];
    // The 0xEE filling reveals a write past the 24 bytes that can be read.
    std::memset(out, 0xEE, sizeof(out));
    EXPECT_EQ(24u, ReadMemoryUpTo(uintptr_t(mapping + page - 24), out, sizeof(out)));
    // With 4096-byte pages the first byte is (4072 * 7) mod 256 = 88.
    EXPECT_EQ(static_cast<unsigned char>((page - 24) * 7), out[0]);
    EXPECT_EQ(0xEE, out[24]);
    EXPECT_EQ(0u, ReadMemoryUpTo(uintptr_t(mapping + page), out, sizeof(out)));
    EXPECT_EQ(sizeof(out), ReadMemoryUpTo(uintptr_t(mapping), out, sizeof(out)));
}

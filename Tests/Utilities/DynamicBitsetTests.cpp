/*
 * Checks through single bits and raw 32-bit blocks that resizing a dynamic_bitset fills only the
 * added bits and leaves unused bits zero.
 */
#include <gtest/gtest.h>
#include "Runtime/Utilities/dynamic_bitset.h"

TEST(DynamicBitset, GrowWithOnesKeepsOldBits)
{
    dynamic_bitset b;
    b.resize(10, false);
    b.set(3);
    b.set(9);
    b.resize(40, true);
    ASSERT_EQ(2u, b.num_blocks());
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(i == 3 || i == 9, b.test(i)) << i;
    for (size_t i = 10; i < 40; ++i)
        EXPECT_TRUE(b.test(i)) << i;
    // Bits 3 and 9 give 0x208 and the ones from bit 10 up give 0xFFFFFC00.
    EXPECT_EQ(0xFFFFFE08u, b.blocks()[0]);
    EXPECT_EQ(0xFFu, b.blocks()[1]); // bits 40-63 stay 0
    b.resize(35, false);
    EXPECT_EQ(0x7u, b.blocks()[1]);
    b.resize(0, true);
    EXPECT_EQ(nullptr, b.blocks());
    EXPECT_EQ(0u, b.size());
}

TEST(DynamicBitset, GrowWithZerosClearsTailOfOldWord)
{
    dynamic_bitset b;
    b.resize(5, true);
    b.resize(33, false);
    EXPECT_EQ(0x1Fu, b.blocks()[0]);
    EXPECT_EQ(0u, b.blocks()[1]);
}

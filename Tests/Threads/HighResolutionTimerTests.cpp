/*
 * Checks the tick clock's conversion to nanoseconds and that its readings advance.
 */
#include <gtest/gtest.h>
#include "Runtime/Threads/HighResolutionTimer.h"

TEST(HighResolutionTimer, TicksConvertToNanoseconds)
{
    EXPECT_EQ(1000000000ULL, TicksToNanoseconds(GetHighResolutionTicksFrequency()));
    EXPECT_EQ(0ULL, TicksToNanoseconds(0));
    // 2^62 ticks x 10^9 overflows 64 bits; the wide intermediate keeps the exact value.
    const uint64_t big = 1ULL << 62;
    // Whole seconds and the remaining ticks are converted separately, so 2^62 itself is never
    // multiplied by 10^9.
    EXPECT_EQ(big / GetHighResolutionTicksFrequency() * 1000000000ULL +
                  (big % GetHighResolutionTicksFrequency()) * 1000000000ULL / GetHighResolutionTicksFrequency(),
              TicksToNanoseconds(big));
}

TEST(HighResolutionTimer, TicksAdvance)
{
    const uint64_t start = GetHighResolutionTicks();
    uint64_t later = start;
    // Two quick readings may return the same tick, so poll until it changes.
    while (later == start)
        later = GetHighResolutionTicks();
    EXPECT_GT(later, start);
    EXPECT_GE(GetHighResolutionTicksSince(start), later - start);
}

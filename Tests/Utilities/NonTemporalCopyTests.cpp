#include <gtest/gtest.h>
#include <cstdint>
#include <vector>
#include "Runtime/Utilities/NonTemporalCopy.h"

// Every split of a copy into an unaligned head, whole streamed lines and a tail:
// each byte of the range is the source's, and none outside it is touched.
TEST(NonTemporalCopy, CopiesExactlyTheRangeAtEveryAlignmentAndLength)
{
    const size_t kGuard = 80;
    const size_t sizes[] = {0, 1, 15, 63, 64, 65, 127, 128, 129, 191, 200, 4113, 131072};
    const size_t destinationOffsets[] = {0, 1, 8, 16, 33, 63};
    const size_t sourceOffsets[] = {0, 3, 16};
    std::vector<uint8_t> source(131072 + 64);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t(i * 131 + (i >> 8) + 7);
    for (size_t size : sizes)
        for (size_t to : destinationOffsets)
            for (size_t from : sourceOffsets)
            {
                SCOPED_TRACE(testing::Message() << "size " << size << ", destination offset " << to
                                                << ", source offset " << from);
                // 64 spare bytes let the destination start at any offset from a line.
                std::vector<uint8_t> space(size + 2 * kGuard + 64, 0xA5);
                const size_t start = (64 - (reinterpret_cast<uintptr_t>(space.data()) & 63)) % 64 + kGuard + to;
                NonTemporalCopy(space.data() + start, source.data() + from, size);
                size_t wrong = 0, outside = 0;
                for (size_t i = 0; i < space.size(); ++i)
                {
                    if (i >= start && i < start + size)
                        wrong += space[i] != source[from + i - start];
                    else
                        outside += space[i] != 0xA5;
                }
                EXPECT_EQ(0u, wrong);
                EXPECT_EQ(0u, outside);
            }
}

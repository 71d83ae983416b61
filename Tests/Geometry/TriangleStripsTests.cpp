/*
 * Checks the conversion of triangle strips to triangle lists for 16-bit and 32-bit indices, both
 * into a raw buffer and appended to an array. The count of triangles and the indices written must
 * agree, because a caller sizes the buffer from the count.
 */
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Geometry/TriangleStrips.h"

namespace
{
struct StripCase
{
    std::vector<UInt16> strip;
    std::vector<UInt32> triangles;
};
}

TEST(TriangleStrips, OddTrianglesAreReorderedAndDegenerateOnesDropped)
{
    // Winding follows the position in the strip, not the number of triangles written. In the
    // second case the windows (1, 2, 2) and (2, 2, 3) are dropped, and (2, 3, 4) at odd position 3
    // becomes 3, 2, 4.
    const StripCase cases[] = {
        { { 0, 1, 2, 3 }, { 0, 1, 2, 2, 1, 3 } },
        { { 0, 1, 2, 2, 3, 4 }, { 0, 1, 2, 3, 2, 4 } },
        { { 0, 1, 2, 3, 3, 4 }, { 0, 1, 2, 2, 1, 3 } },
        { { 5, 6 }, {} },
        { {}, {} },
        { { 1, 1, 1 }, {} },
    };
    for (const StripCase& c : cases)
    {
        const int count = int(c.strip.size());
        EXPECT_EQ(int(c.triangles.size() / 3), CountTrianglesInStrip(c.strip.data(), count));

        std::vector<UInt32> wide(c.strip.begin(), c.strip.end());
        EXPECT_EQ(int(c.triangles.size() / 3), CountTrianglesInStrip(wide.data(), count));

        // One spare element holds a marker, so a write past the last triangle shows. The returned
        // pointer must be one past the last index written.
        std::vector<UInt32> out32(c.triangles.size() + 1, 0xdead);
        EXPECT_EQ(out32.data() + c.triangles.size(), Destripify(c.strip.data(), count, out32.data()));
        EXPECT_EQ(std::vector<UInt32>(c.triangles), std::vector<UInt32>(out32.begin(), out32.end() - 1));
        EXPECT_EQ(0xdeadu, out32.back());

        std::vector<UInt16> out16(c.triangles.size() + 1);
        EXPECT_EQ(out16.data() + c.triangles.size(), Destripify(c.strip.data(), count, out16.data()));
        EXPECT_EQ(std::vector<UInt16>(c.triangles.begin(), c.triangles.end()),
                  std::vector<UInt16>(out16.begin(), out16.end() - 1));

        std::vector<UInt32> fromWide(c.triangles.size());
        Destripify(wide.data(), count, fromWide.data());
        EXPECT_EQ(c.triangles, fromWide);
    }
}

TEST(TriangleStrips, AppendKeepsTheListInFront)
{
    dynamic_array<UInt32> list;
    for (UInt32 i = 0; i < 6; ++i)
        list.push_back(100 + i);
    const UInt16 strip[5] = { 0, 1, 2, 3, 4 };
    AppendStripAsTriangles(strip, 5, list);
    const UInt32 expected[15] = { 100, 101, 102, 103, 104, 105, 0, 1, 2, 2, 1, 3, 2, 3, 4 };
    ASSERT_EQ(15u, list.size());
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(expected[i], list[i]) << i;

    dynamic_array<UInt16> narrow;
    // Two indices form no triangle, so the array stays empty.
    AppendStripAsTriangles(strip, 2, narrow);
    EXPECT_EQ(0u, narrow.size());
}

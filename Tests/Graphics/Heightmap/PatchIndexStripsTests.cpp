// Patch index strips: every edge mask gives one strip whose triangles are those of its list,
// all wound alike, with indices inside the 17 x 17 patch; stitched edges use only their even
// vertices and full edges all of theirs.
#include <gtest/gtest.h>
#include <algorithm>
#include <set>
#include <tuple>
#include "Runtime/Graphics/Heightmap/PatchIndexStrips.h"

namespace PatchIndexStripsTests
{
namespace
{
typedef std::tuple<UInt32, UInt32, UInt32> PatchTriangle;

// Signed area in (i, j) of the triangle, vertex k = 17 i + j.
int PatchTriangleCross(UInt32 a, UInt32 b, UInt32 c)
{
    const int ai = int(a / 17), aj = int(a % 17), bi = int(b / 17), bj = int(b % 17), ci = int(c / 17), cj = int(c % 17);
    return (bi - ai) * (cj - aj) - (bj - aj) * (ci - ai);
}

// A triangle as its vertices rotated so the smallest comes first (winding kept).
PatchTriangle Canonical(UInt32 a, UInt32 b, UInt32 c)
{
    if (b < a && b < c)
        return PatchTriangle(b, c, a);
    if (c < a && c < b)
        return PatchTriangle(c, a, b);
    return PatchTriangle(a, b, c);
}
}  // namespace

TEST(PatchIndexStrips, EveryMaskGivesOneStripOfItsTrianglesWoundAlike)
{
    for (int mask = 0; mask < 16; ++mask)
    {
        SCOPED_TRACE(mask);
        dynamic_array<UInt32> list;
        BuildPatchTriangles(mask, list);
        ASSERT_EQ(0u, list.size() % 3);
        std::multiset<PatchTriangle> fromList;
        double area = 0;
        for (size_t t = 0; t < list.size(); t += 3)
        {
            const int cross = PatchTriangleCross(list[t], list[t + 1], list[t + 2]);
            ASSERT_LT(cross, 0) << t;
            area += -cross / 2.0;
            fromList.insert(Canonical(list[t], list[t + 1], list[t + 2]));
        }
        // The triangles tile the patch: 16 x 16 cells of area 1, none twice.
        EXPECT_DOUBLE_EQ(256.0, area);
        EXPECT_EQ(fromList.size(), std::set<PatchTriangle>(fromList.begin(), fromList.end()).size());

        const PatchIndexStrip strip = GetPatchIndexStrip(mask);
        ASSERT_GE(strip.length, 3u);
        std::multiset<PatchTriangle> fromStrip;
        for (UInt32 k = 0; k < strip.length; ++k)
            ASSERT_LT(strip.indices[k], 289u);
        for (UInt32 k = 0; k + 2 < strip.length; ++k)
        {
            UInt32 a = strip.indices[k], b = strip.indices[k + 1], c = strip.indices[k + 2];
            if (a == b || b == c || a == c)
                continue;
            if (k % 2 != 0)
                std::swap(b, c);
            fromStrip.insert(Canonical(a, b, c));
        }
        EXPECT_TRUE(fromStrip == fromList);
        // Cached: the same storage next time.
        EXPECT_EQ(strip.indices, GetPatchIndexStrip(mask).indices);
    }
}

TEST(PatchIndexStrips, StitchedEdgesSkipTheirOddVertices)
{
    // Edge e: the vertices along it and the mask bit that marks it full.
    struct Edge
    {
        int bit;
        int i0, j0, di, dj;
    };
    const Edge edges[4] = { { 1, 0, 0, 0, 1 }, { 2, 16, 0, 0, 1 }, { 4, 0, 16, 1, 0 }, { 8, 0, 0, 1, 0 } };
    for (int mask = 0; mask < 16; ++mask)
    {
        const PatchIndexStrip strip = GetPatchIndexStrip(mask);
        const std::set<UInt32> used(strip.indices, strip.indices + strip.length);
        for (const Edge& e : edges)
            for (int s = 0; s <= 16; ++s)
            {
                const UInt32 vertex = UInt32(17 * (e.i0 + e.di * s) + e.j0 + e.dj * s);
                const bool full = (mask & e.bit) != 0;
                // Corner vertices belong to both edges; an odd vertex of a full edge is used.
                const bool expected = full || s % 2 == 0;
                EXPECT_EQ(expected, used.count(vertex) != 0) << "mask " << mask << " bit " << e.bit << " step " << s;
            }
    }
}
}  // namespace PatchIndexStripsTests

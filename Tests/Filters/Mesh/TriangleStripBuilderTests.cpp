// Triangle lists as one strip: exact strips of small lists (seeds, the three attempts and their
// ties, the winding fix and the joiner), refusals, and on random grids and closed meshes a strip
// that gives back exactly the input's faces with their windings; the rank radix sort against
// std::stable_sort; the chunked buffer.
#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <map>
#include <numeric>
#include <random>
#include <vector>
#include "Runtime/Filters/Mesh/ChunkedIntBuffer.h"
#include "Runtime/Filters/Mesh/RankRadixSort.h"
#include "Runtime/Filters/Mesh/StripBuilder.h"
#include "Runtime/Filters/Mesh/TriangleStripBuilder.h"
#include "Runtime/Geometry/TriangleStrips.h"

namespace
{
typedef std::array<UInt32, 3> Triangle;

// The rotation of a triangle that starts at its smallest index: equal for equal windings.
Triangle Canonical(UInt32 a, UInt32 b, UInt32 c)
{
    Triangle t = { a, b, c };
    while (t[0] != std::min({ a, b, c }))
        t = { t[1], t[2], t[0] };
    return t;
}

// The non-degenerate triangles of a list, sorted.
std::vector<Triangle> SortedTriangles(const std::vector<UInt32>& list)
{
    std::vector<Triangle> out;
    for (size_t i = 0; i + 2 < list.size(); i += 3)
        if (list[i] != list[i + 1] && list[i + 1] != list[i + 2] && list[i] != list[i + 2])
            out.push_back(Canonical(list[i], list[i + 1], list[i + 2]));
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<UInt32> StripAsList(const UInt32* strip, UInt32 length)
{
    std::vector<UInt32> list(size_t(CountTrianglesInStrip(strip, int(length))) * 3);
    Destripify(strip, int(length), list.data());
    return list;
}

std::vector<UInt32> Strip(const std::vector<UInt32>& list, bool& ok)
{
    dynamic_array<UInt32> strip;
    ok = BuildTriangleStrip(list.data(), UInt32(list.size()), strip);
    return std::vector<UInt32>(strip.begin(), strip.end());
}

// Any face order and any rotation of each face.
std::vector<UInt32> Shuffled(const std::vector<UInt32>& list, std::mt19937& random)
{
    std::vector<Triangle> faces;
    for (size_t i = 0; i < list.size(); i += 3)
        faces.push_back({ list[i], list[i + 1], list[i + 2] });
    std::shuffle(faces.begin(), faces.end(), random);
    std::vector<UInt32> out;
    for (Triangle t : faces)
    {
        for (UInt32 r = random() % 3; r > 0; --r)
            t = { t[1], t[2], t[0] };
        out.insert(out.end(), t.begin(), t.end());
    }
    return out;
}

// A w x h grid of quads, each split along a random diagonal, wound counter-clockwise.
std::vector<UInt32> Grid(UInt32 w, UInt32 h, std::mt19937& random)
{
    std::vector<UInt32> list;
    for (UInt32 y = 0; y < h; ++y)
        for (UInt32 x = 0; x < w; ++x)
        {
            const UInt32 a = y * (w + 1) + x, b = a + 1, c = a + w + 1, d = c + 1;
            if (random() % 2)
                list.insert(list.end(), { a, b, d, a, d, c });
            else
                list.insert(list.end(), { a, b, c, c, b, d });
        }
    return list;
}

// The surface of an n x n x n block of cubes: six grids whose border vertices are shared, so
// that every edge belongs to exactly two faces of opposite directions.
std::vector<UInt32> ClosedBox(UInt32 n, std::mt19937& random)
{
    std::map<std::array<UInt32, 3>, UInt32> ids;
    auto id = [&](UInt32 x, UInt32 y, UInt32 z) {
        const auto found = ids.emplace(std::array<UInt32, 3>{ x, y, z }, UInt32(ids.size()));
        return found.first->second;
    };
    std::vector<UInt32> list;
    for (int axis = 0; axis < 3; ++axis)
        for (UInt32 side = 0; side < 2; ++side)
            for (UInt32 u = 0; u < n; ++u)
                for (UInt32 v = 0; v < n; ++v)
                {
                    auto corner = [&](UInt32 du, UInt32 dv) {
                        std::array<UInt32, 3> p;
                        p[size_t(axis)] = side * n;
                        p[size_t((axis + 1) % 3)] = u + du;
                        p[size_t((axis + 2) % 3)] = v + dv;
                        return id(p[0], p[1], p[2]);
                    };
                    UInt32 a = corner(0, 0), b = corner(1, 0), c = corner(0, 1), d = corner(1, 1);
                    if (side == 1)
                        std::swap(b, c);  // the far side faces the other way
                    if (random() % 2)
                        list.insert(list.end(), { a, b, d, a, d, c });
                    else
                        list.insert(list.end(), { a, b, c, c, b, d });
                }
    return list;
}
}

TEST(StripBuilder, SmallListsGiveTheirExactStrips)
{
    struct Case
    {
        const char* name;
        std::vector<UInt32> list;
        std::vector<UInt32> strip;
    };
    const Case cases[] = {
        // All three attempts are one face long: the first, (V0, V1), wins and the winding fix swaps.
        { "one triangle", { 7, 8, 9 }, { 9, 7, 8 } },
        // Attempts 1 and 3 both cover the quad; the first is kept.
        { "two faces over a shared edge", { 0, 1, 2, 2, 1, 3 }, { 3, 2, 1, 0 } },
        { "two faces without a shared edge", { 0, 1, 2, 3, 4, 5 }, { 2, 0, 1, 1, 5, 5, 5, 3, 4 } },
        // The edge {1, 2} runs the same way in both: the walk stops there, two strips are joined.
        { "a neighbour wound against the strip", { 0, 1, 2, 1, 2, 3 }, { 2, 0, 1, 1, 3, 3, 3, 1, 2 } },
        // The lone face (no neighbours) seeds first, then the quad's face 0 before face 1.
        { "fewest neighbours first", { 0, 1, 2, 2, 1, 3, 5, 6, 7 }, { 7, 5, 6, 6, 3, 3, 3, 2, 1, 0 } },
        // Trailing indices that make no face are ignored.
        { "a partial face at the end", { 4, 5, 6, 1, 2 }, { 6, 4, 5 } },
    };
    for (const Case& c : cases)
    {
        bool ok = false;
        const std::vector<UInt32> strip = Strip(c.list, ok);
        ASSERT_TRUE(ok) << c.name;
        EXPECT_EQ(c.strip, strip) << c.name;
        std::vector<UInt32> whole(c.list.begin(), c.list.begin() + (c.list.size() / 3) * 3);
        EXPECT_EQ(SortedTriangles(whole), SortedTriangles(StripAsList(strip.data(), UInt32(strip.size())))) << c.name;
    }
}

TEST(StripBuilder, RefusalsLeaveTheOutputEmpty)
{
    struct Case
    {
        const char* name;
        std::vector<UInt32> list;
    };
    const Case cases[] = {
        { "no indices", {} },
        { "one index", { 3 } },
        { "two indices", { 3, 4 } },
        { "three faces on one edge", { 0, 1, 2, 1, 0, 3, 0, 1, 4 } },
        { "a degenerate face's doubled edge with a third face", { 0, 1, 2, 2, 2, 3, 2, 1, 3 } },
    };
    for (const Case& c : cases)
    {
        dynamic_array<UInt32> strip;
        strip.push_back(99);
        EXPECT_FALSE(BuildTriangleStrip(c.list.data(), UInt32(c.list.size()), strip)) << c.name;
        EXPECT_EQ(0u, strip.size()) << c.name;
    }
    StripBuilder unbuilt;
    StripBuilderResult result;
    EXPECT_FALSE(unbuilt.Compute(result));

    // A degenerate face alone builds and leaves no triangle in the strip.
    bool ok = false;
    const std::vector<UInt32> strip = Strip({ 0, 1, 2, 5, 5, 6 }, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(SortedTriangles({ 0, 1, 2 }), SortedTriangles(StripAsList(strip.data(), UInt32(strip.size()))));
}

TEST(StripBuilder, RandomGridsAndClosedMeshesComeBackFaceForFace)
{
    std::mt19937 random(20261215);
    for (int round = 0; round < 40; ++round)
    {
        std::vector<UInt32> list;
        if (round % 2 == 0)
            list = Grid(1 + random() % 12, 1 + random() % 12, random);
        else
            list = ClosedBox(1 + random() % 5, random);
        if (round >= 4)
            list = Shuffled(list, random);
        bool ok = false;
        const std::vector<UInt32> strip = Strip(list, ok);
        ASSERT_TRUE(ok) << round;
        EXPECT_EQ(SortedTriangles(list), SortedTriangles(StripAsList(strip.data(), UInt32(strip.size())))) << round;
        // Every face is in the strip once: at most two indices per face plus the joins.
        EXPECT_LE(strip.size(), list.size() + list.size() / 3 * 2) << round;
    }
    // A row of quads in order walks through as one strip of two indices per face.
    std::vector<UInt32> row;
    for (UInt32 i = 0; i < 6; ++i)
        row.insert(row.end(), { 2 * i, 2 * i + 1, 2 * i + 2, 2 * i + 2, 2 * i + 1, 2 * i + 3 });
    bool ok = false;
    const std::vector<UInt32> strip = Strip(row, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(14u, strip.size());
    EXPECT_EQ(SortedTriangles(row), SortedTriangles(StripAsList(strip.data(), UInt32(strip.size()))));
}

TEST(RankRadixSort, RanksMatchStableSortAlsoWhenChained)
{
    std::mt19937 random(7);
    struct Case { const char* name; bool isSigned; UInt32 range; };
    // Small ranges give ties and skipped byte passes; full ranges give negative signed keys.
    const Case cases[] = { { "unsigned full", false, 0 }, { "signed full", true, 0 }, { "unsigned small", false, 300 },
                           { "signed small", true, 5 } };
    for (const Case& c : cases)
        for (UInt32 count : { 1u, 2u, 17u, 1000u, 70000u })
        {
            std::vector<UInt32> columns[3];
            for (std::vector<UInt32>& column : columns)
                for (UInt32 i = 0; i < count; ++i)
                {
                    const UInt32 v = c.range == 0 ? UInt32(random()) : UInt32(random() % c.range);
                    // Small signed keys straddle zero.
                    column.push_back(c.isSigned && c.range != 0 ? UInt32(SInt32(v) - SInt32(c.range / 2)) : v);
                }
            auto less = [&](UInt32 a, UInt32 b) { return c.isSigned ? SInt32(a) < SInt32(b) : a < b; };

            RankRadixSort sorter;
            ASSERT_TRUE(sorter.Sort(columns[0].data(), count, c.isSigned));
            std::vector<UInt32> expected(count);
            std::iota(expected.begin(), expected.end(), 0u);
            std::stable_sort(expected.begin(), expected.end(), [&](UInt32 a, UInt32 b) { return less(columns[0][a], columns[0][b]); });
            EXPECT_EQ(expected, std::vector<UInt32>(sorter.GetRanks(), sorter.GetRanks() + count)) << c.name << " " << count;

            // Chained: ordered by the last column, then the middle one, then the first.
            ASSERT_TRUE(sorter.Sort(columns[1].data(), count, c.isSigned));
            ASSERT_TRUE(sorter.Sort(columns[2].data(), count, c.isSigned));
            std::iota(expected.begin(), expected.end(), 0u);
            std::stable_sort(expected.begin(), expected.end(), [&](UInt32 a, UInt32 b) {
                for (int k = 2; k >= 0; --k)
                    if (columns[k][a] != columns[k][b])
                        return less(columns[k][a], columns[k][b]);
                return false;
            });
            EXPECT_EQ(expected, std::vector<UInt32>(sorter.GetRanks(), sorter.GetRanks() + count)) << c.name << " chained " << count;
        }
    // Keys of another count start from the identity ranks, not from ranks past their end.
    RankRadixSort sorter;
    const UInt32 five[] = { 5, 4, 3, 2, 1 };
    ASSERT_TRUE(sorter.Sort(five, 5, false));
    const UInt32 three[] = { 1, 0, 2 };
    ASSERT_TRUE(sorter.Sort(three, 3, false));
    EXPECT_EQ((std::vector<UInt32>{ 1, 0, 2 }), std::vector<UInt32>(sorter.GetRanks(), sorter.GetRanks() + 3));
}

TEST(ChunkedIntBuffer, CollapseGivesEveryValueInAppendOrderAcrossChunks)
{
    ChunkedIntBuffer buffer;
    ASSERT_TRUE(buffer.Init());
    EXPECT_EQ(nullptr, buffer.Collapse());
    // 1024 values fill the first chunk; the next ones go to chunks of 8192 and 16384 bytes.
    for (UInt32 i = 0; i < 5000; ++i)
        buffer.Append(i * 3).Append(i * 3 + 1);
    EXPECT_FALSE(buffer.Failed());
    ASSERT_EQ(10000u, buffer.GetCount());
    const UInt32* all = buffer.Collapse();
    ASSERT_NE(nullptr, all);
    for (UInt32 i = 0; i < 5000; ++i)
    {
        ASSERT_EQ(i * 3, all[2 * i]) << i;
        ASSERT_EQ(i * 3 + 1, all[2 * i + 1]) << i;
    }
    ChunkedIntBuffer uninitialised;
    uninitialised.Append(1);
    EXPECT_TRUE(uninitialised.Failed());
}

// Strips built from triangle lists: shared edges only, windings kept, one strip or none.
#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <random>
#include <vector>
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

std::vector<Triangle> SortedTriangles(const std::vector<UInt32>& list)
{
    std::vector<Triangle> out;
    for (size_t i = 0; i + 2 < list.size(); i += 3)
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

// A row of quads, top vertex 2i over bottom vertex 2i + 1, wound counter-clockwise.
std::vector<UInt32> QuadRow(UInt32 quads)
{
    std::vector<UInt32> list;
    for (UInt32 i = 0; i < quads; ++i)
    {
        const UInt32 t0 = 2 * i, b0 = 2 * i + 1, t1 = 2 * i + 2, b1 = 2 * i + 3;
        list.insert(list.end(), { t0, b0, t1, t1, b0, b1 });
    }
    return list;
}
}

TEST(TriangleStripBuilder, OneStripCoversARowOfQuadsWithItsWindings)
{
    std::mt19937 random(11);
    for (int round = 0; round < 5; ++round)
    {
        std::vector<UInt32> list = QuadRow(6);
        if (round != 0)
        {
            // Any triangle order and any rotation of each triangle.
            std::vector<Triangle> triangles;
            for (size_t i = 0; i < list.size(); i += 3)
                triangles.push_back({ list[i], list[i + 1], list[i + 2] });
            std::shuffle(triangles.begin(), triangles.end(), random);
            list.clear();
            for (Triangle t : triangles)
            {
                for (UInt32 r = random() % 3; r > 0; --r)
                    t = { t[1], t[2], t[0] };
                list.insert(list.end(), t.begin(), t.end());
            }
        }
        dynamic_array<UInt32> strip;
        ASSERT_TRUE(BuildTriangleStrip(list.data(), UInt32(list.size()), strip)) << round;
        EXPECT_EQ(14u, strip.size());
        EXPECT_EQ(strip.size(), strip.capacity());
        EXPECT_EQ(SortedTriangles(list), SortedTriangles(StripAsList(strip.data(), UInt32(strip.size())))) << round;
    }
}

TEST(TriangleStripBuilder, PiecesWithoutASharedEdgeStayApart)
{
    struct Case
    {
        const char* name;
        std::vector<UInt16> list;
        UInt32 strips;
    };
    const Case cases[] = {
        { "two separate quads", { 0, 1, 2, 2, 1, 3, 10, 11, 12, 12, 11, 13 }, 2 },
        { "two triangles sharing one vertex", { 0, 1, 2, 2, 3, 4 }, 2 },
        { "an edge shared with opposite windings", { 0, 1, 2, 1, 2, 3 }, 2 },
        { "a degenerate triangle is left out", { 0, 1, 2, 2, 2, 3, 2, 1, 3 }, 1 },
        { "no triangles", {}, 0 },
    };
    for (const Case& c : cases)
    {
        TriangleStripBuilder builder;
        ASSERT_TRUE(builder.Init(UInt32(c.list.size() / 3), nullptr, c.list.data())) << c.name;
        UInt32 count = 99;
        const UInt32* lengths = nullptr;
        const UInt32* indices = nullptr;
        ASSERT_TRUE(builder.BuildStrips(count, lengths, indices)) << c.name;
        EXPECT_EQ(c.strips, count) << c.name;
        // Every strip turned back into a list gives input triangles with their windings.
        std::vector<UInt32> all, input;
        for (UInt32 s = 0, offset = 0; s < count; offset += lengths[s], ++s)
        {
            const std::vector<UInt32> part = StripAsList(indices + offset, lengths[s]);
            all.insert(all.end(), part.begin(), part.end());
        }
        for (size_t i = 0; i < c.list.size(); i += 3)
            if (c.list[i] != c.list[i + 1] && c.list[i + 1] != c.list[i + 2] && c.list[i] != c.list[i + 2])
                input.insert(input.end(), { c.list[i], c.list[i + 1], c.list[i + 2] });
        EXPECT_EQ(SortedTriangles(input), SortedTriangles(all)) << c.name;
    }
}

TEST(TriangleStripBuilder, BuildTriangleStripRefusesAllButOneStrip)
{
    dynamic_array<UInt32> strip;
    strip.push_back(7);
    const UInt32 apart[] = { 0, 1, 2, 3, 4, 5 };
    EXPECT_FALSE(BuildTriangleStrip(apart, 6, strip));
    EXPECT_EQ(0u, strip.size());
    strip.push_back(7);
    EXPECT_FALSE(BuildTriangleStrip(apart, 0, strip));
    EXPECT_EQ(0u, strip.size());
    const UInt32 one[] = { 4, 5, 6 };
    ASSERT_TRUE(BuildTriangleStrip(one, 3, strip));
    EXPECT_EQ(SortedTriangles({ 4, 5, 6 }), SortedTriangles(StripAsList(strip.data(), UInt32(strip.size()))));
    // A builder that was never set up has no strips.
    TriangleStripBuilder unset;
    UInt32 count = 0;
    const UInt32* lengths = nullptr;
    const UInt32* indices = nullptr;
    EXPECT_FALSE(unset.BuildStrips(count, lengths, indices));
}

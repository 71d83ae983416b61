// Vertex welding, against hand-made cases and an independent weld over std::map.
#include <gtest/gtest.h>
#include <array>
#include <map>
#include <random>
#include <tuple>
#include <vector>
#include "Runtime/Filters/Mesh/MergeEqualVertices.h"

namespace
{
// Checks that vertices equal in position, and in bone influences when these are passed, are welded
// into one, with the indices rewritten and a remap table filled. Small cases spell out the
// expected arrays, and a random case compares against a map keyed by position and bone.
// Expectations live in std::vector, while the weld edits dynamic_array in place, so Array and
// Vector convert between the two. The returned bool follows the outcome: true when the vertex
// count drops, false when nothing merges or the input is refused.
template<class T>
dynamic_array<T> Array(const std::vector<T>& values)
{
    dynamic_array<T> a;
    a.assign(values.data(), values.data() + values.size());
    return a;
}

template<class T>
std::vector<T> Vector(const dynamic_array<T>& a)
{
    return std::vector<T>(a.begin(), a.end());
}

// Fills slots 0 and 1 only. Arguments left out give weight 0 on bone 0, so Influence(1, 4) binds a
// vertex wholly to bone 4.
BoneInfluence Influence(float w0, int b0, float w1 = 0, int b1 = 0)
{
    BoneInfluence i;
    i.weight[0] = w0;
    i.boneIndex[0] = b0;
    i.weight[1] = w1;
    i.boneIndex[1] = b1;
    return i;
}
}

TEST(MergeEqualVertices, UniqueVerticesStayUntouched)
{
    const std::vector<Vector3f> positions = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1) };
    const std::vector<UInt16> triangles = { 0, 1, 2, 2, 1, 3 };
    dynamic_array<Vector3f> vertices = Array(positions);
    dynamic_array<UInt16> indices = Array(triangles), remap;
    EXPECT_FALSE(MergeEqualVerticesByPosition(vertices, indices, remap));
    EXPECT_EQ(4u, vertices.size());
    EXPECT_EQ(triangles, Vector(indices));
    // The remap is filled even when nothing merges; it is then the identity.
    EXPECT_EQ((std::vector<UInt16>{ 0, 1, 2, 3 }), Vector(remap));
}

TEST(MergeEqualVertices, BoneInfluencesKeepOrMergeVertices)
{
    const Vector3f p(1, 2, 3), q(4, 5, 6);
    struct Case
    {
        const char* name;
        BoneInfluence second;
        bool merged;
    };
    // Each row is the influence of vertex 2, which shares position p with vertex 0 (0.5 on bone 3,
    // 0.5 on bone 1). A weight difference of about 0.0000005 still merges and one of 0.00001 does
    // not, so the tolerance must stay between the two.
    const Case cases[] = {
        { "other bone index", Influence(1, 4), false },
        { "weight within 0.000001", Influence(0.5000005f, 3, 0.4999995f, 1), true },
        { "weight 0.00001 apart", Influence(0.50001f, 3, 0.49999f, 1), false },
        { "identical", Influence(0.5f, 3, 0.5f, 1), true },
    };
    for (const Case& c : cases)
    {
        dynamic_array<Vector3f> vertices = Array(std::vector<Vector3f>{ p, q, p });
        dynamic_array<BoneInfluence> influences = Array(std::vector<BoneInfluence>{ Influence(0.5f, 3, 0.5f, 1), Influence(1, 0), c.second });
        // The indices run backwards so that a rewrite shows: through the remap 0 1 0, the list 2 1
        // 0 becomes 0 1 0, while an unmerged mesh keeps 2 1 0.
        dynamic_array<UInt16> indices = Array(std::vector<UInt16>{ 2, 1, 0 }), remap;
        EXPECT_EQ(c.merged, MergeEqualVertices(vertices, &influences, indices, remap)) << c.name;
        if (c.merged)
        {
            EXPECT_EQ(2u, vertices.size()) << c.name;
            EXPECT_EQ(2u, influences.size()) << c.name;
            EXPECT_EQ((std::vector<UInt16>{ 0, 1, 0 }), Vector(indices)) << c.name;
            EXPECT_EQ((std::vector<UInt16>{ 0, 1, 0 }), Vector(remap)) << c.name;
        }
        else
        {
            EXPECT_EQ(3u, vertices.size()) << c.name;
            EXPECT_EQ((std::vector<UInt16>{ 2, 1, 0 }), Vector(indices)) << c.name;
        }
    }
    // Without influences the same positions merge.
    dynamic_array<Vector3f> vertices = Array(std::vector<Vector3f>{ p, q, p });
    dynamic_array<UInt16> indices = Array(std::vector<UInt16>{ 2, 1, 0 }), remap;
    EXPECT_TRUE(MergeEqualVerticesByPosition(vertices, indices, remap));
    EXPECT_EQ((std::vector<UInt16>{ 0, 1, 0 }), Vector(indices));
}

TEST(MergeEqualVertices, EqualsAnIndependentWeld)
{
    // The fixed seed makes a failing round repeatable with the same standard library.
    std::mt19937 random(1234);
    // 21 values on each of three axes and 2 bones give at most 21 * 21 * 21 * 2 = 18522 distinct
    // keys, so welded vertex numbers fit UInt16 in every round.
    std::uniform_int_distribution<int> coordinate(0, 20), bone(0, 1);
    for (int round = 0; round < 4; ++round)
    {
        // Rounds 0 to 2 use 500, 3500 and 6500 vertices. Round 3 uses 65536, the most that 16-bit
        // indices can address (0 to 65535), and has to contain duplicates because there are fewer
        // distinct keys than vertices.
        const size_t count = round == 3 ? 65536 : 500 + round * 3000;
        std::vector<Vector3f> positions(count);
        std::vector<BoneInfluence> weights(count);
        for (size_t i = 0; i < count; ++i)
        {
            // Multiples of 0.25, 0.5 and 1 are exact in binary floating point, so equal
            // coordinates have equal keys in the map and no near misses arise that a tolerance
            // could judge differently.
            positions[i] = Vector3f(coordinate(random) * 0.25f, coordinate(random) * 0.5f - 3, float(coordinate(random)));
            weights[i] = Influence(1, bone(random));
        }
        std::vector<UInt16> triangles(count * 3 / 2);
        std::uniform_int_distribution<int> vertex(0, int(count) - 1);
        for (UInt16& t : triangles)
            t = UInt16(vertex(random));

        // Independent weld: first occurrence of each (position, bone) keeps its place.
        std::map<std::tuple<float, float, float, int>, UInt16> seen;
        std::vector<Vector3f> expectedVertices;
        std::vector<UInt16> expectedRemap(count);
        for (size_t i = 0; i < count; ++i)
        {
            // The bone index alone stands for the influence here, since all weights are 1 on slot
            // 0 and the second slot is the same for all vertices.
            const auto key = std::make_tuple(positions[i].x, positions[i].y, positions[i].z, weights[i].boneIndex[0]);
            auto found = seen.find(key);
            if (found == seen.end())
            {
                // The new number is the size before push_back, so the first key gets 0. Swapping
                // the two steps would shift all numbers by one.
                found = seen.emplace(key, UInt16(expectedVertices.size())).first;
                expectedVertices.push_back(positions[i]);
            }
            expectedRemap[i] = found->second;
        }

        dynamic_array<Vector3f> vertices = Array(positions);
        dynamic_array<BoneInfluence> influences = Array(weights);
        dynamic_array<UInt16> indices = Array(triangles), remap;
        // ASSERT rather than EXPECT: the loops below index the results by the expected sizes and
        // must not run on after a mismatch.
        ASSERT_EQ(expectedVertices.size() != count, MergeEqualVertices(vertices, &influences, indices, remap));
        ASSERT_EQ(expectedVertices.size(), vertices.size());
        for (size_t i = 0; i < expectedVertices.size(); ++i)
            ASSERT_EQ(expectedVertices[i], vertices[i]) << i;
        EXPECT_EQ(expectedRemap, Vector(remap));
        for (size_t i = 0; i < triangles.size(); ++i)
            ASSERT_EQ(expectedRemap[triangles[i]], indices[i]);
    }
}

TEST(MergeEqualVertices, RefusesInputThatSixteenBitIndicesCannotHold)
{
    // Both vertices are equal, so they would be welded if the input were not refused; an unchanged
    // count of 2 therefore proves the refusal.
    dynamic_array<Vector3f> vertices = Array(std::vector<Vector3f>{ Vector3f(0, 0, 0), Vector3f(0, 0, 0) });
    dynamic_array<UInt16> indices = Array(std::vector<UInt16>{ 0, 1, 2 }), remap;
    // An index past the vertex array.
    EXPECT_FALSE(MergeEqualVerticesByPosition(vertices, indices, remap));
    EXPECT_EQ(2u, vertices.size());
    EXPECT_EQ((std::vector<UInt16>{ 0, 1, 2 }), Vector(indices));
    // Influences of another count.
    indices = Array(std::vector<UInt16>{ 0, 1 });
    // The indices are valid again, which leaves one influence for two vertices as the reason to
    // refuse.
    dynamic_array<BoneInfluence> influences = Array(std::vector<BoneInfluence>{ Influence(1, 0) });
    EXPECT_FALSE(MergeEqualVertices(vertices, &influences, indices, remap));
    EXPECT_EQ(2u, vertices.size());
    // More vertices than 16-bit indices reach.
    dynamic_array<Vector3f> many;
    // One more than the 65536 vertices that the random test welds.
    many.resize_initialized(65537);
    EXPECT_FALSE(MergeEqualVerticesByPosition(many, indices, remap));
    EXPECT_EQ(65537u, many.size());
    // None of the three refused calls has put anything into the remap.
    EXPECT_EQ(0u, remap.size());
}

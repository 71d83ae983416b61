// The crowd's spatial hash, the corridor's list merges and corner pruning, and the wall cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "Runtime/NavMesh/PathFinding/CrowdBoundary.h"
#include "Runtime/NavMesh/PathFinding/CrowdCorridor.h"
#include "Runtime/NavMesh/PathFinding/CrowdProximityHash.h"
#include "Tests/NavMesh/NavMeshTestSupport.h"

namespace
{
struct HashDeleter
{
    void operator()(CrowdProximityHash* h) const { CrowdProximityHash::Destroy(h); }
};
typedef std::unique_ptr<CrowdProximityHash, HashDeleter> HashPtr;
}

TEST(CrowdProximityHash, FindsExactlyTheBruteForceNeighboursOnSeededCrowds)
{
    for (unsigned seed : {1u, 7u, 42u})
    {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> coord(-30.0f, 30.0f);
        const int count = 200;
        const float radius = 0.5f;
        std::vector<float> xs(count), zs(count);
        for (int i = 0; i < count; ++i)
        {
            xs[i] = coord(rng);
            zs[i] = coord(rng);
        }
        HashPtr hash(CrowdProximityHash::Create());
        ASSERT_TRUE(hash->Init(4 * count));
        hash->Clear(2.0f * radius, 2.0f * radius);
        for (int i = 0; i < count; ++i)
            hash->AddItem(uint16_t(i), xs[i] - radius, zs[i] - radius, xs[i] + radius, zs[i] + radius);
        for (int i = 0; i < count; ++i)
        {
            // Query box of the same size; every item whose box overlaps is a candidate.
            uint16_t ids[64];
            const int n = hash->QueryItems(xs[i] - radius, zs[i] - radius, xs[i] + radius, zs[i] + radius, ids, 64);
            std::vector<int> found(ids, ids + n);
            std::sort(found.begin(), found.end());
            ASSERT_TRUE(std::adjacent_find(found.begin(), found.end()) == found.end());
            // Every agent within 2 radii (boxes overlap) is found.
            for (int j = 0; j < count; ++j)
            {
                const float dx = xs[j] - xs[i], dz = zs[j] - zs[i];
                if (dx * dx + dz * dz <= (2 * radius) * (2 * radius))
                {
                    EXPECT_TRUE(std::binary_search(found.begin(), found.end(), j)) << seed << " " << i << " " << j;
                }
            }
            // And nothing beyond the cells the box covers (two cells per axis at most).
            for (int j : found)
            {
                EXPECT_LE(std::fabs(xs[j] - xs[i]), 4 * radius + 1e-4f);
                EXPECT_LE(std::fabs(zs[j] - zs[i]), 4 * radius + 1e-4f);
            }
        }
    }
}

TEST(CrowdProximityHash, OutsideRangeDuplicatesAndFullPool)
{
    HashPtr hash(CrowdProximityHash::Create());
    ASSERT_TRUE(hash->Init(3));
    EXPECT_EQ(4, hash->GetBucketCount());
    hash->Clear(1.0f, 1.0f);
    uint16_t ids[8];
    EXPECT_EQ(0, hash->QueryItems(-1, -1, 1, 1, ids, 8));
    // Two cells: returned once.
    hash->AddItem(5, 0.5f, 0.5f, 1.5f, 0.7f);
    EXPECT_EQ(2, hash->GetPoolHead());
    ASSERT_EQ(1, hash->QueryItems(0, 0, 2, 1, ids, 8));
    EXPECT_EQ(5, ids[0]);
    // Outside the occupied cell range.
    EXPECT_EQ(0, hash->QueryItems(10, 10, 12, 12, ids, 8));
    // The pool holds one more item; the rest of a second item is dropped.
    hash->AddItem(6, 3.5f, 0.5f, 4.5f, 0.5f);
    EXPECT_EQ(3, hash->GetPoolHead());
    EXPECT_EQ(1, hash->QueryItems(3, 0, 3.9f, 0.9f, ids, 8));
    EXPECT_EQ(0, hash->QueryItems(4, 0, 4.9f, 0.9f, ids, 8));
    // Capacity stops the query; not-a-number boxes do not crash.
    EXPECT_EQ(1, hash->QueryItems(0, 0, 5, 1, ids, 1));
    hash->QueryItems(NAN, NAN, NAN, NAN, ids, 8);
    hash->AddItem(7, NAN, 0, NAN, 0);
    EXPECT_FALSE(hash->Init(0));
}

TEST(CrowdCorridorSplice, MergesAtTheFurthestCommonPolygon)
{
    struct Case
    {
        const char* name;
        int op;     // 0 visited at start, 1 visited at end, 2 shortcut at start
        std::vector<PolygonRef> list;
        int capacity;
        std::vector<PolygonRef> other;
        std::vector<PolygonRef> expected;
    };
    const Case cases[] = {
        // Moved forward from 1 over 2 into 5: the visited polygons from the common one reversed in front.
        {"start forward", 0, {1, 2, 3, 4}, 8, {1, 2, 5}, {5, 2, 3, 4}},
        {"start common is last of corridor", 0, {1, 2, 3}, 8, {3, 7}, {7, 3}},
        {"start no common", 0, {1, 2, 3}, 8, {8, 9}, {1, 2, 3}},
        {"start capacity keeps the front", 0, {1, 2, 3, 4}, 4, {1, 6, 7, 8}, {8, 7, 6, 1}},
        {"end extends", 1, {1, 2, 3}, 8, {3, 4, 5}, {1, 2, 3, 4, 5}},
        {"end replaces after first common", 1, {1, 2, 3}, 8, {2, 6}, {1, 2, 6}},
        {"end capacity", 1, {1, 2, 3}, 4, {3, 4, 5}, {1, 2, 3, 4}},
        {"end no common", 1, {1, 2}, 8, {7}, {1, 2}},
        {"shortcut replaces the front", 2, {1, 2, 3, 4, 5}, 8, {1, 9, 4}, {1, 9, 4, 5}},
        {"shortcut common at its start is no change", 2, {1, 2, 3}, 8, {3, 1}, {1, 2, 3}},
    };
    for (const Case& c : cases)
    {
        std::vector<PolygonRef> list = c.list;
        list.resize(size_t(std::max<int>(c.capacity, int(list.size()))));
        const int len = int(c.list.size());
        int n = 0;
        if (c.op == 0)
            n = SpliceVisitedAtStart(list.data(), len, c.capacity, c.other.data(), int(c.other.size()));
        else if (c.op == 1)
            n = SpliceVisitedAtEnd(list.data(), len, c.capacity, c.other.data(), int(c.other.size()));
        else
            n = SpliceShortcutAtStart(list.data(), len, c.capacity, c.other.data(), int(c.other.size()));
        list.resize(size_t(n));
        EXPECT_EQ(c.expected, list) << c.name;
    }
}

namespace
{
struct CorridorFixture
{
    NavTileSetPtr set;
    NavQueryPtr query;
    CrowdCorridor corridor;
    NavMeshQueryFilter filter;

    explicit CorridorFixture(const NavTileDesc& tile)
    {
        set = LoadNavTiles({tile});
        query = MakeNavQuery(*set);
        corridor.Clear();
        corridor.CreateStorage(set.get(), 256);
    }
    ~CorridorFixture() { corridor.ReleaseStorage(); }
    std::vector<PolygonRef> Polys() const { return std::vector<PolygonRef>(corridor.m_Polys, corridor.m_Polys + corridor.m_Length); }
};
}

TEST(CrowdCorridor, CornersFollowingAndOffMeshLinks)
{
    // A strip of 4 cells along x with an off-mesh link from cell 1 to cell 3.
    NavTileDesc tile = NavQuadGridTile({"####"}, 1.0f, Vector3f());
    NavTileOffMeshDesc link;
    link.start = Vector3f(1.5f, 0, 0.5f);
    link.end = Vector3f(3.5f, 0, 0.5f);
    link.radius = 0.2f;
    tile.offMeshLinks.push_back(link);
    CorridorFixture f(tile);
    const PolygonRef p0 = NavRef(*f.set, 0, 0), p1 = NavRef(*f.set, 0, 1), p2 = NavRef(*f.set, 0, 2), p3 = NavRef(*f.set, 0, 3);
    const PolygonRef l = NavRef(*f.set, 0, 4);

    // A first corner within 0.01 of the position is dropped: the target alone remains.
    f.corridor.Reset(p0, Vector3f(0.5f, 0, 0.5f));
    PolygonRef path[] = {p0, p1, p2};
    f.corridor.Assign(Vector3f(2.5f, 0, 0.5f), path, 3, false);
    Vector3f pts[4];
    unsigned char flags[4];
    PolygonRef refs[4];
    f.corridor.m_Position = Vector3f(0.5f, 0, 0.5f);
    int n = f.corridor.CollectCorners(pts, flags, refs, 4, f.query.get(), f.filter);
    ASSERT_EQ(1, n);
    EXPECT_TRUE(flags[0] & kCornerEnd);

    // Following across a border puts the new polygon in front and drops the ones behind.
    f.corridor.FollowPosition(Vector3f(1.5f, 0, 0.5f), f.query.get(), f.filter);
    EXPECT_EQ((std::vector<PolygonRef>{p1, p2}), f.Polys());
    EXPECT_NEAR(1.5f, f.corridor.m_Position.x, 1e-5f);
    f.corridor.FollowTarget(Vector3f(3.5f, 0, 0.5f), f.query.get(), f.filter);
    EXPECT_EQ((std::vector<PolygonRef>{p1, p2, p3}), f.Polys());
    EXPECT_NEAR(3.5f, f.corridor.m_Target.x, 1e-5f);

    // Off-mesh link: a first corner flagged off-mesh is never dropped, the corners after it are.
    PolygonRef linkPath[] = {p1, l, p3};
    f.corridor.Assign(Vector3f(3.5f, 0, 0.5f), linkPath, 3, false);
    f.corridor.m_Position = Vector3f(1.495f, 0, 0.5f);
    n = f.corridor.CollectCorners(pts, flags, refs, 4, f.query.get(), f.filter);
    ASSERT_EQ(1, n);
    EXPECT_TRUE(flags[0] & kCornerOffMesh);
    EXPECT_EQ(l, refs[0]);

    // Entering a link that is the last polygon, or not in the corridor, fails and changes nothing.
    Vector3f s, e;
    PolygonRef endsInLink[] = {p1, l};
    f.corridor.Assign(Vector3f(3.5f, 0, 0.5f), endsInLink, 2, false);
    EXPECT_FALSE(f.corridor.EnterOffMeshLink(l, f.query.get(), s, e));
    EXPECT_EQ((std::vector<PolygonRef>{p1, l}), f.Polys());
    f.corridor.Assign(Vector3f(3.5f, 0, 0.5f), path, 3, false);
    EXPECT_FALSE(f.corridor.EnterOffMeshLink(l, f.query.get(), s, e));
    EXPECT_EQ(3, f.corridor.m_Length);
    // Entering it in the middle drops what lies before the far side.
    f.corridor.Assign(Vector3f(3.5f, 0, 0.5f), linkPath, 3, false);
    ASSERT_TRUE(f.corridor.EnterOffMeshLink(l, f.query.get(), s, e));
    EXPECT_EQ((std::vector<PolygonRef>{p3}), f.Polys());
    EXPECT_NEAR(1.5f, s.x, 1e-5f);
    EXPECT_NEAR(3.5f, e.x, 1e-5f);
    EXPECT_EQ(e, f.corridor.m_Position);
}

TEST(CrowdBoundary, KeepsTheEightNearestWalls)
{
    // A long strip: every cell has walls on +z and -z, far more than 8 within range.
    CorridorFixture f(NavQuadGridTile({"##########"}, 1.0f, Vector3f()));
    CrowdBoundary b;
    b.Reset();
    EXPECT_EQ(3.4028235e38f, b.m_Center.x);
    const Vector3f pos(5.5f, 0, 0.3f);
    b.Refresh(NavRef(*f.set, 0, 5), pos, 6.0f, f.query.get(), f.filter);
    ASSERT_EQ(8, b.m_Count);
    for (int i = 1; i < b.m_Count; ++i)
        EXPECT_LE(b.m_Segments[i - 1].m_SqrDistance, b.m_Segments[i].m_SqrDistance);
    EXPECT_NEAR(0.09f, b.m_Segments[0].m_SqrDistance, 1e-5f);
    EXPECT_EQ(1, b.m_Segments[0].m_Wall);
    // Own cell 0.09 and 0.49, neighbours 0.34 and 0.74 twice, cells two away 2.34 twice; 2.74 falls off.
    const float expected[] = {0.09f, 0.34f, 0.34f, 0.49f, 0.74f, 0.74f, 2.34f, 2.34f};
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(expected[i], b.m_Segments[i].m_SqrDistance, 1e-4f) << i;
    b.Refresh(0, pos, 6.0f, f.query.get(), f.filter);
    EXPECT_EQ(0, b.m_Count);
}

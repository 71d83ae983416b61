// Corner paths and the two ray walks.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "Tests/NavMesh/NavMeshTestSupport.h"

namespace
{
// Checks corner paths over hand-built polygon paths and ray walks over single rows of cells. Each
// test draws a tile from text rows, loads it into slot 0 and queries it; cells are numbered row by
// row with '.' left out, and off-mesh links come after them. NavCornerPath turns such numbers into
// references, so the corner tests do not depend on the path search. The set is declared before the
// query, which points into it and must be destroyed first.
std::vector<PolygonRef> NavCornerPath(const NavMeshTileSet& set, std::initializer_list<int> polys)
{
    std::vector<PolygonRef> refs;
    for (int p : polys)
        refs.push_back(NavRef(set, 0, p));
    return refs;
}
} // namespace

TEST(NavCornerPath, StraightWindingAndOffMeshPaths)
{
    // Row 0: a corridor of four cells; its last cell turns up a column of three (an L).
    NavTileDesc d = NavQuadGridTile({"####", "...#", "...#"}, 1.0f, Vector3f());
    NavTileOffMeshDesc link;
    link.start = Vector3f(0.5f, 0, 0.5f);
    link.end = Vector3f(3.5f, 0, 2.5f);
    d.offMeshLinks.push_back(link);
    NavTileSetPtr set = LoadNavTiles({d});
    NavQueryPtr q = MakeNavQuery(*set);
    Vector3f corners[8];
    unsigned char flags[8];
    PolygonRef refs[8];
    int n = 0;

    const std::vector<PolygonRef> straight = NavCornerPath(*set, {0, 1, 2, 3});
    ASSERT_EQ(kNavMeshSuccess, q->BuildCornerPath(Vector3f(0.5f, 0, 0.5f), Vector3f(3.5f, 0, 0.5f), straight.data(), 4, corners, flags,
                                                  refs, &n, 8));
    // Nothing turns between start and end, so two corners are enough. A corner's reference is the
    // polygon the path enters there; the end has none, hence 0.
    ASSERT_EQ(2, n);
    EXPECT_EQ(kCornerStart, flags[0]);
    EXPECT_EQ(straight[0], refs[0]);
    EXPECT_EQ(kCornerEnd, flags[1]);
    EXPECT_EQ(0u, refs[1]);
    EXPECT_EQ(Vector3f(3.5f, 0, 0.5f), corners[1]);

    const std::vector<PolygonRef> bend = NavCornerPath(*set, {0, 1, 2, 3, 4, 5});
    ASSERT_EQ(kNavMeshSuccess, q->BuildCornerPath(Vector3f(0.5f, 0, 0.5f), Vector3f(3.5f, 0, 2.5f), bend.data(), 6, corners, flags,
                                                  refs, &n, 8));
    ASSERT_EQ(3, n);
    // The direct line from (0.5, 0.5) to (3.5, 2.5) would leave the L, so the path bends at the
    // inner corner, x 3 and z 1. A plain turn carries no flag.
    EXPECT_EQ(Vector3f(3, 0, 1), corners[1]);
    EXPECT_EQ(0, flags[1]);
    EXPECT_EQ(kCornerEnd, flags[2]);

    // Over the off-mesh link (polygon 6): its start is a corner with the link as reference.
    const std::vector<PolygonRef> hop = NavCornerPath(*set, {0, 6, 5});
    ASSERT_EQ(kNavMeshSuccess, q->BuildCornerPath(Vector3f(0.2f, 0, 0.2f), Vector3f(3.5f, 0, 2.8f), hop.data(), 3, corners, flags,
                                                  refs, &n, 8));
    // The four corners are the start at (0.2, 0.2), both ends of the link and the end at (3.5,
    // 2.8).
    ASSERT_EQ(4, n);
    EXPECT_EQ(kCornerOffMesh, flags[1]);
    EXPECT_EQ(hop[1], refs[1]);
    EXPECT_EQ(Vector3f(0.5f, 0, 0.5f), corners[1]);
    EXPECT_EQ(Vector3f(3.5f, 0, 2.5f), corners[2]);
    EXPECT_EQ(kCornerEnd, flags[3]);

    // A path with one polygon whose ends coincide: the end alone.
    const std::vector<PolygonRef> one = NavCornerPath(*set, {2});
    ASSERT_EQ(kNavMeshSuccess, q->BuildCornerPath(Vector3f(2.5f, 0, 0.5f), Vector3f(2.5f, 0, 0.5f), one.data(), 1, corners, flags,
                                                  refs, &n, 8));
    ASSERT_EQ(1, n);
    EXPECT_EQ(kCornerEnd, flags[0]);
    const PolygonRef none = 0;
    EXPECT_EQ(kNavMeshFailure | kNavMeshInvalidParam, q->BuildCornerPath(Vector3f(), Vector3f(), &none, 1, corners, flags, refs, &n, 8));
}

TEST(NavCornerPath, AFullOutputEndsWithTheBufferBit)
{
    // An S: along row 0, up at column 3, back along row 2, up at column 0, along row 4.
    NavTileDesc d = NavQuadGridTile({"####", "...#", "####", "#...", "####"}, 1.0f, Vector3f());
    NavTileSetPtr set = LoadNavTiles({d});
    NavQueryPtr q = MakeNavQuery(*set);
    const std::vector<PolygonRef> path = NavCornerPath(*set, {0, 1, 2, 3, 4, 8, 7, 6, 5, 9, 10, 11, 12, 13});
    Vector3f corners[8];
    unsigned char flags[8];
    PolygonRef refs[8];
    int n = 0;
    ASSERT_EQ(kNavMeshSuccess, q->BuildCornerPath(Vector3f(0.5f, 0, 0.5f), Vector3f(3.5f, 0, 2.5f), path.data(), 14, corners, flags,
                                                  refs, &n, 8));
    // Start, four turns and end: the turns lie at x 3 on both sides of row 1 and at x 1 on both
    // sides of row 3.
    ASSERT_EQ(6, n);
    EXPECT_EQ(Vector3f(3, 0, 1), corners[1]);
    EXPECT_EQ(Vector3f(3, 0, 2), corners[2]);
    EXPECT_EQ(Vector3f(1, 0, 3), corners[3]);
    EXPECT_EQ(Vector3f(1, 0, 4), corners[4]);
    EXPECT_EQ(kNavMeshSuccess | kNavMeshBufferTooSmall,
              q->BuildCornerPath(Vector3f(0.5f, 0, 0.5f), Vector3f(3.5f, 0, 2.5f), path.data(), 14, corners, flags, refs, &n, 4));
    EXPECT_EQ(4, n);
    // Room for four holds the start and three turns, so the last stored corner is a turn and must
    // not carry the end flag. The buffer bit beside success tells a caller that the path was cut.
    EXPECT_NE(kCornerEnd, flags[3]);
    EXPECT_EQ(kNavMeshSuccess | kNavMeshBufferTooSmall,
              q->BuildCornerPath(Vector3f(0.5f, 0, 0.5f), Vector3f(3.5f, 0, 2.5f), path.data(), 14, corners, flags, refs, &n, 1));
    EXPECT_EQ(1, n);
}

TEST(NavRays, CostRayEndsInsideAtWallsAndAtFilteredLayers)
{
    NavTileDesc d = NavQuadGridTile({"##A"}, 1.0f, Vector3f());
    d.polys[0].area = 3;
    NavTileSetPtr set = LoadNavTiles({d});
    NavQueryPtr q = MakeNavQuery(*set);
    NavMeshQueryFilter filter;
    filter.SetLayerCost(3, 2.5f);
    float t = -1, cost = -1;
    uint32_t blocking = 99;
    Vector3f normal(9, 9, 9);
    const PolygonRef start = NavRef(*set, 0, 0);
    const Vector3f a(0.2f, 0, 0.3f), b(0.7f, 0, 0.9f);
    ASSERT_EQ(kNavMeshSuccess, q->CastCostRay(start, a, b, filter, &t, &normal, &blocking, &cost));
    // A ray that ends inside gives t = 1 here, whereas WalkRay gives the largest float for the
    // same case.
    EXPECT_EQ(1.0f, t);
    EXPECT_EQ(Vector3f(0, 0, 0), normal);
    EXPECT_EQ(0u, blocking);
    const float dx = b.x - a.x, dz = b.z - a.z;
    EXPECT_EQ(std::sqrt(dx * dx + dz * dz) * 2.5f, cost);

    // Into the wall at x = 3: t = 2.5 / 4 of the way, normal facing back.
    ASSERT_EQ(kNavMeshSuccess, q->CastCostRay(start, Vector3f(0.5f, 0, 0.5f), Vector3f(4.5f, 0, 0.5f), filter, &t, &normal, &blocking, &cost));
    EXPECT_NEAR(0.625f, t, 1e-5f);
    EXPECT_NEAR(-1.0f, normal.x, 1e-5f);
    // The cost adds up per polygon: 0.5 units in layer 3 at 2.5, then one unit in each of the
    // other two cells at 1, together 3.25. The stretch beyond the wall adds nothing.
    EXPECT_NEAR(0.5f * 2.5f + 1.0f + 1.0f, cost, 1e-5f);

    // A layer outside the include mask stops the ray at its border with its flags.
    NavMeshQueryFilter noA(1);
    ASSERT_EQ(kNavMeshSuccess, q->CastCostRay(start, Vector3f(0.5f, 0, 0.5f), Vector3f(4.5f, 0, 0.5f), noA, &t, &normal, &blocking, &cost));
    // The A cell begins at x = 2, so the ray covers 1.5 of its 4 units. Its flags, 2, share no bit
    // with the mask 1.
    EXPECT_NEAR(0.375f, t, 1e-5f);
    EXPECT_EQ(2u, blocking);
    EXPECT_NEAR(-1.0f, normal.x, 1e-5f);
    EXPECT_EQ(kNavMeshFailure | kNavMeshInvalidParam, q->CastCostRay(0, a, b, filter, &t, &normal, &blocking, &cost));
    // NaN and infinite ends give bounded work.
    EXPECT_EQ(kNavMeshSuccess, q->CastCostRay(start, a, Vector3f(NAN, 0, 0), filter, &t, &normal, &blocking, &cost));
    EXPECT_EQ(kNavMeshSuccess, q->CastCostRay(start, a, Vector3f(INFINITY, 0, 0), filter, &t, &normal, &blocking, &cost));
}

TEST(NavRays, WalkRayCollectsPolygonsAndStopsAtWalls)
{
    NavTileDesc d = NavQuadGridTile({"###"}, 1.0f, Vector3f());
    // Three cells share eight vertices, four per z row, so indices 3 and 7 are the two ends of the
    // edge at x = 3.
    d.verts[3].y = 1.0f;    // the far edge rises: (3, 1, 0)
    d.verts[7].y = 1.0f;    // (3, 1, 1)
    NavTileSetPtr set = LoadNavTiles({d});
    NavQueryPtr q = MakeNavQuery(*set);
    NavMeshQueryFilter filter;
    float t = 0;
    Vector3f hit, normal;
    PolygonRef visited[4];
    int n = 0;
    const PolygonRef start = NavRef(*set, 0, 0);
    ASSERT_EQ(kNavMeshSuccess, q->WalkRay(start, Vector3f(0.2f, 0, 0.5f), Vector3f(0.8f, 0, 0.5f), filter, &t, &hit, &normal, visited, &n, 4));
    EXPECT_EQ(3.4028235e38f, t);
    ASSERT_EQ(1, n);
    EXPECT_EQ(start, visited[0]);

    ASSERT_EQ(kNavMeshSuccess, q->WalkRay(start, Vector3f(0.5f, 0, 0.5f), Vector3f(4.5f, 0, 0.5f), filter, &t, &hit, &normal, visited, &n, 4));
    EXPECT_NEAR(0.625f, t, 1e-5f);
    ASSERT_EQ(3, n);
    EXPECT_EQ(NavRef(*set, 0, 2), visited[2]);
    EXPECT_NEAR(-1.0f, normal.x, 1e-5f);
    EXPECT_NEAR(3.0f, hit.x, 1e-5f);
    // The ray runs at y 0, yet the hit has y 1: the height comes from the wall edge that was
    // struck.
    EXPECT_NEAR(1.0f, hit.y, 1e-5f);
    EXPECT_EQ(kNavMeshSuccess | kNavMeshBufferTooSmall,
              q->WalkRay(start, Vector3f(0.5f, 0, 0.5f), Vector3f(4.5f, 0, 0.5f), filter, &t, &hit, &normal, visited, &n, 2));
    // A full visited buffer cuts the list but not the walk: t still reaches the wall.
    EXPECT_EQ(2, n);
    EXPECT_NEAR(0.625f, t, 1e-5f);
}

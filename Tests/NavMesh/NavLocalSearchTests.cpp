// Searches around a point: sliding, nearest edges, nearby polygons and polygon edges.
#include <gtest/gtest.h>

#include "Tests/NavMesh/NavMeshTestSupport.h"

// Checks the searches that spread from one polygon to its neighbours, on small tiles whose
// distances can be worked out by hand. Each test loads its tiles, makes a query and compares
// positions, flags and references with those distances. Most end with a buffer that is too small
// or with reference 0, to show that a cut result still succeeds with an extra bit while a null
// start fails. Output arrays are reused, so the checks must stay between their own call and the
// next.
TEST(NavLocalSearch, SlideStopsOnTheNearestEdgeOfTheVisitedPolygons)
{
    NavTileSetPtr set = LoadNavTiles({NavQuadGridTile({"###"}, 1.0f, Vector3f())});
    NavQueryPtr q = MakeNavQuery(*set);
    NavMeshQueryFilter filter;
    Vector3f result;
    PolygonRef visited[8];
    int n = 0;
    ASSERT_EQ(kNavMeshSuccess, q->SlideAlongSurface(NavRef(*set, 0, 0), Vector3f(0.5f, 0, 0.5f), Vector3f(2.5f, 0, 3.0f), filter,
                                                    &result, visited, &n, 8));
    // The target lies outside, at z 3. The nearest point of the three cells is on cell 2's edge at
    // z 1, so x keeps its 2.5.
    EXPECT_NEAR(2.5f, result.x, 1e-5f);
    EXPECT_NEAR(1.0f, result.z, 1e-5f);
    ASSERT_EQ(3, n);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(NavRef(*set, 0, i), visited[i]);
    // Ending inside: the end itself.
    ASSERT_EQ(kNavMeshSuccess | kNavMeshBufferTooSmall,
              q->SlideAlongSurface(NavRef(*set, 0, 0), Vector3f(0.5f, 0, 0.5f), Vector3f(1.5f, 0, 0.5f), filter, &result, visited, &n, 1));
    // Visited has room for the start cell alone although the way leads into cell 1; the position
    // is still exact.
    EXPECT_EQ(Vector3f(1.5f, 0, 0.5f), result);
    EXPECT_EQ(1, n);
    EXPECT_EQ(NavRef(*set, 0, 0), visited[0]);
    EXPECT_EQ(kNavMeshFailure | kNavMeshInvalidParam,
              q->SlideAlongSurface(0, Vector3f(), Vector3f(), filter, &result, visited, &n, 8));
}

TEST(NavLocalSearch, NearestEdgeIsTheBorderOrAFilteredLayer)
{
    NavTileSetPtr set = LoadNavTiles({NavQuadGridTile({"#####", "#####", "###AA", "#####"}, 1.0f, Vector3f())});
    NavQueryPtr q = MakeNavQuery(*set);
    NavMeshQueryFilter filter;
    uint32_t flags = 99;
    Vector3f normal, nearest;
    // Polygon 6 is the cell from (1, 1) to (2, 2), so the search has to go on into row 0: the
    // border at z 0 is 1.2 away, nearer than x 0 at 1.4.
    ASSERT_EQ(kNavMeshSuccess, q->FindNearestEdge(NavRef(*set, 0, 6), Vector3f(1.4f, 0, 1.2f), filter, &flags, &normal, &nearest));
    EXPECT_EQ(0u, flags);
    EXPECT_NEAR(1.4f, nearest.x, 1e-5f);
    EXPECT_NEAR(0.0f, nearest.z, 1e-5f);
    EXPECT_NEAR(1.0f, normal.z, 1e-5f);

    NavMeshQueryFilter noA;
    noA.SetExcludeMask(2);
    // Polygon 12 ends at x 3, where the excluded A cell begins, 0.4 from the point. For this
    // filter the shared edge is a wall, reported with the flags of the polygon behind it.
    ASSERT_EQ(kNavMeshSuccess, q->FindNearestEdge(NavRef(*set, 0, 12), Vector3f(2.6f, 0, 2.5f), noA, &flags, &normal, &nearest));
    EXPECT_EQ(2u, flags);
    EXPECT_NEAR(3.0f, nearest.x, 1e-5f);
    EXPECT_NEAR(2.5f, nearest.z, 1e-5f);
    EXPECT_NEAR(-1.0f, normal.x, 1e-5f);
    EXPECT_EQ(kNavMeshFailure, q->FindNearestEdge(0, Vector3f(), filter, &flags, &normal, &nearest));
}

TEST(NavLocalSearch, NearbyPolygonsSkipOverlapsReachedThroughOthers)
{
    // P0 [0,1]^2; P1 east of it; P3 north of it; P2 lies over P1 (higher) and is reached from P3.
    for (bool withOverlap : {true, false})
    {
        NavTileDesc d;
        d.verts = {Vector3f(0, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 1), Vector3f(1, 0, 0), Vector3f(2, 0, 1), Vector3f(2, 0, 0),
                   Vector3f(0, 0, 2), Vector3f(1, 0, 2)};
        // Shift 1.2 puts P2 at x 1.2 to 2.2, above P1's 1 to 2; shift 3 moves it clear. Being 3
        // units higher does not save P2, since overlap is judged in the xz plane.
        const float shift = withOverlap ? 1.2f : 3.0f;
        for (Vector3f v : {Vector3f(0, 3, 0.2f), Vector3f(0, 3, 1.2f), Vector3f(1, 3, 1.2f), Vector3f(1, 3, 0.2f)})
            d.verts.push_back(Vector3f(v.x + shift, v.y, v.z));
        NavTilePolyDesc p0, p1, p2, p3;
        p0.verts = {0, 1, 2, 3};
        // Edge i runs from vertex i to the next, and a neighbour is stored as its polygon index
        // plus one: 4 on edge 1, at z 1, names P3.
        p0.neighbours[1] = 4;   // north: P3
        p0.neighbours[2] = 2;   // east: P1
        p1.verts = {3, 2, 4, 5};
        p1.neighbours[0] = 1;
        p2.verts = {8, 9, 10, 11};
        p2.neighbours[0] = 4;
        p3.verts = {1, 6, 7, 2};
        p3.neighbours[3] = 1;
        p3.neighbours[2] = 3;   // its east edge leads to P2
        d.polys = {p0, p1, p2, p3};
        NavTileSetPtr set = LoadNavTiles({d});
        NavQueryPtr q = MakeNavQuery(*set);
        NavMeshQueryFilter filter;
        PolygonRef refs[8], parents[8];
        int n = 0;
        ASSERT_EQ(kNavMeshSuccess, q->CollectNearbyPolys(NavRef(*set, 0, 0), Vector3f(0.5f, 0, 0.5f), 5.0f, filter, refs, parents, &n, 8));
        std::vector<PolygonRef> got(refs, refs + n);
        // P3 lies behind edge 1 of P0 and P1 behind edge 2, which matches the expected order. P2
        // is reached later, through P3, when P1 is already in the result.
        std::vector<PolygonRef> expected = {NavRef(*set, 0, 0), NavRef(*set, 0, 3), NavRef(*set, 0, 1)};
        if (!withOverlap)
            expected.push_back(NavRef(*set, 0, 2));
        EXPECT_EQ(expected, got) << withOverlap;
        EXPECT_EQ(0u, parents[0]);
        EXPECT_EQ(NavRef(*set, 0, 0), parents[1]);
        // A small radius keeps the portals out of reach.
        ASSERT_EQ(kNavMeshSuccess, q->CollectNearbyPolys(NavRef(*set, 0, 0), Vector3f(0.5f, 0, 0.5f), 0.2f, filter, refs, nullptr, &n, 8));
        EXPECT_EQ(1, n);
        EXPECT_EQ(kNavMeshSuccess | kNavMeshBufferTooSmall,
                  q->CollectNearbyPolys(NavRef(*set, 0, 0), Vector3f(0.5f, 0, 0.5f), 5.0f, filter, refs, nullptr, &n, 2));
        EXPECT_EQ(2, n);
    }
}

TEST(NavLocalSearch, PolygonEdgesSplitAHalfCoveredBorderIntoPortalAndWall)
{
    NavTileDesc a = NavQuadGridTile({"#"}, 4.0f, Vector3f(0, 0, 0), 1u << 0);
    NavTileDesc b = NavQuadGridTile({"#", "."}, 2.0f, Vector3f(4, 0, 0), 1u << 4);
    b.x = 1;
    NavTileSetPtr set = LoadNavTiles({a, b}, 4.0f);
    NavQueryPtr q = MakeNavQuery(*set);
    NavMeshQueryFilter filter;
    float segs[16 * 6];
    PolygonRef refs[16];
    int n = 0;
    ASSERT_EQ(kNavMeshSuccess, q->CollectPolyEdges(NavRef(*set, 0, 0), filter, segs, refs, &n, 16));
    ASSERT_EQ(5, n);
    // Edges 0 and 1 are walls, edge 2 (x = 4, z from 4 to 0) a wall then a portal, edge 3 a wall.
    int portals = 0;
    for (int i = 0; i < n; ++i)
        if (refs[i] != 0)
        {
            ++portals;
            EXPECT_EQ(NavRef(*set, 1, 0), refs[i]);
            // The neighbour covers z 0 to 2, half of this edge. A link stores its limits in steps
            // of 1/255 from the edge's start at z 4: half is 127.5, cut to 127, so the portal
            // starts near z 2.008 instead of 2.
            EXPECT_NEAR(4.0f - 4.0f * 127.0f / 255.0f, segs[i * 6 + 2], 1e-5f);
            EXPECT_NEAR(0.0f, segs[i * 6 + 5], 1e-5f);
            // The uncovered half follows it: a wall from z = 4 to where the portal starts.
            ASSERT_LT(i + 1, n);
            EXPECT_EQ(0u, refs[i + 1]);
            // A segment is six floats, start point then end point, so offsets 8 and 11 are the
            // start and end z of the next segment.
            EXPECT_NEAR(4.0f, segs[i * 6 + 8], 1e-5f);
            EXPECT_NEAR(segs[i * 6 + 2], segs[i * 6 + 11], 1e-5f);
        }
    EXPECT_EQ(1, portals);
    // Without references: the walls alone, the portal left out.
    ASSERT_EQ(kNavMeshSuccess, q->CollectPolyEdges(NavRef(*set, 0, 0), filter, segs, nullptr, &n, 16));
    EXPECT_EQ(4, n);
    EXPECT_EQ(kNavMeshSuccess | kNavMeshBufferTooSmall, q->CollectPolyEdges(NavRef(*set, 0, 0), filter, segs, refs, &n, 2));
    EXPECT_EQ(2, n);
    EXPECT_EQ(kNavMeshFailure | kNavMeshInvalidParam, q->CollectPolyEdges(0, filter, segs, refs, &n, 16));
}

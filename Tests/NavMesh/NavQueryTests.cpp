// Query and filter: masks, box collection, locate, projection, heights and pool set-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "Tests/NavMesh/NavMeshTestSupport.h"

namespace
{
// One string per step in z and one character per step in x.
std::vector<std::string> NavQueryRows(int nx, int nz)
{
    return std::vector<std::string>(size_t(nz), std::string(size_t(nx), '#'));
}
} // namespace

TEST(NavQuery, FilterMasksAndOffMeshActivation)
{
    NavTileDesc d = NavQuadGridTile({"#A"}, 1.0f, Vector3f(0, 0, 0));
    NavTileOffMeshDesc link;
    link.start = Vector3f(0.5f, 0, 0.5f);
    link.end = Vector3f(1.5f, 0, 0.5f);
    d.offMeshLinks.push_back(link);
    NavTileSetPtr set = LoadNavTiles({d});
    NavQueryPtr q = MakeNavQuery(*set);
    NavMeshQueryFilter all;
    // An include mask of 0 lets no polygon through, whatever its layer.
    NavMeshQueryFilter none(0);
    NavMeshQueryFilter noA;
    // The mask holds one bit per layer: 2 is bit 1, the layer of the 'A' cell.
    noA.SetExcludeMask(2);
    // Off-mesh polygons are numbered after the ground ones, so with two cells the link is polygon
    // 2.
    const PolygonRef ground = NavRef(*set, 0, 0), areaA = NavRef(*set, 0, 1), off = NavRef(*set, 0, 2);
    EXPECT_TRUE(q->IsPolyPassable(ground, all));
    EXPECT_TRUE(q->IsPolyPassable(areaA, all));
    EXPECT_TRUE(q->IsPolyPassable(off, all));
    EXPECT_FALSE(q->IsPolyPassable(areaA, noA));
    for (PolygonRef r : {ground, areaA, off})
        EXPECT_FALSE(q->IsPolyPassable(r, none));
    EXPECT_FALSE(q->IsPolyPassable(0, all));
    // Activation is kept in the tile set, not in the query or the filter, so the existing query
    // sees the change at once.
    set->SetOffMeshLinkActivated(off, false);
    EXPECT_FALSE(q->IsPolyPassable(off, all));

    PolygonRef found[8];
    int n = -1;
    EXPECT_EQ(kNavMeshSuccess, q->CollectPolysInBox(Vector3f(1, 0, 0.5f), Vector3f(5, 5, 5), none, found, &n, 8));
    EXPECT_EQ(0, n);
    // Starts non-zero so that the check below proves LocatePoly clears it when the filter rejects
    // everything. The null point argument is accepted.
    PolygonRef ref = 1;
    EXPECT_EQ(kNavMeshSuccess, q->LocatePoly(Vector3f(1, 0, 0.5f), Vector3f(5, 5, 5), none, &ref, nullptr));
    EXPECT_EQ(0u, ref);
    EXPECT_EQ(kNavMeshSuccess, q->CollectPolysInBox(Vector3f(1, 0, 0.5f), Vector3f(5, 5, 5), noA, found, &n, 8));
    ASSERT_EQ(1, n);
    EXPECT_EQ(ground, found[0]);
    // Full output: success with the buffer bit.
    EXPECT_EQ(0x40000010u, q->CollectPolysInBox(Vector3f(1, 0, 0.5f), Vector3f(5, 5, 5), all, found, &n, 1));
    // The count is what was written, not what matched: both cells pass the filter, but there is
    // room for one.
    EXPECT_EQ(1, n);

    // A reference to no polygon reads as 0xFFFF, not 0, so non-zero flags do not prove that the
    // polygon exists.
    EXPECT_EQ(0xFFFFu, q->GetPolyFlags(0));
    EXPECT_EQ(2u, q->GetPolyFlags(areaA));
    NavMeshQueryFilter costs;
    EXPECT_EQ(1.0f, costs.GetLayerCost(31));
    EXPECT_EQ(0xFFFFFFFFu, costs.GetIncludeMask());
    EXPECT_EQ(0u, costs.GetExcludeMask());
}

// LocatePoly weighs a limited number of candidates, so with a large box the answer depends on the
// order in which polygons are gathered. The exact capped result is therefore checked only without
// the tree, where that order is the polygon order.
TEST(NavQuery, LocatePolyFindsTheNearestAmongTheFirst128Candidates)
{
    // 12 x 12 cells without a bounds tree: polygon i is row i / 12, column i % 12.
    for (bool tree : {false, true})
    {
        NavTileDesc d = NavQuadGridTile(NavQueryRows(12, 12), 1.0f, Vector3f(0, 0, 0));
        d.boundsTree = tree;
        NavTileSetPtr set = LoadNavTiles({d});
        NavQueryPtr q = MakeNavQuery(*set);
        NavMeshQueryFilter filter;
        PolygonRef ref = 0;
        Vector3f point;
        ASSERT_EQ(kNavMeshSuccess, q->LocatePoly(Vector3f(5.5f, 0, 5.5f), Vector3f(20, 1, 20), filter, &ref, &point));
        if (!tree)
        {
            // Cell (row 11, column 8) is polygon 140; of the first 128 the nearest is 127.
            ASSERT_EQ(kNavMeshSuccess, q->LocatePoly(Vector3f(8.5f, 0, 11.5f), Vector3f(20, 1, 20), filter, &ref, &point));
            // Polygon 127 is row 10, column 7 and covers x 7 to 8, z 10 to 11. Its corner (8, 11)
            // is the closest point to (8.5, 11.5) that the first 128 polygons offer; polygon 128,
            // right below the target cell, already misses the cut.
            EXPECT_EQ(NavRef(*set, 0, 127), ref);
            EXPECT_FLOAT_EQ(8.0f, point.x);
            EXPECT_FLOAT_EQ(11.0f, point.z);
        }
        ASSERT_EQ(kNavMeshSuccess, q->LocatePoly(Vector3f(3.2f, 0.3f, 4.7f), Vector3f(1, 1, 1), filter, &ref, &point));
        // The point lies in column 3, row 4, hence 4 * 12 + 3 = 51. The small box gathers few
        // cells, so the limit plays no part and both layouts must agree.
        EXPECT_EQ(NavRef(*set, 0, 4 * 12 + 3), ref) << tree;
        EXPECT_FLOAT_EQ(3.2f, point.x);
        EXPECT_FLOAT_EQ(0.0f, point.y);
        // Nothing within reach: success and no polygon.
        EXPECT_EQ(kNavMeshSuccess, q->LocatePoly(Vector3f(50, 0, 50), Vector3f(1, 1, 1), filter, &ref, &point));
        // The status alone does not tell a hit from a miss; callers have to test the reference,
        // which is reset instead of keeping the last hit.
        EXPECT_EQ(0u, ref);
        // Bounded work for huge boxes, failure for NaN.
        PolygonRef all[200];
        int n = 0;
        EXPECT_EQ(kNavMeshSuccess, q->CollectPolysInBox(Vector3f(0, 0, 0), Vector3f(FLT_MAX, FLT_MAX, FLT_MAX), filter, all, &n, 200));
        // All 12 * 12 polygons come back, so the limit of 128 belongs to LocatePoly and not to box
        // collection.
        EXPECT_EQ(144, n);
        EXPECT_EQ(kNavMeshSuccess, q->CollectPolysInBox(Vector3f(0, 0, 0), Vector3f(INFINITY, INFINITY, INFINITY), filter, all, &n, 200));
        EXPECT_EQ(144, n);
        EXPECT_EQ(kNavMeshFailure | kNavMeshInvalidParam, q->LocatePoly(Vector3f(NAN, 0, 0), Vector3f(1, 1, 1), filter, &ref, &point));
        // The reference is cleared on failure too.
        EXPECT_EQ(0u, ref);
    }
}

TEST(NavQuery, ProjectionAndHeights)
{
    // Cells are 2 wide: polygon 0 covers x 0 to 2 and polygon 1 covers x 2 to 4, both at height 1.
    NavTileDesc d = NavQuadGridTile({"##"}, 2.0f, Vector3f(0, 1, 0));
    // Polygon 0 rises to 2 at its centre through its detail mesh.
    d.polys[0].detailVerts = {Vector3f(1, 2, 1)};
    // Indices 0 to 3 are the polygon's own corners and 4 is the first extra detail vertex, so the
    // four triangles form a pyramid with its tip at (1, 2, 1).
    d.polys[0].detailTris = {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}};
    NavTileOffMeshDesc link;
    link.start = Vector3f(1, 1, 1);
    link.end = Vector3f(3, 3, 1);
    link.radius = 0.01f;
    d.offMeshLinks.push_back(link);
    d.agentClimb = 0.1f;
    NavTileSetPtr set = LoadNavTiles({d});
    NavQueryPtr q = MakeNavQuery(*set);
    const PolygonRef p0 = NavRef(*set, 0, 0), off = NavRef(*set, 0, 2);
    Vector3f c;
    // The input's y of 7 has no effect on the result: x and z are kept inside the polygon and the
    // height comes from the detail mesh.
    ASSERT_EQ(kNavMeshSuccess, q->ProjectToPoly(p0, Vector3f(1, 7, 1), &c));
    EXPECT_FLOAT_EQ(1.0f, c.x);
    EXPECT_FLOAT_EQ(1.0f, c.z);
    EXPECT_NEAR(2.0f, c.y, 1e-5f);
    // Outside, the point first moves to the nearest edge, z = 0, where the detail surface is back
    // at height 1.
    ASSERT_EQ(kNavMeshSuccess, q->ProjectToPoly(p0, Vector3f(1, 0, -3), &c));
    EXPECT_FLOAT_EQ(1.0f, c.x);
    EXPECT_FLOAT_EQ(0.0f, c.z);
    EXPECT_NEAR(1.0f, c.y, 1e-5f);
    // The boundary clamp takes y from the edge it lands on, giving 1 and not the input's 9.
    ASSERT_EQ(kNavMeshSuccess, q->ClampToPolyBoundary(p0, Vector3f(-1, 9, 0.5f), &c));
    EXPECT_FLOAT_EQ(0.0f, c.x);
    EXPECT_FLOAT_EQ(0.5f, c.z);
    EXPECT_FLOAT_EQ(1.0f, c.y);

    // The off-mesh link's ends are moved onto the polygons they join.
    Vector3f s, e;
    ASSERT_EQ(kNavMeshSuccess, set->GetOffMeshLinkEnds(p0, off, s, e));
    float h = 0;
    // On a link the height runs linearly between its two ends. The expected values come from the
    // ends as stored in the tile set, because they can differ from those in the description.
    ASSERT_EQ(kNavMeshSuccess, q->PolyHeightAt(off, s, &h));
    EXPECT_FLOAT_EQ(s.y, h);
    ASSERT_EQ(kNavMeshSuccess, q->PolyHeightAt(off, LerpPoints(s, e, 0.5f), &h));
    EXPECT_NEAR((s.y + e.y) / 2, h, 1e-5f);
    ASSERT_EQ(kNavMeshSuccess, q->ProjectToPoly(off, Vector3f(2.9f, 3, 1), &c));
    // Projecting onto a link gives one of its ends, not a point along it: x = 2.9 snaps to e
    // exactly.
    EXPECT_EQ(e, c);

    EXPECT_EQ(kNavMeshFailure | kNavMeshInvalidParam, q->ProjectToPoly(0, Vector3f(), &c));
    // Unlike ProjectToPoly, the detail height does not clamp, so a point outside the polygon is an
    // error.
    EXPECT_EQ(kNavMeshFailure | kNavMeshInvalidParam, q->DetailHeightAt(p0, Vector3f(9, 0, 9), &h));
    const NavMeshTile* tile;
    const NavMeshPoly* poly;
    set->DecodePolyRef(p0, &tile, &poly);
    EXPECT_EQ(kNavMeshFailure | kNavMeshInvalidParam, q->PolyFanHeightAt(tile, poly, Vector3f(1, 0, 1), nullptr));
    EXPECT_EQ(kNavMeshSuccess, q->PolyFanHeightAt(tile, poly, Vector3f(1, 0, 1), &h));
    // The fan uses only the polygon's own corners, so it gives 1 at the centre, where the detail
    // mesh gives 2.
    EXPECT_FLOAT_EQ(1.0f, h);
    Vector3f a, b;
    // Edge i runs from vertex i to the next one, and the last edge wraps: edge 3 goes from vertex
    // 3 back to vertex 0. Index 4 is past the end of a quad.
    EXPECT_TRUE(q->GetPolyEdge(p0, 3, a, b));
    EXPECT_EQ(Vector3f(2, 1, 0), a);
    EXPECT_EQ(Vector3f(0, 1, 0), b);
    EXPECT_FALSE(q->GetPolyEdge(p0, 4, a, b));
}

namespace
{
// The nearest point of the polygon to p in x-z, in double precision: p when an even-odd crossing
// count says inside, else the nearest point of the first nearest edge (its y interpolated).
Vector3f NavQueryReferenceClosest(const std::vector<Vector3f>& v, const Vector3f& p)
{
    const size_t n = v.size();
    bool inside = false;
    // j trails i and starts at the last vertex, so the closing edge is counted. The z comparison
    // passes only edges whose ends lie on different sides of p, which also keeps the division from
    // having a zero divisor.
    for (size_t i = 0, j = n - 1; i < n; j = i++)
        if ((v[i].z > p.z) != (v[j].z > p.z) &&
            double(p.x) < double(v[j].x - v[i].x) * double(p.z - v[i].z) / double(v[j].z - v[i].z) + double(v[i].x))
            inside = !inside;
    if (inside)
        return p;
    double best = 1e300;
    Vector3f result;
    for (size_t j = 0; j < n; ++j)
    {
        const Vector3f& a = v[j];
        const Vector3f& b = v[(j + 1) % n];
        const double ex = double(b.x) - a.x, ez = double(b.z) - a.z;
        double t = (ex * (double(p.x) - a.x) + ez * (double(p.z) - a.z)) / (ex * ex + ez * ez);
        // Clamping keeps the point on the segment; without it the nearest point could lie on the
        // edge's extension beyond a corner.
        t = std::min(1.0, std::max(0.0, t));
        const double dx = a.x + t * ex - p.x, dz = a.z + t * ez - p.z;
        // The margin makes a later edge win only when it is clearly nearer. A corner shared by two
        // edges is thus credited to the first, and rounding cannot flip the choice.
        if (dx * dx + dz * dz < best - 1e-9)
        {
            best = dx * dx + dz * dz;
            result = Vector3f(float(a.x + t * ex), float(a.y + t * (double(b.y) - a.y)), float(a.z + t * ez));
        }
    }
    return result;
}
} // namespace

TEST(NavQuery, ClampAndProjectionMatchTheNearestPointOnPolygonsOfThreeToSixVertices)
{
    // On the plane y = 0.5 + 0.25 x + 0.1 z, so that every triangle of the fan gives the plane's
    // height; the concave hexagon's notch lies outside by the crossing test. A point is taken
    // only when it stays a hundredth away from every edge line's crossing, where float and
    // double may disagree about inside.
    auto onPlane = [](float x, float z) { return Vector3f(x, 0.5f + 0.25f * x + 0.1f * z, z); };
    // All four list their vertices in the same turning direction as the grid quads. The last is an
    // L shape whose missing part is x above 1 with z below 2.
    const std::vector<std::vector<Vector3f>> shapes = {
        {onPlane(0, 0), onPlane(0, 3), onPlane(3, 0)},
        {onPlane(0, 0), onPlane(0, 2), onPlane(2, 3), onPlane(4, 2), onPlane(3, 0)},
        {onPlane(1, 0), onPlane(0, 1.5f), onPlane(1, 3), onPlane(3, 3), onPlane(4, 1.5f), onPlane(3, 0)},
        {onPlane(0, 0), onPlane(0, 3), onPlane(3, 3), onPlane(3, 2), onPlane(1, 2), onPlane(1, 0)},
    };
    for (size_t s = 0; s < shapes.size(); ++s)
    {
        const std::vector<Vector3f>& v = shapes[s];
        NavTileDesc d;
        d.verts = v;
        NavTilePolyDesc poly;
        for (size_t k = 0; k < v.size(); ++k)
            poly.verts.push_back(uint16_t(k));
        d.polys.push_back(poly);
        NavTileSetPtr set = LoadNavTiles({d});
        NavQueryPtr q = MakeNavQuery(*set);
        const PolygonRef ref = NavRef(*set, 0, 0);
        int inside = 0, outside = 0;
        // The uneven steps sample about 22 by 18 points, reaching past the shapes on every side.
        for (float x = -1.13f; x < 5.0f; x += 0.29f)
            for (float z = -1.07f; z < 4.5f; z += 0.31f)
            {
                bool nearCrossing = false;
                // This uses the edge's whole line, not just the segment, so it drops some harmless
                // points as well. Edges of constant z skip the division and are covered by the
                // test on z.
                for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++)
                    nearCrossing |= std::fabs(z - v[i].z) < 0.01f ||
                                    (std::fabs(v[j].z - v[i].z) > 0.0f &&
                                     std::fabs(x - ((v[j].x - v[i].x) * (z - v[i].z) / (v[j].z - v[i].z) + v[i].x)) < 0.01f);
                if (nearCrossing)
                    continue;
                // The height of 7 is far above the plane, so a result that kept the input's y is
                // easily told from one that took the polygon's.
                const Vector3f p(x, 7.0f, z);
                const Vector3f expected = NavQueryReferenceClosest(v, p);
                (expected == p ? inside : outside)++;
                Vector3f c;
                ASSERT_EQ(kNavMeshSuccess, q->ClampToPolyBoundary(ref, p, &c));
                EXPECT_NEAR(expected.x, c.x, 1e-4f) << s << " " << x << " " << z;
                // For an inside point the clamp returns the input unchanged, so the expected y is
                // 7; outside it is the height along the nearest edge.
                EXPECT_NEAR(expected.y, c.y, 1e-4f) << s << " " << x << " " << z;
                EXPECT_NEAR(expected.z, c.z, 1e-4f) << s << " " << x << " " << z;
                ASSERT_EQ(kNavMeshSuccess, q->ProjectToPoly(ref, p, &c));
                EXPECT_NEAR(expected.x, c.x, 1e-4f) << s << " " << x << " " << z;
                // The projection, in contrast, takes the surface height both inside and outside,
                // so the plane is evaluated at the expected x and z.
                EXPECT_NEAR(onPlane(expected.x, expected.z).y, c.y, 1e-4f) << s << " " << x << " " << z;
                EXPECT_NEAR(expected.z, c.z, 1e-4f) << s << " " << x << " " << z;
            }
        // Guards against the skip above discarding so many points that the comparison proves
        // nothing.
        EXPECT_GT(inside, 10) << s;
        EXPECT_GT(outside, 100) << s;
    }
}

TEST(NavQuery, HeightMeshTakesTheHighestTriangle)
{
    // Two triangles over the same ground at heights 1 and 3; the first listed is the low one.
    for (bool heightMesh : {false, true})
    {
        NavTileDesc d = NavQuadGridTile({"#"}, 2.0f, Vector3f(0, 1, 0));
        // The tile flag alone changes the rule: without it the first listed triangle over the
        // point gives the height, with it the highest one does.
        d.headerFlags = heightMesh ? kNavMeshTileHeaderHasHeightMesh : 0;
        d.polys[0].detailVerts = {Vector3f(0, 3, 0), Vector3f(0, 3, 2), Vector3f(2, 3, 2)};
        // Indices 4 to 6 are the three extra vertices at height 3. Both triangles cover the same
        // ground, and (0.5, 1.0) lies strictly inside them.
        d.polys[0].detailTris = {{0, 1, 2}, {4, 5, 6}};
        NavTileSetPtr set = LoadNavTiles({d});
        NavQueryPtr q = MakeNavQuery(*set);
        float h = 0;
        ASSERT_EQ(kNavMeshSuccess, q->DetailHeightAt(NavRef(*set, 0, 0), Vector3f(0.5f, 0, 1.0f), &h));
        EXPECT_FLOAT_EQ(heightMesh ? 3.0f : 1.0f, h);
    }
}

TEST(NavQuery, InitSizesThePoolsAndReusesLargeEnoughOnes)
{
    NavTileSetPtr set = LoadNavTiles({NavQuadGridTile({"#"}, 1.0f, Vector3f())});
    NavQueryPtr q(NavQuery::Create());
    // The rows depend on their order, as they run on one query: 512 keeps the pool of 2048 left by
    // the first row, and 4096 then forces a larger one.
    const struct { int nodes; int capacity; } cases[] = {{2048, 2048}, {512, 2048}, {4096, 4096}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(kNavMeshSuccess, q->Init(set.get(), c.nodes));
        EXPECT_EQ(c.capacity, q->GetMainPool()->GetCapacity());
    }
    // 0x10000 is 65536 nodes, which Init refuses with the out-of-memory status.
    EXPECT_EQ(kNavMeshFailure | kNavMeshOutOfMemory, q->Init(set.get(), 0x10000));
    NavQuery::Destroy(nullptr);
}

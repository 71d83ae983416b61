// The portal walk and the ray walk over the two-tile fixture and the portal corridor: portals
// opened and closed by the scene, portals seen from behind, the coverage raster, the switch to
// the coarse graph, the depth raster, the ray footprint and the stack limit.
#include <gtest/gtest.h>

#include <algorithm>

#include "Runtime/Camera/Occlusion/OcclusionBuffer.h"
#include "Runtime/Camera/Occlusion/PortalTraversal.h"
#include "Runtime/Camera/Occlusion/RayTraversal.h"
#include "Tests/Camera/Occlusion/OcclusionTestCamera.h"
#include "Tests/Camera/Occlusion/Support/OcclusionFixtures.h"

namespace TraversalTests
{

namespace
{
typedef std::vector<int32_t> Objects;

Objects Sorted(Objects v)
{
    std::sort(v.begin(), v.end());
    return v;
}

QueryCamera CameraOf(const OcclusionView& view)
{
    QueryCamera camera;
    camera.SetFromView(view);
    return camera;
}

// From tile 0, cell 0 (y < 5) looking +y at the wall y = 5.
OcclusionView InFrontOfTheWall(float y = 1.0f) { return AxisView(7.0f, y, 5.0f, 1); }

// A walk of its own over the query's arena (released by the destructor).
struct Walk
{
    Walk(QueryOverData& q, const OcclusionView& view) : query(*q.query), mark(q.query->ArenaCursor())
    {
        camera = CameraOf(view);
        portals = PortalTraversal::Create(query, camera);
        items.resize(q.data->GetObjectCount() + 1);
        list.Init(items.data(), q.data->GetObjectCount());
    }
    ~Walk() { query.ArenaRestore(mark); }
    Objects Run(uint16_t* depth = nullptr)
    {
        status = portals->Run(&list, nullptr, depth);
        return Objects(items.begin(), items.begin() + list.count);
    }

    OcclusionQuery& query;
    uint8_t* mark;
    QueryCamera camera;
    PortalTraversal* portals = nullptr;
    std::vector<int32_t> items;
    VisibleIndexList list;
    uint32_t status = 99;
};

OcclusionPortalRecordDesc& StaticPortal(OcclusionDataDesc& d) { return d.tiles[0].portals[0]; }
}

TEST(PortalTraversal, TheScenesPortalHidesAndRevealsWithoutAScreenTest)
{
    auto q = LoadQuery(TwoTilesFourCellsFixture());
    uint32_t states = 0;
    const uint32_t* writer = &states;
    q->query->SetPortalStates(writer);
    EXPECT_EQ(Objects({0, 1}), Sorted(q->Query(2, InFrontOfTheWall())));
    states = 1;
    EXPECT_EQ(Objects({0, 1, 3}), Sorted(q->Query(2, InFrontOfTheWall())));
    // Rays stop at the closed portal too.
    EXPECT_EQ(Objects({0, 1, 3}), Sorted(q->Query(4, InFrontOfTheWall())));
    states = 0;
    EXPECT_EQ(Objects({0, 1}), Sorted(q->Query(4, InFrontOfTheWall())));
}

TEST(PortalTraversal, APortalSeenFromBehindIsNotFollowedOneOnItsPlaneIs)
{
    OcclusionDataDesc d = TwoTilesFourCellsFixture();
    // Followed only from above the plane now.
    StaticPortal(d).words[0] &= ~(1u << 29);
    auto q = LoadQuery(d);
    EXPECT_EQ(Objects({0}), Sorted(q->Query(2, InFrontOfTheWall())));
    EXPECT_EQ(Objects({0}), Sorted(q->Query(4, InFrontOfTheWall())));
    // The side test alone: at y = 4.99995 the camera's fraction is the plane's (32767).
    OcclusionTile tile{nullptr};
    ASSERT_TRUE(q->query->GetTile(0, tile));
    const uint8_t* record = reinterpret_cast<const uint8_t*>(tile.Table(OcclusionLayout::kTileSplitPlanesOrPortals));
    const uint32_t visited[1] = {0};
    CellWalker::Target target;
    for (float y : {1.0f, 4.9999f, 4.99995f, 5.5f})
    {
        const float position[3] = {5.0f, y, 5.0f};
        CellWalker walker(*q->query, position);
        ASSERT_TRUE(walker.MakeTileCurrent(0));
        EXPECT_EQ(y > 4.9999f, walker.FollowPortal(record, visited, 4, target)) << y;
    }
    EXPECT_EQ(1u, target.cell);
    EXPECT_EQ(1u, target.global);
}

TEST(PortalTraversal, ACellReachedTwiceIsEnteredOnce)
{
    OcclusionDataDesc d = TwoTilesFourCellsFixture();
    // A second portal to cell 1 over the right half of the wall (x 5 ... 10).
    OcclusionPortalRecordDesc second = StaticPortal(d);
    second.words[3] = 0x7FFFu << 16 | 0xFFFFu;
    d.tiles[0].portals.insert(d.tiles[0].portals.begin() + 1, second);
    d.tiles[0].cells[0].portalCount = 2;
    d.tiles[0].cells[1].firstPortal = 2;
    auto q = LoadQuery(d);
    ASSERT_NE(q->query, nullptr);
    const uint32_t closed = 0;
    const uint32_t* writer = &closed;
    q->query->SetPortalStates(writer);
    Walk walk(*q, InFrontOfTheWall());
    EXPECT_EQ(Objects({0, 1}), Sorted(walk.Run()));
    EXPECT_EQ(2u, walk.portals->CellsEntered());
    // Every pushed entry was taken and every rectangle left again.
    EXPECT_EQ(0u, walk.portals->HeapSize());
    for (uint32_t y = 0; y < 128; y += 9)
        for (uint32_t x = 0; x < 128; x += 9)
            EXPECT_EQ(0, walk.portals->Coverage(x, y));
}

TEST(PortalTraversal, AnObjectOverClosedPixelsOnlyIsNotReported)
{
    OcclusionDataDesc d = TwoTilesFourCellsFixture();
    // The portal covers x 9 ... 10 only; object 1 (x 4 ... 6) lies behind the wall.
    StaticPortal(d).words[3] = 0xE666u << 16 | 0xFFFFu;
    auto q = LoadQuery(d);
    const uint32_t closed = 0;
    const uint32_t* writer = &closed;
    q->query->SetPortalStates(writer);
    EXPECT_EQ(Objects({0}), Sorted(q->Query(2, InFrontOfTheWall())));
    // In the frustum all the same.
    EXPECT_EQ(Objects({0, 1, 3}), Sorted(q->Query(0, InFrontOfTheWall())));
}

TEST(PortalTraversal, TargetsOutsideTheTablesAreNotFollowedAndUnboundedObjectsUnscreened)
{
    // Cell 7 of a two-cell tile (the load checks see only the record's low bits).
    OcclusionDataDesc d = TwoTilesFourCellsFixture();
    StaticPortal(d).words[1] = (StaticPortal(d).words[1] & 0xFFFF) | 7u << 16;
    auto q = LoadQuery(d);
    ASSERT_NE(q->query, nullptr);
    EXPECT_EQ(Objects({0}), Sorted(q->Query(2, InFrontOfTheWall())));
    EXPECT_EQ(Objects({0}), Sorted(q->Query(4, InFrontOfTheWall())));

    // Without object bounds the objects of every visited cell are reported, even behind the
    // closed part of the wall.
    OcclusionDataDesc narrow = TwoTilesFourCellsFixture();
    StaticPortal(narrow).words[3] = 0xE666u << 16 | 0xFFFFu;
    narrow.objectBounds.clear();
    auto unbounded = LoadQuery(narrow);
    const uint32_t closed = 0;
    const uint32_t* writer = &closed;
    unbounded->query->SetPortalStates(writer);
    EXPECT_EQ(Objects({0, 1}), Sorted(unbounded->Query(2, InFrontOfTheWall())));
    EXPECT_EQ(Objects({0, 1}), Sorted(unbounded->Query(4, InFrontOfTheWall())));
}

TEST(PortalTraversal, TheHeapIsAMinHeapOfItsCapacity)
{
    auto q = LoadQuery(TwoTilesFourCellsFixture());
    Walk walk(*q, InFrontOfTheWall());
    PortalTraversal& t = *walk.portals;
    const uint32_t keys[] = {9, 3, 7, 3, 1, 12, 7};
    for (uint32_t i = 0; i < 7; ++i)
        ASSERT_TRUE(t.HeapPush({i, 0, 0, {0, 0, 0, 0}}, keys[i]));
    std::vector<uint32_t> popped;
    while (t.HeapSize() > 0)
    {
        const uint32_t key = t.HeapTopKey();
        popped.push_back(key);
        t.HeapPop();
    }
    EXPECT_EQ(std::vector<uint32_t>({1, 3, 3, 7, 7, 9, 12}), popped);
    for (uint32_t i = 0; i < PortalTraversal::kHeapCapacity; ++i)
        ASSERT_TRUE(t.HeapPush({0, 0, 0, {0, 0, 0, 0}}, 1024 - i));
    EXPECT_FALSE(t.HeapPush({0, 0, 0, {0, 0, 0, 0}}, 0));
    EXPECT_EQ(1u, t.HeapTopKey());
}

TEST(PortalTraversal, AFullHeapUndoesTheStaticPortalsCoverage)
{
    // 1030 slices of the wall (x 3 ... 10, each a 1030th) from cell 0 to cell 1: 1024 fit the
    // heap, the last six are entered and left again at once.
    OcclusionDataDesc d = TwoTilesFourCellsFixture();
    OcclusionTileDesc& t = d.tiles[0];
    const OcclusionPortalRecordDesc wall = t.portals[0], toTile1 = t.portals[1];
    t.portals.clear();
    const uint32_t slices = 1030;
    for (uint32_t i = 0; i < slices; ++i)
    {
        OcclusionPortalRecordDesc p = wall;
        const uint32_t lo = uint32_t((0.3 + 0.7 * i / slices) * 65535.0);
        const uint32_t hi = uint32_t((0.3 + 0.7 * (i + 1) / slices) * 65535.0);
        p.words[3] = lo << 16 | hi;
        t.portals.push_back(p);
    }
    t.portals.push_back(toTile1);
    t.cells[0].portalCount = slices;
    t.cells[1].firstPortal = slices;
    auto q = LoadQuery(d);
    ASSERT_NE(q->query, nullptr);
    Walk walk(*q, InFrontOfTheWall());
    EXPECT_EQ(Objects({0, 1, 3}), Sorted(walk.Run()));
    // Every rectangle entered was left: no pixel keeps a count.
    for (uint32_t y = 0; y < 128; ++y)
        for (uint32_t x = 0; x < 128; ++x)
            ASSERT_EQ(0, walk.portals->Coverage(x, y)) << x << ", " << y;
}

TEST(PortalTraversal, CoverageCountsEntriesAndLeaves)
{
    auto q = LoadQuery(TwoTilesFourCellsFixture());
    Walk walk(*q, InFrontOfTheWall());
    PortalTraversal& t = *walk.portals;
    const RasterRect all = {0, 0, 127, 127}, left = {0, 0, 63, 127}, corner = {60, 60, 70, 70};
    EXPECT_TRUE(t.CoverageEnter(left));
    t.CoverageLeave(all);
    EXPECT_EQ(1, t.Coverage(10, 10));
    EXPECT_EQ(0, t.Coverage(100, 10));
    EXPECT_TRUE(t.CoverageTest(corner));
    t.CoverageLeave(left);
    EXPECT_FALSE(t.CoverageTest(all));
    // Closed pixels stay closed: nothing opens them again.
    EXPECT_FALSE(t.CoverageEnter(corner));
    EXPECT_EQ(0, t.Coverage(65, 65));
}

// The coverage and depth operations work tile by tile with masks for the rectangle's partial
// tiles: over rectangles inside one tile, across tile edges, along a row, clamped at the raster's
// edges, empty and outside, each must change exactly what the per-pixel rules give for the
// pixels of its rectangle (enter: open counters count one more, up to 255; leave: one fewer;
// depth: open pixels raised to the key) and nothing else.
TEST(PortalTraversal, CoverageAndDepthTouchExactlyTheirRectanglesPixels)
{
    auto q = LoadQuery(TwoTilesFourCellsFixture());
    // Outside every cell: the walk takes the depth raster and stops, every counter still 1.
    Walk walk(*q, AxisView(50.0f, 1.0f, 5.0f, 1));
    std::vector<uint16_t> depth(kOcclusionRasterPixels);
    for (size_t i = 0; i < depth.size(); ++i)
        depth[i] = uint16_t(i % 1500);
    walk.Run(depth.data());
    ASSERT_EQ(5u, walk.status);
    PortalTraversal& t = *walk.portals;
    const int n = kOcclusionRasterSize;
    std::vector<int> coverage(size_t(n) * n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            coverage[size_t(y) * n + x] = t.Coverage(uint32_t(x), uint32_t(y));
    // The walk writes its depth into `depth`; the model keeps its own copy.
    std::vector<uint16_t> modelDepth = depth;
    enum Op { kEnter, kLeave, kDepth };
    struct Case { Op op; RasterRect r; int repeat; uint16_t key; };
    const Case cases[] = {
        { kEnter, {0, 0, 127, 127}, 1, 0 },     // everything open once more
        { kEnter, {5, 5, 5, 5}, 300, 0 },       // one pixel, saturating at 255
        { kDepth, {1, 1, 2, 2}, 1, 700 },       // inside one tile
        { kLeave, {3, 2, 9, 13}, 2, 0 },        // partial tiles on all four sides
        { kDepth, {3, 2, 9, 13}, 1, 900 },
        { kEnter, {0, 40, 127, 40}, 1, 0 },     // one row of full-width tiles
        { kLeave, {-5, -3, 6, 130}, 3, 0 },     // clamped to the raster
        { kDepth, {-5, -3, 6, 130}, 1, 1200 },
        { kDepth, {120, 0, 140, 3}, 1, 50 },    // lower key than some: only raises
        { kLeave, {10, 10, 9, 10}, 1, 0 },      // empty
        { kEnter, {130, 0, 140, 5}, 1, 0 },     // outside
        { kDepth, {0, 0, 127, 127}, 1, 800 },
    };
    int step = 0;
    for (const Case& c : cases)
    {
        const int x0 = std::max(c.r.x0, 0), y0 = std::max(c.r.y0, 0);
        const int x1 = std::min(c.r.x1, n - 1), y1 = std::min(c.r.y1, n - 1);
        for (int i = 0; i < c.repeat; ++i)
        {
            bool open = false, anyOpen = false;
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x)
                {
                    int& v = coverage[size_t(y) * n + x];
                    uint16_t& key = modelDepth[OcclusionRasterIndex(uint32_t(x), uint32_t(y))];
                    anyOpen |= v != 0;
                    if (c.op == kEnter && v != 0)
                    {
                        open = true;
                        v = std::min(v + 1, 255);
                    }
                    else if (c.op == kLeave && v != 0)
                        --v;
                    else if (c.op == kDepth && v != 0)
                        key = std::max(key, c.key);
                }
            EXPECT_EQ(anyOpen, t.CoverageTest(c.r)) << step;
            if (c.op == kEnter)
                EXPECT_EQ(open, t.CoverageEnter(c.r)) << step;
            else if (c.op == kLeave)
                t.CoverageLeave(c.r);
            else
                t.WriteVisibleDepth(c.r, c.key);
        }
        int wrong = 0;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                wrong += coverage[size_t(y) * n + x] != t.Coverage(uint32_t(x), uint32_t(y));
        EXPECT_EQ(0, wrong) << "coverage after step " << step;
        EXPECT_TRUE(modelDepth == depth) << "depth after step " << step;
        ++step;
    }
    // Saturated at 255, then five leaves.
    EXPECT_EQ(250, t.Coverage(5, 5));
    // (0, 0) closed before any depth reached it; (100, 100) stayed open.
    EXPECT_EQ(0, t.Coverage(0, 0));
    EXPECT_EQ(0, depth[OcclusionRasterIndex(0, 0)]);
    EXPECT_EQ(2, t.Coverage(100, 100));
    EXPECT_GE(depth[OcclusionRasterIndex(100, 100)], 800);
}

TEST(PortalTraversal, TheCorridorSwitchesToTheCoarseGraphAndKeepsItsReports)
{
    auto q = LoadQuery(PortalCorridorFixture());
    ASSERT_NE(q->query, nullptr);
    const OcclusionView view = AxisView(0.5f, 0.5f, 0.5f, 0);
    Walk walk(*q, view);
    const Objects found = walk.Run();
    EXPECT_EQ(0u, walk.status);
    EXPECT_TRUE(walk.portals->SwitchedToCoarse());
    // 201 fine cells, then the coarse cells 20 and 21.
    EXPECT_EQ(203u, walk.portals->CellsEntered());
    ASSERT_EQ(size_t(kCorridorCells), found.size());
    for (int i = 0; i < kCorridorCells; ++i)
        EXPECT_EQ(i, found[size_t(i)]);
    EXPECT_EQ(found, q->Query(2, view));
}

TEST(PortalTraversal, PixelsNoVisitedCellCoversKeepKeyZero)
{
    OcclusionDataDesc d = TwoTilesFourCellsFixture();
    // Cell boxes smaller than the cells: cell 0 x, z 4 ... 6 and y 3 ... 4; cell 1 y 6 ... 7.
    auto q16 = [](float v) { return uint32_t(v / 10.0f * 65535.0f + 0.5f); };
    for (OcclusionTileDesc& t : d.tiles)
        for (float y0 : {3.0f, 6.0f})
        {
            t.cellBoxes.push_back(q16(4) << 16 | q16(y0));
            t.cellBoxes.push_back(q16(4) << 16 | q16(6));
            t.cellBoxes.push_back(q16(y0 + 1) << 16 | q16(6));
        }
    auto q = LoadQuery(d);
    ASSERT_NE(q->query, nullptr);
    std::vector<uint8_t> raw(kOcclusionBufferSize);
    InitOcclusionBuffer(raw.data());
    q->query->SetOcclusionBuffer(raw.data());
    const OcclusionView view = InFrontOfTheWall();
    q->Query(2, view);
    const OcclusionDepthBody& body = DepthBody(q->query->GetOcclusionBuffer());
    EXPECT_EQ(0, body.keys[OcclusionRasterIndex(0, 0)]);
    EXPECT_EQ(0, body.keys[OcclusionRasterIndex(127, 127)]);
    // Straight ahead: cell 1's box (farthest clip z near y = 7) wins over cell 0's.
    const QueryCamera camera = CameraOf(view);
    const float mn[4] = {4, 6, 4, 1}, mx[4] = {6, 7, 6, 1};
    const uint16_t far = OcclusionDepthKey(camera.BoxFarthestDepth(mn, mx));
    // The pixel of the view's centre line, inside both boxes' rectangles.
    RasterRect r;
    ASSERT_TRUE(camera.ProjectBox(r, mn, mx));
    EXPECT_EQ(far, body.keys[OcclusionRasterIndex(uint32_t(r.x0 + r.x1) / 2, uint32_t(r.y0 + r.y1) / 2)]);
}

// ---------------------------------------------------------------- rays

namespace
{
struct RayWalk
{
    RayWalk(QueryOverData& q, const OcclusionView& view) : query(*q.query), mark(q.query->ArenaCursor())
    {
        camera = CameraOf(view);
        rays = RayTraversal::Create(query, view.position, camera);
    }
    ~RayWalk() { query.ArenaRestore(mark); }
    OcclusionQuery& query;
    uint8_t* mark;
    QueryCamera camera;
    RayTraversal* rays = nullptr;
};
}

TEST(RayTraversal, BoxesWidenAlongTheRayOnlyInFrontOfTheCamera)
{
    auto q = LoadQuery(TwoTilesFourCellsFixture());
    RayWalk walk(*q, InFrontOfTheWall());
    ASSERT_NE(walk.rays, nullptr);
    RayTraversal& r = *walk.rays;
    // Footprint: a 90-degree view 1000 deep is 2000 wide; one ray's share on x and z.
    EXPECT_NEAR(1000.0f / 64.0f, r.Footprint()[0], 0.1f);
    EXPECT_NEAR(0.0f, r.Footprint()[1], 0.1f);
    r.AimAt(0.0f, 0.0f); // straight along +y from (7, 1, 5)
    float tIn = 0.0f, tOut = 0.0f;
    // Just beside the ray three units ahead: hit once widened.
    const float besideMin[3] = {7.01f, 3, 4.9f}, besideMax[3] = {8, 4, 5.1f};
    EXPECT_TRUE(r.ClipRayToBox(besideMin, besideMax, tIn, tOut));
    EXPECT_GT(tIn, 0.0f);
    // The same offset in a box that ends at the camera's plane (far corner not ahead): tested
    // as it is, and missed.
    const float behindMin[3] = {7.01f, -2, 4.9f}, behindMax[3] = {8, 1, 5.1f};
    tIn = 0.0f;
    EXPECT_FALSE(r.ClipRayToBox(behindMin, behindMax, tIn, tOut));
}

TEST(RayTraversal, AHitOutsideTheFrustumIsNotReported)
{
    OcclusionDataDesc d = TwoTilesFourCellsFixture();
    // Object 0 just beyond the view's edge x = 7 - (y - 1) at y 3 ... 3.01; long towards -x, so
    // that the edge rays widen it far enough to reach it.
    const float mn[4] = {-5.0f, 3.0f, 4.5f, 1}, mx[4] = {4.985f, 3.01f, 5.5f, 1};
    std::copy(mn, mn + 4, d.objectBounds.begin());
    std::copy(mx, mx + 4, d.objectBounds.begin() + 4);
    auto q = LoadQuery(d);
    RayWalk walk(*q, InFrontOfTheWall());
    ASSERT_FALSE(walk.camera.IsBoxVisible(mn, mx));
    bool anyHit = false;
    for (int row = 0; row < 64 && !anyHit; ++row)
        for (int column = 0; column < 64 && !anyHit; ++column)
        {
            walk.rays->AimAt(((float(column) + 0.5f) / 64.0f) * 2.0f - 1.0f, ((float(row) + 0.5f) / 64.0f) * 2.0f - 1.0f);
            float tIn = 0.0f, tOut = 0.0f;
            anyHit = walk.rays->ClipRayToBox(mn, mx, tIn, tOut);
        }
    ASSERT_TRUE(anyHit);
    const Objects found = Sorted(q->Query(4, InFrontOfTheWall()));
    EXPECT_EQ(found.end(), std::find(found.begin(), found.end(), 0));
    EXPECT_NE(found.end(), std::find(found.begin(), found.end(), 1));
}

TEST(RayTraversal, PendingCellsBeyondTheStackAreDropped)
{
    // One tile: cell 0 holds the camera and 300 scene-controlled portals (no portal states:
    // all followed) to cells 1 ... 300, each with one object straight ahead.
    OcclusionDataDesc d;
    d.boundsMax[0] = d.boundsMax[1] = d.boundsMax[2] = 10;
    d.tileTree.codes = {3};
    OcclusionTileDesc t;
    t.boundsMax[0] = t.boundsMax[1] = t.boundsMax[2] = 10;
    t.cellTree.codes = {3};
    t.cellCount = 301;
    t.leafCells = {0};
    t.cells.push_back({0, 300, 0, 0});
    for (uint32_t c = 1; c <= 300; ++c)
    {
        OcclusionPortalRecordDesc p;
        p.words[0] = 1u << 27 | c;
        p.words[1] = c << 16;
        t.portals.push_back(p);
        t.cells.push_back({0, 0, c - 1, 1});
        t.objectLists.push_back(c - 1);
        d.objectBounds.insert(d.objectBounds.end(), {4.5f, 4.5f, 6, 1, 5.5f, 5.5f, 7, 1});
        d.objectUserIndices.push_back(c - 1);
    }
    d.tiles.push_back(t);
    d.objectCount = 300;
    d.portalCount = 1;
    d.portalUserIndices = {300};
    auto q = LoadQuery(d);
    ASSERT_NE(q->query, nullptr);
    RayWalk walk(*q, AxisView(5, 5, 1, 2));
    std::vector<int32_t> items(301);
    VisibleIndexList list;
    list.Init(items.data(), 300);
    EXPECT_EQ(0u, walk.rays->Run(&list, nullptr));
    EXPECT_EQ(44u, walk.rays->DroppedPortals());
    const Objects found = Sorted(Objects(items.begin(), items.begin() + list.count));
    ASSERT_EQ(256u, found.size());
    EXPECT_EQ(0, found.front());
    EXPECT_EQ(255, found.back());
}
}  // namespace TraversalTests

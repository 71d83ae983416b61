// Sliced A*: results, partial results, node budgets, costs, and the heap and pool underneath.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "Tests/NavMesh/NavMeshTestSupport.h"

namespace
{
// Runs one search from begin to result. The status handed back is the one from TakePathResult,
// which overwrites the step's, so bits gathered while searching show up only if the result call
// reports them. A rejected begin returns an empty path with the begin status.
std::vector<PolygonRef> NavFindPath(NavQuery& q, PolygonRef a, PolygonRef b, const Vector3f& pa, const Vector3f& pb,
                                    const NavMeshQueryFilter& filter, NavMeshStatus& status, int budget = 65535)
{
    PolygonRef path[256];
    int n = 0;
    status = q.BeginPathSearch(a, b, pa, pb, &filter);
    if (NavMeshStatusFailed(status))
        return {};
    status = q.StepPathSearch(budget, nullptr);
    status = q.TakePathResult(path, &n, 256);
    return std::vector<PolygonRef>(path, path + n);
}
} // namespace

TEST(NavPathSearch, PathsOverGridsWithCostsAndPartialResults)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> rows;
        // Polygon indices count walkable cells only, row by row. In "##.##" the gap takes no
        // number, so polygon 3 is the cell in column 4 and the search from 0 can get no nearer to
        // it than polygon 1.
        int from, to;
        // Weight of layer 1, the 'A' cells. From 3 to 5 the straight way is 2 units, 1 of them
        // inside A, so it weighs 2 at cost 1 but 11 at cost 10, while the detour 3, 0, 1, 2, 5 is
        // 4 units from centre to centre.
        float areaCost;
        std::vector<int> path;
        NavMeshStatus status;
    };
    const Case cases[] = {
        {"same polygon", {"###"}, 1, 1, 1, {1}, kNavMeshSuccess},
        {"corridor", {"#####"}, 0, 4, 1, {0, 1, 2, 3, 4}, kNavMeshSuccess},
        {"through cheap area", {"###", "#A#", "#.."}, 3, 5, 1, {3, 4, 5}, kNavMeshSuccess},
        {"around dear area", {"###", "#A#", "#.."}, 3, 5, 10, {3, 0, 1, 2, 5}, kNavMeshSuccess},
        {"unreachable", {"##.##"}, 0, 3, 1, {0, 1}, kNavMeshSuccess | kNavMeshPartialResult},
    };
    for (const Case& c : cases)
    {
        NavTileSetPtr set = LoadNavTiles({NavQuadGridTile(c.rows, 1.0f, Vector3f())});
        NavQueryPtr q = MakeNavQuery(*set);
        NavMeshQueryFilter filter;
        filter.SetLayerCost(1, c.areaCost);
        const NavMeshTile* tile = set->GetTileSlot(0);
        // Vertices 0 and 2 are opposite corners of a quad, so their midpoint is the cell's centre.
        const auto centre = [&](int poly) {
            const NavMeshPoly& p = tile->m_Polys[poly];
            return LerpPoints(tile->m_Verts[p.m_Verts[0]], tile->m_Verts[p.m_Verts[2]], 0.5f);
        };
        NavMeshStatus status;
        const std::vector<PolygonRef> path = NavFindPath(*q, NavRef(*set, 0, c.from), NavRef(*set, 0, c.to), centre(c.from),
                                                         centre(c.to), filter, status);
        std::vector<PolygonRef> expected;
        for (int i : c.path)
            expected.push_back(NavRef(*set, 0, i));
        EXPECT_EQ(expected, path) << c.name;
        EXPECT_EQ(c.status, status) << c.name;
    }
}

TEST(NavPathSearch, BudgetsSlicesAndFailures)
{
    NavTileSetPtr set = LoadNavTiles({NavQuadGridTile(std::vector<std::string>(10, "##########"), 1.0f, Vector3f())});
    NavMeshQueryFilter filter;
    const PolygonRef a = NavRef(*set, 0, 0), b = NavRef(*set, 0, 99);
    const Vector3f pa(0.5f, 0, 0.5f), pb(9.5f, 0, 9.5f);

    // Too few nodes for the area: the out-of-nodes bit stays in the result.
    NavQueryPtr small = MakeNavQuery(*set, 8);
    NavMeshStatus status;
    const std::vector<PolygonRef> partial = NavFindPath(*small, a, b, pa, pb, filter, status);
    // Success and the detail bits are set together, so each is tested by itself instead of
    // comparing the whole status.
    EXPECT_TRUE(NavMeshStatusSucceeded(status));
    EXPECT_TRUE(status & kNavMeshOutOfNodes);
    EXPECT_TRUE(status & kNavMeshPartialResult);
    EXPECT_FALSE(partial.empty());

    // Slices of one iteration reach the same path as one long step.
    NavQueryPtr q = MakeNavQuery(*set);
    const std::vector<PolygonRef> whole = NavFindPath(*q, a, b, pa, pb, filter, status);
    EXPECT_EQ(kNavMeshSuccess, status);
    // Cells join only across shared edges: 9 moves along x, 9 along z and the start polygon make
    // 19.
    EXPECT_EQ(19u, whole.size());
    EXPECT_EQ(kNavMeshInProgress, q->BeginPathSearch(a, b, pa, pb, &filter));
    int steps = 0, done = 0;
    // The status is assigned in the loop condition, so the step that finishes never enters the
    // body. The step limit turns a search that does not end into a failure instead of a hang.
    while (NavMeshStatusInProgress(status = q->StepPathSearch(1, &done)))
    {
        EXPECT_EQ(1, done);
        ASSERT_LT(++steps, 1000);
    }
    EXPECT_EQ(kNavMeshSuccess, status);
    // Stepping a finished search again just repeats its final status.
    EXPECT_EQ(status, q->StepPathSearch(10, &done));
    PolygonRef path[256];
    int n = 0;
    EXPECT_EQ(kNavMeshSuccess, q->TakePathResult(path, &n, 256));
    EXPECT_EQ(whole, std::vector<PolygonRef>(path, path + n));
    // A short output keeps the first polygons.
    q->BeginPathSearch(a, b, pa, pb, &filter);
    q->StepPathSearch(65535, nullptr);
    EXPECT_EQ(kNavMeshSuccess | kNavMeshBufferTooSmall, q->TakePathResult(path, &n, 5));
    EXPECT_EQ(std::vector<PolygonRef>(whole.begin(), whole.begin() + 5), std::vector<PolygonRef>(path, path + n));
    // A partial result along an existing list: the last of its polygons that the search reached.
    q->BeginPathSearch(a, b, pa, pb, &filter);
    q->StepPathSearch(3, nullptr);
    // Polygon 77 is row 7, column 7, which is 14 moves from the start, so three iterations cannot
    // reach it and the result falls back to polygon 1.
    const PolygonRef existing[] = {a, NavRef(*set, 0, 1), NavRef(*set, 0, 77)};
    EXPECT_EQ(kNavMeshSuccess, q->TakePartialPathResult(existing, 3, path, &n, 256));
    EXPECT_EQ(std::vector<PolygonRef>({a, NavRef(*set, 0, 1)}), std::vector<PolygonRef>(path, path + n));

    EXPECT_EQ(kNavMeshFailure | kNavMeshInvalidParam, q->BeginPathSearch(0, b, pa, pb, &filter));
    EXPECT_EQ(kNavMeshFailure | kNavMeshInvalidParam, q->BeginPathSearch(a, b ^ (1u << 23), pa, pb, &filter));
    // The rejected begin also leaves the query without a usable search: stepping and taking both
    // fail, and the count is reset to 0.
    EXPECT_EQ(kNavMeshFailure, q->StepPathSearch(10, nullptr));
    EXPECT_EQ(kNavMeshFailure, q->TakePathResult(path, &n, 256));
    EXPECT_EQ(0, n);
}

TEST(NavPathSearch, HeapPopsInTotalOrderAndPoolFindsByReference)
{
    SearchNodePool* pool = SearchNodePool::Create(300, 64);
    SearchNodeHeap* heap = SearchNodeHeap::Create(300);
    ASSERT_TRUE(pool && heap);
    std::mt19937 rng(7);
    std::vector<float> totals;
    for (int i = 0; i < 300; ++i)
    {
        SearchNode* node = pool->GetOrCreate(PolygonRef(1000 + i * 7));
        ASSERT_NE(nullptr, node);
        // The total must be set before the push, because the heap orders nodes by it. With 300
        // nodes and only 50 possible values, ties are certain.
        node->m_Total = float(rng() % 50);
        totals.push_back(node->m_Total);
        heap->Push(node);
    }
    // All 300 nodes are in use, so a reference not yet in the pool gets null.
    EXPECT_EQ(nullptr, pool->GetOrCreate(5));
    // Node indices start at 1, so the first node created is NodeAt(1).
    EXPECT_EQ(pool->NodeAt(1), pool->Find(1000));
    EXPECT_EQ(nullptr, pool->Find(1001));
    // Lower a total, then pop everything in order.
    SearchNode* last = pool->Find(1000 + 299 * 7);
    // Changing the total in place does not move the node; Modify must follow before the next pop.
    // At -1 it lies below every other total and has to come out first.
    last->m_Total = -1.0f;
    totals[299] = -1.0f;
    heap->Modify(last);
    std::sort(totals.begin(), totals.end());
    // Only totals are compared, since nodes with equal totals may come out in either order.
    for (float t : totals)
        EXPECT_EQ(t, heap->Pop()->m_Total);
    EXPECT_TRUE(heap->Empty());
    pool->Clear();
    EXPECT_EQ(nullptr, pool->Find(1000));
    SearchNodeHeap::Destroy(heap);
    SearchNodePool::Destroy(pool);
}

// The avoidance sampler's scoring and candidate counts, and the crowd path queue's slots and budget.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/NavMesh/PathFinding/AvoidanceSampler.h"
#include "Runtime/NavMesh/PathFinding/CrowdPathQueue.h"
#include "Tests/NavMesh/NavMeshTestSupport.h"

namespace
{
// Checks how candidate velocities are scored and counted for avoidance, and how queued path
// searches share a per-update iteration budget. The sampler tests fill a fresh sampler with
// neighbours or a wall, sample, and read the chosen velocity, the candidate count or the logged
// penalties. The queue tests use a one-row strip, so the cost of a search follows its length, and
// then request, update, poll the status and take the result in that order. The exact budget steps
// depend on a strip length picked at run time.
struct SamplerDeleter
{
    void operator()(AvoidanceSampler* s) const { AvoidanceSampler::Destroy(s); }
};
typedef std::unique_ptr<AvoidanceSampler, SamplerDeleter> SamplerPtr;

SamplerPtr MakeSampler()
{
    SamplerPtr s(AvoidanceSampler::Create());
    s->Init(8, 8);
    return s;
}
}

TEST(AvoidanceSampler, NoNeighboursGiveTheDesiredVelocity)
{
    SamplerPtr s = MakeSampler();
    Vector3f out;
    const AvoidanceSamplerParams p = DefaultAvoidanceSamplerParams();
    EXPECT_EQ(0, s->SampleAdaptive(Vector3f(), 0.5f, 2.0f, Vector3f(), Vector3f(1, 0, 1), Vector3f(), &out, p, nullptr));
    EXPECT_EQ(Vector3f(1, 0, 1), out);
    AvoidanceSamplerParams grid = p;
    grid.m_GridSize = 5;
    EXPECT_EQ(0, s->SampleGrid(Vector3f(), 0.5f, 2.0f, Vector3f(), Vector3f(1, 0, 1), Vector3f(), &out, grid, nullptr));
    EXPECT_EQ(Vector3f(1, 0, 1), out);
    // With a neighbour but no speed: zero.
    s->AddCircle(Vector3f(3, 0, 0), 0.5f, 0.5f, Vector3f(), Vector3f());
    EXPECT_EQ(0, s->SampleAdaptive(Vector3f(), 0.5f, 0.0f, Vector3f(), Vector3f(1, 0, 1), Vector3f(), &out, p, nullptr));
    EXPECT_EQ(Vector3f(0, 0, 0), out);
}

TEST(AvoidanceSampler, AdaptiveCountsOfTheFourQualitySlots)
{
    // Divisions, rings, depth and the expected count, which is (divisions x rings + 1) x depth:
    // {7, 2, 3} gives (14 + 1) x 3 = 45.
    const int settings[4][4] = {{5, 2, 1, 11}, {5, 2, 2, 22}, {7, 2, 3, 45}, {7, 3, 3, 66}};
    for (const auto& st : settings)
    {
        SamplerPtr s = MakeSampler();
        // With no neighbour the call would return 0 candidates, as in the first test, so a distant
        // one is added.
        s->AddCircle(Vector3f(10, 0, 10), 0.5f, 0.5f, Vector3f(), Vector3f());
        AvoidanceSamplerParams p = DefaultAvoidanceSamplerParams();
        p.m_AdaptiveDivisions = uint8_t(st[0]);
        p.m_AdaptiveRings = uint8_t(st[1]);
        p.m_AdaptiveDepth = uint8_t(st[2]);
        Vector3f out;
        EXPECT_EQ(st[3], s->SampleAdaptive(Vector3f(), 0.5f, 1.0f, Vector3f(), Vector3f(0.5f, 0, 0), Vector3f(), &out, p, nullptr));
    }
}

TEST(AvoidanceSampler, TouchingWallAndResponsibility)
{
    SamplerPtr s = MakeSampler();
    AvoidanceSamplerParams p = DefaultAvoidanceSamplerParams();
    // With the other weights at zero, only the time penalty separates the candidates.
    p.m_DesiredVelocityWeight = p.m_CurrentVelocityWeight = p.m_SideWeight = 0.0f;
    p.m_TimeOfImpactWeight = 1.5f;
    p.m_GridSize = 3;
    p.m_VelocityBias = 0.0f;
    AvoidanceSampleLog log;
    ASSERT_TRUE(log.Init(64));
    // A wall along x through the agent: heading +z runs into it, heading -z away from it.
    s->AddSegment(Vector3f(-5, 0, 0), Vector3f(5, 0, 0), 1);
    Vector3f out;
    const int n = s->SampleGrid(Vector3f(0, 0, 0), 0.5f, 1.0f, Vector3f(), Vector3f(), Vector3f(), &out, p, &log);
    ASSERT_EQ(n, log.GetCount());
    bool sawInto = false, sawAway = false;
    for (int i = 0; i < log.GetCount(); ++i)
    {
        const Vector3f& v = log.GetVelocity(i);
        if (v.z < 0)
        {
            sawAway = true;
            // No impact counts as time 1, giving 1.5 / (1 + 0.1), about 1.364. Contact at time 0
            // gives 1.5 / 0.1 = 15, the value expected in the other branch.
            EXPECT_NEAR(1.5f / (1.0f + 0.1f), log.GetTimePenalty(i), 1e-5f);
        }
        else
        {
            sawInto = true;
            EXPECT_NEAR(10.0f * 1.5f, log.GetTimePenalty(i), 1e-4f);
        }
    }
    EXPECT_TRUE(sawInto && sawAway);
    EXPECT_LT(out.z, 0.0f);
    // The log holds just two distinct time penalties, about 1.364 and 15, so rescaling has to
    // leave only 0 and 1.
    log.Normalize();
    for (int i = 0; i < log.GetCount(); ++i)
        EXPECT_TRUE(log.GetTimePenalty(i) == 0.0f || log.GetTimePenalty(i) == 1.0f);

    // Responsibility 0: the neighbour moves with the agent's own velocity, so a candidate equal
    // to that velocity never closes in.
    SamplerPtr c = MakeSampler();
    // The gap is 1.2 - 0.5 - 0.5 = 0.2. If the neighbour's own velocity of -5 counted, a candidate
    // of +1 would close it in 0.2 / 6, about 0.03.
    c->AddCircle(Vector3f(1.2f, 0, 0), 0.5f, 0.0f, Vector3f(-5, 0, 0), Vector3f(-5, 0, 0));
    log.Reset();
    AvoidanceSamplerParams g = DefaultAvoidanceSamplerParams();
    g.m_GridSize = 2;
    // Grid size and bias together must put a candidate exactly on (1, 0, 0), because the loop
    // below compares with ==.
    g.m_VelocityBias = 0.5f;
    c->SampleGrid(Vector3f(), 0.5f, 1.0f, Vector3f(1, 0, 0), Vector3f(1, 0, 1), Vector3f(), &out, g, &log);
    bool sawOwnVelocity = false;
    for (int i = 0; i < log.GetCount(); ++i)
    {
        if (log.GetVelocity(i) == Vector3f(1, 0, 0))
        {
            sawOwnVelocity = true;
            EXPECT_NEAR(g.m_TimeOfImpactWeight / (1.0f + 0.1f), log.GetTimePenalty(i), 1e-5f);
        }
    }
    EXPECT_TRUE(sawOwnVelocity);
}

namespace
{
// A strip of cells; the search along it pops about one node per cell.
NavTileSetPtr StripTileSet(int cells)
{
    return LoadNavTiles({NavQuadGridTile({std::string(size_t(cells), '#')}, 0.25f, Vector3f())});
}

// Runs the same search alone in a separate query, with a limit far above its need, and returns how
// many iterations it really took.
int IterationsFor(const NavMeshTileSet& set, int cells)
{
    NavQueryPtr q = MakeNavQuery(set, 4096);
    NavMeshQueryFilter f;
    q->BeginPathSearch(NavRef(set, 0, 0), NavRef(set, 0, cells - 1), Vector3f(0.1f, 0, 0.1f), Vector3f(cells * 0.25f - 0.1f, 0, 0.1f), &f);
    int done = 0;
    q->StepPathSearch(100000, &done);
    return done;
}
}

TEST(CrowdPathQueue, SlotsBudgetAndUntakenResults)
{
    // Find a strip whose search needs between 201 and 300 iterations.
    int cells = 200;
    NavTileSetPtr set = StripTileSet(cells);
    // The loop ensures only the lower bound; the assert after it checks the upper one. Over 200
    // keeps the search running after two updates of 100, and at most 300 lets the third finish it.
    while (IterationsFor(*set, cells) <= 200)
    {
        cells += 25;
        set = StripTileSet(cells);
    }
    ASSERT_LE(IterationsFor(*set, cells), 300);

    CrowdPathQueue queue;
    ASSERT_TRUE(queue.Init(256, 4096, set.get()));
    NavMeshQueryFilter filter;
    const Vector3f a(0.1f, 0, 0.1f), b(cells * 0.25f - 0.1f, 0, 0.1f);
    uint32_t handles[8];
    for (uint32_t& h : handles)
    {
        h = queue.Request(NavRef(*set, 0, 0), NavRef(*set, 0, cells - 1), a, b, filter);
        EXPECT_NE(0u, h);
    }
    // Eight open requests fill the queue, so the ninth is refused with handle 0. A status of 0, by
    // contrast, means the request is waiting and has not begun.
    EXPECT_EQ(0u, queue.Request(NavRef(*set, 0, 0), NavRef(*set, 0, 1), a, b, filter));
    EXPECT_EQ(0u, queue.GetStatus(handles[0]));

    // The filter is a copy: changing the requester's filter afterwards changes nothing.
    filter.SetIncludeMask(0);
    queue.Update(100);
    EXPECT_TRUE(NavMeshStatusInProgress(queue.GetStatus(handles[0])));
    EXPECT_EQ(0u, queue.GetStatus(handles[1]));
    queue.Update(100);
    EXPECT_TRUE(NavMeshStatusInProgress(queue.GetStatus(handles[0])));
    // The first search still needs 1 to 100 iterations here. At most 99 are left for the second,
    // which needs more than 200.
    queue.Update(100);
    EXPECT_TRUE(NavMeshStatusSucceeded(queue.GetStatus(handles[0])));
    // The second waited behind the first.
    EXPECT_FALSE(NavMeshStatusSucceeded(queue.GetStatus(handles[1])));

    PolygonRef path[256];
    int n = 0;
    uint32_t counter = 0;
    EXPECT_EQ(kNavMeshSuccess, queue.TakeResult(handles[0], path, &n, 256, &counter));
    // One polygon per cell, which can hold only while the strip has no more than the 256 polygons
    // a result can carry.
    EXPECT_EQ(cells, n);
    EXPECT_EQ(set->GetChangeCounter(), counter);
    // Taking a result gives up its handle, so both a status query and a second take fail.
    EXPECT_EQ(kNavMeshFailure, queue.GetStatus(handles[0]));
    EXPECT_EQ(kNavMeshFailure, queue.TakeResult(handles[0], path, &n, 256, &counter));

    // Run the rest to completion with a large budget, then leave one result untaken.
    queue.Update(100000);
    // Seven searches of at most 300 iterations need at most 2100, so the single large update
    // completes them.
    for (int i = 1; i < 8; ++i)
        ASSERT_TRUE(NavMeshStatusSucceeded(queue.GetStatus(handles[i]))) << i;
    queue.Update(100000);
    queue.Update(100000);
    // An untaken result outlives two updates after the one that finished it and is dropped by the
    // third. Polling the status does not extend its life.
    EXPECT_TRUE(NavMeshStatusSucceeded(queue.GetStatus(handles[1])));
    queue.Update(100000);
    EXPECT_EQ(kNavMeshFailure, queue.GetStatus(handles[1]));

    // Handles skip 0 when the counter wraps.
    queue.SetNextHandleForTests(0xFFFFFFFFu);
    EXPECT_EQ(0xFFFFFFFFu, queue.Request(NavRef(*set, 0, 0), NavRef(*set, 0, 1), a, a, filter));
    // The handle after 0xFFFFFFFF is 1, since 0 already stands for a refused request.
    EXPECT_EQ(1u, queue.Request(NavRef(*set, 0, 0), NavRef(*set, 0, 1), a, a, filter));
}

TEST(CrowdPathQueue, MarkStaleOnlyTouchesRunningSearches)
{
    NavTileSetPtr set = StripTileSet(400);
    CrowdPathQueue queue;
    ASSERT_TRUE(queue.Init(256, 4096, set.get()));
    NavMeshQueryFilter filter;
    const uint32_t h = queue.Request(NavRef(*set, 0, 0), NavRef(*set, 0, 399), Vector3f(0.1f, 0, 0.1f), Vector3f(99.9f, 0, 0.1f), filter);
    // Ten iterations cannot cross 400 cells, so the search is still running when it is marked.
    queue.Update(10);
    queue.MarkStale(h);
    queue.Update(100000);
    PolygonRef path[256];
    int n = 0;
    // Starts at a value other than 0, so the check below proves that TakeResult wrote the 0 of a
    // stale search.
    uint32_t counter = 99;
    ASSERT_EQ(kNavMeshSuccess, queue.TakeResult(h, path, &n, 256, &counter));
    EXPECT_EQ(0u, counter);
    // The 400-cell path is cut to the capacity of 256 and still reported as plain success.
    EXPECT_EQ(256, n);
    EXPECT_EQ(kNavMeshFailure, queue.GetStatus(0));
}

// The crowd against its peers. CrowdUpdate with 100 and 1000 agents walking across a 60 x 60
// open grid, timed whole and split by its section timer; its neighbour stage (hash rebuild,
// inserts and box queries) against a brute-force O(n^2) pass over the same agents with the same
// candidates (boxes that share a cell) and the same neighbour filter rules, so the update with a brute-force neighbour pass
// costs the update minus its proximity sections plus that pass. The proximity hash alone
// against std::unordered_multimap keyed by the same cells.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "Runtime/NavMesh/PathFinding/CrowdManager.h"
#include "Runtime/NavMesh/PathFinding/NavMeshGeometry.h"
#include "Tools/NavTileWriter/NavTileWriter.h"

namespace
{
// Cells on each side of the grid; they are one unit wide, so this is also the side length in world
// units.
const int kCrowdBenchCells = 60;

// Stops the process rather than skipping a benchmark, in release builds too, because a broken
// set-up would make the timings meaningless.
void CrowdBenchCheck(bool ok, const char* what)
{
    if (!ok)
    {
        std::fprintf(stderr, "CrowdBenchmarks: %s\n", what);
        std::abort();
    }
}

// One mesh and one crowd, already walking when the constructor returns. The generator's seed is
// fixed, so two worlds with the same agent count start from the same draws; that lets the hash
// benchmark and its brute-force peer be compared by their neighbour counts.
struct CrowdBenchWorld
{
    NavMeshTileSet* set = nullptr;
    CrowdManager crowd;
    std::mt19937 rng{12345};

    explicit CrowdBenchWorld(int agents)
    {
        const NavTileDesc tile = NavQuadGridTile(std::vector<std::string>(kCrowdBenchCells, std::string(kCrowdBenchCells, '#')), 1.0f, Vector3f());
        const std::vector<unsigned char> blob =
            WriteNavTileSet(NavTileSetParams(100.0f, 1, 4096), {{PolygonRef((1u << 22) | 0u), WriteNavTile(tile)}});
        // The blob is a local of this constructor and may go when it ends, since loading copies
        // the data. The mesh must be loaded before crowd.Init, which is given the set.
        set = NavMeshTileSet::Allocate();
        CrowdBenchCheck(!NavMeshStatusFailed(set->LoadFromSetData(blob.data(), blob.size())), "mesh");
        CrowdBenchCheck(crowd.Init(4, 5.0f, set, 1000000), "crowd");
        // Half a unit in from the border, 0.5 to 59.5, so an agent of radius 0.3 starts wholly on
        // the grid.
        std::uniform_real_distribution<float> coord(0.5f, kCrowdBenchCells - 0.5f);
        CrowdMemberParams p = {};
        p.m_Radius = 0.3f;
        p.m_Height = 2.0f;
        p.m_MaxAcceleration = 8.0f;
        p.m_MaxSpeed = 2.0f;
        p.m_Priority = 50;
        p.m_UpdateFlags = kCrowdSeparation | kCrowdOptimizeVisibility | kCrowdOptimizeTopology | kCrowdObstacleAvoidance | kCrowdAutoBraking;
        p.m_AvoidanceType = 3;
        p.m_WalkableMask = 0xFFFFFFFFu;
        for (int i = 0; i < agents; ++i)
        {
            // Spreads the agents over avoidance types 1 to 4: agents 0 to 3 get 1, 2, 3 and 4, and
            // agent 4 gets 1 again.
            p.m_AvoidanceType = uint8_t(1 + i % 4);
            CrowdBenchCheck(crowd.CreateAgent(Vector3f(coord(rng), 0, coord(rng)), p) >= 0, "agent");
        }
        // Destinations come before the warm-up. After four updates with somewhere to go the agents
        // can have velocities, which the neighbour boxes and the time-to-contact test depend on.
        NewTargets();
        for (int i = 0; i < 4; ++i)
            crowd.CrowdUpdate(0.05f, nullptr, nullptr);
    }
    ~CrowdBenchWorld()
    {
        // The crowd was initialised with a pointer to the set, so it is torn down while the set
        // still exists.
        crowd.Destroy();
        set->Destroy();
    }
    void NewTargets()
    {
        std::uniform_real_distribution<float> coord(0.5f, kCrowdBenchCells - 0.5f);
        // Capacity counts slots, not agents, so inactive slots are passed over. The order of slots
        // fixes the order of the random draws.
        for (int i = 0; i < crowd.GetAgentCapacity(); ++i)
        {
            if (!crowd.AgentAt(i)->m_Active)
                continue;
            const Vector3f t(coord(rng), 0, coord(rng));
            PolygonRef ref = 0;
            Vector3f nearest;
            crowd.GetQuery()->LocatePoly(t, crowd.GetQueryExtents(), NavMeshQueryFilter(), &ref, &nearest);
            crowd.RequestDestination(i, ref, nearest);
        }
    }
};

// Accumulates the time spent in the proximity section.
class CrowdBenchProximityTimer : public CrowdSectionTimer
{
public:
    CrowdBenchProximityTimer() { m_Enabled = 1; }
    // Other sections are ignored. There is one start time, so proximity sections must come as
    // begin and end pairs that do not nest; several pairs in one update add up.
    void BeginSection(int s) override
    {
        if (s == kCrowdSectionProximity)
            m_Start = std::chrono::steady_clock::now();
    }
    void EndSection(int s) override
    {
        if (s == kCrowdSectionProximity)
            m_Seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - m_Start).count();
    }
    double m_Seconds = 0;
    std::chrono::steady_clock::time_point m_Start;
};

void BM_CrowdUpdate(benchmark::State& state)
{
    CrowdBenchWorld world(int(state.range(0)));
    // The warm-up updates in the world's constructor ran without a timer, so the sum starts with
    // the first timed update.
    CrowdBenchProximityTimer timer;
    int n = 0;
    for (auto _ : state)
    {
        world.crowd.CrowdUpdate(0.05f, nullptr, &timer);
        // 200 steps of 0.05 are 10 simulated seconds, in which an agent at speed 2 covers up to 20
        // units. New targets keep the crowd walking in long runs. The call is inside the timed
        // loop, so its cost counts in the whole time but not in proximity_us.
        if (++n % 200 == 0)
            world.NewTargets();
    }
    // The sum is turned into microseconds and divided by the number of iterations, giving the
    // proximity part of one update.
    state.counters["proximity_us"] = benchmark::Counter(timer.m_Seconds * 1e6, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CrowdUpdate)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The neighbour rules of the crowd over a candidate list: priority, heights, time to contact.
int CrowdBenchFilter(const CrowdMember* const* agents, int self, const uint16_t* candidates, int count)
{
    const CrowdMember& a = *agents[self];
    int kept = 0;
    for (int k = 0; k < count; ++k)
    {
        const CrowdMember& b = *agents[candidates[k]];
        // The candidates come from a box query around the agent itself, so it finds itself and has
        // to be dropped. A lower m_Priority number also drops a candidate; the agents here share
        // 50, so that half of the test removes none of them.
        if (candidates[k] == self || b.m_Params.m_Priority < a.m_Params.m_Priority)
            continue;
        // Keeps a pair only where the spans from y to y + height meet. With height 2, agents at y
        // = 0 and y = 3 would be dropped.
        if (b.m_Position.y > a.m_Position.y + a.m_Params.m_Height || a.m_Position.y > b.m_Position.y + b.m_Params.m_Height)
            continue;
        const float g = Sqrt(SqrDistance2D(a.m_Position, b.m_Position));
        // Free space between the two discs: centres 2 apart with radii of 0.3 leave 1.4. Discs
        // that touch or overlap give no real gap and are kept without the velocity test.
        const float gap = g - a.m_Params.m_Radius - b.m_Params.m_Radius;
        if (gap >= 0.00001f)
        {
            // The dot product divided by g is the closing speed, so this is gap / closing speed
            // without a second division. With g = 2, gap = 1.4 and a closing speed of 2 the dot
            // product is 4 and t = 0.7, which is kept; at a closing speed of 0.5 t is 2.8, which
            // is dropped.
            const float t = g * gap / Dot2D(b.m_Position - a.m_Position, a.m_Velocity - b.m_Velocity);
            // A pair moving apart gives a negative t and one with no closing speed an infinity.
            // Written as a negated range, the test drops both, and a NaN too.
            if (!(t >= 0.0f && t <= 2.0f))
                continue;
        }
        ++kept;
    }
    return kept;
}

struct CrowdBenchBox
{
    float minX, minZ, maxX, maxZ;
};

// Collects the active agents and, at the same index, a box over the way each one covers in two
// seconds, widened by its radius. Boxes are appended, so the vector must come in empty. At x = 10
// with velocity 1.5 and radius 0.3 the box runs from 9.7 to 13.3. The pointers lead into the
// crowd, which must not change while they are used.
std::vector<const CrowdMember*> CrowdBenchAgents(CrowdManager& crowd, std::vector<CrowdBenchBox>& boxes, float& cellX, float& cellZ)
{
    std::vector<const CrowdMember*> agents;
    cellX = cellZ = 0;
    for (int i = 0; i < crowd.GetAgentCapacity(); ++i)
    {
        const CrowdMember* a = crowd.AgentAt(i);
        if (!a->m_Active)
            continue;
        agents.push_back(a);
        const Vector3f& p = a->m_Position;
        const Vector3f& v = a->m_Velocity;
        const float r = a->m_Params.m_Radius;
        boxes.push_back({std::min(p.x, p.x + 2 * v.x) - r, std::min(p.z, p.z + 2 * v.z) - r, std::max(p.x, p.x + 2 * v.x) + r,
                         std::max(p.z, p.z + 2 * v.z) + r});
        // The cell is as wide as the widest box, 2 * 1.5 + 2 * 0.3 = 3.6 in that example, so a box
        // reaches over about two cells on an axis, four in all. The radius keeps the size above
        // zero for agents that stand still.
        cellX = std::max(cellX, 2 * std::fabs(v.x) + 2 * r);
        cellZ = std::max(cellZ, 2 * std::fabs(v.z) + 2 * r);
    }
    return agents;
}

void BM_CrowdNeighboursHash(benchmark::State& state)
{
    CrowdBenchWorld world(int(state.range(0)));
    std::vector<CrowdBenchBox> boxes;
    float cx, cz;
    const std::vector<const CrowdMember*> agents = CrowdBenchAgents(world.crowd, boxes, cx, cz);
    CrowdProximityHash* hash = CrowdProximityHash::Create();
    // Four entries per agent, matching the four cells that a box can reach over with this cell
    // size.
    CrowdBenchCheck(hash->Init(4 * int(agents.size())), "hash");
    int total = 0;
    for (auto _ : state)
    {
        hash->Clear(cx, cz);
        // The inserts are finished before the first query; a query made earlier would miss the
        // agents still to come.
        for (size_t i = 0; i < agents.size(); ++i)
            hash->AddItem(uint16_t(i), boxes[i].minX, boxes[i].minZ, boxes[i].maxX, boxes[i].maxZ);
        total = 0;
        for (size_t i = 0; i < agents.size(); ++i)
        {
            // At most 64 candidates per agent, the same limit as in the brute-force peer.
            uint16_t ids[64];
            const int n = hash->QueryItems(boxes[i].minX, boxes[i].minZ, boxes[i].maxX, boxes[i].maxZ, ids, 64);
            total += CrowdBenchFilter(agents.data(), int(i), ids, n);
        }
        benchmark::DoNotOptimize(total);
    }
    // The count of the last pass. The agents do not move inside the loop, so each pass finds the
    // same number.
    state.counters["neighbours"] = total;
    CrowdProximityHash::Destroy(hash);
}
BENCHMARK(BM_CrowdNeighboursHash)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_CrowdNeighboursBruteForcePeer(benchmark::State& state)
{
    CrowdBenchWorld world(int(state.range(0)));
    std::vector<CrowdBenchBox> boxes;
    float cx, cz;
    const std::vector<const CrowdMember*> agents = CrowdBenchAgents(world.crowd, boxes, cx, cz);
    std::vector<uint16_t> candidates(agents.size());
    // The same candidates as the hash: agents whose boxes share a cell.
    struct Cells
    {
        int x0, y0, x1, y1;
    };
    std::vector<Cells> cells(agents.size());
    int total = 0;
    for (auto _ : state)
    {
        // Worked out again in each pass, as the hash is rebuilt in each pass. A box near the
        // border can start below zero, and floor sends -0.2 / 3.6 to cell -1 where a plain cast
        // would give 0.
        for (size_t i = 0; i < agents.size(); ++i)
            cells[i] = {int(std::floor(boxes[i].minX / cx)), int(std::floor(boxes[i].minZ / cz)), int(std::floor(boxes[i].maxX / cx)),
                        int(std::floor(boxes[i].maxZ / cz))};
        total = 0;
        for (size_t i = 0; i < agents.size(); ++i)
        {
            int n = 0;
            for (size_t j = 0; j < agents.size() && n < 64; ++j)
            {
                // Compares cell ranges, ends included, not the boxes themselves. Two boxes that do
                // not touch still become candidates when they reach into the same cell, and an
                // agent matches itself, which the filter drops.
                if (cells[j].x1 >= cells[i].x0 && cells[j].x0 <= cells[i].x1 && cells[j].y1 >= cells[i].y0 && cells[j].y0 <= cells[i].y1)
                    candidates[size_t(n++)] = uint16_t(j);
            }
            total += CrowdBenchFilter(agents.data(), int(i), candidates.data(), n);
        }
        benchmark::DoNotOptimize(total);
    }
    state.counters["neighbours"] = total;
}
BENCHMARK(BM_CrowdNeighboursBruteForcePeer)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Puts x in the upper and y in the lower 32 bits. Going through uint32_t stops a negative y from
// spreading its sign into the upper half: x = 1, y = -1 gives 0x1FFFFFFFF.
int64_t CrowdBenchCellKey(int x, int y)
{
    return (int64_t(x) << 32) ^ int64_t(uint32_t(y));
}

void BM_CrowdHashBuildQuery(benchmark::State& state)
{
    const int n = int(state.range(0));
    std::mt19937 rng(7);
    // A side of 2 * sqrt(n) gives four square units per item for each n; 1,000 items lie on a
    // square of about 63 by 63.
    std::uniform_real_distribution<float> coord(0.0f, std::sqrt(float(n)) * 2.0f);
    std::vector<float> xs(static_cast<size_t>(n)), zs(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        xs[size_t(i)] = coord(rng);
        zs[size_t(i)] = coord(rng);
    }
    CrowdProximityHash* hash = CrowdProximityHash::Create();
    CrowdBenchCheck(hash->Init(4 * n), "hash");
    int64_t found = 0;
    for (auto _ : state)
    {
        // Boxes and cells are both one unit wide, so a box takes in two cells on an axis: from 2.3
        // to 3.3 it is in cells 2 and 3. That makes the four entries per item that Init was sized
        // for.
        hash->Clear(1.0f, 1.0f);
        for (int i = 0; i < n; ++i)
            hash->AddItem(uint16_t(i), xs[size_t(i)] - 0.5f, zs[size_t(i)] - 0.5f, xs[size_t(i)] + 0.5f, zs[size_t(i)] + 0.5f);
        found = 0;
        for (int i = 0; i < n; ++i)
        {
            uint16_t ids[64];
            found += hash->QueryItems(xs[size_t(i)] - 0.5f, zs[size_t(i)] - 0.5f, xs[size_t(i)] + 0.5f, zs[size_t(i)] + 0.5f, ids, 64);
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = double(found);
    CrowdProximityHash::Destroy(hash);
}
BENCHMARK(BM_CrowdHashBuildQuery)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_CrowdHashUnorderedMultimapPeer(benchmark::State& state)
{
    const int n = int(state.range(0));
    // The same seed and the same order of draws as in the hash benchmark, so both work on
    // identical points and their found counters can be set side by side.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(0.0f, std::sqrt(float(n)) * 2.0f);
    std::vector<float> xs(static_cast<size_t>(n)), zs(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        xs[size_t(i)] = coord(rng);
        zs[size_t(i)] = coord(rng);
    }
    std::unordered_multimap<int64_t, uint16_t> map;
    // Room for four entries per item is made up front, so the timed inserts cause no rehash.
    map.reserve(size_t(4 * n));
    int64_t found = 0;
    for (auto _ : state)
    {
        map.clear();
        for (int i = 0; i < n; ++i)
        {
            const int x0 = int(std::floor(xs[size_t(i)] - 0.5f)), x1 = int(std::floor(xs[size_t(i)] + 0.5f));
            const int y0 = int(std::floor(zs[size_t(i)] - 0.5f)), y1 = int(std::floor(zs[size_t(i)] + 0.5f));
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x)
                    map.emplace(CrowdBenchCellKey(x, y), uint16_t(i));
        }
        found = 0;
        for (int i = 0; i < n; ++i)
        {
            uint16_t ids[64];
            int count = 0;
            const int x0 = int(std::floor(xs[size_t(i)] - 0.5f)), x1 = int(std::floor(xs[size_t(i)] + 0.5f));
            const int y0 = int(std::floor(zs[size_t(i)] - 0.5f)), y1 = int(std::floor(zs[size_t(i)] + 0.5f));
            for (int y = y0; y <= y1; ++y)
            {
                for (int x = x0; x <= x1; ++x)
                {
                    auto range = map.equal_range(CrowdBenchCellKey(x, y));
                    for (auto it = range.first; it != range.second && count < 64; ++it)
                    {
                        // An item stands in each cell its box covers, so one neighbour can turn up
                        // as often as four times. The scan over the ids taken so far lets it count
                        // once, and stops early when it finds a match.
                        bool taken = false;
                        for (int k = 0; k < count && !taken; ++k)
                            taken = ids[k] == it->second;
                        if (!taken)
                            ids[count++] = it->second;
                    }
                }
            }
            // Each item finds itself as well, so the sum is at least n.
            found += count;
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = double(found);
}
BENCHMARK(BM_CrowdHashUnorderedMultimapPeer)->Arg(1000)->Unit(benchmark::kMicrosecond);
}

// The navigation library against its peers, all on one mesh of 128 x 128 unit quads in 8 x 8
// tiles of 16 x 16 (4 x 4 pillars of holes every 16 cells, tiles linked across their borders):
// LoadFromSetData of the 64-tile blob (copies, checks, links) against a memcpy of the blob into a
// fresh block; CollectPolysInBox with bounds trees against the same tiles written without them
// (a linear scan over each touched tile's polygons); a corner-to-corner path search against
// Boost.Graph's astar_search on the same polygon graph (edges from the tile set's links, weights
// from polygon centres), once with the centre-to-centre heuristic and once with the library's
// own (0.999 times the distance from the end projected onto the polygon with
// NavQuery::ProjectToPoly to the end, worked out once per polygon a search, as the library keeps
// it in its node). Each peer's result is checked once against the library's before any timing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>

#include "Runtime/NavMesh/PathFinding/NavQuery.h"
#include "Tools/NavTileWriter/NavTileWriter.h"

namespace
{
const int kNavBenchTilesPerSide = 8;
const int kNavBenchCellsPerTile = 16;
// The path checks rely on this number, as the shortest corridor crosses the grid once along each
// axis.
const int kNavBenchCells = kNavBenchTilesPerSide * kNavBenchCellsPerTile;   // 128
// Room for 256 polygons in each tile. The 16 hole cells leave 240 in use, so some vertex numbers
// of the polygon graph stand for no polygon.
const int kNavBenchPolysPerTile = kNavBenchCellsPerTile * kNavBenchCellsPerTile;

// Aborts in release builds as well. The fixtures use it to compare the library with its peers
// before the loops start, so a disagreement ends the run instead of yielding timings for different
// work.
void NavBenchCheck(bool ok, const char* what)
{
    if (!ok)
    {
        std::fprintf(stderr, "NavMeshBenchmarks: %s\n", what);
        std::abort();
    }
}

// Tile sets come from Allocate and must go back through Destroy, so the smart pointer cannot use
// plain delete.
struct NavBenchTileSetDeleter
{
    void operator()(NavMeshTileSet* t) const { if (t) t->Destroy(); }
};
typedef std::unique_ptr<NavMeshTileSet, NavBenchTileSetDeleter> NavBenchTileSetPtr;

// Takes cell coordinates of the whole mesh. In each block of 16 the cells 6 to 9 on both axes are
// holes: (22, 7) is one, since 22 % 16 = 6, and (5, 7) is not. Blocks and tiles are the same size,
// so a pillar lies inside its tile and leaves the linked borders whole.
bool NavBenchIsHole(int gx, int gz)
{
    const int x = gx % 16, z = gz % 16;
    return x >= 6 && x <= 9 && z >= 6 && z <= 9;
}

// The 64-tile set blob; boundsTree chooses whether every tile carries a bounds tree.
std::vector<unsigned char> NavBenchWriteMesh(bool boundsTree)
{
    const NavMeshTileSetParams params =
        NavTileSetParams(float(kNavBenchCellsPerTile), kNavBenchTilesPerSide * kNavBenchTilesPerSide, kNavBenchPolysPerTile);
    // Tile references (salt 1, slot i) in the bit widths these parameters give.
    NavBenchTileSetPtr widths(NavMeshTileSet::Allocate());
    // This set gets no tiles. It exists so that EncodePolyRef works with the bit widths of the
    // same parameters that the written blob carries.
    NavBenchCheck(!NavMeshStatusFailed(widths->Create(params, kNavBenchTilesPerSide * kNavBenchTilesPerSide)), "Create");
    std::vector<NavSetTile> records;
    for (int tz = 0; tz < kNavBenchTilesPerSide; ++tz)
        for (int tx = 0; tx < kNavBenchTilesPerSide; ++tx)
        {
            std::vector<std::string> rows(size_t(kNavBenchCellsPerTile), std::string(size_t(kNavBenchCellsPerTile), '#'));
            // Rows run along z and characters along x, so the hole test gets the tile's offset
            // added to both.
            for (int z = 0; z < kNavBenchCellsPerTile; ++z)
                for (int x = 0; x < kNavBenchCellsPerTile; ++x)
                    if (NavBenchIsHole(tx * kNavBenchCellsPerTile + x, tz * kNavBenchCellsPerTile + z))
                        rows[size_t(z)][size_t(x)] = '.';
            // Marks the sides that have a neighbour tile: bit 0 for +x, bit 2 for +z, bit 4 for -x
            // and bit 6 for -z. Tile (0, 0) gets 5, an inner tile 0x55. Sides on the outer edge of
            // the mesh stay clear, as there is nothing to link to.
            uint32_t sides = 0;
            if (tx + 1 < kNavBenchTilesPerSide) sides |= 1u << 0;
            if (tz + 1 < kNavBenchTilesPerSide) sides |= 1u << 2;
            if (tx > 0) sides |= 1u << 4;
            if (tz > 0) sides |= 1u << 6;
            NavTileDesc desc = NavQuadGridTile(
                rows, 1.0f, Vector3f(float(tx * kNavBenchCellsPerTile), 0.0f, float(tz * kNavBenchCellsPerTile)), sides);
            desc.x = tx;
            desc.y = tz;
            desc.boundsTree = boundsTree;
            // Read before the push, so it is the index that the new record will have: tz * 8 + tx,
            // for instance 19 for tile (3, 2).
            const uint32_t slot = uint32_t(records.size());
            records.push_back({widths->EncodePolyRef(1, slot, 0), WriteNavTile(desc)});
        }
    return WriteNavTileSet(params, records);
}

NavBenchTileSetPtr NavBenchLoad(const std::vector<unsigned char>& blob)
{
    NavBenchTileSetPtr set(NavMeshTileSet::Allocate());
    // Equality with kNavMeshSuccess is stricter than the check for failure in NavBenchWriteMesh:
    // each other status ends the run.
    NavBenchCheck(set->LoadFromSetData(blob.data(), blob.size()) == kNavMeshSuccess, "LoadFromSetData");
    NavBenchCheck(set->GetTileCount() == kNavBenchTilesPerSide * kNavBenchTilesPerSide, "tile count");
    return set;
}

struct NavBenchQueryDeleter
{
    void operator()(NavQuery* q) const { NavQuery::Destroy(q); }
};
typedef std::unique_ptr<NavQuery, NavBenchQueryDeleter> NavBenchQueryPtr;

// The query is initialised with the address of the set, so the set has to outlive it. The fixtures
// see to that by declaring their sets before their queries.
NavBenchQueryPtr NavBenchMakeQuery(const NavMeshTileSet& set, int nodes)
{
    NavBenchQueryPtr q(NavQuery::Create());
    NavBenchCheck(q && !NavMeshStatusFailed(q->Init(&set, nodes)), "NavQuery::Init");
    return q;
}

// ---------------------------------------------------------------------------------------------
// Loading.

const std::vector<unsigned char>& NavBenchBlob()
{
    // Written on first use and then shared by both loading benchmarks and the path fixture. They
    // ask for it outside their timed loops.
    static const std::vector<unsigned char> blob = NavBenchWriteMesh(true);
    return blob;
}

void BM_NavLoadFromSetData64Tiles(benchmark::State& state)
{
    const std::vector<unsigned char>& blob = NavBenchBlob();
    for (auto _ : state)
    {
        // Allocation and Destroy are inside the loop, so the figure is a whole load and teardown,
        // set against the peer's malloc, copy and free.
        NavMeshTileSet* set = NavMeshTileSet::Allocate();
        const NavMeshStatus status = set->LoadFromSetData(blob.data(), blob.size());
        benchmark::DoNotOptimize(status);
        set->Destroy();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(blob.size()));
    state.counters["blobBytes"] = double(blob.size());
}
BENCHMARK(BM_NavLoadFromSetData64Tiles)->Unit(benchmark::kMicrosecond);

void BM_NavLoadMemcpyPeer(benchmark::State& state)
{
    const std::vector<unsigned char>& blob = NavBenchBlob();
    for (auto _ : state)
    {
        unsigned char* copy = static_cast<unsigned char*>(std::malloc(blob.size()));
        std::memcpy(copy, blob.data(), blob.size());
        // Lets the pointer escape; with the memory clobber after it the copied bytes count as
        // read. Without the two the compiler could drop the copy, since the block is freed unread.
        benchmark::DoNotOptimize(copy);
        benchmark::ClobberMemory();
        std::free(copy);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(blob.size()));
}
BENCHMARK(BM_NavLoadMemcpyPeer)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------------------------
// Box queries: 256 boxes of 4.5 x 4 x 4.5 around cell centres (edges a quarter cell off the grid
// lines, well beyond the trees' tenth-of-a-cell quantisation, so both scans agree exactly).

const int kNavBenchBoxes = 256;
// Well above what a box can hold. Around the centre of cell 10 it runs from 8.25 to 12.75 and
// touches cells 8 to 12, so at most 5 * 5 = 25 polygons, and neither scan is cut short.
const int kNavBenchBoxCapacity = 256;

// Holds the same mesh twice, with and without bounds trees, and the boxes for both. Members are
// initialised in the order of their declaration, so the blobs exist before the sets are loaded and
// the sets before the queries are made.
struct NavBenchBoxFixture
{
    NavBenchBoxFixture()
        : treeBlob(NavBenchWriteMesh(true)), flatBlob(NavBenchWriteMesh(false)), withTree(NavBenchLoad(treeBlob)),
          withoutTree(NavBenchLoad(flatBlob)), treeQuery(NavBenchMakeQuery(*withTree, 64)),
          flatQuery(NavBenchMakeQuery(*withoutTree, 64))
    {
        uint32_t seed = 12345;
        for (int i = 0; i < kNavBenchBoxes; ++i)
        {
            // A linear congruential step that relies on unsigned wrap-around. The fixed seed gives
            // the same boxes in each run, and the shift drops the low bits, which repeat after
            // short periods with a power-of-two modulus.
            seed = seed * 1664525u + 1013904223u;
            const int gx = int((seed >> 8) % uint32_t(kNavBenchCells));
            seed = seed * 1664525u + 1013904223u;
            const int gz = int((seed >> 8) % uint32_t(kNavBenchCells));
            // Half a cell in from the grid line, so with extents of 2.25 the box edges fall on
            // quarter cells.
            centres.push_back(Vector3f(float(gx) + 0.5f, 0.0f, float(gz) + 0.5f));
        }
        // Both scans give the same polygon set for every box.
        const NavMeshQueryFilter filter;
        for (const Vector3f& c : centres)
        {
            PolygonRef a[kNavBenchBoxCapacity], b[kNavBenchBoxCapacity];
            int na = 0, nb = 0;
            NavBenchCheck(treeQuery->CollectPolysInBox(c, extents, filter, a, &na, kNavBenchBoxCapacity) == kNavMeshSuccess,
                          "tree box query");
            NavBenchCheck(flatQuery->CollectPolysInBox(c, extents, filter, b, &nb, kNavBenchBoxCapacity) == kNavMeshSuccess,
                          "linear box query");
            // The two scans may report polygons in different orders, so both lists are sorted
            // first. The references themselves can be compared because both meshes use the same
            // slots and salt.
            std::sort(a, a + na);
            std::sort(b, b + nb);
            // The test on na stops two empty results from passing as agreement.
            NavBenchCheck(na > 0 && na == nb && std::equal(a, a + na, b), "box queries disagree");
            totalPolys += na;
        }
    }
    std::vector<unsigned char> treeBlob, flatBlob;
    NavBenchTileSetPtr withTree, withoutTree;
    NavBenchQueryPtr treeQuery, flatQuery;
    std::vector<Vector3f> centres;
    Vector3f extents = Vector3f(2.25f, 2.0f, 2.25f);
    int64_t totalPolys = 0;
};

NavBenchBoxFixture& NavBenchBoxes()
{
    static NavBenchBoxFixture f;
    return f;
}

// Runs the same 256 boxes against whichever query it is given. The fixture is built, and its
// checks run, before the loop begins.
void NavBenchRunBoxes(benchmark::State& state, const NavQuery& query)
{
    NavBenchBoxFixture& f = NavBenchBoxes();
    const NavMeshQueryFilter filter;
    PolygonRef out[kNavBenchBoxCapacity];
    int64_t found = 0;
    for (auto _ : state)
        for (const Vector3f& c : f.centres)
        {
            int n = 0;
            query.CollectPolysInBox(c, f.extents, filter, out, &n, kNavBenchBoxCapacity);
            found += n;
        }
    // Using the sum after the loop keeps the counts from being optimised away.
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(int64_t(state.iterations()) * kNavBenchBoxes);
    // Taken from the fixture's check, not from this loop, so both benchmarks report the same
    // average.
    state.counters["polysPerBox"] = double(f.totalPolys) / kNavBenchBoxes;
}

void BM_NavCollectPolysInBoxTree(benchmark::State& state)
{
    NavBenchRunBoxes(state, *NavBenchBoxes().treeQuery);
}
BENCHMARK(BM_NavCollectPolysInBoxTree);

void BM_NavCollectPolysInBoxLinearPeer(benchmark::State& state)
{
    NavBenchRunBoxes(state, *NavBenchBoxes().flatQuery);
}
BENCHMARK(BM_NavCollectPolysInBoxLinearPeer);

// ---------------------------------------------------------------------------------------------
// Path search from the centre of cell (0, 0) to that of cell (127, 127).

struct NavBenchEdge
{
    float weight = 0.0f;
};
// With vecS the vertices are plain indices, so the numbers from VertexOf serve directly as
// descriptors. The graph is directed: a border linked both ways gives two edges.
typedef boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property, NavBenchEdge> NavBenchGraph;
typedef boost::graph_traits<NavBenchGraph>::vertex_descriptor NavBenchVertex;

// Thrown by the visitor to leave astar_search, which otherwise goes on until its queue is empty.
struct NavBenchFoundGoal
{
};

class NavBenchGoalVisitor : public boost::default_astar_visitor
{
public:
    explicit NavBenchGoalVisitor(NavBenchVertex goal) : m_Goal(goal) {}
    // Called when a vertex is taken off the queue, not when it is first seen. By then its distance
    // is settled, so stopping here still gives the shortest path; stopping at discovery might not.
    void examine_vertex(NavBenchVertex v, const NavBenchGraph&) const
    {
        if (v == m_Goal)
            throw NavBenchFoundGoal();
    }

private:
    NavBenchVertex m_Goal;
};

class NavBenchDistanceHeuristic : public boost::astar_heuristic<NavBenchGraph, float>
{
public:
    // Boost passes the heuristic by value, so it holds a pointer to the centres instead of the
    // vector.
    NavBenchDistanceHeuristic(const std::vector<Vector3f>* centres, NavBenchVertex goal) : m_Centres(centres), m_Goal(goal) {}
    // Edge weights are distances between centres, so the straight line to the goal is never longer
    // than a way along the edges. The factor keeps the estimate a little below it: 10 becomes
    // 9.99.
    float operator()(NavBenchVertex v) const { return Magnitude((*m_Centres)[m_Goal] - (*m_Centres)[v]) * 0.999f; }

private:
    const std::vector<Vector3f>* m_Centres;
    NavBenchVertex m_Goal;
};

// The library's heuristic: the end projected onto the vertex's polygon, its distance to the end
// times 0.999; worked out on a vertex's first use in a search and kept in a per-search array.
class NavBenchProjectedHeuristic : public boost::astar_heuristic<NavBenchGraph, float>
{
public:
    NavBenchProjectedHeuristic(const NavQuery* query, const std::vector<PolygonRef>* refs, std::vector<float>* known,
                               const Vector3f& end)
        : m_Query(query), m_Refs(refs), m_Known(known), m_End(end)
    {
    }
    float operator()(NavBenchVertex v) const
    {
        // The operator is const and the object gets copied, so the values live in the fixture's
        // array behind a pointer, where the copies share them. A negative entry means not worked
        // out yet; a distance cannot be negative, so the two do not clash.
        float& h = (*m_Known)[v];
        if (h < 0.0f)
        {
            // Starting from the end itself means that a projection which writes nothing gives an
            // estimate of 0, which cannot overrate the way.
            Vector3f projected = m_End;
            m_Query->ProjectToPoly((*m_Refs)[v], m_End, &projected);
            h = Magnitude(projected - m_End) * 0.999f;
        }
        return h;
    }

private:
    const NavQuery* m_Query;
    const std::vector<PolygonRef>* m_Refs;
    std::vector<float>* m_Known;
    Vector3f m_End;
};

// Builds the mesh, the query and a Boost graph of the same polygons, then runs each search once
// and compares the results. The constructor's order matters: end polygons, centres, edges, arrays
// and then the searches, each needing what came before. The benchmarks reuse its arrays and report
// the numbers it recorded.
struct NavBenchPathFixture
{
    // The query gets 128 * 128 = 16,384 nodes, one per cell, and the graph has 64 * 256 = 16,384
    // vertices, those of hole cells' share staying without edges.
    NavBenchPathFixture() : set(NavBenchLoad(NavBenchBlob())), query(NavBenchMakeQuery(*set, kNavBenchCells * kNavBenchCells)),
          graph(size_t(kNavBenchTilesPerSide * kNavBenchTilesPerSide * kNavBenchPolysPerTile))
    {
        startPos = Vector3f(0.5f, 0.0f, 0.5f);
        endPos = Vector3f(float(kNavBenchCells) - 0.5f, 0.0f, float(kNavBenchCells) - 0.5f);
        // The search box reaches 0.1 to each side of a cell centre, from 0.4 to 0.6 in the first
        // cell, so it touches that cell's polygon alone. The reference is tested besides the
        // status, since 0 stands for no polygon.
        const Vector3f near(0.1f, 1.0f, 0.1f);
        NavBenchCheck(query->LocatePoly(startPos, near, filter, &startRef, nullptr) == kNavMeshSuccess && startRef != 0, "start");
        NavBenchCheck(query->LocatePoly(endPos, near, filter, &endRef, nullptr) == kNavMeshSuccess && endRef != 0, "end");

        // The polygon graph of the tile set: vertex slot * polysPerTile + index, an edge per link.
        const int vertexCount = int(boost::num_vertices(graph));
        centres.assign(size_t(vertexCount), Vector3f(0, 0, 0));
        refs.assign(size_t(vertexCount), 0);
        // Fills in the centres for the whole mesh before an edge is added, because a link may lead
        // to a tile in a later slot and its weight needs that polygon's centre.
        for (int s = 0; s < set->GetTileCount(); ++s)
        {
            const NavMeshTile* tile = set->GetTileSlot(s);
            for (int i = 0; i < tile->m_Header->m_PolyCount; ++i)
            {
                Vector3f v[kNavMeshMaxVertsPerPoly];
                const int n = set->CopyPolyVertices(tile, &tile->m_Polys[i], v);
                Vector3f c(0, 0, 0);
                for (int k = 0; k < n; ++k)
                    c = c + v[k];
                const PolygonRef ref = set->GetTileRefBase(tile) | PolygonRef(i);
                // The mean of the corners, which for a unit quad is its middle.
                centres[size_t(VertexOf(ref))] = c * (1.0f / float(n));
                refs[size_t(VertexOf(ref))] = ref;
            }
        }
        for (int s = 0; s < set->GetTileCount(); ++s)
        {
            const NavMeshTile* tile = set->GetTileSlot(s);
            for (int i = 0; i < tile->m_Header->m_PolyCount; ++i)
            {
                const NavBenchVertex from = VertexOf(set->GetTileRefBase(tile) | PolygonRef(i));
                // The links of a polygon form a chain through m_Next that ends at
                // kNavMeshNullLink. Entries with a reference of 0 lead nowhere and make no edge.
                for (uint32_t l = tile->m_Polys[i].m_FirstLink; l != kNavMeshNullLink; l = tile->m_Links[l].m_Next)
                    if (tile->m_Links[l].m_Ref != 0)
                    {
                        const NavBenchVertex to = VertexOf(tile->m_Links[l].m_Ref);
                        // Neighbouring unit quads have centres one apart, so a step normally
                        // weighs 1, also across a tile border.
                        boost::add_edge(from, to, NavBenchEdge{Magnitude(centres[to] - centres[from])}, graph);
                        ++edgeCount;
                    }
            }
        }
        // The arrays are sized once and used by each Boost search. astar_search resets
        // predecessors, distances, ranks and colours itself; the heuristics are not known to it
        // and need their own reset.
        predecessors.resize(size_t(vertexCount));
        distances.resize(size_t(vertexCount));
        ranks.resize(size_t(vertexCount));
        colours.resize(size_t(vertexCount));
        heuristics.resize(size_t(vertexCount));

        // The same corridor length (centre to centre) and polygon count from both searches.
        std::vector<PolygonRef> ours = SearchOurs();
        std::vector<NavBenchVertex> theirs = SearchBoost(false, peerReached);
        NavBenchCheck(!ours.empty() && ours.front() == startRef && ours.back() == endRef, "library path ends");
        NavBenchCheck(!theirs.empty() && theirs.front() == VertexOf(startRef) && theirs.back() == VertexOf(endRef), "peer path ends");
        std::vector<NavBenchVertex> oursAsVertices;
        for (PolygonRef r : ours)
            oursAsVertices.push_back(VertexOf(r));
        ourLength = CorridorLength(oursAsVertices);
        peerLength = CorridorLength(theirs);
        pathPolys = int(ours.size());
        // An open grid has many corridors of equal length, and the two searches may pick different
        // ones. So the polygon count and the length are compared, not the polygons one by one.
        NavBenchCheck(ours.size() == theirs.size(), "path polygon counts differ");
        NavBenchCheck(std::fabs(ourLength - peerLength) < 1e-3f, "path lengths differ");
        // 127 steps along x and 127 along z plus the first polygon make 255 = 2 * 128 - 1. The
        // pillars force no detour, as a path can go round them while still heading for the goal.
        NavBenchCheck(pathPolys == 2 * kNavBenchCells - 1, "path is not the shortest in polygons");
        // The peer with the library's heuristic: the same corridor length and polygon count.
        std::vector<NavBenchVertex> projected = SearchBoost(true, sameHeuristicReached);
        sameHeuristicLength = CorridorLength(projected);
        NavBenchCheck(projected.front() == VertexOf(startRef) && projected.back() == VertexOf(endRef), "peer path ends");
        NavBenchCheck(projected.size() == ours.size(), "path polygon counts differ (library heuristic)");
        NavBenchCheck(std::fabs(ourLength - sameHeuristicLength) < 1e-3f, "path lengths differ (library heuristic)");
    }

    // Turns a polygon reference into a vertex number: the shift drops the polygon bits, the mask
    // drops the salt above the tile bits. Slot 19 with polygon 5 gives 19 * 256 + 5 = 4869.
    NavBenchVertex VertexOf(PolygonRef ref) const
    {
        const uint32_t slot = (ref >> set->GetPolyBits()) & ((1u << set->GetTileBits()) - 1u);
        return NavBenchVertex(slot * kNavBenchPolysPerTile + (ref & set->GetPolyIndexMask()));
    }

    // Sums the distances between centres and at the same time proves the path walkable, by asking
    // the graph for an edge at each step. A path of one polygon, or none, has length 0.
    float CorridorLength(const std::vector<NavBenchVertex>& path) const
    {
        float length = 0.0f;
        for (size_t i = 1; i < path.size(); ++i)
        {
            // Consecutive polygons must be linked.
            NavBenchCheck(boost::edge(path[i - 1], path[i], graph).second, "corridor step without a link");
            length += Magnitude(centres[path[i]] - centres[path[i - 1]]);
        }
        return length;
    }

    std::vector<PolygonRef> SearchOurs()
    {
        query->BeginPathSearch(startRef, endRef, startPos, endPos, &filter);
        int done = 0;
        // The step limit is far above the number of polygons, so one call carries the search to
        // its end; done receives the nodes it expanded.
        const NavMeshStatus stepped = query->StepPathSearch(1 << 30, &done);
        NavBenchCheck(NavMeshStatusSucceeded(stepped), "library search");
        ourExpanded = done;
        int count = 0;
        // One place per cell of the grid, more than a path without repeats can fill. The library's
        // benchmark later writes into this same buffer and takes its capacity from it, so this has
        // to have run first.
        path.resize(size_t(kNavBenchCells * kNavBenchCells));
        const NavMeshStatus taken = query->TakePathResult(path.data(), &count, int(path.size()));
        NavBenchCheck(taken == kNavMeshSuccess, "library path is partial or cut");
        return std::vector<PolygonRef>(path.begin(), path.begin() + count);
    }

    // Fills predecessors and distances; true when the goal was reached.
    bool RunBoost() { return RunBoostWith(NavBenchDistanceHeuristic(&centres, VertexOf(endRef))); }
    // The same with the library's heuristic, its per-search array reset first.
    bool RunBoostProjected()
    {
        // The goal does not change, so old values would still be right, but a later search would
        // then skip the projections. Clearing them makes each search pay for its own, and the
        // clearing itself is part of the measured time.
        std::fill(heuristics.begin(), heuristics.end(), -1.0f);
        return RunBoostWith(NavBenchProjectedHeuristic(query.get(), &refs, &heuristics, endPos));
    }

    template<class Heuristic>
    bool RunBoostWith(const Heuristic& heuristic)
    {
        const NavBenchVertex start = VertexOf(startRef), goal = VertexOf(endRef);
        // For this graph type the index of a vertex is the vertex itself, so the property maps
        // below read and write the fixture's vectors directly.
        const auto index = boost::get(boost::vertex_index, graph);
        try
        {
            boost::astar_search(graph, start, heuristic,
                                boost::predecessor_map(boost::make_iterator_property_map(predecessors.begin(), index))
                                    .distance_map(boost::make_iterator_property_map(distances.begin(), index))
                                    .rank_map(boost::make_iterator_property_map(ranks.begin(), index))
                                    .color_map(boost::make_iterator_property_map(colours.begin(), index))
                                    .weight_map(boost::get(&NavBenchEdge::weight, graph))
                                    .visitor(NavBenchGoalVisitor(goal)));
        }
        catch (const NavBenchFoundGoal&)
        {
            // The visitor's exception is the way a successful search ends. A normal return means
            // that the queue ran empty before the goal was taken off it.
            return true;
        }
        return false;
    }

    // The peer's path; reached counts the vertices it discovered.
    std::vector<NavBenchVertex> SearchBoost(bool projected, int& reached)
    {
        NavBenchCheck(projected ? RunBoostProjected() : RunBoost(), "peer search did not reach the goal");
        // White marks vertices not seen. The rest are those already expanded and those still
        // waiting in the queue, so this number is not the same measure as ourExpanded.
        reached = int(std::count_if(colours.begin(), colours.end(),
                                        [](boost::default_color_type c) { return c != boost::white_color; }));
        std::vector<NavBenchVertex> chain;
        // Walks back from the goal to the start and is then reversed. The check above must have
        // passed: an unreached vertex is its own predecessor, and from there the walk would not
        // end.
        for (NavBenchVertex v = VertexOf(endRef);; v = predecessors[v])
        {
            chain.push_back(v);
            if (v == VertexOf(startRef))
                break;
        }
        std::reverse(chain.begin(), chain.end());
        return chain;
    }

    // Declared before the query, so it is created earlier and destroyed later than the query that
    // points to it.
    NavBenchTileSetPtr set;
    NavBenchQueryPtr query;
    NavBenchGraph graph;
    // Handed to BeginPathSearch by address; as a member it stays valid through the steps that
    // follow.
    NavMeshQueryFilter filter;
    PolygonRef startRef = 0, endRef = 0;
    Vector3f startPos, endPos;
    std::vector<PolygonRef> path;
    std::vector<Vector3f> centres;
    std::vector<PolygonRef> refs;           // the polygon of each vertex
    std::vector<float> heuristics;          // the library heuristic's per-search array (-1: not yet)
    std::vector<NavBenchVertex> predecessors;
    std::vector<float> distances, ranks;
    std::vector<boost::default_color_type> colours;
    int64_t edgeCount = 0;
    int pathPolys = 0;
    int ourExpanded = 0;    // nodes taken off the open list
    int peerReached = 0;    // vertices the peer discovered
    int sameHeuristicReached = 0;   // the same with the library's heuristic
    float ourLength = 0.0f, peerLength = 0.0f, sameHeuristicLength = 0.0f;
};

// Built by the first path benchmark that runs, before its loop, so the graph and the checks stay
// out of the timings.
NavBenchPathFixture& NavBenchPaths()
{
    static NavBenchPathFixture f;
    return f;
}

void BM_NavPathSearch128x128(benchmark::State& state)
{
    NavBenchPathFixture& f = NavBenchPaths();
    int count = 0;
    for (auto _ : state)
    {
        // Starts a fresh search on the same query in each pass. The order is fixed: begin, step to
        // the end, then take the result, so the time includes writing out the path.
        f.query->BeginPathSearch(f.startRef, f.endRef, f.startPos, f.endPos, &f.filter);
        f.query->StepPathSearch(1 << 30, nullptr);
        f.query->TakePathResult(f.path.data(), &count, int(f.path.size()));
        benchmark::DoNotOptimize(count);
    }
    // The counters come from the checked search in the fixture, which used the same ends and
    // filter.
    state.counters["pathPolys"] = double(f.pathPolys);
    state.counters["length"] = double(f.ourLength);
    state.counters["expanded"] = double(f.ourExpanded);
}
BENCHMARK(BM_NavPathSearch128x128)->Unit(benchmark::kMicrosecond);

// The Boost search with the centre-to-centre heuristic or, when projected, the library's.
template<bool projected>
void NavBenchRunBoostPeer(benchmark::State& state)
{
    NavBenchPathFixture& f = NavBenchPaths();
    for (auto _ : state)
    {
        // Times the search alone: the path stays in the predecessor array and is not gathered into
        // a list, unlike in the library's loop. The exception that ends each search is included.
        const bool reached = projected ? f.RunBoostProjected() : f.RunBoost();
        benchmark::DoNotOptimize(reached);
    }
    state.counters["pathPolys"] = double(f.pathPolys);
    state.counters["length"] = double(projected ? f.sameHeuristicLength : f.peerLength);
    state.counters["graphEdges"] = double(f.edgeCount);
    // Vertices seen, waiting ones included, where the library's benchmark reports expanded nodes;
    // the two figures should not be read as the same count.
    state.counters["discovered"] = double(projected ? f.sameHeuristicReached : f.peerReached);
}

void BM_NavPathBoostAStarPeer(benchmark::State& state)
{
    NavBenchRunBoostPeer<false>(state);
}
BENCHMARK(BM_NavPathBoostAStarPeer)->Unit(benchmark::kMicrosecond);

void BM_NavPathBoostAStarSameHeuristicPeer(benchmark::State& state)
{
    NavBenchRunBoostPeer<true>(state);
}
BENCHMARK(BM_NavPathBoostAStarSameHeuristicPeer)->Unit(benchmark::kMicrosecond);
} // namespace

// Supplies main, which runs the benchmarks registered in the program through the BENCHMARK macros.
BENCHMARK_MAIN();

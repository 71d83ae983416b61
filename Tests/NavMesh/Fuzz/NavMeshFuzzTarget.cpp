// Fuzz target: a tile set blob loaded as given and byte-swapped, then queries of every kind
// from points inside the loaded tiles' bounds. Built for libFuzzer with VORNA_LIBFUZZER;
// otherwise driven by the tests over mutations of the tile writer's blobs.
#include "Tests/NavMesh/Fuzz/NavMeshFuzzTarget.h"

#include <cstring>
#include <vector>

#include "Runtime/NavMesh/PathFinding/NavMeshGeometry.h"
#include "Runtime/NavMesh/PathFinding/NavQuery.h"

namespace
{
// Takes one blob through loading and querying, twice if it can be byte-swapped. FuzzNavMeshSetData
// copies the input, NavFuzzLoad builds a tile set from the copy and NavFuzzQueries runs over the
// tiles that were inserted. The queries build on each other: the two located polygons start and
// end the path search, and its path feeds the corner path. Query results are not checked, so
// trouble shows as a crash, a hang or a sanitizer report.
void NavFuzzQueries(const NavMeshTileSet& set)
{
    NavQuery* query = NavQuery::Create();
    if (query == nullptr || NavMeshStatusFailed(query->Init(&set, 64)))
    {
        NavQuery::Destroy(query);
        return;
    }
    NavMeshQueryFilter filter;
    // At most the first four slots are queried, so the work per input stays bounded however many
    // tiles a blob declares.
    for (int slot = 0; slot < set.GetTileCount() && slot < 4; ++slot)
    {
        const NavMeshTile* tile = set.GetTileSlot(slot);
        if (tile->m_Header == nullptr)
            continue;
        const Vector3f lo(tile->m_Header->m_BoundsMin), hi(tile->m_Header->m_BoundsMax);
        const Vector3f a = LerpPoints(lo, hi, 0.25f), b = LerpPoints(lo, hi, 0.8f);
        const Vector3f ext(2, 2, 2);
        PolygonRef ra = 0, rb = 0;
        Vector3f pa, pb;
        query->LocatePoly(a, ext, filter, &ra, &pa);
        // Extents of 1e30 push the search box around b to extreme values, while ext asks for 2
        // units per axis.
        query->LocatePoly(b, Vector3f(1e30f, 1e30f, 1e30f), filter, &rb, &pb);
        if (ra == 0 || rb == 0)
            continue;
        PolygonRef path[32];
        int count = 0;
        query->BeginPathSearch(ra, rb, pa, pb, &filter);
        query->StepPathSearch(256, nullptr);
        query->TakePathResult(path, &count, 32);
        if (count > 0)
        {
            Vector3f corners[8];
            unsigned char flags[8];
            PolygonRef refs[8];
            int n = 0;
            query->BuildCornerPath(pa, pb, path, count, corners, flags, refs, &n, 8);
        }
        float t, cost, h;
        uint32_t blocking;
        Vector3f normal, hit, slid;
        PolygonRef visited[16];
        int nv = 0;
        query->CastCostRay(ra, pa, pb, filter, &t, &normal, &blocking, &cost);
        query->WalkRay(ra, pa, pb, filter, &t, &hit, &normal, visited, &nv, 16);
        query->SlideAlongSurface(ra, pa, pb, filter, &slid, visited, &nv, 16);
        query->FindNearestEdge(ra, pa, filter, &blocking, &normal, &hit);
        PolygonRef parents[16];
        query->CollectNearbyPolys(ra, pa, 3.0f, filter, visited, parents, &nv, 16);
        float segments[16 * 6];
        query->CollectPolyEdges(ra, filter, segments, visited, &nv, 16);
        query->PolyHeightAt(rb, pb, &h);
    }
    NavQuery::Destroy(query);
}

void NavFuzzLoad(std::vector<unsigned char>& bytes)
{
    NavMeshTileSet* set = NavMeshTileSet::Allocate();
    if (set == nullptr)
        return;
    // A failed load can still leave the tiles inserted before the damaged one, so a set that holds
    // tiles is queried after a failure too.
    if (!NavMeshStatusFailed(set->LoadFromSetData(bytes.data(), bytes.size())))
        NavFuzzQueries(*set);
    else if (set->GetTileCount() > 0)
        NavFuzzQueries(*set);
    set->Destroy();
}
} // namespace

int FuzzNavMeshSetData(const uint8_t* data, size_t size)
{
    // The copy is needed because the input is const and the swap below rewrites the bytes in
    // place.
    std::vector<unsigned char> bytes(data, data + size);
    NavFuzzLoad(bytes);
    if (dtNavMeshSetSwapEndian(bytes.data(), bytes.size()))
        NavFuzzLoad(bytes);
    return 0;
}

#ifdef VORNA_NAVMESH_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzNavMeshSetData(data, size);
}
#endif

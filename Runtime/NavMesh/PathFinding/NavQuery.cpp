// Query lifetime and the polygon queries: box collection, locate, projection, heights, portals.
#include "Runtime/NavMesh/PathFinding/NavQuery.h"

#include <cfloat>
#include <cmath>
#include <new>

#include "Runtime/NavMesh/PathFinding/NavMeshGeometry.h"
#include "Runtime/NavMesh/PathFinding/NavMeshMemory.h"

namespace
{
// Both bits together, so NavMeshStatusFailed is true and the detail bit tells callers that the
// input was bad, as opposed to memory running out.
const NavMeshStatus kNavQueryInvalid = kNavMeshFailure | kNavMeshInvalidParam;

// Rounds up to a power of two. The first decrement keeps exact powers unchanged (64 stays 64); the
// shifts then fill every bit below the highest one: 250 becomes 249, fills to 255 and returns 256.
// Zero wraps around and returns 0, so callers pass at least 1.
uint32_t NavQueryNextPow2(uint32_t v)
{
    v--;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return v + 1;
}

// NaN is the only value that differs from itself. Infinite coordinates are not caught here.
bool NavQueryIsNaN(const Vector3f& v) { return v.x != v.x || v.y != v.y || v.z != v.z; }
} // namespace

// Goes to DetailHeightAt rather than PolyHeightAt, because PolyHeightAt asks the installed
// provider and would call back into this method without end when this provider is the one
// installed.
bool NavQueryDetailHeightProvider::GetHeight(PolygonRef ref, const Vector3f& position, float& height) const
{
    if (m_Query == nullptr)
        return false;
    return !NavMeshStatusFailed(m_Query->DetailHeightAt(ref, position, &height));
}

// The memory comes from NavMeshAllocate and the object is built in place, so it must be released
// through Destroy, not with delete. Init has to succeed before the searches have their pools.
NavQuery* NavQuery::Create()
{
    void* mem = NavMeshAllocate(sizeof(NavQuery));
    if (mem == nullptr)
        return nullptr;
    return new (mem) NavQuery();
}

void NavQuery::Destroy(NavQuery* query)
{
    if (query == nullptr)
        return;
    // The pools and the open list are reached through the query's own members, so they go before
    // the destructor runs and the memory is returned.
    SearchNodePool::Destroy(query->m_SmallPool);
    SearchNodePool::Destroy(query->m_MainPool);
    SearchNodeHeap::Destroy(query->m_OpenList);
    query->~NavQuery();
    NavMeshFree(query);
}

// May be called again to change the tile set or the budget. Storage that is already large enough
// is cleared and reused; smaller storage is replaced. The tile set is kept by pointer, so it must
// outlive its use here. After an out-of-memory failure the member that failed is null, and a later
// call tries to create it again.
NavMeshStatus NavQuery::Init(const NavMeshTileSet* tileSet, int nodeBudget)
{
    m_TileSet = tileSet;
    if (m_MainPool != nullptr && m_MainPool->GetCapacity() >= nodeBudget)
        m_MainPool->Clear();
    else
    {
        SearchNodePool::Destroy(m_MainPool);
        // The second size is a quarter of the budget rounded up to a power of two: 1000 nodes give
        // 250, then 256. The max keeps budgets below 4 from passing 0 to the rounding.
        m_MainPool = SearchNodePool::Create(nodeBudget, int(NavQueryNextPow2(uint32_t(std::max(1, nodeBudget / 4)))));
        if (m_MainPool == nullptr)
            return kNavMeshFailure | kNavMeshOutOfMemory;
    }
    // This pool has a fixed size whatever the budget, so an existing one only needs clearing.
    if (m_SmallPool != nullptr)
        m_SmallPool->Clear();
    else
    {
        m_SmallPool = SearchNodePool::Create(64, 32);
        if (m_SmallPool == nullptr)
            return kNavMeshFailure | kNavMeshOutOfMemory;
    }
    // Sized by the full budget, like the main pool, and replaced under the same condition.
    if (m_OpenList != nullptr && m_OpenList->GetCapacity() >= nodeBudget)
        m_OpenList->Clear();
    else
    {
        SearchNodeHeap::Destroy(m_OpenList);
        m_OpenList = SearchNodeHeap::Create(nodeBudget);
        if (m_OpenList == nullptr)
            return kNavMeshFailure | kNavMeshOutOfMemory;
    }
    return kNavMeshSuccess;
}

// Visits the tile cells under the box and gathers the polygons that each tile reports and the
// filter accepts. The count is zeroed first, so it is valid on failure too. kNavMeshBufferTooSmall
// comes with success and means the array is full, which includes an exact fit.
NavMeshStatus NavQuery::CollectPolysInBox(const Vector3f& center, const Vector3f& extents, const NavMeshQueryFilter& filter,
                                          PolygonRef* polys, int* count, int capacity) const
{
    *count = 0;
    const Vector3f bmin = center - extents;
    const Vector3f bmax = center + extents;
    // Testing the two corners covers NaN in either the centre or the extents, since it carries
    // through the arithmetic. It must happen before the corners are turned into integer cells.
    if (m_TileSet == nullptr || NavQueryIsNaN(bmin) || NavQueryIsNaN(bmax) || capacity < 0)
        return kNavQueryInvalid;
    int minX, minY, maxX, maxY;
    m_TileSet->WorldToTileCell(bmin, minX, minY);
    m_TileSet->WorldToTileCell(bmax, maxX, maxY);
    // Cells beyond the occupied range hold no tile: huge boxes cost no more than the mesh.
    int usedMinX, usedMinY, usedMaxX, usedMaxY;
    m_TileSet->GetOccupiedCells(usedMinX, usedMinY, usedMaxX, usedMaxY);
    // A box over cells -1000 to 1000 on a mesh occupying 0 to 3 shrinks to 0 to 3. With no tiles
    // the maximum stays below the minimum, the loops do not run and the result is success with
    // count 0.
    minX = std::max(minX, usedMinX);
    minY = std::max(minY, usedMinY);
    maxX = std::min(maxX, usedMaxX);
    maxY = std::min(maxY, usedMaxY);
    int n = 0;
    const NavMeshTile* tiles[kNavMeshMaxTilesPerCell];
    // 64-bit counters let the loop end even if the last cell is the largest int, where a 32-bit
    // increment would overflow.
    for (int64_t y = minY; y <= maxY; ++y)
        for (int64_t x = minX; x <= maxX; ++x)
        {
            const int found = m_TileSet->FindTilesAtCell(int(x), int(y), tiles, kNavMeshMaxTilesPerCell);
            for (int i = 0; i < found; ++i)
            {
                // Each tile appends behind the earlier results and is given only the room that is
                // left.
                n += m_TileSet->CollectTilePolys(tiles[i], bmin, bmax, polys + n, capacity - n, &filter);
                if (n >= capacity)
                {
                    *count = n;
                    return kNavMeshSuccess | kNavMeshBufferTooSmall;
                }
            }
        }
    *count = n;
    return kNavMeshSuccess;
}

// Projects each candidate and keeps the one whose projected point is nearest to the centre in 3D.
// Finding nothing is still success, with reference 0 and nearestPoint left untouched, so callers
// must test the reference as well as the status.
NavMeshStatus NavQuery::LocatePoly(const Vector3f& center, const Vector3f& extents, const NavMeshQueryFilter& filter,
                                   PolygonRef* nearestRef, Vector3f* nearestPoint) const
{
    *nearestRef = 0;
    PolygonRef polys[128];
    int n = 0;
    // A full buffer does not count as failure: the choice is then made among the 128 polygons
    // collected.
    if (NavMeshStatusFailed(CollectPolysInBox(center, extents, filter, polys, &n, 128)))
        return kNavQueryInvalid;
    PolygonRef best = 0;
    float bestDist = FLT_MAX;
    for (int i = 0; i < n; ++i)
    {
        Vector3f closest;
        ProjectToPoly(polys[i], center, &closest);
        const float d = SqrDistance3D(center, closest);
        // The strict comparison keeps the earlier candidate when two are equally near.
        if (d < bestDist)
        {
            if (nearestPoint != nullptr)
                *nearestPoint = closest;
            bestDist = d;
            best = polys[i];
        }
    }
    *nearestRef = best;
    return kNavMeshSuccess;
}

NavMeshStatus NavQuery::ProjectToPoly(PolygonRef ref, const Vector3f& position, Vector3f* closest) const
{
    const NavMeshTile* tile;
    const NavMeshPoly* poly;
    if (m_TileSet == nullptr || NavMeshStatusFailed(m_TileSet->DecodePolyRef(ref, &tile, &poly)) || tile == nullptr)
        return kNavQueryInvalid;
    ProjectToPoly(ref, tile, poly, position, closest);
    return kNavMeshSuccess;
}

// Expects a tile and polygon that are already decoded and belong together. A link polygon has no
// surface, so its nearer end is the answer, the second end on a tie. Other polygons are clamped in
// plan first and then given a height.
void NavQuery::ProjectToPoly(PolygonRef ref, const NavMeshTile* tile, const NavMeshPoly* poly, const Vector3f& position,
                             Vector3f* closest) const
{
    if (poly->IsOffMeshLink())
    {
        const Vector3f& v0 = tile->m_Verts[poly->m_Verts[0]];
        const Vector3f& v1 = tile->m_Verts[poly->m_Verts[1]];
        *closest = Distance3D(position, v0) < Distance3D(position, v1) ? v0 : v1;
        return;
    }
    // The height is looked up at this clamped point, not at the original position, which may lie
    // outside the polygon. The y is replaced in every branch below: by the regular height, else by
    // the polygon fan for tiles with a height mesh, else by the caller's own y.
    Vector3f result = ClosestPointInPoly2D(position, tile->m_Verts, poly->m_Verts, poly->m_VertCount);
    float h;
    if (!NavMeshStatusFailed(PolyHeightAt(ref, tile, poly, result, &h)))
        result.y = h;
    else if ((tile->m_Header->m_Flags & kNavMeshTileHeaderHasHeightMesh) &&
             !NavMeshStatusFailed(PolyFanHeightAt(tile, poly, result, &h)))
        result.y = h;
    else
        result.y = position.y;
    *closest = result;
}

// Works in plan only and does no height lookup, unlike ProjectToPoly, so the y of the result is
// not a surface height.
NavMeshStatus NavQuery::ClampToPolyBoundary(PolygonRef ref, const Vector3f& position, Vector3f* closest) const
{
    const NavMeshTile* tile;
    const NavMeshPoly* poly;
    if (m_TileSet == nullptr || NavMeshStatusFailed(m_TileSet->DecodePolyRef(ref, &tile, &poly)))
        return kNavQueryInvalid;
    *closest = ClosestPointInPoly2D(position, tile->m_Verts, poly->m_Verts, poly->m_VertCount);
    return kNavMeshSuccess;
}

NavMeshStatus NavQuery::PolyHeightAt(PolygonRef ref, const Vector3f& position, float* height) const
{
    const NavMeshTile* tile;
    const NavMeshPoly* poly;
    if (m_TileSet == nullptr || NavMeshStatusFailed(m_TileSet->DecodePolyRef(ref, &tile, &poly)))
        return kNavQueryInvalid;
    return PolyHeightAt(ref, tile, poly, position, height);
}

// The height pointer may be null when the caller only wants to know whether a height exists; the
// value is therefore computed into a local first.
NavMeshStatus NavQuery::PolyHeightAt(PolygonRef ref, const NavMeshTile* tile, const NavMeshPoly* poly, const Vector3f& position,
                                     float* height) const
{
    if (poly->IsOffMeshLink())
    {
        const Vector3f& v0 = tile->m_Verts[poly->m_Verts[0]];
        const Vector3f& v1 = tile->m_Verts[poly->m_Verts[1]];
        // The height is blended by the distances to both ends. With end heights 0 and 4 and
        // distances 1 and 3, the result is 0 + 4 * 1 / 4 = 1.
        const float d0 = Distance3D(position, v0);
        const float d1 = Distance3D(position, v1);
        // Both ends at the position: its height is theirs.
        const float h = d0 + d1 > 0.0f ? v0.y + (v1.y - v0.y) * d0 / (d0 + d1) : v0.y;
        if (height != nullptr)
            *height = h;
        return kNavMeshSuccess;
    }
    float h = 0.0f;
    // An installed provider replaces the detail mesh completely: when it fails, the detail mesh is
    // not tried.
    if (m_HeightProvider != nullptr)
    {
        if (!m_HeightProvider->GetHeight(ref, position, h))
            return kNavQueryInvalid;
    }
    else if (NavMeshStatusFailed(DetailHeightAt(tile, poly, position, &h)))
        return kNavQueryInvalid;
    if (height != nullptr)
        *height = h;
    return kNavMeshSuccess;
}

NavMeshStatus NavQuery::DetailHeightAt(PolygonRef ref, const Vector3f& position, float* height) const
{
    const NavMeshTile* tile;
    const NavMeshPoly* poly;
    if (m_TileSet == nullptr || NavMeshStatusFailed(m_TileSet->DecodePolyRef(ref, &tile, &poly)))
        return kNavQueryInvalid;
    return DetailHeightAt(tile, poly, position, height);
}

// Finds the detail triangle above or below the position and interpolates its height. The height
// pointer must not be null here.
NavMeshStatus NavQuery::DetailHeightAt(const NavMeshTile* tile, const NavMeshPoly* poly, const Vector3f& position, float* height) const
{
    // Detail meshes run parallel to the polygons, so the polygon's index selects its mesh. The
    // pointer must point into this tile's polygon array; polygons past the last detail mesh have
    // no detail height.
    const uint32_t ip = uint32_t(poly - tile->m_Polys);
    if (ip >= uint32_t(tile->m_Header->m_DetailMeshCount))
        return kNavQueryInvalid;
    const NavMeshDetailMesh& mesh = tile->m_DetailMeshes[ip];
    const bool heightMesh = (tile->m_Header->m_Flags & kNavMeshTileHeaderHasHeightMesh) != 0;
    bool found = false;
    float best = -FLT_MAX;
    const uint16_t* t = &tile->m_DetailTris[size_t(mesh.m_FirstTri) * 4];
    const uint32_t nv = poly->m_VertCount;
    for (uint32_t j = 0; j < mesh.m_TriCount; ++j, t += 4)
    {
        const Vector3f* v[3];
        // Small indices name the polygon's own vertices, the rest the extra detail vertices. With
        // 4 polygon vertices, index 2 is polygon vertex 2 and index 6 is detail vertex m_FirstVert
        // + 2.
        for (int k = 0; k < 3; ++k)
            v[k] = t[k] < nv ? &tile->m_Verts[poly->m_Verts[t[k]]] : &tile->m_DetailVerts[mesh.m_FirstVert + (t[k] - nv)];
        float h;
        if (!HeightOverTriangle(position, *v[0], *v[1], *v[2], h))
            continue;
        // Without a height mesh the first triangle that covers the position decides. With one, all
        // triangles are tested and the highest surface wins.
        if (!heightMesh)
        {
            *height = h;
            return kNavMeshSuccess;
        }
        if (!found || h > best)
            best = h;
        found = true;
    }
    if (!found)
        return kNavQueryInvalid;
    *height = best;
    return kNavMeshSuccess;
}

// Ignores the detail mesh and splits the polygon into triangles around its first vertex: five
// vertices give (0,1,2), (0,2,3) and (0,3,4). A position outside all of them is a plain failure.
NavMeshStatus NavQuery::PolyFanHeightAt(const NavMeshTile* tile, const NavMeshPoly* poly, const Vector3f& position, float* height) const
{
    if (height == nullptr)
        return kNavQueryInvalid;
    if (poly->m_VertCount < 3)
        return kNavMeshFailure;
    const Vector3f& v0 = tile->m_Verts[poly->m_Verts[0]];
    for (int i = 2; i < poly->m_VertCount; ++i)
    {
        float h;
        if (HeightOverTriangle(position, v0, tile->m_Verts[poly->m_Verts[i - 1]], tile->m_Verts[poly->m_Verts[i]], h))
        {
            *height = h;
            return kNavMeshSuccess;
        }
    }
    return kNavMeshFailure;
}

NavMeshStatus NavQuery::PortalBetween(PolygonRef from, PolygonRef to, Vector3f& left, Vector3f& right,
                                      unsigned char& fromType, unsigned char& toType) const
{
    const NavMeshTile *fromTile, *toTile;
    const NavMeshPoly *fromPoly, *toPoly;
    if (m_TileSet == nullptr || NavMeshStatusFailed(m_TileSet->DecodePolyRef(from, &fromTile, &fromPoly)) ||
        NavMeshStatusFailed(m_TileSet->DecodePolyRef(to, &toTile, &toPoly)))
        return kNavQueryInvalid;
    // Written before the link search, so the types are set even when the polygons turn out not to
    // be linked.
    fromType = (unsigned char)fromPoly->GetType();
    toType = (unsigned char)toPoly->GetType();
    for (uint32_t i = fromPoly->m_FirstLink; i != kNavMeshNullLink; i = fromTile->m_Links[i].m_Next)
        if (fromTile->m_Links[i].m_Ref == to)
            return PortalBetween(from, fromTile, fromPoly, fromTile->m_Links[i], toTile, toPoly, left, right);
    return kNavQueryInvalid;
}

// The link must come from fromPoly's own list, as its edge number indexes that polygon's vertices.
NavMeshStatus NavQuery::PortalBetween(PolygonRef from, const NavMeshTile* fromTile, const NavMeshPoly* fromPoly,
                                      const NavMeshLink& link, const NavMeshTile* toTile, const NavMeshPoly* toPoly,
                                      Vector3f& left, Vector3f& right) const
{
    // Leaving a link polygon, the edge number picks the end vertex, and the portal shrinks to that
    // single point.
    if (fromPoly->IsOffMeshLink())
    {
        left = right = fromTile->m_Verts[fromPoly->m_Verts[link.m_Edge]];
        return kNavMeshSuccess;
    }
    if (toPoly->IsOffMeshLink())
    {
        // Entering a link polygon, the end is known only from the link polygon's own link back to
        // the starting polygon. Without such a link there is no portal.
        for (uint32_t i = toPoly->m_FirstLink; i != kNavMeshNullLink; i = toTile->m_Links[i].m_Next)
            if (toTile->m_Links[i].m_Ref == from)
            {
                left = right = toTile->m_Verts[toPoly->m_Verts[toTile->m_Links[i].m_Edge]];
                return kNavMeshSuccess;
            }
        return kNavQueryInvalid;
    }
    const Vector3f& v0 = fromTile->m_Verts[fromPoly->m_Verts[link.m_Edge]];
    // The modulo closes the polygon: with 5 vertices, edge 4 runs from vertex 4 to vertex 0.
    const Vector3f& v1 = fromTile->m_Verts[fromPoly->m_Verts[(link.m_Edge + 1) % fromPoly->m_VertCount]];
    left = v0;
    right = v1;
    // A neighbour may touch only part of the edge, stored as two bytes over its length. On an edge
    // from x = 0 to 10, the values 51 and 204 become 0.2 and 0.8, so the portal spans 2 to 8. Side
    // 0xFF or the full range keeps the whole edge.
    if (link.m_Side != 0xFF && (link.m_PortalMin != 0 || link.m_PortalMax != 255))
    {
        const float s = 1.0f / 255.0f;
        const float tmin = std::max(link.m_PortalMin * s, 0.0f);
        const float tmax = std::min(link.m_PortalMax * s, 1.0f);
        left = LerpPoints(v0, v1, tmin);
        right = LerpPoints(v0, v1, tmax);
    }
    return kNavMeshSuccess;
}

// A reference that does not decode gives 0xFFFF, not 0, so a test of any low 16 flag bit succeeds
// for it.
uint32_t NavQuery::GetPolyFlags(PolygonRef ref) const
{
    const NavMeshTile* tile;
    const NavMeshPoly* poly;
    if (m_TileSet == nullptr || NavMeshStatusFailed(m_TileSet->DecodePolyRef(ref, &tile, &poly)))
        return 0xFFFF;
    return poly->m_Flags;
}

// A stale or zero reference counts as not passable, so the filter only sees polygons that exist.
bool NavQuery::IsPolyPassable(PolygonRef ref, const NavMeshQueryFilter& filter) const
{
    const NavMeshTile* tile;
    const NavMeshPoly* poly;
    if (m_TileSet == nullptr || NavMeshStatusFailed(m_TileSet->DecodePolyRef(ref, &tile, &poly)))
        return false;
    return filter.PassFilter(ref, tile, poly);
}

bool NavQuery::GetPolyEdge(PolygonRef ref, int edge, Vector3f& a, Vector3f& b) const
{
    const NavMeshTile* tile;
    const NavMeshPoly* poly;
    // The edge is checked last because its upper limit comes from the decoded polygon. On false, a
    // and b are left as they were.
    if (m_TileSet == nullptr || NavMeshStatusFailed(m_TileSet->DecodePolyRef(ref, &tile, &poly)) || edge < 0 ||
        edge >= poly->m_VertCount)
        return false;
    a = tile->m_Verts[poly->m_Verts[edge]];
    b = tile->m_Verts[poly->m_Verts[(edge + 1) % poly->m_VertCount]];
    return true;
}

// Position of p along a-b in the XZ plane, from 0 at a to 1 at b. For a at x = 0, b at x = 10 and
// p at x = 3 it is 30 / 100 = 0.3; p at x = -5 gives -0.5, clamped to 0.
float SegmentParam2D(const Vector3f& a, const Vector3f& b, const Vector3f& p)
{
    const float dx = b.x - a.x, dz = b.z - a.z;
    const float d = dx * dx + dz * dz;
    float t = dx * (p.x - a.x) + dz * (p.z - a.z);
    // When a and b coincide in plan the dot product is already 0, so skipping the division yields
    // 0 instead of NaN.
    if (d > 0.0f)
        t /= d;
    return Clamp(t, 0.0f, 1.0f);
}

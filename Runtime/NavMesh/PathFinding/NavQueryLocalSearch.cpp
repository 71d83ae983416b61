// Searches around a point: sliding along the surface, the nearest mesh edge, nearby polygons
// and the wall and portal segments of one polygon.
#include <cfloat>

#include "Runtime/NavMesh/PathFinding/NavMeshGeometry.h"
#include "Runtime/NavMesh/PathFinding/NavQuery.h"

namespace
{
const NavMeshStatus kNavLocalInvalid = kNavMeshFailure | kNavMeshInvalidParam;
const int kNavLocalStackSize = 48;
const int kNavLocalMaxIntervals = 16;

// First-in, first-out list of at most 48 nodes.
struct NavLocalQueue
{
    SearchNode* items[kNavLocalStackSize];
    int size = 0;

    bool Empty() const { return size == 0; }
    // The queue must not be empty. Entries shift down by one, so items[0] stays the oldest.
    SearchNode* TakeFront()
    {
        SearchNode* front = items[0];
        for (int i = 0; i + 1 < size; ++i)
            items[i] = items[i + 1];
        --size;
        return front;
    }
    void Append(SearchNode* node)
    {
        // A node that does not fit is ignored without notice, so a caller that must not lose one
        // asks Full first.
        if (size < kNavLocalStackSize)
            items[size++] = node;
    }
    bool Full() const { return size >= kNavLocalStackSize; }
};

// A stretch of an edge in 1/255 steps. The signed 16-bit limits leave room for the markers -1 and
// 256 that CollectPolyEdges adds outside the 0 to 255 range.
struct NavEdgeInterval
{
    PolygonRef ref;
    int16_t tmin, tmax;
};

// Keeps the array ordered along the edge by placing the new interval before the first one that
// starts at or after its end. This relies on intervals that do not overlap. Inserting 0 to 51 into
// a list holding 51 to 204 puts it first, as 51 > 51 is false. A full array ignores the call.
void NavInsertInterval(NavEdgeInterval* ints, int& n, int16_t tmin, int16_t tmax, PolygonRef ref)
{
    if (n + 1 > kNavLocalMaxIntervals)
        return;
    int idx = 0;
    while (idx < n && tmax > ints[idx].tmin)
        ++idx;
    for (int i = n; i > idx; --i)
        ints[i] = ints[i - 1];
    ints[idx].ref = ref;
    ints[idx].tmin = tmin;
    ints[idx].tmax = tmax;
    ++n;
}

// The node's edge index while FindNearestEdge runs (its cost field is unused there).
void NavSetNodeEdge(SearchNode* node, int edge) { node->m_Cost = float(edge); }
// The round trip through float is exact, since edge indices are small whole numbers.
int NavNodeEdge(const SearchNode* node) { return int(node->m_Cost); }
} // namespace

// The caller provides one slot per vertex. When several links share an edge, the last in the list
// wins, so an edge split between neighbours reports just one of them.
void NavQuery::EdgeNeighbourRefs(const NavMeshTile* tile, const NavMeshPoly* poly, PolygonRef* refs) const
{
    for (int i = 0; i < poly->m_VertCount; ++i)
        refs[i] = 0;
    // Links whose edge number is not an edge of the polygon are passed over, which keeps the write
    // inside refs.
    for (uint32_t l = poly->m_FirstLink; l != kNavMeshNullLink; l = tile->m_Links[l].m_Next)
        if (tile->m_Links[l].m_Edge < poly->m_VertCount)
            refs[tile->m_Links[l].m_Edge] = tile->m_Links[l].m_Ref;
}

// Spreads breadth-first from the start polygon. If a polygon reached contains endPos, that is the
// result; otherwise it is the point nearest endPos on the edges seen. The visited list runs from
// the start polygon to the one holding the result. Uses the small pool, so nodes from an earlier
// local search are lost.
NavMeshStatus NavQuery::SlideAlongSurface(PolygonRef startRef, const Vector3f& startPos, const Vector3f& endPos,
                                          const NavMeshQueryFilter& filter, Vector3f* result, PolygonRef* visited,
                                          int* visitedCount, int capacity)
{
    *visitedCount = 0;
    if (m_TileSet == nullptr || m_SmallPool == nullptr || !m_TileSet->IsPolyRefValid(startRef))
        return kNavLocalInvalid;
    NavMeshStatus status = kNavMeshSuccess;
    m_SmallPool->Clear();
    SearchNode* startNode = m_SmallPool->GetOrCreate(startRef);
    startNode->m_ParentAndState = kNodeClosed;
    NavLocalQueue queue;
    queue.Append(startNode);

    const Vector3f searchPos = LerpPoints(startPos, endPos, 0.5f);
    // The circle around the midpoint just encloses both ends. Moving from (0,0,0) to (4,0,0) gives
    // centre (2,0,0) and radius 2.001, and edges farther from the centre than that are not
    // crossed. The small margin keeps edges that touch either end in range.
    const float searchRadius = Distance3D(startPos, endPos) / 2.0f + 0.001f;
    const float searchRadiusSqr = searchRadius * searchRadius;
    Vector3f bestPos = startPos;
    float bestDist = FLT_MAX;
    SearchNode* bestNode = nullptr;
    while (!queue.Empty())
    {
        SearchNode* cur = queue.TakeFront();
        const NavMeshTile* tile;
        const NavMeshPoly* poly;
        m_TileSet->DecodePolyRefUnchecked(cur->m_Id, &tile, &poly);
        Vector3f verts[kNavMeshMaxVertsPerPoly];
        const int nv = m_TileSet->CopyPolyVertices(tile, poly, verts);
        if (PointInConvexPoly2D(endPos, verts, nv))
        {
            bestNode = cur;
            bestPos = endPos;
            break;
        }
        const PolygonRef base = m_TileSet->GetTileRefBase(tile);
        for (int i = 0, j = nv - 1; i < nv; j = i++)
        {
            // Polygons reachable over edge j, which runs from vertex j to vertex i. At most 8 are
            // kept.
            PolygonRef neighbours[8];
            int count = 0;
            const uint16_t code = poly->m_Neighbours[j];
            if (code & kNavMeshExternalLink)
            {
                for (uint32_t l = poly->m_FirstLink; l != kNavMeshNullLink; l = tile->m_Links[l].m_Next)
                {
                    const NavMeshLink& link = tile->m_Links[l];
                    if (link.m_Edge != j || link.m_Ref == 0)
                        continue;
                    const NavMeshTile* t;
                    const NavMeshPoly* p;
                    if (!NavMeshStatusFailed(m_TileSet->DecodePolyRef(link.m_Ref, &t, &p)) && filter.PassFilter(link.m_Ref, t, p) &&
                        count < 8)
                        neighbours[count++] = link.m_Ref;
                }
            }
            else if (code != 0)
            {
                // Inside a tile the code is the neighbour's index plus one, so that 0 can mean no
                // neighbour: code 5 leads to polygon 4 of this tile.
                const PolygonRef ref = base | PolygonRef(code - 1);
                const NavMeshTile* t;
                const NavMeshPoly* p;
                if (!NavMeshStatusFailed(m_TileSet->DecodePolyRef(ref, &t, &p)) && filter.PassFilter(ref, t, p))
                    neighbours[count++] = ref;
            }
            float tseg;
            const float d = SqrDistanceToSegment2D(endPos, verts[j], verts[i], tseg);
            // Edges with a neighbour count as well, so a usable position exists even if the
            // polygon behind is not searched. On equal distances the first edge found stays.
            if (d < bestDist)
            {
                bestPos = LerpPoints(verts[j], verts[i], tseg);
                bestDist = d;
                bestNode = cur;
            }
            for (int k = 0; k < count; ++k)
            {
                SearchNode* node = m_SmallPool->GetOrCreate(neighbours[k]);
                if (node == nullptr || node->IsClosed())
                    continue;
                float t;
                // Asking for space before the node is closed matters: a node closed but not queued
                // would never be expanded, even if reached again later over another edge.
                if (SqrDistanceToSegment2D(searchPos, verts[j], verts[i], t) > searchRadiusSqr || queue.Full())
                    continue;
                node->SetParent(m_SmallPool->IndexOf(cur));
                node->m_ParentAndState |= kNodeClosed;
                queue.Append(node);
            }
        }
    }
    int n = 0;
    if (bestNode != nullptr)
    {
        // Parents lead from the best node back to the start. This loop turns them round in place,
        // so C to B to A becomes A to B to C and the list can be written from the start without a
        // second buffer. It ends at the start node, whose parent bits are zero.
        SearchNode* prev = nullptr;
        SearchNode* node = bestNode;
        while (node != nullptr)
        {
            SearchNode* next = m_SmallPool->NodeAt(node->GetParent());
            node->SetParent(m_SmallPool->IndexOf(prev));
            prev = node;
            node = next;
        }
        for (node = prev; node != nullptr; node = m_SmallPool->NodeAt(node->GetParent()))
        {
            // A short output keeps the polygons nearest the start; the result position is not
            // affected.
            if (n >= capacity)
            {
                status |= kNavMeshBufferTooSmall;
                break;
            }
            visited[n++] = node->m_Id;
        }
    }
    *result = bestPos;
    *visitedCount = n;
    return status;
}

// Expands polygons in order of the distance from position to the edge they were reached over, and
// stops at the first wall or refused polygon taken from the open list. Shares the main pool and
// the open list with the path search and clears both, so it must not run between the steps of one.
NavMeshStatus NavQuery::FindNearestEdge(PolygonRef startRef, const Vector3f& position, const NavMeshQueryFilter& filter,
                                        uint32_t* blockingFlags, Vector3f* normal, Vector3f* nearest)
{
    if (m_TileSet == nullptr || m_MainPool == nullptr || m_OpenList == nullptr || !m_TileSet->IsPolyRefValid(startRef))
        return kNavMeshFailure;
    m_MainPool->Clear();
    m_OpenList->Clear();
    SearchNode* start = m_MainPool->GetOrCreate(startRef);
    start->m_ParentAndState = kNodeOpen;
    start->m_Total = 0.0f;
    NavSetNodeEdge(start, 0);
    m_OpenList->Push(start);

    SearchNode* found = nullptr;
    uint32_t flags = 0;
    while (!m_OpenList->Empty())
    {
        SearchNode* best = m_OpenList->Pop();
        best->m_ParentAndState = (best->m_ParentAndState & ~kNodeOpen) | kNodeClosed;
        // Reference 0 is what EdgeNeighbourRefs gives for an edge without a link. All walls
        // therefore share a single node, which holds the nearest wall seen so far.
        if (best->m_Id == 0)
        {
            flags = 0;
            found = best;
            break;
        }
        const NavMeshTile* tile;
        const NavMeshPoly* poly;
        if (NavMeshStatusFailed(m_TileSet->DecodePolyRef(best->m_Id, &tile, &poly)))
            return kNavMeshFailure;
        // A refused polygon acts as a wall at the edge it was entered by, and its flags tell the
        // caller what blocked.
        if (!filter.PassFilter(best->m_Id, tile, poly))
        {
            flags = poly->m_Flags;
            found = best;
            break;
        }
        PolygonRef refs[kNavMeshMaxVertsPerPoly];
        EdgeNeighbourRefs(tile, poly, refs);
        const int nv = poly->m_VertCount;
        for (int k = 0, j = nv - 1; k < nv; j = k++)
        {
            SearchNode* node = m_MainPool->Find(refs[j]);
            if (node != nullptr && node->IsClosed())
                continue;
            const Vector3f& a = tile->m_Verts[poly->m_Verts[j]];
            const Vector3f& b = tile->m_Verts[poly->m_Verts[k]];
            // The direct distance from position, not a sum along the chain. The nearest point is
            // picked in the xz plane, but the distance to it includes height.
            const float total = Distance3D(position, LerpPoints(a, b, SegmentParam2D(a, b, position)));
            if (node == nullptr)
            {
                node = m_MainPool->GetOrCreate(refs[j]);
                if (node == nullptr)
                    continue;
                node->m_Total = total;
                node->m_ParentAndState = kNodeOpen | (m_MainPool->IndexOf(best) & kNodeParentMask);
                NavSetNodeEdge(node, j);
                m_OpenList->Push(node);
            }
            else if (total < node->m_Total)
            {
                // Total, parent and edge must change together: the edge number is only meaningful
                // on the parent polygon. Modify then restores the heap order for the smaller
                // total.
                node->m_Total = total;
                node->SetParent(m_MainPool->IndexOf(best));
                NavSetNodeEdge(node, j);
                m_OpenList->Modify(node);
            }
        }
    }
    // The open list ran out without meeting a wall. The call succeeds but leaves flags, normal and
    // nearest as the caller had them.
    if (found == nullptr)
        return kNavMeshSuccess;
    const SearchNode* parent = m_MainPool->NodeAt(found->GetParent());
    Vector3f a, b;
    // A start polygon refused by the filter has no parent and so no entry edge, which makes the
    // call fail here.
    if (parent == nullptr || !GetPolyEdge(parent->m_Id, NavNodeEdge(found), a, b))
        return kNavMeshFailure;
    *nearest = LerpPoints(a, b, SegmentParam2D(a, b, position));
    // Points from the edge into the parent polygon: a (-1,5) and b (1,5) in x,z give (0,-2) before
    // normalizing. An edge of zero length keeps a zero normal.
    Vector3f n(b.z - a.z, 0.0f, a.x - b.x);
    if (n.x != 0.0f || n.z != 0.0f)
        NormalizeVector(n);
    *normal = n;
    *blockingFlags = flags;
    return kNavMeshSuccess;
}

// Breadth-first search over links whose portal comes within radius of center in the xz plane. The
// start polygon comes first with parent 0, whatever its distance or flags. A candidate overlapping
// an accepted polygon is left out, which keeps stacked floors from mixing in one result.
NavMeshStatus NavQuery::CollectNearbyPolys(PolygonRef startRef, const Vector3f& center, float radius, const NavMeshQueryFilter& filter,
                                           PolygonRef* refs, PolygonRef* parents, int* count, int capacity)
{
    *count = 0;
    if (m_TileSet == nullptr || m_SmallPool == nullptr || !m_TileSet->IsPolyRefValid(startRef))
        return kNavLocalInvalid;
    m_SmallPool->Clear();
    SearchNode* startNode = m_SmallPool->GetOrCreate(startRef);
    startNode->m_ParentAndState = kNodeClosed;
    NavLocalQueue queue;
    queue.Append(startNode);
    NavMeshStatus status = kNavMeshSuccess;
    int n = 0;
    if (capacity <= 0)
        status |= kNavMeshBufferTooSmall;
    else
    {
        refs[n] = startRef;
        if (parents != nullptr)
            parents[n] = 0;
        ++n;
    }
    const float radiusSqr = radius * radius;
    while (!queue.Empty())
    {
        SearchNode* cur = queue.TakeFront();
        const NavMeshTile* curTile;
        const NavMeshPoly* curPoly;
        m_TileSet->DecodePolyRefUnchecked(cur->m_Id, &curTile, &curPoly);
        for (uint32_t l = curPoly->m_FirstLink; l != kNavMeshNullLink; l = curTile->m_Links[l].m_Next)
        {
            const PolygonRef neighbourRef = curTile->m_Links[l].m_Ref;
            if (neighbourRef == 0)
                continue;
            SearchNode* node = m_SmallPool->GetOrCreate(neighbourRef);
            if (node == nullptr || node->IsClosed())
                continue;
            const NavMeshTile* tile;
            const NavMeshPoly* poly;
            if (NavMeshStatusFailed(m_TileSet->DecodePolyRef(neighbourRef, &tile, &poly)) || poly->IsOffMeshLink() ||
                !filter.PassFlags(poly->m_Flags))
                continue;
            Vector3f va, vb;
            unsigned char fromType, toType;
            if (NavMeshStatusFailed(PortalBetween(cur->m_Id, neighbourRef, va, vb, fromType, toType)))
                continue;
            float t;
            // The node is not closed yet, so a polygon too far away over this portal can still be
            // accepted over a nearer one.
            if (SqrDistanceToSegment2D(center, va, vb, t) > radiusSqr)
                continue;
            // Closed before the overlap test, so a polygon rejected there is not tried again from
            // another neighbour.
            node->m_ParentAndState |= kNodeClosed;
            node->SetParent(m_SmallPool->IndexOf(cur));

            Vector3f verts[kNavMeshMaxVertsPerPoly];
            const int nv = m_TileSet->CopyPolyVertices(tile, poly, verts);
            bool overlaps = false;
            for (int k = 0; k < n && !overlaps; ++k)
            {
                // Accepted polygons linked directly to the current one are exempt from the overlap
                // test; only the others are compared.
                bool linked = false;
                for (uint32_t m = curPoly->m_FirstLink; m != kNavMeshNullLink; m = curTile->m_Links[m].m_Next)
                    if (curTile->m_Links[m].m_Ref == refs[k])
                    {
                        linked = true;
                        break;
                    }
                if (linked)
                    continue;
                const NavMeshTile* pastTile;
                const NavMeshPoly* pastPoly;
                m_TileSet->DecodePolyRefUnchecked(refs[k], &pastTile, &pastPoly);
                Vector3f pastVerts[kNavMeshMaxVertsPerPoly];
                const int npv = m_TileSet->CopyPolyVertices(pastTile, pastPoly, pastVerts);
                overlaps = PolysOverlap2D(verts, nv, pastVerts, npv);
            }
            if (overlaps)
                continue;
            if (n < capacity)
            {
                refs[n] = neighbourRef;
                if (parents != nullptr)
                    parents[n] = cur->m_Id;
                ++n;
            }
            else
                status |= kNavMeshBufferTooSmall;
            // Queued even when the output had no room, so the search continues and the status is
            // the only sign of missing entries.
            queue.Append(node);
        }
    }
    *count = n;
    return status;
}

// Writes six floats per segment, the two end points. Without segmentRefs only walls are returned;
// with it, portals are added with the neighbour's reference, and walls carry 0.
NavMeshStatus NavQuery::CollectPolyEdges(PolygonRef ref, const NavMeshQueryFilter& filter, float* segments, PolygonRef* segmentRefs,
                                         int* count, int capacity) const
{
    *count = 0;
    const NavMeshTile* tile;
    const NavMeshPoly* poly;
    if (m_TileSet == nullptr || NavMeshStatusFailed(m_TileSet->DecodePolyRef(ref, &tile, &poly)))
        return kNavLocalInvalid;
    NavMeshStatus status = kNavMeshSuccess;
    int n = 0;
    const auto emit = [&](const Vector3f& a, const Vector3f& b, PolygonRef segmentRef) {
        if (n >= capacity)
        {
            status |= kNavMeshBufferTooSmall;
            return;
        }
        float* s = segments + size_t(n) * 6;
        s[0] = a.x; s[1] = a.y; s[2] = a.z;
        s[3] = b.x; s[4] = b.y; s[5] = b.z;
        if (segmentRefs != nullptr)
            segmentRefs[n] = segmentRef;
        ++n;
    };
    const PolygonRef base = m_TileSet->GetTileRefBase(tile);
    const int nv = poly->m_VertCount;
    for (int i = 0, j = nv - 1; i < nv; j = i++)
    {
        const Vector3f& vj = tile->m_Verts[poly->m_Verts[j]];
        const Vector3f& vi = tile->m_Verts[poly->m_Verts[i]];
        const uint16_t code = poly->m_Neighbours[j];
        if (code & kNavMeshExternalLink)
        {
            NavEdgeInterval ints[kNavLocalMaxIntervals];
            int nints = 0;
            for (uint32_t l = poly->m_FirstLink; l != kNavMeshNullLink; l = tile->m_Links[l].m_Next)
            {
                const NavMeshLink& link = tile->m_Links[l];
                if (link.m_Edge != j || link.m_Ref == 0)
                    continue;
                const NavMeshTile* t;
                const NavMeshPoly* p;
                if (!NavMeshStatusFailed(m_TileSet->DecodePolyRef(link.m_Ref, &t, &p)) && filter.PassFilter(link.m_Ref, t, p))
                    NavInsertInterval(ints, nints, int16_t(link.m_PortalMin), int16_t(link.m_PortalMax), link.m_Ref);
            }
            // These two markers stand just outside the edge, so the gaps before the first link and
            // after the last come out as walls like those in between. An edge with no passable
            // link becomes one wall from 0 to 255.
            NavInsertInterval(ints, nints, -1, 0, 0);
            NavInsertInterval(ints, nints, 255, 256, 0);
            // For a single link from 51 to 204, k = 1 emits the portal from 0.2 to 0.8 and then
            // the wall from 0 to 0.2; k = 2 emits the wall from 0.8 to 1. The reference 0 of the
            // end marker keeps it from being emitted as a portal.
            for (int k = 1; k < nints; ++k)
            {
                if (segmentRefs != nullptr && ints[k].ref != 0)
                    emit(LerpPoints(vj, vi, ints[k].tmin / 255.0f), LerpPoints(vj, vi, ints[k].tmax / 255.0f), ints[k].ref);
                const int16_t imin = ints[k - 1].tmax, imax = ints[k].tmin;
                // Links that meet exactly leave no gap, and without this test they would produce a
                // wall of zero length.
                if (imin != imax)
                    emit(LerpPoints(vj, vi, imin / 255.0f), LerpPoints(vj, vi, imax / 255.0f), 0);
            }
        }
        else if (code != 0)
        {
            const PolygonRef neighbourRef = base | PolygonRef(code - 1);
            if (segmentRefs != nullptr)
                emit(vj, vi, neighbourRef);
            else
            {
                const NavMeshTile* t;
                const NavMeshPoly* p;
                // When only walls are wanted, a passable neighbour yields no segment, while one
                // that is refused or cannot be resolved turns the whole edge into a wall.
                if (!NavMeshStatusFailed(m_TileSet->DecodePolyRef(neighbourRef, &t, &p)) && filter.PassFilter(neighbourRef, t, p))
                    continue;
                emit(vj, vi, 0);
            }
        }
        else
            emit(vj, vi, 0);
    }
    *count = n;
    return status;
}

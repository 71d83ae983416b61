// Sliced A* over the polygon graph: nodes enter polygons on their portals, costs follow the
// filter's layer costs (or an off-mesh link's cost override), the heuristic is the distance
// to the end scaled by 0.999.
#include <cfloat>

#include "Runtime/NavMesh/PathFinding/NavMeshGeometry.h"
#include "Runtime/NavMesh/PathFinding/NavQuery.h"

namespace
{
// Just under 1, so the estimate stays a little below the straight distance it is taken from: 100
// units count as 99.9.
const float kHeuristicScale = 0.999f;

// Replaces the overall state of a status and keeps its detail bits, so details gathered while the
// search was in progress survive the change to success.
NavMeshStatus NavSearchWithTopByte(NavMeshStatus status, uint32_t top)
{
    return (status & kNavMeshStatusDetailMask) | top;
}
} // namespace

void NavQuery::ClearSearchState()
{
    // Drops the filter pointer, the best node and the status together. The pool and the open list
    // are left alone; BeginPathSearch clears those.
    m_Search = SearchState();
}

// An override multiplies the plain distance and bypasses the filter: with an override of 2, a 5
// unit step costs 10. If the flag is set but no record is found, the filter's cost applies.
float NavQuery::OffMeshLinkStepCost(const Vector3f& a, const Vector3f& b, const NavMeshTile* tile, const NavMeshPoly* poly) const
{
    if (poly->OffMeshLinkState() & kOffMeshLinkHasCostOverride)
    {
        const OffMeshLinkRecord* record;
        const NavMeshPoly* p;
        // The polygon's index in its tile, ORed into the tile's base reference, gives back the
        // full polygon reference.
        if (m_TileSet->FindOffMeshLinkRecord(m_TileSet->GetTileRefBase(tile) | PolygonRef(poly - tile->m_Polys), &record, &p))
            return Distance3D(a, b) * record->m_CostOverride;
    }
    return m_Search.m_Filter->GetCost(a, b, tile, poly);
}

NavMeshStatus NavQuery::BeginPathSearch(PolygonRef startRef, PolygonRef endRef, const Vector3f& startPos, const Vector3f& endPos,
                                        const NavMeshQueryFilter* filter)
{
    ClearSearchState();
    // Failure is stored before the checks, so after rejected arguments StepPathSearch returns at
    // once and the result calls fail.
    m_Search.m_Status = kNavMeshFailure;
    m_Search.m_StartRef = startRef;
    m_Search.m_EndRef = endRef;
    m_Search.m_StartPos = startPos;
    m_Search.m_EndPos = endPos;
    // Only the pointer is kept and later steps read through it, so the filter must outlive the
    // search.
    m_Search.m_Filter = filter;
    if (m_TileSet == nullptr || m_MainPool == nullptr || m_OpenList == nullptr || filter == nullptr || startRef == 0 ||
        endRef == 0 || !m_TileSet->IsPolyRefValid(startRef) || !m_TileSet->IsPolyRefValid(endRef))
        return kNavMeshFailure | kNavMeshInvalidParam;
    // No node is created in this case; the result calls test for equal references themselves and
    // write the single polygon.
    if (startRef == endRef)
    {
        m_Search.m_Status = kNavMeshSuccess;
        return m_Search.m_Status;
    }
    // The two are cleared together because the open list holds pointers into the pool's nodes.
    m_MainPool->Clear();
    m_OpenList->Clear();
    Vector3f projected = endPos;
    ProjectToPoly(startRef, endPos, &projected);
    const float heuristic = Distance3D(projected, endPos) * kHeuristicScale;
    SearchNode* start = m_MainPool->GetOrCreate(startRef);
    start->m_Position = startPos;
    // Parent index 0 means no parent, which is where walks back along the chain end.
    start->m_ParentAndState = kNodeOpen;
    start->m_Cost = 0.0f;
    start->m_Total = heuristic;
    start->m_Heuristic = heuristic;
    m_OpenList->Push(start);
    // The start is the first candidate for a partial result: if no polygon gets nearer to the end,
    // the path is the start alone.
    m_Search.m_BestNode = start;
    m_Search.m_BestHeuristic = heuristic;
    m_Search.m_Status = kNavMeshInProgress;
    return m_Search.m_Status;
}

// Each iteration expands one polygon, so maxIterations bounds the work of a call, and the open
// list and pool carry the search over to the next one.
NavMeshStatus NavQuery::StepPathSearch(int maxIterations, int* doneIterations)
{
    if (!NavMeshStatusInProgress(m_Search.m_Status))
        return m_Search.m_Status;
    // Checked again on each call, since the tile set may have changed since the last slice.
    if (!m_TileSet->IsPolyRefValid(m_Search.m_StartRef) || !m_TileSet->IsPolyRefValid(m_Search.m_EndRef))
    {
        m_Search.m_Status = kNavMeshFailure;
        return m_Search.m_Status;
    }
    const NavMeshQueryFilter& filter = *m_Search.m_Filter;
    int iter = 0;
    bool stopped = false;
    while (iter < maxIterations)
    {
        // Every reachable polygon has been expanded without meeting the end. That still counts as
        // success; TakePathResult adds the partial flag because the best node is not the end.
        if (m_OpenList->Empty())
        {
            m_Search.m_Status = NavSearchWithTopByte(m_Search.m_Status, kNavMeshSuccess);
            stopped = true;
            break;
        }
        SearchNode* best = m_OpenList->Pop();
        ++iter;
        best->m_ParentAndState = (best->m_ParentAndState & ~kNodeOpen) | kNodeClosed;
        // The end is tested when popped, not when first reached, so a cheaper route can still
        // replace its parent while it waits in the open list.
        if (best->m_Id == m_Search.m_EndRef)
        {
            // Needed even though the end has heuristic 0: another polygon with heuristic 0 may
            // already be the best node, and the strict comparison below would not replace it.
            m_Search.m_BestNode = best;
            m_Search.m_Status = NavSearchWithTopByte(m_Search.m_Status, kNavMeshSuccess);
            stopped = true;
            break;
        }
        const NavMeshTile* bestTile;
        const NavMeshPoly* bestPoly;
        if (NavMeshStatusFailed(m_TileSet->DecodePolyRef(best->m_Id, &bestTile, &bestPoly)))
        {
            m_Search.m_Status = kNavMeshFailure;
            stopped = true;
            break;
        }
        PolygonRef parentRef = 0;
        // The start has no parent, so parentRef stays 0 for it. Otherwise the parent is decoded
        // only to prove that it still exists; a stale one fails the search.
        if (SearchNode* parent = m_MainPool->NodeAt(best->GetParent()))
        {
            const NavMeshTile* parentTile;
            const NavMeshPoly* parentPoly;
            parentRef = parent->m_Id;
            if (NavMeshStatusFailed(m_TileSet->DecodePolyRef(parentRef, &parentTile, &parentPoly)))
            {
                m_Search.m_Status = kNavMeshFailure;
                stopped = true;
                break;
            }
        }
        for (uint32_t l = bestPoly->m_FirstLink; l != kNavMeshNullLink; l = bestTile->m_Links[l].m_Next)
        {
            const PolygonRef neighbourRef = bestTile->m_Links[l].m_Ref;
            // Skips links that lead nowhere and the step straight back to the polygon this one was
            // entered from.
            if (neighbourRef == 0 || neighbourRef == parentRef)
                continue;
            const NavMeshTile* neighbourTile;
            const NavMeshPoly* neighbourPoly;
            if (NavMeshStatusFailed(m_TileSet->DecodePolyRef(neighbourRef, &neighbourTile, &neighbourPoly)) ||
                !filter.PassFilter(neighbourRef, neighbourTile, neighbourPoly))
                continue;
            SearchNode* node = m_MainPool->GetOrCreate(neighbourRef);
            // With the pool full, no new polygons can be entered, but the search goes on and can
            // still improve the nodes it has.
            if (node == nullptr)
            {
                m_Search.m_Status |= kNavMeshOutOfNodes;
                continue;
            }
            // A fresh node has neither state bit. Its position and heuristic are set on this first
            // visit, and later routes are costed to the same point.
            const bool firstReached = (node->m_ParentAndState & (kNodeOpen | kNodeClosed)) == 0;
            if (firstReached)
            {
                // This link is the first of the polygon's links to the neighbour: an earlier one
                // would have reached its node already.
                Vector3f left, right;
                if (NavMeshStatusFailed(PortalBetween(best->m_Id, bestTile, bestPoly, bestTile->m_Links[l], neighbourTile,
                                                      neighbourPoly, left, right)))
                    return kNavMeshFailure;
                const Vector3f d = right - left;
                const float sqr = SqrMagnitude(d);
                // A portal shorter than about 0.01 units is treated as a point, which avoids
                // dividing by a length near zero.
                if (sqr > 0.0001f)
                {
                    // The nearest point of the portal to the current position, kept 5% away from
                    // its ends. On a portal from x = 0 to x = 10, a position at x = -3 gives t =
                    // -0.3, clamped to 0.05, so the node lies at x = 0.5.
                    const float t = Clamp(Dot(best->m_Position - left, d) / sqr, 0.05f, 0.95f);
                    node->m_Position = left + d * t;
                }
                else
                    node->m_Position = left;
            }
            float cost = best->m_Cost + StepCost(best->m_Position, node->m_Position, bestTile, bestPoly);
            float heuristic;
            if (neighbourRef == m_Search.m_EndRef)
            {
                // The last leg, inside the end polygon, is added here, so the total of the end
                // node is the cost of the whole route.
                cost += StepCost(node->m_Position, m_Search.m_EndPos, neighbourTile, neighbourPoly);
                heuristic = 0.0f;
            }
            else if (firstReached)
            {
                Vector3f projected = m_Search.m_EndPos;
                ProjectToPoly(neighbourRef, neighbourTile, neighbourPoly, m_Search.m_EndPos, &projected);
                heuristic = Distance3D(projected, m_Search.m_EndPos) * kHeuristicScale;
                node->m_Heuristic = heuristic;
            }
            else
                heuristic = node->m_Heuristic;
            // Remembers the node nearest to the end for a partial result; on a tie the earlier one
            // stays.
            if (heuristic < m_Search.m_BestHeuristic)
            {
                m_Search.m_BestHeuristic = heuristic;
                m_Search.m_BestNode = node;
            }
            const float total = cost + heuristic;
            // A known node is kept unless the new route is strictly cheaper. A fresh node has
            // neither bit, so its zero total does not block it.
            if ((node->IsOpen() && total >= node->m_Total) || (node->IsClosed() && total >= node->m_Total))
                continue;
            const bool wasOpen = node->IsOpen();
            node->m_Cost = cost;
            node->m_Total = total;
            node->m_Id = neighbourRef;
            // Keeps the open bit but drops the closed one, so a closed polygon reached more
            // cheaply is opened and expanded again.
            node->m_ParentAndState = (node->m_ParentAndState & kNodeOpen) | (m_MainPool->IndexOf(best) & kNodeParentMask);
            if (wasOpen)
                m_OpenList->Modify(node);
            else
            {
                node->m_ParentAndState |= kNodeOpen;
                m_OpenList->Push(node);
            }
        }
    }
    // Covers the budget running out on the pop that also emptied the list, so the caller need not
    // step once more to learn that the search is over.
    if (!stopped && m_OpenList->Empty())
        m_Search.m_Status = NavSearchWithTopByte(m_Search.m_Status, kNavMeshSuccess);
    if (doneIterations != nullptr)
        *doneIterations = iter;
    return m_Search.m_Status;
}

// Turns the parent links round in place, then follows them from the start to write the path in
// travel order. The links no longer lead back to the start afterwards, so the search cannot be
// continued. When the buffer is short, the part nearest the start is kept: A, B, C with capacity 2
// gives A, B.
int NavQuery::WriteReversedChain(SearchNode* last, PolygonRef* path, int capacity, NavMeshStatus& status)
{
    SearchNode* prev = nullptr;
    SearchNode* node = last;
    while (node != nullptr)
    {
        SearchNode* next = m_MainPool->NodeAt(node->GetParent());
        // On the first pass prev is null and its index 0, so the last polygon becomes the end of
        // the forward chain. The old parent had to be read before this overwrites it.
        node->SetParent(m_MainPool->IndexOf(prev));
        prev = node;
        node = next;
    }
    int n = 0;
    for (node = prev; node != nullptr; node = m_MainPool->NodeAt(node->GetParent()))
    {
        path[n++] = node->m_Id;
        // Tested after the write, so capacity must be at least 1; both callers refuse less.
        if (n >= capacity)
        {
            status |= kNavMeshBufferTooSmall;
            break;
        }
    }
    return n;
}

// Can also be called while the search is in progress, and then gives the way to the nearest
// polygon so far, marked partial. The search state is cleared in every case, so a result can be
// taken once.
NavMeshStatus NavQuery::TakePathResult(PolygonRef* path, int* count, int capacity)
{
    *count = 0;
    if (NavMeshStatusFailed(m_Search.m_Status) || capacity < 1)
    {
        ClearSearchState();
        return kNavMeshFailure;
    }
    NavMeshStatus status = m_Search.m_Status;
    int n = 0;
    if (m_Search.m_StartRef == m_Search.m_EndRef)
        path[n++] = m_Search.m_StartRef;
    else if (m_Search.m_BestNode != nullptr)
    {
        if (m_Search.m_BestNode->m_Id != m_Search.m_EndRef)
            status |= kNavMeshPartialResult;
        n = WriteReversedChain(m_Search.m_BestNode, path, capacity, status);
    }
    ClearSearchState();
    *count = n;
    return kNavMeshSuccess | (status & kNavMeshStatusDetailMask);
}

// Follows an earlier path as far as this search got: it looks from the end of existing for the
// last polygon that has a node and returns the route to it. If existing is A, B, C, D and D was
// never reached, the result leads to C.
NavMeshStatus NavQuery::TakePartialPathResult(const PolygonRef* existing, int existingCount, PolygonRef* path, int* count, int capacity)
{
    *count = 0;
    if (existing == nullptr || existingCount <= 0 || capacity < 1)
        return kNavMeshFailure;
    if (NavMeshStatusFailed(m_Search.m_Status))
    {
        ClearSearchState();
        return kNavMeshFailure;
    }
    NavMeshStatus status = m_Search.m_Status;
    int n = 0;
    if (m_Search.m_StartRef == m_Search.m_EndRef)
        path[n++] = m_Search.m_StartRef;
    else
    {
        SearchNode* node = nullptr;
        for (int i = existingCount - 1; m_MainPool != nullptr && i >= 0 && node == nullptr; --i)
            node = m_MainPool->Find(existing[i]);
        if (node == nullptr)
            return kNavMeshFailure;
        n = WriteReversedChain(node, path, capacity, status);
    }
    ClearSearchState();
    *count = n;
    return kNavMeshSuccess | (status & kNavMeshStatusDetailMask);
}

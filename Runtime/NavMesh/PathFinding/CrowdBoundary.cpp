/*
 * Collects the edges near an agent that its filter does not let it cross, sorted from nearest to
 * farthest. Refresh rebuilds the list from the polygons around a position, and AddSegment does the
 * sorted insertion into the fixed array.
 */
#include "Runtime/NavMesh/PathFinding/CrowdBoundary.h"

#include "Runtime/NavMesh/PathFinding/NavMeshGeometry.h"

void CrowdBoundary::Reset()
{
    m_Center = Vector3f(3.4028235e38f, 3.4028235e38f, 3.4028235e38f);
    m_Count = 0;
}

void CrowdBoundary::AddSegment(float sqrDistance, const float* segment, uint8_t wall)
{
    int at;
    if (m_Count == 0)
        at = 0;
    else if (sqrDistance >= m_Segments[m_Count - 1].m_SqrDistance)
    {
        // The list is full and this one is no nearer than the last.
        if (m_Count >= kMaxSegments)
            return;
        at = m_Count;
    }
    else
    {
        at = 0;
        while (at < m_Count && m_Segments[at].m_SqrDistance < sqrDistance)
            ++at;
        // When full, the last entry is overwritten: inserting at 2 moves entries 2 to 6 up to 3 to
        // 7 and loses the old 7.
        const int last = m_Count < kMaxSegments ? m_Count : kMaxSegments - 1;
        for (int k = last; k > at; --k)
            m_Segments[k] = m_Segments[k - 1];
    }
    CrowdBoundarySegment& s = m_Segments[at];
    s.m_P = Vector3f(segment[0], segment[1], segment[2]);
    s.m_Q = Vector3f(segment[3], segment[4], segment[5]);
    s.m_SqrDistance = sqrDistance;
    s.m_Wall = wall;
    if (m_Count < kMaxSegments)
        ++m_Count;
}

// Without a polygon the boundary is emptied and its center moved far away.
void CrowdBoundary::Refresh(PolygonRef ref, const Vector3f& position, float range, NavQuery* query, const NavMeshQueryFilter& filter)
{
    if (ref == 0)
    {
        Reset();
        return;
    }
    enum { kNearbyMax = 16, kEdgeMax = 18 };
    m_Center = position;
    m_Count = 0;
    PolygonRef polys[kNearbyMax];
    PolygonRef parents[kNearbyMax];
    int n = 0;
    query->CollectNearbyPolys(ref, position, range, filter, polys, parents, &n, kNearbyMax);
    const float range2 = range * range;
    for (int i = 0; i < n; ++i)
    {
        float segments[kEdgeMax * 6];
        PolygonRef refs[kEdgeMax];
        int ns = 0;
        query->CollectPolyEdges(polys[i], filter, segments, refs, &ns, kEdgeMax);
        for (int k = 0; k < ns; ++k)
        {
            // A passable neighbor makes the edge an opening, not a wall.
            if (refs[k] != 0 && query->IsPolyPassable(refs[k], filter))
                continue;
            const float* s = segments + k * 6;
            float t;
            const float d = SqrDistanceToSegment2D(position, Vector3f(s[0], s[1], s[2]), Vector3f(s[3], s[4], s[5]), t);
            if (d <= range2)
                AddSegment(d, s, refs[k] == 0 ? 1 : 0);
        }
    }
}

// The position queries of a NavMesh: polygon paths and their corners, rays, sampling and the
// nearest wall. Path searches take the layer costs of NavMeshLayers.
#include <cfloat>
#include <limits>
#include "Runtime/NavMesh/NavMesh.h"
#include "Runtime/NavMesh/NavMeshLayers.h"
#include "Runtime/NavMesh/PathFinding/NavQuery.h"

namespace
{
// Step limit for a whole search. CalculatePolygonPath makes a single StepPathSearch call with it
// and does not resume, so the search blocks the caller until it returns.
enum { kPolygonPathSearchIterations = 65535 };
}

// Gives the number of polygons in the path. Without a query, or when an end point finds no
// polygon, it returns 0 and leaves path untouched; a failed search also returns 0 but marks the
// record invalid.
int NavMesh::CalculatePolygonPath(const Vector3f& source, const Vector3f& target, const NavMeshQueryFilter& filter,
                                  NavMeshPath& path)
{
    if (m_Query == nullptr)
        return 0;
    PolygonRef targetRef = 0, sourceRef = 0;
    Vector3f targetPoint, sourcePoint;
    m_Query->LocatePoly(target, m_Extents, filter, &targetRef, &targetPoint);
    // The status of LocatePoly is not read here: the reference starts at 0 and staying 0 means a
    // miss.
    if (targetRef == 0)
        return 0;
    m_Query->LocatePoly(source, m_Extents, filter, &sourceRef, &sourcePoint);
    if (sourceRef == 0)
        return 0;

    // The caller's filter is const, so a copy takes the project's layer costs. Those replace any
    // costs the caller set, while the rest of the filter stays.
    NavMeshQueryFilter costed = filter;
    float costs[kNavMeshLayerCount];
    GetNavMeshLayerCosts(costs);
    for (int i = 0; i < kNavMeshLayerCount; ++i)
        costed.SetLayerCost(i, costs[i]);

    int count = 0;
    NavMeshStatus status = m_Query->BeginPathSearch(sourceRef, targetRef, sourcePoint, targetPoint, &costed);
    if (!NavMeshStatusFailed(status))
        status = m_Query->StepPathSearch(kPolygonPathSearchIterations, nullptr);
    if (!NavMeshStatusFailed(status))
        status = m_Query->TakePathResult(path.m_Polygons, &count, NavMeshPath::kMaxPolygons);

    // Written for failed searches too. The stored ends are the points found on the mesh, not the
    // caller's raw positions.
    path.m_ChangeCounter = m_TileSet->GetChangeCounter();
    path.m_SourcePosition = sourcePoint;
    path.m_TargetPosition = targetPoint;
    if (NavMeshStatusFailed(status))
    {
        path.m_Status = kPathInvalid;
        path.m_PolygonCount = 0;
        return 0;
    }
    path.m_PolygonCount = count;
    // The last polygon decides. Three polygons that stop short of targetRef are kept as a partial
    // path with count 3. The test for 0 must come first, or the index would be -1.
    path.m_Status = count == 0 || path.m_Polygons[count - 1] == targetRef ? kPathComplete : kPathPartial;
    return count;
}

int NavMesh::CalculateCorners(const NavMeshPath& path, Vector3f* corners, int maxCorners) const
{
    if (m_Query == nullptr || maxCorners < 1)
        return 0;
    // A record changed by a script may claim more polygons than it holds.
    const int polygons = path.m_PolygonCount < 0 ? 0
                         : path.m_PolygonCount > NavMeshPath::kMaxPolygons ? int(NavMeshPath::kMaxPolygons)
                                                                           : path.m_PolygonCount;
    // A claimed count of 300 has become 256 here, and -5 has become 0.
    int count = 0;
    const NavMeshStatus status = m_Query->BuildCornerPath(path.m_SourcePosition, path.m_TargetPosition, path.m_Polygons,
                                                          polygons, corners, nullptr, nullptr, &count, maxCorners);
    // Compares with the plain success value, so any other status gives 0, even if corners were
    // written.
    return status == kNavMeshSuccess ? count : 0;
}

// True means the ray was blocked. False means a clear ray or no start polygon; in the second case
// hit is not written.
bool NavMesh::Raycast(const Vector3f& source, const Vector3f& target, const NavMeshQueryFilter& filter, NavMeshHit& hit) const
{
    if (m_Query == nullptr)
        return false;
    PolygonRef sourceRef = 0;
    Vector3f sourcePoint;
    if (m_Query->LocatePoly(source, m_Extents, filter, &sourceRef, &sourcePoint) != kNavMeshSuccess || sourceRef == 0)
        return false;
    // Starts above 1, so a ray that reports no wall counts as clear.
    float t = FLT_MAX;
    Vector3f normal(0, 0, 0);
    uint32_t blockingFlags = 0;
    float cost = 0.0f;
    m_Query->CastCostRay(sourceRef, sourcePoint, target, filter, &t, &normal, &blockingFlags, &cost);
    if (t < 1.0f)
    {
        // t is the fraction of the way from the located source: from x = 0 to x = 10, t = 0.25
        // gives x = 2.5.
        hit.position = sourcePoint + (target - sourcePoint) * t;
        hit.mask = blockingFlags;
        hit.hit = 1;
    }
    else
    {
        hit.position = target;
        hit.mask = 0;
        hit.hit = 0;
    }
    // Measured from the caller's source, so the shift onto the mesh is part of the distance.
    hit.distance = Magnitude(hit.position - source);
    hit.normal = normal;
    return hit.hit != 0;
}

bool NavMesh::SamplePosition(const Vector3f& position, const NavMeshQueryFilter& filter, float maxDistance,
                             NavMeshHit& hit) const
{
    PolygonRef ref = 0;
    Vector3f nearest;
    if (m_Query != nullptr)
        m_Query->LocatePoly(position, Vector3f(maxDistance, maxDistance, maxDistance), filter, &ref, &nearest);
    // A reference other than 0 implies that m_Query exists, so it is used below without another
    // test.
    if (ref != 0)
    {
        const float distance = Magnitude(nearest - position);
        // The search box reaches farther at its corners than maxDistance: with 1, a point offset
        // by (0.9, 0, 0.9) is about 1.27 away and is refused.
        if (distance <= maxDistance)
        {
            hit.position = nearest;
            hit.normal = Vector3f(0, 0, 0);
            hit.distance = distance;
            hit.mask = m_Query->GetPolyFlags(ref);
            hit.hit = 1;
            return true;
        }
    }
    // A miss fills the whole record, so hit is written on every return path of this method.
    const float infinity = std::numeric_limits<float>::infinity();
    hit.position = Vector3f(infinity, infinity, infinity);
    hit.normal = Vector3f(0, 0, 0);
    hit.distance = infinity;
    hit.mask = 0;
    hit.hit = 0;
    return false;
}

bool NavMesh::FindClosestEdge(const Vector3f& position, const NavMeshQueryFilter& filter, NavMeshHit& hit) const
{
    if (m_Query == nullptr)
        return false;
    PolygonRef ref = 0;
    Vector3f nearest;
    if (m_Query->LocatePoly(position, m_Extents, filter, &ref, &nearest) != kNavMeshSuccess || ref == 0)
        return false;
    hit.distance = std::numeric_limits<float>::infinity();
    // The search begins in the located polygon but measures from the caller's own position. Flags,
    // normal and point go straight into hit.
    const NavMeshStatus status = m_Query->FindNearestEdge(ref, position, filter, &hit.mask, &hit.normal, &hit.position);
    hit.distance = Magnitude(hit.position - position);
    hit.hit = NavMeshStatusSucceeded(status) ? 1 : 0;
    return hit.hit != 0;
}

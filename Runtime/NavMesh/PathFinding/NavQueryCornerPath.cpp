// Corner paths (the funnel over a polygon path) and the two ray walks over the mesh.
#include <cfloat>

#include "Runtime/NavMesh/PathFinding/NavMeshGeometry.h"
#include "Runtime/NavMesh/PathFinding/NavQuery.h"

namespace
{
const NavMeshStatus kNavCornerInvalid = kNavMeshFailure | kNavMeshInvalidParam;

// Twice the signed area of the triangle in the xz plane; heights play no part. With x,z pairs a
// (0,0), b (0,1) and c (1,1) the result is 1*1 - 0*1 = 1, so c on the right of a to b is positive.
// Swapping two arguments would flip left and right in the funnel.
float NavCornerTriArea2D(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return (c.x - a.x) * (b.z - a.z) - (b.x - a.x) * (c.z - a.z);
}

// Output of BuildCornerPath with the append rule: a corner at the last point replaces its
// flags and reference; the operation ends at an end corner or a full output.
struct NavCornerWriter
{
    Vector3f* corners;
    unsigned char* flags;
    PolygonRef* refs;
    int capacity;
    int n;

    // Leaves n alone and checks nothing, so the caller keeps at below capacity. The flags and refs
    // arrays may be null; corners may not.
    void Write(int at, const Vector3f& p, unsigned char f, PolygonRef r)
    {
        corners[at] = p;
        if (flags != nullptr)
            flags[at] = f;
        if (refs != nullptr)
            refs[at] = r;
    }
    // True when the operation ends here.
    bool Append(const Vector3f& p, unsigned char f, PolygonRef r)
    {
        // Portals that share a vertex can yield the same corner twice. Nothing is added here, so
        // the output cannot fill up and the walk goes on, even for an end corner, which
        // BuildCornerPath then writes itself.
        if (n > 0 && PointsCoincide(corners[n - 1], p))
        {
            if (flags != nullptr)
                flags[n - 1] = f;
            if (refs != nullptr)
                refs[n - 1] = r;
            return false;
        }
        Write(n, p, f, r);
        ++n;
        // As long as this returns false a slot is free, and the broken-path branch of
        // BuildCornerPath relies on that when it writes without a check.
        return f == kCornerEnd || n >= capacity;
    }
    // The flag means the output is full, not that a corner was dropped: with capacity 2, a
    // straight path returns its start, its end and the flag.
    NavMeshStatus Result() const { return kNavMeshSuccess | (n >= capacity ? uint32_t(kNavMeshBufferTooSmall) : 0u); }
};

// Reference 0 marks the path's end: BuildCornerPath stores it for a side set by the last polygon,
// which has no polygon after it.
unsigned char NavCornerFlags(PolygonRef ref, unsigned char type)
{
    if (ref == 0)
        return kCornerEnd;
    return type == kNavMeshPolyTypeOffMeshLink ? kCornerOffMesh : 0;
}
} // namespace

NavMeshStatus NavQuery::BuildCornerPath(const Vector3f& startPos, const Vector3f& endPos, const PolygonRef* path, int pathCount,
                                        Vector3f* corners, unsigned char* cornerFlags, PolygonRef* cornerRefs, int* cornerCount,
                                        int capacity) const
{
    *cornerCount = 0;
    if (path == nullptr || pathCount < 1 || path[0] == 0 || capacity < 1)
        return kNavCornerInvalid;
    Vector3f closestStart, closestEnd;
    if (NavMeshStatusFailed(ProjectToPoly(path[0], startPos, &closestStart)) ||
        NavMeshStatusFailed(ProjectToPoly(path[pathCount - 1], endPos, &closestEnd)))
        return kNavCornerInvalid;

    NavCornerWriter out = {corners, cornerFlags, cornerRefs, capacity, 0};
    out.Write(0, closestStart, kCornerStart, path[0]);
    // With n at 0 the end corner overwrites the start, so a path that goes nowhere gives a single
    // corner flagged kCornerEnd.
    out.n = (pathCount == 1 && PointsCoincide(closestStart, closestEnd)) ? 0 : 1;
    // Room for the start corner only: nothing more may be written.
    if (out.n >= capacity)
    {
        *cornerCount = out.n;
        return out.Result();
    }

    if (pathCount > 1)
    {
        // The funnel is the apex plus a left and a right limit. Each index is the path position
        // whose exit portal set that limit, so the scan can resume there; each reference and type
        // describe the polygon entered through that portal.
        Vector3f portalApex = closestStart, portalLeft = closestStart, portalRight = closestStart;
        int apexIndex = 0, leftIndex = 0, rightIndex = 0;
        PolygonRef leftRef = path[0], rightRef = path[0];
        unsigned char leftType = 0, rightType = 0;
        for (int i = 0; i < pathCount; ++i)
        {
            Vector3f left, right;
            unsigned char type = 0;
            if (i + 1 < pathCount)
            {
                unsigned char fromType;
                if (NavMeshStatusFailed(PortalBetween(path[i], path[i + 1], left, right, fromType, type)))
                {
                    // The path is broken here: end at the point of this polygon nearest the end.
                    if (NavMeshStatusFailed(ClampToPolyBoundary(path[i], endPos, &closestEnd)))
                        return kNavCornerInvalid;
                    // This corner carries flags 0 instead of kCornerEnd, which lets a caller see
                    // that the path stopped short of the end.
                    out.Write(out.n, closestEnd, 0, path[i]);
                    *cornerCount = out.n + 1;
                    return kNavMeshSuccess;
                }
                if (i == 0)
                {
                    float t;
                    // A start point lying on the first portal would see it as a degenerate funnel.
                    // Skipping it leaves both limits at the apex, so the next portal sets them
                    // afresh.
                    if (SqrDistanceToSegment2D(portalApex, left, right, t) < 0.001f * 0.001f)
                        continue;
                }
            }
            else
                left = right = closestEnd;

            // True when the new right point does not widen the funnel. With apex (0,0), right
            // (1,2) and new point (-2,3) as x,z pairs the area is -2*2 - 1*3 = -7, so it moves
            // inwards.
            if (NavCornerTriArea2D(portalApex, portalRight, right) <= 0.0f)
            {
                // The limit moves if the funnel has no right side yet or the new point is still
                // right of the left limit. Continuing the example with left (-1,2), the area is
                // -2*2 + 1*3 = -1, so the sides have crossed and the left point becomes a corner.
                if (PointsCoincide(portalApex, portalRight) || NavCornerTriArea2D(portalApex, portalLeft, right) > 0.0f)
                {
                    portalRight = right;
                    rightRef = i + 1 < pathCount ? path[i + 1] : 0;
                    rightType = type;
                    rightIndex = i;
                }
                else
                {
                    portalApex = portalLeft;
                    apexIndex = leftIndex;
                    if (out.Append(portalApex, NavCornerFlags(leftRef, leftType), leftRef))
                    {
                        *cornerCount = out.n;
                        return out.Result();
                    }
                    portalLeft = portalRight = portalApex;
                    leftIndex = rightIndex = apexIndex;
                    // The loop increment then moves on to the portal after the one that made the
                    // corner. Portals already scanned beyond it are looked at again from the new
                    // apex.
                    i = apexIndex;
                    continue;
                }
            }
            if (NavCornerTriArea2D(portalApex, portalLeft, left) >= 0.0f)
            {
                if (PointsCoincide(portalApex, portalLeft) || NavCornerTriArea2D(portalApex, portalRight, left) < 0.0f)
                {
                    portalLeft = left;
                    leftRef = i + 1 < pathCount ? path[i + 1] : 0;
                    leftType = type;
                    leftIndex = i;
                }
                else
                {
                    // An end point inside the funnel normally finishes here too. The right limit
                    // has just moved onto it, the left test then gives area 0, which is not below
                    // 0, and the end is appended with reference 0 and so kCornerEnd.
                    portalApex = portalRight;
                    apexIndex = rightIndex;
                    if (out.Append(portalApex, NavCornerFlags(rightRef, rightType), rightRef))
                    {
                        *cornerCount = out.n;
                        return out.Result();
                    }
                    portalLeft = portalRight = portalApex;
                    leftIndex = rightIndex = apexIndex;
                    i = apexIndex;
                    continue;
                }
            }
        }
        // The last corner already sits on the end, so it is dropped and written again below with
        // the end flag and reference 0.
        if (out.n > 0 && PointsCoincide(corners[out.n - 1], closestEnd))
            --out.n;
    }
    if (out.n < capacity)
    {
        out.Write(out.n, closestEnd, kCornerEnd, 0);
        ++out.n;
    }
    *cornerCount = out.n;
    return out.Result();
}

// Walks from polygon to polygon, adding the length covered in each times its layer cost. A clear
// ray gives t = 1 and a zero normal. A ray stopped by a refused polygon reports that polygon's
// flags, while one stopped at an edge without a link leaves blockingFlags at 0.
NavMeshStatus NavQuery::CastCostRay(PolygonRef startRef, const Vector3f& startPos, const Vector3f& endPos, const NavMeshQueryFilter& filter,
                                    float* t, Vector3f* hitNormal, uint32_t* blockingFlags, float* cost) const
{
    if (m_TileSet == nullptr || !m_TileSet->IsPolyRefValid(startRef))
        return kNavCornerInvalid;
    *t = 0.0f;
    *cost = 0.0f;
    *blockingFlags = 0;
    // Kept outside the loop because a polygon is refused only after the ray has entered it, and
    // the normal must then be that of the edge crossed before.
    Vector3f normal(0.0f, 0.0f, 0.0f);
    const float dx = endPos.x - startPos.x, dz = endPos.z - startPos.z;
    const float sqrLength = dx * dx + dz * dz;
    const float length = Sqrt(sqrLength);
    PolygonRef cur = startRef;
    while (cur != 0)
    {
        const NavMeshTile* tile;
        const NavMeshPoly* poly;
        if (NavMeshStatusFailed(m_TileSet->DecodePolyRef(cur, &tile, &poly)))
            break;
        if (!filter.PassFilter(cur, tile, poly))
        {
            *blockingFlags = poly->m_Flags;
            break;
        }
        const float t0 = *t;
        float tmin = 1.0f;
        PolygonRef next = 0;
        float covered = (1.0f - t0) * length;
        const int nv = poly->m_VertCount;
        for (int k = 0; k < nv; ++k)
        {
            const int prevIndex = (k + nv - 1) % nv;
            const Vector3f vp = tile->m_Verts[poly->m_Verts[prevIndex]] - startPos;
            const Vector3f vc = tile->m_Verts[poly->m_Verts[k]] - startPos;
            const float sp = dx * vp.z - dz * vp.x;
            const float sc = dx * vc.z - dz * vc.x;
            // Only an edge going from the positive to the negative side of the ray is an exit. A
            // ray of zero length makes both sides 0, so no edge matches, the division by sqrLength
            // is not reached and the ray counts as complete.
            if (!((sp > 0.0001f && sc <= 0.0f) || (sp >= 0.0f && sc < -0.0001f)))
                continue;
            // Ray fraction at the crossing. For a ray from (0,0) to (0,10) and an edge from (-1,5)
            // to (1,5), sp is 10, sc is -10 and both dot products are 50, giving 1000 / 20 / 100 =
            // 0.5.
            const float param = (sp * (dx * vc.x + dz * vc.z) - sc * (dx * vp.x + dz * vp.z)) / (sp - sc) / sqrLength;
            // A ray through a vertex can match both edges that meet there; the equal case lets the
            // second one replace a first that has no link.
            if (param < tmin || (param == tmin && next == 0))
            {
                tmin = param;
                next = 0;
                for (uint32_t l = poly->m_FirstLink; l != kNavMeshNullLink; l = tile->m_Links[l].m_Next)
                    if (tile->m_Links[l].m_Edge == prevIndex)
                    {
                        next = tile->m_Links[l].m_Ref;
                        break;
                    }
                // Points back into the polygon being left: the edge from (-1,5) to (1,5) gives
                // (0,-2) in x,z. It is normalized once, after the walk.
                normal = Vector3f(vc.z - vp.z, 0.0f, vp.x - vc.x);
                covered = (param - t0) * length;
            }
        }
        *cost += filter.GetLayerCost(poly->GetArea()) * covered;
        if (tmin > 0.9999f)
        {
            *t = 1.0f;
            *hitNormal = Vector3f(0.0f, 0.0f, 0.0f);
            return kNavMeshSuccess;
        }
        *t = std::max(tmin, 0.0f);
        cur = next;
    }
    // A ray refused by its first polygon has no wall: its normal stays zero.
    if (normal.x != 0.0f || normal.y != 0.0f || normal.z != 0.0f)
        NormalizeVector(normal);
    *hitNormal = normal;
    return kNavMeshSuccess;
}

// Clips the ray against each polygon and follows the link on the edge it leaves by. The start
// polygon is not tested against the filter, only the ones entered from it. *hitPos is written only
// when a wall stops the ray.
NavMeshStatus NavQuery::WalkRay(PolygonRef startRef, const Vector3f& startPos, const Vector3f& endPos, const NavMeshQueryFilter& filter,
                                float* t, Vector3f* hitPos, Vector3f* hitNormal, PolygonRef* visited, int* visitedCount,
                                int capacity) const
{
    *t = 0.0f;
    *visitedCount = 0;
    if (m_TileSet == nullptr || !m_TileSet->IsPolyRefValid(startRef))
        return kNavCornerInvalid;
    *hitNormal = Vector3f(0.0f, 0.0f, 0.0f);
    NavMeshStatus status = kNavMeshSuccess;
    int n = 0;
    PolygonRef cur = startRef;
    while (cur != 0)
    {
        const NavMeshTile* tile;
        const NavMeshPoly* poly;
        // The unchecked decode is enough: startRef was validated above and later references passed
        // DecodePolyRef before being followed.
        m_TileSet->DecodePolyRefUnchecked(cur, &tile, &poly);
        Vector3f verts[kNavMeshMaxVertsPerPoly];
        const int nv = m_TileSet->CopyPolyVertices(tile, poly, verts);
        float tmin, tmax;
        int entering, leaving;
        if (!ClipSegmentByPoly2D(startPos, endPos, verts, nv, tmin, tmax, entering, leaving) && leaving != -1)
        {
            *visitedCount = n;
            return status;
        }
        if (tmax > *t)
            *t = tmax;
        // A full visited list does not stop the walk, so t and the hit stay exact while the status
        // reports the missing entries.
        if (n < capacity)
            visited[n++] = cur;
        else
            status |= kNavMeshBufferTooSmall;
        // No leaving edge means the ray ends inside this polygon; FLT_MAX tells that apart from a
        // hit, whose t is a fraction of the ray.
        if (leaving == -1)
        {
            *t = FLT_MAX;
            *visitedCount = n;
            return status;
        }
        PolygonRef next = 0;
        for (uint32_t l = poly->m_FirstLink; l != kNavMeshNullLink && next == 0; l = tile->m_Links[l].m_Next)
        {
            const NavMeshLink& link = tile->m_Links[l];
            if (link.m_Edge != leaving)
                continue;
            const NavMeshTile* nextTile;
            const NavMeshPoly* nextPoly;
            if (NavMeshStatusFailed(m_TileSet->DecodePolyRef(link.m_Ref, &nextTile, &nextPoly)) || nextPoly->IsOffMeshLink() ||
                !filter.PassFlags(nextPoly->m_Flags))
                continue;
            if (link.m_Side == 0xFF || (link.m_PortalMin == 0 && link.m_PortalMax == 255))
            {
                next = link.m_Ref;
                break;
            }
            const Vector3f& v0 = verts[link.m_Edge];
            const Vector3f& v1 = verts[(link.m_Edge + 1) % nv];
            const float s = 1.0f / 255.0f;
            int axis = -1;
            if (link.m_Side == 0 || link.m_Side == 4)
                axis = 2;
            else if (link.m_Side == 2 || link.m_Side == 6)
                axis = 0;
            if (axis < 0)
                continue;
            // The portal covers only part of the edge, in steps of 1/255. An edge from 10 to 20
            // with limits 51 and 204 is open from 12 to 18; an edge running the other way gives
            // the bounds reversed, hence the swap.
            float lmin = v0[axis] + (v1[axis] - v0[axis]) * (link.m_PortalMin * s);
            float lmax = v0[axis] + (v1[axis] - v0[axis]) * (link.m_PortalMax * s);
            if (lmin > lmax)
                std::swap(lmin, lmax);
            const float at = startPos[axis] + (endPos[axis] - startPos[axis]) * tmax;
            if (at >= lmin && at <= lmax)
                next = link.m_Ref;
        }
        if (next == 0)
        {
            const Vector3f& a = verts[leaving];
            const Vector3f& b = verts[(leaving + 1) % nv];
            const float ex = b.x - a.x, ez = b.z - a.z;
            Vector3f normal(ez, 0.0f, -ex);
            if (ex != 0.0f || ez != 0.0f)
                NormalizeVector(normal);
            *hitNormal = normal;
            Vector3f hit = startPos + (endPos - startPos) * *t;
            const float edgeLength = Sqrt(ex * ex + ez * ez);
            // The height comes from the wall edge, not from the ray. On an edge rising from 1 to 3
            // over length 4, a hit 1 unit along it gets 1 + 1 * 2 / 4 = 1.5.
            if (edgeLength > 0.0f)
                hit.y = a.y + ((hit.x - a.x) * ex / edgeLength + (hit.z - a.z) * ez / edgeLength) * (b.y - a.y) / edgeLength;
            else
                hit.y = a.y;
            *hitPos = hit;
            *visitedCount = n;
            return status;
        }
        cur = next;
    }
    *visitedCount = n;
    return status;
}

#include "Runtime/NavMesh/PathFinding/NavMeshGeometry.h"

Vector3f ClosestPointOnTriangle(const Vector3f& p, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    const Vector3f ab = b - a, ac = c - a, ap = p - a;
    const float d1 = Dot(ab, ap), d2 = Dot(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f)
        return a;
    const Vector3f bp = p - b;
    const float d3 = Dot(ab, bp), d4 = Dot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3)
        return b;
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f)
        return AddScaled(a, ab, d1 / (d1 - d3));
    const Vector3f cp = p - c;
    const float d5 = Dot(ab, cp), d6 = Dot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6)
        return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f)
        return AddScaled(a, ac, d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
        return AddScaled(b, c - b, (d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const float denom = 1.0f / (va + vb + vc);
    const float v = vb * denom, w = vc * denom;
    return Vector3f(a.x + ab.x * v + ac.x * w, a.y + ab.y * v + ac.y * w, a.z + ab.z * v + ac.z * w);
}

bool PointInConvexPoly2D(const Vector3f& p, const Vector3f* verts, int n)
{
    for (int i = 0, j = n - 1; i < n; j = i++)
    {
        const Vector3f& vi = verts[i];
        const Vector3f& vj = verts[j];
        if ((p.z - vj.z) * (vi.x - vj.x) > (vi.z - vj.z) * (p.x - vj.x))
            return false;
    }
    return true;
}

bool PointInPolyEdgeDist2D(const Vector3f& p, const Vector3f* verts, int n, float* edgeSqrDist, float* edgeT)
{
    bool inside = false;
    for (int i = 0, j = n - 1; i < n; j = i++)
    {
        const Vector3f& vi = verts[i];
        const Vector3f& vj = verts[j];
        if (((vi.z > p.z) != (vj.z > p.z)) && (p.x < (vj.x - vi.x) * (p.z - vi.z) / (vj.z - vi.z) + vi.x))
            inside = !inside;
        edgeSqrDist[j] = SqrDistanceToSegment2D(p, vj, vi, edgeT[j]);
    }
    return inside;
}

bool ClipSegmentByPoly2D(const Vector3f& p0, const Vector3f& p1, const Vector3f* verts, int n,
                         float& tmin, float& tmax, int& enteringEdge, int& leavingEdge)
{
    tmin = 0.0f;
    tmax = 1.0f;
    enteringEdge = -1;
    leavingEdge = -1;
    const Vector3f d = p1 - p0;
    for (int i = 0, j = n - 1; i < n; j = i++)
    {
        const Vector3f e = verts[i] - verts[j];
        const float denom = e.x * d.z - e.z * d.x;
        const float numer = e.z * (p0.x - verts[j].x) - (p0.z - verts[j].z) * e.x;
        if (Abs(denom) < 1e-8f)
        {
            if (numer < 0.0f)
                return false;
            continue;
        }
        const float t = numer / denom;
        if (denom < 0.0f)
        {
            if (t > tmin)
            {
                tmin = t;
                enteringEdge = j;
                if (tmin > tmax)
                    return false;
            }
        }
        else
        {
            if (t < tmax)
            {
                tmax = t;
                leavingEdge = j;
                if (tmax < tmin)
                    return false;
            }
        }
    }
    return true;
}

void ProjectPoly2D(const Vector3f& axis, const Vector3f* verts, int n, float& outMin, float& outMax)
{
    outMin = outMax = Dot2D(axis, verts[0]);
    for (int i = 1; i < n; ++i)
    {
        const float d = Dot2D(axis, verts[i]);
        if (d < outMin) outMin = d;
        if (d > outMax) outMax = d;
    }
}

static bool NavSeparatedBy2DEdges(const Vector3f* a, int na, const Vector3f* b, int nb, const Vector3f* edges, int ne)
{
    const float eps = 1e-4f;
    for (int i = 0, j = ne - 1; i < ne; j = i++)
    {
        const Vector3f n(edges[i].z - edges[j].z, 0.0f, -(edges[i].x - edges[j].x));
        float amin, amax, bmin, bmax;
        ProjectPoly2D(n, a, na, amin, amax);
        ProjectPoly2D(n, b, nb, bmin, bmax);
        if (amin + eps > bmax || amax - eps < bmin)
            return true;
    }
    return false;
}

bool PolysOverlap2D(const Vector3f* a, int na, const Vector3f* b, int nb)
{
    if (NavSeparatedBy2DEdges(a, na, b, nb, a, na))
        return false;
    return !NavSeparatedBy2DEdges(a, na, b, nb, b, nb);
}

/*
 * Answers nearest-point, containment, clipping and overlap queries on triangles and convex
 * polygons, keeping no state between calls. PointInConvexPoly2D and ClipSegmentByPoly2D expect the
 * same winding: clockwise with x to the right and z up, as in (0,0), (0,1), (1,1), (1,0).
 * ClosestPointInPoly2D copies its polygon into padded arrays, then runs the SSE helpers over them,
 * first for crossings and, if p is outside, for distances. PolysOverlap2D projects both polygons
 * onto edge normals through ProjectPoly2D.
 */
#include "Runtime/NavMesh/PathFinding/NavMeshGeometry.h"

#include <emmintrin.h>

// Tests corners and edges first and leaves the face for last, reusing the dot products. With a =
// (0,0,0), b = (4,0,0), c = (0,0,4) and p = (1,5,-2), d1 = 4, d3 = -12 and vc = -128, so edge ab
// is chosen and the result is a + ab * 4/16 = (1,0,0).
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
    // vc, vb and va are the unscaled face weights of c, b and a; one at or below zero puts p on or
    // beyond the opposite edge.
    const float vc = d1 * d4 - d3 * d2;
    // d1 - d3 equals the squared length of ab, which makes the quotient a fraction along the edge.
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
    // The two differences are bc·bp and cb·cp, and they add up to the squared length of bc.
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
        return AddScaled(b, c - b, (d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const float denom = 1.0f / (va + vb + vc);
    const float v = vb * denom, w = vc * denom;
    return Vector3f(a.x + ab.x * v + ac.x * w, a.y + ab.y * v + ac.y * w, a.z + ab.z * v + ac.z * w);
}

// A point exactly on an edge counts as inside because the comparison is strict. With the opposite
// winding, interior points are rejected.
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

namespace
{
// Lanes of four edges: the coordinates of their first and second vertices.
struct NavEdgeLanes
{
    __m128 ax, az, bx, bz;
};

// Built from single floats: a vector load of floats just stored one by one would wait for the
// stores to retire.
NavEdgeLanes NavLoadEdgeLanes(const float* xs, const float* zs, int first)
{
    // Five floats are read from each array, since an edge ends where the next begins; first = 4
    // therefore reaches index 8.
    const float* x = xs + first;
    const float* z = zs + first;
    return {_mm_setr_ps(x[0], x[1], x[2], x[3]), _mm_setr_ps(z[0], z[1], z[2], z[3]), _mm_setr_ps(x[1], x[2], x[3], x[4]),
            _mm_setr_ps(z[1], z[2], z[3], z[4])};
}

// Bit k set when edge k crosses the ray from p towards +x: (b.z > p.z) != (a.z > p.z) and
// p.x < (a.x - b.x) (p.z - b.z) / (a.z - b.z) + b.x.
int NavEdgeCrossings(const NavEdgeLanes& e, __m128 px, __m128 pz)
{
    const __m128 straddles = _mm_xor_ps(_mm_cmpgt_ps(e.bz, pz), _mm_cmpgt_ps(e.az, pz));
    // An edge with equal z divides by zero here, but its straddle mask is clear, so the lane never
    // reports a crossing.
    const __m128 x = _mm_add_ps(_mm_div_ps(_mm_mul_ps(_mm_sub_ps(e.ax, e.bx), _mm_sub_ps(pz, e.bz)), _mm_sub_ps(e.az, e.bz)), e.bx);
    return _mm_movemask_ps(_mm_and_ps(straddles, _mm_cmplt_ps(px, x)));
}

// Squared distances of p to the four edges and the parameters of the nearest points, clamped to
// [0, 1] (0 for an edge of zero length).
void NavEdgeDistances(const NavEdgeLanes& e, __m128 px, __m128 pz, float* dist, float* param)
{
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    const __m128 pqx = _mm_sub_ps(e.bx, e.ax), pqz = _mm_sub_ps(e.bz, e.az);
    const __m128 dx = _mm_sub_ps(px, e.ax), dz = _mm_sub_ps(pz, e.az);
    const __m128 d = _mm_add_ps(_mm_mul_ps(pqx, pqx), _mm_mul_ps(pqz, pqz));
    __m128 t = _mm_add_ps(_mm_mul_ps(pqx, dx), _mm_mul_ps(pqz, dz));
    // The mask turns the 0/0 of a zero-length edge into 0 before the clamping.
    t = _mm_and_ps(_mm_cmpgt_ps(d, zero), _mm_div_ps(t, d));
    t = _mm_andnot_ps(_mm_cmplt_ps(t, zero), t);
    // SSE has no branch per lane, so the upper clamp is a masked select. For edge (0,0)-(4,0) and
    // p = (6,3), t = 24/16 = 1.5 becomes 1 and the squared distance is 4 + 9 = 13.
    const __m128 above = _mm_cmpgt_ps(t, one);
    t = _mm_or_ps(_mm_and_ps(above, one), _mm_andnot_ps(above, t));
    const __m128 ex = _mm_sub_ps(_mm_add_ps(e.ax, _mm_mul_ps(t, pqx)), px);
    const __m128 ez = _mm_sub_ps(_mm_add_ps(e.az, _mm_mul_ps(t, pqz)), pz);
    _mm_storeu_ps(dist, _mm_add_ps(_mm_mul_ps(ex, ex), _mm_mul_ps(ez, ez)));
    _mm_storeu_ps(param, t);
}
} // namespace

Vector3f ClosestPointInPoly2D(const Vector3f& p, const Vector3f* verts, const uint16_t* indices, int n)
{
    // Vertex j and, one further, vertex j + 1 (wrapping); the lanes past n repeat vertex 0.
    float xs[9], zs[9];
    for (int j = 0; j < n; ++j)
    {
        xs[j] = verts[indices[j]].x;
        zs[j] = verts[indices[j]].z;
    }
    for (int j = n; j < 9; ++j)
    {
        // Entry n closes the polygon by giving edge n - 1 its end at vertex 0. Later entries only
        // form zero-length edges.
        xs[j] = xs[0];
        zs[j] = zs[0];
    }
    const __m128 px = _mm_set1_ps(p.x), pz = _mm_set1_ps(p.z);
    const NavEdgeLanes low = NavLoadEdgeLanes(xs, zs, 0);
    NavEdgeLanes high = {};
    int crossings = NavEdgeCrossings(low, px, pz);
    if (n > 4)
    {
        high = NavLoadEdgeLanes(xs, zs, 4);
        crossings |= NavEdgeCrossings(high, px, pz) << 4;
    }
    // An odd number of crossings: inside.
    unsigned parity = unsigned(crossings) & ((1u << n) - 1u);
    // Lanes from n upwards are already masked off; the folding leaves the parity of the rest in
    // bit 0. Crossings 0b101 go 5, 4, 6: bit 0 is clear, so p is outside.
    parity ^= parity >> 4;
    parity ^= parity >> 2;
    parity ^= parity >> 1;
    if (parity & 1u)
        return p;
    float dist[8], param[8];
    NavEdgeDistances(low, px, pz, dist, param);
    if (n > 4)
        NavEdgeDistances(high, px, pz, dist + 4, param + 4);
    // For n up to 4 the upper halves of dist and param are unset, so the search must stop at n.
    int imin = 0;
    for (int j = 1; j < n; ++j)
        if (dist[j] < dist[imin])
            imin = j;
    return LerpPoints(verts[indices[imin]], verts[indices[imin + 1 < n ? imin + 1 : 0]], param[imin]);
}

// Narrows [tmin, tmax] edge by edge. For the square (0,0), (0,4), (4,4), (4,0) and a segment from
// (-2,2) to (2,2), the first side gives -8/-16, so tmin = 0.5 with enteringEdge 0; the far side
// gives 24/16 = 1.5, so tmax stays 1 and leavingEdge -1. After a false return the outputs may hold
// partial results.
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
        // numer is at least zero when p0 is on the inner side, and along the segment it changes as
        // numer - t * denom. A negative denom therefore means entering.
        const float numer = e.z * (p0.x - verts[j].x) - (p0.z - verts[j].z) * e.x;
        if (Abs(denom) < 1e-8f)
        {
            // A segment parallel to the edge is either wholly outside it or not limited by it.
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

// Needs at least one vertex, as the range starts from verts[0].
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
        // The normal keeps the edge's length, so the projections and eps are measured in distance
        // times that length.
        const Vector3f n(edges[i].z - edges[j].z, 0.0f, -(edges[i].x - edges[j].x));
        float amin, amax, bmin, bmax;
        ProjectPoly2D(n, a, na, amin, amax);
        ProjectPoly2D(n, b, nb, bmin, bmax);
        // Ranges that merely touch count as separated, so neighbours sharing an edge do not
        // overlap.
        if (amin + eps > bmax || amax - eps < bmin)
            return true;
    }
    return false;
}

// Both passes are needed, as the separating axis of two convex polygons may be a normal of either
// one.
bool PolysOverlap2D(const Vector3f* a, int na, const Vector3f* b, int nb)
{
    if (NavSeparatedBy2DEdges(a, na, b, nb, a, na))
        return false;
    return !NavSeparatedBy2DEdges(a, na, b, nb, b, nb);
}

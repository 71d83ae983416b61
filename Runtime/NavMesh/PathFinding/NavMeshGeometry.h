#pragma once
// Geometry routines of the path-finding library. Everything is in the x-z plane ("2D")
// unless the name says 3D; y is up.
#include <cstdint>
#include "Runtime/Math/Vector3.h"

// (b.z - a.z)(c.x - a.x) - (c.z - a.z)(b.x - a.x).
inline float SignedArea2D(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return (b.z - a.z) * (c.x - a.x) - (c.z - a.z) * (b.x - a.x);
}

// Component-wise minimum or maximum, written into a.
inline void MinPerAxis(Vector3f& a, const Vector3f& b)
{
    if (b.x < a.x) a.x = b.x;
    if (b.y < a.y) a.y = b.y;
    if (b.z < a.z) a.z = b.z;
}
inline void MaxPerAxis(Vector3f& a, const Vector3f& b)
{
    if (b.x > a.x) a.x = b.x;
    if (b.y > a.y) a.y = b.y;
    if (b.z > a.z) a.z = b.z;
}

inline float SqrDistance3D(const Vector3f& a, const Vector3f& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return dx * dx + dy * dy + dz * dz;
}
inline float Distance3D(const Vector3f& a, const Vector3f& b) { return Sqrt(SqrDistance3D(a, b)); }
inline float SqrDistance2D(const Vector3f& a, const Vector3f& b)
{
    const float dx = b.x - a.x, dz = b.z - a.z;
    return dx * dx + dz * dz;
}
inline float Dot2D(const Vector3f& a, const Vector3f& b) { return a.x * b.x + a.z * b.z; }

// a + b * s.
inline Vector3f AddScaled(const Vector3f& a, const Vector3f& b, float s) { return Vector3f(a.x + b.x * s, a.y + b.y * s, a.z + b.z * s); }
// a + (b - a) * t.
inline Vector3f LerpPoints(const Vector3f& a, const Vector3f& b, float t)
{
    return Vector3f(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}

template<class T> inline T Clamp(T v, T lo, T hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The point of the 3D triangle a-b-c nearest to p (vertex, edge and face regions).
Vector3f ClosestPointOnTriangle(const Vector3f& p, const Vector3f& a, const Vector3f& b, const Vector3f& c);

// Squared 2D distance from p to segment a-b; t is the projection parameter clamped to [0, 1]
// (0 for a degenerate segment).
inline float SqrDistanceToSegment2D(const Vector3f& p, const Vector3f& a, const Vector3f& b, float& t)
{
    const float pqx = b.x - a.x, pqz = b.z - a.z;
    float dx = p.x - a.x, dz = p.z - a.z;
    const float d = pqx * pqx + pqz * pqz;
    t = pqx * dx + pqz * dz;
    if (d > 0.0f)
        t /= d;
    else
        t = 0.0f;
    if (t < 0.0f)
        t = 0.0f;
    else if (t > 1.0f)
        t = 1.0f;
    dx = a.x + t * pqx - p.x;
    dz = a.z + t * pqz - p.z;
    return dx * dx + dz * dz;
}

// True when p lies over the triangle in 2D (barycentric coordinates at least -0.0001, their sum
// at most 1.0001); height is then interpolated from the vertices' y.
inline bool HeightOverTriangle(const Vector3f& p, const Vector3f& a, const Vector3f& b, const Vector3f& c, float& height)
{
    const Vector3f v0 = c - a, v1 = b - a, v2 = p - a;
    const float dot00 = Dot2D(v0, v0), dot01 = Dot2D(v0, v1), dot02 = Dot2D(v0, v2);
    const float dot11 = Dot2D(v1, v1), dot12 = Dot2D(v1, v2);
    const float denom = dot00 * dot11 - dot01 * dot01;
    if (denom == 0.0f)
        return false;
    const float inv = 1.0f / denom;
    const float u = (dot11 * dot02 - dot01 * dot12) * inv;
    const float v = (dot00 * dot12 - dot01 * dot02) * inv;
    const float eps = 1e-4f;
    if (u >= -eps && v >= -eps && (u + v) <= 1.0f + eps)
    {
        height = a.y + v0.y * u + v1.y * v;
        return true;
    }
    return false;
}

bool PointInConvexPoly2D(const Vector3f& p, const Vector3f* verts, int n);

// The point of the polygon (n of 1 to 8 vertices, given by their indices into verts) nearest to p
// in 2D: p itself when it lies inside by the even-odd crossing test; otherwise the nearest point
// of the edge (vertex j to vertex j + 1) at the smallest squared distance, the first of equal
// edges, with that edge's interpolated y. The edges are worked four at a time in the same
// single-precision operations, in the same order, as one at a time (the crossing test
// p.x < (a.x - b.x) (p.z - b.z) / (a.z - b.z) + b.x and SqrDistanceToSegment2D), so the point
// is the one the scalar forms give, bit for bit.
Vector3f ClosestPointInPoly2D(const Vector3f& p, const Vector3f* verts, const uint16_t* indices, int n);

// Clips p0-p1 by the convex polygon; false when nothing remains. The edge indices are -1 when none.
bool ClipSegmentByPoly2D(const Vector3f& p0, const Vector3f& p1, const Vector3f* verts, int n,
                         float& tmin, float& tmax, int& enteringEdge, int& leavingEdge);

// Minimum and maximum of axis.x * v.x + axis.z * v.z over the vertices.
void ProjectPoly2D(const Vector3f& axis, const Vector3f* verts, int n, float& outMin, float& outMax);

// False when an edge normal of a, then of b, separates them (with a tolerance of 0.0001).
bool PolysOverlap2D(const Vector3f* a, int na, const Vector3f* b, int nb);

// True when the squared 3D distance is below 1/16384 squared.
inline bool PointsCoincide(const Vector3f& a, const Vector3f& b) { return SqrDistance3D(a, b) < 3.7252903e-9f; }
// Scales v to unit 3D length.
inline void NormalizeVector(Vector3f& v)
{
    const float d = 1.0f / Sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    v.x *= d;
    v.y *= d;
    v.z *= d;
}

// Truncation of a float to int that stays defined for NaN (0) and for values beyond int's range
// (clamped); used where stored or caller data reach an integer conversion.
inline int TruncateToIntSaturated(float v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483520.0f)
        return 2147483647;
    if (v <= -2147483648.0f)
        return -2147483647 - 1;
    return int(v);
}

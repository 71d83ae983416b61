#pragma once
// Geometry routines of the path-finding library. Everything is in the x-z plane ("2D")
// unless the name says 3D; y is up.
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
float SqrDistanceToSegment2D(const Vector3f& p, const Vector3f& a, const Vector3f& b, float& t);

// True when p lies over the triangle in 2D (barycentric coordinates at least -0.0001, their sum
// at most 1.0001); height is then interpolated from the vertices' y.
bool HeightOverTriangle(const Vector3f& p, const Vector3f& a, const Vector3f& b, const Vector3f& c, float& height);

bool PointInConvexPoly2D(const Vector3f& p, const Vector3f* verts, int n);

// Even-odd inside test, and for each edge j (vertex j to vertex j + 1) the squared distance and
// projection parameter of p.
bool PointInPolyEdgeDist2D(const Vector3f& p, const Vector3f* verts, int n, float* edgeSqrDist, float* edgeT);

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

/*
 * Answers overlap, ray and segment questions. The overlap tests reject as soon as one axis or
 * plane separates the shapes. For the plane sets, true means only that no single plane rejects the
 * shape: a box beyond a frustum edge can still pass. The masked, counted and full box tests share
 * one box-against-plane helper, and the box exit search narrows one parameter range through
 * repeated half-space clips.
 */
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/MinMaxBounds.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Geometry/Sphere.h"

bool IntersectAABBAABB(const AABB& a, const AABB& b)
{
    // Centres 3 apart with extents 1 and 2 just touch: 3 <= 3 passes here and fails in the strict
    // version. NaN fails in both.
    for (int i = 0; i < 3; ++i)
        if (!(Abs(b.m_Center[i] - a.m_Center[i]) <= a.m_Extent[i] + b.m_Extent[i]))
            return false;
    return true;
}

bool IntersectAABBAABBStrict(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
        if (!(Abs(b.m_Center[i] - a.m_Center[i]) < a.m_Extent[i] + b.m_Extent[i]))
            return false;
    return true;
}

bool IntersectAABBSphere(const AABB& aabb, const Sphere& sphere)
{
    // The strict comparison means a sphere of radius 0 never intersects.
    return CalculateSqrDistance(sphere.m_Center, aabb) < sphere.m_Radius * sphere.m_Radius;
}

bool IntersectSpherePlanes(const Vector3f& center, float radius, const Plane* planes, int count)
{
    // The radius is added to the plane distance directly, so the normals must have unit length. An
    // empty plane set rejects nothing.
    for (int i = 0; i < count; ++i)
        if (planes[i].GetDistanceToPoint(center) + radius < 0.0f)
            return false;
    return true;
}

bool IntersectSphereFrustum(const Vector3f& center, float radius, const Plane* frustum)
{
    return IntersectSpherePlanes(center, radius, frustum, 6);
}

namespace
{
// True when the box lies fully on the negative side of plane.
inline bool AABBOutsidePlane(const AABB& aabb, const Plane& plane)
{
    const Vector3f& n = plane.normal;
    const Vector3f& e = aabb.m_Extent;
    float dist = plane.GetDistanceToPoint(aabb.m_Center);
    // This is how far the box reaches along the normal. For n = (0.6, 0.8, 0) and e = (1, 2, 3) it
    // is 2.2, so a centre at distance -2 still touches the positive side and one at -3 does not.
    float radius = Abs(n.x) * e.x + Abs(n.y) * e.y + Abs(n.z) * e.z;
    return dist + radius < 0.0f;
}
} // namespace

bool IntersectAABBPlaneBounds(const AABB& aabb, const Plane* planes, int count)
{
    for (int i = 0; i < count; ++i)
        if (AABBOutsidePlane(aabb, planes[i]))
            return false;
    return true;
}

bool IntersectAABBFrustumFull(const AABB& aabb, const Plane* frustum)
{
    return IntersectAABBPlaneBounds(aabb, frustum, 6);
}

bool IntersectAABBPlanesMasked(const AABB& aabb, const Plane* planes, unsigned int mask)
{
    // The loop ends after the highest set bit: mask 5 tests planes 0 and 2, mask 0 tests none. The
    // limit on i is needed when bit 31 is set, because bit then shifts out to 0.
    for (unsigned int i = 0, bit = 1; bit <= mask && i < 32; ++i, bit <<= 1)
        if ((mask & bit) != 0 && AABBOutsidePlane(aabb, planes[i]))
            return false;
    return true;
}

bool IntersectAABBFrustum(const Plane* planes, int count, const AABB& aabb)
{
    if (count <= 0)
        return true;
    // A count of 6 gives mask 63. Shifting by 32 would be undefined, hence the separate case.
    unsigned int mask = count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1u;
    return IntersectAABBPlanesMasked(aabb, planes, mask);
}

bool IntersectRayAABB(const Ray& ray, const AABB& aabb, float& enter, float& exit)
{
    float tEnter = -Vector3f::infinity;
    float tExit = Vector3f::infinity;
    for (int i = 0; i < 3; ++i)
    {
        // A zero component gives an infinite inverse. With the origin strictly inside that slab
        // the range stays unbounded; outside it both ends become the same infinity, which no
        // finite slab range overlaps.
        float inverse = 1.0f / ray.m_Direction[i];
        float d = aabb.m_Center[i] - ray.m_Origin[i];
        float t0 = (d + aabb.m_Extent[i]) * inverse;
        float t1 = (d - aabb.m_Extent[i]) * inverse;
        // The direction's sign decides which face comes first. From x = -5 along +1 to a box of
        // centre 0 and extent 1, t0 = 6 and t1 = 4, so the ray enters at 4 and leaves at 6.
        float nearT = t0 < t1 ? t0 : t1;
        float farT = t0 < t1 ? t1 : t0;
        if (nearT > tEnter)
            tEnter = nearT;
        if (farT < tExit)
            tExit = farT;
        if (tExit < tEnter || tExit < 0.0f)
            return false;
    }
    enter = tEnter;
    exit = tExit;
    return true;
}

bool IntersectRayAABB(const Ray& ray, const AABB& aabb, float& enter)
{
    float exit;
    return IntersectRayAABB(ray, aabb, enter, exit);
}

bool IntersectSegmentPlane(const Vector3f& p0, const Vector3f& p1, const Plane& plane, Vector3f& point)
{
    Vector3f v = p1 - p0;
    float den = Dot(plane.normal, v);
    if (!(Abs(den) >= 1e-6f))
        return false;
    // Solves normal.(p0 + v t) + distance = 0. For normal (0, 1, 0), distance -2 and a segment
    // from y = 0 to y = 8, t = 2 / 8 = 0.25.
    float t = (-Dot(plane.normal, p0) - plane.distance) / den;
    if (t < 0.0f || t > 1.0f)
        return false;
    point = p0 + v * t;
    return true;
}

bool ClipRayParameter(float den, float num, float& enter, float& exit)
{
    // Dividing by a negative den turns the inequality round, so this is a lower bound: den -2 and
    // num -6 give t >= 3.
    if (den < -1e-10f)
    {
        float t = num / den;
        if (t > exit)
            return false;
        if (t > enter)
            enter = t;
        return true;
    }
    if (den > 1e-10f)
    {
        float t = num / den;
        if (t < enter)
            return false;
        if (t < exit)
            exit = t;
        return true;
    }
    // The ray runs parallel to the boundary, so the whole range is kept or rejected.
    return num >= 0.0f;
}

bool FindRayBoxExitPoint(const Vector3f& origin, const Vector3f& direction, const MinMaxBounds& box, Vector3f& point)
{
    // Starting at 0 ignores crossings behind the origin.
    float enter = 0.0f;
    float exit = 1e30f;
    const Vector3f& lo = box.m_Min;
    const Vector3f& hi = box.m_Max;
    for (int axis = 2; axis >= 0; --axis)
    {
        // The lower face, origin + direction t >= lo, is rewritten into the den t <= num form.
        if (!ClipRayParameter(-direction[axis], origin[axis] - lo[axis], enter, exit))
            return false;
        if (!ClipRayParameter(direction[axis], hi[axis] - origin[axis], enter, exit))
            return false;
    }
    point = origin + direction * exit;
    return true;
}

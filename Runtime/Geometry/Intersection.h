#pragma once
// Overlap, ray and segment tests between boxes, spheres, rays and planes, and frustum
// tests against plane sets (a plane's positive side is inside).
#include "Runtime/Math/Vector3.h"

class AABB;
class MinMaxBounds;
struct Plane;
struct Ray;
struct Sphere;

// True when the boxes overlap or touch on every axis.
bool IntersectAABBAABB(const AABB& a, const AABB& b);
// True when the boxes overlap with positive depth on every axis (touching is false).
bool IntersectAABBAABBStrict(const AABB& a, const AABB& b);
// Squared distance from the sphere's centre below radius^2 (touching is false).
bool IntersectAABBSphere(const AABB& aabb, const Sphere& sphere);

// False when the sphere lies fully on the negative side of one of the planes.
bool IntersectSpherePlanes(const Vector3f& center, float radius, const Plane* planes, int count);
bool IntersectSphereFrustum(const Vector3f& center, float radius, const Plane* frustum);
// False as soon as the box lies fully on the negative side of one plane.
bool IntersectAABBPlaneBounds(const AABB& aabb, const Plane* planes, int count);
bool IntersectAABBFrustumFull(const AABB& aabb, const Plane* frustum);
// As IntersectAABBPlaneBounds for the planes whose bit is set in mask.
bool IntersectAABBPlanesMasked(const AABB& aabb, const Plane* planes, unsigned int mask);
// Tests the first count planes.
bool IntersectAABBFrustum(const Plane* planes, int count, const AABB& aabb);

// Slab test; enter is negative when the origin is inside the box. False when the ray misses
// or the box lies behind the origin.
bool IntersectRayAABB(const Ray& ray, const AABB& aabb, float& enter, float& exit);
bool IntersectRayAABB(const Ray& ray, const AABB& aabb, float& enter);
// The point where the segment p0-p1 crosses plane; false when parallel (|den| < 1e-6) or
// outside the segment.
bool IntersectSegmentPlane(const Vector3f& p0, const Vector3f& p1, const Plane& plane, Vector3f& point);

// Clips the parameter range [enter, exit] of a ray against one half-space den * t <= num.
bool ClipRayParameter(float den, float num, float& enter, float& exit);
// The point where the ray from origin along direction leaves box; false (point unchanged)
// when the ray does not pass through it.
bool FindRayBoxExitPoint(const Vector3f& origin, const Vector3f& direction, const MinMaxBounds& box, Vector3f& point);

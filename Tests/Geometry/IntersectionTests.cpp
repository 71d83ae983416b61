/*
 * Checks the box, sphere, plane-set, ray and segment tests with small shapes whose answers can be
 * worked out by hand, mostly right at the boundary between hit and miss. Boxes are given as centre
 * and half-size, and a plane keeps the side where its signed distance is positive. Ray results are
 * parameters along the direction as given, not distances. The clipping test passes one enter/exit
 * pair through successive calls, so the order of those calls is part of what it checks.
 */
#include <gtest/gtest.h>
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/MinMaxBounds.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Geometry/Sphere.h"

TEST(Intersection, BoxesAndSpheres)
{
    AABB a(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    AABB touching(Vector3f(2, 0, 0), Vector3f(1, 1, 1));
    AABB apart(Vector3f(2.5f, 0, 0), Vector3f(1, 1, 1));
    // The boxes share only the face x = 1: the plain test counts that as a hit, the strict one
    // does not.
    EXPECT_TRUE(IntersectAABBAABB(a, touching));
    EXPECT_FALSE(IntersectAABBAABBStrict(a, touching));
    EXPECT_FALSE(IntersectAABBAABB(a, apart));
    EXPECT_TRUE(IntersectAABBAABBStrict(a, AABB(Vector3f(1.5f, 0.5f, -0.5f), Vector3f(1, 1, 1))));

    EXPECT_FALSE(IntersectAABBSphere(a, Sphere(Vector3f(3, 0, 0), 2.0f))); // touching: d^2 = r^2
    EXPECT_TRUE(IntersectAABBSphere(a, Sphere(Vector3f(3, 0, 0), 2.001f)));
    EXPECT_TRUE(IntersectAABBSphere(a, Sphere(Vector3f(0, 0, 0), 0.1f)));
}

TEST(Intersection, PlaneSets)
{
    // The cube [-1, 1]^3 as six inward planes.
    Plane planes[6] = {Plane(1, 0, 0, 1), Plane(-1, 0, 0, 1), Plane(0, 1, 0, 1),
                       Plane(0, -1, 0, 1), Plane(0, 0, 1, 1), Plane(0, 0, -1, 1)};
    EXPECT_TRUE(IntersectSphereFrustum(Vector3f(0, 0, 0), 0.1f, planes));
    EXPECT_TRUE(IntersectSphereFrustum(Vector3f(1.5f, 0, 0), 0.5f, planes)); // d + r = 0 is not < 0
    // The signed distance to plane 1 is -1.5 + 1 = -0.5, so a radius of 0.49 leaves -0.01, which
    // is below zero and rejects.
    EXPECT_FALSE(IntersectSphereFrustum(Vector3f(1.5f, 0, 0), 0.49f, planes));

    AABB outsideZ(Vector3f(0, 0, 3), Vector3f(0.5f, 0.5f, 0.5f)); // beyond plane 5 only
    // Spans x from 0.7 to 1.7, so its centre is outside plane 1 (distance -0.2) but its half-size
    // 0.5 reaches back in.
    AABB straddling(Vector3f(1.2f, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    EXPECT_FALSE(IntersectAABBFrustumFull(outsideZ, planes));
    EXPECT_TRUE(IntersectAABBFrustumFull(straddling, planes));
    EXPECT_FALSE(IntersectAABBPlaneBounds(outsideZ, planes, 6));
    EXPECT_TRUE(IntersectAABBPlaneBounds(outsideZ, planes, 5));
    EXPECT_FALSE(IntersectAABBFrustum(planes, 6, outsideZ));
    EXPECT_TRUE(IntersectAABBFrustum(planes, 4, outsideZ)); // only the first four planes
    // Bit i of the mask selects plane i: 0x1F leaves out plane 5, 0x20 tests that plane alone, and
    // 0 tests nothing, so the box passes.
    EXPECT_TRUE(IntersectAABBPlanesMasked(outsideZ, planes, 0x1F));
    EXPECT_FALSE(IntersectAABBPlanesMasked(outsideZ, planes, 0x20));
    EXPECT_TRUE(IntersectAABBPlanesMasked(outsideZ, planes, 0));
}

TEST(Intersection, RayAABB)
{
    AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    float enter = 0, exit = 0;
    ASSERT_TRUE(IntersectRayAABB(Ray(Vector3f(-5, 0, 0), Vector3f(1, 0, 0)), box, enter, exit));
    EXPECT_FLOAT_EQ(4.0f, enter);
    EXPECT_FLOAT_EQ(6.0f, exit);
    // The direction has length 2, so the face y = 1 is reached at parameter 0.5; the entry lies
    // behind the origin and is negative.
    ASSERT_TRUE(IntersectRayAABB(Ray(Vector3f(0, 0, 0), Vector3f(0, 2, 0)), box, enter, exit)); // from inside
    EXPECT_LT(enter, 0.0f);
    EXPECT_GT(exit, 0.0f);
    EXPECT_FLOAT_EQ(0.5f, exit);
    EXPECT_FALSE(IntersectRayAABB(Ray(Vector3f(5, 0, 0), Vector3f(1, 0, 0)), box, enter, exit)); // box behind
    EXPECT_FALSE(IntersectRayAABB(Ray(Vector3f(-5, 3, 0), Vector3f(1, 0, 0)), box, enter));
    ASSERT_TRUE(IntersectRayAABB(Ray(Vector3f(-3, -3, 0), Vector3f(1, 1, 0)), box, enter));
    EXPECT_FLOAT_EQ(2.0f, enter);
}

TEST(Intersection, SegmentPlane)
{
    Plane ground(0, 1, 0, -1); // y = 1
    Vector3f hit;
    // y = 4t reaches 1 at t = 0.25, where x = 2t = 0.5.
    ASSERT_TRUE(IntersectSegmentPlane(Vector3f(0, 0, 0), Vector3f(2, 4, 0), ground, hit));
    EXPECT_EQ(Vector3f(0.5f, 1, 0), hit);
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(0, 2, 0), Vector3f(0, 3, 0), ground, hit)); // t < 0
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(0, -2, 0), Vector3f(0, 0, 0), ground, hit)); // t > 1
    // Parallel, even lying in the plane.
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(0, 1, 0), Vector3f(5, 1, 0), ground, hit));
}

TEST(Intersection, ClipRayParameterAndBoxExit)
{
    float enter = 0, exit = 10;
    // A positive first argument lowers exit to 4 / 2 = 2; the negative one below raises enter to
    // -1 / -1 = 1. The later calls are judged against the interval [1, 2].
    EXPECT_TRUE(ClipRayParameter(2, 4, enter, exit));
    EXPECT_EQ(2.0f, exit);
    EXPECT_TRUE(ClipRayParameter(-1, -1, enter, exit));
    EXPECT_EQ(1.0f, enter);
    EXPECT_FALSE(ClipRayParameter(-1, -3, enter, exit)); // t = 3 > exit
    EXPECT_FALSE(ClipRayParameter(1, 0.5f, enter, exit)); // t = 0.5 < enter
    EXPECT_TRUE(ClipRayParameter(0, 0, enter, exit));
    EXPECT_FALSE(ClipRayParameter(1e-11f, -1, enter, exit));

    MinMaxBounds box(Vector3f(-1, -1, -1), Vector3f(1, 1, 1));
    Vector3f point(9, 9, 9);
    ASSERT_TRUE(FindRayBoxExitPoint(Vector3f(0, 0, 0), Vector3f(0.5f, 0.25f, 0), box, point));
    EXPECT_EQ(Vector3f(1, 0.5f, 0), point);
    ASSERT_TRUE(FindRayBoxExitPoint(Vector3f(-3, 0, 0), Vector3f(1, 0, 0), box, point)); // enters, then leaves
    EXPECT_EQ(Vector3f(1, 0, 0), point);
    // Reset to a marker value, so the last check can show that a miss leaves the output point
    // alone.
    point = Vector3f(9, 9, 9);
    EXPECT_FALSE(FindRayBoxExitPoint(Vector3f(0, 2, 0), Vector3f(1, 0, 0), box, point)); // 0 component, outside slab
    EXPECT_EQ(Vector3f(9, 9, 9), point);
}

/*
 * Checks clipping of a polygon by a plane, the bounds of clipped and projected polygons, and the
 * clipping of a frustum hull by a box. A polygon is walked edge by edge, giving the kept vertices
 * in order and, in a separate list, the points where edges cross the plane. Both lists have a
 * fixed capacity, and running out of room makes the call fail instead of returning a shortened
 * result. The tests set counts and bounds to known values before a call, since what a failure does
 * to them is part of the contract.
 */
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Geometry/MinMaxBounds.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Geometry/PolygonClipping.h"
#include "Runtime/Math/Matrix4x4.h"

TEST(PolygonClipping, SquareHalfBelowPlane)
{
    const Vector3f square[4] = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0)};
    // Keeps y >= 0, the side the normal points to.
    Plane keepUpper(0, 1, 0, 0);
    Vector3f out[kMaxClippedPolygonVertices];
    Vector3f collected[4];
    int outCount = 0, newCount = 0;
    ASSERT_TRUE(ClipPolygonByPlane(4, square, keepUpper, outCount, out, newCount, collected, 4));
    ASSERT_EQ(4, outCount);
    // Edges from (v0, v1) on: v1-v2 crosses at (1, 0), v2 and v3 are inside, v3-v0 crosses at (-1, 0).
    EXPECT_EQ(Vector3f(1, 0, 0), out[0]);
    EXPECT_EQ(Vector3f(1, 1, 0), out[1]);
    EXPECT_EQ(Vector3f(-1, 1, 0), out[2]);
    EXPECT_EQ(Vector3f(-1, 0, 0), out[3]);
    ASSERT_EQ(2, newCount);
    EXPECT_EQ(Vector3f(1, 0, 0), collected[0]);
    EXPECT_EQ(Vector3f(-1, 0, 0), collected[1]);

    // Fully outside: nothing; two vertices: nothing.
    newCount = 0;
    // The square's distances to this plane run from -6 to -4, so no vertex is kept.
    EXPECT_FALSE(ClipPolygonByPlane(4, square, Plane(0, 1, 0, -5), outCount, out, newCount, collected, 4));
    EXPECT_EQ(0, outCount);
    EXPECT_FALSE(ClipPolygonByPlane(2, square, keepUpper, outCount, out, newCount, collected, 4));
    EXPECT_EQ(0, newCount);
}

TEST(PolygonClipping, CapacitiesFailWithNoOutput)
{
    // A zigzag of 200 vertices crossing the plane at every edge emits 300 vertices (> 255).
    std::vector<Vector3f> zigzag(200);
    // Even vertices lie below the plane and odd ones above. The 100 kept vertices plus 200
    // crossings, counting the closing edge from 199 back to 0, make the 300.
    for (int i = 0; i < 200; ++i)
        zigzag[i] = Vector3f((float)i, i % 2 ? 1.0f : -1.0f, 0);
    Plane keepUpper(0, 1, 0, 0);
    // With room for 400 crossings, only the limit on output vertices can make the next call fail.
    std::vector<Vector3f> out(kMaxClippedPolygonVertices), collected(400);
    // Nonzero start values show the difference on failure: outCount is cleared, while newCount
    // keeps what the caller had.
    int outCount = 7, newCount = 3;
    EXPECT_FALSE(ClipPolygonByPlane(200, zigzag.data(), keepUpper, outCount, out.data(), newCount, collected.data(), 400));
    EXPECT_EQ(0, outCount);
    EXPECT_EQ(3, newCount);
    // The intersection list has its own capacity.
    const Vector3f square[4] = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0)};
    newCount = 0;
    // The square crosses the plane twice, which is one more than the capacity of 1 passed here.
    EXPECT_FALSE(ClipPolygonByPlane(4, square, keepUpper, outCount, out.data(), newCount, collected.data(), 1));
    EXPECT_EQ(0, newCount);

    // CalculateClippedProjectedBounds: 40 triangles kept whole give 120 points; 50 give 150 > 128.
    std::vector<Vector3f> triangles;
    std::vector<int> counts;
    for (int i = 0; i < 50; ++i)
    {
        triangles.push_back(Vector3f(0, 1, 0));
        triangles.push_back(Vector3f(1, 2, 0));
        triangles.push_back(Vector3f(0, 3, 0));
        counts.push_back(3);
    }
    Matrix4x4f identity;
    // The first three values are the minimum and the last three the maximum; they start inverted
    // so that points can only pull them into shape.
    float bounds[6] = {5, 5, 5, -5, -5, -5};
    EXPECT_TRUE(CalculateClippedProjectedBounds(triangles.data(), 40, counts.data(), keepUpper, identity, bounds));
    float untouched[6] = {5, 5, 5, -5, -5, -5};
    // Running out of room must leave the caller's bounds as they were, not partly widened by the
    // triangles handled before the limit.
    EXPECT_FALSE(CalculateClippedProjectedBounds(triangles.data(), 50, counts.data(), keepUpper, identity, untouched));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(i < 3 ? 5.0f : -5.0f, untouched[i]);
}

TEST(PolygonClipping, ClippedProjectedBounds)
{
    // Two triangles, the second partly below y = 0; x and y limited to [-1, 1], z not.
    const Vector3f points[6] = {Vector3f(0.5f, 0.5f, 7), Vector3f(3, 0.5f, -2), Vector3f(0.5f, 0.75f, 0),
                                Vector3f(-0.5f, -1, 1), Vector3f(-0.5f, 1, 1), Vector3f(-2.5f, 1, 1)};
    const int counts[2] = {3, 3};
    Matrix4x4f identity;
    float bounds[6] = {Vector3f::infinity, Vector3f::infinity, Vector3f::infinity,
                       -Vector3f::infinity, -Vector3f::infinity, -Vector3f::infinity};
    ASSERT_TRUE(CalculateClippedProjectedBounds(points, 2, counts, Plane(0, 1, 0, 0), identity, bounds));
    // x = -2.5 of the second triangle is limited to -1 and x = 3 of the first to 1, while z keeps
    // its full range of -2 to 7.
    EXPECT_EQ(-1.0f, bounds[0]);
    EXPECT_EQ(0.0f, bounds[1]); // the clipped corner lies on y = 0
    EXPECT_EQ(-2.0f, bounds[2]);
    EXPECT_EQ(1.0f, bounds[3]);
    EXPECT_EQ(1.0f, bounds[4]);
    EXPECT_EQ(7.0f, bounds[5]);
}

TEST(PolygonClipping, FrustumHullByBox)
{
    // A box-shaped frustum [-1, 1]^3 clipped by the box [0, 2]^3 leaves the cube [0, 1]^3.
    MinMaxBounds frustumBox(Vector3f(-1, -1, -1), Vector3f(1, 1, 1));
    Vector3f corners[8];
    frustumBox.GetVertices(corners);
    MinMaxBounds box(Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    ClippedHullPoints out;
    ASSERT_TRUE(ClipFrustumHullByBox(corners, Vector3f(0, 0, -1), box, out));
    ASSERT_FALSE(out.empty());
    MinMaxBounds hullBounds, exitBounds;
    bool sawExit = false;
    for (size_t i = 0; i < out.size(); ++i)
    {
        hullBounds.Encapsulate(out[i]);
        for (int a = 0; a < 3; ++a)
        {
            EXPECT_GE(out[i][a], -1e-5f);
            EXPECT_LE(out[i][a], 2.0f + 1e-5f);
        }
        if (out[i].z == 2.0f) // the ray against direction (0, 0, -1) leaves the box at z = 2
            sawExit = true;
    }
    EXPECT_TRUE(sawExit);
    EXPECT_EQ(Vector3f(0, 0, 0), hullBounds.m_Min);
    // The clipped cube alone would end at z = 1. The 2 comes from the added points where rays
    // against the direction leave the box.
    EXPECT_EQ(Vector3f(1, 1, 2), hullBounds.m_Max);

    // Disjoint: nothing remains.
    MinMaxBounds far(Vector3f(5, 5, 5), Vector3f(6, 6, 6));
    // out still holds the points of the previous call, so this also checks that a failing call
    // empties it.
    EXPECT_FALSE(ClipFrustumHullByBox(corners, Vector3f(0, 0, -1), far, out));
    EXPECT_TRUE(out.empty());
}

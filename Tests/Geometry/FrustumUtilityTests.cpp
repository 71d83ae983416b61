#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Geometry/FrustumUtility.h"
#include "Runtime/Math/Matrix4x4.h"

TEST(FrustumUtility, CornersOfInverseProjection)
{
    Matrix4x4f projection, inverse;
    projection.SetPerspective(90.0f, 1.0f, 1.0f, 3.0f);
    ASSERT_TRUE(InvertMatrix4x4Full(projection.GetPtr(), inverse.GetPtr()));
    Vector3f corners[8];
    ExtractFrustumCorners(inverse, corners);
    // 90 degrees: half-size equals the distance; the camera looks down -z.
    const float expected[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                  {-3, -3, -3}, {3, -3, -3}, {3, 3, -3}, {-3, 3, -3}};
    for (int i = 0; i < 8; ++i)
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(expected[i][a], corners[i][a], 1e-4f) << i;

    Vector3f slice[8];
    InterpolateFrustumCorners(corners, 0.5f, 1.0f, slice);
    EXPECT_NEAR(-2.0f, slice[0].x, 1e-4f);
    EXPECT_NEAR(-2.0f, slice[0].z, 1e-4f);
    EXPECT_NEAR(3.0f, slice[6].x, 1e-4f);

    Matrix4x4f flat;
    flat.SetZero(); // w = 0 everywhere
    ExtractFrustumCorners(flat, corners);
    EXPECT_EQ(Vector3f::zero, corners[3]);
}

TEST(FrustumUtility, Spheres)
{
    // A regular tetrahedron on alternate cube corners has its circumcentre at the cube centre.
    const Vector3f tetra[4] = {Vector3f(1, 1, 1), Vector3f(1, -1, -1), Vector3f(-1, 1, -1), Vector3f(-1, -1, 1)};
    const Vector3f offset(2, -3, 5);
    Vector3f moved[4];
    for (int i = 0; i < 4; ++i)
        moved[i] = tetra[i] + offset;
    Vector3f center;
    float radius = 0;
    CalculateTetrahedronCircumsphere(moved, center, radius);
    EXPECT_NEAR(2.0f, center.x, 1e-4f);
    EXPECT_NEAR(-3.0f, center.y, 1e-4f);
    EXPECT_NEAR(5.0f, center.z, 1e-4f);
    EXPECT_NEAR(std::sqrt(3.0), radius, 1e-4);

    // A cube: the spheres on the face diagonals 5-7 and 0-3 (radius sqrt(2)) miss the other
    // pair of corners, so the circumsphere of 0, 3, 5, 7 (radius sqrt(3)) is used.
    Vector3f cube[8] = {Vector3f(-1, -1, -1), Vector3f(1, -1, -1), Vector3f(1, 1, -1), Vector3f(-1, 1, -1),
                        Vector3f(-1, -1, 1), Vector3f(1, -1, 1), Vector3f(1, 1, 1), Vector3f(-1, 1, 1)};
    CalculateBoundingSphereOfCorners(cube, center, radius);
    EXPECT_NEAR(std::sqrt(3.0), radius, 1e-4);
    EXPECT_NEAR(0.0f, center.x, 1e-4f);

    // A long thin frustum: tiny near face inside the far diagonal's sphere.
    Vector3f thin[8] = {Vector3f(-0.1f, -0.1f, 0), Vector3f(0.1f, -0.1f, 0), Vector3f(0.1f, 0.1f, 0), Vector3f(-0.1f, 0.1f, 0),
                        Vector3f(-5, -5, 1), Vector3f(5, -5, 1), Vector3f(5, 5, 1), Vector3f(-5, 5, 1)};
    CalculateBoundingSphereOfCorners(thin, center, radius);
    EXPECT_EQ(Vector3f(0, 0, 1), center); // midpoint of corners 5 (5,-5,1) and 7 (-5,5,1)
    EXPECT_NEAR(std::sqrt(50.0), radius, 1e-5);
}

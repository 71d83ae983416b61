/*
 * Checks the two box types, MinMaxBounds with its corners and AABB with centre and half size,
 * against values worked out by hand. Conversions, growing, transforms and point distances each get
 * small numbers that can be followed on paper. Results that pass through a rotation are compared
 * with a tolerance; most others are whole numbers that floats hold exactly.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/MinMaxBounds.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

namespace
{
void ExpectNear(const Vector3f& e, const Vector3f& a, float tol = 1e-5f)
{
    EXPECT_NEAR(e.x, a.x, tol);
    EXPECT_NEAR(e.y, a.y, tol);
    EXPECT_NEAR(e.z, a.z, tol);
}
} // namespace

TEST(MinMaxBounds, EmptyGrowAndCombine)
{
    // A default box is empty and reports itself invalid; the first point added becomes both
    // corners.
    MinMaxBounds b;
    EXPECT_FALSE(b.IsValid());
    b.Encapsulate(Vector3f(1, 2, 3));
    EXPECT_TRUE(b.IsValid());
    EXPECT_EQ(Vector3f(1, 2, 3), b.m_Min);
    EXPECT_EQ(Vector3f(1, 2, 3), b.m_Max);

    MinMaxBounds empty, out;
    // An empty operand adds nothing: two of them give an empty result, and one leaves the other
    // box unchanged.
    CombineMinMaxBounds(out, empty, empty);
    EXPECT_FALSE(out.IsValid());
    CombineMinMaxBounds(out, empty, b);
    EXPECT_EQ(b.m_Min, out.m_Min);
    EXPECT_EQ(b.m_Max, out.m_Max);
    MinMaxBounds c(Vector3f(-1, 5, 0), Vector3f(0, 6, 1));
    CombineMinMaxBounds(out, b, c);
    // Taken per axis: the minimum of (1, 2, 3) and (-1, 5, 0), then the maximum of (1, 2, 3) and
    // (0, 6, 1).
    EXPECT_EQ(Vector3f(-1, 2, 0), out.m_Min);
    EXPECT_EQ(Vector3f(1, 6, 3), out.m_Max);
}

TEST(AABB, ConversionsAndCorners)
{
    AABB box(Vector3f(1, 2, 3), Vector3f(1, 2, 3));
    MinMaxBounds mm(box);
    EXPECT_EQ(Vector3f(0, 0, 0), mm.m_Min);
    EXPECT_EQ(Vector3f(2, 4, 6), mm.m_Max);
    AABB back(mm);
    EXPECT_EQ(box.m_Center, back.m_Center);
    EXPECT_EQ(box.m_Extent, back.m_Extent);

    Vector3f corners[8];
    // AABB counts corners in binary, x first, then y, then z. MinMaxBounds walks around each z
    // face instead, so corners 2 and 3 trade places and the arrays cannot be mixed by index.
    box.GetVertices(corners);
    EXPECT_EQ(Vector3f(0, 0, 0), corners[0]);
    EXPECT_EQ(Vector3f(2, 0, 0), corners[1]);
    EXPECT_EQ(Vector3f(0, 4, 0), corners[2]);
    EXPECT_EQ(Vector3f(2, 4, 6), corners[7]);
    mm.GetVertices(corners);
    EXPECT_EQ(Vector3f(2, 4, 0), corners[2]);
    EXPECT_EQ(Vector3f(0, 4, 0), corners[3]);
    EXPECT_EQ(Vector3f(0, 4, 6), corners[7]);

    // The box spans 0..2, 0..4 and 0..6. The point stretches x to -2..2 and z to 0..10, while y =
    // 1 already lies inside.
    box.Encapsulate(Vector3f(-2, 1, 10));
    EXPECT_EQ(Vector3f(0, 2, 5), box.m_Center);
    EXPECT_EQ(Vector3f(2, 2, 5), box.m_Extent);
    EXPECT_TRUE(box.IsInside(Vector3f(2, 4, 10))); // bounds inclusive
    EXPECT_FALSE(box.IsInside(Vector3f(2.001f, 4, 10)));
}

TEST(AABB, Transforms)
{
    AABB box(Vector3f(1, 0, 0), Vector3f(1, 2, 3));
    Quaternionf q(0, 0, std::sqrt(0.5f), std::sqrt(0.5f)); // 90 degrees about z: x -> y
    AABB out;
    // The centre (1, 0, 0) turns to (0, 1, 0) and moves by 10 in x; the x and y extents swap.
    TransformAABBByPositionRotation(box, Vector3f(10, 0, 0), q, out);
    ExpectNear(Vector3f(10, 1, 0), out.m_Center);
    ExpectNear(Vector3f(2, 1, 3), out.m_Extent);
    AABB inverse;
    // The round trip restores the box because of the quarter turn; at a slanted angle each
    // transform would enlarge it.
    InverseTransformAABB(out, Vector3f(10, 0, 0), q, inverse);
    ExpectNear(box.m_Center, inverse.m_Center);
    ExpectNear(box.m_Extent, inverse.m_Extent);

    Matrix4x4f m;
    m.SetTRS(Vector3f(10, 0, 0), q, Vector3f(2, 2, 2));
    TransformAABB(box, m, out);
    ExpectNear(Vector3f(10, 2, 0), out.m_Center);
    ExpectNear(Vector3f(4, 2, 6), out.m_Extent);
    AABB byCorners;
    TransformAABBByCorners(box, m, byCorners);
    ExpectNear(out.m_Center, byCorners.m_Center);
    ExpectNear(out.m_Extent, byCorners.m_Extent);

    // A 45-degree turn widens the extent to |cos|e.x + |sin|e.y.
    Matrix4x4f r;
    // The quaternion takes half the angle, hence pi / 8. Both x and y extents become 0.7071 * (1 +
    // 2), about 2.12.
    r.SetTR(Vector3f::zero, Quaternionf(0, 0, (float)std::sin(M_PI / 8), (float)std::cos(M_PI / 8)));
    TransformAABB(AABB(Vector3f::zero, Vector3f(1, 2, 3)), r, out);
    ExpectNear(Vector3f((float)(3 * std::sqrt(0.5)), (float)(3 * std::sqrt(0.5)), 3), out.m_Extent);
}

TEST(AABB, DistancesAndArea)
{
    AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // Each axis adds its squared overshoot: (-2, 3, 0.5) is 1 beyond in x and 2 in y, so 1 + 4 =
    // 5. A point inside has distance 0 and is its own closest point.
    struct Case { Vector3f p; float sqrDistance; Vector3f closest; } cases[] = {
        {Vector3f(0.5f, 0, 0), 0, Vector3f(0.5f, 0, 0)},
        {Vector3f(3, 0, 0), 4, Vector3f(1, 0, 0)},
        {Vector3f(-2, 3, 0.5f), 5, Vector3f(-1, 1, 0.5f)},
        {Vector3f(2, 2, -2), 3, Vector3f(1, 1, -1)},
    };
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(c.sqrDistance, CalculateSqrDistance(c.p, box));
        Vector3f closest;
        // No squared distance is negative, so an output left unwritten fails the check.
        float sqr = -1;
        CalculateClosestPoint(c.p, box, closest, sqr);
        EXPECT_FLOAT_EQ(c.sqrDistance, sqr);
        EXPECT_EQ(c.closest, closest);
    }
    EXPECT_FLOAT_EQ(6.0f, TriangleArea3D(Vector3f(0, 0, 0), Vector3f(4, 0, 0), Vector3f(0, 3, 0)));
}

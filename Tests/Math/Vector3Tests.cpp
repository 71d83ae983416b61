/*
 * Checks normalising, orthonormal vectors, and the steps and interpolations between vectors
 * against results worked by hand. The tests share no state, and many cases sit where a function
 * changes its behaviour: lengths at the epsilon, zero vectors, and parallel or opposite
 * directions. Exact comparison is kept for results that should be reached without rounding, and
 * ExpectNear compares the rest component by component.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Math/Vector3.h"

namespace Vector3Tests
{

static void ExpectNear(const Vector3f& expected, const Vector3f& actual, float tolerance = 1e-5f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

TEST(Vector3, NormalizeVariantsAtTheThreshold)
{
    Vector3f tiny(0.00001f, 0.0f, 0.0f); // length exactly epsilon
    EXPECT_EQ(Vector3f::zero, NormalizeSafe(tiny));
    ExpectNear(Vector3f(0.6f, 0.8f, 0.0f), NormalizeSafe(Vector3f(3, 4, 0)));
    // The two variants part at this length: NormalizeSafe already returns zero, while
    // NormalizeOrZero still divides and gives a unit vector.
    ExpectNear(Vector3f(1, 0, 0), NormalizeOrZero(tiny));
    EXPECT_EQ(Vector3f::zero, NormalizeOrZero(Vector3f::zero));
    ExpectNear(Vector3f(0, 0, -1), Normalize(Vector3f(0, 0, -2)));
}

TEST(Vector3, NormalizeRobust)
{
    // The second result is one over the length, so (3, -4, 0) of length 5 gives 0.2, and 0 marks a
    // vector that counted as zero and was replaced by (0, 1, 0). The square of 1e30 would be 1e60,
    // far above the float maximum of about 3.4e38.
    struct Case { Vector3f v; Vector3f expected; double inverseLength; } cases[] = {
        {Vector3f(0, 0, 0), Vector3f(0, 1, 0), 0.0},
        {Vector3f(0.000001f, 0, 0), Vector3f(0, 1, 0), 0.0},             // below epsilon counts as zero
        {Vector3f(3, -4, 0), Vector3f(0.6f, -0.8f, 0), 0.2},
        {Vector3f(0, 0, -1e30f), Vector3f(0, 0, -1), 1e-30},                // no overflow of the square
        {Vector3f(2, 2, 1), Vector3f(2.0f / 3, 2.0f / 3, 1.0f / 3), 1.0 / 3},
    };
    for (const Case& c : cases)
    {
        // Starting from -1 shows that the function writes this output for zero vectors too.
        float inverseLength = -1.0f;
        Vector3f r = NormalizeRobust(c.v, inverseLength);
        ExpectNear(c.expected, r);
        // The fixed 1e-12 leaves a margin where the expected value is 0 and the relative part
        // vanishes.
        EXPECT_NEAR(c.inverseLength, inverseLength, std::fabs(c.inverseLength) * 1e-6 + 1e-12);
    }
}

TEST(Vector3, MinMaxAbsAndLerp)
{
    EXPECT_EQ(Vector3f(1, -2, 3), min(Vector3f(1, 5, 3), Vector3f(4, -2, 3)));
    EXPECT_EQ(Vector3f(4, 5, 3), max(Vector3f(1, 5, 3), Vector3f(4, -2, 3)));
    EXPECT_EQ(Vector3f(1, 2, 3), Abs(Vector3f(-1, 2, -3)));
    EXPECT_EQ(Vector3f(2.5f, 5, -1), Lerp(Vector3f(0, 0, 0), Vector3f(10, 20, -4), 0.25f));
}

TEST(Vector3, OrthoNormal)
{
    const Vector3f normals[] = {Vector3f(0, 0, 1), Vector3f(1, 0, 0), Vector3f(0.6f, 0, 0.8f), Vector3f(0, -0.6f, 0.8f)};
    for (const Vector3f& n : normals)
    {
        // Many vectors are perpendicular to n, so only the right angle and the unit length are
        // checked, not which one was chosen.
        Vector3f o = OrthoNormalVectorFast(n);
        EXPECT_NEAR(0.0f, Dot(o, n), 1e-6f);
        EXPECT_NEAR(1.0f, Magnitude(o), 1e-6f);
    }
    // A zero first vector has no direction and is replaced by the x axis; the second is then made
    // orthogonal to that replacement.
    Vector3f a(0, 0, 0), b(0, 3, 0);
    OrthoNormalize(&a, &b);
    EXPECT_EQ(Vector3f(1, 0, 0), a);
    ExpectNear(Vector3f(0, 1, 0), b);
    // Taking the part along x out of (1, 1, 0) leaves (0, 1, 0). The third lies in the plane of
    // the first two, so nothing of it remains.
    Vector3f u(2, 0, 0), v(1, 1, 0), w(5, 5, 0);
    OrthoNormalize(&u, &v, &w);
    ExpectNear(Vector3f(1, 0, 0), u);
    ExpectNear(Vector3f(0, 1, 0), v);
    ExpectNear(Vector3f(0, 0, 1), w); // w collapsed: replaced by u x v
}

TEST(Vector3, MoveTowards)
{
    Vector3f from(0, 0, 0), to(3, 4, 0);
    EXPECT_EQ(to, MoveTowards(from, to, 5.0f)); // exactly the distance
    // The distance is 5, so a step of 1 covers a fifth of each component.
    ExpectNear(Vector3f(0.6f, 0.8f, 0), MoveTowards(from, to, 1.0f));
    EXPECT_EQ(to, MoveTowards(from, to, 10.0f));
}

TEST(Vector3, RotateTowards)
{
    // Opposite vectors turn by exactly maxRadiansDelta about a perpendicular axis.
    Vector3f r = RotateTowards(Vector3f(1, 0, 0), Vector3f(-1, 0, 0), 0.5f, 0.0f);
    // The dot product of unit vectors gives the angle turned and leaves the choice of axis open.
    EXPECT_NEAR(std::cos(0.5), Dot(r, Vector3f(1, 0, 0)), 1e-6);
    EXPECT_NEAR(1.0f, Magnitude(r), 1e-6f);
    // Plain case: angle limited, length moved by at most maxMagnitudeDelta.
    Vector3f q = RotateTowards(Vector3f(2, 0, 0), Vector3f(0, 4, 0), 0.25f, 1.0f);
    // The length goes from 2 towards 4 but may change by 1 only, hence 3, at the permitted angle
    // of 0.25.
    ExpectNear(Vector3f(3 * std::cos(0.25f), 3 * std::sin(0.25f), 0), q);
    // Reaches the target when the limits allow.
    ExpectNear(Vector3f(0, 4, 0), RotateTowards(Vector3f(2, 0, 0), Vector3f(0, 4, 0), 10.0f, 10.0f));
    // Degenerate length falls back to MoveTowards.
    ExpectNear(Vector3f(0.5f, 0, 0), RotateTowards(Vector3f::zero, Vector3f(2, 0, 0), 1.0f, 0.5f));
}

TEST(Vector3, Slerp)
{
    Vector3f s = Slerp(Vector3f(1, 0, 0), Vector3f(0, 3, 0), 0.5f);
    // Length and angle are interpolated separately: halfway from 1 to 3 is 2, and halfway through
    // a right angle is 45 degrees.
    const double h = std::sqrt(0.5) * 2.0; // length 2 at 45 degrees
    ExpectNear(Vector3f((float)h, (float)h, 0), s);
    Vector3f opposite = Slerp(Vector3f(1, 0, 0), Vector3f(-1, 0, 0), 0.5f);
    EXPECT_NEAR(0.0f, Dot(opposite, Vector3f(1, 0, 0)), 1e-6f);
    EXPECT_NEAR(1.0f, Magnitude(opposite), 1e-6f);
    // Parallel vectors leave no angle to turn through, and a zero vector has no direction, so both
    // cases must equal the plain Lerp exactly.
    EXPECT_EQ(Lerp(Vector3f(1, 0, 0), Vector3f(2, 0, 0), 0.3f), Slerp(Vector3f(1, 0, 0), Vector3f(2, 0, 0), 0.3f));
    EXPECT_EQ(Lerp(Vector3f::zero, Vector3f(2, 0, 0), 0.3f), Slerp(Vector3f::zero, Vector3f(2, 0, 0), 0.3f));
}
}  // namespace Vector3Tests

/*
 * Checks quaternion products, interpolation, and the conversions to and from matrices, Euler
 * angles and directions, with angles in radians. Many inputs and expected rotations come from
 * AxisAngle, which works in double precision and calls no function under test apart from the
 * constructor. Results are compared in three ways: as rotated vectors, as rotations where q and -q
 * count as equal, and exactly where an identity, a sign or an untouched output is the point.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Quaternion.h"

namespace QuaternionTests
{

namespace
{
const double kPi = 3.14159265358979323846;

void ExpectNear(const Vector3f& e, const Vector3f& a, float tol = 1e-5f)
{
    EXPECT_NEAR(e.x, a.x, tol);
    EXPECT_NEAR(e.y, a.y, tol);
    EXPECT_NEAR(e.z, a.z, tol);
}

// Same rotation (q and -q are equal rotations).
void ExpectSameRotation(const Quaternionf& e, const Quaternionf& a, float tol = 1e-5f)
{
    // For unit quaternions the dot product is the cosine of half the angle between them. The
    // cosine is flat near 1, so a tolerance of 1e-5 still admits a rotation error of about 0.009
    // radians.
    EXPECT_NEAR(1.0f, std::fabs(Dot(e, a)), tol) << a.x << " " << a.y << " " << a.z << " " << a.w;
}

// The axis must have unit length, because it is only scaled by the sine of the half angle. A
// quarter turn about z gives about (0, 0, 0.7071, 0.7071).
Quaternionf AxisAngle(double x, double y, double z, double angle)
{
    double s = std::sin(angle / 2);
    return Quaternionf((float)(x * s), (float)(y * s), (float)(z * s), (float)std::cos(angle / 2));
}
} // namespace

TEST(Quaternion, HamiltonProductAndRotation)
{
    Quaternionf i(1, 0, 0, 0), j(0, 1, 0, 0), k(0, 0, 1, 0);
    EXPECT_EQ(k, i * j);
    EXPECT_EQ(-k, j * i);
    EXPECT_EQ(Quaternionf(0, 0, 0, -1), i * i);
    Quaternionf q = AxisAngle(0, 0, 1, kPi / 2);
    ExpectNear(Vector3f(0, 1, 0), RotateVectorByQuat(q, Vector3f(1, 0, 0)));
    Quaternionf p = q;
    // The right-hand factor acts first: (0, 0, 1) goes to (0, -1, 0) about x and then to (1, 0, 0)
    // about z. The other order would end at (0, -1, 0).
    p *= AxisAngle(1, 0, 0, kPi / 2); // rotate about x first, then z
    ExpectNear(Vector3f(1, 0, 0), RotateVectorByQuat(p, Vector3f(0, 0, 1)));
}

TEST(Quaternion, NormalizeSafeThreshold)
{
    EXPECT_EQ(Quaternionf::identity(), NormalizeSafe(Quaternionf(0, 0, 0, 0.000009f)));
    Quaternionf atEpsilon = NormalizeSafe(Quaternionf(0, 0.00001f, 0, 0)); // exactly 0.00001 divides
    EXPECT_FLOAT_EQ(1.0f, atEpsilon.y);
}

TEST(Quaternion, SlerpAndLerp)
{
    Quaternionf a = AxisAngle(0, 1, 0, 0.3);
    // The negation makes the arc zero: a to -a stays at a.
    Quaternionf s = Slerp(a, -a, 0.5f);
    ExpectSameRotation(a, s);
    // The check above accepts -a as well, so the sign has to be pinned separately.
    EXPECT_GT(Dot(a, s), 0.0f);
    Quaternionf b = AxisAngle(0, 1, 0, 2.3);
    ExpectSameRotation(AxisAngle(0, 1, 0, 1.3), Slerp(a, b, 0.5f));
    ExpectSameRotation(AxisAngle(0, 1, 0, 0.8), Slerp(a, b, 0.25f));
    // Close quaternions take the normalised lerp.
    Quaternionf c = AxisAngle(0, 1, 0, 0.4);
    // The two are 0.1 radians apart, so their dot product is cos(0.05), about 0.9987. Exact
    // equality shows that Slerp gives the lerp's own result there.
    EXPECT_EQ(LerpQuaternion(a, c, 0.5f), Slerp(a, c, 0.5f));
    ExpectSameRotation(AxisAngle(0, 1, 0, 0.35), LerpQuaternion(a, c, 0.5f), 1e-6f);
}

TEST(Quaternion, MatrixRoundTrip)
{
    // Turns at or near pi make w almost zero and the matrix trace almost -1, so a conversion that
    // always divided by w would fail on them.
    const Quaternionf rotations[] = {
        AxisAngle(0, 0, 1, 0.7), AxisAngle(1, 0, 0, 3.0), AxisAngle(0, 1, 0, -3.1),
        AxisAngle(0.48, 0.6, 0.64, 2.0), AxisAngle(0, 0, 1, kPi), Quaternionf::identity(),
    };
    for (const Quaternionf& q : rotations)
    {
        Matrix3x3f m;
        QuaternionToMatrix3x3(q, m);
        Quaternionf back;
        MatrixToQuaternion(m, back);
        ExpectSameRotation(q, back);
    }
    // Element formulas for one quaternion, worked by hand: q = (0.5, 0.5, 0.5, 0.5) maps x->y->z->x.
    Matrix3x3f m;
    QuaternionToMatrix3x3(Quaternionf(0.5f, 0.5f, 0.5f, 0.5f), m);
    // The values are in storage order, column by column: the first three, (0, 1, 0), are the image
    // of x.
    const float expected[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(expected[i], m.m_Data[i]) << i;
}

TEST(Quaternion, EulerConversions)
{
    // -90 degrees about X sits on a pole: x = 3pi/2 after MakePositive, z = 0.
    Vector3f pole = QuaternionToEuler(AxisAngle(1, 0, 0, -kPi / 2));
    EXPECT_NEAR(3 * kPi / 2, pole.x, 1e-5);
    // On a pole the Y and Z rotations turn about the same line, so only their combination is
    // determined; the conversion puts all of it into y.
    EXPECT_EQ(0.0f, pole.z);
    EXPECT_NEAR(0.0, pole.y, 1e-6);

    // Euler (x, y, z) means Z first, then X, then Y about fixed axes.
    Quaternionf q = EulerToQuaternion(Vector3f(0.3f, 0.5f, 0.7f));
    Quaternionf expected = AxisAngle(0, 1, 0, 0.5) * AxisAngle(1, 0, 0, 0.3) * AxisAngle(0, 0, 1, 0.7);
    ExpectSameRotation(expected, q, 1e-6f);

    const Vector3f angles[] = {Vector3f(0.3f, 0.5f, 0.7f), Vector3f(1.2f, 5.5f, 3.0f), Vector3f(-0.4f, -1.0f, 2.0f)};
    for (const Vector3f& e : angles)
    {
        Vector3f back = QuaternionToEuler(EulerToQuaternion(e));
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_GE(back[i], -0.0001f);
            // The upper bound is 2pi - 0.0001, so the accepted range is one full turn shifted down
            // by 0.0001.
            EXPECT_LE(back[i], 6.2830853f);
        }
        ExpectSameRotation(EulerToQuaternion(e), EulerToQuaternion(back));
        // Adding 2pi before fmod wraps negative angles, so -0.4 is expected back as about 5.883.
        // Direct comparison works because the x angles stay within a quarter turn of zero, where
        // the three angles are unique.
        ExpectNear(Vector3f((float)std::fmod(e.x + 2 * kPi, 2 * kPi), (float)std::fmod(e.y + 2 * kPi, 2 * kPi),
                            (float)std::fmod(e.z + 2 * kPi, 2 * kPi)), back, 1e-4f);
    }
}

TEST(Quaternion, FromToAndLookRotation)
{
    EXPECT_EQ(Quaternionf::identity(), FromToQuaternion(Vector3f::zero, Vector3f(1, 0, 0)));
    struct Case { Vector3f from, to; } cases[] = {
        {Vector3f(1, 0, 0), Vector3f(0, 2, 0)}, {Vector3f(1, 0, 0), Vector3f(-3, 0, 0)},
        {Vector3f(0, 1, 0), Vector3f(0, 1, 0)}, {Vector3f(0.2f, 0.3f, -1), Vector3f(-1, 0.5f, 0.1f)},
        {Vector3f(0, 0, 1), Vector3f(0, 0, -1)},
    };
    // Opposite vectors have no unique turning axis, so the rotated direction is compared and not
    // the quaternion. Both sides are normalised because some inputs, such as (0, 2, 0), are not
    // unit vectors.
    for (const Case& c : cases)
        ExpectNear(Normalize(c.to), RotateVectorByQuat(FromToQuaternion(c.from, c.to), Normalize(c.from)));

    Quaternionf q(1, 2, 3, 4);
    EXPECT_FALSE(LookRotationToQuaternion(Vector3f::zero, Vector3f(0, 1, 0), &q));
    EXPECT_FALSE(LookRotationToQuaternion(Vector3f(0, 2, 0), Vector3f(0, 1, 0), &q)); // up parallel to view
    // A refused call must leave the caller's quaternion as it was.
    EXPECT_EQ(Quaternionf(1, 2, 3, 4), q);
    ASSERT_TRUE(LookRotationToQuaternion(Vector3f(1, 0, 0), Vector3f(0, 1, 0), &q));
    ExpectNear(Vector3f(1, 0, 0), RotateVectorByQuat(q, Vector3f(0, 0, 1)));
    ExpectNear(Vector3f(0, 1, 0), RotateVectorByQuat(q, Vector3f(0, 1, 0)));
}
}  // namespace QuaternionTests

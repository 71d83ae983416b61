/*
 * Checks the float4 quaternion, Euler and xform functions against the same maths done in double. A
 * typical test builds a rotation from an axis and an angle, narrows it with KinemoMathToFloat for
 * the function under test, and compares the result with the double value or its matrix. Where q
 * and -q are equally right, ExpectSameRotation settles the sign first. Where exact bits are part
 * of the contract, memcmp or KinemoMathBits replaces the tolerance. The tests share only constant
 * data, so their order does not matter.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>
#include "Runtime/kinemo/KinemoMath.h"

namespace
{
// Double-precision references, built from axis-angle rotations and written out term by term.
struct KinemoMathRefQuat { double x, y, z, w; };

// Hamilton product with w stored last. As a rotation, b acts first and a second; the Euler tests
// rely on this when they chain z, y and x.
KinemoMathRefQuat KinemoMathRefMul(const KinemoMathRefQuat& a, const KinemoMathRefQuat& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// The axis may have any length but zero, since n divides it out: (1, 2, 3) has n = 3.742. The
// angle is in radians and may be negative.
KinemoMathRefQuat KinemoMathRefAxisAngle(double ax, double ay, double az, double angle)
{
    const double n = std::sqrt(ax * ax + ay * ay + az * az);
    const double s = std::sin(angle / 2) / n;
    return {ax * s, ay * s, az * s, std::cos(angle / 2)};
}

// Column j of the rotation matrix of q.
void KinemoMathRefColumns(const KinemoMathRefQuat& q, double m[3][3])
{
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    m[0][0] = 1 - 2 * (y * y + z * z); m[0][1] = 2 * (x * y - w * z);     m[0][2] = 2 * (x * z + w * y);
    m[1][0] = 2 * (x * y + w * z);     m[1][1] = 1 - 2 * (x * x + z * z); m[1][2] = 2 * (y * z - w * x);
    m[2][0] = 2 * (x * z - w * y);     m[2][1] = 2 * (y * z + w * x);     m[2][2] = 1 - 2 * (x * x + y * y);
}

// Row i of m times v gives out[i]. out must not be the same array as v, because v is still read
// after out[0] is written.
void KinemoMathRefRotate(const KinemoMathRefQuat& q, const double v[3], double out[3])
{
    double m[3][3];
    KinemoMathRefColumns(q, m);
    for (int i = 0; i < 3; ++i)
        out[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
}

float4 KinemoMathToFloat(const KinemoMathRefQuat& q) { return float4(float(q.x), float(q.y), float(q.z), float(q.w)); }

// Same rotation: |q · r| = 1 for unit quaternions (q and -q agree).
void ExpectSameRotation(const float4& q, const KinemoMathRefQuat& r, double tolerance)
{
    // The dot product only picks the sign. The components are then compared one by one, so a q of
    // the wrong length fails even if it points the right way.
    const double dot = q.x * r.x + q.y * r.y + q.z * r.z + q.w * r.w;
    const double k = dot < 0 ? -1.0 : 1.0;
    EXPECT_NEAR(q.x, k * r.x, tolerance);
    EXPECT_NEAR(q.y, k * r.y, tolerance);
    EXPECT_NEAR(q.z, k * r.z, tolerance);
    EXPECT_NEAR(q.w, k * r.w, tolerance);
}

// The axis need not be unit length; the angle is in radians.
struct KinemoMathRotationCase { double ax, ay, az, angle; };
// Angles over the whole turn and axes that reach each of the four basis cases.
const KinemoMathRotationCase kKinemoMathRotations[] = {
    {1, 0, 0, 0.0},  {1, 0, 0, 0.3},   {0, 1, 0, 1.2},   {0, 0, 1, -2.0},  {1, 1, 0, 2.9},
    {1, 0, 0, 3.1},  {0, 1, 0, 3.0},   {0, 0, 1, 3.05},  {1, 2, 3, 1.0},   {-3, 1, 2, 2.5},
    {2, -1, 0.5, 3.14}, {0.2, 0.9, -0.4, -2.7}, {1, 1, 1, 2.09}, {-1, 0.1, 0.1, 2.99}, {0.3, -0.2, 1, 0.01},
};

// Comparing bits tells 0 from -0 and one NaN from another, which == on floats cannot do.
uint32_t KinemoMathBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}
}

TEST(KinemoMath, QuatMulAppliesTheRightOperandFirst)
{
    const KinemoMathRefQuat a = KinemoMathRefAxisAngle(1, 2, 3, 0.7), b = KinemoMathRefAxisAngle(-2, 0.5, 1, 2.2);
    const float4 q = QuatMul(KinemoMathToFloat(a), KinemoMathToFloat(b));
    const KinemoMathRefQuat r = KinemoMathRefMul(a, b);
    // Compared without allowing for a flipped sign: QuatMul must return this very product, not its
    // negative.
    EXPECT_NEAR(q.x, r.x, 1e-6); EXPECT_NEAR(q.y, r.y, 1e-6); EXPECT_NEAR(q.z, r.z, 1e-6); EXPECT_NEAR(q.w, r.w, 1e-6);
    // Rotating x by qz(90°) ⊗ qx(90°): qx leaves x alone, qz takes it to y.
    const float4 zx = QuatMul(KinemoMathToFloat(KinemoMathRefAxisAngle(0, 0, 1, M_PI / 2)), KinemoMathToFloat(KinemoMathRefAxisAngle(1, 0, 0, M_PI / 2)));
    const float4 v = QuatMulVec(zx, float4(1, 0, 0, 5));
    EXPECT_NEAR(v.x, 0.0, 1e-6); EXPECT_NEAR(v.y, 1.0, 1e-6); EXPECT_NEAR(v.z, 0.0, 1e-6);
    // The fourth component is no part of the vector: QuatMulVec must hand it through unchanged.
    EXPECT_EQ(v.w, 5.0f);
}

TEST(KinemoMath, QuatNormalizeDividesByTheExactLength)
{
    const float4 cases[] = {float4(1, 2, 3, 4), float4(0, 0, 0, 2), float4(1e-3f, -2e-3f, 0, 5e-4f), float4(-7, 0.5f, 3, 100)};
    for (const float4& q : cases)
    {
        // Each product is widened before it is taken, so the reference length carries no float
        // rounding.
        const double d = std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w);
        const float4 n = QuatNormalize(q);
        EXPECT_NEAR(n.x, q.x / d, 2e-7); EXPECT_NEAR(n.y, q.y / d, 2e-7);
        EXPECT_NEAR(n.z, q.z / d, 2e-7); EXPECT_NEAR(n.w, q.w / d, 2e-7);
    }
    // A zero quaternion is not replaced by identity: the result is not finite, so a caller that
    // can meet one has to test for it beforehand.
    const float4 z = QuatNormalize(float4(0, 0, 0, 0));
    EXPECT_FALSE(std::isfinite(z.x));
    EXPECT_FALSE(std::isfinite(z.w));
}

TEST(KinemoMath, HalfTanAtItsClampBoundsAndAgainstTan)
{
    // The bounds of the half angle, 8 ulps inside -pi/2 and beyond +pi/2, put through the rational
    // form in double: about -3819.49 and 3847.47. Half angles past the bounds give the same.
    const float4 bounds = HalfTan(float4(-4.0f, 4.0f, -10.0f, 1e6f));
    // The curve is very steep here, with a slope near 3819², about 1.5e7. Moving a bound by one
    // float step (1.2e-7) would shift the result by more than the 0.5 allowed.
    EXPECT_NEAR(bounds.x, -3819.487, 0.5);
    EXPECT_NEAR(bounds.y, 3847.471, 0.5);
    EXPECT_EQ(KinemoMathBits(bounds.z), KinemoMathBits(bounds.x));
    EXPECT_EQ(KinemoMathBits(bounds.w), KinemoMathBits(bounds.y));
    // Takes a from -2 to 2 radians in 1001 steps. An integer counter keeps step errors from adding
    // up, and the different value in each component exposes mixed-up lanes.
    for (int i = -2000; i <= 2000; i += 4)
    {
        const float a = float(i) / 1000.0f;
        const float4 t = HalfTan(float4(a, -a, a * 0.5f, 0.0f));
        EXPECT_NEAR(t.x, std::tan(double(a) / 2), 1e-5) << a;
        EXPECT_NEAR(t.y, std::tan(-double(a) / 2), 1e-5) << a;
        EXPECT_NEAR(t.z, std::tan(double(a) / 4), 1e-5) << a;
    }
    const float4 zeros = HalfTan(float4(0.0f, -0.0f, 1e-8f, 0.0f));
    // EXPECT_EQ treats 0 and -0 as equal, so the sign of these zeros is left open.
    EXPECT_EQ(zeros.x, 0.0f);
    EXPECT_EQ(zeros.y, 0.0f);
    EXPECT_EQ(zeros.z, 0.0f); // half angles below the rounding step become 0
}

TEST(KinemoMath, QuatClampAngleWithPiNeverChangesQ)
{
    const float4 cases[] = {float4(0, 0, 0, 1), float4(1, 0, 0, 0), float4(0, -1, 0, -0.0f), float4(0.6f, 0, 0.8f, 0),
                            float4(3, 4, 0, -1e-7f), float4(0.1f, 0.2f, 0.3f, -0.9f), float4(5, 6, 7, 8), float4(-0.5f, 0.5f, -0.5f, 0.5f)};
    for (const float4& q : cases)
    {
        const float4 r = QuatClampAngle(q, 3.14159265f);
        // memcmp also notices a lost minus on the -0 in w, which == would miss. The cases that are
        // not unit length, such as (3, 4, 0, -1e-7) of length 5, must come back without being
        // normalised.
        EXPECT_EQ(std::memcmp(&r, &q, sizeof(q)), 0) << q.x << ' ' << q.y << ' ' << q.z << ' ' << q.w;
    }
}

TEST(KinemoMath, QuatClampAngleLimitsTheAngle)
{
    // 120° about z limited to 60°: c = cos 30°, n = (0, 0, sin 60°, cos 60°), f = (c - 0.5) / c.
    const KinemoMathRefQuat q = KinemoMathRefAxisAngle(0, 0, 1, 2 * M_PI / 3);
    const float4 r = QuatClampAngle(KinemoMathToFloat(q), float(M_PI / 3));
    // In numbers c = 0.866 and f = 0.423, so z = 0.866 * 0.577 = 0.5 and w = 0.134 * 0.423 + 0.866
    // = 0.923. That has length 1.049: the limited result is not unit, and a caller that needs a
    // unit quaternion must normalise it.
    const double c = std::cos(M_PI / 6), f = (c - 0.5) / c;
    EXPECT_NEAR(r.x, 0.0, 1e-7); EXPECT_NEAR(r.y, 0.0, 1e-7);
    EXPECT_NEAR(r.z, q.z * (1 - f), 1e-6);
    EXPECT_NEAR(r.w, (1 - c) * f + c, 1e-6);
    // Within the limit: unchanged.
    const float4 small = KinemoMathToFloat(KinemoMathRefAxisAngle(1, 1, 0, 0.5));
    const float4 same = QuatClampAngle(small, 1.0f);
    EXPECT_EQ(std::memcmp(&same, &small, sizeof(small)), 0);
}

TEST(KinemoMath, QuatFromBasisRoundTripsTheRotationTable)
{
    for (const KinemoMathRotationCase& c : kKinemoMathRotations)
    {
        const KinemoMathRefQuat q = KinemoMathRefAxisAngle(c.ax, c.ay, c.az, c.angle);
        double m[3][3];
        KinemoMathRefColumns(q, m);
        // u, v and w are the columns of m, the images of the x, y and z axes, hence the fixed
        // second index. Passing rows would describe the inverse rotation.
        const float4 u{float(m[0][0]), float(m[1][0]), float(m[2][0]), 0.0f};
        const float4 v{float(m[0][1]), float(m[1][1]), float(m[2][1]), 0.0f};
        const float4 w{float(m[0][2]), float(m[1][2]), float(m[2][2]), 0.0f};
        SCOPED_TRACE(c.angle);
        ExpectSameRotation(QuatFromBasis(u, v, w), q, 2e-6);
    }
}

TEST(KinemoMath, EulerToQuatAndBackRoundTrip)
{
    struct EulerCase { double x, y, z; };
    // y stays inside ±pi/2 and x and z inside ±pi. Outside these ranges another triple describes
    // the same rotation, and comparing angle by angle would fail.
    const EulerCase cases[] = {{0, 0, 0}, {0.5, 0, 0}, {0, 0.5, 0}, {0, 0, 0.5}, {0.3, -0.7, 1.1}, {-2.5, 1.2, 3.0},
                               {3.0, -1.4, -3.0}, {1.0, 1.5, -0.2}, {-0.1, -1.55, 2.0}, {2.9, 0.05, -1.7}};
    for (const EulerCase& e : cases)
    {
        SCOPED_TRACE(e.x);
        // Rotation order is x first, then y, then z, as the rightmost factor acts first.
        const KinemoMathRefQuat r = KinemoMathRefMul(KinemoMathRefMul(KinemoMathRefAxisAngle(0, 0, 1, e.z), KinemoMathRefAxisAngle(0, 1, 0, e.y)),
                                                     KinemoMathRefAxisAngle(1, 0, 0, e.x));
        const float4 q = EulerToQuat(float4(float(e.x), float(e.y), float(e.z), 0));
        EXPECT_NEAR(q.x, r.x, 1e-6); EXPECT_NEAR(q.y, r.y, 1e-6); EXPECT_NEAR(q.z, r.z, 1e-6); EXPECT_NEAR(q.w, r.w, 1e-6);
        // Starts from the reference r rather than from q, so an error in EulerToQuat cannot cancel
        // one in QuatToEuler.
        const float4 back = QuatToEuler(KinemoMathToFloat(r));
        // Near the poles the pitch comes from asin close to its slope's pole.
        const double tolerance = std::fabs(e.y) > 1.5 ? 5e-4 : 2e-6;
        // At y = -1.55 the slope of asin is 1 / cos(1.55), about 48, which turns a rounding error
        // of 6e-8 into 3e-6. The case y = 1.5 is not above the limit and keeps the tight
        // tolerance.
        EXPECT_NEAR(back.x, e.x, tolerance); EXPECT_NEAR(back.y, e.y, tolerance); EXPECT_NEAR(back.z, e.z, tolerance);
        EXPECT_EQ(back.w, 0.0f);
    }
}

TEST(KinemoMath, QuatToEulerAtThePolesKeepsTheRotation)
{
    // Pitch ±90°: one angle is folded into x, z is 0, and the angles give the same rotation back.
    struct PoleCase { double x, y, z; };
    // At a pole x and z turn about the same line, so only x + z (at -90°) or x - z (at +90°)
    // matters. The last case, x = -0.3 and z = 0.7, is the same rotation as x = -1.0 with z = 0.
    const PoleCase cases[] = {{0.4, -M_PI / 2, 0.0}, {0.0, -M_PI / 2, 0.9}, {1.0, M_PI / 2, 0.0}, {-0.3, M_PI / 2, 0.7}};
    for (const PoleCase& e : cases)
    {
        SCOPED_TRACE(e.z);
        const KinemoMathRefQuat r = KinemoMathRefMul(KinemoMathRefMul(KinemoMathRefAxisAngle(0, 0, 1, e.z), KinemoMathRefAxisAngle(0, 1, 0, e.y)),
                                                     KinemoMathRefAxisAngle(1, 0, 0, e.x));
        const float4 back = QuatToEuler(KinemoMathToFloat(r));
        EXPECT_EQ(back.z, 0.0f);
        EXPECT_NEAR(back.y, e.y, 1e-6);
        // The angles may differ from the case's own x and z, so the rotations are compared
        // instead.
        ExpectSameRotation(EulerToQuat(back), r, 2e-6);
    }
}

TEST(KinemoMath, XformMulAndInvMulRoundTripTheRotationTable)
{
    const size_t n = sizeof(kKinemoMathRotations) / sizeof(kKinemoMathRotations[0]);
    for (size_t i = 0; i < n; ++i)
    {
        const KinemoMathRotationCase& pc = kKinemoMathRotations[i];
        // 7 and the table's 15 entries share no factor, so each entry serves as child exactly
        // once: i = 0 takes entry 3, i = 1 entry 10. A few, such as i = 2, meet themselves.
        const KinemoMathRotationCase& cc = kKinemoMathRotations[(i * 7 + 3) % n];
        const KinemoMathRefQuat pq = KinemoMathRefAxisAngle(pc.ax, pc.ay, pc.az, pc.angle);
        const KinemoMathRefQuat cq = KinemoMathRefAxisAngle(cc.ax, cc.ay, cc.az, cc.angle);
        xform p, c;
        // The scale differs per axis, so applying it after the rotation instead of before would
        // show. No component is zero, because XformInvMul has to undo it.
        p.t = float4(1.5f, -2.0f, 0.25f * float(i), 0); p.q = KinemoMathToFloat(pq); p.s = float4(2.0f, 0.5f, 1.25f, 1);
        c.t = float4(-0.5f, 3.0f, 1.0f, 0);              c.q = KinemoMathToFloat(cq); c.s = float4(1.5f, 1.0f, 0.8f, 1);
        SCOPED_TRACE(i);

        const xform pc_ = XformMul(p, c);
        // The parent scales the child's offset in its own axes, then rotates it, then adds p.t.
        // Here the scaled offset is (-1, 1.5, 1.25).
        const double scaled[3] = {double(p.s.x) * c.t.x, double(p.s.y) * c.t.y, double(p.s.z) * c.t.z};
        double rotated[3];
        KinemoMathRefRotate(pq, scaled, rotated);
        EXPECT_NEAR(pc_.t.x, p.t.x + rotated[0], 1e-5);
        EXPECT_NEAR(pc_.t.y, p.t.y + rotated[1], 1e-5);
        EXPECT_NEAR(pc_.t.z, p.t.z + rotated[2], 1e-5);
        EXPECT_EQ(pc_.t.w, 0.0f);
        ExpectSameRotation(pc_.q, KinemoMathRefMul(pq, cq), 2e-6);
        // Scales multiply per component, without regard to the child's rotation: 2 * 1.5 = 3 and
        // 1.25 * 0.8 = 1.
        EXPECT_NEAR(pc_.s.x, 3.0, 1e-6); EXPECT_NEAR(pc_.s.z, 1.0, 1e-6);

        // Undoes the parent on the float result above, so the tolerances cover the rounding of
        // both calls.
        const xform back = XformInvMul(p, pc_);
        EXPECT_NEAR(back.t.x, c.t.x, 1e-5); EXPECT_NEAR(back.t.y, c.t.y, 1e-5); EXPECT_NEAR(back.t.z, c.t.z, 1e-5);
        ExpectSameRotation(back.q, cq, 2e-6);
        EXPECT_NEAR(back.s.x, c.s.x, 1e-6); EXPECT_NEAR(back.s.y, c.s.y, 1e-6); EXPECT_NEAR(back.s.z, c.s.z, 1e-6);
    }
}

TEST(KinemoMath, ResultsRepeatBitForBit)
{
    // The same inputs on this thread and on another give identical bits.
    auto run = [](std::vector<float4>& out)
    {
        out.clear();
        for (const KinemoMathRotationCase& c : kKinemoMathRotations)
        {
            const float4 q = KinemoMathToFloat(KinemoMathRefAxisAngle(c.ax, c.ay, c.az, c.angle));
            // Used as a plain float4, mostly not a unit quaternion; here only repeatable bits
            // count, not meaningful results.
            const float4 a(float(c.ax), float(c.ay), float(c.az), float(c.angle));
            xform p; p.t = a; p.q = q; p.s = float4(1.5f, 2, 0.5f, 1);
            xform x = XformMul(p, p);
            out.push_back(QuatNormalize(a));
            out.push_back(QuatMul(q, a));
            out.push_back(HalfTan(a));
            out.push_back(EulerToQuat(a));
            out.push_back(QuatToEuler(q));
            out.push_back(QuatClampAngle(q, 0.5f));
            out.push_back(QuatFromBasis(QuatXAxis(q), float4(0, 1, 0, 0), float4(0, 0, 1, 0)));
            // Stored before x is overwritten by the inverse below.
            out.push_back(x.t); out.push_back(x.q);
            x = XformInvMul(p, x);
            out.push_back(x.t); out.push_back(x.q);
            out.push_back(QuatLerp(q, a, float4(0.3f, 0.3f, 0.3f, 0.3f)));
        }
    };
    std::vector<float4> first, second, other;
    run(first);
    run(second);
    // The worker writes only to other, and join comes before other is read, so the vectors need no
    // lock.
    std::thread worker([&] { run(other); });
    worker.join();
    // Must hold before memcmp, which reads first.size() elements from the other buffer as well.
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float4)), 0);
    EXPECT_EQ(std::memcmp(first.data(), other.data(), first.size() * sizeof(float4)), 0);
}

TEST(KinemoMath, SmallerOperationsFollowTheirFormulas)
{
    EXPECT_EQ(QuatConj(float4(1, -2, 3, 4)).y, 2.0f);
    EXPECT_EQ(QuatConj(float4(1, -2, 3, 4)).w, 4.0f);
    // w exactly zero, negative zero too, divides by 1e-6.
    EXPECT_NEAR(QuatToTanVector(float4(1, 0, 0, -0.0f)).x, 1e6, 1.0);
    // The vector part is divided by w: 3 / 2 = 1.5.
    EXPECT_EQ(QuatToTanVector(float4(1, 2, 3, 2)).z, 1.5f);
    const float4 from(1, 0, 0, 0), to(0, 2, 0, 0);
    // to has length 2, and QuatFromTo's result is normalised here before it is compared with a
    // unit reference.
    const float4 ft = QuatNormalize(QuatFromTo(from, to));
    ExpectSameRotation(ft, KinemoMathRefAxisAngle(0, 0, 1, M_PI / 2), 1e-6);
    // The quaternion has length 2.83, yet the axis must come out with length 1.
    const float4 axis = QuatXAxis(float4(0, 0, 2, 2)); // 90° about z: x axis to y
    EXPECT_NEAR(axis.x, 0.0, 1e-6); EXPECT_NEAR(axis.y, 1.0, 1e-6);
    // The third argument is the side opposite the angle. By component: sides 3, 4, 5 give cosine
    // 0; 1, 1, 1 give 0.5; 1, 1, 3 give -3.5, hence the clamp; 0, 1, 1 give 0 / 0, and that NaN
    // must survive the clamp.
    const float4 angle = LawOfCosinesAngle(float4(3, 1, 1, 0), float4(4, 1, 1, 1), float4(5, 1, 3, 1));
    EXPECT_NEAR(angle.x, M_PI / 2, 1e-6);
    EXPECT_NEAR(angle.y, M_PI / 3, 1e-6);
    EXPECT_NEAR(angle.z, M_PI, 1e-6); // clamped to -1
    EXPECT_TRUE(std::isnan(angle.w));  // zero side
    // Without flipping one end, the midpoint would be 0.5 * 1 + 0.5 * -1 = 0, which has no
    // direction to normalise.
    const float4 half = QuatLerp(float4(0, 0, 0, 1), float4(0, 0, 0, -1), float4(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_NEAR(half.w, 1.0, 1e-6); // the shorter way round: -q is q
    const float4 sw = QuatScaleWeight(float4(0, 0, 1, 1), 0.0f);
    EXPECT_EQ(sw.z, 0.0f); EXPECT_EQ(sw.w, 1.0f);
    // The weight scales x, y and z while w stays, then the result is normalised. It therefore
    // scales the tangent of the half angle, not the angle: 90° at weight 0.5 becomes about 53°,
    // not 45°.
    const float4 sh = QuatScaleWeight(float4(0, 0, 1, 1), 0.5f); // (0, 0, 0.5, 1) / sqrt(1.25)
    EXPECT_NEAR(sh.z, 0.5 / std::sqrt(1.25), 1e-7); EXPECT_NEAR(sh.w, 1 / std::sqrt(1.25), 1e-7);
    // Twice the arctangent, the inverse of HalfTan: 2 * atan(1) = pi / 2.
    EXPECT_NEAR(DoubleAtan(float4(1, 0, 0, 0)).x, M_PI / 2, 1e-7);
}

// The math value types' internal calls reached from C#: power-of-two functions, axis and
// angle, look rotations, slerps, inverses, bounds, matrices and the noise, against values
// worked out by hand or in double precision.
#include <gtest/gtest.h>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/InternalCallRegistry.h"
#include "Tests/Mono/BindingCallTest.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Matched as a substring, so text before or after it in the log line doesn't matter.
const char kZeroView[] = "Look rotation viewing vector is zero";

// Runs methods of the script class MathCalls and judges the text they reply with. Replies that
// must be exact are compared as strings; rounded ones go through Numbers and then ExpectNear. The
// Perlin tests skip the text and unbox the float itself.
class MathBindingsTest : public BindingCallTest
{
protected:
    MathBindingsTest() : BindingCallTest("MathCalls") {}

    // Reading stops at the first token that isn't a number, so an exception's text gives an empty
    // vector. ExpectNear then fails on the size instead of comparing too few values.
    static std::vector<double> Numbers(const std::string& text)
    {
        std::istringstream in(text);
        std::vector<double> out;
        double value;
        while (in >> value)
            out.push_back(value);
        return out;
    }
    // Every value becomes a float, so callers may mix ints and doubles, but the script method must
    // then take only float parameters. Value types are handed over by address, which is why the
    // floats sit in a local array that outlives the call. At least one value is needed, as an
    // empty array would not compile.
    template<class... T>
    std::string CallWith(const char* name, T... values)
    {
        float floats[] = { float(values)... };
        void* arguments[sizeof...(values)];
        for (size_t i = 0; i < sizeof...(values); ++i)
            arguments[i] = &floats[i];
        return Call(name, arguments);
    }
    static void ExpectNear(const std::vector<double>& got, const std::vector<double>& expected, double tolerance)
    {
        // The size check must come first, since the loop indexes both vectors by the length of
        // got. A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_EQ(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], expected[i], tolerance) << i;
    }
    // v rotated by the quaternion (x, y, z, w), in double precision.
    static std::vector<double> Rotate(const std::vector<double>& q, double vx, double vy, double vz)
    {
        const double x = q[0], y = q[1], z = q[2], w = q[3];
        // t is twice the cross product of (x, y, z) and v; the result is v + w * t + (x, y, z)
        // cross t, which holds for unit quaternions only. With q = (-h, 0, 0, h), h = sqrt(0.5)
        // and v = (0, 0, 1), t is (0, 2h, 0) and the result is (0, 1, 0).
        const double tx = 2 * (y * vz - z * vy), ty = 2 * (z * vx - x * vz), tz = 2 * (x * vy - y * vx);
        return { vx + w * tx + (y * tz - z * ty), vy + w * ty + (z * tx - x * tz), vz + w * tz + (x * ty - y * tx) };
    }
};

TEST_F(MathBindingsTest, PowersOfTwo)
{
    struct Case { int value; const char* expected; };
    // The reply reads: is a power, next power up, closest power. Zero counts as a power and
    // negatives give 0 for both. A tie goes up: 6 is 2 away from both 4 and 8 and gives 8, while 5
    // is nearer to 4.
    const Case cases[] = {
        { 0, "True 0 0" }, { 1, "True 1 1" }, { 5, "False 8 4" }, { -5, "False 0 0" }, { 6, "False 8 8" },
        { 3, "False 4 4" }, { 12, "False 16 16" }, { 16, "True 16 16" },
    };
    for (const Case& c : cases)
    {
        // Passed as a real int and not through CallWith, which would hand the script the bits of a
        // float. The copy is needed because the case is const and the argument array holds
        // non-const pointers.
        int value = c.value;
        void* arguments[] = { &value };
        EXPECT_EQ(Call("Powers", arguments), c.expected) << c.value;
    }
}

TEST_F(MathBindingsTest, AxisAngleConversions)
{
    // An axis of length zero has no direction, so the result is the identity whatever the angle.
    EXPECT_EQ(CallWith("AxisAngle", 0, 0, 0, 1.5), "0 0 0 1");
    // The identity has no axis of its own; the reply is the X axis with angle 0.
    EXPECT_EQ(CallWith("ToAngleAxis", 0, 0, 0, 1), "1 0 0 0");
    const double h = std::sqrt(0.5);
    // AngleAxis takes degrees with the angle first, AxisAngle takes radians with the angle last.
    // Half of 90 degrees is 45, whose sine and cosine are both h.
    ExpectNear(Numbers(CallWith("AngleAxis", 90, 0, 1, 0)), { 0, h, 0, h }, 1e-6);
    // A non-unit axis is divided by its length; a non-unit rotation is normalised first.
    ExpectNear(Numbers(CallWith("AxisAngle", 0, 0, 4, M_PI)), { 0, 0, 1, 0 }, 1e-6);
    // (0, 0, 2h, 2h) has length 2 and becomes (0, 0, h, h), a turn of 2 * acos(h) = pi / 2 about
    // Z.
    ExpectNear(Numbers(CallWith("ToAngleAxis", 0, 0, 2 * h, 2 * h)), { 0, 0, 1, M_PI / 2 }, 1e-6);
}

TEST_F(MathBindingsTest, LookRotationsFallBackToTheForwardAlone)
{
    {
        LogCapture log;
        EXPECT_EQ(CallWith("LookRotation", 0, 0, 0, 0, 1, 0), "0 0 0 1");
        // Counted, since Contains would also pass if the message were logged twice.
        int zeroViews = 0;
        for (const CapturedLine& line : log.Lines())
            if (line.text.find(kZeroView) != std::string::npos)
                ++zeroViews;
        EXPECT_EQ(zeroViews, 1);
    }
    struct Case { float fx, fy, fz, ux, uy, uz; };
    // In the first two cases forward is parallel or opposite to up, so their cross product is zero
    // and gives no right axis. The other two are ordinary. Most views aren't of unit length, so
    // normalising is covered as well.
    const Case cases[] = { { 0, 1, 0, 0, 1, 0 }, { 0, 0, -2, 0, 0, 1 }, { 3, 0, 0, 0, 1, 0 }, { 0, 0, 5, 0, 1, 0 } };
    for (const Case& c : cases)
    {
        LogCapture log;
        const std::vector<double> q = Numbers(CallWith("LookRotation", c.fx, c.fy, c.fz, c.ux, c.uy, c.uz));
        // Rotate reads q[0] to q[3] unchecked, so a short reply has to end the test here.
        ASSERT_EQ(q.size(), 4u);
        const double length = std::sqrt(double(c.fx) * c.fx + double(c.fy) * c.fy + double(c.fz) * c.fz);
        // Only where +Z ends up is checked, so the roll about the view is left open, and q and -q
        // pass alike. For forward (3, 0, 0) the length is 3 and the expected direction (1, 0, 0).
        ExpectNear(Rotate(q, 0, 0, 1), { c.fx / length, c.fy / length, c.fz / length }, 1e-5);
        EXPECT_FALSE(log.Contains(kZeroView));
    }
    // Straight up with up (0, 1, 0): a quarter turn about -X.
    const double h = std::sqrt(0.5);
    // Comparing the components themselves also fixes the roll and the sign, which the loop above
    // leaves open.
    ExpectNear(Numbers(CallWith("LookRotation", 0, 1, 0, 0, 1, 0)), { -h, 0, 0, h }, 1e-6);
}

TEST_F(MathBindingsTest, SlerpClampsAndUnclampedSlerpGoesBeyond)
{
    // From the identity to a quarter turn about Y; at 1.5 the unclamped one turns 135 degrees.
    const double h = std::sqrt(0.5);
    // The reply holds eight numbers, the clamped quaternion first and the unclamped one after it.
    // At 1.5 the clamped one stops at 90 degrees, half angle 45; the other reaches 1.5 * 90 = 135,
    // half angle 67.5.
    const std::vector<double> both = Numbers(CallWith("Slerps", 1.5));
    ExpectNear(both, { 0, h, 0, h, 0, std::sin(67.5 * M_PI / 180), 0, std::cos(67.5 * M_PI / 180) }, 1e-6);
    const std::vector<double> half = Numbers(CallWith("Slerps", 0.5));
    // Halfway is 45 degrees, so the half angle is 22.5. Within 0..1 both versions must agree.
    const double s = std::sin(22.5 * M_PI / 180), c = std::cos(22.5 * M_PI / 180);
    ExpectNear(half, { 0, s, 0, c, 0, s, 0, c }, 1e-6);
}

TEST_F(MathBindingsTest, InverseIsThePlainConjugate)
{
    // The squared length of (1, 2, 3, 4) is 30, and nothing is divided by it: the result undoes
    // the rotation only for unit quaternions.
    EXPECT_EQ(CallWith("Inverse", 1, 2, 3, 4), "-1 -2 -3 4");
}

TEST_F(MathBindingsTest, BoundsIncludeTheirFaces)
{
    // Centre (1, 2, 3), extents (1, 2, 3): the box 0..2 x 0..4 x 0..6.
    struct Case { float x, y, z; const char* expected; };
    // The number is the squared distance to the box, 0 inside and on the faces. (-1, -1, 9) misses
    // by 1, 1 and 3, so 1 + 1 + 9 = 11.
    const Case cases[] = {
        { 2, 4, 6, "True 0" }, { 2, 1, 1, "True 0" }, { 0, 0, 0, "True 0" }, { 1, 2, 3, "True 0" },
        { 3, 2, 3, "False 1" }, { -1, -1, 9, "False 11" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CallWith("Contains", c.x, c.y, c.z), c.expected) << c.x << " " << c.y << " " << c.z;
}

TEST_F(MathBindingsTest, MatricesInvertAndCompareWithTheTolerance)
{
    EXPECT_EQ(CallWith("Invert", 2), "True 0.5 -0.5");
    // Only the flag is compared; the values that follow a failed inversion are left open.
    EXPECT_EQ(CallWith("Invert", 0).substr(0, 5), "False");
    EXPECT_EQ(CallWith("IsIdentity", 0), "True");
    // This and the next check bracket the tolerance: a deviation of 0.000009 still passes as
    // identity, 0.00002 does not.
    EXPECT_EQ(CallWith("IsIdentity", 0.000009), "True");
    EXPECT_EQ(CallWith("IsIdentity", 0.00002), "False");
    const std::vector<double> euler = Numbers(CallWith("Euler", 10, 20, 30));
    ExpectNear(euler, { 10, 20, 30 }, 1e-3);
}

// The published improved noise (its permutation, fade and gradients) in double precision.
double ReferenceNoise(double x, double y)
{
    static const int p[256] = {
        151, 160, 137, 91, 90, 15, 131, 13, 201, 95, 96, 53, 194, 233, 7, 225, 140, 36, 103, 30, 69, 142, 8, 99, 37,
        240, 21, 10, 23, 190, 6, 148, 247, 120, 234, 75, 0, 26, 197, 62, 94, 252, 219, 203, 117, 35, 11, 32, 57, 177,
        33, 88, 237, 149, 56, 87, 174, 20, 125, 136, 171, 168, 68, 175, 74, 165, 71, 134, 139, 48, 27, 166, 77, 146,
        158, 231, 83, 111, 229, 122, 60, 211, 133, 230, 220, 105, 92, 41, 55, 46, 245, 40, 244, 102, 143, 54, 65, 25,
        63, 161, 1, 216, 80, 73, 209, 76, 132, 187, 208, 89, 18, 169, 200, 196, 135, 130, 116, 188, 159, 86, 164, 100,
        109, 198, 173, 186, 3, 64, 52, 217, 226, 250, 124, 123, 5, 202, 38, 147, 118, 126, 255, 82, 85, 212, 207, 206,
        59, 227, 47, 16, 58, 17, 182, 189, 28, 42, 223, 183, 170, 213, 119, 248, 152, 2, 44, 154, 163, 70, 221, 153,
        101, 155, 167, 43, 172, 9, 129, 22, 39, 253, 19, 98, 108, 110, 79, 113, 224, 232, 178, 185, 112, 104, 218, 246,
        97, 228, 251, 34, 242, 193, 238, 210, 144, 12, 191, 179, 162, 241, 81, 51, 145, 235, 249, 14, 239, 107, 49, 192,
        214, 31, 181, 199, 106, 157, 184, 84, 204, 176, 115, 121, 50, 45, 127, 4, 150, 254, 138, 236, 205, 93, 222, 114,
        67, 29, 24, 72, 243, 141, 128, 195, 78, 66, 215, 61, 156, 180,
    };
    // The wrap is needed because indices run past the table: X + 1 can be 256 and A + 1 can be 255
    // + 255 + 1 = 511.
    auto perm = [](int i) { return p[i % 256]; };
    // Runs from 0 at t = 0 to 1 at t = 1, with fade(0.5) = 0.125 * (0.5 * -12 + 10) = 0.5.
    auto fade = [](double t) { return t * t * t * (t * (t * 6 - 15) + 10); };
    auto lerp = [](double t, double a, double b) { return a + t * (b - a); };
    // The low four bits choose two of the three offsets and their signs. Hash 5 gives -gx + gz,
    // hash 12 gives gy + gx.
    auto grad = [](int hash, double gx, double gy, double gz) {
        const int h = hash & 15;
        const double u = h < 8 ? gx : gy;
        const double v = h < 4 ? gy : (h == 12 || h == 14 ? gx : gz);
        return ((h & 1) == 0 ? u : -u) + ((h & 2) == 0 ? v : -v);
    };
    // The sign is dropped before the floor, which mirrors the noise at both axes: -3.7 uses cell 3
    // with fraction 0.7, where flooring first would give cell -4 with fraction 0.3.
    x = std::fabs(x);
    y = std::fabs(y);
    // The cells have to be taken before x and y are cut down to their fractions. They repeat every
    // 256, so 256.25 falls in cell 0.
    const int X = int(std::floor(x)) & 255, Y = int(std::floor(y)) & 255;
    x -= std::floor(x);
    y -= std::floor(y);
    const double u = fade(x), v = fade(y);
    // A and B belong to the columns X and X + 1; the second letter picks the row, A for Y and B
    // for Y + 1.
    const int A = perm(X) + Y, AA = perm(A), AB = perm(A + 1), B = perm(X + 1) + Y, BA = perm(B), BB = perm(B + 1);
    // The three-dimensional noise at z = 0: the z = 1 layer is weighted by fade(0) = 0.
    return lerp(v, lerp(u, grad(perm(AA), x, y, 0), grad(perm(BA), x - 1, y, 0)),
                lerp(u, grad(perm(AB), x, y - 1, 0), grad(perm(BB), x - 1, y - 1, 0)));
}

TEST_F(MathBindingsTest, PerlinNoiseIsTheScaledReferenceInEveryQuadrant)
{
    // 255.5 makes the column X + 1 wrap round to 0, and 256.25 wraps the row. At (0, 0) the noise
    // itself is 0, so the result is 0.69 / 1.483, about 0.465.
    const float points[][2] = { { 0.5f, 0.25f }, { 3.7f, 12.2f }, { 100.13f, 7.77f }, { 255.5f, 256.25f }, { 0, 0 } };
    for (const auto& pt : points)
    {
        // The constants are floats widened to double, so the expected value uses the same rounded
        // constants as float code would.
        const double expected = (ReferenceNoise(pt[0], pt[1]) + double(0.69f)) / double(1.483f);
        const float quadrants[][2] = { { pt[0], pt[1] }, { -pt[0], pt[1] }, { pt[0], -pt[1] }, { -pt[0], -pt[1] } };
        float first = 0.0f;
        for (int i = 0; i < 4; ++i)
        {
            float x = quadrants[i][0], y = quadrants[i][1];
            void* arguments[] = { &x, &y };
            // Unboxed instead of read from text, so the exact comparison below sees every bit.
            const float got = *static_cast<float*>(mono_object_unbox(Invoke("Perlin", arguments)));
            if (i == 0)
                first = got;
            // The quadrants must match exactly, while the double reference only has to be within
            // 1e-5.
            EXPECT_EQ(got, first) << x << " " << y;
            EXPECT_NEAR(got, expected, 1e-5) << x << " " << y;
        }
    }
}

TEST_F(MathBindingsTest, PerlinNoiseOfHugeAndNonFiniteCoordinatesStaysInRange)
{
    // The reference can't serve here: its conversion to int is undefined for values beyond the int
    // range, infinities and NaN. Only the range is checked.
    const float odd[][2] = { { 3e9f, 1.5f }, { -2.5e38f, 7.25f }, { INFINITY, 0.5f }, { NAN, NAN }, { 1.5f, -INFINITY } };
    for (const auto& pt : odd)
    {
        float x = pt[0], y = pt[1];
        void* arguments[] = { &x, &y };
        const float got = *static_cast<float*>(mono_object_unbox(Invoke("Perlin", arguments)));
        // NaN fails both comparisons, so it can't slip through. The bound lies above 1 because the
        // scaling already reaches 1 at a noise of 0.793.
        EXPECT_TRUE(got >= 0.0f && got <= 1.1f) << x << " " << y << " " << got;
    }
}

TEST_F(MathBindingsTest, TheTableHoldsTheCallsInOrder)
{
    const char* const expected[] = {
        "Vector3::INTERNAL_CALL_Slerp", "Vector3::INTERNAL_CALL_Internal_OrthoNormalize2",
        "Vector3::INTERNAL_CALL_Internal_OrthoNormalize3", "Vector3::INTERNAL_CALL_RotateTowards",
        "Quaternion::INTERNAL_CALL_AngleAxis", "Quaternion::INTERNAL_CALL_FromToRotation",
        "Quaternion::INTERNAL_CALL_LookRotation", "Quaternion::INTERNAL_CALL_Slerp", "Quaternion::INTERNAL_CALL_Lerp",
        "Quaternion::INTERNAL_CALL_UnclampedSlerp", "Quaternion::INTERNAL_CALL_Inverse",
        "Quaternion::INTERNAL_CALL_Internal_ToEulerRad", "Quaternion::INTERNAL_CALL_Internal_FromEulerRad",
        "Quaternion::INTERNAL_CALL_Internal_ToAxisAngleRad", "Quaternion::INTERNAL_CALL_AxisAngle",
        "Matrix4x4::INTERNAL_CALL_Inverse", "Matrix4x4::INTERNAL_CALL_Invert", "Matrix4x4::INTERNAL_CALL_Transpose",
        "Matrix4x4::get_isIdentity", "Matrix4x4::INTERNAL_CALL_TRS", "Matrix4x4::Ortho", "Matrix4x4::Perspective",
        "Bounds::INTERNAL_CALL_Internal_Contains", "Bounds::INTERNAL_CALL_Internal_SqrDistance",
        "Bounds::INTERNAL_CALL_Internal_IntersectRay", "Mathf::ClosestPowerOfTwo", "Mathf::NextPowerOfTwo",
        "Mathf::IsPowerOfTwo", "Mathf::GammaToLinearSpace", "Mathf::LinearToGammaSpace", "Mathf::PerlinNoise",
    };
    const InternalCallTable& table = GetInternalCallTable(14);
    size_t count = 0;
    // The names end with a null entry. A table without names counts as 0 and fails the next check
    // instead of being read.
    while (table.names != nullptr && table.names[count] != nullptr)
        ++count;
    // Has to stop the test on a mismatch, as a longer table would make the loop read past the end
    // of expected.
    ASSERT_EQ(count, sizeof(expected) / sizeof(expected[0]));
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(std::string(table.names[i]), std::string("VornaEngine.") + expected[i]);
}
}

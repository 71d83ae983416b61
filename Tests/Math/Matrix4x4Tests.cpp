/*
 * Verifies matrix products, transforms, projections, inverses and scale classification for 4x4
 * matrices, with a shorter pass over 3x3. Most results are checked against an independent route: a
 * double-precision product, a multiplication back to identity, or the single-point version of an
 * array function. Storage is column-major and vectors are multiplied on the right, and the literal
 * arrays depend on that layout. Random inputs come from generators with fixed seeds, so a failure
 * repeats on the next run.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <random>
#include <vector>
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

namespace
{
// The generator is taken by reference so that successive calls continue one sequence; a copy would
// return the same matrix each time.
Matrix4x4f RandomMatrix(std::mt19937& rng)
{
    std::uniform_real_distribution<float> d(-3.0f, 3.0f);
    Matrix4x4f m;
    for (float& f : m.m_Data)
        f = d(rng);
    return m;
}

// Double-precision reference product.
void ReferenceProduct(const Matrix4x4f& a, const Matrix4x4f& b, double* out)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += (double)a.Get(r, k) * b.Get(k, c);
            // Writes column by column to match m_Data, so the caller can compare the two arrays
            // index by index.
            out[r + 4 * c] = sum;
        }
}
} // namespace

TEST(Matrix4x4, StorageIsColumnMajor)
{
    // The serialized field "e01" holds element (0, 1): storage index 4.
    Matrix4x4f m;
    m.Get(0, 1) = 5.0f;
    EXPECT_EQ(5.0f, m.m_Data[4]);
    m.SetTranslate(Vector3f(7, 8, 9));
    // The translation fills column 3, which is storage indices 12 to 14.
    EXPECT_EQ(7.0f, m.m_Data[12]);
    EXPECT_EQ(9.0f, m.Get(2, 3));
}

TEST(Matrix4x4, ProductsAgreeWithReference)
{
    std::mt19937 rng(42);
    for (int iteration = 0; iteration < 50; ++iteration)
    {
        Matrix4x4f a = RandomMatrix(rng), b = RandomMatrix(rng);
        double expected[16];
        ReferenceProduct(a, b, expected);
        Matrix4x4f scalar;
        MultiplyMatrices4x4(&a, &b, &scalar);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(expected[i], scalar.m_Data[i], 1e-5);
#if VORNA_MATH_HAS_SSE
        // The vector version must equal the scalar one exactly, so changing the order of additions
        // in either one breaks this check.
        Matrix4x4f sse;
        MultiplyMatrices4x4SSE(&a, &b, &sse);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(scalar.m_Data[i], sse.m_Data[i]) << i; // same order of additions
#endif
        // This copy has to be taken before the aliasing call below, which overwrites a with the
        // product.
        Matrix4x4f inPlace = a;
        inPlace *= b;
        EXPECT_TRUE(CompareApproximately(scalar, inPlace, 1e-6f));
        MultiplyMatrices4x4(&a, &b, &a); // aliasing output
        EXPECT_TRUE(CompareApproximately(scalar, a, 0.0f + 1e-6f));
    }
}

TEST(Matrix4x4, AffineProductsAndArrays)
{
    Matrix4x4f a, b, expected, out;
    // The quaternion has unit length, 0.36 + 0.64 = 1, so it contributes a pure rotation.
    a.SetTRS(Vector3f(1, 2, 3), Quaternionf(0, 0.6f, 0, 0.8f), Vector3f(2, 3, 4));
    b.SetTR(Vector3f(-4, 5, 6), Quaternionf(0.6f, 0, 0, 0.8f));
    MultiplyMatrices4x4(&a, &b, &expected);
    // The 3x4 product is comparable to the full one because both inputs have the bottom row 0, 0,
    // 0, 1.
    MultiplyMatrices3x4(&a, &b, &out);
    EXPECT_TRUE(CompareApproximately(expected, out, 1e-5f));
    EXPECT_EQ(1.0f, out.Get(3, 3));

    Matrix4x4f base;
    base.SetScale(Vector3f(2, 2, 2));
    Matrix4x4f as[3] = {a, b, a}, bs[3] = {b, a, a}, results[3];
    // Each result is base * as[i] * bs[i], in that order; the loop below rebuilds it from two
    // plain products.
    MultiplyMatrixArrayWithBase4x4(&base, as, bs, results, 3);
    for (int i = 0; i < 3; ++i)
    {
        Matrix4x4f t, e;
        MultiplyMatrices4x4(&base, &as[i], &t);
        MultiplyMatrices4x4(&t, &bs[i], &e);
        EXPECT_TRUE(CompareApproximately(e, results[i], 1e-5f));
    }
}

TEST(Matrix4x4, TRSAndInverseTR)
{
    // The first factors form a unit axis, 0.2304 + 0.36 + 0.4096 = 1; with 0.6 on the axis and 0.8
    // in w the quaternion is normalised too.
    Quaternionf q(0.48f * 0.6f, 0.6f * 0.6f, 0.64f * 0.6f, 0.8f);
    Vector3f position(3, -2, 5);
    Matrix4x4f tr, inv, product;
    tr.SetTR(position, q);
    inv.SetTRInverse(position, q);
    MultiplyMatrices4x4(&tr, &inv, &product);
    EXPECT_TRUE(product.IsIdentity(1e-5f));

    Matrix4x4f trs;
    trs.SetTRS(position, q, Vector3f(2, 3, 4));
    Vector3f p(1, 1, 1);
    // The order is scale, then rotate, then translate. With p = (1, 1, 1) the scaled point is
    // simply the scale vector.
    Vector3f expected = position + RotateVectorByQuat(q, Vector3f(2, 3, 4));
    Vector3f actual = trs.MultiplyPoint3(p);
    EXPECT_NEAR(expected.x, actual.x, 1e-5f);
    EXPECT_NEAR(expected.y, actual.y, 1e-5f);
    EXPECT_NEAR(expected.z, actual.z, 1e-5f);

    Matrix4x4f scaled = tr;
    // Scale multiplies on the right, so adding it to a rotation and translation gives the same
    // matrix as SetTRS.
    scaled.Scale(Vector3f(2, 3, 4));
    EXPECT_TRUE(CompareApproximately(trs, scaled, 1e-6f));
    Matrix4x4f translated;
    translated.SetIdentity();
    translated.Translate(Vector3f(1, 2, 3));
    EXPECT_EQ(Vector3f(1, 2, 3), translated.GetPosition());
}

TEST(Matrix4x4, Projections)
{
    Matrix4x4f p;
    // A 90 degree vertical field of view gives 1 / tan(45) = 1 for y, and the aspect ratio of 2
    // halves x to 0.5.
    p.SetPerspective(90.0f, 2.0f, 1.0f, 101.0f);
    EXPECT_NEAR(0.5, p.Get(0, 0), 1e-6);
    EXPECT_NEAR(1.0, p.Get(1, 1), 1e-6);
    EXPECT_NEAR(102.0 / -100.0, p.Get(2, 2), 1e-6);
    EXPECT_NEAR(2.0 * 101.0 / -100.0, p.Get(2, 3), 1e-6);
    EXPECT_EQ(-1.0f, p.Get(3, 2));
    EXPECT_EQ(0.0f, p.Get(3, 3));
    Vector3f out(9, 9, 9);
    EXPECT_FALSE(p.PerspectiveMultiplyPoint3(Vector3f(1, 1, 0), out)); // w = 0 on the camera plane
    EXPECT_EQ(Vector3f::zero, out);
    // The camera looks along -z and w is -z. At z = -1, clip z is 1.02 - 2.02 = -1 with w = 1; at
    // z = -101 it is 103.02 - 2.02 = 101 with w = 101, giving 1.
    ASSERT_TRUE(p.PerspectiveMultiplyPoint3(Vector3f(0, 0, -1), out));
    EXPECT_NEAR(-1.0f, out.z, 1e-6f); // near plane maps to -1
    ASSERT_TRUE(p.PerspectiveMultiplyPoint3(Vector3f(0, 0, -101), out));
    EXPECT_NEAR(1.0f, out.z, 1e-5f);

    Matrix4x4f o;
    o.SetOrtho(-2, 6, -1, 3, 1, 11);
    // Listed in storage order, so the translation comes last. The width of 8 gives 2 / 8 = 0.25,
    // and the x offset is -(6 - 2) / 8 = -0.5.
    const float expected[16] = {0.25f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, -0.2f, 0, -0.5f, -0.5f, -1.2f, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(expected[i], o.m_Data[i]) << i;
}

TEST(Matrix4x4, AffineInverse)
{
    // Determinant 1e-13 (det^2 = 1e-26) fails and zeroes dst; 1e-12 succeeds.
    Matrix4x4f m;
    m.SetScale(Vector3f(1e-13f, 1, 1));
    float dst[16];
    // Filling with a non-zero value first proves that the failing call really clears the output.
    for (float& f : dst)
        f = 7.0f;
    EXPECT_FALSE(InvertAffineMatrix4x4(m.GetPtr(), dst));
    for (float f : dst)
        EXPECT_EQ(0.0f, f);
    m.SetScale(Vector3f(1e-12f, 1, 1));
    ASSERT_TRUE(InvertAffineMatrix4x4(m.GetPtr(), dst));
    // The tolerance looks large but is one part in a million of the expected 1e12.
    EXPECT_NEAR(1e12, dst[0], 1e6);

    Matrix4x4f trs, inverse, product;
    trs.SetTRS(Vector3f(1, 2, 3), Quaternionf(0, 0.6f, 0, 0.8f), Vector3f(2, 0.5f, 3));
    ASSERT_TRUE(InvertAffineMatrix4x4(trs.GetPtr(), inverse.GetPtr()));
    MultiplyMatrices4x4(&trs, &inverse, &product);
    EXPECT_TRUE(product.IsIdentity(1e-5f));
    EXPECT_EQ(1.0f, inverse.Get(3, 3));
    EXPECT_EQ(0.0f, inverse.Get(3, 0));
}

TEST(Matrix4x4, FullInverse)
{
    std::mt19937 rng(7);
    for (int i = 0; i < 20; ++i)
    {
        Matrix4x4f m = RandomMatrix(rng), inverse, product;
        ASSERT_TRUE(InvertMatrix4x4Full(m.GetPtr(), inverse.GetPtr()));
        MultiplyMatrices4x4(&m, &inverse, &product);
        // Random matrices can be poorly conditioned, which magnifies float rounding, so the
        // tolerance is wider than in the affine test.
        EXPECT_TRUE(product.IsIdentity(1e-3f));
    }
    // A permutation inverts to its transpose through the row swaps.
    Matrix4x4f perm, inverse, transposed;
    perm.SetZero();
    // Element (0, 0) is zero, so elimination cannot start without exchanging rows. The entries are
    // only 0 and 1, which allows an exact comparison.
    perm.Get(0, 2) = perm.Get(1, 0) = perm.Get(2, 3) = perm.Get(3, 1) = 1.0f;
    ASSERT_TRUE(InvertMatrix4x4Full(perm.GetPtr(), inverse.GetPtr()));
    TransposeMatrix4x4(&perm, &transposed);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(transposed.m_Data[i], inverse.m_Data[i]);
    // One zero row fails and zeroes dst.
    Matrix4x4f singular = RandomMatrix(rng);
    for (int c = 0; c < 4; ++c)
        singular.Get(2, c) = 0.0f;
    // The output still holds the permutation's inverse from above, so stale values would be
    // noticed.
    EXPECT_FALSE(InvertMatrix4x4Full(singular.GetPtr(), inverse.GetPtr()));
    for (float f : inverse.m_Data)
        EXPECT_EQ(0.0f, f);
}

TEST(Matrix4x4, DeterminantAndClassification)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(2, 3, 4));
    EXPECT_EQ(24.0, m.GetDeterminant());
    std::swap(m.Get(0, 0), m.Get(0, 1)); // column swap of a diagonal changes sign and value
    // Finishes the column swap by moving the 3 to (1, 0). The determinant is then -(2 * 3) * 4 =
    // -24.
    m.Get(1, 0) = 3.0f; m.Get(1, 1) = 0.0f;
    EXPECT_EQ(-24.0, m.GetDeterminant());

    // The expected codes are 0 for no scale within epsilon, 1 for uniform and 2 for non-uniform.
    // Only the uniform case reports its factor; the others report 1.
    struct Case { Vector3f scale; float epsilon; int expected; float expectedScale; } cases[] = {
        {Vector3f(2, 2, 2), 0.0001f, 1, 2.0f},
        {Vector3f(1, 1, 1.00001f), 0.0001f, 0, 1.0f},
        {Vector3f(1, 0, 1), 0.0001f, 2, 1.0f},
        {Vector3f(1, 2, 3), 0.0001f, 2, 1.0f},
        {Vector3f(0.5f, 0.5f, 0.5f), 0.0001f, 1, 0.5f},
    };
    for (const Case& c : cases)
    {
        Matrix4x4f s;
        // Rotation and translation are mixed in because the classification must depend on the
        // scale alone.
        s.SetTRS(Vector3f(4, 5, 6), Quaternionf(0, 0.6f, 0, 0.8f), c.scale);
        float scale = -1.0f;
        EXPECT_EQ(c.expected, ClassifyMatrixScale(s, scale, c.epsilon)) << c.scale.x << c.scale.y << c.scale.z;
        EXPECT_NEAR(c.expectedScale, scale, 1e-6f);
    }
}

TEST(Matrix4x4, PointArraysMatchSinglePoints)
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(1, -2, 3), Quaternionf(0.48f * 0.6f, 0.6f * 0.6f, 0.64f * 0.6f, 0.8f), Vector3f(2, 3, 0.5f));
    m.Get(3, 0) = 0.25f; // the bottom row is ignored by the 3x4 transform
    // The counts cover an empty array, sizes below, at and above a multiple of four, and longer
    // runs with a remainder, so block loops and their tails both run.
    for (size_t count : {0u, 1u, 3u, 4u, 7u, 16u, 33u})
    {
        std::vector<Vector3f> in(count), out(count), out3(count);
        for (size_t i = 0; i < count; ++i)
            in[i] = Vector3f(0.5f * i - 3, 1.0f / (i + 1), -0.25f * i);
        TransformPoints3x4Packed(m, in.data(), out.data(), count);
        TransformPoints3x3(m, in.data(), out3.data(), count);
        for (size_t i = 0; i < count; ++i)
        {
            // Equality is exact, so the array version has to round just as the single-point
            // version does.
            EXPECT_EQ(m.MultiplyPoint3(in[i]), out[i]) << i;
            EXPECT_EQ(m.MultiplyVector3(in[i]), out3[i]) << i;
        }
        // Strided: points interleaved with a marker float that must stay untouched.
        struct Vertex { Vector3f p; float marker; };
        std::vector<Vertex> src(count), dst(count);
        for (size_t i = 0; i < count; ++i)
        {
            src[i] = {in[i], 1.0f};
            dst[i] = {Vector3f(), 42.0f};
        }
        // Indexing an empty vector is undefined, so a count of zero passes null pointers, which
        // the strided functions must not read.
        Vector3f* srcPoints = count ? &src[0].p : nullptr;
        Vector3f* dstPoints = count ? &dst[0].p : nullptr;
        // Strides are in bytes from one point to the next, here the size of the whole vertex with
        // its marker.
        TransformPoints3x4(m, srcPoints, sizeof(Vertex), dstPoints, sizeof(Vertex), count);
        for (size_t i = 0; i < count; ++i)
        {
            EXPECT_EQ(out[i], dst[i].p);
            EXPECT_EQ(42.0f, dst[i].marker);
        }
        TransformPoints3x3Strided(m, srcPoints, sizeof(Vertex), dstPoints, sizeof(Vertex), count);
        for (size_t i = 0; i < count; ++i)
            EXPECT_EQ(out3[i], dst[i].p);
    }
}

TEST(Matrix3x3, InvertAxisAngleAndRows)
{
    // The second row is twice the first, so the determinant is exactly 0; Invert must report
    // failure and clear the matrix.
    Matrix3x3f singular(1, 2, 3, 2, 4, 6, 0, 1, 1);
    EXPECT_FALSE(singular.Invert());
    for (float f : singular.m_Data)
        EXPECT_EQ(0.0f, f);

    Matrix3x3f m(2, 0, 1, 0, 1, 0, 1, 0, 1); // det 1, inverse (1 0 -1; 0 1 0; -1 0 2)
    ASSERT_TRUE(m.Invert());
    const float expected[9] = {1, 0, -1, 0, 1, 0, -1, 0, 2}; // symmetric, so storage order matches
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(expected[i], m.m_Data[i], 1e-6f);
    Matrix3x3f n(1, 2, 0, 0, 1, 0, 0, 0, 1); // inverse (1 -2 0; 0 1 0; 0 0 1)
    ASSERT_TRUE(n.InvertTranspose());
    // The -2 at (0, 1) of the plain inverse appears at (1, 0), which shows that the result is
    // transposed.
    EXPECT_NEAR(-2.0f, n.Get(1, 0), 1e-6f);
    EXPECT_EQ(0.0f, n.Get(0, 1));

    Matrix3x3f r;
    // A positive quarter turn about z carries the x axis onto the y axis, which fixes the sign of
    // the rotation.
    r.SetAxisAngle(Vector3f(0, 0, 1), 3.14159265f / 2);
    Vector3f v = r * Vector3f(1, 0, 0);
    EXPECT_NEAR(0.0f, v.x, 1e-6f);
    EXPECT_NEAR(1.0f, v.y, 1e-6f);

    Matrix3x3f rows;
    rows.SetBasisRows(Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9));
    EXPECT_EQ(2.0f, rows.Get(0, 1));
    // Basis vectors go in as rows while storage runs down columns, so index 1 holds the first
    // element of the second row.
    EXPECT_EQ(4.0f, rows.m_Data[1]);
    Matrix3x3f product = rows;
    // Scaling from the right multiplies columns: 2 * 10 = 20 in column 1 and 9 * 100 = 900 in
    // column 2.
    product *= Matrix3x3f().SetScale(Vector3f(1, 10, 100));
    EXPECT_EQ(20.0f, product.Get(0, 1));
    EXPECT_EQ(900.0f, product.Get(2, 2));
}

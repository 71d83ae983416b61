// Matrix4x4f: construction, projections, products (scalar and SSE), inverses, scale
// classification and point-array transforms.
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/CPUFeatures.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Quaternion.h"
#include <utility>
#if VORNA_MATH_HAS_SSE
#include <xmmintrin.h>
#endif

// ---------------------------------------------------------------------------
// Construction

Matrix4x4f::Matrix4x4f(const float* data)
{
    // Exactly sixteen floats are read from data with no null check, so the caller must supply a
    // full matrix in storage order.
    CopyMatrix4x4(data, m_Data);
}

// Each of the sixteen elements is assigned here because m_Data has no initialiser; one left out
// would keep an indeterminate value.
Matrix4x4f::Matrix4x4f(const Matrix3x3f& other)
{
    for (int c = 0; c < 3; ++c)
    {
        for (int r = 0; r < 3; ++r)
            Get(r, c) = other.Get(r, c);
        // One index c serves both lines: it clears the last row below column c and row c of the
        // translation column. The corner (3, 3) is out of the loop's reach and is set afterwards.
        Get(3, c) = 0.0f;
        Get(c, 3) = 0.0f;
    }
    Get(3, 3) = 1.0f;
}

Matrix4x4f& Matrix4x4f::SetZero()
{
    for (float& f : m_Data)
        f = 0.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    SetZero();
    m_Data[0] = m_Data[5] = m_Data[10] = m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& scale)
{
    // Starting from identity discards the previous contents. Scale, by contrast, composes with
    // what the matrix already holds; the same difference separates SetTranslate from Translate.
    SetIdentity();
    m_Data[0] = scale.x;
    m_Data[5] = scale.y;
    m_Data[10] = scale.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& translation)
{
    SetIdentity();
    m_Data[12] = translation.x;
    m_Data[13] = translation.y;
    m_Data[14] = translation.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetBasisRows(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    // The vectors become rows, so multiplying v gives (dot(a, v), dot(b, v), dot(c, v)). For an
    // orthonormal basis this is the inverse of the rotation SetBasisColumnsAndPosition builds from
    // the same vectors.
    SetIdentity();
    for (int i = 0; i < 3; ++i)
    {
        Get(0, i) = a[i];
        Get(1, i) = b[i];
        Get(2, i) = c[i];
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::SetBasisColumnsAndPosition(const Vector3f& position, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    for (int r = 0; r < 3; ++r)
    {
        Get(r, 0) = a[r];
        Get(r, 1) = b[r];
        Get(r, 2) = c[r];
        Get(r, 3) = position[r];
    }
    // The loop fills rows 0-2 of all four columns, and these two statements complete the last row,
    // so no SetIdentity call is needed first.
    Get(3, 0) = Get(3, 1) = Get(3, 2) = 0.0f;
    Get(3, 3) = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTR(const Vector3f& position, const Quaternionf& q)
{
    // The conversion runs first and the translation is written over its result; in the other order
    // the position could be lost.
    QuaternionToMatrix4x4(q, *this);
    m_Data[12] = position.x;
    m_Data[13] = position.y;
    m_Data[14] = position.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRS(const Vector3f& position, const Quaternionf& q, const Vector3f& scale)
{
    QuaternionToMatrix4x4(q, *this);
    // Multiplying column c by scale[c] is the product rotation * diag(scale), so a point is scaled
    // along its own axes first, then rotated, then moved. The position is not scaled. A zero
    // component collapses its column and leaves a matrix that cannot be inverted.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) *= scale[c];
    m_Data[12] = position.x;
    m_Data[13] = position.y;
    m_Data[14] = position.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRInverse(const Vector3f& position, const Quaternionf& q)
{
    // The inverse of T(p) * R is R^-1 * T(-p), and Translate multiplies on the right, so the
    // rotation has to be in place before it runs. For a 90 degree turn about z and position (1, 0,
    // 0), column 3 becomes (0, 1, 0), and the point (1, 0, 0) maps back to the origin.
    QuaternionToMatrix4x4(Conjugate(q), *this);
    Translate(-position);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspective(float fieldOfViewDegrees, float aspect, float zNear, float zFar)
{
    // Half the vertical angle in radians: 90 degrees gives pi/4 and a cotangent of 1. The angle
    // must lie strictly between 0 and 180, since at 0 the sine below is zero.
    float half = fieldOfViewDegrees * 0.5f / 360.0f * 2.0f * kPI;
    float cotangent = std::cos(half) / std::sin(half);
    SetPerspectiveCotan(cotangent, zNear, zFar);
    // The call above stores the same cotangent for x and y, so the x entry is replaced only after
    // it. With cotangent 1 and aspect 2, x is scaled by 0.5 and y by 1.
    Get(0, 0) = cotangent / aspect;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspectiveCotan(float cotangent, float zNear, float zFar)
{
    SetZero();
    // Negative for zNear < zFar; the two must differ because it is a divisor. With zNear 1 and
    // zFar 3 it is -2, and the z row becomes -2z - 3. A point at z = -1 gives -1 over w = 1, so
    // -1; a point at z = -3 gives 3 over w = 3, so 1.
    float deltaZ = zNear - zFar;
    Get(0, 0) = cotangent;
    Get(1, 1) = cotangent;
    Get(2, 2) = (zNear + zFar) / deltaZ;
    Get(2, 3) = 2.0f * zNear * zFar / deltaZ;
    // Makes w equal to -z, the distance in front of a viewer looking down negative z, and the
    // later division by w produces the perspective. Element (3, 3) stays zero from SetZero.
    Get(3, 2) = -1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    SetZero();
    // Each pair of bounds must differ, as the extents are divisors. Each axis is scaled by 2 /
    // extent and shifted so its middle lands on 0: left 0 and right 4 give 0.5x - 1, taking 0 to
    // -1 and 4 to 1. The z scale is negated because visible points have negative z, so z = -zNear
    // maps to -1 and z = -zFar to 1.
    float deltaX = right - left;
    float deltaY = top - bottom;
    float deltaZ = zFar - zNear;
    Get(0, 0) = 2.0f / deltaX;
    Get(0, 3) = -(right + left) / deltaX;
    Get(1, 1) = 2.0f / deltaY;
    Get(1, 3) = -(top + bottom) / deltaY;
    Get(2, 2) = -2.0f / deltaZ;
    Get(2, 3) = -(zFar + zNear) / deltaZ;
    Get(3, 3) = 1.0f;
    return *this;
}

// ---------------------------------------------------------------------------
// In-place operations and queries

Matrix4x4f& Matrix4x4f::operator*=(const Matrix4x4f& rhs)
{
#if VORNA_MATH_HAS_SSE
    if (CPUHasSSE)
    {
        // this is both an operand and the destination, which works because both product routines
        // finish the whole result before storing any of it.
        MultiplyMatrices4x4SSE(this, &rhs, this);
        return *this;
    }
#endif
    MultiplyMatrices4x4(this, &rhs, this);
    return *this;
}

Matrix4x4f& Matrix4x4f::Scale(const Vector3f& scale)
{
    // Row 3 is included, so the result equals the full product even when the last row is not (0,
    // 0, 0, 1), as with a projection. Column 3 is unchanged: the new scale applies to points
    // before the existing transform and does not move its origin.
    for (int r = 0; r < 4; ++r)
    {
        m_Data[r] *= scale.x;
        m_Data[4 + r] *= scale.y;
        m_Data[8 + r] *= scale.z;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::Translate(const Vector3f& t)
{
    // Only column 3 changes. t is measured along the matrix's current basis columns, so a matrix
    // scaled by 2 moves its origin by 2t. Row 3 takes part so that projections compose correctly
    // too.
    for (int r = 0; r < 4; ++r)
        m_Data[12 + r] += m_Data[r] * t.x + m_Data[4 + r] * t.y + m_Data[8 + r] * t.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    // c starts above the diagonal so that each pair is exchanged once; starting at 0 would swap
    // each pair twice and restore the original.
    for (int r = 0; r < 4; ++r)
        for (int c = r + 1; c < 4; ++c)
            std::swap(Get(r, c), Get(c, r));
    return *this;
}

void TransposeMatrix4x4(const Matrix4x4f* src, Matrix4x4f* dst)
{
    // Working on a copy leaves src untouched and lets dst be the same matrix.
    Matrix4x4f t = *src;
    *dst = t.Transpose();
}

bool Matrix4x4f::PerspectiveMultiplyPoint3(const Vector3f& p, Vector3f& out) const
{
    float w = m_Data[3] * p.x + m_Data[7] * p.y + m_Data[11] * p.z + m_Data[15];
    // The test is on the magnitude, so a negative w passes: with a matrix from SetPerspective, a
    // point behind the viewer still returns true with its x and y mirrored. A true result
    // therefore does not mean the point is in view.
    if (Abs(w) > 1.0e-7f)
    {
        out = MultiplyPoint3(p) * (1.0f / w);
        return true;
    }
    out = Vector3f::zero;
    return false;
}

double Matrix4x4f::GetDeterminant() const
{
    // Leibniz expansion: sign, then the column picked for rows 0..3.
    static const signed char kTerms[24][5] = {
        {1, 0, 1, 2, 3}, {-1, 0, 1, 3, 2}, {-1, 0, 2, 1, 3}, {1, 0, 2, 3, 1}, {1, 0, 3, 1, 2}, {-1, 0, 3, 2, 1},
        {-1, 1, 0, 2, 3}, {1, 1, 0, 3, 2}, {1, 1, 2, 0, 3}, {-1, 1, 2, 3, 0}, {-1, 1, 3, 0, 2}, {1, 1, 3, 2, 0},
        {1, 2, 0, 1, 3}, {-1, 2, 0, 3, 1}, {-1, 2, 1, 0, 3}, {1, 2, 1, 3, 0}, {1, 2, 3, 0, 1}, {-1, 2, 3, 1, 0},
        {-1, 3, 0, 1, 2}, {1, 3, 0, 2, 1}, {1, 3, 1, 0, 2}, {-1, 3, 1, 2, 0}, {-1, 3, 2, 0, 1}, {1, 3, 2, 1, 0},
    };
    // Products are accumulated as doubles, so four elements of 1e10 give 1e40, which a float could
    // not hold. As an example of a row of the table, {-1, 0, 1, 3, 2} contributes -(m00 * m11 *
    // m23 * m32).
    double det = 0.0;
    for (const signed char* term : kTerms)
    {
        double product = term[0];
        for (int r = 0; r < 4; ++r)
            product *= (double)Get(r, term[r + 1]);
        det += product;
    }
    return det;
}

bool Matrix4x4f::IsIdentity(float epsilon) const
{
    // Translation and the last row are tested as well as the 3x3 block, with the same absolute
    // tolerance for each.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (!CompareApproximately(Get(r, c), r == c ? 1.0f : 0.0f, epsilon))
                return false;
    return true;
}

bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon)
{
    for (int i = 0; i < 16; ++i)
        if (!CompareApproximately(a.m_Data[i], b.m_Data[i], epsilon))
            return false;
    return true;
}

// ---------------------------------------------------------------------------
// Products

void MultiplyMatrices4x4(const Matrix4x4f* lhs, const Matrix4x4f* rhs, Matrix4x4f* out)
{
    // The product is collected in a local array because writing straight into out would overwrite
    // elements that later sums still need when out is an operand.
    float result[16];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            result[r + 4 * c] = lhs->Get(r, 0) * rhs->Get(0, c) + lhs->Get(r, 1) * rhs->Get(1, c) +
                                lhs->Get(r, 2) * rhs->Get(2, c) + lhs->Get(r, 3) * rhs->Get(3, c);
    CopyMatrix4x4(result, out->m_Data);
}

#if VORNA_MATH_HAS_SSE
void MultiplyMatrices4x4SSE(const Matrix4x4f* lhs, const Matrix4x4f* rhs, Matrix4x4f* out)
{
    alignas(16) float a[16];
    alignas(16) float b[16];
    // Matrix4x4f guarantees only float alignment, so the operands are read with unaligned loads
    // and copied to aligned storage, from which the aligned loads below may read.
    for (int i = 0; i < 16; i += 4)
    {
        _mm_store_ps(a + i, _mm_loadu_ps(lhs->m_Data + i));
        _mm_store_ps(b + i, _mm_loadu_ps(rhs->m_Data + i));
    }
    __m128 a0 = _mm_load_ps(a), a1 = _mm_load_ps(a + 4), a2 = _mm_load_ps(a + 8), a3 = _mm_load_ps(a + 12);
    // Column c of the result is sum_k column_k(lhs) * rhs(k, c), added in the order k = 0..3
    // so each element rounds exactly as the scalar product does. All four columns are formed
    // before any is stored, so out may alias an operand.
    __m128 columns[4];
    for (int c = 0; c < 4; ++c)
    {
        // Each shuffle repeats one element k of this rhs column across all four lanes, so
        // multiplying by lhs column k handles four rows at once.
        __m128 bc = _mm_load_ps(b + 4 * c);
        __m128 sum = _mm_mul_ps(a0, _mm_shuffle_ps(bc, bc, _MM_SHUFFLE(0, 0, 0, 0)));
        sum = _mm_add_ps(sum, _mm_mul_ps(a1, _mm_shuffle_ps(bc, bc, _MM_SHUFFLE(1, 1, 1, 1))));
        sum = _mm_add_ps(sum, _mm_mul_ps(a2, _mm_shuffle_ps(bc, bc, _MM_SHUFFLE(2, 2, 2, 2))));
        sum = _mm_add_ps(sum, _mm_mul_ps(a3, _mm_shuffle_ps(bc, bc, _MM_SHUFFLE(3, 3, 3, 3))));
        columns[c] = sum;
    }
    for (int c = 0; c < 4; ++c)
        _mm_storeu_ps(out->m_Data + 4 * c, columns[c]);
}
#endif

void MultiplyMatrices3x4(const Matrix4x4f* lhs, const Matrix4x4f* rhs, Matrix4x4f* out)
{
    float result[16];
    for (int c = 0; c < 4; ++c)
    {
        for (int r = 0; r < 3; ++r)
        {
            // Row 3 of either operand is never read; it is taken to be (0, 0, 0, 1). A projection
            // matrix passed here would lose its last row, so those need MultiplyMatrices4x4.
            float sum = lhs->Get(r, 0) * rhs->Get(0, c) + lhs->Get(r, 1) * rhs->Get(1, c) + lhs->Get(r, 2) * rhs->Get(2, c);
            // The implied 1 at the bottom of rhs column 3 brings in the lhs translation; the
            // implied zeros under the other columns drop it.
            result[r + 4 * c] = c == 3 ? sum + lhs->Get(r, 3) : sum;
        }
        result[3 + 4 * c] = c == 3 ? 1.0f : 0.0f;
    }
    CopyMatrix4x4(result, out->m_Data);
}

void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count)
{
#if VORNA_MATH_HAS_SSE
    if (CPUHasSSE)
    {
        for (size_t i = 0; i < count; ++i)
        {
            // base * a[i] goes to a temporary, so the product is formed left to right and out[i]
            // is written only once both a[i] and b[i] have been used. Thus out may be the same
            // array as a or b, but must not contain base, which is read again for each i.
            Matrix4x4f temp;
            MultiplyMatrices4x4SSE(base, &a[i], &temp);
            MultiplyMatrices4x4SSE(&temp, &b[i], &out[i]);
        }
        return;
    }
#endif
    for (size_t i = 0; i < count; ++i)
    {
        Matrix4x4f temp;
        MultiplyMatrices4x4(base, &a[i], &temp);
        MultiplyMatrices4x4(&temp, &b[i], &out[i]);
    }
}

// ---------------------------------------------------------------------------
// Inverses

bool InvertAffineMatrix4x4(const float* src, float* dst)
{
    // Reads go through src until the result is complete in a local array, so src and dst may be
    // the same matrix. The last row of src is not read.
    auto m = [src](int r, int c) { return src[r + 4 * c]; };
    // Terms of each sign are summed apart so that cancellation happens in one final addition.
    const float terms[6] = {
        m(0, 0) * m(1, 1) * m(2, 2), m(1, 0) * m(2, 1) * m(0, 2), m(0, 1) * m(1, 2) * m(2, 0),
        -m(2, 0) * m(1, 1) * m(0, 2), -m(1, 0) * m(0, 1) * m(2, 2), -m(0, 0) * m(2, 1) * m(1, 2),
    };
    float positive = 0.0f, negative = 0.0f;
    for (float t : terms)
    {
        if (t >= 0.0f)
            positive += t;
        else
            negative += t;
    }
    float det = negative + positive;
    // The comparison is negated so that a NaN determinant also takes the failure path. The limit
    // corresponds to |det| of about 3.2e-13 and depends on scale: a uniform scale of 0.0001 has
    // det 1e-12 and passes, while 0.00001 has det 1e-15 and is rejected although it is
    // mathematically invertible.
    if (!(det * det >= 1e-25f))
    {
        for (int i = 0; i < 16; ++i)
            dst[i] = 0.0f;
        return false;
    }

    float inverse[16];
    auto out = [&inverse](int r, int c) -> float& { return inverse[r + 4 * c]; };
    // The 3x3 block is the transposed cofactor matrix divided by the determinant, which is why
    // out(1, 0) is built from the minor belonging to element (0, 1).
    out(0, 0) = (m(1, 1) * m(2, 2) - m(2, 1) * m(1, 2)) / det;
    out(1, 0) = -(m(1, 0) * m(2, 2) - m(2, 0) * m(1, 2)) / det;
    out(2, 0) = (m(1, 0) * m(2, 1) - m(2, 0) * m(1, 1)) / det;
    out(0, 1) = -(m(0, 1) * m(2, 2) - m(2, 1) * m(0, 2)) / det;
    out(1, 1) = (m(0, 0) * m(2, 2) - m(2, 0) * m(0, 2)) / det;
    out(2, 1) = -(m(0, 0) * m(2, 1) - m(2, 0) * m(0, 1)) / det;
    out(0, 2) = (m(0, 1) * m(1, 2) - m(1, 1) * m(0, 2)) / det;
    out(1, 2) = -(m(0, 0) * m(1, 2) - m(1, 0) * m(0, 2)) / det;
    out(2, 2) = (m(0, 0) * m(1, 1) - m(1, 0) * m(0, 1)) / det;
    for (int r = 0; r < 3; ++r)
    {
        // The inverse translation is -(R^-1 * t), so it must follow the nine block elements it
        // reads from out. For a scale of 2 and translation (4, 0, 0) it is -(0.5 * 4) = -2 in x.
        out(r, 3) = -(out(r, 0) * m(0, 3) + out(r, 1) * m(1, 3) + out(r, 2) * m(2, 3));
        out(3, r) = 0.0f;
    }
    out(3, 3) = 1.0f;
    CopyMatrix4x4(inverse, dst);
    return true;
}

bool InvertMatrix4x4Full(const float* src, float* dst)
{
    // Rows of [src | identity].
    float rows[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            rows[r][c] = src[r + 4 * c];
            rows[r][4 + c] = r == c ? 1.0f : 0.0f;
        }

    for (int k = 0; k < 4; ++k)
    {
        // Takes the largest remaining entry of column k as the pivot, which keeps every factor
        // below at magnitude 1 or less and limits rounding growth. It also gets past a zero on the
        // diagonal of an invertible matrix.
        int pivot = k;
        for (int r = k + 1; r < 4; ++r)
            if (Abs(rows[r][k]) > Abs(rows[pivot][k]))
                pivot = r;
        // Whole eight-element rows are exchanged, so the right half records the swap and no
        // reordering is needed at the end.
        if (pivot != k)
            for (int c = 0; c < 8; ++c)
                std::swap(rows[k][c], rows[pivot][c]);
        // After the swap a zero here means the rest of column k is zero as well, so no pivot
        // exists. Only an exact zero is refused; a nearly singular matrix succeeds with very large
        // elements, unlike the threshold in InvertAffineMatrix4x4.
        if (rows[k][k] == 0.0f)
        {
            for (int i = 0; i < 16; ++i)
                dst[i] = 0.0f;
            return false;
        }
        for (int r = k + 1; r < 4; ++r)
        {
            float factor = rows[r][k] / rows[k][k];
            // Entries left of column k are already zero from earlier passes, so the subtraction
            // can start at k.
            for (int c = k; c < 8; ++c)
                rows[r][c] -= factor * rows[k][c];
        }
    }

    // The left half is now upper triangular. Working from the last row up, each row is divided by
    // its pivot and then cleared from the rows above, which turns the left half into the identity
    // and the right half into the inverse.
    for (int k = 3; k >= 0; --k)
    {
        float inversePivot = 1.0f / rows[k][k];
        for (int c = k; c < 8; ++c)
            rows[k][c] *= inversePivot;
        for (int r = 0; r < k; ++r)
        {
            // Saved before the inner loop, whose first step at c = k overwrites this element.
            float factor = rows[r][k];
            for (int c = k; c < 8; ++c)
                rows[r][c] -= factor * rows[k][c];
        }
    }

    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            dst[r + 4 * c] = rows[r][4 + c];
    return true;
}

int ClassifyMatrixScale(const Matrix4x4f& m, float& scale, float epsilon)
{
    // Only column lengths are measured, so shear and mirroring go unnoticed: a reflection with
    // unit columns is classified as 0.
    float lx = Magnitude(Vector3f(m.m_Data + 0));
    float ly = Magnitude(Vector3f(m.m_Data + 4));
    float lz = Magnitude(Vector3f(m.m_Data + 8));
    float minLength = std::min(lx, std::min(ly, lz));
    float maxLength = std::max(lx, std::max(ly, lz));
    // Set before the returns, so a caller reads 1 for results 0 and 2 and a different factor only
    // for result 1.
    scale = 1.0f;
    if (minLength >= 1.0f - epsilon && maxLength <= 1.0f + epsilon)
        return 0;
    // Guards the division below against a collapsed axis.
    if (minLength == 0.0f)
        return 2;
    // The ratio makes this tolerance relative to size. Lengths 2, 2, 2 give ratio 1, scale 2 and
    // result 1; lengths 1, 1, 2 give ratio 2 and result 2.
    if (maxLength / minLength < 1.0f + epsilon)
    {
        scale = minLength;
        return 1;
    }
    return 2;
}

// ---------------------------------------------------------------------------
// Point arrays

namespace
{
inline const Vector3f& StridedAt(const Vector3f* base, size_t stride, size_t i)
{
    // The offset is computed on a char pointer because the stride counts bytes; this lets a vector
    // be picked out of a larger vertex record.
    return *reinterpret_cast<const Vector3f*>(reinterpret_cast<const char*>(base) + i * stride);
}
inline Vector3f& StridedAt(Vector3f* base, size_t stride, size_t i)
{
    return *reinterpret_cast<Vector3f*>(reinterpret_cast<char*>(base) + i * stride);
}

#if VORNA_MATH_HAS_SSE
// Column-wise transform of broadcast components; the additions run in the scalar order
// ((c0*x + c1*y) + c2*z) + c3, so the results match MultiplyPoint3 bit for bit.
struct SSEColumns
{
    __m128 c0, c1, c2, c3;
    SSEColumns(const Matrix4x4f& m, bool translate)
    {
        c0 = _mm_loadu_ps(m.m_Data);
        c1 = _mm_loadu_ps(m.m_Data + 4);
        c2 = _mm_loadu_ps(m.m_Data + 8);
        c3 = translate ? _mm_loadu_ps(m.m_Data + 12) : _mm_setzero_ps();
    }
    __m128 Apply(__m128 x, __m128 y, __m128 z, bool translate) const
    {
        __m128 r = _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, x), _mm_mul_ps(c1, y)), _mm_mul_ps(c2, z));
        // Without translation the addition is skipped instead of adding the zero column, because
        // -0 + 0 is +0 and the result would then differ in sign from MultiplyVector3.
        return translate ? _mm_add_ps(r, c3) : r;
    }
};

#define VORNA_SPLAT(v, i) _mm_shuffle_ps(v, v, _MM_SHUFFLE(i, i, i, i))

template<bool kTranslate>
void TransformPackedSSE(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count)
{
    SSEColumns cols(m, kTranslate);
    const float* src = reinterpret_cast<const float*>(in);
    float* dst = reinterpret_cast<float*>(out);
    // Only full groups of four use the block loop, so loads and stores stay within the arrays. For
    // count 10, two blocks cover points 0-7 and the tail loop handles 8 and 9.
    size_t blocks = count / 4;
    for (size_t b = 0; b < blocks; ++b, src += 12, dst += 12)
    {
        // Four packed points are three vectors: (x0 y0 z0 x1) (y1 z1 x2 y2) (z2 x3 y3 z3).
        __m128 i0 = _mm_loadu_ps(src), i1 = _mm_loadu_ps(src + 4), i2 = _mm_loadu_ps(src + 8);
        __m128 r0 = cols.Apply(VORNA_SPLAT(i0, 0), VORNA_SPLAT(i0, 1), VORNA_SPLAT(i0, 2), kTranslate);
        __m128 r1 = cols.Apply(VORNA_SPLAT(i0, 3), VORNA_SPLAT(i1, 0), VORNA_SPLAT(i1, 1), kTranslate);
        __m128 r2 = cols.Apply(VORNA_SPLAT(i1, 2), VORNA_SPLAT(i1, 3), VORNA_SPLAT(i2, 0), kTranslate);
        __m128 r3 = cols.Apply(VORNA_SPLAT(i2, 1), VORNA_SPLAT(i2, 2), VORNA_SPLAT(i2, 3), kTranslate);
        // The fourth lane of each result has to be dropped while repacking. t0 is (z0 z0 x1 x1)
        // and t2 is (z2 z2 x3 x3); the three stores then write (x0 y0 z0 x1), (y1 z1 x2 y2) and
        // (z2 x3 y3 z3).
        __m128 t0 = _mm_shuffle_ps(r0, r1, _MM_SHUFFLE(0, 0, 2, 2));
        __m128 t2 = _mm_shuffle_ps(r2, r3, _MM_SHUFFLE(0, 0, 2, 2));
        _mm_storeu_ps(dst, _mm_shuffle_ps(r0, t0, _MM_SHUFFLE(2, 0, 1, 0)));
        _mm_storeu_ps(dst + 4, _mm_shuffle_ps(r1, r2, _MM_SHUFFLE(1, 0, 2, 1)));
        _mm_storeu_ps(dst + 8, _mm_shuffle_ps(t2, r3, _MM_SHUFFLE(2, 1, 2, 0)));
    }
    for (size_t i = blocks * 4; i < count; ++i)
        out[i] = kTranslate ? m.MultiplyPoint3(in[i]) : m.MultiplyVector3(in[i]);
}

template<bool kTranslate>
void TransformStridedSSE(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride, size_t count)
{
    SSEColumns cols(m, kTranslate);
    for (size_t i = 0; i < count; ++i)
    {
        const Vector3f& p = StridedAt(in, inStride, i);
        __m128 r = cols.Apply(_mm_set1_ps(p.x), _mm_set1_ps(p.y), _mm_set1_ps(p.z), kTranslate);
        Vector3f& o = StridedAt(out, outStride, i);
        // Stores x and y, and the next line moves z to the lowest lane and stores it alone.
        // Exactly twelve bytes are written; a four-lane store would overwrite whatever follows the
        // vector in an interleaved record.
        _mm_storel_pi(reinterpret_cast<__m64*>(&o.x), r);
        _mm_store_ss(&o.z, _mm_movehl_ps(r, r));
    }
}
#undef VORNA_SPLAT
#endif

template<bool kTranslate>
void TransformStridedScalar(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride, size_t count)
{
    size_t i = 0;
    // Written as i + 4 <= count because count - 4 would wrap around for counts below 4. With count
    // 6, one pass handles points 0-3 and the loop below handles 4 and 5.
    for (; i + 4 <= count; i += 4)
    {
        Vector3f p0 = StridedAt(in, inStride, i), p1 = StridedAt(in, inStride, i + 1);
        Vector3f p2 = StridedAt(in, inStride, i + 2), p3 = StridedAt(in, inStride, i + 3);
        StridedAt(out, outStride, i) = kTranslate ? m.MultiplyPoint3(p0) : m.MultiplyVector3(p0);
        StridedAt(out, outStride, i + 1) = kTranslate ? m.MultiplyPoint3(p1) : m.MultiplyVector3(p1);
        StridedAt(out, outStride, i + 2) = kTranslate ? m.MultiplyPoint3(p2) : m.MultiplyVector3(p2);
        StridedAt(out, outStride, i + 3) = kTranslate ? m.MultiplyPoint3(p3) : m.MultiplyVector3(p3);
    }
    for (; i < count; ++i)
    {
        const Vector3f& p = StridedAt(in, inStride, i);
        StridedAt(out, outStride, i) = kTranslate ? m.MultiplyPoint3(p) : m.MultiplyVector3(p);
    }
}

template<bool kTranslate>
void TransformPacked(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count)
{
#if VORNA_MATH_HAS_SSE
    TransformPackedSSE<kTranslate>(m, in, out, count);
#else
    TransformStridedScalar<kTranslate>(m, in, sizeof(Vector3f), out, sizeof(Vector3f), count);
#endif
}

template<bool kTranslate>
void TransformStrided(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride, size_t count)
{
#if VORNA_MATH_HAS_SSE
    TransformStridedSSE<kTranslate>(m, in, inStride, out, outStride, count);
#else
    TransformStridedScalar<kTranslate>(m, in, inStride, out, outStride, count);
#endif
}
} // namespace

void TransformPoints3x4Packed(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count)
{
    TransformPacked<true>(m, in, out, count);
}

void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride, size_t count)
{
    TransformStrided<true>(m, in, inStride, out, outStride, count);
}

void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count)
{
    // The false argument leaves out translation, as suits directions. Results are not
    // renormalised, so a scaled matrix changes their length.
    TransformPacked<false>(m, in, out, count);
}

void TransformPoints3x3Strided(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride, size_t count)
{
    TransformStrided<false>(m, in, inStride, out, outStride, count);
}

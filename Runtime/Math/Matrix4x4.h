#pragma once
// 4x4 float matrix, column-major: element (row r, column c) is stored at r + 4c. Columns
// 0-2 hold the basis vectors, column 3 the translation; points are column vectors.
//
// Products have a scalar and an SSE implementation. The SSE one is used unless the build
// defines VORNA_SCALAR_MATH (or the processor lacks SSE); both give the same results.
#include <cstddef>
#include "Runtime/Math/Vector3.h"

class Matrix3x3f;
struct Quaternionf;

#if !defined(VORNA_SCALAR_MATH) && (defined(__SSE__) || defined(__x86_64__))
#define VORNA_MATH_HAS_SSE 1
#endif

class Matrix4x4f
{
public:
    float m_Data[16];

    Matrix4x4f() { SetIdentity(); }
    // Sixteen floats in storage order.
    explicit Matrix4x4f(const float* data);
    // The 3x3 in the upper-left block, zero translation, last row (0, 0, 0, 1).
    explicit Matrix4x4f(const Matrix3x3f& other);

    float& Get(int row, int column) { return m_Data[row + column * 4]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 4]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Matrix4x4f& SetIdentity();
    Matrix4x4f& SetZero();
    Matrix4x4f& SetScale(const Vector3f& scale);
    Matrix4x4f& SetTranslate(const Vector3f& translation);
    Matrix4x4f& SetBasisRows(const Vector3f& a, const Vector3f& b, const Vector3f& c);
    Matrix4x4f& SetBasisColumnsAndPosition(const Vector3f& position, const Vector3f& a, const Vector3f& b, const Vector3f& c);
    Matrix4x4f& SetTR(const Vector3f& position, const Quaternionf& q);
    Matrix4x4f& SetTRS(const Vector3f& position, const Quaternionf& q, const Vector3f& scale);
    // The inverse of SetTR(position, q) for a unit q.
    Matrix4x4f& SetTRInverse(const Vector3f& position, const Quaternionf& q);
    // Right-handed perspective projection to the [-1, 1] clip cube.
    Matrix4x4f& SetPerspective(float fieldOfViewDegrees, float aspect, float zNear, float zFar);
    Matrix4x4f& SetPerspectiveCotan(float cotangent, float zNear, float zFar);
    Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar);

    // this = this * rhs.
    Matrix4x4f& operator*=(const Matrix4x4f& rhs);
    // this = this * diag(s.x, s.y, s.z, 1).
    Matrix4x4f& Scale(const Vector3f& scale);
    // this = this * translation(t).
    Matrix4x4f& Translate(const Vector3f& translation);
    Matrix4x4f& Transpose();

    Vector3f GetPosition() const { return Vector3f(m_Data[12], m_Data[13], m_Data[14]); }

    // Upper three rows applied to (p, 1).
    Vector3f MultiplyPoint3(const Vector3f& p) const
    {
        return Vector3f(m_Data[0] * p.x + m_Data[4] * p.y + m_Data[8] * p.z + m_Data[12],
                        m_Data[1] * p.x + m_Data[5] * p.y + m_Data[9] * p.z + m_Data[13],
                        m_Data[2] * p.x + m_Data[6] * p.y + m_Data[10] * p.z + m_Data[14]);
    }
    // Upper-left 3x3 applied to v.
    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z,
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z,
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z);
    }
    // Projects p with the division by w; when |w| <= 1e-7 gives (0, 0, 0) and false.
    bool PerspectiveMultiplyPoint3(const Vector3f& p, Vector3f& out) const;

    // The 24-term determinant, evaluated in double precision.
    double GetDeterminant() const;
    // True when every element is within epsilon (strictly) of the identity's.
    bool IsIdentity(float epsilon = Vector3f::epsilon) const;

    // Serialized as "Matrix4x4f": sixteen floats "e00", "e01" ... "e33" in row-major order,
    // field "eRC" holding element (R, C), storage index R + 4C. The transfer templates are instantiated
    // for every transfer function by the serialization library.
    static const char* GetTypeString() { return "Matrix4x4f"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The 4x4 identity; constant-initialised, so static initialisers of any file may read it.
    static const Matrix4x4f identity;

private:
    struct IdentityTag
    {
    };
    constexpr explicit Matrix4x4f(IdentityTag) : m_Data{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}
};

constexpr Matrix4x4f Matrix4x4f::identity{Matrix4x4f::IdentityTag()};

bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon = Vector3f::epsilon);

inline void CopyMatrix4x4(const float* src, float* dst)
{
    for (int i = 0; i < 16; ++i)
        dst[i] = src[i];
}
void TransposeMatrix4x4(const Matrix4x4f* src, Matrix4x4f* dst);
// dst = the transpose of src (16 floats each, not aliasing).
inline void TransposeMatrix4x4(const float* src, float* dst)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            dst[r * 4 + c] = src[c * 4 + r];
}
// Scales the upper 3 x 3 part of a column-major matrix.
inline void ScaleMatrixUpper3x3(float* matrix, float scale)
{
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            matrix[column * 4 + row] *= scale;
}

// out = lhs * rhs; out may alias either operand.
void MultiplyMatrices4x4(const Matrix4x4f* lhs, const Matrix4x4f* rhs, Matrix4x4f* out);
#if VORNA_MATH_HAS_SSE
// The same product with packed arithmetic on 16-byte-aligned copies of the operands.
void MultiplyMatrices4x4SSE(const Matrix4x4f* lhs, const Matrix4x4f* rhs, Matrix4x4f* out);
#endif
// Product of two affine matrices from their upper three rows; out's last row is (0, 0, 0, 1).
void MultiplyMatrices3x4(const Matrix4x4f* lhs, const Matrix4x4f* rhs, Matrix4x4f* out);
// out[i] = base * a[i] * b[i].
void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count);

// Inverse of a matrix whose last row is (0, 0, 0, 1). When det^2 < 1e-25, dst is all
// zeros and the result false. src and dst are sixteen floats in storage order.
bool InvertAffineMatrix4x4(const float* src, float* dst);
// General inverse by Gauss-Jordan elimination with partial pivoting; a singular matrix gives
// all zeros and false.
bool InvertMatrix4x4Full(const float* src, float* dst);

// 0 when the basis vectors have unit length (within epsilon), 1 for a uniform scale (returned
// in scale), 2 for a non-uniform or degenerate scale.
int ClassifyMatrixScale(const Matrix4x4f& m, float& scale, float epsilon = 0.0001f);

// Point-array transforms; strides are in bytes and out never aliases in. The results are
// the same as MultiplyPoint3 / MultiplyVector3 one point at a time.
void TransformPoints3x4Packed(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count);
void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride, size_t count);
void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count);
void TransformPoints3x3Strided(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride, size_t count);

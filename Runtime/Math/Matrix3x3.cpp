/*
 * Builds 3x3 rotation and scale matrices, inverts them through the 4x4 routine, and converts
 * rotations to Euler angles. The rotations act on column vectors, so LookRotationToMatrix stores
 * its axes as columns, whereas SetBasisRows stores the given vectors as rows. Angles are in
 * radians. Functions that can fail or meet a degenerate case report it through their bool result,
 * and what the output then holds differs between them.
 */
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"

Matrix3x3f::Matrix3x3f(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21, float m22)
{
    Get(0, 0) = m00; Get(0, 1) = m01; Get(0, 2) = m02;
    Get(1, 0) = m10; Get(1, 1) = m11; Get(1, 2) = m12;
    Get(2, 0) = m20; Get(2, 1) = m21; Get(2, 2) = m22;
}

Matrix3x3f::Matrix3x3f(const Matrix4x4f& other)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) = other.Get(r, c);
}

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    SetZero();
    m_Data[0] = m_Data[4] = m_Data[8] = 1.0f;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetZero()
{
    for (float& f : m_Data)
        f = 0.0f;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetScale(const Vector3f& scale)
{
    SetZero();
    m_Data[0] = scale.x;
    m_Data[4] = scale.y;
    m_Data[8] = scale.z;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetBasisRows(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    for (int i = 0; i < 3; ++i)
    {
        Get(0, i) = a[i];
        Get(1, i) = b[i];
        Get(2, i) = c[i];
    }
    return *this;
}

// The axis must have unit length, as it is not normalised here. A quarter turn about z has s = 1
// and c = 0, so Get(1, 0) = 1 and Get(0, 1) = -1: x turns to y.
Matrix3x3f& Matrix3x3f::SetAxisAngle(const Vector3f& axis, float angle)
{
    float s = std::sin(angle);
    float c = std::cos(angle);
    float t = 1.0f - c;
    float x = axis.x, y = axis.y, z = axis.z;
    Get(0, 0) = c + t * x * x;
    Get(1, 0) = t * x * y + s * z;
    Get(2, 0) = t * x * z - s * y;
    Get(0, 1) = t * x * y - s * z;
    Get(1, 1) = c + t * y * y;
    Get(2, 1) = t * y * z + s * x;
    Get(0, 2) = t * x * z + s * y;
    Get(1, 2) = t * y * z - s * x;
    Get(2, 2) = c + t * z * z;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetFromToRotation(const Vector3f& from, const Vector3f& to)
{
    FromToRotationMatrix(from, to, *this);
    return *this;
}

Matrix3x3f& Matrix3x3f::operator*=(const Matrix3x3f& rhs)
{
    // Every element of a result row needs all three old elements of that row, so the left operand
    // is read from a copy.
    Matrix3x3f lhs = *this;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            Get(r, c) = lhs.Get(r, 0) * rhs.Get(0, c) + lhs.Get(r, 1) * rhs.Get(1, c) + lhs.Get(r, 2) * rhs.Get(2, c);
    return *this;
}

bool Matrix3x3f::Invert()
{
    Matrix4x4f m(*this);
    Matrix4x4f inverse;
    // The result is assigned even when the inversion fails, so the old matrix is lost either way
    // and callers must look at the return value.
    bool success = InvertMatrix4x4Full(m.GetPtr(), inverse.GetPtr());
    *this = Matrix3x3f(inverse);
    return success;
}

bool Matrix3x3f::InvertTranspose()
{
    bool success = Invert();
    Transpose();
    return success;
}

void Matrix3x3f::Transpose()
{
    std::swap(Get(0, 1), Get(1, 0));
    std::swap(Get(0, 2), Get(2, 0));
    std::swap(Get(1, 2), Get(2, 1));
}

void FromToRotationMatrix(const Vector3f& from, const Vector3f& to, Matrix3x3f& out)
{
    // Both vectors must be unit length for this to be the cosine of the angle between them. The
    // two early exits keep the division by Dot(v, v) below away from zero, since the cross product
    // vanishes for parallel and opposite vectors.
    float e = Dot(from, to);
    if (e > 0.999999f)
    {
        out.SetIdentity();
        return;
    }
    if (e < -0.999999f)
    {
        // Half-turn about an axis perpendicular to from.
        Vector3f left(0.0f, from.z, -from.y);
        // The first candidate vanishes when from lies along x; the second is then usable.
        if (Dot(left, left) < 1e-6f)
            left = Vector3f(-from.z, 0.0f, from.x);
        left = Normalize(left);
        Vector3f up = Cross(left, from);
        // In the frame of from, up and left this negates from and left and keeps up, so up is the
        // axis. For from = (1, 0, 0), left is (0, 0, 1), up is (0, 1, 0) and the diagonal is -1,
        // 1, -1.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                out.Get(r, c) = -from[r] * from[c] + up[r] * up[c] - left[r] * left[c];
        return;
    }
    Vector3f v = Cross(from, to);
    // For unit vectors this equals 1 / (1 + e). Turning x to y gives e = 0, v = (0, 0, 1) and h =
    // 1, a quarter turn about z.
    float h = (1.0f - e) / Dot(v, v);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.Get(r, c) = h * v[r] * v[c] + (r == c ? e : 0.0f);
    out.Get(1, 0) += v.z;
    out.Get(0, 1) -= v.z;
    out.Get(2, 0) -= v.y;
    out.Get(0, 2) += v.y;
    out.Get(2, 1) += v.x;
    out.Get(1, 2) -= v.x;
}

bool LookRotationToMatrix(const Vector3f& view, const Vector3f& up, Matrix3x3f* m)
{
    float viewLength = Magnitude(view);
    if (viewLength < Vector3f::epsilon)
    {
        m->SetIdentity();
        return false;
    }
    Vector3f z = view / viewLength;
    Vector3f x = Cross(up, z);
    float xLength = Magnitude(x);
    // Reached when up is zero or parallel to the view, which leaves the roll undefined.
    if (xLength < Vector3f::epsilon)
    {
        m->SetIdentity();
        return false;
    }
    x /= xLength;
    Vector3f y = Cross(z, x);
    // Also stops NaN input, which passes both length tests above. Unlike those exits, this one
    // leaves *m as it was.
    if (!CompareApproximately(SqrMagnitude(y), 1.0f, 1e-6f))
        return false;
    for (int r = 0; r < 3; ++r)
    {
        m->Get(r, 0) = x[r];
        m->Get(r, 1) = y[r];
        m->Get(r, 2) = z[r];
    }
    return true;
}

static float MakePositive(float angle)
{
    const float kTwoPi = 6.2831855f;
    // Slightly negative angles stay as they are, so rounding noise around 0 does not jump to
    // nearly a full turn. One added turn is enough for the -pi to pi that MatrixToEuler passes in:
    // -pi/2 becomes about 4.712.
    if (angle < -0.0001f)
        return angle + kTwoPi;
    if (angle > 6.2830853f)
        return angle - kTwoPi;
    return angle;
}

bool MatrixToEuler(const Matrix3x3f& m, Vector3f& v)
{
    const double kPoleThreshold = 0.999f; // a float constant compared in double precision
    double m12 = m.Get(1, 2);
    bool regular = false;
    // The angles describe a turn about z, then x, then y, where element (1, 2) is -sin(x). From
    // about 87.4 degrees of x on, y and z turn about nearly the same axis, so the other branches
    // snap x to a quarter turn, set z to 0 and put the combined turn into y.
    if (m12 < kPoleThreshold && m12 > -kPoleThreshold)
    {
        v.x = Asin(-m.Get(1, 2));
        v.y = Atan2(m.Get(0, 2), m.Get(2, 2));
        v.z = Atan2(m.Get(1, 0), m.Get(1, 1));
        regular = true;
    }
    else if (m12 <= -kPoleThreshold)
    {
        v.x = kPI * 0.5f;
        v.y = Atan2(m.Get(0, 1), m.Get(0, 0));
        v.z = 0.0f;
    }
    else
    {
        v.x = -kPI * 0.5f;
        v.y = Atan2(-m.Get(0, 1), m.Get(0, 0));
        v.z = 0.0f;
    }
    v.x = MakePositive(v.x);
    v.y = MakePositive(v.y);
    v.z = MakePositive(v.z);
    return regular;
}

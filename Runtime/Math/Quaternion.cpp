/*
 * Interpolates rotations and converts them between quaternions, matrices and Euler angles. The 3x3
 * matrix is the hub: Euler extraction, vector rotation, from-to and look rotations all build or
 * read one, so sign and index conventions must agree between RotationTerms and MatrixToQuaternion.
 * The functions keep no state, and the conversions out of a quaternion expect unit length because
 * they don't normalise it.
 */
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"

Quaternionf LerpQuaternion(const Quaternionf& a, const Quaternionf& b, float t)
{
    Quaternionf r;
    // q and -q are the same rotation, so a negative dot means b's negation is the nearer one and
    // the blend goes there instead.
    if (Dot(a, b) < 0.0f)
        r = a + t * (-b - a);
    else
        r = a + t * (b - a);
    return NormalizeQuaternion(r);
}

Quaternionf Slerp(const Quaternionf& a, const Quaternionf& b, float t)
{
    float c = Dot(a, b);
    Quaternionf target = b;
    if (c < 0.0f)
    {
        target = -b;
        c = -c;
    }
    // Near c = 1 the sine of theta goes to 0 and the division below would lose precision or divide
    // by zero. The target is already flipped, so the linear path keeps the same arc.
    if (c >= 0.95f)
        return LerpQuaternion(a, target, t);
    float theta = Acos(c);
    float sinA = std::sin(theta * (1.0f - t));
    float sinB = std::sin(t * theta);
    return (sinA * a + sinB * target) / std::sin(theta);
}

namespace
{
// Holds the doubled products that the matrix elements are sums of. For a quarter turn about z, z =
// w = 0.7071, so zz = wz = 1. Element (0, 0) becomes 0 and (1, 0) becomes 1, which takes the x
// axis to y.
struct RotationTerms
{
    float xx, yy, zz, xy, xz, yz, wx, wy, wz;
    explicit RotationTerms(const Quaternionf& q)
    {
        float x2 = q.x + q.x, y2 = q.y + q.y, z2 = q.z + q.z;
        xx = q.x * x2; yy = q.y * y2; zz = q.z * z2;
        xy = q.x * y2; xz = q.x * z2; yz = q.y * z2;
        wx = q.w * x2; wy = q.w * y2; wz = q.w * z2;
    }
    // Element (r, c) of the rotation matrix into out(r, c).
    template<class Setter>
    void Write(Setter out) const
    {
        out(0, 0, 1.0f - (yy + zz)); out(1, 0, xy + wz); out(2, 0, xz - wy);
        out(0, 1, xy - wz); out(1, 1, 1.0f - (xx + zz)); out(2, 1, yz + wx);
        out(0, 2, xz + wy); out(1, 2, yz - wx); out(2, 2, 1.0f - (xx + yy));
    }
};
} // namespace

void QuaternionToMatrix3x3(const Quaternionf& q, Matrix3x3f& m)
{
    RotationTerms(q).Write([&m](int r, int c, float v) { m.Get(r, c) = v; });
}

void QuaternionToMatrix4x4(const Quaternionf& q, Matrix4x4f& m)
{
    // Write fills just the upper 3x3 block, so the remaining row and column must come from the
    // identity.
    m.SetIdentity();
    RotationTerms(q).Write([&m](int r, int c, float v) { m.Get(r, c) = v; });
}

void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& q)
{
    float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    // For a rotation matrix the trace is 4w² - 1, so a positive trace means |w| > 0.5 and root,
    // which is 2|w|, is a good divisor.
    if (trace > 0.0f)
    {
        float root = Sqrt(trace + 1.0f);
        q.w = 0.5f * root;
        float s = 0.5f / root;
        q.x = (m.Get(2, 1) - m.Get(1, 2)) * s;
        q.y = (m.Get(0, 2) - m.Get(2, 0)) * s;
        q.z = (m.Get(1, 0) - m.Get(0, 1)) * s;
    }
    else
    {
        static const int kNext[3] = {1, 2, 0};
        int i = m.Get(1, 1) > m.Get(0, 0) ? 1 : 0;
        // With w small, the largest diagonal element marks the largest of x, y and z. Dividing by
        // that one keeps root at 1 or more for a rotation matrix. A half turn about x has diagonal
        // (1, -1, -1), so i = 0, root = 2 and q.x = 1.
        if (m.Get(2, 2) > m.Get(i, i))
            i = 2;
        int j = kNext[i];
        int k = kNext[j];
        float root = Sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0f);
        q[i] = 0.5f * root;
        float s = 0.5f / root;
        q.w = (m.Get(k, j) - m.Get(j, k)) * s;
        q[j] = (m.Get(j, i) + m.Get(i, j)) * s;
        q[k] = (m.Get(k, i) + m.Get(i, k)) * s;
    }
    // Removes the length error left by rounding or by a matrix that is slightly off orthonormal.
    q = NormalizeQuaternion(q);
}

Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v)
{
    Matrix3x3f m;
    QuaternionToMatrix3x3(q, m);
    return m.MultiplyPoint3(v);
}

Vector3f QuaternionToEuler(const Quaternionf& q)
{
    Matrix3x3f m;
    QuaternionToMatrix3x3(q, m);
    Vector3f euler = Vector3f::zero;
    MatrixToEuler(m, euler);
    return euler;
}

Quaternionf EulerToQuaternion(const Vector3f& euler)
{
    // A quaternion stores the sine and cosine of half its angle: 90 degrees about y gives y = w =
    // 0.7071.
    Vector3f half = euler * 0.5f;
    Quaternionf qX(std::sin(half.x), 0.0f, 0.0f, std::cos(half.x));
    Quaternionf qY(0.0f, std::sin(half.y), 0.0f, std::cos(half.y));
    Quaternionf qZ(0.0f, 0.0f, std::sin(half.z), std::cos(half.z));
    return (qY * qX) * qZ;
}

Quaternionf FromToQuaternion(const Vector3f& from, const Vector3f& to)
{
    float fromLength = Magnitude(from);
    float toLength = Magnitude(to);
    if (fromLength < Vector3f::epsilon || toLength < Vector3f::epsilon)
        return Quaternionf::identity();
    Matrix3x3f m;
    m.SetFromToRotation(from / fromLength, to / toLength);
    Quaternionf q;
    MatrixToQuaternion(m, q);
    return q;
}

bool LookRotationToQuaternion(const Vector3f& view, const Vector3f& up, Quaternionf* q)
{
    Matrix3x3f m;
    // Leaves before q is written, so the caller's old value survives a failure.
    if (!LookRotationToMatrix(view, up, &m))
        return false;
    MatrixToQuaternion(m, *q);
    return true;
}

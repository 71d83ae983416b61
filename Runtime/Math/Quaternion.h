#pragma once
// Rotation quaternion (x, y, z vector part, w scalar part) and its conversions to and
// from matrices and Euler angles (radians: Z, then X, then Y about fixed axes).
#include "Runtime/Math/Vector3.h"

class Matrix3x3f;
class Matrix4x4f;

struct Quaternionf
{
    float x, y, z, w;

    Quaternionf() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
    Quaternionf(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    static Quaternionf identity() { return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f); }

    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    bool operator==(const Quaternionf& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const Quaternionf& q) const { return !(*this == q); }

    // this = this * rhs.
    Quaternionf& operator*=(const Quaternionf& rhs);
    Quaternionf& operator/=(float s) { x /= s; y /= s; z /= s; w /= s; return *this; }

    // Serialized as "Quaternionf": "x", "y", "z", "w" (floats), node flag kMetaFlowStyle. The transfer templates are instantiated
    // for every transfer function by the serialization library.
    static const char* GetTypeString() { return "Quaternionf"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

inline Quaternionf operator+(const Quaternionf& a, const Quaternionf& b) { return Quaternionf(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
inline Quaternionf operator-(const Quaternionf& a, const Quaternionf& b) { return Quaternionf(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
inline Quaternionf operator-(const Quaternionf& q) { return Quaternionf(-q.x, -q.y, -q.z, -q.w); }
inline Quaternionf operator*(float s, const Quaternionf& q) { return Quaternionf(q.x * s, q.y * s, q.z * s, q.w * s); }
inline Quaternionf operator*(const Quaternionf& q, float s) { return Quaternionf(q.x * s, q.y * s, q.z * s, q.w * s); }
inline Quaternionf operator/(const Quaternionf& q, float s) { return Quaternionf(q.x / s, q.y / s, q.z / s, q.w / s); }

// The Hamilton product a * b (rotate by b, then by a).
inline Quaternionf operator*(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                       a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                       a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
                       a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}
inline Quaternionf& Quaternionf::operator*=(const Quaternionf& rhs) { return *this = *this * rhs; }

inline float Dot(const Quaternionf& a, const Quaternionf& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline float Magnitude(const Quaternionf& q) { return Sqrt(Dot(q, q)); }
inline Quaternionf Conjugate(const Quaternionf& q) { return Quaternionf(-q.x, -q.y, -q.z, q.w); }

// q / |q| with no test for zero.
inline Quaternionf NormalizeQuaternion(const Quaternionf& q) { return q / Magnitude(q); }
// The identity when |q| < 0.00001, else q / |q|.
inline Quaternionf NormalizeSafe(const Quaternionf& q)
{
    float mag = Magnitude(q);
    if (mag < Vector3f::epsilon)
        return Quaternionf::identity();
    return q / mag;
}

// Normalised linear interpolation along the shorter arc.
Quaternionf LerpQuaternion(const Quaternionf& a, const Quaternionf& b, float t);
// Spherical interpolation along the shorter arc (linear above a cosine of 0.95).
Quaternionf Slerp(const Quaternionf& a, const Quaternionf& b, float t);

// Rotation matrices of q (not normalised first); the 4x4 has zero translation.
void QuaternionToMatrix3x3(const Quaternionf& q, Matrix3x3f& m);
void QuaternionToMatrix4x4(const Quaternionf& q, Matrix4x4f& m);
// The unit quaternion of a rotation matrix.
void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& q);

// v rotated by q, through the rotation matrix of q.
Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v);

// Euler angles in radians, each in [-0.0001, 2pi - 0.0001].
Vector3f QuaternionToEuler(const Quaternionf& q);
// (qY * qX) * qZ from the half angles of euler (radians).
Quaternionf EulerToQuaternion(const Vector3f& euler);

// The shortest rotation taking from onto to; the identity when either is shorter than 0.00001.
Quaternionf FromToQuaternion(const Vector3f& from, const Vector3f& to);
// The rotation looking along view with up; false (q unchanged) when the basis degenerates.
bool LookRotationToQuaternion(const Vector3f& view, const Vector3f& up, Quaternionf* q);

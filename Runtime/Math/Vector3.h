#pragma once
// Three-component float vector and the free functions on it. Degenerate input gives
// a defined value (zero vector or a fixed axis), never a failure.
#include <limits>
#include "Runtime/Math/FloatConversion.h"

struct Vector3f
{
    float x, y, z;

    constexpr Vector3f() : x(0.0f), y(0.0f), z(0.0f) {}
    constexpr Vector3f(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}
    explicit Vector3f(const float* v) : x(v[0]), y(v[1]), z(v[2]) {}

    void Set(float inX, float inY, float inZ) { x = inX; y = inY; z = inZ; }
    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }

    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    bool operator==(const Vector3f& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const Vector3f& v) const { return !(*this == v); }

    Vector3f& operator+=(const Vector3f& v) { x += v.x; y += v.y; z += v.z; return *this; }
    Vector3f& operator-=(const Vector3f& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    Vector3f& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    Vector3f& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
    Vector3f operator-() const { return Vector3f(-x, -y, -z); }

    // Serialized as "Vector3f": "x", "y", "z" (floats), node flag kMetaFlowStyle. The transfer templates are instantiated
    // for every transfer function by the serialization library.
    static const char* GetTypeString() { return "Vector3f"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static const Vector3f zero;
    static const Vector3f one;
    static const Vector3f xAxis;
    static const Vector3f yAxis;
    static const Vector3f zAxis;
    static const float epsilon;     // 0.00001: every "small length" threshold of the math library
    static const float infinity;    // positive float infinity
    static const Vector3f infinityVec;
};

// Constant-initialised, so they are usable from other static initialisers.
constexpr float Vector3f::epsilon = 0.00001f;
constexpr float Vector3f::infinity = std::numeric_limits<float>::infinity();
constexpr Vector3f Vector3f::zero(0.0f, 0.0f, 0.0f);
constexpr Vector3f Vector3f::one(1.0f, 1.0f, 1.0f);
constexpr Vector3f Vector3f::xAxis(1.0f, 0.0f, 0.0f);
constexpr Vector3f Vector3f::yAxis(0.0f, 1.0f, 0.0f);
constexpr Vector3f Vector3f::zAxis(0.0f, 0.0f, 1.0f);
constexpr Vector3f Vector3f::infinityVec(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity());

inline Vector3f operator+(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x + b.x, a.y + b.y, a.z + b.z); }
inline Vector3f operator-(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x - b.x, a.y - b.y, a.z - b.z); }
inline Vector3f operator*(const Vector3f& a, float s) { return Vector3f(a.x * s, a.y * s, a.z * s); }
inline Vector3f operator*(float s, const Vector3f& a) { return Vector3f(a.x * s, a.y * s, a.z * s); }
inline Vector3f operator/(const Vector3f& a, float s) { return Vector3f(a.x / s, a.y / s, a.z / s); }
// Component-wise product.
inline Vector3f Scale(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x * b.x, a.y * b.y, a.z * b.z); }

inline float Dot(const Vector3f& a, const Vector3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline float SqrMagnitude(const Vector3f& v) { return Dot(v, v); }
inline float Magnitude(const Vector3f& v) { return Sqrt(Dot(v, v)); }

// float(t*b) + float(a*(1-t)) per component.
inline Vector3f Lerp(const Vector3f& a, const Vector3f& b, float t) { return b * t + a * (1.0f - t); }

// v / |v| with no test for zero.
inline Vector3f Normalize(const Vector3f& v) { return v / Magnitude(v); }
// v / |v| when |v| > 0.00001, else the zero vector.
inline Vector3f NormalizeSafe(const Vector3f& v)
{
    float mag = Magnitude(v);
    if (mag > Vector3f::epsilon)
        return v / mag;
    return Vector3f::zero;
}
// v * (1/sqrt(|v|^2)); the zero vector when |v|^2 is 0.
inline Vector3f NormalizeOrZero(const Vector3f& v)
{
    float sqr = Dot(v, v);
    if (sqr != 0.0f)
        return v * (1.0f / Sqrt(sqr));
    return Vector3f::zero;
}
// Normalises without overflow or underflow: scales by the largest component first.
// Components below 0.00001 count as 0; all-zero input gives (0, 1, 0) and inverseLength 0.
Vector3f NormalizeRobust(const Vector3f& v, float& inverseLength);

inline Vector3f Abs(const Vector3f& v) { return Vector3f(Abs(v.x), Abs(v.y), Abs(v.z)); }
// Component-wise; a component takes b only when strictly beyond a.
inline Vector3f min(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x > b.x ? b.x : a.x, a.y > b.y ? b.y : a.y, a.z > b.z ? b.z : a.z);
}
inline Vector3f max(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x < b.x ? b.x : a.x, a.y < b.y ? b.y : a.y, a.z < b.z ? b.z : a.z);
}

// A unit vector perpendicular to the unit vector n.
Vector3f OrthoNormalVectorFast(const Vector3f& n);
// Gram-Schmidt in place; degenerate inputs are replaced by perpendicular unit vectors.
void OrthoNormalize(Vector3f* inU, Vector3f* inV);
void OrthoNormalize(Vector3f* inU, Vector3f* inV, Vector3f* inW);

// Moves current towards target by at most maxDistance; returns target when within reach.
Vector3f MoveTowards(const Vector3f& current, const Vector3f& target, float maxDistance);
// Turns current towards target by at most maxRadiansDelta while its length moves by at most
// maxMagnitudeDelta.
Vector3f RotateTowards(const Vector3f& current, const Vector3f& target, float maxRadiansDelta, float maxMagnitudeDelta);
// Spherical interpolation of direction and linear interpolation of length.
Vector3f Slerp(const Vector3f& a, const Vector3f& b, float t);

/*
 * Provides a plain pair of floats with component-wise arithmetic, exact comparison and a dot
 * product. The compound operators change the object in place, while the free ones return a new
 * value.
 */
#pragma once
// Two-component float vector.

struct Vector2f
{
    // Indexing steps from x to y in memory, so y must directly follow x and both must stay floats.
    float x, y;

    Vector2f() : x(0.0f), y(0.0f) {}
    Vector2f(float inX, float inY) : x(inX), y(inY) {}

    // Index 0 is x and 1 is y; the index is not checked, so the caller must keep it in that range.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    // Exact comparison with no tolerance: 0 equals -0, and a vector holding NaN is unequal even to
    // itself.
    bool operator==(const Vector2f& v) const { return x == v.x && y == v.y; }
    bool operator!=(const Vector2f& v) const { return !(*this == v); }

    Vector2f& operator+=(const Vector2f& v) { x += v.x; y += v.y; return *this; }
    Vector2f& operator-=(const Vector2f& v) { x -= v.x; y -= v.y; return *this; }
    Vector2f& operator*=(float s) { x *= s; y *= s; return *this; }
    // A zero divisor is not tested for; callers must rule it out or accept infinities and NaN.
    Vector2f& operator/=(float s) { x /= s; y /= s; return *this; }
    Vector2f operator-() const { return Vector2f(-x, -y); }

    // Serialized as "Vector2f": "x", "y" (floats), node flag kMetaFlowStyle. The transfer templates are instantiated
    // for every transfer function by the serialization library.
    static const char* GetTypeString() { return "Vector2f"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

inline Vector2f operator+(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x + b.x, a.y + b.y); }
inline Vector2f operator-(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x - b.x, a.y - b.y); }
inline Vector2f operator*(const Vector2f& a, float s) { return Vector2f(a.x * s, a.y * s); }
inline Vector2f operator*(float s, const Vector2f& a) { return Vector2f(a.x * s, a.y * s); }
inline Vector2f operator/(const Vector2f& a, float s) { return Vector2f(a.x / s, a.y / s); }
inline float Dot(const Vector2f& a, const Vector2f& b) { return a.x * b.x + a.y * b.y; }

/*
 * Turns raw generator words into floats, ranges, points and rotations. Every shape function
 * advances the state passed to it, so the number and order of draws are part of its behaviour:
 * changing either alters all later results from the same seed. Most build on GetFloat, which
 * includes both 0 and 1, and the formulas must hold at both ends.
 */
#include "Runtime/Math/Random.h"
#include <cmath>
#include <ctime>

namespace
{
const float kTwoPi = 6.2831855f;

// w made non-negative: q and -q are the same rotation.
Quaternionf WithPositiveW(const Quaternionf& q)
{
    return q.w < 0.0f ? Quaternionf(-q.x, -q.y, -q.z, -q.w) : q;
}
}

UInt32 Rand::GetWord(int index) const
{
    const UInt32 words[] = { m_Generator.x, m_Generator.y, m_Generator.z, m_Generator.w };
    // The mask wraps the index, so 5 reads word 1 and -1 reads word 3.
    return words[index & 3];
}

float Rand::GetFloatFromInt(UInt32 w)
{
    // The scale is rounded to float first and then widened, so its value differs slightly from the
    // double quotient. Removing the inner cast could change the last bit of results.
    const double kScale = double(float(1.0 / 8388607.0));
    return float(double(w & 8388607u) * kScale);
}

float RangedRandom(Rand& r, float min, float max)
{
    const float u = r.GetFloat();
    return (1.0f - u) * max + u * min;
}

int RandomIntRange(Rand& r, int min, int max)
{
    if (min == max)
        return min;
    // max is excluded. With min = -2, max = 3 and a raw value of 7, the span is 5 and the result
    // is -2 + 2 = 0.
    if (min < max)
        return int(UInt32(min) + r.Get() % (UInt32(max) - UInt32(min)));
    // Counts down from min and again excludes max: from 3 to -2, a raw value of 7 gives 3 - 2 = 1.
    return int(UInt32(min) - r.Get() % (UInt32(min) - UInt32(max)));
}

Vector3f RandomUnitVector(Rand& r)
{
    // Equal slices of z cover equal areas of a sphere, so a uniform z with a uniform angle spreads
    // points evenly.
    const float z = 1.0f - 2.0f * r.GetFloat();
    const float radius = std::sqrt(1.0f - z * z);
    const float angle = (1.0f - r.GetFloat()) * kTwoPi;
    return Vector3f(std::cos(angle) * radius, std::sin(angle) * radius, z);
}

Vector3f RandomPointInsideUnitSphere(Rand& r)
{
    const Vector3f v = RandomUnitVector(r);
    // Volume grows with the cube of the radius, so the cube root keeps the density even: u = 0.125
    // gives radius 0.5. Without it, points would crowd the centre.
    return v * std::pow(r.GetFloat(), 0.33333334f);
}

Vector2f RandomUnitCircle(Rand& r)
{
    const float angle = (1.0f - r.GetFloat()) * kTwoPi;
    return Vector2f(std::cos(angle), std::sin(angle));
}

Vector2f RandomPointInsideUnitCircle(Rand& r)
{
    const Vector2f v = RandomUnitCircle(r);
    // Area grows with the square of the radius, hence the square root: 0.25 gives radius 0.5.
    return v * std::pow(1.0f - r.GetFloat(), 0.5f);
}

Vector3f RandomBarycentricCoord(Rand& r)
{
    float u = r.GetFloat();
    float v = r.GetFloat();
    // Folds the far half of the unit square back onto the triangle without drawing again: (0.8,
    // 0.7) becomes (0.2, 0.3), and the third weight is 0.5.
    if (u + v > 1.0f)
    {
        u = 1.0f - u;
        v = 1.0f - v;
    }
    return Vector3f(u, v, 1.0f - u - v);
}

Vector3f RandomBarycentricCoordEdge(Rand& r)
{
    const Vector3f b = RandomBarycentricCoord(r);
    switch (RandomIntRange(r, 0, 3))
    {
        // The weights still sum to 1: (0.2, 0.3, 0.5) becomes (0, 0.4, 0.6).
        case 0: return Vector3f(0.0f, b.y + b.x * 0.5f, b.z + b.x * 0.5f);
        case 1: return Vector3f(b.x + b.y * 0.5f, 0.0f, b.z + b.y * 0.5f);
        default: return Vector3f(b.x + b.z * 0.5f, b.y + b.z * 0.5f, 0.0f);
    }
}

namespace
{
// Needs only Get from the generator, so one body serves both overloads and equal states give equal
// points.
template<class Generator>
Vector3f RandomPointInsideCubeFrom(Generator& generator, const Vector3f& extent)
{
    float component[3];
    for (int i = 2; i >= 0; --i)
    {
        const float f = float(generator.Get() & 0x7FFFFFu) * (1.0f / 8388607.0f);
        component[i] = extent[i] * (1.0f - f) - extent[i] * f;
    }
    return Vector3f(component[0], component[1], component[2]);
}
}

Vector3f RandomPointInsideCube(Rand& r, const Vector3f& extent)
{
    return RandomPointInsideCubeFrom(r, extent);
}

Vector3f RandomPointInsideCube(RandomGenerator& generator, const Vector3f& extent)
{
    return RandomPointInsideCubeFrom(generator, extent);
}

Quaternionf RandomQuaternion(Rand& r)
{
    // One statement per draw fixes which component gets which value; C++ leaves the order of
    // constructor arguments open.
    const float x = 1.0f - 2.0f * r.GetFloat();
    const float y = 1.0f - 2.0f * r.GetFloat();
    const float z = 1.0f - 2.0f * r.GetFloat();
    const float w = 1.0f - 2.0f * r.GetFloat();
    return WithPositiveW(NormalizeSafe(Quaternionf(x, y, z, w)));
}

Quaternionf RandomQuaternionUniform(Rand& r)
{
    // a² + b² = 1, so the four components already have unit length up to rounding and need no
    // normalising.
    const float s = 1.0f - r.GetFloat();
    const float a = std::sqrt(1.0f - s);
    const float b = std::sqrt(s);
    const float theta1 = (1.0f - r.GetFloat()) * kTwoPi;
    const float theta2 = (1.0f - r.GetFloat()) * kTwoPi;
    return WithPositiveW(Quaternionf(std::sin(theta1) * a, std::cos(theta1) * a, std::sin(theta2) * b,
                                     std::cos(theta2) * b));
}

Rand& GetGlobalRandom()
{
    // Made on first use, so a static initialiser of another file may draw from it.
    static Rand s_GlobalRandom(UInt32(std::time(nullptr)));
    return s_GlobalRandom;
}

namespace
{
// Starts the global state while static initialisers run, whether or not anything used it yet.
Rand& s_StartedGlobalRandom = GetGlobalRandom();
}

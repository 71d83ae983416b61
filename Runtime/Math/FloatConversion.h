#pragma once
// Scalar helpers shared by the math types: comparisons, clamping, wrapping and the
// float-to-fixed-point conversions of colours and gradient times.
#include <cmath>
#include <cstdint>

const float kPI = 3.14159265358979323846f;

// Single-precision wrappers of the C library.
inline float Sqrt(float f) { return std::sqrt(f); }
inline float Asin(float f) { return std::asin(f); }
inline float Acos(float f) { return std::acos(f); }
inline float Atan2(float y, float x) { return std::atan2(y, x); }
inline float Abs(float f) { return std::fabs(f); }

// True when |a - b| < epsilon (strictly).
inline bool CompareApproximately(float a, float b, float epsilon = 0.00001f)
{
    return std::fabs(a - b) < epsilon;
}

// min when min > value, else max when max < value, else value (NaN passes through).
template<class T>
inline const T& clamp(const T& value, const T& min, const T& max)
{
    if (min > value)
        return min;
    if (max < value)
        return max;
    return value;
}

// Wraps t into [begin, end); begin when the range is empty (end == begin), never NaN there.
inline float Repeat(float t, float begin, float end)
{
    float d = t - begin;
    float length = end - begin;
    if (length == 0.0f)
        return begin;
    return begin + (d - length * std::floor(d / length));
}

// Moves lhs towards rhs by at most maxDelta.
inline float ClampedMove(float lhs, float rhs, float maxDelta)
{
    float d = rhs - lhs;
    if (d > 0.0f)
        return lhs + (d < maxDelta ? d : maxDelta);
    return lhs - (-d < maxDelta ? -d : maxDelta);
}

// f clamped to [0, 1], scaled to 0..255 and rounded; NaN gives 0.
inline uint8_t NormalizedToByte(float f)
{
    if (!(f > 0.0f))
        return 0;
    if (f > 1.0f)
        f = 1.0f;
    float scaled = f * 255.0f; // SSE arithmetic rounds each step to float
    float rounded = scaled + 0.5f;
    return (uint8_t)(int)rounded;
}

// f clamped to [0, 1], scaled to 0..65535 and rounded; NaN gives 0.
inline uint16_t NormalizedToWord(float f)
{
    if (!(f > 0.0f))
        return 0;
    if (f > 1.0f)
        f = 1.0f;
    float scaled = f * 65535.0f;
    float rounded = scaled + 0.5f;
    return (uint16_t)(int)rounded;
}

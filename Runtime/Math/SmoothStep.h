#pragma once
// Ease between two values.
#include "Runtime/Math/FloatConversion.h"

// t is clamped to [0, 1]; s = 3t^2 - 2t^3; returns (1 - s) * from + s * to.
inline float SmoothStep(float from, float to, float t)
{
    t = clamp(t, 0.0f, 1.0f);
    float s = 3.0f * t * t - 2.0f * t * t * t;
    return (1.0f - s) * from + s * to;
}

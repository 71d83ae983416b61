#include "Runtime/Math/ColorSpaceConversion.h"
#include <cmath>

// Every constant is a float constant; the power is taken in double precision and the
// result rounded to float.
float GammaToLinearSpace(float value)
{
    if (value <= 0.04045f)
        return value / 12.92f;
    if (value < 1.0f)
        return (float)std::pow((double)((value + 0.055f) / 1.055f), (double)2.4f);
    return (float)std::pow((double)value, (double)2.4f);
}

float LinearToGammaSpace(float value)
{
    if (value <= 0.0f)
        return 0.0f;
    if (value <= 0.0031308f)
        return value * 12.92f;
    if (value <= 1.0f)
        return (float)(1.055f * std::pow((double)value, (double)0.41666f) - 0.055f);
    return (float)std::pow((double)value, (double)0.41666f);
}

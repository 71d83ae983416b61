/*
 * Solves quadratics and cubics in closed form, without iteration. Each function depends on its
 * arguments alone, and the quadratic reports failure through its count, so a caller must read only
 * as many roots as that count.
 */
#include "Runtime/Math/Polynomials.h"
#include <cmath>

int QuadraticRoots(float a, float b, float c, float& r0, float& r1)
{
    if (std::fabs(a) < 0.00001f)
    {
        if (std::fabs(b) > 0.00001f)
        {
            r0 = -c / b;
            return 1;
        }
        return 0;
    }
    const float disc = b * b - 4.0f * a * c;
    // Written as a negated test so that a NaN discriminant also returns 0.
    if (!(disc >= 0.0f))
        return 0;
    const float s = std::sqrt(disc);
    // For x² - 3x + 2, disc is 1, giving r0 = 2 and r1 = 1. A negative a reverses that order, and
    // a double root is written twice with count 2.
    r0 = (s - b) / (2.0f * a);
    r1 = (-b - s) / (2.0f * a);
    return 2;
}

float CubicRealRoot(float a, float b, float c)
{
    // Depressed form t³ + p·t + q with x = t − a/3.
    const double da = a, db = b, dc = c;
    const double shift = da / 3.0;
    const double p = db - da * da / 3.0;
    const double q = 2.0 * da * da * da / 27.0 - da * db / 3.0 + dc;
    const double disc = q * q / 4.0 + p * p * p / 27.0;
    double t;
    if (disc >= 0.0)
    {
        const double s = std::sqrt(disc);
        t = std::cbrt(-q / 2.0 + s) + std::cbrt(-q / 2.0 - s);
    }
    else
    {
        // Three real roots (p < 0 here): the largest of 2·sqrt(−p/3)·cos((acos(...) − 2πk)/3).
        const double m = 2.0 * std::sqrt(-p / 3.0);
        // For x³ - x, p = -1 and q = 0 give arg = 0, m = 1.1547 and t = 1.
        double arg = 3.0 * q / (p * m);
        // Rounding can push arg just past 1 or -1, where acos would return NaN.
        arg = arg < -1.0 ? -1.0 : (arg > 1.0 ? 1.0 : arg);
        t = m * std::cos(std::acos(arg) / 3.0);
    }
    return float(t - shift);
}

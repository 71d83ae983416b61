#pragma once
// Closed forms of key curves for per-particle evaluation: OptimizedPolyCurve, two cubic
// segments standing in for a curve of at most three keys on [0, 1], and PolynomialCurve,
// up to eight cubic segments with running integrals, for modules that need a curve's
// integral (velocity to position) or double integral (force to position).
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Math/Vector2.h"

// a·x³ + b·x² + c·x + d with coeff = {a, b, c, d}.
struct Polynomial
{
    float coeff[4];

    float Evaluate(float x) const { return ((coeff[0] * x + coeff[1]) * x + coeff[2]) * x + coeff[3]; }
};

// Up to three real roots of a·x³ + b·x² + c·x + d in roots; returns their count. With
// |a| < 0.0001 the quadratic b·x² + c·x + d is solved instead.
int CubicRoots(float a, float b, float c, float d, float roots[3]);

// Grows range (x = min, y = max) to hold value.
inline void ExtendParticleCurveRange(Vector2f& range, float value)
{
    range.x = value < range.x ? value : range.x;
    range.y = value > range.y ? value : range.y;
}

struct OptimizedPolyCurve
{
    Polynomial segments[2];  // segment 0 in t, segment 1 in t - timeValue
    float timeValue;         // start of segment 1
    float velocityValue;     // integral of segment 0 up to timeValue (set by DoubleIntegrate)

    OptimizedPolyCurve();

    // At most three keys; with two or three, the first within 0.0001 of 0 and the last of 1.
    static bool IsValidCurve(const AnimationCurve& curve);
    // The curve's segments times scale; false (this unchanged) when the curve is not valid.
    bool BuildOptimizedCurve(const AnimationCurve& curve, float scale);

    float Evaluate(float t) const
    {
        if (t > timeValue)
            return segments[1].Evaluate(t - timeValue);
        return segments[0].Evaluate(t);
    }

    // Rewrites the coefficients into the integral (from 0) of the curve.
    void Integrate();
    float EvaluateIntegrated(float t) const;
    // Rewrites the coefficients into the double integral (from 0) of the curve.
    void DoubleIntegrate();
    float EvaluateDoubleIntegrated(float t) const;

    // (min, max) of the integrated curve over [0, 1], always holding 0; call after Integrate.
    Vector2f FindMinMaxIntegrated() const;
    // (min, max) of the double-integrated curve sampled at 0.05, 0.1, ..., 1, always holding 0.
    Vector2f FindMinMaxDoubleIntegrated() const;
};

struct PolynomialCurve
{
    enum { kMaxNumSegments = 8 };

    Polynomial segments[kMaxNumSegments];         // segment i in t - times[i - 1] (times[-1] = 0)
    float integrationCache[kMaxNumSegments];      // integral at each segment's start
    float doubleIntegrationCache[kMaxNumSegments];
    float times[kMaxNumSegments];                 // END time of each segment; the last is 1.01
    int segmentCount;

    PolynomialCurve();

    // True when the curve's keys, with a constant lead-in before a first key off 0 and a
    // constant tail after a last key off 1, need at most eight segments.
    static bool IsValidCurve(const AnimationCurve& curve);
    // The curve times scale. A curve that is not valid keeps only its first eight segments
    // (callers test IsValidCurve first).
    void BuildCurve(const AnimationCurve& curve, float scale);

    void CalculateIntegrationCache();
    void CalculateDoubleIntegrationCache();
    void Integrate();
    void DoubleIntegrate();
    // Values of the integrated or double-integrated curve; 1 past the last end time.
    float EvaluateIntegrated(float t) const;
    float EvaluateDoubleIntegrated(float t) const;

    Vector2f FindMinMaxIntegrated() const;
    Vector2f FindMinMaxDoubleIntegrated() const;

private:
    int FindSegment(float t) const;
    float SegmentStart(int i) const { return i == 0 ? 0.0f : times[i - 1]; }
};

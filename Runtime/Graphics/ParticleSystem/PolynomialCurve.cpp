/*
 * Turns key curves into cubic segments and integrates them in closed form, once or twice. A build
 * step fills the segments, Integrate or DoubleIntegrate then rewrites their coefficients in place,
 * and the matching evaluate function multiplies the missing power of time back in. Because of that
 * rewriting, a built curve takes one integration call, and plain evaluation of the curve is only
 * meaningful before it. Where segments meet, the value reached so far is carried on: the
 * two-segment form adds it while evaluating, the eight-segment form keeps it in caches. The range
 * searches run on the already integrated coefficients.
 */
#include "Runtime/Graphics/ParticleSystem/PolynomialCurve.h"
#include <cmath>
#include <cstring>
#include "Runtime/Math/Polynomials.h"

// One real root h is found first, then the cubic is divided by (x - h) and the remaining quadratic
// solved. For x³ - 6x² + 11x - 6 and h = 1 the quadratic is x² - 5x + 6, which gives 2 and 3.
// Roots come in no sorted order, and a repeated root can appear more than once.
int CubicRoots(float a, float b, float c, float d, float roots[3])
{
    if (std::fabs(a) < 0.0001f)
        return QuadraticRoots(b, c, d, roots[0], roots[1]);
    const float h = CubicRealRoot(b / a, c / a, d / a);
    roots[0] = h;
    return 1 + QuadraticRoots(a, b + a * h, c + b * h + a * h * h, roots[1], roots[2]);
}

namespace
{
// Coefficients of the segment between keys lhs and rhs, in time from key lhs.
Polynomial PolynomialCurveSegment(const AnimationCurve& curve, int lhs, int rhs)
{
    AnimationCurve::Cache cache;
    curve.CalculateCacheData(cache, lhs, rhs, 0.0f);
    Polynomial p;
    for (int i = 0; i < 4; ++i)
        p.coeff[i] = cache.coeff[i];
    return p;
}

Polynomial ConstantPolynomial(float d)
{
    Polynomial p = {{0.0f, 0.0f, 0.0f, d}};
    return p;
}

void ScalePolynomial(Polynomial& p, float scale)
{
    for (float& c : p.coeff)
        c *= scale;
}

// Leaves one factor x out, so the integral is x * Evaluate(x) and still fits four coefficients:
// a·x⁴/4 is x times (a/4)·x³. The constant term needs no division.
void IntegratePolynomial(Polynomial& p)
{
    p.coeff[0] /= 4.0f;
    p.coeff[1] /= 3.0f;
    p.coeff[2] /= 2.0f;
}

// Leaves x² out, so the double integral is x * x * Evaluate(x): a·x⁵/20 is x² times (a/20)·x³.
void DoubleIntegratePolynomial(Polynomial& p)
{
    p.coeff[0] /= 20.0f;
    p.coeff[1] /= 12.0f;
    p.coeff[2] /= 6.0f;
    p.coeff[3] /= 2.0f;
}

// The integral of p from 0 to x, from its un-integrated coefficients.
float PolynomialIntegralTo(const Polynomial& p, float x)
{
    return x * (((p.coeff[0] * x / 4.0f + p.coeff[1] / 3.0f) * x + p.coeff[2] / 2.0f) * x + p.coeff[3]);
}

// Adds the extremes of one integrated segment over local times [0, end - start) and its value
// at end: the roots of the un-integrated cubic are where the integral turns.
template<class EvaluateAt>
void AddIntegratedSegmentRange(Vector2f& range, const Polynomial& integrated, float start, float end, EvaluateAt evaluate)
{
    float roots[3];
    // The factors 4, 3 and 2 undo IntegratePolynomial, which gives back the cubic whose roots are
    // wanted.
    const int n = CubicRoots(4.0f * integrated.coeff[0], 3.0f * integrated.coeff[1], 2.0f * integrated.coeff[2],
                             integrated.coeff[3], roots);
    for (int i = 0; i < n; ++i)
    {
        // Roots are in segment time, while evaluate takes curve time. Those outside the segment
        // belong to no part of the curve and are dropped.
        const float t = roots[i] + start;
        if (start <= t && t < end)
            ExtendParticleCurveRange(range, evaluate(t));
    }
    ExtendParticleCurveRange(range, evaluate(end));
}

// Samples instead of solving for the turning points, so an extreme between two samples is only
// approximated.
template<class EvaluateAt>
Vector2f SampleDoubleIntegratedRange(EvaluateAt evaluate)
{
    Vector2f range(0.0f, 0.0f);
    float t = 0.05f;
    for (int i = 0; i < 20; ++i)
    {
        ExtendParticleCurveRange(range, evaluate(t));
        t += 0.05f;
    }
    return range;
}
}

// ---------------------------------------------------------------- OptimizedPolyCurve
OptimizedPolyCurve::OptimizedPolyCurve() : timeValue(1.0f), velocityValue(0.0f)
{
    std::memset(segments, 0, sizeof(segments));
}

bool OptimizedPolyCurve::IsValidCurve(const AnimationCurve& curve)
{
    const int n = curve.GetKeyCount();
    if (n >= 4)
        return false;
    if (n <= 1)
        return true;
    return std::fabs(curve.GetKey(0).time) < 0.0001f && std::fabs(curve.GetKey(n - 1).time - 1.0f) < 0.0001f;
}

bool OptimizedPolyCurve::BuildOptimizedCurve(const AnimationCurve& curve, float scale)
{
    if (!IsValidCurve(curve))
        return false;
    timeValue = 1.0f;
    std::memset(segments, 0, sizeof(segments));
    const int n = curve.GetKeyCount();
    if (n == 0)
        return true;
    if (n == 1)
    {
        // Both segments hold the constant, so the value is the same on either side of timeValue.
        segments[0].coeff[3] = segments[1].coeff[3] = scale * curve.GetKey(0).value;
        return true;
    }
    segments[0] = PolynomialCurveSegment(curve, 0, 1);
    if (n == 3)
    {
        segments[1] = PolynomialCurveSegment(curve, 1, 2);
        // With keys at 0, 0.4 and 1, segment 1 starts at 0.4 and is evaluated in t - 0.4. With two
        // keys timeValue stays 1, so segment 1 is not reached within [0, 1].
        timeValue = curve.GetKey(1).time;
    }
    else
        segments[1] = segments[0];
    ScalePolynomial(segments[0], scale);
    ScalePolynomial(segments[1], scale);
    return true;
}

void OptimizedPolyCurve::Integrate()
{
    IntegratePolynomial(segments[0]);
    IntegratePolynomial(segments[1]);
}

float OptimizedPolyCurve::EvaluateIntegrated(float t) const
{
    // Splits t into the time spent in each segment. With timeValue 0.4 and t = 0.7, t0 is 0.4 and
    // t1 is 0.3: all of segment 0 plus the first 0.3 of segment 1. For t before timeValue, t1 is 0
    // and segment 1 adds nothing.
    const float t0 = t < timeValue ? t : timeValue;
    const float t1 = t - timeValue > 0.0f ? t - timeValue : 0.0f;
    return t1 * segments[1].Evaluate(t1) + t0 * segments[0].Evaluate(t0);
}

void OptimizedPolyCurve::DoubleIntegrate()
{
    // Must come before the coefficients are rewritten, since PolynomialIntegralTo expects the
    // un-integrated ones.
    velocityValue = PolynomialIntegralTo(segments[0], timeValue);
    DoubleIntegratePolynomial(segments[0]);
    DoubleIntegratePolynomial(segments[1]);
}

float OptimizedPolyCurve::EvaluateDoubleIntegrated(float t) const
{
    const float t0 = t < timeValue ? t : timeValue;
    const float t1 = t - timeValue > 0.0f ? t - timeValue : 0.0f;
    // The last term carries the first integral reached at the end of segment 0 through the time
    // spent in segment 1.
    return t1 * t1 * segments[1].Evaluate(t1) + t0 * t0 * segments[0].Evaluate(t0) + velocityValue * t1;
}

Vector2f OptimizedPolyCurve::FindMinMaxIntegrated() const
{
    Vector2f range(0.0f, 0.0f);
    auto evaluate = [this](float t) { return EvaluateIntegrated(t); };
    AddIntegratedSegmentRange(range, segments[0], 0.0f, timeValue, evaluate);
    AddIntegratedSegmentRange(range, segments[1], timeValue, 1.0f, evaluate);
    return range;
}

Vector2f OptimizedPolyCurve::FindMinMaxDoubleIntegrated() const
{
    return SampleDoubleIntegratedRange([this](float t) { return EvaluateDoubleIntegrated(t); });
}

// ---------------------------------------------------------------- PolynomialCurve
PolynomialCurve::PolynomialCurve() : segmentCount(1)
{
    std::memset(segments, 0, sizeof(segments));
    std::memset(integrationCache, 0, sizeof(integrationCache));
    std::memset(doubleIntegrationCache, 0, sizeof(doubleIntegrationCache));
    std::memset(times, 0, sizeof(times));
    // One zero segment covering the whole range, so an empty curve evaluates to 0.
    times[0] = 1.01f;
}

bool PolynomialCurve::IsValidCurve(const AnimationCurve& curve)
{
    const int n = curve.GetKeyCount();
    if (n == 0)
        return true;
    // Keys at 0.1, 0.5 and 0.9 need 2 + 1 + 1 = 4 segments. The comparisons with 0 and 1 are
    // exact, as they are in BuildCurve, so both count alike.
    const int needed = (n - 1) + (curve.GetKey(0).time != 0.0f ? 1 : 0) + (curve.GetKey(n - 1).time != 1.0f ? 1 : 0);
    return needed <= kMaxNumSegments;
}

void PolynomialCurve::BuildCurve(const AnimationCurve& curve, float scale)
{
    *this = PolynomialCurve();
    const int n = curve.GetKeyCount();
    if (n == 0)
        return;
    if (n == 1)
    {
        segments[0].coeff[3] = scale * curve.GetKey(0).value;
        return;
    }
    // The lead-in takes a segment of its own, so every key pair keeps one.
    int count = 0;
    const KeyframeFloat& first = curve.GetKey(0);
    if (first.time != 0.0f)
    {
        segments[count] = ConstantPolynomial(first.value);
        times[count++] = first.time;
    }
    for (int k = 0; k + 1 < n && count < kMaxNumSegments; ++k)
    {
        segments[count] = PolynomialCurveSegment(curve, k, k + 1);
        times[count++] = curve.GetKey(k + 1).time;
    }
    const KeyframeFloat& last = curve.GetKey(n - 1);
    if (last.time != 1.0f && count < kMaxNumSegments)
    {
        segments[count] = ConstantPolynomial(last.value);
        times[count++] = 1.0f;
    }
    segmentCount = count;
    // Ending past 1 keeps a t of 1, or one slightly above it through rounding, inside the last
    // segment instead of past the end.
    times[count - 1] = 1.01f;
    for (int i = 0; i < count; ++i)
        ScalePolynomial(segments[i], scale);
}

// Needs the un-integrated coefficients, so it runs before they are rewritten. Each entry is the
// previous one plus the full integral of the segment before it.
void PolynomialCurve::CalculateIntegrationCache()
{
    integrationCache[0] = 0.0f;
    for (int i = 1; i < segmentCount; ++i)
    {
        const float delta = times[i - 1] - SegmentStart(i - 1);
        integrationCache[i] = integrationCache[i - 1] + PolynomialIntegralTo(segments[i - 1], delta);
    }
}

// Needs the double-integrated coefficients and a filled integrationCache. Each segment adds its
// own double integral plus the first integral at its start times its length.
void PolynomialCurve::CalculateDoubleIntegrationCache()
{
    float sum = 0.0f;
    for (int i = 0; i < segmentCount; ++i)
    {
        doubleIntegrationCache[i] = sum;
        float length = times[i] - SegmentStart(i);
        length = length > 0.0f ? length : 0.0f;
        sum += length * length * segments[i].Evaluate(length) + length * integrationCache[i];
    }
}

void PolynomialCurve::Integrate()
{
    CalculateIntegrationCache();
    for (int i = 0; i < segmentCount; ++i)
        IntegratePolynomial(segments[i]);
}

void PolynomialCurve::DoubleIntegrate()
{
    // The order matters: the first cache reads the original coefficients, the second reads the
    // rewritten ones.
    CalculateIntegrationCache();
    for (int i = 0; i < segmentCount; ++i)
        DoubleIntegratePolynomial(segments[i]);
    CalculateDoubleIntegrationCache();
}

int PolynomialCurve::FindSegment(float t) const
{
    // A time equal to a segment's end belongs to that segment, not the next, and a negative time
    // falls into segment 0.
    for (int i = 0; i < segmentCount; ++i)
        if (t <= times[i])
            return i;
    return -1;
}

float PolynomialCurve::EvaluateIntegrated(float t) const
{
    const int i = FindSegment(t);
    if (i < 0)
        return 1.0f;
    const float x = t - SegmentStart(i);
    return integrationCache[i] + x * segments[i].Evaluate(x);
}

float PolynomialCurve::EvaluateDoubleIntegrated(float t) const
{
    const int i = FindSegment(t);
    if (i < 0)
        return 1.0f;
    const float x = t - SegmentStart(i);
    return x * x * segments[i].Evaluate(x) + doubleIntegrationCache[i] + integrationCache[i] * x;
}

Vector2f PolynomialCurve::FindMinMaxIntegrated() const
{
    Vector2f range(0.0f, 0.0f);
    auto evaluate = [this](float t) { return EvaluateIntegrated(t); };
    for (int i = 0; i < segmentCount; ++i)
        AddIntegratedSegmentRange(range, segments[i], SegmentStart(i), times[i], evaluate);
    return range;
}

Vector2f PolynomialCurve::FindMinMaxDoubleIntegrated() const
{
    return SampleDoubleIntegratedRange([this](float t) { return EvaluateDoubleIntegrated(t); });
}

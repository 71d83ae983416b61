/*
 * Evaluates particle curves, finds their value ranges and integrates them, choosing between a fast
 * optimized form and more general ones. The key curves, state and scalar are the source;
 * BuildCurves derives two polynomial forms from them, and isOptimized records whether those may be
 * used. Form 0 comes from maxCurve and form 1 from minCurve, or from maxCurve again where the
 * state uses no min curve, so blending the two needs no special case. Integration changes a form
 * in place and is therefore done on copies.
 */
#include "Runtime/Graphics/ParticleSystem/MinMaxCurve.h"
#include <limits>
#include "Runtime/Math/Polynomials.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

namespace
{
void SetMinMaxCurveToConstant(AnimationCurve& curve, float value)
{
    const KeyframeFloat keys[2] = {KeyframeFloat(0.0f, value), KeyframeFloat(1.0f, value)};
    curve.SetKeys(keys, 2);
}

bool MinMaxCurveUsesMinCurve(int state)
{
    return state == kMMCTwoCurves || state == kMMCTwoConstants;
}

float MinMaxCurveFirstKeyValue(const AnimationCurve& curve)
{
    return curve.GetKeyCount() > 0 ? curve.GetKey(0).value : 0.0f;
}

Vector2f JoinMinMaxCurveRanges(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x < b.x ? a.x : b.x, a.y > b.y ? a.y : b.y);
}
}

MinMaxCurve::MinMaxCurve() : scalar(1.0f), minMaxState(kMMCScalar), isOptimized(false)
{
    SetMinMaxCurveToConstant(maxCurve, 1.0f);
    SetMinMaxCurveToConstant(minCurve, 0.0f);
    polyCurves[0].BuildOptimizedCurve(maxCurve, 1.0f);
    polyCurves[1].BuildOptimizedCurve(minCurve, 1.0f);
}

bool MinMaxCurve::BuildCurves()
{
    // When this fails, form 1 keeps its earlier content, so neither form may be used until a later
    // build succeeds; Rebuild ensures that by storing the false result.
    if (!polyCurves[0].BuildOptimizedCurve(maxCurve, scalar))
        return false;
    return polyCurves[1].BuildOptimizedCurve(MinMaxCurveUsesMinCurve(minMaxState) ? minCurve : maxCurve, scalar);
}

float MinMaxCurve::EvaluateSlow(float t, float r) const
{
    const float v = maxCurve.EvaluateWithoutCache(t) * scalar;
    // With max 4, min 2, scalar 0.5 and r 0.25 this gives 1 × 0.75 + 2 × 0.25 = 1.25.
    if (minMaxState == kMMCTwoCurves)
        return (minCurve.EvaluateWithoutCache(t) * scalar) * (1.0f - r) + v * r;
    return v;
}

float MinMaxCurve::EvaluateTwoConstants(float r) const
{
    return (MinMaxCurveFirstKeyValue(minCurve) * scalar) * (1.0f - r) + r * (MinMaxCurveFirstKeyValue(maxCurve) * scalar);
}

void AnimationCurveValueRange(const AnimationCurve& curve, Vector2f& range)
{
    const int n = curve.GetKeyCount();
    // A curve without keys leaves the range as it came in.
    if (n == 0)
        return;
    ExtendParticleCurveRange(range, curve.GetKey(0).value);
    for (int k = 0; k + 1 < n; ++k)
    {
        AnimationCurve::Cache cache;
        // The coefficients describe the segment in time relative to key k, so x runs from 0 to end
        // - start.
        curve.CalculateCacheData(cache, k, k + 1, 0.0f);
        const float a = cache.coeff[0], b = cache.coeff[1], c = cache.coeff[2], d = cache.coeff[3];
        const float start = curve.GetKey(k).time;
        const float end = curve.GetKey(k + 1).time;
        auto value = [&](float x) { return ((a * x + b) * x + c) * x + d; };
        float roots[2];
        // Turning points lie where the derivative 3a·x² + 2b·x + c is zero. For x³ − 2x² + x
        // between keys at 0 and 1 the roots are 1/3 and 1: value(1/3), about 0.148, extends the
        // range although both ends are 0. Root 1 fails the strict test below and is covered by the
        // end value.
        const int count = QuadraticRoots(3.0f * a, 2.0f * b, c, roots[0], roots[1]);
        for (int i = 0; i < count; ++i)
            if (roots[i] >= 0.0f && start + roots[i] < end)
                ExtendParticleCurveRange(range, value(roots[i]));
        ExtendParticleCurveRange(range, value(end - start));
    }
}

Vector2f MinMaxCurve::FindMinMax() const
{
    // Starting from an inverted infinite range makes the first value set both ends.
    Vector2f range(std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity());
    AnimationCurveValueRange(maxCurve, range);
    if (MinMaxCurveUsesMinCurve(minMaxState))
        AnimationCurveValueRange(minCurve, range);
    return Vector2f(range.x * scalar, range.y * scalar);
}

// The build results are not looked at here, so the key curves should already fit;
// UsesPolynomialForm answers that.
void BuildPolynomialCurves(const MinMaxCurve& curve, PolynomialCurve& max, PolynomialCurve& min)
{
    max.BuildCurve(curve.maxCurve, curve.scalar);
    min.BuildCurve(MinMaxCurveUsesMinCurve(curve.minMaxState) ? curve.minCurve : curve.maxCurve, curve.scalar);
}

// Takes a snapshot of the curve's forms: later changes to the curve do not reach this object.
IntegratedMinMaxCurve::IntegratedMinMaxCurve(const MinMaxCurve& curve, bool twice)
    : m_Optimized(curve.isOptimized), m_Twice(twice)
{
    if (m_Optimized)
    {
        for (int i = 0; i < 2; ++i)
        {
            m_Optimal[i] = curve.polyCurves[i];
            if (twice)
                m_Optimal[i].DoubleIntegrate();
            else
                m_Optimal[i].Integrate();
        }
        return;
    }
    BuildPolynomialCurves(curve, m_Polynomial[0], m_Polynomial[1]);
    for (PolynomialCurve& c : m_Polynomial)
    {
        if (twice)
            c.DoubleIntegrate();
        else
            c.Integrate();
    }
}

float IntegratedMinMaxCurve::Evaluate(float t, float r) const
{
    float a, b;
    // The evaluator has to match the integration done in the constructor, which m_Twice records.
    if (m_Optimized)
    {
        a = m_Twice ? m_Optimal[0].EvaluateDoubleIntegrated(t) : m_Optimal[0].EvaluateIntegrated(t);
        b = m_Twice ? m_Optimal[1].EvaluateDoubleIntegrated(t) : m_Optimal[1].EvaluateIntegrated(t);
    }
    else
    {
        a = m_Twice ? m_Polynomial[0].EvaluateDoubleIntegrated(t) : m_Polynomial[0].EvaluateIntegrated(t);
        b = m_Twice ? m_Polynomial[1].EvaluateDoubleIntegrated(t) : m_Polynomial[1].EvaluateIntegrated(t);
    }
    return r * a + (1.0f - r) * b;
}

Vector2f MinMaxCurve::FindMinMaxIntegrated() const
{
    if (isOptimized)
    {
        // Copies are integrated because this method is const and Evaluate still needs the plain
        // forms.
        OptimizedPolyCurve a = polyCurves[0], b = polyCurves[1];
        a.Integrate();
        b.Integrate();
        return JoinMinMaxCurveRanges(a.FindMinMaxIntegrated(), b.FindMinMaxIntegrated());
    }
    PolynomialCurve a, b;
    BuildPolynomialCurves(*this, a, b);
    a.Integrate();
    b.Integrate();
    return JoinMinMaxCurveRanges(a.FindMinMaxIntegrated(), b.FindMinMaxIntegrated());
}

Vector2f MinMaxCurve::FindMinMaxDoubleIntegrated() const
{
    if (isOptimized)
    {
        OptimizedPolyCurve a = polyCurves[0], b = polyCurves[1];
        a.DoubleIntegrate();
        b.DoubleIntegrate();
        return JoinMinMaxCurveRanges(a.FindMinMaxDoubleIntegrated(), b.FindMinMaxDoubleIntegrated());
    }
    PolynomialCurve a, b;
    BuildPolynomialCurves(*this, a, b);
    a.DoubleIntegrate();
    b.DoubleIntegrate();
    return JoinMinMaxCurveRanges(a.FindMinMaxDoubleIntegrated(), b.FindMinMaxDoubleIntegrated());
}

bool MinMaxCurve::UsesPolynomialForm() const
{
    if (!PolynomialCurve::IsValidCurve(maxCurve))
        return false;
    return !MinMaxCurveUsesMinCurve(minMaxState) || PolynomialCurve::IsValidCurve(minCurve);
}

template<class TransferFunction>
void MinMaxCurve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(scalar, "scalar");
    transfer.Transfer(maxCurve, "maxCurve");
    transfer.Transfer(minCurve, "minCurve");
    transfer.Transfer(minMaxState, "minMaxState");
    transfer.Align();
    // The polynomial forms and isOptimized are not serialized, so they are derived again from the
    // fields just read.
    if (transfer.IsReading())
        Rebuild();
}

INSTANTIATE_TEMPLATE_TRANSFER(MinMaxCurve)

#pragma once
// MinMaxCurve: an animatable particle value over normalized time (0..1): a scalar, a key curve,
// a random blend of two key curves or of two constants, each times the scalar. Beside the
// stored form it keeps two OptimizedPolyCurve for fast per-particle evaluation, rebuilt after
// every read and after every change of the stored form (BuildCurves).
//
// Threads: evaluation writes nothing, so curves may be evaluated from several jobs at once.
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Graphics/ParticleSystem/PolynomialCurve.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/BaseTypes.h"

enum MinMaxCurveState
{
    kMMCScalar = 0,
    kMMCCurve = 1,
    kMMCTwoCurves = 2,
    kMMCTwoConstants = 3,
};

class MinMaxCurve
{
public:
    // Scalar 1, mode 0; maxCurve (0, 1)-(1, 1), minCurve (0, 0)-(1, 0); isOptimized false.
    MinMaxCurve();

    // [0] from maxCurve, [1] from minCurve in modes 2 and 3 (else maxCurve), both times scalar.
    // True only when both could be built; the caller stores it with SetOptimized.
    bool BuildCurves();

    // The value at normalized time t for a random value r in [0, 1].
    float Evaluate(float t, float r) const
    {
        if (minMaxState == kMMCScalar)
            return scalar;
        if (minMaxState == kMMCTwoConstants)
            return EvaluateTwoConstants(r);
        if (!isOptimized)
            return EvaluateSlow(t, r);
        return r * polyCurves[0].Evaluate(t) + (1.0f - r) * polyCurves[1].Evaluate(t);
    }
    // The key-curve evaluation: maxCurve(t)·scalar, in mode 2 blended with minCurve(t)·scalar.
    float EvaluateSlow(float t, float r) const;
    // minCurve key 0·scalar·(1 − r) + r·maxCurve key 0·scalar (0 for a curve without keys).
    float EvaluateTwoConstants(float r) const;

    // (min, max) of the stored curves' values times scalar.
    Vector2f FindMinMax() const;
    // (min, max) over [0, 1] of the integral and the double integral; both hold 0.
    Vector2f FindMinMaxIntegrated() const;
    Vector2f FindMinMaxDoubleIntegrated() const;
    // The key curves fit a PolynomialCurve (maxCurve, and minCurve too in modes 2 and 3).
    bool UsesPolynomialForm() const;

    float GetScalar() const { return scalar; }
    // Stores the value; the caller rebuilds (BuildCurves) once its changes are done.
    void SetScalar(float value) { scalar = value; }
    int GetMinMaxState() const { return minMaxState; }
    void SetMinMaxState(int state) { minMaxState = SInt16(state); }
    bool IsOptimized() const { return isOptimized; }
    void SetOptimized(bool optimized) { isOptimized = optimized; }
    // BuildCurves, its result stored.
    void Rebuild() { isOptimized = BuildCurves(); }

    AnimationCurve& GetMaxCurve() { return maxCurve; }
    const AnimationCurve& GetMaxCurve() const { return maxCurve; }
    AnimationCurve& GetMinCurve() { return minCurve; }
    const AnimationCurve& GetMinCurve() const { return minCurve; }
    const OptimizedPolyCurve& GetPolyCurve(int i) const { return polyCurves[i]; }

    // Serialized as "MinMaxCurve": "scalar", "maxCurve", "minCurve" (AnimationCurve),
    // "minMaxState" (SInt16), aligned to 4; readers end with Rebuild.
    static const char* GetTypeString() { return "MinMaxCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    OptimizedPolyCurve polyCurves[2];
    float scalar;
    SInt16 minMaxState;
    bool isOptimized;
    AnimationCurve maxCurve;
    AnimationCurve minCurve;
};

// The integral (or the double integral) from 0 of a curve's two forms, for the closed-form passes:
// the optimized curves when the curve is optimized, else PolynomialCurve forms built from it.
class IntegratedMinMaxCurve
{
public:
    IntegratedMinMaxCurve(const MinMaxCurve& curve, bool twice);
    // r·(integral of form 0) + (1 − r)·(integral of form 1) at normalized time t.
    float Evaluate(float t, float r) const;

private:
    bool m_Optimized;
    bool m_Twice;
    OptimizedPolyCurve m_Optimal[2];
    PolynomialCurve m_Polynomial[2];
};

// PolynomialCurve forms of the curve's max and min (maxCurve outside modes 2 and 3) times scalar.
void BuildPolynomialCurves(const MinMaxCurve& curve, PolynomialCurve& max, PolynomialCurve& min);
// Grows range by the values of the curve (its keys and the turning points between them).
void AnimationCurveValueRange(const AnimationCurve& curve, Vector2f& range);

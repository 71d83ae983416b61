#pragma once
// Operations that build and reshape keyframe curves: spline slopes, keys interpolated between
// two keys, the nearest key, cutting to a time range, a loop frame, sign continuity of rotation
// keys, and merging a float curve into one component of a vector or rotation curve. They run
// on the caller's thread and invalidate the caches of every curve they change.
#include "Runtime/Animation/AnimationCurve.h"

// a / b when |b| > 0.00001, else zero (every component).
template<class T>
inline T SafeDivide(const T& a, float b)
{
    if (std::fabs(b) > 0.00001f)
        return a / b;
    return CurveValueZero<T>();
}

// The derivative of HermiteInterpolate with respect to s, component-wise.
template<class T>
inline T HermiteDerivative(float s, const T& p0, const T& m0, const T& m1, const T& p1)
{
    const float s2 = s * s;
    return (6.0f * s2 - 6.0f * s) * p0 + (3.0f * s2 - 4.0f * s + 1.0f) * m0 + (3.0f * s2 - 2.0f * s) * m1 +
           (6.0f * s - 6.0f * s2) * p1;
}

// Sets both slopes of key index from its neighbours: (1 + bias)/2 of the left quotient and
// (1 − bias)/2 of the right one (safe divisions); the end keys take their one quotient, 0 when
// the neighbour shares the key's time. Nothing with fewer than two keys or an index off the keys.
template<class T>
void RecalculateSplineSlope(KeyframeCurve<T>& curve, int index, float bias);
// As RecalculateSplineSlope, the neighbours wrapping around (key 0's left one is key count − 2,
// the last key's right one is key 1), for curves whose last key repeats the first.
template<class T>
void RecalculateSplineSlopeLoop(KeyframeCurve<T>& curve, int index, float bias);

// Adds a key with zero slopes and smooths it and its neighbours; its index, or -1 (nothing
// changed) when a key of that time exists.
int AddKeySmoothed(AnimationCurve& curve, float time, float value);

// The key at time on the segment lhs..rhs, with its value and slope there. Outside the segment
// (normalised position below −0.00001 or above 1.00001) the nearer key's value with zero slopes.
template<class T>
KeyframeTpl<T> InterpolateKeyframe(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, float time);
// The key at time on the curve's segment around it; at or beyond the ends the end key's value
// with zero slopes (the zero value without keys).
template<class T>
KeyframeTpl<T> InterpolateKeyframe(const KeyframeCurve<T>& curve, float time);

// The key nearest to time (ties go to the earlier key); the last key beyond the end; -1 without
// keys.
template<class T>
int FindClosestKeyIndex(const KeyframeCurve<T>& curve, float time);

// Replaces destination's keys by source's over [begin, end] (clamped to source's keys), with
// interpolated end keys unless a key lies within 0.001, times shifted by −begin. False (nothing
// changed) for a source of fewer than two keys or a clamped range shorter than 0.001. The
// destination's wrap kinds stay.
template<class T>
bool CutCurve(const KeyframeCurve<T>& source, KeyframeCurve<T>& destination, float begin, float end);

// Adds a copy of the first key (both slopes its outSlope) at time and re-smooths the first and
// last keys around the loop. Nothing with fewer than two keys; the slopes are redone even when
// a key of that time exists.
template<class T>
void AddLoopingKeyframe(KeyframeCurve<T>& curve, float time);

// Flips the sign of every rotation key that points away from the one before (the first compared
// with the last), then recalculates every slope.
void EnsureQuaternionContinuityAndRecalculateSlope(KeyframeCurveQuat& curve);
// Flips the last key when it points away from the key before it, then re-smooths it as a loop.
void EnsureQuaternionContinuityLoopFrame(KeyframeCurveQuat& curve);

// Writes source into component (0..2 x, y, z; 0..3 x, y, z, w for rotations) of destination's
// keys, first adding keys at source's key times (times within 2e-6 are one time). Component 0
// also takes source's wrap modes. An out-of-range component changes nothing.
template<class T>
void SetCurveComponent(const AnimationCurve& source, int component, KeyframeCurve<T>& destination);

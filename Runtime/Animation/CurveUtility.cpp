// Curve utilities. Sections: spline slopes; interpolated and nearest keys; cutting; loop frames
// and rotation continuity; component merge; instantiation.
#include "Runtime/Animation/CurveUtility.h"
#include <algorithm>

namespace
{
// As a key slope this marks a stepped segment, which holds its left value until the next key.
const float kCurveUtilityInfinity = std::numeric_limits<float>::infinity();
// Segments at most this long take kShortSegmentSlope instead of a division by their length.
const float kShortSegmentLength = 1.7453292e-7f;
// The reciprocal of kShortSegmentLength.
const float kShortSegmentSlope = 5729578.0f;
// Serves twice in CutCurve: as the shortest range that can be cut, and as the distance within
// which a cut end takes an existing key instead of an interpolated one.
const float kCutKeyTolerance = 0.001f;
// Keys closer than this count as one key when SetCurveComponent merges curves, so rounding in the
// times does not produce near-duplicate keys.
const float kSameComponentTime = 2e-6f;

// The key is changed in place through a reference, so the curve's cache has to be invalidated
// here. Callers must pass a valid index.
template<class T>
void CurveUtilitySetBothSlopes(KeyframeCurve<T>& curve, int index, const T& slope)
{
    KeyframeTpl<T>& key = curve.GetKey(index);
    key.inSlope = slope;
    key.outSlope = slope;
    curve.InvalidateCache();
}

// The end keys' quotient: a plain division, except that keys sharing a time give 0 rather than
// an infinite or NaN slope.
template<class T>
T CurveUtilityEndQuotient(const T& dy, float dt)
{
    return dt == 0.0f ? CurveValueZero<T>() : dy / dt;
}
}  // namespace

// ------------------------------------------------------------ spline slopes
template<class T>
void RecalculateSplineSlope(KeyframeCurve<T>& curve, int index, float bias)
{
    const int count = curve.GetKeyCount();
    if (count < 2 || index < 0 || index >= count)
        return;
    const KeyframeTpl<T>& key = curve.GetKey(index);
    T slope = CurveValueZero<T>();
    // An end key has a single neighbour, so its slope is that of its one segment and bias plays no
    // part.
    if (index == 0)
    {
        const KeyframeTpl<T>& next = curve.GetKey(1);
        slope = CurveUtilityEndQuotient(next.value - key.value, next.time - key.time);
    }
    else if (index == count - 1)
    {
        const KeyframeTpl<T>& previous = curve.GetKey(index - 1);
        slope = CurveUtilityEndQuotient(key.value - previous.value, key.time - previous.time);
    }
    else
    {
        const KeyframeTpl<T>& previous = curve.GetKey(index - 1);
        const KeyframeTpl<T>& next = curve.GetKey(index + 1);
        const T left = SafeDivide(key.value - previous.value, key.time - previous.time);
        const T right = SafeDivide(next.value - key.value, next.time - key.time);
        // The weights add up to 1: bias 0 averages both sides, 1 takes only the left and -1 only
        // the right. With left 2, right 4 and bias 0.5 the slope is 0.75 * 2 + 0.25 * 4 = 2.5.
        slope = left * ((1.0f + bias) * 0.5f) + right * ((1.0f - bias) * 0.5f);
    }
    CurveUtilitySetBothSlopes(curve, index, slope);
}

template<class T>
void RecalculateSplineSlopeLoop(KeyframeCurve<T>& curve, int index, float bias)
{
    const int count = curve.GetKeyCount();
    if (count < 2 || index < 0 || index >= count)
        return;
    // In a looping curve the last key repeats the first, so the neighbours are taken past the
    // repeated key: with 4 keys, key 3 is followed by key 1 and key 0 is preceded by key 2. With 2
    // keys, key 0 is its own previous key and key 1 its own next, so the differences on that side
    // are zero.
    const int next = index == count - 1 ? 1 : index + 1;
    const int previous = index == 0 ? count - 2 : index - 1;
    const KeyframeTpl<T>& key = curve.GetKey(index);
    const KeyframeTpl<T>& before = curve.GetKey(previous);
    const KeyframeTpl<T>& after = curve.GetKey(next);
    const T left = SafeDivide(key.value - before.value, key.time - before.time);
    const T right = SafeDivide(after.value - key.value, after.time - key.time);
    CurveUtilitySetBothSlopes(curve, index, left * ((1.0f + bias) * 0.5f) + right * ((1.0f - bias) * 0.5f));
}

// A slope depends only on the direct neighbours, so the new key and the one on each side of it are
// the only keys to recalculate. Returns -1 with no slope touched when AddKey refuses the key.
int AddKeySmoothed(AnimationCurve& curve, float time, float value)
{
    const int index = curve.AddKey(KeyframeFloat(time, value));
    if (index < 0)
        return -1;
    if (index > 0)
        RecalculateSplineSlope(curve, index - 1, 0.0f);
    RecalculateSplineSlope(curve, index, 0.0f);
    if (index + 1 < curve.GetKeyCount())
        RecalculateSplineSlope(curve, index + 1, 0.0f);
    return index;
}

// ------------------------------------------------------------ interpolated and nearest keys
template<class T>
KeyframeTpl<T> InterpolateKeyframe(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, float time)
{
    typedef CurveValueComponents<T> C;
    const float dx = rhs.time - lhs.time;
    const float s = (time - lhs.time) / dx;
    // The small margin lets a time that rounding pushed just past an end still be interpolated;
    // farther out, the value of the nearer end is held.
    if (s < -0.00001f)
        return KeyframeTpl<T>(time, lhs.value);
    if (s > 1.00001f)
        return KeyframeTpl<T>(time, rhs.value);

    KeyframeTpl<T> result(time, CurveValueZero<T>());
    // Slopes are per unit of time, while the Hermite functions run over s from 0 to 1, so they are
    // scaled by the segment length here and the derivative is divided by it below. For keys 0 at
    // time 0 and 4 at time 2, both with slope 2, m0 and m1 are 4; at time 1 the value is 2 and the
    // derivative 4, which gives back slope 2.
    const T m0 = lhs.outSlope * dx;
    const T m1 = rhs.inSlope * dx;
    const T derivative = HermiteDerivative(s, lhs.value, m0, m1, rhs.value);
    const T value = HermiteInterpolate(s, lhs.value, m0, m1, rhs.value);
    bool anyStep = false;
    T slope = CurveValueZero<T>();
    for (int i = 0; i < C::kCount; ++i)
    {
        // An infinite slope on either facing side steps the component. The Hermite results are not
        // usable then, so the left value is taken and the infinite slope passed on, which keeps
        // both halves of the split segment stepped.
        const bool step = C::Get(lhs.outSlope, i) == kCurveUtilityInfinity || C::Get(rhs.inSlope, i) == kCurveUtilityInfinity;
        anyStep = anyStep || step;
        C::Get(slope, i) = step ? kCurveUtilityInfinity : dx > kShortSegmentLength ? C::Get(derivative, i) / dx : kShortSegmentSlope;
        C::Get(result.value, i) = step ? C::Get(lhs.value, i) : C::Get(value, i);
    }
    // A rotation is stepped whole: its components are not independent.
    if (C::kCount == 4 && anyStep)
        result.value = lhs.value;
    result.inSlope = slope;
    result.outSlope = slope;
    return result;
}

// Empty and single-key curves have no segment, so they are answered first, with zero and with the
// constant value.
template<class T>
KeyframeTpl<T> InterpolateKeyframe(const KeyframeCurve<T>& curve, float time)
{
    const int count = curve.GetKeyCount();
    if (count == 0)
        return KeyframeTpl<T>(time, CurveValueZero<T>());
    if (count == 1)
        return KeyframeTpl<T>(time, curve.GetKey(0).value);
    int index = curve.FindIndex(time);
    // Outside the segments the first or last one is used, and the overload above then holds its
    // end value: with 4 keys, a time well past the end picks segment 2 and returns the value of
    // key 3.
    if (index < 0)
        index = time <= curve.GetKey(0).time ? 0 : count - 2;
    return InterpolateKeyframe(curve.GetKey(index), curve.GetKey(index + 1), time);
}

// Needs keys sorted by time for the binary search. The first key not before time is compared with
// the one preceding it, and a tie goes to the earlier: with keys at 0, 1 and 2, time 1.5 gives
// index 1. Past the last key it returns the last index, which is -1 for an empty curve.
template<class T>
int FindClosestKeyIndex(const KeyframeCurve<T>& curve, float time)
{
    const auto& keys = curve.GetKeys();
    const KeyframeTpl<T>* found = std::lower_bound(keys.begin(), keys.end(), time,
                                                   [](const KeyframeTpl<T>& key, float t) { return key.time < t; });
    if (found == keys.end())
        return curve.GetKeyCount() - 1;
    const int p = int(found - keys.begin());
    const int q = std::max(p - 1, 0);
    return std::fabs(keys[size_t(p)].time - time) < std::fabs(keys[size_t(q)].time - time) ? p : q;
}

// ------------------------------------------------------------ cutting
template<class T>
bool CutCurve(const KeyframeCurve<T>& source, KeyframeCurve<T>& destination, float begin, float end)
{
    const int count = source.GetKeyCount();
    if (count < 2)
        return false;
    const std::pair<float, float> range = source.GetRange();
    const float b = clamp(begin, range.first, range.second);
    const float e = clamp(end, range.first, range.second);
    // Written as a negated test so that NaN bounds (damaged keys) refuse the cut as well.
    if (!(std::fabs(b - e) >= kCutKeyTolerance))
        return false;

    // These start as the keys nearest to the two ends and are adjusted below until first up to,
    // but not including, last spans the inner keys. With keys at 0, 1, 2 and 3 and a cut from 0.4
    // to 2.3 they start as 0 and 2 and become 1 and 3, so keys 1 and 2 are inner. The result has
    // keys at 0, 0.6, 1.6 and 1.9.
    int first = FindClosestKeyIndex(source, b);
    int last = FindClosestKeyIndex(source, e);
    dynamic_array<KeyframeTpl<T> > cut(kMemAnimation);
    cut.reserve(size_t(std::max(last - first, 0) + 3));

    // An end key off the keys' segments (only with unordered stored times) is taken as it is.
    const int i = source.FindIndex(b);
    if (std::fabs(b - source.GetKey(first).time) < kCutKeyTolerance || i < 0)
    {
        cut.push_back(source.GetKey(first));
        // This key is already the start key, so it must not be copied again as an inner one.
        ++first;
    }
    else
    {
        cut.push_back(InterpolateKeyframe(source.GetKey(i), source.GetKey(i + 1), b));
        // A nearest key before b lies outside the cut; one after b stays as the first inner key.
        if (source.GetKey(first).time < b)
            ++first;
    }
    const int j = source.FindIndex(e);
    if (std::fabs(e - source.GetKey(last).time) < kCutKeyTolerance || j < 0)
        cut.push_back(source.GetKey(last));
    else
    {
        cut.push_back(InterpolateKeyframe(source.GetKey(j), source.GetKey(j + 1), e));
        // A nearest key before e is an inner key, and since last is exclusive it must move one
        // further to include it. When the end key was taken as it is, last stays and so leaves
        // that key out.
        if (source.GetKey(last).time < e)
            ++last;
    }

    // When no key lies between the ends, as in a cut from 1.2 to 1.4 with keys at 1 and 2, the
    // start and end keys already form the result.
    if (first < last)
    {
        // Start key, inner keys, end key.
        const KeyframeTpl<T> endKey = cut.back();
        // Keeps only the start key; the end key was copied out beforehand and goes back after the
        // inner keys, so the times stay in order.
        cut.resize_uninitialized(1);
        for (int k = first; k < last; ++k)
            cut.push_back(source.GetKey(k));
        cut.push_back(endKey);
    }
    // The shift uses begin as given, not the clamped b, so a cut starting before the first key
    // keeps the gap: keys from time 1 on, cut from 0, still start at 1.
    for (KeyframeTpl<T>& key : cut)
        key.time -= begin;
    // The destination is written only here, so a refused cut leaves it unchanged.
    destination.GetKeys().assign(cut.begin(), cut.end());
    destination.InvalidateCache();
    return true;
}

// ------------------------------------------------------------ loop frames and rotation continuity
template<class T>
void AddLoopingKeyframe(KeyframeCurve<T>& curve, float time)
{
    if (curve.GetKeyCount() < 2)
        return;
    // All that is needed from the first key is copied before AddKey, because inserting may move
    // the keys and leave this reference dangling.
    const KeyframeTpl<T>& first = curve.GetKey(0);
    KeyframeTpl<T> key(time, first.value);
    key.inSlope = first.outSlope;
    key.outSlope = first.outSlope;
    curve.AddKey(key);
    // The new key changes the neighbours of both ends. The last index is taken to be the loop key,
    // so time should lie after the existing keys.
    RecalculateSplineSlopeLoop(curve, 0, 0.0f);
    RecalculateSplineSlopeLoop(curve, curve.GetKeyCount() - 1, 0.0f);
}

// A quaternion and its negation are the same rotation, but interpolating between opposite signs
// takes the long way round. Each key is therefore flipped when its dot product with the one before
// is negative; the first is compared with the last key.
void EnsureQuaternionContinuityAndRecalculateSlope(KeyframeCurveQuat& curve)
{
    const int count = curve.GetKeyCount();
    if (count < 2)
        return;
    Quaternionf reference = curve.GetKey(count - 1).value;
    for (int i = 0; i < count; ++i)
    {
        Quaternionf& value = curve.GetKey(i).value;
        if (Dot(reference, value) < 0.0f)
            value = -value;
        reference = value;
    }
    // Runs as a second pass because a slope reads both neighbours, whose signs must be settled
    // first.
    for (int i = 0; i < count; ++i)
        RecalculateSplineSlope(curve, i, 0.0f);
    curve.InvalidateCache();
}

void EnsureQuaternionContinuityLoopFrame(KeyframeCurveQuat& curve)
{
    const int count = curve.GetKeyCount();
    if (count < 2)
        return;
    Quaternionf& last = curve.GetKey(count - 1).value;
    // Only the sign of the closing key changes here, and its slope has to follow since it was
    // computed from the old value.
    if (Dot(last, curve.GetKey(count - 2).value) < 0.0f)
        last = -last;
    RecalculateSplineSlopeLoop(curve, count - 1, 0.0f);
}

// ------------------------------------------------------------ component merge
template<class T>
void SetCurveComponent(const AnimationCurve& source, int component, KeyframeCurve<T>& destination)
{
    typedef CurveValueComponents<T> C;
    if (component < 0 || component >= C::kCount)
        return;
    // The infinity modes belong to the whole curve, so component 0 decides them and the other
    // components leave them alone.
    if (component == 0)
    {
        destination.SetPreInfinity(source.GetPreInfinity());
        destination.SetPostInfinity(source.GetPostInfinity());
    }
    const int sourceCount = source.GetKeyCount();
    // Merging takes two passes: the first gives the destination a key at each source time it
    // lacks, the second writes this component into every destination key. With destination keys at
    // 0 and 1 and source keys at 0, 0.5 and 1, a key is added at 0.5 with the other components
    // interpolated, so their shape is kept.
    if (destination.GetKeyCount() != 0)
    {
        int hint = 0;
        for (int s = 0; s < sourceCount; ++s)
        {
            const float t = source.GetKey(s).time;
            if (destination.GetKeyCount() == 1)
            {
                // One key has no segment to interpolate in, so its value is repeated at the new
                // time.
                KeyframeTpl<T> copy = destination.GetKey(0);
                copy.time = t;
                if (destination.AddKey(copy) >= 0)
                    hint = 0;
                continue;
            }
            const int i = destination.FindIndex(hint, t);
            const KeyframeTpl<T>& left = destination.GetKey(i);
            const KeyframeTpl<T>& right = destination.GetKey(i + 1);
            if (std::fabs(left.time - t) >= kSameComponentTime && std::fabs(right.time - t) >= kSameComponentTime)
            {
                const KeyframeTpl<T> added = InterpolateKeyframe(left, right, t);
                // An insertion shifts the key indices, so the search hint starts over.
                if (destination.AddKey(added) >= 0)
                    hint = 0;
            }
        }

        int sourceHint = 0;
        for (int d = 0; d < destination.GetKeyCount(); ++d)
        {
            KeyframeTpl<T>& key = destination.GetKey(d);
            float value = 0.0f, inSlope = 0.0f, outSlope = 0.0f;
            // A single source key is a constant with zero slopes; an empty source writes zeros to
            // the component.
            if (sourceCount == 1)
                value = source.GetKey(0).value;
            else if (sourceCount > 1)
            {
                const int j = source.FindIndex(sourceHint, key.time);
                KeyframeFloat from;
                // A source key at this time is copied rather than interpolated, because
                // interpolation yields one slope for both sides and would lose a corner whose in
                // and out slopes differ.
                if (std::fabs(source.GetKey(j).time - key.time) < kSameComponentTime)
                    from = source.GetKey(j);
                else if (std::fabs(source.GetKey(j + 1).time - key.time) < kSameComponentTime)
                    from = source.GetKey(j + 1);
                else
                    from = InterpolateKeyframe(source.GetKey(j), source.GetKey(j + 1), key.time);
                value = from.value;
                inSlope = from.inSlope;
                outSlope = from.outSlope;
            }
            C::Get(key.value, component) = value;
            C::Get(key.inSlope, component) = inSlope;
            C::Get(key.outSlope, component) = outSlope;
        }
    }
    else
    {
        // An empty destination takes over the source's key times; the other components stay zero
        // until their own calls fill them.
        typename KeyframeCurve<T>::KeyframeContainer& keys = destination.GetKeys();
        // The new slots hold no defined values until the loop assigns each one.
        keys.resize_uninitialized(size_t(sourceCount));
        for (int s = 0; s < sourceCount; ++s)
        {
            const KeyframeFloat& from = source.GetKey(s);
            KeyframeTpl<T> key(from.time, CurveValueZero<T>());
            C::Get(key.value, component) = from.value;
            C::Get(key.inSlope, component) = from.inSlope;
            C::Get(key.outSlope, component) = from.outSlope;
            keys[size_t(s)] = key;
        }
    }
    destination.InvalidateCache();
}

// ------------------------------------------------------------ instantiation
template void RecalculateSplineSlope(AnimationCurve&, int, float);
template void RecalculateSplineSlope(KeyframeCurveQuat&, int, float);
// The templates are defined in this source file, so other translation units can link only against
// the value types instantiated here; a further type needs its own line.
#define VORNA_INSTANTIATE_CURVE_UTILITY(T)                                                          \
    template void RecalculateSplineSlopeLoop(KeyframeCurve<T>&, int, float);                        \
    template KeyframeTpl<T> InterpolateKeyframe(const KeyframeTpl<T>&, const KeyframeTpl<T>&, float); \
    template KeyframeTpl<T> InterpolateKeyframe(const KeyframeCurve<T>&, float);                    \
    template int FindClosestKeyIndex(const KeyframeCurve<T>&, float);                               \
    template bool CutCurve(const KeyframeCurve<T>&, KeyframeCurve<T>&, float, float);               \
    template void AddLoopingKeyframe(KeyframeCurve<T>&, float);
VORNA_INSTANTIATE_CURVE_UTILITY(float)
VORNA_INSTANTIATE_CURVE_UTILITY(Vector3f)
VORNA_INSTANTIATE_CURVE_UTILITY(Quaternionf)
#undef VORNA_INSTANTIATE_CURVE_UTILITY
template void SetCurveComponent(const AnimationCurve&, int, KeyframeCurveVec3&);
template void SetCurveComponent(const AnimationCurve&, int, KeyframeCurveQuat&);

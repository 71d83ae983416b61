// Keyframe curves. Sections: value-type step rules; key editing; wrap kinds; segment search
// and cache fill; evaluation; transfer and instantiation.
#include "Runtime/Animation/AnimationCurve.h"
#include <algorithm>
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

namespace
{
// Doubles as the slope that marks a step, the start time of an emptied cache, the open end of a
// clamped cache and the bounds of an empty range.
const float kCurveInfinity = std::numeric_limits<float>::infinity();

// ------------------------------------------------------------ step rules
// A slope of +infinity holds the left value over the segment: per component for floats and
// vectors, for the whole rotation when any of its four components steps.
inline bool CurveIsStep(float outSlope, float inSlope)
{
    // One stepping side is enough, whichever key carries it. Negative infinity does not count as a
    // step.
    return outSlope == kCurveInfinity || inSlope == kCurveInfinity;
}

template<class T>
bool CurveAnyComponentSteps(const T& outSlope, const T& inSlope)
{
    typedef CurveValueComponents<T> C;
    for (int i = 0; i < C::kCount; ++i)
        if (CurveIsStep(C::Get(outSlope, i), C::Get(inSlope, i)))
            return true;
    return false;
}

// Makes the stepped parts of the cubic constant at the left value.
template<class T>
void CurveApplyStepToCoefficients(T (&coeff)[4], const T& leftValue, const T& outSlope, const T& inSlope)
{
    typedef CurveValueComponents<T> C;
    // Holding only some components of a rotation would mix two rotations into a value that is
    // neither, so one stepping component holds all four.
    const bool whole = C::kCount == 4 && CurveAnyComponentSteps(outSlope, inSlope);
    for (int i = 0; i < C::kCount; ++i)
        if (whole || CurveIsStep(C::Get(outSlope, i), C::Get(inSlope, i)))
        {
            // An infinite slope has already made these coefficients infinite or NaN, so they must
            // be overwritten; zeroing the higher terms leaves the constant alone.
            C::Get(coeff[0], i) = 0.0f;
            C::Get(coeff[1], i) = 0.0f;
            C::Get(coeff[2], i) = 0.0f;
            C::Get(coeff[3], i) = C::Get(leftValue, i);
        }
}

// The interpolated value with the stepped parts replaced by the left value.
template<class T>
T CurveApplyStepToValue(const T& value, const T& leftValue, const T& outSlope, const T& inSlope)
{
    // Counterpart of CurveApplyStepToCoefficients for the path without a cache: the interpolated
    // value may be NaN where a slope is infinite, and is discarded there.
    typedef CurveValueComponents<T> C;
    if (C::kCount == 4)
        return CurveAnyComponentSteps(outSlope, inSlope) ? leftValue : value;
    T result = value;
    for (int i = 0; i < C::kCount; ++i)
        if (CurveIsStep(C::Get(outSlope, i), C::Get(inSlope, i)))
            C::Get(result, i) = C::Get(leftValue, i);
    return result;
}

template<class Keyframe>
bool CurveKeyTimeLess(const Keyframe& a, const Keyframe& b)
{
    return a.time < b.time;
}

// A strict weak order even over NaN times (NaN after every number), so that sorting keys a
// script hands in never runs outside the array.
template<class Keyframe>
bool CurveKeySortLess(const Keyframe& a, const Keyframe& b)
{
    return a.time < b.time || (!std::isnan(a.time) && std::isnan(b.time));
}
}  // namespace

// ------------------------------------------------------------ key editing
template<class T>
void KeyframeCurve<T>::InvalidateCache()
{
    // No finite time lies in a range that starts at infinity, so the next evaluation refills the
    // cache. The index is only a search hint, and 0 is a harmless start.
    for (Cache* cache : { &m_Cache, &m_ClampCache })
    {
        cache->index = 0;
        cache->time = kCurveInfinity;
    }
}

// Inserts in time order and returns the new index, or -1 when a key has exactly this time or the
// array cannot grow. Adding time 2 to keys at 0, 1 and 3 moves the last key to slot 3 and returns
// 2.
template<class T>
int KeyframeCurve<T>::AddKey(const Keyframe& key)
{
    InvalidateCache();
    Keyframe* position = std::lower_bound(m_Curve.begin(), m_Curve.end(), key, CurveKeyTimeLess<Keyframe>);
    if (position != m_Curve.end() && position->time == key.time)
        return -1;
    // Kept as an index because growing the array may move it and leave position dangling.
    const size_t index = size_t(position - m_Curve.begin());
    if (!m_Curve.resize_uninitialized(m_Curve.size() + 1))
        return -1;
    std::copy_backward(m_Curve.begin() + index, m_Curve.end() - 1, m_Curve.end());
    m_Curve[index] = key;
    return int(index);
}

// Removes the key and adds the new one, so the returned index can differ from the one passed in.
// The key argument must not refer into this curve, since the removal shifts the array before it is
// read.
template<class T>
int KeyframeCurve<T>::MoveKey(int index, const Keyframe& key)
{
    if (index < 0 || index >= GetKeyCount())
        return -1;
    const Keyframe original = m_Curve[size_t(index)];
    RemoveKeys(index, index + 1);

    Keyframe moved = key;
    const int count = GetKeyCount();
    // Gives -1 for a time at or beyond the remaining end keys; the nearness test is then skipped
    // and only AddKey's exact comparison applies.
    const int b = FindIndex(moved.time);
    if (b >= 0)
    {
        auto near = [&](int at) {
            at = std::max(0, std::min(at, count - 1));
            return std::fabs(m_Curve[size_t(at)].time - moved.time) < 0.00001f;
        };
        // Too close to a neighbour, the key keeps its old time but takes the new value and slopes.
        // With keys at 0, 1 and 2, moving the middle one to 1.999995 leaves it at 1.
        if ((b >= 1 && near(b - 1)) || near(b) || (b + 1 < count && near(b + 1)) || near(count - 1))
            moved.time = original.time;
    }
    const int result = AddKey(moved);
    if (result < 0)
    {
        // The time is taken exactly: the user's key goes back where it was rather than being lost.
        if (m_Curve.resize_uninitialized(m_Curve.size() + 1))
        {
            std::copy_backward(m_Curve.begin() + index, m_Curve.end() - 1, m_Curve.end());
            m_Curve[size_t(index)] = original;
        }
        InvalidateCache();
    }
    return result;
}

// Removes the half-open range [first, last) after clamping it to the array; a reversed range
// removes nothing. With five keys, (1, 3) moves keys 3 and 4 down to slots 1 and 2.
template<class T>
void KeyframeCurve<T>::RemoveKeys(int first, int last)
{
    InvalidateCache();
    const int count = GetKeyCount();
    first = std::max(0, std::min(first, count));
    last = std::max(first, std::min(last, count));
    std::copy(m_Curve.begin() + last, m_Curve.end(), m_Curve.begin() + first);
    m_Curve.resize_uninitialized(size_t(count - (last - first)));
}

// Replaces all keys; null or a count of 0 or less empties the curve. Unlike AddKey it keeps keys
// of equal time, and their relative order after the sort is unspecified.
template<class T>
void KeyframeCurve<T>::SetKeys(const Keyframe* keys, int count)
{
    if (count <= 0 || keys == nullptr)
        m_Curve.clear();
    else
        m_Curve.assign(keys, keys + count);
    InvalidateCache();
    std::sort(m_Curve.begin(), m_Curve.end(), CurveKeySortLess<Keyframe>);
    InvalidateCache();
}

template<class T>
std::pair<float, float> KeyframeCurve<T>::GetRange() const
{
    // The reversed infinite range is neutral when ranges are merged by minimum and maximum, so an
    // empty curve does not widen the result.
    if (m_Curve.empty())
        return std::make_pair(kCurveInfinity, -kCurveInfinity);
    return std::make_pair(m_Curve[0].time, m_Curve.back().time);
}

// Slopes are value per unit of time, so they shrink as time stretches: with factor 2, a slope of 1
// becomes 0.5 and the shape is kept. The factor must be positive, or the keys lose their order or
// the division breaks down.
template<class T>
void ScaleCurveTime(KeyframeCurve<T>& curve, float factor)
{
    for (KeyframeTpl<T>& key : curve.GetKeys())
    {
        key.time *= factor;
        key.inSlope = key.inSlope / factor;
        key.outSlope = key.outSlope / factor;
    }
    curve.InvalidateCache();
}

// ------------------------------------------------------------ wrap kinds
template<class T>
int KeyframeCurve<T>::WrapModeToWrapKind(int wrapMode)
{
    // The mapping loses detail: every mode other than 2 and 4 becomes clamp, so mode 1 comes back
    // from WrapKindToWrapMode as 8.
    return wrapMode == 2 ? kCurveWrapRepeat : wrapMode == 4 ? kCurveWrapPingPong : kCurveWrapClamp;
}

template<class T>
int KeyframeCurve<T>::WrapKindToWrapMode(int kind)
{
    return kind == kCurveWrapRepeat ? 2 : kind == kCurveWrapPingPong ? 4 : 8;
}

template<class T>
void KeyframeCurve<T>::SetPreInfinity(int wrapMode)
{
    m_PreInfinity = WrapModeToWrapKind(wrapMode);
    // The cache may hold a stretch outside the keys that was filled under the previous wrap kind.
    InvalidateCache();
}

template<class T>
void KeyframeCurve<T>::SetPostInfinity(int wrapMode)
{
    m_PostInfinity = WrapModeToWrapKind(wrapMode);
    InvalidateCache();
}

// ------------------------------------------------------------ segment search and cache fill
template<class T>
int KeyframeCurve<T>::FindIndex(float t) const
{
    const int count = GetKeyCount();
    // Written as a negated test so that NaN also gives -1, along with times at or beyond the end
    // keys.
    if (count < 2 || !(m_Curve[0].time < t && t < m_Curve.back().time))
        return -1;
    const Keyframe probe(t, CurveValueZero<T>());
    // A time equal to a key's belongs to the segment ending there: with keys at 0, 1 and 2, t = 1
    // gives 0. FindIndexForSampling gives 1 for the same time.
    const int position = int(std::lower_bound(m_Curve.begin(), m_Curve.end(), probe, CurveKeyTimeLess<Keyframe>) - m_Curve.begin());
    return std::max(0, std::min(position - 1, count - 2));
}

// Tries the three segments on the side of the hint where t lies, then falls back to a binary
// search, and stores the result in hint for the next call. Times outside the keys give the first
// or last segment; -1 means fewer than two keys.
template<class T>
int KeyframeCurve<T>::FindIndex(int& hint, float t) const
{
    const int count = GetKeyCount();
    if (count < 2)
        return -1;
    if (hint >= 0 && hint < count)
    {
        if (m_Curve[size_t(hint)].time < t)
        {
            // The bound keeps hint + i + 1 inside the array. With keys at 0, 1, 2 and so on up to
            // 9, hint 2 and t = 4.5 pass keys 3 and 4, stop at key 5 and return 4.
            if (hint + 3 < count)
                for (int i = 0; i < 3; ++i)
                    if (t < m_Curve[size_t(hint + i + 1)].time)
                        return hint = hint + i;
        }
        else if (hint - 3 >= 0)
        {
            for (int i = 0; i < 3; ++i)
                if (m_Curve[size_t(hint - i - 1)].time < t)
                    return hint = hint - i - 1;
        }
    }
    const Keyframe probe(t, CurveValueZero<T>());
    const int position = int(std::lower_bound(m_Curve.begin(), m_Curve.end(), probe, CurveKeyTimeLess<Keyframe>) - m_Curve.begin());
    return hint = std::max(0, std::min(position - 1, count - 2));
}

// Finds the keys on both sides of t without changing the cache, whose index is only a starting
// point. The curve must hold at least one key, which the callers check first.
template<class T>
void KeyframeCurve<T>::FindIndexForSampling(const Cache& cache, float t, int& lhs, int& rhs) const
{
    const int count = GetKeyCount();
    const int h = cache.index;
    int found = -1;
    // The hint may come from a cache filled before the keys changed (or a cache of the caller's
    // own): it is used only while it names a key.
    if (h >= 0 && h < count)
    {
        if (m_Curve[size_t(h)].time < t)
        {
            for (int i = 0; i < 3 && found < 0; ++i)
                if (h + i + 1 < count && t < m_Curve[size_t(h + i + 1)].time)
                    found = h + i;
        }
        else
        {
            for (int j = 0; j < 3 && found < 0; ++j)
                if (h - j >= 0 && m_Curve[size_t(h - j)].time <= t)
                    found = h - j;
        }
    }
    if (found < 0)
    {
        // The first key later than t; unordered or NaN times put it anywhere in [0, count].
        const Keyframe probe(t, CurveValueZero<T>());
        const int position = int(std::upper_bound(m_Curve.begin(), m_Curve.end(), probe, CurveKeyTimeLess<Keyframe>) - m_Curve.begin());
        found = position - 1;
    }
    // With a single key, or t at the last key, both indices name the same key; the callers handle
    // that zero-length segment.
    lhs = std::max(0, std::min(found, count - 1));
    rhs = std::min(lhs + 1, count - 1);
}

// Turns one segment into a cubic in the time since its left key. Going from 0 to 1 over 2 seconds
// with flat slopes gives -0.25, 0.75, 0, 0, which is 0.5 after 1 second.
template<class T>
void KeyframeCurve<T>::CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const
{
    const Keyframe& l = m_Curve[size_t(lhs)];
    const Keyframe& r = m_Curve[size_t(rhs)];
    cache.index = lhs;
    cache.time = l.time + timeOffset;
    cache.timeEnd = r.time + timeOffset;
    float dx = r.time - l.time;
    // Zero-length and reversed segments never divide by zero.
    if (dx < 0.0001f)
        dx = 0.0001f;
    const T dy = r.value - l.value;
    // Slopes are per unit of time; multiplying by the segment length gives the tangents of the
    // unit interval that the Hermite form needs.
    const T m1 = l.outSlope * dx;
    const T m2 = r.inSlope * dx;
    const float dx2 = dx * dx;
    const float dx3 = dx2 * dx;
    cache.coeff[0] = (m1 + m2 - dy * 2.0f) / dx3;
    cache.coeff[1] = (dy * 3.0f - m1 * 2.0f - m2) / dx2;
    cache.coeff[2] = l.outSlope;
    cache.coeff[3] = l.value;
    CurveApplyStepToCoefficients(cache.coeff, l.value, l.outSlope, r.inSlope);
}

// Leaves cache.index alone, so the last segment found stays the hint for the next search.
template<class T>
void KeyframeCurve<T>::SetConstantCache(Cache& cache, float time, float timeEnd, const T& value)
{
    cache.time = time;
    cache.timeEnd = timeEnd;
    cache.coeff[0] = cache.coeff[1] = cache.coeff[2] = CurveValueZero<T>();
    cache.coeff[3] = value;
}

// ------------------------------------------------------------ evaluation
template<class T>
T KeyframeCurve<T>::Evaluate(float t)
{
    if (m_Cache.IsValid(t))
        return m_Cache.Evaluate(t);
    const int count = GetKeyCount();
    if (count < 2)
        return count == 0 ? T() : m_Curve[0].value;

    const float begin = m_Curve[0].time;
    const float end = m_Curve.back().time;
    int lhs = 0, rhs = 0;
    // A time equal to the end already takes the wrap kind here, whereas WrapTime returns it
    // unchanged.
    const bool after = t >= end;
    if (after || t < begin)
    {
        // A stored kind outside the list clamps, as GetPreInfinity/GetPostInfinity report it.
        const int kind = after ? m_PostInfinity : m_PreInfinity;
        // A reflected segment runs backwards in time, which a forward cubic with a time offset
        // cannot express, so ping-pong is computed afresh on each call.
        if (kind == kCurveWrapPingPong)
            return EvaluateWithoutCache(t);
        if (kind == kCurveWrapRepeat)
        {
            const float wrapped = Repeat(t, begin, end);
            FindIndexForSampling(m_Cache, wrapped, lhs, rhs);
            // The offset places the segment at the repetition being played. With keys at 0 and 2,
            // t = 5 wraps to 1 and the offset 4 makes the cache cover 4 to 6, so nearby times need
            // no wrapping.
            CalculateCacheData(m_Cache, lhs, rhs, t - wrapped);
        }
        else if (after)
            SetConstantCache(m_Cache, end, kCurveInfinity, m_Curve.back().value);
        else
            SetConstantCache(m_Cache, t - 1000.0f, begin, m_Curve[0].value);
    }
    else
    {
        FindIndexForSampling(m_Cache, t, lhs, rhs);
        CalculateCacheData(m_Cache, lhs, rhs, 0.0f);
    }
    return m_Cache.Evaluate(t);
}

// Ignores the stored wrap kinds and holds the end values. Its separate cache keeps results from
// Evaluate, which may have wrapped, out of this path.
template<class T>
T KeyframeCurve<T>::EvaluateClamp(float t)
{
    if (m_ClampCache.IsValid(t))
        return m_ClampCache.Evaluate(t);
    const int count = GetKeyCount();
    if (count == 0)
        return T();
    const float begin = m_Curve[0].time;
    const float end = m_Curve.back().time;
    // Past the end one constant serves all later times. Before the start the cache reaches 1000
    // back from t: with a first key at 0, t = -5 covers -1005 to 0.
    if (t > end)
        SetConstantCache(m_ClampCache, end, kCurveInfinity, m_Curve.back().value);
    else if (t < begin)
        SetConstantCache(m_ClampCache, t - 1000.0f, begin, m_Curve[0].value);
    else
    {
        int lhs = 0, rhs = 0;
        FindIndexForSampling(m_ClampCache, t, lhs, rhs);
        CalculateCacheData(m_ClampCache, lhs, rhs, 0.0f);
    }
    return m_ClampCache.Evaluate(t);
}

// Computes the same curve directly and leaves both caches untouched; m_Cache supplies only the
// search hint.
template<class T>
T KeyframeCurve<T>::EvaluateWithoutCache(float t) const
{
    if (m_Curve.empty())
        return T();
    const float wrapped = WrapTime(t);
    int lhs = 0, rhs = 0;
    FindIndexForSampling(m_Cache, wrapped, lhs, rhs);
    const Keyframe& l = m_Curve[size_t(lhs)];
    const Keyframe& r = m_Curve[size_t(rhs)];
    const float dx = r.time - l.time;
    float s = 0.0f;
    T m0 = CurveValueZero<T>();
    T m1 = CurveValueZero<T>();
    // With both indices on one key the division would be 0 / 0; s = 0 and zero tangents return
    // that key's value instead.
    if (dx != 0.0f)
    {
        s = (wrapped - l.time) / dx;
        m0 = l.outSlope * dx;
        m1 = r.inSlope * dx;
    }
    const T value = HermiteInterpolate(s, l.value, m0, m1, r.value);
    return CurveApplyStepToValue(value, l.value, l.outSlope, r.inSlope);
}

// Maps a time outside the keys into their range. With keys from 0 to 2, t = 3.5 becomes 1.5 under
// repeat, 0.5 under ping-pong and 2 under clamp. NaN fails both comparisons and is returned as it
// is.
template<class T>
float KeyframeCurve<T>::WrapTime(float t) const
{
    if (m_Curve.empty())
        return t;
    const float begin = m_Curve[0].time;
    const float end = m_Curve.back().time;
    const bool before = t < begin;
    if (!before && !(t > end))
        return t;
    const int kind = before ? m_PreInfinity : m_PostInfinity;
    if (kind == kCurveWrapPingPong)
        return PingPong(t, begin, end);
    if (kind == kCurveWrapRepeat)
        return Repeat(t, begin, end);
    return before ? begin : end;
}

// ------------------------------------------------------------ transfer
template<class T>
template<class TransferFunction>
void KeyframeTpl<T>::Transfer(TransferFunction& transfer)
{
    // The names identify the stored fields, so renaming one would cut existing data off from it.
    transfer.Transfer(time, "time");
    transfer.Transfer(value, "value");
    transfer.Transfer(inSlope, "inSlope");
    transfer.Transfer(outSlope, "outSlope");
}

template<class T>
template<class TransferFunction>
void KeyframeCurve<T>::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    // Keys are taken in their stored order without sorting, which is why FindIndexForSampling
    // clamps its results.
    transfer.Transfer(m_Curve, "m_Curve", kMetaHidden);
    // What is stored is the wrap kind, not the wrap mode the setters take. It is not checked on
    // reading; evaluation treats an unknown kind as clamp.
    transfer.TransferWithTypeString(m_PreInfinity, "m_PreInfinity", "int", kMetaHidden);
    transfer.TransferWithTypeString(m_PostInfinity, "m_PostInfinity", "int", kMetaHidden);
    // The caches are never stored: every read starts them afresh.
    if (transfer.IsReading())
        InvalidateCache();
}

// The member templates are defined in this source file, so other sources can link only against the
// value types instantiated here. A new value type needs its own line below.
#define VORNA_INSTANTIATE_KEYFRAME_CURVE(T)               \
    template struct KeyframeTpl<T>;                       \
    template class KeyframeCurve<T>;                      \
    template void ScaleCurveTime(KeyframeCurve<T>&, float); \
    INSTANTIATE_TEMPLATE_TRANSFER(KeyframeTpl<T>)         \
    INSTANTIATE_TEMPLATE_TRANSFER(KeyframeCurve<T>)
VORNA_INSTANTIATE_KEYFRAME_CURVE(float)
VORNA_INSTANTIATE_KEYFRAME_CURVE(Vector3f)
VORNA_INSTANTIATE_KEYFRAME_CURVE(Quaternionf)
#undef VORNA_INSTANTIATE_KEYFRAME_CURVE

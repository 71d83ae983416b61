#pragma once
// Keyframe curves: keys sorted by time with their slopes, a wrap rule for each end and
// two evaluation caches that are never stored. One template serves the three value types:
// AnimationCurve (float), KeyframeCurveVec3 (positions and scales) and KeyframeCurveQuat
// (rotations, never normalised by the curve). All arithmetic on values is component-wise.
// Their one serialized form (type "AnimationCurve", version 2) is a key array and the two
// wrap kinds.
//
// Threads: evaluation writes the caches, so a curve is evaluated and edited by one thread at
// a time; nothing is locked. A curve shared between threads is evaluated only with
// EvaluateWithoutCache, which writes nothing.
#include <cmath>
#include <limits>
#include <utility>
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Utilities/dynamic_array.h"

// The all-zero value of a curve value type (a default Quaternionf is the identity, not zero).
template<class T> inline T CurveValueZero() { return T(); }
template<> inline Quaternionf CurveValueZero<Quaternionf>() { return Quaternionf(0.0f, 0.0f, 0.0f, 0.0f); }

// Component access shared by the float, vector and rotation forms of the curve operations.
template<class T> struct CurveValueComponents;
template<> struct CurveValueComponents<float>
{
    static constexpr int kCount = 1;
    static float& Get(float& v, int) { return v; }
    static float Get(const float& v, int) { return v; }
};
template<> struct CurveValueComponents<Vector3f>
{
    static constexpr int kCount = 3;
    static float& Get(Vector3f& v, int i) { return v[i]; }
    static float Get(const Vector3f& v, int i) { return v[i]; }
};
template<> struct CurveValueComponents<Quaternionf>
{
    static constexpr int kCount = 4;
    static float& Get(Quaternionf& v, int i) { return v[i]; }
    static float Get(const Quaternionf& v, int i) { return v[i]; }
};

// A key: time, value and the slopes arriving and leaving (+infinity marks a step).
template<class T>
struct KeyframeTpl
{
    float time = 0.0f;
    T value = CurveValueZero<T>();
    T inSlope = CurveValueZero<T>();
    T outSlope = CurveValueZero<T>();

    KeyframeTpl() = default;
    // Both slopes zero.
    KeyframeTpl(float t, const T& v) : time(t), value(v) {}
    static const char* GetTypeString() { return "Keyframe"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The rules for times outside the keys.
enum CurveWrapKind
{
    kCurveWrapPingPong = 0,
    kCurveWrapRepeat = 1,
    kCurveWrapClamp = 2,
};

template<class T>
class KeyframeCurve
{
public:
    typedef T ValueType;
    typedef KeyframeTpl<T> Keyframe;
    typedef dynamic_array<Keyframe> KeyframeContainer;
    // A cubic in (t - time) valid for time <= t < timeEnd: coeff[0] cubic, coeff[1] quadratic,
    // coeff[2] linear, coeff[3] constant. The particle system fills caches of its own through
    // CalculateCacheData, so this layout is an interface.
    struct Cache
    {
        int index = 0;
        float time = std::numeric_limits<float>::infinity();
        float timeEnd = 0.0f;
        T coeff[4] = { CurveValueZero<T>(), CurveValueZero<T>(), CurveValueZero<T>(), CurveValueZero<T>() };

        // The cubic at t (no validity test).
        T Evaluate(float t) const
        {
            const float d = t - time;
            return ((coeff[0] * d + coeff[1]) * d + coeff[2]) * d + coeff[3];
        }
        bool IsValid(float t) const { return time <= t && t < timeEnd; }
    };

    static const char* GetTypeString() { return "AnimationCurve"; }

    // ------------------------------------------------------------ keys
    // Both caches to index 0 and time +infinity (valid for no time).
    void InvalidateCache();
    // The index the key was inserted at in time order; -1 (keys unchanged) when a key of that
    // time exists. Invalidates the caches in either case.
    int AddKey(const Keyframe& key);
    // Moves the key at index to key's time and value; returns its new index. A time within
    // 0.00001 of a neighbour keeps the old time. -1 when the index is not a key, or when the
    // key cannot be placed (its time is taken exactly): the original key is then kept.
    int MoveKey(int index, const Keyframe& key);
    // Erases the keys at positions [first, last) (clamped to the keys); the capacity stays.
    void RemoveKeys(int first, int last);
    // Replaces every key (as scripts set them): copied, then sorted by time; equal times stay.
    void SetKeys(const Keyframe* keys, int count);
    int GetKeyCount() const { return int(m_Curve.size()); }
    const Keyframe& GetKey(int index) const { return m_Curve[size_t(index)]; }
    // Writable key; the caller keeps the order and invalidates the caches.
    Keyframe& GetKey(int index) { return m_Curve[size_t(index)]; }
    const KeyframeContainer& GetKeys() const { return m_Curve; }
    // Writable key array; the caller keeps the order and invalidates the caches.
    KeyframeContainer& GetKeys() { return m_Curve; }
    // (first key time, last key time); (+infinity, -infinity) without keys.
    std::pair<float, float> GetRange() const;

    // ------------------------------------------------------------ wrap kinds
    // WrapMode (2 loop, 4 ping-pong, others clamp) in, stored as a CurveWrapKind.
    void SetPreInfinity(int wrapMode);
    void SetPostInfinity(int wrapMode);
    // The stored kinds as WrapMode (2 loop, 4 ping-pong, 8 clamp forever).
    int GetPreInfinity() const { return WrapKindToWrapMode(m_PreInfinity); }
    int GetPostInfinity() const { return WrapKindToWrapMode(m_PostInfinity); }
    int GetPreInfinityKind() const { return m_PreInfinity; }
    int GetPostInfinityKind() const { return m_PostInfinity; }

    // ------------------------------------------------------------ segment search
    // The left key of the segment holding t when first time < t < last time, else -1.
    int FindIndex(float t) const;
    // The left key of the segment for any t, in [0, count - 2], scanning up to three keys from
    // hint (updated to the result) before bisecting; -1 with fewer than two keys.
    int FindIndex(int& hint, float t) const;
    // The keys around t for evaluation, the cache's index as the hint; both always in
    // [0, count - 1] (rhs = lhs at or past the last key), whatever the stored times. count >= 1.
    void FindIndexForSampling(const Cache& cache, float t, int& lhs, int& rhs) const;
    // Fills cache with the cubic of the segment lhs..rhs, shifted by timeOffset.
    void CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const;

    // ------------------------------------------------------------ evaluation (allocates nothing)
    // Value at t with the wrap kinds, through cache 0. Without keys the zero value (the
    // identity rotation).
    T Evaluate(float t);
    // Value at t clamped at both ends whatever the wrap kinds, through cache 1; the zero value
    // (the identity rotation) without keys.
    T EvaluateClamp(float t);
    // Evaluate's value without writing a cache (safe for curves shared between threads).
    T EvaluateWithoutCache(float t) const;
    // t mapped into [first, last] by the wrap kinds; t itself without keys.
    float WrapTime(float t) const;

    const Cache& GetCache(int which) const { return which == 0 ? m_Cache : m_ClampCache; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    static int WrapModeToWrapKind(int wrapMode);
    static int WrapKindToWrapMode(int kind);
    // A constant cache on [time, timeEnd).
    static void SetConstantCache(Cache& cache, float time, float timeEnd, const T& value);

    Cache m_Cache;
    Cache m_ClampCache;
    KeyframeContainer m_Curve;
    int m_PreInfinity = kCurveWrapClamp;
    int m_PostInfinity = kCurveWrapClamp;
};

typedef KeyframeTpl<float> KeyframeFloat;
typedef KeyframeCurve<float> AnimationCurve;
typedef KeyframeCurve<Vector3f> KeyframeCurveVec3;
typedef KeyframeCurve<Quaternionf> KeyframeCurveQuat;

// (2s³ − 3s² + 1)·p0 + (s³ − 2s² + s)·m0 + (s³ − s²)·m1 + (3s² − 2s³)·p1, component-wise.
template<class T>
inline T HermiteInterpolate(float s, const T& p0, const T& m0, const T& m1, const T& p1)
{
    const float s2 = s * s;
    const float s3 = s2 * s;
    const float a = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float b = s3 - 2.0f * s2 + s;
    const float c = s3 - s2;
    const float d = 3.0f * s2 - 2.0f * s3;
    return a * p0 + b * m0 + c * m1 + d * p1;
}

// length − |Repeat(t, 0, 2·length) − length|: t mirrored into [0, length]; 0 for length 0.
inline float PingPong(float t, float length)
{
    if (length == 0.0f)
        return 0.0f;
    const float period = 2.0f * length;
    const float repeated = t - period * std::floor(t / period);
    return length - std::fabs(repeated - length);
}
// begin + PingPong(t − begin, end − begin).
inline float PingPong(float t, float begin, float end) { return begin + PingPong(t - begin, end - begin); }

// Every key time multiplied by factor, both slopes divided by it; values unchanged.
template<class T>
void ScaleCurveTime(KeyframeCurve<T>& curve, float factor);

// Keys are packed 32-bit words in memory and in data: arrays of them are read as one block.
template<>
struct StoredRecordLayout<KeyframeTpl<float> >
{
    static constexpr int kMinimumSize = 16;
    static constexpr bool kBlock = true;
    static constexpr bool kKeepByteOrder = false;
};
template<>
struct StoredRecordLayout<KeyframeTpl<Vector3f> >
{
    static constexpr int kMinimumSize = 40;
    static constexpr bool kBlock = true;
    static constexpr bool kKeepByteOrder = false;
};
template<>
struct StoredRecordLayout<KeyframeTpl<Quaternionf> >
{
    static constexpr int kMinimumSize = 52;
    static constexpr bool kBlock = true;
    static constexpr bool kKeepByteOrder = false;
};

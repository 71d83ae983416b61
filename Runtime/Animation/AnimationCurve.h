#pragma once
// Keyframe curves: keys sorted by time with their slopes, a wrap rule for each end and
// two evaluation caches that are never stored. AnimationCurve is the float instance; its
// serialized form (type "AnimationCurve", version 2) is a key array and the two wrap kinds.
// Evaluation arrives with the animation subsystem; this file holds the data, the key
// editing that keeps the order, and the transfer.
#include <cmath>
#include <limits>
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Utilities/dynamic_array.h"

// A key: time, value and the slopes arriving and leaving (+infinity marks a step).
template<class T>
struct KeyframeTpl
{
    float time = 0.0f;
    T value = T();
    T inSlope = T();
    T outSlope = T();

    KeyframeTpl() = default;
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
    typedef KeyframeTpl<T> Keyframe;
    // A cubic in (t - time) valid for time <= t < timeEnd; coeff[0] is the cubic term.
    struct Cache
    {
        int index = 0;
        float time = std::numeric_limits<float>::infinity();
        float timeEnd = 0.0f;
        T coeff[4] = {};
    };

    static const char* GetTypeString() { return "AnimationCurve"; }

    // Both caches to index 0 and time +infinity (valid for no time).
    void InvalidateCache();
    // The index the key was inserted at in time order; -1 when a key of that time exists.
    int AddKey(const Keyframe& key);
    int GetKeyCount() const { return int(m_Curve.size()); }
    const Keyframe& GetKey(int index) const { return m_Curve[size_t(index)]; }
    // WrapMode (2 loop, 4 ping-pong, others clamp) in, stored as a CurveWrapKind.
    void SetPreInfinity(int wrapMode);
    void SetPostInfinity(int wrapMode);
    // The stored kinds as WrapMode (2 loop, 4 ping-pong, 8 clamp forever).
    int GetPreInfinity() const { return WrapKindToWrapMode(m_PreInfinity); }
    int GetPostInfinity() const { return WrapKindToWrapMode(m_PostInfinity); }
    int GetPreInfinityKind() const { return m_PreInfinity; }
    int GetPostInfinityKind() const { return m_PostInfinity; }
    const Cache& GetCache(int which) const { return which == 0 ? m_Cache : m_ClampCache; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    static int WrapModeToWrapKind(int wrapMode);
    static int WrapKindToWrapMode(int kind);

    Cache m_Cache;
    Cache m_ClampCache;
    dynamic_array<Keyframe> m_Curve;
    int m_PreInfinity = kCurveWrapClamp;
    int m_PostInfinity = kCurveWrapClamp;
};

typedef KeyframeTpl<float> KeyframeFloat;
typedef KeyframeCurve<float> AnimationCurve;

// A float key is four floats in memory and in data: arrays of them are read as one block.
template<>
struct StoredRecordLayout<KeyframeTpl<float> >
{
    static constexpr int kMinimumSize = 16;
    static constexpr bool kBlock = true;
    static constexpr bool kKeepByteOrder = false;
};

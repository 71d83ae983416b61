// Compressed rotation curves: time keys as packed steps, rotations as packed quaternions,
// slopes quantised in 6 bits.
#include "Runtime/Filters/Mesh/CompressedAnimationCurve.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Format.h"

namespace
{
const int kSlopeBits = 6;

// (time - origin) x 100 truncated toward zero, in 64 bits; times beyond its range are held to it.
SInt64 Hundredths(float time, float origin)
{
    // Times relative to a large origin, or infinite ones, can give a product no SInt64 holds, and
    // converting such a float is undefined. The limits below sit just inside the 64-bit range. The
    // first test is negated so that a NaN fails it too and leaves as 0.
    const float t = (time - origin) * 100.0f;
    if (!(t > -9.2e18f))
        return std::isnan(t) ? 0 : -9200000000000000000LL;
    if (t >= 9.2e18f)
        return 9200000000000000000LL;
    return SInt64(t);
}

// The WrapMode of a stored wrap kind (0 ping-pong, 1 repeat, others clamp).
int CompressedCurveWrapMode(int kind)
{
    return kind == kCurveWrapRepeat ? 2 : kind == kCurveWrapPingPong ? 4 : 8;
}
}  // namespace

void CompressedAnimationCurve::CompressTimeKeys(const KeyframeCurveQuat::KeyframeContainer& keys)
{
    // The origin starts at 0, so only negative times move it. Keys at -0.5 and 1.0 give origin
    // -0.5 and steps 0 and 150, which decode to 0 and 1.5; keys at 1.0 and 1.5 keep origin 0 and
    // steps 100 and 50.
    float origin = 0;
    for (const KeyframeCurveQuat::Keyframe& key : keys)
        origin = std::min(origin, key.time);
    dynamic_array<UInt32> steps(kMemAnimation);
    if (!steps.resize_initialized(keys.size()))
        return;
    UInt32 last = 0;
    for (size_t i = 0; i < keys.size(); ++i)
    {
        // Only the low 32 bits are kept, and the unsigned difference may wrap. The decoder's sum
        // wraps the same way, so keys out of order still come back: 2.0 then 1.0 stores 200 and
        // 2^32 - 100, which add up to 200 and 100.
        const UInt32 t = UInt32(UInt64(Hundredths(keys[i].time, origin)));
        steps[i] = t - last;
        last = t;
    }
    PackInts(m_Times, steps.data(), UInt32(steps.size()));
}

bool CompressedAnimationCurve::DecompressTimeKeys(KeyframeCurveQuat::KeyframeContainer& keys) const
{
    dynamic_array<UInt32> steps(kMemAnimation);
    // The keys are resized last, so a bad vector or a failed scratch allocation returns before
    // they are touched.
    if (!m_Times.IsValid() || !steps.resize_initialized(m_Times.m_NumItems) ||
        !keys.resize_initialized(m_Times.m_NumItems))
        return false;
    UnpackInts(m_Times, steps.data());
    UInt32 sum = 0;
    for (size_t i = 0; i < keys.size(); ++i)
    {
        sum += steps[i];
        // The fraction below a hundredth was dropped when packing, so a time of 0.257 was stored
        // as 25 and returns as 0.25.
        keys[i].time = float(sum) * 0.01f;
    }
    return true;
}

void CompressedAnimationCurve::CompressQuatCurve(const QuaternionCurve& curve)
{
    const KeyframeCurveQuat::KeyframeContainer& keys = curve.curve.GetKeys();
    const UInt32 n = UInt32(keys.size());
    CompressTimeKeys(keys);

    dynamic_array<Quaternionf> values(kMemAnimation);
    dynamic_array<float> slopes(kMemAnimation);
    // Room for both slope sets is taken up front: all in-slopes fill the first n * 4 floats and
    // all out-slopes the next n * 4. Packing can then leave the out-slopes off by passing a
    // shorter count.
    if (!values.resize_uninitialized(n) || !slopes.resize_uninitialized(size_t(n) * 8))
        return;
    bool sameSlopes = true;
    for (UInt32 i = 0; i < n; ++i)
    {
        values[i] = keys[i].value;
        for (int c = 0; c < 4; ++c)
        {
            slopes[i * 4 + c] = keys[i].inSlope[c];
            slopes[size_t(n) * 4 + i * 4 + c] = keys[i].outSlope[c];
            // The comparison is exact and covers the whole curve: one differing component in one
            // key makes every out-slope be stored. A NaN slope differs from itself and has the
            // same effect.
            sameSlopes = sameSlopes && keys[i].inSlope[c] == keys[i].outSlope[c];
        }
    }
    PackQuats(m_Values, values.data(), n);
    // The item count is the only record of which form was chosen: 10 keys give 40 items when the
    // slopes agree and 80 when they do not. DecompressQuatCurve tells the forms apart by that
    // count.
    PackFloats(m_Slopes, slopes.data(), 1, 4, int(n * (sameSlopes ? 4 : 8)), kSlopeBits, false);
    m_PreInfinity = curve.curve.GetPreInfinityKind();
    m_PostInfinity = curve.curve.GetPostInfinityKind();
    m_Path = curve.path;
}

bool CompressedAnimationCurve::DecompressQuatCurve(QuaternionCurve& curve) const
{
    // Every key needs a rotation and four (equal slopes) or eight slope values.
    const UInt64 n = m_Times.m_NumItems;
    // The count is held in 64 bits so that n * 8 cannot wrap and match a wrong slope count.
    if (!m_Times.IsValid() || !m_Values.IsValid() || !m_Slopes.IsValid() || m_Values.m_NumItems != n ||
        (m_Slopes.m_NumItems != n * 4 && m_Slopes.m_NumItems != n * 8))
    {
        ErrorString(Format("Compressed rotation curve '%s' is corrupt: its key, rotation and slope counts disagree.",
                           m_Path.c_str()));
        return false;
    }
    // Everything is decoded into locals and assigned at the end, so a failure on the way leaves
    // the caller's curve as it was.
    KeyframeCurveQuat::KeyframeContainer keys(kMemAnimation);
    dynamic_array<Quaternionf> values(kMemAnimation);
    dynamic_array<float> slopes(kMemAnimation);
    if (!DecompressTimeKeys(keys) || !values.resize_uninitialized(n) || !slopes.resize_uninitialized(m_Slopes.m_NumItems))
        return false;
    UnpackQuats(m_Values, values.data());
    UnpackFloats(m_Slopes, slopes.data(), 1, 4);
    const bool separate = m_Slopes.m_NumItems == n * 8;
    for (size_t i = 0; i < keys.size(); ++i)
    {
        keys[i].value = values[i];
        for (int c = 0; c < 4; ++c)
        {
            keys[i].inSlope[c] = slopes[i * 4 + c];
            keys[i].outSlope[c] = separate ? slopes[n * 4 + i * 4 + c] : slopes[i * 4 + c];
        }
    }
    curve.curve.GetKeys() = keys;
    curve.curve.SetPreInfinity(CompressedCurveWrapMode(m_PreInfinity));
    curve.curve.SetPostInfinity(CompressedCurveWrapMode(m_PostInfinity));
    curve.path = m_Path;
    return true;
}

#include "Runtime/Animation/AnimationCurve.h"
#include <algorithm>
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

template<class T>
template<class TransferFunction>
void KeyframeTpl<T>::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(time, "time");
    transfer.Transfer(value, "value");
    transfer.Transfer(inSlope, "inSlope");
    transfer.Transfer(outSlope, "outSlope");
}

template<class T>
void KeyframeCurve<T>::InvalidateCache()
{
    for (Cache* cache : { &m_Cache, &m_ClampCache })
    {
        cache->index = 0;
        cache->time = std::numeric_limits<float>::infinity();
    }
}

template<class T>
int KeyframeCurve<T>::AddKey(const Keyframe& key)
{
    InvalidateCache();
    Keyframe* position = std::lower_bound(m_Curve.begin(), m_Curve.end(), key,
                                          [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    if (position != m_Curve.end() && position->time == key.time)
        return -1;
    const size_t index = size_t(position - m_Curve.begin());
    m_Curve.resize(m_Curve.size() + 1);
    std::copy_backward(m_Curve.begin() + index, m_Curve.end() - 1, m_Curve.end());
    m_Curve[index] = key;
    return int(index);
}

template<class T>
int KeyframeCurve<T>::WrapModeToWrapKind(int wrapMode)
{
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
    InvalidateCache();
}

template<class T>
void KeyframeCurve<T>::SetPostInfinity(int wrapMode)
{
    m_PostInfinity = WrapModeToWrapKind(wrapMode);
    InvalidateCache();
}

template<class T>
template<class TransferFunction>
void KeyframeCurve<T>::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_Curve, "m_Curve", kMetaHidden);
    transfer.TransferWithTypeString(m_PreInfinity, "m_PreInfinity", "int", kMetaHidden);
    transfer.TransferWithTypeString(m_PostInfinity, "m_PostInfinity", "int", kMetaHidden);
    // The caches are never stored: every read starts them afresh.
    if (transfer.IsReading())
        InvalidateCache();
}

template struct KeyframeTpl<float>;
template class KeyframeCurve<float>;
INSTANTIATE_TEMPLATE_TRANSFER(KeyframeTpl<float>)
INSTANTIATE_TEMPLATE_TRANSFER(KeyframeCurve<float>)

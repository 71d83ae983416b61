/*
 * Holds a low-pass filter's cutoff, resonance and level curve, clamps the numbers and keeps the
 * curve from being empty. Update pushes only the two numbers; AwakeFromLoad rescales old curves
 * from distances to fractions of the source's maximum distance.
 */
#include "Runtime/Audio/AudioLowPassFilter.h"
#include <algorithm>
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

IMPLEMENT_CLASS(AudioLowPassFilter)
INSTANTIATE_TEMPLATE_TRANSFER(AudioLowPassFilter)

AudioLowPassFilter::AudioLowPassFilter(MemLabelId label, ObjectCreationMode mode)
    : AudioFilter(label, mode), m_CutoffFrequency(5000.0f), m_LowpassResonanceQ(1.0f), m_NeedToNormalizeCurve(false)
{
    m_Type = 3;
}

void AudioLowPassFilter::Reset()
{
    Super::Reset();
    m_CutoffFrequency = 5000.0f;
    m_LowpassResonanceQ = 1.0f;
    m_NeedToNormalizeCurve = false;
    m_LowpassLevelCustomCurve.RemoveKeys(0, m_LowpassLevelCustomCurve.GetKeyCount());
    CheckConsistency();
}

void AudioLowPassFilter::CheckConsistency()
{
    Super::CheckConsistency();
    m_CutoffFrequency = std::max(10.0f, std::min(22000.0f, m_CutoffFrequency));
    m_LowpassResonanceQ = std::max(1.0f, std::min(10.0f, m_LowpassResonanceQ));
    // Gives an empty curve one key derived from the cutoff, so it must follow the clamp: 5500
    // gives 1 - 0.25 = 0.75.
    if (m_LowpassLevelCustomCurve.GetKeyCount() == 0)
        m_LowpassLevelCustomCurve.AddKey(KeyframeFloat(0.0f, 1.0f - m_CutoffFrequency / 22000.0f));
}

void AudioLowPassFilter::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (!m_NeedToNormalizeCurve)
        return;
    Vorna::GameObject* go = GetGameObjectPtr();
    AudioSource* source = go != nullptr ? go->QueryComponent<AudioSource>() : nullptr;
    if (source != nullptr && source->GetMaxDistance() > 0.0f)
    {
        // A key at distance 100 with a maximum of 400 moves to 0.25. Without a source the flag
        // stays set and a later awake tries again.
        ScaleCurveTime(m_LowpassLevelCustomCurve, 1.0f / source->GetMaxDistance());
        m_NeedToNormalizeCurve = false;
    }
}

void AudioLowPassFilter::Update()
{
    PushParameters({{0, m_CutoffFrequency}, {1, m_LowpassResonanceQ}});
}

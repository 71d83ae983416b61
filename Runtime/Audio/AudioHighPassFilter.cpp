/*
 * Resets, clamps and pushes a high-pass filter's cutoff and resonance, which reach the DSP as
 * parameters 0 and 1.
 */
#include "Runtime/Audio/AudioHighPassFilter.h"
#include <algorithm>
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

IMPLEMENT_CLASS(AudioHighPassFilter)
INSTANTIATE_TEMPLATE_TRANSFER(AudioHighPassFilter)

AudioHighPassFilter::AudioHighPassFilter(MemLabelId label, ObjectCreationMode mode) : AudioFilter(label, mode)
{
    m_Type = 5;
    Reset();
}

void AudioHighPassFilter::Reset()
{
    Super::Reset();
    m_CutoffFrequency = 5000.0f;
    m_HighpassResonanceQ = 1.0f;
}

void AudioHighPassFilter::CheckConsistency()
{
    Super::CheckConsistency();
    // The cap is applied before the floor: 30000 becomes 22000 and 3 becomes 10; a NaN ends as
    // 22000.
    m_CutoffFrequency = std::max(10.0f, std::min(22000.0f, m_CutoffFrequency));
    m_HighpassResonanceQ = std::max(1.0f, std::min(10.0f, m_HighpassResonanceQ));
}

void AudioHighPassFilter::Update()
{
    PushParameters({{0, m_CutoffFrequency}, {1, m_HighpassResonanceQ}});
}

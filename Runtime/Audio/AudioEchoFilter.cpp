/*
 * Holds the echo settings, brings them into range in CheckConsistency and pushes them to the DSP
 * in Update.
 */
#include "Runtime/Audio/AudioEchoFilter.h"
#include <algorithm>
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

IMPLEMENT_CLASS(AudioEchoFilter)
INSTANTIATE_TEMPLATE_TRANSFER(AudioEchoFilter)

AudioEchoFilter::AudioEchoFilter(MemLabelId label, ObjectCreationMode mode) : AudioFilter(label, mode)
{
    m_Type = 6;
    Reset();
}

void AudioEchoFilter::Reset()
{
    Super::Reset();
    m_Delay = 500;
    m_DecayRatio = 0.5f;
    m_WetMix = 1.0f;
    m_DryMix = 1.0f;
}

void AudioEchoFilter::CheckConsistency()
{
    Super::CheckConsistency();
    // The cast has to precede the clamp: 4294967295 turns into -1 and ends as 10, while 7000
    // becomes 5000.
    const SInt32 delay = SInt32(m_Delay);
    m_Delay = UInt32(std::max(SInt32(10), std::min(SInt32(5000), delay)));
    m_DecayRatio = std::max(0.0f, std::min(1.0f, m_DecayRatio));
    m_WetMix = std::max(0.0f, std::min(1.0f, m_WetMix));
    m_DryMix = std::max(0.0f, std::min(1.0f, m_DryMix));
}

void AudioEchoFilter::Update()
{
    // The delay is stored as an integer but parameters travel as floats.
    PushParameters({{0, float(m_Delay)}, {1, m_DecayRatio}, {3, m_DryMix}, {4, m_WetMix}});
}

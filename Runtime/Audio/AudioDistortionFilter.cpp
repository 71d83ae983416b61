/*
 * Keeps a distortion level, 0.5 after Reset, and sends it as parameter 0 of the DSP whenever
 * Update runs.
 */
#include "Runtime/Audio/AudioDistortionFilter.h"
#include <algorithm>
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

IMPLEMENT_CLASS(AudioDistortionFilter)
INSTANTIATE_TEMPLATE_TRANSFER(AudioDistortionFilter)

AudioDistortionFilter::AudioDistortionFilter(MemLabelId label, ObjectCreationMode mode) : AudioFilter(label, mode)
{
    m_Type = 8;
    Reset();
}

void AudioDistortionFilter::Reset()
{
    Super::Reset();
    m_DistortionLevel = 0.5f;
}

void AudioDistortionFilter::CheckConsistency()
{
    Super::CheckConsistency();
    // A stored 1.7 becomes 1 and a stored -0.2 becomes 0.
    m_DistortionLevel = std::max(0.0f, std::min(1.0f, m_DistortionLevel));
}

void AudioDistortionFilter::Update()
{
    PushParameters({{0, m_DistortionLevel}});
}

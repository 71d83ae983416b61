/*
 * Keeps the chorus settings and hands them to the DSP. The constructor picks type 12 and fills in
 * the defaults through Reset, CheckConsistency clamps the fields, and Update pushes all eight
 * under the numbers 0 to 7. A changed field reaches the DSP when Update next runs.
 */
#include "Runtime/Audio/AudioChorusFilter.h"
#include <algorithm>
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

IMPLEMENT_CLASS(AudioChorusFilter)
INSTANTIATE_TEMPLATE_TRANSFER(AudioChorusFilter)

AudioChorusFilter::AudioChorusFilter(MemLabelId label, ObjectCreationMode mode) : AudioFilter(label, mode)
{
    m_Type = 12;
    Reset();
}

void AudioChorusFilter::Reset()
{
    Super::Reset();
    m_DryMix = 0.5f;
    m_WetMix1 = 0.5f;
    m_WetMix2 = 0.5f;
    m_WetMix3 = 0.5f;
    m_Delay = 40.0f;
    m_Rate = 0.8f;
    m_Depth = 0.03f;
    m_FeedBack = 0.0f;
}

void AudioChorusFilter::CheckConsistency()
{
    Super::CheckConsistency();
    m_DryMix = std::max(0.0f, std::min(1.0f, m_DryMix));
    m_WetMix1 = std::max(0.0f, std::min(1.0f, m_WetMix1));
    m_WetMix2 = std::max(0.0f, std::min(1.0f, m_WetMix2));
    m_WetMix3 = std::max(0.0f, std::min(1.0f, m_WetMix3));
    // The delay's floor is 0.1 rather than zero: a stored 0 becomes 0.1 and 250 becomes 100.
    m_Delay = std::max(0.1f, std::min(100.0f, m_Delay));
    m_Rate = std::max(0.0f, std::min(20.0f, m_Rate));
    m_Depth = std::max(0.0f, std::min(1.0f, m_Depth));
    m_FeedBack = std::max(0.0f, std::min(1.0f, m_FeedBack));
}

void AudioChorusFilter::Update()
{
    PushParameters({{0, m_DryMix}, {1, m_WetMix1}, {2, m_WetMix2}, {3, m_WetMix3}, {4, m_Delay}, {5, m_Rate}, {6, m_Depth}, {7, m_FeedBack}});
}

/*
 * Manages the lifetime and bypass state of a filter component's built-in DSP. GetDSP creates it on
 * first use, derived classes send their fields through PushParameters, and Cleanup drops it so
 * that a later GetDSP can create another.
 */
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

IMPLEMENT_ABSTRACT_CLASS(AudioFilter)

AudioFilter::AudioFilter(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Type(kNoBuiltInDSP), m_DSP(nullptr)
{
    SetEnabled(true);
}

AudioFilter::~AudioFilter()
{
    Cleanup();
}

FMODDSP* AudioFilter::GetDSP()
{
    if (m_DSP != nullptr || m_Type == kNoBuiltInDSP)
        return m_DSP;
    AudioManager* manager = GetAudioManagerPtr();
    FMODSystem* system = manager != nullptr ? manager->GetFMODSystem() : nullptr;
    if (system == nullptr || system->CreateDSPByType(m_Type, &m_DSP) != kFMODOk)
    {
        m_DSP = nullptr;
        return nullptr;
    }
    m_DSP->SetBypass(!GetEnabled());
    return m_DSP;
}

void AudioFilter::Cleanup()
{
    if (m_DSP != nullptr)
        m_DSP->Release();
    m_DSP = nullptr;
}

void AudioFilter::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Newly loaded values reach a DSP that already exists; without one, PushParameters skips them.
    Update();
}

void AudioFilter::AddToManager()
{
    // Creation must come before Update, since parameters pushed without a DSP are dropped and the
    // new one would keep the kit's defaults.
    GetDSP();
    Update();
    if (m_DSP != nullptr)
        m_DSP->SetBypass(false);
}

void AudioFilter::RemoveFromManager()
{
    if (m_DSP != nullptr)
        m_DSP->SetBypass(true);
}

void AudioFilter::PushParameters(std::initializer_list<std::pair<int, float>> parameters)
{
    if (m_DSP == nullptr)
        return;
    for (const std::pair<int, float>& parameter : parameters)
        m_DSP->SetParameter(parameter.first, parameter.second);
}

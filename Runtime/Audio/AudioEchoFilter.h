#pragma once
// AudioEchoFilter (class 168): the kit's echo (type 6) with its delay in milliseconds, decay
// ratio and the wet and dry mixes. Main thread only.
#include "Runtime/Audio/AudioFilter.h"

class AudioEchoFilter : public AudioFilter
{
    REGISTER_DERIVED_CLASS(AudioEchoFilter, AudioFilter)
public:
    AudioEchoFilter(MemLabelId label, ObjectCreationMode mode);

    // "m_Delay" (unsigned int), "m_DecayRatio", "m_WetMix", "m_DryMix".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void Reset() override;
    // The delay is clamped to 10..5000 as a signed value (2^31 and above become 10).
    void CheckConsistency() override;
    // Delay (0), decay (1), dry (3), wet (4); parameter 2 keeps the kit's default.
    void Update() override;

    UInt32 GetDelay() const { return m_Delay; }
    void SetDelay(UInt32 value) { m_Delay = value; }
    float GetDecayRatio() const { return m_DecayRatio; }
    void SetDecayRatio(float value) { m_DecayRatio = value; }
    float GetWetMix() const { return m_WetMix; }
    void SetWetMix(float value) { m_WetMix = value; }
    float GetDryMix() const { return m_DryMix; }
    void SetDryMix(float value) { m_DryMix = value; }

private:
    UInt32 m_Delay;
    float m_DecayRatio;
    float m_WetMix;
    float m_DryMix;
};

template<class TransferFunction>
void AudioEchoFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Delay, "m_Delay");
    transfer.Transfer(m_DecayRatio, "m_DecayRatio");
    transfer.Transfer(m_WetMix, "m_WetMix");
    transfer.Transfer(m_DryMix, "m_DryMix");
}

#pragma once
// AudioHighPassFilter (class 165): a high-pass of the kit (type 5) with its cutoff and resonance. Stored values are clamped after every transfer; script writes are kept
// as written until then. Main thread only.
#include "Runtime/Audio/AudioFilter.h"

class AudioHighPassFilter : public AudioFilter
{
    REGISTER_DERIVED_CLASS(AudioHighPassFilter, AudioFilter)
public:
    AudioHighPassFilter(MemLabelId label, ObjectCreationMode mode);

    // "m_CutoffFrequency", "m_HighpassResonanceQ".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void Reset() override;
    void CheckConsistency() override;
    // Every field to its DSP parameter.
    void Update() override;

    float GetCutoffFrequency() const { return m_CutoffFrequency; }
    void SetCutoffFrequency(float value) { m_CutoffFrequency = value; }
    float GetHighpassResonanceQ() const { return m_HighpassResonanceQ; }
    void SetHighpassResonanceQ(float value) { m_HighpassResonanceQ = value; }

private:
    float m_CutoffFrequency;
    float m_HighpassResonanceQ;
};

template<class TransferFunction>
void AudioHighPassFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_CutoffFrequency, "m_CutoffFrequency");
    transfer.Transfer(m_HighpassResonanceQ, "m_HighpassResonanceQ");
}

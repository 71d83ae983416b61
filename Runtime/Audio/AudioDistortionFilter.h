#pragma once
// AudioDistortionFilter (class 170): the kit's distortion (type 8) with its level. Stored values are clamped after every transfer; script writes are kept
// as written until then. Main thread only.
#include "Runtime/Audio/AudioFilter.h"

class AudioDistortionFilter : public AudioFilter
{
    REGISTER_DERIVED_CLASS(AudioDistortionFilter, AudioFilter)
public:
    AudioDistortionFilter(MemLabelId label, ObjectCreationMode mode);

    // "m_DistortionLevel".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void Reset() override;
    void CheckConsistency() override;
    // Every field to its DSP parameter.
    void Update() override;

    float GetDistortionLevel() const { return m_DistortionLevel; }
    void SetDistortionLevel(float value) { m_DistortionLevel = value; }

private:
    float m_DistortionLevel;
};

template<class TransferFunction>
void AudioDistortionFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DistortionLevel, "m_DistortionLevel");
}

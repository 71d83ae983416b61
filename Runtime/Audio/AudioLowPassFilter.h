#pragma once
// AudioLowPassFilter (class 169): a low-pass of the kit (type 3) with its cutoff and resonance,
// and the level curve over the distance to the listener through which the audio source on the
// same game object drives the cutoff. Main thread only.
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Audio/AudioFilter.h"

class AudioLowPassFilter : public AudioFilter
{
    REGISTER_DERIVED_CLASS(AudioLowPassFilter, AudioFilter)
public:
    AudioLowPassFilter(MemLabelId label, ObjectCreationMode mode);

    // Version 3: "m_CutoffFrequency", "m_LowpassResonanceQ", "lowpassLevelCustomCurve"; older
    // curves are in distance units and are normalised when the filter awakes.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Cutoff (0) and resonance (1) to the DSP.
    void Update() override;

    float GetCutoffFrequency() const { return m_CutoffFrequency; }
    void SetCutoffFrequency(float value) { m_CutoffFrequency = value; }
    float GetLowpassResonanceQ() const { return m_LowpassResonanceQ; }
    void SetLowpassResonanceQ(float value) { m_LowpassResonanceQ = value; }
    AnimationCurve& GetCustomLowpassLevelCurve() { return m_LowpassLevelCustomCurve; }

private:
    float m_CutoffFrequency;
    float m_LowpassResonanceQ;
    AnimationCurve m_LowpassLevelCustomCurve;
    bool m_NeedToNormalizeCurve;
};

template<class TransferFunction>
void AudioLowPassFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_CutoffFrequency, "m_CutoffFrequency");
    transfer.Transfer(m_LowpassResonanceQ, "m_LowpassResonanceQ");
    transfer.Transfer(m_LowpassLevelCustomCurve, "lowpassLevelCustomCurve");
    if (transfer.IsOldVersion(2) || transfer.IsOldVersion(1))
        m_NeedToNormalizeCurve = true;
}

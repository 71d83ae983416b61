#pragma once
// AudioChorusFilter (class 166): the kit's chorus (type 12): dry mix, three tap mixes, delay, rate, depth and feedback. Stored values are clamped after every transfer; script writes are kept
// as written until then. Main thread only.
#include "Runtime/Audio/AudioFilter.h"

class AudioChorusFilter : public AudioFilter
{
    REGISTER_DERIVED_CLASS(AudioChorusFilter, AudioFilter)
public:
    AudioChorusFilter(MemLabelId label, ObjectCreationMode mode);

    // "m_DryMix", "m_WetMix1", "m_WetMix2", "m_WetMix3", "m_Delay", "m_Rate", "m_Depth", "m_FeedBack".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void Reset() override;
    void CheckConsistency() override;
    // Every field to its DSP parameter.
    void Update() override;

    float GetDryMix() const { return m_DryMix; }
    void SetDryMix(float value) { m_DryMix = value; }
    float GetWetMix1() const { return m_WetMix1; }
    void SetWetMix1(float value) { m_WetMix1 = value; }
    float GetWetMix2() const { return m_WetMix2; }
    void SetWetMix2(float value) { m_WetMix2 = value; }
    float GetWetMix3() const { return m_WetMix3; }
    void SetWetMix3(float value) { m_WetMix3 = value; }
    float GetDelay() const { return m_Delay; }
    void SetDelay(float value) { m_Delay = value; }
    float GetRate() const { return m_Rate; }
    void SetRate(float value) { m_Rate = value; }
    float GetDepth() const { return m_Depth; }
    void SetDepth(float value) { m_Depth = value; }
    float GetFeedBack() const { return m_FeedBack; }
    void SetFeedBack(float value) { m_FeedBack = value; }

private:
    float m_DryMix;
    float m_WetMix1;
    float m_WetMix2;
    float m_WetMix3;
    float m_Delay;
    float m_Rate;
    float m_Depth;
    float m_FeedBack;
};

template<class TransferFunction>
void AudioChorusFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DryMix, "m_DryMix");
    transfer.Transfer(m_WetMix1, "m_WetMix1");
    transfer.Transfer(m_WetMix2, "m_WetMix2");
    transfer.Transfer(m_WetMix3, "m_WetMix3");
    transfer.Transfer(m_Delay, "m_Delay");
    transfer.Transfer(m_Rate, "m_Rate");
    transfer.Transfer(m_Depth, "m_Depth");
    transfer.Transfer(m_FeedBack, "m_FeedBack");
}

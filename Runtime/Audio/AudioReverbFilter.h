#pragma once
// AudioReverbFilter (class 164): the kit's SFX reverb (type 17). With a preset 0..26 the
// fields the preset covers follow its row of kReverbPresetTable at every push; 27 (or any
// other value) pushes the fields as they are. m_RoomRolloff is stored and clamped but never
// sent. Main thread only.
#include "Platform/FMOD/FMODTypes.h"
#include "Runtime/Audio/AudioFilter.h"

enum { kReverbPresetCount = 27, kReverbPresetUser = 27 };
// Rows 0..26, indexed by preset.
extern const FMODReverbProperties kReverbPresetTable[kReverbPresetCount];

class AudioReverbFilter : public AudioFilter
{
    REGISTER_DERIVED_CLASS(AudioReverbFilter, AudioFilter)
public:
    AudioReverbFilter(MemLabelId label, ObjectCreationMode mode);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void Reset() override;
    void CheckConsistency() override;
    // The preset first, then 14 parameters.
    void Update() override;
    void SetReverbPreset(int preset);
    // Copies the preset's row into the fields it covers (nothing for a preset outside 0..26).
    void ApplyPreset();

    float m_DryLevel, m_Room, m_RoomHF, m_RoomRolloff, m_DecayTime, m_DecayHFRatio, m_ReflectionsLevel, m_ReverbLevel,
        m_ReverbDelay, m_Diffusion, m_Density, m_HFReference, m_RoomLF, m_LFReference, m_ReflectionsDelay;
    int m_ReverbPreset;
};

template<class TransferFunction>
void AudioReverbFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DryLevel, "m_DryLevel");
    transfer.Transfer(m_Room, "m_Room");
    transfer.Transfer(m_RoomHF, "m_RoomHF");
    transfer.Transfer(m_RoomRolloff, "m_RoomRolloff");
    transfer.Transfer(m_DecayTime, "m_DecayTime");
    transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio");
    transfer.Transfer(m_ReflectionsLevel, "m_ReflectionsLevel");
    transfer.Transfer(m_ReverbLevel, "m_ReverbLevel");
    transfer.Transfer(m_ReverbDelay, "m_ReverbDelay");
    transfer.Transfer(m_Diffusion, "m_Diffusion");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_HFReference, "m_HFReference");
    transfer.Transfer(m_RoomLF, "m_RoomLF");
    transfer.Transfer(m_LFReference, "m_LFReference");
    transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay");
    transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
}

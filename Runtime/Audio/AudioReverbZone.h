#pragma once
// AudioReverbZone (class 167): a sphere of reverb around its game object, one 3D reverb of the
// kit with an inner and an outer radius. Its properties come from a preset row of
// kReverbPresetTable (0..26) or, for any other preset, from its own fields. The manager moves
// the kit reverb with the transform every frame. Without a kit reverb (creation failed) the
// zone keeps working as data. Main thread only.
#include "Platform/FMOD/FMODTypes.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Utilities/LinkedList.h"

class AudioReverbZone;
class FMODReverb;

struct AudioReverbZoneNode : ListNode
{
    explicit AudioReverbZoneNode(AudioReverbZone* owner) : zone(owner) {}
    AudioReverbZone* zone;
};

class AudioReverbZone : public Behaviour
{
    REGISTER_DERIVED_CLASS(AudioReverbZone, Behaviour)
public:
    AudioReverbZone(MemLabelId label, ObjectCreationMode mode);
    ~AudioReverbZone() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // The kit reverb follows the transform (properties are not sent).
    void Update() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // The preset's row for 0..26, else a record of the fields.
    FMODReverbProperties GetReverbProperties(int preset) const;
    // The properties of the preset back into the fields; the room rolloff factor becomes 0.
    void ApplyPreset();
    // Stores a different preset and applies it to the fields (nothing reaches the kit).
    void SetReverbPreset(int preset);
    void SetMinDistance(float distance);
    void SetMaxDistance(float distance);
    void ClampValues();
    // Position, distances and properties to the kit reverb (when there is one).
    void UpdateReverb();
    // Creates the kit reverb when missing (a failure is logged and leaves none), activates it.
    void Init();
    // Releases the kit reverb (the audio system closes).
    void Cleanup();
    FMODReverb* GetReverb() const { return m_ReverbHandle; }
    AudioReverbZoneNode& GetNode() { return m_Node; }

    float m_MinDistance, m_MaxDistance;
    int m_ReverbPreset;
    int m_Room, m_RoomHF;
    float m_DecayTime, m_DecayHFRatio;
    int m_Reflections;
    float m_ReflectionsDelay;
    int m_Reverb;
    float m_ReverbDelay, m_HFReference, m_RoomRolloffFactor, m_Diffusion, m_Density, m_LFReference;
    int m_RoomLF;

private:
    AudioReverbZoneNode m_Node;
    FMODReverb* m_ReverbHandle;
};

template<class TransferFunction>
void AudioReverbZone::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_MinDistance, "m_MinDistance");
    transfer.Transfer(m_MaxDistance, "m_MaxDistance");
    transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
    transfer.Transfer(m_Room, "m_Room");
    transfer.Transfer(m_RoomHF, "m_RoomHF");
    transfer.Transfer(m_DecayTime, "m_DecayTime");
    transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio");
    transfer.Transfer(m_Reflections, "m_Reflections");
    transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay");
    transfer.Transfer(m_Reverb, "m_Reverb");
    transfer.Transfer(m_ReverbDelay, "m_ReverbDelay");
    transfer.Transfer(m_HFReference, "m_HFReference");
    transfer.Transfer(m_RoomRolloffFactor, "m_RoomRolloffFactor");
    transfer.Transfer(m_Diffusion, "m_Diffusion");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_LFReference, "m_LFReference");
    transfer.Transfer(m_RoomLF, "m_RoomLF");
}

/*
 * Gives a zone in the scene its own reverb object from the sound kit and keeps that object in step
 * with the zone's fields. AddToManager creates or reactivates the handle through Init and joins
 * the manager's zone list, while RemoveFromManager only switches the handle off and Cleanup
 * releases it. Presets 0..26 come from the table shared with the reverb filter, and any other
 * value uses the zone's own fields. Until a handle exists, setters and loading change fields only,
 * and Init pushes them later.
 */
#include "Runtime/Audio/AudioReverbZone.h"
#include <algorithm>
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbFilter.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(AudioReverbZone)
INSTANTIATE_TEMPLATE_TRANSFER(AudioReverbZone)

namespace
{
// The upper bound is applied first, so a NaN comes out as hi. All three arguments must have the
// same type, which is why the integer levels below take integer bounds.
template<class T>
T ClampZone(T v, T lo, T hi)
{
    return std::max(lo, std::min(hi, v));
}
}

AudioReverbZone::AudioReverbZone(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Node(this), m_ReverbHandle(nullptr)
{
    // Every field gets its value here, since the initialiser list sets only the node and the
    // handle.
    Reset();
    SetEnabled(true);  // as the other audio components: a new zone is on
}

AudioReverbZone::~AudioReverbZone()
{
    Cleanup();
    // The manager's list must not keep a node that lives inside a destroyed zone.
    m_Node.RemoveFromList();
}

void AudioReverbZone::Reset()
{
    Super::Reset();
    m_MinDistance = 10.0f;
    m_MaxDistance = 15.0f;
    // Must be set before ApplyPreset, which reads it to choose the row.
    m_ReverbPreset = 1;
    ApplyPreset();
}

// For a table preset the row is returned untouched, so edits to the member fields reach the kit
// only with a preset outside 0..26.
FMODReverbProperties AudioReverbZone::GetReverbProperties(int preset) const
{
    if (preset >= 0 && preset < kReverbPresetCount)
        return kReverbPresetTable[preset];
    FMODReverbProperties p = {};
    p.instance = 0;
    p.environment = -1;
    p.environmentDiffusion = 1.0f;
    p.room = m_Room;
    p.roomHF = m_RoomHF;
    p.roomLF = m_RoomLF;
    p.decayTime = m_DecayTime;
    p.decayHFRatio = m_DecayHFRatio;
    p.decayLFRatio = 1.0f;
    p.reflections = m_Reflections;
    p.reflectionsDelay = m_ReflectionsDelay;
    p.reverb = m_Reverb;
    p.reverbDelay = m_ReverbDelay;
    p.modulationTime = 0.25f;
    p.modulationDepth = 0.0f;
    p.HFReference = m_HFReference;
    p.LFReference = m_LFReference;
    p.diffusion = m_Diffusion;
    p.density = m_Density;
    p.flags = 0x33F;
    return p;
}

// With a preset outside the table the values come from the same members they are written to, so
// those stay as they are.
void AudioReverbZone::ApplyPreset()
{
    const FMODReverbProperties p = GetReverbProperties(m_ReverbPreset);
    m_Room = p.room;
    m_RoomHF = p.roomHF;
    m_RoomLF = p.roomLF;
    m_DecayTime = p.decayTime;
    m_DecayHFRatio = p.decayHFRatio;
    m_Reflections = p.reflections;
    m_ReflectionsDelay = p.reflectionsDelay;
    m_Reverb = p.reverb;
    m_ReverbDelay = p.reverbDelay;
    m_HFReference = p.HFReference;
    m_LFReference = p.LFReference;
    m_Diffusion = p.diffusion;
    m_Density = p.density;
    m_RoomRolloffFactor = 0.0f;
}

void AudioReverbZone::SetReverbPreset(int preset)
{
    // Choosing the current preset again leaves edited fields alone.
    if (preset == m_ReverbPreset)
        return;
    m_ReverbPreset = preset;
    ApplyPreset();
}

void AudioReverbZone::ClampValues()
{
    m_MinDistance = std::max(0.0f, m_MinDistance);
    // Runs after the minimum is settled, so the range never inverts: with a minimum of 10,
    // SetMaxDistance(5) ends at 10, and SetMinDistance(20) lifts a maximum of 15 to 20.
    m_MaxDistance = std::max(m_MinDistance, m_MaxDistance);
    m_Room = ClampZone(m_Room, -10000, 0);
    m_RoomHF = ClampZone(m_RoomHF, -10000, 0);
    m_DecayTime = ClampZone(m_DecayTime, 0.1f, 20.0f);
    m_DecayHFRatio = ClampZone(m_DecayHFRatio, 0.1f, 2.0f);
    m_Reflections = ClampZone(m_Reflections, -10000, 1000);
    m_ReflectionsDelay = ClampZone(m_ReflectionsDelay, 0.0f, 0.3f);
    m_Reverb = ClampZone(m_Reverb, -10000, 2000);
    m_ReverbDelay = ClampZone(m_ReverbDelay, 0.0f, 0.1f);
    m_HFReference = ClampZone(m_HFReference, 1000.0f, 20000.0f);
    m_RoomRolloffFactor = ClampZone(m_RoomRolloffFactor, 0.0f, 10.0f);
    m_Diffusion = ClampZone(m_Diffusion, 0.0f, 100.0f);
    m_Density = ClampZone(m_Density, 0.0f, 100.0f);
    m_LFReference = ClampZone(m_LFReference, 20.0f, 1000.0f);
    m_RoomLF = ClampZone(m_RoomLF, -10000, 0);
}

void AudioReverbZone::CheckConsistency()
{
    Super::CheckConsistency();
    ClampValues();
}

void AudioReverbZone::SetMinDistance(float distance)
{
    m_MinDistance = distance;
    ClampValues();
    UpdateReverb();
}

void AudioReverbZone::SetMaxDistance(float distance)
{
    m_MaxDistance = distance;
    ClampValues();
    UpdateReverb();
}

void AudioReverbZone::UpdateReverb()
{
    if (m_ReverbHandle == nullptr)
        return;
    Update();
    const FMODReverbProperties properties = GetReverbProperties(m_ReverbPreset);
    m_ReverbHandle->SetProperties(&properties);
}

void AudioReverbZone::Update()
{
    Vorna::GameObject* go = GetGameObjectPtr();
    const Transform* transform = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    // Without a transform the handle keeps its last position and distances.
    if (m_ReverbHandle == nullptr || transform == nullptr)
        return;
    const FMODVector position = ToFMODVector(transform->GetPosition());
    m_ReverbHandle->Set3DAttributes(&position, m_MinDistance, m_MaxDistance);
}

void AudioReverbZone::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Loaded values of the covered fields give way to the table row when the preset is 0..26.
    ApplyPreset();
    UpdateReverb();
}

void AudioReverbZone::Init()
{
    AudioManager* manager = GetAudioManagerPtr();
    FMODSystem* system = manager != nullptr ? manager->GetFMODSystem() : nullptr;
    // A handle left from an earlier activation is reused rather than created again.
    if (m_ReverbHandle == nullptr && system != nullptr)
    {
        const int result = system->CreateReverb(&m_ReverbHandle);
        if (result != kFMODOk)
        {
            ErrorString(FMODErrorString(result));
            // A failed creation leaves null, the state the other methods test for.
            m_ReverbHandle = nullptr;
        }
    }
    if (m_ReverbHandle == nullptr)
        return;
    m_ReverbHandle->SetActive(true);
    UpdateReverb();
    system->Update();
}

void AudioReverbZone::Cleanup()
{
    if (m_ReverbHandle != nullptr)
        m_ReverbHandle->Release();
    // Cleared so that a second Cleanup releases nothing and a later Init can create a new handle.
    m_ReverbHandle = nullptr;
}

void AudioReverbZone::AddToManager()
{
    Init();
    // The zone is listed even when Init got no handle.
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddReverbZone(this);
}

void AudioReverbZone::RemoveFromManager()
{
    // The handle is kept, inactive, for the next Init to switch on again.
    if (m_ReverbHandle != nullptr)
        m_ReverbHandle->SetActive(false);
    m_Node.RemoveFromList();
}

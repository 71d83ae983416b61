/*
 * Keeps the placement and properties of a 3D reverb and adds its wet signal to a mixed block. The
 * setters and getters take the system's lock, because the mixing thread reads the same fields.
 * While mixing the master group, the system asks WeightAt for the level at the listener and calls
 * Process if it is above zero. Both run under the lock that FMODSystem::Mix already holds.
 */
#include "Platform/FMOD/FMODReverb.h"
#include <cmath>
#include <cstring>
#include <mutex>
#include "Platform/FMOD/FMODSystem.h"

int FMODReverb::SetActive(bool active)
{
    std::lock_guard<std::recursive_mutex> lock(m_System->GetLock());
    m_Active = active;
    return kFMODOk;
}

int FMODReverb::GetActive(bool* active) const
{
    if (active == nullptr)
        return kFMODErrInvalidParam;
    std::lock_guard<std::recursive_mutex> lock(m_System->GetLock());
    *active = m_Active;
    return kFMODOk;
}

int FMODReverb::Set3DAttributes(const FMODVector* position, float minDistance, float maxDistance)
{
    // Equal distances are accepted and give a hard edge without a fade. A null position keeps the
    // old one, so the range can be changed alone.
    if (!std::isfinite(minDistance) || !std::isfinite(maxDistance) || minDistance < 0.0f || maxDistance < minDistance)
        return kFMODErrInvalidParam;
    std::lock_guard<std::recursive_mutex> lock(m_System->GetLock());
    if (position != nullptr)
        m_Position = *position;
    m_MinDistance = minDistance;
    m_MaxDistance = maxDistance;
    return kFMODOk;
}

int FMODReverb::Get3DAttributes(FMODVector* position, float* minDistance, float* maxDistance) const
{
    std::lock_guard<std::recursive_mutex> lock(m_System->GetLock());
    if (position != nullptr)
        *position = m_Position;
    if (minDistance != nullptr)
        *minDistance = m_MinDistance;
    if (maxDistance != nullptr)
        *maxDistance = m_MaxDistance;
    return kFMODOk;
}

int FMODReverb::SetProperties(const FMODReverbProperties* properties)
{
    if (properties == nullptr)
        return kFMODErrInvalidParam;
    std::lock_guard<std::recursive_mutex> lock(m_System->GetLock());
    m_Properties = *properties;
    return kFMODOk;
}

int FMODReverb::GetProperties(FMODReverbProperties* properties) const
{
    if (properties == nullptr)
        return kFMODErrInvalidParam;
    std::lock_guard<std::recursive_mutex> lock(m_System->GetLock());
    *properties = m_Properties;
    return kFMODOk;
}

int FMODReverb::Release()
{
    // ReleaseReverb destroys this object, so the system is kept in a local and no member is
    // touched afterwards. The lock belongs to the system and outlives the reverb.
    FMODSystem* system = m_System;
    std::lock_guard<std::recursive_mutex> lock(system->GetLock());
    system->ReleaseReverb(this);
    return kFMODOk;
}

float FMODReverb::WeightAt(const FMODVector& listener) const
{
    const float dx = listener.x - m_Position.x, dy = listener.y - m_Position.y, dz = listener.z - m_Position.z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // The near test comes first, so with equal distances a listener exactly on the edge still
    // hears the reverb in full. The next test then keeps the division away from a zero range. With
    // distances 10 and 50, a listener 20 away gets (50 - 20) / 40 = 0.75.
    if (d <= m_MinDistance)
        return 1.0f;
    if (d >= m_MaxDistance || m_MaxDistance <= m_MinDistance)
        return 0.0f;
    return (m_MaxDistance - d) / (m_MaxDistance - m_MinDistance);
}

void FMODReverb::Process(float* block, unsigned frames, int channels, float weight)
{
    const unsigned samples = frames * unsigned(channels);
    // m_Wet was sized for the largest block the system mixes; a larger one is left unchanged
    // rather than written past its end.
    if (m_DSP == nullptr || m_DSP->m_Read == nullptr || samples > m_WetSamples)
        return;
    const FMODReverbProperties& p = m_Properties;
    // The position in this array is the parameter's index in the unit, so the order must not
    // change. Copying on each call lets SetProperties take effect with the next block.
    const float parameters[14] = {-10000.0f, float(p.room), float(p.roomHF), p.decayTime, p.decayHFRatio,
                                  float(p.reflections), p.reflectionsDelay, float(p.reverb), p.reverbDelay,
                                  p.diffusion, p.density, p.HFReference, float(p.roomLF), p.LFReference};
    std::memcpy(m_DSP->m_Parameters, parameters, sizeof(parameters));
    // The unit reads block and writes m_Wet, so a failed call leaves the mix as it was.
    if (m_DSP->m_Read(m_DSP, block, m_Wet, frames, channels, channels) != kFMODOk)
        return;
    for (unsigned i = 0; i < samples; ++i)
        block[i] += weight * m_Wet[i];
}

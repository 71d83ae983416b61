#pragma once
// FMODReverb: a 3D reverb of the system. While active it adds a reverberation of the master
// mix (the built-in SFX reverb with the reverb's properties) whose level is full while the
// listener is within the minimum distance of its position, falls linearly to nothing at the
// maximum distance, and is nothing beyond. Owned by the system; released explicitly or by
// the system's close. Calls lock the system.
#include "Platform/FMOD/FMODTypes.h"

class FMODDSP;

class FMODReverb
{
public:
    int SetActive(bool active);
    int GetActive(bool* active) const;
    int Set3DAttributes(const FMODVector* position, float minDistance, float maxDistance);
    int Get3DAttributes(FMODVector* position, float* minDistance, float* maxDistance) const;
    int SetProperties(const FMODReverbProperties* properties);
    int GetProperties(FMODReverbProperties* properties) const;
    int Release();

    // The system's side.
    explicit FMODReverb(FMODSystem* system) : m_System(system) {}
    // The weight of the reverb for a listener at position.
    float WeightAt(const FMODVector& listener) const;
    // Adds the weighted reverberation of block (frames x channels) to it.
    void Process(float* block, unsigned frames, int channels, float weight);

    FMODSystem* m_System;
    bool m_Active = false;
    FMODVector m_Position;
    float m_MinDistance = 1.0f, m_MaxDistance = 10000.0f;
    FMODReverbProperties m_Properties = {};
    FMODDSP* m_DSP = nullptr;  // a built-in SFX reverb, outside every chain
    float* m_Wet = nullptr;
    unsigned m_WetSamples = 0;
};

#pragma once
// FMODChannel: a handle to one of the system's voices. It carries the voice's index and its
// generation: once the voice ended, was stopped or was stolen for another sound, every call on
// the handle answers 36 (invalid handle). A default handle is null and answers 36 too.
// Calls lock the system; any thread.
#include "Platform/FMOD/FMODTypes.h"

class FMODChannelGroup;

struct FMODChannel
{
    FMODSystem* system = nullptr;
    unsigned id = 0;  // generation << 12 | (index + 1); 0 is null

    bool IsNull() const { return id == 0; }
    bool operator==(const FMODChannel& other) const { return system == other.system && id == other.id; }
    bool operator!=(const FMODChannel& other) const { return !(*this == other); }

    int Stop() const;
    int SetPaused(bool paused) const;
    int GetPaused(bool* paused) const;
    // An ended channel answers 36, which callers treat as "not playing".
    int IsPlaying(bool* playing) const;
    int SetVolume(float volume) const;
    int GetVolume(float* volume) const;
    int SetFrequency(float frequency) const;
    int GetFrequency(float* frequency) const;
    // -1 left .. 1 right.
    int SetPan(float pan) const;
    int SetMute(bool mute) const;
    // 0 most important .. 256 least; voices of a lower importance are stolen first.
    int SetPriority(int priority) const;
    int GetPriority(int* priority) const;
    // Start (1) or end (2) at an absolute DSP clock value; 0 clears it.
    int SetDelay(int delayType, unsigned clockHigh, unsigned clockLow) const;
    int GetDelay(int delayType, unsigned* clockHigh, unsigned* clockLow) const;
    int SetPosition(unsigned position, unsigned timeUnit) const;
    int GetPosition(unsigned* position, unsigned timeUnit) const;
    // Null: the master group.
    int SetChannelGroup(FMODChannelGroup* group) const;
    int GetChannelGroup(FMODChannelGroup** group) const;
    int Set3DAttributes(const FMODVector* position, const FMODVector* velocity) const;
    int Set3DMinMaxDistance(float minDistance, float maxDistance) const;
    int Get3DMinMaxDistance(float* minDistance, float* maxDistance) const;
    int Set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume) const;
    int Set3DConeOrientation(const FMODVector* orientation) const;
    int Set3DSpread(float angle) const;
    // 0: plain 2D panning .. 1: full 3D placement.
    int Set3DPanLevel(float level) const;
    int Set3DDopplerLevel(float level) const;
    // Loop and 2D/3D bits.
    int SetMode(unsigned mode) const;
    int GetMode(unsigned* mode) const;
    int GetCurrentSound(FMODSound** sound) const;
    int SetUserData(void* userData) const;
    int GetUserData(void** userData) const;
    // The latest count samples this voice mixed for one output channel.
    int GetWaveData(float* samples, int count, int channel) const;
    int GetSpectrum(float* spectrum, int count, int channel, int windowType) const;
};

#pragma once
// FMODChannelGroup: a node of the mix tree. Channels and child groups are summed into it, its
// DSP chain runs over the sum (unless bypassed), its volume scales it, and the result goes to
// its parent; a group without a parent is heard on its own beside the master group. It keeps
// its latest output for wave data and spectra. Owned by the system; released explicitly or by
// the system's close.
#include "Platform/FMOD/FMODTypes.h"
#include "Runtime/Allocator/STLAllocator.h"
#include <vector>

class FMODChannelGroup
{
public:
    explicit FMODChannelGroup(FMODSystem* system = nullptr, const char* name = "");
    virtual ~FMODChannelGroup();

    int SetVolume(float volume);
    int GetVolume(float* volume) const;
    int SetMute(bool mute);
    // Makes group a child of this one (leaving its former parent).
    int AddGroup(FMODChannelGroup* group);
    // Null for the master group and groups never added.
    int GetParentGroup(FMODChannelGroup** parent) const;
    // Appends the DSP to the end of the chain (a DSP sits in at most one chain).
    int AddDSP(FMODDSP* dsp);
    // The latest count mixed samples of one output channel; count at most 16384.
    virtual int GetWaveData(float* samples, int count, int channel);
    // The magnitude spectrum 0..1 of one output channel in count bands (a power of two from 64
    // to 8192) under the window type.
    virtual int GetSpectrum(float* spectrum, int count, int channel, int windowType);
    // Detaches children and channels (they go to the master group) and frees the group.
    int Release();
    const char* GetName() const { return m_Name; }

    // The mixer's side (system lock held).
    void RemoveDSP(FMODDSP* dsp);
    void RemoveChild(FMODChannelGroup* group);
    void ProcessDSPChain(float* buffer, float* scratch, unsigned frames, int channels);
    void RecordOutput(const float* buffer, unsigned frames, int channels);
    FMODChannelGroup* m_Parent = nullptr;
    std::vector<FMODChannelGroup*, stl_allocator<FMODChannelGroup*, kMemFMODId> > m_Children;
    std::vector<FMODDSP*, stl_allocator<FMODDSP*, kMemFMODId> > m_DSPs;
    float m_Volume = 1.0f;
    bool m_Mute = false;

private:
    enum { kHistoryFrames = 16384, kMaxHistoryChannels = 8 };
    FMODSystem* m_System;
    char m_Name[64];
    // The ring, zeroed on its first use with the system's lock held (most groups are never read,
    // and zeroing them as they were made touched every page of them at start-up).
    float* ClearedHistory();

    float* m_History = nullptr;  // kHistoryFrames x kMaxHistoryChannels, a ring
    bool m_HistoryCleared = false;
    unsigned m_HistoryWrite = 0;
    int m_HistoryChannels = 0;
};

// The magnitude spectrum of count*2 time samples into count bands (0..1), own radix-2 FFT.
// False when count is not a power of two or the window type is unknown.
bool FMODComputeSpectrum(const float* samples, int count, int windowType, float* spectrum);

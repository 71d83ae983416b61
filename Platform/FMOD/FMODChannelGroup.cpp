// Channel groups (the mix tree's nodes, their DSP chains and output history) and the spectrum.
#include "Platform/FMOD/FMODChannelGroup.h"
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <mutex>
#include <new>
#include "Platform/FMOD/FMODSystem.h"

FMODChannelGroup::FMODChannelGroup(FMODSystem* system, const char* name) : m_System(system)
{
    std::strncpy(m_Name, name, sizeof(m_Name) - 1);
    m_Name[sizeof(m_Name) - 1] = '\0';
    // 16384 frames of 8 floats, 512 KB per group, left uninitialised until ClearedHistory zeroes
    // it. A null result is tolerated: RecordOutput then does nothing and GetWaveData answers
    // invalid parameter.
    m_History = static_cast<float*>(FMODAllocate(unsigned(sizeof(float)) * kHistoryFrames * kMaxHistoryChannels));
}

// RecordOutput and GetWaveData both fetch the ring through here, since either may come first; a
// group that has not been mixed yet thus reads as silence.
float* FMODChannelGroup::ClearedHistory()
{
    if (m_History != nullptr && !m_HistoryCleared)
    {
        std::memset(m_History, 0, sizeof(float) * kHistoryFrames * kMaxHistoryChannels);
        m_HistoryCleared = true;
    }
    return m_History;
}

FMODChannelGroup::~FMODChannelGroup()
{
    // The units can outlive the group, so their back pointers are cleared; otherwise a later
    // Remove or AddDSP would call into the freed group.
    for (FMODDSP* dsp : m_DSPs)
        dsp->m_Group = nullptr;
    FMODFree(m_History);
}

int FMODChannelGroup::SetVolume(float volume)
{
    if (!std::isfinite(volume))
        return kFMODErrInvalidParam;
    std::lock_guard<std::recursive_mutex> lock(m_System->GetLock());
    m_Volume = std::max(0.0f, volume);
    return kFMODOk;
}

int FMODChannelGroup::GetVolume(float* volume) const
{
    if (volume == nullptr)
        return kFMODErrInvalidParam;
    *volume = m_Volume;
    return kFMODOk;
}

int FMODChannelGroup::SetMute(bool mute)
{
    std::lock_guard<std::recursive_mutex> lock(m_System->GetLock());
    m_Mute = mute;
    return kFMODOk;
}

int FMODChannelGroup::AddGroup(FMODChannelGroup* group)
{
    if (group == nullptr || group == this || group == m_System->GetMaster())
        return kFMODErrInvalidParam;
    std::lock_guard<std::recursive_mutex> lock(m_System->GetLock());
    // No cycles: this group may not sit below the one it adopts.
    for (FMODChannelGroup* up = this; up != nullptr; up = up->m_Parent)
        if (up == group)
            return kFMODErrInvalidParam;
    // RemoveChild clears group->m_Parent, so the new parent is set after it. Adding a group that
    // is already a child here moves it to the end of the list instead of listing it twice.
    if (group->m_Parent != nullptr)
        group->m_Parent->RemoveChild(group);
    group->m_Parent = this;
    m_Children.push_back(group);
    return kFMODOk;
}

int FMODChannelGroup::GetParentGroup(FMODChannelGroup** parent) const
{
    if (parent == nullptr)
        return kFMODErrInvalidParam;
    *parent = m_Parent;
    return kFMODOk;
}

int FMODChannelGroup::AddDSP(FMODDSP* dsp)
{
    if (dsp == nullptr || dsp->m_System != m_System)
        return kFMODErrInvalidParam;
    std::lock_guard<std::recursive_mutex> lock(m_System->GetLock());
    // RemoveDSP clears m_Group, so it must run before the new owner is set. Adding a unit again to
    // its own group moves it to the end of the chain.
    if (dsp->m_Group != nullptr)
        dsp->m_Group->RemoveDSP(dsp);
    dsp->m_Group = this;
    m_DSPs.push_back(dsp);
    return kFMODOk;
}

void FMODChannelGroup::RemoveDSP(FMODDSP* dsp)
{
    m_DSPs.erase(std::remove(m_DSPs.begin(), m_DSPs.end(), dsp), m_DSPs.end());
    dsp->m_Group = nullptr;
}

void FMODChannelGroup::RemoveChild(FMODChannelGroup* group)
{
    m_Children.erase(std::remove(m_Children.begin(), m_Children.end(), group), m_Children.end());
    group->m_Parent = nullptr;
}

// Runs the units in chain order, each one's output in buffer being the next one's input. A unit
// reads the scratch copy and writes buffer, so it need not work in place. scratch must hold frames
// * channels floats and must not overlap buffer.
void FMODChannelGroup::ProcessDSPChain(float* buffer, float* scratch, unsigned frames, int channels)
{
    for (FMODDSP* dsp : m_DSPs)
    {
        if (dsp->m_Bypass || dsp->m_Read == nullptr)
            continue;
        std::memcpy(scratch, buffer, sizeof(float) * frames * unsigned(channels));
        if (dsp->m_Read(dsp, scratch, buffer, frames, channels, channels) != kFMODOk)
            std::memcpy(buffer, scratch, sizeof(float) * frames * unsigned(channels));  // a failed unit passes its input
    }
}

void FMODChannelGroup::RecordOutput(const float* buffer, unsigned frames, int channels)
{
    float* const history = ClearedHistory();
    if (history == nullptr)
        return;
    m_HistoryChannels = std::min(channels, int(kMaxHistoryChannels));
    for (unsigned i = 0; i < frames; ++i)
    {
        // Slots are 8 floats apart whatever the channel count, so a change of count does not shift
        // older frames: frame 3, channel 1 sits at 3 * 8 + 1 = 25. Channels past the eighth are
        // dropped.
        float* h = history + size_t(m_HistoryWrite) * kMaxHistoryChannels;
        for (int c = 0; c < m_HistoryChannels; ++c)
            h[c] = buffer[size_t(i) * unsigned(channels) + unsigned(c)];
        m_HistoryWrite = (m_HistoryWrite + 1) % kHistoryFrames;
    }
}

int FMODChannelGroup::GetWaveData(float* samples, int count, int channel)
{
    if (samples == nullptr || count < 0 || count > int(kHistoryFrames))
        return kFMODErrInvalidParam;
    std::lock_guard<std::recursive_mutex> lock(m_System->GetLock());
    const int channels = m_HistoryChannels > 0 ? m_HistoryChannels : m_System->GetOutputChannels();
    if (channel < 0 || channel >= channels || m_History == nullptr)
        return kFMODErrInvalidParam;
    const float* const history = ClearedHistory();
    for (int i = 0; i < count; ++i)
    {
        // m_HistoryWrite is the next slot to fill, so the newest sample comes last. With
        // m_HistoryWrite 1 and count 4 this reads frames 16381, 16382, 16383 and 0.
        const unsigned frame = (m_HistoryWrite + kHistoryFrames - unsigned(count) + unsigned(i)) % kHistoryFrames;
        samples[i] = history[size_t(frame) * kMaxHistoryChannels + unsigned(channel)];
    }
    return kFMODOk;
}

int FMODChannelGroup::GetSpectrum(float* spectrum, int count, int channel, int windowType)
{
    if (spectrum == nullptr || count < 64 || count > 8192)
        return kFMODErrInvalidParam;
    float* samples = static_cast<float*>(FMODAllocate(unsigned(sizeof(float)) * unsigned(count) * 2));
    if (samples == nullptr)
        return kFMODErrMemory;
    // GetWaveData is virtual, so a subclass's override supplies the samples. At 8192 bands the
    // request is 16384 samples, exactly the ring's length.
    int result = GetWaveData(samples, count * 2, channel);
    if (result == kFMODOk && !FMODComputeSpectrum(samples, count, windowType, spectrum))
        result = kFMODErrInvalidParam;
    FMODFree(samples);
    return result;
}

int FMODChannelGroup::Release()
{
    // Copied to a local because ReleaseGroup frees this group: nothing after that call may touch a
    // member, and the lock being held lives in the system.
    FMODSystem* system = m_System;
    std::lock_guard<std::recursive_mutex> lock(system->GetLock());
    system->ReleaseGroup(this);
    return kFMODOk;
}

bool FMODComputeSpectrum(const float* samples, int count, int windowType, float* spectrum)
{
    if (count <= 0 || (count & (count - 1)) != 0 || windowType < 0 || windowType >= kFMODWindowTypeCount)
        return false;
    const int n = count * 2;
    std::complex<double>* data = static_cast<std::complex<double>*>(FMODAllocate(unsigned(sizeof(std::complex<double>)) * unsigned(n)));
    if (data == nullptr)
        return false;
    const double kPi = 3.14159265358979323846;
    double windowSum = 0.0;
    for (int i = 0; i < n; ++i)
    {
        // x runs from 0 to 1 with both ends included. At x = 0 the window is 0 for types 1, 3 and
        // 4 and 0.08 for type 2.
        const double x = double(i) / double(n - 1);
        double w;
        switch (windowType)
        {
            case 0: w = 1.0; break;
            case 1: w = 1.0 - std::fabs(2.0 * x - 1.0); break;
            case 2: w = 0.54 - 0.46 * std::cos(2.0 * kPi * x); break;
            case 3: w = 0.5 - 0.5 * std::cos(2.0 * kPi * x); break;
            case 4: w = 0.42 - 0.5 * std::cos(2.0 * kPi * x) + 0.08 * std::cos(4.0 * kPi * x); break;
            default:
                w = 0.35875 - 0.48829 * std::cos(2.0 * kPi * x) + 0.14128 * std::cos(4.0 * kPi * x) -
                    0.01168 * std::cos(6.0 * kPi * x);
                break;
        }
        windowSum += w;
        new (&data[i]) std::complex<double>(double(samples[i]) * w, 0.0);
    }
    // Iterative radix-2: bit reversal, then butterflies.
    for (int i = 1, j = 0; i < n; ++i)
    {
        // j is i with its bits reversed, stepped by carrying from the top bit down: for n = 8 it
        // starts 4, 2, 6, 1. Swapping only when i < j keeps a pair from being swapped back.
        int bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(data[i], data[j]);
    }
    for (int length = 2; length <= n; length <<= 1)
    {
        const std::complex<double> step = std::polar(1.0, -2.0 * kPi / double(length));
        for (int i = 0; i < n; i += length)
        {
            std::complex<double> w(1.0, 0.0);
            for (int k = 0; k < length / 2; ++k)
            {
                const std::complex<double> u = data[i + k], v = data[i + k + length / 2] * w;
                data[i + k] = u + v;
                data[i + k + length / 2] = u - v;
                w *= step;
            }
        }
    }
    // A full-scale sine in one band reads 1.
    const double scale = windowSum > 0.0 ? 2.0 / windowSum : 0.0;
    // For real input the upper half mirrors the lower, so the first count bins suffice. With
    // window type 0 and 64 bands, a unit sine sums to 64 in its bin and windowSum is 128, so it
    // reads 64 * 2 / 128 = 1. A constant 1 reaches 2 in band 0 and is cut to 1.
    for (int i = 0; i < count; ++i)
        spectrum[i] = float(std::min(1.0, std::abs(data[i]) * scale));
    FMODFree(data);
    return true;
}

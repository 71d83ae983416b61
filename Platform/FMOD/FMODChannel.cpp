// Channel handle calls: each resolves the voice under the system lock; a stale handle answers 36.
#include "Platform/FMOD/FMODChannel.h"
#include <algorithm>
#include <cmath>
#include <mutex>
#include "Platform/FMOD/FMODDecoder.h"
#include "Platform/FMOD/FMODSystem.h"
#include "Platform/FMOD/FMODVoice.h"

namespace
{
// The voice reference is good only until body returns: then the lock is dropped and the voice may
// end or be reused for another sound, so copy results out through captured pointers.
template<class Body>
int WithVoice(const FMODChannel& channel, Body body)
{
    // Tested before locking because the lock itself lives in the system, which a default handle
    // does not have.
    if (channel.system == nullptr || channel.id == 0)
        return kFMODErrInvalidHandle;
    // The mutex is recursive, so a body can call system methods that lock again on the same
    // thread.
    std::lock_guard<std::recursive_mutex> lock(channel.system->GetLock());
    FMODVoice* voice = channel.system->ResolveChannel(channel.id);
    if (voice == nullptr)
        return kFMODErrInvalidHandle;
    return body(*voice);
}

// Checked before clamping, since the clamps would hide a NaN: std::min(1.0f, NaN) gives 1.0f, so a
// NaN volume would become full volume and a NaN pan hard right.
bool Finite(float v) { return std::isfinite(v); }
}

int FMODChannel::Stop() const
{
    return WithVoice(*this, [&](FMODVoice& v) { system->StopVoice(v); return int(kFMODOk); });
}

int FMODChannel::SetPaused(bool paused) const
{
    return WithVoice(*this, [&](FMODVoice& v) { v.paused = paused; return int(kFMODOk); });
}

int FMODChannel::GetPaused(bool* paused) const
{
    if (paused == nullptr)
        return kFMODErrInvalidParam;
    *paused = false;
    return WithVoice(*this, [&](FMODVoice& v) { *paused = v.paused; return int(kFMODOk); });
}

int FMODChannel::IsPlaying(bool* playing) const
{
    if (playing == nullptr)
        return kFMODErrInvalidParam;
    *playing = false;
    // The body runs only if the handle still resolves, so reaching it is the whole test; a paused
    // voice therefore counts as playing.
    return WithVoice(*this, [&](FMODVoice&) { *playing = true; return int(kFMODOk); });
}

int FMODChannel::SetVolume(float volume) const
{
    if (!Finite(volume))
        return kFMODErrInvalidParam;
    return WithVoice(*this, [&](FMODVoice& v) { v.volume = std::max(0.0f, std::min(1.0f, volume)); return int(kFMODOk); });
}

// On a stale handle *volume stays as the caller had it, unlike GetPaused, which writes false
// first; check the result before using the value. GetFrequency, GetPriority and GetMode behave the
// same way.
int FMODChannel::GetVolume(float* volume) const
{
    if (volume == nullptr)
        return kFMODErrInvalidParam;
    return WithVoice(*this, [&](FMODVoice& v) { *volume = v.volume; return int(kFMODOk); });
}

int FMODChannel::SetFrequency(float frequency) const
{
    if (!Finite(frequency))
        return kFMODErrInvalidParam;
    return WithVoice(*this, [&](FMODVoice& v) { v.frequency = std::max(0.0f, frequency); return int(kFMODOk); });
}

int FMODChannel::GetFrequency(float* frequency) const
{
    if (frequency == nullptr)
        return kFMODErrInvalidParam;
    return WithVoice(*this, [&](FMODVoice& v) { *frequency = v.frequency; return int(kFMODOk); });
}

int FMODChannel::SetPan(float pan) const
{
    if (!Finite(pan))
        return kFMODErrInvalidParam;
    return WithVoice(*this, [&](FMODVoice& v) { v.pan = std::max(-1.0f, std::min(1.0f, pan)); return int(kFMODOk); });
}

int FMODChannel::SetMute(bool mute) const
{
    return WithVoice(*this, [&](FMODVoice& v) { v.mute = mute; return int(kFMODOk); });
}

int FMODChannel::SetPriority(int priority) const
{
    if (priority < 0 || priority > 256)
        return kFMODErrInvalidParam;
    return WithVoice(*this, [&](FMODVoice& v) { v.priority = priority; return int(kFMODOk); });
}

int FMODChannel::GetPriority(int* priority) const
{
    if (priority == nullptr)
        return kFMODErrInvalidParam;
    return WithVoice(*this, [&](FMODVoice& v) { *priority = v.priority; return int(kFMODOk); });
}

int FMODChannel::SetDelay(int delayType, unsigned clockHigh, unsigned clockLow) const
{
    if (delayType != kFMODDelayDSPClockStart && delayType != kFMODDelayDSPClockEnd)
        return kFMODErrInvalidParam;
    // The cast comes before the shift because shifting a 32-bit unsigned by 32 is undefined. High
    // 1 and low 5 give 4294967301.
    const UInt64 clock = UInt64(clockHigh) << 32 | clockLow;
    return WithVoice(*this, [&](FMODVoice& v) {
        (delayType == kFMODDelayDSPClockStart ? v.delayStart : v.delayEnd) = clock;
        return int(kFMODOk);
    });
}

int FMODChannel::GetDelay(int delayType, unsigned* clockHigh, unsigned* clockLow) const
{
    if (delayType != kFMODDelayDSPClockStart && delayType != kFMODDelayDSPClockEnd)
        return kFMODErrInvalidParam;
    return WithVoice(*this, [&](FMODVoice& v) {
        const UInt64 clock = delayType == kFMODDelayDSPClockStart ? v.delayStart : v.delayEnd;
        if (clockHigh != nullptr)
            *clockHigh = unsigned(clock >> 32);
        if (clockLow != nullptr)
            *clockLow = unsigned(clock);
        return int(kFMODOk);
    });
}

// Turns the position into a frame index, moves a stream's decoder there, and only then resets the
// voice's buffer state, so a refused position or a failed seek leaves the voice's own fields as
// they were.
int FMODChannel::SetPosition(unsigned position, unsigned timeUnit) const
{
    return WithVoice(*this, [&](FMODVoice& v) {
        if (v.sound == nullptr)
            return int(kFMODErrUnsupported);
        FMODSound* sound = v.sound;
        // 64 bits wide so that a large millisecond value meets the length check before it is
        // narrowed: at 48000 Hz, 100000000 ms is 4800000000 frames, more than 32 bits hold.
        UInt64 frame;
        if (timeUnit == kFMODTimeUnitPCM)
            frame = position;
        else if (timeUnit == kFMODTimeUnitMS)
            frame = UInt64(double(position) * sound->m_Frequency / 1000.0);
        else if (timeUnit == kFMODTimeUnitPCMBytes)
        {
            // Bytes are rounded down to a whole frame: with 2-byte samples in stereo a frame is 4
            // bytes, so byte 10 lands on frame 2.
            const unsigned frameBytes = unsigned(FMODBytesPerSample(sound->m_Format) * sound->m_Channels);
            frame = position / frameBytes;
        }
        else
            return int(kFMODErrInvalidParam);
        // A length of 0xFFFFFFFF turns the bound off. Otherwise the position must lie before the
        // end: in a sound of 1000 frames, 999 passes and 1000 is refused.
        if (sound->m_LengthFrames != 0xFFFFFFFFu && frame >= sound->m_LengthFrames)
            return int(kFMODErrInvalidParam);
        if (sound->IsStream())
        {
            if (const int result = sound->m_Decoder->Seek(unsigned(frame)); result != kFMODOk)
                return result;
        }
        // Forgets the frames buffered from the old position and the fractional step between
        // frames. Both frame counters take the target, so GetPosition reports it at once, before
        // anything more is mixed.
        v.bufferCount = v.bufferRead = 0;
        v.fetchFrame = v.sourceFrame = unsigned(frame);
        v.primed = false;
        v.fraction = 0;
        return int(kFMODOk);
    });
}

int FMODChannel::GetPosition(unsigned* position, unsigned timeUnit) const
{
    if (position == nullptr)
        return kFMODErrInvalidParam;
    *position = 0;
    return WithVoice(*this, [&](FMODVoice& v) {
        // Without a sound the position reads 0 and the call succeeds, where SetPosition answers
        // unsupported; the time unit is not looked at.
        if (v.sound == nullptr)
            return int(kFMODOk);
        // An unprimed voice, as SetPosition leaves it, reports fetchFrame; a primed one reports
        // sourceFrame. At 44100 Hz, frame 66150 reads as 1500 ms.
        const unsigned frame = v.primed ? v.sourceFrame : v.fetchFrame;
        if (timeUnit == kFMODTimeUnitPCM)
            *position = frame;
        else if (timeUnit == kFMODTimeUnitMS)
            *position = v.sound->m_Frequency > 0.0f ? unsigned(double(frame) * 1000.0 / v.sound->m_Frequency) : 0;
        else if (timeUnit == kFMODTimeUnitPCMBytes)
            *position = frame * unsigned(FMODBytesPerSample(v.sound->m_Format) * v.sound->m_Channels);
        else
            return int(kFMODErrInvalidParam);
        return int(kFMODOk);
    });
}

int FMODChannel::SetChannelGroup(FMODChannelGroup* group) const
{
    return WithVoice(*this, [&](FMODVoice& v) {
        v.group = group != nullptr ? group : system->GetMaster();
        return int(kFMODOk);
    });
}

int FMODChannel::GetChannelGroup(FMODChannelGroup** group) const
{
    if (group == nullptr)
        return kFMODErrInvalidParam;
    *group = nullptr;
    return WithVoice(*this, [&](FMODVoice& v) { *group = v.group; return int(kFMODOk); });
}

int FMODChannel::Set3DAttributes(const FMODVector* position, const FMODVector* velocity) const
{
    return WithVoice(*this, [&](FMODVoice& v) {
        // A null pointer leaves that vector as it is, so position and velocity can be set
        // separately.
        if (position != nullptr)
            v.position = *position;
        if (velocity != nullptr)
            v.velocity = *velocity;
        return int(kFMODOk);
    });
}

int FMODChannel::Set3DMinMaxDistance(float minDistance, float maxDistance) const
{
    // The comparisons are negated so that NaN, which fails them, is refused too. A finite
    // maxDistance also bounds minDistance, which may equal but not exceed it.
    if (!(minDistance > 0.0f) || !(maxDistance >= minDistance) || !Finite(maxDistance))
        return kFMODErrInvalidParam;
    return WithVoice(*this, [&](FMODVoice& v) {
        v.minDistance = minDistance;
        v.maxDistance = maxDistance;
        return int(kFMODOk);
    });
}

int FMODChannel::Get3DMinMaxDistance(float* minDistance, float* maxDistance) const
{
    return WithVoice(*this, [&](FMODVoice& v) {
        if (minDistance != nullptr)
            *minDistance = v.minDistance;
        if (maxDistance != nullptr)
            *maxDistance = v.maxDistance;
        return int(kFMODOk);
    });
}

int FMODChannel::Set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume) const
{
    if (!(insideAngle >= 0.0f && insideAngle <= outsideAngle && outsideAngle <= 360.0f) ||
        !(outsideVolume >= 0.0f && outsideVolume <= 1.0f))
        return kFMODErrInvalidParam;
    return WithVoice(*this, [&](FMODVoice& v) {
        v.coneInside = insideAngle;
        v.coneOutside = outsideAngle;
        v.coneOutsideVolume = outsideVolume;
        return int(kFMODOk);
    });
}

int FMODChannel::Set3DConeOrientation(const FMODVector* orientation) const
{
    if (orientation == nullptr)
        return kFMODErrInvalidParam;
    return WithVoice(*this, [&](FMODVoice& v) { v.coneOrientation = *orientation; return int(kFMODOk); });
}

int FMODChannel::Set3DSpread(float angle) const
{
    if (!(angle >= 0.0f && angle <= 360.0f))
        return kFMODErrInvalidParam;
    return WithVoice(*this, [&](FMODVoice& v) { v.spread = angle; return int(kFMODOk); });
}

int FMODChannel::Set3DPanLevel(float level) const
{
    if (!(level >= 0.0f && level <= 1.0f))
        return kFMODErrInvalidParam;
    return WithVoice(*this, [&](FMODVoice& v) { v.panLevel = level; return int(kFMODOk); });
}

int FMODChannel::Set3DDopplerLevel(float level) const
{
    if (!(level >= 0.0f && level <= 5.0f))
        return kFMODErrInvalidParam;
    return WithVoice(*this, [&](FMODVoice& v) { v.dopplerLevel = level; return int(kFMODOk); });
}

int FMODChannel::SetMode(unsigned mode) const
{
    return WithVoice(*this, [&](FMODVoice& v) { v.mode = FMODMergeModeBits(v.mode, mode); return int(kFMODOk); });
}

int FMODChannel::GetMode(unsigned* mode) const
{
    if (mode == nullptr)
        return kFMODErrInvalidParam;
    return WithVoice(*this, [&](FMODVoice& v) { *mode = v.mode; return int(kFMODOk); });
}

int FMODChannel::GetCurrentSound(FMODSound** sound) const
{
    if (sound == nullptr)
        return kFMODErrInvalidParam;
    *sound = nullptr;
    return WithVoice(*this, [&](FMODVoice& v) { *sound = v.sound; return int(kFMODOk); });
}

int FMODChannel::SetUserData(void* userData) const
{
    return WithVoice(*this, [&](FMODVoice& v) { v.userData = userData; return int(kFMODOk); });
}

int FMODChannel::GetUserData(void** userData) const
{
    if (userData == nullptr)
        return kFMODErrInvalidParam;
    *userData = nullptr;
    return WithVoice(*this, [&](FMODVoice& v) { *userData = v.userData; return int(kFMODOk); });
}

int FMODChannel::GetWaveData(float* samples, int count, int channel) const
{
    if (samples == nullptr || count < 0 || count > 1024)
        return kFMODErrInvalidParam;
    return WithVoice(*this, [&](FMODVoice& v) {
        const int channels = system->GetOutputChannels();
        if (channel < 0 || channel >= channels)
            return int(kFMODErrInvalidParam);
        for (int i = 0; i < count; ++i)
        {
            // historyWrite is taken as the slot after the newest frame, so samples come out oldest
            // first. Adding kHistoryFrames keeps the unsigned value from wrapping below zero: with
            // historyWrite 1 and count 3, the ring's last two frames are read, then frame 0.
            const unsigned frame = (v.historyWrite + FMODVoice::kHistoryFrames - unsigned(count) + unsigned(i)) % FMODVoice::kHistoryFrames;
            samples[i] = v.history[size_t(frame) * unsigned(channels) + unsigned(channel)];
        }
        return int(kFMODOk);
    });
}

// The lock is held only while GetWaveData copies the samples; the transform then runs on the local
// copy. A count in range but not a power of two, such as 100, is refused only at the end, by
// FMODComputeSpectrum.
int FMODChannel::GetSpectrum(float* spectrum, int count, int channel, int windowType) const
{
    if (spectrum == nullptr || count < 64 || count > 512)
        return kFMODErrInvalidParam;
    // Sized for the largest count: 512 bands need 1024 samples, which is also GetWaveData's limit,
    // so the three limits must change together.
    float samples[1024];
    const int result = GetWaveData(samples, count * 2, channel);
    if (result != kFMODOk)
        return result;
    return FMODComputeSpectrum(samples, count, windowType, spectrum) ? int(kFMODOk) : int(kFMODErrInvalidParam);
}

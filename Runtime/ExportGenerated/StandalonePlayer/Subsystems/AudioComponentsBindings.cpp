// The bodies of the audio components' internal calls: clips, the listener, sources and filters.
// Each forwards to the component; sources store what their setters make of a value.
#include "AudioComponentsBindings.gen.h"

#include <algorithm>
#include <cmath>
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// A clip's frame count for an array: whole frames only; none for a clip without channels.
int FramesOf(const AudioClip& clip, MonoArray* data)
{
    // The array length counts single floats over all channels, while the clip calls take frames,
    // one sample for each channel. A stereo clip with an array of 7 floats gives 3 frames, and the
    // seventh float is left out of the count.
    const int channels = clip.GetChannelCount();
    // The channel test also guards the division below: zero would divide by zero, and a negative
    // count cast to size_t would become a huge divisor. The null test has to come before the array
    // length is read.
    if (data == nullptr || channels <= 0)
        return 0;
    // The division runs in size_t and the cap is applied before the cast to int, so a very long
    // array gives 2147483647 frames and not a negative or wrapped count.
    return int(std::min<size_t>(GetScriptingArrayLength(data) / size_t(channels), 0x7FFFFFFF));
}

// Finds the instance ID that a warning is logged against. It does not raise when the managed
// object has no native source but gives 0, so a caller can log first and leave the raising to
// GetNativeObjectOrThrow.
int ContextOf(MonoObject* self)
{
    AudioSource* source = ScriptingObjectToObject<AudioSource>(self);
    return source != nullptr ? source->GetInstanceID() : 0;
}
}  // namespace

float AudioClip_get_length(AudioClip& self) { return float(self.GetLength()); }
int32_t AudioClip_get_samples(AudioClip& self) { return int32_t(self.GetSampleCount()); }
int32_t AudioClip_get_channels(AudioClip& self) { return self.GetChannelCount(); }
int32_t AudioClip_get_frequency(AudioClip& self) { return self.GetFrequency(); }
mono_byte AudioClip_get_isReadyToPlay(AudioClip& self) { return self.IsReadyToPlay(); }

// A null array, a clip without channels and an array shorter than one frame all end here without a
// call or an error, and the array keeps its contents. The offset is handed on as given and is not
// checked against the frame count.
void AudioClip_GetData(AudioClip& self, MonoArray* data, int32_t offsetSamples)
{
    const int frames = FramesOf(self, data);
    if (frames > 0)
        self.GetData(GetScriptingArrayData<float>(data), frames, offsetSamples);
}

// Counts frames by the same rule as AudioClip_GetData, so a trailing partial frame is not handed
// over: 5 floats for a stereo clip are passed as 2 frames. With 0 frames the clip is left as it
// was.
void AudioClip_SetData(AudioClip& self, MonoArray* data, int32_t offsetSamples)
{
    const int frames = FramesOf(self, data);
    if (frames > 0)
        self.SetData(GetScriptingArrayData<float>(data), frames, offsetSamples);
}

void AudioClip_Init_Internal(AudioClip& self, ICallString name, int32_t lengthSamples, int32_t channels, int32_t frequency,
                             mono_byte threeD, mono_byte stream)
{
    // A negative length is raised to 0 before the cast, because -1 as unsigned would ask for
    // 4294967295 samples. Channels and frequency are passed on as given, and the two bytes become
    // bools by comparison with zero.
    self.CreateUserSound(name.AsUTF8(), unsigned(std::max(0, lengthSamples)), channels, frequency, threeD != 0, stream != 0);
}

int32_t AudioListener_get_velocityUpdateMode(AudioListener& self) { return self.GetVelocityUpdateMode(); }
void AudioListener_set_velocityUpdateMode(AudioListener& self, int32_t value) { self.SetVelocityUpdateMode(value); }

float AudioSource_get_volume(AudioSource& self) { return self.GetVolume(); }
void AudioSource_set_volume(AudioSource& self, float value) { self.SetVolume(value); }
float AudioSource_get_pitch(AudioSource& self) { return self.GetPitch(); }

// Takes the managed object, not a resolved source, because the value is checked before the object.
// A NaN or infinite pitch therefore logs a warning and returns even when the native source is
// gone; only a finite value gets as far as the call that raises for a missing source.
void AudioSource_set_pitch(MonoObject* self, float value)
{
    // NaN needs its own test because it compares false with everything, so a range check would let
    // it through. The previous pitch stays in place after the early return.
    if (std::isnan(value))
    {
        WarningStringObject("Attempt to set pitch to NaN value from script ignored!", ContextOf(self));
        return;
    }
    // Catches both positive and negative infinity.
    if (std::isinf(value))
    {
        WarningStringObject("Attempt to set pitch to infinite value from script ignored!", ContextOf(self));
        return;
    }
    GetNativeObjectOrThrow<AudioSource>(self).SetPitch(value);
}

float AudioSource_get_time(AudioSource& self) { return self.GetTime(); }
void AudioSource_set_time(AudioSource& self, float value) { self.SetTime(value); }
int32_t AudioSource_get_timeSamples(AudioSource& self) { return int32_t(self.GetTimeSamples()); }
// A negative position becomes 0 before the cast; without this, -5 would turn into 4294967291 and
// point far past the start.
void AudioSource_set_timeSamples(AudioSource& self, int32_t value) { self.SetTimeSamples(unsigned(std::max(0, value))); }
AudioClip* AudioSource_get_clip(AudioSource& self) { return self.GetClip(); }
// The clip pointer is passed on as it comes, null included. The source is resolved in the body and
// raises when it has no native object.
void AudioSource_set_clip(MonoObject* self, AudioClip* value) { GetNativeObjectOrThrow<AudioSource>(self).SetClip(value); }

// Turns the old sample delay into the sign convention of the native Play: 22050 samples become
// -0.5, half a second from now. The delay is converted to double before it is negated, since
// negating the unsigned integer would wrap to a huge positive number. A delay of 0 gives -0.0,
// which compares equal to 0.
void AudioSource_Play(MonoObject* self, uint64_t delay)
{
    // The warning is logged before the source is resolved, so it appears even when the call then
    // raises. It does not stop playback; the delay is still honoured.
    if (delay != 0)
        WarningStringObject("Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!",
                            ContextOf(self));
    // The old delay counts samples at a fixed 44100 Hz; a negative delay is seconds from now.
    GetNativeObjectOrThrow<AudioSource>(self).Play(-double(delay) / 44100.0);
}

// Negates the delay for the native Play, so 2 seconds are passed as -2.0. A negative delay is
// replaced by 0 first, because flipping its sign would give a positive number, the form in which
// PlayScheduled passes an absolute time.
void AudioSource_PlayDelayed(AudioSource& self, float delay) { self.Play(delay < 0.0f ? 0.0 : -double(delay)); }
// Positive values are passed as an absolute time. A negative one is replaced by 0, since the
// native Play would otherwise take it for a delay in seconds: -3.0 would start three seconds from
// now.
void AudioSource_PlayScheduled(AudioSource& self, double time) { self.Play(time < 0.0 ? 0.0 : time); }
// Start and end time go on unchanged, without the replacement of negative values that
// PlayScheduled does.
void AudioSource_SetScheduledStartTime(AudioSource& self, double time) { self.SetScheduledStartTime(time); }
void AudioSource_SetScheduledEndTime(AudioSource& self, double time) { self.SetScheduledEndTime(time); }
void AudioSource_Stop(AudioSource& self) { self.Stop(true); }
void AudioSource_INTERNAL_CALL_Pause(AudioSource& self) { self.Pause(); }
mono_byte AudioSource_get_isPlaying(AudioSource& self) { return self.IsPlaying(); }

// A null clip returns before the source is resolved, so it raises nothing even when the source is
// missing. The test is also needed because the native call takes the clip by reference.
void AudioSource_PlayOneShot(MonoObject* self, AudioClip* clip, float volumeScale)
{
    if (clip == nullptr)
        return;
    GetNativeObjectOrThrow<AudioSource>(self).PlayOneShot(*clip, volumeScale);
}

mono_byte AudioSource_get_loop(AudioSource& self) { return self.GetLoop(); }
// Managed bools arrive as bytes. The comparison makes every nonzero byte true, and the other bool
// setters of the source do the same.
void AudioSource_set_loop(AudioSource& self, mono_byte value) { self.SetLoop(value != 0); }
mono_byte AudioSource_get_ignoreListenerVolume(AudioSource& self) { return self.GetIgnoreListenerVolume(); }
void AudioSource_set_ignoreListenerVolume(AudioSource& self, mono_byte value) { self.SetIgnoreListenerVolume(value != 0); }
mono_byte AudioSource_get_playOnAwake(AudioSource& self) { return self.GetPlayOnAwake(); }
void AudioSource_set_playOnAwake(AudioSource& self, mono_byte value) { self.SetPlayOnAwake(value != 0); }
mono_byte AudioSource_get_ignoreListenerPause(AudioSource& self) { return self.GetIgnoreListenerPause(); }
void AudioSource_set_ignoreListenerPause(AudioSource& self, mono_byte value) { self.SetIgnoreListenerPause(value != 0); }
int32_t AudioSource_get_velocityUpdateMode(AudioSource& self) { return self.GetVelocityUpdateMode(); }
void AudioSource_set_velocityUpdateMode(AudioSource& self, int32_t value) { self.SetVelocityUpdateMode(value); }
float AudioSource_get_panLevel(AudioSource& self) { return self.GetPanLevel(); }
void AudioSource_set_panLevel(AudioSource& self, float value) { self.SetPanLevel(value); }
mono_byte AudioSource_get_bypassEffects(AudioSource& self) { return self.GetBypassEffects(); }
void AudioSource_set_bypassEffects(AudioSource& self, mono_byte value) { self.SetBypassEffects(value != 0); }
float AudioSource_get_dopplerLevel(AudioSource& self) { return self.GetDopplerLevel(); }
void AudioSource_set_dopplerLevel(AudioSource& self, float value) { self.SetDopplerLevel(value); }
float AudioSource_get_spread(AudioSource& self) { return self.GetSpread(); }
void AudioSource_set_spread(AudioSource& self, float value) { self.SetSpread(value); }
int32_t AudioSource_get_priority(AudioSource& self) { return self.GetPriority(); }
void AudioSource_set_priority(AudioSource& self, int32_t value) { self.SetPriority(value); }
mono_byte AudioSource_get_mute(AudioSource& self) { return self.GetMute(); }
void AudioSource_set_mute(AudioSource& self, mono_byte value) { self.SetMute(value != 0); }
float AudioSource_get_minDistance(AudioSource& self) { return self.GetMinDistance(); }
void AudioSource_set_minDistance(AudioSource& self, float value) { self.SetMinDistance(value); }
float AudioSource_get_maxDistance(AudioSource& self) { return self.GetMaxDistance(); }
void AudioSource_set_maxDistance(AudioSource& self, float value) { self.SetMaxDistance(value); }
float AudioSource_get_pan(AudioSource& self) { return self.GetPan(); }
void AudioSource_set_pan(AudioSource& self, float value) { self.SetPan(value); }
int32_t AudioSource_get_rolloffMode(AudioSource& self) { return self.GetRolloffMode(); }
void AudioSource_set_rolloffMode(AudioSource& self, int32_t value) { self.SetRolloffMode(value); }

// Fills the caller's array in place. The count is the full array length, with no division by
// channels as in FramesOf, because one channel is named by the argument: an array of 1024 floats
// asks for 1024 values. A null array is ignored.
void AudioSource_GetOutputDataHelper(AudioSource& self, MonoArray* samples, int32_t channel)
{
    if (samples != nullptr)
        self.GetOutputData(GetScriptingArrayData<float>(samples), int(GetScriptingArrayLength(samples)), channel);
}

// Works like the output data call, with the array length as the number of values asked for. The
// window is handed on as a plain integer, with no range check here.
void AudioSource_GetSpectrumDataHelper(AudioSource& self, MonoArray* samples, int32_t channel, int32_t window)
{
    if (samples != nullptr)
        self.GetSpectrumData(GetScriptingArrayData<float>(samples), int(GetScriptingArrayLength(samples)), channel, window);
}

// ----- Reverb zones: a property write is stored, all fields are clamped and the kit reverb updated.
float AudioReverbZone_get_minDistance(AudioReverbZone& self) { return self.m_MinDistance; }
// The two distances and the preset go through native setters. The remaining zone properties are
// written straight to their fields, so their setters have to do the clamping and updating
// themselves.
void AudioReverbZone_set_minDistance(AudioReverbZone& self, float value) { self.SetMinDistance(value); }
float AudioReverbZone_get_maxDistance(AudioReverbZone& self) { return self.m_MaxDistance; }
void AudioReverbZone_set_maxDistance(AudioReverbZone& self, float value) { self.SetMaxDistance(value); }
int32_t AudioReverbZone_get_reverbPreset(AudioReverbZone& self) { return self.m_ReverbPreset; }
void AudioReverbZone_set_reverbPreset(AudioReverbZone& self, int32_t value) { self.SetReverbPreset(value); }
int32_t AudioReverbZone_get_room(AudioReverbZone& self) { return self.m_Room; }
// The order of the three steps matters. ClampValues works on the stored fields, so the write comes
// first, and UpdateReverb comes last so that it passes on the clamped value and not the raw one.
// The getter returns the field, so a script can read back a different number from the one it
// wrote.
void AudioReverbZone_set_room(AudioReverbZone& self, int32_t value)
{
    self.m_Room = value;
    self.ClampValues();
    self.UpdateReverb();
}
int32_t AudioReverbZone_get_roomHF(AudioReverbZone& self) { return self.m_RoomHF; }
// Because ClampValues covers all fields, a write to one property can also correct another field
// that was out of range.
void AudioReverbZone_set_roomHF(AudioReverbZone& self, int32_t value)
{
    self.m_RoomHF = value;
    self.ClampValues();
    self.UpdateReverb();
}
int32_t AudioReverbZone_get_roomLF(AudioReverbZone& self) { return self.m_RoomLF; }
void AudioReverbZone_set_roomLF(AudioReverbZone& self, int32_t value)
{
    self.m_RoomLF = value;
    self.ClampValues();
    self.UpdateReverb();
}
int32_t AudioReverbZone_get_reflections(AudioReverbZone& self) { return self.m_Reflections; }
void AudioReverbZone_set_reflections(AudioReverbZone& self, int32_t value)
{
    self.m_Reflections = value;
    self.ClampValues();
    self.UpdateReverb();
}
int32_t AudioReverbZone_get_reverb(AudioReverbZone& self) { return self.m_Reverb; }
void AudioReverbZone_set_reverb(AudioReverbZone& self, int32_t value)
{
    self.m_Reverb = value;
    self.ClampValues();
    self.UpdateReverb();
}
float AudioReverbZone_get_decayTime(AudioReverbZone& self) { return self.m_DecayTime; }
// The float properties use the same sequence as the integer ones. Each write runs a full clamp and
// reverb update, so a script that sets several properties in a row pays for one update per write,
// and the reverb passes through the combinations in between.
void AudioReverbZone_set_decayTime(AudioReverbZone& self, float value)
{
    self.m_DecayTime = value;
    self.ClampValues();
    self.UpdateReverb();
}
float AudioReverbZone_get_decayHFRatio(AudioReverbZone& self) { return self.m_DecayHFRatio; }
void AudioReverbZone_set_decayHFRatio(AudioReverbZone& self, float value)
{
    self.m_DecayHFRatio = value;
    self.ClampValues();
    self.UpdateReverb();
}
float AudioReverbZone_get_reflectionsDelay(AudioReverbZone& self) { return self.m_ReflectionsDelay; }
void AudioReverbZone_set_reflectionsDelay(AudioReverbZone& self, float value)
{
    self.m_ReflectionsDelay = value;
    self.ClampValues();
    self.UpdateReverb();
}
float AudioReverbZone_get_reverbDelay(AudioReverbZone& self) { return self.m_ReverbDelay; }
void AudioReverbZone_set_reverbDelay(AudioReverbZone& self, float value)
{
    self.m_ReverbDelay = value;
    self.ClampValues();
    self.UpdateReverb();
}
float AudioReverbZone_get_HFReference(AudioReverbZone& self) { return self.m_HFReference; }
void AudioReverbZone_set_HFReference(AudioReverbZone& self, float value)
{
    self.m_HFReference = value;
    self.ClampValues();
    self.UpdateReverb();
}
float AudioReverbZone_get_LFReference(AudioReverbZone& self) { return self.m_LFReference; }
void AudioReverbZone_set_LFReference(AudioReverbZone& self, float value)
{
    self.m_LFReference = value;
    self.ClampValues();
    self.UpdateReverb();
}
float AudioReverbZone_get_roomRolloffFactor(AudioReverbZone& self) { return self.m_RoomRolloffFactor; }
void AudioReverbZone_set_roomRolloffFactor(AudioReverbZone& self, float value)
{
    self.m_RoomRolloffFactor = value;
    self.ClampValues();
    self.UpdateReverb();
}
float AudioReverbZone_get_diffusion(AudioReverbZone& self) { return self.m_Diffusion; }
void AudioReverbZone_set_diffusion(AudioReverbZone& self, float value)
{
    self.m_Diffusion = value;
    self.ClampValues();
    self.UpdateReverb();
}
float AudioReverbZone_get_density(AudioReverbZone& self) { return self.m_Density; }
// A new zone property that writes its field directly needs these same three steps. Without the
// last one the getter would show the new value while the reverb still ran with the old one.
void AudioReverbZone_set_density(AudioReverbZone& self, float value)
{
    self.m_Density = value;
    self.ClampValues();
    self.UpdateReverb();
}

// ----- Filters: a setter stores the value as written and pushes the filter's parameters.
float AudioLowPassFilter_get_cutoffFrequency(AudioLowPassFilter& self) { return self.GetCutoffFrequency(); }
// The value must be stored before Update, which pushes what the filter holds at that moment. If
// Update were left out, the getter would report the new cutoff while the sound kept the old one.
void AudioLowPassFilter_set_cutoffFrequency(AudioLowPassFilter& self, float value)
{
    self.SetCutoffFrequency(value);
    self.Update();
}
float AudioLowPassFilter_get_lowpassResonaceQ(AudioLowPassFilter& self) { return self.GetLowpassResonanceQ(); }
void AudioLowPassFilter_set_lowpassResonaceQ(AudioLowPassFilter& self, float value)
{
    self.SetLowpassResonanceQ(value);
    self.Update();
}
float AudioHighPassFilter_get_cutoffFrequency(AudioHighPassFilter& self) { return self.GetCutoffFrequency(); }
void AudioHighPassFilter_set_cutoffFrequency(AudioHighPassFilter& self, float value)
{
    self.SetCutoffFrequency(value);
    self.Update();
}
float AudioHighPassFilter_get_highpassResonaceQ(AudioHighPassFilter& self) { return self.GetHighpassResonanceQ(); }
void AudioHighPassFilter_set_highpassResonaceQ(AudioHighPassFilter& self, float value)
{
    self.SetHighpassResonanceQ(value);
    self.Update();
}
float AudioDistortionFilter_get_distortionLevel(AudioDistortionFilter& self) { return self.GetDistortionLevel(); }
void AudioDistortionFilter_set_distortionLevel(AudioDistortionFilter& self, float value)
{
    self.SetDistortionLevel(value);
    self.Update();
}
// The setter passes the delay as a 32-bit integer, and a float holds every whole number exactly
// only up to 16777216. A larger delay may therefore read back rounded.
float AudioEchoFilter_get_delay(AudioEchoFilter& self) { return float(self.GetDelay()); }
// Truncated toward zero; the low 32 bits are kept (-1 becomes 4294967295).
void AudioEchoFilter_set_delay(AudioEchoFilter& self, float value)
{
    // Converting a double outside the int64_t range is undefined, so the value is held within
    // 9.2e18 on both sides, just inside the limit of about 9.223e18. NaN and both infinities
    // become 0 before the bounds are applied.
    const double bounded = std::isfinite(value) ? std::max(-9.2e18, std::min(9.2e18, double(value))) : 0.0;
    // The casts run in steps so that each one is well defined: -2.7 is cut to -2, wraps as a
    // 64-bit unsigned value and keeps its low 32 bits, 4294967294. In the same way 5000000000
    // becomes 705032704. Anything between -1 and 1 becomes 0.
    self.SetDelay(UInt32(UInt64(int64_t(bounded))));
    self.Update();
}
float AudioEchoFilter_get_decayRatio(AudioEchoFilter& self) { return self.GetDecayRatio(); }
void AudioEchoFilter_set_decayRatio(AudioEchoFilter& self, float value)
{
    self.SetDecayRatio(value);
    self.Update();
}
float AudioEchoFilter_get_dryMix(AudioEchoFilter& self) { return self.GetDryMix(); }
void AudioEchoFilter_set_dryMix(AudioEchoFilter& self, float value)
{
    self.SetDryMix(value);
    self.Update();
}
float AudioEchoFilter_get_wetMix(AudioEchoFilter& self) { return self.GetWetMix(); }
void AudioEchoFilter_set_wetMix(AudioEchoFilter& self, float value)
{
    self.SetWetMix(value);
    self.Update();
}
float AudioChorusFilter_get_dryMix(AudioChorusFilter& self) { return self.GetDryMix(); }
void AudioChorusFilter_set_dryMix(AudioChorusFilter& self, float value)
{
    self.SetDryMix(value);
    self.Update();
}
float AudioChorusFilter_get_wetMix1(AudioChorusFilter& self) { return self.GetWetMix1(); }
// Each of the three wet mixes is stored and pushed on its own. Setting all three runs Update three
// times, and the filter briefly uses a mixture of old and new levels.
void AudioChorusFilter_set_wetMix1(AudioChorusFilter& self, float value)
{
    self.SetWetMix1(value);
    self.Update();
}
float AudioChorusFilter_get_wetMix2(AudioChorusFilter& self) { return self.GetWetMix2(); }
void AudioChorusFilter_set_wetMix2(AudioChorusFilter& self, float value)
{
    self.SetWetMix2(value);
    self.Update();
}
float AudioChorusFilter_get_wetMix3(AudioChorusFilter& self) { return self.GetWetMix3(); }
void AudioChorusFilter_set_wetMix3(AudioChorusFilter& self, float value)
{
    self.SetWetMix3(value);
    self.Update();
}
float AudioChorusFilter_get_delay(AudioChorusFilter& self) { return self.GetDelay(); }
void AudioChorusFilter_set_delay(AudioChorusFilter& self, float value)
{
    self.SetDelay(value);
    self.Update();
}
float AudioChorusFilter_get_rate(AudioChorusFilter& self) { return self.GetRate(); }
void AudioChorusFilter_set_rate(AudioChorusFilter& self, float value)
{
    self.SetRate(value);
    self.Update();
}
float AudioChorusFilter_get_depth(AudioChorusFilter& self) { return self.GetDepth(); }
void AudioChorusFilter_set_depth(AudioChorusFilter& self, float value)
{
    self.SetDepth(value);
    self.Update();
}
float AudioChorusFilter_get_feedback(AudioChorusFilter& self) { return self.GetFeedBack(); }
void AudioChorusFilter_set_feedback(AudioChorusFilter& self, float value)
{
    self.SetFeedBack(value);
    self.Update();
}
float AudioReverbFilter_get_dryLevel(AudioReverbFilter& self) { return self.m_DryLevel; }
// The reverb filter's setters write the fields directly, as the zone's do, but there is no
// clamping step. An out-of-range value stays in the field, and the getter returns it unchanged.
void AudioReverbFilter_set_dryLevel(AudioReverbFilter& self, float value)
{
    self.m_DryLevel = value;
    self.Update();
}
float AudioReverbFilter_get_room(AudioReverbFilter& self) { return self.m_Room; }
// The room levels are floats on this filter but integers on the reverb zone, so a fraction such as
// -1000.5 is kept here.
void AudioReverbFilter_set_room(AudioReverbFilter& self, float value)
{
    self.m_Room = value;
    self.Update();
}
float AudioReverbFilter_get_roomHF(AudioReverbFilter& self) { return self.m_RoomHF; }
void AudioReverbFilter_set_roomHF(AudioReverbFilter& self, float value)
{
    self.m_RoomHF = value;
    self.Update();
}
float AudioReverbFilter_get_roomRolloff(AudioReverbFilter& self) { return self.m_RoomRolloff; }
void AudioReverbFilter_set_roomRolloff(AudioReverbFilter& self, float value)
{
    self.m_RoomRolloff = value;
    self.Update();
}
float AudioReverbFilter_get_decayTime(AudioReverbFilter& self) { return self.m_DecayTime; }
void AudioReverbFilter_set_decayTime(AudioReverbFilter& self, float value)
{
    self.m_DecayTime = value;
    self.Update();
}
float AudioReverbFilter_get_decayHFRatio(AudioReverbFilter& self) { return self.m_DecayHFRatio; }
void AudioReverbFilter_set_decayHFRatio(AudioReverbFilter& self, float value)
{
    self.m_DecayHFRatio = value;
    self.Update();
}
float AudioReverbFilter_get_reflectionsLevel(AudioReverbFilter& self) { return self.m_ReflectionsLevel; }
void AudioReverbFilter_set_reflectionsLevel(AudioReverbFilter& self, float value)
{
    self.m_ReflectionsLevel = value;
    self.Update();
}
float AudioReverbFilter_get_reflectionsDelay(AudioReverbFilter& self) { return self.m_ReflectionsDelay; }
void AudioReverbFilter_set_reflectionsDelay(AudioReverbFilter& self, float value)
{
    self.m_ReflectionsDelay = value;
    self.Update();
}
float AudioReverbFilter_get_reverbLevel(AudioReverbFilter& self) { return self.m_ReverbLevel; }
void AudioReverbFilter_set_reverbLevel(AudioReverbFilter& self, float value)
{
    self.m_ReverbLevel = value;
    self.Update();
}
float AudioReverbFilter_get_reverbDelay(AudioReverbFilter& self) { return self.m_ReverbDelay; }
void AudioReverbFilter_set_reverbDelay(AudioReverbFilter& self, float value)
{
    self.m_ReverbDelay = value;
    self.Update();
}
float AudioReverbFilter_get_diffusion(AudioReverbFilter& self) { return self.m_Diffusion; }
void AudioReverbFilter_set_diffusion(AudioReverbFilter& self, float value)
{
    self.m_Diffusion = value;
    self.Update();
}
float AudioReverbFilter_get_density(AudioReverbFilter& self) { return self.m_Density; }
void AudioReverbFilter_set_density(AudioReverbFilter& self, float value)
{
    self.m_Density = value;
    self.Update();
}
float AudioReverbFilter_get_hfReference(AudioReverbFilter& self) { return self.m_HFReference; }
void AudioReverbFilter_set_hfReference(AudioReverbFilter& self, float value)
{
    self.m_HFReference = value;
    self.Update();
}
float AudioReverbFilter_get_roomLF(AudioReverbFilter& self) { return self.m_RoomLF; }
void AudioReverbFilter_set_roomLF(AudioReverbFilter& self, float value)
{
    self.m_RoomLF = value;
    self.Update();
}
float AudioReverbFilter_get_lFReference(AudioReverbFilter& self) { return self.m_LFReference; }
void AudioReverbFilter_set_lFReference(AudioReverbFilter& self, float value)
{
    self.m_LFReference = value;
    self.Update();
}
int32_t AudioReverbFilter_get_reverbPreset(AudioReverbFilter& self) { return self.m_ReverbPreset; }
// The preset is the one filter property whose setter here does not call Update after the write.
// Storing the preset and whatever has to follow from it are left to SetReverbPreset, so replacing
// this call with a plain field write would skip that work.
void AudioReverbFilter_set_reverbPreset(AudioReverbFilter& self, int32_t value) { self.SetReverbPreset(value); }

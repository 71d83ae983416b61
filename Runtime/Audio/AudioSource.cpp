// The audio source.
//   Channel groups and settings; play, one-shots, stop, pause; positions and scheduling.
//   Per-frame update and 3D placement; the rolloff; life cycle hooks; registration.
#include "Runtime/Audio/AudioSource.h"
#include <algorithm>
#include <cmath>
#include <istream>
#include <ostream>
#include "Runtime/Audio/AudioChorusFilter.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioDistortionFilter.h"
#include "Runtime/Audio/AudioEchoFilter.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioHighPassFilter.h"
#include "Runtime/Audio/AudioLowPassFilter.h"
#include "Runtime/Audio/AudioReverbFilter.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/MoviePlayback.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/ReproductionLog.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerMarkers.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

// Plays one main channel and any number of one-shot channels for a game object and keeps their
// settings, filters and 3D placement current. Play and PlayOneShot make the two channel groups,
// create a channel, store the source in its user data, attach the filters to the wet group and
// push the settings. After that UpdateChannels moves the channels and drops those that ended,
// while the rolloff callback finds its source again through the user data. m_Channel, m_OneShots
// and the groups are shared by nearly all methods, so a setter changes its field first and then
// the live channels. Stop or OnChannelEnded takes the source off the manager's list once neither
// the main channel nor a one-shot is left.
IMPLEMENT_CLASS(AudioSource)
INSTANTIATE_TEMPLATE_TRANSFER(AudioSource)

namespace
{
// Lower bound of the divisor in the logarithmic rolloff, so a listener exactly at the source does
// not cause a division by zero.
const float kMinimumRolloffDistance = 0.000001f;
const float kMaxMoviePitch = 3.0f;


// Does nothing for kFMODOk, so a kit call can be wrapped in it directly. It only reports: the
// caller goes on, and has to test the result itself where a failure matters.
void LogFailure(const char* what, int result)
{
    if (result != kFMODOk)
        ErrorString(Format("%s%s", what, FMODErrorString(result)));
}

// A NaN v comes out as hi, because every comparison with it is false. Callers for which hi would
// be a wrong answer test for NaN before they call.
float Clamp(float v, float lo, float hi)
{
    return std::max(lo, std::min(hi, v));
}

// The single key's value, or the curve at clamp(d / max) within its key range.
float EvaluateDistanceCurve(AnimationCurve& curve, float distance, float maxDistance)
{
    // A single key is a constant, so distance plays no part and a maximum of 0 does no harm.
    // SetPanLevel and SetSpread store their values in this form.
    if (curve.GetKeyCount() == 1)
        return curve.GetKey(0).value;
    if (curve.GetKeyCount() == 0)
        return 0.0f;
    const std::pair<float, float> range = curve.GetRange();
    // With a maximum of 500, distance 250 reads the curve at 0.5, and distance 750 gives 1.5,
    // which is pulled back to the last key when the keys end at 1. A maximum of 0 reads the start
    // of the curve.
    const float t = maxDistance > 0.0f ? distance / maxDistance : 0.0f;
    return curve.Evaluate(Clamp(t, range.first, range.second));
}

// Replaces the whole curve, so a distance curve set up earlier is lost and the value holds at
// every distance.
void SetSingleKey(AnimationCurve& curve, float value)
{
    curve.RemoveKeys(0, curve.GetKeyCount());
    curve.AddKey(KeyframeFloat(0.0f, value));
}

// Message handler registered in InitializeClass: a component added to the game object may be a
// filter, so the filter chain is built again and the new unit takes effect while sounds play.
void OnSourceDidAddComponent(void* receiver, int, MessageData&)
{
    // The receiver arrives as an untyped pointer to a component, so it is cast to Component first.
    // Going straight to AudioSource would skip the checked cast.
    if (AudioSource* source = dynamic_cast<AudioSource*>(static_cast<Vorna::Component*>(receiver)))
        source->ApplyFilters();
}

// Handed to the movie code as a plain function in RegisterAudioComponentClasses. The pointer must
// be an AudioSource; Play stores exactly that as the user data of a main channel.
void PauseMovieSource(void* source)
{
    static_cast<AudioSource*>(source)->Pause();
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Movie channel

bool AudioSourceMovieChannel::IsPlaying() const
{
    // Needs both answers: the kit can report a paused channel as playing, so the pause state is
    // asked too. A failed query counts as not playing.
    bool playing = false, paused = false;
    return channel.IsPlaying(&playing) == kFMODOk && playing && channel.GetPaused(&paused) == kFMODOk && !paused;
}

void* AudioSourceMovieChannel::GetUserData() const
{
    void* data = nullptr;
    channel.GetUserData(&data);
    return data;
}

unsigned AudioSourceMovieChannel::GetMode() const
{
    unsigned mode = 0;
    channel.GetMode(&mode);
    return mode;
}

// Reads the two forms of user data: Play stores the plain AudioSource pointer, PlayOneShot stores
// a OneShot pointer with the lowest bit set. Gives null for a null channel, a failed query or a
// channel that has no user data yet.
AudioSource* ChannelToSource(const FMODChannel& channel)
{
    void* data = nullptr;
    if (channel.IsNull() || channel.GetUserData(&data) != kFMODOk || data == nullptr)
        return nullptr;
    const uintptr_t bits = reinterpret_cast<uintptr_t>(data);
    // A OneShot holds pointers and is aligned accordingly, so the lowest bit of its address is
    // free to serve as the mark. It must be cleared before the pointer is used.
    if ((bits & 1u) != 0)
        return reinterpret_cast<AudioSource::OneShot*>(bits & ~uintptr_t(1))->source;
    return static_cast<AudioSource*>(data);
}

// ---------------------------------------------------------------------------------------------
// Construction, stored data, consistency

AudioSource::AudioSource(MemLabelId label, ObjectCreationMode mode)
    : AudioBehaviour(label, mode), m_PlayOnAwake(true), m_Volume(1.0f), m_Pitch(1.0f), m_Loop(false), m_Mute(false),
      m_Priority(128), m_DopplerLevel(1.0f), m_MinDistance(1.0f), m_MaxDistance(500.0f), m_Pan(0.0f),
      m_RolloffMode(kRolloffLogarithmic), m_BypassEffects(false), m_ConeInsideAngle(360.0f), m_ConeOutsideAngle(360.0f),
      m_ConeOutsideVolume(1.0f), m_Node(this), m_ScheduledNode(this), m_PendingDelay(0.0), m_DryGroup(nullptr),
      m_WetGroup(nullptr), m_IgnoreListenerVolume(false), m_IgnoreListenerPause(false), m_HasScheduledStartDelay(false),
      m_HasScheduledEndDelay(false), m_VelocityUpdateMode(0), m_LastPosition(0, 0, 0), m_SamplePosition(0),
      m_FilterOnlyDSP(nullptr), m_Paused(true)
{
    ++AudioManager::ms_AudioSourceCount;
    // CheckConsistency puts the same keys into an empty curve, so the defaults here and there have
    // to be changed together.
    m_RolloffCustomCurve.AddKey(KeyframeFloat(0.0f, 1.0f));
    m_RolloffCustomCurve.AddKey(KeyframeFloat(1.0f, 0.0f));
    m_PanLevelCustomCurve.AddKey(KeyframeFloat(0.0f, 1.0f));
    m_SpreadCustomCurve.AddKey(KeyframeFloat(0.0f, 0.0f));
}

AudioSource::~AudioSource()
{
    --AudioManager::ms_AudioSourceCount;
    // No channel may name a freed source to the rolloff callback. The filters are not walked: the
    // game object and its other components may be gone already (the objects of a file are deleted
    // one by one at quit), and releasing the source's groups detaches their units.
    StopChannels(true);
    // The manager must forget the source before its memory goes. At shutdown the manager may be
    // gone first, and then the node unlinks itself.
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveSource(this);
    else
        m_Node.RemoveFromList();
    ReleaseChannelGroups();
    m_Node.RemoveFromList();
    m_ScheduledNode.RemoveFromList();
}

void AudioSource::InitializeClass()
{
    Vorna::GameObject::RegisterMessageHandler(ClassID(AudioSource), kDidAddComponent, &OnSourceDidAddComponent,
                                              kNoMessageParameter);
}

// Leaves the three curves empty on purpose: CheckConsistency at the end fills empty curves with
// the default keys.
void AudioSource::Reset()
{
    Super::Reset();
    m_Pitch = 1.0f;
    m_RolloffMode = kRolloffLogarithmic;
    m_Volume = 1.0f;
    m_Loop = false;
    m_Priority = 128;
    m_Pan = 0.0f;
    m_PlayOnAwake = true;
    m_DopplerLevel = 1.0f;
    m_MinDistance = 1.0f;
    m_MaxDistance = 500.0f;
    m_ConeInsideAngle = m_ConeOutsideAngle = 360.0f;
    m_ConeOutsideVolume = 1.0f;
    for (AnimationCurve* curve : {&m_RolloffCustomCurve, &m_PanLevelCustomCurve, &m_SpreadCustomCurve})
        curve->RemoveKeys(0, curve->GetKeyCount());
    CheckConsistency();
}

// Brings stored data into range before it is used: a volume of 1.7 becomes 1, a priority of 300
// becomes 255, a pitch of -5 becomes -3. It changes fields only and sends nothing to a channel;
// ApplyAllSettings does that.
void AudioSource::CheckConsistency()
{
    Super::CheckConsistency();
    m_Volume = Clamp(m_Volume, 0.0f, 1.0f);
    m_Priority = std::max(0, std::min(255, m_Priority));
    m_Pitch = Clamp(m_Pitch, -3.0f, 3.0f);
    m_DopplerLevel = Clamp(m_DopplerLevel, 0.0f, 5.0f);
    m_MinDistance = std::max(0.0f, m_MinDistance);
    // The minimum has to be settled first, since the maximum is bounded by it.
    m_MaxDistance = std::max(m_MinDistance + 0.000001f, m_MaxDistance);
    if (m_RolloffCustomCurve.GetKeyCount() == 0)
    {
        m_RolloffCustomCurve.AddKey(KeyframeFloat(0.0f, 1.0f));
        m_RolloffCustomCurve.AddKey(KeyframeFloat(1.0f, 0.0f));
    }
    if (m_PanLevelCustomCurve.GetKeyCount() == 0)
        m_PanLevelCustomCurve.AddKey(KeyframeFloat(0.0f, 1.0f));
    if (m_SpreadCustomCurve.GetKeyCount() == 0)
        m_SpreadCustomCurve.AddKey(KeyframeFloat(0.0f, 0.0f));
    for (AnimationCurve* curve : {&m_RolloffCustomCurve, &m_PanLevelCustomCurve, &m_SpreadCustomCurve})
        if (curve->GetKeyCount() == 1)
        {
            // Only single-key curves are limited to 0..1; curves with more keys stay as they are.
            // The key is written in place, so the curve's cache has to be dropped or it could
            // still give the old value.
            curve->GetKey(0).value = Clamp(curve->GetKey(0).value, 0.0f, 1.0f);
            curve->InvalidateCache();
        }
}

// Turns the older rolloff factor and volume limits into a custom curve by sampling the old gain
// formula. The samples use real distances up to m_MaxDistance, and the time axis is scaled at the
// end because CalculateRolloff reads the curve at distance / maximum.
void AudioSource::ConvertLegacyRolloff(float rolloffFactor, float minVolume, float maxVolume)
{
    auto gain = [&](float d) {
        // With a factor of 1, distance 2 gives a divisor of 2 and half the volume. Close to the
        // source the divisor can reach 0 or below (a factor of 2 at distance 0 gives -1); the
        // quotient is then taken as 1.
        const float divisor = (d - 1.0f) * rolloffFactor + 1.0f;
        const float q = divisor > 0.0f ? 1.0f / divisor : 1.0f;
        return Clamp(m_Volume * q, minVolume, maxVolume);
    };
    m_RolloffCustomCurve.RemoveKeys(0, m_RolloffCustomCurve.GetKeyCount());
    m_RolloffCustomCurve.AddKey(KeyframeFloat(0.0f, gain(0.0f)));
    // Doubling the step puts more keys near the source, where the gain changes fastest. For a
    // maximum of 500 the keys lie at 0.1, 0.2, 0.4 and so on to 409.6, plus one at each end.
    for (float t = 0.1f; t < m_MaxDistance; t *= 2.0f)
    {
        KeyframeFloat key(t, gain(t));
        // The slopes are one-sided differences over a tenth of the distance, so a kink where the
        // gain meets a volume limit gets different slopes on its two sides.
        const float h = t / 10.0f;
        key.inSlope = (gain(t) - gain(t - h)) / h;
        key.outSlope = (gain(t + h) - gain(t)) / h;
        m_RolloffCustomCurve.AddKey(key);
    }
    m_RolloffCustomCurve.AddKey(KeyframeFloat(m_MaxDistance, gain(m_MaxDistance)));
    // With a maximum of 0 there is no scale to apply, and the division is skipped.
    if (m_MaxDistance > 0.0f)
        ScaleCurveTime(m_RolloffCustomCurve, 1.0f / m_MaxDistance);
}

// ---------------------------------------------------------------------------------------------
// Groups and settings

void AudioSource::CreateChannelGroups()
{
    AudioManager* manager = GetAudioManagerPtr();
    FMODSystem* system = manager != nullptr ? manager->GetFMODSystem() : nullptr;
    if (system == nullptr)
        return;
    if (m_DryGroup == nullptr)
    {
        const int result = system->CreateChannelGroup("Dry Group", &m_DryGroup);
        LogFailure("Failed to create the source's dry group: ", result);
        if (result != kFMODOk)
            m_DryGroup = nullptr;
    }
    if (m_WetGroup == nullptr)
    {
        const int result = system->CreateChannelGroup("Wet Group", &m_WetGroup);
        LogFailure("Failed to create the source's wet group: ", result);
        if (result != kFMODOk)
            m_WetGroup = nullptr;
    }
    if (m_DryGroup == nullptr || m_WetGroup == nullptr)
        return;
    // Both groups are always added to the same target together, so the parent of the dry group is
    // taken to stand for both.
    FMODChannelGroup* parent = nullptr;
    m_DryGroup->GetParentGroup(&parent);
    // Ignoring the listener volume is done by choice of parent group, so changing the flag means
    // moving both groups, which SetIgnoreListenerVolume gets by calling this method again.
    FMODChannelGroup* target = m_IgnoreListenerVolume ? manager->GetChannelGroupFXIgnoreVolume() : manager->GetChannelGroupFXAll();
    if (target == nullptr || parent == target)
        return;
    LogFailure("Failed to add the source's dry group: ", target->AddGroup(m_DryGroup));
    LogFailure("Failed to add the source's wet group: ", target->AddGroup(m_WetGroup));
}

void AudioSource::ReleaseChannelGroups()
{
    for (FMODChannelGroup** group : {&m_DryGroup, &m_WetGroup})
    {
        if (*group != nullptr)
            LogFailure("Failed to release the source's group: ", (*group)->Release());
        *group = nullptr;
    }
}

void AudioSource::AssignChannelGroup(const FMODChannel& channel)
{
    // The filters hang on the wet group only, so a channel in the dry group bypasses them without
    // any filter being changed.
    FMODChannelGroup* target = m_BypassEffects ? m_DryGroup : m_WetGroup;
    FMODChannelGroup* current = nullptr;
    if (channel.IsNull() || target == nullptr || channel.GetChannelGroup(&current) != kFMODOk || current == target)
        return;
    LogFailure("Failed to set the channel's group: ", channel.SetChannelGroup(target));
}

bool AudioSource::PlaysMovieTrack() const
{
    AudioClip* clip = GetClip();
    return clip != nullptr && clip->IsMovieStream();
}

void AudioSource::ApplyVolume(const FMODChannel& channel, float scale)
{
    channel.SetVolume(m_Volume * scale);
}

// Scales the sound's own default frequency, not the channel's current one, so repeated calls do
// not add up: a 44100 Hz sound at pitch 1.5 is set to 66150 Hz each time. A channel without a
// sound is left alone.
void AudioSource::ApplyPitch(const FMODChannel& channel)
{
    FMODSound* sound = nullptr;
    if (channel.GetCurrentSound(&sound) != kFMODOk || sound == nullptr)
        return;
    float frequency = 0.0f;
    sound->GetDefaults(&frequency, nullptr, nullptr, nullptr);
    channel.SetFrequency(frequency * m_Pitch);
}

void AudioSource::ApplyDistances(const FMODChannel& channel)
{
    channel.Set3DMinMaxDistance(m_MinDistance, m_MaxDistance);
}

// Sends every stored setting to the main channel and the one-shots. Play and PlayOneShot call it
// for new channels, AwakeFromLoad after the fields were loaded. It reaches one-shots only once
// they are in m_OneShots.
void AudioSource::ApplyAllSettings()
{
    // Runs one step over all live channels. The arguments are the channel, its volume scale (1 for
    // the main channel) and whether it is the main channel.
    auto each = [&](auto apply) {
        if (!m_Channel.IsNull())
            apply(m_Channel, 1.0f, true);
        for (OneShot* shot : m_OneShots)
            apply(shot->channel, shot->volumeScale, false);
    };
    each([&](const FMODChannel& c, float, bool) { c.Set3DConeSettings(m_ConeInsideAngle, m_ConeOutsideAngle, m_ConeOutsideVolume); });
    each([&](const FMODChannel& c, float, bool) { AssignChannelGroup(c); });
    each([&](const FMODChannel& c, float, bool) { c.Set3DDopplerLevel(m_DopplerLevel); });
    each([&](const FMODChannel& c, float, bool main) {
        // A main channel without a clip is a script filter being played, and its frequency is left
        // as it is.
        if (!main || GetClip() != nullptr)
            ApplyPitch(c);
    });
    each([&](const FMODChannel& c, float, bool) { c.SetPriority(m_Priority); });
    each([&](const FMODChannel& c, float, bool) { ApplyDistances(c); });
    each([&](const FMODChannel& c, float, bool) { c.SetPan(m_Pan); });
    each([&](const FMODChannel& c, float scale, bool) { ApplyVolume(c, scale); });
    // One-shots are sent loop-off even when the source loops; a looping one-shot would never end
    // and never be removed.
    each([&](const FMODChannel& c, float, bool main) { c.SetMode(main && m_Loop ? kFMODLoopNormal : kFMODLoopOff); });
    each([&](const FMODChannel& c, float, bool) { c.SetMute(m_Mute); });
    AudioClip* clip = GetClip();
    if (clip != nullptr && !m_Channel.IsNull())
        m_Channel.SetMode(clip->Is3D() ? kFMOD3D : kFMOD2D);
}

void AudioSource::SetVolume(float volume)
{
    // A one-shot's volume is the product of both values: source volume 0.5 with scale 0.4 plays at
    // 0.2.
    m_Volume = Clamp(volume, 0.0f, 1.0f);
    if (!m_Channel.IsNull())
        ApplyVolume(m_Channel, 1.0f);
    for (OneShot* shot : m_OneShots)
        ApplyVolume(shot->channel, shot->volumeScale);
}

void AudioSource::SetPitch(float pitch)
{
    // Infinite and NaN pitches are refused before anything is stored, so the old pitch stays in
    // force in the field and on the channels.
    if (std::isinf(pitch))
    {
        WarningStringObject("Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!", GetInstanceID());
        return;
    }
    if (std::isnan(pitch))
    {
        WarningStringObject("Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!", GetInstanceID());
        return;
    }
    // A movie track cannot run backwards or faster than kMaxMoviePitch: -1 becomes 0 and 5 becomes
    // 3.
    m_Pitch = PlaysMovieTrack() ? Clamp(pitch, 0.0f, kMaxMoviePitch) : pitch;
    if (!m_Channel.IsNull() && GetClip() != nullptr)
        ApplyPitch(m_Channel);
    for (OneShot* shot : m_OneShots)
        ApplyPitch(shot->channel);
}

void AudioSource::SetLoop(bool loop)
{
    m_Loop = loop;
    if (!m_Channel.IsNull())
        m_Channel.SetMode(loop ? kFMODLoopNormal : kFMODLoopOff);
    for (OneShot* shot : m_OneShots)
        shot->channel.SetMode(kFMODLoopOff);
}

void AudioSource::SetMute(bool mute)
{
    m_Mute = mute;
    if (!m_Channel.IsNull())
        m_Channel.SetMute(mute);
    for (OneShot* shot : m_OneShots)
        shot->channel.SetMute(mute);
}

void AudioSource::SetPriority(int priority)
{
    m_Priority = std::max(0, std::min(255, priority));
    if (!m_Channel.IsNull())
        m_Channel.SetPriority(m_Priority);
    for (OneShot* shot : m_OneShots)
        shot->channel.SetPriority(m_Priority);
}

void AudioSource::SetDopplerLevel(float level)
{
    m_DopplerLevel = Clamp(level, 0.0f, 5.0f);
    if (!m_Channel.IsNull())
        m_Channel.Set3DDopplerLevel(m_DopplerLevel);
    for (OneShot* shot : m_OneShots)
        shot->channel.Set3DDopplerLevel(m_DopplerLevel);
}

void AudioSource::SetMinDistance(float distance)
{
    m_MinDistance = std::max(0.0f, distance);
    if (!m_Channel.IsNull())
        ApplyDistances(m_Channel);
    for (OneShot* shot : m_OneShots)
        ApplyDistances(shot->channel);
}

void AudioSource::SetMaxDistance(float distance)
{
    // Bounded by the current minimum, so when both distances are raised the minimum has to be set
    // first for it to count here.
    m_MaxDistance = std::max(m_MinDistance, distance);
    if (!m_Channel.IsNull())
        ApplyDistances(m_Channel);
    for (OneShot* shot : m_OneShots)
        ApplyDistances(shot->channel);
}

void AudioSource::SetPan(float pan)
{
    m_Pan = Clamp(pan, -1.0f, 1.0f);
    if (!m_Channel.IsNull())
        m_Channel.SetPan(m_Pan);
    for (OneShot* shot : m_OneShots)
        shot->channel.SetPan(m_Pan);
}

float AudioSource::GetPanLevel() const
{
    // Reads the first key only. For a curve with several keys this is the level at the near end,
    // not the one at the listener's distance.
    return m_PanLevelCustomCurve.GetKeyCount() > 0 ? m_PanLevelCustomCurve.GetKey(0).value : 0.0f;
}

void AudioSource::SetPanLevel(float level)
{
    SetSingleKey(m_PanLevelCustomCurve, Clamp(level, 0.0f, 1.0f));
}

float AudioSource::GetSpread() const
{
    return m_SpreadCustomCurve.GetKeyCount() > 0 ? m_SpreadCustomCurve.GetKey(0).value * 360.0f : 0.0f;
}

void AudioSource::SetSpread(float spread)
{
    // The curve holds spread as a fraction of a full circle: 90 degrees is stored as 0.25, and
    // GetSpread and Update3D multiply by 360 again.
    SetSingleKey(m_SpreadCustomCurve, Clamp(spread, 0.0f, 360.0f) / 360.0f);
}

void AudioSource::SetBypassEffects(bool bypass)
{
    m_BypassEffects = bypass;
    // The main channel may be null here; AssignChannelGroup tests for that itself.
    AssignChannelGroup(m_Channel);
    for (OneShot* shot : m_OneShots)
        AssignChannelGroup(shot->channel);
}

void AudioSource::SetIgnoreListenerVolume(bool ignore)
{
    if (ignore == m_IgnoreListenerVolume)
        return;
    m_IgnoreListenerVolume = ignore;
    // Moves the two groups under the other parent. The channels keep their group and so follow
    // along.
    CreateChannelGroups();
    AssignChannelGroup(m_Channel);
    for (OneShot* shot : m_OneShots)
        AssignChannelGroup(shot->channel);
}

AudioClip* AudioSource::GetClip() const
{
    // Never loads: a clip not in memory is none; an object of another class is none with the error.
    const int id = m_AudioClip.GetInstanceID();
    return Object::IDToPointer(id) != nullptr ? PPtrToObjectOfType<AudioClip>(id) : nullptr;
}

void AudioSource::SetClip(AudioClip* clip)
{
    if (clip == GetClip())
        return;
    // Everything stops before the reference changes, one-shots included. Setting the clip that is
    // already set returns above and interrupts nothing.
    Stop(true);
    m_AudioClip.SetInstanceID(clip != nullptr ? clip->GetInstanceID() : 0);
}

// ---------------------------------------------------------------------------------------------
// Play, one-shots, stop, pause

bool AudioSource::CanPlay() const
{
    Vorna::GameObject* go = GetGameObjectPtr();
    return GetEnabled() && go != nullptr && go->IsActive();
}

Vector3f AudioSource::GetTransformPosition() const
{
    Vorna::GameObject* go = GetGameObjectPtr();
    const Transform* transform = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    // A source without a transform counts as standing at the origin.
    return transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
}

// Resumes a paused main channel, or else starts a new one from the clip or from the first script
// filter. Running one-shots are not touched. Nothing happens when the clip is not ready or the
// audio system is missing.
void AudioSource::Play(double delay)
{
    if (!CanPlay())
    {
        WarningStringObject("Can not play a disabled audio source", GetInstanceID());
        return;
    }
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->GetFMODSystem() == nullptr)
        return;
    CreateChannelGroups();
    AudioClip* clip = GetClip();
    if (clip != nullptr && !clip->IsReadyToPlay())
        return;
    if (!m_Channel.IsNull())
    {
        bool paused = false;
        if (m_Channel.GetPaused(&paused) == kFMODOk && paused)
        {
            ApplyAllSettings();
            // While the manager is paused the channel stays held, unless this source ignores the
            // listener's pause.
            m_Channel.SetPaused(manager->GetPause() && !m_IgnoreListenerPause);
            manager->AddSource(this);
            return;
        }
        // A channel that still plays is replaced; passing false lets the one-shots play on.
        Stop(false);
    }
    if (clip != nullptr)
        m_Channel = clip->CreateChannel(this);
    else
    {
        // Without a clip the first filter may be a script filter: its output is the sound.
        std::vector<FMODDSP*> dsps;
        CollectAudioFilterDSPs(GetGameObject(), dsps, true);
        AudioCustomFilter* scriptFilter = dsps.empty() ? nullptr : GetScriptFilterOfDSP(dsps[0]);
        if (scriptFilter != nullptr)
        {
            scriptFilter->SetPlayingSource(this);
            // Has to be set before ApplyFilters runs below: that method skips this unit, which now
            // is the sound itself and must not also sit in the wet group as a filter.
            m_FilterOnlyDSP = dsps[0];
            LogFailure("Failed to detach a filter: ", m_FilterOnlyDSP->Remove());
            // -1 lets the kit pick a free channel, and true starts it paused, so that nothing is
            // heard before the settings and the position are in place.
            const int result = manager->GetFMODSystem()->PlayDSP(-1, m_FilterOnlyDSP, true, &m_Channel);
            LogFailure("Failed to play the script filter: ", result);
            if (result == kFMODOk)
                LogFailure("Failed to set the channel's mode: ", m_Channel.SetMode(kFMOD3D));
        }
        else
            WarningStringObject(Format("Only custom filters can be played. Please add a custom filter or an audioclip to "
                                       "the audiosource (%s).",
                                       GetGameObjectPtr() != nullptr ? GetGameObject().GetName() : ""),
                                GetInstanceID());
    }
    if (m_Channel.IsNull())
        return;
    ApplyFilters();
    // From here on the rolloff callback can find this source; without user data it would answer
    // with full gain.
    m_Channel.SetUserData(this);
    AssignChannelGroup(m_Channel);
    ApplyAllSettings();
    Update3D(m_Channel);
    if (PlaysMovieTrack())
    {
        m_MovieChannel.channel = m_Channel;
        // The movie playback gets a pointer to a member of this source, not a copy. StopChannels
        // and OnChannelEnded empty that member, so the playback then sees a null channel.
        clip->GetMoviePlayback()->SetAudioChannel(&m_MovieChannel);
    }
    // Starts at the position that SetTime or SetTimeSamples stored while no channel existed. The
    // seek comes before the source is handed to the manager for its start.
    m_Channel.SetPosition(m_SamplePosition, kFMODTimeUnitPCM);
    manager->ScheduleSource(this, delay);
    m_Paused = false;
}

// Plays a clip on a channel of its own, beside the main channel and earlier one-shots. The OneShot
// record belongs to this source and is deleted when the channel ends or is stopped.
void AudioSource::PlayOneShot(AudioClip& clip, float volumeScale)
{
    if (!CanPlay())
    {
        WarningStringObject("Can not play a disabled audio source", GetInstanceID());
        return;
    }
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->GetFMODSystem() == nullptr)
        return;
    CreateChannelGroups();
    OneShot* shot = VORNA_NEW(OneShot, kMemAudio);
    shot->clip = &clip;
    shot->volumeScale = volumeScale;
    shot->source = this;
    shot->channel = clip.CreateChannel(this);
    ApplyFilters();
    if (shot->channel.IsNull())
    {
        VORNA_DELETE(shot, kMemAudio);
        return;
    }
    // The set lowest bit tells ChannelToSource that this is a OneShot and not the source itself.
    shot->channel.SetUserData(reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(shot) | 1u));
    const FMODVector position = ToFMODVector(GetTransformPosition());
    shot->channel.Set3DAttributes(&position, nullptr);
    // Must come before ApplyAllSettings, which finds one-shots through this list; otherwise the
    // new channel would miss its volume, pitch and group.
    m_OneShots.push_back(shot);
    ApplyAllSettings();
    shot->channel.SetPaused(manager->GetPause() && !m_IgnoreListenerPause);
    // A source the listener's pause holds stays in the paused list, or it would never resume.
    if (!m_Node.IsInList())
        manager->AddSource(this);
}

// Takes the units of all loaded filter components out of the kit's chain but keeps the units
// themselves, so ApplyFilters can attach them again. Components that are not loaded are passed
// over.
void AudioSource::DetachFilters()
{
    Vorna::GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return;
    for (int i = 0; i < go->GetComponentCount(); ++i)
    {
        if (!go->GetComponentAtIndexIsLoaded(i))
            continue;
        Vorna::Component& component = go->GetComponentAtIndex(i);
        AudioFilter* filter = dynamic_cast<AudioFilter*>(&component);
        FMODDSP* dsp = filter != nullptr ? filter->GetExistingDSP() : GetScriptFilterDSP(component, false);
        if (dsp != nullptr)
            LogFailure("Failed to detach a filter: ", dsp->Remove());
    }
}

void AudioSource::ForgetFilterOnlyDSP()
{
    if (m_FilterOnlyDSP == nullptr)
        return;
    LogFailure("Failed to detach a filter: ", m_FilterOnlyDSP->Remove());
    // The script filter still names this source as the one playing it. That link is cut before the
    // unit is forgotten, as the unit is the way to find the filter.
    if (AudioCustomFilter* scriptFilter = GetScriptFilterOfDSP(m_FilterOnlyDSP))
        scriptFilter->SetPlayingSource(nullptr);
    m_FilterOnlyDSP = nullptr;
}

// With false, running one-shots survive, and as long as there are any the filters stay attached
// and the source stays registered, since both still serve them.
void AudioSource::Stop(bool stopOneShots)
{
    StopChannels(stopOneShots);
    if (m_OneShots.empty())
    {
        DetachFilters();
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->RemoveSource(this);
        else
            m_Node.RemoveFromList();
    }
}

// The part of Stop that does not walk the game object's components, which is why the destructor
// can use it.
void AudioSource::StopChannels(bool stopOneShots)
{
    m_HasScheduledStartDelay = m_HasScheduledEndDelay = false;
    if (!m_Channel.IsNull())
        m_Channel.Stop();
    m_Channel = FMODChannel();
    // Holds its own copy of the channel handle, so it has to be cleared together with m_Channel.
    m_MovieChannel.channel = FMODChannel();
    ForgetFilterOnlyDSP();
    if (stopOneShots)
    {
        for (OneShot* shot : m_OneShots)
        {
            shot->channel.Stop();
            VORNA_DELETE(shot, kMemAudio);
        }
        m_OneShots.clear();
    }
}

// Releases the record of one ended channel, main or one-shot, and unregisters the source when it
// was the last. A null channel matches a null m_Channel, which UpdateChannels uses to unregister a
// source that has nothing left to play.
void AudioSource::OnChannelEnded(const FMODChannel& channel)
{
    // The argument may be a reference to m_Channel itself. The comparison has to come first, since
    // the reset below then changes the argument too.
    if (channel == m_Channel)
    {
        m_HasScheduledStartDelay = m_HasScheduledEndDelay = false;
        m_Channel.Stop();
        m_Channel = FMODChannel();
        m_MovieChannel.channel = FMODChannel();
        ForgetFilterOnlyDSP();
    }
    else
    {
        for (size_t i = 0; i < m_OneShots.size(); ++i)
            if (m_OneShots[i]->channel == channel)
            {
                m_OneShots[i]->channel.Stop();
                VORNA_DELETE(m_OneShots[i], kMemAudio);
                m_OneShots.erase(m_OneShots.begin() + std::ptrdiff_t(i));
                break;
            }
    }
    if (m_Channel.IsNull() && m_OneShots.empty())
    {
        DetachFilters();
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->RemoveSource(this);
    }
}

// Holds the main channel only. One-shots play on; SetOneShotsPaused is the call for those.
void AudioSource::Pause()
{
    m_Paused = true;
    if (!m_Channel.IsNull())
        m_Channel.SetPaused(true);
}

void AudioSource::SetOneShotsPaused(bool paused)
{
    for (OneShot* shot : m_OneShots)
        shot->channel.SetPaused(paused);
}

bool AudioSource::IsPlayingInternal() const
{
    bool paused = false;
    if (m_Channel.IsNull() || m_Channel.GetPaused(&paused) != kFMODOk)
        return false;
    // A started source counts as playing as long as its channel handle is valid, even while the
    // channel itself is held, for instance by the manager's pause. Only after Pause is the channel
    // asked directly.
    if (!m_Paused)
        return true;
    bool playing = false;
    return m_Channel.IsPlaying(&playing) == kFMODOk && playing && !paused;
}

// The answer given to callers outside, which goes through the reproduction log: when recording it
// is written, on playback the recorded answer replaces the live one. Code in this class uses
// IsPlayingInternal, so its own checks neither add nor consume log entries.
bool AudioSource::IsPlaying() const
{
    const bool playing = IsPlayingInternal();
    if (GetReproductionMode() == kReproductionPlayback && GetReproductionVersion() >= 4)
    {
        std::istream* in = GetReproductionInStream();
        if (in == nullptr)
            return playing;
        if (ReadReproductionTag("Audio_IsPlaying", *in))
        {
            int recorded = 0;
            *in >> recorded;
            return recorded != 0;
        }
        ErrorString("Grabbing Audio.IsPlaying but there are Audio_IsPlaying calls recorded");
        return playing;
    }
    if (std::ostream* out = GetReproductionOutStream())
        *out << "Audio_IsPlaying " << (playing ? 1 : 0) << '\n';
    return playing;
}

// ---------------------------------------------------------------------------------------------
// Positions and scheduling

float AudioSource::GetTime() const
{
    // The live position comes in milliseconds. Without a channel the stored start position is
    // converted: 22050 samples at 44100 Hz give 0.5 seconds, and a clip with no frequency gives 0.
    float time = 0.0f;
    unsigned position = 0;
    if (!m_Channel.IsNull() && m_Channel.GetPosition(&position, kFMODTimeUnitMS) == kFMODOk)
        time = float(position) / 1000.0f;
    else if (AudioClip* clip = GetClip())
        time = clip->GetFrequency() > 0 ? float(m_SamplePosition) / float(clip->GetFrequency()) : 0.0f;
    if (GetReproductionMode() == kReproductionPlayback && GetReproductionVersion() >= 4)
    {
        std::istream* in = GetReproductionInStream();
        if (in != nullptr)
        {
            float recorded = 0.0f;
            // Playback returns the recorded time, so a run repeats even though the real position
            // depends on the mixer's timing.
            if (ReadReproductionTag("Audio_Position", *in) && ReadReproductionFloat(*in, recorded))
                return recorded;
            ErrorString("Grabbing Audio.IsPlaying but there are no realtime calls recorded");
        }
        return time;
    }
    if (std::ostream* out = GetReproductionOutStream())
    {
        *out << "Audio_Position ";
        WriteReproductionFloat(*out, time);
        *out << '\n';
    }
    return time;
}

void AudioSource::SetTime(float seconds)
{
    if (!std::isfinite(seconds))
        return;
    if (!m_Channel.IsNull())
    {
        // The limits keep the value within 32 bits, since converting a negative or too large
        // double to unsigned is undefined. 1.5 seconds become 1500, and negative times become 0.
        m_Channel.SetPosition(unsigned(std::max(0.0, std::min(4294967295.0, double(seconds) * 1000.0))), kFMODTimeUnitMS);
        return;
    }
    AudioClip* clip = GetClip();
    const double samples = clip != nullptr ? double(seconds) * clip->GetFrequency() : 0.0;
    // With no channel the time is kept as samples for the next Play: 1.5 seconds at 44100 Hz are
    // 66150. Without a clip there is no rate to convert with, and the position becomes 0.
    m_SamplePosition = unsigned(std::max(0.0, std::min(4294967295.0, samples)));
}

unsigned AudioSource::GetTimeSamples() const
{
    unsigned position = 0;
    if (!m_Channel.IsNull() && m_Channel.GetPosition(&position, kFMODTimeUnitPCM) == kFMODOk)
        return position;
    return m_SamplePosition;
}

void AudioSource::SetTimeSamples(unsigned samples)
{
    if (!m_Channel.IsNull())
        m_Channel.SetPosition(samples, kFMODTimeUnitPCM);
    else
        m_SamplePosition = samples;
}

namespace
{
// Converts a time in seconds to the mixer's clock: 2.5 seconds at 48000 Hz are 120000 ticks, plus
// the ticks spent in pauses so far. Without a system, or for a time that is not finite, the result
// is 0.
UInt64 ScheduledClock(double time)
{
    AudioManager* manager = GetAudioManagerPtr();
    FMODSystem* system = manager != nullptr ? manager->GetFMODSystem() : nullptr;
    int rate = 0;
    if (system == nullptr || system->GetSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr) != kFMODOk ||
        !std::isfinite(time))
        return 0;
    // The upper bound lies just below 2^64 (about 1.845e19), so the conversion to a 64-bit integer
    // stays defined.
    const double ticks = std::max(0.0, std::min(1.8e19, double(rate) * time));
    return UInt64(ticks) + manager->GetAccumulatedPauseTicks();
}
}

void AudioSource::SetScheduledStartTime(double time)
{
    if (m_Channel.IsNull())
        return;
    // ShiftScheduledTimes moves only delays that are marked this way; the mark is dropped when the
    // channel stops or ends.
    m_HasScheduledStartDelay = true;
    const UInt64 clock = ScheduledClock(time);
    // The kit takes the 64-bit clock as two halves: 2^32 + 5 is passed as high 1 and low 5.
    m_Channel.SetDelay(kFMODDelayDSPClockStart, unsigned(clock >> 32), unsigned(clock));
}

void AudioSource::SetScheduledEndTime(double time)
{
    if (m_Channel.IsNull())
        return;
    m_HasScheduledEndDelay = true;
    const UInt64 clock = ScheduledClock(time);
    m_Channel.SetDelay(kFMODDelayDSPClockEnd, unsigned(clock >> 32), unsigned(clock));
}

// Moves the marked start and end later by the given ticks, reading each delay back from the
// channel, so no copy of the times is kept in the source.
void AudioSource::ShiftScheduledTimes(UInt64 ticks)
{
    const std::pair<bool, int> delays[] = {{m_HasScheduledStartDelay, kFMODDelayDSPClockStart},
                                           {m_HasScheduledEndDelay, kFMODDelayDSPClockEnd}};
    for (const std::pair<bool, int>& delay : delays)
    {
        unsigned high = 0, low = 0;
        if (!delay.first || m_Channel.GetDelay(delay.second, &high, &low) != kFMODOk)
            continue;
        // The halves are joined before adding, so a carry out of the low half reaches the high
        // one.
        const UInt64 clock = (UInt64(high) << 32 | low) + ticks;
        m_Channel.SetDelay(delay.second, unsigned(clock >> 32), unsigned(clock));
    }
}

// Reads the main channel only; one-shots are not part of the data. False means no channel or a
// failed read, and the buffer should then not be used.
bool AudioSource::GetOutputData(float* out, int count, int channel) const
{
    return !m_Channel.IsNull() && m_Channel.GetWaveData(out, count, channel) == kFMODOk;
}

bool AudioSource::GetSpectrumData(float* out, int count, int channel, int window) const
{
    return !m_Channel.IsNull() && m_Channel.GetSpectrum(out, count, channel, window) == kFMODOk;
}

// ---------------------------------------------------------------------------------------------
// Updates, 3D placement, rolloff

void AudioSource::Update()
{
    PROFILER_AUTO(gAudioSourceUpdate, this);
    if (m_VelocityUpdateMode == 0 && GetGameObjectPtr() != nullptr)
        m_VelocityUpdateMode = GetAudioManager().GetVelocityUpdateMode(GetGameObject());
    if (m_VelocityUpdateMode == 2)
        UpdateChannels();
}

void AudioSource::FixedUpdate()
{
    if (m_VelocityUpdateMode == 0 && GetGameObjectPtr() != nullptr)
        m_VelocityUpdateMode = GetAudioManager().GetVelocityUpdateMode(GetGameObject());
    if (m_VelocityUpdateMode == 1)
        UpdateChannels();
}

void AudioSource::UpdateChannels()
{
    if (!CanPlay())
        return;
    // The index advances only past a one-shot that stays; erasing one moves the next into the same
    // place.
    for (size_t i = 0; i < m_OneShots.size();)
    {
        OneShot* shot = m_OneShots[i];
        bool playing = false;
        if (shot->channel.IsPlaying(&playing) == kFMODOk && playing && Update3D(shot->channel))
        {
            ++i;
            continue;
        }
        shot->channel.Stop();
        VORNA_DELETE(shot, kMemAudio);
        m_OneShots.erase(m_OneShots.begin() + std::ptrdiff_t(i));
    }
    if (!m_Channel.IsNull())
    {
        bool paused = false;
        const int result = m_Channel.GetPaused(&paused);
        // The kit makes a handle invalid when its channel has ended or was taken for another
        // sound, so this is how the end of the main channel is noticed.
        if (result == kFMODErrInvalidHandle)
            OnChannelEnded(m_Channel);
        else if (result == kFMODOk && !paused)
            Update3D(m_Channel);
    }
    else if (m_OneShots.empty() && m_Node.IsInList())
        OnChannelEnded(FMODChannel());
}

// Sends position, velocity and the distance-driven levels to one channel. False means the channel
// is null or its handle is no longer valid, and UpdateChannels then removes a one-shot. A missing
// transform gives true, so the sound plays on where it is.
bool AudioSource::Update3D(const FMODChannel& channel)
{
    if (channel.IsNull())
        return false;
    Vorna::GameObject* go = GetGameObjectPtr();
    const Transform* transform = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    if (transform == nullptr)
        return true;
    const Vector3f p = transform->GetPosition();
    Vector3f velocity;
    const Rigidbody* body = dynamic_cast<const Rigidbody*>(go->QueryComponentImplementation(CLASS_Rigidbody));
    if (body != nullptr)
        velocity = body->GetVelocity();
    else
    {
        TimeManager* time = GetTimeManagerPtr();
        // Distance moved times the inverse frame time: 0.1 units at an inverse of 50 are 5 units
        // per second. Without a time manager the velocity is 0.
        velocity = (p - m_LastPosition) * (time != nullptr ? time->GetInvDeltaTime() : 0.0f);
    }
    const FMODVector orientation = ToFMODVector(NormalizeSafe(QuaternionToEuler(transform->GetRotation())));
    if (channel.Set3DConeOrientation(&orientation) == kFMODErrInvalidHandle)
        return false;
    const FMODVector position = ToFMODVector(p), speed = ToFMODVector(velocity);
    channel.Set3DAttributes(&position, &speed);
    AudioManager* manager = GetAudioManagerPtr();
    if (AudioListener* listener = manager != nullptr ? manager->GetListener() : nullptr)
    {
        const float d = Magnitude(p - listener->GetPosition());
        channel.Set3DPanLevel(EvaluateDistanceCurve(m_PanLevelCustomCurve, d, m_MaxDistance));
        if (GetClip() != nullptr)
            channel.Set3DSpread(EvaluateDistanceCurve(m_SpreadCustomCurve, d, m_MaxDistance) * 360.0f);
        AudioLowPassFilter* lowPass = go->QueryComponent<AudioLowPassFilter>();
        // A curve with a single key does not vary with distance, so the filter keeps the cutoff it
        // was given.
        if (lowPass != nullptr && lowPass->GetCustomLowpassLevelCurve().GetKeyCount() > 1)
        {
            const float level = EvaluateDistanceCurve(lowPass->GetCustomLowpassLevelCurve(), d, m_MaxDistance);
            // Level 0 leaves the filter open at 22000 Hz, 0.5 gives 11005 Hz and 1 closes it to 10
            // Hz.
            lowPass->SetCutoffFrequency(22000.0f - 21990.0f * level);
            lowPass->Update();
        }
    }
    m_LastPosition = p;
    return true;
}

// Gives the gain from 0 to 1 at a distance from the listener. It reads the fields each time, so a
// changed mode or distance counts from the next call of the kit's callback.
float AudioSource::CalculateRolloff(float distance) const
{
    const float minDistance = m_MinDistance, maxDistance = m_MaxDistance;
    float gain = 1.0f;
    switch (m_RolloffMode)
    {
    case kRolloffLogarithmic:
    {
        AudioManager* manager = GetAudioManagerPtr();
        const float scale = manager != nullptr ? manager->GetRolloffScale() : 1.0f;
        // The scale stretches only the part beyond the minimum distance. With minimum 1 and scale
        // 2, distance 4 counts as 7 and the gain falls from 1/4 to 1/7.
        if (minDistance < distance && scale != 1.0f)
            distance = minDistance + scale * (distance - minDistance);
        // Inside the minimum distance the quotient exceeds 1 and is cut to full gain at the end.
        gain = minDistance / std::max(distance, kMinimumRolloffDistance);
        break;
    }
    case kRolloffLinear:
    {
        const float range = maxDistance - minDistance;
        // Minimum 10 and maximum 110 give 0.5 at distance 60. When the two distances meet there is
        // no slope to follow, and the gain is 1.
        gain = range <= 0.0f ? 1.0f : (maxDistance - distance) / range;
        break;
    }
    case kRolloffCustom:
        gain = maxDistance <= 0.0f ? 1.0f : m_RolloffCustomCurve.EvaluateWithoutCache(distance / maxDistance);
        break;
    default:
        break;
    }
    // The test comes before Clamp, which would turn a NaN into full gain; a result that is not
    // finite gives silence instead.
    return std::isfinite(gain) ? Clamp(gain, 0.0f, 1.0f) : 0.0f;
}

float AudioSource::RolloffCallback(FMODChannel channel, float distance)
{
    const AudioSource* source = ChannelToSource(channel);
    return source != nullptr ? source->CalculateRolloff(distance) : 1.0f;
}

// Rebuilds the filter chain on the wet group in the order in which the units are collected. Needs
// the group, so CreateChannelGroups has to run first; without it nothing is attached.
void AudioSource::ApplyFilters()
{
    Vorna::GameObject* go = GetGameObjectPtr();
    if (m_WetGroup == nullptr || go == nullptr)
        return;
    std::vector<FMODDSP*> dsps;
    CollectAudioFilterDSPs(*go, dsps, true);
    for (FMODDSP* dsp : dsps)
    {
        if (dsp == m_FilterOnlyDSP)
            continue;
        // A unit may still be attached from an earlier call, so it is taken out before it is added
        // again.
        LogFailure("Failed to detach a filter: ", dsp->Remove());
        LogFailure("Failed to add a filter: ", m_WetGroup->AddDSP(dsp));
    }
}

// ---------------------------------------------------------------------------------------------
// Life cycle

void AudioSource::AwakeFromLoad(AwakeFromLoadMode mode)
{
    const bool active = IsActive();
    if (active)
        CreateChannelGroups();
    ApplyAllSettings();
    // Starts the movement at the present place. Left at the origin, a source at x = 100 would seem
    // to have jumped 100 units, and an inverse frame time of 50 would make that 5000 units per
    // second.
    if (active && (int(mode) & (1 | 4 | 8)) != 0)
        m_LastPosition = GetTransformPosition();
    Super::AwakeFromLoad(mode);
}

void AudioSource::AddToManager()
{
    // The test for playing keeps a source that already plays from being started over when it is
    // added again.
    if (m_PlayOnAwake && IsWorldPlaying() && !IsPlayingInternal() && IsActive() && GetEnabled())
        Play(0.0);
}

void AudioSource::RemoveFromManager()
{
    Stop(true);
}

void AudioSource::Deactivate(Vorna::DeactivateOperation operation)
{
    // This operation leaves the channel groups in place and skips the base class as well.
    if (operation == Vorna::kDeprecatedDeactivateToggleForLevelLoad)
        return;
    Super::Deactivate(operation);
    ReleaseChannelGroups();
}

// Takes down everything that lives in the kit: first the channels, then the filters' units, then
// the groups they were attached to. The component's own data stays, and CreateChannelGroups makes
// new groups when they are next needed.
void AudioSource::Cleanup()
{
    Stop(true);
    if (Vorna::GameObject* go = GetGameObjectPtr())
        for (int i = 0; i < go->GetComponentCount(); ++i)
            if (go->GetComponentAtIndexIsLoaded(i))
            {
                if (AudioFilter* filter = dynamic_cast<AudioFilter*>(&go->GetComponentAtIndex(i)))
                    filter->Cleanup();
                else
                    CleanupScriptFilter(go->GetComponentAtIndex(i));
            }
    ReleaseChannelGroups();
}

// ---------------------------------------------------------------------------------------------
// Registration

void RegisterAudioComponentClasses()
{
    // The two base classes are registered with just an ID and a callback; the component classes
    // below also get their transfer slots.
    const std::pair<int, ClassCallback*> bases[] = {{CLASS_AudioBehaviour, &AudioBehaviour::RegisterClass},
                                                    {CLASS_AudioFilter, &AudioFilter::RegisterClass}};
    for (const std::pair<int, ClassCallback*>& base : bases)
    {
        ClassRegistrationEntry entry;
        entry.classID = base.first;
        entry.registerClass = base.second;
        SetClassRegistration(entry);
    }
    // The listener and the source pass an InitializeClass as well; the source's one registers its
    // handler for added components.
    SetClassRegistrationWithTransferSlots<AudioListener>(&AudioListener::InitializeClass);
    SetClassRegistrationWithTransferSlots<AudioLowPassFilter>();
    SetClassRegistrationWithTransferSlots<AudioHighPassFilter>();
    SetClassRegistrationWithTransferSlots<AudioEchoFilter>();
    SetClassRegistrationWithTransferSlots<AudioChorusFilter>();
    SetClassRegistrationWithTransferSlots<AudioDistortionFilter>();
    SetClassRegistrationWithTransferSlots<AudioReverbFilter>();
    SetClassRegistrationWithTransferSlots<AudioReverbZone>();
    SetClassRegistrationWithTransferSlots<AudioSource>(&AudioSource::InitializeClass);
    // The present services are read, changed in one entry and written back, so entries set
    // elsewhere are kept.
    MovieAudioServices services = GetMovieAudioServices();
    services.pauseSource = &PauseMovieSource;
    SetMovieAudioServices(services);
}

#pragma once
// AudioSource (class 82): plays an audio clip in the scene. It owns one main channel and any
// number of one-shot channels, a dry and a wet channel group (the game object's filters sit in
// the wet one), optional delayed or scheduled starts and ends, and 3D placement whose distance
// attenuation the kit asks of it through the rolloff callback. The manager keeps it in its
// active or manager-paused list while it holds channels, and in its scheduled list until a
// pending play starts. Main thread, except the rolloff callback (any kit thread, read only).
#include <vector>
#include "Platform/FMOD/FMODChannel.h"
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Graphics/MovieAudio.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/LinkedList.h"

class AudioClip;
class AudioSource;
class FMODChannelGroup;
class FMODDSP;

struct AudioSourceNode : ListNode
{
    explicit AudioSourceNode(AudioSource* owner) : source(owner) {}
    AudioSource* source;
};

// The kit channel of a movie's sound track, as the movie playback sees it.
class AudioSourceMovieChannel : public MovieAudioChannel
{
public:
    bool IsPlaying() const override;
    void SetPaused(bool paused) override { channel.SetPaused(paused); }
    void* GetUserData() const override;
    unsigned GetMode() const override;
    void SetMode(unsigned mode) override { channel.SetMode(mode); }
    FMODChannel channel;
};

class AudioSource : public AudioBehaviour
{
    REGISTER_DERIVED_CLASS(AudioSource, AudioBehaviour)
public:
    enum RolloffMode { kRolloffLogarithmic = 0, kRolloffLinear = 1, kRolloffCustom = 2 };
    struct OneShot
    {
        FMODChannel channel;
        AudioClip* clip;
        float volumeScale;
        AudioSource* source;
    };

    AudioSource(MemLabelId label, ObjectCreationMode mode);
    ~AudioSource() override;

    // Version 3; version 2 curves are in distance units, version 1 has the legacy rolloff.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    static void InitializeClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(Vorna::DeactivateOperation operation) override;
    void Update() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // delay 0: now; < 0: after -delay seconds; > 0: at that DSP time.
    void Play(double delay = 0.0);
    void PlayOneShot(AudioClip& clip, float volumeScale);
    void Stop(bool stopOneShots);
    void Pause();
    bool IsPlayingInternal() const;
    // IsPlayingInternal through the reproduction log ("Audio_IsPlaying ").
    bool IsPlaying() const;

    float GetVolume() const { return m_Volume; }
    void SetVolume(float volume);
    float GetPitch() const { return m_Pitch; }
    void SetPitch(float pitch);
    bool GetLoop() const { return m_Loop; }
    void SetLoop(bool loop);
    bool GetMute() const { return m_Mute; }
    void SetMute(bool mute);
    int GetPriority() const { return m_Priority; }
    void SetPriority(int priority);
    float GetDopplerLevel() const { return m_DopplerLevel; }
    void SetDopplerLevel(float level);
    float GetMinDistance() const { return m_MinDistance; }
    void SetMinDistance(float distance);
    float GetMaxDistance() const { return m_MaxDistance; }
    void SetMaxDistance(float distance);
    float GetPan() const { return m_Pan; }
    void SetPan(float pan);
    float GetPanLevel() const;
    void SetPanLevel(float level);
    float GetSpread() const;
    void SetSpread(float spread);
    bool GetBypassEffects() const { return m_BypassEffects; }
    void SetBypassEffects(bool bypass);
    bool GetIgnoreListenerVolume() const { return m_IgnoreListenerVolume; }
    void SetIgnoreListenerVolume(bool ignore);
    bool GetIgnoreListenerPause() const { return m_IgnoreListenerPause; }
    void SetIgnoreListenerPause(bool ignore) { m_IgnoreListenerPause = ignore; }
    bool GetPlayOnAwake() const { return m_PlayOnAwake; }
    void SetPlayOnAwake(bool play) { m_PlayOnAwake = play; }
    int GetRolloffMode() const { return m_RolloffMode; }
    void SetRolloffMode(int mode) { m_RolloffMode = mode; }
    int GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }
    void SetVelocityUpdateMode(int mode) { m_VelocityUpdateMode = mode; }
    AudioClip* GetClip() const;
    void SetClip(AudioClip* clip);
    AnimationCurve& GetRolloffCurve() { return m_RolloffCustomCurve; }
    AnimationCurve& GetPanLevelCurve() { return m_PanLevelCustomCurve; }
    AnimationCurve& GetSpreadCurve() { return m_SpreadCustomCurve; }

    float GetTime() const;
    void SetTime(float seconds);
    unsigned GetTimeSamples() const;
    void SetTimeSamples(unsigned samples);
    void SetScheduledStartTime(double time);
    void SetScheduledEndTime(double time);
    // Moves the set scheduled start and end by ticks (the manager resumes).
    void ShiftScheduledTimes(UInt64 ticks);
    bool HasScheduledStartOrEnd() const { return m_HasScheduledStartDelay || m_HasScheduledEndDelay; }
    bool HasScheduledStart() const { return m_HasScheduledStartDelay; }
    void MarkScheduledStart() { m_HasScheduledStartDelay = true; }
    // Nothing written (false) without a main channel.
    bool GetOutputData(float* out, int count, int channel) const;
    bool GetSpectrumData(float* out, int count, int channel, int window) const;

    // The manager's side.
    const FMODChannel& GetChannel() const { return m_Channel; }
    bool GetPausedFlag() const { return m_Paused; }
    double GetPendingDelay() const { return m_PendingDelay; }
    void SetPendingDelay(double delay) { m_PendingDelay = delay; }
    AudioSourceNode& GetNode() { return m_Node; }
    AudioSourceNode& GetScheduledNode() { return m_ScheduledNode; }
    // Pauses (paused) or resumes every one-shot channel.
    void SetOneShotsPaused(bool paused);
    size_t GetOneShotCount() const { return m_OneShots.size(); }
    // Stops everything and releases the groups (the audio system closes).
    void Cleanup();
    // The channel ended: forget it (main) or its one-shot record; leave the manager when idle.
    void OnChannelEnded(const FMODChannel& channel);
    // The gain of the source's rolloff at distance (0..1).
    float CalculateRolloff(float distance) const;
    // The kit's 3D rolloff callback: the source of the channel's user data, else 1.
    static float RolloffCallback(FMODChannel channel, float distance);
    // Converts version-1 rolloff (factor and volume range) to the custom curve.
    void ConvertLegacyRolloff(float rolloffFactor, float minVolume, float maxVolume);

    // Moves the DSPs of the game object's filters into the wet group, in component order.
    void ApplyFilters();

private:
    void CreateChannelGroups();
    void ReleaseChannelGroups();
    void AssignChannelGroup(const FMODChannel& channel);
    void ApplyAllSettings();
    void UpdateChannels();
    bool Update3D(const FMODChannel& channel);
    bool CanPlay() const;
    void DetachFilters();
    // Stops the channels (and the one-shots when asked) without touching the game object.
    void StopChannels(bool stopOneShots);
    void ForgetFilterOnlyDSP();
    void ApplyVolume(const FMODChannel& channel, float scale);
    void ApplyPitch(const FMODChannel& channel);
    void ApplyDistances(const FMODChannel& channel);
    bool PlaysMovieTrack() const;
    Vector3f GetTransformPosition() const;

    // Stored.
    PPtr<AudioClip> m_AudioClip;
    bool m_PlayOnAwake;
    float m_Volume;
    float m_Pitch;
    bool m_Loop;
    bool m_Mute;
    int m_Priority;
    float m_DopplerLevel;
    float m_MinDistance;
    float m_MaxDistance;
    float m_Pan;
    int m_RolloffMode;
    bool m_BypassEffects;
    AnimationCurve m_RolloffCustomCurve;
    AnimationCurve m_PanLevelCustomCurve;
    AnimationCurve m_SpreadCustomCurve;

    // Run time.
    float m_ConeInsideAngle, m_ConeOutsideAngle, m_ConeOutsideVolume;
    std::vector<OneShot*, stl_allocator<OneShot*, kMemAudioId> > m_OneShots;
    AudioSourceNode m_Node;
    FMODChannel m_Channel;
    AudioSourceNode m_ScheduledNode;
    double m_PendingDelay;
    FMODChannelGroup* m_DryGroup;
    FMODChannelGroup* m_WetGroup;
    bool m_IgnoreListenerVolume;
    bool m_IgnoreListenerPause;
    bool m_HasScheduledStartDelay, m_HasScheduledEndDelay;
    int m_VelocityUpdateMode;
    Vector3f m_LastPosition;
    unsigned m_SamplePosition;
    AudioSourceMovieChannel m_MovieChannel;
    FMODDSP* m_FilterOnlyDSP;
    bool m_Paused;
};

template<class TransferFunction>
void AudioSource::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_AudioClip, "m_audioClip");
    if (transfer.IsOldVersion(1))
    {
        float minVolume = 0.0f, maxVolume = 1.0f, rolloffFactor = 0.1f;
        transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake", 2048);
        transfer.Transfer(m_Volume, "m_Volume");
        transfer.Transfer(m_Pitch, "m_Pitch");
        transfer.Transfer(minVolume, "m_MinVolume");
        transfer.Transfer(maxVolume, "m_MaxVolume");
        transfer.Transfer(rolloffFactor, "m_RolloffFactor");
        transfer.Transfer(m_Loop, "Loop");
        ConvertLegacyRolloff(rolloffFactor, minVolume, maxVolume);
        m_RolloffMode = kRolloffCustom;
        return;
    }
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake", 2048);
    transfer.Align();
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    transfer.Transfer(m_Loop, "Loop");
    transfer.Transfer(m_Mute, "Mute");
    transfer.Align();
    transfer.Transfer(m_Priority, "Priority");
    transfer.Transfer(m_DopplerLevel, "DopplerLevel");
    transfer.Transfer(m_MinDistance, "MinDistance");
    transfer.Transfer(m_MaxDistance, "MaxDistance");
    transfer.Transfer(m_Pan, "Pan2D");
    transfer.Transfer(m_RolloffMode, "rolloffMode");
    transfer.Transfer(m_BypassEffects, "BypassEffects");
    transfer.Align();
    transfer.Transfer(m_RolloffCustomCurve, "rolloffCustomCurve");
    transfer.Transfer(m_PanLevelCustomCurve, "panLevelCustomCurve");
    transfer.Transfer(m_SpreadCustomCurve, "spreadCustomCurve");
    if (transfer.IsOldVersion(2) && m_MaxDistance > 0.0f)
    {
        // Distance-unit curve times become fractions of the maximum distance.
        const float scale = 1.0f / m_MaxDistance;
        ScaleCurveTime(m_RolloffCustomCurve, scale);
        ScaleCurveTime(m_PanLevelCustomCurve, scale);
        ScaleCurveTime(m_SpreadCustomCurve, scale);
    }
}

// The source a channel's user data names: the source itself, or a one-shot record (lowest bit
// set); null for none.
AudioSource* ChannelToSource(const FMODChannel& channel);

// Registers AudioListener (81), AudioSource (82), the six filters (164-166, 168-170), the reverb
// zone (167) and the bases (180, 181) in place of their placeholders, and installs the movie's
// source pause.
void RegisterAudioComponentClasses();

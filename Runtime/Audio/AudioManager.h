#pragma once
// AudioManager: the global manager of audio (class 11, context slot 3). It owns the sound
// kit's system object, the project's audio settings, the kit's start-up with its fallbacks
// (no sound without a driver, stereo when the speaker mode is refused, the WAV writer while a
// reproduction log runs), the channel groups "MainMix", "IgnoreMix" and "Preview" beside the
// kit's master group, the global pause with its DSP-clock bookkeeping, the frame and
// fixed-step updates, the microphones and the script buffers. Main thread unless stated.
#include <map>
#include <vector>
#include "Platform/FMOD/FMODSystem.h"
#include "Runtime/Audio/ScriptBuffers.h"
#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/Scripting/ScriptingAudioServices.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Utilities/EngineString.h"
#include "Runtime/Utilities/LinkedList.h"

class AudioClip;
class AudioListener;
class AudioReverbZone;
class AudioSource;
namespace Vorna { class GameObject; }
class WWW;

// What the download file callbacks get in place of a file name: the request, and whether the
// clip streams it (then the file cannot seek).
struct AudioWWWSource
{
    WWW* download;
    bool downloadStream;
};
// The kit's user file callbacks over a download's partial body: open answers 54 until bytes
// arrived and the progress is positive (the total is estimated as bytes / progress), read
// answers 54 while the data at the position is missing.
struct AudioWWWFileCallbacks
{
    FMODFileOpenCallback open;
    FMODFileCloseCallback close;
    FMODFileReadCallback read;
    FMODFileSeekCallback seek;
};
AudioWWWFileCallbacks GetAudioWWWFileCallbacks();

class AudioManager : public GlobalGameManager, public ScriptAudioManager
{
    REGISTER_DERIVED_CLASS(AudioManager, GlobalGameManager)
public:
    enum { kVoiceCount = 100, kPCMReaderBufferSamples = 4096, kSettingsMetaFlags = 2048 };

    AudioManager(MemLabelId label, ObjectCreationMode mode);
    ~AudioManager() override;

    // "m_Volume", "Rolloff Scale", "m_SpeedOfSound", "Doppler Factor", "Default Speaker Mode",
    // "m_DSPBufferSize", in this order after the manager's base.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // Starts the kit when there is none, restarts it for a changed speaker mode, applies volume
    // and 3D settings.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    bool InitializeAudioSystem();
    // Releases groups and sounds and closes the kit; the system object stays for set-up calls.
    void CloseAudioSystem();
    void RestartWithNewSettings();
    void Update();
    void FixedUpdate();

    // ScriptAudioManager.
    FMODSystem* GetFMODSystem() override { return m_FMODSystem != nullptr && m_FMODSystem->IsInitialized() ? m_FMODSystem : nullptr; }
    float GetVolume() const override { return m_CurrentVolume; }
    void SetVolume(float volume) override;
    bool GetPause() const override { return m_IsPaused; }
    void SetPause(bool pause) override;
    int GetSpeakerMode() const override { return m_SpeakerMode; }
    void SetSpeakerModeSetting(int mode) override { m_SpeakerMode = mode; }
    int GetActiveSpeakerMode() const override { return m_ActiveSpeakerMode; }
    int GetDriverSpeakerMode() const override { return m_DriverSpeakerMode; }
    double GetDSPTime() const override;
    void CloseAudio() override { CloseAudioSystem(); }
    void RestartAudio() override { RestartWithNewSettings(); }
    int GetMicrophoneDeviceIndex(const EngineString& name) override { return GetMicrophoneDeviceIDFromName(name); }
    Object* StartRecording(int device, bool loop, int lengthSeconds, int frequency) override;
    void EndRecording(int device) override { EndRecord(device); }
    bool IsRecording(int device) override;
    std::vector<EngineString> GetRecordDeviceNames() override { return GetRecordDevices(); }

    // Stores the requested mode; restarts when it differs from the mode in use.
    void SetSpeakerMode(int mode);
    // The system object even while closed (null before the first start-up).
    FMODSystem* GetFMODSystemObject() const { return m_FMODSystem; }
    FMODChannelGroup* GetChannelGroupFXAll() const { return m_ChannelGroupFXAll; }
    FMODChannelGroup* GetChannelGroupFXIgnoreVolume() const { return m_ChannelGroupFXIgnoreVolume; }
    FMODChannelGroup* GetChannelGroupPreview() const { return m_ChannelGroupPreview; }
    FMODChannelGroup* GetMasterGroup() const { return m_MasterGroup; }
    float GetVolumeSetting() const { return m_Volume; }
    float GetRolloffScale() const { return m_RolloffScale; }
    float GetDopplerFactor() const { return m_DopplerFactor; }
    float GetSpeedOfSound() const { return m_SpeedOfSound; }
    int GetDSPBufferSizeSetting() const { return m_DSPBufferSize; }

    // True for 0; else the kit's text and code become the last error and message + text is logged.
    bool ValidateFMODResult(int result, const char* message);
    const EngineString& GetLastError() const { return m_LastErrorString; }
    int GetLastErrorCode() const { return m_LastErrorCode; }

    // Sound creation for clips (any thread: the last error is kept under its own lock).
    // nameOrData: a UTF-8 path, or the data for the memory and user modes.
    FMODSound* CreateFMODSound(const void* nameOrData, FMODCreateSoundExInfo exInfo, unsigned mode);
    FMODSound* CreateFMODSoundFromWWW(WWW* download, bool threeD, int type, int format, int channels, int frequency,
                                      bool stream);
    FMODSound* CreateFMODSoundFromMovie(AudioClip* clip, bool threeD);
    FMODChannel PlaySound(FMODSound* sound, bool paused);
    void SetListenerAttributes(const FMODVector& position, const FMODVector& velocity, const FMODVector& forward,
                               const FMODVector& up);

    // The DSP clock at which a source scheduled with the delay starts: d > 0 absolute DSP time
    // (shifted by the ticks spent paused), d < 0 relative to now; 0 for d = 0.
    UInt64 GetScheduledStartClock(double delay) const;
    UInt64 GetAccumulatedPauseTicks() const { return m_AccumulatedPauseTicks; }

    // Microphones (nothing without a system or without the user's authorisation).
    std::vector<EngineString> GetRecordDevices();
    int GetMicrophoneDeviceIDFromName(const EngineString& name);
    // The instance ID of the new clip "Microphone", 0 on failure.
    int StartRecord(int device, bool loop, int lengthSeconds, int frequency);
    void EndRecord(int device);
    unsigned GetRecordPosition(int device);
    void GetDeviceCaps(int device, int* minFrequency, int* maxFrequency);

    // The component lists. Adding moves the node to the end of the list (from wherever it is).
    void AddSource(AudioSource* source);
    // Out of the active, manager-paused and scheduled lists.
    void RemoveSource(AudioSource* source);
    // Waits for the next Update to start (delay as AudioSource::Play takes it).
    void ScheduleSource(AudioSource* source, double delay);
    void AddListener(AudioListener* listener);
    void AddReverbZone(AudioReverbZone* zone);
    // The first listener, or null.
    AudioListener* GetListener() const;
    // Starts the scheduled sources: their start delays, pause states, the active list.
    void ProcessScheduledSources();
    // 1 (fixed step) when the game object or an ancestor has a rigid body, else 2 (frame).
    int GetVelocityUpdateMode(Vorna::GameObject& go) const;
    int GetActiveSourceCount() const;
    int GetManagerPausedSourceCount() const;

    ScriptBuffers* GetScriptBuffers() const { return m_ScriptBuffers; }
    // The 57 audio words of the profiler's frame record; nothing written without a system.
    void GetProfilerData(UInt32 (&words)[57]);

    // Live clip and source counts (raised by their constructors, lowered by their destructors).
    static int ms_AudioClipCount;
    static int ms_AudioSourceCount;

private:
    bool StartAudioSystem();
    bool InitNormal();
    bool InitReproduction();
    FMODSound* CreateRecordSound(int device, int lengthSeconds, int frequency);
    void StoreError(int result);
    void FillRecordDevices(std::vector<EngineString>* names);

    float m_Volume;
    float m_RolloffScale;
    float m_SpeedOfSound;
    float m_DopplerFactor;
    int m_SpeakerMode;
    int m_DSPBufferSize;

    float m_CurrentVolume;
    bool m_IsPaused;
    List m_Sources;
    List m_PausedSources;
    List m_Listeners;
    List m_ScheduledSources;
    List m_ReverbZones;
    std::map<EngineString, int> m_MicrophoneDevices;
    FMODSystem* m_FMODSystem;
    FMODChannelGroup* m_ChannelGroupFXAll;
    FMODChannelGroup* m_MasterGroup;
    FMODChannelGroup* m_ChannelGroupFXIgnoreVolume;
    FMODChannelGroup* m_ChannelGroupPreview;
    int m_ActiveSpeakerMode;
    int m_DriverCaps;
    int m_DriverSpeakerMode;
    EngineString m_LastErrorString;
    int m_LastErrorCode;
    ScriptBuffers* m_ScriptBuffers;
    UInt64 m_AccumulatedPauseTicks;
    UInt64 m_PauseStartTicks;
};

template<class TransferFunction>
void AudioManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Read into copies: a block cut short keeps the values the manager had.
    float volume = m_Volume, rolloffScale = m_RolloffScale, speedOfSound = m_SpeedOfSound, dopplerFactor = m_DopplerFactor;
    int speakerMode = m_SpeakerMode, dspBufferSize = m_DSPBufferSize;
    transfer.Transfer(volume, "m_Volume", int(kSettingsMetaFlags));
    transfer.Transfer(rolloffScale, "Rolloff Scale");
    transfer.Transfer(speedOfSound, "m_SpeedOfSound");
    transfer.Transfer(dopplerFactor, "Doppler Factor");
    transfer.Transfer(speakerMode, "Default Speaker Mode");
    transfer.Transfer(dspBufferSize, "m_DSPBufferSize");
    if (TransferReadCutShort(transfer, 0))
        return;
    m_Volume = volume;
    m_RolloffScale = rolloffScale;
    m_SpeedOfSound = speedOfSound;
    m_DopplerFactor = dopplerFactor;
    m_SpeakerMode = speakerMode;
    m_DSPBufferSize = dspBufferSize;
}

// The manager of context slot 3; null while none (or a placeholder) is loaded.
AudioManager* GetAudioManagerPtr();
AudioManager& GetAudioManager();
// Puts AudioManager in place of its placeholder (before the class registry is built).
void RegisterAudioManagerClass();
// The seams the audio manager fills: the scripts' audio services and the frame loop's audio
// steps (the shell's pause and the profiler's words are installed by the player with the two
// functions below).
void InstallAudioManagerServices();
// AudioManager::SetPause on the loaded manager (the shell's pause when the window loses focus).
void SetAudioManagerPause(bool pause);
// AudioManager::GetProfilerData of the loaded manager; nothing without one.
void GetAudioManagerProfilerData(UInt32 (&words)[57]);

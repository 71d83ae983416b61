#pragma once
// FMODSystem: the sound kit's system object, our own software mixer. It owns the voices
// (FMODChannel handles), the channel groups, the DSPs and the output: the sound device
// (SDL2 audio), no sound, or the non-real-time WAV writer that mixes inside Update. The DSP
// clock counts mixed frames at the software-format rate. A system is created, set up
// (output, format, buffers: only while closed), initialised, updated once per frame, and
// closed (it may be initialised again) or released. Calls on a system that is not
// initialised answer 79; no call crashes on a closed system or a stale handle.
// Every call locks the system (a recursive lock: callbacks run under it and may call back).
#include <mutex>
#include "Platform/FMOD/FMODChannel.h"
#include "Platform/FMOD/FMODChannelGroup.h"
#include "Platform/FMOD/FMODDSP.h"
#include "Platform/FMOD/FMODReverb.h"
#include "Platform/FMOD/FMODSound.h"
#include "Platform/FMOD/FMODTypes.h"

class FMODOutput;
struct FMODVoice;
struct FMODRecording;

// The kit's global calls: the allocator all of its memory comes from (null callbacks: the
// engine allocator under kMemFMOD) and its memory statistics.
int FMODMemoryInitialize(void* pool, int poolLength, FMODMemoryAllocCallback alloc,
                         FMODMemoryReallocCallback realloc, FMODMemoryFreeCallback free, unsigned typeMask);
int FMODMemoryGetStats(int* currentAllocated, int* maxAllocated, bool blocking);
int FMODDebugSetLevel(unsigned level);
int FMODSystemCreate(FMODSystem** system);
void* FMODAllocate(unsigned size);
void FMODFree(void* pointer);

// Test hooks of the device layer: a fixed output driver count, refused speaker modes,
// injected failures and fake recording drivers (which record a ramp). Null defaults: the
// sound device's own answers.
struct FMODFakeRecordDriver
{
    const char* name;
    int caps;  // FMODCaps format bits
    int minFrequency, maxFrequency;
};
struct FMODDeviceHooks
{
    int outputDriverCount = -1;            // -1: ask the device layer
    unsigned refusedSpeakerModes = 0;      // bit per speaker mode that setSpeakerMode refuses (80)
    int createChannelGroupResult = 0;      // non-zero: createChannelGroup answers it
    const FMODFakeRecordDriver* recordDrivers = nullptr;  // replaces the device's capture devices
    int recordDriverCount = 0;
};
void SetFMODDeviceHooks(const FMODDeviceHooks& hooks);
const FMODDeviceHooks& GetFMODDeviceHooks();

class FMODSystem
{
public:
    FMODSystem();
    virtual ~FMODSystem();

    // Set-up while closed.
    int SetOutput(int outputType);
    int GetOutput(int* outputType) const;
    int GetNumDrivers(int* count);
    int GetDriver(int* driver) const;
    int SetDriver(int driver);
    // Caps bits, the output rate it prefers (may be null) and the speaker mode of its control panel.
    int GetDriverCaps(int driver, int* caps, int* minFrequency, int* maxFrequency, int* controlPanelSpeakerMode);
    int SetSpeakerMode(int speakerMode);
    int GetSpeakerMode(int* speakerMode) const;
    // Any pointer may be null.
    virtual int GetSoftwareFormat(int* sampleRate, int* format, int* outputChannels, int* inputChannels,
                                  int* resampler);
    // outputChannels 0: the speaker mode's count. Only while closed.
    virtual int SetSoftwareFormat(int sampleRate, int format, int outputChannels, int inputChannels, int resampler);
    virtual int GetDSPBufferSize(unsigned* length, int* count);
    // Only while closed; the length is rounded to a multiple of 64 (at least 64, at most 16384).
    virtual int SetDSPBufferSize(unsigned length, int count);
    int SetStreamBufferSize(unsigned size, unsigned timeUnit);
    int GetStreamBufferSize(unsigned* size, unsigned* timeUnit) const;
    int SetCallback(FMODSystemCallback callback);
    int Set3DRolloffCallback(FMOD3DRolloffCallback callback);

    // maxChannels voices (1..4093); the WAV writer takes the file path as extra data.
    int Init(int maxChannels, unsigned flags, void* extraDriverData);
    // Stops everything, frees groups, DSPs and the output; the system object stays.
    int Close();
    // Close and free the object.
    int Release();
    // 3D placement and, with the update-driven outputs, the mixing of one DSP buffer
    // (WAV writer) or of the time since the last update (no sound); also the device-list
    // check and fake recording.
    int Update();
    int Set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale);
    int Get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale) const;
    int Set3DListenerAttributes(int listener, const FMODVector* position, const FMODVector* velocity,
                                const FMODVector* forward, const FMODVector* up);

    // From a path (name), memory (kFMODOpenMemory: name is the data, info->length its size),
    // user callbacks (info's file callbacks, name passed to open) or user PCM (kFMODOpenUser).
    int CreateSound(const char* nameOrData, unsigned mode, FMODCreateSoundExInfo* info, FMODSound** sound);
    int CreateStream(const char* nameOrData, unsigned mode, FMODCreateSoundExInfo* info, FMODSound** sound);
    // A custom DSP with its read callback.
    int CreateDSP(FMODDSPReadCallback read, void* userData, FMODDSP** dsp);
    // The built-in types of FMODBuiltInDSP.h; other types answer 80.
    int CreateDSPByType(int type, FMODDSP** dsp);
    int CreateChannelGroup(const char* name, FMODChannelGroup** group);
    virtual int GetMasterChannelGroup(FMODChannelGroup** group);
    // A 3D reverb (inactive, no properties until set).
    int CreateReverb(FMODReverb** reverb);
    // channelIndex -1 (free) or a voice to reuse; paused: the channel starts paused. A DSP's
    // voice plays the unit's output over silence.
    int PlaySound(int channelIndex, FMODSound* sound, bool paused, FMODChannel* channel);
    int PlayDSP(int channelIndex, FMODDSP* dsp, bool paused, FMODChannel* channel);
    int GetDSPClock(unsigned* high, unsigned* low);
    int GetCPUUsage(float* dsp, float* stream, float* geometry, float* update, float* total);
    int GetChannelsPlaying(int* channels);
    int GetMemoryInfo(unsigned memoryBits, unsigned eventBits, unsigned* used, FMODMemoryUsageDetails* details);

    int GetRecordNumDrivers(int* count);
    // Name (at most nameLength - 1 characters and the terminator).
    int GetRecordDriverInfo(int driver, char* name, int nameLength);
    int GetRecordDriverCaps(int driver, int* caps, int* minFrequency, int* maxFrequency);
    // Fills the sound (a sample) from the start; with loop it wraps, else it stops at its end.
    int RecordStart(int driver, FMODSound* sound, bool loop);
    int RecordStop(int driver);
    int IsRecording(int driver, bool* recording);
    // The frame the next recorded sample goes to.
    virtual int GetRecordPosition(int driver, unsigned* position);
    virtual int GetRecordDriverCaps(int driver, int* minFrequency, int* maxFrequency);

    // The internals the handles and the outputs reach (lock held unless said otherwise).
    std::recursive_mutex& GetLock() const { return m_Lock; }
    FMODVoice* ResolveChannel(unsigned id) const;
    void StopVoice(FMODVoice& voice);
    void StopSound(FMODSound* sound);
    void ReleaseGroup(FMODChannelGroup* group);
    void ReleaseDSP(FMODDSP* dsp);
    void ReleaseReverb(FMODReverb* reverb);
    // Mixes frames into out (interleaved at the output channel count) and advances the clock;
    // takes the lock. The sound device's thread calls it.
    void Mix(float* out, unsigned frames);
    FMODChannelGroup* GetMaster() const { return m_Master; }
    int GetOutputChannels() const { return m_OutputChannels; }
    bool IsInitialized() const { return m_Initialized; }

private:
    // Init's set-up before the output exists: voices, buffers, the master group.
    int Prepare(int maxChannels, unsigned flags);
    int CreateSoundInternal(const char* nameOrData, unsigned mode, FMODCreateSoundExInfo* info, bool stream,
                            FMODSound** sound);
    FMODVoice* AllocateVoice(int channelIndex, int priority);
    // A voice allocated for a new play, reset but for its generation and buffers, in use in the
    // master group with the next start number; its mixed history is cleared, or kept when
    // keepMixedHistory and the voice has played (a unit goes on from what it last mixed). Null
    // when no voice is free for the default priority.
    FMODVoice* ClaimVoice(int channelIndex, bool paused, bool keepMixedHistory);
    // The opening of a call that answers an object through out, under the caller's lock:
    // kFMODErrInvalidParam without out, else out cleared and kFMODErrUninitialized before Init.
    template<class T>
    int OpenObjectCall(T** out) const;
    // Keeps a created object in its list and hands it out (kFMODErrMemory when creation failed).
    template<class List, class T>
    static int AdoptCreated(List& list, T* created, T** out);
    // A recording's field through out, for a driver in range after Init; out is cleared first.
    template<class T, class Read>
    int ReadRecording(int driver, T* out, Read read);
    void MixGroup(FMODChannelGroup* group, float* out, unsigned frames, int depth);
    void MixVoice(FMODVoice& voice, float* out, unsigned frames);
    // A voice that plays a DSP: the unit's output over silence.
    void MixDSPVoice(FMODVoice& voice, float* out, unsigned frames);
    void Update3D();
    void UpdateRecording(unsigned frames);
    FMODChannel HandleOf(const FMODVoice& voice) const;

    mutable std::recursive_mutex m_Lock;
    bool m_Initialized = false;
    int m_OutputType = kFMODOutputAutodetect;
    int m_Driver = 0;
    int m_SpeakerMode = kFMODSpeakerModeStereo;
    int m_SampleRate = 48000, m_Format = kFMODSoundFormatPCM16, m_OutputChannelSetting = 0, m_InputChannels = 6,
        m_Resampler = kFMODResamplerLinear;
    unsigned m_BufferLength = 1024;
    int m_BufferCount = 4;
    unsigned m_StreamBufferSize = 16384, m_StreamBufferUnit = kFMODTimeUnitRawBytes;
    FMODSystemCallback m_Callback = nullptr;
    FMOD3DRolloffCallback m_Rolloff = nullptr;
    float m_DopplerScale = 1.0f, m_DistanceFactor = 1.0f, m_RolloffScale = 1.0f;
    FMODVector m_ListenerPosition, m_ListenerVelocity, m_ListenerForward, m_ListenerUp;
    unsigned m_InitFlags = 0;
    int m_OutputChannels = 2;
    FMODVoice* m_Voices = nullptr;
    int m_VoiceCount = 0;
    UInt64 m_PlayCounter = 0;
    FMODChannelGroup* m_Master = nullptr;
    std::vector<FMODChannelGroup*, stl_allocator<FMODChannelGroup*, kMemFMODId> > m_Groups;
    std::vector<FMODDSP*, stl_allocator<FMODDSP*, kMemFMODId> > m_DSPList;
    std::vector<FMODReverb*, stl_allocator<FMODReverb*, kMemFMODId> > m_Reverbs;
    FMODOutput* m_Output = nullptr;
    UInt64 m_Clock = 0;
    double m_LastRealTime = 0.0;
    float* m_Scratch = nullptr;  // per-depth group buffers and the DSP scratch
    unsigned m_ScratchFrames = 0;
    double m_MixSeconds = 0.0, m_MixedSeconds = 0.0;
    float m_CPUUsage = 0.0f;
    FMODRecording* m_Recordings = nullptr;
    int m_RecordingCount = 0;
    int m_LastDriverCount = -1;
};

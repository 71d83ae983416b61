// The system object and the mixer.
//   Set-up and lifetime: create, output and format set-up, init, close, release.
//   Objects: sounds (samples decoded at creation, streams through their decoder), DSPs, groups.
//   Voices: allocation with priority stealing, generation-checked handles.
//   Mixing: groups depth first, voices resampled linearly, 2D pan and 3D levels of listener 0.
//   Update: 3D levels, update-driven outputs, device-list changes, recording.
#include "Platform/FMOD/FMODSystem.h"
#include "Platform/FMOD/FMODBuiltInDSP.h"
#include <SDL.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <new>
#include "Platform/FMOD/FMODDecoder.h"
#include "Platform/FMOD/FMODOutput.h"
#include "Platform/FMOD/FMODVoice.h"
#include "Platform/FMOD/FMODVoiceMix.h"
#include "Runtime/Misc/UTF8.h"

// The state of one capture driver, kept in a fixed array indexed by driver number. The sound is
// borrowed from the caller. device and context are set while an SDL capture device is open, and
// fake drivers use carry and ramp instead.
struct FMODRecording
{
    bool active = false, loop = false;
    FMODSound* sound = nullptr;
    // The next frame to write, below the sound's length: it returns to 0 when the sound is full.
    unsigned position = 0;
    // The fraction of a source frame left over between mixed blocks, so that rounding does not
    // make a fake recording drift.
    double carry = 0.0;
    UInt32 ramp = 0;
    SDL_AudioDeviceID device = 0;
    void* context = nullptr;  // the capture thread's FMODCaptureContext
};

namespace
{
// A channel handle keeps the voice number plus one in 12 bits, so the number of voices must stay
// below 4096. The group depth also sets how many scratch slots Prepare allocates.
enum { kFMODMaxVoices = 4093, kFMODMaxGroupDepth = 16, kFMODMaxRecordDrivers = 16, kFMODHistoryFrames = FMODVoice::kHistoryFrames };
const UInt64 kFMODSampleLimitBytes = 0x7FFFFFFFull;

double FMODNowSeconds()
{
    // The steady clock does not jump when the system time is set, which the differences taken in
    // Update and Mix depend on.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Builds an object in the kit's own memory and gives null when there is none. What it returns must
// go back through FMODSystemDelete or an explicit destructor and FMODFree, not through delete.
template<class T, class... Args>
T* FMODSystemNew(Args&&... args)
{
    void* p = FMODAllocate(sizeof(T));
    return p != nullptr ? new (p) T(static_cast<Args&&>(args)...) : nullptr;
}

template<class T>
void FMODSystemDelete(T* object)
{
    if (object == nullptr)
        return;
    object->~T();
    FMODFree(object);
}

float Length(const FMODVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Pan law: balance between the two front channels, full level at the centre.
void PanGains(float pan, float* left, float* right)
{
    // Moving to one side lowers the other and never raises the near one above 1: a pan of 0.5
    // gives left 0.5 and right 1.
    const float p = std::max(-1.0f, std::min(1.0f, pan));
    *left = std::min(1.0f, 1.0f - p);
    *right = std::min(1.0f, 1.0f + p);
}

// A UTF-16 name (unicode flag) as UTF-8 for the file system.
EngineString FMODPathOf(const char* name, unsigned mode)
{
    // Without the flag the bytes pass through unchanged. With it the pointer really addresses
    // 16-bit units, and the text must end in a zero unit.
    if ((mode & kFMODUnicode) == 0)
        return EngineString(name);
    const uint16_t* units = reinterpret_cast<const uint16_t*>(name);
    int length = 0;
    while (units[length] != 0)
        ++length;
    EngineString path;
    ConvertUTF16ToUTF8String(units, length, path);
    return path;
}
}

int FMODSystemCreate(FMODSystem** system)
{
    if (system == nullptr)
        return kFMODErrInvalidParam;
    *system = FMODSystemNew<FMODSystem>();
    return *system != nullptr ? kFMODOk : kFMODErrMemory;
}

FMODSystem::FMODSystem()
{
    // Looking along +z with +y up makes +x the right-hand side in Update3D. Without these defaults
    // both vectors would have no length and 3D sounds would not pan until a listener is set.
    m_ListenerForward.z = 1.0f;
    m_ListenerUp.y = 1.0f;
}

FMODSystem::~FMODSystem()
{
    Close();
}

// ---------------------------------------------------------------------------------------------
// Set-up

int FMODSystem::SetOutput(int outputType)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    // The output type decides what Init opens, so it is fixed from Init until Close.
    if (m_Initialized)
        return kFMODErrInitialized;
    if (outputType != kFMODOutputAutodetect && outputType != kFMODOutputNoSound && outputType != kFMODOutputWAVWriterNRT)
        return kFMODErrUnsupported;
    m_OutputType = outputType;
    return kFMODOk;
}

int FMODSystem::GetOutput(int* outputType) const
{
    if (outputType == nullptr)
        return kFMODErrInvalidParam;
    *outputType = m_OutputType;
    return kFMODOk;
}

int FMODSystem::GetNumDrivers(int* count)
{
    if (count == nullptr)
        return kFMODErrInvalidParam;
    // A hook count of 0 or more stands in for the real devices, which lets a host simulate having
    // none. The silent and file outputs count as one driver.
    const FMODDeviceHooks& hooks = GetFMODDeviceHooks();
    if (m_OutputType != kFMODOutputAutodetect)
        *count = 1;
    else
        *count = hooks.outputDriverCount >= 0 ? hooks.outputDriverCount : FMODDeviceOutputDriverCount();
    return kFMODOk;
}

int FMODSystem::GetDriver(int* driver) const
{
    if (driver == nullptr)
        return kFMODErrInvalidParam;
    *driver = m_Driver;
    return kFMODOk;
}

int FMODSystem::SetDriver(int driver)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    int count = 0;
    GetNumDrivers(&count);
    // Driver 0 is accepted even when the count is 0, so the default can be chosen on a machine
    // without a device. -1 also means the default and is stored as 0.
    if (driver < -1 || (driver >= count && driver != 0))
        return kFMODErrInvalidParam;
    m_Driver = std::max(driver, 0);
    return kFMODOk;
}

int FMODSystem::GetDriverCaps(int driver, int* caps, int* minFrequency, int* maxFrequency, int* controlPanelSpeakerMode)
{
    int count = 0;
    GetNumDrivers(&count);
    if (driver < 0 || (driver >= count && driver != 0))
        return kFMODErrInvalidParam;
    // Fixed answers for any valid driver; the device itself is not asked. The rate limits are the
    // same as those SetSoftwareFormat accepts.
    if (caps != nullptr)
        *caps = kFMODCapsOutputFormatPCM16 | kFMODCapsOutputFormatPCMFloat;
    if (minFrequency != nullptr)
        *minFrequency = 8000;
    if (maxFrequency != nullptr)
        *maxFrequency = 192000;
    if (controlPanelSpeakerMode != nullptr)
        *controlPanelSpeakerMode = kFMODSpeakerModeStereo;
    return kFMODOk;
}

int FMODSystem::SetSpeakerMode(int speakerMode)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (m_Initialized)
        return kFMODErrInitialized;
    if (speakerMode < 0 || speakerMode >= kFMODSpeakerModeCount)
        return kFMODErrInvalidParam;
    // Bit n of the hook's mask refuses speaker mode n, so a mask of 4 refuses mode 2. The range
    // check above must come first, as it keeps the shift valid.
    if ((GetFMODDeviceHooks().refusedSpeakerModes >> speakerMode) & 1u)
        return kFMODErrUnsupported;
    m_SpeakerMode = speakerMode;
    return kFMODOk;
}

int FMODSystem::GetSpeakerMode(int* speakerMode) const
{
    if (speakerMode == nullptr)
        return kFMODErrInvalidParam;
    *speakerMode = m_SpeakerMode;
    return kFMODOk;
}

int FMODSystem::GetSoftwareFormat(int* sampleRate, int* format, int* outputChannels, int* inputChannels, int* resampler)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (sampleRate != nullptr)
        *sampleRate = m_SampleRate;
    if (format != nullptr)
        *format = m_Format;
    // Before Init this is the count that Prepare would choose: the explicit setting if there is
    // one, otherwise the speaker mode's channels.
    if (outputChannels != nullptr)
        *outputChannels = m_Initialized ? m_OutputChannels
                                        : (m_OutputChannelSetting > 0 ? m_OutputChannelSetting : FMODSpeakerModeChannels(m_SpeakerMode));
    if (inputChannels != nullptr)
        *inputChannels = m_InputChannels;
    if (resampler != nullptr)
        *resampler = m_Resampler;
    return kFMODOk;
}

int FMODSystem::SetSoftwareFormat(int sampleRate, int format, int outputChannels, int inputChannels, int resampler)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (m_Initialized)
        return kFMODErrInitialized;
    // All values are checked before the first is stored, so a refused call changes nothing. 0
    // output channels means to follow the speaker mode.
    if (sampleRate < 8000 || sampleRate > 192000 || FMODBytesPerSample(format) == 0 || outputChannels < 0 ||
        outputChannels > FMODVoice::kMaxChannels || inputChannels < 0 || inputChannels > FMODVoice::kMaxChannels ||
        resampler < 0 || resampler > kFMODResamplerLinear)
        return kFMODErrInvalidParam;
    m_SampleRate = sampleRate;
    m_Format = format;
    m_OutputChannelSetting = outputChannels;
    m_InputChannels = inputChannels;
    m_Resampler = resampler;
    return kFMODOk;
}

int FMODSystem::GetDSPBufferSize(unsigned* length, int* count)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (length != nullptr)
        *length = m_BufferLength;
    if (count != nullptr)
        *count = m_BufferCount;
    return kFMODOk;
}

int FMODSystem::SetDSPBufferSize(unsigned length, int count)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (m_Initialized)
        return kFMODErrInitialized;
    if (length == 0 || length > 16384 || count < 2 || count > 16)
        return kFMODErrInvalidParam;
    // Rounds up to a multiple of 64: 100 becomes 128, 1000 becomes 1024, and 1024 stays. The
    // result becomes the size of a scratch slot in Prepare and of one step of the file writer.
    m_BufferLength = std::max(64u, (length + 63u) / 64u * 64u);
    m_BufferCount = count;
    return kFMODOk;
}

int FMODSystem::SetStreamBufferSize(unsigned size, unsigned timeUnit)
{
    if (size == 0 || (timeUnit != kFMODTimeUnitRawBytes && timeUnit != kFMODTimeUnitPCM && timeUnit != kFMODTimeUnitMS &&
                      timeUnit != kFMODTimeUnitPCMBytes))
        return kFMODErrInvalidParam;
    m_StreamBufferSize = size;
    m_StreamBufferUnit = timeUnit;
    return kFMODOk;
}

int FMODSystem::GetStreamBufferSize(unsigned* size, unsigned* timeUnit) const
{
    if (size != nullptr)
        *size = m_StreamBufferSize;
    if (timeUnit != nullptr)
        *timeUnit = m_StreamBufferUnit;
    return kFMODOk;
}

int FMODSystem::SetCallback(FMODSystemCallback callback)
{
    m_Callback = callback;
    return kFMODOk;
}

int FMODSystem::Set3DRolloffCallback(FMOD3DRolloffCallback callback)
{
    // Update3D reads the callback under the same lock, so a change cannot fall in the middle of
    // its pass over the voices.
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    m_Rolloff = callback;
    return kFMODOk;
}

// ---------------------------------------------------------------------------------------------
// Lifetime

int FMODSystem::Init(int maxChannels, unsigned flags, void* extraDriverData)
{
    // Voices, scratch memory and the channel count must exist before the output is made, since a
    // device may start pulling at once. m_Initialized stays false until the output is stored, and
    // Mix gives silence meanwhile.
    int result = Prepare(maxChannels, flags);
    if (result != kFMODOk)
        return result;
    // The sound device's thread holds the device's own lock around every pull, which takes the
    // kit's lock: the device is opened and started without the kit's lock held (its first
    // pulls mix silence), so the two locks are always taken in that one order.
    FMODOutput* output = FMODCreateOutput(this, m_OutputType, m_Driver, m_SampleRate, m_Format, m_OutputChannels,
                                          m_BufferLength, static_cast<const char*>(extraDriverData), &result);
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    m_Output = output;
    if (m_Output == nullptr)
    {
        m_Initialized = true;  // so that Close frees what Init made
        Close();
        return result;
    }
    // The starting point for the real-time outputs: the first Update mixes the time since Init,
    // not since the clock's own zero.
    m_LastRealTime = FMODNowSeconds();
    // Taken now so that the first Update does not report the devices that were already there as a
    // change.
    GetNumDrivers(&m_LastDriverCount);
    m_Initialized = true;
    return kFMODOk;
}

int FMODSystem::Prepare(int maxChannels, unsigned flags)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (m_Initialized || m_Output != nullptr)
        return kFMODErrInitialized;
    if (maxChannels < 1 || maxChannels > kFMODMaxVoices)
        return kFMODErrInvalidParam;
    // Fixed until Close, because the history, scratch and reverb buffers are laid out by this
    // count.
    m_OutputChannels = m_OutputChannelSetting > 0 ? m_OutputChannelSetting : FMODSpeakerModeChannels(m_SpeakerMode);
    // Voices share one block for each kind of buffer, cut into equal parts below. That keeps the
    // number of allocations constant whatever maxChannels is.
    void* voices = FMODAllocate(unsigned(sizeof(FMODVoice) * unsigned(maxChannels)));
    const unsigned historyFloats = kFMODHistoryFrames * unsigned(m_OutputChannels);
    float* history = static_cast<float*>(FMODAllocate(unsigned(sizeof(float)) * historyFloats * unsigned(maxChannels)));
    float* buffers = static_cast<float*>(
        FMODAllocate(unsigned(sizeof(float)) * FMODVoice::kBufferFrames * FMODVoice::kMaxChannels * unsigned(maxChannels)));
    // Undecoded source samples take at most 4 bytes each, so this holds as many frames as the
    // float buffer in any format.
    UInt8* raw = static_cast<UInt8*>(FMODAllocate(FMODVoice::kBufferFrames * FMODVoice::kMaxChannels * 4u * unsigned(maxChannels)));
    m_ScratchFrames = m_BufferLength;
    // One slot per group depth plus two: slot 0 for Update's block and the last one for the DSP
    // chains. With 1024 frames in stereo a slot is 2048 floats, and the 18 slots are 36864.
    m_Scratch = static_cast<float*>(
        FMODAllocate(unsigned(sizeof(float)) * m_ScratchFrames * unsigned(m_OutputChannels) * (kFMODMaxGroupDepth + 2)));
    m_Recordings = static_cast<FMODRecording*>(FMODAllocate(sizeof(FMODRecording) * kFMODMaxRecordDrivers));
    // Either everything is there or nothing stays. The voice pointers are still in locals, so
    // m_Voices remains null and Init can be tried again.
    if (voices == nullptr || history == nullptr || buffers == nullptr || raw == nullptr || m_Scratch == nullptr ||
        m_Recordings == nullptr)
    {
        FMODFree(voices);
        FMODFree(history);
        FMODFree(buffers);
        FMODFree(raw);
        FMODFree(m_Scratch);
        FMODFree(m_Recordings);
        m_Scratch = nullptr;
        m_Recordings = nullptr;
        return kFMODErrMemory;
    }
    // The voices' history is zeroed as each first plays: most never do, and zeroing it all here
    // touched every page of it at start-up.
    m_Voices = static_cast<FMODVoice*>(voices);
    // Voice i gets the i-th part of each block. Voice 0 therefore holds the start addresses, which
    // Close uses to free the blocks.
    for (int i = 0; i < maxChannels; ++i)
    {
        new (&m_Voices[i]) FMODVoice();
        m_Voices[i].history = history + historyFloats * unsigned(i);
        m_Voices[i].buffer = buffers + FMODVoice::kBufferFrames * FMODVoice::kMaxChannels * unsigned(i);
        m_Voices[i].raw = raw + FMODVoice::kBufferFrames * FMODVoice::kMaxChannels * 4u * unsigned(i);
    }
    m_VoiceCount = maxChannels;
    // The memory arrives raw, so each entry is constructed; the zero device and false active flag
    // are what RecordStop and UpdateRecording test.
    for (int i = 0; i < kFMODMaxRecordDrivers; ++i)
        new (&m_Recordings[i]) FMODRecording();
    m_RecordingCount = kFMODMaxRecordDrivers;
    m_Master = FMODSystemNew<FMODChannelGroup>(this, "FMOD master group");
    m_Clock = 0;
    m_InitFlags = flags;
    m_MixSeconds = m_MixedSeconds = 0.0;
    return kFMODOk;
}

int FMODSystem::Close()
{
    FMODOutput* output = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        // A second call ends here, which is what makes the destructor's Close harmless after
        // Release has already closed.
        if (!m_Initialized)
            return kFMODOk;
        // Cleared under the lock, together with taking m_Output, so that a pull which gets the
        // lock next finds the system stopped and touches no voice.
        m_Initialized = false;  // the device thread mixes silence from here on
        output = m_Output;
        m_Output = nullptr;
    }
    // Closing the device waits for its thread, which takes the lock: not under it.
    FMODSystemDelete(output);
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    for (int i = 0; i < m_RecordingCount; ++i)
        RecordStop(i);
    // ReleaseGroup removes the group from the list, so the loop ends. The DSP and reverb loops
    // work the same way. All of them run before the master is deleted, because released groups
    // hand their voices to it and DSPs may still sit in its chain.
    while (!m_Groups.empty())
        ReleaseGroup(m_Groups.back());
    while (!m_DSPList.empty())
        ReleaseDSP(m_DSPList.back());
    while (!m_Reverbs.empty())
        ReleaseReverb(m_Reverbs.back());
    FMODSystemDelete(m_Master);
    m_Master = nullptr;
    if (m_Voices != nullptr)
    {
        // The shared blocks are freed through voice 0, which must happen before the voices
        // themselves are destroyed.
        FMODFree(m_Voices[0].history);
        FMODFree(m_Voices[0].buffer);
        FMODFree(m_Voices[0].raw);
        for (int i = 0; i < m_VoiceCount; ++i)
            m_Voices[i].~FMODVoice();
        FMODFree(m_Voices);
    }
    m_Voices = nullptr;
    m_VoiceCount = 0;
    FMODFree(m_Scratch);
    m_Scratch = nullptr;
    if (m_Recordings != nullptr)
    {
        for (int i = 0; i < m_RecordingCount; ++i)
            m_Recordings[i].~FMODRecording();
        FMODFree(m_Recordings);
    }
    m_Recordings = nullptr;
    m_RecordingCount = 0;
    return kFMODOk;
}

int FMODSystem::Release()
{
    // The system deletes itself next, so no member may be used after that and the caller's pointer
    // is dead. The destructor calls Close again, which returns at once.
    Close();
    FMODSystemDelete(this);
    return kFMODOk;
}

// ---------------------------------------------------------------------------------------------
// Sounds, DSPs, groups

template<class T>
int FMODSystem::OpenObjectCall(T** out) const
{
    // The shared start of the creating calls. The result is set to null before the state is
    // checked, so a caller who ignores the error code does not keep an old pointer. The callers
    // hold the lock.
    if (out == nullptr)
        return kFMODErrInvalidParam;
    *out = nullptr;
    return m_Initialized ? kFMODOk : kFMODErrUninitialized;
}

template<class List, class T>
int FMODSystem::AdoptCreated(List& list, T* created, T** out)
{
    // The list owns the object from here on, and Close releases whatever is still in it. Taking
    // null as an argument lets the callers pass on a failed allocation without their own test.
    if (created == nullptr)
        return kFMODErrMemory;
    list.push_back(created);
    *out = created;
    return kFMODOk;
}

int FMODSystem::CreateSound(const char* nameOrData, unsigned mode, FMODCreateSoundExInfo* info, FMODSound** sound)
{
    return CreateSoundInternal(nameOrData, mode, info, (mode & kFMODCreateStream) != 0, sound);
}

int FMODSystem::CreateStream(const char* nameOrData, unsigned mode, FMODCreateSoundExInfo* info, FMODSound** sound)
{
    return CreateSoundInternal(nameOrData, mode, info, true, sound);
}

int FMODSystem::CreateSoundInternal(const char* nameOrData, unsigned mode, FMODCreateSoundExInfo* info, bool stream,
                                    FMODSound** sound)
{
    if (sound == nullptr)
        return kFMODErrInvalidParam;
    *sound = nullptr;
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (!m_Initialized)
        return kFMODErrUninitialized;
    // The sample bit wins over the stream request, even when the call came through CreateStream.
    if ((mode & kFMODCreateSample) != 0)
        stream = false;
    // Sounds are not entered in any list of the system, so Close does not free them; the caller
    // has to release them while the system still exists.
    FMODSound* created = FMODSystemNew<FMODSound>(this);
    if (created == nullptr)
        return kFMODErrMemory;
    FMODDecoder* decoder = nullptr;
    int result = kFMODOk;
    if ((mode & kFMODOpenUser) != 0)
    {
        // A user sample needs a length, since its data is made now and could otherwise go on
        // forever. A user stream may leave it at 0.
        if (info == nullptr || FMODBytesPerSample(info->format) == 0 || info->channelCount < 1 ||
            info->channelCount > FMODVoice::kMaxChannels || info->defaultFrequency < 1 ||
            (!stream && info->length == 0))
            result = kFMODErrInvalidParam;
        else
            decoder = FMODCreateUserDecoder(created, *info);
        if (info != nullptr)
            created->m_UserData = info->userData;
    }
    else
    {
        FMODByteSource* source = nullptr;
        // A sample is decoded before this call returns, so the caller's block is needed no longer
        // than that. A stream opened with kFMODOpenMemoryPoint goes on reading the caller's block,
        // which must then live as long as the sound.
        if ((mode & (kFMODOpenMemory | kFMODOpenMemoryPoint)) != 0)
        {
            if (info == nullptr || info->length == 0 || nameOrData == nullptr)
                result = kFMODErrInvalidParam;
            else if (stream && (mode & kFMODOpenMemoryPoint) == 0)
            {
                // A stream from memory reads its own copy; the caller may free the block.
                created->m_Encoded = static_cast<UInt8*>(FMODAllocate(info->length));
                if (created->m_Encoded == nullptr)
                    result = kFMODErrMemory;
                else
                {
                    std::memcpy(created->m_Encoded, nameOrData, info->length);
                    source = FMODByteSource::FromMemory(created->m_Encoded, info->length);
                }
            }
            else
                source = FMODByteSource::FromMemory(nameOrData, info->length);
        }
        else if (info != nullptr && info->userOpen != nullptr)
            source = FMODByteSource::FromCallbacks(nameOrData, *info, &result);
        else if (nameOrData == nullptr)
            result = kFMODErrInvalidParam;
        else
            source = FMODByteSource::FromFile(FMODPathOf(nameOrData, mode).c_str(), info != nullptr ? info->fileOffset : 0,
                                              info != nullptr ? info->length : 0, &result);
        if (source != nullptr)
            result = FMODOpenDecoder(source, info != nullptr ? info->suggestedSoundType : 0, info,
                                     (mode & kFMODOpenRaw) != 0, &decoder);
        if (info != nullptr)
            created->m_UserData = info->userData;
    }
    if (result != kFMODOk)
    {
        // The decoder goes before the sound, because it may read the encoded copy that the sound
        // owns.
        FMODDeleteDecoder(decoder);
        FMODSystemDelete(created);
        return result;
    }
    created->m_Type = decoder->m_Type;
    created->m_Format = decoder->m_Format;
    created->m_Channels = decoder->m_Channels;
    created->m_Frequency = float(decoder->m_Frequency);
    created->m_LengthFrames = decoder->m_LengthFrames;
    created->m_Mode = mode;
    if (stream)
    {
        // Storing the decoder is what makes IsStream true, and the sound's destructor now deletes
        // it. m_Data stays null, which is why Lock refuses a stream.
        created->m_Decoder = decoder;
        *sound = created;
        return kFMODOk;
    }
    // A sample: decode everything now, in the sound's format.
    const unsigned frameBytes = unsigned(FMODBytesPerSample(created->m_Format) * created->m_Channels);
    // The room to decode into, in frames: exact if the decoder knows the length, otherwise 65536
    // to begin with and doubled when full.
    unsigned capacity = created->m_LengthFrames != 0xFFFFFFFFu ? created->m_LengthFrames : 65536u;
    // Tested in 64 bits, so that the 32-bit product in the allocation below cannot wrap to a small
    // size.
    if (UInt64(capacity) * frameBytes > kFMODSampleLimitBytes)
        result = kFMODErrMemory;
    // At least one byte, because null data means failure further down and an empty sound is not
    // one.
    UInt8* data = result == kFMODOk ? static_cast<UInt8*>(FMODAllocate(std::max(1u, capacity * frameBytes))) : nullptr;
    unsigned frames = 0;
    while (data != nullptr)
    {
        if (frames == capacity)
        {
            // A known length is complete at this point. An unknown one that would pass the limit
            // is cut here and still succeeds with the frames it has.
            if (created->m_LengthFrames != 0xFFFFFFFFu || UInt64(capacity) * 2 * frameBytes > kFMODSampleLimitBytes)
                break;
            UInt8* grown = static_cast<UInt8*>(FMODAllocate(capacity * 2 * frameBytes));
            if (grown == nullptr)
            {
                FMODFree(data);
                data = nullptr;
                result = kFMODErrMemory;
                break;
            }
            // Only the decoded frames move over. For 16-bit mono the first growth goes from 131072
            // to 262144 bytes.
            std::memcpy(grown, data, size_t(frames) * frameBytes);
            FMODFree(data);
            data = grown;
            capacity *= 2;
        }
        unsigned got = 0;
        const int read = decoder->Read(data + size_t(frames) * frameBytes, capacity - frames, &got);
        if (read != kFMODOk)
        {
            // A read error drops the whole sound, including the part already decoded. A read
            // without an error that gives no frames is the normal end.
            FMODFree(data);
            data = nullptr;
            result = read;
            break;
        }
        if (got == 0)
            break;
        frames += got;
    }
    FMODDeleteDecoder(decoder);
    if (data == nullptr)
    {
        FMODSystemDelete(created);
        return result != kFMODOk ? result : kFMODErrMemory;
    }
    // User samples with a known length keep it; a file that ends early is as long as its data.
    if ((mode & kFMODOpenUser) == 0 || created->m_LengthFrames == 0xFFFFFFFFu)
        created->m_LengthFrames = frames;
    else if (frames < created->m_LengthFrames)
        std::memset(data + size_t(frames) * frameBytes, 0, size_t(created->m_LengthFrames - frames) * frameBytes);
    created->m_Data = data;
    // Taken from the final length, so it can be less than was allocated. A user sample announced
    // with 1000 frames that delivers 600 keeps 1000, the last 400 silent; a file that does so
    // becomes 600 long.
    created->m_DataBytes = created->m_LengthFrames * frameBytes;
    *sound = created;
    return kFMODOk;
}

int FMODSystem::CreateDSP(FMODDSPReadCallback read, void* userData, FMODDSP** dsp)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (const int result = OpenObjectCall(dsp); result != kFMODOk)
        return result;
    FMODDSP* created = FMODSystemNew<FMODDSP>(this);
    if (created != nullptr)
    {
        // A null callback is allowed here: mixing tests m_Read before calling it and the unit then
        // adds nothing.
        created->m_Read = read;
        created->m_UserData = userData;
    }
    return AdoptCreated(m_DSPList, created, dsp);
}

int FMODSystem::CreateDSPByType(int type, FMODDSP** dsp)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (const int result = OpenObjectCall(dsp); result != kFMODOk)
        return result;
    FMODDSP* created = FMODSystemNew<FMODDSP>(this);
    // A type that cannot be set up is deleted before it reaches the list, so Close never meets it.
    if (created != nullptr && !FMODInitBuiltInDSP(created, type, m_SampleRate))
    {
        FMODSystemDelete(created);
        return kFMODErrUnsupported;
    }
    return AdoptCreated(m_DSPList, created, dsp);
}

int FMODSystem::CreateReverb(FMODReverb** reverb)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (const int result = OpenObjectCall(reverb); result != kFMODOk)
        return result;
    FMODReverb* created = FMODSystemNew<FMODReverb>(this);
    if (created == nullptr)
        return kFMODErrMemory;
    // This unit is not put into m_DSPList. It belongs to the reverb alone, and ReleaseReverb
    // deletes it; listing it would free it twice in Close.
    created->m_DSP = FMODSystemNew<FMODDSP>(this);
    // Mix never passes on more than m_ScratchFrames at once, so this is the largest block that the
    // reverb has to hold.
    created->m_WetSamples = m_ScratchFrames * unsigned(m_OutputChannels);
    created->m_Wet = static_cast<float*>(FMODAllocate(unsigned(sizeof(float)) * created->m_WetSamples));
    if (created->m_DSP == nullptr || created->m_Wet == nullptr ||
        !FMODInitBuiltInDSP(created->m_DSP, kFMODDSPTypeSFXReverb, m_SampleRate))
    {
        // This also works for a reverb that is not yet in the list, as the removal then finds
        // nothing, and for one whose unit is null.
        ReleaseReverb(created);
        return kFMODErrMemory;
    }
    return AdoptCreated(m_Reverbs, created, reverb);
}

void FMODSystem::ReleaseReverb(FMODReverb* reverb)
{
    m_Reverbs.erase(std::remove(m_Reverbs.begin(), m_Reverbs.end(), reverb), m_Reverbs.end());
    FMODSystemDelete(reverb->m_DSP);
    FMODFree(reverb->m_Wet);
    FMODSystemDelete(reverb);
}

int FMODSystem::CreateChannelGroup(const char* name, FMODChannelGroup** group)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (const int result = OpenObjectCall(group); result != kFMODOk)
        return result;
    // Lets the host force a failure of this call; anything but kFMODOk is returned before a group
    // is made.
    if (const int injected = GetFMODDeviceHooks().createChannelGroupResult; injected != kFMODOk)
        return injected;
    return AdoptCreated(m_Groups, FMODSystemNew<FMODChannelGroup>(this, name != nullptr ? name : ""), group);
}

int FMODSystem::GetMasterChannelGroup(FMODChannelGroup** group)
{
    if (group == nullptr)
        return kFMODErrInvalidParam;
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    *group = m_Master;
    // The pointer is given even with the error code; it is null before Init and after Close.
    return m_Initialized ? kFMODOk : kFMODErrUninitialized;
}

void FMODSystem::ReleaseGroup(FMODChannelGroup* group)
{
    if (group == m_Master)
        return;  // the master group lives until Close
    // Voices go on playing in the master group instead of stopping. A voice left with the deleted
    // group would point to freed memory.
    for (int i = 0; i < m_VoiceCount; ++i)
        if (m_Voices[i].inUse && m_Voices[i].group == group)
            m_Voices[i].group = m_Master;
    // The children lose their parent but are not released. Mix treats a group without a parent as
    // a root, so they are still heard.
    for (FMODChannelGroup* child : group->m_Children)
        child->m_Parent = nullptr;
    group->m_Children.clear();
    if (group->m_Parent != nullptr)
        group->m_Parent->RemoveChild(group);
    m_Groups.erase(std::remove(m_Groups.begin(), m_Groups.end(), group), m_Groups.end());
    FMODSystemDelete(group);
}

void FMODSystem::ReleaseDSP(FMODDSP* dsp)
{
    // First out of its group's chain and then off the voices that play it, so that the mixer no
    // longer reaches the unit when it is deleted.
    if (dsp->m_Group != nullptr)
        dsp->m_Group->RemoveDSP(dsp);
    for (int i = 0; i < m_VoiceCount; ++i)
        if (m_Voices[i].inUse && m_Voices[i].dsp == dsp)
            StopVoice(m_Voices[i]);
    m_DSPList.erase(std::remove(m_DSPList.begin(), m_DSPList.end(), dsp), m_DSPList.end());
    FMODSystemDelete(dsp);
}

// ---------------------------------------------------------------------------------------------
// Voices

FMODVoice* FMODSystem::ResolveChannel(unsigned id) const
{
    // The low 12 bits are the voice number plus one, the upper 20 the voice's generation. Voice 4
    // in generation 3 has the id 3 * 4096 + 5 = 12293. Index 0 is no voice, so a handle with id 0
    // does not resolve.
    const unsigned index = (id & 0xFFFu);
    if (index == 0 || int(index) > m_VoiceCount || !m_Initialized)
        return nullptr;
    FMODVoice& voice = m_Voices[index - 1];
    // A stopped voice has moved on to another generation, so an old handle gets null instead of
    // the sound that now plays there.
    return voice.inUse && voice.generation == (id >> 12) ? &voice : nullptr;
}

FMODChannel FMODSystem::HandleOf(const FMODVoice& voice) const
{
    FMODChannel channel;
    channel.system = const_cast<FMODSystem*>(this);
    channel.id = voice.generation << 12 | unsigned(&voice - m_Voices + 1);
    return channel;
}

void FMODSystem::StopVoice(FMODVoice& voice)
{
    voice.inUse = false;
    voice.sound = nullptr;
    voice.dsp = nullptr;
    // This is what makes existing handles stale. The number stays in the 20 bits a handle has for
    // it and goes from 0xFFFFF to 1. The buffers stay with the voice for its next use.
    voice.generation = (voice.generation + 1) & 0xFFFFFu;
    if (voice.generation == 0)
        voice.generation = 1;
}

void FMODSystem::StopSound(FMODSound* sound)
{
    // Goes through all voices, because a sample may play on several at the same time.
    for (int i = 0; i < m_VoiceCount; ++i)
        if (m_Voices[i].inUse && m_Voices[i].sound == sound)
            StopVoice(m_Voices[i]);
}

// Finds a voice for a new play and leaves it stopped; null if there is none. The caller must set
// it up before it is in use.
FMODVoice* FMODSystem::AllocateVoice(int channelIndex, int priority)
{
    if (channelIndex >= 0)
    {
        // A channel asked for by number is taken whatever its priority, and what played there is
        // stopped.
        if (channelIndex >= m_VoiceCount)
            return nullptr;
        FMODVoice& reused = m_Voices[channelIndex];
        if (reused.inUse)
            StopVoice(reused);
        return &reused;
    }
    FMODVoice* victim = nullptr;
    for (int i = 0; i < m_VoiceCount; ++i)
    {
        FMODVoice& voice = m_Voices[i];
        if (!voice.inUse)
            return &voice;
        // The least important voice (highest priority number), the oldest among equals.
        if (victim == nullptr || voice.priority > victim->priority ||
            (voice.priority == victim->priority && voice.started < victim->started))
            victim = &voice;
    }
    // Equal priority is enough to steal. A request at 128 takes a voice at 128 or 200, but if all
    // voices are at 64 it fails.
    if (victim == nullptr || victim->priority < priority)
        return nullptr;
    StopVoice(*victim);
    return victim;
}

FMODVoice* FMODSystem::ClaimVoice(int channelIndex, bool paused, bool keepMixedHistory)
{
    // New plays always compete at 128, the default that FMODSound::GetDefaults reports.
    FMODVoice* voice = AllocateVoice(channelIndex, 128);
    if (voice == nullptr)
        return nullptr;
    // These outlive the reset below. The generation was raised when the voice stopped and must not
    // fall back, and the pointers are the voice's share of the common blocks, which nothing else
    // records.
    const unsigned generation = voice->generation;
    float* history = voice->history;
    float* buffer = voice->buffer;
    UInt8* raw = voice->raw;
    const bool historyCleared = voice->historyCleared;
    *voice = FMODVoice();
    voice->generation = generation;
    voice->history = history;
    voice->buffer = buffer;
    voice->raw = raw;
    // The first use clears the memory, which starts out with arbitrary contents. Later a sound
    // clears it again, while a DSP play asks to keep it.
    if (!keepMixedHistory || !historyCleared)
        std::memset(history, 0, sizeof(float) * kFMODHistoryFrames * unsigned(m_OutputChannels));
    voice->historyCleared = true;
    voice->inUse = true;
    voice->group = m_Master;
    voice->paused = paused;
    // A rising number per play, by which AllocateVoice finds the oldest of equally important
    // voices.
    voice->started = ++m_PlayCounter;
    return voice;
}

int FMODSystem::PlaySound(int channelIndex, FMODSound* sound, bool paused, FMODChannel* channel)
{
    if (channel != nullptr)
        *channel = FMODChannel();
    // A sound of another system is refused: its Release would stop the voices of its own system,
    // and this one would go on reading freed memory.
    if (sound == nullptr || channel == nullptr || sound->m_System != this)
        return kFMODErrInvalidParam;
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (!m_Initialized)
        return kFMODErrUninitialized;
    if (sound->IsStream())
    {
        // A stream plays on one voice at a time, from its start.
        StopSound(sound);
        // Rewound before a voice is claimed, so a failure takes no voice from another sound. A
        // source that cannot seek is let through and goes on from where it stands.
        if (const int result = sound->m_Decoder->Seek(0); result != kFMODOk && result != kFMODErrFileCouldNotSeek)
            return result;
    }
    FMODVoice* voice = ClaimVoice(channelIndex, paused, false);
    if (voice == nullptr)
        return kFMODErrChannelAlloc;
    voice->sound = sound;
    // Copied into the voice, so that each play has its own rate and mode.
    voice->frequency = sound->m_Frequency;
    voice->mode = sound->m_Mode;
    *channel = HandleOf(*voice);
    return kFMODOk;
}

int FMODSystem::PlayDSP(int channelIndex, FMODDSP* dsp, bool paused, FMODChannel* channel)
{
    if (channel != nullptr)
        *channel = FMODChannel();
    if (dsp == nullptr || channel == nullptr || dsp->m_System != this)
        return kFMODErrInvalidParam;
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (!m_Initialized)
        return kFMODErrUninitialized;
    // A unit keeps what the voice last mixed; a voice that never played starts from silence.
    FMODVoice* voice = ClaimVoice(channelIndex, paused, true);
    if (voice == nullptr)
        return kFMODErrChannelAlloc;
    voice->dsp = dsp;
    // The unit makes its samples at the mixer's rate. The 2D mode makes Update3D keep the voice's
    // 3D gain and pan neutral.
    voice->frequency = float(m_SampleRate);
    voice->mode = kFMOD2D;
    *channel = HandleOf(*voice);
    return kFMODOk;
}

int FMODSystem::GetDSPClock(unsigned* high, unsigned* low)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (!m_Initialized)
        return kFMODErrUninitialized;
    // The clock counts mixed frames in 64 bits, handed out in two halves: 0x100000005 gives high 1
    // and low 5.
    if (high != nullptr)
        *high = unsigned(m_Clock >> 32);
    if (low != nullptr)
        *low = unsigned(m_Clock);
    return kFMODOk;
}

int FMODSystem::GetCPUUsage(float* dsp, float* stream, float* geometry, float* update, float* total)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    // Mixing is the one part that is timed, in Mix, so it is also the total.
    if (dsp != nullptr)
        *dsp = m_CPUUsage;
    if (stream != nullptr)
        *stream = 0.0f;
    if (geometry != nullptr)
        *geometry = 0.0f;
    if (update != nullptr)
        *update = 0.0f;
    if (total != nullptr)
        *total = m_CPUUsage;
    return kFMODOk;
}

int FMODSystem::GetChannelsPlaying(int* channels)
{
    if (channels == nullptr)
        return kFMODErrInvalidParam;
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    int count = 0;
    // Paused voices hold their channel but are not counted.
    for (int i = 0; i < m_VoiceCount; ++i)
        count += m_Voices[i].inUse && !m_Voices[i].paused ? 1 : 0;
    *channels = count;
    return kFMODOk;
}

int FMODSystem::GetMemoryInfo(unsigned, unsigned, unsigned* used, FMODMemoryUsageDetails* details)
{
    int current = 0;
    // The allocator's current total, not the share of this one system.
    FMODMemoryGetStats(&current, nullptr, false);
    if (used != nullptr)
        *used = unsigned(current);
    if (details != nullptr)
    {
        *details = FMODMemoryUsageDetails();
        details->words[0] = unsigned(current);  // "other": the kit does not split its memory further
    }
    return kFMODOk;
}

// ---------------------------------------------------------------------------------------------
// 3D

int FMODSystem::Set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale)
{
    // Written as a negated test so that NaN is refused for the distance factor as well.
    if (!(distanceFactor > 0.0f) || dopplerScale < 0.0f || rolloffScale < 0.0f)
        return kFMODErrInvalidParam;
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    m_DopplerScale = dopplerScale;
    m_DistanceFactor = distanceFactor;
    m_RolloffScale = rolloffScale;
    return kFMODOk;
}

int FMODSystem::Get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale) const
{
    if (dopplerScale != nullptr)
        *dopplerScale = m_DopplerScale;
    if (distanceFactor != nullptr)
        *distanceFactor = m_DistanceFactor;
    if (rolloffScale != nullptr)
        *rolloffScale = m_RolloffScale;
    return kFMODOk;
}

int FMODSystem::Set3DListenerAttributes(int listener, const FMODVector* position, const FMODVector* velocity,
                                        const FMODVector* forward, const FMODVector* up)
{
    if (listener != 0)
        return kFMODErrInvalidParam;
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    // Null arguments keep the old value, so a caller can move the listener without turning it.
    if (position != nullptr)
        m_ListenerPosition = *position;
    if (velocity != nullptr)
        m_ListenerVelocity = *velocity;
    if (forward != nullptr)
        m_ListenerForward = *forward;
    if (up != nullptr)
        m_ListenerUp = *up;
    return kFMODOk;
}

// Works out the distance gain and the side of each 3D voice relative to the listener. The results
// wait in the voice until the next mix, so movement is heard at the rate of Update rather than per
// frame.
void FMODSystem::Update3D()
{
    const FMODVector& f = m_ListenerForward;
    const FMODVector& u = m_ListenerUp;
    FMODVector right;
    // The cross product up x forward: the default listener gives (1, 0, 0). The vectors need not
    // have unit length, since the pan is divided by the length of this one.
    right.x = u.y * f.z - u.z * f.y;
    right.y = u.z * f.x - u.x * f.z;
    right.z = u.x * f.y - u.y * f.x;
    const float rightLength = Length(right);
    for (int i = 0; i < m_VoiceCount; ++i)
    {
        FMODVoice& voice = m_Voices[i];
        if (!voice.inUse || (voice.mode & kFMOD3D) == 0)
        {
            // Neutral values, so that a voice whose mode is later switched to 3D does not start
            // with an old position's gain.
            voice.gain3D = 1.0f;
            voice.pan3D = 0.0f;
            continue;
        }
        FMODVector d;
        d.x = voice.position.x - m_ListenerPosition.x;
        d.y = voice.position.y - m_ListenerPosition.y;
        d.z = voice.position.z - m_ListenerPosition.z;
        const float distance = Length(d);
        float gain;
        // The callback runs with the system's lock held. The lock is recursive, so the callback
        // may call back into the system from this thread, and even stop the voice.
        if ((voice.mode & kFMODCustomRolloff3D) != 0 && m_Rolloff != nullptr)
            gain = m_Rolloff(HandleOf(voice), distance);
        else
        {
            // Full level up to the minimum distance, then falling as min / (min + scale * excess);
            // beyond the maximum it stays at the level reached there. With minimum 1, scale 1 and
            // distance 4 the gain is 1 / (1 + 3) = 0.25.
            const float clamped = std::min(distance, voice.maxDistance);
            gain = clamped <= voice.minDistance ? 1.0f
                                                : voice.minDistance / (voice.minDistance + m_RolloffScale * (clamped - voice.minDistance));
        }
        // A callback may return anything, so the gain is held to 0..1 and NaN or infinity becomes
        // silence.
        voice.gain3D = std::isfinite(gain) ? std::max(0.0f, std::min(1.0f, gain)) : 0.0f;
        // The share of the direction that points to the right, from -1 to 1. A source at (3, 0, 4)
        // from the default listener is 5 away and gets 0.6. At no distance, or with forward and up
        // parallel, there is no side and the pan is centred.
        voice.pan3D = distance > 0.0f && rightLength > 0.0f ? (d.x * right.x + d.y * right.y + d.z * right.z) / (distance * rightLength) : 0.0f;
        if (!voice.inUse)  // the callback may have stopped it
            continue;
    }
}

// ---------------------------------------------------------------------------------------------
// Mixing

void FMODSystem::MixDSPVoice(FMODVoice& voice, float* out, unsigned frames)
{
    // The unit's output of silence, in parts, at the voice's volume and pan.
    enum { kPart = 256 };
    const int channels = std::min(m_OutputChannels, int(FMODVoice::kMaxChannels));
    float silence[kPart * FMODVoice::kMaxChannels] = {}, part[kPart * FMODVoice::kMaxChannels];
    const float gain = voice.mute ? 0.0f : voice.volume;
    float left, right;
    PanGains(voice.pan, &left, &right);
    for (unsigned done = 0; done < frames;)
    {
        const unsigned n = std::min(frames - done, unsigned(kPart));
        // Cleared before each call, so a unit that leaves samples unwritten gives silence and not
        // the previous part again.
        std::fill(part, part + n * unsigned(channels), 0.0f);
        // Ends this block without stopping the voice; the unit is asked again in the next one.
        if (voice.dsp->m_Bypass || voice.dsp->m_Read == nullptr ||
            voice.dsp->m_Read(voice.dsp, silence, part, n, channels, channels) != kFMODOk)
            return;
        for (unsigned f = 0; f < n; ++f)
            for (int c = 0; c < channels; ++c)
            {
                const float v = part[f * unsigned(channels) + unsigned(c)];
                // Pan applies to stereo alone; with another channel count the unit's channels go
                // out unchanged.
                const float panned = channels == 2 ? (c == 0 ? left : right) : 1.0f;
                // One NaN added here would spoil the sum for all other voices and stay in any
                // filter that follows, so such samples count as 0.
                out[size_t(done + f) * unsigned(m_OutputChannels) + unsigned(c)] += std::isfinite(v) ? v * gain * panned : 0.0f;
            }
        done += n;
    }
}

void FMODSystem::MixVoice(FMODVoice& voice, float* out, unsigned frames)
{
    // Returns before anything moves on: the position in the sound stays where it is until the
    // voice is resumed.
    if (voice.paused)
        return;
    if (voice.sound == nullptr)
    {
        // A DSP voice starts with the block that contains its start time, not at the exact frame.
        if (voice.dsp != nullptr && voice.delayStart < m_Clock + frames)
            MixDSPVoice(voice, out, frames);
        return;
    }
    // The part of this block in which the voice sounds, from times on the mixer's clock. At clock
    // 1000 with 512 frames, a start at 1200 and an end at 1300 give frames 200 up to 300.
    unsigned start = 0, end = frames;
    if (voice.delayStart > m_Clock)
    {
        if (voice.delayStart >= m_Clock + frames)
            return;
        start = unsigned(voice.delayStart - m_Clock);
    }
    bool endsHere = false;
    if (voice.delayEnd != 0 && voice.delayEnd < m_Clock + frames)
    {
        // An end already in the past gives 0, so no frame is mixed and the voice is just stopped.
        end = voice.delayEnd > m_Clock ? unsigned(voice.delayEnd - m_Clock) : 0;
        endsHere = true;
    }
    const int sourceChannels = voice.sound->m_Channels;
    const int outChannels = m_OutputChannels;
    const bool is3D = (voice.mode & kFMOD3D) != 0;
    const float level = is3D ? voice.panLevel : 0.0f;
    // panLevel blends between the plain 2D volume and the distance gain: a gain3D of 0.25 at level
    // 0.5 scales the volume by 1 - 0.75 * 0.5 = 0.625. The pan below is blended in the same way.
    const float gain = voice.mute ? 0.0f : voice.volume * (1.0f + (voice.gain3D - 1.0f) * level);
    float left, right;
    PanGains(voice.pan + (voice.pan3D - voice.pan) * level, &left, &right);
    // Source frames per output frame: a 24000 Hz sound in a 48000 Hz mix moves on by half a frame
    // each time.
    const FMODResampleStep step = FMODResampleStepOf(double(voice.frequency) / double(m_SampleRate));
    // Interpolation needs two neighbouring frames, so the first mix fetches both. A sound without
    // any frame stops here; one with a single frame gets silence as its neighbour and fades into
    // it.
    if (!voice.primed)
    {
        voice.primed = true;
        if (!FMODFetchFrame(voice, voice.current))
        {
            StopVoice(voice);
            return;
        }
        voice.nextValid = FMODFetchFrame(voice, voice.next);
        if (!voice.nextValid)
            std::fill(voice.next, voice.next + sourceChannels, 0.0f);
    }
    if (outChannels == 2 && (sourceChannels == 1 || sourceChannels == 2))
    {
        // The common stereo case has its own loop, in which a false result likewise ends the
        // voice. What follows handles the other channel counts.
        if (!FMODMixVoiceToStereo(voice, out, start, end, gain, left, right, step) || endsHere)
            StopVoice(voice);
        return;
    }
    float s[FMODVoice::kMaxChannels];
    for (unsigned j = start; j < end; ++j)
    {
        const float t = FMODResampleWeight(voice.fraction);
        for (int c = 0; c < sourceChannels; ++c)
            s[c] = (voice.current[c] + (voice.next[c] - voice.current[c]) * t) * gain;
        float* o = out + size_t(j) * outChannels;
        float* h = voice.history + size_t(voice.historyWrite) * outChannels;
        // The right-hand assignment runs first: the history gets this voice's own samples while
        // the output adds them to those of the others. A mono output takes the average of the
        // first two source channels.
        if (outChannels == 1)
            o[0] += h[0] = sourceChannels == 1 ? s[0] : 0.5f * (s[0] + s[1]);
        else if (sourceChannels == 1)
        {
            o[0] += h[0] = s[0] * left;
            o[1] += h[1] = s[0] * right;
        }
        else
        {
            o[0] += h[0] = s[0] * left;
            o[1] += h[1] = s[1] * right;
            // Channels past the front pair bypass the pan and go straight to their counterparts;
            // those without one in the output are dropped.
            for (int c = 2; c < std::min(sourceChannels, outChannels); ++c)
                o[c] += h[c] = s[c];
        }
        // The history is a ring of the last mixed frames, and historyWrite is the slot to be
        // written next.
        voice.historyWrite = (voice.historyWrite + 1) % kFMODHistoryFrames;
        // Steps over as many source frames as the position has passed: none for some output frames
        // when the sound is slower than the mix, several when it is faster.
        for (UInt64 advance = FMODResampleAdvance(voice.fraction, step); advance > 0; --advance)
        {
            // The last real frame has been played out towards silence by now, so the voice ends
            // without a jump.
            if (!voice.nextValid)
            {
                StopVoice(voice);
                return;
            }
            std::copy(voice.next, voice.next + sourceChannels, voice.current);
            ++voice.sourceFrame;
            // Counted for samples only, whose length is known; a stream's count just goes on.
            if (voice.sourceFrame >= voice.sound->m_LengthFrames && !voice.sound->IsStream())
                voice.sourceFrame = 0;  // looped
            voice.nextValid = FMODFetchFrame(voice, voice.next);
            if (!voice.nextValid)
                std::fill(voice.next, voice.next + sourceChannels, 0.0f);
        }
    }
    if (endsHere)
        StopVoice(voice);
}

void FMODSystem::MixGroup(FMODChannelGroup* group, float* out, unsigned frames, int depth)
{
    const unsigned count = frames * unsigned(m_OutputChannels);
    // Each depth has its own slot, so a child does not overwrite the sum its parent is building.
    // Siblings use the same slot one after the other, which works because each is added to the
    // parent before the next begins.
    float* buffer = m_Scratch + size_t(depth + 1) * m_ScratchFrames * unsigned(m_OutputChannels);
    std::fill(buffer, buffer + count, 0.0f);
    for (int i = 0; i < m_VoiceCount; ++i)
        if (m_Voices[i].inUse && m_Voices[i].group == group)
            MixVoice(m_Voices[i], buffer, frames);
    // Groups nested deeper than 16 levels are not heard, as there is no slot for them.
    if (depth + 1 < kFMODMaxGroupDepth)
        for (FMODChannelGroup* child : group->m_Children)
            MixGroup(child, buffer, frames, depth + 1);
    // The 3D reverbs are part of the master's mix: the listener's filters, its volume and its
    // recorded output (what scripts capture of the whole mix) all take them in.
    if (group == m_Master)
        for (FMODReverb* reverb : m_Reverbs)
        {
            const float weight = reverb->m_Active ? reverb->WeightAt(m_ListenerPosition) : 0.0f;
            if (weight > 0.0f)
                reverb->Process(buffer, frames, m_OutputChannels, weight);
        }
    // One slot serves the chains of all groups, since a group's children are finished before its
    // own chain runs.
    group->ProcessDSPChain(buffer, m_Scratch + size_t(kFMODMaxGroupDepth + 1) * m_ScratchFrames * unsigned(m_OutputChannels),
                           frames, m_OutputChannels);
    // Volume comes after the effects, so their tails fade with it, and before RecordOutput, so
    // what is recorded is what is heard.
    const float volume = group->m_Mute ? 0.0f : group->m_Volume;
    for (unsigned i = 0; i < count; ++i)
        buffer[i] *= volume;
    group->RecordOutput(buffer, frames, m_OutputChannels);
    for (unsigned i = 0; i < count; ++i)
        out[i] += buffer[i];
}

void FMODSystem::Mix(float* out, unsigned frames)
{
    // Called from SDL's thread for a device and from Update for the other outputs. The lock keeps
    // voices, groups and DSPs from changing during the block.
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    const unsigned channels = unsigned(m_Initialized ? m_OutputChannels : 2);
    std::fill(out, out + size_t(frames) * channels, 0.0f);
    if (!m_Initialized)
        return;
    const double begin = FMODNowSeconds();
    unsigned done = 0;
    while (done < frames)
    {
        // The groups' slots hold m_ScratchFrames, so a larger request is mixed in pieces.
        const unsigned n = std::min(frames - done, m_ScratchFrames);
        float* block = out + size_t(done) * channels;
        MixGroup(m_Master, block, n, 0);
        // Groups without a parent add directly to the output, beside the master, and so miss the
        // master's effects, reverbs and volume.
        for (size_t g = 0; g < m_Groups.size(); ++g)
            if (m_Groups[g]->m_Parent == nullptr)
                MixGroup(m_Groups[g], block, n, 0);
        // Moved on after all groups are done, so that voices started for the same clock time begin
        // on the same frame in each group.
        m_Clock += n;
        UpdateRecording(n);
        done += n;
    }
    m_MixSeconds += FMODNowSeconds() - begin;
    m_MixedSeconds += double(frames) / double(m_SampleRate);
    // Mixing time over audio time, averaged over at least a quarter second: 5 ms spent on 250 ms
    // of sound shows as 2 percent.
    if (m_MixedSeconds >= 0.25)
    {
        m_CPUUsage = float(100.0 * m_MixSeconds / m_MixedSeconds);
        m_MixSeconds = m_MixedSeconds = 0.0;
    }
}

// ---------------------------------------------------------------------------------------------
// Update

int FMODSystem::Update()
{
    std::unique_lock<std::recursive_mutex> lock(m_Lock);
    if (!m_Initialized)
        return kFMODErrUninitialized;
    // Counting devices is left out when nobody listens for changes, and for outputs that use no
    // device.
    if (m_Callback != nullptr && m_OutputType == kFMODOutputAutodetect)
    {
        int count = 0;
        GetNumDrivers(&count);
        if (count != m_LastDriverCount)
        {
            // Stored before the call, so an Update made from within the callback does not report
            // the same change again.
            m_LastDriverCount = count;
            m_Callback(this, kFMODSystemCallbackDeviceListChanged, nullptr, nullptr);
        }
    }
    Update3D();
    // With a device the work ends here: SDL's thread does the mixing and the new 3D values are
    // picked up by its next pull.
    if (m_Output == nullptr || !m_Output->IsUpdateDriven())
        return kFMODOk;
    // The file writer takes this fixed step, so its result does not depend on how fast the updates
    // come.
    unsigned frames = m_BufferLength;
    if (m_Output->IsRealTime())
    {
        const double now = FMODNowSeconds();
        // At most one second is made up at once. After a stall of 1.5 seconds, the remaining half
        // follows in the next Update.
        const double due = std::min(1.0, now - m_LastRealTime);
        frames = unsigned(due * m_SampleRate);
        // Moved on by whole frames, not to now, so the fraction is not lost: 962.4 frames due at
        // 48000 Hz mix 962 and leave 0.4 for next time.
        m_LastRealTime += double(frames) / m_SampleRate;
        // After a long stall the rest is dropped: of 5 seconds, one is mixed and the clock
        // restarts at now, or the following updates would each mix a full second.
        if (now - m_LastRealTime > 1.0)
            m_LastRealTime = now;
    }
    float* block = m_Scratch;  // slot 0: the groups use slots 1..16, their DSPs slot 17
    while (frames > 0)
    {
        // Up to a second may be due, which is more than slot 0 can hold, so it goes out in pieces.
        const unsigned n = std::min(frames, m_ScratchFrames);
        Mix(block, n);
        m_Output->Write(block, n);
        frames -= n;
    }
    return kFMODOk;
}

// ---------------------------------------------------------------------------------------------
// Recording

int FMODSystem::GetRecordNumDrivers(int* count)
{
    if (count == nullptr)
        return kFMODErrInvalidParam;
    const FMODDeviceHooks& hooks = GetFMODDeviceHooks();
    *count = hooks.recordDrivers != nullptr ? hooks.recordDriverCount : FMODDeviceRecordDriverCount();
    *count = std::min(*count, int(kFMODMaxRecordDrivers));
    return kFMODOk;
}

int FMODSystem::GetRecordDriverInfo(int driver, char* name, int nameLength)
{
    int count = 0;
    GetRecordNumDrivers(&count);
    if (driver < 0 || driver >= count || name == nullptr || nameLength < 1)
        return kFMODErrInvalidParam;
    const FMODDeviceHooks& hooks = GetFMODDeviceHooks();
    const char* source = hooks.recordDrivers != nullptr ? hooks.recordDrivers[driver].name : FMODDeviceRecordDriverName(driver);
    // Longer names are cut to fit; the terminator is set by hand because strncpy leaves it out
    // when the buffer is full.
    std::strncpy(name, source != nullptr ? source : "", size_t(nameLength) - 1);
    name[nameLength - 1] = '\0';
    return kFMODOk;
}

int FMODSystem::GetRecordDriverCaps(int driver, int* caps, int* minFrequency, int* maxFrequency)
{
    int count = 0;
    GetRecordNumDrivers(&count);
    if (driver < 0 || driver >= count)
        return kFMODErrInvalidParam;
    const FMODDeviceHooks& hooks = GetFMODDeviceHooks();
    // Real capture devices all get these fixed answers, and fake ones describe themselves.
    const FMODFakeRecordDriver fallback = {"", kFMODCapsOutputFormatPCM16, 8000, 48000};
    const FMODFakeRecordDriver& info = hooks.recordDrivers != nullptr ? hooks.recordDrivers[driver] : fallback;
    if (caps != nullptr)
        *caps = info.caps;
    if (minFrequency != nullptr)
        *minFrequency = info.minFrequency;
    if (maxFrequency != nullptr)
        *maxFrequency = info.maxFrequency;
    return kFMODOk;
}

int FMODSystem::GetRecordDriverCaps(int driver, int* minFrequency, int* maxFrequency)
{
    return GetRecordDriverCaps(driver, nullptr, minFrequency, maxFrequency);
}

namespace
{
// The sound device's capture thread writes into the recording's sound.
void FMODCapturePull(void* userData, Uint8* stream, int length);
// Gives SDL's plain callback the system, for its lock, and the recording to fill. Both are
// borrowed; RecordStart allocates the context.
struct FMODCaptureContext
{
    FMODSystem* system;
    FMODRecording* recording;
};
}

int FMODSystem::RecordStart(int driver, FMODSound* sound, bool loop)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (!m_Initialized)
        return kFMODErrUninitialized;
    int count = 0;
    GetRecordNumDrivers(&count);
    // The sound must be a mono sample: the capture code steps through its PCM by one sample per
    // position.
    if (driver < 0 || driver >= count || sound == nullptr || sound->IsStream() || sound->m_Data == nullptr ||
        sound->m_Channels != 1)
        return kFMODErrInvalidParam;
    RecordStop(driver);
    FMODRecording& recording = m_Recordings[driver];
    recording.sound = sound;
    recording.loop = loop;
    recording.position = 0;
    recording.carry = 0.0;
    // Set before the device starts, because the capture callback discards its data while the
    // recording is not active.
    recording.active = true;
    // Fake drivers have no device; Mix fills their sounds through UpdateRecording.
    if (GetFMODDeviceHooks().recordDrivers == nullptr)
    {
        SDL_AudioSpec want = {}, have = {};
        // Captured at the sound's own rate. No changes are allowed in the open call, so SDL
        // converts and the callback can store the samples one for one.
        want.freq = int(sound->m_Frequency);
        want.format = AUDIO_F32SYS;
        want.channels = 1;
        want.samples = 1024;
        want.callback = &FMODCapturePull;
        FMODCaptureContext* context = FMODSystemNew<FMODCaptureContext>();
        context->system = this;
        context->recording = &recording;
        want.userdata = context;
        recording.device = SDL_OpenAudioDevice(FMODDeviceRecordDriverName(driver), 1, &want, &have, 0);
        if (recording.device == 0)
        {
            // Without a device no callback will ever use the context, so it is freed at once.
            FMODSystemDelete(context);
            recording.active = false;
            return kFMODErrOutputInit;
        }
        recording.context = context;
        SDL_PauseAudioDevice(recording.device, 0);
    }
    return kFMODOk;
}

namespace
{
void FMODCapturePull(void* userData, Uint8* stream, int length)
{
    FMODCaptureContext* context = static_cast<FMODCaptureContext*>(userData);
    // Runs on SDL's capture thread, so the lock guards the recording and the sound's data against
    // the other calls.
    std::lock_guard<std::recursive_mutex> lock(context->system->GetLock());
    FMODRecording& recording = *context->recording;
    if (!recording.active || recording.sound == nullptr)
        return;
    const float* samples = reinterpret_cast<const float*>(stream);
    const unsigned count = unsigned(length) / 4;
    FMODSound* sound = recording.sound;
    const int bytes = FMODBytesPerSample(sound->m_Format);
    for (unsigned i = 0; i < count && recording.active; ++i)
    {
        const double v = std::max(-1.0, std::min(1.0, double(samples[i])));
        UInt8* p = sound->m_Data + size_t(recording.position) * unsigned(bytes);
        if (sound->m_Format == kFMODSoundFormatPCMFloat)
        {
            const float f = float(v);
            std::memcpy(p, &f, 4);
        }
        else
        {
            // Scaled to 32 bits first, of which the top bytes are stored lowest first. In 16 bits
            // a sample of 0.5 becomes 0x40000000, and the bytes 00 40 are written.
            const SInt32 full = SInt32(std::lround(v * 2147483647.0));
            for (int b = 0; b < bytes; ++b)
                p[b] = UInt8(UInt32(full) >> (8 * (4 - bytes + b)));
        }
        // At the end of the sound a loop goes on from the start; otherwise the recording ends and
        // the rest of this block is dropped.
        if (++recording.position >= sound->m_LengthFrames)
        {
            recording.position = 0;
            recording.active = recording.loop;
        }
    }
}
}

void FMODSystem::UpdateRecording(unsigned frames)
{
    // Real devices deliver on their own thread, so only fake ones are advanced here, by the
    // mixer's clock.
    if (GetFMODDeviceHooks().recordDrivers == nullptr)
        return;
    for (int d = 0; d < m_RecordingCount; ++d)
    {
        FMODRecording& recording = m_Recordings[d];
        if (!recording.active || recording.sound == nullptr)
            continue;
        FMODSound* sound = recording.sound;
        // Mixed frames turned into frames at the sound's rate: 512 at 48000 Hz are 470.4 at 44100
        // Hz, so 470 are written and 0.4 waits for the next block.
        recording.carry += double(frames) * double(sound->m_Frequency) / double(m_SampleRate);
        const unsigned count = unsigned(recording.carry);
        recording.carry -= count;
        const int bytes = FMODBytesPerSample(sound->m_Format);
        // A fake driver records a ramp of the sample counter.
        for (unsigned i = 0; i < count && recording.active; ++i)
        {
            UInt8* p = sound->m_Data + size_t(recording.position) * unsigned(bytes);
            // The counter is not reset by RecordStart, so a later recording goes on with the next
            // number. Its low bytes are stored lowest first: 0x0102 in 16 bits is 02 01.
            const UInt32 value = recording.ramp++;
            for (int b = 0; b < bytes; ++b)
                p[b] = UInt8(value >> (8 * b));
            if (++recording.position >= sound->m_LengthFrames)
            {
                recording.position = 0;
                recording.active = recording.loop;
            }
        }
    }
}

int FMODSystem::RecordStop(int driver)
{
    std::unique_lock<std::recursive_mutex> lock(m_Lock);
    if (m_Recordings == nullptr || driver < 0 || driver >= m_RecordingCount)
        return kFMODErrInvalidParam;
    FMODRecording& recording = m_Recordings[driver];
    // Device and context move to locals and the fields are cleared under the lock, so a callback
    // that still comes in sees an inactive recording and returns before it touches the sound.
    const SDL_AudioDeviceID device = recording.device;
    void* context = recording.context;
    recording.device = 0;
    recording.context = nullptr;
    recording.active = false;
    recording.sound = nullptr;
    if (device != 0)
    {
        // Closing waits for the capture thread, which takes the lock.
        lock.unlock();
        SDL_CloseAudioDevice(device);
        FMODFree(context);
    }
    return kFMODOk;
}

template<class T, class Read>
int FMODSystem::ReadRecording(int driver, T* out, Read read)
{
    if (out == nullptr)
        return kFMODErrInvalidParam;
    // The shared body of the two queries below: read picks the field while the lock is held. The
    // result is first set to its zero value, so a refused call gives false or 0.
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    *out = T();
    if (!m_Initialized)
        return kFMODErrUninitialized;
    if (driver < 0 || driver >= m_RecordingCount)
        return kFMODErrInvalidParam;
    *out = read(m_Recordings[driver]);
    return kFMODOk;
}

int FMODSystem::IsRecording(int driver, bool* recording)
{
    // Turns false by itself when a recording without a loop has filled its sound.
    return ReadRecording(driver, recording, [](const FMODRecording& r) { return r.active; });
}

int FMODSystem::GetRecordPosition(int driver, unsigned* position)
{
    // The frame that will be written next. It is 0 again once a recording without a loop is full,
    // so it has to be read together with IsRecording.
    return ReadRecording(driver, position, [](const FMODRecording& r) { return r.position; });
}

// The audio manager.
//   Start-up: InitializeAudioSystem with InitNormal or InitReproduction; close and restart.
//   Settings: AwakeFromLoad, volume, speaker mode.
//   Pause and DSP time; scheduled starts.
//   Sound creation for clips: memory, files, user PCM, downloads, movies.
//   Microphones; profiler words; the seams the manager fills.
#include "Runtime/Audio/AudioManager.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unistd.h>
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Export/WWW.h"
#include "Runtime/Graphics/MoviePlayback.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Misc/ReproductionLog.h"
#include "Runtime/Misc/UTF8.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerMarkers.h"
#include "PlatformDependent/Win/FileSystemServices.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/UserAuthorizationManager.h"

IMPLEMENT_CLASS(AudioManager)

int AudioManager::ms_AudioClipCount = 0;
int AudioManager::ms_AudioSourceCount = 0;

namespace
{
enum
{
    kAudioStreamBufferBytes = 64000,
    kAudioWWWDecodeBufferBytes = 16384,
    kAudioMovieDecodeBufferBytes = 4096,
    kAudioMaxDriverNameLength = 256,
    kAudioReproductionRate = 22050,
    kAudioMaxInputChannels = 6,
};
const unsigned kWWWSoundMode = kFMODCustomRolloff3D | kFMODIgnoreTags | kFMODCreateStream | kFMODSoftware | kFMOD3D | kFMODLoopNormal;
const unsigned kMovieSoundMode3D = 0x60004D2u;
const unsigned kMovieSoundMode2D = 0x60004CAu;
const unsigned kRecordSoundMode = kFMODOpenUser | kFMODSoftware | kFMOD2D;
// With one of these bits set, the name given to CreateFMODSound is not a plain UTF-8 path, so it
// must be passed on unconverted.
const unsigned kPathModeBits = kFMODOpenUser | kFMODOpenMemory | kFMODOpenMemoryPoint | kFMODUnicode;

// The last error may be written from the loading thread while the main thread reads it.
std::mutex s_AudioManagerErrorLock;

// The three hooks share one memory label, and allocation and reallocation use the same 16-byte
// alignment, so a block can pass from one hook to another. Change them together.
void* AudioAlloc(unsigned size, unsigned) { return VORNA_MALLOC_ALIGNED(kMemFMOD, size, 16); }
void* AudioRealloc(void* ptr, unsigned size, unsigned) { return realloc_internal(ptr, size, 16, kMemFMOD, 0, __FILE__, __LINE__); }
void AudioFree(void* ptr, unsigned) { VORNA_FREE(kMemFMOD, ptr); }

void LogFMODResult(const char* message, int result)
{
    ErrorString(Format("%s. result=%d (%s)", message, result, FMODErrorString(result)));
}

// Called by the kit. When the list of output devices changes, playback is moved to driver 0; other
// callback types are acknowledged and ignored.
int AudioSystemCallback(FMODSystem* system, int type, void*, void*)
{
    if (type != kFMODSystemCallbackDeviceListChanged)
        return kFMODOk;
    int drivers = 0;
    int result = system->GetNumDrivers(&drivers);
    // An empty device list is not an error: the result is then kFMODOk and the current driver is
    // left as it is.
    if (result != kFMODOk || drivers == 0)
        return result;
    result = system->SetDriver(0);
    if (result != kFMODOk)
        ErrorString(Format("FMOD failed to initialize default device...(%s)", FMODErrorString(result)));
    return result;
}

// Calls f with the owner of every node of the list; f may move or unlink the node it gets.
template<class Node, class F>
void ForEachInList(List& list, F f)
{
    for (ListNode* node = list.front(); node != list.end();)
    {
        // The successor is read before the call, because f may relink this node into another list
        // and its next pointer would then lead there. f must leave the successor itself in place,
        // since the walk goes on from it.
        ListNode* next = node->GetNext();
        f(static_cast<Node*>(node));
        node = next;
    }
}

int CountList(const List& list)
{
    int count = 0;
    for (const ListNode* node = list.front(); node != list.end(); node = node->GetNext())
        ++count;
    return count;
}

template<class T>
void ForEachLoaded(int classID, void (*f)(T&))
{
    // The objects are gathered before the first call, so f must not destroy one that is still to
    // come. f is a plain function pointer, so a lambda passed here cannot capture anything.
    std::vector<Object*> objects;
    Object::FindObjectsOfType(classID, &objects);
    for (Object* object : objects)
        if (T* typed = dynamic_cast<T*>(object))
            f(*typed);
}

// Picks the recording format by table order, not by quality, and returns its bytes per sample. A
// driver that offers both PCM8 and PCM16 gets PCM16 and 2 bytes; one that offers none of the five
// also falls back to PCM16.
int RecordBytesFromCaps(int caps, int* format)
{
    struct Entry { int bit, format, bytes; };
    static const Entry kEntries[] = {{kFMODCapsOutputFormatPCM16, kFMODSoundFormatPCM16, 2},
                                     {kFMODCapsOutputFormatPCM8, kFMODSoundFormatPCM8, 1},
                                     {kFMODCapsOutputFormatPCM24, kFMODSoundFormatPCM24, 3},
                                     {kFMODCapsOutputFormatPCM32, kFMODSoundFormatPCM32, 4},
                                     {kFMODCapsOutputFormatPCMFloat, kFMODSoundFormatPCMFloat, 4}};
    for (const Entry& e : kEntries)
        if ((caps & e.bit) != 0)
        {
            *format = e.format;
            return e.bytes;
        }
    *format = kFMODSoundFormatPCM16;
    return 2;
}

// ----- Download sounds: the kit reads the partial body of the request through these callbacks.
struct AudioWWWFile
{
    // Borrowed: the close callback frees this record but not the download, so the download must
    // outlive the open file.
    WWW* download;
    unsigned position;
    // The estimated size of the whole body, not the number of bytes that have arrived.
    unsigned size;
    bool downloadStream;
};

int AudioWWWFileOpen(const char* name, int, unsigned* fileSize, void** handle, void** userData)
{
    // The name is no string here: it is the address of the AudioWWWSource that
    // CreateFMODSoundFromWWW keeps on its stack. Both its fields are copied into the file record
    // below, so nothing points to it after the open.
    const AudioWWWSource* source = reinterpret_cast<const AudioWWWSource*>(name);
    if (source == nullptr || source->download == nullptr)
        return kFMODErrInvalidParam;
    WWW* download = source->download;
    download->LockPartialData();
    const size_t bytes = download->GetPartialSize();
    const float progress = download->GetProgress();
    // Without bytes, or before the progress tells how large the whole body will be, the total
    // cannot be estimated.
    if (bytes == 0 || !(progress > 0.0f))
    {
        download->UnlockPartialData();
        return kFMODErrNotReady;
    }
    // Scales the bytes so far by the progress: 3000 bytes at 0.25 give 12000. Progress above 1
    // counts as 1, so the estimate is not below what has arrived, and the cap keeps the conversion
    // to unsigned in range.
    const double estimate = std::min(double(0xFFFFFFFEu), std::floor(double(bytes) / double(std::min(progress, 1.0f))));
    AudioWWWFile* file = static_cast<AudioWWWFile*>(VORNA_MALLOC(kMemAudio, sizeof(AudioWWWFile)));
    file->download = download;
    file->position = 0;
    file->size = unsigned(estimate);
    file->downloadStream = source->downloadStream;
    download->UnlockPartialData();
    *fileSize = file->size;
    *handle = file;
    *userData = nullptr;
    return kFMODOk;
}

// Frees the record that AudioWWWFileOpen allocated, with the same memory label; the handle is dead
// afterwards.
int AudioWWWFileClose(void* handle, void*)
{
    if (handle == nullptr)
        return kFMODErrInvalidParam;
    VORNA_FREE(kMemAudio, handle);
    return kFMODOk;
}

int AudioWWWFileRead(void* handle, void* buffer, unsigned size, unsigned* bytesRead, void*)
{
    *bytesRead = 0;
    AudioWWWFile* file = static_cast<AudioWWWFile*>(handle);
    if (file == nullptr)
        return kFMODErrInvalidParam;
    file->download->LockPartialData();
    const size_t available = file->download->GetPartialSize();
    // A seek may go up to the estimated size, past the bytes that have arrived. Without this test
    // the subtraction below would wrap to a huge count.
    if (available < file->position)
    {
        file->download->UnlockPartialData();
        return kFMODErrNotReady;
    }
    // With 10000 bytes arrived, the position at 8192 and 4096 asked, 1808 are copied. That short
    // read is reported as kFMODOk while the download runs and as end of file once it is done.
    const unsigned n = unsigned(std::min<size_t>(available - file->position, size));
    if (n > 0)
        std::memcpy(buffer, file->download->GetPartialData() + file->position, n);
    file->position += n;
    file->download->UnlockPartialData();
    *bytesRead = n;
    // Fewer bytes than asked: the end, unless the download is still running.
    if (n < size)
        return file->download->IsDone() ? kFMODErrFileEOF : (n == 0 ? kFMODErrNotReady : kFMODOk);
    return kFMODOk;
}

int AudioWWWFileSeek(void* handle, unsigned position, void*)
{
    AudioWWWFile* file = static_cast<AudioWWWFile*>(handle);
    if (file == nullptr)
        return kFMODErrInvalidParam;
    // A sound that streams from a running download can only be read forward. Otherwise the limit
    // is the estimated size, and a position equal to it is accepted.
    if (file->downloadStream || position > file->size)
        return kFMODErrFileCouldNotSeek;
    file->position = position;
    return kFMODOk;
}
}

// Hands out the file-local callbacks as one set. They belong together: read, seek and close cast
// the handle to the record that open allocates.
AudioWWWFileCallbacks GetAudioWWWFileCallbacks()
{
    AudioWWWFileCallbacks callbacks;
    callbacks.open = &AudioWWWFileOpen;
    callbacks.close = &AudioWWWFileClose;
    callbacks.read = &AudioWWWFileRead;
    callbacks.seek = &AudioWWWFileSeek;
    return callbacks;
}

// Starts no audio: the system pointer stays null until AwakeFromLoad runs the start-up, by which
// time the settings can have been loaded.
AudioManager::AudioManager(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode), m_Volume(1.0f), m_RolloffScale(1.0f), m_SpeedOfSound(347.0f), m_DopplerFactor(1.0f),
      m_SpeakerMode(kFMODSpeakerModeStereo), m_DSPBufferSize(0), m_CurrentVolume(1.0f), m_IsPaused(false),
      m_FMODSystem(nullptr), m_ChannelGroupFXAll(nullptr), m_MasterGroup(nullptr), m_ChannelGroupFXIgnoreVolume(nullptr),
      m_ChannelGroupPreview(nullptr), m_ActiveSpeakerMode(kFMODSpeakerModeStereo), m_DriverCaps(0),
      m_DriverSpeakerMode(kFMODSpeakerModeStereo), m_LastErrorCode(0), m_ScriptBuffers(nullptr),
      m_AccumulatedPauseTicks(0), m_PauseStartTicks(0)
{
}

AudioManager::~AudioManager()
{
    // The close must precede the release, because sources, filters, groups and sounds are let go
    // through a system object that still exists.
    CloseAudioSystem();
    if (m_FMODSystem != nullptr)
        m_FMODSystem->Release();
    m_FMODSystem = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Start-up

void AudioManager::StoreError(int result)
{
    std::lock_guard<std::mutex> lock(s_AudioManagerErrorLock);
    // Text and code change under one lock, so a reader that takes the same lock sees a matching
    // pair.
    m_LastErrorString = FMODErrorString(result);
    m_LastErrorCode = result;
}

// Turns a kit result into a bool so that start-up steps can be chained. A failure is both stored
// and logged; the message and the kit's text are joined without a separator, so messages end with
// a space.
bool AudioManager::ValidateFMODResult(int result, const char* message)
{
    if (result == kFMODOk)
        return true;
    StoreError(result);
    ErrorString(Format("%s%s", message, FMODErrorString(result)));
    return false;
}

// Can be called again after a failure: the system object is kept, and StartAudioSystem creates one
// only when there is none.
bool AudioManager::InitializeAudioSystem()
{
    if (StartAudioSystem())
        return true;
    // A start-up that failed half way leaves no usable system (the object stays).
    CloseAudioSystem();
    return false;
}

bool AudioManager::StartAudioSystem()
{
    FMODDebugSetLevel(0);
    if (m_FMODSystem == nullptr)
    {
        // The memory hooks must be in place before the kit makes its first object, otherwise
        // blocks from two allocators would mix. A restart skips this part, since the system object
        // and its hooks survive a close.
        FMODMemoryInitialize(nullptr, 0, &AudioAlloc, &AudioRealloc, &AudioFree, 0xFFFFFFFFu);
        if (!ValidateFMODResult(FMODSystemCreate(&m_FMODSystem), "FMOD failed to initialize ... "))
        {
            m_FMODSystem = nullptr;
            return false;
        }
    }
    // Both variants set the output and the speaker mode before they call Init, as the kit
    // requires; the channel groups below are made on the initialised system.
    if (!(IsReproductionLogActive() ? InitReproduction() : InitNormal()))
        return false;
    if (!ValidateFMODResult(m_FMODSystem->SetStreamBufferSize(kAudioStreamBufferBytes, kFMODTimeUnitRawBytes),
                            "FMOD failed to initialize ... "))
        return false;
    if (!ValidateFMODResult(m_FMODSystem->SetCallback(&AudioSystemCallback), "FMOD failed to setup system callbacks ... "))
        return false;
    if (!ValidateFMODResult(m_FMODSystem->Set3DRolloffCallback(&AudioSource::RolloffCallback),
                            "FMOD failed to setup channel callbacks ... "))
        return false;
    const char* kGroupFailure = "FMOD failed to setup channel groups ... ";
    // The chain stops at the first failure, and InitializeAudioSystem then closes the system,
    // which releases the groups made so far. MainMix and IgnoreMix are siblings under the master
    // group, so a volume set on MainMix leaves IgnoreMix alone, while filters on the master group
    // reach both.
    if (!ValidateFMODResult(m_FMODSystem->CreateChannelGroup("MainMix", &m_ChannelGroupFXAll), kGroupFailure) ||
        !ValidateFMODResult(m_FMODSystem->GetMasterChannelGroup(&m_MasterGroup), kGroupFailure) ||
        !ValidateFMODResult(m_MasterGroup->AddGroup(m_ChannelGroupFXAll), kGroupFailure) ||
        !ValidateFMODResult(m_FMODSystem->CreateChannelGroup("IgnoreMix", &m_ChannelGroupFXIgnoreVolume), kGroupFailure) ||
        !ValidateFMODResult(m_MasterGroup->AddGroup(m_ChannelGroupFXIgnoreVolume), kGroupFailure) ||
        !ValidateFMODResult(m_FMODSystem->CreateChannelGroup("Preview", &m_ChannelGroupPreview), kGroupFailure))
        return false;
    m_ChannelGroupFXIgnoreVolume->SetVolume(1.0f);
    // From here the field records the requested mode, even if InitNormal settled for a smaller
    // one. AwakeFromLoad and SetSpeakerMode compare it with the setting, and a stored fallback
    // would make every awake restart the system.
    m_ActiveSpeakerMode = m_SpeakerMode;
    unsigned bufferLength = 0;
    int bufferCount = 0, outputChannels = 0, inputChannels = 0;
    m_FMODSystem->GetDSPBufferSize(&bufferLength, &bufferCount);
    m_FMODSystem->GetSoftwareFormat(nullptr, nullptr, &outputChannels, &inputChannels, nullptr);
    delete m_ScriptBuffers;
    // The second size holds one DSP buffer at the larger of the two channel counts: 2 outputs, 6
    // inputs and 1024 samples give 6144. It depends on the running format, so the buffers are
    // rebuilt at each start.
    m_ScriptBuffers = new ScriptBuffers(kPCMReaderBufferSamples, size_t(std::max(outputChannels, inputChannels)) * bufferLength);
    return true;
}

bool AudioManager::InitNormal()
{
    int drivers = 0;
    if (!ValidateFMODResult(m_FMODSystem->GetNumDrivers(&drivers), "FMOD failed to get number of drivers ... "))
        return false;
    // A machine without an output device gets the silent output, so the start-up can go on and the
    // rest of the manager has a system to work with.
    if (drivers == 0 &&
        !ValidateFMODResult(m_FMODSystem->SetOutput(kFMODOutputNoSound), "FMOD failed to initialize nosound device ... "))
        return false;
    int driver = 0;
    m_FMODSystem->GetDriver(&driver);
    if (!ValidateFMODResult(m_FMODSystem->GetDriverCaps(driver, &m_DriverCaps, nullptr, nullptr, &m_DriverSpeakerMode),
                            "FMOD failed to get driver capabilities ... "))
        return false;
    m_ActiveSpeakerMode = m_SpeakerMode;
    // Takes the smaller of the requested and the driver's mode: 5.1 on a stereo driver becomes
    // stereo. Prologic is exempt and is asked for as it stands.
    if (m_DriverSpeakerMode < m_ActiveSpeakerMode && m_SpeakerMode != kFMODSpeakerModePrologic)
        m_ActiveSpeakerMode = m_DriverSpeakerMode;
    // A refused mode is only logged and stereo is tried instead; the start-up fails only if stereo
    // is refused too.
    if (m_FMODSystem->SetSpeakerMode(m_ActiveSpeakerMode) != kFMODOk)
    {
        ErrorString("FMOD could not set speaker mode to the one specified in the project settings. Falling back to stereo.");
        m_ActiveSpeakerMode = kFMODSpeakerModeStereo;
        if (!ValidateFMODResult(m_FMODSystem->SetSpeakerMode(kFMODSpeakerModeStereo), "FMOD failed to set speaker mode ... "))
            return false;
    }
    return ValidateFMODResult(m_FMODSystem->Init(kVoiceCount, 0, nullptr), "FMOD failed to initialize ... ");
}

// Sets up a capture in place of playback: the mix goes to a WAV file in a fixed format,
// independent of the project's speaker mode and of the devices present.
bool AudioManager::InitReproduction()
{
    if (!ValidateFMODResult(m_FMODSystem->SetOutput(kFMODOutputWAVWriterNRT),
                            "[Reproduction]FMOD failed to initialize WAV writer output... "))
        return false;
    if (!ValidateFMODResult(m_FMODSystem->SetSpeakerMode(kFMODSpeakerModeStereo), "[Reproduction]FMOD failed to set speaker mode... "))
        return false;
    if (!ValidateFMODResult(m_FMODSystem->SetSoftwareFormat(kAudioReproductionRate, kFMODSoundFormatPCM8, 0,
                                                            kAudioMaxInputChannels, kFMODResamplerLinear),
                            "[Reproduction]FMOD failed to set software format... "))
        return false;
    // The capture's folder is made or entered without following a link: a link or another
    // user's folder planted there is refused, and so is the capture.
    EngineString refusal;
    const int folderFd = OpenFolderOfUser(GetReproductionFolder(), "Audio", true, &refusal);
    if (folderFd == -1)
    {
        ErrorString(Format("[Reproduction]The audio capture folder cannot be used: %s.",
                           refusal.empty() ? "it cannot be made" : refusal.c_str()));
        return false;
    }
    close(folderFd);
    const EngineString folder = AppendPathName(GetReproductionFolder(), "/Audio/");
    const EngineString path = AppendPathName(folder, "audio_output.wav");
    // For the WAV writer, the last argument of Init is the path of the output file. The two flags
    // make mixing and streaming run inside the kit's Update instead of on its own threads, so the
    // capture advances with AudioManager::Update.
    return ValidateFMODResult(m_FMODSystem->Init(kVoiceCount, kFMODInitMixFromUpdate | kFMODInitStreamFromUpdate,
                                                 const_cast<char*>(path.c_str())),
                              "[Reproduction]FMOD failed to initialize ... ");
}

// Tears down from users to resources: sources, listeners, zones and script filters first, then the
// groups, then the clips' sounds, and the kit last. The system object itself is kept for a later
// start; only the destructor releases it.
void AudioManager::CloseAudioSystem()
{
    if (m_FMODSystem != nullptr)
    {
        ForEachLoaded<AudioSource>(CLASS_AudioSource, [](AudioSource& source) { source.Cleanup(); });
        ForEachLoaded<AudioListener>(CLASS_AudioListener, [](AudioListener& listener) { listener.Cleanup(); });
        ForEachLoaded<AudioReverbZone>(CLASS_AudioReverbZone, [](AudioReverbZone& zone) { zone.Cleanup(); });
        // Script filters on any other game object: their DSPs go with the kit.
        ForEachLoaded<Object>(CLASS_MonoBehaviour, [](Object& behaviour) { CleanupScriptFilter(behaviour); });
        // Each pointer is nulled after its release, so a second close, such as the destructor's
        // after a failed start, finds nothing left to release.
        FMODChannelGroup** groups[] = {&m_ChannelGroupPreview, &m_ChannelGroupFXAll, &m_ChannelGroupFXIgnoreVolume};
        for (FMODChannelGroup** group : groups)
        {
            if (*group != nullptr)
                (*group)->Release();
            *group = nullptr;
        }
        m_MasterGroup = nullptr;  // the kit's own: it goes with the close
        std::vector<Object*> clips;
        Object::FindObjectsOfType(CLASS_AudioClip, &clips);
        // Sounds are released after the sources have been cleaned up, so that no source is still
        // set up to play them.
        for (Object* clip : clips)
            if (AudioClip* audioClip = dynamic_cast<AudioClip*>(clip))
                audioClip->ReleaseSound();
        m_FMODSystem->Close();
    }
    delete m_ScriptBuffers;
    m_ScriptBuffers = nullptr;
}

void AudioManager::RestartWithNewSettings()
{
    // Everything made by the old system is gone after this close, so it is rebuilt in order of
    // dependence: clips' sounds, script filters, the sources that play and use them, then
    // listeners and reverb zones. A failed start is not reported here; AwakeFromLoad tests for the
    // system afterwards.
    CloseAudioSystem();
    InitializeAudioSystem();
    std::vector<Object*> clips;
    Object::FindObjectsOfType(CLASS_AudioClip, &clips);
    for (Object* clip : clips)
        if (AudioClip* audioClip = dynamic_cast<AudioClip*>(clip))
            audioClip->ReloadForRestart();
    ForEachLoaded<Object>(CLASS_MonoBehaviour, [](Object& behaviour) {
        // A rebuilt DSP knows nothing of its component's state, so the bypass is set again from
        // the enabled flag.
        if (FMODDSP* dsp = GetScriptFilterDSP(behaviour, true))
            dsp->SetBypass(!static_cast<Behaviour&>(behaviour).GetEnabled());
    });
    ForEachLoaded<AudioSource>(CLASS_AudioSource, [](AudioSource& source) { source.AwakeFromLoad(kDefaultAwakeFromLoad); });
    // The master group is a new one, so the listeners' filters must be moved into it again.
    ForEachInList<AudioListenerNode>(m_Listeners, [](AudioListenerNode* node) { node->listener->ApplyFilters(); });
    ForEachInList<AudioReverbZoneNode>(m_ReverbZones, [](AudioReverbZoneNode* node) { node->zone->Init(); });
}

// ---------------------------------------------------------------------------------------------
// Settings

void AudioManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Covers both the first load and a load after a failed start, where the object exists but is
    // not initialised. A system that already runs is kept and only takes the new settings.
    if (m_FMODSystem == nullptr || !m_FMODSystem->IsInitialized())
    {
        InitializeAudioSystem();
        m_IsPaused = false;
        if (GetFMODSystem() == nullptr)
            return;
    }
    // Just after a successful start the two modes are equal, so this restarts only when a load
    // brings a different mode to a running system.
    if (m_ActiveSpeakerMode != m_SpeakerMode)
    {
        RestartWithNewSettings();
        if (GetFMODSystem() == nullptr)
            return;
    }
    // Loading puts the saved volume back in force and so replaces one set through SetVolume.
    m_CurrentVolume = m_Volume;
    if (m_ChannelGroupFXAll != nullptr)
        m_ChannelGroupFXAll->SetVolume(m_Volume);
    // The middle argument is the kit's distance factor; 1 means that one world unit counts as one
    // metre for the Doppler effect.
    m_FMODSystem->Set3DSettings(m_DopplerFactor, 1.0f, m_RolloffScale);
}

void AudioManager::SetVolume(float volume)
{
    // Without a running system the call is dropped, and the volume is not remembered for a later
    // start.
    if (GetFMODSystem() == nullptr || m_ChannelGroupFXAll == nullptr)
        return;
    m_ChannelGroupFXAll->SetVolume(volume);
    // Only the current volume follows; the saved m_Volume is untouched, so the next AwakeFromLoad
    // returns to it.
    m_CurrentVolume = volume;
}

void AudioManager::SetSpeakerMode(int mode)
{
    m_SpeakerMode = mode;
    // A restart cuts off everything that plays, so setting the mode that is already active does
    // nothing.
    if (m_SpeakerMode != m_ActiveSpeakerMode)
        RestartWithNewSettings();
}

// ---------------------------------------------------------------------------------------------
// Pause, DSP time, scheduling

namespace
{
UInt64 AudioDSPClock(FMODSystem* system)
{
    unsigned high = 0, low = 0;
    if (system == nullptr || system->GetDSPClock(&high, &low) != kFMODOk)
        return 0;
    // The cast must come before the shift, since shifting a 32-bit value by 32 is undefined. High
    // 1 and low 5 give 4294967301.
    return UInt64(high) << 32 | low;
}
}

void AudioManager::SetPause(bool pause)
{
    // A repeated call must stop here: a second pause would overwrite the start tick, and a second
    // resume would add the same span again.
    if (pause == m_IsPaused)
        return;
    m_IsPaused = pause;
    const UInt64 clock = AudioDSPClock(GetFMODSystem());
    if (pause)
    {
        m_PauseStartTicks = clock;
        ForEachInList<AudioSourceNode>(m_Sources, [&](AudioSourceNode* node) {
            AudioSource* source = node->source;
            if (source->IsPlayingInternal())
            {
                source->Pause();
                // The node moves from the active to the paused list, which marks the sources that
                // the manager itself stopped. Only these are resumed later, so a source that was
                // not playing stays as it was.
                m_PausedSources.push_back(*node);
            }
            source->SetOneShotsPaused(true);
        });
        return;
    }
    // The DSP clock runs on during a pause. A pause from tick 480000 to 576000 adds 96000, two
    // seconds at 48000 Hz, and GetDSPTime takes the sum off again.
    const UInt64 delta = clock - m_PauseStartTicks;
    m_AccumulatedPauseTicks += delta;
    ForEachInList<AudioSourceNode>(m_PausedSources, [&](AudioSourceNode* node) {
        AudioSource* source = node->source;
        source->Play(0.0);
        // Scheduled times are stored as DSP clock values and would have passed during the pause,
        // so they move on by its length.
        if (source->HasScheduledStartOrEnd())
            source->ShiftScheduledTimes(delta);
    });
    ForEachInList<AudioSourceNode>(m_Sources, [&](AudioSourceNode* node) {
        // m_IsPaused is already false here, so the argument is false for each source and its
        // one-shots go on.
        node->source->SetOneShotsPaused(m_IsPaused && !node->source->GetIgnoreListenerPause());
    });
}

double AudioManager::GetDSPTime() const
{
    FMODSystem* system = m_FMODSystem != nullptr && m_FMODSystem->IsInitialized() ? m_FMODSystem : nullptr;
    if (system == nullptr)
        return 0.0;
    int rate = 0;
    system->GetSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr);
    if (rate <= 0)
        return 0.0;
    // While paused the time stands still at the tick where the pause began, although the kit's
    // clock goes on.
    const UInt64 now = m_IsPaused ? m_PauseStartTicks : AudioDSPClock(system);
    // Leaves out all the time spent paused: clock 576000 with 96000 accumulated ticks at 48000 Hz
    // gives 10 seconds.
    return double(UInt64(now - m_AccumulatedPauseTicks)) / double(rate);
}

// Turns a delay into a DSP clock value; the sign selects the meaning. A positive delay is a point
// on the GetDSPTime scale, a negative one a wait from now. Zero, infinite and NaN delays give 0,
// as does a stopped system.
UInt64 AudioManager::GetScheduledStartClock(double delay) const
{
    FMODSystem* system = m_FMODSystem != nullptr && m_FMODSystem->IsInitialized() ? m_FMODSystem : nullptr;
    if (system == nullptr || delay == 0.0 || !std::isfinite(delay))
        return 0;
    int rate = 0;
    system->GetSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr);
    // The cap lies just below 2 to the power of 64, so the conversion to UInt64 stays defined for
    // huge delays.
    const double ticks = std::min(double(rate) * std::fabs(delay), 1.8e19);
    // Adding the accumulated pause reverses the subtraction in GetDSPTime: 10 seconds at 48000 Hz
    // with 96000 paused ticks give clock 576000.
    if (delay > 0.0)
        return UInt64(ticks) + m_AccumulatedPauseTicks;
    // A delay of -0.5 at 48000 Hz and clock 600000 gives 624000.
    return AudioDSPClock(system) + UInt64(ticks);
}

void AudioManager::Update()
{
    PROFILER_AUTO(gAudioManagerUpdate, nullptr);
    if (GetFMODSystem() == nullptr)
        return;
    // The order matters: scheduled sources join the active list first and so get their Update in
    // this same frame, and the listeners report the ears' new place before the sources and zones
    // update.
    ProcessScheduledSources();
    ForEachInList<AudioListenerNode>(m_Listeners, [](AudioListenerNode* node) { node->listener->Update(); });
    ForEachInList<AudioSourceNode>(m_Sources, [](AudioSourceNode* node) { node->source->Update(); });
    ForEachInList<AudioReverbZoneNode>(m_ReverbZones, [](AudioReverbZoneNode* node) { node->zone->Update(); });
    // Comes last, so the kit takes in this frame's positions and settings together.
    m_FMODSystem->Update();
}

void AudioManager::FixedUpdate()
{
    if (GetFMODSystem() == nullptr)
        return;
    // Serves the objects that move with physics. The kit's own Update is not called here, so what
    // is set takes effect with the next AudioManager::Update.
    ForEachInList<AudioListenerNode>(m_Listeners, [](AudioListenerNode* node) { node->listener->FixedUpdate(); });
    ForEachInList<AudioSourceNode>(m_Sources, [](AudioSourceNode* node) { node->source->FixedUpdate(); });
}

void AudioManager::ProcessScheduledSources()
{
    FMODSystem* system = GetFMODSystem();
    if (system == nullptr)
        return;
    // One reading of the clock serves all the sources of this pass, so two sources with the same
    // negative delay start on the same sample.
    const UInt64 now = AudioDSPClock(system);
    ForEachInList<AudioSourceNode>(m_ScheduledSources, [&](AudioSourceNode* node) {
        AudioSource* source = node->source;
        const FMODChannel& channel = source->GetChannel();
        const double delay = source->GetPendingDelay();
        if (delay != 0.0 && std::isfinite(delay))
        {
            int rate = 0;
            system->GetSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr);
            const UInt64 ticks = UInt64(std::min(double(rate) * std::fabs(delay), 1.8e19));
            // Follows the rule of GetScheduledStartClock, but with the shared clock reading
            // instead of a fresh one.
            const UInt64 start = delay > 0.0 ? ticks + m_AccumulatedPauseTicks : now + ticks;
            // The start clock must be set before the channel is unpaused below, or the sound would
            // begin at once. The kit takes the 64-bit value as two 32-bit halves.
            channel.SetDelay(kFMODDelayDSPClockStart, unsigned(start >> 32), unsigned(start));
        }
        source->MarkScheduledStart();
        // The channel stays silent if the source itself is paused, or if the manager is and the
        // source does not ignore that.
        channel.SetPaused(source->GetPausedFlag() || (m_IsPaused && !source->GetIgnoreListenerPause()));
        // The scheduled list and the active list use two different nodes of the source, so one is
        // unlinked here and the other is linked below.
        node->RemoveFromList();
        m_Sources.push_back(source->GetNode());
    });
}

void AudioManager::AddSource(AudioSource* source)
{
    m_Sources.push_back(source->GetNode());
}

void AudioManager::RemoveSource(AudioSource* source)
{
    // A source has one node for the active or paused list and another for the scheduled list. Both
    // must go, or a list would keep pointing into a source that may be destroyed.
    source->GetNode().RemoveFromList();
    source->GetScheduledNode().RemoveFromList();
}

void AudioManager::ScheduleSource(AudioSource* source, double delay)
{
    // The delay is only stored here; ProcessScheduledSources turns it into a start clock at the
    // manager's next Update. Sources scheduled within one frame therefore share a time base.
    source->SetPendingDelay(delay);
    m_ScheduledSources.push_back(source->GetScheduledNode());
}

void AudioManager::AddReverbZone(AudioReverbZone* zone)
{
    m_ReverbZones.push_back(zone->GetNode());
}

void AudioManager::AddListener(AudioListener* listener)
{
    m_Listeners.push_back(listener->GetNode());
}

AudioListener* AudioManager::GetListener() const
{
    // The listener at the front is the one that joined first among those still in the list.
    return m_Listeners.empty() ? nullptr : static_cast<AudioListenerNode*>(m_Listeners.front())->listener;
}

// Decides where velocity is measured: 1, in FixedUpdate, if the object or one of its ancestors has
// a Rigidbody, since physics moves it in fixed steps; otherwise 2, in Update. It never returns 0,
// which AudioListener uses for undecided.
int AudioManager::GetVelocityUpdateMode(Vorna::GameObject& go) const
{
    const Transform* transform = go.QueryComponent<Transform>();
    for (Vorna::GameObject* current = &go; current != nullptr;)
    {
        if (current->QueryComponentImplementation(CLASS_Rigidbody) != nullptr)
            return 1;
        // The walk goes up through the transforms, so an object without one is the last to be
        // tested.
        transform = transform != nullptr ? transform->GetParent() : nullptr;
        current = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
    }
    return 2;
}

int AudioManager::GetActiveSourceCount() const
{
    // Walks the whole list at each call. Sources paused by the manager have moved to the other
    // list, so they are not counted here.
    return CountList(m_Sources);
}

int AudioManager::GetManagerPausedSourceCount() const
{
    return CountList(m_PausedSources);
}

void AudioManager::SetListenerAttributes(const FMODVector& position, const FMODVector& velocity, const FMODVector& forward,
                                         const FMODVector& up)
{
    // There is one set of ears, listener 0: when several AudioListeners are active, the last one
    // to report wins.
    if (GetFMODSystem() != nullptr)
        m_FMODSystem->Set3DListenerAttributes(0, &position, &velocity, &forward, &up);
}

// ---------------------------------------------------------------------------------------------
// Sounds

FMODSound* AudioManager::CreateFMODSound(const void* nameOrData, FMODCreateSoundExInfo exInfo, unsigned mode)
{
    // Common path for clip sounds. A failure returns null and is stored as the last error but not
    // logged, so reporting it is left to the caller.
    FMODSystem* system = GetFMODSystem();
    if (system == nullptr)
        return nullptr;
    // Declared outside the branch because name points into it until CreateSound has returned.
    UTF16Array path;
    const char* name = static_cast<const char*>(nameOrData);
    // The name is converted only if it really is a path. With user callbacks it is the address of
    // an AudioWWWSource, and with the memory bits it is sound data; reading either as text would
    // be wrong.
    if ((mode & kPathModeBits) == 0 && name != nullptr && exInfo.userOpen == nullptr)
    {
        // Paths reach the kit as UTF-16.
        if (ConvertUTF8StringToUTF16(EngineString(name), path))
        {
            // The kit finds the end of the path by its terminating zero, so one is added after the
            // conversion.
            path.push_back(0);
            name = reinterpret_cast<const char*>(path.data());
            mode |= kFMODUnicode;
        }
    }
    FMODSound* sound = nullptr;
    const int result = system->CreateSound(name, mode, &exInfo, &sound);
    if (result != kFMODOk)
    {
        StoreError(result);
        return nullptr;
    }
    // Looping starts switched off, even for modes that ask for it, as kWWWSoundMode does with
    // kFMODLoopNormal.
    sound->SetMode(kFMODLoopOff);
    return sound;
}

FMODSound* AudioManager::CreateFMODSoundFromWWW(WWW* download, bool threeD, int type, int format, int channels,
                                                int frequency, bool stream)
{
    if (GetFMODSystem() == nullptr || download == nullptr)
        return nullptr;
    unsigned mode = kWWWSoundMode;
    if (type == kFMODSoundTypeMPEG)
        mode = (mode & ~unsigned(kFMODIgnoreTags)) | kFMODMPEGSearch;
    // The old bit is cleared before its opposite is set, here and for 2D, so the mode never
    // carries both of a pair.
    if (!stream)
        mode = (mode & ~unsigned(kFMODCreateStream)) | kFMODCreateSample;
    if (!threeD)
        mode = (mode & ~unsigned(kFMOD3D)) | kFMOD2D;
    if (type == kFMODSoundTypeRaw)
        mode |= kFMODOpenRaw;
    FMODCreateSoundExInfo info;
    info.decodeBufferSize = kAudioWWWDecodeBufferBytes;
    info.suggestedSoundType = type;
    // Raw data has no header to read these from, so format, frequency and channel count must come
    // from the caller.
    info.format = format;
    info.defaultFrequency = frequency;
    info.channelCount = channels;
    const AudioWWWFileCallbacks callbacks = GetAudioWWWFileCallbacks();
    info.userOpen = callbacks.open;
    info.userClose = callbacks.close;
    info.userRead = callbacks.read;
    info.userSeek = callbacks.seek;
    // Lives on this stack frame, which is enough because the open callback copies both fields
    // during CreateSound. The download is only borrowed and must outlive the sound that reads from
    // it.
    AudioWWWSource source = {download, stream};
    return CreateFMODSound(&source, info, mode);
}

FMODSound* AudioManager::CreateFMODSoundFromMovie(AudioClip* clip, bool threeD)
{
    if (GetFMODSystem() == nullptr || clip == nullptr)
        return nullptr;
    const int frequency = clip->GetFrequency();
    const int channels = clip->GetChannelCount();
    const double duration = clip->GetMovieDuration();
    FMODCreateSoundExInfo info;
    // A negative duration yields the largest length, and the cap keeps long movies one below it.
    // Ten seconds of 44100 Hz stereo give 3528000 bytes, twice the 1764000 that PCM16 needs. The
    // product starts with a double, so it cannot overflow an int.
    info.length = duration < 0.0 ? 0xFFFFFFFFu
                                 : unsigned(std::min(double(0xFFFFFFFEu), duration * frequency * channels * 2.0 * 2.0));
    info.decodeBufferSize = kAudioMovieDecodeBufferBytes;
    info.format = kFMODSoundFormatPCM16;
    info.defaultFrequency = frequency;
    info.channelCount = channels;
    // The samples are pulled from the clip through the callback, so no name or data is passed. The
    // sound holds a bare pointer to the clip, which must therefore outlive it.
    info.pcmReadCallback = &AudioClip::MovieReadCallback;
    info.userData = clip;
    return CreateFMODSound(nullptr, info, threeD ? kMovieSoundMode3D : kMovieSoundMode2D);
}

FMODChannel AudioManager::PlaySound(FMODSound* sound, bool paused)
{
    // Returned as it is when there is no system or no sound, so callers get an empty channel
    // instead of an error code.
    FMODChannel channel;
    FMODSystem* system = GetFMODSystem();
    if (system == nullptr || sound == nullptr)
        return channel;
    // The -1 lets the kit choose a free channel. Starting paused gives the caller time to set the
    // channel up before it is heard.
    const int result = system->PlaySound(-1, sound, paused, &channel);
    if (result != kFMODOk)
        StoreError(result);
    return channel;
}

// ---------------------------------------------------------------------------------------------
// Microphones

void AudioManager::FillRecordDevices(std::vector<EngineString>* names)
{
    // Cleared first, or a second call would find its own old names and add suffixes to them. The
    // system is used unchecked, so callers must make sure that it runs.
    m_MicrophoneDevices.clear();
    int count = 0;
    if (m_FMODSystem->GetRecordNumDrivers(&count) != kFMODOk)
        return;
    for (int i = 0; i < count; ++i)
    {
        char name[kAudioMaxDriverNameLength] = {};
        m_FMODSystem->GetRecordDriverInfo(i, name, kAudioMaxDriverNameLength);
        EngineString unique = name;
        // Names are keys of the map and must differ: three devices called Mic become Mic, Mic 1
        // and Mic 2.
        for (int suffix = 1; m_MicrophoneDevices.count(unique) != 0; ++suffix)
            unique = EngineString(name) + Format(" %i", suffix);
        m_MicrophoneDevices[unique] = i;
        if (names != nullptr)
            names->push_back(unique);
    }
}

std::vector<EngineString> AudioManager::GetRecordDevices()
{
    std::vector<EngineString> names;
    // Without the user's permission for the microphone the list is empty, just as if there were no
    // device.
    if (GetFMODSystem() == nullptr || !GetUserAuthorizationManager().HasUserAuthorization(kAuthorizeMicrophone))
        return names;
    FillRecordDevices(&names);
    return names;
}

int AudioManager::GetMicrophoneDeviceIDFromName(const EngineString& name)
{
    if (GetFMODSystem() == nullptr)
        return 0;
    // The map is filled on first use and then reused; GetRecordDevices is what rebuilds it when
    // devices change.
    if (m_MicrophoneDevices.empty())
        FillRecordDevices(nullptr);
    const auto found = m_MicrophoneDevices.find(name);
    // An unknown name gives device 0, so the caller cannot tell it from the first device.
    return found != m_MicrophoneDevices.end() ? found->second : 0;
}

FMODSound* AudioManager::CreateRecordSound(int device, int lengthSeconds, int frequency)
{
    // Makes the empty mono sound that the driver records into. Expects a running system and a
    // positive length and frequency, which StartRecord has checked; a negative value would wrap in
    // the unsigned product below.
    int caps = 0;
    const int result = m_FMODSystem->GetRecordDriverCaps(device, &caps, nullptr, nullptr);
    if (result != kFMODOk)
    {
        LogFMODResult("Failed to get record driver caps", result);
        return nullptr;
    }
    FMODCreateSoundExInfo info;
    const int bytes = RecordBytesFromCaps(caps, &info.format);
    info.channelCount = 1;
    info.defaultFrequency = frequency;
    // Computed in 64 bits because the product soon leaves 32: at 48000 Hz in PCM16, 22369 seconds
    // still fit the limit and 22370 do not. Ten seconds at 44100 Hz take 882000 bytes.
    const UInt64 length = UInt64(bytes) * UInt64(lengthSeconds) * UInt64(frequency);
    if (length > 0x7FFFFFFFull)
    {
        ErrorString("Failed to create sound clip for recording");
        return nullptr;
    }
    info.length = unsigned(length);
    FMODSound* sound = nullptr;
    if (m_FMODSystem->CreateSound(nullptr, kRecordSoundMode, &info, &sound) != kFMODOk)
    {
        ErrorString("Failed to create sound clip for recording");
        return nullptr;
    }
    return sound;
}

// Returns the instance ID of a new clip that is being recorded into, or 0 on failure.
int AudioManager::StartRecord(int device, bool loop, int lengthSeconds, int frequency)
{
    if (GetFMODSystem() == nullptr || !GetUserAuthorizationManager().HasUserAuthorization(kAuthorizeMicrophone))
        return 0;
    if (lengthSeconds <= 0)
    {
        ErrorString("Length of the recording must be greater than zero (0)");
        return 0;
    }
    if (frequency <= 0)
    {
        ErrorString("Frequency must be greater than zero (0)");
        return 0;
    }
    FMODSound* sound = CreateRecordSound(device, lengthSeconds, frequency);
    if (sound == nullptr)
        return 0;
    const int result = m_FMODSystem->RecordStart(device, sound, loop);
    if (result != kFMODOk)
    {
        LogFMODResult("Starting Microphone failed", result);
        // Until InitWithSound hands the sound to the clip it belongs to this function, so each
        // failure path has to release it.
        sound->Release();
        return 0;
    }
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(CLASS_AudioClip));
    if (clip == nullptr)
    {
        // Recording has already begun, so it is stopped before the sound it writes into is
        // released.
        m_FMODSystem->RecordStop(device);
        sound->Release();
        return 0;
    }
    if (clip->GetInstanceID() == 0)
        Object::AllocateAndAssignInstanceID(clip);
    // The clip is reset before it receives the sound, so the defaults cannot overwrite what
    // InitWithSound sets.
    clip->Reset();
    clip->InitWithSound(sound);
    clip->SetName("Microphone");
    return clip->GetInstanceID();
}

Object* AudioManager::StartRecording(int device, bool loop, int lengthSeconds, int frequency)
{
    const int instanceID = StartRecord(device, loop, lengthSeconds, frequency);
    return instanceID != 0 ? Object::IDToPointer(instanceID) : nullptr;
}

void AudioManager::EndRecord(int device)
{
    if (GetFMODSystem() != nullptr)
        m_FMODSystem->RecordStop(device);
}

bool AudioManager::IsRecording(int device)
{
    bool recording = false;
    if (GetFMODSystem() != nullptr)
        m_FMODSystem->IsRecording(device, &recording);
    return recording;
}

unsigned AudioManager::GetRecordPosition(int device)
{
    unsigned position = 0;
    // A failed query reads as 0, the same as a recording that has just begun; IsRecording tells
    // them apart.
    if (GetFMODSystem() != nullptr && m_FMODSystem->GetRecordPosition(device, &position) != kFMODOk)
        position = 0;
    return position;
}

void AudioManager::GetDeviceCaps(int device, int* minFrequency, int* maxFrequency)
{
    // Without a system the two outputs are not written, so the caller must give them values
    // beforehand.
    const int result = GetFMODSystem() != nullptr ? m_FMODSystem->GetRecordDriverCaps(device, nullptr, minFrequency, maxFrequency)
                                                   : int(kFMODErrUninitialized);
    if (result != kFMODOk)
        LogFMODResult("Failed to get record driver caps", result);
}

// ---------------------------------------------------------------------------------------------
// Profiler

void AudioManager::GetProfilerData(UInt32 (&words)[57])
{
    // Without a running system the words are left as they came in, so the caller must clear them
    // first.
    if (GetFMODSystem() == nullptr)
        return;
    float total = 0.0f;
    m_FMODSystem->GetCPUUsage(nullptr, nullptr, nullptr, nullptr, &total);
    int current = 0, peak = 0;
    FMODMemoryGetStats(&current, &peak, true);
    int playing = 0;
    m_FMODSystem->GetChannelsPlaying(&playing);
    unsigned used = 0;
    FMODMemoryUsageDetails details;
    m_FMODSystem->GetMemoryInfo(0xFFFFFFFFu, 0, &used, &details);
    words[0] = UInt32(GetActiveSourceCount());
    words[1] = UInt32(GetManagerPausedSourceCount());
    // CPU usage is sent as whole tenths of a percent, rounded: 12.34 becomes 123.
    words[2] = UInt32(std::floor(total * 10.0f + 0.5f));
    words[3] = UInt32(current);
    words[4] = UInt32(peak);
    words[5] = UInt32(playing);
    // A negative count would turn into a huge number when made unsigned, so it is shown as 0.
    words[6] = UInt32(std::max(0, ms_AudioClipCount));
    words[7] = UInt32(std::max(0, ms_AudioSourceCount));
    words[8] = used;
    // The 48 detail words follow the 9 above and fill the array exactly: 9 + 48 = 57.
    for (int i = 0; i < 48; ++i)
        words[9 + i] = details.words[i];
}

// ---------------------------------------------------------------------------------------------
// Registration and seams

INSTANTIATE_TEMPLATE_TRANSFER(AudioManager)

AudioManager* GetAudioManagerPtr()
{
    // The cast also gives null when the context holds no manager, so callers can test for a
    // missing manager.
    return dynamic_cast<AudioManager*>(GetManagerFromContext(ManagerContext::kAudioManager));
}

AudioManager& GetAudioManager()
{
    // For callers that need a manager: it is dereferenced after the assertion, so use
    // GetAudioManagerPtr where it may be absent.
    AudioManager* manager = GetAudioManagerPtr();
    Assert(manager != nullptr);
    return *manager;
}

void RegisterAudioManagerClass()
{
    SetClassRegistrationWithTransferSlots<AudioManager>();
}

namespace
{
ScriptAudioManager* ScriptingAudioManager() { return GetAudioManagerPtr(); }

Object* ConstructScriptAudioClip()
{
    Object* clip = Object::Produce(CLASS_AudioClip);
    // The clip gets an ID only if it has none yet, so an ID assigned by Produce is kept.
    if (clip != nullptr && clip->GetInstanceID() == 0)
        Object::AllocateAndAssignInstanceID(clip);
    return clip;
}

void PlayerLoopAudioUpdate()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->Update();
}

void PlayerLoopAudioFixedUpdate()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->FixedUpdate();
}

}

void GetAudioManagerProfilerData(UInt32 (&words)[57])
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->GetProfilerData(words);
}

void InstallAudioManagerServices()
{
    // Each installed function looks the manager up when it is called, so the services can be set
    // before a manager exists; until then the loop functions do nothing and the script getter
    // returns null.
    ScriptingAudioServices scripting;
    scripting.getAudioManager = &ScriptingAudioManager;
    scripting.constructAudioClip = &ConstructScriptAudioClip;
    SetScriptingAudioServices(scripting);
    PlayerLoopAudioServices loop;
    loop.update = &PlayerLoopAudioUpdate;
    loop.fixedUpdate = &PlayerLoopAudioFixedUpdate;
    SetPlayerLoopServices(loop);
    InstallAudioCustomFilterServices();
}

void SetAudioManagerPause(bool pause)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetPause(pause);
}

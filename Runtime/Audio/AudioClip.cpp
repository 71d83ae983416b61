// The audio clip.
//   Stored data: the transfer's old versions, format helpers.
//   Sounds: mode bits, ex-info, creation from data, path, download, movie, script callbacks.
//   Channels and stream instances; lengths; sample access for scripts.
//   The movie queue and the kit callbacks.
#include "Runtime/Audio/AudioClip.h"
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioScriptThread.h"
#include "Runtime/Audio/ScriptBuffers.h"
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/Export/WWW.h"
#include "Runtime/Graphics/MoviePlayback.h"
#include "Runtime/Scripting/LogMonoException.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

IMPLEMENT_CLASS(AudioClip)

namespace
{
// GetMode starts from these bits whatever the source of the audio, then adds 2D or 3D and the way
// of opening.
const unsigned kClipBaseMode = kFMODCustomRolloff3D | kFMODMPEGSearch | kFMODSoftware | kFMODLoopNormal;

// Asked by GetMode for clips held in memory with m_Stream 1: a listed type stays encoded in a
// compressed sample, any other is opened as a stream. WAV (20) and MPEG (13) are listed, Ogg
// Vorbis (14) is not.
bool TypeIsCompressedSample(int type)
{
    switch (type)
    {
        case 2: case 9: case 10: case 12: case 13: case 17: case 20: case 21: case 22: return true;
        default: return false;
    }
}

// The tracker types (it, mod, s3m, xm) and MPEG. The accurate-time bit makes the kit scan such a
// file when it opens it, so that lengths and seeks are exact, at the price of a slower open.
bool TypeNeedsAccurateTime(int type)
{
    return type == 10 || type == 12 || type == 13 || type == 17 || type == 21;
}

// Null while there is no audio manager, so callers test the result before using it.
AudioManager* ClipAudioManager() { return GetAudioManagerPtr(); }

// Writes the low bytes of the value, lowest first, whatever the byte order of the machine: 0x1234
// in two bytes gives 34 12.
void PutClipLE(UInt8* p, UInt32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = UInt8(value >> (8 * i));
}
}

// The load state starts as failed, meaning no sound yet, which is what lets IsReadyToPlay try a
// load for a clip fed by a download or a movie.
AudioClip::AudioClip(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode), m_Frequency(0), m_Type(0), m_Format(0), m_Channels(0), m_3D(true), m_UseHardware(false),
      m_Stream(0), m_BitsPerSample(0), m_ScriptCreated(false), m_ScriptLengthSamples(0), m_ScriptStream(true),
      m_StreamData(nullptr), m_ExternalStream(false), m_MoviePlayback(nullptr), m_Sound(nullptr),
      m_LoadState(kLoadStateFailed), m_ScriptDomain(nullptr), m_WWWStreamed(false), m_LoadedThreaded(false)
{
    ++AudioManager::ms_AudioClipCount;
}

// The sound goes first, because it may still read from the download and its callbacks reach this
// clip through its user data.
AudioClip::~AudioClip()
{
    --AudioManager::ms_AudioClipCount;
    ReleaseSound();
    if (m_StreamData != nullptr)
        m_StreamData->Release();
    // The movie may have been given another clip since, so its link is cleared only if it still
    // points here.
    if (m_MoviePlayback != nullptr && m_MoviePlayback->GetMovieAudioClip() == this)
        m_MoviePlayback->SetMovieAudioClip(nullptr);
}

// Restores the stored settings only. The sound, the encoded data, the channel count and the
// frequency stay as they are.
void AudioClip::Reset()
{
    Super::Reset();
    m_Format = m_Type = 0;
    m_3D = true;
    m_UseHardware = false;
    m_Stream = 0;
}

// ---------------------------------------------------------------------------------------------
// Stored data

bool AudioClip::ConvertOldFormat(int oldIndex, int* format, int* type)
{
    // Each row is {format, type}, indexed by the old format number. Row 5 is the Ogg Vorbis one
    // (type 14); row 0 carries no audio.
    static const int kTable[6][2] = {{0, 0}, {1, 16}, {2, 16}, {1, 16}, {2, 16}, {2, 14}};
    if (oldIndex < 0 || oldIndex > 5)
        return false;
    *format = kTable[oldIndex][0];
    *type = kTable[oldIndex][1];
    return true;
}

// Returns 0 for data that does not start with a Vorbis identification header. The size test of 40
// covers the last byte read, the channel count at offset 39: the packet starts at 28, and its type
// byte, the six letters and a four-byte version come before the count.
int AudioClip::GetOggVorbisChannels(const UInt8* data, size_t size)
{
    // The first page: "OggS", stream version 0, beginning-of-stream set, continuation and
    // end-of-stream clear, then the identification packet (type 1, "vorbis") at byte 28.
    if (data == nullptr || size < 40 || std::memcmp(data, "OggS", 4) != 0 || data[4] != 0 || (data[5] & 0x07) != 0x02 ||
        data[28] != 1 || std::memcmp(data + 29, "vorbis", 6) != 0)
        return 0;
    return data[39];
}

// Builds the 44-byte RIFF header field by field and copies the samples behind it. For 2 channels
// at 44100 Hz the byte rate is 176400 and the frame size 4 bytes.
void AudioClip::WrapPCMInWAV(const UInt8* pcm, size_t size, int channels, int frequency, AudioData& out)
{
    // The RIFF size field holds bytes + 36 in 32 bits. Capping the data at 0xFFFFFFFF - 36 keeps
    // that sum from wrapping.
    const UInt32 bytes = UInt32(std::min<size_t>(size, 0xFFFFFFFFu - 36u));
    out.resize(size_t(kWAVHeaderBytes) + bytes);
    UInt8* h = out.data();
    std::memcpy(h, "RIFF", 4);
    PutClipLE(h + 4, bytes + 36, 4);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    PutClipLE(h + 16, 16, 4);
    PutClipLE(h + 20, 1, 2);
    PutClipLE(h + 22, UInt32(channels), 2);
    PutClipLE(h + 24, UInt32(frequency), 4);
    PutClipLE(h + 28, UInt32(frequency * channels * 2), 4);
    PutClipLE(h + 32, UInt32(channels * 2), 2);
    PutClipLE(h + 34, 16, 2);
    std::memcpy(h + 36, "data", 4);
    PutClipLE(h + 40, bytes, 4);
    if (bytes != 0)
        std::memcpy(h + kWAVHeaderBytes, pcm, bytes);
}

// Turns a record of the old layout into today's fields. Ogg Vorbis data is kept as it is, PCM data
// gets a WAV header so that the kit can open it from memory like any other file, and an unknown
// index leaves a clip without audio. The caller's buffer may be swapped, cleared or emptied here,
// so it must not be used afterwards.
void AudioClip::ReadOldVersion(int, int oldFormat, int frequency, AudioData& data, bool decompressOnLoad, bool swap)
{
    int format = 0, type = 0;
    if (!ConvertOldFormat(oldFormat, &format, &type))
    {
        ErrorString(Format("Unknown old audio format %d of clip %s", oldFormat, GetName()));
        // Format 0 with cleared data leads to the early return below, so the clip ends up empty
        // instead of holding bytes that nothing can read.
        format = type = 0;
        data.clear();
    }
    m_Stream = decompressOnLoad ? 0 : 1;
    if (oldFormat == 5)
    {
        // The old record's channel count comes from the Ogg header itself. An unreadable header
        // gives 0 channels, and the clip is then 2D.
        m_Channels = GetOggVorbisChannels(data.data(), data.size());
        m_Format = format;
        m_Type = type;
        m_Frequency = frequency;
        m_3D = m_Channels == 1;
        // Swapped rather than copied, as the encoded data can be large.
        m_AudioData.swap(data);
        return;
    }
    // Stored in the other byte order, 16-bit samples have each pair of bytes exchanged. An odd
    // last byte has no partner and is left alone.
    if (swap && format == 2)
        for (size_t i = 0; i + 1 < data.size(); i += 2)
            std::swap(data[i], data[i + 1]);
    // Old formats 1 and 2 are mono, 3 and 4 stereo. Mono clips become 3D and stereo clips 2D.
    m_Channels = oldFormat == 1 || oldFormat == 2 ? 1 : 2;
    m_3D = m_Channels == 1;
    m_Frequency = frequency;
    if (format == 0)
    {
        m_Format = m_Type = 0;
        m_AudioData.clear();
        return;
    }
    WrapPCMInWAV(data.data(), data.size(), m_Channels, frequency, m_AudioData);
    m_Format = 2;
    m_Type = 20;
}

// Ignores case and expects the extension without its dot: "OGG" gives 14, ".ogg" gives 0. Zero
// stands for unknown, which InitStream reports as an error.
int AudioClip::GetFormatFromExtension(const EngineString& extension)
{
    EngineString lower = extension;
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    struct Entry { const char* extension; int type; };
    static const Entry kEntries[] = {{"ogg", 14}, {"mp2", 13}, {"mp3", 13}, {"wav", 20}, {"it", 10},
                                     {"xm", 21}, {"s3m", 17}, {"mod", 12}};
    for (const Entry& e : kEntries)
        if (lower == e.extension)
            return e.type;
    return 0;
}

// False for an unknown extension too, so a false result does not mean that the file is MPEG.
bool AudioClip::IsNonMPEGFormatExtension(const EngineString& extension)
{
    const int type = GetFormatFromExtension(extension);
    return type != 0 && type != kFMODSoundTypeMPEG;
}

// ---------------------------------------------------------------------------------------------
// Sounds

unsigned AudioClip::GetMode() const
{
    // The sources are tested in a fixed order: external stream, script, streamed file, memory.
    // CreateSound tests them in the same order, and the two must stay in step, or a sound would be
    // opened with the mode bits of another source.
    unsigned mode = kClipBaseMode | (m_3D ? kFMOD3D : kFMOD2D);
    if (m_ExternalStream)
        mode |= kFMODCreateStream;
    else if (m_ScriptCreated)
    {
        mode |= kFMODOpenUser;
        if (m_ScriptStream)
            mode |= kFMODCreateStream;
    }
    else if (!m_StreamingInfo.path.empty())
        mode |= kFMODCreateStream;
    else
    {
        mode |= kFMODOpenMemory;
        // With m_Stream 1 a WAV (type 20) becomes a compressed sample, while Ogg Vorbis (type 14)
        // becomes a stream that goes on reading m_AudioData. Any other m_Stream value adds no bit
        // here, and the kit decodes the clip into a plain sample.
        if (m_Stream == 1)
            mode |= TypeIsCompressedSample(m_Type) ? kFMODCreateCompressedSample : kFMODCreateStream;
    }
    if (TypeNeedsAccurateTime(m_Type))
        mode |= kFMODAccurateTime;
    return mode;
}

// Describes the sound to the kit. The length starts as the size of the encoded data and is
// replaced for script clips and streamed files, which have their bytes elsewhere.
FMODCreateSoundExInfo AudioClip::BuildExInfo() const
{
    FMODCreateSoundExInfo info;
    info.length = unsigned(m_AudioData.size());
    info.channelCount = m_Channels;
    info.defaultFrequency = m_Frequency;
    info.format = m_Format;
    info.suggestedSoundType = m_Type;
    // Lets the script callbacks find their clip even when the kit calls them while it is still
    // creating the sound, before LoadSound sets the user data.
    info.userData = const_cast<AudioClip*>(this);
    if (m_ScriptCreated)
    {
        // Four bytes for each float sample: 2 channels of 44100 samples give 352800 bytes. The
        // product is formed in 64 bits and then capped, so a long clip cannot wrap round to a
        // short length.
        const UInt64 length = UInt64(m_Channels) * m_ScriptLengthSamples * 4u;
        info.length = unsigned(std::min<UInt64>(length, 0xFFFFFFFEull));
        info.pcmReadCallback = &AudioClip::PCMReaderCallback;
        info.pcmSetPositionCallback = &AudioClip::PCMSetPositionCallback;
    }
    else if (!m_StreamingInfo.path.empty())
    {
        // The audio is one range of a larger file, so both its offset and its size are needed.
        info.fileOffset = m_StreamingInfo.offset;
        info.length = m_StreamingInfo.size;
    }
    return info;
}

// Makes a new sound from the clip's source and returns it without storing it in m_Sound. LoadSound
// uses it for the main sound and CreateChannel for further stream instances. Null means there is
// no manager, the source is not ready yet, or the kit refused it.
FMODSound* AudioClip::CreateSound()
{
    AudioManager* manager = ClipAudioManager();
    if (manager == nullptr)
        return nullptr;
    if (m_ExternalStream)
    {
        if (m_StreamData != nullptr)
        {
            // A download that is not played while it arrives must be complete first. Until then
            // the result is null, and IsReadyToPlay tries again later.
            if (!m_WWWStreamed && m_StreamData->GetProgress() < 1.0f)
                return nullptr;
            return manager->CreateFMODSoundFromWWW(m_StreamData, m_3D, m_Type, m_Format, m_Channels, m_Frequency, m_WWWStreamed);
        }
        if (m_MoviePlayback != nullptr)
        {
            // Read afresh on every attempt, since the movie may not know its audio layout when it
            // is first attached. A count or rate of zero means no sound yet.
            m_Channels = m_MoviePlayback->GetMovieAudioChannelCount();
            m_Frequency = m_MoviePlayback->GetMovieAudioRate();
            if (m_Channels > 0 && m_Frequency > 0)
                return manager->CreateFMODSoundFromMovie(this, m_3D);
        }
        // When LoadSound is the caller this is null, because it has just released the old sound.
        return m_Sound;
    }
    if (m_ScriptCreated)
        return manager->CreateFMODSound(GetName(), BuildExInfo(), GetMode());
    if (m_StreamingInfo.path.empty())
    {
        if (m_AudioData.empty())
            return nullptr;
        // Taken once, so that the test below judges the same mode the sound was created with. A
        // stream opened from memory keeps reading m_AudioData, so the buffer must outlive it.
        // After a sample has dropped the buffer, a further load finds no data, which is why
        // ReloadForRestart then goes back to the disk.
        const unsigned mode = GetMode();
        FMODSound* sound = manager->CreateFMODSound(m_AudioData.data(), BuildExInfo(), mode);
        // A sample holds the audio itself: the encoded copy is no longer needed.
        if (sound != nullptr && (mode & kFMODCreateStream) == 0)
            AudioData().swap(m_AudioData);
        return sound;
    }
    return manager->CreateFMODSound(m_StreamingInfo.path.c_str(), BuildExInfo(), GetMode());
}

// Replaces the clip's sound by a new one and brings the fields in line with it. Everything made
// from the old sound is released first, so channels playing from its stream instances stop even if
// the new load fails.
bool AudioClip::LoadSound()
{
    ReleaseSound();
    m_Sound = CreateSound();
    if (m_Sound == nullptr)
    {
        m_LoadState = kLoadStateFailed;
        // Data the kit refused (a damaged header, an unknown type): its sources would play
        // nothing without a word. Streams still waiting for their download or movie are not.
        AudioManager* manager = ClipAudioManager();
        // CreateSound drops the encoded data only on success, so after a refusal this still tells
        // a clip with bad data from an empty one.
        const bool hadData = m_ScriptCreated || !m_StreamingInfo.path.empty() || !m_AudioData.empty();
        if (!m_UnplayableReported && !m_ExternalStream && hadData && manager != nullptr &&
            manager->GetFMODSystem() != nullptr)
        {
            // Keeps the message to one for each clip, as the load may be tried many times.
            m_UnplayableReported = true;
            ErrorStringObject(Format("The audio clip %s cannot be played: %s", GetName(),
                                     FMODErrorString(manager->GetLastErrorCode())),
                              GetInstanceID());
        }
        return false;
    }
    m_LoadState = kLoadStateLoaded;
    m_Sound->SetUserData(this);
    // The first sound of a stream enters the instance list with no channel, so the first
    // CreateChannel can take it. From then on the list owns it. Hardware clips and downloads
    // played as they arrive stay out of the list, and m_Sound alone owns their sound.
    if ((GetMode() & kFMODCreateStream) != 0 && !m_UseHardware && !m_WWWStreamed)
        m_StreamInstances.push_back(StreamInstance{m_Sound, FMODChannel()});
    ReadSoundInfo();
    return true;
}

// Copies the kit's findings back into the clip. Type and format are filled in only where they were
// 0, so a stored or requested value survives; channels, bits, frequency and the 3D flag are
// overwritten by what the sound reports.
void AudioClip::ReadSoundInfo()
{
    if (m_Sound == nullptr)
        return;
    int type = 0, format = 0, channels = 0, bits = 0;
    m_Sound->GetFormat(&type, &format, &channels, &bits);
    if (m_Type == 0)
        m_Type = type;
    if (m_Format == 0)
        m_Format = format;
    m_Channels = channels;
    m_BitsPerSample = bits;
    float frequency = 0.0f;
    m_Sound->GetDefaults(&frequency, nullptr, nullptr, nullptr);
    m_Frequency = int(frequency);
    unsigned mode = 0;
    m_Sound->GetMode(&mode);
    m_3D = (mode & kFMOD3D) != 0;
}

// Without a working audio system no sound can exist, so that case counts as success and false is
// left for a real failure to load.
bool AudioClip::ReloadMovieSound()
{
    const bool loaded = LoadSound();
    AudioManager* manager = ClipAudioManager();
    return loaded || manager == nullptr || manager->GetFMODSystem() == nullptr;
}

// m_Sound is also in the instance list when that list was filled by LoadSound, so it is released
// either through the list or directly, never both ways. Each channel is stopped before its sound
// goes.
void AudioClip::ReleaseSound()
{
    if (m_StreamInstances.empty())
    {
        if (m_Sound != nullptr)
            m_Sound->Release();
    }
    else
    {
        for (StreamInstance& instance : m_StreamInstances)
        {
            instance.channel.Stop();
            if (instance.sound != nullptr)
                instance.sound->Release();
        }
        m_StreamInstances.clear();
    }
    m_Sound = nullptr;
}

// Loads again from what the clip still has in memory, or from its script or external source. A
// clip that gave up its encoded data after becoming a sample, or one that streams from a file, is
// read again through the persistent manager.
void AudioClip::ReloadForRestart()
{
    if (!m_AudioData.empty() || m_ScriptCreated || m_ExternalStream)
        LoadSound();
    else if (GetPersistentManagerPtr() != nullptr)
        GetPersistentManager().ReloadFromDisk(this);
}

void AudioClip::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // A sound made by AwakeFromLoadThreaded is kept if the mode has bit 2 set; otherwise the sound
    // is built here. The flag is cleared afterwards, so a later awake without a threaded load
    // loads again.
    if ((int(mode) & 2) == 0 || !m_LoadedThreaded)
        LoadSound();
    m_LoadedThreaded = false;
}

void AudioClip::AwakeFromLoadThreaded()
{
    Super::AwakeFromLoadThreaded();
    LoadSound();
    m_LoadedThreaded = true;
}

// Gives the caller a channel for this clip, or a null one if there is no manager, no sound or
// nothing could be played. A sample is shared by all its channels, but a stream has one read
// position and can serve one channel at a time, so overlapping plays of a stream need a sound
// each.
FMODChannel AudioClip::CreateChannel(void*)
{
    FMODChannel channel;
    AudioManager* manager = ClipAudioManager();
    if (manager == nullptr || m_Sound == nullptr)
        return channel;
    if ((GetMode() & kFMODCreateStream) == 0)
        channel = manager->PlaySound(m_Sound, true);
    else if (m_WWWStreamed)
    {
        // A download played as it arrives has one sound at a time: each new channel starts from a
        // freshly made one, and the sound of the earlier channel is released.
        ReleaseSound();
        m_Sound = CreateSound();
        if (m_Sound != nullptr)
            channel = manager->PlaySound(m_Sound, true);
    }
    else
    {
        // Looks for an instance that nobody uses. A paused one counts as taken, since its owner
        // may resume it, and a query that fails counts as free. If playing a free instance fails,
        // the search goes on with the next.
        for (StreamInstance& instance : m_StreamInstances)
        {
            bool playing = false, paused = false;
            if (instance.channel.IsPlaying(&playing) == kFMODOk && playing)
                continue;
            if (instance.channel.GetPaused(&paused) == kFMODOk && paused)
                continue;
            channel = manager->PlaySound(instance.sound, true);
            if (!channel.IsNull())
            {
                instance.channel = channel;
                break;
            }
        }
        // Every instance is taken, or none could be played: open the source once more. The new
        // sound joins the list even if its channel is null, so ReleaseSound will find it. Three
        // overlapping plays thus leave three instances, which later plays reuse.
        if (channel.IsNull())
        {
            FMODSound* sound = CreateSound();
            if (sound != nullptr)
            {
                sound->SetUserData(this);
                channel = manager->PlaySound(sound, true);
                m_StreamInstances.push_back(StreamInstance{sound, channel});
            }
        }
    }
    if (!channel.IsNull())
        channel.SetMode(m_3D ? kFMOD3D : kFMOD2D);
    return channel;
}

// Clips without a download or a movie answer true at once, even when their load failed. For the
// others each call before success is a full LoadSound, which is how a clip picks up its sound once
// enough data is there.
bool AudioClip::IsReadyToPlay()
{
    if ((m_StreamData == nullptr && m_MoviePlayback == nullptr) || m_LoadState == kLoadStateLoaded)
        return true;
    return LoadSound();
}

// A negative result stands for no movie. GetSampleCount tests for it, and GetLength asks after
// making sure that there is a movie.
double AudioClip::GetMovieDuration() const
{
    return m_MoviePlayback != nullptr ? double(m_MoviePlayback->GetDuration()) : -1.0;
}

unsigned AudioClip::GetSampleCount() const
{
    // A movie whose duration is negative falls through to the length of the kit's sound.
    if (m_MoviePlayback != nullptr && GetMovieDuration() >= 0.0)
        return unsigned(double(m_Frequency) * GetMovieDuration() * double(m_Channels));
    unsigned frames = 0;
    if (m_Sound != nullptr)
        m_Sound->GetLength(&frames, kFMODTimeUnitPCM);
    return frames;
}

// Seconds, from the kit's whole milliseconds: 1500 gives 1.5. A clip without a sound has length 0,
// while a movie clip passes on the movie's duration unchanged.
double AudioClip::GetLength() const
{
    if (m_MoviePlayback != nullptr)
        return GetMovieDuration();
    unsigned ms = 0;
    if (m_Sound == nullptr || m_Sound->GetLength(&ms, kFMODTimeUnitMS) != kFMODOk)
        return 0.0;
    return double(ms) / 1000.0;
}

// What is counted depends on how the clip is held: m_Stream 0 the kit's sound, 1 the sound, the
// encoded buffer or both by type, 2 the kit's stream buffer. The buffer counts by capacity, which
// is what it really occupies, and the sum is capped to fit the int result.
int AudioClip::GetRuntimeMemorySize() const
{
    unsigned soundBytes = 0;
    if (m_Sound != nullptr)
        m_Sound->GetMemoryInfo(0xFFFFFFFFu, 0, &soundBytes, nullptr);
    size_t bytes = size_t(Super::GetRuntimeMemorySize());
    if (m_Stream == 0)
        bytes += soundBytes;
    else if (m_Stream == 1)
    {
        if (m_Type == 9 || m_Type == 22)
            bytes += m_AudioData.capacity();
        else if (m_Type == kFMODSoundTypeOggVorbis)
            bytes += soundBytes + m_AudioData.capacity();
        else
            bytes += soundBytes;
    }
    else if (m_Stream == 2 && ClipAudioManager() != nullptr && ClipAudioManager()->GetFMODSystem() != nullptr)
    {
        unsigned size = 0;
        ClipAudioManager()->GetFMODSystem()->GetStreamBufferSize(&size, nullptr);
        bytes += size;
    }
    return int(std::min<size_t>(bytes, 0x7FFFFFFF));
}

// ---------------------------------------------------------------------------------------------
// Construction paths

bool AudioClip::CreateUserSound(const EngineString& name, unsigned lengthSamples, int channels, int frequency, bool threeD,
                                bool stream)
{
    // Reset must come before the assignments, as it would set the 3D flag back to true and the
    // format to 0.
    Reset();
    ReleaseSound();
    m_ScriptLengthSamples = lengthSamples;
    m_ScriptStream = stream;
    m_Frequency = frequency;
    m_Channels = channels;
    m_3D = threeD;
    m_ScriptCreated = true;
    m_Format = kFMODSoundFormatPCMFloat;
    m_BitsPerSample = 32;
    SetName(name.c_str());
    // The script domain has to be known before LoadSound: the kit may ask a stream for its first
    // samples while creating it, and PCMReaderCallback delivers none without a domain.
    SetupScriptCallbacks();
    return LoadSound();
}

// Remembers the domain of the calling thread, so call it from a thread that runs scripts. The
// kit's own threads attach to that domain before they call into it. mono_domain_get is a loaded
// function pointer and may be null.
void AudioClip::SetupScriptCallbacks()
{
    m_ScriptDomain = mono_domain_get != nullptr ? mono_domain_get() : nullptr;
}

// Ties the clip to a download or, if there is none, to a movie. With neither it does nothing and
// returns true. The result tells whether the source was accepted, not whether a sound exists yet:
// that load may succeed later through IsReadyToPlay.
bool AudioClip::InitStream(WWW* download, MoviePlayback* movie, bool stream, int type)
{
    if (download != nullptr)
    {
        EngineString url = download->GetUrl();
        // The query and fragment are cut off first, so "song.ogg?x=1" yields the extension "ogg"
        // and type 14.
        const size_t query = url.find_first_of("?#");
        if (query != EngineString::npos)
            url.erase(query);
        const EngineString extension = GetPathNameExtension(url);
        if (type == 0)
            type = GetFormatFromExtension(extension);
        m_Type = type;
        if (type == 0)
        {
            ErrorString(Format("Unable to determine the audio type from the URL (%s) . Please specify the type.", download->GetUrl()));
            return false;
        }
        if (type == kFMODSoundTypeMPEG)
        {
            ErrorString(Format("Streaming of '%s' on this platform is not supported", extension.c_str()));
            return false;
        }
        // Retained before the old one is released, so passing the same download again cannot drop
        // its last reference in between. The clip holds this reference until the destructor or
        // SetMoviePlayback gives it up.
        download->Retain();
        if (m_StreamData != nullptr)
            m_StreamData->Release();
        m_StreamData = download;
        m_ExternalStream = true;
        m_WWWStreamed = stream;
        {
            Mutex::AutoLock lock(m_QueueLock);
            m_Queue.reserve(65536);
        }
        LoadSound();
        return true;
    }
    if (movie != nullptr)
    {
        // Unlike the download, the movie is not retained; the clip keeps a bare pointer.
        m_MoviePlayback = movie;
        m_ExternalStream = true;
        LoadSound();
    }
    return true;
}

// Copies the data, so the caller may free its buffer after the call. The fields are set before
// LoadSound, because GetMode and BuildExInfo read them.
bool AudioClip::InitFromMemory(const UInt8* data, unsigned size, bool threeD, bool useHardware, int loadType, bool external,
                               int type, int format)
{
    m_3D = threeD;
    m_UseHardware = useHardware;
    m_Stream = loadType;
    m_ExternalStream = external;
    m_Type = type;
    m_Format = format;
    m_AudioData.assign(data, data + size);
    return LoadSound();
}

// Takes over a finished sound: the clip owns it from here and releases it with ReleaseSound. It is
// not put in the instance list, and what the clip knows of its format is read from the sound.
void AudioClip::InitWithSound(FMODSound* sound)
{
    ReleaseSound();
    SetupScriptCallbacks();
    m_Sound = sound;
    m_LoadState = kLoadStateLoaded;
    ReadSoundInfo();
    if (m_Sound != nullptr)
        m_Sound->SetUserData(this);
}

// Passing null merely cuts the link to the movie. A real movie replaces any download and fixes the
// format to raw 16-bit PCM. No sound is made here: the failed state makes the next IsReadyToPlay
// do it.
void AudioClip::SetMoviePlayback(MoviePlayback* playback)
{
    m_MoviePlayback = playback;
    if (playback == nullptr)
        return;
    m_ExternalStream = true;
    if (m_StreamData != nullptr)
        m_StreamData->Release();
    m_StreamData = nullptr;
    m_Frequency = playback->GetMovieAudioRate();
    m_Channels = playback->GetMovieAudioChannelCount();
    m_Format = kFMODSoundFormatPCM16;
    m_Type = kFMODSoundTypeRaw;
    m_BitsPerSample = 16;
    m_LoadState = kLoadStateFailed;
}

// ---------------------------------------------------------------------------------------------
// Sample access

void AudioClip::ConvertFloatToPCM(int format, const float* in, void* out, size_t count)
{
    // The count is in samples over all channels, not in frames. Integer formats scale by 128,
    // 32768 or 2147483648, truncate and clamp to the type's range: in 16 bits 0.5 gives 16384,
    // -1.0 gives -32768 and +1.0 gives 32767.
    UInt8* p = static_cast<UInt8*>(out);
    for (size_t i = 0; i < count; ++i)
    {
        // Clamped first, so that +1.0 saturates instead of wrapping to full negative.
        const double v = std::isnan(in[i]) ? 0.0 : std::max(-1.0, std::min(1.0, double(in[i])));
        switch (format)
        {
            case kFMODSoundFormatPCM8: p[i] = UInt8(SInt8(std::max(-128.0, std::min(127.0, std::trunc(v * 128.0))))); break;
            case kFMODSoundFormatPCM16:
            {
                const SInt16 s = SInt16(std::max(-32768.0, std::min(32767.0, std::trunc(v * 32768.0))));
                std::memcpy(p + 2 * i, &s, 2);
                break;
            }
            case kFMODSoundFormatPCM32:
            {
                const SInt32 s = SInt32(std::max(-2147483648.0, std::min(2147483647.0, std::trunc(v * 2147483648.0))));
                std::memcpy(p + 4 * i, &s, 4);
                break;
            }
            // Float samples are copied as they are, so values beyond 1.0 and NaN pass through
            // unclamped.
            case kFMODSoundFormatPCMFloat: std::memcpy(p + 4 * i, &in[i], 4); break;
            default: return;  // 24-bit and unknown formats: nothing written
        }
    }
}

// The inverse scaling: the most negative integer gives exactly -1.0, the largest stays just below
// +1.0 in the narrower formats. Returns false, with nothing written, for a format it cannot read.
bool AudioClip::ConvertPCMToFloat(int format, const void* in, float* out, size_t count)
{
    const UInt8* p = static_cast<const UInt8*>(in);
    switch (format)
    {
        case kFMODSoundFormatPCM8:
            for (size_t i = 0; i < count; ++i)
                out[i] = float(SInt8(p[i])) * (1.0f / 128.0f);
            return true;
        case kFMODSoundFormatPCM16:
            for (size_t i = 0; i < count; ++i)
            {
                SInt16 s;
                std::memcpy(&s, p + 2 * i, 2);
                out[i] = float(s) * (1.0f / 32768.0f);
            }
            return true;
        case kFMODSoundFormatPCM24:
            for (size_t i = 0; i < count; ++i)
            {
                // The three bytes go into the top of a 32-bit word, and the arithmetic shift back
                // brings the sign down with it: 00 00 80 becomes 0x80000000, then -8388608, which
                // scales to -1.0.
                const SInt32 s = SInt32(UInt32(p[3 * i]) << 8 | UInt32(p[3 * i + 1]) << 16 | UInt32(p[3 * i + 2]) << 24) >> 8;
                out[i] = float(s) * (1.0f / 8388608.0f);
            }
            return true;
        case kFMODSoundFormatPCM32:
            for (size_t i = 0; i < count; ++i)
            {
                SInt32 s;
                std::memcpy(&s, p + 4 * i, 4);
                // Divided as a double, since a float cannot hold every 32-bit integer.
                out[i] = float(double(s) / 2147483648.0);
            }
            return true;
        case kFMODSoundFormatPCMFloat: std::memcpy(out, p, count * 4); return true;
        default: ErrorString("Conversion from this format NOT supported"); return false;
    }
}

// Writes samples into a clip that is held as a sample; streams have no buffer to write to. Offset
// and count are in frames, so the array must hold count times the channel count of floats. Data
// that runs past the end is cut with a warning, and the call still succeeds.
bool AudioClip::SetData(const float* data, int count, int offset)
{
    if (m_Sound == nullptr)
        return false;
    if (m_Sound->IsStream())
    {
        ErrorStringObject("Cannot set data on streamed sample", GetInstanceID());
        return false;
    }
    const unsigned frames = GetSampleCount();
    if (count < 0 || offset < 0 || unsigned(offset) > frames)
    {
        ErrorStringObject(Format("Invalid range of the audio clip %s: offset %d, %d sample(s)", GetName(), offset, count), GetInstanceID());
        return false;
    }
    // The offset is known to be at most the frame count, so the unsigned subtraction cannot wrap.
    // With 1000 frames, offset 900 and count 200, 100 are discarded and 100 written.
    if (unsigned(count) > frames - unsigned(offset))
    {
        const unsigned excess = unsigned(count) - (frames - unsigned(offset));
        WarningStringObject(Format("Data too long to fit the audioclip: %s. %i sample(s) discarded", GetName(), int(excess)), GetInstanceID());
        count = int(frames - unsigned(offset));
    }
    // Lock takes bytes: 16 bits and 2 channels make 4 bytes a frame, so offset 900 locks from byte
    // 3600.
    const unsigned frameBytes = unsigned(m_BitsPerSample / 8 * m_Channels);
    void *ptr1 = nullptr, *ptr2 = nullptr;
    unsigned len1 = 0, len2 = 0;
    const int result = m_Sound->Lock(unsigned(offset) * frameBytes, unsigned(count) * frameBytes, &ptr1, &ptr2, &len1, &len2);
    if (result != kFMODOk)
    {
        ErrorStringObject(Format("Unable to lock the audio clip %s (%s)", GetName(), FMODErrorString(result)), GetInstanceID());
        return false;
    }
    const unsigned bytesPerSample = unsigned(std::max(1, m_BitsPerSample / 8));
    // The kit may hand out the range in two parts. The lengths are bytes and become single samples
    // here, so data + first is where the second part continues. The divisor is at least 1, in case
    // the bit count is 0.
    const size_t first = len1 / bytesPerSample;
    ConvertFloatToPCM(m_Format, data, ptr1, first);
    if (ptr2 != nullptr && len2 != 0)
        ConvertFloatToPCM(m_Format, data + first, ptr2, len2 / bytesPerSample);
    m_Sound->Unlock(ptr1, ptr2, len1, len2);
    return true;
}

// The reading counterpart of SetData, with the same units and range checks. If it returns false
// because the lock or the conversion failed, the caller's array must not be relied on.
bool AudioClip::GetData(float* data, int count, int offset)
{
    if (m_Sound == nullptr)
        return false;
    if (m_Sound->IsStream())
    {
        ErrorStringObject("Cannot get data from streamed sample", GetInstanceID());
        return false;
    }
    const unsigned frames = GetSampleCount();
    if (count < 0 || offset < 0 || unsigned(offset) > frames)
    {
        ErrorStringObject(Format("Invalid range of the audio clip %s: offset %d, %d sample(s)", GetName(), offset, count), GetInstanceID());
        return false;
    }
    if (unsigned(count) > frames - unsigned(offset))
    {
        WarningStringObject(Format("Data longer than the AudioClip: %s. %i sample(s) copied", GetName(), int(frames)), GetInstanceID());
        count = int(frames - unsigned(offset));
    }
    const unsigned frameBytes = unsigned(m_BitsPerSample / 8 * m_Channels);
    const unsigned range = unsigned(count) * frameBytes;
    void *ptr1 = nullptr, *ptr2 = nullptr;
    unsigned len1 = 0, len2 = 0;
    const int result = m_Sound->Lock(unsigned(offset) * frameBytes, range, &ptr1, &ptr2, &len1, &len2);
    if (result != kFMODOk)
    {
        ErrorStringObject(Format("Unable to lock the audio clip %s (%s)", GetName(), FMODErrorString(result)), GetInstanceID());
        return false;
    }
    bool ok = true;
    // A locked range larger than requested would overrun the caller's array, so nothing is copied
    // then. The sum is taken in 64 bits so that it cannot wrap, and the sound is unlocked on this
    // path too.
    if (UInt64(len1) + len2 > range)
    {
        WarningStringObject(Format("Array can not hold the number of samples (%d)", int(UInt64(len1) + len2 - range)), GetInstanceID());
        ok = false;
    }
    else
    {
        const unsigned bytesPerSample = unsigned(std::max(1, m_BitsPerSample / 8));
        const size_t first = len1 / bytesPerSample;
        ok = ConvertPCMToFloat(m_Format, ptr1, data, first);
        if (ok && ptr2 != nullptr && len2 != 0)
            ok = ConvertPCMToFloat(m_Format, ptr2, data + first, len2 / bytesPerSample);
    }
    m_Sound->Unlock(ptr1, ptr2, len1, len2);
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Movie queue and kit callbacks

bool AudioClip::QueueAudioData(const void* bytes, unsigned length)
{
    // The queue is filled and drained by different callers, so each access takes the lock. A block
    // that would push the queue past its limit is refused whole, and the caller can offer it
    // again.
    Mutex::AutoLock lock(m_QueueLock);
    if (m_Queue.size() + length > kMaxQueueBytes)
        return false;
    const UInt8* source = static_cast<const UInt8*>(bytes);
    m_Queue.insert(m_Queue.end(), source, source + length);
    return true;
}

void AudioClip::ClearQueue()
{
    Mutex::AutoLock lock(m_QueueLock);
    m_Queue.clear();
}

// Takes what there is, up to the requested length, and returns the number of bytes; the rest of
// the output is left untouched. ReadMovieAudio differs by taking all or nothing: with 3000 bytes
// queued and 4096 wanted, this gives 3000, while that one fails and leaves the queue as it was.
unsigned AudioClip::ReadQueue(void* out, unsigned length)
{
    Mutex::AutoLock lock(m_QueueLock);
    const unsigned taken = unsigned(std::min<size_t>(length, m_Queue.size()));
    if (taken == 0)
        return 0;
    std::memcpy(out, m_Queue.data(), taken);
    m_Queue.erase(m_Queue.begin(), m_Queue.begin() + taken);
    return taken;
}

bool AudioClip::ReadMovieAudio(void* out, unsigned length)
{
    Mutex::AutoLock lock(m_QueueLock);
    if (m_Queue.size() < length)
        return false;
    std::memcpy(out, m_Queue.data(), length);
    m_Queue.erase(m_Queue.begin(), m_Queue.begin() + length);
    return true;
}

unsigned AudioClip::GetQueuedBytes() const
{
    Mutex::AutoLock lock(m_QueueLock);
    return unsigned(m_Queue.size());
}

// Answers not ready when the queue is too short, so that the kit does not take an unfilled buffer
// for audio.
int AudioClip::MovieReadCallback(FMODSound* sound, void* data, unsigned byteCount)
{
    void* userData = nullptr;
    sound->GetUserData(&userData);
    AudioClip* clip = static_cast<AudioClip*>(userData);
    return clip != nullptr && clip->ReadMovieAudio(data, byteCount) ? int(kFMODOk) : int(kFMODErrNotReady);
}

// Called by the kit when it needs samples of a script clip. It lets the managed clip fill an array
// and copies that into the kit's buffer. It reports success even when no script can be reached, in
// which case the buffer is left as it came.
int AudioClip::PCMReaderCallback(FMODSound* sound, void* data, unsigned byteCount)
{
    void* userData = nullptr;
    sound->GetUserData(&userData);
    AudioClip* clip = static_cast<AudioClip*>(userData);
    AudioManager* manager = ClipAudioManager();
    ScriptBuffers* buffers = manager != nullptr ? manager->GetScriptBuffers() : nullptr;
    MonoObject* managed = clip != nullptr ? clip->GetCachedScriptingObject() : nullptr;
    if (buffers == nullptr || managed == nullptr || clip->m_ScriptDomain == nullptr)
        return kFMODOk;
    // The call may come on a thread of the kit, which Mono must know before any managed code or
    // object is touched on it.
    AttachAudioThreadToScripting(static_cast<MonoDomain*>(clip->m_ScriptDomain));
    float* out = static_cast<float*>(data);
    size_t remaining = byteCount / 4;
    // The array is only ever shortened: a larger request is served in parts of its capacity.
    while (remaining > 0)
    {
        // A request of 16384 bytes is 4096 floats; with a capacity of 1024 the script is called
        // four times.
        const size_t part = std::min(remaining, buffers->GetPCMReaderCapacity());
        MonoArray* array = buffers->GetPCMReaderArray(part);
        if (array == nullptr)
            break;
        ScriptingInvocation invocation("VornaEngine", "AudioClip", "InvokePCMReaderCallback_Internal");
        invocation.object = managed;
        invocation.AddObject(array);
        MonoObject* exception = nullptr;
        invocation.Invoke(&exception);
        // After an exception the remaining parts are given up. Those already copied stay, and the
        // error is logged against the clip.
        if (exception != nullptr)
        {
            LogMonoException(exception, clip->GetInstanceID(), "");
            break;
        }
        std::memcpy(out, GetScriptingArrayData<float>(array), part * 4);
        out += part;
        remaining -= part;
    }
    return kFMODOk;
}

// Tells the script clip that the kit has moved its read position. An exception is logged and goes
// no further, since the kit could not handle it.
int AudioClip::PCMSetPositionCallback(FMODSound* sound, int, unsigned position, unsigned)
{
    void* userData = nullptr;
    sound->GetUserData(&userData);
    AudioClip* clip = static_cast<AudioClip*>(userData);
    MonoObject* managed = clip != nullptr ? clip->GetCachedScriptingObject() : nullptr;
    if (managed == nullptr || clip->m_ScriptDomain == nullptr)
        return kFMODOk;
    AttachAudioThreadToScripting(static_cast<MonoDomain*>(clip->m_ScriptDomain));
    ScriptingInvocation invocation("VornaEngine", "AudioClip", "InvokePCMSetPositionCallback_Internal");
    invocation.object = managed;
    invocation.AddInt(int(position));
    MonoObject* exception = nullptr;
    invocation.Invoke(&exception);
    if (exception != nullptr)
        LogMonoException(exception, clip->GetInstanceID(), "");
    return kFMODOk;
}

// ---------------------------------------------------------------------------------------------
// Registration and movie services

INSTANTIATE_TEMPLATE_TRANSFER(AudioClip)

namespace
{
// Null if the ID belongs to no object, or to one that is not an audio clip.
MovieAudioClip* ResolveMovieClip(int instanceID)
{
    return dynamic_cast<AudioClip*>(Object::IDToPointer(instanceID));
}

// Hands out an instance ID rather than a pointer, to be turned back by ResolveMovieClip. Zero
// means that no clip could be made.
int CreateStreamedMovieClip()
{
    AudioClip* clip = CreateObjectFromCode<AudioClip>(kDefaultAwakeFromLoad);
    return clip != nullptr ? clip->GetInstanceID() : 0;
}
}

void RegisterAudioClipClass()
{
    SetClassRegistrationWithTransferSlots<AudioClip>();
}

void InstallAudioClipMovieServices()
{
    // Starts from the services already installed and replaces two of them, so the others keep
    // working.
    MovieAudioServices services = GetMovieAudioServices();
    services.resolveClip = &ResolveMovieClip;
    services.createStreamedClip = &CreateStreamedMovieClip;
    SetMovieAudioServices(services);
}

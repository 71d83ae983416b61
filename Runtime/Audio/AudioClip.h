#pragma once
// AudioClip (class 83): the audio asset. It holds the encoded audio of an imported file and
// turns it into a kit sound when loaded; it can also be fed from a download, from a movie's
// sound track (the queue of 16-bit PCM the movie fills and the kit sound streams from), from
// script PCM callbacks, or adopt a microphone recording. It converts between the sound's
// sample format and floats for scripts. Main thread, except that the sound may be created on
// the loading thread and the kit calls the movie and PCM callbacks on its own threads; the
// movie queue is the one part under a lock.
#include <vector>
#include "Platform/FMOD/FMODSystem.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Graphics/MovieAudio.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializationMetaFlags.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/BaseTypes.h"

class WWW;

class AudioClip : public NamedObject, public MovieAudioClip
{
    REGISTER_DERIVED_CLASS(AudioClip, NamedObject)
public:
    enum { kMaxQueueBytes = 65535, kLoadStateLoaded = 0, kLoadStateFailed = 3, kFieldMetaFlags = 16, kWAVHeaderBytes = 44 };
    typedef std::vector<UInt8, stl_allocator<UInt8, kMemAudioDataId> > AudioData;

    AudioClip(MemLabelId label, ObjectCreationMode mode);
    ~AudioClip() override;

    // Version 4: "m_Format", "m_Type", "m_3D", "m_UseHardware" (aligned), "m_Stream",
    // "m_AudioData"; versions 1 to 3 are read by the safe reader and converted.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;

    // MovieAudioClip.
    bool QueueAudioData(const void* bytes, unsigned length) override;
    void ClearQueue() override;
    void SetMoviePlayback(MoviePlayback* playback) override;
    MoviePlayback* GetMoviePlayback() const override { return m_MoviePlayback; }
    // Creates the movie's kit sound; while audio does not run (no manager or no system) the
    // movie still plays its frames and the queue fills, so that counts as success.
    bool ReloadMovieSound() override;

    // Takes up to length bytes from the front of the queue; the bytes taken.
    unsigned ReadQueue(void* out, unsigned length);
    // Takes exactly length bytes when that many are queued, else nothing (false).
    bool ReadMovieAudio(void* out, unsigned length);
    unsigned GetQueuedBytes() const override;

    // The kit sound from the clip's data, download, movie or script callbacks (released first).
    bool LoadSound();
    void ReleaseSound();
    // Sounds of clips with data are recreated; others are re-read from their file.
    void ReloadForRestart();
    // A paused channel for a source (null without a sound); streams get one sound per play.
    FMODChannel CreateChannel(void* source);
    bool IsReadyToPlay();
    double GetLength() const;
    unsigned GetSampleCount() const;
    // count frames from the frame offset into floats (interleaved); false when refused.
    bool GetData(float* data, int count, int offset);
    bool SetData(const float* data, int count, int offset);

    // Construction paths.
    bool CreateUserSound(const EngineString& name, unsigned lengthSamples, int channels, int frequency, bool threeD,
                         bool stream);
    bool InitStream(WWW* download, MoviePlayback* movie, bool stream, int type);
    bool InitFromMemory(const UInt8* data, unsigned size, bool threeD, bool useHardware, int loadType, bool external,
                        int type, int format);
    void InitWithSound(FMODSound* sound);

    // The kit mode bits the clip's sound is created with.
    unsigned GetMode() const;
    FMODCreateSoundExInfo BuildExInfo() const;
    int GetRuntimeMemorySize() const override;

    // Kit callbacks (user data: the clip).
    static int MovieReadCallback(FMODSound* sound, void* data, unsigned byteCount);
    static int PCMReaderCallback(FMODSound* sound, void* data, unsigned byteCount);
    static int PCMSetPositionCallback(FMODSound* sound, int subsound, unsigned position, unsigned timeUnit);

    FMODSound* GetSound() const { return m_Sound; }
    int GetChannelCount() const { return m_Channels; }
    int GetFrequency() const { return m_Frequency; }
    int GetBitsPerSample() const { return m_BitsPerSample; }
    int GetType() const { return m_Type; }
    int GetFormat() const { return m_Format; }
    int GetStreamMode() const { return m_Stream; }
    bool Is3D() const { return m_3D; }
    void Set3D(bool threeD) { m_3D = threeD; }
    bool IsMovieStream() const { return m_MoviePlayback != nullptr; }
    int GetLoadState() const { return m_LoadState; }
    const AudioData& GetAudioData() const { return m_AudioData; }
    double GetMovieDuration() const;
    void SetStreamingInfo(const StreamingInfo& info) { m_StreamingInfo = info; }
    // Where a clip streamed from disc finds its data (empty path: the data is in memory).
    const StreamingInfo& GetStreamingInfo() const { return m_StreamingInfo; }

    // Helpers of the stored and script formats.
    // "ogg" 14, "mp2"/"mp3" 13, "wav" 20, "it" 10, "xm" 21, "s3m" 17, "mod" 12, else 0 (any case).
    static int GetFormatFromExtension(const EngineString& extension);
    static bool IsNonMPEGFormatExtension(const EngineString& extension);
    // The channel byte of an Ogg Vorbis first page; 0 when the data is not one.
    static int GetOggVorbisChannels(const UInt8* data, size_t size);
    // 16-bit PCM behind a 44-byte RIFF WAVE header.
    static void WrapPCMInWAV(const UInt8* pcm, size_t size, int channels, int frequency, AudioData& out);
    // Old stored format index 0..5 to (format, type); false for other indices.
    static bool ConvertOldFormat(int oldIndex, int* format, int* type);
    // Floats clamped to -1..1 into the format (24-bit and unknown formats: nothing written).
    static void ConvertFloatToPCM(int format, const float* in, void* out, size_t count);
    static bool ConvertPCMToFloat(int format, const void* in, float* out, size_t count);

private:
    FMODSound* CreateSound();
    void ReadSoundInfo();
    void SetupScriptCallbacks();
    void ReadOldVersion(int version, int oldFormat, int frequency, AudioData& data, bool decompressOnLoad, bool swap);

    int m_Frequency;
    int m_Type;
    int m_Format;
    int m_Channels;
    bool m_3D;
    bool m_UseHardware;
    int m_Stream;
    int m_BitsPerSample;
    AudioData m_AudioData;
    mutable Mutex m_QueueLock;
    std::vector<UInt8, stl_allocator<UInt8, kMemAudioDataId> > m_Queue;
    StreamingInfo m_StreamingInfo;
    bool m_ScriptCreated;
    unsigned m_ScriptLengthSamples;
    bool m_ScriptStream;
    WWW* m_StreamData;
    bool m_ExternalStream;
    MoviePlayback* m_MoviePlayback;
    FMODSound* m_Sound;
    int m_LoadState;
    void* m_ScriptDomain;
    struct StreamInstance
    {
        FMODSound* sound;
        FMODChannel channel;
    };
    std::vector<StreamInstance, stl_allocator<StreamInstance, kMemAudioId> > m_StreamInstances;
    bool m_WWWStreamed;
    bool m_LoadedThreaded;
    bool m_UnplayableReported = false;  // the kit refused this clip's data and that was logged
};

template<class TransferFunction>
void AudioClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    if (transfer.IsOldVersion(1) || transfer.IsOldVersion(2))
    {
        const int version = transfer.IsOldVersion(1) ? 1 : 2;
        int oldFormat = 0, frequency = 0;
        unsigned size = 0;
        bool decompressOnLoad = true;
        transfer.Transfer(oldFormat, "m_Format", int(kFieldMetaFlags));
        transfer.Transfer(frequency, version == 2 ? "m_Frequency" : "m_Freq", int(kFieldMetaFlags));
        transfer.Transfer(size, "m_Size", int(kFieldMetaFlags));
        AudioData data;
        transfer.Transfer(data, "audio data", int(kFieldMetaFlags));
        transfer.Transfer(decompressOnLoad, "m_DecompressOnLoad", int(kFieldMetaFlags));
        ReadOldVersion(version, oldFormat, frequency, data, decompressOnLoad, transfer.ConvertEndianess());
        return;
    }
    if (transfer.IsOldVersion(3))
    {
        bool decompressOnLoad = true;
        transfer.Transfer(m_Type, "m_Type", int(kFieldMetaFlags));
        transfer.Transfer(m_3D, "m_3D", int(kFieldMetaFlags));
        transfer.Transfer(m_AudioData, "m_AudioData", int(kFieldMetaFlags));
        transfer.Transfer(decompressOnLoad, "m_DecompressOnLoad", int(kFieldMetaFlags));
        m_Stream = decompressOnLoad ? 0 : 1;
        return;
    }
    transfer.Transfer(m_Format, "m_Format", int(kFieldMetaFlags));
    transfer.Transfer(m_Type, "m_Type", int(kFieldMetaFlags));
    transfer.Transfer(m_3D, "m_3D", int(kFieldMetaFlags));
    transfer.Transfer(m_UseHardware, "m_UseHardware", int(kFieldMetaFlags));
    transfer.Align();
    transfer.Transfer(m_Stream, "m_Stream", int(kFieldMetaFlags));
    // A clip streamed from disc keeps its data in the file's streamed image: the streamed readers
    // then find its place there instead of the bytes.
    if (m_Stream == 2)
        transfer.EnableResourceImage(kStreamingResourceImage);
    if (!transfer.ReadStreamingInfo(&m_StreamingInfo))
    {
        // Data read into memory replaces a place on disc read before.
        if (transfer.IsReading())
            m_StreamingInfo = StreamingInfo();
        transfer.Transfer(m_AudioData, "m_AudioData", int(kFieldMetaFlags));
    }
    transfer.Align();
}

// Puts AudioClip in place of its placeholder and installs the movie services (resolveClip,
// createStreamedClip).
void RegisterAudioClipClass();
void InstallAudioClipMovieServices();

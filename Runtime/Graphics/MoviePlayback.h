#pragma once
// MoviePlayback: plays one Ogg file held in memory (a movie texture's bytes or the growing
// prefix of a download). It demultiplexes one Theora and one Vorbis stream, converts the
// sound into interleaved 16-bit PCM for the movie's audio clip and hands each due video
// frame to its video texture. Frames follow the audio clock while the sound plays, else
// a clamped real-time clock. Main thread; a download is read under its lock.
#include <ogg/ogg.h>
#include <theora/theoradec.h>
#include <vorbis/codec.h>
#include "Runtime/Graphics/MovieAudio.h"
#include "Runtime/Utilities/BaseTypes.h"

class BaseVideoTexture;
class WWW;
struct TheoraLibrary;

enum
{
    kMovieAudioBufferBytes = 16384,
    kMovieReadChunkBytes = 4096,
    kMovieMinimumDownloadBytes = 16384,
    kMovieAudioLatencyBytes = 65536,
};

class MoviePlayback
{
public:
    MoviePlayback();
    ~MoviePlayback();
    MoviePlayback(const MoviePlayback&) = delete;
    MoviePlayback& operator=(const MoviePlayback&) = delete;

    // Parses the headers of data (not copied: it must outlive the playback's use of it) and
    // sets up decoding. False (logged) when the data holds no playable stream.
    bool LoadMovieData(const UInt8* data, int size);
    // Retains the request; false until at least 16,384 bytes have arrived, else parses them.
    bool LoadMovieData(WWW* download);
    // Decodes what is due; true when a new frame was written into the texture's buffer.
    bool Update();

    void Play();
    void Pause();
    void Stop();
    // Re-parses from the start of the data and restarts the clock.
    void Rewind();
    void SetLoop(bool loop);
    bool GetLoop() const { return m_Loop; }
    void SetAudioChannel(MovieAudioChannel* channel);
    MovieAudioChannel* GetAudioChannel() const { return m_Channel; }
    void SetMovieTexture(BaseVideoTexture* texture) { m_Texture = texture; }
    void SetMovieAudioClip(MovieAudioClip* clip) { m_Clip = clip; }
    MovieAudioClip* GetMovieAudioClip() const { return m_Clip; }
    WWW* GetMovieStream() const { return m_Download; }

    int GetMovieWidth() const;
    int GetMovieHeight() const;
    int GetMovieAudioRate() const;
    int GetMovieAudioChannelCount() const;
    int GetMovieBitrate() const;
    float GetDuration() const { return m_Duration; }
    bool IsPlaying() const { return m_IsPlaying; }
    bool IsAudioActive() const { return m_AudioActive; }
    bool IsVideoActive() const { return m_VideoActive; }
    bool IsEndOfData() const { return m_EndOfData; }

    // The movie clock in seconds: the audio clock with active, playing sound, else the clamped
    // real-time clock (never backwards, never more than 0.1 s ahead of its last answer).
    double PlaybackTime(bool useAudioClock);
    // Releases the decoders and streams; the playback is unloaded afterwards.
    void Cleanup();

private:
    void PauseAudio();
    // Feeds up to 4,096 bytes from the read position into the sync layer; the bytes taken.
    int BufferData();
    // Submits a page to the found streams.
    void QueuePage(ogg_page* page);
    bool ScanBeginningOfStreams();
    bool ReadCodecHeaders();
    void ConvertAudio();
    bool DecodeStep();
    void ShowFrame();
    static double RealTime();
    // Seconds per video frame.
    double FrameDuration() const;

    ogg_sync_state m_SyncState;
    ogg_page m_Page;
    ogg_stream_state m_TheoraStream;
    // libtheora's decoder, from the first load on.
    const TheoraLibrary* m_Theora;
    th_info m_TheoraInfo;
    th_comment m_TheoraComment;
    th_setup_info* m_TheoraSetup;
    th_dec_ctx* m_TheoraDecoder;
    ogg_stream_state m_VorbisStream;
    vorbis_info m_VorbisInfo;
    vorbis_comment m_VorbisComment;
    vorbis_dsp_state m_VorbisDsp;
    vorbis_block m_VorbisBlock;
    int m_TheoraHeaders, m_VorbisHeaders;

    bool m_StateFlag;
    bool m_VideoBufReady;
    double m_VideoBufTime;
    int m_AudioBufFill;
    bool m_AudioBufReady;
    SInt16* m_AudioBuf;
    SInt64 m_AudioBufGranulePos;
    double m_LastAudioRealtime;

    bool m_EndOfData;
    const UInt8* m_Data;
    int m_DataSize;
    int m_ReadPosition;
    double m_ClockBase;
    double m_LastClockTime;

    bool m_IsPlaying;
    bool m_Loop;
    bool m_Initialized;
    bool m_AudioActive;
    bool m_VorbisStreamFound;
    bool m_VideoActive;
    bool m_TheoraStreamFound;
    float m_Duration;

    BaseVideoTexture* m_Texture;
    MovieAudioClip* m_Clip;
    WWW* m_Download;
    MovieAudioChannel* m_Channel;
};

// Movie playback over libogg, libtheora (th_ decoder) and libvorbis.
//   Set-up and queries; header parsing (LoadMovieData); clocks; DecodeStep; Update and the
//   transport controls.
#include "Runtime/Graphics/MoviePlayback.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "PlatformDependent/Win/SystemServices.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Export/WWW.h"
#include "Runtime/Graphics/BaseVideoTexture.h"
#include "Runtime/Graphics/TheoraLibrary.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Starts with all three service pointers null, so until SetMovieAudioServices is called PauseAudio
// falls back to pausing the channel itself.
MovieAudioServices s_MovieAudioServices;

// The "DURATION" comment tag read with "%f"; duration unchanged without it.
void ReadDurationTag(const char* value, float& duration)
{
    float parsed;
    // A null value means the tag is missing, and text that does not start with a number leaves
    // sscanf at 0 conversions; both keep the old duration. "12.5 s" reads as 12.5.
    if (value != nullptr && std::sscanf(value, "%f", &parsed) == 1)
        duration = parsed;
}

// x in [-1, 1] to a 16-bit sample: x * 32767 + 0.5 rounded down in single precision.
SInt16 ToPCM16(float x)
{
    const float scaled = x * 32767.0f + 0.5f;
    int sample = scaled >= 0.0f ? int(scaled) : int(scaled - 0.99999994f);
    // Decoded Vorbis samples may overshoot [-1, 1], so they saturate instead of wrapping: 1.5
    // scales to 49151 and is stored as 32767.
    sample = std::min(32767, std::max(-32768, sample));
    return SInt16(sample);
}
}

void SetMovieAudioServices(const MovieAudioServices& services) { s_MovieAudioServices = services; }
const MovieAudioServices& GetMovieAudioServices() { return s_MovieAudioServices; }

// The sentinels matter to later code: a granule position of -1 means no sound has been converted
// yet, a duration of -1 means no tag has been read, and the false found and active flags tell
// Cleanup which codec records exist.
MoviePlayback::MoviePlayback()
    : m_Theora(nullptr), m_TheoraSetup(nullptr), m_TheoraDecoder(nullptr), m_TheoraHeaders(0), m_VorbisHeaders(0), m_StateFlag(false),
      m_VideoBufReady(false), m_VideoBufTime(0.0), m_AudioBufFill(0), m_AudioBufReady(false), m_AudioBuf(nullptr),
      m_AudioBufGranulePos(-1), m_LastAudioRealtime(0.0), m_EndOfData(false), m_Data(nullptr), m_DataSize(0),
      m_ReadPosition(0), m_ClockBase(0.0), m_LastClockTime(0.0), m_IsPlaying(false), m_Loop(false),
      m_Initialized(false), m_AudioActive(false), m_VorbisStreamFound(false), m_VideoActive(false),
      m_TheoraStreamFound(false), m_Duration(-1.0f), m_Texture(nullptr), m_Clip(nullptr), m_Download(nullptr),
      m_Channel(nullptr)
{
    std::memset(&m_Page, 0, sizeof(m_Page));
    std::memset(&m_TheoraStream, 0, sizeof(m_TheoraStream));
    std::memset(&m_VorbisStream, 0, sizeof(m_VorbisStream));
    std::memset(&m_VorbisDsp, 0, sizeof(m_VorbisDsp));
    std::memset(&m_VorbisBlock, 0, sizeof(m_VorbisBlock));
    // The codec records are set up by each load and released by Cleanup.
    std::memset(&m_TheoraInfo, 0, sizeof(m_TheoraInfo));
    std::memset(&m_TheoraComment, 0, sizeof(m_TheoraComment));
    std::memset(&m_VorbisInfo, 0, sizeof(m_VorbisInfo));
    std::memset(&m_VorbisComment, 0, sizeof(m_VorbisComment));
    // One PCM buffer serves the object's whole life; loads only reset its fill level, and the
    // destructor frees it.
    m_AudioBuf = static_cast<SInt16*>(VORNA_MALLOC(kMemAudioData, kMovieAudioBufferBytes));
    // The sync layer is also set up once. Cleanup leaves it alone, so a restart has to empty it
    // with ogg_sync_reset, as Rewind does.
    ogg_sync_init(&m_SyncState);
}

MoviePlayback::~MoviePlayback()
{
    Cleanup();
    // The clip is unbound only while it still names this playback; if another playback has bound
    // it since, that binding must survive.
    if (m_Clip != nullptr && m_Clip->GetMoviePlayback() == this)
        m_Clip->SetMoviePlayback(nullptr);
    VORNA_FREE(kMemAudioData, m_AudioBuf);
    ogg_sync_clear(&m_SyncState);
    // Balances the Retain made when the download was handed to LoadMovieData.
    if (m_Download != nullptr)
        m_Download->Release();
}

// ---------------------------------------------------------------- queries

int MoviePlayback::GetMovieWidth() const { return m_VideoActive ? int(m_TheoraInfo.pic_width) : 0; }
int MoviePlayback::GetMovieHeight() const { return m_VideoActive ? int(m_TheoraInfo.pic_height) : 0; }
int MoviePlayback::GetMovieAudioRate() const { return m_AudioActive ? int(m_VorbisInfo.rate) : 0; }
int MoviePlayback::GetMovieAudioChannelCount() const { return m_AudioActive ? m_VorbisInfo.channels : 0; }

int MoviePlayback::GetMovieBitrate() const
{
    int bitrate = 0;
    // A stream that states no target rate counts as 500,000 bits per second. With a nominal Vorbis
    // rate of 128,000 the sum is then 628,000. Vorbis rates that are unset are zero or negative,
    // so the upper rate stands in for the nominal one and otherwise sound adds nothing.
    if (m_VideoActive)
        bitrate = m_TheoraInfo.target_bitrate != 0 ? m_TheoraInfo.target_bitrate : 500000;
    if (m_AudioActive)
    {
        if (m_VorbisInfo.bitrate_nominal > 0)
            bitrate += int(m_VorbisInfo.bitrate_nominal);
        else if (m_VorbisInfo.bitrate_upper > 0)
            bitrate += int(m_VorbisInfo.bitrate_upper);
    }
    return bitrate;
}

// ---------------------------------------------------------------- loading

void MoviePlayback::Cleanup()
{
    // The setup record appears while headers are parsed and is not covered by a flag of its own,
    // so its pointer decides. It can be non-null only after m_Theora was set.
    if (m_TheoraSetup != nullptr)
    {
        m_Theora->setupFree(m_TheoraSetup);
        m_TheoraSetup = nullptr;
    }
    // Makes repeated calls harmless, and keeps the m_Theora calls below from running before a load
    // has obtained the library.
    if (!m_Initialized)
        return;
    // The active flag is set after both the DSP state and the block were initialised, so it covers
    // the pair. The block refers to the DSP state and goes first.
    if (m_AudioActive)
    {
        vorbis_block_clear(&m_VorbisBlock);
        vorbis_dsp_clear(&m_VorbisDsp);
    }
    // Found and active are separate flags because a load can fail between them: the stream state
    // then needs clearing although no decoder was ever created.
    if (m_VorbisStreamFound)
        ogg_stream_clear(&m_VorbisStream);
    if (m_VideoActive)
    {
        m_Theora->decodeFree(m_TheoraDecoder);
        m_TheoraDecoder = nullptr;
    }
    if (m_TheoraStreamFound)
        ogg_stream_clear(&m_TheoraStream);
    // The info and comment records go last, since the decoder states released above were built
    // from them.
    m_Theora->commentClear(&m_TheoraComment);
    m_Theora->infoClear(&m_TheoraInfo);
    vorbis_comment_clear(&m_VorbisComment);
    vorbis_info_clear(&m_VorbisInfo);
    // The input pointer, its size, the clip, the channel and the duration are kept, which lets
    // Rewind load the same data again.
    m_Initialized = m_AudioActive = m_VorbisStreamFound = m_VideoActive = m_TheoraStreamFound = false;
}

int MoviePlayback::BufferData()
{
    // 0 means there is nothing to read at present. For a running download that may change once
    // Update has fetched a larger size.
    if (m_Data == nullptr || m_ReadPosition >= m_DataSize)
        return 0;
    const int bytes = std::min(int(kMovieReadChunkBytes), m_DataSize - m_ReadPosition);
    // The memory belongs to the sync layer, and the bytes count as input only after ogg_sync_wrote
    // reports them. The last chunk is simply shorter.
    char* buffer = ogg_sync_buffer(&m_SyncState, bytes);
    if (buffer == nullptr)
        return 0;
    std::memcpy(buffer, m_Data + m_ReadPosition, size_t(bytes));
    ogg_sync_wrote(&m_SyncState, bytes);
    m_ReadPosition += bytes;
    return bytes;
}

void MoviePlayback::QueuePage(ogg_page* page)
{
    // The page is offered to both streams without a look at its serial number: ogg_stream_pagein
    // refuses a page of another stream, so each one keeps just its own.
    if (m_TheoraStreamFound)
        ogg_stream_pagein(&m_TheoraStream, page);
    if (m_VorbisStreamFound)
        ogg_stream_pagein(&m_VorbisStream, page);
}

// Finds the first Theora and the first Vorbis stream. Ogg puts the first pages of all streams
// ahead of any other page, so each one is tried against both codecs until a page without that mark
// turns up. Returns false when the data ends earlier or a first page yields no packet; the caller
// then cleans up.
bool MoviePlayback::ScanBeginningOfStreams()
{
    for (;;)
    {
        if (BufferData() == 0)
            return false;
        while (ogg_sync_pageout(&m_SyncState, &m_Page) > 0)
        {
            if (!ogg_page_bos(&m_Page))
            {
                // This page already belongs to the streams found and may carry their next headers,
                // so it must be queued rather than dropped.
                QueuePage(&m_Page);
                return true;
            }
            // A temporary stream with the page's serial number extracts the packet, because the
            // codec is not known before the packet has been parsed.
            ogg_stream_state test;
            if (ogg_stream_init(&test, ogg_page_serialno(&m_Page)) != 0)
                return false;
            ogg_packet packet;
            if (ogg_stream_pagein(&test, &m_Page) != 0 || ogg_stream_packetout(&test, &packet) != 1)
            {
                ogg_stream_clear(&test);
                return false;
            }
            if (!m_TheoraStreamFound &&
                m_Theora->decodeHeaderIn(&m_TheoraInfo, &m_TheoraComment, &m_TheoraSetup, &packet) > 0)
            {
                // The copy takes over the buffers that test points to. For that reason test is not
                // cleared on this path; Cleanup clears the member instead.
                std::memcpy(&m_TheoraStream, &test, sizeof(test));
                m_TheoraStreamFound = true;
                // The identification header has been consumed here, so ReadCodecHeaders starts
                // counting at 1 and needs two more.
                m_TheoraHeaders = 1;
            }
            else if (!m_VorbisStreamFound && vorbis_synthesis_headerin(&m_VorbisInfo, &m_VorbisComment, &packet) == 0)
            {
                std::memcpy(&m_VorbisStream, &test, sizeof(test));
                m_VorbisStreamFound = true;
                m_VorbisHeaders = 1;
            }
            else
                ogg_stream_clear(&test);
        }
    }
}

// Both codecs have three header packets. Each round drains the packets at hand, then takes a page
// already in the sync layer, and reads a new chunk only when there is none. Stopping at exactly
// three leaves the first data packet in the stream for DecodeStep.
bool MoviePlayback::ReadCodecHeaders()
{
    ogg_packet packet;
    while ((m_TheoraStreamFound && m_TheoraHeaders < 3) || (m_VorbisStreamFound && m_VorbisHeaders < 3))
    {
        int result;
        while (m_TheoraStreamFound && m_TheoraHeaders < 3 &&
               (result = ogg_stream_packetout(&m_TheoraStream, &packet)) != 0)
        {
            // packetout gives 0 when it needs another page, which ends the inner loop, and a
            // negative value for a gap in the data. A lost header cannot be made up for, so a gap
            // fails the load.
            if (result < 0 || m_Theora->decodeHeaderIn(&m_TheoraInfo, &m_TheoraComment, &m_TheoraSetup, &packet) <= 0)
            {
                ErrorString("Error parsing Theora stream headers; corrupt stream?\n");
                return false;
            }
            ++m_TheoraHeaders;
        }
        while (m_VorbisStreamFound && m_VorbisHeaders < 3 &&
               (result = ogg_stream_packetout(&m_VorbisStream, &packet)) != 0)
        {
            if (result < 0 || vorbis_synthesis_headerin(&m_VorbisInfo, &m_VorbisComment, &packet) != 0)
            {
                ErrorString("Error parsing Vorbis stream headers; corrupt stream?\n");
                return false;
            }
            ++m_VorbisHeaders;
        }
        if (ogg_sync_pageout(&m_SyncState, &m_Page) > 0)
            QueuePage(&m_Page);
        else if (BufferData() == 0)
        {
            std::fputs("End of file while searching for codec headers.\n", stderr);
            return false;
        }
    }
    return true;
}

// Sets up decoding from the start of the data: find the streams, parse the headers, create the
// decoders, then reset the playback state. The bytes are not copied; m_Data points at the caller's
// memory, which has to stay valid for as long as DecodeStep or Rewind may read it.
bool MoviePlayback::LoadMovieData(const UInt8* data, int size)
{
    Cleanup();
    if (data == nullptr)
    {
        ErrorString("LoadMoveData got NULL!");
        return false;
    }
    // Every decoder call below, and Cleanup's, follows this point.
    m_Theora = TheoraLibrary::Get();
    if (m_Theora == nullptr)
        return false;
    m_Theora->infoInit(&m_TheoraInfo);
    m_Theora->commentInit(&m_TheoraComment);
    vorbis_info_init(&m_VorbisInfo);
    vorbis_comment_init(&m_VorbisComment);
    m_Data = data;
    m_DataSize = std::max(0, size);
    m_ReadPosition = 0;
    m_TheoraHeaders = m_VorbisHeaders = 0;
    // Set before parsing starts, so that Cleanup after a failed scan releases the four records
    // initialised above.
    m_Initialized = true;

    if (!ScanBeginningOfStreams() || !ReadCodecHeaders())
    {
        Cleanup();
        return false;
    }

    if (m_TheoraStreamFound)
    {
        m_TheoraDecoder = m_Theora->decodeAlloc(&m_TheoraInfo, m_TheoraSetup);
        if (m_TheoraDecoder == nullptr)
        {
            // Headers that parse but describe no decodable frame: the movie has no video.
            ErrorString("Error parsing Theora stream headers; corrupt stream?\n");
            Cleanup();
            return false;
        }
        // The cast is there because the Theora query takes a non-const tag; the tag is only read.
        ReadDurationTag(m_Theora->commentQuery(&m_TheoraComment, const_cast<char*>("DURATION"), 0), m_Duration);
        m_VideoActive = true;
    }
    else
    {
        // No Theora stream was found, so the records are emptied now. Cleanup clears them once
        // more later, which is harmless on emptied records.
        m_Theora->infoClear(&m_TheoraInfo);
        m_Theora->commentClear(&m_TheoraComment);
    }
    // The decoder keeps what it needs from the setup data, so the record can go as soon as
    // decodeAlloc has run.
    if (m_TheoraSetup != nullptr)
    {
        m_Theora->setupFree(m_TheoraSetup);
        m_TheoraSetup = nullptr;
    }
    if (m_VorbisStreamFound)
    {
        if (vorbis_synthesis_init(&m_VorbisDsp, &m_VorbisInfo) != 0)
        {
            ErrorString("Error parsing Vorbis stream headers; corrupt stream?\n");
            Cleanup();
            return false;
        }
        vorbis_block_init(&m_VorbisDsp, &m_VorbisBlock);
        // Read after the Theora tag into the same field, so the sound's duration wins when both
        // streams carry one.
        ReadDurationTag(vorbis_comment_query(&m_VorbisComment, "DURATION", 0), m_Duration);
        m_AudioActive = true;
    }
    else
    {
        vorbis_info_clear(&m_VorbisInfo);
        vorbis_comment_clear(&m_VorbisComment);
    }

    // Pages that arrived with the headers' chunks but hold no header: without this they would
    // wait in the sync layer until the next chunk, which a short file never has.
    while (ogg_sync_pageout(&m_SyncState, &m_Page) > 0)
        QueuePage(&m_Page);

    // Returns the clock and both buffers to their start. With m_StateFlag false, DecodeStep fills
    // its buffers again before it queues or shows anything. m_ClockBase is not touched here;
    // Rewind sets it after the load.
    m_VideoBufTime = 0.0;
    m_LastClockTime = 0.0;
    m_StateFlag = false;
    m_VideoBufReady = false;
    m_LastAudioRealtime = 0.0;
    m_AudioBufReady = false;
    m_AudioBufFill = 0;
    m_AudioBufGranulePos = -1;
    m_EndOfData = false;

    // The kit sound is created only while no channel is attached, so a rewind during playback
    // keeps the sound that is playing. The result is then that of the sound's creation, with the
    // decoders set up either way.
    if (m_Clip != nullptr && m_Channel == nullptr)
    {
        m_Clip->SetMoviePlayback(this);
        return m_Clip->ReloadMovieSound();
    }
    return true;
}

bool MoviePlayback::LoadMovieData(WWW* download)
{
    // Retained before the old one is released: when the same download is passed again, its count
    // cannot drop to zero in between.
    if (download != nullptr)
        download->Retain();
    if (m_Download != nullptr)
        m_Download->Release();
    m_Download = download;
    if (download == nullptr)
        return false;
    // The lock spans reading the pointer and size and the whole parse, so the buffer stays put
    // while it is being read.
    download->LockPartialData();
    bool loaded = false;
    // With too few bytes the load returns false but the download stays stored. The size is capped
    // because read positions are int.
    if (download->GetPartialSize() >= size_t(kMovieMinimumDownloadBytes))
        loaded = LoadMovieData(download->GetPartialData(), int(std::min<size_t>(download->GetPartialSize(), 0x7fffffff)));
    download->UnlockPartialData();
    return loaded;
}

// ---------------------------------------------------------------- clocks

double MoviePlayback::FrameDuration() const
{
    // The decoder refuses headers with a zero frame rate.
    return double(m_TheoraInfo.fps_denominator) / double(m_TheoraInfo.fps_numerator);
}

double MoviePlayback::RealTime()
{
    if (TimeManager* time = GetTimeManagerPtr())
        return time->GetRealtime();
    return GetTimeSinceStartup();
}

// Returns the movie time in seconds. With the sound clock it follows the decoded position;
// otherwise it follows real or game time since m_ClockBase. Both paths store m_LastClockTime, so
// when the sound stops the other clock carries on from the last value.
double MoviePlayback::PlaybackTime(bool useAudioClock)
{
    if (m_AudioActive && useAudioClock)
    {
        const double rate = double(m_VorbisInfo.rate);
        // Channels * 2 * rate is the number of bytes per second, 176,400 for stereo at 44,100 Hz,
        // which turns the latency from bytes into seconds.
        const double latency = double(kMovieAudioLatencyBytes) / (double(m_VorbisInfo.channels) * 2.0 * rate);
        // Before the first sound is decoded nothing has played: the clock stands at minus the
        // latency (the real time since an unset last decode would count every second since start-up).
        const bool decodedAny = m_AudioBufGranulePos >= 0;
        const double decoded = decodedAny ? double(m_AudioBufGranulePos) / rate : 0.0;
        const double sinceDecode = decodedAny ? RealTime() - m_LastAudioRealtime : 0.0;
        // The position moves on between conversions by the time passed since the last one. At
        // 44,100 Hz a granule position of 88,200 converted 0.05 s ago gives 2.05 s less the
        // latency.
        m_LastClockTime = sinceDecode + decoded - latency;
        return m_LastClockTime;
    }
    TimeManager* time = GetTimeManagerPtr();
    // During a fixed-rate capture game time is used, so the movie keeps pace with the captured
    // frames and not with how long they take to render.
    const double now = time != nullptr && time->GetCaptureFramerate() > 0 ? time->GetCurTime() : RealTime();
    double t = now - m_ClockBase;
    // One call moves this clock by at most 0.1 s and never backwards; the base absorbs the rest.
    // With the last time at 2.0 and t at 5.0, the base grows by 2.9 and the result is 2.1. A stall
    // or a pause thus does not skip a stretch of the movie.
    if (t > m_LastClockTime + 0.1 || t < m_LastClockTime)
    {
        m_ClockBase += t - m_LastClockTime - 0.1;
        t = m_LastClockTime + 0.1;
    }
    m_LastClockTime = t;
    return t;
}

// ---------------------------------------------------------------- decoding

void MoviePlayback::ConvertAudio()
{
    const int channels = m_VorbisInfo.channels;
    float** pcm;
    const int available = vorbis_synthesis_pcmout(&m_VorbisDsp, &pcm);
    // Takes no more sample frames than still fit. In stereo, with 16,000 of 16,384 bytes filled,
    // 384 / 2 / 2 = 96 frames are converted.
    const int count = std::min(available, (kMovieAudioBufferBytes - m_AudioBufFill) / 2 / channels);
    SInt16* out = m_AudioBuf + m_AudioBufFill / 2;
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < channels; ++c)
            *out++ = ToPCM16(pcm[c][i]);
    // Reports just the frames converted; the others stay in the decoder for the next buffer.
    vorbis_synthesis_read(&m_VorbisDsp, count);
    m_AudioBufFill += count * channels * 2;
    // Full when no further sample frame fits: exactly 16,384 bytes for one, two or four
    // channels; a few bytes short for channel counts that do not divide it.
    if (m_AudioBufFill + 2 * channels > kMovieAudioBufferBytes)
        m_AudioBufReady = true;
    // The decoder's position lies behind everything it has output, so the unconverted part is
    // subtracted: 50,000 with 1,024 available and 96 taken gives 49,072. While the decoder knows
    // no position, the converted frames are counted instead.
    if (m_VorbisDsp.granulepos >= 0)
        m_AudioBufGranulePos = m_VorbisDsp.granulepos - available + count;
    else
        m_AudioBufGranulePos += count;
    // Belongs to the position just set: PlaybackTime adds the time since this moment to it.
    m_LastAudioRealtime = RealTime();
}

void MoviePlayback::ShowFrame()
{
    th_ycbcr_buffer planes;
    // The planes point into the decoder's own memory, so they are converted at once and not kept.
    // Without a texture buffer nothing is drawn, but DecodeStep still counts the frame as shown
    // and moves on.
    if (m_Texture == nullptr || m_Texture->GetImageBuffer() == nullptr || m_Theora->decodeYCbCrOut(m_TheoraDecoder, planes) != 0)
        return;
    YuvFrame frame;
    frame.y = planes[0].data;
    frame.u = planes[1].data;
    frame.v = planes[2].data;
    frame.width = int(m_TheoraInfo.pic_width);
    frame.height = int(m_TheoraInfo.pic_height);
    frame.yStride = planes[0].stride;
    // Both chroma planes have the same dimensions, so one stride serves u and v.
    frame.uvStride = planes[1].stride;
    // The planes hold the whole coded frame, whose sides are multiples of 16; the offsets and the
    // picture size select the visible part of it.
    frame.offsetX = int(m_TheoraInfo.pic_x);
    frame.offsetY = int(m_TheoraInfo.pic_y);
    // Theora stores u and v in separate planes, so neighbouring chroma samples are one byte apart.
    frame.uvStep = 1;
    frame.yPlaneWidth = planes[0].width;
    frame.yPlaneRows = planes[0].height;
    m_Texture->YUVToRGB(frame);
}

// Runs passes over sound, video and input until a frame was shown, both buffers are full and
// waiting, the data has ended or a pass changes nothing. Returns true when a frame was shown,
// which happens at most once per call. m_StateFlag holds back all output until the needed buffers
// have been filled once or the input is used up.
bool MoviePlayback::DecodeStep()
{
    if (m_Data == nullptr && !m_AudioActive && !m_VideoActive)
        return false;
    // Without a playing channel the sound is neither decoded nor waited for, and the real-time
    // clock drives the frames.
    const bool audioPlaying = m_Clip != nullptr && m_Channel != nullptr && m_Channel->IsPlaying();
    // While a reproduction log runs the frames follow the real-time clock the log replays, never
    // the sound's clock; the sound is still decoded for its channel, so the run's capture holds it.
    const PlayerLoopReproductionServices& reproduction = GetPlayerLoopServices().reproduction;
    const bool useAudioClock = audioPlaying && !(reproduction.isActive != nullptr && reproduction.isActive());
    bool frameShown = false;

    for (;;)
    {
        // Whether this pass changed anything. A pass that did not would repeat forever: all
        // data read, the sound used up before its buffer filled, and a frame waiting for a
        // clock that only moves between updates. The next update goes on from here.
        bool progress = false;
        const bool wasStateFlag = m_StateFlag;

        // Sound: fill the buffer from decoded PCM, decoding packets as needed.
        while (m_AudioActive && audioPlaying && !m_AudioBufReady)
        {
            float** pcm;
            if (vorbis_synthesis_pcmout(&m_VorbisDsp, &pcm) > 0)
            {
                ConvertAudio();
                progress = true;
                continue;
            }
            ogg_packet packet;
            if (ogg_stream_packetout(&m_VorbisStream, &packet) <= 0)
                break;
            progress = true;
            // A packet that the decoder rejects is dropped, and the loop goes on with the next
            // one.
            if (vorbis_synthesis(&m_VorbisBlock, &packet) == 0)
                vorbis_synthesis_blockin(&m_VorbisDsp, &m_VorbisBlock);
        }

        // Video: decode until a frame is due in the future; late frames are skipped.
        while (m_VideoActive && !m_VideoBufReady)
        {
            ogg_packet packet;
            if (ogg_stream_packetout(&m_TheoraStream, &packet) <= 0)
                break;
            progress = true;
            ogg_int64_t granulePos = 0;
            // Late frames have to be decoded too, since later frames are predicted from them. With
            // the clock at 1.00, a frame ending at 0.96 is passed over and one ending at 1.00 is
            // kept.
            const int decoded = m_Theora->decodePacketIn(m_TheoraDecoder, &packet, &granulePos);
            m_VideoBufTime = m_Theora->granuleTime(m_TheoraDecoder, granulePos);
            if (decoded >= 0 && PlaybackTime(useAudioClock) <= m_VideoBufTime)
                m_VideoBufReady = true;
        }

        // Data: more pages when a decoder ran dry.
        bool readChunk = false;
        if (!m_VideoBufReady)
        {
            if (!(m_AudioBufReady && audioPlaying) && m_ReadPosition >= m_DataSize)
            {
                // Everything is read and decoded: the sound's last, partial buffer goes to the
                // clip as well, filled up with silence (the kit takes whole requests only).
                const bool dataComplete = m_Download == nullptr || m_Download->IsDone();
                if (m_AudioActive && audioPlaying && m_AudioBufFill > 0 && !m_Loop && dataComplete)
                {
                    // As long as a full buffer: whole sample frames (16,384 bytes less what a
                    // channel count that does not divide it leaves over).
                    const int frameBytes = 2 * m_VorbisInfo.channels;
                    // For six channels a sample frame has 12 bytes and 16,384 % 12 is 4, so the
                    // buffer is padded to 16,380 bytes.
                    const int full = kMovieAudioBufferBytes - kMovieAudioBufferBytes % frameBytes;
                    std::memset(reinterpret_cast<UInt8*>(m_AudioBuf) + m_AudioBufFill, 0, size_t(full - m_AudioBufFill));
                    m_AudioBufFill = full;
                    m_AudioBufReady = true;
                    // Opens the output stage, so the next pass can queue this last buffer even if
                    // the start-up fill never completed.
                    m_StateFlag = true;
                    continue;
                }
                // For a download this means the end of what has arrived so far: Update also asks
                // whether it is done, and new pages reset the flag.
                m_EndOfData = true;
                return false;
            }
            readChunk = m_VideoActive || (!m_AudioBufReady && m_AudioActive && audioPlaying);
        }
        else
            readChunk = !m_AudioBufReady && m_AudioActive && audioPlaying;
        // One chunk per pass, so input is read only as fast as the decoders use it up.
        if (readChunk && BufferData() > 0)
        {
            progress = true;
            while (ogg_sync_pageout(&m_SyncState, &m_Page) > 0)
            {
                QueuePage(&m_Page);
                m_EndOfData = false;
            }
        }

        if (m_StateFlag)
        {
            // When the clip's queue is too full the call returns false, and the buffer stays ready
            // to be offered again later.
            if (m_AudioActive && audioPlaying && m_AudioBufReady &&
                m_Clip->QueueAudioData(m_AudioBuf, unsigned(m_AudioBufFill)))
            {
                progress = true;
                m_AudioBufFill = 0;
                m_AudioBufReady = false;
            }
            // The granule time is the end of the frame's display interval; the frame is due from
            // its start. Waiting for the end would show each frame one frame late and, with
            // updates at the frame rate, make every second frame late before it is decoded.
            if (m_VideoBufReady && PlaybackTime(useAudioClock) >= m_VideoBufTime - FrameDuration())
            {
                // With 25 frames per second, the frame whose interval ends at 0.04 reaches this
                // point from 0.00 on.
                ShowFrame();
                frameShown = true;
                m_VideoBufReady = false;
            }
            // Every stream in use has a full buffer waiting, so further passes could do nothing
            // before the clock moves or the queue drains.
            if ((m_AudioBufReady || !m_AudioActive || !audioPlaying) && (m_VideoBufReady || !m_VideoActive))
                return frameShown;
        }
        if ((!m_VideoActive || m_VideoBufReady) && (!m_AudioActive || !audioPlaying || m_AudioBufReady))
            m_StateFlag = true;
        // When all input is read the buffers may never fill together, so output starts with what
        // there is.
        if (m_ReadPosition >= m_DataSize)
            m_StateFlag = true;
        if (frameShown)
            return true;
        if (!progress && wasStateFlag == m_StateFlag)
            return false;
    }
}

// ---------------------------------------------------------------- update and transport

bool MoviePlayback::Update()
{
    if (!(m_AudioActive || m_VideoActive) || !m_IsPlaying)
        return false;
    // The partial data may have grown or moved since the last update, so pointer and size are
    // fetched again. m_ReadPosition is an offset and stays valid.
    if (m_Download != nullptr)
    {
        m_Download->LockPartialData();
        m_Data = m_Download->GetPartialData();
        m_DataSize = int(std::min<size_t>(m_Download->GetPartialSize(), 0x7fffffff));
    }
    // DecodeStep comes first in the condition, so sound and clock advance even when there is no
    // texture to draw into.
    const bool result = DecodeStep() && m_Texture != nullptr && m_Texture->GetImageBuffer() != nullptr;
    bool ended = m_EndOfData;
    if (m_Download != nullptr)
    {
        m_Download->UnlockPartialData();
        ended = ended && m_Download->IsDone();
    }
    // A sound still playing what is queued ends when the queue has been played out: emptying
    // it now would cut off the end of the track.
    if (ended && !m_Loop && m_Clip != nullptr && m_Channel != nullptr && m_Channel->IsPlaying() &&
        m_Clip->GetQueuedBytes() != 0)
        ended = false;
    if (ended)
    {
        // A looping movie stays in the playing state and starts over. Rewind takes the download's
        // lock itself, which is why this comes after the unlock above.
        if (m_Loop)
            Rewind();
        else
        {
            m_IsPlaying = false;
            if (m_Channel != nullptr)
            {
                PauseAudio();
                if (m_Clip != nullptr)
                    m_Clip->ClearQueue();
            }
        }
    }
    return result;
}

void MoviePlayback::Play()
{
    // Continues from the current position. Time spent paused is mostly absorbed by the limit in
    // PlaybackTime.
    m_IsPlaying = true;
    if (m_Clip != nullptr && m_Channel != nullptr)
        m_Channel->SetPaused(false);
}

void MoviePlayback::Pause()
{
    m_IsPlaying = false;
    PauseAudio();
}

void MoviePlayback::PauseAudio()
{
    if (m_Channel == nullptr)
        return;
    // A channel with an owning source is paused through that source; the channel is paused
    // directly only when there is no source or no service for it.
    void* source = m_Channel->GetUserData();
    if (source != nullptr && s_MovieAudioServices.pauseSource != nullptr)
        s_MovieAudioServices.pauseSource(source);
    else
        m_Channel->SetPaused(true);
}

void MoviePlayback::Stop()
{
    m_IsPlaying = false;
    if (m_Clip != nullptr && m_Channel != nullptr)
    {
        // Sound queued before the stop would otherwise be heard when playback starts again from
        // the beginning.
        m_Clip->ClearQueue();
        PauseAudio();
    }
    Rewind();
}

void MoviePlayback::Rewind()
{
    Cleanup();
    // Discards bytes buffered from the old read position; left in place, they would be parsed
    // ahead of the movie's first page.
    ogg_sync_reset(&m_SyncState);
    if (m_Download != nullptr)
    {
        // Held across the load, which parses straight from the partial data. The overload for raw
        // data is used, so the download's reference count does not change.
        m_Download->LockPartialData();
        m_Data = m_Download->GetPartialData();
        m_DataSize = int(std::min<size_t>(m_Download->GetPartialSize(), 0x7fffffff));
        LoadMovieData(m_Data, m_DataSize);
        m_Download->UnlockPartialData();
    }
    else
        LoadMovieData(m_Data, m_DataSize);
    TimeManager* time = GetTimeManagerPtr();
    m_ClockBase = time != nullptr ? time->GetCurTime() : 0.0;
}

void MoviePlayback::SetLoop(bool loop)
{
    m_Loop = loop;
    // Clears both loop bits before setting one and leaves the others: mode 0x0A with loop off
    // becomes 0x09.
    if (m_Channel != nullptr)
        m_Channel->SetMode((m_Channel->GetMode() & ~3u) | (loop ? MovieAudioChannel::kLoopNormal : MovieAudioChannel::kLoopOff));
}

void MoviePlayback::SetAudioChannel(MovieAudioChannel* channel)
{
    // Null detaches the channel, and DecodeStep then stops decoding sound.
    m_Channel = channel;
    // The mask removes the loop bits and the three-dimensional bit, as movie sound plays in 2D:
    // 0x12 on a looping movie becomes 0x0A. The loop bit is set again here because SetLoop may
    // have been called before there was a channel.
    if (channel != nullptr)
        channel->SetMode((channel->GetMode() & ~0x13u) | MovieAudioChannel::kMode2D |
                         (m_Loop ? MovieAudioChannel::kLoopNormal : MovieAudioChannel::kLoopOff));
}

// MoviePlayback on movies the tests encode: stream detection, duration tags, header
// errors, the sound handed to the clip, the two clocks, late frames and downloads.
#include <cstring>
#include <vorbis/vorbisfile.h>
#include "Runtime/Audio/AudioChannel.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Graphics/MoviePlayback.h"
#include "Tests/Graphics/Movie/MovieTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
typedef MovieTest MoviePlaybackTest;

MovieFixtureOptions VideoOnly(int frames = 8)
{
    MovieFixtureOptions o;
    o.frames = frames;
    return o;
}

MovieFixtureOptions AudioOnly(double seconds)
{
    MovieFixtureOptions o;
    o.video = false;
    o.audio = true;
    o.audioSeconds = seconds;
    return o;
}

// libvorbisfile's 16-bit little-endian decode of a whole file held in memory.
struct MemoryFile
{
    const std::vector<uint8_t>* bytes;
    size_t position;
};
size_t ReadMemory(void* out, size_t size, size_t count, void* source)
{
    MemoryFile& file = *static_cast<MemoryFile*>(source);
    const size_t n = std::min(size * count, file.bytes->size() - file.position);
    std::memcpy(out, file.bytes->data() + file.position, n);
    file.position += n;
    return size != 0 ? n / size : 0;
}
std::vector<SInt16> DecodeWithVorbisFile(const std::vector<uint8_t>& bytes)
{
    MemoryFile file{&bytes, 0};
    ov_callbacks callbacks = {&ReadMemory, nullptr, nullptr, nullptr};
    OggVorbis_File vf;
    std::vector<SInt16> samples;
    if (ov_open_callbacks(&file, &vf, nullptr, 0, callbacks) != 0)
        return samples;
    char buffer[4096];
    int section = 0;
    long got;
    while ((got = ov_read(&vf, buffer, sizeof(buffer), 0, 2, 1, &section)) > 0)
    {
        const size_t old = samples.size();
        samples.resize(old + size_t(got) / 2);
        std::memcpy(samples.data() + old, buffer, size_t(got));
    }
    ov_clear(&vf);
    return samples;
}
}

TEST_F(MoviePlaybackTest, StreamsAreFoundByKind)
{
    struct Case { bool video, audio; };
    const Case cases[] = {{true, false}, {false, true}, {true, true}};
    for (const Case& c : cases)
    {
        MovieFixtureOptions o;
        o.video = c.video;
        o.audio = c.audio;
        o.channels = 1;
        o.rate = 16000;
        const MovieFixture movie = EncodeMovie(o);
        MoviePlayback playback;
        EXPECT_TRUE(playback.LoadMovieData(movie.bytes.data(), int(movie.bytes.size())));
        EXPECT_EQ(c.video, playback.IsVideoActive());
        EXPECT_EQ(c.audio, playback.IsAudioActive());
        EXPECT_EQ(c.video ? 64 : 0, playback.GetMovieWidth());
        EXPECT_EQ(c.video ? 48 : 0, playback.GetMovieHeight());
        EXPECT_EQ(c.audio ? 16000 : 0, playback.GetMovieAudioRate());
        EXPECT_EQ(c.audio ? 1 : 0, playback.GetMovieAudioChannelCount());
        // A Theora target bitrate of 0 counts as 500,000.
        if (c.video && !c.audio)
        {
            EXPECT_EQ(500000, playback.GetMovieBitrate());
        }
        if (c.audio)
        {
            EXPECT_GT(playback.GetMovieBitrate(), c.video ? 500000 : 0);
        }
    }
}

TEST_F(MoviePlaybackTest, DurationComesFromTheTagsAndVorbisWins)
{
    struct Case { const char* theora; const char* vorbis; bool audio; float expected; };
    const Case cases[] = {
        {nullptr, nullptr, true, -1.0f},
        {"2.5", nullptr, false, 2.5f},
        {nullptr, "3.25", true, 3.25f},
        {"2.5", "3.25", true, 3.25f},
        {"not a number", nullptr, false, -1.0f},
    };
    for (const Case& c : cases)
    {
        MovieFixtureOptions o;
        o.audio = c.audio;
        o.theoraDuration = c.theora;
        o.vorbisDuration = c.vorbis;
        const MovieFixture movie = EncodeMovie(o);
        MoviePlayback playback;
        ASSERT_TRUE(playback.LoadMovieData(movie.bytes.data(), int(movie.bytes.size())));
        EXPECT_FLOAT_EQ(c.expected, playback.GetDuration()) << (c.theora ? c.theora : "-") << " " << (c.vorbis ? c.vorbis : "-");
    }
}

TEST_F(MoviePlaybackTest, BadHeadersLeaveThePlaybackUnloaded)
{
    {
        MovieFixtureOptions o;
        o.corruptTheoraHeader = true;
        const MovieFixture movie = EncodeMovie(o);
        LogCapture log;
        MoviePlayback playback;
        EXPECT_FALSE(playback.LoadMovieData(movie.bytes.data(), int(movie.bytes.size())));
        EXPECT_TRUE(log.Contains("Error parsing Theora stream headers; corrupt stream?\n"));
        EXPECT_FALSE(playback.IsVideoActive());
        EXPECT_FALSE(playback.IsAudioActive());
        playback.Play();
        EXPECT_FALSE(playback.Update());
    }
    {
        // Cut after the Theora comment page: the setup and Vorbis headers never come.
        MovieFixtureOptions o;
        o.audio = true;
        const MovieFixture movie = EncodeMovie(o);
        testing::internal::CaptureStderr();
        MoviePlayback playback;
        EXPECT_FALSE(playback.LoadMovieData(movie.bytes.data(), int(movie.pageEnds[2])));
        EXPECT_EQ("End of file while searching for codec headers.\n", testing::internal::GetCapturedStderr());
        EXPECT_FALSE(playback.IsVideoActive());
        EXPECT_FALSE(playback.IsAudioActive());
    }
    {
        LogCapture log;
        MoviePlayback playback;
        EXPECT_FALSE(playback.LoadMovieData(static_cast<const UInt8*>(nullptr), 100));
        EXPECT_TRUE(log.Contains("LoadMoveData got NULL!"));
    }
    {
        // Not an Ogg file at all, and an Ogg file of neither codec.
        const std::vector<UInt8> noise(5000, 0x5a);
        MoviePlayback playback;
        EXPECT_FALSE(playback.LoadMovieData(noise.data(), int(noise.size())));
        EXPECT_FALSE(playback.IsVideoActive());
    }
}

TEST_F(MoviePlaybackTest, SoundReachesTheClipAsVorbisFileDecodesIt)
{
    const MovieFixture movie = EncodeMovie(AudioOnly(3.0));
    const std::vector<SInt16> reference = DecodeWithVorbisFile(movie.bytes);
    ASSERT_GT(reference.size(), 100000u);

    ScopedAudioClip scoped;
    AudioClip& clip = scoped.clip;
    AudioChannel channel;
    MoviePlayback playback;
    playback.SetMovieAudioClip(&clip);
    ASSERT_TRUE(playback.LoadMovieData(movie.bytes.data(), int(movie.bytes.size())));
    EXPECT_EQ(&playback, clip.GetMoviePlayback());
    EXPECT_EQ(2, clip.GetChannelCount());
    EXPECT_EQ(22050, clip.GetFrequency());
    EXPECT_EQ(16, clip.GetBitsPerSample());
    EXPECT_EQ(0, playback.GetMovieWidth());
    EXPECT_FALSE(playback.IsVideoActive());

    playback.SetAudioChannel(&channel);
    EXPECT_EQ(unsigned(MovieAudioChannel::kMode2D | MovieAudioChannel::kLoopOff), channel.GetMode());
    channel.Start();
    playback.Play();

    std::vector<SInt16> queued;
    unsigned maxQueued = 0;
    for (int frame = 0; frame < 200 && playback.IsPlaying(); ++frame)
    {
        playback.Update();
        maxQueued = std::max(maxQueued, clip.GetQueuedBytes());
        // Whole buffers only: a full buffer waits until the queue takes all of it (the last,
        // partial one is filled up with silence).
        EXPECT_EQ(0u, (queued.size() * 2 + clip.GetQueuedBytes()) % kMovieAudioBufferBytes);
        // The mixer takes less than a buffer per frame.
        SInt16 out[5000];
        const unsigned got = clip.ReadQueue(out, sizeof(out));
        queued.insert(queued.end(), out, out + got / 2);
    }
    EXPECT_LE(maxQueued, 65535u);
    EXPECT_GT(maxQueued, 65535u - kMovieAudioBufferBytes);
    // The queue was full at times, so decoding waited. The whole track arrives, to its last
    // sample, then silence to the end of the last buffer; the movie ends once it was played out.
    ASSERT_GE(queued.size(), reference.size());
    EXPECT_LT(queued.size(), reference.size() + kMovieAudioBufferBytes / 2);
    int worst = 0;
    for (size_t i = 0; i < reference.size(); ++i)
        worst = std::max(worst, std::abs(int(queued[i]) - int(reference[i])));
    EXPECT_LE(worst, 1);
    for (size_t i = reference.size(); i < queued.size(); ++i)
        ASSERT_EQ(0, queued[i]) << i;
    // The end of a non-looping movie stops it and pauses and empties its sound.
    EXPECT_FALSE(playback.IsPlaying());
    EXPECT_TRUE(channel.IsPaused());
    EXPECT_EQ(0u, clip.GetQueuedBytes());
}

TEST_F(MoviePlaybackTest, ChannelModeAndPauseGoThroughTheSource)
{
    const MovieFixture movie = EncodeMovie(AudioOnly(0.5));
    ScopedAudioClip scoped;
    AudioClip& clip = scoped.clip;
    int source = 0;
    AudioChannel owned(&source);
    AudioChannel bare;
    static void* s_Paused;
    s_Paused = nullptr;
    MovieAudioServices services;
    services.pauseSource = [](void* s) { s_Paused = s; };
    SetMovieAudioServices(services);

    MoviePlayback playback;
    playback.SetMovieAudioClip(&clip);
    ASSERT_TRUE(playback.LoadMovieData(movie.bytes.data(), int(movie.bytes.size())));
    owned.SetMode(0x10 | 0x40 | 2);
    playback.SetLoop(true);
    playback.SetAudioChannel(&owned);
    // Three-dimensional and loop bits replaced, others kept.
    EXPECT_EQ(0x40u | 8u | 2u, owned.GetMode());
    playback.SetLoop(false);
    EXPECT_EQ(0x40u | 8u | 1u, owned.GetMode());
    playback.Pause();
    EXPECT_EQ(&source, s_Paused);
    EXPECT_FALSE(owned.IsPaused());

    playback.SetAudioChannel(&bare);
    playback.Pause();
    EXPECT_TRUE(bare.IsPaused());
    playback.Play();
    EXPECT_FALSE(bare.IsPaused());
    playback.SetAudioChannel(nullptr);
}

TEST_F(MoviePlaybackTest, FallbackClockNeverJumpsMoreThanATenth)
{
    const MovieFixture movie = EncodeMovie(VideoOnly());
    MoviePlayback playback;
    ASSERT_TRUE(playback.LoadMovieData(movie.bytes.data(), int(movie.bytes.size())));
    // Real time 1 s after the reset: clamped from 1.0 to 0.1.
    g_MovieTestNow += 1.0;
    EXPECT_NEAR(0.1, playback.PlaybackTime(false), 1e-9);
    g_MovieTestNow += 0.05;
    EXPECT_NEAR(0.15, playback.PlaybackTime(false), 1e-9);
    // Five seconds later: previous + 0.1, then real speed from there.
    g_MovieTestNow += 5.0;
    EXPECT_NEAR(0.25, playback.PlaybackTime(false), 1e-9);
    g_MovieTestNow += 0.05;
    EXPECT_NEAR(0.30, playback.PlaybackTime(false), 1e-9);
    g_MovieTestNow += 0.02;
    EXPECT_NEAR(0.32, playback.PlaybackTime(false), 1e-9);
    // Time running backwards still advances 0.1.
    g_MovieTestNow -= 3.0;
    EXPECT_NEAR(0.42, playback.PlaybackTime(false), 1e-9);
    // Without sound the audio clock is the fallback clock.
    g_MovieTestNow += 0.01;
    EXPECT_NEAR(0.43, playback.PlaybackTime(true), 1e-9);
}

TEST_F(MoviePlaybackTest, DownloadLoadsFromSixteenKilobytesAndEndsOnlyWhenComplete)
{
    MovieFixtureOptions o = VideoOnly(12);
    o.audio = true;
    o.lumaNoise = true;
    o.width = 160;
    o.height = 120;
    const MovieFixture movie = EncodeMovie(o);
    ASSERT_GT(movie.bytes.size(), 20000u);
    FakeDownload* download = NewFakeDownload(movie.bytes);
    MoviePlayback playback;

    download->SetReceived(10000, false);
    EXPECT_FALSE(playback.LoadMovieData(download));
    EXPECT_FALSE(playback.IsVideoActive());
    EXPECT_EQ(2, download->GetRefCount());
    download->SetReceived(20000, false);
    EXPECT_TRUE(playback.LoadMovieData(download));
    EXPECT_TRUE(playback.IsVideoActive());
    EXPECT_EQ(2, download->GetRefCount());
    EXPECT_EQ(0, download->lockDepth);

    // Played to the end of what has arrived: the running download does not end the movie.
    playback.Play();
    for (int i = 0; i < 100; ++i)
    {
        g_MovieTestNow += 0.1;
        playback.Update();
        EXPECT_EQ(0, download->lockDepth);
    }
    EXPECT_TRUE(playback.IsEndOfData());
    EXPECT_TRUE(playback.IsPlaying());
    // The rest arrives and the download completes: the movie plays on and then ends.
    download->SetReceived(movie.bytes.size(), true);
    for (int i = 0; i < 100 && playback.IsPlaying(); ++i)
    {
        g_MovieTestNow += 0.1;
        playback.Update();
    }
    EXPECT_FALSE(playback.IsPlaying());
    download->Release();
}

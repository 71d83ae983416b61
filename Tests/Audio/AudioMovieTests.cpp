// A movie's sound track played by an audio source on the WAV writer of a reproduction run: the
// decoded tones reach the capture sample for sample (within the capture's 8 bits and the
// codec's error), its pitch stays within 3, and pausing the movie pauses the source and
// silences the track.
#include "Runtime/Graphics/MoviePlayback.h"
#include "Tests/Audio/AudioSceneTest.h"
#include "Tests/Graphics/Movie/MovieFixtures.h"

namespace AudioMovieTests
{
using namespace AudioSceneTests;
typedef AudioSceneTest AudioMovieTest;

// A movie of a stereo tone track alone at the scene's rate.
MovieFixtureOptions StereoTrack(double seconds)
{
    MovieFixtureOptions options;
    options.video = false;
    options.audio = true;
    options.channels = 2;
    options.rate = kRate;
    options.audioSeconds = seconds;
    return options;
}

// The track starts where the capture first carries sound, backed up to the zero crossing the
// tones start on.
size_t TrackStart(const Capture& capture)
{
    size_t start = 0;
    while (start * 2 + 1 < capture.samples.size() && std::fabs(capture.samples[start * 2]) < 0.02f &&
           std::fabs(capture.samples[start * 2 + 1]) < 0.02f)
        ++start;
    return start > 0 ? start - 1 : 0;
}

TEST_F(AudioMovieTest, AMoviesSoundTrackIsHeardThroughItsSourceAndPausesWithTheMovie)
{
    const MovieFixture movie = EncodeMovie(StereoTrack(2.0));

    AudioClip* track = CreateObjectFromCode<AudioClip>(kDefaultAwakeFromLoad);
    extraClips.push_back(track);
    MoviePlayback playback;
    playback.SetMovieAudioClip(track);
    ASSERT_TRUE(playback.LoadMovieData(movie.bytes.data(), int(movie.bytes.size())));
    ASSERT_TRUE(track->IsMovieStream());

    source->Stop(true);
    source->SetLoop(false);
    source->SetClip(track);
    source->SetPitch(4.0f);
    EXPECT_FLOAT_EQ(3.0f, source->GetPitch()) << "a movie's track plays at most three times as fast";
    source->SetPitch(1.0f);
    playback.Play();
    source->Play();
    ASSERT_TRUE(source->IsPlaying());
    // The frame loop updates the audio (which starts the scheduled channel) before the movies.
    const int kPlayed = 24, kPaused = 8;
    for (int i = 0; i < kPlayed; ++i)
    {
        manager->Update();
        playback.Update();
    }
    playback.Pause();
    EXPECT_FALSE(source->IsPlaying()) << "the movie pauses its source";
    for (int i = 0; i < kPaused; ++i)
    {
        manager->Update();
        playback.Update();
    }
    playback.Stop();
    source->Stop(true);
    const Capture capture = Finish();
    ASSERT_GE(capture.samples.size(), size_t(kPlayed + kPaused) * kFramesPerUpdate * 2);

    // The track starts where the capture first carries sound: from there each channel holds
    // its tone at full level (a 2D channel at the centre).
    const size_t start = TrackStart(capture);
    ASSERT_LT(start, size_t(4 * kFramesPerUpdate)) << "the track starts within the first updates";
    const size_t heard = size_t(kPlayed - 6) * kFramesPerUpdate;
    int worst = 0;
    for (size_t f = 0; f < heard; ++f)
        for (int c = 0; c < 2; ++c)
        {
            const float expected = MovieToneSample(c, int(f), kRate);
            const float got = capture.samples[(start + f) * 2 + size_t(c)];
            worst = std::max(worst, int(std::lround(std::fabs(got - expected) * 128.0f)));
        }
    EXPECT_LE(worst, 2) << "in steps of the capture's 8 bits, from frame " << start;
    EXPECT_NEAR(0.3 / std::sqrt(2.0), capture.Block(kPlayed - 4, 0), 0.01);
    EXPECT_NEAR(0.3 / std::sqrt(2.0), capture.Block(kPlayed - 4, 1), 0.01);
    // Paused: silent after the block the pause lands in.
    EXPECT_LT(capture.Block(kPlayed + 2), 0.01);
    EXPECT_LT(capture.Block(kPlayed + kPaused - 1), 0.01);
}

// A short track played to its end through the kit: the capture holds the tones to the track's
// last sample frame, within the codec's error, and the movie stops once they were played out.
TEST_F(AudioMovieTest, AMoviesSoundTrackIsHeardToItsLastSample)
{
    const MovieFixtureOptions options = StereoTrack(0.83);  // not a whole number of the decoder's buffers
    const MovieFixture movie = EncodeMovie(options);
    const int trackFrames = int(options.audioSeconds * kRate);  // as the fixture writes it

    AudioClip* track = CreateObjectFromCode<AudioClip>(kDefaultAwakeFromLoad);
    extraClips.push_back(track);
    MoviePlayback playback;
    playback.SetMovieAudioClip(track);
    ASSERT_TRUE(playback.LoadMovieData(movie.bytes.data(), int(movie.bytes.size())));
    source->Stop(true);
    source->SetLoop(false);
    source->SetClip(track);
    playback.Play();
    source->Play();
    for (int updates = 0; updates < 200 && playback.IsPlaying(); ++updates)
    {
        manager->Update();
        playback.Update();
    }
    EXPECT_FALSE(playback.IsPlaying()) << "the movie ends";
    for (int i = 0; i < 4; ++i)
        manager->Update();
    source->Stop(true);
    const Capture capture = Finish();

    const size_t start = TrackStart(capture);
    ASSERT_LT(start, size_t(4 * kFramesPerUpdate));
    ASSERT_GE(capture.samples.size(), (start + size_t(trackFrames)) * 2) << "the capture runs past the track";
    int worst = 0;
    for (int f = 0; f < trackFrames; ++f)
        for (int c = 0; c < 2; ++c)
        {
            const float expected = MovieToneSample(c, f, kRate);
            const float got = capture.samples[(start + size_t(f)) * 2 + size_t(c)];
            worst = std::max(worst, int(std::lround(std::fabs(got - expected) * 128.0f)));
        }
    EXPECT_LE(worst, 2) << "in steps of the capture's 8 bits, to the track's last frame";
}

}  // namespace AudioMovieTests

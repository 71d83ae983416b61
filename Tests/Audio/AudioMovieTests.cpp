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

TEST_F(AudioMovieTest, AMoviesSoundTrackIsHeardThroughItsSourceAndPausesWithTheMovie)
{
    MovieFixtureOptions options;
    options.video = false;
    options.audio = true;
    options.channels = 2;
    options.rate = kRate;
    options.audioSeconds = 2.0;
    const MovieFixture movie = EncodeMovie(options);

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
    size_t start = 0;
    while (start * 2 + 1 < capture.samples.size() && std::fabs(capture.samples[start * 2]) < 0.02f &&
           std::fabs(capture.samples[start * 2 + 1]) < 0.02f)
        ++start;
    ASSERT_LT(start, size_t(4 * kFramesPerUpdate)) << "the track starts within the first updates";
    // Back up to the zero crossing the tones start on.
    start = start > 0 ? start - 1 : 0;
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

}  // namespace AudioMovieTests

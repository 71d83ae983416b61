// Audio sources and the listener on the WAV writer of a reproduction run (1024 frames per
// update at 22050 Hz, read back with libsndfile): distance attenuation and left/right placement
// heard in the capture, play, restart, resume, delayed starts, one-shots under the listener's
// pause, the manager's lists, the refusals of bad pitches and disabled sources, and the
// velocity update mode under a rigid body.
#include "Tests/Audio/AudioSceneTest.h"
#include "Tests/Utilities/LogCapture.h"

namespace AudioSourceTests
{
using namespace AudioSceneTests;
typedef AudioSceneTest AudioSourceTest;

TEST_F(AudioSourceTest, RolloffModesGiveTheirGains)
{
    struct Case
    {
        int mode;
        float minDistance, maxDistance, distance, gain;
    };
    const Case cases[] = {
        {AudioSource::kRolloffLinear, 5, 5, 3, 1.0f},       // no range: full volume
        {AudioSource::kRolloffLinear, 5, 5, 30, 1.0f},
        {AudioSource::kRolloffLinear, 1, 11, 6, 0.5f},
        {AudioSource::kRolloffLinear, 1, 11, 20, 0.0f},     // beyond the maximum: clamped to 0
        {AudioSource::kRolloffLogarithmic, 1, 500, 0, 1.0f}, // min / 0.000001 clamped to 1
        {AudioSource::kRolloffLogarithmic, 2, 500, 8, 0.25f},
        {AudioSource::kRolloffCustom, 1, 500, 250, 0.5f},   // the default curve (0, 1) - (1, 0)
        {AudioSource::kRolloffCustom, 0, 0, 250, 1.0f},     // no maximum: full volume
        {7, 1, 500, 250, 1.0f},                              // an unknown mode
    };
    for (const Case& c : cases)
    {
        source->SetRolloffMode(c.mode);
        source->SetMinDistance(c.minDistance);
        source->SetMaxDistance(c.maxDistance);
        EXPECT_NEAR(c.gain, source->CalculateRolloff(c.distance), 1e-5f) << c.mode << " at " << c.distance;
    }
    // The kit's callback finds the source through the channel; a channel of no source keeps its level.
    EXPECT_FLOAT_EQ(1.0f, AudioSource::RolloffCallback(FMODChannel(), 100.0f));
}

TEST_F(AudioSourceTest, DistanceHalvesTheLevelAndPlacementPans)
{
    source->SetMinDistance(1.0f);
    Place(*sourceObject, Vector3f(0, 0, 1));
    source->Play();
    EXPECT_TRUE(source->IsPlaying());
    Updates(8);
    Place(*sourceObject, Vector3f(0, 0, 2));
    Updates(8);
    Place(*sourceObject, Vector3f(5, 0, 0));  // to the listener's right
    Updates(8);
    Place(*sourceObject, Vector3f(-5, 0, 0));
    Updates(8);
    const Capture capture = Finish();
    // The first block of each placement still fades from the last one; take the settled blocks.
    const double near = capture.RMS(2 * kFramesPerUpdate, 6 * kFramesPerUpdate, 2);
    const double far = capture.RMS(10 * kFramesPerUpdate, 6 * kFramesPerUpdate, 2);
    EXPECT_NEAR(0.8 / std::sqrt(2.0), near, 0.02);
    EXPECT_NEAR(0.5, far / near, 0.5 * 0.02) << near << " " << far;
    const double rightOfRight = capture.RMS(18 * kFramesPerUpdate, 6 * kFramesPerUpdate, 1);
    const double leftOfRight = capture.RMS(18 * kFramesPerUpdate, 6 * kFramesPerUpdate, 0);
    const double leftOfLeft = capture.RMS(26 * kFramesPerUpdate, 6 * kFramesPerUpdate, 0);
    const double rightOfLeft = capture.RMS(26 * kFramesPerUpdate, 6 * kFramesPerUpdate, 1);
    EXPECT_GT(rightOfRight, 0.05);
    EXPECT_LT(leftOfRight, rightOfRight * 0.1);
    EXPECT_GT(leftOfLeft, 0.05);
    EXPECT_LT(rightOfLeft, leftOfLeft * 0.1);
}

TEST_F(AudioSourceTest, PlayRestartsPauseKeepsThePlaceAndDelaysWaitWhilePlaying)
{
    Place(*sourceObject, Vector3f(0, 0, 1));
    source->Play();
    Updates(3);
    const FMODChannel first = source->GetChannel();
    EXPECT_GT(source->GetTimeSamples(), 2u * kFramesPerUpdate);
    source->Play();  // a playing source starts again
    EXPECT_NE(first, source->GetChannel());
    EXPECT_EQ(0u, source->GetTimeSamples());
    Updates(2);
    source->Pause();
    EXPECT_FALSE(source->IsPlaying());
    const unsigned pausedAt = source->GetTimeSamples();
    const FMODChannel paused = source->GetChannel();
    Updates(2);  // blocks 5, 6 silent
    EXPECT_EQ(pausedAt, source->GetTimeSamples());
    source->Play();  // resumes the paused channel where it stood
    EXPECT_EQ(paused, source->GetChannel());
    EXPECT_TRUE(source->IsPlaying());
    Updates(1);  // block 7
    EXPECT_EQ(pausedAt + kFramesPerUpdate, source->GetTimeSamples());

    // Half a second from now: playing at once as far as scripts see, silent until then.
    source->Stop(true);
    EXPECT_FALSE(source->IsPlaying());
    source->Play(-0.5);
    EXPECT_TRUE(source->IsPlaying());
    Updates(5);  // blocks 8-12 (11025 frames are 10.8 blocks)
    EXPECT_TRUE(source->IsPlaying());
    Updates(13);  // blocks 13-25
    const Capture capture = Finish();
    for (int block : {0, 1, 2, 3, 4, 7, 20, 25})
        EXPECT_GT(capture.Block(block), 0.3) << block;
    for (int block : {5, 6, 8, 12, 17})
        EXPECT_LT(capture.Block(block), 0.01) << block;
}

TEST_F(AudioSourceTest, TheListenersPauseHoldsSourcesAndOneShotsUnlessTheyIgnoreIt)
{
    Place(*sourceObject, Vector3f(0, 0, 1));
    source->Play();
    Updates(1);
    UInt32 words[57] = {};
    manager->GetProfilerData(words);
    EXPECT_EQ(1u, words[0]);
    EXPECT_EQ(0u, words[1]);
    manager->SetPause(true);
    manager->GetProfilerData(words);
    EXPECT_EQ(0u, words[0]) << "the playing source moved to the manager's paused list";
    EXPECT_EQ(1u, words[1]);
    EXPECT_FALSE(source->IsPlaying());
    source->PlayOneShot(*clip, 1.0f);  // stays paused with the listener
    Updates(2);                          // blocks 1, 2 silent
    source->SetIgnoreListenerPause(true);
    source->PlayOneShot(*clip, 0.5f);   // heard at once
    Updates(2);                          // blocks 3, 4: that one-shot at half level
    manager->SetPause(false);
    manager->GetProfilerData(words);
    EXPECT_EQ(1u, words[0]);
    EXPECT_EQ(0u, words[1]);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_EQ(2u, source->GetOneShotCount());
    Updates(2);  // blocks 5, 6: the source from where it paused and both one-shots
    source->Stop(true);
    manager->GetProfilerData(words);
    EXPECT_EQ(0u, words[0]);
    Updates(1);
    const Capture capture = Finish();
    EXPECT_GT(capture.Block(0), 0.3);
    EXPECT_LT(capture.Block(1), 0.01);
    EXPECT_LT(capture.Block(2), 0.01);
    EXPECT_NEAR(0.4 / std::sqrt(2.0), capture.Block(3), 0.01);
    EXPECT_NEAR(0.4 / std::sqrt(2.0), capture.Block(4), 0.01);
    // Three sines of one frequency: the source 1024 samples in, the first one-shot from its
    // start, the second 2048 samples in at half level; their phasors give the block's level.
    const double step = 2.0 * M_PI * 1000.0 / kRate;
    const double re = 0.8 * std::cos(step * 1024) + 0.8 + 0.4 * std::cos(step * 2048);
    const double im = 0.8 * std::sin(step * 1024) + 0.4 * std::sin(step * 2048);
    EXPECT_NEAR(std::hypot(re, im) / std::sqrt(2.0), capture.Block(5), 0.01);
    EXPECT_LT(capture.Block(7), 0.01);
}

TEST_F(AudioSourceTest, RefusedPlaysAndPitchesSayWhy)
{
    LogCapture log;
    source->SetEnabled(false);
    source->Play();
    EXPECT_TRUE(log.Contains("Can not play a disabled audio source"));
    EXPECT_TRUE(source->GetChannel().IsNull());
    source->SetEnabled(true);

    source->SetClip(nullptr);
    source->Play();
    EXPECT_TRUE(log.Contains("Only custom filters can be played. Please add a custom filter or an audioclip to the "
                             "audiosource (Speaker)."));
    EXPECT_FALSE(source->IsPlaying());

    source->SetPitch(4.0f);
    EXPECT_FLOAT_EQ(4.0f, source->GetPitch()) << "kept until the next consistency check";
    source->SetPitch(std::nanf(""));
    source->SetPitch(INFINITY);
    EXPECT_FLOAT_EQ(4.0f, source->GetPitch());
    EXPECT_TRUE(log.Contains("Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!"));
    EXPECT_TRUE(log.Contains("Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!"));
    source->CheckConsistency();
    EXPECT_FLOAT_EQ(3.0f, source->GetPitch());
}

TEST_F(AudioSourceTest, ARigidBodyAboveMovesTheUpdatesToTheFixedStep)
{
    Vorna::GameObject& body = CreateGameObject("Body", {"Transform", "Rigidbody"});
    listenerObject->QueryComponent<Transform>()->SetParent(body.QueryComponent<Transform>());
    EXPECT_EQ(1, manager->GetVelocityUpdateMode(*listenerObject));
    EXPECT_EQ(2, manager->GetVelocityUpdateMode(*sourceObject));
    EXPECT_EQ(manager->GetListener(), listener);
    // The listener's position reaches the kit in the fixed step only.
    Place(body, Vector3f(3, 0, 0));
    manager->Update();
    EXPECT_EQ(1, listener->GetVelocityUpdateMode());
    EXPECT_FLOAT_EQ(0.0f, listener->GetPosition().x);
    manager->FixedUpdate();
    EXPECT_FLOAT_EQ(3.0f, listener->GetPosition().x);
    listenerObject->QueryComponent<Transform>()->SetParent(nullptr);
    DestroyGameObjectHierarchy(body);
}
}  // namespace AudioSourceTests

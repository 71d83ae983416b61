// VornaEngine.AudioSource and AudioClip from C# (mcs-built scripts on the real audio manager,
// no-sound output): the main-thread refusal, the pitch refusals, the play forms and their
// delays, a one-shot of no clip, and the clip data's whole frames.
#include <gtest/gtest.h>
#include <cmath>
#include "Platform/FMOD/FMODSystem.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Tests/Mono/BindingCallTest.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
class AudioSourceBindingsTest : public BindingCallTest
{
protected:
    AudioSourceBindingsTest() : BindingCallTest("AudioSourceCalls") {}
    void SetUp() override
    {
        BindingCallTest::SetUp();
        FMODDeviceHooks hooks;
        hooks.outputDriverCount = 0;
        SetFMODDeviceHooks(hooks);
        manager = static_cast<AudioManager*>(Object::Produce(CLASS_AudioManager));
        Object::AllocateAndAssignInstanceID(manager);
        SetManagerPtrInContext(ManagerContext::kAudioManager, manager);
        ASSERT_TRUE(manager->InitializeAudioSystem());
        Vorna::GameObject& go = CreateGameObject("Speaker", {"Transform", "AudioSource"});
        source = go.QueryComponent<AudioSource>();
        // One second of stereo at half level.
        std::vector<UInt8> pcm(44100u * 2u * 2u);
        for (size_t i = 0; i < pcm.size(); i += 2)
        {
            pcm[i] = 0x00;
            pcm[i + 1] = 0x40;
        }
        AudioClip::AudioData wav;
        AudioClip::WrapPCMInWAV(pcm.data(), pcm.size(), 2, 44100, wav);
        clip = CreateObjectFromCode<AudioClip>(kDefaultAwakeFromLoad);
        clip->InitFromMemory(wav.data(), unsigned(wav.size()), false, false, 0, false, kFMODSoundTypeWAV, 0);
        source->SetClip(clip);
    }
    void TearDown() override
    {
        BindingCallTest::TearDown();
        DestroySingleObject(clip);
        SetManagerPtrInContext(ManagerContext::kAudioManager, nullptr);
        DestroySingleObject(manager);
        SetFMODDeviceHooks(FMODDeviceHooks());
    }
    AudioManager* manager = nullptr;
    AudioSource* source = nullptr;
    AudioClip* clip = nullptr;
};

TEST_F(AudioSourceBindingsTest, AWorkerThreadIsRefusedAndTheVolumeStays)
{
    LogCapture log;
    const std::string answer = Call1("VolumeFromWorker", Wrap(source));
    const std::string refusal = "set_volume  can only be called from the main thread.";
    EXPECT_EQ(0u, answer.find(refusal)) << answer;
    EXPECT_EQ("|1", answer.substr(answer.size() - 2)) << answer;
    EXPECT_TRUE(log.Contains(refusal.c_str()));
    EXPECT_FLOAT_EQ(1.0f, source->GetVolume());
}

TEST_F(AudioSourceBindingsTest, NaNAndInfinitePitchesAreRefusedWithTheirWarnings)
{
    LogCapture log;
    EXPECT_EQ("1 1 2.5", Call1("Pitches", Wrap(source)));
    EXPECT_TRUE(log.Contains("Attempt to set pitch to NaN value from script ignored!"));
    EXPECT_TRUE(log.Contains("Attempt to set pitch to infinite value from script ignored!"));
}

TEST_F(AudioSourceBindingsTest, PlayFormsPassTheirDelays)
{
    struct Case
    {
        int form;
        double delay;
        bool deprecated;
    };
    const Case cases[] = {
        {0, -1.0, true},   // Play(44100): samples at 44100 Hz, one second from now
        {1, 0.0, false},   // PlayDelayed(-3): at once
        {2, 0.0, false},   // PlayScheduled(-1): at once
        {3, 0.0, false},   // Play()
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        int form = c.form;
        void* arguments[] = {Wrap(source), &form};
        EXPECT_EQ("True", Call("Play", arguments)) << c.form;
        EXPECT_DOUBLE_EQ(c.delay, source->GetPendingDelay()) << c.form;
        EXPECT_EQ(c.deprecated,
                  log.Contains("Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!"))
            << c.form;
        source->Stop(true);
    }
    manager->Update();
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioSourceBindingsTest, AOneShotOfNoClipReturnsEvenOnADestroyedSource)
{
    EXPECT_EQ("returned", Call1("OneShotOfNothing", Wrap(source)));
    EXPECT_EQ("returned", Call1("OneShotOfNothing", WrapperOfID("AudioSource", 0)));
    EXPECT_EQ(0u, source->GetOneShotCount());
}

TEST_F(AudioSourceBindingsTest, ClipDataReadsWholeFramesAndRefusesNegativeOffsets)
{
    // 1001 elements of a stereo clip are 500 frames: the last element keeps its value.
    void* whole[] = {Wrap(clip), nullptr, nullptr};
    int count = 1001, offset = 0;
    whole[1] = &count;
    whole[2] = &offset;
    EXPECT_EQ("0.5 0.5 7", Call("Data", whole));
    LogCapture log;
    offset = -4;
    EXPECT_EQ("7 7 7", Call("Data", whole));
    EXPECT_FALSE(log.Lines().empty()) << "the refusal is logged";
}
}  // namespace

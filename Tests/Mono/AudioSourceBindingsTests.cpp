// VornaEngine.AudioSource and AudioClip from C# (mcs-built scripts on the real audio manager,
// no-sound output): the main-thread refusal, the pitch refusals, the play forms and their
// delays, the echo delay, filter and reverb-zone setters, a one-shot of no clip, the clip data's whole frames, and clips that scripts fill
// through their PCM reader.
#include <gtest/gtest.h>
#include <thread>
#include <cmath>
#include "Platform/FMOD/FMODSystem.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioEchoFilter.h"
#include "Runtime/Audio/AudioLowPassFilter.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Platform/FMOD/FMODDSP.h"
#include "Platform/FMOD/FMODReverb.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Scripting/ScriptingAudioServices.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/Mono/BindingCallTest.h"
#include "Tests/Utilities/LogCapture.h"
#include "Tests/Utilities/PollUntil.h"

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
        if (manager->GetInstanceID() == 0)
            Object::AllocateAndAssignInstanceID(manager);
        SetManagerPtrInContext(ManagerContext::kAudioManager, manager);
        InstallAudioManagerServices();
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
        SetScriptingAudioServices(ScriptingAudioServices());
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

// The echo's delay setter truncates toward zero and keeps the low 32 bits, unclamped; the getter
// reads the unsigned field back as a float. The DSP gets the stored value.
TEST_F(AudioSourceBindingsTest, TheEchoDelayIsTruncatedToAnUnsignedFieldAndPushed)
{
    Vorna::GameObject& go = CreateGameObject("Echo", {"Transform", "AudioSource", "AudioEchoFilter"});
    AudioEchoFilter* echo = go.QueryComponent<AudioEchoFilter>();
    ASSERT_NE(echo, nullptr);
    const struct
    {
        float set;
        UInt32 stored;
        const char* readBack;
    } cases[] = {{12.9f, 12u, "12"}, {-1.0f, 4294967295u, "4.2949673E+09"}, {5000.0f, 5000u, "5000"}};
    for (const auto& c : cases)
    {
        float delay = c.set;
        void* arguments[] = {Wrap(echo), &delay};
        EXPECT_EQ(c.readBack, Call("EchoDelay", arguments)) << c.set;
        EXPECT_EQ(c.stored, echo->GetDelay()) << c.set;
        FMODDSP* dsp = echo->GetExistingDSP();
        ASSERT_NE(dsp, nullptr);
        float pushed = 0;
        dsp->GetParameter(0, &pushed);
        EXPECT_EQ(float(c.stored), pushed) << c.set;
    }
    DestroyObjectImmediate(&go);
}

// Filter setters store what they are given, out of range too, and push it to the DSP.
TEST_F(AudioSourceBindingsTest, FilterSettersStoreUnclampedValuesAndPushThem)
{
    Vorna::GameObject& go = CreateGameObject("Filtered", {"Transform", "AudioSource", "AudioLowPassFilter"});
    AudioLowPassFilter* filter = go.QueryComponent<AudioLowPassFilter>();
    ASSERT_NE(filter, nullptr);
    float cutoff = 3000.0f, q = 2.5f;
    void* arguments[] = {Wrap(filter), &cutoff, &q};
    EXPECT_EQ("3000 2.5", Call("LowPass", arguments));
    FMODDSP* dsp = filter->GetExistingDSP();
    ASSERT_NE(dsp, nullptr);
    float pushedCutoff = 0, pushedQ = 0;
    dsp->GetParameter(0, &pushedCutoff);
    dsp->GetParameter(1, &pushedQ);
    EXPECT_EQ(3000.0f, pushedCutoff);
    EXPECT_EQ(2.5f, pushedQ);
    cutoff = 99999.0f;
    q = -4.0f;
    EXPECT_EQ("99999 -4", Call("LowPass", arguments));
    EXPECT_EQ(99999.0f, filter->GetCutoffFrequency());
    EXPECT_EQ(-4.0f, filter->GetLowpassResonanceQ());
    DestroyObjectImmediate(&go);
}

// Reverb-zone setters store, clamp every field and update the kit, each on its own: with a
// preset the kit keeps the preset's properties, with the user preset (27) it gets the fields.
TEST_F(AudioSourceBindingsTest, ReverbZoneSettersClampAndReachTheKitUnderTheUserPreset)
{
    Vorna::GameObject& go = CreateGameObject("Zone", {"Transform", "AudioReverbZone"});
    AudioReverbZone* zone = go.QueryComponent<AudioReverbZone>();
    ASSERT_NE(zone, nullptr);
    ASSERT_NE(zone->GetReverb(), nullptr);
    auto kit = [zone] {
        FMODReverbProperties properties = {};
        EXPECT_EQ(kFMODOk, zone->GetReverb()->GetProperties(&properties));
        return properties;
    };
    auto setRoom = [&](int preset, int room) {
        void* arguments[] = {Wrap(zone), &preset, &room};
        return Call("ZoneRoom", arguments);
    };
    auto setDecayTime = [&](int preset, float decayTime) {
        void* arguments[] = {Wrap(zone), &preset, &decayTime};
        return Call("ZoneDecayTime", arguments);
    };
    EXPECT_EQ("-2000", setRoom(27, -2000));
    EXPECT_EQ(-2000, kit().room);
    EXPECT_EQ("0", setRoom(27, 500)) << "clamped to -10000 .. 0";
    EXPECT_EQ(0, kit().room);
    EXPECT_EQ("3.5", setDecayTime(27, 3.5f));
    EXPECT_EQ(3.5f, kit().decayTime);
    EXPECT_EQ("20", setDecayTime(27, 25.0f)) << "clamped to 0.1 .. 20";
    EXPECT_EQ(20.0f, kit().decayTime);

    // Under a preset the field reads back the new value, the kit keeps the preset's.
    const FMODReverbProperties preset = zone->GetReverbProperties(1);
    EXPECT_EQ("-1234", setRoom(1, -1234));
    EXPECT_EQ("7", setDecayTime(1, 7.0f));
    EXPECT_EQ(preset.room, kit().room);
    EXPECT_EQ(preset.decayTime, kit().decayTime);
    DestroyObjectImmediate(&go);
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
    // A clip without channels has no frames: nothing is read, nothing divides by its zero.
    AudioClip* empty = CreateObjectFromCode<AudioClip>(kDefaultAwakeFromLoad);
    ASSERT_EQ(0, empty->GetChannelCount());
    whole[0] = Wrap(empty);
    offset = 0;
    EXPECT_EQ("7 7 7", Call("Data", whole));
    DestroySingleObject(empty);
}
}  // namespace

namespace
{
class ScriptClipTest : public AudioSourceBindingsTest
{
protected:
    AudioClip* Make(const char* method, void** arguments)
    {
        MonoImage* tests = world.manager->GetAssemblyImage(MonoManager::kFirstGameAssembly);
        MonoMethod* m = mono_class_get_method_from_name(mono_class_from_name(tests, "VornaTests", "ScriptClipCalls"), method, -1);
        EXPECT_NE(nullptr, m);
        MonoObject* exception = nullptr;
        MonoObject* result = m != nullptr ? mono_runtime_invoke(m, nullptr, arguments, &exception) : nullptr;
        EXPECT_EQ(nullptr, exception);
        return ScriptingObjectToObject<AudioClip>(result);
    }
    // Updates until the source's channel has mixed a non-zero sample (bounded).
    float FirstMixed()
    {
        float samples[256] = {};
        float mixed = 0.0f;
        PollUntil([&] { return mixed != 0.0f; },
                  [&] {
                      manager->Update();
                      if (source->GetOutputData(samples, 256, 0))
                          for (float s : samples)
                              if (mixed == 0.0f)
                                  mixed = s;
                      Thread::Sleep(0.002);
                  });
        return mixed;
    }
};

TEST_F(ScriptClipTest, AReaderFillsASampleInPartsAndFeedsAStream)
{
    float value = 0.25f;
    mono_byte stream = 0;
    void* sampleArguments[] = {&value, &stream};
    AudioClip* sample = Make("Constant", sampleArguments);
    ASSERT_NE(nullptr, sample);
    EXPECT_EQ(4410u, sample->GetSampleCount());
    // 4410 samples are more than the reader's array holds: the end came in a second part.
    float data[4410] = {};
    ASSERT_TRUE(sample->GetData(data, 4410, 0));
    EXPECT_FLOAT_EQ(0.25f, data[0]);
    EXPECT_FLOAT_EQ(0.25f, data[4095]);
    EXPECT_FLOAT_EQ(0.25f, data[4409]);

    value = 0.5f;
    stream = 1;
    void* streamArguments[] = {&value, &stream};
    AudioClip* streamed = Make("Constant", streamArguments);
    ASSERT_NE(nullptr, streamed);
    source->SetClip(streamed);
    source->SetLoop(true);
    source->Play();
    EXPECT_FLOAT_EQ(0.5f, FirstMixed()) << "the stream's reader is heard";
    source->Stop(true);
    source->SetClip(nullptr);
    DestroySingleObject(sample);
    DestroySingleObject(streamed);
}

TEST_F(ScriptClipTest, AThrowingReaderIsLoggedAndMixingGoesOn)
{
    LogCapture log;
    AudioClip* thrower = Make("Throwing", nullptr);
    ASSERT_NE(nullptr, thrower);
    source->SetClip(thrower);
    source->SetLoop(true);
    source->Play();
    EXPECT_TRUE(PollUntil([&] { return log.Contains("the reader fails"); },
                          [&] {
                              manager->Update();
                              Thread::Sleep(0.002);
                          }));
    manager->Update();
    EXPECT_TRUE(source->IsPlaying()) << "the source plays on";
    source->Stop(true);
    source->SetClip(nullptr);
    DestroySingleObject(thrower);
}
}  // namespace

namespace
{
// Script filters on the source's game object, heard in the master group's latest samples.
class ScriptFilterTest : public AudioSourceBindingsTest
{
protected:
    // Updates until the master's latest samples all lie within 0.001 of expected (bounded).
    float SettlesAt(float expected)
    {
        float samples[64] = {};
        auto settled = [&] {
            for (float s : samples)
                if (std::fabs(s - expected) >= 0.001f)
                    return false;
            return true;
        };
        const bool all = PollUntil(settled, [&] {
            manager->Update();
            manager->GetMasterGroup()->GetWaveData(samples, 64, 0);
            if (!settled())
                Thread::Sleep(0.002);
        });
        return all ? expected : samples[63];
    }
    MonoBehaviour* AddFilter(const char* className)
    {
        MonoBehaviour* behaviour = world.AddBehaviour(source->GetGameObject(), world.MakeScript(className));
        source->ApplyFilters();
        return behaviour;
    }
};

TEST_F(ScriptFilterTest, HalvingSamplesHalvesTheLevelAndADisabledBehaviourGetsNoCalls)
{
    source->SetLoop(true);
    source->Play();
    EXPECT_FLOAT_EQ(0.5f, SettlesAt(0.5f));
    MonoBehaviour* halving = AddFilter("HalvingFilter");
    ASSERT_NE(nullptr, halving);
    EXPECT_FLOAT_EQ(0.25f, SettlesAt(0.25f));
    halving->SetEnabled(false);
    EXPECT_FLOAT_EQ(0.5f, SettlesAt(0.5f)) << "a disabled filter passes the block";
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(halving->GetInstance()), "calls");
    int before = 0, after = 0;
    mono_field_get_value(halving->GetInstance(), field, &before);
    for (int i = 0; i < 20; ++i)
        manager->Update();
    mono_field_get_value(halving->GetInstance(), field, &after);
    EXPECT_GT(before, 0);
    EXPECT_EQ(before, after) << "no calls while disabled";
    source->Stop(true);
}

// A thread of the sound kit runs a script filter block after block as one managed thread: it is
// attached once and stays attached (attaching it anew for every block starts a thread per block,
// which the runtime's debugger agent refuses by aborting the process).
TEST_F(ScriptFilterTest, EveryBlockOfAFilterRunsOnTheSameAttachedThread)
{
    MonoBehaviour* counting = AddFilter("ThreadCountingFilter");
    ASSERT_NE(nullptr, counting);
    FMODDSP* dsp = GetScriptFilterDSP(*counting, true);
    ASSERT_NE(nullptr, dsp);
    ASSERT_NE(nullptr, dsp->m_Read);
    // The kit's mixer, as a thread of its own that calls the filter's unit for 20 blocks.
    std::thread mixer([dsp] {
        float in[64 * 2] = {}, out[64 * 2] = {};
        for (int block = 0; block < 20; ++block)
            dsp->m_Read(dsp, in, out, 64, 2, 2);
    });
    mixer.join();
    MonoClass* klass = mono_object_get_class(counting->GetInstance());
    int calls = 0, threads = 0;
    mono_field_get_value(counting->GetInstance(), mono_class_get_field_from_name(klass, "calls"), &calls);
    mono_field_get_value(counting->GetInstance(), mono_class_get_field_from_name(klass, "threads"), &threads);
    EXPECT_EQ(20, calls);
    EXPECT_EQ(1, threads) << "managed threads for 20 blocks of one thread";
}

TEST_F(ScriptFilterTest, ASourceWithoutAClipPlaysItsScriptFilter)
{
    source->SetClip(nullptr);
    ASSERT_NE(nullptr, AddFilter("ToneFilter"));
    LogCapture log;
    source->Play();
    EXPECT_FALSE(log.Contains("Only custom filters can be played"));
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_FLOAT_EQ(0.25f, SettlesAt(0.25f));
    source->Stop(true);
    EXPECT_FLOAT_EQ(0.0f, SettlesAt(0.0f)) << "stopped";
}

TEST_F(ScriptFilterTest, AThrowingFilterIsLoggedEveryBlockWhileAudioFlows)
{
    source->SetLoop(true);
    source->Play();
    ASSERT_NE(nullptr, AddFilter("ThrowingFilter"));
    LogCapture log;
    int thrown = 0;
    PollUntil([&] { return thrown >= 3; },
              [&] {
                  manager->Update();
                  thrown = 0;
                  for (const CapturedLine& line : log.Lines())
                      thrown += line.text.find("the filter fails") != std::string::npos;
                  Thread::Sleep(0.002);
              });
    EXPECT_GE(thrown, 3);
    EXPECT_FLOAT_EQ(0.5f, SettlesAt(0.5f)) << "the block passes unchanged";
    source->Stop(true);
}
}  // namespace

namespace
{
TEST_F(ScriptFilterTest, ANarrowerOutputIsNeverWrittenPastAndLongBlocksComeInSlices)
{
    MonoBehaviour* halving = AddFilter("HalvingFilter");
    ASSERT_NE(nullptr, halving);
    FMODDSP* dsp = GetScriptFilterDSP(*halving, false);
    ASSERT_NE(nullptr, dsp);
    // Far more frames than the filter array holds, stereo in, mono out with a guard behind.
    const unsigned frames = unsigned(manager->GetScriptBuffers()->GetFilterCapacity()) * 2u;
    std::vector<float> in(size_t(frames) * 2u), out(size_t(frames) + 16u, 7.0f);
    for (unsigned f = 0; f < frames; ++f)
    {
        in[f * 2u] = 0.5f;
        in[f * 2u + 1u] = -0.5f;
    }
    EXPECT_EQ(kFMODOk, AudioCustomFilter::ReadCallback(dsp, in.data(), out.data(), frames, 2, 1));
    EXPECT_FLOAT_EQ(0.25f, out[0]);
    EXPECT_FLOAT_EQ(0.25f, out[frames - 1]) << "the last slice was served";
    for (size_t i = frames; i < out.size(); ++i)
        ASSERT_FLOAT_EQ(7.0f, out[i]) << "written past the output at " << i;
}
}  // namespace

// The six filter components: their clamps, the low-pass distance curve, the reverb presets and
// what reaches the DSP, curves stored by older versions, and their effect on a source's sound in the WAV capture (levels only):
// a filter added while the source plays joins its chain at once, a disabled one stays
// bypassed, and a filter on the listener's game object processes the whole mix.
#include "Runtime/Audio/AudioChorusFilter.h"
#include "Runtime/Audio/AudioDistortionFilter.h"
#include "Runtime/Audio/AudioEchoFilter.h"
#include "Runtime/Audio/AudioHighPassFilter.h"
#include "Runtime/Audio/AudioLowPassFilter.h"
#include "Runtime/Audio/AudioReverbFilter.h"
#include <functional>
#include "Tests/Audio/AudioSceneTest.h"
#include "Tests/Misc/ObjectTransferTestSupport.h"

namespace AudioFilterTests
{
using namespace AudioSceneTests;
typedef AudioSceneTest AudioFilterTest;

template<class T>
T* Add(Vorna::GameObject& go)
{
    return static_cast<T*>(AddComponentUnchecked(go, T::GetClassIDStatic(), nullptr, nullptr));
}

TEST_F(AudioFilterTest, StoredValuesAreClampedByTheConsistencyCheck)
{
    AudioLowPassFilter* lowPass = Add<AudioLowPassFilter>(*sourceObject);
    lowPass->Reset();
    ASSERT_EQ(1, lowPass->GetCustomLowpassLevelCurve().GetKeyCount());
    EXPECT_FLOAT_EQ(0.0f, lowPass->GetCustomLowpassLevelCurve().GetKey(0).time);
    EXPECT_NEAR(1.0 - 5000.0 / 22000.0, lowPass->GetCustomLowpassLevelCurve().GetKey(0).value, 1e-6);
    lowPass->GetCustomLowpassLevelCurve().RemoveKeys(0, 1);
    lowPass->SetCutoffFrequency(22000.0f);
    lowPass->CheckConsistency();
    ASSERT_EQ(1, lowPass->GetCustomLowpassLevelCurve().GetKeyCount());
    EXPECT_FLOAT_EQ(0.0f, lowPass->GetCustomLowpassLevelCurve().GetKey(0).value);

    AudioEchoFilter* echo = Add<AudioEchoFilter>(*sourceObject);
    for (const std::pair<UInt32, UInt32>& c : {std::make_pair(3u, 10u), std::make_pair(9000u, 5000u),
                                               std::make_pair(4294967295u, 10u), std::make_pair(700u, 700u)})
    {
        echo->SetDelay(c.first);
        echo->CheckConsistency();
        EXPECT_EQ(c.second, echo->GetDelay()) << c.first;
    }
    AudioChorusFilter* chorus = Add<AudioChorusFilter>(*sourceObject);
    chorus->SetDelay(0.0f);
    chorus->SetRate(25.0f);
    chorus->CheckConsistency();
    EXPECT_FLOAT_EQ(0.1f, chorus->GetDelay());
    EXPECT_FLOAT_EQ(20.0f, chorus->GetRate());
    AudioReverbFilter* reverb = Add<AudioReverbFilter>(*sourceObject);
    EXPECT_FLOAT_EQ(10.0f, reverb->m_RoomRolloff) << "the default lies outside its range";
    reverb->m_LFReference = 5000.0f;
    reverb->CheckConsistency();
    EXPECT_FLOAT_EQ(5000.0f, reverb->m_LFReference);
    EXPECT_FLOAT_EQ(0.0f, reverb->m_RoomRolloff);
    reverb->m_LFReference = 20000.0f;
    reverb->CheckConsistency();
    EXPECT_FLOAT_EQ(10000.0f, reverb->m_LFReference);
}

// Curves stored before version 3 are in distance units: read through the safe reader, the
// source's curves and the low-pass level curve (under its source's maximum distance, at awake)
// become fractions of the maximum distance, slopes scaled the other way. Version-1 sources turn
// their volume range and rolloff factor into a curve.
TEST_F(AudioFilterTest, OlderStoredCurvesBecomeFractionsOfTheMaximumDistance)
{
    auto key = [](float time, float value, float in, float out) {
        KeyframeFloat k(time, value);
        k.inSlope = in;
        k.outSlope = out;
        return k;
    };
    auto readAsVersion2 = [](Object& object) {
        const ByteArray bytes = WriteObject(object);
        TypeTree stored;
        BuildObjectTree(object, stored);
        stored.m_Version = 2;
        SafeReadObject(object, stored, bytes);
    };
    source->SetMaxDistance(500.0f);
    AnimationCurve& rolloff = source->GetRolloffCurve();
    rolloff.RemoveKeys(0, rolloff.GetKeyCount());
    rolloff.AddKey(key(0.0f, 1.0f, 0.0f, -0.004f));
    rolloff.AddKey(key(250.0f, 0.5f, -0.002f, -0.002f));
    rolloff.AddKey(key(500.0f, 0.0f, -0.001f, 0.0f));
    readAsVersion2(*source);
    ASSERT_EQ(3, source->GetRolloffCurve().GetKeyCount());
    const float times[] = {0.0f, 0.5f, 1.0f}, ins[] = {0.0f, -1.0f, -0.5f}, outs[] = {-2.0f, -1.0f, 0.0f};
    for (int i = 0; i < 3; ++i)
    {
        const KeyframeFloat& k = source->GetRolloffCurve().GetKey(i);
        EXPECT_FLOAT_EQ(times[i], k.time) << i;
        EXPECT_FLOAT_EQ(ins[i], k.inSlope) << i;
        EXPECT_FLOAT_EQ(outs[i], k.outSlope) << i;
    }
    source->SetRolloffMode(AudioSource::kRolloffCustom);
    EXPECT_NEAR(0.5f, source->CalculateRolloff(250.0f), 1e-5f);

    AudioLowPassFilter* lowPass = Add<AudioLowPassFilter>(*sourceObject);
    AnimationCurve& level = lowPass->GetCustomLowpassLevelCurve();
    level.RemoveKeys(0, level.GetKeyCount());
    level.AddKey(key(50.0f, 0.3f, 0.01f, 0.02f));
    readAsVersion2(*lowPass);
    lowPass->AwakeFromLoad(kDefaultAwakeFromLoad);
    ASSERT_EQ(1, lowPass->GetCustomLowpassLevelCurve().GetKeyCount());
    const KeyframeFloat& moved = lowPass->GetCustomLowpassLevelCurve().GetKey(0);
    EXPECT_FLOAT_EQ(0.1f, moved.time);
    EXPECT_FLOAT_EQ(0.3f, moved.value);
    EXPECT_FLOAT_EQ(5.0f, moved.inSlope);
    EXPECT_FLOAT_EQ(10.0f, moved.outSlope);
    lowPass->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_FLOAT_EQ(0.1f, lowPass->GetCustomLowpassLevelCurve().GetKey(0).time) << "converted once";

    // Version 1: gain(d) = clamp(volume / ((d - 1) x factor + 1), min, max), keys at 0, 0.1 doubling
    // below the maximum distance, and the maximum, all normalised.
    source->SetVolume(0.8f);
    source->ConvertLegacyRolloff(0.5f, 0.1f, 0.7f);
    auto gain = [](float d) {
        const float divisor = (d - 1.0f) * 0.5f + 1.0f;
        return std::max(0.1f, std::min(0.7f, 0.8f * (divisor > 0.0f ? 1.0f / divisor : 1.0f)));
    };
    const AnimationCurve& legacy = source->GetRolloffCurve();
    ASSERT_EQ(15, legacy.GetKeyCount());  // 0, 0.1 ... 409.6, 500
    EXPECT_FLOAT_EQ(0.0f, legacy.GetKey(0).time);
    EXPECT_FLOAT_EQ(gain(0.0f), legacy.GetKey(0).value);
    EXPECT_FLOAT_EQ(6.4f / 500.0f, legacy.GetKey(7).time);
    EXPECT_FLOAT_EQ(gain(6.4f), legacy.GetKey(7).value);
    EXPECT_LT(legacy.GetKey(7).outSlope, 0.0f) << "the gain falls with distance";
    EXPECT_FLOAT_EQ(1.0f, legacy.GetKey(14).time);
    EXPECT_FLOAT_EQ(gain(500.0f), legacy.GetKey(14).value);
}

TEST_F(AudioFilterTest, APresetCoversItsFieldsAtEveryPushAndTheUserSettingPushesTheFields)
{
    AudioReverbFilter* reverb = Add<AudioReverbFilter>(*sourceObject);
    FMODDSP* dsp = reverb->GetDSP();
    ASSERT_NE(nullptr, dsp);
    reverb->m_DryLevel = -30.0f;
    reverb->m_ReflectionsDelay = 0.05f;
    reverb->m_RoomRolloff = -1234.0f;
    reverb->SetReverbPreset(2);
    EXPECT_FLOAT_EQ(-1000.0f, reverb->m_Room);
    EXPECT_FLOAT_EQ(-6000.0f, reverb->m_RoomHF);
    EXPECT_FLOAT_EQ(0.17f, reverb->m_DecayTime);
    EXPECT_FLOAT_EQ(-30.0f, reverb->m_DryLevel);
    EXPECT_FLOAT_EQ(0.05f, reverb->m_ReflectionsDelay);
    reverb->m_Room = -500.0f;  // as a script writes it
    reverb->Update();
    EXPECT_FLOAT_EQ(-1000.0f, reverb->m_Room) << "the preset wins at the next push";
    float value = 0.0f;
    dsp->GetParameter(1, &value);
    EXPECT_FLOAT_EQ(-1000.0f, value);

    reverb->SetReverbPreset(27);
    reverb->m_Room = -500.0f;
    reverb->Update();
    const float expected[14] = {-30.0f, -500.0f, -6000.0f, 0.17f, 0.1f, -1204.0f, 0.05f, 207.0f, 0.002f,
                                100.0f, 100.0f, 5000.0f, 0.0f, 250.0f};
    for (int i = 0; i < 14; ++i)
    {
        dsp->GetParameter(i, &value);
        EXPECT_FLOAT_EQ(expected[i], value) << "parameter " << i;
    }
    for (int i = 14; i < FMODDSP::kMaxParameters; ++i)
    {
        dsp->GetParameter(i, &value);
        EXPECT_NE(-1234.0f, value) << "the room rolloff never reaches the DSP";
    }
}

// The objects of a file are deleted one by one at quit, in no order of game object and component
// (a game object loaded from a file, or a prefab): a playing source with a filter, deleted after its
// game object and the filter, stops without reaching them, and the mix goes on.
TEST_F(AudioFilterTest, ASourceDeletedAfterItsGameObjectAndFilterReachesNeither)
{
    Vorna::GameObject& go = CreateGameObject("Loaded speaker", {"Transform", "AudioSource"});
    AudioSource& speaker = *go.QueryComponent<AudioSource>();
    speaker.SetClip(clip);
    speaker.SetLoop(true);
    speaker.Play();
    AudioLowPassFilter* filter = Add<AudioLowPassFilter>(go);
    filter->Update();
    Updates(2);
    ASSERT_TRUE(speaker.IsPlaying());
    const int sources = AudioManager::ms_AudioSourceCount;
    Transform* transform = go.QueryComponent<Transform>();
    DeleteObjectWithLabel(&go);
    DeleteObjectWithLabel(filter);
    DeleteObjectWithLabel(transform);
    DeleteObjectWithLabel(&speaker);
    EXPECT_EQ(AudioManager::ms_AudioSourceCount, sources - 1);
    Place(*sourceObject, Vector3f(0, 0, 1));
    source->Play();
    Updates(3);
    const Capture capture = Finish();
    EXPECT_GT(capture.Block(4), 0.1) << "the scene's own source plays on";
}

TEST_F(AudioFilterTest, FiltersShapeTheSourcesSoundAndADisabledOneIsBypassed)
{
    struct Case
    {
        const char* name;
        double frequency, amplitude;
        std::function<void(Vorna::GameObject&)> add;
        double lo, hi;  // the filtered block's level over the bypassed one
    };
    const Case cases[] = {
        {"low-pass 500 Hz on 5 kHz", 5000, 0.8,
         [](Vorna::GameObject& go) { Add<AudioLowPassFilter>(go)->SetCutoffFrequency(500.0f); }, 0.0, 0.1},
        {"high-pass 5 kHz on 200 Hz", 200, 0.8,
         [](Vorna::GameObject& go) { Add<AudioHighPassFilter>(go)->SetCutoffFrequency(5000.0f); }, 0.0, 0.1},
        {"low-pass 5 kHz on 200 Hz", 200, 0.8, [](Vorna::GameObject& go) { Add<AudioLowPassFilter>(go); }, 0.9, 1.1},
        {"distortion 0.9 on a quiet tone", 200, 0.2,
         [](Vorna::GameObject& go) { Add<AudioDistortionFilter>(go)->SetDistortionLevel(0.9f); }, 2.0, 6.0},
        {"chorus of the defaults", 1000, 0.8, [](Vorna::GameObject& go) { Add<AudioChorusFilter>(go); }, 0.3, 2.0},
    };
    int block = 0;
    std::vector<std::pair<int, int>> measured;  // (filtered block, bypassed block)
    for (const Case& c : cases)
    {
        source->Stop(true);
        source->SetClip(Tone(c.frequency, kRate, c.amplitude));
        Place(*sourceObject, Vector3f(0, 0, 1));
        source->Play();
        c.add(*sourceObject);  // joins the playing source's chain at once
        AudioFilter* filter = static_cast<AudioFilter*>(
            &sourceObject->GetComponentAtIndex(sourceObject->GetComponentCount() - 1));
        filter->Update();
        Updates(3);
        filter->SetEnabled(false);
        Updates(3);
        measured.emplace_back(block + 2, block + 5);
        block += 6;
        DestroyObjectImmediate(filter);
    }
    const Capture capture = Finish();
    for (size_t i = 0; i < measured.size(); ++i)
    {
        const double filtered = capture.Block(measured[i].first), bypassed = capture.Block(measured[i].second);
        EXPECT_GT(bypassed, 0.1) << cases[i].name;
        EXPECT_GE(filtered / bypassed, cases[i].lo) << cases[i].name;
        EXPECT_LE(filtered / bypassed, cases[i].hi) << cases[i].name;
        EXPECT_TRUE(std::isfinite(filtered)) << cases[i].name;
    }
}

TEST_F(AudioFilterTest, EchoAndReverbOnTheListenerLeaveATailAfterTheTone)
{
    // A tenth of a second of tone, then silence: without a listener filter nothing follows it.
    source->SetLoop(false);
    Place(*sourceObject, Vector3f(0, 0, 1));
    struct Case
    {
        const char* name;
        std::function<AudioFilter*(Vorna::GameObject&)> add;
    };
    const Case cases[] = {
        {"none", [](Vorna::GameObject&) { return static_cast<AudioFilter*>(nullptr); }},
        {"echo 200 ms", [](Vorna::GameObject& go) {
             AudioEchoFilter* echo = Add<AudioEchoFilter>(go);
             echo->SetDelay(200);
             return static_cast<AudioFilter*>(echo);
         }},
        {"reverb preset 11", [](Vorna::GameObject& go) {
             AudioReverbFilter* reverb = Add<AudioReverbFilter>(go);
             reverb->SetReverbPreset(11);
             return static_cast<AudioFilter*>(reverb);
         }},
    };
    int block = 0;
    std::vector<int> tails;
    for (const Case& c : cases)
    {
        AudioFilter* filter = c.add(*listenerObject);
        if (filter != nullptr)
            filter->Update();
        source->SetClip(Tone(1000.0, kRate / 10));
        source->Play();
        Updates(8);
        tails.push_back(block + 5);  // 200 ms after the tone's start (2205 frames): blocks 4-5
        block += 8;
        source->Stop(true);
        if (filter != nullptr)
            DestroyObjectImmediate(filter);
    }
    const Capture capture = Finish();
    EXPECT_GT(capture.Block(0), 0.1);
    EXPECT_LT(capture.Block(tails[0]), 0.001) << "no tail without a filter";
    EXPECT_GT(capture.Block(tails[1]), 0.01) << "the echo";
    EXPECT_GT(capture.Block(tails[2]), 0.001) << "the reverb";
}
}  // namespace AudioFilterTests

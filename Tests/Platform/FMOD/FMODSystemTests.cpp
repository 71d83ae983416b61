// The sound kit on its WAV writer (mixing inside Update, one DSP buffer per update): sample-exact
// output read back with libsndfile, the DSP clock and delays, voice handles that end or are
// stolen, groups with DSP chains, 3D levels through the rolloff callback, the decoders on good
// and damaged data, the spectrum, and a closed system; on the sound device, a DSP released
// while the driver's thread runs its callback.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "Platform/FMOD/FMODBuiltInDSP.h"
#include "Platform/FMOD/FMODSystem.h"
#include "Tests/Audio/AudioTestFixtures.h"
#include "Tests/Utilities/TempDirectory.h"

namespace FMODSystemTests
{
// Sounds made at this rate and played at their own frequency advance one source frame per output
// frame, so the output can be compared sample by sample.
const int kRate = 48000;

// Returns the samples interleaved, frame after frame. A file that cannot be opened gives an empty
// vector, so callers check the size or the frame count before indexing.
std::vector<float> ReadWAVFloats(const std::string& path, SF_INFO* info)
{
    *info = SF_INFO();
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, info);
    std::vector<float> samples;
    if (file == nullptr)
        return samples;
    samples.resize(size_t(info->frames * info->channels));
    sf_read_float(file, samples.data(), sf_count_t(samples.size()));
    sf_close(file);
    return samples;
}

// Gives each test its own folder and a system that is created but not yet started. A test picks
// its output by calling Start, or by setting up the device itself, and may close and start the
// system several times.
class FMODSystemTest : public testing::Test
{
protected:
    void SetUp() override
    {
        folder = MakeTempDirectory("fmod");
        path = folder + "/out.wav";
        ASSERT_EQ(kFMODOk, FMODSystemCreate(&system));
    }
    void TearDown() override
    {
        // TearDown runs even when SetUp failed, and then there may be no system to release.
        if (system != nullptr)
            system->Release();
        // Puts default hooks back, so that hooks set in one test cannot reach the next.
        SetFMODDeviceHooks(FMODDeviceHooks());
    }
    // The WAV writer at 48 kHz, float output, stereo, 64-frame buffers.
    void Start(int format = kFMODSoundFormatPCMFloat, int voices = 100)
    {
        // Output, format and buffer size are set before Init, which starts the system with them.
        // Tests that loop call this again after each Close, and every round then writes to the
        // same path.
        ASSERT_EQ(kFMODOk, system->SetOutput(kFMODOutputWAVWriterNRT));
        ASSERT_EQ(kFMODOk, system->SetSoftwareFormat(kRate, format, 2, 6, kFMODResamplerLinear));
        ASSERT_EQ(kFMODOk, system->SetDSPBufferSize(64, 4));
        ASSERT_EQ(kFMODOk, system->Init(voices, kFMODInitMixFromUpdate | kFMODInitStreamFromUpdate,
                                        const_cast<char*>(path.c_str())));
    }
    // The length has to be passed in info because a bare memory pointer carries none. Callers pass
    // temporary vectors that are gone soon after the call, so the tests rely on CreateSound having
    // taken what it needs by then. On failure the result is null, with the failure already
    // recorded.
    FMODSound* Sample(const std::vector<UInt8>& data, unsigned mode = kFMOD2D | kFMODLoopOff)
    {
        FMODCreateSoundExInfo info;
        info.length = unsigned(data.size());
        FMODSound* sound = nullptr;
        EXPECT_EQ(kFMODOk, system->CreateSound(reinterpret_cast<const char*>(data.data()), kFMODOpenMemory | mode, &info, &sound));
        return sound;
    }
    // Closes before reading, so the samples returned are those of the finished file. The system
    // object stays alive for TearDown or another Start.
    std::vector<float> Finish(SF_INFO* info)
    {
        system->Close();
        return ReadWAVFloats(path, info);
    }
    // Joins the two 32-bit halves of the clock. The cast comes before the shift because shifting a
    // 32-bit value by 32 is undefined.
    UInt64 Clock()
    {
        unsigned high = 0, low = 0;
        system->GetDSPClock(&high, &low);
        return UInt64(high) << 32 | low;
    }

    std::string folder, path;
    FMODSystem* system = nullptr;
};

TEST_F(FMODSystemTest, WAVWriterHoldsTheMixSampleExactAndTheClockFollowsIt)
{
    Start();
    // Mono ramp: each sample is heard on both channels at full level (pan 0).
    std::vector<SInt16> ramp(300);
    // The values run from -15000 to 14900 in steps of 100 and never repeat, so an offset of even
    // one frame shows.
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = SInt16(int(i) * 100 - 15000);
    FMODSound* sound = Sample(MakeWAV(ramp, 1, kRate));
    ASSERT_NE(nullptr, sound);
    FMODChannel channel;
    ASSERT_EQ(kFMODOk, system->PlaySound(-1, sound, false, &channel));
    // Starting a voice mixes nothing; the clock moves only with Update.
    EXPECT_EQ(0u, Clock());
    // Six buffers make 384 frames. The 300-frame sound ends inside the fifth, which leaves a
    // stretch of silence to check.
    for (int i = 0; i < 6; ++i)
        ASSERT_EQ(kFMODOk, system->Update());
    EXPECT_EQ(6u * 64u, Clock()) << "one DSP buffer per update";
    // The file is whole after every update, before the kit closes it (a process may end first).
    SF_INFO open;
    EXPECT_EQ(size_t(6 * 64 * 2), ReadWAVFloats(path, &open).size());
    EXPECT_EQ(6 * 64, int(open.frames));
    // The 300 frames are done: the voice ended and its handle is stale.
    bool playing = true;
    // playing starts as true, so the false expected below must have been written by the call,
    // although it returns an error.
    EXPECT_EQ(kFMODErrInvalidHandle, channel.IsPlaying(&playing));
    EXPECT_FALSE(playing);
    sound->Release();
    SF_INFO info;
    const std::vector<float> out = Finish(&info);
    ASSERT_EQ(2, info.channels);
    ASSERT_EQ(kRate, info.samplerate);
    ASSERT_EQ(6 * 64, int(info.frames));
    for (size_t i = 0; i < ramp.size(); ++i)
    {
        // 16-bit samples are scaled by 1 / 32768: the first, -15000, must read about -0.45776 on
        // both sides.
        ASSERT_FLOAT_EQ(float(ramp[i]) / 32768.0f, out[2 * i]) << i;
        ASSERT_FLOAT_EQ(float(ramp[i]) / 32768.0f, out[2 * i + 1]) << i;
    }
    // The index counts interleaved values, so the silence runs from 600 to 767.
    for (size_t i = ramp.size() * 2; i < out.size(); ++i)
        ASSERT_EQ(0.0f, out[i]) << "silence after the end";
}

// Looping voices at their own rates and at the output's: every mixed frame is the linear blend
// of the two source frames around its position (the frame after the last is the first again),
// across the 256-frame blocks the voice converts, the loop point and the parts of a buffer; the
// position then names the frame the voice has reached.
TEST_F(FMODSystemTest, ResampledVoicesHoldTheLinearBlendOfTheirFramesAcrossBlocksAndLoops)
{
    // One way of playing the looped sound: its channel count, whether it is a stream or a loaded
    // sample, and the frequency set on the voice. The data itself is always made at 48 kHz, so the
    // frequency alone sets the step.
    struct Case
    {
        const char* name;
        int channels;
        bool stream;
        float frequency;
    };
    const Case cases[] = {
        {"mono at the output rate", 1, false, 48000.0f}, {"stereo at the output rate", 2, false, 48000.0f},
        {"mono at 44.1 kHz", 1, false, 44100.0f},        {"stereo at 44.1 kHz", 2, false, 44100.0f},
        {"stereo sped up 2.29 times", 2, false, 110000.0f}, {"mono at a third", 1, false, 16000.0f},
        {"mono stream at 44.1 kHz", 1, true, 44100.0f},  {"stereo stream at the output rate", 2, true, 48000.0f},
    };
    // 31 updates give 1984 output frames. The 1000-frame loop is then passed once at 48 kHz and
    // four times at 110 kHz, while at 16 kHz only about 661 source frames are used.
    const int kFrames = 1000, kUpdates = 31;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Start();
        std::vector<SInt16> samples(size_t(kFrames) * size_t(c.channels));
        // The second channel is shifted in phase, so swapped sides show. The small sawtooth over
        // five frames sets neighbours apart, and the sum stays within 20388, inside the 16-bit
        // range.
        for (int i = 0; i < kFrames; ++i)
            for (int ch = 0; ch < c.channels; ++ch)
                samples[size_t(i * c.channels + ch)] = SInt16(20000.0 * std::sin(0.037 * i + 1.3 * ch) + 97 * (i % 5));
        const std::vector<UInt8> wav = MakeWAV(samples, c.channels, kRate);
        FMODCreateSoundExInfo info;
        info.length = unsigned(wav.size());
        FMODSound* sound = nullptr;
        const unsigned mode = kFMODOpenMemory | kFMOD2D | kFMODLoopNormal;
        ASSERT_EQ(kFMODOk, c.stream ? system->CreateStream(reinterpret_cast<const char*>(wav.data()), mode, &info, &sound)
                                    : system->CreateSound(reinterpret_cast<const char*>(wav.data()), mode, &info, &sound));
        FMODChannel channel;
        // Started paused, so the frequency is in place before the first frame is mixed.
        ASSERT_EQ(kFMODOk, system->PlaySound(-1, sound, true, &channel));
        channel.SetFrequency(c.frequency);
        channel.SetPaused(false);
        for (int i = 0; i < kUpdates; ++i)
            ASSERT_EQ(kFMODOk, system->Update());
        // Source frames per output frame, for instance 44100 / 48000 = 0.91875.
        const long double step = (long double)c.frequency / kRate;
        unsigned position = 0;
        ASSERT_EQ(kFMODOk, channel.GetPosition(&position, kFMODTimeUnitPCM));
        // At 44.1 kHz 0.91875 * 1984 = 1822.8, so 1822 whole frames have passed. A stream reports
        // that number as it is, going on past the loop point; a loaded sample reports 1822 % 1000
        // = 822.
        const UInt64 passed = UInt64(step * kUpdates * 64);
        EXPECT_EQ(c.stream ? passed : passed % kFrames, position);
        sound->Release();
        SF_INFO read;
        const std::vector<float> out = Finish(&read);
        ASSERT_EQ(kUpdates * 64, int(read.frames));
        for (int j = 0; j < kUpdates * 64; ++j)
        {
            // The position is computed afresh for each frame, so no rounding error builds up in
            // the expected value. At 0.91875, output frame 10 lies at 9.1875: source frames 9 and
            // 10 are blended with t = 0.1875.
            const long double at = step * j;
            const UInt64 whole = UInt64(at);
            const float t = float(at - (long double)whole);
            for (int side = 0; side < 2; ++side)
            {
                // A mono source is expected unchanged on both sides.
                const int ch = c.channels == 1 ? 0 : side;
                const float a = float(samples[size_t(whole % kFrames) * size_t(c.channels) + size_t(ch)]) / 32768.0f;
                // The modulo makes frame 0 the neighbour of frame 999, which is the blend expected
                // at the loop point.
                const float b = float(samples[size_t((whole + 1) % kFrames) * size_t(c.channels) + size_t(ch)]) / 32768.0f;
                // The tolerance is far below one 16-bit step of about 3.1e-5, so taking the
                // nearest frame instead of the blend would fail.
                ASSERT_NEAR(a + (b - a) * t, out[size_t(j) * 2 + size_t(side)], 2e-6) << "frame " << j << ", side " << side;
            }
        }
    }
}

// Wave data reads silence where nothing was mixed yet, whatever the memory held before: groups
// and voices of a system started again (its blocks likely the ones a loud mix filled) and a unit
// on a voice that never played; after a mix, the group holds what was mixed.
TEST_F(FMODSystemTest, WaveDataIsSilentUntilMixedAndThenHoldsTheMix)
{
    const std::vector<SInt16> loud(4096, SInt16(30000));
    std::vector<float> samples(1024);
    // The second round starts on whatever memory the loud mix of the first one left behind.
    for (int round = 0; round < 2; ++round)
    {
        Start();
        FMODChannelGroup* master = nullptr;
        FMODChannelGroup* group = nullptr;
        ASSERT_EQ(kFMODOk, system->GetMasterChannelGroup(&master));
        ASSERT_EQ(kFMODOk, system->CreateChannelGroup("unmixed", &group));
        for (FMODChannelGroup* g : { master, group })
            for (int channel = 0; channel < 2; ++channel)
            {
                // Filling with 1 beforehand means that a call that returns success without writing
                // the buffer fails the check.
                std::fill(samples.begin(), samples.end(), 1.0f);
                ASSERT_EQ(kFMODOk, g->GetWaveData(samples.data(), int(samples.size()), channel));
                for (size_t i = 0; i < samples.size(); ++i)
                    ASSERT_EQ(0.0f, samples[i]) << "round " << round << (g == master ? ", master" : ", group") << ", sample " << i;
            }
        FMODDSP* dsp = nullptr;
        // This unit hands its input on unchanged. Both buffers are interleaved, so they hold
        // length times inChannels values.
        ASSERT_EQ(kFMODOk, system->CreateDSP(
                               [](FMODDSP*, const float* in, float* out, unsigned length, int inChannels, int) {
                                   std::copy(in, in + size_t(length) * size_t(inChannels), out);
                                   return int(kFMODOk);
                               },
                               nullptr, &dsp));
        FMODChannel unit;
        // The unit's voice starts paused and there is no update before the read, so it has never
        // been mixed.
        ASSERT_EQ(kFMODOk, system->PlayDSP(-1, dsp, true, &unit));
        std::fill(samples.begin(), samples.end(), 1.0f);
        ASSERT_EQ(kFMODOk, unit.GetWaveData(samples.data(), int(samples.size()), 0));
        for (size_t i = 0; i < samples.size(); ++i)
            ASSERT_EQ(0.0f, samples[i]) << "round " << round << ", the unit's voice, sample " << i;
        // The voice is stopped before the unit it plays is released.
        unit.Stop();
        dsp->Release();
        // Fill every voice and the master's ring with a loud mix for the next round.
        FMODSound* sound = Sample(MakeWAV(loud, 1, kRate));
        ASSERT_NE(nullptr, sound);
        // Start opened the system with 100 voices, so 100 sounds occupy every one of them.
        for (int v = 0; v < 100; ++v)
        {
            FMODChannel channel;
            ASSERT_EQ(kFMODOk, system->PlaySound(-1, sound, false, &channel));
            // 100 voices at 0.01 add up to one voice at full level, about 0.92, which keeps the
            // sum within range.
            channel.SetVolume(0.01f);
        }
        // 40 updates mix 2560 frames. The sounds last 4096, so they are still playing when the
        // wave data is read.
        for (int i = 0; i < 40; ++i)
            ASSERT_EQ(kFMODOk, system->Update());
        ASSERT_EQ(kFMODOk, master->GetWaveData(samples.data(), 64, 0));
        EXPECT_NE(0.0f, samples[63]) << "round " << round << ": the master holds the mix";
        sound->Release();
        system->Close();
    }
}

TEST_F(FMODSystemTest, DelayedStartPanVolumeAndGroupsShapeTheMix)
{
    Start();
    std::vector<SInt16> ones(1000, 16384);  // 0.5
    FMODSound* sound = Sample(MakeWAV(ones, 1, kRate));
    FMODChannelGroup* parent = nullptr;
    FMODChannelGroup* child = nullptr;
    ASSERT_EQ(kFMODOk, system->CreateChannelGroup("parent", &parent));
    ASSERT_EQ(kFMODOk, system->CreateChannelGroup("child", &child));
    FMODChannelGroup* master = nullptr;
    system->GetMasterChannelGroup(&master);
    // The chain is child into parent into master, so sound in the child passes through the
    // settings of both groups above it.
    ASSERT_EQ(kFMODOk, master->AddGroup(parent));
    ASSERT_EQ(kFMODOk, parent->AddGroup(child));
    EXPECT_EQ(kFMODErrInvalidParam, child->AddGroup(parent)) << "no cycles";
    parent->SetVolume(0.5f);
    FMODChannel channel;
    // Paused until group, pan, volume and both delays are set, so that the first mixed frame
    // already obeys them.
    ASSERT_EQ(kFMODOk, system->PlaySound(-1, sound, true, &channel));
    channel.SetChannelGroup(child);
    channel.SetPan(1.0f);
    channel.SetVolume(0.5f);
    // The two numbers are the high and low halves of a clock value. The clock stands at 0 here, so
    // 100 is also the frame number in the written file.
    channel.SetDelay(kFMODDelayDSPClockStart, 0, 100);
    // The end is exclusive: frame 149 is the last one heard. With 64-frame buffers the start falls
    // inside the second buffer and the end inside the third, so both cut a buffer in the middle.
    channel.SetDelay(kFMODDelayDSPClockEnd, 0, 150);
    channel.SetPaused(false);
    // A custom DSP on the child doubles; bypassed on the parent it does nothing.
    auto twice = [](FMODDSP*, const float* in, float* out, unsigned length, int inChannels, int) {
        // length counts frames, so it is multiplied by the channel count to reach every value.
        for (unsigned i = 0; i < length * unsigned(inChannels); ++i)
            out[i] = in[i] * 2.0f;
        return int(kFMODOk);
    };
    FMODDSP *doubling = nullptr, *bypassed = nullptr;
    ASSERT_EQ(kFMODOk, system->CreateDSP(twice, nullptr, &doubling));
    ASSERT_EQ(kFMODOk, system->CreateDSP(twice, nullptr, &bypassed));
    child->AddDSP(doubling);
    parent->AddDSP(bypassed);
    // If the bypass were ignored, the parent would double as well and the result would be 0.5
    // instead of 0.25.
    bypassed->SetBypass(true);
    for (int i = 0; i < 4; ++i)
        system->Update();
    sound->Release();
    SF_INFO info;
    const std::vector<float> out = Finish(&info);
    ASSERT_EQ(256, int(info.frames));
    for (int i = 0; i < 256; ++i)
    {
        // 0.5 x voice 0.5 x DSP 2 x parent 0.5 = 0.25, right only, frames 100..149.
        const float expected = i >= 100 && i < 150 ? 0.25f : 0.0f;
        ASSERT_FLOAT_EQ(0.0f, out[2 * i]) << i;
        ASSERT_FLOAT_EQ(expected, out[2 * i + 1]) << i;
    }
}

TEST_F(FMODSystemTest, StolenAndStoppedVoicesAnswerInvalidHandleAndAClosedSystemRefuses)
{
    // A pool of two voices, so that the third sound has to take one from the others.
    Start(kFMODSoundFormatPCM16, 2);
    // One second of sound, so no voice ends by itself during the test.
    std::vector<SInt16> tone(48000, 1000);
    FMODSound* sound = Sample(MakeWAV(tone, 1, kRate));
    FMODChannel a, b, c;
    ASSERT_EQ(kFMODOk, system->PlaySound(-1, sound, false, &a));
    ASSERT_EQ(kFMODOk, system->PlaySound(-1, sound, false, &b));
    // 0 is the most important priority. This leaves a, still at its default, as the voice to give
    // up.
    b.SetPriority(0);
    // Both voices busy: the least important (a, priority 128) is stolen.
    ASSERT_EQ(kFMODOk, system->PlaySound(-1, sound, false, &c));
    bool playing = false;
    // The handle a must not follow its voice to the new sound; it goes stale while b keeps
    // playing.
    EXPECT_EQ(kFMODErrInvalidHandle, a.IsPlaying(&playing));
    EXPECT_EQ(kFMODOk, b.IsPlaying(&playing));
    EXPECT_TRUE(playing);
    EXPECT_EQ(kFMODOk, c.Stop());
    EXPECT_EQ(kFMODErrInvalidHandle, c.SetVolume(1.0f));
    // A handle that was never given a voice answers like one whose voice has ended.
    EXPECT_EQ(kFMODErrInvalidHandle, FMODChannel().SetPaused(true));
    int count = -1;
    system->GetChannelsPlaying(&count);
    // a was stolen and c stopped, so only b is left. The starting value of -1 shows that the count
    // was written.
    EXPECT_EQ(1, count);
    sound->Release();
    system->Close();
    // A handle kept across Close still answers with an error, though its voice went with the
    // system.
    EXPECT_EQ(kFMODErrInvalidHandle, b.SetPaused(true));
    EXPECT_EQ(kFMODErrUninitialized, system->Update());
    // The closed state is reported even when both output pointers are null.
    EXPECT_EQ(kFMODErrUninitialized, system->GetDSPClock(nullptr, nullptr));
    FMODSound* after = nullptr;
    EXPECT_EQ(kFMODErrUninitialized, system->CreateSound("x", 0, nullptr, &after));
    EXPECT_EQ(nullptr, after);
    // Set-up calls work again while closed; the system may start once more.
    EXPECT_EQ(kFMODOk, system->SetDSPBufferSize(10, 4));
    unsigned length = 0;
    system->GetDSPBufferSize(&length, nullptr);
    // The request for 10 frames was accepted, yet the length reads 64.
    EXPECT_EQ(64u, length);
    EXPECT_EQ(kFMODOk, system->Init(4, kFMODInitMixFromUpdate, const_cast<char*>(path.c_str())));
}

// On the sound device the mix runs on the driver's thread (SDL's dummy driver here): a DSP
// released while its callback runs is freed only once the callback has returned, and is never
// called again. The callback lingers after the release began, so a release that did not wait
// would return before the callback left.
TEST_F(FMODSystemTest, ReleasingADSPWaitsForItsRunningCallback)
{
    // The last argument 0 keeps a driver already chosen in the environment.
    setenv("SDL_AUDIODRIVER", "dummy", 0);  // as the suite runs; a machine without sound too
    ASSERT_EQ(kFMODOk, system->SetOutput(kFMODOutputAutodetect));
    ASSERT_EQ(kFMODOk, system->Init(8, 0, nullptr));
    // State shared by the test and the driver's thread, read and written under the mutex. entered
    // tells the test that the callback is running, releasing lets the callback go on, left marks
    // its end, and calls counts how often it ran.
    struct Gate
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool entered = false, releasing = false, left = false;
        int calls = 0;
    };
    // The callback is a lambda without captures, so it reaches the gate through a static pointer.
    static Gate* s_Gate;
    Gate gate;
    s_Gate = &gate;
    auto hold = [](FMODDSP*, const float* in, float* out, unsigned length, int inChannels, int) {
        std::unique_lock<std::mutex> lock(s_Gate->mutex);
        // Only the first call is held up; later ones just copy their input.
        if (s_Gate->calls++ == 0)
        {
            s_Gate->entered = true;
            s_Gate->changed.notify_all();
            // The wait gives up the mutex, which lets the test take it and set releasing.
            s_Gate->changed.wait(lock, [] { return s_Gate->releasing; });
            // The mutex is free during the sleep on purpose. If it were held, the test would block
            // on it after an early release until left was set, and the early return would go
            // unnoticed.
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            lock.lock();
            s_Gate->left = true;
        }
        std::copy(in, in + size_t(length) * size_t(inChannels), out);
        return int(kFMODOk);
    };
    FMODDSP* dsp = nullptr;
    ASSERT_EQ(kFMODOk, system->CreateDSP(hold, nullptr, &dsp));
    FMODChannelGroup* master = nullptr;
    ASSERT_EQ(kFMODOk, system->GetMasterChannelGroup(&master));
    // No sound is played: the test counts on the master's chain being run by the device's mix
    // alone.
    ASSERT_EQ(kFMODOk, master->AddDSP(dsp));
    {
        std::unique_lock<std::mutex> lock(gate.mutex);
        // The predicate also covers a callback that entered before the wait began. The time limit
        // turns a device that never mixes into a failure instead of a hang.
        ASSERT_TRUE(gate.changed.wait_for(lock, std::chrono::seconds(60), [&] { return gate.entered; }))
            << "the driver's thread never mixed";
        // This must come before Release. Release waits for the callback and the callback waits for
        // this flag, so the other order would lock up. The block also ends before Release, because
        // the callback needs the mutex to finish.
        gate.releasing = true;
        gate.changed.notify_all();
    }
    EXPECT_EQ(kFMODOk, dsp->Release());
    int calls = 0;
    {
        std::lock_guard<std::mutex> lock(gate.mutex);
        EXPECT_TRUE(gate.left) << "the release returned while the callback ran";
        // Counted after the release has returned, so any later call of the callback would make the
        // final count differ.
        calls = gate.calls;
    }
    // Later mixes no longer reach the released DSP.
    unsigned high = 0, low = 0;
    system->GetDSPClock(&high, &low);
    unsigned laterLow = low;
    // Waits until the clock has moved on by 4096 frames, for about 60 seconds at most. Only a
    // device that is still mixing makes the unchanged call count mean anything. The unsigned
    // difference stays right if the low half wraps.
    for (int i = 0; i < 6000 && laterLow - low < 4096u; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        system->GetDSPClock(&high, &laterLow);
    }
    EXPECT_GE(laterLow - low, 4096u) << "the device kept mixing";
    std::lock_guard<std::mutex> lock(gate.mutex);
    EXPECT_EQ(calls, gate.calls);
}

TEST_F(FMODSystemTest, RolloffCallbackAndListenerPlaceThreeDVoices)
{
    Start();
    // Static so that the lambda can write it without a capture. No real distance is -1, so a
    // callback that never ran shows.
    static float s_Distance = -1.0f;
    system->Set3DRolloffCallback([](FMODChannel, float distance) {
        s_Distance = distance;
        return 0.5f;
    });
    std::vector<SInt16> ones(200, 32767);
    FMODSound* sound = Sample(MakeWAV(ones, 1, kRate), kFMOD3D | kFMODCustomRolloff3D | kFMODLoopOff);
    // With the listener at the origin, (-3, 0, 4) is sqrt(9 + 16) = 5 away, the distance the
    // callback must be given.
    FMODVector position;
    position.x = -3.0f;
    position.z = 4.0f;
    FMODChannel channel;
    // Paused until the position is set, so that the first levels are computed from it.
    ASSERT_EQ(kFMODOk, system->PlaySound(-1, sound, true, &channel));
    channel.Set3DAttributes(&position, nullptr);
    channel.SetPaused(false);
    system->Update();  // 3D levels come from the update, then the buffer is mixed
    EXPECT_FLOAT_EQ(5.0f, s_Distance);
    sound->Release();
    SF_INFO info;
    const std::vector<float> out = Finish(&info);
    // Gain 0.5; to the left by x / distance = -0.6: left full, right 0.4.
    EXPECT_NEAR(0.5f * 32767.0f / 32768.0f, out[0], 1e-6);
    // The right side keeps 1 - 0.6 = 0.4 of the gain.
    EXPECT_NEAR(0.5f * 0.4f * 32767.0f / 32768.0f, out[1], 1e-6);
}

TEST_F(FMODSystemTest, DecodersReadTheirFormatsAndRefuseDamagedData)
{
    Start();
    std::vector<SInt16> stereo;
    // The right channel mirrors the left, so swapped channels and wrong byte order both change the
    // data. The largest value is 399 * 50 = 19950.
    for (int i = 0; i < 400; ++i)
        stereo.push_back(SInt16(i * 50)), stereo.push_back(SInt16(-i * 50));
    const std::vector<UInt8> wav = MakeWAV(stereo, 2, 22050);
    const std::vector<UInt8> aiff = MakeAIFF(stereo, 2, 22050);
    const std::vector<UInt8> ogg = MakeOgg(2, 44100, 8000);
    // The input bytes with either the properties expected of the sound or the error expected
    // instead. mode is added to the memory flag and is nonzero only in the stream case.
    struct Case
    {
        const char* name;
        std::vector<UInt8> data;
        int result, type, channels, frequency;
        unsigned frames;
        unsigned mode;
    };
    std::vector<UInt8> truncatedOgg(ogg.begin(), ogg.begin() + 60);
    std::vector<UInt8> badWAV = wav;
    badWAV[16] = 200;  // a "fmt " chunk claiming 200 bytes runs past the file
    // 100 bytes of data are 25 stereo frames of 4 bytes, although the header still promises 1600.
    // The file is accepted with the frames it has.
    std::vector<UInt8> shortWAV(wav.begin(), wav.begin() + 44 + 100);  // data size beyond the file
    std::vector<UInt8> badAIFF = aiff;
    badAIFF[20] = 0;
    badAIFF[21] = 0;  // zero channels
    std::vector<UInt8> unknown(100, 0xFF);
    const Case cases[] = {
        {"wav", wav, kFMODOk, kFMODSoundTypeWAV, 2, 22050, 400, 0},
        {"aiff", aiff, kFMODOk, kFMODSoundTypeAIFF, 2, 22050, 400, 0},
        {"ogg sample", ogg, kFMODOk, kFMODSoundTypeOggVorbis, 2, 44100, 8000, 0},
        {"ogg stream", ogg, kFMODOk, kFMODSoundTypeOggVorbis, 2, 44100, 8000, kFMODCreateStream},
        {"wav cut short", shortWAV, kFMODOk, kFMODSoundTypeWAV, 2, 22050, 25, 0},
        {"ogg cut in its headers", truncatedOgg, kFMODErrFormat, 0, 0, 0, 0, 0},
        {"wav with a chunk past the end", badWAV, kFMODErrFileBad, 0, 0, 0, 0, 0},
        {"aiff without channels", badAIFF, kFMODErrFormat, 0, 0, 0, 0, 0},
        {"unknown format", unknown, kFMODErrUnsupported, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        FMODCreateSoundExInfo info;
        info.length = unsigned(c.data.size());
        FMODSound* sound = nullptr;
        // The expected result is compared by its exact code, since damaged files and unknown
        // formats must be told apart.
        ASSERT_EQ(c.result, system->CreateSound(reinterpret_cast<const char*>(c.data.data()), kFMODOpenMemory | c.mode,
                                                &info, &sound)) << c.name;
        if (c.result != kFMODOk)
        {
            // A refused file must leave the output pointer null.
            EXPECT_EQ(nullptr, sound) << c.name;
            continue;
        }
        int type = 0, format = 0, channels = 0;
        sound->GetFormat(&type, &format, &channels, nullptr);
        float frequency = 0.0f;
        sound->GetDefaults(&frequency, nullptr, nullptr, nullptr);
        unsigned frames = 0;
        sound->GetLength(&frames, kFMODTimeUnitPCM);
        EXPECT_EQ(c.type, type) << c.name;
        // The Ogg files are expected as 16-bit samples too, like the WAV and AIFF ones.
        EXPECT_EQ(kFMODSoundFormatPCM16, format) << c.name;
        EXPECT_EQ(c.channels, channels) << c.name;
        EXPECT_EQ(float(c.frequency), frequency) << c.name;
        EXPECT_EQ(c.frames, frames) << c.name;
        EXPECT_EQ(c.mode != 0, sound->IsStream()) << c.name;
        // Vorbis is lossy, so only the WAV and AIFF samples can be compared byte for byte. For
        // AIFF this also shows that its big-endian samples were swapped.
        if (c.type != kFMODSoundTypeOggVorbis)
        {
            void *p1 = nullptr, *p2 = nullptr;
            unsigned l1 = 0, l2 = 0;
            // A frame takes 4 bytes: two channels of two bytes. This locks the whole sound.
            ASSERT_EQ(kFMODOk, sound->Lock(0, frames * 4, &p1, &p2, &l1, &l2)) << c.name;
            EXPECT_EQ(0, std::memcmp(p1, stereo.data(), frames * 4)) << c.name << ": samples as stored";
            // Starting at byte 4 with the full length runs 4 bytes past the end, which is refused
            // and not shortened.
            EXPECT_EQ(kFMODErrInvalidParam, sound->Lock(4, frames * 4, &p1, &p2, &l1, &l2)) << c.name << ": past the end";
        }
        sound->Release();
    }
}

// WAV files in the extensible form, as common tools write 32-bit float: one written here and one
// written by libsndfile. Each reads back sample for sample; sub-formats nobody decodes are refused.
TEST_F(FMODSystemTest, ExtensibleWAVFilesReadTheirSubFormat)
{
    Start();
    std::vector<float> source;
    // The offsets alternate between the two channels. The 1e-7 on the left is far finer than a
    // 16-bit step, so a detour through 16 bits would not match.
    for (int i = 0; i < 2 * 3000; ++i)
        source.push_back(0.75f * std::sin(float(i) * 0.013f) + (i % 2 == 0 ? 1e-7f : -0.2f));
    std::vector<SInt16> shorts;
    for (int i = 0; i < 2 * 3000; ++i)
        shorts.push_back(SInt16(i * 7 - 20000));
    const std::string written = MakeTempDirectory("fmod-extensible") + "/float.wav";
    {
        SF_INFO info = {};
        info.samplerate = 44100;
        info.channels = 2;
        info.format = SF_FORMAT_WAVEX | SF_FORMAT_FLOAT;
        SNDFILE* file = sf_open(written.c_str(), SFM_WRITE, &info);
        ASSERT_NE(nullptr, file);
        ASSERT_EQ(sf_count_t(source.size()), sf_write_float(file, source.data(), sf_count_t(source.size())));
        // The file is closed before its bytes are read, so that header and data are complete.
        sf_close(file);
    }
    std::vector<UInt8> bySndfile;
    {
        FILE* file = std::fopen(written.c_str(), "rb");
        ASSERT_NE(nullptr, file);
        UInt8 buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
            bySndfile.insert(bySndfile.end(), buffer, buffer + n);
        std::fclose(file);
        // Bytes 20 and 21 hold the format tag, 0xFFFE in little-endian order. Without this check
        // the case could pass on a plain float file.
        ASSERT_EQ(0xFE, bySndfile[20]) << "libsndfile wrote the extensible form";
        ASSERT_EQ(0xFF, bySndfile[21]);
    }
    std::vector<UInt8> badGUID = MakeWAVExtensible(source.data(), source.size() * 4, 2, 44100, 32, 3);
    // Byte 50 lies in the sub-format GUID but after the two bytes that carry the format code. The
    // code still reads 3, so only a decoder that compares the rest of the GUID refuses the file.
    badGUID[50] ^= 0xFF;
    // samples points into source or shorts, which outlive the table; it is null where the file is
    // refused.
    struct Case
    {
        const char* name;
        std::vector<UInt8> data;
        int result, format;
        const void* samples;
        size_t bytes;
    };
    const Case cases[] = {
        {"float, written here", MakeWAVExtensible(source.data(), source.size() * 4, 2, 44100, 32, 3), kFMODOk,
         kFMODSoundFormatPCMFloat, source.data(), source.size() * 4},
        {"float, written by libsndfile", bySndfile, kFMODOk, kFMODSoundFormatPCMFloat, source.data(), source.size() * 4},
        {"16-bit PCM", MakeWAVExtensible(shorts.data(), shorts.size() * 2, 2, 44100, 16, 1), kFMODOk,
         kFMODSoundFormatPCM16, shorts.data(), shorts.size() * 2},
        {"an ADPCM sub-format", MakeWAVExtensible(shorts.data(), shorts.size() * 2, 2, 44100, 16, 2), kFMODErrUnsupported,
         0, nullptr, 0},
        {"a foreign sub-format GUID", badGUID, kFMODErrFormat, 0, nullptr, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FMODCreateSoundExInfo info;
        info.length = unsigned(c.data.size());
        FMODSound* sound = nullptr;
        ASSERT_EQ(c.result, system->CreateSound(reinterpret_cast<const char*>(c.data.data()), kFMODOpenMemory, &info, &sound));
        if (c.result != kFMODOk)
            continue;
        int type = 0, format = 0, channels = 0;
        sound->GetFormat(&type, &format, &channels, nullptr);
        EXPECT_EQ(kFMODSoundTypeWAV, type);
        EXPECT_EQ(c.format, format);
        EXPECT_EQ(2, channels);
        void *p1 = nullptr, *p2 = nullptr;
        unsigned l1 = 0, l2 = 0;
        ASSERT_EQ(kFMODOk, sound->Lock(0, unsigned(c.bytes), &p1, &p2, &l1, &l2));
        // A lock may return its range in two parts, whose lengths together must cover the request.
        ASSERT_EQ(unsigned(c.bytes), l1 + l2);
        EXPECT_EQ(0, std::memcmp(p1, c.samples, c.bytes)) << "samples as stored";
        sound->Release();
    }
}

TEST_F(FMODSystemTest, OggStreamMixesWhatVorbisDecodesAndTheSpectrumFindsTheTone)
{
    Start();
    const std::vector<UInt8> ogg = MakeOgg(1, kRate, 4096);
    FMODCreateSoundExInfo info;
    info.length = unsigned(ogg.size());
    FMODSound* stream = nullptr;
    ASSERT_EQ(kFMODOk, system->CreateStream(reinterpret_cast<const char*>(ogg.data()), kFMODOpenMemory | kFMOD2D, &info, &stream));
    FMODChannel channel;
    ASSERT_EQ(kFMODOk, system->PlaySound(-1, stream, false, &channel));
    // 2560 of the 4096 frames are mixed, so the tone is still playing and more than the 1024
    // samples behind the spectrum exist.
    for (int i = 0; i < 40; ++i)
        system->Update();
    FMODChannelGroup* master = nullptr;
    system->GetMasterChannelGroup(&master);
    std::vector<float> spectrum(512);
    ASSERT_EQ(kFMODOk, master->GetSpectrum(spectrum.data(), 512, 0, 3));
    EXPECT_EQ(kFMODErrInvalidParam, master->GetSpectrum(spectrum.data(), 500, 0, 3)) << "not a power of two";
    EXPECT_EQ(kFMODErrInvalidParam, master->GetSpectrum(spectrum.data(), 512, 0, 6)) << "unknown window";
    // 1024 samples at 48 kHz: bands of 46.875 Hz, 440 Hz falls in band 9.
    size_t peak = 0;
    // Starts at band 1 with band 0 as the first candidate, so the constant part of the signal
    // takes part in the search.
    for (size_t i = 1; i < spectrum.size(); ++i)
        if (spectrum[i] > spectrum[peak])
            peak = i;
    EXPECT_EQ(9u, peak);
    stream->Release();
    SF_INFO sf;
    const std::vector<float> out = Finish(&sf);
    ASSERT_EQ(40 * 64, int(sf.frames));
    double energy = 0.0;
    // Sums the left side only and begins at frame 512. The mean below divides by the same 2560 -
    // 512 = 2048 samples.
    for (size_t i = 2 * 512; i < out.size(); i += 2)
        energy += double(out[i]) * out[i];
    EXPECT_NEAR(0.125, energy / double(40 * 64 - 512), 0.02) << "a 0.5 sine has mean power 0.125";
}

// Scripts store filter values unclamped; the built-in units bound them: a NaN takes the
// default, a delay past the echo's line stays within it, and no unit hands the mix a NaN.
TEST_F(FMODSystemTest, BuiltInUnitsBoundWhatTheyAreGiven)
{
    Start();
    // Each entry is a unit type with pairs of parameter index and value, chosen as NaN, infinite
    // or extreme.
    const std::pair<int, std::vector<std::pair<int, float>>> cases[] = {
        {kFMODDSPTypeLowPass, {{0, NAN}, {1, -4.0f}}},
        {kFMODDSPTypeHighPass, {{0, 1e9f}, {1, INFINITY}}},
        {kFMODDSPTypeEcho, {{0, 4294967295.0f}, {1, 7.0f}, {3, NAN}, {4, -1.0f}}},
        {kFMODDSPTypeChorus, {{4, 1e6f}, {5, NAN}, {6, 50.0f}, {7, 2.0f}}},
        {kFMODDSPTypeDistortion, {{0, 1.0f}}},
        {kFMODDSPTypeSFXReverb, {{1, 5e4f}, {3, 0.0f}, {9, NAN}}},
    };
    std::vector<float> in(256 * 2), out(256 * 2);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = float(std::sin(0.05 * double(i)));
    for (const auto& c : cases)
    {
        FMODDSP* dsp = nullptr;
        ASSERT_EQ(kFMODOk, system->CreateDSPByType(c.first, &dsp)) << c.first;
        for (const std::pair<int, float>& parameter : c.second)
            dsp->SetParameter(parameter.first, parameter.second);
        // Four blocks in a row, because a unit with a delay line may hand back a bad value only in
        // a later block.
        for (int block = 0; block < 4; ++block)
        {
            // The unit's read function is called directly, in place of the mix: 256 frames with
            // two channels in and two out, which is what the 512 floats of each buffer hold.
            ASSERT_EQ(kFMODOk, dsp->m_Read(dsp, in.data(), out.data(), 256, 2, 2)) << c.first;
            for (float v : out)
                ASSERT_TRUE(std::isfinite(v)) << "unit " << c.first;
        }
        dsp->Release();
    }
    FMODDSP* none = nullptr;
    // A type the kit does not build is refused, and the pointer stays null.
    EXPECT_EQ(kFMODErrUnsupported, system->CreateDSPByType(2, &none));
    EXPECT_EQ(nullptr, none);
}
}

namespace FMODSystemTests
{
// A 3D reverb is part of the master's mix: after a click has ended, the master's recorded output
// (what the listener's output data reads) and the written mix hold its tail while the listener
// stands inside the reverb's sphere, and nothing once the listener stands beyond its maximum
// distance or the reverb is inactive.
TEST_F(FMODSystemTest, AThreeDReverbAroundTheListenerLeavesItsTailInTheMastersOutput)
{
    // Where the listener stands, whether the reverb is switched on, and whether a tail is expected
    // from the two together.
    struct Case
    {
        const char* name;
        float listenerX;
        bool active;
        bool tail;
    };
    const Case cases[] = {{"listener inside", 2.0f, true, true},
                          {"listener beyond the maximum distance", 40.0f, true, false},
                          {"reverb inactive", 2.0f, false, false}};
    // 480 frames of which the first 48 sound. The voice plays on in silence, so anything heard
    // after frame 47 comes from the reverb.
    std::vector<SInt16> click(480, 0);
    for (size_t i = 0; i < 48; ++i)
        click[i] = SInt16(20000);
    for (const Case& c : cases)
    {
        // Each case starts the system anew and Finish closes it, so no tail carries over to the
        // next case.
        Start();
        FMODReverb* reverb = nullptr;
        ASSERT_EQ(kFMODOk, system->CreateReverb(&reverb)) << c.name;
        FMODReverbProperties hall = {0, 0, 1.0f, -1000, -100, 0, 1.49f, 0.83f, 1.0f, -2602, 0.007f, 200, 0.011f,
                                     0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3F};
        const FMODVector centre = {0.0f, 0.0f, 0.0f};
        ASSERT_EQ(kFMODOk, reverb->SetProperties(&hall));
        // The reverb has a minimum distance of 10 and a maximum of 15 around the origin. A
        // listener at x = 2 is well inside, one at x = 40 far outside.
        ASSERT_EQ(kFMODOk, reverb->Set3DAttributes(&centre, 10.0f, 15.0f));
        ASSERT_EQ(kFMODOk, reverb->SetActive(c.active));
        const FMODVector listener = {c.listenerX, 0.0f, 0.0f};
        ASSERT_EQ(kFMODOk, system->Set3DListenerAttributes(0, &listener, nullptr, nullptr, nullptr));
        FMODSound* sound = Sample(MakeWAV(click, 1, kRate));
        ASSERT_NE(nullptr, sound) << c.name;
        FMODChannel channel;
        ASSERT_EQ(kFMODOk, system->PlaySound(-1, sound, false, &channel));
        // 30 buffers of 64 frames: the click (its first 48 frames) ends in the first; the last
        // 1024 frames recorded come after it.
        for (int i = 0; i < 30; ++i)
            ASSERT_EQ(kFMODOk, system->Update());
        FMODChannelGroup* master = nullptr;
        ASSERT_EQ(kFMODOk, system->GetMasterChannelGroup(&master));
        std::vector<float> recorded(1024);
        // Of the 1920 mixed frames these are numbers 896 to 1919, long after the click.
        ASSERT_EQ(kFMODOk, master->GetWaveData(recorded.data(), 1024, 0));
        double recordedEnergy = 0.0;
        for (size_t i = 0; i < recorded.size(); ++i)
            recordedEnergy += double(recorded[i]) * recorded[i];
        sound->Release();
        reverb->Release();
        SF_INFO info;
        const std::vector<float> out = Finish(&info);
        ASSERT_EQ(30 * 64, int(info.frames)) << c.name;
        double writtenEnergy = 0.0;
        // Frame 64 begins the second buffer, 16 frames after the click has ended. Only the left
        // side is summed.
        for (size_t f = 64; f < size_t(info.frames); ++f)
            writtenEnergy += double(out[2 * f]) * out[2 * f];
        if (c.tail)
        {
            // Energy is a sum of squares, so the limit asks for a clear tail and not just a stray
            // nonzero sample.
            EXPECT_GT(recordedEnergy, 1e-4) << c.name;
            EXPECT_GT(writtenEnergy, 1e-4) << c.name;
        }
        else
        {
            // Exactly zero is required: a reverb that is out of reach or inactive must add nothing
            // at all, not merely something quiet.
            EXPECT_EQ(0.0, recordedEnergy) << c.name;
            EXPECT_EQ(0.0, writtenEnergy) << c.name;
        }
    }
}
}

/*
 * Renders a small audio scene to a file and measures what was written. A test moves objects and
 * runs the manager's updates, each adding one block to the capture, then calls Finish to close the
 * audio system and get the samples back as a Capture. Levels are looked up by block number, so a
 * test has to keep count of its updates. Finish comes after the last update, since nothing is
 * rendered once the system is closed.
 */
#pragma once
// A scene for audio tests on the WAV writer of a reproduction run (1024 frames per update at
// 22050 Hz): a listener at the origin facing +z, a source with a looping 1 kHz clip, and the
// capture read back with libsndfile.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <cmath>
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ReproductionLog.h"
#include "Tests/Audio/AudioTestFixtures.h"
#include "Tests/Misc/ReproductionLogTestSupport.h"

namespace AudioSceneTests
{
// Generated clips use the capture's rate, so at pitch 1 one clip frame matches one captured frame.
const int kRate = 22050;
// One block lasts 1024 / 22050 s, about 46 ms.
const int kFramesPerUpdate = 1024;

// A mono 16-bit sine.
inline std::vector<UInt8> SineWAV(double frequency, int frames, double amplitude = 0.8)
{
    // The amplitude must stay within 1 to fit 16 bits; 0.8 peaks at 26214.
    std::vector<SInt16> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        samples[size_t(i)] = SInt16(std::lround(amplitude * 32767.0 * std::sin(2.0 * M_PI * frequency * i / kRate)));
    return MakeWAV(samples, 1, kRate);
}

struct Capture
{
    std::vector<float> samples;  // interleaved stereo
    // RMS of one channel (0 left, 1 right, 2 both) over the frames [first, first + count).
    double RMS(int first, int count, int channel) const
    {
        // The range is cut at the end of the capture, and one that lies wholly past it gives 0,
        // the same result as silence.
        double sum = 0.0;
        int n = 0;
        for (int f = first; f < first + count && size_t(f) * 2 + 1 < samples.size(); ++f)
            for (int c = 0; c < 2; ++c)
                if (channel == 2 || channel == c)
                {
                    sum += double(samples[size_t(f) * 2 + size_t(c)]) * samples[size_t(f) * 2 + size_t(c)];
                    ++n;
                }
        return n > 0 ? std::sqrt(sum / n) : 0.0;
    }
    // RMS of update u's block.
    double Block(int u, int channel = 2) const { return RMS(u * kFramesPerUpdate, kFramesPerUpdate, channel); }
};

class AudioSceneTest : public testing::Test
{
protected:
    void SetUp() override
    {
        run.SetUp();
        // The instructions are in place before the log starts, and the log is active before the
        // audio system opens, because the capture is written into this run's folder.
        run.WriteInstructions("-recordInput\n");
        InitializeReproductionLog();
        ASSERT_TRUE(IsReproductionLogActive());
        manager = static_cast<AudioManager*>(Object::Produce(CLASS_AudioManager));
        // An ID is assigned only if Produce left the manager without one.
        if (manager->GetInstanceID() == 0)
            Object::AllocateAndAssignInstanceID(manager);
        // Registered before the listener, source and clip are created, so that code reaching the
        // manager through the context finds this one.
        SetManagerPtrInContext(ManagerContext::kAudioManager, manager);
        ASSERT_TRUE(manager->InitializeAudioSystem());
        listenerObject = &CreateGameObject("Ears", {"Transform", "AudioListener"});
        listener = listenerObject->QueryComponent<AudioListener>();
        sourceObject = &CreateGameObject("Speaker", {"Transform", "AudioSource"});
        source = sourceObject->QueryComponent<AudioSource>();
        clip = CreateObjectFromCode<AudioClip>(kDefaultAwakeFromLoad);
        // One second at 1000 Hz is exactly 1000 cycles, so the loop joins without a jump in the
        // wave.
        const std::vector<UInt8> wav = SineWAV(1000.0, kRate);
        clip->InitFromMemory(wav.data(), unsigned(wav.size()), true, false, 0, false, kFMODSoundTypeWAV, 0);
        source->SetClip(clip);
        source->SetLoop(true);
    }
    void TearDown() override
    {
        // Users go before what they use: the objects with the source and listener, then the clips,
        // then the manager. The context pointer is cleared first so that it never points at a
        // destroyed manager.
        DestroyGameObjectHierarchy(*sourceObject);
        DestroyGameObjectHierarchy(*listenerObject);
        DestroySingleObject(clip);
        for (AudioClip* extra : extraClips)
            DestroySingleObject(extra);
        SetManagerPtrInContext(ManagerContext::kAudioManager, nullptr);
        DestroySingleObject(manager);
        CloseReproductionLog();
        run.ResetForNextRun();
        run.TearDown();
    }
    // A 3D clip of a sine (destroyed with the scene).
    AudioClip* Tone(double frequency, int frames, double amplitude = 0.8)
    {
        AudioClip* tone = CreateObjectFromCode<AudioClip>(kDefaultAwakeFromLoad);
        const std::vector<UInt8> wav = SineWAV(frequency, frames, amplitude);
        tone->InitFromMemory(wav.data(), unsigned(wav.size()), true, false, 0, false, kFMODSoundTypeWAV, 0);
        // The list takes ownership, so a test must not destroy the clip itself.
        extraClips.push_back(tone);
        return tone;
    }
    // The object must have a Transform, as the query's result is used unchecked.
    void Place(Vorna::GameObject& go, const Vector3f& position) { go.QueryComponent<Transform>()->SetPosition(position); }
    void Updates(int count)
    {
        for (int i = 0; i < count; ++i)
            manager->Update();
    }
    // Closes the kit (the writer finishes its file) and reads the capture.
    Capture Finish()
    {
        // Closing comes before opening the file, because the header and last samples are complete
        // only once the writer has finished.
        manager->CloseAudioSystem();
        Capture capture;
        SF_INFO info = {};
        SNDFILE* file = sf_open((run.Folder() + "/Audio/audio_output.wav").c_str(), SFM_READ, &info);
        EXPECT_NE(nullptr, file);
        if (file == nullptr)
            return capture;
        EXPECT_EQ(2, info.channels);
        // libsndfile counts frames here, each holding two floats. It scales 16-bit and 8-bit data
        // to the range -1 to 1, so a clip amplitude of 0.8 can be compared directly.
        capture.samples.resize(size_t(info.frames) * 2);
        sf_readf_float(file, capture.samples.data(), info.frames);
        sf_close(file);
        return capture;
    }

    ReproductionLogFixture run;
    AudioManager* manager = nullptr;
    Vorna::GameObject* listenerObject = nullptr;
    Vorna::GameObject* sourceObject = nullptr;
    AudioListener* listener = nullptr;
    AudioSource* source = nullptr;
    AudioClip* clip = nullptr;
    // Clips a test creates beyond the scene's own; TearDown destroys each one, so an entry must be
    // neither null nor listed twice.
    std::vector<AudioClip*> extraClips;
};

}  // namespace AudioSceneTests

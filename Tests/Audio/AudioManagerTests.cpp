// The audio manager over the sound kit: start-up and its fallbacks (no driver, refused speaker
// mode, failed groups), the settings in both byte orders, the WAV capture of a reproduction
// run with DSP time, pause and scheduled starts, the scripts' audio settings on the real
// manager, and the microphones on fake recording drivers.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cmath>
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "BaseClassBindings.gen.h"
#include "Runtime/Misc/ReproductionLog.h"
#include "Runtime/Utilities/UserAuthorizationManager.h"
#include "Tests/Misc/ObjectTransferTestSupport.h"
#include "Tests/Misc/ReproductionLogTestSupport.h"
#include "Tests/Utilities/LogCapture.h"
#include "Tests/Utilities/ObjectModelTestEnvironment.h"

namespace AudioManagerTests
{
// Passed to the test environment below as its registration callback. The tests create managers by
// class ID through Object::Produce, so a class that a new test produces this way has to be
// registered here too.
void RegisterAudioTestClasses()
{
    RegisterAudioManagerClass();
    RegisterAudioClipClass();
    RegisterAudioComponentClasses();
    RegisterTimeManagerClass();
    RegisterInputManagerClass();
}

// Runs during static initialisation, so the environment is in place before gtest starts the first
// test. gtest takes ownership of the pointer and deletes it; nothing here may free it.
testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(&RegisterAudioTestClasses));

// Matches by substring, so callers can pass just the distinctive part of a message. A line that
// contains the text twice still counts once, because the result is a number of lines and not of
// occurrences.
int CountLines(const LogCapture& log, const std::string& text)
{
    int found = 0;
    for (const CapturedLine& line : log.Lines())
        found += line.text.find(text) != std::string::npos ? 1 : 0;
    return found;
}

// Gives each test a fresh manager that is registered but not yet started. Tests install their
// device hooks first and then call InitializeAudioSystem themselves, which is how one fixture can
// cover both working and failing start-ups.
class AudioManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        manager = static_cast<AudioManager*>(Object::Produce(CLASS_AudioManager));
        // An ID is assigned only when Produce left it at zero, so an object that already has one
        // keeps it.
        if (manager->GetInstanceID() == 0)
            Object::AllocateAndAssignInstanceID(manager);
        SetManagerPtrInContext(ManagerContext::kAudioManager, manager);
        InstallAudioManagerServices();
        hooks.outputDriverCount = 0;  // no sound device here: the no-sound output
        SetFMODDeviceHooks(hooks);
        GetUserAuthorizationManager().ResetForTests();
    }
    // The context pointer is cleared before the manager is destroyed, so nothing can look up a
    // dead manager through it. Hooks and script services live outside the fixture, so
    // default-constructed ones are put back; otherwise one test's fake devices would carry over
    // into the next.
    void TearDown() override
    {
        GetUserAuthorizationManager().ResetForTests();
        SetManagerPtrInContext(ManagerContext::kAudioManager, nullptr);
        DestroySingleObject(manager);
        SetFMODDeviceHooks(FMODDeviceHooks());
        SetScriptingAudioServices(ScriptingAudioServices());
    }
    // Keeps the member copy in step with what is installed. Tests copy `hooks`, change one field
    // and pass the result back, so settings such as the zero driver count survive each change.
    void Hooks(const FMODDeviceHooks& changed)
    {
        hooks = changed;
        SetFMODDeviceHooks(hooks);
    }
    AudioManager* manager = nullptr;
    FMODDeviceHooks hooks;
};

TEST_F(AudioManagerTest, WithoutDriversTheNoSoundOutputStartsWithTheGroups)
{
    ASSERT_TRUE(manager->InitializeAudioSystem());
    FMODSystem* system = manager->GetFMODSystem();
    ASSERT_NE(nullptr, system);
    // Starts at a value that is no output type, so the check below cannot pass unless GetOutput
    // really writes its result.
    int output = -1;
    system->GetOutput(&output);
    EXPECT_EQ(kFMODOutputNoSound, output);
    FMODChannelGroup* parent = nullptr;
    manager->GetChannelGroupFXAll()->GetParentGroup(&parent);
    EXPECT_EQ(manager->GetMasterGroup(), parent);
    EXPECT_STREQ("MainMix", manager->GetChannelGroupFXAll()->GetName());
    manager->GetChannelGroupFXIgnoreVolume()->GetParentGroup(&parent);
    EXPECT_EQ(manager->GetMasterGroup(), parent);
    // `parent` still holds the master group from the previous call, so the null check shows that
    // GetParentGroup overwrites it with null for a group without a parent.
    manager->GetChannelGroupPreview()->GetParentGroup(&parent);
    EXPECT_EQ(nullptr, parent) << "\"Preview\" is not added to the master group";
    // The script buffers: 4096 PCM-reader samples, max(2 output, 6 input) x 1024 filter samples.
    ASSERT_NE(nullptr, manager->GetScriptBuffers());
    EXPECT_EQ(4096u, manager->GetScriptBuffers()->GetPCMReaderCapacity());
    // The larger of the two channel counts decides: max(2, 6) x 1024 = 6144 samples.
    EXPECT_EQ(6u * 1024u, manager->GetScriptBuffers()->GetFilterCapacity());
    // Close keeps the system object; a restart brings the groups back.
    manager->CloseAudioSystem();
    // Two accessors with different meanings after a close: GetFMODSystem returns null while no
    // system is running, whereas GetFMODSystemObject still returns the retained object.
    EXPECT_EQ(nullptr, manager->GetFMODSystem());
    EXPECT_NE(nullptr, manager->GetFMODSystemObject());
    EXPECT_EQ(nullptr, manager->GetChannelGroupFXAll());
    manager->RestartWithNewSettings();
    EXPECT_NE(nullptr, manager->GetChannelGroupFXAll());
}

TEST_F(AudioManagerTest, SpeakerModeFallsBackToStereoOrToTheControlPanel)
{
    const char* kFallback = "FMOD could not set speaker mode to the one specified in the project settings. Falling back to stereo.";
    struct Case
    {
        int requested;
        // A bit mask indexed by speaker mode: bit n makes the kit refuse mode n. The Prologic row
        // sets bit 7 and the mono row bit 1; zero refuses nothing.
        unsigned refused;
        int active, messages;
    };
    // The 5.1 row expects stereo with no message, while a refused mode also ends in stereo but
    // logs the fallback once. The message count is what tells the two paths apart.
    const Case cases[] = {
        {kFMODSpeakerMode5Point1, 0, kFMODSpeakerModeStereo, 0},            // the stereo control panel wins
        {kFMODSpeakerModePrologic, 1u << 7, kFMODSpeakerModeStereo, 1},     // always tried, refused
        {kFMODSpeakerModePrologic, 0, kFMODSpeakerModePrologic, 0},
        {kFMODSpeakerModeMono, 1u << 1, kFMODSpeakerModeStereo, 1},
        {kFMODSpeakerModeMono, 0, kFMODSpeakerModeMono, 0},
    };
    for (const Case& c : cases)
    {
        FMODDeviceHooks changed = hooks;
        changed.refusedSpeakerModes = c.refused;
        Hooks(changed);
        // The mode is applied at start-up, so the system from the previous row is closed before
        // the setting changes. On the first row nothing has been started yet, so the close also
        // has to cope with that.
        manager->CloseAudioSystem();
        manager->SetSpeakerModeSetting(c.requested);
        // Created anew for each row, so the expected count of 0 or 1 covers this start-up alone.
        LogCapture log;
        ASSERT_TRUE(manager->InitializeAudioSystem()) << c.requested;
        int mode = -1;
        manager->GetFMODSystem()->GetSpeakerMode(&mode);
        EXPECT_EQ(c.active, mode) << c.requested;
        EXPECT_EQ(c.messages, CountLines(log, kFallback)) << c.requested;
    }
}

TEST_F(AudioManagerTest, AFailedGroupIsLoggedWithTheKitsTextAndKeptAsLastError)
{
    FMODDeviceHooks changed = hooks;
    // The failure is injected at group creation, so start-up gets past the earlier stages before
    // it gives up. The same error code must then show up in three places: the log line, the last
    // error code and the last error text.
    changed.createChannelGroupResult = kFMODErrMemory;
    Hooks(changed);
    LogCapture log;
    EXPECT_FALSE(manager->InitializeAudioSystem());
    const std::string expected = std::string("FMOD failed to setup channel groups ... ") + FMODErrorString(kFMODErrMemory);
    EXPECT_EQ(1, CountLines(log, expected));
    EXPECT_EQ(kFMODErrMemory, manager->GetLastErrorCode());
    EXPECT_EQ(FMODErrorString(kFMODErrMemory), manager->GetLastError());
    // Nothing that needs a system crashes afterwards.
    manager->Update();
    manager->SetPause(true);
    manager->SetPause(false);
    manager->SetVolume(0.5f);
    // Zero is the "no clip" result of StartRecord; a successful start returns the clip's instance
    // ID instead.
    EXPECT_EQ(0, manager->StartRecord(0, false, 1, 8000));
}

TEST_F(AudioManagerTest, SettingsRoundTripInBothByteOrdersAndATruncatedBlockKeepsTheDefaults)
{
    for (bool bigEndian : {false, true})
    {
        AudioManager* source = static_cast<AudioManager*>(Object::Produce(CLASS_AudioManager));
        AudioManager* target = static_cast<AudioManager*>(Object::Produce(CLASS_AudioManager));
        // Written as the file holds them, then read back into a fresh manager.
        const ByteArray defaults = WriteObject(*source, bigEndian);
        ByteArray changed;
        {
            // "m_Volume", "Rolloff Scale", "m_SpeedOfSound", "Doppler Factor", "Default Speaker Mode", "m_DSPBufferSize".
            const float floats[4] = {0.25f, 2.0f, 300.0f, 0.5f};
            const int ints[2] = {5, 512};
            changed = defaults;
            // The six settings are the last 24 bytes of the block (6 words of 4 bytes), so
            // counting back from the end avoids knowing the size of what precedes them. A setting
            // appended after m_DSPBufferSize would shift this offset.
            const size_t start = changed.size() - 24;
            for (int i = 0; i < 6; ++i)
            {
                UInt32 word;
                if (i < 4)
                    std::memcpy(&word, &floats[i], 4);
                else
                    word = UInt32(ints[i - 4]);
                for (int b = 0; b < 4; ++b)
                    changed[start + size_t(i) * 4 + size_t(b)] = UInt8(word >> (bigEndian ? 8 * (3 - b) : 8 * b));
            }
        }
        // The returned size must equal the whole block: a reader that stopped early or skipped a
        // field would be caught here even if the values happened to match.
        ASSERT_EQ(changed.size(), ReadObject(*target, changed, bigEndian)) << bigEndian;
        EXPECT_EQ(0.25f, target->GetVolumeSetting()) << bigEndian;
        EXPECT_EQ(2.0f, target->GetRolloffScale()) << bigEndian;
        EXPECT_EQ(300.0f, target->GetSpeedOfSound()) << bigEndian;
        EXPECT_EQ(0.5f, target->GetDopplerFactor()) << bigEndian;
        EXPECT_EQ(5, target->GetSpeakerMode()) << bigEndian;
        EXPECT_EQ(512, target->GetDSPBufferSizeSetting()) << bigEndian;
        // The writer writes the same bytes back.
        const ByteArray again = WriteObject(*target, bigEndian);
        EXPECT_TRUE(again.size() == changed.size() && std::memcmp(again.begin(), changed.begin(), again.size()) == 0) << bigEndian;
        // A block cut inside the settings leaves the fresh manager's defaults.
        AudioManager* cut = static_cast<AudioManager*>(Object::Produce(CLASS_AudioManager));
        ByteArray truncated;
        // Dropping 10 bytes removes the buffer size, the speaker mode and half of the Doppler
        // factor. The rolloff scale of 2 is still complete in the remaining 14 bytes, yet 1 is
        // expected below: a truncated block is rejected as a whole, not applied up to the cut.
        truncated.assign(changed.begin(), changed.begin() + (changed.size() - 10));
        ReadObject(*cut, truncated, bigEndian);
        EXPECT_EQ(1.0f, cut->GetRolloffScale()) << bigEndian;
        EXPECT_EQ(2, cut->GetSpeakerMode()) << bigEndian;
        DestroySingleObject(cut);
        DestroySingleObject(source);
        DestroySingleObject(target);
    }
}

TEST_F(AudioManagerTest, ScriptSettingsReachTheRealManager)
{
    ASSERT_TRUE(manager->InitializeAudioSystem());
    FMODSystem* system = manager->GetFMODSystem();
    int rate = 0;
    system->GetSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr);
    // The current rate: nothing is closed (the groups stay the same objects).
    FMODChannelGroup* mainMix = manager->GetChannelGroupFXAll();
    AudioSettings_set_outputSampleRate(rate);
    EXPECT_EQ(mainMix, manager->GetChannelGroupFXAll());
    {
        LogCapture log;
        AudioSettings_set_outputSampleRate(1000);
        EXPECT_EQ(1, CountLines(log, "1000Hz is an invalid output samplerate for this platform"));
        EXPECT_NE(nullptr, manager->GetFMODSystem()) << "restarted with the old rate";
        EXPECT_EQ(rate, AudioSettings_get_outputSampleRate());
    }
    AudioSettings_set_outputSampleRate(44100);
    EXPECT_EQ(44100, AudioSettings_get_outputSampleRate());
    AudioSettings_SetDSPBufferSize(10, 4);
    int32_t length = 0, count = 0;
    AudioSettings_GetDSPBufferSize(length, count);
    EXPECT_EQ(64, length) << "clamped to 64 before it reaches the kit";
    EXPECT_EQ(4, count);
    AudioListener_set_volume(0.5f);
    EXPECT_EQ(0.5f, AudioListener_get_volume());
    float volume = 0.0f;
    // Read from the group itself, to show that the script's volume reaches the mix and is not just
    // stored in the manager.
    manager->GetChannelGroupFXAll()->GetVolume(&volume);
    EXPECT_EQ(0.5f, volume);
    // A restart that fails leaves no system; every call stays harmless.
    FMODDeviceHooks changed = hooks;
    changed.createChannelGroupResult = kFMODErrMemory;
    Hooks(changed);
    {
        LogCapture log;
        // Changing the buffer size forces a restart, which now fails at the groups. The calls
        // after it therefore run without a system, and the DSP time and the sample rate both read
        // as zero.
        AudioSettings_SetDSPBufferSize(256, 4);
    }
    EXPECT_EQ(nullptr, manager->GetFMODSystem());
    AudioSettings_set_outputSampleRate(22050);
    AudioSettings_SetDSPBufferSize(512, 2);
    AudioListener_set_volume(1.0f);
    AudioListener_set_pause(1);
    AudioListener_set_pause(0);
    EXPECT_EQ(0.0, AudioSettings_get_dspTime());
    EXPECT_EQ(0, AudioSettings_get_outputSampleRate());
}

TEST_F(AudioManagerTest, MicrophonesListUniqueNamesAndRecordOnlyWhenAuthorised)
{
    // Static because the hooks hold a pointer to this array and stay installed until TearDown,
    // after the test body's locals are gone. The drivers share a name on purpose and differ in
    // format and rate range, so later checks can tell which one was used.
    static const FMODFakeRecordDriver kDrivers[] = {{"Mic", kFMODCapsOutputFormatPCM16, 8000, 48000},
                                                   {"Mic", kFMODCapsOutputFormatPCM8, 11025, 22050}};
    FMODDeviceHooks changed = hooks;
    changed.recordDrivers = kDrivers;
    changed.recordDriverCount = 2;
    Hooks(changed);
    ASSERT_TRUE(manager->InitializeAudioSystem());
    // Each case starts with nothing allowed.
    ASSERT_FALSE(GetUserAuthorizationManager().HasUserAuthorization(kAuthorizeMicrophone));
    EXPECT_TRUE(manager->GetRecordDevices().empty());
    EXPECT_EQ(0, manager->StartRecord(0, false, 1, 8000));
    GetUserAuthorizationManager().Authorize(kAuthorizeMicrophone);

    const std::vector<EngineString> devices = manager->GetRecordDevices();
    ASSERT_EQ(2u, devices.size());
    EXPECT_EQ("Mic", devices[0]);
    EXPECT_EQ("Mic 1", devices[1]);
    EXPECT_EQ(1, manager->GetMicrophoneDeviceIDFromName("Mic 1"));
    // An unknown name gives 0, the same value as the first device, so a caller cannot tell the two
    // apart from the ID alone.
    EXPECT_EQ(0, manager->GetMicrophoneDeviceIDFromName("nothing like it"));
    {
        LogCapture log;
        // One argument is wrong per call, first the length and then the frequency, so each must
        // produce its own message exactly once.
        EXPECT_EQ(0, manager->StartRecord(1, false, 0, 8000));
        EXPECT_EQ(0, manager->StartRecord(1, false, 1, 0));
        EXPECT_EQ(1, CountLines(log, "Length of the recording must be greater than zero (0)"));
        EXPECT_EQ(1, CountLines(log, "Frequency must be greater than zero (0)"));
    }
    // Device 1, looping, 2 seconds at 11025 Hz. The clip's length follows from that: 2 x 11025 =
    // 22050 samples, and its 8 bits come from the PCM8 driver, not from the 16-bit driver with the
    // same name.
    const int id = manager->StartRecord(1, true, 2, 11025);
    ASSERT_NE(0, id);
    AudioClip* clip = dynamic_cast<AudioClip*>(Object::IDToPointer(id));
    ASSERT_NE(nullptr, clip);
    EXPECT_STREQ("Microphone", clip->GetName());
    EXPECT_EQ(1, clip->GetChannelCount());
    EXPECT_EQ(11025, clip->GetFrequency());
    EXPECT_EQ(8, clip->GetBitsPerSample()) << "the driver's 8-bit caps";
    EXPECT_EQ(2u * 11025u, clip->GetSampleCount());
    EXPECT_TRUE(manager->IsRecording(1));
    // Recording is tracked per device: starting device 1 must not mark device 0 as busy.
    EXPECT_FALSE(manager->IsRecording(0));
    int low = 0, high = 0;
    manager->GetDeviceCaps(1, &low, &high);
    EXPECT_EQ(11025, low);
    EXPECT_EQ(22050, high);
    manager->EndRecord(1);
    EXPECT_FALSE(manager->IsRecording(1));
    // Ending the recording leaves the clip alive, so the test destroys it, and only after the
    // driver has stopped recording into it.
    DestroySingleObject(clip);
}

// A reproduction run: the kit writes the WAV capture, mixing one buffer per update.
class AudioReproductionTest : public AudioManagerTest
{
protected:
    // The run's instructions are written before the log is initialised, and the log is active
    // before any test starts the audio system. If the final assertion fails, gtest skips the test
    // body but still calls TearDown.
    void SetUp() override
    {
        AudioManagerTest::SetUp();
        run.SetUp();
        run.WriteInstructions("-recordInput\n");
        InitializeReproductionLog();
        ASSERT_TRUE(IsReproductionLogActive());
    }
    void TearDown() override
    {
        // The manager goes first, while the log is still open and the run's folder still exists,
        // because the manager may hold the capture file in that folder.
        AudioManagerTest::TearDown();
        CloseReproductionLog();
        run.ResetForNextRun();
        run.TearDown();
    }
    // Turns DSP seconds back into sample frames at the capture's 22050 Hz, so expectations can be
    // written in whole 1024-frame buffers.
    double Ticks() { return manager->GetDSPTime() * 22050.0; }
    ReproductionLogFixture run;
};

TEST_F(AudioReproductionTest, CaptureIsEightBitStereoAndDSPTimeSkipsPauses)
{
    ASSERT_TRUE(manager->InitializeAudioSystem());
    EXPECT_EQ(0.0, manager->GetDSPTime());
    manager->Update();
    manager->Update();
    EXPECT_DOUBLE_EQ(2048.0, Ticks()) << "1024 frames per update";
    manager->SetPause(true);
    manager->SetPause(true);  // a second pause changes nothing
    manager->Update();
    manager->Update();
    manager->Update();
    EXPECT_DOUBLE_EQ(2048.0, Ticks()) << "time stands still while paused";
    SetAudioManagerPause(false);  // the shell's seam
    EXPECT_FALSE(manager->GetPause());
    EXPECT_DOUBLE_EQ(2048.0, Ticks()) << "and resumes from the same value";
    // Three updates ran while paused, 3072 ticks. The mixer's clock kept counting, and this total
    // is subtracted so that DSP time appears to stand still.
    EXPECT_EQ(3u * 1024u, manager->GetAccumulatedPauseTicks());
    manager->Update();
    EXPECT_DOUBLE_EQ(3072.0, Ticks());
    // Scheduled starts: absolute DSP times shift by the paused ticks, relative ones count from now.
    EXPECT_EQ(22050u + 3u * 1024u, manager->GetScheduledStartClock(1.0));
    // The raw clock stands at 6 updates x 1024 = 6144, paused ones included, and half a second
    // adds 11025, giving 17169. The absolute start at 1.0 s above gives 22050 + 3072 = 25122, and
    // zero gives clock 0, with no pause shift added.
    EXPECT_EQ(6u * 1024u + 11025u, manager->GetScheduledStartClock(-0.5));
    EXPECT_EQ(0u, manager->GetScheduledStartClock(0.0));
    SetAudioManagerPause(true);
    EXPECT_TRUE(manager->GetPause());
    // Closing ends the capture, so the file is complete before it is opened for reading below.
    manager->CloseAudioSystem();

    // libsndfile expects the format field to be zero when a file is opened for reading, hence the
    // cleared struct.
    SF_INFO info = {};
    SNDFILE* file = sf_open((run.Folder() + "/Audio/audio_output.wav").c_str(), SFM_READ, &info);
    ASSERT_NE(nullptr, file);
    EXPECT_EQ(22050, info.samplerate);
    EXPECT_EQ(2, info.channels);
    EXPECT_EQ(SF_FORMAT_WAV | SF_FORMAT_PCM_U8, info.format);
    // Two updates, three paused ones and one more: paused updates still write their buffer, so the
    // file is longer than the 3072 frames of DSP time.
    EXPECT_EQ(6 * 1024, int(info.frames));
    sf_close(file);
}

// Links planted at the capture's file or folder are left alone (their targets unchanged) and the
// capture refuses with a clear error; an old capture of this user is replaced.
TEST_F(AudioReproductionTest, ACaptureNeverWritesThroughAPlantedLink)
{
    const std::string target = run.Root() + "/precious.txt";
    const std::string elsewhere = run.Root() + "/elsewhere";
    ASSERT_EQ(0, mkdir(elsewhere.c_str(), 0700));
    struct Case
    {
        const char* what;
        std::string link;     // made before start-up, pointing at linkTarget
        std::string linkTarget;
        const char* refusal;  // null: the capture starts
    };
    const std::string audio = run.Folder() + "/Audio";
    const Case cases[] = {
        {"a link at the file", audio + "/audio_output.wav", target, "is a link"},
        {"a link at the folder", audio, elsewhere, "is a link"},
        {"an old capture", "", "", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Rewritten for each case, so damage done in one case cannot affect the next one's
        // comparison.
        ReproductionLogFixture::WriteFile(target, "precious");
        // Clears whatever the previous case left at either path. The file goes first because rmdir
        // needs an empty folder; unlink then removes the folder path if it is a link, and rmdir if
        // it is a real folder. Some of these calls fail in every case, so their results are
        // ignored.
        unlink((audio + "/audio_output.wav").c_str());
        unlink(audio.c_str());
        rmdir(audio.c_str());
        if (!c.link.empty())
        {
            // For a link at the file, the folder must really exist around it. For a link at the
            // folder, the path must stay free so that the link can take its place.
            if (c.link != audio)
            {
                ASSERT_EQ(0, mkdir(audio.c_str(), 0700));
            }
            ASSERT_EQ(0, symlink(c.linkTarget.c_str(), c.link.c_str()));
        }
        else
        {
            ASSERT_EQ(0, mkdir(audio.c_str(), 0700));
            ReproductionLogFixture::WriteFile(audio + "/audio_output.wav", "old capture");
            // Set explicitly so the umask has no say. The old file is 0666, so finding 0644
            // afterwards shows that the mode was not carried over from it.
            chmod((audio + "/audio_output.wav").c_str(), 0666);
        }
        LogCapture log;
        const bool started = manager->InitializeAudioSystem();
        // Closed whether or not the start succeeded, so anything written would have reached the
        // disk before the target is read back.
        manager->CloseAudioSystem();
        std::string text;
        {
            FILE* file = std::fopen(target.c_str(), "rb");
            ASSERT_NE(nullptr, file);
            char buffer[64] = {};
            text.assign(buffer, std::fread(buffer, 1, sizeof(buffer), file));
            std::fclose(file);
        }
        EXPECT_EQ("precious", text);
        if (c.refusal != nullptr)
        {
            EXPECT_FALSE(started);
            EXPECT_TRUE(log.Contains(c.refusal)) << log.Text();
            struct stat info;
            // lstat examines the link itself; stat would follow it and report on the target,
            // hiding whether the link had been replaced.
            ASSERT_EQ(0, lstat(c.link.c_str(), &info));
            EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link is left alone";
            // Matters for the folder case: a capture that followed the link would have created its
            // file in the other folder.
            EXPECT_FALSE(ReproductionLogFixture::FileExists(elsewhere + "/audio_output.wav"));
        }
        else
        {
            EXPECT_TRUE(started) << log.Text();
            struct stat info;
            ASSERT_EQ(0, lstat((audio + "/audio_output.wav").c_str(), &info));
            EXPECT_TRUE(S_ISREG(info.st_mode));
            EXPECT_EQ(0644u, info.st_mode & 0777u);
            SF_INFO format = {};
            SNDFILE* file = sf_open((audio + "/audio_output.wav").c_str(), SFM_READ, &format);
            EXPECT_NE(nullptr, file) << "the old capture was replaced by a new one";
            if (file != nullptr)
                sf_close(file);
        }
    }
}
}

// VornaEngine.AudioSettings, AudioListener, Microphone and AudioClip.Construct_Internal from
// scripts, against a recording audio manager and sound-kit system that can refuse each call,
// and with no audio manager at all.
#include <string>
#include <vector>
#include "Platform/FMOD/FMODSystem.h"
#include "Runtime/Scripting/ScriptingAudioServices.h"
#include "Runtime/Utilities/UserAuthorizationManager.h"
#include "Tests/Mono/BindingCallTest.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Script calls run through the real bindings into a fake audio manager, whose fake sound system
// and channel group answer with values computed from their arguments, so an expected string shows
// which arguments arrived. The manager and its system write to one shared call log, which makes
// the order of closing, setting and restarting checkable. The fixture publishes the manager
// through a global getter before each test and withdraws it afterwards. Setting the system's
// refuse flag makes several of its calls fail, to show what scripts then see.
class RecordingGroup : public FMODChannelGroup
{
public:
    int GetWaveData(float* samples, int count, int channel) override
    {
        for (int i = 0; i < count; ++i)
            samples[i] = float(channel * 10 + i);
        return kFMODOk;
    }
    int GetSpectrum(float* spectrum, int count, int channel, int windowType) override
    {
        // Refuses before writing anything, so the caller's array keeps its contents.
        if (windowType < 0 || windowType >= kFMODWindowTypeCount)
            return kFMODErrInvalidParam;
        for (int i = 0; i < count; ++i)
            spectrum[i] = float(channel + windowType) / 2.0f;
        return kFMODOk;
    }
};

class RecordingSystem : public FMODSystem
{
public:
    // Points at the owning manager's log and is set by that manager's constructor; the setters
    // below dereference it without a check.
    std::vector<std::string>* calls = nullptr;
    bool refuse = false;
    int rate = 48000;
    unsigned length = 1024;
    int count = 4;
    RecordingGroup group;

    int GetSoftwareFormat(int* sampleRate, int*, int*, int*, int*) override
    {
        *sampleRate = rate;
        return kFMODOk;
    }
    int SetSoftwareFormat(int sampleRate, int format, int outputChannels, int inputChannels, int resampler) override
    {
        // Logged before the refusal is decided, so a refused attempt still shows in the log while
        // the rate keeps its old value.
        calls->push_back("format " + std::to_string(sampleRate) + " " + std::to_string(format) + " " +
                         std::to_string(outputChannels) + " " + std::to_string(inputChannels) + " " +
                         std::to_string(resampler));
        if (refuse)
            return kFMODErrUnsupported;
        rate = sampleRate;
        return kFMODOk;
    }
    int GetDSPBufferSize(unsigned* outLength, int* outCount) override
    {
        *outLength = length;
        *outCount = count;
        return kFMODOk;
    }
    int SetDSPBufferSize(unsigned newLength, int newCount) override
    {
        calls->push_back("buffer " + std::to_string(newLength) + " " + std::to_string(newCount));
        if (refuse)
            return kFMODErrInvalidParam;
        length = newLength;
        count = newCount;
        return kFMODOk;
    }
    int GetMasterChannelGroup(FMODChannelGroup** out) override
    {
        *out = refuse ? nullptr : &group;
        return refuse ? kFMODErrUnsupported : kFMODOk;
    }
    int GetRecordPosition(int driver, unsigned* position) override
    {
        *position = unsigned(driver * 100 + 7);
        return kFMODOk;
    }
    int GetRecordDriverCaps(int, int* minFrequency, int* maxFrequency) override
    {
        // A refusal leaves both outputs untouched, so the -1 -1 that scripts then read comes from
        // the caller.
        if (refuse)
            return kFMODErrUnsupported;
        *minFrequency = 8000;
        *maxFrequency = 96000;
        return kFMODOk;
    }
};

class RecordingAudioManager : public ScriptAudioManager
{
public:
    std::vector<std::string> calls;
    RecordingSystem system;
    bool hasSystem = true;
    float volume = 1.0f;
    bool pause = false;
    // The setting and the mode in use are kept apart: a new setting becomes active only in
    // RestartAudio.
    int speakerMode = 2, activeSpeakerMode = 2;

    // The system keeps the address of this object's log, so a copied manager's system would still
    // write to the original's.
    RecordingAudioManager() { system.calls = &calls; }
    FMODSystem* GetFMODSystem() override { return hasSystem ? &system : nullptr; }
    float GetVolume() const override { return volume; }
    void SetVolume(float v) override { volume = v; }
    bool GetPause() const override { return pause; }
    void SetPause(bool p) override { pause = p; }
    int GetSpeakerMode() const override { return speakerMode; }
    void SetSpeakerModeSetting(int mode) override { speakerMode = mode; }
    int GetActiveSpeakerMode() const override { return activeSpeakerMode; }
    int GetDriverSpeakerMode() const override { return 5; }
    double GetDSPTime() const override { return 1.5; }
    void CloseAudio() override { calls.push_back("close"); }
    void RestartAudio() override
    {
        calls.push_back("restart");
        activeSpeakerMode = speakerMode;
    }
    // Any name but "second" gives device 0, and device 1 is the one IsRecording reports as busy.
    int GetMicrophoneDeviceIndex(const EngineString& name) override { return name == "second" ? 1 : 0; }
    Object* StartRecording(int device, bool, int lengthSeconds, int frequency) override
    {
        calls.push_back("record " + std::to_string(device) + " " + std::to_string(lengthSeconds) + " " +
                        std::to_string(frequency));
        // No clip is made, so scripts read "null" for an accepted recording too; only the "record"
        // entry in the log tells it from a refused one.
        return nullptr;
    }
    void EndRecording(int device) override { calls.push_back("end " + std::to_string(device)); }
    bool IsRecording(int device) override { return device == 1; }
    std::vector<EngineString> GetRecordDeviceNames() override { return devices; }
    std::vector<EngineString> devices;
};

RecordingAudioManager* s_Manager = nullptr;
// The services hold a plain function pointer, which cannot carry the fixture, so the getter
// reaches the current manager through the static.
ScriptAudioManager* TheManager() { return s_Manager; }

class AudioBindingsTest : public BindingCallTest
{
protected:
    AudioBindingsTest() : BindingCallTest("AudioCalls") {}
    void SetUp() override
    {
        BindingCallTest::SetUp();
        s_Manager = &manager;
        ScriptingAudioServices services;
        services.getAudioManager = &TheManager;
        SetScriptingAudioServices(services);
    }
    void TearDown() override
    {
        // The services are withdrawn before the static is cleared and the fixture's manager is
        // destroyed, so no later call can reach a dead object.
        SetScriptingAudioServices(ScriptingAudioServices());
        s_Manager = nullptr;
        BindingCallTest::TearDown();
    }
    std::string Ints(const char* name, std::vector<int> values)
    {
        // Room for three arguments, so values may hold at most three. The slots point into the
        // by-value vector, which lives until Call returns.
        void* arguments[3] = {};
        for (size_t i = 0; i < values.size(); ++i)
            arguments[i] = &values[i];
        return Call(name, arguments);
    }
    std::string Calls()
    {
        std::string text;
        for (const std::string& call : manager.calls)
            text += call + ";";
        // Clearing the log makes each check cover just the calls since the previous one.
        manager.calls.clear();
        return text;
    }
    static int Count(const LogCapture& capture, const std::string& text)
    {
        int found = 0;
        // Counts lines, not occurrences: a line holding the text twice adds one.
        for (const CapturedLine& line : capture.Lines())
            found += line.text.find(text) != std::string::npos ? 1 : 0;
        return found;
    }
    std::string Microphone(const char* device, int length, int frequency)
    {
        void* arguments[] = { CreateScriptingString(device), &length, &frequency };
        return Call("Microphone", arguments);
    }

    RecordingAudioManager manager;
};

TEST_F(AudioBindingsTest, DSPBufferLengthsAreClampedAndSetOnAClosedSystem)
{
    struct Case
    {
        int length, count;
        const char* calls;
        const char* result;
    };
    const Case cases[] = {
        { 16, 4, "close;buffer 64 4;restart;", "64 4" },
        { 10000, 2, "close;buffer 4096 2;restart;", "4096 2" },
        { 512, 3, "close;buffer 512 3;restart;", "512 3" },
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Ints("SetDSPBufferSize", { c.length, c.count }), c.result) << c.length;
        EXPECT_EQ(Calls(), c.calls) << c.length;
    }

    manager.system.refuse = true;
    LogCapture capture;
    // 20000 is clamped to 4096 before the attempt, while the count of -3 is passed on as it is.
    // The refusal leaves the last case's 512 3 in force, and the system is restarted all the same.
    EXPECT_EQ(Ints("SetDSPBufferSize", { 20000, -3 }), "512 3");
    EXPECT_EQ(Calls(), "close;buffer 4096 -3;restart;");
    EXPECT_EQ(Count(capture, "DSP ringbuffer of 4096 samples (x -3) is invalid for this platform"), 1)
        << capture.Text();
}

TEST_F(AudioBindingsTest, OutputSampleRatesAndSpeakerModes)
{
    // 48000 is already the system's rate, so nothing is closed or restarted.
    EXPECT_EQ(Ints("SetOutputSampleRate", { 48000 }), "48000");
    EXPECT_EQ(Calls(), "");
    EXPECT_EQ(Ints("SetOutputSampleRate", { 22050 }), "22050");
    EXPECT_EQ(Calls(), "close;format 22050 2 0 6 1;restart;");

    manager.system.refuse = true;
    LogCapture capture;
    // The refused rate still costs a close and a restart, and the script reads back the earlier
    // 22050.
    EXPECT_EQ(Ints("SetOutputSampleRate", { 7 }), "22050");
    EXPECT_EQ(Calls(), "close;format 7 2 0 6 1;restart;");
    EXPECT_EQ(Count(capture, "7Hz is an invalid output samplerate for this platform"), 1) << capture.Text();

    EXPECT_EQ(Ints("SetSpeakerMode", { 2 }), "2 5 1.5");
    EXPECT_EQ(Calls(), "");
    // A changed mode needs only the restart, with no separate close or format call; setting the
    // current mode 2 above did nothing.
    EXPECT_EQ(Ints("SetSpeakerMode", { 6 }), "6 5 1.5");
    EXPECT_EQ(Calls(), "restart;");
}

TEST_F(AudioBindingsTest, ListenerVolumePauseAndAnalysis)
{
    float volume = 0.25f;
    // A managed bool is one byte wide when passed by address, so mono_byte is used here.
    mono_byte pause = 1;
    void* arguments[] = { &volume, &pause };
    EXPECT_EQ(Call("Listener", arguments), "0.25 True");

    // Four samples of channel 2 give 2 * 10 + i, that is 20 to 23. The spectrum below gives (1 +
    // 3) / 2 = 2 in each slot.
    EXPECT_EQ(Ints("OutputData", { 4, 2 }), "20 21 22 23");
    EXPECT_EQ(Ints("Spectrum", { 3, 1, 3 }), "2 2 2");
    // A window type the kit refuses, or no master group: the array stays as it was.
    EXPECT_EQ(Ints("Spectrum", { 2, 1, 99 }), "0 0");
    manager.system.refuse = true;
    // With a master group, channel 0 would have given "0 1", so the second 0 shows that nothing
    // was written.
    EXPECT_EQ(Ints("OutputData", { 2, 0 }), "0 0");

    // Without the kit's system the volume is not applied.
    manager.hasSystem = false;
    volume = 0.75f;
    pause = 0;
    // The array holds addresses, so the new values are passed without rebuilding it. The pause is
    // applied even without the system; the volume keeps its 0.25.
    EXPECT_EQ(Call("Listener", arguments), "0.25 False");
}

TEST_F(AudioBindingsTest, MicrophoneRecordingChecksItsArguments)
{
    GetUserAuthorizationManager().Authorize(kAuthorizeMicrophone); // as the player allows at start-up
    LogCapture capture;
    // The script goes on after a refused start: it still reads the state, position and caps and
    // ends the recording, which is why "end" is logged without a "record".
    EXPECT_EQ(Microphone("first", 0, 44100), "null False 7 8000 96000");
    EXPECT_EQ(Count(capture, "Length of the recording must be greater than zero (0)"), 1) << capture.Text();
    EXPECT_EQ(Microphone("second", 5, 0), "null True 107 8000 96000");
    EXPECT_EQ(Count(capture, "Frequency must be greater than zero (0)"), 1) << capture.Text();
    EXPECT_EQ(Calls(), "end 0;end 1;");

    EXPECT_EQ(Microphone("second", 5, 44100), "null True 107 8000 96000");
    EXPECT_EQ(Calls(), "record 1 5 44100;end 1;");

    manager.system.refuse = true;
    EXPECT_EQ(Microphone("first", 1, 8000), "null False 7 -1 -1");
    EXPECT_EQ(Count(capture, "Failed to get record driver caps"), 1) << capture.Text();
}

TEST_F(AudioBindingsTest, MicrophoneRecordingNeedsTheUsersAuthorization)
{
    UserAuthorizationManager& authorization = GetUserAuthorizationManager();
    // The authorization lives outside the fixture, so one granted by an earlier test has to be
    // cleared first.
    authorization.ResetForTests();
    // The length and frequency are valid here, so the missing "record" entry comes from the
    // authorization alone. Reading the position and caps and ending the recording do not need it.
    EXPECT_EQ(Microphone("first", 5, 44100), "null False 7 8000 96000");
    EXPECT_EQ(Calls(), "end 0;");
    authorization.Authorize(kAuthorizeMicrophone);
    EXPECT_EQ(Microphone("first", 5, 44100), "null False 7 8000 96000");
    EXPECT_EQ(Calls(), "record 0 5 44100;end 0;");
    authorization.ResetForTests();
}

TEST_F(AudioBindingsTest, MicrophoneDevicesListTheManagersNamesInOrder)
{
    EXPECT_EQ("0:", Call("Devices", nullptr)) << "no recording device: an empty array";
    manager.devices = {"Mic", "Mic 1", "Headset"};
    EXPECT_EQ("3:Mic,Mic 1,Headset", Call("Devices", nullptr));
}

TEST_F(AudioBindingsTest, WithoutAnAudioManagerEveryCallIsNeutral)
{
    // Replaces the services from SetUp. The fixture's manager still exists but is no longer
    // reachable, which the empty call log at the end confirms.
    SetScriptingAudioServices(ScriptingAudioServices());
    LogCapture capture;
    float volume = 0.5f;
    mono_byte pause = 1;
    void* listener[] = { &volume, &pause };
    EXPECT_EQ(Call("Listener", listener), "0 False");
    // The position is 0, not the 7 the fake system would give, and the caps fall back to -1.
    EXPECT_EQ(Microphone("first", 5, 44100), "null False 0 -1 -1");
    EXPECT_EQ(Ints("SetDSPBufferSize", { 256, 2 }), "0 0");
    EXPECT_EQ(Ints("SetOutputSampleRate", { 22050 }), "0");
    EXPECT_EQ(Ints("OutputData", { 2, 0 }), "0 0");
    EXPECT_EQ(Call("NewClip", nullptr), "null");
    EXPECT_EQ(Call("Devices", nullptr), "0:");
    EXPECT_EQ(Calls(), "");
    // A missing manager is passed over silently, without even a warning in the log.
    EXPECT_EQ(capture.Lines().size(), 0u) << capture.Text();
}
}

// VornaEngine.Profiler and VornaEngineInternal.Reproduction from C#: the log files, the
// samples while the profiler records and while it does not, the unbalanced end, the heap
// sizes, the main-thread guard and the reproduction screenshot.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Misc/ReproductionLog.h"
#include "Runtime/Profiler/ProfilerManager.h"
#include "Runtime/Profiler/ProfilerServices.h"
#include "Runtime/Scripting/ScriptingProfilerServices.h"
#include "Tests/Mono/BindingCallTest.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Only the success of stat counts, so a path that cannot be reached reads as missing too.
bool Exists(const std::string& path)
{
    struct stat info = {};
    return stat(path.c_str(), &info) == 0;
}

// The screenshot hook is a lambda that captures nothing, so the names it receives are kept here.
// The test clears the list before using it.
std::vector<std::string> s_Queued;

// Each test gets an initialized profiler, the script services installed for it and a temporary
// folder of its own for log files. Calls go to the C# ProfilerCalls class, and results are read
// from the returned text, the captured log or the profiler manager. A recording test opens a frame
// with StartRecordingFrame, runs the C# code, reads the samples, then leaves the region and ends
// the frame.
class ProfilerBindingsTest : public BindingCallTest
{
protected:
    ProfilerBindingsTest() : BindingCallTest("ProfilerCalls") {}

    void SetUp() override
    {
        BindingCallTest::SetUp();
        // The services are copied before the install call replaces them, so that TearDown can put
        // them back.
        m_Services = GetScriptingProfilerServices();
        InitializeProfiler();
        InstallProfilerScriptServices();
        // mkdtemp writes the chosen name over the X characters, so the pattern has to be a
        // writable array and not a string literal.
        char pattern[] = "/tmp/ProfilerBindingsTests.XXXXXX";
        m_Folder = mkdtemp(pattern);
    }
    void TearDown() override
    {
        // The empty path closes the log while the managed call still works, before the profiler is
        // cleaned up and the files are removed.
        Call1("SetLogFile", reinterpret_cast<MonoObject*>(CreateScriptingString("")));
        CleanupProfiler();
        SetScriptingProfilerServices(m_Services);
        // rmdir removes only an empty folder, so both files go first. For a test that wrote no
        // log, unlink just fails without effect.
        for (const char* name : {"/profile.log", "/profile.log.data"})
            unlink((m_Folder + name).c_str());
        rmdir(m_Folder.c_str());
        BindingCallTest::TearDown();
    }
    std::string SetLogFile(const std::string& path)
    {
        return Call1("SetLogFile", reinterpret_cast<MonoObject*>(CreateScriptingString(path.c_str())));
    }
    // A null argument means that the method takes no parameters. To pass a null reference to a
    // method, build the array by hand as the AddFrames calls do.
    void Run(const char* name, MonoObject* argument = nullptr)
    {
        void* arguments[] = { argument };
        Invoke(name, argument != nullptr ? arguments : nullptr);
    }
    // The frame's recorded sample names in pre-order, the root left out.
    static std::vector<std::string> SampleNames()
    {
        const ProfilerManager& m = *GetProfilerManagerPtr();
        std::vector<std::string> names;
        for (size_t i = 1; i < m.GetUsedSampleCount(); ++i)
            names.push_back(m.GetSamples()[i].information->name);
        return names;
    }
    // Recording is switched before the frame starts, and the region is entered inside the frame. A
    // recording caller closes in reverse: LeaveRegion, then EndFrame.
    static void StartRecordingFrame(bool enabled)
    {
        ProfilerManager& m = *GetProfilerManagerPtr();
        m.SetEnabled(enabled);
        m.StartNewFrame();
        m.EnterRegion(kProfilerPlayerLoopRegion);
    }

    std::string m_Folder;
    ScriptingProfilerServices m_Services;
};

TEST_F(ProfilerBindingsTest, LogFileOpensBothFilesOnceAndClosesOnEmpty)
{
    const std::string path = m_Folder + "/profile.log";
    EXPECT_EQ(path, SetLogFile(path));
    EXPECT_TRUE(Exists(path));
    EXPECT_TRUE(Exists(path + ".data"));
    EXPECT_TRUE(GetProfilerManagerPtr()->IsLogFileOpen());
    // The stored path again reopens nothing: removed files stay removed.
    unlink(path.c_str());
    unlink((path + ".data").c_str());
    EXPECT_EQ(path, SetLogFile(path));
    EXPECT_FALSE(Exists(path));
    EXPECT_FALSE(Exists(path + ".data"));
    EXPECT_EQ("", SetLogFile(""));
    EXPECT_FALSE(GetProfilerManagerPtr()->IsLogFileOpen());
    // No frame was ended while the log was open, so none was written.
    EXPECT_EQ(0, GetProfilerManagerPtr()->GetWrittenFrameCount());
}

TEST_F(ProfilerBindingsTest, FlagsAndAddFramesFromFile)
{
    bool enabled = true, binary = true;
    void* arguments[] = { &enabled, &binary };
    Invoke("Flags", arguments);
    EXPECT_EQ("True True", Call("ReadFlags", nullptr));
    EXPECT_TRUE(GetProfilerManagerPtr()->GetEnabled());
    EXPECT_TRUE(GetProfilerManagerPtr()->GetBinaryLog());
    // The argument array holds the addresses of these two variables, so changing them is enough
    // for the next Invoke. Testing both values rules out a getter that returns a constant.
    enabled = false;
    binary = false;
    Invoke("Flags", arguments);
    EXPECT_EQ("False False", Call("ReadFlags", nullptr));

    const char* const message = "AddFramesFromFile: Invalid empty path";
    for (MonoObject* path : {reinterpret_cast<MonoObject*>(CreateScriptingString("")), static_cast<MonoObject*>(nullptr)})
    {
        // A new capture for each path keeps the message of the empty string from satisfying the
        // check for null.
        LogCapture log;
        void* pathArgument[] = { path };
        Invoke("AddFrames", pathArgument);
        EXPECT_TRUE(log.Contains(message)) << log.Text();
    }
    LogCapture log;
    // The test never creates this file, yet nothing is logged: the message is for empty and null
    // paths only.
    void* realName[] = { CreateScriptingString((m_Folder + "/frames.data").c_str()) };
    Invoke("AddFrames", realName);
    EXPECT_EQ("", log.Text());
}

TEST_F(ProfilerBindingsTest, SamplesAreRecordedOnlyWhileActive)
{
    Vorna::GameObject* go = world.MakeGameObject("Sampled");
    StartRecordingFrame(true);
    Run("Samples", Wrap(go));
    EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), SampleNames()) << "a null context acts as no context";
    const ProfilerManager& m = *GetProfilerManagerPtr();
    // No sample has children, so A, B and C are siblings: each ended before the next began.
    for (size_t i = 1; i < m.GetUsedSampleCount(); ++i)
        EXPECT_EQ(0u, m.GetSamples()[i].childCount);
    GetProfilerManagerPtr()->LeaveRegion(kProfilerPlayerLoopRegion);
    GetProfilerManagerPtr()->EndFrame();

    StartRecordingFrame(false);
    LogCapture log;
    Run("Samples", Wrap(go));
    // EndTwice has an end without a begin, which logs while recording (see the next test). Here it
    // has to stay silent.
    Run("EndTwice");
    EXPECT_TRUE(SampleNames().empty());
    EXPECT_EQ("", log.Text()) << "nothing is logged while the profiler does not record";
}

TEST_F(ProfilerBindingsTest, UnbalancedEndSampleLogsOnce)
{
    StartRecordingFrame(true);
    LogCapture log;
    // The unbalanced end happens in both runs of the same frame, but only the first may log. The
    // loop adds 1 for each matching line.
    Run("EndTwice");
    Run("EndTwice");
    int count = 0;
    for (const CapturedLine& line : log.Lines())
        count += line.text.find("Non matching Profiler.EndSample (BeginSample and EndSample count must match)") !=
                 std::string::npos;
    EXPECT_EQ(1, count);
    GetProfilerManagerPtr()->LeaveRegion(kProfilerPlayerLoopRegion);
    GetProfilerManagerPtr()->EndFrame();
}

TEST_F(ProfilerBindingsTest, ManagedUsedSizeGrowsWithinTheHeap)
{
    std::istringstream sizes(Call("HeapGrowth", nullptr));
    unsigned long long before = 0, after = 0, heap = 0, engineHeap = 0;
    sizes >> before >> after >> heap >> engineHeap;
    // The count is taken before Release runs, because it is compared for equality with the one
    // that C# read a moment earlier.
    const unsigned long long engineNow = GetUsedHeapSize();
    Run("Release");
    // The growth must be at least 10 MiB, 10485760 bytes.
    EXPECT_GE(after, before + 10ull * 1024 * 1024);
    EXPECT_LE(after, heap);
    // The script's value stops at the 32-bit maximum: 5 GiB in use would be expected as
    // 4294967295.
    EXPECT_EQ(std::min(engineNow, 0xFFFFFFFFull), engineHeap) << "the memory manager's count";
}

TEST_F(ProfilerBindingsTest, AnotherThreadIsRefusedWithTheGuardsText)
{
    LogCapture capture;
    const std::string result = Call("EnabledOnAnotherThread", nullptr);
    // A find result of 0 means that the text starts this way; the rest of the guard's message is
    // not compared.
    EXPECT_EQ(0u, result.find("ArgumentException:get_enabled  can only be called from the main thread.")) << result;
}

TEST_F(ProfilerBindingsTest, ReproductionScreenshotTakesTheNextImageName)
{
    ReproductionLogServices services = GetReproductionLogServices();
    // Only the screenshot hook is replaced in this copy; the other services keep working as
    // before.
    ReproductionLogServices recording = services;
    recording.queueScreenshot = [](const EngineString& path) { s_Queued.push_back(path.c_str()); };
    SetReproductionLogServices(recording);
    s_Queued.clear();
    // Starting afresh makes the first image number 0, whatever ran earlier.
    ResetReproductionLogForTests();
    Run("Screenshot");
    Run("Screenshot");
    // The services are restored before the assertion, since a failing ASSERT leaves the test at
    // once.
    SetReproductionLogServices(services);
    ResetReproductionLogForTests();
    ASSERT_EQ(2u, s_Queued.size());
    // "Images/0.png" has 12 characters. Only this ending is compared because the folder before it
    // is not fixed.
    EXPECT_EQ("Images/0.png", s_Queued[0].substr(s_Queued[0].size() - 12));
    EXPECT_EQ("Images/1.png", s_Queued[1].substr(s_Queued[1].size() - 12));
}
}

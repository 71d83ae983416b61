#include <sys/stat.h>
#include <unistd.h>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "PlatformDependent/Win/SpecialFolders.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Misc/ReproductionLog.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Misc/ReproductionLogTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
std::string Slurp(const std::string& path)
{
    std::ifstream file(path.c_str(), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> Tokens(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> tokens;
    std::string token;
    while (in >> token)
        tokens.push_back(token);
    return tokens;
}

int Count(const std::vector<std::string>& tokens, const char* token)
{
    int n = 0;
    for (const std::string& t : tokens)
        n += t == token;
    return n;
}

struct ReproductionLogTest : testing::Test, ReproductionLogFixture
{
    void SetUp() override { ReproductionLogFixture::SetUp(); }
    void TearDown() override { ReproductionLogFixture::TearDown(); }
};
}

TEST(ReproductionLogNumbers, FormsWriteQuantiseAndReadBack)
{
    const struct
    {
        int kind;  // 0 float, 1 double, 2 real time
        double value;
        const char* written;
        double after;
    } cases[] = {
        {0, 0.12349, "123", 0.123}, {0, -0.5, "-500", -0.5},   {0, 2.0005, "2001", 2.001},
        {1, 0.12349, "123", 0.123}, {1, -0.0004, "0", 0.0},    {1, 1234.5678, "1234568", 1234.568},
        {2, 1.5, "1500000", 1.5},   {2, 0.0000014, "1", 0.000001}, {2, -0.25, "-250000", -0.25},
        // Values without an int form are written as 0 (the conversion would be undefined).
        {0, std::nan(""), "0", 0.0}, {1, 1e12, "0", 0.0}, {2, -1e30, "0", 0.0},
    };
    for (const auto& c : cases)
    {
        std::ostringstream out;
        double live = c.value, read = 0.0;
        float liveFloat = float(c.value), readFloat = 0.0f;
        std::istringstream in(c.written);
        if (c.kind == 0)
        {
            WriteReproductionFloat(out, liveFloat);
            ASSERT_TRUE(ReadReproductionFloat(in, readFloat));
            EXPECT_FLOAT_EQ(float(c.after), liveFloat) << c.value;
            EXPECT_FLOAT_EQ(float(c.after), readFloat) << c.value;
        }
        else
        {
            (c.kind == 1 ? WriteReproductionDouble : WriteReproductionRealtime)(out, live);
            ASSERT_TRUE((c.kind == 1 ? ReadReproductionDouble : ReadReproductionRealtime)(in, read));
            EXPECT_DOUBLE_EQ(c.after, live) << c.value;
            EXPECT_DOUBLE_EQ(c.after, read) << c.value;
        }
        EXPECT_EQ(c.written, out.str()) << c.kind << " " << c.value;
    }
    std::ostringstream text;
    WriteReproductionString(text, "ab");
    EXPECT_EQ("2 97 98\n", text.str());
    // Lengths the rest of the stream cannot hold are refused before reading.
    EngineString read;
    std::istringstream hostile("2000000000 65 66");
    EXPECT_FALSE(ReadReproductionString(hostile, read));
    EXPECT_TRUE(read.empty());
    std::istringstream exact("2 65 66");
    EXPECT_TRUE(ReadReproductionString(exact, read));
    EXPECT_EQ("AB", read);
}

TEST_F(ReproductionLogTest, RecordingWritesHeaderFramesLogAndSeed)
{
    WriteInstructions("-recordInput\n");
    GetGlobalRandom().SetSeed(1234);
    InitializeReproductionLog();
    EXPECT_FALSE(FileExists(InstructionsPath())) << "the instructions are read and deleted";
    ASSERT_TRUE(IsReproductionLogActive());
    EXPECT_EQ(kReproductionRecord, GetReproductionMode());
    EXPECT_EQ(6, GetReproductionVersion());
    const Rand& random = GetGlobalRandom();
    EXPECT_EQ(0u, random.GetWord(0));
    EXPECT_EQ(1u, random.GetWord(1));
    EXPECT_EQ(1812433254u, random.GetWord(2));
    EXPECT_EQ(1900727103u, random.GetWord(3));
    EXPECT_EQ(20.0f, GetTargetFrameRate(0));
    LogString("logged while recording");

    RunFrames(2);
    CloseReproductionLog();
    const std::string log = Slurp(Folder() + "/Reproduction.log");
    ASSERT_EQ("Version 6\n", log.substr(0, 10)) << "header without line end, then the Time record's";
    const std::vector<std::string> tokens = Tokens(log);
    ASSERT_GE(tokens.size(), 4u);
    EXPECT_EQ("Time", tokens[2]);
    EXPECT_EQ(2, Count(tokens, "Time"));
    EXPECT_EQ(2, Count(tokens, "Input"));
    EXPECT_EQ(2, Count(tokens, "EndOfFrame"));
    EXPECT_EQ("EndOfFrame", tokens.back());
    // Each frame: Time, Input, then its end tag.
    int expected = 0;
    const char* const order[] = {"Time", "Input", "EndOfFrame"};
    for (const std::string& t : tokens)
        if (t == order[expected % 3])
            ++expected;
    EXPECT_EQ(6, expected);
    CloseLogFileForTests();
    EXPECT_NE(std::string::npos, Slurp(Folder() + "/PlayerComplete.log").find("logged while recording"));
}

TEST_F(ReproductionLogTest, KeyInjectionPressesEvery500MsAndScreenshotsAreNumbered)
{
    WriteInstructions("-recordInput\n");
    InitializeReproductionLog();
    // 30 s in 10 ms frames: a press whenever more than 500 ms passed since the last.
    std::vector<double> pressTimes;
    for (int frame = 1; frame <= 3000; ++frame)
    {
        SetClock(frame * 0.010);
        ReproductionKeyInjectionStep();
        if (Input().GetKeyDown(kReproductionScreenshotKey))
            pressTimes.push_back(frame * 0.010);
        ReproductionScreenshotStep(false);
        Input().InputEndFrame();
    }
    EXPECT_GE(pressTimes.size(), 57u);
    EXPECT_LE(pressTimes.size(), 60u);
    for (size_t i = 1; i < pressTimes.size(); ++i)
        EXPECT_GT(pressTimes[i] - pressTimes[i - 1], 0.5) << i;
    ASSERT_EQ(pressTimes.size(), Screenshots().size());
    EXPECT_EQ(Folder() + "/Images/0.png", Screenshots()[0]);
    EXPECT_EQ(Folder() + "/Images/1.png", Screenshots()[1]);

    // Key 287 turns the automatic screenshots off: no more presses or images.
    Input().SetKeyState(kReproductionToggleKey, true);
    ReproductionScreenshotStep(false);
    Input().InputEndFrame();
    const size_t before = Screenshots().size();
    for (int frame = 1; frame <= 200; ++frame)
    {
        SetClock(40.0 + frame * 0.010);
        ReproductionKeyInjectionStep();
        ReproductionScreenshotStep(false);
        Input().InputEndFrame();
    }
    EXPECT_EQ(before, Screenshots().size());
}

TEST_F(ReproductionLogTest, DisabledScreenshotsStillTakeTheScriptsOne)
{
    WriteInstructions("-recordInput\n-disableScreenshots\n");
    InitializeReproductionLog();
    for (int frame = 1; frame <= 200; ++frame)
    {
        SetClock(frame * 0.010);
        ReproductionKeyInjectionStep();
        ReproductionScreenshotStep(false);
        Input().InputEndFrame();
    }
    EXPECT_TRUE(Screenshots().empty());
    ReproductionScreenshotStep(true);
    ASSERT_EQ(1u, Screenshots().size());
    EXPECT_EQ(Folder() + "/Images/0.png", Screenshots()[0]);
}

TEST_F(ReproductionLogTest, PlaybackReplaysRecordedTimesAndRealTimes)
{
    WriteInstructions("-recordInput\n");
    InitializeReproductionLog();
    std::vector<float> recordedDeltas;
    std::vector<double> recordedRealtimes;
    Input().SetKeyState(32, true);
    for (int frame = 1; frame <= 3; ++frame)
        RunFrame(frame * 0.0371 + frame * frame * 0.0007, [&] {
            recordedDeltas.push_back(Time().GetDeltaTime());
            recordedRealtimes.push_back(Time().GetRealtime());
            recordedRealtimes.push_back(Time().GetRealtime());
        });
    CloseReproductionLog();
    EXPECT_EQ(0.0378, recordedRealtimes[0]) << "the recorded value is the quantised one";
    ResetForNextRun();

    WriteInstructions("-recordInput\n-reproduceInput\n");
    InitializeReproductionLog();
    EXPECT_EQ(kReproductionPlayback, GetReproductionMode()) << "a later mode line wins";
    EXPECT_EQ(6, GetReproductionVersion());
    EXPECT_EQ(1000.0f, GetTargetFrameRate(0));
    std::vector<float> playedDeltas;
    std::vector<double> playedRealtimes;
    std::vector<bool> spaceHeld;
    for (int frame = 1; frame <= 3; ++frame)
        RunFrame(100.0 + frame, [&] {  // the live clock is not what plays back
            playedDeltas.push_back(Time().GetDeltaTime());
            playedRealtimes.push_back(Time().GetRealtime());
            playedRealtimes.push_back(Time().GetRealtime());
            spaceHeld.push_back(Input().GetKey(32));
            EXPECT_FALSE(ReproductionEndReached());
        });
    EXPECT_EQ(recordedDeltas, playedDeltas);
    EXPECT_EQ(recordedRealtimes, playedRealtimes);
    EXPECT_EQ(std::vector<bool>(3, true), spaceHeld);
    EXPECT_TRUE(ReproductionEndReached());
    EXPECT_FALSE(IsReproductionLogActive());
    EXPECT_TRUE(FileExists(Folder() + "/Reproduction.log")) << "only the stream goes at the end";
    EXPECT_EQ(-1, ExitCode());
    LogCapture log;
    LogReproductionEnd(false);
    ReproductionExit(0, false);
    EXPECT_TRUE(log.Contains("Successfully reached end of reproduction log"));
    EXPECT_EQ(0, ExitCode());
}

TEST_F(ReproductionLogTest, PlaybackOfDamagedLogs)
{
    const struct
    {
        const char* log;
        int version;
        const char* message;  // null: plays to the end without an abort
        int exitCode;
    } cases[] = {
        // No header: version 1; extra tokens before the end tag are skipped once.
        {"\nTime\n1000 0 1000 1000 1 1000\nstray 17 EndOfFrame\nTime\n2000 1000 1000 1000 1 2000\nEndOfFrame",
         1, "Error reading reproduce EndOfFrame tag in Reproduction log. Forwarding to next EndOfFrame.", -1},
        {"Version 6\nEndOfFrame", 6, "Error reading reproduce log\nFrame: 0", 1},
        {"Version 6\nTime\n1 2 3", 6, "Error reading reproduce log\nFrame: 0", 1},
        {"Version 4 Time 5 EndOfFrame", 4, "Error reading reproduce log\nFrame: 0", 1},
    };
    for (const auto& c : cases)
    {
        ResetForNextRun();
        WriteFile(Folder() + "/Reproduction.log", c.log);
        WriteInstructions("-reproduceInput\n");
        InitializeReproductionLog();
        EXPECT_EQ(c.version, GetReproductionVersion()) << c.log;
        LogCapture log;
        for (int frame = 0; frame < 2 && !ReproductionEndReached() && ExitCode() < 0; ++frame)
        {
            ReproductionTimeStep();
            if (ExitCode() < 0)
                ReproductionEndOfFrame();
        }
        EXPECT_TRUE(log.Contains(c.message)) << c.log << "\n" << log.Text();
        EXPECT_EQ(c.exitCode, ExitCode()) << c.log;
        if (c.exitCode < 0)
        {
            EXPECT_TRUE(ReproductionEndReached()) << c.log;
            EXPECT_EQ(1.0f, Time().GetDeltaTime());
            EXPECT_DOUBLE_EQ(2.0, Time().GetCurTime()) << "the frame after the resynchronisation played";
            int errors = 0;
            for (const CapturedLine& line : log.Lines())
                errors += line.text.find("Forwarding to next EndOfFrame") != std::string::npos;
            EXPECT_EQ(1, errors);
        }
        else
            EXPECT_TRUE(log.Contains("Aborting Reproduction playback")) << c.log;
    }
}

TEST_F(ReproductionLogTest, MissingRealTimeEntryAnswersTheFrameRealTime)
{
    WriteFile(Folder() + "/Reproduction.log", "Version 6\nTime\n1000 0 1000 1000 1 1250\nEndOfFrame\nTime\n"
                                              "2000 1000 1000 1000 1 2000 EndOfFrame");
    WriteInstructions("-reproduceInput\n");
    InitializeReproductionLog();
    ReproductionTimeStep();
    LogCapture log;
    EXPECT_DOUBLE_EQ(1.25, Time().GetRealtime());
    EXPECT_TRUE(log.Contains("Grabbing realtime but there are no realtime calls recorded"));
    EXPECT_EQ(-1, ExitCode());
    ReproductionEndOfFrame();
    EXPECT_FALSE(ReproductionEndReached());
}

TEST_F(ReproductionLogTest, InstructionsWithoutModeOpenNoStream)
{
    WriteInstructions("-disableScreenshots\n-normalPlaybackSpeed\n");
    LogCapture log;
    InitializeReproductionLog();
    EXPECT_TRUE(log.Contains("Failed setting Reproduction mode from reproduction log file"));
    EXPECT_FALSE(IsReproductionLogActive());
    EXPECT_EQ(kReproductionOff, GetReproductionMode());
    EXPECT_TRUE(IsNormalPlaybackSpeed());
    EXPECT_EQ(20.0f, GetTargetFrameRate(0));
    EXPECT_FALSE(FileExists(Folder() + "/Reproduction.log"));
    EXPECT_FALSE(FileExists(InstructionsPath()));
    // Start-up runs it once.
    WriteInstructions("-recordInput\n");
    InitializeReproductionLog();
    EXPECT_FALSE(IsReproductionLogActive());
}

TEST_F(ReproductionLogTest, UntrustedInstructionsCountAsAbsent)
{
    const std::string other = Root() + "/planted.log";
    WriteFile(other, Folder() + "\n-recordInput\n");
    chmod(other.c_str(), 0600);
    ASSERT_EQ(0, symlink(other.c_str(), InstructionsPath().c_str()));
    InitializeReproductionLog();
    EXPECT_EQ(kReproductionOff, GetReproductionMode()) << "a link";
    EXPECT_TRUE(FileExists(InstructionsPath())) << "an ignored file is left alone";
    unlink(InstructionsPath().c_str());

    ResetForNextRun();
    WriteInstructions("-recordInput\n");
    chmod(InstructionsPath().c_str(), 0620);
    InitializeReproductionLog();
    EXPECT_EQ(kReproductionOff, GetReproductionMode()) << "writable by the group";
    EXPECT_FALSE(FileExists(Folder() + "/Reproduction.log"));
}

TEST_F(ReproductionLogTest, InstructionsFolderFollowsTheEnvironment)
{
    UseEnvironment(nullptr, "/run/user/test-runtime");
    EXPECT_EQ("/run/user/test-runtime/VornaGlobalPlaybackInstructions.log", GetReproductionInstructionsPath());
    UseEnvironment(nullptr, nullptr);
    EXPECT_EQ(AppendPathName(GetUserTemporaryFolder(), "VornaGlobalPlaybackInstructions.log"),
              GetReproductionInstructionsPath());
    UseEnvironment("/some/temp", "/run/user/test-runtime");
    EXPECT_EQ("/some/temp/VornaGlobalPlaybackInstructions.log", GetReproductionInstructionsPath());
}

TEST_F(ReproductionLogTest, RemapFileIsWrittenAndReadBack)
{
    WriteInstructions("-recordInputAndRemapWWW\n");
    InitializeReproductionLog();
    EXPECT_EQ(20.0f, GetTargetFrameRate(0));
    SetReproductionScreenSize(640, 480);
    RunFrames(1);
    CloseReproductionLog();
    EXPECT_EQ("absoluteUrl= \nsrcValue= \nwidth= 640\nheight= 480\n", Slurp(Folder() + "/WWWRemap.log"));
    ResetForNextRun();

    WriteInstructions("-reproduceInput\n");
    InitializeReproductionLog();
    ASSERT_NE(nullptr, GetReproductionRemap());
    EXPECT_EQ(640, GetReproductionRemap()->width);
    EXPECT_EQ(480, GetReproductionRemap()->height);
    EXPECT_EQ(-1, ExitCode());
    ResetForNextRun();

    const struct
    {
        const char* file;
        const char* message;
    } damaged[] = {
        {"absoluteUrl= \nsrcValue= \nwidth= x\nheight= 480\n", "Failed parsing  width"},
        {"absoluteUrl= \nsrc= \n", "Failed parsing src valuesrc="},
        {"absoluteUrl= a\nsrcValue= b\nwidth= 1\nheight= 2\nWWW= u\nOther= p\n", "Failed parsing Remap"},
        {"absoluteUrl= a\nsrcValue= b\nwidth= 1\nheight= 2\nwww u\n", "Failed parsing WWW GOT:www"},
    };
    for (const auto& c : damaged)
    {
        ResetForNextRun();
        WriteFile(Folder() + "/WWWRemap.log", c.file);
        WriteInstructions("-reproduceInput\n");
        LogCapture log;
        InitializeReproductionLog();
        EXPECT_TRUE(log.Contains(c.message)) << c.file << "\n" << log.Text();
        EXPECT_EQ(1, ExitCode()) << c.file;
    }
    ResetForNextRun();
    WriteFile(Folder() + "/WWWRemap.log", "absoluteUrl= a b\nsrcValue= \nwidth= 1\nheight= 2\nWWW= u\nRemap= p q\n");
    WriteInstructions("-reproduceInput\n");
    InitializeReproductionLog();
    ASSERT_NE(nullptr, GetReproductionRemap());
    EXPECT_EQ("a b", GetReproductionRemap()->absoluteUrl);
    ASSERT_EQ(1u, GetReproductionRemap()->remaps.size());
    EXPECT_EQ("p q", GetReproductionRemap()->remaps[0].second);
}

// A FIFO in place of the log's files never holds start-up (the whole test would wait on it
// otherwise), and a link planted where the log writes is left alone with its target unchanged.
TEST_F(ReproductionLogTest, SpecialFilesAndLinksAtTheLogsFilesAreRefused)
{
    for (const char* name : {"Reproduction.log", "WWWRemap.log"})
    {
        SCOPED_TRACE(name);
        ResetForNextRun();
        const std::string path = Folder() + "/" + name;
        unlink(path.c_str());
        if (std::string(name) == "WWWRemap.log")
            WriteFile(Folder() + "/Reproduction.log", "Version 6\nTime\n1000 0 1000 1000 1 1000\nEndOfFrame");
        ASSERT_EQ(0, mkfifo(path.c_str(), 0600));
        WriteInstructions("-reproduceInput\n");
        InitializeReproductionLog();
        EXPECT_EQ(nullptr, GetReproductionRemap());
        unlink(path.c_str());
    }

    ResetForNextRun();
    const std::string target = Root() + "/precious.txt";
    WriteFile(target, "precious");
    const std::string log = Folder() + "/Reproduction.log";
    unlink(log.c_str());
    ASSERT_EQ(0, symlink(target.c_str(), log.c_str()));
    WriteInstructions("-recordInput\n");
    LogCapture capture;
    InitializeReproductionLog();
    RunFrames(1);
    CloseReproductionLog();
    EXPECT_EQ("precious", Slurp(target));
    struct stat info;
    ASSERT_EQ(0, lstat(log.c_str(), &info));
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_TRUE(capture.Contains("is a link")) << capture.Text();
    unlink(log.c_str());

    // An earlier recording of this user is replaced by the new one.
    ResetForNextRun();
    WriteFile(log, "an earlier recording that is longer than the new one will be");
    WriteInstructions("-recordInput\n");
    InitializeReproductionLog();
    CloseReproductionLog();
    EXPECT_EQ(0u, Slurp(log).find("Version")) << Slurp(log);
}

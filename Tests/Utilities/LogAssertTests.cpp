/*
 * Checks where a logged message ends up and in what form: standard output, the log file, the
 * cleaned log, the entry handler and the registered callbacks. The log's settings belong to the
 * whole process, so a test installs what it needs, logs, and relies on the fixture to take it all
 * down again. Output is observed through gtest's capture, through LogCapture, or by reading the
 * file back once it is closed. The handlers defined between the tests record what they receive in
 * file-level variables, which tests clear before use where old contents would matter.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Binary mode keeps line ends as written. A file that cannot be opened reads as an empty string.
std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// An unset and an empty TMPDIR both fall back to /tmp. The process id keeps test processes running
// side by side from sharing a file.
std::string TempPath(const char* name)
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir != nullptr && dir[0] != 0 ? dir : "/tmp") + "/" + name + "_" + std::to_string(getpid());
}

// The three answers the log can get: 1 sends output to the log file, 0 keeps it on standard
// output, and -1 means the settings are not there yet, so the question stays open.
int UsePlayerLogYes() { return 1; }
int UsePlayerLogNo() { return 0; }
int PlayerSettingsMissing() { return -1; }

// Every test leaves the process-wide log state undecided and unhooked.
class LogAssertTest : public testing::Test
{
protected:
    // gtest calls this even after a failed ASSERT has left the test early, so a handler or file
    // from a failed test cannot reach the next one.
    void TearDown() override
    {
        CloseLogFile();
        SetUsePlayerLogCallback(nullptr);
        SetLogEntryHandler(nullptr, false);
        SetLogPreprocessHook(nullptr);
        ClearLogCallbacks();
        SetCleanedLogFile(nullptr);
        ClearLogCallbacks();
    }
};
}

TEST_F(LogAssertTest, ErrorLineCarriesFileAndLine)
{
    testing::internal::CaptureStdout();
    DebugStringToFile("M", 0, "F", 12, kError);
    // The lone space stands where a stack trace would end. Error number 0 is left out of the
    // location line; any other number is printed, as the second message shows.
    EXPECT_EQ("M\n \n(Filename: F Line: 12)\n\n", testing::internal::GetCapturedStdout());
    testing::internal::CaptureStdout();
    DebugStringToFile("M", 5, "F", 12, kError);
    EXPECT_EQ("M\n \n(Error: 5 Filename: F Line: 12)\n\n", testing::internal::GetCapturedStdout());
}

TEST_F(LogAssertTest, LogFileReadsBackByteForByte)
{
    const std::string path = TempPath("vorna_log");
    std::remove(path.c_str());
    SetLogFilePath(path.c_str());
    SetUsePlayerLogCallback(UsePlayerLogYes);
    DebugStringToFile("M", 0, "F", 12, 1, 0);
    DebugStringToFile("M", 5, "F", 12, 1, 0);
    LogPrintf("plain %d\n", 7);
    std::fprintf(stderr, "err\n"); // standard error is redirected into the log as well
    CloseLogFile();
    // Read only after closing, so text still held in a buffer cannot be missing. The four writes
    // must come out in the order they were made, although one of them went through stderr.
    EXPECT_EQ("M\n \n(Filename: F Line: 12)\n\nM\n \n(Error: 5 Filename: F Line: 12)\n\nplain 7\nerr\n",
              ReadWholeFile(path));
    EXPECT_EQ("", GetLogFilePath()); // closing clears the path
    std::remove(path.c_str());
}

// With a null stack trace the location follows the message on the same line. The third call passes
// a trace and gets the form with several lines.
TEST_F(LogAssertTest, CoreWithoutStackTraceUsesOneLineFormats)
{
    LogCapture capture;
    DebugStringToFilePostprocessedStacktrace("M", nullptr, nullptr, 0, "F", 12, kError, 0);
    DebugStringToFilePostprocessedStacktrace("M", nullptr, nullptr, 5, "F", 12, kError, 0);
    DebugStringToFilePostprocessedStacktrace("M", "", "trace", 0, "F", 12, kError, 0);
    const std::vector<CapturedLine> lines = capture.Lines();
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ("M (Filename: F Line: 12)\n", lines[0].text);
    EXPECT_EQ("M (Error: 5 Filename: F Line: 12)\n", lines[1].text);
    EXPECT_EQ("M\ntrace \n(Filename: F Line: 12)\n\n", lines[2].text);
}

namespace
{
// Needs no lock: RecordHandler is registered for the logging thread only, and its test logs from
// one thread.
std::vector<int> s_HandlerTypes;
std::string s_HandlerMessage;
void RecordHandler(const char* message, const char*, int type)
{
    s_HandlerTypes.push_back(type);
    s_HandlerMessage = message;
}
}

TEST_F(LogAssertTest, ModeBitsSelectPrinterAndLogType)
{
    // The printer and the log type are chosen separately. 0x4 gives 3 and 3, but 0x20104, which
    // contains that bit, gives printer 3 and log type 4; 0x1000 gives 0 and 2. A mode with no bits
    // set still gives log type 3.
    struct { int mode, printer, logType; } cases[] = {
        {0x1, 0, 0}, {0x2, 1, 1}, {0x4, 3, 3}, {0x200, 2, 2}, {0x1000, 0, 2}, {0x20104, 3, 4},
        {0x11, 0, 0}, {0x8011, 0, 0}, {0x80, 2, 2}, {0x400, 3, 3}, {0x100000, 0, 0}, {0, 0, 3},
    };
    LogCapture capture;
    SetLogEntryHandler(RecordHandler, false);
    s_HandlerTypes.clear();
    for (auto c : cases)
    {
        EXPECT_EQ(c.printer, ConsoleTypeFromMode(c.mode)) << std::hex << c.mode;
        EXPECT_EQ(c.logType, LogTypeFromMode(c.mode)) << std::hex << c.mode;
        // Sends the same mode through the whole path, so the values can be compared again below as
        // the printer and the handler received them.
        DebugStringToFile("x", 0, "F", 1, c.mode);
    }
    const std::vector<CapturedLine> lines = capture.Lines();
    // These two must stop the test when they fail, because the loop below indexes both lists by
    // the same number.
    ASSERT_EQ(sizeof(cases) / sizeof(cases[0]), lines.size());
    ASSERT_EQ(lines.size(), s_HandlerTypes.size());
    for (size_t i = 0; i < lines.size(); ++i)
    {
        EXPECT_EQ(cases[i].printer, lines[i].type) << i;
        EXPECT_EQ(cases[i].logType, s_HandlerTypes[i]) << i;
    }
}

namespace
{
// Logs while a message is being handled. Without a guard, this call would enter the handler again
// without end.
void LoggingHandler(const char* message, const char*, int)
{
    s_HandlerMessage = message;
    DebugStringToFile("nested", 0, "F", 2, kError);
}
}

TEST_F(LogAssertTest, MessageLoggedFromInsideHandlerIsDropped)
{
    LogCapture capture;
    SetLogEntryHandler(LoggingHandler, false);
    DebugStringToFile("outer", 0, "F", 1, kError);
    // A second entry would have left "nested" here. The inner message is dropped from the printed
    // output too, not just kept from the handler.
    EXPECT_EQ("outer", s_HandlerMessage);
    EXPECT_TRUE(capture.Contains("outer"));
    EXPECT_FALSE(capture.Contains("nested"));
    // The flag is cleared again afterwards.
    SetLogEntryHandler(nullptr, false);
    DebugStringToFile("later", 0, "F", 1, kError);
    EXPECT_TRUE(capture.Contains("later"));
}

namespace
{
// Atomic because the worker thread adds to it and the test thread reads it.
std::atomic<int> s_OtherThreadCalls{0};
void CountHandler(const char*, const char*, int) { ++s_OtherThreadCalls; }
void* LogOnce(void*)
{
    DebugStringToFile("from worker", 0, "F", 1, kLog);
    return nullptr;
}
// Returns only after the worker has ended, so the count is final when the test looks at it.
void LogFromOtherThread()
{
    Thread thread;
    thread.Run(LogOnce, nullptr);
    thread.WaitForExit();
}
}

TEST_F(LogAssertTest, EntryHandlerRunsOnOtherThreadsOnlyWhenAllowed)
{
    LogCapture capture;
    s_OtherThreadCalls = 0;
    SetLogEntryHandler(CountHandler, false);
    LogFromOtherThread();
    EXPECT_EQ(0, s_OtherThreadCalls.load());
    SetLogEntryHandler(CountHandler, true);
    LogFromOtherThread();
    EXPECT_EQ(1, s_OtherThreadCalls.load());
}

TEST_F(LogAssertTest, CleanedLogHoldsOnlyTheMessage)
{
    const std::string path = TempPath("vorna_cleaned");
    FILE* cleaned = std::fopen(path.c_str(), "w");
    ASSERT_NE(nullptr, cleaned);
    LogCapture capture;
    SetCleanedLogFile(cleaned);
    SetCleanedLogFile(cleaned); // registering twice does not double the lines
    DebugStringToFile("first", 0, "F", 12, kError);
    DebugStringToFile("second", 5, "F", 13, kScriptingWarning);
    LogPrintf("plain text is not a message\n");
    // Unregistered before fclose, so the log never holds a closed file.
    SetCleanedLogFile(nullptr);
    std::fclose(cleaned);
    // The file name and line are gone, a nonzero error number stays, and each message ends with a
    // blank line. Text from LogPrintf does not appear.
    EXPECT_EQ("first\n\nsecond (Error: 5)\n\n", ReadWholeFile(path));
    std::remove(path.c_str());
}

namespace
{
std::vector<std::string> s_CallbackTexts;
void RecordCallbackA(int type, const char* format, va_list args)
{
    char buffer[256];
    // Formatting uses up the argument list. RecordCallbackB formats after this one and must still
    // see the same text, so the two cannot share one list that has already been read.
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    s_CallbackTexts.push_back("A" + std::to_string(type) + ":" + buffer);
}
void RecordCallbackB(int type, const char* format, va_list args)
{
    char buffer[256];
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    s_CallbackTexts.push_back("B" + std::to_string(type) + ":" + buffer);
}
}

TEST_F(LogAssertTest, LogCallbacksSeeBareMessageInRegistrationOrder)
{
    LogCapture capture;
    s_CallbackTexts.clear();
    AddLogCallback(RecordCallbackA);
    AddLogCallback(RecordCallbackB);
    DebugStringToFile("msg", 0, "F", 12, kScriptingWarning);
    ClearLogCallbacks();
    DebugStringToFile("gone", 0, "F", 12, kError);
    ASSERT_EQ(2u, s_CallbackTexts.size());
    // 2 is the log type of a scripting warning. The message comes with two newlines and without
    // its location; "gone" adds no entry because the callbacks were cleared before it.
    EXPECT_EQ("A2:msg\n\n", s_CallbackTexts[0]);
    EXPECT_EQ("B2:msg\n\n", s_CallbackTexts[1]);
}

namespace
{
// Fills its results through the reference parameters. The file and line it sets take the place of
// those given by the caller.
void ScriptLocationHook(const EngineString& message, EngineString& stripped, EngineString& stack, int, EngineString& file,
                        int& line, int, int)
{
    stripped = "Script.Update()";
    stack = "Script.Update()\n[Script.cs line 7]";
    file = "Script.cs";
    line = 7;
}
std::string s_StrippedSeen;
void RecordStripped(const char*, const char* stripped, int) { s_StrippedSeen = stripped; }
}

TEST_F(LogAssertTest, PreprocessHookSuppliesStackTraceAndLocation)
{
    LogCapture capture;
    SetLogPreprocessHook(ScriptLocationHook);
    SetLogEntryHandler(RecordStripped, false);
    DebugStringToFile("M", 0, "F", 12, kLog);
    ASSERT_EQ(1u, capture.Lines().size());
    // The full trace goes into the printed text, while the entry handler gets the stripped one. F
    // and 12 from the call appear nowhere.
    EXPECT_EQ("M\nScript.Update()\n[Script.cs line 7] \n(Filename: Script.cs Line: 7)\n\n", capture.Lines()[0].text);
    EXPECT_EQ("Script.Update()", s_StrippedSeen);
}

TEST_F(LogAssertTest, EnvironmentReplacesOnlyNonEmptyLogPath)
{
    setenv("VORNA_LOG_FILE", "/tmp/from_env.txt", 1);
    // The variable wins over the path given in code, and the returned value is the path really in
    // use.
    EXPECT_EQ("/tmp/from_env.txt", SetLogFilePath("output_log.txt"));
    EXPECT_EQ("/tmp/from_env.txt", GetLogFilePath());
    // An empty path means no log file, and the variable does not change that.
    EXPECT_EQ("", SetLogFilePath(""));
    setenv("VORNA_LOG_FILE", "", 1);
    // A variable that is set but empty counts as not set.
    EXPECT_EQ("output_log.txt", SetLogFilePath("output_log.txt"));
    // Must be removed again, because the fixture does not do it and later tests would have their
    // own log paths replaced.
    unsetenv("VORNA_LOG_FILE");
    EXPECT_EQ("given.txt", SetLogFilePath("given.txt"));
    SetLogFilePath("");
}

// Even when the callback answers yes, an empty path leaves the output where it was.
TEST_F(LogAssertTest, EmptyPathRedirectsNothing)
{
    SetLogFilePath("");
    SetUsePlayerLogCallback(UsePlayerLogYes);
    testing::internal::CaptureStdout();
    DebugStringToFile("M", 0, "F", 1, kLog);
    EXPECT_EQ("M\n \n(Filename: F Line: 1)\n\n", testing::internal::GetCapturedStdout());
}

TEST_F(LogAssertTest, UnopenableLogFileFallsBackToStandardOutput)
{
    // The folder does not exist, so opening the file fails whatever rights the user has.
    SetLogFilePath("/nonexistent-folder-of-vorna/log.txt");
    SetUsePlayerLogCallback(UsePlayerLogYes);
    testing::internal::CaptureStdout();
    DebugStringToFile("M", 0, "F", 1, kError);
    const std::string out = testing::internal::GetCapturedStdout();
    // The message that triggered the failed open must still be printed, once and in the usual
    // form.
    EXPECT_EQ("M\n \n(Filename: F Line: 1)\n\n", out);
    // Standard error is back on its own descriptor.
    testing::internal::CaptureStderr();
    std::fprintf(stderr, "e");
    EXPECT_EQ("e", testing::internal::GetCapturedStderr());
}

// While the answer is -1 lines go to standard output and the question is asked again later.
// "early" is therefore not in the file, and "late" is.
TEST_F(LogAssertTest, OutputDecisionWaitsForPlayerSettings)
{
    const std::string path = TempPath("vorna_deferred");
    std::remove(path.c_str());
    SetLogFilePath(path.c_str());
    SetUsePlayerLogCallback(PlayerSettingsMissing);
    testing::internal::CaptureStdout();
    LogPrintf("early\n");
    EXPECT_EQ("early\n", testing::internal::GetCapturedStdout());
    SetUsePlayerLogCallback(UsePlayerLogYes);
    LogPrintf("late\n");
    CloseLogFile();
    EXPECT_EQ("late\n", ReadWholeFile(path));
    std::remove(path.c_str());
    // With "usePlayerLog" clear the output stays on standard output.
    SetLogFilePath(path.c_str());
    // The path had to be given again because closing the log clears it.
    SetUsePlayerLogCallback(UsePlayerLogNo);
    testing::internal::CaptureStdout();
    LogPrintf("stdout\n");
    EXPECT_EQ("stdout\n", testing::internal::GetCapturedStdout());
    // The file was removed above, so finding it here would mean the log had been opened despite
    // the answer 0.
    EXPECT_FALSE(std::ifstream(path).good());
}

TEST_F(LogAssertTest, ReopenForWritingTruncates)
{
    const std::string path = TempPath("vorna_reopen");
    {
        // The temporary stream is destroyed at the end of the statement, so the old text is on
        // disk before the log opens the file.
        std::ofstream(path) << "old content";
    }
    // Opens the file at once, without asking the player log callback.
    ReopenLogFileForWriting(path.c_str());
    LogPrintf("new\n");
    CloseLogFile();
    EXPECT_EQ("new\n", ReadWholeFile(path));
    std::remove(path.c_str());
}

TEST_F(LogAssertTest, PrintLinesSplitsAndCuts)
{
    LogCapture capture;
    // With a limit of 1 each character gets its own line. The leading line end and the one between
    // b and c produce no empty lines.
    LogPrintLines("\r\nab\r\ncd", 1);
    const std::vector<CapturedLine> lines = capture.Lines();
    ASSERT_EQ(4u, lines.size());
    EXPECT_EQ("a\n", lines[0].text);
    EXPECT_EQ("b\n", lines[1].text);
    EXPECT_EQ("c\n", lines[2].text);
    EXPECT_EQ("d\n", lines[3].text);
    EXPECT_EQ(kConsolePlainText, lines[0].type);
    capture.Clear();
    LogPrintLines(std::string(1500, 'x').c_str());
    ASSERT_EQ(2u, capture.Lines().size());
    // The limit counts the newline: 1023 characters plus one make 1024, and the remaining 477 plus
    // one make 478.
    EXPECT_EQ(1024u, capture.Lines()[0].text.size());
    EXPECT_EQ(478u, capture.Lines()[1].text.size());
}

namespace
{
std::atomic<int> s_CallbackCalls{0};
void* LogMany(void*)
{
    for (int i = 0; i < 2000; ++i)
        DebugStringToFile("busy", 0, "F", 1, kLog);
    return nullptr;
}
void CountingCallback(int, const char*, va_list) { ++s_CallbackCalls; }
void NoopHandler(const char*, const char*, int) {}
}

// Three threads log while this one keeps adding, replacing and clearing handlers, so a message is
// often in flight when the lists change.
TEST_F(LogAssertTest, HandlersChangeSafelyWhileOtherThreadsLog)
{
    s_CallbackCalls = 0;
    testing::internal::CaptureStdout();
    AddLogCallback(CountingCallback);
    Thread threads[3];
    for (Thread& t : threads)
        t.Run(LogMany, nullptr);
    auto anyRunning = [&threads]() { return threads[0].IsRunning() || threads[1].IsRunning() || threads[2].IsRunning(); };
    // Runs at least 300 rounds and goes on until the last worker is done, so the changes cover the
    // workers' whole run.
    for (int i = 0; i < 300 || anyRunning(); ++i)
    {
        AddLogCallback(CountingCallback);
        SetLogEntryHandler(NoopHandler, true);
        SetConsoleOutputCallback(i % 2 ? nullptr : CountingCallback);
        // Clearing in each tenth round also keeps the registered callbacks from piling up.
        if (i % 10 == 9)
            ClearLogCallbacks();
    }
    for (Thread& t : threads)
        t.WaitForExit();
    // Reset here because the fixture's TearDown does not touch the console output callback.
    SetConsoleOutputCallback(nullptr);
    const std::string out = testing::internal::GetCapturedStdout();
    // Every message is printed whole, however the handlers changed meanwhile.
    size_t count = 0;
    for (size_t at = out.find("busy\n \n(Filename: F Line: 1)\n\n"); at != std::string::npos;
         at = out.find("busy\n \n(Filename: F Line: 1)\n\n", at + 1))
        ++count;
    // 3 threads times 2000 messages. Only an unbroken text matches the search, so two messages
    // mixed together would lower the count.
    EXPECT_EQ(6000u, count);
    EXPECT_GT(s_CallbackCalls.load(), 0);
}

// Messages name their source file relative to the source root, however the build
// hands the compiler its paths (absolute, or relative through the compiler cache).
TEST(LogAssert, SourceFileNamesAreRelativeToTheSourceRoot)
{
    // Uses plain TEST because it never touches the log. The comparison fails if the build passes
    // the compiler an absolute path without mapping it.
    EXPECT_STREQ(__FILE__, "Tests/Utilities/LogAssertTests.cpp");
}

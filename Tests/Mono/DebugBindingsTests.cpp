// VornaEngine.Debug and VornaLogWriter from scripts: the kinds of script log entries, their
// context and caller, exceptions, the plain log writer, the console entries and the guard.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/DeveloperConsoleServices.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Tests/Mono/MonoTestEnvironment.h"
#include "Tests/Utilities/LogCapture.h"
#include "Tests/Utilities/TempDirectory.h"

namespace
{
// What the log's pre-processing saw of the last entry, before the scripting host's hook.
struct SeenEntry
{
    // -1 means that no entry has passed the hook since SetUp. For the instance ID it also differs
    // from 0, which an entry without a context carries.
    int mode = -1;
    int instanceID = -1;
};
// Holds only the last entry, so a test must read it before anything else is logged.
SeenEntry s_Seen;

// Notes the mode and context, then forwards everything to StackTraceLogHook. Without that call the
// stripped text, trace, file and line would stay unfilled, and the tests of the caller's place
// rely on them.
void RecordingHook(const EngineString& message, EngineString& stripped, EngineString& trace, int errorNumber,
                   EngineString& file, int& line, int mode, int instanceID)
{
    s_Seen.mode = mode;
    s_Seen.instanceID = instanceID;
    StackTraceLogHook(message, stripped, trace, errorNumber, file, line, mode, instanceID);
}

class DebugBindingsTest : public testing::Test
{
protected:
    ScriptWorld world;

    void SetUp() override
    {
        // Clears what an earlier test left, so an old mode cannot satisfy a new expectation.
        s_Seen = SeenEntry();
        SetLogPreprocessHook(RecordingHook);
    }
    void TearDown() override
    {
        SetLogPreprocessHook(StackTraceLogHook);
        // The console test installs its own services and leaves their removal to this line, which
        // also runs when an ASSERT has ended that test early.
        SetDeveloperConsoleServices(DeveloperConsoleServices());
        world.DestroyAll();
    }
    // Runs a static method of DebugCalls by name and returns its string, or "" for a null result
    // or a missing method. A managed exception that gets out fails the test, so scripts that
    // expect one must catch it themselves.
    std::string Call(const char* name, void** arguments = nullptr)
    {
        MonoImage* tests = world.manager->GetAssemblyImage(MonoManager::kFirstGameAssembly);
        // A parameter count of -1 matches any number of parameters, so the method is chosen by
        // name alone and overloads are not told apart.
        MonoMethod* method = mono_class_get_method_from_name(mono_class_from_name(tests, "VornaTests", "DebugCalls"), name, -1);
        EXPECT_NE(method, nullptr) << name;
        if (method == nullptr)
            return "";
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &exception);
        EXPECT_EQ(exception, nullptr) << name;
        return result != nullptr ? ScriptingStringToCpp(reinterpret_cast<MonoString*>(result)).c_str() : "";
    }
};

TEST_F(DebugBindingsTest, ScriptLevelsBecomeLogWarningAndErrorEntriesWithTheirContext)
{
    MonoBehaviour* behaviour = world.AddBehaviour(*world.MakeGameObject("Context"), world.MakeScript("DebugContext"));
    ASSERT_NE(behaviour, nullptr);
    // Level 0 is a log and 1 a warning. Every other level tried, including 7 and -1, ends as an
    // error just like 2.
    struct Case { int level; int mode; int consoleType; };
    // Console types: error 0, warning 2, log 3.
    const Case cases[] = { { 0, 0x4400, 3 }, { 1, 0x4200, 2 }, { 2, 0x4100, 0 }, { 7, 0x4100, 0 }, { -1, 0x4100, 0 } };
    for (const Case& c : cases)
        for (MonoObject* context : { static_cast<MonoObject*>(nullptr), behaviour->GetInstance() })
        {
            const std::string message = "level " + std::to_string(c.level);
            // A new capture for each entry makes lines[0] the first line of this entry and not of
            // an earlier one.
            LogCapture capture;
            int level = c.level;
            void* arguments[] = { &level, CreateScriptingString(message.c_str()), context };
            Call("Level", arguments);
            EXPECT_EQ(s_Seen.mode, c.mode) << message;
            // An entry without a context carries instance ID 0; otherwise it is the ID of the
            // behaviour, not of its game object.
            EXPECT_EQ(s_Seen.instanceID, context != nullptr ? behaviour->GetInstanceID() : 0) << message;
            const std::vector<CapturedLine> lines = capture.Lines();
            ASSERT_FALSE(lines.empty()) << message;
            EXPECT_EQ(lines[0].type, c.consoleType) << message;
            // Only the start is compared, so text may follow the message, such as a stack trace.
            EXPECT_EQ(lines[0].text.rfind(message, 0), 0u) << lines[0].text;
        }
    // The public members pass their levels and a null message as "Null".
    LogCapture capture;
    void* warn[] = { nullptr };
    Call("Warn", warn);
    EXPECT_EQ(s_Seen.mode, 0x4200);
    EXPECT_TRUE(capture.Contains("Null")) << capture.Text();
    void* error[] = { CreateScriptingString("broken"), behaviour->GetInstance() };
    Call("Error", error);
    EXPECT_EQ(s_Seen.mode, 0x4100);
    EXPECT_EQ(s_Seen.instanceID, behaviour->GetInstanceID());
}

TEST_F(DebugBindingsTest, AnEntryCarriesTheCallingScriptsFileAndLineWithoutTheBindingsOwn)
{
    LogCapture capture;
    void* arguments[] = { CreateScriptingString("from the script") };
    Call("LogHere", arguments);
    const std::string text = capture.Text();
    EXPECT_NE(text.find("from the script"), std::string::npos) << text;
    EXPECT_NE(text.find("VornaTests.DebugCalls:LogHere(String)"), std::string::npos) << text;
    EXPECT_NE(text.find("DebugScripts.cs Line: 19)"), std::string::npos) << text;
    EXPECT_EQ(text.find("VornaEngineDebugBindings"), std::string::npos) << text;
    // This searches the whole captured text, so the logged message itself must not contain " line
    // " either.
    EXPECT_EQ(text.find(" line "), std::string::npos) << text;
}

TEST_F(DebugBindingsTest, AnExceptionIsLoggedWithItsManagedStackTrace)
{
    LogCapture capture;
    // The script has to catch and log the exception itself, since Call reports one that escapes as
    // a failure.
    Call("Throwing");
    const std::string text = capture.Text();
    EXPECT_NE(text.find("InvalidOperationException: script failure"), std::string::npos) << text;
    EXPECT_NE(text.find("VornaTests.DebugCalls:Throwing()"), std::string::npos) << text;
    EXPECT_NE(text.find("DebugScripts.cs Line: 25)"), std::string::npos) << text;
}

TEST_F(DebugBindingsTest, TheLogWriterWritesItsTextUnchangedAndNothingForNull)
{
    LogCapture capture;
    // Unlike Debug, which logs a null message as "Null", the writer must produce no line at all.
    void* none[] = { nullptr };
    Call("Write", none);
    EXPECT_TRUE(capture.Lines().empty()) << capture.Text();
    void* text[] = { CreateScriptingString("partial line") };
    Call("Write", text);
    const std::vector<CapturedLine> lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].type, kConsolePlainText);
    // An exact match: neither a line break nor a stack trace may be added to the text.
    EXPECT_EQ(lines[0].text, "partial line");
}

// The console calls reach the installed console; without one they do nothing.
bool s_Hidden = false;
// The console callbacks capture nothing and work on these statics, so they stay valid after the
// test body returns and until TearDown replaces them.
int s_Clears = 0;

TEST_F(DebugBindingsTest, TheConsoleCallsReachTheConsoleWhenOneExists)
{
    mono_bool visible = 1;
    // Holds the address of visible, so changing that variable later changes what the next call
    // passes without building the array again.
    void* arguments[] = { &visible };
    EXPECT_EQ(Call("Console", arguments), "False False");

    // Starts hidden, so the first word can become True only if the call really reaches setHidden.
    s_Hidden = true;
    s_Clears = 0;
    DeveloperConsoleServices console;
    console.clear = [] { ++s_Clears; };
    console.isVisible = [] { return !s_Hidden; };
    console.setHidden = [](bool hidden) { s_Hidden = hidden; };
    SetDeveloperConsoleServices(console);
    BuildSettings* settings = static_cast<BuildSettings*>(Object::Produce(CLASS_BuildSettings));
    ASSERT_NE(settings, nullptr);
    settings->m_IsDebugBuild = true;
    // The earlier settings go back into the context before the new ones are destroyed, so the
    // context never points to a destroyed object.
    Object* previous = GetManagerFromContext(ManagerContext::kBuildSettings);
    SetManagerPtrInContext(ManagerContext::kBuildSettings, settings);
    EXPECT_EQ(Call("Console", arguments), "True True");
    EXPECT_FALSE(s_Hidden);
    EXPECT_EQ(s_Clears, 1);
    visible = 0;
    // visible = 0 leads to setHidden(true), so isVisible answers false. The second word stays True
    // and therefore does not follow the visibility.
    EXPECT_EQ(Call("Console", arguments), "False True");
    EXPECT_TRUE(s_Hidden);
    SetManagerPtrInContext(ManagerContext::kBuildSettings, previous);
    DestroySingleObject(settings);
}

TEST_F(DebugBindingsTest, BreakReturnsOnTheMainThreadAndIsRefusedOnAnother)
{
    // Compared character by character, including the two spaces after "Break".
    const std::string guard = "Break  can only be called from the main thread.\n"
                              "Constructors and field initializers will be executed from the loading thread when "
                              "loading a scene.\nDon't use this function in the constructor or field initializers, "
                              "instead move initialization code to the Awake or Start function.";
    LogCapture capture;
    EXPECT_EQ(Call("Breaks"), "returned returned | ArgumentException:" + guard);
    // Logging is not guarded: another thread's entry is logged with the binding's place.
    void* arguments[] = { CreateScriptingString("worker entry") };
    Call("LogOnAnotherThread", arguments);
    EXPECT_TRUE(capture.Contains("worker entry")) << capture.Text();
    // The same mode as the error level in the first test. The check relies on the other thread
    // having logged its entry by the time Call returns.
    EXPECT_EQ(s_Seen.mode, 0x4100);
}

TEST_F(DebugBindingsTest, TheLogFileIsHandedToTheOpenerAsItsOnlyArgument)
{
    const std::string folder = MakeTempDirectory("console-file");
    ASSERT_FALSE(folder.empty());
    const std::string record = folder + "/record";
    const std::string bin = folder + "/bin";
    ASSERT_EQ(0, mkdir(bin.c_str(), 0700));
    {
        // The stand-in opener records its argument count and its arguments, NUL-separated.
        std::ofstream out((bin + "/xdg-open").c_str());
        // The record is written under a temporary name and then renamed within the same folder, so
        // the waiting loop sees either no file or a complete one. For one argument it holds "1", a
        // line break, the argument and a NUL.
        out << "#!/bin/sh\n{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } > '" << record
            << ".tmp'\nmv '" << record << ".tmp' '" << record << "'\n";
    }
    // The block above has closed the file by now, which matters because Linux refuses to execute a
    // file that is still open for writing.
    ASSERT_EQ(0, chmod((bin + "/xdg-open").c_str(), 0700));
    const char* oldPath = std::getenv("PATH");
    const std::string savedPath = oldPath != nullptr ? oldPath : "";
    setenv("PATH", (bin + ":/usr/bin:/bin").c_str(), 1);
    const EngineString savedLog = GetLogFilePath();
    // The name holds spaces, a semicolon, quotes and a command substitution, which a shell would
    // split or expand. It must arrive as one unchanged argument, compared with the path
    // SetLogFilePath returns.
    const EngineString log = SetLogFilePath((folder + "/player log; $(touch pwned) 'x'.txt").c_str());

    Call("OpenLog");
    std::string recorded;
    // The opener runs as a separate process, so its record may appear after Call returns. 6000
    // tries with 10 ms pauses wait about a minute, and then the comparison fails on an empty
    // string.
    for (int i = 0; i < 6000 && recorded.empty(); ++i)
    {
        std::ifstream in(record.c_str(), std::ios::binary);
        if (in)
        {
            std::ostringstream text;
            text << in.rdbuf();
            recorded = text.str();
        }
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    setenv("PATH", savedPath.c_str(), 1);
    SetLogFilePath(savedLog);
    // The NUL is added as a one-character string, because a "\0" literal would be taken as empty.
    EXPECT_EQ(recorded, "1\n" + std::string(log.c_str()) + std::string(1, '\0'));
}
}

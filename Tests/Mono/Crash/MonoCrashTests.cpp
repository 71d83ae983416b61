// Crashes with the managed runtime loaded after the crash handler, as the player starts them.
// Each case is a child: this program run again with the case's name in VORNA_MONO_CRASH_CASE, in a
// temporary folder of its own. The runtime passes faults outside managed code on to the crash
// handler (signal chaining) and keeps the null references of managed code to itself.
#include <gtest/gtest.h>
#include <cerrno>
#include <dirent.h>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include "CrashProbeBindings.gen.h"
#include "PlatformDependent/Win/MonoLoader.h"
#include "PlatformDependent/WinPlayer/PlayerCrashReporter.h"
#include "PlatformDependent/WinPlayer/PlayerWinMain.h"
#include "Runtime/BaseClasses/InternalCallRegistry.h"
#include "Runtime/Mono/MonoDomainStartup.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"

volatile int* volatile g_Low = reinterpret_cast<volatile int*>(0x10);
void NoHook() {}
void (*volatile g_Hook)() = &NoHook;

// Calls around the fault keep this function's own frame (a leaf function has none, so the frame
// chain would skip its caller).
void CrashProbe_CrashNative()
{
    g_Hook();
    *g_Low = 1;
    g_Hook();
}

// Unboxing a reference-type object fails the runtime's own assertion, which aborts the process.
void CrashProbe_AssertInRuntime()
{
    MonoObject* text = reinterpret_cast<MonoObject*>(mono_string_new_wrapper("not a value type"));
    g_Hook();
    mono_object_unbox(text);
    g_Hook();
}

namespace
{
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The child side of an abort sent from outside: tells the parent the runtime runs, then waits
// until the parent, having sent the signal and seen it logged, lets it go on.
void WaitForTheParentsAbort()
{
    const char* ready = std::getenv("VORNA_MONO_CRASH_READY_FD");
    const char* go = std::getenv("VORNA_MONO_CRASH_GO_FD");
    if (ready == nullptr || go == nullptr)
        _exit(10);
    const char byte = 'r';
    if (write(std::atoi(ready), &byte, 1) != 1)
        _exit(11);
    char answer = 0;
    ssize_t got;
    // The signal's handler interrupts the read.
    while ((got = read(std::atoi(go), &answer, 1)) < 0 && errno == EINTR)
    {
    }
    if (got != 1)
        _exit(12);
}

void RunMonoCrashCase(const std::string& name)
{
    Thread::mainThreadId = Thread::GetCurrentThreadID();
    char folder[1024];
    if (getcwd(folder, sizeof(folder)) == nullptr)
        _exit(6);
    const std::string root = folder;
    const std::string data = root + "/Game_Data";
    mkdir(data.c_str(), 0755);
    const char* argv[] = {"Game", "-silent-crashes"};
    ParseCommandLineOptions(2, argv);
    const EngineString logPath = OpenPlayerLog(data.c_str());
    SetPlayerCrashLogPath(logPath);
    // The player's order: the crash handler first, then the runtime.
    InstallPlayerCrashReporter(root.c_str(), logPath);
    InstallMonoDomainStartup();
    SetInternalCallTable(kInternalCallTableCount, GetCrashProbeBindingsTable());
    const std::string runtime = VORNA_MONO_TEST_DATA;
    MonoPathList folders;
    folders.push_back((runtime + "/Managed").c_str());
    folders.push_back((runtime + "/Mono/lib").c_str());
    if (!LoadMono(folders, (runtime + "/Mono/etc").c_str(), (runtime + "/Mono/" kMonoLibraryFileName).c_str(), "",
                  false))
        _exit(7);
    MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), VORNA_CRASH_SCRIPTS_DLL);
    MonoClass* scripts =
        assembly != nullptr ? mono_class_from_name(mono_assembly_get_image(assembly), "VornaTests", "CrashScripts") : nullptr;
    if (scripts == nullptr)
        _exit(8);
    if (name == "abort-from-outside")
        WaitForTheParentsAbort();
    const char* method = name == "native"      ? "CallCrashingInternalCall"
                         : name == "assertion" ? "CallAssertingInternalCall"
                                               : "CatchNullReference";
    MonoObject* exception = nullptr;
    MonoObject* result =
        mono_runtime_invoke(mono_class_get_method_from_name(scripts, method, 0), nullptr, nullptr, &exception);
    if (exception != nullptr || result == nullptr)
        _exit(9);
    std::printf("managed code returned %d\n", *static_cast<int*>(mono_object_unbox(result)));
    std::fflush(stdout);
    _exit(0);
}

struct MonoCrashRun
{
    int signal = 0;
    int exitCode = -1;
    std::vector<std::string> reportFolders;
    std::string log;
};

const char kAbortLine[] = "Received abort signal from the operating system\n";

size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Sends the abort signal to a child that waits for it, and lets it go on once the signal's
// line is in its log (or after a minute, when it never comes).
void SendAbortFromOutside(pid_t child, int readyFd, int goFd, const std::string& logPath)
{
    char byte = 0;
    if (read(readyFd, &byte, 1) != 1)
        return;
    kill(child, SIGABRT);
    for (int i = 0; i < 6000 && ReadFile(logPath).find(kAbortLine) == std::string::npos; ++i)
        usleep(10000);
    if (write(goFd, "g", 1) != 1)
        ADD_FAILURE() << "the child did not wait";
}

MonoCrashRun RunChild(const TempFolder& temp, const char* caseName)
{
    MonoCrashRun run;
    const std::string root = temp.Path().c_str();
    const bool fromOutside = std::string(caseName) == "abort-from-outside";
    int ready[2] = {-1, -1};
    int go[2] = {-1, -1};
    if (fromOutside && (pipe(ready) != 0 || pipe(go) != 0))
    {
        ADD_FAILURE() << "no pipes";
        return run;
    }
    const pid_t child = fork();
    if (child == 0)
    {
        if (chdir(root.c_str()) != 0)
            _exit(4);
        setenv("VORNA_MONO_CRASH_CASE", caseName, 1);
        if (fromOutside)
        {
            setenv("VORNA_MONO_CRASH_READY_FD", std::to_string(ready[1]).c_str(), 1);
            setenv("VORNA_MONO_CRASH_GO_FD", std::to_string(go[0]).c_str(), 1);
        }
        unsetenv("VORNA_LOG_FILE");
        execl("/proc/self/exe", "MonoCrashTests", "--gtest_filter=MonoCrashChild.Run", static_cast<char*>(nullptr));
        _exit(5);
    }
    if (fromOutside)
    {
        // The parent keeps only its ends, so a child that dies early ends the read.
        close(ready[1]);
        close(go[0]);
        if (child > 0)
            SendAbortFromOutside(child, ready[0], go[1], root + "/Game_Data/output_log.txt");
        close(ready[0]);
        close(go[1]);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status))
        run.signal = WTERMSIG(status);
    if (WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    if (DIR* folder = opendir(root.c_str()))
    {
        while (dirent* entry = readdir(folder))
            if (std::string(entry->d_name).rfind("Crash_", 0) == 0)
                run.reportFolders.push_back(root + "/" + entry->d_name);
        closedir(folder);
    }
    run.log = ReadFile(root + "/Game_Data/output_log.txt");
    return run;
}
}

TEST(MonoCrashChild, Run)
{
    const char* name = std::getenv("VORNA_MONO_CRASH_CASE");
    if (name == nullptr)
        GTEST_SKIP() << "runs only as the child of a crash case";
    RunMonoCrashCase(name);
}

TEST(MonoCrash, ACrashInsideAnInternalCallReportsTheManagedFrames)
{
    TempFolder temp;
    const MonoCrashRun run = RunChild(temp, "native");
    EXPECT_EQ(SIGSEGV, run.signal) << run.log;
    ASSERT_EQ(1u, run.reportFolders.size()) << run.log;
    EXPECT_NE(std::string::npos, ReadFile(run.reportFolders[0] + "/error.log").find("Write to location 00000010"));
    // The internal call's own frame, then the runtime's managed-to-native wrapper that called it.
    EXPECT_NE(std::string::npos, run.log.find(") (MonoCrashTests): (filename not available): _Z22CrashProbe_CrashNativev + 0x"))
        << run.log;
    const size_t managed = run.log.find(") (Mono JIT code): (filename not available): ");
    ASSERT_NE(std::string::npos, managed) << run.log;
    EXPECT_NE(std::string::npos, run.log.find("VornaTests.CrashProbe:CrashNative", managed)) << run.log;
    EXPECT_LT(run.log.find("CrashProbe_CrashNative"), managed);
}

TEST(MonoCrash, ANullReferenceCaughtInManagedCodeWritesNoReport)
{
    TempFolder temp;
    const MonoCrashRun run = RunChild(temp, "null-reference");
    EXPECT_EQ(0, run.signal);
    EXPECT_EQ(0, run.exitCode) << run.log;
    EXPECT_TRUE(run.reportFolders.empty());
    EXPECT_NE(std::string::npos, run.log.find("managed code returned 42\n")) << run.log;
    EXPECT_EQ(std::string::npos, run.log.find("Crash!!!")) << run.log;
}

// A runtime assertion aborts the process: the abort line is logged and the crash handler then
// writes its report and call stack as for a fault; the process still ends by the abort.
TEST(MonoCrash, AnAssertionOfTheRuntimeWritesTheCrashReport)
{
    TempFolder temp;
    const MonoCrashRun run = RunChild(temp, "assertion");
    EXPECT_EQ(SIGABRT, run.signal) << run.log;
    ASSERT_EQ(1u, run.reportFolders.size()) << run.log;
    const std::string folder = run.reportFolders[0];
    EXPECT_EQ(0u, folder.rfind(std::string(temp.Path().c_str()) + "/Crash_", 0)) << folder;
    const std::string errorLog = ReadFile(folder + "/error.log");
    EXPECT_EQ(0u, errorLog.find("Vorna Player [version: ")) << errorLog.substr(0, 200);
    EXPECT_NE(std::string::npos, errorLog.find("\r\n== [end of error.log] ==\r\n")) << errorLog.substr(0, 200);
    // An abort has no fault address.
    EXPECT_EQ(std::string::npos, errorLog.find("caused an access violation.")) << errorLog.substr(0, 800);
    struct stat info = {};
    EXPECT_EQ(0, stat((folder + "/crash.dmp").c_str(), &info));
    EXPECT_EQ(0, stat((folder + "/report.ini").c_str(), &info));
    EXPECT_NE(std::string::npos, ReadFile(folder + "/output_log.txt").find(kAbortLine));
    EXPECT_EQ(1u, CountOf(run.log, kAbortLine)) << run.log;
    const size_t crash = run.log.find("Crash!!!\n");
    ASSERT_NE(std::string::npos, crash) << run.log;
    EXPECT_LT(run.log.find(kAbortLine), crash);
    EXPECT_NE(std::string::npos, run.log.find("========== END OF STACKTRACE ===========", crash)) << run.log;
}

// An abort signal that another process sends is logged and survived: no report, and managed
// code still runs afterwards.
TEST(MonoCrash, AnAbortSentFromOutsideIsLoggedAndThePlayerGoesOn)
{
    TempFolder temp;
    const MonoCrashRun run = RunChild(temp, "abort-from-outside");
    EXPECT_EQ(0, run.signal) << run.log;
    EXPECT_EQ(0, run.exitCode) << run.log;
    EXPECT_TRUE(run.reportFolders.empty());
    EXPECT_EQ(1u, CountOf(run.log, kAbortLine)) << run.log;
    EXPECT_NE(std::string::npos, run.log.find("managed code returned 42\n")) << run.log;
    EXPECT_EQ(std::string::npos, run.log.find("Crash!!!")) << run.log;
}

// Crashes with the managed runtime loaded after the crash handler, as the player starts them.
// Each case is a child: this program run again with the case's name in VORNA_MONO_CRASH_CASE, in a
// temporary folder of its own. The runtime passes faults outside managed code on to the crash
// handler (signal chaining) and keeps the null references of managed code to itself.
#include <gtest/gtest.h>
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

namespace
{
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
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
    const char* method = name == "native" ? "CallCrashingInternalCall" : "CatchNullReference";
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

MonoCrashRun RunChild(const TempFolder& temp, const char* caseName)
{
    MonoCrashRun run;
    const std::string root = temp.Path().c_str();
    const pid_t child = fork();
    if (child == 0)
    {
        if (chdir(root.c_str()) != 0)
            _exit(4);
        setenv("VORNA_MONO_CRASH_CASE", caseName, 1);
        unsetenv("VORNA_LOG_FILE");
        execl("/proc/self/exe", "MonoCrashTests", "--gtest_filter=MonoCrashChild.Run", static_cast<char*>(nullptr));
        _exit(5);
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

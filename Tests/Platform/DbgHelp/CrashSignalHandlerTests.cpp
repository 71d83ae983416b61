/*
 * Checks that a crash reaches the installed filter with the right code and parameters, and that
 * the process still dies by its own signal. RunChild forks and runs this program again,
 * CrashSignalChild.Run picks the case from the environment, and RunCrashCase crashes with
 * RecordingFilter in place. The last test needs no child: it compares signal actions before and
 * after installing.
 */
#include "Platform/DbgHelp/CrashSignalHandler.h"
#include "Platform/DbgHelp/SafeFormat.h"
#include "Runtime/Threads/Thread.h"
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// Each crash runs in a child: this test program run again with the case's name in
// VORNA_CRASH_CASE, in a temporary folder of its own. The child's filter writes what it was
// given to "filter.txt" there; the parent checks the signal that ended the child and that file.
namespace
{
// Runs while the process is crashing, so it formats into a fixed buffer and uses plain file calls,
// without the heap or stdio. O_EXCL lets only the first call create the file.
int RecordingFilter(ExceptionPointers* pointers)
{
    char text[256];
    const ExceptionRecord& record = *pointers->exceptionRecord;
    const size_t length = SafeFormat(text, sizeof(text), "code %08x signal %d parameters %u %u %llx\n", record.code,
                                     pointers->signalNumber, record.numberParameters, unsigned(record.parameters[0]),
                                     (unsigned long long)record.parameters[1]);
    const int fd = open("filter.txt", O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0)
    {
        SafeWriteAll(fd, text, length);
        close(fd);
    }
    return kExceptionExecuteHandler;
}

volatile int g_Zero = 0;
volatile int g_DepthLimit = 1 << 30; // never reached: the stack runs out first
// The pointer itself is volatile too, so the compiler must load it and cannot reason about the
// constant address. 0x10 is the "10" at the end of the expected texts.
volatile int* volatile g_Low = reinterpret_cast<volatile int*>(0x10);

// Each level takes at least 512 bytes of stack. Adding block[0] after the call keeps it from being
// a tail call, which could become a loop that never overflows.
int Recurse(int depth)
{
    volatile char block[512];
    block[0] = char(depth);
    if (depth >= g_DepthLimit)
        return block[0];
    return Recurse(depth + 1) + block[0];
}

void* RecurseOnThread(void*)
{
    Recurse(0);
    return nullptr;
}

// The hardware divide fault itself: left uninstrumented, so the undefined-behaviour
// sanitizer does not report and step over it first.
__attribute__((no_sanitize_undefined, noinline)) int DivideBy(int divisor)
{
    return 7 / divisor;
}

void RunCrashCase(const std::string& name)
{
    InstallCrashSignalHandlers();
    SetUnhandledExceptionFilter(&RecordingFilter);
    if (name == "write")
        *g_Low = 1;
    else if (name == "read")
        std::printf("%d", *g_Low);
    else if (name == "divide")
        std::printf("%d", DivideBy(g_Zero));
    else if (name == "abort")
        std::abort();
    else if (name == "sent")
        raise(SIGSEGV); // sent, not a fault: no fault address
    else if (name == "overflow")
    {
        // The overflow happens on an engine thread, which starts with an alternate stack for the
        // handler to run on.
        Thread thread;
        thread.Run(&RecurseOnThread, nullptr);
        thread.WaitForExit();
    }
    // A normal exit leaves ChildResult.signal at 0, so the parent's signal check fails.
    _exit(3); // the case did not crash
}

// The defaults, 0 and empty, also stand for a child that never ran, and match no expected case.
struct ChildResult
{
    int signal = 0;
    std::string filter;
};

ChildResult RunChild(const char* caseName)
{
    char folderTemplate[] = "/tmp/CrashSignalHandlerTests.XXXXXX";
    const char* folder = mkdtemp(folderTemplate);
    ChildResult result;
    if (folder == nullptr)
        return result;
    const pid_t child = fork();
    if (child == 0)
    {
        if (chdir(folder) != 0)
            _exit(4);
        setenv("VORNA_CRASH_CASE", caseName, 1);
        // Runs the same binary with only the child test selected. execl returns only on failure,
        // so reaching the next line is an error exit.
        execl("/proc/self/exe", "DbgHelpTests", "--gtest_filter=CrashSignalChild.Run", static_cast<char*>(nullptr));
        _exit(5);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    const std::string path = std::string(folder) + "/filter.txt";
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    // If the filter never ran there is no file to read, and the text stays empty.
    result.filter = text.str();
    unlink(path.c_str());
    rmdir(folder);
    return result;
}
}

TEST(CrashSignalChild, Run)
{
    const char* name = std::getenv("VORNA_CRASH_CASE");
    if (name == nullptr)
        GTEST_SKIP() << "runs only as the child of a crash case";
    RunCrashCase(name);
}

TEST(CrashSignalHandler, EachFaultReachesTheFilterAndEndsTheProcessByItsSignal)
{
    // For the memory faults the parameters are their count, then 1 for a write or 0 for a read,
    // then the address in hexadecimal. The raised SIGSEGV has no address, so its count is 0.
    const struct
    {
        const char* name;
        int signal;
        const char* filter;
    } cases[] = {
        {"write", SIGSEGV, "code c0000005 signal 11 parameters 2 1 10\n"},
        {"read", SIGSEGV, "code c0000005 signal 11 parameters 2 0 10\n"},
        {"divide", SIGFPE, "code c0000094 signal 8 parameters 0 0 0\n"},
        {"abort", SIGABRT, "code e06d7363 signal 6 parameters 0 0 0\n"},
        {"sent", SIGSEGV, "code c0000005 signal 11 parameters 0 0 0\n"},
    };
    for (const auto& c : cases)
    {
        const ChildResult result = RunChild(c.name);
        EXPECT_EQ(c.signal, result.signal) << c.name;
        EXPECT_EQ(c.filter, result.filter) << c.name;
    }
}

TEST(CrashSignalHandler, UnboundedRecursionOnAnEngineThreadIsAStackOverflow)
{
    const ChildResult result = RunChild("overflow");
    EXPECT_EQ(SIGSEGV, result.signal);
    // rfind with position 0 matches only at the start, because the fault address that follows
    // differs from run to run.
    EXPECT_EQ(0u, result.filter.rfind("code c00000fd signal 11 parameters 2 1 ", 0)) << result.filter;
}

TEST(CrashSignalHandler, UninstallRestoresThePreviousActions)
{
    struct sigaction own = {};
    own.sa_handler = [](int) {};
    sigemptyset(&own.sa_mask);
    struct sigaction saved[2];
    // Installs a known handler first, so that restoring can be told from resetting to the default;
    // the saved actions go back at the end.
    sigaction(SIGSEGV, &own, &saved[0]);
    sigaction(SIGFPE, &own, &saved[1]);
    ASSERT_TRUE(InstallCrashSignalHandlers());
    EXPECT_FALSE(InstallCrashSignalHandlers()); // once
    struct sigaction now = {};
    sigaction(SIGSEGV, nullptr, &now);
    EXPECT_NE(own.sa_handler, now.sa_handler);
    // Without SA_ONSTACK the handler would need room on the very stack that has overflowed.
    EXPECT_NE(0, now.sa_flags & SA_ONSTACK);
    UninstallCrashSignalHandlers();
    sigaction(SIGSEGV, nullptr, &now);
    EXPECT_EQ(own.sa_handler, now.sa_handler);
    sigaction(SIGFPE, nullptr, &now);
    EXPECT_EQ(own.sa_handler, now.sa_handler);
    sigaction(SIGSEGV, &saved[0], nullptr);
    sigaction(SIGFPE, &saved[1], nullptr);
}

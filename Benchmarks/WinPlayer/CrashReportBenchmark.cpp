// The crash stack walk over a 100-frame chain against glibc's backtrace (addresses only, and with
// its symbol lines written), and a crashing probe's time from start to exit with the crash
// handler (silent, report written) against the same probe without it.
#include <benchmark/benchmark.h>
#include <execinfo.h>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include "Platform/DbgHelp/SafeFormat.h"
#include "PlatformDependent/Win/CrashStackWalker.h"
#include "PlatformDependent/WinPlayer/PlayerCrashReporter.h"
#include "PlatformDependent/WinPlayer/PlayerWinMain.h"
#include "Runtime/Utilities/CommandLineArgumentStore.h"

namespace
{
volatile int* volatile g_Low = reinterpret_cast<volatile int*>(0x10);

int NullFd()
{
    static const int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    return fd;
}

// Runs the measuring loop 99 calls deep, so every walk sees 100 frames or more.
template <typename Body>
__attribute__((noinline)) void AtDepth(int depth, Body& body)
{
    if (depth > 0)
    {
        AtDepth(depth - 1, body);
        benchmark::DoNotOptimize(depth);
        return;
    }
    body();
}

void BM_WalkCrashStack100Frames(benchmark::State& state)
{
    CrashStackWalker walker(NullFd());
    walker.LoadModules();
    auto body = [&] {
        for (auto _ : state)
        {
            ExceptionContext context = {};
            context.rip = uintptr_t(__builtin_return_address(0));
            context.rbp = uintptr_t(__builtin_frame_address(0));
            benchmark::DoNotOptimize(WalkCrashStack(walker, context));
        }
    };
    AtDepth(99, body);
}
BENCHMARK(BM_WalkCrashStack100Frames)->Unit(benchmark::kMillisecond);

void BM_GlibcBacktrace100Frames(benchmark::State& state)
{
    auto body = [&] {
        void* frames[100];
        for (auto _ : state)
            benchmark::DoNotOptimize(backtrace(frames, 100));
    };
    AtDepth(99, body);
}
BENCHMARK(BM_GlibcBacktrace100Frames)->Unit(benchmark::kMillisecond);

void BM_GlibcBacktraceWithSymbols100Frames(benchmark::State& state)
{
    auto body = [&] {
        void* frames[100];
        for (auto _ : state)
        {
            const int count = backtrace(frames, 100);
            backtrace_symbols_fd(frames, count, NullFd());
        }
    };
    AtDepth(99, body);
}
BENCHMARK(BM_GlibcBacktraceWithSymbols100Frames)->Unit(benchmark::kMillisecond);

// A child that writes to 0x10, in a folder of its own; with the handler it first installs the
// player's crash reporter (silent), which writes the report before the child ends by its signal.
void RunProbe(bool withHandler, const char* folder)
{
    const pid_t child = fork();
    if (child == 0)
    {
        const struct rlimit noCore = {0, 0};
        setrlimit(RLIMIT_CORE, &noCore); // a core dump would be timed too
        if (chdir(folder) != 0)
            _exit(4);
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, 1);
        dup2(devNull, 2);
        if (withHandler)
        {
            const char* argv[] = {"probe", "-silent-crashes"};
            ParseCommandLineOptions(2, argv);
            InstallPlayerCrashReporter(folder, "");
        }
        *g_Low = 1;
        _exit(3);
    }
    int status = 0;
    waitpid(child, &status, 0);
}

void BM_CrashProbe(benchmark::State& state)
{
    const bool withHandler = state.range(0) != 0;
    char folder[] = "/tmp/vorna_crash_probe_XXXXXX";
    if (mkdtemp(folder) == nullptr)
    {
        state.SkipWithError("no temporary folder");
        return;
    }
    for (auto _ : state)
    {
        RunProbe(withHandler, folder);
        state.PauseTiming();
        const std::string command = std::string("rm -rf ") + folder + "/Crash_*";
        benchmark::DoNotOptimize(system(command.c_str()));
        state.ResumeTiming();
    }
    rmdir(folder);
}
BENCHMARK(BM_CrashProbe)->Arg(0)->Arg(1)->ArgNames({"handler"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK_MAIN();

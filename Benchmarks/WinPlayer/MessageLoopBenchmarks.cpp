// The player's message loop: processor time of a paused, inactive player (it should block and use
// none), and one turn of the loop over an empty queue against a bare SDL_PollEvent loop, both
// over SDL's dummy video driver.
#include <benchmark/benchmark.h>
#include <SDL.h>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <time.h>
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Win32Backend.h"
#include "Platform/Win32/Window.h"
#include "PlatformDependent/Win/WinUtils.h"
#include "PlatformDependent/WinPlayer/PlayerMainWndProc.h"
#include "PlatformDependent/WinPlayer/PlayerShellServices.h"
#include "Tests/WinPlayer/PlayerWindowHelpers.h"

namespace
{
// Drives the real message loop through a player window with stubbed shell services. The paused
// case lets the loop wait until a helper thread posts WM_DESTROY, then compares processor time
// with elapsed time. The turn case makes the player-loop callback itself the benchmark's iteration
// counter, so the loop runs until the library has enough turns. Main installs the SDL back end
// before either runs.
benchmark::State* g_State = nullptr;

double ProcessCpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

HWND CreatePlayerWindow()
{
    ResetPlayerMainWindowState();
    ResetPlayerShellServices();
    PlayerShellServices& s = GetPlayerShellServices();
    // Reports that the player does not run in the background, which together with the WA_INACTIVE
    // message makes up the paused case.
    s.getRunInBackground = [] { return 0; };
    s.buildSettingsExist = [] { return true; };
    RegisterWindowClass(u"VornaWndClass", &PlayerMainWndProc, 0);
    HWND window = CreateWindowExW(0, u"VornaWndClass", u"", 0, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
    SetMainWindow(window);
    SetPlayerRunning(true);
    return window;
}

void BM_PausedInactivePlayerCpu(benchmark::State& state)
{
    for (auto _ : state)
    {
        HWND window = CreatePlayerWindow();
        SendMessage(window, WM_ACTIVATE, WA_INACTIVE, 0);
        // RunMainMessageLoop blocks this thread until the loop quits, so the closing message must
        // come from another one.
        std::thread closer([window] {
            std::this_thread::sleep_for(std::chrono::seconds(2));
            PostMessage(window, WM_DESTROY, 0, 0); // ends the loop (WM_QUIT)
        });
        const double cpuStart = ProcessCpuSeconds();
        const auto wallStart = std::chrono::steady_clock::now();
        RunMainMessageLoop();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        const double cpu = ProcessCpuSeconds() - cpuStart;
        closer.join();
        state.SetIterationTime(wall);
        state.counters["cpu_seconds"] = cpu;
        // For example, 0.01 s of processor time over 2 s gives 0.005.
        state.counters["cpu_fraction"] = cpu / wall;
        ClosePlayerTestWindow(window);
    }
}
BENCHMARK(BM_PausedInactivePlayerCpu)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_EmptyQueueLoopTurn(benchmark::State& state)
{
    HWND window = CreatePlayerWindow();
    g_State = &state;
    // The lambda captures nothing and reaches the benchmark state through g_State, which must
    // therefore be set before the loop starts.
    GetPlayerShellServices().playerLoop = [](bool, bool) {
        // The first call starts the timer and the call that returns false stops it, so quitting
        // the loop is not timed.
        if (!g_State->KeepRunning())
            PostQuitMessage(0);
    };
    RunMainMessageLoop();
    ClosePlayerTestWindow(window);
}
BENCHMARK(BM_EmptyQueueLoopTurn);

void BM_BareSDLPollEventLoop(benchmark::State& state)
{
    for (auto _ : state)
    {
        SDL_Event event;
        // On an empty queue the first poll returns 0, so a pass is normally a single call.
        while (SDL_PollEvent(&event)) {}
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BareSDLPollEventLoop);
}

int main(int argc, char** argv)
{
    // Must come before the back end is created, since SDL reads the variable when its video part
    // starts.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    Win32Backend* sdl = CreateSDLBackend(); // PeekMessage then pumps SDL's events, as the player does
    if (sdl != nullptr)
        SetWin32Backend(sdl);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SetWin32Backend(nullptr);
    if (sdl != nullptr)
        DestroySDLBackend(sdl);
    return 0;
}

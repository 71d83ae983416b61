// The configuration dialog: processor time of the open dialog and of the input capture prompt
// left idle for 2 s (getrusage) against a bare SDL_WaitEventTimeout loop of 20 ms over the same
// time, and one full repaint of dialog 9 (both pages built) against SDL_FillRect of a surface of
// the same size. SDL's dummy video driver; a thread ends each idle run after 2 s.
#include <benchmark/benchmark.h>
#include <SDL.h>
#include <chrono>
#include <cstdlib>
#include <sys/resource.h>
#include <thread>
#include "Platform/Win32/DialogRenderer.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Registry.h"
#include "Platform/Win32/Win32Backend.h"
#include "PlatformDependent/Win/Input.h"
#include "PlatformDependent/WinPlayer/ConfigurationDialog.h"
#include "PlatformDependent/WinPlayer/ConfigurationDialogResources.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"

namespace
{
// Measures how much processor time waiting costs, and how long a repaint takes. Each benchmark
// that needs the dialog first builds a DialogWorld, which registers the managers, the templates
// and the SDL back end, and takes them down again when it goes out of scope. The idle runs block
// the main thread in a modal call while a helper thread sleeps and then posts the message that
// ends it; the processor time used in between is reported as the iteration time. The repaint runs
// use ordinary timing.
const auto kIdleTime = std::chrono::seconds(2);

double ProcessCpuSeconds()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    // Adds user and system time of all threads in the process: 1 s + 250000 us of user time and 0
    // s + 50000 us of system time give 1.3.
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

class ListedScreenManager : public ScreenManager
{
public:
    Resolutions GetResolutions() const override { return {{640, 480, 60}, {1024, 768, 60}, {1280, 720, 60}}; }
};

// The managers the dialog reads, the SDL back end and the templates.
struct DialogWorld
{
    // Declared first, so it is destroyed last, after the managers below it.
    TempFolder folder;
    PlayerSettings settings{MemLabelId(kMemManagerId), kCreateObjectDefault};
    QualitySettings quality{MemLabelId(kMemManagerId), kCreateObjectDefault};
    InputManager input{MemLabelId(kMemManagerId), kCreateObjectDefault};
    ListedScreenManager screen;
    Win32Backend* sdl = nullptr;

    DialogWorld()
    {
        // Everything here is in place before a benchmark creates its first window. The managers
        // are registered by address, so this object must outlive every dialog opened on it.
        BuildKeyNameTables();
        SetRegistryStoreFolder(folder.Sub("store"));
        settings.m_CompanyName = "Acme";
        settings.m_ProductName = "Rocket";
        quality.Reset();
        input.Reset();
        SetManagerPtrInContext(ManagerContext::kPlayerSettings, &settings);
        SetManagerPtrInContext(ManagerContext::kQualitySettings, &quality);
        SetManagerPtrInContext(ManagerContext::kInputManager, &input);
        SetScreenManager(&screen);
        RegisterConfigurationDialogResources();
        sdl = CreateSDLBackend();
        // A back end that could not be created is skipped here and in the destructor.
        if (sdl != nullptr)
            SetWin32Backend(sdl);
    }
    ~DialogWorld()
    {
        // Undoes the constructor while the members still exist, so that no global pointer is left
        // aimed at a dead manager. The back end is detached before it is destroyed.
        InputShutdown();
        SetWin32Backend(nullptr);
        if (sdl != nullptr)
            DestroySDLBackend(sdl);
        SetScreenManager(nullptr);
        SetManagerPtrInContext(ManagerContext::kInputManager, nullptr);
        SetManagerPtrInContext(ManagerContext::kQualitySettings, nullptr);
        SetManagerPtrInContext(ManagerContext::kPlayerSettings, nullptr);
        SetRegistryStoreFolder("");
    }
};

HWND s_OpenDialog = nullptr;

INT_PTR RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // WM_INITDIALOG arrives before the dialog starts waiting for input, so the handle is stored
    // well within the helper thread's sleep. The message is still passed on, as the real procedure
    // needs it to set up its controls.
    if (message == WM_INITDIALOG)
        s_OpenDialog = window;
    return ConfigurationDialogProc(window, message, wParam, lParam);
}

void BM_IdleConfigurationDialogCpu(benchmark::State& state)
{
    DialogWorld world;
    for (auto _ : state)
    {
        s_OpenDialog = nullptr;
        // DialogBoxParamW returns only when the dialog ends, so the cancel command has to come
        // from another thread.
        std::thread closer([] {
            std::this_thread::sleep_for(kIdleTime);
            PostMessage(s_OpenDialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
        });
        const double before = ProcessCpuSeconds();
        DialogBoxParamW(nullptr, MAKEINTRESOURCEW(kConfigurationDialogID), nullptr, &RecordingProc, 0);
        // Processor time, not elapsed time: a dialog that is open for 2 s but computes for 20 ms
        // is reported as 20 ms.
        state.SetIterationTime(ProcessCpuSeconds() - before);
        closer.join();
    }
}

void BM_IdleCapturePromptCpu(benchmark::State& state)
{
    DialogWorld world;
    for (auto _ : state)
    {
        // A modeless page serves as the owner window; unlike DialogBoxParamW, this call returns at
        // once and leaves the waiting to the capture below.
        HWND owner = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(kGraphicsPageID), nullptr, &RecordingProc, 0);
        InputInit(owner);
        // Row 0 of the default axes is a key axis: a key press 2 s later ends the capture.
        std::thread presser([owner] {
            std::this_thread::sleep_for(kIdleTime);
            PostMessage(owner, WM_KEYDOWN, 'Q', 0);
        });
        const double before = ProcessCpuSeconds();
        int key, joystick, axis;
        CaptureInputForRow(owner, 0, key, joystick, axis);
        state.SetIterationTime(ProcessCpuSeconds() - before);
        presser.join();
        InputShutdown();
        DestroyWindow(owner);
    }
}

void BM_IdleSDLWaitEventLoopCpu(benchmark::State& state)
{
    DialogWorld world;
    for (auto _ : state)
    {
        const double before = ProcessCpuSeconds();
        const auto end = std::chrono::steady_clock::now() + kIdleTime;
        SDL_Event event;
        // Each wait ends after 20 ms if no event comes, so an idle run wakes about 2000 / 20 = 100
        // times.
        while (std::chrono::steady_clock::now() < end)
            SDL_WaitEventTimeout(&event, 20);
        state.SetIterationTime(ProcessCpuSeconds() - before);
    }
}

void BM_RepaintConfigurationDialog(benchmark::State& state)
{
    DialogWorld world;
    HWND dialog = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(kConfigurationDialogID), nullptr, &RecordingProc, 0);
    DialogCanvas canvas;
    RenderDialog(dialog, canvas); // sizes the canvas and loads the font
    for (auto _ : state)
        benchmark::DoNotOptimize(RenderDialog(dialog, canvas));
    state.counters["pixels"] = double(canvas.width * canvas.height);
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
    DestroyWindow(dialog);
}

void BM_SDLFillRectOfTheDialogSize(benchmark::State& state)
{
    RECT size = {0, 0, 309, 250};
    // Converts the rectangle in place from dialog units to pixels, so right and bottom are then
    // the surface's width and height.
    MapDialogRect(nullptr, &size);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, size.right, size.bottom, 32, SDL_PIXELFORMAT_ARGB8888);
    for (auto _ : state)
        benchmark::DoNotOptimize(SDL_FillRect(surface, nullptr, 0xFFF0F0F0u));
    SDL_FreeSurface(surface);
}
}

// One iteration is fixed because the library otherwise repeats until enough measured time adds up.
// With a few milliseconds counted per 2 s run, that would take very long.
BENCHMARK(BM_IdleConfigurationDialogCpu)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleCapturePromptCpu)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleSDLWaitEventLoopCpu)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintConfigurationDialog)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SDLFillRectOfTheDialogSize)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // The final 0 keeps a driver already chosen in the environment.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The input backend's joystick path against reading the same state from SDL directly, with SDL
// virtual joysticks: one parsed report of a 20-button, 6-axis, one-hat device against the 27
// SDL reads of that state; one backend update with 11 joysticks against SDL's joystick update
// plus the reads of all 11.
#include <benchmark/benchmark.h>
#include <SDL.h>
#include <vector>
#include "Platform/Win32/Window.h"
#include "PlatformDependent/Win/RawInput/RawInput.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/InputManager.h"
#include "Tests/Utilities/VirtualJoystick.h"

namespace
{
// Two pairs of benchmarks compare the backend with plain SDL calls: one pair for a single device's
// state, one for a whole update over 11 devices. All of them attach virtual joysticks of the same
// shape, so both sides of a pair handle the same amount of state. Joysticks are attached before
// the backend is built and detached after it is gone, which is why the backend lives in an inner
// block.
const int kButtons = 20, kAxes = 6, kHats = 1;

SDL_Joystick* Attach(int n)
{
    char name[32];
    SDL_snprintf(name, sizeof(name), "Bench Stick %d", n);
    return AttachVirtualJoystick(name, kAxes, kButtons, kHats);
}

int ReadState(SDL_Joystick* joystick)
{
    // The reads are added up so that the caller has one value to hand to DoNotOptimize, which
    // keeps the calls from being dropped.
    int sum = 0;
    for (int a = 0; a < kAxes; ++a)
        sum += SDL_JoystickGetAxis(joystick, a);
    for (int b = 0; b < kButtons; ++b)
        sum += SDL_JoystickGetButton(joystick, b);
    for (int h = 0; h < kHats; ++h)
        sum += SDL_JoystickGetHat(joystick, h);
    return sum;
}

// A headless window, the input manager and the backend over the attached joysticks.
struct Backend
{
    // Members are destroyed in reverse order, so the input manager outlives the backend declared
    // after it.
    InputManager input{MemLabelId(kMemManagerId), kCreateObjectDefault};
    HWND window = nullptr;
    RawInput raw;

    Backend()
    {
        // The manager is in the context before the backend starts and is taken out only after
        // Shutdown, so the backend's whole active life falls in between.
        SetManagerPtrInContext(ManagerContext::kInputManager, &input);
        WNDCLASSEXW c = {};
        c.cbSize = sizeof(c);
        c.lpfnWndProc = &DefWindowProcW;
        c.lpszClassName = u"VornaRawInputBenchmark";
        RegisterClassExW(&c);
        window = CreateWindowExW(0, u"VornaRawInputBenchmark", u"", 0, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
        raw.Initialize(window);
        raw.SetActive(true);
    }
    ~Backend()
    {
        // Teardown mirrors the constructor. The window goes before its class, because a class
        // cannot be unregistered while a window of it exists.
        raw.Shutdown();
        DestroyWindow(window);
        UnregisterClassW(u"VornaRawInputBenchmark", nullptr);
        SetManagerPtrInContext(ManagerContext::kInputManager, nullptr);
    }
};

void BM_HidParseReport(benchmark::State& state)
{
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);
    SDL_Joystick* joystick = Attach(0);
    {
        Backend backend;
        HidDevice* device = backend.raw.GetHidDevice(0);
        // Report ID, 20 button bits (three bytes), six 16-bit axes, one hat byte.
        std::vector<char> report(1 + 3 + 2 * kAxes + kHats, 0);
        // The report is 1 + 3 + 12 + 1 = 17 bytes: buttons start at index 1, axes at index 4 and
        // the hat is index 16. 0x5A sets four of the first eight button bits.
        report[1] = char(0x5A);
        report[4] = char(0xFF);
        report.back() = 3;
        for (auto _ : state)
        {
            // Index 2 is the second button byte. Its lowest bit goes 1, 0, 1, 0, so no two reports
            // in a row are equal.
            report[2] = char(report[2] ^ 1); // one button changes each time
            benchmark::DoNotOptimize(device->ParseReport(report.data(), ULONG(report.size())));
        }
    }
    DetachVirtualJoystick(joystick);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}
BENCHMARK(BM_HidParseReport);

void BM_SDLReadsOfTheSameState(benchmark::State& state)
{
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);
    SDL_Joystick* joystick = Attach(0);
    // There is no SDL_JoystickUpdate in this loop: only the reads of state SDL already holds are
    // timed.
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadState(joystick));
    DetachVirtualJoystick(joystick);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}
BENCHMARK(BM_SDLReadsOfTheSameState);

void BM_RawInputUpdateWith11Joysticks(benchmark::State& state)
{
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);
    std::vector<SDL_Joystick*> joysticks;
    for (int n = 0; n < 11; ++n)
        joysticks.push_back(Attach(n));
    {
        Backend backend;
        int step = 0;
        for (auto _ : state)
        {
            ++step; // one device moves each time
            // The devices take turns: step 1 and step 12 both move joystick 1. The mask keeps the
            // value within 0 to 32767, so it fits Sint16 and wraps to 0 at step 32768.
            SDL_JoystickSetVirtualAxis(joysticks[size_t(step % 11)], 0, Sint16(step & 0x7FFF));
            // A virtual axis value reaches the joystick's state only in SDL's update, so this has
            // to come between the set and the backend's update.
            SDL_JoystickUpdate();
            benchmark::DoNotOptimize(backend.raw.Update(false));
        }
    }
    for (SDL_Joystick* joystick : joysticks)
        DetachVirtualJoystick(joystick);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}
BENCHMARK(BM_RawInputUpdateWith11Joysticks);

void BM_SDLUpdateAndReadsOf11Joysticks(benchmark::State& state)
{
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);
    std::vector<SDL_Joystick*> joysticks;
    for (int n = 0; n < 11; ++n)
        joysticks.push_back(Attach(n));
    int step = 0;
    for (auto _ : state)
    {
        ++step;
        // The same movement as in the backend's benchmark, so both loops carry the same cost for
        // it.
        SDL_JoystickSetVirtualAxis(joysticks[size_t(step % 11)], 0, Sint16(step & 0x7FFF));
        SDL_JoystickUpdate();
        int sum = 0;
        // 11 devices with 27 reads each make 297 reads per iteration.
        for (SDL_Joystick* joystick : joysticks)
            sum += ReadState(joystick);
        benchmark::DoNotOptimize(sum);
    }
    for (SDL_Joystick* joystick : joysticks)
        DetachVirtualJoystick(joystick);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}
BENCHMARK(BM_SDLUpdateAndReadsOf11Joysticks);
}

BENCHMARK_MAIN();

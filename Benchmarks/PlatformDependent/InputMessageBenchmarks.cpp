// The key-message path (SDL key events through the stand-in's SDL back end into window
// messages, ProcessInputMessage, the keyboard backend and SetKeyState) against a bare
// SDL_PollEvent loop over the same events. SDL's dummy video driver; 64 events per batch. Both
// run with SDL's joystick subsystem started (the input layer starts it and it stays), so the
// peer's pumps cost the same whichever of the two runs first.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Win32Backend.h"
#include "Platform/Win32/Window.h"
#include "PlatformDependent/Win/Input.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/InputManager.h"

namespace
{
const int kEventsPerBatch = 64;

LRESULT BenchmarkWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    int handled = 0;
    ProcessInputMessage(window, message, wParam, lParam, &handled);
    return DefWindowProcW(window, message, wParam, lParam);
}

// Pushes a batch of alternating presses and releases of letter keys.
void PushKeys(Uint32 windowID)
{
    for (int i = 0; i < kEventsPerBatch; ++i)
    {
        SDL_Event e = {};
        e.type = (i & 1) ? SDL_KEYUP : SDL_KEYDOWN;
        e.key.windowID = windowID;
        e.key.keysym.scancode = SDL_Scancode(SDL_SCANCODE_A + (i / 2) % 26);
        SDL_PushEvent(&e);
    }
}

struct SDLFixture
{
    SDLFixture()
    {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        backend = CreateSDLBackend();
        if (backend == nullptr)
            return;
        SetWin32Backend(backend);
        SDL_InitSubSystem(SDL_INIT_JOYSTICK);
        WNDCLASSEXW c = {};
        c.cbSize = sizeof(c);
        c.lpfnWndProc = &BenchmarkWindowProc;
        c.lpszClassName = u"VornaInputBenchmarkWindow";
        RegisterClassExW(&c);
        window = CreateWindowExW(0, u"VornaInputBenchmarkWindow", u"", 0, 0, 0, 64, 64, nullptr, nullptr, nullptr,
                                 nullptr);
        for (Uint32 id = 1; id < 64; ++id)
            if (SDL_GetWindowFromID(id) != nullptr)
                windowID = id;
    }
    ~SDLFixture()
    {
        if (backend == nullptr)
            return;
        DestroyWindow(window);
        UnregisterClassW(u"VornaInputBenchmarkWindow", nullptr);
        SetWin32Backend(nullptr);
        DestroySDLBackend(backend);
    }
    Win32Backend* backend = nullptr;
    HWND window = nullptr;
    Uint32 windowID = 0;
};

void KeyMessagePath(benchmark::State& state)
{
    SDLFixture sdl;
    if (sdl.backend == nullptr)
    {
        state.SkipWithError("SDL video unavailable");
        return;
    }
    InputManager input{MemLabelId(kMemManagerId), kCreateObjectDefault};
    SetManagerPtrInContext(ManagerContext::kInputManager, &input);
    InputInit(sdl.window);
    ActivateInput();
    for (auto _ : state)
    {
        state.PauseTiming();
        PushKeys(sdl.windowID);
        state.ResumeTiming();
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&m);
        PollInputBackend(false);
        input.InputEndFrame();
    }
    InputShutdown();
    SetManagerPtrInContext(ManagerContext::kInputManager, nullptr);
    state.SetItemsProcessed(state.iterations() * kEventsPerBatch);
}
BENCHMARK(KeyMessagePath);

void BareSDLPollEvent(benchmark::State& state)
{
    SDLFixture sdl;
    if (sdl.backend == nullptr)
    {
        state.SkipWithError("SDL video unavailable");
        return;
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        PushKeys(sdl.windowID);
        state.ResumeTiming();
        SDL_Event e;
        int keys = 0;
        while (SDL_PollEvent(&e))
            keys += e.type == SDL_KEYDOWN;
        benchmark::DoNotOptimize(keys);
    }
    state.SetItemsProcessed(state.iterations() * kEventsPerBatch);
}
BENCHMARK(BareSDLPollEvent);
}

BENCHMARK_MAIN();

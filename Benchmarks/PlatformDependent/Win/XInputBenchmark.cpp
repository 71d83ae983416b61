// One game-pad state read through the loader and the layer's module against the SDL calls the
// module makes for it, with one SDL virtual controller attached.
#include <benchmark/benchmark.h>
#include <SDL.h>
#include "PlatformDependent/Win/XInputLoader.h"

namespace
{
// Two benchmarks read the state of one virtual pad, once through XInputGetStateSafe and once
// through a hand-written series of SDL calls. Both get the pad from the same helper, whose
// controller type and full axis and button counts let SDL open it as a game controller. The pad is
// attached once the library or subsystem is up and detached before that is taken down.
int AttachPad()
{
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    return SDL_JoystickAttachVirtualEx(&desc);
}

void BM_XInputGetStateSafe(benchmark::State& state)
{
    // Loading comes before attaching: this function makes no SDL init call itself, and attaching
    // needs SDL's joystick subsystem.
    LoadXInput();
    const int device = AttachPad();
    XINPUT_STATE pad;
    for (auto _ : state)
        benchmark::DoNotOptimize(XInputGetStateSafe(0, &pad));
    SDL_JoystickDetachVirtual(device);
    UnloadXInput();
}
BENCHMARK(BM_XInputGetStateSafe);

void BM_SDLCallsOfOneRead(benchmark::State& state)
{
    // SDL starts the joystick subsystem along with the game controller one, so the pad can be
    // attached right after.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    const int device = AttachPad();
    SDL_GameController* controller = SDL_GameControllerOpen(device);
    for (auto _ : state)
    {
        SDL_GameControllerUpdate();
        int sum = SDL_GameControllerGetAttached(controller);
        const int count = SDL_NumJoysticks();
        for (int i = 0; i < count; ++i)
            sum += SDL_JoystickGetDeviceInstanceID(i); // the one device is assigned: no controller check
        for (int button = 0; button < 14; ++button)
            sum += SDL_GameControllerGetButton(controller, SDL_GameControllerButton(button));
        for (int axis = 0; axis < SDL_CONTROLLER_AXIS_MAX; ++axis)
            sum += SDL_GameControllerGetAxis(controller, SDL_GameControllerAxis(axis));
        benchmark::DoNotOptimize(sum);
    }
    SDL_GameControllerClose(controller);
    SDL_JoystickDetachVirtual(device);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}
BENCHMARK(BM_SDLCallsOfOneRead);
}

BENCHMARK_MAIN();

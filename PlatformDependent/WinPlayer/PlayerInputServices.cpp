/*
 * Adapts the input layer's functions to the callback signatures of the shell's service table and
 * stores them there. Some entries point straight at an input function; others go through small
 * wrappers that convert an argument, choose between two start calls or tolerate an absent input
 * manager. No state is kept here.
 */
#include "PlatformDependent/WinPlayer/PlayerInputServices.h"
#include "PlatformDependent/Win/Input.h"
#include "PlatformDependent/WinPlayer/PlayerMainWndProc.h"
#include "PlatformDependent/Win/IMEHandler.h"
#include "PlatformDependent/WinPlayer/PlayerShellServices.h"
#include "Runtime/Input/InputManager.h"

namespace
{
// Input for the main window: a backend the configuration dialog already made follows it.
void StartPlayerInput(HWND window)
{
    if (IsInputInitialized())
        InputReattachWindow(window);
    else
        InputInit(window);
}

LRESULT ProcessPlayerInputMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool& handled)
{
    // The input layer reports through an int. The wrapper only raises handled and never clears it,
    // so a value set by the caller survives.
    int taken = 0;
    const LRESULT result = ProcessInputMessage(window, message, wParam, lParam, &taken);
    if (taken != 0)
        handled = true;
    return result;
}

void PollPlayerInputBackend()
{
    // Pausing counts as not paused here, but the message loop turns it into paused before it
    // polls.
    PollInputBackend(GetPlayerPause() == kPlayerPaused);
}

bool InputManagerQuitFlag()
{
    // Without an input manager the flag reads false and writes are dropped.
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->GetShouldQuit();
}

void SetInputManagerQuitFlag(bool value)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetShouldQuit(value);
}
}

void InstallPlayerInputServices()
{
    PlayerShellServices& services = GetPlayerShellServices();
    services.startInput = &StartPlayerInput;
    services.inputSetFullscreen = &InputSetFullscreen;
    services.processInputMessage = &ProcessPlayerInputMessage;
    services.sendGUIEventForMessage = &SendGUIEventForMessage;
    services.handleIMEMessage = &HandleIMEMessage;
    services.activateInput = &ActivateInput;
    services.deactivateInput = &DeactivateInput;
    services.pollInputBackend = &PollPlayerInputBackend;
    services.resetInput = &ResetInput;
    services.getQuitFlag = &InputManagerQuitFlag;
    services.setQuitFlag = &SetInputManagerQuitFlag;
}

/*
 * Drives the player from window messages and idle time. The loop empties the message queue before
 * it runs a frame, and the window procedure turns activation, painting and closing into changes of
 * the file-level state that the loop reads on its next turn. Losing activation asks for a pause,
 * which the loop completes just before one last frame. A close request that scripts do not refuse
 * shuts the engine down and destroys the window, which posts the message that ends the loop.
 * Subsystems are reached through service callbacks, each tested for null first.
 */
#include "PlatformDependent/WinPlayer/PlayerMainWndProc.h"
#include <unistd.h>
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Window.h"
#include "PlatformDependent/Win/WinUtils.h"
#include "PlatformDependent/WinPlayer/PlayerShellServices.h"
#include "PlatformDependent/WinPlayer/PlayerWinMain.h"
#include "PlatformDependent/Win/SingleInstance.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/ReproductionLog.h"

namespace
{
// Gates input, GUI and cursor handling in the window procedure and the repaint while paused. It is
// off while a quit is being negotiated.
bool g_PlayerRunning = false;
// Set by an accepted quit or by the window's destruction. From then on the loop runs no frame and
// further quit requests return at once.
bool g_Quitting = false;
bool g_CleanupDone = false;
// Starts true, so the first activation message does not count as a return from the background.
bool g_WindowActive = true;
bool g_BatchMode = false;
bool g_UserResize = false;
PlayerPause g_Pause = kPlayerRunning;
HWND g_MainWindow = nullptr;

const WCHAR kWindowClassName[] = u"VornaWndClass";

PlayerShellServices& S()
{
    return GetPlayerShellServices();
}

void SendToEveryone(const MessageIdentifier& message, bool value)
{
    if (S().sendMessageToEveryone)
        S().sendMessageToEveryone(message, value);
}

bool BuildSettingsExist()
{
    return S().buildSettingsExist && S().buildSettingsExist();
}

bool IsFullscreen()
{
    return S().isFullscreen && S().isFullscreen();
}

void SetFullscreen(bool value)
{
    if (S().setFullscreen)
        S().setFullscreen(value);
}

void SetAllowCursorLock(bool value)
{
    if (S().setAllowCursorLock)
        S().setAllowCursorLock(value);
}

void SetMouseInsideWindow(bool value)
{
    if (S().setMouseInsideWindow)
        S().setMouseInsideWindow(value);
}

bool IsOpenGLDevice()
{
    return IsGfxDevice() && GetGfxDevice().GetRenderer() == kGfxDeviceKindOpenGL;
}

// The quit flag set, "OnApplicationQuit" sent; a script that cleared the flag cancels.
bool NotifyPlayerQuit(bool force)
{
    // A negative value means the settings do not exist. The quit is then accepted without a
    // message and without stopping the subsystems.
    if (!S().getRunInBackground || S().getRunInBackground() < 0)
        return true; // no player settings: nothing was loaded that could object
    // The flag must be up before the message goes out: a handler refuses the quit by clearing it,
    // and the check below looks for exactly that.
    if (S().setQuitFlag)
        S().setQuitFlag(true);
    SendToEveryone(kPlayerQuit, true);
    if (!force && S().getQuitFlag && !S().getQuitFlag())
        return false;
    if (S().stopSubsystemsForQuit)
        S().stopSubsystemsForQuit();
    return true;
}

// Common tail of the window procedure: input, cursor, then the default handling.
LRESULT CommonTail(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Before start-up and during a quit only the input-method and default handling see messages.
    if (g_PlayerRunning)
    {
        bool handled = false;
        LRESULT result = 0;
        if (S().processInputMessage)
            result = S().processInputMessage(window, message, wParam, lParam, handled);
        // The GUI event goes out even when the input layer took the message, and an answered
        // cursor message wins over the input layer's result.
        if (S().sendGUIEventForMessage)
            S().sendGUIEventForMessage(window, message, wParam, lParam);
        if (S().handleSetCursorMessage && S().handleSetCursorMessage(window, message, wParam, lParam))
            return 1;
        if (handled)
            return result;
    }
    LRESULT imeResult = 0;
    if (S().handleIMEMessage && S().handleIMEMessage(window, message, wParam, lParam, imeResult))
        return imeResult;
    return DefWindowProcW(window, message, wParam, lParam);
}
}

bool IsPlayerRunning() { return g_PlayerRunning; }
void SetPlayerRunning(bool running) { g_PlayerRunning = running; }
bool IsPlayerQuitting() { return g_Quitting; }
void SetPlayerQuitting(bool quitting) { g_Quitting = quitting; }
bool IsPlayerCleanupDone() { return g_CleanupDone; }
bool IsPlayerWindowActive() { return g_WindowActive; }
bool IsUserResizingWindow() { return g_UserResize; }
HWND GetMainWindow() { return g_MainWindow; }
void SetMainWindow(HWND window) { g_MainWindow = window; }
void SetPlayerBatchMode(bool batchMode) { g_BatchMode = batchMode; }
bool GetPlayerBatchMode() { return g_BatchMode; }
PlayerPause GetPlayerPause() { return g_Pause; }

void ResetPlayerMainWindowState()
{
    g_PlayerRunning = false;
    g_Quitting = false;
    g_CleanupDone = false;
    g_WindowActive = true;
    g_BatchMode = false;
    g_UserResize = false;
    g_Pause = kPlayerRunning;
    g_MainWindow = nullptr;
}

void SetPlayerPause(PlayerPause pause)
{
    // Repeating a state does nothing, and a paused player cannot go back to pausing, which would
    // give it another frame.
    if (pause == g_Pause || (pause == kPlayerPausing && g_Pause == kPlayerPaused))
        return;
    if (!BuildSettingsExist())
        return;
    // Audio stops as soon as pausing begins; time stops only once the pause is complete.
    if (S().setAudioPause)
        S().setAudioPause(pause != kPlayerRunning);
    if (S().setTimePause)
        S().setTimePause(pause == kPlayerPaused);
    if (pause == kPlayerPaused)
    {
        SetMouseInsideWindow(false);
        SetAllowCursorLock(false);
    }
    else if (pause == kPlayerRunning && S().resetInput)
        S().resetInput();
    // Stored before the message is sent, so handlers that ask for the pause state see the new one.
    // Pausing itself is not announced; the message follows when it becomes paused.
    g_Pause = pause;
    if (pause != kPlayerPausing)
        SendToEveryone(kPlayerPause, pause == kPlayerPaused);
}

bool GetPlayerRunInBackground()
{
    if (!S().getRunInBackground)
        return false;
    const int stored = S().getRunInBackground();
    // An active reproduction log overrides a stored 0, so the replay does not stall in the
    // background. A stored -1 still gives false.
    return stored == 1 || (stored == 0 && IsReproductionLogActive());
}

void SetPlayerRunInBackground(bool value)
{
    // Leaves early without settings or when nothing would change, so the resume below happens only
    // on a switch from off to on.
    if (!S().getRunInBackground || S().getRunInBackground() < 0 || (S().getRunInBackground() == 1) == value)
        return;
    if (S().setRunInBackground)
        S().setRunInBackground(value);
    // A player that may now run in the background must not stay paused, so it resumes here at once
    // instead of waiting for activation.
    if (value && g_Pause != kPlayerRunning && BuildSettingsExist())
    {
        if (S().setAudioPause)
            S().setAudioPause(false);
        if (S().setTimePause)
            S().setTimePause(false);
        if (S().resetInput)
            S().resetInput();
        g_Pause = kPlayerRunning;
        SendToEveryone(kPlayerPause, false);
    }
}

void SendFocusMessage(bool focused)
{
    if (!BuildSettingsExist())
        return;
    // Evaluated once, on the first call that gets past the check above, and kept for the rest of
    // the process. Asking before the build settings exist would freeze a wrong answer.
    static const bool newerThan261 = S().contentNewerThan261f3 && S().contentNewerThan261f3();
    if (newerThan261)
        SendToEveryone(kPlayerFocus, focused);
}

void SendPauseAndFocusState()
{
    SendToEveryone(kPlayerPause, g_Pause == kPlayerPaused);
    SendFocusMessage(S().hasFocus ? S().hasFocus() : true);
}

void OnWindowResized(int width, int height)
{
    if (!S().onWindowResized)
        return;
    // Restoring the earlier value rather than false keeps the flag right when a resize triggers
    // another one inside the callback.
    const bool previous = g_UserResize;
    g_UserResize = true;
    S().onWindowResized(width, height);
    g_UserResize = previous;
}

bool PlayerQuit(bool shutdownScripting, bool force)
{
    // Written directly rather than through SetPlayerPause, so scripts get the quit message without
    // a pause message before it.
    g_Pause = kPlayerPaused;
    if (!NotifyPlayerQuit(force))
    {
        g_Pause = kPlayerRunning;
        return false;
    }
    if (S().shutdownEngine)
        S().shutdownEngine(shutdownScripting);
    return true;
}

bool PlayerRequestQuit(bool postQuitMessage)
{
    // An accepted quit is not negotiated twice, and no second WM_QUIT is posted.
    if (g_CleanupDone || g_Quitting)
        return true;
    g_PlayerRunning = false;
    if (PlayerQuit(true, false))
    {
        g_Quitting = true;
        if (postQuitMessage)
            PostQuitMessage(0);
        return true;
    }
    g_PlayerRunning = true;
    return false;
}

void PlayerCleanup()
{
    if (g_CleanupDone)
        return;
    // After an accepted request the engine is already down, so only the device remains to be
    // deleted.
    if (!g_Quitting)
    {
        g_PlayerRunning = false;
        if (PlayerQuit(true, false))
            g_Quitting = true;
        else
            g_PlayerRunning = true;
    }
    DestroyGfxDevice();
    g_CleanupDone = true;
    g_PlayerRunning = false;
}

LRESULT PlayerMainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (SingleInstance* instance = GetPlayerSingleInstance())
    {
        // A nonzero answer means the instance filter consumed the message; zero lets it through.
        if (const LRESULT answer = instance->FilterMessage(window, message, wParam, lParam))
            return answer;
    }
    switch (message)
    {
    case WM_DESTROY:
        g_Quitting = true;
        g_PlayerRunning = false;
        PostQuitMessage(0);
        break;
    case WM_SIZE:
        // A minimised window reports no useful size. Otherwise the low word is the width and the
        // high word the height: 0x02D00500 gives 1280 by 720.
        if (wParam != SIZE_MINIMIZED)
            OnWindowResized(LOWORD(lParam), HIWORD(lParam));
        break;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE)
        {
            if (!g_WindowActive)
            {
                SetPlayerPause(kPlayerRunning);
                SetAllowCursorLock(true);
            }
            SetFocus(window);
            g_WindowActive = true;
        }
        else
        {
            // The old flag is tested before it is cleared below, so repeated deactivations do
            // nothing more. While quitting, no pause is started.
            if (g_WindowActive && !g_Quitting)
            {
                // An OpenGL context cannot stay full screen behind another window.
                if (IsOpenGLDevice())
                    SetFullscreen(false);
                SetAllowCursorLock(false);
                // Only pausing is requested here; the loop keeps polling in that state, completes
                // the pause and runs the last frame.
                if (!GetPlayerRunInBackground())
                    SetPlayerPause(kPlayerPausing);
            }
            g_WindowActive = false;
        }
        break;
    case WM_SETFOCUS:
        // Input is active before scripts hear of the focus, and on losing it they hear first.
        if (S().activateInput)
            S().activateInput();
        SendFocusMessage(true);
        break;
    case WM_KILLFOCUS:
        SendFocusMessage(false);
        if (S().deactivateInput)
            S().deactivateInput();
        break;
    case WM_PAINT:
        // The loop runs no frames while paused, so an uncovered window has to be redrawn from
        // here.
        if (g_PlayerRunning && g_Pause == kPlayerPaused && IsGfxDevice())
        {
            GfxDevice& device = GetGfxDevice();
            device.BeginFrame();
            if (device.IsValidState() && S().renderPausedFrame)
                S().renderPausedFrame();
            device.EndFrame();
            device.PresentFrame();
        }
        // Without this the update region stays invalid and Windows keeps generating WM_PAINT.
        ValidateRect(window, nullptr);
        return 0;
    case WM_CLOSE:
        // No WM_QUIT is requested, because DestroyWindow leads to WM_DESTROY, which posts it. A
        // refused quit returns 0, and the window stays open.
        if (PlayerRequestQuit(false))
        {
            // The OpenGL context dies with the window: the engine goes first.
            if (IsOpenGLDevice())
                PlayerCleanup();
            DestroyWindow(window);
            // A class can be unregistered only after its last window is gone.
            UnregisterWindowClass(kWindowClassName);
            if (window == g_MainWindow)
                g_MainWindow = nullptr;
        }
        return 0;
    case WM_ERASEBKGND:
        // Claims the background is erased, which avoids a flash of the class brush between frames.
        return 1;
    case WM_GETMINMAXINFO:
        if (MINMAXINFO* info = reinterpret_cast<MINMAXINFO*>(lParam))
        {
            info->ptMinTrackSize.x = 128;
            info->ptMinTrackSize.y = 128;
        }
        break;
    case WM_SYSKEYDOWN:
        if (wParam == VK_RETURN)
        {
            // Alt+Enter toggles once per press: auto-repeated messages carry the previous-state
            // bit and are swallowed.
            if ((lParam & kKeyPreviousStateBit) == 0)
                SetFullscreen(!IsFullscreen());
            return 0;
        }
        break;
    case WM_SYSCOMMAND:
        // Windows uses the low four bits internally, so they are masked off: 0xF102 still matches
        // SC_KEYMENU, 0xF100. Returning 0 suppresses the menu key, screen saver and monitor
        // power-down.
        switch (wParam & 0xFFF0)
        {
        case SC_KEYMENU:
        case SC_SCREENSAVE:
        case SC_MONITORPOWER:
            return 0;
        }
        break;
    case WM_EXITSIZEMOVE:
    {
        // Sends the final client size once the user lets go of the border.
        RECT rect = {};
        GetClientRect(window, &rect);
        OnWindowResized(rect.right - rect.left, rect.bottom - rect.top);
        break;
    }
    }
    return CommonTail(window, message, wParam, lParam);
}

int RunMainMessageLoop()
{
    // The system timer already has millisecond resolution here: nothing to raise or restore.
    MSG msg = {};
    // Peeking without removal creates the thread's message queue. Resetting the message afterwards
    // keeps a WM_QUIT that was merely seen from ending the loop before it is taken out.
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    msg.message = WM_NULL;
    while (msg.message != WM_QUIT)
    {
        // Polls while frames may be due, otherwise blocks in GetMessageA so that a paused
        // background player uses no processor time. Pausing must poll, or the last frame would
        // wait for the next message.
        const bool poll = g_WindowActive || (!g_Quitting && GetPlayerRunInBackground()) || g_Pause == kPlayerPausing;
        const bool gotMessage = poll ? PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) != 0
                                     : (GetMessageA(&msg, nullptr, 0, 0), true);
        if (gotMessage)
        {
            if (msg.message != WM_QUIT)
            {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            // Pending messages are handled before the next frame; WM_QUIT also comes this way and
            // fails the loop condition.
            continue;
        }
        if (g_Quitting)
            continue;
        if (IsGfxDevice())
        {
            GfxDevice& device = GetGfxDevice();
            if (!device.IsReadyToBeginFrame())
                continue;
            if (device.GetRenderer() == kGfxDeviceKindD3D9 && !device.IsValidState())
                usleep(100 * 1000); // a lost device is polled every 100 ms
        }
        if (S().getQuitFlag && S().getQuitFlag())
        {
            // When a script refuses, control falls through and this turn still runs its frame.
            if (PlayerRequestQuit(true))
                continue;
        }
        if (g_Pause == kPlayerPaused)
            continue;
        // Completed before the frame, so scripts have the pause message and time is stopped when
        // that last frame runs.
        if (g_Pause == kPlayerPausing)
            SetPlayerPause(kPlayerPaused);
        if (S().pollInputBackend)
            S().pollInputBackend();
        if (S().playerLoop)
            S().playerLoop(g_BatchMode, true);
        if (ReproductionEndReached())
        {
            LogReproductionEnd(false);
            PlayerRequestQuit(false);
            ReproductionExit(0, false);
        }
    }
    return int(msg.wParam);
}

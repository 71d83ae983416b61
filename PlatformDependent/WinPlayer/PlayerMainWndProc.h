#pragma once
// The player's window procedure, the message loop that runs one frame per idle turn, the
// pause state, run-in-background and the quit protocol that scripts may cancel. Main thread only.
#include "Platform/Win32/Win32Types.h"

enum PlayerPause
{
    kPlayerRunning = 0,
    kPlayerPausing = 1, // one more frame runs, then the player is paused
    kPlayerPaused = 2,
};

LRESULT PlayerMainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Runs until WM_QUIT; returns its wParam.
int RunMainMessageLoop();

// True when the player is quitting (already, or now); postQuitMessage posts WM_QUIT on acceptance.
bool PlayerRequestQuit(bool postQuitMessage);
// Quits the engine when that has not happened, deletes the graphics device; idempotent.
void PlayerCleanup();
// False when a script cancelled the quit.
bool PlayerQuit(bool shutdownScripting, bool force);

void SetPlayerPause(PlayerPause pause);
PlayerPause GetPlayerPause();
bool GetPlayerRunInBackground();
void SetPlayerRunInBackground(bool value);
void SendFocusMessage(bool focused);
void SendPauseAndFocusState();
void OnWindowResized(int width, int height);

// Player flags (see the flag table: running, quitting, cleanup done, window active).
bool IsPlayerRunning();
void SetPlayerRunning(bool running);
bool IsPlayerQuitting();
// Held set while a device sets up its context (no frame runs meanwhile).
void SetPlayerQuitting(bool quitting);
bool IsPlayerCleanupDone();
bool IsPlayerWindowActive();
// True while a window-driven resize is forwarded to the screen manager.
bool IsUserResizingWindow();

HWND GetMainWindow();
void SetMainWindow(HWND window);
// Batch mode runs frames without rendering and without a visible window.
void SetPlayerBatchMode(bool batchMode);
bool GetPlayerBatchMode();

// Back to the initial state (tests).
void ResetPlayerMainWindowState();

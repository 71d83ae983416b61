#pragma once
// A player main window for tests and benchmarks: closes it, drops queued messages and returns
// the shell's services and flags to their initial state.
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Window.h"
#include "PlatformDependent/Win/WinUtils.h"
#include "PlatformDependent/WinPlayer/PlayerMainWndProc.h"
#include "PlatformDependent/WinPlayer/PlayerShellServices.h"

inline void ClosePlayerTestWindow(HWND window)
{
    if (IsWindow(window))
        DestroyWindow(window);
    UnregisterWindowClass(u"VornaWndClass");
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {}
    ResetPlayerShellServices();
    ResetPlayerMainWindowState();
}

#pragma once
// Mouse capture, client/screen coordinates, the cursor position and the mouse-trail
// setting of the stand-in. A window's client area starts at its window rectangle's
// top-left corner (the stand-in draws no frame).
#include "Platform/Win32/WindowMessages.h"

// Gives the window the capture; the window that held it receives WM_CAPTURECHANGED
// (lParam: the new window). Returns the previous capture window.
HWND SetCapture(HWND window);
// Ends the capture; the window that held it receives WM_CAPTURECHANGED (lParam 0).
BOOL ReleaseCapture();
HWND GetCapture();

// FALSE with ERROR_INVALID_WINDOW_HANDLE for a window that does not exist.
BOOL ClientToScreen(HWND window, POINT* point);
BOOL ScreenToClient(HWND window, POINT* point);

// The cursor in screen coordinates, as the back end last reported it (or SetCursorPos put it).
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);

// The cursor's display counter (it starts at 0): TRUE adds one, FALSE takes one away; the
// cursor shows while the counter is 0 or more. Returns the new counter.
int ShowCursor(BOOL show);
// Confines the cursor to the rectangle (screen coordinates; the cursor is moved into it);
// null frees it.
BOOL ClipCursor(const RECT* rect);
// The confining rectangle, or the screen's rectangle while the cursor is free.
BOOL GetClipCursor(RECT* rect);

enum : UINT { SPI_SETMOUSETRAILS = 0x005D, SPI_GETMOUSETRAILS = 0x005E };
// SPI_GETMOUSETRAILS writes the trail count (an int) to pvParam; SPI_SETMOUSETRAILS sets it
// from uiParam. Other actions fail with ERROR_INVALID_PARAMETER.
BOOL SystemParametersInfoW(UINT action, UINT uiParam, void* pvParam, UINT winIni);

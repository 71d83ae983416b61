#include "Platform/Win32/MouseInput.h"
#include <algorithm>
#include <atomic>
#include <mutex>
#include "Platform/Win32/DisplaySettings.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Win32Backend.h"
#include "Platform/Win32/Window.h"

namespace
{
std::mutex s_Lock;
HWND s_Capture = nullptr;
POINT s_Cursor = {0, 0};
int s_CursorCount = 0;
bool s_CursorClipped = false;
RECT s_CursorClip = {0, 0, 0, 0};
std::atomic<int> s_MouseTrails{0};

// Swaps the capture window; the loser is told after the lock is released.
HWND ExchangeCapture(HWND window)
{
    std::lock_guard<std::mutex> guard(s_Lock);
    HWND previous = s_Capture;
    s_Capture = window;
    return previous;
}

bool ClientOrigin(HWND window, POINT& origin)
{
    RECT rect;
    if (!GetWindowRect(window, &rect))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    origin.x = rect.left;
    origin.y = rect.top;
    return true;
}
}

HWND SetCapture(HWND window)
{
    HWND previous = ExchangeCapture(window);
    if (previous != nullptr && previous != window && IsWindow(previous))
        SendMessage(previous, WM_CAPTURECHANGED, 0, LPARAM(window));
    return previous;
}

BOOL ReleaseCapture()
{
    HWND previous = ExchangeCapture(nullptr);
    if (previous != nullptr && IsWindow(previous))
        SendMessage(previous, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture()
{
    std::lock_guard<std::mutex> guard(s_Lock);
    return s_Capture;
}

BOOL ClientToScreen(HWND window, POINT* point)
{
    POINT origin;
    if (point == nullptr || !ClientOrigin(window, origin))
        return FALSE;
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point)
{
    POINT origin;
    if (point == nullptr || !ClientOrigin(window, origin))
        return FALSE;
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

BOOL GetCursorPos(POINT* point)
{
    if (point == nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(s_Lock);
    *point = s_Cursor;
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    std::lock_guard<std::mutex> guard(s_Lock);
    s_Cursor.x = x;
    s_Cursor.y = y;
    return TRUE;
}

int ShowCursor(BOOL show)
{
    int count = 0;
    bool wasShown = false;
    {
        std::lock_guard<std::mutex> guard(s_Lock);
        wasShown = s_CursorCount >= 0;
        s_CursorCount += show ? 1 : -1;
        count = s_CursorCount;
    }
    if (wasShown != (count >= 0))
        GetWin32Backend().ShowNativeCursor(count >= 0);
    return count;
}

BOOL ClipCursor(const RECT* rect)
{
    std::lock_guard<std::mutex> guard(s_Lock);
    s_CursorClipped = rect != nullptr;
    if (rect == nullptr)
        return TRUE;
    s_CursorClip = *rect;
    s_Cursor.x = std::max(LONG(rect->left), std::min(LONG(s_Cursor.x), LONG(rect->right)));
    s_Cursor.y = std::max(LONG(rect->top), std::min(LONG(s_Cursor.y), LONG(rect->bottom)));
    return TRUE;
}

BOOL GetClipCursor(RECT* rect)
{
    if (rect == nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> guard(s_Lock);
        if (s_CursorClipped)
        {
            *rect = s_CursorClip;
            return TRUE;
        }
    }
    *rect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return TRUE;
}

BOOL SystemParametersInfoW(UINT action, UINT uiParam, void* pvParam, UINT)
{
    if (action == SPI_GETMOUSETRAILS && pvParam != nullptr)
    {
        *static_cast<int*>(pvParam) = s_MouseTrails.load();
        return TRUE;
    }
    if (action == SPI_SETMOUSETRAILS)
    {
        s_MouseTrails.store(int(uiParam));
        return TRUE;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

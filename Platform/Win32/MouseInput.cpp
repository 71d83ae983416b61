#include "Platform/Win32/MouseInput.h"
#include <atomic>
#include <mutex>
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Window.h"

namespace
{
std::mutex s_Lock;
HWND s_Capture = nullptr;
POINT s_Cursor = {0, 0};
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

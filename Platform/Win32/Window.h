#pragma once
// Window classes and windows of the platform stand-in. A window belongs to the thread that
// created it: its messages go to that thread's queue. Active and focus windows are per thread.
#include "Platform/Win32/WindowMessages.h"

struct WNDCLASSEXW
{
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra; // bytes of window memory, addressed by GetWindowLongPtrW with indexes 0, 8, ...
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    const WCHAR* lpszMenuName;
    const WCHAR* lpszClassName;
    HICON hIconSm;
};

// lParam of WM_CREATE.
struct CREATESTRUCTW
{
    void* lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy, cx, y, x;
    LONG style;
    const WCHAR* lpszName;
    const WCHAR* lpszClass;
    DWORD dwExStyle;
};

// 0 with ERROR_CLASS_ALREADY_EXISTS when the name (compared without case) is taken.
ATOM RegisterClassExW(const WNDCLASSEXW* windowClass);
// FALSE with ERROR_CLASS_DOES_NOT_EXIST, or ERROR_CLASS_HAS_WINDOWS while windows of it exist.
BOOL UnregisterClassW(const WCHAR* className, HINSTANCE instance);
// Sends WM_CREATE (CREATESTRUCTW in lParam); a result of -1 destroys the window and gives null.
// CW_USEDEFAULT places the window at 0,0 and sizes it 640 x 480. Created hidden unless WS_VISIBLE.
HWND CreateWindowExW(DWORD exStyle, const WCHAR* className, const WCHAR* title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
// Deactivates the window, sends WM_DESTROY, drops its posted messages and frees it.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
// Shows (SW_SHOW, SW_SHOWNORMAL, SW_RESTORE, SW_SHOWDEFAULT, SW_SHOWMAXIMIZED also activate) or
// hides; returns whether it was visible before.
BOOL ShowWindow(HWND window, int command);
BOOL IsWindowVisible(HWND window);
// Sends WM_KILLFOCUS to the old and WM_SETFOCUS to the new focus window; activates the new
// window first when it is not active. Returns the previous focus window.
HWND SetFocus(HWND window);
HWND GetFocus();
// Sends WM_ACTIVATE (WA_INACTIVE) to the active window, takes focus away from it, then sends
// WM_ACTIVATE (WA_ACTIVE) to the new one, whose default handling gives it the focus.
HWND SetActiveWindow(HWND window);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND window);
HWND GetForegroundWindow();
LONG_PTR GetWindowLongPtrW(HWND window, int index);
// Returns the previous value; 0 with ERROR_INVALID_INDEX for an index outside the window memory.
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
BOOL SetWindowTextW(HWND window, const WCHAR* title);
// Characters copied (without the terminator), at most capacity - 1.
int GetWindowTextW(HWND window, WCHAR* buffer, int capacity);
// Windows have no non-client area here: the client rectangle is the window's size. The desktop
// window (GetDesktopWindow) answers with the stand-in's screen: the desktop display mode at 0,0.
BOOL GetClientRect(HWND window, RECT* rect);
// Screen coordinates; a child (WS_CHILD) sits at its rectangle inside the parent's client area.
BOOL GetWindowRect(HWND window, RECT* rect);
// A child's parent or a top-level window's owner; null for none.
HWND GetParent(HWND window);
enum : UINT { GA_PARENT = 1, GA_ROOT = 2, GA_ROOTOWNER = 3 };
// GA_ROOT: the top-level window above a child; GA_ROOTOWNER: the end of the parent and owner chain.
HWND GetAncestor(HWND window, UINT flags);
// Returns whether the window was disabled before. A disabled window gets no mouse or key input
// from the dialog manager.
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
// A child's control ID (given as the menu argument when it was created); 0 for top-level windows.
int GetDlgCtrlID(HWND window);
// Converts points between two windows' client coordinates (null: the screen). The low word of
// the result is the horizontal offset, the high word the vertical one; 0 for a bad window.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
// Moves and sizes the window; a changed size sends WM_SIZE (SIZE_RESTORED, width, height).
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL ValidateRect(HWND window, const RECT* rect);
// WM_CLOSE destroys the window; an activating WM_ACTIVATE sets the focus; WM_ERASEBKGND gives 1;
// everything else 0.
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

#pragma once
// The per-thread message queue. Posted messages arrive in the order they were posted;
// WM_QUIT comes once the posted messages ahead of it are taken, whatever the filter. Messages sent from another
// thread run on the owner thread inside its PeekMessage/GetMessage/SendMessage calls.
#include "Platform/Win32/Win32Types.h"

// Posts to the queue of the window's thread (null: the calling thread's queue). FALSE for a
// window that does not exist.
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Runs the window procedure and returns its result: directly on the window's own thread,
// otherwise on the owner thread while the caller waits. 0 for a window that does not exist.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Takes (PM_REMOVE) or looks at (PM_NOREMOVE) the first message for the window (null: any)
// whose number lies in [minMessage, maxMessage] (0, 0: any). FALSE when there is none.
BOOL PeekMessage(MSG* message, HWND window, UINT minMessage, UINT maxMessage, UINT removeFlags);
// Waits for a message; 0 for WM_QUIT, 1 otherwise.
BOOL GetMessage(MSG* message, HWND window, UINT minMessage, UINT maxMessage);
// The window procedure's result for the message; 0 when it has no (living) window.
LRESULT DispatchMessage(const MSG* message);
// Characters come from the back end's text input as WM_CHAR; this posts nothing and returns FALSE.
BOOL TranslateMessage(const MSG* message);
// WM_QUIT with the exit code, delivered after the messages already posted.
void PostQuitMessage(int exitCode);

// Waits until the calling thread's queue holds a posted or sent message or WM_QUIT (native
// events are pumped while waiting), or until timeoutMs (INFINITE: no limit). Only the queue
// is waited on here: count must be 0 (WAIT_FAILED otherwise). WAIT_OBJECT_0 + count when input
// is there, WAIT_TIMEOUT otherwise. The wake mask is taken as QS_ALLINPUT.
enum : DWORD { QS_ALLINPUT = 0x04FF };
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMs, DWORD wakeMask);
// Stands in for the user in tests: while installed, MsgWaitForMultipleObjects calls it on the
// waiting thread instead of waiting when no input is queued (it may post input, read windows or
// end dialogs) and then returns. Null removes it.
typedef void (*MessageWaitDriver)(void* user);
void SetMessageWaitDriver(MessageWaitDriver driver, void* user);
bool HasMessageWaitDriver();

inline BOOL PeekMessageA(MSG* m, HWND w, UINT lo, UINT hi, UINT flags) { return PeekMessage(m, w, lo, hi, flags); }
inline BOOL GetMessageA(MSG* m, HWND w, UINT lo, UINT hi) { return GetMessage(m, w, lo, hi); }
inline LRESULT DispatchMessageA(const MSG* m) { return DispatchMessage(m); }
inline LRESULT SendMessageW(HWND w, UINT m, WPARAM wp, LPARAM lp) { return SendMessage(w, m, wp, lp); }

#pragma once
// Error reporting of the platform layer: the details text collected before a fatal error,
// the "Error" dialog and the fatal exit, the texts of system error codes, and window-class
// registration with the module's resources.
#include "Platform/Win32/Win32Types.h"
#include "Runtime/Utilities/EngineString.h"

// Formats (at most 2047 bytes; longer output is cut), logs it as "%s\n" and appends it to the
// details text, after "\r\n" when the text is not empty. Main thread.
void AppendErrorDetails(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The details collected so far.
EngineString GetErrorDetails();
// Drops the details (a failure that was recovered from; tests).
void ClearErrorDetails();
// Ends the process with exit code 1. First writes "Error: " with the message and the details to
// the process's standard error (and to the log when one is open); unless dialogs are
// suppressed, also shows them in a message box when a display is there.
[[noreturn]] void ShowFatalErrorAndExit(const char* message);
// Shows a message box and waits until it is dismissed: on the window system in use, else on one
// the environment names. False (nothing shown) without a display.
bool ShowMessageBoxOnDisplay(const EngineString& text, const EngineString& caption, UINT flags);
// The text of the message box: the message, then "Details:" and the details when there are any.
EngineString FormatErrorDialogText(const char* message, const EngineString& details);
// The system's text for an error code; "Unknown error [code]" when it has none.
EngineString ErrorCodeToMessage(DWORD code);

// Registers the class with the module instance, its icon 103 and the arrow cursor; on failure
// prints "Failed to register window class %s: %s\n" and returns 0.
ATOM RegisterWindowClass(const WCHAR* className, WNDPROC windowProc, UINT classStyle);
void UnregisterWindowClass(const WCHAR* className);

void SetInstanceHandle(HINSTANCE instance);
HINSTANCE GetInstanceHandle();
// Set from the command line ("silent-crashes", "no-dialogs").
void SetDialogsSuppressed(bool suppressed);
bool AreDialogsSuppressed();

#include "PlatformDependent/Win/WinUtils.h"
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include "Platform/Win32/Win32Backend.h"
#include "Platform/Win32/Window.h"
#include "PlatformDependent/Win/PathUnicodeConversion.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
std::atomic<bool> g_DialogsSuppressed{false};
std::atomic<HINSTANCE> g_Instance{nullptr};

Mutex& DetailsLock()
{
    static Mutex* lock = new Mutex();
    return *lock;
}

EngineString& Details()
{
    // Never destroyed: a fatal error may be raised from exit handlers.
    static EngineString* details = new EngineString();
    return *details;
}

void ShowErrorMessageBox(const EngineString& text) { ShowMessageBoxOnDisplay(text, "Error", MB_OK | MB_ICONERROR); }
}

bool ShowMessageBoxOnDisplay(const EngineString& text, const EngineString& caption, UINT flags)
{
    // The back end in use when it has a display, else a short-lived SDL back end when the
    // environment names a display.
    Win32Backend& current = GetWin32Backend();
    if (current.HasDisplay())
    {
        current.ShowMessageBox(text, caption, flags);
        return true;
    }
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
        return false;
    bool shown = false;
    if (Win32Backend* sdl = CreateSDLBackend())
    {
        if (sdl->HasDisplay())
        {
            sdl->ShowMessageBox(text, caption, flags);
            shown = true;
        }
        DestroySDLBackend(sdl);
    }
    return shown;
}

void AppendErrorDetails(const char* format, ...)
{
    char buffer[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    // Before the log file is open the log is standard output; the details reach standard error
    // with the fatal message, so they are not printed twice.
    if (IsLogFileOpen())
        LogPrintf("%s\n", buffer);
    Mutex::AutoLock guard(DetailsLock());
    if (!Details().empty())
        Details() += "\r\n";
    Details() += buffer;
}

EngineString GetErrorDetails()
{
    Mutex::AutoLock guard(DetailsLock());
    return Details();
}

void ClearErrorDetails()
{
    Mutex::AutoLock guard(DetailsLock());
    Details().clear();
}

EngineString FormatErrorDialogText(const char* message, const EngineString& details)
{
    EngineString text = message != nullptr ? message : "";
    if (!details.empty())
    {
        text += "\r\n\r\nDetails:\r\n";
        text += details;
    }
    return text;
}

void ShowFatalErrorAndExit(const char* message)
{
    // Suppressed dialogs mean no message box, not no message: the text always reaches the
    // standard error the player was started with, and the log when one is open.
    const EngineString text = FormatErrorDialogText(message, GetErrorDetails());
    // The dialog keeps its text's line ends; a line printed to a terminal or a log has plain ones.
    EngineString line = "Error: ";
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            line += text[i];
    line += "\n";
    WriteToStartupStandardError(line.c_str());
    if (IsLogFileOpen())
        LogPrintf("%s", line.c_str());
    if (!AreDialogsSuppressed())
        ShowErrorMessageBox(text);
    // The process ends here as the platform's exit does: streams flushed, no destructors and
    // no exit handlers (other threads may still hold locks they need).
    std::fflush(nullptr);
    _exit(1);
}

EngineString ErrorCodeToMessage(DWORD code)
{
    if (const char* text = GetSystemErrorText(code))
        return text;
    char buffer[100];
    std::snprintf(buffer, sizeof(buffer), "Unknown error [%i]", int(code));
    return buffer;
}

ATOM RegisterWindowClass(const WCHAR* className, WNDPROC windowProc, UINT classStyle)
{
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = classStyle;
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = GetInstanceHandle();
    windowClass.lpszClassName = className;
    // Icon resource 103 and the arrow cursor have no counterpart in the stand-in's classes.
    const ATOM atom = RegisterClassExW(&windowClass);
    if (atom == 0)
    {
        const EngineString name = className != nullptr ? ConvertWideToUTF8(className) : EngineString();
        LogPrintf("Failed to register window class %s: %s\n", name.c_str(), ErrorCodeToMessage(GetLastError()).c_str());
    }
    return atom;
}

void UnregisterWindowClass(const WCHAR* className) { UnregisterClassW(className, GetInstanceHandle()); }

void SetInstanceHandle(HINSTANCE instance) { g_Instance.store(instance); }

HINSTANCE GetInstanceHandle() { return g_Instance.load(); }

void SetDialogsSuppressed(bool suppressed) { g_DialogsSuppressed.store(suppressed); }

bool AreDialogsSuppressed() { return g_DialogsSuppressed.load(); }

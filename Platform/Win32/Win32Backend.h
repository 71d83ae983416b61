#pragma once
// What backs the stand-in's windows: the headless back end (no native window; tests post
// messages and read state) or SDL2 (real windows; native events become window messages).
#include "Platform/Win32/DisplaySettings.h"
#include "Platform/Win32/Win32Types.h"
#include "Runtime/Utilities/EngineString.h"

struct Win32Cursor;

class Win32Backend
{
public:
    virtual ~Win32Backend() {}
    // Called with the window's rectangle and title (UTF-8); false refuses the window.
    virtual bool CreateNativeWindow(HWND window, const EngineString& title, DWORD style, const RECT& rect) = 0;
    virtual void DestroyNativeWindow(HWND window) = 0;
    virtual void ShowNativeWindow(HWND window, bool visible) = 0;
    virtual void SetNativeWindowTitle(HWND window, const EngineString& title) = 0;
    virtual void SetNativeWindowRect(HWND window, const RECT& rect) = 0;
    // Turns pending native events into window messages; called by PeekMessage/GetMessage.
    virtual void PumpEvents() = 0;
    // True when native events can arrive (GetMessage then polls them while it waits).
    virtual bool HasNativeEvents() const = 0;
    // A modal message box; IDOK when closed. The headless back end shows nothing.
    virtual int ShowMessageBox(const EngineString& text, const EngineString& caption, UINT flags) = 0;
    // True when a display is there to show windows and message boxes on.
    virtual bool HasDisplay() const = 0;
    // The text clipboard (UTF-8); an empty text clears it.
    virtual void SetClipboardText(const EngineString& text) = 0;
    virtual EngineString GetClipboardText() = 0;
    virtual bool HasClipboardText() = 0;
    // The window's native X window (0 when it has none); its OpenGL contexts draw into it.
    virtual unsigned long GetNativeX11Window(HWND) { return 0; }
    // The primary display's modes and its desktop mode (false: unknown; the stand-in then
    // answers with a 1024 x 768, 32-bit, 60 Hz desktop and no further modes).
    virtual int GetDisplayModeCount() { return 0; }
    virtual bool GetDisplayMode(int, Win32DisplayMode&) { return false; }
    virtual bool GetDesktopDisplayMode(Win32DisplayMode&) { return false; }
    // The system cursor over the back end's windows.
    virtual void ShowNativeCursor(bool) {}
    // Native cursors: made for a new cursor record (into its native field), freed before the
    // record goes, and set over the back end's windows (null: a hidden cursor; the arrow record:
    // the system arrow). Called on the thread that owns the windows.
    virtual void CreateNativeCursor(Win32Cursor&) {}
    virtual void DestroyNativeCursor(Win32Cursor&) {}
    virtual void SetNativeCursor(const Win32Cursor*) {}
    // Text input (and the input method's composition) for the window on or off.
    virtual void SetNativeTextInput(HWND, bool) {}
    // Shows a drawing of the window's client area (0xAARRGGBB, top row first): the layer's own
    // dialogs. Back ends without a display ignore it.
    virtual void PresentNativeWindowPixels(HWND, const uint32_t*, int, int) {}
};

// The back end in use (headless until another is set). Set it before creating windows; the
// caller keeps ownership; null restores the headless one.
void SetWin32Backend(Win32Backend* backend);
Win32Backend& GetWin32Backend();
// The SDL2 back end, or null when SDL's video cannot start (no display and no usable driver).
Win32Backend* CreateSDLBackend();
// Why the last CreateSDLBackend gave null (SDL's own text).
const char* SDLBackendStartError();
void DestroySDLBackend(Win32Backend* backend);

/*
 * Provides the window backend used when no other is installed: window calls do nothing and report
 * success, and the clipboard is a string in memory. GetWin32Backend returns the installed backend
 * or this one, so callers need no null check.
 */
#include "Platform/Win32/Win32Backend.h"
#include "Platform/Win32/RawInputDevices.h"
#include "Platform/Win32/WindowMessages.h"
#include <atomic>
#include <mutex>

namespace
{
// No native windows: state lives in the window records only, messages come from posts.
class HeadlessBackend : public Win32Backend
{
public:
    bool CreateNativeWindow(HWND, const EngineString&, DWORD, const RECT&) override { return true; }
    void DestroyNativeWindow(HWND) override {}
    void ShowNativeWindow(HWND, bool) override {}
    void SetNativeWindowTitle(HWND, const EngineString&) override {}
    void SetNativeWindowRect(HWND, const RECT&) override {}
    // Joysticks still arrive and leave (when SDL's joysticks are in use).
    void PumpEvents() override { PumpSDLJoystickEvents(); }
    bool HasNativeEvents() const override { return false; }
    // Answers at once with IDOK, so code waiting for a user's choice goes on.
    int ShowMessageBox(const EngineString&, const EngineString&, UINT) override { return IDOK; }
    bool HasDisplay() const override { return false; }
    void SetClipboardText(const EngineString& text) override
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Clipboard = text;
    }
    EngineString GetClipboardText() override
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        return m_Clipboard;
    }
    bool HasClipboardText() override
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        return !m_Clipboard.empty();
    }

private:
    // Guards the clipboard text, which may be set and read from different threads.
    std::mutex m_Lock;
    EngineString m_Clipboard;
};

HeadlessBackend g_Headless;
// Not owned: an installed backend must outlive its use, and storing null brings the headless one
// back.
std::atomic<Win32Backend*> g_Backend{nullptr};
}

void SetWin32Backend(Win32Backend* backend) { g_Backend.store(backend); }

Win32Backend& GetWin32Backend()
{
    Win32Backend* backend = g_Backend.load();
    return backend != nullptr ? *backend : g_Headless;
}

#pragma once
// The player's screen manager: the base's state bound to the player window and to the display
// modes. Resolution switches go through the graphics device's kind: the OpenGL device switches
// the display and rebuilds the window's context, the OpenGL ES devices only size the window, the
// null device leaves the display alone. A failed switch is fatal. Each switch is remembered in
// PlayerPrefs, so the next start opens with it. Main thread only.
#include "Platform/Win32/Win32Types.h"
#include "PlatformDependent/Win/DisplayModesWin.h"
#include "Runtime/Misc/ScreenManager.h"

class ScreenManagerWin : public ScreenManager
{
public:
    ScreenManagerWin();
    // Restores the desktop display mode.
    ~ScreenManagerWin() override;

    // Binds the window (its client size becomes the current size), or with none restores the
    // desktop display mode. Always true.
    bool SetWindow(HWND window);
    HWND GetWindow() const { return m_DisplayModes.GetWindow(); }
    // The window's new client size, from the window procedure; ignored while a switch (which
    // placed the window) is in progress.
    void OnWindowResized(int width, int height);
    // The stored (or the player settings') resolution and mode, switched to at start-up.
    bool ApplyStartupResolution();
    // Frees the cursor's clip rectangle and shows the cursor (quit, crash).
    void ReleaseCursor();

    bool SetResolutionImmediate(int width, int height, bool fullscreen, int refreshRate) override;
    Resolutions GetResolutions() const override;
    Resolution GetCurrentResolution() const override;
    bool GetShowCursor() const override { return m_ShowCursorRequest; }
    // Visible as asked; in a window also whenever the mouse is outside it.
    void SetShowCursor(bool show) override;
    bool GetLockCursor() const override { return m_CursorLocked; }
    // Only while cursor lock is allowed: the cursor is held hidden at the window's centre.
    void SetLockCursor(bool lock) override;
    bool HasFocus() const override;
    int GetWidth() const override { return m_DisplayModes.GetCurrentWidth(); }
    int GetHeight() const override { return m_DisplayModes.GetCurrentHeight(); }
    bool IsFullscreen() const override { return m_DisplayModes.IsFullscreen(); }

    DisplayModesWin& GetDisplayModes() { return m_DisplayModes; }
    const DisplayModesWin& GetDisplayModes() const { return m_DisplayModes; }

private:
    // Tells the device and remembers the size and mode in PlayerPrefs.
    // The four back-buffer values go to the frame statistics (-1 keeps the stored one).
    void StoreResolution(int width, int height, bool fullscreen, int backBufferBPP, int frontBufferBPP, int depthBPP,
                         int antiAliasing);

    mutable DisplayModesWin m_DisplayModes;
    bool m_ShowCursorRequest = true;
    bool m_CursorShown = true; // mirrors the last ShowCursor call
    bool m_CursorLocked = false;
    bool m_Switching = false;
};

// The singleton, created during engine start-up and deleted during clean-up.
void CreateScreenManager();
void ReleaseScreenManager();
ScreenManagerWin* GetScreenManagerWinPtr();

// Installs the screen manager in the engine's, the shell's, the player loop's and the input
// layer's services.
void InstallScreenManagerServices();

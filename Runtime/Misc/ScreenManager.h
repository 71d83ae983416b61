#pragma once
// The process-wide owner of the player's screen state: resolution and full-screen mode, the
// pending requests of scripts (applied at the end of the frame by Update), cursor visibility
// and lock, focus, orientation and auto-rotation flags. This base keeps the platform-neutral
// state and request logic; the platform's screen manager binds it to a window and a display.
// Main thread only.
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"

class ScreenManager
{
public:
    struct Resolution
    {
        int width, height, refreshRate;
    };
    typedef std::vector<Resolution, stl_allocator<Resolution, kMemDefaultId>> Resolutions;

    enum AutorotationFlags
    {
        kAutorotateToPortrait = 1,
        kAutorotateToPortraitUpsideDown = 2,
        kAutorotateToLandscapeLeft = 4,
        kAutorotateToLandscapeRight = 8,
    };

    ScreenManager() = default;
    virtual ~ScreenManager() = default;
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;

    // End of every frame: a pending resolution first, then a pending full-screen toggle.
    virtual void Update();
    // Switches now; false when it could not (the base cannot).
    virtual bool SetResolutionImmediate(int width, int height, bool fullscreen, int refreshRate);
    virtual Resolutions GetResolutions() const { return Resolutions(); }
    virtual Resolution GetCurrentResolution() const { return {GetWidth(), GetHeight(), 0}; }
    virtual bool GetShowCursor() const { return true; }
    virtual void SetShowCursor(bool) {}
    virtual bool GetLockCursor() const { return false; }
    virtual void SetLockCursor(bool) {}
    virtual int GetSleepTimeout() const { return -1; }
    virtual void SetSleepTimeout(int) {}
    virtual bool HasFocus() const { return true; }
    virtual bool GetMouseInsideWindow() const { return m_MouseInsideWindow; }
    // Stores it and re-evaluates the cursor's visibility.
    virtual void SetMouseInsideWindow(bool inside);
    virtual int GetWidth() const { return m_Width; }
    virtual int GetHeight() const { return m_Height; }
    virtual int GetRequestedWidth() const { return m_RequestedWidth; }
    virtual int GetRequestedHeight() const { return m_RequestedHeight; }
    virtual float GetDPI() const { return 0.0F; }
    virtual bool IsFullscreen() const { return m_IsFullscreen; }
    virtual int GetScreenOrientation() const { return m_ScreenOrientation; }
    virtual void SetScreenOrientation(int orientation) { m_ScreenOrientation = orientation; }
    virtual void SetBaseSize(int width, int height);

    // Script requests (Screen.SetResolution, Screen.fullScreen); applied by the next Update.
    void RequestResolution(int width, int height, bool fullscreen, int refreshRate);
    void RequestSetFullscreen(bool fullscreen);
    // Nothing when already in that state; otherwise a switch at the current size.
    void SetIsFullscreen(bool fullscreen);
    // Disallowing also unlocks the cursor.
    void SetAllowCursorLock(bool allow);
    bool GetAllowCursorLock() const { return m_AllowCursorLock; }
    void SetAutorotationFlag(int flag, bool enabled);
    bool GetAutorotationFlag(int flag) const { return (m_AutorotationFlags & flag) != 0; }
    void RequestOrientation(int orientation) { m_RequestedOrientation = orientation; }
    int GetRequestedOrientation() const { return m_RequestedOrientation; }

protected:
    void SetBaseFullscreen(bool fullscreen) { m_IsFullscreen = fullscreen; }

private:
    int m_RequestedWidth = -1;
    int m_RequestedHeight = -1;
    int m_RequestedFullscreenToggle = -1; // -1 none, else 0 or 1
    int m_RequestedRefreshRate = -1;
    bool m_RequestedFullscreen = false;
    bool m_AllowCursorLock = true;
    bool m_MouseInsideWindow = false;
    bool m_IsFullscreen = false;
    int m_Width = 0, m_Height = 0;
    int m_AutorotationFlags = 0;
    int m_ScreenOrientation = 1;
    int m_RequestedOrientation = 0;
};

// The singleton (null before it is created and after it is released). The platform's screen
// manager creates it during engine start-up and releases it during clean-up.
ScreenManager* GetScreenManagerPtr();
ScreenManager& GetScreenManager();
void SetScreenManager(ScreenManager* manager);

// The index of the resolution with the smallest |width difference| + |height difference|, the
// earlier one on a tie; -1 for an empty list.
int FindClosestResolution(const ScreenManager::Resolutions& resolutions, int width, int height);

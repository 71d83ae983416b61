#pragma once
// The display-mode half of the screen manager: the resolutions the display offers (listed once,
// while a graphics device exists), the listed resolution that best matches a request, the
// display switch with its fallback to lower resolutions and finally to a window, and the player
// window's style, size and position. Main thread only.
#include <vector>
#include "Platform/Win32/DisplaySettings.h"
#include "Platform/Win32/Win32Types.h"
#include "Runtime/Allocator/STLAllocator.h"

class IDirect3D9;

class DisplayModesWin
{
public:
    struct RefreshRate
    {
        int rate;          // Hz; 0 when the display gives none or its default
        int bitsPerPixel;
    };
    struct Resolution
    {
        int width, height;
        std::vector<RefreshRate, stl_allocator<RefreshRate, kMemDefaultId>> refreshRates;
    };
    typedef std::vector<Resolution, stl_allocator<Resolution, kMemDefaultId>> ResolutionList;

    // Reads the virtual screen and the current display mode as the desktop.
    DisplayModesWin();
    // Restores the desktop display mode when this object changed it to a full-screen one.
    ~DisplayModesWin();
    DisplayModesWin(const DisplayModesWin&) = delete;
    DisplayModesWin& operator=(const DisplayModesWin&) = delete;

    // Stores the window and reads its client size as the current size (and the virtual screen again).
    void SetWindow(HWND window);
    HWND GetWindow() const { return m_Window; }
    void SetCurrentSize(int width, int height);

    // Builds the list once; nothing while no graphics device exists.
    void EnumerateDisplayModes();
    const ResolutionList& GetResolutionList() const { return m_Resolutions; }
    // The index of the best listed resolution for the request; -1 for an empty list.
    int FindBestResolution(int width, int height, bool fullscreen) const;
    // The listed rate nearest to wanted (0: the desktop's) among the rates the entry offers at
    // every colour depth it has; the lower one on a tie; 0 when none qualifies.
    int GetBestRefreshRate(int index, int wanted) const;

    // Switches the display for the OpenGL device: the best listed mode and then lower ones, then
    // the list once more as a window; false (with the attempts in the error details) when every
    // mode failed. A window is clamped to the virtual screen.
    bool SetResolutionGL(int width, int height, bool fullscreen, int preferredRefreshRate);
    // Switches the Direct3D 9 device: the best listed mode and then lower ones, then one windowed
    // attempt; false (with the attempts in the error details) when every one failed. The four
    // outputs are the device's back-buffer, front-buffer and depth bytes per pixel and its samples.
    bool SetResolutionD3D9(int width, int height, bool fullscreen, int preferredRefreshRate, int& outBackBufferBPP,
                           int& outFrontBufferBPP, int& outDepthBPP, int& outAntiAliasing);
    // The same for the Direct3D 11 device, whose swap chain takes the window as styled and placed
    // before the first attempt.
    bool SetResolutionD3D11(int width, int height, bool fullscreen, int preferredRefreshRate, int& outBackBufferBPP,
                            int& outFrontBufferBPP, int& outDepthBPP, int& outAntiAliasing);
    // Sizes and places the window without a display change (the OpenGL ES devices); true.
    bool SetWindowedResolution(int width, int height);
    // Back to the desktop mode when this object holds a changed full-screen mode.
    void RestoreDesktopDisplayMode();
    // Flags: 4 sets the style; 1 places the window (in full screen only with 2 as well).
    void ApplyWindowMode(bool fullscreen, int width, int height, int flags);
    void SetWindowStyle(bool fullscreen);
    // Centres the window on the primary screen (full screen, or when it fits the desktop), else
    // on the virtual screen; top-most in full screen.
    void PlaceWindow(int clientWidth, int clientHeight, bool fullscreen);

    // Full-screen mode of the listed entry with 32 bits per pixel; true when the display took it.
    bool ChangeDisplayModeForIndex(int index, int bitsPerPixel, int preferredRefreshRate);

    int GetCurrentWidth() const { return m_CurrentWidth; }
    int GetCurrentHeight() const { return m_CurrentHeight; }
    int GetCurrentRefreshRate() const { return m_CurrentRefreshRate; }
    bool IsFullscreen() const { return m_Fullscreen; }
    bool IsDisplayChanged() const { return m_DisplayChanged; }
    int GetDesktopWidth() const { return m_DesktopWidth; }
    int GetDesktopHeight() const { return m_DesktopHeight; }
    int GetDesktopRefreshRate() const { return m_DesktopRefreshRate; }

private:
    // The Direct3D 9 and 11 switches: the modes tried in order, the device asked for each.
    bool SwitchDirect3DResolution(bool d3d11, int width, int height, bool fullscreen, int preferredRefreshRate,
                                  int& outBackBufferBPP, int& outFrontBufferBPP, int& outDepthBPP,
                                  int& outAntiAliasing);
    // The index of the entry of that size, appended when new; -1 when the player settings refuse
    // its aspect ratio.
    int FindOrAddResolution(int width, int height);
    void ReadDesktopMode();
    void EnumerateSystemDisplayModes();
    void EnumerateD3D9DisplayModes(IDirect3D9& d3d);
    void ReadVirtualScreen();
    void ClampToVirtualScreen(int& width, int& height) const;

    ResolutionList m_Resolutions;
    bool m_Listed = false;
    HWND m_Window = nullptr;
    DEVMODEA m_DesktopMode;
    int m_DesktopWidth = 0, m_DesktopHeight = 0, m_DesktopRefreshRate = 0;
    int m_VirtualLeft = 0, m_VirtualTop = 0, m_VirtualWidth = 0, m_VirtualHeight = 0;
    int m_CurrentWidth = 0, m_CurrentHeight = 0, m_CurrentRefreshRate = 0;
    bool m_Fullscreen = false;
    bool m_DisplayChanged = false;
};

// The frame style of a player window: WS_OVERLAPPEDWINDOW when the player settings' window is
// resizable, else a caption, a system menu and a minimise box.
DWORD GetWindowedStyle();

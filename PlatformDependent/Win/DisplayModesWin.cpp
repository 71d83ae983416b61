/*
 * Lists the display's modes, picks the one closest to a requested size and switches to it, full
 * screen or in a window. EnumerateDisplayModes fills m_Resolutions once; FindBestResolution and
 * GetBestRefreshRate choose from it. The GL path then changes the display mode itself, while the
 * Direct3D paths leave that to the device, and ApplyWindowMode fits the window to the result. A
 * failed switch steps down the list by index, so its sort order matters. m_Fullscreen and
 * m_DisplayChanged together decide whether the desktop mode must be put back.
 */
#include "PlatformDependent/Win/DisplayModesWin.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include "Platform/Win32/Window.h"
#include "PlatformDependent/Win/WinUtils.h"
#include "PlatformDependent/WinPlayer/PlayerMainWndProc.h"
#include "PlatformDependent/WinPlayer/PlayerWinMain.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/D3D9Utils.h"
#include "Runtime/GfxDevice/d3d11/D3D11Resolution.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// A square size counts as landscape.
bool IsPortrait(int width, int height) { return height > width; }

// A rate given as 0 or 1 is the hardware's default.
int RateOf(DWORD frequency) { return frequency <= 1 ? 0 : int(frequency); }
}

DWORD GetWindowedStyle()
{
    // Read from the settings on each call. The resizable form adds the sizing border and the
    // maximize box to the fixed one.
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings != nullptr && settings->m_ResizableWindow)
        return WS_OVERLAPPEDWINDOW;
    return WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
}

// The desktop mode is read here, ahead of any switch by this object, because
// RestoreDesktopDisplayMode later returns to it. The zeroed structure stays if the read fails.
DisplayModesWin::DisplayModesWin()
{
    std::memset(&m_DesktopMode, 0, sizeof(m_DesktopMode));
    ReadVirtualScreen();
    ReadDesktopMode();
}

void DisplayModesWin::ReadVirtualScreen()
{
    // The virtual screen spans all monitors. Its left or top is negative when a monitor sits to
    // the left of or above the primary one.
    m_VirtualLeft = GetSystemMetrics(SM_XVIRTUALSCREEN);
    m_VirtualTop = GetSystemMetrics(SM_YVIRTUALSCREEN);
    m_VirtualWidth = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    m_VirtualHeight = GetSystemMetrics(SM_CYVIRTUALSCREEN);
}

DisplayModesWin::~DisplayModesWin()
{
    RestoreDesktopDisplayMode();
}

void DisplayModesWin::ReadDesktopMode()
{
    DEVMODEA mode;
    std::memset(&mode, 0, sizeof(mode));
    // The system reads dmSize to learn which version of the structure it may fill, so it is set
    // before the call.
    mode.dmSize = WORD(sizeof(mode));
    // On failure the desktop values read earlier stay in force.
    if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode))
        return;
    m_DesktopMode = mode;
    m_DesktopWidth = int(mode.dmPelsWidth);
    m_DesktopHeight = int(mode.dmPelsHeight);
    m_DesktopRefreshRate = RateOf(mode.dmDisplayFrequency);
}

void DisplayModesWin::SetWindow(HWND window)
{
    m_Window = window;
    // The display's back end may have come up after construction (it does with the first window).
    if (window != nullptr)
        ReadVirtualScreen();
    // A null window, or one whose client area cannot be read, leaves the current size as it was.
    RECT client = {0, 0, 0, 0};
    if (window != nullptr && GetClientRect(window, &client))
        SetCurrentSize(client.right - client.left, client.bottom - client.top);
}

void DisplayModesWin::SetCurrentSize(int width, int height)
{
    m_CurrentWidth = width;
    m_CurrentHeight = height;
}

// Keeps one entry per size and returns its index, or -1 when the player settings rule out the
// aspect ratio. Without settings every size is accepted. The index holds only until
// EnumerateDisplayModes sorts the list.
int DisplayModesWin::FindOrAddResolution(int width, int height)
{
    for (size_t i = 0; i < m_Resolutions.size(); ++i)
        if (m_Resolutions[i].width == width && m_Resolutions[i].height == height)
            return int(i);
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings != nullptr && !settings->IsSupportedAspectRatio(width, height))
        return -1;
    Resolution entry;
    entry.width = width;
    entry.height = height;
    m_Resolutions.push_back(entry);
    return int(m_Resolutions.size() - 1);
}

void DisplayModesWin::EnumerateDisplayModes()
{
    // Without a graphics device m_Listed stays false, so a later call tries again. Once the list
    // is made, it is not read anew.
    if (m_Listed || !IsGfxDevice())
        return;
    IDirect3D9* d3d = GetD3D9Object();
    // Direct3D 9 lists the modes of its own adapter; the other renderers use the system's list.
    if (GetRealGfxDevice().GetRenderer() == kGfxDeviceKindD3D9 && d3d != nullptr)
        EnumerateD3D9DisplayModes(*d3d);
    else
        EnumerateSystemDisplayModes();

    // Landscape sizes come first, then width and height ascend: 800x600, 1280x720, 1280x1024,
    // 600x800. Going down one index therefore usually means a smaller mode, which the fallback
    // loops depend on.
    std::stable_sort(m_Resolutions.begin(), m_Resolutions.end(), [](const Resolution& a, const Resolution& b) {
        const bool portraitA = IsPortrait(a.width, a.height), portraitB = IsPortrait(b.width, b.height);
        if (portraitA != portraitB)
            return !portraitA;
        if (a.width != b.width)
            return a.width < b.width;
        return a.height < b.height;
    });
    LogPrintf("desktop: %ix%i %iHz; virtual: %ix%i at %i,%i\n", m_DesktopWidth, m_DesktopHeight, m_DesktopRefreshRate,
              m_VirtualWidth, m_VirtualHeight, m_VirtualLeft, m_VirtualTop);
    m_Listed = true;
}

void DisplayModesWin::EnumerateSystemDisplayModes()
{
    DEVMODEA mode;
    // The system numbers its modes from 0, and the first index it refuses ends the list.
    for (DWORD index = 0;; ++index)
    {
        std::memset(&mode, 0, sizeof(mode));
        mode.dmSize = WORD(sizeof(mode));
        if (!EnumDisplaySettingsA(nullptr, index, &mode))
            break;
        // Keeps modes from 512 x 384 upward with at least 15 bits per pixel: 640x480 at 16 bits
        // stays, 320x240 goes.
        if (mode.dmPelsWidth <= 511 || mode.dmPelsHeight <= 383 || mode.dmBitsPerPel <= 14)
            continue;
        // CDS_TEST asks whether the mode would work without switching to it.
        if (ChangeDisplaySettingsA(&mode, CDS_TEST) != DISP_CHANGE_SUCCESSFUL)
            continue;
        const int entry = FindOrAddResolution(int(mode.dmPelsWidth), int(mode.dmPelsHeight));
        // One size usually appears many times, once per rate and depth. All these pairs collect in
        // the same entry, where GetBestRefreshRate compares them.
        if (entry >= 0)
            m_Resolutions[size_t(entry)].refreshRates.push_back({RateOf(mode.dmDisplayFrequency), int(mode.dmBitsPerPel)});
    }
    if (m_Resolutions.empty())
    {
        // The screen's own size; its colour depth is the current mode's.
        std::memset(&mode, 0, sizeof(mode));
        mode.dmSize = WORD(sizeof(mode));
        EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode);
        // This entry bypasses the aspect ratio check, so the list is not empty even when the
        // settings exclude every mode.
        Resolution entry;
        entry.width = GetSystemMetrics(SM_CXSCREEN);
        entry.height = GetSystemMetrics(SM_CYSCREEN);
        entry.refreshRates.push_back({0, int(mode.dmBitsPerPel)});
        m_Resolutions.push_back(entry);
    }
    // The listing comes before this object's first own mode change, so the current mode is still
    // the desktop's.
    ReadDesktopMode();

}

void DisplayModesWin::EnumerateD3D9DisplayModes(IDirect3D9& d3d)
{
    const UINT adapter = GetD3D9AdapterIndex();
    static const D3DFORMAT kFormats[] = {D3DFMT_X8R8G8B8, D3DFMT_X1R5G5B5, D3DFMT_R5G6B5, D3DFMT_A2R10G10B10};
    // Direct3D 9 lists modes separately for each format. A size found under several formats is
    // merged into one entry with several depths.
    for (D3DFORMAT format : kFormats)
    {
        const UINT count = d3d.GetAdapterModeCount(adapter, format);
        for (UINT i = 0; i < count; ++i)
        {
            D3DDISPLAYMODE mode;
            if (d3d.EnumAdapterModes(adapter, format, i, &mode) != S_OK || mode.Width <= 511 || mode.Height <= 383)
                continue;
            const int entry = FindOrAddResolution(int(mode.Width), int(mode.Height));
            if (entry >= 0)
                m_Resolutions[size_t(entry)].refreshRates.push_back({int(mode.RefreshRate), GetD3D9FormatBits(mode.Format)});
        }
    }
    // The desktop values now come from the chosen adapter. m_DesktopMode, used for restoring, is
    // not touched.
    D3DDISPLAYMODE desktop;
    if (d3d.GetAdapterDisplayMode(adapter, &desktop) == S_OK)
    {
        m_DesktopWidth = int(desktop.Width);
        m_DesktopHeight = int(desktop.Height);
        m_DesktopRefreshRate = int(desktop.RefreshRate);
        // As in the system listing, the desktop size stands in when no mode was accepted.
        if (m_Resolutions.empty())
        {
            Resolution entry;
            entry.width = m_DesktopWidth;
            entry.height = m_DesktopHeight;
            entry.refreshRates.push_back({m_DesktopRefreshRate, GetD3D9FormatBits(desktop.Format)});
            m_Resolutions.push_back(entry);
        }
    }
}

// Returns the index with the lowest cost, or -1 for an empty list. The cost is the difference in
// width plus that in height, raised for less suitable sizes. On a tie the earlier entry wins,
// because the comparison is strict.
int DisplayModesWin::FindBestResolution(int width, int height, bool fullscreen) const
{
    int best = -1;
    long long bestCost = 0;
    for (size_t i = 0; i < m_Resolutions.size(); ++i)
    {
        const Resolution& entry = m_Resolutions[i];
        // Widened before the subtraction so that extreme requests cannot overflow an int.
        long long cost = std::llabs((long long)width - entry.width) + std::llabs((long long)height - entry.height);
        if (fullscreen)
        {
            // The factor leaves an exact match at cost 0, so a mode larger than the desktop can
            // still win when asked for exactly.
            if (entry.width > m_DesktopWidth || entry.height > m_DesktopHeight)
                cost *= 8;
        }
        else if (entry.width >= m_DesktopWidth || entry.height >= m_DesktopHeight)
            cost += 0x100000;
        if (IsPortrait(entry.width, entry.height))
            cost *= 16;
        if (best < 0 || cost < bestCost)
        {
            best = int(i);
            bestCost = cost;
        }
    }
    return best;
}

// Returns the usable rate closest to the wanted one, or 0 when the index is out of range or no
// rate qualifies. A wanted rate of 0 stands for the desktop's.
int DisplayModesWin::GetBestRefreshRate(int index, int wanted) const
{
    if (index < 0 || size_t(index) >= m_Resolutions.size())
        return 0;
    if (wanted == 0)
        wanted = m_DesktopRefreshRate;
    const auto& rates = m_Resolutions[size_t(index)].refreshRates;
    int best = 0;
    bool found = false;
    for (const RefreshRate& candidate : rates)
    {
        // A rate qualifies when it is offered with every colour depth the entry has.
        bool everyDepth = true;
        for (const RefreshRate& depth : rates)
        {
            // With 60 at 16 and 32 bits but 75 at 32 bits only, 75 drops out, and a request for 75
            // gets 60.
            const bool offered = std::any_of(rates.begin(), rates.end(), [&](const RefreshRate& r) {
                return r.rate == candidate.rate && r.bitsPerPixel == depth.bitsPerPixel;
            });
            everyDepth = everyDepth && offered;
        }
        if (!everyDepth)
            continue;
        const int distance = std::abs(wanted - candidate.rate), bestDistance = std::abs(wanted - best);
        // found lets the first qualifying rate in whatever its distance. Against the initial best
        // of 0, a lone 144 would lose for a wanted 60, since 84 is more than 60. Equal distances
        // go to the lower rate: 65 between 60 and 70 gives 60.
        if (!found || distance < bestDistance || (distance == bestDistance && candidate.rate < best))
        {
            best = candidate.rate;
            found = true;
        }
    }
    return found ? best : 0;
}

// Switches the display to one list entry. The state changes only after the system has accepted the
// mode, so a failed call leaves this object as it was and the caller can try another index.
bool DisplayModesWin::ChangeDisplayModeForIndex(int index, int bitsPerPixel, int preferredRefreshRate)
{
    if (index < 0 || size_t(index) >= m_Resolutions.size())
        return false;
    DEVMODEA mode;
    std::memset(&mode, 0, sizeof(mode));
    mode.dmSize = WORD(sizeof(mode));
    mode.dmPelsWidth = DWORD(m_Resolutions[size_t(index)].width);
    mode.dmPelsHeight = DWORD(m_Resolutions[size_t(index)].height);
    mode.dmBitsPerPel = DWORD(bitsPerPixel);
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    const int rate = GetBestRefreshRate(index, preferredRefreshRate);
    // Without a rate the frequency flag stays off, and the driver picks one.
    if (rate != 0)
    {
        mode.dmDisplayFrequency = DWORD(rate);
        mode.dmFields |= DM_DISPLAYFREQUENCY;
    }
    // CDS_FULLSCREEN makes the change temporary, so it is not saved as the user's desktop setting.
    if (ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) != DISP_CHANGE_SUCCESSFUL)
        return false;
    m_Fullscreen = true;
    // Marks the mode as changed by this object, which makes RestoreDesktopDisplayMode responsible
    // for undoing it.
    m_DisplayChanged = true;
    m_CurrentRefreshRate = rate;
    return true;
}

void DisplayModesWin::ClampToVirtualScreen(int& width, int& height) const
{
    // Each side is cut on its own, so the aspect ratio may change: 1920x1200 becomes 1920x1080 on
    // a 1920x1080 screen.
    width = std::min(width, m_VirtualWidth);
    height = std::min(height, m_VirtualHeight);
}

bool DisplayModesWin::SetResolutionGL(int width, int height, bool fullscreen, int preferredRefreshRate)
{
    EnumerateDisplayModes();
    // The desktop mode must be back before the window is placed, since PlaceWindow centres it by
    // the screen size of that moment.
    if (m_Fullscreen && !fullscreen)
        RestoreDesktopDisplayMode();
    const int best = FindBestResolution(width, height, fullscreen);
    if (fullscreen && best >= 0)
    {
        bool switched = false;
        for (int pass = 0; pass < 2 && !switched; ++pass)
        {
            // Starts at the best match and walks down to index 0 until the display accepts a mode.
            for (int i = best; i >= 0; --i)
            {
                if (ChangeDisplayModeForIndex(i, 32, preferredRefreshRate))
                {
                    // The window has to match the mode that was really set, which may be smaller
                    // than the request.
                    width = m_Resolutions[size_t(i)].width;
                    height = m_Resolutions[size_t(i)].height;
                    switched = true;
                    break;
                }
                AppendErrorDetails("Switching to resolution %dx%d failed, trying lower one", m_Resolutions[size_t(i)].width,
                                   m_Resolutions[size_t(i)].height);
            }
            // The first pass ran out: the second one ends in a window.
            if (!switched && pass == 0)
                fullscreen = false;
        }
        if (!switched)
        {
            // Returns before ApplyWindowMode, so the window and the recorded size stay as they
            // were.
            AppendErrorDetails("All resolution switches have failed");
            return false;
        }
    }
    else if (fullscreen)
    {
        // Nothing is listed (no graphics device yet): a window of the requested size.
        fullscreen = false;
    }
    if (!fullscreen)
    {
        // A window keeps the requested size, cut to the virtual screen. The best list entry
        // matters for full screen only.
        ClampToVirtualScreen(width, height);
        if (!m_DisplayChanged)
            m_CurrentRefreshRate = m_DesktopRefreshRate;
    }
    // 7 sets all three bits of ApplyWindowMode: style the window and place it, in full screen too.
    ApplyWindowMode(fullscreen, width, height, 7);
    return true;
}

bool DisplayModesWin::SetResolutionD3D9(int width, int height, bool fullscreen, int preferredRefreshRate,
                                        int& outBackBufferBPP, int& outFrontBufferBPP, int& outDepthBPP,
                                        int& outAntiAliasing)
{
    return SwitchDirect3DResolution(false, width, height, fullscreen, preferredRefreshRate, outBackBufferBPP,
                                    outFrontBufferBPP, outDepthBPP, outAntiAliasing);
}

bool DisplayModesWin::SetResolutionD3D11(int width, int height, bool fullscreen, int preferredRefreshRate,
                                         int& outBackBufferBPP, int& outFrontBufferBPP, int& outDepthBPP,
                                         int& outAntiAliasing)
{
    return SwitchDirect3DResolution(true, width, height, fullscreen, preferredRefreshRate, outBackBufferBPP,
                                    outFrontBufferBPP, outDepthBPP, outAntiAliasing);
}

// The common path of both Direct3D versions. The device is set up at the best size, then at each
// lower one, and at last once in a window. With best at 2 that makes up to four attempts: entries
// 2, 1 and 0, then a window at entry 0's size. A windowed request gets one attempt.
bool DisplayModesWin::SwitchDirect3DResolution(bool d3d11, int width, int height, bool fullscreen,
                                               int preferredRefreshRate, int& outBackBufferBPP,
                                               int& outFrontBufferBPP, int& outDepthBPP, int& outAntiAliasing)
{
    EnumerateDisplayModes();
    const int best = FindBestResolution(width, height, fullscreen);
    // Read once, so each attempt asks for the same vertical sync and antialiasing.
    const int vSyncCount = GetCurrentVSyncCount(), antiAliasing = GetCurrentAntiAliasing();
    int i = best;
    bool switched = false, triedWindowed = false, windowApplied = false;
    int attemptWidth = width, attemptHeight = height;
    while (!switched)
    {
        int refreshRate = 0;
        if (fullscreen && i >= 0)
        {
            attemptWidth = m_Resolutions[size_t(i)].width;
            attemptHeight = m_Resolutions[size_t(i)].height;
            refreshRate = GetBestRefreshRate(i, preferredRefreshRate);
        }
        else
        {
            // Reached for a windowed request, for an empty list and after the list is used up. The
            // attempt size carries over from the previous round, and the rate stays 0.
            fullscreen = false;
            ClampToVirtualScreen(attemptWidth, attemptHeight);
        }
        if (d3d11)
        {
            // The swap chain takes the window as it is: style and place it once, first.
            if (!windowApplied)
                ApplyWindowMode(fullscreen, attemptWidth, attemptHeight, fullscreen ? 4 : 5);
            windowApplied = true;
            switched = SetupD3D11Resolution(&GetRealGfxDevice(), m_Window, attemptWidth, attemptHeight, refreshRate,
                                            fullscreen, vSyncCount, antiAliasing, outBackBufferBPP, outFrontBufferBPP,
                                            outDepthBPP, outAntiAliasing);
        }
        else
            switched = InitializeOrResetD3D9Device(&GetRealGfxDevice(), m_Window, attemptWidth, attemptHeight,
                                                   refreshRate, fullscreen, vSyncCount, antiAliasing, outBackBufferBPP,
                                                   outFrontBufferBPP, outDepthBPP, outAntiAliasing);
        if (switched)
        {
            m_CurrentRefreshRate = refreshRate;
            break;
        }
        AppendErrorDetails(d3d11 ? "Switching D3D11 to resolution %dx%d failed, trying lower one"
                                 : "Switching to resolution %dx%d failed, trying lower one",
                           attemptWidth, attemptHeight);
        --i;
        // A failed windowed attempt ends the loop, as there is nothing lower to try.
        if (!fullscreen || triedWindowed)
            break;
        if (i < 0)
        {
            // The list is used up: one windowed attempt at the last size.
            fullscreen = false;
            triedWindowed = true;
            i = best;
        }
    }
    if (!switched)
    {
        AppendErrorDetails("All resolution switches have failed");
        // The mode flags, the rate and the recorded size keep their values from before the call.
        return false;
    }
    m_Fullscreen = fullscreen;
    // The device set the mode, not ChangeDisplaySettingsA, so RestoreDesktopDisplayMode must leave
    // the display alone.
    m_DisplayChanged = false;
    // The size the device took (a lower mode after failures).
    if (d3d11)
    {
        // The window was already fitted before the swap chain was set up, so only the size is
        // recorded.
        SetCurrentSize(attemptWidth, attemptHeight);
        return true;
    }
    if (!fullscreen)
        ClampToVirtualScreen(attemptWidth, attemptHeight);
    // For Direct3D 9 the window is fitted after the device has accepted the mode, so a failed
    // switch does not move it.
    ApplyWindowMode(fullscreen, attemptWidth, attemptHeight, 7);
    return true;
}

bool DisplayModesWin::SetWindowedResolution(int width, int height)
{
    // 5 styles and places a window; neither the display mode nor the device is touched here.
    ApplyWindowMode(false, width, height, 5);
    return true;
}

void DisplayModesWin::RestoreDesktopDisplayMode()
{
    // Acts only on a mode set through ChangeDisplayModeForIndex. Both flags are cleared below, so
    // the destructor's call does nothing after an earlier restore.
    if (!m_Fullscreen || !m_DisplayChanged)
        return;
    if (ChangeDisplaySettingsA(nullptr, CDS_TEST) == DISP_CHANGE_SUCCESSFUL)
    {
        // A null mode stands for the one stored in the registry. The second call then returns to
        // the mode read from the desktop, which can differ from the stored one.
        ChangeDisplaySettingsA(nullptr, CDS_RESET);
        ChangeDisplaySettingsA(&m_DesktopMode, CDS_RESET);
    }
    else
        ChangeDisplaySettingsA(nullptr, CDS_RESET);
    m_Fullscreen = false;
    m_DisplayChanged = false;
    m_CurrentRefreshRate = m_DesktopRefreshRate;
}

// Brings the window in line with a mode. In flags, 4 sets the style, 1 places the window and 2
// lets the placing happen in full screen as well. So 4 alone only styles, and 5 places just a
// windowed one.
void DisplayModesWin::ApplyWindowMode(bool fullscreen, int width, int height, int flags)
{
    if (!fullscreen)
        ClampToVirtualScreen(width, height);
    // The style goes first because PlaceWindow works out the frame size from the style the window
    // has then.
    if (flags & 4)
        SetWindowStyle(fullscreen);
    // Non-client rendering of a desktop window manager is left as the system has it here.
    if ((flags & 1) && (fullscreen ? (flags & 2) != 0 : !IsUserResizingWindow()))
        PlaceWindow(width, height, fullscreen);
    // Recorded even when the window was not placed or there is none.
    SetCurrentSize(width, height);
    if (m_Window != nullptr)
        SetForegroundWindow(m_Window);
}

void DisplayModesWin::SetWindowStyle(bool fullscreen)
{
    if (m_Window == nullptr)
        return;
    const DWORD frame = GetWindowedStyle();
    const DWORD old = DWORD(GetWindowLongPtrW(m_Window, GWL_STYLE));
    DWORD style;
    // Both branches first take out the sizing border and the maximize box, so nothing is left over
    // when the resizable setting changes. Other bits, such as visibility, carry over from the old
    // style.
    if (fullscreen || IsPopupWindow())
        style = (old & ~DWORD(WS_THICKFRAME | WS_MAXIMIZEBOX | frame)) | DWORD(WS_POPUP);
    else
        style = frame | (old & ~DWORD(WS_POPUP | WS_THICKFRAME | WS_MAXIMIZEBOX));
    SetWindowLongPtrW(m_Window, GWL_STYLE, LONG_PTR(style));
}

void DisplayModesWin::PlaceWindow(int clientWidth, int clientHeight, bool fullscreen)
{
    if (m_Window == nullptr)
        return;
    // The requested size is the client area, and the frame is added around it. If the frame takes
    // 8 on the sides and bottom and 31 on top, 800x600 becomes 816x639.
    RECT outer = {0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&outer, DWORD(GetWindowLongPtrW(m_Window, GWL_STYLE)), FALSE, 0);
    const int outerWidth = outer.right - outer.left, outerHeight = outer.bottom - outer.top;
    int left, top;
    if (fullscreen || (outerWidth <= m_DesktopWidth && outerHeight <= m_DesktopHeight))
    {
        // On a 1920x1080 screen, 816x639 goes to 552,220.
        left = (GetSystemMetrics(SM_CXSCREEN) - outerWidth) / 2;
        top = (GetSystemMetrics(SM_CYSCREEN) - outerHeight) / 2;
    }
    else
    {
        // A window larger than the desktop is centred over all monitors. With a virtual screen
        // from -1920 and 3840 wide, a width of 2500 gives -1920 + 670 = -1250.
        left = m_VirtualLeft + (m_VirtualWidth - outerWidth) / 2;
        top = m_VirtualTop + (m_VirtualHeight - outerHeight) / 2;
    }
    // HWND_NOTOPMOST is needed on the way back to a window, which would otherwise stay above all
    // others. Activation is left to ApplyWindowMode.
    SetWindowPos(m_Window, fullscreen ? HWND_TOPMOST : HWND_NOTOPMOST, left, top, outerWidth, outerHeight,
                 SWP_NOCOPYBITS | SWP_SHOWWINDOW | SWP_NOACTIVATE);
}

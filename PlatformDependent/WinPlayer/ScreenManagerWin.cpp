#include "PlatformDependent/WinPlayer/ScreenManagerWin.h"
#include "Runtime/Camera/RenderManager.h"
#include "Platform/Win32/MouseInput.h"
#include "Platform/Win32/Window.h"
#include "PlatformDependent/Win/GLContextSetup.h"
#include "PlatformDependent/Win/WinUtils.h"
#include "PlatformDependent/WinPlayer/PlayerPrefs.h"
#include "PlatformDependent/WinPlayer/PlayerShellServices.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/d3d11/D3D11Resolution.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/Input/InputServices.h"
#include "Runtime/Misc/EngineInitializationServices.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kResolutionWidthKey[] = "Screenmanager Resolution Width";
const char kResolutionHeightKey[] = "Screenmanager Resolution Height";
const char kFullscreenKey[] = "Screenmanager Is Fullscreen mode";
// The third OpenGL ES emulation device's kind; the window is only sized, as for the other two.
const int kGLES30DeviceKind = 10;

// Device operations bracketed by the device's thread ownership.
class DeviceOwnership
{
public:
    explicit DeviceOwnership(GfxDevice& device) : m_Device(device) { m_Device.AcquireThreadOwnership(); }
    ~DeviceOwnership() { m_Device.ReleaseThreadOwnership(); }
    DeviceOwnership(const DeviceOwnership&) = delete;
    DeviceOwnership& operator=(const DeviceOwnership&) = delete;

private:
    GfxDevice& m_Device;
};

// Marks a switch in progress for its duration.
class SwitchScope
{
public:
    explicit SwitchScope(bool& flag) : m_Flag(flag), m_Previous(flag) { m_Flag = true; }
    ~SwitchScope() { m_Flag = m_Previous; }
    SwitchScope(const SwitchScope&) = delete;
    SwitchScope& operator=(const SwitchScope&) = delete;

private:
    bool& m_Flag;
    bool m_Previous;
};

[[noreturn]] void FailSwitch(int width, int height, bool fullscreen, int refreshRate,
                             const char* details = "Screen: could not switch resolution (%ix%i fs=%i hz=%i)")
{
    AppendErrorDetails(details, width, height, fullscreen ? 1 : 0, refreshRate);
    ShowFatalErrorAndExit("Couldn't switch to requested monitor resolution");
}
}

ScreenManagerWin::ScreenManagerWin() = default;

ScreenManagerWin::~ScreenManagerWin()
{
    m_DisplayModes.RestoreDesktopDisplayMode();
}

bool ScreenManagerWin::SetWindow(HWND window)
{
    m_DisplayModes.SetWindow(window);
    if (window == nullptr)
        m_DisplayModes.RestoreDesktopDisplayMode();
    return true;
}

bool ScreenManagerWin::SetResolutionImmediate(int width, int height, bool fullscreen, int refreshRate)
{
    // Placing the window sends its new size back through the window procedure; this switch
    // already handles that size.
    SwitchScope scope(m_Switching);
    const bool wasFullscreen = IsFullscreen();
    HWND window = GetWindow();
    // Without a device nothing can be switched: as with the null device.
    const GfxDeviceKind kind = IsGfxDevice() ? GetRealGfxDevice().GetRenderer() : kGfxDeviceKindNull;
    if (IsGfxDevice())
        GetGfxDevice().SetCurrentWindowSize(width, height);
    // The device's back-buffer values; -1 leaves the statistics' stored ones.
    int backBufferBPP = -1, frontBufferBPP = -1, depthBPP = -1, antiAliasing = -1;
    switch (int(kind))
    {
    case kGfxDeviceKindOpenGL:
    {
        bool switched = false;
        {
            DeviceOwnership ownership(GetGfxDevice());
            switched = m_DisplayModes.SetResolutionGL(width, height, fullscreen, refreshRate);
        }
        if (!switched)
            FailSwitch(width, height, fullscreen, refreshRate);
        GetGfxDevice().ReloadResources(GfxDevice::kReloadRenderTextures);
        ReleaseWindowGraphicsContext();
        ActivateMasterGraphicsContext();
        int samples = 0;
        SetGLContextVSyncCount(GetCurrentVSyncCount());
        if (CreateGLContextForWindow(window, GetWidth(), GetHeight(), GetCurrentAntiAliasing(), &samples) == nullptr)
        {
            AppendErrorDetails("Screen: could not setup GL for resolution (%ix%i fs=%i hz=%i window=%i)", width, height,
                               fullscreen ? 1 : 0, refreshRate, int(uintptr_t(window)));
            ShowFatalErrorAndExit("Couldn't setup OpenGL for the requested monitor resolution");
        }
        GetGfxDevice().ReloadResources(GfxDevice::kReloadTextures | GfxDevice::kReloadShaders);
        break;
    }
    case kGfxDeviceKindGLES11:
    case kGfxDeviceKindGLES20:
    case kGLES30DeviceKind:
    {
        DeviceOwnership ownership(GetGfxDevice());
        m_DisplayModes.SetWindowedResolution(width, height);
        break;
    }
    case kGfxDeviceKindNull:
        // The display is left alone; the size asked for is the one the frames report.
        m_DisplayModes.SetCurrentSize(width, height);
        break;
    case kGfxDeviceKindD3D9:
    {
        GetGfxDevice().ReloadResources(GfxDevice::kReloadRenderTextures);
        bool switched = false;
        {
            DeviceOwnership ownership(GetGfxDevice());
            GetRealGfxDevice().ResetDynamicResources();
            switched = m_DisplayModes.SetResolutionD3D9(width, height, fullscreen, refreshRate, backBufferBPP,
                                                        frontBufferBPP, depthBPP, antiAliasing);
        }
        if (!switched)
            FailSwitch(width, height, fullscreen, refreshRate);
        break;
    }
    case kGfxDeviceKindD3D11:
    {
        GetGfxDevice().ReloadResources(GfxDevice::kReloadRenderTextures);
        bool switched = false;
        {
            DeviceOwnership ownership(GetGfxDevice());
            GetRealGfxDevice().ResetDynamicResources();
            switched = m_DisplayModes.SetResolutionD3D11(width, height, fullscreen, refreshRate, backBufferBPP,
                                                         frontBufferBPP, depthBPP, antiAliasing);
        }
        if (!switched)
            FailSwitch(width, height, fullscreen, refreshRate,
                       "Screen: DX11 could not switch resolution (%ix%i fs=%i hz=%i)");
        break;
    }
    default:
        ErrorString("Unknown graphics device?");
        break;
    }

    if (wasFullscreen != IsFullscreen())
    {
        PlayerShellServices& shell = GetPlayerShellServices();
        if (shell.inputSetFullscreen)
            shell.inputSetFullscreen(window, IsFullscreen());
        if (GetFocus() == window)
        {
            if (shell.activateInput)
                shell.activateInput();
        }
        else
            SetFocus(window);
    }
    StoreResolution(GetWidth(), GetHeight(), IsFullscreen(), backBufferBPP, frontBufferBPP, depthBPP, antiAliasing);
    SetShowCursor(m_ShowCursorRequest);
    return true;
}

void ScreenManagerWin::StoreResolution(int width, int height, bool fullscreen, int backBufferBPP,
                                       int frontBufferBPP, int depthBPP, int antiAliasing)
{
    if (IsGfxDevice())
    {
        GfxDevice& device = GetGfxDevice();
        device.InvalidateState();
        device.GetFrameStats().SetScreenParams(width, height, backBufferBPP, frontBufferBPP, depthBPP, antiAliasing);
    }
    // Cameras take their viewport and implicit aspect from the render manager's window.
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetWindowRect(Rectf(0.0f, 0.0f, float(width), float(height)));
    if (IsGfxDevice())
        GetGfxDevice().SetCurrentWindowSize(width, height);
    SetBaseSize(width, height);
    SetBaseFullscreen(fullscreen);
    PlayerPrefs::SetInt(kResolutionWidthKey, width);
    PlayerPrefs::SetInt(kResolutionHeightKey, height);
    PlayerPrefs::SetInt(kFullscreenKey, fullscreen ? 1 : 0);
}

void ScreenManagerWin::OnWindowResized(int width, int height)
{
    // The swap chain follows the window, also while a switch changes it; no display change.
    if (IsGfxDevice() && GetGfxDevice().GetRenderer() == kGfxDeviceKindD3D11)
    {
        GetGfxDevice().SetCurrentWindowSize(width, height);
        {
            DeviceOwnership ownership(GetGfxDevice());
            ResizeD3D11SwapChain(&GetRealGfxDevice(), width, height);
        }
        m_DisplayModes.SetCurrentSize(width, height);
        StoreResolution(width, height, IsFullscreen(), -1, -1, -1, -1);
        return;
    }
    if (m_Switching)
        return;
    SetResolutionImmediate(width, height, IsFullscreen(), m_DisplayModes.GetCurrentRefreshRate());
}

bool ScreenManagerWin::ApplyStartupResolution()
{
    // The configuration step may have stored another quality level.
    if (QualitySettings* quality = GetQualitySettingsPtr())
        quality->AwakeFromLoad(kDefaultAwakeFromLoad);
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    const bool defaultFullscreen = settings != nullptr && settings->m_DefaultIsFullScreen;
    const int defaultWidth = settings != nullptr ? settings->m_DefaultScreenWidth : 1024;
    const int defaultHeight = settings != nullptr ? settings->m_DefaultScreenHeight : 768;
    const int fullscreen = PlayerPrefs::GetInt(kFullscreenKey, defaultFullscreen ? 1 : 0);
    const int height = PlayerPrefs::GetInt(kResolutionHeightKey, defaultHeight);
    const int width = PlayerPrefs::GetInt(kResolutionWidthKey, defaultWidth);
    const bool switched = SetResolutionImmediate(width, height, fullscreen != 0, 0);
    SetShowCursor(true);
    return switched;
}

void ScreenManagerWin::ReleaseCursor()
{
    ClipCursor(nullptr);
    m_CursorLocked = false;
    if (!m_CursorShown)
    {
        ShowCursor(TRUE);
        m_CursorShown = true;
    }
}

ScreenManager::Resolutions ScreenManagerWin::GetResolutions() const
{
    m_DisplayModes.EnumerateDisplayModes();
    Resolutions resolutions;
    const DisplayModesWin::ResolutionList& list = m_DisplayModes.GetResolutionList();
    for (size_t i = 0; i < list.size(); ++i)
        resolutions.push_back({list[i].width, list[i].height, m_DisplayModes.GetBestRefreshRate(int(i), 0)});
    return resolutions;
}

ScreenManager::Resolution ScreenManagerWin::GetCurrentResolution() const
{
    if (IsFullscreen())
        return {GetWidth(), GetHeight(), m_DisplayModes.GetCurrentRefreshRate()};
    return {m_DisplayModes.GetDesktopWidth(), m_DisplayModes.GetDesktopHeight(), m_DisplayModes.GetCurrentRefreshRate()};
}

void ScreenManagerWin::SetShowCursor(bool show)
{
    m_ShowCursorRequest = show;
    const bool visible = show || (!IsFullscreen() && !GetMouseInsideWindow());
    if (visible == m_CursorShown)
        return;
    ShowCursor(visible ? TRUE : FALSE);
    m_CursorShown = visible;
}

void ScreenManagerWin::SetLockCursor(bool lock)
{
    const bool effective = lock && GetAllowCursorLock();
    if (effective == m_CursorLocked)
        return;
    m_CursorLocked = effective;
    if (!effective)
    {
        ClipCursor(nullptr);
        ShowCursor(TRUE);
        return;
    }
    RECT rect = {0, 0, 0, 0};
    GetWindowRect(GetWindow(), &rect);
    const LONG x = (rect.left + rect.right) / 2, y = (rect.top + rect.bottom) / 2;
    SetCursorPos(x, y);
    const RECT point = {x, y, x, y};
    ClipCursor(&point);
    ShowCursor(FALSE);
}

bool ScreenManagerWin::HasFocus() const
{
    return GetWindow() != nullptr && GetFocus() == GetWindow();
}

// ---------------------------------------------------------------- the singleton and its services

namespace
{
ScreenManagerWin* s_ScreenManagerWin = nullptr;

bool SetScreenWindow(HWND window) { return s_ScreenManagerWin == nullptr || s_ScreenManagerWin->SetWindow(window); }
void OnScreenWindowResized(int width, int height)
{
    if (s_ScreenManagerWin != nullptr)
        s_ScreenManagerWin->OnWindowResized(width, height);
}
bool IsScreenFullscreen() { return s_ScreenManagerWin != nullptr && s_ScreenManagerWin->IsFullscreen(); }
void SetScreenFullscreen(bool fullscreen)
{
    if (s_ScreenManagerWin != nullptr)
        s_ScreenManagerWin->SetIsFullscreen(fullscreen);
}
void SetScreenAllowCursorLock(bool allow)
{
    if (s_ScreenManagerWin != nullptr)
        s_ScreenManagerWin->SetAllowCursorLock(allow);
}
// Without a screen manager locking stays allowed, as a new screen manager starts.
bool GetScreenAllowCursorLock() { return s_ScreenManagerWin == nullptr || s_ScreenManagerWin->GetAllowCursorLock(); }
void SetScreenMouseInsideWindow(bool inside)
{
    if (s_ScreenManagerWin != nullptr)
        s_ScreenManagerWin->SetMouseInsideWindow(inside);
}
bool ScreenHasFocus() { return s_ScreenManagerWin == nullptr || s_ScreenManagerWin->HasFocus(); }
// Without a screen manager the window keeps its size.
bool ApplyScreenStartupResolution() { return s_ScreenManagerWin == nullptr || s_ScreenManagerWin->ApplyStartupResolution(); }
void ReleaseScreenCursor()
{
    if (s_ScreenManagerWin != nullptr)
        s_ScreenManagerWin->ReleaseCursor();
    else
        ClipCursor(nullptr);
}
int ScreenWidth() { return s_ScreenManagerWin != nullptr ? s_ScreenManagerWin->GetWidth() : 0; }
int ScreenHeight() { return s_ScreenManagerWin != nullptr ? s_ScreenManagerWin->GetHeight() : 0; }
int ScreenRefreshRate()
{
    return s_ScreenManagerWin != nullptr ? s_ScreenManagerWin->GetCurrentResolution().refreshRate : 0;
}
bool IsScreenWindowVisible()
{
    return s_ScreenManagerWin != nullptr && IsWindowVisible(s_ScreenManagerWin->GetWindow());
}
bool ScreenCursorClientPosition(int* x, int* y)
{
    if (s_ScreenManagerWin == nullptr || s_ScreenManagerWin->GetWindow() == nullptr)
        return false;
    POINT point = {0, 0};
    if (!GetCursorPos(&point) || !ScreenToClient(s_ScreenManagerWin->GetWindow(), &point))
        return false;
    *x = point.x;
    *y = point.y;
    return true;
}
void UpdateScreenManager()
{
    if (s_ScreenManagerWin != nullptr)
        s_ScreenManagerWin->Update();
}
}

void CreateScreenManager()
{
    if (s_ScreenManagerWin != nullptr)
        return;
    s_ScreenManagerWin = VORNA_NEW(ScreenManagerWin, kMemManager)();
    SetScreenManager(s_ScreenManagerWin);
}

void ReleaseScreenManager()
{
    SetScreenManager(nullptr);
    VORNA_DELETE(s_ScreenManagerWin, kMemManager);
    s_ScreenManagerWin = nullptr;
}

ScreenManagerWin* GetScreenManagerWinPtr() { return s_ScreenManagerWin; }

void InstallScreenManagerServices()
{
    EngineInitializationServices engine = GetEngineInitializationServices();
    engine.createScreenManager = &CreateScreenManager;
    engine.deleteScreenManager = &ReleaseScreenManager;
    SetEngineInitializationServices(engine);

    PlayerShellServices& shell = GetPlayerShellServices();
    shell.setScreenWindow = &SetScreenWindow;
    shell.onWindowResized = &OnScreenWindowResized;
    shell.isFullscreen = &IsScreenFullscreen;
    shell.setFullscreen = &SetScreenFullscreen;
    shell.setAllowCursorLock = &SetScreenAllowCursorLock;
    shell.setMouseInsideWindow = &SetScreenMouseInsideWindow;
    shell.hasFocus = &ScreenHasFocus;
    shell.applyStartupResolution = &ApplyScreenStartupResolution;
    shell.releaseCursor = &ReleaseScreenCursor;

    PlayerLoopScreenServices screen;
    screen.getWidth = &ScreenWidth;
    screen.getHeight = &ScreenHeight;
    screen.getRefreshRate = &ScreenRefreshRate;
    screen.isWindowVisible = &IsScreenWindowVisible;
    screen.getCursorClientPosition = &ScreenCursorClientPosition;
    screen.setMouseInsideWindow = &SetScreenMouseInsideWindow;
    screen.update = &UpdateScreenManager;
    SetPlayerLoopServices(screen);

    // The reproduction log's input record carries the cursor-lock permission both ways.
    InputServices input = GetInputServices();
    input.getAllowCursorLock = &GetScreenAllowCursorLock;
    input.setAllowCursorLock = &SetScreenAllowCursorLock;
    SetInputServices(input);
}

/*
 * Gives the main window its OpenGL context at the client size it already has, then tells the
 * graphics device that size; the calls run in a fixed order, and each failure path ends the
 * program.
 */
#include "PlatformDependent/WinPlayer/StartupResolutionGL.h"
#include "Platform/Win32/Window.h"
#include "PlatformDependent/Win/GLContextSetup.h"
#include "PlatformDependent/Win/WinUtils.h"
#include "PlatformDependent/WinPlayer/PlayerMainWndProc.h"
#include "Runtime/GfxDevice/GfxDevice.h"

bool ApplyStartupResolutionGL()
{
    // The device's presence is tested first because the renderer is asked through a reference,
    // which needs a device behind it.
    if (!IsGfxDevice() || GetRealGfxDevice().GetRenderer() != kGfxDeviceKindOpenGL)
        return true;
    HWND window = GetMainWindow();
    RECT client = {0, 0, 0, 0};
    GetClientRect(window, &client);
    const int width = client.right - client.left, height = client.bottom - client.top;
    ReleaseWindowGraphicsContext();
    ActivateMasterGraphicsContext();
    int samples = 0;
    // No quality settings exist yet: no anti-aliasing; the window stays a window.
    if (CreateGLContextForWindow(window, width, height, 0, &samples) == nullptr)
    {
        AppendErrorDetails("Screen: could not setup GL for resolution (%ix%i fs=%i hz=%i window=%i)", width, height, 0, 0,
                           int(uintptr_t(window)));
        ShowFatalErrorAndExit("Couldn't setup OpenGL for the requested monitor resolution");
    }
    GetGfxDevice().SetCurrentWindowSize(width, height);
    return true;
}

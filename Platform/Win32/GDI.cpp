// Pixel formats, buffer swaps, the desktop window, the monitor and the display-device list.
// Device contexts themselves are kept in EGLConnection.cpp.
#include "Platform/Win32/GDI.h"
#include <cstring>
#include <vector>
#include "Platform/Win32/EGLConnection.h"

namespace
{
// The config of a window-drawing format that matches the native window's visual: same
// samples, then at least the depth and stencil bits; the format's own when none matches.
EGLConfig MatchWindowVisual(EGLConfig wanted, unsigned long visual)
{
    using namespace EGLConnection;
    // A visual of 0 means there is no X window to match, or its visual is unknown; the wanted
    // config then stays.
    if (visual == 0 || EGLint(visual) == ConfigAttrib(wanted, EGL_NATIVE_VISUAL_ID))
        return wanted;
    EGLConfig fallback = nullptr;
    for (EGLConfig config : Configs())
    {
        // Configs of another visual, or without window support, cannot back this window's surface.
        if (ConfigAttrib(config, EGL_NATIVE_VISUAL_ID) != EGLint(visual) ||
            !(ConfigAttrib(config, EGL_SURFACE_TYPE) & EGL_WINDOW_BIT))
            continue;
        // For a wanted config with 24 depth bits, 8 stencil bits and 0 samples, one with 32, 8 and
        // 0 is taken, while one with 24, 0 and 0 can only become the fallback.
        if (ConfigAttrib(config, EGL_SAMPLES) == ConfigAttrib(wanted, EGL_SAMPLES) &&
            ConfigAttrib(config, EGL_DEPTH_SIZE) >= ConfigAttrib(wanted, EGL_DEPTH_SIZE) &&
            ConfigAttrib(config, EGL_STENCIL_SIZE) >= ConfigAttrib(wanted, EGL_STENCIL_SIZE))
            return config;
        // The first config of the right visual, used when none has the wanted samples, depth and
        // stencil: a matching visual counts for more than those.
        if (fallback == nullptr)
            fallback = config;
    }
    return fallback != nullptr ? fallback : wanted;
}

std::vector<DISPLAY_DEVICEA>& DisplayDevices()
{
    // Empty until SetDisplayDevicesForTesting fills it.
    static std::vector<DISPLAY_DEVICEA> devices;
    return devices;
}

struct Win32MonitorTag {};
}

// Takes the first config that fits the descriptor and has the window's visual, else the first that
// fits at all. Stores nothing in the record; SetPixelFormat does that.
int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* descriptor)
{
    using namespace EGLConnection;
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Win32DeviceContext* record = Lookup(dc);
    if (record == nullptr || descriptor == nullptr)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // Must come before Configs() is read, as this call fills the list on first use.
    if (GetDisplay(record->window) == EGL_NO_DISPLAY)
    {
        TakeError();
        return 0;
    }
    const unsigned long visual = WindowVisual(NativeWindow(record->window));
    const std::vector<EGLConfig>& configs = Configs();
    int firstFit = 0;
    for (size_t i = 0; i < configs.size(); ++i)
    {
        EGLConfig c = configs[i];
        // Alpha counts towards the colour bits: a config with 8 bits in each of four channels has
        // 32, one without alpha has 24 and fails a request for 32.
        const int colorBits = ConfigAttrib(c, EGL_RED_SIZE) + ConfigAttrib(c, EGL_GREEN_SIZE) + ConfigAttrib(c, EGL_BLUE_SIZE) +
                              ConfigAttrib(c, EGL_ALPHA_SIZE);
        if (ConfigAttrib(c, EGL_SAMPLES) != 0 || colorBits < descriptor->cColorBits ||
            ConfigAttrib(c, EGL_ALPHA_SIZE) < descriptor->cAlphaBits ||
            ConfigAttrib(c, EGL_DEPTH_SIZE) < descriptor->cDepthBits ||
            ConfigAttrib(c, EGL_STENCIL_SIZE) < descriptor->cStencilBits)
            continue;
        // The result is the list index plus one, so entry 0 becomes format 1 and 0 stays free to
        // mean failure.
        if (visual == 0 || ConfigAttrib(c, EGL_NATIVE_VISUAL_ID) == EGLint(visual))
            return int(i) + 1;
        if (firstFit == 0)
            firstFit = int(i) + 1;
    }
    if (firstFit == 0)
        SetLastError(ERROR_INVALID_PIXEL_FORMAT);
    return firstFit;
}

BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* descriptor)
{
    using namespace EGLConnection;
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Win32DeviceContext* record = Lookup(dc);
    if (record == nullptr)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The result is not tested: without a display the config list is empty, so the range check
    // below rejects any format.
    GetDisplay(record->window);
    if (record->pixelFormat != 0 || format < 1 || size_t(format) > Configs().size())
    {
        SetLastError(ERROR_INVALID_PIXEL_FORMAT);
        return FALSE;
    }
    record->pixelFormat = format;
    // A missing descriptor counts as double-buffered.
    record->doubleBuffer = descriptor == nullptr || (descriptor->dwFlags & PFD_DOUBLEBUFFER) != 0;
    EGLConfig config = Configs()[size_t(format) - 1];
    // Only double-buffered formats can get a window surface in EnsureSurface, so only they are
    // matched to the visual. The config stored may then differ from the entry that the format
    // number names, and GetPixelFormat still returns the number asked for.
    if (record->doubleBuffer)
        config = MatchWindowVisual(config, WindowVisual(NativeWindow(record->window)));
    record->config = config;
    return TRUE;
}

int GetPixelFormat(HDC dc)
{
    std::lock_guard<std::recursive_mutex> guard(EGLConnection::Lock());
    Win32DeviceContext* record = EGLConnection::Lookup(dc);
    return record != nullptr ? record->pixelFormat : 0;
}

BOOL SwapBuffers(HDC dc)
{
    std::lock_guard<std::recursive_mutex> guard(EGLConnection::Lock());
    Win32DeviceContext* record = EGLConnection::Lookup(dc);
    // A record has no surface until EnsureSurface has run for it, so a swap before that fails like
    // one on an unknown handle.
    if (record == nullptr || record->surface == EGL_NO_SURFACE)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!record->windowSurface)
        return TRUE;
    if (!eglSwapBuffers(EGLConnection::CurrentDisplay(), record->surface))
    {
        EGLConnection::TakeError();
        return FALSE;
    }
    return TRUE;
}

HWND GetDesktopWindow()
{
    // The address of a static is non-null, stays the same and equals no other object's address;
    // the int itself is never read.
    static int desktop;
    return reinterpret_cast<HWND>(&desktop);
}

HMONITOR MonitorFromWindow(HWND, DWORD)
{
    static Win32MonitorTag monitor;
    return reinterpret_cast<HMONITOR>(&monitor);
}

BOOL EnumDisplayDevicesA(const char*, DWORD index, DISPLAY_DEVICEA* info, DWORD)
{
    const std::vector<DISPLAY_DEVICEA>& devices = DisplayDevices();
    if (info == nullptr || index >= devices.size())
        return FALSE;
    *info = devices[index];
    return TRUE;
}

void SetDisplayDevicesForTesting(const DISPLAY_DEVICEA* devices, int count)
{
    // Null or a count of 0 or less gives an empty range, which clears the list. The entries are
    // copied, so the caller's array may go afterwards.
    DisplayDevices().assign(devices, devices + (devices != nullptr && count > 0 ? count : 0));
}

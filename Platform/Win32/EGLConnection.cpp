/*
 * Opens one EGL display for the whole process and ties a device-context record to each window that
 * asks for one. The first GetDisplay call picks the platform and gathers the usable configs; later
 * calls get that same result. GetDC creates a window's record, the pixel-format code fills in its
 * config, and EnsureSurface then gives it a window surface or a pbuffer.
 * ReleaseWindowDeviceContext ends the record with its window. The record table is guarded by one
 * recursive lock.
 */
#include "Platform/Win32/EGLConnection.h"
#include <EGL/eglext.h>
#include <algorithm>
#include <map>
#include "Platform/Win32/Win32Backend.h"
#include "Platform/Win32/Window.h"
#include "Platform/Win32/X11Connection.h"

namespace
{
struct DisplayState
{
    // Set on the first attempt, even when that fails, so a failed start is not tried again.
    bool initialized = false;
    EGLDisplay display = EGL_NO_DISPLAY;
    // Non-null only while the display was opened over X11; IsX11 relies on that.
    void* x11 = nullptr;
    // The order defines the pixel format numbers, so entries must not move once a format has been
    // handed out.
    std::vector<EGLConfig> configs;
};

DisplayState& EGLDisplayState()
{
    static DisplayState state;
    return state;
}

// Returns a display that is already initialised. A missing extension function, no display and a
// failed eglInitialize all give EGL_NO_DISPLAY, so GetDisplay needs one test before it tries the
// next platform.
EGLDisplay OpenPlatformDisplay(EGLenum platform, void* native)
{
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr)
        return EGL_NO_DISPLAY;
    EGLDisplay display = getPlatformDisplay(platform, native, nullptr);
    if (display == EGL_NO_DISPLAY)
        return EGL_NO_DISPLAY;
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor))
        return EGL_NO_DISPLAY;
    return display;
}

// Needs state.display to be set already, because ConfigAttrib reads the display from the shared
// state and not from a parameter.
void CollectConfigs(DisplayState& state)
{
    // The first call asks only for the number, the second fills the array. A failed call leaves 0,
    // the clamp keeps a negative number from becoming a huge size_t, and the resize drops entries
    // the second call did not fill.
    EGLint count = 0;
    eglGetConfigs(state.display, nullptr, 0, &count);
    std::vector<EGLConfig> all(size_t(std::max(count, 0)));
    if (count > 0)
        eglGetConfigs(state.display, all.data(), count, &count);
    all.resize(size_t(std::max(count, 0)));
    for (EGLConfig config : all)
    {
        const EGLint renderable = EGLConnection::ConfigAttrib(config, EGL_RENDERABLE_TYPE);
        const EGLint surfaces = EGLConnection::ConfigAttrib(config, EGL_SURFACE_TYPE);
        // Pbuffer support is required even for window formats, since EnsureSurface falls back to a
        // pbuffer with the same config.
        if ((renderable & EGL_OPENGL_BIT) && (surfaces & EGL_PBUFFER_BIT) &&
            EGLConnection::ConfigAttrib(config, EGL_COLOR_BUFFER_TYPE) == EGL_RGB_BUFFER &&
            EGLConnection::ConfigAttrib(config, EGL_RED_SIZE) > 0)
            state.configs.push_back(config);
    }
}

// Kept for the process: a window that lives to the process's end (the player's main window) keeps
// its record, which the table must still hold after the static destructors ran.
std::map<HWND, Win32DeviceContext*>& DeviceContexts()
{
    static std::map<HWND, Win32DeviceContext*>* table = new std::map<HWND, Win32DeviceContext*>();
    return *table;
}
}

std::recursive_mutex& EGLConnection::Lock()
{
    // Recursive because callers hold it across calls that lock again: ChoosePixelFormat takes it
    // and then calls Lookup and GetDisplay.
    static std::recursive_mutex lock;
    return lock;
}

// The window matters only on the first call: whether it has a native X window decides the platform
// for every later window.
EGLDisplay EGLConnection::GetDisplay(HWND window)
{
    std::lock_guard<std::recursive_mutex> guard(Lock());
    DisplayState& state = EGLDisplayState();
    if (state.initialized)
        return state.display;
    state.initialized = true;
    if (GetWin32Backend().GetNativeX11Window(window) != 0)
    {
        // A connection of our own: the windows' toolkit may end its EGL use before we end ours.
        state.x11 = OpenX11Connection();
        if (state.x11 != nullptr)
            state.display = OpenPlatformDisplay(EGL_PLATFORM_X11_KHR, state.x11);
    }
    // Reached without a native X window, without an X connection, or when EGL refused the X11
    // display. Clearing x11 makes IsX11 false, so NativeWindow gives 0 from then on and surfaces
    // become pbuffers.
    if (state.display == EGL_NO_DISPLAY)
    {
        state.x11 = nullptr;
        state.display = OpenPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY);
    }
    if (state.display != EGL_NO_DISPLAY)
        CollectConfigs(state);
    return state.display;
}

EGLDisplay EGLConnection::CurrentDisplay() { return EGLDisplayState().display; }
bool EGLConnection::IsX11() { return EGLDisplayState().x11 != nullptr && EGLDisplayState().display != EGL_NO_DISPLAY; }
const std::vector<EGLConfig>& EGLConnection::Configs() { return EGLDisplayState().configs; }

// Gives 0 when the query fails, which the config filters read as a missing capability or a size of
// zero.
EGLint EGLConnection::ConfigAttrib(EGLConfig config, EGLint attribute)
{
    EGLint value = 0;
    eglGetConfigAttrib(EGLDisplayState().display, config, attribute, &value);
    return value;
}

// Gives 0 on the surfaceless platform even if the backend knows an X window, because that display
// cannot draw into it.
unsigned long EGLConnection::NativeWindow(HWND window)
{
    return IsX11() ? GetWin32Backend().GetNativeX11Window(window) : 0;
}

unsigned long EGLConnection::WindowVisual(unsigned long nativeWindow)
{
    return GetX11WindowVisual(EGLDisplayState().x11, nativeWindow);
}

DWORD EGLConnection::TakeError()
{
    // eglGetError also resets EGL's error, so call this once, directly after the failing call; a
    // second call would store EGL_SUCCESS.
    const DWORD code = DWORD(eglGetError());
    SetLastError(code);
    return code;
}

// Call it after SetPixelFormat has stored the config. A usable surface is kept, an outdated
// pbuffer is dropped, and a window surface is tried before a pbuffer.
bool EGLConnection::EnsureSurface(Win32DeviceContext& dc)
{
    const EGLDisplay display = EGLDisplayState().display;
    RECT client = {0, 0, 0, 0};
    GetClientRect(dc.window, &client);
    // EGL gets at least 1x1, so an empty client area of 0x0 still yields a surface of one pixel.
    const int width = std::max<int>(1, client.right - client.left);
    const int height = std::max<int>(1, client.bottom - client.top);
    if (dc.surface != EGL_NO_SURFACE)
    {
        // A window surface follows its native window's size by itself, so only a pbuffer is
        // compared with the client size.
        if (dc.windowSurface || (dc.surfaceWidth == width && dc.surfaceHeight == height))
            return true;
        eglDestroySurface(display, dc.surface); // deferred by EGL while another thread draws into it
        dc.surface = EGL_NO_SURFACE;
    }
    // A single-buffered format goes straight to a pbuffer, as does a config without the window
    // bit.
    const unsigned long native = dc.doubleBuffer ? NativeWindow(dc.window) : 0;
    if (native != 0 && (ConfigAttrib(dc.config, EGL_SURFACE_TYPE) & EGL_WINDOW_BIT))
    {
        dc.surface = eglCreateWindowSurface(display, dc.config, EGLNativeWindowType(native), nullptr);
        dc.windowSurface = dc.surface != EGL_NO_SURFACE;
    }
    // Also catches a window surface that EGL refused, so the caller still gets something to draw
    // into.
    if (dc.surface == EGL_NO_SURFACE)
    {
        const EGLint attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
        dc.surface = eglCreatePbufferSurface(display, dc.config, attributes);
        dc.windowSurface = false;
    }
    if (dc.surface == EGL_NO_SURFACE)
    {
        TakeError();
        return false;
    }
    dc.surfaceWidth = width;
    dc.surfaceHeight = height;
    return true;
}

// Compares the handle with the table's pointers without dereferencing it, so an unknown value
// simply gives null. The lock ends on return: a caller that goes on using the record should hold
// Lock() itself, as SetPixelFormat does.
Win32DeviceContext* EGLConnection::Lookup(HDC dc)
{
    std::lock_guard<std::recursive_mutex> guard(Lock());
    for (auto& entry : DeviceContexts())
        if (entry.second == dc)
            return entry.second;
    return nullptr;
}

// Takes the codes that TakeError stores as the last error. EGL_SUCCESS has no text and gives null
// as well.
const char* GetEGLErrorText(DWORD code)
{
    switch (code)
    {
    case EGL_NOT_INITIALIZED: return "EGL is not initialised for the display.";
    case EGL_BAD_ACCESS: return "EGL cannot access a requested resource (bound to another thread?).";
    case EGL_BAD_ALLOC: return "EGL failed to allocate resources.";
    case EGL_BAD_ATTRIBUTE: return "EGL: an attribute is not recognised.";
    case EGL_BAD_CONFIG: return "EGL: the config is not valid.";
    case EGL_BAD_CONTEXT: return "EGL: the context is not valid.";
    case EGL_BAD_CURRENT_SURFACE: return "EGL: the current surface is no longer valid.";
    case EGL_BAD_DISPLAY: return "EGL: the display is not valid.";
    case EGL_BAD_MATCH: return "EGL: arguments are inconsistent (config, context and surface do not match).";
    case EGL_BAD_NATIVE_PIXMAP: return "EGL: the native pixmap is not valid.";
    case EGL_BAD_NATIVE_WINDOW: return "EGL: the native window is not valid.";
    case EGL_BAD_PARAMETER: return "EGL: a parameter is not valid.";
    case EGL_BAD_SURFACE: return "EGL: the surface is not valid.";
    case EGL_CONTEXT_LOST: return "EGL: the context was lost.";
    default: return nullptr;
    }
}

// ------------------------------------------------------------------ device contexts (GDI.h)

HDC GetDC(HWND window)
{
    if (!IsWindow(window))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> guard(EGLConnection::Lock());
    // The index operator inserts a null entry for a new window, and the reference lets the new
    // record go straight into it.
    Win32DeviceContext*& dc = DeviceContexts()[window];
    if (dc == nullptr)
    {
        dc = new Win32DeviceContext(); // freed with its window
        dc->window = window;
    }
    return dc;
}

int ReleaseDC(HWND window, HDC dc)
{
    // Frees nothing; it only checks that the handle is known and belongs to this window.
    Win32DeviceContext* record = EGLConnection::Lookup(dc);
    return record != nullptr && record->window == window ? 1 : 0;
}

HWND WindowFromDC(HDC dc)
{
    Win32DeviceContext* record = EGLConnection::Lookup(dc);
    return record != nullptr ? record->window : nullptr;
}

// Does nothing for a window that never called GetDC. The surface goes before the record that holds
// its handle, and after the erase Lookup no longer finds the old HDC.
void ReleaseWindowDeviceContext(HWND window)
{
    std::lock_guard<std::recursive_mutex> guard(EGLConnection::Lock());
    auto it = DeviceContexts().find(window);
    if (it == DeviceContexts().end())
        return;
    Win32DeviceContext* dc = it->second;
    if (dc->surface != EGL_NO_SURFACE)
        eglDestroySurface(EGLConnection::CurrentDisplay(), dc->surface);
    DeviceContexts().erase(it);
    delete dc;
}

/*
 * Replaces five EGL calls so that OpenGL ES code written for Windows handles runs on the process's
 * shared EGL display. LayerGetDisplay turns a device context into that display and remembers its
 * window; ChooseConfig later uses the window to pick a config of the right visual. Surfaces are
 * then made from an HWND, and contexts get a fixed client version. Two export tables offer the
 * same functions, differing only in renderable type and client version. The display must be asked
 * for before a config is chosen, or there is no window to match.
 */
#include "Platform/Win32/GLESEGLLayer.h"
#include <vector>
#include "Platform/Win32/EGLConnection.h"
#include "Platform/Win32/Window.h"

namespace
{
// One value for both tables: the latest device context passed to LayerGetDisplay wins.
HWND s_Window = nullptr; // the window whose device context gave the display

// Casts each typed function to the one pointer type the tables hold; the importer must cast back
// to the right signature before calling.
template <typename T> FARPROC Export(T function) { return reinterpret_cast<FARPROC>(function); }

// The attributes with one value replaced (or added when absent).
std::vector<EGLint> Replace(const EGLint* attributes, EGLint name, EGLint value)
{
    // Walks name and value pairs up to EGL_NONE; a null list counts as empty. With
    // EGL_RENDERABLE_TYPE to be set, {EGL_RED_SIZE, 8, EGL_NONE} becomes {EGL_RED_SIZE, 8,
    // EGL_RENDERABLE_TYPE, value, EGL_NONE}. The caller's list stays unchanged.
    std::vector<EGLint> copy;
    bool found = false;
    for (const EGLint* at = attributes; at != nullptr && *at != EGL_NONE; at += 2)
    {
        copy.push_back(at[0]);
        copy.push_back(at[0] == name ? value : at[1]);
        found = found || at[0] == name;
    }
    if (!found)
    {
        copy.push_back(name);
        copy.push_back(value);
    }
    copy.push_back(EGL_NONE);
    return copy;
}

EGLDisplay EGLAPIENTRY LayerGetDisplay(EGLNativeDisplayType native)
{
    // Any native display value can be passed here, since Lookup only compares the pointer with
    // known records.
    Win32DeviceContext* dc = EGLConnection::Lookup(reinterpret_cast<HDC>(native));
    if (dc == nullptr)
        return eglGetDisplay(native); // a native display of the platform's own
    s_Window = dc->window;
    return EGLConnection::GetDisplay(dc->window);
}

EGLBoolean EGLAPIENTRY LayerTerminate(EGLDisplay display)
{
    // Reports success and leaves the shared display running, because the device contexts' surfaces
    // live on it too. Other displays are really terminated.
    return display == EGLConnection::CurrentDisplay() ? EGL_TRUE : eglTerminate(display);
}

// The config of the window's visual with the client API's renderable bit.
EGLBoolean ChooseConfig(EGLint renderable, EGLDisplay display, const EGLint* attributes, EGLConfig* configs,
                        EGLint size, EGLint* count)
{
    if (count == nullptr)
        return EGL_FALSE;
    const unsigned long native = EGLConnection::NativeWindow(s_Window);
    // Each Replace builds its copy before the assignment releases the old list, so passing
    // wanted.data() back in is fine.
    std::vector<EGLint> wanted = Replace(attributes, EGL_RENDERABLE_TYPE, renderable);
    // Mesa's X11 configs are natively renderable: "not native" would match none of them.
    wanted = Replace(wanted.data(), EGL_NATIVE_RENDERABLE, EGL_DONT_CARE);
    // Without a native window LayerCreateWindowSurface makes a pbuffer, so the config must support
    // that whatever surface type was asked for.
    if (native == 0)
        wanted = Replace(wanted.data(), EGL_SURFACE_TYPE, EGL_PBUFFER_BIT);
    EGLint found = 0;
    if (!eglChooseConfig(display, wanted.data(), nullptr, 0, &found) || found <= 0)
    {
        *count = 0;
        // Repeats the call with the caller's own arguments, so the return value and the EGL error
        // are those of the system; the count is already 0 if the call leaves it alone.
        return eglChooseConfig(display, wanted.data(), configs, size, count);
    }
    std::vector<EGLConfig> all(static_cast<size_t>(found));
    eglChooseConfig(display, wanted.data(), all.data(), found, &found);
    // The window's visual decides; the first match otherwise.
    const unsigned long visual = native != 0 ? EGLConnection::WindowVisual(native) : 0;
    // EGL sorts its matches by its own rules, so the first one is the default when no visual
    // matches.
    EGLConfig chosen = all[0];
    for (EGLConfig config : all)
    {
        EGLint id = 0;
        eglGetConfigAttrib(display, config, EGL_NATIVE_VISUAL_ID, &id);
        if (visual != 0 && EGLint(visual) == id)
        {
            chosen = config;
            break;
        }
    }
    *count = 1;
    // One config at most is reported, whatever the size, so a caller cannot pick another with a
    // different visual. With a null array only the count is given.
    if (configs != nullptr && size > 0)
        configs[0] = chosen;
    return EGL_TRUE;
}

EGLSurface EGLAPIENTRY LayerCreateWindowSurface(EGLDisplay display, EGLConfig config, EGLNativeWindowType window,
                                                const EGLint* attributes)
{
    // The native window argument carries an HWND here, not an X window id, and is translated
    // before EGL sees it.
    HWND hwnd = reinterpret_cast<HWND>(window);
    const unsigned long native = EGLConnection::NativeWindow(hwnd);
    if (native != 0)
        return eglCreateWindowSurface(display, config, EGLNativeWindowType(native), attributes);
    RECT client = {0, 0, 0, 0};
    GetClientRect(hwnd, &client);
    const EGLint width = client.right - client.left > 0 ? client.right - client.left : 1;
    const EGLint height = client.bottom - client.top > 0 ? client.bottom - client.top : 1;
    // The pbuffer takes only its size; the caller's window surface attributes are not passed on.
    // An empty client area becomes 1x1.
    const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    return eglCreatePbufferSurface(display, config, size);
}

EGLContext CreateContext(EGLint clientVersion, EGLDisplay display, EGLConfig config, EGLContext share,
                         const EGLint* attributes)
{
    // eglCreateContext creates for the API bound to the calling thread, which may be desktop
    // OpenGL at this point. The binding stays in place afterwards.
    eglBindAPI(EGL_OPENGL_ES_API);
    // Overrides the version the caller asked for, and adds one when the list has none.
    const std::vector<EGLint> version = Replace(attributes, EGL_CONTEXT_CLIENT_VERSION, clientVersion);
    return eglCreateContext(display, config, share, version.data());
}

// The renderable bit is a template argument because an exported function must keep EGL's exact
// signature, with no room for an extra parameter.
template <EGLint kRenderable>
EGLBoolean EGLAPIENTRY LayerChooseConfig(EGLDisplay display, const EGLint* attributes, EGLConfig* configs,
                                         EGLint size, EGLint* count)
{
    return ChooseConfig(kRenderable, display, attributes, configs, size, count);
}

template <EGLint kClientVersion>
EGLContext EGLAPIENTRY LayerCreateContext(EGLDisplay display, EGLConfig config, EGLContext share,
                                          const EGLint* attributes)
{
    return CreateContext(kClientVersion, display, config, share, attributes);
}
}

// The array size comes from the header: a new entry needs the constant raised too, and too few
// entries would leave empty ones at the end.
const ModuleExport kGLES1EGLExports[kGLES1EGLExportCount] = {
    {"eglGetDisplay", Export(&LayerGetDisplay)},
    {"eglTerminate", Export(&LayerTerminate)},
    {"eglChooseConfig", Export(&LayerChooseConfig<EGL_OPENGL_ES_BIT>)},
    {"eglCreateWindowSurface", Export(&LayerCreateWindowSurface)},
    {"eglCreateContext", Export(&LayerCreateContext<1>)},
};

const ModuleExport kGLES2EGLExports[kGLES2EGLExportCount] = {
    {"eglGetDisplay", Export(&LayerGetDisplay)},
    {"eglTerminate", Export(&LayerTerminate)},
    {"eglChooseConfig", Export(&LayerChooseConfig<EGL_OPENGL_ES2_BIT>)},
    {"eglCreateWindowSurface", Export(&LayerCreateWindowSurface)},
    {"eglCreateContext", Export(&LayerCreateContext<2>)},
};

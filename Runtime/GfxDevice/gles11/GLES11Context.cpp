#include "Runtime/GfxDevice/gles11/GLES11Context.h"
#include "Platform/Win32/GDI.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
GLES11ContextRecord s_Context;
GLES11ContextServices s_Services;

// Holds the shell's quit flag set while the context is made (window messages during set-up must
// not run a frame) and puts the saved value back when set-up ends, failed or not.
class QuitFlagHold
{
public:
    QuitFlagHold() : m_Saved(s_Services.getQuitRequested != nullptr && s_Services.getQuitRequested())
    {
        if (s_Services.setQuitRequested != nullptr)
            s_Services.setQuitRequested(true);
    }
    ~QuitFlagHold()
    {
        if (s_Services.setQuitRequested != nullptr)
            s_Services.setQuitRequested(m_Saved);
    }

private:
    bool m_Saved;
};

bool Fail(const char* line)
{
    LogPrintf("%s", line);
    return false;
}
}

void SetGLES11ContextServices(const GLES11ContextServices& services) { s_Services = services; }
const GLES11ContextServices& GetGLES11ContextServices() { return s_Services; }
const GLES11ContextRecord& GetGLES11Context() { return s_Context; }

bool InitializeGLES11Context()
{
    HWND window = s_Services.getMainWindow != nullptr ? s_Services.getMainWindow() : nullptr;
    return window != nullptr && CreateGLES11WindowContext(window);
}

bool CreateGLES11WindowContext(HWND window)
{
    DestroyGLES11Context();
    const GLES11Functions& egl = gGLES11;
    // The renderable type and client version are those of the OpenGL ES 2.0 device; the platform's
    // EGL layer maps them for an OpenGL ES 1.1 client.
    const EGLint configAttributes[] = {EGL_LEVEL, 0, EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, 4,
                                       EGL_NATIVE_RENDERABLE, 0, EGL_DEPTH_SIZE, 16, EGL_NONE};
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};

    HDC dc = GetDC(window);
    if (egl.eglGetDisplay != nullptr && dc != nullptr)
        s_Context.display = egl.eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(dc));
    if (s_Context.display == nullptr)
        return Fail("GLES11: eglGetDisplay failed\n");

    QuitFlagHold hold;
    EGLint major = 0, minor = 0;
    if (egl.eglInitialize == nullptr || !egl.eglInitialize(s_Context.display, &major, &minor))
        return Fail("GLES11: eglInitialize failed\n");
    EGLint found = 0;
    if (egl.eglChooseConfig == nullptr ||
        !egl.eglChooseConfig(s_Context.display, configAttributes, &s_Context.config, 1, &found) || found < 1)
        return Fail("GLES11: eglChooseConfig failed\n");
    if (egl.eglCreateWindowSurface != nullptr)
        s_Context.surface = egl.eglCreateWindowSurface(s_Context.display, s_Context.config,
                                                       reinterpret_cast<EGLNativeWindowType>(window), nullptr);
    if (s_Context.surface == nullptr)
        return Fail("GLES11: eglCreateWindowSurface failed\n");
    if (egl.eglCreateContext != nullptr)
        s_Context.context = egl.eglCreateContext(s_Context.display, s_Context.config, nullptr, contextAttributes);
    if (s_Context.context == nullptr)
        return Fail("GLES11: eglCreateContext failed\n");
    if (egl.eglMakeCurrent == nullptr ||
        !egl.eglMakeCurrent(s_Context.display, s_Context.surface, s_Context.surface, s_Context.context))
        return Fail("GLES11: eglMakeCurrent failed\n");
    return true;
}

void DestroyGLES11Context()
{
    const GLES11Functions& egl = gGLES11;
    if (s_Context.display != nullptr)
    {
        if (egl.eglMakeCurrent != nullptr)
            egl.eglMakeCurrent(s_Context.display, nullptr, nullptr, nullptr);
        if (egl.eglDestroyContext != nullptr && s_Context.context != nullptr)
            egl.eglDestroyContext(s_Context.display, s_Context.context);
        if (egl.eglDestroySurface != nullptr && s_Context.surface != nullptr)
            egl.eglDestroySurface(s_Context.display, s_Context.surface);
        if (egl.eglTerminate != nullptr)
            egl.eglTerminate(s_Context.display);
    }
    s_Context = GLES11ContextRecord();
}

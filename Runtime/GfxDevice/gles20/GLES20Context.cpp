#include "Runtime/GfxDevice/gles20/GLES20Context.h"
#include "Platform/Win32/GDI.h"
#include "Runtime/GfxDevice/gles11/GLES11Context.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
GLES20ContextRecord s_Context;

// Holds the shell's quit flag set while the context is made (window messages during set-up must
// not run a frame) and puts the saved value back when set-up ends: a failed set-up must not leave
// the player running no frame without saying why.
class QuitFlagHold
{
public:
    QuitFlagHold() : m_Services(GetGLES11ContextServices())
    {
        m_Saved = m_Services.getQuitRequested != nullptr && m_Services.getQuitRequested();
        if (m_Services.setQuitRequested != nullptr)
            m_Services.setQuitRequested(true);
    }
    ~QuitFlagHold()
    {
        if (m_Services.setQuitRequested != nullptr)
            m_Services.setQuitRequested(m_Saved);
    }
    QuitFlagHold(const QuitFlagHold&) = delete;
    QuitFlagHold& operator=(const QuitFlagHold&) = delete;

private:
    const GLES11ContextServices& m_Services;
    bool m_Saved = false;
};

bool Fail(const char* line)
{
    LogPrintf("%s", line);
    return false;
}
}

const GLES20ContextRecord& GetGLES20Context() { return s_Context; }

bool InitializeGLES20Context()
{
    const GLES11ContextServices& services = GetGLES11ContextServices();
    HWND window = services.getMainWindow != nullptr ? services.getMainWindow() : nullptr;
    if (window == nullptr)
    {
        ErrorString("gles20: Can't initialize because HWND not set up");
        return false;
    }
    return CreateEGLWindowContext(window);
}

bool CreateEGLWindowContext(HWND window)
{
    DestroyEGLContext();
    const GLES20Functions& egl = gGLES20;
    const EGLint configAttributes[] = {EGL_LEVEL, 0, EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, 4,
                                       EGL_NATIVE_RENDERABLE, 0, EGL_DEPTH_SIZE, 16, EGL_NONE};
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};

    HDC dc = window != nullptr ? GetDC(window) : nullptr;
    if (egl.eglGetDisplay != nullptr)
        s_Context.display = egl.eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(dc));
    if (s_Context.display == nullptr)
        return Fail("GLES20: eglGetDisplay failed\n");

    QuitFlagHold hold;
    EGLint major = 0, minor = 0;
    if (egl.eglInitialize == nullptr || !egl.eglInitialize(s_Context.display, &major, &minor))
        return Fail("GLES20: eglInitialize failed\n");
    EGLint found = 0;
    if (egl.eglChooseConfig == nullptr ||
        !egl.eglChooseConfig(s_Context.display, configAttributes, &s_Context.config, 1, &found) || found < 1)
        return Fail("GLES20: eglChooseConfig failed\n");
    if (egl.eglCreateWindowSurface != nullptr)
        s_Context.surface = egl.eglCreateWindowSurface(s_Context.display, s_Context.config,
                                                       reinterpret_cast<EGLNativeWindowType>(window), nullptr);
    if (s_Context.surface == nullptr)
        return Fail("GLES20: eglCreateWindowSurface failed\n");
    if (egl.eglCreateContext != nullptr)
        s_Context.context = egl.eglCreateContext(s_Context.display, s_Context.config, nullptr, contextAttributes);
    if (s_Context.context == nullptr)
        return Fail("GLES20: eglCreateContext failed\n");
    if (egl.eglMakeCurrent == nullptr ||
        !egl.eglMakeCurrent(s_Context.display, s_Context.surface, s_Context.surface, s_Context.context))
        return Fail("GLES20: eglMakeCurrent failed\n");
    return true;
}

void DestroyEGLContext()
{
    const GLES20Functions& egl = gGLES20;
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
    s_Context = GLES20ContextRecord();
}

#include "Runtime/GfxDevice/gles11/GLES11Context.h"
#include "Platform/Win32/GDI.h"
#include "Runtime/GfxDevice/gles11/EGLWindowContextSteps.h"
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
    return CompleteEGLWindowContext(egl, s_Context, window, "GLES11", configAttributes, contextAttributes);
}

void DestroyGLES11Context()
{
    DestroyEGLWindowContext(gGLES11, s_Context);
}

#include "Runtime/GfxDevice/gles20/GLES20Context.h"
#include "Platform/Win32/GDI.h"
#include "Runtime/GfxDevice/gles11/GLES11Context.h"
#include "Runtime/GfxDevice/gles11/EGLWindowContextSteps.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
GLES20ContextRecord s_GLES20Context;

// Holds the shell's quit flag set while the context is made (window messages during set-up must
// not run a frame) and puts the saved value back when set-up ends: a failed set-up must not leave
// the player running no frame without saying why.
class GLES20QuitFlagHold
{
public:
    GLES20QuitFlagHold() : m_Services(GetGLES11ContextServices())
    {
        m_Saved = m_Services.getQuitRequested != nullptr && m_Services.getQuitRequested();
        if (m_Services.setQuitRequested != nullptr)
            m_Services.setQuitRequested(true);
    }
    ~GLES20QuitFlagHold()
    {
        if (m_Services.setQuitRequested != nullptr)
            m_Services.setQuitRequested(m_Saved);
    }
    GLES20QuitFlagHold(const GLES20QuitFlagHold&) = delete;
    GLES20QuitFlagHold& operator=(const GLES20QuitFlagHold&) = delete;

private:
    const GLES11ContextServices& m_Services;
    bool m_Saved = false;
};

bool FailGLES20Context(const char* line)
{
    LogPrintf("%s", line);
    return false;
}
}

const GLES20ContextRecord& GetGLES20Context() { return s_GLES20Context; }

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
        s_GLES20Context.display = egl.eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(dc));
    if (s_GLES20Context.display == nullptr)
        return FailGLES20Context("GLES20: eglGetDisplay failed\n");

    GLES20QuitFlagHold hold;
    return CompleteEGLWindowContext(egl, s_GLES20Context, window, "GLES20", configAttributes, contextAttributes);
}

void DestroyEGLContext()
{
    DestroyEGLWindowContext(gGLES20, s_GLES20Context);
}

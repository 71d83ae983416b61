/*
 * Makes and tears down the one EGL context record of the device. InitializeGLES20Context takes the
 * window from the shell's services and passes it to CreateEGLWindowContext. That drops the old
 * context first, then gets a display for the window and lets the shared EGL steps fill in the rest
 * of the record.
 */
#include "Runtime/GfxDevice/gles20/GLES20Context.h"
#include "Platform/Win32/GDI.h"
#include "Runtime/GfxDevice/gles11/GLES11Context.h"
#include "Runtime/GfxDevice/gles11/EGLWindowContextSteps.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
GLES20ContextRecord s_GLES20Context;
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
    HDC dc = window != nullptr ? GetDC(window) : nullptr;
    if (egl.eglGetDisplay != nullptr)
        s_GLES20Context.display = egl.eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(dc));
    if (s_GLES20Context.display == nullptr)
        return FailEGLStep("GLES20", "eglGetDisplay");

    // Lives until the function returns, so the flag stays held through all of
    // CompleteEGLWindowContext.
    GLESContextQuitFlagHold hold;
    return CompleteEGLWindowContext(egl, s_GLES20Context, window, "GLES20", kEGLWindowConfigAttributes,
                                    kEGLWindowContextAttributes);
}

void DestroyEGLContext()
{
    DestroyEGLWindowContext(gGLES20, s_GLES20Context);
}

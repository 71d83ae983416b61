/*
 * Keeps the device's single EGL context in one file-level record and makes or releases it through
 * the shared EGL steps. The shell's services supply the window and quit flag, so they must be set
 * before InitializeGLES11Context; without a window it returns false and leaves an existing context
 * alone.
 */
#include "Runtime/GfxDevice/gles11/GLES11Context.h"
#include "Platform/Win32/GDI.h"
#include "Runtime/GfxDevice/gles11/EGLWindowContextSteps.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
GLES11ContextRecord s_Context;
GLES11ContextServices s_Services;
}

// Saving the old value lets holds nest: an inner one saves true and puts true back.
GLESContextQuitFlagHold::GLESContextQuitFlagHold()
    : m_Saved(s_Services.getQuitRequested != nullptr && s_Services.getQuitRequested())
{
    if (s_Services.setQuitRequested != nullptr)
        s_Services.setQuitRequested(true);
}

GLESContextQuitFlagHold::~GLESContextQuitFlagHold()
{
    if (s_Services.setQuitRequested != nullptr)
        s_Services.setQuitRequested(m_Saved);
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
    HDC dc = GetDC(window);
    if (egl.eglGetDisplay != nullptr && dc != nullptr)
        s_Context.display = egl.eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(dc));
    if (s_Context.display == nullptr)
        return FailEGLStep("GLES11", "eglGetDisplay");

    // Lives until the return value is computed, so the flag covers every step from eglInitialize
    // to eglMakeCurrent.
    GLESContextQuitFlagHold hold;
    return CompleteEGLWindowContext(egl, s_Context, window, "GLES11", kEGLWindowConfigAttributes,
                                    kEGLWindowContextAttributes);
}

void DestroyGLES11Context()
{
    DestroyEGLWindowContext(gGLES11, s_Context);
}

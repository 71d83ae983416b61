#pragma once
// The EGL steps both OpenGL ES devices take once they have a display: initialise, choose the
// config, make the window surface and the context, make them current; and the way back. Each
// failing step logs "<prefix>: <step> failed\n" and ends the set-up. Functions is a device's entry
// table, Record its context record (display, config, surface, context).
#include "Runtime/Utilities/LogAssert.h"

// The window configuration and context both devices ask for: the renderable type and client
// version are those of the OpenGL ES 2.0 device (the platform's EGL layer maps them for an
// OpenGL ES 1.1 client), with a 16-bit depth buffer.
inline constexpr EGLint kEGLWindowConfigAttributes[] = {EGL_LEVEL, 0, EGL_SURFACE_TYPE, EGL_WINDOW_BIT,
                                                        EGL_RENDERABLE_TYPE, 4, EGL_NATIVE_RENDERABLE, 0,
                                                        EGL_DEPTH_SIZE, 16, EGL_NONE};
inline constexpr EGLint kEGLWindowContextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};

// Logs "<prefix>: <step> failed\n"; answers false, for the caller to return.
inline bool FailEGLStep(const char* prefix, const char* step)
{
    LogPrintf("%s: %s failed\n", prefix, step);
    return false;
}

template<class Functions, class Record, class Window>
bool CompleteEGLWindowContext(const Functions& egl, Record& record, Window window, const char* prefix,
                              const EGLint* configAttributes, const EGLint* contextAttributes)
{
    auto fail = [prefix](const char* step) { return FailEGLStep(prefix, step); };
    EGLint major = 0, minor = 0;
    if (egl.eglInitialize == nullptr || !egl.eglInitialize(record.display, &major, &minor))
        return fail("eglInitialize");
    EGLint found = 0;
    if (egl.eglChooseConfig == nullptr || !egl.eglChooseConfig(record.display, configAttributes, &record.config, 1, &found) ||
        found < 1)
        return fail("eglChooseConfig");
    if (egl.eglCreateWindowSurface != nullptr)
        record.surface = egl.eglCreateWindowSurface(record.display, record.config,
                                                    reinterpret_cast<EGLNativeWindowType>(window), nullptr);
    if (record.surface == nullptr)
        return fail("eglCreateWindowSurface");
    if (egl.eglCreateContext != nullptr)
        record.context = egl.eglCreateContext(record.display, record.config, nullptr, contextAttributes);
    if (record.context == nullptr)
        return fail("eglCreateContext");
    if (egl.eglMakeCurrent == nullptr || !egl.eglMakeCurrent(record.display, record.surface, record.surface, record.context))
        return fail("eglMakeCurrent");
    return true;
}

// Releases the current context, the context, the surface and the display; the record is reset.
template<class Functions, class Record>
void DestroyEGLWindowContext(const Functions& egl, Record& record)
{
    if (record.display != nullptr)
    {
        if (egl.eglMakeCurrent != nullptr)
            egl.eglMakeCurrent(record.display, nullptr, nullptr, nullptr);
        if (egl.eglDestroyContext != nullptr && record.context != nullptr)
            egl.eglDestroyContext(record.display, record.context);
        if (egl.eglDestroySurface != nullptr && record.surface != nullptr)
            egl.eglDestroySurface(record.display, record.surface);
        if (egl.eglTerminate != nullptr)
            egl.eglTerminate(record.display);
    }
    record = Record();
}

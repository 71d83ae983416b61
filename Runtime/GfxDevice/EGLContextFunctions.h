#pragma once
// The EGL entry points both OpenGL ES devices' tables hold for their context set-up: display,
// configuration, window surface, context, current context and swap, and the error query.
//
// VORNA_EGL_CONTEXT_FUNCTIONS(X) calls X(return type, name, (parameters), (arguments)) per entry.
#include <EGL/egl.h>

#define VORNA_EGL_CONTEXT_FUNCTIONS(X) \
    X(EGLint, eglGetError, (), ()) \
    X(EGLDisplay, eglGetDisplay, (EGLNativeDisplayType display), (display)) \
    X(EGLBoolean, eglInitialize, (EGLDisplay d, EGLint* major, EGLint* minor), (d, major, minor)) \
    X(EGLBoolean, eglTerminate, (EGLDisplay d), (d)) \
    X(EGLBoolean, eglChooseConfig, (EGLDisplay d, const EGLint* attribs, EGLConfig* configs, EGLint size, EGLint* count), \
      (d, attribs, configs, size, count)) \
    X(EGLSurface, eglCreateWindowSurface, (EGLDisplay d, EGLConfig c, EGLNativeWindowType w, const EGLint* attribs), \
      (d, c, w, attribs)) \
    X(EGLBoolean, eglDestroySurface, (EGLDisplay d, EGLSurface s), (d, s)) \
    X(EGLContext, eglCreateContext, (EGLDisplay d, EGLConfig c, EGLContext share, const EGLint* attribs), \
      (d, c, share, attribs)) \
    X(EGLBoolean, eglDestroyContext, (EGLDisplay d, EGLContext c), (d, c)) \
    X(EGLBoolean, eglMakeCurrent, (EGLDisplay d, EGLSurface draw, EGLSurface read, EGLContext c), (d, draw, read, c)) \
    X(EGLBoolean, eglSwapBuffers, (EGLDisplay d, EGLSurface s), (d, s))

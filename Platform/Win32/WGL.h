#pragma once
// OpenGL rendering contexts of the platform stand-in, over EGL with Mesa. One EGL display per
// process: an X11 connection when windows are native X windows (SDL under X), else Mesa's
// surfaceless platform. A context draws into its window's EGL window surface, or into a
// pbuffer of the window's client size when the window has no native one or its pixel format
// has no double buffer. EGL shares objects only when a context is created, so every context
// is created sharing with the first living one; wglShareLists then succeeds for contexts of
// that group and fails otherwise. Failures leave the EGL error (0x3001...) in GetLastError.
#include "Platform/Win32/GDI.h"

struct Win32GLContext;
typedef Win32GLContext* HGLRC;
typedef void (*PROC)();

// Needs the device context's pixel format; null with ERROR_INVALID_PIXEL_FORMAT otherwise.
HGLRC wglCreateContext(HDC dc);
// Releases it first when current on the calling thread.
BOOL wglDeleteContext(HGLRC context);
// (null, null) releases the thread's context. A context with a null or unknown device
// context fails with ERROR_INVALID_HANDLE and keeps the current one.
BOOL wglMakeCurrent(HDC dc, HGLRC context);
HDC wglGetCurrentDC();
HGLRC wglGetCurrentContext();
// TRUE when both were created in the same share group (display lists and objects shared).
BOOL wglShareLists(HGLRC first, HGLRC second);
// OpenGL functions (core and extension) and the WGL extension functions this layer offers:
// wglChoosePixelFormatARB, wglGetPixelFormatAttribivARB, wglGetExtensionsStringARB and
// wglSwapIntervalEXT. Null for a name the layer or the driver does not know.
PROC wglGetProcAddress(const char* name);

// The WGL extensions of the layer.
#define VORNA_WGL_EXTENSIONS "WGL_ARB_extensions_string WGL_ARB_pixel_format WGL_ARB_multisample WGL_EXT_swap_control"

enum : int
{
    WGL_NUMBER_PIXEL_FORMATS_ARB = 0x2000,
    WGL_DRAW_TO_WINDOW_ARB = 0x2001,
    WGL_ACCELERATION_ARB = 0x2003,
    WGL_SUPPORT_OPENGL_ARB = 0x2010,
    WGL_DOUBLE_BUFFER_ARB = 0x2011,
    WGL_PIXEL_TYPE_ARB = 0x2013,
    WGL_COLOR_BITS_ARB = 0x2014,
    WGL_RED_BITS_ARB = 0x2015,
    WGL_GREEN_BITS_ARB = 0x2017,
    WGL_BLUE_BITS_ARB = 0x2019,
    WGL_ALPHA_BITS_ARB = 0x201B,
    WGL_DEPTH_BITS_ARB = 0x2022,
    WGL_STENCIL_BITS_ARB = 0x2023,
    WGL_FULL_ACCELERATION_ARB = 0x2027,
    WGL_TYPE_RGBA_ARB = 0x202B,
    WGL_SAMPLE_BUFFERS_ARB = 0x2041,
    WGL_SAMPLES_ARB = 0x2042,
};

typedef BOOL (*PFNWGLCHOOSEPIXELFORMATARBPROC)(HDC dc, const int* intAttribs, const float* floatAttribs,
                                                UINT maxFormats, int* formats, UINT* formatCount);
typedef BOOL (*PFNWGLGETPIXELFORMATATTRIBIVARBPROC)(HDC dc, int format, int layer, UINT count,
                                                     const int* attributes, int* values);
typedef const char* (*PFNWGLGETEXTENSIONSSTRINGARBPROC)(HDC dc);
typedef const char* (*PFNWGLGETEXTENSIONSSTRINGEXTPROC)();
typedef BOOL (*PFNWGLSWAPINTERVALEXTPROC)(int interval);

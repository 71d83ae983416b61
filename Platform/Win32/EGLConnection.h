#pragma once
// Internal to the stand-in's GDI and WGL files: the process's EGL display, its configs (the
// pixel formats) and the device-context records.
#include <EGL/egl.h>
#include <mutex>
#include <vector>
#include "Platform/Win32/GDI.h"

struct Win32DeviceContext
{
    HWND window = nullptr;
    int pixelFormat = 0;               // 0 until SetPixelFormat
    EGLConfig config = nullptr;        // the format's config (matched to the window's visual)
    bool doubleBuffer = false;
    EGLSurface surface = EGL_NO_SURFACE;
    bool windowSurface = false;        // an EGL window surface (else a pbuffer)
    int surfaceWidth = 0;
    int surfaceHeight = 0;
};

namespace EGLConnection
{
// Guards the display, the device-context table and the context list.
std::recursive_mutex& Lock();
// Initialises the display on first use: X11 when the window has a native X window, else
// Mesa's surfaceless platform. EGL_NO_DISPLAY when neither works.
EGLDisplay GetDisplay(HWND window);
// The display once initialised (EGL_NO_DISPLAY before).
EGLDisplay CurrentDisplay();
bool IsX11();
// The pixel formats: desktop OpenGL RGBA configs with pbuffer support; format i is entry i - 1.
const std::vector<EGLConfig>& Configs();
EGLint ConfigAttrib(EGLConfig config, EGLint attribute);
// The native X window of a stand-in window (0 without X or without a native window).
unsigned long NativeWindow(HWND window);
// The X visual of a native window (0 when unknown).
unsigned long WindowVisual(unsigned long nativeWindow);
// Stores eglGetError() as the thread's last error and returns it.
DWORD TakeError();
// Creates the device context's surface for its config when missing (a pbuffer of the window's
// client size is re-made when the size changed); false with the EGL error set.
bool EnsureSurface(Win32DeviceContext& dc);
// The record behind a handle handed out by GetDC; null for an unknown one.
Win32DeviceContext* Lookup(HDC dc);
}


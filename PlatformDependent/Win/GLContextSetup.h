#pragma once
// The OpenGL device's contexts on the platform: the master context on a hidden 32 x 32 window,
// a context per player window that shares the master's objects, pixel-format choice and the
// extension entry points. Main thread only. Every failure is reported through
// AppendErrorDetails with the system's error text.
#include "Platform/Win32/WGL.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/GfxDevice/opengl/GLFunctions.h"

// The wide class name of the hidden window (the OpenGL device passes "WindowGLClassName").
void SetGLContextClassName(const WCHAR* name);
const WCHAR* GetGLContextClassName();
// Creates the hidden window and its context, which becomes the master and joins the context
// set. False when the context cannot be made.
bool CreateMasterGLContext();
// A context for the window that shares the master's objects, made current and stored as the
// current context; null on failure. samplesOut gets the sample count of the chosen format.
GraphicsContextHandle* CreateGLContextForWindow(HWND window, int width, int height, int antiAliasing, int* samplesOut);
// Sets the window's pixel format once (later calls accept at once). With the full pixel-format
// interface and no forcing, the multisampled format nearest to the wanted sample count wins.
bool SetupGLPixelFormat(int width, int height, HWND window, HDC dc, bool doubleBuffer, bool forceClassic,
                        int antiAliasing, int* samplesOut);
LRESULT HiddenGLWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Fills the process's GL function table (with the master context current) through the
// lookup (wglGetProcAddress unless another is set; null restores it).
void LoadGLExtensionEntryPoints();
void SetGLProcAddressLookup(GLProcLookupFn lookup);
// The vertical-sync count of the current quality level for new window contexts (0 until set).
void SetGLContextVSyncCount(int count);

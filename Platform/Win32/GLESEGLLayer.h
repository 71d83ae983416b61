#pragma once
// The EGL entry points that the OpenGL ES 1.1 library module ("libGLES_CM.dll") hands out in
// place of the system's: the display of a device context is the process's EGL display, the
// renderable type and client version asked for become those of OpenGL ES 1.1 (the native
// renderable flag is left open) (Mesa answers a
// client version 2 with a context on which no fixed-function call works), a window surface is
// made on the window's native X window with a config of that window's visual (another one fails
// with EGL_BAD_MATCH), or on a pbuffer of its client size without X. The display belongs to the
// connection: terminating it does nothing. A native display that is no device context goes to
// the system's EGL as it is.
#include "Platform/Win32/Modules.h"

constexpr size_t kGLES1EGLExportCount = 5;
extern const ModuleExport kGLES1EGLExports[kGLES1EGLExportCount];
// The same five for the OpenGL ES 2.0 pair's EGL module ("libEGL.dll"): the renderable type and
// client version asked for become those of OpenGL ES 2.0.
constexpr size_t kGLES2EGLExportCount = 5;
extern const ModuleExport kGLES2EGLExports[kGLES2EGLExportCount];

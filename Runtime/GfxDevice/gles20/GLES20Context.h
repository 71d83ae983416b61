#pragma once
// The process's one EGL context of the OpenGL ES 2.0 device: display, configuration, context and
// window surface, made on the player's main window through the entry-point table. The shell's
// window and quit flag come through the services shared with the OpenGL ES 1.1 device.
#include "Platform/Win32/Win32Types.h"
#include "Runtime/GfxDevice/gles20/GLES20Functions.h"

struct GLES20ContextRecord
{
    EGLDisplay display = nullptr;
    EGLConfig config = nullptr;
    EGLContext context = nullptr;
    EGLSurface surface = nullptr;
};

const GLES20ContextRecord& GetGLES20Context();
// True when a context was made and is current. Without a main window it reports
// "gles20: Can't initialize because HWND not set up" and makes none.
bool InitializeGLES20Context();
// Replaces the context with one on the window. The quit flag is held set during set-up and
// restored afterwards whatever the outcome; every failure is logged and returns false.
bool CreateEGLWindowContext(HWND window);
void DestroyEGLContext();

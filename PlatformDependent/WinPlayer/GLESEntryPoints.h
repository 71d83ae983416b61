#pragma once
// The table of EGL and OpenGL ES entry points that the OpenGL ES devices call through, and the two
// loaders that fill it from the emulation libraries when such a device is forced. The loaders run
// once, on the main thread during start-up; the table is read-only afterwards.
#include "Platform/Win32/Modules.h"
#include "PlatformDependent/WinPlayer/GLESEntryPointList.h"

enum GLESEntryPoint
{
#define VORNA_GLES_SLOT(name) kGLES_##name,
    VORNA_GLES_ENTRY_POINTS(VORNA_GLES_SLOT)
#undef VORNA_GLES_SLOT
    kGLESEntryPointCount
};

// One slot per entry point, null until a loaded library exports the name.
struct GLESEntryPoints
{
    FARPROC slots[kGLESEntryPointCount];
};
extern GLESEntryPoints gGLESEntryPoints;
const char* GetGLESEntryPointName(int slot);

// "libGLES_CM.dll", one library with EGL and OpenGL ES 1.1. False when it cannot be loaded.
bool LoadGLESLibrary();
// "libGLESv2.dll" and "libEGL.dll"; a name both export keeps the first one's address. False when
// either cannot be loaded.
bool LoadGLES2Libraries();

// Clears every slot and releases the loaded libraries (tests load again).
void ResetGLESEntryPointsForTesting();

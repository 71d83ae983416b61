/*
 * Creates the OpenGL ES 1.1 and 2.0 devices by the same steps: fill the device's function table
 * from the loaded entry points, install the window and quit services, then create the device.
 */
#include "PlatformDependent/WinPlayer/PlayerGLESDevices.h"
#include <cstring>
#include "PlatformDependent/WinPlayer/GLESEntryPoints.h"
#include "PlatformDependent/WinPlayer/PlayerMainWndProc.h"
#include "Runtime/GfxDevice/gles11/GLES11Context.h"
#include "Runtime/GfxDevice/gles11/GLESGfxDevice.h"
#include "Runtime/GfxDevice/gles20/GLES20GfxDevice.h"

namespace
{
// Compares names slot by slot, a linear search that runs only while a function table is filled. A
// listed name with an empty slot gives null, just like an unknown one.
void* LookupLoadedEntryPoint(const char* name)
{
    for (int slot = 0; slot < kGLESEntryPointCount; ++slot)
        if (std::strcmp(GetGLESEntryPointName(slot), name) == 0)
            return reinterpret_cast<void*>(gGLESEntryPoints.slots[slot]);
    return nullptr;
}

// The main window and the quit flag of the shell, for both devices' EGL set-up.
void InstallContextServices()
{
    GLES11ContextServices services;
    services.getMainWindow = &GetMainWindow;
    services.getQuitRequested = &IsPlayerQuitting;
    services.setQuitRequested = &SetPlayerQuitting;
    SetGLES11ContextServices(services);
}
}

GfxDevice* CreateOpenGLES11Device(bool)
{
    LoadGLES11FunctionTable(gGLES11, &LookupLoadedEntryPoint);
    InstallContextServices();
    return CreateGLES11GfxDevice();
}

GfxDevice* CreateOpenGLES20Device(bool)
{
    LoadGLES20FunctionTable(gGLES20, &LookupLoadedEntryPoint);
    // The 2.0 device uses the same context services as 1.1, despite their name.
    InstallContextServices();
    return CreateGLES20GfxDevice();
}

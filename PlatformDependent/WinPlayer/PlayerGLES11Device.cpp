/*
 * Creates the OpenGL ES 1.1 device from entry points already loaded into the shared table, so the
 * library loader has to run first.
 */
#include "PlatformDependent/WinPlayer/PlayerGLES11Device.h"
#include <cstring>
#include "PlatformDependent/WinPlayer/GLESEntryPoints.h"
#include "PlatformDependent/WinPlayer/PlayerMainWndProc.h"
#include "Runtime/GfxDevice/gles11/GLES11Context.h"
#include "Runtime/GfxDevice/gles11/GLESGfxDevice.h"

namespace
{
// Null means either an unknown name or a listed one whose slot was never filled.
void* LookupLoadedEntryPoint(const char* name)
{
    for (int slot = 0; slot < kGLESEntryPointCount; ++slot)
        if (std::strcmp(GetGLESEntryPointName(slot), name) == 0)
            return reinterpret_cast<void*>(gGLESEntryPoints.slots[slot]);
    return nullptr;
}
}

GfxDevice* CreateOpenGLES11Device(bool)
{
    // The function table and the context services are both set before the device is created.
    LoadGLES11FunctionTable(gGLES11, &LookupLoadedEntryPoint);
    GLES11ContextServices services;
    services.getMainWindow = &GetMainWindow;
    services.getQuitRequested = &IsPlayerQuitting;
    services.setQuitRequested = &SetPlayerQuitting;
    SetGLES11ContextServices(services);
    return CreateGLES11GfxDevice();
}

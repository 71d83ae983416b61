/*
 * Brings up the desktop OpenGL device in a fixed order: the master context is created and made
 * current, then entry points are loaded, capabilities probed and the device built. Loading and
 * probing need a current context, so these steps cannot be swapped.
 */
#include "Runtime/GfxDevice/opengl/CreateGLGfxDevice.h"
#include "PlatformDependent/Win/GLContextSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengl/GLCapsProbe.h"
#include "Runtime/GfxDevice/opengl/GLExtensions.h"
#include "Runtime/GfxDevice/opengl/GLGfxDevice.h"
#include "Runtime/GfxDevice/opengl/GlslGpuProgram.h"
#include "Runtime/Utilities/LogAssert.h"

GfxDevice* CreateGLGfxDevice()
{
    SetGLContextClassName(u"WindowGLClassName");
    if (!CreateMasterGLContext())
        return nullptr;
    GraphicsContextHandle* master = GetMasterGraphicsContext();
    if (master == nullptr)
        return nullptr;
    SetCurrentGraphicsContext(master);
    ActivateGraphicsContext(*master, true, 0);
    LoadGLExtensionEntryPoints();
    ResetGLExtensionCaches(); // the strings belong to this device's driver
    ProbeGLCapabilities(gGraphicsCaps);
    // From here on a context exists, so this exit must destroy it, unlike the earlier ones.
    if (gGraphicsCaps.deviceUnusable)
    {
        LogPrintf("GL: OpenGL implementation totally broken, disable\n");
        DestroyMasterGraphicsContext();
        return nullptr;
    }
    // Registered only after the probe has passed.
    SetGpuProgramCreator(kGfxDeviceKindOpenGL, &CreateGpuProgramGL);
    return VORNA_NEW(GLGfxDevice, kMemGfxDevice)();
}

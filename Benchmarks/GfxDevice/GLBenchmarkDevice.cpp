/*
 * Creates the desktop OpenGL device on demand, registers it and hands back the same pointer
 * afterwards; a failed creation is tried again on the next call.
 */
#include "Benchmarks/GfxDevice/GLBenchmarkDevice.h"
#include "Runtime/GfxDevice/opengl/CreateGLGfxDevice.h"
#include "Runtime/GfxDevice/opengl/GLGfxDevice.h"

GLGfxDevice* GetBenchmarkGLDevice()
{
    static GLGfxDevice* s_Device = nullptr;
    if (s_Device == nullptr)
    {
        s_Device = static_cast<GLGfxDevice*>(CreateGLGfxDevice());
        if (s_Device != nullptr)
            SetGfxDevice(s_Device);
    }
    return s_Device;
}

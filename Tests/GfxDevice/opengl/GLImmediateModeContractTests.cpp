// The shared immediate-mode contract on the desktop OpenGL device (Mesa's surfaceless EGL).
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengl/CreateGLGfxDevice.h"
#include "Runtime/GfxDevice/opengl/GLGfxDevice.h"
#include "Tests/GfxDevice/Support/ImmediateModeContract.inl"

namespace
{
GraphicsCaps s_SavedCaps;

// The caps are copied before creation, so that DestroyGLDevice can put back whatever the device
// changed. When creation fails they are restored here and null goes back to the caller.
GfxDevice* MakeGLDevice()
{
    s_SavedCaps = gGraphicsCaps;
    GfxDevice* device = CreateGLGfxDevice();
    if (device == nullptr)
        gGraphicsCaps = s_SavedCaps;
    return device;
}

void DestroyGLDevice(GfxDevice* device)
{
    GLGfxDevice* gl = static_cast<GLGfxDevice*>(device);
    VORNA_DELETE(gl, kMemGfxDevice);
    // Restored after the delete, so the device's destructor still sees the caps it worked with.
    gGraphicsCaps = s_SavedCaps;
}
}

INSTANTIATE_TEST_SUITE_P(OpenGLDevice, ImmediateModeContract,
                         testing::Values(ImmediateDeviceMaker{&MakeGLDevice, &DestroyGLDevice}));

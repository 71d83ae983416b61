// The shared immediate-mode contract on the OpenGL ES 2.0 device (Mesa's strict ES 2.0 pbuffer).
#include "Runtime/GfxDevice/gles20/FixedFunctionProgramGLES20.h"
#include "Runtime/GfxDevice/gles20/GLES20CapsProbe.h"
#include "Runtime/GfxDevice/gles20/GLES20GfxDevice.h"
#include "Tests/GfxDevice/Support/ImmediateModeContract.inl"
#include "Tests/GfxDevice/gles20/GLES20TestContext.h"

namespace
{
GLES20TestContext* s_Context = nullptr;

// The context comes first because the capability probe and the device's GL calls go through the
// table it fills. Null means Mesa gave no context; nothing is left allocated then, so there is
// nothing to destroy.
GfxDevice* MakeGLES20Device()
{
    s_Context = new GLES20TestContext();
    if (!s_Context->IsValid())
    {
        delete s_Context;
        s_Context = nullptr;
        return nullptr;
    }
    ProbeGLES20Capabilities(gGraphicsCaps);
    ClearFixedFunctionPrograms();
    return new GLES20GfxDevice();
}

// Programs and device go while the context still exists, since deleting it restores the saved
// function table.
void DestroyGLES20Device(GfxDevice* device)
{
    ClearFixedFunctionPrograms();
    delete static_cast<GLES20GfxDevice*>(device);
    delete s_Context; // puts the entry points and capabilities back
    s_Context = nullptr;
}
}

INSTANTIATE_TEST_SUITE_P(OpenGLES20Device, ImmediateModeContract,
                         testing::Values(ImmediateDeviceMaker{&MakeGLES20Device, &DestroyGLES20Device}));

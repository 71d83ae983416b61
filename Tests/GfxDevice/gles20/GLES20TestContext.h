#pragma once
// An OpenGL ES 2.0 context on Mesa for the scope of a test: surfaceless EGL, a 64 x 64 RGBA8
// pbuffer with a 16-bit depth buffer, client version 2 (strict ES 2.0 under the test's
// MESA_GLES_VERSION_OVERRIDE=2.0). gGLES20 is filled from Mesa's ES 2 and EGL libraries and
// restored afterwards, as is gGraphicsCaps.
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/gles20/GLES20Functions.h"
#include "Tests/GfxDevice/Support/SurfacelessEGLContext.h"

class GLES20TestContext
{
public:
    enum { kSize = 64 };
    GLES20TestContext();
    ~GLES20TestContext();
    // False (the test then skips) when Mesa gave no context.
    bool IsValid() const { return m_EGL.IsValid(); }

    GLES20TestContext(const GLES20TestContext&) = delete;
    GLES20TestContext& operator=(const GLES20TestContext&) = delete;

private:
    GLES20Functions m_SavedTable;
    GraphicsCaps m_SavedCaps;
    SurfacelessEGLContext m_EGL;
};

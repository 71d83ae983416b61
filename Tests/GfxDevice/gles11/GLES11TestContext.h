#pragma once
// An OpenGL ES 1.1 context on Mesa for the scope of a test: surfaceless EGL, a 64 x 64 RGBA8
// pbuffer with a 16-bit depth buffer, client version 1. gGLES11 is filled from Mesa's ES 1 and
// EGL libraries (the OES entry points from eglGetProcAddress) and restored afterwards.
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/gles11/GLES11Functions.h"
#include "Tests/GfxDevice/Support/SurfacelessEGLContext.h"

class GLES11TestContext
{
public:
    enum { kSize = 64 };
    GLES11TestContext();
    ~GLES11TestContext();
    // False (the test then skips) when Mesa gave no context.
    bool IsValid() const { return m_EGL.IsValid(); }
    // Reads one RGBA pixel of the pbuffer.
    void ReadPixel(int x, int y, unsigned char rgba[4]) const;

    GLES11TestContext(const GLES11TestContext&) = delete;
    GLES11TestContext& operator=(const GLES11TestContext&) = delete;

private:
    GLES11Functions m_SavedTable;
    GraphicsCaps m_SavedCaps;
    SurfacelessEGLContext m_EGL;
};

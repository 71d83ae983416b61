/*
 * Puts Mesa's ES 1.1 entry points into the global function table for the lifetime of the object.
 */
#include "Tests/GfxDevice/gles11/GLES11TestContext.h"

GLES11TestContext::GLES11TestContext()
    : m_SavedTable(gGLES11), m_SavedCaps(gGraphicsCaps), m_EGL("libGLESv1_CM.so.1", EGL_OPENGL_ES_BIT, 1, kSize, true)
{
    if (m_EGL.HasLibraries())
        LoadGLES11FunctionTable(gGLES11, &SurfacelessEGLContext::Lookup);
    if (m_EGL.IsValid())
        gGLES11.glViewport(0, 0, kSize, kSize);
}

GLES11TestContext::~GLES11TestContext()
{
    // m_EGL is destroyed after this body, when the saved table is already back.
    gGLES11 = m_SavedTable;
    gGraphicsCaps = m_SavedCaps;
}

void GLES11TestContext::ReadPixel(int x, int y, unsigned char rgba[4]) const
{
    gGLES11.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gGLES11.glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}

/*
 * Copies the global table and capabilities in the initialiser list, before the body overwrites the
 * table, so the destructor can restore both.
 */
#include "Tests/GfxDevice/gles20/GLES20TestContext.h"

GLES20TestContext::GLES20TestContext()
    : m_SavedTable(gGLES20), m_SavedCaps(gGraphicsCaps), m_EGL("libGLESv2.so.2", EGL_OPENGL_ES2_BIT, 2, kSize, false)
{
    if (m_EGL.HasLibraries())
        LoadGLES20FunctionTable(gGLES20, &SurfacelessEGLContext::Lookup);
    if (m_EGL.IsValid())
        gGLES20.glViewport(0, 0, kSize, kSize);
}

GLES20TestContext::~GLES20TestContext()
{
    gGLES20 = m_SavedTable;
    gGraphicsCaps = m_SavedCaps;
}

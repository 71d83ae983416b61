// The OpenGL ES 2.0 probe on Mesa's strict ES 2.0 context: the driver's own limits, the formats
// that really complete a framebuffer, and what stays off because its entry points are missing.
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include "Runtime/GfxDevice/gles20/GLES20CapsProbe.h"
#include "Tests/GfxDevice/gles20/GLES20TestContext.h"

TEST(GLES20MesaProbe, StrictES20ContextGivesTheDriversLimitsAndFormats)
{
    // Mesa's client version 2 is ES 3.2 unless pinned; CTest pins it for the whole suite, and
    // a run without CTest pins it here (Mesa reads the override for each new context).
    setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 0);
    GLES20TestContext context;
    if (!context.IsValid())
        GTEST_SKIP() << "no OpenGL ES 2.0 context from Mesa";
    const char* version = reinterpret_cast<const char*>(gGLES20.glGetString(GL_VERSION));
    ASSERT_NE(nullptr, version);
    EXPECT_EQ(0, std::strncmp(version, "OpenGL ES 2.0", 13)) << version;

    GLint combined = 0, vertexAttribs = 0, textureSize = 0;
    gGLES20.glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &combined);
    gGLES20.glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &vertexAttribs);
    gGLES20.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &textureSize);

    GraphicsCaps caps;
    ProbeGLES20Capabilities(caps);
    EXPECT_EQ(combined > 8 ? 8 : combined, caps.maxTexImageUnits);
    EXPECT_EQ(vertexAttribs, caps.gles20.maxVertexAttribs);
    EXPECT_EQ(textureSize, caps.maxTextureSize);
    EXPECT_TRUE(caps.hasRenderToTexture);
    // ES 2.0 requires 5-6-5, 4-4-4-4 and 5-5-5-1 colour textures to be renderable on Mesa.
    EXPECT_TRUE(caps.supportsRenderTextureFormat[4]);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[5]);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[6]);
    // The buffer-mapping pair is not exported by Mesa's library: mapping stays off.
    EXPECT_FALSE(caps.gles20.hasMapBuffer);
    EXPECT_FALSE(caps.gles20.hasAlphaTestQCOM);
    EXPECT_EQ(caps.rendererString, reinterpret_cast<const char*>(gGLES20.glGetString(GL_RENDERER)));
    // The probe leaves no framebuffer, renderbuffer or texture bound, and no error behind.
    GLint framebuffer = -1, renderbuffer = -1, texture = -1;
    gGLES20.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    gGLES20.glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
    gGLES20.glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    EXPECT_EQ(0, framebuffer);
    EXPECT_EQ(0, renderbuffer);
    EXPECT_EQ(0, texture);
    EXPECT_EQ(GLenum(GL_NO_ERROR), gGLES20.glGetError());
}

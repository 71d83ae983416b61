// RenderTexture on the desktop OpenGL device (Mesa, surfaceless EGL): a texture made active,
// cleared and read back, and the way back to the back buffer.
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/GfxDevice/opengl/GLFunctions.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Tests/GfxDevice/opengl/GLTestDevice.h"

TEST(RenderTextureGL, ActiveTextureClearedToRedReadsBackRedAndNullReturnsToTheBackBuffer)
{
    GLTestDevice gl;
    if (!gl.IsValid())
        GTEST_SKIP() << "Mesa's EGL gave no OpenGL context (surfaceless platform missing?)";
    ASSERT_TRUE(gGraphicsCaps.hasRenderToTexture);
    RenderTexture* texture = CreateObjectFromCode<RenderTexture>();
    texture->SetWidth(64);
    texture->SetHeight(64);
    // Nothing has called Create yet. SetActive makes the surfaces on demand, which the next check
    // confirms.
    ASSERT_TRUE(RenderTexture::SetActive(texture));
    EXPECT_TRUE(texture->IsCreated());
    EXPECT_EQ(texture, RenderTexture::GetActive());
    // The device must hold the texture's own colour handle in slot 0, so the switch is checked
    // below the RenderTexture bookkeeping as well.
    EXPECT_EQ(texture->GetColorSurfaceHandle(), gl.Device().GetActiveRenderColorSurface(0));
    int viewport[4];
    gl.Device().GetViewport(viewport);
    EXPECT_EQ(64, viewport[2]);
    EXPECT_EQ(64, viewport[3]);
    EXPECT_FALSE(gl.Device().GetInvertProjectionMatrix());

    const float red[4] = { 1.0f, 0.0f, 0.0f, 1.0f };
    gl.Device().Clear(kGfxClearColor | kGfxClearDepth, red, 1.0f, 0);
    // A 64 x 64 target ends at pixel 63, so the four corners show that the clear covered the full
    // area. The fifth point is an off-centre one inside.
    const int corners[][2] = { { 0, 0 }, { 63, 0 }, { 0, 63 }, { 63, 63 }, { 32, 17 } };
    for (const auto& at : corners)
    {
        unsigned char rgba[4] = {};
        ReadPixel(at[0], at[1], rgba);
        // One step of slack in 255 allows for rounding in the 8-bit target.
        EXPECT_GE(rgba[0], 254) << at[0] << ", " << at[1];
        EXPECT_LE(rgba[1], 1);
        EXPECT_LE(rgba[2], 1);
    }

    EXPECT_TRUE(RenderTexture::SetActive(nullptr));
    EXPECT_EQ(nullptr, RenderTexture::GetActive());
    EXPECT_EQ(nullptr, gl.Device().GetActiveRenderColorSurface(0));
    // Starting from -1 means that a query which writes nothing cannot pass for framebuffer 0.
    GLint framebuffer = -1;
    gGL.glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &framebuffer);
    EXPECT_EQ(0, framebuffer);
    DestroySingleObject(texture);
}

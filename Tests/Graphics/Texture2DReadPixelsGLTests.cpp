// Texture2D::ReadPixels on the desktop OpenGL device (Mesa, surfaceless EGL): a render texture
// cleared in bands is read back with a clipped source and a destination offset, with and
// without flipping.
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/GfxDevice/opengl/GLFunctions.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tests/GfxDevice/opengl/GLTestDevice.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// The scissor box limits the clear to the given rectangle. The test is switched off again
// afterwards, so later drawing covers the full target.
void ClearRect(GLGfxDevice& device, int x, int y, int w, int h, float r, float g, float b)
{
    gGL.glEnable(GL_SCISSOR_TEST);
    gGL.glScissor(x, y, w, h);
    const float color[4] = { r, g, b, 1.0f };
    device.Clear(kGfxClearColor, color, 1.0f, 0);
    gGL.glDisable(GL_SCISSOR_TEST);
}

// Allows a difference of 1 per channel for rounding. The bytes are promoted to int before the
// subtraction, so a negative difference does not wrap.
bool Near(const UInt8* p, int r, int g, int b)
{
    return std::abs(p[0] - r) <= 1 && std::abs(p[1] - g) <= 1 && std::abs(p[2] - b) <= 1;
}
}

TEST(Texture2DReadPixelsGL, ClippedSourceLandsAtTheDestinationAndFlipTurnsOnlyTheWrittenRectangle)
{
    GLTestDevice gl;
    if (!gl.IsValid())
        GTEST_SKIP() << "Mesa's EGL gave no OpenGL context (surfaceless platform missing?)";
    RenderTexture* target = CreateObjectFromCode<RenderTexture>();
    target->SetWidth(64);
    target->SetHeight(64);
    ASSERT_TRUE(RenderTexture::SetActive(target));
    // Red everywhere, green in columns 0-19, blue in rows 0-1.
    ClearRect(gl.Device(), 0, 0, 64, 64, 1, 0, 0);
    // The order of the clears matters: green covers red, then blue covers both, so rows 0-1 are
    // blue even in columns 0-19. The expected colour below tests the row first for that reason.
    ClearRect(gl.Device(), 0, 0, 20, 64, 0, 1, 0);
    ClearRect(gl.Device(), 0, 0, 64, 2, 0, 0, 1);

    Texture2D* texture = CreateObjectFromCode<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(64, 16, kTexFormatRGB24, 0, 1));
    for (bool flip : { false, true })
    {
        SCOPED_TRACE(flip);
        // No band contains 0x40, so a pixel outside the written rectangle is recognisable, and the
        // result of the previous round is wiped.
        std::memset(texture->GetRawImageData(), 0x40, texture->GetCompleteImageSize());
        gl.Device().SetInsideFrame(false);
        LogCapture log;
        // Source columns -10 to 39 are clipped to 0-39. The destination stays at 5 and is not
        // moved by the 10 lost columns, so columns 5-44 and rows 4-11 are written.
        texture->ReadPixels(0, -10, 0, 50, 8, 5, 4, flip, false);
        EXPECT_TRUE(log.Lines().empty()); // a render texture is active
        const UInt8* data = texture->GetRawImageData();
        for (int ty = 0; ty < 16; ++ty)
            for (int tx = 0; tx < 64; ++tx)
            {
                const UInt8* p = data + (ty * 64 + tx) * 3;
                if (tx < 5 || tx > 44 || ty < 4 || ty > 11)
                {
                    ASSERT_TRUE(p[0] == 0x40 && p[1] == 0x40 && p[2] == 0x40) << tx << ", " << ty;
                    continue;
                }
                // With flip, ty 4 shows source row 7 and ty 11 shows row 0, so the blue rows end
                // up at ty 10 and 11 instead of 4 and 5.
                const int column = tx - 5, row = flip ? 7 - (ty - 4) : ty - 4;
                const bool ok = row < 2 ? Near(p, 0, 0, 255) : column < 20 ? Near(p, 0, 255, 0) : Near(p, 255, 0, 0);
                ASSERT_TRUE(ok) << tx << ", " << ty << ": " << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
            }
    }
    EXPECT_TRUE(RenderTexture::SetActive(nullptr));
    DestroySingleObject(texture);
    DestroySingleObject(target);
}

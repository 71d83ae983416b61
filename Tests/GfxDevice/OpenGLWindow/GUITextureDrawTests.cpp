// Graphics.DrawTexture without a material, as the X server shows it: the built player (OpenGL on
// Mesa) runs a level whose GUITextureDraw script draws, over a blue clear, a half-transparent
// orange texture in the default 0.5 grey tint (which the GUI texture material shows as the
// texture itself, blended by its alpha) and an opaque white texture in a quarter grey tint (half
// grey on screen); its camera's GUI layer draws a GUITexture of a white texture tinted (0.25,
// 0.5, 0.125, 0.5) into the pixel inset (20, 20, 100, 60): (128, 255, 64), opaque, exactly there. The grabbed window must hold exactly those colours in the two rectangles and
// the clear colour elsewhere, within 2 per channel; the pixels beside a rectangle's edge are not
// judged. The script's GUILayer.HitTest finds the GUITexture at the inset's centre and nothing
// just beside it.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>
#include "Tests/GfxDevice/OpenGLWindow/GameWindowRun.h"
#include "Tests/GfxDevice/OpenGLWindow/PixelCompare.h"

namespace
{
const char kFrameLine[] = "GUI texture frame 5";
const int kWidth = 640, kHeight = 480;

struct DrawnRect
{
    int x, y, width, height;  // window pixels from the bottom left
    double rgb[3];            // expected 0-255
};

// Texture, tint and blend in 8-bit steps: tint t and texel c give min(1, 2 t c) (the material
// doubles the tint), blended over the clear colour by the doubled alpha.
DrawnRect Orange()
{
    const double tint = 128.0 / 255.0;
    const double texel[4] = { 1.0, 128.0 / 255.0, 64.0 / 255.0, 128.0 / 255.0 };
    const double clear[3] = { 0.0, 0.0, 1.0 };
    DrawnRect r = { 100, 100, 200, 150, {} };
    const double alpha = std::min(1.0, 2.0 * tint * texel[3]);
    for (int c = 0; c < 3; ++c)
        r.rgb[c] = 255.0 * (std::min(1.0, 2.0 * tint * texel[c]) * alpha + clear[c] * (1.0 - alpha));
    return r;
}
// The GUITexture: tint t doubled, alpha 2 x 0.5 = 1.
DrawnRect Inset()
{
    return { 20, 20, 100, 60, { 255.0 * 2 * 0.25, 255.0, 255.0 * 2 * 0.125 } };
}
DrawnRect Grey()
{
    const double value = 255.0 * std::min(1.0, 2.0 * 64.0 / 255.0);
    return { 400, 250, 120, 80, { value, value, value } };
}

// The expected colour at a pixel, rows top-down; false beside a rectangle's edge.
bool Expected(int px, int py, double rgb[3])
{
    const int x = px, y = kHeight - 1 - py;
    const double clear[3] = { 0.0, 0.0, 255.0 };
    for (int c = 0; c < 3; ++c)
        rgb[c] = clear[c];
    for (const DrawnRect& r : { Orange(), Grey(), Inset() })
    {
        const bool nearX = x >= r.x - 1 && x <= r.x + r.width;
        const bool nearY = y >= r.y - 1 && y <= r.y + r.height;
        const bool insideX = x > r.x && x < r.x + r.width - 1;
        const bool insideY = y > r.y && y < r.y + r.height - 1;
        if (nearX && nearY && !(insideX && insideY))
            return false;
        if (insideX && insideY)
            for (int c = 0; c < 3; ++c)
                rgb[c] = r.rgb[c];
    }
    return true;
}

std::string Compare(const std::vector<unsigned char>& grab, int* judged, int* insideRects)
{
    *insideRects = 0;
    return ComparePixels(grab, kWidth, kHeight,
                         [&](int px, int py, double rgb[3]) {
                             if (!Expected(px, py, rgb))
                                 return false;
                             *insideRects += rgb[2] != 255.0;
                             return true;
                         },
                         2.0, judged);
}
}  // namespace

TEST(GUITextureDraw, TexturesWithoutAMaterialShowTheirTintedColoursBlendedByAlpha)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (the test runs under xvfb-run when xvfb is installed)";
    int judged = 0, insideRects = 0;
    const GameWindowRun run = RunGameAndGrab(
        VORNA_GUI_TEXTURE_DESCRIPTION, kFrameLine,
        [&](const std::vector<unsigned char>& rgb) { return Compare(rgb, &judged, &insideRects); });
    ASSERT_TRUE(run.sawLine) << "the level never logged \"" << kFrameLine << "\"; its log:\n" << run.log;
    EXPECT_EQ("", run.mismatch);
    EXPECT_GT(judged, kWidth * kHeight * 9 / 10);
    EXPECT_GT(insideRects, 198 * 148 + 118 * 78 + 98 * 58 - 10);
    EXPECT_TRUE(run.closed);
    EXPECT_EQ(0, run.exitCode) << run.log;
    EXPECT_EQ(std::string::npos, run.log.find("Exception")) << run.log;
    EXPECT_NE(std::string::npos, run.log.find("GUI layer hit: Inset, beside it: none\n")) << run.log;
}

// Graphics.DrawTexture without a material, as the X server shows it: the built player (OpenGL on
// Mesa) runs a level whose GUITextureDraw script draws, over a blue clear, a half-transparent
// orange texture in the default 0.5 grey tint (which the GUI texture material shows as the
// texture itself, blended by its alpha) and an opaque white texture in a quarter grey tint (half
// grey on screen); its camera's GUI layer draws a GUITexture of a white texture tinted (0.25,
// 0.5, 0.125, 0.5) into the pixel inset (20, 20, 100, 60): (128, 255, 64), opaque, exactly there. The grabbed window must hold exactly those colours in the two rectangles and
// the clear colour elsewhere, within 2 per channel; the pixels beside a rectangle's edge are not
// judged. The script's GUILayer.HitTest finds the GUITexture at the inset's centre and nothing
// just beside it.
// A second orthographic camera (size 1) then shows the line renderer the script sets up through
// its calls: a segment from (-1.5, 0.2) to (1.5, 0.9) in the world, 0.2 wide (48 pixels), across the
// whole window above the rectangles, in its yellow vertex colour; the pixels within one pixel of
// its edges are not judged, so its width and place must be right to a pixel.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>
#include "Tests/GfxDevice/OpenGLWindow/GameWindowRun.h"
#include "Runtime/Math/Vector2.h"
#include "Tests/Camera/ConvexCoverage.h"
#include "Tests/GfxDevice/OpenGLWindow/PixelCompare.h"

// The file's names live in a namespace of its own, so that the jumbo build can put it in one unit with its neighbours.
namespace GUITextureDrawTestsFile
{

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

// The line's quad in the line camera's view (world x and y), counter-clockwise: each end moved
// half the width to either side of the segment.
std::vector<Vector2f> LineQuad()
{
    const double from[2] = {-1.5, 0.2}, to[2] = {1.5, 0.9}, halfWidth = 0.1;
    const double dx = to[0] - from[0], dy = to[1] - from[1], length = std::sqrt(dx * dx + dy * dy);
    const double nx = -dy / length * halfWidth, ny = dx / length * halfWidth;
    return {Vector2f(float(from[0] - nx), float(from[1] - ny)), Vector2f(float(to[0] - nx), float(to[1] - ny)),
            Vector2f(float(to[0] + nx), float(to[1] + ny)), Vector2f(float(from[0] + nx), float(from[1] + ny))};
}
const double kLineRGB[3] = {255.0, 255.0, 0.0};

// Where a pixel (rows top-down) lies against the line, seen by the orthographic camera of size 1:
// 1 inside, 0 outside, -1 within a pixel of an edge.
int AgainstLine(int px, int py)
{
    static const std::vector<Vector2f> quad = LineQuad();
    const double aspect = double(kWidth) / kHeight;
    const float x = float(((px + 0.5) / kWidth * 2.0 - 1.0) * aspect);
    const float y = float(1.0 - (py + 0.5) / kHeight * 2.0);
    return ClassifyAgainstConvex(quad, x, y, float(2.0 / kHeight));
}

// The expected colour at a pixel, rows top-down; false beside a rectangle's or the line's edge.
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
    // The line's camera draws after the GUI's.
    const int line = AgainstLine(px, py);
    if (line < 0)
        return false;
    if (line > 0)
        for (int c = 0; c < 3; ++c)
            rgb[c] = kLineRGB[c];
    return true;
}

std::string Compare(const std::vector<unsigned char>& grab, int* judged, int* insideRects, int* insideLine)
{
    *insideRects = 0;
    *insideLine = 0;
    return ComparePixels(grab, kWidth, kHeight,
                         [&](int px, int py, double rgb[3]) {
                             if (!Expected(px, py, rgb))
                                 return false;
                             const bool line = AgainstLine(px, py) > 0;
                             *insideLine += line;
                             *insideRects += !line && rgb[2] != 255.0;
                             return true;
                         },
                         2.0, judged);
}
}  // namespace

TEST(GUITextureDraw, TexturesWithoutAMaterialShowTheirTintedColoursBlendedByAlpha)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (the test runs under xvfb-run when xvfb is installed)";
    int judged = 0, insideRects = 0, insideLine = 0;
    const GameWindowRun run = RunGameAndGrab(
        VORNA_GUI_TEXTURE_DESCRIPTION, kFrameLine,
        [&](const std::vector<unsigned char>& rgb) { return Compare(rgb, &judged, &insideRects, &insideLine); });
    ASSERT_TRUE(run.sawLine) << "the level never logged \"" << kFrameLine << "\"; its log:\n" << run.log;
    EXPECT_EQ("", run.mismatch);
    EXPECT_GT(judged, kWidth * kHeight * 9 / 10);
    EXPECT_GT(insideRects, 198 * 148 + 118 * 78 + 98 * 58 - 10);
    // Every column crosses the line, 48 / cos(13 degrees) rows tall less the unjudged edge rows.
    EXPECT_GT(insideLine, kWidth * 46);
    EXPECT_TRUE(run.closed);
    EXPECT_EQ(0, run.exitCode) << run.log;
    EXPECT_EQ(std::string::npos, run.log.find("Exception")) << run.log;
    EXPECT_NE(std::string::npos, run.log.find("GUI layer hit: Inset, beside it: none\n")) << run.log;
}

}  // namespace GUITextureDrawTestsFile

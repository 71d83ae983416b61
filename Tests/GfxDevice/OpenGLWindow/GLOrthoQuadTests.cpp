// Immediate-mode drawing by a script, as the X server shows it: the built player (OpenGL on Mesa)
// runs a level whose GLOrthoQuad script, after its camera renders, clears the colour to blue with
// GL.Clear, loads GL.LoadOrtho and draws a red quad from (0.25, 0.25) to (0.75, 0.5). The grabbed
// window must show red on the pixels whose centres lie inside the quad's pixel rectangle (the
// quad's corners times the 640 x 480 viewport, y up) and blue elsewhere (1/255 per channel; the
// pixels within one pixel of an edge are not judged).
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>
#include "Tests/GfxDevice/OpenGLWindow/GameWindowRun.h"
#include "Tests/GfxDevice/OpenGLWindow/PixelCompare.h"

// The file's names live in a namespace of its own, so that the jumbo build can put it in one unit with its neighbours.
namespace GLOrthoQuadTestsFile
{

namespace
{
const char kFrameLine[] = "GL ortho quad frame 5";
const int kWidth = 640, kHeight = 480;
// The quad in the 0..1 space of the orthographic matrix, y up.
const double kLeft = 0.25, kRight = 0.75, kBottom = 0.25, kTop = 0.5;

// Rows top-down; false for a pixel whose centre lies within one pixel of the quad's edge.
bool QuadOrBlue(int px, int py, double rgb[3], int* inside)
{
    const double x = px + 0.5, y = kHeight - (py + 0.5);
    const double left = kLeft * kWidth, right = kRight * kWidth, bottom = kBottom * kHeight, top = kTop * kHeight;
    const bool nearVertical = (std::fabs(x - left) < 1.0 || std::fabs(x - right) < 1.0) && y > bottom - 1.0 && y < top + 1.0;
    const bool nearHorizontal = (std::fabs(y - bottom) < 1.0 || std::fabs(y - top) < 1.0) && x > left - 1.0 && x < right + 1.0;
    if (nearVertical || nearHorizontal)
        return false;
    const bool red = x > left && x < right && y > bottom && y < top;
    *inside += red ? 1 : 0;
    rgb[0] = red ? 255 : 0;
    rgb[1] = 0;
    rgb[2] = red ? 0 : 255;
    return true;
}
}  // namespace

TEST(GLOrthoQuad, WindowShowsTheRedQuadOverTheBlueClear)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (the test runs under xvfb-run when xvfb is installed)";
    int judged = 0, inside = 0;
    const GameWindowRun run = RunGameAndGrab(VORNA_GL_ORTHO_QUAD_DESCRIPTION, kFrameLine, [&](const std::vector<unsigned char>& rgb) {
        inside = 0;
        return ComparePixels(rgb, kWidth, kHeight, [&](int px, int py, double c[3]) { return QuadOrBlue(px, py, c, &inside); }, 1.0,
                             &judged);
    });
    ASSERT_TRUE(run.sawLine) << "the level never logged \"" << kFrameLine << "\"; its log:\n" << run.log;
    EXPECT_EQ("", run.mismatch);
    // The quad covers 320 x 120 pixels; its outermost ring is not judged.
    EXPECT_EQ(inside, 318 * 118);
    EXPECT_GT(judged, kWidth * kHeight - 2000);
    EXPECT_TRUE(run.closed);
    EXPECT_EQ(0, run.exitCode) << run.log;
    EXPECT_EQ(std::string::npos, run.log.find("Exception")) << run.log;
}

}  // namespace GLOrthoQuadTestsFile

// A script's texture blitted to the screen, as the X server shows it: the built player (OpenGL on
// Mesa) runs a level whose CheckerboardBlit script fills a 4 x 4 point-filtered checkerboard,
// applies it and blits it over the screen after its camera renders. The grabbed window must equal
// the checkerboard scaled by point sampling (160 x 120 pixels a cell, white at the bottom left;
// 1/255 per channel; the pixels either side of a cell border are not judged). The script's own
// ReadPixels of the screen, encoded with EncodeToPNG, must decode (libpng) to the same picture.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>
#include "Tests/GfxDevice/OpenGLWindow/GameWindowRun.h"
#include "Tests/GfxDevice/OpenGLWindow/PixelCompare.h"
#include "Tests/GfxDevice/OpenGLWindow/PngPicture.h"

// The file's names live in a namespace of its own, so that the jumbo build can put it in one unit with its neighbours.
namespace CheckerboardBlitTestsFile
{

namespace
{
const char kFrameLine[] = "Checkerboard frame 5";
const int kWidth = 640, kHeight = 480;

// The cell colour at a pixel centre, rows top-down; false on a cell border.
bool CellColour(int px, int py, double rgb[3])
{
    const int cellX = px / (kWidth / 4), cellY = (kHeight - 1 - py) / (kHeight / 4);
    const int inX = px % (kWidth / 4), inY = (kHeight - 1 - py) % (kHeight / 4);
    if (inX == 0 || inX == kWidth / 4 - 1 || inY == 0 || inY == kHeight / 4 - 1)
        return false;
    const bool white = ((cellX + cellY) & 1) == 0;
    const double blue[3] = { 0.2, 0.4, 0.8 };
    for (int c = 0; c < 3; ++c)
        rgb[c] = white ? 255 : double(std::lround(blue[c] * 255.0));
    return true;
}

std::string Compare(const std::vector<unsigned char>& grab, int* judged)
{
    return ComparePixels(grab, kWidth, kHeight, &CellColour, 1.0, judged);
}
}  // namespace

TEST(CheckerboardBlit, WindowShowsTheCheckerboardScaledByPointSampling)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (the test runs under xvfb-run when xvfb is installed)";
    int judged = 0;
    const GameWindowRun run = RunGameAndGrab(
        VORNA_CHECKERBOARD_DESCRIPTION, kFrameLine, [&](const std::vector<unsigned char>& rgb) { return Compare(rgb, &judged); },
        "screen.png");
    ASSERT_TRUE(run.sawLine) << "the level never logged \"" << kFrameLine << "\"; its log:\n" << run.log;
    EXPECT_EQ("", run.mismatch);
    EXPECT_GT(judged, 640 * 480 * 9 / 10);
    EXPECT_TRUE(run.closed);
    EXPECT_EQ(0, run.exitCode) << run.log;
    EXPECT_EQ(std::string::npos, run.log.find("Exception")) << run.log;

    std::vector<unsigned char> decoded;
    ASSERT_EQ("", DecodeWindowPicture(run.keptFile, decoded)) << "screen.png";
    int decodedJudged = 0;
    EXPECT_EQ("", Compare(decoded, &decodedJudged));
    EXPECT_EQ(judged, decodedJudged);
}

}  // namespace CheckerboardBlitTestsFile

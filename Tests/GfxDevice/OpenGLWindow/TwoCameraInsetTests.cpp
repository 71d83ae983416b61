// Two cameras in one window, as the X server shows it: the built player (OpenGL on Mesa) runs a
// level whose second camera a script turns into an inset (viewport rect (0.25, 0.25, 0.5, 0.5),
// its own background, depth 1). The grabbed 640 x 480 window must show the inset's colour inside
// the pixel rectangle worked out from the rect and the window size and the main camera's colour
// outside it (1/255 per channel; the pixels on the rectangle's edges are not judged).
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>
#include "Tests/GfxDevice/OpenGLWindow/GameWindowRun.h"

// The file's names live in a namespace of its own, so that the jumbo build can put it in one unit with its neighbours.
namespace TwoCameraInsetTestsFile
{

namespace
{
const char kFrameLine[] = "Inset frame 5";
const int kWidth = 640, kHeight = 480;

struct Rgb
{
    float r, g, b;
};
const Rgb kMainBackground = {0.1f, 0.2f, 0.4f};
const Rgb kInsetBackground = {0.9f, 0.6f, 0.1f};

// The inset's pixel rectangle: the normalized rect times the window, x from the left and y from
// the bottom; the window is symmetric about its middle row, so top-down rows cover the same span.
struct PixelRect
{
    int x0, y0, x1, y1;  // [x0, x1) x [y0, y1)
};
PixelRect InsetPixels()
{
    const float x = 0.25f, y = 0.25f, w = 0.5f, h = 0.5f;
    const int x0 = int(std::lround(x * kWidth)), x1 = int(std::lround((x + w) * kWidth));
    const int bottom0 = int(std::lround(y * kHeight)), bottom1 = int(std::lround((y + h) * kHeight));
    return {x0, kHeight - bottom1, x1, kHeight - bottom0};
}

// The two pixels either side of a boundary at lo or hi, and the span of an edge with them.
bool OnEdge(int v, int lo, int hi) { return v == lo - 1 || v == lo || v == hi - 1 || v == hi; }
bool Spans(int v, int lo, int hi) { return v >= lo - 1 && v <= hi; }

bool Near(unsigned char value, float expected) { return std::abs(int(value) - int(std::lround(expected * 255.0f))) <= 1; }

// Empty when every judged pixel of the top-down RGB grab has the colour its place asks for; else
// the first few that do not.
std::string Compare(const std::vector<unsigned char>& rgb, int* insetPixels, int* mainPixels)
{
    const PixelRect inset = InsetPixels();
    std::ostringstream out;
    int wrong = 0;
    *insetPixels = *mainPixels = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            const bool onEdge = (OnEdge(x, inset.x0, inset.x1) && Spans(y, inset.y0, inset.y1)) ||
                                (OnEdge(y, inset.y0, inset.y1) && Spans(x, inset.x0, inset.x1));
            if (onEdge)
                continue;
            const bool inside = x >= inset.x0 && x < inset.x1 && y >= inset.y0 && y < inset.y1;
            const Rgb& want = inside ? kInsetBackground : kMainBackground;
            const unsigned char* got = &rgb[(size_t(y) * kWidth + x) * 3];
            ++(inside ? *insetPixels : *mainPixels);
            if (Near(got[0], want.r) && Near(got[1], want.g) && Near(got[2], want.b))
                continue;
            if (++wrong <= 5)
                out << "(" << x << ", " << y << ") shows " << int(got[0]) << " " << int(got[1]) << " " << int(got[2])
                    << ", expected the " << (inside ? "inset's" : "main camera's") << " colour\n";
        }
    if (wrong > 5)
        out << "... " << wrong << " pixels in all\n";
    return out.str();
}
}  // namespace

TEST(TwoCameraInset, PixelRectangleWorkedOutFromTheRect)
{
    const PixelRect inset = InsetPixels();
    EXPECT_EQ(160, inset.x0);
    EXPECT_EQ(480, inset.x1);
    EXPECT_EQ(120, inset.y0);
    EXPECT_EQ(360, inset.y1);
}

TEST(TwoCameraInset, WindowShowsTheInsetOverTheMainCamera)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (the test runs under xvfb-run when xvfb is installed)";
    int insetPixels = 0, mainPixels = 0;
    const GameWindowRun run = RunGameAndGrab(VORNA_TWO_CAMERAS_DESCRIPTION, kFrameLine, [&](const std::vector<unsigned char>& rgb) {
        return Compare(rgb, &insetPixels, &mainPixels);
    });
    ASSERT_TRUE(run.sawLine) << "the level never logged \"" << kFrameLine << "\"; its log:\n" << run.log;
    EXPECT_EQ(kWidth, run.width);
    EXPECT_EQ(kHeight, run.height);
    EXPECT_EQ("", run.mismatch);
    EXPECT_GT(insetPixels, 300 * 230);
    EXPECT_GT(mainPixels, 640 * 480 - 320 * 240 - 2000);
    EXPECT_TRUE(run.closed);
    EXPECT_EQ(0, run.exitCode) << run.log;
    EXPECT_EQ(std::string::npos, run.log.find("Exception")) << run.log;
}

}  // namespace TwoCameraInsetTestsFile

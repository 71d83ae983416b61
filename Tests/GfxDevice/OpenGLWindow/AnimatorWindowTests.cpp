// An animated object as the player captures and the X server shows it: the built player (OpenGL
// on Mesa) runs a level whose Animator moves a child "Box" (a unit cube drawn flat red, seen
// along z by an orthographic camera of size 2) in x by its controller's clips: "Idle" from 0 to
// 0.5 over a looping second, then, the bool "Go" set at frame 10, a transition of 0.25 s into
// "Move" (from 1 to 2). Frames come 1/30 s apart (the capture frame rate), so by frame 20 the
// transition, at most 10 frames old, has ended and Box stands in Move, which has played at most
// 10/30 s. The watcher logs the state's time at frame 20 and captures that frame; the test puts
// Box where its own double-precision Move curve places it at that time, and both the captured
// file and the grabbed window must show the square there (2/255 per channel; pixels within one
// pixel of an edge are not judged).
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "Tests/GfxDevice/OpenGLWindow/GameWindowRun.h"
#include "Tests/GfxDevice/OpenGLWindow/OrthographicShapes.h"
#include "Tests/GfxDevice/OpenGLWindow/PngPicture.h"

// The file's names live in a namespace of its own, so that the jumbo build can put it in one unit with its neighbours.
namespace AnimatorWindowTestsFile
{

namespace
{
const char kFrameLine[] = "Animator capture done";
const double kOrthographicSize = 2.0;
const double kRigX = -1.0, kRigY = -1.0, kBoxY = 1.0;

double MoveX(double t) { return 1.0 + (t - std::floor(t)); }

// The unit square of Box at its local x.
std::vector<OrthographicShape> BoxAt(double localX)
{
    const float x = float(kRigX + localX), y = float(kRigY + kBoxY);
    return {{{Vector2f(x - 0.5f, y - 0.5f), Vector2f(x + 0.5f, y - 0.5f), Vector2f(x + 0.5f, y + 0.5f), Vector2f(x - 0.5f, y + 0.5f)},
             {255, 0, 0}}};
}

// The Move time of the watcher's line for frame 20 ("Animator watched at frame 20: Move at t, ...");
// negative when the line is missing or names another state.
double MoveTimeAtFrame20(const std::string& log)
{
    const std::string prefix = "Animator watched at frame 20: ";
    const size_t at = log.find(prefix);
    double t = -1.0;
    if (at == std::string::npos || std::sscanf(log.c_str() + at + prefix.size(), "Move at %lf,", &t) != 1)
        return -1.0;
    return t;
}
}  // namespace

TEST(AnimatorWindow, FrameTwentyShowsBoxWhereTheMoveCurvePutsIt)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (the test runs under xvfb-run when xvfb is installed)";
    std::vector<int> windowCovered;
    const GameWindowRun run = RunGameAndGrabWithLog(
        VORNA_ANIMATOR_DESCRIPTION, kFrameLine,
        [&](const std::vector<unsigned char>& rgb, const std::string& log) {
            const double t = MoveTimeAtFrame20(log);
            if (t < 0.0)
                return std::string("the watcher logged no Move state at frame 20");
            return CompareOrthographicShapes(rgb, BoxAt(MoveX(t)), kOrthographicSize, 2, &windowCovered);
        },
        "animator20.png");
    ASSERT_TRUE(run.sawLine) << "the level never logged \"" << kFrameLine << "\"; its log:\n" << run.log;
    EXPECT_EQ("", run.mismatch) << run.log;
    EXPECT_TRUE(run.closed);
    EXPECT_EQ(0, run.exitCode) << run.log;
    EXPECT_EQ(std::string::npos, run.log.find("Exception")) << run.log;
    EXPECT_NE(std::string::npos, run.log.find("Animator went Idle -> Move")) << run.log;

    // "Go" at frame 10: by frame 20 Move has played between the 10 frames less the transition's
    // first frame and the 10 frames since (set at 0.5 s instead it would have played at most 5).
    const double t = MoveTimeAtFrame20(run.log);
    ASSERT_GE(t, 0.0) << run.log;
    EXPECT_GE(t, 9.0 / 30.0 - 1e-4) << run.log;
    EXPECT_LE(t, 10.0 / 30.0 + 1e-4) << run.log;

    std::vector<unsigned char> captured;
    ASSERT_EQ("", DecodeWindowPicture(run.keptFile, captured)) << "animator20.png";
    std::vector<int> covered;
    EXPECT_EQ("", CompareOrthographicShapes(captured, BoxAt(MoveX(t)), kOrthographicSize, 2, &covered));
    // 120 pixels a unit: the square is 120 x 120, less the unjudged edges.
    ASSERT_EQ(1u, covered.size());
    EXPECT_GT(covered[0], 13000);
}

}  // namespace AnimatorWindowTestsFile

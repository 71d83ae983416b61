// A skinned strip and a trail at a capture frame rate, as the player captures and the X server
// shows them: the built player (OpenGL on Mesa) runs a level whose TimedSlide scripts slide a
// strip's upper bone and a trail's object along x for 30 frames of 1/30 s and capture frame 30
// (Application.CaptureScreenshot). Frame 30 comes 29/30 s after the first, so
// - the strip, a unit square skinned to two bones scaled (0.7, 1.2), its lower edge following the
//   bone at (-1.1, -0.6) and its upper edge the bone moved from (-1.1, 0.6) by 0.45 x 29/30, is
//   the parallelogram of those edges (red);
// - the trail, 0.3 wide, runs from where its object started, (0.3, -0.4), to where it stands,
//   0.6 x 29/30 further along x (green).
// Both the captured file (decoded with libpng) and the grabbed window, which no longer changes,
// must show each shape on the pixels whose centres it covers and black elsewhere (2/255 per
// channel; pixels within one pixel of an edge are not judged).
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>
#include "Tests/GfxDevice/OpenGLWindow/GameWindowRun.h"
#include "Tests/GfxDevice/OpenGLWindow/OrthographicShapes.h"
#include "Tests/GfxDevice/OpenGLWindow/PngPicture.h"

// The file's names live in a namespace of its own, so that the jumbo build can put it in one unit with its neighbours.
namespace SkinnedTrailTestsFile
{

namespace
{
const char kFrameLine[] = "Timed slide done";
const double kSlideSeconds = 29.0 / 30.0;

const std::vector<OrthographicShape>& Shapes()
{
    static const std::vector<OrthographicShape> shapes = [] {
        // Bone 1 was bound at the strip's (0, 1): its matrix times the bind pose maps the upper
        // corners (0, 1) and (1, 1) onto the bone's position and 0.7 to its right.
        const float dx = float(0.45 * kSlideSeconds);
        const Vector2f lower(-1.1f, -0.6f), upper(-1.1f + dx, 0.6f);
        const float width = 0.7f;
        const float head = float(0.3 + 0.6 * kSlideSeconds), half = 0.15f;
        return std::vector<OrthographicShape>{
            { { lower, Vector2f(lower.x + width, lower.y), Vector2f(upper.x + width, upper.y), upper }, { 255, 0, 0 } },
            { { Vector2f(0.3f, -0.4f - half), Vector2f(head, -0.4f - half), Vector2f(head, -0.4f + half),
                Vector2f(0.3f, -0.4f + half) },
              { 0, 255, 0 } },
        };
    }();
    return shapes;
}
}  // namespace

TEST(SkinnedTrail, FrameThirtyShowsTheStripAndTrailWhereTheirBoneAndObjectMoved)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (the test runs under xvfb-run when xvfb is installed)";
    std::vector<int> windowCovered;
    const GameWindowRun run = RunGameAndGrab(
        VORNA_SKINNED_TRAIL_DESCRIPTION, kFrameLine,
        [&](const std::vector<unsigned char>& rgb) { return CompareOrthographicShapes(rgb, Shapes(), 1.0, 2, &windowCovered); },
        "frame30.png");
    ASSERT_TRUE(run.sawLine) << "the level never logged \"" << kFrameLine << "\"; its log:\n" << run.log;
    EXPECT_EQ("", run.mismatch);
    EXPECT_TRUE(run.closed);
    EXPECT_EQ(0, run.exitCode) << run.log;
    EXPECT_EQ(std::string::npos, run.log.find("Exception")) << run.log;

    std::vector<unsigned char> captured;
    ASSERT_EQ("", DecodeWindowPicture(run.keptFile, captured)) << "frame30.png";
    std::vector<int> covered;
    EXPECT_EQ("", CompareOrthographicShapes(captured, Shapes(), 1.0, 2, &covered));
    // 240 pixels a unit: the strip is 0.7 x 1.2 units, the trail 0.58 x 0.3.
    ASSERT_EQ(2u, covered.size());
    EXPECT_GT(covered[0], 40000);
    EXPECT_GT(covered[1], 8000);
}

}  // namespace SkinnedTrailTestsFile

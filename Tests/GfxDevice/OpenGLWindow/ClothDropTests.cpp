// A cloth dropped on a floor as the X server shows it: the built player (OpenGL on Mesa) runs a
// level whose ClothDrop script turns its camera (5 units above the origin, looking down, world +z
// up on the screen, black background) orthographic with size 1.5, puts a floor collider under the
// origin and drops a 2 x 2 m interactive cloth flat from 1 m onto it, drawn by its cloth renderer
// through an unlit white material. Once it has settled the grabbed window must show white on the
// pixels whose centres lie inside the square x, z in [-1, 1] and black elsewhere (2/255 per
// channel; pixels within two pixels of its edges are not judged).
#include <gtest/gtest.h>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>
#include "Tests/Camera/ConvexCoverage.h"
#include "Tests/GfxDevice/OpenGLWindow/GameWindowRun.h"

// The file's names live in a namespace of its own, so that the jumbo build can put it in one unit with its neighbours.
namespace ClothDropTestsFile
{

namespace
{
const char kFrameLine[] = "Cloth drop settled";
const int kWidth = 640, kHeight = 480;
const double kAspect = double(kWidth) / kHeight, kSize = 1.5;

std::string Compare(const std::vector<unsigned char>& rgb, int* covered)
{
    const std::vector<Vector2f> square = { Vector2f(-1, -1), Vector2f(1, -1), Vector2f(1, 1), Vector2f(-1, 1) };
    const float pixel = float(2.0 * kSize / kHeight);
    std::ostringstream out;
    int wrong = 0;
    *covered = 0;
    for (int py = 0; py < kHeight; ++py)
        for (int px = 0; px < kWidth; ++px)
        {
            // World x across, world z up the screen.
            const float x = float(((px + 0.5) / kWidth * 2.0 - 1.0) * kAspect * kSize);
            const float z = float((1.0 - (py + 0.5) / kHeight * 2.0) * kSize);
            const int where = ClassifyAgainstConvex(square, x, z, 2.0f * pixel);
            if (where < 0)
                continue;
            const unsigned char want = where > 0 ? 255 : 0;
            *covered += where > 0;
            const unsigned char* got = &rgb[(size_t(py) * kWidth + size_t(px)) * 3];
            bool near = true;
            for (int c = 0; c < 3; ++c)
                near &= std::abs(int(got[c]) - int(want)) <= 2;
            if (!near && ++wrong <= 5)
                out << "(" << px << ", " << py << ") shows " << int(got[0]) << " " << int(got[1]) << " " << int(got[2])
                    << ", expected " << int(want) << "\n";
        }
    if (wrong > 5)
        out << "... " << wrong << " pixels in all\n";
    return out.str();
}
}  // namespace

TEST(ClothDrop, WindowShowsTheSettledClothsSquare)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (the test runs under xvfb-run when xvfb is installed)";
    int covered = 0;
    const GameWindowRun run = RunGameAndGrab(VORNA_CLOTH_DESCRIPTION, kFrameLine,
                                             [&](const std::vector<unsigned char>& rgb) { return Compare(rgb, &covered); });
    ASSERT_TRUE(run.sawLine) << "the level never logged \"" << kFrameLine << "\"; its log:\n" << run.log;
    EXPECT_EQ("", run.mismatch);
    // 2 x 2 m at 160 pixels a metre, less the unjudged border.
    EXPECT_GT(covered, 95000);
    EXPECT_TRUE(run.closed);
    EXPECT_EQ(0, run.exitCode) << run.log;
    EXPECT_EQ(std::string::npos, run.log.find("Exception")) << run.log;
}

}  // namespace ClothDropTestsFile

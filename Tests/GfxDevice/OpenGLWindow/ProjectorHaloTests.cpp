// A projector and a halo as the X server shows them: the built player (OpenGL on Mesa) runs a level
// seen from above by an orthographic camera (size 5, 640 x 480: 48 pixels a unit, world x to the
// right, z up). A projector looking down paints the floor red exactly on its footprint, the square
// x, z in [-1, 1]; a halo of radius 1 at x = 3 brightens the floor inside its radius and leaves it
// alone outside. The pixels within two of the footprint's edges and the ring between 0.8 and 1.1
// radii are not judged.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>
#include "Tests/GfxDevice/OpenGLWindow/GameWindowRun.h"

// The file's names live in a namespace of its own, so that the jumbo build can put it in one unit with its neighbours.
namespace ProjectorHaloTestsFile
{

namespace
{
const char kFrameLine[] = "Scene frame 5";
const int kWidth = 640, kHeight = 480;
const float kPixelsPerUnit = 48.0f;  // 480 / (2 x 5)
const int kFloor = 128;              // the floor's grey 0.5

// The window pixel whose centre shows world (x, z) on the floor.
float ColumnOf(float x) { return kWidth * 0.5f + x * kPixelsPerUnit; }
float RowOf(float z) { return kHeight * 0.5f - z * kPixelsPerUnit; }

struct Counts
{
    int projected = 0, halo = 0, floor = 0;
};

std::string Compare(const std::vector<unsigned char>& rgb, Counts& counts)
{
    counts = Counts();
    std::ostringstream out;
    int wrong = 0;
    const float left = ColumnOf(-1.0f), right = ColumnOf(1.0f), top = RowOf(1.0f), bottom = RowOf(-1.0f);
    const float haloX = ColumnOf(3.0f), haloY = RowOf(0.0f);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            const float cx = x + 0.5f, cy = y + 0.5f;
            const bool nearEdge = (std::fabs(cx - left) < 2 || std::fabs(cx - right) < 2) && cy > top - 2 && cy < bottom + 2;
            const bool nearEdgeRow = (std::fabs(cy - top) < 2 || std::fabs(cy - bottom) < 2) && cx > left - 2 && cx < right + 2;
            const float haloDistance = std::hypot(cx - haloX, cy - haloY) / kPixelsPerUnit;
            if (nearEdge || nearEdgeRow || (haloDistance > 0.8f && haloDistance < 1.1f))
                continue;
            const unsigned char* got = &rgb[(size_t(y) * kWidth + x) * 3];
            const bool projected = cx > left && cx < right && cy > top && cy < bottom;
            bool ok;
            const char* what;
            if (projected)
            {
                ++counts.projected;
                what = "the projector's red";
                ok = got[0] >= 253 && got[1] <= 2 && got[2] <= 2;
            }
            else if (haloDistance <= 0.8f)
            {
                ++counts.halo;
                what = "the floor brightened in red and green by the halo";
                // The falloff 1 - d^2 of the colour (200, 200, 0) added: 0.36 x 200 at 0.8 radii, less
                // the 64-texel falloff's filtering.
                const int least = kFloor + int(0.25f * 200.0f);
                ok = got[0] >= least && got[1] >= least && std::abs(int(got[2]) - kFloor) <= 2;
            }
            else
            {
                ++counts.floor;
                what = "the floor's grey";
                ok = std::abs(int(got[0]) - kFloor) <= 2 && std::abs(int(got[1]) - kFloor) <= 2 &&
                     std::abs(int(got[2]) - kFloor) <= 2;
            }
            if (ok)
                continue;
            if (++wrong <= 5)
                out << "(" << x << ", " << y << ") shows " << int(got[0]) << " " << int(got[1]) << " " << int(got[2])
                    << ", expected " << what << "\n";
        }
    if (wrong > 5)
        out << "... " << wrong << " pixels in all\n";
    return out.str();
}
}  // namespace

TEST(ProjectorAndHalo, TheWindowShowsTheFootprintAndTheHaloAndNothingElse)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (the test runs under xvfb-run when xvfb is installed)";
    Counts counts;
    const GameWindowRun run = RunGameAndGrab(VORNA_PROJECTOR_HALO_DESCRIPTION, kFrameLine,
                                             [&](const std::vector<unsigned char>& rgb) { return Compare(rgb, counts); });
    ASSERT_TRUE(run.sawLine) << "the level never logged \"" << kFrameLine << "\"; its log:\n" << run.log;
    EXPECT_EQ(kWidth, run.width);
    EXPECT_EQ(kHeight, run.height);
    EXPECT_EQ("", run.mismatch) << run.log;
    // The footprint is 96 x 96 pixels, the halo's judged disc about pi x 38^2.
    EXPECT_GT(counts.projected, 90 * 90);
    EXPECT_GT(counts.halo, 4000);
    EXPECT_GT(counts.floor, 640 * 480 - 110 * 110 - 8000);
    EXPECT_TRUE(run.closed);
    EXPECT_EQ(0, run.exitCode) << run.log;
    EXPECT_EQ(std::string::npos, run.log.find("Exception")) << run.log;
}

}  // namespace ProjectorHaloTestsFile

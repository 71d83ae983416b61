// Meshes made and drawn by a script, as the X server shows them: the built player (OpenGL on Mesa)
// runs a level whose MeshDrawing script turns its camera orthographic (size 1, 5 units before the
// origin, looking along +z, black background), puts a red vertex-coloured triangle in a mesh
// renderer and draws a green quad with DrawMeshNow after the camera renders. The grabbed window
// must show each shape's colour on the pixels whose centres its projected corners enclose and
// black elsewhere (2/255 per channel; pixels within one pixel of an edge are not judged).
#include <gtest/gtest.h>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>
#include "Tests/Camera/ConvexCoverage.h"
#include "Tests/GfxDevice/OpenGLWindow/GameWindowRun.h"

namespace
{
const char kFrameLine[] = "Mesh drawing frame 5";
const int kWidth = 640, kHeight = 480;
const double kAspect = double(kWidth) / kHeight, kSize = 1.0;

struct Shape
{
    std::vector<Vector2f> corners;  // world x and y, counter-clockwise
    unsigned char rgb[3];
    const char* name;
};

const std::vector<Shape>& Shapes()
{
    static const std::vector<Shape> shapes = {
        { { Vector2f(-1.2f, -0.8f), Vector2f(-0.2f, -0.8f), Vector2f(-0.7f, 0.8f) }, { 255, 0, 0 }, "triangle" },
        { { Vector2f(0.2f, -0.5f), Vector2f(1.0f, -0.5f), Vector2f(1.0f, 0.5f), Vector2f(0.2f, 0.5f) }, { 0, 255, 0 }, "quad" },
    };
    return shapes;
}

// The world point an orthographic camera of this size at the origin's x and y sees at the centre
// of pixel (px, py), rows top-down.
void PixelCentre(int px, int py, float* x, float* y)
{
    *x = float(((px + 0.5) / kWidth * 2.0 - 1.0) * kAspect * kSize);
    *y = float((1.0 - (py + 0.5) / kHeight * 2.0) * kSize);
}

std::string Compare(const std::vector<unsigned char>& rgb, std::vector<int>* covered)
{
    const float pixel = float(2.0 * kSize / kHeight);
    std::ostringstream out;
    int wrong = 0;
    covered->assign(Shapes().size(), 0);
    for (int py = 0; py < kHeight; ++py)
        for (int px = 0; px < kWidth; ++px)
        {
            float x, y;
            PixelCentre(px, py, &x, &y);
            const unsigned char black[3] = { 0, 0, 0 };
            const unsigned char* want = black;
            bool judged = true;
            for (size_t s = 0; s < Shapes().size(); ++s)
            {
                const int where = ClassifyAgainstConvex(Shapes()[s].corners, x, y, pixel);
                judged &= where >= 0;
                if (where > 0)
                {
                    want = Shapes()[s].rgb;
                    ++(*covered)[s];
                }
            }
            if (!judged)
                continue;
            const unsigned char* got = &rgb[(size_t(py) * kWidth + size_t(px)) * 3];
            bool near = true;
            for (int c = 0; c < 3; ++c)
                near &= std::abs(int(got[c]) - int(want[c])) <= 2;
            if (!near && ++wrong <= 5)
                out << "(" << px << ", " << py << ") shows " << int(got[0]) << " " << int(got[1]) << " " << int(got[2])
                    << ", expected " << int(want[0]) << " " << int(want[1]) << " " << int(want[2]) << "\n";
        }
    if (wrong > 5)
        out << "... " << wrong << " pixels in all\n";
    return out.str();
}
}  // namespace

TEST(MeshDrawing, WindowShowsTheScriptsTriangleAndQuad)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (the test runs under xvfb-run when xvfb is installed)";
    std::vector<int> covered;
    const GameWindowRun run = RunGameAndGrab(VORNA_MESH_DRAWING_DESCRIPTION, kFrameLine,
                                             [&](const std::vector<unsigned char>& rgb) { return Compare(rgb, &covered); });
    ASSERT_TRUE(run.sawLine) << "the level never logged \"" << kFrameLine << "\"; its log:\n" << run.log;
    EXPECT_EQ("", run.mismatch);
    ASSERT_EQ(2u, covered.size());
    // The triangle spans 1 x 1.6 units (half of it covered), the quad 0.8 x 1; 240 pixels a unit.
    EXPECT_GT(covered[0], 40000);
    EXPECT_GT(covered[1], 40000);
    EXPECT_TRUE(run.closed);
    EXPECT_EQ(0, run.exitCode) << run.log;
    EXPECT_EQ(std::string::npos, run.log.find("Exception")) << run.log;
}

// Meshes made and drawn by a script, as the X server shows them: the built player (OpenGL on Mesa)
// runs a level whose MeshDrawing script turns its camera orthographic (size 1, 5 units before the
// origin, looking along +z, black background), puts a red vertex-coloured triangle in a mesh
// renderer and draws a green quad with DrawMeshNow after the camera renders. The grabbed window
// must show each shape's colour on the pixels whose centres its projected corners enclose and
// black elsewhere (2/255 per channel; pixels within one pixel of an edge are not judged).
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>
#include "Tests/GfxDevice/OpenGLWindow/GameWindowRun.h"
#include "Tests/GfxDevice/OpenGLWindow/OrthographicShapes.h"

// The file's names live in a namespace of its own, so that the jumbo build can put it in one unit with its neighbours.
namespace MeshDrawingTestsFile
{

namespace
{
const char kFrameLine[] = "Mesh drawing frame 5";

const std::vector<OrthographicShape>& Shapes()
{
    static const std::vector<OrthographicShape> shapes = {
        { { Vector2f(-1.2f, -0.8f), Vector2f(-0.2f, -0.8f), Vector2f(-0.7f, 0.8f) }, { 255, 0, 0 } },
        { { Vector2f(0.2f, -0.5f), Vector2f(1.0f, -0.5f), Vector2f(1.0f, 0.5f), Vector2f(0.2f, 0.5f) }, { 0, 255, 0 } },
    };
    return shapes;
}

std::string Compare(const std::vector<unsigned char>& rgb, std::vector<int>* covered)
{
    return CompareOrthographicShapes(rgb, Shapes(), 1.0, 2, covered);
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

}  // namespace MeshDrawingTestsFile

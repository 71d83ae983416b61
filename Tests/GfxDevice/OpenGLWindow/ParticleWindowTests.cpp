// Particles as the player captures and the X server shows them: the built player (OpenGL on
// Mesa) runs a level at a capture frame rate of 30 under an orthographic camera with a legacy
// ellipsoid emitter, its animator and a renderer of camera-facing squares, and below them a
// particle system of billboards with a fixed seed; its ParticleCapture script captures frame 60,
// then logs every particle of both as it was drawn (position, size, rotation, colour) and stops
// them. The reference is built from those particles: each one a square of its size turned by its
// rotation, in its colour, later particles over earlier ones (the two sets do not overlap). Both
// the captured file (decoded with libpng) and the grabbed window must show it within 2/255 per
// channel (pixels within one pixel of an edge are not judged).
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>
#include "Tests/GfxDevice/OpenGLWindow/GameWindowRun.h"
#include "Tests/GfxDevice/OpenGLWindow/OrthographicShapes.h"
#include "Tests/GfxDevice/OpenGLWindow/PngPicture.h"

// The file's names live in a namespace of its own, so that the jumbo build can put it in one unit with its neighbours.
namespace ParticleWindowTestsFile
{

namespace
{
const char kFrameLine[] = "Particles captured";

struct LoggedParticles
{
    std::vector<OrthographicShape> shapes;
    int count = -1;  // the logged particle count (-1 when the count line is missing)
};

// The squares of the logged particles ("<prefix> x y size rotation r g b"), in their drawing
// order; radiansPerUnit turns the logged rotation into radians.
LoggedParticles ParticleSquares(const std::string& log, const char* countFormat, const char* particleFormat,
                                double radiansPerUnit)
{
    LoggedParticles out;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line))
    {
        std::sscanf(line.c_str(), countFormat, &out.count);
        float x, y, size, rotation;
        int r, g, b;
        if (std::sscanf(line.c_str(), particleFormat, &x, &y, &size, &rotation, &r, &g, &b) != 7)
            continue;
        // The corners of a turned billboard, q0 to q3, taken counter-clockwise.
        const double theta = double(rotation) * radiansPerUnit;
        const float a = float(0.5 * size * std::cos(theta)), s = float(0.5 * size * std::sin(theta));
        const Vector2f q[4] = { Vector2f(x - a + s, y + a + s), Vector2f(x + a + s, y + a - s), Vector2f(x + a - s, y - a - s),
                                Vector2f(x - a - s, y - a + s) };
        OrthographicShape shape;
        shape.corners = { q[3], q[2], q[1], q[0] };
        shape.rgb[0] = (unsigned char)r;
        shape.rgb[1] = (unsigned char)g;
        shape.rgb[2] = (unsigned char)b;
        out.shapes.push_back(shape);
    }
    return out;
}

LoggedParticles LegacySquares(const std::string& log)
{
    return ParticleSquares(log, "Legacy particles drawn: %d", "Legacy particle %f %f %f %f %d %d %d",
                           2.0 * 3.14159265358979 / 360.0);
}

LoggedParticles SystemSquares(const std::string& log)
{
    return ParticleSquares(log, "System particles drawn: %d", "System particle %f %f %f %f %d %d %d", 1.0);
}

// Both sets, each complete, legacy first.
std::vector<OrthographicShape> AllSquares(const std::string& log, std::string* error)
{
    const LoggedParticles legacy = LegacySquares(log), system = SystemSquares(log);
    if (legacy.count < 1 || size_t(legacy.count) != legacy.shapes.size() || system.count < 1 ||
        size_t(system.count) != system.shapes.size())
    {
        *error = "the log does not list the drawn particles";
        return {};
    }
    std::vector<OrthographicShape> all = legacy.shapes;
    all.insert(all.end(), system.shapes.begin(), system.shapes.end());
    return all;
}

size_t DistinctColours(const std::vector<OrthographicShape>& shapes)
{
    std::vector<int> colours;
    for (const OrthographicShape& shape : shapes)
    {
        const int rgb = shape.rgb[0] << 16 | shape.rgb[1] << 8 | shape.rgb[2];
        if (std::find(colours.begin(), colours.end(), rgb) == colours.end())
            colours.push_back(rgb);
    }
    return colours.size();
}
}  // namespace

TEST(ParticleWindow, FrameSixtyShowsEveryLegacyAndSystemParticleAsItsTurnedSquareInItsColour)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (the test runs under xvfb-run when xvfb is installed)";
    std::vector<int> windowCovered;
    const GameWindowRun run = RunGameAndGrabWithLog(
        VORNA_PARTICLES_DESCRIPTION, kFrameLine,
        [&](const std::vector<unsigned char>& rgb, const std::string& log) {
            std::string error;
            const std::vector<OrthographicShape> shapes = AllSquares(log, &error);
            return error.empty() ? CompareOrthographicShapes(rgb, shapes, 1.0, 2, &windowCovered) : error;
        },
        "frame60.png");
    ASSERT_TRUE(run.sawLine) << "the level never logged \"" << kFrameLine << "\"; its log:\n" << run.log;
    EXPECT_EQ("", run.mismatch);
    EXPECT_TRUE(run.closed);
    EXPECT_EQ(0, run.exitCode) << run.log;
    EXPECT_EQ(std::string::npos, run.log.find("Exception")) << run.log;

    const LoggedParticles legacy = LegacySquares(run.log), system = SystemSquares(run.log);
    // Legacy: 20 a second living 1.5 to 2 s, so after 59/30 s about 30 are alive. The system:
    // 12 a second living 2 s.
    EXPECT_GT(legacy.count, 20);
    EXPECT_LT(legacy.count, 45);
    EXPECT_GT(system.count, 15);
    EXPECT_LT(system.count, 30);
    std::string error;
    const std::vector<OrthographicShape> shapes = AllSquares(run.log, &error);
    ASSERT_EQ("", error);
    std::vector<unsigned char> captured;
    ASSERT_EQ("", DecodeWindowPicture(run.keptFile, captured)) << "frame60.png";
    std::vector<int> covered;
    EXPECT_EQ("", CompareOrthographicShapes(captured, shapes, 1.0, 2, &covered));
    // The legacy colours were animated by age, the system's start colours are random blends.
    EXPECT_GE(DistinctColours(legacy.shapes), 3u);
    EXPECT_GE(DistinctColours(system.shapes), 3u);
    // 240 pixels a unit: the particles of each cover thousands of judged pixels.
    int judgedLegacy = 0, judgedSystem = 0;
    for (size_t s = 0; s < covered.size(); ++s)
        (s < legacy.shapes.size() ? judgedLegacy : judgedSystem) += covered[s];
    EXPECT_GT(judgedLegacy, 3000);
    EXPECT_GT(judgedSystem, 2000);
}

}  // namespace ParticleWindowTestsFile

// Legacy particles as the player captures and the X server shows them: the built player (OpenGL
// on Mesa) runs a level with an ellipsoid emitter, an animator and a renderer of camera-facing
// squares at a capture frame rate of 30 under an orthographic camera; its LegacyParticleCapture
// script captures frame 60, then logs every particle as it was drawn (position, size, rotation,
// colour) and stops the emitter. The reference is built from those particles: each one a square of
// its size turned by its rotation, in its colour, later particles over earlier ones. Both the
// captured file (decoded with libpng) and the grabbed window must show it within 2/255 per channel
// (pixels within one pixel of an edge are not judged).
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

namespace
{
const char kFrameLine[] = "Legacy particles captured";

// The squares of the logged particles ("Legacy particle x y size rotation r g b", degrees), in
// their drawing order; count: the logged particle count (-1 when the count line is missing).
std::vector<OrthographicShape> ParticleSquares(const std::string& log, int* count)
{
    std::vector<OrthographicShape> shapes;
    *count = -1;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line))
    {
        std::sscanf(line.c_str(), "Legacy particles drawn: %d", count);
        float x, y, size, degrees;
        int r, g, b;
        if (std::sscanf(line.c_str(), "Legacy particle %f %f %f %f %d %d %d", &x, &y, &size, &degrees, &r, &g, &b) != 7)
            continue;
        // The corners of a turned billboard, q0 to q3, taken counter-clockwise.
        const double theta = double(degrees) / 360.0 * 2.0 * 3.14159265358979;
        const float a = float(0.5 * size * std::cos(theta)), s = float(0.5 * size * std::sin(theta));
        const Vector2f q[4] = { Vector2f(x - a + s, y + a + s), Vector2f(x + a + s, y + a - s), Vector2f(x + a - s, y - a - s),
                                Vector2f(x - a - s, y - a + s) };
        OrthographicShape shape;
        shape.corners = { q[3], q[2], q[1], q[0] };
        shape.rgb[0] = (unsigned char)r;
        shape.rgb[1] = (unsigned char)g;
        shape.rgb[2] = (unsigned char)b;
        shapes.push_back(shape);
    }
    return shapes;
}
}  // namespace

TEST(LegacyParticleWindow, FrameSixtyShowsEveryParticleAsItsTurnedSquareInItsColour)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (the test runs under xvfb-run when xvfb is installed)";
    std::vector<int> windowCovered;
    const GameWindowRun run = RunGameAndGrabWithLog(
        VORNA_LEGACY_PARTICLES_DESCRIPTION, kFrameLine,
        [&](const std::vector<unsigned char>& rgb, const std::string& log) {
            int count = 0;
            const std::vector<OrthographicShape> shapes = ParticleSquares(log, &count);
            if (count < 1 || size_t(count) != shapes.size())
                return std::string("the log does not list the drawn particles");
            return CompareOrthographicShapes(rgb, shapes, 1.0, 2, &windowCovered);
        },
        "frame60.png");
    ASSERT_TRUE(run.sawLine) << "the level never logged \"" << kFrameLine << "\"; its log:\n" << run.log;
    EXPECT_EQ("", run.mismatch);
    EXPECT_TRUE(run.closed);
    EXPECT_EQ(0, run.exitCode) << run.log;
    EXPECT_EQ(std::string::npos, run.log.find("Exception")) << run.log;

    int count = 0;
    const std::vector<OrthographicShape> shapes = ParticleSquares(run.log, &count);
    // 20 a second living 1.5 to 2 s: after 59/30 s about 30 are alive.
    EXPECT_GT(count, 20);
    EXPECT_LT(count, 45);
    std::vector<unsigned char> captured;
    ASSERT_EQ("", DecodeWindowPicture(run.keptFile, captured)) << "frame60.png";
    std::vector<int> covered;
    EXPECT_EQ("", CompareOrthographicShapes(captured, shapes, 1.0, 2, &covered));
    // The colours were animated by age: the particles show several.
    std::vector<int> colours;
    for (const OrthographicShape& shape : shapes)
    {
        const int rgb = shape.rgb[0] << 16 | shape.rgb[1] << 8 | shape.rgb[2];
        if (std::find(colours.begin(), colours.end(), rgb) == colours.end())
            colours.push_back(rgb);
    }
    EXPECT_GE(colours.size(), 3u);
    // 240 pixels a unit: the particles cover thousands of judged pixels.
    int judged = 0;
    for (int n : covered)
        judged += n;
    EXPECT_GT(judged, 3000);
}

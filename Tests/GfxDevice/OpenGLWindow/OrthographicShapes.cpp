/*
 * Works out each pixel's expected colour from the shapes in list order, compares the picture with
 * it in the same pass, and gathers the mismatches into a text that stays empty on a match.
 */
#include "Tests/GfxDevice/OpenGLWindow/OrthographicShapes.h"
#include <cstdlib>
#include <sstream>
#include "Tests/Camera/ConvexCoverage.h"

namespace
{
const int kWidth = 640, kHeight = 480;
}

std::string CompareOrthographicShapes(const std::vector<unsigned char>& rgb, const std::vector<OrthographicShape>& shapes,
                                      double orthographicSize, int tolerance, std::vector<int>* covered)
{
    const double aspect = double(kWidth) / kHeight;
    // World height of one pixel, passed on as the width of the unjudged band along edges: 2 * 1.0
    // / 480 = 0.00417 for size 1.
    const float pixel = float(2.0 * orthographicSize / kHeight);
    std::ostringstream out;
    int wrong = 0;
    covered->assign(shapes.size(), 0);
    if (rgb.size() < size_t(kWidth) * kHeight * 3)
        return "the picture is smaller than 640 x 480";
    for (int py = 0; py < kHeight; ++py)
        for (int px = 0; px < kWidth; ++px)
        {
            // The world point seen at the pixel's centre, rows top-down.
            const float x = float(((px + 0.5) / kWidth * 2.0 - 1.0) * aspect * orthographicSize);
            // Row 0 is the top, so y falls as py grows: with size 1, row 0 gives 0.998 and row 479
            // gives -0.998.
            const float y = float((1.0 - (py + 0.5) / kHeight * 2.0) * orthographicSize);
            const unsigned char black[3] = { 0, 0, 0 };
            const unsigned char* want = black;
            bool judged = true;
            // There is no early exit: the last shape holding the point sets the colour, and an
            // edge of any shape, even one painted over later, drops the pixel.
            for (size_t s = 0; s < shapes.size(); ++s)
            {
                const int where = ClassifyAgainstConvex(shapes[s].corners, x, y, pixel);
                judged &= where >= 0;
                if (where > 0)
                {
                    want = shapes[s].rgb;
                    ++(*covered)[s];
                }
            }
            if (!judged)
                continue;
            const unsigned char* got = &rgb[(size_t(py) * kWidth + size_t(px)) * 3];
            bool near = true;
            for (int c = 0; c < 3; ++c)
                near &= std::abs(int(got[c]) - int(want[c])) <= tolerance;
            if (!near && ++wrong <= 5)
                out << "(" << px << ", " << py << ") shows " << int(got[0]) << " " << int(got[1]) << " " << int(got[2])
                    << ", expected " << int(want[0]) << " " << int(want[1]) << " " << int(want[2]) << "\n";
        }
    if (wrong > 5)
        out << "... " << wrong << " pixels in all\n";
    return out.str();
}

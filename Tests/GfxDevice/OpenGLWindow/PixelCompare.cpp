/*
 * Walks the picture row by row, asks the callback for each pixel's colour and collects the
 * mismatches as text.
 */
#include "Tests/GfxDevice/OpenGLWindow/PixelCompare.h"
#include <cmath>
#include <sstream>

std::string ComparePixels(const std::vector<unsigned char>& grab, int width, int height,
                          const std::function<bool(int px, int py, double rgb[3])>& expected, double tolerance,
                          int* judged)
{
    std::ostringstream out;
    int wrong = 0;
    *judged = 0;
    if (grab.size() < size_t(width) * size_t(height) * 3)
        return "the grab is smaller than the window";
    for (int py = 0; py < height; ++py)
        for (int px = 0; px < width; ++px)
        {
            double want[3];
            // The pixel is skipped before want, possibly unset, is read. If every pixel is skipped
            // the result is empty too, and only judged tells that from a match.
            if (!expected(px, py, want))
                continue;
            ++*judged;
            const unsigned char* got = &grab[(size_t(py) * size_t(width) + size_t(px)) * 3];
            bool near = true;
            for (int c = 0; c < 3; ++c)
                near &= std::fabs(double(got[c]) - want[c]) <= tolerance;
            // Only wrong pixels reach the increment: with 7 of them, five are listed and the last
            // line says 7.
            if (!near && ++wrong <= 5)
                out << "(" << px << ", " << py << ") shows " << int(got[0]) << " " << int(got[1]) << " " << int(got[2])
                    << ", expected " << want[0] << " " << want[1] << " " << want[2] << "\n";
        }
    if (wrong > 5)
        out << "... " << wrong << " pixels in all\n";
    return out.str();
}

#include "Tests/GfxDevice/OpenGLWindow/SampleFrame.h"

#include "Tests/GfxDevice/OpenGLWindow/GUITextReference.h"

namespace
{
const char kHelloText[] = "Hello";
const int kHelloLeft = 320, kHelloTop = 240;
}  // namespace

std::string CompareSampleFrame(const SampleCube::Expected& expected, const std::vector<unsigned char>& rgb, int tolerance)
{
    SampleCube::Expected cube = expected;
    const GUITextReference::Box box = GUITextReference::TextBox(kHelloText, kHelloLeft, kHelloTop);
    for (int py = box.y0; py < box.y1; ++py)
        for (int px = box.x0; px < box.x1; ++px)
            cube.judged[size_t(py) * cube.width + px] = false;
    std::string mismatch = SampleCube::Compare(cube, rgb, tolerance);
    int inked = 0;
    mismatch += GUITextReference::CompareText(rgb, expected.rgb, expected.judged, expected.width, expected.height, kHelloText,
                                              kHelloLeft, kHelloTop, 8, &inked);
    // "Hello" at 16 pixels inks well over a hundred pixels.
    if (mismatch.empty() && inked < 100)
        mismatch = "only " + std::to_string(inked) + " pixels of the text are inked\n";
    return mismatch;
}

// Text drawn through GUI styles, as the X server shows it: the built player (OpenGL on Mesa) runs a
// level whose GUIStyleText script draws "Styled text" in orange with the built-in font over a
// dark blue clear: a label at (100, 100), the same label inside a window at (300, 200) (content
// at (10, 30) in it) and a clipping label 40 pixels wide at (100, 300). Each text must be
// FreeType's render of its line blended over the clear colour in the style's colour, placed
// within a pixel; the clipped one only left of its rectangle's right edge, the clear colour
// beyond it; the clear colour everywhere else.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>
#include "Tests/GfxDevice/OpenGLWindow/GUITextReference.h"
#include "Tests/GfxDevice/OpenGLWindow/GameWindowRun.h"

// The file's names live in a namespace of its own, so that the jumbo build can put it in one unit with its neighbours.
namespace GUIStyleTextTestsFile
{

namespace
{
const char kFrameLine[] = "GUI style text frame 5";
const char kText[] = "Styled text";
const int kWidth = 640, kHeight = 480;
const unsigned char kClear[3] = { 0, 0, 128 };
const unsigned char kInk[3] = { 255, 128, 64 };
// Where each line's top-left lands on screen (top-down), and for the clipped one the first
// column the clip hides.
struct PlacedText
{
    int left, top, clipFrom;
};
const PlacedText kTexts[] = { { 100, 100, kWidth }, { 310, 230, kWidth }, { 100, 300, 140 } };

std::string Compare(const std::vector<unsigned char>& rgb)
{
    std::vector<unsigned char> background(size_t(kWidth) * kHeight * 3);
    for (size_t i = 0; i < background.size(); ++i)
        background[i] = kClear[i % 3];
    // Outside the texts' boxes, and in a clipped box beyond its edge (one column left out on
    // either side of it), the clear colour.
    std::vector<bool> plain(size_t(kWidth) * kHeight, true);
    for (const PlacedText& t : kTexts)
    {
        const GUITextReference::Box box = GUITextReference::TextBox(kText, t.left, t.top);
        for (int py = box.y0 - 1; py < box.y1 + 1; ++py)
            for (int px = box.x0 - 1; px < box.x1 + 1; ++px)
                plain[size_t(py) * kWidth + px] = px > t.clipFrom;
    }
    std::string mismatch;
    int wrong = 0;
    for (size_t i = 0; i < plain.size(); ++i)
        if (plain[i])
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(rgb[i * 3 + c]) - int(kClear[c])) > 2 && ++wrong <= 5)
                    mismatch += "(" + std::to_string(i % kWidth) + ", " + std::to_string(i / kWidth) + ") is not the clear colour\n";
    if (wrong > 0)
        mismatch += std::to_string(wrong) + " channels outside the texts differ\n";
    for (const PlacedText& t : kTexts)
    {
        std::vector<bool> judged(plain.size(), true);
        for (size_t i = 0; i < judged.size(); ++i)
            judged[i] = int(i % kWidth) < t.clipFrom - 1;
        int inked = 0;
        const std::string text = GUITextReference::CompareText(rgb, background, judged, kWidth, kHeight, kText, t.left,
                                                               t.top, 8, &inked, kInk);
        if (!text.empty())
            mismatch += "text at (" + std::to_string(t.left) + ", " + std::to_string(t.top) + "):\n" + text;
        // The whole line inks well over a hundred pixels, the clipped one's first letters a few dozen.
        else if (inked < (t.clipFrom < kWidth ? 20 : 100))
            mismatch += "text at (" + std::to_string(t.left) + ", " + std::to_string(t.top) + ") inks only " +
                        std::to_string(inked) + " pixels\n";
    }
    return mismatch;
}
}  // namespace

TEST(GUIStyleTextDraw, LabelsShowTheirFontsGlyphsInTheStylesColourAndAClippingOneStopsAtItsEdge)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (the test runs under xvfb-run when xvfb is installed)";
    const GameWindowRun run = RunGameAndGrab(VORNA_GUI_STYLE_TEXT_DESCRIPTION, kFrameLine, Compare);
    ASSERT_TRUE(run.sawLine) << "the level never logged \"" << kFrameLine << "\"; its log:\n" << run.log;
    EXPECT_EQ("", run.mismatch);
    EXPECT_TRUE(run.closed);
    EXPECT_EQ(0, run.exitCode) << run.log;
    EXPECT_EQ(std::string::npos, run.log.find("Exception")) << run.log;
}

}  // namespace GUIStyleTextTestsFile

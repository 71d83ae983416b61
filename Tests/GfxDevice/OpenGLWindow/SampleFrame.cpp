#include "Tests/GfxDevice/OpenGLWindow/SampleFrame.h"

#include "Tests/GfxDevice/OpenGLWindow/GUITextReference.h"

#include <cmath>
#include <cstdlib>

namespace
{
const char kHelloText[] = "Hello";
const int kHelloLeft = 320, kHelloTop = 240;
// The text mesh's "Hello" in the upper-left corner, over the background.
const int kMeshLeft = 40, kMeshTop = 40;
// The GUI button and window in the game skin: plain rectangles of the skin's one-colour button
// and window pictures (blended by their alpha), each with its title centred in its padded content
// rectangle: the button's in the middle, light grey; the window's at the top, moved up 18 pixels
// into its title bar, white.
struct SkinnedControl
{
    const char* text;
    int x, y, width, height;
    unsigned char fill[4];
    int padLeft, padRight, padTop, padBottom;
    bool middle;
    int offsetY;
    unsigned char ink[3];
};
const SkinnedControl kControls[] = {
    { "Click me", 10, 10, 120, 30, { 64, 80, 112, 255 }, 6, 6, 3, 3, true, 0, { 230, 230, 230 } },
    { "Drag me", 200, 100, 160, 90, { 24, 24, 32, 224 }, 8, 8, 20, 8, false, -18, { 255, 255, 255 } },
};

// Where a control's title line starts (top-left, top-down), as the style places text of the
// line's width and height in its content rectangle.
void TitlePlace(const SkinnedControl& c, int* left, int* top)
{
    const double cx = c.x + c.padLeft, cy = c.y + c.padTop;
    const double cw = c.width - c.padLeft - c.padRight, ch = c.height - c.padTop - c.padBottom;
    *left = int(std::floor((cw - GUITextReference::TextWidth(c.text)) * 0.5 + cx + 0.5));
    *top = int(std::floor((c.middle ? (ch - GUITextReference::LineHeight()) * 0.5 : 0.0) + cy + c.offsetY + 0.5));
}

void LeaveUnjudged(SampleCube::Expected& e, const GUITextReference::Box& box)
{
    for (int py = box.y0; py < box.y1; ++py)
        for (int px = box.x0; px < box.x1; ++px)
            e.judged[size_t(py) * e.width + px] = false;
}
}  // namespace

std::string CompareSampleFrame(const SampleCube::Expected& expected, const std::vector<unsigned char>& rgb, int tolerance)
{
    SampleCube::Expected cube = expected;
    LeaveUnjudged(cube, GUITextReference::TextBox(kHelloText, kHelloLeft, kHelloTop));
    for (const SkinnedControl& c : kControls)
        LeaveUnjudged(cube, GUITextReference::Box{ c.x, c.y, c.x + c.width, c.y + c.height });
    // The text mesh is sampled through the camera's perspective: its box (one more pixel around)
    // is left out, and must hold white ink.
    GUITextReference::Box mesh = GUITextReference::TextBox(kHelloText, kMeshLeft, kMeshTop);
    mesh = GUITextReference::Box{ mesh.x0 - 1, mesh.y0 - 1, mesh.x1 + 1, mesh.y1 + 1 };
    LeaveUnjudged(cube, mesh);
    std::string mismatch = SampleCube::Compare(cube, rgb, tolerance);
    int meshInk = 0;
    for (int py = mesh.y0; py < mesh.y1; ++py)
        for (int px = mesh.x0; px < mesh.x1; ++px)
        {
            const size_t i = (size_t(py) * expected.width + px) * 3;
            meshInk += rgb.size() > i + 2 && rgb[i] >= 180 && rgb[i + 1] >= 180 && rgb[i + 2] >= 180;
        }
    // Its strokes, one to two pixels wide, ink some hundred pixels (none on the background).
    if (meshInk < 60)
        mismatch += "the text mesh inks " + std::to_string(meshInk) + " pixels of its box\n";
    int inked = 0;
    mismatch += GUITextReference::CompareText(rgb, expected.rgb, expected.judged, expected.width, expected.height, kHelloText,
                                              kHelloLeft, kHelloTop, 8, &inked);
    // "Hello" at 16 pixels inks well over a hundred pixels.
    if (mismatch.empty() && inked < 100)
        mismatch = "only " + std::to_string(inked) + " pixels of the text are inked\n";
    // The controls over the picture, their titles over the controls.
    std::vector<unsigned char> composed = expected.rgb;
    for (const SkinnedControl& c : kControls)
        for (int py = c.y; py < c.y + c.height; ++py)
            for (int px = c.x; px < c.x + c.width; ++px)
                for (int k = 0; k < 3; ++k)
                {
                    unsigned char& v = composed[(size_t(py) * expected.width + px) * 3 + k];
                    v = (unsigned char)std::lround((c.fill[k] * c.fill[3] + v * (255.0 - c.fill[3])) / 255.0);
                }
    for (const SkinnedControl& c : kControls)
    {
        int left = 0, top = 0;
        TitlePlace(c, &left, &top);
        const GUITextReference::Box box = GUITextReference::TextBox(c.text, left, top);
        int wrong = 0;
        for (int py = c.y; py < c.y + c.height; ++py)
            for (int px = c.x; px < c.x + c.width; ++px)
            {
                const size_t i = size_t(py) * expected.width + px;
                const bool inText = px >= box.x0 - 1 && px < box.x1 + 1 && py >= box.y0 - 1 && py < box.y1 + 1;
                for (int k = 0; k < 3 && expected.judged[i] && !inText; ++k)
                    wrong += std::abs(int(rgb[i * 3 + k]) - int(composed[i * 3 + k])) > tolerance + 1;
            }
        if (wrong > 0)
            mismatch += std::string("the control of \"") + c.text + "\": " + std::to_string(wrong) + " channels differ\n";
        int titleInked = 0;
        const std::string differences = GUITextReference::CompareText(rgb, composed, expected.judged, expected.width,
                                                                      expected.height, c.text, left, top, 8, &titleInked,
                                                                      c.ink);
        if (!differences.empty() || titleInked < 50)
            mismatch += std::string("GUI title \"") + c.text + "\" (" + std::to_string(titleInked) + " pixels inked):\n" +
                        differences;
    }
    return mismatch;
}

std::string CompareWithInset(const SampleCube::Expected& expected, const std::vector<unsigned char>& rgb, int tolerance,
                             SampleTerrainInset::Judgement* inset, bool treeShown)
{
    std::string mismatch = CompareSampleFrame(expected, rgb, tolerance);
    *inset = SampleTerrainInset::Judge(rgb, expected.width, expected.height);
    const SampleTerrainInset::PixelRect r = SampleTerrainInset::InsetPixels(expected.width, expected.height);
    const int inner = (r.x1 - r.x0 - 2) * (r.y1 - r.y0 - 2);
    if (inset->judged * 10 < inner * 7 || inset->wrong * 100 > inset->judged * 3 || inset->background > 0 ||
        inset->grass < 200 || inset->grassDiffering * 10 < inset->grass * 3 || inset->tree < 10 ||
        (treeShown && inset->treeDiffering * 10 < inset->tree * 5))
        mismatch += "terrain inset: " + std::to_string(inset->judged) + " judged, " + std::to_string(inset->wrong) + " wrong, " +
                    std::to_string(inset->background) + " show the background, " + std::to_string(inset->grassDiffering) +
                    " of " + std::to_string(inset->grass) + " grass and " + std::to_string(inset->treeDiffering) + " of " +
                    std::to_string(inset->tree) + " tree pixels differ\n" + inset->report;
    return mismatch;
}

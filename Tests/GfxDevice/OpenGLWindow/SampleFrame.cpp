#include "Tests/GfxDevice/OpenGLWindow/SampleFrame.h"

#include "Tests/GfxDevice/OpenGLWindow/GUITextReference.h"

namespace
{
const char kHelloText[] = "Hello";
const int kHelloLeft = 320, kHelloTop = 240;
// The text mesh's "Hello" in the upper-left corner, over the background.
const int kMeshLeft = 40, kMeshTop = 40;
// The GUI button's and window's titles in plain styles: black text at their rectangles' corners.
struct GUITitle
{
    const char* text;
    int left, top;
};
const GUITitle kGUITitles[] = { { "Click me", 10, 10 }, { "Drag me", 200, 100 } };
const unsigned char kBlack[3] = { 0, 0, 0 };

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
    for (const GUITitle& title : kGUITitles)
        LeaveUnjudged(cube, GUITextReference::TextBox(title.text, title.left, title.top));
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
    for (const GUITitle& title : kGUITitles)
    {
        int titleInked = 0;
        const std::string differences = GUITextReference::CompareText(rgb, expected.rgb, expected.judged, expected.width,
                                                                      expected.height, title.text, title.left, title.top, 8,
                                                                      &titleInked, kBlack);
        if (!differences.empty() || titleInked < 50)
            mismatch += std::string("GUI title \"") + title.text + "\" (" + std::to_string(titleInked) + " pixels inked):\n" +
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

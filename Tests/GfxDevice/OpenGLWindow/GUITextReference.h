#pragma once
// A line of screen text as FreeType itself renders it: the glyphs of DejaVu Sans (the face the
// sample's built-in "Arial.ttf" is made from) at 16 pixels, unhinted, each bitmap placed at its
// pen position (advances rounded to whole pixels, the bitmap's top measured down from the
// line's top by the face's ascender), its ink (white unless given) blended by the glyph's coverage
// over a background.
#include <string>
#include <vector>

namespace GUITextReference
{
struct Box
{
    int x0, y0, x1, y1;  // pixels, rows top-down, x1 and y1 outside
};

// The line's width: its advances, each rounded to whole pixels.
int TextWidth(const char* text);
// The face's line spacing at 16 pixels, rounded to whole pixels.
int LineHeight();

// The box the text can cover whose line starts at (left, top), top-down, with a margin of 2.
Box TextBox(const char* text, int left, int top);

// Compares the grab (top-down RGB, width x height) inside the text's box with the composed text
// over the background picture (same layout), for the text placed at (left, top) give or take one
// pixel in each direction; judged[i] false leaves a pixel out. Empty when some placement matches
// every judged pixel within tolerance per channel, else the best placement's differences.
// inked receives the number of judged pixels of that placement at least half covered.
std::string CompareText(const std::vector<unsigned char>& grab, const std::vector<unsigned char>& background,
                        const std::vector<bool>& judged, int width, int height, const char* text, int left, int top,
                        int tolerance, int* inked, const unsigned char inkColour[3] = nullptr);
}  // namespace GUITextReference

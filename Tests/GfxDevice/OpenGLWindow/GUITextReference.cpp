/*
 * Lays a line of text out with FreeType and checks a grabbed picture against it. LayOutLine makes
 * the glyph list and metrics that the width, line height, box and comparison all come from, so
 * they agree on one layout. CompareText composes the glyphs over the background at nine
 * neighbouring placements and keeps the one with the fewest wrong pixels. Nothing is cached: each
 * layout opens the library and the face anew.
 */
#include "Tests/GfxDevice/OpenGLWindow/GUITextReference.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace GUITextReference
{
namespace
{
const char kFacePath[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const int kPixelSize = 16;

struct Glyph
{
    int x, y;  // top-left, relative to the line's start and top
    int width, rows;
    // Width x rows bytes, 0 to 255, without row padding; empty for a blank such as a space, which
    // still moves the pen.
    std::vector<unsigned char> coverage;
};

// The glyphs of the line, or none when the face cannot be read; *width receives the pen's
// place after the last glyph and *lineHeight the face's rounded line spacing.
std::vector<Glyph> LayOutLine(const char* text, int* width = nullptr, int* lineHeight = nullptr)
{
    std::vector<Glyph> glyphs;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return glyphs;
    FT_Face face = nullptr;
    if (FT_New_Face(library, kFacePath, 0, &face) == 0)
    {
        // Sizes are in 64ths of a point, and at 72 dpi a point is a pixel, so this asks for 16
        // pixels.
        FT_Set_Char_Size(face, 0, kPixelSize * 64, 72, 72);
        const float ascent = float(face->size->metrics.ascender) / 64.0f;
        int pen = 0;
        for (const char* c = text; *c != 0; ++c)
        {
            if (FT_Load_Char(face, FT_ULong((unsigned char)*c), FT_LOAD_NO_HINTING | FT_LOAD_RENDER) != 0)
                continue;
            const FT_GlyphSlot slot = face->glyph;
            Glyph g;
            g.x = pen + slot->bitmap_left;
            // bitmap_top counts up from the baseline. With an ascent of 15 and a top of 12,
            // floor(-2.5) is -3, so the glyph starts 3 rows below the line's top.
            g.y = -int(std::floor(float(slot->bitmap_top) - ascent + 0.5f));
            g.width = int(slot->bitmap.width);
            g.rows = int(slot->bitmap.rows);
            // The next FT_Load_Char overwrites the slot's bitmap, so it is copied here; source
            // rows are pitch bytes apart, which can be more than the width.
            for (int y = 0; y < g.rows; ++y)
                for (int x = 0; x < g.width; ++x)
                    g.coverage.push_back(slot->bitmap.buffer[y * slot->bitmap.pitch + x]);
            glyphs.push_back(g);
            pen += int(std::floor(float(slot->advance.x) / 64.0f + 0.5f));
        }
        if (width != nullptr)
            *width = pen;
        if (lineHeight != nullptr)
            *lineHeight = int(std::floor(float(face->size->metrics.height) / 64.0f + 0.5f));
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return glyphs;
}
}  // namespace

int TextWidth(const char* text)
{
    int width = 0;
    LayOutLine(text, &width);
    return width;
}

int LineHeight()
{
    int lineHeight = 0;
    // With empty text the glyph loop does not run, but the face's spacing is still read; 0 comes
    // back when the face cannot be opened.
    LayOutLine("", nullptr, &lineHeight);
    return lineHeight;
}

Box TextBox(const char* text, int left, int top)
{
    // Starting from the line's origin keeps that point inside the box even when every glyph begins
    // below or to the right of it.
    Box box = { left, top, left, top };
    for (const Glyph& g : LayOutLine(text))
    {
        box.x0 = std::min(box.x0, left + g.x);
        box.y0 = std::min(box.y0, top + g.y);
        box.x1 = std::max(box.x1, left + g.x + g.width);
        box.y1 = std::max(box.y1, top + g.y + g.rows);
    }
    return Box{ box.x0 - 2, box.y0 - 2, box.x1 + 2, box.y1 + 2 };
}

std::string CompareText(const std::vector<unsigned char>& grab, const std::vector<unsigned char>& background,
                        const std::vector<bool>& judged, int width, int height, const char* text, int left, int top,
                        int tolerance, int* inked, const unsigned char inkColour[3])
{
    static const unsigned char kWhite[3] = { 255, 255, 255 };
    if (inkColour == nullptr)
        inkColour = kWhite;
    const std::vector<Glyph> glyphs = LayOutLine(text);
    // An empty text ends here too. This return and the next leave *inked as the caller set it.
    if (glyphs.empty())
        return std::string("no glyphs from ") + kFacePath;
    if (grab.size() != size_t(width) * height * 3 || background.size() != grab.size())
        return "pictures of different sizes";
    const Box box = TextBox(text, left, top);
    std::string best;
    int bestWrong = -1;
    *inked = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
        {
            std::vector<int> cover(size_t(width) * height, 0);
            for (const Glyph& g : glyphs)
                for (int y = 0; y < g.rows; ++y)
                    for (int x = 0; x < g.width; ++x)
                    {
                        const int px = left + dx + g.x + x, py = top + dy + g.y + y;
                        // Where neighbouring glyphs overlap their coverage adds up, capped at
                        // full: 200 and 100 give 255.
                        if (px >= 0 && px < width && py >= 0 && py < height)
                            cover[size_t(py) * width + px] = std::min(255, cover[size_t(py) * width + px] + g.coverage[size_t(y * g.width + x)]);
                    }
            int wrong = 0, ink = 0;
            std::string report;
            // One pixel more than the box's own margin of 2, so a line shifted by one still has
            // background judged around it.
            for (int py = std::max(0, box.y0 - 1); py < std::min(height, box.y1 + 1); ++py)
                for (int px = std::max(0, box.x0 - 1); px < std::min(width, box.x1 + 1); ++px)
                {
                    const size_t i = size_t(py) * width + px;
                    if (!judged[i])
                        continue;
                    const double a = cover[i] / 255.0;
                    ink += cover[i] >= 128;
                    bool same = true;
                    int want[3];
                    for (int c = 0; c < 3; ++c)
                    {
                        // Ink (255, 128, 64) over (0, 0, 128) at coverage 128 gives (128, 64, 96).
                        want[c] = int(std::lround(inkColour[c] * a + background[i * 3 + c] * (1.0 - a)));
                        same = same && std::abs(int(grab[i * 3 + c]) - want[c]) <= tolerance;
                    }
                    if (same)
                        continue;
                    if (++wrong <= 5)
                    {
                        char line[160];
                        std::snprintf(line, sizeof(line), "text pixel (%d, %d): (%d, %d, %d), expected (%d, %d, %d)\n", px, py,
                                      grab[i * 3], grab[i * 3 + 1], grab[i * 3 + 2], want[0], want[1], want[2]);
                        report += line;
                    }
                }
            // Strictly fewer, so the earliest placement wins a tie.
            if (bestWrong < 0 || wrong < bestWrong)
            {
                bestWrong = wrong;
                *inked = ink;
                char line[96];
                std::snprintf(line, sizeof(line), "%d text pixels differ with the text moved by (%d, %d)\n", wrong, dx, dy);
                // If no pixel in the box is judged, this also counts as a match, with *inked at 0;
                // callers tell the two apart by that count.
                best = wrong == 0 ? std::string() : report + line;
            }
        }
    return best;
}
}  // namespace GUITextReference

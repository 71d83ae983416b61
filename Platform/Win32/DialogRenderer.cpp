// Contents: the font (FreeType glyph cache); pixel primitives; one painter per control kind;
// the walk over the window tree.
#include "Platform/Win32/DialogRenderer.h"
#include <ft2build.h>
#include FT_FREETYPE_H
#include <algorithm>
#include <cstring>
#include <mutex>
#include "Platform/Win32/Dialog.h"
#include "Platform/Win32/Win32State.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kDialogFontPath[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// 8 points at 96 dots per inch.
const int kFontPixelSize = 11;

struct Glyph
{
    int width = 0, rows = 0, left = 0, top = 0, advance = 0;
    std::vector<unsigned char, stl_allocator<unsigned char, kMemDefaultId> > coverage;
};

struct DialogFont
{
    bool loaded = false;
    int ascender = 0, lineHeight = kDialogBaseHeightUnit;
    Glyph glyphs[128];
};

// Printable ASCII rendered once; other characters are drawn as '?'.
const DialogFont& GetFont()
{
    static DialogFont* font = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        font = VORNA_NEW(DialogFont, kMemDefault)(); // kept for the process: dialogs may be drawn until exit
        FT_Library library = nullptr;
        FT_Face face = nullptr;
        if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, kDialogFontPath, 0, &face) != 0 ||
            FT_Set_Pixel_Sizes(face, 0, kFontPixelSize) != 0)
        {
            ErrorString(Format("Dialog font \"%s\" could not be loaded; dialog text is not drawn", kDialogFontPath));
            if (library != nullptr)
                FT_Done_FreeType(library);
            return;
        }
        font->ascender = int(face->size->metrics.ascender >> 6);
        for (int c = 32; c < 127; ++c)
        {
            if (FT_Load_Char(face, FT_ULong(c), FT_LOAD_RENDER) != 0)
                continue;
            const FT_GlyphSlot slot = face->glyph;
            Glyph& g = font->glyphs[c];
            g.width = int(slot->bitmap.width);
            g.rows = int(slot->bitmap.rows);
            g.left = slot->bitmap_left;
            g.top = slot->bitmap_top;
            g.advance = int(slot->advance.x >> 6);
            g.coverage.resize(size_t(g.width) * size_t(g.rows));
            for (int y = 0; y < g.rows; ++y)
                std::memcpy(&g.coverage[size_t(y * g.width)], slot->bitmap.buffer + y * slot->bitmap.pitch, size_t(g.width));
        }
        FT_Done_Face(face);
        FT_Done_FreeType(library);
        font->loaded = true;
    });
    return *font;
}

const Glyph& GlyphOf(char c)
{
    const unsigned char code = (unsigned char)c;
    return GetFont().glyphs[code >= 32 && code < 127 ? code : '?'];
}

struct Painter
{
    DialogCanvas& canvas;
    RECT clip;

    void Pixel(int x, int y, uint32_t color)
    {
        if (x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom)
            canvas.pixels[size_t(y) * size_t(canvas.width) + size_t(x)] = color;
    }
    void Blend(int x, int y, uint32_t color, unsigned coverage)
    {
        if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom || coverage == 0)
            return;
        uint32_t& target = canvas.pixels[size_t(y) * size_t(canvas.width) + size_t(x)];
        uint32_t result = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8)
        {
            const unsigned a = (color >> shift) & 0xFF, b = (target >> shift) & 0xFF;
            result |= ((a * coverage + b * (255 - coverage) + 127) / 255) << shift;
        }
        target = result;
    }
    void Fill(const RECT& r, uint32_t color)
    {
        const int left = std::max<int>(r.left, clip.left), right = std::min<int>(r.right, clip.right);
        for (int y = std::max<int>(r.top, clip.top); y < std::min<int>(r.bottom, clip.bottom); ++y)
            for (int x = left; x < right; ++x)
                canvas.pixels[size_t(y) * size_t(canvas.width) + size_t(x)] = color;
    }
    // A frame on the rectangle's outermost pixels.
    void Frame(const RECT& r, uint32_t color, int thickness = 1)
    {
        for (int t = 0; t < thickness; ++t)
        {
            for (int x = r.left + t; x < r.right - t; ++x)
            {
                Pixel(x, r.top + t, color);
                Pixel(x, r.bottom - 1 - t, color);
            }
            for (int y = r.top + t; y < r.bottom - t; ++y)
            {
                Pixel(r.left + t, y, color);
                Pixel(r.right - 1 - t, y, color);
            }
        }
    }
    // Text lines (split at "\r\n" or "\n") with the first line's top at y.
    void Text(int x, int y, const EngineString& text, uint32_t color)
    {
        const DialogFont& font = GetFont();
        if (!font.loaded)
            return;
        int penX = x, lineTop = y;
        for (size_t i = 0; i < text.size(); ++i)
        {
            const char c = text[i];
            if (c == '\r')
                continue;
            if (c == '\n')
            {
                penX = x;
                lineTop += font.lineHeight;
                continue;
            }
            const Glyph& g = GlyphOf(c);
            const int baseline = lineTop + font.ascender;
            for (int gy = 0; gy < g.rows; ++gy)
                for (int gx = 0; gx < g.width; ++gx)
                    Blend(penX + g.left + gx, baseline - g.top + gy, color, g.coverage[size_t(gy * g.width + gx)]);
            penX += g.advance;
        }
    }
    void CentredText(const RECT& r, const EngineString& text, uint32_t color)
    {
        const int width = MeasureDialogText(text.c_str());
        Text(r.left + (r.right - r.left - width) / 2, r.top + (r.bottom - r.top - GetFont().lineHeight) / 2, text, color);
    }
};

EngineString TitleOf(HWND window)
{
    WCHAR buffer[512] = {};
    GetWindowTextW(window, buffer, 512);
    return WideToUTF8(buffer);
}

// The window's rectangle in the canvas (the top-level dialog's client coordinates).
RECT CanvasRect(HWND window, HWND root)
{
    RECT r = {};
    GetWindowRect(window, &r);
    POINT p = {r.left, r.top};
    MapWindowPoints(nullptr, root, &p, 1);
    return RECT{p.x, p.y, p.x + (r.right - r.left), p.y + (r.bottom - r.top)};
}

RECT Intersect(const RECT& a, const RECT& b)
{
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

void PaintButton(Painter& p, const RECT& r, const DialogControlState& s, const EngineString& text)
{
    const DWORD type = s.style & BS_TYPEMASK;
    if (type == BS_GROUPBOX)
    {
        const int top = r.top + GetFont().lineHeight / 2;
        p.Frame(RECT{r.left, top, r.right, r.bottom}, kDialogFrameColor);
        if (!text.empty())
        {
            const int width = MeasureDialogText(text.c_str());
            p.Fill(RECT{r.left + 6, r.top, r.left + 10 + width, top + 1}, kDialogFaceColor);
            p.Text(r.left + 8, r.top, text, kDialogTextColor);
        }
        return;
    }
    if (type == BS_AUTOCHECKBOX)
    {
        const int size = 13, top = r.top + (r.bottom - r.top - size) / 2;
        const RECT box = {r.left, top, r.left + size, top + size};
        p.Fill(box, kDialogWindowColor);
        p.Frame(box, kDialogFrameColor);
        if (s.check == BST_CHECKED)
            for (int i = 0; i < 7; ++i) // a tick: down-right for three pixels, then up-right
            {
                const int x = box.left + 3 + i, y = i < 3 ? box.top + 6 + i : box.top + 8 - (i - 2);
                p.Pixel(x, y, kDialogTextColor);
                p.Pixel(x, y + 1, kDialogTextColor);
            }
        p.Text(r.left + size + 4, r.top + (r.bottom - r.top - GetFont().lineHeight) / 2, text, kDialogTextColor);
        return;
    }
    p.Fill(r, 0xFFE1E1E1);
    if (type == BS_DEFPUSHBUTTON)
        p.Frame(r, kDialogDefaultFrameColor, 2);
    else
        p.Frame(r, kDialogFrameColor);
    p.CentredText(r, text, kDialogTextColor);
}

void PaintStatic(Painter& p, const RECT& r, const DialogControlState& s, const EngineString& text)
{
    if ((s.style & SS_TYPEMASK) != SS_BITMAP)
    {
        p.Text(r.left, r.top, text, kDialogTextColor);
        return;
    }
    const Win32Bitmap* bitmap = s.image;
    if (bitmap == nullptr)
        return;
    // Centred in the control (SS_CENTERIMAGE), cut to it.
    const int left = r.left + ((r.right - r.left) - bitmap->width) / 2, top = r.top + ((r.bottom - r.top) - bitmap->height) / 2;
    const RECT saved = p.clip;
    p.clip = Intersect(p.clip, r);
    for (int y = 0; y < bitmap->height; ++y)
        for (int x = 0; x < bitmap->width; ++x)
            p.Pixel(left + x, top + y, 0xFF000000u | bitmap->pixels[size_t(y) * size_t(bitmap->width) + size_t(x)]);
    p.clip = saved;
}

void PaintCombo(Painter& p, const RECT& r, const DialogControlState& s, bool listPass)
{
    const RECT edit = {r.left, r.top, r.right, r.top + kComboEditHeight};
    if (!listPass)
    {
        p.Fill(edit, kDialogWindowColor);
        p.Frame(edit, kDialogFrameColor);
        if (s.selection >= 0 && s.selection < int(s.strings.size()))
            p.Text(edit.left + 4, edit.top + (kComboEditHeight - GetFont().lineHeight) / 2, s.strings[size_t(s.selection)],
                   kDialogTextColor);
        const int cx = edit.right - 10, cy = edit.top + kComboEditHeight / 2 - 1;
        for (int i = 0; i < 4; ++i) // the arrow
            for (int x = cx - 3 + i; x <= cx + 3 - i; ++x)
                p.Pixel(x, cy + i, kDialogTextColor);
        return;
    }
    if (!s.dropped)
        return;
    const int rows = std::min<int>(int(s.strings.size()), std::max(1, (r.bottom - edit.bottom) / kComboRowHeight));
    const RECT list = {r.left, edit.bottom, r.right, edit.bottom + rows * kComboRowHeight + 2};
    p.Fill(list, kDialogWindowColor);
    p.Frame(list, kDialogFrameColor);
    for (int i = 0; i < rows; ++i)
    {
        const RECT row = {list.left + 1, list.top + 1 + i * kComboRowHeight, list.right - 1, list.top + 1 + (i + 1) * kComboRowHeight};
        const bool selected = i == s.selection;
        if (selected)
            p.Fill(row, kDialogSelectionColor);
        p.Text(row.left + 3, row.top + (kComboRowHeight - GetFont().lineHeight) / 2, s.strings[size_t(i)],
               selected ? kDialogSelectedTextColor : kDialogTextColor);
    }
}

void PaintTab(Painter& p, HWND tab, const RECT& r, const DialogControlState& s)
{
    RECT first = {};
    const bool hasTabs = GetTabItemRect(tab, 0, first);
    const bool vertical = (s.style & TCS_VERTICAL) != 0, farSide = (s.style & TCS_BOTTOM) != 0;
    RECT body = r;
    if (hasTabs)
    {
        const int extent = kTabItemMargin + kTabItemHeight;
        if (vertical)
            (farSide ? body.right : body.left) += farSide ? -extent : extent;
        else
            (farSide ? body.bottom : body.top) += farSide ? -extent : extent;
    }
    p.Fill(body, kDialogWindowColor);
    p.Frame(body, kDialogFrameColor);
    for (int i = 0; i < int(s.strings.size()); ++i)
    {
        RECT item;
        if (!GetTabItemRect(tab, i, item))
            continue;
        item = RECT{r.left + item.left, r.top + item.top, r.left + item.right, r.top + item.bottom};
        const bool selected = i == s.selection;
        if (selected && !vertical && !farSide)
            item.bottom += 1; // joins the body
        p.Fill(item, selected ? kDialogWindowColor : kDialogFaceColor);
        p.Frame(item, kDialogFrameColor);
        if (selected && !vertical && !farSide)
            for (int x = item.left + 1; x < item.right - 1; ++x)
                p.Pixel(x, item.bottom - 1, kDialogWindowColor);
        p.CentredText(item, s.strings[size_t(i)], kDialogTextColor);
    }
}

void PaintList(Painter& p, const RECT& r, const DialogControlState& s)
{
    p.Fill(r, kDialogWindowColor);
    p.Frame(r, kDialogFrameColor);
    const RECT saved = p.clip;
    p.clip = Intersect(p.clip, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1});
    p.Fill(RECT{r.left, r.top, r.right, r.top + kListHeaderHeight}, kDialogFaceColor);
    int left = r.left;
    for (size_t c = 0; c < s.columnWidths.size(); ++c)
    {
        p.Text(left + 6, r.top + (kListHeaderHeight - GetFont().lineHeight) / 2, s.columnTitles[c], kDialogTextColor);
        left += s.columnWidths[c];
        for (int y = r.top; y < r.top + kListHeaderHeight; ++y)
            p.Pixel(left - 1, y, kDialogFrameColor);
    }
    for (int x = r.left; x < r.right; ++x)
        p.Pixel(x, r.top + kListHeaderHeight - 1, kDialogFrameColor);
    for (int row = 0; row < int(s.rows.size()); ++row)
    {
        const int top = r.top + kListHeaderHeight + row * kListRowHeight;
        if (top >= r.bottom)
            break;
        const bool selected = row == s.selection;
        if (selected) // full-row selection
            p.Fill(RECT{r.left, top, r.right, top + kListRowHeight}, kDialogSelectionColor);
        int x = r.left;
        for (size_t c = 0; c < s.columnWidths.size() && c < s.rows[size_t(row)].size(); ++c)
        {
            const RECT cell = Intersect(p.clip, RECT{x, top, x + s.columnWidths[c] - 2, top + kListRowHeight});
            const RECT outer = p.clip;
            p.clip = cell;
            p.Text(x + 6, top + (kListRowHeight - GetFont().lineHeight) / 2, s.rows[size_t(row)][c],
                   selected ? kDialogSelectedTextColor : kDialogTextColor);
            p.clip = outer;
            x += s.columnWidths[c];
        }
    }
    p.clip = saved;
}

void PaintChildren(Painter& p, HWND parent, HWND root, bool listPass)
{
    for (HWND child : GetRelatedWindows(parent, true))
    {
        if (!IsWindowVisible(child))
            continue;
        const RECT r = CanvasRect(child, root);
        const DialogControlState* s = GetDialogControlState(child);
        if (s == nullptr) // a child dialog (a tab page)
        {
            if (!listPass)
                p.Fill(r, kDialogWindowColor);
            PaintChildren(p, child, root, listPass);
            continue;
        }
        if (listPass)
        {
            if (s->kind == DialogControlState::kComboBox)
                PaintCombo(p, r, *s, true);
            continue;
        }
        switch (s->kind)
        {
        case DialogControlState::kButton: PaintButton(p, r, *s, TitleOf(child)); break;
        case DialogControlState::kStatic: PaintStatic(p, r, *s, TitleOf(child)); break;
        case DialogControlState::kComboBox: PaintCombo(p, r, *s, false); break;
        case DialogControlState::kTab: PaintTab(p, child, r, *s); break;
        case DialogControlState::kListView: PaintList(p, r, *s); break;
        }
    }
}
}

int MeasureDialogText(const char* text)
{
    if (text == nullptr || !GetFont().loaded)
        return 0;
    int width = 0;
    for (const char* c = text; *c != 0 && *c != '\r' && *c != '\n'; ++c)
        width += GlyphOf(*c).advance;
    return width;
}

bool IsDialogFontLoaded() { return GetFont().loaded; }

bool RenderDialog(HWND dialog, DialogCanvas& canvas)
{
    RECT client;
    if (!IsWindow(dialog) || !GetClientRect(dialog, &client))
        return false;
    canvas.width = std::max<int>(0, client.right);
    canvas.height = std::max<int>(0, client.bottom);
    canvas.pixels.assign(size_t(canvas.width) * size_t(canvas.height), kDialogFaceColor);
    Painter painter{canvas, RECT{0, 0, canvas.width, canvas.height}};
    PaintChildren(painter, dialog, dialog, false);
    PaintChildren(painter, dialog, dialog, true); // open drop-down lists above everything
    return true;
}

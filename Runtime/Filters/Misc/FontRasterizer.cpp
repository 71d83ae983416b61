// Dynamic fonts: the embedded faces, the load flags per rendering mode and glyph rendering.
#include <cmath>
#include <cstring>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include "Platform/Win32/Registry.h"
#include "Runtime/Filters/Misc/DynamicFontSystem.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/FontRenderingSettings.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// -1 unread, else whether the desktop smooths fonts.
int s_DesktopFontSmoothing = -1;

// Stays at "2", and so answers true, when the key or value cannot be read or is not a string.
bool ReadDesktopFontSmoothing()
{
    EngineString value = "2";
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_READ, &key) == 0)
    {
        char buffer[64] = {};
        DWORD type = 0, size = sizeof(buffer) - 1;
        if (RegQueryValueExA(key, "FontSmoothing", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) == 0 &&
            (type == REG_SZ || type == REG_EXPAND_SZ))
            value.assign(buffer, strnlen(buffer, size));
        RegCloseKey(key);
    }
    return value == "2";
}
}

void ForgetDesktopFontSmoothing() { s_DesktopFontSmoothing = -1; }

int GetFreeTypeLoadFlags(int size, int mode)
{
    (void)size;
    switch (mode)
    {
    case kFontRenderingSmooth: return FT_LOAD_NO_HINTING;
    case kFontRenderingHintedSmooth: return FT_LOAD_DEFAULT;
    case kFontRenderingHintedRaster: return FT_LOAD_TARGET_MONO;
    case kFontRenderingOSDefault:
        // The registry is read once and the answer kept until ForgetDesktopFontSmoothing resets
        // it.
        if (s_DesktopFontSmoothing < 0)
            s_DesktopFontSmoothing = ReadDesktopFontSmoothing() ? 1 : 0;
        return s_DesktopFontSmoothing ? FT_LOAD_DEFAULT : FT_LOAD_TARGET_MONO;
    default:
        ErrorString("Unknown font rendering mode.");
        return FT_LOAD_NO_HINTING;
    }
}

// FreeType does not copy the font file, so m_FontData must stay unchanged while these faces are
// open. m_FaceCache is declared after it and is therefore destroyed first.
void Font::SetupDynamicFont()
{
    FT_Library library = GetDynamicFontLibrary();
    if (m_FontData.empty() || library == nullptr)
        return;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library, m_FontData.data(), FT_Long(m_FontData.size()), 0, &face) != 0)
    {
        ErrorString("Failed to load font from memory");
        return;
    }
    const EngineString family = face->family_name != nullptr ? face->family_name : "Unreadeable font name.";
    // At the front of the list the embedded family is tried before the other names; the comparison
    // stops a repeated setup from adding it twice.
    if (m_FontNames.empty() || m_FontNames.front() != family)
        m_FontNames.insert(m_FontNames.begin(), family);
    const int style = FreeTypeStyleToFontStyle(face->style_flags);
    m_FaceCache.Insert(FontFaceKey(family, style), face);
    // GetFaceForCharacter falls back to style 0, so a file that is bold or italic itself is filed
    // there as well. It needs a second face because each entry closes its own.
    if (style != 0)
    {
        FT_Face plain = nullptr;
        if (FT_New_Memory_Face(library, m_FontData.data(), FT_Long(m_FontData.size()), 0, &plain) == 0)
            m_FaceCache.Insert(FontFaceKey(family, 0), plain);
    }
}

const UInt8* Font::RenderGlyph(unsigned& width, unsigned& height, int& pitch, Rectf& vert, float& advance, int ch,
                               int size, int style)
{
    width = height = 0;
    pitch = 0;
    vert = Rectf();
    advance = 0.0f;
    if (size == 0)
        size = m_FontSize;
    // Sizes are pixels; FreeType takes 26.6 units in a signed long, so a size beyond this
    // cannot be set and no glyph of it fits any texture.
    if (size <= 0 || size > 65535)
        return nullptr;
    FT_Face face = m_FaceCache.GetFaceForStyle(m_FontNames, m_FallbackFonts, style, ch);
    if (face == nullptr)
    {
        Font* builtin = static_cast<Font*>(GetBuiltinResourceManager().GetResource(CLASS_Font, "Arial.ttf"));
        // If this font is the built-in one, the search above has already covered it.
        if (builtin == nullptr || builtin == this)
            return nullptr;
        face = builtin->m_FaceCache.GetFaceForStyle(m_FontNames, builtin->m_FallbackFonts, style, ch);
        if (face == nullptr)
            return nullptr;
    }
    FT_Matrix matrix;
    // Styles the face lacks are imitated, in 16.16 fixed point: 0x14000 widens by 1.25 for bold,
    // 0x4000 slants by a quarter of the height for italic. The matrix stays on the shared face, so
    // it is set for every glyph, even when it changes nothing.
    matrix.xx = (style & kFontStyleBold) && !(face->style_flags & FT_STYLE_FLAG_BOLD) ? 0x14000 : 0x10000;
    matrix.xy = (style & kFontStyleItalic) && !(face->style_flags & FT_STYLE_FLAG_ITALIC) ? 0x4000 : 0;
    matrix.yx = 0;
    matrix.yy = 0x10000;
    FT_Set_Transform(face, &matrix, nullptr);
    // At 72 dpi a point is a pixel, so size 16 becomes 1024 units and 16 pixels.
    FT_Set_Char_Size(face, 0, FT_F26Dot6(size * 64), 72, 72);
    const FT_UInt glyphIndex = FT_Get_Char_Index(face, FT_ULong(ch));
    if (glyphIndex == 0)
        return nullptr;
    const int flags = GetFreeTypeLoadFlags(size, m_FontRenderingMode);
    if (FT_Load_Glyph(face, glyphIndex, flags) != 0)
        return nullptr;
    FT_GlyphSlot slot = face->glyph;
    // The load flags carry the render mode in bits 16 to 19, so the mono target also renders in
    // mono.
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_Render_Mode((flags >> 16) & 15)) != 0)
        return nullptr;
    FT_Bitmap* bitmap = &slot->bitmap;
    if (bitmap->pixel_mode != FT_PIXEL_MODE_GRAY)
    {
        FT_Bitmap* converted = GetFontConversionBitmap();
        // One byte per pixel with rows aligned to 4, so the pitch can exceed the width. The result
        // lives in a shared bitmap that the next conversion overwrites.
        if (converted == nullptr || FT_Bitmap_Convert(GetDynamicFontLibrary(), bitmap, converted, 4) != 0)
            return nullptr;
        if (converted->num_grays != 256 && converted->num_grays > 1)
        {
            // Stretches the grey levels to 0..255: with two levels the scale is 255, so 0 and 1
            // become 0 and 255.
            const float scale = 1.0f / float(converted->num_grays - 1) * 255.0f;
            const size_t bytes = size_t(converted->rows) * size_t(std::abs(converted->pitch));
            for (size_t i = 0; i < bytes; ++i)
                converted->buffer[i] = UInt8(float(converted->buffer[i]) * scale);
        }
        bitmap = converted;
    }
    width = bitmap->width;
    height = bitmap->rows;
    pitch = bitmap->pitch;
    // The top is measured from the ascent and the height runs downwards: top 12, ascent 14 and 10
    // rows give y -2 and height -10.
    vert = Rectf(float(slot->bitmap_left), float(slot->bitmap_top) - m_Ascent, float(width), -float(height));
    // Rounds 26.6 units to whole pixels: 620 / 64 is 9.69, so 10.
    advance = std::floor(float(slot->advance.x) / 64.0f + 0.5f);
    // An empty glyph returns null but keeps its advance; the zero area tells the caller that this
    // is no failure.
    return width * height != 0 ? bitmap->buffer : nullptr;
}

// The glyph texture of a dynamic font: pages of a texture that grows, glyphs packed at candidate
// points, rebuilds that keep this frame's glyphs, and the notifications after a rebuild.
#include <algorithm>
#include <cstring>
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocationNoArgs.h"
#include "Runtime/Utilities/LogAssert.h"

void RebuildAllTextMeshes();

ProfilerInformation gFontCacheFontForTextMarker("Font.CacheFontForText", kProfilerGUI);

namespace
{
// Counts the rebuild notifications now running, so that a rebuild set off while text meshes are
// being redone leaves the script callback to the outermost one.
int s_FontRebuildDepth = 0;

// Copies the highest set bit of n - 1 into all lower bits, then adds one. 100 gives 128, and 128
// stays 128 because of the initial decrement.
unsigned NextPowerOfTwoForFontPage(unsigned n)
{
    if (n == 0)
        return 0;
    --n;
    n |= n >> 1;
    n |= n >> 2;
    n |= n >> 4;
    n |= n >> 8;
    n |= n >> 16;
    return n + 1;
}

unsigned FontTextureLimit()
{
    const int deviceMax = gGraphicsCaps.maxTextureSize > 0 ? gGraphicsCaps.maxTextureSize : 4096;
    return unsigned(std::min(4096, deviceMax));
}
}

// m_Texture can refer to any kind of Texture, so the class is checked before the cast; callers
// must handle null.
Texture2D* Font::GetGlyphTexture() const
{
    Texture* texture = m_Texture;
    return texture != nullptr && texture->IsDerivedFrom(Texture2D::GetClassIDStatic()) ? static_cast<Texture2D*>(texture)
                                                                                         : nullptr;
}

// Empties the glyph tables, blanks the texture at the current m_TexWidth and m_TexHeight, and
// restarts packing on page 0. The tables are emptied first, so they are gone even when this
// returns false; a caller that wants to keep glyphs must copy them out of m_CharacterRects
// beforehand.
bool Font::ResetCachedTexture()
{
    m_CharacterRects.clear();
    CacheRects();
    const unsigned limit = FontTextureLimit();
    if (m_TexWidth > limit || m_TexHeight > limit)
    {
        ErrorStringObject("Failed to generate dynamic font texture, because all the needed characters do not fit onto a "
                          "single texture. Try using less text or a smaller font size.",
                          GetInstanceID());
        // Pulled back to the limit so that a later call with less text passes the check above
        // again.
        m_TexWidth = m_TexHeight = limit;
        return false;
    }
    Texture2D* texture = GetGlyphTexture();
    if (texture == nullptr)
        return false;
    // The glyphs exist only in the device texture: reloading every texture (a master texture
    // limit change) must not re-upload it from the blank image.
    texture->SetIsUnreloadable(true);
    if (unsigned(texture->GetDataWidth()) != m_TexWidth || unsigned(texture->GetDataHeight()) != m_TexHeight)
    {
        if (!texture->InitTexture(int(m_TexWidth), int(m_TexHeight), kTexFormatAlpha8, 0, 1))
            return false;
        texture->UpdateImageData();
    }
    // The pixels live only on the device: a zero block clears it.
    const size_t bytes = size_t(m_TexWidth) * m_TexHeight;
    std::vector<UInt8> zeros(bytes, 0);
    if (IsGfxDevice())
        GetGfxDevice().UploadTextureSubData2D(texture->GetTextureID(), zeros.data(), int(bytes), 0, 0, 0,
                                              int(m_TexWidth), int(m_TexHeight), kTexFormatAlpha8,
                                              texture->GetActiveTextureColorSpace());
    ResetPacker();
    m_PageIndex = 0;
    // A page holds at least about eight glyphs of the font's own size per side: size 20 gives 160,
    // rounded up to 256. A larger side set by GrowTexture is kept, and the texture width caps
    // both.
    m_PageSide = std::min(std::max(m_PageSide, NextPowerOfTwoForFontPage(unsigned(std::max(0, 8 * m_FontSize)))),
                          m_TexWidth);
    return true;
}

// Doubles the shorter side, or the height when both are equal: 256x256, 256x512, 512x512. Only the
// numbers change here; ResetCachedTexture has to follow to resize the texture itself.
void Font::GrowTexture(int largestSize)
{
    if (m_TexWidth < m_TexHeight)
        m_TexWidth *= 2;
    else
        m_TexHeight *= 2;
    // Four of the largest glyphs should fit along a page side: size 50 gives 200, so 256. The
    // clamp to 1 << 28 keeps the multiplication by four inside 32 bits.
    const unsigned wanted = NextPowerOfTwoForFontPage(unsigned(std::min(std::max(largestSize, 0), 1 << 28)) * 4u);
    m_PageSide = std::min(std::max(m_PageSide, wanted), m_TexWidth);
}

void Font::ResetPacker()
{
    m_PlacedRects.clear();
    m_CandidatePoints.clear();
    // The page corner is the first candidate, and m_CurrentCandidate must be set again because
    // clearing the set invalidated it.
    m_CurrentCandidate = m_CandidatePoints.insert(GlyphCandidatePoint{0, 0}).first;
}

// Coordinates are relative to the current page. Cells that merely touch do not overlap: one at x 0
// with width 13 leaves x 13 free.
bool Font::IsRectFree(const GlyphRect& r) const
{
    const int side = int(m_PageSide);
    if (r.x < 0 || r.y < 0 || r.x + r.width > side || r.y + r.height > side)
        return false;
    for (const GlyphRect& p : m_PlacedRects)
        if (p.x + p.width > r.x && p.y + p.height > r.y && p.x < r.x + r.width && p.y < r.y + r.height)
            return false;
    return true;
}

// Renders the glyph, finds it a cell, uploads the pixels and files the table entry. False means
// that the size exceeds the texture limit or that no page has room left. A character without
// pixels, such as a space, still takes a cell and gets an entry, which keeps its advance.
bool Font::AddCharacterToTexture(int ch, int size, int style)
{
    // No glyph taller than the largest texture fits, and FreeType is not asked to render one.
    if ((size != 0 ? size : m_FontSize) > int(FontTextureLimit()))
        return false;
    unsigned w = 0, h = 0;
    int pitch = 0;
    Rectf vert;
    float advance = 0.0f;
    const UInt8* bitmap = RenderGlyph(w, h, pitch, vert, advance, ch, size, style | int(m_DefaultStyle));
    if (bitmap == nullptr && w * h != 0)
    {
        w = h = 0;
        advance = 0.0f;
    }
    bool flipped = false;
    const UInt8* pixels = bitmap;
    if (bitmap != nullptr)
    {
        // Wide glyphs are stored on their side, mirrored across the diagonal. In a 3 by 2 glyph
        // the first pixel lands at index 2 * 2 + 1 = 5, the last byte. From here on w and h are
        // the stored size, while vert keeps the upright one.
        if (w > h)
        {
            m_GlyphScratch.resize(size_t(w) * h);
            for (unsigned y = 0; y < h; ++y)
                for (unsigned x = 0; x < w; ++x)
                    m_GlyphScratch[size_t(w - 1 - x) * h + (h - 1 - y)] = bitmap[ptrdiff_t(y) * pitch + x];
            std::swap(w, h);
            flipped = true;
            pixels = m_GlyphScratch.data();
        }
        else if (pitch > int(w))
        {
            // The upload passes w * h bytes without a pitch, so padded rows are packed tightly
            // first.
            m_GlyphScratch.resize(size_t(w) * h);
            for (unsigned y = 0; y < h; ++y)
                std::memcpy(&m_GlyphScratch[size_t(y) * w], bitmap + ptrdiff_t(y) * pitch, w);
            pixels = m_GlyphScratch.data();
        }
    }
    const int d = m_CharacterPadding, g = m_CharacterSpacing;
    // The quad grows by the padding on all four sides. Its height is negative, so subtracting
    // enlarges it: with padding 1, a 10 by -12 quad becomes 12 by -14.
    vert.x -= float(d);
    vert.y += float(d);
    vert.width += float(2 * d);
    vert.height -= float(2 * d);
    const int cellW = int(w) + g + 2 * d, cellH = int(h) + g + 2 * d;

    int placedX = 0, placedY = 0;
    for (;;)
    {
        // The scan resumes where the last placement stopped. If it reaches the end without success
        // it runs once more from the first candidate, and only a failed scan from the first one
        // counts the page as full.
        const bool fromFirst = m_CurrentCandidate == m_CandidatePoints.begin();
        bool placed = false;
        for (auto it = m_CurrentCandidate; it != m_CandidatePoints.end(); ++it)
        {
            int x = it->x, y = it->y;
            if (!IsRectFree(GlyphRect{x, y, cellW, cellH}))
                continue;
            while (x - 1 > 0 && IsRectFree(GlyphRect{x - 1, y, cellW, cellH}))
                --x;
            while (y - 1 > 0 && IsRectFree(GlyphRect{x, y - 1, cellW, cellH}))
                --y;
            m_PlacedRects.push_back(GlyphRect{x, y, cellW, cellH});
            // The successor is taken before the erase invalidates it. The two new points, right of
            // and below the cell, may sort before it and are then reached only after the scan
            // wraps round.
            auto next = std::next(it);
            m_CandidatePoints.erase(it);
            m_CandidatePoints.insert(GlyphCandidatePoint{x + cellW, y});
            m_CandidatePoints.insert(GlyphCandidatePoint{x, y + cellH});
            m_CurrentCandidate = next;
            placedX = x;
            placedY = y;
            placed = true;
            break;
        }
        if (placed)
            break;
        if (fromFirst)
        {
            // A 512 by 1024 texture with a page side of 256 has 2 * 4 = 8 pages. Earlier pages are
            // not searched again until the next reset.
            const unsigned pages = (m_TexHeight / m_PageSide) * (m_TexWidth / m_PageSide);
            if (m_PageIndex + 1 >= pages)
                return false;
            ++m_PageIndex;
            ResetPacker();
        }
        else
            m_CurrentCandidate = m_CandidatePoints.begin();
    }

    // Pages run left to right, then row by row. Page 3 with side 256 and width 512 gives 768,
    // hence an x offset of 256 and a y offset of 256.
    const unsigned pageStart = m_PageIndex * m_PageSide;
    const int px = placedX + int(pageStart % m_TexWidth);
    const int py = placedY + int(m_PageSide * (pageStart / m_TexWidth));
    if (pixels != nullptr && IsGfxDevice())
        if (Texture2D* texture = GetGlyphTexture())
            GetGfxDevice().UploadTextureSubData2D(texture->GetTextureID(), pixels, int(w * h), 0, px + d, py + d,
                                                  int(w), int(h), kTexFormatAlpha8,
                                                  texture->GetActiveTextureColorSpace());
    const float W = float(m_TexWidth), H = float(m_TexHeight);
    // Starts at the far edge of the padded glyph and has a negative height, matching the negative
    // height of vert. The spacing stays outside, so neighbours do not show.
    const Rectf uv(float(px) / W, float(2 * d + py + int(h)) / H, float(2 * d + int(w)) / W,
                   -float(2 * d + int(h)) / H);
    AddCharacterInfoEntry(uv, vert, advance, ch, flipped, size, style);
    return true;
}

void Font::AddCharacterInfoEntry(const Rectf& uv, const Rectf& vert, float advance, int ch, bool flipped, int size,
                                 int style)
{
    CharacterInfo info;
    info.index = UInt32(ch - m_AsciiStartOffset);
    info.uv = uv;
    info.vert = vert;
    info.width = advance;
    // The font's own size is filed as 0, and the style is the one requested, without
    // m_DefaultStyle. CacheFontForText turns both index and size back when it collects glyphs for
    // a rebuild.
    info.size = size == m_FontSize ? 0 : size;
    info.style = style;
    info.lastUsedFrame = s_FrameCount;
    info.flipped = flipped;
    m_CharacterRects.push_back(info);
    FileGlyph(info);
}

// Walks the text with its format changes and adds each missing glyph. The first glyph that does
// not fit triggers a rebuild at the same size, holding just this text and the current frame's
// glyphs; each further failure grows the texture and starts over. The loop ends when everything
// fits or ResetCachedTexture refuses the size.
bool Font::CacheFontForText(const UInt16* chars, int length, int size, int style, TextFormatChanges changes)
{
    PROFILER_AUTO(gFontCacheFontForTextMarker, this);
    if (!IsDynamic())
        return true;
    if (GetGlyphTexture() == nullptr && !ResetCachedTexture())
        return false;
    // Sizes come from scripts and tags: a negative one counts as the font's own.
    if (size < 0)
        size = 0;
    // After the first failure the text is extended by this frame's glyphs, each with its own
    // size and style (-1: the format stack decides).
    std::vector<UInt16> extended;
    std::vector<int> sizeOverrides, styleOverrides;
    bool rebuilt = false;
    int largest = 0;
    const UInt16* text = chars;
    int n = std::max(length, 0);
    for (bool restart = true; restart;)
    {
        restart = false;
        TextFormat base;
        base.style = style;
        base.size = size;
        TextFormatStack stack(base);
        size_t nextChange = 0;
        for (int i = 0; i < n; ++i)
        {
            while (nextChange < changes.size() && i >= changes[nextChange].startPosition)
            {
                // Jumps over the characters the change covers, so they get no glyphs. This can
                // carry i to the end of the text, hence the check after the loop.
                i += changes[nextChange].skipCharacters;
                stack.Push(changes[nextChange]);
                ++nextChange;
            }
            if (i >= n)
                break;
            int s = stack.Top().size, t = stack.Top().style;
            if (rebuilt && sizeOverrides[size_t(i)] != -1)
            {
                s = sizeOverrides[size_t(i)];
                t = styleOverrides[size_t(i)];
            }
            if (s <= 0)
                s = m_FontSize;
            largest = std::max(largest, s);
            // A character needs no more work if the font lacks it, if it is already in the
            // texture, or if it has just been added.
            if (!HasCharacter(text[i]) || HasCharacterInTexture(text[i], s, t) || AddCharacterToTexture(text[i], s, t))
                continue;
            if (!rebuilt)
            {
                extended.assign(text, text + n);
                sizeOverrides.assign(size_t(n), -1);
                styleOverrides.assign(size_t(n), -1);
                // Must run before ResetCachedTexture empties m_CharacterRects. A stored size of 0
                // is not the -1 marker, so it overrides the format stack and then becomes
                // m_FontSize.
                for (const CharacterInfo& info : m_CharacterRects)
                    if (info.lastUsedFrame == s_FrameCount)
                    {
                        extended.push_back(UInt16(info.index + UInt32(m_AsciiStartOffset)));
                        sizeOverrides.push_back(info.size);
                        styleOverrides.push_back(info.style);
                    }
                text = extended.data();
                n = int(extended.size());
                rebuilt = true;
            }
            else
                GrowTexture(largest);
            if (!ResetCachedTexture())
                return false;
            restart = true;
            break;
        }
    }
    if (rebuilt)
    {
        ++s_FontRebuildDepth;
        // Texture coordinates handed out before the rebuild no longer match, so text already
        // generated has to be made again before scripts are told.
        TextMeshGenerator2::Flush();
        RebuildAllTextMeshes();
        --s_FontRebuildDepth;
        if (s_FontRebuildDepth == 0 && GetCachedScriptingObject() != nullptr)
        {
            ScriptingInvocationNoArgs invocation(GetCommonScriptingClasses().fontInvokeFontTextureRebuildCallback);
            invocation.object = GetCachedScriptingObject();
            invocation.contextInstanceID = GetInstanceID();
            invocation.Invoke();
        }
    }
    return true;
}

// Sections: the cache; layout (TextLayout); the finished mesh; positions; frame hooks.
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/HideFlags.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshDrawable.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/EngineInitializationServices.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

ProfilerInformation gTextRenderingCleanupMarker("TextRendering.Cleanup", kProfilerGUI);

namespace
{
// Never destroyed: the player ends without flushing the cache, so its generators stay held
// until the process ends, as every engine object does.
std::vector<TextMeshGenerator2*>& s_TextMeshGenerators = *new std::vector<TextMeshGenerator2*>();

float RoundfForText(float v) { return std::floor(v + 0.5f); }
}

// ---------------------------------------------------------------------------------------------
// The cache

TextMeshGenerator2::TextMeshGenerator2(const UTF16String& text, Font* font, int anchor, int alignment, float wrapWidth,
                                       float tabSize, float lineSpacing, bool richText, bool pixelCorrect,
                                       int fontSize, int fontStyle)
    : m_WrapWidth(wrapWidth), m_Anchor(anchor), m_Alignment(alignment), m_LineSpacing(lineSpacing),
      m_TabSize(tabSize), m_RichText(richText), m_Font(font), m_FontSize(fontSize), m_FontStyle(fontStyle),
      m_PixelCorrect(pixelCorrect), m_Text(text), m_Mesh(nullptr), m_LastUsedFrame(0), m_SubMeshCount(1)
{
}

TextMeshGenerator2::~TextMeshGenerator2()
{
    if (m_Mesh != nullptr)
        DestroySingleObject(m_Mesh);
}

// font must not be null; Get makes sure of that. Anchor 9 stands for any: the entry's own anchor
// and alignment are then not compared.
bool TextMeshGenerator2::Matches(const UTF16String& text, Font* font, int anchor, int alignment, float wrapWidth,
                                 float tabSize, float lineSpacing, bool richText, bool pixelCorrect, int fontSize,
                                 int fontStyle) const
{
    return m_Font.GetInstanceID() == font->GetInstanceID() &&
           (anchor == 9 || (m_Anchor == anchor && m_Alignment == alignment)) && m_WrapWidth == wrapWidth &&
           m_TabSize == tabSize && m_LineSpacing == lineSpacing && m_Text == text && m_FontSize == fontSize &&
           m_FontStyle == fontStyle && m_RichText == richText && m_PixelCorrect == pixelCorrect;
}

// Looks for a cached generator and lays the text out only when none matches. The arguments are
// first brought to one normal form, so that requests that mean the same share an entry. The cache
// owns the result, and GarbageCollect or Flush may delete it, so use it at once and do not keep
// the pointer.
TextMeshGenerator2* TextMeshGenerator2::Get(const UTF16String& text, Font* font, int anchor, int alignment,
                                            float wrapWidth, float tabSize, float lineSpacing, bool richText,
                                            bool pixelCorrect, int fontSize, int fontStyle)
{
    if (font == nullptr)
        font = static_cast<Font*>(GetBuiltinResourceManager().GetResource(CLASS_Font, "Arial.ttf"));
    if (font == nullptr)
        return nullptr;
    // A negative size (from a script or a style) counts as the font's own.
    if (fontSize < 0)
        fontSize = 0;
    // For a font that is not dynamic, overrides are set to 0 before the search. The warning waits
    // until the search has failed, so a text asked for again while its entry is cached does not
    // repeat it.
    bool overridden = false;
    if (!font->IsDynamic())
    {
        overridden = fontSize != 0 || fontStyle != 0;
        fontSize = fontStyle = 0;
    }
    // Alignment 3 follows the anchor's column: anchor 5 gives 5 % 3 = 2, right-aligned.
    if (alignment == 3)
        alignment = anchor % 3;
    for (TextMeshGenerator2* generator : s_TextMeshGenerators)
        if (generator->Matches(text, font, anchor, alignment, wrapWidth, tabSize, lineSpacing, richText, pixelCorrect,
                               fontSize, fontStyle))
        {
            generator->m_LastUsedFrame = GetPlayerFrameCount();
            return generator;
        }
    if (overridden)
        WarningStringObject("Font size and style overrides are only supported for dynamic fonts.",
                            font->GetInstanceID());
    TextMeshGenerator2* generator = new TextMeshGenerator2(text, font, anchor == 9 ? 0 : anchor, alignment, wrapWidth,
                                                           tabSize, lineSpacing, richText, pixelCorrect, fontSize,
                                                           fontStyle);
    generator->Generate();
    s_TextMeshGenerators.push_back(generator);
    return generator;
}

void TextMeshGenerator2::GarbageCollect()
{
    const int frame = GetPlayerFrameCount();
    // Runs from the back, so that erasing entry i shifts only entries already looked at.
    for (size_t i = s_TextMeshGenerators.size(); i-- > 0;)
    {
        PROFILER_AUTO(gTextRenderingCleanupMarker, nullptr);
        TextMeshGenerator2* generator = s_TextMeshGenerators[i];
        // An entry last used in frame 100 is kept through frame 105 and goes in frame 106, where
        // 100 < 101.
        if (generator->m_LastUsedFrame < frame - 5)
        {
            delete generator;
            s_TextMeshGenerators.erase(s_TextMeshGenerators.begin() + ptrdiff_t(i));
        }
    }
}

void TextMeshGenerator2::Flush()
{
    // Deleting a generator can reach code that asks for text again: empty the list first.
    std::vector<TextMeshGenerator2*> generators;
    generators.swap(s_TextMeshGenerators);
    for (TextMeshGenerator2* generator : generators)
        delete generator;
}

size_t TextMeshGenerator2::GetCacheSize() { return s_TextMeshGenerators.size(); }

float TextMeshGenerator2::Snap(float v) const { return m_PixelCorrect ? RoundfForText(v) : v; }

// ---------------------------------------------------------------------------------------------
// Layout

class TextLayout
{
public:
    // Lays out the first n characters for one Run. It writes by index into g's arrays, so Generate
    // must size them first: 4 vertices for each character and 4 more for the line break that Run
    // adds at the end.
    TextLayout(TextMeshGenerator2& g, Font& font, int n) : m_G(g), m_Font(font), m_N(n) {}

    void Run(const TextFormatChanges& changes, const TextFormat& base, float ascentOffset, float lineHeight);
    float maxLineWidth = 0.0f;
    // The pen. After Run its y is one line below the last line, which is how Generate gets the
    // height.
    Vector3f cursor;

private:
    // Each character has its four vertices at 4 * i, visible or not, so indices stay in step with
    // the text. An empty quad has all corners at the pen and gets no triangles.
    void EmptyQuad(int i)
    {
        for (int k = 0; k < 4; ++k)
        {
            m_G.m_Vertices[size_t(4 * i + k)] = cursor;
            m_G.m_UVs[size_t(4 * i + k)] = Vector2f();
            m_G.m_Colors[size_t(4 * i + k)] = m_Stack->Top().color;
        }
    }
    // Each material has its own list, which becomes a submesh. Character 2 adds 9, 10, 8 and 10,
    // 11, 8, two triangles that share the edge between corners 2 and 0.
    void Triangles(int i, int material)
    {
        std::vector<UInt32>& list = m_G.m_Triangles[material];
        const UInt32 base = UInt32(4 * i);
        const UInt32 indices[6] = {base + 1, base + 2, base, base + 2, base + 3, base};
        list.insert(list.end(), indices, indices + 6);
    }
    // Both ends are included, and last < first moves nothing. Cursors go along with the vertices,
    // so that cursor lookups match what is drawn.
    void Move(int first, int last, float dx, float dy)
    {
        for (int i = first; i <= last; ++i)
        {
            for (int k = 0; k < 4; ++k)
            {
                m_G.m_Vertices[size_t(4 * i + k)].x += dx;
                m_G.m_Vertices[size_t(4 * i + k)].y += dy;
            }
            m_G.m_Cursors[size_t(i)].x += dx;
            m_G.m_Cursors[size_t(i)].y += dy;
        }
    }
    // Lines are laid out from x = 0 and shifted once their width is known: centred ones then
    // straddle 0 and right-aligned ones end there. A pixel-correct width of 101 is centred by
    // Snap(50.5) = 51.
    void AlignLine(float width, int first, int last)
    {
        if (m_G.m_Alignment == 1)
            Move(first, last, -m_G.Snap(width * 0.5f), 0.0f);
        else if (m_G.m_Alignment == 2)
            Move(first, last, -width, 0.0f);
    }
    void AddCharacter(int i, int ch);
    void AddSpace(int i);
    void AddTab(int i);
    void NewLine(int i);
    void ImageQuad(int i, const TextFormatChange& change);

    TextMeshGenerator2& m_G;
    Font& m_Font;
    int m_N;
    TextFormatStack* m_Stack = nullptr;
    float m_LineHeight = 0.0f;
    // First characters of the current line and word; when they are equal, the line has no break
    // point yet.
    int m_LineStart = 0, m_WordStart = 0;
    // m_PendingSpace is the width of spaces not yet followed by a glyph. It joins m_LineWidth only
    // when one comes, so trailing spaces do not count in alignment. m_SpaceStartX is where the
    // last run of spaces began, m_WordStartX where the word after it began.
    float m_LineWidth = 0.0f, m_WordWidth = 0.0f, m_PendingSpace = 0.0f, m_SpaceStartX = 0.0f, m_WordStartX = 0.0f;
    int m_PrevChar = -1;
};

// Places the glyph at the pen first and tests for the wrap afterwards, so a wrap has to move this
// glyph along with the rest of its word.
void TextLayout::AddCharacter(int i, int ch)
{
    const TextFormat& format = m_Stack->Top();
    Rectf vert, uv;
    bool flipped = false;
    m_Font.GetCharacterRenderInfo(ch, format.size, format.style, vert, uv, flipped);
    float advance = m_Font.GetCharacterWidth(ch, format.size, format.style);
    advance = m_G.Snap(advance);
    vert = Rectf(m_G.Snap(vert.x), m_G.Snap(vert.y), m_G.Snap(vert.width), m_G.Snap(vert.height));
    float kerning = 0.0f;
    if (m_Font.HasKerning() && m_PrevChar != -1 && m_Font.GetKerning(m_PrevChar, ch, kerning))
    {
        // Kerning is given for the font's own size: -2 in a font of size 16 becomes -4 when the
        // text is set at 32.
        if (m_G.m_FontSize != 0 && m_Font.GetFontSize() != 0)
            kerning *= float(m_G.m_FontSize) / float(m_Font.GetFontSize());
        cursor.x += m_G.Snap(kerning);
    }
    Vector3f* q = &m_G.m_Vertices[size_t(4 * i)];
    q[0] = Vector3f(cursor.x + vert.x, cursor.y - vert.y, cursor.z);
    q[1] = Vector3f(cursor.x + vert.x + vert.width, cursor.y - vert.y, cursor.z);
    q[2] = Vector3f(cursor.x + vert.x + vert.width, cursor.y - vert.y - vert.height, cursor.z);
    q[3] = Vector3f(cursor.x + vert.x, cursor.y - vert.y - vert.height, cursor.z);
    Vector2f* t = &m_G.m_UVs[size_t(4 * i)];
    t[0] = Vector2f(uv.x, uv.y + uv.height);
    t[1] = Vector2f(uv.x + uv.width, uv.y + uv.height);
    t[2] = Vector2f(uv.x + uv.width, uv.y);
    t[3] = Vector2f(uv.x, uv.y);
    // Exchanging corners 0 and 2 while 1 and 3 stay swaps the two texture axes, for a glyph stored
    // transposed in the texture.
    if (flipped)
        std::swap(t[0], t[2]);
    for (int k = 0; k < 4; ++k)
        m_G.m_Colors[size_t(4 * i + k)] = format.color;
    Triangles(i, format.material);

    // With a wrap width of 50 and advances of 10, "ab cdef" breaks at e, where 50 + 10 > 50. The
    // first line closes at width 20; c, d and e move left by 30 and down a line, and the pen goes
    // from 50 to 20 before e's advance is added.
    if (m_G.m_WrapWidth != 0.0f && cursor.x + advance > m_G.m_WrapWidth)
    {
        // The word began the line, so it is split: this character starts the next line and the
        // break falls at the pen.
        if (m_WordStart == m_LineStart)
        {
            m_WordStart = i;
            m_WordWidth = 0.0f;
            m_WordStartX = m_SpaceStartX = cursor.x;
        }
        AlignLine(m_SpaceStartX, m_LineStart, m_WordStart - 1);
        Move(m_WordStart, i, -m_WordStartX, m_LineHeight);
        // The closed line ends where its last run of spaces began; the moved word is not in it.
        maxLineWidth = std::max(m_SpaceStartX, maxLineWidth);
        m_LineStart = m_WordStart;
        cursor.x -= m_WordStartX;
        m_LineWidth = m_WordWidth;
        cursor.y += m_LineHeight;
        m_WordStartX = 0.0f;
        m_PendingSpace = 0.0f;
    }
    m_PrevChar = ch;
    m_WordWidth += advance;
    m_LineWidth += advance + m_PendingSpace;
    m_PendingSpace = 0.0f;
    cursor.x += advance;
}

// A space never wraps a line itself; it marks where a later glyph may break it. The start of a run
// is noted at its first space, while nothing is pending, and the word start moves on with each
// one.
void TextLayout::AddSpace(int i)
{
    EmptyQuad(i);
    const float advance = m_Font.GetCharacterWidth(32, m_Stack->Top().size, m_Stack->Top().style);
    if (m_PendingSpace == 0.0f)
        m_SpaceStartX = cursor.x;
    m_WordStart = i + 1;
    m_PendingSpace += advance;
    m_WordWidth = 0.0f;
    cursor.x += advance;
    m_WordStartX = cursor.x;
}

void TextLayout::AddTab(int i)
{
    if (m_PendingSpace == 0.0f)
        m_SpaceStartX = cursor.x;
    m_PendingSpace = 0.0f;
    // Stops are multiples of the tab size, and a pen already on a stop goes to the next: with 40,
    // both 85 and 80 lead to 120.
    const float tab = m_G.m_TabSize;
    // A tab size of 0 or less has no stops: the tab stays where it is.
    const float stop = tab > 0.0f ? (std::floor(cursor.x / tab) + 1.0f) * tab : cursor.x;
    if (m_G.m_WrapWidth != 0.0f && tab > 0.0f && stop > m_G.m_WrapWidth)
    {
        AlignLine(m_LineWidth, m_LineStart, i);
        cursor.y += m_LineHeight;
        m_LineStart = m_WordStart = i + 1;
        cursor.x = m_LineWidth = tab;
        maxLineWidth = std::max(tab, maxLineWidth);
        EmptyQuad(i);
        return;
    }
    cursor.x = m_LineWidth = stop;
    EmptyQuad(i);
    m_WordWidth = 0.0f;
    m_WordStartX = cursor.x;
    m_WordStart = i + 1;
}

// Closes the line, with the break itself as its last character. m_WordWidth and the word and space
// starts need no reset: m_WordStart equals m_LineStart again, so a wrap, space or tab sets them
// before they are used.
void TextLayout::NewLine(int i)
{
    EmptyQuad(i);
    AlignLine(m_LineWidth, m_LineStart, i);
    maxLineWidth = std::max(m_LineWidth, maxLineWidth);
    cursor.x = 0.0f;
    cursor.y += m_LineHeight;
    m_LineWidth = 0.0f;
    m_LineStart = m_WordStart = i + 1;
    m_PendingSpace = 0.0f;
}

// Draws a square as high as the ascent at the current size, standing one ascent below the pen.
// With ascent 15, font size 20 and size 40, h is 30, so it reaches from 15 above the pen to 15
// below.
void TextLayout::ImageQuad(int i, const TextFormatChange& change)
{
    const TextFormat& format = m_Stack->Top();
    const float ascent = m_Font.GetAscent();
    float h = ascent;
    if (m_Font.IsDynamic() && m_Font.GetFontSize() != 0)
        h = float(format.size != 0 ? format.size : m_Font.GetFontSize()) / float(m_Font.GetFontSize()) * ascent;
    Vector3f* q = &m_G.m_Vertices[size_t(4 * i)];
    q[0] = Vector3f(cursor.x, cursor.y + ascent - h, cursor.z);
    q[1] = Vector3f(cursor.x + h, cursor.y + ascent - h, cursor.z);
    q[2] = Vector3f(cursor.x + h, cursor.y + ascent, cursor.z);
    q[3] = Vector3f(cursor.x, cursor.y + ascent, cursor.z);
    const Rectf& r = change.imageRect;
    Vector2f* t = &m_G.m_UVs[size_t(4 * i)];
    t[0] = Vector2f(r.x, r.y + r.height);
    t[1] = Vector2f(r.x + r.width, r.y + r.height);
    t[2] = Vector2f(r.x + r.width, r.y);
    t[3] = Vector2f(r.x, r.y);
    for (int k = 0; k < 4; ++k)
        m_G.m_Colors[size_t(4 * i + k)] = format.color;
    Triangles(i, format.material);
    cursor.x += m_G.Snap(h);
}

// Walks the text once, applying the changes due at each position before placing its character. One
// step past the end acts as a line break, so the last line is closed, aligned and measured like
// the others, and the end of the text gets its own cursor.
void TextLayout::Run(const TextFormatChanges& changes, const TextFormat& base, float ascentOffset, float lineHeight)
{
    TextFormatStack stack(base);
    m_Stack = &stack;
    m_LineHeight = lineHeight;
    cursor = Vector3f(0.0f, ascentOffset, 0.0f);
    size_t next = 0;
    const uint16_t* text = m_G.m_Text.text;
    for (int count = 0; count <= m_N; ++count)
    {
        while (next < changes.size() && changes[next].startPosition <= count)
        {
            const TextFormatChange& change = changes[next];
            if (count + change.skipCharacters > m_N)
            {
                // A tag cut off by the character limit shows nothing and changes nothing.
                for (int k = count; k < m_N; ++k)
                    EmptyQuad(k);
                count = m_N;
                next = changes.size();
                break;
            }
            for (int k = 0; k < change.skipCharacters; ++k)
                EmptyQuad(count + k);
            count += change.skipCharacters;
            stack.Push(change);
            // The image has no character of its own, so it takes over the quad of its tag's last
            // character, which was just emptied.
            if ((change.flags & kFormatImage) && !(change.flags & kFormatPop) && count > 0)
                ImageQuad(count - 1, change);
            ++next;
        }
        if (count > m_N)
            break;
        const int ch = count < m_N ? text[count] : '\n';
        // Taken before the character moves the pen, and without ascentOffset, so the first line's
        // cursors lie at y = 0.
        m_G.m_Cursors[size_t(count)] = Vector2f(cursor.x, cursor.y - ascentOffset);
        if (ch == '\t')
            AddTab(count);
        else if (ch == '\n')
            NewLine(count);
        else if (ch == ' ')
            AddSpace(count);
        else
            AddCharacter(count, ch);
    }
    m_Stack = nullptr;
}

// The order matters: changes are parsed and corrected, then glyphs cached, then the text laid out,
// since layout reads glyph rectangles and indexes m_Triangles by material without a check of its
// own. Without a font nothing is built.
void TextMeshGenerator2::Generate()
{
    Font* font = m_Font;
    if (font == nullptr)
        return;
    const int n = std::min(std::max(m_Text.length, 0), int(kMaxCharacters));
    TextFormatChanges changes;
    int maxSize = m_FontSize != 0 ? m_FontSize : font->GetFontSize();
    m_SubMeshCount = 1;
    if (m_RichText && n > 0)
    {
        // Only the n characters that are laid out are parsed, so a pair of tags split by the limit
        // fails the nesting check and the whole text stays plain.
        changes = ParseFormatChanges(m_Text.text, n);
        for (TextFormatChange& change : changes)
        {
            if (change.flags & kFormatPop)
                continue;
            if ((change.flags & kFormatSize) && change.size < 0)
                change.size = 0;
            if (change.flags & kFormatSize)
                maxSize = std::max(maxSize, change.size != 0 ? change.size : font->GetFontSize());
            if (change.flags & (kFormatMaterial | kFormatImage))
            {
                if (change.material < 0 || change.material >= kMaxMaterials)
                {
                    WarningString(Format("Only %d materials are allowed per TextMesh.", int(kMaxMaterials)));
                    change.material = 0;
                }
                m_SubMeshCount = std::max(m_SubMeshCount, change.material + 1);
            }
        }
        // The closing record of an image keeps its opening record's material.
        for (size_t i = 1; i < changes.size(); ++i)
            if ((changes[i].flags & kFormatImage) && (changes[i].flags & kFormatPop) && changes[i].skipCharacters == 0)
                changes[i].material = changes[i - 1].material;
    }
    font->CacheFontForText(m_Text.text, n, m_FontSize, m_FontStyle, changes);

    float ascentOffset = 0.0f;
    // Moves the first line down to make room for the largest size: with font size 20, ascent 16
    // and a largest size of 30, by (1.5 - 1) * 16 = 8.
    if (font->IsDynamic() && font->GetFontSize() != 0)
        ascentOffset = Snap((float(maxSize) / float(font->GetFontSize()) - 1.0f) * font->GetAscent());
    const float lineHeight = Snap(font->GetLineSpacing(maxSize) * m_LineSpacing);

    const size_t vertexCount = size_t(4 * n + 4);
    m_Vertices.assign(vertexCount, Vector3f(0, 0, 0));
    m_UVs.assign(vertexCount, Vector2f());
    m_Colors.assign(vertexCount, PackedColor32(255, 255, 255, 255));
    m_Cursors.assign(size_t(n + 1), Vector2f());
    for (std::vector<UInt32>& list : m_Triangles)
        list.clear();
    m_Triangles[0].reserve(size_t(6 * n));

    TextFormat base;
    base.style = m_FontStyle;
    base.size = m_FontSize;
    TextLayout layout(*this, *font, n);
    layout.Run(changes, base, ascentOffset, lineHeight);

    m_Rect.y = ascentOffset;
    // The closing line break has added the last line's height, so two lines of 18 give 36.
    m_Rect.height = layout.cursor.y - ascentOffset;
    m_Rect.width = Snap(layout.maxLineWidth);
    m_Rect.x = m_Alignment == 1 ? -Snap(m_Rect.width * 0.5f) : m_Alignment == 2 ? -Snap(m_Rect.width) : 0.0f;
    m_Rect.width = std::fabs(m_Rect.width);
    BuildMesh(m_Rect);
}

// ---------------------------------------------------------------------------------------------
// The finished mesh

void TextMeshGenerator2::BuildMesh(const Rectf& bounds)
{
    if (m_Mesh == nullptr)
    {
        m_Mesh = CreateObjectFromCode<Mesh>();
        if (m_Mesh == nullptr)
            return;
        m_Mesh->SetHideFlags(kHiddenNotSaved);
        m_Mesh->MarkDynamic();
    }
    else
        m_Mesh->Clear(false);
    const UInt32 count = UInt32(m_Vertices.size());
    m_Mesh->SetVertices(m_Vertices.data(), count);
    m_Mesh->SetColors(m_Colors.data(), count);
    m_Mesh->SetUv(0, m_UVs.data(), count);
    m_Mesh->SetSubMeshCount(UInt32(m_SubMeshCount));
    for (int i = 0; i < m_SubMeshCount; ++i)
        if (!m_Triangles[i].empty())
            m_Mesh->SetIndices(m_Triangles[i].data(), UInt32(m_Triangles[i].size()), UInt32(i), kTopologyTriangles);
    // The box is stretched to include the origin: y = 8 and height 36 give 0 to 44.
    const Vector3f lo(std::min(0.0f, bounds.x), std::min(0.0f, bounds.y), 0.0f);
    const Vector3f hi(std::max(0.0f, bounds.x + bounds.width), std::max(0.0f, bounds.y + bounds.height), 0.0f);
    m_Mesh->SetBounds(AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f));
}

void TextMeshGenerator2::Render(const ShaderChannelBindings& channels)
{
    m_LastUsedFrame = GetPlayerFrameCount();
    if (m_Mesh == nullptr)
        return;
    MeshDrawable drawable(*m_Mesh);
    DrawUtil::DrawMesh(channels, drawable, 0);
}

// ---------------------------------------------------------------------------------------------
// Positions

Vector2f TextMeshGenerator2::GetTextOffset(const Rectf& r) const
{
    float x = 0.0f, y = 0.0f;
    if (m_Anchor < 0 || m_Anchor > 8)
        return Vector2f(0.0f, 0.0f);
    // Anchors 0 to 8 form a grid, column by % 3 and row by / 3, so 5 is right and middle. The
    // text's width plays no part in x, since the lines already carry their alignment shift.
    switch (m_Anchor % 3)
    {
    case 0: x = Snap(r.x); break;
    case 1: x = Snap(r.x + r.width * 0.5f); break;
    default: x = Snap(r.x + r.width); break;
    }
    switch (m_Anchor / 3)
    {
    case 0: y = Snap(r.y); break;
    case 1: y = Snap((r.y + r.y + r.height - m_Rect.height) * 0.5f); break;
    default: y = Snap(r.y + r.height - m_Rect.height); break;
    }
    return Vector2f(x, y);
}

Vector2f TextMeshGenerator2::GetCursorPosition(const Rectf& r, int index) const
{
    if (m_Cursors.empty())
        return GetTextOffset(r);
    // There is one cursor more than characters, for the end of the text: with 5 characters, 9
    // becomes 5 and -3 becomes 0. The size limit matters when the text is longer than
    // kMaxCharacters.
    index = std::max(0, std::min(index, std::min(m_Text.length, int(m_Cursors.size()) - 1)));
    return GetTextOffset(r) + m_Cursors[size_t(index)];
}

int TextMeshGenerator2::GetCursorIndexAtPosition(const Rectf& r, const Vector2f& point) const
{
    if (m_Cursors.empty())
        return 0;
    const Vector2f p = point - GetTextOffset(r);
    Font* font = m_Font;
    const float L = font != nullptr ? Snap(font->GetLineSpacing(m_FontSize)) : 0.0f;
    int lo = 0, hi = int(m_Cursors.size()) - 1;
    // A binary search, which relies on the cursors being ordered by line and then by x. The point
    // counts as on a cursor's line when its y lies from c.y up to, but not including, c.y + L.
    while (lo <= hi)
    {
        const int mid = (lo + hi) / 2;
        const Vector2f& c = m_Cursors[size_t(mid)];
        if (p.y - L >= c.y)
            lo = mid + 1;
        else if (p.y < c.y)
            hi = mid - 1;
        else
        {
            // The nearest cursor wins: among cursors at 0, 10 and 20, x = 14 gives the middle one
            // and x = 16 the last. A missing neighbour is put at 10000 or -10000, so a point a
            // little past a line's end stays with its last cursor.
            const bool hasNext = mid + 1 < int(m_Cursors.size()) && m_Cursors[size_t(mid + 1)].y == c.y;
            const float next = hasNext ? m_Cursors[size_t(mid + 1)].x : 10000.0f;
            if (p.x > (c.x + next) * 0.5f)
            {
                lo = mid + 1;
                continue;
            }
            const bool hasPrevious = mid > 0 && m_Cursors[size_t(mid - 1)].y == c.y;
            const float previous = hasPrevious ? m_Cursors[size_t(mid - 1)].x : -10000.0f;
            if (p.x < (c.x + previous) * 0.5f)
            {
                hi = mid - 1;
                continue;
            }
            return mid;
        }
    }
    // Nothing matched: hi is the last cursor before the point, or -1 when the point is above the
    // text.
    return hi < 0 ? 0 : hi;
}

// ---------------------------------------------------------------------------------------------
// Frame hooks

namespace
{
void TextRenderingCleanup()
{
    ++Font::s_FrameCount;
    TextMeshGenerator2::GarbageCollect();
}
}

void InstallTextRenderingServices()
{
    // Reads the table, changes one entry and writes it back, so that the other hooks in it stay as
    // they were.
    PlayerLoopGUIServices loop = GetPlayerLoopServices().gui;
    loop.textRenderingCleanup = &TextRenderingCleanup;
    SetPlayerLoopServices(loop);
    EngineInitializationServices engine = GetEngineInitializationServices();
    engine.flushTextMeshCache = &TextMeshGenerator2::Flush;
    SetEngineInitializationServices(engine);
}

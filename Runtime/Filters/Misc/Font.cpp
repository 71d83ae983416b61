// Sections: construction and stored form; glyph tables and lookups; load and registration.
#include "Runtime/Filters/Misc/Font.h"
#include <cmath>
#include <algorithm>
#include "Runtime/Filters/Misc/DynamicFontSystem.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(Font)

int Font::s_FrameCount = 0;

namespace
{
// Version-3 grid fonts: the largest cell count a file may ask for.
const long long kMaxFontGridCells = 65536;
const char* const kFontOverrideMessage = "Font size and style overrides are only supported for dynamic fonts.";
}

// ---------------------------------------------------------------------------------------------
// Construction and stored form

Font::Font(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Kerning(1.0f), m_LineSpacing(0.1f), m_CharacterSpacing(1), m_CharacterPadding(0),
      m_AsciiStartOffset(0), m_FontSize(0), m_ConvertCase(0), m_PixelScale(0.1f), m_AsciiTable(256),
      m_TexWidth(256), m_TexHeight(256), m_PageSide(1), m_PageIndex(0), m_DefaultStyle(0), m_Ascent(0.0f),
      m_FontRenderingMode(0)
{
    ResetPacker();
}

Font::~Font() { m_FaceCache.Clear(); }

void Font::Reset()
{
    Super::Reset();
    m_Kerning = 1.0f;
    m_LineSpacing = 0.1f;
    m_AsciiStartOffset = 0;
    m_ConvertCase = 0;
}

// One function serves both reading and writing, so calls that change loaded values must be
// harmless when writing or be guarded by a version or IsReading test.
template<class TransferFunction>
void Font::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    transfer.Transfer(m_AsciiStartOffset, "m_AsciiStartOffset");
    transfer.Transfer(m_Kerning, "m_Kerning");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_CharacterSpacing, "m_CharacterSpacing");
    transfer.Transfer(m_CharacterPadding, "m_CharacterPadding");
    transfer.Transfer(m_ConvertCase, "m_ConvertCase");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    if (IsDynamic())
    {
        // Run-time glyphs never reach a file, and stored ones are dropped.
        CharacterInfos none;
        transfer.Transfer(none, "m_CharacterRects");
    }
    else
        transfer.Transfer(m_CharacterRects, "m_CharacterRects");
    transfer.Transfer(m_Texture, "m_Texture", kMetaHidden);
    transfer.Transfer(m_KerningValues, "m_KerningValues", kMetaHidden);
    // Version 1 stored the spacing as an amount beyond one line, so 0.1 becomes 1.1.
    if (transfer.IsOldVersion(1))
        m_LineSpacing += 1.0f;
    transfer.Transfer(m_PixelScale, "m_PixelScale", kMetaHidden);
    transfer.Align();
    if (transfer.IsVersionSmallerOrEqual(3))
    {
        bool gridFont = false;
        transfer.Transfer(gridFont, "m_GridFont");
        if (gridFont)
        {
            int countX = 0, countY = 0;
            std::vector<std::pair<int, float> > perCharacterKerning;
            transfer.Transfer(countX, "m_FontCountX");
            transfer.Transfer(countY, "m_FontCountY");
            transfer.Transfer(perCharacterKerning, "m_PerCharacterKerning");
            // Multiplied as 64-bit values: 65536 x 65536 would not fit an int and could slip past
            // the limit check.
            const long long cells = (long long)countX * (long long)countY;
            if (countX <= 0 || countY <= 0 || cells > kMaxFontGridCells)
                ErrorStringObject(Format("Font grid of %d x %d glyphs is out of range; no grid glyphs are read.", countX,
                                         countY),
                                  GetInstanceID());
            else
            {
                // The negative value marks the glyphs as measured in cells. CheckConsistency
                // recognises it and converts them to pixels, for which it needs the texture's
                // width.
                m_PixelScale = -float(countX);
                for (int i = 0; i < int(cells); ++i)
                {
                    // Cells run left to right from the top row, while v grows upwards. In a 16 x 8
                    // grid, cell 17 is column 1, row 1, giving u = 0.0625 and v = 1 - 0.125 -
                    // 0.125 = 0.75.
                    const int c = i % countX, r = i / countX;
                    CharacterInfo info;
                    info.index = UInt32(i);
                    info.uv = Rectf(float(c) / countX, 1.0f - float(r) / countY - 1.0f / countY, 1.0f / countX,
                                    1.0f / countY);
                    // One cell wide and one cell down; still to be scaled in CheckConsistency.
                    info.vert = Rectf(0, 0, 1, -1);
                    info.width = 1.0f;
                    // Kerning entries are keyed by character code and replace the advance of the
                    // matching cell: with a start offset of 32, code 65 sets cell 33. If a code
                    // occurs twice, the last entry counts.
                    for (const std::pair<int, float>& kerning : perCharacterKerning)
                        if (kerning.first - m_AsciiStartOffset == i)
                            info.width = kerning.second;
                    m_CharacterRects.push_back(info);
                }
            }
        }
    }
    std::vector<UInt8>& fontData = m_FontData;
    transfer.Transfer(fontData, "m_FontData", kMetaHidden);
    // The size is stored as a float but held as an int, so it passes through a local that is
    // copied back only when reading.
    float fontSize = float(m_FontSize);
    transfer.Transfer(fontSize, "m_FontSize", kMetaHidden);
    if (transfer.IsReading())
        m_FontSize = StoredFontSize(fontSize);
    transfer.Transfer(m_Ascent, "m_Ascent", kMetaHidden);
    transfer.Transfer(m_DefaultStyle, "m_DefaultStyle", kMetaHidden);
    transfer.Transfer(m_FontNames, "m_FontNames", kMetaHidden);
    transfer.Transfer(m_FallbackFonts, "m_FallbackFonts", kMetaHidden);
    transfer.Align();
    transfer.Transfer(m_FontRenderingMode, "m_FontRenderingMode");
    if (transfer.IsReading())
        ClampStoredSpacing();
}

INSTANTIATE_TEMPLATE_TRANSFER(Font)

int Font::StoredFontSize(float stored) const
{
    // Truncated toward zero; a value no glyph could have (beyond the largest font texture) never
    // reaches the integer sizes the atlas computes with.
    if (std::isfinite(stored) && stored >= 0.0f && stored <= float(kMaxFontSize))
        return int(stored);
    // Values reaching this line failed the range test, which must precede the cast because
    // converting an out-of-range float to int is undefined. Positive ones, infinity included,
    // become kMaxFontSize.
    const int size = stored > 0.0f ? int(kMaxFontSize) : 0;  // NaN and negative sizes become 0
    ErrorStringObject(Format("Font '%s' has a stored font size of %g, which is out of range; %d is used.", GetName(),
                             double(stored), size),
                      GetInstanceID());
    return size;
}

void Font::ClampStoredSpacing()
{
    // Iterating over pointers lets one loop correct both fields in place and name the affected one
    // in the message. A stored -3 becomes 0.
    for (int* value : {&m_CharacterSpacing, &m_CharacterPadding})
        if (*value < 0 || *value > kMaxFontCellExtra)
        {
            const int clamped = *value < 0 ? 0 : int(kMaxFontCellExtra);
            ErrorStringObject(Format("Font '%s' has a stored character %s of %d, which is out of range; %d is used.", GetName(),
                                     value == &m_CharacterSpacing ? "spacing" : "padding", *value, clamped),
                              GetInstanceID());
            *value = clamped;
        }
}

// Finishes old grid fonts by turning cell units into pixels. With 16 columns and a texture 256
// wide, scale is 16 / 256 = 0.0625, so each quad becomes 16 by -16 and an advance of 0.5 becomes
// 8. It must run before CacheRects, which copies the glyphs.
void Font::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_PixelScale >= 0.0f)
        return;
    Texture* texture = m_Texture;
    if (texture == nullptr)
        if (Material* material = m_DefaultMaterial)
            texture = material->GetTexture(FastPropertyName("_MainTex"));
    // Without a usable texture, one cell counts as one pixel.
    float scale = 1.0f;
    if (texture != nullptr && texture->GetDataWidth() > 0)
        scale = -m_PixelScale / float(texture->GetDataWidth());
    // The scale is now positive, so a second call returns early and does not convert twice.
    m_PixelScale = scale;
    for (CharacterInfo& info : m_CharacterRects)
    {
        info.vert = Rectf(0, 0, 1.0f / scale, -1.0f / scale);
        info.width = info.width / scale;
    }
    m_LineSpacing = m_LineSpacing / scale;
}

// ---------------------------------------------------------------------------------------------
// Glyph tables and lookups

void Font::CacheRects()
{
    // Both tables hold copies of the entries in m_CharacterRects, so later edits to that list stay
    // invisible to look-ups until the glyphs are filed again.
    m_AsciiTable.assign(256, CharacterInfo());
    m_SortedGlyphs.clear();
    for (size_t i = 0; i < m_CharacterRects.size(); ++i)
    {
        CharacterInfo& info = m_CharacterRects[i];
        // An unassigned glyph takes its position as its index, so entry 5 gets index 5; the
        // reference writes this back into m_CharacterRects as well.
        if (info.index == 0xFFFFFFFFu)
            info.index = UInt32(i);
        FileGlyph(info);
    }
    RebuildKerningLookup();
}

// Codes below 256 in the default size and style go into a directly indexed table, where a later
// duplicate replaces the earlier one. Other glyphs go into the sorted list, where the first one
// filed is kept.
void Font::FileGlyph(const CharacterInfo& info)
{
    if (info.index < 256 && info.size == 0 && info.style == 0)
    {
        m_AsciiTable[info.index] = info;
        return;
    }
    // Inserting at the lower bound keeps the list in KeyLess order, which the binary search in
    // FindGlyph relies on. An insertion can move entries, so pointers obtained from FindGlyph must
    // not be kept across it.
    auto at = std::lower_bound(m_SortedGlyphs.begin(), m_SortedGlyphs.end(), info,
                               [](const CharacterInfo& a, const CharacterInfo& b) { return a.KeyLess(b); });
    if (at == m_SortedGlyphs.end() || !at->KeyEquals(info))
        m_SortedGlyphs.insert(at, info);
}

void Font::SetKerningValues(const FontKerningValues& values)
{
    m_KerningValues = values;
    RebuildKerningLookup();
}

// The lookup is derived from m_KerningValues, so each change to that list must be followed by this
// call.
void Font::RebuildKerningLookup()
{
    m_KerningLookup.clear();
    for (const FontKerningEntry& entry : m_KerningValues)
        m_KerningLookup.insert(std::make_pair(entry.first, entry.second));
}

// Leaves value untouched when the pair is unknown, so the caller has to initialise it or test the
// result.
bool Font::GetKerning(int first, int second, float& value) const
{
    auto found = m_KerningLookup.find(std::make_pair(UInt16(first), UInt16(second)));
    if (found == m_KerningLookup.end())
        return false;
    value = found->second;
    return true;
}

// Normalises a request into the key used by the tables. It rewrites size and style, so it must run
// before FindGlyph is given them.
unsigned Font::ToGlyphKey(int ch, int& size, int& style) const
{
    if (m_ConvertCase == 1 || m_ConvertCase == 2)
    {
        // Case conversion works on the low byte of ASCII letters: in mode 1, 'a' (97) becomes 97 -
        // 32 = 65, and in mode 2 the reverse.
        int low = ch & 0xFF;
        if (m_ConvertCase == 1 && low >= 'a' && low <= 'z')
            low -= 'a' - 'A';
        else if (m_ConvertCase == 2 && low >= 'A' && low <= 'Z')
            low += 'a' - 'A';
        ch = int(static_cast<signed char>(low));
    }
    // The font's own size is filed as 0, so in a size-16 font, requests for 16 and for 0 find the
    // same glyph.
    if (size == m_FontSize)
        size = 0;
    // A font that is not dynamic has one size and style, so the request is answered with the
    // default glyph after a warning.
    if (!IsDynamic() && (size != 0 || style != 0))
    {
        WarningStringObject(kFontOverrideMessage, GetInstanceID());
        size = 0;
        style = 0;
    }
    // A character below the start offset wraps to a huge unsigned number, for example 32 - 33
    // gives 0xFFFFFFFF, and thereby fails the index < 256 test in FindGlyph.
    return unsigned(ch - m_AsciiStartOffset);
}

CharacterInfo* Font::FindGlyph(unsigned index, int size, int style, bool requireWidth)
{
    if (index < 256 && size == 0 && style == 0)
    {
        CharacterInfo& slot = m_AsciiTable[index];
        // Empty slots have width 0. With requireWidth they count as missing; without it the empty
        // slot is returned, and its zero rectangles and advance serve as the answer.
        if (!requireWidth || slot.width != 0.0f)
            return &slot;
    }
    CharacterInfo key;
    key.index = index;
    key.size = size;
    key.style = style;
    auto at = std::lower_bound(m_SortedGlyphs.begin(), m_SortedGlyphs.end(), key,
                               [](const CharacterInfo& a, const CharacterInfo& b) { return a.KeyLess(b); });
    return at != m_SortedGlyphs.end() && at->KeyEquals(key) ? &*at : nullptr;
}

bool Font::HasCharacter(int ch)
{
    // A dynamic font reports every code from 32 upwards as present without consulting the glyph
    // tables.
    if (IsDynamic())
        return ch >= 32;
    return HasCharacterInTexture(ch, 0, 0);
}

bool Font::HasCharacterInTexture(int ch, int size, int style)
{
    const unsigned index = ToGlyphKey(ch, size, style);
    CharacterInfo* info = FindGlyph(index, size, style, true);
    if (info == nullptr)
        return false;
    // Marks the glyph as used in this frame. GetCharacterRenderInfo and GetCharacterWidth read
    // glyphs without updating this mark.
    info->lastUsedFrame = s_FrameCount;
    return true;
}

void Font::GetCharacterRenderInfo(int ch, int size, int style, Rectf& vert, Rectf& uv, bool& flipped)
{
    const unsigned index = ToGlyphKey(ch, size, style);
    const CharacterInfo* info = FindGlyph(index, size, style, false);
    // A missing glyph yields default rectangles and no flip, so the outputs are always written.
    vert = info != nullptr ? info->vert : Rectf();
    uv = info != nullptr ? info->uv : Rectf();
    flipped = info != nullptr && info->flipped;
}

float Font::GetCharacterWidth(int ch, int size, int style)
{
    const unsigned index = ToGlyphKey(ch, size, style);
    const CharacterInfo* info = FindGlyph(index, size, style, false);
    // m_Kerning multiplies the advance: a width of 8 with a factor of 1.5 gives 12.
    return info != nullptr ? info->width * m_Kerning : 0.0f;
}

float Font::GetLineSpacing(int size) const
{
    // Scales in proportion to the size: spacing 20 in a size-16 font becomes 40 at size 32. Size 0
    // means the font's own spacing, and a font size of 0 skips the division.
    if (size != 0 && m_FontSize != 0)
        return m_LineSpacing * float(size) / float(m_FontSize);
    return m_LineSpacing;
}

void Font::SetFontNames(const FontNames& names)
{
    if (!IsDynamic())
    {
        ErrorStringObject("Font.names can only be set for dynamic fonts.", GetInstanceID());
        return;
    }
    // Setting the same names again returns here and so avoids resetting the cached texture.
    if (names == m_FontNames)
        return;
    m_FontNames = names;
    ResetCachedTexture();
}

// ---------------------------------------------------------------------------------------------
// Load and registration

namespace
{
void (*s_RebuildAllTextMeshes)() = nullptr;
}

// Holds a single callback: a new one replaces the old, and null turns RebuildAllTextMeshes into a
// no-op.
void SetRebuildAllTextMeshesCallback(void (*callback)()) { s_RebuildAllTextMeshes = callback; }

void RebuildAllTextMeshes()
{
    if (s_RebuildAllTextMeshes != nullptr)
        s_RebuildAllTextMeshes();
}

void Font::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Rebuilds the lookup tables from the loaded glyphs, which is needed before characters can be
    // found.
    CacheRects();
    if (IsDynamic())
    {
        // Guarantees at least one name before the dynamic set-up below.
        if (m_FontNames.empty())
        {
            ErrorStringObject("Font does not contain font names!", GetInstanceID());
            m_FontNames.push_back("Arial");
        }
        // Faces cached for the previous font data are dropped before the font is set up again, and
        // the cached texture is reset last.
        m_FaceCache.Clear();
        SetupDynamicFont();
        ResetCachedTexture();
    }
    // A mode with bit 2 set skips the rebuild; other loads refresh existing text, whose meshes may
    // still use old glyph positions.
    if (!(int(mode) & 2))
        RebuildAllTextMeshes();
}

void RegisterFontClass()
{
    // Registering these callbacks ties the lifetime of the shared FreeType state to that of the
    // Font class.
    SetClassRegistrationWithTransferSlots<Font>(&InitializeDynamicFonts, &CleanupDynamicFonts);
}

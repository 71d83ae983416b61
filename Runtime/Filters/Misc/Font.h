#pragma once
// Font (class 128): the glyph source of every text renderer. A static font carries a finished
// glyph texture and its glyph table; a dynamic font (m_ConvertCase -2) carries a font file whose
// glyphs are rasterised on demand into a texture it packs at run time. Main thread only.
//
// Sections of Font.cpp: stored form and legacy conversion; glyph tables and lookups; load.
// FontRasterizer.cpp: embedded faces and glyph rendering. FontAtlas.cpp: the glyph texture.
#include <map>
#include <set>
#include <utility>
#include <vector>
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Filters/Misc/CharacterInfo.h"
#include "Runtime/Filters/Misc/FontFaceCache.h"
#include "Runtime/Filters/Misc/TextFormat.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Utilities/EngineString.h"

class Material;
class Texture;
class Texture2D;

enum FontRenderingMode
{
    kFontRenderingSmooth = 0,
    kFontRenderingHintedSmooth = 1,
    kFontRenderingHintedRaster = 2,
    kFontRenderingOSDefault = 3
};

typedef std::pair<std::pair<UInt16, UInt16>, float> FontKerningEntry;
// The asset's kerning pairs in file order, stored as a "map".
struct FontKerningValues : std::vector<FontKerningEntry>
{
};
template<>
struct SerializeTraits<FontKerningValues>
{
    static const char* GetTypeString() { return "map"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr int MinimumStoredSize() { return 4; }
    template<class TransferFunction>
    static void Transfer(FontKerningValues& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(static_cast<std::vector<FontKerningEntry>&>(data), 0);
    }
};

struct GlyphCandidatePoint
{
    int x, y;
    bool operator<(const GlyphCandidatePoint& o) const
    {
        if (x + y != o.x + o.y)
            return x + y < o.x + o.y;
        return x < o.x;
    }
};

struct GlyphRect
{
    int x, y, width, height;
};

class Font : public NamedObject
{
    REGISTER_DERIVED_CLASS(Font, NamedObject)
public:
    typedef std::vector<CharacterInfo> CharacterInfos;
    typedef std::vector<EngineString> FontNames;

    Font(MemLabelId label, ObjectCreationMode mode);
    ~Font() override;

    // Version 4 (see Font.cpp); the safe reader converts versions 1 to 3. A dynamic font's glyph
    // rectangles are neither written nor kept when read.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;

    // The player loop's frame counter of glyph use.
    static int s_FrameCount;

    bool IsDynamic() const { return m_ConvertCase == -2; }

    // ---------------------------------------------------------------- lookups
    // Dynamic: any code from 32 up; static: the default glyph is in the tables.
    bool HasCharacter(int ch);
    // The glyph is in the tables (stamps its last-used frame).
    bool HasCharacterInTexture(int ch, int size, int style);
    // Zero rectangles and false when absent.
    void GetCharacterRenderInfo(int ch, int size, int style, Rectf& vert, Rectf& uv, bool& flipped);
    // Advance times m_Kerning; 0 when absent.
    float GetCharacterWidth(int ch, int size, int style);
    // m_LineSpacing scaled by size / m_FontSize when both are non-zero.
    float GetLineSpacing(int size = 0) const;
    // Rebuilds the ASCII table and the sorted glyph list from m_CharacterRects.
    void CacheRects();
    // Dynamic fonts only; a changed list resets the glyph texture.
    void SetFontNames(const FontNames& names);
    // The kerning of the pair; false when the asset has none for it.
    bool GetKerning(int first, int second, float& value) const;
    bool HasKerning() const { return !m_KerningValues.empty(); }

    // ---------------------------------------------------------------- dynamic fonts
    // Opens the embedded faces from m_FontData.
    void SetupDynamicFont();
    // The coverage bytes of one glyph (rows of pitch bytes, valid until the next call) or null;
    // the outputs are set either way (zero when no face has the glyph).
    const UInt8* RenderGlyph(unsigned& width, unsigned& height, int& pitch, Rectf& vert, float& advance, int ch,
                             int size, int style);
    // Makes sure the glyphs of the text are in the texture; false when they do not fit.
    bool CacheFontForText(const UInt16* chars, int length, int size = 0, int style = 0,
                          TextFormatChanges changes = TextFormatChanges());
    bool ResetCachedTexture();
    void GrowTexture(int largestSize);
    bool AddCharacterToTexture(int ch, int size, int style);
    void ResetPacker();
    bool IsRectFree(const GlyphRect& r) const;
    void AddCharacterInfoEntry(const Rectf& uv, const Rectf& vert, float advance, int ch, bool flipped, int size,
                               int style);
    FontFaceCache& GetFaceCache() { return m_FaceCache; }

    // ---------------------------------------------------------------- fields
    const CharacterInfos& GetCharacterRects() const { return m_CharacterRects; }
    void SetCharacterRects(const CharacterInfos& rects) { m_CharacterRects = rects; CacheRects(); }
    const FontKerningValues& GetKerningValues() const { return m_KerningValues; }
    void SetKerningValues(const FontKerningValues& values);
    const FontNames& GetFontNames() const { return m_FontNames; }
    std::vector<UInt8>& GetFontData() { return m_FontData; }
    std::vector<PPtr<Font> >& GetFallbackFonts() { return m_FallbackFonts; }
    PPtr<Texture> GetTexturePtr() const { return m_Texture; }
    void SetTexture(PPtr<Texture> texture) { m_Texture = texture; }
    PPtr<Material> GetMaterialPtr() const { return m_DefaultMaterial; }
    void SetMaterial(PPtr<Material> material) { m_DefaultMaterial = material; }
    // Stored sizes and the spacing and padding of atlas cells are kept inside what a font
    // texture (at most 4096 texels a side) can hold.
    enum { kMaxFontSize = 4096, kMaxFontCellExtra = 1024 };
    int GetFontSize() const { return m_FontSize; }
    void SetFontSize(int size) { m_FontSize = size; }
    float GetAscent() const { return m_Ascent; }
    void SetAscent(float ascent) { m_Ascent = ascent; }
    float GetKerningFactor() const { return m_Kerning; }
    void SetKerningFactor(float kerning) { m_Kerning = kerning; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    float GetPixelScale() const { return m_PixelScale; }
    int GetConvertCase() const { return m_ConvertCase; }
    void SetConvertCase(int mode) { m_ConvertCase = mode; }
    int GetAsciiStartOffset() const { return m_AsciiStartOffset; }
    void SetAsciiStartOffset(int offset) { m_AsciiStartOffset = offset; }
    int GetCharacterSpacing() const { return m_CharacterSpacing; }
    void SetCharacterSpacing(int spacing) { m_CharacterSpacing = spacing; }
    int GetCharacterPadding() const { return m_CharacterPadding; }
    void SetCharacterPadding(int padding) { m_CharacterPadding = padding; }
    unsigned GetDefaultStyle() const { return m_DefaultStyle; }
    void SetDefaultStyle(unsigned style) { m_DefaultStyle = style; }
    int GetFontRenderingMode() const { return m_FontRenderingMode; }
    void SetFontRenderingMode(int mode) { m_FontRenderingMode = mode; }
    unsigned GetTexWidth() const { return m_TexWidth; }
    unsigned GetTexHeight() const { return m_TexHeight; }
    unsigned GetPageSide() const { return m_PageSide; }
    unsigned GetPageIndex() const { return m_PageIndex; }
    const std::vector<GlyphRect>& GetPlacedRects() const { return m_PlacedRects; }
    const std::set<GlyphCandidatePoint>& GetCandidatePoints() const { return m_CandidatePoints; }

private:
    // Reading: the stored size (a float) as the int size, out-of-range values replaced (logged).
    int StoredFontSize(float stored) const;
    // Reading: spacing and padding outside 0 .. kMaxFontCellExtra replaced (logged).
    void ClampStoredSpacing();
    // Case conversion, start offset, size normalisation and the static-font override rule.
    unsigned ToGlyphKey(int ch, int& size, int& style) const;
    CharacterInfo* FindGlyph(unsigned index, int size, int style, bool requireWidth);
    void FileGlyph(const CharacterInfo& info);
    void RebuildKerningLookup();
    Texture2D* GetGlyphTexture() const;

    FontKerningValues m_KerningValues;
    std::map<std::pair<UInt16, UInt16>, float> m_KerningLookup;
    float m_Kerning;
    float m_LineSpacing;
    int m_CharacterSpacing;
    int m_CharacterPadding;
    int m_AsciiStartOffset;
    int m_FontSize;
    int m_ConvertCase;
    PPtr<Material> m_DefaultMaterial;
    PPtr<Texture> m_Texture;
    float m_PixelScale;
    CharacterInfos m_CharacterRects;
    CharacterInfos m_SortedGlyphs;
    CharacterInfos m_AsciiTable;
    std::vector<UInt8> m_FontData;
    FontNames m_FontNames;
    std::vector<PPtr<Font> > m_FallbackFonts;
    std::vector<GlyphRect> m_PlacedRects;
    std::set<GlyphCandidatePoint> m_CandidatePoints;
    std::set<GlyphCandidatePoint>::iterator m_CurrentCandidate;
    unsigned m_TexWidth;
    unsigned m_TexHeight;
    unsigned m_PageSide;
    unsigned m_PageIndex;
    unsigned m_DefaultStyle;
    float m_Ascent;
    int m_FontRenderingMode;
    FontFaceCache m_FaceCache;
    std::vector<UInt8> m_GlyphScratch;
};

// Puts Font, with its transfer slots and the dynamic-font start-up and clean-up, in place of
// its placeholder.
void RegisterFontClass();
// Every live TextMesh re-applies its text after a glyph texture rebuild (null: none). Later
// text components install it.
void SetRebuildAllTextMeshesCallback(void (*callback)());

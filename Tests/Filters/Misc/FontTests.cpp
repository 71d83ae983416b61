/*
 * Checks Font without rasterizing: glyph lookup by code, size and style, metrics, and what is
 * written to and read from the stored form. Most tests fill a font through its setters or a
 * fixed-metric helper, then query it. The storage tests write an object to bytes, read them into a
 * new Font and compare. Log messages are part of the expected behaviour, so LogCapture scopes are
 * kept narrow to tie each message to the call that causes it.
 */
#include <gtest/gtest.h>
#include <climits>
#include <cstring>
#include <limits>
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Tests/Filters/Misc/FontTestSupport.h"
#include "Tests/Misc/ObjectTransferTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace FontTests
{
using namespace FontTestSupport;

const char* const kOverride = "Font size and style overrides are only supported for dynamic fonts.";

// Counts matching lines rather than occurrences, so tests can require that a message was logged
// exactly once, not merely at all.
int CountLines(const LogCapture& log, const char* text)
{
    int n = 0;
    for (const CapturedLine& line : log.Lines())
        if (line.text.find(text) != std::string::npos)
            ++n;
    return n;
}

TEST(Font, StaticFontNormalisesItsOwnSizeAndRefusesOverridesOnce)
{
    Font* font = MakeFixedMetricFont();
    {
        LogCapture log;
        // 12 is the font's own size, so it is treated as size 0 and is not an override. No message
        // may appear.
        EXPECT_TRUE(font->HasCharacterInTexture('a', 12, 0));
        EXPECT_EQ(8.0f, font->GetCharacterWidth('a', 12, 0));
        EXPECT_EQ(0, CountLines(log, kOverride));
    }
    {
        LogCapture log;
        Rectf vert, uv;
        // Starts as true so that the later check proves the call wrote it.
        bool flipped = true;
        // 13 differs from the font's size, so the static font logs one message and answers as if
        // no size had been asked for.
        font->GetCharacterRenderInfo('a', 13, 0, vert, uv, flipped);
        EXPECT_EQ(1, CountLines(log, kOverride));
        EXPECT_EQ(Rectf(0, 0, 8, -10), vert) << "answers for the default glyph";
        EXPECT_FALSE(flipped);
    }
    // A code without a glyph is reported as absent and has width 0 instead of failing.
    EXPECT_FALSE(font->HasCharacterInTexture(200, 0, 0));
    EXPECT_EQ(0.0f, font->GetCharacterWidth(200, 0, 0));
    DestroySingleObject(font);
}

TEST(Font, GlyphKeysFileIntoTheAsciiTableOrTheSortedListOnce)
{
    Font* font = CreateObjectFromCode<Font>();
    font->SetConvertCase(-2);  // sizes and styles are keys only on dynamic fonts
    font->SetFontSize(16);
    std::vector<CharacterInfo> rects(4);
    rects[0].index = 300;                    // beyond the ASCII table
    rects[0].width = 3;
    rects[1].index = 'A';                    // another size
    rects[1].size = 20;
    rects[1].width = 5;
    rects[2] = rects[1];                     // the same key again: one entry stays
    rects[2].width = 7;
    rects[3].width = 9;                      // index -1 becomes its position, 3
    // Files the entries under the keys (300, 0, 0), ('A', 20, 0) and (3, 0, 0), written as code,
    // size, style. The duplicate is dropped from the lookup only: the list keeps its four
    // positions, and entry 3 now carries its filled-in index.
    font->SetCharacterRects(rects);
    EXPECT_EQ(3u, font->GetCharacterRects()[3].index);
    EXPECT_TRUE(font->HasCharacterInTexture(3, 0, 0));
    EXPECT_TRUE(font->HasCharacterInTexture(300, 0, 0));
    EXPECT_TRUE(font->HasCharacterInTexture('A', 20, 0));
    EXPECT_EQ(5.0f, font->GetCharacterWidth('A', 20, 0)) << "the first of two equal keys is kept";
    // Size and style are both part of the key, so the glyph filed at size 20, style 0 answers for
    // neither the default size nor style 1.
    EXPECT_FALSE(font->HasCharacterInTexture('A', 0, 0));
    EXPECT_FALSE(font->HasCharacterInTexture('A', 20, 1));
    EXPECT_EQ(3.0f, font->GetCharacterWidth(300, 16, 0)) << "the font's own size is size 0";
    DestroySingleObject(font);
}

TEST(Font, DynamicFontHasEveryCodeFrom32Up)
{
    Font* font = CreateObjectFromCode<Font>();
    font->SetConvertCase(-2);
    // Control codes are refused. The font has neither data nor glyphs here, so the answer comes
    // from the code alone.
    for (int ch = 0; ch < 32; ++ch)
        EXPECT_FALSE(font->HasCharacter(ch)) << ch;
    for (int ch : {32, 33, int('a'), 0x4E2D, 0xFFFF})
        EXPECT_TRUE(font->HasCharacter(ch)) << ch;
    DestroySingleObject(font);
}

TEST(Font, CaseConversionLineSpacingAndLookups)
{
    Font* font = MakeFixedMetricFont();
    std::vector<CharacterInfo> rects(1);
    rects[0].index = 'A';
    rects[0].width = 6;
    // Replaces the whole glyph set: 'A' is now the only glyph, which lets the widths below show
    // which code was looked up.
    font->SetCharacterRects(rects);
    font->SetConvertCase(1);
    EXPECT_EQ(6.0f, font->GetCharacterWidth('a', 0, 0));
    // 0x161 is cut to 0x61, 'a', and then converted to 'A', whose width is 6.
    EXPECT_EQ(6.0f, font->GetCharacterWidth(0x100 + 'a', 0, 0)) << "only the low byte counts";
    // Mode 2 converts the other way: 'A' becomes 'a', which has no glyph, so the width is 0.
    font->SetConvertCase(2);
    EXPECT_EQ(0.0f, font->GetCharacterWidth('A', 0, 0));
    font->SetConvertCase(0);
    // The factor multiplies the glyph width: 6 * 1.5 = 9.
    font->SetKerningFactor(1.5f);
    EXPECT_EQ(9.0f, font->GetCharacterWidth('A', 0, 0));

    // Line spacing scales by size / fontSize: 12 * 24 / 12 = 24 and 12 * 6 / 12 = 6. Size 0 means
    // the font's own spacing. A font size of 0 can't be divided by, so the spacing stays 12.
    struct Case { int fontSize; int size; float expected; } cases[] = {
        {12, 0, 12.0f}, {12, 24, 24.0f}, {12, 6, 6.0f}, {0, 24, 12.0f}};
    for (const Case& c : cases)
    {
        font->SetFontSize(c.fontSize);
        EXPECT_EQ(c.expected, font->GetLineSpacing(c.size)) << c.fontSize << " " << c.size;
    }
    DestroySingleObject(font);
}

TEST(Font, StoredFormRoundTripsAndADynamicFontWritesNoGlyphRects)
{
    Font* source = MakeFixedMetricFont();
    FontKerningValues kerning;
    kerning.push_back(FontKerningEntry(std::make_pair(UInt16('A'), UInt16('V')), -1.5f));
    source->SetKerningValues(kerning);
    // Differs from the helper's size of 12, so the value read back must come from the stored
    // bytes.
    source->SetFontSize(13);
    for (bool bigEndian : {false, true})
    {
        const ByteArray bytes = WriteObject(*source, bigEndian);
        Font* copy = CreateObjectFromCode<Font>();
        // The reader must consume exactly what was written. A field missing on one side or
        // misaligned would change the count, in either byte order.
        EXPECT_EQ(bytes.size(), ReadObject(*copy, bytes, bigEndian));
        copy->AwakeFromLoad(kDidLoadFromDisk);
        EXPECT_EQ(source->GetCharacterRects().size(), copy->GetCharacterRects().size());
        EXPECT_EQ(13, copy->GetFontSize());
        EXPECT_EQ(10.0f, copy->GetAscent());
        float value = 0.0f;
        EXPECT_TRUE(copy->GetKerning('A', 'V', value));
        EXPECT_EQ(-1.5f, value);
        // Finding the glyph by its code shows that the lookup works on the loaded copy, not just
        // that the list has the right length.
        EXPECT_EQ(8.0f, copy->GetCharacterWidth('x', 0, 0));
        DestroySingleObject(copy);
    }

    // 44 bytes per stored glyph: the same font made dynamic stores none.
    const size_t staticSize = WriteObject(*source).size();
    source->SetConvertCase(-2);
    const ByteArray dynamicBytes = WriteObject(*source);
    // The sizes differ by the glyph elements alone, so a dynamic font still writes the list, with
    // no entries.
    EXPECT_EQ(staticSize - 44 * source->GetCharacterRects().size(), dynamicBytes.size());
    EXPECT_FALSE(source->GetCharacterRects().empty()) << "writing leaves the glyphs in place";
    DestroySingleObject(source);
}

// The fields of a version-3 grid font, in the stored form's names.
struct LegacyGridFont
{
    // Field order is the byte layout. Transfer is used both to describe the type and to write the
    // data, so the two agree as long as it is the single place that lists the fields.
    EngineString m_Name;
    int m_AsciiStartOffset = 32;
    float m_LineSpacing = 1.0f;
    int m_ConvertCase = 0;
    float m_PixelScale = 1.0f;
    bool m_GridFont = true;
    int m_FontCountX = 16;
    int m_FontCountY = 16;
    std::vector<std::pair<int, float> > m_PerCharacterKerning;

    // Presents the data as a Font, so that the reader accepts it as an older form of that class.
    static const char* GetTypeString() { return "Font"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Version 3 is what leads the reader to convert grid cells into glyph rectangles.
        transfer.SetVersion(3);
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_AsciiStartOffset, "m_AsciiStartOffset");
        transfer.Transfer(m_LineSpacing, "m_LineSpacing");
        transfer.Transfer(m_ConvertCase, "m_ConvertCase");
        transfer.Transfer(m_PixelScale, "m_PixelScale");
        transfer.Transfer(m_GridFont, "m_GridFont");
        // The bool takes one byte, so the stream is padded before the following ints.
        transfer.Align();
        transfer.Transfer(m_FontCountX, "m_FontCountX");
        transfer.Transfer(m_FontCountY, "m_FontCountY");
        transfer.Transfer(m_PerCharacterKerning, "m_PerCharacterKerning");
    }
};

// Builds a type tree from the legacy struct, writes the struct's bytes with the same Transfer and
// reads them into a real Font by way of the tree. The texture must be set before the read and
// CheckConsistency, because cell sizes depend on it. It may be null, as in the test for refused
// counts. The caller destroys the returned font.
Font* ReadLegacy(LegacyGridFont& legacy, Texture2D* texture)
{
    TypeTree tree;
    ProxyTransfer proxy(tree, 0, &legacy, sizeof(legacy));
    proxy.TransferWithTypeString(legacy, "Base", "Font");
    const ByteArray bytes = WriteWith<false>([&](StreamedBinaryWrite<false>& t) { legacy.Transfer(t); });
    Font* font = CreateObjectFromCode<Font>();
    font->SetTexture(texture);
    SafeReadObject(*font, tree, bytes);
    font->CheckConsistency();
    return font;
}

TEST(Font, VersionThreeGridFontsGetCellsScaledByTheTexture)
{
    Texture2D* texture = CreateObjectFromCode<Texture2D>();
    // 256 pixels over 16 columns make cells of 16 pixels, the factor behind the expected sizes
    // below.
    ASSERT_TRUE(texture->InitTexture(256, 256, kTexFormatAlpha8, 0, 1));
    LegacyGridFont legacy;
    // Codes count from the start offset 32, so '!' (33) is cell 1 and '"' (34) is cell 2. Their
    // widths are 0.75 * 16 = 12 and 0.25 * 16 = 4.
    legacy.m_PerCharacterKerning = {{'!', 0.5f}, {'"', 0.25f}, {'!', 0.75f}};
    Font* font = ReadLegacy(legacy, texture);
    ASSERT_EQ(256u, font->GetCharacterRects().size());
    EXPECT_FLOAT_EQ(1.0f / 16.0f, font->GetPixelScale());
    const CharacterInfo& first = font->GetCharacterRects()[0];
    EXPECT_EQ(Rectf(0, 0, 16, -16), first.vert);
    EXPECT_EQ(16.0f, first.width) << "no kerning pair: 1, scaled";
    EXPECT_EQ(12.0f, font->GetCharacterRects()[1].width) << "the last pair of the character wins";
    EXPECT_EQ(4.0f, font->GetCharacterRects()[2].width);
    // 17 = 1 * 16 + 1. Rows count from the top but v grows upwards, so the lower edge of row 1 is
    // 1 - 2 / 16 = 0.875.
    const CharacterInfo& cell17 = font->GetCharacterRects()[17];  // column 1, row 1
    EXPECT_FLOAT_EQ(1.0f / 16.0f, cell17.uv.x);
    EXPECT_FLOAT_EQ(1.0f - 2.0f / 16.0f, cell17.uv.y);
    EXPECT_FLOAT_EQ(1.0f / 16.0f, cell17.uv.width);
    // The stored spacing of 1 is in cells and is scaled by 16 like the widths.
    EXPECT_FLOAT_EQ(16.0f, font->GetLineSpacing());
    DestroySingleObject(font);
    DestroySingleObject(texture);
}

TEST(Font, GridCountsOutOfRangeAreARefusedRead)
{
    // Each count is checked on its own, since -4 * -4 is a harmless-looking 16. 257 * 256 is 65792
    // cells, just over 65536. 65536 * 65536 would wrap to 0 in 32 bits, and 0x7FFFFFFF * 2 would
    // overflow an int.
    struct Case { int x, y; } cases[] = {{0, 16}, {16, 0}, {-4, -4}, {257, 256}, {65536, 65536}, {0x7FFFFFFF, 2}};
    for (const Case& c : cases)
    {
        LegacyGridFont legacy;
        legacy.m_FontCountX = c.x;
        legacy.m_FontCountY = c.y;
        LogCapture log;
        Font* font = ReadLegacy(legacy, nullptr);
        EXPECT_TRUE(font->GetCharacterRects().empty()) << c.x << " x " << c.y;
        EXPECT_TRUE(log.Contains("out of range")) << c.x << " x " << c.y;
        EXPECT_EQ(1.0f, font->GetPixelScale()) << "the stored scale stays";
        DestroySingleObject(font);
    }
}

TEST(Font, FontNamesOnlyForDynamicFontsAndMissingNamesBecomeArial)
{
    Font* font = MakeFixedMetricFont();
    {
        LogCapture log;
        font->SetFontNames({"Other"});
        EXPECT_TRUE(log.Contains("Font.names can only be set for dynamic fonts."));
        EXPECT_TRUE(font->GetFontNames().empty());
    }
    // The font becomes dynamic with an empty name list, which AwakeFromLoad then fills with one
    // fallback name.
    font->SetConvertCase(-2);
    {
        LogCapture log;
        font->AwakeFromLoad(kDefaultAwakeFromLoad);
        EXPECT_TRUE(log.Contains("Font does not contain font names!"));
        ASSERT_EQ(1u, font->GetFontNames().size());
        EXPECT_EQ("Arial", font->GetFontNames()[0]);
    }
    DestroySingleObject(font);
}
}

namespace FontTests
{
// Stored numbers that no font texture can hold (a size of 1e9, NaN or infinity, a spacing or
// padding of INT_MAX) are replaced with one error each before any size is computed from them.
TEST(Font, HostileStoredNumbersAreReplacedWithAnError)
{
    struct Case
    {
        float size;
        int spacing, padding;
        int expectedSize, expectedSpacing, expectedPadding;
        const char* message;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Sizes are held to 0..4096, and spacing and padding to at most 1024. NaN compares false with
    // both bounds, so it needs an outcome of its own: 0. The last row sits exactly on the upper
    // limits and must pass without a message.
    const Case cases[] = {
        {1e9f, 1, 0, 4096, 1, 0, "has a stored font size of 1e+09, which is out of range; 4096 is used."},
        {nan, 1, 0, 0, 1, 0, "has a stored font size of nan, which is out of range; 0 is used."},
        {inf, 1, 0, 4096, 1, 0, "has a stored font size of inf, which is out of range; 4096 is used."},
        {-inf, 1, 0, 0, 1, 0, "has a stored font size of -inf, which is out of range; 0 is used."},
        {13.0f, INT_MAX, 0, 13, 1024, 0, "has a stored character spacing of 2147483647, which is out of range; 1024 is used."},
        {13.0f, 1, INT_MAX, 13, 1, 1024, "has a stored character padding of 2147483647, which is out of range; 1024 is used."},
        {13.0f, 1, INT_MIN, 13, 1, 0, "has a stored character padding of -2147483648, which is out of range; 0 is used."},
        {4096.0f, 1024, 1024, 4096, 1024, 1024, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message != nullptr ? c.message : "largest values");
        Font* source = MakeFixedMetricFont();
        // 13 is only a marker: together with the ascent of 10 it forms the byte pattern searched
        // for below.
        source->SetFontSize(13);
        source->SetCharacterSpacing(c.spacing);
        source->SetCharacterPadding(c.padding);
        ByteArray bytes = WriteObject(*source);
        // The size is stored as a float just before the ascent (10).
        const float pattern[2] = {13.0f, 10.0f};
        // Steps by 4 because the fields are aligned to 4 bytes.
        size_t at = 0;
        while (at + sizeof(pattern) <= bytes.size() && std::memcmp(bytes.data() + at, pattern, sizeof(pattern)) != 0)
            at += 4;
        // Stops the test if the pattern was not found, before anything is overwritten. With 100
        // bytes the last possible match is at 92, where 100 < 101 holds. A search that ran out
        // ends at 96, where 104 < 101 fails.
        ASSERT_LT(at + sizeof(pattern), bytes.size() + 1);
        // Replaces only the size, leaving the ascent after it as it was. Patching the bytes lets
        // NaN and infinity reach the reader.
        std::memcpy(bytes.data() + at, &c.size, 4);
        Font* copy = CreateObjectFromCode<Font>();
        // Opened after the source was written, so just the read and the awakening of the copy are
        // captured.
        LogCapture log;
        ReadObject(*copy, bytes);
        copy->AwakeFromLoad(kDidLoadFromDisk);
        EXPECT_EQ(c.expectedSize, copy->GetFontSize());
        EXPECT_EQ(c.expectedSpacing, copy->GetCharacterSpacing());
        EXPECT_EQ(c.expectedPadding, copy->GetCharacterPadding());
        // Exactly one line across both calls: once a value has been replaced, it must not be
        // reported again.
        if (c.message != nullptr)
            EXPECT_EQ(1, CountLines(log, c.message)) << log.Text();
        else
            EXPECT_FALSE(log.Contains("out of range")) << log.Text();
        DestroySingleObject(copy);
        DestroySingleObject(source);
    }
}
}  // namespace FontTests

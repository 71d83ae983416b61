/*
 * Drives a dynamic font's glyph atlas on a recording graphics device and checks where glyphs are
 * placed, which pixels are uploaded and what happens when the texture is full. Tests create the
 * font with Make, then add glyphs one at a time with AddCharacterToTexture or as a whole request
 * with Cache, and read the result from uv rectangles, placed cells and recorded calls. A large
 * padding makes cells so big that a few codes without a glyph fill a page. The graphics caps, the
 * rebuild callback and the text generator cache are global, so the fixture resets them around each
 * test.
 */
#include <gtest/gtest.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/Filters/Misc/FontTestSupport.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/Utilities/LogCapture.h"

namespace FontAtlasTests
{
using namespace FontTestSupport;

// The expected log text, used by both tests that ask for more than the texture can hold; it has to
// follow the wording of the font code.
const char* const kTooLarge = "Failed to generate dynamic font texture, because all the needed characters do not fit "
                              "onto a single texture. Try using less text or a smaller font size.";
// Private-use codes: no face has them, so each is an empty glyph of (spacing + 2 x padding) square.
const int kEmpty = 0xE000;

int s_RebuildCalls = 0;
void CountRebuild() { ++s_RebuildCalls; }

class FontAtlasTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Saved because the size limit is changed here and lowered further by one test; TearDown
        // puts the whole structure back.
        m_SavedCaps = gGraphicsCaps;
        gGraphicsCaps.maxTextureSize = 4096;
        TestDevice().ClearCalls();
        s_RebuildCalls = 0;
        SetRebuildAllTextMeshesCallback(&CountRebuild);
    }
    void TearDown() override
    {
        // The callback goes first so that nothing during teardown is counted. Cached generators
        // are flushed before the font they were laid out with is destroyed.
        SetRebuildAllTextMeshesCallback(nullptr);
        TextMeshGenerator2::Flush();
        DestroyFont(m_Font);
        gGraphicsCaps = m_SavedCaps;
    }
    // TearDown destroys only the font last stored in m_Font, so call this once per test. The
    // padding is set before any test glyph is placed, since it decides the cell size, and the
    // counter restarts so that only rebuilds caused by the test itself count.
    Font* Make(int fontSize, int padding = 0)
    {
        m_Font = MakeDynamicFont(DejaVuSansPath(), fontSize);
        m_Font->SetCharacterPadding(padding);
        s_RebuildCalls = 0;
        return m_Font;
    }
    // Texture pixel position of the glyph's cell, from its uv rectangle.
    static std::pair<int, int> CellOf(Font& font, int ch, int size = 0)
    {
        // Adding 0.5 before the cast rounds to the nearest pixel, so a small float error cannot
        // shift the result: with a 256 wide texture, uv.x 0.5 gives 128.5 and then 128.
        Rectf vert, uv;
        bool flipped = false;
        font.GetCharacterRenderInfo(ch, size, 0, vert, uv, flipped);
        // uv runs from the cell's bottom edge (y + border + height) up over the cell.
        return std::make_pair(int(uv.x * font.GetTexWidth() + 0.5f), int((uv.y + uv.height) * font.GetTexHeight() + 0.5f));
    }
    // One call is one request, whose characters must all be in the texture together for it to
    // succeed. Codes are narrowed to 16 bits, so they must stay below 0x10000. Needs Make first.
    bool Cache(const std::vector<int>& codes, int size = 0)
    {
        std::vector<UInt16> text(codes.begin(), codes.end());
        return m_Font->CacheFontForText(text.data(), int(text.size()), size, 0);
    }
    // Counts since the last ClearCalls, so tests compare against an earlier count rather than
    // against zero.
    size_t Uploads() const { return TestDevice().CallsNamed("UploadTextureSubData2D").size(); }

    Font* m_Font = nullptr;
    GraphicsCaps m_SavedCaps;
};

TEST_F(FontAtlasTest, PagesOfAFreshTextureFillInOrder)
{
    // A cell is 1 + 2 x 31 = 63 wide; two take 126 of the 128 page side and a third would not fit.
    Font* font = Make(16, 31);  // 63 x 63 cells: four to a 128 page
    EXPECT_EQ(256u, font->GetTexWidth());
    EXPECT_EQ(256u, font->GetTexHeight());
    EXPECT_EQ(128u, font->GetPageSide());
    // Pages fill along the top row first, then the next row down.
    const std::pair<int, int> pageOrigins[] = {{0, 0}, {128, 0}, {0, 128}, {128, 128}};
    for (int page = 0; page < 4; ++page)
    {
        for (int k = 0; k < 4; ++k)
            ASSERT_TRUE(font->AddCharacterToTexture(kEmpty + page * 4 + k, 0, 0)) << page << " " << k;
        EXPECT_EQ(unsigned(page), font->GetPageIndex());
        EXPECT_EQ(pageOrigins[page], CellOf(*font, kEmpty + page * 4)) << "page " << page;
    }
    EXPECT_EQ(std::make_pair(63, 0), CellOf(*font, kEmpty + 2)) << "(0,63) comes before (63,0)";
    EXPECT_EQ(std::make_pair(0, 63), CellOf(*font, kEmpty + 1));
    // Four pages of four cells hold 16 codes. Adding a single character only reports the lack of
    // room; making room is done by the request path that Cache uses.
    EXPECT_FALSE(font->AddCharacterToTexture(kEmpty + 16, 0, 0)) << "the texture is full";

    Font* large = MakeDynamicFont(DejaVuSansPath(), 40);
    EXPECT_EQ(256u, large->GetPageSide()) << "NPOT(320) capped by the width: one page";
    DestroyFont(large);
}

TEST_F(FontAtlasTest, CellsCandidatesAndRotatedGlyphs)
{
    Font* font = Make(11);
    unsigned w = 0, h = 0;
    int pitch = 0;
    Rectf vert;
    float advance = 0;
    ASSERT_NE(nullptr, font->RenderGlyph(w, h, pitch, vert, advance, 403, 11, 0));
    // The exact bitmap size is asserted first because the cell and corner numbers below are
    // derived from it; another release of the font file could change it.
    ASSERT_EQ(10u, w);
    ASSERT_EQ(12u, h);
    ASSERT_TRUE(font->AddCharacterToTexture(403, 11, 0));
    ASSERT_EQ(1u, font->GetPlacedRects().size());
    const GlyphRect& cell = font->GetPlacedRects()[0];
    // The cell is the 10 x 12 bitmap plus one pixel of spacing in each direction, with no padding.
    EXPECT_EQ(11, cell.width);
    EXPECT_EQ(13, cell.height);
    std::vector<std::pair<int, int> > candidates;
    for (const GlyphCandidatePoint& p : font->GetCandidatePoints())
        candidates.push_back(std::make_pair(p.x, p.y));
    // Placing a cell at the origin uses up that corner and offers two new ones, right of the cell
    // and below it.
    EXPECT_EQ((std::vector<std::pair<int, int> >{{11, 0}, {0, 13}}), candidates);
    // Candidates nearer the origin sort first, 5 before 6; when the coordinates are merely
    // swapped, the smaller x wins.
    EXPECT_TRUE((GlyphCandidatePoint{5, 0} < GlyphCandidatePoint{0, 6}));
    EXPECT_TRUE((GlyphCandidatePoint{2, 3} < GlyphCandidatePoint{3, 2}));
    EXPECT_TRUE(font->IsRectFree(GlyphRect{11, 0, 5, 5})) << "touching edges do not overlap";
    // The cell covers x 0 to 10 and y 0 to 12, so this rectangle shares just the pixel (10, 12)
    // with it.
    EXPECT_FALSE(font->IsRectFree(GlyphRect{10, 12, 5, 5}));
    // 120 + 9 = 129, one more than the page side of 128.
    EXPECT_FALSE(font->IsRectFree(GlyphRect{120, 0, 9, 1})) << "past the page side";

    // A glyph wider than high is stored turned: 20 x 8 becomes 8 x 20.
    ASSERT_NE(nullptr, font->RenderGlyph(w, h, pitch, vert, advance, 8604, 23, 0));
    ASSERT_EQ(20u, w);
    ASSERT_EQ(8u, h);
    std::vector<UInt8> source;
    const UInt8* bytes = font->RenderGlyph(w, h, pitch, vert, advance, 8604, 23, 0);
    // Copies the rows without their pitch before the atlas renders the glyph again. The cast
    // matters: y is unsigned, and without it a negative pitch would wrap to a huge offset.
    for (unsigned y = 0; y < h; ++y)
        source.insert(source.end(), bytes + ptrdiff_t(y) * pitch, bytes + ptrdiff_t(y) * pitch + w);
    ASSERT_TRUE(font->AddCharacterToTexture(8604, 23, 0));
    const std::string upload = TestDevice().CallsNamed("UploadTextureSubData2D").back();
    EXPECT_NE(std::string::npos, upload.find(", 8, 20, 1,")) << upload;
    const std::vector<UInt8>& stored = TestDevice().lastUploadData;
    // 8 x 20 bytes with no gaps between rows. The first source pixel (0, 0) ends up at (7, 19),
    // byte 159, and the last one (19, 7) at byte 0.
    ASSERT_EQ(160u, stored.size());
    // Source (x, y) lands at (h - 1 - y, w - 1 - x) of the 8-wide turned glyph.
    for (unsigned y = 0; y < 8; ++y)
        for (unsigned x = 0; x < 20; ++x)
            ASSERT_EQ(source[y * 20 + x], stored[(19 - x) * 8 + (7 - y)]) << x << ", " << y;
    Rectf glyphVert, uv;
    bool flipped = false;
    font->GetCharacterRenderInfo(8604, 23, 0, glyphVert, uv, flipped);
    EXPECT_TRUE(flipped);
}

TEST_F(FontAtlasTest, UploadedPixelsAreFreeTypesRenderAndSpacesUploadNothing)
{
    Font* font = Make(16);
    std::vector<UInt8> reference;
    unsigned w = 0, h = 0;
    {
        FT_Library library = nullptr;
        FT_Init_FreeType(&library);
        FT_Face face = nullptr;
        ASSERT_EQ(0, FT_New_Face(library, DejaVuSansPath(), 0, &face));
        // Sizes are in 1/64 point, and at 72 dpi a point is a pixel, so this asks for 16 pixels.
        // The size and the load flags must agree with the atlas's own rendering or the bytes below
        // would differ.
        FT_Set_Char_Size(face, 0, 16 * 64, 72, 72);
        ASSERT_EQ(0, FT_Load_Char(face, 'B', FT_LOAD_NO_HINTING | FT_LOAD_RENDER));
        const FT_Bitmap& b = face->glyph->bitmap;
        w = b.width;
        h = b.rows;
        for (unsigned y = 0; y < h; ++y)
            reference.insert(reference.end(), b.buffer + ptrdiff_t(y) * b.pitch, b.buffer + ptrdiff_t(y) * b.pitch + w);
        // The bitmap belongs to the face, so its size and rows are copied out before this call.
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    // A glyph wider than high would be uploaded turned and could not be compared byte for byte.
    ASSERT_LE(w, h);
    const size_t before = Uploads();
    ASSERT_TRUE(Cache({'B'}));
    ASSERT_EQ(before + 1, Uploads());
    EXPECT_EQ(reference, TestDevice().lastUploadData);
    const std::string call = TestDevice().CallsNamed("UploadTextureSubData2D").back();
    EXPECT_NE(std::string::npos, call.find(", " + std::to_string(w) + ", " + std::to_string(h) + ", 1,")) << call;

    ASSERT_TRUE(Cache({' '}));
    EXPECT_EQ(before + 1, Uploads()) << "a space uploads nothing";
    ASSERT_EQ(2u, font->GetPlacedRects().size());
    EXPECT_EQ(1, font->GetPlacedRects()[1].width) << "but takes a cell of the spacing";
    EXPECT_GT(font->GetCharacterWidth(' ', 0, 0), 0.0f);

    ASSERT_TRUE(Cache({1, 9, 10, 31, 'C'}));
    // The three are 'B', the space and 'C'; the request still succeeds although its control
    // characters were dropped.
    EXPECT_EQ(3u, font->GetCharacterRects().size()) << "characters below 32 are never added";
}

TEST_F(FontAtlasTest, FullTexturesKeepThisFramesGlyphsThenGrow)
{
    // 1 + 2 x 63 = 127, so a second cell never fits beside the first on a 128 page.
    Font* font = Make(16, 63);  // 127 x 127 cells: one per page, four in the texture
    ASSERT_TRUE(Cache({kEmpty, kEmpty + 1}));
    // Makes the two glyphs cached so far count as older than the current frame, which allows them
    // to be dropped.
    ++Font::s_FrameCount;
    // Two old and three new glyphs need five cells where there are four; without the old ones,
    // three are enough.
    ASSERT_TRUE(Cache({kEmpty + 2, kEmpty + 3, kEmpty + 4}));
    EXPECT_EQ(256u, font->GetTexHeight()) << "dropping the older glyphs made room";
    EXPECT_FALSE(font->HasCharacterInTexture(kEmpty, 0, 0));
    for (int k = 2; k <= 4; ++k)
        EXPECT_TRUE(font->HasCharacterInTexture(kEmpty + k, 0, 0)) << k;
    EXPECT_EQ(1, s_RebuildCalls);

    // Glyphs 2 to 4 belong to the same frame and must stay, so dropping frees nothing. Five cells
    // are needed, and doubling the height gives eight.
    ASSERT_TRUE(Cache({kEmpty + 5, kEmpty + 6}));
    EXPECT_EQ(256u, font->GetTexWidth());
    EXPECT_EQ(512u, font->GetTexHeight()) << "the second failure grows the texture";
    for (int k = 2; k <= 6; ++k)
        EXPECT_TRUE(font->HasCharacterInTexture(kEmpty + k, 0, 0)) << k;
    EXPECT_EQ(2, s_RebuildCalls) << "one rebuild notification per request";
}

TEST_F(FontAtlasTest, GrowingPastTheLimitLogsAndFails)
{
    gGraphicsCaps.maxTextureSize = 512;
    Font* font = Make(16, 63);
    std::vector<int> codes;
    // A 512 side holds four 127 cells (508), so the largest texture takes 16 and the 17th code has
    // no place.
    for (int k = 0; k < 17; ++k)
        codes.push_back(kEmpty + k);
    LogCapture log;
    EXPECT_FALSE(Cache(codes));
    EXPECT_TRUE(log.Contains(kTooLarge));
    EXPECT_EQ(512u, font->GetTexWidth());
    EXPECT_EQ(512u, font->GetTexHeight());
}

TEST_F(FontAtlasTest, ScriptSizesAreCheckedBeforeUse)
{
    Font* font = Make(16);
    ASSERT_TRUE(Cache({'A'}, 0));
    EXPECT_TRUE(font->HasCharacterInTexture('A', 16, 0)) << "size 0 is the font's size";
    ASSERT_TRUE(Cache({'D'}, -5));
    EXPECT_TRUE(font->HasCharacterInTexture('D', 0, 0)) << "a negative size counts as 0";
    LogCapture log;
    EXPECT_FALSE(Cache({'E'}, 100000));
    EXPECT_TRUE(log.Contains(kTooLarge));
    // The failed request leaves no entry behind under the oversized key.
    EXPECT_FALSE(font->HasCharacterInTexture('E', 100000, 0));
}

TEST_F(FontAtlasTest, RebuildsFlushTheTextCacheAndStaticFontsNeedNothing)
{
    Font* fixed = MakeFixedMetricFont();
    // Puts one entry into the generator cache, so that the later flush has something to remove.
    TextMeshGenerator2::Get(UTF16String("cached"), fixed, 0, 0, 0, 16, 1, true, true, 0, 0);
    // A static font accepts even null text of length 0 and leaves the cached generators alone.
    EXPECT_TRUE(fixed->CacheFontForText(nullptr, 0));
    EXPECT_EQ(1u, TextMeshGenerator2::GetCacheSize());
    Font* font = Make(16, 63);
    // Five one-per-page glyphs in a texture of four pages force a rebuild within a single request.
    ASSERT_TRUE(Cache({kEmpty, kEmpty + 1, kEmpty + 2, kEmpty + 3, kEmpty + 4}));
    EXPECT_EQ(0u, TextMeshGenerator2::GetCacheSize()) << "the rebuild flushed the generators";
    EXPECT_EQ(1, s_RebuildCalls);
    (void)font;
    // This font is not m_Font, so TearDown would not destroy it.
    DestroySingleObject(fixed);
}

TEST_F(FontAtlasTest, DynamicLayoutUsesTheAtlasGlyphs)
{
    Font* font = Make(16);
    // Fixed ascent and line spacing keep the expected numbers below independent of the font file.
    font->SetAscent(12.0f);
    font->SetLineSpacing(19.0f);
    TextMeshGenerator2* g = TextMeshGenerator2::Get(UTF16String("Hi <size=32>H</size>"), font, 0, 0, 0, 16, 1, true,
                                                    true, 0, 0);
    ASSERT_NE(nullptr, g);
    EXPECT_TRUE(font->HasCharacterInTexture('H', 0, 0));
    // The same character at another size is a separate glyph in the atlas.
    EXPECT_TRUE(font->HasCharacterInTexture('H', 32, 0));
    EXPECT_EQ(12.0f, g->GetRect().y) << "(32 / 16 - 1) x the ascent";
    const float advanceH = font->GetCharacterWidth('H', 0, 0);
    EXPECT_GT(advanceH, 0.0f);
    EXPECT_EQ(advanceH, g->GetCursors()[1].x);
    // The line spacing scaled by the largest size in the line: 19 x 32 / 16 = 38.
    EXPECT_EQ(38.0f, g->GetRect().height) << "one line at the largest size";
}
}

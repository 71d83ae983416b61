#include <gtest/gtest.h>
#include <string>
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"
#include "Runtime/Misc/EngineInitializationServices.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Tests/Filters/Misc/FontTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace TextMeshGenerator2Tests
{
using namespace FontTestSupport;

class TextMeshGenerator2Test : public testing::Test
{
protected:
    void SetUp() override { m_Font = MakeFixedMetricFont(); }
    void TearDown() override
    {
        // The cached generators were laid out with m_Font, so they go before the font does. The
        // flush also leaves the next test an empty cache, which the exact cache sizes expected
        // below depend on.
        TextMeshGenerator2::Flush();
        DestroySingleObject(m_Font);
    }
    // Left-aligned, upper-left anchor, tab size 16, pixel correct, rich text.
    TextMeshGenerator2* Layout(const std::string& text, float wrapWidth = 0.0f, int alignment = 0, bool richText = true)
    {
        // The two zeros at the end ask for no font overrides. The kerning test passes 20 and 1
        // there instead.
        return TextMeshGenerator2::Get(UTF16String(text.c_str()), m_Font, 0, alignment, wrapWidth, 16.0f, 1.0f, richText,
                                       true, 0, 0);
    }
    Font* m_Font = nullptr;
};

TEST_F(TextMeshGenerator2Test, EmptyTextIsOneLineWithOneCursor)
{
    // Even with no characters there is an end cursor, a line height of 12 and one spare quad, so
    // callers get a mesh with 4 vertices.
    TextMeshGenerator2* g = Layout("");
    ASSERT_NE(nullptr, g);
    EXPECT_EQ(1u, g->GetCursors().size());
    EXPECT_EQ(12.0f, g->GetRect().height);
    EXPECT_EQ(0.0f, g->GetRect().width);
    EXPECT_EQ(4u, g->GetVertices().size());
    ASSERT_NE(nullptr, g->GetMesh());
    EXPECT_EQ(4u, g->GetMesh()->GetVertexCount());
}

TEST_F(TextMeshGenerator2Test, CharactersTabsAndNewlinesPlaceTheCursors)
{
    TextMeshGenerator2* g = Layout("a\tb\nc d");
    ASSERT_NE(nullptr, g);
    // The seven characters give eight cursors: a, tab, b, newline, c, space, d and the end. The
    // first line is 24 wide and the second 8 + 4 + 8 = 20, so the rectangle takes its width from
    // the first.
    const std::vector<Vector2f>& c = g->GetCursors();
    ASSERT_EQ(8u, c.size());
    EXPECT_EQ(Vector2f(0, 0), c[0]);
    EXPECT_EQ(Vector2f(8, 0), c[1]) << "the tab starts after a";
    EXPECT_EQ(Vector2f(16, 0), c[2]) << "b at the first tab stop";
    EXPECT_EQ(Vector2f(24, 0), c[3]);
    EXPECT_EQ(Vector2f(0, 12), c[4]);
    EXPECT_EQ(Vector2f(12, 12), c[6]) << "after c and a space of 4";
    EXPECT_EQ(24.0f, g->GetRect().height);
    EXPECT_EQ(24.0f, g->GetRect().width);
    // The quad of b: pen (16, 0), vert (0, 0, 8, -10) gives x 16..24, y 0..10.
    const Vector3f* q = &g->GetVertices()[4 * 2];
    EXPECT_EQ(Vector3f(16, 0, 0), q[0]);
    EXPECT_EQ(Vector3f(24, 10, 0), q[2]);
    // A tab size of 0 has no stops: the tab leaves the pen where it is (no division by zero).
    TextMeshGenerator2* noStops = TextMeshGenerator2::Get(UTF16String("a\tb"), m_Font, 0, 0, 0, 0, 1, true, true, 0, 0);
    EXPECT_EQ(Vector2f(8, 0), noStops->GetCursors()[2]);
    // Tab and newline show empty quads at their pens.
    EXPECT_EQ(Vector3f(16, 0, 0), g->GetVertices()[4 * 1 + 2]);
    // Both corners show the pen after the character has acted on x: the tab's quad is at 16,
    // although its cursor is at 8, and the newline's is at 24, the end of its own line.
    EXPECT_EQ(Vector3f(24, 0, 0), g->GetVertices()[4 * 3 + 1]);
}

TEST_F(TextMeshGenerator2Test, WrapBreaksWordsOrLongWordsAtTheLastFittingCharacter)
{
    // The fourth letter would end at 24 + 8 = 32, past 30, and there is no space to break at, so
    // the lines become abc, def and gh.
    TextMeshGenerator2* longWord = Layout("abcdefgh", 30.0f);
    const std::vector<Vector2f>& c = longWord->GetCursors();
    EXPECT_EQ(Vector2f(16, 0), c[2]) << "c still fits (16 + 8 <= 30)";
    EXPECT_EQ(Vector2f(0, 12), c[3]) << "d does not: it starts the next line";
    EXPECT_EQ(Vector2f(16, 12), c[5]);
    EXPECT_EQ(Vector2f(0, 24), c[6]);
    EXPECT_EQ(Vector3f(0, 12, 0), longWord->GetVertices()[4 * 3]) << "its quad moved too";

    // The space ends at 20 and the first b at 28, which still fits; the second b would end at 36.
    // The break then goes back to the start of the word, so the b that did fit moves down as well.
    TextMeshGenerator2* words = Layout("aa bb", 30.0f);
    const std::vector<Vector2f>& w = words->GetCursors();
    EXPECT_EQ(Vector2f(0, 12), w[3]) << "the whole word moves";
    EXPECT_EQ(Vector2f(8, 12), w[4]);
    EXPECT_EQ(24.0f, words->GetRect().height);
    // The first line is aa and a space, 20 in all, but the space before the break isn't counted.
    EXPECT_EQ(16.0f, words->GetRect().width);
}

TEST_F(TextMeshGenerator2Test, TrailingSpacesDoNotCountForAlignment)
{
    // The text is 16 wide, so centring starts it at -8 and right alignment at -16. Counting the
    // three trailing spaces would make it 28 wide and shift it to -14 or -28.
    struct Case { int alignment; float firstX; float rectX; } cases[] = {{1, -8, -8}, {2, -16, -16}, {0, 0, 0}};
    for (const Case& k : cases)
        for (const char* text : {"ab", "ab   "})
        {
            TextMeshGenerator2* g = Layout(text, 0.0f, k.alignment);
            EXPECT_EQ(k.firstX, g->GetCursors()[0].x) << text << " " << k.alignment;
            EXPECT_EQ(k.rectX, g->GetRect().x) << text << " " << k.alignment;
            EXPECT_EQ(16.0f, g->GetRect().width) << text << " " << k.alignment;
        }
    // Alignment 3 follows the anchor: anchor 5 (middle right) aligns right.
    TextMeshGenerator2* derived = TextMeshGenerator2::Get(UTF16String("ab"), m_Font, 5, 3, 0, 16, 1, true, true, 0, 0);
    // The result equals that of alignment 2 above, so the 3 was resolved from the anchor before
    // the line was shifted.
    EXPECT_EQ(-16.0f, derived->GetCursors()[0].x);
}

TEST_F(TextMeshGenerator2Test, RichTextTagsTakeEmptyQuadsAndKeepTheirCursorsAtZero)
{
    TextMeshGenerator2* g = Layout("<b>x</b>");
    EXPECT_EQ(36u, g->GetVertices().size());
    ASSERT_EQ(9u, g->GetCursors().size());
    // Indexes 4 to 7 are the closing tag, behind x where the pen is already at 8, yet their
    // cursors stay at zero. Code that looks up a cursor inside a tag must not expect the pen
    // position there.
    for (int i : {0, 1, 2, 4, 5, 6, 7})
        EXPECT_EQ(Vector2f(0, 0), g->GetCursors()[size_t(i)]) << i;
    EXPECT_EQ(Vector2f(8, 0), g->GetCursors()[8]);
    EXPECT_EQ(6u, g->GetTriangles(0).size()) << "one visible character";

    TextMeshGenerator2* open = Layout("<b>x");
    // The three characters of the tag are laid out like letters, 3 * 8 = 24, before x.
    EXPECT_EQ(Vector2f(24, 0), open->GetCursors()[3]) << "the unclosed tag is shown";
    TextMeshGenerator2* plain = Layout("<b>x</b>", 0.0f, 0, false);
    EXPECT_EQ(Vector2f(24, 0), plain->GetCursors()[3]) << "rich text off shows tags";
}

TEST_F(TextMeshGenerator2Test, ColorTagsColourTheirCharacters)
{
    struct Case { const char* text; UInt8 g; } cases[] = {
        {"<color=#F00>x</color>", 0}, {"<color=reD>x</color>", 0}, {"<color=foo>x</color>", 255}};
    for (const Case& c : cases)
    {
        TextMeshGenerator2* g = Layout(c.text);
        // None of the tags contains an x, so the first one found is the visible letter. Its index
        // counts the tag's characters, and its four colours start at 4 times that index.
        const int index = int(std::string(c.text).find('x'));
        const PackedColor32 color = g->GetColors()[size_t(4 * index)];
        EXPECT_EQ(255, color.r) << c.text;
        EXPECT_EQ(c.g, color.g) << c.text;
        EXPECT_EQ(c.g, color.b) << c.text;
        EXPECT_EQ(255, color.a) << c.text;
    }
}

TEST_F(TextMeshGenerator2Test, QuadTagsDrawAnImageOneAscentWide)
{
    TextMeshGenerator2* g = Layout("a<quad x=0.5 width=0.5>b");
    const std::vector<Vector2f>& c = g->GetCursors();
    // This is the index of the letter b. The image uses the quad of the tag's last character, at b
    // - 1, and the tag's other characters add no triangles.
    const size_t b = std::string("a<quad x=0.5 width=0.5>").size();
    ASSERT_EQ(b + 2, c.size());
    EXPECT_EQ(Vector2f(18, 0), c[b]) << "8 for a plus an ascent of 10";
    const Vector3f* q = &g->GetVertices()[4 * (b - 1)];
    EXPECT_EQ(Vector3f(8, 0, 0), q[0]);
    EXPECT_EQ(Vector3f(18, 10, 0), q[2]);
    // The tag gives no y or height, and the first corner still gets the image's upper edge, v = 1,
    // with u taken from x.
    EXPECT_EQ(Vector2f(0.5f, 1.0f), g->GetUVs()[4 * (b - 1)]);
    EXPECT_EQ(18u, g->GetTriangles(0).size()) << "a, the image and b";
}

TEST_F(TextMeshGenerator2Test, MaterialsBeyondEightWarnAndUseMaterialZero)
{
    TextMeshGenerator2* two = Layout("a<material=2>b</material>");
    // Sub-meshes are numbered by material, so using only 0 and 2 still makes three, with number 1
    // in between.
    EXPECT_EQ(3, two->GetSubMeshCount());
    EXPECT_EQ(6u, two->GetTriangles(2).size());
    LogCapture log;
    TextMeshGenerator2* bad = Layout("a<material=9>b</material>");
    EXPECT_TRUE(log.Contains("Only 8 materials are allowed per TextMesh."));
    EXPECT_EQ(1, bad->GetSubMeshCount());
    // The rejected material doesn't hide its text: both letters end up in sub-mesh 0, 2 * 6 = 12
    // indices.
    EXPECT_EQ(12u, bad->GetTriangles(0).size());
}

TEST_F(TextMeshGenerator2Test, LongTextsAreCutAt16382Characters)
{
    TextMeshGenerator2* g = Layout(std::string(20000, 'x'));
    EXPECT_EQ(16383u, g->GetCursors().size());
    // The cut text and its spare quad make 65532 vertices, just under the 65536 that 16-bit
    // indices can address.
    EXPECT_EQ(size_t(4 * 16382 + 4), g->GetVertices().size());
    EXPECT_EQ(size_t(6 * 16382), g->GetTriangles(0).size());
}

TEST_F(TextMeshGenerator2Test, KerningMovesThePairAndStaticOverridesWarnOnce)
{
    FontKerningValues kerning;
    kerning.push_back(FontKerningEntry(std::make_pair(UInt16('A'), UInt16('V')), -2.0f));
    m_Font->SetKerningValues(kerning);
    TextMeshGenerator2* g = Layout("AVA");
    // The cursor before V keeps the unkerned 8, while its quad starts at 6. The shift then carries
    // on in the pen, so the last A begins at 6 + 8 = 14.
    EXPECT_EQ(Vector2f(8, 0), g->GetCursors()[1]);
    EXPECT_EQ(Vector3f(6, 0, 0), g->GetVertices()[4]) << "V is drawn 2 to the left";
    EXPECT_EQ(Vector2f(14, 0), g->GetCursors()[2]);

    LogCapture log;
    TextMeshGenerator2* a = TextMeshGenerator2::Get(UTF16String("z"), m_Font, 0, 0, 0, 16, 1, true, true, 20, 1);
    TextMeshGenerator2* b = TextMeshGenerator2::Get(UTF16String("z"), m_Font, 0, 0, 0, 16, 1, true, true, 20, 1);
    EXPECT_EQ(a, b) << "the overrides are dropped before the cache is searched";
    // The lines are counted because a plain search would also pass if both calls had warned.
    int warnings = 0;
    for (const CapturedLine& line : log.Lines())
        warnings += line.text.find("overrides are only supported") != std::string::npos ? 1 : 0;
    EXPECT_EQ(1, warnings);
}

TEST_F(TextMeshGenerator2Test, CacheHitsMatchEveryInput)
{
    TextMeshGenerator2* a = Layout("Hello");
    EXPECT_EQ(a, Layout("Hello"));
    EXPECT_NE(a, Layout("Hello", 50.0f)) << "a new wrap width";
    EXPECT_NE(a, Layout("Hellp"));
    EXPECT_EQ(a, TextMeshGenerator2::Get(UTF16String("Hello"), m_Font, 9, 2, 0, 16, 1, true, true, 0, 0))
        << "anchor 9 matches any anchor and alignment";
    // The three entries are the plain text, the wrapped one and the changed one; the call with
    // anchor 9 added none.
    EXPECT_EQ(3u, TextMeshGenerator2::GetCacheSize());
}

TEST_F(TextMeshGenerator2Test, CursorPositionsAndIndexesInARectangle)
{
    TextMeshGenerator2* g = TextMeshGenerator2::Get(UTF16String("ab\ncd"), m_Font, 4, 0, 0, 16, 1, true, true, 0, 0);
    // The block starts at x = 100 + 40 / 2 = 120 and y = 50 + (60 - 24) / 2 = 68. Alignment is
    // left, so the lines begin at the centre and aren't spread around it.
    const Rectf r(100, 50, 40, 60);
    // Middle centre: x at the centre, y centres the 24 high block.
    EXPECT_EQ(Vector2f(120, 68), g->GetTextOffset(r));
    EXPECT_EQ(Vector2f(128, 68), g->GetCursorPosition(r, 1));
    EXPECT_EQ(Vector2f(136, 80), g->GetCursorPosition(r, 99)) << "clamped to the text length";
    // The row is chosen first, then the nearest cursor in it. At x 127 the offset of 7 is nearer
    // to 8 than to 0, which gives index 1. A point right of the first row stops at 2, before the
    // newline; a point below the text gives the end, 5, whatever its x, and one above and to the
    // left gives 0.
    struct Case { Vector2f point; int index; } cases[] = {
        {Vector2f(121, 70), 0}, {Vector2f(127, 70), 1}, {Vector2f(150, 70), 2}, {Vector2f(125, 85), 4},
        {Vector2f(200, 85), 5}, {Vector2f(120, 300), 5}, {Vector2f(0, 0), 0}};
    for (const Case& c : cases)
        EXPECT_EQ(c.index, g->GetCursorIndexAtPosition(r, c.point)) << c.point.x << ", " << c.point.y;
}

TEST_F(TextMeshGenerator2Test, FrameLoopCollectsUnusedGeneratorsAndLevelLoadsFlush)
{
    // The services are shared by the whole process, so they are copied before the text rendering
    // ones are installed and put back at the end. The checks in between are EXPECTs, which carry
    // on after a failure, so the restoring lines are still reached.
    const PlayerLoopServices savedLoop = GetPlayerLoopServices();
    const EngineInitializationServices savedEngine = GetEngineInitializationServices();
    InstallTextRenderingServices();
    TextMeshGenerator2* kept = Layout("kept");
    Layout("dropped");
    Layout("dropped");  // stamps the current frame
    const int fontFrame = Font::s_FrameCount;
    // Asking for "kept" before each frame renews it, while "dropped" ages. After six loops both
    // are still cached, and the seventh loop below removes the one that was left alone.
    for (int frame = 0; frame < 6; ++frame)
    {
        EXPECT_EQ(kept, Layout("kept"));
        PlayerLoop(true, false);
    }
    EXPECT_EQ(2u, TextMeshGenerator2::GetCacheSize()) << "5 frames unused are kept";
    EXPECT_EQ(kept, Layout("kept"));
    PlayerLoop(true, false);
    EXPECT_EQ(1u, TextMeshGenerator2::GetCacheSize());
    EXPECT_EQ(fontFrame + 7, Font::s_FrameCount) << "the font frame counter advances once a frame";
    GetEngineInitializationServices().flushTextMeshCache();
    EXPECT_EQ(0u, TextMeshGenerator2::GetCacheSize());
    SetPlayerLoopServices(savedLoop.gui);
    SetEngineInitializationServices(savedEngine);
}
}

/*
 * Checks how IMGUI styles choose a state, draw backgrounds and cursors, measure text and drive
 * buttons, toggles and labels, with a recording graphics device in place of a real one. The
 * fixture's constructor leaves a repaint pass open, so a test can draw at once; a test that needs
 * another event closes that pass with EndEvent before it calls StartEvent. Draws reach a vertex
 * buffer that keeps one bounding rectangle per chunk, and tests read these in draw order. The test
 * font is 8 pixels per character and 12 per line, which is where the expected sizes come from.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <vector>
#include "External/prismel/Library/ShaderParser.h"
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Filters/Misc/FixedMetricFont.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/RecordingVBO.h"
#include "Tests/IMGUI/IMGUITestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace GUIStyleTestsLocal
{
// Keeps the screen rectangle (vertex bounds) of every drawn chunk.
class BoundsRecordingVBO : public RecordingDynamicVBO
{
public:
    explicit BoundsRecordingVBO(GfxDevice* device) : RecordingDynamicVBO(device) {}
    void DrawChunk(const ShaderChannelBindings& channels) override
    {
        RecordingDynamicVBO::DrawChunk(channels);
        // Position (3 floats), colour (4 bytes), uv (2 floats) per vertex.
        const size_t stride = 24, count = std::min<size_t>(m_LastChunkVertices, vertices.size() / stride);
        // The bounds start inverted so that the first vertex replaces all four. A chunk without
        // vertices keeps them and is stored with x 1e9 and width -2e9, so it fails a rectangle
        // check instead of passing as empty.
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (size_t i = 0; i < count; ++i)
        {
            // Only x and y of the position are needed. They are copied out with memcpy because the
            // buffer holds packed vertices, not an array of floats.
            float p[2];
            std::memcpy(p, vertices.data() + i * stride, sizeof(p));
            x0 = std::min(x0, p[0]);
            y0 = std::min(y0, p[1]);
            x1 = std::max(x1, p[0]);
            y1 = std::max(y1, p[1]);
        }
        drawn.push_back(Rectf(x0, y0, x1 - x0, y1 - y0));
    }
    // Grows by one entry per chunk and is never cleared here, so a test that wants to count from
    // zero has to clear it first.
    std::vector<Rectf> drawn;
};

class GUIStyleTest : public testing::Test
{
protected:
    // The recording device goes in before shaders, textures and font are made, so device work done
    // for them lands on it and not on the previous device.
    GUIStyleTest()
    {
        // GetGfxDevice is asked only when a device exists; otherwise null is remembered and put
        // back at the end.
        m_PreviousDevice = IsGfxDevice() ? &GetGfxDevice() : nullptr;
        SetGfxDevice(&m_Device);
        m_Device.dynamicVBOOverride = &m_VBO;
        IMGUITestSupport::MakeBuiltinGUIShaders();
        CreateBuiltinTextures();
        m_Background = MakeTexture(8, 8);
        m_Font = static_cast<Font*>(Object::Produce(CLASS_Font));
        m_Font->Reset();
        SetFixedMetrics(*m_Font);
        // The mouse at (-1, -1) lies outside the rectangles the tests draw, so nothing counts as
        // hovered by accident.
        StartEvent(GUIEventRecord::kRepaint, Vector2f(-1, -1));
    }
    // The order matters: the text generator is flushed while the font still exists, and the
    // previous device returns only after the objects made under the recording device are
    // destroyed.
    ~GUIStyleTest() override
    {
        // A test may end with its pass still open, or stop at a failed ASSERT between Push and
        // Pop, so the clip stack is emptied here.
        m_State.m_ClipStack.Clear(m_State.GetCurrentEvent());
        TextMeshGenerator2::Flush();
        for (Texture2D* texture : m_Textures)
            DestroySingleObject(texture);
        DestroySingleObject(m_Font);
        CleanupBuiltinTextures();
        SetGfxDevice(m_PreviousDevice);
    }
    // The fixture owns the result: the texture is put in m_Textures and destroyed with the
    // fixture, so a test must not destroy it itself.
    Texture2D* MakeTexture(int width, int height)
    {
        Texture2D* texture = static_cast<Texture2D*>(Object::Produce(CLASS_Texture2D));
        texture->Reset();
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatARGB32, 0, 1));
        texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        m_Textures.push_back(texture);
        return texture;
    }
    // A fresh pass of one event at the (absolute) mouse position.
    void StartEvent(int type, const Vector2f& mouse)
    {
        GUIEventRecord event;
        event.type = type;
        event.mousePosition[0] = mouse.x;
        event.mousePosition[1] = mouse.y;
        // The event is set first because both the clip stack and the GUI state begin their pass
        // from the current event. EndEvent closes the two in the opposite order.
        m_State.SetEvent(event);
        m_State.m_ClipStack.BeginOnGUI(m_State.GetCurrentEvent());
        m_State.BeginOnGUI(m_List);
    }
    void EndEvent()
    {
        m_State.EndOnGUI();
        m_State.m_ClipStack.EndOnGUI(m_State.GetCurrentEvent());
    }
    // Only the normal state gets a background; a test adds the other looks it needs.
    GUIStyle StyleWithNormal()
    {
        GUIStyle style;
        style.m_States[GUIStyle::kNormal].background = PPtr<Object>(m_Background);
        return style;
    }
    static GUIContent Text(const char* utf8)
    {
        GUIContent content;
        content.text.AssignUTF8(utf8);
        return content;
    }

    RecordingGfxDevice m_Device;
    // Declared after m_Device because it is built with the device's address; members are destroyed
    // in reverse, so it also goes first.
    BoundsRecordingVBO m_VBO{&m_Device};
    GUIFrameState m_State;
    ControlIDList m_List;
    // Also listed in m_Textures, which is what destroys it. A separate destroy call would free it
    // twice.
    Texture2D* m_Background = nullptr;
    Font* m_Font = nullptr;
    std::vector<Texture2D*> m_Textures;

private:
    GfxDevice* m_PreviousDevice = nullptr;
};

void ExpectRect(const Rectf& expected, const Rectf& actual, const char* what)
{
    EXPECT_FLOAT_EQ(expected.x, actual.x) << what;
    EXPECT_FLOAT_EQ(expected.y, actual.y) << what;
    EXPECT_FLOAT_EQ(expected.width, actual.width) << what;
    EXPECT_FLOAT_EQ(expected.height, actual.height) << what;
}
}  // namespace GUIStyleTestsLocal

using namespace GUIStyleTestsLocal;

// The first part walks all 16 flag combinations, with bit 0 as hover, bit 1 active, bit 2 on and
// bit 3 focus; flags 5, for example, is hover plus on. Addresses are compared, not contents, so
// the test proves which state was picked even where two states look the same.
TEST_F(GUIStyleTest, WithoutUsableTexturesEveryStateIsNormalAndFocusFallsBackToHover)
{
    GUIStyle bare;
    bare.m_States[GUIStyle::kNormal].textColor = ColorRGBAf(0.25f, 0.5f, 0.75f, 1);
    for (int flags = 0; flags < 16; ++flags)
        EXPECT_EQ(&bare.m_States[GUIStyle::kNormal],
                  &bare.GetGUIStyleState(m_State, flags & 1, flags & 2, flags & 4, flags & 8))
            << "flags " << flags;

    GUIStyle all;
    for (GUIStyleState& state : all.m_States)
        state.background = PPtr<Object>(m_Background);
    // Has backgrounds for normal and hover but none for focused, which is what makes focus fall
    // back to hover in the first case.
    GUIStyle hoverOnly = StyleWithNormal();
    hoverOnly.m_States[GUIStyle::kHover].background = PPtr<Object>(m_Background);
    struct Case
    {
        const GUIStyle* style;
        bool hover, active, on, focus, enabled;
        int expected;
    };
    // Each row gives hover, active, on, focus and enabled, then the expected state. The last two
    // rows show that a disabled GUI overrides all the other flags, even on.
    const Case cases[] = {
        {&hoverOnly, false, false, false, true, true, GUIStyle::kHover},  // focus without a focused look
        {&all, false, false, false, true, true, GUIStyle::kFocused},
        {&all, true, true, false, false, true, GUIStyle::kActive},
        {&all, false, true, false, false, true, GUIStyle::kNormal},  // active needs the mouse over it
        {&all, true, false, true, false, true, GUIStyle::kOnHover},
        {&all, true, true, true, true, true, GUIStyle::kOnActive},
        {&all, false, false, true, false, true, GUIStyle::kOnNormal},
        {&all, true, true, true, true, false, GUIStyle::kNormal},  // disabled GUI
        {&all, true, true, false, true, false, GUIStyle::kNormal},
    };
    for (const Case& c : cases)
    {
        // Enabled is part of the GUI state and not an argument of GetGUIStyleState, so it has to
        // be set before each call.
        m_State.m_OnGUIState.enabled = c.enabled ? 1 : 0;
        EXPECT_EQ(&c.style->m_States[c.expected], &c.style->GetGUIStyleState(m_State, c.hover, c.active, c.on, c.focus))
            << c.hover << c.active << c.on << c.focus << c.enabled;
    }
}

TEST_F(GUIStyleTest, BackgroundsSnapTheirEdgesAndAreCulledOnlyVertically)
{
    const GUIStyle style = StyleWithNormal();
    const GUIContent empty;
    // Each edge is rounded by itself: left 10.4 to 10 and right 30.6 to 31 give width 21, while
    // top 10.6 to 11 and bottom 30.8 to 31 give height 20.
    style.Draw(m_State, Rectf(10.4f, 10.6f, 20.2f, 20.2f), empty, false, false, false, false);
    ASSERT_EQ(1u, m_VBO.drawn.size());
    ExpectRect(Rectf(10, 11, 21, 20), m_VBO.drawn[0], "Draw snaps both edges");
    // Here the size is rounded apart from the position: 20.2 becomes 20 both ways, so the same
    // rectangle comes out one pixel narrower than with Draw.
    style.DrawWithTextSelection(m_State, Rectf(10.4f, 10.6f, 20.2f, 20.2f), empty, false, false, false, false, false, 0,
                                0, ColorRGBAf(1, 1, 1, 1), ColorRGBAf(1, 1, 1, 1));
    ASSERT_EQ(2u, m_VBO.drawn.size());
    ExpectRect(Rectf(10, 11, 20, 20), m_VBO.drawn[1], "the text field rounds position and size");

    // A 100 x 100 clip: controls above or below it are skipped, beside it drawn.
    m_State.m_ClipStack.Push(m_State.GetCurrentEvent(), Rectf(0, 0, 100, 100), Vector2f(0, 0), Vector2f(0, 0), false);
    m_VBO.drawn.clear();
    // This control covers y -50 to -30 and the next one 150 to 170, both fully outside the clip's
    // 0 to 100.
    style.Draw(m_State, Rectf(0, -50, 20, 20), empty, false, false, false, false);
    style.Draw(m_State, Rectf(0, 150, 20, 20), empty, false, false, false, false);
    EXPECT_TRUE(m_VBO.drawn.empty());
    // Lies at x -500 to -480, wholly left of the clip, and still counts as a draw because only the
    // vertical range is tested.
    style.Draw(m_State, Rectf(-500, 10, 20, 20), empty, false, false, false, false);
    // Covers y -19 to 1, so a single row reaches into the clip and that is enough to draw it.
    style.Draw(m_State, Rectf(0, -19, 20, 20), empty, false, false, false, false);  // one row inside
    EXPECT_EQ(2u, m_VBO.drawn.size());
    m_State.m_ClipStack.Pop(m_State.GetCurrentEvent());
}

TEST_F(GUIStyleTest, OverflowGrowsTheBackgroundAndAMissingTextureDrawsNothing)
{
    GUIStyle style = StyleWithNormal();
    // The offsets are left, right, top and bottom. The rectangle moves by left and top, 10 - 1 = 9
    // and 10 - 3 = 7, and grows by both sides, 20 + 1 + 2 = 23 and 20 + 3 + 4 = 27.
    style.m_Overflow = RectOffset{1, 2, 3, 4};
    style.Draw(m_State, Rectf(10, 10, 20, 20), GUIContent(), false, false, false, false);
    ASSERT_EQ(1u, m_VBO.drawn.size());
    ExpectRect(Rectf(9, 7, 23, 27), m_VBO.drawn[0], "overflow");
    GUIStyle bare;
    bare.Draw(m_State, Rectf(10, 10, 20, 20), GUIContent(), false, false, false, false);
    // Still the one chunk from the first draw, so the style without a texture added none.
    EXPECT_EQ(1u, m_VBO.drawn.size());
}

// Needs no fixture, since CalcContentRects works from plain sizes and touches no GUI state or
// device.
TEST(GUIContentRects, PlaceImageAndTextByPositionAndAlignment)
{
    struct Case
    {
        Rectf content;
        Vector2f image, text;
        // Alignment counts row by row from the upper left: 0 is upper left, 4 middle centre, 8
        // lower right.
        int position, alignment;
        Vector2f offset;
        Rectf expectedImage, expectedText;
    };
    // Lower right: x = 10 + 100 - 50 + 2 = 62 and y = 20 + 30 - 10 + 3 = 43. With the image left,
    // the text's y of 5 centres 10 pixels in the image's 20, not in the full 30, because alignment
    // 0 keeps the pair at the top. With the image above, the scaled 20 pixel image is centred over
    // the 50 pixel text, at (50 - 20) / 2 = 15.
    const Case cases[] = {
        // Middle centre: a 50 x 10 text in 100 x 30.
        {Rectf(0, 0, 100, 30), Vector2f(0, 0), Vector2f(50, 10), GUIStyle::kTextOnly, 4, Vector2f(0, 0), Rectf(),
         Rectf(25, 10, 50, 10)},
        // Lower right with an offset.
        {Rectf(10, 20, 100, 30), Vector2f(0, 0), Vector2f(50, 10), GUIStyle::kTextOnly, 8, Vector2f(2, 3), Rectf(),
         Rectf(62, 43, 50, 10)},
        // Image left: one pixel of space before the text, both centred vertically.
        {Rectf(0, 0, 100, 30), Vector2f(20, 20), Vector2f(50, 10), GUIStyle::kImageLeft, 0, Vector2f(0, 0),
         Rectf(0, 0, 20, 20), Rectf(21, 5, 50, 10)},
        // Image above, scaled down to the height the text leaves (30 - 10 of 40: half).
        {Rectf(0, 0, 100, 30), Vector2f(40, 40), Vector2f(50, 10), GUIStyle::kImageAbove, 0, Vector2f(0, 0),
         Rectf(15, 0, 20, 20), Rectf(0, 20, 50, 10)},
        // Image only, never scaled up.
        {Rectf(0, 0, 100, 30), Vector2f(10, 10), Vector2f(50, 10), GUIStyle::kImageOnly, 4, Vector2f(0, 0),
         Rectf(45, 10, 10, 10), Rectf()},
    };
    for (const Case& c : cases)
    {
        const GUIContentRects r = CalcContentRects(c.content, c.image, c.text, c.position, c.alignment, c.offset);
        ExpectRect(c.expectedImage, r.image, "image");
        ExpectRect(c.expectedText, r.text, "text");
    }
}

TEST_F(GUIStyleTest, TheCursorAtTheEndOfAFullLineStaysOnePixelInside)
{
    GUIStyle style;
    style.m_Font = PPtr<Object>(m_Font);
    const GUIContent text = Text("ABCD");  // 4 x 8 pixels
    const Rectf rect(0, 0, 32, 12);
    // Index 4 is behind the last character, at 4 * 8 = 32, which equals the rectangle's width. A
    // one pixel cursor there would cover 32 to 33 and fall outside.
    const Vector2f end = style.GetCursorPixelPosition(rect, text, 4);
    ASSERT_FLOAT_EQ(32.0f, end.x) << "the last cursor sits on the right edge";
    m_State.m_KeyboardControl = 0;
    // Selection start and end are both 4, so there is no selected range and a cursor is drawn. The
    // style has no background, which makes the cursor the first chunk.
    style.DrawWithTextSelection(m_State, rect, text, false, false, false, true, false, 4, 4, ColorRGBAf(1, 1, 1, 1),
                                ColorRGBAf(1, 1, 1, 1));
    ASSERT_FALSE(m_VBO.drawn.empty());
    EXPECT_FLOAT_EQ(31.0f, m_VBO.drawn[0].x);
    EXPECT_FLOAT_EQ(1.0f, m_VBO.drawn[0].width);
    EXPECT_FLOAT_EQ(12.0f, m_VBO.drawn[0].height) << "the line height";

    // A cursor inside the text is not moved; one in a wider rectangle neither.
    m_VBO.drawn.clear();
    // Index 2 sits at 2 * 8 = 16. In the 40 pixel rectangle below, the end position 32 has room to
    // its right and stays there.
    style.DrawCursor(m_State, rect, text, 2, ColorRGBAf(1, 1, 1, 1));
    style.DrawWithTextSelection(m_State, Rectf(0, 0, 40, 12), text, false, false, false, true, false, 4, 4,
                                ColorRGBAf(1, 1, 1, 1), ColorRGBAf(1, 1, 1, 1));
    ASSERT_EQ(2u, m_VBO.drawn.size());
    EXPECT_FLOAT_EQ(16.0f, m_VBO.drawn[0].x);
    EXPECT_FLOAT_EQ(32.0f, m_VBO.drawn[1].x);
}

TEST_F(GUIStyleTest, MeasuringAddsThePaddingToTheTextAndTheLineHeight)
{
    GUIStyle style;
    style.m_Font = PPtr<Object>(m_Font);
    // Left 2 and right 3 add 5 to a width, top 4 and bottom 5 add 9 to a height, so empty content
    // measures 5 by 12 + 9 = 21.
    style.m_Padding = RectOffset{2, 3, 4, 5};
    EXPECT_FLOAT_EQ(12.0f, style.GetLineHeight());
    const Vector2f empty = style.CalcSize(GUIContent());
    EXPECT_FLOAT_EQ(5.0f, empty.x);
    EXPECT_FLOAT_EQ(21.0f, empty.y) << "an empty content is one line high";
    EXPECT_FLOAT_EQ(16.0f + 5.0f, style.CalcSize(Text("AB")).x);
    float lo = 0, hi = 0;
    // Without word wrap the text cannot shrink, so minimum and maximum are both 8 * 8 = 64 plus
    // the padding.
    style.CalcMinMaxWidth(Text("ABCDEFGH"), &lo, &hi);
    EXPECT_FLOAT_EQ(64.0f + 5.0f, lo);
    EXPECT_FLOAT_EQ(64.0f + 5.0f, hi);
    style.m_WordWrap = true;
    style.CalcMinMaxWidth(Text("ABCDEFGH"), &lo, &hi);
    EXPECT_FLOAT_EQ(32.0f + 5.0f, lo) << "wrapping text may shrink to 32 pixels";
    // Fixed sizes replace the measured ones and take no padding on top: the result is 70 by 9, not
    // 75 by 18. CalcHeight follows the fixed height too, whatever width it is given.
    style.m_FixedWidth = 70;
    style.m_FixedHeight = 9;
    EXPECT_EQ(Vector2f(70, 9), style.CalcSize(Text("AB")));
    EXPECT_FLOAT_EQ(9.0f, style.CalcHeight(Text("AB"), 10));
}

TEST_F(GUIStyleTest, CharactersThatFitNeedTheStylesOwnFont)
{
    GUIStyle style;
    UTF16String text("ABC");
    {
        // The capture is limited to this block, so the message can only come from the call made
        // without a font.
        LogCapture log;
        EXPECT_EQ(-1, style.GetNumCharactersThatFitWithinWidth(text, 100));
        EXPECT_TRUE(log.Contains("Cannot calculate num characters that fit within width when no font is assigned"));
    }
    style.m_Font = PPtr<Object>(m_Font);
    // Padding takes 2 pixels off the width first: 18 leaves 16 for two characters, 26 leaves 24
    // for three, and 17 leaves 15, which holds just one. Empty text gives 0, while -1 reports a
    // text that could not be measured, as in the last case.
    style.m_Padding = RectOffset{1, 1, 0, 0};
    const struct
    {
        const char* text;
        float width;
        int expected;
    } cases[] = {{"ABC", 18, 2}, {"ABC", 26, 3}, {"ABC", 17, 1}, {"", 5, 0}, {"A\x01", 100, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, style.GetNumCharactersThatFitWithinWidth(UTF16String(c.text), c.width)) << c.text << c.width;
}

TEST_F(GUIStyleTest, AButtonClicksOnlyWhenPressedAndReleasedInside)
{
    const GUIStyle style = StyleWithNormal();
    const Rectf button(10, 10, 50, 20);
    const Vector2f inside(20, 20), outside(100, 100);
    const struct
    {
        Vector2f down, up;
        bool clicked;
    } cases[] = {{inside, inside, true}, {inside, outside, false}, {outside, inside, false}};
    for (const auto& c : cases)
    {
        // Closes the pass left open by the constructor or by the previous case.
        EndEvent();
        StartEvent(GUIEventRecord::kMouseDown, c.down);
        EXPECT_FALSE(DoButton(m_State, button, GUIContent(), style));
        EndEvent();
        StartEvent(GUIEventRecord::kMouseUp, c.up);
        // Zeroed right before the call, so that a nonzero value afterwards comes from this
        // DoButton.
        m_State.m_OnGUIState.changed = 0;
        EXPECT_EQ(c.clicked, DoButton(m_State, button, GUIContent(), style));
        EXPECT_EQ(c.clicked, m_State.m_OnGUIState.changed != 0);
        // Checked for every case, so releasing outside also has to give up the mouse.
        EXPECT_EQ(0, m_State.m_Shared->hotControl) << "released";
    }

    // A toggle negates its value on a click and draws on its on look.
    EndEvent();
    StartEvent(GUIEventRecord::kMouseDown, inside);
    // The ID is requested with the same arguments in both passes, as the first control of each, so
    // the release can be matched to the press.
    const int id = m_State.GetControlID(1, 1);
    EXPECT_TRUE(DoToggle(m_State, button, id, true, GUIContent(), style));
    // The toggle consumed the press, so controls after it no longer see a mouse down.
    EXPECT_EQ(GUIEventRecord::kUsed, m_State.GetCurrentEvent().type);
    EndEvent();
    StartEvent(GUIEventRecord::kMouseUp, inside);
    EXPECT_FALSE(DoToggle(m_State, button, m_State.GetControlID(1, 1), true, GUIContent(), style));
    EndEvent();
}

TEST_F(GUIStyleTest, AHoveredControlsTooltipBecomesTheMouseTooltip)
{
    GUIStyle style = StyleWithNormal();
    style.m_Font = PPtr<Object>(m_Font);
    // The constructor's pass has the mouse at (-1, -1), so a new one is started with it at (15,
    // 15), inside the second label only.
    EndEvent();
    StartEvent(GUIEventRecord::kRepaint, Vector2f(15, 15));
    GUIContent content = Text("label");
    content.tooltip.AssignUTF8("Hi");
    DoLabel(m_State, Rectf(100, 100, 10, 10), content, style);
    EXPECT_EQ(nullptr, m_State.m_OnGUIState.mouseTooltip) << "not under the mouse";
    DoLabel(m_State, Rectf(10, 10, 10, 10), content, style);
    ASSERT_NE(nullptr, m_State.m_OnGUIState.mouseTooltip);
    EXPECT_EQ(UTF16String("Hi"), *m_State.m_OnGUIState.mouseTooltip);
}

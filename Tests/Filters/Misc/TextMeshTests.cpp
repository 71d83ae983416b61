/*
 * Puts text meshes on game objects and checks when their mesh is rebuilt, where its vertices lie
 * in world units, how the component is stored and what a wrong font reference does. Rebuilds are
 * detected through the bounds: a test plants kMarker in the mesh, acts, and sees whether the
 * marker is still there. The fixture owns the font and the game objects it makes, and takes them
 * down in the order components, game object, layout cache, font.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Filters/Misc/FontTestSupport.h"
#include "Tests/Misc/ObjectTransferTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace TextMeshTests
{
using namespace FontTestSupport;

// A marker no rebuild leaves in place.
const AABB kMarker(Vector3f(100, 100, 100), Vector3f(1, 1, 1));

class TextMeshTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Has to be in place before the repack test below, which expects a change in one font to
        // reach text meshes that don't use it.
        SetRebuildAllTextMeshesCallback(&RebuildAllTextMeshesNow);
        m_Font = MakeFixedMetricFont();
        // 10 font pixels wide glyphs.
        std::vector<CharacterInfo> rects = m_Font->GetCharacterRects();
        // The loop edits a copy of the rectangles, which takes effect only when handed back to the
        // font below. The space, index 32, keeps its own metrics.
        for (CharacterInfo& info : rects)
            if (info.index != 32)
            {
                info.vert = Rectf(0, 0, 10, -10);
                info.width = 10.0f;
            }
        m_Font->SetCharacterRects(rects);
        // The world positions expected below rest on this scale: 10 font pixels * 0.1 = 1 unit. A
        // fatal failure in SetUp makes the test framework skip the test body.
        ASSERT_EQ(0.1f, m_Font->GetPixelScale());
    }
    void TearDown() override
    {
        for (Vorna::GameObject* go : m_Objects)
        {
            // Components are taken from the back, so the transform, added first, goes last. The
            // reference is fetched before pop_back because the container no longer leads to the
            // component afterwards, and it is destroyed while its game object still exists.
            while (go->GetComponentCount() > 0)
            {
                Vorna::Component& c = go->GetComponentAtIndex(go->GetComponentCount() - 1);
                go->GetComponentContainerInternal().pop_back();
                DestroySingleObject(&c);
            }
            DestroySingleObject(go);
        }
        // The cached layouts were made with m_Font, so they are dropped before it is destroyed.
        TextMeshGenerator2::Flush();
        DestroySingleObject(m_Font);
    }
    Vorna::GameObject* MakeActiveObject()
    {
        Vorna::GameObject* go = CreateObjectFromCode<Vorna::GameObject>();
        go->AddComponentInternal(CreateObjectFromCode<Transform>());
        go->Activate();
        // Recording the object here hands it and its components to TearDown, so tests must not
        // destroy them themselves.
        m_Objects.push_back(go);
        return go;
    }
    TextMesh* MakeTextMesh(Vorna::GameObject* go, const char* text)
    {
        TextMesh* mesh = CreateObjectFromCode<TextMesh>(kInstantiateOrCreateFromCodeAwakeFromLoad);
        // The text mesh joins its game object before it gets a font and a text, so the setters run
        // on an attached component.
        go->AddComponentInternal(mesh);
        mesh->SetFont(m_Font);
        mesh->SetText(text);
        return mesh;
    }
    static std::vector<Vector3f> Positions(Mesh& mesh)
    {
        std::vector<Vector3f> out;
        // The vertices are walked with the mesh's own stride and copied out, so the result stays
        // as it was when a later setter rebuilds the mesh.
        for (StrideIterator<Vector3f> it = mesh.GetVertexBegin(), end = mesh.GetVertexEnd(); it != end; ++it)
            out.push_back(*it);
        return out;
    }
    Font* m_Font = nullptr;
    std::vector<Vorna::GameObject*> m_Objects;
};

TEST_F(TextMeshTest, ASetterRebuildsOnlyWhenItsValueChanges)
{
    TextMesh* text = MakeTextMesh(MakeActiveObject(), "ab");
    Mesh* mesh = text->GetMesh();
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(13, mesh->GetHideFlags());
    // The pointer is kept for the whole test: a rebuild refills the same mesh, and this marker is
    // lost when it does.
    mesh->SetBounds(kMarker);
    text->SetText("ab");
    text->SetCharacterSize(1.0f);
    text->SetFont(m_Font);
    EXPECT_EQ(kMarker.GetCenter(), mesh->GetBounds().GetCenter()) << "unchanged values rebuild nothing";
    text->SetText("cd");
    EXPECT_NE(kMarker.GetCenter(), mesh->GetBounds().GetCenter()) << "another text of the same length rebuilds";
    // The rebuild just checked wiped out the marker, so it is planted again before the anchor is
    // tried.
    mesh->SetBounds(kMarker);
    text->SetAnchor(4);
    EXPECT_NE(kMarker.GetCenter(), mesh->GetBounds().GetCenter());
}

TEST_F(TextMeshTest, FontPixelsScaleIntoWorldUnitsMirroredAndAligned)
{
    TextMesh* text = MakeTextMesh(MakeActiveObject(), "a");
    // A 10-pixel glyph spans one unit with character size 1 and pixel scale 0.1; the glyph's rows,
    // downwards in the layout, go up from -1 to 0.
    std::vector<Vector3f> p = Positions(*text->GetMesh());
    ASSERT_GE(p.size(), 4u);
    // The smallest and largest values over the glyph's four corners are used so that the test
    // doesn't depend on the order of the corners.
    float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (int i = 0; i < 4; ++i)
    {
        minX = std::min(minX, p[size_t(i)].x);
        maxX = std::max(maxX, p[size_t(i)].x);
        minY = std::min(minY, p[size_t(i)].y);
        maxY = std::max(maxY, p[size_t(i)].y);
    }
    EXPECT_FLOAT_EQ(0.0f, minX);
    EXPECT_FLOAT_EQ(1.0f, maxX);
    EXPECT_FLOAT_EQ(-1.0f, minY);
    EXPECT_FLOAT_EQ(0.0f, maxY);

    // Character size 2 and offset z 3: twice the size, at z 3.
    text->SetCharacterSize(2.0f);
    text->SetOffsetZ(3.0f);
    p = Positions(*text->GetMesh());
    float maxX2 = p[0].x;
    for (int i = 0; i < 4; ++i)
        maxX2 = std::max(maxX2, p[size_t(i)].x);
    // 10 font pixels * 0.1 * character size 2 = 2. The z offset isn't scaled by the character size
    // and stays 3.
    EXPECT_FLOAT_EQ(2.0f, maxX2);
    EXPECT_FLOAT_EQ(3.0f, p[0].z);

    // Alignments shift the laid-out text by half (centre) or all (right) of its width W = 20
    // font pixels before scaling.
    text->SetCharacterSize(1.0f);
    text->SetOffsetZ(0.0f);
    text->SetText("ab");
    struct Case
    {
        int alignment;
        float shift;  // font pixels
    };
    for (const Case& c : { Case{ 0, 0.0f }, Case{ 1, 10.0f }, Case{ 2, 20.0f } })
    {
        text->SetAlignment(c.alignment);
        // Asks for the layout with the values the text mesh is expected to use, such as tab size 4
        // and pixel correction off. Centred text starts at -10 and the shift of 10 brings it to 0;
        // right-aligned text starts at -20 and is shifted by 20. The left edge thus stays at 0 for
        // an upper-left anchor.
        TextMeshGenerator2* layout = TextMeshGenerator2::Get(UTF16String("ab"), m_Font, 0, c.alignment, 0.0f, 4.0f, 1.0f,
                                                             true, false, 0, 0);
        ASSERT_NE(nullptr, layout);
        const float laidOut = layout->GetVertices()[0].x;
        EXPECT_FLOAT_EQ(0.1f * (laidOut + c.shift), Positions(*text->GetMesh())[0].x) << c.alignment;
    }
}

TEST_F(TextMeshTest, AMeshRendererAddedLaterReceivesTheExistingMesh)
{
    Vorna::GameObject* go = MakeActiveObject();
    TextMesh* text = MakeTextMesh(go, "Hello");
    Mesh* mesh = text->GetMesh();
    MeshRenderer* renderer = CreateObjectFromCode<MeshRenderer>();
    go->AddComponentInternal(renderer);
    // The mesh was built when the object had no renderer, so the hand-over has to happen when one
    // is added.
    EXPECT_EQ(mesh, static_cast<Mesh*>(renderer->GetSharedMesh()));
}

TEST_F(TextMeshTest, ARepackOfAnyDynamicFontRebuildsEveryTextMesh)
{
    // The limits are global, so they are saved here and put back once the font is gone.
    const GraphicsCaps saved = gGraphicsCaps;
    gGraphicsCaps.maxTextureSize = 4096;
    TextMesh* first = MakeTextMesh(MakeActiveObject(), "one");
    TextMesh* second = MakeTextMesh(MakeActiveObject(), "two");
    // Empty glyphs (codes the face lacks) in cells of 127 x 127 pixels, four to the first texture:
    // three glyphs of a later frame after two make the texture drop the older ones and repack.
    Font* dynamic = MakeDynamicFont(DejaVuSansPath(), 16);
    // An empty glyph with 63 pixels of padding on both sides gives 2 * 63 + 1 = 127, the cell size
    // named above.
    dynamic->SetCharacterPadding(63);
    first->GetMesh()->SetBounds(kMarker);
    second->GetMesh()->SetBounds(kMarker);
    const std::vector<UInt16> older = { 0xE000, 0xE001 }, newer = { 0xE002, 0xE003, 0xE004 };
    ASSERT_TRUE(dynamic->CacheFontForText(older.data(), int(older.size()), 0, 0));
    EXPECT_EQ(kMarker.GetCenter(), first->GetMesh()->GetBounds().GetCenter()) << "no repack yet";
    // Moves the first two glyphs into an earlier frame, which allows the texture to drop them. The
    // three new ones would make five cells where four fit, so the next call has to repack.
    ++Font::s_FrameCount;
    ASSERT_TRUE(dynamic->CacheFontForText(newer.data(), int(newer.size()), 0, 0));
    EXPECT_NE(kMarker.GetCenter(), first->GetMesh()->GetBounds().GetCenter());
    // Both text meshes use m_Font and not the repacked font, so the rebuild isn't limited to the
    // users of the font that changed.
    EXPECT_NE(kMarker.GetCenter(), second->GetMesh()->GetBounds().GetCenter());
    DestroyFont(dynamic);
    gGraphicsCaps = saved;
}
// The stored form, version 3: the component's field, then the text mesh's in its own order.
TEST_F(TextMeshTest, TheStoredFormKeepsItsFieldOrderAndReadsBackWhatItWrites)
{
    // This text mesh is never attached to a game object, so TearDown doesn't know it and the test
    // destroys it and its copy itself.
    TextMesh* text = CreateObjectFromCode<TextMesh>(kInstantiateOrCreateFromCodeAwakeFromLoad);
    TypeTree tree;
    BuildObjectTree(*text, tree);
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name.c_str());
    // Comparing the whole lists makes a field that was added, lost or moved fail, not just one
    // that was renamed.
    EXPECT_EQ((std::vector<std::string>{ "m_GameObject", "m_Text", "m_OffsetZ", "m_CharacterSize", "m_LineSpacing", "m_Anchor",
                                         "m_Alignment", "m_TabSize", "m_FontSize", "m_FontStyle", "m_RichText", "m_Font" }),
              names);
    text->SetText("abc");
    // 0.25 has an exact binary form, so the copy can be compared with plain equality.
    text->SetCharacterSize(0.25f);
    const ByteArray bytes = WriteObject(*text);
    TextMesh* copy = CreateObjectFromCode<TextMesh>(kInstantiateOrCreateFromCodeAwakeFromLoad);
    // The reader must use up exactly the bytes written; a smaller number would mean that the two
    // directions disagree on a field.
    EXPECT_EQ(bytes.size(), ReadObject(*copy, bytes));
    EXPECT_EQ(std::string("abc"), copy->GetText().c_str());
    EXPECT_EQ(0.25f, copy->GetCharacterSize());
    DestroySingleObject(copy);
    DestroySingleObject(text);
}
}  // namespace TextMeshTests

namespace TextMeshTests
{
// A stored font reference naming an object of another class (the text mesh itself, its game
// object) reads as no font: the mesh is built with the default font or none, and one error
// names the reference.
TEST_F(TextMeshTest, AFontReferenceToAnotherClassReadsAsNoFont)
{
    Vorna::GameObject* go = MakeActiveObject();
    TextMesh* text = MakeTextMesh(go, "ab");
    for (int wrong : {text->GetInstanceID(), go->GetInstanceID()})
    {
        // A new capture for each pass, so the error of the first reference can't satisfy the check
        // for the second.
        LogCapture log;
        text->SetFontInstanceID(wrong);
        // The two strings differ from "ab" and from each other, because setting an equal text
        // rebuilds nothing and the stored reference might then never be looked up.
        text->SetText(wrong == go->GetInstanceID() ? "cd" : "ef");
        // Both sides are cast to Object so that the pointers can be compared: the wrong object
        // must not come back under the type Font.
        EXPECT_NE(static_cast<Object*>(text->GetFont()), static_cast<Object*>(text));
        Font* font = text->GetFont();
        EXPECT_TRUE(font == nullptr || font->IsDerivedFrom(CLASS_Font));
        EXPECT_TRUE(log.Contains("A reference to a Font is expected, but the referenced object")) << log.Text();
    }
}
}  // namespace TextMeshTests

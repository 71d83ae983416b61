/*
 * Checks the stored field order of GUIText and GUITexture and a write-then-read round trip of
 * each. FieldNames builds a type tree from an object and lists its field names, which are compared
 * in order with a fixed list. Values are then set, the object is written to bytes, a second object
 * is filled from them, and its getters are compared with what was set.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Camera/RenderLayers/GUILayerTestSupport.h"
#include "Tests/Misc/ObjectTransferTestSupport.h"

namespace GUIElementTransferTests
{
// Only the root's direct children are listed, so a compound field such as m_PixelOffset counts as
// one name. The names are copied into std::string because the tree is destroyed on return.
std::vector<std::string> FieldNames(Object& object)
{
    TypeTree tree;
    BuildObjectTree(object, tree);
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name.c_str());
    return names;
}

// The stored forms: Behaviour's fields, then each class's in its own order; what is written reads
// back whole into a fresh object.
TEST_F(GUILayerTest, GUITextAndGUITextureKeepTheirStoredFieldOrderAndReadBackWhatTheyWrite)
{
    GUIText* text = NewTestObject<GUIText>();
    text->Reset();
    EXPECT_EQ((std::vector<std::string>{ "m_GameObject", "m_Enabled", "m_Text", "m_Anchor", "m_Alignment", "m_PixelOffset",
                                         "m_LineSpacing", "m_TabSize", "m_Font", "m_Material", "m_FontSize", "m_FontStyle",
                                         "m_PixelCorrect", "m_RichText" }),
              FieldNames(*text));
    text->SetText("Hello");
    text->SetAnchor(4);
    text->SetAlignment(2);
    text->SetPixelOffset(Vector2f(1.5f, -2));
    text->SetPixelCorrect(false);
    const ByteArray textBytes = WriteObject(*text);
    GUIText* textCopy = NewTestObject<GUIText>();
    EXPECT_EQ(textBytes.size(), ReadObject(*textCopy, textBytes));
    EXPECT_EQ(std::string("Hello"), textCopy->GetText().c_str());
    EXPECT_EQ(4, textCopy->GetAnchor());
    EXPECT_EQ(2, textCopy->GetAlignment());
    EXPECT_EQ(Vector2f(1.5f, -2), textCopy->GetPixelOffset());
    EXPECT_FALSE(textCopy->GetPixelCorrect());

    GUITexture* texture = NewTestObject<GUITexture>();
    texture->Reset();
    EXPECT_EQ((std::vector<std::string>{ "m_GameObject", "m_Enabled", "m_Texture", "m_Color", "m_PixelInset", "m_LeftBorder",
                                         "m_RightBorder", "m_TopBorder", "m_BottomBorder" }),
              FieldNames(*texture));
    EXPECT_EQ(ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f), texture->GetColor());
    texture->SetColor(ColorRGBAf(1, 0.5f, 0.25f, 1));
    texture->SetPixelInset(Rectf(-32, -32, 64, 64));
    texture->SetBorders(1, 2, 3, 4);
    const ByteArray textureBytes = WriteObject(*texture);
    GUITexture* textureCopy = NewTestObject<GUITexture>();
    EXPECT_EQ(textureBytes.size(), ReadObject(*textureCopy, textureBytes));
    EXPECT_EQ(ColorRGBAf(1, 0.5f, 0.25f, 1), textureCopy->GetColor());
    EXPECT_EQ(Rectf(-32, -32, 64, 64), textureCopy->GetPixelInset());
    // Writing the copy again and comparing every byte also covers fields without a check of their
    // own. The four distinct borders 1, 2, 3 and 4 make a mix-up on reading show as different
    // bytes.
    const ByteArray again = WriteObject(*textureCopy);
    EXPECT_EQ(std::vector<unsigned char>(textureBytes.begin(), textureBytes.end()),
              std::vector<unsigned char>(again.begin(), again.end()))
        << "the borders read back too";

    // None of the four is attached to a game object, so the fixture's destructor, which walks
    // m_Made, would not reach them.
    for (Object* object : std::vector<Object*>{ text, textCopy, texture, textureCopy })
        DestroySingleObject(object);
}
}  // namespace GUIElementTransferTests

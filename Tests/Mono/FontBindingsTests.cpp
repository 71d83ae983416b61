// A dynamic font tells its script object once per outermost glyph-texture rebuild
// (VornaEngine.Font's textureRebuildCallback), also when the rebuild's text-mesh pass caches
// text again and rebuilds the texture inside it.
#include <gtest/gtest.h>
#include <fstream>
#include <iterator>
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/Mono/BindingCallTest.h"

namespace FontBindingsTestsLocal
{
// One test drives a native font through text requests while a script object counts the rebuild
// notifications, which the test reads back with Call("Rebuilt"). These two variables arm the
// callback below: the test fills them, the font's rebuild enters the callback, and the callback
// requests more text from the same font. A null pointer means disarmed, so rebuilds that come
// later pass through without effect.
Font* s_NestedFont = nullptr;
int s_NestedFirst = 0;

// The text-mesh pass of a rebuild caching five more cells, once.
void CacheMoreTextDuringTheRebuild()
{
    if (s_NestedFont == nullptr)
        return;
    Font* font = s_NestedFont;
    // Disarmed before the request below, since that request can rebuild the texture and enter this
    // callback again. The test also reads the null as proof that the callback ran.
    s_NestedFont = nullptr;
    std::vector<UInt16> text;
    for (int k = 0; k < 5; ++k)
        text.push_back(UInt16(s_NestedFirst + k));
    EXPECT_TRUE(font->CacheFontForText(text.data(), int(text.size())));
}

class FontBindingsTest : public BindingCallTest
{
protected:
    FontBindingsTest() : BindingCallTest("FontCalls"), m_Scope(&m_Device) { m_Caps = gGraphicsCaps; }
    ~FontBindingsTest() override
    {
        // The callback and the capabilities are global state, so both are put back for the tests
        // that follow.
        SetRebuildAllTextMeshesCallback(nullptr);
        gGraphicsCaps = m_Caps;
    }
    // Five private-use codes from first: empty glyphs of 127 x 127 cells, one to a page.
    bool CacheCells(Font& font, int first)
    {
        std::vector<UInt16> text;
        for (int k = 0; k < 5; ++k)
            text.push_back(UInt16(first + k));
        return font.CacheFontForText(text.data(), int(text.size()));
    }
    RecordingGfxDevice m_Device;
    ScopedGfxDevice m_Scope;
    GraphicsCaps m_Caps;
};

TEST_F(FontBindingsTest, RebuildsNotifyTheScriptOncePerOutermostRebuild)
{
    gGraphicsCaps.maxTextureSize = 4096;
    Font* font = CreateObjectFromCode<Font>();
    Texture2D* texture = CreateObjectFromCode<Texture2D>();
    world.objects.push_back(font->GetInstanceID());
    world.objects.push_back(texture->GetInstanceID());
    font->SetConvertCase(-2);
    font->SetFontSize(16);
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    font->GetFontData().assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    font->SetFontNames({"DejaVu Sans"});
    font->SetTexture(texture);
    font->AwakeFromLoad(kDefaultAwakeFromLoad);
    font->SetCharacterPadding(63);
    // The script has to watch before the first request, or the rebuild counted below would go
    // unseen.
    ASSERT_EQ("watching", Call1("Watch", Wrap(font)));

    ASSERT_TRUE(CacheCells(*font, 0xE000));
    EXPECT_EQ("1", Call("Rebuilt", nullptr)) << "four cells fit: the fifth rebuilds once";

    SetRebuildAllTextMeshesCallback(&CacheMoreTextDuringTheRebuild);
    // Armed after the first five cells are cached, so the count of 1 above comes from a plain
    // rebuild and the step to 2 from a nested one.
    s_NestedFont = font;
    s_NestedFirst = 0xE100;
    ASSERT_TRUE(CacheCells(*font, 0xE010));
    EXPECT_EQ(nullptr, s_NestedFont) << "the rebuild's text-mesh pass ran";
    EXPECT_TRUE(font->HasCharacterInTexture(0xE100, 0, 0)) << "the nested request rebuilt and fits";
    EXPECT_EQ("2", Call("Rebuilt", nullptr)) << "the nested rebuild sends no second notification";

    ASSERT_TRUE(CacheCells(*font, 0xE010));
    EXPECT_EQ("2", Call("Rebuilt", nullptr)) << "glyphs already in the texture rebuild nothing";
}
}

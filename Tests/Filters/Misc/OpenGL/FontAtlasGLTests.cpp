// A dynamic font's glyph texture on the desktop OpenGL device on Mesa: the glyphs the atlas wrote
// stay in the device texture when the master texture limit changes and every texture is
// reloaded, since the atlas's pixels exist nowhere else; a text mesh drawn from them by a camera
// reads back the same pixels across the change.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "PlatformDependent/Win/GLContextSetup.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/BaseClasses/SceneTestSupport.h"
#include "Tests/Camera/OpenGL/CameraPipelineGLTest.h"
#include "Tests/Filters/Misc/DynamicFontFiles.h"
#include "Tests/GfxDevice/opengl/GLTestDevice.h"
#include "Tests/GfxDevice/opengl/GLTexturePixels.h"

namespace
{
// A dynamic DejaVu Sans font of size 16 with a fresh glyph texture.
Font* MakeDejaVuFont() { return MakeDynamicFontFromFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 16); }

class FontAtlasGL : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!gl.IsValid())
            GTEST_SKIP() << "Mesa's EGL gave no OpenGL context (surfaceless platform missing?)";
        ASSERT_TRUE(gl.MakeClearedWindowContext(16));
        Texture::SetMasterTextureLimit(0, false);
    }
    void TearDown() override
    {
        Texture::SetMasterTextureLimit(0, false);
        DestroyFontAndTexture(font);
        if (gl.IsValid())
            ReleaseWindowGraphicsContext();
    }
    Font* MakeFont() { return font = MakeDejaVuFont(); }
    Bytes ReadGlyphTexture()
    {
        return ReadTextureLevel(gl.Device(), font->GetTexturePtr()->GetTextureID(), kTexDim2D, GL_TEXTURE_2D, 0);
    }

    GLTestDevice gl;
    Font* font = nullptr;
};
}

TEST_F(FontAtlasGL, GlyphsSurviveAMasterTextureLimitChange)
{
    MakeFont();
    ASSERT_FALSE(font->GetFontData().empty()) << "DejaVu Sans is missing";
    const std::string text = "Glyphs 0123";
    const std::vector<UInt16> utf16(text.begin(), text.end());
    ASSERT_TRUE(font->CacheFontForText(utf16.data(), int(utf16.size()), 0, 0));
    const Bytes before = ReadGlyphTexture();
    ASSERT_EQ(size_t(font->GetTexWidth()) * font->GetTexHeight() * 4, before.size());
    size_t inked = 0;
    for (size_t i = 3; i < before.size(); i += 4)
        inked += before[i] != 0;
    ASSERT_GT(inked, 50u) << "the glyphs left no coverage in the texture";

    // As QualitySettings.masterTextureLimit and Texture.masterTextureLimit do: every texture is
    // reloaded to the device with the new limit, and back.
    for (int limit : {1, 0})
    {
        Texture::SetMasterTextureLimit(limit, true);
        EXPECT_EQ(0, MaxDifference(before, ReadGlyphTexture())) << "limit " << limit;
        EXPECT_TRUE(font->CacheFontForText(utf16.data(), int(utf16.size()), 0, 0));
    }
}

namespace
{
// A text mesh of the font under a plain text material (white, the glyph texture's alpha, blended),
// drawn by a camera: camera at the origin looking along +z, the text centred 5 units ahead.
class TextMeshGL : public CameraPipelineGLTest
{
protected:
    void SetUp() override
    {
        CameraPipelineGLTest::SetUp();
        Texture::SetMasterTextureLimit(0, false);
    }
    void TearDown() override
    {
        Texture::SetMasterTextureLimit(0, false);
        CameraPipelineGLTest::TearDown();
        TextMeshGenerator2::Flush();
        DestroyFontAndTexture(font);
    }
    Camera* MakeTextScene(const char* text)
    {
        font = MakeDejaVuFont();
        Material* material = MakeMaterial(
            "Shader \"GL/Text\" { Properties { _MainTex (\"Font\", 2D) = \"white\" { } }\n"
            "SubShader { Pass { Cull Off ZWrite Off Blend SrcAlpha OneMinusSrcAlpha\n"
            "  SetTexture [_MainTex] { ConstantColor (1, 1, 1, 1) combine constant, texture } } } }");
        EXPECT_NE(nullptr, material);
        if (material == nullptr)
            return nullptr;
        material->SetTexture(FastPropertyName("_MainTex"), font->GetTexturePtr());
        Vorna::GameObject& go =
            CreateGameObjectWithHideFlags("Text", true, 0, {"Transform", "MeshRenderer", "TextMesh"});
        made.push_back(&go);
        go.QueryComponent<Transform>()->SetLocalPosition(Vector3f(0, 0, 5));
        TextMesh& mesh = *go.QueryComponent<TextMesh>();
        mesh.SetAnchor(4);  // middle centre
        mesh.SetCharacterSize(0.6f);
        mesh.SetFont(font);
        mesh.SetText(text);
        MeshRenderer& renderer = *go.QueryComponent<MeshRenderer>();
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(PPtr<Material>(material), 0);
        return MakeCamera(ColorRGBAf(0, 0, 0, 1), 2);
    }

    Font* font = nullptr;
};
}  // namespace

// As QualitySettings.masterTextureLimit and Texture.masterTextureLimit do, every texture is
// reloaded with the new limit and back: the drawn text reads back the same pixels as before.
TEST_F(TextMeshGL, TextDrawnFromADynamicFontKeepsItsPixelsAcrossAMasterTextureLimitChange)
{
    Camera* camera = MakeTextScene("Glyphs");
    ASSERT_NE(nullptr, camera);
    ASSERT_FALSE(font->GetFontData().empty()) << "DejaVu Sans is missing";
    const std::vector<unsigned char> before = RenderAndRead(*camera);
    size_t inked = 0;
    for (size_t i = 0; i < before.size(); i += 4)
        inked += before[i] > 128;
    ASSERT_GT(inked, 40u) << "the text left no ink";
    for (int limit : {1, 0})
    {
        Texture::SetMasterTextureLimit(limit, true);
        const std::vector<unsigned char> after = RenderAndRead(*camera);
        int differing = 0;
        for (size_t i = 0; i < before.size(); ++i)
            differing += before[i] != after[i];
        EXPECT_EQ(0, differing) << "limit " << limit;
    }
}

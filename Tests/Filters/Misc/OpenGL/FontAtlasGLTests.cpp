// A dynamic font's glyph texture on the desktop OpenGL device on Mesa: the glyphs the atlas wrote
// stay in the device texture when the master texture limit changes and every texture is
// reloaded, since the atlas's pixels exist nowhere else.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "PlatformDependent/Win/GLContextSetup.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Graphics/RegisterTextureClasses.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tests/GfxDevice/opengl/GLTestDevice.h"
#include "Tests/GfxDevice/opengl/GLTexturePixels.h"
#include "Tests/Utilities/ObjectModelTestEnvironment.h"

namespace
{
void RegisterClasses()
{
    RegisterTextureClasses();
    RegisterFontClass();
}
testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(&RegisterClasses));

std::vector<UInt8> ReadFile(const char* path)
{
    std::vector<UInt8> bytes;
    if (FILE* file = std::fopen(path, "rb"))
    {
        UInt8 buffer[65536];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(file);
    }
    return bytes;
}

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
        if (font != nullptr)
        {
            Texture* texture = font->GetTexturePtr();
            DestroySingleObject(font);
            if (texture != nullptr)
                DestroySingleObject(texture);
        }
        if (gl.IsValid())
            ReleaseWindowGraphicsContext();
    }
    // A dynamic DejaVu Sans font of size 16 with a fresh glyph texture.
    Font* MakeFont()
    {
        font = CreateObjectFromCode<Font>(kDefaultAwakeFromLoad);
        font->SetConvertCase(-2);  // dynamic
        font->SetFontSize(16);
        font->GetFontData() = ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        Font::FontNames names;
        names.push_back("Arial");
        font->SetFontNames(names);
        font->SetTexture(CreateObjectFromCode<Texture2D>());
        font->AwakeFromLoad(kDefaultAwakeFromLoad);
        return font;
    }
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

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/Filters/Misc/FontTestSupport.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"

namespace BuiltinFontTests
{
using namespace FontTestSupport;

// Checks of the child process: each failure is printed and counted.
int s_ChildFailures = 0;
void Check(bool ok, const std::string& what)
{
    if (!ok)
    {
        std::fprintf(stderr, "built-in font: %s\n", what.c_str());
        ++s_ChildFailures;
    }
}

// FreeType's unhinted render of DejaVu Sans at 16 pixels, tight rows.
std::vector<UInt8> DejaVuRender(int ch)
{
    FT_Library library = nullptr;
    FT_Init_FreeType(&library);
    FT_Face face = nullptr;
    std::vector<UInt8> rows;
    if (FT_New_Face(library, DejaVuSansPath(), 0, &face) == 0)
    {
        FT_Set_Char_Size(face, 0, 16 * 64, 72, 72);
        if (FT_Load_Char(face, FT_ULong(ch), FT_LOAD_NO_HINTING | FT_LOAD_RENDER) == 0)
        {
            const FT_Bitmap& b = face->glyph->bitmap;
            for (unsigned y = 0; y < b.rows; ++y)
                rows.insert(rows.end(), b.buffer + ptrdiff_t(y) * b.pitch, b.buffer + ptrdiff_t(y) * b.pitch + b.width);
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return rows;
}

// The sample data folder's built-in resources hold the data-folder tool's "Arial.ttf"; text
// without a font is laid out with it, and glyphs of fonts whose faces are missing come from it
// through the fallback family "Arial". Runs in a child process: the built-in table is set up
// once per process.
void BuiltinFontChild()
{
    const EngineString file = VORNA_SAMPLE_BUILTIN_RESOURCES;
    GetPersistentManager().SetPathRemap("library/vorna default resources", file);
    TestDevice();
    GetBuiltinResourceManager().InitializeResources();
    Font* builtin = static_cast<Font*>(GetBuiltinResourceManager().GetResource(CLASS_Font, "Arial.ttf"));
    Check(builtin != nullptr && builtin->IsDynamic(), "\"Arial.ttf\" loads as a dynamic font");
    if (builtin == nullptr)
        return;
    Check(builtin->GetFontNames().size() >= 1 && builtin->GetFontNames()[0] == "Arial", "its family is Arial");
    Check(builtin->GetFontSize() == 16 && builtin->GetLineSpacing() > 16.0f && builtin->GetAscent() > 10.0f,
          "size 16 with the face's line spacing and ascent");

    RecordingGfxDevice& device = TestDevice();
    device.ClearCalls();
    TextMeshGenerator2* hello =
        TextMeshGenerator2::Get(UTF16String("Hello"), nullptr, 0, 0, 0, 16, 1, true, true, 0, 0);
    Check(hello != nullptr && hello->GetCursors().size() == 6, "\"Hello\" is laid out with the built-in font");
    // Each upload after the clear is one glyph's pixels, in the text's order of first use (H e l o).
    const std::vector<std::string> uploads = device.CallsNamed("UploadTextureSubData2D");
    Check(uploads.size() == 4, "four glyphs uploaded, got " + std::to_string(uploads.size()));
    Check(device.lastUploadData == DejaVuRender('o'), "the atlas holds FreeType's render of o");
    for (int ch : {'H', 'e', 'l', 'o'})
        Check(builtin->HasCharacterInTexture(ch, 0, 0), std::string("glyph ") + char(ch) + " is in the texture");
    Check(hello != nullptr && hello->GetCursors()[1].x == builtin->GetCharacterWidth('H', 0, 0), "H advances the pen");

    // A font whose family is nowhere renders through the built-in font.
    Font* other = CreateObjectFromCode<Font>();
    other->SetConvertCase(-2);
    other->SetFontSize(16);
    other->SetFontNames({"No Such Family"});
    unsigned w = 0, h = 0;
    int pitch = 0;
    Rectf vert;
    float advance = 0;
    const UInt8* bytes = other->RenderGlyph(w, h, pitch, vert, advance, 'o', 16, 0);
    std::vector<UInt8> rows;
    for (unsigned y = 0; bytes != nullptr && y < h; ++y)
        rows.insert(rows.end(), bytes + ptrdiff_t(y) * pitch, bytes + ptrdiff_t(y) * pitch + w);
    Check(rows == DejaVuRender('o'), "the fallback family Arial reaches the built-in font");
    DestroySingleObject(other);
    TextMeshGenerator2::Flush();
}

TEST(BuiltinFont, ArialIsTheDataFolderToolsDynamicFont)
{
    const pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0)
    {
        BuiltinFontChild();
        std::fflush(stderr);
        _exit(s_ChildFailures == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "see the child's lines above";
}
}

/*
 * Renders glyphs from DejaVu files through a Font and compares the pixels with FreeType's own
 * output for the same file, character and size. Render wraps the font under test, while Reference
 * opens the file in a separate library, so neither disturbs the other's face. The tests share
 * process-wide state: the faces kept by the dynamic font system, the registry store folder and the
 * remembered desktop smoothing. A test that changes one of the last two puts it back at its end.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <set>
#include <ft2build.h>
#include FT_FREETYPE_H
#include "Platform/Win32/Registry.h"
#include "Runtime/Filters/Misc/DynamicFontSystem.h"
#include "Runtime/Filters/Misc/FontRenderingSettings.h"
#include "Tests/Filters/Misc/FontTestSupport.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"
#include "Tests/Utilities/LogCapture.h"

namespace FontRasterizerTests
{
using namespace FontTestSupport;

struct Glyph
{
    unsigned width = 0, height = 0;
    int pitch = 0;
    Rectf vert;
    float advance = 0;
    std::vector<UInt8> rows;  // tight rows of width bytes
};

Glyph Render(Font& font, int ch, int size, int style)
{
    Glyph g;
    const UInt8* bytes = font.RenderGlyph(g.width, g.height, g.pitch, g.vert, g.advance, ch, size, style);
    // No bitmap leaves rows empty, which the tests read as "nothing rendered". Row y starts at y *
    // pitch, so with width 5 and pitch 8 row 2 is bytes 16 to 20. The signed cast keeps a negative
    // pitch from wrapping in unsigned arithmetic.
    if (bytes != nullptr)
        for (unsigned y = 0; y < g.height; ++y)
            g.rows.insert(g.rows.end(), bytes + ptrdiff_t(y) * g.pitch, bytes + ptrdiff_t(y) * g.pitch + g.width);
    return g;
}

// FreeType's own unhinted render of the file's face 0, without a transform.
std::vector<UInt8> Reference(const char* path, int ch, int size, unsigned* width, unsigned* height)
{
    FT_Library library = nullptr;
    FT_Init_FreeType(&library);
    FT_Face face = nullptr;
    std::vector<UInt8> rows;
    // If the file can't be opened, the result is empty and width and height stay as the caller set
    // them, so callers start them at 0.
    if (FT_New_Face(library, path, 0, &face) == 0)
    {
        // Heights are in 1/64 point, and at 72 dpi a point is a pixel. The zero width means "same
        // as the height".
        FT_Set_Char_Size(face, 0, size * 64, 72, 72);
        if (FT_Load_Char(face, FT_ULong(ch), FT_LOAD_NO_HINTING | FT_LOAD_RENDER) == 0)
        {
            // The bitmap belongs to the face's glyph slot, so its rows are copied out before
            // FT_Done_Face frees it.
            const FT_Bitmap& b = face->glyph->bitmap;
            *width = b.width;
            *height = b.rows;
            for (unsigned y = 0; y < b.rows; ++y)
                rows.insert(rows.end(), b.buffer + ptrdiff_t(y) * b.pitch, b.buffer + ptrdiff_t(y) * b.pitch + b.width);
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return rows;
}

TEST(FontRasterizer, EmbeddedBoldFaceServesBothStylesUnstretched)
{
    Font* font = MakeDynamicFont(DejaVuSansBoldPath(), 16, {"Anything"});
    ASSERT_FALSE(font->GetFontNames().empty());
    EXPECT_EQ("DejaVu Sans", font->GetFontNames()[0]) << "the family goes in front";
    FT_Face bold = nullptr, plain = nullptr;
    // One bold file must answer for both the bold key (1) and the plain key (0).
    ASSERT_TRUE(font->GetFaceCache().Find(FontFaceKey("DejaVu Sans", 1), &bold));
    ASSERT_TRUE(font->GetFaceCache().Find(FontFaceKey("DejaVu Sans", 0), &plain));
    EXPECT_NE(nullptr, bold);
    EXPECT_NE(nullptr, plain);
    unsigned w = 0, h = 0;
    const std::vector<UInt8> reference = Reference(DejaVuSansBoldPath(), 'H', 16, &w, &h);
    // Comparing both styles with one reference shows that style 1 adds no synthetic widening to a
    // face that is already bold.
    for (int style : {0, 1})
    {
        const Glyph g = Render(*font, 'H', 16, style);
        EXPECT_EQ(w, g.width) << style;
        EXPECT_EQ(h, g.height) << style;
        EXPECT_EQ(reference, g.rows) << "style " << style << " renders the bold face as it is";
    }
    DestroyFont(font);
}

TEST(FontRasterizer, SizesArePixelsAtSeventyTwoDpiAndSyntheticStylesTransform)
{
    Font* font = MakeDynamicFont(DejaVuSansPath(), 16);
    const Glyph g = Render(*font, 'H', 12, 0);
    FT_Face face = nullptr;
    ASSERT_TRUE(font->GetFaceCache().Find(FontFaceKey("DejaVu Sans", 0), &face));
    EXPECT_EQ(12, face->size->metrics.y_ppem) << "a character height of 768 in 26.6 at 72 dpi";
    unsigned w = 0, h = 0;
    // This call also fills w and h, which the next check needs. It must stay ahead of any other
    // Render, because that check reads the position of 'H' from the face's current glyph.
    EXPECT_EQ(Reference(DejaVuSansPath(), 'H', 12, &w, &h), g.rows);
    // The rectangle starts at the glyph's top edge and has a negative height, since y points up.
    EXPECT_EQ(Rectf(float(face->glyph->bitmap_left), float(face->glyph->bitmap_top), float(w), -float(h)), g.vert);

    const Glyph plain = Render(*font, 'H', 32, 0);
    const Glyph bold = Render(*font, 'H', 32, 1);
    const Glyph italic = Render(*font, 'H', 32, 2);
    EXPECT_GT(bold.width, plain.width) << "synthetic bold widens by 1.25";
    // The slack of 2 allows for partly covered edge pixels: a plain width of 20 permits at most 25
    // + 2 = 27.
    EXPECT_LE(bold.width, unsigned(plain.width * 1.25f) + 2);
    EXPECT_EQ(plain.height, bold.height);
    EXPECT_GT(italic.width, plain.width) << "the shear leans the glyph";
    // Rendering plain again after italic would show a leftover shear. It also puts the plain 'H'
    // back in the glyph slot, whose advance the next line reads.
    EXPECT_EQ(plain.rows, Render(*font, 'H', 32, 0).rows) << "the transform is set on every call";
    // Advances are in 1/64 pixel and round to the nearest whole pixel: 1540 / 64 = 24.06 gives 24.
    EXPECT_EQ(std::floor(float(face->glyph->advance.x) / 64.0f + 0.5f), plain.advance);

    // A space has no pixels but keeps its advance.
    const Glyph space = Render(*font, ' ', 16, 0);
    EXPECT_TRUE(space.rows.empty());
    EXPECT_GT(space.advance, 0.0f);
    DestroyFont(font);
}

TEST(FontRasterizer, RenderingModesChooseTheLoadFlags)
{
    const EngineString savedStore = GetRegistryStoreFolder();
    TempFolder registry;
    SetRegistryStoreFolder(registry.Path());
    Font* font = MakeDynamicFont(DejaVuSansPath(), 16);
    // Modes 0 and 1 give grey levels and mode 2 gives two levels whatever the desktop says. Mode 3
    // follows the FontSmoothing value: absent or "2" means grey, "0" or "1" means two levels.
    struct Case { int mode; const char* smoothing; bool twoLevels; } cases[] = {
        {0, nullptr, false}, {1, nullptr, false}, {2, nullptr, true}, {3, nullptr, false}, {3, "2", false},
        {3, "0", true}, {3, "1", true}};
    for (const Case& c : cases)
    {
        // Removes the value written by the previous case, so that a null smoothing really tests an
        // absent one.
        SHDeleteKeyA(HKEY_CURRENT_USER, "Control Panel");
        if (c.smoothing != nullptr)
        {
            HKEY key = nullptr;
            ASSERT_EQ(0, RegCreateKeyA(HKEY_CURRENT_USER, "Control Panel\\Desktop", &key));
            RegSetValueExA(key, "FontSmoothing", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.smoothing),
                           DWORD(std::strlen(c.smoothing) + 1));
            RegCloseKey(key);
        }
        // The smoothing setting is remembered between renders, so without this a case would see
        // the answer of the one before.
        ForgetDesktopFontSmoothing();
        font->SetFontRenderingMode(c.mode);
        const Glyph g = Render(*font, 'S', 24, 0);
        std::set<int> levels(g.rows.begin(), g.rows.end());
        ASSERT_FALSE(levels.empty());
        // True when 0 and 255 are the only values present: {0, 255} passes, while {0, 128, 255}
        // has three levels and {0, 128} counts one match for two levels.
        const bool onlyTwo = levels.size() <= 2 && levels.count(0) + levels.count(255) == levels.size();
        EXPECT_EQ(c.twoLevels, onlyTwo) << "mode " << c.mode << " smoothing " << (c.smoothing ? c.smoothing : "absent");
    }
    {
        LogCapture log;
        font->SetFontRenderingMode(7);
        Render(*font, 'S', 24, 0);
        EXPECT_TRUE(log.Contains("Unknown font rendering mode."));
        // An unknown mode falls back to the load flags of mode 0.
        EXPECT_EQ(GetFreeTypeLoadFlags(24, 0), GetFreeTypeLoadFlags(24, 7));
    }
    ForgetDesktopFontSmoothing();
    DestroyFont(font);
    SetRegistryStoreFolder(savedStore);
}

TEST(FontRasterizer, CorruptEmbeddedDataIsReportedAndRendersNothing)
{
    std::vector<UInt8> good = ReadFileBytes(DejaVuSansPath());
    ASSERT_GT(good.size(), 100000u);
    std::vector<std::vector<UInt8> > variants;
    variants.push_back(std::vector<UInt8>(64, 0xAB));
    for (size_t cut : {size_t(4), size_t(12), size_t(300), size_t(5000), size_t(60000)})
        variants.push_back(std::vector<UInt8>(good.begin(), good.begin() + ptrdiff_t(cut)));
    // Table records and glyph data with flipped bytes (deterministic positions).
    for (size_t seed = 1; seed <= 12; ++seed)
    {
        std::vector<UInt8> bytes = good;
        // The first 12 flips land in the first 400 bytes, the rest anywhere in the file. For seed
        // 1 and k 0 the position is 7919 % 400 = 319. The XOR value runs from 0x5B to 0x7D, so it
        // is never zero and each flip changes its byte.
        for (size_t k = 0; k < 24; ++k)
            bytes[(seed * 7919 + k * 104729) % (k < 12 ? 400 : bytes.size())] ^= UInt8(0x5A + seed + k);
        variants.push_back(bytes);
    }
    int failedLoads = 0;
    for (const std::vector<UInt8>& bytes : variants)
    {
        LogCapture log;
        Font* font = CreateObjectFromCode<Font>();
        // -2 makes the font dynamic. It has to come before SetFontNames, which refuses names on a
        // static font.
        font->SetConvertCase(-2);
        font->SetFontSize(16);
        font->GetFontData() = bytes;
        font->SetFontNames({"Arial"});
        font->AwakeFromLoad(kDefaultAwakeFromLoad);
        // Checked before any rendering, so only failures while awakening are counted.
        failedLoads += log.Contains("Failed to load font from memory") ? 1 : 0;
        for (int ch : {int('A'), int('g'), 0x263A})
            Render(*font, ch, 16, 0);
        DestroySingleObject(font);
    }
    // The 0xAB block and the five truncated files make six. Files with flipped bytes may fail as
    // well, hence "at least".
    EXPECT_GE(failedLoads, 6) << "the blocks that are no font file are reported";
}
}

namespace FontRasterizerTests
{
TEST(FontRasterizer, FacesOfAShutDownLibraryAreNeitherUsedNorClosedAgain)
{
    Font* font = MakeDynamicFont(DejaVuSansPath(), 16);
    EXPECT_FALSE(Render(*font, 'A', 16, 0).rows.empty());
    // Shutdown frees every face with the library; a font alive across it must not touch them.
    CleanupDynamicFonts();
    // A new library does not bring the font's old faces back: it renders nothing until
    // AwakeFromLoad runs again.
    InitializeDynamicFonts();
    EXPECT_TRUE(Render(*font, 'A', 16, 0).rows.empty());
    font->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_FALSE(Render(*font, 'A', 16, 0).rows.empty()) << "awoken again it opens its file anew";
    DestroyFont(font);
}
}

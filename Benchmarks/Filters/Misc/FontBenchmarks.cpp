// Text layout and the glyph atlas against their peers in the same run:
// - a 1000-character paragraph laid out by TextMeshGenerator2 with a dynamic DejaVu Sans font,
//   cold (the generator cache flushed, glyphs already in the atlas) and cached, against
//   FreeType's own FT_Load_Char of every character with the sum of the advances;
// - packing 2000 cells of 3 to 13 pixels square into the glyph atlas (empty glyphs, so no
//   rasterisation: the cell size is the spacing plus twice the border) against stb_rect_pack
//   packing the same sizes into a target of the same area.
#include <benchmark/benchmark.h>
#include <string>
#include <vector>
#include <ft2build.h>
#include FT_FREETYPE_H
#define STB_RECT_PACK_IMPLEMENTATION
#define STBRP_STATIC
#include "stb_rect_pack.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Misc/DynamicFontSystem.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/NullGfxDevice.h"
#include "Runtime/Graphics/RegisterTextureClasses.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tests/Utilities/ObjectModelTestEnvironment.h"

namespace FontBenchmarksLocal
{
const char kFontFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const int kGlyphCount = 2000;

// Leaves the list empty, so the system's font folders add nothing and the results do not depend on
// the fonts installed there.
void NoFolders(std::vector<EngineString>&) {}
void RegisterFontBenchClasses()
{
    SetSystemFontFoldersSource(&NoFolders);
    RegisterFontClass();
    RegisterMeshClass();
    RegisterTextureClasses();
}

// Runs its body once, however many benchmarks call it through MakeFont. The environment is static,
// so it lives until the program ends. The null device comes with no real hardware limits, so the
// largest texture size is set by hand.
void StartUp()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    static ObjectModelTestEnvironment environment(&RegisterFontBenchClasses);
    environment.SetUp();
    SetGfxDevice(CreateNullGfxDevice());
    gGraphicsCaps.maxTextureSize = 4096;
}

// Returns an empty vector if the file can't be opened. c is an int so that the byte 0xFF stays
// distinct from EOF.
std::vector<UInt8> ReadFile(const char* path)
{
    std::vector<UInt8> bytes;
    if (FILE* f = std::fopen(path, "rb"))
    {
        int c;
        while ((c = std::fgetc(f)) != EOF)
            bytes.push_back(UInt8(c));
        std::fclose(f);
    }
    return bytes;
}

// The size, metrics, font data and texture are all set before AwakeFromLoad, so the font wakes
// with its full state. The caller destroys the font.
Font* MakeFont()
{
    StartUp();
    Font* font = CreateObjectFromCode<Font>();
    font->SetConvertCase(-2);
    font->SetFontSize(16);
    font->SetLineSpacing(19.0f);
    font->SetAscent(15.0f);
    font->GetFontData() = ReadFile(kFontFile);
    font->SetFontNames({"DejaVu Sans"});
    font->SetTexture(CreateObjectFromCode<Texture2D>());
    font->AwakeFromLoad(kDefaultAwakeFromLoad);
    return font;
}

// Steps through the words by 7, which has no common factor with 16, so all 16 appear before one
// repeats: i = 0 takes word 3, i = 1 word 10. A newline follows each eleventh word. The text is
// cut to exactly 1000 characters, possibly inside a word.
std::string Paragraph()
{
    static const char* const kWords[] = {"glyph", "atlas", "layout", "kerning", "quick", "brown", "fox", "jumps",
                                         "over", "the", "lazy", "dog", "Text", "Mesh", "wraps", "lines"};
    std::string text;
    for (unsigned i = 0; text.size() < 1000; ++i)
        text += std::string(kWords[(i * 7u + 3u) % 16u]) + (i % 11 == 10 ? "\n" : " ");
    text.resize(1000);
    return text;
}

void BM_TextLayoutCold(benchmark::State& state)
{
    Font* font = MakeFont();
    const UTF16String text(Paragraph().c_str());
    // This untimed call brings the glyphs into the atlas, so the loop measures layout and not
    // rasterising. The flush in the loop is part of the measured time.
    TextMeshGenerator2::Get(text, font, 0, 0, 400, 16, 1, true, true, 0, 0);
    for (auto _ : state)
    {
        TextMeshGenerator2::Flush();
        benchmark::DoNotOptimize(TextMeshGenerator2::Get(text, font, 0, 0, 400, 16, 1, true, true, 0, 0));
    }
    TextMeshGenerator2::Flush();
    DestroySingleObject(font);
}
BENCHMARK(BM_TextLayoutCold)->Unit(benchmark::kMicrosecond);

void BM_TextLayoutCached(benchmark::State& state)
{
    Font* font = MakeFont();
    const UTF16String text(Paragraph().c_str());
    // Fills the cache. The calls in the loop repeat exactly these arguments, so that they ask for
    // the same layout.
    TextMeshGenerator2::Get(text, font, 0, 0, 400, 16, 1, true, true, 0, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(TextMeshGenerator2::Get(text, font, 0, 0, 400, 16, 1, true, true, 0, 0));
    // Drops the cached layouts while the font they were made with still exists.
    TextMeshGenerator2::Flush();
    DestroySingleObject(font);
}
BENCHMARK(BM_TextLayoutCached)->Unit(benchmark::kMicrosecond);

void BM_FreeTypeLoadCharAdvanceSum(benchmark::State& state)
{
    FT_Library library = nullptr;
    FT_Init_FreeType(&library);
    FT_Face face = nullptr;
    FT_New_Face(library, kFontFile, 0, &face);
    // Sizes are in 1/64 point, and at 72 dpi a point is a pixel, so this asks for 16 pixels. The
    // zero width means the same as the height. The advances summed below are in 1/64 pixel as
    // well.
    FT_Set_Char_Size(face, 0, 16 * 64, 72, 72);
    const std::string text = Paragraph();
    for (auto _ : state)
    {
        long sum = 0;
        // The cast to UInt8 keeps a char from turning into a huge code through sign extension.
        // Characters that fail to load add nothing to the sum.
        for (char c : text)
            if (FT_Load_Char(face, FT_ULong(UInt8(c)), FT_LOAD_NO_HINTING) == 0)
                sum += face->glyph->advance.x;
        benchmark::DoNotOptimize(sum);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
BENCHMARK(BM_FreeTypeLoadCharAdvanceSum)->Unit(benchmark::kMicrosecond);

// The product wraps at 32 bits and the shift keeps its top three bits, 0 to 7. The modulo folds 6
// and 7 onto 0 and 1, so borders 1 and 2 come up more often. For i = 1 the top bits are 4, the
// border is 5 and the cell is 11 pixels wide. Being a pure function of i, it gives both packers
// the same sizes.
int CellBorder(int i) { return 1 + int((unsigned(i) * 2654435761u) >> 29) % 6; }  // 1..6

void BM_FontAtlasPack2000Glyphs(benchmark::State& state)
{
    Font* font = MakeFont();
    // Grow to 1024 x 1024 (64 pages of 128).
    for (int i = 0; i < 4; ++i)
        font->GrowTexture(16);
    font->ResetCachedTexture();
    for (auto _ : state)
    {
        state.PauseTiming();
        // Empties the atlas with the timer stopped, so each iteration packs into the same empty
        // texture.
        font->ResetCachedTexture();
        state.ResumeTiming();
        for (int i = 0; i < kGlyphCount; ++i)
        {
            // The padding is set before the character is added because it decides the size of that
            // cell. The codes run from 0xE000 to 0xE7CF without repeats, so no request can be met
            // by a cell made earlier in the iteration.
            font->SetCharacterPadding(CellBorder(i));
            benchmark::DoNotOptimize(font->AddCharacterToTexture(0xE000 + i, 0, 0));
        }
    }
    DestroySingleObject(font);
}
BENCHMARK(BM_FontAtlasPack2000Glyphs)->Unit(benchmark::kMicrosecond);

// One node per pixel of the target's width is enough for stb_rect_pack never to run out of nodes.
// The rectangles and the context are set up again in each iteration, inside the timed part,
// because packing writes its results into them.
void BM_StbRectPack2000(benchmark::State& state)
{
    std::vector<stbrp_node> nodes(1024);
    std::vector<stbrp_rect> rects(kGlyphCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kGlyphCount; ++i)
        {
            rects[size_t(i)].id = i;
            rects[size_t(i)].w = rects[size_t(i)].h = 1 + 2 * CellBorder(i);
        }
        stbrp_context context;
        stbrp_init_target(&context, 1024, 1024, nodes.data(), int(nodes.size()));
        benchmark::DoNotOptimize(stbrp_pack_rects(&context, rects.data(), kGlyphCount));
    }
}
BENCHMARK(BM_StbRectPack2000)->Unit(benchmark::kMicrosecond);
}

// The stock main is enough here, since MakeFont starts the engine when a benchmark first needs it.
BENCHMARK_MAIN();

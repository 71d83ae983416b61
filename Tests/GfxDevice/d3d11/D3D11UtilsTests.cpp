// The Direct3D 11 utilities: format sizes, primitive counts of indexed draws, the conversion of
// images into RGBA32 bytes (against the image code's own conversion and hand-worked pixels) and
// the colour-surface defaults.
#include <cstring>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/GfxDevice/d3d11/D3D11Utils.h"

TEST(D3D11Utils, FormatSizesAndPrimitiveCounts)
{
    // The list mixes whole-byte sizes with 1-bit and 4-bit ones, and expects 0 bits for 0, 100 and
    // 200, so a number without a size has a defined answer.
    const struct
    {
        DXGI_FORMAT format;
        int bits;
    } kFormats[] = {{0, 0},   {2, 128}, {6, 96}, {10, 64}, {28, 32}, {45, 32}, {54, 16}, {61, 8},  {66, 1},
                    {67, 32}, {71, 4},  {74, 8}, {80, 4},  {83, 8},  {85, 16}, {87, 32}, {98, 8},  {100, 0}, {200, 0}};
    for (const auto& entry : kFormats)
        EXPECT_EQ(entry.bits, DXGIFormatBitsPerPixel(entry.format)) << entry.format;

    // Incomplete primitives are dropped: 7 triangle indices make 2. Quads count once or as two
    // triangles each, so 8 indices give 8 / 4 * 2 = 4. Strips must not go negative: 2
    // triangle-strip indices and 0 line-strip indices both give 0.
    const struct
    {
        GfxPrimitiveType type;
        int indices;
        bool quadsAsQuads;
        int primitives;
    } kCounts[] = {
        {kPrimitiveQuads, 6, true, 1},      {kPrimitiveQuads, 6, false, 2},
        {kPrimitiveQuads, 8, false, 4},     {kPrimitiveTriangleStripDeprecated, 2, false, 0},
        {kPrimitiveTriangleStripDeprecated, 5, false, 3}, {kPrimitiveTriangles, 7, false, 2},
        {kPrimitiveLines, 5, false, 2},     {kPrimitiveLineStrip, 4, false, 3},
        {kPrimitiveLineStrip, 0, false, 0}, {kPrimitivePoints, 9, false, 9},
        {GfxPrimitiveType(6), 9, false, 0},  // past the last kind, within the enumeration's range
    };
    for (const auto& entry : kCounts)
        EXPECT_EQ(entry.primitives, PrimitiveCountForIndices(entry.type, entry.indices, entry.quadsAsQuads))
            << entry.type << " " << entry.indices;
}

TEST(D3D11Utils, ImagesConvertToRGBA32AsTheImageCodeConvertsThem)
{
    const int width = 5, height = 3;
    for (int format = 1; format <= kTexFormatBGRA32; ++format)
    {
        if (!IsValidTextureFormat(format) || IsCompressedTextureFormat(format) || format == kTexFormatAlpha16)
            continue;
        const int rowBytes = GetRowBytesFromWidthAndFormat(width, format);
        std::vector<UInt8> source(size_t(rowBytes) * height);
        // 37 is odd, so the byte pattern repeats only after 256 bytes and swapped channels or rows
        // show up.
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = UInt8(i * 37 + 11);
        // Arbitrary bytes could form NaN or huge floats, so this format gets values from 0 to 1
        // instead: offsets 0, 4, 8 and 12 give 0, 1/3, 2/3 and 1.
        if (format == kTexFormatARGBFloat)
            for (size_t i = 0; i + 4 <= source.size(); i += 4)
            {
                const float value = float(i % 13) / 12.0f;
                std::memcpy(&source[i], &value, 4);
            }
        const int pitch = width * 4 + 8;  // padded rows: the pitch must be honoured
        // Both buffers start with the same filler, so comparing them whole also proves that the 8
        // bytes after each 20-byte row are left alone.
        std::vector<UInt8> converted(size_t(pitch) * height, 0xEE), expected(size_t(pitch) * height, 0xEE);
        ConvertImageToRGBA32(source.data(), width, format, converted.data(), height, pitch);
        ImageReference to(width, height, pitch, kTexFormatRGBA32, expected.data());
        to.BlitImage(ImageReference(width, height, rowBytes, format, source.data()));
        EXPECT_EQ(expected, converted) << "format " << format;
    }
}

TEST(D3D11Utils, HandWorkedPixelsAndUnconvertibleFormats)
{
    // ARGB4444 0x8F40 (bytes 40 8F): A 8, R F, G 4, B 0 (nibbles widened by 17).
    const UInt8 argb4444[2] = {0x40, 0x8F};
    UInt8 out[4] = {};
    ConvertImageToRGBA32(argb4444, 1, kTexFormatARGB4444, out, 1, 4);
    // The output order is R, G, B, A: 15 * 17 = 0xFF, 4 * 17 = 0x44, 0, and 8 * 17 = 0x88.
    EXPECT_EQ((std::vector<UInt8>{0xFF, 0x44, 0x00, 0x88}), std::vector<UInt8>(out, out + 4));
    // Alpha8: white with the alpha.
    const UInt8 alpha = 0x5A;
    ConvertImageToRGBA32(&alpha, 1, kTexFormatAlpha8, out, 1, 4);
    EXPECT_EQ(0x5A, out[3]);
    // Compressed images are not the blit's: the destination stays as it was.
    const UInt8 block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Room for the full 4 by 4 result at a pitch of 16, so a conversion that did run would stay in
    // bounds and be seen.
    UInt8 untouched[64];
    std::memset(untouched, 0x77, sizeof(untouched));
    ConvertImageToRGBA32(block, 4, kTexFormatDXT1, untouched, 4, 16);
    for (UInt8 byte : untouched)
        EXPECT_EQ(0x77, byte);

    D3D11ColorSurface record;
    // A non-zero fill makes the zero and null checks below depend on the initialiser; a zeroed
    // record would pass them untouched.
    std::memset(&record, 0xAB, sizeof(record));
    InitColorSurfaceRecord(record);
    EXPECT_EQ(2, record.dimension);
    EXPECT_EQ(1, record.isColour);
    EXPECT_EQ(0, record.isBackBuffer);
    EXPECT_EQ(nullptr, record.texture);
    // A later element is checked, since clearing just the first pointer of the array would not be
    // enough.
    EXPECT_EQ(nullptr, record.secondaryTargetViews[5]);
    EXPECT_EQ(0, record.width);
    EXPECT_EQ(0, record.flags);
}

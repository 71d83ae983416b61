// Texture-format sizes, predicates, byte swapping, DXT decoding and the RGBM decode.
#include <gtest/gtest.h>
#include <squish.h>
#include <cstring>
#include <algorithm>
#include <vector>
#include "Platform/Prophecy/PixelFormat.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Tests/Graphics/ImageTestSupport.h"

namespace
{
// Checks the texture-format helpers against values worked out by hand: image and mip-chain sizes,
// format predicates, byte swapping, DXT decoding and the RGBM decode. Most tests walk a table of
// cases and stream the format or case name into the failure text, since one assertion serves many
// rows. The DXT tests build blocks bit by bit with ColorBlock, and a last one compares whole
// images with libsquish. Buffers that must not be overrun carry marker bytes that are checked
// after the call.
struct SizeCase
{
    int width, height, format, expected;
};

TEST(TextureFormat, ImageSizesOfEveryBlockKind)
{
    // Sides are rounded up to whole blocks: 5x3 DXT5 is 2 x 1 blocks of 16 bytes = 32, and 9x9
    // ATC_RGB4 is 3 x 3 blocks of 8 = 72. PVRTC has a minimum size instead, so 4x4 counts as 16x8
    // at 2 bits or 8x8 at 4 bits, both 32 bytes. Formats without a computable size, unknown ids
    // and negative sides give 0.
    const SizeCase cases[] = {
        { 1, 1, kTexFormatDXT1, 8 },          { 5, 3, kTexFormatDXT5, 32 },
        { 4, 4, kTexFormatPVRTC_RGB2, 32 },   { 4, 4, kTexFormatPVRTC_RGB4, 32 },
        { 1, 1, kTexFormatETC_RGB4, 8 },      { 9, 9, kTexFormatATC_RGB4, 72 },
        { 8, 4, kTexFormatATC_RGBA8, 32 },    { 32, 8, kTexFormatPVRTC_RGBA2, 64 },
        { 10, 3, kTexFormatBGRA32, 120 },     { 7, 2, kTexFormatRGB24, 42 },
        { 3, 3, kTexFormatARGBFloat, 144 },   { 16, 16, kTexFormatOpaqueRGB, 0 },
        { 16, 16, kTexFormatOpaqueRGBA, 0 },  { 16, 16, kTexFormatOpaqueRGB2, 0 },
        { 16, 16, 20, 0 },                    { -4, 4, kTexFormatRGBA32, 0 },
    };
    for (const SizeCase& c : cases)
        EXPECT_EQ(c.expected, CalculateImageSize(c.width, c.height, c.format)) << c.width << "x" << c.height << " format " << c.format;
    // The opaque formats must stay at 0 when summed over a chain too. The loop relies on their ids
    // being consecutive.
    for (int format = kTexFormatOpaqueRGB; format <= kTexFormatOpaqueRGB2; ++format)
        EXPECT_EQ(0, CalculateImageSizeWithMips(64, 64, format)) << format;
    // Sides far beyond int saturate instead of wrapping negative.
    EXPECT_EQ(0x7FFFFFFF, CalculateImageSize(1 << 20, 1 << 20, kTexFormatARGBFloat));
}

TEST(TextureFormat, MipChains)
{
    // 256 is halved eight times before it reaches 1, which makes nine levels.
    EXPECT_EQ(9, CalculateMipMapCount3D(256, 1, 1));
    // Halving rounds down: 5, 2, 1 is three levels.
    EXPECT_EQ(3, CalculateMipMapCount3D(5, 3, 1));
    EXPECT_EQ(1, CalculateMipMapCount3D(1, 1, 1));
    // The largest side decides, here the depth: 32, 16, 8, 4, 2, 1.
    EXPECT_EQ(6, CalculateMipMapCount3D(4, 2, 32));
    // 4x4 + 2x2 + 1x1 RGBA32; 8x8 DXT1 is 4 blocks then three levels of one block.
    EXPECT_EQ(64 + 16 + 4, CalculateImageSizeWithMips(4, 4, kTexFormatRGBA32));
    EXPECT_EQ(32 + 8 + 8 + 8, CalculateImageSizeWithMips(8, 8, kTexFormatDXT1));
    // The size of the first n levels is also the byte offset of level n, so the count 2 covers
    // levels 0 and 1.
    EXPECT_EQ(64 + 16, CalculateImageMipMapSize(4, 4, kTexFormatRGBA32, 2)); // offset of level 2
    EXPECT_EQ(0, CalculateImageMipMapSize(4, 4, kTexFormatRGBA32, 0));
    EXPECT_EQ(0, CalculateImageMipMapSize(4, 4, kTexFormatRGBA32, -3));
    // Sides are held at 1 further down a chain, but a base side of 0 must still give 0 rather than
    // count as 1.
    EXPECT_EQ(0, CalculateImageMipMapSize(0, 4, kTexFormatRGBA32, 3));
    EXPECT_EQ(0, CalculateImageMipMapSize(4, 0, kTexFormatRGBA32, 3));
    // More levels than the sides have: every further level is 1x1.
    EXPECT_EQ(64 + 16 + 4 + 4 * 40, CalculateImageMipMapSize(4, 4, kTexFormatRGBA32, 43));
}

TEST(TextureFormat, PredicatesAndBytesPerPixel)
{
    EXPECT_EQ(40, GetRowBytesFromWidthAndFormat(10, kTexFormatBGRA32));
    EXPECT_EQ(4, GetBytesFromTextureFormat(kTexFormatBGRA32));
    // A block format has no bytes per single pixel, so its row size is 0; callers can't use it as
    // a pitch.
    EXPECT_EQ(0, GetRowBytesFromWidthAndFormat(10, kTexFormatDXT5));
    std::vector<int> invalid = { 0 };
    // Ids 14 to 29 lie in a gap between valid formats. Each helper has to answer for them with
    // false or 0 rather than read a neighbouring entry.
    for (int id = 14; id <= 29; ++id)
        invalid.push_back(id);
    for (int id : invalid)
    {
        EXPECT_FALSE(IsValidTextureFormat(id)) << id;
        EXPECT_FALSE(IsCompressedTextureFormat(id)) << id;
        EXPECT_EQ(0, GetBytesFromTextureFormat(id)) << id;
        EXPECT_EQ(0, GetUncompressedBytesPerPixel(id)) << id;
    }
    // DXT1 counts as having no alpha, although its three-colour mode can decode to transparent
    // texels.
    EXPECT_FALSE(HasAlphaTextureFormat(kTexFormatDXT1));
    EXPECT_TRUE(HasAlphaTextureFormat(kTexFormatARGBFloat));
    EXPECT_TRUE(HasAlphaTextureFormat(kTexFormatAlpha16));
    EXPECT_FALSE(HasAlphaTextureFormat(kTexFormatBGR24));
    // Pairs of format and smallest side of a level. Two-bit PVRTC needs 16 and four-bit PVRTC 8,
    // the 4x4 block formats need 4, and formats without such a limit give 1.
    const int minimum[][2] = { { kTexFormatPVRTC_RGB2, 16 }, { kTexFormatPVRTC_RGBA4, 8 }, { kTexFormatATC_RGBA8, 4 },
                               { kTexFormatDXT3, 4 }, { kTexFormatOpaqueRGB, 1 }, { kTexFormatRGB565, 1 } };
    for (const auto& m : minimum)
        EXPECT_EQ(m[1], GetMinimumTextureMipSize(m[0])) << m[0];
    EXPECT_TRUE(IsDepthRTFormat(1));
    EXPECT_TRUE(IsDepthRTFormat(3));
    EXPECT_FALSE(IsDepthRTFormat(2));
}

TEST(TextureFormat, ATCAndOpaqueCompressedGroups)
{
    // 0 = neither group, 1 = ATC, 2 = opaque compressed.
    std::vector<std::pair<int, int>> cases = { { 35, 1 }, { 36, 1 }, { 38, 2 }, { 39, 2 }, { 40, 2 }, { 37, 0 }, { 34, 0 },
                                               { 0, 0 }, { -1, 0 }, { 41, 0 }, { 1000, 0 } };
    for (int id = 30; id <= 33; ++id)
        cases.push_back({ id, 0 });
    for (int id = 14; id <= 29; ++id)
        cases.push_back({ id, 0 });
    // Each id is put to both predicates, so the table also shows that the groups don't overlap.
    // The ids next to each group catch a range that is one too wide.
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.second == 1, IsATCTextureFormat(c.first)) << c.first;
        EXPECT_EQ(c.second == 2, IsOpaqueCompressedTextureFormat(c.first)) << c.first;
    }
    // A 2x2 level is raised to the format's minimum side: ATC to 4x4, the opaque formats stay 2x2.
    EXPECT_EQ(4, std::max(2, GetMinimumTextureMipSize(kTexFormatATC_RGB4)));
    EXPECT_EQ(2, std::max(2, GetMinimumTextureMipSize(kTexFormatOpaqueRGBA)));
    EXPECT_EQ(4, GetMinimumTextureMipSize(kTexFormatETC_RGB4));
}

TEST(TextureFormat, ByteSwappingByFormat)
{
    // Ascending bytes make each regrouping visible: swapped 16-bit words start 2, 1 and swapped
    // 32-bit words start 4, 3, 2, 1.
    const UInt8 source[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
    const UInt8 words16[8] = { 2, 1, 4, 3, 6, 5, 8, 7 };
    const UInt8 words32[8] = { 4, 3, 2, 1, 8, 7, 6, 5 };
    struct Case
    {
        int format;
        // Asks for DXT blocks to be swapped as 16-bit words. It has no effect on the uncompressed
        // and ETC rows that set it.
        bool swapBlocks;
        const UInt8* expected;
        // Kept apart because the in-place call has no block flag: DXT1 and DXT5 come out swapped
        // from the copy but unchanged in place.
        const UInt8* expectedInPlace;
    };
    const Case cases[] = {
        { kTexFormatARGB4444, false, words16, words16 }, { kTexFormatRGB565, false, words16, words16 },
        { kTexFormatRGBA4444, false, words16, words16 }, { kTexFormatARGBFloat, false, words32, words32 },
        { kTexFormatDXT1, true, words16, source },       { kTexFormatDXT5, true, words16, source },
        { kTexFormatDXT3, false, source, source },       { kTexFormatAlpha16, true, source, source },
        { kTexFormatRGBA32, true, source, source },      { kTexFormatETC_RGB4, true, source, source },
    };
    for (const Case& c : cases)
    {
        // One byte more than is converted; the ninth must keep its 0xEE, which shows that nothing
        // is written past the given size.
        UInt8 out[9];
        std::memset(out, 0xEE, sizeof(out));
        SwapTextureDataBytes(c.format, source, out, 8, c.swapBlocks);
        EXPECT_EQ(0, std::memcmp(out, c.expected, 8)) << c.format;
        EXPECT_EQ(0xEE, out[8]) << c.format;
        UInt8 inPlace[8];
        std::memcpy(inPlace, source, 8);
        SwapTextureDataBytesInPlace(c.format, inPlace, 8);
        EXPECT_EQ(0, std::memcmp(inPlace, c.expectedInPlace, 8)) << c.format;
    }
}

// Hand-built blocks. Colour block: c0, c1 (5:6:5 words) and 2-bit indices, pixel i at bits 2i.
std::vector<UInt8> ColorBlock(UInt16 c0, UInt16 c1, const int indices[16])
{
    UInt32 bits = 0;
    for (int i = 0; i < 16; ++i)
        bits |= UInt32(indices[i]) << (2 * i);
    // Words are split by shifts, low byte first, so the block is the same on a host of either byte
    // order. The ramp 0, 1, 2, 3 becomes the byte 0xE4 for each row.
    return { UInt8(c0), UInt8(c0 >> 8), UInt8(c1), UInt8(c1 >> 8), UInt8(bits), UInt8(bits >> 8), UInt8(bits >> 16), UInt8(bits >> 24) };
}

struct Rgba
{
    int r, g, b, a;
};

void ExpectTexels(const UInt32* pixels, const Rgba expected[16], const char* what)
{
    for (int i = 0; i < 16; ++i)
    {
        // Channels are read as bytes in memory order R, G, B, A, not by shifting the 32-bit value,
        // so the check doesn't depend on the host's byte order.
        const UInt8* p = reinterpret_cast<const UInt8*>(pixels + i);
        EXPECT_EQ(expected[i].r, p[0]) << what << " texel " << i;
        EXPECT_EQ(expected[i].g, p[1]) << what << " texel " << i;
        EXPECT_EQ(expected[i].b, p[2]) << what << " texel " << i;
        EXPECT_EQ(expected[i].a, p[3]) << what << " texel " << i;
    }
}

// Each row runs through the four indices, so a decoded block shows the whole palette, one entry
// per column.
const int kIndexRamp[16] = { 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3 };

TEST(TextureFormat, DXT1ColourModes)
{
    // c0 = blue (0x001F) <= c1 = red (0xF800): halfway colour, then transparent black.
    std::vector<UInt8> three = ColorBlock(0x001F, 0xF800, kIndexRamp);
    // The comparison of c0 with c1 as numbers selects the mode. Halfway between 0 and 255 is 127,
    // as the division drops the half.
    const Rgba threeExpected[4] = { { 0, 0, 255, 255 }, { 255, 0, 0, 255 }, { 127, 0, 127, 255 }, { 0, 0, 0, 0 } };
    // c0 = 0x7BEF (5:6:5 of 15, 31, 15 -> 123, 125, 123) > c1 = black: thirds by integer division.
    std::vector<UInt8> four = ColorBlock(0x7BEF, 0x0000, kIndexRamp);
    // Index 2 is (2 * c0 + c1) / 3 and index 3 is (c0 + 2 * c1) / 3: green 125 gives 250 / 3 = 83
    // and 125 / 3 = 41, both cut down, not rounded.
    const Rgba fourExpected[4] = { { 123, 125, 123, 255 }, { 0, 0, 0, 255 }, { 82, 83, 82, 255 }, { 41, 41, 41, 255 } };
    const struct { const std::vector<UInt8>* block; const Rgba* palette; const char* name; } cases[] = {
        { &three, threeExpected, "c0 <= c1" }, { &four, fourExpected, "c0 > c1" } };
    for (const auto& c : cases)
    {
        UInt32 out[16];
        ASSERT_TRUE(DecompressDXT(kTexFormatDXT1, 4, 4, c.block->data(), 4, 4, out));
        Rgba expected[16];
        for (int i = 0; i < 16; ++i)
            expected[i] = c.palette[kIndexRamp[i]];
        ExpectTexels(out, expected, c.name);
    }
}

TEST(TextureFormat, DXT3AndDXT5Alpha)
{
    const std::vector<UInt8> colour = ColorBlock(0xFFFF, 0xFFFF, kIndexRamp); // white everywhere (index 3 has rgb 0)
    // DXT3: nibble i = i, so alpha = i x 17.
    std::vector<UInt8> dxt3 = { 0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE };
    // The 8 alpha bytes come before the colour block. The low nibble belongs to the earlier pixel:
    // 0x32 holds 2 for pixel 2 and 3 for pixel 3, whose alpha is 51.
    dxt3.insert(dxt3.end(), colour.begin(), colour.end());
    UInt32 out[16];
    ASSERT_TRUE(DecompressDXT(kTexFormatDXT3, 4, 4, dxt3.data(), 4, 4, out));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(i * 17, reinterpret_cast<UInt8*>(out + i)[3]) << i;

    // DXT5: pixel i takes index i mod 8. Values worked out by hand from the two formulas.
    const struct { UInt8 a0, a1; int values[8]; } modes[] = {
        { 200, 10, { 200, 10, 173, 146, 119, 91, 64, 37 } },   // a0 > a1: six interpolated
        { 10, 200, { 10, 200, 48, 86, 124, 162, 0, 255 } },    // a0 <= a1: four, then 0 and 255
    };
    // With 200 and 10, index 2 is (6 * 200 + 10 + 3) / 7 = 173. With 10 and 200, index 2 is (4 *
    // 10 + 200 + 2) / 5 = 48. The order of the two end values selects the formula, so both orders
    // are needed.
    for (const auto& m : modes)
    {
        std::vector<UInt8> dxt5 = { m.a0, m.a1 };
        // Eight 3-bit indices fill 24 bits, pixel i at bit 3 * i. The 3 bytes are added twice for
        // 16 pixels, so 2 + 6 + 8 bytes make up the 16-byte block.
        UInt32 group = 0;
        for (int i = 0; i < 8; ++i)
            group |= UInt32(i) << (3 * i);
        for (int g = 0; g < 2; ++g)
            dxt5.insert(dxt5.end(), { UInt8(group), UInt8(group >> 8), UInt8(group >> 16) });
        dxt5.insert(dxt5.end(), colour.begin(), colour.end());
        ASSERT_TRUE(DecompressDXT(kTexFormatDXT5, 4, 4, dxt5.data(), 4, 4, out));
        for (int i = 0; i < 16; ++i)
        {
            EXPECT_EQ(m.values[i % 8], reinterpret_cast<UInt8*>(out + i)[3]) << int(m.a0) << " texel " << i;
            // Equal end colours select the c0 <= c1 mode, where index 3 is black. Its red of 0
            // shows that the alpha part hasn't disturbed the colour indices.
            EXPECT_EQ(kIndexRamp[i] == 3 ? 0 : 255, reinterpret_cast<UInt8*>(out + i)[0]) << "colour kept, texel " << i;
        }
    }
}

TEST(TextureFormat, DecompressRefusesOtherFormatsAndStaysInsideTheDestination)
{
    const UInt8 block[16] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };
    for (int format : { int(kTexFormatRGBA32), int(kTexFormatETC_RGB4), int(kTexFormatPVRTC_RGB4), 0, 50 })
    {
        UInt32 out[16];
        // The pattern shows whether a refusing call has written anything; both entry points must
        // return false and leave the destination as it was.
        std::memset(out, 0xAB, sizeof(out));
        EXPECT_FALSE(DecompressDXT(format, 4, 4, block, 4, 4, out)) << format;
        EXPECT_FALSE(DecompressNativeTextureFormat(format, 4, 4, 0, block, 4, 4, out)) << format;
        for (UInt32 v : out)
            EXPECT_EQ(0xABABABABu, v) << format;
    }
    // A 6x6 image decoded into an unpadded 6x6 destination writes only its 36 pixels.
    std::vector<UInt8> blocks(4 * 8, 0x5A);
    // 6x6 spans 2 x 2 blocks, so the right and bottom blocks are only partly used. The 8 extra
    // entries catch whole blocks being written past the end.
    std::vector<UInt32> out(36 + 8, 0xCDCDCDCDu);
    ASSERT_TRUE(DecompressDXT(kTexFormatDXT1, 6, 6, blocks.data(), 6, 6, out.data()));
    for (size_t i = 36; i < out.size(); ++i)
        EXPECT_EQ(0xCDCDCDCDu, out[i]) << i;
}

// Blocks of the stb compressor decoded by this decoder and by libsquish's agree pixel by pixel.
TEST(TextureFormat, DecodesLikeAnIndependentDecoder)
{
    const int width = 20, height = 12;
    // 20x12 is a whole number of blocks, 5 x 3, so partial blocks play no part in this comparison.
    const std::vector<UInt8> rgba = MakeTestPixelsRGBA(width, height, 7);
    struct Case
    {
        int format;
        int squishFlags;
        std::vector<UInt8> blocks;
    };
    // 15 blocks of 16 bytes. CompressWithStb only chooses between two formats here, so libsquish
    // also encodes the DXT3 case.
    std::vector<UInt8> dxt3(size_t(width / 4) * (height / 4) * 16);
    squish::CompressImage(rgba.data(), width, height, dxt3.data(), squish::kDxt3);
    const Case cases[] = {
        { kTexFormatDXT1, squish::kDxt1, CompressWithStb(rgba, width, height, false) },
        { kTexFormatDXT5, squish::kDxt5, CompressWithStb(rgba, width, height, true) },
        { kTexFormatDXT3, squish::kDxt3, dxt3 },
    };
    for (const Case& c : cases)
    {
        std::vector<UInt32> ours(size_t(width) * height);
        std::vector<UInt8> theirs(size_t(width) * height * 4);
        ASSERT_TRUE(DecompressNativeTextureFormat(c.format, width, height, 3, c.blocks.data(), width, height, ours.data()));
        squish::DecompressImage(theirs.data(), width, height, c.blocks.data(), c.squishFlags);
        // libsquish interpolates DXT5 alpha without the rounding terms (+3 and +2) of this
        // decoder, so its interpolated alphas may lie one below; colours and the rest match.
        int differing = 0, alphaOneBelow = 0;
        for (size_t i = 0; i < theirs.size(); ++i)
        {
            const int mine = reinterpret_cast<const UInt8*>(ours.data())[i];
            // Only the alpha byte of DXT5, the fourth of each pixel, may be one higher than
            // libsquish's. A larger gap, or one in the other direction, counts as a difference.
            if (c.format == kTexFormatDXT5 && i % 4 == 3 && mine == theirs[i] + 1)
                ++alphaOneBelow;
            else
                differing += mine != theirs[i];
        }
        EXPECT_EQ(0, differing) << "format " << c.format;
        if (c.format == kTexFormatDXT5)
        {
            // The tolerance must not hide an alpha that is generally one too high, so fewer than
            // half of the 240 pixels, 120, may use it.
            EXPECT_LT(alphaOneBelow, width * height / 2);
        }
    }
}

TEST(TextureFormat, RGBMDecodeSaturatesAndKeepsRowPadding)
{
    // Two rows of two RGBA32 pixels, 12 bytes apart; expected min(255, floor(c x a x 8 / 510)).
    UInt8 pixels[24] = {
        255, 100, 0, 255,   10, 20, 30, 128,   0xEE, 0xEE, 0xEE, 0xEE,
        64, 128, 200, 64,   255, 255, 255, 0,  0xEE, 0xEE, 0xEE, 0xEE,
    };
    // Results are rounded down, and the output alpha is 255 whatever the source alpha was. In the
    // third pixel 200 x 64 x 8 / 510 = 200.78 stays 200.
    const int expected[4][4] = {
        { 255, 255, 0, 255 },     // 255 x 255 x 8 / 510 = 1020 and 100 x 255 x 8 / 510 = 400 saturate
        { 20, 40, 60, 255 },      // 10 x 128 x 8 / 510 = 20.07
        { 64, 128, 200, 255 },    // c x 64 x 8 / 510 = c x 1.0039
        { 0, 0, 0, 255 },         // alpha 0
    };
    Prophecy::PixelFormat rgba;
    TextureFormatToPixelFormat(kTexFormatRGBA32, rgba);
    // Decodes in place. The pitch of 12 exceeds the 8 bytes that two pixels use, so rows have to
    // be stepped by pitch, not by width.
    DecodeRGBMImage(2, 2, pixels, 12, rgba);
    for (int p = 0; p < 4; ++p)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(expected[p][c], pixels[(p / 2) * 12 + (p % 2) * 4 + c]) << "pixel " << p << " channel " << c;
    // Both rows' padding is checked, since a decoder running through the buffer without regard to
    // the width would change it.
    for (int pad : { 8, 9, 10, 11, 20, 21, 22, 23 })
        EXPECT_EQ(0xEE, pixels[pad]);
}
}

// Image views and images: the view invariant, clipping, allocation and reformatting,
// blits in their three modes, flipping and clearing.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/Graphics/Image.h"
#include "Tests/Graphics/ImageTestSupport.h"

namespace
{
// An unusable view reports a null pointer even when it was given a real one, and blits, clears and
// flips on it must leave the memory behind that pointer alone.
TEST(ImageReference, ViewsOfUnsupportedFormatsNullPointersOrZeroSidesAreEmpty)
{
    UInt8 memory[64];
    std::memset(memory, 0x11, sizeof(memory));
    const ImageReference views[] = {
        ImageReference(4, 4, 16, kTexFormatDXT1, memory), ImageReference(4, 4, 8, kTexFormatAlpha16, memory),
        ImageReference(4, 4, 16, 0, memory),               ImageReference(4, 4, 16, kTexFormatRGBA32, nullptr),
        ImageReference(0, 4, 16, kTexFormatRGBA32, memory), ImageReference(4, 0, 16, kTexFormatRGBA32, memory),
    };
    UInt8 source[64];
    std::memset(source, 0x77, sizeof(source));
    const ImageReference sourceView(4, 4, 16, kTexFormatRGBA32, source);
    for (ImageReference view : views)
    {
        EXPECT_TRUE(view.IsEmpty());
        EXPECT_EQ(nullptr, view.GetImageData());
        for (int mode = 0; mode < 3; ++mode)
            view.BlitImage(sourceView, ImageReference::BlitMode(mode));
        view.ClearImage(PackedColor32(1, 2, 3, 4));
        view.FlipImageY();
    }
    for (UInt8 b : memory)
        ASSERT_EQ(0x11, b);
    // An empty source leaves the destination unchanged.
    ImageReference destination(4, 4, 16, kTexFormatRGBA32, memory);
    destination.BlitImage(ImageReference(4, 4, 16, kTexFormatRGBA32, nullptr));
    for (UInt8 b : memory)
        ASSERT_EQ(0x11, b);
}

TEST(ImageReference, ClipImage)
{
    UInt8 memory[4 * 16];
    const ImageReference image(4, 4, 16, kTexFormatRGBA32, memory);
    struct Case
    {
        int x, y, w, h;
        int expectedW, expectedH;
        int offset; // bytes from the first pixel, -1 for an empty view (which keeps its clipped sides)
    };
    // The rectangle is intersected with the 4 x 4 image. From -5, 10 wide, covers -5 to 5 and
    // leaves 0 to 4; x 8 leaves width 0 while the height stays 2; a negative width counts as 0.
    // Starting at 3, 3 leaves one pixel, 3 * 16 + 3 * 4 = 60 bytes in.
    const Case cases[] = {
        { -5, -5, 10, 10, 4, 4, 0 }, { 8, 0, 2, 2, 0, 2, -1 }, { 1, 2, 2, 1, 2, 1, 2 * 16 + 1 * 4 },
        { 3, 3, 5, 5, 1, 1, 3 * 16 + 3 * 4 }, { 1, 1, -3, 2, 0, 2, -1 }, { 0, 0, 0x7FFFFFFF, 0x7FFFFFFF, 4, 4, 0 },
    };
    for (const Case& c : cases)
    {
        const ImageReference clipped = image.ClipImage(c.x, c.y, c.w, c.h);
        EXPECT_EQ(c.expectedW, clipped.GetWidth()) << c.x << "," << c.y;
        EXPECT_EQ(c.expectedH, clipped.GetHeight()) << c.x << "," << c.y;
        // Rows of the clipped view are still those of the parent, so the distance between them
        // stays 16 whatever the new width, even for an empty result.
        EXPECT_EQ(16, clipped.GetRowBytes());
        EXPECT_EQ(kTexFormatRGBA32, clipped.GetFormat());
        EXPECT_EQ(c.offset < 0 ? nullptr : memory + c.offset, clipped.GetImageData()) << c.x << "," << c.y;
    }
    const ImageReference empty = ImageReference(4, 4, 16, kTexFormatRGBA32, nullptr).ClipImage(0, 0, 2, 2);
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(kTexFormatRGBA32, empty.GetFormat());
}

TEST(Image, AllocationAndOverflow)
{
    Image image(5, 3, kTexFormatRGB24);
    ASSERT_FALSE(image.IsEmpty());
    EXPECT_EQ(15, image.GetRowBytes());
    // The 16 spare bytes after the last row are writable.
    std::memset(image.GetImageData(), 0x42, 15 * 3 + 16);

    EXPECT_TRUE(Image(4, 4, kTexFormatDXT5).IsEmpty());
    EXPECT_TRUE(Image(0, 4, kTexFormatRGBA32).IsEmpty());
    EXPECT_TRUE(Image(-4, 4, kTexFormatRGBA32).IsEmpty());
    // 65536 x 8192 x 4 bytes = 2^31: more than 32 bits of size, so no buffer rather than a short one.
    EXPECT_TRUE(Image(65536, 8192, kTexFormatRGBA32).IsEmpty());
    // 2^40 pixels of 16 bytes make 2^44, whose low 32 bits are 0; a size cut to 32 bits would look
    // tiny.
    EXPECT_TRUE(Image(1 << 20, 1 << 20, kTexFormatARGBFloat).IsEmpty());
}

TEST(Image, ReformatKeepsOrReplacesTheBuffer)
{
    Image image(8, 8, kTexFormatRGBA32); // old size 4 + 256
    UInt8* original = image.GetImageData();
    image.Reformat(4, 4, kTexFormatRGB24); // new size 3 + 48: fits
    EXPECT_EQ(original, image.GetImageData());
    EXPECT_EQ(4, image.GetWidth());
    EXPECT_EQ(12, image.GetRowBytes());
    EXPECT_EQ(kTexFormatRGB24, image.GetFormat());

    Image exact(8, 8, kTexFormatRGBA32);
    original = exact.GetImageData();
    // 16 x 4 and 8 x 8 both take 256 bytes. With the last argument true an equal size is needed to
    // keep the buffer; without it, as above, a smaller one keeps it too.
    exact.Reformat(16, 4, kTexFormatRGBA32, true); // equal sizes: kept
    EXPECT_EQ(original, exact.GetImageData());
    exact.Reformat(4, 4, kTexFormatRGBA32, true); // smaller, but not equal: replaced
    ASSERT_FALSE(exact.IsEmpty());
    // The new address is not compared with the old one, since an allocator may hand out the same
    // address again; writing the full size, spare bytes included, uses the replacement instead.
    std::memset(exact.GetImageData(), 0, 4 * 16 + 16);

    Image grown(2, 2, kTexFormatAlpha8);
    grown.Reformat(64, 64, kTexFormatRGBA32);
    ASSERT_FALSE(grown.IsEmpty());
    // Alpha8 at 2 x 2 needs 4 bytes and this needs 16384, so a wrongly kept buffer would be
    // overrun here.
    std::memset(grown.GetImageData(), 0, 64 * 256 + 16);

    // A compressed format never keeps a buffer, even one large enough.
    Image compressed(64, 64, kTexFormatRGBA32);
    compressed.Reformat(4, 4, kTexFormatDXT1);
    EXPECT_TRUE(compressed.IsEmpty());
    compressed.Reformat(2, 2, kTexFormatARGB32);
    EXPECT_FALSE(compressed.IsEmpty());
}

TEST(Image, ReformatImageConvertsTheContent)
{
    Image image(2, 1, kTexFormatRGBA32);
    const UInt8 pixels[8] = { 10, 20, 30, 40, 50, 60, 70, 80 };
    std::memcpy(image.GetImageData(), pixels, 8);
    UInt8* before = image.GetImageData();
    image.ReformatImage(2, 1, kTexFormatRGBA32);
    EXPECT_EQ(before, image.GetImageData()); // unchanged size and format: nothing done
    // Each pixel's alpha moves to the front. The old pixels have to be read before their buffer is
    // given up, or the new image would have nothing to convert.
    image.ReformatImage(2, 1, kTexFormatARGB32);
    const UInt8 argb[8] = { 40, 10, 20, 30, 80, 50, 60, 70 };
    ASSERT_FALSE(image.IsEmpty());
    EXPECT_EQ(0, std::memcmp(argb, image.GetImageData(), 8));
    // Two pixels widened to four step by half a pixel from 0.25: positions 0.25, 0.75, 1.25 and
    // 1.75 give columns 0, 0, 1, 1.
    image.ReformatImage(4, 1, kTexFormatARGB32, ImageReference::kBlitNearest);
    const UInt8 doubled[16] = { 40, 10, 20, 30, 40, 10, 20, 30, 80, 50, 60, 70, 80, 50, 60, 70 };
    EXPECT_EQ(0, std::memcmp(doubled, image.GetImageData(), 16));
}

// One RGBA32 pixel (0x11, 0x33, 0x55, 0x77) in every view format, as bytes in memory.
TEST(ImageReference, CopyBlitConvertsBetweenFormats)
{
    struct Case
    {
        int format;
        std::vector<UInt8> bytes;
    };
    // The 16-bit formats are listed low byte first, as a little-endian machine stores the word.
    // For RGB565, 0x33 is 51 * 63 / 255 = 12.6, rounded to 13; the word is 2 << 11 | 13 << 5 | 10.
    const Case cases[] = {
        { kTexFormatRGBA32, { 0x11, 0x33, 0x55, 0x77 } },
        { kTexFormatARGB32, { 0x77, 0x11, 0x33, 0x55 } },
        { kTexFormatBGRA32, { 0x55, 0x33, 0x11, 0x77 } },
        { kTexFormatRGB24, { 0x11, 0x33, 0x55 } },
        { kTexFormatBGR24, { 0x55, 0x33, 0x11 } }, // blue in the first byte
        { kTexFormatAlpha8, { 0x77 } },
        { kTexFormatARGB4444, { 0x35, 0x71 } }, // word 0x7135: a 7, r 1, g 3, b 5
        { kTexFormatRGBA4444, { 0x57, 0x13 } }, // word 0x1357
        { kTexFormatRGB565, { 0xAA, 0x11 } },   // r 0x11 -> 2, g 0x33 -> 13, b 0x55 -> 10 (nearest): 0x11AA
    };
    const UInt8 rgba[4] = { 0x11, 0x33, 0x55, 0x77 };
    const ImageReference source(1, 1, 4, kTexFormatRGBA32, const_cast<UInt8*>(rgba));
    for (const Case& c : cases)
    {
        UInt8 out[16];
        std::memset(out, 0xEE, sizeof(out));
        ImageReference destination(1, 1, 16, c.format, out);
        destination.BlitImage(source);
        for (size_t i = 0; i < c.bytes.size(); ++i)
            EXPECT_EQ(c.bytes[i], out[i]) << "format " << c.format << " byte " << i;
        // The byte after the pixel shows that a format of 1, 2 or 3 bytes is not written as a
        // wider unit.
        EXPECT_EQ(0xEE, out[c.bytes.size()]) << "format " << c.format;
    }
}

TEST(ImageReference, CopyBlitTakesTheOverlappingArea)
{
    std::vector<UInt8> source = MakeTestPixelsRGBA(3, 2, 1);
    // Six bytes of pixels and three of padding per row. The blit covers 2 x 2, the smaller side on
    // each axis, so the third row, the padding and the source's third column take no part.
    std::vector<UInt8> destination(3 * 9, 0xEE); // 2 x 3 RGB24, rows 9 bytes apart
    ImageReference to(2, 3, 9, kTexFormatRGB24, destination.data());
    to.BlitImage(ImageReference(3, 2, 12, kTexFormatRGBA32, source.data()));
    for (int y = 0; y < 3; ++y)
        for (int b = 0; b < 9; ++b)
        {
            const int x = b / 3, c = b % 3;
            const int expected = (y < 2 && x < 2) ? source[(y * 3 + x) * 4 + c] : 0xEE;
            EXPECT_EQ(expected, destination[y * 9 + b]) << "row " << y << " byte " << b;
        }
}

// Reference nearest sampling: 16.16 steps of source / destination, half a step in.
int NearestIndex(int i, int source, int destination)
{
    // For 5 to 2 the step is 163840, that is 2.5, and half of it is 1.25: pixel 0 reads 1.25,
    // column 1, and pixel 1 reads 3.75, column 3. 64-bit arithmetic keeps the shifted side and the
    // product from overflowing.
    const long long step = ((long long)source << 16) / destination;
    const long long index = (step / 2 + step * i) >> 16;
    return index < source ? int(index) : source - 1;
}

// Reference bilinear sampling position along one axis, in double precision.
double BilinearPosition(int i, int source, int destination)
{
    if (destination < source)
    {
        // Shrinking lines up the pixel areas: 8 to 4 gives 0.5, 2.5, 4.5 and 6.5.
        const double step = double(source) / destination;
        return step * 0.5 - 0.5 + step * i;
    }
    // Enlarging lines up the first and last pixels: 2 to 5 gives 0, 0.25, 0.5, 0.75 and 1. The
    // division is by at least 1, because destination exceeds a source of at least 1.
    if (destination > source)
        return double(source - 1) / (destination - 1) * i;
    return i;
}

// Mixes the four pixels around the sampling point in byte units, along x first and then along y,
// and leaves the result unrounded so that the caller can allow a tolerance.
double BilinearReference(const std::vector<UInt8>& src, int sw, int sh, int x, int y, int dw, int dh, int channel)
{
    const double px = BilinearPosition(x, sw, dw), py = BilinearPosition(y, sh, dh);
    const int x0 = int(std::floor(px)), y0 = int(std::floor(py));
    const double fx = px - x0, fy = py - y0;
    auto at = [&](int xx, int yy) {
        // At the last pixel of an enlarged or unchanged axis x0 + 1 can equal sw. Its weight is
        // zero or next to it there, but the read still has to stay inside the source, as it must
        // for images one row high.
        xx = xx < 0 ? 0 : (xx > sw - 1 ? sw - 1 : xx);
        yy = yy < 0 ? 0 : (yy > sh - 1 ? sh - 1 : yy);
        return double(src[(size_t(yy) * sw + xx) * 4 + channel]);
    };
    const double bottom = at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx;
    const double top = at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx;
    return bottom * (1 - fy) + top * fy;
}

struct ScaleCase
{
    int sw, sh, dw, dh;
};
// Both scaling tests run these. 4 x 6 to 6 x 4 enlarges one axis and shrinks the other, 17 to 4
// has a fractional step, 8 x 8 to 4 x 4 halves exactly, and sides that stay equal, 1 high or 7
// wide, take the unscaled rule.
const ScaleCase kScaleCases[] = {
    { 5, 1, 2, 1 }, { 2, 1, 5, 1 }, { 4, 6, 6, 4 }, { 17, 9, 4, 3 }, { 3, 3, 8, 11 }, { 8, 8, 4, 4 }, { 7, 5, 7, 2 },
};

TEST(ImageReference, NearestBlitMatchesFixedPointSampling)
{
    for (const ScaleCase& c : kScaleCases)
    {
        const std::vector<UInt8> src = MakeTestPixelsRGBA(c.sw, c.sh, 3);
        std::vector<UInt8> same(size_t(c.dw) * c.dh * 4), converted(size_t(c.dw) * c.dh * 4);
        ImageReference(c.dw, c.dh, c.dw * 4, kTexFormatRGBA32, same.data())
            .BlitImage(ImageReference(c.sw, c.sh, c.sw * 4, kTexFormatRGBA32, const_cast<UInt8*>(src.data())), ImageReference::kBlitNearest);
        ImageReference(c.dw, c.dh, c.dw * 4, kTexFormatBGRA32, converted.data())
            .BlitImage(ImageReference(c.sw, c.sh, c.sw * 4, kTexFormatRGBA32, const_cast<UInt8*>(src.data())), ImageReference::kBlitNearest);
        for (int y = 0; y < c.dh; ++y)
            for (int x = 0; x < c.dw; ++x)
            {
                const UInt8* expected = &src[(size_t(NearestIndex(y, c.sh, c.dh)) * c.sw + NearestIndex(x, c.sw, c.dw)) * 4];
                const UInt8* got = &same[(size_t(y) * c.dw + x) * 4];
                const UInt8* bgra = &converted[(size_t(y) * c.dw + x) * 4];
                for (int ch = 0; ch < 4; ++ch)
                    ASSERT_EQ(expected[ch], got[ch]) << c.sw << "x" << c.sh << "->" << c.dw << "x" << c.dh << " at " << x << "," << y;
                // Bytes 0 and 2 change places between RGBA32 and BGRA32; alpha stays last.
                ASSERT_EQ(expected[0], bgra[2]);
                ASSERT_EQ(expected[2], bgra[0]);
                ASSERT_EQ(expected[3], bgra[3]);
            }
    }
}

TEST(ImageReference, BilinearBlitMatchesIndependentSampling)
{
    for (const ScaleCase& c : kScaleCases)
    {
        const std::vector<UInt8> src = MakeTestPixelsRGBA(c.sw, c.sh, 5);
        const ImageReference source(c.sw, c.sh, c.sw * 4, kTexFormatRGBA32, const_cast<UInt8*>(src.data()));
        // The same layout (filtered byte by byte) and a converting one (ARGB32 through 16-bit channels).
        std::vector<UInt8> same(size_t(c.dw) * c.dh * 4), argb(size_t(c.dw) * c.dh * 4);
        ImageReference(c.dw, c.dh, c.dw * 4, kTexFormatRGBA32, same.data()).BlitImage(source, ImageReference::kBlitBilinear);
        ImageReference(c.dw, c.dh, c.dw * 4, kTexFormatARGB32, argb.data()).BlitImage(source, ImageReference::kBlitBilinear);
        for (int y = 0; y < c.dh; ++y)
            for (int x = 0; x < c.dw; ++x)
                for (int ch = 0; ch < 4; ++ch)
                {
                    const double expected = BilinearReference(src, c.sw, c.sh, x, y, c.dw, c.dh, ch);
                    const size_t at = (size_t(y) * c.dw + x) * 4;
                    // Weights carry 8 fractional bits: within one step of the exact value.
                    ASSERT_NEAR(expected, same[at + ch], 1.0) << c.sw << "x" << c.sh << "->" << c.dw << "x" << c.dh << " at " << x << "," << y << " ch " << ch;
                    // ARGB32 stores source channel ch one byte later, with alpha going round to
                    // byte 0: red 0 to 1, alpha 3 to (3 + 1) % 4 = 0.
                    ASSERT_NEAR(expected, argb[at + (ch + 1) % 4], 1.0) << "converted, at " << x << "," << y << " ch " << ch;
                }
    }
}

// Halving both sides puts every bilinear sample halfway between two pixels on each axis: each
// byte is the rounded mean of its 2x2 block, and the padding past each row is left alone.
TEST(ImageReference, BilinearHalvingGivesTheRoundedMeanOfEachBlock)
{
    struct HalvingCase
    {
        int format, bytes, sw, sh;
    };
    const HalvingCase cases[] = {
        { kTexFormatAlpha8, 1, 8, 8 }, { kTexFormatRGB24, 3, 10, 6 }, { kTexFormatRGBA32, 4, 2, 2 },
        { kTexFormatRGBA32, 4, 16, 4 }, { kTexFormatARGB32, 4, 6, 14 },
    };
    // Source padding holds random bytes that would alter the means if they were read, and rows
    // such as 8 + 3 = 11 bytes are not multiples of 4.
    const int kPadding = 3;
    for (const HalvingCase& c : cases)
    {
        // Sides have to be even, or the step would not be exactly 2.
        const int dw = c.sw / 2, dh = c.sh / 2;
        const int sourceRow = c.sw * c.bytes + kPadding, destinationRow = dw * c.bytes + kPadding;
        std::vector<UInt8> src(size_t(sourceRow) * c.sh), dst(size_t(destinationRow) * dh, 0xA5);
        UInt32 state = 12345u + UInt32(c.format * 31 + c.sw);
        for (UInt8& b : src)
        {
            state = state * 1664525u + 1013904223u;
            b = UInt8(state >> 24);
        }
        ImageReference(dw, dh, destinationRow, c.format, dst.data())
            .BlitImage(ImageReference(c.sw, c.sh, sourceRow, c.format, src.data()), ImageReference::kBlitBilinear);
        for (int y = 0; y < dh; ++y)
        {
            for (int x = 0; x < dw; ++x)
                for (int b = 0; b < c.bytes; ++b)
                {
                    auto at = [&](int xx, int yy) { return unsigned(src[size_t(yy) * sourceRow + size_t(xx) * c.bytes + b]); };
                    const unsigned sum = at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1);
                    // Half of the divisor is added before the shift to round to nearest, halves
                    // upward: 1, 2, 2, 2 sum to 7 and (7 + 2) >> 2 is 2. Equality is exact because
                    // both weights are one half, which 8 fractional bits represent without error.
                    ASSERT_EQ((sum + 2) >> 2, dst[size_t(y) * destinationRow + size_t(x) * c.bytes + b])
                        << "format " << c.format << ", " << c.sw << "x" << c.sh << " at " << x << "," << y << " byte " << b;
                }
            for (int p = 0; p < kPadding; ++p)
                ASSERT_EQ(0xA5, dst[size_t(y) * destinationRow + size_t(dw) * c.bytes + p]) << "padding of row " << y;
        }
    }
}

// With equal sizes each destination pixel falls on one source pixel, so all three modes must give
// the same bytes with no tolerance.
TEST(ImageReference, ResamplingModesCopyAtEqualSizes)
{
    const std::vector<UInt8> src = MakeTestPixelsRGBA(5, 3, 9);
    for (int mode = 0; mode < 3; ++mode)
    {
        std::vector<UInt8> out(src.size());
        ImageReference(5, 3, 20, kTexFormatRGBA32, out.data())
            .BlitImage(ImageReference(5, 3, 20, kTexFormatRGBA32, const_cast<UInt8*>(src.data())), ImageReference::BlitMode(mode));
        EXPECT_EQ(src, out) << mode;
    }
}

TEST(ImageReference, FlipImageYSwapsRowsAndKeepsPadding)
{
    // Three RGB24 rows of 2 pixels, 8 bytes apart (2 bytes of padding each).
    UInt8 memory[24];
    for (int i = 0; i < 24; ++i)
        memory[i] = UInt8(i);
    ImageReference image(2, 3, 8, kTexFormatRGB24, memory);
    image.FlipImageY();
    // Rows 0 and 2 trade their 6 pixel bytes and row 1 stays. Bytes 6, 7 and 22, 23 are padding
    // and do not move with the rows.
    const UInt8 expected[24] = { 16, 17, 18, 19, 20, 21, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 22, 23 };
    EXPECT_EQ(0, std::memcmp(expected, memory, 24));
}

TEST(ImageReference, ClearImageWritesTheChannelsOfItsMode)
{
    struct Case
    {
        int format;
        ImageReference::ClearMode mode;
        std::vector<UInt8> before, after;
    };
    const PackedColor32 colour(0x10, 0x20, 0x30, 0x40);
    // kClearColor leaves alpha and kClearAlpha leaves the colours. Where a format has none of the
    // channels asked for, as Alpha8 with kClearColor, nothing changes. For ARGB4444 the old word
    // 0xF000 becomes 0xF123, stored as 0x23, 0xF1.
    const Case cases[] = {
        { kTexFormatRGBA32, ImageReference::kClearAll, { 1, 2, 3, 4 }, { 0x10, 0x20, 0x30, 0x40 } },
        { kTexFormatRGBA32, ImageReference::kClearColor, { 1, 2, 3, 4 }, { 0x10, 0x20, 0x30, 4 } },
        { kTexFormatARGB32, ImageReference::kClearAlpha, { 1, 2, 3, 4 }, { 0x40, 2, 3, 4 } },
        { kTexFormatAlpha8, ImageReference::kClearColor, { 9 }, { 9 } },
        { kTexFormatRGB24, ImageReference::kClearAlpha, { 1, 2, 3 }, { 1, 2, 3 } },
        { kTexFormatRGB24, ImageReference::kClearAll, { 1, 2, 3 }, { 0x10, 0x20, 0x30 } },
        // 4-bit channels 1, 2, 3, 4 of 0x11, 0x22, 0x33, 0x44; alpha kept from the old word 0xF000.
        { kTexFormatARGB4444, ImageReference::kClearColor, { 0x00, 0xF0 }, { 0x23, 0xF1 } },
    };
    // Multiples of 0x11 are the bytes that 4-bit channels hold exactly, so the expected word does
    // not depend on rounding.
    const PackedColor32 nibbles(0x11, 0x22, 0x33, 0x44);
    for (const Case& c : cases)
    {
        const int bpp = int(c.before.size());
        std::vector<UInt8> memory;
        for (int i = 0; i < 3; ++i)
            memory.insert(memory.end(), c.before.begin(), c.before.end());
        ImageReference image(3, 1, 3 * bpp, c.format, memory.data());
        image.ClearImage(c.format == kTexFormatARGB4444 ? nibbles : colour, c.mode);
        for (int i = 0; i < 3 * bpp; ++i)
            EXPECT_EQ(c.after[i % bpp], memory[i]) << "format " << c.format << " mode " << c.mode << " byte " << i;
    }
}

// Blits between random sizes, formats, row paddings and modes write only the pixels of the
// destination rows: every padding byte and the bytes around the buffer keep their value.
TEST(ImageReference, BlitsOfRandomShapesStayInsideTheDestinationRows)
{
    const int formats[] = { kTexFormatAlpha8, kTexFormatARGB4444, kTexFormatRGB24, kTexFormatRGBA32, kTexFormatARGB32,
                            kTexFormatARGBFloat, kTexFormatRGB565, kTexFormatBGR24, kTexFormatRGBA4444, kTexFormatBGRA32 };
    // The fixed start makes each run draw the same 300 trials, so a trial number in a failure
    // names the same shapes again. The draws depend on order: adding or moving a call to next
    // changes those after it.
    UInt32 state = 12345;
    auto next = [&state](int n) {
        state = state * 1664525u + 1013904223u;
        return int((state >> 8) % UInt32(n));
    };
    for (int trial = 0; trial < 300; ++trial)
    {
        const int sf = formats[next(10)], df = formats[next(10)];
        const int sw = 1 + next(37), sh = 1 + next(23), dw = 1 + next(37), dh = 1 + next(23);
        // Zero to four padding bytes per row, so rows of 2, 4 or 16 byte pixels may start at
        // unaligned offsets.
        const int sRow = sw * GetBytesFromTextureFormat(sf) + next(5), dRow = dw * GetBytesFromTextureFormat(df) + next(5);
        const int mode = next(3);
        std::vector<UInt8> src(size_t(sRow) * sh);
        // For ARGBFloat these bytes may form huge values or NaN; the blit must still keep to its
        // rows.
        for (UInt8& b : src)
            b = UInt8(next(256));
        const int guard = 8;
        std::vector<UInt8> dst(size_t(dRow) * dh + 2 * guard, 0xA5);
        ImageReference(dw, dh, dRow, df, dst.data() + guard)
            .BlitImage(ImageReference(sw, sh, sRow, sf, src.data()), ImageReference::BlitMode(mode));
        const int pixelBytes = dw * GetBytesFromTextureFormat(df);
        for (size_t i = 0; i < dst.size(); ++i)
        {
            const long long at = (long long)i - guard;
            // The sign test is needed, since a negative remainder would also be below pixelBytes
            // and the front guard would pass for pixels.
            const bool inside = at >= 0 && at < (long long)dRow * dh && at % dRow < pixelBytes;
            if (!inside)
            {
                ASSERT_EQ(0xA5, dst[i]) << "trial " << trial << ": " << sw << "x" << sh << " format " << sf << " -> " << dw
                                        << "x" << dh << " format " << df << " mode " << mode << " byte " << at;
            }
        }
    }
}
}

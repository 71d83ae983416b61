/*
 * Checks the steps that prepare a texture before upload: whether to decompress, how many levels to
 * skip or halve away, how source pointers walk the mip chain, and how pixels are decoded or
 * converted. The fixture cases steer those decisions through the global graphics caps and read the
 * reduction messages back through a console callback, so SetUp and TearDown must bracket every
 * change. The decoding and conversion cases pass everything as arguments and need neither.
 */
#include <gtest/gtest.h>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureUploadUtils.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"

namespace
{
// The callback lambda captures nothing, so the lines it receives have to land in a variable with
// static storage. SetUp empties it, and a case that checks several reductions clears it in
// between.
std::vector<std::string> s_Printed;

class TextureUploadTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The cases write straight into the global caps; this copy lets TearDown undo whatever
        // they changed, so their order doesn't matter.
        saved = gGraphicsCaps;
        // The expected messages contain "used mem=0", so both byte counts start at zero.
        device.GetFrameStats().screenBytes = 0;
        device.GetFrameStats().renderTextureBytes = 0;
        s_Printed.clear();
        SetConsoleOutputCallback([](int, const char* format, va_list args) {
            // vsnprintf cuts a longer message at 255 characters plus the terminator; the messages
            // compared below are far shorter.
            char line[256];
            std::vsnprintf(line, sizeof(line), format, args);
            s_Printed.push_back(line);
        });
    }
    void TearDown() override
    {
        // The callback goes first, so output after the test no longer piles up in s_Printed.
        SetConsoleOutputCallback(nullptr);
        gGraphicsCaps = saved;
    }
    GraphicsCaps saved;
    RecordingGfxDevice device;
    // Declared after device because it takes its address; members are destroyed in reverse order,
    // so the scope ends while the device still exists.
    ScopedGfxDevice scope{ &device };
};

TEST_F(TextureUploadTest, CompressedUploadDecisions)
{
    // One row holds the inputs, the two expected flags and usageOut, the value expected in usage
    // after the call.
    struct Case { int format; int usage; int colorSpace; bool s3tc; int units; bool threeUnit; bool compressed, decompress; int usageOut; };
    // The flags are independent: DXT5 with S3TC is compressed and uploaded as it is, while formats
    // 30, 36, 38 and 40 expect decompress without compressed. Colour space 2 forces decompression
    // even where S3TC exists.
    const Case cases[] = {
        { kTexFormatDXT5, 0, 0, false, 4, true, true, true, 0 },
        { kTexFormatDXT5, 0, 0, true, 4, true, true, false, 0 },
        { kTexFormatDXT5, 0, 2, true, 4, true, true, true, 0 },
        { kTexFormatDXT1, 2, 0, true, 4, true, true, false, 0 },     // RGBM decoded while rendering
        { kTexFormatDXT1, 2, 0, true, 2, true, true, true, 2 },      // too few units: CPU decode
        { kTexFormatDXT1, 1, 0, true, 4, false, true, false, 0 },
        { kTexFormatRGBA32, 0, 2, false, 4, true, false, false, 0 },
        { 30, 0, 0, true, 4, true, false, true, 0 }, { 36, 0, 0, true, 4, true, false, true, 0 },
        { 38, 0, 0, true, 4, true, false, true, 0 }, { 40, 0, 0, true, 4, true, false, true, 0 },
        { kTexFormatBGRA32, 0, 0, true, 4, true, false, false, 0 },
    };
    for (const Case& c : cases)
    {
        gGraphicsCaps.hasS3TCCompression = c.s3tc;
        gGraphicsCaps.maxTexUnits = c.units;
        gGraphicsCaps.threeUnitRenderPath = c.threeUnit;
        // The call changes its usage argument, so it gets a copy. DXT1 with usage 2 comes back as
        // 0 with four units but stays 2 with two, where the CPU still has the decoding to do.
        int usage = c.usage;
        bool compressed = false, decompress = false;
        DecideCompressedUpload(c.format, usage, c.colorSpace, compressed, decompress);
        EXPECT_EQ(compressed, c.compressed) << "format " << c.format;
        EXPECT_EQ(decompress, c.decompress) << "format " << c.format << " usage " << c.usage;
        EXPECT_EQ(usage, c.usageOut) << "format " << c.format;
    }
}

TEST_F(TextureUploadTest, CompressedSkipsStopAtFourPixelLevels)
{
    gGraphicsCaps.maxTextureSize = 4096;
    gGraphicsCaps.videoMemoryMB = 256;
    std::vector<UInt8> data(64);
    const UInt8* p = data.data();
    int width = 8, height = 8;
    TextureFitResult fit;
    // Two skips are asked for but only one is taken: 8 x 8 becomes 4 x 4, and a compressed level
    // isn't skipped below four pixels. The result is false because skipping doesn't count as a
    // reduction; p, width and height move to the level reached.
    EXPECT_FALSE(FitTextureToMemory(2, kTexFormatDXT1, kTexFormatDXT1, 4, true, p, width, height, fit));
    EXPECT_EQ(fit.firstLevel, 1);
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 4);
    EXPECT_EQ(p, data.data() + 32);   // 8 x 8 DXT1 level: 4 blocks of 8 bytes
    // More skips than levels step only over the levels that exist.
    p = data.data();
    width = height = 8;
    FitTextureToMemory(9, kTexFormatRGBA32, kTexFormatRGBA32, 2, false, p, width, height, fit);
    // With two levels the last index is 1, so nine skips end there and 8 is halved once.
    EXPECT_EQ(fit.firstLevel, 1);
    EXPECT_EQ(width, 4);
}

TEST_F(TextureUploadTest, ReductionLogsEachHalvingAndStopsAtFourByFour)
{
    gGraphicsCaps.maxTextureSize = 4096;
    gGraphicsCaps.videoMemoryMB = 1;   // allowed = 1024 * 0.4 = 409 KB
    // Every call in this case asks for zero skips, so there is no level to step over and p can
    // stay null.
    const UInt8* p = nullptr;
    int width = 1024, height = 1024;
    TextureFitResult fit;
    // Alpha8 is exempt from the budget: 1 MB at 1024 x 1024 is not reduced.
    EXPECT_FALSE(FitTextureToMemory(0, kTexFormatAlpha8, kTexFormatAlpha8, 1, false, p, width, height, fit));
    EXPECT_TRUE(s_Printed.empty());
    // ... only for the size limit.
    gGraphicsCaps.maxTextureSize = 512;
    EXPECT_TRUE(FitTextureToMemory(0, kTexFormatAlpha8, kTexFormatAlpha8, 1, false, p, width, height, fit));
    EXPECT_EQ(fit.targetWidth, 512);
    // An ASSERT, because indexing s_Printed below would be out of range if nothing had been
    // printed.
    ASSERT_EQ(s_Printed.size(), 1u);
    EXPECT_EQ(s_Printed[0], "Texture2D 1024x1024 won't fit, reducing size (needed mem=1024 used mem=0 allowedmem=409)\n");

    // RGBA32 1024 x 1024: 4096 KB, 1024, 256 (fits 409).
    s_Printed.clear();
    gGraphicsCaps.maxTextureSize = 4096;
    width = height = 1024;
    EXPECT_TRUE(FitTextureToMemory(0, kTexFormatRGBA32, kTexFormatRGBA32, 1, false, p, width, height, fit));
    // 1024 x 1024 x 4 bytes is 4096 KB and 512 x 512 is 1024 KB, both above 409; 256 x 256 is 256
    // KB and stays. Each message names the size before its halving, so the second one says
    // 512x512.
    EXPECT_EQ(fit.targetWidth, 256);
    ASSERT_EQ(s_Printed.size(), 2u);
    EXPECT_EQ(s_Printed[1], "Texture2D 512x512 won't fit, reducing size (needed mem=1024 used mem=0 allowedmem=409)\n");

    // A limit nothing fits in stops at 4 x 4.
    s_Printed.clear();
    gGraphicsCaps.maxTextureSize = 2;
    width = height = 64;
    FitTextureToMemory(0, kTexFormatRGBA32, kTexFormatRGBA32, 1, false, p, width, height, fit);
    EXPECT_EQ(fit.targetWidth, 4);
    EXPECT_EQ(fit.targetHeight, 4);
    EXPECT_EQ(s_Printed.size(), 4u);   // 64, 32, 16, 8
}

TEST_F(TextureUploadTest, AdvanceMipLevelHalvesEverySideDownToOne)
{
    std::vector<UInt8> data(64);
    const UInt8* p = data.data();
    int w = 4, h = 1, tw = 2, th = 1;
    // The pointer moves by the size of the level being left, 4 x 1 x 4 = 16 bytes, so it must be
    // computed before the sides are halved. Source and target sizes shrink separately, and a side
    // of 1 stays 1.
    AdvanceMipLevel(kTexFormatRGBA32, p, w, h, tw, th);
    EXPECT_EQ(p, data.data() + 16);
    EXPECT_EQ(w, 2); EXPECT_EQ(h, 1); EXPECT_EQ(tw, 1); EXPECT_EQ(th, 1);
}
}

namespace
{
TEST(DecompressTextureLevel, NarrowLevelsReportTheRowsAsWrittenAndRefusedFormatsGiveZeros)
{
    // One DXT1 block: colour 0 pure red (0xF800), colour 1 black, every index 0.
    const UInt8 block[8] = { 0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0 };
    // Room for one 4 x 4 block of RGBA32, filled with 0xAB so that bytes never written don't pass
    // for zeros.
    TextureUploadBuffer buffer(64, 0xAB);
    int rowBytes = 0;
    // A 2 x 2 level still takes a whole DXT1 block, so four pixels per row are decoded. A caller
    // must step by rowBytes; stepping by width x 4 = 8 would land inside the first row.
    const UInt8* pixels = DecompressTextureLevel(2, 2, kTexFormatDXT1, block, buffer, rowBytes, 0);
    EXPECT_EQ(rowBytes, 16);   // 4 pixels written per row, not 2
    EXPECT_EQ(pixels[rowBytes + 0], 255);   // second row starts at red
    EXPECT_EQ(pixels[rowBytes + 1], 0);
    EXPECT_EQ(pixels[rowBytes + 3], 255);

    // The block would decode to red, so 64 zero bytes show that nothing of it was used for format
    // 34.
    const UInt8* refused = DecompressTextureLevel(4, 4, 34, block, buffer, rowBytes, 0);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(refused[i], 0) << i;
}
}

namespace
{
TEST(ConvertTextureLevel, ConvertsOnlyForRGBMOrColourSpaceTwo)
{
    UInt8 rgb[2 * 3] = { 10, 20, 30, 40, 50, 60 };
    UInt8 out[2 * 4] = {};
    ImageReference source(2, 1, 6, kTexFormatRGB24, rgb);
    ImageReference destination(2, 1, 8, kTexFormatRGBA32, out);
    TextureUploadBuffer buffer;
    // With usage 0 and colour space 0 the call returns false and leaves the destination untouched,
    // so the caller has to go on using the source pixels.
    EXPECT_FALSE(ConvertTextureLevel(source, destination, kTexFormatRGBA32, 0, 0, buffer));
    EXPECT_EQ(out[0], 0);
    EXPECT_TRUE(ConvertTextureLevel(source, destination, kTexFormatRGBA32, 0, 2, buffer));
    // Colours pass through unchanged, and the alpha that RGB24 lacks is filled with 255.
    const UInt8 expected[8] = { 10, 20, 30, 255, 40, 50, 60, 255 };
    EXPECT_EQ(std::vector<UInt8>(out, out + 8), std::vector<UInt8>(expected, expected + 8));

    // RGBM through the RGBA32 buffer into RGB24: colour x alpha x 8 / 510 (alpha 51: x 0.8).
    UInt8 rgbm[4] = { 100, 200, 250, 51 };
    UInt8 out24[3] = {};
    ImageReference rgbmSource(1, 1, 4, kTexFormatRGBA32, rgbm);
    ImageReference rgbDestination(1, 1, 3, kTexFormatRGB24, out24);
    // Usage 2 is enough by itself, with colour space 0. For the middle channel 200 x 51 x 8 / 510
    // = 160; the tolerance of 1 leaves room for rounding.
    EXPECT_TRUE(ConvertTextureLevel(rgbmSource, rgbDestination, kTexFormatRGB24, 2, 0, buffer));
    EXPECT_NEAR(out24[0], 80, 1);
    EXPECT_NEAR(out24[1], 160, 1);
    EXPECT_NEAR(out24[2], 200, 1);
}
}

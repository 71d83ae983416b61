// JPEG and PNG loading into textures (against reference decodes of fixtures made with the
// libraries), the placeholder, compression on load, PNG encoding and files, and damaged files.
#include <unistd.h>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <png.h>
#include "Runtime/Graphics/ImageCodecs.h"
#include "Tests/Graphics/ImageCodecFixtures.h"
#include "Tests/Graphics/TextureTestSupport.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"

// libFuzzer's entry point, declared here so that the damaged-file test can call it as an ordinary
// function. It needs C linkage to match the name libFuzzer links against.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
// Gives each test its own small ARGB32 texture to load into, plus helpers that compare the result
// in file order. GoogleTest builds a new object per test, so format changes made to the texture do
// not carry over.
class ImageCodecTest : public TextureTest
{
protected:
    ImageCodecTest()
    {
        // Set for each test, because the compression test switches it off partway through.
        gGraphicsCaps.hasS3TCCompression = true;
        texture = NewTexture<Texture2D>();
        texture->InitTexture(4, 4, kTexFormatARGB32, 0, 1);
    }
    ~ImageCodecTest() override { DestroySingleObject(texture); }

    // Loads into the shared texture, whose current format also matters: the compression test sets
    // a DXT format first and then passes mode 1 or 2.
    bool Load(const std::vector<uint8_t>& bytes, int mode = 0)
    {
        return LoadMemoryBufferIntoTexture(*texture, bytes.data(), bytes.size(), mode, false);
    }
    // Pixel (x, y) of the image as a file lists it (top row first) from the texture.
    const UInt8* FilePixel(int x, int y) const
    {
        // Works only for uncompressed formats, where a pixel has its own bytes; the DXT test
        // decodes the blocks instead. Memory holds the bottom row first, so in a 19 x 13 RGB24
        // texture file pixel (0, 0) starts at (12 * 19 + 0) * 3 = 684.
        const int bpp = GetBytesFromTextureFormat(texture->GetTextureFormat());
        return texture->GetRawImageData() + (size_t(texture->GetDataHeight() - 1 - y) * texture->GetDataWidth() + x) * bpp;
    }
    // ASSERT macros need a void function and leave only this helper, so the calling test continues
    // after a failure here.
    void ExpectPlaceholder()
    {
        // Format and size are settled first, since the loop below walks 8 * 8 * 3 bytes without
        // further checks.
        ASSERT_EQ(kTexFormatRGB24, texture->GetTextureFormat());
        ASSERT_EQ(8, texture->GetDataWidth());
        ASSERT_EQ(8, texture->GetDataHeight());
        // Bottom row first: a red question mark on white.
        const char* rows[8] = { "...##...", "...##...", "........", "...##...",
                                "....##..", ".##..##.", ".##..##.", "..####.." };
        const UInt8* p = texture->GetRawImageData();
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x, p += 3)
            {
                // Red stays 255 in both colours, so green and blue alone tell the mark from the
                // background.
                const UInt8 gb = rows[y][x] == '#' ? 0 : 255;
                EXPECT_TRUE(p[0] == 255 && p[1] == gb && p[2] == gb) << x << ", " << y;
            }
    }

    // Owned by the fixture: made in the constructor and destroyed in the destructor.
    Texture2D* texture;
};

// Makes an 8-bit fixture for RGB or RGBA only: a colour type other than RGB gets four channels of
// samples.
PNGFixture RGBFixture(int width, int height, int colorType)
{
    PNGFixture f;
    f.width = width;
    f.height = height;
    f.colorType = colorType;
    f.samples = MakePattern(width, height, colorType == PNG_COLOR_TYPE_RGB ? 3 : 4, 1);
    return f;
}

// Packs values (each below 2^depth) into rows of the depth.
std::vector<uint8_t> PackSamples(const std::vector<int>& values, int width, int height, int depth)
{
    // Rounds up as WritePNG does, so the rows line up with the offsets it computes.
    const int rowBytes = (width * depth + 7) / 8;
    std::vector<uint8_t> out(size_t(rowBytes) * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const int bit = x * depth;
            // PNG puts the leftmost pixel in the highest bits. At depth 2, x = 1 gives bit 2 and a
            // shift of 8 - 2 - 2 = 4, so value 3 is stored as 0x30. Depths that divide 8 keep a
            // sample within one byte.
            out[y * rowBytes + bit / 8] |= uint8_t(values[y * width + x] << (8 - depth - bit % 8));
        }
    return out;
}

// Covers palette, low-depth grey, 16-bit, grey with alpha, interlaced and plain RGBA input. The
// palette image must stay first, because the transparency test takes element 0.
std::vector<PNGFixture> PNGFixtures()
{
    std::vector<PNGFixture> all;
    PNGFixture palette;
    palette.width = 5;
    palette.height = 3;
    palette.colorType = PNG_COLOR_TYPE_PALETTE;
    palette.palette = { 255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30 };
    // One alpha fewer than there are palette entries, which leaves the last entry to the PNG rule
    // that missing alphas are opaque.
    palette.transparency = { 0, 128, 255 };
    std::vector<int> indices;
    // The count runs on across rows: the first row is 0, 1, 2, 3, 0 and the second starts at 1.
    for (int i = 0; i < 15; ++i)
        indices.push_back(i % 4);
    palette.samples = PackSamples(indices, 5, 3, 8);
    all.push_back(palette);
    for (int depth : { 1, 2, 4 })
    {
        PNGFixture grey;
        // Seven pixels leave spare bits in the last byte of a row at each of these depths, so a
        // reader that ignores row padding goes wrong from the second row on.
        grey.width = 7;
        grey.height = 3;
        grey.colorType = PNG_COLOR_TYPE_GRAY;
        grey.bitDepth = depth;
        std::vector<int> values;
        // The i / 7 term adds the row number, and the modulo keeps values inside the depth. At
        // depth 4 the first row is 0, 5, 10, 15, 4, 9, 14.
        for (int i = 0; i < 21; ++i)
            values.push_back((i * 5 + i / 7) % (1 << depth));
        grey.samples = PackSamples(values, 7, 3, depth);
        all.push_back(grey);
    }
    // The helper returns 8-bit samples, so raising the depth means doubling them too: 6 * 4 * 4 =
    // 96 bytes become 192, matching the 48-byte rows WritePNG steps by.
    PNGFixture deep = RGBFixture(6, 4, PNG_COLOR_TYPE_RGB_ALPHA);
    deep.bitDepth = 16;
    std::vector<uint8_t> wide;
    for (uint8_t v : deep.samples)
    {
        wide.push_back(v);
        wide.push_back(v); // v x 257: the high byte and the 8-bit scaling agree
    }
    deep.samples = wide;
    all.push_back(deep);
    PNGFixture greyAlpha;
    greyAlpha.width = 4;
    greyAlpha.height = 5;
    greyAlpha.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
    greyAlpha.samples = MakePattern(4, 5, 2, 3);
    all.push_back(greyAlpha);
    // Neither side is a multiple of 8, so the Adam7 grid is cut off at the right and bottom edges.
    PNGFixture interlaced = RGBFixture(13, 11, PNG_COLOR_TYPE_RGB);
    interlaced.interlaced = true;
    all.push_back(interlaced);
    all.push_back(RGBFixture(9, 2, PNG_COLOR_TYPE_RGB_ALPHA));
    return all;
}
}

TEST_F(ImageCodecTest, NeitherJPEGNorPNGAndCMYKJPEGGiveThePlaceholderAndTrue)
{
    const std::vector<uint8_t> text = { 'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e' };
    EXPECT_TRUE(Load(text));
    ExpectPlaceholder();
    // Back to another size and format, so that the next check cannot pass on the placeholder left
    // by the first load.
    texture->InitTexture(4, 4, kTexFormatARGB32, 0, 1);
    // A well-formed file: four components make WriteJPEG write CMYK, so it is the colour space
    // that leads to the placeholder.
    EXPECT_TRUE(Load(WriteJPEG(8, 8, 4, MakePattern(8, 8, 4, 2))));
    ExpectPlaceholder();
    // Null data with size 0 also counts as a successful load.
    EXPECT_TRUE(LoadMemoryBufferIntoTexture(*texture, nullptr, 0, 0, false));
    ExpectPlaceholder();
}

TEST_F(ImageCodecTest, PNGFixturesGiveTheSimplifiedReadersPixelsAsARGBLastRowFirst)
{
    for (const PNGFixture& f : PNGFixtures())
    {
        SCOPED_TRACE(testing::Message() << "colour type " << f.colorType << ", depth " << f.bitDepth
                                        << (f.interlaced ? ", interlaced" : ""));
        const std::vector<uint8_t> file = WritePNG(f);
        int w = 0, h = 0;
        // Replacing the 16-bit values by f.samples[i * 2] relies on that fixture being RGBA, so
        // that its samples and the reader's output have the same channels in the same order.
        std::vector<uint8_t> expected = ReadPNGSimplified(file, &w, &h);
        // The simplified reader takes 16-bit samples for linear light; the loader keeps their high bytes.
        if (f.bitDepth == 16)
            for (size_t i = 0; i < expected.size(); ++i)
                expected[i] = f.samples[i * 2];
        // An empty result means the reference decode failed, and the loops below would then have
        // nothing to compare with.
        ASSERT_FALSE(expected.empty());
        ASSERT_TRUE(Load(file));
        ASSERT_EQ(kTexFormatARGB32, texture->GetTextureFormat());
        ASSERT_EQ(w, texture->GetDataWidth());
        ASSERT_EQ(h, texture->GetDataHeight());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const uint8_t* e = &expected[(size_t(y) * w + x) * 4];
                const UInt8* a = FilePixel(x, y);
                // The texture stores A, R, G, B and the reference R, G, B, A, hence the shifted
                // indices. Grey images compare too, since the reader expands them to equal red,
                // green and blue.
                ASSERT_TRUE(a[0] == e[3] && a[1] == e[0] && a[2] == e[1] && a[3] == e[2])
                    << x << ", " << y << ": " << int(a[0]) << " " << int(a[1]) << " " << int(a[2]) << " " << int(a[3]);
            }
    }
}

TEST_F(ImageCodecTest, PaletteWithTransparencyKeepsItsAlphaAndGammaChunkIsCorrected)
{
    PNGFixture palette = PNGFixtures()[0];
    ASSERT_TRUE(Load(WritePNG(palette)));
    // Indices 0, 1, 2, 3 repeat along the rows: alpha 0, 128, 255, and 255 for the entry past tRNS.
    EXPECT_EQ(0, FilePixel(0, 0)[0]);
    // Pixel x of the first row has palette index x here, and byte 0 of an ARGB32 pixel is its
    // alpha.
    EXPECT_EQ(128, FilePixel(1, 0)[0]);
    EXPECT_EQ(255, FilePixel(2, 0)[0]);
    EXPECT_EQ(255, FilePixel(3, 0)[0]);
    EXPECT_EQ(255, FilePixel(1, 0)[2]); // green entry

    // File gamma 1.0 on screen gamma 2.0: v becomes 255 x sqrt(v / 255).
    PNGFixture gamma = RGBFixture(8, 2, PNG_COLOR_TYPE_RGB);
    // A value above 0 makes WritePNG add the gAMA chunk; the other fixtures are written without
    // one.
    gamma.gamma = 1.0;
    ASSERT_TRUE(Load(WritePNG(gamma)));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x)
            for (int c = 0; c < 3; ++c)
            {
                // Index 1 + c below skips the alpha byte. The first sample is 31, so its expected
                // value is 255 * sqrt(31 / 255), about 88.9, and the tolerance of 1 allows for
                // rounding.
                const double v = gamma.samples[(y * 8 + x) * 3 + c];
                EXPECT_NEAR(255.0 * std::sqrt(v / 255.0), FilePixel(x, y)[1 + c], 1.0) << x << ", " << y;
            }
}

TEST_F(ImageCodecTest, JPEGColourAndGreyGiveAPlainDecodeAsRGB24LastRowFirst)
{
    for (int components : { 3, 1 })
    {
        SCOPED_TRACE(components);
        // 19 x 13 does not fill whole 8 x 8 blocks, so the decoder has to drop the padding at the
        // right and bottom edges.
        const std::vector<uint8_t> file = WriteJPEG(19, 13, components, MakePattern(19, 13, components, 4));
        int w = 0, h = 0, n = 0;
        const std::vector<uint8_t> expected = ReadJPEGPlain(file, &w, &h, &n);
        ASSERT_TRUE(Load(file));
        ASSERT_EQ(kTexFormatRGB24, texture->GetTextureFormat());
        ASSERT_EQ(19, texture->GetDataWidth());
        ASSERT_EQ(13, texture->GetDataHeight());
        // A grey file has n = 1, so its single value is expected in all three texture channels.
        // The comparison is exact, which holds only while the loader decodes with the same
        // settings as the plain decode.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(expected[(size_t(y) * w + x) * n + (n == 3 ? c : 0)], FilePixel(x, y)[c]) << x << ", " << y;
    }
}

TEST_F(ImageCodecTest, TruncatedJPEGDecodesWhatItHolds)
{
    // The image is tall so that the cut falls well below the rows compared. libjpeg halves colour
    // resolution by default, so a band of blocks covers 16 rows and there are 128 / 16 = 8 bands.
    const std::vector<uint8_t> file = WriteJPEG(32, 128, 3, MakePattern(32, 128, 3, 5));
    int w = 0, h = 0, n = 0;
    const std::vector<uint8_t> expected = ReadJPEGPlain(file, &w, &h, &n);
    // Keeps the first 70 percent of the bytes, which removes the end marker as well as the last
    // image data.
    const std::vector<uint8_t> truncated(file.begin(), file.begin() + file.size() * 7 / 10);
    ASSERT_TRUE(Load(truncated));
    ASSERT_EQ(kTexFormatRGB24, texture->GetTextureFormat());
    ASSERT_EQ(32, texture->GetDataWidth());
    ASSERT_EQ(128, texture->GetDataHeight());
    // The first bands of blocks are whole in the file.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(0, std::memcmp(&expected[(size_t(y) * 32 + x) * 3], FilePixel(x, y), 3)) << x << ", " << y;
}

TEST_F(ImageCodecTest, CompressionOnLoadAndDevicesWithoutIt)
{
    // Greyscale JPEG into DXT1: opaque, close to the picture.
    std::vector<uint8_t> ramp(16 * 8);
    // A gentle ramp suits block compression, and its largest value, 15 * 12 + 7 * 6 = 222, fits a
    // byte without wrapping.
    for (int i = 0; i < 16 * 8; ++i)
        ramp[i] = uint8_t((i % 16) * 12 + (i / 16) * 6);
    const std::vector<uint8_t> grey = WriteJPEG(16, 8, 1, ramp);
    int w = 0, h = 0, n = 0;
    const std::vector<uint8_t> expected = ReadJPEGPlain(grey, &w, &h, &n);
    // The format set here, together with the mode, asks for DXT1; the 4 x 4 size is replaced by
    // that of the image.
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatDXT1, 0, 1));
    ASSERT_TRUE(Load(grey, 2));
    ASSERT_EQ(kTexFormatDXT1, texture->GetTextureFormat());
    ASSERT_EQ(16, texture->GetDataWidth());
    std::vector<UInt32> decoded(16 * 8);
    // Blocks have no addressable pixels, so they are decoded to 32-bit pixels before comparing.
    ASSERT_TRUE(DecompressDXT(kTexFormatDXT1, 16, 8, texture->GetRawImageData(), 16, 8, decoded.data()));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
        {
            // The decoded rows are bottom first like the texture, so file row y is row 7 - y.
            const UInt8* p = reinterpret_cast<const UInt8*>(&decoded[(7 - y) * 16 + x]);
            EXPECT_EQ(255, p[3]);
            // DXT1 has four colours for 16 pixels, while the ramp spans 3 * 12 + 3 * 6 = 54 levels
            // inside one block. The wide tolerance covers that and the 5-bit red endpoints.
            EXPECT_NEAR(expected[y * 16 + x], p[0], 24) << x << ", " << y;
        }
    // A PNG into DXT5 with mips: every level holds data.
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatDXT5, Texture2D::kMipmapMask, 1));
    ASSERT_TRUE(Load(WritePNG(RGBFixture(16, 16, PNG_COLOR_TYPE_RGB_ALPHA)), 1));
    EXPECT_EQ(kTexFormatDXT5, texture->GetTextureFormat());
    // Levels of 16, 8, 4, 2 and 1 pixels make five.
    EXPECT_EQ(5, texture->CountDataMipmaps());

    // Without DXT support the same loads stay uncompressed.
    gGraphicsCaps.hasS3TCCompression = false;
    // The texture still asks for DXT1, so the format after the load shows the fallback: RGB24 for
    // a JPEG and ARGB32 for a PNG, even one without alpha.
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatDXT1, 0, 1));
    ASSERT_TRUE(Load(grey, 2));
    EXPECT_EQ(kTexFormatRGB24, texture->GetTextureFormat());
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatDXT5, 0, 1));
    ASSERT_TRUE(Load(WritePNG(RGBFixture(3, 3, PNG_COLOR_TYPE_RGB)), 2));
    EXPECT_EQ(kTexFormatARGB32, texture->GetTextureFormat());
}

TEST_F(ImageCodecTest, PNGOfTheTexturesSizeAndFormatKeepsItsBlock)
{
    ASSERT_TRUE(texture->InitTexture(1, 1, kTexFormatARGB32, 0, 1));
    // Kept across the load to show that the pixels are written into the existing memory. Size and
    // format must both match what the PNG yields, or the texture would need another block.
    const UInt8* block = texture->GetRawImageData();
    PNGFixture one = RGBFixture(1, 1, PNG_COLOR_TYPE_RGB);
    ASSERT_TRUE(Load(WritePNG(one)));
    EXPECT_EQ(block, texture->GetRawImageData());
    // The RGB file has no alpha, so 255 is expected first, followed by 31, 95 and 159 from the
    // pattern. With a single pixel the row order plays no part.
    const UInt8 argb[4] = { 255, one.samples[0], one.samples[1], one.samples[2] };
    EXPECT_EQ(0, std::memcmp(argb, block, 4));
}

TEST_F(ImageCodecTest, ImagesLargerThanATextureCanHoldFallBackToThePlaceholder)
{
    PNGFixture wide;
    // Only the width is excessive; a height of 1 keeps the fixture small, with one byte for each
    // 8-bit grey pixel.
    wide.width = 10001;
    wide.height = 1;
    wide.colorType = PNG_COLOR_TYPE_GRAY;
    wide.samples.assign(10001, 7);
    ASSERT_TRUE(Load(WritePNG(wide)));
    ExpectPlaceholder();
    // Clears the first placeholder, so the next check depends on the JPEG load alone.
    texture->InitTexture(4, 4, kTexFormatARGB32, 0, 1);
    ASSERT_TRUE(Load(WriteJPEG(10001, 8, 1, std::vector<uint8_t>(10001 * 8, 9))));
    ExpectPlaceholder();
}

TEST_F(ImageCodecTest, EncodePNGWritesColourTypeByFormatAndTheBottomRowLast)
{
    struct Case { int format; int colorType; };
    // In PNG, colour type 2 is RGB and 6 is RGB with alpha. Alpha8 is expected as 6 because its
    // one channel has to survive in the alpha.
    const Case cases[] = { { kTexFormatRGB565, 2 }, { kTexFormatAlpha8, 6 }, { kTexFormatARGB32, 6 }, { kTexFormatRGB24, 2 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        const int w = 5, h = 3, bpp = GetBytesFromTextureFormat(c.format);
        std::vector<uint8_t> pixels = MakePattern(w, h, bpp, 7);
        ImageReference image(w, h, w * bpp, c.format, pixels.data());
        dynamic_array<UInt8> png(kMemTextureTemp);
        ASSERT_TRUE(EncodePNG(image, png));
        ASSERT_GT(png.size(), 26u);
        // The 8-byte signature, chunk length and type (4 each), width and height (4 each) and the
        // bit depth byte come first: 8 + 8 + 8 + 1 = 25. The size check above keeps this index in
        // range.
        EXPECT_EQ(c.colorType, png[25]); // IHDR colour type
        int dw = 0, dh = 0;
        const std::vector<uint8_t> back = ReadPNGSimplified(std::vector<uint8_t>(png.begin(), png.end()), &dw, &dh);
        ASSERT_EQ(w, dw);
        ASSERT_EQ(h, dh);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const uint8_t* in = &pixels[((h - 1 - y) * w + x) * bpp]; // PNG row y is memory row h - 1 - y
                const uint8_t* out = &back[(y * w + x) * 4];
                if (c.format == kTexFormatRGB565)
                {
                    // The 16-bit pixel is stored low byte first, with red in the top five bits,
                    // green in the middle six and blue in the low five.
                    const int v = in[0] | (in[1] << 8);
                    const int r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
                    // Repeating the high bits in the low ones stretches the range to 0 to 255: red
                    // 31 gives 248 | 7 = 255 and 16 gives 128 | 4 = 132. One step of difference is
                    // allowed for other roundings.
                    EXPECT_NEAR((r << 3) | (r >> 2), out[0], 1);
                    EXPECT_NEAR((g << 2) | (g >> 4), out[1], 1);
                    EXPECT_NEAR((b << 3) | (b >> 2), out[2], 1);
                    EXPECT_EQ(255, out[3]);
                }
                else if (c.format == kTexFormatAlpha8)
                    EXPECT_EQ(in[0], out[3]);
                else if (c.format == kTexFormatARGB32)
                    EXPECT_TRUE(out[0] == in[1] && out[1] == in[2] && out[2] == in[3] && out[3] == in[0]) << x << ", " << y;
                else
                    EXPECT_TRUE(out[0] == in[0] && out[1] == in[1] && out[2] == in[2] && out[3] == 255);
            }
    }
    dynamic_array<UInt8> none(kMemTextureTemp);
    // A default-constructed image has nothing to encode: the call reports false and the output
    // stays empty.
    EXPECT_FALSE(EncodePNG(ImageReference(), none));
    EXPECT_EQ(0u, none.size());
}

TEST_F(ImageCodecTest, WritePNGFileWritesTheEncodedFile)
{
    TempFolder folder;
    std::vector<uint8_t> pixels = MakePattern(4, 4, 4, 8);
    // RGBA32 has the byte order of the reference reader, so whole 16-byte rows can be compared
    // below, with only the row order reversed.
    ImageReference image(4, 4, 16, kTexFormatRGBA32, pixels.data());
    const EngineString path = folder.Sub("shot.png");
    ASSERT_TRUE(WritePNGFile(image, path));
    std::ifstream in(path.c_str(), std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int w = 0, h = 0;
    const std::vector<uint8_t> back = ReadPNGSimplified(file, &w, &h);
    ASSERT_EQ(4, w);
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(0, std::memcmp(&pixels[(3 - y) * 16], &back[y * 16], 16)) << y;
    // The folders in this path were not created, so the file cannot be opened and the call must
    // report it.
    EXPECT_FALSE(WritePNGFile(image, folder.Sub("missing/folder/shot.png")));

    // A link planted at the picture's path is left alone and its target unchanged.
    const EngineString target = folder.Sub("precious.txt");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // link is made.
    std::ofstream(target.c_str()) << "precious";
    const EngineString planted = folder.Sub("planted.png");
    // The link has to exist, or the refusal checked next would say nothing about links.
    ASSERT_EQ(0, symlink(target.c_str(), planted.c_str()));
    EXPECT_FALSE(WritePNGFile(image, planted));
    std::ifstream kept(target.c_str());
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ("precious", text);
    // A second shot to an existing path of this user replaces it.
    ASSERT_TRUE(WritePNGFile(image, path));
}

// Damaged files (the fuzz target's corpus): every fixture cut short, bit-flipped and overwritten at random places, loaded
// with and without compression. Each gives a consistent texture; AddressSanitizer runs catch
// any read or write past a buffer.
TEST_F(ImageCodecTest, DamagedFilesLoadWithoutOverrunningAnyBuffer)
{
    // Starts from intact files, so that the damage reaches code beyond the signature checks.
    std::vector<std::vector<uint8_t>> corpus;
    for (const PNGFixture& f : PNGFixtures())
        corpus.push_back(WritePNG(f));
    corpus.push_back(WriteJPEG(24, 17, 3, MakePattern(24, 17, 3, 9)));
    corpus.push_back(WriteJPEG(9, 30, 1, MakePattern(9, 30, 1, 10)));
    // A fixed seed gives the same damage on each run, so the corpus index and round printed on
    // failure are enough to reproduce a case.
    std::mt19937 random(12345);
    for (size_t i = 0; i < corpus.size(); ++i)
        for (int round = 0; round < 120; ++round)
        {
            // Damages a fresh copy, so edits add up within a round but not from one round to the
            // next.
            std::vector<uint8_t> bytes = corpus[i];
            const int edits = 1 + int(random() % 4);
            for (int e = 0; e < edits; ++e)
            {
                // The size never reaches 0, because the truncation below keeps at least one byte;
                // the modulo is therefore defined.
                const size_t at = random() % bytes.size();
                switch (random() % 4)
                {
                    case 0: bytes[at] ^= uint8_t(1u << (random() % 8)); break;
                    case 1: bytes[at] = uint8_t(random()); break;
                    // 0xFF starts a marker in JPEG data, so this tends to disturb the file's
                    // structure and not just its pixel values.
                    case 2: bytes[at] = 0xFF; break;
                    // The position is below the current size, so this only ever shortens the file;
                    // position 0 leaves one byte.
                    default: bytes.resize(std::max<size_t>(at, 1)); break;
                }
            }
            // Damage may lead to a partial picture or the placeholder, but the load must still
            // report true. The mode cycles through 0, 1 and 2.
            ASSERT_TRUE(Load(bytes, round % 3)) << i << " " << round;
            const int w = texture->GetDataWidth(), h = texture->GetDataHeight();
            ASSERT_GT(w, 0);
            // The fixture's texture is created without mips, so one level's size must equal the
            // whole allocation, whatever dimensions a damaged header claims.
            ASSERT_EQ(CalculateImageSize(w, h, texture->GetTextureFormat()), texture->GetCompleteImageSize());
            // The fuzz target's own checks, with mips and make-no-longer-readable picked by the first byte.
            bytes.insert(bytes.begin(), uint8_t(random()));
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        }
}

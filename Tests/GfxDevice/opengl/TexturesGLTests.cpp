// Texture uploads of the desktop OpenGL device on Mesa: every format read back against an
// independent decoding of its source bytes, the memory fit, cube and 3D uploads, the memory
// bookkeeping and deletion.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/opengl/TexturesGL.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Tests/GfxDevice/Support/GLCallCounter.h"
#include "Tests/GfxDevice/opengl/GLTestDevice.h"
#include "Tests/GfxDevice/opengl/GLTexturePixels.h"
#include "Tests/Utilities/LogCapture.h"


#define REQUIRE_GL_DEVICE(device) \
    if (!(device).IsValid())      \
    GTEST_SKIP() << "Mesa's EGL gave no OpenGL context (surfaceless platform missing?)"

namespace
{
const float kKeepBias = std::numeric_limits<float>::infinity();

// Reads the two bytes low byte first: 0x34 followed by 0x12 gives 0x1234.
UInt16 Word(const UInt8* p) { return UInt16(p[0] | (p[1] << 8)); }
// Scales a field of the given width to 0..255 with rounding, so that its largest value maps to
// 255. A 4-bit 8 becomes 8 * 255 / 15 = 136, and a 5-bit 16 becomes 132.
UInt8 Expand(int value, int bits) { return UInt8(std::lround(value * 255.0 / ((1 << bits) - 1))); }

// What OpenGL reads back as RGBA bytes for one pixel of the format, worked out from the
// format's layout (not from the device's tables).
void ExpectedRGBA(int format, const UInt8* p, UInt8* out)
{
    switch (format)
    {
    // An alpha texture has no colour, and OpenGL returns zero for the missing channels, so RGB is
    // 0 here and for Alpha16.
    case kTexFormatAlpha8: out[0] = out[1] = out[2] = 0; out[3] = p[0]; break;
    case kTexFormatARGB4444:
    {
        // Alpha sits in the top nibble: 0x1234 gives R 34, G 51, B 68 and A 17.
        const int v = Word(p);
        out[0] = Expand((v >> 8) & 15, 4); out[1] = Expand((v >> 4) & 15, 4); out[2] = Expand(v & 15, 4);
        out[3] = Expand(v >> 12, 4);
        break;
    }
    case kTexFormatRGB24: out[0] = p[0]; out[1] = p[1]; out[2] = p[2]; out[3] = 255; break;
    case kTexFormatRGBA32: std::copy(p, p + 4, out); break;
    // The bytes lie in memory as A, R, G, B, so alpha moves from the front to the end.
    case kTexFormatARGB32: out[0] = p[1]; out[1] = p[2]; out[2] = p[3]; out[3] = p[0]; break;
    case kTexFormatRGB565:
    {
        // The fields are 5, 6 and 5 bits from the top, so 0xF800 is pure red. Without an alpha
        // field the pixel reads back opaque.
        const int v = Word(p);
        out[0] = Expand(v >> 11, 5); out[1] = Expand((v >> 5) & 63, 6); out[2] = Expand(v & 31, 5); out[3] = 255;
        break;
    }
    case kTexFormatBGR24: out[0] = p[2]; out[1] = p[1]; out[2] = p[0]; out[3] = 255; break;
    // The 16-bit value is rounded to eight bits, not cut: 0x8000 gives 127.502 and so 128, where
    // taking the high byte would also give 128 but 0x00FF would give 0 in place of 1.
    case kTexFormatAlpha16: out[0] = out[1] = out[2] = 0; out[3] = UInt8(std::lround(Word(p) * 255.0 / 65535.0)); break;
    case kTexFormatRGBA4444:
    {
        // Here red has the top nibble and alpha the lowest, so the same 0x1234 gives R 17, G 34, B
        // 51 and A 68.
        const int v = Word(p);
        out[0] = Expand(v >> 12, 4); out[1] = Expand((v >> 8) & 15, 4); out[2] = Expand((v >> 4) & 15, 4);
        out[3] = Expand(v & 15, 4);
        break;
    }
    default: break;
    }
}

Bytes ExpectedImage(int format, const Bytes& source, int width, int height)
{
    // Source pixels are taken as tightly packed, with no padding at row ends, so the function
    // suits uncompressed formats with a whole number of bytes per pixel.
    const int bpp = GetBytesFromTextureFormat(format);
    Bytes out(size_t(width) * size_t(height) * 4);
    for (int i = 0; i < width * height; ++i)
        ExpectedRGBA(format, &source[size_t(i) * size_t(bpp)], &out[size_t(i) * 4]);
    return out;
}

// The engine's reference decoding of one DXT level, cut to width x height.
Bytes DecodeDXT(int format, const UInt8* data, int width, int height)
{
    // A DXT block covers 4 x 4 pixels even when the level is smaller, so the decoder gets room for
    // at least one whole block. A 2 x 2 level is decoded into 16 pixels, of which the first two of
    // the first two rows are kept.
    const int pw = std::max(width, 4), ph = std::max(height, 4);
    std::vector<UInt32> decoded(size_t(pw) * size_t(ph));
    EXPECT_TRUE(DecompressDXT(format, width, height, data, pw, ph, decoded.data()));
    Bytes out;
    for (int y = 0; y < height; ++y)
    {
        // Rows are pw pixels apart in the decoded buffer, not width; stepping by width would mix
        // in the padding of small levels.
        const UInt8* row = reinterpret_cast<const UInt8*>(&decoded[size_t(y) * size_t(pw)]);
        out.insert(out.end(), row, row + width * 4);
    }
    return out;
}

// A DXT mip chain of gradients, level offsets in the engine's image sizes.
struct DXTChain
{
    // Level i starts at offsets[i] in data. For DXT5 at size 8 with four levels the sizes are 64,
    // 16, 16 and 16 bytes, so the offsets are 0, 64, 80 and 96.
    Bytes data;
    std::vector<size_t> offsets;
};
DXTChain MakeDXTChain(int format, int size, int levels)
{
    DXTChain chain;
    for (int level = 0, side = size; level < levels; ++level, side = std::max(side / 2, 1))
    {
        chain.offsets.push_back(chain.data.size());
        const Bytes blocks = EncodeDXT(format, GradientRGBA(side, side), side, side);
        // The offsets match the engine's own layout only while the encoder's output has the size
        // the engine computes, including a full block for the 2 and 1 pixel levels.
        EXPECT_EQ(size_t(CalculateImageSize(side, side, format)), blocks.size());
        chain.data.insert(chain.data.end(), blocks.begin(), blocks.end());
    }
    return chain;
}

// Records the format arguments of the last glTexImage2D and counts the calls.
struct TexImageRecorder
{
    // Record has to fit a plain function pointer and so has no object to store into, which makes
    // all of this state static. Recorders must not overlap: a second one would save Record itself
    // as the function to forward to and recurse without end.
    static void (*s_Forward)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
    static GLint s_Internal;
    static GLenum s_Format, s_Type;
    static void Record(GLenum target, GLint level, GLint internal, GLsizei width, GLsizei height, GLint border,
                       GLenum format, GLenum type, const void* pixels)
    {
        s_Internal = internal;
        s_Format = format;
        s_Type = type;
        // The call still reaches the driver, so a texture uploaded under the recorder can be read
        // back as usual.
        s_Forward(target, level, internal, width, height, border, format, type, pixels);
    }
    TexImageRecorder()
    {
        s_Forward = gGL.glTexImage2D;
        gGL.glTexImage2D = &Record;
    }
    ~TexImageRecorder() { gGL.glTexImage2D = s_Forward; }
};
void (*TexImageRecorder::s_Forward)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
GLint TexImageRecorder::s_Internal;
GLenum TexImageRecorder::s_Format, TexImageRecorder::s_Type;

class GLTextures : public ::testing::Test
{
protected:
    // A skip here keeps the test body from running, but GoogleTest still calls TearDown, which is
    // why that method checks the device again. The large memory figure keeps the budget out of the
    // way; tests of the budget or the size limit lower the values themselves.
    void SetUp() override
    {
        if (!gl.IsValid())
            GTEST_SKIP() << "Mesa's EGL gave no OpenGL context (surfaceless platform missing?)";
        gGraphicsCaps.videoMemoryMB = 4096.0f;
    }
    GLGfxDevice& Device() { return gl.Device(); }
    // Ids made here are deleted in TearDown. A test may delete one earlier, and the same id is
    // then passed to DeleteTexture a second time.
    GfxTextureId NewTexture()
    {
        const GfxTextureId id = Device().CreateTextureID();
        textures.push_back(id);
        return id;
    }
    void TearDown() override
    {
        if (gl.IsValid())
            for (GfxTextureId id : textures)
                Device().DeleteTexture(id);
    }
    // Reads the plain 2D target only; the cube and 3D tests call ReadTextureLevel with their own
    // target.
    Bytes Level(GfxTextureId texture, int level = 0) { return ReadTextureLevel(Device(), texture, kTexDim2D, GL_TEXTURE_2D, level); }
    GLint LevelParameter(GfxTextureId texture, int level, GLenum name)
    {
        return TextureLevelParameter(Device(), texture, kTexDim2D, GL_TEXTURE_2D, level, name);
    }
    // The parameters are reordered so that the rarely used ones can be left out: skip comes first
    // here, whereas UploadTexture2D takes flags before it.
    void Upload2D(GfxTextureId texture, const UInt8* data, int width, int height, int format, int mips, int skip = 0,
                  int colorSpace = 0, UInt32 flags = 0)
    {
        Device().UploadTexture2D(texture, kTexDim2D, data, 0, width, height, format, mips, flags, skip, 0, colorSpace);
    }
    // Counts log lines and not uploads, so one upload that logs the message twice counts as two.
    int WontFitLines(const LogCapture& log) const
    {
        int count = 0;
        for (const CapturedLine& line : log.Lines())
            count += line.text.find("won't fit") != std::string::npos;
        return count;
    }

    GLTestDevice gl;
    std::vector<GfxTextureId> textures;
};
}

TEST_F(GLTextures, EveryPixelFormatReadsBackAsItsSourceInFullAndAsARectangle)
{
    const GLenum kRGBA = GL_RGBA, kUByte = GL_UNSIGNED_BYTE;
    // ownFormat and ownType describe the source bytes to OpenGL without conversion. GL_BGRA with
    // the reversed 4_4_4_4 type puts blue in the lowest nibble and alpha in the highest, which is
    // ARGB4444. With 8_8_8_8 alpha is the lowest byte, so it comes first in little-endian memory,
    // as ARGB32 has it. The converted flag marks the formats that need another layout when packed
    // pixels are missing.
    struct Case { int format; GLenum ownFormat, ownType; bool converted; } cases[] = {
        {kTexFormatAlpha8, GL_ALPHA, kUByte, false},
        {kTexFormatARGB4444, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, true},
        {kTexFormatRGB24, GL_RGB, kUByte, false},
        {kTexFormatRGBA32, kRGBA, kUByte, false},
        {kTexFormatARGB32, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8, true},
        {kTexFormatRGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, true},
        {kTexFormatBGR24, GL_BGR, kUByte, true},
        {kTexFormatAlpha16, GL_ALPHA, GL_UNSIGNED_SHORT, false},
        {kTexFormatRGBA4444, kRGBA, GL_UNSIGNED_SHORT_4_4_4_4, true},
    };
    // The patch covers columns 2 to 4 and rows 1 to 2, so it touches no edge and a misplaced one
    // shows. Its odd width makes an RGB24 row 9 bytes long, which goes wrong if the driver assumes
    // rows aligned to 4 bytes.
    const int w = 8, h = 4, rx = 2, ry = 1, rw = 3, rh = 2;
    for (bool packed : {true, false})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "format " << c.format << (packed ? " packed" : " fallback"));
            gGraphicsCaps.gl.hasPackedPixels = packed;
            const int bpp = GetBytesFromTextureFormat(c.format);
            const Bytes full = PatternBytes(size_t(w * h * bpp), c.format);
            const GfxTextureId texture = NewTexture();
            TexImageRecorder recorder;
            Upload2D(texture, full.data(), w, h, c.format, 1);
            // Without packed pixels a converted format goes up in its fallback's layout.
            const bool fallback = !packed && c.converted;
            // BGR24 has no alpha and falls back to RGB bytes; the other converted formats become
            // RGBA bytes.
            const GLenum fallbackFormat = c.format == kTexFormatBGR24 ? GLenum(GL_RGB) : kRGBA;
            EXPECT_EQ(fallback ? fallbackFormat : c.ownFormat, TexImageRecorder::s_Format);
            EXPECT_EQ(fallback ? kUByte : c.ownType, TexImageRecorder::s_Type);
            Bytes expected = ExpectedImage(c.format, full, w, h);
            // One step of difference is allowed because the driver may round the expansion of 4,
            // 5, 6 or 16 bits differently from Expand.
            EXPECT_LE(MaxDifference(expected, Level(texture)), 1);

            const Bytes patch = PatternBytes(size_t(rw * rh * bpp), c.format + 50);
            Device().UploadTextureSubData2D(texture, patch.data(), 0, 0, rx, ry, rw, rh, c.format, 0);
            const Bytes patchRGBA = ExpectedImage(c.format, patch, rw, rh);
            // Pastes the patch into the expected picture. Its two rows go to byte offsets (1 * 8 +
            // 2) * 4 = 40 and 72, 12 bytes each; everything else must keep its first content.
            for (int y = 0; y < rh; ++y)
                std::copy_n(&patchRGBA[size_t(y * rw) * 4], rw * 4, &expected[size_t((ry + y) * w + rx) * 4]);
            EXPECT_LE(MaxDifference(expected, Level(texture)), 1);
        }
}

TEST_F(GLTextures, CompressedFormatsReadBackAsTheReferenceDecoderDownToOnePixel)
{
    ASSERT_TRUE(gGraphicsCaps.hasS3TCCompression) << "llvmpipe decodes S3TC";
    const struct { int format; GLenum internal; } formats[] = {
        {kTexFormatDXT1, GL_COMPRESSED_RGB_S3TC_DXT1_EXT},
        {kTexFormatDXT3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT},
        {kTexFormatDXT5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT},
    };
    for (bool s3tc : {true, false})
        for (const auto& f : formats)
        {
            SCOPED_TRACE(testing::Message() << "format " << f.format << (s3tc ? " compressed" : " decoded"));
            gGraphicsCaps.hasS3TCCompression = s3tc;
            const DXTChain chain = MakeDXTChain(f.format, 8, 4);
            const GfxTextureId texture = NewTexture();
            // The counter spans both uploads, so the numbers below are sums over creating the four
            // levels and replacing them.
            GLCallCounter counter;
            Upload2D(texture, chain.data.data(), 8, 8, f.format, 4);
            // The second upload replaces the levels of the texture that now exists.
            Upload2D(texture, chain.data.data(), 8, 8, f.format, 4);
            if (s3tc)
            {
                // The first upload creates four levels with whole-image calls. Of the four levels
                // in the second, two are sent as whole images again and two as sub-images, which
                // gives six and two.
                EXPECT_EQ(4 + 2, counter.Count("glCompressedTexImage2DARB"));
                EXPECT_EQ(2, counter.Count("glCompressedTexSubImage2DARB"));
                EXPECT_EQ(GLint(f.internal), LevelParameter(texture, 0, GL_TEXTURE_INTERNAL_FORMAT));
            }
            else
            {
                // Decoded levels are ordinary pixels, so the second upload replaces all four of
                // them with sub-image calls and none goes to the compressed entry point.
                EXPECT_EQ(4, counter.Count("glTexImage2D"));
                EXPECT_EQ(4, counter.Count("glTexSubImage2D"));
                EXPECT_EQ(0, counter.Count("glCompressedTexImage2DARB"));
                EXPECT_EQ(GL_RGBA, LevelParameter(texture, 0, GL_TEXTURE_INTERNAL_FORMAT));
            }
            for (int level = 0, side = 8; level < 4; ++level, side = std::max(side / 2, 1))
            {
                Bytes expected = DecodeDXT(f.format, chain.data.data() + chain.offsets[size_t(level)], side, side);
                if (f.format == kTexFormatDXT1 && s3tc)
                    for (size_t i = 3; i < expected.size(); i += 4)
                        expected[i] = 255; // an RGB texture reads back opaque
                EXPECT_EQ(side, LevelParameter(texture, level, GL_TEXTURE_WIDTH)) << level;
                // The driver decodes the compressed blocks itself and may interpolate the block
                // colours a little differently from the engine's decoder, hence the tolerance of
                // 3.
                EXPECT_LE(MaxDifference(expected, Level(texture, level)), 3) << "level " << level;
            }
        }
}

TEST_F(GLTextures, ColourSpaceOneSelectsTheSRGBInternalFormat)
{
    const Bytes pixels = PatternBytes(4 * 4 * 3, 1);
    for (int colorSpace : {0, 1})
    {
        const GfxTextureId texture = NewTexture();
        Upload2D(texture, pixels.data(), 4, 4, kTexFormatRGB24, 1, 0, colorSpace);
        EXPECT_EQ(colorSpace == 1 ? GL_SRGB8 : GL_RGB, LevelParameter(texture, 0, GL_TEXTURE_INTERNAL_FORMAT));
    }
}

TEST_F(GLTextures, OverTheSizeLimitWithMipsTheFirstSourceLevelIsDropped)
{
    // The limit is lowered after the device exists, so the 32 pixel source is too large by exactly
    // one level.
    gGraphicsCaps.maxTextureSize = 16;
    const int levels = 6; // 32 .. 1
    const Bytes chain = PatternBytes(size_t(CalculateImageMipMapSize(32, 32, kTexFormatRGBA32, levels)), 3);
    const GfxTextureId texture = NewTexture();
    LogCapture log;
    Upload2D(texture, chain.data(), 32, 32, kTexFormatRGBA32, levels);
    EXPECT_EQ(1, WontFitLines(log));
    EXPECT_EQ(16, LevelParameter(texture, 0, GL_TEXTURE_WIDTH));
    // The expected pixels are the second source level: it begins after 32 * 32 * 4 = 4096 bytes
    // and is 1024 bytes long. The comparison is exact because a level of the chain is used as it
    // is, with no scaling.
    const size_t level1 = size_t(CalculateImageSize(32, 32, kTexFormatRGBA32));
    const Bytes expected(chain.begin() + long(level1), chain.begin() + long(level1 + 16 * 16 * 4));
    EXPECT_EQ(expected, Level(texture, 0));
    // Dropping one of the six levels leaves 16, 8, 4, 2 and 1, so the single pixel is now level 4.
    EXPECT_EQ(1, LevelParameter(texture, 4, GL_TEXTURE_WIDTH));
}

TEST_F(GLTextures, OverTheSizeLimitWithoutMipsTheLevelIsScaledOnTheCPU)
{
    gGraphicsCaps.maxTextureSize = 16;
    // Constant 2 x 2 blocks: any nearest sampling of the halving picks the block's value.
    const Bytes cells = PatternBytes(16 * 16 * 4, 4);
    Bytes source(32 * 32 * 4);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            std::copy_n(&cells[size_t((y / 2) * 16 + x / 2) * 4], 4, &source[size_t(y * 32 + x) * 4]);
    const GfxTextureId texture = NewTexture();
    LogCapture log;
    Upload2D(texture, source.data(), 32, 32, kTexFormatRGBA32, 1);
    EXPECT_EQ(1, WontFitLines(log));
    EXPECT_EQ(16, LevelParameter(texture, 0, GL_TEXTURE_WIDTH));
    EXPECT_EQ(cells, Level(texture, 0));
}

TEST_F(GLTextures, Alpha8IsExemptFromTheMemoryBudget)
{
    gGraphicsCaps.videoMemoryMB = 0.0f; // 1 KB allowed
    const Bytes pixels = PatternBytes(64 * 64, 5);
    const GfxTextureId texture = NewTexture();
    LogCapture log;
    Upload2D(texture, pixels.data(), 64, 64, kTexFormatAlpha8, 1);
    // The picture takes 4096 bytes, four times the allowance, and still goes up at full size
    // without a message.
    EXPECT_EQ(0, WontFitLines(log));
    EXPECT_EQ(64, LevelParameter(texture, 0, GL_TEXTURE_WIDTH));
    // The same size in RGBA32 is over the budget.
    const Bytes rgba = PatternBytes(64 * 64 * 4, 5);
    Upload2D(NewTexture(), rgba.data(), 64, 64, kTexFormatRGBA32, 1);
    // Only the presence of the message matters here, since shrinking to fit so small a budget may
    // log more than one line.
    EXPECT_GT(WontFitLines(log), 0);
}

TEST_F(GLTextures, SkippedDXTLevelsStopAtFourPixels)
{
    // The call asks to skip two levels, which would start at 2 pixels. Just one is skipped, so the
    // texture begins with the 4 pixel level at offsets[1], and its levels are 4, 2 and 1.
    const DXTChain chain = MakeDXTChain(kTexFormatDXT5, 8, 4);
    const GfxTextureId texture = NewTexture();
    Upload2D(texture, chain.data.data(), 8, 8, kTexFormatDXT5, 4, 2);
    EXPECT_EQ(4, LevelParameter(texture, 0, GL_TEXTURE_WIDTH));
    EXPECT_LE(MaxDifference(DecodeDXT(kTexFormatDXT5, chain.data.data() + chain.offsets[1], 4, 4), Level(texture, 0)), 3);
    EXPECT_EQ(1, LevelParameter(texture, 2, GL_TEXTURE_WIDTH));
}

TEST_F(GLTextures, SingleCompressedLevelOverTheLimitIsDecodedAndScaled)
{
    gGraphicsCaps.maxTextureSize = 4;
    Bytes source(8 * 8 * 4);
    const Bytes cells = GradientRGBA(4, 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            std::copy_n(&cells[size_t((y / 2) * 4 + x / 2) * 4], 4, &source[size_t(y * 8 + x) * 4]);
    const Bytes blocks = EncodeDXT(kTexFormatDXT5, source, 8, 8);
    const Bytes decoded = DecodeDXT(kTexFormatDXT5, blocks.data(), 8, 8);
    // DXT loses precision, so the expectation comes from the decoded blocks and not from the
    // source. Each pixel takes the first one of its 2 x 2 block: (1, 1) reads decoded pixel 2 * 8
    // + 2 = 18.
    Bytes expected(4 * 4 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            std::copy_n(&decoded[size_t(y * 2 * 8 + x * 2) * 4], 4, &expected[size_t(y * 4 + x) * 4]);

    const GfxTextureId texture = NewTexture();
    Upload2D(texture, blocks.data(), 8, 8, kTexFormatDXT5, 1);
    EXPECT_EQ(4, LevelParameter(texture, 0, GL_TEXTURE_WIDTH));
    // Scaled pixels are no longer DXT blocks, so the level is stored as plain RGBA even where the
    // driver supports the compressed format.
    EXPECT_EQ(GL_RGBA, LevelParameter(texture, 0, GL_TEXTURE_INTERNAL_FORMAT));
    EXPECT_LE(MaxDifference(expected, Level(texture, 0)), 1);
}

TEST_F(GLTextures, WrongDimensionIsReportedWithoutAnyCall)
{
    // 64 bytes are exactly one 4 x 4 RGBA32 level, so the dimension is the only thing wrong with
    // the upload.
    const Bytes pixels = PatternBytes(64, 6);
    LogCapture log;
    GLCallCounter counter;
    const size_t registered = GetExternalAllocationTotal();
    Device().UploadTexture2D(NewTexture(), kTexDimCUBE, pixels.data(), 0, 4, 4, kTexFormatRGBA32, 1, 0, 0, 0, 0);
    EXPECT_TRUE(log.Contains("Incorrect texture dimension!"));
    // NewTexture runs under the counter as well, so the zero also covers handing out the id. The
    // memory total must not move either, or a refused upload would leave a record behind.
    EXPECT_EQ(0, counter.Total());
    EXPECT_EQ(registered, GetExternalAllocationTotal());
}

TEST_F(GLTextures, CubeFacesLandInOrderAndConvertWithoutPackedPixels)
{
    gGraphicsCaps.gl.hasPackedPixels = false;
    // ARGB32 faces of one colour each, bytes A, R, G, B.
    Bytes faces;
    // Each face has its own colour, so swapped faces and swapped channels both show. Face 2 is
    // stored as 255, 80, 140, 3 and must read back as 80, 140, 3, 255.
    for (int face = 0; face < 6; ++face)
        for (int i = 0; i < 4; ++i)
            faces.insert(faces.end(), {255, UInt8(face * 40), UInt8(200 - face * 30), UInt8(face + 1)});
    const GfxTextureId texture = NewTexture();
    // 16 is the size of one face, 2 * 2 * 4 bytes, and is the distance from one face's data to the
    // next.
    Device().UploadTextureCube(texture, faces.data(), 0, 16, 2, kTexFormatARGB32, 1, 0, 0);
    for (int face = 0; face < 6; ++face)
    {
        // The six face targets have consecutive values in the order +X, -X, +Y, -Y, +Z, -Z, so
        // adding the index selects the face.
        const Bytes pixels = ReadTextureLevel(Device(), texture, kTexDimCUBE, GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), 0);
        ASSERT_EQ(16u, pixels.size());
        EXPECT_EQ(Bytes({UInt8(face * 40), UInt8(200 - face * 30), UInt8(face + 1), 255}), Bytes(pixels.begin(), pixels.begin() + 4))
            << "face " << face;
    }
}

TEST_F(GLTextures, DecodedCubeLevelsBelowFourPixelsAreRight)
{
    gGraphicsCaps.hasS3TCCompression = false;
    const DXTChain chain = MakeDXTChain(kTexFormatDXT1, 4, 3); // 4, 2, 1
    // A face's data is its whole mip chain, three DXT1 blocks or 24 bytes, and the next face
    // follows it. The size passed to the upload must therefore cover all levels and not just the
    // first.
    Bytes faces;
    for (int face = 0; face < 6; ++face)
        faces.insert(faces.end(), chain.data.begin(), chain.data.end());
    const GfxTextureId texture = NewTexture();
    Device().UploadTextureCube(texture, faces.data(), 0, int(chain.data.size()), 4, kTexFormatDXT1, 3, 0, 0);
    for (int level = 0, side = 4; level < 3; ++level, side /= 2)
    {
        const Bytes expected = DecodeDXT(kTexFormatDXT1, chain.data.data() + chain.offsets[size_t(level)], side, side);
        // The last face is read because its data starts at 5 * 24 = 120 bytes, where an error in
        // stepping over the smaller levels would have added up.
        EXPECT_LE(MaxDifference(expected, ReadTextureLevel(Device(), texture, kTexDimCUBE, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, level)), 1)
            << "level " << level;
    }
}

TEST_F(GLTextures, BlockFormatsWithoutADecoderUploadZeroedLevels)
{
    for (int format : {kTexFormatPVRTC_RGB2, kTexFormatETC_RGB4, kTexFormatATC_RGBA8})
    {
        // The buffer holds six faces for the cube; the 2D upload reads only the first of them. Its
        // pattern serves to tell the required zeros from source bytes copied through.
        const Bytes blocks = PatternBytes(size_t(CalculateImageSize(8, 8, format)) * 6, format);
        const GfxTextureId texture = NewTexture(), cube = NewTexture();
        Upload2D(texture, blocks.data(), 8, 8, format, 1);
        EXPECT_EQ(GL_RGBA, LevelParameter(texture, 0, GL_TEXTURE_INTERNAL_FORMAT)) << format;
        EXPECT_EQ(Bytes(8 * 8 * 4, 0), Level(texture)) << format;
        // Cube faces too, although the driver takes S3TC: only DXT has a compressed format here.
        Device().UploadTextureCube(cube, blocks.data(), 0, CalculateImageSize(8, 8, format), 8, format, 1, 0, 0);
        EXPECT_EQ(Bytes(8 * 8 * 4, 0), ReadTextureLevel(Device(), cube, kTexDimCUBE, GL_TEXTURE_CUBE_MAP_POSITIVE_Y, 0))
            << format;
    }
}

TEST_F(GLTextures, Texture3DReadsBackItsLevels)
{
    // The first level has 2 * 2 * 2 * 4 = 32 bytes and the single voxel of the second has 4, which
    // is also why 36 bytes are registered at the end.
    const Bytes voxels = PatternBytes(2 * 2 * 2 * 4 + 4, 7);
    const GfxTextureId texture = NewTexture();
    const size_t registered = GetExternalAllocationTotal();
    Device().UploadTexture3D(texture, voxels.data(), 0, 2, 2, 2, kTexFormatRGBA32, 2, 0);
    EXPECT_EQ(Bytes(voxels.begin(), voxels.begin() + 32), ReadTextureLevel(Device(), texture, kTexDim3D, GL_TEXTURE_3D, 0));
    EXPECT_EQ(Bytes(voxels.begin() + 32, voxels.end()), ReadTextureLevel(Device(), texture, kTexDim3D, GL_TEXTURE_3D, 1));
    EXPECT_EQ(registered + 36, GetExternalAllocationTotal());
}

TEST_F(GLTextures, CubeAnd3DWithoutTheCapabilityDoNothing)
{
    const Bytes pixels = PatternBytes(6 * 16, 8);
    gGraphicsCaps.hasCubeTextures = false;
    gGraphicsCaps.has3DTextures = false;
    // The ids are created under the counter too, so neither creating them nor the refused uploads
    // may reach OpenGL.
    GLCallCounter counter;
    Device().UploadTextureCube(NewTexture(), pixels.data(), 0, 16, 2, kTexFormatRGBA32, 1, 0, 0);
    Device().UploadTexture3D(NewTexture(), pixels.data(), 0, 2, 2, 2, kTexFormatRGBA32, 1, 0);
    EXPECT_EQ(0, counter.Total());
}

TEST_F(GLTextures, RegisteredSizeIsTheSumOfTheUploadedLevels)
{
    const GfxTextureId texture = NewTexture();
    const size_t before = GetExternalAllocationTotal();
    const Bytes chain = PatternBytes(size_t(CalculateImageMipMapSize(8, 8, kTexFormatRGB24, 4)), 9);
    Upload2D(texture, chain.data(), 8, 8, kTexFormatRGB24, 4);
    // The four RGB24 levels have 64, 16, 4 and 1 pixels of 3 bytes, 255 bytes together. Leaving
    // out the first on the second upload brings the record down to 63, not up to 318.
    EXPECT_EQ(before + 192 + 48 + 12 + 3, GetExternalAllocationTotal());
    // A re-upload replaces the record; with a skipped level only the uploaded ones count.
    Upload2D(texture, chain.data(), 8, 8, kTexFormatRGB24, 4, 1);
    EXPECT_EQ(before + 48 + 12 + 3, GetExternalAllocationTotal());
    // Deletion has to drop the memory record and the OpenGL name together; the total returns to
    // its value from before the first upload.
    Device().DeleteTexture(texture);
    EXPECT_EQ(before, GetExternalAllocationTotal());
    EXPECT_FALSE(gGL.glIsTexture(texture));
}

TEST_F(GLTextures, FrameStatisticsCountTheRegisteredSizesOfTheUsedTextures)
{
    // The size source is static and outlives the test, so the last line sets it back to null. The
    // checks in between are EXPECTs, because a failing ASSERT would return before that.
    GfxFrameStatistics::SetTextureMemorySizeSource(&GfxFrameStatistics::RegisteredTextureMemorySize);
    // 64 x 64 RGBA32 with its 7 levels: 4 x (4096 + 1024 + 256 + 64 + 16 + 4 + 1) bytes.
    const int kMipped = 4 * 5461, kSmall = 16 * 16 * 4;
    const Bytes chain = PatternBytes(size_t(kMipped), 3);
    std::vector<GfxTextureId> drawn;
    for (int i = 0; i < 3; ++i)
    {
        drawn.push_back(NewTexture());
        Upload2D(drawn.back(), chain.data(), 64, 64, kTexFormatRGBA32, 7);
    }
    drawn.push_back(NewTexture());
    Upload2D(drawn.back(), chain.data(), 16, 16, kTexFormatRGBA32, 1);

    // The round without deletion comes first, since a deleted texture cannot serve in a later one.
    for (const bool deleteOne : {false, true})
    {
        GfxFrameStatistics& stats = Device().GetFrameStats();
        stats.ResetFrameStats();
        Device().BeginFrameStats();
        // All four textures go through the same unit, so only the last is still bound at the end.
        // The statistics must count each texture set during the frame, not what is bound when it
        // closes.
        for (GfxTextureId texture : drawn)
            Device().SetTexture(kShaderFragment, 0, 0, texture, kTexDim2D, kKeepBias);
        if (deleteOne)
            Device().DeleteTexture(drawn[0]); // deleted before the frame ends: nothing registered
        stats.ComputeUsedTextures();
        stats.EndFrameStats();
        // The deleted texture still counts as used but adds no bytes: the total falls from 3 *
        // 21844 + 1024 = 66556 to 44712.
        EXPECT_EQ(4, stats.usedTextureCount) << deleteOne;
        EXPECT_EQ(deleteOne ? 2 * kMipped + kSmall : 3 * kMipped + kSmall, stats.usedTextureBytes) << deleteOne;
    }
    GfxFrameStatistics::SetTextureMemorySizeSource(nullptr);
}

TEST_F(GLTextures, DeletingInvalidatesExactlyTheUnitsThatHeldTheTexture)
{
    const GfxTextureId texture = NewTexture(), other = NewTexture();
    const Bytes pixels = PatternBytes(16, 10);
    Upload2D(texture, pixels.data(), 2, 2, kTexFormatRGBA32, 1);
    Upload2D(other, pixels.data(), 2, 2, kTexFormatRGBA32, 1);
    // The deleted texture sits on the outer units and the other on the ones between, so a loop
    // that stops at the first match or clears a whole range fails.
    for (int unit : {0, 3})
        Device().SetTexture(kShaderFragment, unit, unit, texture, kTexDim2D, 0.5f);
    for (int unit : {1, 2})
        Device().SetTexture(kShaderFragment, unit, unit, other, kTexDim2D, 0.5f);
    Device().DeleteTexture(texture);
    for (int unit = 0; unit < 4; ++unit)
    {
        const TextureUnitStateGL& state = Device().GetState().textures[unit];
        const bool held = unit == 0 || unit == 3;
        // OpenGL unbinds a deleted texture and may give its name out again, so a cached id could
        // wrongly make a later bind look redundant. The units that held it go to the unknown
        // values -1 and 1000000, while the others keep theirs.
        EXPECT_EQ(held ? -1 : int(other), state.texID) << unit;
        EXPECT_EQ(held ? -1 : kTexDim2D, state.texDim) << unit;
        EXPECT_EQ(held ? 1000000.0f : 0.5f, state.bias) << unit;
    }
}

TEST_F(GLTextures, CompressedRectangleUpdatesMakeNoCall)
{
    const DXTChain chain = MakeDXTChain(kTexFormatDXT1, 8, 1);
    const GfxTextureId texture = NewTexture();
    Upload2D(texture, chain.data.data(), 8, 8, kTexFormatDXT1, 1);
    // The counter starts after the upload, whose calls are expected. The rectangle is one whole
    // aligned 4 x 4 block, so the update is ignored because the format is compressed and not
    // because of a bad position.
    GLCallCounter counter;
    Device().UploadTextureSubData2D(texture, chain.data.data(), 0, 0, 0, 0, 4, 4, kTexFormatDXT1, 0);
    EXPECT_EQ(0, counter.Total());
}

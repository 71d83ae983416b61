// Texture uploads and readback of the OpenGL ES 1.1 device on Mesa: uploaded textures are drawn
// over the whole pbuffer and read back; the upload calls are recorded.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/gles11/ImmediateModeGLES11.h"
#include "Runtime/GfxDevice/gles11/TexturesGLES11.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Tests/GfxDevice/Support/GLES11CallCounter.h"
#include "Tests/GfxDevice/gles11/GLES11TestContext.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Uploads textures through DeviceStateGLES11 and checks them by what a draw leaves in the pbuffer,
// so a wrong conversion shows as a wrong pixel. The fixture holds the context, the device state
// and one texture name; a test uploads into that name, DrawTexture spreads it over the viewport
// and ExpectPixel reads single points. Where the choice of mip levels matters, RecordTexImage
// stands in for glTexImage2D in the gGLES11 table, notes the call in s_Uploads and passes it on.
// The remaining tests go the other way, from a cleared pbuffer into an image, or look at the unit
// bookkeeping after a delete.
struct Upload
{
    GLint level;
    GLsizei width, height;
};
// Static because glTexImage2D is a plain function pointer with no room for a context argument.
// Both this and s_ForwardTexImage must be set before RecordTexImage is installed, since it uses
// them unchecked.
std::vector<Upload>* s_Uploads = nullptr;
decltype(GLES11Functions::glTexImage2D) s_ForwardTexImage = nullptr;
void RecordTexImage(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                    GLenum format, GLenum type, const void* pixels)
{
    s_Uploads->push_back({level, width, height});
    s_ForwardTexImage(target, level, internalFormat, width, height, border, format, type, pixels);
}

class TexturesGLES11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip here leaves the test body out, but TearDown still runs; m_Texture is then still 0
        // and no delete is issued.
        if (!m_Context.IsValid())
            GTEST_SKIP() << "Mesa gave no OpenGL ES 1.1 context";
        gGraphicsCaps.maxTexUnits = 2;
        gGraphicsCaps.maxTextureSize = 2048;
        // With every format marked unsupported, a compressed upload has to take the decompression
        // path whatever the driver offers.
        for (bool& supported : gGraphicsCaps.supportsTextureFormat)
            supported = false;
        m_State.InvalidateState();
        m_State.SetViewport(0, 0, GLES11TestContext::kSize, GLES11TestContext::kSize);
        gGLES11.glGenTextures(1, &m_Texture);
    }
    void TearDown() override
    {
        if (m_Texture != 0)
            m_State.DeleteTexture(m_Texture);
    }
    // The texture over the whole pbuffer, point-sampled, modulated by white.
    void DrawTexture()
    {
        // No SetTexture call is made here: the draw uses the binding that earlier calls on m_State
        // left on unit 0, so an upload has to come first.
        m_State.SetTextureParams(m_Texture, 0, 1, 1, false);
        ImmediateModeGLES11 immediate(m_State, m_Stats);
        immediate.Begin(kPrimitiveQuads);
        immediate.Color(1, 1, 1, 1);
        const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (const auto& c : corners)
        {
            immediate.TexCoordAll(c[0], c[1]);
            // Maps 0..1 to -1..1, so texture corner (1, 0) lands at (1, -1). Texel row 0 therefore
            // lies along the bottom edge, where small y values are read.
            immediate.Vertex(c[0] * 2 - 1, c[1] * 2 - 1, 0);
        }
        immediate.End();
    }
    void ExpectPixel(int x, int y, int r, int g, int b, int a)
    {
        unsigned char pixel[4] = {};
        m_Context.ReadPixel(x, y, pixel);
        // One step of tolerance absorbs rounding between float colours and 8-bit channels.
        EXPECT_NEAR(r, pixel[0], 1) << x << "," << y;
        EXPECT_NEAR(g, pixel[1], 1) << x << "," << y;
        EXPECT_NEAR(b, pixel[2], 1) << x << "," << y;
        EXPECT_NEAR(a, pixel[3], 1) << x << "," << y;
    }

    // Member order matters: the context is built before m_State and destroyed after it, and m_Fog
    // has to exist before it is passed to m_State's constructor.
    GLES11TestContext m_Context;
    GfxFogParams m_Fog;
    GfxFrameStatistics m_Stats;
    DeviceStateGLES11 m_State{m_Fog};
    GLuint m_Texture = 0;
};
}

TEST_F(TexturesGLES11Test, DXT5WithoutS3TCIsDecodedOnce)
{
    // One 4 x 4 block: alpha 255 everywhere; colour endpoints red and blue, row 1 blue, the rest red.
    const UInt8 block[16] = {255, 0, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x1F, 0x00, 0x00, 0x55, 0x00, 0x00};
    LogCapture log;
    m_State.UploadTexture2D(m_Texture, kTexDim2D, block, sizeof(block), 4, 4, kTexFormatDXT5, 1, 0);
    const std::string text = log.Text();
    const std::string warning = "WARNING: DXT texture format is not supported, decompressing texture\n";
    ASSERT_NE(std::string::npos, text.find(warning));
    // Searching again from one character past the first match proves that the warning was logged
    // once, not once per row or level.
    EXPECT_EQ(std::string::npos, text.find(warning, text.find(warning) + 1));
    DrawTexture();
    // On a 64-pixel pbuffer each of the 4 texels spans 16 pixels, so y = 8, 24 and 56 fall in the
    // middle of rows 0, 1 and 3, away from texel edges.
    ExpectPixel(8, 8, 255, 0, 0, 255);   // texel row 0
    ExpectPixel(40, 24, 0, 0, 255, 255); // texel row 1
    ExpectPixel(8, 56, 255, 0, 0, 255);  // texel row 3
}

TEST_F(TexturesGLES11Test, FormatsWithoutAnUploadOfTheirOwnAreConverted)
{
    // Texels are given in memory order. ARGB32 {200, 10, 20, 30} starts with alpha and must read
    // back as 10, 20, 30 with alpha 200; Alpha16 {0x00, 0x80} is 0x8000, whose high byte gives
    // alpha 128, while its colour comes from the white vertices.
    const struct
    {
        int format;
        std::vector<UInt8> texel;
        int r, g, b, a;
    } cases[] = {
        {kTexFormatARGB32, {200, 10, 20, 30}, 10, 20, 30, 200},
        {kTexFormatBGR24, {30, 20, 10}, 10, 20, 30, 255},
        {kTexFormatAlpha16, {0x00, 0x80}, 255, 255, 255, 128},
        {kTexFormatRGBA32, {40, 50, 60, 70}, 40, 50, 60, 70},
    };
    for (const auto& c : cases)
    {
        // Both flags start as true, so the checks below fail unless ChooseGLES11UploadFormat
        // really writes false into them.
        bool compressed = true, decompress = true;
        const int upload = ChooseGLES11UploadFormat(c.format, compressed, decompress);
        EXPECT_FALSE(compressed);
        EXPECT_FALSE(decompress);
        m_State.UploadTexture2D(m_Texture, kTexDim2D, c.texel.data(), int(c.texel.size()), 1, 1, c.format, 1, 0);
        const float black[4] = {0, 0, 0, 0};
        // Wiping to zero between cases keeps a draw that did nothing from passing on the pixels of
        // the case before.
        m_State.Clear(kGfxClearColor, black, 1.0f, 0);
        DrawTexture();
        SCOPED_TRACE(c.format);
        ExpectPixel(32, 32, c.r, c.g, c.b, c.a);
        EXPECT_EQ(c.format == kTexFormatARGB32 ? kTexFormatRGBA32
                  : c.format == kTexFormatBGR24 ? kTexFormatRGB24
                  : c.format == kTexFormatAlpha16 ? kTexFormatAlpha8 : kTexFormatRGBA32,
                  upload);
    }
}

TEST_F(TexturesGLES11Test, SkippedAndOversizedLevelsLeaveNoHoleAtLevelZero)
{
    std::vector<Upload> uploads;
    s_Uploads = &uploads;
    s_ForwardTexImage = gGLES11.glTexImage2D;
    gGLES11.glTexImage2D = &RecordTexImage;
    const std::vector<UInt8> chain(CalculateImageSizeWithMips(16, 16, kTexFormatRGBA32), 128);

    const size_t before = GetExternalAllocationTotal();
    // Five levels of 16, 8, 4, 2 and 1 texels with the first two skipped leave three uploads. They
    // are renumbered from 0, so level i has width 4 >> i: 4, 2, 1.
    m_State.UploadTexture2D(m_Texture, kTexDim2D, chain.data(), int(chain.size()), 16, 16, kTexFormatRGBA32, 5, 2);
    ASSERT_EQ(3u, uploads.size());
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(i, uploads[size_t(i)].level);
        EXPECT_EQ(4 >> i, uploads[size_t(i)].width);
    }
    // Every level of the chain is registered, the skipped ones included.
    EXPECT_EQ(before + 1024 + 256 + 64 + 16 + 4, GetExternalAllocationTotal());

    // A driver limit of 8: the 16 x 16 level is dropped and the 8 x 8 one is ES level 0.
    uploads.clear();
    gGraphicsCaps.maxTextureSize = 8;
    m_State.UploadTexture2D(m_Texture, kTexDim2D, chain.data(), int(chain.size()), 16, 16, kTexFormatRGBA32, 5, 0);
    ASSERT_EQ(4u, uploads.size());
    EXPECT_EQ(0, uploads[0].level);
    EXPECT_EQ(8, uploads[0].width);
    // 1364 is the same 1024 + 256 + 64 + 16 + 4 as before: uploading into the same texture again
    // replaces its registered size instead of adding to it.
    EXPECT_EQ(before + 1364, GetExternalAllocationTotal());

    // Data shorter than its chain: the levels it lacks are not read.
    uploads.clear();
    gGraphicsCaps.maxTextureSize = 2048;
    // Level 0 takes 1024 bytes and the 8 x 8 level needs 256, but 100 remain, so a single upload
    // is expected.
    m_State.UploadTexture2D(m_Texture, kTexDim2D, chain.data(), 1024 + 100, 16, 16, kTexFormatRGBA32, 5, 0);
    EXPECT_EQ(1u, uploads.size());
    // The hook has to go before the local vector does, or a later upload would write through a
    // dangling pointer.
    gGLES11.glTexImage2D = s_ForwardTexImage;
    s_Uploads = nullptr;

    LogCapture log;
    m_State.UploadTexture2D(m_Texture, kTexDimCUBE, chain.data(), int(chain.size()), 16, 16, kTexFormatRGBA32, 1, 0);
    EXPECT_TRUE(log.Contains("Incorrect texture dimension! (dimension = 4)"));
}

TEST_F(TexturesGLES11Test, ReadbackIntoTheFiveFormats)
{
    const float colour[4] = {0.2f, 0.4f, 0.6f, 0.8f}; // 51, 102, 153, 204
    m_State.Clear(kGfxClearColor, colour, 1.0f, 0);
    // 51, 102 and 153 shrink to 6, 25 and 19, which pack to 0x3333; the expected bytes below are
    // its low half, then its high half.
    const UInt16 rgb565 = UInt16((51 >> 3) << 11 | (102 >> 2) << 5 | (153 >> 3));
    const struct
    {
        int format;
        int bytes;
        std::vector<int> expected;
    } cases[] = {
        {kTexFormatRGBA32, 4, {51, 102, 153, 204}},
        {kTexFormatARGB32, 4, {204, 51, 102, 153}},
        {kTexFormatRGB24, 3, {51, 102, 153}},
        {kTexFormatAlpha8, 1, {204}},
        {kTexFormatRGB565, 2, {rgb565 & 0xFF, rgb565 >> 8}},
    };
    for (const auto& c : cases)
    {
        // A 6 x 4 image read at (1, 1): the untouched border stays 0.
        std::vector<UInt8> pixels(size_t(6 * 4 * c.bytes), 0);
        ImageReference image(6, 4, 6 * c.bytes, c.format, pixels.data());
        ASSERT_TRUE(m_State.ReadbackImage(image, 0, 0, 4, 2, 1, 1)) << c.format;
        for (int i = 0; i < c.bytes; ++i)
        {
            EXPECT_EQ(0, pixels[size_t(i)]) << c.format;
            // Skips one row of 6 pixels and one column, so it is the first pixel written: byte 28
            // for a 4-byte format.
            const UInt8 value = pixels[size_t((6 + 1) * c.bytes + i)];
            if (c.format == kTexFormatRGB565)
                EXPECT_EQ(c.expected[size_t(i)], value) << "565 byte " << i; // whole 5/6-bit steps
            else
                EXPECT_NEAR(c.expected[size_t(i)], value, 1) << c.format << " byte " << i;
        }
    }
    std::vector<UInt8> pixels(64 * 4, 0);
    ImageReference rgba4444(4, 4, 8, kTexFormatRGBA4444, pixels.data());
    // RGBA4444 is not among the formats read back above; the call must report failure.
    EXPECT_FALSE(m_State.ReadbackImage(rgba4444, 0, 0, 4, 4, 0, 0));
    ImageReference small(4, 4, 16, kTexFormatRGBA32, pixels.data());
    EXPECT_FALSE(m_State.ReadbackImage(small, 0, 0, 4, 4, 1, 0)); // would write past the rows
}

TEST_F(TexturesGLES11Test, DeletingATextureResetsTheUnitsThatHeldIt)
{
    const UInt8 texel[4] = {1, 2, 3, 4};
    m_State.UploadTexture2D(m_Texture, kTexDim2D, texel, 4, 1, 1, kTexFormatRGBA32, 1, 0);
    m_State.SetTexture(1, m_Texture, 0.0f);
    // The upload alone put the texture on unit 0, so together with the call above two units hold
    // it when it is deleted.
    ASSERT_TRUE(m_State.units[0].enabled);
    m_State.DeleteTexture(m_Texture);
    EXPECT_EQ(-1, m_State.units[0].texture);
    EXPECT_EQ(-1, m_State.units[1].texture);
    EXPECT_FALSE(m_State.units[1].enabled);
    // The name is already gone; zero keeps TearDown from deleting it a second time.
    m_Texture = 0;
}

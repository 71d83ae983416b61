// Textures of the OpenGL ES 2.0 device on Mesa's strict ES 2.0 pbuffer: the upload calls are
// recorded (formats, levels, the bytes handed over) and uploaded textures are sampled over the
// whole pbuffer by a small program of the test; readback by both of its paths.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/gles20/TexturesGLES20.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Tests/GfxDevice/gles20/GLES20DeviceFixture.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// One captured glTexImage2D call. The numbers are kept as passed, so a test can check what the
// device asked of the driver and not just what the result looks like.
struct Upload
{
    GLenum target;
    GLint level;
    GLint internalFormat;
    GLsizei width, height;
    GLenum format, type;
    // Tightly packed copy of the pixels, taken during the call because the caller's buffer may be
    // gone afterwards. Empty for null pixels and for levels of more than 64 texels.
    std::vector<UInt8> bytes;
};

// Works out how many bytes one level occupies with no padding between rows. A 2 x 1 RGB level in
// bytes gives 2 * 1 * 3 = 6, a 1 x 1 RGBA level in halves 1 * 4 * 2 = 8. A format not named here
// counts as three channels.
size_t UploadBytes(GLsizei width, GLsizei height, GLenum format, GLenum type)
{
    size_t channels = format == GL_RGBA || format == GL_SRGB_ALPHA_EXT ? 4 : format == GL_ALPHA ? 1 : 3;
    // Packed 16-bit texels take two bytes whatever their format says, so the channel count is
    // overridden to 2 and channelBytes stays 1.
    if (type == GL_UNSIGNED_SHORT_5_6_5 || type == GL_UNSIGNED_SHORT_4_4_4_4)
        channels = 2;
    const size_t channelBytes = type == GL_HALF_FLOAT_OES ? 2 : 1;
    return size_t(width) * size_t(height) * channels * channelBytes;
}

// The hooks are plain function pointers without a context argument, so the recorder they write to
// is reached through statics. This is null while no recorder is alive.
std::vector<Upload>* s_Uploads = nullptr;
bool s_Forward = true;
decltype(GLES20Functions::glTexImage2D) s_ForwardTexImage = nullptr;
void RecordTexImage(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                    GLenum format, GLenum type, const void* pixels)
{
    Upload upload{target, level, internalFormat, width, height, format, type, {}};
    // The limit keeps large levels from being copied: 8 x 8 is still recorded, while a 2048 x 2048
    // level leaves bytes empty and just its sizes can be checked.
    if (pixels != nullptr && width * height <= 64)
    {
        const UInt8* bytes = static_cast<const UInt8*>(pixels);
        upload.bytes.assign(bytes, bytes + UploadBytes(width, height, format, type));
    }
    s_Uploads->push_back(upload);
    // Without forwarding the driver never sees the level, so such a texture must not be sampled
    // afterwards.
    if (s_Forward)
        s_ForwardTexImage(target, level, internalFormat, width, height, border, format, type, pixels);
}

// Records glTexImage2D for the scope (forwarded to Mesa unless told not to).
class UploadRecorder
{
public:
    // Saves the current entry point before replacing it. Recorders must not be nested: an inner
    // one would save RecordTexImage itself as the forward target, and a forwarded call would then
    // recurse without end.
    explicit UploadRecorder(bool forward = true)
    {
        s_Uploads = &uploads;
        s_Forward = forward;
        s_ForwardTexImage = gGLES20.glTexImage2D;
        gGLES20.glTexImage2D = &RecordTexImage;
    }
    // Restoring in the destructor also covers an ASSERT that returns early from the test, so later
    // uploads do not reach a dead vector.
    ~UploadRecorder()
    {
        gGLES20.glTexImage2D = s_ForwardTexImage;
        s_Uploads = nullptr;
    }
    std::vector<Upload> uploads;
};

struct Parameter
{
    GLenum name;
    GLint value;
};
std::vector<Parameter>* s_Parameters = nullptr;
// Not forwarded: while this hook is installed the real texture keeps its old parameters.
void RecordTexParameter(GLenum, GLenum name, GLint value) { s_Parameters->push_back({name, value}); }

// The reference decoder of one DXT5 block: interpolated alpha, four-colour block.
void DecodeDXT5Block(const UInt8 block[16], UInt8 out[16][4])
{
    // The first two entries are the stored endpoints, and the loop derives the other six from
    // them.
    int alpha[8] = {block[0], block[1]};
    // The order of the endpoints picks the mode. With 255 and 0, entry 2 is (6 * 255 + 0) / 7 =
    // 218 and all six are interpolated. When the first is not the greater, four are interpolated
    // in fifths and entries 6 and 7 are fixed at 0 and 255.
    for (int i = 2; i < 8; ++i)
        alpha[i] = alpha[0] > alpha[1] ? ((8 - i) * alpha[0] + (i - 1) * alpha[1]) / 7
                   : i < 6            ? ((6 - i) * alpha[0] + (i - 1) * alpha[1]) / 5
                   : i == 6           ? 0
                                      : 255;
    // Sixteen 3-bit indices make 48 bits, too many for 32, gathered with the lowest byte first so
    // that pixel p starts at bit 3 * p.
    UInt64 alphaBits = 0;
    for (int i = 0; i < 6; ++i)
        alphaBits |= UInt64(block[2 + i]) << (8 * i);
    // Both endpoints are 5:6:5 values stored low byte first: the bytes 0x00, 0xF8 give 0xF800,
    // which expands to red 255 with green and blue 0.
    const int c0 = block[8] | block[9] << 8, c1 = block[10] | block[11] << 8;
    int colors[4][3];
    for (int k = 0; k < 2; ++k)
    {
        const int c = k == 0 ? c0 : c1;
        colors[k][0] = ((c >> 11) & 31) * 255 / 31;
        colors[k][1] = ((c >> 5) & 63) * 255 / 63;
        colors[k][2] = (c & 31) * 255 / 31;
    }
    // The two thirds are computed whichever endpoint is greater, because DXT5 has no three-colour
    // mode as DXT1 does. The division truncates, so comparisons with this decoder need a tolerance
    // of 1.
    for (int ch = 0; ch < 3; ++ch)
    {
        colors[2][ch] = (2 * colors[0][ch] + colors[1][ch]) / 3;
        colors[3][ch] = (colors[0][ch] + 2 * colors[1][ch]) / 3;
    }
    // The top byte is widened before its shift, since shifting it by 24 as a signed int could run
    // into the sign bit. Pixel 0 sits in the lowest two bits.
    const UInt32 indices = UInt32(block[12] | block[13] << 8 | block[14] << 16) | UInt32(block[15]) << 24;
    for (int p = 0; p < 16; ++p)
    {
        const int index = (indices >> (2 * p)) & 3;
        for (int ch = 0; ch < 3; ++ch)
            out[p][ch] = UInt8(colors[index][ch]);
        out[p][3] = UInt8(alpha[(alphaBits >> (3 * p)) & 7]);
    }
}
}

class TexturesGLES20Test : public GLES20DeviceTest
{
protected:
    // The base fixture may leave the device null. Nothing is generated then, and m_Texture stays
    // 0, which TearDown takes as nothing to delete.
    void SetUp() override
    {
        GLES20DeviceTest::SetUp();
        if (m_Device == nullptr)
            return;
        gGLES20.glGenTextures(1, &m_Texture);
    }
    // Both deletes come before the base TearDown because they still use the device and the GL
    // functions. The texture goes through the device so that its registration and unit state are
    // dropped too.
    void TearDown() override
    {
        if (m_Device != nullptr && m_Texture != 0)
            m_Device->DeleteTexture(m_Texture);
        if (m_Program != 0)
            gGLES20.glDeleteProgram(m_Program);
        GLES20DeviceTest::TearDown();
    }
    // The texture over the whole pbuffer, point-sampled, by a program of the test; the pixel at (x, y).
    void SampleTexture(int x, int y, unsigned char out[4])
    {
        const GLES20Functions& gl = gGLES20;
        // The program is built on the first call and reused until TearDown, so a test can sample
        // several times at little cost.
        if (m_Program == 0)
        {
            const char* vertex = "attribute vec2 p; varying vec2 uv;\n"
                                 "void main() { uv = p * 0.5 + 0.5; gl_Position = vec4(p, 0.0, 1.0); }\n";
            const char* fragment = "precision mediump float; varying vec2 uv; uniform sampler2D t;\n"
                                   "void main() { gl_FragColor = texture2D(t, uv); }\n";
            m_Program = gl.glCreateProgram();
            for (GLenum type : {GLenum(GL_VERTEX_SHADER), GLenum(GL_FRAGMENT_SHADER)})
            {
                const GLuint shader = gl.glCreateShader(type);
                const char* text = type == GL_VERTEX_SHADER ? vertex : fragment;
                gl.glShaderSource(shader, 1, &text, nullptr);
                gl.glCompileShader(shader);
                gl.glAttachShader(m_Program, shader);
                // The shader is attached by now, so this just marks it for deletion; GL frees it
                // together with the program.
                gl.glDeleteShader(shader);
            }
            // Attribute locations take effect at link time, so this has to precede glLinkProgram.
            // The draw below feeds attribute 0.
            gl.glBindAttribLocation(m_Program, 0, "p");
            gl.glLinkProgram(m_Program);
        }
        // Point filtering, clamping and no mipmaps. GL's default minifying filter uses mipmaps,
        // which would make a texture with a missing level incomplete and sample as black.
        m_Device->SetTextureParams(m_Texture, kTexDim2D, 0, 1, 1, false, 0);
        gl.glUseProgram(m_Program);
        // The sampler reads unit 0. Nothing here binds the texture, so the draw relies on the
        // device calls having left it bound there.
        gl.glUniform1i(gl.glGetUniformLocation(m_Program, "t"), 0);
        const float corners[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
        // The corners are read from client memory at the draw, so the array has to stay alive
        // until glDrawArrays and no vertex buffer may be bound.
        gl.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
        gl.glEnableVertexAttribArray(0);
        gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        gl.glDisableVertexAttribArray(0);
        // The program and the attribute array were changed behind the device's back, so it is told
        // to drop what it believes about the current GL state.
        m_Device->InvalidateState();
        ReadPixel(x, y, out);
    }
    // The default tolerance of 1 absorbs rounding between the texture, the shader and the pbuffer.
    void ExpectSampled(int x, int y, const int expected[4], int tolerance = 1)
    {
        unsigned char pixel[4];
        SampleTexture(x, y, pixel);
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(expected[c], pixel[c], tolerance) << "pixel " << x << "," << y << " channel " << c;
    }

    GLuint m_Texture = 0;
    GLuint m_Program = 0;
};

TEST_F(TexturesGLES20Test, FormatsWithoutAnUploadOfTheirOwnGoUpAsTheirFallback)
{
    // ARGB32 moves its first byte to the end: 200, 10, 20, 30 goes up as 10, 20, 30, 200. Alpha16
    // keeps the high byte of each little-endian value, so 0x8000 becomes 0x80. An alpha texture
    // samples with black colour, an RGB one with alpha 255.
    const struct
    {
        int format;
        std::vector<UInt8> texel; // two texels
        int upload;
        GLint internal;
        GLenum type;
        std::vector<UInt8> uploaded;
        int r, g, b, a;            // the first texel sampled
    } cases[] = {
        {kTexFormatARGB32, {200, 10, 20, 30, 1, 2, 3, 4}, kTexFormatRGBA32, GL_RGBA, GL_UNSIGNED_BYTE,
         {10, 20, 30, 200, 2, 3, 4, 1}, 10, 20, 30, 200},
        {kTexFormatBGR24, {30, 20, 10, 6, 5, 4}, kTexFormatRGB24, GL_RGB, GL_UNSIGNED_BYTE, {10, 20, 30, 4, 5, 6},
         10, 20, 30, 255},
        {kTexFormatAlpha16, {0x00, 0x80, 0xFF, 0x40}, kTexFormatAlpha8, GL_ALPHA, GL_UNSIGNED_BYTE, {0x80, 0x40}, 0, 0,
         0, 128},
        {kTexFormatRGBA32, {40, 50, 60, 70, 1, 2, 3, 4}, kTexFormatRGBA32, GL_RGBA, GL_UNSIGNED_BYTE,
         {40, 50, 60, 70, 1, 2, 3, 4}, 40, 50, 60, 70},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.format);
        // Both start as true, so the checks below also prove that the call writes them.
        bool compressed = true, decompress = true;
        EXPECT_EQ(c.upload, ChooseGLES20UploadFormat(c.format, compressed, decompress));
        EXPECT_FALSE(compressed);
        EXPECT_FALSE(decompress);
        {
            UploadRecorder recorder;
            m_Device->UploadTexture2D(m_Texture, kTexDim2D, c.texel.data(), int(c.texel.size()), 2, 1, c.format, 1, 0,
                                      0, 0, 0);
            ASSERT_EQ(1u, recorder.uploads.size());
            EXPECT_EQ(c.internal, recorder.uploads[0].internalFormat);
            // ES 2.0 requires the internal format and the format of glTexImage2D to be equal.
            EXPECT_EQ(GLenum(c.internal), recorder.uploads[0].format);
            EXPECT_EQ(c.type, recorder.uploads[0].type);
            EXPECT_EQ(c.uploaded, recorder.uploads[0].bytes);
        }
        const int expected[4] = {c.r, c.g, c.b, c.a};
        // Column 8 lies in the left half of the pbuffer, which the first of the two texels covers.
        ExpectSampled(8, 32, expected);
    }
}

TEST_F(TexturesGLES20Test, ARGBFloatGoesUpAsRGBAHalfFloatsOrTheRGBA32Fallback)
{
    // Halves, to the bit.
    const struct
    {
        // The table covers the edges: 65504 is the largest finite half, 1.0e6 overflows to
        // infinity, 5.96e-8 is the smallest subnormal and 1.0e-9 falls to zero. The last two
        // values lie midway between neighbouring halves and go to the even one, 0x3C00 down and
        // 0x3C02 up.
        float value;
        UInt16 half;
    } halves[] = {{0.0f, 0x0000},     {1.0f, 0x3C00},        {0.5f, 0x3800},  {-2.0f, 0xC000},
                  {65504.0f, 0x7BFF}, {1.0e6f, 0x7C00},      {5.96046448e-8f, 0x0001},
                  {1.0e-9f, 0x0000},  {1.00048828f, 0x3C00}, {1.00146484f, 0x3C02}};
    for (const auto& h : halves)
        EXPECT_EQ(h.half, FloatToHalfGLES20(h.value)) << h.value;
    // Stands apart from the table to pin the exact NaN pattern, a quiet NaN with a clear sign.
    EXPECT_EQ(0x7E00, FloatToHalfGLES20(std::nanf("")));

    // One ARGB texel of four floats: alpha 1, red 0.25, green 0.5, blue 0.75.
    const float texel[4] = {1.0f, 0.25f, 0.5f, 0.75f};
    const UInt8* bytes = reinterpret_cast<const UInt8*>(texel);
    // The padding spaces let the search match whole names. Without them
    // GL_OES_texture_half_float_linear would count as GL_OES_texture_half_float.
    const std::string extensions =
        " " + std::string(reinterpret_cast<const char*>(gGLES20.glGetString(GL_EXTENSIONS))) + " ";
    const bool halfFloatTextures = extensions.find(" GL_OES_texture_half_float ") != std::string::npos;
    EXPECT_EQ(halfFloatTextures, gGraphicsCaps.supportsTextureFormat[kTexFormatARGBFloat]);
    // 0.25 * 255 = 63.75 rounds to 64, 0.5 to 128 and 0.75 to 191, with alpha moved from first to
    // last. Both routes have to sample alike.
    const int expected[4] = {64, 128, 191, 255};
    // The half-float route runs just where the driver has it; the fallback is forced by clearing
    // the capability, so it is tested on any driver.
    for (bool supported : {true, false})
    {
        if (supported && !halfFloatTextures)
            continue;
        SCOPED_TRACE(supported);
        gGraphicsCaps.supportsTextureFormat[kTexFormatARGBFloat] = supported;
        {
            UploadRecorder recorder;
            m_Device->UploadTexture2D(m_Texture, kTexDim2D, bytes, sizeof(texel), 1, 1, kTexFormatARGBFloat, 1, 0, 0,
                                      0, 0);
            ASSERT_EQ(1u, recorder.uploads.size());
            const Upload& upload = recorder.uploads[0];
            EXPECT_EQ(GLenum(supported ? GL_HALF_FLOAT_OES : GL_UNSIGNED_BYTE), upload.type);
            if (supported)
            {
                // The halves of 0.25, 0.5, 0.75 and 1, in RGBA order. Comparing the memory checks
                // the width, the order and the bits together.
                const UInt16 rgba[4] = {0x3400, 0x3800, 0x3A00, 0x3C00};
                ASSERT_EQ(sizeof(rgba), upload.bytes.size());
                EXPECT_EQ(0, std::memcmp(rgba, upload.bytes.data(), sizeof(rgba)));
            }
            else
                EXPECT_EQ(std::vector<UInt8>({64, 128, 191, 255}), upload.bytes);
        }
        ExpectSampled(32, 32, expected);
    }
}

TEST_F(TexturesGLES20Test, LevelsAboveTheMaximumAreSkippedAndTheRestMoveUp)
{
    // 4096 x 4096 under a maximum of 2048: level 1 becomes level 0. Not handed to Mesa.
    std::vector<UInt8> chain(size_t(CalculateImageMipMapSize(4096, 4096, kTexFormatAlpha8, 3)), 7);
    // 2048 is still allowed, so exactly one level of the three is too large.
    gGraphicsCaps.maxTextureSize = 2048;
    // Totals are compared against this starting value, so allocations made before the upload do
    // not matter.
    const size_t before = GetExternalAllocationTotal();
    {
        // Not forwarded, and both levels are far above 64 texels, so just their numbers and sizes
        // are recorded.
        UploadRecorder recorder(false);
        m_Device->UploadTexture2D(m_Texture, kTexDim2D, chain.data(), int(chain.size()), 4096, 4096, kTexFormatAlpha8,
                                  3, 0, 0, 0, 0);
        ASSERT_EQ(2u, recorder.uploads.size());
        EXPECT_EQ(0, recorder.uploads[0].level);
        EXPECT_EQ(2048, recorder.uploads[0].width);
        EXPECT_EQ(1, recorder.uploads[1].level);
        EXPECT_EQ(1024, recorder.uploads[1].height);
    }
    // Every level of the chain is registered under the texture's name.
    EXPECT_EQ(before + chain.size(), GetExternalAllocationTotal());

    // Two quality levels skipped of a 16 x 16 chain; a second upload replaces the registration.
    const std::vector<UInt8> small(size_t(CalculateImageSizeWithMips(16, 16, kTexFormatRGBA32)), 128);
    {
        UploadRecorder recorder;
        m_Device->UploadTexture2D(m_Texture, kTexDim2D, small.data(), int(small.size()), 16, 16, kTexFormatRGBA32, 5,
                                  0, 2, 0, 0);
        // The sides are 16, 8, 4, 2 and 1. Dropping two leaves 4, 2 and 1, numbered again from
        // level 0.
        ASSERT_EQ(3u, recorder.uploads.size());
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(i, recorder.uploads[size_t(i)].level);
            EXPECT_EQ(4 >> i, recorder.uploads[size_t(i)].width);
        }
    }
    // The total is the starting value plus 1364 bytes (1024 + 256 + 64 + 16 + 4). Had the first
    // chain stayed registered, its 22020096 bytes would still be included. Skipped levels count
    // here as well.
    EXPECT_EQ(before + small.size(), GetExternalAllocationTotal());
    // Data shorter than its chain: the levels it lacks are not read.
    {
        UploadRecorder recorder;
        // Level 0 takes 1024 bytes. Level 1 needs 256 but only 100 remain, so the upload has to
        // stop after one level.
        m_Device->UploadTexture2D(m_Texture, kTexDim2D, small.data(), 1024 + 100, 16, 16, kTexFormatRGBA32, 5, 0, 0,
                                  0, 0);
        EXPECT_EQ(1u, recorder.uploads.size());
    }

    LogCapture log;
    m_Device->UploadTexture2D(m_Texture, 3, small.data(), int(small.size()), 16, 16, kTexFormatRGBA32, 1, 0, 0, 0, 0);
    EXPECT_TRUE(log.Contains("Incorrect texture dimension! (dimension = 3)"));
    m_Device->UploadTexture3D(m_Texture, small.data(), int(small.size()), 4, 4, 4, kTexFormatRGBA32, 1, 0);
    EXPECT_TRUE(log.Contains("3D textures are not supported by OpenGLES!"));
}

TEST_F(TexturesGLES20Test, DXT5WithoutS3TCIsDecodedOncePerUploadLikeTheReference)
{
    // An 8 x 8 chain of 4 blocks, then one block each for 4 x 4, 2 x 2 and 1 x 1.
    std::vector<UInt8> chain;
    // Seven blocks of 16 bytes: four for 8 x 8 and one for each smaller level.
    for (int b = 0; b < 7; ++b)
    {
        // The endpoints vary with b so that both alpha modes occur: block 5 has 105 over 100 and
        // interpolates all six, block 6 has 75 under 120 and uses the fixed 0 and 255. The varied
        // bytes also make a block read from the wrong offset show up.
        const UInt8 block[16] = {UInt8(255 - 30 * b), UInt8(20 * b), 0x24, 0x92, 0x49, UInt8(0x92 + b), 0x24, 0x49,
                                 0x00, 0xF8, UInt8(0x1F + b), 0x00, UInt8(0x1B * b), 0x55, 0xE4, UInt8(0xAA - b)};
        chain.insert(chain.end(), block, block + 16);
    }
    // Clearing the support flags forces decoding even on a driver that has S3TC. The loop relies
    // on the DXT formats having consecutive values.
    for (int format = kTexFormatDXT1; format <= kTexFormatDXT5; ++format)
        gGraphicsCaps.supportsTextureFormat[format] = false;
    UploadRecorder recorder;
    LogCapture log;
    m_Device->UploadTexture2D(m_Texture, kTexDim2D, chain.data(), int(chain.size()), 8, 8, kTexFormatDXT5, 4, 0, 0, 0,
                              0);
    const std::string warning = "WARNING: DXT texture format is not supported, decompressing texture\n";
    const std::string text = log.Text();
    ASSERT_NE(std::string::npos, text.find(warning));
    // Searching on from just behind the first hit shows that one upload of four levels warns once,
    // not once per level.
    EXPECT_EQ(std::string::npos, text.find(warning, text.find(warning) + 1));
    ASSERT_EQ(4u, recorder.uploads.size());
    int side = 8;
    // Runs on across the levels rather than starting again, since their blocks follow one another
    // in the chain: 0 to 3, then 4, 5 and 6.
    size_t block = 0;
    for (const Upload& upload : recorder.uploads)
    {
        SCOPED_TRACE(side);
        EXPECT_EQ(GL_RGBA, upload.internalFormat);
        EXPECT_EQ(GLenum(GL_UNSIGNED_BYTE), upload.type);
        ASSERT_EQ(size_t(side * side * 4), upload.bytes.size());
        // Rounds up to whole blocks: side 8 gives 2, while 4, 2 and 1 give 1.
        const int blocks = (side + 3) / 4;
        for (int by = 0; by < blocks; ++by)
            for (int bx = 0; bx < blocks; ++bx, ++block)
            {
                UInt8 decoded[16][4];
                DecodeDXT5Block(&chain[block * 16], decoded);
                for (int p = 0; p < 16; ++p)
                {
                    const int x = bx * 4 + p % 4, y = by * 4 + p / 4;
                    // Levels of side 2 and 1 still store a full 4 x 4 block; its texels outside
                    // the image must not be compared.
                    if (x >= side || y >= side)
                        continue;
                    for (int c = 0; c < 4; ++c)
                        EXPECT_NEAR(decoded[p][c], upload.bytes[size_t((y * side + x) * 4 + c)], 1)
                            << x << "," << y << " channel " << c;
                }
            }
        side /= 2;
    }
    // A second upload warns again.
    m_Device->UploadTexture2D(m_Texture, kTexDim2D, chain.data(), 16, 4, 4, kTexFormatDXT5, 1, 0, 0, 0, 0);
    const std::string after = log.Text();
    // Starts where the earlier log text ended, so the first warning cannot satisfy the check.
    EXPECT_NE(std::string::npos, after.find(warning, text.size()));
}

TEST_F(TexturesGLES20Test, ColourSpaceOneTakesTheSRGBColumnAndCubeFacesGoInOrder)
{
    const UInt8 texel[4] = {10, 20, 30, 40};
    {
        // Not forwarded, so the result does not depend on the driver accepting sRGB formats.
        UploadRecorder recorder(false);
        m_Device->UploadTexture2D(m_Texture, kTexDim2D, texel, 4, 1, 1, kTexFormatRGBA32, 1, 0, 0, 0, 1);
        // Colour space 2 also selects the sRGB format, while 0 in the next call keeps the plain
        // one.
        m_Device->UploadTexture2D(m_Texture, kTexDim2D, texel, 3, 1, 1, kTexFormatRGB24, 1, 0, 0, 0, 2);
        m_Device->UploadTexture2D(m_Texture, kTexDim2D, texel, 4, 1, 1, kTexFormatRGBA32, 1, 0, 0, 0, 0);
        ASSERT_EQ(3u, recorder.uploads.size());
        EXPECT_EQ(GL_SRGB_ALPHA_EXT, recorder.uploads[0].internalFormat);
        EXPECT_EQ(GLenum(GL_SRGB_ALPHA_EXT), recorder.uploads[0].format);
        EXPECT_EQ(GL_SRGB_EXT, recorder.uploads[1].internalFormat);
        EXPECT_EQ(GL_RGBA, recorder.uploads[2].internalFormat);
    }
    // Six faces of 2 x 2 with two levels each, +X to -Z, each from its own offset.
    const int faceBytes = 4 * 4 + 4;
    std::vector<UInt8> faces(size_t(6 * faceBytes));
    // Fills each face's 20 bytes, 16 for level 0 and 4 for level 1, with the face number. Face 2
    // covers bytes 40 to 59 and its second level starts at 56, so the first byte of an upload
    // tells which face it was read from.
    for (size_t i = 0; i < faces.size(); ++i)
        faces[i] = UInt8(i / size_t(faceBytes));
    UploadRecorder recorder;
    m_Device->UploadTextureCube(m_Texture, faces.data(), int(faces.size()), faceBytes, 2, kTexFormatRGBA32, 2, 0, 0);
    ASSERT_EQ(12u, recorder.uploads.size());
    for (int face = 0; face < 6; ++face)
        for (int level = 0; level < 2; ++level)
        {
            const Upload& upload = recorder.uploads[size_t(face * 2 + level)];
            // The cube face enums are consecutive from positive X, so adding the face number gives
            // the target.
            EXPECT_EQ(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), upload.target);
            EXPECT_EQ(level, upload.level);
            ASSERT_FALSE(upload.bytes.empty());
            EXPECT_EQ(face, upload.bytes[0]);
        }
    // The twelve uploads were forwarded, so this also shows that the driver accepted them.
    EXPECT_EQ(GLenum(GL_NO_ERROR), gGLES20.glGetError());
}

TEST_F(TexturesGLES20Test, FiltersAndWrapFollowTheSettings)
{
    const UInt8 texel[4] = {1, 2, 3, 4};
    // Uploaded before the hook goes in, so parameters set during the upload are not recorded.
    m_Device->UploadTexture2D(m_Texture, kTexDim2D, texel, 4, 1, 1, kTexFormatRGBA32, 1, 0, 0, 0, 0);
    std::vector<Parameter> parameters;
    s_Parameters = &parameters;
    // Restored by hand at the end. The checks in between must stay EXPECTs, since an ASSERT would
    // return with the hook still installed and s_Parameters dangling.
    const auto saved = gGLES20.glTexParameteri;
    gGLES20.glTexParameteri = &RecordTexParameter;
    // Filter 2 differs from 1 only with mipmaps: 1 takes the nearest level, 2 blends between two.
    // Magnifying never involves mipmaps.
    const struct
    {
        int filter;
        bool mips;
        int wrap;
        GLint magnify, minify, wrapMode;
    } cases[] = {
        {0, false, 0, GL_NEAREST, GL_NEAREST, GL_REPEAT},
        {1, false, 1, GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE},
        {2, false, 1, GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE},
        {0, true, 0, GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST, GL_REPEAT},
        {1, true, 0, GL_LINEAR, GL_LINEAR_MIPMAP_NEAREST, GL_REPEAT},
        {2, true, 0, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR, GL_REPEAT},
    };
    for (const auto& c : cases)
    {
        parameters.clear();
        m_Device->SetTextureParams(m_Texture, kTexDim2D, c.filter, c.wrap, 1, c.mips, 0);
        // -1 is no GL enum, so a parameter that was never set fails its check. If one is set
        // twice, the last value counts, as it would in GL.
        GLint found[4] = {-1, -1, -1, -1};
        for (const Parameter& p : parameters)
        {
            if (p.name == GL_TEXTURE_MAG_FILTER)
                found[0] = p.value;
            else if (p.name == GL_TEXTURE_MIN_FILTER)
                found[1] = p.value;
            else if (p.name == GL_TEXTURE_WRAP_S)
                found[2] = p.value;
            else if (p.name == GL_TEXTURE_WRAP_T)
                found[3] = p.value;
        }
        EXPECT_EQ(c.magnify, found[0]) << c.filter << " " << c.mips;
        EXPECT_EQ(c.minify, found[1]) << c.filter << " " << c.mips;
        EXPECT_EQ(c.wrapMode, found[2]);
        EXPECT_EQ(c.wrapMode, found[3]);
    }
    gGLES20.glTexParameteri = saved;
    s_Parameters = nullptr;
}

TEST_F(TexturesGLES20Test, CompressedSizesCountBlocksAndThePVRTCMinimum)
{
    // PVRTC has a floor of 32 bytes, which 4 x 4 hits at both rates; 32 x 32 at 2 bits is 256. The
    // others round up to 4 x 4 blocks: DXT1 at 5 x 5 takes 2 * 2 blocks of 8 bytes, 32 in all. An
    // uncompressed format gives 0.
    const struct
    {
        int format, width, height, bytes;
    } cases[] = {
        {kTexFormatPVRTC_RGB2, 4, 4, 32},  {kTexFormatPVRTC_RGBA2, 4, 4, 32}, {kTexFormatPVRTC_RGB4, 4, 4, 32},
        {kTexFormatPVRTC_RGBA4, 4, 4, 32}, {kTexFormatPVRTC_RGB2, 32, 32, 256}, {kTexFormatPVRTC_RGB4, 32, 16, 256},
        {kTexFormatDXT1, 5, 5, 32},        {kTexFormatDXT5, 1, 1, 16},        {kTexFormatATC_RGB4, 8, 4, 16},
        {kTexFormatATC_RGBA8, 8, 8, 64},   {kTexFormatETC_RGB4, 6, 2, 16},    {kTexFormatRGBA32, 4, 4, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.bytes, CompressedImageSizeGLES20(c.format, c.width, c.height))
            << c.format << " " << c.width << "x" << c.height;
}

namespace
{
// A driver whose read format is the one injected: glGetIntegerv answers it, and glReadPixels
// serves it by reading RGBA from Mesa and packing.
GLint s_ReadFormat = 0, s_ReadType = 0;
// The format and type the device asked for, in call order, which reveals the path it took.
std::vector<std::pair<GLenum, GLenum> >* s_Reads = nullptr;
decltype(GLES20Functions::glGetIntegerv) s_ForwardGetIntegerv = nullptr;
decltype(GLES20Functions::glReadPixels) s_ForwardReadPixels = nullptr;
void InjectedGetIntegerv(GLenum name, GLint* value)
{
    if (name == GL_IMPLEMENTATION_COLOR_READ_FORMAT)
        *value = s_ReadFormat;
    else if (name == GL_IMPLEMENTATION_COLOR_READ_TYPE)
        *value = s_ReadType;
    else
        s_ForwardGetIntegerv(name, value);
}
// Serves the announced format on any driver: RGBA in bytes is the pair ES 2.0 guarantees for this
// kind of surface, and the result is packed from it. Rows are written without padding.
void InjectedReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels)
{
    s_Reads->push_back({format, type});
    std::vector<UInt8> rgba(size_t(width * height * 4));
    s_ForwardReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    UInt8* out = static_cast<UInt8*>(pixels);
    for (int i = 0; i < width * height; ++i)
    {
        const UInt8* p = &rgba[size_t(i * 4)];
        if (format == GL_RGBA)
            std::memcpy(out + i * 4, p, 4);
        else if (format == GL_ALPHA)
            out[i] = p[3];
        else if (type == GL_UNSIGNED_BYTE)
            std::memcpy(out + i * 3, p, 3);
        else
        {
            // Drops the low bits of each channel: 51, 102, 153 become 6, 25, 19 and pack to
            // 0x3333.
            const UInt16 packed = UInt16((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | (p[2] >> 3));
            // Copied bytewise because the destination need not be aligned for a 16-bit store.
            std::memcpy(out + i * 2, &packed, 2);
        }
    }
}
}

TEST_F(TexturesGLES20Test, ReadbackServesTheFiveFormatsByBothPaths)
{
    const float colour[4] = {0.2f, 0.4f, 0.6f, 0.8f}; // 51, 102, 153, 204
    m_Device->Clear(kGfxClearColor, colour, 1.0f, 0);
    const UInt16 rgb565 = UInt16((51 >> 3) << 11 | (102 >> 2) << 5 | (153 >> 3));
    // ARGB32 matches no GL read format, so it takes the route through RGBA in both passes. The 565
    // value is listed low byte first.
    const struct
    {
        int format;
        int bytes;
        GLenum ownFormat, ownType; // 0: no direct read
        std::vector<int> expected;
    } cases[] = {
        {kTexFormatRGBA32, 4, GL_RGBA, GL_UNSIGNED_BYTE, {51, 102, 153, 204}},
        {kTexFormatARGB32, 4, 0, 0, {204, 51, 102, 153}},
        {kTexFormatRGB24, 3, GL_RGB, GL_UNSIGNED_BYTE, {51, 102, 153}},
        {kTexFormatAlpha8, 1, GL_ALPHA, GL_UNSIGNED_BYTE, {204}},
        {kTexFormatRGB565, 2, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, {rgb565 & 0xFF, rgb565 >> 8}},
    };
    std::vector<std::pair<GLenum, GLenum> > reads;
    s_Reads = &reads;
    // The real functions have to be saved before the hooks are installed, because the hooks call
    // them.
    s_ForwardGetIntegerv = gGLES20.glGetIntegerv;
    s_ForwardReadPixels = gGLES20.glReadPixels;
    gGLES20.glGetIntegerv = &InjectedGetIntegerv;
    gGLES20.glReadPixels = &InjectedReadPixels;
    for (const auto& c : cases)
    {
        for (bool direct : {true, false})
        {
            SCOPED_TRACE(std::to_string(c.format) + (direct ? " direct" : " through RGBA"));
            // In the second pass the driver announces plain RGBA, which leaves the device no
            // direct read of the other formats.
            s_ReadFormat = direct && c.ownFormat != 0 ? GLint(c.ownFormat) : GL_RGBA;
            s_ReadType = direct && c.ownFormat != 0 ? GLint(c.ownType) : GL_UNSIGNED_BYTE;
            // A full-width image read at row 1; a 6 x 4 image read at (1, 1) with a border.
            for (int width : {4, 6})
            {
                std::vector<UInt8> pixels(size_t(width * 4 * c.bytes), 0);
                ImageReference image(width, 4, width * c.bytes, c.format, pixels.data());
                // Four pixels at x = 1 in a row of 6 leave a border column on both sides, so the
                // two rows are not contiguous in memory.
                const int destX = width == 4 ? 0 : 1;
                reads.clear();
                ASSERT_TRUE(m_Device->ReadbackImage(image, 0, 0, 4, 2, destX, 1));
                ASSERT_EQ(1u, reads.size());
                // A direct read needs the driver's format to match and the rectangle to fill whole
                // rows. With the border, even a matching driver is read as RGBA and the pixels are
                // placed row by row.
                const bool straight = direct && c.ownFormat != 0 && width == 4;
                EXPECT_EQ(straight ? c.ownFormat : GLenum(GL_RGBA), reads[0].first);
                for (int i = 0; i < c.bytes; ++i)
                {
                    // The rectangle starts at row 1, so row 0 must keep its zeros.
                    EXPECT_EQ(0, pixels[size_t(i)]);
                    // The first pixel written: for width 6 and 4 bytes it is at (6 + 1) * 4 = 28.
                    // For 565 the match is exact, because an error of 1 in a packed byte is a
                    // whole colour step or more.
                    const UInt8 value = pixels[size_t((width + destX) * c.bytes + i)];
                    EXPECT_NEAR(c.expected[size_t(i)], value, c.format == kTexFormatRGB565 ? 0 : 1) << "byte " << i;
                }
            }
        }
    }
    gGLES20.glGetIntegerv = s_ForwardGetIntegerv;
    gGLES20.glReadPixels = s_ForwardReadPixels;
    s_Reads = nullptr;
    // 256 bytes are more than these 4 x 4 images need, so the refusals come from the format or the
    // rectangle and not from a lack of memory.
    std::vector<UInt8> pixels(64 * 4, 0);
    ImageReference rgba4444(4, 4, 8, kTexFormatRGBA4444, pixels.data());
    EXPECT_FALSE(m_Device->ReadbackImage(rgba4444, 0, 0, 4, 4, 0, 0));
    ImageReference bgra(4, 4, 16, kTexFormatBGRA32, pixels.data());
    EXPECT_FALSE(m_Device->ReadbackImage(bgra, 0, 0, 4, 4, 0, 0));
    ImageReference small(4, 4, 16, kTexFormatRGBA32, pixels.data());
    EXPECT_FALSE(m_Device->ReadbackImage(small, 0, 0, 4, 4, 1, 0)); // would write past the rows
}

TEST_F(TexturesGLES20Test, DeletingATextureResetsExactlyTheUnitsThatHeldIt)
{
    GLuint other = 0;
    gGLES20.glGenTextures(1, &other);
    const UInt8 texel[4] = {1, 2, 3, 4};
    m_Device->UploadTexture2D(m_Texture, kTexDim2D, texel, 4, 1, 1, kTexFormatRGBA32, 1, 0, 0, 0, 0);
    // Units 0 and 2 share the texture to be deleted, and unit 1 between them holds another as a
    // control.
    m_Device->SetTexture(kShaderFragment, 0, 0, m_Texture, kTexDim2D, 0.0f);
    m_Device->SetTexture(kShaderFragment, 1, 1, other, kTexDim2D, 0.0f);
    m_Device->SetTexture(kShaderFragment, 2, 2, m_Texture, kTexDim2D, 0.0f);
    const float matrix[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    // Gives unit 2 a doubling matrix and a generator that needs normals, so the reset has
    // something visible to undo.
    m_Device->SetTextureTransform(2, kTexDim2D, kTexGenSphereMap, false, matrix);
    m_Device->DeleteTexture(m_Texture);
    for (int unit : {0, 2})
    {
        const TextureUnitStateGLES20& state = m_Device->GetUnit(unit);
        EXPECT_EQ(-1, state.texture) << unit;
        EXPECT_EQ(0, state.dimension);
        EXPECT_EQ(0xFFFFFFFFu, state.colorCombiner);
        EXPECT_EQ(0xFFFFFFFFu, state.alphaCombiner);
        EXPECT_EQ(-1.0f, state.envColor[0]);
        EXPECT_EQ(-1, state.texGen);
        // Back from 2 to 1, the identity; on unit 0, which had no transform set, it simply has to
        // be 1 as well.
        EXPECT_EQ(1.0f, state.matrix[0]);
        EXPECT_EQ(1000000.0f, state.mipBias);
        EXPECT_TRUE(state.matrixIsIdentity);
        EXPECT_FALSE(state.texGenNeedsNormal);
    }
    EXPECT_EQ(int(other), m_Device->GetUnit(1).texture);
    // The answer for the whole device has to follow too: unit 2 was the one unit whose generator
    // needed normals.
    EXPECT_FALSE(m_Device->IsNormalRequiredForTexGen());
    // Tells TearDown that the texture is already gone, so the name is not deleted twice.
    m_Texture = 0;
    m_Device->DeleteTexture(other);
}

// Texture2D pixel access and editing on the recording device: refusals and their texts,
// mip and frame checks, level reads and writes, resizing, compression, applying and PNG export.
#include <algorithm>
#include <cstring>
#include "Runtime/Graphics/Cubemap.h"
#include "Tests/Graphics/TextureTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Each test gets a fresh texture from the constructor, so what one test does with InitTexture,
// Compress or Apply does not reach the next. The name set here is quoted in the expected log
// texts, so changing it breaks those checks.
class Texture2DPixelAccessTest : public TextureTest
{
protected:
    Texture2DPixelAccessTest()
    {
        // Compress leaves the format alone when this flag is off, as the end of
        // ResizeCompressAndEncodeByFormat shows, so the DXT checks need it on.
        gGraphicsCaps.hasS3TCCompression = true;
        texture = NewTexture<Texture2D>();
        texture->SetName("Bricks");
    }
    // Runs even when a failed ASSERT leaves the test body early, so the texture is still released.
    ~Texture2DPixelAccessTest() override { DestroySingleObject(texture); }

    // RGBA-style bytes that differ per pixel.
    void Fill()
    {
        // GetCompleteImageSize covers one frame with its mip levels, hence the factor: 4 x 4
        // ARGB32 with 2 frames gives 64 * 2 = 128 bytes. The pixels must still be in memory, as
        // the raw pointer is null once they are dropped.
        const int size = texture->GetCompleteImageSize() * texture->GetImageCount();
        UInt8* data = texture->GetRawImageData();
        for (int i = 0; i < size; ++i)
            data[i] = UInt8(i * 7 + 3);
    }
    std::vector<UInt8> Bytes() const
    {
        const UInt8* data = texture->GetRawImageData();
        return std::vector<UInt8>(data, data + texture->GetCompleteImageSize() * texture->GetImageCount());
    }

    Texture2D* texture;
};

bool IsWhite(const ColorRGBAf& c) { return c.r == 1.0f && c.g == 1.0f && c.b == 1.0f && c.a == 1.0f; }
}

TEST_F(Texture2DPixelAccessTest, UndefinedFramesAreRefusedByEveryFrameOperation)
{
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatARGB32, 0, 2));
    Fill();
    const std::vector<UInt8> before = Bytes();
    {
        LogCapture log;
        // Frame 2 is the first past the end, and -1 below is the last before the start. A refused
        // read returns opaque white.
        EXPECT_TRUE(IsWhite(texture->GetPixel(2, 0, 0)));
        EXPECT_TRUE(log.Contains("GetPixel called on an undefined image (valid values are 0 - 1"));
        EXPECT_TRUE(IsWhite(texture->GetPixelBilinear(-1, 0.5f, 0.5f)));
        EXPECT_TRUE(log.Contains("GetPixelBilinear called on an undefined image (valid values are 0 - 1"));
        texture->SetPixel(2, 0, 0, ColorRGBAf(0, 0, 0, 0));
        EXPECT_TRUE(log.Contains("SetPixel called on an undefined image (valid values are 0 - 1"));
        ColorRGBAf out[4];
        EXPECT_FALSE(texture->GetPixels(0, 0, 2, 2, 0, out, 2));
        EXPECT_TRUE(log.Contains("GetPixels called on an undefined image (valid values are 0 - 1"));
        texture->SetPixels(0, 0, 2, 2, 4, out, 0, 5);
        EXPECT_TRUE(log.Contains("SetPixels called on an undefined image (valid values are 0 - 1"));
    }
    EXPECT_EQ(before, Bytes());
    // Frame 1 is the second block: its first pixel is byte 64 on (ARGB).
    const ColorRGBAf c = texture->GetPixel(1, 0, 0);
    // Fill puts i * 7 + 3 in byte i, so byte 64 holds 451 - 256 = 195 (alpha) and byte 65 holds
    // 202 (red). In frame 0 the same places hold 3 and 10, so a read from the wrong frame fails.
    const UInt8* p = texture->GetRawImageData(1);
    EXPECT_FLOAT_EQ(p[1] / 255.0f, c.r);
    EXPECT_FLOAT_EQ(p[0] / 255.0f, c.a);
}

TEST_F(Texture2DPixelAccessTest, UnreadableTexturesAndMipLevelsAreRefused)
{
    ASSERT_TRUE(texture->InitTexture(8, 8, kTexFormatRGBA32, Texture2D::kMipmapMask, 1));
    Fill();
    {
        LogCapture log;
        ColorRGBAf out[1] = { ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f) };
        // A rectangle of zero width counts as success: the buffer keeps its values and nothing is
        // logged.
        EXPECT_TRUE(texture->GetPixels(0, 0, 0, 3, 0, out, 0));
        EXPECT_EQ(0.5f, out[0].r);
        EXPECT_TRUE(log.Lines().empty());
        EXPECT_FALSE(texture->GetPixels(0, 0, 1, 1, -1, out, 0));
        EXPECT_TRUE(log.Contains("Invalid mip level"));
        // Level 4 is refused with the same text as level -1, so the first message has to go or it
        // would satisfy the second check.
        log.Clear();
        EXPECT_FALSE(texture->GetPixels(0, 0, 1, 1, 4, out, 0));
        EXPECT_TRUE(log.Contains("Invalid mip level"));
        EXPECT_TRUE(texture->GetPixels(0, 0, 1, 1, 3, out, 0));
    }
    // A 5 x 5 texture on a device that pads it to 8 x 8 has 4 device levels but 3 in its data.
    {
        gGraphicsCaps.npot = 0;
        Texture2D* padded = NewTexture<Texture2D>();
        ASSERT_TRUE(padded->InitTexture(5, 5, kTexFormatRGBA32, Texture2D::kMipmapMask, 1));
        ASSERT_EQ(4, padded->CountMipmaps());
        LogCapture log;
        ColorRGBAf out[1];
        // The data halves 5, 2, 1 while the device size halves 8, 4, 2, 1. The limit has to come
        // from the data: level 3 would pass a check against CountMipmaps, yet it has no pixels.
        EXPECT_TRUE(padded->GetPixels(0, 0, 1, 1, 2, out, 0));
        EXPECT_FALSE(padded->GetPixels(0, 0, 1, 1, 3, out, 0));
        EXPECT_TRUE(log.Contains("Invalid mip level"));
        DestroySingleObject(padded);
    }
    // Level 3 of 8 x 8 is the last: one pixel, after 64 + 16 + 4 pixels.
    ColorRGBAf last;
    ASSERT_TRUE(texture->GetPixels(0, 0, 1, 1, 3, &last, 0));
    // Byte 84 * 4 = 336 was filled with 336 * 7 + 3 = 2355, which is 51 modulo 256, so red is 0.2.
    EXPECT_FLOAT_EQ(texture->GetRawImageData()[84 * 4] / 255.0f, last.r);

    // The second argument gives up the pixels in memory after the upload, which is why the calls
    // below are refused.
    texture->Apply(false, true);
    EXPECT_EQ(nullptr, texture->GetRawImageData());
    EXPECT_FALSE(texture->GetIsReadable());
    EXPECT_EQ(1u, device.uploads2D.size());
    LogCapture log;
    EXPECT_TRUE(IsWhite(texture->GetPixel(0, 1, 1)));
    EXPECT_TRUE(log.Contains("Texture 'Bricks' is not readable, the texture memory can not be accessed from scripts. "
                             "You can make the texture readable in the Texture Import Settings."));
    texture->Compress(false);
    EXPECT_TRUE(log.Contains("Texture 'Bricks' is not readable, Compress will not work. You can make the texture "
                             "readable in the Texture Import Settings."));
    EXPECT_FALSE(texture->ResizeWithFormat(4, 4, kTexFormatRGB24, false));
    EXPECT_TRUE(log.Contains("Texture is not readable."));
}

TEST_F(Texture2DPixelAccessTest, Pixels32ReadAndWriteWholeLevels)
{
    ASSERT_TRUE(texture->InitTexture(4, 2, kTexFormatARGB32, 0, 1));
    Fill();
    const std::vector<UInt8> before = Bytes();
    std::vector<PackedColor32> colors(8);
    // Each channel has its own range of values (0-7, 10-17, 20-27, 30-37), so swapped channels
    // show up.
    for (int i = 0; i < 8; ++i)
        colors[i] = PackedColor32(UInt8(i), UInt8(10 + i), UInt8(20 + i), UInt8(30 + i));
    {
        LogCapture log;
        // With one colour too few for 4 x 2 pixels the whole write is dropped, not just the last
        // pixel, and no message is logged.
        texture->SetPixels32(0, colors.data(), 7);
        EXPECT_EQ(before, Bytes());
        EXPECT_TRUE(log.Lines().empty());
    }
    texture->SetPixels32(0, colors.data(), 8);
    const UInt8* p = texture->GetRawImageData();
    EXPECT_TRUE(p[20] == 35 && p[21] == 5 && p[22] == 15 && p[23] == 25); // pixel 5 as A, R, G, B
    dynamic_array<PackedColor32> back(kMemTextureTemp);
    ASSERT_TRUE(texture->GetPixels32(0, back));
    ASSERT_EQ(8u, back.size());
    EXPECT_EQ(0, std::memcmp(colors.data(), back.data(), 32));

    // Level 3 of a 16 x 16 DXT1 texture is 2 x 2 but read as one 4 x 4 block.
    ASSERT_TRUE(texture->InitTexture(16, 16, kTexFormatDXT1, Texture2D::kMipmapMask, 1));
    std::memset(texture->GetRawImageData(), 0, texture->GetCompleteImageSize());
    ASSERT_TRUE(texture->GetPixels32(3, back));
    EXPECT_EQ(16u, back.size());
    // 16 x 16 has levels 0 to 4 (16, 8, 4, 2, 1), so 5 is the first that does not exist.
    EXPECT_FALSE(texture->GetPixels32(5, back));
}

TEST_F(Texture2DPixelAccessTest, ResizeCompressAndEncodeByFormat)
{
    ASSERT_TRUE(texture->InitTexture(8, 8, kTexFormatRGB24, 0, 1));
    {
        LogCapture log;
        EXPECT_FALSE(texture->ResizeWithFormat(4, 4, kTexFormatDXT1, false));
        EXPECT_TRUE(log.Contains("Can't resize to a compressed texture format"));
    }
    ASSERT_TRUE(texture->ResizeWithFormat(6, 5, kTexFormatRGB24, false));
    EXPECT_EQ(6, texture->GetDataWidth());
    Fill();
    texture->Compress(false);
    EXPECT_EQ(kTexFormatDXT1, texture->GetTextureFormat());
    // 6 x 5 rounds up to 2 x 2 blocks of 4 x 4 pixels, at 8 bytes a block.
    EXPECT_EQ(2 * 2 * 8, texture->GetCompleteImageSize());

    ASSERT_TRUE(texture->InitTexture(8, 8, kTexFormatARGB32, Texture2D::kMipmapMask, 2));
    Fill();
    texture->Compress(true);
    EXPECT_EQ(kTexFormatDXT5, texture->GetTextureFormat());
    // Of the two frames one is left after compressing, while the four mip levels stay.
    EXPECT_EQ(1, texture->GetImageCount());
    EXPECT_EQ(4, texture->CountDataMipmaps());
    const std::vector<UInt8> compressed = Bytes();
    texture->Compress(false);
    EXPECT_EQ(compressed, Bytes());

    LogCapture log;
    dynamic_array<UInt8> png(kMemTextureTemp);
    EXPECT_FALSE(texture->EncodeToPNG(png));
    EXPECT_TRUE(log.Contains("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8"));
    texture->SetPixel(0, 0, 0, ColorRGBAf(0, 0, 0, 0));
    EXPECT_TRUE(log.Contains("Unsupported texture format"));
    ASSERT_TRUE(texture->InitTexture(3, 3, kTexFormatRGB24, 0, 1));
    EXPECT_TRUE(texture->EncodeToPNG(png));
    // The PNG signature alone takes 8 bytes, so a larger result has content after it.
    EXPECT_GT(png.size(), 8u);

    // Without DXT on the device nothing changes.
    gGraphicsCaps.hasS3TCCompression = false;
    texture->Compress(false);
    EXPECT_EQ(kTexFormatRGB24, texture->GetTextureFormat());
}

TEST_F(Texture2DPixelAccessTest, ReadPixelsChecksFrameFormatAndDestination)
{
    ASSERT_TRUE(texture->InitTexture(16, 8, kTexFormatRGBA32, 0, 1));
    LogCapture log;
    device.SetInsideFrame(false);
    // Both messages come from this one call: being outside a frame does not keep the format check
    // from running.
    texture->ReadPixels(0, 0, 0, 4, 4, 0, 0, false, false);
    EXPECT_TRUE(log.Contains("ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame."));
    EXPECT_TRUE(log.Contains("Unsupported image format - the texture needs to be ARGB32 or RGB24"));

    ASSERT_TRUE(texture->InitTexture(16, 8, kTexFormatRGB24, 0, 1));
    device.SetInsideFrame(true);
    log.Clear();
    texture->ReadPixels(1, 0, 0, 4, 4, 0, 0, false, false);
    EXPECT_TRUE(log.Contains("ReadPixels called on undefined image 1 (valid values are 0 - 0"));
    struct Case { int dx, dy; };
    // The texture is 16 x 8, so 16 and 8 are the first column and row past its edges. Each bad
    // position is refused before the device is called.
    for (const Case c : { Case{ -1, 0 }, Case{ 0, -2 }, Case{ 16, 0 }, Case{ 0, 8 } })
    {
        log.Clear();
        device.ClearCalls();
        texture->ReadPixels(0, 0, 0, 4, 4, c.dx, c.dy, false, false);
        EXPECT_TRUE(log.Contains("Trying to read pixels out of bounds of texture 'Bricks'")) << c.dx << ", " << c.dy;
        EXPECT_TRUE(device.calls.empty());
    }
    // Clipped to nothing: no read.
    log.Clear();
    // Source columns -10 to -1 all lie left of the frame buffer. Unlike a bad destination, this is
    // not reported.
    texture->ReadPixels(0, -10, 0, 10, 4, 0, 0, false, false);
    EXPECT_TRUE(device.calls.empty());
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(Texture2DPixelAccessTest, CubemapFacesAreFrames)
{
    Cubemap* cubemap = NewTexture<Cubemap>();
    ASSERT_TRUE(cubemap->InitTexture(2, 2, kTexFormatRGB24, 0, 6));
    cubemap->SetPixel(5, 1, 1, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    // Rows are packed without padding, so pixel (1, 1) of a 2 x 2 RGB24 face starts at (1 * 2 + 1)
    // * 3 = 9.
    EXPECT_EQ(255, cubemap->GetRawImageData(5)[9]);
    EXPECT_EQ(0, cubemap->GetRawImageData(5)[10]);
    EXPECT_FLOAT_EQ(1.0f, cubemap->GetPixel(5, 1, 1).r);
    LogCapture log;
    cubemap->GetPixel(6, 0, 0);
    EXPECT_TRUE(log.Contains("GetPixel called on an undefined image (valid values are 0 - 5"));
    DestroySingleObject(cubemap);
}

// Texture3D: the checks of InitTexture, the 3D chain size, pixel layout of a level,
// uploads by device support and the serialized form.
#include <cstring>
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Graphics/Image.h"
#include "Tests/Graphics/TextureTestSupport.h"
#include "Tests/Misc/ObjectTransferTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

// Checks a 3D texture from creation to upload and storage, on the fixture shared with the other
// texture tests. Each test makes its own texture, fills it by InitTexture and a write of colours
// or bytes, compares what comes back with hand-worked values, and destroys the texture at the end.
// Refusals are judged by the return value, by the captured log text, or by both. The upload test
// reads the calls recorded by the fixture's device, so those are cleared before each step that
// counts them.
typedef TextureTest Texture3DTest;

TEST_F(Texture3DTest, InitTextureChecksInOrder)
{
    Texture3D* texture = NewTexture<Texture3D>();
    struct Case { int w, h, d, format; const char* message; };
    // Each row passes the checks before the one it aims at: 2048 is a power of two and its format
    // is valid, so only the range check can refuse it. The first row breaks two rules, which fixes
    // the order of size before format.
    const Case refused[] = {
        { 3, 4, 4, 99, "Texture3D has non-power of two size" },  // checked before the format
        { 4, 4, 4, kTexFormatDXT1, "Invalid texture foramt for Texture3D" },
        { 4, 4, 4, 0, "Invalid texture foramt for Texture3D" },
        { 2048, 1, 1, kTexFormatAlpha8, "Texture3D has out of range widht / height / depth" },
    };
    for (const Case& c : refused)
    {
        // A new capture for each case, so that a message left by one row cannot satisfy the next.
        LogCapture log;
        EXPECT_FALSE(texture->InitTexture(c.w, c.h, c.d, c.format, false)) << c.message;
        EXPECT_TRUE(log.Contains(c.message)) << c.w << " " << c.format;
    }
    // 1024 is accepted and the next power of two, 2048, is refused, which pins the upper limit of
    // a side.
    EXPECT_TRUE(texture->InitTexture(1024, 1, 1, kTexFormatAlpha8, false));
    EXPECT_EQ(1024u, texture->GetDataSize());
    // 4x4x4 + 2x2x2 + 1 texels of 4 bytes.
    ASSERT_TRUE(texture->InitTexture(4, 4, 4, kTexFormatRGBA32, true));
    EXPECT_EQ(292u, texture->GetDataSize());
    EXPECT_EQ(3, texture->CountMipmaps());
    DestroySingleObject(texture);
}

TEST_F(Texture3DTest, PixelsRunRowByRowThroughSlices)
{
    Texture3D* texture = NewTexture<Texture3D>();
    ASSERT_TRUE(texture->InitTexture(4, 4, 2, kTexFormatRGBA32, false));
    ColorRGBAf colors[32];
    for (int i = 0; i < 32; ++i)
        colors[i] = ColorRGBAf(0, 0, 0, 1);
    // Colours are indexed x + 4 * y + 16 * z, so 16 is the first texel of the second slice.
    colors[16] = ColorRGBAf(1, 0, 0, 1);
    texture->SetPixels(colors, 32, 0);
    // Slice 1 starts after 4 x 4 texels of 4 bytes: its texel (0, 0) is red.
    const UInt8* data = texture->GetData();
    EXPECT_EQ(255, data[64]);
    // Bytes 60 and 68 are the red of texels 15 and 17, the neighbours of the red texel.
    EXPECT_EQ(0, data[60]);
    EXPECT_EQ(0, data[68]);
    ColorRGBAf out[32];
    ASSERT_TRUE(texture->GetPixels(out, 0));
    EXPECT_EQ(1.0f, out[16].r);
    EXPECT_EQ(0.0f, out[15].r);

    LogCapture log;
    // The texture was made without mips, so level 0 is its only level and level 1 is already out
    // of range.
    texture->SetPixels(colors, 32, 1);
    EXPECT_TRUE(log.Contains("Invalid mip level"));
    EXPECT_FALSE(texture->GetPixels(out, -1));
    texture->DestroyTextureData();
    log.Clear();
    EXPECT_FALSE(texture->GetPixels(out, 0));
    EXPECT_TRUE(log.Contains("Texture has no data"));
    // A null destination is accepted although the data is gone, so this case must be answered
    // before the data check that fails above.
    EXPECT_TRUE(texture->GetPixels(nullptr, 0));
    DestroySingleObject(texture);
}

TEST_F(Texture3DTest, ExtractImageScalesTheFirstSlice)
{
    Texture3D* texture = NewTexture<Texture3D>();
    Image out(4, 4, kTexFormatRGBA32);
    // There is nothing to extract until InitTexture has created the data.
    EXPECT_FALSE(texture->ExtractImage(&out));
    // Slice 0: texel (x, y) = (x / 3, y / 3, 0.2, 1); slice 1 white.
    ASSERT_TRUE(texture->InitTexture(4, 4, 2, kTexFormatRGBA32, false));
    ColorRGBAf colors[32];
    for (int i = 0; i < 32; ++i)
        colors[i] = i < 16 ? ColorRGBAf((i % 4) / 3.0f, (i / 4) / 3.0f, 0.2f, 1) : ColorRGBAf(1, 1, 1, 1);
    texture->SetPixels(colors, 32, 0);

    ASSERT_TRUE(texture->ExtractImage(&out));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const UInt8* px = out.GetImageData() + y * out.GetRowBytes() + x * 4;
            // x / 3 of 255 is 85 * x, giving 0, 85, 170 and 255 without rounding doubt; the blue
            // of 0.2 gives 51.
            EXPECT_EQ(x * 85, px[0]) << x << "," << y;
            EXPECT_EQ(y * 85, px[1]) << x << "," << y;
            EXPECT_EQ(51, px[2]);
        }
    // Scaled to 1 x 1: a blend of slice 0 only, never slice 1's white.
    Image small(1, 1, kTexFormatRGBA32);
    ASSERT_TRUE(texture->ExtractImage(&small));
    EXPECT_LT(small.GetImageData()[0], 255);
    EXPECT_LT(small.GetImageData()[1], 255);
    // Blue is 0.2 all over slice 0, so a blend inside it stays at 51, while a share of the white
    // slice would raise it.
    EXPECT_EQ(51, small.GetImageData()[2]);
    DestroySingleObject(texture);
}

TEST_F(Texture3DTest, UploadsOnlyWithDeviceSupportAndNotOnReload)
{
    Texture3D* texture = NewTexture<Texture3D>();
    ASSERT_TRUE(texture->InitTexture(2, 2, 2, kTexFormatAlpha8, false));
    gGraphicsCaps.has3DTextures = false;
    device.ClearCalls();
    texture->UploadTexture(false);
    EXPECT_TRUE(device.calls.empty());
    gGraphicsCaps.has3DTextures = true;
    texture->UploadTexture(false);
    const std::vector<std::string> uploads = device.CallsNamed("UploadTexture3D");
    ASSERT_EQ(1u, uploads.size());
    EXPECT_EQ("UploadTexture3D(" + std::to_string(texture->GetTextureID()) + ", 8, 2, 2, 2, 1, 1, 1)", uploads[0]);
    // The upload leaves the CPU copy in place.
    EXPECT_NE(nullptr, texture->GetData());
    device.ClearCalls();
    texture->ReloadToGfxDevice();
    EXPECT_TRUE(device.calls.empty());
    DestroySingleObject(texture);
}

TEST_F(Texture3DTest, RoundTripsAndRefusesMismatchedSizes)
{
    Texture3D* source = NewTexture<Texture3D>();
    ASSERT_TRUE(source->InitTexture(2, 2, 2, kTexFormatRGB565, true));
    UInt8* data = const_cast<UInt8*>(source->GetData());
    // The chain is 2x2x2 + 1 = 9 texels of 2 bytes. The 18 bytes all differ, so a swapped pair
    // would show in the comparison.
    for (UInt32 i = 0; i < source->GetDataSize(); ++i)
        data[i] = UInt8(i + 1);
    for (bool bigEndian : { false, true })
    {
        const ByteArray bytes = WriteObject(*source, bigEndian);
        Texture3D* loaded = NewTexture<Texture3D>();
        ReadObject(*loaded, bytes, bigEndian);
        ASSERT_EQ(source->GetDataSize(), loaded->GetDataSize());
        EXPECT_EQ(2, loaded->GetDepth());
        // Texel bytes are taken as stored in either order.
        EXPECT_EQ(0, std::memcmp(data, loaded->GetData(), source->GetDataSize()));
        DestroySingleObject(loaded);
    }
    ByteArray bad = WriteObject(*source);
    const int depth = 4;  // m_Depth after the empty name, width and height
    // Name length, width and height take 4 bytes each, which puts the depth at byte 12. With 4
    // slices the chain would need 16 + 2 + 1 = 19 texels or 38 bytes, against the 18 stored.
    std::memcpy(&bad[12], &depth, 4);
    Texture3D* loaded = NewTexture<Texture3D>();
    LogCapture log;
    ReadObject(*loaded, bad);
    EXPECT_TRUE(log.Contains("has image data that does not match its size and format"));
    // A refused size leaves the object empty, with neither pointer nor byte count kept.
    EXPECT_EQ(nullptr, loaded->GetData());
    EXPECT_EQ(0u, loaded->GetDataSize());
    DestroySingleObject(loaded);
    DestroySingleObject(source);
}

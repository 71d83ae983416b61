// Frame-buffer readback of the Direct3D 9 device over the recording layer, whose surfaces hold
// their pixels: bottom-up rows, the pixel conversions by surface format, the source bounds, the
// resolve of a multisampled target and images cut to their size.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"
#include "Runtime/Graphics/Image.h"
#include "Tests/GfxDevice/d3d/D3D9TestEnvironment.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// A device whose render target 0 is a W x H surface of the given format, each pixel's bytes
// made from its column and row (from the top): x, y, x + y, 200 for 32-bit formats.
struct ReadbackDevice
{
    D3D9TestEnvironment env;
    D3D9GfxDevice* device = nullptr;
    IDirect3DSurface9* target = nullptr;
    ReadbackDevice(D3DFORMAT format, UINT width, UINT height, D3DMULTISAMPLE_TYPE multiSample = D3DMULTISAMPLE_NONE)
    {
        device = static_cast<D3D9GfxDevice*>(env.CreateDevice());
        if (device == nullptr)
            return;
        GetD3D9Device()->CreateRenderTarget(width, height, format, multiSample, 0, FALSE, &target, nullptr);
        std::vector<uint8_t>& bytes = target->GetBytes();
        const size_t bpp = bytes.size() / (size_t(width) * height);
        for (UINT y = 0; y < height; ++y)
            for (UINT x = 0; x < width; ++x)
            {
                uint8_t* pixel = &bytes[(size_t(y) * width + x) * bpp];
                const uint8_t values[4] = {uint8_t(x), uint8_t(y), uint8_t(x + y), 200};
                std::memcpy(pixel, values, bpp);
            }
        GetD3D9Device()->SetRenderTarget(0, target);
    }
    ~ReadbackDevice()
    {
        if (target != nullptr)
        {
            GetD3D9Device()->SetRenderTarget(0, nullptr);
            target->Release();
        }
    }
};
}  // namespace

TEST(D3D9Readback, ScreenshotsReadRowsBottomUpAndConvertByFormat)
{
    // 32-bit: stored B, G, R, A bytes (x, y, x + y, 200) give R = x + y, G = y, B = x.
    {
        ReadbackDevice fixture(D3DFMT_A8R8G8B8, 4, 3);
        ASSERT_NE(nullptr, fixture.device);
        UInt8 one[4] = {};
        // (0, 0) is the bottom-left pixel: Direct3D row H - 1 = 2.
        ASSERT_TRUE(fixture.device->CaptureScreenshot(0, 0, 1, 1, one));
        EXPECT_EQ((std::vector<UInt8>{2, 2, 0, 200}), std::vector<UInt8>(one, one + 4));
        UInt8 block[2 * 2 * 4] = {};
        ASSERT_TRUE(fixture.device->CaptureScreenshot(1, 1, 2, 2, block));
        // Output row 0 is Direct3D row 1, row 1 is Direct3D row 0; columns 1 and 2.
        const UInt8 expected[16] = {2, 1, 1, 200, 3, 1, 2, 200, 1, 0, 1, 200, 2, 0, 2, 200};
        EXPECT_EQ(std::vector<UInt8>(expected, expected + 16), std::vector<UInt8>(block, block + 16));
    }
    // 5-6-5: the bytes (x, y) as a little-endian value; alpha 255.
    {
        ReadbackDevice fixture(D3DFMT_R5G6B5, 2, 2);
        ASSERT_NE(nullptr, fixture.device);
        UInt8 pixel[4] = {};
        ASSERT_TRUE(fixture.device->CaptureScreenshot(1, 1, 1, 1, pixel));  // Direct3D (1, 0): value 0x0001
        EXPECT_EQ((std::vector<UInt8>{0, 0, 8, 255}), std::vector<UInt8>(pixel, pixel + 4));
        ASSERT_TRUE(fixture.device->CaptureScreenshot(1, 0, 1, 1, pixel));  // Direct3D (1, 1): value 0x0101
        EXPECT_EQ((std::vector<UInt8>{0, 32, 8, 255}), std::vector<UInt8>(pixel, pixel + 4));
    }
    // 1-5-5-5 with the top bit: alpha 128.
    {
        ReadbackDevice fixture(D3DFMT_A1R5G5B5, 1, 1);
        ASSERT_NE(nullptr, fixture.device);
        fixture.target->GetBytes() = {0x1F, 0xFC};  // 1 11111 00000 11111
        UInt8 pixel[4] = {};
        ASSERT_TRUE(fixture.device->CaptureScreenshot(0, 0, 1, 1, pixel));
        EXPECT_EQ((std::vector<UInt8>{248, 0, 248, 128}), std::vector<UInt8>(pixel, pixel + 4));
    }
}

TEST(D3D9Readback, MultisampledTargetsAreResolvedFirstAndFloatTargetsRefused)
{
    {
        ReadbackDevice fixture(D3DFMT_X8R8G8B8, 2, 2, D3DMULTISAMPLE_TYPE(4));
        ASSERT_NE(nullptr, fixture.device);
        fixture.env.layer.calls.clear();
        UInt8 pixel[4] = {};
        ASSERT_TRUE(fixture.device->CaptureScreenshot(1, 0, 1, 1, pixel));
        EXPECT_EQ((std::vector<UInt8>{2, 1, 1, 200}), std::vector<UInt8>(pixel, pixel + 4));
        EXPECT_EQ(1, fixture.env.layer.CountCalls("CreateRenderTarget"));
        EXPECT_EQ(1, fixture.env.layer.CountCalls("StretchRect"));
    }
    ReadbackDevice fixture(D3DFMT_A16B16G16R16F, 2, 2);
    ASSERT_NE(nullptr, fixture.device);
    UInt8 pixel[4] = {};
    EXPECT_FALSE(fixture.device->CaptureScreenshot(0, 0, 1, 1, pixel));
    std::vector<UInt8> bytes(4 * 4);
    ImageReference image(2, 2, 8, kTexFormatARGB32, bytes.data());
    EXPECT_FALSE(fixture.device->ReadbackImage(image, 0, 0, 1, 1, 0, 0));
}

TEST(D3D9Readback, ImagesGetTheRectangleInsideTheTargetAndCutToTheImage)
{
    ReadbackDevice fixture(D3DFMT_A8R8G8B8, 4, 4);
    ASSERT_NE(nullptr, fixture.device);
    std::vector<UInt8> bytes(4 * 4 * 4, 0xEE);
    ImageReference image(4, 4, 16, kTexFormatARGB32, bytes.data());
    const struct
    {
        int left, bottom, width, height;
        bool inside;
    } rects[] = {
        {0, 0, 4, 4, true},  {3, 3, 1, 1, true},  {0, 0, 0, 1, false}, {-1, 0, 1, 1, false},
        {0, -1, 1, 1, false}, {2, 0, 3, 1, false}, {0, 2, 1, 3, false}, {0, 0, 1, 0, false},
    };
    for (const auto& r : rects)
    {
        SCOPED_TRACE(testing::Message() << r.left << " " << r.bottom << " " << r.width << " " << r.height);
        LogCapture log;
        EXPECT_EQ(r.inside, fixture.device->ReadbackImage(image, r.left, r.bottom, r.width, r.height, 0, 0));
        EXPECT_EQ(!r.inside, log.Contains("Trying to read pixel out of bounds"));
    }
    // ARGB32 bytes A, R, G, B; image row 0 is the bottom row (Direct3D row 3).
    ASSERT_TRUE(fixture.device->ReadbackImage(image, 0, 0, 4, 4, 0, 0));
    EXPECT_EQ((std::vector<UInt8>{200, 3, 3, 0}), std::vector<UInt8>(bytes.begin(), bytes.begin() + 4));
    EXPECT_EQ((std::vector<UInt8>{200, 1, 0, 1}), std::vector<UInt8>(bytes.begin() + 3 * 16 + 4, bytes.begin() + 3 * 16 + 8));

    // A destination reaching past the image is cut; one outside it, or another image format, gets nothing.
    std::vector<UInt8> rgb(2 * 2 * 3, 0xEE);
    ImageReference small(2, 2, 6, kTexFormatRGB24, rgb.data());
    ASSERT_TRUE(fixture.device->ReadbackImage(small, 0, 0, 3, 3, 1, 1));
    EXPECT_EQ((std::vector<UInt8>{0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 3, 3, 0}), rgb);
    EXPECT_FALSE(fixture.device->ReadbackImage(small, 0, 0, 1, 1, 2, 0));
    std::vector<UInt8> alpha(4, 0xEE);
    ImageReference alphaImage(2, 2, 2, kTexFormatAlpha8, alpha.data());
    EXPECT_FALSE(fixture.device->ReadbackImage(alphaImage, 0, 0, 1, 1, 0, 0));
    EXPECT_EQ(std::vector<UInt8>(4, 0xEE), alpha);
}

// Copies out of the Direct3D 11 device's current target over the recording layer: the resolve
// cache, screenshots (bottom row first, B8G8R8A8 swapped, multisampled targets resolved), image
// read-back (ARGB32 and RGB24 only, clipped destinations), refused formats and rectangles, and
// grabs into render textures (a region copy, or a quad when the pixel sizes differ).
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "Platform/D3D11/D3D11Shaders.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d11/D3D11Context.h"
#include "Runtime/GfxDevice/d3d11/GfxDeviceD3D11.h"
#include "Runtime/GfxDevice/d3d11/RenderTextureD3D11.h"
#include "Runtime/GfxDevice/d3d11/TexturesD3D11.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Tests/GfxDevice/Support/D3D11ShaderEvaluator.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/GfxDevice/d3d11/D3D11TestEnvironment.h"
#include "Tests/GfxDevice/d3d11/D3D11TestPrograms.h"
#include "Tests/GfxDevice/d3d11/ShaderContainerTestSupport.h"

namespace
{
typedef std::vector<UInt8> Bytes;

// A device whose 8 x 4 back buffer holds pixel (x, y from the top) = (x, y, 10 + x, 200).
struct D3D11ReadbackDevice
{
    D3D11TestEnvironment env;
    D3D11GfxDevice* device = env.CreateDevice();
    ScopedGfxDevice current{device};
    explicit D3D11ReadbackDevice(int antiAliasing = 1)
    {
        if (device == nullptr || !env.SetupResolution(8, 4, antiAliasing))
        {
            ADD_FAILURE() << "no device";
            return;
        }
        ID3D11Resource* buffer = GetD3D11BackBufferColor().texture;
        Bytes& bytes = *buffer->Bytes(0);
        const UINT samples = buffer->SampleCount();
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
                for (UINT s = 0; s < samples; ++s)
                {
                    UInt8* p = &bytes[((size_t(y) * 8 + x) * samples + s) * 4];
                    // Samples alternate by 2 around the pixel's value, so they average to it.
                    const int spread = samples > 1 ? (s % 2 == 0 ? -2 : 2) : 0;
                    p[0] = UInt8(x * 10 + 20 + spread), p[1] = UInt8(y * 10 + 20), p[2] = UInt8(10 + x), p[3] = 200;
                }
        env.layer.calls.clear();
    }
    static Bytes Pixel(int x, int y) { return {UInt8(x * 10 + 20), UInt8(y * 10 + 20), UInt8(10 + x), 200}; }
};

// The target bound directly on the context: a 2D texture of the format with a target view.
struct DirectTarget
{
    ID3D11Texture2D* texture = nullptr;
    ID3D11RenderTargetView* view = nullptr;
    DirectTarget(DXGI_FORMAT format, int width, int height)
    {
        D3D11_TEXTURE2D_DESC desc = {};
        desc.Width = UINT(width);
        desc.Height = UINT(height);
        desc.MipLevels = 1;
        desc.ArraySize = 1;
        desc.Format = format;
        desc.SampleDesc = {1, 0};
        desc.BindFlags = D3D11_BIND_RENDER_TARGET;
        EXPECT_EQ(S_OK, GetD3D11Device()->CreateTexture2D(&desc, nullptr, &texture));
        EXPECT_EQ(S_OK, GetD3D11Device()->CreateRenderTargetView(texture, nullptr, &view));
        GetD3D11Context()->OMSetRenderTargets(1, &view, nullptr);
    }
    ~DirectTarget()
    {
        GetD3D11Context()->OMSetRenderTargets(0, nullptr, nullptr);
        view->Release();
        texture->Release();
    }
};
}  // namespace

TEST(D3D11Readback, ScreenshotsReadTheRectangleBottomRowFirstAsRGBA)
{
    D3D11ReadbackDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    // (1, 0) to (4, 2) from the bottom: target rows 3 and 2, columns 1-3.
    Bytes shot(3 * 2 * 4);
    ASSERT_TRUE(fixture.device->CaptureScreenshot(1, 0, 3, 2, shot.data()));
    Bytes expected;
    for (int y : {3, 2})
        for (int x = 1; x < 4; ++x)
        {
            const Bytes pixel = D3D11ReadbackDevice::Pixel(x, y);
            expected.insert(expected.end(), pixel.begin(), pixel.end());
        }
    EXPECT_EQ(expected, shot);
    const std::vector<D3D11Call> made = fixture.env.layer.CallsNamed("CreateTexture2D");
    ASSERT_EQ(1u, made.size());
    EXPECT_EQ((std::vector<int64_t>{3, 2, 1, 1, 28, 1, D3D11_USAGE_STAGING, 0}), made[0].Described());
    // The staging texture lives for the call only.
    const int live = fixture.env.layer.liveObjects;
    ASSERT_TRUE(fixture.device->CaptureScreenshot(1, 0, 3, 2, shot.data()));
    EXPECT_EQ(live, fixture.env.layer.liveObjects);

    // Rectangles outside the target answer false.
    const struct
    {
        int left, bottom, width, height;
    } kOutside[] = {{6, 0, 3, 1}, {0, 3, 1, 2}, {-1, 0, 1, 1}, {0, 0, 0, 1}};
    for (const auto& rect : kOutside)
        EXPECT_FALSE(fixture.device->CaptureScreenshot(rect.left, rect.bottom, rect.width, rect.height, shot.data()))
            << rect.left << " " << rect.bottom << " " << rect.width << " " << rect.height;

    // A B8G8R8A8 target gives R, G, B, A bytes too, bottom row first: the target holds the
    // back buffer's pixels with red and blue in swapped places.
    {
        DirectTarget bgra(DXGI_FORMAT_B8G8R8A8_UNORM, 8, 4);
        Bytes& bytes = *bgra.texture->Bytes(0);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
            {
                const Bytes pixel = D3D11ReadbackDevice::Pixel(x, y);
                UInt8* p = &bytes[(size_t(y) * 8 + x) * 4];
                p[0] = pixel[2], p[1] = pixel[1], p[2] = pixel[0], p[3] = pixel[3];
            }
        Bytes swapped(3 * 2 * 4);
        ASSERT_TRUE(fixture.device->CaptureScreenshot(1, 0, 3, 2, swapped.data()));
        EXPECT_EQ(expected, swapped);
        // Read-back into an image takes only 27, 28 and 29.
        Bytes pixels(4 * 4, 0);
        ImageReference image(1, 1, 4, kTexFormatARGB32, pixels.data());
        EXPECT_FALSE(fixture.device->ReadbackImage(image, 0, 0, 1, 1, 0, 0));
    }
    // Other formats: false.
    {
        DirectTarget half(10, 8, 4);
        Bytes one(4);
        EXPECT_FALSE(fixture.device->CaptureScreenshot(0, 0, 1, 1, one.data()));
    }
    EXPECT_TRUE(fixture.env.layer.errors.empty());
}

TEST(D3D11Readback, ImagesTakeARGB32AndRGB24ClippedToTheImageAndRefuseOtherFormats)
{
    D3D11ReadbackDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    // (2, 1) 2 x 2 into (1, 1) of a 3 x 3 ARGB32 image: target rows 1 and 2 land on image rows 2
    // and 1, cut to one column.
    Bytes argb(3 * 3 * 4, 0xEE);
    ImageReference image(3, 3, 12, kTexFormatARGB32, argb.data());
    ASSERT_TRUE(fixture.device->ReadbackImage(image, 2, 1, 2, 2, 2, 1));
    Bytes expected(3 * 3 * 4, 0xEE);
    for (int row : {1, 2})
    {
        const Bytes pixel = D3D11ReadbackDevice::Pixel(2, row == 2 ? 1 : 2);
        const Bytes stored = {pixel[3], pixel[0], pixel[1], pixel[2]};
        std::copy(stored.begin(), stored.end(), expected.begin() + row * 12 + 2 * 4);
    }
    EXPECT_EQ(expected, argb);

    Bytes rgb(2 * 1 * 3, 0);
    ImageReference rgbImage(2, 1, 6, kTexFormatRGB24, rgb.data());
    ASSERT_TRUE(fixture.device->ReadbackImage(rgbImage, 0, 0, 2, 1, 0, 0));
    EXPECT_EQ((Bytes{20, 50, 10, 30, 50, 11}), rgb);

    // Another image format is refused, not written.
    Bytes alpha(4, 9);
    ImageReference alphaImage(2, 2, 2, kTexFormatAlpha8, alpha.data());
    EXPECT_FALSE(fixture.device->ReadbackImage(alphaImage, 0, 0, 2, 2, 0, 0));
    EXPECT_EQ(Bytes(4, 9), alpha);
    // A destination outside the image or a rectangle outside the target: false.
    EXPECT_FALSE(fixture.device->ReadbackImage(rgbImage, 0, 0, 1, 1, 2, 0));
    EXPECT_FALSE(fixture.device->ReadbackImage(rgbImage, 7, 0, 2, 1, 0, 0));
    EXPECT_TRUE(fixture.env.layer.errors.empty());
}

// Eight sizes fill the cache; asking again returns the same texture; a ninth evicts the least
// recently used. A multisampled target is resolved before its screenshot.
TEST(D3D11Readback, TheResolveCacheKeepsEightAndMultisampledTargetsAreResolved)
{
    D3D11ReadbackDevice fixture(4);
    ASSERT_NE(nullptr, fixture.device);
    ASSERT_EQ(4u, GetD3D11BackBufferColor().texture->SampleCount());
    std::vector<ID3D11Texture2D*> textures;
    for (int size = 1; size <= 8; ++size)
    {
        const D3D11ResolveEntry* entry = fixture.device->GetResolveTexture(size, size, 0, false);
        ASSERT_NE(nullptr, entry);
        textures.push_back(entry->texture);
        EXPECT_EQ("ResolveTexture2D-" + std::to_string(size) + "x" + std::to_string(size),
                  entry->texture->GetDebugName());
    }
    // Size 1 used again: size 2 is now the least recently used.
    EXPECT_EQ(textures[0], fixture.device->GetResolveTexture(1, 1, 0, false)->texture);
    fixture.env.layer.calls.clear();
    const D3D11ResolveEntry* ninth = fixture.device->GetResolveTexture(9, 9, 0, false);
    ASSERT_NE(nullptr, ninth);
    EXPECT_EQ(1, fixture.env.layer.CountCalls("CreateTexture2D"));
    EXPECT_EQ(textures[0], fixture.device->GetResolveTexture(1, 1, 0, false)->texture);
    for (int size = 3; size <= 8; ++size)
        EXPECT_EQ(textures[size_t(size - 1)], fixture.device->GetResolveTexture(size, size, 0, false)->texture);
    fixture.env.layer.calls.clear();
    fixture.device->GetResolveTexture(2, 2, 0, false);
    EXPECT_EQ(1, fixture.env.layer.CountCalls("CreateTexture2D")) << "size 2 was evicted";
    // The sRGB flag and the format are part of the key.
    fixture.env.layer.calls.clear();
    fixture.device->GetResolveTexture(2, 2, 0, true);
    EXPECT_EQ(1, fixture.env.layer.CountCalls("CreateTexture2D"));

    Bytes shot(2 * 4);
    fixture.env.layer.calls.clear();
    ASSERT_TRUE(fixture.device->CaptureScreenshot(4, 3, 2, 1, shot.data()));
    EXPECT_EQ(1, fixture.env.layer.CountCalls("ResolveSubresource"));
    Bytes expected = D3D11ReadbackDevice::Pixel(4, 0), second = D3D11ReadbackDevice::Pixel(5, 0);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(expected, shot);
    EXPECT_TRUE(fixture.env.layer.errors.empty());
}

// A render texture of the target's pixel size takes the region by a copy; a 64-bit one is drawn
// into with a quad sampling the back buffer, the targets and viewport restored after.
TEST(D3D11Readback, GrabsCopyEqualPixelSizesAndDrawOtherwise)
{
    D3D11ReadbackDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    UseTestVertexSignature();
    RenderSurfaceRef same = fixture.device->CreateRenderColorSurface(80, 3, 2, 1, kTexDim2D, 0, 0);
    RenderSurfaceRef wide = fixture.device->CreateRenderColorSurface(81, 3, 2, 1, kTexDim2D, 2, 0);
    ASSERT_NE(nullptr, same);
    ASSERT_NE(nullptr, wide);
    fixture.device->SetRenderTargets(0, nullptr, nullptr, 0);
    fixture.device->SetViewport(0, 0, 8, 4);
    fixture.env.layer.calls.clear();
    // (1, 1) 3 x 2 from the bottom: target rows 1 and 2.
    fixture.device->GrabIntoRenderTexture(same, nullptr, 1, 1, 3, 2);
    EXPECT_EQ(1, fixture.env.layer.CountCalls("CopySubresourceRegion"));
    Bytes expected;
    for (int y : {1, 2})
        for (int x = 1; x < 4; ++x)
        {
            const Bytes pixel = D3D11ReadbackDevice::Pixel(x, y);
            expected.insert(expected.end(), pixel.begin(), pixel.end());
        }
    EXPECT_EQ(expected, *reinterpret_cast<D3D11ColorSurface*>(same)->texture->Bytes(0));

    fixture.env.layer.calls.clear();
    const size_t drawsBefore = fixture.env.layer.draws.size();
    const D3D11FixedFunctionState recordBefore = fixture.device->GetFixedFunctionState();
    fixture.device->GrabIntoRenderTexture(wide, nullptr, 1, 1, 3, 2);
    EXPECT_EQ(0, fixture.env.layer.CountCalls("CopySubresourceRegion"));
    ASSERT_EQ(drawsBefore + 1, fixture.env.layer.draws.size()) << fixture.env.layer.CallNames();
    // Its generated pixel shader gives the texel of unit 0, whatever the vertex colour; the
    // device's fixed-function record is as before.
    const D3D11DrawRecord& quad = fixture.env.layer.draws.back();
    ASSERT_NE(nullptr, quad.shaders[1]);
    D3D11ShaderRegisters r;
    for (size_t i = 0; i + 16 <= quad.constants[1].size(); i += 16)
    {
        D3D11ShaderRegisters::Vector v;
        std::memcpy(v.data(), &quad.constants[1][i], 16);
        r.constantBuffers[0].push_back(v);
    }
    for (D3D11ShaderRegisters::Vector& input : r.input)
        input = {1.0f, 0.0f, 0.0f, 1.0f};
    const float texel[4] = {0.25f, 0.5f, 0.75f, 0.125f};
    std::vector<int> sampled;
    std::string error;
    ASSERT_TRUE(EvaluateD3D11Shader(TestProgramWords(static_cast<const D3D11LayerShader*>(quad.shaders[1])->Bytecode()), r,
                                    [&](int resource, int, const float*, float out[4]) {
                                        sampled.push_back(resource);
                                        std::copy(texel, texel + 4, out);
                                    },
                                    &error))
        << error;
    EXPECT_EQ(std::vector<int>{0}, sampled);
    for (int c = 0; c < 4; ++c)
        EXPECT_FLOAT_EQ(texel[c], r.output[0][size_t(c)]) << "component " << c;
    EXPECT_EQ(0, std::memcmp(&recordBefore, &fixture.device->GetFixedFunctionState(), sizeof(recordBefore)));
    // The quad sampled the back buffer's view on fragment unit 0, then unbound it.
    const std::vector<D3D11Call> views = fixture.env.layer.CallsNamed("PSSetShaderResources");
    ASSERT_GE(views.size(), 2u);
    EXPECT_EQ(int64_t(reinterpret_cast<intptr_t>(GetD3D11BackBufferColor().shaderView)), views[views.size() - 2].args[2]);
    EXPECT_EQ(0, views.back().args[2]);
    EXPECT_EQ(GetD3D11BackBufferColor().targetViews[0], GetD3D11Context()->RenderTarget(0));
    int viewport[4];
    fixture.device->GetViewport(viewport);
    EXPECT_EQ(8, viewport[2]);
    EXPECT_EQ(4, viewport[3]);
    fixture.device->DestroyRenderSurface(same);
    fixture.device->DestroyRenderSurface(wide);
    EXPECT_TRUE(fixture.env.layer.errors.empty());
}

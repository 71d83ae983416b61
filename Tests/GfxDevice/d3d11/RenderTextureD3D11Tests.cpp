// Direct3D 11 render surfaces over the recording layer: textures and views per feature level and
// flags, binding (once per change, the secondary view under sRGB write, mips of a replaced
// target, random-write views past the colour targets), depth surfaces, destroying a bound
// surface, and the colour target's texture kept from sampling and unbound from every stage.
#include <gtest/gtest.h>
#include <algorithm>
#include <limits>
#include <string>
#include <vector>
#include "Platform/D3D11/D3D11UnorderedAccessView.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d11/D3D11Context.h"
#include "Runtime/GfxDevice/d3d11/GfxDeviceD3D11.h"
#include "Runtime/GfxDevice/d3d11/RenderTextureD3D11.h"
#include "Runtime/GfxDevice/d3d11/TexturesD3D11.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/GfxDevice/d3d11/D3D11TestEnvironment.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Test fixture with a device over the recording layer, which the surface tests use to make, bind
// and read back render targets. Members are built in declaration order: the environment, the
// device it creates, then the scope that makes the device current. The destructor body runs before
// members are torn down, so the stored surfaces are released while device and layer are still
// alive.
struct D3D11SurfaceDevice
{
    D3D11TestEnvironment env;
    D3D11GfxDevice* device = env.CreateDevice();
    ScopedGfxDevice current{device};
    std::vector<RenderSurfaceRef> surfaces;
    explicit D3D11SurfaceDevice(int featureLevel = kDX11Level11_0)
    {
        // The constructor cannot stop a test, so a failed creation leaves device null. Each test
        // therefore asserts on device before it touches anything else.
        if (device == nullptr)
            return;
        // The back buffer is 64 wide and the test surfaces at most 16, so a reported target width
        // tells which of them is bound. EXPECT is used because the ASSERT macros cannot return
        // from a constructor.
        EXPECT_TRUE(env.SetupResolution(64, 32, 1));
        // The level is overwritten after the device and its back buffer exist, so it steers what
        // is created from here on. It lives in the global caps, hence each fixture writes it, the
        // default included.
        gGraphicsCaps.d3d11.featureLevel = featureLevel;
        // Drops the calls made during setup, so call counts in the tests start at zero.
        env.layer.calls.clear();
    }
    ~D3D11SurfaceDevice()
    {
        // Taken by reference because DestroyRenderSurface sets the handle it is given to null.
        for (RenderSurfaceRef& surface : surfaces)
            if (device != nullptr)
                device->DestroyRenderSurface(surface);
    }
    // The depth argument comes last here to have a default, but goes before dim in the device
    // call. The caller gets a copy of a handle the fixture also keeps: destroying that copy in a
    // test would leave the stored one dangling for the destructor. Tests that destroy surfaces
    // themselves create them on the device directly.
    RenderSurfaceRef Color(GfxTextureId id, int width, int height, int dim, int format, UInt32 flags, int depth = 1)
    {
        surfaces.push_back(device->CreateRenderColorSurface(id, width, height, depth, dim, format, flags));
        return surfaces.back();
    }
    RenderSurfaceRef Depth(GfxTextureId id, int width, int height, int dim, UInt32 flags)
    {
        surfaces.push_back(device->CreateRenderDepthSurface(id, width, height, dim, 2, flags));
        return surfaces.back();
    }
    // Binds one colour target with a depth surface. Passing null for both selects the back buffer.
    void Bind(RenderSurfaceRef color, RenderSurfaceRef depth) { device->SetRenderTargets(1, &color, depth, 0); }
};

// The handle carries no type that the cast could check: the caller must know that it came from the
// colour creation path, and AsDepth needs one from the depth path. Null stays null.
D3D11ColorSurface* AsColor(RenderSurfaceRef surface) { return reinterpret_cast<D3D11ColorSurface*>(surface); }
D3D11DepthSurface* AsDepth(RenderSurfaceRef surface) { return reinterpret_cast<D3D11DepthSurface*>(surface); }

// A null view yields a zeroed description, so a missing view shows up as a format mismatch in the
// caller instead of a crash.
D3D11_RENDER_TARGET_VIEW_DESC TargetDesc(ID3D11RenderTargetView* view)
{
    D3D11_RENDER_TARGET_VIEW_DESC desc = {};
    if (view != nullptr)
        view->GetDesc(&desc);
    return desc;
}
}  // namespace

// Each row creates one surface on its own fixture and checks the texture, the per-face target
// views, the sampling views and the texture table entry against the expected columns.
TEST(D3D11RenderSurfaces, ColourSurfacesMakeTheirTextureAndViewsByLevelAndFlags)
{
    const struct
    {
        const char* name;
        int featureLevel, dim, format;
        UInt32 flags;
        // View formats may differ from the texture's: at 11_0 a texture of format 27 carries a
        // linear view (28) and an sRGB view (29), and the sRGB flag swaps which is primary. Below
        // 10_0 the texture itself is 28 and both views share that format. A primary of 0 means
        // that no target views are expected.
        DXGI_FORMAT texture, primary, secondary, shader;
        // An 8x8 surface with mips has the levels 8, 4, 2 and 1, hence 4.
        UINT levels;
    } kCases[] = {
        {"2D", kDX11Level11_0, kTexDim2D, 0, 0, 27, 28, 29, 28, 1},
        {"2D sRGB", kDX11Level11_0, kTexDim2D, 0, 4, 27, 29, 28, 29, 1},
        {"2D below 10_0", kDX11Level9_3, kTexDim2D, 0, 0, 28, 28, 28, 28, 1},
        {"2D with mips", kDX11Level11_0, kTexDim2D, 0, 2, 27, 28, 29, 28, 4},
        {"half float", kDX11Level11_0, kTexDim2D, 2, 0, 9, 10, 10, 10, 1},
        {"cube", kDX11Level11_0, kTexDimCUBE, 0, 0, 27, 28, 29, 28, 1},
        {"volume", kDX11Level11_0, kTexDim3D, 0, 0, 27, 28, 29, 28, 1},
        {"depth format", kDX11Level11_0, kTexDim2D, 1, 0, 44, 0, 0, 46, 1},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        D3D11SurfaceDevice fixture(c.featureLevel);
        ASSERT_NE(nullptr, fixture.device);
        // Depth 2 is passed for each row, but it shows up just in the volume's debug name, 8x8x2.
        D3D11ColorSurface* surface = AsColor(fixture.Color(60, 8, 8, c.dim, c.format, c.flags, 2));
        ASSERT_NE(nullptr, surface);
        ASSERT_NE(nullptr, surface->texture);
        EXPECT_EQ(c.texture, surface->texture->Format());
        EXPECT_EQ(c.levels, surface->texture->MipLevels());
        // Masked to the one bit, so other misc flags, such as the one a cube texture needs, do not
        // disturb the comparison.
        EXPECT_EQ(c.levels > 1 ? UINT(D3D11_RESOURCE_MISC_GENERATE_MIPS) : 0u,
                  surface->texture->MiscFlags() & D3D11_RESOURCE_MISC_GENERATE_MIPS);
        EXPECT_EQ(c.dim == kTexDim3D ? "RenderTexture-3D-8x8x2" : "RenderTexture-2D-8x8", surface->texture->GetDebugName());
        const int views = c.dim == kTexDimCUBE ? 6 : 1;
        // Runs over all six slots even for surfaces with one view, so that the unused slots are
        // checked to be null. The depth format row expects null in each slot.
        for (int face = 0; face < 6; ++face)
        {
            const bool made = c.primary != 0 && face < views;
            ASSERT_EQ(made, surface->targetViews[face] != nullptr) << face;
            ASSERT_EQ(made, surface->secondaryTargetViews[face] != nullptr) << face;
            if (!made)
                continue;
            const D3D11_RENDER_TARGET_VIEW_DESC primary = TargetDesc(surface->targetViews[face]);
            EXPECT_EQ(c.primary, primary.Format);
            EXPECT_EQ(c.secondary, TargetDesc(surface->secondaryTargetViews[face]).Format);
            EXPECT_EQ(c.dim == kTexDimCUBE ? UINT(D3D11_RTV_DIMENSION_TEXTURE2DARRAY)
                      : c.dim == kTexDim3D  ? UINT(D3D11_RTV_DIMENSION_TEXTURE3D)
                                            : UINT(D3D11_RTV_DIMENSION_TEXTURE2D),
                      primary.ViewDimension);
            // Each cube face is rendered through its own slice of the texture array, and the slice
            // number must equal the face index.
            if (c.dim == kTexDimCUBE)
            {
                EXPECT_EQ(UINT(face), primary.FirstArraySlice);
            }
        }
        ASSERT_NE(nullptr, surface->shaderView);
        D3D11_SHADER_RESOURCE_VIEW_DESC view;
        surface->shaderView->GetDesc(&view);
        EXPECT_EQ(c.shader, view.Format);
        // The sampling view spans the whole mip chain, not just the level that is rendered to.
        EXPECT_EQ(c.levels, view.MipLevels);
        EXPECT_EQ("RenderTexture-SRV-60-color-8x8", surface->shaderView->GetDebugName());
        // The extra view exists for mipmapped surfaces alone. It is the one handed to
        // GenerateMips.
        EXPECT_EQ(c.levels > 1, surface->mipShaderView != nullptr);
        // Entered in the texture table for sampling.
        const D3D11TextureEntry* entry = fixture.device->GetTextures().GetTextureEntry(60);
        ASSERT_NE(nullptr, entry);
        // The table entry points at the surface's own texture and view, not at duplicates.
        EXPECT_EQ(surface->texture, entry->texture);
        EXPECT_EQ(surface->shaderView, entry->shaderView);
        EXPECT_TRUE(fixture.env.layer.errors.empty());
    }
    // An unsupported format makes nothing.
    D3D11SurfaceDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    // Created on the device directly, so the null result does not enter the fixture's list of
    // surfaces to destroy.
    EXPECT_EQ(nullptr, fixture.device->CreateRenderColorSurface(61, 8, 8, 1, kTexDim2D, 5, 0));
}

// The level decides three things here: whether depth can be sampled, whether a sample-only surface
// (flag 32) still gets a depth view, and how many slices a cube has. At 10_0 the sample-only row
// loses its depth binding and view, while at 11_0 it keeps both. Below 10_0 there is a depth view
// but no shader view.
TEST(D3D11RenderSurfaces, DepthSurfacesFollowTheFeatureLevel)
{
    const struct
    {
        const char* name;
        int featureLevel, dim;
        UInt32 flags;
        UINT arraySize, bind;
        DXGI_FORMAT texture;
        bool depthView, shaderView;
    } kCases[] = {
        {"2D at 11_0", kDX11Level11_0, kTexDim2D, 0, 1, D3D11_BIND_DEPTH_STENCIL | D3D11_BIND_SHADER_RESOURCE, 44, true, true},
        {"cube at 10_0", kDX11Level10_0, kTexDimCUBE, 0, 6, D3D11_BIND_DEPTH_STENCIL | D3D11_BIND_SHADER_RESOURCE, 44, true, true},
        {"cube at 10_1", kDX11Level10_1, kTexDimCUBE, 0, 1, D3D11_BIND_DEPTH_STENCIL | D3D11_BIND_SHADER_RESOURCE, 44, true, true},
        {"cube at 11_0", kDX11Level11_0, kTexDimCUBE, 0, 1, D3D11_BIND_DEPTH_STENCIL | D3D11_BIND_SHADER_RESOURCE, 44, true, true},
        {"sample-only at 10_0", kDX11Level10_0, kTexDim2D, 32, 1, D3D11_BIND_SHADER_RESOURCE, 44, false, true},
        {"sample-only at 11_0", kDX11Level11_0, kTexDim2D, 32, 1, D3D11_BIND_DEPTH_STENCIL | D3D11_BIND_SHADER_RESOURCE, 44, true, true},
        {"shadow map", kDX11Level11_0, kTexDim2D, 8, 1, D3D11_BIND_DEPTH_STENCIL | D3D11_BIND_SHADER_RESOURCE, 53, true, true},
        {"below 10_0", kDX11Level9_3, kTexDim2D, 0, 1, D3D11_BIND_DEPTH_STENCIL, 45, true, false},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        D3D11SurfaceDevice fixture(c.featureLevel);
        ASSERT_NE(nullptr, fixture.device);
        D3D11DepthSurface* surface = AsDepth(fixture.Depth(62, 16, 8, c.dim, c.flags));
        ASSERT_NE(nullptr, surface);
        ASSERT_NE(nullptr, surface->texture);
        EXPECT_EQ(c.texture, surface->texture->Format());
        // With a single mip level the subresource count equals the number of array slices: 6 for
        // the cube at 10_0, 1 in the other rows.
        EXPECT_EQ(c.arraySize, surface->texture->SubresourceCount());
        EXPECT_EQ(c.bind, surface->texture->BindFlags());
        EXPECT_EQ(c.depthView, surface->depthView != nullptr);
        EXPECT_EQ(c.shaderView, surface->shaderView != nullptr);
        const D3D11TextureEntry* entry = fixture.device->GetTextures().GetTextureEntry(62);
        ASSERT_NE(nullptr, entry) << "entered at every level";
        // A shadow map (flag 8) is marked for a comparison sampler in its table entry; the other
        // rows must have no sampler flags at all.
        EXPECT_EQ((c.flags & 8) != 0 ? kD3D11SamplerComparison : 0, int(entry->sampler.flags));
        EXPECT_TRUE(fixture.env.layer.errors.empty());
    }
}

// The same targets, sRGB mode and face reach the API once; with sRGB write on a linear surface
// binds its secondary view (sRGB from 10_0, linear below); the texture of the bound colour target
// is not bound for sampling.
TEST(D3D11RenderSurfaces, TargetsReachTheAPIOncePerChangeWithTheViewOfTheSRGBMode)
{
    for (int featureLevel : {kDX11Level11_0, kDX11Level9_3})
    {
        SCOPED_TRACE(featureLevel);
        D3D11SurfaceDevice fixture(featureLevel);
        ASSERT_NE(nullptr, fixture.device);
        RenderSurfaceRef color = fixture.Color(63, 8, 8, kTexDim2D, 0, 0);
        RenderSurfaceRef depth = fixture.Depth(0, 8, 8, kTexDim2D, 0);
        fixture.Bind(color, depth);
        fixture.Bind(color, depth);
        EXPECT_EQ(1, fixture.env.layer.CountCalls("OMSetRenderTargets"));
        ID3D11DeviceContext* context = GetD3D11Context();
        EXPECT_EQ(AsColor(color)->targetViews[0], context->RenderTarget(0));
        EXPECT_EQ(AsDepth(depth)->depthView, context->DepthTarget());
        // The width follows the bound surface: 8, not the back buffer's 64.
        EXPECT_EQ(8, fixture.device->GetCurrentTargetWidth());
        EXPECT_EQ(color, fixture.device->GetActiveRenderColorSurface(0));
        EXPECT_EQ(depth, fixture.device->GetActiveRenderDepthSurface());

        // The surfaces in the next bind are unchanged, so the count going from 1 to 2 is due to
        // the sRGB mode alone.
        fixture.device->SetSRGBWrite(true);
        fixture.Bind(color, depth);
        EXPECT_EQ(2, fixture.env.layer.CountCalls("OMSetRenderTargets"));
        // The pointer is compared as well as the format, because at 9_3 both views have format 28
        // and the format could not tell them apart.
        EXPECT_EQ(AsColor(color)->secondaryTargetViews[0], context->RenderTarget(0));
        EXPECT_EQ(featureLevel >= kDX11Level10_0 ? DXGI_FORMAT(29) : DXGI_FORMAT(28),
                  TargetDesc(context->RenderTarget(0)).Format);

        // Sampling the target's own texture is refused and binds nothing.
        fixture.env.layer.calls.clear();
        fixture.device->SetTexture(kShaderFragment, 0, 0, 63, kTexDim2D, std::numeric_limits<float>::infinity());
        // The first attempt goes through the device, and this one asks the texture store itself,
        // whose return value reports the refusal.
        EXPECT_FALSE(fixture.device->GetTextures().SetTexture(kShaderFragment, 0, 0, 63, 0.0f));
        EXPECT_EQ(0, fixture.env.layer.CountCalls("PSSetShaderResources"));
        // The layer's accessor takes the stage first, 1 for fragment and 0 for vertex, then the
        // slot.
        EXPECT_EQ(nullptr, context->ShaderResource(1, 0));
        fixture.device->SetSRGBWrite(false);
        EXPECT_TRUE(fixture.env.layer.errors.empty());
    }
}

// Binding a colour or depth target whose texture is sampled first empties each slot that samples
// it, on every stage, before the targets reach the API; another texture's slot stays bound. The
// device forgets the emptied slots: once the texture is no longer a target it binds again.
TEST(D3D11RenderSurfaces, BindingATargetFirstUnbindsItsTextureFromEveryStage)
{
    const struct
    {
        const char* name;
        // The surface that is not under test gets id 0, and target names the id that is sampled
        // and then bound.
        GfxTextureId color, depth, target;
    } kCases[] = {{"colour target", 70, 0, 70}, {"depth target", 0, 71, 71}};
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        D3D11SurfaceDevice fixture;
        ASSERT_NE(nullptr, fixture.device);
        RenderSurfaceRef color = fixture.Color(c.color, 8, 8, kTexDim2D, 0, 0);
        RenderSurfaceRef depth = fixture.Depth(c.depth, 8, 8, kTexDim2D, 0);
        // 4x4 pixels at 4 bytes each, 64 bytes in all. This ordinary texture is the control whose
        // slot must survive the bind.
        const std::vector<UInt8> pixels(4 * 4 * 4, 200);
        fixture.device->UploadTexture2D(72, kTexDim2D, pixels.data(), int(pixels.size()), 4, 4, kTexFormatRGBA32, 1, 0,
                                        0, 0, 0);
        TexturesD3D11& store = fixture.device->GetTextures();
        ASSERT_NE(nullptr, store.GetTextureEntry(c.target));
        ASSERT_NE(nullptr, store.GetTextureEntry(72));
        ID3D11ShaderResourceView* targetView = store.GetTextureEntry(c.target)->shaderView;
        ID3D11ShaderResourceView* otherView = store.GetTextureEntry(72)->shaderView;
        ASSERT_NE(nullptr, targetView);
        fixture.device->SetTexture(kShaderFragment, 0, 0, c.target, kTexDim2D, 0.0f);
        fixture.device->SetTexture(kShaderVertex, 2, 0, c.target, kTexDim2D, 0.0f);
        fixture.device->SetTexture(kShaderFragment, 1, 1, 72, kTexDim2D, 0.0f);
        ID3D11DeviceContext* context = GetD3D11Context();
        // Asserts that all three slots are really filled; otherwise the null checks after the bind
        // would prove nothing.
        ASSERT_EQ(targetView, context->ShaderResource(1, 0));
        ASSERT_EQ(targetView, context->ShaderResource(0, 2));
        ASSERT_EQ(otherView, context->ShaderResource(1, 1));

        // Empties the record, so the counts and positions below cover the target bind alone.
        fixture.env.layer.calls.clear();
        fixture.Bind(color, depth);
        EXPECT_EQ(nullptr, context->ShaderResource(1, 0));
        EXPECT_EQ(nullptr, context->ShaderResource(0, 2));
        EXPECT_EQ(otherView, context->ShaderResource(1, 1));
        const std::vector<D3D11Call>& calls = fixture.env.layer.calls;
        // Gives the index of the first call with this name, or the size of the list when there is
        // none. The counts are asserted before it is used as an index, since a missing call would
        // read past the end.
        auto position = [&calls](const char* name) {
            return std::find_if(calls.begin(), calls.end(), [name](const D3D11Call& call) { return call.name == name; }) -
                   calls.begin();
        };
        ASSERT_EQ(1, fixture.env.layer.CountCalls("OMSetRenderTargets"));
        // One call for the stage, although two of its slots are filled: the slot with the other
        // texture is not rewritten.
        ASSERT_EQ(1, fixture.env.layer.CountCalls("PSSetShaderResources")) << fixture.env.layer.CallNames();
        ASSERT_EQ(1, fixture.env.layer.CountCalls("VSSetShaderResources")) << fixture.env.layer.CallNames();
        // The arguments are start slot, view count and view address, so 0, 1, 0 puts null into
        // slot 0 alone. The vertex stage gets the same for slot 2.
        EXPECT_EQ((std::vector<int64_t>{0, 1, 0}), calls[position("PSSetShaderResources")].args);
        EXPECT_EQ((std::vector<int64_t>{2, 1, 0}), calls[position("VSSetShaderResources")].args);
        // Direct3D 11 does not allow a texture to be input and output at once, so the slots must
        // be empty by the time the target is set.
        EXPECT_LT(position("PSSetShaderResources"), position("OMSetRenderTargets"));
        EXPECT_LT(position("VSSetShaderResources"), position("OMSetRenderTargets"));

        // Back on the back buffer, the same binds reach the API again.
        fixture.Bind(nullptr, nullptr);
        // Same stage, slot and texture as the first bind. If the device still remembered the slot
        // as filled, it could drop this as a repeat and the context would keep its null.
        fixture.device->SetTexture(kShaderFragment, 0, 0, c.target, kTexDim2D, 0.0f);
        fixture.device->SetTexture(kShaderVertex, 2, 0, c.target, kTexDim2D, 0.0f);
        EXPECT_EQ(targetView, context->ShaderResource(1, 0));
        EXPECT_EQ(targetView, context->ShaderResource(0, 2));
        EXPECT_TRUE(fixture.env.layer.errors.empty());
    }
}

// A mipmapped target replaced as colour 0 has its mips generated (the layer's box filter fills
// level 1 from the cleared level 0); binding it again does not.
TEST(D3D11RenderSurfaces, AReplacedMipmappedTargetGeneratesItsMips)
{
    D3D11SurfaceDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    RenderSurfaceRef color = fixture.Color(64, 4, 4, kTexDim2D, 0, 2);
    RenderSurfaceRef other = fixture.Color(65, 4, 4, kTexDim2D, 0, 0);
    fixture.Bind(color, nullptr);
    // A solid colour survives averaging unchanged, so the expected bytes of the smaller level do
    // not depend on filter details.
    const float red[4] = {1, 0, 0, 1};
    GetD3D11Context()->ClearRenderTargetView(AsColor(color)->targetViews[0], red);
    fixture.Bind(color, nullptr);
    // The target was bound a second time but never replaced, so its contents may still change and
    // no mips are made yet.
    EXPECT_EQ(0, fixture.env.layer.CountCalls("GenerateMips"));
    fixture.Bind(other, nullptr);
    const std::vector<D3D11Call> generated = fixture.env.layer.CallsNamed("GenerateMips");
    ASSERT_EQ(1u, generated.size());
    // The layer records object arguments as integer addresses, so the view pointer is converted
    // for the comparison.
    EXPECT_EQ(int64_t(reinterpret_cast<intptr_t>(AsColor(color)->mipShaderView)), generated[0].args[0]);
    // Level 1 of a 4x4 texture is 2x2: four red pixels of 4 bytes, 16 bytes in all.
    EXPECT_EQ((std::vector<UInt8>{255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255}),
              *AsColor(color)->texture->Bytes(1));
    // A target without mips replaced: nothing.
    fixture.Bind(color, nullptr);
    EXPECT_EQ(1, fixture.env.layer.CountCalls("GenerateMips"));
    EXPECT_TRUE(fixture.env.layer.errors.empty());
}

// Destroying a bound surface warns, binds the back buffer and leaves its texture out of the table.
TEST(D3D11RenderSurfaces, DestroyingABoundSurfaceSwitchesToTheBackBuffer)
{
    D3D11SurfaceDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    // Both surfaces bypass the fixture's list, because this test destroys them itself and the
    // fixture would otherwise destroy them a second time.
    RenderSurfaceRef color = fixture.device->CreateRenderColorSurface(66, 8, 8, 1, kTexDim2D, 0, 0);
    RenderSurfaceRef depth = fixture.device->CreateRenderDepthSurface(67, 8, 8, kTexDim2D, 2, 0);
    // Iterates over pointers so that the test's own variables are set to null. The first round
    // destroys the colour surface, the second the depth surface, each while both are bound.
    for (RenderSurfaceRef* destroyed : {&color, &depth})
    {
        // Needed in each round, since the destruction in the round before leaves the back buffer
        // bound.
        fixture.Bind(color, depth);
        // A new capture per round, so a warning from the first round cannot satisfy the check in
        // the second.
        LogCapture log;
        fixture.device->DestroyRenderSurface(*destroyed);
        EXPECT_EQ(nullptr, *destroyed);
        EXPECT_TRUE(log.Contains("RenderTexture warning: Destroying active render texture. Switching to main context."));
        EXPECT_EQ(GetD3D11BackBufferColor().targetViews[0], GetD3D11Context()->RenderTarget(0));
        // Null as the active colour surface stands for the back buffer, even when it was the depth
        // surface that was destroyed.
        EXPECT_EQ(nullptr, fixture.device->GetActiveRenderColorSurface(0));
        EXPECT_EQ(64, fixture.device->GetCurrentTargetWidth());
        if (destroyed == &color)
        {
            EXPECT_EQ(nullptr, fixture.device->GetTextures().GetTextureEntry(66));
            // Recreated for the depth round.
            color = fixture.device->CreateRenderColorSurface(66, 8, 8, 1, kTexDim2D, 0, 0);
        }
    }
    EXPECT_EQ(nullptr, fixture.device->GetTextures().GetTextureEntry(67));
    // An unbound surface goes without a warning.
    LogCapture log;
    // The depth round ended on the back buffer, so the recreated colour surface is no longer bound
    // here.
    fixture.device->DestroyRenderSurface(color);
    EXPECT_FALSE(log.Contains("RenderTexture warning"));
    EXPECT_TRUE(fixture.env.layer.errors.empty());
}

// Random-write surfaces at 11_0 have views bound past the colour targets; slots outside 0-3 are
// refused; clearing them binds the targets again without.
TEST(D3D11RenderSurfaces, RandomWriteTargetsBindPastTheColourTargets)
{
    D3D11SurfaceDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    RenderSurfaceRef color = fixture.Color(68, 8, 8, kTexDim2D, 0, 0);
    RenderSurfaceRef writable = fixture.Color(69, 8, 8, kTexDim2D, 0, 16);
    ASSERT_NE(nullptr, AsColor(writable)->randomWriteView);
    EXPECT_NE(0u, AsColor(writable)->texture->BindFlags() & D3D11_BIND_UNORDERED_ACCESS);
    EXPECT_EQ("RenderTexture-UAV-69-color-8x8", AsColor(writable)->randomWriteView->GetDebugName());
    {
        LogCapture log;
        // 4 and -1 are the nearest values outside the valid range on either side.
        fixture.device->SetRandomWriteTargetTexture(4, writable);
        fixture.device->SetRandomWriteTargetTexture(-1, writable);
        EXPECT_TRUE(log.Contains("Random write target index 4 is out of range 0-3"));
        EXPECT_TRUE(log.Contains("Random write target index -1 is out of range 0-3"));
    }
    fixture.Bind(color, nullptr);
    // The plain call is expected here; with a random-write view stored, the bind would go through
    // the combined call instead.
    EXPECT_EQ(1, fixture.env.layer.CountCalls("OMSetRenderTargets")) << "nothing stored by the refused slots";
    fixture.device->SetRandomWriteTargetTexture(2, writable);
    fixture.Bind(writable, nullptr);
    const std::vector<D3D11Call> binds = fixture.env.layer.CallsNamed("OMSetRenderTargetsAndUnorderedAccessViews");
    ASSERT_EQ(1u, binds.size());
    ID3D11DeviceContext* context = GetD3D11Context();
    // Colour targets and random-write views share one range of output slots. The target takes slot
    // 0 and the view keeps its index 2, so slot 1 between them stays empty.
    EXPECT_EQ(nullptr, context->RandomWriteView(1));
    EXPECT_EQ(AsColor(writable)->randomWriteView, context->RandomWriteView(2));
    // A texture with a random-write view may be sampled while it is the target.
    EXPECT_TRUE(fixture.device->GetTextures().SetTexture(kShaderFragment, 0, 0, 69, 0.0f));
    fixture.device->ClearRandomWriteTargets();
    EXPECT_EQ(nullptr, context->RandomWriteView(2));
    // Clearing drops the random-write view but keeps the colour target that was bound with it.
    EXPECT_EQ(AsColor(writable)->targetViews[0], context->RenderTarget(0));
    EXPECT_TRUE(fixture.env.layer.errors.empty());
}

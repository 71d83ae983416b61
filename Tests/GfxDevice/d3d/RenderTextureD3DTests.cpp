// Render surfaces of the Direct3D 9 device over the recording layer: what each kind of render
// texture creates, how binding fetches faces and levels and sends only changes, the back buffer
// taking over from a destroyed target, the depth resolve and the grab into a render texture.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"
#include "Runtime/GfxDevice/d3d/RenderTextureD3D.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/GfxDevice/d3d/D3D9TestEnvironment.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// The tests create surfaces through the engine's calls and judge the result from the Direct3D
// layer beneath: what is bound, which calls were recorded and with which arguments. A fixture owns
// both the device and the recorded call list. To look at one step alone, a test notes the length
// of that list as a mark and reads only what follows, so the list must not be cleared in between.
// Bound targets give way to the back buffer before they are destroyed, except where destroying an
// active one is the point.
const UInt32 kShadowMapFlag = 8;

// A device whose adapter renders to textures of format 0 (ARGB32), with a position declaration
// bound as after any draw.
struct SurfaceDevice
{
    // Members are built in this order and destroyed in reverse: the device is made from the
    // environment, and the scope that makes it current ends before the environment goes.
    D3D9TestEnvironment env;
    D3D9GfxDevice* device = static_cast<D3D9GfxDevice*>(env.CreateDevice());
    ScopedGfxDevice current{device};
    IDirect3DVertexDeclaration9* declaration = nullptr;
    SurfaceDevice()
    {
        // A constructor cannot end a test, so a failed device is left for the test's own ASSERT_NE
        // to report. The declaration stays null and the destructor then has nothing to undo.
        if (device == nullptr)
            return;
        // Surface creation checks both settings: without the first even a depth surface is
        // refused, and a colour surface also needs the entry of its own format. They must be set
        // before a test creates anything.
        gGraphicsCaps.hasRenderToTexture = true;
        gGraphicsCaps.supportsRenderTextureFormat[0] = true;
        const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                              {0xFF, 0, 0, 0, 0, 0}};
        GetD3D9Device()->CreateVertexDeclaration(elements, &declaration);
        GetD3D9Device()->SetVertexDeclaration(declaration);
    }
    ~SurfaceDevice()
    {
        if (declaration != nullptr)
        {
            // The destructor's body runs before the members are destroyed, so the device still
            // exists here. The declaration is unbound first, then the reference gained by creating
            // it is given back.
            GetD3D9Device()->SetVertexDeclaration(nullptr);
            declaration->Release();
        }
    }
    D3D9Layer& Layer() { return env.layer; }
    void Bind(RenderSurfaceRef color, RenderSurfaceRef depth, int face = 0)
    {
        // The parameter is a copy whose address serves as an array of one target, so the caller's
        // reference is untouched. The face matters for cubes; the back buffer is asked for with
        // null surfaces and face -1.
        device->SetRenderTargets(1, &color, depth, face);
    }
    void BindBackBuffer() { Bind(nullptr, nullptr, -1); }
    // The names of the calls recorded from index `from` on.
    std::vector<std::string> NamesSince(size_t from) const
    {
        // A mark equal to the current length yields an empty list, which is how a test shows that
        // nothing was sent.
        std::vector<std::string> names;
        for (size_t i = from; i < env.layer.calls.size(); ++i)
            names.push_back(env.layer.calls[i].name);
        return names;
    }
};

// Recorded arguments are compared as 64-bit integers, so a pointer has to take the same form
// before it can match one.
int64_t Arg(const void* pointer) { return int64_t(reinterpret_cast<uintptr_t>(pointer)); }
}  // namespace

TEST(D3D9RenderSurfaces, BindingFetchesLevelsAndFacesAndSendsOnlyChanges)
{
    SurfaceDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    D3D9Layer& layer = fixture.Layer();
    // Read before anything else is bound, so this is the surface the device must come back to
    // later.
    IDirect3DSurface9* backBuffer = layer.device->GetBoundRenderTarget();
    // Width and height differ so that swapping them would show in the target size checks below.
    RenderSurfaceRef color = fixture.device->CreateRenderColorSurface(300, 8, 4, 1, kTexDim2D, 0, 0);
    RenderSurfaceRef depth = fixture.device->CreateRenderDepthSurface(0, 8, 4, kTexDim2D, 2, 0);
    ASSERT_NE(nullptr, color);
    ASSERT_NE(nullptr, depth);
    IDirect3DBaseTexture9* texture = fixture.device->GetTextures().GetTexture(300);
    ASSERT_NE(nullptr, texture);
    // Direct3D 9 allows render-target usage only in the default pool.
    EXPECT_EQ(D3DPOOL_DEFAULT, texture->GetPool());
    EXPECT_EQ(DWORD(D3DUSAGE_RENDERTARGET), texture->GetUsage());

    fixture.Bind(color, depth);
    EXPECT_EQ(static_cast<IDirect3DTexture9*>(texture)->Level(0), layer.device->GetBoundRenderTarget());
    EXPECT_EQ(FromSurfaceRef(depth)->surface, layer.device->GetBoundDepthStencil());
    EXPECT_EQ(color, fixture.device->GetActiveRenderColorSurface(0));
    EXPECT_EQ(8, fixture.device->GetCurrentTargetWidth());
    EXPECT_EQ(4, fixture.device->GetCurrentTargetHeight());
    // The same targets and face again: nothing reaches Direct3D.
    const size_t mark = layer.calls.size();
    fixture.Bind(color, depth);
    EXPECT_TRUE(fixture.NamesSince(mark).empty());

    // A cube bound with face 3 renders into the negative-Y face, level 0.
    RenderSurfaceRef cube = fixture.device->CreateRenderColorSurface(301, 4, 4, 1, kTexDimCUBE, 0, 0);
    ASSERT_NE(nullptr, cube);
    IDirect3DCubeTexture9* cubeTexture = static_cast<IDirect3DCubeTexture9*>(fixture.device->GetTextures().GetTexture(301));
    ASSERT_NE(nullptr, cubeTexture);
    EXPECT_EQ(D3DFMT_A8R8G8B8, cubeTexture->Level(D3DCUBEMAP_FACE_POSITIVE_X, 0)->Desc().Format);
    fixture.Bind(cube, nullptr, 3);
    EXPECT_EQ(cubeTexture->Level(D3DCUBEMAP_FACE_NEGATIVE_Y, 0), layer.device->GetBoundRenderTarget());
    // The count covers the whole recording, so it also shows that creating the cube fetched no
    // face: the single fetch belongs to the bind. Its arguments are the texture, the face and the
    // level.
    ASSERT_EQ(1, layer.CountCalls("GetCubeMapSurface"));
    EXPECT_EQ((std::vector<int64_t>{Arg(cubeTexture), 3, 0}), layer.CallsNamed("GetCubeMapSurface")[0].args);
    // A null depth beside a real colour surface means no depth at all; the 8 by 4 depth surface of
    // the earlier bind must not stay behind.
    EXPECT_EQ(nullptr, layer.device->GetBoundDepthStencil());

    // Both null: the back buffer, its size, no active surfaces.
    fixture.BindBackBuffer();
    EXPECT_EQ(backBuffer, layer.device->GetBoundRenderTarget());
    EXPECT_EQ(nullptr, fixture.device->GetActiveRenderColorSurface(0));
    EXPECT_EQ(nullptr, fixture.device->GetActiveRenderDepthSurface());
    EXPECT_EQ(int(backBuffer->Desc().Width), fixture.device->GetCurrentTargetWidth());

    // The back buffer is bound by now, so none of these is an active target. Destroying clears the
    // caller's reference and removes the texture from the device's table, as the checks below
    // show.
    fixture.device->DestroyRenderSurface(color);
    fixture.device->DestroyRenderSurface(depth);
    fixture.device->DestroyRenderSurface(cube);
    EXPECT_EQ(nullptr, color);
    EXPECT_EQ(nullptr, fixture.device->GetTextures().GetTexture(300));
    EXPECT_TRUE(layer.errors.empty());
}

TEST(D3D9RenderSurfaces, DepthTexturesAndDepthOnlyTargetsFollowTheAdapter)
{
    struct Case
    {
        const char* name;
        bool hasNULL, hasINTZ, hasDF16;
        UInt32 depthFlags;
        D3DFORMAT colorFormat, depthFormat;
    };
    // The first two rows differ only in the flag, which alone turns INTZ into D16. The third takes
    // away NULL and INTZ, so the colour surface falls back to a real format and the depth to DF16.
    const Case cases[] = {
        {"NULL colour, INTZ depth", true, true, true, 0, D3DFORMAT(kD3D9FourCC_NULL), D3DFORMAT(kD3D9FourCC_INTZ)},
        {"a shadow map is D16 even with INTZ", true, true, true, kShadowMapFlag, D3DFORMAT(kD3D9FourCC_NULL),
         D3DFMT_D16},
        {"DF16 without INTZ, A8R8G8B8 without NULL", false, false, true, 0, D3DFMT_A8R8G8B8,
         D3DFORMAT(kD3D9FourCC_DF16)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SurfaceDevice fixture;
        ASSERT_NE(nullptr, fixture.device);
        // Formats are picked when a surface is created, so the adapter's abilities have to be in
        // place before the two calls below.
        gGraphicsCaps.d3d.hasNULLRenderTarget = c.hasNULL;
        gGraphicsCaps.d3d.hasDepthINTZ = c.hasINTZ;
        gGraphicsCaps.d3d.hasDepthDF16 = c.hasDF16;
        // A depth render texture: a colour surface nothing samples, a depth texture that is sampled.
        RenderSurfaceRef color = fixture.device->CreateRenderColorSurface(0, 16, 16, 1, kTexDim2D, 0, 0);
        // A nonzero texture ID makes the depth a texture that can be looked up and sampled; the
        // colour surface above has ID 0 and so no texture.
        RenderSurfaceRef depth = fixture.device->CreateRenderDepthSurface(310, 16, 16, kTexDim2D, 1, c.depthFlags);
        ASSERT_NE(nullptr, color);
        ASSERT_NE(nullptr, depth);
        EXPECT_EQ(c.colorFormat, FromSurfaceRef(color)->surface->Desc().Format);
        IDirect3DBaseTexture9* depthTexture = fixture.device->GetTextures().GetTexture(310);
        ASSERT_NE(nullptr, depthTexture);
        EXPECT_EQ(DWORD(D3DUSAGE_DEPTHSTENCIL), depthTexture->GetUsage());
        EXPECT_EQ(c.depthFormat, FromSurfaceRef(depth)->surface->Desc().Format);
        // True while the back buffer is the target, false once the colour surface without a
        // texture is bound. The third row expects false as well although its surface is A8R8G8B8,
        // so the answer does not hang on the NULL format.
        EXPECT_TRUE(D3D9HasActiveColorBuffer());
        fixture.Bind(color, depth);
        EXPECT_FALSE(D3D9HasActiveColorBuffer());
        EXPECT_EQ(FromSurfaceRef(depth)->surface, fixture.Layer().device->GetBoundDepthStencil());
        fixture.BindBackBuffer();
        fixture.device->DestroyRenderSurface(color);
        fixture.device->DestroyRenderSurface(depth);
    }
    // A plain depth surface is registered under the bytes of the format used; format 0 has none.
    SurfaceDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    RenderSurfaceRef d16 = fixture.device->CreateRenderDepthSurface(0, 16, 8, kTexDim2D, 1, 0);
    RenderSurfaceRef d24 = fixture.device->CreateRenderDepthSurface(0, 16, 8, kTexDim2D, 2, 0);
    RenderSurfaceRef none = fixture.device->CreateRenderDepthSurface(0, 16, 8, kTexDim2D, 0, 0);
    ASSERT_NE(nullptr, d16);
    ASSERT_NE(nullptr, d24);
    ASSERT_NE(nullptr, none);
    // Format 1 takes 2 bytes a pixel, 16 * 8 * 2 = 256 in all; format 2 is D24S8 with 4 bytes,
    // which makes 512.
    EXPECT_EQ(size_t(16 * 8 * 2), GetExternalAllocationSize(FromSurfaceRef(d16)->surface));
    EXPECT_EQ(D3DFMT_D24S8, FromSurfaceRef(d24)->surface->Desc().Format);
    EXPECT_EQ(size_t(16 * 8 * 4), GetExternalAllocationSize(FromSurfaceRef(d24)->surface));
    // Format 0 still gives a valid reference, only with no Direct3D surface behind it, so callers
    // must not take a non-null reference as proof of a surface.
    EXPECT_EQ(nullptr, FromSurfaceRef(none)->surface);
    // Destroying must take exactly the registered 256 bytes off the total, or the memory count
    // would drift with every surface.
    const size_t before = GetExternalAllocationTotal();
    fixture.device->DestroyRenderSurface(d16);
    EXPECT_EQ(before - 16 * 8 * 2, GetExternalAllocationTotal());
    fixture.device->DestroyRenderSurface(d24);
    fixture.device->DestroyRenderSurface(none);
}

TEST(D3D9RenderSurfaces, DestroyedTargetsHandOverToTheBackBufferAndBadRequestsAreRefused)
{
    SurfaceDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    D3D9Layer& layer = fixture.Layer();
    IDirect3DSurface9* backBuffer = layer.device->GetBoundRenderTarget();
    RenderSurfaceRef color = fixture.device->CreateRenderColorSurface(320, 8, 8, 1, kTexDim2D, 0, 0);
    ASSERT_NE(nullptr, color);
    fixture.Bind(color, nullptr);
    {
        LogCapture log;
        // The surface is still bound here, so the device has to warn, move to the back buffer and
        // forget the active surface before it lets go. Elsewhere the tests bind the back buffer
        // first and avoid this path.
        fixture.device->DestroyRenderSurface(color);
        EXPECT_TRUE(log.Contains("RenderTexture warning: Destroying active render texture. Switching to main context."));
    }
    EXPECT_EQ(backBuffer, layer.device->GetBoundRenderTarget());
    EXPECT_EQ(nullptr, fixture.device->GetActiveRenderColorSurface(0));
    EXPECT_EQ(nullptr, color);

    {
        LogCapture log;
        // A volume is refused by its dimension, with a message of its own. Each refusal has its
        // own log capture, so a message can only come from the call beside it.
        EXPECT_EQ(nullptr, fixture.device->CreateRenderColorSurface(321, 8, 8, 8, kTexDim3D, 0, 0));
        EXPECT_TRUE(log.Contains("RenderTexture creation error: D3D9 only supports 2D or CUBE textures"));
    }
    {
        LogCapture log;
        // Queues a failure for the next CreateTexture, so the arguments below are valid and only
        // Direct3D's answer makes the creation fail.
        layer.createTextureResults.push_back(E_OUTOFMEMORY);
        EXPECT_EQ(nullptr, fixture.device->CreateRenderColorSurface(322, 8, 8, 1, kTexDim2D, 0, 0));
        EXPECT_TRUE(log.Contains("RenderTexture creation error: CreateTexture failed [out of memory]")) << log.Text();
    }
    // A refused or failed creation must leave no entry under its ID, or a later lookup would find
    // a texture that was never made.
    EXPECT_EQ(nullptr, fixture.device->GetTextures().GetTexture(321));
    EXPECT_EQ(nullptr, fixture.device->GetTextures().GetTexture(322));
    // A format the adapter cannot render to, or no render-to-texture at all: nothing is made.
    EXPECT_EQ(nullptr, fixture.device->CreateRenderColorSurface(323, 8, 8, 1, kTexDim2D, 4, 0));
    // Switched off last because it makes every later surface creation in this test fail, depth
    // surfaces included.
    gGraphicsCaps.hasRenderToTexture = false;
    EXPECT_EQ(nullptr, fixture.device->CreateRenderDepthSurface(0, 8, 8, kTexDim2D, 1, 0));
    EXPECT_TRUE(layer.errors.empty());
}

TEST(D3D9RenderSurfaces, TargetTexturesLeaveTheirSamplersAndDepthResolvesThroughOnePoint)
{
    SurfaceDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    D3D9Layer& layer = fixture.Layer();
    gGraphicsCaps.d3d.hasDepthINTZ = true;
    RenderSurfaceRef color = fixture.device->CreateRenderColorSurface(330, 8, 8, 1, kTexDim2D, 0, 0);
    RenderSurfaceRef depth = fixture.device->CreateRenderDepthSurface(331, 8, 8, kTexDim2D, 2, 0);
    ASSERT_NE(nullptr, color);
    ASSERT_NE(nullptr, depth);
    // Both textures sit on samplers, 2 and 5, before they become targets. Direct3D 9 does not
    // allow a texture to be sampled while it is being rendered to, so binding has to take them
    // off.
    fixture.device->SetTexture(kShaderFragment, 2, 2, 330, kTexDim2D, 0.0f);
    fixture.device->SetTexture(kShaderFragment, 5, 5, 331, kTexDim2D, 0.0f);
    size_t mark = layer.calls.size();
    fixture.Bind(color, depth);
    EXPECT_EQ(nullptr, layer.device->GetBoundTexture(2));
    EXPECT_EQ(nullptr, layer.device->GetBoundTexture(5));
    const std::vector<std::string> names = fixture.NamesSince(mark);
    const auto firstUnbind = std::find(names.begin(), names.end(), "SetTexture");
    const auto bind = std::find(names.begin(), names.end(), "SetRenderTarget");
    // The order counts, not just the end state: unbinding after SetRenderTarget would leave a
    // moment in which the texture is both source and target.
    EXPECT_LT(firstUnbind - names.begin(), bind - names.begin());

    // Point size 0, the depth texture on sampler 0, one point of 12 bytes, then the resolve value.
    fixture.BindBackBuffer();
    // Marked after the switch to the back buffer, so that the calls of that switch stay out of the
    // list.
    mark = layer.calls.size();
    fixture.device->ResolveDepthIntoTexture(color, depth);
    std::vector<std::string> sent;
    for (size_t i = mark; i < layer.calls.size(); ++i)
    {
        // Only point size changes, texture binds and draws are kept, in order; whatever else the
        // resolve sends is ignored. A texture other than the depth one would show up as "other".
        const D3D9Call& call = layer.calls[i];
        if (call.name == "SetRenderState" && call.args[0] == D3DRS_POINTSIZE)
            sent.push_back("pointsize " + std::to_string(call.args[1]));
        else if (call.name == "SetTexture")
            sent.push_back("texture " + std::to_string(call.args[0]) +
                           (call.args[1] == Arg(fixture.device->GetTextures().GetTexture(331)) ? " depth" : " other"));
        else if (call.name == "DrawPrimitiveUP")
            sent.push_back("draw " + std::to_string(call.args[0]) + " " + std::to_string(call.args[1]) + " " +
                           std::to_string(call.args[2]));
    }
    // In the draw entry, 1 is D3DPT_POINTLIST, the next 1 the primitive count and 12 the vertex
    // stride. The last point size fits a positive 32-bit integer, so both sides print the same
    // decimal text, 2141212672. The single texture entry means the resolve does not take the depth
    // texture off sampler 0 again.
    EXPECT_EQ((std::vector<std::string>{"pointsize 0", "texture 0 depth", "draw 1 1 12",
                                        "pointsize " + std::to_string(0x7FA05000)}),
              sent);
    fixture.device->DestroyRenderSurface(color);
    fixture.device->DestroyRenderSurface(depth);
    EXPECT_TRUE(layer.errors.empty());
}

TEST(D3D9RenderSurfaces, GrabCopiesTheEngineRectangleOfTheTargetIntoTheTexture)
{
    SurfaceDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    IDirect3DSurface9* backBuffer = fixture.Layer().device->GetBoundRenderTarget();
    const D3DSURFACE_DESC desc = backBuffer->Desc();
    // The fill below writes 4 bytes a pixel, so any other format would spoil the pattern.
    ASSERT_EQ(4, D3D9BytesPerPixel(desc.Format));
    // Each back-buffer pixel holds its column and its row from the top.
    std::vector<uint8_t>& bytes = backBuffer->GetBytes();
    for (UINT y = 0; y < desc.Height; ++y)
        for (UINT x = 0; x < desc.Width; ++x)
        {
            // Column and row are cut to 8 bits and repeat after 256. Columns 3 and 4 are
            // unaffected, and the expected rows are cut the same way, so the comparison holds at
            // any height.
            const uint8_t pixel[4] = {uint8_t(x), uint8_t(y), 0, 255};
            std::memcpy(&bytes[(size_t(y) * desc.Width + x) * 4], pixel, 4);
        }
    RenderSurfaceRef color = fixture.device->CreateRenderColorSurface(340, 2, 2, 1, kTexDim2D, 0, 0);
    ASSERT_NE(nullptr, color);
    // The engine's (3, 1) is 1 row above the bottom: Direct3D rows H - 3 and H - 2.
    fixture.device->GrabIntoRenderTexture(color, nullptr, 3, 1, 2, 2);
    IDirect3DTexture9* texture = static_cast<IDirect3DTexture9*>(fixture.device->GetTextures().GetTexture(340));
    const uint8_t top = uint8_t(desc.Height - 3), below = uint8_t(desc.Height - 2);
    // The image stays upright: with a height of 100 the grab covers rows 97 and 98, and row 97,
    // the upper one, becomes row 0 of the texture. Grab and texture are both 2 by 2, so pixels are
    // copied one to one.
    EXPECT_EQ((std::vector<uint8_t>{3, top, 0, 255, 4, top, 0, 255, 3, below, 0, 255, 4, below, 0, 255}),
              texture->Level(0)->GetBytes());
    // Without a colour surface nothing happens.
    const size_t mark = fixture.Layer().calls.size();
    // An unchanged call count shows that the request ends before it reaches Direct3D.
    fixture.device->GrabIntoRenderTexture(nullptr, nullptr, 0, 0, 2, 2);
    EXPECT_EQ(mark, fixture.Layer().calls.size());
    fixture.device->DestroyRenderSurface(color);
}

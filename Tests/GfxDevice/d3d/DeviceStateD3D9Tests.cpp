// The Direct3D 9 device's render-state cache and texture binding, checked on the layer's call log:
// which state calls reach Direct3D for each request, and what the caches keep.
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"
#include "Runtime/GfxDevice/d3d/RenderTextureD3D.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/GfxDevice/d3d/D3D9TestEnvironment.h"

namespace
{
// Gives the text StateCallsSince builds for the same call, so expected and recorded calls compare
// as plain strings: RS(D3DRS_ALPHABLENDENABLE, FALSE) is "SetRenderState 27 0". The format here,
// in Call and in StateCallsSince has to stay the same.
std::string RS(D3DRENDERSTATETYPE state, DWORD value)
{
    return "SetRenderState " + std::to_string(state) + " " + std::to_string(value);
}
// The arguments are 64-bit so that texture pointers and colours such as 0xFFFF0080 print as the
// same positive numbers as in the log.
std::string Call(const char* name, std::initializer_list<int64_t> args)
{
    std::string text = name;
    for (int64_t arg : args)
        text += " " + std::to_string(arg);
    return text;
}

// The state-changing calls recorded from index `from` on, as "Name arg arg ...".
std::vector<std::string> StateCallsSince(const D3D9Layer& layer, size_t from)
{
    std::vector<std::string> calls;
    for (size_t i = from; i < layer.calls.size(); ++i)
    {
        const D3D9Call& call = layer.calls[i];
        // Only these four kinds of call are compared. An empty expected list therefore says
        // nothing about sampler states or transforms, and a new kind has to be added here before a
        // test can see it.
        if (call.name != "SetRenderState" && call.name != "SetTexture" && call.name != "Clear" &&
            call.name != "SetScissorRect")
            continue;
        std::string text = call.name;
        for (int64_t arg : call.args)
            text += " " + std::to_string(arg);
        calls.push_back(text);
    }
    return calls;
}

// Colour and alpha get the same factors and operation, so a case needs to name just one set.
GfxBlendState MakeBlend(BlendMode src, BlendMode dst, BlendOp op, CompareFunction alphaTest = kFuncDisabled)
{
    GfxBlendState blend;
    blend.srcBlend = blend.srcBlendAlpha = src;
    blend.dstBlend = blend.dstBlendAlpha = dst;
    blend.blendOp = blend.blendOpAlpha = op;
    blend.alphaTest = alphaTest;
    return blend;
}

// The tests hand the result straight to AddTexture and never release it themselves.
IDirect3DBaseTexture9* NewTexture() { return new IDirect3DBaseTexture9(); }

// A device over the typical adapter with every optional raster and blend capability on, its
// caches valid (InvalidateState after creation).
struct D3D9StateDevice
{
    // Members are built in this order and destroyed in reverse: the device needs the environment,
    // and the scope that makes it current ends before the environment goes.
    D3D9TestEnvironment env;
    D3D9GfxDevice* device = static_cast<D3D9GfxDevice*>(env.CreateDevice());
    ScopedGfxDevice current{device};
    D3D9StateDevice()
    {
        // ASSERT macros cannot be used in a constructor, so a failed creation just returns here
        // and each test checks `device` before using it.
        if (device == nullptr)
            return;
        GraphicsCaps& caps = gGraphicsCaps;
        // The capabilities are global. Setting them for each new fixture also undoes what an
        // earlier case turned off, such as hasBlendSub.
        caps.hasBlendSub = caps.hasBlendMinMax = caps.hasSeparateAlphaBlend = true;
        caps.hasMipLevelBias = true;
        // The bits are added to those the adapter already reports, not put in their place.
        caps.d3d.d3dcaps.RasterCaps |=
            D3DPRASTERCAPS_DEPTHBIAS | D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS | D3DPRASTERCAPS_SCISSORTEST;
        device->InvalidateState();
    }
    // The index of the next call to be recorded. Pass it to StateCallsSince to leave out
    // everything sent during setup; unlike an iterator it stays valid while the log grows.
    size_t Mark() const { return env.layer.calls.size(); }
};
}  // namespace

// One row of the table below. Each row runs on a fresh device in the order before, mark, action,
// comparison, check.
struct D3D9StateCase
{
    const char* name;
    std::function<void(D3D9GfxDevice&)> before;  // its calls are not checked
    std::function<void(D3D9GfxDevice&)> action;
    // Order and repeats count, since whole lists are compared. Two rows leave it empty and get
    // their list in the loop.
    std::vector<std::string> expected;
    std::function<void(D3D9GfxDevice&)> check;  // optional checks of the caches afterwards
};

TEST(D3D9DeviceState, StateCallsReachingTheLayer)
{
    // The rows that need a texture register 500 themselves; 501 is never registered.
    const GfxTextureId kTex = 500, kUnknownTex = 501;
    const D3D9StateCase cases[] = {
        {"ONE/ZERO with any operation turns blending off",
         [](D3D9GfxDevice& d) { d.SetBlendState(d.CreateBlendState(MakeBlend(kBlendSrcAlpha, kBlendOne, kBlendOpAdd)), 0); },
         [](D3D9GfxDevice& d) { d.SetBlendState(d.CreateBlendState(MakeBlend(kBlendOne, kBlendZero, kBlendOpMax)), 0); },
         {RS(D3DRS_ALPHABLENDENABLE, FALSE)},
         nullptr},
        {"SUBTRACT without the subtract cap sends nothing and keeps the operation",
         [](D3D9GfxDevice& d) {
             gGraphicsCaps.hasSeparateAlphaBlend = false;
             d.SetBlendState(d.CreateBlendState(MakeBlend(kBlendSrcAlpha, kBlendOne, kBlendOpAdd)), 0);
             // Turned off only after ADD has been set, so ADD is the cached operation when the
             // action asks for SUBTRACT.
             gGraphicsCaps.hasBlendSub = false;
         },
         [](D3D9GfxDevice& d) { d.SetBlendState(d.CreateBlendState(MakeBlend(kBlendSrcAlpha, kBlendOne, kBlendOpSub)), 0); },
         {},
         [](D3D9GfxDevice& d) {
             // The cache has to tell what Direct3D was last given, not what was last asked for;
             // otherwise later comparisons would start from an operation that was never sent.
             EXPECT_EQ(int(D3DBLENDOP_ADD), d.GetState().blendOp);
         }},
        {"the same blend state with another alpha reference re-sends only the alpha test",
         [](D3D9GfxDevice& d) {
             d.SetBlendState(d.CreateBlendState(MakeBlend(kBlendSrcAlpha, kBlendOneMinusSrcAlpha, kBlendOpAdd, kFuncGreater)),
                             0.25f);
         },
         [](D3D9GfxDevice& d) {
             // The descriptor equals the one in the setup and only the reference differs. It is
             // cut, not rounded: 0.5 * 255 = 127.5 gives 127. Enable and function go out again
             // along with it.
             d.SetBlendState(d.CreateBlendState(MakeBlend(kBlendSrcAlpha, kBlendOneMinusSrcAlpha, kBlendOpAdd, kFuncGreater)),
                             0.5f);
         },
         {RS(D3DRS_ALPHATESTENABLE, TRUE), RS(D3DRS_ALPHAFUNC, D3DCMP_GREATER), RS(D3DRS_ALPHAREF, 127)},
         nullptr},
        {"invert culling, then invert projection, sends CW again",
         [](D3D9GfxDevice& d) {
             GfxRasterState raster;
             raster.cullMode = kCullFront;
             d.SetRasterState(d.CreateRasterState(raster));
         },
         [](D3D9GfxDevice& d) {
             // Each switch flips the winding and sends it at once, without waiting for a draw:
             // front culling starts as CW, the first flip gives CCW, the second gives CW. Both
             // calls show up although the end equals the start.
             d.SetInvertCulling(true);
             d.SetInvertProjectionMatrix(true);
         },
         {RS(D3DRS_CULLMODE, D3DCULL_CCW), RS(D3DRS_CULLMODE, D3DCULL_CW)},
         nullptr},
        {"DisableScissor right after InvalidateState sends FALSE",
         [](D3D9GfxDevice& d) { d.InvalidateState(); },
         [](D3D9GfxDevice& d) {
             // After InvalidateState the scissor state is unknown, so even a request to disable
             // must be sent. The second request finds it known and sends nothing.
             d.DisableScissor();
             d.DisableScissor();
         },
         {RS(D3DRS_SCISSORTESTENABLE, FALSE)},
         nullptr},
        {"binding the current state objects sends nothing",
         [](D3D9GfxDevice& d) {
             d.SetDepthState(d.CreateDepthState(GfxDepthState()));
             d.SetStencilState(d.CreateStencilState(GfxStencilState()), 3);
             d.SetBlendState(d.CreateBlendState(MakeBlend(kBlendSrcAlpha, kBlendOne, kBlendOpAdd)), 0.5f);
         },
         [](D3D9GfxDevice& d) {
             // The states are created again instead of keeping the pointers from the setup, so
             // equal descriptors with equal references (3 and 0.5) must count as no change.
             d.SetDepthState(d.CreateDepthState(GfxDepthState()));
             d.SetStencilState(d.CreateStencilState(GfxStencilState()), 3);
             d.SetBlendState(d.CreateBlendState(MakeBlend(kBlendSrcAlpha, kBlendOne, kBlendOpAdd)), 0.5f);
         },
         {},
         nullptr},
        {"an unknown texture binds nothing and leaves the unit's cache",
         [=](D3D9GfxDevice& d) {
             // Unit 1 first holds a known texture, so the check can tell a kept cache entry from
             // one overwritten with the unknown id.
             d.GetTextures().AddTexture(kTex, NewTexture());
             d.SetTexture(kShaderFragment, 1, 1, kTex, kTexDim2D, 0);
         },
         [=](D3D9GfxDevice& d) { d.SetTexture(kShaderFragment, 1, 1, kUnknownTex, kTexDim2D, 0); },
         {},
         [=](D3D9GfxDevice& d) { EXPECT_EQ(kTex, d.GetState().texturesPS[1].texID); }},
        {"after DeleteTexture every unit that held it binds again",
         [=](D3D9GfxDevice& d) {
             d.GetTextures().AddTexture(kTex, NewTexture());
             d.SetTexture(kShaderFragment, 0, 0, kTex, kTexDim2D, 0);
             d.SetTexture(kShaderFragment, 3, 3, kTex, kTexDim2D, 0);
             d.SetTexture(kShaderVertex, 1, 1, kTex, kTexDim2D, 0);
             d.DeleteTexture(kTex);
             // The cached ids must be reset on both stages. If a unit still held 500, binding the
             // new texture under the same id would look like a repeat and never reach Direct3D.
             for (const D3D9TextureUnitState* unit :
                  {&d.GetState().texturesPS[0], &d.GetState().texturesPS[3], &d.GetState().texturesVS[1]})
                 EXPECT_EQ(GfxTextureId(-1), unit->texID);
             // A different texture object now takes the deleted one's id.
             d.GetTextures().AddTexture(kTex, NewTexture());
         },
         [=](D3D9GfxDevice& d) {
             for (int unit : {0, 3})
             {
                 d.SetTexture(kShaderFragment, unit, unit, kTex, kTexDim2D, 0);
                 // The repeat must be dropped: the expected list has one call for each fragment
                 // unit.
                 d.SetTexture(kShaderFragment, unit, unit, kTex, kTexDim2D, 0);
             }
             d.SetTexture(kShaderVertex, 1, 1, kTex, kTexDim2D, 0);
         },
         {},  // filled below: the texture pointer is known only at run time
         nullptr},
        {"a vertex-stage bind on unit 2 uses sampler 259",
         [=](D3D9GfxDevice& d) { d.GetTextures().AddTexture(kTex, NewTexture()); },
         [=](D3D9GfxDevice& d) {
             // Direct3D 9 numbers its vertex samplers from 257, so unit 2 is 257 + 2 = 259.
             d.SetTexture(kShaderVertex, 2, 2, kTex, kTexDim2D, 0);
             // Checked inside the action, because the next line takes the texture off again.
             EXPECT_EQ(d.GetTextures().GetTexture(kTex), GetD3D9Device()->GetBoundTexture(259));
             d.UnbindTextureEverywhere(kTex);
         },
         {},  // filled below
         nullptr},
    };
    for (const D3D9StateCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        D3D9StateDevice fixture;
        ASSERT_NE(nullptr, fixture.device);
        D3D9GfxDevice& device = *fixture.device;
        if (c.before)
            c.before(device);
        const size_t mark = fixture.Mark();
        c.action(device);
        // A copy, since the rows are const and two of them get their list below.
        std::vector<std::string> expected = c.expected;
        // Looked up after the action, when the id is registered. In the DeleteTexture row this is
        // the second texture, the one that must have been bound.
        const int64_t texture = int64_t(reinterpret_cast<uintptr_t>(device.GetTextures().GetTexture(kTex)));
        // The row is found by a part of its name. Renaming it without changing this text would
        // leave the empty list in place and fail the comparison.
        if (std::string(c.name).find("DeleteTexture") != std::string::npos)
            expected = {Call("SetTexture", {0, texture}), Call("SetTexture", {3, texture}),
                        Call("SetTexture", {D3DVERTEXTEXTURESAMPLER1, texture})};
        // The second call, with 0, is the unbind by UnbindTextureEverywhere.
        if (std::string(c.name).find("sampler 259") != std::string::npos)
            expected = {Call("SetTexture", {259, texture}), Call("SetTexture", {259, 0})};
        EXPECT_EQ(expected, StateCallsSince(fixture.env.layer, mark));
        if (c.check)
            c.check(device);
    }
}

TEST(D3D9DeviceState, ClearDropsWhatTheTargetLacks)
{
    D3D9StateDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    D3D9GfxDevice& device = *fixture.device;
    IDirect3DDevice9* d3d = GetD3D9Device();
    const float color[4] = {1.0f, 0.0f, 0.5f, 1.0f};

    // A 16-bit depth surface has no stencil: the stencil part of the clear is left out.
    IDirect3DSurface9* depth16 = nullptr;
    ASSERT_EQ(S_OK, d3d->CreateDepthStencilSurface(640, 480, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, TRUE, &depth16, nullptr));
    // The surface is bound directly on Direct3D, past the engine's device, so the next line has to
    // record the depth format for it.
    d3d->SetDepthStencilSurface(depth16);
    SetD3D9TargetDepth(true, D3DFMT_D16);
    // A viewport smaller than the surfaces gives the clear an edge that can be checked in the
    // bytes.
    device.SetViewport(0, 0, 4, 2);
    size_t mark = fixture.Mark();
    device.Clear(kGfxClearAll, color, 1.0f, 7);
    // Alpha, red, green, blue from the top byte down. Blue is rounded here: 0.5 * 255 = 127.5
    // gives 0x80, unlike the alpha reference, which is cut to 127.
    const DWORD packed = 0xFFFF0080u;
    // The stencil value 7 is still passed; only its flag is missing. The depth value is not in the
    // recorded arguments, so the bytes below check it.
    EXPECT_EQ(std::vector<std::string>{Call("Clear", {0, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, packed, 7})},
              StateCallsSince(fixture.env.layer, mark));
    // The clear wrote the viewport only: pixel (3, 1) cleared, (4, 1) untouched.
    const std::vector<uint8_t>& depthBytes = depth16->GetBytes();
    // D16 takes two bytes a pixel: (640 + 3) * 2 = 1286. Depth 1.0 is stored as 0xFFFF, so either
    // byte would read 0xFF.
    EXPECT_EQ(0xFF, depthBytes[(1 * 640 + 3) * 2]);
    EXPECT_EQ(0x00, depthBytes[(1 * 640 + 4) * 2]);
    IDirect3DSurface9* backBuffer = d3d->GetBoundRenderTarget();
    EXPECT_EQ(0x80, backBuffer->GetBytes()[(1 * 640 + 3) * 4]);  // blue byte first
    EXPECT_EQ(0x00, backBuffer->GetBytes()[(1 * 640 + 4) * 4]);

    // A depth-only render texture (a colour record without texture) never clears colour.
    D3D9RenderSurface colorless;
    colorless.colorSurface = 1;
    colorless.width = colorless.height = 16;
    // The record still has a real surface, because Direct3D 9 needs a render target in slot 0 even
    // when only depth is drawn.
    colorless.surface = new IDirect3DSurface9({D3DFMT_A8R8G8B8, 16, 16, D3DMULTISAMPLE_NONE});
    D3D9RenderSurface depthRecord;
    depthRecord.surface = depth16;
    RenderSurfaceRef colorRef = ToSurfaceRef(&colorless);
    device.SetRenderTargets(1, &colorRef, ToSurfaceRef(&depthRecord), -1);
    mark = fixture.Mark();
    device.Clear(kGfxClearColor | kGfxClearDepth, color, 0.5f, 0);
    // With colour left out nothing remains to clear, so no call may be made at all. That is why
    // two requests give one expected entry.
    device.Clear(kGfxClearColor, color, 0.5f, 0);
    EXPECT_EQ(std::vector<std::string>{Call("Clear", {0, D3DCLEAR_ZBUFFER, packed, 0})},
              StateCallsSince(fixture.env.layer, mark));
    // Its blend state masks every colour write.
    device.SetBlendState(device.CreateBlendState(GfxBlendState()), 0);
    EXPECT_EQ(0u, d3d->GetRenderState(D3DRS_COLORWRITEENABLE));

    // The bound records are locals of this test, so the targets are replaced before those go out
    // of scope.
    RenderSurfaceRef none = nullptr;
    device.SetRenderTargets(1, &none, nullptr, -1);
    // The test gives back the references it got from `new` and from CreateDepthStencilSurface.
    colorless.surface->Release();
    depth16->Release();
}

TEST(D3D9DeviceState, FogAndDepthBiasAreSentOnChange)
{
    D3D9StateDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    D3D9GfxDevice& device = *fixture.device;
    GfxFogParams fog;
    fog.mode = kFogExp2;
    fog.density = 0.5f;
    fog.color[0] = 1.0f;
    fog.color[3] = 1.0f;
    device.EnableFog(fog);
    const size_t mark = fixture.Mark();
    // Only the density differs from the first EnableFog, whose calls lie before the mark, so mode
    // and colour must not be sent again.
    fog.density = 0.25f;
    device.EnableFog(fog);
    device.DisableFog();
    device.DisableFog();
    GfxRasterState raster;
    raster.depthBias = 1000;
    raster.slopeScaledDepthBias = 2.0f;
    device.SetRasterState(device.CreateRasterState(raster));
    // An equal raster state is bound a second time and must add nothing. The first bind also sends
    // the cull mode, as no raster state was bound before it in this test.
    device.SetRasterState(device.CreateRasterState(raster));
    // The bias of 1000 units becomes 1000 * 1.44e-6 = 0.00144. It is compared bit for bit, so this
    // product has to round just as the device's does.
    const float density = 0.25f, bias = 1000 * 1.44e-6f, slope = 2.0f;
    DWORD densityBits, biasBits, slopeBits;
    // Direct3D 9 takes float states as their raw bits in a DWORD. Converting the value would turn
    // 0.25 into 0, while copying its bits gives 0x3E800000.
    std::memcpy(&densityBits, &density, 4);
    std::memcpy(&biasBits, &bias, 4);
    std::memcpy(&slopeBits, &slope, 4);
    EXPECT_EQ((std::vector<std::string>{RS(D3DRS_FOGDENSITY, densityBits), RS(D3DRS_FOGENABLE, FALSE),
                                        RS(D3DRS_CULLMODE, D3DCULL_CCW), RS(D3DRS_DEPTHBIAS, biasBits),
                                        RS(D3DRS_SLOPESCALEDEPTHBIAS, slopeBits)}),
              StateCallsSince(fixture.env.layer, mark));
    // Disabling fog only switches the enable state; mode and colour keep what the first EnableFog
    // sent.
    EXPECT_EQ(DWORD(D3DFOG_EXP2), GetD3D9Device()->GetRenderState(D3DRS_FOGTABLEMODE));
    EXPECT_EQ(0xFFFF0000u, GetD3D9Device()->GetRenderState(D3DRS_FOGCOLOR));
}

TEST(D3D9DeviceState, StencilDescriptorsDifferingOnlyInPaddingShareOneObject)
{
    D3D9StateDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    GfxStencilState a, b;
    // A lookup that compared or hashed the raw bytes would see two different descriptors here and
    // create a second object.
    b.padding = 0x5A;
    GfxStencilStateObject* first = fixture.device->CreateStencilState(a);
    EXPECT_EQ(first, fixture.device->CreateStencilState(b));
    // A field that does count, and one for back faces, must lead to another object.
    a.stencilFuncBack = kFuncEqual;
    EXPECT_NE(first, fixture.device->CreateStencilState(a));
}

struct D3D9AnisotropyCase
{
    // Filter 0 is point, 1 bilinear and 2 trilinear, as the expected filters in the table show.
    // deviceLimit caps the requested level: min(16, 8) = 8 in the second row.
    int dimension, filter, aniso, deviceLimit;
    bool hasMips;
    DWORD maxAnisotropy;
    D3DTEXTUREFILTERTYPE minFilter, magFilter, mipFilter;
};

TEST(D3D9Textures, ParamsGiveTheSamplerStatesOfTheNextBind)
{
    // The 3D texture gets anisotropy 1 although 16 is asked for. Above level 1 only the
    // minification filter becomes anisotropic, even with point filtering as in the last row;
    // magnification keeps its own.
    const D3D9AnisotropyCase cases[] = {
        {kTexDim3D, 2, 16, 8, true, 1, D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_LINEAR},
        {kTexDim2D, 1, 16, 8, true, 8, D3DTEXF_ANISOTROPIC, D3DTEXF_LINEAR, D3DTEXF_POINT},
        {kTexDim2D, 2, 1, 8, false, 1, D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_POINT},  // trilinear without mips
        {kTexDim2D, 0, 4, 8, true, 4, D3DTEXF_ANISOTROPIC, D3DTEXF_POINT, D3DTEXF_POINT},
    };
    for (const D3D9AnisotropyCase& c : cases)
    {
        D3D9StateDevice fixture;
        ASSERT_NE(nullptr, fixture.device);
        // The fixture does not set these two, so they are set here, before SetTextureParams works
        // out the level.
        gGraphicsCaps.hasAnisoFilter = true;
        gGraphicsCaps.maxAnisoLevel = c.deviceLimit;
        D3D9GfxDevice& device = *fixture.device;
        device.GetTextures().AddTexture(77, NewTexture());
        // Parameters come first and are read back after the bind. The 0 returns as wrap
        // addressing, checked on the third coordinate, and the final 1 as SRGBTEXTURE.
        device.SetTextureParams(77, c.dimension, c.filter, 0, c.aniso, c.hasMips, 1);
        device.SetTexture(kShaderFragment, 4, 4, 77, c.dimension, 0);
        IDirect3DDevice9* d3d = GetD3D9Device();
        EXPECT_EQ(c.maxAnisotropy, d3d->GetSamplerState(4, D3DSAMP_MAXANISOTROPY));
        EXPECT_EQ(DWORD(c.minFilter), d3d->GetSamplerState(4, D3DSAMP_MINFILTER));
        EXPECT_EQ(DWORD(c.magFilter), d3d->GetSamplerState(4, D3DSAMP_MAGFILTER));
        EXPECT_EQ(DWORD(c.mipFilter), d3d->GetSamplerState(4, D3DSAMP_MIPFILTER));
        EXPECT_EQ(DWORD(D3DTADDRESS_WRAP), d3d->GetSamplerState(4, D3DSAMP_ADDRESSW));
        EXPECT_EQ(1u, d3d->GetSamplerState(4, D3DSAMP_SRGBTEXTURE));
    }
}

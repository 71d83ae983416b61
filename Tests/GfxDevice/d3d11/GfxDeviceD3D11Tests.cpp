// The Direct3D 11 device object over the recording layer: construction, target and window sizes,
// markers, presenting, the destruction order; the state objects and their lazily made API states;
// the timer queries with the disjoint query's frequency.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Platform/D3D9/D3D9Layer.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d11/D3D11Context.h"
#include "Runtime/GfxDevice/d3d11/D3D11VBO.h"
#include "Runtime/GfxDevice/d3d11/GfxDeviceD3D11.h"
#include "Runtime/GfxDevice/d3d11/TexturesD3D11.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Tests/GfxDevice/d3d/D3D9TestEnvironment.h"
#include "Tests/GfxDevice/Support/TimerQueryTestDevice.h"
#include "Tests/GfxDevice/d3d11/D3D11TestEnvironment.h"

TEST(D3D11GfxDevice, ConstructionSizesMarkersAndPresenting)
{
    D3D11TestEnvironment env(true);
    D3D11GfxDevice* device = env.CreateDevice();
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(kGfxDeviceKindD3D11, device->GetRenderer());
    EXPECT_EQ(GetD3D11Device(), device->GetNativeGfxDevice());
    // The fog-patch buffer exists from the start.
    D3D11ConstantBufferSet& buffers = device->GetConstantBuffers();
    ASSERT_EQ(1, buffers.GetBufferCount());
    EXPECT_EQ(FastPropertyName("VornaFogPatchCB").index, buffers.GetBuffer(0).name);
    EXPECT_EQ(32, buffers.GetBuffer(0).size);

    device->SetCurrentWindowSize(800, 600);
    EXPECT_EQ(800, device->GetCurrentTargetWidth());
    EXPECT_EQ(600, device->GetCurrentTargetHeight());
    device->SetCurrentTargetSize(256, 128);
    EXPECT_EQ(256, device->GetCurrentTargetWidth());
    EXPECT_EQ(128, device->GetCurrentTargetHeight());
    EXPECT_EQ(800, device->GetWindowWidth());
    EXPECT_EQ(600, device->GetWindowHeight());

    D3D9Layer& events = GetD3D9Layer();
    device->BeginProfileEvent("Camera.Render");
    ASSERT_EQ(1u, events.openMarkers.size());
    EXPECT_EQ(u"Camera.Render", events.openMarkers[0]);
    // 99 characters and the terminator fit; 100 do not and open an empty marker.
    device->BeginProfileEvent(std::string(99, 'a').c_str());
    device->BeginProfileEvent(std::string(100, 'b').c_str());
    ASSERT_EQ(3u, events.openMarkers.size());
    EXPECT_EQ(std::u16string(99, u'a'), events.openMarkers[1]);
    EXPECT_EQ(u"", events.openMarkers[2]);
    for (int i = 0; i < 3; ++i)
        device->EndProfileEvent();
    EXPECT_TRUE(events.openMarkers.empty());

    // Without a swap chain nothing is presented; with one, at the vertical-sync count.
    device->PresentFrame();
    EXPECT_EQ(0, env.layer.CountCalls("Present"));
    ASSERT_TRUE(env.SetupResolution(640, 480, 1));
    device->PresentFrame();
    EXPECT_EQ((std::vector<int64_t>{1, 0}), env.layer.CallsNamed("Present").at(0).args);
}

TEST(D3D11GfxDevice, PluginsHearOfTheEndBeforeAnythingIsReleased)
{
    D3D11TestEnvironment env;
    D3D11GfxDevice* device = env.CreateDevice();
    ASSERT_NE(nullptr, device);
    ASSERT_TRUE(env.SetupResolution(640, 480, 4));
    GfxBlendState blend;
    blend.dstBlend = kBlendOneMinusSrcAlpha;
    device->SetBlendState(device->CreateBlendState(blend), 0.0f);
    device->SetRasterState(device->CreateRasterState(GfxRasterState()));
    device->SetDepthState(device->CreateDepthState(GfxDepthState()));
    device->ApplyDepthStencilState();
    device->ApplyRasterizerState();
    device->SetConstantBufferInfo(3, 48);
    GfxTimerQuery* query = device->CreateTimerQuery();
    device->BeginTimerQueries();
    query->Measure();
    device->EndTimerQueries();
    // The buffers shared by every buffer object, the dynamic buffer's and the immediate ring go too.
    ASSERT_NE(nullptr, GetD3D11DefaultColorStream());
    UInt32 sharedBytes = 0;
    ASSERT_NE(nullptr, MapSharedIndexBuffer(6, sharedBytes));
    UnmapSharedIndexBuffer();
    void* vertices = nullptr;
    ASSERT_TRUE(device->GetDynamicVBO().GetChunk(1u << kShaderChannelVertex, 4, 0, kDrawQuads, &vertices, nullptr));
    device->GetDynamicVBO().ReleaseChunk(4, 0);
    device->GetDynamicVBO().DrawChunk(ShaderChannelBindings());
    device->ImmediateBegin(kPrimitiveTriangles);
    for (int i = 0; i < 3; ++i)
        device->ImmediateVertex(float(i), 0.0f, 0.0f);
    device->ImmediateEnd();
    ASSERT_NE(nullptr, device->GetImmediate().GetVertexBuffer());
    // A screenshot of the multisampled back buffer leaves a resolve texture in the cache.
    std::vector<UInt8> pixel(4);
    ASSERT_TRUE(device->CaptureScreenshot(0, 0, 1, 1, pixel.data()));
    // A texture uploaded through a staging texture and sampled leaves both in the texture store.
    const std::vector<UInt8> texels(4 * 4 * 4, 90);
    device->UploadTexture2D(80, kTexDim2D, texels.data(), int(texels.size()), 4, 4, kTexFormatRGBA32, 1, 0, 0, 0, 0);
    device->SetTexture(kShaderFragment, 0, 0, 80, kTexDim2D, 0.0f);
    ASSERT_EQ(1u, device->GetTextures().GetStagingCount());
    ASSERT_NE(nullptr, GetD3D11Context()->Sampler(1, 0));
    const int liveBefore = env.layer.liveObjects;
    env.layer.calls.clear();
    env.layer.recordReleases = true;
    // Through the registry, as the player ends it: one shutdown event, from the device itself.
    D3D9TestEnvironment::DestroyThroughRegistry(env.device);
    env.device = nullptr;
    ASSERT_EQ(std::vector<int>{1}, D3D9TestEnvironment::PluginEvents());
    EXPECT_EQ(liveBefore, D3D9TestEnvironment::PluginEventLiveObjects()[0]);
    // The context is cleared and flushed last, after every other object went.
    const std::string calls = env.layer.CallNames();
    EXPECT_NE(std::string::npos, calls.find("SetFullscreenState OMSetRenderTargets ClearState Flush"));
    EXPECT_EQ(0, env.layer.liveObjects);
    // The objects go in the destruction's steps, each object counted at its first release (later
    // ones are the context letting go of what it had bound): the shared index buffers, the dynamic
    // buffers, the fixed-function pairs, the state objects, the immediate ring, the input layouts
    // and constant buffers, the texture store's samplers and staging textures, the resolve
    // textures, the store's own textures, then the back buffer.
    const struct
    {
        const char* prefix;
        int step;
    } kSteps[] = {{"IndexBufferCustomDynamic-", 3}, {"VertexBufferDynamic-", 4}, {"IndexBufferDynamic-", 4},
                  {"IndexBufferQuads", 4}, {"FixedFunctionVS-", 5}, {"FixedFunctionPS-", 5},
                  {"BlendState-", 6}, {"DepthStencilState-", 6}, {"RasterizerState-", 6},
                  {"VertexBufferImmediate", 7}, {"InputLayout", 8}, {"ConstantBuffer-", 8},
                  {"SamplerState-", 9}, {"Staging-Texture2D-", 9}, {"ResolveTexture2D-", 10},
                  {"Texture2D-80-", 11}, {"Texture2D-SRV-80-", 11}, {"SwapChain-BackBuffer-", 12}};
    std::set<const void*> seen;
    std::set<int> steps;
    int lastStep = 0;
    std::string order;
    for (const auto& release : env.layer.releases)
    {
        if (!seen.insert(release.first).second)
            continue;
        for (const auto& entry : kSteps)
            if (release.second.compare(0, std::strlen(entry.prefix), entry.prefix) == 0)
            {
                order += release.second + " ";
                EXPECT_LE(lastStep, entry.step) << release.second << " after step " << lastStep << ": " << order;
                lastStep = std::max(lastStep, entry.step);
                steps.insert(entry.step);
                break;
            }
    }
    EXPECT_EQ((std::set<int>{3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), steps) << order;
    for (const char* made : {"SamplerState-", "Staging-Texture2D-", "Texture2D-80-", "Texture2D-SRV-80-"})
        EXPECT_NE(std::string::npos, order.find(made)) << made << " not released: " << order;
    EXPECT_EQ(nullptr, GetD3D11Device());
    EXPECT_EQ(nullptr, GetCurrentD3D11GfxDevice());
    // The query outlives the device: it holds no API object any more.
    EXPECT_FALSE(static_cast<TimerQueryD3D11*>(query)->HasQuery());
    VORNA_DELETE(query, kMemGfxDevice);
}

// State objects -----------------------------------------------------------------------------------

namespace
{
D3D11_BLEND_DESC BlendDescOf(const GfxBlendStateObject* object)
{
    D3D11_BLEND_DESC desc;
    std::memset(&desc, 0xCC, sizeof(desc));
    const ID3D11BlendState* state = static_cast<const D3D11BlendStateObject*>(object)->apiState;
    if (state != nullptr)
        state->GetDesc(&desc);
    return desc;
}
}  // namespace

TEST(D3D11StateObjects, BlendObjectsAreSharedAndTranslated)
{
    D3D11TestEnvironment env;
    D3D11GfxDevice* device = env.CreateDevice();
    ASSERT_NE(nullptr, device);
    GfxBlendState alpha;
    alpha.srcBlend = kBlendSrcAlpha;
    alpha.dstBlend = kBlendOneMinusSrcAlpha;
    alpha.srcBlendAlpha = kBlendDstColor;
    alpha.dstBlendAlpha = kBlendZero;
    alpha.blendOpAlpha = kBlendOpMax;
    alpha.renderTargetWriteMask = kColorWriteR | kColorWriteA;
    alpha.alphaTest = kFuncGreater;
    alpha.alphaToMask = 1;
    GfxBlendStateObject* first = device->CreateBlendState(alpha);
    EXPECT_EQ(first, device->CreateBlendState(alpha));
    EXPECT_EQ(1, env.layer.CountCalls("CreateBlendState"));
    const D3D11_BLEND_DESC desc = BlendDescOf(first);
    const D3D11_RENDER_TARGET_BLEND_DESC& target = desc.RenderTarget[0];
    EXPECT_EQ(TRUE, target.BlendEnable);
    EXPECT_EQ(D3D11_BLEND_SRC_ALPHA, target.SrcBlend);
    EXPECT_EQ(D3D11_BLEND_INV_SRC_ALPHA, target.DestBlend);
    // Colour factors become their alpha counterparts on the alpha channel.
    EXPECT_EQ(D3D11_BLEND_DEST_ALPHA, target.SrcBlendAlpha);
    EXPECT_EQ(D3D11_BLEND_OP_MAX, target.BlendOpAlpha);
    EXPECT_EQ(D3D11_BLEND_OP_ADD, target.BlendOp);
    EXPECT_EQ(D3D11_COLOR_WRITE_ENABLE_RED | D3D11_COLOR_WRITE_ENABLE_ALPHA, target.RenderTargetWriteMask);
    EXPECT_EQ(TRUE, desc.AlphaToCoverageEnable);  // 11_0 hardware
    // Target 0 serves every target: independent blending would leave the other seven writing nothing.
    EXPECT_EQ(FALSE, desc.IndependentBlendEnable);
    EXPECT_EQ(0, desc.RenderTarget[1].RenderTargetWriteMask);
    EXPECT_EQ("BlendState-5-6", static_cast<D3D11BlendStateObject*>(first)->apiState->GetDebugName());

    GfxBlendState opaque;
    opaque.renderTargetWriteMask = 0;
    const D3D11_BLEND_DESC off = BlendDescOf(device->CreateBlendState(opaque));
    EXPECT_EQ(FALSE, off.RenderTarget[0].BlendEnable);
    EXPECT_EQ(0, off.RenderTarget[0].RenderTargetWriteMask);

    // Binding: the API hears of a change only; the alpha test follows every call.
    env.layer.calls.clear();
    device->SetBlendState(first, 0.25f);
    device->SetBlendState(first, 0.5f);
    EXPECT_EQ(1, env.layer.CountCalls("OMSetBlendState"));
    EXPECT_EQ(0xFFFFFFFF, env.layer.CallsNamed("OMSetBlendState")[0].args[2]);
    EXPECT_EQ(kFuncGreater, device->GetFixedFunctionState().alphaTest);
    int reference = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("_glesAlphaTestReference", &reference));
    EXPECT_EQ(0.5f, device->GetBuiltinParamValues().GetVectorParam(reference)[0]);
    GfxBlendState noTest = alpha;
    noTest.alphaTest = 0;
    GfxBlendStateObject* second = device->CreateBlendState(noTest);
    device->SetBlendState(second, 0.0f);
    device->SetBlendState(first, 0.0f);
    device->SetBlendState(second, 0.0f);
    EXPECT_EQ(0, device->GetFixedFunctionState().alphaTest);

    // A failed creation keeps the entry with a null state: binding it binds the default.
    env.layer.createStateResults = {E_OUTOFMEMORY};
    GfxBlendState failing;
    failing.srcBlend = kBlendDstAlpha;
    GfxBlendStateObject* failed = device->CreateBlendState(failing);
    EXPECT_EQ(nullptr, static_cast<D3D11BlendStateObject*>(failed)->apiState);
    device->SetBlendState(failed, 0.0f);
    EXPECT_EQ(nullptr, GetD3D11Context()->BlendState());
}

TEST(D3D11StateObjects, DepthStencilStatesComeFromTheCombinedKey)
{
    D3D11TestEnvironment env;
    D3D11GfxDevice* device = env.CreateDevice();
    ASSERT_NE(nullptr, device);
    // Nothing bound: eight zero bytes of depth, and depth testing off.
    const D3D11DepthStencilKey empty = device->MakeDepthStencilKey();
    for (int i = 0; i < 44; ++i)
        EXPECT_EQ(0, empty.bytes[i]) << i;
    device->ApplyDepthStencilState();
    D3D11_DEPTH_STENCIL_DESC desc;
    GetD3D11Context()->DepthStencilState()->GetDesc(&desc);
    EXPECT_EQ(FALSE, desc.DepthEnable);
    EXPECT_EQ(FALSE, desc.StencilEnable);

    GfxDepthState depth;
    depth.depthWrite = 0;
    depth.depthFunc = kFuncLEqual;
    GfxStencilState stencil;
    stencil.stencilEnable = 1;
    stencil.readMask = 0x0F;
    stencil.stencilFuncFront = kFuncEqual;
    stencil.stencilPassOpFront = kStencilOpReplace;
    stencil.depthFailOpBack = kStencilOpDecrWrap;
    device->SetDepthState(device->CreateDepthState(depth));
    GfxStencilStateObject* stencilObject = device->CreateStencilState(stencil);
    device->SetStencilState(stencilObject, 3);
    device->ApplyDepthStencilState();
    ID3D11DepthStencilState* state = GetD3D11Context()->DepthStencilState();
    state->GetDesc(&desc);
    EXPECT_EQ(TRUE, desc.DepthEnable);
    EXPECT_EQ(D3D11_DEPTH_WRITE_MASK_ZERO, desc.DepthWriteMask);
    EXPECT_EQ(D3D11_COMPARISON_LESS_EQUAL, desc.DepthFunc);
    EXPECT_EQ(TRUE, desc.StencilEnable);
    EXPECT_EQ(0x0F, desc.StencilReadMask);
    EXPECT_EQ(D3D11_COMPARISON_EQUAL, desc.FrontFace.StencilFunc);
    EXPECT_EQ(D3D11_STENCIL_OP_REPLACE, desc.FrontFace.StencilPassOp);
    EXPECT_EQ(D3D11_STENCIL_OP_DECR, desc.BackFace.StencilDepthFailOp);
    EXPECT_EQ(D3D11_COMPARISON_ALWAYS, desc.BackFace.StencilFunc);
    EXPECT_EQ("DepthStencilState-0-4", state->GetDebugName());
    EXPECT_EQ(3u, GetD3D11Context()->StencilRef());

    // Nothing changed: no call. A new reference alone: the same state again.
    env.layer.calls.clear();
    device->SetStencilState(stencilObject, 3);
    device->ApplyDepthStencilState();
    EXPECT_EQ(0, env.layer.CountCalls("OMSetDepthStencilState"));
    device->SetStencilState(stencilObject, 7);
    device->ApplyDepthStencilState();
    const std::vector<D3D11Call> sets = env.layer.CallsNamed("OMSetDepthStencilState");
    ASSERT_EQ(1u, sets.size());
    EXPECT_EQ((std::vector<int64_t>{int64_t(reinterpret_cast<intptr_t>(state)), 7}), sets[0].args);
    EXPECT_EQ(2u, device->GetDepthStencilStateCount());
    // After an invalidation the same combination finds its state again without creating one.
    device->InvalidateState();
    device->SetDepthState(device->CreateDepthState(depth));
    device->SetStencilState(stencilObject, 7);
    device->ApplyDepthStencilState();
    EXPECT_EQ(2u, device->GetDepthStencilStateCount());
    EXPECT_EQ(0, env.layer.CountCalls("CreateDepthStencilState"));
    EXPECT_EQ(2, env.layer.CountCalls("OMSetDepthStencilState"));
}

TEST(D3D11StateObjects, RasterizerStatesFollowTheFlagsAndTheWinding)
{
    D3D11TestEnvironment env;
    D3D11GfxDevice* device = env.CreateDevice();
    ASSERT_NE(nullptr, device);
    // Nothing at all while no raster object is bound.
    device->ApplyRasterizerState();
    EXPECT_EQ(0, env.layer.CountCalls("RSSetState"));
    GfxRasterState back;
    back.cullMode = kCullBack;
    back.depthBias = 4;
    back.slopeScaledDepthBias = 1.5f;
    device->SetRasterState(device->CreateRasterState(back));
    const auto frontCounterClockwise = [&]() {
        device->ApplyRasterizerState();
        D3D11_RASTERIZER_DESC desc;
        GetD3D11Context()->RasterizerState()->GetDesc(&desc);
        return desc.FrontCounterClockwise;
    };
    // Cull mode 2 without flips: counter-clockwise front faces; exactly one flip turns them.
    EXPECT_EQ(TRUE, frontCounterClockwise());
    D3D11_RASTERIZER_DESC desc;
    GetD3D11Context()->RasterizerState()->GetDesc(&desc);
    EXPECT_EQ(D3D11_CULL_BACK, desc.CullMode);
    EXPECT_EQ(D3D11_FILL_SOLID, desc.FillMode);
    EXPECT_EQ(4, desc.DepthBias);
    EXPECT_EQ(1.5f, desc.SlopeScaledDepthBias);
    EXPECT_EQ(TRUE, desc.DepthClipEnable);
    EXPECT_EQ(TRUE, desc.MultisampleEnable);
    EXPECT_EQ("RasterizerState-1-3", GetD3D11Context()->RasterizerState()->GetDebugName());
    device->SetInvertCulling(true);
    EXPECT_EQ(FALSE, frontCounterClockwise());
    device->SetInvertCulling(false);
    device->SetNormalizationBackface(0, true);
    EXPECT_EQ(FALSE, frontCounterClockwise());
    device->SetNormalizationBackface(0, false);
    device->SetInvertProjectionMatrix(true);
    EXPECT_EQ(FALSE, frontCounterClockwise());
    device->SetInvertCulling(true);
    EXPECT_EQ(TRUE, frontCounterClockwise());  // two flips
    device->SetInvertCulling(false);
    device->SetInvertProjectionMatrix(false);

    // Wireframe on and off: one new state the first time, then both reused.
    const size_t before = device->GetRasterizerStateCount();
    env.layer.calls.clear();
    device->SetWireframe(true);
    device->ApplyRasterizerState();
    device->SetWireframe(false);
    device->ApplyRasterizerState();
    device->SetWireframe(true);
    device->ApplyRasterizerState();
    device->SetWireframe(false);
    device->ApplyRasterizerState();
    EXPECT_EQ(before + 1, device->GetRasterizerStateCount());
    EXPECT_EQ(1, env.layer.CountCalls("CreateRasterizerState"));
    EXPECT_EQ(4, env.layer.CountCalls("RSSetState"));
    // Between draws that change nothing, nothing reaches the API.
    env.layer.calls.clear();
    device->ApplyRasterizerState();
    device->ApplyDepthStencilState();
    device->ApplyRasterizerState();
    EXPECT_EQ("CreateDepthStencilState OMSetDepthStencilState", env.layer.CallNames());

    // No culling: the winding byte is 0.
    GfxRasterState none;
    none.cullMode = kCullOff;
    device->SetRasterState(device->CreateRasterState(none));
    EXPECT_EQ(FALSE, frontCounterClockwise());
    EXPECT_EQ(0, device->MakeRasterizerKey().bytes[12]);
}

TEST(D3D11StateObjects, BelowLevel10DepthBiasAndAlphaToCoverageAreOff)
{
    D3D11TestEnvironment env;
    D3D11GfxDevice* device = env.CreateDeviceAtLevel(D3D_FEATURE_LEVEL_9_3);
    ASSERT_NE(nullptr, device);
    GfxBlendState blend;
    blend.alphaToMask = 1;
    EXPECT_EQ(FALSE, BlendDescOf(device->CreateBlendState(blend)).AlphaToCoverageEnable);
    GfxRasterState raster;
    raster.depthBias = 9;
    device->SetRasterState(device->CreateRasterState(raster));
    device->ApplyRasterizerState();
    D3D11_RASTERIZER_DESC desc;
    GetD3D11Context()->RasterizerState()->GetDesc(&desc);
    EXPECT_EQ(0, desc.DepthBias);
}

// Timer queries ------------------------------------------------------------------------------------

namespace
{
typedef TimerQueryTestDevice<D3D11TestEnvironment, D3D11GfxDevice> D3D11TimerQueryDevice;
}  // namespace

TEST(D3D11TimerQueries, ElapsedTimesChainAndWaitingResolvesEarlierQueries)
{
    D3D11TimerQueryDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    ASSERT_TRUE(gGraphicsCaps.hasTimerQuery);
    D3D11Layer& layer = fixture.env.layer;
    GfxTimerQuery* queries[3];
    for (GfxTimerQuery*& q : queries)
        q = fixture.device->CreateTimerQuery();
    fixture.MeasureBusyFrame(queries);
    // The frequency came from the disjoint query, begun at the frame's start and read with flags 0.
    const std::vector<D3D11Call> begins = layer.CallsNamed("Begin");
    ASSERT_EQ(1u, begins.size());
    EXPECT_NE(std::string::npos, layer.CallNames().find("End GetData"));
    EXPECT_EQ(kTimerQueryNotReady, queries[1]->GetElapsed(0));
    // The non-waiting read does not flush; the waiting one does.
    EXPECT_EQ(int64_t(D3D11_ASYNC_GETDATA_DONOTFLUSH), layer.CallsNamed("GetData").back().args[2]);
    EXPECT_EQ(3000u, queries[1]->GetElapsed(1));
    EXPECT_EQ(0, layer.CallsNamed("GetData").back().args[2]);
    EXPECT_EQ(8, layer.CallsNamed("GetData").back().args[1]);
    EXPECT_EQ(2000u, queries[0]->GetElapsed(0));
    EXPECT_EQ(5000u, queries[2]->GetElapsed(1));

    // A failing read answers 0 and restarts the chain.
    fixture.ExpectFailedReadsAnswerZero(queries, E_FAIL);
    for (GfxTimerQuery* q : queries)
        fixture.device->DeleteTimerQuery(q);
    fixture.device->DeleteTimerQuery(nullptr);
}

TEST(D3D11TimerQueries, ADisjointFrameLeavesItsTimesZeroAndWithoutTimerQueriesNothingIsIssued)
{
    D3D11TimerQueryDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    D3D11Layer& layer = fixture.env.layer;
    GfxTimerQuery* q = fixture.device->CreateTimerQuery();
    layer.disjoint = true;
    fixture.BeginAndMeasure(100, {{q, 150}});
    fixture.device->EndTimerQueries();
    EXPECT_EQ(0u, q->GetElapsed(1));
    layer.disjoint = false;
    fixture.BeginAndMeasure(200, {{q, 260}});
    fixture.device->EndTimerQueries();
    EXPECT_EQ(60000u, q->GetElapsed(1));

    // After the back buffer's views are made again, the idle query has a new time stamp.
    ASSERT_TRUE(fixture.env.SetupResolution(320, 240, 1));
    EXPECT_TRUE(static_cast<TimerQueryD3D11*>(q)->HasQuery());

    gGraphicsCaps.hasTimerQuery = false;
    layer.calls.clear();
    fixture.device->BeginTimerQueries();
    fixture.device->EndTimerQueries();
    EXPECT_EQ("", layer.CallNames());
    fixture.device->DeleteTimerQuery(q);
}

TEST(D3D11TimerQueries, RemeasuringResolvesTheEarlierMeasurementFirstAndDeletionLeavesTheChain)
{
    D3D11TimerQueryDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    D3D11Layer& layer = fixture.env.layer;
    GfxTimerQuery* q = fixture.device->CreateTimerQuery();
    GfxTimerQuery* other = fixture.device->CreateTimerQuery();
    GfxTimerQuery* dropped = fixture.device->CreateTimerQuery();
    // Each time stamp is busy once after its End.
    layer.queryBusyAnswers = 1;
    fixture.BeginAndMeasure(1, {{q, 3}, {dropped, 3}, {other, 4}});
    fixture.device->EndTimerQueries();
    // A pending query deleted before it resolves leaves the chain.
    fixture.device->DeleteTimerQuery(dropped);
    fixture.BeginAt(9);
    EXPECT_EQ(kTimerQueryNotReady, q->GetElapsed(0));
    layer.calls.clear();
    // Measuring again waits for the earlier measurement first (a flushing read), then ends it.
    fixture.MeasureAt(*q, 12);
    const std::vector<D3D11Call> reads = layer.CallsNamed("GetData");
    ASSERT_EQ(1u, reads.size());
    EXPECT_EQ(0, reads[0].args[2]);
    EXPECT_EQ("GetData End", layer.CallNames());
    EXPECT_EQ(kTimerQueryNotReady, other->GetElapsed(0));
    EXPECT_EQ(1000u, other->GetElapsed(1));
    EXPECT_EQ(kTimerQueryNotReady, q->GetElapsed(1));
    fixture.device->DeleteTimerQuery(q);
    fixture.device->DeleteTimerQuery(other);
}

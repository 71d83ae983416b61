// The Direct3D 11 device's state operations and per-draw set-up over the recording layer: clears
// (views or the quad), fog parameters, texture bookkeeping, lights and material as built-in
// vectors, texture transforms, the fixed-function record's order, shaders and per-object
// matrices chosen by BeforeDrawCall, and unchanged state never reaching the API.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GpuProgramParamList.h"
#include "Runtime/GfxDevice/ImmediateShapes.h"
#include "Runtime/GfxDevice/d3d11/D3D11Context.h"
#include "Runtime/GfxDevice/d3d11/D3D11VBO.h"
#include "Runtime/GfxDevice/d3d11/FixedFunctionProgramD3D11.h"
#include "Runtime/GfxDevice/d3d11/GfxDeviceD3D11.h"
#include "Runtime/GfxDevice/d3d11/GpuProgramsD3D11.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/GfxDevice/d3d11/D3D11TestEnvironment.h"
#include "Tests/GfxDevice/d3d11/D3D11TestPrograms.h"
#include "Tests/GfxDevice/d3d11/GeneratedTestShaders.h"

namespace
{
struct D3D11StateDevice
{
    D3D11TestEnvironment env;
    D3D11GfxDevice* device = env.CreateDevice();
    ScopedGfxDevice current{device};
    D3D11StateDevice()
    {
        if (device == nullptr)
            return;
        device->InvalidateState();
        UseTestVertexSignature();
        env.layer.calls.clear();
    }
};

// Counts what reaches the texture store and binds everything.
struct CountingBinder : D3D11TextureBinder
{
    int binds = 0;
    bool succeed = true;
    bool SetTexture(ShaderType, int, int, GfxTextureId, float) override
    {
        ++binds;
        return succeed;
    }
    void ForgetSamplers() override {}
};

const float* BuiltinVector(D3D11GfxDevice& device, const char* name)
{
    int index = -1;
    EXPECT_TRUE(FindBuiltinVectorParam(name, &index)) << name;
    return device.GetBuiltinParamValues().GetVectorParam(index < 0 ? 0 : index);
}

int s_ClearPass = -1;
struct ScopedClearMaterial
{
    ScopedClearMaterial()
    {
        ClearMaterialServices services;
        services.getPassCount = [] { return 4; };
        services.applyPass = [](int pass) { s_ClearPass = pass; };
        SetClearMaterialServices(services);
    }
    ~ScopedClearMaterial() { SetClearMaterialServices(ClearMaterialServices()); }
};

void BindPrograms(D3D11GfxDevice& device, GpuProgram* vertex, GpuProgram* pixel,
                  const GpuProgramParamList* vertexParams = nullptr)
{
    GpuProgram* programs[kShaderTypeCount] = {nullptr, vertex, pixel, nullptr, nullptr, nullptr};
    static const GpuProgramParamList empty;
    const GpuProgramParamList* params[kShaderTypeCount] = {nullptr, vertexParams != nullptr ? vertexParams : &empty,
                                                           &empty, nullptr, nullptr, nullptr};
    UInt8* buffers[kShaderTypeCount] = {};
    device.SetShadersThreadable(programs, params, buffers);
}
}  // namespace

TEST(D3D11DeviceState, AFullViewportClearsTheViewsAndASmallerOneDrawsTheQuad)
{
    D3D11StateDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    ASSERT_TRUE(fixture.env.SetupResolution(64, 32, 1));
    D3D11GfxDevice& device = *fixture.device;
    device.SetCurrentWindowSize(64, 32);
    device.SetRenderTargets(0, nullptr, nullptr, 0);
    device.SetViewport(0, 0, 64, 32);
    const float color[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    fixture.env.layer.calls.clear();
    device.Clear(kGfxClearAll, color, 1.0f, 3);
    EXPECT_EQ("ClearRenderTargetView ClearDepthStencilView", fixture.env.layer.CallNames());
    const std::vector<uint8_t>& pixels = *GetD3D11BackBufferColor().texture->Bytes(0);
    EXPECT_EQ((std::vector<uint8_t>{255, 128, 0, 255}), std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4));
    const D3D11_DEPTH_STENCIL_VIEW_DESC depthDesc = [] {
        D3D11_DEPTH_STENCIL_VIEW_DESC desc;
        GetD3D11BackBufferDepth().depthView->GetDesc(&desc);
        return desc;
    }();
    ASSERT_EQ(UINT(DXGI_FORMAT_D24_UNORM_S8_UINT), depthDesc.Format);
    UInt32 depthWord = 0;
    std::memcpy(&depthWord, GetD3D11BackBufferDepth().texture->Bytes(0)->data(), 4);
    EXPECT_EQ(0x03FFFFFFu, depthWord);  // depth 1.0 in 24 bits, stencil 3 above
    EXPECT_TRUE(fixture.env.layer.draws.empty());

    // Asking for sRGB writes rebinds the targets with the other views before the next clear.
    ASSERT_NE(nullptr, GetD3D11BackBufferColor().secondaryTargetViews[0]);
    device.SetSRGBWrite(true);
    fixture.env.layer.calls.clear();
    device.Clear(kGfxClearColor, color, 1.0f, 0);
    EXPECT_EQ("OMSetRenderTargets ClearRenderTargetView", fixture.env.layer.CallNames());
    EXPECT_EQ(int64_t(reinterpret_cast<intptr_t>(GetD3D11BackBufferColor().secondaryTargetViews[0])),
              fixture.env.layer.CallsNamed("ClearRenderTargetView").at(0).args[0]);
    device.SetSRGBWrite(false);

    // A viewport inside the target: the clear material's quad, with the colour in every vertex.
    ScopedClearMaterial material;
    device.SetViewport(8, 8, 16, 16);
    fixture.env.layer.calls.clear();
    const float green[4] = {0.0f, 1.0f, 0.0f, 0.5f};
    device.Clear(kGfxClearColor | kGfxClearDepth, green, 1.0f, 0);
    EXPECT_EQ(0, fixture.env.layer.CountCalls("ClearRenderTargetView"));
    EXPECT_EQ(3, s_ClearPass);
    ASSERT_EQ(1u, fixture.env.layer.draws.size());
    const D3D11DrawRecord& quad = fixture.env.layer.draws[0];
    EXPECT_EQ(6u, quad.vertices.size());
    EXPECT_EQ(uint32_t(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST), quad.topology);
    ASSERT_EQ(1u, quad.streams.size());
    ASSERT_EQ(6u * 124u, quad.streams[0].bytes.size());
    for (size_t v = 0; v < 6; ++v)
    {
        const uint8_t* vertex = quad.streams[0].bytes.data() + v * 124;
        float z = 0.0f;
        std::memcpy(&z, vertex + 8, 4);
        EXPECT_EQ(-100.0f, z);  // on the far plane of the full-screen projection
        EXPECT_EQ((std::vector<uint8_t>{0, 255, 0, 128}), std::vector<uint8_t>(vertex + 24, vertex + 28));
    }
    EXPECT_EQ(8.0f, quad.viewport.TopLeftX);
    EXPECT_EQ(16.0f, quad.viewport.Width);
    // Without programs the quad draws through the generated pair of its record.
    const D3D11FixedFunctionProgram& pair = device.GetFixedFunctionProgram(device.GetFixedFunctionState());
    ASSERT_NE(nullptr, pair.GetVertexShader());
    EXPECT_EQ(static_cast<const void*>(pair.GetVertexShader()), quad.shaders[0]);
    EXPECT_EQ(static_cast<const void*>(pair.GetPixelShader()), quad.shaders[1]);
}

TEST(D3D11DeviceState, FogParametersMaterialLightsAndTextureTransforms)
{
    D3D11StateDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    D3D11GfxDevice& device = *fixture.device;
    // Linear fog: z = -1 / (end - start), w = end / (end - start); start equal to end gives 0, 0.
    struct FogCase
    {
        float start, end, z, w;
    };
    for (const FogCase& c : {FogCase{10.0f, 30.0f, -0.05f, 1.5f}, FogCase{5.0f, 5.0f, 0.0f, 0.0f}})
    {
        GfxFogParams fog;
        fog.mode = kFogLinear;
        fog.start = c.start;
        fog.end = c.end;
        fog.density = 0.5f;
        device.EnableFog(fog);
        device.BeforeDrawCall(false);
        const float* params = BuiltinVector(device, "_glesFogParams");
        EXPECT_FLOAT_EQ(0.5f * 1.2011224f, params[0]);
        EXPECT_FLOAT_EQ(0.5f * 1.442695f, params[1]);
        EXPECT_FLOAT_EQ(c.z, params[2]);
        EXPECT_FLOAT_EQ(c.w, params[3]);
        EXPECT_EQ(kFogLinear, device.GetFixedFunctionState().fogMode);
    }

    // Shininess is clamped to 0..1 and becomes the specular power x 128.
    const float ambient[4] = {0.1f, 0.2f, 0.3f, 0.4f}, diffuse[4] = {0.5f, 0.6f, 0.7f, 0.8f};
    const float specular[4] = {1.0f, 0.9f, 0.8f, 0.7f}, emissive[4] = {0.2f, 0.1f, 0.0f, 0.5f};
    device.SetMaterial(ambient, diffuse, specular, emissive, 2.0f);
    EXPECT_EQ(128.0f, BuiltinVector(device, "_glesFrontMaterial.specular")[3]);
    EXPECT_EQ(1.0f, BuiltinVector(device, "_glesFrontMaterial.ambient")[3]);
    EXPECT_EQ(0.8f, BuiltinVector(device, "_glesFrontMaterial.diffuse")[3]);
    EXPECT_EQ(1.0f, BuiltinVector(device, "_glesFrontMaterial.emission")[3]);
    device.SetMaterial(ambient, diffuse, specular, emissive, -1.0f);
    EXPECT_EQ(0.0f, BuiltinVector(device, "_glesFrontMaterial.specular")[3]);
    device.SetMaterial(ambient, diffuse, specular, emissive, 0.25f);
    EXPECT_EQ(32.0f, BuiltinVector(device, "_glesFrontMaterial.specular")[3]);

    // A 90-degree spot light: x = cos 45, y = 1 / (cos 22.5 - cos 45); range squared in w.
    GfxVertexLight spot;
    spot.type = kLightSpot;
    spot.spotAngle = 90.0f;
    spot.range = 3.0f;
    spot.quadAtten = 0.25f;
    spot.color[0] = 1.0f;
    device.SetLight(2, spot);
    const float* atten = BuiltinVector(device, "vorna_LightAtten2");
    EXPECT_NEAR(0.70710678, atten[0], 1e-6);
    EXPECT_NEAR(1.0 / (0.92387953 - 0.70710678), atten[1], 1e-4);
    EXPECT_EQ(0.25f, atten[2]);
    EXPECT_EQ(9.0f, atten[3]);
    // Index 8 (the maximum lights) writes nothing.
    std::vector<float> before;
    for (int i = 0; i < kShaderVecCount; ++i)
        before.insert(before.end(), device.GetBuiltinParamValues().GetVectorParam(i),
                      device.GetBuiltinParamValues().GetVectorParam(i) + 4);
    GfxVertexLight bright;
    bright.color[0] = bright.color[1] = 5.0f;
    bright.position[0] = 7.0f;
    device.SetLight(8, bright);
    std::vector<float> after;
    for (int i = 0; i < kShaderVecCount; ++i)
        after.insert(after.end(), device.GetBuiltinParamValues().GetVectorParam(i),
                     device.GetBuiltinParamValues().GetVectorParam(i) + 4);
    EXPECT_EQ(before, after);

    // Inverting the projection flips the device projection's second row and picks a new
    // rasterizer state at the next draw; the engine's projection stays as given.
    const float projection[16] = {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 1, 0, 3, 4, 0};
    device.SetProjectionMatrix(projection);
    const float* deviceProjection = device.GetDeviceProjectionMatrix();
    EXPECT_EQ(2.0f, deviceProjection[5]);
    EXPECT_EQ(1.0f, deviceProjection[10]);  // z' = z / 2 + w / 2
    device.SetRasterState(device.CreateRasterState(GfxRasterState()));
    device.BeforeDrawCall(false);
    fixture.env.layer.calls.clear();
    device.SetInvertProjectionMatrix(true);
    EXPECT_EQ(-2.0f, deviceProjection[5]);
    EXPECT_EQ(-3.0f, deviceProjection[13]);
    EXPECT_EQ(2.0f, device.GetProjectionMatrix()[5]);
    device.BeforeDrawCall(false);
    EXPECT_EQ(1, fixture.env.layer.CountCalls("RSSetState"));
    device.SetProjectionMatrix(projection);
    EXPECT_EQ(-2.0f, deviceProjection[5]);
    device.SetInvertProjectionMatrix(false);
    EXPECT_EQ(2.0f, deviceProjection[5]);

    // A projective matrix on a 2D unit sets its projected bit; identity clears it.
    float projective[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0.5f, 0, 0, 0, 1};
    device.SetTextureTransform(1, kTexDim2D, 0, false, projective);
    EXPECT_EQ(2u, device.GetFixedFunctionState().projectedMask);
    device.SetTextureTransform(1, kTexDim2D, 0, true, projective);
    EXPECT_EQ(0u, device.GetFixedFunctionState().projectedMask);
    device.SetTextureTransform(1, kTexDim3D, 0, false, projective);
    EXPECT_EQ(0u, device.GetFixedFunctionState().projectedMask);
    // Coordinate generation mode g is stored as g + 7 in the unit's nibble.
    device.SetTextureTransform(2, kTexDim2D, 3, true, projective);
    EXPECT_EQ(UInt64(10) << 8, device.GetFixedFunctionState().texCoordSources);
}

TEST(D3D11DeviceState, TexturesReachTheStoreOncePerUnitAndSlot)
{
    D3D11StateDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    D3D11GfxDevice& device = *fixture.device;
    CountingBinder binder;
    device.SetTextureBinder(&binder);
    device.SetTexture(kShaderFragment, 1, 1, 42, kTexDim2D, 0.0f);
    device.SetTexture(kShaderFragment, 1, 1, 42, kTexDim2D, 0.0f);
    EXPECT_EQ(1, binder.binds);
    // Without a sampler slot the store is reached every time.
    device.SetTexture(kShaderFragment, 3, -1, 43, kTexDimCUBE, 0.0f);
    device.SetTexture(kShaderFragment, 3, -1, 43, kTexDimCUBE, 0.0f);
    EXPECT_EQ(3, binder.binds);
    EXPECT_EQ(4, device.GetFixedFunctionState().stageCount);
    EXPECT_EQ(8u, device.GetFixedFunctionState().cubeMask);
    device.SetTexture(kShaderFragment, 3, -1, 44, kTexDim3D, 0.0f);
    EXPECT_EQ(0u, device.GetFixedFunctionState().cubeMask);
    EXPECT_EQ(8u, device.GetFixedFunctionState().volumeMask);
    // A bind the store refuses leaves the caches: the next call tries again.
    binder.succeed = false;
    device.SetTexture(kShaderVertex, 0, 0, 50, kTexDim2D, 0.0f);
    binder.succeed = true;
    device.SetTexture(kShaderVertex, 0, 0, 50, kTexDim2D, 0.0f);
    device.SetTexture(kShaderVertex, 0, 0, 50, kTexDim2D, 0.0f);
    EXPECT_EQ(6, binder.binds);
    // Unbinding the texture everywhere empties its unit: the next bind reaches the store.
    device.UnbindTextureEverywhere(42);
    EXPECT_EQ(1, fixture.env.layer.CountCalls("PSSetShaderResources"));
    device.SetTexture(kShaderFragment, 1, 1, 42, kTexDim2D, 0.0f);
    EXPECT_EQ(7, binder.binds);
    device.SetTextureBinder(nullptr);
}

TEST(D3D11DeviceState, FixedFunctionRecordsOrderByTheirFieldsAndIgnoreUnusedCombiners)
{
    D3D11FixedFunctionState a, b;
    std::memset(&a, 0, sizeof(a));
    a.stageCount = 2;
    a.colorCombiners[0] = 5;
    b = a;
    // A combiner at or above the stage count takes no part.
    b.colorCombiners[2] = 99;
    b.alphaCombiners[7] = 3;
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(b < a);
    // Below the stage count it decides; earlier fields decide before it.
    b.colorCombiners[1] = 1;
    EXPECT_TRUE(a < b);
    b.lighting = 0;
    a.lighting = 1;
    EXPECT_TRUE(b < a);
    // The masks compare unsigned; the high word of the sources before the low one.
    D3D11FixedFunctionState c = b, d = b;
    c.cubeMask = 0x80000000u;
    d.cubeMask = 1;
    EXPECT_TRUE(d < c);
    c = d = b;
    c.texCoordSources = UInt64(1) << 32;
    d.texCoordSources = 0xFFFFFFFFu;
    EXPECT_TRUE(d < c);
    c = d = b;
    c.fogMode = 2;
    EXPECT_TRUE(d < c);
}

TEST(D3D11PerDrawSetup, UnchangedDrawsSendNothingAndFogFallsBackUntilEnabledAgain)
{
    D3D11StateDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    D3D11GfxDevice& device = *fixture.device;
    device.SetRasterState(device.CreateRasterState(GfxRasterState()));
    device.SetDepthState(device.CreateDepthState(GfxDepthState()));
    device.SetStencilState(device.CreateStencilState(GfxStencilState()), 0);
    D3D11TestProgram vertex(kShaderVertex), pixel(kShaderFragment, false);
    BindPrograms(device, &vertex, &pixel);
    EXPECT_EQ(1, vertex.applied);
    device.BeforeDrawCall(false);
    EXPECT_EQ(vertex.shader, GetD3D11Context()->Shader(0));
    EXPECT_EQ(pixel.shader, GetD3D11Context()->Shader(1));
    EXPECT_EQ(1, fixture.env.layer.CountCalls("OMSetDepthStencilState"));
    EXPECT_EQ(1, fixture.env.layer.CountCalls("RSSetState"));
    fixture.env.layer.calls.clear();
    device.BeforeDrawCall(false);
    EXPECT_EQ("", fixture.env.layer.CallNames());

    // The pixel program has no fog variants: fog turns off and stays off until enabled again.
    GfxFogParams fog;
    fog.mode = kFogExp2;
    fog.density = 0.1f;
    device.EnableFog(fog);
    device.BeforeDrawCall(false);
    EXPECT_EQ(kFogDisabled, device.GetFogParams().mode);
    device.BeforeDrawCall(false);
    EXPECT_EQ(kFogDisabled, device.GetFogParams().mode);
    device.EnableFog(fog);
    EXPECT_EQ(kFogExp2, device.GetFogParams().mode);

    // With fog variants, the fog colour and parameters reach the fog-patch buffer of the pixel stage.
    D3D11TestProgram fogged(kShaderFragment);
    BindPrograms(device, &vertex, &fogged);
    fog.color[0] = 0.25f;
    device.EnableFog(fog);
    device.BeforeDrawCall(false);
    EXPECT_EQ(kFogExp2, device.GetFogParams().mode);
    const D3D11ConstantBufferSet& buffers = device.GetConstantBuffers();
    const int patch = const_cast<D3D11ConstantBufferSet&>(buffers).FindAndBind(
        FastPropertyName("VornaFogPatchCB").index, kShaderFragment, -1, 32);
    ASSERT_GE(patch, 0);
    EXPECT_EQ(11, buffers.GetBuffer(patch).bindSlot[kShaderFragment]);
    float stored[8];
    std::memcpy(stored, buffers.GetBuffer(patch).data, sizeof(stored));
    EXPECT_EQ(0.25f, stored[0]);
    EXPECT_FLOAT_EQ(0.1f * 1.2011224f, stored[4]);

    // After InvalidateState the same stencil object with reference 0 reaches the API again.
    device.InvalidateState();
    device.SetRasterState(device.CreateRasterState(GfxRasterState()));
    device.SetDepthState(device.CreateDepthState(GfxDepthState()));
    device.SetStencilState(device.CreateStencilState(GfxStencilState()), 0);
    fixture.env.layer.calls.clear();
    device.BeforeDrawCall(false);
    const std::vector<D3D11Call> depthStencil = fixture.env.layer.CallsNamed("OMSetDepthStencilState");
    ASSERT_EQ(1u, depthStencil.size());
    EXPECT_EQ(0, depthStencil[0].args[1]);
    // Without programs the draw runs with the record's generated pair.
    const D3D11FixedFunctionProgram& pair = device.GetFixedFunctionProgram(device.GetFixedFunctionState());
    ASSERT_NE(nullptr, pair.GetVertexShader());
    EXPECT_EQ(pair.GetVertexShader(), GetD3D11Context()->Shader(0));
    EXPECT_EQ(pair.GetPixelShader(), GetD3D11Context()->Shader(1));
}

TEST(D3D11PerDrawSetup, TheDevicesGpuProgramsHandOverTheirShadersAndFogVariants)
{
    {
        D3D11StateDevice fixture;
        ASSERT_NE(nullptr, fixture.device);
        D3D11GfxDevice& device = *fixture.device;
        D3D11VertexShader vertex(EncodeTestProgramText("vs_4_0\n", BuildTestShader(kTestVertexProgram)).c_str());
        D3D11PixelShader pixel(EncodeTestProgramText("ps_4_0\n", BuildTestShader(kTestPixelPlain)).c_str());
        ASSERT_TRUE(vertex.IsSupported());
        ASSERT_TRUE(pixel.IsSupported());
        BindPrograms(device, &vertex, &pixel);
        device.BeforeDrawCall(false);
        ASSERT_NE(nullptr, vertex.GetShader(0));
        EXPECT_EQ(vertex.GetShader(0), GetD3D11Context()->Shader(0));
        EXPECT_EQ(pixel.GetShader(0), GetD3D11Context()->Shader(1));

        // With linear fog both stages' patched variants are built and bound, and fog stays on.
        GfxFogParams fog;
        fog.mode = kFogLinear;
        fog.start = 1.0f;
        fog.end = 10.0f;
        device.EnableFog(fog);
        device.BeforeDrawCall(false);
        ASSERT_NE(nullptr, vertex.GetShader(kFogLinear));
        ASSERT_NE(nullptr, pixel.GetShader(kFogLinear));
        EXPECT_NE(pixel.GetShader(0), pixel.GetShader(kFogLinear));
        EXPECT_EQ(vertex.GetShader(kFogLinear), GetD3D11Context()->Shader(0));
        EXPECT_EQ(pixel.GetShader(kFogLinear), GetD3D11Context()->Shader(1));
        EXPECT_EQ(kFogLinear, device.GetFogParams().mode);
        // The programs go before the device: it keeps no pointer to them.
        BindPrograms(device, nullptr, nullptr);
        device.BeforeDrawCall(false);
        // Applying the vertex program made its input signature the current one.
        EXPECT_NE(nullptr, GetCurrentInputSignature());
    }
    // The device's shutdown leaves no program's signature current.
    EXPECT_EQ(nullptr, GetCurrentInputSignature());
}

TEST(D3D11PerDrawSetup, DestroyingAProgramFreesItsShadersAndEmptiesItsStage)
{
    D3D11StateDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    D3D11GfxDevice& device = *fixture.device;
    D3D11VertexShader* vertex = VORNA_NEW(D3D11VertexShader, kMemShader)(
        EncodeTestProgramText("vs_4_0\n", BuildTestShader(kTestVertexProgram)).c_str());
    D3D11PixelShader* pixel =
        VORNA_NEW(D3D11PixelShader, kMemShader)(EncodeTestProgramText("ps_4_0\n", BuildTestShader(kTestPixelPlain)).c_str());
    BindPrograms(device, vertex, pixel);
    GfxFogParams fog;
    fog.mode = kFogExp;
    device.EnableFog(fog);
    device.BeforeDrawCall(false);
    ASSERT_NE(nullptr, vertex->GetShader(kFogExp));
    ASSERT_EQ(vertex->GetShader(kFogExp), GetD3D11Context()->Shader(0));
    std::set<ID3D11DeviceChild*> vertexShaders;
    for (int mode = 0; mode < kD3D11FogModeCount; ++mode)
        if (vertex->GetShader(mode) != nullptr)
            vertexShaders.insert(vertex->GetShader(mode));
    ASSERT_EQ(2u, vertexShaders.size());

    // Destroyed while bound: its API shaders go, the context and the stage let go of them.
    const int live = fixture.env.layer.liveObjects;
    device.DestroyGpuProgram(vertex);
    EXPECT_EQ(live - 2, fixture.env.layer.liveObjects);
    EXPECT_FALSE(device.IsShaderActive(kShaderVertex));
    EXPECT_TRUE(device.IsShaderActive(kShaderFragment));
    EXPECT_EQ(nullptr, GetD3D11Context()->Shader(0));
    EXPECT_EQ(nullptr, GetD3D11Context()->Shader(1));
    // With the vertex slot empty the next draw takes the fixed-function pair.
    device.BeforeDrawCall(false);
    EXPECT_EQ(1u, device.GetFixedFunctionProgramCount());
    EXPECT_NE(nullptr, GetD3D11Context()->Shader(0));
    ID3D11DeviceChild* const pixelShader = pixel->GetShader(kFogExp);
    EXPECT_NE(pixelShader, GetD3D11Context()->Shader(1));

    device.DestroyGpuProgram(pixel);
    EXPECT_FALSE(device.IsShaderActive(kShaderFragment));
    device.DestroyGpuProgram(nullptr);
    // The environment's end checks that no API object outlives the device.
}

TEST(D3D11PerDrawSetup, PerObjectMatricesGoOnlyWhereAProgramReadsThem)
{
    D3D11StateDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    D3D11GfxDevice& device = *fixture.device;
    // A vertex program reading the model-view-projection matrix at byte 16 of its buffer "VSGlobals".
    GpuProgramParamList params;
    const int cb = params.AddConstantBuffer("VSGlobals", 96, 0);
    params.AddMatrixParam("glstate_matrix_mvp", 16, 4, 4, cb);
    const int name = FastPropertyName("VSGlobals").index;
    device.SetConstantBufferInfo(name, 96);
    D3D11TestProgram vertex(kShaderVertex), pixel(kShaderFragment);
    BindPrograms(device, &vertex, &pixel, &params);
    const float world[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1};
    const float projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1};
    device.SetViewMatrix(view);
    device.SetProjectionMatrix(projection);
    device.SetWorldMatrix(world);
    device.BeforeDrawCall(false);
    D3D11ConstantBufferSet& buffers = device.GetConstantBuffers();
    const int index = buffers.FindAndBind(name, kShaderVertex, -1, 96);
    ASSERT_GE(index, 0);
    float written[16];
    std::memcpy(written, buffers.GetBuffer(index).data + 16, sizeof(written));
    // The device projection halves z into 0..1: z' = z/2 + w/2. With view z - 5 and world scale 2:
    // column 2 (z) = (0, 0, 2 x 0.5, 0) and the translation z = (3 - 5) x 0.5 + 0.5.
    const float expected[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 1, 2, -0.5f, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(expected[i], written[i]) << i;
    // A program without per-object matrices writes none.
    GpuProgramParamList none;
    BindPrograms(device, &vertex, &pixel, &none);
    const float other[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 9, 9, 9, 1};
    device.SetWorldMatrix(other);
    device.BeforeDrawCall(false);
    std::memcpy(written, buffers.GetBuffer(index).data + 16, sizeof(written));
    EXPECT_FLOAT_EQ(1.0f, written[12]);
}

TEST(D3D11ImmediateMode, BatchesGoThroughTheRingAndQuadsThroughTheQuadsIndexBuffer)
{
    D3D11StateDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    D3D11GfxDevice& device = *fixture.device;
    // Nothing collected: nothing mapped, nothing drawn.
    device.ImmediateBegin(kPrimitiveTriangles);
    device.ImmediateEnd();
    EXPECT_EQ(0, fixture.env.layer.CountCalls("Map"));
    EXPECT_TRUE(fixture.env.layer.draws.empty());

    // Eight vertices of quads without a colour: 12 indices, 4 triangles, no vertex colour.
    GfxFrameStatistics& stats = device.GetFrameStats();
    stats.ResetFrameStats();
    stats.BeginFrameStats();
    device.ImmediateBegin(kPrimitiveQuads);
    device.ImmediateTexCoordAll(0.5f, 0.25f, 0.0f);
    for (int i = 0; i < 8; ++i)
        device.ImmediateVertex(float(i), 1.0f, 2.0f);
    device.ImmediateEnd();
    ASSERT_EQ(1u, fixture.env.layer.draws.size());
    EXPECT_EQ(12u, fixture.env.layer.draws[0].vertices.size());
    EXPECT_EQ(4, stats.tris);
    EXPECT_EQ(1, device.GetFixedFunctionState().noVertexColor);
    // Unit i reads texture coordinate i.
    EXPECT_EQ(UInt64(0x76543210), device.GetFixedFunctionState().texCoordSources);
    ID3D11Buffer* ring = device.GetImmediate().GetVertexBuffer();
    ASSERT_NE(nullptr, ring);
    EXPECT_EQ("VertexBufferImmediate", ring->GetDebugName());
    EXPECT_EQ(8u * 124u, device.GetImmediate().GetWriteOffset());

    // A unit above 7 is an error and changes nothing.
    device.ImmediateBegin(kPrimitiveTriangles);
    device.ImmediateTexCoord(8, 9.0f, 9.0f, 9.0f);
    device.ImmediateColor(1.0f, 0.0f, 0.0f, 1.0f);
    for (int i = 0; i < 3; ++i)
        device.ImmediateVertex(0.0f, float(i), 0.0f);
    device.ImmediateEnd();
    ASSERT_EQ(2u, fixture.env.layer.draws.size());
    const std::vector<uint8_t>& bytes = fixture.env.layer.draws[1].streams.at(0).bytes;
    float s0 = 0.0f;
    std::memcpy(&s0, bytes.data() + 28, 4);
    EXPECT_EQ(0.5f, s0);
    EXPECT_EQ(0, device.GetFixedFunctionState().noVertexColor);

    // A batch past the ring's end is written at 0 with a discard.
    const UInt32 room = (ImmediateModeD3D11::kBufferBytes - device.GetImmediate().GetWriteOffset()) / 124;
    device.ImmediateBegin(kPrimitiveTriangles);
    for (UInt32 i = 0; i < (room / 3 + 1) * 3; ++i)
        device.ImmediateVertex(0.0f, 0.0f, float(i));
    fixture.env.layer.calls.clear();
    device.ImmediateEnd();
    const std::vector<D3D11Call> maps = fixture.env.layer.CallsNamed("Map");
    ASSERT_EQ(1u, maps.size());
    EXPECT_EQ(D3D11_MAP_WRITE_DISCARD, maps[0].args[2]);
    EXPECT_EQ((room / 3 + 1) * 3 * 124u, device.GetImmediate().GetWriteOffset());
}

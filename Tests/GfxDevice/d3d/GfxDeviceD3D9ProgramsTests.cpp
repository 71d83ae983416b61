// The Direct3D 9 device's program binding and per-draw set-up over the recording layer: shader
// changes and what they reset, fog turned off for a vertex program without its variant, the
// texture factor, per-object matrices only for programs that read them, material properties,
// and destroyed programs forgotten.
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <vector>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"
#include "Runtime/GfxDevice/d3d/GpuProgramsD3D.h"
#include "Runtime/GfxDevice/d3d/TextureCombinersD3D9.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/GfxDevice/d3d/D3D9TestEnvironment.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// A shader-model 3 device, current for the test's scope, with its caches invalidated.
struct D3D9BindingDevice
{
    D3D9TestEnvironment env;
    D3D9GfxDevice* device = nullptr;
    std::unique_ptr<ScopedGfxDevice> current;
    D3D9BindingDevice()
    {
        env.layer.adapters[0].caps.VertexShaderVersion = D3D9ShaderVersion(3, 0);
        env.layer.adapters[0].caps.PixelShaderVersion = D3D9ShaderVersion(3, 0);
        device = static_cast<D3D9GfxDevice*>(env.CreateDevice());
        if (device != nullptr)
        {
            current.reset(new ScopedGfxDevice(device));
            device->InvalidateState();
        }
        env.layer.calls.clear();
    }
    ~D3D9BindingDevice() { current.reset(); }
    // Binds a vertex and a pixel program (either may be null) with their lists and buffers.
    void Bind(GpuProgram* vertex, const GpuProgramParamList* vertexParams, UInt8* vertexValues, GpuProgram* pixel,
              const GpuProgramParamList* pixelParams, UInt8* pixelValues)
    {
        GpuProgram* programs[kShaderTypeCount] = {};
        const GpuProgramParamList* params[kShaderTypeCount] = {};
        UInt8* buffers[kShaderTypeCount] = {};
        programs[kShaderVertex] = vertex, params[kShaderVertex] = vertexParams, buffers[kShaderVertex] = vertexValues;
        programs[kShaderFragment] = pixel, params[kShaderFragment] = pixelParams, buffers[kShaderFragment] = pixelValues;
        device->SetShadersThreadable(programs, params, buffers);
    }
};

float ArgFloat(const D3D9Call& call, size_t i)
{
    const uint32_t bits = uint32_t(call.args[2 + i]);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

const char kVertexText[] = "vs_2_0\ndcl_position v0\nm4x4 oPos, v0, c0\n";
const char kPixelText[] = "ps_2_0\nmov oC0, c0\n";
}  // namespace

TEST(D3D9ProgramBinding, ShaderChangesAndWhatTheyReset)
{
    D3D9BindingDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    D3D9Layer& layer = fixture.env.layer;
    D3D9VertexShader vertex{EngineString(kVertexText)};
    D3D9PixelShader pixel{EngineString(kPixelText)};
    GpuProgramParamList empty;
    ASSERT_TRUE(vertex.IsSupported() && pixel.IsSupported());
    fixture.device->SetTexture(kShaderFragment, 0, 0, 0, kTexDim2D, 0.0f);

    // From fixed function: every stage takes its own coordinates, untransformed.
    fixture.Bind(&vertex, &empty, nullptr, &pixel, &empty, nullptr);
    IDirect3DDevice9* device = GetD3D9Device();
    EXPECT_EQ(vertex.GetShader(0), device->GetBoundVertexShader());
    EXPECT_EQ(pixel.GetShader(0), device->GetBoundPixelShader());
    EXPECT_EQ(16, layer.CountCalls("SetTextureStageState"));
    for (DWORD unit = 0; unit < 8; ++unit)
    {
        EXPECT_EQ(unit, device->GetTextureStageState(unit, D3DTSS_TEXCOORDINDEX));
        EXPECT_EQ(DWORD(D3DTTFF_DISABLE), device->GetTextureStageState(unit, D3DTSS_TEXTURETRANSFORMFLAGS));
    }
    EXPECT_TRUE(fixture.device->IsShaderActive(kShaderVertex));
    EXPECT_TRUE(fixture.device->IsShaderActive(kShaderFragment));
    EXPECT_FALSE(fixture.device->IsShaderActive(kShaderGeometry));

    // The same programs again send nothing.
    layer.calls.clear();
    fixture.Bind(&vertex, &empty, nullptr, &pixel, &empty, nullptr);
    EXPECT_EQ("", layer.CallNames());

    // Only the pixel program goes: the vertex shader stays, no stage state is touched.
    fixture.Bind(&vertex, &empty, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ("SetPixelShader", layer.CallNames());
    EXPECT_EQ(nullptr, device->GetBoundPixelShader());
    EXPECT_FALSE(fixture.device->IsShaderActive(kShaderFragment));

    // Back to fixed function and to the shader again: the stages are reset once more.
    layer.calls.clear();
    fixture.Bind(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    fixture.Bind(&vertex, &empty, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(2, layer.CountCalls("SetVertexShader"));
    EXPECT_EQ(16, layer.CountCalls("SetTextureStageState"));
    fixture.Bind(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

TEST(D3D9ProgramBinding, AVertexProgramWithoutItsFogVariantTurnsFogOff)
{
    D3D9BindingDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    // Declares o9 already: no variant can be made.
    D3D9VertexShader vertex{EngineString("vs_3_0\ndcl_position v0\ndcl_position o0\ndcl_texcoord8 o9\n"
                                         "mov o0, v0\nmov o9, v0\n")};
    D3D9VertexShader patchable{EngineString("vs_3_0\ndcl_position v0\ndcl_position o0\nmov o0, v0\n")};
    GpuProgramParamList empty;
    GfxFogParams fog;
    fog.mode = kFogExp;
    fog.density = 0.5f;
    fixture.device->EnableFog(fog);
    fixture.Bind(&patchable, &empty, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(int(kFogExp), fixture.device->GetFogParams().mode);
    EXPECT_EQ(patchable.GetShader(kFogExp), GetD3D9Device()->GetBoundVertexShader());

    fixture.Bind(&vertex, &empty, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(int(kFogDisabled), fixture.device->GetFogParams().mode);
    EXPECT_EQ(vertex.GetShader(0), GetD3D9Device()->GetBoundVertexShader());
    fixture.Bind(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

TEST(D3D9ProgramBinding, SetColorIsTheTextureFactorUnlessAPixelShaderIsBound)
{
    D3D9BindingDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    D3D9Layer& layer = fixture.env.layer;
    const float color[4] = {1.0f, 0.5f, 0.0f, 0.25f};
    gGraphicsCaps.d3d.hasPixelShader11 = true;
    fixture.device->SetColor(color);
    EXPECT_EQ(0x40FF8000u, GetD3D9Device()->GetRenderState(D3DRS_TEXTUREFACTOR));
    // Combiners made into pixel shaders read it from pixel register 4.
    fixture.device->BeforeDrawCall(false);
    const std::vector<D3D9Call> uploads = layer.CallsNamed("SetPixelShaderConstantF");
    ASSERT_EQ(1u, uploads.size());
    EXPECT_EQ(4, uploads[0].args[0]);
    EXPECT_EQ(0.5f, ArgFloat(uploads[0], 1));

    D3D9PixelShader pixel{EngineString(kPixelText)};
    GpuProgramParamList empty;
    fixture.Bind(nullptr, nullptr, nullptr, &pixel, &empty, nullptr);
    layer.calls.clear();
    const float other[4] = {0, 0, 1, 1};
    fixture.device->SetColor(other);
    fixture.device->BeforeDrawCall(false);
    EXPECT_EQ(0, layer.CountCalls("SetRenderState"));
    EXPECT_EQ(0, layer.CountCalls("SetPixelShaderConstantF"));
    EXPECT_EQ(0x40FF8000u, GetD3D9Device()->GetRenderState(D3DRS_TEXTUREFACTOR));
    fixture.Bind(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

TEST(D3D9ProgramBinding, PerObjectMatricesOnlyForProgramsThatReadThem)
{
    D3D9BindingDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    D3D9Layer& layer = fixture.env.layer;
    // World: translation (1, 2, 3); view: uniform scale 2; projection: the identity.
    float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    float view[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    fixture.device->SetViewMatrix(view);
    fixture.device->SetWorldMatrix(world);
    fixture.device->SetProjectionMatrix(identity);
    D3D9VertexShader vertex{EngineString(kVertexText)};
    GpuProgramParamList plain;
    fixture.Bind(&vertex, &plain, nullptr, nullptr, nullptr, nullptr);
    layer.calls.clear();
    fixture.device->BeforeDrawCall(false);
    EXPECT_EQ(0, layer.CountCalls("SetVertexShaderConstantF"));

    GpuProgramParamList reads;
    reads.AddMatrixParam("glstate_matrix_mvp", 0, 4, 4, -1);
    reads.AddMatrixParam("_Object2World", 8, 4, 4, -1);
    reads.AddVectorParam("_Tint", 12, 4, -1);
    reads.PrepareNameIndex();
    const float tint[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    std::vector<UInt8> values(16);
    std::memcpy(values.data(), tint, 16);
    fixture.Bind(&vertex, &reads, values.data(), nullptr, nullptr, nullptr);
    // A material property of the program's own parameter overrides it for the draw.
    MaterialPropertyBlock block;
    const float override[4] = {0.9f, 0.8f, 0.7f, 0.6f};
    block.AddPropertyVector(FastPropertyName("_Tint"), override);
    fixture.device->SetMaterialProperties(block);
    layer.calls.clear();
    fixture.device->BeforeDrawCall(false);
    const std::vector<D3D9Call> uploads = layer.CallsNamed("SetVertexShaderConstantF");
    // In the order first written: register 12 (the program's value, then the override in its
    // place), the MVP at 0-3, the world at 8-11.
    ASSERT_EQ(3u, uploads.size());
    EXPECT_EQ(12, uploads[0].args[0]);
    EXPECT_EQ(1, uploads[0].args[1]);
    EXPECT_EQ(0, uploads[1].args[0]);
    EXPECT_EQ(4, uploads[1].args[1]);
    EXPECT_EQ(8, uploads[2].args[0]);
    EXPECT_EQ(4, uploads[2].args[1]);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(override[i], ArgFloat(uploads[0], i)) << i;
    // Device projection (identity with depth mapped to 0..1) x view x world, as rows.
    const float mvpRows[16] = {2, 0, 0, 2, 0, 2, 0, 4, 0, 0, 1, 3.5f, 0, 0, 0, 1};
    for (size_t i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(mvpRows[i], ArgFloat(uploads[1], i)) << i;
    const float worldRows[16] = {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1};
    for (size_t i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(worldRows[i], ArgFloat(uploads[2], i)) << i;

    // The block is consumed by the draw: register 12 is not written again, while the matrices
    // (four-register writes) always are.
    layer.calls.clear();
    fixture.device->BeforeDrawCall(false);
    const std::vector<D3D9Call> next = layer.CallsNamed("SetVertexShaderConstantF");
    ASSERT_EQ(2u, next.size());
    EXPECT_EQ(0, next[0].args[0]);
    EXPECT_EQ(8, next[1].args[0]);
    fixture.Bind(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

TEST(D3D9ProgramBinding, DestroyedOrUnusableProgramsAreForgotten)
{
    D3D9BindingDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    D3D9Layer& layer = fixture.env.layer;
    GpuProgramParamList empty;
    D3D9VertexShader* vertex = VORNA_NEW(D3D9VertexShader, kMemShader)(EngineString(kVertexText));
    fixture.Bind(vertex, &empty, nullptr, nullptr, nullptr, nullptr);
    fixture.device->DestroyGpuProgram(vertex);
    EXPECT_FALSE(fixture.device->IsShaderActive(kShaderVertex));
    // A new program of the same text is bound for real even if the layer hands out the same address.
    D3D9VertexShader again{EngineString(kVertexText)};
    layer.calls.clear();
    fixture.Bind(&again, &empty, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(1, layer.CountCalls("SetVertexShader"));
    EXPECT_EQ(again.GetShader(0), GetD3D9Device()->GetBoundVertexShader());

    // A parameter reaching past register 255 makes the program unusable, once.
    GpuProgramParamList past;
    past.AddMatrixParam("_Frame", 254, 4, 4, -1);
    past.PrepareNameIndex();
    D3D9VertexShader wide{EngineString(kVertexText)};
    std::vector<UInt8> values(4 + 64, 0);
    LogCapture log;
    fixture.Bind(&wide, &past, values.data(), nullptr, nullptr, nullptr);
    EXPECT_FALSE(wide.IsSupported());
    EXPECT_FALSE(fixture.device->IsShaderActive(kShaderVertex));
    EXPECT_TRUE(log.Contains("constant registers past 255"));
    log.Clear();
    fixture.Bind(&wide, &past, values.data(), nullptr, nullptr, nullptr);
    EXPECT_TRUE(log.Lines().empty());
}

namespace
{
// A combiner object as the combiner builder makes it: `stages` texture stages; with a shader,
// the stages run as it, otherwise as these texture-stage values (operation 4, arguments 2, 0).
TextureCombinersD3D9 MakeCombiners(int stages, IDirect3DPixelShader9* shader, int id, int factorStage = -1)
{
    TextureCombinersD3D9 combiners = {};
    for (int s = 0; s < TextureCombinersD3D9::kMaxStages; ++s)
        for (int k = 0; k < 8; ++k)
            combiners.stages[s][k] = s < stages ? DWORD(4 + 10 * s + k) : DWORD(D3DTOP_DISABLE);
    combiners.stageCount = stages;
    combiners.usedStages = stages;
    combiners.pixelShader = shader;
    combiners.texStages = nullptr;
    combiners.textureFactorStage = factorStage;
    combiners.uniqueId = id;
    return combiners;
}

std::vector<Prismel::TexEnvData> TextureRecords(std::initializer_list<GfxTextureId> ids)
{
    std::vector<Prismel::TexEnvData> records;
    for (GfxTextureId id : ids)
    {
        Prismel::TexEnvData record = {};
        record.textureID = id;
        record.flags = kTexDim2D;
        records.push_back(record);
    }
    return records;
}
}  // namespace

TEST(D3D9ProgramBinding, CombinersBindTheirStagesAndEmptyTheUnitsOfALongerOne)
{
    D3D9BindingDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    D3D9Layer& layer = fixture.env.layer;
    IDirect3DDevice9* device = GetD3D9Device();
    gGraphicsCaps.maxTexUnits = 4;
    for (GfxTextureId id : {GfxTextureId(31), GfxTextureId(32)})
        fixture.device->GetTextures().AddTexture(id, new IDirect3DBaseTexture9());
    const float colours[2][4] = {{1.0f, 0.5f, 0.0f, 0.25f}, {0.0f, 0.0f, 2.0f, -1.0f}};

    // Two fixed-function stages; the second stage's colour is the texture factor, clamped.
    TextureCombinersD3D9 two = MakeCombiners(2, nullptr, 2, 1);
    const std::vector<Prismel::TexEnvData> both = TextureRecords({31, 32});
    fixture.device->SetTextureCombinersThreadable(TextureCombinersHandle(&two), both.data(), &colours[0][0]);
    EXPECT_EQ(fixture.device->GetTextures().GetTexture(32), device->GetBoundTexture(1));
    // (0, 0, 2, -1) clamped: alpha 0, red 0, green 0, blue 255.
    EXPECT_EQ(0x000000FFu, device->GetRenderState(D3DRS_TEXTUREFACTOR));
    for (DWORD s = 0; s < 2; ++s)
    {
        EXPECT_EQ(DWORD(4 + 10 * s), device->GetTextureStageState(s, D3DTSS_COLOROP));
        EXPECT_EQ(DWORD(4 + 10 * s + 3), device->GetTextureStageState(s, D3DTSS_COLORARG0));
        EXPECT_EQ(DWORD(4 + 10 * s + 7), device->GetTextureStageState(s, D3DTSS_ALPHAARG0));
    }
    EXPECT_EQ(DWORD(D3DTOP_DISABLE), device->GetTextureStageState(2, D3DTSS_COLOROP));
    EXPECT_EQ(DWORD(D3DTOP_DISABLE), device->GetTextureStageState(2, D3DTSS_ALPHAOP));

    // Units 2 and 3, never bound (unknown), were emptied by the first combiner already.
    EXPECT_EQ(nullptr, device->GetBoundTexture(2));
    // One stage after two: unit 1 is emptied, the units emptied before stay untouched.
    layer.calls.clear();
    TextureCombinersD3D9 one = MakeCombiners(1, nullptr, 3);
    fixture.device->SetTextureCombinersThreadable(TextureCombinersHandle(&one), both.data(), &colours[0][0]);
    EXPECT_EQ(nullptr, device->GetBoundTexture(1));
    EXPECT_EQ(fixture.device->GetTextures().GetTexture(31), device->GetBoundTexture(0));
    int unbinds = 0;
    for (const D3D9Call& call : layer.CallsNamed("SetTexture"))
        unbinds += call.args[1] == 0 ? 1 : 0;
    EXPECT_EQ(1, unbinds);
    layer.calls.clear();
    fixture.device->SetTextureCombinersThreadable(TextureCombinersHandle(&one), both.data(), &colours[0][0]);
    EXPECT_EQ(0, layer.CountCalls("SetTexture"));
    fixture.device->UnbindTextureEverywhere(31);
    fixture.device->UnbindTextureEverywhere(32);
}

TEST(D3D9ProgramBinding, CombinersRunningAsAPixelShaderTakeTheirColoursFromRegisters)
{
    D3D9BindingDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    D3D9Layer& layer = fixture.env.layer;
    gGraphicsCaps.maxTexUnits = 4;
    D3D9PixelShader shaderSource{EngineString("ps_2_0\nmov oC0, c0\n")};
    IDirect3DPixelShader9* shader = shaderSource.GetShader(0);
    ASSERT_NE(nullptr, shader);
    TextureCombinersD3D9 combiners = MakeCombiners(2, shader, 7);
    const std::vector<Prismel::TexEnvData> records = TextureRecords({0, 0});
    const float colours[2][4] = {{0.1f, 0.2f, 0.3f, 0.4f}, {0.5f, 0.6f, 0.7f, 0.8f}};
    layer.calls.clear();
    fixture.device->SetTextureCombinersThreadable(TextureCombinersHandle(&combiners), records.data(), &colours[0][0]);
    fixture.device->SetTextureCombinersThreadable(TextureCombinersHandle(&combiners), records.data(), &colours[0][0]);
    // Bound once for its identity; no texture-stage operations.
    EXPECT_EQ(1, layer.CountCalls("SetPixelShader"));
    EXPECT_EQ(0, layer.CountCalls("SetTextureStageState"));
    EXPECT_EQ(shader, GetD3D9Device()->GetBoundPixelShader());
    fixture.device->BeforeDrawCall(false);
    const std::vector<D3D9Call> uploads = layer.CallsNamed("SetPixelShaderConstantF");
    ASSERT_EQ(1u, uploads.size());
    EXPECT_EQ(0, uploads[0].args[0]);
    EXPECT_EQ(2, uploads[0].args[1]);
    EXPECT_EQ(0.7f, ArgFloat(uploads[0], 6));
    GetD3D9Device()->SetPixelShader(nullptr);
}

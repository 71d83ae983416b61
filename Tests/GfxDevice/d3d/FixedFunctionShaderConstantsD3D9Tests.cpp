// The constants of the generated fixed-function shaders as a draw uploads them: the light
// records and their offsets and counts, the ambient term per colour-material mode, spot terms,
// and the stages of units no longer used.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <memory>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"
#include "Runtime/GfxDevice/d3d/GpuProgramsD3D.h"
#include "Runtime/GfxDevice/d3d/TextureCombinersD3D9.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/GfxDevice/d3d/D3D9TestEnvironment.h"

namespace
{
// The vertex constants uploaded since the calls were last cleared, and which registers were.
struct UploadedConstants
{
    // Registers that were not uploaded read as 0, so a test expecting 0 has to look at `written`
    // as well.
    float f[256][4] = {};
    bool written[256] = {};
    int i[16][4] = {};
    int integerCalls = 0;
    // Replays the recorded calls in order, so a register uploaded twice ends with its last value,
    // as on the device.
    explicit UploadedConstants(const D3D9Layer& layer)
    {
        for (const D3D9Call& call : layer.calls)
        {
            const bool isFloat = call.name == "SetVertexShaderConstantF";
            if (!isFloat && call.name != "SetVertexShaderConstantI")
                continue;
            const int start = int(call.args[0]), count = int(call.args[1]);
            for (int r = 0; r < count; ++r)
                for (int c = 0; c < 4; ++c)
                {
                    // The arguments are the first register, the count, then four values per
                    // register: component 2 of the second register is args[8]. Floats are recorded
                    // as their bit patterns, hence the memcpy below.
                    const uint32_t bits = uint32_t(call.args[2 + r * 4 + c]);
                    if (isFloat)
                    {
                        std::memcpy(&f[start + r][c], &bits, 4);
                        written[start + r] = true;
                    }
                    else
                        i[start + r][c] = int(bits);
                }
            integerCalls += isFloat ? 0 : 1;
        }
    }
};

// A device ready for generated shaders, with an empty call log. Members are destroyed in reverse
// order, so env, declared first, outlives the scoped device.
struct D3D9GeneratedShaderDevice
{
    D3D9TestEnvironment env;
    D3D9GfxDevice* device = nullptr;
    std::unique_ptr<ScopedGfxDevice> current;
    D3D9GeneratedShaderDevice()
    {
        device = static_cast<D3D9GfxDevice*>(env.CreateDevice());
        // Leaves device null for the test's own ASSERT_NE to report.
        if (device == nullptr)
            return;
        gGraphicsCaps.d3d.emulateFixedFunction = true;
        current.reset(new ScopedGfxDevice(device));
        device->InvalidateState();
        // Drops the calls made by creation and invalidation, so the log holds what the test itself
        // causes.
        env.layer.calls.clear();
    }
    ~D3D9GeneratedShaderDevice() { current.reset(); }
};

// x serves as both the position's x and the red channel, so a record found in the constants can be
// traced to its light by its red.
GfxVertexLight MakeConstantsTestLight(int type, float x, float angle = -1.0f)
{
    GfxVertexLight light;
    light.type = type;
    light.position[0] = x, light.position[1] = 1, light.position[2] = 2;
    light.position[3] = type == kLightDirectional ? 0.0f : 1.0f;
    light.spotDirection[0] = 0, light.spotDirection[1] = 0, light.spotDirection[2] = -1, light.spotDirection[3] = 0;
    light.color[0] = x, light.color[1] = 0.5f, light.color[2] = 0.25f, light.color[3] = 1;
    light.range = 3, light.quadAtten = 0.5f, light.spotAngle = angle;
    return light;
}
}  // namespace

TEST(D3D9FixedFunctionConstants, LightingWithoutLightsPacksNothing)
{
    D3D9GeneratedShaderDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    fixture.device->SetFixedFunctionLighting(true, false, 0);
    fixture.device->DisableLights(0);
    fixture.device->BeforeDrawCall(false);
    const FixedFunctionStateD3D9& key = fixture.device->GetFixedFunctionKey();
    // No light kind may be marked in the key, since the key selects the generated program.
    for (int type = 0; type < 3; ++type)
        EXPECT_FALSE(key.GetBit(FixedFunctionStateD3D9::kFirstLightKindBit + type));
    const UploadedConstants uploaded(fixture.env.layer);
    // The counts go up in one call even when they are all 0; otherwise a program could loop over
    // the counts of an earlier draw.
    EXPECT_EQ(1, uploaded.integerCalls);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(0, uploaded.i[r][c]);
    // c60 to c91 hold the light records, four registers each, so none may be touched without
    // lights.
    for (int r = 60; r < 92; ++r)
        EXPECT_FALSE(uploaded.written[r]) << r;
    // Checking `written` first tells an uploaded 0 from a register that was left alone.
    ASSERT_TRUE(uploaded.written[48]);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(0.0f, uploaded.f[48][c]);
    ASSERT_TRUE(uploaded.written[45]);
    EXPECT_EQ(4.0f, uploaded.f[45][1]);
    EXPECT_NE(nullptr, GetD3D9Device()->GetBoundVertexShader());
}

// Four lights go in as point, spot, spot, area and must come out grouped by type, in records of
// four registers from c60: position, negated direction, colour, then spot and distance terms.
TEST(D3D9FixedFunctionConstants, LightsArePackedByTypeWithTheirOffsetsAndCounts)
{
    D3D9GeneratedShaderDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    D3D9GfxDevice& device = *fixture.device;
    device.SetFixedFunctionLighting(true, false, 0);
    // Light order point, spot, spot; the view is identity, so eye space is world space.
    device.SetLight(0, MakeConstantsTestLight(kLightPoint, 0.125f));
    device.SetLight(1, MakeConstantsTestLight(kLightSpot, 0.25f, 60.0f));
    // At 0 degrees both cosines are 1 and their difference is 0, so the scale cannot be computed
    // as a reciprocal; c67 must hold scale 0 and cosine 1.
    device.SetLight(2, MakeConstantsTestLight(kLightSpot, 0.5f, 0.0f));
    device.SetLight(3, MakeConstantsTestLight(kLightArea, 0.75f));  // packed last, counted in i3
    device.DisableLights(4);
    device.BeforeDrawCall(false);
    const UploadedConstants uploaded(fixture.env.layer);
    const FixedFunctionStateD3D9& key = device.GetFixedFunctionKey();
    EXPECT_TRUE(key.GetBit(FixedFunctionStateD3D9::kFirstLightKindBit + kLightSpot));
    EXPECT_TRUE(key.GetBit(FixedFunctionStateD3D9::kFirstLightKindBit + kLightPoint));
    EXPECT_FALSE(key.GetBit(FixedFunctionStateD3D9::kFirstLightKindBit + kLightDirectional));
    // The counts sit in i0 to i3 in the order the records are packed: two spots, no directional
    // light, one point, one area.
    EXPECT_EQ(2, uploaded.i[0][0]);
    EXPECT_EQ(0, uploaded.i[1][0]);
    EXPECT_EQ(1, uploaded.i[2][0]);
    EXPECT_EQ(1, uploaded.i[3][0]);
    // Red of the fourth record: 60 + 3 * 4 + 2 = 74.
    EXPECT_EQ(0.75f, uploaded.f[74][0]);
    // Offsets count registers, not lights: two spots take 8, so the empty directional group and
    // the point group both start at 8.
    const float offsets[4] = {0, 8, 8, 0};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(offsets[c], uploaded.f[48][c]) << c;
    // Spots in light order at c60-c67 (colour red tells them apart), the point at c68-c71.
    EXPECT_EQ(0.25f, uploaded.f[62][0]);
    EXPECT_EQ(0.5f, uploaded.f[66][0]);
    EXPECT_EQ(0.125f, uploaded.f[70][0]);
    for (int r : {60, 64, 68})
        EXPECT_EQ(1.0f, uploaded.f[r][3]) << r;
    EXPECT_EQ(1.0f, uploaded.f[61][2]);  // the negated direction
    EXPECT_EQ(0.0f, uploaded.f[61][3]);
    // Spot terms: 60 degrees gives cos(30) and 1 / (cos(15) - cos(30)); 0 degrees gives scale 0.
    const double angle = 60.0 / 360.0 * 2.0 * 3.14159265358979323846;
    EXPECT_NEAR(std::cos(angle * 0.5), uploaded.f[63][1], 1e-6);
    // About 1 / (0.9659 - 0.8660) = 10.01. The small divisor magnifies rounding, hence the wider
    // tolerance.
    EXPECT_NEAR(1.0 / (std::cos(angle * 0.25) - std::cos(angle * 0.5)), uploaded.f[63][0], 1e-4);
    // The range is stored squared, 3 * 3, next to the unchanged quadratic factor.
    EXPECT_EQ(9.0f, uploaded.f[63][2]);
    EXPECT_EQ(0.5f, uploaded.f[63][3]);
    EXPECT_EQ(0.0f, uploaded.f[67][0]);
    EXPECT_EQ(1.0f, uploaded.f[67][1]);
    EXPECT_EQ(0.0f, uploaded.f[71][0]);  // point lights carry no spot terms
    EXPECT_EQ(0.0f, uploaded.f[71][1]);
}

TEST(D3D9FixedFunctionConstants, TheAmbientTermFollowsTheColorMaterialMode)
{
    const float ambient[4] = {0.5f, 0.25f, 2.0f, 1};  // blue clamps to 1
    const float matAmbient[4] = {0.5f, 0.5f, 0.5f, 1}, diffuse[4] = {1, 0.5f, 0.25f, 0.75f};
    const float specular[4] = {0, 0, 0, 0}, emissive[4] = {0.125f, 0.125f, 0.125f, 0};
    // Mode 0 expects emission plus material times clamped ambient, red 0.125 + 0.5 * 0.5 = 0.375.
    // Mode 1 drops the emission, giving 0.25. Mode 2 keeps the emission alone, 0.125.
    const struct
    {
        int mode;
        float c44[3];
        bool c57;
    } cases[] = {{0, {0.375f, 0.25f, 0.625f}, false}, {1, {0.25f, 0.125f, 0.5f}, false}, {2, {0.125f, 0.125f, 0.125f}, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        // A new device per mode, so `written` reflects this mode's draw and nothing left from the
        // last.
        D3D9GeneratedShaderDevice fixture;
        ASSERT_NE(nullptr, fixture.device);
        fixture.device->SetAmbient(ambient);
        fixture.device->SetMaterial(matAmbient, diffuse, specular, emissive, 0.5f);
        fixture.device->SetFixedFunctionLighting(true, false, c.mode);
        fixture.device->BeforeDrawCall(false);
        const UploadedConstants uploaded(fixture.env.layer);
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(c.c44[i], uploaded.f[44][i]) << i;
        // In mode 2 the ambient factor differs per vertex, so the ambient colour is uploaded by
        // itself in c57, already clamped: its blue is 1, not 2.
        EXPECT_EQ(c.c57, uploaded.written[57]);
        if (c.c57)
        {
            EXPECT_EQ(1.0f, uploaded.f[57][2]);
        }
        // The material's diffuse alpha is uploaded in every mode.
        EXPECT_EQ(0.75f, uploaded.f[46][3]);
        EXPECT_FALSE(uploaded.written[47]);  // no specular, no c47
    }
}

TEST(D3D9FixedFunctionConstants, FewerUnitsResetTheStagesTheyFreed)
{
    D3D9GeneratedShaderDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    D3D9GfxDevice& device = *fixture.device;
    IDirect3DDevice9* d3d = GetD3D9Device();
    // Element 11 is the bottom row of the third column, so w is taken from the input's z.
    const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0};  // projective
    gGraphicsCaps.hasTexGenProjection = true;
    for (int unit = 0; unit < 3; ++unit)
        device.SetTexture(kShaderFragment, unit, unit, 0, kTexDim2D, 0.0f);
    device.SetTextureTransform(2, kTexDim2D, kTexGenDisabled, false, matrix);
    device.BeforeDrawCall(false);
    EXPECT_EQ(DWORD(D3DTTFF_PROJECTED), d3d->GetTextureStageState(2, D3DTSS_TEXTURETRANSFORMFLAGS));
    const UploadedConstants first(fixture.env.layer);
    EXPECT_TRUE(first.written[20]);  // unit 2's matrix at c20-c23
    // Registers hold the matrix by columns: c22 is the third, and its w is element 11.
    EXPECT_EQ(1.0f, first.f[22][3]);

    // A combiner of one stage lowers the count: units 1-7 go back to their own coordinates.
    TextureCombinersD3D9 one = {};
    one.stageCount = 1;
    one.usedStages = 1;
    one.textureFactorStage = -1;
    // The value -1 stands for no stage using the texture factor; 0 would name the first stage.
    one.uniqueId = 99;
    Prismel::TexEnvData records[1] = {};
    const float colors[4] = {};
    fixture.env.layer.calls.clear();
    device.SetTextureCombinersThreadable(TextureCombinersHandle(&one), records, colors);
    // The count falls as soon as the combiner is set, while the freed stages are reset by the next
    // draw.
    EXPECT_EQ(1, device.GetFixedFunctionKey().GetTexUnitCount());
    // Cleared once more so that the resets counted below come from the draw alone.
    fixture.env.layer.calls.clear();
    device.BeforeDrawCall(false);
    EXPECT_EQ(0u, d3d->GetTextureStageState(2, D3DTSS_TEXTURETRANSFORMFLAGS));
    EXPECT_EQ(2u, d3d->GetTextureStageState(2, D3DTSS_TEXCOORDINDEX));
    // Counts the coordinate index calls on stages 1 and up. Seven means each stage from 1 to 7 was
    // reset, including those the first draw had not used.
    int resets = 0;
    for (const D3D9Call& call : fixture.env.layer.CallsNamed("SetTextureStageState"))
        resets += call.args[0] >= 1 && call.args[1] == D3DTSS_TEXCOORDINDEX ? 1 : 0;
    EXPECT_EQ(7, resets);
}

TEST(D3D9FixedFunctionConstants, BackFromAVertexProgramTheGeneratedShaderIsBoundAgain)
{
    D3D9GeneratedShaderDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    D3D9GfxDevice& device = *fixture.device;
    IDirect3DDevice9* d3d = GetD3D9Device();
    device.BeforeDrawCall(false);
    IDirect3DVertexShader9* generated = d3d->GetBoundVertexShader();
    ASSERT_NE(nullptr, generated);
    D3D9VertexShader program{EngineString("vs_2_0\ndcl_position v0\nm4x4 oPos, v0, c0\n")};
    GpuProgramParamList empty;
    // The other shader types stay null, so the vertex program is the only thing that changes.
    GpuProgram* programs[kShaderTypeCount] = {};
    const GpuProgramParamList* params[kShaderTypeCount] = {};
    UInt8* buffers[kShaderTypeCount] = {};
    programs[kShaderVertex] = &program, params[kShaderVertex] = &empty;
    device.SetShadersThreadable(programs, params, buffers);
    device.BeforeDrawCall(false);
    EXPECT_EQ(program.GetShader(0), d3d->GetBoundVertexShader());
    // Unbinding the program clears the shader; the next fixed-function draw binds its own again.
    programs[kShaderVertex] = nullptr;
    device.SetShadersThreadable(programs, params, buffers);
    // The shader is gone right after the unbinding, before any draw, so the next draw cannot count
    // on the earlier binding.
    EXPECT_EQ(nullptr, d3d->GetBoundVertexShader());
    device.BeforeDrawCall(false);
    // Comparing pointers shows that the same shader object is bound again and not a newly
    // generated copy.
    EXPECT_EQ(generated, d3d->GetBoundVertexShader());
}

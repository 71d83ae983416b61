// The fixed-function state on Direct3D 9's fixed pipeline, seen through the recording layer:
// only changes are sent, lights are enabled and disabled by difference, a bound vertex program
// leaves transforms alone, and bad colour-material modes or area lights do no harm.
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"
#include "Runtime/GfxDevice/d3d/GpuProgramsD3D.h"
#include "Runtime/GfxDevice/d3d/FixedFunctionHardwareD3D9.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/GfxDevice/d3d/D3D9TestEnvironment.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// A device on the fixed pipeline (no generated shaders), current for the test's scope, after one
// draw has applied the defaults; the layer's calls cleared.
struct D3D9HardwareDevice
{
    D3D9TestEnvironment env;
    D3D9GfxDevice* device = nullptr;
    std::unique_ptr<ScopedGfxDevice> current;
    D3D9HardwareDevice()
    {
        device = static_cast<D3D9GfxDevice*>(env.CreateDevice());
        if (device == nullptr)
            return;
        // Must come before InvalidateState and the first draw, so that the draw already runs on
        // the fixed pipeline.
        gGraphicsCaps.d3d.emulateFixedFunction = false;
        current.reset(new ScopedGfxDevice(device));
        device->InvalidateState();
        // This draw sends the defaults. Without it they would mix with the first calls a test
        // counts.
        device->BeforeDrawCall(false);
        env.layer.calls.clear();
    }
    // The scope ends explicitly while the environment still exists, whatever the order of the
    // members.
    ~D3D9HardwareDevice() { current.reset(); }
    // The render-state calls of one state since the calls were last cleared.
    int RenderStateCalls(D3DRENDERSTATETYPE state) const
    {
        int count = 0;
        // Counts calls, not values, so a needless repeat of the same value is noticed too.
        for (const D3D9Call& call : env.layer.CallsNamed("SetRenderState"))
            count += call.args[0] == int64_t(state) ? 1 : 0;
        return count;
    }
    std::string LightEnables() const
    {
        // One entry for each call in the order made, with its light index: enabling 0 and then
        // disabling 2 reads "0+ 2- ".
        std::string text;
        for (const D3D9Call& call : env.layer.CallsNamed("LightEnable"))
            text += std::to_string(call.args[0]) + (call.args[1] ? "+ " : "- ");
        return text;
    }
};

GfxVertexLight MakeHardwareTestLight(int type)
{
    GfxVertexLight light;
    light.type = type;
    light.position[0] = 1, light.position[1] = 2, light.position[2] = 3;
    // The fourth component is 0 for a direction and 1 for a point in space.
    light.position[3] = type == kLightDirectional ? 0.0f : 1.0f;
    // Red, green and blue all differ, so a swapped channel shows when the light is read back.
    light.color[0] = 0.5f, light.color[1] = 0.25f, light.color[2] = 1.0f, light.color[3] = 1.0f;
    // Lights other than spots carry -1 as their angle.
    light.range = 10.0f, light.quadAtten = 0.25f, light.spotAngle = type == kLightSpot ? 60.0f : -1.0f;
    return light;
}

const float kHardwareTestIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}  // namespace

TEST(D3D9FixedFunctionHardware, LightingAndSpecularAreSentOnlyWhenTheyChange)
{
    D3D9HardwareDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    IDirect3DDevice9* d3d = GetD3D9Device();
    fixture.device->SetFixedFunctionLighting(true, true, 0);
    // The setters' effect is checked only after this call, since pending fixed-function state is
    // applied before a draw.
    fixture.device->BeforeDrawCall(false);
    EXPECT_EQ(TRUE, d3d->GetRenderState(D3DRS_LIGHTING));
    EXPECT_EQ(TRUE, d3d->GetRenderState(D3DRS_SPECULARENABLE));
    EXPECT_EQ(1, fixture.env.layer.CountCalls("SetMaterial"));

    fixture.env.layer.calls.clear();
    fixture.device->SetFixedFunctionLighting(false, false, 0);
    fixture.device->BeforeDrawCall(false);
    EXPECT_EQ(1, fixture.RenderStateCalls(D3DRS_LIGHTING));
    EXPECT_EQ(FALSE, d3d->GetRenderState(D3DRS_LIGHTING));
    EXPECT_EQ(0, fixture.env.layer.CountCalls("SetMaterial"));  // unlit: no material

    fixture.env.layer.calls.clear();
    // Nothing was set since the last draw, so no render state at all may be sent.
    fixture.device->BeforeDrawCall(false);
    EXPECT_EQ(0, fixture.RenderStateCalls(D3DRS_LIGHTING));
    EXPECT_EQ(0, fixture.env.layer.CountCalls("SetRenderState"));
    // The world transform is the model-view matrix, every draw.
    EXPECT_EQ(1, fixture.env.layer.CountCalls("SetTransform"));
}

TEST(D3D9FixedFunctionHardware, LightsAreEnabledAndDisabledByDifferenceAndSetEveryDraw)
{
    D3D9HardwareDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    IDirect3DDevice9* d3d = GetD3D9Device();
    for (int i = 0; i < 3; ++i)
        fixture.device->SetLight(i, MakeHardwareTestLight(kLightPoint));
    // Turns off the lights from index 3 on, so lights 0 to 2 stay in use.
    fixture.device->DisableLights(3);
    fixture.device->BeforeDrawCall(false);
    EXPECT_EQ("0+ 1+ 2+ ", fixture.LightEnables());
    EXPECT_EQ(3, fixture.env.layer.CountCalls("SetLight"));

    fixture.env.layer.calls.clear();
    fixture.device->DisableLights(1);
    fixture.device->BeforeDrawCall(false);
    // Going from three lights to one names only the two that go out. Light 0 is not enabled again,
    // yet its data is still sent, as the SetLight count of 1 shows.
    EXPECT_EQ("1- 2- ", fixture.LightEnables());
    EXPECT_TRUE(d3d->IsLightEnabled(0));
    EXPECT_FALSE(d3d->IsLightEnabled(1) || d3d->IsLightEnabled(2));
    EXPECT_EQ(1, fixture.env.layer.CountCalls("SetLight"));

    // The Direct3D record of light 0: colour as diffuse and specular, attenuation (1, 0, q).
    const D3DLIGHT9* light = d3d->GetLight(0);
    EXPECT_EQ(D3DLIGHT_POINT, light->Type);
    EXPECT_EQ(0.25f, light->Diffuse.g);
    EXPECT_EQ(0.25f, light->Specular.g);
    EXPECT_EQ(0.0f, light->Ambient.r);
    EXPECT_EQ(1.0f, light->Attenuation0);
    EXPECT_EQ(0.25f, light->Attenuation2);
    EXPECT_EQ(10.0f, light->Range);

    // A spot light's cone: theta half the angle, phi the angle, in radians.
    fixture.device->SetLight(0, MakeHardwareTestLight(kLightSpot));
    fixture.device->BeforeDrawCall(false);
    EXPECT_EQ(D3DLIGHT_SPOT, d3d->GetLight(0)->Type);
    // For the 60 degree light, theta is 30 degrees = 0.5235988 and phi 60 degrees = 1.0471976.
    EXPECT_NEAR(0.5235988f, d3d->GetLight(0)->Theta, 1e-6f);
    EXPECT_NEAR(1.0471976f, d3d->GetLight(0)->Phi, 1e-6f);
}

TEST(D3D9FixedFunctionHardware, AreaLightsAreNeitherSetNorEnabled)
{
    D3D9HardwareDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    fixture.device->SetLight(0, MakeHardwareTestLight(kLightArea));
    fixture.device->SetLight(1, MakeHardwareTestLight(kLightDirectional));
    // Both slots stay in use, so light 0 is skipped for its type and not because of the count.
    fixture.device->DisableLights(2);
    fixture.device->BeforeDrawCall(false);
    EXPECT_EQ("1+ ", fixture.LightEnables());
    const std::vector<D3D9Call> lights = fixture.env.layer.CallsNamed("SetLight");
    ASSERT_EQ(1u, lights.size());
    // The directional light keeps its index 1; the skipped slot is not closed up.
    EXPECT_EQ(1, lights[0].args[0]);
    EXPECT_EQ(D3DLIGHT_DIRECTIONAL, lights[0].args[1]);
    // Turning light 0 into a spot light enables it then.
    fixture.env.layer.calls.clear();
    fixture.device->SetLight(0, MakeHardwareTestLight(kLightSpot));
    fixture.device->BeforeDrawCall(false);
    // Light 0 must have been remembered as off while it was an area light, or this change would
    // give no enable call. Light 1 is already on and is not repeated.
    EXPECT_EQ("0+ ", fixture.LightEnables());
}

TEST(D3D9FixedFunctionHardware, ABadColorMaterialModeCountsAsNoneWithOneError)
{
    D3D9HardwareDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    IDirect3DDevice9* d3d = GetD3D9Device();
    // A valid mode goes first, so that the bad one has something to switch off: COLORVERTEX must
    // fall from TRUE to FALSE.
    fixture.device->SetFixedFunctionLighting(true, false, 2);
    fixture.device->BeforeDrawCall(false);
    EXPECT_EQ(TRUE, d3d->GetRenderState(D3DRS_COLORVERTEX));
    EXPECT_EQ(DWORD(D3DMCS_COLOR1), d3d->GetRenderState(D3DRS_DIFFUSEMATERIALSOURCE));

    LogCapture log;
    fixture.device->SetFixedFunctionLighting(true, false, 5);
    fixture.device->SetLight(0, MakeHardwareTestLight(kLightDirectional));
    fixture.device->DisableLights(1);
    const float ambient[4] = {0.5f, 0.5f, 0.5f, 1};
    fixture.device->SetAmbient(ambient);
    fixture.device->BeforeDrawCall(false);
    // The second draw with the same bad mode must not log again, or the error would come back with
    // each draw.
    fixture.device->BeforeDrawCall(false);
    int errors = 0;
    for (const CapturedLine& line : log.Lines())
        errors += line.text.find("Unsupported color material mode") != std::string::npos ? 1 : 0;
    EXPECT_EQ(1, errors);
    EXPECT_EQ(FALSE, d3d->GetRenderState(D3DRS_COLORVERTEX));
    // The steps after it still ran.
    EXPECT_TRUE(d3d->IsLightEnabled(0));
    // Each 0.5 rounds to 0x80, with full alpha on top. The ambient was set along with the bad
    // mode, so it shows that applying state went on past the error.
    EXPECT_EQ(0xFF808080u, d3d->GetRenderState(D3DRS_AMBIENT));
}

TEST(D3D9FixedFunctionHardware, StagesTakeTheirSourcesAndMatrixModes)
{
    const struct
    {
        // The first three are the request; `index` and `flags` are the stage states it must give.
        // Without generation stage 1 reads coordinate set 0, not set 1. Generated coordinates have
        // three components, so even the 2D eye-linear row expects COUNT3.
        int texGen, dim;
        bool identity;
        DWORD index, flags;
    } cases[] = {
        {kTexGenDisabled, kTexDim2D, true, 0, D3DTTFF_DISABLE},
        {kTexGenDisabled, kTexDim2D, false, 0, D3DTTFF_COUNT2},
        {kTexGenSphereMap, kTexDim2D, true, D3DTSS_TCI_SPHEREMAP, D3DTTFF_DISABLE},
        {kTexGenObject, kTexDim3D, false, D3DTSS_TCI_CAMERASPACEPOSITION, D3DTTFF_COUNT3},
        {kTexGenEyeLinear, kTexDim2D, false, D3DTSS_TCI_CAMERASPACEPOSITION, D3DTTFF_COUNT3},
        {kTexGenCubeReflect, kTexDimCUBE, false, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR, D3DTTFF_COUNT3},
        {kTexGenCubeNormal, kTexDimCUBE, false, D3DTSS_TCI_CAMERASPACENORMAL, D3DTTFF_COUNT3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "texGen " << c.texGen << " identity " << c.identity);
        D3D9HardwareDevice fixture;
        ASSERT_NE(nullptr, fixture.device);
        IDirect3DDevice9* d3d = GetD3D9Device();
        fixture.device->SetTexture(kShaderFragment, 1, 1, 0, kTexDim2D, 0.0f);
        // The matrix passed is the identity in each row. The flag alone decides: with `identity`
        // false the transform is still switched on.
        fixture.device->SetTextureTransform(1, c.dim, c.texGen, c.identity, kHardwareTestIdentity);
        fixture.device->BeforeDrawCall(false);
        EXPECT_EQ(c.index, d3d->GetTextureStageState(1, D3DTSS_TEXCOORDINDEX));
        EXPECT_EQ(c.flags, d3d->GetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS));
    }

    // A projective matrix adds the projected flag; object space undoes the model-view first.
    D3D9HardwareDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    IDirect3DDevice9* d3d = GetD3D9Device();
    gGraphicsCaps.hasTexGenProjection = true;
    float projective[16];
    std::memcpy(projective, kHardwareTestIdentity, sizeof(projective));
    // Matrices are column-major, so element 11 puts z into the resulting w and element 15 takes
    // the old w out: (x, y, z, 1) becomes (x, y, z, z).
    projective[11] = 1.0f, projective[15] = 0.0f;
    fixture.device->SetTexture(kShaderFragment, 0, 0, 0, kTexDim2D, 0.0f);
    fixture.device->SetTextureTransform(0, kTexDim2D, kTexGenObject, false, projective);
    const float world[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1};
    // Set after the texture transform, so the matrix sent at the draw has to use this newer world
    // matrix.
    fixture.device->SetWorldMatrix(world);
    fixture.device->BeforeDrawCall(false);
    // All four components are needed, as the projection divides by the last one.
    EXPECT_EQ(DWORD(D3DTTFF_COUNT4 | D3DTTFF_PROJECTED), d3d->GetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS));
    // Camera-space position (z flipped) times the sent matrix gives the object position again.
    const float objectPoint[4] = {0.5f, -1, 2, 1};
    // Scale 2 and offset (1, 2, 3) take the point (0.5, -1, 2) to (2, 0, 7); flipping z gives (2,
    // 0, -7).
    float eye[4] = {};
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            eye[r] += world[k * 4 + r] * objectPoint[k];
    eye[2] = -eye[2];
    const D3DMATRIX* sent = d3d->GetTransform(D3DTS_TEXTURE0);
    float result[4] = {};
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            result[column] += eye[row] * sent->m[row][column];
    for (int i = 0; i < 4; ++i)
    {
        // The projective matrix applied to the object point itself: (0.5, -1, 2, 2). The world
        // matrix must have no influence on the result.
        float expected = 0;
        for (int k = 0; k < 4; ++k)
            expected += projective[k * 4 + i] * objectPoint[k];
        EXPECT_NEAR(expected, result[i], 1e-5f) << i;
    }
}

TEST(D3D9FixedFunctionHardware, AVertexProgramLeavesTransformsAloneAndStagesOnTheirOwnCoordinates)
{
    D3D9HardwareDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    IDirect3DDevice9* d3d = GetD3D9Device();
    D3D9VertexShader vertex{EngineString("vs_2_0\ndcl_position v0\nm4x4 oPos, v0, c0\n")};
    GpuProgramParamList empty;
    // The arrays are indexed by shader stage. Entries left null mean no program for that stage.
    GpuProgram* programs[kShaderTypeCount] = {};
    const GpuProgramParamList* params[kShaderTypeCount] = {};
    UInt8* buffers[kShaderTypeCount] = {};
    programs[kShaderVertex] = &vertex, params[kShaderVertex] = &empty;
    fixture.device->SetShadersThreadable(programs, params, buffers);
    // Lighting and a reflection transform are requested on purpose: on the fixed pipeline they
    // would bring material and transform calls, which must not appear with the program bound.
    fixture.device->SetFixedFunctionLighting(true, false, 0);
    fixture.device->SetTexture(kShaderFragment, 1, 1, 0, kTexDim2D, 0.0f);
    fixture.device->SetTextureTransform(1, kTexDimCUBE, kTexGenCubeReflect, false, kHardwareTestIdentity);
    fixture.env.layer.calls.clear();
    fixture.device->BeforeDrawCall(false);
    EXPECT_EQ(0, fixture.env.layer.CountCalls("SetTransform"));
    EXPECT_EQ(0, fixture.env.layer.CountCalls("SetMaterial"));
    EXPECT_EQ(vertex.GetShader(0), d3d->GetBoundVertexShader());
    for (DWORD unit = 0; unit < 2; ++unit)
    {
        // Unit 1 reads coordinate set 1 here, in place of the generated reflection vector, and
        // flags of 0 mean the texture matrix is off.
        EXPECT_EQ(unit, d3d->GetTextureStageState(unit, D3DTSS_TEXCOORDINDEX));
        EXPECT_EQ(0u, d3d->GetTextureStageState(unit, D3DTSS_TEXTURETRANSFORMFLAGS));
    }
    // The program is a local declared after the fixture and so destroyed before it. Taking it off
    // the device first keeps the device from holding a pointer to a dead object.
    programs[kShaderVertex] = nullptr;
    fixture.device->SetShadersThreadable(programs, params, buffers);
}

// The Direct3D 9 device's fixed-function values: texture matrices and their modes, coordinate
// sources, lights and their built-ins, ambient, and the projection Direct3D is given.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <memory>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Runtime/Shaders/VBO.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/GfxDevice/d3d/D3D9TestEnvironment.h"

namespace
{
// A device over the typical adapter, current for the test's scope, its state invalidated and the
// layer's calls cleared. emulate: draws without a vertex program use generated shaders.
struct D3D9FixedFunctionDevice
{
    // Declared first and so destroyed last: the environment outlives the scope object below.
    D3D9TestEnvironment env;
    D3D9GfxDevice* device = nullptr;
    // Held by pointer because it can be made only once the device exists; it stays empty when
    // creation fails.
    std::unique_ptr<ScopedGfxDevice> current;
    // A failed creation leaves device null and returns early, so each test has to assert on device
    // before using it.
    explicit D3D9FixedFunctionDevice(bool emulate)
    {
        device = static_cast<D3D9GfxDevice*>(env.CreateDevice());
        if (device == nullptr)
            return;
        // This is a global capability, so it is set for both values of the argument rather than
        // only when emulation is wanted.
        gGraphicsCaps.d3d.emulateFixedFunction = emulate;
        current.reset(new ScopedGfxDevice(device));
        device->InvalidateState();
        env.layer.calls.clear();
    }
    // Ends the device's time as the current one before the members, and with them the environment,
    // are destroyed.
    ~D3D9FixedFunctionDevice() { current.reset(); }
    const float* Builtin(int vector) const { return device->GetBuiltinParamValues().GetVectorParam(vector); }
};

const float kKeyTestIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Compares with gtest's float tolerance of a few units in the last place, since transformed values
// may round; what names the vector in a failure.
void ExpectKeyTestVector(const float* actual, float x, float y, float z, float w, const char* what)
{
    EXPECT_FLOAT_EQ(x, actual[0]) << what;
    EXPECT_FLOAT_EQ(y, actual[1]) << what;
    EXPECT_FLOAT_EQ(z, actual[2]) << what;
    EXPECT_FLOAT_EQ(w, actual[3]) << what;
}
}  // namespace

TEST(D3D9FixedFunctionKey, TextureMatrixModesFollowTheMatrixAndTheCapabilities)
{
    // Column-major: translation in elements 12-14, the projective row in 3, 7, 11, 15.
    float affine[16];
    std::memcpy(affine, kKeyTestIdentity, sizeof(affine));
    // Maps u to 2u + 0.25 and v to v + 0.5, so a lost scale and a lost translation would each
    // show.
    affine[0] = 2.0f, affine[12] = 0.25f, affine[13] = 0.5f;
    float projective[16];
    std::memcpy(projective, kKeyTestIdentity, sizeof(projective));
    // Makes the output w equal to the input z: element 11 picks z, and clearing element 15 removes
    // the constant 1.
    projective[11] = 1.0f, projective[15] = 0.0f;
    // Each row gives the inputs, then the expected mode, projected bit and source. The mode is 0
    // for no matrix, 1 for a 2D one, 2 for a 3D one and 3 for a projected one. The projected bit
    // follows the matrix alone, so both projective rows expect it although their modes differ with
    // the capability. Sphere mapping yields two coordinates and stays in mode 1, while object
    // coordinates need mode 2.
    const struct
    {
        const char* name;
        const float* matrix;
        bool identity;
        int dim, texGen;
        bool projectedCaps;
        int mode;
        bool projectedBit;
        int source;
    } cases[] = {
        {"identity", kKeyTestIdentity, true, kTexDim2D, kTexGenDisabled, true, 0, false, 0},
        {"2D affine, no generation", affine, false, kTexDim2D, kTexGenDisabled, true, 1, false, 0},
        {"projective without projected textures", projective, false, kTexDim2D, kTexGenDisabled, false, 2, true, 0},
        {"projective with projected textures", projective, false, kTexDim2D, kTexGenDisabled, true, 3, true, 0},
        {"cube", affine, false, kTexDimCUBE, kTexGenCubeReflect, true, 2, false, 5},
        {"generated, affine", affine, false, kTexDim2D, kTexGenObject, true, 2, false, 3},
        {"sphere map, affine", affine, false, kTexDim2D, kTexGenSphereMap, true, 1, false, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new device for each row, so the key holds no bits from the row before.
        D3D9FixedFunctionDevice fixture(true);
        ASSERT_NE(nullptr, fixture.device);
        // Has to be set before the transform, since the mode is chosen during that call.
        gGraphicsCaps.hasTexGenProjection = c.projectedCaps;
        fixture.device->SetTextureTransform(3, c.dim, c.texGen, c.identity, c.matrix);
        const FixedFunctionStateD3D9& key = fixture.device->GetFixedFunctionKey();
        EXPECT_EQ(c.mode, key.GetTexMatrixMode(3));
        EXPECT_EQ(c.source, key.GetTexSource(3));
        // 8 is 1 << 3, the bit of unit 3.
        EXPECT_EQ(c.projectedBit, (fixture.device->GetFixedFunctionData().projectedUnits & 8u) != 0);
        // The mode takes two bits from bit 6, and the source, with values up to 6, three bits from
        // bit 25. A bit set outside these would have landed in another unit's field or in a flag.
        EXPECT_EQ(0u, key.bits & ~((UInt64(3) << 6) | (UInt64(7) << 25)));  // only unit 3's fields
        const float* stored = fixture.device->GetTextureMatrix(3);
        // Only the 2D mode rearranges the matrix; in the others the sixteen floats must come back
        // bit for bit.
        if (c.mode == 1)
        {
            // The translation moves into the third column for (u, v, 1).
            EXPECT_EQ(0.25f, stored[8]);
            // Elements 8 to 11 now hold what was in 12 to 15, so a third input of 1 brings the
            // translation in: u becomes 2u + 0.25 x 1.
            EXPECT_EQ(0.5f, stored[9]);
            EXPECT_EQ(0.0f, stored[10]);
            EXPECT_EQ(1.0f, stored[11]);
        }
        else
            EXPECT_EQ(0, std::memcmp(stored, c.matrix, sizeof(float) * 16));
    }
}

TEST(D3D9FixedFunctionKey, TheFixedPipelineFlipsTheZColumnForViewSpaceGeneration)
{
    float matrix[16];
    std::memcpy(matrix, kKeyTestIdentity, sizeof(matrix));
    // Together with the identity's 1 in element 10, these are the non-zero ones among elements 2,
    // 6, 10 and 14, which the flip negates.
    matrix[2] = 0.5f, matrix[14] = 0.25f;
    const struct
    {
        int texGen;
        bool flipped;
    } cases[] = {{kTexGenDisabled, false}, {kTexGenSphereMap, false}, {kTexGenObject, false},
                 {kTexGenEyeLinear, true}, {kTexGenCubeReflect, true}, {kTexGenCubeNormal, true}};
    // Runs each generation mode on both paths; with generated shaders no mode may flip the matrix.
    for (bool emulate : {false, true})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "texGen " << c.texGen << (emulate ? " generated shaders" : " fixed"));
            D3D9FixedFunctionDevice fixture(emulate);
            ASSERT_NE(nullptr, fixture.device);
            // Given as identity: a flipped matrix is not identity any more.
            fixture.device->SetTextureTransform(0, kTexDimCUBE, c.texGen, true, matrix);
            const bool flip = c.flipped && !emulate;
            // The matrix is stored as given even though the call declared it an identity, so 0.5
            // and 0.25 are expected back when nothing flips.
            const float* stored = fixture.device->GetTextureMatrix(0);
            EXPECT_EQ(flip ? -0.5f : 0.5f, stored[2]);
            EXPECT_EQ(flip ? -1.0f : 1.0f, stored[10]);
            EXPECT_EQ(flip ? -0.25f : 0.25f, stored[14]);
            // Element 0 lies outside the flipped elements and has to keep its value in each case.
            EXPECT_EQ(1.0f, stored[0]);
            // Without a flip the identity flag is believed and the mode stays 0. A flipped matrix
            // has to be applied, and the cube texture makes that mode 2.
            EXPECT_EQ(flip ? 2 : 0, fixture.device->GetFixedFunctionKey().GetTexMatrixMode(0));
        }
}

TEST(D3D9FixedFunctionKey, BindingsAndLightingWriteTheirBits)
{
    D3D9FixedFunctionDevice fixture(true);
    ASSERT_NE(nullptr, fixture.device);
    D3D9GfxDevice& device = *fixture.device;
    device.SetFixedFunctionLighting(true, true, 2);
    device.SetNormalizationBackface(2, false);
    // The unit count is the highest bound unit plus one, so unit 2 gives the 3 expected below.
    device.SetTexture(kShaderFragment, 2, 2, 0, kTexDim2D, 0.0f);
    device.SetTexture(kShaderFragment, 9, 9, 0, kTexDim2D, 0.0f);  // above 8: not counted
    device.SetTexture(kShaderFragment, 0, 0, 0, kTexDim2D, 0.0f);  // lower: the count stays
    // No generation on unit 1, which leaves its source to be chosen by the channel bindings.
    device.SetTextureTransform(1, kTexDim2D, kTexGenDisabled, true, kKeyTestIdentity);
    ShaderChannelBindings channels;
    channels.Bind(kShaderChannelVertex, 1);
    channels.Bind(kShaderChannelColor, 2);
    channels.Bind(kShaderChannelTexCoord0, ShaderChannelBindings::kSlotFirstStageTexCoord + 0);
    channels.Bind(kShaderChannelTexCoord1, ShaderChannelBindings::kSlotFirstStageTexCoord + 1);
    // Takes the sources and the vertex colour bit from the bound channels: stage 1 is fed by the
    // second coordinate set and so gets source 1.
    device.UpdateTexCoordSources(channels);
    // A reference, not a copy: the checks after the later calls read the updated key through it.
    const FixedFunctionStateD3D9& key = device.GetFixedFunctionKey();
    EXPECT_TRUE(key.GetBit(FixedFunctionStateD3D9::kLightingBit));
    EXPECT_TRUE(key.GetBit(FixedFunctionStateD3D9::kSpecularBit));
    EXPECT_TRUE(key.GetBit(FixedFunctionStateD3D9::kNormalizeBit));
    EXPECT_TRUE(key.GetBit(FixedFunctionStateD3D9::kVertexColorBit));
    EXPECT_EQ(2, key.GetColorMaterial());
    EXPECT_EQ(3, key.GetTexUnitCount());
    EXPECT_EQ(0, key.GetTexSource(0));
    EXPECT_EQ(1, key.GetTexSource(1));
    // Uniform scaling clears the normalize bit; a generated source is not overwritten.
    device.SetNormalizationBackface(1, false);
    device.SetTextureTransform(1, kTexDim2D, kTexGenCubeNormal, false, kKeyTestIdentity);
    // The same bindings gave unit 1 source 1 before; now the generated source, 6, has to survive
    // them.
    device.UpdateTexCoordSources(channels);
    EXPECT_FALSE(key.GetBit(FixedFunctionStateD3D9::kNormalizeBit));
    EXPECT_EQ(6, key.GetTexSource(1));
    // The invalidation clears the whole key.
    device.InvalidateState();
    EXPECT_EQ(0u, device.GetFixedFunctionKey().bits);
}

TEST(D3D9FixedFunctionLights, LightsAreStoredInEyeSpaceAndOnlyTheFirstFourReachTheBuiltins)
{
    D3D9FixedFunctionDevice fixture(true);
    ASSERT_NE(nullptr, fixture.device);
    D3D9GfxDevice& device = *fixture.device;
    // A view turning +x into -z (90 degrees about y) and moving the world by (0, 0, -5).
    const float view[16] = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, -5, 1};
    // The view has to be set before the lights, because SetLight converts each position when it is
    // called.
    device.SetViewMatrix(view);
    GfxVertexLight point;
    point.type = kLightPoint;
    point.position[0] = 1, point.position[1] = 2, point.position[2] = 3, point.position[3] = 1;
    point.color[0] = 0.5f, point.color[1] = 0.25f, point.color[2] = 1, point.color[3] = 1;
    point.range = 4, point.quadAtten = 25.0f / 16.0f;
    // Index 1 rather than 0, so an offset missing from the built-in addressing would show.
    device.SetLight(1, point);
    const GfxVertexLight& stored = device.GetFixedFunctionData().lights[1];
    // Eye space: x' = -z, y' = y, z' = x - 5.
    ExpectKeyTestVector(stored.position, -3, 2, -4, 1, "point position");
    ExpectKeyTestVector(fixture.Builtin(kShaderVecLightPosition0 + 1), -3, 2, -4, 1, "built-in position");
    ExpectKeyTestVector(fixture.Builtin(kShaderVecLightColor0 + 1), 0.5f, 0.25f, 1, 1, "built-in colour");
    // The last two components are the quadratic factor and the squared range, 4 x 4 = 16; -1 and 1
    // are what a light without a spot cone gets.
    ExpectKeyTestVector(fixture.Builtin(kShaderVecLightAtten0 + 1), -1, 1, 25.0f / 16.0f, 16, "built-in attenuation");

    GfxVertexLight directional;
    directional.type = kLightDirectional;
    // With w = 0 this is a direction: the view turns +x into +z, and its translation by -5 must
    // not appear.
    directional.position[0] = 1, directional.position[1] = 0, directional.position[2] = 0, directional.position[3] = 0;
    device.SetLight(0, directional);
    const GfxVertexLight& sun = device.GetFixedFunctionData().lights[0];
    // A directional light keeps its vector in spotDirection and has its position zeroed. The
    // built-in holds the opposite vector, (0, 0, -1), with w = 0.
    ExpectKeyTestVector(sun.position, 0, 0, 0, 0, "directional position");
    ExpectKeyTestVector(sun.spotDirection, 0, 0, 1, 0, "directional direction");
    ExpectKeyTestVector(fixture.Builtin(kShaderVecLightPosition0), 0, 0, -1, 0, "built-in direction");

    // Index 5 is stored but no built-in changes; indices outside 0-7 change nothing.
    // (Every light built-in: colours, positions, spot directions and attenuations of lights 0-7.)
    float before[32][4];
    // Snapshots the 32 vectors, four kinds for eight lights, to compare bit for bit after the
    // calls below.
    for (int v = 0; v < 32; ++v)
        std::memcpy(before[v], fixture.Builtin(kShaderVecLightColor0 + v), sizeof(before[v]));
    // A new red value tells this store apart from the earlier light, which had 0.5.
    point.color[0] = 0.75f;
    device.SetLight(5, point);
    EXPECT_EQ(0.75f, device.GetFixedFunctionData().lights[5].color[0]);
    // 8 and -1 lie just outside the valid range on either side.
    device.SetLight(8, point);
    device.SetLight(-1, point);
    for (int v = 0; v < 32; ++v)
        EXPECT_EQ(0, std::memcmp(before[v], fixture.Builtin(kShaderVecLightColor0 + v), sizeof(before[v]))) << v;

    // DisableLights(2) zeroes the built-in colours of lights 2 and 3 only.
    for (int i = 0; i < 4; ++i)
        device.SetLight(i, point);
    device.DisableLights(2);
    // The argument becomes the light count, so lights 0 and 1 stay active.
    EXPECT_EQ(2, device.GetFixedFunctionData().lightCount);
    ExpectKeyTestVector(fixture.Builtin(kShaderVecLightColor0 + 1), 0.75f, 0.25f, 1, 1, "light 1 kept");
    ExpectKeyTestVector(fixture.Builtin(kShaderVecLightColor0 + 2), 0, 0, 0, 0, "light 2 off");
    ExpectKeyTestVector(fixture.Builtin(kShaderVecLightColor0 + 3), 0, 0, 0, 0, "light 3 off");
}

TEST(D3D9FixedFunctionLights, TheSameAmbientTwiceWritesNothing)
{
    D3D9FixedFunctionDevice fixture(true);
    ASSERT_NE(nullptr, fixture.device);
    D3D9GfxDevice& device = *fixture.device;
    // One component above 1 and one below 0, so that the clamped copy differs from the built-in at
    // both ends.
    const float ambient[4] = {1.5f, 0.25f, -0.5f, 1};
    device.SetAmbient(ambient);
    ExpectKeyTestVector(fixture.Builtin(kShaderVecLightModelAmbient), 1.5f, 0.25f, -0.5f, 1, "unclamped built-in");
    ExpectKeyTestVector(device.GetFixedFunctionData().ambientClamped, 1, 0.25f, 0, 1, "clamped copy");
    // A marker in the built-in survives the second, equal call.
    device.GetBuiltinParamValues().SetVectorParam(kShaderVecLightModelAmbient, 9, 9, 9, 9);
    device.SetAmbient(ambient);
    // The markers differ from the ambient, yet they stay: the repeat is detected against the last
    // ambient given, not against the built-in's contents.
    ExpectKeyTestVector(fixture.Builtin(kShaderVecLightModelAmbient), 9, 9, 9, 9, "second call");
}

TEST(D3D9FixedFunctionTransforms, DirectX9IsGivenTheDeviceProjectionWithItsThirdColumnNegated)
{
    D3D9FixedFunctionDevice fixture(false);
    ASSERT_NE(nullptr, fixture.device);
    D3D9GfxDevice& device = *fixture.device;
    float projection[16];
    // Sixteen different, non-zero values, so that a swapped element or a wrong sign cannot go
    // unnoticed.
    for (int i = 0; i < 16; ++i)
        projection[i] = float(i + 1);
    device.SetProjectionMatrix(projection);
    const D3DMATRIX* sent = GetD3D9Device()->GetTransform(D3DTS_PROJECTION);
    ASSERT_NE(nullptr, sent);
    // The comparison uses the device's own projection and not the matrix passed in, since the
    // device may have adapted that one first.
    const float* deviceProjection = device.GetDeviceProjectionMatrix();
    const float* values = &sent->m[0][0];
    // Elements 8 to 11 are the third column in column-major order, which is m[2][0] to m[2][3] in
    // the D3DMATRIX.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(i >= 8 && i < 12 ? -deviceProjection[i] : deviceProjection[i], values[i]) << i;
    // Inverting flips elements 5 and 13 and sends the projection again.
    const float before5 = values[5], before13 = values[13];
    fixture.env.layer.calls.clear();
    device.SetInvertProjectionMatrix(true);
    // Exactly one call: the projection is sent again at once, and no other transform goes with it.
    EXPECT_EQ(1, fixture.env.layer.CountCalls("SetTransform"));
    // Element 5 is m[1][1] and element 13 is m[3][1], as the index is row x 4 + column.
    EXPECT_EQ(-before5, GetD3D9Device()->GetTransform(D3DTS_PROJECTION)->m[1][1]);
    EXPECT_EQ(-before13, GetD3D9Device()->GetTransform(D3DTS_PROJECTION)->m[3][1]);
    device.SetInvertProjectionMatrix(false);
}

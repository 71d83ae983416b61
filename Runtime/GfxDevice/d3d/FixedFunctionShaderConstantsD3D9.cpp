// The generated fixed-function shaders' per-draw constants (register layout in
// FixedFunctionShaderGeneratorD3D9.h).
#include "Runtime/GfxDevice/d3d/FixedFunctionShaderConstantsD3D9.h"
#include <cmath>
#include <cstring>
#include "Platform/D3D9/D3D9Interfaces.h"
#include "Runtime/GfxDevice/d3d/D3D9ShaderConstantCache.h"
#include "Runtime/GfxDevice/d3d/FixedFunctionHardwareD3D9.h"
#include "Runtime/GfxDevice/d3d/FixedFunctionShaderGeneratorD3D9.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
const float kFFPi = 3.14159265358979323846f;

// Turns a column-major matrix into one whose registers each hold a row, the form a dp4 per output
// component needs. in and out must be different arrays.
void TransposeInto(const float in[16], float out[16])
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[r * 4 + c] = in[c * 4 + r];
}
}  // namespace

void SetupFixedFunctionVertexShader(IDirect3DDevice9& device, const TransformState& transform,
                                    const float* deviceProjection, FixedFunctionStateD3D9& key,
                                    const FixedFunctionDataD3D9& data, FixedFunctionAppliedD3D9& applied,
                                    FixedFunctionVertexShadersD3D9& shaders, D3D9ShaderConstantCache& constants,
                                    bool skip)
{
    if (skip)
        return;
    const float* modelView = transform.worldViewMatrix;
    D3DMATRIX world;
    std::memcpy(&world, modelView, sizeof(world));
    device.SetTransform(D3DTS_WORLD, &world);

    const bool lighting = key.GetBit(FixedFunctionStateD3D9::kLightingBit);
    const int lightCount = data.lightCount < 0 ? 0 : (data.lightCount > 8 ? 8 : data.lightCount);
    // The light kinds are part of the key the shader is cached under, so they must be right before
    // shaders.Get. Old bits are cleared first. Only the kinds matter, not how many lights there
    // are: the counts go in as integer constants, so two and five point lights share a shader.
    for (int type = kLightSpot; type <= kLightPoint; ++type)
        key.SetBit(FixedFunctionStateD3D9::kFirstLightKindBit + type, false);
    if (lighting)
        for (int i = 0; i < lightCount; ++i)
            if (data.lights[i].type >= kLightSpot && data.lights[i].type <= kLightPoint)
                key.SetBit(FixedFunctionStateD3D9::kFirstLightKindBit + data.lights[i].type, true);

    UInt32 uses = 0;
    IDirect3DVertexShader9* shader = shaders.Get(key, device, uses);
    // The record spares a bind when consecutive draws use the same shader; ApplyFixedFunctionState
    // clears it when it returns the device to the fixed pipeline.
    if (shader != applied.vertexShader)
    {
        device.SetVertexShader(shader);
        applied.vertexShader = shader;
    }

    float rows[16], product[16];
    // c0 to c3 hold the rows of projection * model-view for four dp4 instructions. The model-view
    // matrix in c4 to c7 stays in columns, because its fragment adds up column * component with
    // mul and mad.
    MultiplyGfxMatrices(deviceProjection, modelView, product);
    TransposeInto(product, rows);
    constants.SetValues(0, rows, 4);
    constants.SetValues(4, modelView, 4);
    if (uses & kFFConstNormalMatrix)
    {
        float inverse[16];
        // Normals need the inverse transpose of the model-view matrix. Its columns are the rows of
        // the inverse, which is the layout the mul and mad of the eye normal fragment expect in c8
        // to c10.
        InvertAffineMatrix4x4(modelView, inverse);
        TransposeInto(inverse, rows);
        if (data.normalizationMode == 1)
        {
            const float* w = transform.worldMatrix;
            // The length of the world matrix's first column stands for a uniform scale. With a
            // scale of 2 the inverse transpose shortens normals to 0.5, and multiplying by 2
            // brings them back to length 1 without a normalisation in the shader.
            const float scale = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
            for (int column = 0; column < 3; ++column)
                for (int row = 0; row < 3; ++row)
                    rows[column * 4 + row] *= scale;
        }
        constants.SetValues(8, rows, 4);
    }
    // The shader texts read these as c45.x to c45.w. The 4 is also the step from one light record
    // to the next, so it must equal kFFRegistersPerLightD3D9.
    const float numbers[4] = {0.0f, 4.0f, 1.0f, 0.5f};
    constants.SetValues(45, numbers, 1);

    if (lighting)
    {
        const D3DMATERIAL9& material = data.material;
        const int colorMaterial = key.GetColorMaterial();
        const float* ambient = data.ambientClamped;
        float term[4];
        // The fragment for mode 2 multiplies the ambient light in c57 by the vertex colour itself,
        // so c44 carries only the emission. In mode 1 the vertex colour supplies the emission, so
        // the material's is left out of the sum.
        if (colorMaterial == 2)
        {
            constants.SetValues(57, ambient, 1);
            const float emissive[4] = {material.Emissive.r, material.Emissive.g, material.Emissive.b,
                                       material.Emissive.a};
            std::memcpy(term, emissive, sizeof(term));
        }
        else
        {
            const float materialAmbient[4] = {material.Ambient.r, material.Ambient.g, material.Ambient.b,
                                              material.Ambient.a};
            const float emissive[4] = {material.Emissive.r, material.Emissive.g, material.Emissive.b,
                                       material.Emissive.a};
            for (int i = 0; i < 4; ++i)
                term[i] = materialAmbient[i] * ambient[i] + (colorMaterial == 1 ? 0.0f : emissive[i]);
        }
        constants.SetValues(44, term, 1);
        std::memcpy(applied.ambient, data.ambient, sizeof(applied.ambient));
        const float diffuse[4] = {material.Diffuse.r, material.Diffuse.g, material.Diffuse.b, material.Diffuse.a};
        constants.SetValues(46, diffuse, 1);
        device.SetVertexShaderConstantF(46, diffuse, 1);
        if (uses & kFFConstSpecular)
        {
            // The w component carries the specular power, which the specular light loops read as
            // the exponent c47.w.
            const float specular[4] = {material.Specular.r, material.Specular.g, material.Specular.b, material.Power};
            constants.SetValues(47, specular, 1);
        }

        float records[kMaxSupportedVertexLights * kFFRegistersPerLightD3D9][4];
        int packed = 0, counts[4] = {}, before[4] = {};
        // Records are grouped by type so that each loop in the shader walks one unbroken run.
        // Lights given as point, spot, point are stored as spot, point, point: counts are 1, 0, 2,
        // 0 and the runs start at records 0, 1, 1 and 3.
        for (int type = kLightSpot; type <= kLightArea; ++type)
        {
            before[type] = packed;
            for (int i = 0; i < lightCount; ++i)
            {
                const GfxVertexLight& light = data.lights[i];
                if (light.type != type)
                    continue;
                float* r = records[packed * kFFRegistersPerLightD3D9];
                const float position[4] = {light.position[0], light.position[1], light.position[2], 1.0f};
                // Negated to point from the surface towards the light, as the dot products with
                // the normal and with the vector to the light need.
                const float direction[4] = {-light.spotDirection[0], -light.spotDirection[1], -light.spotDirection[2],
                                            0.0f};
                const float color[4] = {light.color[0], light.color[1], light.color[2], 1.0f};
                float spotScale = 0.0f, spotCosine = 0.0f;
                if (type == kLightSpot)
                {
                    const float angle = light.spotAngle / 360.0f * 2.0f * kFFPi;
                    // The shader computes (cosine - spotCosine) * spotScale, clamped to 0 to 1.
                    // For 90 degrees that is 0 at cos 45 = 0.707 and 1 at cos 22.5 = 0.924, with a
                    // scale of about 4.61. A zero angle would divide by zero, so its scale is 0
                    // and the spot gives no light.
                    spotCosine = std::cos(angle * 0.5f);
                    const float difference = std::cos(angle * 0.25f) - spotCosine;
                    spotScale = difference != 0.0f ? 1.0f / difference : 0.0f;
                }
                // The range is squared because the shader compares it with the squared distance.
                const float terms[4] = {spotScale, spotCosine, light.range * light.range, light.quadAtten};
                std::memcpy(r, position, sizeof(position));
                std::memcpy(r + 4, direction, sizeof(direction));
                std::memcpy(r + 8, color, sizeof(color));
                std::memcpy(r + 12, terms, sizeof(terms));
                ++packed;
                ++counts[type];
            }
        }
        // Each integer register takes four values, of which rep uses the first as its repeat
        // count: i0 for spots, i1 for directional and i2 for point lights.
        const int counters[16] = {counts[0], 0, 0, 0, counts[1], 0, 0, 0, counts[2], 0, 0, 0, counts[3], 0, 0, 0};
        device.SetVertexShaderConstantI(0, counters, 4);
        if (packed > 0)
            constants.SetValues(kFFLightRegisterD3D9, records[0], packed * kFFRegistersPerLightD3D9);
        // Counted in registers relative to c60, four per record: a run that starts at record 1
        // gets offset 4.
        const float offsets[4] = {4.0f * float(before[kLightSpot]), 4.0f * float(before[kLightDirectional]),
                                  4.0f * float(before[kLightPoint]), 0.0f};
        constants.SetValues(48, offsets, 1);
    }

    const int units = key.GetTexUnitCount() > 8 ? 8 : key.GetTexUnitCount();
    for (int unit = 0; unit < units; ++unit)
    {
        // Unit 2 writes c20 to c23, the registers LinkFragments names for that unit. Mode 0 copies
        // the coordinates without a matrix, so nothing is sent.
        if (key.GetTexMatrixMode(unit) != 0)
            constants.SetValues(12 + 4 * unit, transform.texMatrices[unit], 4);
        // The shader writes the finished coordinates of a unit to the output of the same number,
        // so the stage just reads its own set. Only the projective divide is left to the stage.
        device.SetTextureStageState(DWORD(unit), D3DTSS_TEXCOORDINDEX, DWORD(unit));
        device.SetTextureStageState(DWORD(unit), D3DTSS_TEXTURETRANSFORMFLAGS,
                                    (data.projectedUnits & (1u << unit)) ? DWORD(D3DTTFF_PROJECTED) : 0u);
    }
    if (units != applied.key.GetTexUnitCount())
        ResetD3D9TextureStagesFrom(device, units);
    applied.key = key;
}

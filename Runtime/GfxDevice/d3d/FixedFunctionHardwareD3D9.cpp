// The fixed-function state on Direct3D 9's fixed pipeline. Index: tables / defaults / per draw.
#include "Runtime/GfxDevice/d3d/FixedFunctionHardwareD3D9.h"
#include <cstring>
#include "Platform/D3D9/D3D9Interfaces.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kFixedFunctionHardwareSource[] = "Runtime/GfxDevice/d3d/FixedFunctionHardwareD3D9.cpp";
const float kPi = 3.14159265358979323846f;

// Engine light types (spot, directional, point, area); area lights have no Direct3D type.
const DWORD kD3D9LightTypes[4] = {D3DLIGHT_SPOT, D3DLIGHT_DIRECTIONAL, D3DLIGHT_POINT, 0};
// Indexed by the key's texture source. Direct3D generates no object-space position, so source 3
// takes the camera-space position like source 4, and ApplyFixedFunctionState puts the way back to
// object space into the texture matrix.
const DWORD kD3D9TexCoordIndex[7] = {0,
                                     1,
                                     D3DTSS_TCI_SPHEREMAP,
                                     D3DTSS_TCI_CAMERASPACEPOSITION,
                                     D3DTSS_TCI_CAMERASPACEPOSITION,
                                     D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR,
                                     D3DTSS_TCI_CAMERASPACENORMAL};
// Indexed by the key's texture matrix mode: 0 leaves the coordinates untransformed, 1 to 3 pass on
// two to four transformed components.
const DWORD kD3D9TextureTransformFlags[4] = {D3DTTFF_DISABLE, D3DTTFF_COUNT2, D3DTTFF_COUNT3, D3DTTFF_COUNT4};

// The engine's column-major matrices are Direct3D's row-major ones for row vectors.
D3DMATRIX ToD3DMatrix(const float matrix[16])
{
    D3DMATRIX result;
    std::memcpy(&result, matrix, sizeof(result));
    return result;
}

void SetTransformFrom(IDirect3DDevice9& device, D3DTRANSFORMSTATETYPE state, const float matrix[16])
{
    const D3DMATRIX value = ToD3DMatrix(matrix);
    device.SetTransform(state, &value);
}

int EffectiveColorMaterial(int mode) { return mode <= 2 ? mode : 0; }

D3DCOLORVALUE ColorValue(const float color[4]) { return {color[0], color[1], color[2], color[3]}; }

// The type indexes kD3D9LightTypes, so the caller has to check its range first. Area lights must
// not get here, since their table entry is no Direct3D light type.
D3DLIGHT9 ToD3DLight(const GfxVertexLight& light)
{
    D3DLIGHT9 result = {};
    result.Type = D3DLIGHTTYPE(kD3D9LightTypes[light.type]);
    result.Diffuse = result.Specular = ColorValue(light.color);
    result.Ambient = {0.0f, 0.0f, 0.0f, 0.0f};
    result.Position = {light.position[0], light.position[1], light.position[2]};
    result.Direction = {light.spotDirection[0], light.spotDirection[1], light.spotDirection[2]};
    result.Range = light.range;
    result.Falloff = 1.0f;
    // Direct3D divides by Attenuation0 + Attenuation1 * d + Attenuation2 * d * d. With a quadAtten
    // of 0.25, a light at distance 2 is therefore scaled by 1 / (1 + 1) = 0.5.
    result.Attenuation0 = 1.0f;
    result.Attenuation1 = 0.0f;
    result.Attenuation2 = light.quadAtten;
    // Degrees to radians for the full cone: 90 degrees gives a Phi of 1.571 and a Theta of 0.785,
    // so the light is at full strength in the inner half of the cone and fades towards its edge.
    const float angle = light.spotAngle / 360.0f * 2.0f * kPi;
    result.Theta = angle * 0.5f;
    result.Phi = angle;
    return result;
}
}  // namespace

void ResetD3D9TextureStagesFrom(IDirect3DDevice9& device, int first)
{
    // A negative first counts as 0, and a first of 8 or more changes nothing.
    for (int unit = first < 0 ? 0 : first; unit < 8; ++unit)
    {
        device.SetTextureStageState(DWORD(unit), D3DTSS_TEXCOORDINDEX, DWORD(unit));
        device.SetTextureStageState(DWORD(unit), D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    }
}

void SendD3D9Projection(IDirect3DDevice9& device, const float* deviceProjection)
{
    float projection[16];
    std::memcpy(projection, deviceProjection, sizeof(projection));
    // Elements 8 to 11 are the third column. The negation cancels the z flip of the view matrix
    // that ApplyDefaultFixedFunctionState sets, so the two must change together. It is done on a
    // copy, which leaves the caller's matrix as it was.
    for (int i = 8; i < 12; ++i)
        projection[i] = -projection[i];
    SetTransformFrom(device, D3DTS_PROJECTION, projection);
}

void ApplyDefaultFixedFunctionState(IDirect3DDevice9& device, const TransformState& transform,
                                    const float* deviceProjection, FixedFunctionDataD3D9& data)
{
    data.needsDefaultState = false;
    // World takes the whole model-view matrix, which leaves the view matrix only the z flip. Later
    // draws then need to send just the world matrix.
    SetTransformFrom(device, D3DTS_WORLD, transform.worldViewMatrix);
    const float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
    SetTransformFrom(device, D3DTS_VIEW, view);
    SendD3D9Projection(device, deviceProjection);
    device.SetRenderState(D3DRS_COLORVERTEX, FALSE);
    for (DWORD light = 0; light < 8; ++light)
        device.LightEnable(light, FALSE);
    device.SetRenderState(D3DRS_AMBIENT, 0);
    device.SetRenderState(D3DRS_LIGHTING, FALSE);
    device.SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    ResetD3D9TextureStagesFrom(device, 0);
}

void ApplyFixedFunctionState(IDirect3DDevice9& device, const TransformState& transform, const float* deviceProjection,
                             const FixedFunctionStateD3D9& key, FixedFunctionDataD3D9& data,
                             FixedFunctionAppliedD3D9& applied, bool programBound, bool perUnitCoordinates)
{
    if (data.needsDefaultState)
    {
        ApplyDefaultFixedFunctionState(device, transform, deviceProjection, data);
        // The defaults have just disabled the eight lights on the device. Without this the record
        // would still call some of them enabled, and the loop below would not switch them on
        // again.
        applied.enabledLights = 0;
    }
    if (!programBound)
        SetTransformFrom(device, D3DTS_WORLD, transform.worldViewMatrix);

    // Colour material. A mode outside 0-2 (shader data) counts as none, with one error when it
    // appears; the other steps still run, so no state of the previous draw is left behind.
    const int rawColorMaterial = key.GetColorMaterial();
    const int colorMaterial = EffectiveColorMaterial(rawColorMaterial);
    if (rawColorMaterial != colorMaterial && rawColorMaterial != applied.key.GetColorMaterial())
        DebugStringToFile("Unsupported color material mode; treated as no color material", 0,
                          kFixedFunctionHardwareSource, __LINE__, kError);
    // Compares the effective modes, not the raw ones: going from mode 0 to an unsupported mode 3
    // sends nothing.
    if (colorMaterial != EffectiveColorMaterial(applied.key.GetColorMaterial()))
    {
        if (colorMaterial == 0)
            device.SetRenderState(D3DRS_COLORVERTEX, FALSE);
        else
        {
            // Mode 2 takes ambient and diffuse from the vertex colour, mode 1 takes the emission
            // from it. Each source is set in both cases, so a switch between modes 1 and 2 leaves
            // nothing behind.
            const bool ambientDiffuse = colorMaterial == 2;
            device.SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, ambientDiffuse ? D3DMCS_COLOR1 : D3DMCS_MATERIAL);
            device.SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, ambientDiffuse ? D3DMCS_COLOR1 : D3DMCS_MATERIAL);
            device.SetRenderState(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_MATERIAL);
            device.SetRenderState(D3DRS_EMISSIVEMATERIALSOURCE, ambientDiffuse ? D3DMCS_MATERIAL : D3DMCS_COLOR1);
            device.SetRenderState(D3DRS_COLORVERTEX, TRUE);
        }
    }
    const bool lighting = key.GetBit(FixedFunctionStateD3D9::kLightingBit);
    if (!programBound && lighting)
        device.SetMaterial(&data.material);

    // Lights: area lights have no Direct3D type and are neither set nor enabled.
    const int count = data.lightCount < 0 ? 0 : (data.lightCount > 8 ? 8 : data.lightCount);
    for (int i = 0; i < 8; ++i)
    {
        const GfxVertexLight& light = data.lights[i];
        // The index is tested against the count first, so entries past the count are not used
        // whatever type they hold. The type test also keeps the table lookup in ToD3DLight in
        // range.
        const bool usable = i < count && light.type >= kLightSpot && light.type < kLightArea;
        if (usable)
        {
            const D3DLIGHT9 value = ToD3DLight(light);
            device.SetLight(DWORD(i), &value);
        }
        const UInt32 bit = 1u << i;
        const bool wasOn = (applied.enabledLights & bit) != 0;
        if (usable != wasOn)
        {
            device.LightEnable(DWORD(i), usable ? TRUE : FALSE);
            // The bit is known to differ from usable here, so flipping it makes the record match
            // the device.
            applied.enabledLights ^= bit;
        }
    }

    if (std::memcmp(data.ambient, applied.ambient, sizeof(data.ambient)) != 0)
    {
        // A D3DCOLOR holds alpha in its top byte, then red, green and blue, while the array is in
        // red, green, blue, alpha order; element 3 therefore goes first.
        const DWORD packed = (DWORD(NormalizedToByte(data.ambient[3])) << 24) |
                             (DWORD(NormalizedToByte(data.ambient[0])) << 16) |
                             (DWORD(NormalizedToByte(data.ambient[1])) << 8) | DWORD(NormalizedToByte(data.ambient[2]));
        device.SetRenderState(D3DRS_AMBIENT, packed);
        std::memcpy(applied.ambient, data.ambient, sizeof(applied.ambient));
    }
    if (lighting != applied.key.GetBit(FixedFunctionStateD3D9::kLightingBit))
        device.SetRenderState(D3DRS_LIGHTING, lighting ? TRUE : FALSE);
    const bool specular = key.GetBit(FixedFunctionStateD3D9::kSpecularBit);
    if (specular != applied.key.GetBit(FixedFunctionStateD3D9::kSpecularBit))
        device.SetRenderState(D3DRS_SPECULARENABLE, specular ? TRUE : FALSE);
    const bool normalize = key.GetBit(FixedFunctionStateD3D9::kNormalizeBit);
    if (normalize != applied.key.GetBit(FixedFunctionStateD3D9::kNormalizeBit))
        device.SetRenderState(D3DRS_NORMALIZENORMALS, normalize ? TRUE : FALSE);

    const int units = key.GetTexUnitCount() > 8 ? 8 : key.GetTexUnitCount();
    for (int unit = 0; unit < units; ++unit)
    {
        const int source = key.GetTexSource(unit);
        const int mode = key.GetTexMatrixMode(unit);
        const bool uvSet = source <= FixedFunctionStateD3D9::kSourceUV1;
        // A source beyond the table falls back to the unit's own coordinate set.
        DWORD index = source < 7 ? kD3D9TexCoordIndex[source] : DWORD(unit);
        // In immediate mode, unit 3 with source UV0 reads set 3, because each unit has its own set
        // there. Generated sources such as the sphere map keep their table entry unless a program
        // is bound.
        if (programBound || (perUnitCoordinates && uvSet))
            index = DWORD(unit);
        DWORD flags = 0;
        if (!programBound)
        {
            flags = kD3D9TextureTransformFlags[mode];
            // The projected flag makes Direct3D divide the coordinates by their last component
            // before sampling.
            if (data.projectedUnits & (1u << unit))
                flags |= D3DTTFF_PROJECTED;
        }
        device.SetTextureStageState(DWORD(unit), D3DTSS_TEXCOORDINDEX, index);
        device.SetTextureStageState(DWORD(unit), D3DTSS_TEXTURETRANSFORMFLAGS, flags);
        if (programBound)
            continue;
        const float* matrix = transform.texMatrices[unit];
        if (source == FixedFunctionStateD3D9::kSourceObject)
        {
            // Back from Direct3D's view space (z flipped) to object space first.
            float inverse[16], product[16];
            // The stage receives F * M * p, where M is the model-view matrix and F the z flip. The
            // matrix sent is thus the unit's own one times inverse(M) * F, and F on the right
            // negates the third column, elements 8 to 11.
            InvertMatrix4x4Full(transform.worldViewMatrix, inverse);
            for (int row = 0; row < 4; ++row)
                inverse[8 + row] = -inverse[8 + row];
            MultiplyGfxMatrices(matrix, inverse, product);
            SetTransformFrom(device, D3DTRANSFORMSTATETYPE(D3DTS_TEXTURE0 + unit), product);
        }
        else
            SetTransformFrom(device, D3DTRANSFORMSTATETYPE(D3DTS_TEXTURE0 + unit), matrix);
    }
    // Stages the previous draw used and this one does not would keep their generated coordinates
    // and transform flags. Going from three units to one resets stages 1 to 7.
    if (units != applied.key.GetTexUnitCount())
        ResetD3D9TextureStagesFrom(device, units);

    // A null vertex shader selects Direct3D's fixed pipeline.
    if (!programBound)
        device.SetVertexShader(nullptr);
    // Makes SetupFixedFunctionVertexShader bind its shader again when it next runs, even if it is
    // the one it bound last.
    applied.vertexShader = nullptr;
    // Recorded last, because the comparisons above need the key of the previous draw.
    applied.key = key;
}

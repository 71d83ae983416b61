// The Direct3D 9 device's fixed-function half: lighting, material, lights and ambient kept on the
// engine side (lights in eye space), texture matrices and coordinate sources written into the
// fixed-function key, and the reset of all of it.
#include <algorithm>
#include <cstring>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/FixedFunctionHardwareD3D9.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Runtime/Shaders/VBO.h"

namespace
{
// Multiplies by the upper 3x3 of a column-major matrix, where element (row, column) sits at row +
// 4 * column. The translation in elements 12 to 14 is left out, which is right for directions;
// SetLight adds it itself for points. out must not be the same array as v, because each row reads
// all three inputs after earlier rows have been written.
void RotateByView(const float* view, const float v[3], float out[3])
{
    for (int row = 0; row < 3; ++row)
        out[row] = view[row] * v[0] + view[4 + row] * v[1] + view[8 + row] * v[2];
}
}  // namespace

// Gives each slot a harmless default: a black directional light with zero range. lightCount is not
// touched here, so how many lights are in use is decided separately by DisableLights and
// ResetFixedFunctionState.
void D3D9GfxDevice::InitializeLights()
{
    for (GfxVertexLight& light : m_FixedFunction.lights)
    {
        const float position[4] = {0, 0, 0, 1}, direction[4] = {0, 0, 1, 1}, color[4] = {0, 0, 0, 1};
        std::memcpy(light.position, position, sizeof(position));
        std::memcpy(light.spotDirection, direction, sizeof(direction));
        std::memcpy(light.color, color, sizeof(color));
        light.range = light.quadAtten = light.spotAngle = 0.0f;
        light.type = kLightDirectional;
    }
}

void D3D9GfxDevice::SetFixedFunctionLighting(bool on, bool separateSpecular, int colorMaterial)
{
    // These calls just record bits in the key. The device sees them at the next draw, when
    // BeforeDrawCall hands the key to the fixed-function set-up.
    m_FixedFunctionKey.SetBit(FixedFunctionStateD3D9::kLightingBit, on);
    m_FixedFunctionKey.SetBit(FixedFunctionStateD3D9::kSpecularBit, separateSpecular);
    // The mask keeps three bits, so 0 to 7 pass unchanged and a value such as 9 is stored as 1.
    m_FixedFunctionKey.SetColorMaterial(colorMaterial & 7);
}

void D3D9GfxDevice::SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                                const float emissive[4], float shininess)
{
    D3DMATERIAL9& material = m_FixedFunction.material;
    material.Ambient = {ambient[0], ambient[1], ambient[2], ambient[3]};
    material.Diffuse = {diffuse[0], diffuse[1], diffuse[2], diffuse[3]};
    material.Specular = {specular[0], specular[1], specular[2], specular[3]};
    material.Emissive = {emissive[0], emissive[1], emissive[2], emissive[3]};
    // Shininess arrives as 0 to 1 and Direct3D takes an exponent, so 0.5 becomes 64. Clamping
    // comes before scaling: 1.5 gives 128 and a negative value gives 0.
    material.Power = std::min(1.0f, std::max(0.0f, shininess)) * 128.0f;
}

void D3D9GfxDevice::DisableLights(int startLight)
{
    // startLight doubles as the number of lights that stay on, limited to the size of the light
    // array. A negative value counts as 0.
    m_FixedFunction.lightCount = std::max(0, std::min(startLight, int(kMaxSupportedVertexLights)));
    const float black[4] = {0, 0, 0, 0};
    // Shaders see four built-in light slots, so a slot past the new count needs a black colour or
    // it would go on lighting. With startLight 2, slots 2 and 3 go black; with 4 or more the loop
    // does nothing. Position and attenuation keep their old values, which a black colour makes
    // irrelevant.
    for (int i = std::max(startLight, 0); i < 4; ++i)
        m_BuiltinParamValues.SetVectorParam(kShaderVecLightColor0 + i, black);
}

void D3D9GfxDevice::SetLight(int index, const GfxVertexLight& data)
{
    // The array has eight entries; the engine's light type indexes the device's tables.
    if (index < 0 || index >= kMaxSupportedVertexLights || data.type < kLightSpot || data.type > kLightArea)
        return;
    GfxVertexLight& light = m_FixedFunction.lights[index];
    light = data;
    // The light is converted with the view matrix current at this moment. A later view change does
    // not convert it again, so the view has to be set before the lights.
    const float* view = GetViewMatrix();
    float builtin[4];
    if (data.type == kLightDirectional)
    {
        // For a directional light, data.position carries the direction, so it is rotated without
        // translation and stored in spotDirection, while the stored position becomes zero.
        float rotated[3];
        RotateByView(view, data.position, rotated);
        light.position[0] = light.position[1] = light.position[2] = light.position[3] = 0.0f;
        light.spotDirection[0] = rotated[0], light.spotDirection[1] = rotated[1], light.spotDirection[2] = rotated[2];
        light.spotDirection[3] = 0.0f;
        // Shaders get the opposite vector, pointing towards the light, with w = 0 marking a
        // direction. A light shining along (0, 0, -1) in eye space is published as (0, 0, 1, 0).
        builtin[0] = -rotated[0], builtin[1] = -rotated[1], builtin[2] = -rotated[2], builtin[3] = 0.0f;
    }
    else
    {
        float rotated[3];
        RotateByView(view, data.position, rotated);
        for (int i = 0; i < 3; ++i)
            light.position[i] = rotated[i] + view[12 + i];
        // w = 1 marks a real position, in contrast to the w = 0 published for directional lights,
        // so a shader can tell both kinds apart from one vector.
        light.position[3] = 1.0f;
        RotateByView(view, data.spotDirection, rotated);
        light.spotDirection[0] = rotated[0], light.spotDirection[1] = rotated[1], light.spotDirection[2] = rotated[2];
        light.spotDirection[3] = 0.0f;
        std::memcpy(builtin, light.position, sizeof(builtin));
    }
    // The built-in parameters have slots for lights 0 to 3. Lights 4 and up are still stored above
    // for the fixed-function path, and writing them here would run into the parameters that
    // follow.
    if (index > 3)
        return;
    m_BuiltinParamValues.SetVectorParam(kShaderVecLightColor0 + index, data.color);
    m_BuiltinParamValues.SetVectorParam(kShaderVecLightPosition0 + index, builtin);
    m_BuiltinParamValues.SetVectorParam(kShaderVecLightAtten0 + index, -1.0f, 1.0f, data.quadAtten,
                                        data.range * data.range);
}

void D3D9GfxDevice::SetAmbient(const float ambient[4])
{
    // A bitwise comparison with the last stored colour makes a repeated call cost nothing.
    if (std::memcmp(ambient, m_FixedFunction.ambient, sizeof(m_FixedFunction.ambient)) == 0)
        return;
    for (int i = 0; i < 4; ++i)
    {
        m_FixedFunction.ambient[i] = ambient[i];
        // Both forms are kept: the raw colour, which also goes to shaders and may exceed 1, and a
        // copy limited to 0 to 1. An input of 1.5 is stored as 1.5 and as 1.0.
        m_FixedFunction.ambientClamped[i] = std::min(1.0f, std::max(0.0f, ambient[i]));
    }
    m_BuiltinParamValues.SetVectorParam(kShaderVecLightModelAmbient, ambient);
}

void D3D9GfxDevice::SetTextureTransform(int unit, int dim, int texGen, bool identity, const float matrix[16])
{
    if (unit < 0 || unit >= 8 || texGen < kTexGenDisabled || texGen > kTexGenCubeNormal)
        return;
    m_State.softwareVertexProcessingReasons &= ~2u;
    float* stored = m_Transform.texMatrices[unit];
    // The engine's copy is the one edited below, so texMatrices may differ from what the caller
    // passed. BeforeDrawCall uploads this edited copy to vertex programs that read texture
    // matrices.
    std::memcpy(stored, matrix, sizeof(m_Transform.texMatrices[unit]));
    const GraphicsCaps& caps = gGraphicsCaps;
    // Direct3D's fixed pipeline generates these in its own view space, whose z is flipped.
    if (!caps.d3d.emulateFixedFunction &&
        (texGen == kTexGenEyeLinear || texGen == kTexGenCubeReflect || texGen == kTexGenCubeNormal))
    {
        for (int i : {2, 6, 10, 14})
            stored[i] = -stored[i];
        // The sign changes mean that even an identity input is no longer identity. Without this
        // the unit would take mode 0 and the edited matrix would be ignored.
        identity = false;
    }
    int mode;
    bool projective = false;
    if (identity)
        mode = 0;
    else if (dim == kTexDim3D || dim == kTexDimCUBE)
        mode = 2;
    else
    {
        // Elements 3, 7, 11 and 15 form the bottom row. Anything but (0, 0, 0, 1) makes the
        // resulting w vary, so the coordinates need a divide.
        projective = stored[3] != 0.0f || stored[7] != 0.0f || stored[11] != 0.0f || stored[15] != 1.0f;
        const bool generated = texGen != kTexGenDisabled && texGen != kTexGenSphereMap &&
                               (caps.hasTexGenProjection || caps.hasCubeTextures);
        if (IsD3D9MixedVertexProcessing() && caps.needsSoftwareVPForProjectiveTexGen && projective && generated)
            m_State.softwareVertexProcessingReasons |= 2u;
        if (projective)
            mode = caps.d3d.noProjectedTextureTransforms || !caps.hasTexGenProjection ? 2 : 3;
        else if (generated)
            mode = 2;
        else
        {
            // A 2D transform reads (u, v, 1): the translation moves into the third column.
            for (int i = 0; i < 4; ++i)
                stored[8 + i] = stored[12 + i];
            mode = 1;
        }
    }
    m_FixedFunctionKey.SetTexMatrixMode(unit, mode);
    // The bit follows the matrix and not the mode: a projective unit that fell back to mode 2 is
    // still flagged. Identity, 3D and cube cases clear it, since projective stays false there.
    if (projective && mode != 0)
        m_FixedFunction.projectedUnits |= 1u << unit;
    else
        m_FixedFunction.projectedUnits &= ~(1u << unit);
    m_FixedFunctionKey.SetTexSource(unit, texGen == kTexGenDisabled ? 0 : texGen + 1);
    // Sphere-map coordinates the hardware cannot generate must come from software vertex
    // processing. A vertex shader makes its own coordinates, so the reason does not apply while
    // one is active.
    if (texGen == kTexGenSphereMap && !IsShaderActive(kShaderVertex) && IsD3D9MixedVertexProcessing() &&
        (caps.d3d.d3dcaps.VertexProcessingCaps & D3DVTXPCAPS_TEXGEN_SPHEREMAP) == 0)
        m_State.softwareVertexProcessingReasons |= 2u;
}

// Chooses between the two mesh UV sets for units that do not generate their coordinates, and
// records whether the mesh supplies vertex colours. It edits the key alone, so it has to run
// before the draw that uses these channels.
void D3D9GfxDevice::UpdateTexCoordSources(const ShaderChannelBindings& channels)
{
    if (IsShaderActive(kShaderVertex))
        return;
    const int units = std::min(gGraphicsCaps.maxTexUnits, 8);
    for (int unit = 0; unit < units; ++unit)
    {
        // A source above kSourceUV1 was put there by texture generation in SetTextureTransform and
        // must survive a change of mesh channels.
        if (m_FixedFunctionKey.GetTexSource(unit) > FixedFunctionStateD3D9::kSourceUV1)
            continue;
        // If the slot is fed by neither texture coordinate channel, the unit keeps its previous
        // source.
        const int channel = channels.GetSourceChannel(ShaderChannelBindings::kSlotFirstStageTexCoord + unit);
        if (channel == kShaderChannelTexCoord0)
            m_FixedFunctionKey.SetTexSource(unit, FixedFunctionStateD3D9::kSourceUV0);
        else if (channel == kShaderChannelTexCoord1)
            m_FixedFunctionKey.SetTexSource(unit, FixedFunctionStateD3D9::kSourceUV1);
    }
    m_FixedFunctionKey.SetBit(FixedFunctionStateD3D9::kVertexColorBit,
                              (channels.GetSourceMask() & (1u << kShaderChannelColor)) != 0);
}

// Grows the count so that it covers this unit: unit 2 makes it at least 3. It does not shrink the
// count; SetTextureCombinersThreadable does that when a shorter combiner is set.
void D3D9GfxDevice::RaiseFixedFunctionUnitCount(int unit)
{
    if (unit >= 0 && unit < 8 && m_FixedFunctionKey.GetTexUnitCount() < unit + 1)
        m_FixedFunctionKey.SetTexUnitCount(unit + 1);
}

void D3D9GfxDevice::ResetFixedFunctionState(IDirect3DDevice9* device)
{
    FixedFunctionDataD3D9& data = m_FixedFunction;
    data.material = D3DMATERIAL9();
    std::fill(std::begin(data.ambient), std::end(data.ambient), 0.0f);
    std::fill(std::begin(data.ambientClamped), std::end(data.ambientClamped), 0.0f);
    data.lightCount = 0;
    data.projectedUnits = 0;
    // -1 differs from the value 1 that BeforeDrawCall tests for, so no uniform-scale correction
    // happens until a mode is chosen.
    data.normalizationMode = -1;
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(m_Transform.worldMatrix, kIdentity, sizeof(kIdentity));
    std::memcpy(m_Transform.worldViewMatrix, kIdentity, sizeof(kIdentity));
    std::memcpy(m_Transform.projectionMatrixOriginal, kIdentity, sizeof(kIdentity));
    for (int matrix : {int(kShaderMatView), int(kShaderMatProj), int(kShaderMatViewProj)})
        std::memcpy(m_BuiltinParamValues.GetWritableMatrixParam(matrix), kIdentity, sizeof(kIdentity));
    // This assigns where the matrix setters use OR: every older flag is dropped and the combined
    // one is raised, so derived matrices are rebuilt from the identities above.
    m_Transform.dirtyFlags = TransformState::kWorldViewProjDirty;
    m_FixedFunctionKey.bits = 0;
    // The applied record has to be forgotten together with the key. Otherwise the next draw could
    // compare against state from before the reset and skip device calls it needs.
    m_FixedFunctionApplied.Reset();
    m_FixedFunctionApplied.enabledLights = 0;
    // Raised before the device test, so a reset without a device still leaves a note that the
    // defaults have to be sent.
    data.needsDefaultState = true;
    if (device != nullptr)
        ApplyDefaultFixedFunctionState(*device, m_Transform, GetDeviceProjectionMatrix(), data);
}

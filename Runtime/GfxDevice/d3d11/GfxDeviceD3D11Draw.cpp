// The Direct3D 11 device's state operations and per-draw set-up. Index: the fixed-function record's
// order / clears and the sRGB follow-up / matrices / lighting, material and fog / texture
// transforms and combiners / viewport and scissor / textures / programs / the per-draw set-up /
// vertex and index buffers.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include "Platform/D3D11/D3D11Shaders.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GpuProgramParamList.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ImmediateShapes.h"
#include "Runtime/GfxDevice/TextureCombinerStages.h"
#include "Runtime/GfxDevice/d3d11/D3D11Context.h"
#include "Runtime/GfxDevice/d3d11/D3D11VBO.h"
#include "Runtime/GfxDevice/d3d11/GfxDeviceD3D11.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"

namespace
{
// Marks a unit whose binding was dropped. It differs from 0, so a following SetTexture with id 0
// is still seen as a change and goes on to the binder.
const GfxTextureId kNoTexture = GfxTextureId(-1);
enum { kFogPatchSlot = 11, kFogPatchBytes = 32, kFixedFunctionUnits = 8 };

// The index of a built-in vector or matrix found once by name (-1 when the table lacks it).
struct BuiltinIndex
{
    // The index has three states: -2 before the first lookup, -1 when the name is absent, and
    // otherwise the position in the table. A missing name is therefore searched for only once. The
    // name pointer is kept as given, which suits the string literals used below.
    const char* name;
    bool matrix;
    int index = -2;
    int Get()
    {
        if (index == -2 && !(matrix ? FindBuiltinMatrixParam(name, &index) : FindBuiltinVectorParam(name, &index)))
            index = -1;
        return index;
    }
};
BuiltinIndex s_MaterialAmbient{"_glesFrontMaterial.ambient", false};
BuiltinIndex s_MaterialDiffuse{"_glesFrontMaterial.diffuse", false};
BuiltinIndex s_MaterialSpecular{"_glesFrontMaterial.specular", false};
BuiltinIndex s_MaterialEmission{"_glesFrontMaterial.emission", false};
BuiltinIndex s_FFColor{"_glesFFColor", false};
BuiltinIndex s_FogColor{"_glesFogColor", false};
BuiltinIndex s_FogParams{"_glesFogParams", false};
BuiltinIndex s_TextureEnvColor0{"_glesTextureEnvColor0", false};

// A built-in that the table lacks is passed over silently, so callers need no test of their own.
void SetBuiltinVector(BuiltinShaderParamValues& values, BuiltinIndex& index, const float v[4])
{
    if (index.Get() >= 0)
        values.SetVectorParam(index.Get(), v);
}

// v' = M x (x, y, z, w) for a column-major matrix.
void TransformByMatrix(const float m[16], const float v[3], float w, float out[3])
{
    // With w = 1 the translation in elements 12 to 14 is added, as positions need. With w = 0 it
    // drops out, as directions need. The fourth output component is not computed.
    for (int row = 0; row < 3; ++row)
        out[row] = m[row] * v[0] + m[4 + row] * v[1] + m[8 + row] * v[2] + m[12 + row] * w;
}

// The fog parameters' z and w: -1 / (end - start) and end / (end - start) for linear fog.
void FogParamsOf(const GfxFogParams& fog, float out[4])
{
    out[0] = fog.density * 1.2011224f;
    out[1] = fog.density * 1.442695f;
    out[2] = out[3] = 0.0f;
    if (fog.mode == kFogLinear)
    {
        // With start 10 and end 110 the inverse is 0.01, so z = -0.01 and w = 1.1. The sum z *
        // distance + w is then 1 at distance 10, 0.5 at 60 and 0 at 110. If start and end nearly
        // coincide, both stay 0 instead of dividing by a tiny number.
        const float d = fog.end - fog.start;
        const float inverse = std::fabs(d) > 0.0001f ? 1.0f / d : 0.0f;
        out[2] = -inverse;
        out[3] = fog.end * inverse;
    }
}

// The casts are unchecked, so the shader must have been created for the stage passed in. A null
// shader unbinds the stage, which DestroyGpuProgram and BeforeDrawCall rely on.
void SetStageShader(ID3D11DeviceContext* context, int stage, ID3D11DeviceChild* shader)
{
    switch (stage)
    {
    case kShaderVertex: context->VSSetShader(static_cast<ID3D11VertexShader*>(shader), nullptr, 0); break;
    case kShaderFragment: context->PSSetShader(static_cast<ID3D11PixelShader*>(shader), nullptr, 0); break;
    case kShaderGeometry: context->GSSetShader(static_cast<ID3D11GeometryShader*>(shader), nullptr, 0); break;
    case kShaderHull: context->HSSetShader(static_cast<ID3D11HullShader*>(shader), nullptr, 0); break;
    case kShaderDomain: context->DSSetShader(static_cast<ID3D11DomainShader*>(shader), nullptr, 0); break;
    default: break;
    }
}

void SetStageResourceNull(ID3D11DeviceContext* context, int stage, UINT unit)
{
    ID3D11ShaderResourceView* const none[1] = {nullptr};
    switch (stage)
    {
    case kShaderVertex: context->VSSetShaderResources(unit, 1, none); break;
    case kShaderFragment: context->PSSetShaderResources(unit, 1, none); break;
    case kShaderGeometry: context->GSSetShaderResources(unit, 1, none); break;
    case kShaderHull: context->HSSetShaderResources(unit, 1, none); break;
    case kShaderDomain: context->DSSetShaderResources(unit, 1, none); break;
    default: break;
    }
}
}  // namespace

// The fixed-function record's order -----------------------------------------------------------------

bool operator<(const D3D11FixedFunctionState& a, const D3D11FixedFunctionState& b)
{
    // Returns true once two fields differ and leaves the sign in out. The chained || then stops at
    // the first difference, so the fields are compared in the order written and later ones count
    // only on a tie.
    auto decide = [](auto x, auto y, int& out) {
        if (x == y)
            return false;
        out = x < y ? -1 : 1;
        return true;
    };
    int order = 0;
    if (decide(a.lighting, b.lighting, order) || decide(a.separateSpecular, b.separateSpecular, order) ||
        decide(a.lightCount, b.lightCount, order) || decide(a.stageCount, b.stageCount, order) ||
        decide(UInt32(a.texCoordSources >> 32), UInt32(b.texCoordSources >> 32), order) ||
        decide(UInt32(a.texCoordSources), UInt32(b.texCoordSources), order) ||
        decide(a.cubeMask, b.cubeMask, order) || decide(a.volumeMask, b.volumeMask, order) ||
        decide(a.projectedMask, b.projectedMask, order) || decide(a.alphaTest, b.alphaTest, order))
        return order < 0;
    // Only the combiners of active stages take part. Entries past stageCount may be left over from
    // earlier passes, and comparing them would make records that draw alike look different. The
    // counts are already equal here, so using the one from a is enough.
    const int stages = std::max(0, std::min<int>(a.stageCount, 16));
    for (int i = 0; i < stages; ++i)
        if (decide(a.colorCombiners[i], b.colorCombiners[i], order) ||
            decide(a.alphaCombiners[i], b.alphaCombiners[i], order))
            return order < 0;
    if (decide(a.noVertexColor, b.noVertexColor, order) || decide(a.colorMaterial, b.colorMaterial, order) ||
        decide(a.fogMode, b.fogMode, order))
        return order < 0;
    // Equal records must give false in both directions, or the operator would not be the strict
    // order that sorted containers need.
    return false;
}

// Clears and the sRGB follow-up ------------------------------------------------------------------------

void D3D11GfxDevice::ApplySRGBWrite()
{
    // The sRGB switch is applied late: changing it costs nothing until a clear or a draw needs it,
    // and toggling it back and forth in between rebinds nothing.
    if (m_SRGBWrite == m_AppliedSRGBWrite)
        return;
    m_AppliedSRGBWrite = m_SRGBWrite;
    RebindD3D11RenderTargets(*this, m_TextureStore);
}

void D3D11GfxDevice::Clear(UInt32 clearFlags, const float color[4], float depth, int stencil)
{
    // Must come before the bound views are fetched below, because rebinding the targets can change
    // which views are current.
    ApplySRGBWrite();
    if (m_Viewport[0] != 0 || m_Viewport[1] != 0 || m_Viewport[2] != m_TargetWidth || m_Viewport[3] != m_TargetHeight)
    {
        // Only part of the target: a quad covering the viewport.
        ClearWithQuad(clearFlags, color, depth);
        // The API's clear calls ignore the viewport and would wipe the whole target, so they are
        // used only when the viewport covers it exactly.
        return;
    }
    ID3D11DeviceContext* context = GetD3D11Context();
    if (context == nullptr)
        return;
    ID3D11RenderTargetView* colorView = nullptr;
    ID3D11DepthStencilView* depthView = nullptr;
    GetD3D11BoundTargetViews(colorView, depthView);
    if ((clearFlags & kGfxClearColor) != 0 && colorView != nullptr)
        context->ClearRenderTargetView(colorView, color);
    if ((clearFlags & (kGfxClearDepth | kGfxClearStencil)) != 0 && depthView != nullptr)
    {
        // Depth and stencil share one view and are cleared in a single call. Either can be asked
        // for alone, and the flags keep the other untouched.
        const UINT flags = ((clearFlags & kGfxClearDepth) != 0 ? D3D11_CLEAR_DEPTH : 0u) |
                           ((clearFlags & kGfxClearStencil) != 0 ? D3D11_CLEAR_STENCIL : 0u);
        context->ClearDepthStencilView(depthView, flags, depth, uint8_t(stencil));
    }
}

// Matrices -----------------------------------------------------------------------------------------------

void D3D11GfxDevice::SetWorldMatrix(const float matrix[16])
{
    // Only the copy and the mark are made here. The product with the view matrix waits for
    // UpdateWorldViewMatrix, so setting several matrices before a draw does not multiply each
    // time.
    std::memcpy(m_Transform.worldMatrix, matrix, sizeof(m_Transform.worldMatrix));
    m_Transform.dirtyFlags |= TransformState::kWorldDirty;
}

void D3D11GfxDevice::SetViewMatrix(const float matrix[16]) { m_Transform.SetViewMatrix(matrix, m_BuiltinParamValues); }

void D3D11GfxDevice::SetProjectionMatrix(const float matrix[16])
{
    // Two versions are kept: the matrix as given, and a device version in the built-in values,
    // adjusted for Direct3D and for the current flip. Shaders and GetDeviceProjectionMatrix use
    // the second.
    std::memcpy(m_Transform.projectionMatrixOriginal, matrix, sizeof(m_Transform.projectionMatrixOriginal));
    float* device = m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatProj);
    std::memcpy(device, matrix, sizeof(float) * 16);
    CalculateDeviceProjectionMatrix(device, m_UsesOpenGLTextureCoords, m_InvertProjection);
    m_Transform.dirtyFlags |= TransformState::kProjDirty;
}

void D3D11GfxDevice::SetInvertProjectionMatrix(bool enable)
{
    // The early return is required, not just a saving: the sign changes below undo themselves when
    // repeated, so a second call with the same value would turn the flip off again.
    if (enable == m_InvertProjection)
        return;
    m_InvertProjection = enable;
    // The device projection follows: its second row changes sign.
    float* device = m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatProj);
    device[5] = -device[5];
    device[13] = -device[13];
    m_Transform.dirtyFlags |= TransformState::kProjDirty;
    // Flipping the picture vertically reverses the winding of triangles on screen. The current
    // rasterizer state is therefore forgotten, and ApplyRasterizerState deals with it at the next
    // draw.
    m_APIRasterizerState = nullptr;
}

void D3D11GfxDevice::GetWorldViewMatrix(float outMatrix[16]) const
{
    // The world-view matrix is brought up to date on demand, so this const getter has to write to
    // the transform state. The cast permits that, and a caller gets the right matrix even between
    // draws.
    TransformState& transform = const_cast<TransformState&>(m_Transform);
    transform.UpdateWorldViewMatrix(m_BuiltinParamValues);
    std::memcpy(outMatrix, transform.worldViewMatrix, sizeof(transform.worldViewMatrix));
}

// Returns a pointer into the built-in values, not a copy, so what it points to follows later
// matrix changes.
const float* D3D11GfxDevice::GetViewMatrix() const { return m_BuiltinParamValues.GetMatrixParam(kShaderMatView); }

const float* D3D11GfxDevice::GetDeviceProjectionMatrix() const
{
    return m_BuiltinParamValues.GetMatrixParam(kShaderMatProj);
}

// Lighting, material and fog ------------------------------------------------------------------------

void D3D11GfxDevice::SetFixedFunctionLighting(bool on, bool separateSpecular, int colorMaterial)
{
    m_FixedFunctionState.lighting = on ? 1 : 0;
    // Separate specular counts only while lighting is on. Forcing it to 0 otherwise keeps unlit
    // records from differing in a setting that has no effect.
    m_FixedFunctionState.separateSpecular = on && separateSpecular ? 1 : 0;
    m_FixedFunctionState.colorMaterial = colorMaterial;
}

void D3D11GfxDevice::SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                                 const float emissive[4], float shininess)
{
    // Shininess is limited to 0 to 1 and stored as an exponent of 0 to 128 in the w of the
    // specular colour: 0.5 gives 64, and 2.0 gives 128. The fourth value of the specular input is
    // not used. Diffuse passes unchanged with its alpha, while ambient and emission get a w of 1.
    const float clamped = std::min(1.0f, std::max(0.0f, shininess));
    const float ambientValue[4] = {ambient[0], ambient[1], ambient[2], 1.0f};
    const float specularValue[4] = {specular[0], specular[1], specular[2], clamped * 128.0f};
    const float emissionValue[4] = {emissive[0], emissive[1], emissive[2], 1.0f};
    SetBuiltinVector(m_BuiltinParamValues, s_MaterialAmbient, ambientValue);
    SetBuiltinVector(m_BuiltinParamValues, s_MaterialDiffuse, diffuse);
    SetBuiltinVector(m_BuiltinParamValues, s_MaterialSpecular, specularValue);
    SetBuiltinVector(m_BuiltinParamValues, s_MaterialEmission, emissionValue);
}

void D3D11GfxDevice::SetColor(const float color[4]) { SetBuiltinVector(m_BuiltinParamValues, s_FFColor, color); }

// Sets the number of active lights and resets the rest. With a maximum of 8 and startLight 3,
// lights 0 to 2 stay and 3 to 7 turn black. SetLight does not change the count, so a caller has to
// set it here.
void D3D11GfxDevice::DisableLights(int startLight)
{
    const int maximum = std::min(gGraphicsCaps.maxLights, int(kMaxSupportedVertexLights));
    const int n = std::max(0, std::min(startLight, maximum));
    m_FixedFunctionState.lightCount = n;
    for (int light = n; light < maximum; ++light)
    {
        // A shader that loops over a fixed number of lights still reads these entries. Black makes
        // them add nothing, and the position keeps a usable direction instead of a zero vector.
        m_BuiltinParamValues.SetVectorParam(kShaderVecLightColor0 + light, 0.0f, 0.0f, 0.0f, 0.0f);
        m_BuiltinParamValues.SetVectorParam(kShaderVecLightPosition0 + light, 0.0f, 0.0f, 1.0f, 0.0f);
    }
}

void D3D11GfxDevice::SetLight(int light, const GfxVertexLight& data)
{
    if (light < 0 || light >= std::min(gGraphicsCaps.maxLights, int(kMaxSupportedVertexLights)))
        return;
    // Lights are stored in view space with the view matrix of this moment. The view must be set
    // before the lights, since this code does not transform them again later.
    const float* view = GetViewMatrix();
    float rotated[3];
    if (data.spotAngle > 0.0f)
    {
        // The direction is rotated without translation and negated, so the stored vector points
        // from the lit side back towards the light. A light without a spot angle gets a fixed
        // direction instead.
        TransformByMatrix(view, data.spotDirection, 0.0f, rotated);
        m_BuiltinParamValues.SetVectorParam(kShaderVecLightSpotDirection0 + light, -rotated[0], -rotated[1],
                                            -rotated[2], 0.0f);
    }
    else
        m_BuiltinParamValues.SetVectorParam(kShaderVecLightSpotDirection0 + light, 0.0f, 0.0f, 1.0f, 0.0f);
    if (data.type == kLightDirectional)
    {
        // For a directional light the position field holds a direction. It is negated to point
        // towards the light and stored with w = 0. Other lights store their transformed position
        // with w = 1, so a shader can tell the two apart by w.
        TransformByMatrix(view, data.position, 0.0f, rotated);
        m_BuiltinParamValues.SetVectorParam(kShaderVecLightPosition0 + light, -rotated[0], -rotated[1], -rotated[2],
                                            0.0f);
    }
    else
    {
        TransformByMatrix(view, data.position, 1.0f, rotated);
        m_BuiltinParamValues.SetVectorParam(kShaderVecLightPosition0 + light, rotated[0], rotated[1], rotated[2], 1.0f);
    }
    m_BuiltinParamValues.SetVectorParam(kShaderVecLightColor0 + light, data.color);
    // The values for a light without a cone. A cosine is at least -1, so (cosine - x) * y is never
    // negative and no direction is cut off.
    float x = -1.0f, y = 1.0f;
    if (data.spotAngle > 0.0f)
    {
        // The angle is the full cone in degrees. For 90 degrees, x is cos(45) = 0.7071 and the
        // cosine at a quarter of the angle is 0.9239, so y = 1 / 0.2168, about 4.61. The term
        // (cosine - x) * y then rises from 0 at the edge to 1 at half the cone's radius. The test
        // avoids dividing by zero for very small angles.
        const float a = data.spotAngle / 360.0f * 2.0f * 3.14159265358979f;
        x = std::cos(a / 2.0f);
        const float difference = std::cos(a / 4.0f) - x;
        y = difference != 0.0f ? 1.0f / difference : 1.0f;
    }
    m_BuiltinParamValues.SetVectorParam(kShaderVecLightAtten0 + light, x, y, data.quadAtten, data.range * data.range);
}

void D3D11GfxDevice::SetAmbient(const float ambient[4])
{
    m_BuiltinParamValues.SetVectorParam(kShaderVecLightModelAmbient, ambient);
}

void D3D11GfxDevice::DisableFog()
{
    // Colour, start and end are kept. The mode alone decides whether BeforeDrawCall writes fog
    // values and which shader variant is asked for.
    m_FogParams.mode = kFogDisabled;
    m_FogParams.density = 0.0f;
}

// Texture transforms and combiners -------------------------------------------------------------------

void D3D11GfxDevice::SetTextureTransform(int unit, int dim, int texGen, bool identity, const float matrix[16])
{
    if (unit < 0 || unit >= kFixedFunctionUnits)
        return;
    // Each unit owns four bits of texCoordSources. Values 0 to 7 name a texture coordinate set and
    // 8 to 15 a generated source, so texGen 1 on unit 2 stores 8 in bits 8 to 11. Without
    // generation the unit starts at set 0, which the channel methods may change later.
    const int shift = unit * 4;
    const UInt64 nibble = texGen != 0 ? UInt64(texGen + 7) & 0xF : 0;
    m_FixedFunctionState.texCoordSources =
        (m_FixedFunctionState.texCoordSources & ~(UInt64(0xF) << shift)) | (nibble << shift);
    float* destination = m_Transform.texMatrices[unit];
    if (identity || matrix == nullptr)
    {
        std::memset(destination, 0, sizeof(float) * 16);
        destination[0] = destination[5] = destination[10] = destination[15] = 1.0f;
    }
    else
        std::memcpy(destination, matrix, sizeof(float) * 16);
    // The bit is cleared first, so a unit that no longer needs projection loses it. Elements 3, 7,
    // 11 and 15 are the bottom row of the column-major matrix. If that row is anything but 0, 0,
    // 0, 1, the resulting w varies and the coordinates must be divided by it. Only 2D textures are
    // marked.
    m_FixedFunctionState.projectedMask &= ~(1u << unit);
    if (!identity && matrix != nullptr && dim == kTexDim2D &&
        (matrix[3] != 0.0f || matrix[7] != 0.0f || matrix[11] != 0.0f || matrix[15] != 1.0f))
        m_FixedFunctionState.projectedMask |= 1u << unit;
}

TextureCombinersHandle D3D11GfxDevice::CreateTextureCombiners(int count, const Prismel::TexStage* stages,
                                                              const Prismel::PropertyValueSheet*, bool, bool)
{
    // The emulation's buffers hold eight stages: a pass with more is not supported.
    if (count > gGraphicsCaps.maxTexUnits || count > kFixedFunctionUnits || count < 0)
        return TextureCombinersHandle();
    D3D11TextureCombiners* object = VORNA_NEW(D3D11TextureCombiners, kMemGfxDevice)();
    // Only the pointer to the stages is stored, so the array has to outlive the combiners.
    // SetTextureCombiners reads it again on every use.
    object->stages = stages;
    object->stageCount = count;
    return TextureCombinersHandle(object);
}

void D3D11GfxDevice::DeleteTextureCombiners(TextureCombinersHandle& textureCombiners)
{
    D3D11TextureCombiners* object = static_cast<D3D11TextureCombiners*>(textureCombiners.object);
    if (object != nullptr)
        VORNA_DELETE(object, kMemGfxDevice);
    // The caller's handle is emptied in any case, so deleting the same handle twice does nothing
    // the second time.
    textureCombiners = TextureCombinersHandle();
}

void D3D11GfxDevice::SetTextureCombiners(TextureCombinersHandle combiners, const Prismel::PropertyValueSheet* props)
{
    const D3D11TextureCombiners* object = static_cast<const D3D11TextureCombiners*>(combiners.object);
    if (object == nullptr)
        return;
    const int n = std::max(0, std::min(object->stageCount, gGraphicsCaps.maxTexUnits));
    // At most 16 units: the records and colours fit the stack.
    Prismel::TexEnvData records[kTextureUnits];
    float colors[kTextureUnits][4] = {};
    const int prepared = std::min(n, int(kTextureUnits));
    if (object->stages != nullptr)
        PrepareTextureCombinerStages(object->stages, prepared, props, records, colors);
    // Property values are resolved into plain records first. The second step then needs no
    // property sheet and can be called with records prepared earlier.
    SetTextureCombinersThreadable(combiners, records, &colors[0][0]);
}

void D3D11GfxDevice::SetTextureCombinersThreadable(TextureCombinersHandle combiners, const void* texEnvData,
                                                   const float* texColors)
{
    const D3D11TextureCombiners* object = static_cast<const D3D11TextureCombiners*>(combiners.object);
    if (object == nullptr)
        return;
    const int n = std::max(0, std::min({object->stageCount, gGraphicsCaps.maxTexUnits, int(kTextureUnits)}));
    // Sets the exact stage count and so can lower it. SetTexture only raises it, when a texture
    // goes to a fragment unit past the current count.
    m_FixedFunctionState.stageCount = n;
    const Prismel::TexEnvData* records = static_cast<const Prismel::TexEnvData*>(texEnvData);
    for (int i = 0; i < n; ++i)
    {
        Prismel::ApplyTexEnvData(i, i, records[i]);
        // The environment colours are consecutive built-ins, so unit i is found by adding i to the
        // index of the first. Only eight exist for the emulation, hence the extra limit.
        if (s_TextureEnvColor0.Get() >= 0 && i < kFixedFunctionUnits)
            m_BuiltinParamValues.SetVectorParam(s_TextureEnvColor0.Get() + i, texColors + 4 * i);
        if (object->stages != nullptr)
        {
            m_FixedFunctionState.colorCombiners[i] = object->stages[i].colorCombiner;
            m_FixedFunctionState.alphaCombiners[i] = object->stages[i].alphaCombiner;
        }
    }
    // Keeps the bits of the active units: three stages give 0x7. Old bits of higher units would
    // otherwise make equal set-ups look like different records. The first branch avoids a shift by
    // 32, which C++ leaves undefined.
    const UInt32 kept = n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1u;
    m_FixedFunctionState.cubeMask &= kept;
    m_FixedFunctionState.volumeMask &= kept;
    m_FixedFunctionState.projectedMask &= kept;
}

void D3D11GfxDevice::UpdateFixedFunctionChannels(const ShaderChannelBindings& channels)
{
    // The coordinate sources matter only to the emulated vertex stage. With a real vertex program
    // just the vertex colour flag below is updated.
    if (m_Programs[kShaderVertex] == nullptr)
    {
        const int units = std::min(gGraphicsCaps.maxTexCoords, int(kFixedFunctionUnits));
        for (int unit = 0; unit < units; ++unit)
        {
            const int shift = unit * 4;
            const UInt64 nibble = (m_FixedFunctionState.texCoordSources >> shift) & 0xF;
            // Values of 8 and above are generated coordinates set by SetTextureTransform. They do
            // not come from the mesh, so the channel bindings must not overwrite them.
            if (nibble > 7)
                continue;
            const int channel = channels.GetSourceChannel(ShaderChannelBindings::kSlotFirstStageTexCoord + unit);
            // A channel other than the two coordinate sets leaves the present source as it is. For
            // example, a unit set to 0 but bound to the second set becomes 1.
            UInt64 source = nibble;
            if (channel == kShaderChannelTexCoord0)
                source = 0;
            else if (channel == kShaderChannelTexCoord1)
                source = 1;
            m_FixedFunctionState.texCoordSources =
                (m_FixedFunctionState.texCoordSources & ~(UInt64(0xF) << shift)) | (source << shift);
        }
    }
    m_FixedFunctionState.noVertexColor = (channels.GetTargetMask() & (1u << kShaderChannelColor)) == 0 ? 1 : 0;
}

void D3D11GfxDevice::SetImmediateChannels(bool hasColor)
{
    // Set before the early return, since the flag is kept up to date with a vertex program as
    // well.
    m_FixedFunctionState.noVertexColor = hasColor ? 0 : 1;
    if (m_Programs[kShaderVertex] != nullptr)
        return;
    const int units = std::min(gGraphicsCaps.maxTexCoords, int(kFixedFunctionUnits));
    for (int unit = 0; unit < units; ++unit)
    {
        const int shift = unit * 4;
        if (((m_FixedFunctionState.texCoordSources >> shift) & 0x8) != 0)
            continue;
        // Immediate geometry supplies one coordinate set per unit, so unit 3 reads set 3. Bit 0x8
        // marks a generated source, and those units were skipped above.
        m_FixedFunctionState.texCoordSources =
            (m_FixedFunctionState.texCoordSources & ~(UInt64(0xF) << shift)) | (UInt64(unit) << shift);
    }
}

// Viewport and scissor ---------------------------------------------------------------------------------

void D3D11GfxDevice::SetViewport(int x, int y, int width, int height)
{
    // The rectangle is recorded even without a context. Clear compares it with the target size to
    // choose between a full clear and a quad.
    m_Viewport[0] = x;
    m_Viewport[1] = y;
    m_Viewport[2] = width;
    m_Viewport[3] = height;
    if (ID3D11DeviceContext* context = GetD3D11Context())
    {
        const D3D11_VIEWPORT viewport = {float(x), float(y), float(width), float(height), 0.0f, 1.0f};
        context->RSSetViewports(1, &viewport);
    }
}

void D3D11GfxDevice::GetViewport(int outValues[4]) const { std::memcpy(outValues, m_Viewport, sizeof(m_Viewport)); }

void D3D11GfxDevice::SetScissorRect(int x, int y, int width, int height)
{
    if (!m_ScissorEnabled)
    {
        m_ScissorEnabled = true;
        // The scissor test is switched by the rasterizer state, not by the rectangle. Only a
        // change of the switch drops that state, while moving the rectangle does not.
        m_APIRasterizerState = nullptr;
    }
    m_ScissorRect[0] = x;
    m_ScissorRect[1] = y;
    m_ScissorRect[2] = width;
    m_ScissorRect[3] = height;
    if (ID3D11DeviceContext* context = GetD3D11Context())
    {
        // The API wants edges rather than a size: x = 10 with width 100 gives left 10 and right
        // 110. The record above keeps the size, which GetScissorRect returns.
        const D3D11_RECT rect = {LONG(x), LONG(y), LONG(x + width), LONG(y + height)};
        context->RSSetScissorRects(1, &rect);
    }
}

void D3D11GfxDevice::DisableScissor()
{
    if (!m_ScissorEnabled)
        return;
    // The rectangle itself stays recorded and set, as it has no effect while the test is off.
    m_ScissorEnabled = false;
    m_APIRasterizerState = nullptr;
}

void D3D11GfxDevice::GetScissorRect(int outValues[4]) const
{
    std::memcpy(outValues, m_ScissorRect, sizeof(m_ScissorRect));
}

// Textures -----------------------------------------------------------------------------------------------

void D3D11GfxDevice::SetTexture(ShaderType shaderType, int unit, int samplerUnit, GfxTextureId texture, int dim,
                                float bias)
{
    const int stage = int(shaderType);
    // A negative samplerUnit is valid and means that no sampler is set. A negative texture unit is
    // refused.
    if (stage <= kShaderNone || stage >= kShaderTypeCount || unit < 0 || unit >= kTextureUnits ||
        samplerUnit >= kTextureUnits)
        return;
    // A repeated call is dropped only if both the texture and the sampler record match. Without a
    // sampler unit there is no sampler record to compare, so such a call goes on to the binder
    // each time.
    if (m_BoundTextures[stage][unit] == texture && samplerUnit >= 0 && m_SamplerTextures[stage][samplerUnit] == texture)
        return;
    if (m_TextureBinder == nullptr || !m_TextureBinder->SetTexture(shaderType, unit, samplerUnit, texture, bias))
        return;
    m_Stats.AddUsedTexture(texture);
    // The records change only after the binder has succeeded. Recording a failed bind would make
    // the next attempt look redundant and be skipped.
    m_BoundTextures[stage][unit] = texture;
    if (samplerUnit >= 0)
        m_SamplerTextures[stage][samplerUnit] = texture;
    if (stage == kShaderFragment && unit < kFixedFunctionUnits)
    {
        // The fixed-function emulation learns here which units are in use and what kind of texture
        // each holds. Both kind bits are cleared first, so a unit that changes from cube to 2D
        // ends with neither set.
        m_FixedFunctionState.stageCount = std::max(m_FixedFunctionState.stageCount, unit + 1);
        const UInt32 bit = 1u << unit;
        m_FixedFunctionState.cubeMask &= ~bit;
        m_FixedFunctionState.volumeMask &= ~bit;
        if (dim == kTexDimCUBE)
            m_FixedFunctionState.cubeMask |= bit;
        else if (dim == kTexDim3D)
            m_FixedFunctionState.volumeMask |= bit;
    }
}

// Drops each record of the texture, so a new texture that reuses the id is not mistaken for one
// already bound. The records are cleared even without a context. For samplers only the record
// goes, and the API sampler stays set.
void D3D11GfxDevice::UnbindTextureEverywhere(GfxTextureId texture)
{
    ID3D11DeviceContext* context = GetD3D11Context();
    for (int stage = kShaderVertex; stage < kShaderTypeCount; ++stage)
        for (int unit = 0; unit < kTextureUnits; ++unit)
        {
            if (m_BoundTextures[stage][unit] == texture)
            {
                if (context != nullptr)
                    SetStageResourceNull(context, stage, UINT(unit));
                m_BoundTextures[stage][unit] = kNoTexture;
            }
            if (m_SamplerTextures[stage][unit] == texture)
                m_SamplerTextures[stage][unit] = kNoTexture;
        }
}

// Programs -----------------------------------------------------------------------------------------------

void D3D11GfxDevice::SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount],
                                          const GpuProgramParamList* const params[kShaderTypeCount],
                                          UInt8* const paramsBuffer[kShaderTypeCount])
{
    // The entry for no stage is kept null, so loops that start at 0 find nothing there.
    m_Programs[kShaderNone] = nullptr;
    m_ProgramParams[kShaderNone] = nullptr;
    for (int stage = kShaderVertex; stage < kShaderTypeCount; ++stage)
    {
        m_Programs[stage] = programs[stage];
        // Lists are kept by pointer until the draws that use them, so they have to stay alive that
        // long. A stage without a program gets no list, whatever the caller passed.
        m_ProgramParams[stage] = programs[stage] != nullptr ? params[stage] : nullptr;
    }
    // Programs take effect only as a pair. If the vertex or fragment program is missing,
    // BeforeDrawCall uses the fixed-function path, so no parameters are applied here.
    if (m_Programs[kShaderVertex] == nullptr || m_Programs[kShaderFragment] == nullptr)
        return;
    for (int stage = kShaderVertex; stage < kShaderTypeCount; ++stage)
        if (m_Programs[stage] != nullptr && params[stage] != nullptr)
            m_Programs[stage]->ApplyGpuProgram(*params[stage], paramsBuffer[stage]);
}

// Takes ownership and deletes the program after removing each reference to it from the device. If
// a vertex or fragment program goes this way, later draws use the fixed-function path until a new
// pair is set.
void D3D11GfxDevice::DestroyGpuProgram(GpuProgram* program)
{
    if (program == nullptr)
        return;
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
        if (m_Programs[stage] == program)
        {
            m_Programs[stage] = nullptr;
            m_ProgramParams[stage] = nullptr;
        }
    // Which of the bound API shaders are the program's is not known here: all are let go.
    ID3D11DeviceContext* context = GetD3D11Context();
    for (int stage = kShaderVertex; stage < kShaderTypeCount; ++stage)
        if (m_BoundShaders[stage] != nullptr)
        {
            if (context != nullptr)
                SetStageShader(context, stage, nullptr);
            // Keeps the record equal to the API state. The next BeforeDrawCall then sees a
            // difference for each stage it needs and sets the shader again.
            m_BoundShaders[stage] = nullptr;
        }
    VORNA_DELETE(program, kMemShader);
}

bool D3D11GfxDevice::IsShaderActive(ShaderType type) const
{
    return int(type) > kShaderNone && int(type) < kShaderTypeCount && m_Programs[type] != nullptr;
}

// The per-draw set-up --------------------------------------------------------------------------------------

void D3D11GfxDevice::ChooseProgramShaders(ID3D11DeviceChild* shaders[kShaderTypeCount])
{
    const bool hasDomain = m_Programs[kShaderDomain] != nullptr;
    for (int stage = kShaderVertex; stage < kShaderTypeCount; ++stage)
    {
        GpuProgram* program = m_Programs[stage];
        // Stages without a program keep the null entry prepared by the caller, and BeforeDrawCall
        // then unbinds them.
        if (program == nullptr)
            continue;
        // Points the stage at its own built-in table. Without a list it stays on the empty table
        // set by BeforeDrawCall, so the pointer is valid either way.
        if (m_ProgramParams[stage] != nullptr)
            m_BuiltinParamIndices[stage] = &m_ProgramParams[stage]->GetBuiltinParams();
        bool fellBack = false;
        // The fog mode is read again for every stage. Once a stage has fallen back, those after it
        // are asked for with fog off.
        shaders[stage] = static_cast<D3D11StageProgram*>(program)->GetForFog(m_FogParams.mode, hasDomain, fellBack);
        // No variant for the fog mode: fog stays off until it is enabled again.
        if (fellBack)
            m_FogParams.mode = kFogDisabled;
    }
    if (m_FogParams.mode > kFogDisabled)
    {
        // Tested after the loop, so a fallback also skips this buffer. The colour fills bytes 0 to
        // 15 and the parameters bytes 16 to 31, which together make the 32 bytes of
        // kFogPatchBytes.
        const int index = m_ConstantBuffers.FindAndBind(FastPropertyName("VornaFogPatchCB").index, kShaderFragment,
                                                        kFogPatchSlot, kFogPatchBytes);
        float params[4];
        FogParamsOf(m_FogParams, params);
        m_ConstantBuffers.SetByIndex(index, 0, m_FogParams.color, 16);
        m_ConstantBuffers.SetByIndex(index, 16, params, 16);
    }
}

void D3D11GfxDevice::WritePerObjectMatrices()
{
    const float* worldView = m_Transform.worldViewMatrix;
    const float* world = m_Transform.worldMatrix;
    // A matrix is computed only if at least one stage declares it, because the inverses and
    // products below run for every draw.
    auto used = [this](int matrix) {
        for (int stage = kShaderVertex; stage < kShaderTypeCount; ++stage)
            if (m_BuiltinParamIndices[stage]->mat[matrix].gpuIndex >= 0)
                return true;
        return false;
    };
    // A built-in's buffer is one of its program's constant buffers, by position in the list.
    auto bufferName = [this](int stage, int cbIndex) {
        const GpuProgramParamList* list = m_ProgramParams[stage];
        // With neither list nor program the draw is on the fixed-function path, where the vertex
        // stage alone has a buffer for built-ins. BeforeDrawCall resets that name to -1 before
        // choosing a path. The range test also yields -1 for a position outside the list.
        if (list == nullptr && m_Programs[stage] == nullptr)
            return stage == kShaderVertex ? m_FixedFunctionVertexBuffer : -1;
        if (list == nullptr || cbIndex < 0 || size_t(cbIndex) >= list->GetConstantBuffers().size())
            return -1;
        return list->GetConstantBuffers()[size_t(cbIndex)].nameID;
    };
    auto write = [this, &bufferName](int matrix, const float value[16]) {
        for (int stage = kShaderVertex; stage < kShaderTypeCount; ++stage)
        {
            const BuiltinShaderParamIndices::MatrixParamData& entry = m_BuiltinParamIndices[stage]->mat[matrix];
            // The same matrix may sit at another offset and in another buffer for each stage, so
            // it is written once per stage that uses it. The 64 bytes are 16 floats.
            if (entry.gpuIndex >= 0)
                m_ConstantBuffers.SetByName(bufferName(stage, entry.cbIndex), entry.gpuIndex, value, 64);
        }
    };
    float product[16], scratch[16];
    if (used(kShaderInstanceMatMVP))
    {
        MultiplyGfxMatrices(GetDeviceProjectionMatrix(), worldView, product);
        write(kShaderInstanceMatMVP, product);
    }
    if (used(kShaderInstanceMatMV))
        write(kShaderInstanceMatMV, worldView);
    if (used(kShaderInstanceMatTransMV))
    {
        TransposeMatrix4x4(worldView, product);
        write(kShaderInstanceMatTransMV, product);
    }
    if (used(kShaderInstanceMatInvTransMV))
    {
        InvertMatrix4x4Full(worldView, scratch);
        // Cancels a uniform object scale. With a scale of 2 the inverse carries a factor of 1/2,
        // and the length of the world matrix's first column is 2, so their product is 1 and
        // normals keep their length. This runs before the transpose, which moves the translation
        // into the bottom row.
        ScaleMatrixUpper3x3(scratch, std::sqrt(world[0] * world[0] + world[1] * world[1] + world[2] * world[2]));
        TransposeMatrix4x4(scratch, product);
        write(kShaderInstanceMatInvTransMV, product);
    }
    if (used(kShaderInstanceMatM))
        write(kShaderInstanceMatM, world);
    if (used(kShaderInstanceMatInvM))
    {
        // Works on a copy, because the world matrix still serves later uses and must not pick up
        // the scale.
        std::memcpy(scratch, world, sizeof(scratch));
        ScaleMatrixUpper3x3(scratch, m_BuiltinParamValues.GetInstanceVectorParam()[3]);
        InvertAffineMatrix4x4(scratch, product);
        write(kShaderInstanceMatInvM, product);
    }
    const float* scale = m_BuiltinParamValues.GetInstanceVectorParam();
    for (int stage = kShaderVertex; stage < kShaderTypeCount; ++stage)
    {
        const BuiltinShaderParamIndices::VectorParamData& entry = m_BuiltinParamIndices[stage]->vec[kShaderInstanceVecScale];
        // Copies only as many components as the shader declares: a three-component vector takes 12
        // bytes, so the value stored after it is not overwritten.
        if (entry.gpuIndex >= 0)
            m_ConstantBuffers.SetByName(bufferName(stage, entry.cbIndex), entry.gpuIndex, scale,
                                        4 * std::min<int>(entry.dim, 4));
    }
    // Texture matrices go to the vertex stage alone, since that is where the coordinates are
    // transformed.
    const BuiltinShaderParamIndices& vertex = *m_BuiltinParamIndices[kShaderVertex];
    for (int unit = 0; unit < kFixedFunctionUnits; ++unit)
    {
        const BuiltinShaderParamIndices::MatrixParamData& entry = vertex.mat[kShaderInstanceMatTexture0 + unit];
        if (entry.gpuIndex >= 0)
            m_ConstantBuffers.SetByName(bufferName(kShaderVertex, entry.cbIndex), entry.gpuIndex,
                                        m_Transform.texMatrices[unit], 64);
    }
}

// Overrides shader values with the per-draw property block. Each property is looked up by name in
// every stage, and stages that lack it are passed over.
void D3D11GfxDevice::WriteMaterialProperties()
{
    const float* values = m_MaterialProperties.GetBufferBegin();
    const size_t valueCount = m_MaterialProperties.GetBufferSize();
    for (const MaterialPropertyBlock::Property* property = m_MaterialProperties.GetPropertiesBegin();
         property != m_MaterialProperties.GetPropertiesEnd(); ++property)
    {
        // More than one row means a 4x4 matrix and exactly one row a vector. Entries with any
        // other row count carry no values to write here.
        const bool isMatrix = property->rows > 1;
        if (!isMatrix && property->rows != 1)
            continue;
        const size_t offset = size_t(std::max<SInt32>(property->offset, 0));
        // Limits the read to the block's own values. With 20 values and a matrix at offset 12, 8
        // floats are copied and the other 8 stay zero.
        const size_t available = offset < valueCount ? valueCount - offset : 0;
        float value[16] = {};
        const size_t wanted = isMatrix ? 16 : std::min<size_t>(property->cols, 4);
        if (available > 0)
            std::copy(values + offset, values + offset + std::min(wanted, available), value);
        // A vector of fewer than four values carries its first value only.
        if (!isMatrix && property->cols != 4)
            value[1] = value[2] = value[3] = 0.0f;
        for (int stage = kShaderVertex; stage < kShaderTypeCount; ++stage)
        {
            GpuProgramParamList* list = const_cast<GpuProgramParamList*>(m_ProgramParams[stage]);
            if (list == nullptr || m_Programs[stage] == nullptr)
                continue;
            int cbIndex = -1;
            const GpuProgramParamList::ValueParameter* param = list->FindParam(property->name.index, &cbIndex);
            if (param == nullptr || cbIndex < 0 || size_t(cbIndex) >= list->GetConstantBuffers().size())
                continue;
            const GpuProgramParamList::ConstantBuffer& buffer = list->GetConstantBuffers()[size_t(cbIndex)];
            // Done per stage, because the same buffer can have a different slot in each one. The
            // returned index must be used for the write that follows.
            const int index = m_ConstantBuffers.FindAndBind(buffer.nameID, stage, buffer.bindSlot, buffer.size);
            m_ConstantBuffers.SetByIndex(index, param->index, value,
                                         isMatrix ? 64 : 4 * std::min<int>(param->colCount, 4));
        }
    }
    // The block serves one draw. Without this the next object would be drawn with the same
    // overrides.
    m_MaterialProperties.Clear();
}

// Brings all pending state to the API before a draw. The order matters: the world-view matrix and
// fog values come before the shader choice, the shader choice decides which built-in tables apply,
// and the constant writes use those tables. The argument is ignored.
void D3D11GfxDevice::BeforeDrawCall(bool)
{
    ApplySRGBWrite();
    ApplyDepthStencilState();
    ApplyRasterizerState();
    m_Transform.UpdateWorldViewMatrix(m_BuiltinParamValues);
    if (m_FogParams.mode != kFogDisabled)
    {
        float params[4];
        FogParamsOf(m_FogParams, params);
        SetBuiltinVector(m_BuiltinParamValues, s_FogColor, m_FogParams.color);
        SetBuiltinVector(m_BuiltinParamValues, s_FogParams, params);
    }
    // Every stage starts on the empty table, so one left out of this draw does not use the table
    // of an earlier program, which may be gone.
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
        m_BuiltinParamIndices[stage] = &m_NullParamIndices;
    ID3D11DeviceChild* shaders[kShaderTypeCount] = {};
    // Reset together with the tables, so a name from an earlier fixed-function draw cannot reach
    // this one.
    m_FixedFunctionVertexBuffer = -1;
    if (m_Programs[kShaderVertex] != nullptr && m_Programs[kShaderFragment] != nullptr)
        ChooseProgramShaders(shaders);
    else
        ApplyFixedFunctionPath(shaders);
    if (ID3D11DeviceContext* context = GetD3D11Context())
        for (int stage = kShaderVertex; stage < kShaderTypeCount; ++stage)
            if (shaders[stage] != m_BoundShaders[stage])
            {
                // Only stages whose shader changed reach the API. A null entry counts as a change
                // too, so a hull or geometry shader from the previous draw is removed.
                SetStageShader(context, stage, shaders[stage]);
                m_BoundShaders[stage] = shaders[stage];
            }
    WritePerObjectMatrices();
    WriteMaterialProperties();
    // Has to come last: the writes above go through m_ConstantBuffers, and this call passes the
    // collected values on for the draw.
    m_ConstantBuffers.UpdateAndBind();
}

// Vertex and index buffers -----------------------------------------------------------------------------------

VBO* D3D11GfxDevice::CreateVBO()
{
    VBO* vbo = VORNA_NEW(D3D11VBO, kMemVertexData)(*this);
    // Registration lets the device keep track of the buffers that it has handed out.
    RegisterVBO(vbo);
    return vbo;
}

DynamicVBO& D3D11GfxDevice::GetDynamicVBO()
{
    // Created at the first request and then shared by all callers, so a device that never draws
    // dynamic geometry does not allocate it.
    if (m_DynamicVBO == nullptr)
        m_DynamicVBO = VORNA_NEW(DynamicD3D11VBO, kMemGfxDevice)(*this, DynamicD3D11VBO::kInitialVertexBytes,
                                                                 DynamicD3D11VBO::kInitialIndexBytes);
    return *m_DynamicVBO;
}

/*
 * Holds the state of one shader pass and sends it to the graphics device. ApplyPass sets fog,
 * programs, fixed-function state and blending in turn, then returns the channel bindings for the
 * draw; a grab pass publishes a screen texture instead. IsSupported creates the texture combiners
 * and GetRequiredChannels completes the pass's own bindings, and ApplyPass uses both, so they
 * belong before it. One published fog mode, shared by all passes, fills in for those that set
 * none.
 */
#include "Runtime/Shaders/Pass.h"
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderTextureServices.h"
#include "Runtime/Shaders/GrabTextures.h"
#include "Runtime/Shaders/ProgramVariants.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/LogAssert.h"

// Sections: light modes and the published fog mode / lifetime and programs / applying /
// support / channel bindings / light-mode tags.
namespace Prismel
{
namespace
{
// A name's position is its light mode value: FindLightMode returns the index and GetLightModeName
// reads by it, so the order must match the kLightMode constants.
const char* const kLightModeNames[kLightModeCount] = {
    "ALWAYS", "VERTEX", "VERTEXLM", "VERTEXLMRGBM", "FORWARDBASE",
    "FORWARDADD", "PREPASSBASE", "PREPASSFINAL", "SHADOWCASTER", "SHADOWCOLLECTOR",
};

int s_CurrentFogMode = 0;

bool UsesColorFactor(UInt32 src, UInt32 dst)
{
    // These factors multiply a colour by itself or by its complement: source colour as the source
    // factor gives source times source. Source colour as the destination factor is an ordinary
    // product and does not count.
    return src == kBlendSrcColor || src == kBlendOneMinusSrcColor || dst == kBlendDstColor ||
           dst == kBlendOneMinusDstColor;
}

bool IsSubtract(UInt32 op) { return op == kBlendOpSub || op == kBlendOpRevSub; }
bool IsMinMax(UInt32 op) { return op == kBlendOpMin || op == kBlendOpMax; }
}

const char* GetLightModeName(int mode)
{
    return mode >= 0 && mode < kLightModeCount ? kLightModeNames[mode] : "";
}

int FindLightMode(const char* name)
{
    if (name == nullptr)
        return -1;
    for (int mode = 0; mode < kLightModeCount; ++mode)
        if (TagTextEquals(name, kLightModeNames[mode]))
            return mode;
    return -1;
}

void SetCurrentFogMode(int mode) { s_CurrentFogMode = mode; }
int GetCurrentFogMode() { return s_CurrentFogMode; }

// ---------------------------------------------------------------- lifetime and programs

Pass::Pass(Kind kind)
    : m_BlendState(nullptr), m_DepthState(nullptr), m_RasterState(nullptr), m_AlphaRef(0.0f), m_Shininess(0.0f),
      m_Lighting(false), m_AlphaToMask(false), m_Color(0, 0, 0, 1), m_Diffuse(0, 0, 0, 1), m_Ambient(0, 0, 0, 1),
      m_Specular(0, 0, 0, 1), m_Emission(0, 0, 0, 1), m_SeparateSpecular(false), m_FogStart(0.0f), m_FogEnd(1.0f),
      m_FogDensity(1.0f), m_FogColor(0, 0, 0, 0), m_FogMode(-1), m_ColorMaterial(0), m_Programs{},
      m_ProgramUnsupported(false), m_ExtraChannels(0), m_Kind(kind), m_RefCount(1), m_LightModeAndOptions(0)
{
}

Pass::~Pass()
{
    ReleaseDeviceResources();
}

void Pass::Release()
{
    if (--m_RefCount != 0)
        return;
    this->~Pass();
    free_alloc_internal(this, kMemShader);
}

void Pass::SetProgram(int stage, ProgramVariants* variants)
{
    if (variants == nullptr || stage <= kShaderNone || stage >= kProgramSlotCount)
        return;
    if (variants->HasUnsupportedVariant() || !variants->WasVariantAdded())
    {
        m_ProgramUnsupported = true;
        return;
    }
    // Retained before the old one is released, since both may be the same object and releasing
    // first could drop its last reference.
    variants->Retain();
    if (m_Programs[stage] != nullptr)
        m_Programs[stage]->Release();
    m_Programs[stage] = variants;
    variants->UpdateShadowVariantFlag();
}

ProgramVariants* Pass::GetProgram(int stage) const
{
    return stage >= 0 && stage < kProgramSlotCount ? m_Programs[stage] : nullptr;
}

bool Pass::HasShadowVariants() const
{
    for (int stage = 0; stage < kProgramSlotCount; ++stage)
        if (m_Programs[stage] != nullptr && m_Programs[stage]->HasShadowVariants())
            return true;
    return false;
}

void Pass::ReleaseDeviceResources()
{
    for (int stage = 0; stage < kProgramSlotCount; ++stage)
    {
        if (m_Programs[stage] != nullptr)
            m_Programs[stage]->Release();
        // Clearing the slot keeps a second run, such as the destructor's after an explicit call,
        // from releasing the same reference twice.
        m_Programs[stage] = nullptr;
    }
    if (m_TextureCombiners.IsValid())
        GetGfxDevice().DeleteTextureCombiners(m_TextureCombiners);
}

int Pass::GetTag(int tagNameID) const
{
    ShaderTagMap::const_iterator it = m_Tags.find(tagNameID);
    return it != m_Tags.end() ? it->second : -1;
}

// ---------------------------------------------------------------- applying

const ShaderChannelBindings* Pass::ApplyPass(const PropertyValueSheet* sheet)
{
    if (m_Kind == kKindPassReference)
        return nullptr;
    if (m_Kind == kKindGrab)
    {
        ApplyGrabPass();
        return nullptr;
    }
    GfxDevice& device = GetGfxDevice();
    // A mode of -1 defers to the one published through SetCurrentFogMode; any other value
    // overrides it.
    const int fogMode = m_FogMode == -1 ? s_CurrentFogMode : m_FogMode;
    if (fogMode != kFogDisabled)
        device.EnableFogFromProperties(fogMode, m_FogStart, m_FogEnd, m_FogDensity, m_FogColor, sheet);
    else
        device.DisableFog();

    ProgramVariant* chosen[kProgramSlotCount];
    for (int stage = 0; stage < kProgramSlotCount; ++stage)
        chosen[stage] = m_Programs[stage] != nullptr ? m_Programs[stage]->Select() : nullptr;
    device.SetShaders(chosen, sheet);
    ProgramVariant* vertex = chosen[kShaderVertex];

    device.SetFixedFunctionLighting(m_Lighting, m_SeparateSpecular, m_ColorMaterial);
    if (m_Lighting || vertex != nullptr)
        device.SetMaterialFromProperties(m_Ambient, m_Diffuse, m_Specular, m_Emission, m_Shininess, sheet);
    device.SetColorFromProperty(m_Color, sheet);
    device.SetBlendStateWithProperty(m_BlendState, m_AlphaRef, sheet);
    device.SetDepthState(m_DepthState);
    device.SetRasterState(m_RasterState);
    // Combiners are the fixed-function counterpart of a fragment program. The question comes after
    // SetShaders because it concerns the shaders now active.
    if (!device.IsShaderActive(kShaderFragment))
        device.SetTextureCombiners(m_TextureCombiners, sheet);
    // With a vertex program the selected variant's bindings count, so they may differ from one
    // variant to another; otherwise the pass's own serve. The pointer refers into the variant or
    // this pass and is valid no longer than its owner.
    return vertex != nullptr ? &vertex->GetChannels() : &m_Channels;
}

void Pass::ApplyGrabPass()
{
    const RenderTextureServices& services = GetRenderTextureServices();
    float pixelRect[4];
    float projection[16];
    if (services.getCurrentCameraView == nullptr || !services.getCurrentCameraView(pixelRect, projection))
        return;
    float width = 0.0f, height = 0.0f;
    bool hdr = false;
    if (services.getCurrentCamera != nullptr)
        services.getCurrentCamera(&width, &height, &hdr);

    RenderTexture* texture = AcquireGrabTexture(m_GrabTextureName.index, pixelRect, hdr);
    if (texture == nullptr)
        return;
    static const FastPropertyName kDefaultGrabTextureName("_GrabTexture");
    const FastPropertyName name = m_GrabTextureName.IsValid() ? m_GrabTextureName : kDefaultGrabTextureName;
    texture->SetFilterMode(1);
    texture->SetGlobalProperty(name);
    PropertyValueSheet* global = GetGlobalProperties();
    TexEnv* env = global != nullptr ? global->GetTexEnv(name) : nullptr;
    if (env == nullptr)
        return;

    // Clip space to texture space, times the camera's projection (column-major).
    GfxDevice& device = GetGfxDevice();
    // Scale and offset of 0.5 map -1..1 to 0..1: x = -1 gives 0 and x = 1 gives 1. With s = -0.5
    // the vertical axis is turned over, so y = 1 gives 0 and y = -1 gives 1. The offsets sit in
    // the w column, so the mapping still holds after the divide by w.
    const float s = device.GetInvertProjectionMatrix() || device.RendersIntoTexturesWithoutFlip() ? 0.5f : -0.5f;
    const float clipToTexture[4][4] = {
        { 0.5f, 0.0f, 0.0f, 0.5f }, { 0.0f, s, 0.0f, 0.5f }, { 0.0f, 0.0f, 0.5f, 0.5f }, { 0.0f, 0.0f, 0.0f, 1.0f },
    };
    float matrix[16];
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += clipToTexture[row][k] * projection[column * 4 + k];
            matrix[column * 4 + row] = sum;
        }
    // Eye-linear generation feeds eye-space positions to the matrix, which is why the product
    // starts from the projection alone, without a view matrix.
    env->SetTexGen(kTexGenEyeLinear);
    env->SetMatrix(matrix);
}

// ---------------------------------------------------------------- support

bool Pass::IsBlendingSupported() const
{
    if (m_BlendState == nullptr)
        return true;
    const GfxBlendState& blend = m_BlendState->sourceState;
    // The tests form one chain, so a state failing several of them logs the first failure alone.
    // Alpha counts as separate as soon as one of its factors or its operation differs from the
    // colour's.
    const char* failure = nullptr;
    if (!gGraphicsCaps.hasBlendSquare && UsesColorFactor(blend.srcBlend, blend.dstBlend))
        failure = "GPU do not have basic blending capabilities";
    else if (!gGraphicsCaps.hasSeparateAlphaBlend &&
             (blend.srcBlendAlpha != blend.srcBlend || blend.dstBlendAlpha != blend.dstBlend ||
              blend.blendOpAlpha != blend.blendOp))
        failure = "GPU do not support separate alpha blending";
    else if (!gGraphicsCaps.hasBlendSub && (IsSubtract(blend.blendOp) || IsSubtract(blend.blendOpAlpha)))
        failure = "GPU do not support subtract blending";
    else if (!gGraphicsCaps.hasBlendMinMax && (IsMinMax(blend.blendOp) || IsMinMax(blend.blendOpAlpha)))
        failure = "GPU do not support min/max blending";
    if (failure == nullptr)
        return true;
    LogPrintf("Shader is not supported: %s\n", failure);
    return false;
}

bool Pass::IsSupported(const PropertyValueSheet* sheet)
{
    if (m_Kind == kKindGrab)
        return RenderTexture::IsAvailable() && gGraphicsCaps.npotRT > 0;
    if (m_Kind == kKindPassReference)
        return false;
    // Without a fixed-function pipeline nothing can stand in for a missing stage, so both programs
    // are required.
    if (!gGraphicsCaps.hasFixedFunction &&
        (m_Programs[kShaderVertex] == nullptr || m_Programs[kShaderFragment] == nullptr))
        return false;
    if (m_ProgramUnsupported)
        return false;
    if (!IsBlendingSupported())
        return false;
    // Created at the first check that gets this far, from the sheet given then, and kept for
    // ApplyPass. A failed creation is tried again at the next call.
    if (!m_TextureCombiners.IsValid())
    {
        // Slot 2 is the one ComputeFixedFunctionChannels fills for m_ColorMaterial. Testing
        // m_ColorMaterial as well gives the same answer whether or not those bindings have been
        // computed yet.
        const bool vertexColorOrLighting = m_Lighting || m_Programs[kShaderVertex] != nullptr ||
                                           m_Channels.GetSourceChannel(2) != -1 || m_ColorMaterial != 0;
        m_TextureCombiners = GetGfxDevice().CreateTextureCombiners(
            int(m_TexStages.size()), m_TexStages.empty() ? nullptr : m_TexStages.data(), sheet, vertexColorOrLighting,
            m_SeparateSpecular);
        if (!m_TextureCombiners.IsValid())
            return false;
    }
    return true;
}

// ---------------------------------------------------------------- channel bindings

void Pass::BindTexGenChannels(int stage, int texGen)
{
    switch (texGen)
    {
    case kTexGenObject:
        break;
    case kTexGenSphereMap:
    case kTexGenCubeReflect:
    case kTexGenCubeNormal:
        m_Channels.Bind(1, 3);
        break;
    default:
        // Eye linear, none, and any other value (no environment included) read texture coordinate 0.
        // A stage past the last slot binds nothing (Bind refuses slots beyond 28).
        if (stage >= 0 && stage < ShaderChannelBindings::kSlotCount - ShaderChannelBindings::kSlotFirstStageTexCoord)
            m_Channels.Bind(3, ShaderChannelBindings::kSlotFirstStageTexCoord + stage);
        break;
    }
}

void Pass::ComputeFixedFunctionChannels(const PropertyValueSheet* sheet)
{
    // Bind takes the source channel first and the target slot second. This unconditional binding
    // also makes the target mask non-zero, so GetRequiredChannels does not derive the bindings
    // again.
    m_Channels.Bind(0, 1);
    if (m_Lighting)
        m_Channels.Bind(1, 3);
    if (m_ColorMaterial != 0)
        m_Channels.Bind(2, 2);
    for (size_t i = 0; i < m_TexStages.size(); ++i)
    {
        int dimension = -1, texGen = -1;
        GetTexturePropertyInfo(sheet, m_TexStages[i].texture.texName, dimension, texGen);
        BindTexGenChannels(int(i), texGen);
    }
    ProgramVariants* fragment = m_Programs[kShaderFragment];
    // A fragment program on its own still relies on the fixed-function vertex stage for texture
    // coordinates, so its textures need slots as well.
    if (fragment == nullptr || m_Programs[kShaderVertex] != nullptr)
        return;
    // Slots are gathered over every variant, because Select may later pick a different one and the
    // bindings are not rebuilt for that choice.
    for (int v = 0; v < fragment->GetVariantCount(); ++v)
    {
        const GpuProgramParamList::Array<GpuProgramParamList::TextureParameter>& textures =
            fragment->GetVariant(v)->GetParamsForFogMode(0)->GetTextureParams();
        for (size_t t = 0; t < textures.size(); ++t)
        {
            int dimension = -1, texGen = -1;
            GetTexturePropertyInfo(sheet, textures[t].nameID, dimension, texGen);
            BindTexGenChannels(textures[t].index, texGen);
        }
    }
}

UInt32 Pass::GetRequiredChannels(const PropertyValueSheet* sheet)
{
    // The slot for all texture coordinates is a shorthand that does not outlast this call: a
    // vertex program drops it, and fixed function spreads it over the texture stages.
    if (m_Channels.GetTargetMask() == 0)
        ComputeFixedFunctionChannels(sheet);
    else if (m_Programs[kShaderVertex] != nullptr)
        m_Channels.Unbind(ShaderChannelBindings::kSlotAllTexCoords);
    else
    {
        const int allTexCoords = m_Channels.GetSourceChannel(ShaderChannelBindings::kSlotAllTexCoords);
        if (allTexCoords != -1)
        {
            for (size_t i = 0; i < m_TexStages.size(); ++i)
            {
                int dimension = -1, texGen = -1;
                GetTexturePropertyInfo(sheet, m_TexStages[i].texture.texName, dimension, texGen);
                // With source channel 3 on the shared slot and stages 0 and 1 both having a
                // dimension and no texture generation, both stage slots read channel 3. A stage
                // whose dimension stays -1, or that generates its coordinates, keeps the binding
                // it had.
                if (dimension != -1 && texGen == kTexGenDisabled &&
                    i < size_t(ShaderChannelBindings::kSlotCount - ShaderChannelBindings::kSlotFirstStageTexCoord))
                    m_Channels.Bind(allTexCoords, ShaderChannelBindings::kSlotFirstStageTexCoord + int(i));
            }
            // Unbound after the loop, so a repeated call finds -1 and skips the spreading; the
            // stage bindings then stay as the first sheet decided them.
            m_Channels.Unbind(ShaderChannelBindings::kSlotAllTexCoords);
        }
        m_Channels.Bind(0, 1);
    }
    return m_ExtraChannels | m_Channels.GetSourceMask();
}

// ---------------------------------------------------------------- light-mode tags

int Pass::ParseLightModeTags()
{
    const int lightModeTag = TagNameToID("LIGHTMODE");
    const int requireOptionsTag = TagNameToID("REQUIREOPTIONS");
    // Without a LIGHTMODE tag the pass is classed by its lighting. A tag with an unknown name
    // falls back to kLightModeAlways instead, even when the pass is lit.
    int lightMode = m_Lighting ? kLightModeVertex : kLightModeAlways;
    const int lightModeValue = GetTag(lightModeTag);
    if (lightModeValue != -1)
    {
        const char* text = TagIDToText(lightModeValue);
        lightMode = FindLightMode(text);
        if (lightMode < 0)
        {
            ErrorString(EngineString("Invalid lightMode: ") + text);
            lightMode = kLightModeAlways;
        }
    }
    int options = 0;
    const int optionsValue = GetTag(requireOptionsTag);
    if (optionsValue != -1)
    {
        EngineString upper(TagIDToText(optionsValue));
        // Raising ASCII letters to upper case makes the match ignore case, and the substring
        // search lets the option stand among others in one value.
        for (size_t i = 0; i < upper.size(); ++i)
            if (upper[i] >= 'a' && upper[i] <= 'z')
                upper[i] = char(upper[i] - 'a' + 'A');
        if (upper.find("SOFTVEGETATION") != EngineString::npos)
            options |= kPassOptionSoftVegetation;
    }
    // The mode goes above bit 15 and the options below it, so option flags must stay under
    // 0x10000. FORWARDBASE, index 4, without options is stored as 0x40000.
    m_LightModeAndOptions = (lightMode << 16) | options;
    return lightMode;
}
}

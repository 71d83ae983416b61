/*
 * Keeps a list of reference-counted passes and derives from it what the renderer asks of a
 * subshader. Validate prunes the list for the device, while UpdateRenderPaths and
 * ComputeRequiredChannels summarise the list as it stands, so they must run again after passes are
 * added or removed. The pass count is kept apart from the list's length, because unsupported
 * shadow passes remain listed without being counted.
 */
#include "Runtime/Shaders/SubShader.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace Prismel
{
int GetPassLightModeTag(const Pass& pass)
{
    // The tag's value is itself an interned id, so it is turned back into text before the light
    // mode is looked up.
    const int value = pass.GetTag(TagNameToID("LIGHTMODE"));
    return value != -1 ? FindLightMode(TagIDToText(value)) : -1;
}

namespace
{
bool IsShadowLightMode(int lightMode)
{
    return lightMode == kLightModeShadowCaster || lightMode == kLightModeShadowCollector;
}
}

SubShader::SubShader()
    : m_PassCount(0), m_RequiredChannels(0), m_ReferencedProperties(kMemShader), m_LOD(0), m_RenderPaths(0),
      m_HasForwardAdd(false), m_ForwardAddShadows(false), m_ShadowPassesOnly(false), m_CastsShadows(true),
      m_ShadowCasterPass(nullptr), m_ShadowCollectorPass(nullptr)
{
}

SubShader::SubShader(const SubShader& other)
    : m_Passes(other.m_Passes), m_PassCount(other.m_PassCount), m_Tags(other.m_Tags),
      m_RequiredChannels(other.m_RequiredChannels), m_ReferencedProperties(kMemShader), m_LOD(other.m_LOD),
      m_RenderPaths(0), m_HasForwardAdd(false), m_ForwardAddShadows(false), m_ShadowPassesOnly(false),
      m_CastsShadows(other.m_CastsShadows), m_ShadowCasterPass(nullptr), m_ShadowCollectorPass(nullptr)
{
    // The pass pointers were copied, so each needs a reference of its own to balance the Release
    // in the destructor.
    for (size_t i = 0; i < m_Passes.size(); ++i)
        m_Passes[i]->Retain();
}

SubShader::~SubShader()
{
    for (size_t i = 0; i < m_Passes.size(); ++i)
        m_Passes[i]->Release();
}

void SubShader::AddPass(Pass* pass)
{
    if (pass == nullptr)
        return;
    m_Passes.push_back(pass);
    ++m_PassCount;
}

void SubShader::InsertSharedPassInFront(Pass* pass)
{
    if (pass == nullptr)
        return;
    // Unlike AddPass, this leaves the caller's reference with the caller and takes a new one.
    pass->Retain();
    m_Passes.insert(m_Passes.begin(), pass);
    ++m_PassCount;
}

int SubShader::GetTag(int tagNameID) const
{
    ShaderTagMap::const_iterator it = m_Tags.find(tagNameID);
    return it != m_Tags.end() ? it->second : -1;
}

bool SubShader::Validate(const PropertyValueSheet* sheet)
{
    bool removedWithoutFixedFunction = false;
    // The index advances only past passes that stay; after an erase the next pass has moved into
    // position i.
    for (size_t i = 0; i < m_Passes.size();)
    {
        Pass* pass = m_Passes[i];
        if (pass->IsSupported(sheet))
        {
            ++i;
            continue;
        }
        const int lightMode = GetPassLightModeTag(*pass);
        if (IsShadowLightMode(lightMode))
        {
            // With three passes, one of them an unsupported shadow caster, the count becomes 2
            // while the list still holds 3.
            --m_PassCount;
            ++i;
            continue;
        }
        // With fixed function a single unsupported ordinary pass rejects the subshader at once;
        // passes removed earlier in the loop stay removed.
        if (gGraphicsCaps.hasFixedFunction && lightMode != kLightModeVertexLMRGBM)
            return false;
        removedWithoutFixedFunction = removedWithoutFixedFunction || !gGraphicsCaps.hasFixedFunction;
        pass->Release();
        m_Passes.erase(m_Passes.begin() + std::ptrdiff_t(i));
        --m_PassCount;
    }
    if (!removedWithoutFixedFunction)
        return true;
    if (m_Passes.empty())
        return false;
    // Once a pass was removed for want of fixed function, one remaining pass that is not a shadow
    // pass is enough to reject the subshader.
    for (size_t i = 0; i < m_Passes.size(); ++i)
        if (!IsShadowLightMode(GetPassLightModeTag(*m_Passes[i])))
            return false;
    m_ShadowPassesOnly = true;
    return true;
}

void SubShader::UpdateRenderPaths()
{
    m_RenderPaths = 0;
    m_HasForwardAdd = false;
    m_ForwardAddShadows = false;
    bool hasAlwaysPass = false;
    for (size_t i = 0; i < m_Passes.size(); ++i)
    {
        Pass* pass = m_Passes[i];
        switch (pass->ParseLightModeTags())
        {
        case kLightModeAlways: hasAlwaysPass = true; break;
        case kLightModeVertex: m_RenderPaths |= kRenderPathMaskVertexLit; break;
        case kLightModeForwardBase: m_RenderPaths |= kRenderPathMaskForward; break;
        case kLightModeVertexLM:
        case kLightModeVertexLMRGBM: m_RenderPaths |= kRenderPathMaskVertexLitLightmaps; break;
        case kLightModeForwardAdd:
            m_HasForwardAdd = true;
            m_ForwardAddShadows = m_ForwardAddShadows || pass->HasShadowVariants();
            break;
        case kLightModePrePassBase:
        case kLightModePrePassFinal: m_RenderPaths |= kRenderPathMaskPrePass; break;
        default: break;
        }
    }
    // "Always" passes count only when no other pass gave a path: alone they yield 1 | 4 = 5, but
    // beside a ForwardBase pass the mask stays 4. A ForwardAdd pass sets no path bit, so it does
    // not prevent this fallback.
    if (m_RenderPaths == 0 && hasAlwaysPass)
        m_RenderPaths = kRenderPathMaskVertexLit | kRenderPathMaskForward;
    // These two pointers hold no reference of their own; they rely on the pass list to keep the
    // passes alive.
    m_ShadowCasterPass = FindPassWithLightMode(kLightModeShadowCaster);
    m_ShadowCollectorPass = FindPassWithLightMode(kLightModeShadowCollector);
    const int noShadows = GetTag(TagNameToID("ForceNoShadowCasting"));
    if (noShadows != -1 && TagTextEquals(TagIDToText(noShadows), "true"))
        m_CastsShadows = false;
}

Pass* SubShader::FindPassWithLightMode(int lightMode) const
{
    const int lightModeTag = TagNameToID("LIGHTMODE");
    const char* name = GetLightModeName(lightMode);
    for (int i = 0; i < m_PassCount && i < int(m_Passes.size()); ++i)
    {
        const int value = m_Passes[size_t(i)]->GetTag(lightModeTag);
        if (value != -1 && TagTextEquals(TagIDToText(value), name))
            return m_Passes[size_t(i)];
    }
    return nullptr;
}

void SubShader::ComputeRequiredChannels(const PropertyValueSheet* sheet)
{
    // All listed passes contribute, including shadow passes beyond the pass count.
    m_RequiredChannels = 0;
    for (size_t i = 0; i < m_Passes.size(); ++i)
        m_RequiredChannels |= m_Passes[i]->GetRequiredChannels(sheet);
}

void SubShader::ReleaseDeviceResources()
{
    for (size_t i = 0; i < m_Passes.size(); ++i)
        m_Passes[i]->ReleaseDeviceResources();
}
}

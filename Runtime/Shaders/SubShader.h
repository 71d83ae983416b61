#pragma once
// Prismel::SubShader: one alternative implementation of a shader, an ordered list of shared
// passes with its tags, LOD and the render paths its passes serve. Validation drops what the
// device cannot run. Main thread only.
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Pass.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace Prismel
{
class PropertyValueSheet;

// Render-path bits of a subshader.
enum RenderPathMask
{
    kRenderPathMaskVertexLit = 1,
    kRenderPathMaskVertexLitLightmaps = 2,
    kRenderPathMaskForward = 4,
    kRenderPathMaskPrePass = 8,
};

class SubShader
{
public:
    // No passes, LOD 0, casts shadows.
    SubShader();
    // The fallback copy: shares (retains) the passes and copies pass count, tags, required channels,
    // LOD and casts-shadows; the referenced properties start empty and the render-path state
    // cleared until UpdateRenderPaths.
    SubShader(const SubShader& other);
    SubShader& operator=(const SubShader&) = delete;
    // Releases the passes.
    ~SubShader();

    // Takes over the caller's reference; the pass count grows by one.
    void AddPass(Pass* pass);
    // Puts a pass shared with another subshader (it gains a reference) in front; the pass count grows by one.
    void InsertSharedPassInFront(Pass* pass);
    // The passes the renderer iterates (unsupported shadow passes stay listed beyond it).
    int GetPassCount() const { return m_PassCount; }
    int GetListedPassCount() const { return int(m_Passes.size()); }
    Pass* GetPass(int index) const { return m_Passes[size_t(index)]; }

    ShaderTagMap& GetTags() { return m_Tags; }
    const ShaderTagMap& GetTags() const { return m_Tags; }
    // The tag-value id of a tag-name id, or -1.
    int GetTag(int tagNameID) const;
    dynamic_array<FastPropertyName>& GetReferencedProperties() { return m_ReferencedProperties; }
    void SetLOD(int lod) { m_LOD = lod; }
    int GetLOD() const { return m_LOD; }

    // Keeps supported passes; an unsupported shadow caster or collector stays but is not counted;
    // other unsupported passes make the subshader invalid (with fixed function, except a
    // "VertexLMRGBM" pass, which is removed) or are removed (without fixed function, where what is
    // left must be shadow passes only). False when the subshader cannot be used.
    bool Validate(const PropertyValueSheet* sheet);
    // Render paths from the passes' light modes, the forward-add flags, the shadow passes and the
    // "ForceNoShadowCasting" tag.
    void UpdateRenderPaths();
    // The first counted pass whose "LIGHTMODE" tag names the light mode (any case); null when none.
    Pass* FindPassWithLightMode(int lightMode) const;
    // OR of the counted and listed passes' required channels against the sheet.
    void ComputeRequiredChannels(const PropertyValueSheet* sheet);
    UInt32 GetRequiredChannels() const { return m_RequiredChannels; }

    UInt32 GetRenderPaths() const { return m_RenderPaths; }
    bool HasForwardAddPass() const { return m_HasForwardAdd; }
    bool HasForwardAddShadows() const { return m_ForwardAddShadows; }
    bool IsShadowPassesOnly() const { return m_ShadowPassesOnly; }
    bool CastsShadows() const { return m_CastsShadows; }
    Pass* GetShadowCasterPass() const { return m_ShadowCasterPass; }
    Pass* GetShadowCollectorPass() const { return m_ShadowCollectorPass; }
    // Every pass releases its programs and combiners.
    void ReleaseDeviceResources();

private:
    std::vector<Pass*, stl_allocator<Pass*, kMemShaderId> > m_Passes;
    int m_PassCount;
    ShaderTagMap m_Tags;
    UInt32 m_RequiredChannels;
    dynamic_array<FastPropertyName> m_ReferencedProperties;
    int m_LOD;
    UInt32 m_RenderPaths;
    bool m_HasForwardAdd;
    bool m_ForwardAddShadows;
    bool m_ShadowPassesOnly;
    bool m_CastsShadows;
    Pass* m_ShadowCasterPass;
    Pass* m_ShadowCollectorPass;
};

// The light mode a pass's "LIGHTMODE" tag names (any case); -1 without the tag or for another text.
int GetPassLightModeTag(const Pass& pass);
}

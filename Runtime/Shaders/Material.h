#pragma once
// Material (class 21): binds a shader to saved property values and shader keywords. Keeps the
// saved properties (serialized) and a runtime sheet built lazily from the shader's declared
// defaults overlaid with them; caches, per pass, the device commands applying the pass recorded
// so an unchanged material replays them. Transfer runs on the loading thread; everything else
// on the main thread.
#include <map>
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywordSet.h"
#include "Runtime/Utilities/dynamic_array.h"

class Texture;
class GfxDisplayList;
class ShaderChannelBindings;

// A saved texture entry: scale and offset are serialized, pivot and rotation are kept for
// animated properties only.
struct VornaTexEnv
{
    PPtr<Texture> m_Texture;
    Vector2f m_Scale = Vector2f(1.0f, 1.0f);
    Vector2f m_Offset = Vector2f(0.0f, 0.0f);
    Vector2f m_Pivot = Vector2f(0.0f, 0.0f);
    float m_Rotation = 0.0f;

    static const char* GetTypeString() { return "VornaTexEnv"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Texture, "m_Texture");
        transfer.Transfer(m_Scale, "m_Scale");
        transfer.Transfer(m_Offset, "m_Offset");
    }
};

// The serialized properties: three maps keyed by property name (version 2).
struct VornaPropertySheet
{
    template<class V> using Map =
        std::map<FastPropertyName, V, std::less<FastPropertyName>, stl_allocator<std::pair<const FastPropertyName, V>, kMemShaderId> >;
    typedef Map<VornaTexEnv> TexEnvMap;
    typedef Map<float> FloatMap;
    typedef Map<ColorRGBAf> ColorMap;

    TexEnvMap m_TexEnvs;
    FloatMap m_Floats;
    ColorMap m_Colors;

    static const char* GetTypeString() { return "VornaPropertySheet"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void Clear()
    {
        m_TexEnvs.clear();
        m_Floats.clear();
        m_Colors.clear();
    }
};

class Material : public NamedObject, public Prismel::PropertySheetOwner
{
    REGISTER_DERIVED_CLASS(Material, NamedObject)
public:
    // Bit 31 of the stored queue: chosen by script (the low 31 bits hold it); clear: follows the shader.
    enum { kScriptQueueBit = int(0x80000000u), kDefaultRenderQueue = 2000 };

    Material(MemLabelId label, ObjectCreationMode mode);
    ~Material() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    int GetRuntimeMemorySize() const override;

    // "m_Name", "m_Shader", "m_ShaderKeywords", "m_SavedProperties" (version 3).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Drops the runtime sheet, marks the pass cache dirty and leaves the shader's user list.
    void InvalidateRuntimeState();
    // Releases every cached recording (records kept) and clears the dirty flag.
    void ClearPassCache();
    void SetPropertiesDirty() override { m_PassCacheDirty = true; }

    // m_Shader resolved, else the default shader.
    Shader* GetShader() const;
    PPtr<Shader> GetShaderPPtr() const { return m_Shader; }
    void SetShader(Shader* shader);
    void BuildProperties();
    void AddDefaultProperties(const Prismel::PropertyValueSheet* defaults);
    void MergeSavedProperties(const VornaPropertySheet& other);
    // The sheet, built first when missing.
    Prismel::PropertyValueSheet& GetProperties();
    bool HasRuntimeProperties() const { return m_Properties != nullptr; }
    const VornaPropertySheet& GetSavedProperties() const { return m_SavedProperties; }
    VornaPropertySheet& GetWritableSavedProperties() { return m_SavedProperties; }

    // Setters write a saved entry only when one exists, always the sheet, and dirty the cache.
    void SetFloat(FastPropertyName name, float value);
    void SetColor(FastPropertyName name, const ColorRGBAf& color);
    void SetColorComponent(FastPropertyName name, int component, float value);
    void SetMatrix(FastPropertyName name, const float matrix[16]);
    void SetTexture(FastPropertyName name, Texture* texture);
    void SetTextureOffset(FastPropertyName name, float u, float v);
    void SetTextureScale(FastPropertyName name, float u, float v);
    void SetTextureScaleOrOffsetComponent(FastPropertyName name, int index, float value);
    void SetTextureRotation(FastPropertyName name, float degrees);
    // The seventh texture-transform value (after scale, offset and pivot): the rotation.
    void SetTextureTransformValue6(FastPropertyName name, float value) { SetTextureRotation(name, value); }
    void SetBuffer(FastPropertyName name, UInt32 handle);
    template<class Names> void SetShaderKeywords(const Names& names)
    {
        m_ShaderKeywords.assign(names.begin(), names.end());
        UpdateKeywordSet();
    }
    const std::vector<EngineString, stl_allocator<EngineString, kMemShaderId> >& GetShaderKeywords() const { return m_ShaderKeywords; }
    const ShaderKeywordSet& GetKeywordSet() const { return m_ShaderKeywordSet; }

    float GetFloat(FastPropertyName name);
    ColorRGBAf GetColor(FastPropertyName name);
    Texture* GetTexture(FastPropertyName name) const;
    // The sheet's matrix when it holds 16 floats, else the identity.
    void GetMatrix(FastPropertyName name, float outMatrix[16]);
    Vector2f GetTextureOffset(FastPropertyName name);
    Vector2f GetTextureScale(FastPropertyName name);
    Vector2f GetTexturePivot(FastPropertyName name);
    bool HasProperty(FastPropertyName name);

    // The queue without bit 31 (the sheet is built first, so a shader-following queue is current).
    int GetRenderQueue();
    void SetRenderQueue(int queue) { m_CustomRenderQueue = queue | kScriptQueueBit; }
    bool HasScriptRenderQueue() const { return (m_CustomRenderQueue & kScriptQueueBit) != 0; }
    // Stores the shader's queue unless the queue was chosen by script.
    void FollowShaderRenderQueue(int shaderQueue)
    {
        if (!HasScriptRenderQueue())
            m_CustomRenderQueue = shaderQueue & ~kScriptQueueBit;
    }
    // The text of a tag of the shader, or the default text.
    const char* GetTag(const char* tagName, bool onlyFirstSupported, const char* defaultText) const;
    int GetPassCount() const;

    // Makes one pass current; with useCache an unchanged material replays the recorded commands.
    // Indices outside the shader's subshaders and passes log an error naming the material and
    // answer null, leaving the cache as it was.
    const ShaderChannelBindings* SetPass(int passIndex, int subShaderIndex = 0, bool useCache = true);
    const ShaderChannelBindings* SetPassWithShader(int passIndex, Shader* shader, int subShaderIndex);
    const ShaderChannelBindings* SetShadowCasterPass(int subShaderIndex);
    const ShaderChannelBindings* SetShadowCollectorPass(int subShaderIndex);

    void CopyPropertiesFromMaterial(Material& other);
    int GetOwner() const { return m_Owner; }

    static Material* CreateMaterial(Shader& shader, int hideFlags);
    // A material of shader kept by instance ID in materialID (an engine pass's own): the kept one
    // while it lives and still uses shader; otherwise the old one (if any) is destroyed and a new
    // one made with hideFlags. Null, with materialID 0, when shader is null.
    static Material* GetKeptMaterial(int& materialID, Shader* shader, int hideFlags);
    static Material* CreateMaterialCopy(const Material& source, int hideFlags);
    static Material* CreateMaterialFromShaderText(const char* text, int hideFlags);
    // The per-owner copy of material (null: the built-in "Default-Diffuse.mat") for owner.
    static Material* GetInstantiatedMaterial(Material* material, Object* owner, bool quiet);
    static Material* GetHiddenFallbackMaterial();

    // Pass cache entry: the recording and what it was recorded under.
    struct CachedPass
    {
        GfxDisplayList* displayList;
        const ShaderChannelBindings* bindings;
        UInt64 keywords;
        int fogMode;
    };
    // Records per subshader (for tests and statistics).
    size_t GetPassCacheSubShaderCount() const { return m_PassCache.size(); }
    size_t GetPassCacheEntryCount(size_t subShader) const { return m_PassCache[subShader].size(); }
    const CachedPass& GetCachedPass(size_t subShader, size_t pass) const { return m_PassCache[subShader][pass]; }

private:
    void UpdateKeywordSet();
    void EnterShaderUserList();
    void ReleaseProperties();
    // The colour as the sheet takes it: gamma to linear for colour properties in linear space.
    ColorRGBAf ToSheetColor(FastPropertyName name, const ColorRGBAf& color) const;

    PPtr<Shader> m_Shader;
    Prismel::PropertyValueSheet* m_Properties;
    bool m_PassCacheDirty;
    std::vector<dynamic_array<CachedPass>, stl_allocator<dynamic_array<CachedPass>, kMemShaderId> > m_PassCache;
    int m_CustomRenderQueue;
    int m_Owner;
    VornaPropertySheet m_SavedProperties;
    ShaderUserNode m_ShaderUserNode;
    std::vector<EngineString, stl_allocator<EngineString, kMemShaderId> > m_ShaderKeywords;
    ShaderKeywordSet m_ShaderKeywordSet;
};

template<class TransferFunction>
void VornaPropertySheet::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_TexEnvs, "m_TexEnvs");
    transfer.Transfer(m_Floats, "m_Floats");
    transfer.Transfer(m_Colors, "m_Colors");
}

template<class TransferFunction>
void Material::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    Super::Transfer(transfer);
    transfer.Transfer(m_Shader, "m_Shader");
    transfer.Transfer(m_ShaderKeywords, "m_ShaderKeywords");
    transfer.Transfer(m_SavedProperties, "m_SavedProperties");
}

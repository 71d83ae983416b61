// Material. Sections: life, properties and the sheet, setters, getters, passes, whole-material
// operations, registration.
#include "Runtime/Shaders/Material.h"
#include <cmath>
#include <cstring>
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/HideFlags.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDisplayList.h"
#include "Runtime/GfxDevice/IdentityMatrix.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Shaders/Pass.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(Material)

using Prismel::PropertyValueSheet;
using Prismel::TexEnv;

namespace
{
// Created on demand by GetHiddenFallbackMaterial and cleared by the destructor, so it does not
// dangle once the material is destroyed.
Material* s_HiddenFallbackMaterial = nullptr;

bool IsLinear() { return GetActiveColorSpace() == 1; }

// The sRGB curve the sheet overlay uses for saved colours (values from 1 on follow the power).
float SavedGammaToLinear(float x)
{
    // The linear piece also takes negative values, which keeps them away from pow. For example 0.5
    // becomes about 0.214, 1 stays 1 and 2 becomes about 5.28.
    if (x <= 0.04045f)
        return x / 12.92f;
    if (x < 1.0f)
        return std::pow((x + 0.055f) / 1.055f, 2.4f);
    return std::pow(x, 2.4f);
}

}

// ------------------------------------------------------------------ life

Material::Material(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Properties(nullptr), m_PassCacheDirty(false), m_CustomRenderQueue(kDefaultRenderQueue),
      m_Owner(0), m_ShaderUserNode(this)
{
}

// The sheet, the recorded display lists and the place in the shader's user list are given up here,
// so none of them refers to a dead material.
Material::~Material()
{
    ReleaseProperties();
    for (dynamic_array<CachedPass>& record : m_PassCache)
        for (CachedPass& entry : record)
            if (entry.displayList != nullptr)
                entry.displayList->Release();
    m_ShaderUserNode.RemoveFromList();
    if (s_HiddenFallbackMaterial == this)
        s_HiddenFallbackMaterial = nullptr;
}

// The owner is cleared before the reference is dropped: the sheet is counted and may outlive this
// call, and must not keep pointing at this material. Calling it without a sheet does nothing.
void Material::ReleaseProperties()
{
    if (m_Properties != nullptr)
    {
        m_Properties->SetOwner(nullptr);
        m_Properties->Release();
        m_Properties = nullptr;
    }
}

// Drops what is derived from the saved properties and the shader. The sheet is built again by the
// next GetProperties, which also rejoins the shader's user list; the display lists wait for the
// next SetPass because only the dirty flag is set.
void Material::InvalidateRuntimeState()
{
    ReleaseProperties();
    m_PassCacheDirty = true;
    m_ShaderUserNode.RemoveFromList();
}

// Releases the recorded lists but keeps the tables at their size. A null displayList marks an
// entry as empty, so the next SetPass for it records again.
void Material::ClearPassCache()
{
    for (dynamic_array<CachedPass>& record : m_PassCache)
        for (CachedPass& entry : record)
            if (entry.displayList != nullptr)
            {
                entry.displayList->Release();
                entry.displayList = nullptr;
            }
    m_PassCacheDirty = false;
}

// Loaded data may have replaced the saved properties, shader and keyword names, so the state
// derived from them is dropped and the keyword set is made anew. The sheet itself is left to be
// built on first use.
void Material::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    InvalidateRuntimeState();
    UpdateKeywordSet();
}

// The order matters: the old sheet goes first, the saved values are emptied, the shader's defaults
// are filled in, and only then is the sheet built from them.
void Material::Reset()
{
    Super::Reset();
    InvalidateRuntimeState();
    m_SavedProperties.Clear();
    Shader* shader = GetShader();
    if (shader != nullptr && shader->GetShader() != nullptr)
        AddDefaultProperties(shader->GetShader()->GetDefaultProperties());
    BuildProperties();
    UpdateKeywordSet();
}

// An estimate from entry counts. Without a sheet only the base size is reported. With 2 floats, 1
// colour vector and 1 texture visited it adds 8 * (16 + 2 + 1 + 2) + 20 = 188.
int Material::GetRuntimeMemorySize() const
{
    int size = Super::GetRuntimeMemorySize();
    if (m_Properties == nullptr)
        return size;
    int floats = 0, vectors = 0, textures = 0, colorIDs = 0, buffers = 0, matrices = 0, matrixFloats = 0;
    m_Properties->VisitFloats([&](int, float) { ++floats; });
    m_Properties->VisitVectors([&](int id, const float*) {
        ++vectors;
        FastPropertyName name;
        name.index = id;
        if (m_Properties->IsColorProperty(name))
            ++colorIDs;
    });
    m_Properties->VisitTexEnvs([&](int, const TexEnv&) { ++textures; });
    m_Properties->VisitMatrices([&](int, int count) {
        ++matrices;
        matrixFloats += count;
    });
    m_Properties->VisitBuffers([&](int) { ++buffers; });
    return size + 8 * (16 + floats + colorIDs + buffers + 2 * textures) + 20 * vectors + 12 * matrices + matrixFloats;
}

// The names are what is kept; the set is their resolved form for SetPass and has to be rebuilt
// whenever the names change. Resetting it first drops keywords whose names are gone.
void Material::UpdateKeywordSet()
{
    m_ShaderKeywordSet.Reset();
    for (const EngineString& name : m_ShaderKeywords)
        m_ShaderKeywordSet.Enable(ShaderKeywords::GetKeywordIndex(name.c_str()));
}

// ------------------------------------------------------------------ shader and the sheet

Shader* Material::GetShader() const
{
    // A reference that is empty, destroyed or not a Shader resolves to null, and the default
    // shader takes its place. Callers still check for null, as the result of GetDefaultShader is
    // passed on unchecked.
    Shader* shader = CheckedPPtrCast<Shader>(m_Shader);
    return shader != nullptr ? shader : GetDefaultShader();
}

// Registers with the assigned shader only. A material that is merely falling back to the default
// shader is not entered in that shader's list.
void Material::EnterShaderUserList()
{
    if (Shader* shader = CheckedPPtrCast<Shader>(m_Shader))
        shader->AddMaterialUser(m_ShaderUserNode);
}

void Material::SetShader(Shader* shader)
{
    // Leaves the old shader's list before m_Shader changes; BuildProperties enters the new one.
    m_ShaderUserNode.RemoveFromList();
    if (shader == nullptr)
    {
        m_Shader = PPtr<Shader>();
        Shader* fallback = GetDefaultShader();
        if (fallback != nullptr && fallback->GetShader() != nullptr)
            FollowShaderRenderQueue(fallback->GetShader()->GetRenderQueue());
        return;
    }
    m_Shader = PPtr<Shader>(shader);
    // Defaults come before the build, because the sheet takes its overrides from the saved values
    // and the setters update only saved entries that already exist.
    if (shader->GetShader() != nullptr)
        AddDefaultProperties(shader->GetShader()->GetDefaultProperties());
    BuildProperties();
    // Recorded lists hold the old shader's passes, so they are released at once.
    ClearPassCache();
}

// Adds what the saved maps lack and overwrites nothing: insert leaves an existing key alone, so a
// saved float of 0.7 survives a default of 0.5. Values the user set therefore persist across a
// change of shader.
void Material::AddDefaultProperties(const PropertyValueSheet* defaults)
{
    if (defaults == nullptr)
        return;
    defaults->VisitFloats([&](int id, float value) {
        FastPropertyName name;
        name.index = id;
        m_SavedProperties.m_Floats.insert(std::make_pair(name, value));
    });
    defaults->VisitVectors([&](int id, const float* value) {
        // Vectors that merely accompany a texture are skipped, since the texture entry below
        // carries that data.
        if (defaults->IsTexEnvCompanion(value))
            return;
        FastPropertyName name;
        name.index = id;
        m_SavedProperties.m_Colors.insert(std::make_pair(name, ColorRGBAf(value[0], value[1], value[2], value[3])));
    });
    defaults->VisitTexEnvs([&](int id, const TexEnv& env) {
        FastPropertyName name;
        name.index = id;
        // Checked up front to avoid reading the matrix for an entry that insert would reject
        // anyway.
        if (m_SavedProperties.m_TexEnvs.count(name) != 0)
            return;
        const float* m = env.GetOwnMatrix(); // column-major
        VornaTexEnv saved;
        // In column-major order the scale is on the diagonal and the translation in the last
        // column: m[0] = 2 and m[12] = 0.5 give scale x 2 and offset x 0.5. No texture is saved,
        // only its placement.
        saved.m_Scale = Vector2f(m[0], m[5]);
        saved.m_Offset = Vector2f(m[12], m[13]);
        m_SavedProperties.m_TexEnvs.insert(std::make_pair(name, saved));
    });
}

// Map insert keeps entries already present, so on a clash this material's value wins over the
// other's.
void Material::MergeSavedProperties(const VornaPropertySheet& other)
{
    m_SavedProperties.m_Floats.insert(other.m_Floats.begin(), other.m_Floats.end());
    m_SavedProperties.m_Colors.insert(other.m_Colors.begin(), other.m_Colors.end());
    m_SavedProperties.m_TexEnvs.insert(other.m_TexEnvs.begin(), other.m_TexEnvs.end());
}

// Makes a new sheet from the shader and lays the saved values over it. Saved entries the sheet
// does not know are passed over but stay saved, so they apply again if a later shader has them.
// Values that were only on the old sheet are lost.
void Material::BuildProperties()
{
    // The sheet belongs to no memory-profiler owner: materials share shaders' sheets by count.
    const bool pushed = PushAllocationRoot(nullptr, false);
    ReleaseProperties();
    Shader* shader = GetShader();
    if (shader != nullptr && shader->GetShader() != nullptr)
        FollowShaderRenderQueue(shader->GetShader()->GetRenderQueue());
    // Without a usable shader an empty sheet is made, so the rest of the build and the callers
    // always have one to work on.
    m_Properties = shader != nullptr ? shader->MakeProperties() : VORNA_NEW(PropertyValueSheet, kMemShader)();
    m_Properties->SetOwner(this);

    const bool linear = IsLinear();
    for (const auto& entry : m_SavedProperties.m_Floats)
        if (m_Properties->FindFloat(entry.first.index) != nullptr)
            m_Properties->SetFloat(entry.first, entry.second);
    for (const auto& entry : m_SavedProperties.m_Colors)
    {
        if (m_Properties->FindVector(entry.first.index) == nullptr)
            continue;
        ColorRGBAf c = entry.second;
        // Saved colours stay in gamma space and only the sheet's copy is converted, so repeated
        // builds do not convert twice. Alpha is never converted, nor are vectors the sheet does
        // not mark as colours.
        if (linear && m_Properties->IsColorProperty(entry.first))
        {
            c.r = SavedGammaToLinear(c.r);
            c.g = SavedGammaToLinear(c.g);
            c.b = SavedGammaToLinear(c.b);
        }
        m_Properties->SetVectorFromFloats(entry.first, c.r, c.g, c.b, c.a);
    }
    for (const auto& entry : m_SavedProperties.m_TexEnvs)
    {
        if (m_Properties->FindTexEnv(entry.first.index) == nullptr)
            continue;
        const VornaTexEnv& saved = entry.second;
        // A texture that no longer resolves is passed on as null, while its scale, offset, pivot
        // and rotation are still applied.
        Texture* texture = CheckedPPtrCast<Texture>(saved.m_Texture);
        m_Properties->SetTextureFull(entry.first, texture, saved.m_Scale.x, saved.m_Scale.y, saved.m_Offset.x,
                                     saved.m_Offset.y, saved.m_Pivot.x, saved.m_Pivot.y, saved.m_Rotation);
    }
    EnterShaderUserList();
    // Pops only what was pushed, so the allocation roots stay balanced.
    if (pushed)
        PopAllocationRoot();
}

// Builds the sheet on first use. The reference lasts only until the sheet is released or rebuilt,
// for instance by SetShader, so it should not be kept.
PropertyValueSheet& Material::GetProperties()
{
    if (m_Properties == nullptr)
        BuildProperties();
    return *m_Properties;
}

// ------------------------------------------------------------------ setters

ColorRGBAf Material::ToSheetColor(FastPropertyName name, const ColorRGBAf& color) const
{
    if (!IsLinear() || !m_Properties->IsColorProperty(name))
        return color;
    return ColorRGBAf(GammaToLinearSpace(color.r), GammaToLinearSpace(color.g), GammaToLinearSpace(color.b), color.a);
}

// The pattern shared by most setters: build the sheet, update the saved value if there is one,
// then write the sheet. The sheet must come first because a build afterwards would start from the
// saved values. A name without a saved entry lives only on the sheet and is gone after the next
// rebuild.
void Material::SetFloat(FastPropertyName name, float value)
{
    PropertyValueSheet& sheet = GetProperties();
    VornaPropertySheet::FloatMap::iterator it = m_SavedProperties.m_Floats.find(name);
    if (it != m_SavedProperties.m_Floats.end())
        it->second = value;
    sheet.SetFloat(name, value);
    // Only marks the lists as stale, so a run of setters costs one clearing at the next SetPass.
    m_PassCacheDirty = true;
}

void Material::SetColor(FastPropertyName name, const ColorRGBAf& color)
{
    PropertyValueSheet& sheet = GetProperties();
    VornaPropertySheet::ColorMap::iterator it = m_SavedProperties.m_Colors.find(name);
    if (it != m_SavedProperties.m_Colors.end())
        it->second = color;
    // The saved entry above keeps the colour as given, while the sheet receives it in the active
    // colour space.
    const ColorRGBAf c = ToSheetColor(name, color);
    sheet.SetVectorFromFloats(name, c.r, c.g, c.b, c.a);
    m_PassCacheDirty = true;
}

void Material::SetColorComponent(FastPropertyName name, int component, float value)
{
    if (component < 0 || component > 3)
        return;
    PropertyValueSheet& sheet = GetProperties();
    VornaPropertySheet::ColorMap::iterator it = m_SavedProperties.m_Colors.find(name);
    if (it != m_SavedProperties.m_Colors.end())
        it->second[component] = value;
    // The saved component has been written by now, so overwriting value affects only the sheet.
    // Component 3 is alpha and stays as it is.
    if (component < 3 && IsLinear() && sheet.IsColorProperty(name))
        value = GammaToLinearSpace(value);
    sheet.SetVectorComponent(name, component, value);
    m_PassCacheDirty = true;
}

// Matrices have no saved counterpart here, so one set this way disappears when the sheet is
// rebuilt.
void Material::SetMatrix(FastPropertyName name, const float matrix[16])
{
    GetProperties().SetMatrix(name, 16, matrix);
    m_PassCacheDirty = true;
}

void Material::SetTexture(FastPropertyName name, Texture* texture)
{
    PropertyValueSheet& sheet = GetProperties();
    VornaPropertySheet::TexEnvMap::iterator it = m_SavedProperties.m_TexEnvs.find(name);
    if (it != m_SavedProperties.m_TexEnvs.end())
        it->second.m_Texture = PPtr<Texture>(texture);
    sheet.SetTexture(name, texture);
    m_PassCacheDirty = true;
}

void Material::SetTextureOffset(FastPropertyName name, float u, float v)
{
    PropertyValueSheet& sheet = GetProperties();
    VornaPropertySheet::TexEnvMap::iterator it = m_SavedProperties.m_TexEnvs.find(name);
    if (it != m_SavedProperties.m_TexEnvs.end())
        it->second.m_Offset = Vector2f(u, v);
    sheet.SetTextureOffset(name, u, v);
    m_PassCacheDirty = true;
}

void Material::SetTextureScale(FastPropertyName name, float u, float v)
{
    PropertyValueSheet& sheet = GetProperties();
    VornaPropertySheet::TexEnvMap::iterator it = m_SavedProperties.m_TexEnvs.find(name);
    if (it != m_SavedProperties.m_TexEnvs.end())
        it->second.m_Scale = Vector2f(u, v);
    sheet.SetTextureScale(name, u, v);
    m_PassCacheDirty = true;
}

void Material::SetTextureScaleOrOffsetComponent(FastPropertyName name, int index, float value)
{
    // Indices 0 and 1 are scale x and y, 2 and 3 are offset x and y; index 3 therefore writes
    // m_Offset[1]. Others are ignored before a sheet is built.
    if (index < 0 || index > 3)
        return;
    PropertyValueSheet& sheet = GetProperties();
    VornaPropertySheet::TexEnvMap::iterator it = m_SavedProperties.m_TexEnvs.find(name);
    if (it != m_SavedProperties.m_TexEnvs.end())
    {
        if (index < 2)
            it->second.m_Scale[index] = value;
        else
            it->second.m_Offset[index - 2] = value;
    }
    sheet.SetTextureScaleOrOffset(name, index, value);
    m_PassCacheDirty = true;
}

void Material::SetTextureRotation(FastPropertyName name, float degrees)
{
    PropertyValueSheet& sheet = GetProperties();
    VornaPropertySheet::TexEnvMap::iterator it = m_SavedProperties.m_TexEnvs.find(name);
    if (it != m_SavedProperties.m_TexEnvs.end())
        it->second.m_Rotation = degrees;
    sheet.SetTextureRotation(name, degrees);
    m_PassCacheDirty = true;
}

// Like a matrix, a buffer handle is written to the sheet alone and does not survive a rebuild.
void Material::SetBuffer(FastPropertyName name, UInt32 handle)
{
    GetProperties().SetBuffer(name, handle);
    m_PassCacheDirty = true;
}

// ------------------------------------------------------------------ getters

float Material::GetFloat(FastPropertyName name) { return GetProperties().GetFloat(name); }

// Undoes the conversion made for the sheet, so callers get gamma-space colours back in linear mode
// too. An unknown name gives all zeros, alpha included.
ColorRGBAf Material::GetColor(FastPropertyName name)
{
    PropertyValueSheet& sheet = GetProperties();
    const float* v = sheet.FindVector(name.index);
    if (v == nullptr)
        return ColorRGBAf(0, 0, 0, 0);
    ColorRGBAf c(v[0], v[1], v[2], v[3]);
    if (IsLinear() && sheet.IsColorProperty(name))
    {
        c.r = LinearToGammaSpace(c.r);
        c.g = LinearToGammaSpace(c.g);
        c.b = LinearToGammaSpace(c.b);
    }
    return c;
}

// Answers from the saved map rather than the sheet, which lets it stay const and build nothing. A
// name without a saved entry gives null.
Texture* Material::GetTexture(FastPropertyName name) const
{
    VornaPropertySheet::TexEnvMap::const_iterator it = m_SavedProperties.m_TexEnvs.find(name);
    return it != m_SavedProperties.m_TexEnvs.end() ? CheckedPPtrCast<Texture>(it->second.m_Texture) : nullptr;
}

void Material::GetMatrix(FastPropertyName name, float outMatrix[16])
{
    int count = 0;
    const float* values = GetProperties().FindMatrix(name.index, &count);
    // A missing matrix, or one whose count is not 16, yields the identity, so the full 16 floats
    // are always written.
    std::memcpy(outMatrix, values != nullptr && count == 16 ? values : kIdentity, sizeof(float) * 16);
}

Vector2f Material::GetTextureOffset(FastPropertyName name)
{
    const TexEnv* env = GetProperties().FindTexEnv(name.index);
    // The transform holds scale in 0 and 1, offset in 2 and 3 and pivot in 4 and 5. An unknown
    // texture gets the neutral offset 0, 0, as its scale is 1, 1 below.
    return env != nullptr ? Vector2f(env->GetTransform()[2], env->GetTransform()[3]) : Vector2f(0, 0);
}

Vector2f Material::GetTextureScale(FastPropertyName name)
{
    const TexEnv* env = GetProperties().FindTexEnv(name.index);
    return env != nullptr ? Vector2f(env->GetTransform()[0], env->GetTransform()[1]) : Vector2f(1, 1);
}

Vector2f Material::GetTexturePivot(FastPropertyName name)
{
    const TexEnv* env = GetProperties().FindTexEnv(name.index);
    return env != nullptr ? Vector2f(env->GetTransform()[4], env->GetTransform()[5]) : Vector2f(0, 0);
}

bool Material::HasProperty(FastPropertyName name) { return GetProperties().HasProperty(name); }

// Called for its side effect: building the sheet takes up the shader's queue. The stored number
// can also carry a flag bit, which is masked off for the caller.
int Material::GetRenderQueue()
{
    GetProperties();
    return m_CustomRenderQueue & ~kScriptQueueBit;
}

const char* Material::GetTag(const char* tagName, bool onlyFirstSupported, const char* defaultText) const
{
    Shader* shader = GetShader();
    if (shader == nullptr || shader->GetShader() == nullptr)
        return defaultText;
    // Only looks the name up, and -1 means no such tag is known, so the subshaders need not be
    // searched.
    const int nameID = Prismel::FindTagID(tagName);
    if (nameID == -1)
        return defaultText;
    const int valueID = shader->GetShader()->GetTag(nameID, onlyFirstSupported);
    return valueID != -1 ? Prismel::TagIDToText(valueID) : defaultText;
}

// Counts the passes of the first supported subshader; the subshader check comes first because that
// index is 0 even when the list is empty.
int Material::GetPassCount() const
{
    Shader* shader = GetShader();
    if (shader == nullptr || shader->GetShader() == nullptr || shader->GetShader()->GetSubShaderCount() == 0)
        return 0;
    const int index = shader->GetShader()->GetFirstSupportedSubShaderIndex();
    return index >= 0 ? shader->GetShader()->GetSubShader(index).GetPassCount() : 0;
}

// ------------------------------------------------------------------ passes

namespace
{
// Restores the global keyword set on every return of SetPass.
class GlobalKeywordsScope
{
public:
    // The whole set is copied before the union, so the destructor brings back the exact earlier
    // state, including keywords that were already on and are also in the added set.
    explicit GlobalKeywordsScope(const ShaderKeywordSet& add) : m_Saved(GetGlobalShaderKeywordSet())
    {
        GetGlobalShaderKeywordSet().Union(add);
    }
    ~GlobalKeywordsScope() { GetGlobalShaderKeywordSet() = m_Saved; }

private:
    ShaderKeywordSet m_Saved;
};
}

// Sets up a pass, replaying a recorded display list when one was made under the same keywords and
// fog mode. On a miss the pass is set up normally and, with the cache in use, recorded for next
// time. Null means there is no shader or no such pass.
const ShaderChannelBindings* Material::SetPass(int passIndex, int subShaderIndex, bool useCache)
{
    GlobalKeywordsScope keywords(m_ShaderKeywordSet);
    Shader* shader = GetShader();
    if (shader == nullptr)
        return nullptr;
    // This comes before the cache because its tables are grown to fit whatever indices are passed.
    if (!shader->IsValidPass(subShaderIndex, passIndex))
    {
        ErrorStringObject(Format("Material '%s' asks for pass %d of subshader %d, which its shader '%s' does not have",
                                 GetName(), passIndex, subShaderIndex, shader->GetName()),
                          GetInstanceID());
        return nullptr;
    }
    // Done even when the cache is not used, and before any lookup, so a list recorded with old
    // property values is not replayed.
    if (m_PassCacheDirty)
        ClearPassCache();

    CachedPass* entry = nullptr;
    if (useCache)
    {
        // The tables grow as needed: subshader 1, pass 2 needs two records, the second with three
        // entries. New entries must start with a null displayList, as that is what marks them
        // empty.
        if (m_PassCache.size() < size_t(subShaderIndex) + 1)
            m_PassCache.resize(size_t(subShaderIndex) + 1);
        dynamic_array<CachedPass>& record = m_PassCache[size_t(subShaderIndex)];
        if (record.size() < size_t(passIndex) + 1)
            record.resize_initialized(size_t(passIndex) + 1);
        entry = &record[size_t(passIndex)];
    }
    // Read after the scope has added this material's keywords, so the key covers global and
    // material keywords together.
    const UInt64 currentKeywords = GetGlobalShaderKeywordSet().GetMask();
    const int currentFog = Prismel::GetCurrentFogMode();
    GfxDevice& device = GetGfxDevice();
    if (entry != nullptr && entry->displayList != nullptr && entry->keywords == currentKeywords &&
        entry->fogMode == currentFog)
    {
        entry->displayList->Call();
        return entry->bindings;
    }

    bool recording = false;
    if (entry != nullptr)
    {
        // The list was recorded under other keywords or fog, so it is released before its slot is
        // filled again.
        if (entry->displayList != nullptr)
        {
            entry->displayList->Release();
            entry->displayList = nullptr;
        }
        // Grab passes are left out of recording, so their setup runs anew on each call instead of
        // being replayed.
        if (!shader->IsGrabPass(subShaderIndex, passIndex))
            // The list runs once when the recording ends: the pass is set up now as well.
            recording = device.BeginRecording(1);
    }
    const ShaderChannelBindings* bindings = shader->SetPass(subShaderIndex, passIndex, &GetProperties());
    // The key is stored only together with a finished list. If recording never started or failed,
    // the bindings are still returned, since the pass was set up by the call above.
    if (recording && device.EndRecording(&entry->displayList))
    {
        entry->bindings = bindings;
        entry->keywords = currentKeywords;
        entry->fogMode = currentFog;
    }
    return bindings;
}

// A null shader or the material's own takes the cached route. Another shader bypasses the cache,
// whose entries are indexed by subshader and pass only and could not tell two shaders apart.
const ShaderChannelBindings* Material::SetPassWithShader(int passIndex, Shader* shader, int subShaderIndex)
{
    if (shader == nullptr || shader == GetShader())
        return SetPass(passIndex, subShaderIndex, true);
    GlobalKeywordsScope keywords(m_ShaderKeywordSet);
    return shader->SetPass(subShaderIndex, passIndex, &GetProperties());
}

// Uses no display list; the keywords are in force just for this call and the sheet is built if
// needed.
const ShaderChannelBindings* Material::SetShadowCasterPass(int subShaderIndex)
{
    GlobalKeywordsScope keywords(m_ShaderKeywordSet);
    return GetShader()->SetShadowCasterPass(subShaderIndex, &GetProperties());
}

const ShaderChannelBindings* Material::SetShadowCollectorPass(int subShaderIndex)
{
    GlobalKeywordsScope keywords(m_ShaderKeywordSet);
    return GetShader()->SetShadowCollectorPass(subShaderIndex, &GetProperties());
}

// ------------------------------------------------------------------ whole-material operations

void Material::CopyPropertiesFromMaterial(Material& other)
{
    m_SavedProperties = other.m_SavedProperties;
    PropertyValueSheet& source = other.GetProperties();
    ReleaseProperties();
    // Copies the live sheet instead of rebuilding, so matrices, buffers and other values without a
    // saved entry come along. The shader stays this material's own, which is why its queue is
    // applied below.
    m_Properties = VORNA_NEW(PropertyValueSheet, kMemShader)(source);
    m_Properties->SetOwner(this);
    m_PassCacheDirty = true;
    Shader* shader = GetShader();
    if (shader != nullptr && shader->GetShader() != nullptr)
        FollowShaderRenderQueue(shader->GetShader()->GetRenderQueue());
}

// The defaults are saved before the sheet is built, so later setters find entries to update.
// Returns null if the object cannot be created.
Material* Material::CreateMaterial(Shader& shader, int hideFlags)
{
    Material* material = CreateObjectFromCode<Material>();
    if (material == nullptr)
        return nullptr;
    material->SetHideFlags(hideFlags);
    material->SetName(shader.GetName());
    material->m_Shader = PPtr<Shader>(&shader);
    if (shader.GetShader() != nullptr)
        material->AddDefaultProperties(shader.GetShader()->GetDefaultProperties());
    material->BuildProperties();
    return material;
}

// Keeps one material per caller-held id. The id is looked up each time, so a material destroyed in
// the meantime is simply replaced. With a null shader the kept one is destroyed and the id becomes
// 0.
Material* Material::GetKeptMaterial(int& materialID, Shader* shader, int hideFlags)
{
    Material* kept = dynamic_cast<Material*>(Object::IDToPointer(materialID));
    if (kept != nullptr && shader != nullptr && kept->GetShader() == shader)
        return kept;
    // Destroyed, or its shader destroyed or replaced since: a material of the current one.
    if (kept != nullptr)
        DestroySingleObject(kept);
    Material* material = shader != nullptr ? CreateMaterial(*shader, hideFlags) : nullptr;
    materialID = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

// Builds a fresh sheet from saved values, unlike GetInstantiatedMaterial, so anything set only on
// the source's sheet is not carried over.
Material* Material::CreateMaterialCopy(const Material& source, int hideFlags)
{
    Material* material = CreateObjectFromCode<Material>();
    if (material == nullptr)
        return nullptr;
    material->SetHideFlags(hideFlags);
    material->SetName(source.GetName());
    material->m_Shader = source.m_Shader;
    material->MergeSavedProperties(source.m_SavedProperties);
    material->BuildProperties();
    return material;
}

Material* Material::CreateMaterialFromShaderText(const char* text, int hideFlags)
{
    Shader* shader = CreateShaderFromText(text, hideFlags);
    return shader != nullptr ? CreateMaterial(*shader, hideFlags) : nullptr;
}

// Gives an owner its private material. A material already made for that owner is returned as it
// is, so repeated calls do not pile up copies. The caller should store the result, as no link from
// owner to copy is kept here.
Material* Material::GetInstantiatedMaterial(Material* material, Object* owner, bool quiet)
{
    if (material == nullptr)
    {
        // A null material is replaced by the built-in default, whose class is checked before the
        // static cast.
        Object* builtin = GetBuiltinResourceManager().GetResource(CLASS_Material, "Default-Diffuse.mat");
        material = builtin != nullptr && builtin->IsDerivedFrom(CLASS_Material) ? static_cast<Material*>(builtin) : nullptr;
        if (material == nullptr)
            return nullptr;
    }
    const int ownerID = owner != nullptr ? owner->GetInstanceID() : 0;
    // With no owner the id is 0, which is also the initial m_Owner, so an uninstantiated material
    // is returned unchanged.
    if (material->m_Owner == ownerID)
        return material;
    // Only a message; the copy is still made.
    if (!quiet && !IsWorldPlaying())
        ErrorStringObject("Instantiating material due to calling renderer.material during edit mode. This will leak "
                          "materials into the scene. You most likely want to use renderer.sharedMaterial instead.",
                          ownerID);
    Material* copy = CreateObjectFromCode<Material>();
    if (copy == nullptr)
        return nullptr;
    copy->SetName((EngineString(material->GetName()) + " (Instance)").c_str());
    copy->m_Shader = material->m_Shader;
    copy->m_Owner = ownerID;
    if (material->m_Properties != nullptr)
    {
        // Any sheet the new object already has is released first, so its reference is not lost
        // when the pointer is overwritten.
        copy->ReleaseProperties();
        copy->m_Properties = VORNA_NEW(PropertyValueSheet, kMemShader)(*material->m_Properties);
        copy->m_Properties->SetOwner(copy);
    }
    copy->m_CustomRenderQueue = material->m_CustomRenderQueue;
    copy->m_SavedProperties = material->m_SavedProperties;
    // Needed explicitly because this path copies the sheet and does not go through
    // BuildProperties, which normally does it.
    copy->EnterShaderUserList();
    return copy;
}

// Made once and shared. No shader is assigned, so GetShader resolves to the default one. After
// destruction the next call makes another, and null is returned only if creation fails.
Material* Material::GetHiddenFallbackMaterial()
{
    if (s_HiddenFallbackMaterial == nullptr)
    {
        s_HiddenFallbackMaterial = CreateObjectFromCode<Material>();
        if (s_HiddenFallbackMaterial != nullptr)
            s_HiddenFallbackMaterial->SetHideFlags(kHiddenNotSaved);
    }
    return s_HiddenFallbackMaterial;
}

INSTANTIATE_TEMPLATE_TRANSFER(Material)

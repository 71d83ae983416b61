// The terrain's splat pass materials and its basemap material.
#include "Runtime/Terrain/SplatMaterials.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const int kSplatMaterialHideFlags = 13;

struct SplatPropertyNames
{
    FastPropertyName mainTex{ "_MainTex" };
    FastPropertyName control{ "_Control" };
    FastPropertyName splat[4] = { FastPropertyName("_Splat0"), FastPropertyName("_Splat1"), FastPropertyName("_Splat2"),
                                  FastPropertyName("_Splat3") };
    FastPropertyName normal[4] = { FastPropertyName("_Normal0"), FastPropertyName("_Normal1"),
                                   FastPropertyName("_Normal2"), FastPropertyName("_Normal3") };
};

const SplatPropertyNames& GetSplatPropertyNames()
{
    static const SplatPropertyNames names;
    return names;
}

Shader* FindSplatShader(const char* name)
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    return mapper != nullptr ? mapper->FindShader(name) : nullptr;
}
}  // namespace

SplatMaterials::SplatMaterials(PPtr<TerrainData> terrainData)
    : m_TerrainData(terrainData), m_BasemapShader(nullptr), m_FirstPassShader(nullptr), m_AddPassShader(nullptr),
      m_BasemapMaterial(nullptr), m_CurrentTemplateMaterial(nullptr), m_WarnedTooManySplats(false)
{
    std::fill(m_AllocatedMaterials, m_AllocatedMaterials + kMaxPasses, nullptr);
}

SplatMaterials::~SplatMaterials() { Cleanup(); }

TerrainData* SplatMaterials::GetTerrainData() const { return CheckedPPtrCast<TerrainData>(m_TerrainData); }

void SplatMaterials::Cleanup()
{
    for (Material*& material : m_AllocatedMaterials)
    {
        DestroySingleObject(material);
        material = nullptr;
    }
    DestroySingleObject(m_BasemapMaterial);
    m_BasemapMaterial = nullptr;
    m_BasemapShader = m_FirstPassShader = m_AddPassShader = nullptr;
    m_CurrentTemplateMaterial = nullptr;
}

void SplatMaterials::UpdateShaders(Material* templateMaterial)
{
    if (m_BasemapShader != nullptr && templateMaterial == m_CurrentTemplateMaterial)
        return;
    if (templateMaterial != m_CurrentTemplateMaterial)
    {
        Cleanup();
        m_CurrentTemplateMaterial = templateMaterial;
    }
    if (templateMaterial != nullptr)
        if (Shader* shader = templateMaterial->GetShader())
        {
            m_FirstPassShader = shader;
            m_AddPassShader = shader->GetDependency("AddPassShader");
            m_BasemapShader = shader->GetDependency("BaseMapShader");
        }
    if (m_BasemapShader == nullptr)
        m_BasemapShader = FindSplatShader("Diffuse");
    if (m_FirstPassShader == nullptr)
        m_FirstPassShader = FindSplatShader("Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass");
    if (m_AddPassShader == nullptr)
        m_AddPassShader = FindSplatShader("Hidden/TerrainEngine/Splatmap/Lightmap-AddPass");
}

Material* SplatMaterials::GetBasemapMaterial(Material* templateMaterial)
{
    UpdateShaders(templateMaterial);
    const SplatPropertyNames& names = GetSplatPropertyNames();
    if (m_BasemapMaterial != nullptr && m_BasemapMaterial->GetTexture(names.mainTex) == nullptr)
    {
        DestroySingleObject(m_BasemapMaterial);
        m_BasemapMaterial = nullptr;
    }
    TerrainData* terrainData = GetTerrainData();
    Texture2D* basemap = terrainData != nullptr ? terrainData->GetSplatDatabase().GetBasemap() : nullptr;
    if (m_BasemapMaterial == nullptr && m_BasemapShader != nullptr)
    {
        m_BasemapMaterial = Material::CreateMaterial(*m_BasemapShader, kSplatMaterialHideFlags);
        if (m_BasemapMaterial != nullptr)
            m_BasemapMaterial->SetTexture(names.mainTex, basemap);
    }
    if (m_BasemapMaterial != nullptr && templateMaterial != nullptr)
    {
        m_BasemapMaterial->CopyPropertiesFromMaterial(*templateMaterial);
        m_BasemapMaterial->SetTexture(names.mainTex, basemap);
    }
    return m_BasemapMaterial;
}

Material* const* SplatMaterials::GetSplatMaterials(Material* templateMaterial, int& count)
{
    UpdateShaders(templateMaterial);
    const SplatPropertyNames& names = GetSplatPropertyNames();
    TerrainData* terrainData = GetTerrainData();
    SplatDatabase* splats = terrainData != nullptr ? &terrainData->GetSplatDatabase() : nullptr;
    const int n = splats != nullptr ? splats->GetDepth() : 0;
    int splatsToDraw = std::max(n, 1);
    if (splatsToDraw > 4 * kMaxPasses)
    {
        if (!m_WarnedTooManySplats)
            WarningStringObject("A terrain draws at most 128 splats; the others are left out.",
                                terrainData != nullptr ? terrainData->GetInstanceID() : 0);
        m_WarnedTooManySplats = true;
        splatsToDraw = 4 * kMaxPasses;
    }
    count = 0;
    for (int i = 0; i < splatsToDraw; ++i)
    {
        const int c = i / 4;
        Material*& material = m_AllocatedMaterials[c];
        if (i == 4 * c)
        {
            if (material == nullptr)
            {
                Shader* shader = c == 0 ? m_FirstPassShader : m_AddPassShader;
                if (shader == nullptr)
                    break;
                material = Material::CreateMaterial(*shader, kSplatMaterialHideFlags);
                if (material == nullptr)
                    break;
                material->SetRenderQueue(material->GetRenderQueue() + c);
            }
            count = c + 1;
            if (templateMaterial != nullptr)
                material->CopyPropertiesFromMaterial(*templateMaterial);
            if (material->HasProperty(names.mainTex))
                material->SetTexture(names.mainTex, splats != nullptr ? splats->GetBasemap() : nullptr);
            if (std::strcmp(material->GetTag("SplatCount", false, ""), "4") != 0)
                break;
        }
        material->SetTexture(names.control, n > 0 && splats != nullptr ? splats->GetAlphamapTexture(c) : nullptr);
        SetSplatProperties(*material, i - 4 * c, i, true);
    }
    return m_AllocatedMaterials;
}

void SplatMaterials::SetSplatProperties(Material& material, int channel, int splatIndex, bool withNormals)
{
    const SplatPropertyNames& names = GetSplatPropertyNames();
    const FastPropertyName& splatName = names.splat[channel & 3];
    const FastPropertyName& normalName = names.normal[channel & 3];
    const bool hasSplat = material.HasProperty(splatName);
    const bool hasNormal = withNormals && material.HasProperty(normalName);
    TerrainData* terrainData = GetTerrainData();
    const SplatDatabase::SplatPrototypes* prototypes =
        terrainData != nullptr ? &terrainData->GetSplatDatabase().GetSplatPrototypes() : nullptr;
    if (prototypes != nullptr && splatIndex >= 0 && size_t(splatIndex) < prototypes->size())
    {
        const SplatPrototype& splat = (*prototypes)[size_t(splatIndex)];
        const Vector3f size = terrainData->GetHeightmap().GetSize();
        const float scaleX = size.x / splat.tileSize.x, scaleZ = size.z / splat.tileSize.y;
        if (hasSplat)
        {
            material.SetTexture(splatName, CheckedPPtrCast<Texture2D>(splat.texture));
            material.SetTextureScale(splatName, scaleX, scaleZ);
            material.SetTextureOffset(splatName, splat.tileOffset.x / size.x * scaleX, splat.tileOffset.y / size.z * scaleZ);
        }
        if (hasNormal)
            material.SetTexture(normalName, CheckedPPtrCast<Texture2D>(splat.normalMap));
        return;
    }
    if (hasSplat)
        material.SetTexture(splatName, nullptr);
    if (hasNormal)
        material.SetTexture(normalName, nullptr);
}

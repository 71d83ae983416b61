#pragma once
// SplatMaterials: the materials a terrain renderer draws one terrain with: one per pass of four
// splats for near patches (first-pass shader, then add-pass), one basemap material for far
// ones. Follows an optional template material (its shader, its "AddPassShader" and
// "BaseMapShader" dependencies, its properties); built lazily, dropped on a new template.
// Owns its materials. Main thread.
#include "Runtime/BaseClasses/PPtr.h"

class Material;
class Shader;
class TerrainData;

class SplatMaterials
{
public:
    enum { kMaxPasses = 32 };

    explicit SplatMaterials(PPtr<TerrainData> terrainData);
    ~SplatMaterials();
    SplatMaterials(const SplatMaterials&) = delete;
    SplatMaterials& operator=(const SplatMaterials&) = delete;

    // Resolves the three shaders for the template (null: the built-in ones); a new template
    // drops everything first.
    void UpdateShaders(Material* templateMaterial);
    // The basemap material, "_MainTex" the basemap; null without a basemap shader.
    Material* GetBasemapMaterial(Material* templateMaterial);
    // The pass materials with their splat properties refreshed; count is the passes to draw
    // (at most 32; splats past 128 are left out with one warning). Entries may be null when a
    // shader is missing.
    Material* const* GetSplatMaterials(Material* templateMaterial, int& count);
    // Destroys every material; shaders and the template are forgotten.
    void Cleanup();
    // "_SplatJ" texture, scale and offset and "_NormalJ" of splat s (none for an invalid index).
    void SetSplatProperties(Material& material, int channel, int splatIndex, bool withNormals);

    Shader* GetBasemapShader() const { return m_BasemapShader; }
    Shader* GetFirstPassShader() const { return m_FirstPassShader; }
    Shader* GetAddPassShader() const { return m_AddPassShader; }

private:
    TerrainData* GetTerrainData() const;

    PPtr<TerrainData> m_TerrainData;
    Shader* m_BasemapShader;
    Shader* m_FirstPassShader;
    Shader* m_AddPassShader;
    Material* m_AllocatedMaterials[kMaxPasses];
    Material* m_BasemapMaterial;
    Material* m_CurrentTemplateMaterial;
    bool m_WarnedTooManySplats;
};

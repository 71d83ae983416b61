#pragma once
// TreeRenderer: draws one terrain's trees for a camera at a time: trees near the camera with
// their prototype's mesh and materials (bent by the wind, squashed towards a camera-facing plane
// while they cross-fade), far ones as billboards from the imposter atlas: whole far leaves of the
// instance tree as prebuilt batches, other distant trees in billboard meshes rebuilt every frame.
// It keeps the terrain data's instance ID and resolves it on every call: once the data is gone
// it draws nothing. Not an engine object; owned by its script handle. Main thread.
#include <memory>
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Terrain/TreeBSP.h"

class Camera;
class ImposterRenderTexture;
class Light;
class Material;
class TerrainData;
struct ShadowCasterCullPlanes;
struct ShadowCullData;

struct TreeRenderSettings
{
    float billboardDistance = 50.0f;
    float treeDistance = 5000.0f;
    float crossFadeLength = 5.0f;
    int maximumMeshTrees = 50;
    int layer = 0;
};

// The squash factor of a mesh tree at horizontal distance: 1 without a cross-fade, else
// SmoothStep(0, 1, (fade end - distance) / cross-fade length).
float TreeSquashFactor(float distance, float fadeEnd, float crossFadeLength);
// The bend of a tree in its wind box: the rotation matrix and the wind vector.
void ComputeTreeBend(const AABB& windBox, float bendFactor, float time, Matrix4x4f* bend, Vector4f* wind);

class TreeRenderer
{
public:
    enum { kMaxLights = 4, kMaxBindingLights = 16 };

    TreeRenderer(PPtr<TerrainData> terrainData, const Vector3f& position, int lightmapIndex);
    ~TreeRenderer();
    TreeRenderer(const TreeRenderer&) = delete;
    TreeRenderer& operator=(const TreeRenderer&) = delete;

    // One frame of trees for the camera; lights may hold null entries (only the first four count).
    void Render(Camera& camera, const Light* const* lights, int lightCount, const TreeRenderSettings& settings);
    // Queues the mesh trees outside the camera's view that may cast shadows into it for the light.
    void RenderShadowCasters(const Light& light, Camera& camera, float shadowDistance, int maximumTrees, int layer);
    void ReloadTrees();
    void InjectTree(const TreeInstance& instance);
    // Rebuilds as ReloadTrees does (the trees are already gone from the database).
    void RemoveTrees() { ReloadTrees(); }
    void InvalidateImposters();

    int GetLightmapIndex() const { return m_LightmapIndex; }
    void SetLightmapIndex(int index) { m_LightmapIndex = index; }

    // For tests.
    const TreeBSPNode* GetRoot() const { return m_Root.get(); }
    const TreeCollection& GetCollection() const { return m_Collection; }
    ImposterRenderTexture* GetImposter() const { return m_Imposter.get(); }
    float GetFadeEndSqr() const { return m_FadeEndSqr; }
    float GetBillboardStartSqr() const { return m_BillboardStartSqr; }
    float GetCrossFadeLength() const { return m_CrossFadeLength; }
    // The distances of a frame (without imposters the trees end at the billboard distance).
    void SetupDistances(const TreeRenderSettings& settings, bool imposters);
    // The global light values of the first four lights.
    static void SetupLights(const Light* const* lights, int lightCount);

private:
    // The planes bounding the casters of a light for the camera's shadow receivers (the render
    // pipeline's caster volume for its type and direction or position); false without a Transform.
    static bool ShadowCasterPlanes(const Light& light, const ShadowCullData& receivers, ShadowCasterCullPlanes& out);
    const TreeDatabase* ResolveDatabase() const;
    TreeBSPContext MakeContext(const TreeDatabase& database) const;
    void QueueBillboards(Camera& camera, const TreeDatabase& database, const TreeRenderSettings& settings);
    void QueueMeshTrees(Camera& camera, const TreeDatabase& database, const TreeRenderSettings& settings);
    void QueueShadowCasters(Camera& camera, const TreeDatabase& database, int layer);

    MaterialPropertyBlock m_Properties;
    PPtr<TerrainData> m_TerrainData;
    Material* m_BillboardMaterial;
    Vector3f m_TerrainSize;
    Vector3f m_TerrainPosition;
    std::unique_ptr<TreeBSPNode> m_Root;
    float m_TreeDistanceSqr, m_BillboardStartSqr, m_CrossFadeLength, m_FadeEndSqr;
    int m_LightmapIndex;
    std::vector<Mesh*, stl_allocator<Mesh*, kMemTerrainId> > m_SingleBillboardMeshes;
    TreeCollection m_Collection;
    std::unique_ptr<ImposterRenderTexture> m_Imposter;
};

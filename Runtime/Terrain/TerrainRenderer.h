#pragma once
// TerrainRenderer: draws one terrain's heightmap for a camera as a quadtree of 17 x 17 patches:
// RenderStep1 picks the coarsest patches whose error stays under the pixel tolerance,
// RenderStep2 keeps neighbouring patches (also across linked terrains) within one level,
// RenderStep3 keeps one mesh per drawn patch, stitched towards coarser neighbours, and queues
// them on the camera as one-frame renderers (splat passes near, the basemap far). Every linked
// terrain runs RenderStep1 for a camera before any runs RenderStep2. Not an engine object; owned
// by its script handle. Main thread.
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Heightmap/Heightmap.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class Camera;
class Material;
class Mesh;
class SplatMaterials;
class TerrainData;

struct TerrainPatch
{
    enum { kNotUsed = 0, kSplit = 1, kDrawn = 2 };
    Mesh* mesh = nullptr;
    int edgeMask = -1;
    float error = 1.0f;  // +infinity while the heightmap's recomputation is pending
    int state = kNotUsed;
    int previousState = kNotUsed;
    int x = 0, y = 0, level = 0;
    AABB bounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));  // world space
    bool near = false;
};

class TerrainRenderer : public HeightmapNeighbors
{
public:
    // Edge-mask bits: the same-level neighbour at x - 1, x + 1, y + 1, y - 1 exists in state 1 or 2.
    enum { kEdgeLeft = 1, kEdgeRight = 2, kEdgeTop = 4, kEdgeBottom = 8 };

    TerrainRenderer(PPtr<TerrainData> terrainData, const Vector3f& position, int lightmapIndex);
    // Dispose.
    ~TerrainRenderer();
    TerrainRenderer(const TerrainRenderer&) = delete;
    TerrainRenderer& operator=(const TerrainRenderer&) = delete;

    // Links the four neighbours (each may be null); those this renderer no longer names forget it.
    void SetNeighbors(TerrainRenderer* left, TerrainRenderer* top, TerrainRenderer* right, TerrainRenderer* bottom);
    TerrainRenderer* GetNeighbor(int side) const { return m_Neighbors[side]; }
    const Heightmap* GetNeighborHeightmap(int side) const override;

    // Level-of-detail selection for the camera (nothing for a null camera).
    void RenderStep1(Camera* camera, int maxLodLevel, float tau, float splatDistance);
    // At most one level between neighbouring drawn patches.
    void RenderStep2();
    // Meshes for the drawn patches and their submission to the camera (nothing for a null camera).
    void RenderStep3(Camera* camera, int layer, bool castShadows, Material* templateMaterial);

    void ReloadPrecomputedError();
    void ReloadBounds();
    // Drops the meshes and materials and rebuilds the patches from the terrain data.
    void ReloadAll();
    // Drops everything and unlinks this renderer from every renderer that links it; repeatable.
    void Dispose();

    PPtr<TerrainData> GetTerrainData() const { return m_TerrainData; }
    void SetTerrainData(PPtr<TerrainData> terrainData) { m_TerrainData = terrainData; }
    int GetLightmapIndex() const { return m_LightmapIndex; }
    void SetLightmapIndex(int index) { m_LightmapIndex = index; }

    // For tests and the handle bindings.
    int GetLevels() const { return m_Levels; }
    int GetPatchCount() const { return int(m_Patches.size()); }
    const TerrainPatch& GetPatch(int index) const { return m_Patches[size_t(index)]; }
    int GetPatchIndex(int x, int y, int level) const;
    float GetLodFactor() const { return m_LodFactor; }
    int GetMaxLodLevel() const { return m_MaxLodLevel; }
    SplatMaterials& GetSplatMaterials() { return *m_SplatMaterials; }

private:
    struct PatchRef
    {
        TerrainRenderer* renderer;
        int index;
    };

    TerrainData* ResolveTerrainData() const;
    void BuildPatches();
    void DropDrawnMeshes();
    float SqrDistance(const TerrainPatch& patch) const;
    void Select(int index);
    void SetDescendantsNotUsed(TerrainPatch& patch);
    void Constrain(int index);
    void ForceDrawn(int index);
    // The same-level patch at (x, y, level), stepping into linked terrains; null renderer when none.
    PatchRef FindPatch(int x, int y, int level);
    int ComputeEdgeMask(const TerrainPatch& patch);
    void UpdateAndSubmit(int index, const Heightmap& heightmap);
    void ReleaseDescendants(TerrainPatch& patch);
    void ReleasePatch(int index);
    void CreatePatchMesh(TerrainPatch& patch, const Heightmap& heightmap);
    void DestroyPatchMesh(TerrainPatch& patch);
    // A patch no longer drawn gives its mesh back for another patch: cameras that see the terrain
    // at different levels of detail split and join patches every frame.
    void RecyclePatchMesh(TerrainPatch& patch);
    void DestroySpareMeshes();
    void Submit(const TerrainPatch& patch);
    void AddLinkFrom(TerrainRenderer* renderer);
    void RemoveLinkFrom(TerrainRenderer* renderer);

    TerrainRenderer* m_Neighbors[4];  // top (+z), right (+x), bottom (-z), left (-x)
    dynamic_array<TerrainRenderer*> m_LinkedFrom;  // renderers naming this one as a neighbour
    Vector3f m_Scale;
    dynamic_array<TerrainPatch> m_Patches;
    dynamic_array<Mesh*> m_SpareMeshes;  // patch meshes of no patch, at most one per patch
    dynamic_array<int> m_LevelOffsets;  // index of patch (0, 0, level)
    int m_Levels;
    SplatMaterials* m_SplatMaterials;
    Vector3f m_Position;
    bool m_CastShadows;
    Vector3f m_CameraPosition;
    int m_MaxLodLevel;
    float m_LodFactor;
    float m_SplatDistanceSqr;
    int m_Layer;
    Camera* m_Camera;
    Material* m_BasemapMaterial;
    Material* const* m_PassMaterials;
    int m_PassCount;
    PPtr<TerrainData> m_TerrainData;
    int m_LightmapIndex;
};

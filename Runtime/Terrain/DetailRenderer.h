#pragma once
// DetailRenderer: draws one terrain's detail objects for a camera at a time. Per render mode it
// keeps the built meshes of the patches within the view distance of the last camera range,
// builds the missing ones, culls them by distance and frustum and queues the visible ones on the
// camera as one-frame renderers with the waving and camera values in their property block.
// Patches that leave the range are dropped; their meshes are kept aside and serve the next
// build of the same patch and mode while the terrain data, the density and the terrain size are
// unchanged (two cameras with different ranges would otherwise rebuild each other's patches every
// frame). Not an engine object; owned by its script handle. Main thread.
#include <functional>
#include <map>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Utilities/memory_pool.h"

class Camera;
class Material;
class Mesh;
class TerrainData;

struct DetailRenderCacheEntry
{
    Mesh* mesh = nullptr;  // owned; null when the patch has no objects in the mode
    bool visible = false;
    bool empty = false;
    bool built = false;
    int lastUsedFrame = 0;
    int px = 0, py = 0;
    // The renderer's build generation the mesh was built in (see DetailRenderer::m_Generation).
    UInt32 generation = 0;
};

class DetailRenderer
{
public:
    enum { kRenderModes = 3 };
    // Map nodes come from the shared node pool ("mempoolalloc").
    typedef std::map<int, DetailRenderCacheEntry, std::less<int>, memory_pool<std::pair<const int, DetailRenderCacheEntry> > >
        RenderCache;

    // The three materials from the detail shaders found by name, "_Cutoff" 0.375 each.
    DetailRenderer(PPtr<TerrainData> terrainData, const Vector3f& position, int lightmapIndex);
    // Destroys the materials and every cached mesh.
    ~DetailRenderer();
    DetailRenderer(const DetailRenderer&) = delete;
    DetailRenderer& operator=(const DetailRenderer&) = delete;

    // Queues the visible patches of every mode on the camera (nothing for a null camera, a
    // missing terrain or a zero detail resolution); density is clamped to 0..1.
    void Render(Camera* camera, float viewDistance, int layer, float density);
    void ReloadAllDetails();
    // Drops the patches the detail database marks dirty.
    void ReloadDirtyDetails();

    int GetLightmapIndex() const { return m_LightmapIndex; }
    // Stored in 8 bits: 300 reads back 44.
    void SetLightmapIndex(int index) { m_LightmapIndex = UInt8(index); }

    // For tests.
    const RenderCache& GetRenderCache(int mode) const { return m_RenderCache[mode]; }
    Material* GetMaterial(int mode) const { return m_Materials[mode]; }
    float GetGrassTime() const { return m_GrassTime; }
    int GetFrameCount() const { return m_FrameCount; }
    const MaterialPropertyBlock& GetPropertyBlock() const { return m_Properties; }
    // Meshes of dropped patches kept for their next build.
    size_t GetSpareMeshCount() const { return m_SpareMeshes.size(); }
    // Refills the property block for a mode: the camera relative to the terrain, the view
    // distance, the billboards' camera axes and the waving values.
    void SetupProperties(int mode, const Vector3f& relativeCamera, float viewDistance, const Vector3f& right,
                         const Vector3f& up);

private:
    // A dropped patch's mesh and when it was kept (m_FrameCount).
    struct SpareMesh
    {
        Mesh* mesh;
        int mode;
        int key;
        int frame;
    };

    static void DropEntry(DetailRenderCacheEntry& entry);
    // Keeps the pruned entry's mesh (replacing an older one of the same patch and mode).
    void KeepSpareMesh(int mode, int key, DetailRenderCacheEntry& entry);
    // The kept mesh of the patch and mode (taken out of the spares), or null.
    Mesh* TakeSpareMesh(int mode, int key);
    void DropSpareMeshes();

    Material* m_Materials[kRenderModes];
    PPtr<TerrainData> m_TerrainData;
    Vector3f m_TerrainSize;
    UInt8 m_LightmapIndex;
    RenderCache m_RenderCache[kRenderModes];
    Vector3f m_Position;
    int m_FrameCount;
    float m_GrassTime;
    MaterialPropertyBlock m_Properties;
    dynamic_array<SpareMesh> m_SpareMeshes;
    // What the meshes of this generation were built from: when any of it changes the spares go
    // and a new generation begins, whose pruned meshes alone are kept.
    UInt32 m_Generation;
    UInt32 m_SpareChangeCount;
    float m_SpareDensity;
    Vector3f m_SpareTerrainSize;
    // The most entries the caches held since the spares were last dropped: the spares' limit.
    size_t m_MostCachedEntries;
};

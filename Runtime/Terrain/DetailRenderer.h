#pragma once
// DetailRenderer: draws one terrain's detail objects for a camera at a time. Per render mode it
// keeps the built meshes of the patches within the view distance of the last camera range,
// builds the missing ones, culls them by distance and frustum and queues the visible ones on the
// camera as one-frame renderers with the waving and camera values in their property block.
// Patches that leave the range are dropped. Not an engine object; owned by its script handle.
// Main thread.
#include <functional>
#include <map>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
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
    // Refills the property block for a mode: the camera relative to the terrain, the view
    // distance, the billboards' camera axes and the waving values.
    void SetupProperties(int mode, const Vector3f& relativeCamera, float viewDistance, const Vector3f& right,
                         const Vector3f& up);

private:
    static void DropEntry(DetailRenderCacheEntry& entry);

    Material* m_Materials[kRenderModes];
    PPtr<TerrainData> m_TerrainData;
    Vector3f m_TerrainSize;
    UInt8 m_LightmapIndex;
    RenderCache m_RenderCache[kRenderModes];
    Vector3f m_Position;
    int m_FrameCount;
    float m_GrassTime;
    MaterialPropertyBlock m_Properties;
};

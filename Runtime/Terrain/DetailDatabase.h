#pragma once
// DetailDatabase: the detail prototypes and the per-patch detail layers of a TerrainData, the
// waving-grass settings and the preloaded atlas textures; its transfer also carries the tree
// database's fields. Main thread, except the threaded awake's dirty flag.
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/PackedColor32.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Terrain/TreeDatabase.h"
#include "Runtime/Utilities/dynamic_array.h"

class TerrainData;

struct DetailPatch
{
    AABB bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    dynamic_array<UInt8> layerIndices = dynamic_array<UInt8>(kMemTerrain);     // detail prototype per layer
    dynamic_array<UInt8> numberOfObjects = dynamic_array<UInt8>(kMemTerrain);  // per layer, samples x samples
    bool dirty = false;  // not stored: edited by the SetLayers call being notified

    static const char* GetTypeString() { return "DetailPatch"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(bounds, "bounds");
        transfer.Transfer(layerIndices, "layerIndices");
        transfer.Align();
        transfer.Transfer(numberOfObjects, "numberOfObjects");
        transfer.Align();
    }
};

struct DetailPrototype
{
    PPtr<Vorna::GameObject> prototype;
    PPtr<Texture2D> prototypeTexture;
    float minWidth = 1.0f;
    float maxWidth = 2.0f;
    float minHeight = 1.0f;
    float maxHeight = 2.0f;
    float noiseSpread = 10.0f;
    float bendFactor = 1.0f;
    ColorRGBAf healthyColor = ColorRGBAf(67.0f / 255.0f, 249.0f / 255.0f, 42.0f / 255.0f, 1.0f);
    ColorRGBAf dryColor = ColorRGBAf(205.0f / 255.0f, 188.0f / 255.0f, 26.0f / 255.0f, 1.0f);
    float lightmapFactor = 1.0f;
    int renderMode = 2;
    int usePrototypeMesh = 0;

    static const char* GetTypeString() { return "DetailPrototype"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(prototype, "prototype");
        transfer.Transfer(prototypeTexture, "prototypeTexture");
        transfer.Transfer(minWidth, "minWidth");
        transfer.Transfer(maxWidth, "maxWidth");
        transfer.Transfer(minHeight, "minHeight");
        transfer.Transfer(maxHeight, "maxHeight");
        transfer.Transfer(noiseSpread, "noiseSpread");
        transfer.Transfer(bendFactor, "bendFactor");
        transfer.Transfer(healthyColor, "healthyColor");
        transfer.Transfer(dryColor, "dryColor");
        transfer.Transfer(lightmapFactor, "lightmapFactor");
        transfer.Transfer(renderMode, "renderMode");
        transfer.Transfer(usePrototypeMesh, "usePrototypeMesh");
        // Version 1 stored no mesh switch: a prototype object meant a mesh.
        if (transfer.IsOldVersion(1))
            usePrototypeMesh = prototype.IsObjectAvailable() ? 1 : 0;
    }
};

// The template mesh of one detail prototype, rebuilt by RefreshPrototypes and never stored;
// uvs are mapped into the prototype's rectangle of the atlas. Empty for an unusable prototype.
struct DetailTemplate
{
    std::vector<Vector3f, stl_allocator<Vector3f, kMemTerrainId> > vertices;
    std::vector<Vector3f, stl_allocator<Vector3f, kMemTerrainId> > normals;
    std::vector<Vector2f, stl_allocator<Vector2f, kMemTerrainId> > uvs;
    std::vector<PackedColor32, stl_allocator<PackedColor32, kMemTerrainId> > colors;
    std::vector<UInt16, stl_allocator<UInt16, kMemTerrainId> > triangles;
};

class DetailDatabase
{
public:
    typedef std::vector<DetailPatch, stl_allocator<DetailPatch, kMemTerrainId> > DetailPatches;
    typedef std::vector<DetailPrototype, stl_allocator<DetailPrototype, kMemTerrainId> > DetailPrototypes;
    typedef std::vector<Vector3f, stl_allocator<Vector3f, kMemTerrainId> > RandomRotations;
    typedef std::vector<PPtr<Texture2D>, stl_allocator<PPtr<Texture2D>, kMemTerrainId> > TextureList;
    typedef std::vector<DetailTemplate, stl_allocator<DetailTemplate, kMemTerrainId> > DetailTemplates;

    enum
    {
        kMaxPatchCount = 10000,
        // Patches of a whole grid, allocated at once (about 100 MB of empty patches): 1024 per side.
        kMaxPatchTotal = 1024 * 1024,
        kMinPatchSamples = 8,
        kMaxPatchSamples = 1000,
        kMaxAtlasSize = 2048,
        kDetailModeBillboardWaving = 0,
        kDetailModeVertexlit = 1,
        kDetailModeWaving = 2
    };

    DetailDatabase(TerrainData* owner, TreeDatabase* trees);
    // Destroys the atlas texture.
    ~DetailDatabase();
    DetailDatabase(const DetailDatabase&) = delete;
    DetailDatabase& operator=(const DetailDatabase&) = delete;

    static const char* GetTypeString() { return "DetailDatabase"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // After loading: patches that disagree with m_PatchCount and m_PatchSamples log an error and
    // are dropped (no detail layers), so nothing indexes past them.
    void CheckLoadedPatches(int contextInstanceID);

    const DetailPatches& GetPatches() const { return m_Patches; }
    DetailPatches& GetPatches() { return m_Patches; }
    const DetailPrototypes& GetDetailPrototypes() const { return m_DetailPrototypes; }
    DetailPrototypes& GetDetailPrototypes() { return m_DetailPrototypes; }
    int GetPatchCount() const { return m_PatchCount; }
    int GetPatchSamples() const { return m_PatchSamples; }
    const ColorRGBAf& GetWavingGrassTint() const { return m_WavingGrassTint; }
    float GetWavingGrassStrength() const { return m_WavingGrassStrength; }
    float GetWavingGrassAmount() const { return m_WavingGrassAmount; }
    float GetWavingGrassSpeed() const { return m_WavingGrassSpeed; }
    const TextureList& GetPreloadTextureAtlasData() const { return m_PreloadTextureAtlasData; }

    bool IsPrototypesDirty() const { return m_IsPrototypesDirty; }
    void SetDetailPrototypesDirty() { m_IsPrototypesDirty = true; }
    void SetDirty() { m_IsPrototypesDirty = true; }

    void SetWavingGrassTint(const ColorRGBAf& tint) { m_WavingGrassTint = tint; }
    void SetWavingGrassStrength(float value) { m_WavingGrassStrength = value; }
    void SetWavingGrassAmount(float value) { m_WavingGrassAmount = value; }
    void SetWavingGrassSpeed(float value) { m_WavingGrassSpeed = value; }

    // Patches per side for a resolution and samples per patch: resolution / perPatch clamped
    // to [0, 10000] (perPatch not 0).
    static int ComputePatchCount(int resolution, int resolutionPerPatch);
    // m_PatchCount = resolution / resolutionPerPatch (clamped to [0, 10000]), m_PatchSamples =
    // resolutionPerPatch clamped to [8, 1000]; all patches become empty. No notification.
    // resolutionPerPatch 0 logs an error and changes nothing.
    void SetDetailResolution(int resolution, int resolutionPerPatch);
    // Writes one layer over a rectangle of samples: values[y * width + x] is sample
    // (xBase + x, yBase + y), clamped to [0, 255]; the rectangle is clipped to the map first.
    // A layer whose counts all become 0 leaves the patch. Tells the users (16) with the edited
    // patches dirty, then clears the flags. Errors: a layer not below the prototype count
    // ("Detail index out of bounds in DetailDatabase.SetLayers"), no patches ("Terrain has
    // zero detail resolution").
    void SetLayers(int xBase, int yBase, int width, int height, int layer, const int* values);
    // Reads one layer over a rectangle (clipped to the map) into out, same layout; elements of
    // patches without the layer are left as they are (the caller passes them zeroed).
    void GetLayer(int xBase, int yBase, int width, int height, int layer, int* out) const;
    // The number of distinct layers in the patches the rectangle touches; out (optional)
    // gets their prototype indices in ascending order. 0, with an error, without patches.
    int GetSupportedLayers(int xBase, int yBase, int width, int height, int* out) const;
    bool IsPatchEmpty(int px, int py) const;
    bool IsPatchDirty(int px, int py) const;
    void ResetDirtyDetails();
    // Replaces the prototypes, RefreshPrototypes, tells the users (8).
    void SetDetailPrototypes(const DetailPrototypes& prototypes);
    // Player: logs "only implemented in editor" and changes nothing.
    void RemoveDetailPrototype(int index);
    void UpdateDetailPrototypesIfDirty();
    // Rebuilds every prototype's template mesh and the atlas; clears the prototypes-dirty flag.
    void RefreshPrototypes();
    // Loading thread: packs m_PreloadTextureAtlasData into a new unregistered atlas without
    // uploading; the next RefreshPrototypes registers and uploads it.
    void GenerateTextureAtlasThreaded();
    // The template of prototype i as the last RefreshPrototypes built it (one per prototype).
    const DetailTemplates& GetTemplates() const { return m_Templates; }
    Texture2D* GetAtlasTexture() const { return m_AtlasTexture; }
    // The generator of the detail placement, re-seeded for every cell a patch mesh fills.
    Rand& GetRandom() { return m_Random; }
    const std::vector<Rectf, stl_allocator<Rectf, kMemTerrainId> >& GetAtlasRects() const { return m_AtlasRects; }

private:
    // The patch rectangle walk shared by the layer operations, over the rectangle clipped to
    // the map; calls visit(patch, px, py, x0, y0, x1, y1) for every patch it touches.
    template<class Visit>
    void ForEachPatchInRect(int xBase, int yBase, int width, int height, Visit visit) const;
    // Builds a prototype's template; returns its source texture (null when it has none).
    static Texture2D* RefreshPrototypeTemplate(const DetailPrototype& prototype, DetailTemplate& built);
    int GetContextInstanceID() const;

private:
    TerrainData* m_TerrainData;
    TreeDatabase* m_TreeDatabase;
    DetailPatches m_Patches;
    DetailPrototypes m_DetailPrototypes;
    int m_PatchCount;
    int m_PatchSamples;
    RandomRotations m_RandomRotations;
    ColorRGBAf m_WavingGrassTint;
    float m_WavingGrassStrength;
    float m_WavingGrassAmount;
    float m_WavingGrassSpeed;
    TextureList m_PreloadTextureAtlasData;
    bool m_IsPrototypesDirty;
    DetailTemplates m_Templates;
    Texture2D* m_AtlasTexture;
    std::vector<Rectf, stl_allocator<Rectf, kMemTerrainId> > m_AtlasRects;
    Rand m_Random;
};

template<class TransferFunction>
void DetailDatabase::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Patches, "m_Patches");
    transfer.Transfer(m_DetailPrototypes, "m_DetailPrototypes");
    transfer.Transfer(m_PatchCount, "m_PatchCount");
    transfer.Transfer(m_PatchSamples, "m_PatchSamples");
    transfer.Transfer(m_RandomRotations, "m_RandomRotations");
    transfer.Transfer(m_WavingGrassTint, "WavingGrassTint");
    transfer.Transfer(m_WavingGrassStrength, "m_WavingGrassStrength");
    transfer.Transfer(m_WavingGrassAmount, "m_WavingGrassAmount");
    transfer.Transfer(m_WavingGrassSpeed, "m_WavingGrassSpeed");
    transfer.Transfer(m_TreeDatabase->GetInstances(), "m_TreeInstances");
    transfer.Transfer(m_TreeDatabase->GetTreePrototypes(), "m_TreePrototypes");
    transfer.Transfer(m_PreloadTextureAtlasData, "m_PreloadTextureAtlasData");
}

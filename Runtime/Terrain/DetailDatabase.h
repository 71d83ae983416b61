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
#include "Runtime/Math/Vector3.h"
#include "Runtime/Terrain/TreeDatabase.h"
#include "Runtime/Utilities/dynamic_array.h"

class TerrainData;

struct DetailPatch
{
    AABB bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    dynamic_array<UInt8> layerIndices = dynamic_array<UInt8>(kMemTerrain);     // detail prototype per layer
    dynamic_array<UInt8> numberOfObjects = dynamic_array<UInt8>(kMemTerrain);  // per layer, samples x samples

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

class DetailDatabase
{
public:
    typedef std::vector<DetailPatch, stl_allocator<DetailPatch, kMemTerrainId> > DetailPatches;
    typedef std::vector<DetailPrototype, stl_allocator<DetailPrototype, kMemTerrainId> > DetailPrototypes;
    typedef std::vector<Vector3f, stl_allocator<Vector3f, kMemTerrainId> > RandomRotations;
    typedef std::vector<PPtr<Texture2D>, stl_allocator<PPtr<Texture2D>, kMemTerrainId> > TextureList;

    DetailDatabase(TerrainData* owner, TreeDatabase* trees);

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

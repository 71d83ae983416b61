#pragma once
// SplatDatabase: the splat prototypes of a TerrainData, the alphamaps holding their weights (four
// splats per alphamap, in r, g, b, a) and the basemap, one texture of the blended splats drawn
// far from the camera. Main thread, except RecalculateBasemap (false) on the loading thread for
// a terrain no other thread sees yet.
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Vector2.h"

class TerrainData;

struct SplatPrototype
{
    PPtr<Texture2D> texture;
    PPtr<Texture2D> normalMap;
    Vector2f tileSize = Vector2f(15.0f, 15.0f);    // world size of one repetition along x and z
    Vector2f tileOffset = Vector2f(0.0f, 0.0f);

    static const char* GetTypeString() { return "SplatPrototype"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(texture, "texture");
        transfer.Transfer(normalMap, "normalMap");
        transfer.Transfer(tileSize, "tileSize");
        transfer.Transfer(tileOffset, "tileOffset");
    }
};

class SplatDatabase
{
public:
    typedef std::vector<SplatPrototype, stl_allocator<SplatPrototype, kMemTerrainId> > SplatPrototypes;
    typedef std::vector<PPtr<Texture2D>, stl_allocator<PPtr<Texture2D>, kMemTerrainId> > AlphaTextures;
    enum { kMinResolution = 16, kMaxResolution = 2048 };

    explicit SplatDatabase(TerrainData* owner);
    // Destroys the basemap (the alphamaps have their own lifetime).
    ~SplatDatabase();
    SplatDatabase(const SplatDatabase&) = delete;
    SplatDatabase& operator=(const SplatDatabase&) = delete;

    static const char* GetTypeString() { return "SplatDatabase"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Resolutions outside 16..2048 are clamped; every alphamap the splats need that does not
    // resolve is made (appended when the stored list is short), so the splat data is complete
    // however it was loaded. The basemap is marked dirty, after a load on a loading thread (mode
    // bit 2) only when an alphamap was made (the loading thread's basemap lacked it).
    void AwakeFromLoad(AwakeFromLoadMode mode);
    // Whether every alphamap the splats need resolves (thread-safe lookups).
    bool HasAllAlphamaps() const;
    // The basemap from the splats and alphamaps in 16.16 fixed point (Algorithms of the
    // basemap); uploaded when asked. Failures are logged and blend zeros or white.
    void RecalculateBasemap(bool upload);
    bool RecalculateBasemapIfDirty();
    // Gives the basemap an instance ID the first time (hide flags 13, clamp) and uploads it.
    void UploadBasemap();

    // Replaces the prototypes; alphamaps are added (the first filled with splat 0) or destroyed
    // to keep ceil(n / 4) of them; recomputes the basemap.
    void SetSplatPrototypes(const SplatPrototypes& prototypes);
    // Weights of a block, out[(j * width + i) * n + l]; false, with an error and nothing written,
    // for a block outside the alphamaps.
    bool GetAlphamaps(int x, int y, int width, int height, float* out);
    // Stores the lists as a load does (no alphamap made or destroyed, nothing recomputed): for
    // tools that write terrain files.
    void AssignStored(const SplatPrototypes& prototypes, const AlphaTextures& alphamaps)
    {
        m_Splats = prototypes;
        m_AlphaTextures = alphamaps;
    }
    bool SetAlphamaps(int x, int y, int width, int height, const float* in);
    void SetAlphamapResolution(int resolution);
    void SetBaseMapResolution(int resolution);

    // The alphamap's texture (loaded when needed); null when it does not resolve or the index is
    // outside the list.
    Texture2D* GetAlphamapTexture(int index) const;
    Texture2D* GetBasemap() const { return m_BaseMap; }
    bool IsBasemapDirty() const { return m_BaseMapDirty; }
    void SetBasemapDirty(bool dirty) { m_BaseMapDirty = dirty; }
    const SplatPrototypes& GetSplatPrototypes() const { return m_Splats; }
    const AlphaTextures& GetAlphaTextures() const { return m_AlphaTextures; }
    int GetAlphamapResolution() const { return m_AlphamapResolution; }
    int GetBaseMapResolution() const { return m_BaseMapResolution; }
    int GetDepth() const { return int(m_Splats.size()); }

private:
    Texture2D* CreateAlphamap(const ColorRGBAf& weight);
    void FillAlphamap(Texture2D& texture, const ColorRGBAf& weight);
    bool AlphamapBlockInside(int x, int y, int width, int height) const;
    int GetContextInstanceID() const;

    SplatPrototypes m_Splats;
    AlphaTextures m_AlphaTextures;
    Texture2D* m_BaseMap;
    TerrainData* m_TerrainData;
    int m_AlphamapResolution;
    int m_BaseMapResolution;
    bool m_BaseMapDirty;
};

template<class TransferFunction>
void SplatDatabase::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Splats, "m_Splats");
    transfer.Transfer(m_AlphaTextures, "m_AlphaTextures");
    transfer.Transfer(m_AlphamapResolution, "m_AlphamapResolution");
    transfer.Transfer(m_BaseMapResolution, "m_BaseMapResolution");
}

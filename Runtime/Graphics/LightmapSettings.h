#pragma once
// LightmapSettings (class 157): the per-scene manager of context slot 20 that lists the
// scene's baked lightmaps, the mode they are used in and the scene's light probes. It keeps
// the lightmaps' device texture IDs in a table so that renderers bind them by lightmap index
// without resolving references every frame. Main thread only.
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/LevelGameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Serialize/SerializeTraits.h"

class Texture2D;

// The stored reference type of the scene's baked probe set: that class (197) lives above this
// library, so the settings keep its reference only and resolve it by class ID.
struct LightProbesReference
{
    static const char* GetPPtrTypeString() { return "PPtr<LightProbes>"; }
};

// One lightmap set: the direct and the indirect lightmap, and a third one that the stored form
// does not carry (null after loading).
struct LightmapData
{
    PPtr<Texture2D> m_Lightmap;
    PPtr<Texture2D> m_IndirectLightmap;
    PPtr<Texture2D> m_ThirdLightmap;

    static const char* GetTypeString() { return "LightmapData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Two references of 8 stored bytes each.
template<>
struct StoredRecordLayout<LightmapData>
{
    static constexpr int kMinimumSize = 16;
    static constexpr bool kBlock = false;
    static constexpr bool kKeepByteOrder = false;
};

class LightmapSettings : public LevelGameManager
{
    REGISTER_DERIVED_CLASS(LightmapSettings, LevelGameManager)
public:
    typedef std::vector<LightmapData, stl_allocator<LightmapData, kMemTextureId> > Lightmaps;
    // The device texture IDs of one lightmap set, 0 where a reference is null or does not resolve.
    struct TextureIDs
    {
        GfxTextureId lightmap;
        GfxTextureId indirect;
        GfxTextureId third;
    };
    enum { kMaxLightmaps = 254 };
    enum { kSingleLightmapsMode = 0, kDualLightmapsMode = 1, kDirectionalLightmapsMode = 2, kRNMMode = 3 };

    LightmapSettings(MemLabelId label, ObjectCreationMode mode);
    ~LightmapSettings() override;

    // "m_LightProbes", "m_Lightmaps", "m_LightmapsMode", "m_BakedColorSpace",
    // "m_UseDualLightmapsInForward", aligned to 4.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Reset() override;
    // Rebuilds the texture table.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // The probe set object (class 197), null when unset or missing.
    Object* GetLightProbes() const;
    const PPtr<LightProbesReference>& GetLightProbesReference() const { return m_LightProbes; }
    void SetLightProbesReference(const PPtr<LightProbesReference>& probes) { m_LightProbes = probes; }

    const Lightmaps& GetLightmaps() const { return m_Lightmaps; }
    // Replaces the list and rebuilds the texture table (the script setter; main thread only).
    void SetLightmaps(const LightmapData* lightmaps, size_t count);
    // Appends behind the current list, up to kMaxLightmaps entries in all; the surplus is
    // dropped with an error. Nothing to append leaves the table as it is.
    void AppendLightmaps(const LightmapData* lightmaps, size_t count);

    int GetLightmapsMode() const { return m_LightmapsMode; }
    void SetLightmapsMode(int mode) { m_LightmapsMode = mode; }
    int GetBakedColorSpace() const { return m_BakedColorSpace; }
    void SetBakedColorSpace(int colorSpace) { m_BakedColorSpace = colorSpace; }
    void SetUseDualLightmapsInForwardFlag(bool use) { m_UseDualLightmapsInForward = use; }
    // Only in the dual-lightmaps mode does the flag hold.
    bool UseDualLightmapsInForward() const { return m_LightmapsMode == kDualLightmapsMode && m_UseDualLightmapsInForward; }

    // The texture table for the render pipeline: one record per lightmap, in list order.
    int GetLightmapTextureCount() const { return int(m_LightmapTextures.size()); }
    // The record of index (all 0 out of range).
    TextureIDs GetLightmapTextures(int index) const;

private:
    void UpdateLightmapTextures();

    std::vector<TextureIDs, stl_allocator<TextureIDs, kMemTextureId> > m_LightmapTextures;
    PPtr<LightProbesReference> m_LightProbes;
    Lightmaps m_Lightmaps;
    int m_LightmapsMode;
    int m_BakedColorSpace;
    bool m_UseDualLightmapsInForward;
};

// The settings of context slot 20; null while no scene settings are loaded.
LightmapSettings* GetLightmapSettingsPtr();
LightmapSettings& GetLightmapSettings();

// The additive load's lightmap steps for level loading: the lightmap count and mode of a
// settings object and the append of a loaded settings' lightmaps to the current ones.
void InstallLightmapSettingsLevelLoadingServices();

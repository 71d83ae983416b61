#pragma once
// The forward render loop: every queue entry gets pass records (a base pass with its main light, SH
// and vertex lights, an additive pass per additional per-pixel light, or the vertex-lit passes of
// the fallback), the records are sorted and drawn through the renderer batcher. Per-object light
// blocks come from the light manager; without one each object gets a block with no lights and the
// render settings' ambient as SH, set up for its base pass with no main light. Main thread.
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/MinMaxBounds.h"
#include "Runtime/GfxDevice/RendererBatcher.h"
#include "Runtime/Math/ColorRGBAf.h"

class BaseRenderer;
class GfxDevice;
class Light;
class RenderSettings;

// One object's lights, followed in the light blocks by (per-pixel + vertex) light pointers.
struct ForwardLightsBlock
{
    float sh[27];
    const Light* mainLight;
    int addLightCount;
    int vertexLightCount;
    float lastAddLightFade;
    float lastVertexLightFade;

    const Light* const* GetLights() const { return reinterpret_cast<const Light* const*>(this + 1); }
    static bool Equals(const ForwardLightsBlock* a, const ForwardLightsBlock* b);
};

struct ForwardObjectData
{
    float inverseScale;
    float lodFade;
    int lightBlockOffset;  // bytes into the light blocks: they may move while they grow
    int subShaderIndex;    // -1: the entry is not drawn
};

enum
{
    kForwardPassIndexMask = 0xFF,
    kForwardPassLightModeShift = 8,
    kForwardPassFirstBit = 1u << 24,
    kForwardPassMultipleBit = 1u << 25,
};

struct ForwardPassRecord
{
    UInt32 entryIndex;
    UInt32 data;  // pass index (0-7), light mode (8-15), first drawn pass (24), two or more drawn (25)

    int GetPassIndex() const { return int(data & kForwardPassIndexMask); }
    int GetLightMode() const { return int((data >> kForwardPassLightModeShift) & 0xFF); }
};

// What consecutive pass records of the forward and vertex-lit loops must share to draw in one
// batch with one set-up; each loop's state adds its light records.
struct RecordBatchState
{
    int rendererType;
    int transformType;
    float inverseScale;
    float lodFade;
    const Material* material;
    const Shader* shader;
    int subShaderIndex;
    int passIndex;
    int lightmapIndex;
    float lightmapST[4];

    // The value meaning no previous state.
    void SetNone();
    Vector4f GetLightmapST() const { return Vector4f(lightmapST[0], lightmapST[1], lightmapST[2], lightmapST[3]); }
    // The record's renderer, placement, object data, material, shader and lightmap.
    void SetFromRecord(const RenderQueueEntry& entry, const ForwardObjectData& object, int pass);
    // Equal types, pointers and indices; scale within 1e-6 and LOD fade within 1/16.
    bool SharesWith(const RecordBatchState& other) const;
};

struct ForwardBatchState : RecordBatchState
{
    int lightMode;
    const ForwardLightsBlock* lights;
    int receiveShadows;

    // The value meaning no previous state.
    static ForwardBatchState None();
    bool Equals(const ForwardBatchState& other) const;
};

typedef dynamic_array<UInt8> ForwardLightBlockBytes;

// An additional light whose shadows the opaque call renders, with the bounds of its receivers.
struct ForwardShadowedLight
{
    Matrix4x4f worldToShadow;
    Vector3f receiverMin, receiverMax;
    const Light* light;
    RenderTexture* shadowMap;  // null until rendered, or when the light got none
};


class ForwardRenderLoop
{
public:
    ForwardRenderLoop();

    void Run(RenderLoop& loop, RenderQueueEntries& entries, bool opaque, bool prePassObjects,
             RenderTexture* collectedShadows, bool linearColorSpace);

    const dynamic_array<ForwardPassRecord>& GetPasses() const { return m_Passes; }
    const ForwardLightsBlock& GetLights(size_t entryIndex) const;
    const Light* GetMainShadowLight() const { return m_MainShadowLight; }
    const MinMaxBounds& GetMainReceiverBounds() const { return m_MainReceiverBounds; }
    const dynamic_array<ForwardShadowedLight>& GetShadowedLights() const { return m_ShadowedLights; }
    const dynamic_array<int>& GetCollectorIndices() const { return m_CollectorIndices; }

    // The light's shadow map, or for a directional light on a device that collects shadows the
    // screen-space shadow texture made from it; null when the light gets no map.
    RenderTexture* RenderLightShadowMap(ShadowCullData cullData, const Light& light, Matrix4x4f& outWorldToShadow,
                                        const MinMaxBounds& receiverBounds, bool allowSoft, bool dualInForward);
    // The shadow term of every collector entry drawn into a screen-sized texture (blurred for soft
    // shadows); releases the shadow map.
    RenderTexture* CollectShadows(RenderTexture* shadowMap, const Light& light, const Matrix4x4f worldToShadow[4],
                                  const float splitDistances[5], const Vector4f splitSpheres[4], bool allowSoft,
                                  bool dualInForward);
    void AddShadowReceiverToLights(const AABB& worldBounds, const ForwardLightsBlock& lights,
                                   const Matrix4x4f& worldToCamera, float shadowDistance);

private:
    void Prepare(bool opaque);
    void Sort(bool opaque);
    void RenderPasses(RenderTexture* collectedShadows, bool prePassObjects, bool sRGBWrite);

    RenderLoop* m_Loop;
    RenderQueueEntries* m_Entries;
    dynamic_array<ForwardObjectData> m_Objects;
    ForwardLightBlockBytes m_LightBlocks;
    ForwardLightBlockBytes m_LightScratch;
    dynamic_array<ForwardPassRecord> m_Passes;
    dynamic_array<ForwardShadowedLight> m_ShadowedLights;
    MinMaxBounds m_MainReceiverBounds;
    dynamic_array<int> m_CollectorIndices;
    const Light* m_MainShadowLight;
    RendererBatcher m_Batcher;
};

// The render manager's renderables of the loop's current range, drawn in queue order between
// the records: each at most once, none below the range start, none when the loop suppresses them.
class RenderableRangeCursor
{
public:
    explicit RenderableRangeCursor(const RenderLoop& loop);
    // Draws those not drawn yet whose queue is not above queue.
    void DrawUpTo(int queue);
    // Before a record of the queue: when it is above the last record's, ends the batch and draws
    // the renderables up to it (with the device's combiner reuse lowered while they draw when
    // reuseCombiners is set); true when it did, so that the caller starts a new run.
    bool EnterQueue(int queue, RendererBatcher& batcher, bool reuseCombiners);
    // Draws the rest of the range (the transparent range's end, 5000, belongs to it; the opaque
    // range ends before 2501).
    void DrawRest();

private:
    const RenderLoop& m_Loop;
    const RenderManager::Renderables& m_Renderables;
    RenderManager::Renderables::const_iterator m_Next;
    int m_LastQueue;
};

// A pass record's order: by queue; opaque records then by their keys and front to back, transparent
// ones back to front and then by their keys; the entry index settles the rest.
template<class Record, class CompareKeys>
bool QueueRecordLess(const RenderQueueEntries& entries, const Record& ra, const Record& rb, bool opaque,
                     CompareKeys compareKeys)
{
    const RenderQueueEntry& a = entries[ra.entryIndex];
    const RenderQueueEntry& b = entries[rb.entryIndex];
    if (a.queue != b.queue)
        return a.queue < b.queue;
    if (opaque)
    {
        if (const int c = compareKeys(a, b, ra, rb))
            return c < 0;
        if (a.sortDistance != b.sortDistance)
            return a.sortDistance > b.sortDistance;
    }
    else
    {
        if (a.sortDistance != b.sortDistance)
            return a.sortDistance < b.sortDistance;
        if (const int c = compareKeys(a, b, ra, rb))
            return c < 0;
    }
    return ra.entryIndex < rb.entryIndex;
}

// The per-object set-up before a record draws: the ambient (black without render settings), the
// object's scale and LOD fade, and the renderer's custom properties. True when the renderer applied
// custom properties, which end the batch.
bool SetupRecordObject(GfxDevice& device, const RenderSettings* settings, BaseRenderer& renderer,
                       const RenderQueueEntry& entry, const ForwardObjectData& object);

// Hands a record's draw to the batcher (components) or draws it at once (other renderers).
void BatchOrDrawRecord(RendererBatcher& batcher, const RenderQueueEntry& entry, const ShaderChannelBindings& channels);
// The record's lightmap scale and offset: (1, 1, 0, 0) for a static batch, else the renderer's.
Vector4f RecordLightmapST(const BaseRenderer& renderer);

// The forward path's entry of RenderLoopPathServices.
void DoForwardRenderLoop(RenderLoop& loop, RenderQueueEntries& entries, bool opaque, bool prePassObjects,
                         RenderTexture* collectedShadows, bool linearColorSpace);
void DeleteForwardRenderLoop(ForwardRenderLoop* loop);

bool ForwardOpaqueLess(const RenderQueueEntries& entries, const ForwardPassRecord& a, const ForwardPassRecord& b);
bool ForwardTransparentLess(const RenderQueueEntries& entries, const ForwardPassRecord& a, const ForwardPassRecord& b);
// SetInverseScale, "vorna_Scale" = (0, 0, lodFade, inverseScale) and "ENABLE_LOD_FADE" unless the
// fade is exactly 0.999.
void SetupObjectScaleAndLODFade(GfxDevice& device, float lodFade, float inverseScale);
ColorRGBAf GammaToActiveColorSpace(const ColorRGBAf& color);

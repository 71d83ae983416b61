#pragma once
// The vertex-lit render loop: per-vertex (fixed-function style) lighting only. Every queue entry
// gets the light list of the light manager and one pass record per drawn pass (ALWAYS, and
// VERTEX unlightmapped or VERTEXLM / VERTEXLMRGBM lightmapped); the records are sorted and drawn
// through the renderer batcher, equal consecutive states sharing one batch and their set-up.
// No per-pixel lights, SH or real-time shadows. Main thread.
#include "Runtime/Camera/ForwardRenderLoop.h"
#include "Runtime/GfxDevice/RendererBatcher.h"

struct VertexLightList;

enum
{
    kVertexPassIndexMask = 0xFF,
    kVertexPassFirstBit = 1u << 16,
    kVertexPassMultipleBit = 1u << 17,
};

struct VertexPassRecord
{
    UInt32 entryIndex;
    UInt32 data;  // pass index (0-7), first drawn pass (16), two or more drawn (17)

    int GetPassIndex() const { return int(data & kVertexPassIndexMask); }
};

struct VertexBatchState : RecordBatchState
{
    const VertexLightList* lights;

    // The value meaning no previous state.
    static VertexBatchState None();
    bool Equals(const VertexBatchState& other) const;
};

// False when either list is missing; true for equal counts and equal light pointers.
bool VertexLightListsEqual(const VertexLightList* a, const VertexLightList* b);

class VertexLitRenderLoop
{
public:
    // 256 object records and two 8 KB light blocks reserved up front.
    VertexLitRenderLoop();

    // Prepares, sorts and renders the list (the previous call's records are emptied first).
    void Run(RenderLoop& loop, RenderQueueEntries& entries, bool opaque, bool linearColorSpace);
    void RenderPasses(bool sRGBWrite);

    const dynamic_array<VertexPassRecord>& GetPasses() const { return m_Passes; }
    const dynamic_array<ForwardObjectData>& GetObjects() const { return m_Objects; }
    const VertexLightList& GetLights(size_t entryIndex) const;

private:
    void Prepare();

    RenderLoop* m_Loop;
    RenderQueueEntries* m_Entries;
    dynamic_array<ForwardObjectData> m_Objects;
    ForwardLightBlockBytes m_LightLists;
    ForwardLightBlockBytes m_LightScratch;
    dynamic_array<VertexPassRecord> m_Passes;
    RendererBatcher m_Batcher;
};

void DoVertexLitRenderLoop(VertexLitRenderLoop& vertexLoop, RenderLoop& loop, RenderQueueEntries& entries, bool opaque,
                           bool linearColorSpace);
// The vertex-lit path's entry of RenderLoopPathServices: the camera loop's own vertex-lit loop.
void DoVertexLitRenderPath(RenderLoop& loop, RenderQueueEntries& entries, bool opaque, bool linearColorSpace);
VertexLitRenderLoop* CreateVertexLitRenderLoop();
void DeleteVertexLitRenderLoop(VertexLitRenderLoop* loop);

bool VertexOpaqueLess(const RenderQueueEntries& entries, const VertexPassRecord& a, const VertexPassRecord& b);
bool VertexTransparentLess(const RenderQueueEntries& entries, const VertexPassRecord& a, const VertexPassRecord& b);

#pragma once
// Collects consecutive renderers of one type and pass that may be drawn as one batch.
// The renderer side is reached through callbacks its subsystems install (null: nothing).
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Math/Matrix4x4.h"

class Renderer;
class ShaderChannelBindings;

struct BatchInstanceData
{
    Matrix4x4f xform;
    Renderer* renderer;
    int subsetIndex;
    int xformType;
};

// Renderer types the batcher groups by.
enum { kRendererTypeMesh = 1, kRendererTypeParticleSystem = 7 };

struct RendererBatcherServices
{
    int (*getRendererType)(const Renderer* renderer) = nullptr;
    // Render mode of a particle system renderer (4 is never batched).
    int (*getParticleRenderMode)(const Renderer* renderer) = nullptr;
    void (*renderDirect)(Renderer* renderer, int subsetIndex, const ShaderChannelBindings& channels) = nullptr;
    void (*renderMeshBatch)(const BatchInstanceData* entries, size_t count, const ShaderChannelBindings& channels) = nullptr;
    void (*renderParticleBatch)(const BatchInstanceData* entries, size_t count,
                                const ShaderChannelBindings& channels) = nullptr;
};
void SetRendererBatcherServices(const RendererBatcherServices& services);
// The installed entries (a subsystem adds its own to them).
const RendererBatcherServices& GetRendererBatcherServices();

class RendererBatcher
{
public:
    RendererBatcher();

    // Flushes first when the channels or the renderer type change; batchable entries (the
    // channels feed the position input and the renderer is a mesh renderer or a particle
    // renderer of render mode other than 4) are collected, others drawn at once.
    void Add(Renderer* renderer, int subsetIndex, const ShaderChannelBindings* channels, const Matrix4x4f& xform,
             int xformType);
    // One entry is drawn directly, several through the renderer type's batch entry.
    void Flush();

    size_t GetEntryCount() const { return m_Entries.size(); }

private:
    std::vector<BatchInstanceData, stl_allocator<BatchInstanceData, kMemRendererId> > m_Entries;
    const ShaderChannelBindings* m_Channels;
    int m_RendererType;
};

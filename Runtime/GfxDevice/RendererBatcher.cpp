/*
 * Groups consecutive renderers that share channels and renderer type, so that a run of them can
 * reach the installed callbacks as one batch. Add either collects an entry or draws it at once;
 * Flush draws what was collected and forgets the current group. Collected entries wait until an
 * Add with other channels or another type, or an explicit Flush, so a Flush has to follow the last
 * Add.
 */
#include "Runtime/GfxDevice/RendererBatcher.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"

namespace
{
RendererBatcherServices s_Services;
// Bit of the position input in a binding's target mask.
const UInt32 kPositionInputBit = 2;

void DrawDirect(const BatchInstanceData& entry, const ShaderChannelBindings& channels)
{
    GetGfxDevice().SetWorldMatrixAndType(entry.xform.GetPtr(), entry.xformType);
    if (s_Services.renderDirect)
        s_Services.renderDirect(entry.renderer, entry.subsetIndex, channels);
}
}

void SetRendererBatcherServices(const RendererBatcherServices& services) { s_Services = services; }
const RendererBatcherServices& GetRendererBatcherServices() { return s_Services; }

RendererBatcher::RendererBatcher() : m_Channels(nullptr), m_RendererType(0) { m_Entries.reserve(128); }

void RendererBatcher::Add(Renderer* renderer, int subsetIndex, const ShaderChannelBindings* channels,
                          const Matrix4x4f& xform, int xformType)
{
    // Without a type callback the type is 0, which is neither batchable type, so entries with
    // channels are drawn directly.
    const int type = s_Services.getRendererType ? s_Services.getRendererType(renderer) : 0;
    if (channels != m_Channels || type != m_RendererType)
    {
        // Flush reads the old channels and type to draw the pending entries, so it has to run
        // before they are replaced.
        Flush();
        m_Channels = channels;
        m_RendererType = type;
    }
    const bool feedsPosition = channels && (channels->GetTargetMask() & kPositionInputBit) != 0;
    const bool batchableType =
        type == kRendererTypeMesh ||
        (type == kRendererTypeParticleSystem && s_Services.getParticleRenderMode &&
         s_Services.getParticleRenderMode(renderer) != 4);
    const BatchInstanceData entry{ xform, renderer, subsetIndex, xformType };
    if (feedsPosition && batchableType)
        m_Entries.push_back(entry);
    else if (channels)
        DrawDirect(entry, *channels);
}

void RendererBatcher::Flush()
{
    // A lone entry takes the direct path, which sets its world matrix on the device; the batch
    // callbacks find the matrices in the entries.
    if (m_Channels && m_Entries.size() == 1)
        DrawDirect(m_Entries[0], *m_Channels);
    else if (m_Channels && m_Entries.size() > 1)
    {
        if (m_RendererType == kRendererTypeMesh && s_Services.renderMeshBatch)
            s_Services.renderMeshBatch(m_Entries.data(), m_Entries.size(), *m_Channels);
        else if (m_RendererType == kRendererTypeParticleSystem && s_Services.renderParticleBatch)
            s_Services.renderParticleBatch(m_Entries.data(), m_Entries.size(), *m_Channels);
    }
    m_Entries.clear();
    m_Channels = nullptr;
    m_RendererType = 0;
}

// The vertex-lit render loop: prepare (subshader, light list and pass records per entry), sort,
// and render through the batcher with the renderables of the range between the queues. While
// records are drawn the device's combiner-reuse flag is raised, so that a run of equal states
// re-applies no fixed-function combiners.
#include "Runtime/Camera/VertexLitRenderLoop.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/gles11/TextureCombinersGLES11.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Pass.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/SubShader.h"

namespace
{
enum { kPathVertexLit = 0, kPathVertexLitLightmapped = 1 };

bool IsVertexLitPassDrawn(int lightMode, bool lightmapped, bool rgbmLightmaps)
{
    switch (lightMode)
    {
    case Prismel::kLightModeAlways: return true;
    case Prismel::kLightModeVertex: return !lightmapped;
    case Prismel::kLightModeVertexLM: return lightmapped && !rgbmLightmaps;
    case Prismel::kLightModeVertexLMRGBM: return lightmapped && rgbmLightmaps;
    default: return false;
    }
}

// The renderer's lightmap is one of the settings' lightmaps and its first texture is set.
bool HasVertexLitLightmap(const BaseRenderer& renderer, const LightmapSettings* settings)
{
    if (settings == nullptr)
        return false;
    const LightmapSettings::Lightmaps& lightmaps = settings->GetLightmaps();
    const size_t index = renderer.GetLightmapIndex();
    return index < lightmaps.size() && lightmaps[index].m_Lightmap.GetInstanceID() != 0;
}

int CompareVertexKeys(const RenderQueueEntry& a, const RenderQueueEntry& b, const VertexPassRecord& ra,
                      const VertexPassRecord& rb)
{
    const UInt32 firstA = ra.data & kVertexPassFirstBit, firstB = rb.data & kVertexPassFirstBit;
    if (firstA != firstB)
        return firstA != 0 ? -1 : 1;
    if (UInt16(a.lightmapIndex) != UInt16(b.lightmapIndex))
        return UInt16(a.lightmapIndex) < UInt16(b.lightmapIndex) ? -1 : 1;
    // Ascending here (the forward loop sorts static batches descending).
    if (a.staticBatchIndex != b.staticBatchIndex)
        return a.staticBatchIndex < b.staticBatchIndex ? -1 : 1;
    if (a.staticBatchIndex == 0 && a.materialIndex != b.materialIndex)
        return a.materialIndex < b.materialIndex ? -1 : 1;
    if (a.material != b.material)
    {
        const int idA = a.material != nullptr ? a.material->GetInstanceID() : 0;
        const int idB = b.material != nullptr ? b.material->GetInstanceID() : 0;
        if (idA != idB)
            return idA < idB ? -1 : 1;
    }
    if (ra.GetPassIndex() != rb.GetPassIndex())
        return ra.GetPassIndex() < rb.GetPassIndex() ? -1 : 1;
    return 0;
}
}  // namespace

bool VertexLightListsEqual(const VertexLightList* a, const VertexLightList* b)
{
    if (a == nullptr || b == nullptr)
        return false;
    if (a->count != b->count)
        return false;
    const Light* const* lightsA = a->GetLights();
    const Light* const* lightsB = b->GetLights();
    for (int i = 0; i < a->count; ++i)
        if (lightsA[i] != lightsB[i])
            return false;
    return true;
}

VertexBatchState VertexBatchState::None()
{
    VertexBatchState s;
    s.rendererType = -1;
    s.transformType = -1;
    s.inverseScale = 0.0f;
    s.lodFade = 0.0f;
    s.material = nullptr;
    s.shader = nullptr;
    s.subShaderIndex = -1;
    s.passIndex = -1;
    s.lights = nullptr;
    s.lightmapIndex = -1;
    for (float& f : s.lightmapST)
        f = 0.0f;
    return s;
}

bool VertexBatchState::Equals(const VertexBatchState& o) const
{
    if (this == &o)
        return true;
    return rendererType == o.rendererType && transformType == o.transformType && material == o.material &&
           shader == o.shader && VertexLightListsEqual(lights, o.lights) && subShaderIndex == o.subShaderIndex &&
           passIndex == o.passIndex && CompareApproximately(inverseScale, o.inverseScale, 1e-6f) &&
           CompareApproximately(lodFade, o.lodFade, 0.0625f) && lightmapIndex == o.lightmapIndex &&
           std::memcmp(lightmapST, o.lightmapST, sizeof(lightmapST)) == 0;
}

bool VertexOpaqueLess(const RenderQueueEntries& entries, const VertexPassRecord& ra, const VertexPassRecord& rb)
{
    const RenderQueueEntry& a = entries[ra.entryIndex];
    const RenderQueueEntry& b = entries[rb.entryIndex];
    if (a.queue != b.queue)
        return a.queue < b.queue;
    if (const int c = CompareVertexKeys(a, b, ra, rb))
        return c < 0;
    if (a.sortDistance != b.sortDistance)
        return a.sortDistance > b.sortDistance;
    return ra.entryIndex < rb.entryIndex;
}

bool VertexTransparentLess(const RenderQueueEntries& entries, const VertexPassRecord& ra, const VertexPassRecord& rb)
{
    const RenderQueueEntry& a = entries[ra.entryIndex];
    const RenderQueueEntry& b = entries[rb.entryIndex];
    if (a.queue != b.queue)
        return a.queue < b.queue;
    if (a.sortDistance != b.sortDistance)
        return a.sortDistance < b.sortDistance;
    if (const int c = CompareVertexKeys(a, b, ra, rb))
        return c < 0;
    return ra.entryIndex < rb.entryIndex;
}

VertexLitRenderLoop::VertexLitRenderLoop()
    : m_Loop(nullptr), m_Entries(nullptr), m_Objects(kMemRenderer), m_LightLists(kMemPoolAlloc),
      m_LightScratch(kMemPoolAlloc), m_Passes(kMemRenderer)
{
    m_Objects.reserve(256);
    m_LightLists.reserve(8192);
    m_LightScratch.reserve(8192);
}

const VertexLightList& VertexLitRenderLoop::GetLights(size_t entryIndex) const
{
    return *reinterpret_cast<const VertexLightList*>(m_LightLists.data() + m_Objects[entryIndex].lightBlockOffset);
}

void VertexLitRenderLoop::Run(RenderLoop& loop, RenderQueueEntries& entries, bool opaque, bool linearColorSpace)
{
    const int savedCategory = GetProfilerGPUTimeCategory();
    SetProfilerGPUTimeCategory(opaque ? 1 : 2);
    GetGfxDevice().ClearCachedStateFlags();
    m_Loop = &loop;
    m_Entries = &entries;
    m_Objects.resize_uninitialized(0);
    m_Passes.resize_uninitialized(0);
    m_LightLists.resize_uninitialized(0);
    m_LightScratch.resize_uninitialized(0);
    Prepare();
    if (opaque)
        std::sort(m_Passes.begin(), m_Passes.end(),
                  [&entries](const VertexPassRecord& a, const VertexPassRecord& b) { return VertexOpaqueLess(entries, a, b); });
    else
        std::sort(m_Passes.begin(), m_Passes.end(), [&entries](const VertexPassRecord& a, const VertexPassRecord& b) {
            return VertexTransparentLess(entries, a, b);
        });
    const RenderTexture* target = loop.camera != nullptr ? loop.camera->GetCurrentTargetTexture() : nullptr;
    RenderPasses(linearColorSpace && (target == nullptr || target->GetSRGBReadWrite()));
    SetProfilerGPUTimeCategory(savedCategory);
}

void VertexLitRenderLoop::Prepare()
{
    const int qualityOptions = IsSoftVegetationEnabled() ? 1 : 0;
    const LightmapSettings* lightmapSettings = GetLightmapSettingsPtr();
    const bool rgbmLightmaps = gGraphicsCaps.shaderCaps >= 30 && gGraphicsCaps.hasRGBMLightmaps;
    LightManager* lightManager = GetLightManagerPtr();
    RenderQueueEntries& entries = *m_Entries;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        RenderQueueEntry& entry = entries[i];
        VisibleRendererRecord& node = *entry.node;
        ForwardObjectData object;
        object.inverseScale = node.placement.invScale;
        object.lodFade = node.lodFade;
        object.lightBlockOffset = 0;
        object.subShaderIndex = -1;
        m_Objects.push_back(object);

        const bool lightmapped = HasVertexLitLightmap(*node.renderer, lightmapSettings);
        Prismel::IntShader* parsed = entry.shader != nullptr ? entry.shader->GetShader() : nullptr;
        if (parsed == nullptr)
            continue;
        int subShader = entry.subShaderIndex;
        if (subShader == -1)
            subShader = parsed->GetActiveSubShaderIndex(lightmapped ? kPathVertexLitLightmapped : kPathVertexLit);
        if (subShader < 0 || subShader >= parsed->GetSubShaderCount())
            continue;
        m_Objects[i].subShaderIndex = subShader;

        m_Objects[i].lightBlockOffset = int(m_LightLists.size());
        if (lightManager != nullptr)
            lightManager->FindVertexLightsForObject(node, lightmapped, m_LightLists, m_LightScratch);
        else
        {
            const size_t at = AppendToBlock(m_LightLists, sizeof(VertexLightList));
            reinterpret_cast<VertexLightList*>(m_LightLists.data() + at)->count = 0;
        }

        const Prismel::SubShader& sub = parsed->GetSubShader(subShader);
        auto drawn = [&](const Prismel::Pass& pass) {
            return (pass.GetOptions() & ~qualityOptions) == 0 &&
                   IsVertexLitPassDrawn(pass.GetLightMode(), lightmapped, rgbmLightmaps);
        };
        int count = 0;
        for (int p = 0; p < sub.GetPassCount() && count < 2; ++p)
            count += drawn(*sub.GetPass(p)) ? 1 : 0;
        bool first = true;
        for (int p = 0; p < sub.GetPassCount(); ++p)
        {
            if (!drawn(*sub.GetPass(p)))
                continue;
            VertexPassRecord record;
            record.entryIndex = UInt32(i);
            record.data = UInt32(p) & kVertexPassIndexMask;
            if (count >= 2)
                record.data |= kVertexPassMultipleBit;
            if (first)
                record.data |= kVertexPassFirstBit;
            first = false;
            m_Passes.push_back(record);
        }
    }
}

void VertexLitRenderLoop::RenderPasses(bool sRGBWrite)
{
    GfxDevice& device = GetGfxDevice();
    RenderLoop& loop = *m_Loop;
    RenderQueueEntries& entries = *m_Entries;
    // Renderables are drawn with the reuse flag down: they set their own passes.
    RenderableRangeCursor renderables(loop);
    const RenderSettings* settings = GetRenderSettingsPtr();
    const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const LightmapSettings* lightmaps = GetLightmapSettingsPtr();
    Matrix4x4f identity;
    identity.SetIdentity();

    int lastQueue = loop.queueStart;
    device.SetViewMatrix(loop.worldToCamera.GetPtr());
    VertexBatchState previous = VertexBatchState::None();
    int run = 0;
    const ShaderChannelBindings* channels = nullptr;
    device.SetSRGBWrite(sRGBWrite);
    SetTextureCombinerReuse(true);

    for (const VertexPassRecord& record : m_Passes)
    {
        RenderQueueEntry& entry = entries[record.entryIndex];
        const ForwardObjectData& object = m_Objects[record.entryIndex];
        VisibleRendererRecord& node = *entry.node;
        BaseRenderer& renderer = *node.renderer;
        const VertexLightList& lights = GetLights(record.entryIndex);
        if (entry.queue > lastQueue)
        {
            m_Batcher.Flush();
            run = 0;
            SetTextureCombinerReuse(false);
            renderables.DrawUpTo(entry.queue);
            lastQueue = entry.queue;
            SetTextureCombinerReuse(true);
        }
        const bool staticBatched = renderer.GetStaticBatchIndex() != 0;
        VertexBatchState state;
        state.rendererType = renderer.GetRendererType();
        state.transformType = node.placement.transformType;
        state.inverseScale = object.inverseScale;
        state.lodFade = object.lodFade;
        state.material = entry.material;
        state.shader = entry.shader;
        state.subShaderIndex = object.subShaderIndex;
        state.passIndex = record.GetPassIndex();
        state.lights = &lights;
        state.lightmapIndex = entry.lightmapIndex;
        const Vector4f st = RecordLightmapST(renderer);
        state.lightmapST[0] = st.x;
        state.lightmapST[1] = st.y;
        state.lightmapST[2] = st.z;
        state.lightmapST[3] = st.w;
        if (previous.lightmapIndex != entry.lightmapIndex)
            device.ClearCachedStateFlags();

        if ((staticBatched || (record.data & kVertexPassMultipleBit) == 0) && state.Equals(previous))
            ++run;
        else
        {
            m_Batcher.Flush();
            previous = state;
            run = 0;
        }

        device.SetWorldMatrix(identity.GetPtr());
        if (settings != nullptr)
            settings->SetupAmbient();
        else
            device.SetAmbient(black);
        SetupObjectScaleAndLODFade(device, object.lodFade, object.inverseScale);
        if (renderer.ApplyCustomProperties(*entry.material, *entry.shader, object.subShaderIndex))
        {
            m_Batcher.Flush();
            previous.material = nullptr;
            run = 0;
        }

        if (run == 0)
        {
            if (lightmaps != nullptr)
                SetupLightmaps(*lightmaps, entry.lightmapIndex, st, true);
            SetVertexLightsFromList(lights.count, lights.GetLights());
            channels = entry.material->SetPassWithShader(state.passIndex, entry.shader, object.subShaderIndex);
        }
        if (channels == nullptr)
            continue;
        BatchOrDrawRecord(m_Batcher, entry, *channels);
    }
    m_Batcher.Flush();
    SetTextureCombinerReuse(false);
    device.SetSRGBWrite(false);
    device.SetViewMatrix(loop.worldToCamera.GetPtr());
    renderables.DrawRest();
}

void DoVertexLitRenderLoop(VertexLitRenderLoop& vertexLoop, RenderLoop& loop, RenderQueueEntries& entries, bool opaque,
                           bool linearColorSpace)
{
    vertexLoop.Run(loop, entries, opaque, linearColorSpace);
}

void DoVertexLitRenderPath(RenderLoop& loop, RenderQueueEntries& entries, bool opaque, bool linearColorSpace)
{
    if (loop.vertexLitLoop != nullptr)
        DoVertexLitRenderLoop(*loop.vertexLitLoop, loop, entries, opaque, linearColorSpace);
}

VertexLitRenderLoop* CreateVertexLitRenderLoop() { return VORNA_NEW(VertexLitRenderLoop, kMemRenderer)(); }

void DeleteVertexLitRenderLoop(VertexLitRenderLoop* loop) { VORNA_DELETE(loop, kMemRenderer); }

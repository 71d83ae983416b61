// The vertex-lit render loop: prepare (subshader, light list and pass records per entry), sort,
// and render through the batcher with the renderables of the range between the queues. While
// records are drawn the device's combiner-reuse flag is raised, so that a run of equal states
// re-applies no fixed-function combiners.
#include "Runtime/Camera/VertexLitRenderLoop.h"
#include "Runtime/Camera/PassRecordBuilder.h"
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
// Passed to GetActiveSubShaderIndex, so a lightmapped and an unlightmapped renderer with the same
// shader can be given different subshaders.
enum { kPathVertexLit = 0, kPathVertexLitLightmapped = 1 };

// At most one of the three vertex modes matches a given renderer, so its lighting is not drawn
// twice. With lightmapped true and rgbmLightmaps false, VertexLM is drawn while Vertex and
// VertexLMRGBM are not. Always passes come on top of that, and every other mode is left out.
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
    // As a size_t, a negative index would turn into a huge value, so the one upper-bound test
    // below rejects it too.
    const size_t index = renderer.GetLightmapIndex();
    return index < lightmaps.size() && lightmaps[index].m_Lightmap.GetInstanceID() != 0;
}

// Three-way comparison shared by the opaque and transparent orders. Its keys bring records with
// the same lightmap, batch, material and pass next to each other, which is what lets RenderPasses
// extend a run instead of setting up state again.
int CompareVertexKeys(const RenderQueueEntry& a, const RenderQueueEntry& b, const VertexPassRecord& ra,
                      const VertexPassRecord& rb)
{
    const UInt32 firstA = ra.data & kVertexPassFirstBit, firstB = rb.data & kVertexPassFirstBit;
    if (firstA != firstB)
        return firstA != 0 ? -1 : 1;
    // Compared as 16-bit unsigned values, so an index of -1 counts as 65535 and sorts after the
    // real lightmaps.
    if (UInt16(a.lightmapIndex) != UInt16(b.lightmapIndex))
        return UInt16(a.lightmapIndex) < UInt16(b.lightmapIndex) ? -1 : 1;
    // Ascending here (the forward loop sorts static batches descending).
    if (a.staticBatchIndex != b.staticBatchIndex)
        return a.staticBatchIndex < b.staticBatchIndex ? -1 : 1;
    // The batch indices are equal by now, so a zero here means that neither entry is statically
    // batched. Only then does the material index count.
    if (a.staticBatchIndex == 0 && a.materialIndex != b.materialIndex)
        return a.materialIndex < b.materialIndex ? -1 : 1;
    if (a.material != b.material)
    {
        // Ordering by instance ID rather than by pointer keeps the result independent of where
        // materials lie in memory. A null material counts as ID 0.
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
    // Position matters: the same two lights in swapped order make the lists differ, and the
    // records are then not batched together.
    for (int i = 0; i < a->count; ++i)
        if (lightsA[i] != lightsB[i])
            return false;
    return true;
}

// The null light list makes VertexLightListsEqual fail, so a real state never equals this one and
// the first record drawn always gets a full set-up.
VertexBatchState VertexBatchState::None()
{
    VertexBatchState s;
    s.SetNone();
    s.lights = nullptr;
    return s;
}

// Light lists are compared by content because each prepared entry has its own block in
// m_LightLists; comparing the pointers would split records of different objects that are lit
// alike.
bool VertexBatchState::Equals(const VertexBatchState& o) const
{
    if (this == &o)
        return true;
    return SharesWith(o) && VertexLightListsEqual(lights, o.lights);
}

bool VertexOpaqueLess(const RenderQueueEntries& entries, const VertexPassRecord& ra, const VertexPassRecord& rb)
{
    return QueueRecordLess(entries, ra, rb, true, CompareVertexKeys);
}

bool VertexTransparentLess(const RenderQueueEntries& entries, const VertexPassRecord& ra, const VertexPassRecord& rb)
{
    return QueueRecordLess(entries, ra, rb, false, CompareVertexKeys);
}

VertexLitRenderLoop::VertexLitRenderLoop()
    : m_Loop(nullptr), m_Entries(nullptr), m_Objects(kMemRenderer), m_LightLists(kMemPoolAlloc),
      m_LightScratch(kMemPoolAlloc), m_Passes(kMemRenderer)
{
    m_Objects.reserve(256);
    m_LightLists.reserve(8192);
    m_LightScratch.reserve(8192);
}

// The offset is in bytes from the start of m_LightLists, which stays usable when the array
// reallocates while Prepare fills it. The returned reference does not survive such growth, so take
// it only after Prepare. It is meaningful only for entries that have pass records: entries skipped
// by Prepare keep offset 0.
const VertexLightList& VertexLitRenderLoop::GetLights(size_t entryIndex) const
{
    return *reinterpret_cast<const VertexLightList*>(m_LightLists.data() + m_Objects[entryIndex].lightBlockOffset);
}

// Keeps borrowed pointers to the loop and the entries, which Prepare and RenderPasses read, so
// both must outlive the call. The profiler's GPU category is switched for the duration and put
// back at the end.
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
    // sRGB writing needs linear colour space and a destination that takes it: either no target
    // texture or one with sRGB read/write on. In linear space, a target texture without that flag
    // gets false.
    const RenderTexture* target = loop.camera != nullptr ? loop.camera->GetCurrentTargetTexture() : nullptr;
    RenderPasses(linearColorSpace && (target == nullptr || target->GetSRGBReadWrite()));
    SetProfilerGPUTimeCategory(savedCategory);
}

// Fills m_Objects, m_LightLists and m_Passes from the entries, in entry order. An entry without a
// usable shader or subshader gets an object record but no passes, so it is not drawn by this loop.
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
        // Pushed before any of the early exits below, so that m_Objects[i] always belongs to
        // entries[i]; records find both through the same entryIndex.
        m_Objects.push_back(object);

        const bool lightmapped = HasVertexLitLightmap(*node.renderer, lightmapSettings);
        Prismel::IntShader* parsed = entry.shader != nullptr ? entry.shader->GetShader() : nullptr;
        if (parsed == nullptr)
            continue;
        // -1 means that the entry has no subshader chosen yet, and the shader is asked for the one
        // that suits the path. The range test afterwards also catches a shader that has none to
        // offer.
        int subShader = entry.subShaderIndex;
        if (subShader == -1)
            subShader = parsed->GetActiveSubShaderIndex(lightmapped ? kPathVertexLitLightmapped : kPathVertexLit);
        if (subShader < 0 || subShader >= parsed->GetSubShaderCount())
            continue;
        m_Objects[i].subShaderIndex = subShader;

        // Read before the list is added, because the current end of the array is where this
        // entry's block will begin.
        m_Objects[i].lightBlockOffset = int(m_LightLists.size());
        if (lightManager != nullptr)
            lightManager->FindVertexLightsForObject(node, lightmapped, m_LightLists, m_LightScratch);
        else
        {
            // Without a light manager an empty list is still written, so that GetLights finds a
            // valid block for this entry and RenderPasses needs no special case.
            const size_t at = AppendToBlock(m_LightLists, sizeof(VertexLightList));
            reinterpret_cast<VertexLightList*>(m_LightLists.data() + at)->count = 0;
        }

        const Prismel::SubShader& sub = parsed->GetSubShader(subShader);
        AppendDrawnPassRecords(
            sub, UInt32(i), kVertexPassFirstBit, kVertexPassMultipleBit,
            [&](const Prismel::Pass& pass) {
                // A pass is dropped if it has any option bit that the quality settings do not
                // enable. Options 1 give 1 & ~1 = 0 with soft vegetation on, so the pass is drawn;
                // with it off, 1 & ~0 = 1 and the pass is skipped. Options 2 are skipped either
                // way.
                return (pass.GetOptions() & ~qualityOptions) == 0 &&
                       IsVertexLitPassDrawn(pass.GetLightMode(), lightmapped, rgbmLightmaps);
            },
            [](int p, const Prismel::Pass&) { return UInt32(p) & kVertexPassIndexMask; }, m_Passes);
    }
}

// Walks the sorted records, where run counts how many records in a row have shared the state in
// previous. Run 0 means that lightmaps, lights and pass must be set up before drawing.
void VertexLitRenderLoop::RenderPasses(bool sRGBWrite)
{
    GfxDevice& device = GetGfxDevice();
    RenderLoop& loop = *m_Loop;
    RenderQueueEntries& entries = *m_Entries;
    // Renderables are drawn with the reuse flag down: they set their own passes.
    RenderableRangeCursor renderables(loop);
    const RenderSettings* settings = GetRenderSettingsPtr();
    const LightmapSettings* lightmaps = GetLightmapSettingsPtr();
    Matrix4x4f identity;
    identity.SetIdentity();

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
        if (renderables.EnterQueue(entry.queue, m_Batcher, true))
            run = 0;
        const bool staticBatched = renderer.GetStaticBatchIndex() != 0;
        VertexBatchState state;
        state.SetFromRecord(entry, object, record.GetPassIndex());
        state.lights = &lights;
        const Vector4f st = state.GetLightmapST();
        if (previous.lightmapIndex != entry.lightmapIndex)
            device.ClearCachedStateFlags();

        // An entry drawn in several passes joins a run only if it is statically batched. For
        // single-pass records with states A, A, B, run goes 0, 1, 0, so the second record reuses
        // the set-up of the first and the third gets its own.
        if ((staticBatched || (record.data & kVertexPassMultipleBit) == 0) && state.Equals(previous))
            ++run;
        else
        {
            // Renderers collected so far must be issued while their own pass and lights are still
            // set, so this comes before any state of the new record is applied.
            m_Batcher.Flush();
            previous = state;
            run = 0;
        }

        device.SetWorldMatrix(identity.GetPtr());
        // When the object set-up returns true, the record is given its own full set-up: the batch
        // is flushed and run goes back to 0. Clearing the remembered material keeps the next
        // record from being taken as a continuation.
        if (SetupRecordObject(device, settings, renderer, entry, object))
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
            // The bindings stay in channels for the rest of the run, since later records of it do
            // not come through here.
            channels = entry.material->SetPassWithShader(state.passIndex, entry.shader, object.subShaderIndex);
        }
        // A null result skips this record, and the later ones of its run as well, because channels
        // changes only at the next set-up.
        if (channels == nullptr)
            continue;
        BatchOrDrawRecord(m_Batcher, entry, *channels);
    }
    // The last batch has to go out before the reuse flag and sRGB writing are switched off; the
    // remaining renderables are drawn after that.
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
    // A camera loop without a vertex-lit loop draws nothing on this path.
    if (loop.vertexLitLoop != nullptr)
        DoVertexLitRenderLoop(*loop.vertexLitLoop, loop, entries, opaque, linearColorSpace);
}

// Allocated under kMemRenderer, so it must be released with DeleteVertexLitRenderLoop, which uses
// the same label.
VertexLitRenderLoop* CreateVertexLitRenderLoop() { return VORNA_NEW(VertexLitRenderLoop, kMemRenderer)(); }

void DeleteVertexLitRenderLoop(VertexLitRenderLoop* loop) { VORNA_DELETE(loop, kMemRenderer); }

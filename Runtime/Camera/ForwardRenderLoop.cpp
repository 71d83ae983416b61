// The forward render loop: prepare (subshader, light block and pass records per entry), sort, and
// render through the batcher with the renderables of the range between the queues.
#include "Runtime/Camera/ForwardRenderLoop.h"
#include "Runtime/Camera/PassRecordBuilder.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerMarkers.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/ShadowMapRenderer.h"
#include "Runtime/Camera/ShadowMaps.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/gles11/TextureCombinersGLES11.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Pass.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/SubShader.h"

namespace
{
// Path numbers for GetActiveSubShaderIndex. Prepare tries the forward path first, then one of the
// two vertex-lit paths depending on whether the object is lightmapped.
enum { kPathVertexLit = 0, kPathVertexLitLightmapped = 1, kPathForward = 2 };
// The fade value that stands for no LOD fade. It is compared with exact equality, so a record has
// to carry this same float for ENABLE_LOD_FADE to stay off.
const float kNoLODFade = 0.999f;

// Which passes of a subshader an entry draws (the light-mode table of the loop).
bool IsPassDrawn(int lightMode, bool fallback, bool lightmapped, bool rgbmLightmaps, int addLightCount)
{
    // The vertex-lit modes need the fallback and the forward modes need its absence, so an object
    // never draws both kinds. On the fallback path a lightmapped object takes one of the two
    // lightmapped modes in place of the plain Vertex pass. Without additional lights the
    // ForwardAdd pass gets no record at all.
    switch (lightMode)
    {
    case Prismel::kLightModeAlways: return true;
    case Prismel::kLightModeVertex: return fallback && !lightmapped;
    case Prismel::kLightModeVertexLM: return fallback && lightmapped && !rgbmLightmaps;
    case Prismel::kLightModeVertexLMRGBM: return fallback && lightmapped && rgbmLightmaps;
    case Prismel::kLightModeForwardBase: return !fallback;
    case Prismel::kLightModeForwardAdd: return !fallback && addLightCount > 0;
    default: return false;
    }
}

// 2 sqrt(pi): an SH band-0 coefficient of this times 1 / (2 sqrt(pi)) evaluates to the colour.
const float kAmbientToSH = 3.5449078f;

// The block of an object in a scene without lights: the ambient colour as SH band 0.
void AppendUnlitBlock(const ColorRGBAf& ambient, ForwardLightBlockBytes& blocks)
{
    ForwardLightsBlock block;
    // Zeroing sets the light counts and fades to 0, so a reader of the block finds no additional
    // or vertex lights. An ambient red of 0.5 is then stored as about 1.772 and evaluates back to
    // 0.5.
    std::memset(&block, 0, sizeof(block));
    block.mainLight = nullptr;
    block.sh[0] = ambient.r * kAmbientToSH;
    block.sh[1] = ambient.g * kAmbientToSH;
    block.sh[2] = ambient.b * kAmbientToSH;
    // Geometric growth: a block at a time would copy the whole array per object.
    const size_t at = AppendToBlock(blocks, sizeof(block));
    // Growing may move the array, so the write address is taken after the append.
    std::memcpy(blocks.data() + at, &block, sizeof(block));
}

// Returns -1, 0 or 1 over the keys that the opaque and the transparent order share. Records with
// the same state end up close together, which lets RenderPasses extend its runs. Shaders and
// materials are compared by instance ID, so the order does not depend on where they lie in memory.
int CompareCommonKeys(const RenderQueueEntry& a, const RenderQueueEntry& b, const ForwardPassRecord& ra,
                      const ForwardPassRecord& rb)
{
    const UInt32 firstA = ra.data & kForwardPassFirstBit, firstB = rb.data & kForwardPassFirstBit;
    if (firstA != firstB)
        return firstA != 0 ? -1 : 1;
    // As an unsigned 16-bit value an index of -1 becomes 65535 and sorts behind the smaller ones.
    if (UInt16(a.lightmapIndex) != UInt16(b.lightmapIndex))
        return UInt16(a.lightmapIndex) < UInt16(b.lightmapIndex) ? -1 : 1;
    // The larger index goes first, which puts 0, the value of objects outside a static batch,
    // behind the batched ones.
    if (a.staticBatchIndex != b.staticBatchIndex)
        return a.staticBatchIndex > b.staticBatchIndex ? -1 : 1;
    // Both batch indices are equal at this point, so testing that of a covers b as well.
    if (a.staticBatchIndex == 0 && a.materialIndex != b.materialIndex)
        return a.materialIndex < b.materialIndex ? -1 : 1;
    if (a.shader != b.shader)
    {
        const int idA = a.shader != nullptr ? a.shader->GetInstanceID() : 0;
        const int idB = b.shader != nullptr ? b.shader->GetInstanceID() : 0;
        if (idA != idB)
            return idA < idB ? -1 : 1;
    }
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

// Changes the global keyword set, so the choice holds for later draws until it is switched back.
void EnableKeyword(const char* name, bool on)
{
    ShaderKeywordSet& keywords = GetGlobalShaderKeywordSet();
    const ShaderKeyword key = ShaderKeywords::GetKeywordIndex(name);
    if (on)
        keywords.Enable(key);
    else
        keywords.Disable(key);
}

// The scene's ambient light in gamma space; black without render settings.
ColorRGBAf SceneAmbientLight()
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? settings->GetAmbientLight() : ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
}
}  // namespace

bool ForwardLightsBlock::Equals(const ForwardLightsBlock* a, const ForwardLightsBlock* b)
{
    // Null equals nothing, not even another null, so the empty state from ForwardBatchState::None
    // cannot match a record.
    if (a == nullptr || b == nullptr)
        return false;
    if (a->mainLight != b->mainLight || a->vertexLightCount != b->vertexLightCount ||
        a->addLightCount != b->addLightCount)
        return false;
    // The list holds the additional lights first and the vertex lights after them. Both counts
    // were found equal above, so one index fits both lists.
    const Light* const* lightsA = a->GetLights();
    const Light* const* lightsB = b->GetLights();
    for (int i = 0; i < a->addLightCount + a->vertexLightCount; ++i)
        if (lightsA[i] != lightsB[i])
            return false;
    // The SH coefficients have to match byte for byte; the tolerance below is for the fades alone.
    if (std::memcmp(a->sh, b->sh, sizeof(a->sh)) != 0)
        return false;
    return std::fabs(a->lastAddLightFade - b->lastAddLightFade) < 1e-6f &&
           std::fabs(a->lastVertexLightFade - b->lastVertexLightFade) < 1e-6f;
}

// The state before the first record. RenderPasses stores 0 or 1 in receiveShadows, so -1 differs
// from both, and together with the null light block it forces the first record to set up its pass.
ForwardBatchState ForwardBatchState::None()
{
    ForwardBatchState s;
    s.SetNone();
    s.lightMode = Prismel::kLightModeCount;
    s.lights = nullptr;
    s.receiveShadows = -1;
    return s;
}

bool ForwardBatchState::Equals(const ForwardBatchState& o) const
{
    // This test comes first because a state with null lights would otherwise differ from itself.
    if (this == &o)
        return true;
    return SharesWith(o) && ForwardLightsBlock::Equals(lights, o.lights) && lightMode == o.lightMode &&
           receiveShadows == o.receiveShadows;
}

bool ForwardOpaqueLess(const RenderQueueEntries& entries, const ForwardPassRecord& ra, const ForwardPassRecord& rb)
{
    // The opaque and transparent orders use the same helper and the same key comparison; the flag
    // tells the helper which of the two is wanted.
    return QueueRecordLess(entries, ra, rb, true, CompareCommonKeys);
}

bool ForwardTransparentLess(const RenderQueueEntries& entries, const ForwardPassRecord& ra,
                            const ForwardPassRecord& rb)
{
    return QueueRecordLess(entries, ra, rb, false, CompareCommonKeys);
}

void RecordBatchState::SetNone()
{
    rendererType = -1;
    transformType = -1;
    inverseScale = 0.0f;
    lodFade = 0.0f;
    material = nullptr;
    shader = nullptr;
    subShaderIndex = -1;
    passIndex = -1;
    lightmapIndex = -1;
    for (float& f : lightmapST)
        f = 0.0f;
}

// Gathers from the entry, its visible node and the per-object data what has to agree before two
// records can be drawn with one setup. The entry must have a node with a renderer, as both are
// dereferenced.
void RecordBatchState::SetFromRecord(const RenderQueueEntry& entry, const ForwardObjectData& object, int pass)
{
    const VisibleRendererRecord& node = *entry.node;
    rendererType = node.renderer->GetRendererType();
    transformType = node.placement.transformType;
    inverseScale = object.inverseScale;
    lodFade = object.lodFade;
    material = entry.material;
    shader = entry.shader;
    subShaderIndex = object.subShaderIndex;
    passIndex = pass;
    lightmapIndex = entry.lightmapIndex;
    // Members of a static batch yield the same fixed value here, so differences in their own
    // tiling do not split the batch.
    const Vector4f st = RecordLightmapST(*node.renderer);
    lightmapST[0] = st.x;
    lightmapST[1] = st.y;
    lightmapST[2] = st.z;
    lightmapST[3] = st.w;
}

bool RecordBatchState::SharesWith(const RecordBatchState& o) const
{
    // Fades closer than 1/16 count as the same: 0.50 and 0.55 can share a batch, 0.50 and 0.60
    // cannot. RenderPasses compares with the record that began the run, so small steps from record
    // to record cannot add up past the tolerance.
    return rendererType == o.rendererType && transformType == o.transformType && material == o.material &&
           shader == o.shader && subShaderIndex == o.subShaderIndex && passIndex == o.passIndex &&
           CompareApproximately(inverseScale, o.inverseScale, 1e-6f) &&
           CompareApproximately(lodFade, o.lodFade, 0.0625f) && lightmapIndex == o.lightmapIndex &&
           std::memcmp(lightmapST, o.lightmapST, sizeof(lightmapST)) == 0;
}

// Sets what belongs to the object and not to the pass, which is why RenderPasses calls it for
// every record, even one that joins a run. The result comes from ApplyCustomProperties, and true
// makes the caller end the current batch.
bool SetupRecordObject(GfxDevice& device, const RenderSettings* settings, BaseRenderer& renderer,
                       const RenderQueueEntry& entry, const ForwardObjectData& object)
{
    if (settings != nullptr)
        settings->SetupAmbient();
    else
    {
        // Black is set explicitly, as the device would otherwise keep the ambient colour of an
        // earlier draw.
        const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        device.SetAmbient(black);
    }
    SetupObjectScaleAndLODFade(device, object.lodFade, object.inverseScale);
    return renderer.ApplyCustomProperties(*entry.material, *entry.shader, object.subShaderIndex);
}

void SetupObjectScaleAndLODFade(GfxDevice& device, float lodFade, float inverseScale)
{
    device.SetInverseScale(inverseScale);
    // The last two components carry the fade and the inverse scale to the shaders; the first two
    // are left at 0.
    const float scale[4] = {0.0f, 0.0f, lodFade, inverseScale};
    device.GetBuiltinParamValues().SetInstanceVectorParam(scale);
    EnableKeyword("ENABLE_LOD_FADE", lodFade != kNoLODFade);
}

ColorRGBAf GammaToActiveColorSpace(const ColorRGBAf& color)
{
    // The input is taken as gamma values and converted only when the active space is 1, linear. A
    // channel of 0.5 becomes about 0.214, while alpha passes through unchanged.
    if (GetActiveColorSpace() != 1)
        return color;
    return ColorRGBAf(GammaToLinearSpace(color.r), GammaToLinearSpace(color.g), GammaToLinearSpace(color.b), color.a);
}

// Walks the renderables once, in step with the sorted records. m_LastQueue begins at queueStart,
// so records of that first queue trigger no draw; renderables there wait for a record of a higher
// queue or for DrawRest.
RenderableRangeCursor::RenderableRangeCursor(const RenderLoop& loop)
    : m_Loop(loop), m_Renderables(GetRenderManager().GetRenderables()), m_Next(m_Renderables.begin()),
      m_LastQueue(loop.queueStart)
{
}

bool RenderableRangeCursor::EnterQueue(int queue, RendererBatcher& batcher, bool reuseCombiners)
{
    if (queue <= m_LastQueue)
        return false;
    // What the batcher holds belongs to an earlier queue and has to reach the device before the
    // renderables do.
    batcher.Flush();
    if (reuseCombiners)
        SetTextureCombinerReuse(false);
    DrawUpTo(queue);
    m_LastQueue = queue;
    if (reuseCombiners)
        SetTextureCombinerReuse(true);
    // True tells the caller that other drawing took place in between, so its pass state has to be
    // set again.
    return true;
}

void RenderableRangeCursor::DrawUpTo(int queue)
{
    // Relies on the renderables being in ascending queue order. The iterator also moves past those
    // that are suppressed or lie before queueStart, so none is met twice. In a range starting at
    // 2000, DrawUpTo(2450) steps over one at 1000 and draws those from 2000 to 2450.
    for (; m_Next != m_Renderables.end() && m_Next->first <= queue; ++m_Next)
        if (!m_Loop.suppressRenderables && m_Next->first >= m_Loop.queueStart)
            m_Next->second->RenderRenderable(m_Loop.hasReplacementShader);
}

void RenderableRangeCursor::DrawRest()
{
    // queueEnd is exclusive, so an end of 2500 draws up to 2499. The exception is
    // kQueueTransparentEnd, where the last queue itself is included.
    DrawUpTo(m_Loop.queueEnd == kQueueTransparentEnd ? m_Loop.queueEnd : m_Loop.queueEnd - 1);
}

void BatchOrDrawRecord(RendererBatcher& batcher, const RenderQueueEntry& entry, const ShaderChannelBindings& channels)
{
    VisibleRendererRecord& node = *entry.node;
    if (Renderer* component = Renderer::FromBaseRenderer(node.renderer))
        batcher.Add(component, entry.subsetIndex, &channels, node.placement.worldMatrix, node.placement.transformType);
    else
    {
        // The batched records come earlier in the sorted order, so they are drawn first. The
        // matrix is set after the flush, which may set matrices of its own.
        batcher.Flush();
        SetupObjectMatrix(node.placement.worldMatrix, node.placement.transformType);
        node.renderer->Render(entry.subsetIndex, channels);
    }
}

Vector4f RecordLightmapST(const BaseRenderer& renderer)
{
    // Scale 1 and offset 0 leave the coordinates of a static batch member as they are and give the
    // members one common value.
    return renderer.GetStaticBatchIndex() != 0 ? Vector4f(1.0f, 1.0f, 0.0f, 0.0f) : renderer.GetLightmapTilingOffset();
}

ForwardRenderLoop::ForwardRenderLoop()
    : m_Loop(nullptr), m_Entries(nullptr), m_Objects(kMemRenderer), m_LightBlocks(kMemPoolAlloc),
      m_LightScratch(kMemPoolAlloc), m_Passes(kMemRenderer), m_ShadowedLights(kMemRenderer),
      m_CollectorIndices(kMemRenderer), m_MainShadowLight(nullptr)
{
    // Room in bytes, taken up front so that the first objects do not make the arrays grow.
    m_LightBlocks.reserve(8192);
    m_LightScratch.reserve(8192);
}

// Blocks are found by byte offset and not by pointer, because Prepare keeps appending and growth
// can move them; the reference is good until the next append. An entry without a usable subshader
// keeps offset 0, which is not a block of its own, so ask only for entries whose block was added.
const ForwardLightsBlock& ForwardRenderLoop::GetLights(size_t entryIndex) const
{
    return *reinterpret_cast<const ForwardLightsBlock*>(m_LightBlocks.data() + m_Objects[entryIndex].lightBlockOffset);
}

void ForwardRenderLoop::Run(RenderLoop& loop, RenderQueueEntries& entries, bool opaque, bool prePassObjects,
                            RenderTexture* collectedShadows, bool)
{
    // The loop object is kept between calls, so everything the last run left is cleared here. The
    // lists hold indices and light pointers that mean nothing for the new entries.
    m_Loop = &loop;
    m_Entries = &entries;
    m_Objects.resize_uninitialized(0);
    m_LightBlocks.resize_uninitialized(0);
    m_LightScratch.resize_uninitialized(0);
    m_Passes.resize_uninitialized(0);
    m_ShadowedLights.resize_uninitialized(0);
    m_CollectorIndices.resize_uninitialized(0);
    m_MainReceiverBounds.Init();
    m_MainShadowLight = nullptr;
    // GPU samples of these draws count as opaque or transparent geometry.
    const int savedCategory = GetProfilerGPUTimeCategory();
    SetProfilerGPUTimeCategory(opaque ? 1 : 2);
    const Object* camera = loop.camera;
    {
        // Prepare fills m_Passes, Sort orders it and RenderPasses reads it, so the three steps
        // cannot change places.
        ProfilerAutoSample sample(opaque ? gRenderForwardOpaquePrepare : gRenderForwardAlphaPrepare, camera);
        Prepare(opaque);
    }
    {
        ProfilerAutoSample sample(opaque ? gRenderForwardOpaqueSort : gRenderForwardAlphaSort, camera);
        Sort(opaque);
    }
    {
        ProfilerInformation& marker = opaque ? gRenderForwardOpaqueRender : gRenderForwardAlphaRender;
        ProfilerAutoSample sample(marker, camera);
        GfxDevice& device = GetGfxDevice();
        device.BeginProfileEvent(marker.name);
        bool sRGBWrite = false;
        if (GetActiveColorSpace() == 1)
        {
            RenderTexture* target = loop.camera->GetCurrentTargetTexture();
            // Writing sRGB matters only in linear colour space. Rendering without a target texture
            // counts as sRGB; a texture decides by its own flag.
            sRGBWrite = target == nullptr || target->GetSRGBReadWrite();
        }
        RenderPasses(collectedShadows, prePassObjects, sRGBWrite);
        device.EndProfileEvent();
    }
    SetProfilerGPUTimeCategory(savedCategory);
}

// Fills m_Objects in step with the entries, then adds a light block and the drawn passes for each
// entry with a usable subshader. The same walk gathers the shadow receivers: the collector list,
// the bounds for the main light and the bounds for the additional lights.
void ForwardRenderLoop::Prepare(bool opaque)
{
    const QualitySettings* qualitySettings = GetQualitySettingsPtr();
    const ShadowCullData* shadowCull = m_Loop->shadowCullData;
    const float shadowDistance = qualitySettings != nullptr ? qualitySettings->GetShadowDistance() : 0.0f;
    // Only the opaque call prepares shadows: transparent objects never receive them here.
    const bool shadowsOn = opaque && shadowCull != nullptr && ShadowsSupported() && qualitySettings != nullptr &&
                           qualitySettings->GetCurrent().shadows != 0 && shadowCull->shadowDistance > 0.0f;
    // The option bits that are met at present. A pass that needs a bit missing here is dropped:
    // options 1 with soft vegetation off leaves 1 & ~0 = 1, which is not 0.
    const int qualityOptions = IsSoftVegetationEnabled() ? 1 : 0;
    const ColorRGBAf ambient = GammaToActiveColorSpace(SceneAmbientLight());
    const bool rgbmLightmaps = false;
    const QualitySettings* quality = GetQualitySettingsPtr();
    const int pixelLightCount = quality != nullptr ? quality->GetCurrent().pixelLightCount : 0;
    const LightmapSettings* lightmapSettings = GetLightmapSettingsPtr();
    const bool dualLightmaps = lightmapSettings != nullptr && lightmapSettings->GetLightmapsMode() == 1;
    LightManager* lightManager = GetLightManagerPtr();
    RenderQueueEntries& entries = *m_Entries;
    m_Objects.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
    {
        RenderQueueEntry& entry = entries[i];
        VisibleRendererRecord& node = *entry.node;
        const bool lightmapped = node.renderer->IsLightmapped();
        ForwardObjectData object;
        object.inverseScale = node.placement.invScale;
        object.lodFade = node.lodFade;
        object.lightBlockOffset = 0;
        object.subShaderIndex = -1;
        // Pushed before the exits below, so that m_Objects[i] belongs to entries[i] even when the
        // entry draws nothing.
        m_Objects.push_back(object);

        Prismel::IntShader* parsed = entry.shader != nullptr ? entry.shader->GetShader() : nullptr;
        if (parsed == nullptr)
            continue;
        bool fallback = false;
        int subShader = entry.subShaderIndex;
        // An index of -1 means the entry brings no subshader of its own. One that it does bring is
        // treated as a forward subshader; fallback is set only after the search for the forward
        // path has failed.
        if (subShader == -1)
            subShader = parsed->GetActiveSubShaderIndex(kPathForward);
        if (subShader == -1)
        {
            fallback = true;
            subShader = parsed->GetActiveSubShaderIndex(lightmapped ? kPathVertexLitLightmapped : kPathVertexLit);
        }
        // Leaving here makes no pass records, so RenderPasses never asks for the light block this
        // entry lacks.
        if (subShader < 0 || subShader >= parsed->GetSubShaderCount())
            continue;
        const Prismel::SubShader& sub = parsed->GetSubShader(subShader);
        m_Objects[i].subShaderIndex = subShader;

        // Without a ForwardAdd pass an additional light could not be drawn, so the light search is
        // told to plan for none.
        const bool noPixelLights = !fallback && !sub.HasForwardAddPass();
        // The size before the append is the offset of the new block, so it has to be read first.
        m_Objects[i].lightBlockOffset = int(m_LightBlocks.size());
        if (lightManager != nullptr)
            lightManager->FindForwardLightsForObject(node, lightmapped, dualLightmaps, fallback, pixelLightCount,
                                                     noPixelLights, ambient, m_LightBlocks, m_LightScratch);
        else
            AppendUnlitBlock(ambient, m_LightBlocks);
        const int addLights = GetLights(i).addLightCount;
        if (shadowsOn && IsObjectInShadowRange(*shadowCull, node.placement.worldAABB))
        {
            // Objects that receive no shadows are listed too, so that they are drawn into the
            // screen-space buffer and cover what lies behind them.
            m_CollectorIndices.push_back(int(i));
            if (node.renderer->GetReceiveShadows())
            {
                const ForwardLightsBlock& block = GetLights(i);
                // The first receiver whose main light has shadows picks the one main shadow light
                // of this run. Receivers with another main light do not widen its bounds and get
                // no main shadow in RenderPasses.
                if (m_MainShadowLight == nullptr && block.mainLight != nullptr && block.mainLight->GetShadows() != 0)
                    m_MainShadowLight = block.mainLight;
                if (block.mainLight != nullptr && block.mainLight == m_MainShadowLight)
                    m_MainReceiverBounds.Encapsulate(node.placement.worldAABB);
                if (sub.HasForwardAddShadows())
                    AddShadowReceiverToLights(node.placement.worldAABB, block, m_Loop->worldToCamera, shadowDistance);
            }
        }

        AppendDrawnPassRecords(
            sub, UInt32(i), kForwardPassFirstBit, kForwardPassMultipleBit,
            [&](const Prismel::Pass& pass) {
                return (pass.GetOptions() & ~qualityOptions) == 0 &&
                       IsPassDrawn(pass.GetLightMode(), fallback, lightmapped, rgbmLightmaps, addLights);
            },
            [](int p, const Prismel::Pass& pass) {
                // The pass index takes the low bits and the light mode the bits from
                // kForwardPassLightModeShift up, to be read back while rendering.
                return UInt32(p) | (UInt32(pass.GetLightMode()) << kForwardPassLightModeShift);
            },
            m_Passes);
    }
}

void ForwardRenderLoop::Sort(bool opaque)
{
    const RenderQueueEntries& entries = *m_Entries;
    // std::sort may swap records that compare equal, so an order that matters has to be decided by
    // the comparison.
    if (opaque)
        std::sort(m_Passes.begin(), m_Passes.end(),
                  [&entries](const ForwardPassRecord& a, const ForwardPassRecord& b) { return ForwardOpaqueLess(entries, a, b); });
    else
        std::sort(m_Passes.begin(), m_Passes.end(), [&entries](const ForwardPassRecord& a, const ForwardPassRecord& b) {
            return ForwardTransparentLess(entries, a, b);
        });
}

void ForwardRenderLoop::RenderPasses(RenderTexture* collectedShadows, bool prePassObjects, bool sRGBWrite)
{
    GfxDevice& device = GetGfxDevice();
    RenderLoop& loop = *m_Loop;
    RenderQueueEntries& entries = *m_Entries;
    RenderableRangeCursor renderables(loop);
    const RenderSettings* settings = GetRenderSettingsPtr();
    const LightmapSettings* lightmaps = GetLightmapSettingsPtr();

    // Additional lights draw inside their scissor; the caller's scissor comes back after each.
    ResetShadowKeywords();
    const bool scissorWasEnabled = device.IsScissorEnabled();
    int savedScissor[4] = {0, 0, 0, 0};
    device.GetScissorRect(savedScissor);
    static const float kNoSH[27] = {};

    // Shadow maps first: they change the target and the matrices, which the camera then sets again.
    const QualitySettings* quality = GetQualitySettingsPtr();
    const float shadowDistance = quality != nullptr ? quality->GetShadowDistance() : 0.0f;
    const bool allowSoft = !gGraphicsCaps.disableSoftShadows && quality != nullptr &&
                           quality->GetCurrent().shadows >= 2 && shadowDistance > 0.0f;
    ShadowCullData cullCopy;
    if (loop.shadowCullData != nullptr)
        cullCopy = *loop.shadowCullData;
    // Taken before the maps are rendered: even if the main map fails and m_MainShadowLight is
    // cleared, the target and matrices may have changed and the camera has to set them again.
    const bool anyShadows = m_MainShadowLight != nullptr || !m_ShadowedLights.empty();
    const LightmapSettings* lightmapSettings = GetLightmapSettingsPtr();
    const bool dualInForward = lightmapSettings != nullptr && lightmapSettings->UseDualLightmapsInForward();
    RenderTexture* mainShadowMap = nullptr;
    Matrix4x4f mainWorldToShadow = Matrix4x4f::identity;
    // A buffer handed in by the caller is used as it is and stays the caller's; the release after
    // the loop leaves it out.
    if (collectedShadows != nullptr)
        mainShadowMap = collectedShadows;
    else if (m_MainShadowLight != nullptr)
    {
        // The margin keeps a flat receiver from giving a box without volume: a floor at height 0
        // spans -0.01 to 0.01.
        const MinMaxBounds bounds(m_MainReceiverBounds.GetMin() - Vector3f(0.01f, 0.01f, 0.01f),
                                  m_MainReceiverBounds.GetMax() + Vector3f(0.01f, 0.01f, 0.01f));
        mainShadowMap = RenderLightShadowMap(cullCopy, *m_MainShadowLight, mainWorldToShadow, bounds, allowSoft,
                                             dualInForward);
        // Without a map the light counts as unshadowed; the base pass would otherwise dereference
        // a null mainShadowMap.
        if (mainShadowMap == nullptr)
            m_MainShadowLight = nullptr;
    }
    for (ForwardShadowedLight& shadowed : m_ShadowedLights)
    {
        const MinMaxBounds bounds(shadowed.receiverMin - Vector3f(0.01f, 0.01f, 0.01f),
                                  shadowed.receiverMax + Vector3f(0.01f, 0.01f, 0.01f));
        shadowed.shadowMap =
            RenderLightShadowMap(cullCopy, *shadowed.light, shadowed.worldToShadow, bounds, allowSoft, false);
    }
    if (anyShadows)
    {
        loop.camera->SetupRender(Camera::kRenderFlagSetRenderTarget);
        // On its CollectShadows path RenderLightShadowMap does not reset the keywords itself, so
        // they are cleared before normal drawing starts.
        ResetShadowKeywords();
    }
    const Camera& camera = *loop.camera;
    // The additional light's rendered shadow map, null when it has none.
    auto findShadowedLight = [this](const Light* light) -> const ForwardShadowedLight* {
        for (const ForwardShadowedLight& shadowed : m_ShadowedLights)
            if (shadowed.light == light && shadowed.shadowMap != nullptr)
                return &shadowed;
        return nullptr;
    };

    device.SetViewMatrix(loop.worldToCamera.GetPtr());
    // previous is the state of the record that began the current run, and run counts the records
    // that joined it since. A run of 0 means that the pass has to be set up.
    ForwardBatchState previous = ForwardBatchState::None();
    int run = 0;
    const ShaderChannelBindings* channels = nullptr;
    device.SetSRGBWrite(sRGBWrite);
    Matrix4x4f identity;
    identity.SetIdentity();

    for (const ForwardPassRecord& record : m_Passes)
    {
        RenderQueueEntry& entry = entries[record.entryIndex];
        const ForwardObjectData& object = m_Objects[record.entryIndex];
        VisibleRendererRecord& node = *entry.node;
        BaseRenderer& renderer = *node.renderer;
        const ForwardLightsBlock& lights = GetLights(record.entryIndex);
        if (renderables.EnterQueue(entry.queue, m_Batcher, false))
            run = 0;
        const bool staticBatched = renderer.GetStaticBatchIndex() != 0;
        ForwardBatchState state;
        state.SetFromRecord(entry, object, record.GetPassIndex());
        state.lightMode = record.GetLightMode();
        state.lights = &lights;
        const bool receives = anyShadows && renderer.GetReceiveShadows() && loop.shadowCullData != nullptr &&
                              IsObjectInShadowRange(*loop.shadowCullData, node.placement.worldAABB);
        state.receiveShadows = receives ? 1 : 0;
        const Vector4f st = state.GetLightmapST();

        // A record joins the run if its state is equal and none of three cases applies: a
        // ForwardAdd pass, which is drawn light by light; an object outside static batches that
        // has several passes or comes with prePassObjects; such an object casting shadows while
        // there is a main shadow light. Static batch members are exempt from the last two.
        const bool continues = !(!staticBatched && ((record.data & kForwardPassMultipleBit) != 0 || prePassObjects)) &&
                               state.lightMode != Prismel::kLightModeForwardAdd &&
                               !(!staticBatched && m_MainShadowLight != nullptr && renderer.GetCastShadows()) &&
                               state.Equals(previous);
        if (continues)
            ++run;
        else
        {
            // The batcher still holds records of the old state, which have to be drawn before the
            // lights and the pass change below.
            m_Batcher.Flush();
            previous = state;
            run = 0;
        }

        if (SetupRecordObject(device, settings, renderer, entry, object))
        {
            // Custom properties belong to this object alone. With run at 0 this record sets its
            // pass again, and since a drawn record has a material, the null in previous keeps the
            // next one from joining.
            m_Batcher.Flush();
            previous.material = nullptr;
            run = 0;
        }

        if (state.lightMode == Prismel::kLightModeForwardAdd)
        {
            const Light* const* addLights = lights.GetLights();
            // One draw for each additional light. With three lights and a lastAddLightFade of 0.4
            // the fades are 1, 1 and 0.4, so just the last light is dimmed.
            for (int k = 0; k < lights.addLightCount; ++k)
            {
                const Light& light = *addLights[k];
                const float fade = k == lights.addLightCount - 1 ? lights.lastAddLightFade : 1.0f;
                SetupForwardAddLight(light, fade);
                // A directional light reaches the whole screen, so there is no smaller rectangle
                // to limit it to.
                const bool scissored = light.GetType() != Light::kDirectional;
                if (scissored)
                    SetLightScissorRect(light.GetScreenRect(), loop.cameraRect, false, device);
                bool shadowKeywords = false;
                if (receives && light.GetShadows() != 0)
                    if (const ForwardShadowedLight* shadowed = findShadowedLight(&light))
                    {
                        // Parameters and keywords have to be in place before SetPassWithShader,
                        // which chooses the shader variant by them. They are reset after the draw
                        // so that a following light without shadows does not inherit them.
                        SetupShadowReceiverParams(light, camera, *shadowed->shadowMap, shadowed->worldToShadow, false);
                        SetShadowKeywords(light.GetType(), light.GetShadows(), light.GetType() == Light::kDirectional,
                                          allowSoft);
                        shadowKeywords = true;
                    }
                if (const ShaderChannelBindings* addChannels =
                        entry.material->SetPassWithShader(state.passIndex, entry.shader, object.subShaderIndex))
                {
                    SetupObjectMatrix(node.placement.worldMatrix, node.placement.transformType);
                    renderer.Render(entry.subsetIndex, *addChannels);
                }
                if (shadowKeywords)
                    ResetShadowKeywords();
                if (scissored)
                    ApplyScissorRect(scissorWasEnabled, savedScissor, device);
            }
            // These draws went straight to the device, past the batcher, so the shared setup below
            // does not apply.
            continue;
        }

        if (run == 0)
        {
            switch (state.lightMode)
            {
            case Prismel::kLightModeAlways:
                // Lights and SH are cleared so that an Always pass does not pick up values left by
                // the run before it.
                device.DisableLights(0);
                SetSHConstants(kNoSH);
                if (lightmaps != nullptr)
                    SetupLightmaps(*lightmaps, entry.lightmapIndex, st, false);
                break;
            case Prismel::kLightModeForwardBase:
                // The world matrix may still be that of the last object drawn, so it is reset
                // before the lights are set up.
                device.SetWorldMatrix(identity.GetPtr());
                SetupForwardBaseLights(lights);
                if (lightmaps != nullptr)
                    SetupLightmaps(*lightmaps, entry.lightmapIndex, st, false);
                // One test serves the whole run, because the main light and receiveShadows are
                // both part of the compared state.
                if (receives && m_MainShadowLight != nullptr && lights.mainLight == m_MainShadowLight)
                {
                    SetupShadowReceiverParams(*m_MainShadowLight, camera, *mainShadowMap, mainWorldToShadow, false);
                    SetShadowKeywords(m_MainShadowLight->GetType(), m_MainShadowLight->GetShadows(), true, allowSoft);
                }
                break;
            default:  // the vertex-lit passes
                device.SetWorldMatrix(identity.GetPtr());
                if (lightmaps != nullptr)
                    SetupLightmaps(*lightmaps, entry.lightmapIndex, st, true);
                // The vertex lights follow the additional ones in the list: with 2 additional and
                // 3 vertex lights they are elements 2 to 4.
                SetVertexLightsFromList(lights.vertexLightCount, lights.GetLights() + lights.addLightCount);
                break;
            }
            // Comes after lights, lightmaps and keywords, which the pass relies on. The channels
            // then serve the further records of the run.
            channels = entry.material->SetPassWithShader(state.passIndex, entry.shader, object.subShaderIndex);
            if (state.lightMode == Prismel::kLightModeForwardBase)
                ResetShadowKeywords();
        }
        // A pass that could not be set draws nothing, and the records that join its run are
        // skipped along with it.
        if (channels == nullptr)
            continue;
        BatchOrDrawRecord(m_Batcher, entry, *channels);
    }
    // The last batch may still read the shadow maps, so it is drawn before they are released
    // below.
    m_Batcher.Flush();
    ResetShadowKeywords();
    ApplyScissorRect(scissorWasEnabled, savedScissor, device);
    // The manager is asked only for textures this render took (it exists whenever one was taken).
    if (mainShadowMap != nullptr && mainShadowMap != collectedShadows)
        GetRenderBufferManager().ReleaseTempBuffer(mainShadowMap);
    for (ForwardShadowedLight& shadowed : m_ShadowedLights)
        if (shadowed.shadowMap != nullptr)
        {
            GetRenderBufferManager().ReleaseTempBuffer(shadowed.shadowMap);
            shadowed.shadowMap = nullptr;
        }
    // Draws the renderables behind the queue of the last record, or the whole range if no record
    // went past queueStart.
    renderables.DrawRest();
    device.SetSRGBWrite(false);
    // The renderables may have left another view matrix, so the camera's is set once more.
    device.SetViewMatrix(loop.worldToCamera.GetPtr());
}

// Takes the cull data by value, so changes made to it for one light do not reach the next. A map
// that is returned is a temporary buffer, which RenderPasses releases after its last batch.
RenderTexture* ForwardRenderLoop::RenderLightShadowMap(ShadowCullData cullData, const Light& light,
                                                      Matrix4x4f& outWorldToShadow, const MinMaxBounds& receiverBounds,
                                                      bool allowSoft, bool dualInForward)
{
    SetShadowKeywords(light.GetType(), light.GetShadows(), false, allowSoft);
    GetGfxDevice().SetViewMatrix(m_Loop->worldToCamera.GetPtr());
    Matrix4x4f worldToShadow[4];
    RenderTexture* map = RenderShadowMap(cullData, receiverBounds, !dualInForward, const_cast<Light&>(light), worldToShadow);
    // Just the first of the four matrices goes out. Where the splits are resolved in screen space,
    // CollectShadows gets all four and the caller receives the finished buffer.
    outWorldToShadow = worldToShadow[0];
    if (DeviceCollectsShadowsInScreenSpace() && map != nullptr && light.GetType() == Light::kDirectional)
    {
        SetShadowKeywords(Light::kDirectional, light.GetShadows(), false, allowSoft);
        return CollectShadows(map, light, worldToShadow, cullData.splitDistances, cullData.splitSpheres, allowSoft,
                              dualInForward);
    }
    ResetShadowKeywords();
    return map;
}

// Turns the shadow map of a directional light into a screen-space buffer by drawing the listed
// objects with their collector pass. It takes over shadowMap and releases it in every case, and
// gives null when no buffer was available.
RenderTexture* ForwardRenderLoop::CollectShadows(RenderTexture* shadowMap, const Light& light,
                                                const Matrix4x4f worldToShadow[4], const float splitDistances[5],
                                                const Vector4f splitSpheres[4], bool allowSoft, bool dualInForward)
{
    ProfilerAutoSample sample(gRenderForwardOpaqueCollectShadows, m_Loop->camera);
    GfxDevice& device = GetGfxDevice();
    device.BeginProfileEvent(gRenderForwardOpaqueCollectShadows.name);
    const int savedCategory = GetProfilerGPUTimeCategory();
    SetProfilerGPUTimeCategory(3);
    RenderQueueEntries& entries = *m_Entries;
    // Sorts the indices and not the entries, so entries and m_Objects stay in step. The larger
    // sortDistance goes first.
    std::sort(m_CollectorIndices.begin(), m_CollectorIndices.end(),
              [&entries](int a, int b) { return entries[size_t(a)].sortDistance > entries[size_t(b)].sortDistance; });

    Camera& camera = *m_Loop->camera;
    RenderTexture* target = camera.GetCurrentTargetTexture();
    // The camera's depth can be shared if its target is a texture with depth that exists or can be
    // created now. The new buffer then asks for no depth of its own.
    const bool shareDepth = target != nullptr && target->GetDepthFormat() != 0 && (target->IsCreated() || target->Create());
    RenderBufferManager& buffers = GetRenderBufferManager();
    RenderTexture* collected = buffers.GetTempBuffer(-1, -1, shareDepth ? 0 : 2, 0, 0, kRTReadWriteLinear);
    const float white[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    if (collected != nullptr)
    {
        if (shareDepth)
        {
            // The colour surface is fetched next, so the buffer has to exist by then.
            if (!collected->IsCreated())
                collected->Create();
            RenderSurfaceRef color = collected->GetColorSurfaceHandle();
            RenderTexture::SetActiveSurfaces(1, &color, target->GetDepthSurfaceHandle(), collected,
                                             collected->GetGLWidth(), collected->GetGLHeight(), -1, 0);
        }
        else
            RenderTexture::SetActive(collected);
        // Shared depth belongs to the camera's target and has to survive, so only colour is
        // cleared in that case. White, meaning no shadow, remains wherever no object is drawn.
        device.Clear(shareDepth ? kGfxClearColor : kGfxClearAll, white, 1.0f, 0);
        // Called without kRenderFlagSetRenderTarget, so that the buffer made active above stays
        // the target.
        camera.SetupRender(0);
        SetupShadowReceiverParams(light, camera, *shadowMap, worldToShadow[0], dualInForward);
        SetShadowSplitParams(worldToShadow, splitDistances, splitSpheres);
        light.SetLightColorAndTexture(1.0f);
        device.SetViewMatrix(m_Loop->worldToCamera.GetPtr());
        for (int index : m_CollectorIndices)
        {
            RenderQueueEntry& entry = entries[size_t(index)];
            const ForwardObjectData& object = m_Objects[size_t(index)];
            if (entry.shader == nullptr || entry.shader->GetShadowCollectorPass() == nullptr || object.subShaderIndex < 0)
                continue;
            VisibleRendererRecord& node = *entry.node;
            SetupObjectScaleAndLODFade(device, object.lodFade, object.inverseScale);
            // The result is not needed, as each object is drawn on its own and there is no batch
            // to end.
            node.renderer->ApplyCustomProperties(*entry.material, *entry.shader, object.subShaderIndex);
            if (const ShaderChannelBindings* channels = entry.material->SetShadowCollectorPass(object.subShaderIndex))
            {
                SetupObjectMatrix(node.placement.worldMatrix, node.placement.transformType);
                node.renderer->Render(entry.subsetIndex, *channels);
            }
        }
    }
    // The collector draws were the last to read the map. It is released even if collected is null,
    // or it would stay taken.
    buffers.ReleaseTempBuffer(shadowMap);
    // The blur needs both a light with soft shadows, 2, and a quality level that allows them; its
    // result takes the place of the sharp buffer.
    if (collected != nullptr && light.GetShadows() == 2 && allowSoft)
        collected = BlurScreenSpaceShadows(collected, 2, camera.GetFar(), light.GetShadowSettings().m_Softness,
                                           light.GetShadowSettings().m_SoftnessFade);
    SetProfilerGPUTimeCategory(savedCategory);
    device.EndProfileEvent();
    return collected;
}

// Adds the receiver's box to the record of each shadow-casting additional light, so
// m_ShadowedLights holds at most one record per light, with the union of its receivers as bounds.
void ForwardRenderLoop::AddShadowReceiverToLights(const AABB& worldBounds, const ForwardLightsBlock& lights,
                                                  const Matrix4x4f& worldToCamera, float shadowDistance)
{
    const Vector3f lo = worldBounds.GetCenter() - worldBounds.GetExtent();
    const Vector3f hi = worldBounds.GetCenter() + worldBounds.GetExtent();
    const Light* const* addLights = lights.GetLights();
    for (int k = 0; k < lights.addLightCount; ++k)
    {
        const Light* light = addLights[k];
        if (light->GetShadows() == 0)
            continue;
        ForwardShadowedLight* found = nullptr;
        for (ForwardShadowedLight& shadowed : m_ShadowedLights)
            if (shadowed.light == light)
                found = &shadowed;
        if (found != nullptr)
        {
            // The box grows per axis: receivers spanning 0 to 2 and 5 to 6 in x give 0 to 6.
            found->receiverMin = min(found->receiverMin, lo);
            found->receiverMax = max(found->receiverMax, hi);
            continue;
        }
        if (light->GetType() != Light::kDirectional)
        {
            const Transform* transform =
                light->GetGameObjectPtr() != nullptr ? light->GetGameObject().QueryComponent<Transform>() : nullptr;
            if (transform != nullptr)
            {
                const Vector3f p = transform->GetPosition();
                // Camera-space z of the light from the third matrix row. The view runs along -z,
                // so -depth is the distance ahead and subtracting the range gives the nearest
                // reach. At a shadow distance of 40, a light 60 ahead with range 10 is dropped
                // (50) and one with range 25 is kept (35).
                const float depth = worldToCamera.Get(2, 0) * p.x + worldToCamera.Get(2, 1) * p.y +
                                    worldToCamera.Get(2, 2) * p.z + worldToCamera.Get(2, 3);
                if (-depth - light->GetRange() > shadowDistance)
                    continue;
            }
        }
        ForwardShadowedLight added;
        added.worldToShadow.SetIdentity();
        added.receiverMin = lo;
        added.receiverMax = hi;
        added.light = light;
        added.shadowMap = nullptr;
        m_ShadowedLights.push_back(added);
    }
}

void DoForwardRenderLoop(RenderLoop& loop, RenderQueueEntries& entries, bool opaque, bool prePassObjects,
                         RenderTexture* collectedShadows, bool linearColorSpace)
{
    // Made on first use and kept in the RenderLoop, so the opaque and transparent calls share one
    // object and its arrays.
    if (loop.forwardLoop == nullptr)
        loop.forwardLoop = VORNA_NEW(ForwardRenderLoop, kMemRenderer)();
    loop.forwardLoop->Run(loop, entries, opaque, prePassObjects, collectedShadows, linearColorSpace);
}

// Uses the same memory label as the allocation in DoForwardRenderLoop, which the two have to agree
// on.
void DeleteForwardRenderLoop(ForwardRenderLoop* loop) { VORNA_DELETE(loop, kMemRenderer); }

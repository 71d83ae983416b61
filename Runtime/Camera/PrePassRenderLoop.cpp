// The light pre-pass path. Sections: helpers; stencil map and sort; the whole path; geometry pass and
// depth; lighting; shadows; final pass and depth-normals; dispatch entry.
#include "Runtime/Camera/PrePassRenderLoop.h"

#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/HideFlags.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/ForwardRenderLoop.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/RenderStageScopes.h"
#include "Runtime/Camera/ReplacementRenderLoop.h"
#include "Runtime/Camera/ShadowCasterCulling.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Camera/ShadowMapRenderer.h"
#include "Runtime/Camera/ShadowMaps.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ImmediateShapes.h"
#include "Runtime/GfxDevice/SavedMatrixState.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerMarkers.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Pass.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/SubShader.h"

namespace
{
// ---------------------------------------------------------------- helpers

// Render-path index of the pre-pass subshader (IntShader::GetActiveSubShaderIndex).
const int kPrePassRenderPath = 3;
const int kGPUSectionOpaque = 1;
const int kGPUSectionPrePassGeometry = 4;
const int kGPUSectionPrePassLighting = 5;
const int kRendererTypeIntermediate = 8;

// The kept materials, by instance ID (made again when destroyed or when the look-up finds another
// shader).
int s_LightingMaterialID = 0;
int s_CollectMaterialID = 0;
int s_CombineMaterialID = 0;

// find runs on each call, not just when the material is made. The ID is passed by reference so
// that a newly made material can be remembered by it.
Material* KeptMaterial(int& id, Shader* (*find)()) { return Material::GetKeptMaterial(id, find(), kHiddenNotSaved); }
Shader* FindLightingShader() { return FindSupportedBuiltinShader("Hidden/Internal-PrePassLighting"); }
Shader* FindCollectShader() { return FindSupportedBuiltinShader("Hidden/Internal-PrePassCollectShadows"); }
// Fetched by its resource file name instead of its shader name. A missing resource, one of another
// type and a shader this device cannot run all give null, which makes CombineDepthNormals return
// without a texture.
Shader* FindCombineShader()
{
    Object* object = GetBuiltinResourceManager().GetResource(CLASS_Shader, "Internal-CombineDepthNormals.shader");
    Shader* shader = dynamic_cast<Shader*>(object);
    return shader != nullptr && shader->IsSupported() ? shader : nullptr;
}


// A built-in vector when the name is one, else a global shader property.
void SetGlobalVector(const char* name, float x, float y, float z, float w)
{
    int index = -1;
    // The built-in table is tried first, so a name known there never reaches the property sheet. A
    // name that is not built in is dropped when there is no global sheet.
    if (FindBuiltinVectorParam(name, &index))
        GetGfxDevice().GetBuiltinParamValues().SetVectorParam(index, x, y, z, w);
    else if (Prismel::PropertyValueSheet* globals = Prismel::GetGlobalProperties())
        globals->SetVectorFromFloats(FastPropertyName(name), x, y, z, w);
}
void SetGlobalVector(const char* name, const Vector4f& v) { SetGlobalVector(name, v.x, v.y, v.z, v.w); }

void SetGlobalMatrix(const char* name, const Matrix4x4f& m)
{
    int index = -1;
    if (FindBuiltinMatrixParam(name, &index))
        GetGfxDevice().GetBuiltinParamValues().SetMatrixParam(index, m.GetPtr());
    else if (Prismel::PropertyValueSheet* globals = Prismel::GetGlobalProperties())
        globals->SetMatrix(FastPropertyName(name), 1, m.GetPtr());
}

void SetPrePassGlobalKeyword(const char* name, bool on)
{
    const ShaderKeyword key = ShaderKeywords::GetKeywordIndex(name);
    if (on)
        GetGlobalShaderKeywordSet().Enable(key);
    else
        GetGlobalShaderKeywordSet().Disable(key);
}

// The caller owns the result and must pass it to AddTempRenderTexture, release it, or return it to
// someone who does. Null means no buffer was available, and callers have to test for it.
RenderTexture* TakeTemporaryPrePassTexture(int width, int height, int depthFormat, int colorFormat, bool pointFilter)
{
    RenderTexture* rt = GetRenderBufferManager().GetTempBuffer(width, height, depthFormat, colorFormat, 0, kRTReadWriteLinear);
    if (rt == nullptr)
        return nullptr;
    if (pointFilter)
        rt->SetFilterMode(kTexFilterNearest);
    if (!rt->IsCreated())
        rt->Create();
    return rt;
}

// Binds a colour texture together with a depth surface that belongs to another target. The normals
// and light buffers use this to share the camera target's depth and stencil, so that stencil
// values written by the geometry pass can be tested when the lights are drawn.
void BindColorWithDepth(RenderTexture& color, RenderSurfaceRef depth)
{
    RenderSurfaceRef surface = color.GetColorSurfaceHandle();
    RenderTexture::SetActiveSurfaces(1, &surface, depth, &color, color.GetWidth(), color.GetHeight(), -1, 0);
}

RenderSurfaceRef DepthSurfaceOf(RenderTexture* target) { return target != nullptr ? target->GetDepthSurfaceHandle() : nullptr; }

int QualityShadows()
{
    QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr ? quality->GetCurrent().shadows : 0;
}

bool DualLightmapsMode()
{
    LightmapSettings* lightmaps = GetLightmapSettingsPtr();
    return lightmaps != nullptr && lightmaps->GetLightmapsMode() == LightmapSettings::kDualLightmapsMode;
}

// The scene's probes when they hold at least one probe.
const LightProbes* SceneLightProbes()
{
    const LightProbes* probes = GetLightProbes();
    return probes != nullptr && probes->GetPositionsSize() > 0 ? probes : nullptr;
}
bool SceneHasLightProbes() { return SceneLightProbes() != nullptr; }

// The renderer lit by the scene's probes: not an intermediate renderer, its m_UseLightProbes set.
Renderer* ProbeLitRenderer(BaseRenderer& renderer, bool probesActive)
{
    if (!probesActive || renderer.GetRendererType() == kRendererTypeIntermediate)
        return nullptr;
    Renderer* component = dynamic_cast<Renderer*>(&renderer);
    return component != nullptr && component->GetUseLightProbes() ? component : nullptr;
}

// An index already stored in the entry wins; otherwise the shader is asked for its subshader of
// this path. A result of -1 means the object cannot be drawn here: the geometry pass moves it to
// the forward list and the later loops skip it.
int PrePassSubShaderOf(const RenderQueueEntry& entry)
{
    if (entry.subShaderIndex >= 0)
        return entry.subShaderIndex;
    Prismel::IntShader* parsed = entry.shader != nullptr ? entry.shader->GetShader() : nullptr;
    return parsed != nullptr ? parsed->GetActiveSubShaderIndex(kPrePassRenderPath) : -1;
}

bool HasForwardSubShader(const RenderQueueEntry& entry)
{
    Prismel::IntShader* parsed = entry.shader != nullptr ? entry.shader->GetShader() : nullptr;
    return parsed != nullptr && parsed->GetActiveSubShaderIndex(2) >= 0;
}

bool ApproximatelyEqual(float a, float b, float tolerance) { return std::fabs(a - b) <= tolerance; }

// The state that lets consecutive statically batched objects share one pass set-up.
struct PrePassBatchState
{
    // The default state continues into no real entry, because its material is null. The loops use
    // the same trick to end a run, by setting previous.material to null.
    int transformType = -1;
    Material* material = nullptr;
    Shader* shader = nullptr;
    int subShader = -1;
    float inverseScale = 0.0f;
    float lodFade = 0.0f;
    int lightmapIndex = -1;
    Vector4f lightmapST;

    PrePassBatchState() = default;
    PrePassBatchState(const RenderQueueEntry& entry, int subShaderIndex, const Vector4f& st)
        : transformType(entry.node->placement.transformType), material(entry.material), shader(entry.shader),
          subShader(subShaderIndex), inverseScale(entry.node->placement.invScale), lodFade(entry.node->lodFade),
          lightmapIndex(entry.lightmapIndex), lightmapST(st)
    {
    }
    // The same draw set-up; the final pass also compares the lightmap and fades more strictly.
    bool Continues(const PrePassBatchState& previous, float lodFadeTolerance, bool compareLightmaps) const
    {
        // Two fades of 0.50 and 0.55 continue a run in the geometry pass, whose tolerance is
        // 0.0625, but not in the final pass, whose tolerance is 1e-6. Lightmap index and tiling
        // matter just where lightmaps are bound, so the geometry pass leaves them out.
        return transformType == previous.transformType && material == previous.material && shader == previous.shader &&
               subShader == previous.subShader && ApproximatelyEqual(inverseScale, previous.inverseScale, 1e-6f) &&
               ApproximatelyEqual(lodFade, previous.lodFade, lodFadeTolerance) &&
               (!compareLightmaps || (lightmapIndex == previous.lightmapIndex && lightmapST == previous.lightmapST));
    }
};

// One object's draw: collected by the batcher when it is a Renderer component, else drawn now.
void DrawOrBatch(RendererBatcher& batcher, const RenderQueueEntry& entry, const ShaderChannelBindings& channels)
{
    VisibleRendererRecord& node = *entry.node;
    BaseRenderer& renderer = *node.renderer;
    if (Renderer* component = Renderer::FromBaseRenderer(&renderer))
        batcher.Add(component, entry.subsetIndex, &channels, node.placement.worldMatrix, node.placement.transformType);
    else
    {
        // What was collected so far has to be drawn first, or this immediate draw would overtake
        // objects that come before it in the sorted order.
        batcher.Flush();
        SetupObjectMatrix(node.placement.worldMatrix, node.placement.transformType);
        renderer.Render(entry.subsetIndex, channels);
    }
}

void SetupStencil(GfxDevice& device, const GfxStencilStateObject* state, int reference)
{
    device.SetStencilState(state, reference);
}

// The layer stencil bit of a renderer, 0 when its layer has none.
int LayerStencilValue(const LightLayerStencilMap& map, int layer)
{
    // A layer outside 0 to 31 or without an assigned bit adds nothing to the stencil reference. A
    // layer with bit 3 gives 8.
    if (layer < 0 || layer >= 32 || map.stencilBits[layer] < 0)
        return 0;
    return 1 << map.stencilBits[layer];
}
}  // namespace

// ---------------------------------------------------------------- stencil map and sort

void BuildLightLayerStencilMap(LightLayerStencilMap& out)
{
    // The common mask keeps the layers that every light with a non-zero mask reaches, so its
    // inverse holds the layers at least one such light leaves out. Masks 0xFFFFFFFF and 0xFFFFFEFF
    // give a layerMask of 0x100, layer 8 alone. A light with mask 0 is passed over, since it would
    // put all 32 layers in the map. Without lights layerMask is 0.
    UInt32 common = ~0u;
    if (LightManager* manager = GetLightManagerPtr())
    {
        List& lights = manager->GetAllLights();
        for (ListNode* node = lights.front(); node != lights.end(); node = node->GetNext())
        {
            const UInt32 mask = Light::FromListNode(node)->GetCullingMask();
            if (mask != 0)
                common &= mask;
        }
    }
    out.layerMask = ~common;
    out.count = 0;
    for (int layer = 0; layer < 32; ++layer)
    {
        out.stencilBits[layer] = -1;
        // Bits 3 to 6 are given out in layer order, to at most four layers. Bits 0 to 2 are taken
        // by the flags the geometry pass writes, and bit 7 lies outside its write mask. Further
        // layers keep -1.
        if ((out.layerMask & (1u << layer)) != 0 && out.count < 4)
            out.stencilBits[layer] = 3 + out.count++;
    }
}

bool PrePassEntryLess(const RenderQueueEntry& a, const RenderQueueEntry& b)
{
    // The order brings entries with equal set-up next to each other, which is what lets
    // PrePassBatchState continue a run: queue, lightmap, static batch, material, then larger
    // sortDistance first. It must stay a strict ordering for the sort to be valid.
    if (a.queue != b.queue)
        return a.queue < b.queue;
    // Compared as unsigned 16-bit values, so an index of -1 becomes 65535 and sorts after the real
    // lightmaps.
    if (UInt16(a.lightmapIndex) != UInt16(b.lightmapIndex))
        return UInt16(a.lightmapIndex) < UInt16(b.lightmapIndex);
    if (a.staticBatchIndex != b.staticBatchIndex)
        return a.staticBatchIndex > b.staticBatchIndex;
    if (a.material != b.material)
    {
        // Instance IDs are compared rather than pointers, so the order does not depend on where
        // materials lie in memory. A null material counts as 0, and equal IDs fall through to the
        // distance.
        const int ia = a.material != nullptr ? a.material->GetInstanceID() : 0;
        const int ib = b.material != nullptr ? b.material->GetInstanceID() : 0;
        if (ia != ib)
            return ia < ib;
    }
    return a.sortDistance > b.sortDistance;
}

void SetPrePassLightTexture(Material& material, const Light& light)
{
    static const FastPropertyName kLightTexture0("_LightTexture0");
    Texture* cookie = light.GetCookie();
    // A spot light without a cookie of its own takes the one from the render settings; other light
    // types have no such default.
    if (cookie == nullptr && light.GetType() == Light::kSpot)
        if (RenderSettings* settings = GetRenderSettingsPtr())
            cookie = settings->GetSpotCookie();
    if (cookie != nullptr)
        material.SetTexture(kLightTexture0, cookie);
}

// ---------------------------------------------------------------- the whole path

PrePassRenderLoop::PrePassRenderLoop() : m_Loop(nullptr), m_Entries(nullptr) {}

void PrePassRenderLoop::Run(RenderLoop& loop, RenderQueueEntries& entries, PrePassOutputs& out, bool linear)
{
    // The outputs are cleared first, so nothing from an earlier camera remains when a step below
    // makes no texture. forwardOnly is not among them: the caller must supply that list, as it is
    // dereferenced without a test.
    out.depthTexture = nullptr;
    out.depthNormalsTexture = nullptr;
    out.screenShadowTexture = nullptr;
    out.depthHasOwnSurface = false;
    // Borrowed for this run, so the section methods can reach the loop and the entries; both must
    // be set before any of them is called.
    m_Loop = &loop;
    m_Entries = &entries;
    Camera& camera = *loop.camera;
    GfxDevice& device = GetGfxDevice();
    {
        ProfilerAutoSample sample(gRenderPrePassSort, &camera);
        // A stable sort keeps entries that compare equal in the order the queue gave them. All
        // later loops walk this order.
        std::stable_sort(entries.begin(), entries.end(), &PrePassEntryLess);
    }
    Vector4f fade, fadeCenter;
    CalculateShadowFadeParams(camera, 1.0f, fade, fadeCenter);
    SetGlobalVector("vorna_LightmapFade", fade);
    SetGlobalVector("vorna_ShadowFadeCenterAndType", fadeCenter);
    RenderSettings* settings = GetRenderSettingsPtr();
    const ColorRGBAf ambient = GammaToActiveColorSpace(settings != nullptr ? settings->GetAmbientLight() : ColorRGBAf());
    SetGlobalVector("vorna_Ambient", ambient.r, ambient.g, ambient.b, ambient.a);

    RenderTexture* target = camera.GetCurrentTargetTexture();
    // The target must exist before its depth surface is taken, because the normals and light
    // buffers are bound with that surface.
    if (target != nullptr && !target->IsCreated())
        target->Create();

    LightLayerStencilMap stencilMap;
    BuildLightLayerStencilMap(stencilMap);
    MinMaxBounds receivers;
    // Must come first: it writes the depth and stencil the lights test, collects the shadow
    // receivers' bounds and fills the forward list that the depth step below reads.
    RenderTexture* normals = RenderGeometryPass(target, stencilMap, *out.forwardOnly, receivers);

    RenderTexture* forwardDepth = normals;
    RenderSurfaceRef forwardColor = normals != nullptr ? normals->GetColorSurfaceHandle() : nullptr;
    RenderSurfaceRef forwardDepthSurface = DepthSurfaceOf(target);
    // The target's depth is a texture only where the device lets its depth surfaces be sampled.
    GfxTextureId depthTexture =
        target != nullptr && target->IsDepthSampleable() ? target->GetSecondaryTextureID() : GfxTextureId(0);

    // An OpenGL device that can neither copy the depth buffer nor sample the target's draws the
    // depth of the pre-pass objects again into a texture of its own.
    const GfxDeviceKind kind = device.GetRenderer();
    // Says whether the depth buffer can be copied into a texture: on D3D11 and OpenGL, and on D3D9
    // just when depth textures exist and carry stencil. A GLES20 device gives false and may take
    // the redraw below instead.
    const bool canResolve = kind == kGfxDeviceKindD3D11 || kind == kGfxDeviceKindOpenGL ||
                            (kind == kGfxDeviceKindD3D9 && gGraphicsCaps.hasNativeDepthTexture &&
                             gGraphicsCaps.hasStencilInDepthTexture);
    const bool openGLFamily = kind == kGfxDeviceKindOpenGL || kind == kGfxDeviceKindGLES20 || kind == kGfxDeviceKindGLES11;
    if (openGLFamily && !canResolve && gGraphicsCaps.hasNativeDepthTexture && depthTexture == 0)
    {
        // If no buffer can be had, the defaults stay in place: the normals texture as colour with
        // the target's depth surface.
        if (RenderTexture* separate = RenderDepthTexture())
        {
            forwardDepth = separate;
            forwardColor = separate->GetColorSurfaceHandle();
            forwardDepthSurface = separate->GetDepthSurfaceHandle();
            depthTexture = separate->GetTextureID();
            out.depthHasOwnSurface = true;
        }
    }

    LightManager* lights = GetLightManagerPtr();
    const Light* main = lights != nullptr ? lights->GetMainLight() : nullptr;
    // A shadowed directional main light has its shadows gathered in screen space, which reads
    // scene depth. Forward objects must therefore be in the depth even when the camera did not ask
    // for a depth texture.
    const bool mainShadowed = main != nullptr && main->GetType() == Light::kDirectional && main->GetShadows() != 0;
    if (gGraphicsCaps.hasNativeDepthTexture &&
        (mainShadowed || (camera.GetDepthTextureMode() & Camera::kDepthTextureDepth) != 0))
        RenderForwardObjectsToDepth(*out.forwardOnly, forwardDepth, forwardColor, forwardDepthSurface,
                                    (camera.GetDepthTextureMode() & Camera::kDepthTextureDepth) != 0);

    // A separate depth texture the later passes can sample, where the device copies depth.
    if (canResolve && gGraphicsCaps.hasNativeDepthTexture && target != nullptr)
    {
        // The copy comes after the forward objects are drawn, so it holds both their depth and
        // that of the pre-pass objects. Done earlier, it would miss the forward ones.
        RenderTexture* resolved = GetRenderBufferManager().GetTempBuffer(-1, -1, target->GetDepthFormat(), kRTFormatDepth,
                                                                         kRBDepthSurfaceOption, kRTReadWriteLinear);
        if (resolved != nullptr)
        {
            resolved->SetFilterMode(kTexFilterNearest);
            if (!resolved->IsCreated())
                resolved->Create();
            AddTempRenderTexture(loop, resolved);
            device.ResolveDepthIntoTexture(resolved->GetColorSurfaceHandle(), resolved->GetDepthSurfaceHandle());
            forwardDepth = resolved;
            depthTexture = resolved->GetTextureID();
            out.depthHasOwnSurface = true;
        }
    }
    // When no separate depth texture was made, this is the normals texture and depthHasOwnSurface
    // is false, which is how a caller can tell the cases apart.
    out.depthTexture = forwardDepth;

    RenderTexture* lightBuffer = nullptr;
    RenderLighting(target, depthTexture, normals, lightBuffer, fade, stencilMap, receivers, out.screenShadowTexture);
    // The final pass samples the light buffer, so the buffer is handed to the loop's temporary
    // textures just after it.
    RenderFinalPass(target, lightBuffer, camera.GetUsingHDR(), linear);
    if (lightBuffer != nullptr)
    {
        device.SetSurfaceFlags(lightBuffer->GetColorSurfaceHandle(), 0, UInt32(-4));
        device.SetSurfaceFlags(lightBuffer->GetDepthSurfaceHandle(), 0, UInt32(-4));
        AddTempRenderTexture(loop, lightBuffer);
    }
    if ((camera.GetDepthTextureMode() & Camera::kDepthTextureDepthNormals) != 0)
    {
        out.depthNormalsTexture = CombineDepthNormals();
        // CombineDepthNormals leaves its own output bound, so the camera target is bound again for
        // whatever is drawn next.
        RenderTexture::SetActive(target);
    }
    // The steps above change device matrices; the camera's view is set again for the passes that
    // follow.
    device.SetViewMatrix(loop.worldToCamera.GetPtr());
    device.SetNormalizationBackface(0, false);
}

// ---------------------------------------------------------------- geometry pass and depth

RenderTexture* PrePassRenderLoop::RenderGeometryPass(RenderTexture* target, const LightLayerStencilMap& stencilMap,
                                                     RenderQueueEntries& forward, MinMaxBounds& receivers)
{
    RenderLoop& loop = *m_Loop;
    Camera& camera = *loop.camera;
    GfxDevice& device = GetGfxDevice();
    ScopedRenderMarker marker(gRenderPrePassGeometryPass, &camera);
    ScopedGPUSection section(kGPUSectionPrePassGeometry);
    const float shadowDistance = loop.shadowCullData != nullptr ? loop.shadowCullData->shadowDistance : GetShadowDistance(camera);
    device.SetNormalizationBackface(0, false);

    // Writes the reference wherever a pixel passes the depth test, so a pixel ends with the value
    // of its front-most pre-pass surface. The write mask 0x7f leaves bit 7 untouched. The lighting
    // pass reads these values to choose which pixels a light may reach.
    GfxStencilState stencil;
    stencil.stencilEnable = 1;
    stencil.readMask = 0xff;
    stencil.writeMask = 0x7f;
    stencil.stencilFuncFront = stencil.stencilFuncBack = kFuncAlways;
    stencil.stencilPassOpFront = stencil.stencilPassOpBack = kStencilOpReplace;
    const GfxStencilStateObject* stencilState = device.CreateStencilState(stencil);

    RenderTexture* normals = TakeTemporaryPrePassTexture(-1, -1, 0, 0, true);
    // A camera that does not clear keeps the existing depth, so new geometry stays hidden behind
    // what was drawn before. The normals are cleared in either case.
    const bool keepDepth = camera.GetClearFlags() == Camera::kDontClear;
    if (normals != nullptr)
    {
        BindColorWithDepth(*normals, DepthSurfaceOf(target));
        AddTempRenderTexture(loop, normals);
        const float clear[4] = {0, 0, 0, 0};
        device.Clear(keepDepth ? kGfxClearColor : kGfxClearAll, clear, 1.0f, 0);
    }
    device.SetViewMatrix(loop.worldToCamera.GetPtr());
    // In dual lightmap mode no object counts as probe-lit here, so an unlightmapped one gets the
    // stencil bit for fully dynamic lighting. The final pass does not make this exception and
    // still applies the probes.
    const bool probesActive = SceneHasLightProbes() && !DualLightmapsMode();

    RenderQueueEntries& entries = *m_Entries;
    forward.reserve(entries.size() / 16);
    const Matrix4x4f& m = loop.worldToCamera;
    PrePassBatchState previous;
    int run = 0, previousPass = -1, previousReference = -1;
    const ShaderChannelBindings* channels = nullptr;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        RenderQueueEntry& entry = entries[i];
        VisibleRendererRecord& node = *entry.node;
        BaseRenderer& renderer = *node.renderer;
        const int subShader = PrePassSubShaderOf(entry);
        const Vector3f e = node.placement.worldAABB.GetExtent();
        // Half the box's size along the view axis: the absolute third row of the view matrix times
        // the extents. With row (0, 0, -1) and extents (1, 2, 3) it is 3. An entry at depth 52
        // with a shadow distance of 50 reaches back to 49 and so is not beyond the shadows; at
        // depth 54 it reaches back to 51 and is.
        const float projected = std::fabs(m.Get(2, 0)) * e.x + std::fabs(m.Get(2, 1)) * e.y + std::fabs(m.Get(2, 2)) * e.z;
        const bool beyondShadows = entry.viewDepth > shadowDistance && entry.viewDepth - projected > shadowDistance;
        if (subShader < 0)
        {
            // A forward object widens the receiver bounds just when it receives shadows and is
            // within their distance. The pre-pass objects drawn below widen them without either
            // test.
            if (!beyondShadows && renderer.GetReceiveShadows())
                receivers.Encapsulate(node.placement.worldAABB);
            forward.push_back(entry);
            continue;
        }
        // The lightmap comparison is switched off for this pass, so a fixed tiling stands in for
        // the real one.
        const PrePassBatchState state(entry, subShader, Vector4f(1.0f, 1.0f, 0.0f, 0.0f));
        // Four members A, B, C, D of one static batch get run 0, 1, 2, 3. A and B set up the pass,
        // while C and D reuse it, since the skip below needs a run of at least 2. Because B
        // repeats the same pass and stencil value, it does not flush, and all four can still be
        // drawn together.
        if (renderer.GetStaticBatchIndex() != 0 && state.Continues(previous, 0.0625f, false))
            ++run;
        else
        {
            m_Batcher.Flush();
            previous = state;
            run = 0;
        }
        SetupObjectScaleAndLODFade(device, node.lodFade, node.placement.invScale);
        if (renderer.ApplyCustomProperties(*entry.material, *entry.shader, subShader))
        {
            m_Batcher.Flush();
            // An object with its own properties cannot be continued: the null material makes the
            // next entry's comparison fail, so that entry starts a new run and does its own
            // set-up.
            previous.material = nullptr;
        }
        const bool probeLit = ProbeLitRenderer(renderer, probesActive) != nullptr;
        Prismel::SubShader& sub = entry.shader->GetShader()->GetSubShader(subShader);
        for (int p = 0; p < sub.GetPassCount(); ++p)
        {
            if (sub.GetPass(p)->GetLightMode() != Prismel::kLightModePrePassBase)
                continue;
            // Bit 0 marks a pre-pass pixel, 2 is added when it is neither lightmapped nor
            // probe-lit, 4 when it lies beyond the shadows, and the layer's bit on top. A dynamic
            // object in shadow range gives 3, a lightmapped one beyond it 5, and the latter on a
            // layer with bit 3 gives 13. RenderLight builds its references and masks from this
            // layout.
            const int reference = 1 + (!renderer.IsLightmapped() && !probeLit ? 2 : 0) + (beyondShadows ? 4 : 0) +
                                  LayerStencilValue(stencilMap, renderer.GetLayer());
            if (!(p == previousPass && reference == previousReference && run >= 2))
            {
                // The batcher draws when flushed, with the state set at that moment. Objects
                // collected under the old pass or reference must therefore go out before either
                // changes.
                if (p != previousPass || reference != previousReference)
                    m_Batcher.Flush();
                SetupStencil(device, stencilState, reference);
                channels = entry.material->SetPassWithShader(p, entry.shader, subShader);
                previousPass = p;
                previousReference = reference;
            }
            receivers.Encapsulate(node.placement.worldAABB);
            // Null channels mean the pass could not be set up. The pointer outlives the iteration,
            // so members of a run that skip the set-up use the one from before.
            if (channels != nullptr)
                DrawOrBatch(m_Batcher, entry, *channels);
        }
    }
    // Draws what the last run left in the batcher; without it the final group of objects would be
    // missing. The texture returned may be null, while forward and receivers are filled either
    // way.
    m_Batcher.Flush();
    return normals;
}

// Draws the pre-pass objects a second time with the same base passes and matrices, so the depths
// agree with the geometry pass. It neither batches nor sets a stencil state. The texture goes to
// the loop's temporaries as soon as it is bound, so the caller must not release it; null means no
// buffer was available.
RenderTexture* PrePassRenderLoop::RenderDepthTexture()
{
    RenderLoop& loop = *m_Loop;
    GfxDevice& device = GetGfxDevice();
    ScopedGPUSection section(kGPUSectionPrePassGeometry);
    RenderTexture* depth = TakeTemporaryPrePassTexture(-1, -1, 2, kRTFormatDepth, true);
    if (depth == nullptr)
        return nullptr;
    RenderTexture::SetActive(depth);
    AddTempRenderTexture(loop, depth);
    const float clear[4] = {0, 0, 0, 0};
    device.Clear(kGfxClearAll, clear, 1.0f, 0);
    device.SetViewMatrix(loop.worldToCamera.GetPtr());
    for (RenderQueueEntry& entry : *m_Entries)
    {
        const int subShader = PrePassSubShaderOf(entry);
        if (subShader < 0)
            continue;
        VisibleRendererRecord& node = *entry.node;
        BaseRenderer& renderer = *node.renderer;
        SetupObjectScaleAndLODFade(device, node.lodFade, node.placement.invScale);
        // The result can be ignored here, because each object sets its pass anew and no run
        // carries over to the next one.
        renderer.ApplyCustomProperties(*entry.material, *entry.shader, subShader);
        Prismel::SubShader& sub = entry.shader->GetShader()->GetSubShader(subShader);
        for (int p = 0; p < sub.GetPassCount(); ++p)
        {
            if (sub.GetPass(p)->GetLightMode() != Prismel::kLightModePrePassBase)
                continue;
            if (const ShaderChannelBindings* channels = entry.material->SetPassWithShader(p, entry.shader, subShader))
            {
                SetupObjectMatrix(node.placement.worldMatrix, node.placement.transformType);
                renderer.Render(entry.subsetIndex, *channels);
            }
        }
    }
    return depth;
}

void PrePassRenderLoop::RenderForwardObjectsToDepth(RenderQueueEntries& forward, RenderTexture* target,
                                                    RenderSurfaceRef color, RenderSurfaceRef depth, bool cameraWantsDepth)
{
    // The early returns come before any surface is bound, so an empty list, a missing shader or an
    // empty selection leaves the active target as it was.
    if (forward.empty())
        return;
    Shader* depthShader = FindSupportedBuiltinShader("Hidden/Camera-DepthTexture");
    if (depthShader == nullptr)
        return;
    ProfilerAutoSample sample(gRenderPrePassForwardObjectsToDepth, m_Loop->camera);
    ScopedGPUSection section(kGPUSectionOpaque);
    RenderQueueEntries selection(kMemDynamicArray);
    // A camera that asked for depth gets every forward object. Otherwise the depth serves just the
    // shadow gathering, and objects that receive no shadows or have no forward subshader are left
    // out.
    if (cameraWantsDepth)
        selection = forward;
    else
        for (const RenderQueueEntry& entry : forward)
            if (entry.node->renderer->GetReceiveShadows() && HasForwardSubShader(entry))
                selection.push_back(entry);
    if (selection.empty())
        return;
    const int width = target != nullptr ? target->GetWidth() : 0;
    const int height = target != nullptr ? target->GetHeight() : 0;
    RenderTexture::SetActiveSurfaces(1, &color, depth, target, width, height, -1, 0);
    // The replacement shader is matched by the RenderType tag, so each object is drawn with the
    // depth variant for its kind of surface.
    RenderQueueListWithReplacement(selection, depthShader, EngineString("RenderType"));
}

// ---------------------------------------------------------------- lighting

void PrePassRenderLoop::RenderLighting(RenderTexture* target, GfxTextureId depthTexture, RenderTexture* normals,
                                       RenderTexture*& lightBuffer, const Vector4f& fade,
                                       const LightLayerStencilMap& stencilMap, const MinMaxBounds& receiverBounds,
                                       RenderTexture*& collectedShadows)
{
    RenderLoop& loop = *m_Loop;
    Camera& camera = *loop.camera;
    GfxDevice& device = GetGfxDevice();
    ScopedRenderMarker marker(gRenderPrePassLightPass, &camera);
    ScopedGPUSection section(kGPUSectionPrePassLighting);
    collectedShadows = nullptr;
    const int qualityShadows = QualityShadows();
    const bool dual = DualLightmapsMode();
    // A copy, because RenderLight takes it by non-const reference; the loop's own data stays as
    // culling left it.
    ShadowCullData cullData = loop.shadowCullData != nullptr ? *loop.shadowCullData : ShadowCullData();
    MinMaxBounds receivers = receiverBounds;
    if (receivers.IsValid())
    {
        // Widens the bounds by 0.01 on each side, which gives flat receivers some thickness: a
        // floor with y from 0 to 0 becomes -0.01 to 0.01. Invalid bounds are left as they are, and
        // RenderLight then draws its lights without shadows.
        receivers.Encapsulate(receivers.GetMin() - Vector3f(0.01f, 0.01f, 0.01f));
        receivers.Encapsulate(receivers.GetMax() + Vector3f(0.01f, 0.01f, 0.01f));
    }

    Material* lighting = KeptMaterial(s_LightingMaterialID, &FindLightingShader);
    if (normals != nullptr)
    {
        if (gGraphicsCaps.hasNativeDepthTexture && depthTexture != 0)
        {
            static const FastPropertyName kCameraDepthTexture("_CameraDepthTexture");
            // The normals texture's size stands for the depth texture's, along with the size of
            // one texel, such as 1/1920 for a width of 1920.
            const float w = float(normals->GetWidth()), h = float(normals->GetHeight());
            if (Prismel::PropertyValueSheet* globals = Prismel::GetGlobalProperties())
                globals->SetTextureWithSize(kCameraDepthTexture, depthTexture, normals->GetWidth(), normals->GetHeight(),
                                            1.0f / w, 1.0f / h, 1.0f, 1.0f);
        }
        normals->SetGlobalProperty(FastPropertyName("_CameraNormalsTexture"));
    }

    // Light shapes and screen quads must be filled even when the scene is drawn as wireframe; the
    // old setting returns at the end.
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    device.SetNormalizationBackface(0, false);
    GfxStencilState off;
    off.stencilEnable = 0;
    device.CreateStencilState(off);
    {
        SavedMatrixState saved;
        Matrix4x4f identity;
        identity.SetIdentity();
        // Light shapes are given in world coordinates, so no object matrix may remain in force
        // from the geometry pass.
        device.SetWorldMatrix(identity.GetPtr());

        if (LightManager* manager = GetLightManagerPtr())
        {
            // Culling has to be finished before the main light and the visible list are read.
            manager->FinishLightCulling();
            const Light* mainLight = manager->GetMainLight();
            const VisibleLights& visible = manager->GetVisibleLights();
            const VisibleLight* main = nullptr;
            for (const VisibleLight& v : visible)
            {
                if (!v.visible)
                    continue;
                // The main light is held back until the others are done. Its shadow texture is the
                // one that outlives its RenderLight call and becomes the screen shadow texture;
                // the others release theirs before returning.
                if (v.light == mainLight)
                {
                    main = &v;
                    continue;
                }
                if (lighting != nullptr)
                    RenderLight(v, target, lightBuffer, fade, stencilMap, receivers, cullData, qualityShadows, dual);
            }
            if (main != nullptr && lighting != nullptr)
            {
                RenderTexture* shadows =
                    RenderLight(*main, target, lightBuffer, fade, stencilMap, receivers, cullData, qualityShadows, dual);
                if (shadows != nullptr)
                {
                    // Ownership of the texture goes to the loop here, so nothing else in this path
                    // may release it.
                    AddTempRenderTexture(loop, shadows);
                    collectedShadows = shadows;
                }
            }
        }
        ResetShadowKeywords();
        // Replaces the per-light fade values with those the final pass needs. Outside dual
        // lightmap mode the last two components are fixed at 1.
        SetGlobalVector("vorna_LightmapFade", fade.x, fade.y, dual ? fade.z : 1.0f, dual ? fade.w : 1.0f);
        device.SetStencilState(device.CreateStencilState(off), 0);

        // Still null when no light was drawn, for instance when all were off screen. A uniform 16
        // by 16 texture then stands in: 0 in HDR, where light adds up from black, and 1 otherwise,
        // where the buffer starts at white.
        if (lightBuffer == nullptr)
        {
            lightBuffer = TakeTemporaryPrePassTexture(16, 16, 0, 0, false);
            if (lightBuffer != nullptr)
            {
                RenderTexture::SetActive(lightBuffer);
                const float noLight[4] = {camera.GetUsingHDR() ? 0.0f : 1.0f, camera.GetUsingHDR() ? 0.0f : 1.0f,
                                          camera.GetUsingHDR() ? 0.0f : 1.0f, camera.GetUsingHDR() ? 0.0f : 1.0f};
                device.Clear(kGfxClearColor, noLight, 1.0f, 0);
            }
        }
    }
    device.SetWireframe(wireframe);
}

RenderTexture* PrePassRenderLoop::RenderLight(const VisibleLight& visible, RenderTexture* target,
                                              RenderTexture*& lightBuffer, const Vector4f& fade,
                                              const LightLayerStencilMap& stencilMap, const MinMaxBounds& receivers,
                                              ShadowCullData& cullData, int qualityShadows, bool dualLightmaps)
{
    Light& light = *visible.light;
    RenderLoop& loop = *m_Loop;
    Camera& camera = *loop.camera;
    GfxDevice& device = GetGfxDevice();
    Material* lighting = KeptMaterial(s_LightingMaterialID, &FindLightingShader);
    if (lighting == nullptr)
        return nullptr;
    // Shadows need a light whose shadows are in view and at least one receiver. Under quality
    // level 1 a light of type 2 drops to type 1, which CollectShadows returns without the blur.
    int shadowType = visible.shadowsInView && receivers.IsValid() ? light.GetShadows() : 0;
    if (qualityShadows == 1 && shadowType != 0)
        shadowType = 1;

    Rectf rect;
    CalculateLightScreenRect(cullData.worldToClip, light, light.GetLocalToWorldNoScale(), rect);
    // An empty screen rectangle ends the call before the light buffer is made, so a scene with
    // just such lights leaves it null for RenderLighting to fill.
    if (rect.width <= 1e-5f || rect.height <= 1e-5f)
        return nullptr;

    const bool hdr = camera.GetUsingHDR();
    // Made by the first light that covers part of the screen and kept for the rest, which
    // accumulate into it. It shares the target's depth and stencil, and just the colour is
    // cleared, so the values from the geometry pass survive.
    if (lightBuffer == nullptr)
    {
        lightBuffer = TakeTemporaryPrePassTexture(-1, -1, 0, hdr ? kRTFormatDefaultHDR : 0, true);
        if (lightBuffer == nullptr)
            return nullptr;
        BindColorWithDepth(*lightBuffer, DepthSurfaceOf(target));
        const float noLight = hdr ? 0.0f : 1.0f;
        const float clear[4] = {noLight, noLight, noLight, noLight};
        device.Clear(kGfxClearColor, clear, 1.0f, 0);
    }

    light.SetLightKeyword();
    const Vector3f& position = light.GetWorldPosition();
    const float range = light.GetRange();
    // The fourth component is the inverse squared range, which turns a squared distance into a
    // fraction of the range: at range 10 it is 0.01, and a point 5 units away gives 25 * 0.01 =
    // 0.25.
    SetGlobalVector("_LightPos", position.x, position.y, position.z, 1.0f / (range * range));
    const Vector3f forward = light.GetWorldForward();
    SetGlobalVector("_LightDir", forward.x, forward.y, forward.z, 0.0f);
    const ColorRGBAf color = GammaToActiveColorSpace(light.GetColor());
    // The colour is converted first and then multiplied by twice the intensity, so an intensity of
    // 0.5 leaves it unchanged.
    const float scale = light.GetIntensity() * 2.0f;
    SetGlobalVector("_LightColor", color.r * scale, color.g * scale, color.b * scale, color.a * scale);
    const Matrix4x4f& worldToLight = light.GetWorldToLightMatrix();
    if (light.GetType() == Light::kSpot)
    {
        // Applied right to left: world to light space, the cone's projection, then scale and
        // offset into texture range. After the divide, x = -1 becomes -0.5 * -1 + 0.5 = 1 and x =
        // 1 becomes 0, so the cookie covers the cone with both axes mirrored.
        Matrix4x4f translate, scale, perspective, temp, temp2, result;
        translate.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        scale.SetScale(Vector3f(-0.5f, -0.5f, 1.0f));
        perspective.SetPerspectiveCotan(light.GetSpotCotangent(), 0.0f, range);
        MultiplyMatrices4x4(&translate, &scale, &temp);
        MultiplyMatrices4x4(&temp, &perspective, &temp2);
        MultiplyMatrices4x4(&temp2, &worldToLight, &result);
        SetGlobalMatrix("_LightMatrix0", result);
    }
    else if (light.GetType() == Light::kPoint && light.GetCookie() != nullptr)
        SetGlobalMatrix("_LightMatrix0", worldToLight);
    else if (light.GetType() == Light::kDirectional && light.GetCookie() != nullptr)
    {
        // A cookie size of 4 gives 0.25, so light-space x from -2 to 2 maps to 0 to 1. A size of 0
        // is treated as 1 to avoid the division. Depth is scaled to 0, because a directional
        // cookie does not change along the light.
        const float inv = light.GetCookieSize() != 0.0f ? 1.0f / light.GetCookieSize() : 1.0f;
        Matrix4x4f translate, scale, temp, result;
        translate.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        scale.SetScale(Vector3f(inv, inv, 0.0f));
        MultiplyMatrices4x4(&translate, &scale, &temp);
        MultiplyMatrices4x4(&temp, &worldToLight, &result);
        SetGlobalMatrix("_LightMatrix0", result);
    }
    SetPrePassLightTexture(*lighting, light);
    static const FastPropertyName kLightTextureB0("_LightTextureB0");
    if (Texture2D* attenuation = GetAttenuationTexture())
        lighting->SetTexture(kLightTextureB0, attenuation);

    const float strength = light.GetShadowSettings().m_Strength;
    RenderTexture* shadowTexture = nullptr;
    if (shadowType != 0 && qualityShadows != 0)
    {
        SetShadowKeywords(light.GetType(), shadowType, false, true);
        // The previous light leaves its stencil test active. It has to be off while the shadow map
        // is drawn, or casters would be rejected by values that belong to the screen.
        device.SetViewMatrix(loop.worldToCamera.GetPtr());
        GfxStencilState off;
        off.stencilEnable = 0;
        device.SetStencilState(device.CreateStencilState(off), 0);
        Matrix4x4f worldToShadow[4];
        shadowTexture = RenderShadowMap(cullData, receivers, false, light, worldToShadow);
        // Without a map the keywords go back, and the light is drawn unshadowed instead of
        // sampling a texture that was never made.
        if (shadowTexture == nullptr)
            ResetShadowKeywords();
        else
        {
            // The first component is the share of light left in full shadow: strength 0.75 gives
            // 0.25.
            SetGlobalVector("_LightShadowData", 1.0f - strength, 0.0f, 0.0f, 0.0f);
            if (light.GetType() == Light::kDirectional)
            {
                SetGlobalMatrix("_World2Shadow", worldToShadow[0]);
                SetShadowSplitParams(worldToShadow, cullData.splitDistances, cullData.splitSpheres);
                // The cascaded map is swapped for a screen-space texture. CollectShadows releases
                // the map itself in every case, so the old pointer must not be used again, and the
                // result can be null.
                shadowTexture = CollectShadows(shadowTexture, light.GetShadowSettings().m_Softness,
                                               light.GetShadowSettings().m_SoftnessFade, shadowType);
            }
            else if (light.GetType() == Light::kSpot)
                SetGlobalMatrix("_World2Shadow", worldToShadow[0]);
            if (shadowTexture != nullptr)
            {
                SetShadowMapOffsets(shadowTexture->GetGLWidth(), shadowTexture->GetGLHeight());
                static const FastPropertyName kShadowMapTexture("_ShadowMapTexture");
                lighting->SetTexture(kShadowMapTexture, shadowTexture);
            }
            // Drawing the shadow map, and collecting it for a directional light, bind other
            // targets and matrices. The light buffer, view, projection and clip planes are
            // therefore set again before the light is drawn, even if collecting failed.
            BindColorWithDepth(*lightBuffer, DepthSurfaceOf(target));
            device.SetViewMatrix(loop.worldToCamera.GetPtr());
            device.SetProjectionMatrix(camera.GetProjectionMatrix().GetPtr());
            SetClippingPlaneShaderProps();
            device.SetNormalizationBackface(0, false);
        }
    }

    // Mode 0 lights all pre-pass pixels at once. Mode 1 outside dual lightmaps takes just the
    // first pass of the other modes. The rest take two, since lightmapped or probe-lit pixels need
    // other fade values than dynamic ones.
    const int mode = light.GetEffectiveLightmapping();
    const int passCount = mode == 0 || (mode == 1 && !dualLightmaps) ? 1 : 2;
    const int references[2] = {mode == 0 ? 1 : 3, 1};
    // A layer this light excludes adds its bit to the read mask but not to the reference, so
    // pixels of that layer fail the equality test. With bit 3 the mask 0x01 becomes 0x09: a
    // dynamic pixel holding 11 gives 11 & 9 = 9, not 1, and is skipped.
    UInt32 layerBits = 0;
    for (int layer = 0; layer < 32; ++layer)
        if ((light.GetCullingMask() & (1u << layer)) == 0 && stencilMap.stencilBits[layer] >= 0)
            layerBits |= 1u << stencilMap.stencilBits[layer];
    // The factor is the square root of 3, the distance to a corner of a cube around the light,
    // with a little over the near distance added. At range 10 and near 0.3 it is about 17.62: a
    // light at view depth 20 is drawn as its shape, while one at 15 could be cut by the near plane
    // and takes the screen quad.
    const float threshold = range * 1.7321f + camera.GetNear() * 1.001f;
    for (int k = 0; k < passCount; ++k)
    {
        // The first pass leaves lightmap fading off and puts the shadow fade into
        // _LightShadowData. The second does the reverse, as its pixels fade towards their baked
        // lighting.
        if (k == 0 || mode == 0)
        {
            SetGlobalVector("vorna_LightmapFade", fade.x, fade.y, 0.0f, 0.0f);
            SetGlobalVector("_LightShadowData", 1.0f - strength, fade.y, fade.z, fade.w);
        }
        else
        {
            SetGlobalVector("vorna_LightmapFade", fade);
            SetGlobalVector("_LightShadowData", 1.0f - strength, fade.y, 0.0f, 0.0f);
        }
        static const FastPropertyName kLightTexture0("_LightTexture0");
        // The negative bias picks finer mips of the cookie, whose projected coordinates jump
        // between neighbouring pixels at depth edges and would otherwise select very coarse ones.
        if (Prismel::TexEnv* env = lighting->GetProperties().GetTexEnv(kLightTexture0))
            env->SetMipBias(-8.0f);
        // HDR uses the second pass if the shader has one. The pass is set inside the loop, after
        // the globals and textures, because the fade values differ between the rounds.
        const int pass = lighting->GetPassCount() >= 2 && hdr ? 1 : 0;
        lighting->SetPass(pass, lighting->GetShader()->GetActiveSubShaderIndex());

        GfxStencilState stencil;
        stencil.stencilEnable = 1;
        stencil.stencilFuncFront = stencil.stencilFuncBack = kFuncEqual;
        stencil.writeMask = 0xff;
        // The first pass of a non-zero mode compares 3 under mask 0x03: pre-pass pixels that are
        // neither lightmapped nor probe-lit. The second compares 1 under 0x07: lightmapped or
        // probe-lit pixels within shadow distance. Values 3 and 7 pass the first, 1 passes the
        // second, and 5 passes neither.
        UInt32 readMask = mode == 0 ? 0x01 : 0x03;
        if (passCount == 2 && k == 1)
            readMask = 0x07;
        stencil.readMask = UInt8(readMask | layerBits);
        device.SetStencilState(device.CreateStencilState(stencil), references[k]);

        if (light.GetType() == Light::kPoint && visible.viewDepth > threshold)
            DrawImmediateShape(position.x, position.y, position.z, range, 1);
        else if (light.GetType() != Light::kDirectional && visible.viewDepth > threshold)
            DrawImmediateShape(position.x, position.y, position.z, range, 0);
        else
        {
            // Directional lights and lights close to the camera cover their screen rectangle with
            // a quad. The saved state restores the matrices when this block ends, so the next pass
            // or light can draw world-space shapes again.
            SavedMatrixState saved;
            LoadFullScreenOrthoMatrix(0.0f, camera.GetFar(), false);
            const float nearDepth = camera.GetNear() * 1.001f;
            // The winding of DrawQuad: front-facing, so a pass that culls back faces keeps it.
            const float xs[4] = {rect.x, rect.x, rect.x + rect.width, rect.x + rect.width};
            const float ys[4] = {rect.y, rect.y + rect.height, rect.y + rect.height, rect.y};
            device.ImmediateBegin(kPrimitiveQuads);
            for (int c = 0; c < 4; ++c)
            {
                // The normal carries the camera-space ray through each corner. Interpolated over
                // the quad and scaled by the depth texture, it gives a pixel's position without an
                // inverse projection.
                const Vector3f ray = camera.ViewportToCameraPoint(Vector3f(xs[c], ys[c], nearDepth));
                device.ImmediateNormal(ray.x, ray.y, ray.z);
                device.ImmediateVertex(xs[c], ys[c], 0.0f);
            }
            device.ImmediateEnd();
            profiler_add_gpu_sample();
        }
    }
    // Released just after both passes, which sample it. The main light's texture is returned
    // instead, and the caller takes ownership of it.
    if (shadowTexture != nullptr && &light != (GetLightManagerPtr() != nullptr ? GetLightManagerPtr()->GetMainLight() : nullptr))
    {
        GetRenderBufferManager().ReleaseTempBuffer(shadowTexture);
        return nullptr;
    }
    return shadowTexture;
}

// ---------------------------------------------------------------- shadows

RenderTexture* PrePassRenderLoop::CollectShadows(RenderTexture* shadowMap, float softness, float softnessFade,
                                                 int shadowType)
{
    Material* collect = KeptMaterial(s_CollectMaterialID, &FindCollectShader);
    Camera& camera = *m_Loop->camera;
    GfxDevice& device = GetGfxDevice();
    // The shadow map belongs to this method from the call on, so it is released here too, and the
    // caller then draws the light with no shadow texture.
    if (collect == nullptr)
    {
        GetRenderBufferManager().ReleaseTempBuffer(shadowMap);
        return nullptr;
    }
    // The keywords are set one way for gathering from the cascaded map and again after it for the
    // light pass, which samples the gathered texture instead.
    SetShadowKeywords(Light::kDirectional, shadowType, false, false);
    RenderTexture* collected = TakeTemporaryPrePassTexture(-1, -1, 0, 0, false);
    if (collected != nullptr)
    {
        RenderTexture::SetActive(collected);
        SavedMatrixState saved;
        LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false);
        static const FastPropertyName kShadowMapTexture("_ShadowMapTexture");
        collect->SetTexture(kShadowMapTexture, shadowMap);
        collect->SetPass(0, collect->GetShader()->GetActiveSubShaderIndex());
        Matrix4x4f worldToCamera;
        if (Transform* transform = camera.GetGameObject().QueryComponent<Transform>())
            worldToCamera = transform->GetWorldToLocalMatrixNoScale();
        const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        device.ImmediateBegin(kPrimitiveQuads);
        for (const float* c : corners)
        {
            // Each corner's ray runs to the far plane and is turned into camera space by a matrix
            // without scale, so a scaled camera transform does not stretch it. As the ray spans
            // the full depth range, a depth from 0 to 1 multiplies it into a position.
            const Vector3f world = camera.ViewportToWorldPoint(Vector3f(c[0], c[1], camera.GetFar()));
            const Vector3f ray = worldToCamera.MultiplyPoint3(world);
            device.ImmediateTexCoordAll(c[0], c[1], 0.0f);
            device.ImmediateNormal(ray.x, ray.y, ray.z);
            device.ImmediateVertex(c[0], c[1], 0.1f);
        }
        device.ImmediateEnd();
        profiler_add_gpu_sample();
    }
    // The quad above was the last use of the map. This also runs when no collecting texture was
    // available, so the map is released on that path as well.
    GetRenderBufferManager().ReleaseTempBuffer(shadowMap);
    SetShadowKeywords(Light::kDirectional, shadowType, true, true);
    // Type 2 shadows are softened by blurring in screen space, and the texture the blur returns
    // takes the place of the collected one.
    if (shadowType == 2 && collected != nullptr)
        return BlurScreenSpaceShadows(collected, 2, camera.GetFar(), softness, softnessFade);
    return collected;
}

// ---------------------------------------------------------------- final pass and depth-normals

void PrePassRenderLoop::RenderFinalPass(RenderTexture* target, RenderTexture* lightBuffer, bool hdr, bool linear)
{
    RenderLoop& loop = *m_Loop;
    GfxDevice& device = GetGfxDevice();
    ScopedRenderMarker marker(gRenderPrePassFinalPass, loop.camera);
    ScopedGPUSection section(kGPUSectionOpaque);
    device.SetNormalizationBackface(0, false);
    RenderTexture::SetActive(target);
    // The device encodes on write just for linear rendering without HDR, into the back buffer or
    // an sRGB target. It is switched off again at the end, so later passes are not encoded by
    // accident.
    device.SetSRGBWrite(!hdr && linear && (target == nullptr || target->GetSRGBReadWrite()));

    static const FastPropertyName kLightBuffer("_LightBuffer");
    // The fallbacks match the cleared buffer: black for HDR and white otherwise both mean that no
    // light arrived.
    if (lightBuffer != nullptr)
        lightBuffer->SetGlobalProperty(kLightBuffer);
    else if (Texture2D* fallback = hdr ? GetBlackTexture() : GetWhiteTexture())
        fallback->SetGlobalProperty(kLightBuffer);
    // Exactly one of the pair is on, so the shader picks the decoding that matches how the light
    // buffer was filled.
    SetPrePassGlobalKeyword("HDR_LIGHT_PREPASS_ON", hdr);
    SetPrePassGlobalKeyword("HDR_LIGHT_PREPASS_OFF", !hdr);
    const bool probesActive = SceneHasLightProbes();
    RenderSettings* settings = GetRenderSettingsPtr();
    const ColorRGBAf ambientLight = GammaToActiveColorSpace(settings != nullptr ? settings->GetAmbientLight() : ColorRGBAf());
    // The constant spherical-harmonic basis function is 1 / (2 sqrt(pi)), about 0.2821. An ambient
    // of 0.2 is stored as about 0.709, and evaluating it gives 0.709 * 0.2821 = 0.2 again.
    const float kAmbientToSH = 3.5449078f;  // 2 sqrt(pi)
    const ColorRGBAf ambient(ambientLight.r * kAmbientToSH, ambientLight.g * kAmbientToSH, ambientLight.b * kAmbientToSH,
                             ambientLight.a);
    LightmapSettings* lightmaps = GetLightmapSettingsPtr();

    RenderQueueEntries& entries = *m_Entries;
    PrePassBatchState previous;
    int run = 0, previousPass = -1;
    const ShaderChannelBindings* channels = nullptr;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        RenderQueueEntry& entry = entries[i];
        const int subShader = PrePassSubShaderOf(entry);
        if (subShader < 0)
            continue;
        VisibleRendererRecord& node = *entry.node;
        BaseRenderer& renderer = *node.renderer;
        const bool staticBatched = renderer.GetStaticBatchIndex() != 0;
        // Members of a static batch share the identity tiling, so it never breaks a run. Other
        // objects bring their own.
        const Vector4f st = staticBatched ? Vector4f(1.0f, 1.0f, 0.0f, 0.0f) : renderer.GetLightmapTilingOffset();
        const PrePassBatchState state(entry, subShader, st);
        if (staticBatched && state.Continues(previous, 1e-6f, true))
            ++run;
        else
        {
            m_Batcher.Flush();
            previous = state;
            run = 0;
        }
        SetupObjectScaleAndLODFade(device, node.lodFade, node.placement.invScale);
        if (renderer.ApplyCustomProperties(*entry.material, *entry.shader, subShader))
        {
            m_Batcher.Flush();
            previous.material = nullptr;
        }
        Prismel::SubShader& sub = entry.shader->GetShader()->GetSubShader(subShader);
        for (int p = 0; p < sub.GetPassCount(); ++p)
        {
            if (sub.GetPass(p)->GetLightMode() != Prismel::kLightModePrePassFinal)
                continue;
            // As in the geometry pass, the third and later members of a run skip the set-up. That
            // set-up includes lightmaps and probe constants here, which is why lightmap index and
            // tiling take part in the comparison.
            if (!(p == previousPass && run >= 2))
            {
                if (p != previousPass)
                    m_Batcher.Flush();
                if (lightmaps != nullptr)
                    SetupLightmaps(*lightmaps, entry.lightmapIndex, st, false);
                // Nine coefficients for each of three colours, starting at zero for objects
                // without probes. The ambient light is added to the first three, the constant term
                // of red, green and blue, so probe-lit objects get probes and ambient together.
                float sh[27] = {};
                if (Renderer* probeRenderer = ProbeLitRenderer(renderer, probesActive))
                {
                    float weights[4];
                    float hullValue = 0.0f;
                    int cell = -1;
                    SceneLightProbes()->GetInterpolatedLightProbe(
                        probeRenderer->GetLightProbeInterpolationPosition(&node.placement), probeRenderer, sh, cell,
                        weights, hullValue);
                }
                sh[0] += ambient.r;
                sh[1] += ambient.g;
                sh[2] += ambient.b;
                SetSHConstants(sh);
                channels = entry.material->SetPassWithShader(p, entry.shader, subShader);
                previousPass = p;
            }
            if (channels != nullptr)
                DrawOrBatch(m_Batcher, entry, *channels);
        }
    }
    // Must come before sRGB writing is switched off, or the last group would be drawn without the
    // encoding the others got.
    m_Batcher.Flush();
    device.SetSRGBWrite(false);
}

RenderTexture* PrePassRenderLoop::CombineDepthNormals()
{
    ScopedRenderMarker marker(gRenderPrePassCombineDepthNormals, m_Loop->camera);
    Material* combine = KeptMaterial(s_CombineMaterialID, &FindCombineShader);
    // Without the shader or a buffer the method returns null and binds nothing, and the run goes
    // on without a depth-normals texture.
    if (combine == nullptr)
        return nullptr;
    RenderTexture* out = TakeTemporaryPrePassTexture(-1, -1, 0, 0, false);
    if (out == nullptr)
        return nullptr;
    RenderTexture::SetActive(out);
    const float clear[4] = {0.5f, 0.5f, 1.0f, 1.0f};
    GetGfxDevice().Clear(kGfxClearColor, clear, 1.0f, 0);
    // The blit gets no source texture, so the material's inputs have to be in place already; the
    // depth and normals textures were made global in RenderLighting, which runs before this.
    ImageFilters::BlitMaterial(nullptr, out, *combine, 0, false);
    AddTempRenderTexture(*m_Loop, out);
    out->SetGlobalProperty(FastPropertyName("_CameraDepthNormalsTexture"));
    return out;
}

// ---------------------------------------------------------------- dispatch entry

void DoPrePassRenderLoop(RenderLoop& loop, RenderQueueEntries& entries, Shader*, PrePassOutputs& out, bool linearColorSpace)
{
    // Made on first use and kept in the loop, so later calls reuse the same object and its
    // batcher. It must be freed with DeletePrePassRenderLoop, which uses the same memory label.
    if (loop.prePassLoop == nullptr)
        loop.prePassLoop = VORNA_NEW(PrePassRenderLoop, kMemRenderer)();
    loop.prePassLoop->Run(loop, entries, out, linearColorSpace);
}

void DeletePrePassRenderLoop(PrePassRenderLoop* loop) { VORNA_DELETE(loop, kMemRenderer); }

// Until this has run, the path table does not point at this implementation. Callers go through the
// table and need no direct dependency on it.
void InstallPrePassRenderLoop() { GetRenderLoopPathServices().prePass = &DoPrePassRenderLoop; }

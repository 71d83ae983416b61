// The render-loop dispatch: entries from the visible list, the opaque stage by path, the sky, the
// image effects after opaque geometry and the transparent stage.
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Camera/ShadowRenderScratch.h"
#include <cmath>
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderServices.h"
#include "Runtime/Camera/ForwardRenderLoop.h"
#include "Runtime/Camera/PrePassRenderLoop.h"
#include "Runtime/Camera/ReplacementRenderLoop.h"
#include "Runtime/Camera/VertexLitRenderLoop.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/GrabTextures.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"

// One table for all render loops, created on first use. Entries can be null, and the code here
// tests each one before calling it, so a stage without a service is skipped.
RenderLoopPathServices& GetRenderLoopPathServices()
{
    static RenderLoopPathServices services;
    return services;
}

// Only the vertex-lit loop is created at once; the forward and pre-pass loops start out null.
RenderLoop::RenderLoop(Camera& owner)
    : camera(&owner), shadowCullData(nullptr), cameraPosition(0.0f, 0.0f, 0.0f), sortOrthographic(false),
      suppressRenderables(false), hasReplacementShader(false), queueStart(0), queueEnd(0),
      opaqueEntries(kMemDynamicArray), transparentEntries(kMemDynamicArray), replacementShader(nullptr),
      replacementTagID(-1), hasReplacementTag(false), tempTextures(), tempCount(0), forwardLoop(nullptr),
      vertexLitLoop(CreateVertexLitRenderLoop()), prePassLoop(nullptr), ownedShadowCullData(nullptr),
      shadowScratch(nullptr)
{
}

// Frees the path loops and the shadow data the loop owns. shadowCullData is not freed through its
// own pointer, and temporary textures are not given back here: that is CleanupAfterRenderLoop's
// work.
RenderLoop::~RenderLoop()
{
    DeleteForwardRenderLoop(forwardLoop);
    DeleteVertexLitRenderLoop(vertexLitLoop);
    DeletePrePassRenderLoop(prePassLoop);
    VORNA_DELETE(ownedShadowCullData, kMemRenderer);
    VORNA_DELETE(shadowScratch, kMemRenderer);
}

// Pairs with DeleteRenderLoop, which frees under the same memory label.
RenderLoop* CreateRenderLoop(Camera& camera) { return VORNA_NEW(RenderLoop, kMemRenderer)(camera); }

void DeleteRenderLoop(RenderLoop* loop) { VORNA_DELETE(loop, kMemRenderer); }

// Takes the camera's state for this frame and empties the entry lists. It has to run before
// entries are added, since the sort distances use the matrix, position and sort mode stored here.
void RenderLoop::PrepareFrame(bool suppress, bool hasReplacement)
{
    worldToCamera = camera->GetWorldToCameraMatrix();
    cameraPosition = camera->GetPosition();
    cameraRect = camera->GetCameraRect();
    const int mode = camera->GetSortMode();
    // Mode 2 forces sorting by view depth, mode 0 follows the camera's projection, and other modes
    // sort by distance from the camera.
    sortOrthographic = mode == 2 || (mode == 0 && camera->GetOrthographic());
    suppressRenderables = suppress;
    hasReplacementShader = hasReplacement;
    RenderLoopPathServices& services = GetRenderLoopPathServices();
    // Called after the camera fields are set, because the service gets the loop itself and may
    // read them.
    shadowCullData = services.setupShadowCullData != nullptr ? services.setupShadowCullData(*this) : nullptr;
    opaqueEntries.resize_uninitialized(0);
    transparentEntries.resize_uninitialized(0);
    // Forgets the temporary textures without releasing them, so CleanupAfterRenderLoop must have
    // run for the previous frame.
    tempCount = 0;
}

// Both results fall as an object in front of the camera moves away. In perspective the distance is
// the negated square, which orders like the real distance without a root: an offset of (3, 0, 4)
// gives -25. Values from the two sort modes can't be compared with each other.
void CalculateSortDistances(const VisibleRendererRecord& record, float& viewZ, float& sortDistance, const RenderLoop& loop)
{
    const Vector3f c = record.placement.worldAABB.GetCenter();
    viewZ = ViewSpaceZ(loop.worldToCamera, c);
    if (loop.sortOrthographic)
        sortDistance = viewZ;
    else
    {
        const Vector3f d = c - loop.cameraPosition;
        sortDistance = -(d.x * d.x + d.y * d.y + d.z * d.z);
    }
}

namespace
{
// An empty material slot gets the fallback material, so it still makes an entry and the caller can
// use the result without a null test.
Material* ResolveMaterial(const BaseRenderer& renderer, int index)
{
    Material* material = renderer.GetMaterial(index);
    return material != nullptr ? material : Material::GetHiddenFallbackMaterial();
}

}  // namespace

// Makes one entry per material of the renderer. False means that the record was rejected as a
// whole; true doesn't promise an entry, as replacement can leave out every material.
bool AddRenderQueueEntries(RenderLoop& loop, VisibleRendererRecord& record)
{
    // An infinite or NaN inverse scale, such as 1 divided by a zero scale, keeps the renderer out
    // of both lists.
    if (!std::isfinite(record.placement.invScale))
        return false;
    BaseRenderer& renderer = *record.renderer;
    float viewZ = 0.0f, sortDistance = 0.0f;
    CalculateSortDistances(record, viewZ, sortDistance, loop);
    // A positive bias makes the object count as farther away: -25 with a bias of 5 becomes -30.
    sortDistance -= renderer.GetSortBias();
    const int count = renderer.GetMaterialCount();
    for (int i = 0; i < count; ++i)
    {
        Material* material = ResolveMaterial(renderer, i);
        Shader* shader = material->GetShader();
        // -1 marks an entry without replacement, where no subshader has been chosen yet.
        int subShader = -1;
        if (loop.replacementShader != nullptr)
        {
            // Without a tag, replacement draws everything with the first subshader. With one, the
            // material's own shader must carry the tag and the replacement shader must have a
            // subshader with the same value; otherwise the material isn't drawn. A material tagged
            // RenderType "Opaque" thus gets the replacement's "Opaque" subshader.
            subShader = 0;
            if (loop.hasReplacementTag)
            {
                const int value = shader != nullptr && shader->GetShader() != nullptr
                                      ? shader->GetShader()->GetTag(loop.replacementTagID, true)
                                      : -1;
                if (value < 0)
                    continue;
                subShader = loop.replacementShader->GetSubShaderWithTagValue(loop.replacementTagID, value);
                if (subShader < 0)
                    continue;
            }
        }
        RenderQueueEntry entry;
        entry.material = material;
        // The queue comes from the object's material even under replacement, so a replacement
        // shader doesn't move objects between the opaque and transparent lists.
        entry.queue = SInt16(material->GetRenderQueue());
        entry.subsetIndex = SInt16(renderer.GetSubsetIndex(i));
        entry.subShaderIndex = SInt16(subShader);
        entry.materialIndex = UInt16(i);
        entry.lightmapIndex = SInt16(renderer.GetLightmapIndex());
        entry.staticBatchIndex = renderer.GetStaticBatchIndex();
        entry.sortDistance = sortDistance;
        // View space looks along negative z, so the sign is turned to make depth positive in front
        // of the camera.
        entry.viewDepth = -viewZ;
        // Points into the visible list, which must not grow, shrink or be freed while the entries
        // are in use.
        entry.node = &record;
        entry.shader = loop.replacementShader != nullptr ? loop.replacementShader : shader;
        // push_back doubles the capacity (at least 1); the arrays keep it across frames.
        (entry.queue <= kQueueOpaqueEnd ? loop.opaqueEntries : loop.transparentEntries).push_back(entry);
    }
    return true;
}

// Runs one camera's frame in a fixed order: gather entries, opaque stage, sky, image effects after
// opaque, transparent stage. The visible list must outlive the call's drawing, because the entries
// point into it.
void DoRenderLoop(RenderLoop& loop, int renderingPath, VisibleRendererRecords& visible, bool suppressRenderables,
                  Shader* replacementShader, const EngineString& replacementTag)
{
    GfxDevice& device = GetGfxDevice();
    // Kept so that the last step can put it back, whatever the stages set in between.
    const bool wireframe = device.GetWireframe();
    RenderLoopPathServices& services = GetRenderLoopPathServices();
    Camera& camera = *loop.camera;
    {
        PlayerLoopProfilerSample prepare("Render.Prepare");
        loop.PrepareFrame(suppressRenderables, replacementShader != nullptr);
        if (services.startLightCulling != nullptr)
            services.startLightCulling(loop, renderingPath == Camera::kRenderPathPrePass);
        // The replacement fields must be set before the loop below, since AddRenderQueueEntries
        // reads them for each material.
        loop.replacementShader = replacementShader;
        loop.hasReplacementTag = !replacementTag.empty();
        loop.replacementTagID = loop.hasReplacementTag ? Prismel::TagNameToID(replacementTag.c_str()) : -1;
        for (size_t i = 0; i < visible.size(); ++i)
            AddRenderQueueEntries(loop, visible[i]);
    }

    const bool linear = GetActiveColorSpace() == 1;
    // These stay null on paths other than pre-pass, which turns the depth update at the end of the
    // transparent stage into a no-op.
    RenderTexture* depth = nullptr;
    RenderTexture* depthNormals = nullptr;
    bool depthHasOwnSurface = false;
    {
        PlayerLoopProfilerSample opaque("Render.OpaqueGeometry");
        loop.queueStart = 0;
        // The end is one past the last opaque queue, so an entry at exactly kQueueOpaqueEnd
        // belongs to this stage, as it does in AddRenderQueueEntries. The transparent stage starts
        // at the same value.
        loop.queueEnd = kQueueOpaqueEnd + 1;
        if (renderingPath == Camera::kRenderPathPrePass)
        {
            // The pre-pass puts the entries it leaves to forward rendering in this list. They are
            // drawn right after it, with the screen shadow texture it produced.
            RenderQueueEntries forwardOnly(kMemDynamicArray);
            PrePassOutputs out;
            out.forwardOnly = &forwardOnly;
            if (services.prePass != nullptr)
                services.prePass(loop, loop.opaqueEntries, replacementShader, out, linear);
            depth = out.depthTexture;
            depthNormals = out.depthNormalsTexture;
            depthHasOwnSurface = out.depthHasOwnSurface;
            if (!forwardOnly.empty())
            {
                if (services.forward != nullptr)
                    services.forward(loop, forwardOnly, true, true, out.screenShadowTexture, linear);
                // Here skipDepth is true, so only the depth-normals texture can be updated.
                RenderForwardObjectsIntoDepth(loop, depth, depthNormals, forwardOnly, depthHasOwnSurface, true, true);
            }
        }
        else if (renderingPath == Camera::kRenderPathForward)
        {
            if (services.forward != nullptr)
                services.forward(loop, loop.opaqueEntries, true, false, nullptr, linear);
        }
        else if (services.vertexLit != nullptr)
            services.vertexLit(loop, loop.opaqueEntries, true, linear);
    }

    // In linear colour space, sRGB writing is switched on for the sky alone and off again before
    // the image effects.
    if (linear)
        device.SetSRGBWrite(true);
    CameraRenderServices& cameraServices = GetCameraRenderServices();
    // Drawn after the opaque stage and before the image effects below, so those effects already
    // see the sky.
    if (camera.GetClearFlags() == Camera::kSkybox)
    {
        Material* sky = camera.GetSkyboxMaterial();
        if (sky != nullptr && cameraServices.renderSkybox != nullptr)
            cameraServices.renderSkybox(*sky, camera);
    }
    if (linear)
        device.SetSRGBWrite(false);

    if (services.imageFiltersAfterOpaque != nullptr)
        services.imageFiltersAfterOpaque(loop, camera.NeedsImageEffectTarget());

    {
        PlayerLoopProfilerSample transparent("Render.TransparentGeometry");
        loop.queueStart = kQueueOpaqueEnd + 1;
        loop.queueEnd = kQueueTransparentEnd;
        // Only the vertex path draws transparent objects vertex-lit; the pre-pass path uses
        // forward rendering for them, like the forward path.
        if (renderingPath == Camera::kRenderPathVertex)
        {
            if (services.vertexLit != nullptr)
                services.vertexLit(loop, loop.transparentEntries, false, linear);
        }
        else if (services.forward != nullptr)
            services.forward(loop, loop.transparentEntries, false, false, nullptr, linear);
        // Now skipDepth is false, so transparent objects can also enter the depth texture, and the
        // camera's target is restored with the final flag.
        RenderForwardObjectsIntoDepth(loop, depth, depthNormals, loop.transparentEntries, depthHasOwnSurface, false, false);
    }

    // Ends what startLightCulling began; it comes after the last stage, which may still use the
    // culled lights.
    if (services.clearCulledLights != nullptr)
        services.clearCulledLights();
    device.SetWireframe(wireframe);
}

// Null covers three cases alike: no script mapper, no shader of that name, or one that isn't
// supported. Callers then skip the pass.
Shader* FindSupportedBuiltinShader(const char* name)
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader(name) : nullptr;
    return shader != nullptr && shader->IsSupported() ? shader : nullptr;
}

namespace
{
// Binds colour as the only colour target over the depth surface, both of the same size.
void BindColorOverDepth(RenderTexture& color, RenderSurfaceRef depth)
{
    RenderSurfaceRef surface = color.GetColorSurfaceHandle();
    RenderTexture::SetActiveSurfaces(1, &surface, depth, &color, color.GetWidth(), color.GetHeight(), -1, 0);
}
}  // namespace

// Draws the entries again with replacement shaders, so that the camera's depth and depth-normals
// textures include objects the pre-pass didn't draw. Does nothing without a depth texture, even if
// a depth-normals texture exists.
void RenderForwardObjectsIntoDepth(RenderLoop& loop, RenderTexture* depthTexture, RenderTexture* depthNormalsTexture,
                                   RenderQueueEntries& entries, bool useTextureDepthDirectly, bool skipDepth,
                                   bool opaqueStage)
{
    if (depthTexture == nullptr || entries.empty())
        return;
    Camera& camera = *loop.camera;
    // Both stages bind the camera's target again; only the transparent stage adds the final flag.
    const int restoreFlags = opaqueStage ? Camera::kRenderFlagSetRenderTarget
                                         : Camera::kRenderFlagSetRenderTarget | Camera::kRenderFlagSetRenderTargetFinal;
    RenderTexture* target = camera.GetCurrentTargetTexture();
    RenderSurfaceRef targetDepth = target != nullptr ? target->GetDepthSurfaceHandle() : nullptr;
    const UInt32 mode = camera.GetDepthTextureMode();
    const EngineString renderType("RenderType");
    Shader* depthShader = FindSupportedBuiltinShader("Hidden/Camera-DepthTexture");
    // The depth texture is drawn only if the caller wants it, the device has native depth
    // textures, the camera asks for depth and the shader is supported.
    if (!skipDepth && gGraphicsCaps.hasNativeDepthTexture && (mode & Camera::kDepthTextureDepth) != 0 &&
        depthShader != nullptr)
    {
        PlayerLoopProfilerSample sample("RenderPrePass.FwdObjectsIntoDepth");
        // A depth texture with its own surface is bound whole. Otherwise it becomes the colour
        // target over the camera's depth surface, so the objects are tested against the depth
        // already there.
        if (useTextureDepthDirectly)
            RenderTexture::SetActive(depthTexture);
        else
            BindColorOverDepth(*depthTexture, targetDepth);
        RenderQueueListWithReplacement(entries, depthShader, renderType);
        // The pass bound another target, so the camera's own has to be set up again before
        // anything else draws.
        camera.SetupRender(restoreFlags);
    }
    Shader* normalsShader = FindSupportedBuiltinShader("Hidden/Camera-DepthNormalTexture");
    // Independent of skipDepth, and it uses the camera's depth surface in either case.
    if (depthNormalsTexture != nullptr && (mode & Camera::kDepthTextureDepthNormals) != 0 && normalsShader != nullptr)
    {
        PlayerLoopProfilerSample sample("RenderPrePass.FwdObjectsIntoDepthNormals");
        BindColorOverDepth(*depthNormalsTexture, targetDepth);
        RenderQueueListWithReplacement(entries, normalsShader, renderType);
        camera.SetupRender(restoreFlags);
    }
}

// Hands the texture over to the loop, which gives it back in CleanupAfterRenderLoop. The caller
// must not release it as well.
void AddTempRenderTexture(RenderLoop& loop, RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    if (loop.tempCount >= kMaxRenderLoopTempTextures)
    {
        // More than the loop can hold: give it back now rather than write past the array.
        GetRenderBufferManager().ReleaseTempBuffer(texture);
        return;
    }
    loop.tempTextures[loop.tempCount++] = texture;
}

// Gives back the frame's temporary textures and the grab textures. With the count at 0 afterwards,
// a second call releases no texture of the loop twice.
void CleanupAfterRenderLoop(RenderLoop& loop)
{
    for (int i = 0; i < loop.tempCount; ++i)
    {
        GetRenderBufferManager().ReleaseTempBuffer(loop.tempTextures[i]);
        loop.tempTextures[i] = nullptr;
    }
    loop.tempCount = 0;
    Prismel::ReleaseGrabTextures();
}

void SetupObjectMatrix(const Matrix4x4f& world, int transformType)
{
    GetGfxDevice().SetWorldMatrixAndType(world.GetPtr(), transformType);
}

// Without quality settings, soft vegetation counts as off.
bool IsSoftVegetationEnabled()
{
    QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr && quality->GetCurrent().softVegetation;
}

// Looks only at the first supported subshader, and an index outside its passes gives false.
bool CheckShouldRenderPass(int passIndex, Material& material)
{
    Shader* shader = material.GetShader();
    Prismel::IntShader* parsed = shader != nullptr ? shader->GetShader() : nullptr;
    if (parsed == nullptr)
        return false;
    const int subShader = parsed->GetFirstSupportedSubShaderIndex();
    if (subShader < 0 || subShader >= parsed->GetSubShaderCount() || passIndex < 0 ||
        passIndex >= parsed->GetSubShader(subShader).GetPassCount())
        return false;
    // Options that are switched on are masked out, and any bit left over refuses the pass. A pass
    // with just the soft vegetation option gives 0 and is drawn while the setting is on; with it
    // off the bit remains and the pass is skipped. A pass without options always passes.
    const int qualityOptions = IsSoftVegetationEnabled() ? Prismel::kPassOptionSoftVegetation : 0;
    return (parsed->GetSubShader(subShader).GetPass(passIndex)->GetOptions() & ~qualityOptions) == 0;
}

// Sets global shader state for one lightmap index and returns whether a lightmap is in use. Each
// keyword pair is kept opposite, one enabled and the other disabled, so nothing remains from the
// object drawn before.
bool SetupLightmaps(const LightmapSettings& settings, int lightmapIndex, const Vector4f& tilingOffset, bool setMatrix)
{
    ShaderKeywordSet& keywords = GetGlobalShaderKeywordSet();
    const ShaderKeyword lightmapOn = ShaderKeywords::GetKeywordIndex("LIGHTMAP_ON");
    const ShaderKeyword lightmapOff = ShaderKeywords::GetKeywordIndex("LIGHTMAP_OFF");
    const ShaderKeyword dirOn = ShaderKeywords::GetKeywordIndex("DIRLIGHTMAP_ON");
    const ShaderKeyword dirOff = ShaderKeywords::GetKeywordIndex("DIRLIGHTMAP_OFF");
    const LightmapSettings::TextureIDs ids = settings.GetLightmapTextures(lightmapIndex);
    // A negative index, one past the last lightmap, or a slot without a texture means no lightmap.
    // Textures and parameters then keep their earlier values, as only the keywords change.
    if (lightmapIndex < 0 || lightmapIndex >= settings.GetLightmapTextureCount() || ids.lightmap == 0)
    {
        keywords.Enable(lightmapOff);
        keywords.Enable(dirOff);
        keywords.Disable(lightmapOn);
        keywords.Disable(dirOn);
        return false;
    }
    keywords.Enable(lightmapOn);
    keywords.Disable(lightmapOff);
    const bool directional = settings.GetLightmapsMode() == LightmapSettings::kDirectionalLightmapsMode;
    keywords.Enable(directional ? dirOn : dirOff);
    keywords.Disable(directional ? dirOff : dirOn);

    BuiltinShaderParamValues& params = GetGfxDevice().GetBuiltinParamValues();
    const GfxTextureId black = GetBlackTextureID();
    // Absent second and third textures are replaced by black, so a texture from an earlier
    // lightmap doesn't stay bound in their place.
    const GfxTextureId textures[3] = {ids.lightmap, ids.indirect != 0 ? ids.indirect : black,
                                      ids.third != 0 ? ids.third : black};
    const char* names[3] = {"vorna_Lightmap", "vorna_LightmapInd", "vorna_LightmapThird"};
    for (int i = 0; i < 3; ++i)
    {
        int index = -1;
        // A name that isn't a built-in parameter is passed over, and the others are still set.
        if (FindBuiltinTextureParam(names[i], &index))
            params.GetWritableTexEnvParam(index).SetTextureInfo(textures[i], kTexDim2D);
    }
    int index = -1;
    // x and y hold the scale, z and w the offset.
    if (FindBuiltinVectorParam("vorna_LightmapST", &index))
        params.SetVectorParam(index, tilingOffset.x, tilingOffset.y, tilingOffset.z, tilingOffset.w);
    // The same transform as a matrix, for callers that ask for it. The scale goes on the diagonal
    // and the offset in the last column: with x 0.5 and z 0.25, a u of 1 becomes 0.5 + 0.25 =
    // 0.75.
    if (setMatrix && FindBuiltinMatrixParam("vorna_LightmapMatrix", &index))
    {
        Matrix4x4f m;
        m.Get(0, 0) = tilingOffset.x;
        m.Get(1, 1) = tilingOffset.y;
        m.Get(0, 3) = tilingOffset.z;
        m.Get(1, 3) = tilingOffset.w;
        params.SetMatrixParam(index, m.GetPtr());
    }
    return true;
}

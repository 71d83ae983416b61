/*
 * Renders the shadow map of one light for one camera and returns it as a temporary render texture,
 * together with the matrices that take world positions into it. RenderShadowMap drives the rest:
 * it settles splits, size and format, takes the buffer, collects the casters and draws them by
 * light type. For a directional light, each split first gets its own light camera, then the
 * casters' split masks are narrowed to those splits, and drawing follows the masks. ShadowCullData
 * carries the split setup in and the split spheres out, and may lend arrays that are kept between
 * calls.
 */
#include "Runtime/Camera/ShadowMapRenderer.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/SceneRendererSlot.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Camera/ShadowRenderScratch.h"
#include "Runtime/Geometry/FrustumUtility.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/PolygonClipping.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerMarkers.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// Mode 0 fits the light's box to the receivers, 1 is the stable fit, and other values fit it to
// the whole split. Without quality settings the answer is 0, which agrees with
// CalculateShadowSphere giving no sphere then.
int ShadowProjection()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr ? quality->GetCurrent().shadowProjection : 0;
}

// Scales and shifts clip space to texture space on x, y and z: -1 becomes 0, 0 becomes 0.5 and 1
// becomes 1.
Matrix4x4f ShadowTextureMatrix()
{
    Matrix4x4f t = Matrix4x4f::identity;
    t.Get(0, 0) = t.Get(1, 1) = t.Get(2, 2) = 0.5f;
    t.Get(0, 3) = t.Get(1, 3) = t.Get(2, 3) = 0.5f;
    return t;
}

// Builds a rigid transform from three axes and a position. The identity set first supplies the
// bottom row 0, 0, 0, 1, which the loops leave alone.
void SetColumns(Matrix4x4f& m, const Vector3f& x, const Vector3f& y, const Vector3f& z, const Vector3f& p)
{
    m.SetIdentity();
    const Vector3f columns[4] = {x, y, z, p};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 3; ++r)
            m.Get(r, c) = columns[c][r];
}

// A name that is not a built-in vector parameter is ignored without an error.
void SetDeviceVector(const char* name, float x, float y, float z, float w)
{
    int index = -1;
    if (FindBuiltinVectorParam(name, &index))
        GetGfxDevice().GetBuiltinParamValues().SetVectorParam(index, x, y, z, w);
}

void SetProjectionParams(float lightNear, float lightFar)
{
    if (Prismel::PropertyValueSheet* globals = Prismel::GetGlobalProperties())
        globals->SetVectorFromFloats(FastPropertyName("_ShadowProjectionParams"), 0.0f, lightNear, lightFar, 0.0f);
}

// Ends the marker, the device event and the GPU section (shadows) on every exit.
struct ShadowMapScope
{
    explicit ShadowMapScope(const Light& light)
        : sample(gShadowsRenderShadowmap, &light), savedCategory(GetProfilerGPUTimeCategory())
    {
        GetGfxDevice().BeginProfileEvent("Shadows.RenderShadowmap");
        SetProfilerGPUTimeCategory(3);
    }
    // The members are destroyed after this body runs, so the profiler sample closes last and
    // encloses the device event.
    ~ShadowMapScope()
    {
        SetProfilerGPUTimeCategory(savedCategory);
        GetGfxDevice().EndProfileEvent();
    }
    ProfilerAutoSample sample;
    int savedCategory;
};

// Marks the kept casters and parts taken for one shadow map and starts them empty.
class ScratchCastersUse
{
public:
    // A null scratch is allowed and makes the object do nothing. While the flag is set, a nested
    // RenderShadowMap on the same scratch sees it and uses arrays of its own.
    explicit ScratchCastersUse(ShadowRenderScratch* scratch) : m_Scratch(scratch)
    {
        if (m_Scratch == nullptr)
            return;
        m_Scratch->castersInUse = true;
        m_Scratch->casters.resize_uninitialized(0);
        m_Scratch->parts.resize_uninitialized(0);
    }
    ~ScratchCastersUse()
    {
        if (m_Scratch != nullptr)
            m_Scratch->castersInUse = false;
    }
    // A copy would clear the flag in its destructor while the arrays are still in use.
    ScratchCastersUse(const ScratchCastersUse&) = delete;
    ScratchCastersUse& operator=(const ScratchCastersUse&) = delete;

private:
    ShadowRenderScratch* m_Scratch;
};

// Deletes the camera's intermediate renderers added while culling (terrain casters).
void TruncateIntermediates(Camera& camera, size_t keep) { ClearIntermediateRenderers(camera.GetIntermediateRenderers(), keep); }
}  // namespace

// Fits an orthographic light camera around one split of the view: x and y from the split, depth
// from the casters and receivers. On failure it returns before setting out.valid, so the caller
// must pass a fresh ShadowSplit and test that flag.
bool SetupDirectionalShadowSplit(const ShadowCullData& cull, const MinMaxBounds& casterBounds, int split,
                                 int tileWidth, int tileHeight, const MinMaxBounds& receiverBounds,
                                 const Transform& lightTransform, ShadowSplit& out)
{
    const Camera& camera = *cull.camera;
    const float nearPlane = cull.projectionNear, farPlane = cull.projectionFar, distance = cull.shadowDistance;
    const int projectionMode = ShadowProjection();
    const bool stable = projectionMode == 1;
    Matrix4x4f inverseImplicit;
    float scale = 1.0f;
    if (stable)
    {
        Matrix4x4f implicit;
        camera.CalculateProjectionMatrix(nearPlane, farPlane, implicit);
        InvertMatrix4x4Full(implicit.GetPtr(), inverseImplicit.GetPtr());
        Vector3f q;
        inverseImplicit.PerspectiveMultiplyPoint3(Vector3f(1.0f, 1.0f, 1.0f), q);
        // The length of the ray to a far corner per unit of depth; it is 1 on the view axis and
        // grows with the field of view.
        const float k = Magnitude(q) / farPlane;
        const float o = CalculateShadowSphereOffset(camera);
        // Solves for the depth, as a fraction of the shadow distance, at which the frustum's
        // corner ray leaves the shadow sphere with centre o and radius 1 - o. With o = 0.2 and k =
        // 2 this is (0.2 + sqrt(2.44)) / 4 = 0.44, so for a distance of 100 the splits end at
        // depth 44, where the corners still lie inside the sphere.
        scale = (o + std::sqrt(o * o + k * k * (1.0f - o) * (1.0f - o) - k * k * o * o)) / (k * k);
    }
    // Where shadows end, as a fraction of the depth between near and far: near 1, far 101,
    // distance 51 and scale 1 give 0.5. The negated comparison below also rejects a NaN.
    const float frac = (scale * distance - nearPlane) / (farPlane - nearPlane);
    if (!(frac > 0.00001f))
        return false;

    ClippedHullPoints ownClipped;
    ClippedHullPoints& clipped = cull.scratch != nullptr ? cull.scratch->clippedHull : ownClipped;
    Vector3f corners[8], splitCorners[8];
    // The inverse projection alone gives corners in camera space, while clipToWorld gives them in
    // world space. The stable branch further down depends on this, since it reads z as depth and
    // transforms the sphere's centre to world space itself.
    ExtractFrustumCorners(stable ? inverseImplicit : cull.clipToWorld, corners);
    // Split fractions are relative to the shadowed range. With frac 0.5 and fractions 0.25 and
    // 0.5, a is 0.125 and b is 0.25; near 1 and far 101 then put the split between depths 13.5 and
    // 26.
    const float a = frac * cull.splitFractions[split], b = frac * cull.splitFractions[split + 1];
    out.splitNear = nearPlane + a * (farPlane - nearPlane);
    out.splitFar = nearPlane + b * (farPlane - nearPlane);
    InterpolateFrustumCorners(corners, a, b, splitCorners);

    const Vector3f axisX = lightTransform.TransformDirection(Vector3f(1, 0, 0));
    const Vector3f axisY = lightTransform.TransformDirection(Vector3f(0, 1, 0));
    const Vector3f axisZ = lightTransform.TransformDirection(Vector3f(0, 0, 1));
    // Mode 0 cuts the split down to the part that matters for the receivers' bounds, which spends
    // the texels on a smaller area. If nothing is left, the split gets placeholder matrices and
    // stays invalid.
    if (projectionMode == 0 && !ClipFrustumHullByBox(splitCorners, axisZ, receiverBounds, clipped,
                                                     cull.scratch != nullptr ? &cull.scratch->hullBuffers : nullptr))
    {
        out.lightToWorld.SetIdentity();
        out.projection.SetOrtho(-1, 1, -1, 1, 0.1f, 10.0f);
        return false;
    }

    // A provisional light camera, 1.2 radii behind the centre of the casters. It serves as the
    // frame for measuring; its axes are kept, but its position is replaced once the box is known.
    const Vector3f c = (casterBounds.GetMin() + casterBounds.GetMax()) * 0.5f;
    const float r = Magnitude(casterBounds.GetMax() - casterBounds.GetMin()) * 0.5f;
    SetColumns(out.lightToWorld, axisX, axisY, axisZ, c - axisZ * (r * 1.2f));
    Matrix4x4f worldToLight;
    InvertMatrix4x4Full(out.lightToWorld.GetPtr(), worldToLight.GetPtr());

    // Depth has to span casters as well as receivers: a caster may stand far outside the split
    // towards the light and still throw its shadow into it.
    MinMaxBounds all;
    CombineMinMaxBounds(all, casterBounds, receiverBounds);
    Vector3f boxCorners[8];
    all.GetVertices(boxCorners);
    float zMin = INFINITY, zMax = -INFINITY;
    for (const Vector3f& p : boxCorners)
    {
        const float z = worldToLight.MultiplyPoint3(p).z;
        zMin = std::min(zMin, z);
        zMax = std::max(zMax, z);
    }
    const float zCenter = (zMin + zMax) * 0.5f, zHalf = (zMax - zMin) * 0.5f;

    MinMaxBounds box;
    if (projectionMode == 0)
    {
        for (const Vector3f& p : clipped)
            box.Encapsulate(worldToLight.MultiplyPoint3(p));
    }
    else if (stable)
    {
        Vector3f sphereCenter;
        float radius;
        // The sphere's size follows from the split's shape and not from where the camera looks, so
        // the box and its texel size stay the same while the camera turns.
        CalculateBoundingSphereOfCorners(splitCorners, sphereCenter, radius);
        // The sphere can reach deeper than the split, so the split's end moves out with it, up to
        // the shadow distance. A centre at z = -20 with radius 15 gives 35.
        out.splitFar = std::min(std::fabs(sphereCenter.z) + radius, distance);
        out.sphereCenter = camera.GetCameraToWorldMatrix().MultiplyPoint3(sphereCenter);
        out.sphereRadius = radius;
        const Vector3f local = worldToLight.MultiplyPoint3(out.sphereCenter);
        box.Encapsulate(local - Vector3f(radius, radius, radius));
        box.Encapsulate(local + Vector3f(radius, radius, radius));
    }
    else
    {
        // The remaining modes take the eight split corners as they are, without cutting them to
        // the receivers.
        for (const Vector3f& p : splitCorners)
            box.Encapsulate(worldToLight.MultiplyPoint3(p));
    }
    const float boxWidth = box.GetMax().x - box.GetMin().x, boxHeight = box.GetMax().y - box.GetMin().y;
    // The box's own z range is dropped here; the centre in depth comes from the casters and
    // receivers measured above.
    const Vector3f middle((box.GetMin().x + box.GetMax().x) * 0.5f, (box.GetMin().y + box.GetMax().y) * 0.5f, zCenter);
    // The snapping below works per axis on this world position: a box 20 wide over 1000 texels has
    // steps of 0.02, so a coordinate of 5.013 along axisX drops by 0.013 to 5.
    Vector3f w = out.lightToWorld.MultiplyPoint3(middle);
    // Texel snapping: the light camera moves in whole texels, so a moving camera does not make the
    // shadow edges crawl.
    if (tileWidth > 0 && tileHeight > 0 && boxWidth > 0.0f && boxHeight > 0.0f)
        w -= axisX * std::fmod(Dot(w, axisX), boxWidth / float(tileWidth)) +
             axisY * std::fmod(Dot(w, axisY), boxHeight / float(tileHeight));

    // Camera offset, near and far belong together. With zHalf = 50 the camera stands 55 behind the
    // centre, so the contents lie at depths 5 to 105, between near 5 and far 110. Changing one
    // factor alone can clip casters.
    SetColumns(out.lightToWorld, axisX, axisY, axisZ, w - axisZ * (zHalf * 1.1f));
    out.lightNear = 0.1f * zHalf;
    out.lightFar = 2.2f * zHalf;
    out.projection.SetOrtho(-boxWidth * 0.5f, boxWidth * 0.5f, -boxHeight * 0.5f, boxHeight * 0.5f, out.lightNear,
                            out.lightFar);
    // The light looks along its positive z, but view space looks down negative z, so the z axis is
    // negated before inverting.
    Matrix4x4f flipped = out.lightToWorld;
    for (int r2 = 0; r2 < 3; ++r2)
        flipped.Get(r2, 2) = -flipped.Get(r2, 2);
    InvertMatrix4x4Full(flipped.GetPtr(), out.view.GetPtr());
    MultiplyMatrices4x4(&out.projection, &out.view, &out.viewProjection);
    // The result covers 0..1 over this split's own tile; RenderShadowMap adds the tile's place in
    // the atlas afterwards.
    const Matrix4x4f texture = ShadowTextureMatrix();
    MultiplyMatrices4x4(&texture, &out.viewProjection, &out.worldToShadow);
    out.valid = true;
    return true;
}

// Clears a caster's bit for each split it cannot shadow. With one split and no stable fit there is
// nothing to narrow, and the masks keep the values they came in with.
void CullCastersPerSplit(ShadowCasters& casters, const ShadowSplit splits[], int splitCount,
                         const Quaternionf& lightRotation, const Vector3f& lightDirection, const ShadowCullData& cull)
{
    const bool stable = ShadowProjection() == 1;
    if (!stable && splitCount == 1)
        return;
    const Vector3f axisX = RotateVectorByQuat(lightRotation, Vector3f(1, 0, 0));
    const Vector3f axisY = RotateVectorByQuat(lightRotation, Vector3f(0, 1, 0));
    ShadowCasterCullPlanes planes[4];
    for (int i = 0; i < splitCount; ++i)
    {
        if (!splits[i].valid || splitCount == 1)
            continue;
        Plane receivers[6];
        std::copy(cull.shadowCullPlanes, cull.shadowCullPlanes + 6, receivers);
        const float cameraNear = cull.camera != nullptr ? cull.camera->GetNear() : cull.projectionNear;
        receivers[kShadowPlaneNear].distance += splits[i].splitNear - cameraNear;
        // The far plane was built for the shadow distance, so the difference moves it to the
        // split's end: a distance of 100 and a split ending at 30 change it by -70.
        receivers[kShadowPlaneFar].distance += splits[i].splitFar - cull.shadowDistance;
        // The side planes are the same for all splits, so they are marked as skipped, as are the
        // near plane of the first split and the far plane of the last. Of four splits, the two
        // middle ones keep both near and far.
        const bool skip[6] = {true, true, true, true, i == 0, i == splitCount - 1};
        // The scales stretch the near and far corners along the rays from the eye to the split's
        // depths: a near distance of 0.3 and a split starting at 15 give 50. This needs frustum
        // edges that run through the eye, which SetupShadowCullData checks for.
        CalculateShadowCasterCullPlanes(receivers, cull.clipToWorld, cull.eyePosition,
                                        splits[i].splitNear / cull.projectionNear,
                                        splits[i].splitFar / cull.projectionFar, 1, lightDirection, planes[i], skip);
    }
    // One bit per split: four splits give 15.
    const UInt32 all = (1u << unsigned(splitCount)) - 1u;
    for (ShadowCaster& caster : casters)
    {
        caster.splitMask = all;
        const AABB& bounds = *caster.worldAABB;
        for (int i = 0; i < splitCount; ++i)
        {
            if (!splits[i].valid)
            {
                caster.splitMask &= ~(1u << unsigned(i));
                continue;
            }
            // Seen along the light, split and caster are two circles, and the caster is dropped if
            // they do not touch. Depth along the light is ignored, since a caster may stand at any
            // distance towards it. Example: radius 30 and extent (1, 2, 2) give a reach of 33; an
            // offset of 20 and 28 is about 34.4 away, so the bit is cleared.
            if (stable)
            {
                const float rho = Magnitude(bounds.GetExtent());
                const Vector3f d = bounds.GetCenter() - splits[i].sphereCenter;
                const float dx = Dot(d, axisX), dy = Dot(d, axisY);
                const float reach = splits[i].sphereRadius + rho;
                if (reach * reach < dx * dx + dy * dy)
                    caster.splitMask &= ~(1u << unsigned(i));
            }
            if (splitCount > 1 && !IntersectAABBPlaneBounds(bounds, planes[i].planes, planes[i].count))
                caster.splitMask &= ~(1u << unsigned(i));
        }
    }
}

// Draws the casters whose mask has this split's bit, using the render target, viewport and
// projection already set on the device. View and world matrices are put back at the end, because
// placing objects changes device matrices.
void DrawShadowCasters(int split, const ShadowCasters& casters, const ShadowCasterParts& parts)
{
    GfxDevice& device = GetGfxDevice();
    const UInt32 bit = 1u << unsigned(split);
    Matrix4x4f savedView, savedWorld;
    std::copy(device.GetViewMatrix(), device.GetViewMatrix() + 16, savedView.GetPtr());
    std::copy(device.GetWorldMatrix(), device.GetWorldMatrix() + 16, savedWorld.GetPtr());
    device.SetInverseScale(1.0f);
    int selected = 0;
    for (const ShadowCaster& caster : casters)
    {
        if ((caster.splitMask & bit) == 0)
            continue;
        ++selected;
        BaseRenderer& renderer = *caster.node->renderer;
        // Bring a renderer changed since its last update up to date before its placement is read,
        // or its shadow would be drawn at the old position.
        if (renderer.IsTransformDirty() || renderer.IsBoundsDirty())
        {
            renderer.UpdateTransformInfo();
            renderer.ClearDirtyFlags();
        }
        const RendererTransformRecord& placement = renderer.GetTransformInfo();
        SetupObjectMatrix(placement.worldMatrix, placement.transformType);
        for (int p = caster.firstPart; p < caster.endPart; ++p)
        {
            const ShadowCasterPart& part = parts[size_t(p)];
            // The renderer's own properties go in before the pass is set, so the property sheet is
            // fetched with them already applied.
            renderer.ApplyCustomProperties(*part.material, *part.shader, part.subShaderIndex);
            const Prismel::PropertyValueSheet* properties = &part.material->GetProperties();
            const ShaderChannelBindings* channels = part.shader->SetShadowCasterPass(part.subShaderIndex, properties);
            // Without channel bindings this part is left out, and the caster's other parts are
            // still drawn.
            if (channels != nullptr)
                renderer.Render(part.subsetIndex, *channels);
        }
    }
    // Counted per call: a caster visible in three splits or cube faces adds three.
    if (device.GetFrameStats().active)
        device.GetFrameStats().shadowCasters += selected;
    device.SetViewMatrix(savedView.GetPtr());
    device.SetWorldMatrix(savedWorld.GetPtr());
}

// Returns null if there is nothing to draw or a resource cannot be had. On success the temporary
// buffer is returned unreleased, so releasing it falls to the caller; exits after the buffer is
// taken must release it here.
RenderTexture* RenderShadowMap(ShadowCullData& cull, const MinMaxBounds& receiverBounds, bool excludeLightmapped,
                               Light& light, Matrix4x4f outWorldToShadow[4])
{
    ShadowMapScope scope(light);
    if (!receiverBounds.IsValid() || cull.camera == nullptr)
        return nullptr;
    Camera& camera = *cull.camera;
    const Transform* lightTransform =
        light.GetGameObjectPtr() != nullptr ? light.GetGameObject().QueryComponent<Transform>() : nullptr;
    if (lightTransform == nullptr)
        return nullptr;
    // Has to come before the size is computed, as both the size and the layout below read the
    // split data in cull.
    SetupShadowSplits(cull, light, outWorldToShadow);
    int width = CalculateShadowMapSize(light, cull), height = width;
    const bool point = light.GetType() == Light::kPoint;
    int format;
    if (point)
    {
        if (!gGraphicsCaps.hasRenderToCubemap)
            return nullptr;
        format = 0;
    }
    else
    {
        // Two splits lie side by side, so half the height keeps the tiles square: a size of 2048
        // gives 2048 x 1024 with two tiles of 1024.
        if (cull.splitCount == 2)
            height = width / 2;
        format = gGraphicsCaps.hasNativeShadowMap ? kRTFormatShadowMap : kRTFormatDepth;
    }
    if (!FitShadowMapToMemoryBudget(width, height, format, point))
        return nullptr;

    RenderBufferManager& buffers = GetRenderBufferManager();
    RenderTexture* rt = buffers.GetTempBuffer(width, height, 1, format, point ? kRBCubemap : 0, kRTReadWriteLinear);
    if (rt == nullptr)
        return nullptr;
    // Bilinear filtering is kept to the native shadow format, where the comparison results are
    // blended. In a plain depth texture it would blend the depths themselves and give wrong values
    // at edges.
    const bool bilinear = format == kRTFormatShadowMap &&
                          (DeviceCollectsShadowsInScreenSpace() || light.GetShadows() == 2);
    rt->SetFilterMode(bilinear ? 1 : 0);
    if (!rt->IsCreated() && !rt->Create())
    {
        buffers.ReleaseTempBuffer(rt);
        return nullptr;
    }

    MinMaxBounds casterBounds;
    ShadowCasters ownCasters;
    ShadowCasterParts ownParts;
    // The terrain call below runs script code, which could lead back here with the same scratch.
    // If its arrays are already taken, this call uses local ones.
    ShadowRenderScratch* scratch = cull.scratch != nullptr && !cull.scratch->castersInUse ? cull.scratch : nullptr;
    ShadowCasters& casters = scratch != nullptr ? scratch->casters : ownCasters;
    ShadowCasterParts& parts = scratch != nullptr ? scratch->parts : ownParts;
    ScratchCastersUse use(scratch);
    casters.reserve(64);
    parts.reserve(64);
    // Taken before the terrain call, so that truncating to this count removes the renderers added
    // for this light and keeps those that were there before.
    const size_t intermediates = camera.GetIntermediateRenderers().size();
    // The terrain system adds its casters for this light as the camera's intermediate renderers.
    if (const ScriptingMethod* cullTerrains = GetCommonScriptingClasses().cullAllTerrainsShadowCaster)
    {
        ScriptingInvocation invocation(cullTerrains);
        invocation.AddObject(ObjectToScriptingObjectImpl2(&light));
        invocation.Invoke();
    }
    // Must follow the terrain call, or the casters it added would be missing from the arrays.
    CullShadowCasters(light, casterBounds, casters, parts, cull, excludeLightmapped);
    if (casters.empty())
    {
        TruncateIntermediates(camera, intermediates);
        buffers.ReleaseTempBuffer(rt);
        return nullptr;
    }

    GfxDevice& device = GetGfxDevice();
    // Read after the early exits, so none of them has to restore it; the end of the function does.
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    // Directional splits place their light camera from these bounds, so casters without valid
    // bounds borrow the receivers' box.
    if (!casterBounds.IsValid())
        casterBounds = receiverBounds;
    const Vector3f position = lightTransform->GetPosition();
    const Quaternionf rotation = lightTransform->GetRotation();
    const Vector3f direction = RotateVectorByQuat(rotation, Vector3f(0, 0, 1));
    const float white[4] = {1, 1, 1, 1};

    if (point)
    {
        ProfilerAutoSample sample(gShadowsRenderShadowmapPoint, &light);
        // The w component holds the inverse range, so a distance times w is 1 at the range's edge;
        // a range of 10 gives 0.1.
        SetDeviceVector("_LightPositionRange", position.x, position.y, position.z, 1.0f / light.GetRange());
        for (int face = 0; face < 6; ++face)
        {
            RenderTexture::SetActive(rt, face, 6);
            device.Clear(kGfxClearAll, white, 1.0f, 0);
            Matrix4x4f viewProjection;
            SetupCubeFaceShadowMatrices(position, light.GetRange(), viewProjection, face);
            Plane planes[6];
            ExtractProjectionPlanes(viewProjection, planes);
            // Bit 0 is reused for each face and rewritten before each draw, which is why the draw
            // call passes split 0. The first four planes are the face's sides; near and far are
            // not tested.
            for (ShadowCaster& caster : casters)
                caster.splitMask = IntersectAABBPlaneBounds(*caster.worldAABB, planes, 4) ? 1u : 0u;
            DrawShadowCasters(0, casters, parts);
        }
    }
    else if (light.GetType() == Light::kDirectional)
    {
        ProfilerAutoSample sample(gShadowsRenderShadowmapDir, &light);
        RenderTexture::SetActive(rt, -1, 6);
        device.Clear(kGfxClearAll, white, 1.0f, 0);
        // Two splits give a 2 x 1 atlas, four give 2 x 2, and a single split fills the whole map.
        const int columns = cull.splitCount == 2 || cull.splitCount == 4 ? 2 : 1;
        const int rows = cull.splitCount == 4 ? 2 : 1;
        const int tileWidth = width / columns, tileHeight = height / rows;
        ShadowSplit splits[4];
        for (int s = 0; s < columns * rows; ++s)
        {
            // A fresh split with an identity matrix, so a failed setup leaves defined values
            // behind. The return value is not needed, as the valid flag is tested before drawing.
            splits[s] = ShadowSplit();
            splits[s].worldToShadow.SetIdentity();
            SetupDirectionalShadowSplit(cull, casterBounds, s, tileWidth, tileHeight, receiverBounds, *lightTransform,
                                        splits[s]);
            outWorldToShadow[s] = splits[s].worldToShadow;
            // The w component is the squared radius, ready to be compared with a squared distance.
            cull.splitSpheres[s] = Vector4f(splits[s].sphereCenter.x, splits[s].sphereCenter.y,
                                            splits[s].sphereCenter.z, splits[s].sphereRadius * splits[s].sphereRadius);
        }
        // Runs once after the loop, because it writes the bits of all splits in one pass and needs
        // their final near, far and spheres.
        CullCastersPerSplit(casters, splits, columns * rows, rotation, direction, cull);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
            {
                const int s = r * columns + c;
                if (!splits[s].valid)
                {
                    outWorldToShadow[s].SetIdentity();
                    continue;
                }
                device.SetProjectionMatrix(splits[s].projection.GetPtr());
                device.SetViewMatrix(splits[s].view.GetPtr());
                SetClippingPlaneShaderProps();
                // For an orthographic projection, the negated entry (2, 2) is 2 / (far - near),
                // which turns the bias from world units into clip depth: a depth range of 100 and
                // a bias of 0.05 give 0.001.
                SetDeviceVector("vorna_LightShadowBias", -splits[s].projection.Get(2, 2) * light.GetShadowSettings().m_Bias,
                                1.0f, 0.0f, 0.0f);
                SetProjectionParams(splits[s].lightNear, splits[s].lightFar);
                // Shrinks the split's 0..1 range to its tile and shifts it there. Split 3 of four
                // has column 1 and row 1, so a coordinate of 0.4 becomes 0.4 x 0.5 + 0.5 = 0.7.
                // This replaces the matrix stored during setup.
                Matrix4x4f atlas = Matrix4x4f::identity;
                atlas.Get(0, 0) = 1.0f / float(columns);
                atlas.Get(1, 1) = 1.0f / float(rows);
                atlas.Get(0, 3) = float(c) / float(columns);
                atlas.Get(1, 3) = float(r) / float(rows);
                MultiplyMatrices4x4(&atlas, &splits[s].worldToShadow, &outWorldToShadow[s]);
                // A single split leaves a border of one texel undrawn, which keeps its cleared
                // depth of 1; a tile of 1024 is drawn as 1022.
                if (cull.splitCount == 1)
                    device.SetViewport(c * tileWidth + 1, r * tileHeight + 1, tileWidth - 2, tileHeight - 2);
                else
                    device.SetViewport(c * tileWidth, r * tileHeight, tileWidth, tileHeight);
                DrawShadowCasters(s, casters, parts);
            }
    }
    else
    {
        ProfilerAutoSample sample(gShadowsRenderShadowmapSpot, &light);
        RenderTexture::SetActive(rt, -1, 6);
        device.Clear(kGfxClearAll, white, 1.0f, 0);
        // Spot lights have one view and no per-split culling, so bit 0 of the masks is used as the
        // arrays were filled.
        SetupSpotShadowMatrices(light, outWorldToShadow[0]);
        DrawShadowCasters(0, casters, parts);
    }

    // Not before the last draw: the casters hold pointers to scene nodes and bounds, which may
    // belong to these intermediate renderers.
    TruncateIntermediates(camera, intermediates);
    device.SetWireframe(wireframe);
    return rt;
}

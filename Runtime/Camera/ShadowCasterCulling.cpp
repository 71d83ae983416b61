/*
 * Finds the renderers that can throw a shadow into the visible shadow range of one light, and
 * computes the values for fading shadows with distance. CullShadowCasters extends the receiver
 * volume towards the light as a set of planes, lets the scene cull against them, and passes each
 * surviving renderer to a callback chosen by light type. The callback applies layer, distance and
 * light-volume tests, then records a caster with its range of shader parts. All callbacks share
 * one context on the stack, which points to the caller's output arrays and bounds.
 */
#include "Runtime/Camera/ShadowCasterCulling.h"
#include <cmath>
#include <limits>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/CullingSetup.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Camera/VornaScene.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/Sphere.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerMarkers.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"


void CalculateShadowFadeParams(const Camera& camera, float shadowStrength, Vector4f& lightShadowData,
                               Vector4f& fadeCenterAndType)
{
    const float distance = GetShadowDistance(camera);
    Vector3f center = camera.GetPosition();
    float radius = distance;
    const bool stable = CalculateShadowSphere(camera, center, radius);
    lightShadowData.x = 1.0f - shadowStrength;
    if (radius > 0.0f)
    {
        lightShadowData.y = camera.GetFar() / distance;
        // The fade covers the last fifth of the shadow distance as d * z + w. With radius and
        // distance both 100 it starts at 80, so z = 0.05 and w = -4, which gives 0 at 80 and 1 at
        // 100.
        const float fadeStart = radius - 0.2f * distance;
        lightShadowData.z = 1.0f / (radius - fadeStart);
        lightShadowData.w = -fadeStart * lightShadowData.z;
    }
    else
    {
        // With no radius the ramp is constant: z = 0 and w = 1 give 1 at every distance, and the
        // division by a zero distance is avoided.
        lightShadowData.y = std::numeric_limits<float>::infinity();
        lightShadowData.z = 0.0f;
        lightShadowData.w = 1.0f;
    }
    fadeCenterAndType = Vector4f(center.x, center.y, center.z, stable ? 1.0f : 0.0f);
}

// ---------------------------------------------------------------- caster planes

namespace
{
// Indexed by the same plane numbers as receiverPlanes, so the two orders must match. Adding two
// adjacent normals gives the middle of their shared edge on the clip cube: left plus bottom is
// (-1, -1, 0).
const Vector3f kClipFaceNormals[6] = {Vector3f(-1, 0, 0), Vector3f(1, 0, 0),  Vector3f(0, -1, 0),
                                      Vector3f(0, 1, 0),  Vector3f(0, 0, -1), Vector3f(0, 0, 1)};
// The side planes in ring order: left, bottom, right, top.
const int kSideRing[4] = {kShadowPlaneLeft, kShadowPlaneBottom, kShadowPlaneRight, kShadowPlaneTop};

struct EdgePlaneInput
{
    const Plane* receiverPlanes;
    const Matrix4x4f* clipToWorld;
    Vector3f eye;
    float nearScale, farScale;
    bool directional;
    Vector3f lightVector;
};

// A clip-space point in world space, moved along its eye ray by the near or far scale.
Vector3f EdgePoint(const EdgePlaneInput& in, const Vector3f& clip)
{
    Vector3f world;
    // A point that cannot be projected back collapses to the eye, where the scale has no effect.
    if (!in.clipToWorld->PerspectiveMultiplyPoint3(clip, world))
        world = in.eye;
    // The sign of clip z picks the end: a far scale of 0.5 puts a far corner halfway between the
    // eye and its original place.
    const float s = clip.z < 0.0f ? in.nearScale : in.farScale;
    return in.eye + (world - in.eye) * s;
}

// The plane through the edge of planes a and b (its ends on plane c and the opposite one) and the
// light; false when none is made.
bool MakeEdgePlane(const EdgePlaneInput& in, int a, int b, int c, Plane& out)
{
    // Plane c must be adjacent to both a and b. For left, bottom and far, the two ends are (-1,
    // -1, -1) and (-1, -1, 1).
    const Vector3f m = kClipFaceNormals[a] + kClipFaceNormals[b];
    const Vector3f p1 = EdgePoint(in, m - kClipFaceNormals[c]);
    const Vector3f p2 = EdgePoint(in, m + kClipFaceNormals[c]);
    const Vector3f outward = in.receiverPlanes[a].normal + in.receiverPlanes[b].normal;
    if (in.directional)
    {
        const Vector3f e = NormalizeSafe(p2 - p1);
        Vector3f n = Cross(e, in.lightVector);
        const float length = Magnitude(n);
        // The cross product shrinks to nothing when the edge runs along the light, and then no
        // stable plane exists. The negated test also rejects NaN.
        if (!(length >= 0.001f))
            return false;
        n /= length;
        // The cross product may point either way, so the normal is turned to agree with the sum of
        // the two receiver normals.
        if (Dot(n, outward) < 0.0f)
            n = -n;
        out = Plane(n, -Dot(n, p1));
        return true;
    }
    Plane plane;
    // For other light types lightVector is a position, so the edge's two ends and the light define
    // the plane.
    if (!plane.SetFromPoints(p1, p2, in.lightVector))
        return false;
    if (Dot(plane.normal, outward) < 0.0f)
        plane = Plane(-plane.normal, -plane.distance);
    out = plane;
    return true;
}
}  // namespace

void CalculateShadowCasterCullPlanes(const Plane receiverPlanes[6], const Matrix4x4f& clipToWorld, const Vector3f& eye,
                                     float nearScale, float farScale, int lightType, const Vector3f& lightVector,
                                     ShadowCasterCullPlanes& out, const bool skip[6])
{
    const bool directional = lightType == Light::kDirectional;
    bool facing[6], inside[6];
    out.count = 0;
    for (int i = 0; i < 6; ++i)
    {
        Plane copy = receiverPlanes[i];
        if (directional)
        {
            // A shadow starting on the negative side of such a plane moves further away along the
            // light and never comes back, so the plane can reject casters as it stands.
            facing[i] = Dot(copy.normal, lightVector) < 0.0f;
            inside[i] = true;
        }
        else
        {
            // A light within 0.01 of a plane counts as lying on it: the plane is kept, but it
            // takes no part in silhouette edges. At s = -0.004 the distance grows by 0.004, so the
            // kept copy passes exactly through the light.
            const float s = Dot(copy.normal, lightVector) + copy.distance;
            facing[i] = s > -0.01f;
            inside[i] = !(s > -0.01f && s < 0.01f);
            if (s > -0.01f && s < 0.0f)
                copy.distance -= s;  // through the light
        }
        if (facing[i] && !skip[i] && out.count < ShadowCasterCullPlanes::kMaxPlanes)
            out.planes[out.count++] = copy;
    }

    EdgePlaneInput in = {receiverPlanes, &clipToWorld, eye, nearScale, farScale, directional, lightVector};
    const auto add = [&](int a, int b, int c) {
        if (out.count >= ShadowCasterCullPlanes::kMaxPlanes)
            return;
        // An edge is on the silhouette when just one of its two planes is facing. The plane is
        // written straight into the next free entry and counted only on success, so a failed
        // attempt is overwritten by the next.
        if (facing[a] != facing[b] && inside[a] && inside[b] && MakeEdgePlane(in, a, b, c, out.planes[out.count]))
            ++out.count;
    };
    // Silhouette edges along the sides, their ends on the near and far planes.
    for (int j = 0; j < 4; ++j)
    {
        const int a = kSideRing[j], b = kSideRing[(j + 1) % 4];
        if (!skip[a])
            add(a, b, kShadowPlaneFar);
    }
    // Silhouette edges of the near and far planes, their ends on the neighbouring sides.
    for (int a : {int(kShadowPlaneNear), int(kShadowPlaneFar)})
    {
        if (skip[a])
            continue;
        // Each side's neighbour in the ring supplies the ends. These eight edges and the four
        // above cover all twelve edges of the volume.
        for (int j = 0; j < 4; ++j)
            add(a, kSideRing[j], kSideRing[(j + 1) % 4]);
    }
}

void SetupShadowCasterCullPlanes(const Plane receiverPlanes[6], const Matrix4x4f& clipToWorld, const Vector3f& eye,
                                 float nearScale, float farScale, int lightType, const Transform& lightTransform,
                                 ShadowCasterCullPlanes& out)
{
    // The vector is a direction for directional lights and a world position for the others; the
    // plane code branches on the same type.
    const Vector3f lightVector = lightType == Light::kDirectional
                                     ? lightTransform.TransformDirection(Vector3f(0.0f, 0.0f, 1.0f))
                                     : lightTransform.GetPosition();
    const bool skip[6] = {false, false, false, false, false, false};
    CalculateShadowCasterCullPlanes(receiverPlanes, clipToWorld, eye, nearScale, farScale, lightType, lightVector, out,
                                    skip);
}

// ---------------------------------------------------------------- caster culling

namespace
{
// Holds borrowed pointers and lives only for one culling call. The frustum and the matrix are
// filled for spot lights only, so no other callback may read them.
struct CasterCullContext
{
    const ShadowCullData* cullData;
    ShadowCasters* casters;
    ShadowCasterParts* parts;
    MinMaxBounds* bounds;
    UInt32 layerMask;
    bool excludeLightmapped;
    // point
    Vector3f lightPosition;
    float lightRange;
    // spot
    Plane lightFrustum[6];
    Matrix4x4f lightViewProjection;
};

bool IsCandidate(const CasterCullContext& context, const SceneRendererSlot& node, const AABB& bounds)
{
    const BaseRenderer* renderer = node.renderer;
    if (renderer == nullptr || !renderer->GetCastShadows())
        return false;
    if (context.excludeLightmapped && renderer->HasLightmapIndex())
        return false;
    // The mask keeps the shift and the array index within 0 to 31.
    const int layer = node.layer & 31;
    if ((context.layerMask & (1u << unsigned(layer))) == 0)
        return false;
    const ShadowCullData& cull = *context.cullData;
    const float distance = cull.layerCullDistances[layer];
    // Zero means the layer has no distance limit of its own.
    if (distance == 0.0f)
        return true;
    // The spherical test measures to the centre of the bounds, so a large object is dropped once
    // its centre is out of range. The plane test below works on the whole box.
    if (cull.layerCullSpherical)
        return SqrMagnitude(bounds.GetCenter() - cull.eyePosition) <= distance * distance;
    const Plane far(cull.shadowCullPlanes[kShadowPlaneFar].normal, distance + cull.baseFarDistance);
    return IntersectAABBPlaneBounds(bounds, &far, 1);
}

// Parts go into one array shared by all casters, and a caster stores indices because the array may
// move as it grows. Starting at 10 parts, a renderer with three materials, one of them null, gets
// at most the range 10 to 12, end excluded.
void AddCaster(CasterCullContext& context, const SceneRendererSlot& node, const AABB& bounds, bool growBounds)
{
    BaseRenderer& renderer = *node.renderer;
    const ShadowCullData& cull = *context.cullData;
    ShadowCasterParts& parts = *context.parts;
    const int firstPart = int(parts.size());
    const int materials = renderer.GetMaterialCount();
    for (int i = 0; i < materials; ++i)
    {
        Material* material = renderer.GetMaterial(i);
        if (material == nullptr)
            continue;
        Shader* shader = material->GetShader();
        int subShader = -1;
        if (cull.replacementShader != nullptr)
        {
            shader = cull.replacementShader;
            subShader = 0;
            // With a tag, the material's own shader must carry it and the replacement needs a
            // subshader for the same value; otherwise the material casts nothing. Without a tag,
            // subshader 0 serves every material.
            if (cull.hasReplacementTag)
            {
                Shader* own = material->GetShader();
                const int value = own != nullptr && own->GetShader() != nullptr
                                      ? own->GetShader()->GetTag(cull.replacementTag, true)
                                      : -1;
                if (value < 0)
                    continue;
                subShader = shader->GetSubShaderWithTagValue(cull.replacementTag, value);
                if (subShader < 0)
                    continue;
            }
        }
        else if (shader != nullptr && shader->GetShader() != nullptr)
            subShader = shader->GetActiveSubShaderIndex();
        if (shader == nullptr || !shader->CanCastShadows(subShader))
            continue;
        ShadowCasterPart part;
        part.subsetIndex = renderer.GetSubsetIndex(i);
        part.subShaderIndex = subShader;
        part.shader = shader;
        part.material = material;
        parts.push_back(part);
    }
    // A renderer with no shadow-casting part leaves no caster and does not grow the bounds.
    if (int(parts.size()) == firstPart)
        return;
    ShadowCaster caster;
    // The caster keeps the addresses of the slot and its bounds, so it must not outlive them or be
    // used after the slots move.
    caster.node = &node;
    caster.worldAABB = &bounds;
    caster.firstPart = firstPart;
    caster.endPart = int(parts.size());
    caster.splitMask = 1;
    context.casters->push_back(caster);
    if (growBounds)
        context.bounds->Encapsulate(bounds);
}

bool CullPointCaster(void* data, const SceneRendererSlot& node, const AABB& bounds)
{
    CasterCullContext& context = *static_cast<CasterCullContext*>(data);
    if (!IsCandidate(context, node, bounds) ||
        !IntersectAABBSphere(bounds, Sphere(context.lightPosition, context.lightRange)))
        return false;
    AddCaster(context, node, bounds, true);
    // True reports that the tests were passed, even if AddCaster recorded nothing.
    return true;
}

bool CullSpotCaster(void* data, const SceneRendererSlot& node, const AABB& bounds)
{
    CasterCullContext& context = *static_cast<CasterCullContext*>(data);
    if (!IsCandidate(context, node, bounds) || !IntersectAABBFrustumFull(bounds, context.lightFrustum))
        return false;
    BaseRenderer& renderer = *node.renderer;
    // The matrix and local box are used below, so pending changes are applied first; old values
    // could cull the renderer by its former place.
    if (renderer.IsTransformDirty() || renderer.IsBoundsDirty())
    {
        renderer.UpdateTransformInfo();
        renderer.ClearDirtyFlags();
    }
    const RendererTransformRecord& placement = renderer.GetTransformInfo();
    Matrix4x4f localToClip;
    // Planes taken from the combined matrix lie in the renderer's own space, so its local box can
    // be tested directly. This rejects rotated objects whose larger world box only seems to touch
    // the cone.
    MultiplyMatrices4x4(&context.lightViewProjection, &placement.worldMatrix, &localToClip);
    Plane localPlanes[6];
    ExtractProjectionPlanes(localToClip, localPlanes);
    if (!IntersectAABBFrustumFull(placement.localAABB, localPlanes))
        return false;
    // Slots with noMessages set still cast shadows but do not widen the caster bounds.
    AddCaster(context, node, bounds, node.noMessages == 0);
    return true;
}

bool CullDirectionalCaster(void* data, const SceneRendererSlot& node, const AABB& bounds)
{
    CasterCullContext& context = *static_cast<CasterCullContext*>(data);
    if (!IsCandidate(context, node, bounds))
        return false;
    // A caster outside the camera's planes is still recorded, as its shadow may fall into view;
    // only those touching the view grow the bounds.
    AddCaster(context, node, bounds, IntersectAABBFrustumFull(bounds, context.cullData->cameraCullPlanes));
    return true;
}
}  // namespace

void CullShadowCasters(const Light& light, MinMaxBounds& casterBounds, ShadowCasters& casters,
                       ShadowCasterParts& parts, const ShadowCullData& cullData, bool excludeLightmapped)
{
    Camera* camera = cullData.camera;
    // Nothing is in shadow range when the near plane lies at or beyond the shadow distance; the
    // outputs then stay as the caller passed them.
    if (camera == nullptr || !(camera->GetNear() < cullData.shadowDistance))
        return;
    // A layer must be in both masks: camera layers 0110 and light layers 0011 leave 0010.
    const UInt32 mask = camera->GetCullingMask() & light.GetCullingMask();
    if (mask == 0)
        return;
    const Transform* lightTransform = light.GetGameObjectPtr() != nullptr
                                          ? light.GetGameObject().QueryComponent<Transform>()
                                          : nullptr;
    if (lightTransform == nullptr)
        return;

    ShadowCasterCullPlanes planes;
    // The near corners keep their place, while the far ones are pulled towards the eye by the
    // shadow range fraction.
    SetupShadowCasterCullPlanes(cullData.shadowCullPlanes, cullData.clipToWorld, cullData.eyePosition, 1.0f,
                                cullData.shadowRangeFraction, light.GetType(), *lightTransform, planes);
    CullingSetup setup;
    camera->SetupCullingSetup(setup, false, lightTransform->GetPosition(), planes.planes, planes.count);
    // Set after the camera has filled the setup, so that the light's mask counts too.
    setup.cullingMask = mask;

    CasterCullContext context;
    context.cullData = &cullData;
    context.casters = &casters;
    context.parts = &parts;
    context.bounds = &casterBounds;
    context.layerMask = mask;
    context.excludeLightmapped = excludeLightmapped;
    context.lightPosition = lightTransform->GetPosition();
    context.lightRange = light.GetRange();

    SceneNodeCallback callback = nullptr;
    ProfilerInformation* marker = nullptr;
    switch (light.GetType())
    {
    case Light::kSpot:
    {
        Matrix4x4f projection, flip, view;
        projection.SetPerspectiveCotan(light.GetSpotCotangent(), 0.0001f, light.GetRange());
        // Mirrors z between the light's local space, where the light looks along +z, and the
        // projection. Leaving out the light's scale keeps a scaled object from distorting the
        // cone.
        flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        Matrix4x4f flippedProjection;
        MultiplyMatrices4x4(&projection, &flip, &flippedProjection);
        view = lightTransform->GetWorldToLocalMatrixNoScale();
        MultiplyMatrices4x4(&flippedProjection, &view, &context.lightViewProjection);
        ExtractProjectionPlanes(context.lightViewProjection, context.lightFrustum);
        callback = &CullSpotCaster;
        marker = &gShadowsCullCastersSpot;
        break;
    }
    case Light::kDirectional:
        callback = &CullDirectionalCaster;
        marker = &gShadowsCullCastersDir;
        break;
    case Light::kPoint:
        callback = &CullPointCaster;
        marker = &gShadowsCullCastersPoint;
        break;
    // Other light types stop here, so callback and marker are both set past this point.
    default:
        return;
    }
    ProfilerAutoSample sample(*marker, &light);
    // The camera's intermediate renderers are passed along with the scene's own, so they can cast
    // shadows too.
    GetScene().CullScene(setup, callback, &context, &camera->GetIntermediateRenderers());
}

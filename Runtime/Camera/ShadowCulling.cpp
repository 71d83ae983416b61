/*
 * Prepares what shadow and light culling need to know about one camera. SetupShadowCullData
 * gathers the camera's matrices, planes and distances into a ShadowCullData, and the range test
 * for receivers reads that record, so it has to be filled first. The reach of shadows comes from
 * the current quality level, and is zero with no sphere when there are no quality settings. The
 * two light functions do not use the record: they build a light's volume as world-space points,
 * clip it at the near plane and project it to a viewport rectangle.
 */
#include "Runtime/Camera/ShadowCulling.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/FrustumUtility.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/PolygonClipping.h"
#include "Runtime/Geometry/Sphere.h"
#include "Runtime/Misc/QualitySettings.h"

namespace
{
// Null when there are no quality settings; callers have to handle that case themselves.
const QualitySetting* CurrentQuality()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr ? &quality->GetCurrent() : nullptr;
}
}  // namespace

float GetShadowDistance(const Camera& camera)
{
    const QualitySetting* quality = CurrentQuality();
    const float far = camera.GetFar();
    if (quality == nullptr)
        return 0.0f;
    return quality->shadowDistance <= far ? quality->shadowDistance : far;
}

// A field of view of 60 degrees gives (1 - 0.333) x 0.4 = 0.267; 180 degrees or more gives 0,
// which puts the sphere's centre on the camera.
float CalculateShadowSphereOffset(const Camera& camera)
{
    return std::min(std::max(1.0f - camera.GetFov() / 180.0f, 0.0f), 1.0f) * 0.4f;
}

bool CalculateShadowSphere(const Camera& camera, Vector3f& center, float& radius)
{
    const QualitySetting* quality = CurrentQuality();
    // This exit comes before the outputs are written; SetupShadowCullData relies on that to keep
    // the defaults it stored beforehand.
    if (quality == nullptr || quality->shadowProjection == 0)
        return false;
    const float offset = CalculateShadowSphereOffset(camera);
    const float distance = GetShadowDistance(camera);
    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    // Camera space looks down negative z, so the negative offset moves the centre forward. With a
    // distance of 100 and an offset of 0.267 the centre lies 26.7 ahead and the radius is 73.3, so
    // the sphere ends exactly at the shadow distance straight ahead.
    center = camera.GetPosition() + cameraToWorld.MultiplyVector3(Vector3f(0.0f, 0.0f, -offset * distance));
    radius = (1.0f - offset) * distance;
    return true;
}

void SetupShadowCullData(Camera& camera, const Vector3f& eyePosition, ShadowCullData& out)
{
    const Rectf viewport = camera.GetScreenViewportRect();
    out.viewWidth = viewport.width;
    out.viewHeight = viewport.height;
    const float distance = GetShadowDistance(camera);
    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    // The third column is the camera's backward axis, hence the minus sign.
    out.viewDir = -NormalizeSafe(Vector3f(cameraToWorld.Get(0, 2), cameraToWorld.Get(1, 2), cameraToWorld.Get(2, 2)));
    out.camera = &camera;
    out.eyePosition = eyePosition;
    out.shadowDistance = distance;
    out.projectionNear = camera.GetProjectionNear();
    out.projectionFar = camera.GetProjectionFar();
    out.shadowRangeFraction = out.projectionFar != 0.0f ? distance / out.projectionFar : 0.0f;
    out.worldToClip = camera.GetWorldToClipMatrix();
    InvertMatrix4x4Full(out.worldToClip.GetPtr(), out.clipToWorld.GetPtr());

    // A custom projection whose edges do not run through the eye: use the implicit one.
    Vector3f corners[8];
    ExtractFrustumCorners(out.clipToWorld, corners);
    // Corners 0 to 3 are on the near plane and 4 to 7 on the far plane. If an edge runs through
    // the eye, stretching the near corner's offset by far / near (0.3 and 300 give 1000) lands on
    // the far corner. A miss of more than a tenth of the edge's length fails the test; 0.01 is
    // that tenth squared.
    const float k = out.projectionNear != 0.0f ? out.projectionFar / out.projectionNear : 0.0f;
    bool edgesThroughEye = true;
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f p = eyePosition + (corners[i] - eyePosition) * k;
        if (SqrMagnitude(p - corners[i + 4]) > 0.01f * SqrMagnitude(corners[i + 4] - corners[i]))
            edgesThroughEye = false;
    }
    if (!edgesThroughEye)
    {
        // Both matrices are replaced together, because the planes below and later users of
        // clipToWorld must describe the same frustum.
        Matrix4x4f projection;
        camera.CalculateProjectionMatrix(camera.GetNear(), camera.GetFar(), projection);
        MultiplyMatrices4x4(&projection, &camera.GetWorldToCameraMatrix(), &out.worldToClip);
        InvertMatrix4x4Full(out.worldToClip.GetPtr(), out.clipToWorld.GetPtr());
    }

    camera.CalculateFrustumPlanes(out.shadowCullPlanes, out.worldToClip, distance, out.baseFarDistance, true);
    std::copy(out.shadowCullPlanes, out.shadowCullPlanes + 6, out.cameraCullPlanes);
    // The far plane's distance is a base plus the reach, so the camera's version differs from the
    // shadow version only in this term. The copy above has to come first, or it would overwrite
    // it.
    out.cameraCullPlanes[kShadowPlaneFar].distance = camera.GetFar() + out.baseFarDistance;

    // Defaults for the case without a sphere. The radius of 1e15 is squared below, and 1e30 still
    // fits in a float.
    out.shadowCullCenter = Vector3f(0.0f, 0.0f, 0.0f);
    out.shadowCullRadius = 1e15f;
    out.useSphereCulling = CalculateShadowSphere(camera, out.shadowCullCenter, out.shadowCullRadius);
    out.shadowCullSquareRadius = out.shadowCullRadius * out.shadowCullRadius;
    std::copy(camera.GetLayerCullDistances(), camera.GetLayerCullDistances() + 32, out.layerCullDistances);
    out.layerCullSpherical = camera.GetLayerCullSpherical();
    out.replacementShader = nullptr;
}

bool IsObjectInShadowRange(const ShadowCullData& cullData, const AABB& worldBounds)
{
    if (cullData.useSphereCulling)
    {
        // A centre inside the sphere settles the question cheaply; the box test is left for
        // objects whose centre is outside but whose bounds may still reach in.
        if (cullData.shadowCullSquareRadius > SqrMagnitude(worldBounds.GetCenter() - cullData.shadowCullCenter))
            return true;
        return IntersectAABBSphere(worldBounds, Sphere(cullData.shadowCullCenter, cullData.shadowCullRadius));
    }
    // Without a sphere only the far plane at the shadow distance counts, so an object beside or
    // behind the camera passes this test.
    return IntersectAABBPlaneBounds(worldBounds, &cullData.shadowCullPlanes[kShadowPlaneFar], 1);
}

void CalculateSpotLightPyramid(const Light& light, const Matrix4x4f& lightToWorld, Vector3f out[5])
{
    const float range = light.GetRange();
    // Half the side of the far quad: range x tangent of the half angle. A range of 10 and a
    // cotangent of 2 give 5, so the corners lie 5 to each side at depth 10. The corners run around
    // the quad, an order CalculateLightScreenRect needs to join neighbours into sides.
    const float r = range / light.GetSpotCotangent();
    const Vector3f x(lightToWorld.Get(0, 0), lightToWorld.Get(1, 0), lightToWorld.Get(2, 0));
    const Vector3f y(lightToWorld.Get(0, 1), lightToWorld.Get(1, 1), lightToWorld.Get(2, 1));
    const Vector3f z(lightToWorld.Get(0, 2), lightToWorld.Get(1, 2), lightToWorld.Get(2, 2));
    const Vector3f p = lightToWorld.GetPosition();
    out[0] = p;
    out[1] = p - x * r - y * r + z * range;
    out[2] = p + x * r - y * r + z * range;
    out[3] = p + x * r + y * r + z * range;
    out[4] = p - x * r + y * r + z * range;
}

void CalculateLightScreenRect(const Matrix4x4f& worldToClip, const Light& light, const Matrix4x4f& lightToWorld,
                              Rectf& out)
{
    if (light.GetType() == Light::kDirectional)
    {
        out = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
        return;
    }
    // The light volume as convex polygons: a spot light's four sides and far quad, a point
    // light's six cube faces.
    Vector3f points[24];
    // A spot light fills 4 x 3 + 4 = 16 points in 5 polygons; the cube needs the full 24 points in
    // 6.
    int counts[6];
    int polygons = 0;
    if (light.GetType() == Light::kSpot)
    {
        Vector3f pyramid[5];
        CalculateSpotLightPyramid(light, lightToWorld, pyramid);
        int n = 0;
        for (int i = 0; i < 4; ++i)
        {
            points[n++] = pyramid[0];
            points[n++] = pyramid[1 + i];
            points[n++] = pyramid[1 + (i + 1) % 4];
            counts[polygons++] = 3;
        }
        for (int i = 0; i < 4; ++i)
            points[n++] = pyramid[1 + i];
        counts[polygons++] = 4;
    }
    else
    {
        const Vector3f c = light.GetWorldPosition();
        const float r = light.GetRange();
        // Bits 0, 1 and 2 of a corner index choose the positive x, y and z side. Neighbours in a
        // face differ in one bit, as in 0, 2, 3, 1, so the points follow the outline and do not
        // cross it.
        static const int kFaces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        Vector3f corners[8];
        for (int i = 0; i < 8; ++i)
            corners[i] = Vector3f(c.x + ((i & 1) ? r : -r), c.y + ((i & 2) ? r : -r), c.z + ((i & 4) ? r : -r));
        int n = 0;
        for (const auto& face : kFaces)
        {
            for (int v : face)
                points[n++] = corners[v];
            counts[polygons++] = 4;
        }
    }
    Plane nearPlane;
    ExtractNearPlane(worldToClip, nearPlane);
    nearPlane.distance -= 0.0001f * std::fabs(nearPlane.distance);
    // Inverted bounds mean empty: if nothing is projected into them, the minimum stays above the
    // maximum and the check below returns an empty rectangle.
    float bounds[6] = {INFINITY, INFINITY, INFINITY, -INFINITY, -INFINITY, -INFINITY};
    if (!CalculateClippedProjectedBounds(points, polygons, counts, nearPlane, worldToClip, bounds) ||
        bounds[0] > bounds[3] || bounds[1] > bounds[4])
    {
        out = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    // Clip space -1..1 becomes 0..1: bounds from -0.5 to 0.5 give a start of 0.25 and a size of
    // 0.5.
    out = Rectf((bounds[0] + 1.0f) * 0.5f, (bounds[1] + 1.0f) * 0.5f, (bounds[3] - bounds[0]) * 0.5f,
                (bounds[4] - bounds[1]) * 0.5f);
}

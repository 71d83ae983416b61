#pragma once
// A camera's shadow cull data (where the camera is, how far shadows reach, the receiver frustum and
// the optional shadow sphere), the shadow-range test of receivers, and the light geometry that the
// light culling uses: the screen rectangle of a light's volume and a spot light's pyramid.
// Main thread, except that the light culling job reads a filled record.
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class AABB;
class Camera;
class Light;
class Shader;

enum { kShadowPlaneLeft = 0, kShadowPlaneRight, kShadowPlaneBottom, kShadowPlaneTop, kShadowPlaneNear, kShadowPlaneFar };

struct ShadowRenderScratch;

struct ShadowCullData
{
    Camera* camera = nullptr;
    // The camera render loop's storage kept across frames (not owned); null: the shadow-map
    // renderer uses storage of its own call.
    ShadowRenderScratch* scratch = nullptr;
    Matrix4x4f clipToWorld;
    Matrix4x4f worldToClip;
    Vector3f eyePosition = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f viewDir = Vector3f(0.0f, 0.0f, 1.0f);  // unit forward of the camera
    float viewWidth = 0.0f, viewHeight = 0.0f;     // pixels of the screen viewport
    float layerCullDistances[32] = {};
    bool layerCullSpherical = false;
    float baseFarDistance = 0.0f;
    Plane cameraCullPlanes[6];  // far plane at the camera's far clip distance
    Plane shadowCullPlanes[6];  // far plane at the shadow distance
    Vector3f shadowCullCenter = Vector3f(0.0f, 0.0f, 0.0f);
    float shadowCullRadius = 1e15f;
    float shadowCullSquareRadius = 1e30f;
    bool useSphereCulling = false;
    float shadowDistance = 0.0f;
    float projectionNear = 0.0f;
    float projectionFar = 0.0f;
    float shadowRangeFraction = 0.0f;
    Shader* replacementShader = nullptr;
    int replacementTag = -1;
    bool hasReplacementTag = false;
    // Written per light by the shadow-map renderer.
    int splitCount = 1;
    float splitDistances[5] = {};
    float splitFractions[5] = {};
    Vector4f splitSpheres[4];
    int resolutionShift = 0;
};

// min(the camera's far clip plane, the quality level's shadow distance).
float GetShadowDistance(const Camera& camera);
// clamp(1 - field of view / 180, 0, 1) x 0.4.
float CalculateShadowSphereOffset(const Camera& camera);
// False (centre and radius untouched) with close-fit shadow projection.
bool CalculateShadowSphere(const Camera& camera, Vector3f& center, float& radius);
// Fills the record for one camera render.
void SetupShadowCullData(Camera& camera, const Vector3f& eyePosition, ShadowCullData& out);
// Whether an object with these world bounds can receive shadows.
bool IsObjectInShadowRange(const ShadowCullData& cullData, const AABB& worldBounds);
// The viewport rectangle (0..1 units) that the light's volume covers; (0, 0, 1, 1) for a directional light.
void CalculateLightScreenRect(const Matrix4x4f& worldToClip, const Light& light, const Matrix4x4f& lightToWorld,
                              Rectf& out);
// Apex, then the four far corners.
void CalculateSpotLightPyramid(const Light& light, const Matrix4x4f& lightToWorld, Vector3f out[5]);

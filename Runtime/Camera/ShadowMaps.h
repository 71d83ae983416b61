#pragma once
// The sizing and set-up of shadow maps: split (cascade) distances, the map size for a light and the
// video-memory budget it must fit, the light cameras of cube faces and spot lights, the shadow
// keywords, the per-split shader values, the screen-space blur's scale and the device check.
// Main thread.
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class Camera;
class Light;
class RenderTexture;
struct ShadowCullData;

// One cascade of a directional shadow map.
struct ShadowSplit
{
    bool valid = false;
    Matrix4x4f lightToWorld;
    Matrix4x4f view;
    Matrix4x4f projection;
    Matrix4x4f viewProjection;
    Matrix4x4f worldToShadow;
    Vector3f sphereCenter = Vector3f(0.0f, 0.0f, 0.0f);
    float sphereRadius = -1e9f;
    float splitNear = 0.0f, splitFar = 0.0f;
    float lightNear = 0.0f, lightFar = 0.0f;
};

// d0 = near, d[count] = shadow distance; fractions 0, (1/3), (1/15, 3/15, 7/15), 1.
void CalculateSplitDistances(float nearPlane, float shadowDistance, int splitCount, float distances[5],
                             float fractions[5]);
// The light's resolution shift (clamped to 0..3), split count, distances, fractions and empty
// spheres; the world-to-shadow matrices past the count become zero.
void SetupShadowSplits(ShadowCullData& cullData, const Light& light, Matrix4x4f outWorldToShadow[4]);
// Side of the light's map before the memory budget; 128 for an area light.
int CalculateShadowMapSize(const Light& light, const ShadowCullData& cullData);
// Bytes of a render texture of that size, colour format (0 ARGB32, 1 depth, 3 shadow map) and a
// 16-bit depth surface; six faces for a cube.
int EstimateShadowMapBytes(int width, int height, int colorFormat, bool cube);
// Halves both sides until the map takes below 30% of the free video memory; false when a side
// reaches 4 or less (no map).
bool FitShadowMapToMemoryBudget(int& width, int& height, int colorFormat, bool cube);

// The view and projection of cube face 0-5 on the device; out = projection x view.
void SetupCubeFaceShadowMatrices(const Vector3f& lightPosition, float range, Matrix4x4f& outViewProjection, int face);
// The spot light's camera on the device; out = texture matrix x projection x view.
bool SetupSpotShadowMatrices(const Light& light, Matrix4x4f& outWorldToShadow);

void SetShadowKeywords(int lightType, int shadowType, bool screenSpace, bool allowSoft);
void ResetShadowKeywords();
bool ShadowsSupported();
// Whether a directional light's shadows of every receiver are first collected into a screen-space
// texture: every device here does.
bool DeviceCollectsShadowsInScreenSpace();
// "_World2Shadow1".."3", "_LightSplitsNear", "_LightSplitsFar", the split spheres and their radii².
void SetShadowSplitParams(const Matrix4x4f worldToShadow[4], const float splitDistances[5],
                          const Vector4f splitSpheres[4]);
// "_ShadowOffsets0".."3": (-w, -h), (w, -h), (-w, h), (w, h) with w, h half a texel of the map.
void SetShadowMapOffsets(int mapWidth, int mapHeight);

// A receiver's shadow values: the world-to-shadow matrix, "_ShadowMapTexture", a point light's
// "_LightPositionRange", the fade values (the fade itself left out of "_LightShadowData" with
// noShadowFade) and the map's half-texel offsets.
void SetupShadowReceiverParams(const Light& light, const Camera& camera, RenderTexture& shadowMap,
                               const Matrix4x4f& worldToShadow, bool noShadowFade);
// Blurs the screen-space shadow texture with the built-in blur shader into a new temporary texture;
// releases the input (returned unblurred when no blur shader is found).
RenderTexture* BlurScreenSpaceShadows(RenderTexture* screenShadows, int mode, float cameraFar, float softness,
                                      float softnessFade);

// clamp((width / 640) x (height / 480), 1, 2).
float CalculateShadowBlurScale(int viewportWidth, int viewportHeight);
// The rotated blur is taken when its shader is usable and the fill rate is 4000 or more, or unknown (-1).
bool UseRotatedShadowBlur(bool rotatedShaderUsable, int pixelFillrate);
// The eight blur offsets (x, y).
const float* GetShadowBlurOffsets();

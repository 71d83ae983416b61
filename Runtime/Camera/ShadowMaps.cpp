/*
 * Turns a light and its cull data into the numbers a shadow map needs, then publishes them as
 * device matrices, built-in shader parameters, global properties and keywords. SetupShadowSplits
 * comes first, because it stores the resolution shift that CalculateShadowMapSize reads;
 * FitShadowMapToMemoryBudget can then shrink that size. The cube-face and spot functions leave
 * their projection and view on the device for the casters drawn next, while the receiver functions
 * publish what sampling the finished map needs. These values are global state, so each light
 * overwrites those of the light before it.
 */
#include "Runtime/Camera/ShadowMaps.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/ShadowCasterCulling.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/PowerOfTwo.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
// A name that is not a built-in vector parameter is dropped without a report, so a misspelt name
// shows only as a shader value that never changes.
void SetShadowMapVector(const char* name, float x, float y, float z, float w)
{
    int index = -1;
    if (FindBuiltinVectorParam(name, &index))
        GetGfxDevice().GetBuiltinParamValues().SetVectorParam(index, x, y, z, w);
}

void SetDeviceMatrix(const char* name, const Matrix4x4f& m)
{
    int index = -1;
    if (FindBuiltinMatrixParam(name, &index))
        GetGfxDevice().GetBuiltinParamValues().SetMatrixParam(index, m.GetPtr());
}

// Unlike the vectors above, this value goes through the global property sheet: near in y, far in
// z, with x and w zero.
void SetShadowProjectionParams(float lightNear, float lightFar)
{
    if (Prismel::PropertyValueSheet* globals = Prismel::GetGlobalProperties())
        globals->SetVectorFromFloats(FastPropertyName("_ShadowProjectionParams"), 0.0f, lightNear, lightFar, 0.0f);
}

// Null without quality settings; callers then fall back to one split and no split spheres.
const QualitySetting* CurrentShadowQuality()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr ? &quality->GetCurrent() : nullptr;
}

// Maps clip space -1..1 to 0..1 in x, y and z.
Matrix4x4f TextureMatrix()
{
    Matrix4x4f t = Matrix4x4f::identity;
    t.Get(0, 0) = t.Get(1, 1) = t.Get(2, 2) = 0.5f;
    // The offsets sit in the w column, so x becomes 0.5x + 0.5w and the mapping still holds after
    // the perspective divide: with w = 4, x = -4 gives 0 and x = 4 gives 4, which divides to 1.
    t.Get(0, 3) = t.Get(1, 3) = t.Get(2, 3) = 0.5f;
    return t;
}

struct ShadowKeywords
{
    // Keywords() fills these by position, and they share one type, so a changed order here would
    // compile and switch the wrong keywords.
    ShaderKeyword off, depth, screen, cube, soft, splitSpheres, native;
};
const ShadowKeywords& Keywords()
{
    // The names are looked up on the first call only; later calls reuse the indices.
    static const ShadowKeywords keywords = {
        ShaderKeywords::GetKeywordIndex("SHADOWS_OFF"),    ShaderKeywords::GetKeywordIndex("SHADOWS_DEPTH"),
        ShaderKeywords::GetKeywordIndex("SHADOWS_SCREEN"), ShaderKeywords::GetKeywordIndex("SHADOWS_CUBE"),
        ShaderKeywords::GetKeywordIndex("SHADOWS_SOFT"),   ShaderKeywords::GetKeywordIndex("SHADOWS_SPLIT_SPHERES"),
        ShaderKeywords::GetKeywordIndex("SHADOWS_NATIVE")};
    return keywords;
}

void SetKeyword(ShaderKeyword keyword, bool on)
{
    ShaderKeywordSet& set = GetGlobalShaderKeywordSet();
    if (on)
        set.Enable(keyword);
    else
        set.Disable(keyword);
}

// Native shadow-map sampling is chosen only where the device has it and the keyword is allowed.
bool UseNativeShadowMaps() { return gGraphicsCaps.hasNativeShadowMap && !gGraphicsCaps.noNativeShadowKeyword; }
}  // namespace

// Expects a count of 1, 2 or 4, the only ones whose inner fractions are written here. Each of four
// splits is twice as long as the one before: near 1 and shadow distance 61 give 1, 5, 13, 29, 61,
// so lengths of 4, 8, 16 and 32.
void CalculateSplitDistances(float nearPlane, float shadowDistance, int splitCount, float distances[5],
                             float fractions[5])
{
    fractions[0] = 0.0f;
    fractions[splitCount] = 1.0f;
    if (splitCount == 2)
        fractions[1] = 1.0f / 3.0f;
    else if (splitCount == 4)
    {
        fractions[1] = 1.0f / 15.0f;
        fractions[2] = 3.0f / 15.0f;
        fractions[3] = 7.0f / 15.0f;
    }
    distances[0] = nearPlane;
    distances[splitCount] = shadowDistance;
    for (int i = 1; i < splitCount; ++i)
        distances[i] = nearPlane + (shadowDistance - nearPlane) * fractions[i];
}

void SetupShadowSplits(ShadowCullData& cullData, const Light& light, Matrix4x4f outWorldToShadow[4])
{
    // A stored resolution outside -1..3 would make a negative shift.
    cullData.resolutionShift = std::min(std::max(3 - light.GetShadowResolution(), 0), 3);
    const Camera* camera = cullData.camera;
    // Without a camera the near plane comes from the cull data, and the test below then keeps a
    // single split.
    const float nearPlane = camera != nullptr ? camera->GetNear() : cullData.projectionNear;
    int count = 1;
    // Only a directional light seen by a perspective camera can have more than one split; the
    // other cases take the plain near-to-shadow-distance range below.
    if (light.GetType() == Light::kDirectional && camera != nullptr && !camera->GetOrthographic())
    {
        const QualitySetting* quality = CurrentShadowQuality();
        // A stored cascade count other than 2 or 4 counts as 1, which keeps to the counts
        // CalculateSplitDistances can fill.
        if (GetGfxDevice().GetRenderer() != kGfxDeviceKindGLES20 && quality != nullptr)
            count = quality->shadowCascades == 2 || quality->shadowCascades == 4 ? quality->shadowCascades : 1;
        CalculateSplitDistances(nearPlane, cullData.shadowDistance, count, cullData.splitDistances,
                                cullData.splitFractions);
        // SetShadowSplitParams uploads all five distances whatever the count, so the spare entries
        // continue past the shadow distance: one split ending at 100 is followed by 110, 121,
        // 133.1 and 146.41.
        for (int k = count + 1; k <= 4; ++k)
        {
            cullData.splitDistances[k] = cullData.splitDistances[k - 1] * 1.1f;
            cullData.splitFractions[k] = cullData.splitFractions[k - 1] * 1.1f;
        }
    }
    else
    {
        cullData.splitDistances[0] = nearPlane;
        cullData.splitDistances[1] = cullData.shadowDistance;
        cullData.splitFractions[0] = 0.0f;
        cullData.splitFractions[1] = 1.0f;
    }
    cullData.splitCount = count;
    // All four spheres are reset, the used ones too. No squared distance is below minus infinity,
    // so a sphere nobody fills in contains no point.
    for (Vector4f& sphere : cullData.splitSpheres)
        sphere = Vector4f(0.0f, 0.0f, 0.0f, -std::numeric_limits<float>::infinity());
    // Matrices 1 to 3 are uploaded even when unused, so the spare ones are zeroed; otherwise a
    // split of an earlier light could still reach the shader.
    for (int i = count; i < 4; ++i)
        std::memset(outWorldToShadow[i].GetPtr(), 0, sizeof(float) * 16);
}

// Scales the map with the light's extent on screen (the whole view for a directional light),
// rounds up to a power of two, then halves it once per shift step. A directional light in a 1920 x
// 1080 view gives 1920 x 3.8 = 7296, rounded to 8192; shift 0 is cut to the 4096 limit on a big
// card, shift 2 gives 2048.
int CalculateShadowMapSize(const Light& light, const ShadowCullData& cullData)
{
    const bool big = gGraphicsCaps.videoMemoryMB >= 480.0f;
    const Rectf& rect = light.GetScreenRect();
    const float w = cullData.viewWidth, h = cullData.viewHeight;
    // Clamped again because the cull data may not have come through SetupShadowSplits, and a
    // negative shift is undefined.
    const int shift = std::min(std::max(cullData.resolutionShift, 0), 3);
    int size, limit;
    switch (light.GetType())
    {
    case Light::kSpot:
        limit = std::min(big ? 2048 : 1024, gGraphicsCaps.maxRenderTextureSize);
        // The floor is applied after the shift, so a distant light keeps a usable map: 32 >> 3
        // would be 4 and becomes 16. A spot light 480 pixels wide asks for 960, rounded to 1024,
        // before the shift.
        size = std::max(RoundUpToPowerOfTwo(int(2.0f * std::max(rect.width * w, rect.height * h))) >> shift, 16);
        break;
    case Light::kDirectional:
        limit = std::min(big ? 4096 : 2048, gGraphicsCaps.maxRenderTextureSize);
        size = std::max(RoundUpToPowerOfTwo(int(float(int(std::max(w, h))) * 3.8f)) >> shift, 32);
        break;
    case Light::kPoint:
        // Cube maps have a device limit of their own, and the lower caps here allow for six faces.
        limit = std::min(big ? 1024 : 512, gGraphicsCaps.maxCubeMapSize);
        size = std::max(RoundUpToPowerOfTwo(int(std::max(rect.width * w, rect.height * h))) >> shift, 16);
        break;
    default:
        return 128;
    }
    return std::min(size, limit);
}

int EstimateShadowMapBytes(int width, int height, int colorFormat, bool cube)
{
    // 4 bytes of colour (ARGB32) or of the depth texture itself, 2 of the 16-bit depth surface.
    const SInt64 texel = colorFormat == 0 ? 4 + 2 : 4;
    // Computed in 64 bits and then clamped, since large maps exceed an int: 32768 x 32768 x 4 is
    // 4294967296 bytes. The clamped result still compares as too large for any ordinary budget.
    const SInt64 bytes = SInt64(width) * height * texel * (cube ? 6 : 1);
    return int(std::min<SInt64>(bytes, std::numeric_limits<int>::max()));
}

// The sides are changed in place and stay halved on failure, so the caller must not use them after
// false. With 200 MB free the budget is about 61440 KB: a 4096 x 4096 depth map needs 65536 KB and
// is halved, and 2048 x 2048 needs 16384 KB and fits.
bool FitShadowMapToMemoryBudget(int& width, int& height, int colorFormat, bool cube)
{
    const GfxFrameStatistics& stats = GetGfxDevice().GetFrameStats();
    const SInt64 usedKB = (SInt64(stats.usedTextureBytes) + SInt64(stats.renderTextureBytes)) / 1024;
    // Goes negative when more is in use than the card reports. No estimate is below such a budget,
    // so the loop halves down to the size check and returns false.
    const SInt64 freeKB = SInt64(gGraphicsCaps.videoMemoryMB * 1024.0f) - usedKB;
    const SInt64 budget = SInt64(double(freeKB) * 0.3);
    for (;;)
    {
        // Tested before the estimate, so the loop ends even with no budget, and no map with a side
        // of 4 or less is accepted.
        if (width <= 4 || height <= 4)
            return false;
        if (EstimateShadowMapBytes(width, height, colorFormat, cube) / 1024 < budget)
            return true;
        width /= 2;
        height /= 2;
    }
}

void SetupCubeFaceShadowMatrices(const Vector3f& lightPosition, float range, Matrix4x4f& outViewProjection, int face)
{
    // Each entry is a 3 x 3 rotation, row by row. The third row is the negated viewing direction,
    // because the view looks along -z; the faces therefore look to +x, -x, +y, -y, +z, -z. With
    // the light at (2, 0, 0), the point (5, 0, 0) gets z = -3 on face 0, three units in front.
    static const float kRows[6][9] = {
        {0, 0, -1, 0, -1, 0, -1, 0, 0}, {0, 0, 1, 0, -1, 0, 1, 0, 0},  {1, 0, 0, 0, 0, 1, 0, -1, 0},
        {1, 0, 0, 0, 0, -1, 0, 1, 0},   {1, 0, 0, 0, -1, 0, 0, 0, -1}, {-1, 0, 0, 0, -1, 0, 0, 0, 1},
    };
    Matrix4x4f rotation = Matrix4x4f::identity;
    // A face outside 0 to 5 keeps the identity rotation instead of reading past the table.
    if (face >= 0 && face < 6)
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                rotation.Get(r, c) = kRows[face][r * 3 + c];
    Matrix4x4f translation;
    translation.SetTranslate(-lightPosition);
    Matrix4x4f view, projection;
    // The translation applies first, so the world turns about the light; the other order would
    // turn it about the world origin.
    MultiplyMatrices4x4(&rotation, &translation, &view);
    // The far plane lies 1% past the range so that casters right at its edge are not clipped.
    // Range 10 gives 0.01 and 10.1; a range of 0.5 lowers the near plane to 0.005.
    const float lightNear = std::min(0.01f * range, 0.01f), lightFar = 1.01f * range;
    // 90 degrees at aspect 1 makes the six faces meet edge to edge and cover every direction.
    projection.SetPerspective(90.0f, 1.0f, lightNear, lightFar);
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(projection.GetPtr());
    device.SetViewMatrix(view.GetPtr());
    SetClippingPlaneShaderProps();
    // This result stays in clip space, whereas the spot version also applies the texture matrix.
    MultiplyMatrices4x4(&projection, &view, &outViewProjection);
    SetShadowProjectionParams(lightNear, lightFar);
}

bool SetupSpotShadowMatrices(const Light& light, Matrix4x4f& outWorldToShadow)
{
    Matrix4x4f flip, worldToLocal = Matrix4x4f::identity;
    // The light shines along its local +z while the projection looks along -z, so z is mirrored
    // after the world-to-local step.
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    if (const Vorna::GameObject* go = light.GetGameObjectPtr())
        if (const Transform* transform = go->QueryComponent<Transform>())
            worldToLocal = transform->GetWorldToLocalMatrixNoScale();
    Matrix4x4f view, projection;
    MultiplyMatrices4x4(&flip, &worldToLocal, &view);
    // The near plane is 4% of the range: range 10 gives 0.4 to 10.
    const float lightNear = 0.04f * light.GetRange(), lightFar = light.GetRange();
    projection.SetPerspectiveCotan(light.GetSpotCotangent(), lightNear, lightFar);
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(projection.GetPtr());
    device.SetViewMatrix(view.GetPtr());
    SetClippingPlaneShaderProps();
    SetShadowMapVector("vorna_LightShadowBias", light.GetShadowSettings().m_Bias, 0.0f, 0.0f, 0.0f);
    Matrix4x4f viewProjection;
    MultiplyMatrices4x4(&projection, &view, &viewProjection);
    const Matrix4x4f texture = TextureMatrix();
    // The device keeps the plain projection for drawing the casters; only the returned matrix has
    // the 0..1 mapping used to sample the map.
    MultiplyMatrices4x4(&texture, &viewProjection, &outWorldToShadow);
    SetShadowProjectionParams(lightNear, lightFar);
    return true;
}

// The keyword set is global and keeps earlier values, so every branch writes depth, screen and
// cube explicitly and leaves exactly one of them on.
void SetShadowKeywords(int lightType, int shadowType, bool screenSpace, bool allowSoft)
{
    const ShadowKeywords& k = Keywords();
    // Cleared first and turned on again only in the screen-space and depth branches, so a point
    // light never has it.
    SetKeyword(k.native, false);
    SetKeyword(k.off, false);
    SetKeyword(k.soft, shadowType == 2 && allowSoft);
    const QualitySetting* quality = CurrentShadowQuality();
    SetKeyword(k.splitSpheres, lightType == Light::kDirectional && shadowType != 0 && quality != nullptr &&
                                   quality->shadowProjection == 1);
    if (screenSpace)
    {
        SetKeyword(k.screen, true);
        SetKeyword(k.cube, false);
        SetKeyword(k.depth, false);
        // The collected screen texture is not a depth-comparison map.
        SetKeyword(k.native, UseNativeShadowMaps() && !DeviceCollectsShadowsInScreenSpace());
    }
    else if (lightType == Light::kPoint)
    {
        SetKeyword(k.cube, true);
        SetKeyword(k.depth, false);
        SetKeyword(k.screen, false);
    }
    else
    {
        SetKeyword(k.depth, true);
        SetKeyword(k.cube, false);
        SetKeyword(k.screen, false);
        SetKeyword(k.native, UseNativeShadowMaps());
    }
}

// Clears every keyword SetShadowKeywords can turn on and sets the off keyword, so later draws do
// not inherit the last light's shadow variant.
void ResetShadowKeywords()
{
    const ShadowKeywords& k = Keywords();
    SetKeyword(k.off, true);
    for (ShaderKeyword keyword : {k.native, k.splitSpheres, k.soft, k.cube, k.screen, k.depth})
        SetKeyword(keyword, false);
}

bool DeviceCollectsShadowsInScreenSpace() { return true; }

bool ShadowsSupported()
{
    // Every capability is required, cube rendering included, even when the scene has no point
    // light.
    const GraphicsCaps& caps = gGraphicsCaps;
    return caps.hasRenderToTexture && caps.shaderCaps >= 20 && caps.supportsRenderTextureFormat[kRTFormatDepth] &&
           caps.hasRenderToCubemap && caps.npotRT != 0;
}

void SetShadowSplitParams(const Matrix4x4f worldToShadow[4], const float splitDistances[5],
                          const Vector4f splitSpheres[4])
{
    static const char* const kMatrices[3] = {"_World2Shadow1", "_World2Shadow2", "_World2Shadow3"};
    // Starts at matrix 1; the first split's matrix goes out as "_World2Shadow" in
    // SetupShadowReceiverParams.
    for (int i = 0; i < 3; ++i)
        SetDeviceMatrix(kMatrices[i], worldToShadow[i + 1]);
    // Near and far are the same list shifted by one, so component i bounds split i: distances 1,
    // 5, 13, 29, 61 give near (1, 5, 13, 29) and far (5, 13, 29, 61).
    SetShadowMapVector("_LightSplitsNear", splitDistances[0], splitDistances[1], splitDistances[2], splitDistances[3]);
    SetShadowMapVector("_LightSplitsFar", splitDistances[1], splitDistances[2], splitDistances[3], splitDistances[4]);
    static const char* const kSpheres[4] = {"vorna_ShadowSplitSpheres0", "vorna_ShadowSplitSpheres1",
                                            "vorna_ShadowSplitSpheres2", "vorna_ShadowSplitSpheres3"};
    for (int i = 0; i < 4; ++i)
        SetShadowMapVector(kSpheres[i], splitSpheres[i].x, splitSpheres[i].y, splitSpheres[i].z, splitSpheres[i].w);
    SetShadowMapVector("vorna_ShadowSplitSqRadii", splitSpheres[0].w, splitSpheres[1].w, splitSpheres[2].w,
                    splitSpheres[3].w);
}

// A 1024-texel side gives 0.5 / 1024 = 0.00048828125; a side of zero gives an offset of zero
// instead of a division by zero.
void SetShadowMapOffsets(int mapWidth, int mapHeight)
{
    const float w = mapWidth > 0 ? 0.5f / float(mapWidth) : 0.0f;
    const float h = mapHeight > 0 ? 0.5f / float(mapHeight) : 0.0f;
    SetShadowMapVector("_ShadowOffsets0", -w, -h, 0.0f, 0.0f);
    SetShadowMapVector("_ShadowOffsets1", w, -h, 0.0f, 0.0f);
    SetShadowMapVector("_ShadowOffsets2", -w, h, 0.0f, 0.0f);
    SetShadowMapVector("_ShadowOffsets3", w, h, 0.0f, 0.0f);
}

void SetupShadowReceiverParams(const Light& light, const Camera& camera, RenderTexture& shadowMap,
                               const Matrix4x4f& worldToShadow, bool noShadowFade)
{
    SetDeviceMatrix("_World2Shadow", worldToShadow);
    if (Prismel::PropertyValueSheet* globals = Prismel::GetGlobalProperties())
        globals->SetTexture(FastPropertyName("_ShadowMapTexture"), &shadowMap);
    if (light.GetType() == Light::kPoint)
    {
        Vector3f position(0.0f, 0.0f, 0.0f);
        if (const Vorna::GameObject* go = light.GetGameObjectPtr())
            if (const Transform* transform = go->QueryComponent<Transform>())
                position = transform->GetPosition();
        // The inverse range lets a shader scale a distance to 0..1 with a multiplication; range 10
        // is stored as 0.1.
        SetShadowMapVector("_LightPositionRange", position.x, position.y, position.z, 1.0f / light.GetRange());
    }
    Vector4f fade, fadeCenter;
    CalculateShadowFadeParams(camera, light.GetShadowSettings().m_Strength, fade, fadeCenter);
    SetShadowMapVector("vorna_LightmapFade", fade.x, fade.y, fade.z, fade.w);
    // Only this value loses its fade terms z and w; "vorna_LightmapFade" above keeps them in both
    // cases.
    if (noShadowFade)
        SetShadowMapVector("_LightShadowData", fade.x, fade.y, 0.0f, 0.0f);
    else
        SetShadowMapVector("_LightShadowData", fade.x, fade.y, fade.z, fade.w);
    SetShadowMapVector("vorna_ShadowFadeCenterAndType", fadeCenter.x, fadeCenter.y, fadeCenter.z, fadeCenter.w);
    SetShadowMapOffsets(shadowMap.GetGLWidth(), shadowMap.GetGLHeight());
}

// The factors are 1/640 and 1/480. 800 x 600 gives 1.25 x 1.25 = 1.5625, while 1920 x 1080 gives
// 6.75 and is held at 2.
float CalculateShadowBlurScale(int viewportWidth, int viewportHeight)
{
    const float s = (float(viewportWidth) * 0.0015625f) * (float(viewportHeight) * 0.0020833334f);
    return std::min(std::max(s, 1.0f), 2.0f);
}

bool UseRotatedShadowBlur(bool rotatedShaderUsable, int pixelFillrate)
{
    return rotatedShaderUsable && (pixelFillrate >= 4000 || pixelFillrate == -1);
}

const float* GetShadowBlurOffsets()
{
    // Stored as x, y pairs. No component reaches 1 in size, so the blur scale is the furthest a
    // tap can move along an axis, in texels.
    static const float kOffsets[16] = {-0.957152f, -0.387798f,  -0.799006f, 0.953368f,  0.940856f, 0.726248f,
                                       0.59923f,   -0.8810998f, -0.288248f, -0.8555254f, 0.038728f, 0.890072f,
                                       0.9541f,    -0.130284f,  -0.455428f, 0.317178f};
    return kOffsets;
}

// Shadow-map set-up on the recording device: split fractions and distances with their growth past
// the count, the one-split cases, map sizes against the caps and video memory, the memory budget,
// the resolution shift of a stored resolution outside -1..3, cube-face cameras, the keyword table
// and its reset, the split and offset values, and the blur's scale and shader choice.
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Camera/ShadowMaps.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Tests/BaseClasses/SceneTestSupport.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/Misc/ObjectTransferTestSupport.h"

namespace
{
// Resolves the name to a slot and returns the values held by the device that is current at the
// call. An unknown name fails the expectation with the name in the message, and slot 0 is then
// read so that -1 never becomes an index.
const float* DeviceVector(const char* name)
{
    int index = -1;
    EXPECT_TRUE(FindBuiltinVectorParam(name, &index)) << name;
    return GetGfxDevice().GetBuiltinParamValues().GetVectorParam(index < 0 ? 0 : index);
}

// Reads the global keyword set, so the answer reflects every keyword call made so far, not just
// the last one.
bool On(const char* keyword)
{
    return GetGlobalShaderKeywordSet().IsEnabled(ShaderKeywords::GetKeywordIndex(keyword));
}
}  // namespace

// Holds one camera, one directional light and one quality level, all changed in place by the
// tests. The caps, the manager context and the shader keywords are global state, so the destructor
// has to put them back or later tests would start from altered values.
class ShadowMapTest : public testing::Test
{
protected:
    ShadowMapTest() : scope(&device)
    {
        savedCaps = gGraphicsCaps;
        gGraphicsCaps.maxRenderTextureSize = 8192;
        gGraphicsCaps.maxCubeMapSize = 8192;
        gGraphicsCaps.videoMemoryMB = 512.0f;
        quality = NewTestObject<QualitySettings>();
        quality->Reset();
        SetManagerPtrInContext(ManagerContext::kQualitySettings, quality);
        Current().shadowDistance = 50.0f;
        Current().shadowResolution = 3;
        go = MakeGameObject("Camera");
        camera = NewTestObject<Camera>();
        camera->Reset();
        go->AddComponentInternal(camera);
        // With the near plane at 0.5 and a shadow distance of 50 the splits share a range of 49.5,
        // the factor in the expected distances. The far plane at 100 lies beyond the shadow
        // distance and so doesn't shorten that range.
        camera->SetNear(0.5f);
        camera->SetFar(100.0f);
        lightObject = MakeGameObject("Light");
        light = NewTestObject<Light>();
        light->Reset();
        light->SetType(Light::kDirectional);
        lightObject->AddComponentInternal(light);
    }
    ~ShadowMapTest() override
    {
        DestroyHierarchy(go);
        DestroyHierarchy(lightObject);
        // The context must let go of the settings before they are destroyed, or it would keep a
        // dangling pointer.
        SetManagerPtrInContext(ManagerContext::kQualitySettings, nullptr);
        DestroySingleObject(quality);
        gGraphicsCaps = savedCaps;
        ResetShadowKeywords();
    }
    // Returns a reference into the settings object, so assigning to a field changes the level that
    // is in force.
    QualitySetting& Current() { return quality->m_QualitySettings[size_t(quality->m_CurrentQuality)]; }
    // Runs the split set-up on fresh cull data with the light and quality level as they are now.
    // Each call also checks the unused matrices: with one split these are matrices 1 to 3, with
    // four splits there are none.
    ShadowCullData Splits()
    {
        ShadowCullData cull;
        cull.camera = camera;
        cull.shadowDistance = 50.0f;
        Matrix4x4f matrices[4];
        // Starting from the identity makes the zero check below meaningful: a zero can only be
        // there because the set-up wrote it.
        for (Matrix4x4f& m : matrices)
            m = Matrix4x4f::identity;
        SetupShadowSplits(cull, *light, matrices);
        for (int i = cull.splitCount; i < 4; ++i)
            for (int e = 0; e < 16; ++e)
                EXPECT_EQ(0.0f, matrices[i].GetPtr()[e]) << "matrix " << i << " past the count is zero";
        return cull;
    }

    GraphicsCaps savedCaps;
    // The device has to stay declared before the scope that takes its address: members are built
    // in this order and destroyed in reverse, so the scope ends while the device still exists.
    RecordingGfxDevice device;
    ScopedGfxDevice scope;
    QualitySettings* quality = nullptr;
    Vorna::GameObject* go = nullptr;
    Vorna::GameObject* lightObject = nullptr;
    Camera* camera = nullptr;
    Light* light = nullptr;
};

TEST_F(ShadowMapTest, SplitFractionsDistancesAndTheirGrowthPastTheCount)
{
    struct Case { int cascades; int count; float fractions[5]; };
    // Each split is twice as deep as the one before. Two cascades weigh 1 and 2 of 3, giving a
    // border at 1/3; four weigh 1, 2, 4 and 8 of 15, giving borders at 1/15, 3/15 and 7/15. Past
    // the count each fraction is the previous one times 1.1.
    const Case cases[] = {
        {1, 1, {0, 1, 1.1f, 1.21f, 1.331f}},
        {2, 2, {0, 1.0f / 3.0f, 1, 1.1f, 1.21f}},
        {4, 4, {0, 1.0f / 15.0f, 3.0f / 15.0f, 7.0f / 15.0f, 1}},
    };
    for (const Case& c : cases)
    {
        Current().shadowCascades = c.cascades;
        const ShadowCullData cull = Splits();
        ASSERT_EQ(c.count, cull.splitCount);
        for (int i = 0; i < 5; ++i)
        {
            EXPECT_NEAR(c.fractions[i], cull.splitFractions[i], 1e-6) << c.cascades << " split " << i;
            // Inside the count the distance follows the fraction; past it each grows by 1.1.
            const float expected = i <= c.count ? 0.5f + 49.5f * c.fractions[i]
                                                : cull.splitDistances[i - 1] * 1.1f;
            // For two cascades the distances are 0.5, 17, 50, 55 and 60.5. Past the count they
            // grow from the previous distance, not from the fraction: 0.5 + 49.5 x 1.1 would be
            // 54.95 instead of 55, which the tolerance tells apart.
            EXPECT_NEAR(expected, cull.splitDistances[i], 1e-4) << c.cascades << " split " << i;
        }
        for (const Vector4f& sphere : cull.splitSpheres)
            EXPECT_EQ(-INFINITY, sphere.w);
    }
}

TEST_F(ShadowMapTest, OrthographicCamerasOtherLightsAndTheES2DeviceGetOneSplit)
{
    // Four cascades stay requested for the whole test, so a count of one can only come from the
    // camera, the light type or the device.
    Current().shadowCascades = 4;
    camera->SetOrthographic(true);
    EXPECT_EQ(1, Splits().splitCount);
    camera->SetOrthographic(false);
    light->SetType(Light::kSpot);
    const ShadowCullData spot = Splits();
    EXPECT_EQ(1, spot.splitCount);
    EXPECT_EQ(0.5f, spot.splitDistances[0]);
    EXPECT_EQ(50.0f, spot.splitDistances[1]);
    light->SetType(Light::kDirectional);
    // Back to a perspective camera and a directional light, the count is four again, which shows
    // that the single split on the next device is due to the device alone.
    EXPECT_EQ(4, Splits().splitCount);
    RecordingGfxDevice es2(kGfxDeviceKindGLES20);
    ScopedGfxDevice es2Scope(&es2);
    EXPECT_EQ(1, Splits().splitCount);
}

TEST_F(ShadowMapTest, MapSizesFollowTheViewportTheShiftTheMemoryAndTheCaps)
{
    ShadowCullData cull;
    cull.viewWidth = 1920.0f;
    cull.viewHeight = 1080.0f;
    cull.resolutionShift = 0;
    // NP2(1920 x 3.8 = 7296) = 8192, limited by the memory class.
    EXPECT_EQ(4096, CalculateShadowMapSize(*light, cull));
    gGraphicsCaps.videoMemoryMB = 479.0f;
    EXPECT_EQ(2048, CalculateShadowMapSize(*light, cull));
    // The shift acts before the memory limit: 8192 >> 3 = 1024, already below 2048. Limiting first
    // would give 2048 >> 3 = 256.
    cull.resolutionShift = 3;
    EXPECT_EQ(1024, CalculateShadowMapSize(*light, cull));
    gGraphicsCaps.maxRenderTextureSize = 512;
    EXPECT_EQ(512, CalculateShadowMapSize(*light, cull));

    // Point and spot maps from the light's screen rectangle; point maps are square cube faces.
    cull.resolutionShift = 0;
    gGraphicsCaps.maxRenderTextureSize = 8192;
    // A quarter of 1920 by half of 1080 is 480 x 540 pixels, and the larger side, 540, sets the
    // size.
    light->SetScreenRect(Rectf(0.1f, 0.1f, 0.25f, 0.5f));
    light->SetType(Light::kPoint);
    EXPECT_EQ(512, CalculateShadowMapSize(*light, cull));  // NP2(540) = 1024, small-memory limit 512
    gGraphicsCaps.maxCubeMapSize = 256;
    EXPECT_EQ(256, CalculateShadowMapSize(*light, cull));
    // The cube limit is still 256 here, yet the spot map gets 1024: only point maps obey the cube
    // cap.
    light->SetType(Light::kSpot);
    EXPECT_EQ(1024, CalculateShadowMapSize(*light, cull));  // NP2(1080) = 2048, limit 1024
    // An empty rectangle gives the smallest map of 16, not a size of zero.
    light->SetScreenRect(Rectf(0, 0, 0, 0));
    EXPECT_EQ(16, CalculateShadowMapSize(*light, cull));
    // The rectangle is still empty, so 128 shows that an area light's size doesn't come from it.
    light->SetType(Light::kArea);
    EXPECT_EQ(128, CalculateShadowMapSize(*light, cull));
}

TEST_F(ShadowMapTest, TheMemoryBudgetHalvesTheSidesAndGivesUpAtFour)
{
    struct Case { float megabytes; int width, height, format; bool cube; bool fits; int outWidth; };
    const Case cases[] = {
        {512.0f, 2048, 2048, 3, false, true, 2048},  // 16 MB of 153 MB
        {64.0f, 4096, 4096, 3, false, true, 2048},   // 64 MB > 19 MB: halved once to 16 MB
        {64.0f, 4096, 2048, 3, false, true, 2048},   // two cascades: 32 MB, halved to 8 MB
        {64.0f, 1024, 1024, 0, true, true, 512},     // a cube of six 6-byte faces: 36 MB, halved to 9 MB
        {0.0f, 1024, 1024, 3, false, false, 0},      // no video memory: no map
        {1.0f, 2048, 2048, 3, false, true, 256},     // 16 MB against 307 KB: three halvings
        {0.001f, 64, 64, 1, false, false, 0},        // a budget of 0 KB: halving reaches 4
    };
    // Both sides are halved at once, so each step quarters the memory. With 1 MB the budget is 307
    // KB, and 2048 goes through 1024 (4 MB) and 512 (1 MB) to 256 (256 KB).
    for (const Case& c : cases)
    {
        gGraphicsCaps.videoMemoryMB = c.megabytes;
        int width = c.width, height = c.height;
        const bool fits = FitShadowMapToMemoryBudget(width, height, c.format, c.cube);
        EXPECT_EQ(c.fits, fits) << c.megabytes << " MB " << c.width;
        // The sides are passed by reference and changed in place. After a failure they aren't
        // checked, so the outWidth of 0 in those rows is only a filler.
        if (!c.fits)
            continue;
        EXPECT_EQ(c.outWidth, width) << c.megabytes << " MB " << c.width;
        // Truncates twice, to whole kilobytes and then after taking 30 percent: 0.001 MB becomes 1
        // KB and then 0. The fit is strict, so nothing can fit a budget of 0.
        const int budgetKB = int(double(int(c.megabytes * 1024.0f)) * 0.3);
        EXPECT_LT(EstimateShadowMapBytes(width, height, c.format, c.cube) / 1024, budgetKB);
        // Each side halves together: the ratio stays and one more doubling would not fit.
        EXPECT_EQ(c.width * height, c.height * width);
        // A map that was never halved says nothing about the doubled size, so only reduced maps
        // are checked for having been halved no more than needed.
        if (width != c.width)
        {
            EXPECT_GE(EstimateShadowMapBytes(width * 2, height * 2, c.format, c.cube) / 1024, budgetKB);
        }
    }
}

TEST_F(ShadowMapTest, AStoredResolutionOutsideTheRangeGivesAShiftOfZeroToThree)
{
    struct Case { int stored; int shift; };
    // From 0 up the shift is 3 minus the resolution, held to 0..3: 2 gives 1, 7 counts as 3 and -5
    // as 0. The value -1 isn't clamped like -5: it gives 0, which matches the quality level's own
    // resolution of 3.
    const Case cases[] = {{-1, 0}, {0, 3}, {2, 1}, {3, 0}, {7, 0}, {-5, 3}};
    for (const Case& c : cases)
    {
        // The stored form: the resolution lies two fields before the bias (0.05 by default).
        ByteArray bytes = WriteObject(*light);
        size_t bias = 0;
        const float defaultBias = light->GetShadowSettings().m_Bias;
        for (size_t at = 0; at + 4 <= bytes.size(); at += 4)
            if (std::memcmp(bytes.data() + at, &defaultBias, 4) == 0)
                bias = at;
        // If no match was found bias is still 0, and bias - 8 would wrap around to a huge unsigned
        // offset in the copy below.
        ASSERT_GT(bias, 8u);
        std::memcpy(bytes.data() + bias - 8, &c.stored, 4);
        ReadObject(*light, bytes);
        // Confirms that the patch hit the resolution field and that reading keeps an out-of-range
        // value, so the clamping seen next happens in the split set-up.
        ASSERT_EQ(c.stored, light->GetShadowSettings().m_Resolution);
        EXPECT_EQ(c.shift, Splits().resolutionShift) << c.stored;
    }
}

TEST_F(ShadowMapTest, CubeFacesLookAlongTheirAxes)
{
    const Vector3f position(1, 2, 3);
    // The order is the face index: +x, -x, +y, -y, +z, -z.
    const Vector3f axes[6] = {Vector3f(1, 0, 0), Vector3f(-1, 0, 0), Vector3f(0, 1, 0),
                              Vector3f(0, -1, 0), Vector3f(0, 0, 1), Vector3f(0, 0, -1)};
    for (int face = 0; face < 6; ++face)
    {
        Matrix4x4f viewProjection;
        SetupCubeFaceShadowMatrices(position, 10.0f, viewProjection, face);
        // A point 5 along the face's axis lands in the middle of the face, inside the depth range.
        Vector3f clip;
        ASSERT_TRUE(viewProjection.PerspectiveMultiplyPoint3(position + axes[face] * 5.0f, clip));
        EXPECT_NEAR(0.0f, clip.x, 1e-5) << face;
        EXPECT_NEAR(0.0f, clip.y, 1e-5) << face;
        EXPECT_GT(clip.z, -1.0f);
        EXPECT_LT(clip.z, 1.0f);
        // 90 degrees: a point at 45 degrees off the axis lies on the face's edge.
        const Vector3f side = axes[(face + 2) % 6];
        ASSERT_TRUE(viewProjection.PerspectiveMultiplyPoint3(position + (axes[face] + side) * 5.0f, clip));
        // The larger of the two coordinates is taken because the side axis may map to either x or
        // y of the face, with either sign.
        EXPECT_NEAR(1.0f, std::max(std::fabs(clip.x), std::fabs(clip.y)), 1e-5) << face;
    }
}

TEST_F(ShadowMapTest, KeywordsForEveryLightShadowAndDeviceCase)
{
    struct Case
    {
        int light, shadows;
        bool screen, soft, native, stable;
        const char* on;  // the keywords on afterwards, in a fixed order
    };
    // Soft needs both shadow type 2 and soft support, and split spheres need a stable projection
    // with a screen-space map. Native appears only for the spot light: the point row with native
    // maps leaves it off.
    const Case cases[] = {
        {Light::kDirectional, 1, true, true, false, true, "SHADOWS_SCREEN SHADOWS_SPLIT_SPHERES"},
        {Light::kDirectional, 2, true, true, false, false, "SHADOWS_SCREEN SHADOWS_SOFT"},
        {Light::kDirectional, 2, true, false, true, false, "SHADOWS_SCREEN"},  // collected: never native
        {Light::kDirectional, 0, false, true, false, true, "SHADOWS_DEPTH"},
        {Light::kPoint, 1, false, true, true, true, "SHADOWS_CUBE"},
        {Light::kPoint, 2, false, true, false, false, "SHADOWS_CUBE SHADOWS_SOFT"},
        {Light::kSpot, 1, false, true, false, false, "SHADOWS_DEPTH"},
        {Light::kSpot, 2, false, true, true, false, "SHADOWS_DEPTH SHADOWS_SOFT SHADOWS_NATIVE"},
        {Light::kSpot, 2, false, false, true, true, "SHADOWS_DEPTH SHADOWS_NATIVE"},
    };
    // The result string is built in this order, so the expected strings in the table must list
    // their keywords in the same order.
    const char* const all[] = {"SHADOWS_OFF",  "SHADOWS_DEPTH",         "SHADOWS_SCREEN", "SHADOWS_CUBE",
                               "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES", "SHADOWS_NATIVE"};
    for (const Case& c : cases)
    {
        gGraphicsCaps.hasNativeShadowMap = c.native;
        gGraphicsCaps.noNativeShadowKeyword = false;
        Current().shadowProjection = c.stable ? 1 : 0;
        ResetShadowKeywords();
        SetShadowKeywords(c.light, c.shadows, c.screen, c.soft);
        std::string on;
        for (const char* k : all)
            if (On(k))
                on += on.empty() ? k : std::string(" ") + k;
        EXPECT_EQ(c.on, on) << "light " << c.light << " shadows " << c.shadows << " screen " << c.screen;
    }
    // The keyword may be refused although the device has native maps.
    gGraphicsCaps.hasNativeShadowMap = true;
    gGraphicsCaps.noNativeShadowKeyword = true;
    // The last table row left SHADOWS_NATIVE on and nothing has been reset since, so this call has
    // to switch the keyword off, not merely refrain from setting it.
    SetShadowKeywords(Light::kSpot, 1, false, true);
    EXPECT_FALSE(On("SHADOWS_NATIVE"));
    ResetShadowKeywords();
    EXPECT_TRUE(On("SHADOWS_OFF"));
    for (const char* k : all)
    {
        if (std::strcmp(k, "SHADOWS_OFF") != 0)
        {
            EXPECT_FALSE(On(k)) << k;
        }
    }
}

TEST_F(ShadowMapTest, SplitOffsetAndBlurValues)
{
    SetShadowMapOffsets(1024, 1024);
    // Half a texel of the 1024 map; the four offsets are the corners of a one-texel square. The
    // value is a power of two, so exact comparison works.
    const float h = 0.5f / 1024.0f;
    const float expected[4][2] = {{-h, -h}, {h, -h}, {-h, h}, {h, h}};
    const char* const names[4] = {"_ShadowOffsets0", "_ShadowOffsets1", "_ShadowOffsets2", "_ShadowOffsets3"};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(expected[i][0], DeviceVector(names[i])[0]) << names[i];
        EXPECT_EQ(expected[i][1], DeviceVector(names[i])[1]) << names[i];
    }

    Matrix4x4f matrices[4];
    // Each matrix moves x by its own index, so a matrix stored in the wrong slot shows up in
    // element 12, the x translation.
    for (int i = 0; i < 4; ++i)
        matrices[i].SetTranslate(Vector3f(float(i), 0, 0));
    // Five borders describe four splits: split i runs from entry i to entry i + 1, so the last one
    // has near 20 and far 50.
    const float distances[5] = {0.5f, 2, 8, 20, 50};
    const Vector4f spheres[4] = {Vector4f(1, 2, 3, 4), Vector4f(5, 6, 7, 8), Vector4f(0, 0, 0, 9), Vector4f(0, 0, 0, 16)};
    SetShadowSplitParams(matrices, distances, spheres);
    EXPECT_EQ(0.5f, DeviceVector("_LightSplitsNear")[0]);
    EXPECT_EQ(20.0f, DeviceVector("_LightSplitsNear")[3]);
    EXPECT_EQ(2.0f, DeviceVector("_LightSplitsFar")[0]);
    EXPECT_EQ(50.0f, DeviceVector("_LightSplitsFar")[3]);
    EXPECT_EQ(7.0f, DeviceVector("vorna_ShadowSplitSpheres1")[2]);
    // The w values of the four spheres are gathered into one vector unchanged: 16 goes in and 16
    // comes out, so w must already hold the squared radius.
    EXPECT_EQ(16.0f, DeviceVector("vorna_ShadowSplitSqRadii")[3]);
    int index = -1;
    ASSERT_TRUE(FindBuiltinMatrixParam("_World2Shadow2", &index));
    EXPECT_EQ(2.0f, device.GetBuiltinParamValues().GetMatrixParam(index)[12]);

    struct Blur { int w, h; float scale; };
    // The scale is the pixel count relative to 640 x 480, held to 1..2: 800 x 600 gives 480000 /
    // 307200 = 1.5625, 320 x 240 is raised from 0.25 to 1, and 2560 x 1600 is cut to 2.
    for (const Blur& b : {Blur{320, 240, 1.0f}, Blur{640, 480, 1.0f}, Blur{1280, 480, 2.0f}, Blur{2560, 1600, 2.0f},
                          Blur{800, 600, 1.5625f}})
        EXPECT_FLOAT_EQ(b.scale, CalculateShadowBlurScale(b.w, b.h)) << b.w << " x " << b.h;
    struct Rotated { bool usable; int fillrate; bool rotated; };
    // The rotated blur needs a usable shader and a fill rate of at least 4000; -1 also selects it,
    // while 0 doesn't.
    for (const Rotated& r : {Rotated{true, 4000, true}, Rotated{true, -1, true}, Rotated{true, 3999, false},
                             Rotated{false, 9000, false}, Rotated{true, 0, false}})
        EXPECT_EQ(r.rotated, UseRotatedShadowBlur(r.usable, r.fillrate)) << r.fillrate;
    EXPECT_EQ(-0.957152f, GetShadowBlurOffsets()[0]);
    EXPECT_EQ(0.317178f, GetShadowBlurOffsets()[15]);
}

// Rendering a light's shadow map on the recording device: the tile layout of 1, 2 and 4 cascades
// (the single tile inset by a pixel), a split without receivers left undrawn with the identity
// matrix, the spot and point branches, and every way to get no map (empty receivers, no cube
// render textures, no video memory, no caster), none of which clears or draws anything.
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Camera/ShadowMapRenderer.h"
#include "Runtime/Camera/ShadowRenderScratch.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Camera/ShadowTestSupport.h"
#include "Tests/Utilities/AllocationCounter.h"

class ShadowMapRendererTest : public ShadowSceneTest
{
protected:
    ShadowMapRendererTest()
    {
        savedCaps = gGraphicsCaps;
        SetShadowCapableCaps(gGraphicsCaps);
        InitializeRenderBufferManager();
        Current().shadowProjection = 0;
        Current().shadowResolution = 3;
        material = Material::CreateMaterialFromShaderText(kShadowCasterTestShader, 0);
    }
    ~ShadowMapRendererTest() override
    {
        for (Vorna::GameObject* go : made)
            DestroyHierarchy(go);
        made.clear();
        if (material != nullptr)
        {
            Shader* shader = material->GetShader();
            DestroySingleObject(material);
            DestroySingleObject(shader);
        }
        CleanupRenderBufferManager();
        gGraphicsCaps = savedCaps;
    }

    Light* MakeLight(int type, const Vector3f& at, const Vector3f& euler)
    {
        Vorna::GameObject* go = MakeGameObject("Light");
        made.push_back(go);
        go->QueryComponent<Transform>()->SetPosition(at);
        go->QueryComponent<Transform>()->SetRotation(EulerToQuaternion(euler));
        Light* light = NewTestObject<Light>();
        light->Reset();
        light->SetType(type);
        light->SetShadows(1);
        light->SetRange(30.0f);
        light->SetSpotAngle(60.0f);
        go->AddComponentInternal(light);
        light->SetEnabled(true);
        light->SetScreenRect(Rectf(0.25f, 0.25f, 0.5f, 0.5f));
        return light;
    }
    void MakeCaster(const char* name, const Vector3f& at)
    {
        TestRenderer* renderer = MakeRenderer(name, at, false);
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Material>(material), 0);
        UpdateAllRenderers();
    }
    // Renders the light's map for receivers in the box; the viewports set and the draws made.
    RenderTexture* Render(Light& light, const MinMaxBounds& receivers, Matrix4x4f matrices[4])
    {
        SetupShadowCullData(*camera, camera->GetPosition(), cull);
        cull.viewWidth = 320.0f;
        cull.viewHeight = 240.0f;
        device.ClearCalls();
        RenderLog().clear();
        for (int i = 0; i < 4; ++i)
            matrices[i].SetTranslate(Vector3f(9, 9, 9));
        return RenderShadowMap(cull, receivers, false, light, matrices);
    }
    // The viewports set after the map became active (which sets its full viewport first).
    std::vector<std::string> TileViewports() const
    {
        std::vector<std::string> all = device.CallsNamed("SetViewport");
        if (!all.empty())
            all.erase(all.begin());
        return all;
    }
    void Release(RenderTexture* map)
    {
        RenderTexture::SetActive(nullptr);
        GetRenderBufferManager().ReleaseTempBuffer(map);
    }
    int Draws(const char* name) const
    {
        return int(std::count(RenderLog().begin(), RenderLog().end(), std::string("Draw:") + name + ":0"));
    }

    GraphicsCaps savedCaps;
    Material* material = nullptr;
    ShadowCullData cull;
};

TEST_F(ShadowMapRendererTest, CascadesAreTilesOfOneMap)
{
    ASSERT_NE(nullptr, material);
    MakeCaster("Cube", Vector3f(0, 0, 10));
    Light* sun = MakeLight(Light::kDirectional, Vector3f(0, 10, 0), Vector3f(1.2f, 0.3f, 0));
    const MinMaxBounds receivers(Vector3f(-20, -1, 1), Vector3f(20, 1, 39));
    gGraphicsCaps.videoMemoryMB = 256.0f;
    struct Case { int cascades; int width, height; std::vector<std::string> viewports; };
    // 320 x 3.8 = 1216: a map of 2048, halved to 1024 high for two cascades.
    const Case cases[] = {
        {1, 2048, 2048, {"SetViewport(1, 1, 2046, 2046)"}},
        {2, 2048, 1024, {"SetViewport(0, 0, 1024, 1024)", "SetViewport(1024, 0, 1024, 1024)"}},
        {4, 2048, 2048, {"SetViewport(0, 0, 1024, 1024)", "SetViewport(1024, 0, 1024, 1024)",
                         "SetViewport(0, 1024, 1024, 1024)", "SetViewport(1024, 1024, 1024, 1024)"}},
    };
    for (const Case& c : cases)
    {
        Current().shadowCascades = c.cascades;
        Matrix4x4f matrices[4];
        RenderTexture* map = Render(*sun, receivers, matrices);
        ASSERT_NE(nullptr, map) << c.cascades;
        EXPECT_EQ(c.width, map->GetWidth());
        EXPECT_EQ(c.height, map->GetHeight());
        EXPECT_EQ(c.viewports, TileViewports()) << c.cascades;
        EXPECT_GE(Draws("Cube"), 1) << c.cascades;
        for (int s = 0; s < c.cascades; ++s)
        {
            // Each split's matrix maps a point in the middle of its depth range into its own tile.
            const int columns = c.cascades == 1 ? 1 : 2, rows = c.cascades == 4 ? 2 : 1;
            const float z = 0.5f * (cull.splitDistances[s] + cull.splitDistances[s + 1]);
            Vector3f uv = matrices[s].MultiplyPoint3(Vector3f(0, 0, z));
            EXPECT_GE(uv.x, float(s % columns) / columns - 1e-4f) << c.cascades << " split " << s;
            EXPECT_LE(uv.x, float(s % columns + 1) / columns + 1e-4f) << c.cascades << " split " << s;
            EXPECT_GE(uv.y, float(s / columns) / rows - 1e-4f) << c.cascades << " split " << s;
            EXPECT_LE(uv.y, float(s / columns + 1) / rows + 1e-4f) << c.cascades << " split " << s;
        }
        Release(map);
    }
}

TEST_F(ShadowMapRendererTest, ASplitWithoutReceiversGetsTheIdentityAndNoTile)
{
    ASSERT_NE(nullptr, material);
    MakeCaster("Far", Vector3f(0, 0, 30));
    Light* sun = MakeLight(Light::kDirectional, Vector3f(0, 10, 0), Vector3f(1.2f, 0.3f, 0));
    Current().shadowCascades = 2;
    // Receivers only beyond the first split (which ends at 0.3 + 39.7 / 3 = 13.5).
    const MinMaxBounds receivers(Vector3f(-5, -1, 25), Vector3f(5, 1, 35));
    Matrix4x4f matrices[4];
    RenderTexture* map = Render(*sun, receivers, matrices);
    ASSERT_NE(nullptr, map);
    EXPECT_TRUE(matrices[0].IsIdentity());
    EXPECT_FALSE(matrices[1].IsIdentity());
    EXPECT_EQ(std::vector<std::string>{"SetViewport(1024, 0, 1024, 1024)"}, TileViewports());
    Release(map);
}

TEST_F(ShadowMapRendererTest, SpotAndPointLightsDrawTheirCasters)
{
    ASSERT_NE(nullptr, material);
    MakeCaster("Box", Vector3f(0, 0, 10));
    // A spot light above the box looking down, a point light beside it.
    Light* spot = MakeLight(Light::kSpot, Vector3f(0, 8, 10), Vector3f(1.5707964f, 0, 0));
    const MinMaxBounds receivers(Vector3f(-5, -1, 5), Vector3f(5, 1, 15));
    Matrix4x4f matrices[4];
    RenderTexture* map = Render(*spot, receivers, matrices);
    ASSERT_NE(nullptr, map);
    EXPECT_EQ(1, Draws("Box"));
    // The world-to-shadow matrix puts the box below the light in the middle of the map.
    const Vector3f uv = matrices[0].MultiplyPoint3(Vector3f(0, 0, 10));
    Vector3f projected;
    ASSERT_TRUE(matrices[0].PerspectiveMultiplyPoint3(Vector3f(0, 0, 10), projected));
    EXPECT_NEAR(0.5f, projected.x, 1e-3);
    EXPECT_NEAR(0.5f, projected.y, 1e-3);
    (void)uv;
    Release(map);
    spot->SetEnabled(false);

    Light* point = MakeLight(Light::kPoint, Vector3f(3, 0, 10), Vector3f(0, 0, 0));
    map = Render(*point, receivers, matrices);
    ASSERT_NE(nullptr, map);
    EXPECT_EQ(map->GetWidth(), map->GetHeight());
    EXPECT_LE(map->GetWidth(), gGraphicsCaps.maxCubeMapSize);
    EXPECT_EQ(6u, device.CallsNamed("Clear").size());
    // The box lies along -x of the light: only the faces whose side planes take it draw it.
    EXPECT_GE(Draws("Box"), 1);
    EXPECT_LT(Draws("Box"), 6);
    Release(map);
}

// With the render loop's storage a shadow map drawn again, as in a steady frame, makes no
// engine allocation: directional maps of 1, 2 and 4 cascades in close-fit and stable projection,
// spot and point maps. Without it the same map allocates its casters and parts.
TEST_F(ShadowMapRendererTest, ASecondMapWithTheLoopsStorageAllocatesNothing)
{
    ASSERT_NE(nullptr, material);
    MakeCaster("Box", Vector3f(0, 0, 10));
    Light* sun = MakeLight(Light::kDirectional, Vector3f(0, 10, 0), Vector3f(1.2f, 0.3f, 0));
    Light* spot = MakeLight(Light::kSpot, Vector3f(0, 8, 10), Vector3f(1.5707964f, 0, 0));
    Light* point = MakeLight(Light::kPoint, Vector3f(3, 0, 10), Vector3f(0, 0, 0));
    const MinMaxBounds receivers(Vector3f(-5, -1, 5), Vector3f(5, 1, 15));
    gGraphicsCaps.videoMemoryMB = 256.0f;
    struct Case { const char* what; Light* light; int cascades; int projection; };
    const Case cases[] = {
        {"sun, 1 cascade, close fit", sun, 1, 0}, {"sun, 2 cascades, close fit", sun, 2, 0},
        {"sun, 4 cascades, close fit", sun, 4, 0}, {"sun, 4 cascades, stable", sun, 4, 1},
        {"spot", spot, 1, 0}, {"point", point, 1, 0},
    };
    ShadowRenderScratch scratch;
    for (const Case& c : cases)
    {
        Current().shadowCascades = c.cascades;
        Current().shadowProjection = c.projection;
        Matrix4x4f matrices[4];
        int drawn[2] = {};
        int allocations[2] = {};
        for (int pass = 0; pass < 3; ++pass)
        {
            // The first pass warms the storage; the cull data is filled anew for each map.
            AllocationCounter counter;
            SetupShadowCullData(*camera, camera->GetPosition(), cull);
            cull.viewWidth = 320.0f;
            cull.viewHeight = 240.0f;
            cull.scratch = pass < 2 ? &scratch : nullptr;
            device.ClearCalls();
            RenderLog().clear();
            RenderTexture* map = RenderShadowMap(cull, receivers, false, *c.light, matrices);
            const int count = counter.GetCount();
            ASSERT_NE(nullptr, map) << c.what;
            if (pass > 0)
            {
                drawn[pass - 1] = Draws("Box");
                allocations[pass - 1] = count;
            }
            Release(map);
        }
        EXPECT_EQ(0, allocations[0]) << c.what;
        EXPECT_GT(allocations[1], 0) << c.what;
        EXPECT_GE(drawn[0], 1) << c.what;
        EXPECT_EQ(drawn[1], drawn[0]) << c.what;
    }
    EXPECT_FALSE(scratch.castersInUse);
}

TEST_F(ShadowMapRendererTest, NoMapAndNothingDrawnWhenItCannotBeMade)
{
    ASSERT_NE(nullptr, material);
    Light* sun = MakeLight(Light::kDirectional, Vector3f(0, 10, 0), Vector3f(1.2f, 0.3f, 0));
    Light* point = MakeLight(Light::kPoint, Vector3f(3, 0, 10), Vector3f(0, 0, 0));
    const MinMaxBounds receivers(Vector3f(-5, -1, 5), Vector3f(5, 1, 15));
    Matrix4x4f matrices[4];
    // No caster in the scene.
    EXPECT_EQ(nullptr, Render(*sun, receivers, matrices));
    EXPECT_TRUE(device.CallsNamed("Clear").empty());
    MakeCaster("Cube", Vector3f(0, 0, 10));
    struct Case { const char* what; Light* light; bool empty; bool cube; float megabytes; bool depthFormat; };
    const Case cases[] = {
        {"empty receiver bounds", sun, true, true, 64.0f, true},
        {"no cube render textures", point, false, false, 64.0f, true},
        {"no video memory", sun, false, true, 0.0f, true},
        {"the texture cannot be created", sun, false, true, 64.0f, false},
    };
    for (const Case& c : cases)
    {
        gGraphicsCaps.hasRenderToCubemap = c.cube;
        gGraphicsCaps.supportsRenderTextureFormat[kRTFormatDepth] = c.depthFormat;
        GetRenderBufferManager().Cleanup();  // no pooled texture made before
        gGraphicsCaps.videoMemoryMB = c.megabytes;
        EXPECT_EQ(nullptr, Render(*c.light, c.empty ? MinMaxBounds() : receivers, matrices)) << c.what;
        EXPECT_TRUE(device.CallsNamed("Clear").empty()) << c.what;
        EXPECT_EQ(0, Draws("Cube")) << c.what;
        EXPECT_EQ(0, GetRenderBufferManager().GetTakenCount()) << c.what;
    }
}

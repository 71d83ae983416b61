// The light pre-pass path on the recording device, through whole camera renders: the layer stencil
// map, the geometry pass's stencil references, each light's stencil passes by its lightmapping
// mode, the shapes lights are drawn as, the main light last, the stand-in light buffer, and the
// objects handed back to the forward loop.
#include <cstdio>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderServices.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/PrePassRenderLoop.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RendererBatcher.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderTextureServices.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Tests/Camera/LightProbeTestSupport.h"
#include "Tests/Camera/RendererTestSupport.h"
#include "Tests/Camera/ShadowTestSupport.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"

namespace PrePassRenderLoopTests
{

namespace
{
// Drives complete camera renders on a device that records its calls as text, then reads the
// results out of that text. The fixture sets the graphics caps, fills the manager slots, installs
// the render services and replaces the forward loop with a function that only logs. A test places
// objects and lights, calls Render(), and compares what StencilUses() and ImmediateShapes() parse
// from the calls, or what RenderLog() says was drawn. Two statics, the forward log and the culling
// flag, carry data out of the replaced forward loop and outlive a single test.
const char kPrePassShader[] =
    "Shader \"Test/PrePass\" { SubShader { Pass { Tags { \"LightMode\"=\"PrePassBase\" } } "
    "Pass { Tags { \"LightMode\"=\"PrePassFinal\" } } } }";
// It has neither of the two pre-pass light modes, so objects using it are the ones the pre-pass
// hands back.
const char kForwardShader[] = "Shader \"Test/Forward\" { SubShader { Pass { Tags { \"LightMode\"=\"ForwardBase\" } } } }";
// The fixture registers this under its parsed name in the script mapper, so that a lookup by that
// name finds it. Its two passes are empty because the tests look at recorded calls, not at pixels.
const char kLightingShader[] = "Shader \"Hidden/Internal-PrePassLighting\" { SubShader { Pass { } Pass { } } }";

// Whether the light culling of the render ran as a job (read when the forward seam is reached).
bool s_CullingWasJob = false;

// Entries handed to the forward seam from the pre-pass (opaque stage).
std::vector<std::string>& ForwardLog()
{
    // A function-local static is shared by the tests of this process, so the fixture's constructor
    // empties it.
    static std::vector<std::string> s_Log;
    return s_Log;
}

// One stencil state as it was used: the reference comes from the call that set the state, the read
// mask and function from the call that created it. The equality operator lets whole vectors be
// compared, so order and count matter too.
struct StencilUse
{
    int reference;
    unsigned readMask;
    unsigned function;
    bool operator==(const StencilUse& o) const
    {
        return reference == o.reference && readMask == o.readMask && function == o.function;
    }
};

class PrePassTest : public RendererTest
{
protected:
    // The caps and path services are copied here, before the body overwrites them; the destructor
    // puts these copies back.
    PrePassTest() : scope(&device), savedCaps(gGraphicsCaps), savedPaths(GetRenderLoopPathServices())
    {
        ForwardLog().clear();
        GraphicsCaps& caps = gGraphicsCaps;
        caps.hasRenderToTexture = true;
        caps.npotRT = 2;
        caps.shaderCaps = 30;
        caps.hasFragmentPrograms = true;
        caps.hasRenderTargetStencil = true;
        caps.hasNativeDepthTexture = true;
        for (bool& format : caps.supportsRenderTextureFormat)
            format = true;
        manager = NewTestObject<RenderManager>();
        SetManagerPtrInContext(ManagerContext::kRenderManager, manager);
        manager->SetWindowRect(Rectf(0, 0, 64, 64));
        quality = NewTestObject<QualitySettings>();
        quality->Reset();
        // GeometryPassMarksCoverageUnlitBeyondShadowsAndLayers relies on this 20: its object at 60
        // lies beyond it, those at 10 to 14 within.
        quality->m_QualitySettings[size_t(quality->m_CurrentQuality)].shadowDistance = 20.0f;
        SetManagerPtrInContext(ManagerContext::kQualitySettings, quality);
        lightmaps = NewTestObject<LightmapSettings>();
        lightmaps->Reset();
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, lightmaps);
        mapper = NewTestObject<ScriptMapper>();
        SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
        Shader* lighting = CreateShaderFromText(kLightingShader, 0);
        objects.push_back(lighting);
        // Added under the name the shader text declares, the name by which it is looked up.
        mapper->AddShader(lighting, lighting->GetParsedName().c_str());
        InstallCameraRenderTextureServices();
        InitializeRenderBufferManager();
        InstallImageFilters();
        InstallLightCulling();
        InstallPrePassRenderLoop();
        InstallMeshRendererBatcherServices();
        // The replacement draws nothing, so a draw in RenderLog() does not come from the forward
        // loop. It captures nothing and therefore reports through the statics above.
        GetRenderLoopPathServices().forward = [](RenderLoop&, RenderQueueEntries& entries, bool opaque, bool fromPrePass,
                                                 RenderTexture*, bool) {
            if (!opaque)
                return;
            s_CullingWasJob = GetLightManager().IsCullingJob();
            // One string per entry, such as "forward:prepass" for an object with a renderer that
            // the pre-pass handed over.
            for (const RenderQueueEntry& e : entries)
                ForwardLog().push_back(std::string(e.node->renderer == nullptr ? "?" : "forward") +
                                       (fromPrePass ? ":prepass" : ":plain"));
        };
        prePass = MakeMaterial(kPrePassShader);
        forwardOnly = MakeMaterial(kForwardShader);

        Vorna::GameObject* go = MakeGameObject("Camera");
        made.push_back(go);
        camera = NewTestObject<Camera>();
        camera->Reset();
        camera->SetClearFlags(Camera::kSolidColor);
        camera->SetRenderingPath(Camera::kRenderPathPrePass);
        go->AddComponentInternal(camera);
        camera->SetEnabled(true);
    }
    // Scene objects go first, then materials and shaders, then the services and the buffer pool,
    // and the managers last, once their slots are empty. The caps are restored at the very end, so
    // the cleanup still runs under the caps the test used.
    ~PrePassTest() override
    {
        RenderTexture::SetActive(nullptr);
        for (Vorna::GameObject* go : made)
            DestroyHierarchy(go);
        // The list is emptied so that no pointers to destroyed objects remain in it.
        made.clear();
        UpdateAllRenderers();
        GetLightManager().ClearCulledLights();
        for (size_t i = objects.size(); i-- > 0;)
            DestroySingleObject(objects[i]);
        GetCameraRenderServices() = CameraRenderServices();
        GetRenderLoopPathServices() = savedPaths;
        SetRendererBatcherServices(RendererBatcherServices());
        GetRenderTextureServices() = RenderTextureServices();
        CleanupRenderBufferManager();
        // Emptied before the four managers are destroyed, so that no slot is left pointing at a
        // dead object.
        for (ManagerContext::Slot slot : {ManagerContext::kQualitySettings, ManagerContext::kLightmapSettings,
                                          ManagerContext::kScriptMapper, ManagerContext::kRenderManager})
            SetManagerPtrInContext(slot, nullptr);
        DestroySingleObject(quality);
        DestroySingleObject(lightmaps);
        DestroySingleObject(mapper);
        DestroySingleObject(manager);
        gGraphicsCaps = savedCaps;
    }
    // Both the material and its shader are listed for teardown, so a caller must not destroy
    // either.
    Material* MakeMaterial(const char* text)
    {
        Material* material = Material::CreateMaterialFromShaderText(text, 0);
        objects.push_back(material);
        objects.push_back(material->GetShader());
        return material;
    }
    // The name matters: draws show up in RenderLog() as "Draw:<name>:0", and some tests count
    // those lines.
    TestRenderer* MakeDrawn(const char* name, const Vector3f& position, Material* material, int layer = 0)
    {
        TestRenderer* renderer = MakeRenderer(name, position, true, layer);
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Material>(material), 0);
        return renderer;
    }
    // The default mask ~0u includes every layer; a cleared bit excludes one, so ~(1u << 5) leaves
    // out layer 5. The light belongs to its game object in `made` and is not listed in `objects`,
    // which would destroy it twice.
    Light* MakeLight(int type, const Vector3f& at, float range, UInt32 cullingMask = ~0u)
    {
        Vorna::GameObject* go = MakeGameObject("Light");
        made.push_back(go);
        go->QueryComponent<Transform>()->SetPosition(at);
        Light* light = NewTestObject<Light>();
        light->Reset();
        light->SetType(type);
        light->SetRange(range);
        light->SetCullingMask(cullingMask);
        go->AddComponentInternal(light);
        light->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        light->SetEnabled(true);
        return light;
    }
    void Render()
    {
        camera->Cull();
        // Cleared between culling and rendering, so the recorded calls are those of this render
        // alone.
        device.ClearCalls();
        camera->Render(Camera::kRenderFlagSetRenderTarget);
    }
    // Each SetStencilState with the state created just before it.
    std::vector<StencilUse> StencilUses(unsigned function) const
    {
        // The four numbers keep the latest created state while the loop walks the calls. After a
        // creation with (1, 255, w, 8), "SetStencilState(ptr, 3)" yields {3, 255, 8}. A set call
        // before any creation finds enable at 0 and is left out.
        std::vector<StencilUse> out;
        unsigned enable = 0, read = 0, write = 0, func = 0;
        for (const std::string& call : device.calls)
        {
            if (std::sscanf(call.c_str(), "CreateStencilState(%u, %u, %u, %u", &enable, &read, &write, &func) == 4)
                continue;
            int reference = 0;
            // Disabled states and those with another function are dropped. The tests pass 8 to
            // pick the geometry pass's states and 3 to pick the lights'.
            if (std::sscanf(call.c_str(), "SetStencilState(ptr, %d)", &reference) == 1 && enable == 1 && func == function)
                out.push_back({reference, read, func});
        }
        return out;
    }
    // The vertex count of each immediate primitive (the light pass draws only these).
    std::vector<int> ImmediateShapes() const
    {
        std::vector<int> out;
        for (const std::string& call : device.calls)
        {
            // rfind with position 0 is a starts-with test. Each begin opens a new count and each
            // vertex raises the latest one; the check for an empty list keeps back() from being
            // called with no primitive open.
            if (call.rfind("ImmediateBegin(", 0) == 0)
                out.push_back(0);
            else if (call.rfind("ImmediateVertex(", 0) == 0 && !out.empty())
                ++out.back();
        }
        return out;
    }

    // Must stay ahead of `scope`: members are built in this order, and `scope` takes the device's
    // address. On destruction the scope goes before the device.
    RecordingGfxDevice device;
    ScopedGfxDevice scope;
    GraphicsCaps savedCaps;
    RenderLoopPathServices savedPaths;
    RenderManager* manager = nullptr;
    QualitySettings* quality = nullptr;
    LightmapSettings* lightmaps = nullptr;
    ScriptMapper* mapper = nullptr;
    Camera* camera = nullptr;
    Material* prePass = nullptr;
    Material* forwardOnly = nullptr;
    std::vector<Object*> objects;
};

// A light's shape is recognised by its vertex count alone, so these three must stay different from
// one another.
const int kQuadVertices = 4;
const int kCubeVertices = 24;
const int kSphereVertices = 108;
}  // namespace

// No camera render is needed here: the map is built straight from the lights that exist.
TEST_F(PrePassTest, FourExcludedLayersGetStencilBitsAndAFifthNone)
{
    MakeLight(Light::kPoint, Vector3f(0, 0, 5), 1, ~((1u << 2) | (1u << 9)));
    MakeLight(Light::kPoint, Vector3f(0, 0, 5), 1, ~((1u << 7) | (1u << 25) | (1u << 20)));
    MakeLight(Light::kPoint, Vector3f(0, 0, 5), 1, 0);  // a mask of 0 counts for nothing
    LightLayerStencilMap map;
    BuildLightLayerStencilMap(map);
    EXPECT_EQ((1u << 2) | (1u << 7) | (1u << 9) | (1u << 20) | (1u << 25), map.layerMask);
    EXPECT_EQ(4, map.count);
    // Stencil bits go to excluded layers in rising layer number, not in the order of the lights.
    // Layers 2, 7, 9 and 20 get bits 3 to 6; layer 25 is fifth, gets -1, and still appears in
    // layerMask.
    for (int layer = 0; layer < 32; ++layer)
    {
        const int expected = layer == 2 ? 3 : layer == 7 ? 4 : layer == 9 ? 5 : layer == 20 ? 6 : -1;
        EXPECT_EQ(expected, map.stencilBits[layer]) << layer;
    }
}

TEST_F(PrePassTest, GeometryPassMarksCoverageUnlitBeyondShadowsAndLayers)
{
    // Excluding layer 5 is what gives that layer a stencil bit. It is the only excluded layer, so
    // it takes the first one, bit 3.
    MakeLight(Light::kPoint, Vector3f(0, 0, 5), 1, ~(1u << 5));
    MakeDrawn("Near", Vector3f(0, 0, 10), prePass);
    MakeDrawn("Far", Vector3f(0, 0, 60), prePass);
    MakeDrawn("Layered", Vector3f(0, 0, 12), prePass, 5);
    TestRenderer* lightmapped = MakeDrawn("Lightmapped", Vector3f(0, 0, 14), prePass);
    // Index 0 already counts as having a lightmap: the object's reference loses the 2 that the
    // others carry.
    lightmapped->SetLightmapIndexInt(0);
    Render();
    // Lightmap index first, then front to back: lightmapped (1), near (1 + 2), layer 5 (3 + bit 3 = 8),
    // far beyond the shadow distance of 20 (3 + 4).
    EXPECT_EQ((std::vector<StencilUse>{{1, 0xff, 8}, {3, 0xff, 8}, {11, 0xff, 8}, {7, 0xff, 8}}), StencilUses(8));
}

TEST_F(PrePassTest, ProbeLitObjectsAreNotMarkedUnlitAndTheFinalPassAddsTheirProbe)
{
    LightProbes* probes = NewTestObject<LightProbes>();
    objects.push_back(probes);
    probetest::Baked baked = probetest::MakeSingleTetrahedronWithHull(false);
    probetest::FillDistinctCoefficients(baked);
    baked.ApplyTo(*probes);
    lightmaps->SetLightProbesReference(PPtr<LightProbesReference>(probes->GetInstanceID()));
    lightmaps->SetLightmapsMode(LightmapSettings::kSingleLightmapsMode);
    MakeLight(Light::kPoint, Vector3f(0, 0, 5), 1);
    MakeDrawn("Plain", Vector3f(0, 0, 10), prePass);
    TestRenderer* probed = MakeDrawn("Probed", Vector3f(0, 0, 12), prePass);
    int shIndex = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("vorna_SHAr", &shIndex));
    // Reads what the latest draw left in the device, so it speaks for the probed object only
    // because that one, at 12, is drawn after the plain one at 10. The values are copied because
    // the next render overwrites them.
    const auto lastSH = [&] {
        const float* v = device.GetBuiltinParamValues().GetVectorParam(shIndex);
        return std::vector<float>(v, v + 4);
    };
    // Without m_UseLightProbes both are unlit by the data (1 + 2) and the final pass gives ambient only.
    Render();
    // This render is the baseline: the same scene with the probes present but unused by the
    // renderer.
    EXPECT_EQ((std::vector<StencilUse>{{3, 0xff, 8}, {3, 0xff, 8}}), StencilUses(8));
    const std::vector<float> ambientOnly = lastSH();
    // With it the probed object is marked lit (1) and, drawn last, leaves its probe's terms.
    probed->SetUseLightProbes(true);
    Render();
    EXPECT_EQ((std::vector<StencilUse>{{3, 0xff, 8}, {1, 0xff, 8}}), StencilUses(8));
    EXPECT_NE(ambientOnly, lastSH());
    // Dual lightmaps keep the geometry pass's mark (probes count only in single-lightmap mode).
    lightmaps->SetLightmapsMode(LightmapSettings::kDualLightmapsMode);
    Render();
    EXPECT_EQ((std::vector<StencilUse>{{3, 0xff, 8}, {3, 0xff, 8}}), StencilUses(8));
}

// A directional light's soft shadows are collected into the screen and then blurred once (one more
// full-screen quad than with hard shadows), and every temporary texture is given back.
TEST_F(PrePassTest, SoftCollectedShadowsAreBlurred)
{
    SetShadowCapableCaps(gGraphicsCaps);
    gGraphicsCaps.hasNativeShadowMap = false;
    // Registered by name like the lighting shader; one collects the shadows and the other blurs
    // them.
    for (const char* text : {"Shader \"Hidden/Internal-PrePassCollectShadows\" { SubShader { Pass { } } }",
                             "Shader \"Hidden/Shadow-ScreenBlur\" { SubShader { Pass { } } }"})
    {
        Shader* shader = CreateShaderFromText(text, 0);
        objects.push_back(shader);
        mapper->AddShader(shader, shader->GetParsedName().c_str());
    }
    // Besides the two pre-pass passes it needs a ShadowCaster pass, so that the floor and cube can
    // be drawn into the shadow map.
    Material* casting = MakeMaterial(
        "Shader \"Test/PrePassCaster\" { SubShader { Tags { \"RenderType\"=\"Opaque\" } "
        "Pass { Tags { \"LightMode\"=\"PrePassBase\" } } Pass { Tags { \"LightMode\"=\"PrePassFinal\" } } "
        "Pass { Tags { \"LightMode\"=\"ShadowCaster\" } } } }");
    QualitySetting& current = quality->m_QualitySettings[size_t(quality->m_CurrentQuality)];
    current.shadowProjection = 0;
    current.shadowCascades = 1;
    Light* sun = MakeLight(Light::kDirectional, Vector3f(0, 10, 0), 10);
    // A turn of 60 degrees about x, which takes +z to about (0, -0.87, 0.5), down towards the
    // floor.
    sun->GetGameObject().QueryComponent<Transform>()->SetRotation(Quaternionf(0.5f, 0.0f, 0.0f, 0.8660254f));
    ShadowSettings settings = sun->GetShadowSettings();
    settings.m_Softness = 2.0f;
    sun->SetShadowSettings(settings);
    MakeDrawn("Floor", Vector3f(0, -1, 10), casting);
    MakeDrawn("Cube", Vector3f(0, 0, 10), casting);
    // Sets the same shadow value in the quality level and on the light, renders, and counts the
    // immediate primitives. The tests below use 0 for none, 1 for hard and 2 for soft. Nothing
    // else changes between calls, so a difference in the count comes from the shadows.
    const auto quads = [&](int shadows) {
        current.shadows = shadows;
        sun->SetShadows(shadows);
        Render();
        return device.CallsNamed("ImmediateBegin").size();
    };
    const size_t hard = quads(1);
    // Checked after the hard and the soft render alike, since the blur takes a path of its own
    // through the temporary textures.
    EXPECT_EQ(0, GetRenderBufferManager().GetTakenCount());
    const size_t soft = quads(2);
    EXPECT_EQ(hard + 1, soft) << "one blur pass over the collected shadows";
    EXPECT_EQ(0, GetRenderBufferManager().GetTakenCount());
    EXPECT_GT(hard, quads(0)) << "without shadows nothing is collected";
}

TEST_F(PrePassTest, EachLightsStencilPassesFollowItsLightmappingMode)
{
    struct Case
    {
        bool actuallyLightmapped;
        int mode;
        bool dual;
        UInt32 cullingMask;
        std::vector<StencilUse> expected;
    };
    // The masks select among the bits the geometry pass wrote: 1 for covered, 2 for no lightmap, 4
    // for beyond the shadow distance, 8 for the excluded layer. Reference 3 with mask 0x03 asks
    // for covered pixels without a lightmap. The dual case adds reference 1 with mask 0x07, for
    // lightmapped pixels within the shadow distance. Mask 0x09 with reference 1 wants the layer
    // bit clear.
    const Case cases[] = {
        {false, 1, false, ~0u, {{1, 0x01, 3}}},
        {true, 1, false, ~0u, {{3, 0x03, 3}}},
        {true, 1, true, ~0u, {{3, 0x03, 3}, {1, 0x07, 3}}},
        {false, 0, false, ~(1u << 5), {{1, 0x09, 3}}},
    };
    MakeDrawn("Object", Vector3f(0, 0, 4), prePass);
    for (const Case& c : cases)
    {
        lightmaps->SetLightmapsMode(c.dual ? LightmapSettings::kDualLightmapsMode : LightmapSettings::kSingleLightmapsMode);
        Light* light = MakeLight(Light::kPoint, Vector3f(0, 0, 4), 3, c.cullingMask);
        light->SetLightmappingForBake(c.actuallyLightmapped, c.mode);
        Render();
        EXPECT_EQ(c.expected, StencilUses(3)) << c.mode << " " << c.dual;
        // Each case makes a light of its own; unless the earlier one is switched off, its passes
        // would join the next case's list.
        light->SetEnabled(false);
    }
}

TEST_F(PrePassTest, LightsFarFromTheCameraAreVolumesAndTheMainLightComesLast)
{
    MakeDrawn("Object", Vector3f(0, 0, 30), prePass);
    Light* sun = MakeLight(Light::kDirectional, Vector3f(0, 0, 0), 10);
    sun->GetGameObject().QueryComponent<Transform>()->SetLocalRotation(Quaternionf(0.3826834f, 0, 0, 0.9238795f));
    // The expected order below depends on this light being chosen as the main one, so that is
    // settled first.
    ASSERT_EQ(sun, GetLightManager().GetMainLight());
    MakeLight(Light::kPoint, Vector3f(0, 0, 30), 2);   // far: a sphere
    MakeLight(Light::kSpot, Vector3f(0, 0, 30), 2);    // far: a cube
    MakeLight(Light::kPoint, Vector3f(0, 0, 1), 4);    // holds the camera: a rectangle
    Render();
    // The sun was made first, yet its rectangle is the final 4; the 4 before it belongs to the
    // near point light, whose range of 4 reaches past the camera one unit away.
    EXPECT_EQ((std::vector<int>{kSphereVertices, kCubeVertices, kQuadVertices, kQuadVertices}), ImmediateShapes());
}

TEST_F(PrePassTest, WithoutVisibleLightsTheLightBufferIsASixteenSquareOfNoLight)
{
    MakeDrawn("Object", Vector3f(0, 0, 10), prePass);
    // Both settings are tried because the value that means no light differs between them.
    for (bool hdr : {false, true})
    {
        // A fresh pool, so that the buffer is made (and its surface recorded) in this render.
        RenderTexture::SetActive(nullptr);
        CleanupRenderBufferManager();
        InitializeRenderBufferManager();
        camera->SetHDR(hdr);
        Render();
        // The buffer published for the final pass is the 16 x 16 texture made for it.
        const Prismel::TexEnv* published =
            Prismel::GetGlobalProperties()->FindTexEnv(FastPropertyName("_LightBuffer").index);
        ASSERT_NE(nullptr, published);
        // The texture's ID ties the recorded surface to the published buffer, so another 16 x 16
        // surface would not satisfy the check. The closing comma keeps 16 from matching a longer
        // number.
        const std::string surface = "CreateRenderColorSurface(" + std::to_string(published->GetTextureID()) + ", 16, 16,";
        bool found = false;
        for (const std::string& call : device.calls)
            found |= call.rfind(surface, 0) == 0;
        EXPECT_TRUE(found) << hdr;
        // No light is all zeros with HDR and all ones without it, so a buffer cleared to the other
        // value would light the scene wrongly.
        const char* clear = hdr ? "Clear(1, [0 0 0 0]" : "Clear(1, [1 1 1 1]";
        bool cleared = false;
        for (const std::string& call : device.calls)
            cleared |= call.rfind(clear, 0) == 0;
        EXPECT_TRUE(cleared) << hdr;
    }
}

TEST_F(PrePassTest, ObjectsWithoutAPrePassSubShaderAreHandedBackToTheForwardLoop)
{
    MakeDrawn("Deferred", Vector3f(0, 0, 10), prePass);
    MakeDrawn("Forward", Vector3f(0, 0, 12), forwardOnly);
    MakeDrawn("Forward2", Vector3f(0, 0, 14), forwardOnly);
    // The fixture does not empty this log itself, so draws from earlier would be counted too.
    RenderLog().clear();
    Render();
    EXPECT_EQ((std::vector<std::string>{"forward:prepass", "forward:prepass"}), ForwardLog());
    // The pre-pass object is drawn twice (geometry and final pass), the others not by the pre-pass.
    int deferred = 0, forward = 0;
    for (const std::string& line : RenderLog())
    {
        deferred += line == "Draw:Deferred:0";
        // The prefix matches both "Forward" and "Forward2".
        forward += line.rfind("Draw:Forward", 0) == 0;
    }
    EXPECT_EQ(2, deferred);
    EXPECT_EQ(0, forward);
}

// The depth texture the lights read ("_CameraDepthTexture") is always one whose depth was drawn: on
// desktop OpenGL the depth buffer copied into a texture of its own; on an ES device whose depth
// surfaces cannot be sampled a separate depth pass draws the pre-pass objects a third time into a
// depth texture; where the target's own depth surface is a texture, that one.
TEST_F(PrePassTest, TheLightsReadADepthTextureThatWasDrawn)
{
    // `draws` is 2 for the geometry and final passes, and 3 where a separate depth pass comes on
    // top.
    struct Case
    {
        GfxDeviceKind kind;
        bool sampleableDepth;
        int draws;  // of the pre-pass object
    };
    const Case cases[] = {
        {kGfxDeviceKindOpenGL, true, 2},
        {kGfxDeviceKindGLES20, false, 3},
        {kGfxDeviceKindGLES20, true, 2},
    };
    MakeDrawn("Object", Vector3f(0, 0, 10), prePass);
    MakeLight(Light::kPoint, Vector3f(0, 0, 9), 3.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(int(c.kind)) + (c.sampleableDepth ? " sampleable" : " renderbuffer depth"));
        // The device kind is fixed at construction, so each case gets its own device, installed in
        // place of the fixture's until the end of the iteration.
        RecordingGfxDevice kindDevice(c.kind);
        ScopedGfxDevice kindScope(&kindDevice);
        gGraphicsCaps.hasSampleableDepthSurface = c.sampleableDepth;
        RenderTexture::SetActive(nullptr);
        // The pool is rebuilt under the new device, so that the textures of this case are created,
        // and recorded, there.
        CleanupRenderBufferManager();
        InitializeRenderBufferManager();
        RenderLog().clear();
        // Render() is not used here because it clears the calls of the fixture's device, not of
        // this one.
        camera->Cull();
        camera->Render(Camera::kRenderFlagSetRenderTarget);
        RenderTexture::SetActive(nullptr);

        int draws = 0;
        for (const std::string& line : RenderLog())
            draws += line == "Draw:Object:0";
        EXPECT_EQ(c.draws, draws);
        const Prismel::TexEnv* published =
            Prismel::GetGlobalProperties()->FindTexEnv(FastPropertyName("_CameraDepthTexture").index);
        ASSERT_NE(nullptr, published);
        ASSERT_NE(0u, unsigned(published->GetTextureID()));
        // Looks for a depth surface made for exactly this texture; the comma after the ID stops 7
        // from matching 71.
        const std::string surface = "CreateRenderDepthSurface(" + std::to_string(unsigned(published->GetTextureID())) + ",";
        bool drawnDepth = false;
        for (const std::string& call : kindDevice.calls)
            drawnDepth |= call.rfind(surface, 0) == 0;
        EXPECT_TRUE(drawnDepth) << "the published texture is no depth surface's";
    }
}

// With the job scheduler the light culling runs as a job while the geometry pass draws; the lights
// drawn, their stencil passes and shapes are those of the culling done at once.
TEST_F(PrePassTest, LightCullingAsAJobGivesTheSameLightPass)
{
    MakeDrawn("Object", Vector3f(0, 0, 10), prePass);
    // The culling flag is written only inside the replaced forward loop, so this object gives that
    // loop an entry to handle.
    MakeDrawn("Forward", Vector3f(0, 0, 12), forwardOnly);
    // Twelve lights, every third a spot, on a 4 by 3 grid that recedes from z = 8 to 19 with
    // ranges from 1 to 3. For i = 5 this is a point light at (-0.5, 0, 13) with range 1.
    for (int i = 0; i < 12; ++i)
        MakeLight(i % 3 == 0 ? Light::kSpot : Light::kPoint, Vector3f(float(i % 4) - 1.5f, float(i / 4) - 1.0f, 8.0f + float(i)),
                  1.0f + 0.5f * float(i % 5));
    Render();
    const std::vector<StencilUse> immediateStencil = StencilUses(3);
    const std::vector<int> immediateShapes = ImmediateShapes();
    // Two empty lists would compare equal below and prove nothing.
    ASSERT_FALSE(immediateShapes.empty());

    // A scheduler that already exists is used and left running; only one created here is destroyed
    // again.
    const bool ownScheduler = GetJobScheduler() == nullptr;
    if (ownScheduler)
        CreateJobScheduler();
    // The first render wrote this flag as well, so it is reset before the second.
    s_CullingWasJob = false;
    Render();
    const bool wasJob = s_CullingWasJob;
    const std::vector<StencilUse> jobStencil = StencilUses(3);
    const std::vector<int> jobShapes = ImmediateShapes();
    if (ownScheduler)
        DestroyJobScheduler();
    EXPECT_TRUE(wasJob || GetJobScheduler() == nullptr);
    EXPECT_EQ(immediateStencil, jobStencil);
    EXPECT_EQ(immediateShapes, jobShapes);
}
}  // namespace PrePassRenderLoopTests

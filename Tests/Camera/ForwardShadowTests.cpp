// The forward loop's shadows on the recording device: the main shadow light and its receivers, the
// shadow map, the collected screen-space shadows and the receivers' base passes with their shadow
// keywords; no shadows without casters, in the transparent stage or when the device cannot; the
// soft-shadow blur; the additional lights' receivers.
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include "External/prismel/Library/ShaderParser.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/CameraRenderServices.h"
#include "Runtime/Camera/ForwardRenderLoop.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderTextureServices.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Tests/Camera/ShadowTestSupport.h"

namespace
{
// Base, caster and collector passes; the second shader has no collector.
const char kReceiverShader[] =
    "Shader \"Test/Receiver\" { SubShader { Tags { \"RenderType\"=\"Opaque\" }"
    " Pass { Tags { \"LightMode\"=\"ForwardBase\" } }"
    " Pass { Tags { \"LightMode\"=\"ShadowCaster\" } }"
    " Pass { Tags { \"LightMode\"=\"ShadowCollector\" } } } }";
const char kNoCollectorShader[] =
    "Shader \"Test/NoCollector\" { SubShader { Tags { \"RenderType\"=\"Opaque\" }"
    " Pass { Tags { \"LightMode\"=\"ForwardBase\" } }"
    " Pass { Tags { \"LightMode\"=\"ShadowCaster\" } } } }";
const char kBlurShader[] = "Shader \"Hidden/Shadow-ScreenBlur\" { SubShader { Pass { } } }";

bool KeywordOn(const char* name)
{
    return GetGlobalShaderKeywordSet().IsEnabled(ShaderKeywords::GetKeywordIndex(name));
}

// What the forward loop had prepared when an object last drew.
struct LoopSnapshot
{
    const Light* mainShadowLight = nullptr;
    size_t collectors = 0;
    MinMaxBounds receiverBounds;
    std::vector<int> shadowDrawCategories;  // the GPU time category of each map or collection draw
};
LoopSnapshot& Snapshot()
{
    static LoopSnapshot snapshot;
    return snapshot;
}

// Logs "Draw:<name>:SHADOWS_DEPTH" while it draws into the map or the collection (the keyword the
// loop sets for both), else "Draw:<name>:BASE", and takes a snapshot of its camera's forward loop.
class KeywordRenderer : public TestRenderer
{
public:
    KeywordRenderer(MemLabelId label, ObjectCreationMode mode) : TestRenderer(label, mode) {}
    Camera* camera = nullptr;
    void Render(int, const ShaderChannelBindings&) override
    {
        if (camera != nullptr && camera->GetRenderLoop().forwardLoop != nullptr)
        {
            const ForwardRenderLoop& loop = *camera->GetRenderLoop().forwardLoop;
            Snapshot().mainShadowLight = loop.GetMainShadowLight();
            Snapshot().collectors = loop.GetCollectorIndices().size();
            Snapshot().receiverBounds = loop.GetMainReceiverBounds();
        }
        const bool shadowDraw = KeywordOn("SHADOWS_DEPTH");
        if (shadowDraw)
            Snapshot().shadowDrawCategories.push_back(GetProfilerGPUTimeCategory());
        RenderLog().push_back(std::string("Draw:") + GetName() + (shadowDraw ? ":SHADOWS_DEPTH" : ":BASE"));
    }
};

Vector4f BuiltinVector(GfxDevice& device, const char* name)
{
    int index = -1;
    EXPECT_TRUE(FindBuiltinVectorParam(name, &index)) << name;
    if (index < 0)
        return Vector4f(0, 0, 0, 0);
    const float* v = device.GetBuiltinParamValues().GetVectorParam(index);
    return Vector4f(v[0], v[1], v[2], v[3]);
}
}  // namespace

class ForwardShadowTest : public ShadowSceneTest
{
protected:
    ForwardShadowTest()
    {
        savedCaps = gGraphicsCaps;
        GraphicsCaps& caps = gGraphicsCaps;
        SetShadowCapableCaps(caps);
        caps.hasNativeShadowMap = false;
        caps.disableSoftShadows = false;
        caps.vendorID = caps.rendererID = 0;  // an unknown fill rate
        InitializeRenderBufferManager();
        savedTextureServices = GetRenderTextureServices();
        InstallCameraRenderTextureServices();
        Current().shadows = 1;
        Current().shadowProjection = 0;
        Current().shadowCascades = 1;
        Current().pixelLightCount = 4;
        GetRenderLoopPathServices().forward = &DoForwardRenderLoop;
        InstallMeshRendererBatcherServices();
        InstallLightCulling();
        manager = NewTestObject<RenderManager>();
        SetManagerPtrInContext(ManagerContext::kRenderManager, manager);
        manager->SetWindowRect(Rectf(0, 0, 64, 64));
        manager->SetCurrentCamera(camera);
        // Prismel's own sheet first, so that it is what comes back afterwards.
        Prismel::InitPrismel();
        globalsBefore = Prismel::GetGlobalProperties();
        Prismel::SetGlobalProperties(&globals);
        receiver = MakeMaterial(kReceiverShader);
    }
    ~ForwardShadowTest() override
    {
        for (Vorna::GameObject* go : made)
            DestroyHierarchy(go);
        made.clear();
        UpdateAllRenderers();
        for (Object* o : objects)
            DestroySingleObject(o);
        SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
        GetRenderLoopPathServices() = RenderLoopPathServices();
        SetRendererBatcherServices(RendererBatcherServices());
        SetManagerPtrInContext(ManagerContext::kRenderManager, nullptr);
        DestroySingleObject(manager);
        Prismel::SetGlobalProperties(globalsBefore);
        CleanupRenderBufferManager();
        GetRenderTextureServices() = savedTextureServices;
        gGraphicsCaps = savedCaps;
    }
    Material* MakeMaterial(const char* text, int queue = 2000)
    {
        Material* material = Material::CreateMaterialFromShaderText(text, 0);
        objects.push_back(material);
        objects.push_back(material->GetShader());
        material->SetRenderQueue(queue);
        return material;
    }
    KeywordRenderer* MakeObject(const char* name, const Vector3f& at, Material* material, bool casts = true,
                                bool receives = true)
    {
        Vorna::GameObject* go = MakeGameObject(name);
        made.push_back(go);
        go->QueryComponent<Transform>()->SetPosition(at);
        KeywordRenderer* renderer = NewTestObject<KeywordRenderer>();
        go->AddComponentInternal(renderer);
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Material>(material), 0);
        renderer->SetCastShadows(casts);
        renderer->SetReceiveShadows(receives);
        renderer->camera = camera;
        UpdateAllRenderers();
        return renderer;
    }
    Light* MakeLight(int type, const Vector3f& at, const Vector3f& euler, int shadows)
    {
        Vorna::GameObject* go = MakeGameObject("Light");
        made.push_back(go);
        go->QueryComponent<Transform>()->SetPosition(at);
        go->QueryComponent<Transform>()->SetRotation(EulerToQuaternion(euler));
        Light* light = NewTestObject<Light>();
        light->Reset();
        light->SetType(type);
        light->SetShadows(shadows);
        light->SetRange(30.0f);
        go->AddComponentInternal(light);
        light->SetEnabled(true);
        return light;
    }
    Light* MakeSun(int shadows) { return MakeLight(Light::kDirectional, Vector3f(0, 10, 0), Vector3f(1.2f, 0.3f, 0), shadows); }
    void Render()
    {
        Snapshot() = LoopSnapshot();
        camera->Cull();
        RenderLog().clear();
        device.ClearCalls();
        DoRenderLoop(camera->GetRenderLoop(), 1, camera->GetVisibleRenderers(), false, nullptr, EngineString());
    }
    ForwardRenderLoop& Loop() { return *camera->GetRenderLoop().forwardLoop; }
    // The clears, by colour: the shadow map's (1, 1, 1, 1) and the collected texture's (1, 1, 1, 0).
    int Clears(const char* color) const
    {
        int count = 0;
        for (const std::string& call : device.CallsNamed("Clear"))
            count += call.find(color) != std::string::npos;
        return count;
    }
    int Count(const std::string& line) const { return int(std::count(RenderLog().begin(), RenderLog().end(), line)); }

    GraphicsCaps savedCaps;
    RenderTextureServices savedTextureServices;
    RenderManager* manager = nullptr;
    Prismel::PropertyValueSheet globals;
    Prismel::PropertyValueSheet* globalsBefore = nullptr;
    Material* receiver = nullptr;
    std::vector<Object*> objects;
};

// The opaque call finds the main shadow light (the first receiver's shadowed main light) and the
// bounds of the receivers it lights, renders its map with every caster, collects the screen-space
// shadows of every object in shadow range with a collector pass, and draws the receivers' base
// passes with the screen shadows; then the keywords are reset and the textures given back.
TEST_F(ForwardShadowTest, MainShadowLightMapCollectionAndReceivers)
{
    Light* sun = MakeSun(1);
    ShadowSettings settings = sun->GetShadowSettings();
    settings.m_Strength = 0.75f;
    sun->SetShadowSettings(settings);
    MakeLight(Light::kDirectional, Vector3f(0, 10, 0), Vector3f(0.5f, 0, 0), 0)->SetIntensity(0.1f);
    MakeObject("Floor", Vector3f(0, -1, 10), receiver);
    MakeObject("Cube", Vector3f(1, 0, 12), receiver);
    MakeObject("Proud", Vector3f(-3, 0, 12), receiver, true, false);
    MakeObject("Plain", Vector3f(3, 2, 20), MakeMaterial(kNoCollectorShader));
    // Beyond the shadow distance of 40: neither collected nor a receiver, nor (behind the far plane
    // that faces the light) a caster.
    MakeObject("Far", Vector3f(0, 0, 80), receiver);
    Render();

    EXPECT_EQ(sun, Snapshot().mainShadowLight);
    EXPECT_EQ(4u, Snapshot().collectors);
    EXPECT_EQ(Vector3f(-0.5f, -1.5f, 9.5f), Snapshot().receiverBounds.GetMin()) << "not the one that does not receive";
    EXPECT_EQ(Vector3f(3.5f, 2.5f, 20.5f), Snapshot().receiverBounds.GetMax());
    EXPECT_EQ(nullptr, Loop().GetMainShadowLight()) << "the transparent call prepares no shadows";

    // One map clear and one collection clear; casters drawn once into the map and collectors once
    // into the collection, both under SHADOWS_DEPTH; then every base pass.
    EXPECT_EQ(1, Clears("[1 1 1 1]"));
    EXPECT_EQ(1, Clears("[1 1 1 0]"));
    const std::pair<const char*, int> counts[] = {
        {"Draw:Floor:SHADOWS_DEPTH", 2}, {"Draw:Floor:BASE", 1}, {"Draw:Cube:SHADOWS_DEPTH", 2},
        {"Draw:Cube:BASE", 1},           {"Draw:Proud:SHADOWS_DEPTH", 2}, {"Draw:Proud:BASE", 1},
        {"Draw:Plain:SHADOWS_DEPTH", 1}, {"Draw:Plain:BASE", 1},          {"Draw:Far:BASE", 1},
    };
    int total = 0;
    for (const auto& c : counts)
    {
        EXPECT_EQ(c.second, Count(c.first)) << c.first;
        total += c.second;
    }
    EXPECT_EQ(size_t(total), RenderLog().size());
    EXPECT_TRUE(KeywordOn("SHADOWS_OFF"));
    EXPECT_FALSE(KeywordOn("SHADOWS_SCREEN"));
    EXPECT_FALSE(KeywordOn("SHADOWS_DEPTH"));
    // Map and collection draws count as shadows (3); the category is restored afterwards.
    EXPECT_EQ(std::vector<int>(7, 3), Snapshot().shadowDrawCategories);
    EXPECT_EQ(0, GetProfilerGPUTimeCategory());

    // The last receiver set-up is a base pass's: the collected 64 x 64 texture and the strength.
    EXPECT_FLOAT_EQ(-0.5f / 64.0f, BuiltinVector(device, "_ShadowOffsets0").x);
    EXPECT_FLOAT_EQ(0.25f, BuiltinVector(device, "_LightShadowData").x);
    EXPECT_EQ(0, GetRenderBufferManager().GetTakenCount()) << "the map and the collected texture went back";

}

// Without a main shadow light or its map (no caster casts; no object receives; a device without
// shadows; the quality level's shadows off) nothing is drawn or cleared for shadows.
TEST_F(ForwardShadowTest, NoMapMeansNoShadowsForTheCall)
{
    MakeSun(1);
    KeywordRenderer* floor = MakeObject("Floor", Vector3f(0, -1, 10), receiver, false, true);
    struct Case
    {
        const char* what;
        bool casts, receives, caps;
        int quality;
    };
    const Case cases[] = {{"no caster", false, true, true, 1},
                          {"no receiver", true, false, true, 1},
                          {"a device without shadows", true, true, false, 1},
                          {"shadows off in the quality level", true, true, true, 0}};
    for (const Case& c : cases)
    {
        floor->SetCastShadows(c.casts);
        floor->SetReceiveShadows(c.receives);
        gGraphicsCaps.hasRenderToTexture = c.caps;
        Current().shadows = c.quality;
        Render();
        EXPECT_EQ(nullptr, Snapshot().mainShadowLight) << c.what;
        EXPECT_EQ(0, Clears("[1 1 1 1]")) << c.what;
        EXPECT_EQ(0, Clears("[1 1 1 0]")) << c.what;
        EXPECT_EQ(std::vector<std::string>{"Draw:Floor:BASE"}, RenderLog()) << c.what;
        EXPECT_EQ(0, GetRenderBufferManager().GetTakenCount()) << c.what;
    }
}

// Soft shadows blur the collected texture with the blur shader of the script mapper (the rotated one
// missing, the plain one at the full softness): eight offsets of the light's softness in texels of
// the 64 x 64 texture, one full-screen quad; hard shadows are not blurred.
TEST_F(ForwardShadowTest, SoftShadowsBlurTheCollectedTexture)
{
    ScriptMapper* mapper = NewTestObject<ScriptMapper>();
    objects.push_back(mapper);
    SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
    Material* blurSource = MakeMaterial(kBlurShader);
    mapper->AddShader(blurSource->GetShader(), "Hidden/Shadow-ScreenBlur");
    Light* sun = MakeSun(2);
    ShadowSettings settings = sun->GetShadowSettings();
    settings.m_Softness = 2.0f;
    sun->SetShadowSettings(settings);
    MakeObject("Floor", Vector3f(0, -1, 10), receiver);
    MakeObject("Cube", Vector3f(0, 0, 10), receiver);
    Current().shadows = 2;
    Render();
    EXPECT_EQ(1u, device.CallsNamed("ImmediateBegin").size());
    EXPECT_EQ(4u, device.CallsNamed("ImmediateVertex").size());
    EXPECT_EQ(0, GetRenderBufferManager().GetTakenCount());

    Current().shadows = 1;
    Render();
    EXPECT_TRUE(device.CallsNamed("ImmediateBegin").empty()) << "hard shadows are not blurred";
    sun->SetShadows(2);
    Current().shadows = 2;
    gGraphicsCaps.disableSoftShadows = true;
    Render();
    EXPECT_TRUE(device.CallsNamed("ImmediateBegin").empty()) << "the device disallows soft shadows";
}

// An additional light's receivers: one entry per shadowed light with the union of their bounds; a
// light without shadows gets none; a point or spot light whose view depth less its range lies
// beyond the shadow distance is skipped, a directional one never.
TEST_F(ForwardShadowTest, AdditionalLightReceivers)
{
    Light* near = MakeLight(Light::kPoint, Vector3f(0, 0, 50), Vector3f(0, 0, 0), 1);  // 50 - 30 = 20 < 40
    Light* far = MakeLight(Light::kSpot, Vector3f(0, 0, 75), Vector3f(0, 0, 0), 1);    // 75 - 30 = 45 > 40
    Light* unshadowed = MakeLight(Light::kPoint, Vector3f(0, 0, 5), Vector3f(0, 0, 0), 0);
    Light* sun = MakeLight(Light::kDirectional, Vector3f(0, 0, 500), Vector3f(0, 0, 0), 2);
    // A block with these four as additional per-pixel lights.
    std::vector<UInt8> bytes(sizeof(ForwardLightsBlock) + 4 * sizeof(Light*), 0);
    ForwardLightsBlock& block = *reinterpret_cast<ForwardLightsBlock*>(bytes.data());
    block.addLightCount = 4;
    const Light* lights[4] = {near, far, unshadowed, sun};
    std::memcpy(bytes.data() + sizeof(ForwardLightsBlock), lights, sizeof(lights));

    Render();
    ForwardRenderLoop& forward = Loop();
    Matrix4x4f worldToCamera = camera->GetWorldToCameraMatrix();
    forward.AddShadowReceiverToLights(AABB(Vector3f(0, 0, 10), Vector3f(1, 1, 1)), block, worldToCamera, 40.0f);
    forward.AddShadowReceiverToLights(AABB(Vector3f(4, 0, 20), Vector3f(1, 2, 1)), block, worldToCamera, 40.0f);
    const dynamic_array<ForwardShadowedLight>& shadowed = forward.GetShadowedLights();
    ASSERT_EQ(2u, shadowed.size());
    EXPECT_EQ(near, shadowed[0].light);
    EXPECT_EQ(sun, shadowed[1].light);
    for (const ForwardShadowedLight& s : shadowed)
    {
        EXPECT_EQ(Vector3f(-1, -2, 9), s.receiverMin);
        EXPECT_EQ(Vector3f(5, 2, 21), s.receiverMax);
        EXPECT_EQ(nullptr, s.shadowMap);
    }
}

// Halos against the recording device's dynamic buffer: handles, the strip of each halo, the fade
// between one and two radii, the masks that leave halos out, the 3120-halo limit, the Halo
// component's entry and the halo material that only an awoken Halo makes.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Camera/CameraTestSupport.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/RecordingVBO.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"

namespace
{
struct HaloVertex
{
    Vector3f position;
    UInt8 color[4];
    float uv[2];
};

class HaloTest : public CameraTest
{
protected:
    HaloTest()
    {
        device.dynamicVBOOverride = &dynamicVBO;
        halos = NewTestObject<HaloManager>();
        SetManagerPtrInContext(ManagerContext::kHaloManager, halos);
        camera = MakeCamera();
        manager->SetCurrentCamera(camera);
    }
    ~HaloTest() override
    {
        CleanupHaloMaterial();
        for (Vorna::GameObject* go : own)
            DestroyHierarchy(go);
        SetManagerPtrInContext(ManagerContext::kHaloManager, nullptr);
        DestroySingleObject(halos);
        if (shader != nullptr)
            DestroySingleObject(shader);
    }
    // The built-in halo shader in memory under its resource's instance ID, so that an awoken Halo
    // finds it.
    void ProvideHaloShader()
    {
        BuiltinResourceManager& builtins = GetBuiltinResourceManager();
        builtins.InitializeResources();
        int id = 0;
        for (const BuiltinResourceManager::Resource& r : builtins.GetResources())
            if (std::string(r.name) == "Internal-Halo.shader")
                id = r.instanceID;
        ASSERT_NE(0, id);
        if (Object::IDToPointer(id) == nullptr)
        {
            shader = static_cast<Shader*>(Object::Produce(ClassID(Shader), id));
            ASSERT_NE(nullptr, shader);
            shader->SetScript(EngineString("Shader \"Hidden/Internal-Halo\" { SubShader { Pass { ZWrite Off } } }"));
        }
    }
    // A Halo on an active game object at the position, enabled and awoken.
    Halo* MakeHalo(const Vector3f& position, int layer = 0)
    {
        Vorna::GameObject* go = MakeGameObject("Halo");
        own.push_back(go);
        go->SetLayer(layer);
        go->QueryComponent<Transform>()->SetPosition(position);
        Halo* halo = NewTestObject<Halo>();
        halo->Reset();
        go->AddComponentInternal(halo);
        halo->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        halo->SetEnabled(true);
        return halo;
    }
    std::vector<HaloVertex> Strip() const
    {
        std::vector<HaloVertex> v(dynamicVBO.vertices.size() / sizeof(HaloVertex));
        std::memcpy(v.data(), dynamicVBO.vertices.data(), v.size() * sizeof(HaloVertex));
        return v;
    }
    // A halo entry of the manager straight in front of the camera at depth d.
    int AddAt(float depth, float radius, PackedColor32 color = PackedColor32(255, 200, 100, 255), UInt32 layers = 1,
              float x = 0.0f, float y = 0.0f)
    {
        const int handle = halos->AddHalo();
        halos->UpdateHalo(handle, Vector3f(x, y, depth), color, radius, layers);
        return handle;
    }
    // The halo material made by an awoken Halo, whose own entry then leaves (it is disabled).
    void MakeHaloMaterial()
    {
        ProvideHaloShader();
        MakeHalo(Vector3f(0, 0, 100))->SetEnabled(false);
        ASSERT_NE(nullptr, GetHaloMaterial());
        ASSERT_TRUE(halos->GetEntries().empty());
    }
    int DrawCount() const
    {
        int n = 0;
        for (const std::string& call : dynamicVBO.calls)
            n += call == "DrawChunk()";
        return n;
    }

    RecordingGfxDevice device;
    ScopedGfxDevice scope{ &device };
    RecordingDynamicVBO dynamicVBO{ &device };
    HaloManager* halos = nullptr;
    Camera* camera = nullptr;
    Shader* shader = nullptr;
    std::vector<Vorna::GameObject*> own;
};

TEST_F(HaloTest, HandlesStartAtOneAndFollowTheLastEntry)
{
    EXPECT_EQ(1, halos->AddHalo());
    EXPECT_EQ(2, halos->AddHalo());
    EXPECT_EQ(3, halos->AddHalo());
    // The last one deleted: its number comes back.
    halos->DeleteHalo(3);
    EXPECT_EQ(3, halos->AddHalo());
    // A middle one deleted: the next one follows the last.
    halos->DeleteHalo(2);
    EXPECT_EQ(4, halos->AddHalo());
    std::vector<int> handles;
    for (const HaloEntry& e : halos->GetEntries())
        handles.push_back(e.handle);
    EXPECT_EQ((std::vector<int>{1, 3, 4}), handles);
    // Unknown handles change nothing.
    halos->UpdateHalo(9, Vector3f(1, 2, 3), PackedColor32(1, 2, 3, 4), 7.0f, 2);
    halos->DeleteHalo(9);
    EXPECT_EQ(3u, halos->GetEntries().size());
    const HaloEntry& fresh = halos->GetEntries().back();
    EXPECT_EQ(PackedColor32(0, 0, 0, 255), fresh.color);
    EXPECT_EQ(1.0f, fresh.size);
    EXPECT_EQ(1u, fresh.layerMask);
}

TEST_F(HaloTest, EachHaloIsAFanOfTwentyOneStripVerticesInCameraSpace)
{
    MakeHaloMaterial();
    AddAt(10.0f, 2.0f, PackedColor32(255, 200, 100, 255), 1, 1.0f, -0.5f);
    halos->RenderHalos(false);
    ASSERT_EQ((std::vector<std::string>{"GetChunk(13, 21, 0, 1)", "ReleaseChunk(21, 0)", "DrawChunk()"}), dynamicVBO.calls);
    const std::vector<HaloVertex> v = Strip();
    ASSERT_EQ(21u, v.size());
    // The camera looks down +z from the origin: camera space is (x, y, -z). The order is Z, Z, R0,
    // Z, R1, ..., Z, R8, Z, Z.
    const float ring[9][4] = {{-1, 0, 0, 0.5f}, {-1, -1, 0, 0}, {0, -1, 0.5f, 0}, {1, -1, 1, 0}, {1, 0, 1, 0.5f},
                              {1, 1, 1, 1},     {0, 1, 0.5f, 1}, {-1, 1, 0, 1},  {-1, 0, 0, 0.5f}};
    for (int i = 0; i < 21; ++i)
    {
        const bool centre = i % 2 == 1 || i == 0 || i == 20;
        const int k = (i - 2) / 2;
        const float x = centre ? 1.0f : 1.0f + ring[k][0] * 2.0f;
        const float y = centre ? -0.5f : -0.5f + ring[k][1] * 2.0f;
        const float z = centre ? -10.0f + 0.333f * 2.0f : -10.0f;
        EXPECT_NEAR(x, v[i].position.x, 1e-4f) << i;
        EXPECT_NEAR(y, v[i].position.y, 1e-4f) << i;
        EXPECT_NEAR(z, v[i].position.z, 1e-4f) << i;
        EXPECT_EQ(centre ? 0.5f : ring[k][2], v[i].uv[0]) << i;
        EXPECT_EQ(centre ? 0.5f : ring[k][3], v[i].uv[1]) << i;
        EXPECT_EQ(255, v[i].color[0]);
        EXPECT_EQ(100, v[i].color[2]);
    }
    // Camera-space vertices: both matrices identity during the draw, the caller's back afterwards.
    const Matrix4x4f identity;
    EXPECT_EQ(std::vector<float>(identity.GetPtr(), identity.GetPtr() + 16), dynamicVBO.worldAtDraw);
}

TEST_F(HaloTest, HalosFadeInBetweenOneAndTwoRadiiInFront)
{
    MakeHaloMaterial();
    // Depth in radii in front of the camera, and the byte 255 and 200 become.
    const struct { float radii; bool drawn; int c255; int c200; } cases[] = {
        { 3.0f, true, 255, 200 }, { 2.0f, true, 255, 200 }, { 1.5f, true, (255 * 129) >> 8, (200 * 129) >> 8 },
        { 1.0f, true, 0, 0 },     { 0.9f, false, 0, 0 },    { -2.0f, false, 0, 0 },
    };
    for (const auto& c : cases)
    {
        dynamicVBO.calls.clear();
        const int handle = AddAt(c.radii * 4.0f, 4.0f, PackedColor32(255, 200, 255, 200));
        halos->RenderHalos(false);
        if (!c.drawn)
        {
            EXPECT_EQ("ReleaseChunk(0, 0)", dynamicVBO.calls.at(1)) << c.radii;
            EXPECT_EQ(0, DrawCount()) << c.radii;
        }
        else
        {
            ASSERT_EQ("ReleaseChunk(21, 0)", dynamicVBO.calls.at(1)) << c.radii;
            const std::vector<HaloVertex> v = Strip();
            EXPECT_EQ(c.c255, v[0].color[0]) << c.radii;
            EXPECT_EQ(c.c200, v[0].color[1]) << c.radii;
            EXPECT_EQ(c.c200, v[0].color[3]) << c.radii;
        }
        halos->DeleteHalo(handle);
    }
    // A negative size (from a file) would pass the depth test behind the camera: never drawn.
    dynamicVBO.calls.clear();
    AddAt(-10.0f, -3.0f);
    halos->RenderHalos(false);
    EXPECT_EQ(0, DrawCount());
}

TEST_F(HaloTest, MasksReplacementShadersAndAMissingMaterialDrawNothing)
{
    AddAt(10.0f, 1.0f);
    // No Halo awoken yet: no material, nothing asked of the device.
    halos->RenderHalos(false);
    EXPECT_TRUE(dynamicVBO.calls.empty());

    ProvideHaloShader();
    MakeHalo(Vector3f(0, 0, -5));  // behind the camera: not drawn itself
    ASSERT_NE(nullptr, GetHaloMaterial());
    halos->RenderHalos(true);
    EXPECT_TRUE(dynamicVBO.calls.empty()) << "a replacement-shader camera shows no halos";

    camera->SetCullingMask(~2u);
    AddAt(10.0f, 1.0f, PackedColor32(255, 255, 255, 255), 2);
    halos->RenderHalos(false);
    EXPECT_EQ("ReleaseChunk(21, 0)", dynamicVBO.calls.at(1)) << "only the halo on layer 0";

    dynamicVBO.calls.clear();
    dynamicVBO.grant = false;
    halos->RenderHalos(false);
    EXPECT_EQ((std::vector<std::string>{"GetChunk(13, 63, 0, 1)"}), dynamicVBO.calls);
}

TEST_F(HaloTest, MoreThan3120HalosDrawTheFirst3120)
{
    ProvideHaloShader();
    MakeHalo(Vector3f(0, 0, -5));
    for (int i = 0; i < 3200; ++i)
        AddAt(10.0f, 1.0f);
    halos->RenderHalos(false);
    ASSERT_GE(dynamicVBO.calls.size(), 2u);
    EXPECT_EQ("GetChunk(13, 65520, 0, 1)", dynamicVBO.calls[0]);
    // The component's own halo behind the camera is the first of the 3120 and is skipped.
    EXPECT_EQ("ReleaseChunk(65499, 0)", dynamicVBO.calls[1]);
}

TEST_F(HaloTest, TheComponentKeepsItsEntryAndLightHalosWaitForTheMaterial)
{
    // A light's halo before any Halo component is awoken: an entry, but nothing is drawn.
    Vorna::GameObject* lightObject = MakeGameObject("Lamp");
    own.push_back(lightObject);
    lightObject->QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, 20));
    Light* light = NewTestObject<Light>();
    light->Reset();
    light->SetType(Light::kPoint);
    light->SetRange(2.0f);
    light->SetDrawHalo(true);
    lightObject->AddComponentInternal(light);
    light->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    light->SetEnabled(true);
    ASSERT_EQ(1u, halos->GetEntries().size());
    EXPECT_EQ(1, light->GetHaloHandle());
    halos->RenderHalos(false);
    EXPECT_TRUE(dynamicVBO.calls.empty());

    ProvideHaloShader();
    Halo* halo = MakeHalo(Vector3f(0, 0, 30), 3);
    EXPECT_EQ(2, halo->GetHandle());
    const HaloEntry& entry = halos->GetEntries()[1];
    EXPECT_EQ(Vector3f(0, 0, 30), entry.position);
    EXPECT_EQ(PackedColor32(128, 128, 128, 255), entry.color);
    EXPECT_EQ(5.0f, entry.size);
    EXPECT_EQ(8u, entry.layerMask);
    // Moving the object refreshes the entry.
    halo->GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(1, 2, 40));
    EXPECT_EQ(Vector3f(1, 2, 40), halos->GetEntries()[1].position);
    dynamicVBO.calls.clear();
    halos->RenderHalos(false);
    EXPECT_EQ("ReleaseChunk(42, 0)", dynamicVBO.calls.at(1)) << "the light's halo and the component's";

    // Disabled: the entry goes; destroyed while enabled leaves none either.
    halo->SetEnabled(false);
    EXPECT_EQ(0, halo->GetHandle());
    EXPECT_EQ(1u, halos->GetEntries().size());
    halo->SetEnabled(true);
    EXPECT_EQ(2u, halos->GetEntries().size());
    Vorna::GameObject* go = &halo->GetGameObject();
    own.erase(std::find(own.begin(), own.end(), go));
    DestroyHierarchy(go);
    EXPECT_EQ(1u, halos->GetEntries().size());
}

TEST_F(HaloTest, TheManagerJoinsTheRenderablesOnceWhateverItsAwakes)
{
    halos->AwakeFromLoad(kDefaultAwakeFromLoad);
    halos->AwakeFromLoad(kDefaultAwakeFromLoad);
    int count = 0;
    for (const auto& r : manager->GetRenderables())
        if (r.second == halos)
        {
            ++count;
            EXPECT_EQ(3000, r.first);
        }
    EXPECT_EQ(1, count);
}
}  // namespace

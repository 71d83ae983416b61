// The scene's occlusion state over its real slots: scene settings with occlusion data pin the data's
// objects in slots 0..N-1 through the installed services, and removals leave those slots in place.
#include <gtest/gtest.h>

#include <algorithm>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/CullingSetup.h"
#include "Runtime/Camera/OcclusionSceneServices.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RendererSceneServices.h"
#include "Runtime/Camera/SceneSettings.h"
#include "Runtime/Camera/VornaScene.h"
#include "Runtime/Misc/LevelLoadingServices.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Tests/Camera/Occlusion/Support/OcclusionFixtures.h"
#include "Tests/Camera/RendererTestSupport.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"

namespace
{
class SceneOcclusionTest : public RendererTest
{
protected:
    SceneOcclusionTest()
        : savedLoop(GetPlayerLoopServices().camera), savedLevels(GetLevelLoadingServices()),
          savedOcclusion(GetOcclusionSceneServices())
    {
        InstallRendererSceneServices();
        settings = NewTestObject<SceneSettings>();
        SetManagerPtrInContext(ManagerContext::kSceneSettings, settings);
    }
    ~SceneOcclusionTest() override
    {
        // The settings drop the scene's state over their data before it goes.
        DestroySingleObject(settings);
        SetManagerPtrInContext(ManagerContext::kSceneSettings, nullptr);
        SetOcclusionSceneServices(savedOcclusion);
        SetPlayerLoopServices(savedLoop);
        SetLevelLoadingServices(savedLevels);
    }
    // The fixture's four objects (user indices 0..3) named by these renderer instance IDs.
    void LoadSettings(const std::vector<int>& renderers, const OcclusionDataDesc& desc = TwoTilesFourCellsFixture())
    {
        SceneSettings::RendererArray& r = const_cast<SceneSettings::RendererArray&>(settings->GetPVSObjectsArray());
        r.clear();
        for (int id : renderers)
            r.push_back(PPtr<SceneSettingsRendererReference>(id));
        const std::vector<uint8_t> bytes = WriteOcclusionData(desc);
        settings->SetOcclusionDataBytes(bytes.data(), bytes.size());
        ASSERT_NE(settings->GetOcclusionData(), nullptr);
        settings->AwakeFromLoad(kDefaultAwakeFromLoad);
    }
    // Slot h holds expected[h] (null: empty) and every renderer there knows its handle.
    static void ExpectSlots(const std::vector<TestRenderer*>& expected)
    {
        VornaScene& scene = GetScene();
        ASSERT_EQ(int(expected.size()), scene.GetRendererNodeCount());
        for (int h = 0; h < int(expected.size()); ++h)
        {
            EXPECT_EQ(expected[size_t(h)], scene.GetRendererNode(h).renderer) << h;
            if (expected[size_t(h)] != nullptr)
            {
                EXPECT_EQ(h, expected[size_t(h)]->GetSceneHandle()) << h;
            }
        }
    }

    PlayerLoopCameraServices savedLoop;
    LevelLoadingServices savedLevels;
    OcclusionSceneServices savedOcclusion;
    SceneSettings* settings = nullptr;
};
}  // namespace

TEST_F(SceneOcclusionTest, DataObjectsTakeSlotsZeroToNAndStayThereWhenADynamicRendererGoes)
{
    TestRenderer* dynamicA = MakeRenderer("A", Vector3f(0, 0, 0));
    TestRenderer* object2 = MakeRenderer("O2", Vector3f(1, 0, 0));
    TestRenderer* object0 = MakeRenderer("O0", Vector3f(2, 0, 0));
    TestRenderer* dynamicB = MakeRenderer("B", Vector3f(3, 0, 0));
    VornaScene& scene = GetScene();
    ASSERT_EQ(4, scene.GetRendererNodeCount());
    // Objects 1 and 3 name no live renderer: they get placeholder slots.
    LoadSettings({object0->GetInstanceID(), 987654, object2->GetInstanceID(), 987655});
    EXPECT_TRUE(scene.IsOcclusionSetupRequested());
    EXPECT_EQ(0, scene.GetStaticSlotCount());
    scene.ApplyPendingOcclusionSetup();
    EXPECT_FALSE(scene.IsOcclusionSetupRequested());
    ASSERT_NE(scene.GetOcclusionState().GetQuery(), nullptr);
    EXPECT_EQ(4, scene.GetStaticSlotCount());
    // Slots 0..3 are the objects; the two dynamic renderers follow in some order.
    ASSERT_EQ(6, scene.GetRendererNodeCount());
    EXPECT_EQ(object0, scene.GetRendererNode(0).renderer);
    EXPECT_EQ(nullptr, scene.GetRendererNode(1).renderer);
    EXPECT_EQ(object2, scene.GetRendererNode(2).renderer);
    EXPECT_EQ(nullptr, scene.GetRendererNode(3).renderer);
    EXPECT_EQ(0, object0->GetSceneHandle());
    EXPECT_EQ(2, object2->GetSceneHandle());
    for (int h = 0; h < 4; ++h)
        EXPECT_EQ(h, scene.GetRendererNode(h).staticIndex) << h;
    for (TestRenderer* r : {dynamicA, dynamicB})
    {
        ASSERT_GE(r->GetSceneHandle(), 4) << r->GetName();
        EXPECT_EQ(r, scene.GetRendererNode(r->GetSceneHandle()).renderer) << r->GetName();
        EXPECT_EQ(-1, scene.GetRendererNode(r->GetSceneHandle()).staticIndex) << r->GetName();
        EXPECT_EQ(Vector3f(r == dynamicA ? 0.0f : 3.0f, 0, 0), scene.GetRendererAABB(r->GetSceneHandle()).GetCenter());
    }

    // Removing the dynamic renderer in slot 4 moves the one in slot 5 into the hole, nobody else.
    TestRenderer* inFour = dynamicA->GetSceneHandle() == 4 ? dynamicA : dynamicB;
    TestRenderer* inFive = inFour == dynamicA ? dynamicB : dynamicA;
    inFour->SetEnabled(false);
    ExpectSlots({object0, nullptr, object2, nullptr, inFive});

    // Dropping the state gives every slot back to the dynamic rules: the placeholders go.
    scene.CleanupOcclusion();
    EXPECT_EQ(0, scene.GetStaticSlotCount());
    EXPECT_EQ(nullptr, scene.GetOcclusionState().GetQuery());
    EXPECT_EQ(3, scene.GetRendererNodeCount());
    for (int h = 0; h < scene.GetRendererNodeCount(); ++h)
        EXPECT_EQ(-1, scene.GetRendererNode(h).staticIndex) << h;
}

TEST_F(SceneOcclusionTest, ARemovedStaticRendererLeavesItsSlotEmptyAndMovesNobody)
{
    TestRenderer* object0 = MakeRenderer("O0", Vector3f(0, 0, 0));
    TestRenderer* object1 = MakeRenderer("O1", Vector3f(1, 0, 0));
    TestRenderer* object2 = MakeRenderer("O2", Vector3f(2, 0, 0));
    TestRenderer* object3 = MakeRenderer("O3", Vector3f(3, 0, 0));
    TestRenderer* dynamic = MakeRenderer("D", Vector3f(4, 0, 0));
    LoadSettings({object0->GetInstanceID(), object1->GetInstanceID(), object2->GetInstanceID(),
                  object3->GetInstanceID()});
    VornaScene& scene = GetScene();
    scene.ApplyPendingOcclusionSetup();
    ExpectSlots({object0, object1, object2, object3, dynamic});
    EXPECT_EQ(4, scene.GetStaticSlotCount());

    object1->SetEnabled(false);
    EXPECT_EQ(-1, object1->GetSceneHandle());
    ExpectSlots({object0, nullptr, object2, object3, dynamic});
    // Back again it joins as a dynamic renderer; its old slot stays the object's.
    object1->SetEnabled(true);
    UpdateAllRenderers();
    ExpectSlots({object0, nullptr, object2, object3, dynamic, object1});

    // New settings data: the scene lets go and sets up again before the next camera.
    LoadSettings({object0->GetInstanceID(), object1->GetInstanceID(), object2->GetInstanceID(),
                  object3->GetInstanceID()});
    EXPECT_TRUE(scene.IsOcclusionSetupRequested());
    EXPECT_EQ(0, scene.GetStaticSlotCount());
    scene.ApplyPendingOcclusionSetup();
    EXPECT_EQ(object1, scene.GetRendererNode(1).renderer);
    EXPECT_EQ(1, object1->GetSceneHandle());
    ExpectSlots({object0, object1, object2, object3, dynamic});
}

namespace
{
// A 90-degree camera at (7, 1, 5) looking +y, near 0.05, far 100, as the scene's matrix (clip z
// from -w to w, column by column).
void LookAtTheWall(CullingSetup& setup)
{
    const float n = 0.05f, f = 100.0f;
    // Rows: clip x = z - 5, clip y = x - 7, w = y - 1.
    const float rows[4][4] = {{0, 0, 1, -5},
                              {1, 0, 0, -7},
                              {0, (f + n) / (f - n), 0, -(f + n) / (f - n) * 1.0f - 2 * f * n / (f - n)},
                              {0, 1, 0, -1}};
    Matrix4x4f m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.Get(r, c) = rows[r][c];
    setup.worldToClipMatrix = m;
    setup.cameraPosition = Vector3f(7, 1, 5);
    setup.position = setup.cameraPosition;
    ExtractProjectionPlanes(m, setup.planes);
    setup.planeCount = 6;
    setup.cullingMask = ~0u;
    setup.layerCullMode = CullingSetup::kLayerCullNone;
}

bool CollectVisible(void* context, const SceneRendererSlot& slot, const AABB&)
{
    static_cast<std::vector<BaseRenderer*>*>(context)->push_back(slot.renderer);
    return true;
}
}  // namespace

TEST_F(SceneOcclusionTest, CamerasCullStaticSlotsThroughTheQueryAndDynamicOnesThroughTheBuffer)
{
    TestRenderer* objects[4];
    const Vector3f centres[4] = {Vector3f(5, 3.5f, 5), Vector3f(5, 7.5f, 5), Vector3f(15, 2.5f, 5),
                                 Vector3f(11, 7.5f, 5)};
    for (int i = 0; i < 4; ++i)
        objects[i] = MakeRenderer(("O" + std::to_string(i)).c_str(), centres[i]);
    // Dynamic: behind the wall, before it, and just beyond the near plane.
    TestRenderer* hidden = MakeRenderer("Hidden", Vector3f(5, 7.5f, 5));
    TestRenderer* front = MakeRenderer("Front", Vector3f(5, 3, 5));
    TestRenderer* nearPlane = MakeRenderer("Near", Vector3f(7, 1.56f, 5));
    settings->SetQueryMode(2);
    LoadSettings({objects[0]->GetInstanceID(), objects[1]->GetInstanceID(), objects[2]->GetInstanceID(),
                  objects[3]->GetInstanceID()},
                 WallWithANarrowPortal());
    VornaScene& scene = GetScene();
    scene.ApplyPendingOcclusionSetup();
    ASSERT_NE(scene.GetOcclusionState().GetQuery(), nullptr);
    ASSERT_EQ(2u, scene.GetOcclusionState().GetQueryMode());

    auto cull = [&](bool occlusion) {
        CullingSetup setup;
        LookAtTheWall(setup);
        setup.useOcclusionCulling = occlusion;
        std::vector<BaseRenderer*> visible;
        scene.CullScene(setup, &CollectVisible, &visible, nullptr);
        EXPECT_EQ(nullptr, setup.occlusionBuffer);
        std::sort(visible.begin(), visible.end());
        return visible;
    };
    auto sorted = [](std::vector<BaseRenderer*> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    // Object 1 and the hidden renderer lie behind the wall; object 3 shows through the portal
    // into tile 1 (no portal component: its portal stays open); object 2 is out of view.
    EXPECT_EQ(sorted({objects[0], objects[3], front, nearPlane}), cull(true));
    EXPECT_EQ(sorted({objects[0], objects[1], objects[3], hidden, front, nearPlane}), cull(false));
}

// With no camera of the player loop rendered (batch mode), a camera that a script renders still
// culls with the baked data: its render runs the set-up the scene settings requested first.
TEST_F(SceneOcclusionTest, AScriptRenderSetsUpTheRequestedOcclusionAndCullsWithIt)
{
    RecordingGfxDevice device;
    ScopedGfxDevice scope(&device);
    RenderManager* manager = NewTestObject<RenderManager>();
    SetManagerPtrInContext(ManagerContext::kRenderManager, manager);
    manager->SetWindowRect(Rectf(0, 0, 64, 64));
    TestRenderer* before = MakeRenderer("Before", Vector3f(5, 3.5f, 5));
    TestRenderer* behind = MakeRenderer("Behind", Vector3f(5, 7.5f, 5));
    TestRenderer* beyond = MakeRenderer("Beyond", Vector3f(15, 2.5f, 5));
    TestRenderer* gap = MakeRenderer("Gap", Vector3f(11, 7.5f, 5));
    TestRenderer* hidden = MakeRenderer("Hidden", Vector3f(5, 7.5f, 5));
    settings->SetQueryMode(2);
    LoadSettings({before->GetInstanceID(), behind->GetInstanceID(), beyond->GetInstanceID(), gap->GetInstanceID()},
                 WallWithANarrowPortal());
    // At (7, 1, 5) looking along +y, 90 degrees, the wall's data before it.
    Vorna::GameObject* go = MakeGameObject("Camera");
    made.push_back(go);
    Transform* transform = go->QueryComponent<Transform>();
    transform->SetPosition(Vector3f(7, 1, 5));
    transform->SetRotation(Quaternionf(-0.707106781f, 0, 0, 0.707106781f));
    Camera* camera = NewTestObject<Camera>();
    camera->Reset();
    go->AddComponentInternal(camera);
    camera->SetFov(90);
    camera->SetNear(0.05f);
    camera->SetFar(100);
    ASSERT_EQ(nullptr, GetScene().GetOcclusionState().GetQuery());

    camera->StandaloneRender(Camera::kRenderFlagSetRenderTarget, nullptr, EngineString());
    EXPECT_NE(nullptr, GetScene().GetOcclusionState().GetQuery());
    EXPECT_TRUE(before->IsVisibleInScene());
    EXPECT_TRUE(gap->IsVisibleInScene());
    EXPECT_FALSE(behind->IsVisibleInScene());
    EXPECT_FALSE(hidden->IsVisibleInScene());
    EXPECT_FALSE(beyond->IsVisibleInScene());

    DestroyHierarchy(go);
    made.pop_back();
    SetManagerPtrInContext(ManagerContext::kRenderManager, nullptr);
    DestroySingleObject(manager);
}

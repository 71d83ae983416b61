// The scene's occlusion state over its real slots: scene settings with occlusion data pin the data's
// objects in slots 0..N-1 through the installed services, and removals leave those slots in place.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/OcclusionSceneServices.h"
#include "Runtime/Camera/RendererSceneServices.h"
#include "Runtime/Camera/SceneSettings.h"
#include "Runtime/Camera/VornaScene.h"
#include "Runtime/Misc/LevelLoadingServices.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Tests/Camera/Occlusion/Support/OcclusionFixtures.h"
#include "Tests/Camera/RendererTestSupport.h"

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
    void LoadSettings(const std::vector<int>& renderers)
    {
        SceneSettings::RendererArray& r = const_cast<SceneSettings::RendererArray&>(settings->GetPVSObjectsArray());
        r.clear();
        for (int id : renderers)
            r.push_back(PPtr<SceneSettingsRendererReference>(id));
        const std::vector<uint8_t> bytes = WriteOcclusionData(TwoTilesFourCellsFixture());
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

// Scene settings and the occlusion components: the stored forms, the data's lifetime against
// the scene's use of it, and the scene's occlusion set-up over a slot table (slots of the data's
// objects in order, placeholders for missing renderers, portal bits and indices).
#include <memory>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Occlusion/OcclusionQuery.h"
#include "Runtime/Camera/OcclusionArea.h"
#include "Runtime/Camera/OcclusionPortal.h"
#include "Runtime/Camera/OcclusionSceneServices.h"
#include "Runtime/Camera/SceneOcclusionState.h"
#include "Runtime/Camera/SceneSettings.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/BaseClasses/SceneTestSupport.h"
#include "Tests/Camera/Occlusion/Support/OcclusionFixtures.h"
#include "Tests/Misc/ObjectTransferTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Slots as a list of renderer instance IDs (0 = placeholder); records the handles told.
class FakeSlotTable : public OcclusionSlotTable
{
public:
    uint32_t GetSlotCount() const override { return uint32_t(slots.size()); }
    int FindRendererSlot(int id) const override
    {
        for (size_t s = 0; s < slots.size(); ++s)
            if (id != 0 && slots[s] == id)
                return int(s);
        return -1;
    }
    uint32_t AppendEmptySlot() override
    {
        slots.push_back(0);
        return uint32_t(slots.size() - 1);
    }
    void SwapSlots(uint32_t a, uint32_t b) override
    {
        std::swap(slots[a], slots[b]);
        told[slots[a]] = int(a);
        told[slots[b]] = int(b);
    }
    void SetStaticSlotCount(uint32_t count) override { staticCount = count; }
    void ClearStaticSlots() override
    {
        staticCount = 0;
        std::vector<int> kept;
        for (int id : slots)
            if (id != 0)
                kept.push_back(id);
        slots = kept;
    }

    std::vector<int> slots;
    std::map<int, int> told;
    uint32_t staticCount = 0;
};

FakeSlotTable* gTable = nullptr;
SceneOcclusionState* gState = nullptr;

class SceneSettingsTest : public testing::Test
{
protected:
    SceneSettingsTest()
    {
        gTable = &table;
        gState = &state;
        OcclusionSceneServices services;
        services.resetOcclusion = [] { gState->ResetOcclusion(*gTable); };
        services.setPortalOpen = [](int index, bool open) { gState->SetPortalOpen(index, open); };
        services.usesOcclusionData = [](const OcclusionData* data) { return gState->GetData() == data; };
        SetOcclusionSceneServices(services);
        settings = NewTestObject<SceneSettings>();
        SetManagerPtrInContext(ManagerContext::kSceneSettings, settings);
    }
    ~SceneSettingsTest() override
    {
        state.CleanupOcclusion(table);
        if (settings != nullptr)
            DestroySingleObject(settings);
        SetManagerPtrInContext(ManagerContext::kSceneSettings, nullptr);
        for (Vorna::GameObject* go : made)
            DestroyHierarchy(go);
        SetOcclusionSceneServices(OcclusionSceneServices());
        gTable = nullptr;
        gState = nullptr;
    }
    void LoadData(const OcclusionDataDesc& desc)
    {
        const std::vector<uint8_t> bytes = WriteOcclusionData(desc);
        settings->SetOcclusionDataBytes(bytes.data(), bytes.size());
        ASSERT_NE(settings->GetOcclusionData(), nullptr);
    }
    // A renderer stand-in: any object with an instance ID that the slot table knows.
    int MakeRendererID(const char* name)
    {
        made.push_back(MakeGameObject(name));
        return made.back()->GetInstanceID();
    }
    OcclusionPortal* MakePortal(bool active)
    {
        made.push_back(MakeGameObject("Portal", nullptr, active));
        OcclusionPortal* portal = NewTestObject<OcclusionPortal>();
        made.back()->AddComponentInternal(portal);
        return portal;
    }
    // The settings' arrays, written through the stored form (their only writer).
    void SetArrays(const std::vector<int>& renderers, const std::vector<int>& portals)
    {
        SceneSettings::RendererArray& r = const_cast<SceneSettings::RendererArray&>(settings->GetPVSObjectsArray());
        SceneSettings::PortalArray& p = const_cast<SceneSettings::PortalArray&>(settings->GetPVSPortalsArray());
        r.clear();
        p.clear();
        for (int id : renderers)
            r.push_back(PPtr<SceneSettingsRendererReference>(id));
        for (int id : portals)
            p.push_back(PPtr<OcclusionPortal>(id));
    }

    FakeSlotTable table;
    SceneOcclusionState state;
    SceneSettings* settings = nullptr;
    std::vector<Vorna::GameObject*> made;
};
}  // namespace

TEST_F(SceneSettingsTest, SetupGivesTheDataObjectsHandlesInOrder)
{
    LoadData(TwoTilesFourCellsFixture());
    const int r0 = MakeRendererID("R0"), r2 = MakeRendererID("R2"), dynamic = MakeRendererID("Dynamic");
    const int gone = 987654;
    // Object 3 names r0 again: it gets a placeholder of its own, not r0's slot.
    SetArrays({r0, gone, r2, r0}, {});
    table.slots = {r2, dynamic, r0};
    settings->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_TRUE(state.IsSetupPending());
    EXPECT_EQ(state.GetQuery(), nullptr);
    state.ApplyPendingOcclusionSetup(table);
    EXPECT_FALSE(state.IsSetupPending());
    ASSERT_NE(state.GetQuery(), nullptr);
    EXPECT_EQ(state.GetData(), settings->GetOcclusionData());
    EXPECT_EQ(state.GetStaticSlotCount(), 4u);
    EXPECT_EQ(table.staticCount, 4u);
    ASSERT_EQ(table.slots.size(), 5u);
    EXPECT_EQ(table.slots[0], r0);
    EXPECT_EQ(table.slots[1], 0);
    EXPECT_EQ(table.slots[2], r2);
    EXPECT_EQ(table.slots[3], 0);
    EXPECT_EQ(table.told[r0], 0);
    EXPECT_EQ(table.told[r2], 2);
    // The dynamic renderer follows the static slots.
    EXPECT_GE(table.FindRendererSlot(dynamic), 4);
    EXPECT_EQ(table.told[dynamic], table.FindRendererSlot(dynamic));
    // No portal component: no portal bits.
    EXPECT_EQ(state.GetPortalStates(), nullptr);

    // Dropping the state removes the placeholders and gives the mode back.
    state.CleanupOcclusion(table);
    EXPECT_EQ(state.GetQuery(), nullptr);
    EXPECT_EQ(state.GetQueryMode(), 1u);
    EXPECT_EQ(table.slots.size(), 3u);
}

TEST_F(SceneSettingsTest, NoDataMeansNoQuery)
{
    settings->AwakeFromLoad(kDefaultAwakeFromLoad);
    state.ApplyPendingOcclusionSetup(table);
    EXPECT_EQ(state.GetQuery(), nullptr);
    EXPECT_EQ(state.GetQueryMode(), 1u);
    EXPECT_EQ(settings->GetQueryMode(), 1u);
    EXPECT_EQ(settings->GetOcclusionData(), nullptr);
}

TEST_F(SceneSettingsTest, PortalBitsFollowThePortalsAndTheirActivity)
{
    LoadData(TwoTilesFourCellsFixture());
    const int r0 = MakeRendererID("R0");
    OcclusionPortal* inactive = MakePortal(false);
    inactive->SetOpen(false);
    // The portal's user index is 4 (after four objects): entry 0 of the portals array.
    SetArrays({r0, r0, r0, r0}, {inactive->GetInstanceID()});
    state.SetupOcclusion(settings, table);
    ASSERT_NE(state.GetPortalStates(), nullptr);
    EXPECT_EQ(state.GetQuery()->GetPortalStates(), state.GetPortalStates());
    EXPECT_EQ(inactive->GetPortalIndex(), 0);
    // Inactive: open for culling whatever m_Open says; SetOpen (false) still writes open.
    EXPECT_EQ(state.GetPortalStates()[0], 1u);
    inactive->SetOpen(false);
    EXPECT_EQ(state.GetPortalStates()[0], 1u);

    OcclusionPortal* active = MakePortal(true);
    SetArrays({r0, r0, r0, r0}, {active->GetInstanceID()});
    state.SetupOcclusion(settings, table);
    EXPECT_EQ(inactive->GetPortalIndex(), -1);
    EXPECT_EQ(active->GetPortalIndex(), 0);
    EXPECT_EQ(state.GetPortalStates()[0], 1u);
    active->SetOpen(false);
    EXPECT_EQ(state.GetPortalStates()[0], 0u);
    active->Deactivate(Vorna::kNormalDeactivate);
    EXPECT_EQ(state.GetPortalStates()[0], 1u);
    active->SetOpen(false);
    active->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(state.GetPortalStates()[0], 0u);

    // An index at or above the data's portal count is reported.
    LogCapture log;
    state.SetPortalOpen(1, true);
    EXPECT_TRUE(log.Contains("Invalid portal index"));
    EXPECT_EQ(state.GetPortalStates()[0], 0u);

    // Dropping the state takes the index back, so later writes go nowhere.
    state.ResetOcclusion(table);
    EXPECT_EQ(active->GetPortalIndex(), -1);
    log.Clear();
    active->SetOpen(true);
    EXPECT_FALSE(log.Contains("Invalid portal index"));
}

TEST_F(SceneSettingsTest, FreeingDataTheSceneUsesResetsTheSceneFirst)
{
    LoadData(OneTileTwoCellsFixture());
    state.SetupOcclusion(settings, table);
    ASSERT_NE(state.GetQuery(), nullptr);
    // Reading the settings again in place replaces the data: the scene lets go of the old first.
    const ByteArray bytes = WriteObject(*settings);
    EXPECT_EQ(bytes.size(), ReadObject(*settings, bytes));
    EXPECT_EQ(state.GetQuery(), nullptr);
    EXPECT_EQ(state.GetData(), nullptr);
    EXPECT_TRUE(state.IsSetupPending());
    state.ApplyPendingOcclusionSetup(table);
    ASSERT_NE(state.GetQuery(), nullptr);
    // Destroying the settings whose data the scene uses drops the scene's state first.
    DestroySingleObject(settings);
    settings = nullptr;
    SetManagerPtrInContext(ManagerContext::kSceneSettings, nullptr);
    EXPECT_EQ(state.GetQuery(), nullptr);

    // Settings whose data the scene does not use leave the scene alone.
    SceneSettings* other = NewTestObject<SceneSettings>();
    const std::vector<uint8_t> data = WriteOcclusionData(OneTileTwoCellsFixture());
    other->SetOcclusionDataBytes(data.data(), data.size());
    state.SetupOcclusion(other, table);
    SceneSettings* unused = NewTestObject<SceneSettings>();
    unused->SetOcclusionDataBytes(data.data(), data.size());
    DestroySingleObject(unused);
    EXPECT_NE(state.GetQuery(), nullptr);
    state.CleanupOcclusion(table);
    DestroySingleObject(other);
}

TEST_F(SceneSettingsTest, StoredFormThroughBothReaders)
{
    LoadData(TwoTilesFourCellsFixture());
    const int r0 = MakeRendererID("R0");
    OcclusionPortal* portal = MakePortal(true);
    SetArrays({r0, 0, r0, r0}, {portal->GetInstanceID()});
    const ByteArray bytes = WriteObject(*settings);
    TypeTree tree;
    BuildObjectTree(*settings, tree);
    EXPECT_EQ(FindField(tree, "m_PVSObjectsArray").m_Type, "vector");
    const std::vector<uint8_t> expected = WriteOcclusionData(TwoTilesFourCellsFixture());
    for (int reader = 0; reader < 2; ++reader)
    {
        SceneSettings* copy = NewTestObject<SceneSettings>();
        if (reader == 0)
            EXPECT_EQ(bytes.size(), ReadObject(*copy, bytes));
        else
            SafeReadObject(*copy, tree, bytes);
        ASSERT_NE(copy->GetOcclusionData(), nullptr) << reader;
        EXPECT_EQ(0, std::memcmp(copy->GetOcclusionData(), expected.data(), expected.size()));
        EXPECT_EQ(copy->GetQueryMode(), 1u);
        ASSERT_EQ(copy->GetPVSObjectsArray().size(), 4u);
        EXPECT_EQ(copy->GetPVSObjectsArray()[2].GetInstanceID(), r0);
        ASSERT_EQ(copy->GetPVSPortalsArray().size(), 1u);
        EXPECT_EQ(copy->GetPVSPortalsArray()[0].GetInstanceID(), portal->GetInstanceID());
        DestroySingleObject(copy);
    }

    // Data without the field, read by the safe reader, keeps the data already held.
    FindField(tree, "m_PVSData").m_Name = "m_Unrelated";
    SceneSettings* held = NewTestObject<SceneSettings>();
    const std::vector<uint8_t> one = WriteOcclusionData(OneTileTwoCellsFixture());
    held->SetOcclusionDataBytes(one.data(), one.size());
    SafeReadObject(*held, tree, bytes);
    ASSERT_NE(held->GetOcclusionData(), nullptr);
    EXPECT_EQ(0, std::memcmp(held->GetOcclusionData(), one.data(), one.size()));
    DestroySingleObject(held);

    // Bytes that are not occlusion data leave the settings without data.
    const uint8_t junk[80] = {1, 2, 3};
    settings->SetOcclusionDataBytes(junk, sizeof(junk));
    EXPECT_EQ(settings->GetOcclusionData(), nullptr);
}

TEST_F(SceneSettingsTest, OcclusionAreaAndPortalStoredForms)
{
    OcclusionArea* area = NewTestObject<OcclusionArea>();
    EXPECT_EQ(area->GetSize().x, 0.0f);
    area->Reset();
    EXPECT_EQ(area->GetSize().y, 1.0f);
    EXPECT_TRUE(area->GetIsViewVolume());
    EXPECT_TRUE(area->GetIsTargetVolume());
    EXPECT_EQ(area->GetTargetResolution(), 0);
    // Stored form with a resolution, then read back under the old name "m_Resolution".
    TypeTree tree;
    BuildObjectTree(*area, tree);
    ByteArray bytes = WriteObject(*area);
    // The resolution is the last four bytes of the stored form.
    const int32_t resolution = 48;
    std::memcpy(bytes.data() + bytes.size() - 4, &resolution, 4);
    FindField(tree, "m_TargetResolution").m_Name = "m_Resolution";
    OcclusionArea* old = NewTestObject<OcclusionArea>();
    SafeReadObject(*old, tree, bytes);
    EXPECT_EQ(old->GetTargetResolution(), 48);
    EXPECT_EQ(old->GetSize().z, 1.0f);
    DestroySingleObject(area);
    DestroySingleObject(old);

    OcclusionPortal* portal = MakePortal(true);
    portal->SetOpen(false);
    const ByteArray portalBytes = WriteObject(*portal);
    OcclusionPortal* copy = NewTestObject<OcclusionPortal>();
    EXPECT_EQ(portalBytes.size(), ReadObject(*copy, portalBytes));
    EXPECT_FALSE(copy->GetOpen());
    EXPECT_EQ(copy->GetSize().x, 1.0f);
    EXPECT_EQ(copy->GetPortalIndex(), -1);
    DestroySingleObject(copy);
}

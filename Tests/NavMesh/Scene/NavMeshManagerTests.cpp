// The navigation manager: building and purging the crowd on the scene's mesh, the avoidance
// slots, the link states, the height provider, layer costs and the per-frame update.
#include "Runtime/NavMesh/HeightmapHeightProvider.h"
#include "Runtime/NavMesh/NavMeshAgent.h"
#include "Runtime/NavMesh/PathFinding/CrowdManager.h"
#include "Runtime/NavMesh/PathFinding/NavQuery.h"
#include "Tests/NavMesh/Scene/NavMeshSceneTestSupport.h"

namespace NavMeshManagerTestsLocal
{
NavTileDesc OpenGrid() { return NavQuadGridTile(std::vector<std::string>(10, "##########"), 1.0f, Vector3f(0, 0, 0)); }

// The grid with one deactivated link from (0.5, 0.5) to (9.5, 9.5).
NavTileDesc GridWithClosedLink()
{
    NavTileDesc tile = OpenGrid();
    NavTileOffMeshDesc link;
    link.start = Vector3f(0.5f, 0, 0.5f);
    link.end = Vector3f(9.5f, 0, 9.5f);
    link.state = 0;
    tile.offMeshLinks.push_back(link);
    return tile;
}

class NavMeshManagerTest : public NavMeshSceneTest
{
protected:
    NavMeshManager& Manager() { return *GetNavMeshManagerPtr(); }
};

TEST_F(NavMeshManagerTest, SettingsBuildTheCrowdWithItsAvoidanceSlotsAndOpenLinks)
{
    EXPECT_EQ(Manager().GetCrowdQuery(), nullptr);
    NavMesh* mesh = LoadSceneMesh({GridWithClosedLink()});
    CrowdManager* crowd = Manager().GetCrowd();
    ASSERT_NE(crowd, nullptr);
    EXPECT_EQ(Manager().GetCrowdTileSet(), mesh->GetTileSet());
    EXPECT_EQ(crowd->GetAgentCapacity(), int(NavMeshManager::kInitialAgentCapacity));
    EXPECT_EQ(crowd->GetQueryExtents(), Vector3f(10.0f, 7.5f, 10.0f));   // 2, 1.5 and 2 x (10 x radius 0.5)

    const uint8_t expected[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
    const AvoidanceSamplerParams& base = *crowd->GetAvoidanceParams(0);
    for (int slot = 1; slot <= 4; ++slot)
    {
        const AvoidanceSamplerParams& p = *crowd->GetAvoidanceParams(slot);
        EXPECT_EQ(p.m_AdaptiveDivisions, expected[slot - 1][0]) << slot;
        EXPECT_EQ(p.m_AdaptiveRings, expected[slot - 1][1]) << slot;
        EXPECT_EQ(p.m_AdaptiveDepth, expected[slot - 1][2]) << slot;
        EXPECT_EQ(p.m_GridSize, base.m_GridSize) << slot;
        EXPECT_EQ(p.m_HorizonTime, base.m_HorizonTime) << slot;
    }

    const NavMeshTile* tile = mesh->GetTileSet()->GetTileSlot(0);
    const int linkPoly = tile->m_Header->m_FirstOffMeshPoly;
    EXPECT_EQ(tile->m_Polys[linkPoly].OffMeshLinkState(), uint16_t(kOffMeshLinkActivated));

    // No height mesh and no terrains: the crowd's query has no height provider.
    EXPECT_EQ(crowd->GetQuery()->GetHeightProvider(), nullptr);
}

TEST_F(NavMeshManagerTest, HeightMeshInstallsTheProviderWithoutTerrains)
{
    NavTileDesc tile = OpenGrid();
    tile.headerFlags = kNavMeshTileHeaderHasHeightMesh;
    LoadSceneMesh({tile});
    ASSERT_NE(Manager().GetHeightProvider(), nullptr);
    EXPECT_EQ(Manager().GetCrowdQuery()->GetHeightProvider(), Manager().GetHeightProvider());
}

TEST_F(NavMeshManagerTest, PurgesOnlyForTheOutgoingTileSet)
{
    NavMesh* scene = LoadSceneMesh({OpenGrid()});
    NavMeshAgent& agent = MakeComponent<NavMeshAgent>("NavMeshAgent", Vector3f(1, 0, 1));
    ASSERT_NE(agent.GetAgentHandle(), -1);
    CrowdManager* crowd = Manager().GetCrowd();

    // Another mesh going away or a mesh without tiles leaves the crowd alone.
    NavMesh* other = MakeMesh({OpenGrid()});
    other->AwakeFromLoad(kDidLoadFromDisk);
    NavMesh* empty = MakeMesh(NavSceneBlob({}));
    Manager().SetNavMesh(empty->GetTileSet(), &empty->GetHeightmaps());
    EXPECT_EQ(Manager().GetCrowd(), crowd);
    EXPECT_EQ(Manager().GetCrowdTileSet(), scene->GetTileSet());
    EXPECT_NE(agent.GetAgentHandle(), -1);

    // The scene's own mesh rebuilt: its agents leave, the crowd (kept as an object) is purged and
    // built again on the new tile set.
    scene->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(agent.GetAgentHandle(), -1);
    EXPECT_EQ(Manager().GetCrowd(), crowd);
    EXPECT_EQ(Manager().GetCrowdTileSet(), scene->GetTileSet());

    // A bad blob leaves the scene without a crowd.
    scene->GetMeshData()[0] ^= 0xFF;
    scene->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(Manager().GetCrowdQuery(), nullptr);

    // Settings without a mesh drop the crowd's storage too.
    m_Settings->SetNavMesh(nullptr);
    m_Settings->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(Manager().GetCrowdQuery(), nullptr);
}

TEST_F(NavMeshManagerTest, TheScenesMeshAwakenedAfterItsSettingsBuildsTheCrowd)
{
    // As a scene loads: the settings (a manager) awaken first and find the mesh still empty.
    NavMesh* mesh = CreateObjectFromCode<NavMesh>(kDefaultAwakeFromLoad);
    m_Meshes.push_back(mesh);
    const std::vector<unsigned char> blob = NavSceneBlob({OpenGrid()});
    mesh->GetMeshData().assign(blob.data(), blob.data() + blob.size());
    m_Settings->SetNavMesh(mesh);
    m_Settings->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(Manager().GetCrowdQuery(), nullptr);
    mesh->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(Manager().GetCrowdTileSet(), mesh->GetTileSet());

    // Another mesh awakening does not replace the scene's crowd.
    NavMesh* other = MakeMesh({OpenGrid()});
    EXPECT_EQ(Manager().GetCrowdTileSet(), mesh->GetTileSet());
    EXPECT_NE(other->GetTileSet(), mesh->GetTileSet());
}

TEST_F(NavMeshManagerTest, DefaultAwakeningInARunningWorldKeepsTheCrowd)
{
    LoadSceneMesh({OpenGrid()});
    NavMeshAgent& agent = MakeComponent<NavMeshAgent>("NavMeshAgent", Vector3f(1, 0, 1));
    m_Settings->SetNavMesh(nullptr);
    m_Settings->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_NE(agent.GetAgentHandle(), -1);
}

TEST_F(NavMeshManagerTest, UpdateMovesAgentsOnlyWhileTimeAdvances)
{
    LoadSceneMesh({OpenGrid()});
    NavMeshAgent& agent = MakeComponent<NavMeshAgent>("NavMeshAgent", Vector3f(1, 0, 1));
    ASSERT_TRUE(agent.SetDestination(Vector3f(8, 0, 1)));
    Transform& transform = *agent.GetGameObject().QueryComponent<Transform>();

    m_Time->SetTimeScale(0.0f);
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(m_Time->GetDeltaTime(), 0.0f);
    EXPECT_EQ(transform.GetPosition(), Vector3f(1, 0, 1));
    EXPECT_TRUE(agent.PathPending() || agent.HasPath());

    m_Time->SetTimeScale(1.0f);
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_GT(transform.GetPosition().x, 1.0f);
    EXPECT_NEAR(transform.GetPosition().z, 1.0f, 1e-3f);
}

TEST_F(NavMeshManagerTest, LayerCostReachesEveryAgentFilter)
{
    LoadSceneMesh({OpenGrid()});
    m_Layers->SetLayerCost(4, 7.0f);
    NavMeshAgent& agent = MakeComponent<NavMeshAgent>("NavMeshAgent", Vector3f(1, 0, 1));
    // New agents copy the layer costs; later changes reach agents already in the crowd.
    EXPECT_EQ(agent.GetLayerCost(4), 7.0f);
    EXPECT_EQ(agent.GetLayerCost(2), 2.0f);
    m_Layers->SetLayerCost(2, 9.0f);
    EXPECT_EQ(agent.GetLayerCost(2), 9.0f);
}
}  // namespace NavMeshManagerTestsLocal

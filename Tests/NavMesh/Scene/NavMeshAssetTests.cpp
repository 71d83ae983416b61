// The NavMesh asset (building, byte order, triangle list), the layers manager and the
// position queries with the height provider, over tiles of the project's tile writer.
#include <cmath>
#include <limits>
#include "Runtime/BaseClasses/ITerrainManager.h"
#include "Runtime/NavMesh/HeightmapHeightProvider.h"
#include "Runtime/NavMesh/PathFinding/NavQuery.h"
#include "Tests/Misc/ObjectTransferTestSupport.h"
#include "Tests/NavMesh/Scene/NavMeshSceneTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace NavMeshAssetTestsLocal
{
const float kInf = std::numeric_limits<float>::infinity();

// Two 1 x 1 cells side by side at the origin, height 0.
NavTileDesc TwoQuads() { return NavQuadGridTile({"##"}, 1.0f, Vector3f(0, 0, 0)); }

// A 4 x 1 corridor with a gap: cells 0-1 and 3 are walkable, cell 2 is not.
NavTileDesc SplitCorridor() { return NavQuadGridTile({"##.#"}, 1.0f, Vector3f(0, 0, 0)); }

class NavMeshAssetTest : public NavMeshSceneTest
{
};

TEST_F(NavMeshAssetTest, BuildsTileSetAndExtentsFromTheFirstTile)
{
    NavTileDesc tile = TwoQuads();
    tile.agentRadius = 0.25f;
    tile.agentHeight = 1.5f;
    NavMesh* mesh = MakeMesh({tile});
    ASSERT_NE(mesh->GetTileSet(), nullptr);
    ASSERT_NE(mesh->GetQuery(), nullptr);
    EXPECT_EQ(mesh->GetExtents(), Vector3f(0.25f, 1.5f, 0.25f));

    // A blob of zero tiles builds an empty tile set with extents (1, 1, 1).
    NavMesh* empty = MakeMesh(NavSceneBlob({}));
    ASSERT_NE(empty->GetTileSet(), nullptr);
    EXPECT_EQ(empty->GetTileSet()->GetTileCount(), 0);
    EXPECT_EQ(empty->GetExtents(), Vector3f(1, 1, 1));
}

TEST_F(NavMeshAssetTest, ReawakeningKeepsPolygonReferences)
{
    NavMesh* mesh = MakeMesh({TwoQuads()});
    PolygonRef before = 0;
    Vector3f nearest;
    mesh->GetQuery()->LocatePoly(Vector3f(1.5f, 0, 0.5f), mesh->GetExtents(), NavMeshQueryFilter(), &before, &nearest);
    ASSERT_NE(before, 0u);
    const NavMeshTileSet* oldSet = mesh->GetTileSet();

    mesh->AwakeFromLoad(kDidLoadFromDisk);
    ASSERT_NE(mesh->GetTileSet(), nullptr);
    EXPECT_TRUE(mesh->GetTileSet()->IsPolyRefValid(before));
    PolygonRef after = 0;
    mesh->GetQuery()->LocatePoly(Vector3f(1.5f, 0, 0.5f), mesh->GetExtents(), NavMeshQueryFilter(), &after, &nearest);
    EXPECT_EQ(after, before);
    (void)oldSet;
}

TEST_F(NavMeshAssetTest, TriangulateFansEveryGroundPolygon)
{
    NavTileDesc tile = TwoQuads();
    // An off-mesh link polygon (two vertices) adds no triangles.
    NavTileOffMeshDesc link;
    link.start = Vector3f(0.5f, 0, 0.5f);
    link.end = Vector3f(1.5f, 0, 0.5f);
    tile.offMeshLinks.push_back(link);
    NavMesh* mesh = MakeMesh({tile});
    dynamic_array<Vector3f> vertices;
    dynamic_array<int> indices;
    vertices.push_back(Vector3f(9, 9, 9));
    mesh->Triangulate(vertices, indices);
    ASSERT_EQ(vertices.size(), 8u);
    ASSERT_EQ(indices.size(), 12u);
    // Each quad is fanned from its first vertex: (0, 1, 2) and (0, 2, 3) of its own four.
    const int expected[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(indices[i], expected[i]) << i;
    EXPECT_EQ(vertices[0], Vector3f(0, 0, 0));
    EXPECT_EQ(vertices[2], Vector3f(1, 0, 1));
    EXPECT_EQ(vertices[4], Vector3f(1, 0, 0));
}

TEST_F(NavMeshAssetTest, BadBlobLogsAndBehavesAsEmpty)
{
    std::vector<unsigned char> blob = NavSceneBlob({TwoQuads()});
    blob[0] ^= 0xFF;    // wrong magic
    LogCapture log;
    NavMesh* mesh = MakeMesh(blob);
    EXPECT_TRUE(log.Contains("Creating NavMesh failed"));
    EXPECT_EQ(mesh->GetTileSet(), nullptr);
    EXPECT_EQ(mesh->GetQuery(), nullptr);
    NavMeshHit hit;
    EXPECT_FALSE(mesh->SamplePosition(Vector3f(0.5f, 0, 0.5f), NavMeshQueryFilter(), 1.0f, hit));
    NavMeshPath path;
    EXPECT_EQ(mesh->CalculatePolygonPath(Vector3f(0.5f, 0, 0.5f), Vector3f(1.5f, 0, 0.5f), NavMeshQueryFilter(), path), 0);
    EXPECT_EQ(path.m_Status, kPathInvalid);
    dynamic_array<Vector3f> vertices;
    dynamic_array<int> indices;
    mesh->Triangulate(vertices, indices);
    EXPECT_TRUE(vertices.empty());

    // Emptying the data and awakening again leaves no tile set and logs nothing more.
    log.Clear();
    mesh->GetMeshData().clear();
    mesh->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(mesh->GetTileSet(), nullptr);
    EXPECT_FALSE(log.Contains("Creating NavMesh failed"));
}

TEST_F(NavMeshAssetTest, SwappedStreamConvertsTheBlob)
{
    // A mesh baked big-endian, stored in a big-endian stream, builds after reading.
    NavMesh* source = CreateObjectFromCode<NavMesh>(kDefaultAwakeFromLoad);
    m_Meshes.push_back(source);
    const std::vector<unsigned char> bigBlob = NavSceneBlob({TwoQuads()}, true);
    source->GetMeshData().assign(bigBlob.data(), bigBlob.data() + bigBlob.size());
    const ByteArray stored = WriteObjectBigEndian(*source);

    NavMesh* read = CreateObjectFromCode<NavMesh>(kDefaultAwakeFromLoad);
    m_Meshes.push_back(read);
    {
        LogCapture log;
        ReadObject(*read, stored, true);
        EXPECT_EQ(log.Text(), "");
    }
    const std::vector<unsigned char> littleBlob = NavSceneBlob({TwoQuads()});
    ASSERT_EQ(read->GetMeshData().size(), littleBlob.size());
    EXPECT_TRUE(std::equal(littleBlob.begin(), littleBlob.end(), read->GetMeshData().begin()));
    read->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_NE(read->GetTileSet(), nullptr);

    // Bytes that are no tile set in either order are kept as read, with the message.
    const unsigned char junk[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    source->GetMeshData().assign(junk, junk + 8);
    const ByteArray storedJunk = WriteObjectBigEndian(*source);
    LogCapture log;
    ReadObject(*read, storedJunk, true);
    EXPECT_TRUE(log.Contains("!dtNavMeshSetSwapEndian (&data[0], data.size ())"));
    ASSERT_EQ(read->GetMeshData().size(), 8u);
    EXPECT_EQ(read->GetMeshData()[7], 8);
}

TEST_F(NavMeshAssetTest, LayersDefaultsFieldNamesAndBounds)
{
    struct Layer
    {
        int index;
        const char* name;
        float cost;
        int editType;
    };
    const Layer defaults[] = {{0, "Default", 1, 2}, {1, "Not Walkable", 1, 0}, {2, "Jump", 2, 2}, {3, "", 1, 3}, {31, "", 1, 3}};
    for (const Layer& layer : defaults)
    {
        EXPECT_EQ(m_Layers->GetLayerData(layer.index).name, layer.name) << layer.index;
        EXPECT_EQ(m_Layers->GetLayerCost(layer.index), layer.cost) << layer.index;
        EXPECT_EQ(m_Layers->GetLayerData(layer.index).editType, layer.editType) << layer.index;
    }
    EXPECT_EQ(m_Layers->GetNavMeshLayerFromName("Jump"), 2);
    EXPECT_EQ(m_Layers->GetNavMeshLayerFromName("jump"), -1);
    EXPECT_EQ(m_Layers->GetNavMeshLayerFromName("Nothing"), -1);

    TypeTree tree;
    BuildObjectTree(*m_Layers, tree);
    EXPECT_EQ(FindField(tree, "Built-in Layer 0.name").m_Type, "string");
    EXPECT_EQ(FindField(tree, "Built-in Layer 2.cost").m_Type, "float");
    EXPECT_EQ(FindField(tree, "User Layer 0").m_Type, "NavMeshLayerData");
    EXPECT_EQ(FindField(tree, "User Layer 28.editType").m_Type, "int");

    // 32 and negative layers (seen as unsigned) are outside the table.
    for (int layer : {32, -1, -2147483647 - 1})
    {
        LogCapture log;
        EXPECT_EQ(m_Layers->GetLayerCost(unsigned(layer)), 0.0f);
        m_Layers->SetLayerCost(unsigned(layer), 5.0f);
        EXPECT_EQ(log.Lines().size(), 2u) << layer;
        EXPECT_TRUE(log.Contains("Index out of bounds"));
    }
    m_Layers->SetLayerCost(5, 3.0f);
    EXPECT_EQ(m_Layers->GetLayerCost(5), 3.0f);

    // The layers round-trip through the streamed transfer.
    NavMeshLayers* copy = CreateObjectFromCode<NavMeshLayers>(kDefaultAwakeFromLoad);
    ReadObject(*copy, WriteObject(*m_Layers));
    EXPECT_EQ(copy->GetLayerCost(5), 3.0f);
    EXPECT_EQ(copy->GetLayerData(2).name, "Jump");
    DestroySingleObject(copy);
}

TEST_F(NavMeshAssetTest, PathsCompletePartialAndCorners)
{
    NavMesh* mesh = MakeMesh({SplitCorridor()});
    NavMeshPath path;
    // Across two cells: complete, two polygons, corners from source to target.
    EXPECT_EQ(mesh->CalculatePolygonPath(Vector3f(0.5f, 0, 0.5f), Vector3f(1.5f, 0, 0.5f), NavMeshQueryFilter(), path), 2);
    EXPECT_EQ(path.m_Status, kPathComplete);
    EXPECT_EQ(path.m_ChangeCounter, mesh->GetTileSet()->GetChangeCounter());
    Vector3f corners[4];
    ASSERT_EQ(mesh->CalculateCorners(path, corners, 4), 2);
    EXPECT_EQ(corners[0], Vector3f(0.5f, 0, 0.5f));
    EXPECT_EQ(corners[1], Vector3f(1.5f, 0, 0.5f));

    // The cell beyond the gap is unreachable: partial, ending at the polygon nearest to it.
    EXPECT_EQ(mesh->CalculatePolygonPath(Vector3f(0.5f, 0, 0.5f), Vector3f(3.5f, 0, 0.5f), NavMeshQueryFilter(), path), 2);
    EXPECT_EQ(path.m_Status, kPathPartial);
    EXPECT_EQ(path.m_TargetPosition, Vector3f(3.5f, 0, 0.5f));

    // A target outside every polygon leaves the record unchanged.
    NavMeshPath untouched;
    untouched.m_Status = 7;
    EXPECT_EQ(mesh->CalculatePolygonPath(Vector3f(0.5f, 0, 0.5f), Vector3f(50, 0, 50), NavMeshQueryFilter(), untouched), 0);
    EXPECT_EQ(untouched.m_Status, 7);

    // A record claiming more polygons than it holds is clamped, not read beyond.
    path.m_PolygonCount = 100000;
    EXPECT_GE(mesh->CalculateCorners(path, corners, 4), 0);
}

TEST_F(NavMeshAssetTest, RaycastSampleAndClosestEdge)
{
    NavMesh* mesh = MakeMesh({SplitCorridor()});
    const NavMeshQueryFilter filter;
    NavMeshHit hit;
    // A ray toward the gap stops at the wall at x = 2.
    EXPECT_TRUE(mesh->Raycast(Vector3f(0.5f, 0, 0.5f), Vector3f(3.5f, 0, 0.5f), filter, hit));
    EXPECT_NEAR(hit.position.x, 2.0f, 1e-4f);
    EXPECT_NEAR(hit.distance, 1.5f, 1e-4f);
    EXPECT_EQ(hit.hit, 1);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-4f);
    // A free ray reaches its target.
    EXPECT_FALSE(mesh->Raycast(Vector3f(0.5f, 0, 0.5f), Vector3f(1.5f, 0, 0.5f), filter, hit));
    EXPECT_EQ(hit.position, Vector3f(1.5f, 0, 0.5f));
    EXPECT_NEAR(hit.distance, 1.0f, 1e-5f);
    EXPECT_EQ(hit.mask, 0u);

    // Sampling within reach, exactly on the mesh with distance 0, and out of reach.
    EXPECT_TRUE(mesh->SamplePosition(Vector3f(0.5f, 0.3f, 0.5f), filter, 0.5f, hit));
    EXPECT_EQ(hit.position, Vector3f(0.5f, 0, 0.5f));
    EXPECT_NEAR(hit.distance, 0.3f, 1e-5f);
    EXPECT_EQ(hit.mask, 1u);
    EXPECT_TRUE(mesh->SamplePosition(Vector3f(0.5f, 0, 0.5f), filter, 0.0f, hit));
    EXPECT_FALSE(mesh->SamplePosition(Vector3f(0.5f, 0.3f, 0.5f), filter, 0.0f, hit));
    EXPECT_EQ(hit.position.x, kInf);
    EXPECT_EQ(hit.distance, kInf);
    EXPECT_EQ(hit.hit, 0);

    // The nearest wall of (0.5, 0.5) in the corridor is 0.5 away.
    EXPECT_TRUE(mesh->FindClosestEdge(Vector3f(0.5f, 0, 0.5f), filter, hit));
    EXPECT_NEAR(hit.distance, 0.5f, 1e-4f);
}

// Terrain heights from a fixed answer per terrain data object.
class FixedTerrainManager : public ITerrainManager
{
public:
    bool GetInterpolatedHeight(const Object* terrainData, const Vector3f& terrainPosition, const Vector3f&,
                               float& outHeight) override
    {
        if (terrainData == nullptr)
            return false;
        outHeight = terrainPosition.y;
        return true;
    }
};

// Two stacked floors of one polygon over the unit cell, at heights 0 and 3, as a height mesh.
NavTileDesc StackedFloors()
{
    NavTileDesc tile;
    tile.headerFlags = kNavMeshTileHeaderHasHeightMesh;
    tile.agentClimb = 0.5f;
    tile.verts = {Vector3f(0, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 1), Vector3f(1, 0, 0)};
    NavTilePolyDesc floor;
    floor.verts = {0, 1, 2, 3};
    floor.detailVerts = {Vector3f(0, 3, 0), Vector3f(0, 3, 1), Vector3f(1, 3, 1), Vector3f(1, 3, 0)};
    floor.detailTris = {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {4, 6, 7}};
    tile.polys.push_back(floor);
    return tile;
}

TEST_F(NavMeshAssetTest, HeightProviderPrefersTheNearerFloorAndTerrainOnTies)
{
    NavMesh* mesh = MakeMesh({StackedFloors()});
    ITerrainManager* previous = GetITerrainManager();
    FixedTerrainManager terrains;
    SetITerrainManager(&terrains);
    PolygonRef ref = 0;
    Vector3f nearest;
    mesh->GetQuery()->LocatePoly(Vector3f(0.5f, 0, 0.5f), Vector3f(1, 5, 1), NavMeshQueryFilter(), &ref, &nearest);
    ASSERT_NE(ref, 0u);

    // The probe is raised by 1.05 x the climb.
    struct Case
    {
        float y;
        float climb;
        bool withTerrain;
        float terrainY;
        float expected;
    };
    const Case cases[] = {
        {0.5f, 0.5f, false, 0, 0.0f},       // probe 1.025: floor 0 is 1.025 away, floor 3 1.975
        {2.0f, 0.5f, false, 0, 3.0f},       // probe 2.525: floor 3 is nearer
        {1.0f, 0.5f, true, 1.2f, 1.2f},     // probe 1.525: the terrain (0.325 below) beats floor 3 (1.475 above)
        {2.0f, 0.0f, true, 1.0f, 1.0f},     // probe 2: floor 3 and the terrain are both 1 away; the terrain's
        {0.5f, 0.5f, true, 2.0f, 0.0f},     // a terrain above the probe is ignored
    };
    for (const Case& c : cases)
    {
        NavMesh::Heightmaps heightmaps;
        if (c.withTerrain)
        {
            HeightmapData entry;
            entry.position = Vector3f(0, c.terrainY, 0);
            entry.terrainData = mesh;   // any loaded object: the fixed manager ignores its kind
            heightmaps.push_back(entry);
        }
        HeightmapHeightProvider provider;
        provider.Init(mesh->GetQuery(), &heightmaps, c.climb);
        float height = -1;
        EXPECT_TRUE(provider.GetHeight(ref, Vector3f(0.5f, c.y, 0.5f), height)) << c.y;
        EXPECT_NEAR(height, c.expected, 1e-5f) << c.y << " terrain " << c.withTerrain;
    }

    // Without a height under the probe from either, the position's own height and failure.
    HeightmapHeightProvider none;
    none.Init(mesh->GetQuery(), nullptr, 0.5f);
    float height = 0;
    EXPECT_FALSE(none.GetHeight(0, Vector3f(0.5f, 7, 0.5f), height));
    EXPECT_EQ(height, 7.0f);
    SetITerrainManager(previous);
}
}  // namespace NavMeshAssetTestsLocal

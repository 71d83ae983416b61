// The tree instance tree: splitting, one-spot leaves, refused insertions, the per-frame walk into
// mesh trees, billboards and billboard batches, sorted indices per side, billboard vertices and
// instances without a usable prototype.
#include <algorithm>
#include <functional>
#include <memory>
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Terrain/TreeBSP.h"
#include "Tests/Terrain/TerrainTestSupport.h"

namespace TreeBSPTests
{
namespace
{
class TreeBSPTest : public TerrainTest
{
protected:
    TreeBSPTest()
    {
        // One prototype: a 2 x 4 x 2 tree standing on its origin (bounds y 0..4), top at 4.
        m_Prototype.reset(new TreeDatabase::Prototype());
        m_Prototype->bounds = AABB(Vector3f(0, 2, 0), Vector3f(1, 2, 1));
        m_Prototype->treeWidth = 2.0f;
        m_Prototype->treeHeight = 4.0f;
        m_Prototype->treeVisibleHeight = 4.0f;
        m_Prototypes.push_back(m_Prototype.get());
        context.prototypes = &m_Prototypes;
        context.terrainSize = Vector3f(1000, 100, 1000);
        context.terrainPosition = Vector3f(0, 0, 0);
    }
    ~TreeBSPTest() override { delete root; }
    static TreeInstance Tree(float x, float z, int prototype = 0)
    {
        TreeInstance t;
        t.position = Vector3f(x, 0.0f, z);
        t.index = prototype;
        return t;
    }
    static int Leaves(const TreeBSPNode& node) { return node.IsLeaf() ? 1 : Leaves(*node.positive) + Leaves(*node.negative); }
    // Planes that take in everything around the terrain.
    void WholeWorld(Plane* planes) const
    {
        const Vector3f normals[6] = { Vector3f(1, 0, 0), Vector3f(-1, 0, 0), Vector3f(0, 1, 0),
                                      Vector3f(0, -1, 0), Vector3f(0, 0, 1), Vector3f(0, 0, -1) };
        for (int i = 0; i < 6; ++i)
            planes[i] = Plane(normals[i], 1.0e6f);
    }

    TreeBSPContext context;
    TreeBSPNode* root = nullptr;

private:
    std::unique_ptr<TreeDatabase::Prototype> m_Prototype;
    TreeDatabase::Prototypes m_Prototypes;
};

TEST_F(TreeBSPTest, TreesAlongALineSplitOnceAndTreesOnOneSpotStayOneLeaf)
{
    struct Case
    {
        const char* name;
        bool spread;
        int leaves;
    };
    for (const Case c : { Case{ "along x", true, 2 }, Case{ "one spot", false, 1 } })
    {
        TreeInstanceList trees;
        for (int i = 0; i < 501; ++i)
            trees.push_back(Tree(c.spread ? 0.1f + 0.001f * float(i) : 0.5f, 0.5f));
        delete root;
        root = BuildTreeBSP(trees, context, kTreeLeafSize);
        ASSERT_NE(root, nullptr) << c.name;
        EXPECT_EQ(Leaves(*root), c.leaves) << c.name;
        if (c.spread)
        {
            // Split across x at the middle of the positions.
            EXPECT_EQ(root->planeNormal, Vector3f(1, 0, 0));
            EXPECT_NEAR(-root->planeDistance, 350.0f, 1e-3f);
            EXPECT_EQ(root->positive->instances.size() + root->negative->instances.size(), 501u);
            EXPECT_TRUE(root->instances.empty());
        }
        else
            EXPECT_EQ(root->instances.size(), 501u);
        // The bounds hold every tree's box: 4 units tall, 1 unit to each side.
        EXPECT_NEAR(root->bounds.GetMax().y, 4.0f, 1e-5f) << c.name;
        EXPECT_NEAR(root->bounds.GetMin().x, (c.spread ? 100.0f : 500.0f) - 1.0f, 1e-3f) << c.name;
    }
}

// The tree holds every instance once: inner nodes give their lists back, so memory stays linear
// in the trees whatever the depth.
TEST_F(TreeBSPTest, ATreeOfManyInstancesHoldsEachInstanceOnce)
{
    TreeInstanceList trees;
    const int kTrees = 100000;
    for (int i = 0; i < kTrees; ++i)
        trees.push_back(Tree(0.001f + 0.998f * float(i % 317) / 317.0f, 0.001f + 0.998f * float(i / 317) / 316.0f));
    root = BuildTreeBSP(trees, context, kTreeLeafSize);
    ASSERT_NE(root, nullptr);
    size_t held = 0, stored = 0, inner = 0, depth = 0;
    std::function<void(const TreeBSPNode&, size_t)> walk = [&](const TreeBSPNode& node, size_t level) {
        held += node.instances.capacity();
        stored += node.instances.size();
        depth = std::max(depth, level);
        if (node.IsLeaf())
            return;
        inner += node.instances.capacity() + node.prototypes.capacity();
        walk(*node.positive, level + 1);
        walk(*node.negative, level + 1);
    };
    walk(*root, 0);
    EXPECT_GT(depth, 5u);
    EXPECT_EQ(stored, size_t(kTrees));
    EXPECT_EQ(inner, 0u);
    EXPECT_EQ(held, size_t(kTrees));
}

TEST_F(TreeBSPTest, AFullLeafRefusesAnInsertAndInstancesWithoutAPrototypeStayOut)
{
    TreeInstanceList trees(1000, Tree(0.5f, 0.5f));
    trees.push_back(Tree(0.2f, 0.2f, -1));
    trees.push_back(Tree(0.3f, 0.3f, 7));
    root = BuildTreeBSP(trees, context, kTreeLeafSize);
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(root->IsLeaf());
    EXPECT_EQ(root->instances.size(), 1000u);
    EXPECT_EQ(root->prototypes, (std::vector<int, stl_allocator<int, kMemTerrainId> >{ 0 }));
    EXPECT_FALSE(InsertTreeInstance(*root, Tree(0.5f, 0.5f), context, kTreeLeafSize));
    // Nothing to draw for these: accepted without a rebuild, left out.
    EXPECT_TRUE(InsertTreeInstance(*root, Tree(0.5f, 0.5f, -1), context, kTreeLeafSize));
    EXPECT_EQ(root->instances.size(), 1000u);
    // Only trees without a usable prototype: no tree at all.
    EXPECT_EQ(BuildTreeBSP(TreeInstanceList(3, Tree(0.5f, 0.5f, -1)), context, kTreeLeafSize), nullptr);

    // A smaller leaf takes the tree and grows its bounds.
    delete root;
    root = BuildTreeBSP(TreeInstanceList(10, Tree(0.5f, 0.5f)), context, kTreeLeafSize);
    EXPECT_TRUE(InsertTreeInstance(*root, Tree(0.6f, 0.5f), context, kTreeLeafSize));
    EXPECT_EQ(root->instances.size(), 11u);
    EXPECT_NEAR(root->bounds.GetMax().x, 601.0f, 1e-3f);
}

TEST_F(TreeBSPTest, TheWalkSortsTreesByDistanceAndFarLeavesBecomeBatchesSortedForTheCamerasSide)
{
    // Ten trees 40 units from the camera and 600 about 400 away along x, spread along z: the
    // root splits across z at 499.5; the near trees share a leaf with 300 far ones (walked tree
    // by tree), the other 300 far ones make a leaf wholly beyond the cross-fade (a batch).
    TreeInstanceList trees;
    for (int i = 0; i < 10; ++i)
        trees.push_back(Tree(0.54f + 0.0001f * float(i), 0.45f));
    for (int i = 0; i < 600; ++i)
        trees.push_back(Tree(0.9f, 0.2f + 0.001f * float(i)));
    root = BuildTreeBSP(trees, context, kTreeLeafSize);
    ASSERT_NE(root, nullptr);
    context.treeDistanceSqr = 2000.0f * 2000.0f;
    context.fadeEndSqr = 60.0f * 60.0f;
    Plane planes[6];
    WholeWorld(planes);
    const Vector3f camera(500, 10, 450);
    TreeCollection collected;
    CollectVisibleTrees(*root, planes, collected, camera, context);
    EXPECT_EQ(collected.meshTrees.size(), 10u);
    EXPECT_NEAR(collected.meshTrees[0].temporaryDistance, 40.0f * 40.0f, 0.1f);
    EXPECT_EQ(collected.singleBillboards.size(), 300u);
    ASSERT_EQ(collected.billboardLeaves.size(), 1u);
    TreeBSPNode* far = collected.billboardLeaves[0];
    ASSERT_NE(far->billboardMesh, nullptr);
    EXPECT_EQ(far->billboardState, int(TreeBSPNode::kBillboardDrawn));
    EXPECT_EQ(far->billboardMesh->GetVertexCount(), 4 * far->instances.size());
    // The camera lies below the leaf's x (900) and its z (500..799): region 0 + 3 x 2.
    EXPECT_EQ(far->sortRegionUsed, 6);

    // From the leaf's other side along x only the indices are written again.
    std::vector<UInt16> before(far->billboardMesh->GetSubMeshBuffer16(0),
                               far->billboardMesh->GetSubMeshBuffer16(0) + far->instances.size() * 6);
    const Vector3f firstVertex = *far->billboardMesh->GetVertexBegin();
    TreeCollection again;
    CollectVisibleTrees(*root, planes, again, Vector3f(1500, 10, 450), context);
    EXPECT_EQ(far->sortRegionUsed, 8);
    EXPECT_EQ(*far->billboardMesh->GetVertexBegin(), firstVertex);
    std::vector<UInt16> after(far->billboardMesh->GetSubMeshBuffer16(0),
                              far->billboardMesh->GetSubMeshBuffer16(0) + far->instances.size() * 6);
    EXPECT_EQ(after.size(), before.size());
    // Every tree of the clump has the same x: the two sides sort by ties, but each is a whole
    // set of six-index quads over the same vertices.
    std::vector<UInt16> sortedBefore = before, sortedAfter = after;
    std::sort(sortedBefore.begin(), sortedBefore.end());
    std::sort(sortedAfter.begin(), sortedAfter.end());
    EXPECT_EQ(sortedBefore, sortedAfter);
}

TEST_F(TreeBSPTest, SortRegionsFollowTheCameraAndRegionFourKeepsTheStoredOrder)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    struct Case
    {
        float x, z;
        int region;
    };
    for (const Case c : { Case{ -5, 5, 0 }, Case{ 0, 5, 1 }, Case{ 5, 5, 2 }, Case{ -5, 0, 3 }, Case{ 0, 0, 4 },
                          Case{ 5, 0, 5 }, Case{ -5, -5, 6 }, Case{ 0, -5, 7 }, Case{ 5, -5, 8 } })
        EXPECT_EQ(TreeSortRegion(Vector3f(c.x, 3, c.z), box), c.region) << c.x << ", " << c.z;

    TreeInstanceList trees = { Tree(0.3f, 0.5f), Tree(0.1f, 0.5f), Tree(0.2f, 0.5f) };
    root = BuildTreeBSP(trees, context, kTreeLeafSize);
    TreeCollection out;
    AddBillboardLeaf(*root, out, context);
    const auto quadOrder = [&]() {
        std::vector<int> order;
        const UInt16* indices = root->billboardMesh->GetSubMeshBuffer16(0);
        for (int k = 0; k < 3; ++k)
            order.push_back(indices[k * 6] / 4);
        return order;
    };
    RebuildSortedIndices(*root, 4);
    EXPECT_EQ(quadOrder(), (std::vector<int>{ 0, 1, 2 }));
    // Region 5 (the camera beyond +x) draws the trees of smallest x first.
    RebuildSortedIndices(*root, 5);
    EXPECT_EQ(quadOrder(), (std::vector<int>{ 1, 2, 0 }));
    RebuildSortedIndices(*root, 3);
    EXPECT_EQ(quadOrder(), (std::vector<int>{ 0, 2, 1 }));
}

TEST_F(TreeBSPTest, BillboardVerticesCarryTheImposterAreaTheCornerOffsetsAndAWiderTreesSquare)
{
    // A tree wider than tall (6 wide, 2 tall, top at 2): its billboard is square, 6 x 6, reaching
    // 2 units below the foot and 4 above it at height scale 1.
    TreeDatabase::Prototype wide;
    wide.bounds = AABB(Vector3f(0, 1, 0), Vector3f(3, 1, 3));
    wide.treeWidth = 6.0f;
    wide.treeHeight = 2.0f;
    wide.treeVisibleHeight = 2.0f;
    TreeDatabase::Prototypes prototypes{ &wide };
    context.prototypes = &prototypes;
    const Rectf area(0.25f, 0.0f, 0.5f, 1.0f);
    context.imposterAreas = &area;
    context.imposterAreaCount = 1;
    TreeInstance t = Tree(0.5f, 0.5f);
    t.color = PackedColor32(255, 128, 0, 255);
    t.lightmapColor = PackedColor32(255, 255, 255, 128);
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    BuildBillboardMesh(*mesh, &t, 1, true, context);
    ASSERT_EQ(mesh->GetVertexCount(), 4u);
    const Vector2f uv0[4] = { Vector2f(0.25f, -3), Vector2f(0.75f, -3), Vector2f(0.25f, 3), Vector2f(0.75f, 3) };
    const Vector2f uv1[4] = { Vector2f(-3, -2), Vector2f(3, -2), Vector2f(-3, 4), Vector2f(3, 4) };
    int i = 0;
    for (auto it = mesh->GetUvBegin(0); it != mesh->GetUvEnd(0); ++it, ++i)
        EXPECT_EQ(*it, uv0[i]) << i;
    i = 0;
    for (auto it = mesh->GetUvBegin(1); it != mesh->GetUvEnd(1); ++it, ++i)
        EXPECT_EQ(*it, uv1[i]) << i;
    for (auto it = mesh->GetVertexBegin(); it != mesh->GetVertexEnd(); ++it)
        EXPECT_EQ(*it, Vector3f(500, 0, 500));
    PackedColor32 colors[4];
    mesh->GetColors(colors);
    EXPECT_EQ(colors[2], PackedColor32(255, 128, 0, 128));
    // The bounds: the tree's own box about its foot (height 2, half width 3).
    EXPECT_EQ(mesh->GetBounds().GetCenter(), Vector3f(500, 1, 500));
    EXPECT_EQ(mesh->GetBounds().GetExtent(), Vector3f(3, 1, 3));
    const UInt16* indices = mesh->GetSubMeshBuffer16(0);
    EXPECT_EQ((std::vector<UInt16>(indices, indices + 6)), (std::vector<UInt16>{ 0, 1, 2, 2, 1, 3 }));
    DestroySingleObject(mesh);
}
}  // namespace
}  // namespace TreeBSPTests

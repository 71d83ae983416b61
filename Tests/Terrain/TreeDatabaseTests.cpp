// The tree database: prototype records from prefabs (sizes from the mesh bounds, the alpha
// cutoff, material and billboard copies, the warnings of each bad prefab), instance validation,
// placement on the ground and removal by area.
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/MeshFilter.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/Terrain/TreeDatabase.h"
#include "Tests/Terrain/TerrainTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace TreeDatabaseTests
{
namespace
{
// The three shaders differ in what a tree material can offer. Leaves has a colour, a cutoff and a
// "BillboardShader" dependency that names the second shader; Plain has none of these, which is
// what sets off the soft occlusion warning and leaves its billboard copy on its own shader.
const char kLeavesShader[] =
    "Shader \"TestTree/Leaves\" { Properties { _Color (\"Main\", Color) = (1,1,1,1) "
    "_Cutoff (\"Cutoff\", Range(0,1)) = 0.5 } SubShader { Pass { } } Dependency \"BillboardShader\" = \"TestTree/Billboard\" }";
const char kBillboardShader[] = "Shader \"TestTree/Billboard\" { SubShader { Pass { } } }";
const char kPlainShader[] = "Shader \"TestTree/Plain\" { SubShader { Pass { } } }";

// Builds prefabs by hand around one shared mesh and one ramp terrain, so each test changes only
// the part it checks. Game objects and terrain go through MakeUser and MakeTerrain, whose lists
// the base fixture empties at the end of the case.
class TreeDatabaseTest : public TerrainTest
{
protected:
    TreeDatabaseTest()
    {
        leaves = MakeRegisteredShader(kLeavesShader);
        billboard = MakeRegisteredShader(kBillboardShader);
        plain = MakeRegisteredShader(kPlainShader);
        // Bounds centre (0, 5, 0), extent (1, 5, 2).
        mesh = Track(CreateObjectFromCode<Mesh>());
        // The first two points are opposite corners of the box and the third is its centre, so it
        // adds nothing to the bounds. No triangles are set, as the tests need only the mesh's size
        // and its ID.
        const Vector3f corners[] = { Vector3f(-1, 0, -2), Vector3f(1, 10, 2), Vector3f(0, 5, 0) };
        mesh->SetVertices(corners, 3);
        mesh->RecalculateBounds();
        // With 33 samples the height is x / 32, so the normalised ground height equals the
        // normalised x: sample 8 lies at x 0.25 and has height 0.25.
        terrain = MakeTerrain(33, Vector3f(100, 50, 100), [](int x, int) { return float(x) / 32.0f; });
    }

    // The colour differs from the shader's default white, so a record that holds it must have read
    // it from the material.
    Material* LeafMaterial(float cutoff)
    {
        Material* m = MakeMaterial(leaves);
        m->SetFloat(FastPropertyName("_Cutoff"), cutoff);
        m->SetColor(FastPropertyName("_Color"), ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f));
        return m;
    }
    // A prefab with the parts asked for; materials as given (null entries stay unresolved).
    Vorna::GameObject* Prefab(const char* name, bool filter, bool renderer, std::vector<Material*> materials)
    {
        Vorna::GameObject* go = MakeUser(name);
        if (filter)
        {
            MeshFilter* f = NewTestObject<MeshFilter>();
            Vorna::GameObject::AddComponentInternal(*go, *f);
            // Every filter refers to the fixture's mesh, which lets the tests compare a record's
            // mesh ID with this one object.
            f->SetSharedMesh(PPtr<Mesh>(mesh));
        }
        if (renderer)
        {
            MeshRenderer* r = NewTestObject<MeshRenderer>();
            Vorna::GameObject::AddComponentInternal(*go, *r);
            // The slot count is set first, since the loop below fills slots by index; an empty
            // list leaves the renderer with none.
            r->SetMaterialCount(int(materials.size()));
            for (size_t i = 0; i < materials.size(); ++i)
                r->SetMaterial(PPtr<Material>(materials[i]), int(i));
        }
        return go;
    }
    // Positions are fractions of the terrain's size. The 0.5 height is only a filler: tests that
    // check the height set their own or let the database place the tree.
    TreeInstance Tree(float x, float z, int index)
    {
        TreeInstance t;
        t.position = Vector3f(x, 0.5f, z);
        t.index = index;
        return t;
    }

    Shader* leaves = nullptr;
    Shader* billboard = nullptr;
    Shader* plain = nullptr;
    Mesh* mesh = nullptr;
    TerrainData* terrain = nullptr;
};

TEST_F(TreeDatabaseTest, APrototypeRecordTakesItsSizeFromTheMeshAndCopiesItsMaterials)
{
    Material* material = LeafMaterial(0.25f);
    Vorna::GameObject* prefab = Prefab("Oak", true, true, { material });
    TreeDatabase& trees = terrain->GetTreeDatabase();
    TreePrototype prototype;
    prototype.prefab = PPtr<Vorna::GameObject>(prefab);
    prototype.bendFactor = 0.75f;
    LogCapture log;
    // Setting the prototypes also builds the runtime records, which is why they can be read
    // straight afterwards without a refresh.
    trees.SetTreePrototypes(TreeDatabase::TreePrototypes(1, prototype));
    EXPECT_EQ(log.Text(), "");
    ASSERT_EQ(trees.GetRuntimePrototypes().size(), 1u);
    const TreeDatabase::Prototype& record = *trees.GetRuntimePrototypes()[0];
    EXPECT_EQ(record.prefab, prefab->GetInstanceID());
    EXPECT_EQ(record.mesh, mesh->GetInstanceID());
    // The height is the mesh's full extent in y, 0 to 10. The width of 3.8 is a little under the
    // mesh's depth of 4 along z, and the aspect ratio is width over height, 3.8 / 10.
    EXPECT_FLOAT_EQ(record.treeHeight, 10.0f);
    EXPECT_FLOAT_EQ(record.treeVisibleHeight, 10.0f);
    EXPECT_FLOAT_EQ(record.treeWidth, 3.8f);
    EXPECT_FLOAT_EQ(record.treeAspectRatio, 0.38f);
    EXPECT_FLOAT_EQ(record.bendFactor, 0.75f);
    ASSERT_EQ(record.inverseAlphaCutoff.size(), 1u);
    // Despite the name this is not 1 / cutoff, which would be 4 for a cutoff of 0.25; the expected
    // 2 is 0.5 / 0.25.
    EXPECT_FLOAT_EQ(record.inverseAlphaCutoff[0], 2.0f);
    EXPECT_EQ(record.originalMaterialColors[0], ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f));
    ASSERT_NE(record.materials[0], nullptr);
    // The record must hold a copy, not the prefab's own material, because a refresh destroys what
    // the record holds.
    EXPECT_NE(record.materials[0], material);
    EXPECT_EQ(record.materials[0]->GetShader(), leaves);
    EXPECT_EQ(record.materials[0]->GetHideFlags(), 13);
    ASSERT_NE(record.imposterMaterials[0], nullptr);
    EXPECT_EQ(record.imposterMaterials[0]->GetShader(), billboard);
    EXPECT_EQ(record.imposterMaterials[0]->GetHideFlags(), 13);
    // Refreshing again destroys the earlier copies.
    const int copy = record.materials[0]->GetInstanceID();
    // The old copy is looked up by its ID afterwards, since its pointer must not be used once the
    // refresh has destroyed the object.
    trees.RefreshPrototypes();
    EXPECT_EQ(Object::IDToPointer(copy), nullptr);
}

TEST_F(TreeDatabaseTest, EachBadPrefabIsReportedAndKeepsAPartialRecord)
{
    Material* leaf = LeafMaterial(0.5f);
    // Stays alive until the LostMaterial prefab has been given it, and is then destroyed so that
    // the prefab's second slot refers to nothing.
    Material* gone = LeafMaterial(0.5f);
    Material* plainMaterial = MakeMaterial(plain);
    struct Case
    {
        const char* name;
        bool filter, renderer;
        std::vector<Material*> materials;
        const char* message;
        // How far the record gets depends on the fault. Without a filter or renderer it has
        // neither mesh nor materials; with a lost material it keeps the mesh but no materials, not
        // even the valid first one; an unsuitable shader only warns and the record is complete.
        bool hasMesh;
        size_t materialCount;
    };
    const Case cases[] = {
        { "NoFilter", false, true, { leaf }, "The tree NoFilter couldn't be instanced because the prefab contains no valid "
          "mesh renderer", false, 0 },
        { "NoRenderer", true, false, {}, "The tree NoRenderer couldn't be instanced because the prefab contains no valid "
          "mesh renderer", false, 0 },
        { "LostMaterial", true, true, { leaf, gone }, "The tree LostMaterial couldn't be instanced because one of the "
          "materials is missing", true, 0 },
        { "PlainShader", true, true, { plainMaterial }, "The tree PlainShader must use the Nature/Soft Occlusion shader. "
          "Otherwise billboarding/lighting will not work correctly.", true, 1 },
    };
    for (const Case& c : cases)
    {
        Vorna::GameObject* prefab = Prefab(c.name, c.filter, c.renderer, c.materials);
        // Only the LostMaterial row has two materials, so this runs once. It has to follow Prefab,
        // which needs the live pointer to fill the slot.
        if (c.materials.size() == 2)
            DestroySingleObject(gone);
        TreePrototype prototype;
        prototype.prefab = PPtr<Vorna::GameObject>(prefab);
        LogCapture log;
        terrain->GetTreeDatabase().SetTreePrototypes(TreeDatabase::TreePrototypes(1, prototype));
        EXPECT_TRUE(log.Contains(c.message)) << c.name << ": " << log.Text();
        // Taken anew in each pass, because setting the prototypes replaces the records of the pass
        // before.
        const TreeDatabase::Prototype& record = *terrain->GetTreeDatabase().GetRuntimePrototypes()[0];
        EXPECT_EQ(record.prefab, prefab->GetInstanceID()) << c.name;
        EXPECT_EQ(record.mesh, c.hasMesh ? mesh->GetInstanceID() : 0) << c.name;
        ASSERT_EQ(record.materials.size(), c.materialCount) << c.name;
        // Without the billboard shader the billboard copy keeps the material's own.
        if (c.materialCount == 1)
        {
            EXPECT_EQ(record.imposterMaterials[0]->GetShader(), plain) << c.name;
        }
    }
    TreePrototype missing;
    missing.prefab = PPtr<Vorna::GameObject>(987654);
    // The message for a missing prefab names the terrain asset, as there is no prefab name to
    // give.
    terrain->SetName("Hills");
    LogCapture log;
    terrain->GetTreeDatabase().SetTreePrototypes(TreeDatabase::TreePrototypes(1, missing));
    EXPECT_TRUE(log.Contains("A tree couldn't be loaded because the prefab is missing.\nPlease select any instance of the "
                             "Hills asset in a scene and make it reference only tree prefabs that exist."))
        << log.Text();
    // The unresolved ID stays in the record, so the record list still lines up with the prototype
    // list.
    EXPECT_EQ(terrain->GetTreeDatabase().GetRuntimePrototypes()[0]->prefab, 987654);
    // A reference to an object of another class is as missing as one to nothing.
    missing.prefab = PPtr<Vorna::GameObject>(leaf->GetInstanceID());
    // The same message was logged just above; without clearing, the next check would pass on the
    // old text.
    log.Clear();
    terrain->GetTreeDatabase().SetTreePrototypes(TreeDatabase::TreePrototypes(1, missing));
    EXPECT_TRUE(log.Contains("A tree couldn't be loaded because the prefab is missing.")) << log.Text();
    EXPECT_TRUE(terrain->GetTreeDatabase().GetRuntimePrototypes()[0]->materials.empty());
}

TEST_F(TreeDatabaseTest, ValidationClampsPositionsAndIndices)
{
    TreeDatabase& trees = terrain->GetTreeDatabase();
    // The expected values follow a clamp to 0..count - 1 that tests the lower bound first and
    // applies one bound only. With two prototypes 7 becomes 1 and -1 becomes 0; with none the
    // upper bound is -1, so 5 becomes -1 while -3 still becomes 0.
    struct Case
    {
        int prototypes;
        int index;
        int expected;
    };
    // With no prototypes every non-negative index becomes -1.
    const Case cases[] = { { 0, 0, -1 }, { 0, 5, -1 }, { 0, -3, 0 }, { 2, 1, 1 }, { 2, 7, 1 }, { 2, -1, 0 } };
    for (const Case& c : cases)
    {
        // Only the number of prototypes matters here, so empty ones without a prefab will do.
        trees.GetTreePrototypes().assign(size_t(c.prototypes), TreePrototype());
        TreeInstance t = Tree(-0.5f, 1.5f, c.index);
        // Puts all three coordinates out of range: (-0.5, 2, 1.5) must come back as (0, 1, 1).
        t.position.y = 2.0f;
        trees.GetInstances().assign(1, t);
        trees.ValidateTrees();
        const TreeInstance& v = trees.GetInstances()[0];
        EXPECT_EQ(v.index, c.expected) << c.prototypes << " " << c.index;
        EXPECT_EQ(v.position, Vector3f(0.0f, 1.0f, 1.0f));
    }
}

TEST_F(TreeDatabaseTest, AddedAndRecalculatedTreesStandOnTheGround)
{
    TreeDatabase& trees = terrain->GetTreeDatabase();
    trees.GetTreePrototypes().assign(1, TreePrototype());
    TreeInstance t = Tree(0.25f, 0.5f, 0);
    t.position.y = 0.9f;
    // The tree comes in at height 0.9, well above the ramp's 0.25 at this x, so the check below
    // passes only if AddTree replaces the height.
    trees.AddTree(t);
    ASSERT_EQ(trees.GetInstances().size(), 1u);
    // The ramp rises along x: normalised height x.
    EXPECT_NEAR(trees.GetInstances()[0].position.y, 0.25f, 1e-4f);
    // Both coordinates are off the terrain. They are clamped to x 1 and z 0, and the height is
    // that of the clamped spot, the top of the ramp.
    TreeInstance outside = Tree(1.5f, -0.25f, 0);
    trees.AddTree(outside);
    EXPECT_EQ(trees.GetInstances()[1].position.x, 1.0f);
    EXPECT_EQ(trees.GetInstances()[1].position.z, 0.0f);
    EXPECT_NEAR(trees.GetInstances()[1].position.y, 1.0f, 1e-4f);
    // Flatten the terrain: every tree goes down with it.
    std::vector<float> flat(33 * 33, 0.0f);
    terrain->GetHeightmap().SetHeights(0, 0, 33, 33, flat.data(), false);
    trees.RecalculateTreePositions();
    for (const TreeInstance& tree : trees.GetInstances())
        EXPECT_EQ(tree.position.y, 0.0f);
}

// The distances from the centre are 0, 0.25, 0.125 and 0.375 in the order the trees are added. The
// radius is inclusive, so 0.25 takes the second tree too, and prototype -1 matches every tree. In
// the last row only the third tree is near enough besides the first, but both have prototype 0, so
// nothing goes.
TEST_F(TreeDatabaseTest, RemoveTreesTakesThoseWithinTheRadiusOfTheGivenPrototypes)
{
    TreeDatabase& trees = terrain->GetTreeDatabase();
    trees.GetTreePrototypes().assign(2, TreePrototype());
    struct Case
    {
        int prototype;
        float radius;
        int removed;
        std::vector<float> keptX;
    };
    // Trees at x 0.5 (index 0), 0.75 (index 1, exactly at radius 0.25), 0.625 (index 0) and 0.875
    // (index 1), all at z 0.5; every distance is exact in binary.
    const Case cases[] = {
        { -1, 0.25f, 3, { 0.875f } },
        { 0, 0.25f, 2, { 0.75f, 0.875f } },
        { 1, 0.25f, 1, { 0.5f, 0.625f, 0.875f } },
        { -1, 0.0625f, 1, { 0.75f, 0.625f, 0.875f } },
        { 1, 0.125f, 0, { 0.5f, 0.75f, 0.625f, 0.875f } },
    };
    for (const Case& c : cases)
    {
        // Each row starts from the full set, as the row before may have removed trees.
        trees.GetInstances().clear();
        trees.GetInstances().push_back(Tree(0.5f, 0.5f, 0));
        trees.GetInstances().push_back(Tree(0.75f, 0.5f, 1));
        trees.GetInstances().push_back(Tree(0.625f, 0.5f, 0));
        trees.GetInstances().push_back(Tree(0.875f, 0.5f, 1));
        EXPECT_EQ(trees.RemoveTrees(Vector2f(0.5f, 0.5f), c.radius, c.prototype), c.removed) << c.prototype << " " << c.radius;
        std::vector<float> kept;
        for (const TreeInstance& t : trees.GetInstances())
            kept.push_back(t.position.x);
        // Comparing whole lists also checks that the trees left keep their order.
        EXPECT_EQ(kept, c.keptX) << c.prototype << " " << c.radius;
    }
}

TEST_F(TreeDatabaseTest, RemovingAPrototypeIsAnEditorOperation)
{
    TreeDatabase& trees = terrain->GetTreeDatabase();
    trees.GetTreePrototypes().assign(2, TreePrototype());
    LogCapture log;
    trees.RemoveTreePrototype(0);
    EXPECT_TRUE(log.Contains("only implemented in editor")) << log.Text();
    // The call must leave the list alone as well as log its message.
    EXPECT_EQ(trees.GetTreePrototypes().size(), 2u);
}

TEST(TreeGeometry, PlaneSideAndHorizontalBoxDistance)
{
    // The side is the sign of normal · point + distance: 1.5 - 1 is positive, so in front. A point
    // exactly on the plane gives 0 and does not count as in front.
    EXPECT_TRUE(TreePointInFrontOfPlane(Vector3f(0, 1, 0), -1.0f, Vector3f(5, 1.5f, 5)));
    EXPECT_FALSE(TreePointInFrontOfPlane(Vector3f(0, 1, 0), -1.0f, Vector3f(5, 1.0f, 5)));
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // The height of 100 plays no part. Over the box the distance is 0; from (4, -3) it is 4 - 1 =
    // 3 along x and 3 - 1 = 2 along z, squared and added.
    EXPECT_EQ(TreeSqrHorizontalDistanceToBox(Vector3f(0.5f, 100, -0.5f), box), 0.0f);
    EXPECT_EQ(TreeSqrHorizontalDistanceToBox(Vector3f(4, 100, -3), box), 9.0f + 4.0f);
}
}  // namespace
}  // namespace TreeDatabaseTests

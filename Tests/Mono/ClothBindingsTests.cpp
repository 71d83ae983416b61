// VornaEngine.Cloth, InteractiveCloth, SkinnedCloth and ClothRenderer internal calls reached from
// C# over components made in code on the recording kit: the cloth members on both classes, whole
// buffers (empty, never null), collider arguments that may be null, the coefficient count check
// and the renderer's flag; the table's cloth block.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "Runtime/BaseClasses/InternalCallRegistry.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/InteractiveCloth.h"
#include "Runtime/Dynamics/SkinnedCloth.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Misc/ClothRenderer.h"
#include "Runtime/Filters/SkinnedMeshRenderer.h"
#include "Tests/Mono/PhysicsBindingCallTest.h"
#include "Tests/Utilities/LogCapture.h"
#include "NewDynamicsBindings.gen.h"

namespace
{
// Each test makes its components natively, passes their wrappers to a script method chosen by name
// and compares the one string that comes back, then checks the native object itself where the
// string alone proves too little.
class ClothBindingsTest : public PhysicsBindingCallTest
{
protected:
    ClothBindingsTest() : PhysicsBindingCallTest("ClothCalls") {}
    void TearDown() override
    {
        // The base teardown runs while the meshes still exist, because cloths and renderers made
        // by a test refer to them; only then are they destroyed.
        PhysicsBindingCallTest::TearDown();
        for (Mesh* mesh : meshes)
            DestroySingleObject(mesh);
    }
    // A 3 x 3 grid of side 1 with normals up.
    Mesh* Grid()
    {
        Mesh* mesh = CreateObjectFromCode<Mesh>();
        meshes.push_back(mesh);
        Vector3f positions[9], normals[9];
        for (int i = 0; i < 9; ++i)
        {
            // The column is i % 3 and the row i / 3, half a unit apart: i = 5 gives (1, 0, 0.5).
            // Vertex 0 lies at the origin, which the collider test relies on.
            positions[i] = Vector3f(0.5f * float(i % 3), 0.0f, 0.5f * float(i / 3));
            normals[i] = Vector3f(0, 1, 0);
        }
        std::vector<UInt32> indices;
        for (int z = 0; z < 2; ++z)
            for (int x = 0; x < 2; ++x)
            {
                // Corners of one cell: b is beside a, c one row on, d opposite a. The last cell (x
                // = 1, z = 1) has 4, 5, 7, 8 and gives triangles 4 7 5 and 5 7 8, wound so that
                // they face up like the normals. Four cells make 24 indices.
                const UInt32 a = UInt32(z * 3 + x), b = a + 1, c = a + 3, d = c + 1;
                for (UInt32 i : { a, c, b, b, c, d })
                    indices.push_back(i);
            }
        mesh->SetVertices(positions, 9);
        mesh->SetNormals(normals, 9);
        mesh->SetIndices(indices.data(), UInt32(indices.size()), 0, kTopologyTriangles);
        mesh->SetName("Grid");
        return mesh;
    }
    // The mesh and tear factor are set before the component joins the game object, so it is
    // already configured when added. A null mesh is allowed and gives a cloth without vertices.
    InteractiveCloth& Interactive(Vorna::GameObject& go, Mesh* mesh, float tearFactor = 0.0f)
    {
        InteractiveCloth* cloth = static_cast<InteractiveCloth*>(Object::Produce(InteractiveCloth::GetClassIDStatic()));
        cloth->Reset();
        cloth->SetEnabled(true);
        cloth->SetTearFactor(tearFactor);
        cloth->SetMesh(PPtr<Mesh>(mesh));
        go.AddComponentInternal(cloth);
        return *cloth;
    }
    // The mesh goes to the renderer, which must be on the game object before the cloth is added.
    // With a null mesh the cloth has no coefficients.
    SkinnedCloth& Skinned(Vorna::GameObject& go, Mesh* mesh)
    {
        SkinnedMeshRenderer& renderer = Add<SkinnedMeshRenderer>(go);
        renderer.SetMesh(PPtr<Mesh>(mesh));
        SkinnedCloth* cloth = static_cast<SkinnedCloth*>(Object::Produce(SkinnedCloth::GetClassIDStatic()));
        cloth->Reset();
        cloth->SetEnabled(true);
        go.AddComponentInternal(cloth);
        return *cloth;
    }
    // Mono takes an object argument as the reference itself but a value type by address, hence a
    // beside &b.
    std::string Call2Int(const char* name, MonoObject* a, int b)
    {
        void* arguments[] = { a, &b };
        return Call(name, arguments);
    }
    std::vector<Mesh*> meshes;
};

TEST_F(ClothBindingsTest, SharedMembersReachEitherClothClassAndClamp)
{
    InteractiveCloth& interactive = Interactive(At("Flag", Vector3f()), Grid());
    LogCapture log;
    // The script passes values outside 0 to 1; they are logged and clamped instead of raising, so
    // the whole string still arrives. The call leaves the cloth disabled, which the suspend count
    // of 1 shows until Enable brings it back to 0.
    EXPECT_EQ(Call1("Shared", Wrap(&interactive)), "1 0.5 0 0.25 False True 1 2 3 0 0 4 False");
    EXPECT_TRUE(log.Contains("value must be smaller than or equal to 1"));
    EXPECT_TRUE(log.Contains("value must be greater than or equal to 0"));
    EXPECT_EQ(1, interactive.GetSuspendCount()) << "set_enabled reached Cloth::SetEnabled";
    EXPECT_EQ(Call1("Enable", Wrap(&interactive)), "True");
    EXPECT_EQ(0, interactive.GetSuspendCount());

    SkinnedCloth& skinned = Skinned(At("Cape", Vector3f()), Grid());
    ASSERT_NE(nullptr, skinned.GetKitCloth());
    EXPECT_EQ(Call1("Shared", Wrap(&skinned)), "1 0.5 0 0.25 False True 1 2 3 0 0 4 False");
    // SkinnedCloth's own SetEnabled: the renderer no longer hands its skinning to the cloth.
    EXPECT_EQ(Call1("Enable", Wrap(&skinned)), "True");
    EXPECT_EQ(Call1("Skinned", Wrap(&skinned)), "2 -1 True");
    // An InteractiveCloth member on a skinned cloth raises.
    void* arguments[] = { WrapperOfID("InteractiveCloth", skinned.GetInstanceID()), nullptr };
    // The wrapper's managed class fits the call, so only the native class test can refuse it. The
    // null collider is not the cause: the same method accepts null on a real InteractiveCloth.
    EXPECT_EQ(Call("Interactive", arguments), "NullReferenceException:");
}

TEST_F(ClothBindingsTest, BuffersAreWholeAndEmptyWithoutStorage)
{
    // A tearable cloth keeps room for as many vertices again, zeroed.
    InteractiveCloth& cloth = Interactive(At("Flag", Vector3f(0, 3, 0)), Grid(), 0.5f);
    // 9 grid vertices and 9 spare ones give 18, so the buffer length is not the mesh's vertex
    // count.
    EXPECT_EQ(Call1("Buffers", Wrap(&cloth)), "18 0 0 0 / 18");
    InteractiveCloth& bare = Interactive(At("Bare", Vector3f()), nullptr);
    EXPECT_EQ(Call1("EmptyBuffers", Wrap(&bare)), "0 0");
}

TEST_F(ClothBindingsTest, InteractiveMembersTakeNullCollidersQuietly)
{
    InteractiveCloth& cloth = Interactive(At("Flag", Vector3f()), Grid());
    // Post and flag both stand at the origin, so the box surrounds vertex 0; with the post far
    // away the attachment check below would fail.
    BoxCollider& box = Add<BoxCollider>(At("Post", Vector3f()));
    void* arguments[] = { Wrap(&cloth), Wrap(&box) };
    EXPECT_EQ(Call("Interactive", arguments), "1 3 0.5 0.25 0.75 False 1 0 Grid");
    EXPECT_TRUE(cloth.GetKitCloth()->isAttached(0)) << "the post's box covers the first corner";
    void* none[] = { Wrap(&cloth), nullptr };
    // The string is the same with and without a collider, so it says nothing about attachment;
    // isAttached(0) above is what proves that.
    EXPECT_EQ(Call("Interactive", none), "1 3 0.5 0.25 0.75 False 1 0 Grid");
}

TEST_F(ClothBindingsTest, CoefficientsMustMatchTheVertexCount)
{
    SkinnedCloth& cloth = Skinned(At("Cape", Vector3f()), Grid());
    ASSERT_EQ(9u, cloth.GetCoefficients().size());
    LogCapture log;
    // With 1 the script's array does not fit the 9 vertices: the set is refused with a log line
    // and 0.05 is still read back. With 0 the count fits and 0.25 is read back.
    EXPECT_EQ(Call2Int("Coefficients", Wrap(&cloth), 1), "9 0.05 0.5 / 9 0.05");
    EXPECT_TRUE(log.Contains("Number of coefficients must match number of vertices!"));
    // Without clearing, the message from the refused set would still be found by the check for its
    // absence.
    log.Clear();
    EXPECT_EQ(Call2Int("Coefficients", Wrap(&cloth), 0), "9 0.05 0.5 / 9 0.25");
    EXPECT_FALSE(log.Contains("Number of coefficients"));
    // Null: 0 matches a cloth without coefficients, not one with them.
    EXPECT_EQ(Call1("NullCoefficients", Wrap(&cloth)), "9");
    // The refused null leaves all 9 coefficients in place, and the message is new, as the log was
    // just shown to lack it.
    EXPECT_TRUE(log.Contains("Number of coefficients must match number of vertices!"));
    SkinnedCloth& empty = Skinned(At("Empty", Vector3f()), nullptr);
    log.Clear();
    EXPECT_EQ(Call1("NullCoefficients", Wrap(&empty)), "0");
    EXPECT_FALSE(log.Contains("Number of coefficients"));
}

TEST_F(ClothBindingsTest, TheRendererStoresItsPauseFlag)
{
    Vorna::GameObject& go = At("Flag", Vector3f());
    Interactive(go, Grid());
    ClothRenderer& renderer = Add<ClothRenderer>(go);
    EXPECT_EQ(Call1("Renderer", Wrap(&renderer)), "True False");
    // The last value the script read must also be the one held natively.
    EXPECT_FALSE(renderer.GetPauseWhenNotVisible());
}

TEST_F(ClothBindingsTest, TheClothCallsFollowEachOtherAtTheEndOfTheTable)
{
    // Cloth 20, InteractiveCloth 20, SkinnedCloth 7, ClothRenderer 2, in this order, last in the table.
    const InternalCallTable& table = GetNewDynamicsBindingsTable();
    // A null name ends the table and is not counted, so the last call is at count - 1.
    size_t count = 0;
    while (table.names[count] != nullptr)
        ++count;
    struct Block { const char* prefix; size_t size; };
    const Block blocks[] = { { "VornaEngine.Cloth::", 20 }, { "VornaEngine.InteractiveCloth::", 20 },
                             { "VornaEngine.SkinnedCloth::", 7 }, { "VornaEngine.ClothRenderer::", 2 } };
    size_t at = count - (20 + 20 + 7 + 2);
    // The 19 characters include the "::", so ClothRenderer does not match. A Cloth entry here
    // would mean that block holds more than 20 calls.
    EXPECT_NE(0u, std::strncmp(table.names[at - 1], "VornaEngine.Cloth::", 19));
    // The index at runs on from one block to the next, which checks order as well as size: Cloth
    // starts at count - 49, InteractiveCloth at count - 29, SkinnedCloth at count - 9 and
    // ClothRenderer at count - 2.
    for (const Block& b : blocks)
        for (size_t i = 0; i < b.size; ++i, ++at)
            EXPECT_EQ(0, std::strncmp(table.names[at], b.prefix, std::strlen(b.prefix))) << table.names[at];
    EXPECT_STREQ("VornaEngine.Cloth::get_bendingStiffness", table.names[count - 49]);
    EXPECT_STREQ("VornaEngine.InteractiveCloth::DetachFromCollider", table.names[count - 10]);
    EXPECT_STREQ("VornaEngine.ClothRenderer::set_pauseWhenNotVisible", table.names[count - 1]);
}
}  // namespace

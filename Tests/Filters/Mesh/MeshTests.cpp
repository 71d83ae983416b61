// The mesh model: a new mesh, Clear, users and their messages, destruction and the per-owner copy.
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Serialize/TransferUtility.h"
#include <cstring>
#include "Tests/Filters/Mesh/MeshTestUsers.h"

namespace
{
// The pointer turns null only in the deletion callback, so a test can tell from it that the
// callback ran.
class TestIntermediateUser : public IntermediateMeshUser
{
public:
    explicit TestIntermediateUser(Mesh* mesh) : m_Mesh(mesh) {}
    void OnMeshDeleted() override { m_Mesh = nullptr; }
    Mesh* m_Mesh;
};

// Fills four channels (positions, normals, colours and the first UV set), one triangle and one
// bind pose. The tests below rely on these being the channels of mask 0x0f.
void FillMesh(Mesh& mesh)
{
    const Vector3f p[3] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0) };
    const Vector2f uv[3] = { Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1) };
    const PackedColor32 c[3] = { PackedColor32(10, 20, 30, 40), PackedColor32(1, 2, 3, 4), PackedColor32(5, 6, 7, 8) };
    mesh.SetVertices(p, 3);
    mesh.SetNormals(p, 3);
    mesh.SetUv(0, uv, 3);
    mesh.SetColors(c, 3);
    const UInt32 t[3] = { 0, 1, 2 };
    mesh.SetIndices(t, 3, 0, kTopologyTriangles);
    Matrix4x4f pose;
    pose.SetTranslate(Vector3f(1, 2, 3));
    mesh.SetBindposes(&pose, 1);
}
}

TEST(MeshModel, ANewMeshIsEmptyAndReadable)
{
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    // A new mesh has one empty sub-mesh, not none, so indices can be set for sub-mesh 0 without
    // setting a count first.
    ASSERT_EQ(1u, mesh->GetSubMeshCount());
    const SubMesh& s = mesh->GetSubMesh(0);
    EXPECT_EQ(0u, s.firstByte + s.indexCount + s.firstVertex + s.vertexCount);
    EXPECT_EQ(kTopologyTriangles, s.topology);
    EXPECT_EQ(Vector3f(0, 0, 0), s.localAABB.GetExtent());
    EXPECT_TRUE(mesh->GetIsReadable());
    EXPECT_EQ(nullptr, mesh->GetVBO());
    // The const call only reports the cached value, and -1 is what it gives on a mesh for which
    // nothing has been computed.
    EXPECT_EQ(-1, static_cast<const Mesh*>(mesh)->GetMaxBoneIndexCached());
    EXPECT_TRUE(mesh->GetVerticesDirty());
    EXPECT_TRUE(mesh->GetIndicesDirty());
    EXPECT_EQ(0u, mesh->GetVertexCount());
    DestroySingleObject(mesh);
}

TEST(MeshModel, ClearKeepsBindPosesAndOptionallyTheChannels)
{
    for (bool keep : { true, false })
    {
        MeshWithUser m;
        FillMesh(*m.mesh);
        // The extra sub-mesh is there so that the count of 1 after Clear shows a reset.
        m.mesh->SetSubMeshCount(2);
        ClearReceivedMessages();
        m.mesh->Clear(keep);
        EXPECT_EQ(1, CountReceived("OnDidModifyMesh"));
        // Together with the line above, this rules out a second message of another kind, such as
        // one about the bounds.
        EXPECT_EQ(int(ReceivedMeshMessages().size()), 1);
        EXPECT_EQ(0u, m.mesh->GetVertexCount());
        // The kept channels count as available even with no vertices in them, which is why the
        // vertices set below bring them back.
        EXPECT_EQ(keep ? 0x0fu : 0u, m.mesh->GetAvailableChannels());
        EXPECT_EQ(1u, m.mesh->GetSubMeshCount());
        EXPECT_EQ(0u, m.mesh->GetSubMesh(0).indexCount);
        EXPECT_EQ(0u, m.mesh->GetIndexBuffer().size());
        EXPECT_EQ(1u, m.mesh->GetBindposes().size());
        EXPECT_FALSE(m.mesh->GetColorsSwapped());
        EXPECT_TRUE(m.mesh->GetVerticesDirty());
        // Vertices set after the clear give the kept channels their default values.
        const Vector3f p[2] = { Vector3f(1, 1, 1), Vector3f(2, 2, 2) };
        m.mesh->SetVertices(p, 2);
        EXPECT_EQ(keep ? 0x0fu : 0x01u, m.mesh->GetAvailableChannels());
        if (keep)
        {
            EXPECT_EQ(Vector3f(0, 0, 0), m.mesh->GetNormalBegin()[1]);
            // Kept colours default to opaque white, while normals and UVs default to zero.
            EXPECT_EQ(PackedColor32(255, 255, 255, 255), m.mesh->GetColorBegin()[1]);
            EXPECT_EQ(0.0f, m.mesh->GetUvBegin(0)[1].y);
        }
    }
}

TEST(MeshModel, UsersHearMessagesInLinkOrderAndMayUnlink)
{
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    MeshTestUser a, b, c;
    mesh->AddObjectUser(a.node);
    mesh->AddObjectUser(b.node);
    mesh->AddObjectUser(c.node);
    mesh->AddObjectUser(a.node);  // relinking moves it to the back
    b.unlinkOnMessage = true;
    ClearReceivedMessages();
    // The relinked user a is now last, so the order is b, c, a. User b leaves the list while its
    // own message is handled, and c must still be reached, so sending may not depend on the
    // current node staying linked.
    mesh->SetBounds(AABB());
    ASSERT_EQ(3u, ReceivedMeshMessages().size());
    EXPECT_EQ(b.object, ReceivedMeshMessages()[0].receiver);
    EXPECT_EQ(c.object, ReceivedMeshMessages()[1].receiver);
    EXPECT_EQ(a.object, ReceivedMeshMessages()[2].receiver);
    EXPECT_FALSE(b.node.IsInList());

    TestIntermediateUser intermediate(mesh);
    mesh->AddIntermediateUser(intermediate);
    ClearReceivedMessages();
    DestroySingleObject(mesh);
    // Only a and c are left to hear of the deletion, as b has unlinked itself. The total of two
    // shows that no other message goes with it.
    EXPECT_EQ(2, CountReceived("OnDidModifyMeshDelete"));
    EXPECT_EQ(2u, ReceivedMeshMessages().size());
    EXPECT_EQ(nullptr, intermediate.m_Mesh);
    EXPECT_FALSE(intermediate.IsInList());
    // Destroying the mesh also unlinks the nodes of its users, so no list refers to the dead mesh
    // when the users are destroyed later.
    EXPECT_FALSE(a.node.IsInList());
    EXPECT_FALSE(c.node.IsInList());
    ClearReceivedMessages();
}

TEST(MeshModel, InstantiateMakesOneCopyPerOwner)
{
    Mesh* shared = CreateObjectFromCode<Mesh>();
    shared->SetName("Rock");
    FillMesh(*shared);
    // Any named object can own a copy.
    Object* owner = CreateObjectFromCode<Mesh>();
    owner->SetName("Filter");
    Object* other = Object::Produce(CLASS_MeshFilter);

    Mesh* copy = InstantiateMesh(shared, owner);
    ASSERT_NE(nullptr, copy);
    EXPECT_NE(shared, copy);
    EXPECT_STREQ("Rock Instance", copy->GetName());
    EXPECT_EQ(owner->GetInstanceID(), copy->GetInstantiatedFor());
    EXPECT_LT(copy->GetInstanceID(), 0);
    // A copy that already belongs to the owner is returned as it is. Without this, each request
    // would make another copy and add another suffix to the name.
    EXPECT_EQ(copy, InstantiateMesh(copy, owner));
    EXPECT_EQ(3u, copy->GetVertexCount());
    EXPECT_EQ(shared->GetAvailableChannels(), copy->GetAvailableChannels());
    // Comparing raw bytes checks every channel and the layout of the vertex data at once.
    EXPECT_EQ(0, std::memcmp(shared->GetVertexData().GetDataPtr(), copy->GetVertexData().GetDataPtr(),
                             shared->GetVertexData().GetDataSize()));
    EXPECT_EQ(shared->GetIndexBuffer().size(), copy->GetIndexBuffer().size());
    EXPECT_EQ(1u, copy->GetBindposes().size());
    EXPECT_EQ(3.0f, copy->GetBindposes()[0].GetPosition().z);

    // A different owner gets a copy of its own, even when the source is itself a copy, and the
    // suffix is added a second time.
    Mesh* second = InstantiateMesh(copy, other);
    EXPECT_NE(copy, second);
    EXPECT_STREQ("Rock Instance Instance", second->GetName());

    // A null source is allowed and gives an empty mesh that takes the owner's name, without the
    // suffix.
    Mesh* empty = InstantiateMesh(nullptr, owner);
    EXPECT_STREQ("Filter", empty->GetName());
    EXPECT_EQ(0u, empty->GetVertexCount());
    EXPECT_EQ(owner->GetInstanceID(), empty->GetInstantiatedFor());

    // The copies are destroyed here one by one along with their source and owners. The repeated
    // request for copy made no new object, so it is listed once.
    for (Object* o : std::initializer_list<Object*>{ shared, copy, second, empty, owner, other })
        DestroySingleObject(o);
}

TEST(MeshModel, CopiesKeepColoursInTheDevicesOrder)
{
    const bool old = gGraphicsCaps.needsToSwizzleVertexColors;
    gGraphicsCaps.needsToSwizzleVertexColors = true;
    Mesh* source = CreateObjectFromCode<Mesh>();
    // The flag is on before the colours are set, so they are stored with red and blue exchanged:
    // (10, 20, 30, 40) becomes (30, 20, 10, 40).
    FillMesh(*source);
    ASSERT_TRUE(source->GetColorsSwapped());
    Mesh* copy = CreateObjectFromCode<Mesh>();
    // The copy must end up exchanged exactly once, like its source. An even number of swaps on the
    // way would leave 10 in red again, and the source must read the same after the copy as before.
    CopySerialized(*source, *copy);
    EXPECT_TRUE(source->GetColorsSwapped());
    EXPECT_TRUE(copy->GetColorsSwapped());
    EXPECT_EQ(PackedColor32(30, 20, 10, 40), source->GetColorBegin()[0]);
    EXPECT_EQ(PackedColor32(30, 20, 10, 40), copy->GetColorBegin()[0]);
    gGraphicsCaps.needsToSwizzleVertexColors = old;
    DestroySingleObject(source);
    DestroySingleObject(copy);
}

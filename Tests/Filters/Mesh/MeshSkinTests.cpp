// Mesh bone weights, bind poses and the skin caches.
#include <gtest/gtest.h>
#include "Tests/Filters/Mesh/MeshTestUsers.h"
#include "Tests/Utilities/LogCapture.h"

namespace MeshSkinTests
{

namespace
{
// Takes the four weights first and then the four bone indices, slot by slot.
BoneInfluence Influence(float w0, float w1, float w2, float w3, int b0, int b1, int b2, int b3)
{
    BoneInfluence b;
    b.weight[0] = w0, b.weight[1] = w1, b.weight[2] = w2, b.weight[3] = w3;
    b.boneIndex[0] = b0, b.boneIndex[1] = b1, b.boneIndex[2] = b2, b.boneIndex[3] = b3;
    return b;
}
}

TEST(MeshSkin, WeightsMoveTheDataBetweenTheStreamLayouts)
{
    MeshWithUser m;
    const Vector3f p[2] = { Vector3f(1, 2, 3), Vector3f(4, 5, 6) };
    const Vector2f uv[2] = { Vector2f(7, 8), Vector2f(9, 10) };
    m.mesh->SetVertices(p, 2);
    m.mesh->SetNormals(p, 2);
    m.mesh->SetUv(0, uv, 2);
    // The mask has one bit per channel: here positions, normals and the first UV set, all in
    // stream 0 while the mesh has no skin.
    EXPECT_EQ(0x0bu, m.mesh->GetVertexData().GetStream(0).channelMask);

    const BoneInfluence weights[2] = { Influence(1, 0, 0, 0, 0, 0, 0, 0), Influence(0.5f, 0.5f, 0, 0, 1, 0, 0, 0) };
    {
        LogCapture log;
        EXPECT_FALSE(m.mesh->SetBoneWeights(weights, 1));
        EXPECT_TRUE(log.Contains("Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as "
                                 "the Mesh.vertices array."));
        EXPECT_TRUE(m.mesh->GetSkin().empty());
    }
    ClearReceivedMessages();
    ASSERT_TRUE(m.mesh->SetBoneWeights(weights, 2));
    EXPECT_EQ(1, CountReceived("OnDidModifyMesh"));
    // With weights set, positions and normals stay in stream 0 and the UVs move to stream 1. The
    // two masks together are still 0x0b, and the reads below show that the values moved along.
    EXPECT_EQ(0x03u, m.mesh->GetVertexData().GetStream(0).channelMask);
    EXPECT_EQ(0x08u, m.mesh->GetVertexData().GetStream(1).channelMask);
    EXPECT_EQ(Vector3f(4, 5, 6), m.mesh->GetVertexBegin()[1]);
    EXPECT_EQ(9.0f, m.mesh->GetUvBegin(0)[1].x);

    // A wrong count leaves the old records.
    EXPECT_FALSE(m.mesh->SetBoneWeights(weights, 3));
    EXPECT_EQ(2u, m.mesh->GetSkin().size());

    // Growing the mesh grows the skin with zero records.
    const Vector3f more[3] = { Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(0, 0, 0) };
    m.mesh->SetVertices(more, 3);
    ASSERT_EQ(3u, m.mesh->GetSkin().size());
    EXPECT_EQ(0.0f, m.mesh->GetSkin()[2].weight[0]);

    ClearReceivedMessages();
    // A null array with a count of zero removes the skin, although the mesh has three vertices,
    // and the streams merge back into one. Unlike setting weights, this sends no message.
    ASSERT_TRUE(m.mesh->SetBoneWeights(nullptr, 0));
    EXPECT_TRUE(ReceivedMeshMessages().empty());
    EXPECT_EQ(0x0bu, m.mesh->GetVertexData().GetStream(0).channelMask);
    EXPECT_EQ(0u, m.mesh->GetVertexData().GetStream(1).channelMask);
    EXPECT_EQ(9.0f, m.mesh->GetUvBegin(0)[1].x);
}

TEST(MeshSkin, CachesOfOneTwoAndFourBones)
{
    MeshWithUser m;
    const Vector3f p[3] = { Vector3f(1, 0, 0), Vector3f(0, 2, 0), Vector3f(0, 0, 3) };
    m.mesh->SetVertices(p, 3);
    EXPECT_EQ(nullptr, m.mesh->GetBoneInfluences(1));
    EXPECT_EQ(0, m.mesh->GetMaxBoneIndex());
    const BoneInfluence weights[3] = { Influence(0.6f, 0.2f, 0.2f, 0, 2, 1, 0, 0), Influence(1, 0, 0, 0, 3, 7, 0, 0),
                                       Influence(0, 0, 1, 0, 1, 0, 0, 0) };
    ASSERT_TRUE(m.mesh->SetBoneWeights(weights, 3));
    // The one-bone form is a plain array of each vertex's first bone index.
    const int* one = static_cast<const int*>(m.mesh->GetBoneInfluences(1));
    EXPECT_EQ(2, one[0]);
    EXPECT_EQ(3, one[1]);
    const BoneInfluence2* two = static_cast<const BoneInfluence2*>(m.mesh->GetBoneInfluences(2));
    // Only the first two weights are kept and scaled to a sum of one: 0.6 / (0.6 + 0.2) = 0.75 and
    // 0.2 / 0.8 = 0.25. The third bone is dropped.
    EXPECT_FLOAT_EQ(0.75f, two[0].weight[0]);
    EXPECT_FLOAT_EQ(0.25f, two[0].weight[1]);
    EXPECT_EQ(1, two[0].boneIndex[1]);
    // No weight on the first two bones: all of it goes to the first one.
    EXPECT_EQ(1.0f, two[2].weight[0]);
    EXPECT_EQ(0.0f, two[2].weight[1]);
    // The four-bone form is the skin array itself, not a copy. Forms exist for 1, 2 and 4 bones,
    // and 3 gives null.
    EXPECT_EQ(m.mesh->GetSkin().data(), m.mesh->GetBoneInfluences(4));
    EXPECT_EQ(nullptr, m.mesh->GetBoneInfluences(3));
    // Weights are not looked at: the unweighted 7 counts.
    EXPECT_EQ(7, m.mesh->GetMaxBoneIndex());
}

TEST(MeshSkin, BoneBoundsSkipIndicesOutsideTheBindPoses)
{
    MeshWithUser m;
    Matrix4x4f poses[3];
    poses[1].SetTranslate(Vector3f(10, 0, 0));
    m.mesh->SetBindposes(poses, 3);
    // Without a skin the cache still holds one box per bind pose, each left invalid.
    const Mesh::BoneBoundsContainer& empty = m.mesh->GetCachedBonesBounds();
    ASSERT_EQ(3u, empty.size());
    for (const MinMaxBounds& b : empty)
        EXPECT_FALSE(b.IsValid());

    MeshWithUser skinned;
    skinned.mesh->SetBindposes(poses, 3);
    const Vector3f p[3] = { Vector3f(1, 0, 0), Vector3f(0, 2, 0), Vector3f(0, 0, 3) };
    skinned.mesh->SetVertices(p, 3);
    // Vertex 0 gives (1,0,0) to bone 0 and, moved by its pose, (11,0,0) to bone 1. Vertex 1 gives
    // (10,2,0) to bone 1, so that box runs from (10,0,0) to (11,2,0). Its zero-weight slots name
    // bone 0 but do not widen box 0. The indices 3 and -1 of vertex 2 lie outside the three poses
    // and are skipped, which leaves box 2 invalid.
    const BoneInfluence weights[3] = { Influence(0.5f, 0.5f, 0, 0, 0, 1, 0, 0), Influence(1, 0, 0, 0, 1, 0, 0, 0),
                                       Influence(0.5f, 0.5f, 0, 0, 3, -1, 0, 0) };
    ASSERT_TRUE(skinned.mesh->SetBoneWeights(weights, 3));
    const Mesh::BoneBoundsContainer& bounds = skinned.mesh->GetCachedBonesBounds();
    ASSERT_EQ(3u, bounds.size());
    EXPECT_EQ(Vector3f(1, 0, 0), bounds[0].GetMin());
    EXPECT_EQ(Vector3f(1, 0, 0), bounds[0].GetMax());
    EXPECT_EQ(Vector3f(10, 0, 0), bounds[1].GetMin());
    EXPECT_EQ(Vector3f(11, 2, 0), bounds[1].GetMax());
    EXPECT_FALSE(bounds[2].IsValid());
    // Position changes empty the cache; the next request rebuilds it.
    skinned.mesh->SetVertices(p, 3);
    EXPECT_EQ(3u, skinned.mesh->GetCachedBonesBounds().size());
}
}  // namespace MeshSkinTests

// Mesh bounds, recalculated normals and transformed copies.
#include <gtest/gtest.h>
#include <cmath>
#include "Tests/Filters/Mesh/MeshTestUsers.h"

TEST(MeshGeometry, BoundsOfEmptyMeshesAndSubMeshes)
{
    MeshWithUser m;
    // A non-zero box is set first, so the zero centre and extent below show that RecalculateBounds
    // overwrote it for a mesh without vertices, and still told the user once.
    m.mesh->SetBounds(AABB(Vector3f(1, 1, 1), Vector3f(2, 2, 2)));
    ClearReceivedMessages();
    m.mesh->RecalculateBounds();
    EXPECT_EQ(1, CountReceived("OnDidModifyMeshBounds"));
    EXPECT_EQ(0.0f, m.mesh->GetBounds().GetCenter().x);
    EXPECT_EQ(0.0f, m.mesh->GetBounds().GetExtent().x);

    // Vertex 3 is used by no index, which separates the two kinds of bounds. Sub-mesh 1 covers
    // only its referenced vertices, (0,0,0) to (4,2,0), so centre and half-size extent are both
    // (2,1,0). The mesh box takes in all four vertices, (-8,-8,-8) to (4,2,0), which gives the
    // centre (-2,-3,-4).
    const Vector3f p[4] = { Vector3f(0, 0, 0), Vector3f(4, 0, 0), Vector3f(0, 2, 0), Vector3f(-8, -8, -8) };
    m.mesh->SetVertices(p, 4);
    m.mesh->SetSubMeshCount(2);
    const UInt32 t[3] = { 0, 1, 2 };
    m.mesh->SetIndices(t, 3, 1, kTopologyTriangles);
    EXPECT_EQ(Vector3f(2, 1, 0), m.mesh->GetSubMesh(1).localAABB.GetCenter());
    EXPECT_EQ(Vector3f(2, 1, 0), m.mesh->GetSubMesh(1).localAABB.GetExtent());
    EXPECT_EQ(Vector3f(0, 0, 0), m.mesh->GetSubMesh(0).localAABB.GetExtent());
    EXPECT_EQ(Vector3f(-2, -3, -4), m.mesh->GetBounds().GetCenter());
}

TEST(MeshGeometry, NormalsFollowTheWinding)
{
    const Vector3f p[4] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(5, 5, 5) };
    // For 0,1,2 the edges (1,0,0) and (0,1,0) have the cross product +z. Swapping the last two
    // indices flips it to -z.
    const UInt32 windings[2][3] = { { 0, 1, 2 }, { 0, 2, 1 } };
    for (int w = 0; w < 2; ++w)
    {
        MeshWithUser m;
        m.mesh->SetVertices(p, 4);
        m.mesh->SetIndices(windings[w], 3, 0, kTopologyTriangles);
        ClearReceivedMessages();
        m.mesh->RecalculateNormals();
        EXPECT_EQ(1, CountReceived("OnDidModifyMesh"));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Vector3f(0, 0, w == 0 ? 1.0f : -1.0f), m.mesh->GetNormalBegin()[i]) << w << " " << i;
        // No triangle uses vertex 3, so its sum stays zero and must come out as a zero vector, not
        // as the result of a division by zero length.
        EXPECT_EQ(Vector3f(0, 0, 0), m.mesh->GetNormalBegin()[3]);
    }
    // Two triangles sharing vertex 0 at right angles: its normal is the normalised sum.
    const Vector3f q[4] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1) };
    // The first triangle faces +z. The second has the edges (0,0,1) and (1,0,0), whose cross
    // product is +y. The sum (0,1,1) normalises to about (0, 0.707, 0.707).
    const UInt32 two[6] = { 0, 1, 2, 0, 3, 1 };
    MeshWithUser m;
    m.mesh->SetVertices(q, 4);
    m.mesh->SetIndices(two, 6, 0, kTopologyTriangles);
    m.mesh->RecalculateNormals();
    const float h = float(1.0 / std::sqrt(2.0));
    const Vector3f n0 = m.mesh->GetNormalBegin()[0];
    EXPECT_NEAR(0.0, n0.x, 1e-7);
    EXPECT_NEAR(h, n0.y, 1e-7);
    EXPECT_NEAR(h, n0.z, 1e-7);
}

TEST(MeshGeometry, CopyTransformedScalesPositionsAndNormals)
{
    MeshWithUser source;
    const Vector3f p[3] = { Vector3f(1, 2, 3), Vector3f(-1, 0, 0), Vector3f(0, 0, 1) };
    const Vector3f n[3] = { Vector3f(1, 1, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 0) };
    // The first tangent has the same xyz as the first normal, so one expected value, 0.5 / len,
    // serves both. Its w of -1 must come through unscaled.
    const Vector4f t[3] = { Vector4f(1, 1, 0, -1), Vector4f(0, 1, 0, 1), Vector4f(0, 0, 1, 1) };
    const Vector2f uv[3] = { Vector2f(0.25f, 0.5f), Vector2f(1, 1), Vector2f(0, 0) };
    const PackedColor32 c[3] = { PackedColor32(1, 2, 3, 4), PackedColor32(), PackedColor32() };
    source.mesh->SetVertices(p, 3);
    source.mesh->SetNormals(n, 3);
    source.mesh->SetTangents(t, 3);
    source.mesh->SetUv(0, uv, 3);
    source.mesh->SetColors(c, 3);
    const UInt32 tri[3] = { 0, 1, 2 };
    source.mesh->SetIndices(tri, 3, 0, kTopologyTriangles);
    const AABB bounds = source.mesh->GetBounds();

    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 1, 1));
    // Creating this user empties the shared message list, so the single message counted below
    // comes from CopyTransformed and not from filling the source.
    MeshWithUser copy;
    copy.mesh->CopyTransformed(*source.mesh, scale);
    EXPECT_EQ(1, CountReceived("OnDidModifyMesh"));
    EXPECT_EQ(Vector3f(2, 2, 3), copy.mesh->GetVertexBegin()[0]);
    EXPECT_EQ(Vector3f(-2, 0, 0), copy.mesh->GetVertexBegin()[1]);
    // Normals go through the inverse transpose (0.5, 1, 0), then are normalised.
    const double len = std::sqrt(1.25);
    const Vector3f n0 = copy.mesh->GetNormalBegin()[0];
    EXPECT_NEAR(0.5 / len, n0.x, 1e-6);
    EXPECT_NEAR(1.0 / len, n0.y, 1e-6);
    EXPECT_EQ(0.0f, n0.z);
    EXPECT_EQ(Vector3f(0, 0, 0), copy.mesh->GetNormalBegin()[2]);
    const Vector4f t0 = copy.mesh->GetTangentBegin()[0];
    EXPECT_NEAR(0.5 / len, t0.x, 1e-6);
    EXPECT_EQ(-1.0f, t0.w);
    EXPECT_EQ(0.25f, copy.mesh->GetUvBegin(0)[0].x);
    EXPECT_EQ(PackedColor32(1, 2, 3, 4), copy.mesh->GetColorBegin()[0]);
    // The box is carried over as it was, not stretched with the positions: x still runs from -1 to
    // 1, although the copied vertices reach from -2 to 2.
    EXPECT_EQ(bounds.GetCenter(), copy.mesh->GetBounds().GetCenter());
    EXPECT_EQ(bounds.GetExtent(), copy.mesh->GetBounds().GetExtent());
    Mesh::TemporaryIndexContainer indices;
    copy.mesh->GetTriangles(indices);
    EXPECT_EQ(3u, indices.size());
    EXPECT_TRUE(copy.mesh->GetIndicesDirty());
}

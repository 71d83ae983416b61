// Mesh combining: merged and per-instance sub-meshes, mirrored windings, normals under uniform and
// non-uniform scale, lightmap scale and offset, the defaults of missing channels, skin offsets, and the
// checks that leave the destination untouched.
#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshCombiner.h"
#include "Runtime/Math/PackedColor32.h"
#include "Tests/Misc/ObjectTransferTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Combines small meshes with CombineMeshes and checks the geometry, channels, skin and log lines
// that come out. Most tests build sources with Quad, wrap them with Instance, change the returned
// copy where a case needs it, and combine into an empty mesh from Destination. Since a quad has
// four vertices, the second instance starts at vertex 4 and the third at 8, which is where the
// expected numbers come from. Refusal tests compare the serialized destination before and after
// the call.
class MeshCombinerTest : public testing::Test
{
protected:
    ~MeshCombinerTest() override
    {
        for (Mesh* m : meshes)
            DestroySingleObject(m);
    }
    // A unit quad in the xy plane: (0,0) (1,0) (0,1) (1,1), triangles 0 1 3 and 0 3 2, uv = xy.
    Mesh* Quad(const char* name, bool withNormals = true)
    {
        Mesh* m = CreateObjectFromCode<Mesh>();
        meshes.push_back(m);
        m->SetName(name);
        const Vector3f p[4] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0) };
        const Vector2f uv[4] = { Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1), Vector2f(1, 1) };
        const Vector3f n[4] = { Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1) };
        m->SetVertices(p, 4);
        m->SetUv(0, uv, 4);
        // Left out on request, so that the combiner has to supply a default normal.
        if (withNormals)
            m->SetNormals(n, 4);
        // Both triangles run anticlockwise seen from +z, the side the normals point to. The
        // mirrored case relies on this known winding.
        const UInt32 idx[6] = { 0, 1, 3, 0, 3, 2 };
        m->SetIndices(idx, 6, 0, kTopologyTriangles);
        return m;
    }
    // Starts without vertices. The name is set because tests look for it after combining and in
    // the refusal message.
    Mesh* Destination()
    {
        Mesh* m = CreateObjectFromCode<Mesh>();
        meshes.push_back(m);
        m->SetName("Combined");
        return m;
    }
    // Sets mesh and transform only. Sub-mesh index and lightmap scale and offset keep the defaults
    // of CombineInstance unless a test changes them in the returned copy.
    static CombineInstance Instance(Mesh* mesh, const Matrix4x4f& transform = Matrix4x4f())
    {
        CombineInstance c;
        c.mesh = mesh;
        c.transform = transform;
        return c;
    }
    // Copies the indices into a std::vector so that they can be compared with a literal list in
    // one check.
    static std::vector<UInt32> Indices(const Mesh& mesh, UInt32 subMesh)
    {
        Mesh::TemporaryIndexContainer out;
        mesh.GetIndices(out, subMesh);
        return std::vector<UInt32>(out.begin(), out.end());
    }
    // Holds the meshes for the destructor to destroy. One created outside Quad and Destination has
    // to be added here as well, as the refusal test does with its large mesh.
    std::vector<Mesh*> meshes;
};

Matrix4x4f Scale(const Vector3f& s)
{
    Matrix4x4f m;
    m.SetScale(s);
    return m;
}
}  // namespace

TEST_F(MeshCombinerTest, MergedQuadsShareOneSubMeshAndAMirroredOneIsReversed)
{
    Mesh* dest = Destination();
    Matrix4x4f moved;
    moved.SetIdentity();
    // Row 0, column 3 is the x translation, so corner (1, 1) of the second quad lands at x = 6 as
    // vertex 7.
    moved.Get(0, 3) = 5.0f;
    CombineMeshes(CombineInstances{ Instance(Quad("A")), Instance(Quad("B"), moved) }, *dest, true, true);
    ASSERT_EQ(1u, dest->GetSubMeshCount());
    EXPECT_EQ(8u, dest->GetVertexCount());
    // The second quad repeats the first one's indices with 4 added, the number of vertices before
    // it.
    EXPECT_EQ((std::vector<UInt32>{ 0, 1, 3, 0, 3, 2, 4, 5, 7, 4, 7, 6 }), Indices(*dest, 0));
    EXPECT_FLOAT_EQ(6.0f, dest->GetVertexBegin()[7].x);
    EXPECT_STREQ("Combined", dest->GetName());
    EXPECT_FLOAT_EQ(6.0f, dest->GetBounds().m_Center.x * 2.0f);  // x from 0 to 6

    Mesh* mirrored = Destination();
    // A scale of -1 on one axis turns the winding around, so the indices are reversed to keep the
    // faces outward. The whole list is read backwards: 4 5 7 4 7 6 becomes 6 7 4 7 5 4, which also
    // changes the order of the triangles.
    CombineMeshes(CombineInstances{ Instance(Quad("A")), Instance(Quad("B"), Scale(Vector3f(-1, 1, 1))) }, *mirrored,
                  true, true);
    EXPECT_EQ((std::vector<UInt32>{ 0, 1, 3, 0, 3, 2, 6, 7, 4, 7, 5, 4 }), Indices(*mirrored, 0));
}

TEST_F(MeshCombinerTest, UnmergedInstancesGiveOneSubMeshEachAndBadOnesAreSkippedWithWarnings)
{
    Mesh* dest = Destination();
    CombineInstance badIndex = Instance(Quad("Odd"));
    // A quad has one sub-mesh, so only index 0 is valid.
    badIndex.subMeshIndex = 3;
    LogCapture log;
    // The first flag is false here: each instance gets its own sub-mesh instead of sharing one.
    CombineMeshes(CombineInstances{ Instance(nullptr), Instance(Quad("A")), badIndex, Instance(Quad("B")) }, *dest,
                  false, false);
    EXPECT_TRUE(log.Contains("Combine mesh instance 0 is null."));
    EXPECT_TRUE(log.Contains("Submesh index 3 is invalid for mesh Odd."));
    // Skipped instances still take up an empty sub-mesh, so sub-mesh i keeps belonging to instance
    // i.
    ASSERT_EQ(4u, dest->GetSubMeshCount());
    EXPECT_EQ(8u, dest->GetVertexCount());  // the bad instances bring no vertices
    EXPECT_TRUE(Indices(*dest, 0).empty());
    EXPECT_EQ((std::vector<UInt32>{ 0, 1, 3, 0, 3, 2 }), Indices(*dest, 1));
    EXPECT_TRUE(Indices(*dest, 2).empty());
    // The vertex offset counts only combined vertices: B is instance 3 but starts at vertex 4,
    // right after A.
    EXPECT_EQ((std::vector<UInt32>{ 4, 5, 7, 4, 7, 6 }), Indices(*dest, 3));

    Mesh* three = Destination();
    CombineMeshes(CombineInstances{ Instance(Quad("A")), Instance(Quad("B")), Instance(Quad("C")) }, *three, false, true);
    EXPECT_EQ(3u, three->GetSubMeshCount());
}

TEST_F(MeshCombinerTest, NormalsStayUnitUnderScaleAndMissingChannelsGetDefaults)
{
    // A normal tilted in xz: (0.6, 0, 0.8).
    Mesh* tilted = Quad("Tilted");
    const Vector3f n[4] = { Vector3f(0.6f, 0, 0.8f), Vector3f(0.6f, 0, 0.8f), Vector3f(0.6f, 0, 0.8f),
                            Vector3f(0.6f, 0, 0.8f) };
    tilted->SetNormals(n, 4);
    Mesh* dest = Destination();
    // Three instances for three rules: uniform scale, non-uniform scale, and a source without
    // normals. Their first vertices are 0, 4 and 8 in the result.
    CombineMeshes(CombineInstances{ Instance(tilted, Scale(Vector3f(3, 3, 3))), Instance(tilted, Scale(Vector3f(2, 1, 1))),
                                    Instance(Quad("Bare", false)) },
                  *dest, true, true);
    StrideIterator<Vector3f> normals = dest->GetNormalBegin();
    // Uniform 3: direction kept, length 1.
    EXPECT_NEAR(0.6f, normals[0].x, 1e-5f);
    EXPECT_NEAR(0.8f, normals[0].z, 1e-5f);
    // Non-uniform (2, 1, 1): the inverse transpose gives (0.3, 0, 0.8), renormalised.
    const float length = std::sqrt(0.3f * 0.3f + 0.8f * 0.8f);
    // The length is about 0.854, giving (0.351, 0, 0.936). Transforming the normal like a position
    // would give (1.2, 0, 0.8), or (0.832, 0, 0.555) at unit length, so these checks tell the two
    // methods apart.
    EXPECT_NEAR(0.3f / length, normals[4].x, 1e-5f);
    EXPECT_NEAR(0.8f / length, normals[4].z, 1e-5f);
    // Without normals (0, 1, 0); no source has colours or tangents, so neither channel exists.
    EXPECT_NEAR(1.0f, normals[8].y, 1e-6f);
    EXPECT_EQ(0u, dest->GetAvailableChannels() & (1u << kShaderChannelColor));

    // A source with colours and tangents makes the channels: the others get white and (1, 0, 0, 1).
    Mesh* painted = Quad("Painted");
    const PackedColor32 c[4] = { PackedColor32(10, 20, 30, 40), PackedColor32(10, 20, 30, 40),
                                 PackedColor32(10, 20, 30, 40), PackedColor32(10, 20, 30, 40) };
    // The w of -1 differs from the default of 1, so a copied tangent cannot be mistaken for a
    // filled-in one.
    const Vector4f t[4] = { Vector4f(0, 1, 0, -1), Vector4f(0, 1, 0, -1), Vector4f(0, 1, 0, -1), Vector4f(0, 1, 0, -1) };
    painted->SetColors(c, 4);
    painted->SetTangents(t, 4);
    Mesh* both = Destination();
    CombineMeshes(CombineInstances{ Instance(painted), Instance(Quad("Plain")) }, *both, true, true);
    PackedColor32 colors[8];
    both->GetColors(colors);
    EXPECT_EQ(10, colors[0].r);
    EXPECT_EQ(40, colors[3].a);
    // Vertices 4 to 7 come from the plain quad, which has no colours of its own.
    for (int i = 4; i < 8; ++i)
        EXPECT_TRUE(colors[i].r == 255 && colors[i].g == 255 && colors[i].b == 255 && colors[i].a == 255) << i;
    StrideIterator<Vector4f> tangents = both->GetTangentBegin();
    EXPECT_FLOAT_EQ(-1.0f, tangents[0].w);
    EXPECT_FLOAT_EQ(1.0f, tangents[0].y);
    EXPECT_FLOAT_EQ(1.0f, tangents[5].x);
    EXPECT_FLOAT_EQ(1.0f, tangents[5].w);
}

TEST_F(MeshCombinerTest, LightmapScaleAndOffsetBakeIntoTheSecondSet)
{
    CombineInstance tiled = Instance(Quad("Tiled"));
    // x and y scale the coordinates, z and w are added afterwards. The quad has only its first UV
    // set, so the result is computed from that set and written to the second.
    tiled.lightmapTilingOffset = Vector4f(2, 2, 0.5f, 0);
    Mesh* dest = Destination();
    CombineMeshes(CombineInstances{ tiled, Instance(Quad("Plain")) }, *dest, true, true);
    StrideIterator<Vector2f> uv1 = dest->GetUvBegin(1);
    // Corner (1, 1): (2 * 1 + 0.5, 2 * 1); corner (1, 0): (2.5, 0).
    EXPECT_FLOAT_EQ(2.5f, uv1[3].x);
    EXPECT_FLOAT_EQ(2.0f, uv1[3].y);
    EXPECT_FLOAT_EQ(2.5f, uv1[1].x);
    EXPECT_FLOAT_EQ(0.0f, uv1[1].y);
    // (1, 1, 0, 0) copies the first set.
    EXPECT_FLOAT_EQ(1.0f, uv1[7].x);
    EXPECT_FLOAT_EQ(1.0f, uv1[7].y);
    EXPECT_FLOAT_EQ(1.0f, uv1[5].x);
}

TEST_F(MeshCombinerTest, SecondSkinnedInstanceIndexesPastTheFirstBindPoses)
{
    // Builds a quad with all vertices bound fully to one bone. Only the number of bind poses
    // matters to the test, so their matrices are left at the default.
    const auto skinned = [&](const char* name, int poses, int bone) {
        Mesh* m = Quad(name);
        BoneInfluence w[4];
        for (BoneInfluence& b : w)
        {
            b.weight[0] = 1.0f;
            b.boneIndex[0] = bone;
        }
        m->SetBoneWeights(w, 4);
        std::vector<Matrix4x4f> bind(static_cast<size_t>(poses));
        m->SetBindposes(bind.data(), UInt32(poses));
        return m;
    };
    Mesh* dest = Destination();
    // A has 3 poses and uses bone 2; B has 2 poses and uses bone 1.
    CombineMeshes(CombineInstances{ Instance(skinned("A", 3, 2)), Instance(skinned("B", 2, 1)) }, *dest, true, true);
    ASSERT_EQ(8u, dest->GetSkin().size());
    EXPECT_EQ(2, dest->GetSkin()[0].boneIndex[0]);
    EXPECT_EQ(4, dest->GetSkin()[4].boneIndex[0]);  // 1 + the first mesh's 3 bind poses
    // The bind poses are appended, 3 + 2, and the shifted bone indices point into this joined
    // list.
    EXPECT_EQ(5u, dest->GetBindposes().size());
}

TEST_F(MeshCombinerTest, AStoredBoneIndexAtTheTopOfItsRangeStaysPastEveryBone)
{
    // Offsetting by the earlier bind poses may not wrap a damaged index into a negative one
    // (the sanitizer runs catch the wrap itself).
    const struct { int stored; int combined; } cases[] = { { 1, 4 }, { INT_MAX - 3, INT_MAX }, { INT_MAX - 1, INT_MAX }, { INT_MAX, INT_MAX } };
    // The offset is 3, the bind poses of the first mesh. 1 becomes 4 and INT_MAX - 3 reaches
    // INT_MAX exactly; for the last two rows the sum would overflow int, so the result stops at
    // INT_MAX.
    for (const auto& c : cases)
    {
        Mesh* first = Quad("A");
        Mesh* second = Quad("B");
        BoneInfluence w[4];
        for (BoneInfluence& b : w)
            b.weight[0] = 1.0f;
        // Set before the stored index goes into the array, so the first mesh keeps the default
        // bone index and only the second carries the case.
        first->SetBoneWeights(w, 4);
        for (BoneInfluence& b : w)
            b.boneIndex[0] = c.stored;
        second->SetBoneWeights(w, 4);
        const Matrix4x4f poses[3];
        first->SetBindposes(poses, 3);
        second->SetBindposes(poses, 2);
        Mesh* dest = Destination();
        CombineMeshes(CombineInstances{ Instance(first), Instance(second) }, *dest, true, true);
        ASSERT_EQ(8u, dest->GetSkin().size());
        EXPECT_EQ(c.combined, dest->GetSkin()[4].boneIndex[0]) << c.stored;
        // A wrapped index would be negative and pull this minimum below 0.
        EXPECT_EQ(0, dest->GetMinBoneIndex()) << c.stored;
    }
}

TEST_F(MeshCombinerTest, RefusalsLeaveTheDestinationByteIdentical)
{
    Mesh* dest = Quad("Kept");
    // The serialized form covers more than the vertex buffer, so a refusal that altered the name
    // or the indices would show as well.
    const ByteArray bytes = WriteObject(*dest);
    const std::vector<UInt8> before(bytes.begin(), bytes.end());
    // Writes the destination again on each call, so every block compares its state at that moment
    // with the first snapshot.
    const auto now = [&] {
        const ByteArray b = WriteObject(*dest);
        return std::vector<UInt8>(b.begin(), b.end());
    };

    Mesh* locked = Quad("Locked");
    // Locked after Quad has filled it, so the mesh has valid content and access is the only reason
    // to refuse.
    locked->SetIsReadable(false);
    {
        LogCapture log;
        // The readable quad comes first. The destination must still stay as it was, so all
        // instances have to be checked before anything is written.
        CombineMeshes(CombineInstances{ Instance(Quad("A")), Instance(locked) }, *dest, true, true);
        EXPECT_TRUE(log.Contains("Cannot combine mesh that does not allow access: Locked"));
        EXPECT_EQ(before, now());
    }
    {
        // 16-bit indices reach 65536 vertices (0 .. 65535): one more is refused before any change.
        Mesh* big = CreateObjectFromCode<Mesh>();
        meshes.push_back(big);
        big->SetName("Big");
        // The mesh is accepted on its own with 40000 vertices; only the sum of two instances,
        // 80000, goes past the limit. The positions do not matter.
        std::vector<Vector3f> p(40000, Vector3f(0, 0, 0));
        big->SetVertices(p.data(), 40000);
        const UInt32 idx[3] = { 0, 1, 39999 };
        big->SetIndices(idx, 3, 0, kTopologyTriangles);
        LogCapture log;
        CombineMeshes(CombineInstances{ Instance(big), Instance(big) }, *dest, true, true);
        // The message has to name the destination and give the total vertex count.
        EXPECT_TRUE(log.Contains("Kept")) << log.Text();
        EXPECT_TRUE(log.Contains("80000")) << log.Text();
        EXPECT_EQ(before, now());
    }
    {
        Mesh* lockedDest = Destination();
        lockedDest->SetIsReadable(false);
        LogCapture log;
        CombineMeshes(CombineInstances{ Instance(Quad("A")) }, *lockedDest, true, true);
        EXPECT_TRUE(log.Contains("Cannot combine into mesh that does not allow access: Combined"));
        // The destination began empty, so a count of 0 shows that nothing was written.
        EXPECT_EQ(0u, lockedDest->GetVertexCount());
    }
}

TEST_F(MeshCombinerTest, LargeInstanceListsUseTheHeapForTheirScratch)
{
    // 40 instances: 40 x 64 + 3 is past the stack rule for the normal matrices.
    Mesh* quad = Quad("Q");
    // All 40 instances share one mesh, which the combiner only reads. Doubling y leaves the normal
    // (0, 0, 1) as it is, so the expected normal stays simple.
    CombineInstances many(40, Instance(quad, Scale(Vector3f(1, 2, 1))));
    Mesh* dest = Destination();
    CombineMeshes(many, *dest, true, true);
    // 40 * 4 vertices, and below 40 * 6 indices. Vertex 159 is the last of the last instance, so
    // its normal shows that the scratch data was right up to the end.
    EXPECT_EQ(160u, dest->GetVertexCount());
    EXPECT_NEAR(1.0f, dest->GetNormalBegin()[159].z, 1e-6f);
    EXPECT_EQ(240u, dest->GetSubMesh(0).indexCount);
}

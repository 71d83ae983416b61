// Compressed meshes: the widths of the levels, what a mesh compresses to and comes back as, the
// skin weights in 31ths, and records whose counts disagree with each other or their bytes.
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <vector>
#include "Runtime/Filters/Mesh/CompressedMesh.h"
#include "Tests/Filters/Mesh/MeshTestUsers.h"
#include "Tests/Utilities/LogCapture.h"

namespace CompressedMeshTests
{

namespace
{
// Compresses small meshes at several levels, checks the packed integers directly, then
// decompresses into a fresh mesh and compares each channel within its quantisation step. One
// triangle with all channels and a skin supplies most of the data, and its values are picked to
// hit particular cases such as negative signs, partial weights and a shared uv range. Damaged
// copies of its record must be refused without touching a mesh that already has contents.
BoneInfluence Influence(float w0, float w1, float w2, float w3, int b0, int b1, int b2, int b3)
{
    BoneInfluence b;
    b.weight[0] = w0, b.weight[1] = w1, b.weight[2] = w2, b.weight[3] = w3;
    b.boneIndex[0] = b0, b.boneIndex[1] = b1, b.boneIndex[2] = b2, b.boneIndex[3] = b3;
    return b;
}

std::vector<UInt32> Ints(const PackedIntVector& v)
{
    // The item count gives the size, as UnpackInts writes through a bare pointer.
    std::vector<UInt32> out(v.m_NumItems);
    UnpackInts(v, out.data());
    return out;
}

// Three vertices in a triangle, with every channel and a skin.
void FillTriangle(Mesh& mesh)
{
    // The coordinates span -1 .. 3 over all axes together, which sets the position step checked
    // later.
    const Vector3f p[3] = { Vector3f(-1, 0, 0), Vector3f(1, 2, 0), Vector3f(0, 0, 3) };
    const Vector3f n[3] = { Vector3f(0, 0, -1), Vector3f(0, 1, 0), Vector3f(0.6f, 0, 0.8f) };
    const Vector4f t[3] = { Vector4f(1, 0, 0, 1), Vector4f(0, 0, -1, -1), Vector4f(0, 1, 0, 1) };
    const Vector2f uv0[3] = { Vector2f(0, 0), Vector2f(1, 0), Vector2f(0.5f, 1) };
    // Set 1 reaches 4 while set 0 stays within 1. Both share one range, so set 0 loses precision
    // to set 1.
    const Vector2f uv1[3] = { Vector2f(0, 0), Vector2f(4, 2), Vector2f(2, 4) };
    const PackedColor32 c[3] = { PackedColor32(255, 0, 0, 255), PackedColor32(1, 2, 3, 4), PackedColor32() };
    mesh.SetVertices(p, 3);
    mesh.SetNormals(n, 3);
    mesh.SetTangents(t, 3);
    mesh.SetUv(0, uv0, 3);
    mesh.SetUv(1, uv1, 3);
    mesh.SetColors(c, 3);
    // Out of order on purpose of the check: indices rebuilt as 0, 1, 2 would not match.
    const UInt32 indices[3] = { 2, 0, 1 };
    mesh.SetIndices(indices, 3, 0, kTopologyTriangles);
    // The third influence has a single weight of 0.5, so its weights do not add up to 1 before
    // compression.
    const BoneInfluence skin[3] = { Influence(0.4f, 0.3f, 0.2f, 0.1f, 1, 2, 3, 4), Influence(0.5f, 0.5f, 0, 0, 5, 6, 0, 0),
                                    Influence(0.5f, 0, 0, 0, 7, 0, 0, 0) };
    mesh.SetBoneWeights(skin, 3);
}
}  // namespace

TEST(CompressedMesh, LevelsChooseTheWidthsOfPositionsAndUvs)
{
    struct Case
    {
        UInt8 level;
        float uvRange;
        int positionBits;
        int uvBits;  // the level's width plus ceil(log2(range))
        int normalBits;
    };
    // Level 2 has a uv width of 10, so a range of 4 gives 10 + 2 = 12. A range of 0.5 has a log2
    // of -1, which takes level 3 from 8 down to 7. Level 0 gives every channel zero bits.
    const Case cases[] = {
        { 2, 1, 16, 10, 8 }, { 2, 4, 16, 12, 8 }, { 1, 1, 20, 16, 8 }, { 3, 0.5f, 10, 7, 6 }, { 0, 1, 0, 0, 0 },
    };
    for (const Case& c : cases)
    {
        MeshWithUser m;
        const Vector3f p[2] = { Vector3f(0, 0, 0), Vector3f(1, 1, 1) };
        const Vector2f uv[2] = { Vector2f(0, 0), Vector2f(c.uvRange, 0) };
        m.mesh->SetVertices(p, 2);
        // These are not unit normals, which does not matter here because only widths and counts
        // are checked.
        m.mesh->SetNormals(p, 2);
        m.mesh->SetUv(0, uv, 2);
        CompressedMesh record;
        record.Compress(*m.mesh, c.level);
        EXPECT_EQ(c.positionBits, record.m_Vertices.m_BitSize) << int(c.level);
        EXPECT_EQ(c.uvBits, record.m_UV.m_BitSize) << int(c.level) << " " << c.uvRange;
        EXPECT_EQ(c.normalBits, record.m_Normals.m_BitSize) << int(c.level);
        // Item counts follow from the vertices (2 * 3 positions, 2 * 2 uvs) and stay the same even
        // at width 0.
        EXPECT_EQ(6u, record.m_Vertices.m_NumItems);
        EXPECT_EQ(4u, record.m_UV.m_NumItems);
        EXPECT_EQ(0u, record.m_BindPoses.m_NumItems);
    }
}

TEST(CompressedMesh, WeightsAreStoredInThirtyFirstsAndComeBack)
{
    MeshWithUser m;
    FillTriangle(*m.mesh);
    CompressedMesh record;
    record.Compress(*m.mesh, 2);
    // Vertex 0: 12, 9, 6 and an implied 4 on the fourth bone; vertex 1: 15, 15 + 1; vertex 2: all 31.
    EXPECT_EQ((std::vector<UInt32>{ 12, 9, 6, 15, 16, 31 }), Ints(record.m_Weights));
    // Seven indices go with six weights. No count per vertex is stored: a vertex ends when its
    // weights reach 31, or after the third weight, when the fourth bone takes the rest.
    EXPECT_EQ((std::vector<UInt32>{ 1, 2, 3, 4, 5, 6, 7 }), Ints(record.m_BoneIndices));

    MeshWithUser back;
    ASSERT_TRUE(record.Decompress(*back.mesh));
    ASSERT_EQ(3u, back.mesh->GetSkin().size());
    // The weights return as whole 31ths that add up to 1, not as the source values: 0.4 becomes 12
    // / 31, and the lone 0.5 becomes 1.
    const BoneInfluence expected[3] = { Influence(12 / 31.f, 9 / 31.f, 6 / 31.f, 4 / 31.f, 1, 2, 3, 4),
                                        Influence(15 / 31.f, 16 / 31.f, 0, 0, 5, 6, 0, 0),
                                        Influence(1, 0, 0, 0, 7, 0, 0, 0) };
    for (int v = 0; v < 3; ++v)
        for (int j = 0; j < 4; ++j)
        {
            EXPECT_FLOAT_EQ(expected[v].weight[j], back.mesh->GetSkin()[v].weight[j]) << v << " " << j;
            EXPECT_EQ(expected[v].boneIndex[j], back.mesh->GetSkin()[v].boneIndex[j]) << v << " " << j;
        }
}

TEST(CompressedMesh, ChannelsAndIndicesComeBackWithinTheirQuantisation)
{
    MeshWithUser m;
    FillTriangle(*m.mesh);
    CompressedMesh record;
    record.Compress(*m.mesh, 2);
    // Red and alpha are both 255, so this value reads the same whichever end red is stored at and
    // does not prove the byte order.
    EXPECT_EQ(0xFF0000FFu, Ints(record.m_Colors)[0]);
    EXPECT_EQ(12u, record.m_UV.m_NumItems);  // both sets: 4 per vertex
    EXPECT_EQ((std::vector<UInt32>{ 0, 0, 1 }), Ints(record.m_NormalSigns));  // z of (0, 1, 0) is not positive
    // Two signs per vertex, z then w. Tangent 0 has z = 0 and w = 1, giving 0, 1; tangent 1 has
    // both negative, giving 0, 0.
    EXPECT_EQ((std::vector<UInt32>{ 0, 1, 0, 0, 0, 1 }), Ints(record.m_TangentSigns));

    MeshWithUser back;
    ASSERT_TRUE(record.Decompress(*back.mesh));
    Mesh& b = *back.mesh;
    ASSERT_EQ(3u, b.GetVertexCount());
    // Six bits for the six channels that FillTriangle sets.
    EXPECT_EQ(0x3Fu, b.GetAvailableChannels());
    // The index bytes; the sub-meshes travel in the mesh's own field.
    ASSERT_EQ(6u, b.GetIndexBuffer().size());
    // The buffer holds raw bytes, so the 6 bytes are read as three 16-bit indices.
    const UInt16* indices = reinterpret_cast<const UInt16*>(b.GetIndexBuffer().data());
    EXPECT_EQ((std::vector<UInt16>{ 2, 0, 1 }), std::vector<UInt16>(indices, indices + 3));
    // Level 2 stores positions in 16 bits, so the range of 4 is cut into 65535 steps.
    const float positionStep = 4.0f / 65535.0f;  // all coordinates share the range -1 .. 3
    for (UInt32 v = 0; v < 3; ++v)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(m.mesh->GetVertexBegin()[v][k], b.GetVertexBegin()[v][k], positionStep) << v << " " << k;
    // Normal (0, 0, -1) keeps its sign; (0.6, 0, 0.8) stays a unit vector with z rebuilt.
    EXPECT_NEAR(-1.0f, b.GetNormalBegin()[0].z, 1e-3);
    EXPECT_NEAR(1.0f, b.GetNormalBegin()[1].y, 1e-2);
    EXPECT_NEAR(0.8f, b.GetNormalBegin()[2].z, 1e-2);
    // The w component is rebuilt from its sign bit alone, so it is exactly 1 or -1 and needs no
    // tolerance.
    EXPECT_EQ(-1.0f, b.GetTangentBegin()[1].w);
    EXPECT_NEAR(-1.0f, b.GetTangentBegin()[1].z, 1e-3);
    EXPECT_EQ(1.0f, b.GetTangentBegin()[2].w);
    // Set 1 spans 0 .. 4 with set 0 (12 bits at level 2).
    EXPECT_NEAR(4.0f, b.GetUvBegin(1)[1].x, 4.0f / 4095);
    EXPECT_NEAR(0.5f, b.GetUvBegin(0)[2].x, 4.0f / 4095);
    // Colours are compared exactly, unlike the other channels, because they are stored without
    // loss.
    EXPECT_EQ(PackedColor32(255, 0, 0, 255), b.GetColorBegin()[0]);
    EXPECT_EQ(PackedColor32(1, 2, 3, 4), b.GetColorBegin()[1]);
}

TEST(CompressedMesh, MeshesWithoutSomeChannels)
{
    {
        // Set 1 alone cannot be stored: logged, and the rest compresses.
        MeshWithUser m;
        const Vector3f p[2] = { Vector3f(0, 0, 0), Vector3f(1, 1, 1) };
        const Vector2f uv[2] = { Vector2f(0, 0), Vector2f(1, 1) };
        m.mesh->SetVertices(p, 2);
        m.mesh->SetUv(1, uv, 2);
        CompressedMesh record;
        LogCapture log;
        record.Compress(*m.mesh, 2);
        EXPECT_TRUE(log.Contains("Mesh compression doesn't work on Meshes wich only have a UV1 channel but no UV0 channel. "
                                 "UVs will be dropped."));
        EXPECT_EQ(0u, record.m_UV.m_NumItems);
        MeshWithUser back;
        ASSERT_TRUE(record.Decompress(*back.mesh));
        // Only the position bit is set: the dropped uvs must not leave an empty channel behind.
        EXPECT_EQ(0x01u, back.mesh->GetAvailableChannels());
        EXPECT_EQ(2u, back.mesh->GetVertexCount());
    }
    {
        // Vertices without positions: zero positions keep the vertex count and the other channels.
        MeshWithUser m;
        // The mask names normals only, so the mesh has two vertices but no position channel.
        m.mesh->ResizeVertices(2, 1u << kShaderChannelNormal);
        const Vector3f n[2] = { Vector3f(0, 1, 0), Vector3f(0, -1, 0) };
        m.mesh->SetNormals(n, 2);
        CompressedMesh record;
        record.Compress(*m.mesh, 1);
        // Two vertices * 3 zeros. Decompression gets its vertex count from these items.
        EXPECT_EQ(6u, record.m_Vertices.m_NumItems);
        MeshWithUser back;
        ASSERT_TRUE(record.Decompress(*back.mesh));
        EXPECT_EQ(2u, back.mesh->GetVertexCount());
        // All packed positions are equal, so their range is zero and they have to come back as
        // exactly 0.
        EXPECT_EQ(Vector3f(0, 0, 0), back.mesh->GetVertexBegin()[1]);
        EXPECT_NEAR(-1.0f, back.mesh->GetNormalBegin()[1].y, 1e-2);
    }
}

TEST(CompressedMesh, InconsistentRecordsLeaveTheMeshAlone)
{
    // Some of the lambdas capture packInts, and a capturing lambda does not convert to a plain
    // function pointer.
    typedef std::function<void(CompressedMesh&)> Corruption;
    // Packs the values afresh, so count, width and bytes agree within the vector. Only a
    // comparison with the other vectors can then reveal the fault.
    auto packInts = [](PackedIntVector& v, std::vector<UInt32> values) { PackInts(v, values.data(), UInt32(values.size())); };
    // Zero-width items need no bytes, so a byte check cannot limit their count. At 2^31 indices of
    // 2 bytes the size is 2^32, which wraps to 0 in 32 bits. Other cases miss by little: 8 normal
    // items make 4 vertices against 3, 13 uv items exceed 12, and 6 bone indices are one short of
    // 7.
    const std::pair<const char*, Corruption> cases[] = {
        { "position width 33", [](CompressedMesh& r) { r.m_Vertices.m_BitSize = 33; } },
        { "position bytes short", [](CompressedMesh& r) { r.m_Vertices.m_Data.resize_uninitialized(r.m_Vertices.m_Data.size() - 1); } },
        { "65536 zero-width vertices", [](CompressedMesh& r) { r.m_Vertices.m_BitSize = 0, r.m_Vertices.m_NumItems = 3 * 65536; } },
        { "normal pairs past the vertices", [](CompressedMesh& r) { r.m_Normals.m_BitSize = 0, r.m_Normals.m_NumItems = 8; } },
        { "fewer normal signs", [packInts](CompressedMesh& r) { packInts(r.m_NormalSigns, { 1, 1 }); } },
        { "fewer tangent signs", [packInts](CompressedMesh& r) { packInts(r.m_TangentSigns, { 1, 1, 1, 1, 1 }); } },
        { "colours past the vertices", [packInts](CompressedMesh& r) { packInts(r.m_Colors, { 1, 2, 3, 4 }); } },
        { "uvs past the vertices", [](CompressedMesh& r) { r.m_UV.m_BitSize = 0, r.m_UV.m_NumItems = 13; } },
        { "weights past the vertices", [packInts](CompressedMesh& r) { packInts(r.m_Weights, { 31, 31, 31, 31 }); } },
        { "bone indices short", [packInts](CompressedMesh& r) { packInts(r.m_BoneIndices, { 1, 2, 3, 4, 5, 6 }); } },
        { "index past the vertices", [packInts](CompressedMesh& r) { packInts(r.m_Triangles, { 0, 1, 3 }); } },
        { "2^31 zero-width indices", [](CompressedMesh& r) { r.m_Triangles.m_BitSize = 0, r.m_Triangles.m_NumItems = 1u << 31; } },
        { "2^31 zero-width bind-pose floats", [](CompressedMesh& r) { r.m_BindPoses.m_BitSize = 0, r.m_BindPoses.m_NumItems = 1u << 31; } },
        { "weight width 40", [](CompressedMesh& r) { r.m_Weights.m_BitSize = 40; } },
    };
    MeshWithUser m;
    FillTriangle(*m.mesh);
    CompressedMesh sound;
    sound.Compress(*m.mesh, 2);
    for (const auto& c : cases)
    {
        // Each case damages its own copy, so the faults do not add up.
        CompressedMesh record = sound;
        c.second(record);
        MeshWithUser target;
        // Two vertices and a line differ from the record's three vertices and triangle, so a
        // partial write would show in the checks below.
        const Vector3f p[2] = { Vector3f(5, 5, 5), Vector3f(6, 6, 6) };
        target.mesh->SetVertices(p, 2);
        const UInt32 line[2] = { 0, 1 };
        target.mesh->SetIndices(line, 2, 0, kTopologyLines);
        EXPECT_FALSE(record.Decompress(*target.mesh)) << c.first;
        EXPECT_EQ(2u, target.mesh->GetVertexCount()) << c.first;
        EXPECT_EQ(Vector3f(6, 6, 6), target.mesh->GetVertexBegin()[1]) << c.first;
        // Two indices * 2 bytes: the line is still there.
        EXPECT_EQ(4u, target.mesh->GetIndexBuffer().size()) << c.first;
    }
    // The sound record itself decompresses.
    MeshWithUser target;
    // If this record were refused as well, the refusals above would prove nothing about the
    // damage.
    EXPECT_TRUE(sound.Decompress(*target.mesh));
}
}  // namespace CompressedMeshTests

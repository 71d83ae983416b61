// The mesh readers (streamed, either byte order, and safe) fed damaged stored forms: seeds written
// from real meshes, plain and compressed, then bounded deterministic mutations. Every input must
// load (possibly empty) and be walked whole without reading or writing past an array;
// AddressSanitizer runs of CI catch any that does.
#include <gtest/gtest.h>
#include <random>
#include "Runtime/Filters/Mesh/CompressedMesh.h"
#include "Tests/Filters/Mesh/MeshTestSupport.h"
#include "Tests/Filters/Mesh/MeshTestUsers.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// The streamed reader gets the bytes alone, while the safe reader also gets the type tree that
// describes how they were stored.
enum ReaderKind
{
    kStreamedReader,
    kSafeReader,
};

// Everything a loaded mesh offers for reading: triangles, every channel, the skin and a compression.
float WalkMesh(Mesh& mesh)
{
    // The load step runs before anything is read, so the walk sees the mesh as it stands after a
    // load from disk.
    mesh.AwakeFromLoad(kDidLoadFromDisk);
    float sum = 0;
    Mesh::TemporaryIndexContainer triangles;
    mesh.GetTriangles(triangles);
    // Each index is used to reach into the positions, so one that passed loading although it lies
    // beyond the vertex count turns into a read past the array here.
    for (UInt32 index : triangles)
        sum += mesh.GetVertexBegin()[index].x;
    for (StrideIterator<Vector3f> it = mesh.GetNormalBegin(); it != mesh.GetNormalEnd(); ++it)
        sum += it->y;
    for (StrideIterator<Vector2f> it = mesh.GetUvBegin(0); it != mesh.GetUvEnd(0); ++it)
        sum += it->x;
    for (StrideIterator<PackedColor32> it = mesh.GetColorBegin(); it != mesh.GetColorEnd(); ++it)
        sum += it->r;
    for (const BoneInfluence& b : mesh.GetSkin())
        sum += b.weight[0];
    // Asking for two bones per vertex builds that cache from the loaded skin. Null is a valid
    // answer for a mesh without one.
    if (mesh.GetBoneInfluences(2) != nullptr)
        sum += 1;
    // GetTriangles expands strips and quads, so the stored indices of each sub-mesh are also read
    // back as they are, through the byte ranges that came from the damaged input.
    for (UInt32 s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        Mesh::TemporaryIndexContainer indices;
        mesh.GetIndices(indices, s);
        sum += float(indices.size());
    }
    CompressedMesh again;
    again.Compress(mesh, 1);
    return sum + float(again.m_Vertices.m_NumItems);
}

// Each input gets a new mesh, so nothing left by one damaged load can hide or cause a failure in
// the next.
void LoadOne(ReaderKind kind, const TypeTree& tree, const ByteArray& bytes, bool bigEndian)
{
    MeshWithUser m;
    if (kind == kStreamedReader)
        ReadObject(*m.mesh, bytes, bigEndian);
    else
        SafeReadObject(*m.mesh, tree, bytes, bigEndian);
    WalkMesh(*m.mesh);
}

// A skinned quad with every channel, a strip and bind poses, compressed at the level given.
ByteArray Seed(UInt8 compression, bool bigEndian, TypeTree& tree)
{
    MeshWithUser m;
    const Vector3f p[4] = { Vector3f(0, 0, 0), Vector3f(1.5f, 0, 0), Vector3f(1.5f, 2, 0), Vector3f(0, 2, -1) };
    const Vector4f t[4] = { Vector4f(1, 0, 0, 1), Vector4f(0, 1, 0, -1), Vector4f(0, 0, 1, 1), Vector4f(1, 0, 0, -1) };
    const Vector2f uv[4] = { Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 0.25f) };
    const PackedColor32 c[4] = { PackedColor32(1, 2, 3, 4), PackedColor32(5, 6, 7, 8), PackedColor32(), PackedColor32() };
    m.mesh->SetVertices(p, 4);
    // The positions double as normals, so the seed holds a zero normal and others that are not of
    // unit length.
    m.mesh->SetNormals(p, 4);
    m.mesh->SetTangents(t, 4);
    m.mesh->SetUv(0, uv, 4);
    m.mesh->SetUv(1, uv, 4);
    m.mesh->SetColors(c, 4);
    m.mesh->SetSubMeshCount(2);
    const UInt32 list[3] = { 0, 1, 2 };
    const UInt32 strip[4] = { 0, 2, 3, 1 };
    m.mesh->SetIndices(list, 3, 0, kTopologyTriangles);
    m.mesh->SetIndices(strip, 4, 1, kTopologyTriangleStrip);
    BoneInfluence skin[4];
    // The second bone index runs from 0 to 3 while only two bind poses are set below, so even the
    // undamaged seed names bones beyond the poses.
    for (int i = 0; i < 4; ++i)
        skin[i].weight[0] = 0.75f, skin[i].weight[1] = 0.25f, skin[i].boneIndex[1] = i;
    m.mesh->SetBoneWeights(skin, 4);
    Matrix4x4f poses[2];
    m.mesh->SetBindposes(poses, 2);
    m.mesh->SetMeshCompression(compression);
    // The tree and the bytes come from the same mesh after its compression is set, so that the
    // tree describes exactly what was written.
    BuildObjectTree(*m.mesh, tree);
    return WriteObject(*m.mesh, bigEndian);
}
}  // namespace

TEST(MeshReaderFuzz, ReadersSurviveDamagedStoredForms)
{
    LogCapture quiet;  // damaged inputs log by design
    // The fixed seed makes each run produce the same inputs. One generator serves all 2 * 2 * 2 *
    // 300 = 2400 of them, so adding, removing or reordering a case changes every input after it.
    std::mt19937 random(2468);
    for (UInt8 compression : { 0, 2 })
        for (bool bigEndian : { false, true })
            for (ReaderKind kind : { kStreamedReader, kSafeReader })
            {
                TypeTree tree;
                const ByteArray seed = Seed(compression, bigEndian, tree);
                ASSERT_GT(seed.size(), 64u);
                {
                    // The undamaged seed loads whole.
                    MeshWithUser m;
                    if (kind == kStreamedReader)
                        ReadObject(*m.mesh, seed, bigEndian);
                    else
                        SafeReadObject(*m.mesh, tree, seed, bigEndian);
                    EXPECT_EQ(4u, m.mesh->GetVertexCount()) << int(compression) << bigEndian << kind;
                    EXPECT_EQ(2u, m.mesh->GetSubMeshCount());
                }
                for (int round = 0; round < 300; ++round)
                {
                    ByteArray mutated = seed;
                    const int edits = 1 + int(random() % 4);
                    for (int e = 0; e < edits; ++e)
                    {
                        // The size is taken anew for each edit, because an earlier one may have
                        // cut the array. A cut keeps at + 1 bytes, at least one, so the remainder
                        // never divides by zero.
                        const size_t at = random() % mutated.size();
                        switch (random() % 4)
                        {
                            case 0: mutated[at] = UInt8(random()); break;
                            case 1: mutated.resize_uninitialized(at + 1); break;
                            // Extreme bytes reach limits that random ones seldom do: as the top
                            // byte of a signed 32-bit count, 0x7F makes it huge and 0xFF makes it
                            // negative.
                            case 2: mutated[at] = (random() & 1) ? 0xFF : 0x7F; break;
                            default: mutated[at] ^= UInt8(1u << (random() % 8)); break;
                        }
                    }
                    // No result is checked, since a damaged mesh may load as anything. The test
                    // fails only if the load or the walk crashes or is reported. Just the bytes
                    // are damaged, the tree stays intact.
                    LoadOne(kind, tree, mutated, bigEndian);
                }
            }
}

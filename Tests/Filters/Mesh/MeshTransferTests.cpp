// The mesh's serialized form: round trips, the compressed form, the legacy layout, the
// conversions of older stored versions (stored by a test-only class under the name "Mesh") and
// stored data that does not fit together.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/Filters/Mesh/CompressedMesh.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Tests/Filters/Mesh/MeshTestSupport.h"
#include "Tests/Filters/Mesh/MeshTestUsers.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Arrays describe their element by a default one: the record's version is set for all at once.
int gStoredSubMeshVersion = 2;

struct StoredSubMesh
{
    UInt32 firstByte = 0, indexCount = 0;
    int topology = 0;
    UInt32 isTriStrip = 0;
    UInt32 firstVertex = 0, vertexCount = 0;
    // The zero bounds let a test tell a box worked out from the vertices during loading from one
    // copied out of the record.
    AABB localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    static const char* GetTypeString() { return "SubMesh"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version is read once, so the number declared and the isTriStrip branch agree. A test
        // that changes the global must keep the new value while the tree is built and the bytes
        // are written, then set it back, or later records would be described as version 1 too.
        const int version = gStoredSubMeshVersion;
        transfer.SetVersion(version);
        transfer.Transfer(firstByte, "firstByte");
        transfer.Transfer(indexCount, "indexCount");
        transfer.Transfer(topology, "topology");
        // Version 1 stores the flag in addition to the topology, between it and firstVertex. In
        // version 2 the field is missing from the tree as well as from the bytes.
        if (version == 1)
            transfer.Transfer(isTriStrip, "isTriStrip");
        transfer.Transfer(firstVertex, "firstVertex");
        transfer.Transfer(vertexCount, "vertexCount");
        transfer.Transfer(localAABB, "localAABB");
    }
};

struct StoredFace
{
    // There is no constructor or default value, so a test can write a face as { 2, 1, 0 }.
    UInt16 v1, v2, v3;
    static const char* GetTypeString() { return "Face"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(v1, "v1");
        transfer.Transfer(v2, "v2");
        transfer.Transfer(v3, "v3");
    }
};

// The old index data nests three deep: m_LODData holds levels, each level holds MeshData records,
// and each record holds faces. The tests fill only the faces; strips stay empty and triangleCount
// stays 0.
struct StoredMeshData
{
    std::vector<StoredFace> faces;
    std::vector<UInt16> strips;
    int triangleCount = 0;
    static const char* GetTypeString() { return "MeshData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(faces, "faces");
        transfer.Transfer(strips, "strips");
        transfer.Transfer(triangleCount, "triangleCount");
    }
};

struct StoredLOD
{
    std::vector<StoredMeshData> m_MeshData;
    static const char* GetTypeString() { return "LOD"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_MeshData, "m_MeshData");
    }
};

// One record holds what a loaded mesh keeps in two channels: the normal goes to the normals, and
// the tangent with the handedness as its w goes to the tangents.
struct StoredTangent
{
    Vector3f normal, tangent;
    float handedness;
    static const char* GetTypeString() { return "Tangent"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(normal, "normal");
        transfer.Transfer(tangent, "tangent");
        transfer.Transfer(handedness, "handedness");
    }
};

// A mesh as a file of some class version stores it; fields the version lacks are left out.
struct StoredMesh
{
    // Every version condition in Transfer tests this value, so it must be set before a LoadedMesh
    // is made from the object. The default matches the layout WriteObject gives for a current
    // mesh.
    int version = 8;
    EngineString name = "Stored";
    std::vector<StoredSubMesh> subMeshes;
    std::vector<MeshBlendShape> shapes;
    std::vector<MeshBlendShapeVertex> shapeVertices;
    UInt8 compression = 0;
    UInt8 streamCompression = 0;
    bool readable = true, keepVertices = false, keepIndices = false;
    std::vector<UInt16> indices;
    std::vector<Matrix4x4f> bindPose;
    std::vector<BoneInfluence> skin;
    std::vector<Vector3f> vertices, normals;  // versions up to 5
    std::vector<Vector2f> uv, uv1;
    std::vector<Vector4f> tangents;
    std::vector<PackedColor32> colors;
    // Borrowed, not owned. Transfer works directly on this mesh's vertex data, so writing takes
    // the data from it and reading puts the data into it. While it is null, m_VertexData is left
    // out altogether.
    Mesh* vertexSource = nullptr;  // versions 6 to 8: its vertex data
    CompressedMesh compressed;
    std::vector<StoredLOD> lods;             // version 1
    std::vector<StoredTangent> tangentSpace; // versions 1 and 2

    static const char* GetTypeString() { return "Mesh"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(subMeshes, "m_SubMeshes");
        if (version >= 8)
        {
            transfer.Transfer(shapes, "m_Shapes");
            // The field order and the Align calls here must match those of a real version 8 mesh,
            // because the compressed test reads a real mesh's bytes through this function. One
            // missing pad would shift every field after it.
            transfer.Align();
            transfer.Transfer(shapeVertices, "m_ShapeVertices");
        }
        if (version >= 4)
            transfer.Transfer(compression, "m_MeshCompression");
        if (version >= 8)
        {
            transfer.Transfer(streamCompression, "m_StreamCompression");
            transfer.Transfer(readable, "m_IsReadable");
            transfer.Transfer(keepVertices, "m_KeepVertices");
            transfer.Transfer(keepIndices, "m_KeepIndices");
        }
        transfer.Align();
        if (version == 1)
            transfer.Transfer(lods, "m_LODData");
        // The index buffer is stored as bytes, two for each 16-bit index, so three indices become
        // 6 bytes. The firstByte of a sub-mesh counts in these bytes, not in indices.
        std::vector<UInt8> indexBytes(indices.size() * 2);
        // The data pointer of an empty vector may be null, and memcpy must not be given a null
        // pointer even for zero bytes.
        if (!indices.empty())
            std::memcpy(indexBytes.data(), indices.data(), indexBytes.size());
        transfer.Transfer(indexBytes, "m_IndexBuffer");
        transfer.Align();
        transfer.Transfer(skin, "m_Skin");
        transfer.Transfer(bindPose, "m_BindPose");
        // The two vertex forms exclude each other: up to version 5 each channel is an array of its
        // own, and from version 6 on all channels sit in one vertex data block.
        if (version <= 5)
        {
            transfer.Transfer(vertices, "m_Vertices");
            transfer.Transfer(uv, "m_UV");
            transfer.Transfer(uv1, "m_UV1");
            transfer.Transfer(tangents, "m_Tangents");
            transfer.Transfer(normals, "m_Normals");
            transfer.Transfer(colors, "m_Colors");
        }
        else if (vertexSource != nullptr)
            transfer.Transfer(vertexSource->GetVertexData(), "m_VertexData");
        if (version <= 2)
            transfer.Transfer(tangentSpace, "m_TangentSpace");
        transfer.Align();
        if (version >= 4)
            transfer.Transfer(compressed, "m_CompressedMesh");
        // Each version stores the bounds and the usage flags. Fixed locals are enough, as no test
        // looks at the values loaded from them.
        AABB bounds(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
        transfer.Transfer(bounds, "m_LocalAABB");
        int usage = 0;
        transfer.Transfer(usage, "m_MeshUsageFlags");
    }
};

// Reads the stored mesh through the safe reader into a new mesh (destroyed with the holder).
struct LoadedMesh
{
    // The tree and the bytes come from the same object with nothing changed between them, so the
    // tree describes exactly the bytes that the reader walks. Conversions and corruption checks
    // therefore run on the data as stored, inside the constructor.
    explicit LoadedMesh(StoredMesh& stored)
    {
        TypeTree tree;
        BuildTree(stored, tree);
        const ByteArray bytes = WriteValue<false>(stored);
        SafeReadObject(*m.mesh, tree, bytes);
    }
    Mesh* operator->() { return m.mesh; }
    MeshWithUser m;
};

// firstByte is a byte offset, so index i starts at 2 * i. The vertex range and bounds stay zero.
StoredSubMesh Range(UInt32 firstByte, UInt32 indexCount, int topology = kTopologyTriangles)
{
    StoredSubMesh s;
    s.firstByte = firstByte, s.indexCount = indexCount, s.topology = topology;
    return s;
}

// Strips come out as separate triangles, so a strip mesh and a list mesh can be compared directly:
// the strip 0 1 2 3 gives 0 1 2, 2 1 3.
std::vector<UInt32> Triangles(Mesh& mesh)
{
    Mesh::TemporaryIndexContainer out;
    mesh.GetTriangles(out);
    return std::vector<UInt32>(out.begin(), out.end());
}

// Works like WriteObject but passes transfer flags to Init, which is how a test asks for the
// legacy layout. The same flags must be given to ReadFlags, or the two sides would disagree on
// which fields exist.
template<bool kSwap>
ByteArray WriteFlags(Object& object, int flags)
{
    ByteArray data;
    ByteArrayCacheWriter writer(data);
    StreamedBinaryWrite<kSwap> transfer;
    CachedWriter& cache = transfer.Init(flags, BuildTargetSelection());
    cache.InitWrite(writer);
    object.VirtualRedirectTransfer(transfer);
    // An ASSERT cannot be used here, as it returns without a value and this function returns the
    // bytes.
    EXPECT_TRUE(cache.CompleteWriting());
    return data;
}

// Returns how far the read got. Callers compare it with the size of the data, which shows that
// reader and writer agree on every field and pad.
size_t ReadFlags(Object& object, const ByteArray& data, int flags)
{
    ByteArrayCacheReader reader(data);
    StreamedBinaryRead<false> transfer;
    CachedReader& cache = transfer.Init(flags);
    cache.InitRead(reader, 0, data.size());
    object.VirtualRedirectTransfer(transfer);
    return cache.End();
}

// Four vertices with every channel, two sub-meshes, a skin, bind poses and a blend shape.
void FillQuad(Mesh& mesh)
{
    // Positions go in first, since normals, uvs, colours and weights are given one per vertex.
    mesh.SetName("Quad");
    // The coordinates run from -1 to 2 over all axes. The compressed test derives its tolerance
    // from this span of 3, so changing a position can change the tolerance it needs.
    const Vector3f p[4] = { Vector3f(0, 0, 0), Vector3f(1.5f, 0, 0), Vector3f(1.5f, 2, 0), Vector3f(0, 2, -1) };
    const Vector3f n[4] = { Vector3f(0, 0, 1), Vector3f(0, 1, 0), Vector3f(1, 0, 0), Vector3f(0, 0, -1) };
    const Vector2f uv[4] = { Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 0.25f) };
    const PackedColor32 c[4] = { PackedColor32(1, 2, 3, 4), PackedColor32(5, 6, 7, 8), PackedColor32(255, 0, 0, 255),
                                 PackedColor32() };
    mesh.SetVertices(p, 4);
    mesh.SetNormals(n, 4);
    mesh.SetUv(0, uv, 4);
    mesh.SetColors(c, 4);
    mesh.SetSubMeshCount(2);
    const UInt32 first[3] = { 0, 1, 2 };
    // The strip stands for the triangles 0 2 3 and 3 2 1. With the three indices of the first
    // sub-mesh the index buffer holds 7 indices.
    const UInt32 strip[4] = { 0, 2, 3, 1 };
    mesh.SetIndices(first, 3, 0, kTopologyTriangles);
    mesh.SetIndices(strip, 4, 1, kTopologyTriangleStrip);
    BoneInfluence skin[4];
    // Vertices 0 to 3 hang with full weight on bones 0, 1, 0, 1, which stay within the two bind
    // poses set below.
    for (int i = 0; i < 4; ++i)
        skin[i].weight[0] = 1, skin[i].boneIndex[0] = i % 2;
    mesh.SetBoneWeights(skin, 4);
    Matrix4x4f poses[2];
    poses[1].SetTranslate(Vector3f(1, 2, 3));
    mesh.SetBindposes(poses, 2);
}
}  // namespace

// Meshes made in the scope keep their colours b, g, r, a.
struct SwizzledColors
{
    // The old setting is saved before the body changes it. Declare the object ahead of the meshes,
    // so that they are made after the switch and are gone before the setting is restored.
    SwizzledColors() : saved(gGraphicsCaps.needsToSwizzleVertexColors) { gGraphicsCaps.needsToSwizzleVertexColors = true; }
    ~SwizzledColors() { gGraphicsCaps.needsToSwizzleVertexColors = saved; }
    bool saved;
};

TEST(MeshTransfer, NativeRoundTripKeepsEveryFieldAndTheColourOrder)
{
    SwizzledColors swizzled;
    MeshWithUser original;
    FillQuad(*original.mesh);
    original.mesh->FormatVertices();
    // An ASSERT, because without swapped colours the rest of the test would say nothing about
    // their order.
    ASSERT_TRUE(original.mesh->GetColorsSwapped());
    const ByteArray bytes = WriteObject(*original.mesh);
    // Writing leaves the colours in memory order with the flag.
    EXPECT_TRUE(original.mesh->GetColorsSwapped());
    // Vertex 1 was given the colour 5, 6, 7, 8. Memory order exchanges red and blue and leaves
    // green and alpha in place, hence 7, 6, 5, 8.
    EXPECT_EQ(PackedColor32(7, 6, 5, 8), original.mesh->GetColorBegin()[1]);

    // A mesh that keeps swapped colours reads them into that order.
    MeshWithUser back;
    EXPECT_TRUE(back.mesh->GetColorsSwapped());
    EXPECT_EQ(bytes.size(), ReadObject(*back.mesh, bytes));
    EXPECT_TRUE(back.mesh->GetColorsSwapped());
    EXPECT_EQ(PackedColor32(7, 6, 5, 8), back.mesh->GetColorBegin()[1]);
    // Written again, the copy gives the same bytes: every stored field came back.
    const ByteArray again = WriteObject(*back.mesh);
    EXPECT_EQ(std::vector<UInt8>(bytes.begin(), bytes.end()), std::vector<UInt8>(again.begin(), again.end()));
    EXPECT_EQ(kTopologyTriangleStrip, back.mesh->GetSubMesh(1).topology);  // version 8 keeps strips
}

TEST(MeshTransfer, CompressedMeshesStoreOnlyTheRecordAndTheBindPoses)
{
    MeshWithUser original;
    FillQuad(*original.mesh);
    original.mesh->SetMeshCompression(2);
    const ByteArray bytes = WriteObject(*original.mesh);

    // What the file holds, read field by field.
    StoredMesh stored;
    MeshWithUser holder;
    // The vertex data of the file is read into this mesh. Without it StoredMesh would skip
    // m_VertexData and take the fields after it from the wrong bytes.
    stored.vertexSource = holder.mesh;
    EXPECT_EQ(bytes.size(), ReadValue<false>(stored, bytes));
    EXPECT_TRUE(stored.indices.empty());
    EXPECT_TRUE(stored.skin.empty());
    EXPECT_EQ(0u, holder.mesh->GetVertexCount());
    EXPECT_EQ(2, stored.compression);
    // Four vertices of three floats give 12 items, 3 list and 4 strip indices give 7, and one full
    // weight for each vertex gives 4.
    EXPECT_EQ(12u, stored.compressed.m_Vertices.m_NumItems);
    EXPECT_EQ(7u, stored.compressed.m_Triangles.m_NumItems);
    EXPECT_EQ(4u, stored.compressed.m_Weights.m_NumItems);

    MeshWithUser back;
    EXPECT_EQ(bytes.size(), ReadObject(*back.mesh, bytes));
    Mesh& b = *back.mesh;
    // Indices must come back byte for byte, strip included; only the float data may lose
    // precision.
    EXPECT_EQ(std::vector<UInt8>(original.mesh->GetIndexBuffer().begin(), original.mesh->GetIndexBuffer().end()),
              std::vector<UInt8>(b.GetIndexBuffer().begin(), b.GetIndexBuffer().end()));
    ASSERT_EQ(4u, b.GetVertexCount());
    // The positions span 3, and one step of a 16-bit quantisation over that span is 3 / 65535, so
    // a value may be off by one step at most.
    for (UInt32 v = 0; v < 4; ++v)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(original.mesh->GetVertexBegin()[v][k], b.GetVertexBegin()[v][k], 3.0f / 65535) << v;
    EXPECT_EQ(PackedColor32(5, 6, 7, 8), b.GetColorBegin()[1]);
    ASSERT_EQ(2u, b.GetBindposes().size());
    EXPECT_EQ(original.mesh->GetBindposes()[1].GetPosition(), b.GetBindposes()[1].GetPosition());
    ASSERT_EQ(4u, b.GetSkin().size());
    EXPECT_EQ(1, b.GetSkin()[3].boneIndex[0]);
    EXPECT_EQ(1.0f, b.GetSkin()[3].weight[0]);
}

TEST(MeshTransfer, LegacyLayoutLeavesOutTheNewerFields)
{
    MeshWithUser original;
    FillQuad(*original.mesh);
    // Legacy vertex data is one interleaved stream: no skin, which splits the streams.
    original.mesh->SetBoneWeights(nullptr, 0);
    // Bit 0 is the position channel. The test needs it in stream 0 with stream 1 empty before it
    // asks for the legacy layout.
    ASSERT_EQ(1u, original.mesh->GetVertexData().GetStream(0).channelMask & 1u);
    ASSERT_EQ(0u, original.mesh->GetVertexData().GetStream(1).channelMask);
    TypeTree tree;
    {
        // Building the tree, writing and reading each get a capture of their own. With a single
        // one, the message of the first pass would satisfy the checks of the other two.
        LogCapture log;
        ProxyTransfer proxy(tree, kTransferLegacyMeshLayout, original.mesh, int(sizeof(Mesh)));
        original.mesh->VirtualRedirectTransfer(proxy);
        EXPECT_TRUE(log.Contains("Reading compressed mesh...\n"));
    }
    // The legacy flag alone lowers the declared version to 6; the mesh itself is the same kind
    // that is otherwise stored as version 8.
    EXPECT_EQ(6, tree.m_Version);
    for (const char* absent : { "m_Shapes", "m_ShapeVertices", "m_StreamCompression", "m_IsReadable", "m_KeepVertices",
                                "m_KeepIndices" })
        EXPECT_EQ(nullptr, FindNodeByFieldPath(tree, absent)) << absent;
    // The path goes through Array.data to reach the element type, as the strip flag belongs to
    // each sub-mesh record and not to the mesh.
    EXPECT_NE(nullptr, FindNodeByFieldPath(tree, "m_SubMeshes.Array.data.isTriStrip"));

    ByteArray bytes;
    {
        LogCapture log;
        bytes = WriteFlags<false>(*original.mesh, kTransferLegacyMeshLayout);
        EXPECT_TRUE(log.Contains("Reading compressed mesh...\n"));
    }
    MeshWithUser back;
    LogCapture log;
    EXPECT_EQ(bytes.size(), ReadFlags(*back.mesh, bytes, kTransferLegacyMeshLayout));
    EXPECT_TRUE(log.Contains("Reading compressed mesh...\n"));
    EXPECT_EQ(4u, back.mesh->GetVertexCount());
    EXPECT_EQ(PackedColor32(5, 6, 7, 8), back.mesh->GetColorBegin()[1]);
    // Every reader of the legacy layout turns strips into lists.
    EXPECT_EQ(kTopologyTriangles, back.mesh->GetSubMesh(1).topology);
    // The original still has its strip and the copy has a list, yet both must give 0 1 2, 0 2 3, 3
    // 2 1, in that order and with the same winding.
    EXPECT_EQ(Triangles(*original.mesh), Triangles(*back.mesh));
}

TEST(MeshTransfer, OlderStoredVersionsAreConverted)
{
    MeshWithUser source;
    const Vector3f p[10] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(2, 0, 0), Vector3f(3, 0, 0),
                             Vector3f(4, 0, 0), Vector3f(5, 0, 0), Vector3f(6, 0, 0), Vector3f(7, 5, 0),
                             Vector3f(8, 0, 0), Vector3f(9, 0, -4) };
    source.mesh->SetVertices(p, 10);
    {
        // Version 7 strips load as lists; version 8 keeps them.
        for (int version : { 7, 8 })
        {
            StoredMesh stored;
            stored.version = version;
            stored.vertexSource = source.mesh;
            stored.indices = { 0, 1, 2, 3 };
            stored.subMeshes = { Range(0, 4, kTopologyTriangleStrip) };
            LoadedMesh mesh(stored);
            EXPECT_EQ(version == 7 ? kTopologyTriangles : kTopologyTriangleStrip, mesh->GetSubMesh(0).topology);
            // The second triangle is 2 1 3 and not 1 2 3: each second triangle of a strip has its
            // first two corners exchanged, so that all face the same way.
            EXPECT_EQ((std::vector<UInt32>{ 0, 1, 2, 2, 1, 3 }), Triangles(*mesh.m.mesh)) << version;
        }
    }
    {
        // Version 4: vertex ranges and bounds from the indices.
        StoredMesh stored;
        stored.version = 4;
        stored.vertices.assign(p, p + 10);
        stored.indices = { 7, 3, 9 };
        stored.subMeshes = { Range(0, 3) };
        LoadedMesh mesh(stored);
        // The indices 7, 3, 9 reach from vertex 3 to vertex 9, so the range starts at 3 and covers
        // 9 - 3 + 1 = 7 vertices, including the ones no index names.
        EXPECT_EQ(3u, mesh->GetSubMesh(0).firstVertex);
        EXPECT_EQ(7u, mesh->GetSubMesh(0).vertexCount);
        // Vertices 3, 7 and 9 span x 3 to 9, y 0 to 5 and z -4 to 0, which puts the centre at 6,
        // 2.5, -2.
        EXPECT_EQ(Vector3f(6, 2.5f, -2), mesh->GetSubMesh(0).localAABB.GetCenter());
    }
    {
        // A version-1 sub-mesh record: its strip flag gives the topology.
        StoredMesh stored;
        stored.vertexSource = source.mesh;
        stored.indices = { 0, 1, 2, 3 };
        stored.subMeshes = { Range(0, 4) };
        // The flag is 5 to show that values other than 1 count as set. It must win over the
        // record's own topology, which says triangles.
        stored.subMeshes[0].isTriStrip = 5;
        // Only the sub-mesh record is old here. The mesh stays at version 8, so the strip is kept
        // and not turned into a list as it would be for version 7.
        gStoredSubMeshVersion = 1;
        LoadedMesh mesh(stored);
        gStoredSubMeshVersion = 2;
        EXPECT_EQ(kTopologyTriangleStrip, mesh->GetSubMesh(0).topology);
    }
    {
        // Version 5: the channel arrays; uvs cover only the first 8 vertices.
        StoredMesh stored;
        stored.version = 5;
        stored.vertices.assign(p, p + 10);
        stored.normals.assign(10, Vector3f(0, 1, 0));
        for (int i = 0; i < 8; ++i)
            stored.uv.push_back(Vector2f(float(i), 0.5f));
        LoadedMesh mesh(stored);
        ASSERT_EQ(10u, mesh->GetVertexCount());
        // 0x0B is bits 0, 1 and 3: positions, normals and the first uv set. The short uv array
        // still gives the mesh a uv channel.
        EXPECT_EQ(0x0Bu, mesh->GetAvailableChannels());
        EXPECT_EQ(Vector3f(9, 0, -4), mesh->GetVertexBegin()[9]);
        EXPECT_EQ(Vector3f(0, 1, 0), mesh->GetNormalBegin()[9]);
        EXPECT_EQ(Vector2f(7, 0.5f), mesh->GetUvBegin(0)[7]);
    }
    {
        // Version 1: faces of the first level of detail and the tangent space.
        StoredMesh stored;
        stored.version = 1;
        stored.vertices.assign(p, p + 3);
        // The second level holds a different face, 0 0 0, so using it instead of the first, or as
        // well, would show in the triangles. No index buffer or sub-mesh is stored, so the faces
        // are the only source.
        stored.lods.resize(2);
        stored.lods[0].m_MeshData.resize(1);
        stored.lods[0].m_MeshData[0].faces = { { 2, 1, 0 } };
        stored.lods[1].m_MeshData.resize(1);
        stored.lods[1].m_MeshData[0].faces = { { 0, 0, 0 } };
        // Only vertex 1 gets a negative handedness, which shows that the sign is carried over per
        // vertex.
        for (int i = 0; i < 3; ++i)
            stored.tangentSpace.push_back({ Vector3f(0, 0, 1), Vector3f(1, 0, 0), i == 1 ? -1.0f : 1.0f });
        LoadedMesh mesh(stored);
        EXPECT_EQ((std::vector<UInt32>{ 2, 1, 0 }), Triangles(*mesh.m.mesh));
        // 0x23 is bits 0, 1 and 5: positions, normals and tangents, the last two both made from
        // the tangent space.
        EXPECT_EQ(0x23u, mesh->GetAvailableChannels());
        EXPECT_EQ(Vector3f(0, 0, 1), mesh->GetNormalBegin()[2]);
        EXPECT_EQ(-1.0f, mesh->GetTangentBegin()[1].w);
    }
}

TEST(MeshTransfer, StoredDataThatDoesNotFitTogetherLoadsAnEmptyMesh)
{
    MeshWithUser source;
    const Vector3f p[3] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0) };
    source.mesh->SetVertices(p, 3);
    struct Case
    {
        // The text expected after the fixed start of the log line. The corrupt function is a plain
        // function pointer, so its lambdas cannot capture anything.
        const char* fault;
        void (*corrupt)(StoredMesh&);
    };
    // The valid index buffer is 6 bytes long. Range(2, 3) ends at 2 + 6 = 8, past it; Range(1, 2)
    // ends at 5, inside it, but starts in the middle of an index. In the third range the start and
    // the count add up to 0 in 32 bits, so a sum that wraps must not pass.
    const Case cases[] = {
        { "a sub-mesh range lies outside the index buffer", [](StoredMesh& s) { s.subMeshes = { Range(2, 3) }; } },
        { "a sub-mesh range lies outside the index buffer", [](StoredMesh& s) { s.subMeshes = { Range(1, 2) }; } },
        { "a sub-mesh range lies outside the index buffer",
          [](StoredMesh& s) { s.subMeshes = { Range(0x80000000u, 0x80000000u) }; } },
        { "a sub-mesh has an unknown topology", [](StoredMesh& s) { s.subMeshes = { Range(0, 3, 9) }; } },
        { "an index refers past the vertices", [](StoredMesh& s) { s.indices = { 0, 1, 3 }; } },
        { "its skin does not have one entry per vertex", [](StoredMesh& s) { s.skin.resize(2); } },
        { "a blend shape lies outside the blend-shape vertices",
          [](StoredMesh& s) { s.shapes.resize(1), s.shapes[0].vertexCount = 1; } },
        { "a blend-shape vertex refers past the vertices",
          [](StoredMesh& s) { s.shapeVertices.resize(1), s.shapeVertices[0].index = 3; } },
        { "its compressed data does not fit its own counts",
          [](StoredMesh& s) { s.compression = 1, s.compressed.m_Vertices.m_NumItems = 3 * 70000; } },
        { "its compressed data does not fit its own counts",
          [](StoredMesh& s) { s.compression = 1, s.compressed.m_Triangles.m_BitSize = 0, s.compressed.m_Triangles.m_NumItems = ~0u; } },
    };
    for (const Case& c : cases)
    {
        StoredMesh stored;
        stored.vertexSource = source.mesh;
        stored.indices = { 0, 1, 2 };
        stored.subMeshes = { Range(0, 3) };
        // Runs last, so it replaces values of a fixture that is already complete. In the final
        // case a bit size of 0 needs no bytes for any number of items, so comparing the byte count
        // alone would accept it.
        c.corrupt(stored);
        // Must exist before the mesh is loaded, because the message is logged during loading.
        LogCapture log;
        LoadedMesh mesh(stored);
        EXPECT_TRUE(log.Contains((std::string("Mesh 'Stored' is corrupt and was loaded empty: ") + c.fault).c_str()))
            << c.fault << "\n" << log.Text();
        EXPECT_EQ(0u, mesh->GetVertexCount()) << c.fault;
        EXPECT_TRUE(mesh->GetIndexBuffer().empty()) << c.fault;
        // A mesh loaded empty still has one sub-mesh, with no indices, so code that asks for
        // sub-mesh 0 finds one.
        EXPECT_EQ(1u, mesh->GetSubMeshCount()) << c.fault;
        EXPECT_EQ(0u, mesh->GetSubMesh(0).indexCount) << c.fault;
    }
    // The uncorrupted fixture loads.
    StoredMesh stored;
    // This must stay the same as the fixture in the loop. It shows that each case fails through
    // its own change and not through the shared data.
    stored.vertexSource = source.mesh;
    stored.indices = { 0, 1, 2 };
    stored.subMeshes = { Range(0, 3) };
    LoadedMesh mesh(stored);
    EXPECT_EQ(3u, mesh->GetVertexCount());
}

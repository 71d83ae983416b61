// Meshes written into serialized files by the project's writer and loaded through the persistent manager.
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/Filters/Mesh/MeshTestUsers.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"
#include "Tools/DataFolderBuilder/SerializedFileWriter.h"

// Writes a small skinned mesh into a serialized file, once in each byte order, loads it through
// the persistent manager and compares the contents. The source mesh is destroyed before the load,
// so what is compared comes from the file.
TEST(MeshFile, LoadsFromFilesOfBothByteOrders)
{
    for (bool bigEndian : { false, true })
    {
        Mesh* mesh = CreateObjectFromCode<Mesh>();
        mesh->SetName("Quad");
        const Vector3f p[4] = { Vector3f(0, 0, 0), Vector3f(1.5f, 0, 0), Vector3f(1.5f, 2, 0), Vector3f(0, 2, -1) };
        const PackedColor32 c[4] = { PackedColor32(1, 2, 3, 4), PackedColor32(5, 6, 7, 8), PackedColor32(), PackedColor32() };
        const Vector2f uv[4] = { Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 0.25f) };
        mesh->SetVertices(p, 4);
        mesh->SetColors(c, 4);
        mesh->SetUv(0, uv, 4);
        const UInt32 quad[6] = { 0, 1, 2, 0, 2, 3 };
        mesh->SetIndices(quad, 6, 0, kTopologyTriangles);
        // Default influences are enough: their presence makes the mesh skinned, which decides the
        // stream split checked after loading.
        const BoneInfluence skin[4];
        mesh->SetBoneWeights(skin, 4);

        TempFolder folder;
        const EngineString path = folder.Sub("meshes.assets");
        SerializedFileWriterOptions options;
        options.bigEndian = bigEndian;
        SerializedFileWriter writer(options);
        // The file ID 2 has to match the one used for the lookup below.
        writer.AddObject(*mesh, 2);
        ASSERT_TRUE(writer.WriteToFile(path));
        // Writing leaves the mesh as it was.
        EXPECT_EQ(1.5f, mesh->GetVertexBegin()[1].x);
        // Swapping bytes in place for the big-endian file would leave 512 (0x0200) here instead of
        // 2.
        EXPECT_EQ(2u, mesh->GetSubMeshBuffer16(0)[2]);
        DestroySingleObject(mesh);

        const int id = GetPersistentManager().GetInstanceIDFromPathAndFileID(path, 2);
        // The cast gives null for a failed load as well as for another type, and the ASSERT ends
        // the test before the pointer is used.
        Mesh* loaded = dynamic_cast<Mesh*>(ReadObjectFromPersistentManager(id));
        ASSERT_NE(nullptr, loaded) << bigEndian;
        EXPECT_STREQ("Quad", loaded->GetName());
        ASSERT_EQ(4u, loaded->GetVertexCount());
        // 0x01 positions + 0x04 colours + 0x08 first UV set = 0x0d.
        EXPECT_EQ(0x0du, loaded->GetAvailableChannels());
        EXPECT_EQ(0x01u, loaded->GetVertexData().GetStream(0).channelMask);  // skinned: the deformable split
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(p[i], loaded->GetVertexBegin()[i]) << bigEndian << " " << i;
            EXPECT_EQ(uv[i].y, loaded->GetUvBegin(0)[i].y) << bigEndian << " " << i;
        }
        EXPECT_EQ(PackedColor32(5, 6, 7, 8), loaded->GetColorBegin()[1]);
        Mesh::TemporaryIndexContainer triangles;
        loaded->GetTriangles(triangles);
        EXPECT_EQ((std::vector<UInt32>(quad, quad + 6)), std::vector<UInt32>(triangles.begin(), triangles.end()));
        EXPECT_EQ(4u, loaded->GetSkin().size());
        // Half of each range: x 0 to 1.5, y 0 to 2, z -1 to 0.
        EXPECT_EQ(Vector3f(0.75f, 1, 0.5f), loaded->GetBounds().GetExtent());
        // Unloaded in each pass, so the second byte order does not run with the first mesh still
        // loaded.
        UnloadObjectWithInstanceID(id);
    }
}

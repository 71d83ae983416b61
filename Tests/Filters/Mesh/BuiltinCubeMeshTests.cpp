// The data-folder tool's built-in resource file with the cube mesh at 10202, read back as a mesh.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/Filters/Mesh/MeshTestUsers.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"
#include "Tools/DataFolderBuilder/CubeMeshFiller.h"
#include "Tools/DataFolderBuilder/DataFolderBuilder.h"

// Parses a text description into a data folder on disk, then loads the cube back through the
// persistent manager by path and file ID and checks its counts, bounds, corners and normals. The
// filler is registered before the parse, because a fill line is matched against the registered
// names. The loaded mesh stays alive until the unload at the end.
TEST(BuiltinCubeMesh, TheResourceFileHoldsAUnitCube)
{
    RegisterDataFolderFiller("cube", &FillCubeMesh);
    DataFolderBuilder builder;
    std::string error;
    // No filler is called sphere, so the third line fails. The same builder then parses the good
    // text, so a failed parse must leave it usable.
    EXPECT_FALSE(builder.Parse("file mainData\nobject 1 Mesh\nfill sphere\n", error));
    EXPECT_EQ("line 3: fill needs the name of a registered filler", error);
    ASSERT_TRUE(builder.Parse("file \"Resources/vorna default resources\"\nobject 10202 Mesh\nset m_Name \"Cube\"\nfill cube\n",
                              error))
        << error;
    TempFolder folder;
    ASSERT_TRUE(builder.Build(folder.Sub("").c_str(), error)) << error;

    const EngineString path = folder.Sub("Resources/vorna default resources");
    const int id = GetPersistentManager().GetInstanceIDFromPathAndFileID(path, 10202);
    Mesh* cube = dynamic_cast<Mesh*>(ReadObjectFromPersistentManager(id));
    ASSERT_NE(nullptr, cube);
    EXPECT_STREQ("Cube", cube->GetName());
    EXPECT_EQ(24u, cube->GetVertexCount());
    // The buffer is counted in bytes: 12 triangles * 3 indices * 2 bytes = 72.
    EXPECT_EQ(72u, cube->GetIndexBuffer().size());
    EXPECT_EQ(12, cube->GetPrimitiveCount());
    EXPECT_EQ(Vector3f(0, 0, 0), cube->GetBounds().GetCenter());
    EXPECT_EQ(Vector3f(0.5f, 0.5f, 0.5f), cube->GetBounds().GetExtent());
    // Every corner is at (+-0.5, +-0.5, +-0.5); the triangles wind so that the normals the mesh
    // computes from them are the stored face normals.
    std::vector<Vector3f> stored;
    // Copied first, because RecalculateNormals overwrites the channel these come from.
    for (StrideIterator<Vector3f> n = cube->GetNormalBegin(); n != cube->GetNormalEnd(); ++n)
        stored.push_back(*n);
    // With no coordinate beyond 0.5, a sum of 1.5 is only reached when all three are at 0.5.
    for (StrideIterator<Vector3f> p = cube->GetVertexBegin(); p != cube->GetVertexEnd(); ++p)
        EXPECT_EQ(0.5f * 3, std::fabs(p->x) + std::fabs(p->y) + std::fabs(p->z));
    cube->RecalculateNormals();
    for (UInt32 i = 0; i < 24; ++i)
        EXPECT_EQ(stored[i], cube->GetNormalBegin()[i]) << i;
    UnloadObjectWithInstanceID(id);
}

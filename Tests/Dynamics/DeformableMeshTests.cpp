// Cloth mesh cooking: the description's flags, the mesh the SDK creates, and refused cooking.
#include "Platform/PhysX/NxTriangleMesh.h"
#include "Runtime/Dynamics/DeformableMesh.h"
#include "Tests/Dynamics/BodyTestSupport.h"

// Builds a cloth description from a unit square of four points and two triangles, cooks it, reads
// the created mesh back through saveToDesc and then feeds the cooking a bad index. The first mesh
// has to be released before the second part, because the closing count of zero cloth meshes covers
// both.
TEST_F(RecordedBodyTest, ClothMeshesCookWithTheirTearableFlag)
{
    const Vector3f positions[4] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 1) };
    const UInt16 indices[6] = { 0, 1, 2, 2, 1, 3 };
    EXPECT_EQ(0x102u, BuildClothMeshDesc(positions, 4, indices, 6, true).flags);
    EXPECT_EQ(2u, BuildClothMeshDesc(positions, 4, indices, 6, false).flags);
    EXPECT_EQ(6u, BuildClothMeshDesc(positions, 4, indices, 6, false).triangleStrideBytes);

    NxClothMesh* torn = CookClothMesh(positions, 4, indices, 6, true);
    ASSERT_NE(nullptr, torn);
    NxClothMeshDesc back;
    torn->saveToDesc(back);
    EXPECT_EQ(4u, back.numVertices);
    EXPECT_EQ(2u, back.numTriangles);
    EXPECT_EQ(NxU32(NX_CLOTH_MESH_TEARABLE), back.flags);  // indices come back 32-bit
    // Float 11 is the z of the fourth point (3 * 3 + 2), so the last point (1, 0, 1) came back
    // whole.
    EXPECT_EQ(1.0f, static_cast<const float*>(back.points)[11]);
    EXPECT_EQ(1u, GetDynamicsSDK()->getNbClothMeshes());
    GetDynamicsSDK()->releaseClothMesh(*torn);

    // An index past the points cannot be cooked.
    const UInt16 bad[3] = { 0, 1, 4 };
    LoggedMessages().clear();
    EXPECT_EQ(nullptr, CookClothMesh(positions, 4, bad, 3, false));
    EXPECT_TRUE(WasLogged("Failed cooking cloth", kError));
    EXPECT_EQ(0u, GetDynamicsSDK()->getNbClothMeshes());
}

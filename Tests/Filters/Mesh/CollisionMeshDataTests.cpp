// Collision data: extraction and welding, the descriptors that reach the cooker (read back from
// the kit's cooked meshes), the shared cache, the cook ahead of time on another thread and the
// release at clean-up. Against the physics kit's recording back end.
#include <gtest/gtest.h>
#include <thread>
#include "Runtime/Filters/Mesh/CollisionMeshData.h"
#include "Runtime/Filters/Mesh/MemoryStream.h"
#include "Tests/Filters/Mesh/MeshTestSupport.h"
#include "Tests/Filters/Mesh/MeshTestUsers.h"
#include "Tests/PhysX/KitTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Runs mesh collision code against a recording physics SDK that is created before each test and
// released after it. Small meshes made from the corners of a quad are extracted, cooked and turned
// into triangle or convex objects, whose saved descriptors show what the cooker received. The
// recording factory has to be set before the SDK is created, and the Bullet factory is put back
// after the release so that the setting does not reach other tests.
class CollisionMeshDataTest : public testing::Test
{
protected:
    void SetUp() override
    {
        NxSetKitFactory(NxGetRecordingKitFactory());
        sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, &allocator, &output);
        ASSERT_NE(nullptr, sdk);
    }
    void TearDown() override
    {
        sdk->release();
        NxSetKitFactory(NxGetBulletKitFactory());
    }
    // The SDK gets the addresses of the allocator and the output, so both are fixture members and
    // outlive the release in TearDown.
    CountingAllocator allocator;
    RecordingOutput output;
    NxPhysicsSDK* sdk = nullptr;
};

void SetMesh(Mesh& mesh, std::vector<Vector3f> positions, std::vector<UInt32> indices, int topology)
{
    mesh.SetVertices(positions.data(), UInt32(positions.size()));
    mesh.SetIndices(indices.data(), UInt32(indices.size()), 0, topology);
}

std::vector<UInt16> U16(const dynamic_array<UInt16>& a) { return std::vector<UInt16>(a.begin(), a.end()); }

// ASSERT macros cannot be used in a function that returns a value, so a null mesh is recorded as a
// failure and the caller gets a default descriptor instead of a crash.
NxTriangleMeshDesc Desc(const NxTriangleMesh* mesh)
{
    NxTriangleMeshDesc d;
    EXPECT_NE(nullptr, mesh);
    if (mesh != nullptr)
        mesh->saveToDesc(d);
    return d;
}

const Vector3f kQuad[4] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0) };
}  // namespace

TEST_F(CollisionMeshDataTest, ExtractionWeldsAndTurnsStripsIntoLists)
{
    // These arrays are reused by the blocks below without being cleared, so each extraction has to
    // replace their contents rather than append.
    dynamic_array<Vector3f> vertices;
    dynamic_array<UInt16> triangles, remap;
    {
        // Two triangles that each carry their own copies of the shared corners.
        MeshWithUser m;
        // Source vertices 3 and 4 repeat 0 and 2, and vertex 5 is new, so it becomes welded vertex
        // 3.
        SetMesh(*m.mesh, { kQuad[0], kQuad[1], kQuad[2], kQuad[0], kQuad[2], kQuad[3] }, { 0, 1, 2, 3, 4, 5 },
                kTopologyTriangles);
        ASSERT_TRUE(ExtractCollisionData(*m.mesh, vertices, triangles, remap));
        EXPECT_EQ(4u, vertices.size());
        EXPECT_EQ(kQuad[3], vertices[3]);
        EXPECT_EQ((std::vector<UInt16>{ 0, 1, 2, 0, 2, 3 }), U16(triangles));
        // The remap holds one welded index per source vertex. It equals the triangle list here
        // only because the source indices run 0 to 5 in order.
        EXPECT_EQ((std::vector<UInt16>{ 0, 1, 2, 0, 2, 3 }), U16(remap));
    }
    {
        MeshWithUser m;
        SetMesh(*m.mesh, { kQuad[0], kQuad[1], kQuad[2], kQuad[3] }, { 0, 1, 2, 3 }, kTopologyTriangleStrip);
        ASSERT_TRUE(ExtractCollisionData(*m.mesh, vertices, triangles, remap));
        // Every second triangle of a strip winds the other way, so (1, 2, 3) is written as (2, 1,
        // 3) to face the same side as the first.
        EXPECT_EQ((std::vector<UInt16>{ 0, 1, 2, 2, 1, 3 }), U16(triangles));
        EXPECT_EQ((std::vector<UInt16>{ 0, 1, 2, 3 }), U16(remap));
    }
    {
        // One line sub-mesh spoils the rest.
        MeshWithUser m;
        SetMesh(*m.mesh, { kQuad[0], kQuad[1], kQuad[2] }, { 0, 1, 2 }, kTopologyTriangles);
        // The second sub-mesh has to exist before indices can be set on it.
        m.mesh->SetSubMeshCount(2);
        const UInt32 line[2] = { 0, 1 };
        m.mesh->SetIndices(line, 2, 1, kTopologyLines);
        LogCapture log;
        EXPECT_FALSE(ExtractCollisionData(*m.mesh, vertices, triangles, remap));
        EXPECT_TRUE(log.Contains("Failed to extract collision data: non-triangle mesh."));
        // The shared path meets the same refusal and hands back null, not an object made from the
        // triangle sub-mesh alone.
        EXPECT_EQ(nullptr, GetSharedTriangleMesh(*m.mesh));
    }
    MeshWithUser empty;
    EXPECT_FALSE(ExtractCollisionData(*empty.mesh, vertices, triangles, remap));
}

TEST_F(CollisionMeshDataTest, CookedDescriptorsCarryTheTrianglesAndTheMirror)
{
    MeshWithUser m;
    SetMesh(*m.mesh, { kQuad[0], kQuad[1], kQuad[2] }, { 0, 1, 2 }, kTopologyTriangles);
    NxTriangleMesh* plain = static_cast<NxTriangleMesh*>(CreatePhysicsMesh(*m.mesh, false, Matrix4x4f(), 0));
    NxTriangleMeshDesc d = Desc(plain);
    EXPECT_EQ(3u, d.numVertices);
    EXPECT_EQ(2u, d.numTriangles);  // one triangle is cooked twice
    EXPECT_EQ(0u, d.flags);         // 16-bit indices, read back 32-bit
    EXPECT_EQ(NxU32(NX_NOT_HEIGHTFIELD), d.heightFieldVerticalAxis);
    EXPECT_FLOAT_EQ(0.001f, d.convexEdgeThreshold);
    const NxU32* t = static_cast<const NxU32*>(d.triangles);
    EXPECT_EQ((std::vector<NxU32>{ 0, 1, 2, 0, 1, 2 }), std::vector<NxU32>(t, t + 6));

    Matrix4x4f mirror;
    mirror.SetScale(Vector3f(-1, 1, 1));
    MemoryStream stream;
    ASSERT_TRUE(CookCollisionMesh(*m.mesh, false, mirror, kTransformTypeMirror, stream));
    // As with the plain mesh, the bit for 16-bit indices is gone after reading back, which leaves
    // only the flip bit of the 3.
    d = Desc(sdk->createTriangleMesh(stream));
    EXPECT_EQ(NxU32(NX_MF_FLIPNORMALS), d.flags);  // cooked with flags 3
    // Points are packed as three floats, so element 3 starts vertex 1. Its x of 1 is scaled by -1,
    // which shows that the matrix was applied before cooking.
    EXPECT_EQ(-1.0f, static_cast<const float*>(d.points)[3]);  // x of vertex 1

    NxConvexMesh* hull = static_cast<NxConvexMesh*>(CreatePhysicsMesh(*m.mesh, true, Matrix4x4f(), 0));
    ASSERT_NE(nullptr, hull);
    NxConvexMeshDesc c;
    hull->saveToDesc(c);
    EXPECT_EQ(3u, c.numVertices);
    // A hull is cooked from points alone: no triangles are passed, and the flag tells the cooker
    // to compute the faces.
    EXPECT_EQ(0u, c.numTriangles);
    EXPECT_EQ(NxU32(NX_CF_COMPUTE_CONVEX), c.flags);
    sdk->releaseConvexMesh(*hull);
    sdk->releaseTriangleMesh(*plain);
}

TEST_F(CollisionMeshDataTest, SharedObjectsAreCookedOnceRetriedAfterFailureAndReleasedAtCleanUp)
{
    MeshWithUser m;
    SetMesh(*m.mesh, { kQuad[0], kQuad[1], kQuad[2] }, { 0, 1 }, kTopologyLines);
    {
        LogCapture log;
        // Lines cannot be cooked. The failure must not be cached, since the same mesh has to
        // succeed below once it has triangles.
        EXPECT_EQ(nullptr, GetSharedTriangleMesh(*m.mesh));
    }
    const UInt32 triangle[3] = { 0, 1, 2 };
    m.mesh->SetIndices(triangle, 3, 0, kTopologyTriangles);
    NxTriangleMesh* shared = GetSharedTriangleMesh(*m.mesh);
    ASSERT_NE(nullptr, shared);
    // The same pointer and a count of one show that the second request did not cook again.
    EXPECT_EQ(shared, GetSharedTriangleMesh(*m.mesh));
    ASSERT_NE(nullptr, GetSharedConvexMesh(*m.mesh));
    EXPECT_EQ(1u, sdk->getNbTriangleMeshes());
    EXPECT_FALSE(m.mesh->GetCollisionMeshData().IsDirty());
    // The edit only marks the cache. The objects survive it, as their releases are recorded later,
    // during the clean-up.
    m.mesh->SetVertices(kQuad, 3);
    EXPECT_TRUE(m.mesh->GetCollisionMeshData().IsDirty());

    // Emptied here so that the calls and messages checked below come from the clean-up alone.
    NxClearRecordedCalls();
    ClearReceivedMessages();
    m.mesh->MainThreadCleanup();
    EXPECT_EQ(0u, sdk->getNbTriangleMeshes());
    EXPECT_EQ(0u, sdk->getNbConvexMeshes());
    const KitVector<KitString>& calls = *NxGetRecordedCalls();
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ("NxPhysicsSDK::releaseTriangleMesh()", std::string(calls[0].c_str()));
    EXPECT_EQ("NxPhysicsSDK::releaseConvexMesh()", std::string(calls[1].c_str()));
    EXPECT_EQ(1, CountReceived("OnDidModifyMeshDelete"));
}

TEST_F(CollisionMeshDataTest, UsageFlagsCookAheadOnAnotherThread)
{
    // Bit 4 asks for the triangle mesh and bit 2 for the convex one, so 6 asks for both.
    for (int usage : { 2, 4, 6 })
    {
        MeshWithUser source;
        SetMesh(*source.mesh, { kQuad[0], kQuad[1], kQuad[2], kQuad[3] }, { 0, 1, 2, 0, 2, 3 }, kTopologyTriangles);
        ByteArray bytes = WriteObject(*source.mesh);
        // m_MeshUsageFlags is the last field.
        std::memcpy(bytes.data() + bytes.size() - 4, &usage, 4);
        MeshWithUser loaded;
        ReadObject(*loaded.mesh, bytes);
        // The threaded step only cooks into streams. The join comes before any look at the cache,
        // so the two threads never use it at once.
        std::thread loader([&] { loaded.mesh->AwakeFromLoadThreaded(); });
        loader.join();
        CollisionMeshData& cache = loaded.mesh->GetCollisionMeshData();
        EXPECT_EQ((usage & 4) != 0, cache.GetCookedTriangleStream() != nullptr) << usage;
        EXPECT_EQ((usage & 2) != 0, cache.GetCookedConvexStream() != nullptr) << usage;
        EXPECT_EQ(nullptr, cache.GetTriangleMesh());
        // Back on the main thread, the streams become physics objects and are then dropped, so the
        // cooked bytes are not kept twice.
        loaded.mesh->AwakeFromLoad(kDidLoadThreaded);
        EXPECT_EQ(nullptr, cache.GetCookedTriangleStream());
        EXPECT_EQ(nullptr, cache.GetCookedConvexStream());
        EXPECT_EQ((usage & 4) != 0, cache.GetTriangleMesh() != nullptr) << usage;
        EXPECT_EQ((usage & 2) != 0, cache.GetConvexMesh() != nullptr) << usage;
        EXPECT_FALSE(cache.IsDirty());
        if (usage & 4)
        {
            // The shared getter hands out the object made ahead of time instead of cooking
            // another.
            EXPECT_EQ(cache.GetTriangleMesh(), GetSharedTriangleMesh(*loaded.mesh));
            // Two real triangles stay two; only a lone triangle is doubled.
            EXPECT_EQ(2u, Desc(cache.GetTriangleMesh()).numTriangles);
        }
    }
    // Each loaded mesh went out of scope at the end of its pass, and its physics objects went with
    // it.
    EXPECT_EQ(0u, sdk->getNbTriangleMeshes());
}

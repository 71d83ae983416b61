// The mesh's device buffer against the recording device: what reaches the buffer for the channels
// asked for, dynamic meshes, the CPU-copy release of non-readable meshes and the clean-up order.
#include <gtest/gtest.h>
#include "Runtime/Filters/Mesh/CollisionMeshData.h"
#include "Runtime/Filters/Mesh/MeshDrawable.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Tests/Filters/Mesh/MeshTestSupport.h"
#include "Tests/Filters/Mesh/MeshTestUsers.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/RecordingVBO.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/PhysX/KitTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Makes a recording device current for the length of a test. Declare it before the meshes, so that
// they are destroyed, and their buffers given back, while the device is still there.
struct RecordingDeviceScope
{
    RecordingDeviceScope() : scope(&device) { device.createRecordingVBOs = true; }
    // The device comes before the scope that holds its address: members are built in this order
    // and destroyed in reverse.
    RecordingGfxDevice device;
    ScopedGfxDevice scope;
};

const Vector3f kPositions[3] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0) };
const Vector2f kUvs[3] = { Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1) };

void FillTriangle(Mesh& mesh)
{
    // The positions serve as normals too, since the tests look only at whether the channel is
    // there, not at its values.
    mesh.SetVertices(kPositions, 3);
    mesh.SetNormals(kPositions, 3);
    mesh.SetUv(0, kUvs, 3);
    const UInt32 indices[3] = { 0, 1, 2 };
    mesh.SetIndices(indices, 3, 0, kTopologyTriangles);
}

// The cast is unchecked. It holds only under a RecordingDeviceScope, whose device is set to create
// RecordingVBO objects.
RecordingVBO& Recorded(VBO* vbo)
{
    EXPECT_NE(nullptr, vbo);
    return *static_cast<RecordingVBO*>(vbo);
}

// Matching the start lets a bare name count calls with any arguments, while a full text such as
// SetIndicesDynamic(1) also fixes the argument.
int Count(const std::vector<std::string>& calls, const char* prefix)
{
    int n = 0;
    for (const std::string& c : calls)
        n += c.compare(0, std::strlen(prefix), prefix) == 0;
    return n;
}

struct RecordingIntermediateUser : IntermediateMeshUser
{
    std::function<void()> onDeleted;
    // An empty std::function throws when called, so onDeleted must be set before the mesh is
    // cleaned up.
    void OnMeshDeleted() override { onDeleted(); }
};
}  // namespace

TEST(MeshVBO, ChannelsAskedForShapeTheUpload)
{
    RecordingDeviceScope d;
    MeshWithUser m;
    FillTriangle(*m.mesh);
    // Required 0 counts as positions; every channel of the mesh is uploaded.
    RecordingVBO& vbo = Recorded(m.mesh->GetSharedVBO(0));
    // This reports the channels asked for, not those uploaded: it is 1 although normals and uvs
    // went up as well.
    EXPECT_EQ(1u, m.mesh->GetChannelsInVBO());
    EXPECT_EQ(3, vbo.lastVertices.channels[kShaderChannelNormal].dimension);
    EXPECT_EQ(3u, vbo.lastVertices.vertexCount);
    EXPECT_EQ((std::vector<UInt16>{ 0, 1, 2 }), vbo.indices);
    // Nothing changed: no second upload.
    m.mesh->GetSharedVBO(1);
    EXPECT_EQ(1, Count(vbo.calls, "UpdateVertexData"));

    // uv2 asked for reads the uv data; the mesh gains no uv2.
    m.mesh->GetSharedVBO(1u << kShaderChannelTexCoord1);
    const ChannelInfo& uv = vbo.lastVertices.channels[kShaderChannelTexCoord0];
    const ChannelInfo& uv2 = vbo.lastVertices.channels[kShaderChannelTexCoord1];
    EXPECT_EQ(uv.offset, uv2.offset);
    EXPECT_EQ(uv.dimension, uv2.dimension);
    // Equal offsets mean the same bytes only within one stream, so the stream that holds uv must
    // list uv2 too.
    EXPECT_NE(0u, vbo.lastVertices.streams[uv.stream].channelMask & (1u << kShaderChannelTexCoord1));
    EXPECT_FALSE(m.mesh->GetVertexData().HasChannel(kShaderChannelTexCoord1));

    // Colour asked for gives the mesh white colours.
    m.mesh->GetSharedVBO(1u << kShaderChannelColor);
    ASSERT_TRUE(m.mesh->GetVertexData().HasChannel(kShaderChannelColor));
    EXPECT_EQ(PackedColor32(255, 255, 255, 255), m.mesh->GetColorBegin()[2]);
    // A colour is one packed 32-bit element, so its dimension is 1 and not 4.
    EXPECT_EQ(1, vbo.lastVertices.channels[kShaderChannelColor].dimension);
    EXPECT_EQ(m.mesh->GetVertexData().GetDataSize(), vbo.vertexBytes.size());

    // No index data: no buffer, and the old one goes back.
    const UInt32 none = 0;
    m.mesh->SetIndices(&none, 0, 0, kTopologyTriangles);
    // Drops the calls made so far, so that the count below covers just the request that finds no
    // indices. The vbo reference must not be used after that request.
    d.device.ClearCalls();
    EXPECT_EQ(nullptr, m.mesh->GetSharedVBO(1));
    EXPECT_EQ(1u, d.device.CallsNamed("DeleteVBO").size());
}

TEST(MeshVBO, TheDrawingFunctionsDrawThroughTheSharedBuffer)
{
    RecordingDeviceScope d;
    MeshWithUser m;
    FillTriangle(*m.mesh);
    MeshDrawable drawable(*m.mesh);
    ShaderChannelBindings channels;
    DrawUtil::DrawMesh(channels, drawable, 0);
    // The test never asks for the shared buffer itself, so finding one here shows that drawing
    // created it.
    RecordingVBO& vbo = Recorded(m.mesh->GetVBO());
    EXPECT_EQ("DrawVBO(0, 3, 0, 0, 3)", vbo.calls.back());
}

TEST(MeshVBO, DynamicMeshesUploadAgainAfterALostStream)
{
    RecordingDeviceScope d;
    MeshWithUser m;
    FillTriangle(*m.mesh);
    // Set before the first request, so that the buffer gets its dynamic modes when it is made.
    m.mesh->MarkDynamic();
    RecordingVBO& vbo = Recorded(m.mesh->GetSharedVBO(1));
    EXPECT_EQ(1, Count(vbo.calls, "SetVertexStreamMode(0, 2)"));
    EXPECT_EQ(1, Count(vbo.calls, "SetIndicesDynamic(1)"));
    m.mesh->GetSharedVBO(1);
    EXPECT_EQ(1, Count(vbo.calls, "UpdateVertexData"));
    // The mesh does not change here. The lost flag alone must bring a second vertex upload, while
    // the indices stay at one.
    vbo.lost = true;
    m.mesh->GetSharedVBO(1);
    EXPECT_EQ(2, Count(vbo.calls, "UpdateVertexData"));
    EXPECT_EQ(1, Count(vbo.calls, "UpdateIndexData"));
}

TEST(MeshVBO, NonReadableMeshesGiveUpTheirCopiesUnlessTheBufferDrawsFromThem)
{
    for (bool bufferUsesSource : { false, true })
    {
        RecordingDeviceScope d;
        d.device.recordingVBOsUseSource = bufferUsesSource;
        MeshWithUser source;
        FillTriangle(*source.mesh);
        source.mesh->SetIsReadable(false);
        const ByteArray bytes = WriteObject(*source.mesh);
        MeshWithUser m;
        ReadObject(*m.mesh, bytes);
        // Loading ends here: this call makes the buffer, which is why GetVBO finds one below, and
        // then releases the copies if the buffer does not draw from them.
        m.mesh->AwakeFromLoad(kDidLoadFromDisk);
        RecordingVBO& vbo = Recorded(m.mesh->GetVBO());
        // The buffer got a white colour channel with the bytes.
        EXPECT_EQ(1, vbo.lastVertices.channels[kShaderChannelColor].dimension);
        EXPECT_FALSE(vbo.vertexBytes.empty());
        // A buffer that draws from the mesh's own memory would be left with a dangling pointer if
        // the copies went, so in that case both must stay.
        EXPECT_EQ(bufferUsesSource, m.mesh->GetVertexData().GetDataPtr() != nullptr);
        EXPECT_EQ(bufferUsesSource, !m.mesh->GetIndexBuffer().empty());
        EXPECT_EQ(3u, m.mesh->GetVertexCount());  // the layout stays
        // What follows needs a mesh without its data, which only the first pass of the loop has.
        if (bufferUsesSource)
            continue;
        // A new channel only re-declares the layout.
        m.mesh->GetSharedVBO(1u << kShaderChannelTexCoord1);
        EXPECT_EQ("UpdateVertexData(3, " + std::to_string(m.mesh->GetVertexData().GetDataSize()) + ", 0)", vbo.calls.back());
        // Collision data cannot be made from it, logged per attempt.
        LogCapture log;
        dynamic_array<Vector3f> vertices;
        dynamic_array<UInt16> triangles, remap;
        EXPECT_FALSE(ExtractCollisionData(*m.mesh, vertices, triangles, remap));
        EXPECT_FALSE(ExtractCollisionData(*m.mesh, vertices, triangles, remap));
        int lines = 0;
        for (const CapturedLine& line : log.Lines())
            lines += line.text.find("CollisionMeshData couldn't be created because the mesh has been marked as "
                                    "non-accessible") != std::string::npos;
        EXPECT_EQ(2, lines);
    }
}

TEST(MeshVBO, CleanUpTellsTheUsersThenReleasesCollisionObjectsThenTheBuffer)
{
    CountingAllocator allocator;
    RecordingOutput output;
    // The factory is set before the SDK is created and put back after its release, so other tests
    // get the usual one.
    NxSetKitFactory(NxGetRecordingKitFactory());
    NxPhysicsSDK* sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, &allocator, &output);
    ASSERT_NE(nullptr, sdk);
    {
        // The inner block destroys the mesh and the device before the SDK is released, as the mesh
        // holds a collision object made by that SDK.
        RecordingDeviceScope d;
        MeshWithUser m;
        FillTriangle(*m.mesh);
        ASSERT_NE(nullptr, m.mesh->GetSharedVBO(1));
        ASSERT_NE(nullptr, GetSharedTriangleMesh(*m.mesh));
        RecordingIntermediateUser intermediate;
        // The starting values differ from the expected 1, 0 and 1, so the checks fail if the
        // callback is never called.
        size_t deletesSeen = 99, meshesSeen = 99;
        int messagesSeen = -1;
        // Takes a snapshot in the middle of the clean-up: the delete message has already arrived,
        // while the buffer and the collision mesh still exist. The checks after the call then find
        // both released.
        intermediate.onDeleted = [&] {
            messagesSeen = CountReceived("OnDidModifyMeshDelete");
            deletesSeen = d.device.CallsNamed("DeleteVBO").size();
            meshesSeen = sdk->getNbTriangleMeshes();
        };
        m.mesh->AddIntermediateUser(intermediate);
        // Filling the mesh may have sent messages already; only those of the clean-up should
        // count.
        ClearReceivedMessages();
        m.mesh->MainThreadCleanup();
        EXPECT_EQ(1, messagesSeen);
        EXPECT_EQ(0u, deletesSeen);
        EXPECT_EQ(1u, meshesSeen);
        EXPECT_EQ(0u, sdk->getNbTriangleMeshes());
        EXPECT_EQ(1u, d.device.CallsNamed("DeleteVBO").size());
        EXPECT_EQ(nullptr, m.mesh->GetVBO());
    }
    sdk->release();
    NxSetKitFactory(NxGetBulletKitFactory());
}

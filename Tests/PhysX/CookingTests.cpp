// Cooking: descriptors into the kit's cooked stream and back into mesh objects through the SDK.
#include "Tests/PhysX/KitTestSupport.h"
#include "Platform/PhysX/NxCooking.h"

namespace
{
// The corners of a unit tetrahedron, shared by the triangle and the convex descriptors. Its
// twelfth float, the z of the last point, is 1, which the round trip reads back at index 3 * 3 + 2
// = 11.
const float kPoints[4][3] = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } };
const NxU16 kTriangles[6] = { 0, 1, 2, 2, 1, 3 };

// The descriptor points into the constant arrays above, so it stays usable after it is returned by
// value. The strides are three floats (12 bytes) and three 16-bit indices (6 bytes), and must
// change together with the arrays' types.
NxTriangleMeshDesc TriangleDesc()
{
    NxTriangleMeshDesc d;
    d.numVertices = 4;
    d.numTriangles = 2;
    d.pointStrideBytes = 12;
    d.triangleStrideBytes = 6;
    d.points = kPoints;
    d.triangles = kTriangles;
    d.flags = NX_MF_16_BIT_INDICES | NX_MF_FLIPNORMALS;
    return d;
}
}  // namespace

TEST_F(KitTest, CookedMeshesComeBackWithTheirDescriptors)
{
    MakeSDK(NxGetRecordingKitFactory());
    KitTestStream stream;
    ASSERT_TRUE(NxCookTriangleMesh(TriangleDesc(), stream));
    NxTriangleMesh* mesh = sdk->createTriangleMesh(stream);
    ASSERT_NE(nullptr, mesh);
    NxTriangleMeshDesc back;
    ASSERT_TRUE(mesh->saveToDesc(back));
    EXPECT_EQ(4u, back.numVertices);
    EXPECT_EQ(2u, back.numTriangles);
    EXPECT_EQ(NxU32(NX_MF_FLIPNORMALS), back.flags);  // indices come back 32-bit
    // TriangleDesc sets neither of these two fields, so they show what an untouched field reads
    // back as.
    EXPECT_EQ(255u, back.heightFieldVerticalAxis);
    EXPECT_FLOAT_EQ(0.001f, back.convexEdgeThreshold);
    const NxU32* triangles = static_cast<const NxU32*>(back.triangles);
    // The winding comes back as it went in: the flip is carried as a flag and not applied to the
    // indices.
    EXPECT_EQ((std::vector<NxU32>{ 0, 1, 2, 2, 1, 3 }), std::vector<NxU32>(triangles, triangles + 6));
    EXPECT_EQ(1.0f, static_cast<const float*>(back.points)[11]);
    EXPECT_EQ(1u, sdk->getNbTriangleMeshes());

    KitTestStream convexStream;
    NxConvexMeshDesc convex;
    convex.numVertices = 4;
    convex.pointStrideBytes = 12;
    convex.points = kPoints;
    convex.flags = NX_CF_COMPUTE_CONVEX;
    ASSERT_TRUE(NxCookConvexMesh(convex, convexStream));
    NxConvexMesh* hull = sdk->createConvexMesh(convexStream);
    ASSERT_NE(nullptr, hull);
    NxConvexMeshDesc hullDesc;
    hull->saveToDesc(hullDesc);
    EXPECT_EQ(4u, hullDesc.numVertices);
    EXPECT_EQ(0u, hullDesc.numTriangles);
    EXPECT_EQ(NxU32(NX_CF_COMPUTE_CONVEX), hullDesc.flags);
    sdk->releaseConvexMesh(*hull);
    EXPECT_EQ(0u, sdk->getNbConvexMeshes());
}

TEST_F(KitTest, BadDescriptorsAndStreamsAreRefused)
{
    MakeSDK(NxGetRecordingKitFactory());
    // With four vertices the largest valid index is 3, so 4 is the first one out of range.
    const NxU16 pastTheVertices[3] = { 0, 1, 4 };
    struct Case
    {
        const char* name;
        // A plain function pointer takes lambdas without captures, which is why the bad index
        // array arrives as an argument.
        void (*change)(NxTriangleMeshDesc&, const NxU16*);
    };
    const Case cases[] = {
        { "no vertices", [](NxTriangleMeshDesc& d, const NxU16*) { d.numVertices = 0; } },
        { "point stride 8", [](NxTriangleMeshDesc& d, const NxU16*) { d.pointStrideBytes = 8; } },
        { "16-bit stride 4", [](NxTriangleMeshDesc& d, const NxU16*) { d.triangleStrideBytes = 4; } },
        { "no triangles", [](NxTriangleMeshDesc& d, const NxU16*) { d.triangles = nullptr; } },
        { "index past the vertices", [](NxTriangleMeshDesc& d, const NxU16* bad) { d.triangles = bad, d.numTriangles = 1; } },
    };
    for (const Case& c : cases)
    {
        NxTriangleMeshDesc d = TriangleDesc();
        // Each case spoils a fresh, otherwise valid descriptor, so a refusal can be traced to that
        // case.
        c.change(d, pastTheVertices);
        KitTestStream stream;
        EXPECT_FALSE(NxCookTriangleMesh(d, stream)) << c.name;
        // A refused descriptor must not leave a partial header or mesh in the caller's stream.
        EXPECT_EQ(0u, stream.bytes.size()) << c.name;
    }
    // A stream cut short, and a triangle mesh asked for as a convex one.
    KitTestStream whole;
    ASSERT_TRUE(NxCookTriangleMesh(TriangleDesc(), whole));
    KitTestStream cut;
    cut.bytes.assign(whole.bytes.begin(), whole.bytes.end() - 4);
    EXPECT_EQ(nullptr, sdk->createTriangleMesh(cut));
    // Nothing has read from this stream yet, so the refusal comes from the kind of mesh and not
    // from a used-up stream.
    EXPECT_EQ(nullptr, sdk->createConvexMesh(whole));
    // Two errors in the whole test match the two refused create calls; the five refused cooks add
    // none here.
    EXPECT_EQ(2u, output.errors.size());
    EXPECT_EQ(0u, sdk->getNbTriangleMeshes());
}

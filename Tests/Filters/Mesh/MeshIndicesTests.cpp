// Mesh sub-meshes and indices: checks, ranges, reading back and primitive counts.
#include <gtest/gtest.h>
#include <vector>
#include "Tests/Filters/Mesh/MeshTestUsers.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// The points lie on one line, so triangles made from them have no area. That is enough here,
// because these tests depend on the vertex count and the index values, not on the shape.
void SetPositions(Mesh& mesh, UInt32 count)
{
    std::vector<Vector3f> p(count);
    for (UInt32 i = 0; i < count; ++i)
        p[i] = Vector3f(float(i), 0, 0);
    mesh.SetVertices(p.data(), count);
}

std::vector<UInt32> ToVector(const Mesh::TemporaryIndexContainer& a) { return std::vector<UInt32>(a.begin(), a.end()); }

// Without a sub-mesh argument GetTriangles joins all sub-meshes in order, with strips and quads
// already expanded into lists.
std::vector<UInt32> Triangles(const Mesh& mesh)
{
    Mesh::TemporaryIndexContainer out;
    mesh.GetTriangles(out);
    return ToVector(out);
}
}

TEST(MeshIndices, RefusalsLogAndChangeNothing)
{
    MeshWithUser m;
    SetPositions(*m.mesh, 8);
    const UInt32 seven[7] = { 0, 1, 2, 3, 4, 5, 6 };
    const UInt32 outOfRange[3] = { 0, 1, 8 };
    struct Case
    {
        const char* message;
        const UInt32* indices;
        UInt32 count;
        UInt32 subMesh;
    };
    // Each row breaks a single rule: 7 is not a multiple of 3, index 8 is one past the last of 8
    // vertices, sub-mesh 1 does not exist while the count is 1, and the last row passes no array.
    const Case cases[] = {
        { "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.", seven, 7, 0 },
        { "Failed setting triangles. Some indices are referencing out of bounds vertices.", outOfRange, 3, 0 },
        { "Failed setting triangles. Submesh index is out of bounds.", seven, 3, 1 },
        { "failed setting triangles. triangles is NULL", nullptr, 3, 0 },
    };
    for (const Case& c : cases)
    {
        // Emptied for each row, so the check for no messages below covers only this refused call.
        ClearReceivedMessages();
        LogCapture log;
        EXPECT_FALSE(m.mesh->SetIndices(c.indices, c.count, c.subMesh, kTopologyTriangles)) << c.message;
        EXPECT_TRUE(log.Contains(c.message)) << c.message;
        EXPECT_EQ(0u, m.mesh->GetIndexBuffer().size());
        EXPECT_TRUE(ReceivedMeshMessages().empty());
    }
    // A strip takes any count; the last vertex is a valid index.
    EXPECT_TRUE(m.mesh->SetIndices(seven, 7, 0, kTopologyTriangleStrip));
    const UInt32 last[3] = { 0, 1, 7 };
    EXPECT_TRUE(m.mesh->SetIndices(last, 3, 0, kTopologyTriangles));
    EXPECT_EQ(0u, m.mesh->GetSubMesh(0).firstVertex);
    // The vertex range spans the lowest to the highest index, so 0, 1 and 7 give 8 vertices
    // although only three are used.
    EXPECT_EQ(8u, m.mesh->GetSubMesh(0).vertexCount);
}

TEST(MeshIndices, SubMeshRangesStayBackToBack)
{
    MeshWithUser m;
    SetPositions(*m.mesh, 10);
    const UInt32 six[6] = { 0, 1, 2, 2, 1, 3 };
    ASSERT_TRUE(m.mesh->SetIndices(six, 6, 0, kTopologyTriangles));
    m.mesh->SetSubMeshCount(3);
    ASSERT_EQ(3u, m.mesh->GetSubMeshCount());
    // Indices take 2 bytes each, so six of them end at byte 12. Sub-meshes that are still empty
    // start where the data before them ends.
    EXPECT_EQ(12u, m.mesh->GetSubMesh(1).firstByte);
    EXPECT_EQ(12u, m.mesh->GetSubMesh(2).firstByte);
    EXPECT_EQ(0u, m.mesh->GetSubMesh(2).indexCount);

    // The indices are out of order on purpose: the range must come from the minimum and maximum, 7
    // and 9, giving 9 - 7 + 1 = 3 vertices. The 6 bytes added push the empty sub-mesh 2 from 12 to
    // 18.
    const UInt32 three[3] = { 7, 9, 8 };
    ASSERT_TRUE(m.mesh->SetIndices(three, 3, 1, kTopologyTriangles));
    EXPECT_EQ(7u, m.mesh->GetSubMesh(1).firstVertex);
    EXPECT_EQ(3u, m.mesh->GetSubMesh(1).vertexCount);
    EXPECT_EQ(18u, m.mesh->GetSubMesh(2).firstByte);

    // Growing sub-mesh 0 by 3 indices moves sub-mesh 1 up by 6 bytes, its indices intact.
    const UInt32 nine[9] = { 0, 1, 2, 2, 1, 3, 4, 5, 6 };
    ASSERT_TRUE(m.mesh->SetIndices(nine, 9, 0, kTopologyTriangles));
    EXPECT_EQ(18u, m.mesh->GetSubMesh(1).firstByte);
    Mesh::TemporaryIndexContainer indices;
    m.mesh->GetIndices(indices, 1);
    EXPECT_EQ((std::vector<UInt32>{ 7, 9, 8 }), ToVector(indices));
    EXPECT_EQ(24u, m.mesh->GetSubMesh(2).firstByte);
    EXPECT_EQ(24u, m.mesh->GetIndexBuffer().size());

    // Shrinking sub-mesh 0 moves it down again.
    ASSERT_TRUE(m.mesh->SetIndices(six, 6, 0, kTopologyTriangles));
    EXPECT_EQ(12u, m.mesh->GetSubMesh(1).firstByte);
    // The container still holds the three indices read before. GetIndices replaces them, or six
    // would come back here.
    m.mesh->GetIndices(indices, 1);
    EXPECT_EQ((std::vector<UInt32>{ 7, 9, 8 }), ToVector(indices));

    // Lowering the count cuts the index data of the dropped sub-meshes too, which leaves the 12
    // bytes of sub-mesh 0. A count of zero is allowed and leaves no data.
    m.mesh->SetSubMeshCount(1);
    EXPECT_EQ(12u, m.mesh->GetIndexBuffer().size());
    EXPECT_EQ(1u, m.mesh->GetSubMeshCount());
    m.mesh->SetSubMeshCount(0);
    EXPECT_EQ(0u, m.mesh->GetIndexBuffer().size());
    EXPECT_EQ(0u, m.mesh->GetSubMeshCount());
}

TEST(MeshIndices, StripsAndQuadsReadBackAsTriangles)
{
    MeshWithUser m;
    SetPositions(*m.mesh, 8);
    // Each index from the third on forms a triangle with the two before it, and every second one
    // is flipped to keep the winding: 0,1,2 and then 2,1,3. The repeated 3 makes 2,3,3 and 3,3,4
    // degenerate, and both are dropped.
    const UInt32 strip[6] = { 0, 1, 2, 3, 3, 4 };
    ASSERT_TRUE(m.mesh->SetIndices(strip, 6, 0, kTopologyTriangleStrip));
    EXPECT_EQ((std::vector<UInt32>{ 0, 1, 2, 2, 1, 3 }), Triangles(*m.mesh));

    m.mesh->SetSubMeshCount(2);
    const UInt32 triangle[3] = { 5, 6, 7 };
    // A quad splits along the diagonal from its first to its third corner, into 0,1,2 and 0,2,3.
    const UInt32 quad[4] = { 0, 1, 2, 3 };
    ASSERT_TRUE(m.mesh->SetIndices(triangle, 3, 0, kTopologyTriangles));
    ASSERT_TRUE(m.mesh->SetIndices(quad, 4, 1, kTopologyQuads));
    EXPECT_EQ((std::vector<UInt32>{ 5, 6, 7, 0, 1, 2, 0, 2, 3 }), Triangles(*m.mesh));
    Mesh::TemporaryIndexContainer one;
    m.mesh->GetTriangles(one, 1);
    EXPECT_EQ((std::vector<UInt32>{ 0, 1, 2, 0, 2, 3 }), ToVector(one));

    UInt32 t[3];
    // The triangle number counts across sub-meshes: 0 is the lone triangle of sub-mesh 0, and 1
    // and 2 are the halves of the quad. Number 3 is one past the end and is refused.
    EXPECT_TRUE(m.mesh->GetTriangle(2, t));
    EXPECT_EQ(3u, t[2]);
    EXPECT_FALSE(m.mesh->GetTriangle(3, t));

    LogCapture log;
    m.mesh->GetTriangles(one, 2);
    EXPECT_TRUE(log.Contains("Failed getting triangles. Submesh index is out of bounds."));
    // The container held six indices from the call before, so a size of zero shows that a refused
    // request empties its output.
    EXPECT_EQ(0u, one.size());
    m.mesh->GetIndices(one, 5);
    EXPECT_TRUE(log.Contains("Failed getting indices. Submesh index is out of bounds."));
}

TEST(MeshIndices, DestripifyAndUploadRecord)
{
    MeshWithUser m;
    SetPositions(*m.mesh, 8);
    m.mesh->SetSubMeshCount(2);
    const UInt32 strip[5] = { 0, 1, 2, 3, 4 };
    const UInt32 points[2] = { 6, 7 };
    ASSERT_TRUE(m.mesh->SetIndices(strip, 5, 0, kTopologyTriangleStrip));
    ASSERT_TRUE(m.mesh->SetIndices(points, 2, 1, kTopologyPoints));
    IndexBufferData desc;
    m.mesh->GetIndexUploadDesc(desc);
    EXPECT_EQ(7u, desc.count);
    // The mask holds one bit for each topology in use, so a strip and points together set two
    // bits.
    EXPECT_EQ((1u << 1) | (1u << 5), desc.hasTopologies);
    ClearReceivedMessages();
    m.mesh->DestripifySubMeshes();
    EXPECT_TRUE(ReceivedMeshMessages().empty());
    EXPECT_EQ(kTopologyTriangles, m.mesh->GetSubMesh(0).topology);
    // Five strip indices give 5 - 2 = 3 triangles, so 9 indices. They fill 18 bytes instead of 10,
    // and the points behind them must move up.
    EXPECT_EQ(9u, m.mesh->GetSubMesh(0).indexCount);
    EXPECT_EQ(18u, m.mesh->GetSubMesh(1).firstByte);
    // The point indices 6 and 7 pass through GetTriangles unchanged at the end, so the result is
    // not made of whole triangles when a sub-mesh holds points.
    EXPECT_EQ((std::vector<UInt32>{ 0, 1, 2, 2, 1, 3, 2, 3, 4, 6, 7 }), Triangles(*m.mesh));
    // The second index is 1, stored as 0x0001, and reads as 0x0100 once its bytes are swapped.
    // This comes last because later reads would see swapped values.
    m.mesh->SwapIndexBytes();
    EXPECT_EQ(0x0100, m.mesh->GetSubMeshBuffer16(0)[1]);
}

TEST(MeshIndices, PrimitiveCountPerTopology)
{
    struct Case
    {
        int topology;
        UInt32 count;
        int primitives;
    };
    // The count follows from the number of indices n: n/3 for triangles, n-2 for a strip, two for
    // every four in quads, n/2 for lines, n-1 for a line strip and n for points. The empty strip
    // must give 0, not -2.
    const Case cases[] = {
        { kTopologyTriangles, 6, 2 }, { kTopologyTriangleStrip, 6, 4 }, { kTopologyQuads, 8, 4 },
        { kTopologyLines, 4, 2 },     { kTopologyLineStrip, 4, 3 },     { kTopologyPoints, 2, 2 },
        { kTopologyTriangleStrip, 0, 0 },
    };
    const UInt32 indices[8] = { 0, 1, 2, 3, 0, 1, 2, 3 };
    int total = 0;
    // This mesh collects every row as its own sub-mesh, to check that the total of 17 is the sum
    // of the counts tested one by one.
    MeshWithUser m;
    SetPositions(*m.mesh, 4);
    m.mesh->SetSubMeshCount(UInt32(sizeof(cases) / sizeof(cases[0])));
    for (UInt32 i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        MeshWithUser single;
        SetPositions(*single.mesh, 4);
        ASSERT_TRUE(single.mesh->SetIndices(indices, cases[i].count, 0, cases[i].topology));
        EXPECT_EQ(cases[i].primitives, single.mesh->GetPrimitiveCount()) << i;
        ASSERT_TRUE(m.mesh->SetIndices(indices, cases[i].count, i, cases[i].topology));
        total += cases[i].primitives;
    }
    EXPECT_EQ(total, m.mesh->GetPrimitiveCount());
}

TEST(MeshIndices, LegacyLevelsOfDetailGiveSubMeshes)
{
    MeshWithUser m;
    SetPositions(*m.mesh, 6);
    LegacyLODContainer lods(2);
    lods[0].meshData.resize(2);
    const UInt16 faces[6] = { 0, 1, 2, 3, 4, 5 };
    lods[0].meshData[0].faces.assign(faces, faces + 6);
    // Of the windows 0,1,2, then 1,2,2 and 2,2,3 only the first has three different corners. The
    // sub-mesh becomes one triangle, and vertex 3 drops out of its range, hence the vertex count
    // of 3.
    const UInt16 strip[5] = { 0, 1, 2, 2, 3 };
    lods[0].meshData[1].strip.assign(strip, strip + 5);
    lods[1].meshData.resize(3);  // only the first level counts
    m.mesh->SetLegacyLODData(lods);
    ASSERT_EQ(2u, m.mesh->GetSubMeshCount());
    EXPECT_EQ((std::vector<UInt32>{ 0, 1, 2, 3, 4, 5, 0, 1, 2 }), Triangles(*m.mesh));
    EXPECT_EQ(kTopologyTriangles, m.mesh->GetSubMesh(1).topology);
    EXPECT_EQ(12u, m.mesh->GetSubMesh(1).firstByte);
    EXPECT_EQ(3u, m.mesh->GetSubMesh(1).vertexCount);

    // An empty container leaves no sub-mesh at all, unlike a new mesh, which starts with one.
    m.mesh->SetLegacyLODData(LegacyLODContainer());
    EXPECT_EQ(0u, m.mesh->GetSubMeshCount());
    EXPECT_EQ(0u, m.mesh->GetIndexBuffer().size());
}

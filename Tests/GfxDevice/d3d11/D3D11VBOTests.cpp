// Direct3D 11 buffers over the recording layer: uploads through staging buffers, index buffers
// and their CPU copies, quads and strips through the shared index buffer in pieces that fit,
// the dynamic rings' map discipline, the quads index buffer, the default colour stream, loss and
// statistics. The layer records every index read and vertex fetched; a read past a buffer is a
// misuse that fails the test (D3D11TestEnvironment).
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/GfxDevice/d3d11/D3D11Context.h"
#include "Runtime/GfxDevice/d3d11/D3D11InputLayoutCache.h"
#include "Runtime/GfxDevice/d3d11/D3D11VBO.h"
#include "Runtime/GfxDevice/d3d11/GfxDeviceD3D11.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Tests/GfxDevice/Support/PositionMesh.h"
#include "Tests/GfxDevice/Support/TexCoordChunk.h"
#include "Tests/GfxDevice/Support/VBOTestDevice.h"
#include "Tests/GfxDevice/d3d11/D3D11TestEnvironment.h"
#include "Tests/GfxDevice/d3d11/D3D11TestPrograms.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
struct D3D11BufferDevice : VBOTestDevice<D3D11TestEnvironment, D3D11GfxDevice, D3D11VBO>
{
    // Only the calls of the test itself are read.
    D3D11BufferDevice() { env.layer.calls.clear(); }
};

ShaderChannelBindings PositionBindings(bool withColor = false) { return PositionPassBindings(0, withColor); }

std::vector<uint32_t> AllFetchedVertices(const D3D11Layer& layer) { return AllDrawnVertices(layer); }

std::vector<D3D11Call> MapsOf(const D3D11Layer& layer, const void* resource) { return CallsOn(layer, "Map", resource); }

// The layouts the draws set, in order.
std::vector<const ID3D11InputLayout*> LayoutsSet(const D3D11Layer& layer)
{
    std::vector<const ID3D11InputLayout*> layouts;
    for (const D3D11Call& call : layer.CallsNamed("IASetInputLayout"))
        layouts.push_back(reinterpret_cast<const ID3D11InputLayout*>(intptr_t(call.args[0])));
    return layouts;
}

// The (slot, offset, format) of a layout's element, or {-1} without one.
std::vector<int> ElementOf(const ID3D11InputLayout* layout, const char* name, UINT index)
{
    for (const ID3D11InputLayout::Element& element : layout->Elements())
        if (element.semanticName == name && element.semanticIndex == index)
            return {int(element.inputSlot), int(element.alignedByteOffset), int(element.format)};
    return {-1};
}

size_t OffsetIn(ID3D11Buffer* buffer, const void* pointer)
{
    return size_t(static_cast<const UInt8*>(pointer) - buffer->Bytes(0)->data());
}
}  // namespace

// Mesh buffers ---------------------------------------------------------------------------------------

TEST(D3D11VBO, UploadsGoThroughStagingAndTheSameSizesKeepTheBuffers)
{
    D3D11BufferDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    PositionMesh first(4);
    D3D11VBO& vbo = fixture.NewVBO(first.data);
    ID3D11Buffer* vertexBuffer = vbo.GetVertexBuffer(0);
    ID3D11Buffer* staging = vbo.GetStagingBuffer(0);
    ASSERT_NE(nullptr, vertexBuffer);
    ASSERT_NE(nullptr, staging);
    EXPECT_EQ(D3D11_USAGE_DEFAULT, vertexBuffer->Usage());
    EXPECT_EQ(UINT(D3D11_BIND_VERTEX_BUFFER), vertexBuffer->BindFlags());
    EXPECT_EQ(0u, vertexBuffer->CPUAccess());
    EXPECT_EQ(D3D11_USAGE_STAGING, staging->Usage());
    EXPECT_EQ(UINT(D3D11_CPU_ACCESS_WRITE), staging->CPUAccess());
    EXPECT_EQ("VertexBuffer-48", vertexBuffer->GetDebugName());
    EXPECT_EQ("StagingVertexBuffer-48", staging->GetDebugName());
    EXPECT_EQ(0, std::memcmp(vertexBuffer->Bytes(0)->data(), first.positions.data(), 48));

    // The same size again: no new buffer, one staging write and one copy, the new bytes arrive.
    fixture.env.layer.calls.clear();
    PositionMesh second(4, 10.0f);
    vbo.UpdateVertexData(second.data);
    EXPECT_EQ("Map Unmap CopyResource", fixture.env.layer.CallNames());
    EXPECT_EQ((std::vector<int64_t>{int64_t(reinterpret_cast<intptr_t>(staging)), 0, D3D11_MAP_WRITE, 0}),
              fixture.env.layer.CallsNamed("Map").at(0).args);
    EXPECT_EQ(vertexBuffer, vbo.GetVertexBuffer(0));
    EXPECT_EQ(0, std::memcmp(vertexBuffer->Bytes(0)->data(), second.positions.data(), 48));

    // A mapped stream writes into the staging buffer and reaches the vertex buffer at the unmap.
    GfxFrameStatistics& stats = fixture.device->GetFrameStats();
    stats.ResetFrameStats();
    stats.BeginFrameStats();
    VertexStreamData mapped = {};
    ASSERT_TRUE(vbo.MapVertexStream(mapped, 0));
    EXPECT_EQ(12u, mapped.stride);
    EXPECT_EQ(4u, mapped.vertexCount);
    EXPECT_EQ(1u << kShaderChannelVertex, mapped.channelMask);
    const float moved = 7.5f;
    std::memcpy(mapped.buffer, &moved, sizeof(moved));
    EXPECT_NE(0, std::memcmp(vertexBuffer->Bytes(0)->data(), &moved, 4));
    vbo.UnmapVertexStream(0);
    EXPECT_EQ(0, std::memcmp(vertexBuffer->Bytes(0)->data(), &moved, 4));
    EXPECT_EQ(1, stats.vboUploads);
    EXPECT_EQ(48, stats.vboUploadBytes);
    EXPECT_EQ(48, vbo.GetRuntimeMemorySize());

    // Another size makes both buffers again.
    fixture.env.layer.calls.clear();
    PositionMesh third(5);
    vbo.UpdateVertexData(third.data);
    EXPECT_EQ(2, fixture.env.layer.CountCalls("CreateBuffer"));
    EXPECT_EQ("VertexBuffer-60", vbo.GetVertexBuffer(0)->GetDebugName());
    LogCapture log;
    VertexStreamData none = {};
    EXPECT_FALSE(vbo.MapVertexStream(none, 1));
    EXPECT_TRUE(log.Contains("d3d11: attempt to map null vertex buffer\n"));
}

TEST(D3D11VBO, IndexBuffersKeepACPUCopyOnlyForQuadsAndStrips)
{
    D3D11BufferDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    PositionMesh mesh(12);
    // A first upload without indices: a buffer of size 0 cannot be made; nothing is drawn, silently.
    {
        D3D11VBO& vbo = fixture.NewVBO(mesh.data);
        LogCapture log;
        vbo.UpdateIndexData({nullptr, 6, 1u << kPrimitiveTriangles});
        EXPECT_TRUE(log.Contains("d3d11: failed to create index buffer of size 0 [0x80070057]\n")) << log.Text();
        EXPECT_EQ(0u, vbo.GetIndexByteSize());
        log.Clear();
        vbo.DrawVBO(PositionBindings(), 0, 6, kPrimitiveTriangles, 0, 12);
        EXPECT_EQ("", log.Text());
        EXPECT_TRUE(fixture.env.layer.draws.empty());
    }
    // Triangles only: no CPU copy, and a quads range of it draws nothing.
    const std::vector<UInt16> indices = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    {
        D3D11VBO& vbo = fixture.NewVBO(mesh.data);
        vbo.UpdateIndexData({indices.data(), 12, 1u << kPrimitiveTriangles});
        EXPECT_FALSE(vbo.HasCPUIndexCopy());
        EXPECT_EQ(24u, vbo.GetIndexByteSize());
        EXPECT_EQ("IndexBuffer-24", vbo.GetIndexBuffer()->GetDebugName());
        vbo.DrawVBO(PositionBindings(), 0, 8, kPrimitiveQuads, 0, 12);
        EXPECT_TRUE(fixture.env.layer.draws.empty());
        // The triangles come from the mesh's own buffer, from the range's first index on.
        vbo.DrawVBO(PositionBindings(), 6, 6, kPrimitiveTriangles, 0, 12);
        // A range reaching past the mesh's indices (sub-mesh data) draws nothing.
        vbo.DrawVBO(PositionBindings(), 16, 6, kPrimitiveTriangles, 0, 12);
        vbo.DrawVBO(PositionBindings(), 26, 1, kPrimitiveTriangles, 0, 12);
        ASSERT_EQ(1u, fixture.env.layer.draws.size());
        EXPECT_EQ(uint32_t(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST), fixture.env.layer.draws[0].topology);
        EXPECT_EQ((std::vector<uint32_t>{3, 4, 5, 6, 7, 8}), fixture.env.layer.draws[0].vertices);
        fixture.env.layer.draws.clear();
    }
    // Quads: q quads draw 6q expanded indices and count 2q triangles.
    {
        D3D11VBO& vbo = fixture.NewVBO(mesh.data);
        vbo.UpdateIndexData({indices.data(), 12, (1u << kPrimitiveQuads) | (1u << kPrimitiveTriangles)});
        EXPECT_TRUE(vbo.HasCPUIndexCopy());
        GfxFrameStatistics& stats = fixture.device->GetFrameStats();
        stats.ResetFrameStats();
        stats.BeginFrameStats();
        vbo.DrawVBO(PositionBindings(), 8, 8, kPrimitiveQuads, 0, 12);
        ASSERT_EQ(1u, fixture.env.layer.draws.size());
        EXPECT_EQ(ExpandQuads({4, 5, 6, 7, 8, 9, 10, 11}), fixture.env.layer.draws[0].vertices);
        EXPECT_EQ(1, stats.calls);
        EXPECT_EQ(4, stats.tris);
        EXPECT_EQ(12, stats.verts);
        // The fetched bytes are the mesh's positions of those vertices.
        const D3D11FetchedStream& stream = fixture.env.layer.draws[0].streams.at(0);
        ASSERT_EQ(12u * 12u, stream.bytes.size());
        EXPECT_EQ(0, std::memcmp(stream.bytes.data(), &mesh.positions[3 * 4], 12));
    }
}

TEST(D3D11VBO, LongDrawsGoOutInPiecesThatFitOneMapAndLongStripsAreRefused)
{
    D3D11BufferDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    const UInt32 vertexCount = 48000;
    PositionMesh mesh(vertexCount);
    D3D11VBO& vbo = fixture.NewVBO(mesh.data);
    // 11000 quads: more than the 10666 one map of the shared buffer takes.
    std::vector<UInt16> quads(44000);
    for (size_t i = 0; i < quads.size(); ++i)
        quads[i] = UInt16((i * 7) % vertexCount);
    vbo.UpdateIndexData({quads.data(), UInt32(quads.size()), 1u << kPrimitiveQuads});
    GfxFrameStatistics& stats = fixture.device->GetFrameStats();
    stats.ResetFrameStats();
    stats.BeginFrameStats();
    vbo.DrawVBO(PositionBindings(), 0, UInt32(quads.size()), kPrimitiveQuads, 0, vertexCount);
    ASSERT_EQ(2u, fixture.env.layer.draws.size());
    EXPECT_EQ(10666u * 6u, fixture.env.layer.draws[0].indices.size());
    EXPECT_EQ(ExpandQuads(quads), AllFetchedVertices(fixture.env.layer));
    EXPECT_EQ(22000, stats.tris);
    EXPECT_EQ(2, stats.calls);

    // A list of 70000 custom indices: pieces of whole triangles, every index drawn once.
    fixture.env.layer.draws.clear();
    std::vector<UInt16> list(70002);
    for (size_t i = 0; i < list.size(); ++i)
        list[i] = UInt16((i * 13) % vertexCount);
    vbo.DrawCustomIndexed(PositionBindings(), list.data(), UInt32(list.size()), kPrimitiveTriangles, 0, vertexCount,
                          vertexCount);
    ASSERT_EQ(2u, fixture.env.layer.draws.size());
    EXPECT_EQ(0u, fixture.env.layer.draws[0].indices.size() % 3);
    EXPECT_EQ(std::vector<uint32_t>(list.begin(), list.end()), AllFetchedVertices(fixture.env.layer));

    // 64001 custom triangle-list indices: one piece of 21333 triangles; the two stray indices hold
    // no triangle and make no draw of their own.
    fixture.env.layer.draws.clear();
    stats.ResetFrameStats();
    stats.BeginFrameStats();
    vbo.DrawCustomIndexed(PositionBindings(), list.data(), 64001, kPrimitiveTriangles, 0, vertexCount, vertexCount);
    ASSERT_EQ(1u, fixture.env.layer.draws.size());
    EXPECT_EQ(std::vector<uint32_t>(list.begin(), list.begin() + 63999), AllFetchedVertices(fixture.env.layer));
    EXPECT_EQ(1, stats.calls);
    EXPECT_EQ(21333, stats.tris);

    // Custom quads are expanded into triangles and count two per quad.
    fixture.env.layer.draws.clear();
    stats.ResetFrameStats();
    stats.BeginFrameStats();
    vbo.DrawCustomIndexed(PositionBindings(), quads.data(), 8, kPrimitiveQuads, 0, vertexCount, 8);
    ASSERT_EQ(1u, fixture.env.layer.draws.size());
    EXPECT_EQ(uint32_t(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST), fixture.env.layer.draws[0].topology);
    EXPECT_EQ(ExpandQuads(std::vector<UInt16>(quads.begin(), quads.begin() + 8)), fixture.env.layer.draws[0].vertices);
    EXPECT_EQ(4, stats.tris);
    EXPECT_EQ(8, stats.verts);

    // A strip longer than one map cannot be split: refused with an error, nothing drawn.
    fixture.env.layer.draws.clear();
    LogCapture log;
    vbo.DrawCustomIndexed(PositionBindings(), list.data(), 64001, kPrimitiveTriangleStripDeprecated, 0, vertexCount,
                          vertexCount);
    EXPECT_TRUE(fixture.env.layer.draws.empty());
    EXPECT_TRUE(log.Contains("d3d11: a strip of 64001 indices exceeds the 64000 indices of one draw"));
}

TEST(D3D11VBO, TessellationDrawsStripsAsPatchesAndHasNoLineStrips)
{
    D3D11BufferDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    D3D11TestProgram hull(kShaderHull);
    GpuProgram* programs[kShaderTypeCount] = {nullptr, nullptr, nullptr, nullptr, &hull, nullptr};
    const GpuProgramParamList* params[kShaderTypeCount] = {};
    UInt8* buffers[kShaderTypeCount] = {};
    fixture.device->SetShadersThreadable(programs, params, buffers);
    PositionMesh mesh(8);
    D3D11VBO& vbo = fixture.NewVBO(mesh.data);
    // A strip with one degenerate triangle (2, 3, 3).
    const std::vector<UInt16> strip = {0, 1, 2, 3, 3, 4};
    vbo.UpdateIndexData({strip.data(), UInt32(strip.size()), 1u << kPrimitiveTriangleStripDeprecated});
    vbo.DrawVBO(PositionBindings(), 0, 6, kPrimitiveLineStrip, 0, 8);
    EXPECT_TRUE(fixture.env.layer.draws.empty());
    vbo.DrawVBO(PositionBindings(), 0, 6, kPrimitiveTriangleStripDeprecated, 0, 8);
    ASSERT_EQ(1u, fixture.env.layer.draws.size());
    EXPECT_EQ(uint32_t(D3D11_PRIMITIVE_TOPOLOGY_3_CONTROL_POINT_PATCHLIST), fixture.env.layer.draws[0].topology);
    // (0 1 2), (2 1 3) with the odd one turned, (2 3 3) and (3 3 4) dropped.
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 2, 1, 3}), fixture.env.layer.draws[0].vertices);

    // A strip of 50000 triangles: 150000 list indices, drawn in pieces of at most 21333 triangles.
    fixture.env.layer.draws.clear();
    const UInt32 count = 50002;
    PositionMesh longMesh(count);
    D3D11VBO& longStrip = fixture.NewVBO(longMesh.data);
    std::vector<UInt16> indices(count);
    for (UInt32 i = 0; i < count; ++i)
        indices[i] = UInt16(i);
    longStrip.UpdateIndexData({indices.data(), count, 1u << kPrimitiveTriangleStripDeprecated});
    longStrip.DrawVBO(PositionBindings(), 0, count, kPrimitiveTriangleStripDeprecated, 0, count);
    ASSERT_EQ(3u, fixture.env.layer.draws.size());
    EXPECT_EQ(21333u * 3u, fixture.env.layer.draws[0].vertices.size());
    const std::vector<uint32_t> fetched = AllFetchedVertices(fixture.env.layer);
    ASSERT_EQ(150000u, fetched.size());
    // The last triangle, 49999, is odd: its first two corners exchanged.
    EXPECT_EQ((std::vector<uint32_t>{50000, 49999, 50001}), std::vector<uint32_t>(fetched.end() - 3, fetched.end()));
}

TEST(D3D11VBO, MissingColoursFetchWhiteFromAFreeStreamUnlessNoneIsFree)
{
    D3D11BufferDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    PositionMesh mesh(3);
    const UInt16 indices[3] = {0, 1, 2};
    D3D11VBO& vbo = fixture.NewVBO(mesh.data);
    vbo.UpdateIndexData({indices, 3, 1u << kPrimitiveTriangles});
    vbo.DrawVBO(PositionBindings(true), 0, 3, kPrimitiveTriangles, 0, 3);
    ASSERT_EQ(1u, fixture.env.layer.draws.size());
    const std::vector<D3D11FetchedStream>& streams = fixture.env.layer.draws[0].streams;
    ASSERT_EQ(2u, streams.size());
    EXPECT_EQ(3u, streams[1].slot);  // the highest stream without a buffer
    EXPECT_EQ(4u, streams[1].stride);
    EXPECT_EQ(std::vector<uint8_t>(12, 0xFF), streams[1].bytes);
    ID3D11Buffer* colors = GetD3D11DefaultColorStream();
    ASSERT_NE(nullptr, colors);
    EXPECT_EQ(D3D11_USAGE_IMMUTABLE, colors->Usage());
    EXPECT_EQ(262144u, colors->Bytes(0)->size());

    // Four streams in use: an error, and the draw goes out without colours.
    VertexBufferData four = mesh.data;
    for (int s = 1; s < kMaxVertexStreams; ++s)
    {
        four.streams[s] = {1u << kShaderChannelVertex, 0, 0, 12, 0};
        four.channels[kShaderChannelVertex + 0].stream = 0;
    }
    D3D11VBO& full = fixture.NewVBO();
    full.UpdateVertexData(four);
    full.UpdateIndexData({indices, 3, 1u << kPrimitiveTriangles});
    LogCapture log;
    full.DrawVBO(PositionBindings(true), 0, 3, kPrimitiveTriangles, 0, 3);
    EXPECT_TRUE(log.Contains("Need a free stream to add default vertex colors!"));
    ASSERT_EQ(2u, fixture.env.layer.draws.size());
    for (const D3D11FetchedStream& stream : fixture.env.layer.draws[1].streams)
        EXPECT_EQ(12u, stream.stride);
}

TEST(D3D11VBO, AFailedVertexBufferIsLostUntilTheNextUpload)
{
    D3D11BufferDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    PositionMesh mesh(4);
    D3D11VBO& vbo = fixture.NewVBO();
    fixture.env.layer.createBufferResults.push_back(E_OUTOFMEMORY);
    LogCapture log;
    vbo.UpdateVertexData(mesh.data);
    EXPECT_TRUE(log.Contains("d3d11: failed to create vertex buffer of size 48 [0x8007000E]\n")) << log.Text();
    EXPECT_TRUE(vbo.IsVertexBufferLost());
    const UInt16 indices[3] = {0, 1, 2};
    vbo.UpdateIndexData({indices, 3, 1u << kPrimitiveTriangles});
    log.Clear();
    vbo.DrawVBO(PositionBindings(), 0, 3, kPrimitiveTriangles, 0, 4);
    EXPECT_TRUE(log.Contains("d3d: VB or IB is null\n"));
    EXPECT_TRUE(fixture.env.layer.draws.empty());
    vbo.UpdateVertexData(mesh.data);
    EXPECT_FALSE(vbo.IsVertexBufferLost());
}

struct D3D11PrimitiveCase
{
    GfxPrimitiveType topology;
    UInt32 indexCount;
    D3D11_PRIMITIVE_TOPOLOGY drawn;
    int primitives;
};

TEST(D3D11VBO, TopologiesAndStatisticsFollowThePrimitiveTable)
{
    const D3D11PrimitiveCase cases[] = {
        {kPrimitiveTriangles, 6, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST, 2},
        {kPrimitiveTriangleStripDeprecated, 6, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP, 4},
        {kPrimitiveQuads, 8, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST, 4},
        {kPrimitiveLines, 6, D3D11_PRIMITIVE_TOPOLOGY_LINELIST, 3},
        {kPrimitiveLineStrip, 6, D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP, 5},
        {kPrimitivePoints, 6, D3D11_PRIMITIVE_TOPOLOGY_POINTLIST, 6},
    };
    D3D11BufferDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    PositionMesh mesh(8);
    D3D11VBO& vbo = fixture.NewVBO(mesh.data);
    const UInt16 indices[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    vbo.UpdateIndexData({indices, 8, 1u << kPrimitiveQuads});
    for (const D3D11PrimitiveCase& c : cases)
    {
        SCOPED_TRACE(int(c.topology));
        fixture.env.layer.draws.clear();
        GfxFrameStatistics& stats = fixture.device->GetFrameStats();
        stats.ResetFrameStats();
        stats.BeginFrameStats();
        vbo.DrawVBO(PositionBindings(), 0, c.indexCount, c.topology, 0, 8);
        ASSERT_EQ(1u, fixture.env.layer.draws.size());
        EXPECT_EQ(c.drawn, fixture.env.layer.draws[0].topology);
        EXPECT_EQ(1, stats.calls);
        EXPECT_EQ(c.primitives, stats.tris);
        EXPECT_EQ(c.primitives, stats.trisSent);
        EXPECT_EQ(8, stats.verts);
    }
    // The topology reaches the API only when it changes.
    fixture.env.layer.calls.clear();
    vbo.DrawVBO(PositionBindings(), 0, 6, kPrimitivePoints, 0, 8);
    vbo.DrawVBO(PositionBindings(), 0, 6, kPrimitiveLines, 0, 8);
    EXPECT_EQ(1, fixture.env.layer.CountCalls("IASetPrimitiveTopology"));
}

// Dynamic buffer ------------------------------------------------------------------------------------------

TEST(DynamicD3D11VBO, ChunksAppendWithNoOverwriteAndWrapWithDiscard)
{
    D3D11BufferDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    DynamicVBO& dynamic = fixture.device->GetDynamicVBO();
    DynamicD3D11VBO& d3d = static_cast<DynamicD3D11VBO&>(dynamic);
    const UInt32 positionMask = 1u << kShaderChannelVertex;
    void* a = nullptr;
    void* b = nullptr;
    ASSERT_TRUE(dynamic.GetChunk(positionMask, 10, 0, kDrawTriangleStrip, &a, nullptr));
    dynamic.ReleaseChunk(10, 0);
    ASSERT_TRUE(dynamic.GetChunk(positionMask, 10, 0, kDrawTriangleStrip, &b, nullptr));
    dynamic.ReleaseChunk(4, 0);
    ID3D11Buffer* buffer = d3d.GetVertexBuffer();
    ASSERT_NE(nullptr, buffer);
    EXPECT_EQ("VertexBufferDynamic-1048576", buffer->GetDebugName());
    EXPECT_EQ(0u, OffsetIn(buffer, a));
    EXPECT_EQ(120u, OffsetIn(buffer, b));
    std::vector<D3D11Call> maps = MapsOf(fixture.env.layer, buffer);
    ASSERT_EQ(2u, maps.size());
    EXPECT_EQ(D3D11_MAP_WRITE_NO_OVERWRITE, maps[0].args[2]);
    EXPECT_EQ(D3D11_MAP_WRITE_NO_OVERWRITE, maps[1].args[2]);

    // Leave room for exactly 8 vertices: a chunk of 0 vertices (8 reserved) still fits, 9 do not.
    const UInt32 room = d3d.GetVertexCapacity() - d3d.GetVertexWriteOffset();
    ASSERT_TRUE(dynamic.GetChunk(positionMask, room / 12 - 8, 0, kDrawTriangleStrip, &a, nullptr));
    dynamic.ReleaseChunk(room / 12 - 8, 0);
    ASSERT_TRUE(dynamic.GetChunk(positionMask, 0, 0, kDrawTriangleStrip, &a, nullptr));
    dynamic.ReleaseChunk(1, 0);
    ASSERT_TRUE(dynamic.GetChunk(positionMask, 8, 0, kDrawTriangleStrip, &b, nullptr));
    dynamic.ReleaseChunk(3, 0);
    maps = MapsOf(fixture.env.layer, buffer);
    ASSERT_EQ(5u, maps.size());
    EXPECT_EQ(D3D11_MAP_WRITE_NO_OVERWRITE, maps[3].args[2]);
    EXPECT_EQ(D3D11_MAP_WRITE_DISCARD, maps[4].args[2]);
    EXPECT_EQ(0u, OffsetIn(buffer, b));

    // The index ring keeps its own offset, in 16-bit indices.
    void* vertices = nullptr;
    void* indices = nullptr;
    ASSERT_TRUE(dynamic.GetChunk(positionMask, 4, 6, kDrawIndexedTriangles, &vertices, &indices));
    dynamic.ReleaseChunk(4, 6);
    ASSERT_TRUE(dynamic.GetChunk(positionMask, 4, 6, kDrawIndexedTriangles, &vertices, &indices));
    EXPECT_EQ(12u, OffsetIn(d3d.GetIndexBuffer(), indices));
    EXPECT_EQ("IndexBufferDynamic-65536", d3d.GetIndexBuffer()->GetDebugName());
    const UInt16 triangles[6] = {0, 1, 2, 0, 2, 3};
    std::memcpy(indices, triangles, sizeof(triangles));
    std::memcpy(vertices, PositionMesh(4).positions.data(), 48);
    dynamic.ReleaseChunk(4, 6);
    fixture.env.layer.draws.clear();
    dynamic.DrawChunk(ShaderChannelBindings());
    ASSERT_EQ(1u, fixture.env.layer.draws.size());
    // Base vertex: the chunk's first vertex in the ring.
    const uint32_t base = uint32_t(OffsetIn(buffer, vertices) / 12);
    EXPECT_EQ((std::vector<uint32_t>{base, base + 1, base + 2, base, base + 2, base + 3}),
              fixture.env.layer.draws[0].vertices);
}

TEST(DynamicD3D11VBO, AChunkLargerThanOneRingTakesIsRefused)
{
    D3D11BufferDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    DynamicD3D11VBO& dynamic = static_cast<DynamicD3D11VBO&>(fixture.device->GetDynamicVBO());
    const UInt32 positionMask = 1u << kShaderChannelVertex;
    int marker = 0;
    void* vertices = &marker;
    void* indices = &marker;
    // 0x20000001 indices are 2 bytes more than the 1 GiB one ring takes: refused, not cut to
    // room for fewer indices than the caller writes.
    EXPECT_FALSE(dynamic.GetChunk(positionMask, 4, 0x20000001u, kDrawIndexedTriangles, &vertices, &indices));
    EXPECT_EQ(nullptr, vertices);
    EXPECT_EQ(nullptr, indices);
    EXPECT_EQ(nullptr, dynamic.GetIndexBuffer());
    // The vertex map was closed again: the next chunk is handed out and drawn.
    ASSERT_TRUE(dynamic.GetChunk(positionMask, 3, 0, kDrawTriangleStrip, &vertices, nullptr));
    dynamic.ReleaseChunk(3, 0);
    dynamic.DrawChunk(ShaderChannelBindings());
    EXPECT_EQ(1u, fixture.env.layer.draws.size());
}

TEST(DynamicD3D11VBO, AChunkDrawnWithThePassBindingsSetsTheCoordinateSourcesAndVertexColour)
{
    D3D11BufferDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    DynamicVBO& dynamic = fixture.device->GetDynamicVBO();
    const CoordinateSourcePasses passes(0);
    const ShaderChannelBindings &crossed = passes.crossed, &straight = passes.straight;
    struct Case
    {
        const ShaderChannelBindings* channels;
        UInt64 source0, source1;
        int noVertexColor;
    };
    const Case cases[] = {{&crossed, 1, 0, 1}, {&straight, 0, 0, 0}, {&crossed, 1, 0, 1}};
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_TRUE(DrawCoordinateSourceChunk(dynamic, *cases[i].channels));
        const UInt64 sources = fixture.device->GetFixedFunctionState().texCoordSources;
        EXPECT_EQ(cases[i].source0, sources & 0xF);
        EXPECT_EQ(cases[i].source1, (sources >> 4) & 0xF);
        EXPECT_EQ(cases[i].noVertexColor, int(fixture.device->GetFixedFunctionState().noVertexColor));
    }
    EXPECT_EQ(3u, fixture.env.layer.draws.size());
}

TEST(DynamicD3D11VBO, EmptyChunksDrawNothingAndQuadsUseTheQuadsIndexBufferInPieces)
{
    D3D11BufferDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    DynamicVBO& dynamic = fixture.device->GetDynamicVBO();
    DynamicD3D11VBO& d3d = static_cast<DynamicD3D11VBO&>(dynamic);
    const UInt32 positionMask = 1u << kShaderChannelVertex;
    void* vertices = nullptr;
    ASSERT_TRUE(dynamic.GetChunk(positionMask, 4, 0, kDrawTriangleStrip, &vertices, nullptr));
    dynamic.ReleaseChunk(0, 0);
    dynamic.DrawChunk(ShaderChannelBindings());
    EXPECT_TRUE(fixture.env.layer.draws.empty());

    // Six vertices in quads mode: one quad, six indices, three primitives counted.
    GfxFrameStatistics& stats = fixture.device->GetFrameStats();
    stats.ResetFrameStats();
    stats.BeginFrameStats();
    ASSERT_TRUE(dynamic.GetChunk(positionMask, 6, 0, kDrawQuads, &vertices, nullptr));
    dynamic.ReleaseChunk(6, 0);
    const uint32_t first = uint32_t(OffsetIn(d3d.GetVertexBuffer(), vertices) / 12);
    dynamic.DrawChunk(ShaderChannelBindings());
    ASSERT_EQ(1u, fixture.env.layer.draws.size());
    EXPECT_EQ((std::vector<uint32_t>{first + 1, first + 2, first, first + 2, first + 3, first}),
              fixture.env.layer.draws[0].vertices);
    EXPECT_EQ(3, stats.tris);
    ID3D11Buffer* quads = d3d.GetQuadsIndexBuffer();
    ASSERT_NE(nullptr, quads);
    EXPECT_EQ("IndexBufferQuads", quads->GetDebugName());
    EXPECT_EQ(196560u, quads->Bytes(0)->size());
    EXPECT_EQ(D3D11_USAGE_IMMUTABLE, quads->Usage());

    // 16390 quads: beyond the 16380 of the quads buffer, drawn in two pieces from later vertices.
    fixture.env.layer.draws.clear();
    const UInt32 quadCount = 16390;
    ASSERT_TRUE(dynamic.GetChunk(positionMask, quadCount * 4, 0, kDrawQuads, &vertices, nullptr));
    dynamic.ReleaseChunk(quadCount * 4, 0);
    const uint32_t start = uint32_t(OffsetIn(d3d.GetVertexBuffer(), vertices) / 12);
    dynamic.DrawChunk(ShaderChannelBindings());
    ASSERT_EQ(2u, fixture.env.layer.draws.size());
    std::vector<uint32_t> expected;
    for (uint32_t q = 0; q < quadCount; ++q)
    {
        const uint32_t v = start + 4 * q;
        expected.insert(expected.end(), {v + 1, v + 2, v, v + 2, v + 3, v});
    }
    EXPECT_EQ(expected, AllFetchedVertices(fixture.env.layer));
}

// Input layouts at draw time ------------------------------------------------------------------------

TEST(D3D11VBO, DrawsSetTheLayoutOfTheirChannelsOncePerChangeAndNoneWithoutASignature)
{
    D3D11BufferDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    UseTestVertexSignature();
    PositionMesh mesh(3);
    const UInt16 indices[3] = {0, 1, 2};
    D3D11VBO& vbo = fixture.NewVBO(mesh.data);
    vbo.UpdateIndexData({indices, 3, 1u << kPrimitiveTriangles});
    const std::vector<int> positionAt0 = {0, 0, int(DXGI_FORMAT_R32G32B32_FLOAT)};

    // The mesh's own channels; the same draw again sets nothing.
    vbo.DrawVBO(PositionBindings(), 0, 3, kPrimitiveTriangles, 0, 3);
    vbo.DrawVBO(PositionBindings(), 0, 3, kPrimitiveTriangles, 0, 3);
    std::vector<const ID3D11InputLayout*> layouts = LayoutsSet(fixture.env.layer);
    ASSERT_EQ(1u, layouts.size());
    ASSERT_NE(nullptr, layouts[0]);
    EXPECT_EQ(positionAt0, ElementOf(layouts[0], "POSITION", 0));

    // Colours read from the default stream at the free slot 3 need another layout.
    vbo.DrawVBO(PositionBindings(true), 0, 3, kPrimitiveTriangles, 0, 3);
    layouts = LayoutsSet(fixture.env.layer);
    ASSERT_EQ(2u, layouts.size());
    EXPECT_NE(layouts[0], layouts[1]);
    EXPECT_EQ((std::vector<int>{3, 0, int(DXGI_FORMAT_R8G8B8A8_UNORM)}), ElementOf(layouts[1], "COLOR", 0));

    // A chunk packs its channels in one stream at their default formats.
    DynamicVBO& dynamic = fixture.device->GetDynamicVBO();
    const UInt32 mask = 1u << kShaderChannelVertex | 1u << kShaderChannelColor | 1u << kShaderChannelTexCoord0;
    void* vertices = nullptr;
    ASSERT_TRUE(dynamic.GetChunk(mask, 3, 0, kDrawTriangleStrip, &vertices, nullptr));
    std::memset(vertices, 0, 3 * (12 + 4 + 8));
    dynamic.ReleaseChunk(3, 0);
    dynamic.DrawChunk(PositionBindings());
    layouts = LayoutsSet(fixture.env.layer);
    ASSERT_EQ(3u, layouts.size());
    EXPECT_EQ(positionAt0, ElementOf(layouts[2], "POSITION", 0));
    EXPECT_EQ((std::vector<int>{0, 12, int(DXGI_FORMAT_R8G8B8A8_UNORM)}), ElementOf(layouts[2], "COLOR", 0));
    EXPECT_EQ((std::vector<int>{0, 16, int(DXGI_FORMAT_R32G32_FLOAT)}), ElementOf(layouts[2], "TEXCOORD", 0));

    // The immediate batch's layout reads the 124-byte vertex.
    fixture.device->ImmediateBegin(kPrimitiveTriangles);
    for (int i = 0; i < 3; ++i)
        fixture.device->ImmediateVertex(float(i), 0.0f, 0.0f);
    fixture.device->ImmediateEnd();
    layouts = LayoutsSet(fixture.env.layer);
    ASSERT_EQ(4u, layouts.size());
    EXPECT_EQ((std::vector<int>{0, 28, int(DXGI_FORMAT_R32G32B32_FLOAT)}), ElementOf(layouts[3], "TEXCOORD", 0));
    EXPECT_EQ(5u, fixture.env.layer.draws.size());  // three mesh draws, the chunk, the batch

    // After the state is invalidated the same layout reaches the context again.
    fixture.device->InvalidateState();
    vbo.DrawVBO(PositionBindings(), 0, 3, kPrimitiveTriangles, 0, 3);
    layouts = LayoutsSet(fixture.env.layer);
    ASSERT_EQ(5u, layouts.size());
    EXPECT_EQ(layouts[0], layouts[4]);

    // Without programs the fixed-function pair's signature is current from the set-up on: the
    // mesh and the immediate batch each set the layout of their channels against it.
    SetCurrentInputSignature(nullptr);
    fixture.device->InvalidateState();
    fixture.env.layer.calls.clear();
    fixture.env.layer.draws.clear();
    vbo.DrawVBO(PositionBindings(), 0, 3, kPrimitiveTriangles, 0, 3);
    fixture.device->ImmediateBegin(kPrimitiveTriangles);
    for (int i = 0; i < 3; ++i)
        fixture.device->ImmediateVertex(float(i), 0.0f, 0.0f);
    fixture.device->ImmediateEnd();
    EXPECT_NE(nullptr, GetCurrentInputSignature());
    EXPECT_EQ(2, fixture.env.layer.CountCalls("IASetInputLayout"));
    EXPECT_EQ(2u, fixture.env.layer.draws.size());
}

// Direct3D 9 buffers and declarations over the recording layer: the dynamic buffer's locking
// discipline, mesh buffers with their quads, default colours, loss and failures, the pieces of
// long draws, statistics, and the declaration cache. Every draw's fetched vertices come from the
// layer, which fails the test on a fetch or lock outside a buffer.
#include <gtest/gtest.h>
#include <cstring>
#include <set>
#include <vector>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/D3D9VBO.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Tests/GfxDevice/Support/PositionMesh.h"
#include "Tests/GfxDevice/Support/TexCoordChunk.h"
#include "Tests/GfxDevice/Support/VBOTestDevice.h"
#include "Tests/GfxDevice/d3d/D3D9TestEnvironment.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Ties the shared buffer fixture to the Direct3D 9 environment, device and mesh buffer. Its device
// can be null when creation fails, which is why the tests assert it before any other use.
typedef VBOTestDevice<D3D9TestEnvironment, D3D9GfxDevice, D3D9VBO> D3D9BufferDevice;

ShaderChannelBindings PositionBindings(bool withColor = false) { return PositionPassBindings(1, withColor); }

// Filters the layer's call log down to the locks of one buffer, in the order they were made.
std::vector<D3D9Call> LocksOf(const D3D9Layer& layer, const void* buffer) { return CallsOn(layer, "Lock", buffer); }
}  // namespace

// Dynamic buffer ----------------------------------------------------------------------------------

TEST(DynamicD3D9VBO, AppendsWithNoOverwriteAndWrapsWithDiscard)
{
    // The write offset moves by what ReleaseChunk reports as used, not by what GetChunk reserved.
    // Traced in bytes: 0 to 4, then 4 to 16, aligned to 24 and on to 48, then 60, and after the
    // wrap 0 to 36.
    D3D9BufferDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    DynamicVBO& dynamic = fixture.device->GetDynamicVBO();
    DynamicD3D9VBO& d3d = static_cast<DynamicD3D9VBO&>(dynamic);
    const UInt32 colorMask = 1u << kShaderChannelColor, positionMask = 1u << kShaderChannelVertex;
    void* vertices = nullptr;
    // One 4-byte vertex, then a chunk that fills the rest exactly.
    ASSERT_TRUE(dynamic.GetChunk(colorMask, 1, 0, kDrawTriangleStrip, &vertices, nullptr));
    dynamic.ReleaseChunk(1, 0);
    const UInt32 capacity = d3d.GetVertexBufferCapacity();
    // The expected locks below are computed from this size, so a different default has to stop the
    // test here.
    ASSERT_EQ(1048576u, capacity);
    // (1048576 - 4) / 4 is 262,143 vertices, which end exactly on the last byte. This must still
    // count as fitting and not wrap.
    ASSERT_TRUE(dynamic.GetChunk(colorMask, (capacity - 4) / 4, 0, kDrawTriangleStrip, &vertices, nullptr));
    // Three of the reserved vertices are used, 12 bytes, so the next free byte is 16 and the rest
    // of the reservation is given back.
    dynamic.ReleaseChunk(3, 0);
    // A chunk of 12-byte vertices moves the offset from 16 up to 24, the next multiple of 12.
    ASSERT_TRUE(dynamic.GetChunk(positionMask, 2, 0, kDrawTriangleStrip, &vertices, nullptr));
    dynamic.ReleaseChunk(2, 0);
    // Zero vertices reserve eight; then a chunk one vertex larger than the room left wraps.
    ASSERT_TRUE(dynamic.GetChunk(positionMask, 0, 0, kDrawTriangleStrip, &vertices, nullptr));
    // One 12-byte vertex of the eight reserved is kept, which takes the offset from 48 to 60.
    dynamic.ReleaseChunk(1, 0);
    const UInt32 offset = d3d.GetVertexWriteOffset();
    // From offset 60 there is room for 87,376 whole vertices. Asking for 87,377 would end at byte
    // 1,048,584, eight past the end, so the chunk has to start again at 0.
    ASSERT_TRUE(dynamic.GetChunk(positionMask, (capacity - offset) / 12 + 1, 0, kDrawTriangleStrip, &vertices, nullptr));
    dynamic.ReleaseChunk(3, 0);

    const std::vector<D3D9Call> locks = LocksOf(fixture.env.layer, d3d.GetVertexBuffer());
    ASSERT_EQ(5u, locks.size());
    // Offset, size and flags of the five locks. No-overwrite promises not to touch data that
    // earlier draws may still read. Discard gives up the old contents so the start can be reused
    // without waiting, and a zero offset with a zero size locks the whole buffer.
    const std::vector<std::vector<int64_t>> expected = {
        {0, 4, D3DLOCK_NOOVERWRITE},
        {4, capacity - 4, D3DLOCK_NOOVERWRITE},
        {24, 24, D3DLOCK_NOOVERWRITE},
        {48, 96, D3DLOCK_NOOVERWRITE},
        {0, 0, D3DLOCK_DISCARD},
    };
    // The first recorded argument is skipped, which leaves the offset, size and flags to compare.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i], std::vector<int64_t>(locks[i].args.begin() + 1, locks[i].args.end())) << "lock " << i;
    EXPECT_EQ(36u, d3d.GetVertexWriteOffset());
}

// A chunk released without vertices, or an indexed one released without indices, must not reach
// the device. Quads get their indices from a shared buffer, so the caller supplies vertices alone
// and the chunk's place in the ring is applied as an offset to those indices.
TEST(DynamicD3D9VBO, EmptyChunksDrawNothingAndQuadsUseTheQuadsIndexBuffer)
{
    D3D9BufferDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    DynamicVBO& dynamic = fixture.device->GetDynamicVBO();
    const UInt32 positionMask = 1u << kShaderChannelVertex;
    void* vertices = nullptr;
    void* indices = nullptr;
    ASSERT_TRUE(dynamic.GetChunk(positionMask, 4, 6, kDrawIndexedTriangles, &vertices, &indices));
    dynamic.ReleaseChunk(0, 0);
    dynamic.DrawChunk(ShaderChannelBindings());
    ASSERT_TRUE(dynamic.GetChunk(positionMask, 4, 6, kDrawIndexedTriangles, &vertices, &indices));
    // Four vertices but no indices: an indexed chunk like this counts as empty. It also leaves the
    // vertex offset alone, since the quads further down start at vertex 3 and not 7.
    dynamic.ReleaseChunk(4, 0);
    dynamic.DrawChunk(ShaderChannelBindings());
    EXPECT_TRUE(fixture.env.layer.draws.empty());

    // Two quads after a chunk of 3 vertices: first vertex 3, the quads buffer's own winding.
    ASSERT_TRUE(dynamic.GetChunk(positionMask, 3, 0, kDrawTriangleStrip, &vertices, nullptr));
    // Released but not drawn. Its 36 bytes still move the write offset, so the quads do not start
    // at vertex 0.
    dynamic.ReleaseChunk(3, 0);
    ASSERT_TRUE(dynamic.GetChunk(positionMask, 8, 0, kDrawQuads, &vertices, nullptr));
    float* positions = static_cast<float*>(vertices);
    // Eight vertices of three floats, with values that tell which vertex was fetched.
    for (int i = 0; i < 24; ++i)
        positions[i] = float(i);
    dynamic.ReleaseChunk(8, 0);
    dynamic.DrawChunk(ShaderChannelBindings());
    ASSERT_EQ(1u, fixture.env.layer.draws.size());
    const D3D9DrawRecord& draw = fixture.env.layer.draws[0];
    EXPECT_EQ(D3DPT_TRIANGLELIST, draw.type);
    // The pattern for a quad is 1, 2, 0 and 2, 3, 0. With first vertex 3 that gives 4, 5, 3 and 5,
    // 6, 3, and the second quad is four higher. Mesh quads are split differently, as 0, 1, 2 and
    // 0, 2, 3.
    EXPECT_EQ((std::vector<UINT>{4, 5, 3, 5, 6, 3, 8, 9, 7, 9, 10, 7}), draw.vertices);
    // The fetched positions are the ones written: vertex 3 + k holds 3k, 3k + 1, 3k + 2.
    ASSERT_EQ(1u, draw.elements.size());
    // The fetched bytes follow the index order, so they begin with vertex 4. That is k = 1,
    // holding 3, 4 and 5.
    float first[3];
    std::memcpy(first, draw.elements[0].bytes.data(), sizeof(first));
    EXPECT_EQ(3.0f, first[0]);
    EXPECT_EQ(5.0f, first[2]);
}

// Byte sizes must be checked before they are cut to 32 bits. Otherwise the lock would succeed for
// a tiny range and the caller would write far past it.
TEST(DynamicD3D9VBO, AChunkWhoseBytesOverflowIsRefusedAndLeavesTheRingsAsTheyWere)
{
    D3D9BufferDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    DynamicVBO& dynamic = fixture.device->GetDynamicVBO();
    DynamicD3D9VBO& d3d = static_cast<DynamicD3D9VBO&>(dynamic);
    const UInt32 positionMask = 1u << kShaderChannelVertex;
    int marker = 0;
    // Both pointers start out non-null, so a null afterwards proves that the refusing call cleared
    // them.
    void* vertices = &marker;
    void* indices = &marker;
    // 0x15555556 vertices of 12 bytes are 2^32 + 8 bytes, and 0x80000004 indices 2^32 + 8 bytes:
    // 8 bytes each once cut to 32 bits, far less than the caller would write.
    EXPECT_FALSE(dynamic.GetChunk(positionMask, 0x15555556u, 0, kDrawTriangleStrip, &vertices, nullptr));
    EXPECT_EQ(nullptr, vertices);
    // Set again because the first refusal nulled it. The index pointer was not passed to that call
    // and still holds the marker.
    vertices = &marker;
    EXPECT_FALSE(dynamic.GetChunk(positionMask, 4, 0x80000004u, kDrawIndexedTriangles, &vertices, &indices));
    // The four vertices alone would have fitted. When the index part is refused the vertex pointer
    // is withdrawn too, so a caller never holds half a chunk.
    EXPECT_EQ(nullptr, vertices);
    EXPECT_EQ(nullptr, indices);
    // A refused request must not make the buffer grow either.
    EXPECT_EQ(1048576u, d3d.GetVertexBufferCapacity());
    // Nothing is left locked: the next chunk is handed out at the start and drawn.
    ASSERT_TRUE(dynamic.GetChunk(positionMask, 3, 0, kDrawTriangleStrip, &vertices, nullptr));
    dynamic.ReleaseChunk(3, 0);
    dynamic.DrawChunk(ShaderChannelBindings());
    EXPECT_EQ(1u, fixture.env.layer.draws.size());
    // Three vertices of 12 bytes from offset 0: the refused chunks consumed nothing.
    EXPECT_EQ(36u, d3d.GetVertexWriteOffset());
}

// The pass bindings decide which mesh coordinate set feeds a texture stage and whether vertex
// colour is used. Both must be taken over at draw time and not left from the draw before, so the
// test switches bindings between draws of the same device.
TEST(DynamicD3D9VBO, AChunkTakesItsCoordinateSourcesAndVertexColourFromThePassBindings)
{
    D3D9BufferDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    D3D9GfxDevice& device = *fixture.device;
    // The fixed pipeline, whose stages read the sources as coordinate indices (generated shaders
    // take the same key).
    gGraphicsCaps.d3d.emulateFixedFunction = false;
    // Units 0 and 1 both get a texture, so there are two stages whose coordinate source can be
    // compared.
    device.SetTexture(kShaderFragment, 0, 0, 0, kTexDim2D, 0.0f);
    device.SetTexture(kShaderFragment, 1, 1, 0, kTexDim2D, 0.0f);
    DynamicVBO& dynamic = device.GetDynamicVBO();
    const CoordinateSourcePasses passes(1);
    const ShaderChannelBindings &crossed = passes.crossed, &straight = passes.straight;
    struct Case
    {
        const ShaderChannelBindings* channels;
        int source0, source1;
        bool vertexColor;
    };
    // Crossed bindings swap the sources, stage 0 reading set 1 and stage 1 reading set 0. Straight
    // ones read set 0 in both and add vertex colour. Crossed comes again last to show that the
    // colour bit is switched off again and the sources are put back.
    const Case cases[] = {{&crossed, 1, 0, false}, {&straight, 0, 0, true}, {&crossed, 1, 0, false}};
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_TRUE(DrawCoordinateSourceChunk(dynamic, *cases[i].channels));
        // The key is read after the draw, because drawing the chunk is what applies its bindings.
        const FixedFunctionStateD3D9& key = device.GetFixedFunctionKey();
        EXPECT_EQ(cases[i].source0, key.GetTexSource(0));
        EXPECT_EQ(cases[i].source1, key.GetTexSource(1));
        EXPECT_EQ(cases[i].vertexColor, key.GetBit(FixedFunctionStateD3D9::kVertexColorBit));
        // The draw itself ran with those sources.
        ASSERT_EQ(i + 1, fixture.env.layer.draws.size());
        // The record is one flat array, stage after stage, so the value for stage 1 lies
        // kD3D9TextureStageStateCount entries after the one for stage 0.
        const std::vector<DWORD>& stages = fixture.env.layer.draws.back().textureStageStates;
        ASSERT_EQ(size_t(8 * kD3D9TextureStageStateCount), stages.size());
        EXPECT_EQ(DWORD(cases[i].source0), stages[D3DTSS_TEXCOORDINDEX]);
        EXPECT_EQ(DWORD(cases[i].source1), stages[kD3D9TextureStageStateCount + D3DTSS_TEXCOORDINDEX]);
    }
}

TEST(DynamicD3D9VBO, AQuadsChunkBeyondTheQuadsBufferIsDrawnInPieces)
{
    D3D9BufferDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    DynamicVBO& dynamic = fixture.device->GetDynamicVBO();
    // 17,000 quads have 68,000 vertices, more than the 65,536 that 16-bit indices can number from
    // one base vertex. At 12 bytes each they take 816,000 bytes, so they still fit in the vertex
    // buffer of 1,048,576.
    const UInt32 quads = 17000;
    void* vertices = nullptr;
    ASSERT_TRUE(dynamic.GetChunk(1u << kShaderChannelVertex, quads * 4, 0, kDrawQuads, &vertices, nullptr));
    dynamic.ReleaseChunk(quads * 4, 0);
    // Started after the chunk is filled, so the counters hold this draw alone.
    fixture.device->GetFrameStats().BeginFrameStats();
    dynamic.DrawChunk(ShaderChannelBindings());
    ASSERT_EQ(2u, fixture.env.layer.draws.size());
    // Every quad's two triangles exactly once, in order.
    std::vector<UINT> expected;
    // The vertex numbers are absolute, so a second piece that forgot to move its base would repeat
    // low numbers and fail the comparison.
    for (UINT q = 0; q < quads; ++q)
        expected.insert(expected.end(), {4 * q + 1, 4 * q + 2, 4 * q, 4 * q + 2, 4 * q + 3, 4 * q});
    EXPECT_EQ(expected, AllDrawnVertices(fixture.env.layer));
    // The pieces count as separate calls, while the triangles add up to the 34,000 of the whole
    // chunk.
    EXPECT_EQ(2, fixture.device->GetFrameStats().calls);
    EXPECT_EQ(int(quads * 2), fixture.device->GetFrameStats().tris);
}

// Mesh buffers -----------------------------------------------------------------------------------

TEST(D3D9VBO, QuadMeshesAreConvertedOnEveryDrawFromAReadableIndexBuffer)
{
    // Direct3D 9 has no quad primitive, so the buffer reads the mesh's own indices back at draw
    // time and writes triangles to the shared index buffer.
    D3D9BufferDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    PositionMesh mesh(8);
    D3D9VBO& vbo = fixture.NewVBO(mesh.data);
    const std::vector<UInt16> quads = {0, 1, 2, 3, 4, 5, 6, 7};
    vbo.UpdateIndexData({quads.data(), UInt32(quads.size()), 1u << kPrimitiveQuads});
    // The usage mask tells the buffer that quads may be drawn. It must then be created readable,
    // because the conversion reads the indices back.
    EXPECT_EQ(0u, vbo.GetIndexBuffer()->GetUsage() & D3DUSAGE_WRITEONLY);
    vbo.DrawVBO(PositionBindings(), 0, 8, kPrimitiveQuads, 0, 8);
    // The start is given in bytes: 8 bytes are four 16-bit indices, so this draws the second quad,
    // 4 to 7.
    vbo.DrawVBO(PositionBindings(), 8, 4, kPrimitiveQuads, 0, 8);
    ASSERT_EQ(2u, fixture.env.layer.draws.size());
    EXPECT_EQ(ExpandQuads(quads), fixture.env.layer.draws[0].vertices);
    EXPECT_EQ((std::vector<UINT>{4, 5, 6, 4, 6, 7}), fixture.env.layer.draws[1].vertices);
    // One lock of the shared buffer for each of the two draws: converted indices are not kept
    // between them.
    EXPECT_EQ(2u, LocksOf(fixture.env.layer, GetSharedIndexBuffer()).size());
    // Triangles only: write-only.
    vbo.UpdateIndexData({quads.data(), 6, 1u << kPrimitiveTriangles});
    // Usage is fixed when a Direct3D 9 buffer is created, so the readable quad buffer cannot
    // simply be kept for triangles.
    EXPECT_EQ(DWORD(D3DUSAGE_WRITEONLY), vbo.GetIndexBuffer()->GetUsage() & D3DUSAGE_WRITEONLY);
}

// The range given to DrawVBO is checked against the index data before anything is read or sent. A
// range that does not fit is dropped whole, not shortened to what does.
TEST(D3D9VBO, ARangeOutsideTheMeshIndicesDrawsNothing)
{
    D3D9BufferDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    PositionMesh mesh(12);
    D3D9VBO& vbo = fixture.NewVBO(mesh.data);
    const std::vector<UInt16> indices = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    // Both topology bits are set, so the bad ranges below are refused for their position and not
    // for their topology.
    vbo.UpdateIndexData({indices.data(), 12, (1u << kPrimitiveTriangles) | (1u << kPrimitiveQuads)});
    // The ranges come from the mesh's sub-mesh records; the layer fails the test on a read or a
    // lock outside the 24 bytes of indices.
    const struct
    {
        const char* name;
        // Against 24 bytes of indices: six from byte 16 end at 28, three from byte 26 begin past
        // the end, and eight quad indices from byte 16 end at 32. Three from byte 3 would end at
        // 9, inside the data, but byte 3 is not the start of a 16-bit index.
        UInt32 firstIndexByte, indexCount;
        GfxPrimitiveType topology;
    } cases[] = {
        {"triangles reaching past the end", 16, 6, kPrimitiveTriangles},
        {"a first index past the end", 26, 3, kPrimitiveTriangles},
        {"an odd first byte", 3, 3, kPrimitiveTriangles},
        {"quads reaching past the end", 16, 8, kPrimitiveQuads},
    };
    for (const auto& c : cases)
    {
        vbo.DrawVBO(PositionBindings(), c.firstIndexByte, c.indexCount, c.topology, 0, 12);
        EXPECT_TRUE(fixture.env.layer.draws.empty()) << c.name;
    }
    // The last triangles and quad of the indices are still drawn.
    vbo.DrawVBO(PositionBindings(), 12, 6, kPrimitiveTriangles, 0, 12);
    // Byte 16 is index 8, and four indices end exactly at byte 24. The quad 8 to 11 becomes 8, 9,
    // 10 and 8, 10, 11.
    vbo.DrawVBO(PositionBindings(), 16, 4, kPrimitiveQuads, 0, 12);
    EXPECT_EQ((std::vector<uint32_t>{6, 7, 8, 9, 10, 11, 8, 9, 10, 8, 10, 11}), AllDrawnVertices(fixture.env.layer));
}

// One draw takes at most 64,000 indices. Lists and quads can be cut between whole primitives, so
// they go out in several draws, while a longer strip is refused with a message.
TEST(D3D9VBO, LongQuadAndListDrawsGoOutInPiecesAndLongStripsAreRefused)
{
    D3D9BufferDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    PositionMesh mesh(1000);
    D3D9VBO& vbo = fixture.NewVBO(mesh.data);
    // 17,500 quads over 1000 vertices.
    std::vector<UInt16> quads;
    // The quads reuse the 1000 vertices every 250 quads, so the index values stay small and it is
    // the number of indices that forces the split.
    for (UInt16 q = 0; q < 17500; ++q)
        for (UInt16 k = 0; k < 4; ++k)
            quads.push_back(UInt16((q % 250) * 4 + k));
    vbo.UpdateIndexData({quads.data(), UInt32(quads.size()), 1u << kPrimitiveQuads});
    vbo.DrawVBO(PositionBindings(), 0, UInt32(quads.size()), kPrimitiveQuads, 0, 1000);
    // 70,000 quad indices expand to 105,000 triangle indices, more than one draw may take. The
    // pieces joined together must equal the expansion with nothing lost or repeated at the cut.
    EXPECT_EQ(ExpandQuads(quads), AllDrawnVertices(fixture.env.layer));
    EXPECT_EQ(2u, fixture.env.layer.draws.size());

    // 70,000 custom triangle-list indices: whole triangles per piece, the stray index dropped.
    fixture.env.layer.draws.clear();
    // 70,000 is 23,333 triangles and one index over. The limit of 64,000 is not a multiple of
    // three either, so cutting exactly there would split a triangle.
    std::vector<UInt16> list(70000);
    for (size_t i = 0; i < list.size(); ++i)
        list[i] = UInt16(i % 1000);
    vbo.DrawCustomIndexed(PositionBindings(), list.data(), UInt32(list.size()), kPrimitiveTriangles, 0, 1000, 1000);
    EXPECT_EQ(std::vector<UINT>(list.begin(), list.begin() + 69999), AllDrawnVertices(fixture.env.layer));
    EXPECT_EQ(2u, fixture.env.layer.draws.size());

    // Custom quads are expanded like mesh quads.
    fixture.env.layer.draws.clear();
    vbo.DrawCustomIndexed(PositionBindings(), quads.data(), 8, kPrimitiveQuads, 0, 1000, 1000);
    EXPECT_EQ(ExpandQuads(std::vector<UInt16>(quads.begin(), quads.begin() + 8)), AllDrawnVertices(fixture.env.layer));

    // The draw list is emptied between the parts because AllDrawnVertices joins everything
    // recorded so far.
    fixture.env.layer.draws.clear();
    LogCapture log;
    // One index above the limit, to pin the boundary.
    vbo.DrawCustomIndexed(PositionBindings(), list.data(), 64001, kPrimitiveTriangleStripDeprecated, 0, 1000, 1000);
    EXPECT_TRUE(fixture.env.layer.draws.empty());
    EXPECT_TRUE(log.Contains("d3d: a strip of 64001 indices exceeds the 64000 indices of one draw"));
}

// When the bindings ask for a colour that the mesh lacks, an extra stream supplies white. That
// needs an unused stream, so a mesh that fills all four is drawn without colour and a message is
// logged.
TEST(D3D9VBO, MissingColoursFetchWhiteUnlessNoStreamIsFree)
{
    D3D9BufferDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    PositionMesh mesh(3);
    D3D9VBO& vbo = fixture.NewVBO(mesh.data);
    const UInt16 triangle[3] = {0, 1, 2};
    vbo.UpdateIndexData({triangle, 3, 1u << kPrimitiveTriangles});
    // The bindings ask for colour while the mesh has positions alone.
    vbo.DrawVBO(PositionBindings(true), 0, 3, kPrimitiveTriangles, 0, 3);
    ASSERT_EQ(1u, fixture.env.layer.draws.size());
    const D3D9DrawRecord& draw = fixture.env.layer.draws[0];
    ASSERT_EQ(2u, draw.elements.size());
    EXPECT_EQ(D3DDECLUSAGE_COLOR, draw.elements[1].usage);
    // Three vertices with a 4-byte colour, all bytes 0xFF: opaque white for the whole triangle.
    EXPECT_EQ(std::vector<uint8_t>(12, 0xFF), draw.elements[1].bytes);

    // Four streams in use: no room for the colour stream.
    D3D9VBO& full = fixture.NewVBO();
    // 48 floats, or 192 bytes: four streams of 48 bytes. Three vertices at a stride of 12 use 36
    // bytes of each, and the rest is padding.
    std::vector<float> data(4 * 3 * 4, 1.0f);
    VertexBufferData four = {};
    for (UInt8 s = 0; s < 4; ++s)
    {
        const int channel = s == 0 ? kShaderChannelVertex : s == 1 ? kShaderChannelNormal : s == 2 ? kShaderChannelTexCoord0 : kShaderChannelTangent;
        // One channel per stream at offset 0. Texture coordinates have two floats but keep the
        // 12-byte stride, so the layout of the four streams is the same.
        four.channels[channel] = {s, 0, kVertexFormatFloat, UInt8(channel == kShaderChannelTexCoord0 ? 2 : 3)};
        four.streams[s] = {1u << channel, UInt32(s) * 48u, 0, 12, 0};
    }
    four.buffer = reinterpret_cast<const UInt8*>(data.data());
    four.bufferSize = UInt32(data.size() * sizeof(float));
    four.vertexCount = 3;
    full.UpdateVertexData(four);
    full.UpdateIndexData({triangle, 3, 1u << kPrimitiveTriangles});
    LogCapture log;
    full.DrawVBO(PositionBindings(true), 0, 3, kPrimitiveTriangles, 0, 3);
    EXPECT_TRUE(log.Contains("Need a free stream to add default vertex colors!"));
    ASSERT_EQ(2u, fixture.env.layer.draws.size());
    // The draw still goes out, but its declaration must not name a colour that no stream supplies.
    for (const D3D9FetchedElement& element : fixture.env.layer.draws[1].elements)
        EXPECT_NE(D3DDECLUSAGE_COLOR, element.usage);
}

// Streams in the default pool are lost when the device resets, while managed ones survive. The
// mesh buffer reports the loss until its vertex data is uploaded again, and a buffer that could
// not be created makes draws fail quietly with a log line.
TEST(D3D9VBO, DynamicStreamsAreLostOnResetAndFailedBuffersDrawNothing)
{
    D3D9BufferDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    D3D9VBO& vbo = fixture.NewVBO();
    PositionMesh mesh(4);
    mesh.data.channels[kShaderChannelTexCoord0] = {1, 0, kVertexFormatFloat, 2};
    // The coordinates follow the positions: four vertices of 12 bytes put them at byte 48, with 8
    // bytes a vertex.
    mesh.data.streams[1] = {1u << kShaderChannelTexCoord0, 48, 0, 8, 0};
    mesh.positions.resize(12 + 8, 0.5f);
    // Growing the vector may move its storage, so the pointer and the size have to be taken again
    // after the resize.
    mesh.data.buffer = reinterpret_cast<const UInt8*>(mesh.positions.data());
    mesh.data.bufferSize = UInt32(mesh.positions.size() * sizeof(float));
    // Set before the upload, because the stream mode decides which pool the buffer is created in.
    vbo.SetVertexStreamMode(1, kStreamModeDynamic);
    vbo.UpdateVertexData(mesh.data);
    EXPECT_EQ(DWORD(D3DPOOL_DEFAULT), DWORD(vbo.GetVertexBuffer(1)->GetPool()));
    EXPECT_EQ(DWORD(D3DPOOL_MANAGED), DWORD(vbo.GetVertexBuffer(0)->GetPool()));
    EXPECT_FALSE(vbo.IsVertexBufferLost());
    // Both streams count whatever their pool: 48 bytes of positions and 32 of coordinates make 80.
    EXPECT_EQ(4 * 12 + 4 * 8, vbo.GetRuntimeMemorySize());
    // Direct3D 9 refuses a device reset while default-pool resources exist, so stream 1 is let go
    // here and stream 0 stays.
    fixture.device->ResetDynamicResources();
    EXPECT_TRUE(vbo.IsVertexBufferLost());
    EXPECT_NE(nullptr, vbo.GetVertexBuffer(0));
    EXPECT_EQ(nullptr, vbo.GetVertexBuffer(1));
    // Uploading the same data recreates the missing stream and clears the lost state.
    vbo.UpdateVertexData(mesh.data);
    EXPECT_FALSE(vbo.IsVertexBufferLost());

    // A scripted creation failure leaves the buffer null; the draw logs and draws nothing.
    D3D9VBO& failed = fixture.NewVBO();
    // Scripted after the first mesh has its buffers, so the failure falls on the creation below.
    fixture.env.layer.createVertexBufferResults.push_back(E_OUTOFMEMORY);
    LogCapture log;
    PositionMesh small(3);
    failed.UpdateVertexData(small.data);
    const UInt16 triangle[3] = {0, 1, 2};
    failed.UpdateIndexData({triangle, 3, 1u << kPrimitiveTriangles});
    EXPECT_EQ(nullptr, failed.GetVertexBuffer(0));
    failed.DrawVBO(PositionBindings(), 0, 3, kPrimitiveTriangles, 0, 3);
    // The size in the message is three vertices of 12 bytes.
    EXPECT_TRUE(log.Contains("d3d: failed to create vertex buffer of size 36"));
    EXPECT_TRUE(log.Contains("d3d: VB or IB is null\n"));
    EXPECT_TRUE(fixture.env.layer.draws.empty());
}

// One row of the primitive table: what is drawn, and the device primitive type and count that must
// come out.
struct D3D9PrimitiveCase
{
    GfxPrimitiveType topology;
    UInt32 indexCount;
    D3DPRIMITIVETYPE type;
    int primitives;
};

TEST(D3D9VBO, StatisticsFollowThePrimitiveTable)
{
    // The counts follow from the indices: 6 / 3 triangles in a list, 6 - 2 in a strip, 8 / 4 x 2
    // for quads, 6 / 2 lines, 6 - 1 in a line strip, and one per point.
    const D3D9PrimitiveCase cases[] = {
        {kPrimitiveTriangles, 6, D3DPT_TRIANGLELIST, 2},   {kPrimitiveTriangleStripDeprecated, 6, D3DPT_TRIANGLESTRIP, 4},
        {kPrimitiveQuads, 8, D3DPT_TRIANGLELIST, 4},       {kPrimitiveLines, 6, D3DPT_LINELIST, 3},
        {kPrimitiveLineStrip, 6, D3DPT_LINESTRIP, 5},      {kPrimitivePoints, 6, D3DPT_POINTLIST, 6},
    };
    for (const D3D9PrimitiveCase& c : cases)
    {
        SCOPED_TRACE(int(c.topology));
        // A fresh device for each row keeps the draw list at a single entry.
        D3D9BufferDevice fixture;
        ASSERT_NE(nullptr, fixture.device);
        PositionMesh mesh(8);
        D3D9VBO& vbo = fixture.NewVBO(mesh.data);
        const UInt16 indices[8] = {0, 1, 2, 3, 4, 5, 6, 7};
        vbo.UpdateIndexData({indices, c.indexCount, 1u << c.topology});
        GfxFrameStatistics& stats = fixture.device->GetFrameStats();
        stats.BeginFrameStats();
        vbo.DrawVBO(PositionBindings(), 0, c.indexCount, c.topology, 0, 8);
        ASSERT_EQ(1u, fixture.env.layer.draws.size());
        EXPECT_EQ(c.type, fixture.env.layer.draws[0].type);
        EXPECT_EQ(UINT(c.primitives), fixture.env.layer.draws[0].primitiveCount);
        EXPECT_EQ(1, stats.calls);
        // The triangle counters take lines and points as well: six points count as 6.
        EXPECT_EQ(c.primitives, stats.tris);
        EXPECT_EQ(c.primitives, stats.trisSent);
        // Vertices are counted from the mesh's range of eight, even in rows that draw six indices.
        EXPECT_EQ(8, stats.verts);
    }
}

// Declarations -------------------------------------------------------------------------------------

TEST(D3D9VertexDeclarations, OneDeclarationPerLayoutInStreamThenChannelOrder)
{
    // Declarations are looked up by channel layout and shared, so two meshes of the same layout
    // need just one. A caller gets the cached pointer.
    D3D9BufferDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    VertexDeclarationCacheD3D9& cache = fixture.device->GetVertexDeclarations();
    PositionMesh mesh(3);
    D3D9VBO& a = fixture.NewVBO();
    D3D9VBO& b = fixture.NewVBO();
    a.UpdateVertexData(mesh.data);
    b.UpdateVertexData(mesh.data);
    EXPECT_EQ(1u, cache.size());

    ChannelInfo layout[kShaderChannelCount] = {};
    // Position sits in stream 1 and colour in stream 0, so ordering by channel alone would give a
    // different result from ordering by stream first.
    layout[kShaderChannelVertex] = {1, 0, kVertexFormatFloat, 3};
    layout[kShaderChannelColor] = {0, 4, kVertexFormatColor, 1};
    layout[kShaderChannelNormal] = {0, 8, kVertexFormatFloat, 0};    // absent
    layout[kShaderChannelTexCoord0] = {1, 12, kVertexFormatHalf, 3};  // no such type
    IDirect3DVertexDeclaration9* declaration = cache.GetVertexDeclaration(layout);
    ASSERT_NE(nullptr, declaration);
    const std::vector<D3DVERTEXELEMENT9>& elements = declaration->Elements();
    // Four channels are filled in, but the normal has zero components and is left out.
    ASSERT_EQ(3u, elements.size());
    EXPECT_EQ(D3DDECLUSAGE_COLOR, elements[0].Usage);
    EXPECT_EQ(0, elements[0].Stream);
    EXPECT_EQ(D3DDECLTYPE_D3DCOLOR, elements[0].Type);
    EXPECT_EQ(D3DDECLUSAGE_POSITION, elements[1].Usage);
    EXPECT_EQ(1, elements[1].Stream);
    EXPECT_EQ(D3DDECLTYPE_FLOAT3, elements[1].Type);
    EXPECT_EQ(D3DDECLUSAGE_TEXCOORD, elements[2].Usage);
    // Direct3D 9 has half-float types for two and four components, not three. The element is kept
    // with the unused type instead of being dropped.
    EXPECT_EQ(D3DDECLTYPE_UNUSED, elements[2].Type);
    EXPECT_EQ(12, elements[2].Offset);
    EXPECT_EQ(declaration, cache.GetVertexDeclaration(layout));

    // A failed creation is kept as null and never retried.
    layout[kShaderChannelTangent] = {2, 0, kVertexFormatFloat, 4};
    fixture.env.layer.createDeclarationResults.push_back(E_OUTOFMEMORY);
    // Two lookups with a single creation call between them show that the null itself is cached.
    // The scripted failure is also used up by then, so a second attempt would not have met it.
    const int before = fixture.env.layer.CountCalls("CreateVertexDeclaration");
    EXPECT_EQ(nullptr, cache.GetVertexDeclaration(layout));
    EXPECT_EQ(nullptr, cache.GetVertexDeclaration(layout));
    EXPECT_EQ(before + 1, fixture.env.layer.CountCalls("CreateVertexDeclaration"));
}

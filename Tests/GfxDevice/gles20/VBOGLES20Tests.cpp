// The OpenGL ES 2.0 device's buffers on Mesa's strict ES 2.0 pbuffer: meshes through VBOGLES20
// (static and triple-buffered streams, quads, custom indices, mapping), the dynamic rings and
// their chunks, and immediate mode, checked by pixels, statistics and counted calls.
#include <cstring>
#include <memory>
#include <vector>
#include "Runtime/GfxDevice/gles20/GlslGpuProgramGLES20.h"
#include "Runtime/GfxDevice/gles20/VBOGLES20.h"
#include "Runtime/Shaders/ProgramVariant.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Tests/GfxDevice/Support/GLES20CallCounter.h"
#include "Tests/GfxDevice/gles20/GLES20ColoredVertices.h"
#include "Tests/GfxDevice/gles20/GLES20DeviceFixture.h"
#include "Tests/Utilities/LogCapture.h"
#include "Tests/GfxDevice/Support/NaturalChannelBindings.h"
#include "Tests/GfxDevice/Support/TexCoordChunk.h"

namespace VBOGLES20Tests
{

namespace
{
const UInt8 kRed[4] = {255, 0, 0, 255};
const UInt8 kGreen[4] = {0, 255, 0, 255};
const UInt8 kBlue[4] = {0, 0, 255, 255};

// Replaces glMapBufferOES; a null return is how GL reports that a buffer could not be mapped.
void* NoMapping(GLenum, GLenum) { return nullptr; }
}

// Every test starts on a target cleared to black with its frame statistics at zero, so pixel and
// count checks depend on that test's own draws alone.
class VBOGLES20Test : public GLES20DeviceTest
{
protected:
    void SetUp() override
    {
        GLES20DeviceTest::SetUp();
        // The base SetUp can leave the device null, and TearDown makes the same check before it
        // ends the statistics.
        if (m_Device == nullptr)
            return;
        const float black[4] = {0, 0, 0, 0};
        m_Device->Clear(kGfxClearColor | kGfxClearDepth, black, 1.0f, 0);
        // With both off, a rectangle cannot vanish because of its winding or because an earlier
        // one lies at the same depth.
        DisableDepthAndCulling();
        m_Device->GetFrameStats().ResetFrameStats();
        m_Device->GetFrameStats().BeginFrameStats();
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
            m_Device->GetFrameStats().EndFrameStats();
        GLES20DeviceTest::TearDown();
    }
    // The caller owns the mesh and has to hand it back with DeleteVBO. The vectors may be
    // temporaries, as the index list is in several tests, because the buffer keeps its own copy.
    VBOGLES20* NewMesh(const std::vector<ColoredVertex>& vertices, const std::vector<UInt16>& indices)
    {
        VBOGLES20* vbo = static_cast<VBOGLES20*>(m_Device->CreateVBO());
        vbo->UpdateVertexData(Describe(vertices));
        IndexBufferData index = {indices.data(), UInt32(indices.size()), 0};
        vbo->UpdateIndexData(index);
        return vbo;
    }
    void ExpectPixel(int x, int y, const UInt8 color[4])
    {
        unsigned char pixel[4];
        ReadPixel(x, y, pixel);
        // Alpha is left out, and 2 steps out of 255 are allowed for rounding.
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(pixel[c], color[c], 2) << "pixel " << x << ", " << y << " channel " << c;
    }
};

TEST_F(VBOGLES20Test, AMeshDrawsItsTrianglesAndQuadsFromItsOwnIndexCopy)
{
    std::vector<ColoredVertex> vertices;
    AddRect(vertices, -1, -1, 0, 1, kRed);
    AddRect(vertices, 0, -1, 1, 1, kGreen);
    // Vertices 0 to 3 are the left rectangle and 4 to 7 the right one; each is split along the
    // diagonal between its first and third corner.
    std::vector<UInt16> triangles = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    VBOGLES20* vbo = NewMesh(vertices, triangles);
    EXPECT_EQ(vbo->GetVertexBufferCount(), 1);
    EXPECT_NE(vbo->GetIndexBuffer(), 0u);
    vbo->DrawVBO(PositionAndColor(), 0, 12, kPrimitiveTriangles, 0, 8);
    ExpectPixel(16, 32, kRed);
    ExpectPixel(48, 32, kGreen);
    // 12 indices / 3 = 4 triangles.
    EXPECT_EQ(m_Device->GetFrameStats().tris, 4);

    // Quads: 8 indices become 12 in a lent index buffer. The caller's indices are gone by then.
    std::vector<ColoredVertex> blue;
    // Both halves turn blue, so a quad draw that failed would leave the earlier red and green
    // behind and be noticed.
    AddRect(blue, -1, -1, 0, 1, kBlue);
    AddRect(blue, 0, -1, 1, 1, kBlue);
    vbo->UpdateVertexData(Describe(blue));
    {
        std::unique_ptr<UInt16[]> quads(new UInt16[8]{0, 1, 2, 3, 4, 5, 6, 7});
        // The bit for quads in the third member announces how these indices will be drawn; NewMesh
        // passes 0 there for plain triangles.
        IndexBufferData index = {quads.get(), 8, 1u << kPrimitiveQuads};
        vbo->UpdateIndexData(index);
    }
    GLES20CallCounter calls;
    vbo->DrawVBO(PositionAndColor(), 0, 8, kPrimitiveQuads, 0, 8);
    EXPECT_EQ(calls.Count("glDrawElements"), 1);
    ExpectPixel(16, 32, kBlue);
    ExpectPixel(48, 32, kBlue);
    // The statistics add up over the test: 4 triangles from the first draw and 2 quads x 2
    // triangles from this one.
    EXPECT_EQ(m_Device->GetFrameStats().tris, 8);
    // A range past the indices draws nothing.
    vbo->DrawVBO(PositionAndColor(), 2, 8, kPrimitiveQuads, 0, 8);
    EXPECT_EQ(calls.Count("glDrawElements"), 1);
    m_Device->DeleteVBO(vbo);
}

TEST_F(VBOGLES20Test, ADynamicStreamHasThreeBuffersAndLosesThemWhenStatic)
{
    std::vector<ColoredVertex> vertices;
    AddRect(vertices, -1, -1, 1, 1, kRed);
    VBOGLES20* vbo = NewMesh(vertices, {0, 1, 2, 0, 2, 3});
    const GLuint first = vbo->GetCurrentVertexBuffer();
    vbo->SetVertexStreamMode(0, kStreamModeDynamic);
    // Here and below, vertices are uploaded after the mode is changed and before the buffer count
    // is read.
    vbo->UpdateVertexData(Describe(vertices));
    EXPECT_EQ(vbo->GetVertexBufferCount(), 3);
    VertexStreamData mapped = {};
    // Each mapping moves on to the next of the three names.
    ASSERT_TRUE(vbo->MapVertexStream(mapped, 0));
    const GLuint second = vbo->GetCurrentVertexBuffer();
    // Each successful mapping is closed before the stream is used further, since GL does not allow
    // drawing from a buffer that is still mapped.
    vbo->UnmapVertexStream(0);
    EXPECT_NE(second, first);
    vbo->SetVertexStreamMode(0, kStreamModeStatic);
    vbo->UpdateVertexData(Describe(vertices));
    EXPECT_EQ(vbo->GetVertexBufferCount(), 1);
    // The mapping had moved the current buffer on to another name. Going back to static keeps the
    // first name, and the upload has to land in that one for the draw below to be red.
    EXPECT_EQ(vbo->GetCurrentVertexBuffer(), first);
    vbo->DrawVBO(PositionAndColor(), 0, 6, kPrimitiveTriangles, 0, 4);
    ExpectPixel(32, 32, kRed);
    m_Device->DeleteVBO(vbo);
}

TEST_F(VBOGLES20Test, AFailedMappingAnswersFalse)
{
    std::vector<ColoredVertex> vertices;
    AddRect(vertices, -1, -1, 1, 1, kRed);
    VBOGLES20* vbo = NewMesh(vertices, {0, 1, 2, 0, 2, 3});
    // The capability is forced on so that mapping goes through the replaced function pointer.
    gGraphicsCaps.gles20.hasMapBuffer = true;
    gGLES20.glMapBufferOES = &NoMapping;
    VertexStreamData mapped = {};
    // A null from GL has to come out as false, so that callers do not write through the pointer in
    // the stream data. No unmap follows because nothing was mapped.
    EXPECT_FALSE(vbo->MapVertexStream(mapped, 0));
    m_Device->DeleteVBO(vbo);
}

TEST_F(VBOGLES20Test, CustomIndicesComeFromARingOrFromClientMemoryOnMali)
{
    std::vector<ColoredVertex> vertices;
    AddRect(vertices, -1, -1, 1, 1, kGreen);
    VBOGLES20* vbo = NewMesh(vertices, {0, 1, 2, 0, 2, 3});
    const UInt16 indices[6] = {0, 1, 2, 0, 2, 3};
    m_Device->GetDynamicVBO(); // its rings are made before the counting starts
    for (bool mali : {false, true})
    {
        gGraphicsCaps.gles20.useClientIndices = mali;
        const float black[4] = {0, 0, 0, 0};
        // Cleared on each turn, or the green of the first turn would hide a failed draw in the
        // second.
        m_Device->Clear(kGfxClearColor, black, 1.0f, 0);
        GLES20CallCounter calls;
        vbo->DrawCustomIndexed(PositionAndColor(), indices, 6, kPrimitiveTriangles, 0, 4, 4);
        // The two counts are summed because an upload may refill existing storage or allocate new
        // storage. Either way the ring costs one call, while client memory costs none.
        EXPECT_EQ(calls.Count("glBufferSubData") + calls.Count("glBufferData"), mali ? 0 : 1) << mali;
        ExpectPixel(32, 32, kGreen);
    }
    m_Device->DeleteVBO(vbo);
}

TEST_F(VBOGLES20Test, RingsAreChosenBySizeAndUploadToTheNextBuffer)
{
    DynamicVBOGLES20& dynamic = static_cast<DynamicVBOGLES20&>(m_Device->GetDynamicVBO());
    StreamBufferRing& smallVertices = dynamic.GetRing(DynamicVBOGLES20::kSmallVertexRing);
    StreamBufferRing& bigVertices = dynamic.GetRing(DynamicVBOGLES20::kBigVertexRing);
    StreamBufferRing& smallIndices = dynamic.GetRing(DynamicVBOGLES20::kSmallIndexRing);
    StreamBufferRing& bigIndices = dynamic.GetRing(DynamicVBOGLES20::kBigIndexRing);
    // The limit is inclusive: 16192 bytes still go to the small vertex ring, and one byte more
    // goes to the big one.
    EXPECT_EQ(ChooseStreamBufferRing(&smallVertices, &bigVertices, 16192), &smallVertices);
    EXPECT_EQ(ChooseStreamBufferRing(&smallVertices, &bigVertices, 16193), &bigVertices);
    // The vertex limit does not carry over to indices, where a request of just 2 bytes is already
    // expected in the big ring.
    EXPECT_EQ(ChooseStreamBufferRing(&smallIndices, &bigIndices, 2), &bigIndices);
    // Without a big ring there is no choice, and the small one has to take whatever size is asked
    // for.
    EXPECT_EQ(ChooseStreamBufferRing(&smallVertices, nullptr, 100000), &smallVertices);

    // 8096 bytes fit the small ring's buffers; 9000 grow the next one.
    GLES20CallCounter calls;
    // Acquiring lends memory to fill; the upload happens on release, which returns the name of the
    // buffer that received the bytes. The calls are therefore counted after the release.
    std::memset(dynamic.AcquireStreamBuffer(GL_ARRAY_BUFFER, 8096), 1, 8096);
    const GLuint first = dynamic.ReleaseStreamBuffer(8096);
    EXPECT_EQ(calls.Count("glBufferSubData"), 1);
    EXPECT_EQ(calls.Count("glBufferData"), 0);
    std::memset(dynamic.AcquireStreamBuffer(GL_ARRAY_BUFFER, 9000), 2, 9000);
    const GLuint second = dynamic.ReleaseStreamBuffer(9000);
    EXPECT_EQ(calls.Count("glBufferData"), 1);
    // Moving on to another buffer keeps the second upload from overwriting data that a pending
    // draw may still read from the first.
    EXPECT_NE(first, second);

    // A chunk of 0 vertices of position and colour (16 bytes) lends 8 x 16 rounded up to 1024.
    void* vb = nullptr;
    void* ib = nullptr;
    ASSERT_TRUE(dynamic.GetChunk((1u << kShaderChannelVertex) | (1u << kShaderChannelColor), 0, 0, kDrawQuads, &vb, &ib));
    EXPECT_EQ(smallVertices.GetRequestedSize(), 1024u);
    // No indices were requested, so the index pointer stays null and must not be written to.
    EXPECT_EQ(ib, nullptr);
    dynamic.ReleaseChunk(0, 0);
    calls.Reset();
    dynamic.DrawChunk(NaturalChannelBindings((1u << kShaderChannelVertex) | (1u << kShaderChannelColor)));
    // Releasing with 0 vertices leaves a chunk that DrawChunk has to pass over without a draw
    // call.
    EXPECT_EQ(calls.Count("glDrawElements") + calls.Count("glDrawArrays"), 0);
}

TEST_F(VBOGLES20Test, DynamicChunksDrawQuadsAndIndexedTriangles)
{
    DynamicVBO& dynamic = m_Device->GetDynamicVBO();
    // The mask decides the layout of the lent memory. It has to match ColoredVertex, because the
    // vertices are copied in as one block: 12 bytes of position and 4 of colour.
    const UInt32 mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
    std::vector<ColoredVertex> quads;
    AddRect(quads, -1, -1, 0, 1, kRed);
    AddRect(quads, 0, -1, 1, 1, kBlue);
    void* vb = nullptr;
    void* ib = nullptr;
    ASSERT_TRUE(dynamic.GetChunk(mask, 8, 0, kDrawQuads, &vb, &ib));
    std::memcpy(vb, quads.data(), quads.size() * sizeof(ColoredVertex));
    // The counts given on release are what gets drawn. Release comes before DrawChunk, and the
    // lent pointers must not be written to afterwards.
    dynamic.ReleaseChunk(8, 0);
    dynamic.DrawChunk(NaturalChannelBindings(mask));
    ExpectPixel(16, 32, kRed);
    ExpectPixel(48, 32, kBlue);
    // 8 vertices without indices are 2 quads, or 4 triangles.
    EXPECT_EQ(m_Device->GetFrameStats().tris, 4);

    std::vector<ColoredVertex> one;
    AddRect(one, -1, -1, 1, 1, kGreen);
    // Both pointers are set anew by each GetChunk; the ones from the chunk before are no longer
    // valid.
    ASSERT_TRUE(dynamic.GetChunk(mask, 4, 6, kDrawIndexedTriangles, &vb, &ib));
    ASSERT_NE(ib, nullptr);
    std::memcpy(vb, one.data(), one.size() * sizeof(ColoredVertex));
    const UInt16 indices[6] = {0, 1, 2, 0, 2, 3};
    std::memcpy(ib, indices, sizeof(indices));
    dynamic.ReleaseChunk(4, 6);
    dynamic.DrawChunk(NaturalChannelBindings(mask));
    ExpectPixel(16, 32, kGreen);
    ExpectPixel(48, 32, kGreen);
    // 6 indices add 2 triangles to the 4 already counted.
    EXPECT_EQ(m_Device->GetFrameStats().tris, 6);
}

TEST_F(VBOGLES20Test, DynamicChunkFeedsTheInputsThePassBindsItsChannelsTo)
{
    // The colour is texture coordinate set 1; the chunk carries position and texture coordinate 0,
    // which the pass binds to set 1 (as BindChannels does when it feeds "texcoord" to unit 1).
    Prismel::ProgramVariant variant;
    // One text holds both stages, told apart by the VERTEX and FRAGMENT defines. The shader
    // declares no input for set 0, so the chunk's coordinates reach it only when they are bound to
    // set 1.
    GlslGpuProgramGLES20 program(variant, "varying highp vec2 uv;\n"
                                          "#ifdef VERTEX\nattribute vec4 _glesVertex;\n"
                                          "attribute vec4 _glesMultiTexCoord1;\n"
                                          "void main() { gl_Position = _glesVertex; uv = _glesMultiTexCoord1.xy; }\n"
                                          "#endif\n"
                                          "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(uv, 0.0, 1.0); }\n"
                                          "#endif\n");
    ASSERT_TRUE(program.IsSupported());
    variant.SetGpuProgram(&program);
    Prismel::ProgramVariant* programs[kShaderTypeCount] = {};
    // The remaining slots stay null; the GLSL program behind this one variant contains the vertex
    // stage too.
    programs[kShaderFragment] = &variant;
    m_Device->SetShaders(programs, nullptr);

    // Unit 1 reads (0, 0) when the chunk's coordinates go to their natural unit instead.
    for (bool remapped : {true, false})
    {
        ASSERT_TRUE(DrawTexCoordChunk(m_Device->GetDynamicVBO(), TexCoordChunkBindings(remapped), 0.0f, 0.25f));
        unsigned char left[4], right[4];
        ReadPixel(0, kSize / 2, left);
        ReadPixel(kSize - 1, kSize / 2, right);
        ExpectTexCoordColumns(left, right, kSize, remapped, 0.25f);
    }
    // The device has to let go of the program before the locals are destroyed at the end of the
    // test.
    Prismel::ProgramVariant* none[kShaderTypeCount] = {};
    m_Device->SetShaders(none, nullptr);
    // The program is declared after the variant and so is destroyed first; clearing the pointer
    // keeps the variant from referring to a dead object.
    variant.SetGpuProgram(nullptr);
}

TEST_F(VBOGLES20Test, ImmediateModeStoresBatchesAndDraws)
{
    m_Device->ImmediateBegin(kPrimitiveTriangles);
    m_Device->ImmediateColor(2.0f, -1.0f, 0.5f, 1.0f);
    // Taken by reference, so the checks further down see what later ImmediateTexCoord calls
    // change.
    const ImmediateVertexGLES20& current = m_Device->GetImmediateBatch().GetCurrent();
    // Colours are clamped to 0..1 and then cut, not rounded, to bytes: 2.0 gives 255, -1.0 gives
    // 0, and 0.5 x 255 = 127.5 gives 127.
    EXPECT_EQ(current.color[0], 255);
    EXPECT_EQ(current.color[1], 0);
    EXPECT_EQ(current.color[2], 127);
    EXPECT_EQ(current.color[3], 255);
    m_Device->ImmediateTexCoord(0, 0.25f, 0.5f, 0.75f);
    {
        LogCapture log;
        // An invalid unit is logged and dropped; the coordinates of unit 0 are compared afterwards
        // to show that they were not touched.
        m_Device->ImmediateTexCoord(8, 9.0f, 9.0f, 9.0f);
        EXPECT_TRUE(log.Contains("Invalid unit for texcoord"));
    }
    EXPECT_EQ(current.texCoords[0][0], 0.25f);
    EXPECT_EQ(current.texCoords[0][2], 0.75f);

    // 2100 triangle vertices: one batch of 2046 (the first multiple of 3 above 2043), one of 54.
    GLES20CallCounter calls;
    for (int i = 0; i < 2100; ++i)
        m_Device->ImmediateVertex(0.0f, 0.0f, 0.0f);
    // Read before ImmediateEnd: the full batch has been drawn from within ImmediateVertex, and the
    // rest waits for the end. Cutting at a multiple of 3 keeps a triangle from being split between
    // two draws.
    EXPECT_EQ(m_Device->GetImmediateBatch().GetVertexCount(), 54u);
    m_Device->ImmediateEnd();
    EXPECT_EQ(calls.Count("glDrawArrays"), 2);
    EXPECT_EQ(m_Device->GetFrameStats().verts, 2100);
    EXPECT_EQ(m_Device->GetFrameStats().calls, 2);
    // An attribute array left enabled would make a later draw read from a stale pointer.
    EXPECT_EQ(m_Device->GetEnabledVertexAttributes(), 0u);

    // 8 quad vertices draw 12 indices of the quad pattern.
    const float black[4] = {0, 0, 0, 0};
    m_Device->Clear(kGfxClearColor, black, 1.0f, 0);
    const float rects[2][4] = {{-1, -1, 0, 1}, {0, -1, 1, 1}};
    const float colors[2][3] = {{1, 0, 0}, {0, 0, 1}};
    m_Device->ImmediateBegin(kPrimitiveQuads);
    for (int r = 0; r < 2; ++r)
    {
        // The colour is current state that each following vertex takes over, so one call colours
        // all four corners.
        m_Device->ImmediateColor(colors[r][0], colors[r][1], colors[r][2], 1.0f);
        // The corners go round the rectangle, as the quad pattern needs: for the first one (-1,
        // -1), (0, -1), (0, 1), (-1, 1). Any other order would fold the quad over itself.
        m_Device->ImmediateVertex(rects[r][0], rects[r][1], 0.5f);
        m_Device->ImmediateVertex(rects[r][2], rects[r][1], 0.5f);
        m_Device->ImmediateVertex(rects[r][2], rects[r][3], 0.5f);
        m_Device->ImmediateVertex(rects[r][0], rects[r][3], 0.5f);
    }
    calls.Reset();
    m_Device->ImmediateEnd();
    // OpenGL ES has no quad primitive, so this batch is drawn with indices, whereas the triangles
    // above went through glDrawArrays.
    EXPECT_EQ(calls.Count("glDrawElements"), 1);
    ExpectPixel(16, 32, kRed);
    ExpectPixel(48, 32, kBlue);
    // An empty batch draws nothing.
    calls.Reset();
    m_Device->ImmediateBegin(kPrimitiveLines);
    m_Device->ImmediateEnd();
    // The total covers every counted call, so an empty batch must not set up state either.
    EXPECT_EQ(calls.Total(), 0);
}
}  // namespace VBOGLES20Tests

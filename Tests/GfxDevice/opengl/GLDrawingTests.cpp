// Drawing on the desktop OpenGL device on Mesa: mesh buffers, the dynamic buffer and immediate
// mode draw quads into a 64 x 64 window context that are read back; the split of large indexed
// draws and the array and binding caches are seen through the calls the driver receives.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>
#include "PlatformDependent/Win/GLContextSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/GfxDevice/opengl/GLFunctions.h"
#include "Runtime/GfxDevice/null/NullDynamicVBO.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Runtime/Shaders/VBO.h"
#include "Tests/GfxDevice/Support/GLCallCounter.h"
#include "Tests/GfxDevice/opengl/GLTestDevice.h"

namespace GLDrawingTests
{

namespace
{
const int kSize = 64;

// Sixteen bytes with the colour at offset 12; QuadLayout writes these offsets as plain numbers, so
// the two must change together.
struct QuadVertex
{
    float x, y, z;
    UInt8 rgba[4];
};

// Corners counter-clockwise from the bottom left: red, green, blue, white.
const QuadVertex kQuad[4] = {
    {-1.0f, -1.0f, 0.0f, {255, 0, 0, 255}},
    {1.0f, -1.0f, 0.0f, {0, 255, 0, 255}},
    {1.0f, 1.0f, 0.0f, {0, 0, 255, 255}},
    {-1.0f, 1.0f, 0.0f, {255, 255, 255, 255}},
};
// Both triangles share the diagonal from corner 0 to corner 2. ExpectedQuadPixel assumes this same
// split, so another order would make its colours wrong.
const UInt16 kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

// Describes four interleaved vertices in one stream. The result only points at the caller's array,
// so that array must stay alive until the data has been handed to UpdateVertexData.
VertexBufferData QuadLayout(const QuadVertex* vertices)
{
    VertexBufferData data = {};
    data.channels[kShaderChannelVertex] = {0, 0, kVertexFormatFloat, 3};
    data.channels[kShaderChannelColor] = {0, 12, kVertexFormatColor, 1};
    data.streams[0].channelMask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
    data.streams[0].stride = sizeof(QuadVertex);
    data.buffer = reinterpret_cast<const UInt8*>(vertices);
    data.bufferSize = 4 * sizeof(QuadVertex);
    data.vertexCount = 4;
    return data;
}

ShaderChannelBindings PositionAndColor()
{
    ShaderChannelBindings bindings;
    bindings.Bind(kShaderChannelVertex, 1);
    bindings.Bind(kShaderChannelColor, 2);
    return bindings;
}

// The colour OpenGL interpolates at the centre of window pixel (px, py) of the quad drawn as the
// triangles (0, 1, 2) and (0, 2, 3): barycentric weights of the centre in its triangle.
void ExpectedQuadPixel(int px, int py, int out[4])
{
    // Maps a pixel centre to the range -1 to 1: pixel 0 gives -0.984375 and pixel 63 gives
    // 0.984375. Pixel (40, 20) becomes (0.265625, -0.359375).
    const double x = -1.0 + (2.0 * px + 1.0) / kSize, y = -1.0 + (2.0 * py + 1.0) / kSize;
    // Points on or below the diagonal y = x use triangle (0, 1, 2), the rest (0, 2, 3). On the
    // diagonal itself both triangles give the same colour, because only the shared corners have
    // weight there.
    const int a = 0, b = y <= x ? 1 : 2, c = y <= x ? 2 : 3;
    const double ax = kQuad[a].x, ay = kQuad[a].y, bx = kQuad[b].x, by = kQuad[b].y, cx = kQuad[c].x, cy = kQuad[c].y;
    // Twice the signed triangle area, 4 for either half of the quad. For pixel (40, 20) the
    // weights are wb = 0.3125, wc = 0.3203125 and wa = 0.3671875, which round to the colour (94,
    // 80, 82, 255).
    const double area = (bx - ax) * (cy - ay) - (cx - ax) * (by - ay);
    const double wb = ((x - ax) * (cy - ay) - (cx - ax) * (y - ay)) / area;
    const double wc = ((bx - ax) * (y - ay) - (x - ax) * (by - ay)) / area;
    const double wa = 1.0 - wb - wc;
    for (int i = 0; i < 4; ++i)
        out[i] = int(std::lround(wa * kQuad[a].rgba[i] + wb * kQuad[b].rgba[i] + wc * kQuad[c].rgba[i]));
}

// A difference of 2 out of 255 per component is accepted, since a rasteriser need not interpolate
// and round exactly as the double arithmetic above does.
void ExpectPixelNear(int x, int y, const int expected[4])
{
    unsigned char got[4];
    ReadPixel(x, y, got);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(expected[i], got[i], 2) << "pixel " << x << "," << y << " component " << i;
}

// A device, a 64 x 64 window context made current, the viewport over it and a black clear.
class GLDrawingTest : public ::testing::Test
{
protected:
    // A skip or a failed assertion here leaves the test body unrun, but TearDown still runs and
    // therefore checks for itself what exists.
    void SetUp() override
    {
        if (!gl.IsValid())
            GTEST_SKIP() << "Mesa's EGL gave no OpenGL context (surfaceless platform missing?)";
        ASSERT_TRUE(gGraphicsCaps.gl.hasVertexBufferObject);
        ASSERT_TRUE(gl.MakeClearedWindowContext(kSize));
    }
    // The buffers go first, while the context that holds them is still current.
    void TearDown() override
    {
        if (vbo != nullptr)
            gl.Device().DeleteVBO(vbo);
        if (gl.IsValid())
            ReleaseWindowGraphicsContext();
    }
    // Keeps the new object in the fixture's vbo so that TearDown deletes it. Only one is tracked:
    // a test that calls this again must first delete the old one, or its pointer is overwritten.
    VBO& MakeQuadVBO()
    {
        vbo = gl.Device().CreateVBO();
        vbo->UpdateVertexData(QuadLayout(kQuad));
        IndexBufferData indices = {kQuadIndices, 6, 1u << kPrimitiveTriangles};
        vbo->UpdateIndexData(indices);
        return *vbo;
    }

    GLTestDevice gl;
    VBO* vbo = nullptr;
};

// Takes the place of glMapBufferARB and returns null, which is how OpenGL reports a mapping that
// failed.
GLvoid* FailingMap(GLenum, GLenum)
{
    return nullptr;
}

// Records each glDrawElements (count, byte offset) without drawing.
std::vector<std::pair<int, size_t>> s_Draws;
// With an index buffer bound, OpenGL reads the pointer argument as a byte offset into that buffer,
// so it is stored as a number and never dereferenced.
void RecordDrawElements(GLenum, GLsizei count, GLenum, const void* indices)
{
    s_Draws.emplace_back(int(count), size_t(reinterpret_cast<uintptr_t>(indices)));
}
}

TEST_F(GLDrawingTest, QuadShowsItsVertexColoursAtTheCornersWithAndWithoutBufferObjects)
{
    for (bool bufferObjects : {true, false})
    {
        // Set before the quad is made, because the buffers created in this round must follow the
        // setting.
        gGraphicsCaps.gl.hasVertexBufferObject = bufferObjects;
        const float black[4] = {0, 0, 0, 1};
        // Without a clear in each round, pixels left by the first round could satisfy the checks
        // of the second.
        gl.Device().Clear(kGfxClearAll, black, 1.0f, 0);
        // Index uploads must not depend on a buffer mapping the driver may refuse.
        auto* map = gGL.glMapBufferARB;
        // The mapping fails only while the quad is uploaded; the real function is put back before
        // anything is drawn.
        gGL.glMapBufferARB = &FailingMap;
        VBO& quad = MakeQuadVBO();
        gGL.glMapBufferARB = map;
        if (bufferObjects)
        {
            // Four vertices of 16 bytes and six 16-bit indices: 64 + 12 = 76 bytes.
            EXPECT_EQ(int(4 * sizeof(QuadVertex) + 12), quad.GetRuntimeMemorySize());
        }

        GLCallCounter counter;
        quad.DrawVBO(PositionAndColor(), 0, 6, kPrimitiveTriangles, 0, 4);
        if (!bufferObjects)
        {
            // Without buffer objects the arrays are read from client memory, so there is nothing
            // to bind.
            EXPECT_EQ(0, counter.Count("glBindBufferARB"));
        }
        // The four corner pixels check that the quad covers the whole window the right way up;
        // (40, 20) checks the blend of three corner colours inside a triangle.
        for (const auto& corner : {std::make_pair(0, 0), std::make_pair(63, 0), std::make_pair(63, 63),
                                   std::make_pair(0, 63), std::make_pair(40, 20)})
        {
            int expected[4];
            ExpectedQuadPixel(corner.first, corner.second, expected);
            ExpectPixelNear(corner.first, corner.second, expected);
        }

        // A range past the indices draws nothing.
        counter.Reset();
        // Starting at byte 2 skips one index and leaves five, one fewer than the six requested.
        // The whole draw is dropped, not shortened.
        quad.DrawVBO(PositionAndColor(), 2, 6, kPrimitiveTriangles, 0, 4);
        EXPECT_EQ(0, counter.Count("glDrawElements")) << bufferObjects;
        // Deleted here because the next round stores a new object in vbo; the null keeps TearDown
        // from deleting the last one twice.
        gl.Device().DeleteVBO(vbo);
        vbo = nullptr;
    }
}

TEST_F(GLDrawingTest, RepeatedDrawIssuesNoArrayEnableOrBufferBind)
{
    VBO& quad = MakeQuadVBO();
    // This draw is not counted. It sets up the arrays and bindings that the second draw should
    // find in place.
    quad.DrawVBO(PositionAndColor(), 0, 6, kPrimitiveTriangles, 0, 4);
    GLCallCounter counter;
    quad.DrawVBO(PositionAndColor(), 0, 6, kPrimitiveTriangles, 0, 4);
    EXPECT_EQ(0, counter.Count("glEnableClientState"));
    EXPECT_EQ(0, counter.Count("glDisableClientState"));
    EXPECT_EQ(0, counter.Count("glBindBufferARB"));
    EXPECT_EQ(1, counter.Count("glDrawElements"));

    // Dropping the colour input disables only the colour array.
    ShaderChannelBindings positionOnly;
    positionOnly.Bind(kShaderChannelVertex, 1);
    counter.Reset();
    quad.DrawVBO(positionOnly, 0, 6, kPrimitiveTriangles, 0, 4);
    EXPECT_EQ(1, counter.Count("glDisableClientState"));
    EXPECT_EQ(0, counter.Count("glEnableClientState"));
    // Asks the driver itself, so a cache that merely believes the array is off would not pass.
    EXPECT_FALSE(gGL.glIsEnabled(GL_COLOR_ARRAY));
    EXPECT_TRUE(gGL.glIsEnabled(GL_VERTEX_ARRAY));
}

TEST_F(GLDrawingTest, GenericAttributesAreIgnoredWithoutVertexPrograms)
{
    VBO& quad = MakeQuadVBO();
    // Changed after the quad is built, so only the draw sees a device without vertex programs.
    gGraphicsCaps.hasVertexPrograms = false;
    ShaderChannelBindings bindings = PositionAndColor();
    // Colour now has a second target next to the one from PositionAndColor(). The draw must skip
    // this one and still take colour from the first, which the pixel check at the end confirms.
    bindings.Bind(kShaderChannelColor, 13);
    GLCallCounter counter;
    quad.DrawVBO(bindings, 0, 6, kPrimitiveTriangles, 0, 4);
    EXPECT_EQ(0, counter.Count("glVertexAttribPointerARB"));
    EXPECT_EQ(0, counter.Count("glEnableVertexAttribArrayARB"));
    int expected[4];
    ExpectedQuadPixel(40, 20, expected);
    ExpectPixelNear(40, 20, expected);
}

TEST_F(GLDrawingTest, MappedAndRewrittenStreamChangesThePixels)
{
    VBO& quad = MakeQuadVBO();
    VertexStreamData mapping = {};
    ASSERT_TRUE(quad.MapVertexStream(mapping, 0));
    EXPECT_TRUE(quad.IsVertexStreamMapped(0));
    EXPECT_EQ(sizeof(QuadVertex), mapping.stride);
    EXPECT_EQ(4u, mapping.vertexCount);
    // The vertices are built locally and then copied as raw bytes, positions included, since the
    // mapping is only a byte pointer. This works because the stream's stride equals
    // sizeof(QuadVertex), as checked above.
    QuadVertex rewritten[4];
    for (int i = 0; i < 4; ++i)
    {
        rewritten[i] = kQuad[i];
        const UInt8 orange[4] = {255, 128, 0, 255};
        std::copy(orange, orange + 4, rewritten[i].rgba);
    }
    std::copy(reinterpret_cast<const UInt8*>(rewritten), reinterpret_cast<const UInt8*>(rewritten + 4), mapping.buffer);
    // The stream has to be unmapped before the draw, as OpenGL does not allow drawing from a
    // buffer that is still mapped.
    quad.UnmapVertexStream(0);
    EXPECT_FALSE(quad.IsVertexStreamMapped(0));

    quad.DrawVBO(PositionAndColor(), 0, 6, kPrimitiveTriangles, 0, 4);
    const int orange[4] = {255, 128, 0, 255};
    // One pixel from each side of the diagonal, so both triangles must show the new colour.
    ExpectPixelNear(10, 50, orange);
    ExpectPixelNear(50, 10, orange);
}

TEST_F(GLDrawingTest, LargeIndexedDrawsGoOutInPiecesThatContinueStrips)
{
    // One draw request and the exact sequence of driver calls it should become.
    struct Case
    {
        GfxPrimitiveType topology;
        UInt32 indexCount;
        UInt32 firstIndexByte;
        std::vector<std::pair<int, size_t>> draws; // count, byte offset
    };
    // A piece holds at most 63000 indices. A triangle strip repeats its last two: the second piece
    // starts at index 62998 and has 70000 - 62998 = 7002. A line strip repeats one, so 63001
    // indices from byte 8 leave 2 at byte 8 + 125998 = 126006. Separate lines repeat none, and a
    // draw of exactly 63000 stays whole.
    const Case cases[] = {
        {kPrimitiveTriangleStripDeprecated, 70000, 0, {{63000, 0}, {7002, 62998 * 2}}},
        {kPrimitiveLines, 2 * 63000 + 1, 0, {{63000, 0}, {63000, 63000 * 2}, {1, 126000 * 2}}},
        {kPrimitiveLineStrip, 63001, 8, {{63000, 8}, {2, 8 + 62999 * 2}}},
        {kPrimitiveTriangles, 63000, 0, {{63000, 0}}},
    };
    vbo = gl.Device().CreateVBO();
    vbo->UpdateVertexData(QuadLayout(kQuad));
    // The longest case reads 126001 indices, and this buffer holds 126005, so no case runs past
    // the end and gets dropped.
    std::vector<UInt16> indices(2 * 63000 + 1 + 4);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = UInt16(i % 4);
    IndexBufferData data = {indices.data(), UInt32(indices.size()), 1u << kPrimitiveLines};
    vbo->UpdateIndexData(data);

    auto* draw = gGL.glDrawElements;
    // The driver entry is replaced only for the loop and restored after it, so the clean-up and
    // later tests use the real one.
    gGL.glDrawElements = &RecordDrawElements;
    for (const Case& c : cases)
    {
        s_Draws.clear();
        vbo->DrawVBO(PositionAndColor(), c.firstIndexByte, c.indexCount, c.topology, 0, 4);
        EXPECT_EQ(c.draws, s_Draws) << "topology " << c.topology << ", " << c.indexCount << " indices";
    }
    gGL.glDrawElements = draw;
}

TEST_F(GLDrawingTest, DeletingTheBoundBufferForgetsTheCachedBinding)
{
    VBO& quad = MakeQuadVBO();
    quad.DrawVBO(PositionAndColor(), 0, 6, kPrimitiveTriangles, 0, 4);
    gl.Device().DeleteVBO(vbo);
    vbo = nullptr;
    // OpenGL resets the binding to 0 when the bound buffer is deleted. If the device still
    // remembered the old name, a new buffer with that name would be taken as bound already and the
    // draw would read the wrong data. The query starts from -1, so an unanswered one cannot pass
    // as 0.
    EXPECT_EQ(0, [] { GLint bound = -1; gGL.glGetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &bound); return bound; }());
    // A new buffer may get the same name: it must be bound again, and draw.
    VBO& again = MakeQuadVBO();
    again.DrawVBO(PositionAndColor(), 0, 6, kPrimitiveTriangles, 0, 4);
    int expected[4];
    ExpectedQuadPixel(20, 40, expected);
    ExpectPixelNear(20, 40, expected);
}

TEST_F(GLDrawingTest, DynamicChunkDrawsItsVerticesFromClientMemory)
{
    DynamicVBO& dynamic = gl.Device().GetDynamicVBO();
    const UInt32 mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
    void* vertices = nullptr;
    void* indices = nullptr;
    // Both pointers are filled in by GetChunk and are written before ReleaseChunk, which states
    // how many vertices and indices were really used.
    ASSERT_TRUE(dynamic.GetChunk(mask, 4, 6, kDrawIndexedTriangles, &vertices, &indices));
    // The default layout of position and colour is the test's own vertex: 12 + 4 bytes.
    std::copy(reinterpret_cast<const UInt8*>(kQuad), reinterpret_cast<const UInt8*>(kQuad + 4),
              static_cast<UInt8*>(vertices));
    std::copy(kQuadIndices, kQuadIndices + 6, static_cast<UInt16*>(indices));
    dynamic.ReleaseChunk(4, 6);
    // Switched on just before the draw, so the counts below come from this chunk alone: one call,
    // six indices as two triangles, four vertices.
    gl.Device().GetFrameStats().active = true;
    dynamic.DrawChunk(PositionAndColor());
    EXPECT_EQ(1, gl.Device().GetFrameStats().calls);
    EXPECT_EQ(2, gl.Device().GetFrameStats().tris);
    EXPECT_EQ(4, gl.Device().GetFrameStats().verts);
    for (const auto& at : {std::make_pair(0, 0), std::make_pair(63, 63), std::make_pair(10, 45)})
    {
        int expected[4];
        ExpectedQuadPixel(at.first, at.second, expected);
        ExpectPixelNear(at.first, at.second, expected);
    }

    // An indexed chunk released without indices is empty and draws nothing.
    ASSERT_TRUE(dynamic.GetChunk(mask, 4, 6, kDrawIndexedTriangles, &vertices, &indices));
    dynamic.ReleaseChunk(4, 0);
    GLCallCounter counter;
    dynamic.DrawChunk(PositionAndColor());
    // The total covers every counted function, so not even array or state set-up may be issued for
    // an empty chunk.
    EXPECT_EQ(0, counter.Total());
}

TEST_F(GLDrawingTest, ChunkOfNoVerticesStillReservesEight)
{
    DynamicVBO& dynamic = gl.Device().GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    ASSERT_TRUE(dynamic.GetChunk(1u << kShaderChannelVertex, 0, 0, kDrawTriangleStrip, &vertices, &indices));
    EXPECT_NE(nullptr, vertices);
    // A position alone takes three floats, 12 bytes, so the reserve of eight vertices is 96 bytes
    // even though none were requested. The static_cast is unchecked and relies on the device's
    // dynamic buffer deriving from NullDynamicVBO.
    EXPECT_EQ(8u * 12u, static_cast<NullDynamicVBO&>(dynamic).GetVertexBlockSize());
    dynamic.ReleaseChunk(0, 0);
}

// The statistics are running totals that are not reset between the three ways of drawing, so each
// check adds to the one before: 2, then 6, then 10.
TEST_F(GLDrawingTest, QuadsCountOnePrimitiveFromAMeshAndTwoTrianglesThroughDynamicAndImmediateDrawing)
{
    const QuadVertex orangeQuad[4] = {
        {-1.0f, -1.0f, 0.0f, {255, 128, 0, 255}},
        {1.0f, -1.0f, 0.0f, {255, 128, 0, 255}},
        {1.0f, 1.0f, 0.0f, {255, 128, 0, 255}},
        {-1.0f, 1.0f, 0.0f, {255, 128, 0, 255}},
    };
    const int orange[4] = {255, 128, 0, 255};
    GfxFrameStatistics& stats = gl.Device().GetFrameStats();
    stats.active = true;

    vbo = gl.Device().CreateVBO();
    vbo->UpdateVertexData(QuadLayout(orangeQuad));
    // The same quad is listed twice, so eight indices make two quads, and the mesh path counts
    // each as one primitive.
    const UInt16 quadIndices[8] = {0, 1, 2, 3, 0, 1, 2, 3};
    IndexBufferData indexData = {quadIndices, 8, 1u << kPrimitiveQuads};
    vbo->UpdateIndexData(indexData);
    vbo->DrawVBO(PositionAndColor(), 0, 8, kPrimitiveQuads, 0, 4);
    EXPECT_EQ(2, stats.tris);
    ExpectPixelNear(32, 32, orange);

    const float black[4] = {0, 0, 0, 1};
    // The next quads have the same orange colour, so the window must be black again for the pixel
    // check to prove that they were drawn.
    gl.Device().Clear(kGfxClearAll, black, 1.0f, 0);
    DynamicVBO& dynamic = gl.Device().GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    ASSERT_TRUE(dynamic.GetChunk((1u << kShaderChannelVertex) | (1u << kShaderChannelColor), 8, 0, kDrawQuads,
                                 &vertices, &indices));
    // A quad chunk takes no indices, so the second quad is a full copy of the vertices placed 64
    // bytes after the first.
    for (int copy = 0; copy < 2; ++copy)
        std::copy(reinterpret_cast<const UInt8*>(orangeQuad), reinterpret_cast<const UInt8*>(orangeQuad + 4),
                  static_cast<UInt8*>(vertices) + copy * sizeof(orangeQuad));
    dynamic.ReleaseChunk(8, 0);
    dynamic.DrawChunk(PositionAndColor());
    // Eight vertices are two quads, and this path counts two triangles for each, adding 4 to the
    // mesh's 2.
    EXPECT_EQ(2 + 4, stats.tris);
    ExpectPixelNear(32, 32, orange);

    gl.Device().Clear(kGfxClearAll, black, 1.0f, 0);
    gl.Device().ImmediateBegin(kPrimitiveQuads);
    gl.Device().ImmediateColor(0.0f, 0.5f, 1.0f, 1.0f);
    for (int copy = 0; copy < 2; ++copy)
        for (const QuadVertex& v : orangeQuad)
            gl.Device().ImmediateVertex(v.x, v.y, v.z);
    gl.Device().ImmediateEnd();
    EXPECT_EQ(2 + 4 + 4, stats.tris);
    EXPECT_EQ(3, stats.calls);
    // The mesh adds its four vertices once although eight indices refer to them; the dynamic and
    // immediate draws add eight each, 20 in all.
    EXPECT_EQ(4 + 8 + 8, stats.verts);
    // The green value 0.5 lies at 127.5 on the byte scale, so 127 and 128 are both within the
    // tolerance.
    const int azure[4] = {0, 128, 255, 255};
    ExpectPixelNear(32, 32, azure);
    // Immediate drawing leaves every vertex array off.
    EXPECT_FALSE(gGL.glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(gGL.glIsEnabled(GL_COLOR_ARRAY));
}

TEST_F(GLDrawingTest, ImmediateEndRightAfterBeginIssuesNoOpenGLCall)
{
    gl.Device().ImmediateBegin(kPrimitiveTriangles);
    gl.Device().ImmediateColor(1, 1, 1, 1);
    // Counting starts after the begin and the colour, so only the end of an empty batch is
    // measured.
    GLCallCounter counter;
    gl.Device().ImmediateEnd();
    EXPECT_EQ(0, counter.Total());
}

TEST_F(GLDrawingTest, ImmediateTexCoordsSkipUnitsWithGeneratedCoordinates)
{
    ASSERT_TRUE(gGraphicsCaps.hasMultiTexture);
    const int sets = std::min(gGraphicsCaps.maxTexCoords, 8);
    // The test uses units 0, 1 and 2, so at least three coordinate sets are needed.
    ASSERT_GE(sets, 3);
    float identity[16] = {};
    identity[0] = identity[5] = identity[10] = identity[15] = 1.0f;
    // Unit 1 gets its coordinates generated from object space, so explicit coordinates must not be
    // sent to it.
    gl.Device().SetTextureTransform(1, kTexDim2D, kTexGenObject, true, identity);
    gl.Device().ImmediateBegin(kPrimitiveTriangles);
    gl.Device().ImmediateTexCoordAll(0.25f, 0.5f, 0.75f);
    gl.Device().ImmediateTexCoord(2, 0.125f, 0.375f, 0.625f);
    for (int v = 0; v < 3; ++v)
        gl.Device().ImmediateVertex(float(v), 0, 0);
    GLCallCounter counter;
    gl.Device().ImmediateEnd();
    // With eight sets this is 8: seven from the call for all units, which leaves out unit 1, and
    // one from the separate call for unit 2. The three vertices do not multiply the number.
    EXPECT_EQ((sets - 1) + 1, counter.Count("glMultiTexCoord3fARB"));
    EXPECT_EQ(3, counter.Count("glVertex3f"));
    EXPECT_EQ(1, counter.Count("glBegin"));
    EXPECT_EQ(1, counter.Count("glEnd"));

    // Unit 0 keeps the values given to all units, while unit 2 must hold the later ones that were
    // set for it alone.
    const struct { int unit; float s, t, r; } expected[] = {{0, 0.25f, 0.5f, 0.75f}, {2, 0.125f, 0.375f, 0.625f}};
    for (const auto& e : expected)
    {
        gGL.glActiveTextureARB(GL_TEXTURE0 + e.unit);
        float coords[4] = {};
        gGL.glGetFloatv(GL_CURRENT_TEXTURE_COORDS, coords);
        EXPECT_FLOAT_EQ(e.s, coords[0]) << e.unit;
        EXPECT_FLOAT_EQ(e.t, coords[1]) << e.unit;
        EXPECT_FLOAT_EQ(e.r, coords[2]) << e.unit;
    }
    // The loop switched the active texture unit directly through the driver, which the device's
    // cache knows nothing about, so the cache is dropped.
    gl.Device().InvalidateState();
}
}  // namespace GLDrawingTests

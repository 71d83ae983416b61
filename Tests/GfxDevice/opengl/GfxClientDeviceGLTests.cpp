/*
 * Draws through the client device in threaded and same-thread mode and checks the pixels that come
 * back. One test clears, draws a static mesh and then a dynamic chunk, each over the whole window
 * in a new colour, so a step that did nothing leaves the previous colour behind. Both draws share
 * one vertex layout, index list and set of channel bindings.
 */
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxClientDevice.h"
#include "Runtime/Shaders/DynamicVBO.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Runtime/Shaders/VBO.h"
#include "Tests/GfxDevice/opengl/GLDeviceInMode.h"
#include <cstring>

namespace GfxClientDeviceGLTests
{

namespace
{
// Position takes bytes 0 to 11 and colour 12 to 15. The channel offsets in the test and the memory
// of the dynamic chunk rely on this order and the 16-byte stride.
struct QuadVertex
{
    float x, y, z;
    UInt8 rgba[4];
};
// Two triangles that share the diagonal from corner 0 to corner 2, matching the corner order in
// FillQuad.
const UInt16 kQuadIndices[6] = { 0, 1, 2, 0, 2, 3 };

// The full clip-space square in one colour.
void FillQuad(QuadVertex* vertices, UInt8 r, UInt8 g, UInt8 b)
{
    const float corners[4][2] = { { -1, -1 }, { 1, -1 }, { 1, 1 }, { -1, 1 } };
    for (int i = 0; i < 4; ++i)
        vertices[i] = QuadVertex{ corners[i][0], corners[i][1], 0.0f, { r, g, b, 255 } };
}

ShaderChannelBindings PositionAndColor()
{
    ShaderChannelBindings bindings;
    bindings.Bind(kShaderChannelVertex, 1);
    bindings.Bind(kShaderChannelColor, 2);
    return bindings;
}

void ExpectCentre(GfxDevice& device, int r, int g, int b)
{
    UInt8 pixel[4] = {};
    EXPECT_TRUE(device.CaptureScreenshot(4, 4, 1, 1, pixel));
    EXPECT_NEAR(pixel[0], r, 1);
    EXPECT_NEAR(pixel[1], g, 1);
    EXPECT_NEAR(pixel[2], b, 1);
}

// The client over the OpenGL device (the main thread took it for the window context and handed it
// back): a clear, a mesh buffer and a dynamic chunk drawn through the client reach
// the pixels read back through it.
class GfxClientDeviceGL : public testing::TestWithParam<bool>
{
};

TEST_P(GfxClientDeviceGL, AClearAMeshAndADynamicChunkThroughTheClientReachThePixels)
{
    const bool threaded = GetParam();
    GLDeviceInMode gl(threaded ? kGLDeviceThreaded : kGLDeviceSameThread, 8);
    if (!gl.IsValid())
        GTEST_SKIP() << "no OpenGL context from Mesa's EGL";
    // The cast needs the device to be the client in both modes, with or without a render thread
    // behind it.
    GfxClientDevice& client = static_cast<GfxClientDevice&>(gl.Device());
    EXPECT_EQ(client.IsRenderingThreaded(), threaded ? 1 : 0);

    client.Clear(kGfxClearAll, (const float[4]){ 1.0f, 0.5f, 0.0f, 1.0f }, 1.0f, 0);
    UInt8 pixel[4] = {};
    // The pixel is checked straight after this call, so in threaded mode the capture has to wait
    // until the queued clear has run and the result is written.
    EXPECT_TRUE(client.CaptureScreenshot(3, 3, 1, 1, pixel));
    EXPECT_EQ(pixel[0], 255);
    // 0.5 * 255 is 127.5, which may round either way, hence the tolerance of 1.
    EXPECT_NEAR(pixel[1], 128, 1);
    EXPECT_EQ(pixel[2], 0);
    EXPECT_EQ(pixel[3], 255);

    // A mesh buffer made and drawn through the client, then a chunk of the dynamic buffer.
    QuadVertex quad[4];
    FillQuad(quad, 0, 255, 0);
    VertexBufferData layout = {};
    layout.channels[kShaderChannelVertex] = { 0, 0, kVertexFormatFloat, 3 };
    layout.channels[kShaderChannelColor] = { 0, 12, kVertexFormatColor, 1 };
    // The mask has one bit per channel present in the stream, and must agree with the channels
    // filled in above. The dynamic chunk asks for the same mask, so its memory can be written as
    // QuadVertex too.
    layout.streams[0].channelMask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
    layout.streams[0].stride = sizeof(QuadVertex);
    layout.buffer = reinterpret_cast<const UInt8*>(quad);
    layout.bufferSize = sizeof(quad);
    layout.vertexCount = 4;
    VBO* vbo = client.CreateVBO();
    vbo->UpdateVertexData(layout);
    vbo->UpdateIndexData(IndexBufferData{ kQuadIndices, 6, 1u << kPrimitiveTriangles });
    vbo->DrawVBO(PositionAndColor(), 0, 6, kPrimitiveTriangles, 0, 4);
    ExpectCentre(client, 0, 255, 0);

    DynamicVBO& dynamic = client.GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    ASSERT_TRUE(dynamic.GetChunk(layout.streams[0].channelMask, 4, 6, kDrawIndexedTriangles, &vertices, &indices));
    FillQuad(static_cast<QuadVertex*>(vertices), 0, 0, 255);
    std::memcpy(indices, kQuadIndices, sizeof(kQuadIndices));
    // The chunk is filled between GetChunk and ReleaseChunk and drawn only afterwards. The counts
    // are those actually written, here all that was asked for.
    dynamic.ReleaseChunk(4, 6);
    dynamic.DrawChunk(PositionAndColor());
    ExpectCentre(client, 0, 0, 255);
    // Deleted through the client that made it, while the device is still alive; gl goes out of
    // scope after this.
    client.DeleteVBO(vbo);
}

INSTANTIATE_TEST_SUITE_P(Modes, GfxClientDeviceGL, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Threaded" : "SameThread");
                         });
}
}  // namespace GfxClientDeviceGLTests

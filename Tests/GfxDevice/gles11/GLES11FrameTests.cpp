// Frames drawn through the OpenGL ES 1.1 state, immediate mode and dynamic buffer on Mesa,
// compared per pixel with the fixed-function formulas worked out here.
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/GfxDevice/gles11/GLESDynamicVBO.h"
#include "Runtime/GfxDevice/gles11/ImmediateModeGLES11.h"
#include "Tests/GfxDevice/Support/GLES11CallCounter.h"
#include "Tests/GfxDevice/gles11/GLES11TestContext.h"
#include "Tests/Utilities/LogCapture.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Tests/GfxDevice/Support/NaturalChannelBindings.h"
#include "Tests/GfxDevice/Support/TexCoordChunk.h"

namespace
{
class GLES11FrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_Context.IsValid())
            GTEST_SKIP() << "Mesa gave no OpenGL ES 1.1 context";
        gGraphicsCaps.maxTexUnits = 2;
        gGraphicsCaps.maxLights = 8;
        m_Stats.active = true;
        m_State.InvalidateState();
        m_State.SetViewport(0, 0, GLES11TestContext::kSize, GLES11TestContext::kSize);
        const float black[4] = {0, 0, 0, 1};
        m_State.Clear(kGfxClearAll, black, 1.0f, 0);
        m_State.SetAmbient(black);
    }
    // Expects the pixel within 3 of the values (0..1 each, scaled to bytes here).
    void ExpectPixel(int x, int y, float r, float g, float b)
    {
        unsigned char pixel[4] = {};
        m_Context.ReadPixel(x, y, pixel);
        EXPECT_NEAR(r * 255.0f, pixel[0], 3.0f) << x << "," << y;
        EXPECT_NEAR(g * 255.0f, pixel[1], 3.0f) << x << "," << y;
        EXPECT_NEAR(b * 255.0f, pixel[2], 3.0f) << x << "," << y;
    }
    void Quad(ImmediateModeGLES11& immediate, float x0, float y0, float x1, float y1, float z)
    {
        immediate.Vertex(x0, y0, z);
        immediate.Vertex(x1, y0, z);
        immediate.Vertex(x1, y1, z);
        immediate.Vertex(x0, y1, z);
    }

    GLES11TestContext m_Context;
    GfxFogParams m_Fog;
    GfxFrameStatistics m_Stats;
    DeviceStateGLES11 m_State{m_Fog};
};
}

TEST_F(GLES11FrameTest, LitFoggedAndVertexColouredQuads)
{
    // One white directional light shining along -z onto quads facing +z: N.L = 1.
    const float zero[4] = {0, 0, 0, 1}, diffuse[4] = {0.5f, 0.5f, 0.5f, 1};
    GfxVertexLight light;
    light.position[0] = 0;
    light.position[1] = 0;
    light.position[2] = -1;
    light.position[3] = 0;
    light.color[0] = light.color[1] = light.color[2] = 0.8f;
    light.color[3] = 1;
    m_State.SetFixedFunctionLighting(true, 0);
    m_State.SetMaterial(zero, diffuse, zero, zero, 0.0f);
    m_State.SetLight(0, light);

    ImmediateModeGLES11 immediate(m_State, m_Stats);
    immediate.Begin(kPrimitiveQuads);
    immediate.Normal(0, 0, 1);
    Quad(immediate, -1, 0, 0, 1, -0.5f); // top left: lit only
    immediate.End();

    // Linear fog from 0 to 1 towards blue: at eye distance 0.5 half of each.
    GfxFogParams fog;
    fog.mode = kFogLinear;
    fog.start = 0;
    fog.end = 1;
    fog.color[2] = 1;
    fog.color[3] = 1;
    m_State.EnableFog(fog);
    immediate.Begin(kPrimitiveQuads);
    Quad(immediate, 0, 0, 1, 1, -0.5f); // top right: lit and fogged
    immediate.End();
    m_State.DisableFog();

    // Bottom: unlit vertex colours from the dynamic buffer (position and colour, quads).
    m_State.SetFixedFunctionLighting(false, 0);
    GLESDynamicVBO dynamic(m_State, m_Stats);
    void* vertices = nullptr;
    void* indices = nullptr;
    const UInt32 mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
    ASSERT_TRUE(dynamic.GetChunk(mask, 4, 0, kDrawQuads, &vertices, &indices));
    struct
    {
        float position[3];
        UInt8 color[4];
    } quad[4] = {{{-1, -1, -0.5f}, {255, 128, 0, 255}},
                 {{1, -1, -0.5f}, {255, 128, 0, 255}},
                 {{1, 0, -0.5f}, {255, 128, 0, 255}},
                 {{-1, 0, -0.5f}, {255, 128, 0, 255}}};
    std::memcpy(vertices, quad, sizeof(quad));
    dynamic.ReleaseChunk(4, 0);
    dynamic.DrawChunk(NaturalChannelBindings(mask));

    const float lit = 0.5f * 0.8f;
    ExpectPixel(16, 48, lit, lit, lit);
    ExpectPixel(48, 48, 0.5f * lit, 0.5f * lit, 0.5f * lit + 0.5f);
    ExpectPixel(32, 16, 1.0f, 128.0f / 255.0f, 0.0f);
    EXPECT_EQ(3, m_Stats.calls);
    EXPECT_EQ(6, m_Stats.tris);
}

TEST_F(GLES11FrameTest, DynamicChunkFeedsTheInputsThePassBindsItsChannelsTo)
{
    // Unit 1 alone samples a 2 x 1 texture (red left, green right, nearest) and replaces the colour;
    // the chunk's texture coordinate 0 runs from 0 to 1 across the window and the pass binds it to
    // unit 1. Fed to unit 0 instead, unit 1 reads its current coordinate (0, 0): red everywhere.
    const GLES11Functions& gl = gGLES11;
    const UInt8 texels[8] = {255, 0, 0, 255, 0, 255, 0, 255};
    GLuint texture = 0;
    gl.glActiveTexture(GL_TEXTURE1);
    gl.glGenTextures(1, &texture);
    gl.glBindTexture(GL_TEXTURE_2D, texture);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    gl.glEnable(GL_TEXTURE_2D);
    gl.glActiveTexture(GL_TEXTURE0);

    GLESDynamicVBO dynamic(m_State, m_Stats);
    for (bool remapped : {true, false})
    {
        ASSERT_TRUE(DrawTexCoordChunk(dynamic, TexCoordChunkBindings(remapped), -0.5f, 0.0f));
        ExpectPixel(8, 32, 1.0f, 0.0f, 0.0f);
        ExpectPixel(56, 32, remapped ? 0.0f : 1.0f, remapped ? 1.0f : 0.0f, 0.0f);
    }
    gl.glActiveTexture(GL_TEXTURE1);
    gl.glDisable(GL_TEXTURE_2D);
    gl.glDeleteTextures(1, &texture);
    gl.glActiveTexture(GL_TEXTURE0);
}

TEST_F(GLES11FrameTest, ImmediateBatchesHold252Vertices)
{
    const struct
    {
        GfxPrimitiveType type;
        int vertices;
        int calls;
    } cases[] = {{kPrimitiveTriangles, 252, 1}, {kPrimitiveTriangles, 255, 2}, {kPrimitiveQuads, 256, 2},
                 {kPrimitiveLines, 252, 1}, {kPrimitiveLines, 504, 2}};
    for (const auto& c : cases)
    {
        ImmediateModeGLES11 immediate(m_State, m_Stats);
        GLES11CallCounter calls;
        immediate.Begin(c.type);
        for (int i = 0; i < c.vertices; ++i)
            immediate.Vertex(0, 0, 0);
        immediate.End();
        EXPECT_EQ(c.calls, calls.Count("glDrawArrays") + calls.Count("glDrawElements")) << c.vertices;
    }
    // An empty batch draws nothing and touches no array.
    ImmediateModeGLES11 immediate(m_State, m_Stats);
    GLES11CallCounter calls;
    immediate.Begin(kPrimitiveTriangles);
    immediate.End();
    EXPECT_EQ(0, calls.Total());
    LogCapture log;
    immediate.TexCoord(8, 0, 0);
    EXPECT_TRUE(log.Contains("Invalid unit for texcoord"));
}

TEST_F(GLES11FrameTest, DynamicChunksSizeAndEmptyRules)
{
    EXPECT_EQ(48u, GLESDynamicVBO::GetChunkVertexBytes((1u << kShaderChannelVertex) | (1u << kShaderChannelColor), 3));
    EXPECT_EQ(40u, GLESDynamicVBO::GetChunkVertexBytes(1u << kShaderChannelVertex, 3));
    EXPECT_EQ(96u, GLESDynamicVBO::GetChunkVertexBytes(1u << kShaderChannelVertex, 0)); // 0 counts as 8

    GLESDynamicVBO dynamic(m_State, m_Stats);
    void* vertices = nullptr;
    void* indices = nullptr;
    // Bigger than the first block: it grows.
    ASSERT_TRUE(dynamic.GetChunk(1u << kShaderChannelVertex, 4000, 0, kDrawTriangleStrip, &vertices, &indices));
    EXPECT_EQ(48000u, dynamic.GetVertexBlockSize());
    dynamic.ReleaseChunk(4000, 0);

    ASSERT_TRUE(dynamic.GetChunk(1u << kShaderChannelVertex, 3, 3, kDrawIndexedTriangles, &vertices, &indices));
    dynamic.ReleaseChunk(3, 0); // vertices but no indices
    GLES11CallCounter calls;
    dynamic.DrawChunk(NaturalChannelBindings(1u << kShaderChannelVertex));
    EXPECT_EQ(0, calls.Total());
}

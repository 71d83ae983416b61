// A scripted 64 x 64 frame on the OpenGL ES 2.0 device through its buffers and a render texture,
// compared per pixel with a reference computed from the vertex colours, the clear colour and the
// modulate formula. Bottom left: a mesh through VBOGLES20 (red and green); bottom right: a
// dynamic chunk of quads (blue and yellow); top left: immediate quads; top right: a 32 x 32
// render texture cleared, then given the mesh's red half by a grab, sampled on a quad whose
// vertex colour modulates it.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "Runtime/GfxDevice/gles20/VBOGLES20.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Runtime/Shaders/TexStage.h"
#include "Tests/GfxDevice/gles20/GLES20ColoredVertices.h"
#include "Tests/GfxDevice/gles20/GLES20DeviceFixture.h"
#include "Tests/GfxDevice/Support/NaturalChannelBindings.h"

namespace GLES20RenderTextureFrameTests
{

namespace
{
const UInt32 kModulate = 0x01010100; // texture x previous, all channels

// Pixel rectangle (x0, y0)-(x1, y1) of the 64 x 64 target.
void AddPixelRect(std::vector<ColoredVertex>& out, int x0, int y0, int x1, int y1, const UInt8 color[4])
{
    AddRect(out, x0 / 32.0f - 1.0f, y0 / 32.0f - 1.0f, x1 / 32.0f - 1.0f, y1 / 32.0f - 1.0f, color);
}

const UInt8 kRed[4] = {255, 0, 0, 255};
const UInt8 kGreen[4] = {0, 255, 0, 255};
const UInt8 kBlue[4] = {0, 0, 255, 255};
const UInt8 kYellow[4] = {255, 255, 0, 255};
}

TEST_F(GLES20DeviceTest, AFrameThroughBuffersAndARenderTextureMatchesTheReference)
{
    const GLES20Functions& gl = gGLES20;
    DisableDepthAndCulling();
    m_Device->SetBlendState(m_Device->CreateBlendState(GfxBlendState()), 0.0f);

    // The render texture, cleared to its colour first.
    GLuint texture = 0;
    gl.glGenTextures(1, &texture);
    RenderSurfaceRef color = m_Device->CreateRenderColorSurface(texture, 32, 32, 1, kTexDim2D, 0, 0);
    RenderSurfaceRef depth = m_Device->CreateRenderDepthSurface(0, 32, 32, kTexDim2D, 0, 0);
    ASSERT_NE(nullptr, color);
    ASSERT_NE(nullptr, depth);
    m_Device->SetRenderTargets(1, &color, depth, 0);
    m_Device->SetViewport(0, 0, 32, 32);
    const float clearColor[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    m_Device->Clear(kGfxClearColor | kGfxClearDepth, clearColor, 1.0f, 0);
    RenderSurfaceRef backBuffer = nullptr;
    m_Device->SetRenderTargets(1, &backBuffer, nullptr, 0);
    m_Device->SetViewport(0, 0, kSize, kSize);
    const float black[4] = {0, 0, 0, 0};
    m_Device->Clear(kGfxClearColor | kGfxClearDepth, black, 1.0f, 0);

    // Untextured draws: no combiner stage.
    TextureCombinersHandle untextured = m_Device->CreateTextureCombiners(0, nullptr, nullptr, true, false);
    ASSERT_TRUE(untextured.IsValid());
    m_Device->SetTextureCombiners(untextured, nullptr);
    const ShaderChannelBindings channels = PositionAndColor();

    std::vector<ColoredVertex> mesh;
    AddPixelRect(mesh, 0, 0, 16, 32, kRed);
    AddPixelRect(mesh, 16, 0, 32, 32, kGreen);
    VBOGLES20* vbo = static_cast<VBOGLES20*>(m_Device->CreateVBO());
    vbo->UpdateVertexData(Describe(mesh));
    const std::vector<UInt16> indices = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    vbo->UpdateIndexData(IndexBufferData{indices.data(), UInt32(indices.size()), 0});
    vbo->DrawVBO(channels, 0, 12, kPrimitiveTriangles, 0, 8);

    std::vector<ColoredVertex> quads;
    AddPixelRect(quads, 32, 0, 48, 32, kBlue);
    AddPixelRect(quads, 48, 0, 64, 32, kYellow);
    DynamicVBO& dynamic = m_Device->GetDynamicVBO();
    void* vb = nullptr;
    void* ib = nullptr;
    ASSERT_TRUE(dynamic.GetChunk((1u << kShaderChannelVertex) | (1u << kShaderChannelColor), 8, 0, kDrawQuads,
                                 &vb, &ib));
    std::memcpy(vb, quads.data(), quads.size() * sizeof(ColoredVertex));
    dynamic.ReleaseChunk(8, 0);
    dynamic.DrawChunk(NaturalChannelBindings((1u << kShaderChannelVertex) | (1u << kShaderChannelColor)));

    // Immediate quads: colour stored as bytes (0.5 becomes 127).
    const float immediate[4] = {0.5f, 0.25f, 1.0f, 1.0f};
    m_Device->ImmediateBegin(kPrimitiveQuads);
    m_Device->ImmediateColor(immediate[0], immediate[1], immediate[2], immediate[3]);
    for (int q = 0; q < 2; ++q)
    {
        const float x0 = -1.0f + q * 0.5f, x1 = x0 + 0.5f;
        m_Device->ImmediateVertex(x0, 0.0f, 0.5f);
        m_Device->ImmediateVertex(x1, 0.0f, 0.5f);
        m_Device->ImmediateVertex(x1, 1.0f, 0.5f);
        m_Device->ImmediateVertex(x0, 1.0f, 0.5f);
    }
    m_Device->ImmediateEnd();

    // The mesh's red half (16 x 32 pixels at the origin) grabbed into the render texture.
    m_Device->GrabIntoRenderTexture(color, depth, 0, 0, 16, 32);

    // The render texture sampled on the top-right quad, modulated by the vertex colour.
    Prismel::TexStage stage;
    stage.colorCombiner = stage.alphaCombiner = kModulate;
    TextureCombinersHandle textured = m_Device->CreateTextureCombiners(1, &stage, nullptr, true, false);
    ASSERT_TRUE(textured.IsValid());
    m_Device->SetTextureCombiners(textured, nullptr);
    m_Device->SetTexture(kShaderFragment, 0, 0, texture, kTexDim2D, 0.0f);
    const float tint[4] = {1.0f, 0.5f, 1.0f, 1.0f};
    m_Device->ImmediateBegin(kPrimitiveQuads);
    m_Device->ImmediateColor(tint[0], tint[1], tint[2], tint[3]);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& c : corners)
    {
        m_Device->ImmediateTexCoordAll(c[0], c[1], 0.0f);
        m_Device->ImmediateVertex(c[0], c[1], 0.5f);
    }
    m_Device->ImmediateEnd();
    ASSERT_EQ(GLenum(GL_NO_ERROR), gl.glGetError());

    std::vector<unsigned char> pixels(kSize * kSize * 4);
    gl.glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    auto toByte = [](float v) { return int(std::floor(std::min(1.0f, std::max(0.0f, v)) * 255.0f)); };
    for (int y = 0; y < kSize; ++y)
    {
        for (int x = 0; x < kSize; ++x)
        {
            int expected[4] = {0, 0, 0, 255};
            const UInt8* flat = nullptr;
            if (y < 32)
                flat = x < 16 ? kRed : x < 32 ? kGreen : x < 48 ? kBlue : kYellow;
            else if (x < 32)
                for (int c = 0; c < 4; ++c)
                    expected[c] = toByte(immediate[c]);
            else
            {
                // The texel under the pixel: grabbed red on the left half, the clear colour on the right.
                const bool grabbed = x - 32 < 16;
                for (int c = 0; c < 4; ++c)
                {
                    const float texel = grabbed ? kRed[c] / 255.0f : clearColor[c];
                    const float vertex = float(toByte(tint[c])) / 255.0f;
                    expected[c] = int(std::lround(texel * vertex * 255.0f));
                }
            }
            if (flat != nullptr)
                std::copy(flat, flat + 4, expected);
            for (int c = 0; c < 4; ++c)
            {
                const int got = pixels[size_t((y * kSize + x) * 4 + c)];
                ASSERT_LE(std::abs(got - expected[c]), 3)
                    << "pixel " << x << "," << y << " channel " << c << " got " << got << " expected " << expected[c];
            }
        }
    }
    m_Device->DeleteTextureCombiners(textured);
    m_Device->DeleteTextureCombiners(untextured);
    m_Device->DeleteVBO(vbo);
    m_Device->DestroyRenderSurface(color);
    m_Device->DestroyRenderSurface(depth);
}
}  // namespace GLES20RenderTextureFrameTests

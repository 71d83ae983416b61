/*
 * Checks the graphics device that draws nothing: the capabilities it reports, the fixed answers it
 * gives to state, matrix and resource calls, and the bookkeeping of its dynamic vertex buffer. The
 * first test goes through the factory, which publishes its results in the global gGraphicsCaps,
 * while the others build the device directly on the stack. Buffer chunks follow a strict pairing:
 * GetChunk lends memory, the caller fills it, and ReleaseChunk reports how much was used.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/NullDynamicVBO.h"
#include "Runtime/GfxDevice/null/NullGfxDevice.h"

TEST(NullGfxDevice, CapabilitiesOfTheNullDevice)
{
    // Creating the device overwrites this process-wide global, so it is copied here and put back
    // at the end. Otherwise later tests would run with the null device's limits.
    const GraphicsCaps saved = gGraphicsCaps;
    // Starting from defaults shows which values creation sets and which it leaves alone, whatever
    // device ran before.
    gGraphicsCaps = GraphicsCaps();
    // Swallows whatever creation prints; the captured text is discarded.
    testing::internal::CaptureStdout();
    GfxDevice* device = CreateNullGfxDevice();
    testing::internal::GetCapturedStdout();
    const GraphicsCaps& caps = gGraphicsCaps;
    EXPECT_EQ("Null Device", caps.rendererString);
    EXPECT_EQ("Vorna Technologies", caps.vendorString);
    EXPECT_EQ("1.0", caps.driverVersionString);
    EXPECT_EQ("(null)", caps.driverLibraryString);
    EXPECT_EQ(64.0f, caps.videoMemoryMB);
    EXPECT_EQ(2, caps.maxTexUnits);
    EXPECT_EQ(2, caps.maxTexCoords);
    EXPECT_EQ(0, caps.maxAnisoLevel);
    EXPECT_EQ(1024, caps.maxTextureSize);
    EXPECT_EQ(0, caps.maxRenderTextureSize);
    EXPECT_TRUE(caps.hasMultiTexture);
    EXPECT_FALSE(caps.threeUnitRenderPath);
    EXPECT_TRUE(caps.hasNonFullscreenClear);
    EXPECT_TRUE(caps.noNativeShadowKeyword);
    for (int i = 0; i < kRTFormatCount; ++i)
        EXPECT_FALSE(caps.supportsRenderTextureFormat[i]) << i;
    EXPECT_TRUE(caps.supportsTextureFormat[kTexFormatDXT5]); // texture formats keep their defaults
    EXPECT_EQ(kGfxDeviceKindNull, device->GetRenderer());
    EXPECT_FALSE(device->UsesOpenGLTextureCoords());
    EXPECT_EQ(-1, device->GetMaxBufferedFrames());
    // The factory hands ownership to the caller, who deletes with the matching memory label. The
    // checks above are non-fatal, so cleanup and the restore run even after a failure.
    VORNA_DELETE(device, kMemGfxDevice);
    gGraphicsCaps = saved;
}

TEST(NullGfxDevice, AcceptsEverythingAndAnswersFixedValues)
{
    NullGfxDevice device;
    GfxBlendState a, b;
    b.srcBlend = kBlendSrcAlpha;
    GfxBlendStateObject* blend = device.CreateBlendState(a);
    EXPECT_EQ(blend, device.CreateBlendState(b)); // one fixed object whatever the descriptor
    EXPECT_EQ(kBlendOne, blend->sourceState.srcBlend);
    EXPECT_EQ(15u, blend->sourceState.renderTargetWriteMask);
    EXPECT_EQ(1u, device.CreateDepthState(GfxDepthState())->sourceState.depthWrite);
    EXPECT_EQ(unsigned(kFuncLess), device.CreateDepthState(GfxDepthState())->sourceState.depthFunc);
    const GfxStencilState& stencil = device.CreateStencilState(GfxStencilState())->sourceState;
    EXPECT_EQ(0, stencil.stencilEnable);
    EXPECT_EQ(255, stencil.readMask);
    EXPECT_EQ(unsigned(kFuncAlways), stencil.stencilFuncBack);
    EXPECT_EQ(unsigned(kCullBack), device.CreateRasterState(GfxRasterState())->sourceState.cullMode);

    // The nines differ from every expected value, so a call that wrote nothing would fail.
    int viewport[4] = { 9, 9, 9, 9 };
    device.GetViewport(viewport);
    EXPECT_EQ(0, viewport[0]);
    EXPECT_EQ(1, viewport[3]);
    float wv[16];
    // All-ones bytes make each float a NaN, which never equals 0, so an unwritten element is
    // caught.
    std::memset(wv, 0xFF, sizeof(wv));
    device.GetWorldViewMatrix(wv);
    for (float f : wv)
        EXPECT_EQ(0.0f, f);
    EXPECT_EQ(device.GetProjectionMatrix(), device.GetDeviceProjectionMatrix());
    TextureCombinersHandle tc = device.CreateTextureCombiners(1, nullptr, nullptr, false, false);
    EXPECT_TRUE(tc.IsValid());
    // Deleting also invalidates the caller's own handle.
    device.DeleteTextureCombiners(tc);
    EXPECT_FALSE(tc.IsValid());
    EXPECT_EQ(nullptr, device.CreateRenderColorSurface(11, 64, 64, 1, kTexDim2D, 0, 0));
    EXPECT_EQ(nullptr, device.CreateTimerQuery());
    device.BeginFrame();
    EXPECT_TRUE(device.IsInsideFrame());
    device.ImmediateBegin(kPrimitiveQuads);
    // One vertex is not a whole quad, yet the device accepts it.
    device.ImmediateVertex(1, 2, 3);
    device.ImmediateEnd();
    device.EndFrame();
    EXPECT_FALSE(device.IsInsideFrame());
    EXPECT_TRUE(device.IsValidState());
    EXPECT_TRUE(device.HandleInvalidState());
    EXPECT_TRUE(device.IsReadyToBeginFrame());
}

TEST(NullDynamicVBO, ChunksGrowAndEmptyChunksClearTheMask)
{
    NullGfxDevice device;
    NullDynamicVBO& vbo = static_cast<NullDynamicVBO&>(device.GetDynamicVBO());
    EXPECT_EQ(&vbo, &device.GetDynamicVBO());
    void* vb = nullptr;
    void* ib = nullptr;
    // position + colour + uv0 = 12 + 4 + 8 = 24 bytes; 0 vertices still gives 8.
    EXPECT_TRUE(vbo.GetChunk(1 | 4 | 8, 0, 0, kDrawQuads, &vb, &ib));
    EXPECT_NE(nullptr, vb);
    EXPECT_EQ(nullptr, ib);
    EXPECT_EQ(24u, vbo.m_LastChunkStride);
    EXPECT_EQ(8u * 24u, vbo.GetVertexBlockSize());
    EXPECT_TRUE(vbo.m_LendedChunk);
    // Writing the full 192 bytes exercises the block's whole reported size, not just the requested
    // zero vertices.
    std::memset(vb, 0, 8 * 24);
    vbo.ReleaseChunk(4, 0);
    // 13 is 1 + 4 + 8, the requested channels kept because four vertices were used.
    EXPECT_EQ(13u, vbo.m_LastChunkShaderChannelMask); // quads need no indices
    EXPECT_FALSE(vbo.m_LendedChunk);

    // all six channels: 60 bytes; indexed mode gets an index block of 2 bytes per index.
    EXPECT_TRUE(vbo.GetChunk(63, 100, 30, kDrawIndexedTriangles, &vb, &ib));
    EXPECT_EQ(60u, vbo.m_LastChunkStride);
    EXPECT_EQ(6000u, vbo.GetVertexBlockSize());
    EXPECT_EQ(60u, vbo.GetIndexBlockSize());
    std::memset(vb, 0, 6000);
    std::memset(ib, 0, 60);
    vbo.ReleaseChunk(100, 0); // indexed chunk without indices is empty
    EXPECT_EQ(0u, vbo.m_LastChunkShaderChannelMask);
    // The vertex count is still recorded although the mask was cleared.
    EXPECT_EQ(100u, vbo.m_LastChunkVertices);

    EXPECT_TRUE(vbo.GetChunk(1, 2, 3, kDrawIndexedTriangles, &vb, &ib));
    EXPECT_EQ(6000u, vbo.GetVertexBlockSize()); // blocks only grow
    // The opposite case: indices without vertices also count as empty.
    vbo.ReleaseChunk(0, 3);
    EXPECT_EQ(0u, vbo.m_LastChunkShaderChannelMask);
}

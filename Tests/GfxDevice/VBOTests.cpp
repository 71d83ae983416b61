#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/GfxDevice/null/NullGfxDevice.h"
#include "Runtime/GfxDevice/null/NullVBO.h"

namespace
{
// Two streams: stream 0 position (12 bytes), stream 2 colour (4 bytes); 3 vertices.
VertexBufferData MakeLayout(const UInt8* bytes, UInt32 size)
{
    VertexBufferData d;
    std::memset(&d, 0, sizeof(d));
    d.channels[0] = ChannelInfo{ 0, 0, 0, 3 };
    d.channels[2] = ChannelInfo{ 2, 0, 2, 1 };
    d.streams[0] = StreamInfo{ 1, 0, 0, 12, 0 };
    d.streams[2] = StreamInfo{ 4, 36, 0, 4, 0 };
    d.buffer = bytes;
    d.bufferSize = size;
    d.vertexCount = 3;
    return d;
}
}

TEST(NullVBO, KeepsStreamsInAlignedCopy)
{
    UInt8 bytes[48];
    for (int i = 0; i < 48; ++i)
        bytes[i] = UInt8(i);
    NullVBO vbo;
    vbo.SetVertexStreamMode(2, kStreamModeMappable);
    vbo.UpdateVertexData(MakeLayout(bytes, sizeof(bytes)));
    // stream 0: 36 bytes at 0; stream 2 at 48 (36 rounded up to 16), 12 bytes -> total 64, copy 80.
    EXPECT_EQ(64u, vbo.GetDataSize());
    EXPECT_EQ(80, vbo.GetRuntimeMemorySize());
    EXPECT_EQ(0, std::memcmp(vbo.GetStreamData(0), bytes, 36));
    EXPECT_EQ(0, std::memcmp(vbo.GetStreamData(2), bytes + 36, 12));
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(vbo.GetStreamData(0)) % 32);

    VertexStreamData mapped;
    EXPECT_FALSE(vbo.MapVertexStream(mapped, 0)); // static stream
    ASSERT_TRUE(vbo.MapVertexStream(mapped, 2));
    EXPECT_TRUE(vbo.IsVertexStreamMapped(2));
    EXPECT_EQ(4u, mapped.channelMask);
    EXPECT_EQ(4u, mapped.stride);
    EXPECT_EQ(3u, mapped.vertexCount);
    vbo.UnmapVertexStream(2);
    EXPECT_FALSE(vbo.IsVertexStreamMapped(2));
    EXPECT_TRUE(vbo.HasStreamWithMode(kStreamModeMappable));
    EXPECT_FALSE(vbo.HasStreamWithMode(kStreamModeDynamic));
}

TEST(NullVBO, StreamsOutsideTheGivenBytesAreNotCopied)
{
    UInt8 bytes[40] = {};
    NullVBO vbo;
    vbo.UpdateVertexData(MakeLayout(bytes, sizeof(bytes))); // stream 2 claims bytes 36-47 of 40
    EXPECT_EQ(64u, vbo.GetDataSize());
}

TEST(GfxDeviceVBOList, CountsBytesAndUnlinks)
{
    NullGfxDevice device;
    UInt8 bytes[48] = {};
    VBO* a = device.CreateVBO();
    VBO* b = device.CreateVBO();
    VBO* hidden = device.CreateVBO();
    hidden->SetHideFromStats(true);
    a->UpdateVertexData(MakeLayout(bytes, sizeof(bytes)));
    hidden->UpdateVertexData(MakeLayout(bytes, sizeof(bytes)));
    EXPECT_EQ(2, device.GetVBOCount());
    EXPECT_EQ(80 + 0, device.GetTotalVBOBytes());
    device.DeleteVBO(b);
    EXPECT_EQ(1, device.GetVBOCount());
    device.RecreateAllVBOs();
    device.ResetAllDynamicVBOStreams();
    device.DeleteVBO(a);
    device.DeleteVBO(hidden);
    EXPECT_EQ(0, device.GetVBOCount());
}

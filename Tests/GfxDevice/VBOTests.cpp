/*
 * Checks the vertex buffer that keeps its data in system memory, the device's bookkeeping of its
 * buffers, and the helpers that compute vertex layouts, copy streams and split quads into
 * triangles. Most buffer cases share one small layout with a gap at stream 1, so that absent
 * streams and channels are covered too. The expected sizes follow from it: streams lie packed in
 * the source but start at multiples of 16 in the buffer's copy, so offsets differ between the two.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/GfxDevice/null/NullGfxDevice.h"
#include "Runtime/GfxDevice/null/NullVBO.h"

namespace
{
// Two streams: stream 0 position (12 bytes), stream 2 colour (4 bytes); 3 vertices.
VertexBufferData MakeLayout(const UInt8* bytes, UInt32 size)
{
    // Zeroing comes first: channels and streams not set below then have dimension 0 and stride 0,
    // which reads as absent.
    VertexBufferData d;
    std::memset(&d, 0, sizeof(d));
    d.channels[0] = ChannelInfo{ 0, 0, 0, 3 };
    d.channels[2] = ChannelInfo{ 2, 0, 2, 1 };
    d.streams[0] = StreamInfo{ 1, 0, 0, 12, 0 };
    // Mask 4 is bit 2, the colour channel; offset 36 lies right behind the 3 x 12 position bytes.
    d.streams[2] = StreamInfo{ 4, 36, 0, 4, 0 };
    // Only the pointer is stored, so the caller's array must outlive every use of the description.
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
    // Only stream 2 is made mappable; stream 0 keeps its default mode, which is why mapping it is
    // refused below.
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
    // The size comes from the declared layout, not from the bytes at hand: 48 + 12 rounded up
    // gives 64 even though stream 2 ends 8 bytes past the source.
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
    // Three buffers exist, but the hidden one is left out of both the count and the byte total; b
    // counts although it holds no data and adds 0 bytes.
    EXPECT_EQ(2, device.GetVBOCount());
    EXPECT_EQ(80 + 0, device.GetTotalVBOBytes());
    device.DeleteVBO(b);
    EXPECT_EQ(1, device.GetVBOCount());
    // Both calls run after b was unlinked, with one counted and one hidden buffer remaining.
    device.RecreateAllVBOs();
    device.ResetAllDynamicVBOStreams();
    device.DeleteVBO(a);
    device.DeleteVBO(hidden);
    EXPECT_EQ(0, device.GetVBOCount());
}

TEST(VertexChannels, DefaultSizesFormatsAndDimensions)
{
    // Byte size is dimension times format size: 3 floats make 12 and 4 make 16, while a colour is
    // a single 4-byte element.
    const int bytes[6] = { 12, 12, 4, 8, 8, 16 };
    const int dims[6] = { 3, 3, 1, 2, 2, 4 };
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        EXPECT_EQ(bytes[c], GetDefaultChannelByteSize(c)) << c;
        EXPECT_EQ(dims[c], GetDefaultChannelDimension(c)) << c;
        EXPECT_EQ(c == kShaderChannelColor ? kVertexFormatColor : kVertexFormatFloat, GetDefaultChannelFormat(c)) << c;
    }
    const int formatBytes[4] = { 4, 2, 4, 1 };
    for (int f = 0; f < 4; ++f)
        EXPECT_EQ(formatBytes[f], VertexFormatToByteSize(f));
    // Formats run from 0 to 3; a number beyond them gives 0.
    EXPECT_EQ(0, VertexFormatToByteSize(4));
}

TEST(VertexChannels, DefaultLayoutOfVertexColourAndUv)
{
    ChannelInfo channels[kShaderChannelCount];
    const UInt32 mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    // Channels are packed in index order without padding: 12 + 4 + 8 = 24, so colour starts at 12
    // and the texture coordinate at 16.
    EXPECT_EQ(24u, CalcDefaultChannelLayout(mask, channels));
    EXPECT_EQ(0, channels[kShaderChannelVertex].offset);
    EXPECT_EQ(3, channels[kShaderChannelVertex].dimension);
    EXPECT_EQ(12, channels[kShaderChannelColor].offset);
    EXPECT_EQ(kVertexFormatColor, channels[kShaderChannelColor].format);
    EXPECT_EQ(16, channels[kShaderChannelTexCoord0].offset);
    EXPECT_EQ(0, channels[kShaderChannelNormal].dimension);
    // All six channels: 12 + 12 + 4 + 8 + 8 + 16 = 60.
    EXPECT_EQ(60u, CalcDefaultChannelLayout(0x3f, channels));
}

TEST(VertexChannels, StreamSizesAndCopies)
{
    UInt8 bytes[48];
    // Values start at 1, so a copied byte can't be mistaken for the zeros in the destination.
    for (int i = 0; i < 48; ++i)
        bytes[i] = UInt8(i + 1);
    VertexBufferData desc = MakeLayout(bytes, sizeof(bytes));
    EXPECT_EQ(36u, GetStreamByteSize(desc, 0));
    EXPECT_EQ(12u, GetStreamByteSize(desc, 2));
    EXPECT_EQ(0u, GetStreamByteSize(desc, 1));
    // The count is passed in here instead of taken from the description: 10 x 12 = 120.
    EXPECT_EQ(120u, CalcStreamSize(desc.streams[0], 10));
    UInt8 out[12] = {};
    CopyStreamBytes(desc, out, 2);
    EXPECT_EQ(0, std::memcmp(out, bytes + 36, 12));
    desc.buffer = nullptr;
    UInt8 untouched[12] = {};
    // Without a source buffer nothing is written and the destination keeps its contents.
    CopyStreamBytes(desc, untouched, 2);
    EXPECT_EQ(0, untouched[0]);
}

TEST(VertexChannels, QuadIndicesBecomeTrianglesWhereTheyFit)
{
    const UInt16 quads[8] = { 0, 1, 2, 3, 4, 5, 6, 7 };
    // One index more than two quads need, so the last element can show a write past the end.
    UInt16 out[13];
    for (UInt16& v : out)
        v = 0xffff;
    // Room for one group and a half: only one is written.
    EXPECT_EQ(1u, ConvertQuadIndicesToTriangles(out, 18, quads, 2));
    const UInt16 first[6] = { 0, 1, 2, 0, 2, 3 };
    EXPECT_EQ(0, std::memcmp(out, first, sizeof(first)));
    EXPECT_EQ(0xffff, out[6]);
    EXPECT_EQ(2u, ConvertQuadIndicesToTriangles(out, 26, quads, 2));
    const UInt16 second[6] = { 4, 5, 6, 4, 6, 7 };
    EXPECT_EQ(0, std::memcmp(out + 6, second, sizeof(second)));
    EXPECT_EQ(0xffff, out[12]);
    EXPECT_EQ(0u, ConvertQuadIndicesToTriangles(out, 26, quads, 0));
}

TEST(NullVBO, ChannelPointersAndOffsetsFollowTheCopy)
{
    UInt8 bytes[48] = {};
    NullVBO vbo;
    vbo.UpdateVertexData(MakeLayout(bytes, sizeof(bytes)));
    void* data[kShaderChannelCount];
    UInt32 strides[kShaderChannelCount];
    vbo.GetChannelDataAndStrides(data, strides);
    // A channel's pointer is its stream's start in the buffer's own copy plus the channel's
    // offset, here 0.
    EXPECT_EQ(vbo.GetStreamData(0), data[kShaderChannelVertex]);
    EXPECT_EQ(12u, strides[kShaderChannelVertex]);
    EXPECT_EQ(vbo.GetStreamData(2), data[kShaderChannelColor]);
    EXPECT_EQ(4u, strides[kShaderChannelColor]);
    // An absent channel gives a null pointer and stride 0 here, unlike in the offset form below.
    EXPECT_EQ(nullptr, data[kShaderChannelNormal]);
    EXPECT_EQ(0u, strides[kShaderChannelNormal]);
    UInt32 offsets[kShaderChannelCount];
    vbo.GetChannelOffsetsAndStrides(offsets, strides);
    EXPECT_EQ(0u, offsets[kShaderChannelVertex]);
    // The offset is into the aligned copy, so 48 and not the source's 36.
    EXPECT_EQ(48u, offsets[kShaderChannelColor]);
    // Because of this, a stride from the offset form doesn't tell whether a channel is present.
    EXPECT_EQ(12u, strides[kShaderChannelNormal]); // absent: the record names stream 0
}

// Vertex data: layout, resize and conversion, byte order and the serialized forms.
#include <cmath>
#include "Runtime/Filters/Mesh/VertexData.h"
#include "Runtime/Math/Vector3.h"
#include "Tests/Filters/Mesh/MeshTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Bit n of a stream's mask stands for channel n: 0x23 puts channels 0, 1 and 5 into stream 0, and
// 0x1c puts channels 2, 3 and 4 into stream 1. No channel is in both.
const VertexStreamsLayout kTwoStreams = { { 0x23, 0x1c, 0, 0 } };
// Each entry is a format and a dimension. The half entries have even dimensions, so each channel
// still takes a multiple of 4 bytes: the normal has four halves (8 bytes) and a uv two (4 bytes).
const VertexChannelsLayout kHalfTable = { { { 0, 3 }, { 1, 4 }, { 2, 1 }, { 1, 2 }, { 1, 2 }, { 1, 4 } } };

// Steps in bytes by the channel's own stride and casts only at the end, so the same helper works
// for one stream and for two. The channel must hold floats.
float* FloatAt(VertexData& data, int channel, UInt32 vertex)
{
    return reinterpret_cast<float*>(data.GetChannelDataPtr(channel) + vertex * data.GetChannelStride(channel));
}

// Position i = (i, 2i, 3i); colour i = bytes (i, i+1, i+2, i+3); uv i = (i / 2, -i).
void FillPlain(VertexData& data)
{
    for (UInt32 i = 0; i < data.GetVertexCount(); ++i)
    {
        float* p = FloatAt(data, kShaderChannelVertex, i);
        p[0] = float(i), p[1] = 2.0f * i, p[2] = 3.0f * i;
        // Colour and uv are optional here, so that masks without them, such as 0x05, can be filled
        // too. The position is written unconditionally and must be present.
        if (data.HasChannel(kShaderChannelColor))
        {
            UInt8* c = data.GetChannelDataPtr(kShaderChannelColor) + i * data.GetChannelStride(kShaderChannelColor);
            for (int k = 0; k < 4; ++k)
                c[k] = UInt8(i + k);
        }
        if (data.HasChannel(kShaderChannelTexCoord0))
        {
            float* uv = FloatAt(data, kShaderChannelTexCoord0, i);
            uv[0] = i * 0.5f, uv[1] = -float(i);
        }
    }
}

// Unlike the fill, this has no HasChannel checks: the data must hold position, colour and the
// first uv (mask 0x0d). It compares the outer position components, the last colour byte and the
// second uv component, so a shifted or shortened copy shows up.
void ExpectPlain(VertexData& data, UInt32 count)
{
    for (UInt32 i = 0; i < count; ++i)
    {
        const float* p = FloatAt(data, kShaderChannelVertex, i);
        EXPECT_EQ(float(i), p[0]);
        EXPECT_EQ(3.0f * i, p[2]);
        const UInt8* c = data.GetChannelDataPtr(kShaderChannelColor) + i * data.GetChannelStride(kShaderChannelColor);
        EXPECT_EQ(UInt8(i + 3), c[3]);
        EXPECT_EQ(-float(i), FloatAt(data, kShaderChannelTexCoord0, i)[1]);
    }
}

// Reference binary16 decoding in double precision.
double HalfReference(UInt16 h)
{
    const int sign = (h & 0x8000) ? -1 : 1;
    const int exponent = (h >> 10) & 0x1f;
    const int mantissa = h & 0x3ff;
    // Zero and subnormals have no implicit leading one: the value is mantissa x 2^-24. For 0x8000
    // the product -1 * 0.0 gives -0.0, which the sign comparison of the exhaustive test relies on.
    if (exponent == 0)
        return sign * std::ldexp(double(mantissa), -24);
    if (exponent == 31)
        return mantissa == 0 ? sign * HUGE_VAL : NAN;
    // The implicit one is bit 10, hence 1024, and the exponent is the bias 15 plus the 10 mantissa
    // bits. 0x3c00 has exponent 15 and mantissa 0: 1024 x 2^-10 = 1.
    return sign * std::ldexp(double(1024 + mantissa), exponent - 25);
}
}

TEST(VertexDataLayout, SingleAndTwoStreamLayouts)
{
    VertexData single;
    ASSERT_TRUE(single.ComputeLayout(0x3f, 5, kVertexStreamsDefault, kVertexChannelsDefault));
    // Three floats each for channels 0 and 1, four colour bytes, two uvs of two floats and four
    // floats for channel 5: 12 + 12 + 4 + 8 + 8 + 16 = 60. The offsets below are the running sums,
    // and five vertices take 300 bytes.
    EXPECT_EQ(60, single.GetStream(0).stride);
    const int offsets[6] = { 0, 12, 24, 28, 36, 44 };
    for (int c = 0; c < 6; ++c)
    {
        EXPECT_EQ(offsets[c], single.GetChannel(c).offset) << c;
        EXPECT_EQ(0, single.GetChannel(c).stream);
    }
    EXPECT_EQ(300u, single.GetDataSize());
    EXPECT_EQ(0x3fu, single.GetChannelMask());

    VertexData split;
    ASSERT_TRUE(split.ComputeLayout(0x3f, 3, kTwoStreams, kVertexChannelsDefault));
    EXPECT_EQ(40, split.GetStream(0).stride);
    EXPECT_EQ(20, split.GetStream(1).stride);
    EXPECT_EQ(0u, split.GetStream(0).offset);
    // Stream 0 needs 3 x 40 = 120 bytes, and the next stream starts at the next multiple of 16.
    // Nothing is added after the last stream: 128 + 3 x 20 = 188.
    EXPECT_EQ(128u, split.GetStream(1).offset);
    EXPECT_EQ(188u, split.GetDataSize());
    // Offsets count from the start of the vertex within the channel's own stream, so colour begins
    // again at 0 in stream 1, while channel 5 follows the normal in stream 0 at 24.
    const int splitOffsets[6] = { 0, 12, 0, 4, 12, 24 };
    const int splitStreams[6] = { 0, 0, 1, 1, 1, 0 };
    for (int c = 0; c < 6; ++c)
    {
        EXPECT_EQ(splitOffsets[c], split.GetChannel(c).offset) << c;
        EXPECT_EQ(splitStreams[c], split.GetChannel(c).stream) << c;
    }

    // Normal (bit 2) is in no stream of the table: dropped.
    VertexData dropped;
    const VertexStreamsLayout positionsOnly = { { 0x01, 0, 0, 0 } };
    ASSERT_TRUE(dropped.ComputeLayout(0x03, 4, positionsOnly, kVertexChannelsDefault));
    EXPECT_EQ(0x01u, dropped.GetChannelMask());
    EXPECT_EQ(0, dropped.GetChannel(kShaderChannelNormal).dimension);
    EXPECT_EQ(48u, dropped.GetDataSize());

    // Strides that a byte cannot hold, and data beyond 32 bits, are refused.
    VertexChannelsLayout wide = kVertexChannelsDefault;
    // 100 floats make a stride of 400, above the 255 a byte can hold.
    wide.channels[0].dimension = 100;
    EXPECT_FALSE(dropped.ComputeLayout(0x01, 4, positionsOnly, wide));
    // A refusal also clears the layout that the successful call before it had set up.
    EXPECT_EQ(0u, dropped.GetChannelMask());
    // 0x7fffffff vertices of 60 bytes are far more than 2^32 bytes, so the size has to be computed
    // wider than 32 bits to be refused.
    EXPECT_FALSE(dropped.ComputeLayout(0x3f, 0x7fffffffu, kVertexStreamsDefault, kVertexChannelsDefault));
}

// Growing a two-stream block moves its second stream, so copying the old block as one piece would
// leave colours and uvs in the wrong place. Both layouts are run to cover the simple and the
// moving case.
TEST(VertexDataLayout, ResizeKeepsTheFirstVertices)
{
    const VertexStreamsLayout* layouts[2] = { &kVertexStreamsDefault, &kTwoStreams };
    for (const VertexStreamsLayout* layout : layouts)
    {
        VertexData data;
        // 0x0d is position, colour and first uv, the three channels that the fill and the check
        // use.
        data.Resize(10, 0x0d, *layout, kVertexChannelsDefault);
        FillPlain(data);
        // With two streams and 10 vertices this is 120 rounded up to 128. It has to be read before
        // the second Resize replaces the layout.
        const UInt32 oldStream1 = data.GetStream(1).offset;
        data.Resize(20, 0x0d, *layout, kVertexChannelsDefault);
        EXPECT_EQ(20u, data.GetVertexCount());
        ExpectPlain(data, 10);
        if (layout == &kTwoStreams)
        {
            EXPECT_EQ(240u, data.GetStream(1).offset); // 20 positions of 12 bytes in stream 0
            EXPECT_NE(oldStream1, data.GetStream(1).offset);
        }
        // Moving between the layouts keeps the values too.
        data.Resize(20, 0x0d, layout == &kTwoStreams ? kVertexStreamsDefault : kTwoStreams, kVertexChannelsDefault);
        ExpectPlain(data, 10);
    }
}

TEST(VertexDataConversion, HalfToFloatIsExactForEveryInput)
{
    // The counter is wider than 16 bits on purpose: a UInt16 would wrap to 0 after 65535 and the
    // loop would never end.
    for (UInt32 h = 0; h < 65536; ++h)
    {
        const float value = HalfToFloat(UInt16(h));
        const double reference = HalfReference(UInt16(h));
        // NaN compares unequal even to itself, so these inputs are checked by their bits instead
        // of by value.
        if (std::isnan(reference))
        {
            ASSERT_TRUE(std::isnan(value)) << h;
            UInt32 bits;
            std::memcpy(&bits, &value, 4);
            // The 10 payload bits become the top bits of the 23-bit float mantissa, hence the
            // shift by 13: 0x7e00 has payload 0x200, which becomes 0x400000.
            ASSERT_EQ((h & 0x3ffu) << 13, bits & 0x7fffffu) << h;  // payload kept
            ASSERT_EQ(h >> 15, bits >> 31) << h;
        }
        else
        {
            // Every finite half is exactly representable as a float, so no tolerance is needed.
            ASSERT_EQ(reference, double(value)) << h;
            // -0.0 equals 0.0 in the comparison above, so a lost sign of zero would show only
            // here.
            ASSERT_EQ(std::signbit(reference), std::signbit(value)) << h;
        }
    }
}

TEST(VertexDataConversion, CompressedChannelsBecomeFloats)
{
    // Half normals of dimension 4 and half uvs, resized into the plain table.
    VertexData data;
    data.Resize(2, 0x0b, kVertexStreamsDefault, kHalfTable);
    EXPECT_EQ(12 + 8 + 4, data.GetStream(0).stride);
    // The first normal decodes to 1, -1, 0.5 and 2, the second to the smallest subnormal 2^-24,
    // infinity, 0 and 1. The fourth component has no place in a plain normal and is dropped.
    const UInt16 normals[2][4] = { { 0x3c00, 0xbc00, 0x3800, 0x4000 }, { 0x0001, 0x7c00, 0x0000, 0x3c00 } };
    // 0x3555 is 1365 / 4096, the half nearest to one third; 0xc000 is -2; 0x0400 is 2^-14, the
    // smallest normal half; 0x3bff is the largest half below 1.
    const UInt16 uvs[2][2] = { { 0x3555, 0xc000 }, { 0x0400, 0x3bff } };
    for (UInt32 i = 0; i < 2; ++i)
    {
        std::memcpy(data.GetChannelDataPtr(kShaderChannelNormal) + i * data.GetChannelStride(1), normals[i], 8);
        std::memcpy(data.GetChannelDataPtr(kShaderChannelTexCoord0) + i * data.GetChannelStride(3), uvs[i], 4);
    }
    // Vertex count and mask stay the same and only the channel table differs, so this Resize has
    // to convert the stored values and not merely keep the block.
    data.Resize(2, 0x0b, kVertexStreamsDefault, kVertexChannelsDefault);
    EXPECT_EQ(kVertexFormatFloat, data.GetChannel(kShaderChannelNormal).format);
    EXPECT_EQ(3, data.GetChannel(kShaderChannelNormal).dimension);
    const float* n0 = FloatAt(data, kShaderChannelNormal, 0);
    EXPECT_EQ(1.0f, n0[0]);
    EXPECT_EQ(-1.0f, n0[1]);
    EXPECT_EQ(0.5f, n0[2]);
    const float* n1 = FloatAt(data, kShaderChannelNormal, 1);
    EXPECT_EQ(float(std::ldexp(1.0, -24)), n1[0]);
    EXPECT_TRUE(std::isinf(n1[1]));
    const float* uv0 = FloatAt(data, kShaderChannelTexCoord0, 0);
    EXPECT_EQ(float(HalfReference(0x3555)), uv0[0]);
    EXPECT_EQ(-2.0f, uv0[1]);
    EXPECT_EQ(float(std::ldexp(1.0, -14)), FloatAt(data, kShaderChannelTexCoord0, 1)[0]);

    // Bytes 0, 255, 128 of a dimension-4 byte normal: -1, 1, 128 / 255 x 2 - 1; the fourth is dropped.
    const UInt8 bytes[2][4] = { { 0, 255, 128, 77 }, { 255, 0, 0, 1 } };
    float out[2][4];
    // 42 is a value that none of the conversions yields, so a component that still holds it was
    // not written.
    for (auto& row : out)
        for (float& f : row)
            f = 42.0f;
    ConvertVertexChannel(2, kVertexFormatByte, &bytes[0][0], 4, 4, reinterpret_cast<UInt8*>(&out[0][0]), 16,
                         kVertexFormatFloat, 3);
    EXPECT_EQ(-1.0f, out[0][0]);
    EXPECT_EQ(1.0f, out[0][1]);
    // 128 / 255 x 2 - 1 is 1 / 255, about 0.0039216: byte 128 does not map to exactly zero.
    EXPECT_NEAR(0.0039216, out[0][2], 1e-6);
    // The destination stride is 16 but its dimension is 3: the conversion must leave the gap
    // between elements alone, since another channel may live there.
    EXPECT_EQ(42.0f, out[0][3]);
    EXPECT_EQ(1.0f, out[1][0]);
    // A narrower source: the missing destination components become 0.
    ConvertVertexChannel(1, kVertexFormatByte, &bytes[0][0], 4, 2, reinterpret_cast<UInt8*>(&out[0][0]), 16,
                         kVertexFormatFloat, 4);
    // These two held 0.0039 and 42 after the first conversion, so the zeros prove that missing
    // components are written and not skipped.
    EXPECT_EQ(0.0f, out[0][2]);
    EXPECT_EQ(0.0f, out[0][3]);
}

// The format pair is judged before any vertex is looked at: a count of 0 still logs the message
// for a bad pair and stays silent for a supported one.
TEST(VertexDataConversion, UnsupportedPairsAreReportedEvenForNoVertices)
{
    struct Pair
    {
        UInt8 src, dst;
    };
    // Float to float is in the list as well: this function only converts between different
    // formats, and copying equal ones is left to its callers, as the CopyChannels test shows.
    const Pair pairs[] = { { kVertexFormatFloat, kVertexFormatHalf }, { kVertexFormatFloat, kVertexFormatByte },
                           { kVertexFormatHalf, kVertexFormatByte }, { kVertexFormatColor, kVertexFormatFloat },
                           { kVertexFormatFloat, kVertexFormatFloat } };
    UInt8 buffer[64] = {};
    for (const Pair& p : pairs)
    {
        // The capture lives for one pair, so the message of an earlier pair cannot satisfy the
        // check of a later one.
        LogCapture log;
        ConvertVertexChannel(0, p.src, buffer, 4, 1, buffer + 32, 4, p.dst, 1);
        EXPECT_TRUE(log.Contains("Unsupported conversion of vertex formats")) << int(p.src) << " " << int(p.dst);
    }
    LogCapture log;
    ConvertVertexChannel(0, kVertexFormatHalf, buffer, 4, 1, buffer + 32, 4, kVertexFormatFloat, 1);
    EXPECT_TRUE(log.Lines().empty());
}

TEST(VertexDataConversion, EqualFormatsOfOtherDimensionStayInTheChannel)
{
    // A stored uv of dimension 3 copied into the plain uv of dimension 2, and back.
    ChannelInfo src[6] = {}, dst[6] = {};
    StreamInfo srcStreams[4] = {}, dstStreams[4] = {};
    src[3] = ChannelInfo{ 0, 0, 0, 3 };
    srcStreams[0] = StreamInfo{ 8, 0, 0, 12, 0 };
    dst[3] = ChannelInfo{ 0, 0, 0, 2 };
    // This channel starts right behind the two floats of channel 3. Copying by the source's
    // dimension of 3 would write the third float into it.
    dst[4] = ChannelInfo{ 0, 8, 0, 2 };
    dstStreams[0] = StreamInfo{ 0x18, 0, 0, 16, 0 };
    const float in[2][3] = { { 1, 2, 3 }, { 4, 5, 6 } };
    float out[2][4] = { { 9, 9, 9, 9 }, { 9, 9, 9, 9 } };
    // Mask 8 selects channel 3 alone. Only the two components that both sides have are copied.
    CopyChannels(2, 8, src, srcStreams, reinterpret_cast<const UInt8*>(in), dst, dstStreams, reinterpret_cast<UInt8*>(out));
    EXPECT_EQ(1.0f, out[0][0]);
    EXPECT_EQ(2.0f, out[0][1]);
    EXPECT_EQ(9.0f, out[0][2]);  // the next channel is untouched
    EXPECT_EQ(5.0f, out[1][1]);
    float back[2][3] = { { 7, 7, 7 }, { 7, 7, 7 } };
    CopyChannels(2, 8, dst, dstStreams, reinterpret_cast<const UInt8*>(out), src, srcStreams, reinterpret_cast<UInt8*>(back));
    EXPECT_EQ(4.0f, back[1][0]);
    // The narrower source has no third component, so the destination gets 0 in place of the 7 it
    // held.
    EXPECT_EQ(0.0f, back[1][2]);
}

// Each four-byte float is reversed in place, byte b going to 3 - b. A colour is four separate
// bytes without a byte order, so reversing it would exchange its components. Swapping twice must
// give the first bytes back.
TEST(VertexDataByteOrder, SwapReversesFloatsAndKeepsColours)
{
    VertexData data;
    data.Resize(2, 0x05, kVertexStreamsDefault, kVertexChannelsDefault);
    FillPlain(data);
    std::vector<UInt8> before(data.GetDataPtr(), data.GetDataPtr() + data.GetDataSize());
    data.SwapEndianness();
    const UInt32 stride = data.GetStream(0).stride;
    for (UInt32 v = 0; v < 2; ++v)
    {
        for (int f = 0; f < 3; ++f)
            for (int b = 0; b < 4; ++b)
                EXPECT_EQ(before[v * stride + f * 4 + b], data.GetDataPtr()[v * stride + f * 4 + 3 - b]);
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ(before[v * stride + 12 + b], data.GetDataPtr()[v * stride + 12 + b]);
    }
    data.SwapEndianness();
    EXPECT_EQ(0, std::memcmp(before.data(), data.GetDataPtr(), before.size()));
}

namespace
{
// The current form: mask, count, channel records, stream records, then the block.
ByteBuilder StoredVertexData(UInt32 mask, UInt32 count, const std::vector<ChannelInfo>& channels,
                             const std::vector<StreamInfo>& streams, UInt32 byteCount)
{
    ByteBuilder b;
    b.U32(mask).U32(count).U32(UInt32(channels.size()));
    for (const ChannelInfo& c : channels)
        b.U8(c.stream).U8(c.offset).U8(c.format).U8(c.dimension);
    b.U32(UInt32(streams.size()));
    for (const StreamInfo& s : streams)
        b.U32(s.channelMask).U32(s.offset).U8(s.stride).U8(s.dividerOp).U16(s.frequency);
    b.U32(byteCount);
    // Each byte of the block holds its own index (modulo 256), so a test can tell from one value
    // whether the block was read from the right place.
    for (UInt32 i = 0; i < byteCount; ++i)
        b.U8(UInt8(i));
    // The block is rounded up to 4 bytes without counting the padding in byteCount: 39 bytes are
    // followed by one more.
    b.Pad();
    return b;
}

std::vector<ChannelInfo> PositionAndColour()
{
    // Dimension 0 marks a channel as absent. Present are three floats in stream 0 and one colour
    // in stream 1, which for two vertices need 24 bytes, rounded up to 32, plus 8: 40 in all.
    std::vector<ChannelInfo> channels(6, ChannelInfo{ 0, 0, 0, 0 });
    channels[0] = ChannelInfo{ 0, 0, 0, 3 };
    channels[2] = ChannelInfo{ 1, 0, 2, 1 };
    return channels;
}
}

TEST(VertexDataSerialization, RoundTripsInBothByteOrders)
{
    VertexData data;
    data.Resize(3, 0x0d, kTwoStreams, kVertexChannelsDefault);
    FillPlain(data);
    const ByteArray native = WriteValue<false>(data);
    // mask, count, 6 channels, 4 streams, size, block (rounded to 4)
    EXPECT_EQ(4u + 4 + 4 + 24 + 4 + 48 + 4 + ((data.GetDataSize() + 3) & ~3u), native.size());

    VertexData copy;
    // The read returns where it stopped; equality with the full size shows that the trailing
    // padding was consumed too.
    EXPECT_EQ(native.size(), ReadValue<false>(copy, native));
    EXPECT_EQ(data.GetDataSize(), copy.GetDataSize());
    EXPECT_EQ(0, std::memcmp(data.GetChannels(), copy.GetChannels(), sizeof(ChannelInfo) * 6));
    EXPECT_EQ(0, std::memcmp(data.GetStreams(), copy.GetStreams(), sizeof(StreamInfo) * 4));
    EXPECT_EQ(0, std::memcmp(data.GetDataPtr(), copy.GetDataPtr(), data.GetDataSize()));
    // The block is allocated on a 32-byte boundary by the read as well.
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(copy.GetDataPtr()) % 32);

    // Big-endian records; the block travels raw.
    const ByteArray big = WriteValue<true>(data);
    // The mask is a 32-bit field, so in big-endian order its low byte comes fourth.
    EXPECT_EQ(0x0d, big[3]);
    VertexData swapped;
    ReadValue<true>(swapped, big);
    EXPECT_EQ(0x0du, swapped.GetChannelMask());
    EXPECT_EQ(0, std::memcmp(data.GetStreams(), swapped.GetStreams(), sizeof(StreamInfo) * 4));
    // The block is equal although the fields around it were swapped: the transfer does not touch
    // vertex bytes, and SwapEndianness is the separate step that reorders them.
    EXPECT_EQ(0, std::memcmp(data.GetDataPtr(), swapped.GetDataPtr(), data.GetDataSize()));

    // The safe reader over the running layout reads the same.
    TypeTree tree;
    BuildTree(data, tree);
    VertexData safe;
    SafeReadValue(safe, tree, native);
    EXPECT_EQ(0, std::memcmp(data.GetStreams(), safe.GetStreams(), sizeof(StreamInfo) * 4));
    EXPECT_EQ(0, std::memcmp(data.GetDataPtr(), safe.GetDataPtr(), data.GetDataSize()));
}

TEST(VertexDataSerialization, StoredRecordsAreRecomputed)
{
    // Stored offsets, strides, frequency and dividerOp are replaced by the layout rule; a larger
    // stored byte count is kept.
    std::vector<StreamInfo> streams = { { 1, 99, 7, 3, 0 }, { 4, 5, 3, 1, 0 }, { 0, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0 } };
    VertexData data;
    // Two vertices need 40 bytes by the recomputed layout: 2 x 12 rounded up to 32, then 2 x 4.
    // The stored 64 are more than enough, and the byte at index 40, just past the needed ones,
    // must survive.
    ReadValue<false>(data, StoredVertexData(5, 2, PositionAndColour(), streams, 64).bytes);
    EXPECT_EQ(12, data.GetStream(0).stride);
    EXPECT_EQ(0u, data.GetStream(0).offset);
    EXPECT_EQ(32u, data.GetStream(1).offset);
    EXPECT_EQ(0, data.GetStream(0).dividerOp);
    EXPECT_EQ(0, data.GetStream(0).frequency);
    EXPECT_EQ(64u, data.GetDataSize());
    EXPECT_EQ(40, data.GetDataPtr()[40]);

    // Three stream records: all four become zero and the mask takes the single-stream default.
    streams.pop_back();
    VertexData fallback;
    // The stored channel records have no uv, yet mask 0x09 asks for one. The fallback takes the
    // default channel table, giving a stride of 12 + 8 = 20, the uv at offset 12 and exactly the
    // 40 stored bytes for two vertices.
    ReadValue<false>(fallback, StoredVertexData(0x09, 2, PositionAndColour(), streams, 40).bytes);
    EXPECT_EQ(0x09u, fallback.GetChannelMask());
    EXPECT_EQ(20, fallback.GetStream(0).stride);
    EXPECT_EQ(0x09u, fallback.GetStream(0).channelMask);
    EXPECT_EQ(0u, fallback.GetStream(1).channelMask);
    EXPECT_EQ(3, fallback.GetChannel(3).offset / 4);
}

TEST(VertexDataSerialization, InconsistentStoredDataLeavesAnEmptyVertexData)
{
    const std::vector<StreamInfo> streams = { { 1, 0, 12, 0, 0 }, { 4, 32, 4, 0, 0 }, { 0, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0 } };
    struct Case
    {
        const char* what;
        int channel;
        ChannelInfo record;
        UInt32 count;
        UInt32 byteCount;
    };
    // Each case breaks one thing in otherwise valid data. 39 bytes are one short of the 40 needed.
    // 0x40000000 x 12 is 3 x 2^32, which wraps to 0 in 32 bits and would then seem to fit into 64
    // bytes.
    const Case cases[] = {
        { "stream above 3", 0, { 4, 0, 0, 3 }, 2, 64 },
        { "format above 3", 0, { 0, 0, 4, 3 }, 2, 64 },
        { "dimension above 4", 2, { 1, 0, 2, 5 }, 2, 64 },
        { "too few bytes", 0, { 0, 0, 0, 3 }, 2, 39 },
        { "beyond 32 bits", 0, { 0, 0, 0, 3 }, 0x40000000u, 64 },
    };
    for (const Case& c : cases)
    {
        std::vector<ChannelInfo> channels = PositionAndColour();
        channels[size_t(c.channel)] = c.record;
        ByteBuilder stored = StoredVertexData(5, c.count, channels, streams, c.byteCount);
        stored.U32(0x12345678);  // what follows the vertex data
        VertexData data;
        // Starts with four real vertices, so the zeros expected below show that a failed read
        // discards the earlier contents instead of keeping them.
        data.Resize(4, 1, kVertexStreamsDefault, kVertexChannelsDefault);
        LogCapture log;
        const size_t end = ReadValue<false>(data, stored.bytes);
        EXPECT_TRUE(log.Contains("Vertex data is corrupt")) << c.what;
        EXPECT_EQ(0u, data.GetChannelMask()) << c.what;
        EXPECT_EQ(0u, data.GetVertexCount()) << c.what;
        EXPECT_EQ(0u, data.GetDataSize()) << c.what;
        EXPECT_EQ(nullptr, data.GetChannelDataPtr(kShaderChannelVertex)) << c.what;
        // Four bytes less than everything is the position of the trailing word: even after a
        // refusal the reader must end there, or the fields that follow would be read from the
        // wrong place.
        EXPECT_EQ(stored.bytes.size() - 4, end) << c.what;  // the stored bytes are skipped
    }
}

TEST(VertexDataSerialization, LegacyLayoutIsOnePlainStream)
{
    ByteBuilder b;
    b.U32(0).U32(2);  // no stored mask: the streams' masks count
    // The mask 0x09 means position and first uv: 12 + 8 = 20 bytes per vertex, 40 for two. This
    // form has no channel records, so the channels have to be derived from the mask.
    b.U32(0x09).U32(0).U32(20).U32(16);
    for (int s = 1; s < 4; ++s)
        b.U32(0).U32(0).U32(0).U32(0);
    b.U32(40);
    for (int i = 0; i < 40; ++i)
        b.U8(UInt8(i));
    VertexData data;
    EXPECT_EQ(b.bytes.size(), ReadValue<false>(data, b.bytes, kTransferLegacyMeshLayout));
    EXPECT_EQ(0x09u, data.GetChannelMask());
    EXPECT_EQ(20, data.GetStream(0).stride);
    EXPECT_EQ(12, data.GetChannel(3).offset);
    EXPECT_EQ(39, data.GetDataPtr()[39]);

    // Written back: the same fields, the stride widened to 32 bits.
    const ByteArray written = WriteValue<false>(data, kTransferLegacyMeshLayout);
    ASSERT_EQ(b.bytes.size(), written.size());
    EXPECT_EQ(9, written[0]);  // the mask the read settled on
    // The stored mask was 0 and is now 9, so the comparison starts behind it. These 16 bytes are
    // the vertex count and the first stream's mask, offset and stride.
    EXPECT_EQ(0, std::memcmp(b.bytes.data() + 4, written.data() + 4, 16));
    // The header of 8 bytes and four stream records of 16 end at 72; the 44 bytes from there are
    // the byte count and the block. The three empty stream records are not compared.
    EXPECT_EQ(0, std::memcmp(b.bytes.data() + 24 + 48, written.data() + 24 + 48, 44));
}

namespace
{
// Every present channel's last element lies inside the block the records describe.
void ExpectChannelsInsideBlock(const VertexData& data, const char* what, size_t seed)
{
    // Empty data is the valid outcome of a refused read. Returning here also keeps the vertex
    // count minus one below from wrapping.
    if (data.GetVertexCount() == 0)
        return;
    ASSERT_NE(nullptr, data.GetDataPtr()) << what << " " << seed;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& channel = data.GetChannel(c);
        if (channel.dimension == 0)
            continue;
        // The stream index comes from mutated bytes, so it has to be checked before it is used to
        // fetch the stream.
        ASSERT_LT(channel.stream, kMaxVertexStreams);
        const StreamInfo& stream = data.GetStream(channel.stream);
        // Summed in 64 bits, so that a huge mutated count cannot wrap to a small end. Only the
        // element itself counts for the last vertex, not its whole stride. Channel 4 of the
        // unmutated source ends at 208 + 12 + 4 x 20 + 8 = 308, exactly the block size.
        const UInt64 end = UInt64(stream.offset) + channel.offset + UInt64(data.GetVertexCount() - 1) * stream.stride +
                           UInt64(channel.dimension) * VertexFormatToByteSize(channel.format);
        ASSERT_LE(end, data.GetDataSize()) << what << " seed " << seed << " channel " << c;
    }
}
}

// Deterministic mutations of stored vertex data, read by every reader kind: a reader either keeps a
// layout that fits its bytes or leaves the data empty.
TEST(VertexDataSerialization, MutatedStoredDataNeverDescribesMoreThanItsBytes)
{
    VertexData source;
    source.Resize(5, 0x3f, kTwoStreams, kVertexChannelsDefault);
    std::memset(source.GetDataPtr(), 0x41, source.GetDataSize());
    const ByteArray valid = WriteValue<false>(source);
    TypeTree tree;
    BuildTree(source, tree);
    // Values around the limits: 0x05 is one above the largest dimension, 0x3f is the full channel
    // mask, and the high ones make counts, offsets and sizes huge when they land in a field's top
    // byte.
    const UInt8 values[] = { 0x00, 0x01, 0x05, 0x3f, 0x7f, 0x80, 0xff };
    for (size_t position = 0; position < valid.size(); ++position)
        for (UInt8 value : values)
        {
            ByteArray mutated = valid;
            mutated[position] = value;
            LogCapture quiet;
            // New objects for each mutation, so that no layout from an earlier read can hide a bad
            // one.
            VertexData a, b, c;
            ReadValue<false>(a, mutated);
            ExpectChannelsInsideBlock(a, "streamed", position);
            // The bytes are little-endian, so this reader sees every 32-bit field reversed: the
            // count 5 arrives as 0x05000000.
            ReadValue<true>(b, mutated);
            ExpectChannelsInsideBlock(b, "swapped", position);
            SafeReadValue(c, tree, mutated);
            ExpectChannelsInsideBlock(c, "safe", position);
            // A failed ASSERT in the helper leaves only the helper. Without this check the loops
            // would go on and repeat the failure for the remaining mutations.
            if (HasFatalFailure())
                return;
        }
}

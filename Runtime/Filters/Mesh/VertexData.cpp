// Sections: layout tables and computation; resize and channel copies; format
// conversion; byte order; the serialized forms.
#include "Runtime/Filters/Mesh/VertexData.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Utilities/LogAssert.h"

// Bit c stands for channel c, so 0x3f covers channels 0 to 5, and the zero masks leave streams 1
// to 3 unused.
const VertexStreamsLayout kVertexStreamsDefault = { { 0x3f, 0, 0, 0 } };
// Entries are in channel order. Legacy data, and current data whose stream masks are all zero, is
// laid out by this table when read, so changing an entry changes how those stored bytes are
// interpreted.
const VertexChannelsLayout kVertexChannelsDefault = { { { kVertexFormatFloat, 3 }, { kVertexFormatFloat, 3 },
                                                        { kVertexFormatColor, 1 }, { kVertexFormatFloat, 2 },
                                                        { kVertexFormatFloat, 2 }, { kVertexFormatFloat, 4 } } };

namespace
{
// Six channels give 0x3f; masks are cut to it so that stray high bits cannot index past the
// channel tables.
const UInt32 kAllChannelsMask = (1u << kShaderChannelCount) - 1;
const int kVertexBlockAlignment = 32;
// These bytes are not counted in m_DataSize, so each allocation has to add them and ComputeLayout
// has to leave room for them.
const UInt32 kVertexBlockPadding = 16;

UInt8* AllocateVertexBlock(UInt32 dataSize)
{
    // The sum is made in size_t, and a data size of 0 still asks for a 16-byte block.
    return static_cast<UInt8*>(VORNA_MALLOC_ALIGNED(kMemVertexData, size_t(dataSize) + kVertexBlockPadding, kVertexBlockAlignment));
}
}

// ---------------------------------------------------------------- layout

VertexData::VertexData() : m_Data(nullptr), m_CurrentChannels(0), m_VertexCount(0), m_DataSize(0)
{
    // A dimension of 0 is what marks a channel as absent, so zeroed records describe a vertex
    // without channels.
    std::memset(m_Channels, 0, sizeof(m_Channels));
    std::memset(m_Streams, 0, sizeof(m_Streams));
}

VertexData::~VertexData()
{
    if (m_Data != nullptr)
        VORNA_FREE(kMemVertexData, m_Data);
}

// Empties the description but leaves m_Data as it is: the caller still has to free or replace the
// block.
void VertexData::Reset()
{
    std::memset(m_Channels, 0, sizeof(m_Channels));
    std::memset(m_Streams, 0, sizeof(m_Streams));
    m_CurrentChannels = 0;
    m_VertexCount = 0;
    m_DataSize = 0;
}

bool VertexData::ComputeLayout(UInt32 channelMask, UInt32 vertexCount, const VertexStreamsLayout& streams,
                               const VertexChannelsLayout& channels)
{
    // Walks the streams in order and packs each one's channels by rising channel number. With
    // position in stream 0 and normal in stream 1, both three floats, 5 vertices give stream 0 the
    // bytes 0 to 59, stream 1 the offset 64, and a data size of 124.
    m_VertexCount = vertexCount;
    m_CurrentChannels = 0;
    UInt64 running = 0;
    bool valid = true;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        StreamInfo& stream = m_Streams[s];
        std::memset(&stream, 0, sizeof(stream));
        const UInt32 mask = channelMask & streams.channelMasks[s] & kAllChannelsMask;
        stream.channelMask = mask;
        // An unused stream keeps its zeroed record, and it neither takes up bytes nor moves the
        // next offset.
        if (mask == 0)
            continue;
        m_CurrentChannels |= mask;
        UInt32 stride = 0;
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            if ((mask & (1u << c)) == 0)
                continue;
            const VertexChannelsLayout::Channel& layout = channels.channels[c];
            // The stride summed so far is the channel's offset within the vertex. SwapEndianness
            // finds channels by repeating this same sum, so the order here and there must agree.
            m_Channels[c] = ChannelInfo{ UInt8(s), UInt8(stride), layout.format, layout.dimension };
            stride += UInt32(layout.dimension) * UInt32(VertexFormatToByteSize(layout.format));
        }
        // Offsets within a vertex and the stride are bytes.
        valid = valid && stride <= 255;
        // The narrowing casts lose bits only when valid is already false, and then Reset wipes the
        // records below.
        stream.stride = UInt8(stride);
        // Rounds up to a multiple of 16: 60 becomes 64, while 64 and 0 stay as they are.
        running = (running + 15) & ~UInt64(15);
        stream.offset = UInt32(running);
        // The product is taken in 64 bits so that a large vertex count shows up in the size check
        // instead of wrapping to a small size.
        running += UInt64(vertexCount) * stride;
    }
    // The stream loop writes only the channels it meets, so records left from an earlier layout
    // are cleared here; otherwise HasChannel would still report them.
    for (int c = 0; c < kShaderChannelCount; ++c)
        if ((m_CurrentChannels & (1u << c)) == 0)
            m_Channels[c] = ChannelInfo{ 0, 0, 0, 0 };
    // The padding is part of the limit, so the whole block's size fits 32 bits, not just the data.
    valid = valid && running + kVertexBlockPadding <= 0xffffffffu;
    m_DataSize = UInt32(running);
    if (!valid)
        Reset();
    return valid;
}

VertexStreamsLayout VertexData::GetStreamsLayout() const
{
    VertexStreamsLayout layout;
    for (int s = 0; s < kMaxVertexStreams; ++s)
        layout.channelMasks[s] = m_Streams[s].channelMask;
    return layout;
}

VertexChannelsLayout VertexData::GetChannelsLayout() const
{
    VertexChannelsLayout layout;
    for (int c = 0; c < kShaderChannelCount; ++c)
        layout.channels[c] = VertexChannelsLayout::Channel{ m_Channels[c].format, m_Channels[c].dimension };
    return layout;
}

bool VertexData::ConformsToStreamsLayout(const VertexStreamsLayout& streams) const
{
    // Tests for a subset, not equality: a stream may hold fewer channels than the table allows.
    // Mask 0x3 conforms to 0x7 but 0x9 does not, and empty data conforms to every table.
    for (int s = 0; s < kMaxVertexStreams; ++s)
        if ((m_Streams[s].channelMask & ~streams.channelMasks[s]) != 0)
            return false;
    return true;
}

bool VertexData::ConformsToChannelsLayout(const VertexChannelsLayout& channels) const
{
    // Absent channels are passed over, so only the format and dimension of channels in use have to
    // match.
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& channel = m_Channels[c];
        if (channel.dimension != 0 &&
            (channel.format != channels.channels[c].format || channel.dimension != channels.channels[c].dimension))
            return false;
    }
    return true;
}

UInt8* VertexData::GetChannelDataPtr(int channel) const
{
    const ChannelInfo& info = m_Channels[channel];
    // After FreeBlock the records still name the channel, so the block pointer needs its own test.
    if (info.dimension == 0 || m_Data == nullptr)
        return nullptr;
    return m_Data + m_Streams[info.stream].offset + info.offset;
}

void VertexData::FreeBlock()
{
    if (m_Data != nullptr)
        VORNA_FREE(kMemVertexData, m_Data);
    // The cleared pointer keeps the destructor and a later ReallocateBlock from freeing the block
    // twice.
    m_Data = nullptr;
}

void VertexData::Swap(VertexData& other)
{
    // The blocks change owner by pointer, together with the records that describe them, so no
    // vertex is copied and each object frees the block it ends up with.
    std::swap(m_Channels, other.m_Channels);
    std::swap(m_Streams, other.m_Streams);
    std::swap(m_Data, other.m_Data);
    std::swap(m_CurrentChannels, other.m_CurrentChannels);
    std::swap(m_VertexCount, other.m_VertexCount);
    std::swap(m_DataSize, other.m_DataSize);
}

// ---------------------------------------------------------------- resize and channel copies

void VertexData::Resize(UInt32 vertexCount, UInt32 channelMask, const VertexStreamsLayout& streams,
                        const VertexChannelsLayout& channels)
{
    // ComputeLayout overwrites the records in place, so the old ones are copied first; without
    // them the old block could no longer be read.
    ChannelInfo oldChannels[kShaderChannelCount];
    StreamInfo oldStreams[kMaxVertexStreams];
    std::memcpy(oldChannels, m_Channels, sizeof(oldChannels));
    std::memcpy(oldStreams, m_Streams, sizeof(oldStreams));
    const UInt32 oldMask = m_CurrentChannels;
    const UInt32 oldCount = m_VertexCount;
    UInt8* oldData = m_Data;

    ComputeLayout(channelMask, vertexCount, streams, channels);

    // With a second stream in use, a new count normally moves that stream's offset, the comparison
    // fails and the values are copied channel by channel. Going from 5 to 20 vertices of 12 bytes
    // in stream 0 moves stream 1 from 64 to 240.
    if (oldData != nullptr && std::memcmp(oldChannels, m_Channels, sizeof(oldChannels)) == 0 &&
        std::memcmp(oldStreams, m_Streams, sizeof(oldStreams)) == 0)
    {
        // Only the count changed, all in stream 0: the layout of the kept vertices is unchanged.
        m_Data = static_cast<UInt8*>(realloc_internal(oldData, size_t(m_DataSize) + kVertexBlockPadding,
                                                      kVertexBlockAlignment, kMemVertexData, 0, __FILE__, __LINE__));
        return;
    }
    m_Data = AllocateVertexBlock(m_DataSize);
    if (oldData != nullptr)
    {
        // Both limits matter: the smaller count keeps the copy inside both blocks, and the common
        // mask leaves out channels that have a valid record on one side only.
        CopyChannels(std::min(oldCount, vertexCount), m_CurrentChannels & oldMask, oldChannels, oldStreams, oldData,
                     m_Channels, m_Streams, m_Data);
        VORNA_FREE(kMemVertexData, oldData);
    }
}

namespace
{
// Source and destination step by their own strides, so interleaved data can be packed, spread or
// moved to another stream. The ranges must not overlap, because memcpy is used.
void CopyComponents(UInt32 vertexCount, const UInt8* src, UInt32 srcStride, UInt8* dst, UInt32 dstStride, UInt32 bytes)
{
    // Fixed sizes let the copies become word moves.
    switch (bytes)
    {
    case 4:
        for (UInt32 v = 0; v < vertexCount; ++v, src += srcStride, dst += dstStride)
            std::memcpy(dst, src, 4);
        break;
    case 8:
        for (UInt32 v = 0; v < vertexCount; ++v, src += srcStride, dst += dstStride)
            std::memcpy(dst, src, 8);
        break;
    case 12:
        for (UInt32 v = 0; v < vertexCount; ++v, src += srcStride, dst += dstStride)
            std::memcpy(dst, src, 12);
        break;
    case 16:
        for (UInt32 v = 0; v < vertexCount; ++v, src += srcStride, dst += dstStride)
            std::memcpy(dst, src, 16);
        break;
    default:
        for (UInt32 v = 0; v < vertexCount; ++v, src += srcStride, dst += dstStride)
            std::memcpy(dst, src, bytes);
        break;
    }
}
}

void CopyChannels(UInt32 vertexCount, UInt32 channelMask, const ChannelInfo* srcChannels, const StreamInfo* srcStreams,
                  const UInt8* srcData, const ChannelInfo* dstChannels, const StreamInfo* dstStreams, UInt8* dstData)
{
    channelMask &= kAllChannelsMask;
    // The shift ends the loop after the highest requested channel, and an empty mask copies
    // nothing.
    for (int c = 0; channelMask >> c; ++c)
    {
        if ((channelMask & (1u << c)) == 0)
            continue;
        const ChannelInfo& src = srcChannels[c];
        const ChannelInfo& dst = dstChannels[c];
        // The stream is looked up separately on each side, since a channel may sit in different
        // streams in the two layouts.
        const StreamInfo& srcStream = srcStreams[src.stream];
        const StreamInfo& dstStream = dstStreams[dst.stream];
        const UInt8* srcPtr = srcData + srcStream.offset + src.offset;
        UInt8* dstPtr = dstData + dstStream.offset + dst.offset;
        if (src.format == dst.format)
        {
            // Stored data may pair a format with another dimension: copy what both hold, zero the rest.
            const UInt32 componentBytes = UInt32(VertexFormatToByteSize(dst.format));
            // From three floats to four, 12 bytes are copied and 4 zeroed per vertex; from three
            // to two, 8 are copied and nothing is zeroed.
            const UInt32 common = componentBytes * std::min(src.dimension, dst.dimension);
            const UInt32 clear = componentBytes * dst.dimension - common;
            if (clear == 0)
                CopyComponents(vertexCount, srcPtr, srcStream.stride, dstPtr, dstStream.stride, common);
            else
            {
                UInt8* d = dstPtr;
                const UInt8* s = srcPtr;
                for (UInt32 v = 0; v < vertexCount; ++v, s += srcStream.stride, d += dstStream.stride)
                {
                    std::memcpy(d, s, common);
                    std::memset(d + common, 0, clear);
                }
            }
        }
        else
            ConvertVertexChannel(vertexCount, src.format, srcPtr, srcStream.stride, src.dimension, dstPtr, dstStream.stride,
                                 dst.format, dst.dimension);
    }
}

// ---------------------------------------------------------------- format conversion

float HalfToFloat(UInt16 half)
{
    // Moves the sign from bit 15 to bit 31; the exponent and mantissa are widened separately
    // below.
    const UInt32 sign = UInt32(half & 0x8000u) << 16;
    UInt32 exponent = (half >> 10) & 0x1fu;
    UInt32 mantissa = half & 0x3ffu;
    UInt32 bits;
    // An all-ones exponent is infinity or NaN and stays so; the mantissa is carried over, so a NaN
    // does not become infinity.
    if (exponent == 0x1f)
        bits = sign | 0x7f800000u | (mantissa << 13);
    else if (exponent != 0)
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
    else if (mantissa == 0)
        bits = sign;
    else
    {
        // Subnormal: shift the leading one into the implicit bit, lowering the exponent per step.
        exponent = 113;
        // Ends because the mantissa is not zero here. The smallest half, 0x0001, takes ten shifts,
        // which brings the exponent from 113 to 103 and gives 2^-24. For normal values the bias
        // change is 112: 0x3c00 has exponent 15, which becomes 127, the value 1.0.
        while ((mantissa & 0x400u) == 0)
        {
            mantissa <<= 1;
            --exponent;
        }
        bits = sign | (exponent << 23) | ((mantissa & 0x3ffu) << 13);
    }
    float result;
    // Copying the bytes reinterprets the bits without breaking the aliasing rules.
    std::memcpy(&result, &bits, sizeof(result));
    return result;
}

void ConvertVertexChannel(UInt32 vertexCount, UInt8 srcFormat, const UInt8* src, UInt8 srcStride, UInt8 srcDimension,
                          UInt8* dst, UInt8 dstStride, UInt8 dstFormat, UInt8 dstDimension)
{
    const bool fromHalf = srcFormat == kVertexFormatHalf && dstFormat == kVertexFormatFloat;
    const bool fromByte = srcFormat == kVertexFormatByte && dstFormat == kVertexFormatFloat;
    // An unsupported pair is logged and the destination is left untouched, not zeroed.
    if (!fromHalf && !fromByte)
    {
        ErrorString("Unsupported conversion of vertex formats");
        return;
    }
    const int n = std::min(srcDimension, dstDimension);
    for (UInt32 v = 0; v < vertexCount; ++v, src += srcStride, dst += dstStride)
    {
        // A dimension is a UInt8, so 255 entries hold the largest one that can be passed.
        float values[255];
        for (int i = 0; i < n; ++i)
        {
            if (fromHalf)
            {
                UInt16 h;
                // The stride need not keep the value on an even address, so it is read by bytes.
                std::memcpy(&h, src + 2 * i, 2);
                values[i] = HalfToFloat(h);
            }
            else
                values[i] = float(src[i]) / 255.0f * 2.0f - 1.0f;
        }
        // Components the source lacks become 0.0, not the -1.0 that a zero byte converts to. A
        // byte is mapped from 0..255 to -1..1, so 255 gives 1.0 and 128 about 0.004.
        for (int i = n; i < dstDimension; ++i)
            values[i] = 0.0f;
        std::memcpy(dst, values, sizeof(float) * dstDimension);
    }
}

// ---------------------------------------------------------------- byte order

void VertexData::SwapEndianness()
{
    if (m_Data == nullptr)
        return;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const StreamInfo& stream = m_Streams[s];
        // A zero stride marks an unused stream.
        if (stream.stride == 0)
            continue;
        UInt8* vertex = m_Data + stream.offset;
        for (UInt32 v = 0; v < m_VertexCount; ++v, vertex += stream.stride)
        {
            UInt32 offset = 0;
            for (int c = 0; c < kShaderChannelCount; ++c)
            {
                if ((stream.channelMask & (1u << c)) == 0)
                    continue;
                const ChannelInfo& channel = m_Channels[c];
                const int componentBytes = VertexFormatToByteSize(channel.format);
                // Colours and single-byte components stay as they are, but their size still has to
                // be added to the offset below, or the channels after them would be swapped at the
                // wrong place.
                if (c != kShaderChannelColor && componentBytes > 1)
                    for (int k = 0; k < channel.dimension; ++k)
                        std::reverse(vertex + offset + k * componentBytes, vertex + offset + (k + 1) * componentBytes);
                offset += UInt32(componentBytes) * channel.dimension;
            }
        }
    }
}

// ---------------------------------------------------------------- serialized forms

namespace
{
// The legacy stream record: a 32-bit stride and an alignment that readers ignore.
struct LegacyStreamInfo
{
    UInt32 channelMask = 0;
    UInt32 offset = 0;
    UInt32 stride = 0;
    UInt32 align = 0;

    static const char* GetTypeString() { return "StreamInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The order of these calls is the order of the fields in the binary stream, so it must not
        // change.
        transfer.Transfer(channelMask, "channelMask");
        transfer.Transfer(offset, "offset");
        transfer.Transfer(stride, "stride");
        transfer.Transfer(align, "align");
    }
};
}

template<>
struct SerializeTraits<ChannelInfo>
{
    static const char* GetTypeString() { return "ChannelInfo"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr int MinimumStoredSize() { return 4; }
    template<class TransferFunction>
    static void Transfer(ChannelInfo& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.stream, "stream");
        transfer.Transfer(data.offset, "offset");
        transfer.Transfer(data.format, "format");
        transfer.Transfer(data.dimension, "dimension");
    }
};

template<>
struct SerializeTraits<StreamInfo>
{
    static const char* GetTypeString() { return "StreamInfo"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr int MinimumStoredSize() { return 12; }
    template<class TransferFunction>
    static void Transfer(StreamInfo& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.channelMask, "channelMask");
        transfer.Transfer(data.offset, "offset");
        transfer.Transfer(data.stride, "stride");
        transfer.Transfer(data.dividerOp, "dividerOp");
        transfer.Transfer(data.frequency, "frequency");
    }
};

bool VertexData::CheckStoredLayout(const ChannelInfo* channels, UInt32 mask) const
{
    // Looks only at channels that a stream claims; the records of the others may hold anything. A
    // claimed channel needs one to four components, because a dimension of 0 would make it count
    // as absent. Offsets are not examined, as ComputeLayout works them out again.
    if (channels != nullptr)
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            if ((mask & (1u << c)) == 0)
                continue;
            const ChannelInfo& channel = channels[c];
            if (channel.stream >= kMaxVertexStreams || channel.format >= kVertexFormatCount || channel.dimension > 4 ||
                channel.dimension == 0)
                return false;
        }
    return true;
}

void VertexData::ReallocateBlock(UInt32 byteCount)
{
    // The old contents are dropped, not copied: the caller fills the new block.
    if (m_Data != nullptr)
        VORNA_FREE(kMemVertexData, m_Data);
    m_Data = AllocateVertexBlock(byteCount);
}

template<class TransferFunction>
void VertexData::TransferBlock(TransferFunction& transfer, bool layoutValid)
{
    // Starts as the current size, which a writer stores; for a reader it holds the stored count
    // after the next call.
    unsigned byteCount = m_DataSize;
    transfer.TransferTypeless(&byteCount, "m_DataSize", kMetaHidden);
    // Writing and reference remapping work on the block as it stands, so neither may replace it or
    // judge the layout.
    if (!transfer.IsReading() || transfer.IsRemapPPtrTransfer())
    {
        transfer.TransferTypelessData(byteCount, m_Data);
        return;
    }
    // The records come from the file: they must describe no more bytes than are stored.
    if (!layoutValid || byteCount < m_DataSize)
    {
        ErrorString("Vertex data is corrupt: its channel and stream records do not match the stored bytes.");
        // Reset comes before the new block so that the zero counts and the 16-byte block agree: no
        // channel is left that could point past it.
        Reset();
        ReallocateBlock(0);
        transfer.TransferTypelessData(byteCount, nullptr);
        return;
    }
    // The stored count may be larger than the layout needs. It is kept as the data size, so the
    // surplus bytes are held and written out again.
    m_DataSize = byteCount;
    ReallocateBlock(byteCount);
    transfer.TransferTypelessData(byteCount, m_Data);
}

template<class TransferFunction>
void VertexData::TransferCurrentLayout(TransferFunction& transfer)
{
    transfer.Transfer(m_CurrentChannels, "m_CurrentChannels", kMetaHidden);
    transfer.Transfer(m_VertexCount, "m_VertexCount", kMetaHidden);

    dynamic_array<ChannelInfo> channels(kMemVertexDataTemp);
    dynamic_array<StreamInfo> streams(kMemVertexDataTemp);
    // Writers store the records; the safe reader starts from them so that absent fields keep them.
    if (transfer.IsWriting())
    {
        channels.assign(m_Channels, m_Channels + kShaderChannelCount);
        streams.assign(m_Streams, m_Streams + kMaxVertexStreams);
    }
    transfer.Transfer(channels, "m_Channels", kMetaHidden);
    transfer.Transfer(streams, "m_Streams", kMetaHidden);

    bool layoutValid = true;
    if (transfer.IsReading() && !transfer.IsRemapPPtrTransfer())
    {
        ChannelInfo storedChannels[kShaderChannelCount];
        std::memcpy(storedChannels, m_Channels, sizeof(storedChannels));
        // The channel records are taken over only when their number is exactly right; otherwise
        // the object's present ones stay. Stream records of another number are zeroed instead,
        // which leads to the default tables below.
        if (channels.size() == kShaderChannelCount)
            std::memcpy(storedChannels, channels.data(), sizeof(storedChannels));
        if (streams.size() == kMaxVertexStreams)
            std::memcpy(m_Streams, streams.data(), sizeof(m_Streams));
        else
            std::memset(m_Streams, 0, sizeof(m_Streams));
        std::memcpy(m_Channels, storedChannels, sizeof(m_Channels));

        // The union of the stream masks, not m_CurrentChannels, decides which channels exist;
        // ComputeLayout then sets m_CurrentChannels to match.
        UInt32 mask = 0;
        for (int s = 0; s < kMaxVertexStreams; ++s)
            mask |= m_Streams[s].channelMask;
        if (mask != 0)
        {
            // Taken as copies, because ComputeLayout clears the stream records while it is still
            // reading the masks passed to it.
            const VertexStreamsLayout streamsLayout = GetStreamsLayout();
            const VertexChannelsLayout channelsLayout = GetChannelsLayout();
            // The check has to run first: ComputeLayout looks up the byte size of each format,
            // which must be a known one by then. Stored offsets and strides are not used but
            // computed anew.
            layoutValid = CheckStoredLayout(storedChannels, mask & kAllChannelsMask) &&
                          ComputeLayout(mask, m_VertexCount, streamsLayout, channelsLayout);
        }
        else
            layoutValid = ComputeLayout(m_CurrentChannels, m_VertexCount, kVertexStreamsDefault, kVertexChannelsDefault);
    }
    TransferBlock(transfer, layoutValid);
}

template<class TransferFunction>
void VertexData::TransferLegacyLayout(TransferFunction& transfer)
{
    transfer.Transfer(m_CurrentChannels, "m_CurrentChannels", kMetaHidden);
    transfer.Transfer(m_VertexCount, "m_VertexCount", kMetaHidden);
    LegacyStreamInfo legacy[kMaxVertexStreams];
    static const char* const kNames[kMaxVertexStreams] = { "m_Streams[0]", "m_Streams[1]", "m_Streams[2]", "m_Streams[3]" };
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        // The records are filled from the object first, which gives a writer its values and widens
        // the stride to 32 bits.
        legacy[s].channelMask = m_Streams[s].channelMask;
        legacy[s].offset = m_Streams[s].offset;
        legacy[s].stride = m_Streams[s].stride;
        transfer.Transfer(legacy[s], kNames[s], kMetaHidden);
    }
    bool layoutValid = true;
    if (transfer.IsReading() && !transfer.IsRemapPPtrTransfer())
    {
        // When no channels are named although there are vertices, the mask is put together from
        // the stream records. Their offsets and strides are not used.
        UInt32 mask = m_CurrentChannels;
        if (mask == 0 && m_VertexCount != 0)
            for (int s = 0; s < kMaxVertexStreams; ++s)
                mask |= legacy[s].channelMask;
        // The default tables take every channel, so the layout's mask is the stored one.
        layoutValid = ComputeLayout(mask, m_VertexCount, kVertexStreamsDefault, kVertexChannelsDefault);
    }
    TransferBlock(transfer, layoutValid);
}

template<class TransferFunction>
void VertexData::Transfer(TransferFunction& transfer)
{
    // The flag selects the form for reading and writing alike, so both sides must set it the same
    // way.
    if (transfer.GetFlags() & kTransferLegacyMeshLayout)
        TransferLegacyLayout(transfer);
    else
        TransferCurrentLayout(transfer);
}

// The template bodies are in this source file, so each transfer type used elsewhere needs its
// instantiation here, or linking fails.
template void VertexData::Transfer(StreamedBinaryWrite<true>&);
template void VertexData::Transfer(SafeBinaryRead&);
template void VertexData::Transfer(StreamedBinaryRead<true>&);
template void VertexData::Transfer(ProxyTransfer&);
template void VertexData::Transfer(RemapPPtrTransfer&);
template void VertexData::Transfer(StreamedBinaryRead<false>&);
template void VertexData::Transfer(StreamedBinaryWrite<false>&);

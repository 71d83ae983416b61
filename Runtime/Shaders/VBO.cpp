/*
 * Lays out vertex channels in streams, converts quad indices to triangles and keeps a CPU copy of
 * vertex data for devices that need one. A VertexBufferData description comes in, the free
 * functions turn its strides and vertex count into byte sizes, and BufferedVBO packs the chosen
 * streams into one block with offsets of its own. Stream modes have to be set before
 * BufferVertexData, because they decide which streams are copied. Mapping then lends pointers
 * straight into that block, so a pointer is good until the block is freed or reallocated.
 */
#include "Runtime/Shaders/VBO.h"
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
const int kDefaultChannelDimension[kShaderChannelCount] = { 3, 3, 1, 2, 2, 4 };
const int kVertexFormatByteSize[kVertexFormatCount] = { 4, 2, 4, 1 };
}

int GetDefaultChannelByteSize(int channel)
{
    return GetDefaultChannelDimension(channel) * VertexFormatToByteSize(GetDefaultChannelFormat(channel));
}

VertexFormat GetDefaultChannelFormat(int channel)
{
    return channel == kShaderChannelColor ? kVertexFormatColor : kVertexFormatFloat;
}

int GetDefaultChannelDimension(int channel)
{
    return channel >= 0 && channel < kShaderChannelCount ? kDefaultChannelDimension[channel] : 0;
}

int VertexFormatToByteSize(int format)
{
    return format >= 0 && format < kVertexFormatCount ? kVertexFormatByteSize[format] : 0;
}

UInt32 CalcDefaultChannelLayout(UInt32 channelMask, ChannelInfo outChannels[kShaderChannelCount])
{
    UInt32 stride = 0;
    // Offsets accumulate in channel id order. Mask 13 (vertex, colour, first texture coordinate)
    // gives offsets 0, 12 and 16 and stride 24; all six channels give 60, which fits the 8-bit
    // offset.
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (channelMask & (1u << c))
        {
            outChannels[c] = ChannelInfo{ 0, UInt8(stride), UInt8(GetDefaultChannelFormat(c)),
                                          UInt8(GetDefaultChannelDimension(c)) };
            stride += UInt32(GetDefaultChannelByteSize(c));
        }
        else
            outChannels[c] = ChannelInfo{ 0, 0, 0, 0 };
    }
    return stride;
}

UInt32 CalcStreamSize(const StreamInfo& stream, UInt32 vertexCount) { return UInt32(stream.stride) * vertexCount; }

UInt32 GetStreamByteSize(const VertexBufferData& desc, unsigned stream)
{
    return CalcStreamSize(desc.streams[stream], desc.vertexCount);
}

void CopyStreamBytes(const VertexBufferData& desc, UInt8* destination, unsigned stream)
{
    if (desc.buffer == nullptr)
        return;
    const UInt32 bytes = GetStreamByteSize(desc, stream);
    // The description comes from mesh data: copy only what lies inside the given bytes.
    if (UInt64(desc.streams[stream].offset) + bytes <= desc.bufferSize)
        std::memcpy(destination, desc.buffer + desc.streams[stream].offset, bytes);
}

UInt32 VBO::TakeStreamLayout(const VertexBufferData& buffer, unsigned s, UInt32 oldVertexCount, UInt32& oldSize)
{
    // The old size has to be read before the new layout overwrites the stream record below.
    oldSize = CalcStreamSize(m_Streams[s], oldVertexCount);
    const UInt32 newSize = GetStreamByteSize(buffer, s);
    m_Streams[s] = buffer.streams[s];
    return newSize;
}

bool IsIndexRangeInside(UInt32 firstIndexByte, UInt32 indexCount, UInt32 indexBytes)
{
    // The test counts whole indices and subtracts after the first comparison, so a huge count
    // cannot wrap around. With 12 bytes and first byte 6, three indices fit (3 <= 6 - 3) and four
    // do not.
    const UInt32 firstIndex = firstIndexByte / 2, indices = indexBytes / 2;
    return (firstIndexByte & 1) == 0 && firstIndex <= indices && indexCount <= indices - firstIndex;
}

UInt32 ConvertQuadIndicesToTriangles(UInt16* destination, UInt32 destinationBytes, const UInt16* source, UInt32 quadCount)
{
    // Six 16-bit indices take 12 bytes, so 30 bytes hold two quads and the last 6 bytes stay
    // untouched. The arrays must not overlap: output grows faster than input and would overwrite
    // indices not yet read.
    const UInt32 groups = destinationBytes / 12 < quadCount ? destinationBytes / 12 : quadCount;
    for (UInt32 q = 0; q < groups; ++q, source += 4, destination += 6)
    {
        destination[0] = source[0];
        destination[1] = source[1];
        destination[2] = source[2];
        destination[3] = source[0];
        destination[4] = source[2];
        destination[5] = source[3];
    }
    return groups;
}

void FillQuadListIndices(UInt16* destination, UInt32 quadCount)
{
    for (UInt32 q = 0; q < quadCount; ++q, destination += 6)
    {
        // Indices are 16 bits wide, so the last quad that can be addressed is 16383, with vertices
        // 65532 to 65535. A larger quadCount would wrap to the first vertices.
        const UInt16 v = UInt16(q * 4);
        destination[0] = UInt16(v + 1);
        destination[1] = UInt16(v + 2);
        destination[2] = v;
        destination[3] = UInt16(v + 2);
        destination[4] = UInt16(v + 3);
        destination[5] = v;
    }
}

VBO::VBO() : m_HideFromStats(false), m_IndicesDynamic(false), m_ListPrev(nullptr), m_ListNext(nullptr), m_ListOwner(nullptr)
{
    std::memset(m_Streams, 0, sizeof(m_Streams));
    std::memset(m_StreamMode, 0, sizeof(m_StreamMode));
    std::memset(m_StreamMapped, 0, sizeof(m_StreamMapped));
}

VBO::~VBO()
{
    // The owner is null for a buffer that is in no device list.
    if (m_ListOwner)
        m_ListOwner->UnregisterVBO(this);
}

bool VBO::HasStreamWithMode(VertexStreamMode mode) const
{
    // A mode can be set on a stream that holds no channels, so the mode alone does not count.
    for (int s = 0; s < kMaxVertexStreams; ++s)
        if (m_StreamMode[s] == mode && m_Streams[s].channelMask != 0)
            return true;
    return false;
}

void VBO::LendMappedStream(unsigned stream, UInt8* bytes, UInt32 vertexCount, VertexStreamData& outData)
{
    m_StreamMapped[stream] = 1;
    outData.buffer = bytes;
    outData.channelMask = m_Streams[stream].channelMask;
    outData.stride = m_Streams[stream].stride;
    outData.vertexCount = vertexCount;
}

BufferedVBO::BufferedVBO() : m_Data(nullptr), m_DataSize(0), m_VertexCount(0), m_AllocatedSize(0)
{
    std::memset(m_Channels, 0, sizeof(m_Channels));
    std::memset(m_CopyStreams, 0, sizeof(m_CopyStreams));
}

BufferedVBO::~BufferedVBO() { UnbufferVertexData(); }

// Works in two passes: the first assigns offsets and finds the total size, the second copies once
// the block exists. The source layout goes to m_Streams, the packed layout to m_CopyStreams, and
// their offsets generally differ.
void BufferedVBO::BufferVertexData(const VertexBufferData& desc, const bool copyMode[3])
{
    std::memcpy(m_Channels, desc.channels, sizeof(m_Channels));
    std::memcpy(m_Streams, desc.streams, sizeof(m_Streams));
    UInt32 total = 0;
    bool copied[kMaxVertexStreams];
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        // A mode outside the three is treated as static, which keeps the copyMode index in range.
        const int mode = m_StreamMode[s] < 3 ? m_StreamMode[s] : 0;
        copied[s] = copyMode[mode] && desc.streams[s].channelMask != 0;
        if (copied[s])
        {
            m_CopyStreams[s] = desc.streams[s];
            m_CopyStreams[s].offset = total;
            // Rounds the end up to 16 so that the next stream starts aligned: 10 vertices of 12
            // bytes end at 120, and the next stream begins at 128.
            total = (total + GetStreamByteSize(desc, unsigned(s)) + 15) & ~15u;
        }
        else
            std::memset(&m_CopyStreams[s], 0, sizeof(m_CopyStreams[s]));
    }
    // The extra 16 bytes make the allocation non-zero even when no stream is copied, so
    // m_AllocatedSize 0 can stand for "no block". Old contents need not survive a reallocation,
    // since the chosen streams are copied again below.
    if (total + 16 != m_AllocatedSize)
    {
        UnbufferVertexData();
        m_Data = static_cast<UInt8*>(VORNA_MALLOC_ALIGNED(kMemVertexData, total + 16, 32));
        m_AllocatedSize = total + 16;
    }
    m_DataSize = total;
    m_VertexCount = desc.vertexCount;
    for (int s = 0; s < kMaxVertexStreams; ++s)
        if (copied[s])
            CopyStreamBytes(desc, m_Data + m_CopyStreams[s].offset, unsigned(s));
}

void BufferedVBO::GetChannelDataAndStrides(void* outData[kShaderChannelCount], UInt32 outStrides[kShaderChannelCount]) const
{
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& channel = m_Channels[c];
        // Before the first buffering the zeroed channel records have dimension 0 and end up here
        // too.
        if (channel.dimension == 0 || m_Data == nullptr || channel.stream >= kMaxVertexStreams)
        {
            outData[c] = nullptr;
            outStrides[c] = 0;
            continue;
        }
        const StreamInfo& stream = m_CopyStreams[channel.stream];
        outData[c] = m_Data + stream.offset + channel.offset;
        outStrides[c] = stream.stride;
    }
}

void BufferedVBO::GetChannelOffsetsAndStrides(UInt32 outOffsets[kShaderChannelCount], UInt32 outStrides[kShaderChannelCount]) const
{
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& channel = m_Channels[c];
        // An out-of-range stream number falls back to stream 0 to keep the array read in bounds.
        const StreamInfo& stream = m_CopyStreams[channel.stream < kMaxVertexStreams ? channel.stream : 0];
        outOffsets[c] = channel.offset + stream.offset;
        outStrides[c] = stream.stride;
    }
}

void BufferedVBO::BufferAllVertexData(const VertexBufferData& buffer)
{
    const bool all[3] = { true, true, true };
    BufferVertexData(buffer, all);
}

void BufferedVBO::UnbufferVertexData()
{
    // Can be called repeatedly: the size is cleared with the pointer, so a second call frees
    // nothing.
    if (m_AllocatedSize != 0)
        VORNA_FREE(kMemVertexData, m_Data);
    m_Data = nullptr;
    m_AllocatedSize = 0;
}

bool BufferedVBO::MapVertexStream(VertexStreamData& out, unsigned stream)
{
    // Static streams cannot be mapped, even if they were copied. The caller writes directly into
    // the CPU copy, described by its packed layout and not by m_Streams.
    if (stream >= kMaxVertexStreams || m_StreamMode[stream] == kStreamModeStatic || m_Data == nullptr)
        return false;
    out.buffer = m_Data + m_CopyStreams[stream].offset;
    out.channelMask = m_CopyStreams[stream].channelMask;
    out.stride = m_CopyStreams[stream].stride;
    out.vertexCount = m_VertexCount;
    m_StreamMapped[stream] = 1;
    return true;
}

void BufferedVBO::UnmapVertexStream(unsigned stream)
{
    // The writes are already in the copy, so unmapping just clears the flag.
    if (stream < kMaxVertexStreams)
        m_StreamMapped[stream] = 0;
}

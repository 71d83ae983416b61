#pragma once
// VertexData: every per-vertex value of a mesh in one block. Up to six channels
// (position, normal, colour, two texture-coordinate sets, tangent) live in up
// to four interleaved streams; the first used stream starts at 0, every later
// one at the next multiple of 16 after the previous one ends. The block is
// m_DataSize + 16 bytes, 32-byte aligned (kMemVertexData). Main thread.
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Shaders/VBO.h"

// One channel mask per stream.
struct VertexStreamsLayout
{
    UInt32 channelMasks[kMaxVertexStreams];
};

// {format, dimension} of each channel.
struct VertexChannelsLayout
{
    struct Channel
    {
        UInt8 format;
        UInt8 dimension;
    };
    Channel channels[kShaderChannelCount];
};

// Every channel in stream 0, and the plain float table.
extern const VertexStreamsLayout kVertexStreamsDefault;
extern const VertexChannelsLayout kVertexChannelsDefault;

class VertexData
{
public:
    VertexData();
    ~VertexData();
    VertexData(const VertexData&) = delete;
    VertexData& operator=(const VertexData&) = delete;

    // Records, counts and data size from the tables; leaves the block alone. False (and an empty
    // layout) when a stride would exceed 255 bytes or the data 32 bits.
    bool ComputeLayout(UInt32 channelMask, UInt32 vertexCount, const VertexStreamsLayout& streams,
                       const VertexChannelsLayout& channels);
    // Lays the data out anew and keeps the values of the channels present before and after for the
    // first min(old, new) vertices; new channels and vertices are left uninitialised.
    void Resize(UInt32 vertexCount, UInt32 channelMask, const VertexStreamsLayout& streams,
                const VertexChannelsLayout& channels);

    VertexStreamsLayout GetStreamsLayout() const;
    VertexChannelsLayout GetChannelsLayout() const;
    bool ConformsToStreamsLayout(const VertexStreamsLayout& streams) const;
    bool ConformsToChannelsLayout(const VertexChannelsLayout& channels) const;

    void Swap(VertexData& other);
    // Frees the block; the records, counts and data size stay (the data pointer is then null).
    void FreeBlock();
    // Reverses the bytes of every multi-byte component except colours, in place.
    void SwapEndianness();

    // The serialized "VertexData": the current layout, or the legacy one under kTransferLegacyMeshLayout.
    // Stored records that cannot describe the stored bytes leave an empty VertexData (logged).
    static const char* GetTypeString() { return "VertexData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    UInt32 GetChannelMask() const { return m_CurrentChannels; }
    UInt32 GetVertexCount() const { return m_VertexCount; }
    UInt32 GetDataSize() const { return m_DataSize; }
    UInt8* GetDataPtr() { return m_Data; }
    const UInt8* GetDataPtr() const { return m_Data; }
    bool HasChannel(int channel) const { return m_Channels[channel].dimension != 0; }
    const ChannelInfo& GetChannel(int channel) const { return m_Channels[channel]; }
    const ChannelInfo* GetChannels() const { return m_Channels; }
    const StreamInfo& GetStream(int stream) const { return m_Streams[stream]; }
    const StreamInfo* GetStreams() const { return m_Streams; }
    // Start of channel c's first element and its stream's stride (null when absent).
    UInt8* GetChannelDataPtr(int channel) const;
    UInt32 GetChannelStride(int channel) const { return m_Streams[m_Channels[channel].stream].stride; }

private:
    template<class TransferFunction>
    void TransferCurrentLayout(TransferFunction& transfer);
    template<class TransferFunction>
    void TransferLegacyLayout(TransferFunction& transfer);
    // The byte count and the block; a reader refuses (empty VertexData, logged) an invalid layout
    // or fewer stored bytes than the layout needs.
    template<class TransferFunction>
    void TransferBlock(TransferFunction& transfer, bool layoutValid);
    // Whether the stored records of the channels in mask stay within the formats, dimensions and streams.
    bool CheckStoredLayout(const ChannelInfo* channels, UInt32 mask) const;
    // Replaces the block by a new one of byteCount + 16 bytes.
    void ReallocateBlock(UInt32 byteCount);
    void Reset();

    ChannelInfo m_Channels[kShaderChannelCount];
    StreamInfo m_Streams[kMaxVertexStreams];
    UInt8* m_Data;
    UInt32 m_CurrentChannels;
    UInt32 m_VertexCount;
    UInt32 m_DataSize;
};

// Copies the channels of the mask for vertexCount vertices from one layout and block to another,
// converting formats that differ.
void CopyChannels(UInt32 vertexCount, UInt32 channelMask, const ChannelInfo* srcChannels, const StreamInfo* srcStreams,
                  const UInt8* srcData, const ChannelInfo* dstChannels, const StreamInfo* dstStreams, UInt8* dstData);
// Converts one channel: half or byte to float (other pairs log "Unsupported conversion of vertex formats").
void ConvertVertexChannel(UInt32 vertexCount, UInt8 srcFormat, const UInt8* src, UInt8 srcStride, UInt8 srcDimension,
                          UInt8* dst, UInt8 dstStride, UInt8 dstFormat, UInt8 dstDimension);
// IEEE 754 binary16 to binary32, exact.
float HalfToFloat(UInt16 half);

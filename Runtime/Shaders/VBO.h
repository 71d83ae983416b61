#pragma once
// Vertex buffer objects made by the graphics device: the layout records in which
// geometry is handed over, the abstract VBO with its bookkeeping, and
// BufferedVBO, which keeps a CPU copy of the vertex streams.
// Also the channel and component-format vocabulary shared by devices and meshes.
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;
class ShaderChannelBindings;

// The six vertex channels; channel c is bit 1 << c of a channel mask.
enum VertexChannelId
{
    kShaderChannelVertex = 0,
    kShaderChannelNormal,
    kShaderChannelColor,
    kShaderChannelTexCoord0,
    kShaderChannelTexCoord1,
    kShaderChannelTangent,
    kShaderChannelCount
};
enum { kMaxVertexStreams = 4 };

// Component formats of a channel; a packed colour is one 4-byte component.
enum VertexFormat { kVertexFormatFloat = 0, kVertexFormatHalf, kVertexFormatColor, kVertexFormatByte, kVertexFormatCount };

enum VertexStreamMode { kStreamModeStatic = 0, kStreamModeMappable = 1, kStreamModeDynamic = 2 };

// One vertex channel: stream, byte offset in the stream's vertex, format, dimension (0 = absent).
struct ChannelInfo
{
    UInt8 stream;
    UInt8 offset;
    UInt8 format;
    UInt8 dimension;
};

struct StreamInfo
{
    UInt32 channelMask;
    UInt32 offset;      // of the stream in the vertex bytes
    UInt16 frequency;
    UInt8 stride;
    UInt8 dividerOp;
};

// What UpdateVertexData receives; buffer may be null (sizes only).
struct VertexBufferData
{
    ChannelInfo channels[kShaderChannelCount];
    StreamInfo streams[kMaxVertexStreams];
    const UInt8* buffer;
    UInt32 bufferSize;
    UInt32 vertexCount;
};

// What UpdateIndexData receives: 16-bit indices and the OR of (1 << topology) they are drawn with.
struct IndexBufferData
{
    const UInt16* indices;
    UInt32 count;
    UInt32 hasTopologies;
};

// What MapVertexStream fills.
struct VertexStreamData
{
    UInt8* buffer;
    UInt32 channelMask;
    UInt32 stride;
    UInt32 vertexCount;
};

// Default layout of each channel: 12, 12, 4, 8, 8, 16 bytes; float except the packed colour;
// dimensions 3, 3, 1, 2, 2, 4. channel must be below kShaderChannelCount.
int GetDefaultChannelByteSize(int channel);
VertexFormat GetDefaultChannelFormat(int channel);
int GetDefaultChannelDimension(int channel);
// Bytes of one component: 4, 2, 4, 1 (0 for a format outside the four).
int VertexFormatToByteSize(int format);
// Lays the channels of the mask out in one stream, in id order and default formats
// (the layout of a dynamic-buffer chunk); absent channels get zero records. Returns the stride.
UInt32 CalcDefaultChannelLayout(UInt32 channelMask, ChannelInfo outChannels[kShaderChannelCount]);

UInt32 CalcStreamSize(const StreamInfo& stream, UInt32 vertexCount);
UInt32 GetStreamByteSize(const VertexBufferData& desc, unsigned stream);
// Copies the stream's bytes of desc.buffer to destination; nothing when desc.buffer is null
// or the stream does not lie inside desc.bufferSize.
void CopyStreamBytes(const VertexBufferData& desc, UInt8* destination, unsigned stream);
// Quad (a, b, c, d) -> triangles (a, b, c, a, c, d), for as many groups of 12 bytes as
// destinationBytes holds, at most quadCount. Returns the number of quads written.
UInt32 ConvertQuadIndicesToTriangles(UInt16* destination, UInt32 destinationBytes, const UInt16* source, UInt32 quadCount);
// Whether a draw's range (from a mesh's sub-mesh records) lies in indexBytes bytes of 16-bit
// indices: an odd first byte or a range past the end does not.
bool IsIndexRangeInside(UInt32 firstIndexByte, UInt32 indexCount, UInt32 indexBytes);
// The quads index buffer of dynamic geometry: for quad q with first vertex v = 4q the triangles
// (v+1, v+2, v) and (v+2, v+3, v), which share the diagonal v, v+2; 6 x quadCount indices.
void FillQuadListIndices(UInt16* destination, UInt32 quadCount);

class VBO
{
public:
    VBO();
    // Unlinks the buffer from its device's list.
    virtual ~VBO();

    virtual void UpdateVertexData(const VertexBufferData& buffer) = 0;
    virtual void UpdateIndexData(const IndexBufferData& buffer) = 0;
    virtual void DrawVBO(const ShaderChannelBindings& channels, UInt32 firstIndexByte, UInt32 indexCount,
                         GfxPrimitiveType topology, UInt32 firstVertex, UInt32 vertexCount) = 0;
    virtual void DrawCustomIndexed(const ShaderChannelBindings& channels, const UInt16* indices, UInt32 indexCount,
                                   GfxPrimitiveType topology, UInt32 vertexRangeBegin, UInt32 vertexRangeEnd,
                                   UInt32 drawVertexCount) = 0;
    // Re-creates GPU buffers from the CPU copy after a context loss.
    virtual void Recreate() {}
    virtual bool MapVertexStream(VertexStreamData& outData, unsigned stream) = 0;
    virtual void UnmapVertexStream(unsigned stream) = 0;
    virtual bool IsVertexStreamMapped(unsigned stream) const { return m_StreamMapped[stream] != 0; }
    virtual bool IsVertexBufferLost() const = 0;
    virtual bool IsIndexBufferLost() const { return false; }
    virtual bool IsUsingSourceVertices() const { return false; }
    virtual bool IsUsingSourceIndices() const { return false; }
    virtual void SetReleaseCPUCopy(bool release) {}
    virtual void SetVertexStreamMode(unsigned stream, VertexStreamMode mode) { m_StreamMode[stream] = UInt8(mode); }
    VertexStreamMode GetVertexStreamMode(unsigned stream) const { return VertexStreamMode(m_StreamMode[stream]); }
    virtual void SetIndicesDynamic(bool dynamic) { m_IndicesDynamic = dynamic; }
    virtual int GetRuntimeMemorySize() const = 0;
    virtual void ResetDynamicStreams() {}

    // True when a stream with channels is in this mode.
    bool HasStreamWithMode(VertexStreamMode mode) const;
    bool GetHideFromStats() const { return m_HideFromStats; }
    void SetHideFromStats(bool hide) { m_HideFromStats = hide; }

    VBO(const VBO&) = delete;
    VBO& operator=(const VBO&) = delete;

protected:
    // Marks the stream mapped and describes it in outData, its first vertex at bytes.
    void LendMappedStream(unsigned stream, UInt8* bytes, UInt32 vertexCount, VertexStreamData& outData);
    // The first step of a device's upload of stream s: the stream takes its new layout from buffer;
    // answers its new byte size (0: it holds nothing now) and its size before in oldSize, for
    // oldVertexCount vertices.
    UInt32 TakeStreamLayout(const VertexBufferData& buffer, unsigned s, UInt32 oldVertexCount, UInt32& oldSize);
    // Whether a stream that holds channels has no device buffer (lost, or never made).
    template<class Buffer>
    bool IsAnyStreamWithoutBuffer(Buffer* const (&buffers)[kMaxVertexStreams]) const
    {
        for (int s = 0; s < kMaxVertexStreams; ++s)
            if (m_Streams[s].channelMask != 0 && buffers[s] == nullptr)
                return true;
        return false;
    }

    StreamInfo m_Streams[kMaxVertexStreams];
    UInt8 m_StreamMode[kMaxVertexStreams];
    UInt8 m_StreamMapped[kMaxVertexStreams];
    bool m_HideFromStats;
    bool m_IndicesDynamic;

private:
    friend class GfxDevice;
    // The device's buffer list (maintained by GfxDevice::RegisterVBO / UnregisterVBO).
    VBO* m_ListPrev;
    VBO* m_ListNext;
    GfxDevice* m_ListOwner;
};

// A VBO that keeps a CPU copy of its vertex streams (each stream 16-byte aligned, the copy 32-byte aligned).
class BufferedVBO : public VBO
{
public:
    BufferedVBO();
    ~BufferedVBO() override;

    bool MapVertexStream(VertexStreamData& outData, unsigned stream) override;
    void UnmapVertexStream(unsigned stream) override;
    int GetRuntimeMemorySize() const override { return int(m_AllocatedSize); }

    // Copies the streams whose mode copyMode[mode] allows; reallocates only on a size change.
    void BufferVertexData(const VertexBufferData& buffer, const bool copyMode[3]);
    void BufferAllVertexData(const VertexBufferData& buffer);
    void UnbufferVertexData();
    UInt8* GetStreamData(unsigned stream) const { return m_Data ? m_Data + m_CopyStreams[stream].offset : nullptr; }
    UInt32 GetVertexCount() const { return m_VertexCount; }
    UInt32 GetDataSize() const { return m_DataSize; }
    // Per channel: its bytes in the copy and its stream's stride; absent channels (dimension 0) get null and 0.
    void GetChannelDataAndStrides(void* outData[kShaderChannelCount], UInt32 outStrides[kShaderChannelCount]) const;
    // Per channel: offset in the copy (channel offset + stream offset) and stride, present or not.
    void GetChannelOffsetsAndStrides(UInt32 outOffsets[kShaderChannelCount], UInt32 outStrides[kShaderChannelCount]) const;

protected:
    ChannelInfo m_Channels[kShaderChannelCount];
    StreamInfo m_CopyStreams[kMaxVertexStreams];
    UInt8* m_Data;
    UInt32 m_DataSize;
    UInt32 m_VertexCount;
    UInt32 m_AllocatedSize;
};

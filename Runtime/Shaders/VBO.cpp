#include "Runtime/Shaders/VBO.h"
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"

VBO::VBO() : m_HideFromStats(false), m_IndicesDynamic(false), m_ListPrev(nullptr), m_ListNext(nullptr), m_ListOwner(nullptr)
{
    std::memset(m_Streams, 0, sizeof(m_Streams));
    std::memset(m_StreamMode, 0, sizeof(m_StreamMode));
    std::memset(m_StreamMapped, 0, sizeof(m_StreamMapped));
}

VBO::~VBO()
{
    if (m_ListOwner)
        m_ListOwner->UnregisterVBO(this);
}

bool VBO::HasStreamWithMode(VertexStreamMode mode) const
{
    for (int s = 0; s < kMaxVertexStreams; ++s)
        if (m_StreamMode[s] == mode && m_Streams[s].channelMask != 0)
            return true;
    return false;
}

BufferedVBO::BufferedVBO() : m_Data(nullptr), m_DataSize(0), m_VertexCount(0), m_AllocatedSize(0)
{
    std::memset(m_Channels, 0, sizeof(m_Channels));
    std::memset(m_CopyStreams, 0, sizeof(m_CopyStreams));
}

BufferedVBO::~BufferedVBO() { UnbufferVertexData(); }

void BufferedVBO::BufferVertexData(const VertexBufferData& desc, const bool copyMode[3])
{
    std::memcpy(m_Channels, desc.channels, sizeof(m_Channels));
    std::memcpy(m_Streams, desc.streams, sizeof(m_Streams));
    UInt32 total = 0;
    bool copied[kMaxVertexStreams];
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const int mode = m_StreamMode[s] < 3 ? m_StreamMode[s] : 0;
        copied[s] = copyMode[mode] && desc.streams[s].channelMask != 0;
        if (copied[s])
        {
            m_CopyStreams[s] = desc.streams[s];
            m_CopyStreams[s].offset = total;
            total = (total + UInt32(desc.streams[s].stride) * desc.vertexCount + 15) & ~15u;
        }
        else
            std::memset(&m_CopyStreams[s], 0, sizeof(m_CopyStreams[s]));
    }
    if (total + 16 != m_AllocatedSize)
    {
        UnbufferVertexData();
        m_Data = static_cast<UInt8*>(VORNA_MALLOC_ALIGNED(kMemVertexData, total + 16, 32));
        m_AllocatedSize = total + 16;
    }
    m_DataSize = total;
    m_VertexCount = desc.vertexCount;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        if (!copied[s] || desc.buffer == nullptr)
            continue;
        const UInt32 bytes = UInt32(desc.streams[s].stride) * desc.vertexCount;
        // The description comes from mesh data: copy only what lies inside the given bytes.
        if (UInt64(desc.streams[s].offset) + bytes <= desc.bufferSize)
            std::memcpy(m_Data + m_CopyStreams[s].offset, desc.buffer + desc.streams[s].offset, bytes);
    }
}

void BufferedVBO::BufferAllVertexData(const VertexBufferData& buffer)
{
    const bool all[3] = { true, true, true };
    BufferVertexData(buffer, all);
}

void BufferedVBO::UnbufferVertexData()
{
    if (m_AllocatedSize != 0)
        VORNA_FREE(kMemVertexData, m_Data);
    m_Data = nullptr;
    m_AllocatedSize = 0;
}

bool BufferedVBO::MapVertexStream(VertexStreamData& out, unsigned stream)
{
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
    if (stream < kMaxVertexStreams)
        m_StreamMapped[stream] = 0;
}

/*
 * Forwards buffer work to the real device, either at once or as commands for the worker.
 * ThreadedVBO commands carry the handle cell instead of the real buffer, so they can be queued
 * before the worker has made it. Most calls branch on whether the client is serializing, while
 * lifetime, the lost flag and the memory size branch on whether it is threaded. The dynamic buffer
 * needs a fixed order: GetChunk lends memory, ReleaseChunk sends what was filled, DrawChunk draws
 * it.
 */
#include "Runtime/GfxDevice/threaded/ThreadedVBO.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/threaded/ClientDeviceObjects.h"
#include "Runtime/GfxDevice/threaded/GfxClientDevice.h"
#include "Runtime/GfxDevice/threaded/GfxCommands.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"

// The cell exists before the command is written, so later commands can name the buffer at once. On
// a threaded client m_RealBuffer stays null and the cell is the only way to the buffer.
ThreadedVBO::ThreadedVBO(GfxClientDevice& client)
    : m_Client(client), m_Cell(VORNA_NEW(VBOHandleCell, kMemGfxThread)()), m_RealBuffer(nullptr),
      m_ReleaseCPUCopy(false), m_Lost(false), m_VertexDataSize(0), m_IndexDataSize(0)
{
    if (client.IsThreaded())
    {
        // The worker stores the real buffer in the cell.
        CommandStreamBuffer& stream = client.GetCommandStream();
        WriteGfxCommand(stream, GfxCmdCreateVBO);
        WriteGfxCommandField(stream, m_Cell);
        stream.SubmitWrites();
        return;
    }
    m_RealBuffer = GetRealGfxDevice().CreateVBO();
    m_Cell->Set(m_RealBuffer);
}

ThreadedVBO::~ThreadedVBO()
{
    if (m_Client.IsThreaded())
    {
        // The worker deletes the real buffer and frees the cell.
        CommandStreamBuffer& stream = m_Client.GetCommandStream();
        WriteGfxCommand(stream, GfxCmdDeleteVBO);
        WriteGfxCommandField(stream, m_Cell);
        stream.SubmitWrites();
        return;
    }
    GetRealGfxDevice().DeleteVBO(m_RealBuffer);
    VORNA_DELETE(m_Cell, kMemGfxThread);
}

// Can return null: on a threaded client the cell is filled from the worker, possibly after this
// object is already in use. The direct paths therefore test the result before they call through
// it.
VBO* ThreadedVBO::Real() const { return m_Cell->Get(); }

void ThreadedVBO::UpdateVertexData(const VertexBufferData& buffer)
{
    if (!m_Client.IsSerializing())
    {
        if (VBO* real = Real())
            real->UpdateVertexData(buffer);
    }
    else
    {
        CommandStreamBuffer& stream = m_Client.GetCommandStream();
        WriteGfxCommand(stream, GfxCmdVBOUpdateVertexData);
        WriteGfxCommandField(stream, m_Cell);
        WriteGfxCommandField(stream, buffer);
        // Bytes follow only for a non-null pointer, so a reader of the stream must test the
        // pointer in the struct before it expects a data block.
        if (buffer.buffer != nullptr)
            WriteGfxDataBlock(stream, buffer.buffer, buffer.bufferSize, false);
        stream.SubmitWrites();
    }
    // The loop below runs after the CPU copy was dropped or taken, so m_Streams holds the new
    // layout in both cases, even when the vertex bytes are no longer kept on this side.
    if (m_ReleaseCPUCopy)
        UnbufferVertexData();
    else
        BufferAllVertexData(buffer);
    for (unsigned s = 0; s < kMaxVertexStreams; ++s)
        m_Streams[s] = buffer.streams[s];
    m_VertexDataSize = int(buffer.bufferSize);
    m_Lost = false;
}

void ThreadedVBO::UpdateIndexData(const IndexBufferData& buffer)
{
    if (!m_Client.IsSerializing())
    {
        if (VBO* real = Real())
            real->UpdateIndexData(buffer);
    }
    else
    {
        CommandStreamBuffer& stream = m_Client.GetCommandStream();
        // Without an index pointer the count sent is 0 and the block is empty, so nothing is read
        // through null. 36 indices make a block of 72 bytes, two for each 16-bit index.
        const UInt32 count = buffer.indices != nullptr ? buffer.count : 0;
        WriteGfxCommand(stream, GfxCmdVBOUpdateIndexData);
        WriteGfxCommandField(stream, m_Cell);
        WriteGfxCommandField(stream, count);
        WriteGfxCommandField(stream, buffer.hasTopologies);
        WriteGfxDataBlock(stream, buffer.indices, size_t(count) * 2, false);
        stream.SubmitWrites();
    }
    m_IndexDataSize = int(buffer.count * 2);
    m_Lost = false;
}

void ThreadedVBO::DrawVBO(const ShaderChannelBindings& channels, UInt32 firstIndexByte, UInt32 indexCount,
                          GfxPrimitiveType topology, UInt32 firstVertex, UInt32 vertexCount)
{
    if (!m_Client.IsSerializing())
    {
        if (VBO* real = Real())
            real->DrawVBO(channels, firstIndexByte, indexCount, topology, firstVertex, vertexCount);
        return;
    }
    CommandStreamBuffer& stream = m_Client.GetCommandStream();
    WriteGfxCommand(stream, GfxCmdVBODraw);
    WriteGfxCommandField(stream, GfxCmdDrawVBOBlock{ m_Cell, channels, firstIndexByte, indexCount, SInt32(topology),
                                                     firstVertex, vertexCount });
    stream.SubmitWrites();
}

void ThreadedVBO::DrawCustomIndexed(const ShaderChannelBindings& channels, const UInt16* indices, UInt32 indexCount,
                                    GfxPrimitiveType topology, UInt32 vertexRangeBegin, UInt32 vertexRangeEnd,
                                    UInt32 drawVertexCount)
{
    if (!m_Client.IsSerializing())
    {
        if (VBO* real = Real())
            real->DrawCustomIndexed(channels, indices, indexCount, topology, vertexRangeBegin, vertexRangeEnd,
                                    drawVertexCount);
        return;
    }
    CommandStreamBuffer& stream = m_Client.GetCommandStream();
    WriteGfxCommand(stream, GfxCmdVBODrawCustomIndexed);
    WriteGfxCommandField(stream, GfxCmdDrawCustomIndexedBlock{ m_Cell, channels, indexCount, SInt32(topology),
                                                               vertexRangeBegin, vertexRangeEnd, drawVertexCount });
    stream.WriteStreamingData(indices, size_t(indexCount) * 2, kGfxCommandFieldAlignment, kGfxCommandStreamChunkSize);
    stream.SubmitWrites();
}

void ThreadedVBO::Recreate()
{
    if (!m_Client.IsSerializing())
    {
        if (VBO* real = Real())
            real->Recreate();
        return;
    }
    WriteGfxCommand(m_Client.GetCommandStream(), GfxCmdVBORecreate);
    WriteGfxCommandField(m_Client.GetCommandStream(), m_Cell);
}

bool ThreadedVBO::MapVertexStream(VertexStreamData& outData, unsigned stream)
{
    if (stream >= kMaxVertexStreams)
        return false;
    // While serializing, mapping goes to the CPU copy kept by BufferedVBO, and the changes are
    // sent in UnmapVertexStream. Otherwise the real buffer is mapped, and m_StreamMapped records
    // whether that succeeded.
    if (m_Client.IsSerializing())
        return BufferedVBO::MapVertexStream(outData, stream);
    VBO* real = Real();
    const bool mapped = real != nullptr && real->MapVertexStream(outData, stream);
    m_StreamMapped[stream] = mapped ? 1 : 0;
    return mapped;
}

void ThreadedVBO::UnmapVertexStream(unsigned stream)
{
    if (stream >= kMaxVertexStreams)
        return;
    if (!m_Client.IsSerializing())
    {
        if (VBO* real = Real())
            real->UnmapVertexStream(stream);
        m_StreamMapped[stream] = 0;
        return;
    }
    // The base class ends the mapping before the bytes are fetched for sending. The whole stream
    // is sent, sized from its layout and the vertex count; without stream data the size is 0 and
    // the command goes out with no bytes.
    BufferedVBO::UnmapVertexStream(stream);
    const UInt8* bytes = GetStreamData(stream);
    const UInt32 size = bytes != nullptr ? CalcStreamSize(m_CopyStreams[stream], GetVertexCount()) : 0;
    CommandStreamBuffer& commands = m_Client.GetCommandStream();
    WriteGfxCommand(commands, GfxCmdVBOUnmapVertexStream);
    WriteGfxCommandField(commands, m_Cell);
    WriteGfxCommandField(commands, UInt32(stream));
    WriteGfxCommandField(commands, size);
    commands.WriteStreamingData(bytes, size, kGfxCommandFieldAlignment, kGfxCommandStreamChunkSize);
    commands.SubmitWrites();
}

bool ThreadedVBO::IsVertexBufferLost() const
{
    if (!m_Client.IsThreaded())
    {
        const VBO* real = Real();
        return real != nullptr && real->IsVertexBufferLost();
    }
    // The real buffer is not asked here. The client answers from its own flag, which
    // ResetDynamicStreams raises and a data update lowers.
    return m_Lost;
}

void ThreadedVBO::SetVertexStreamMode(unsigned stream, VertexStreamMode mode)
{
    // An unchanged mode returns before a command is written. The stored mode is also what
    // ResetDynamicStreams searches for dynamic streams.
    if (stream >= kMaxVertexStreams || m_StreamMode[stream] == UInt8(mode))
        return;
    m_StreamMode[stream] = UInt8(mode);
    if (!m_Client.IsSerializing())
    {
        if (VBO* real = Real())
            real->SetVertexStreamMode(stream, mode);
        return;
    }
    CommandStreamBuffer& commands = m_Client.GetCommandStream();
    WriteGfxCommand(commands, GfxCmdVBOSetVertexStreamMode);
    WriteGfxCommandField(commands, m_Cell);
    WriteGfxCommandField(commands, UInt32(stream));
    WriteGfxCommandField(commands, SInt32(mode));
}

void ThreadedVBO::SetIndicesDynamic(bool dynamic)
{
    if (m_IndicesDynamic == dynamic)
        return;
    m_IndicesDynamic = dynamic;
    if (!m_Client.IsSerializing())
    {
        if (VBO* real = Real())
            real->SetIndicesDynamic(dynamic);
        return;
    }
    WriteGfxCommand(m_Client.GetCommandStream(), GfxCmdVBOSetIndicesDynamic);
    WriteGfxCommandField(m_Client.GetCommandStream(), m_Cell);
    WriteGfxCommandBool(m_Client.GetCommandStream(), dynamic);
}

int ThreadedVBO::GetRuntimeMemorySize() const
{
    // The real buffer belongs to the worker: the proxy answers from the sizes it sent, once the
    // buffer exists.
    if (m_Client.IsThreaded())
        return Real() != nullptr ? m_VertexDataSize + m_IndexDataSize : 0;
    const VBO* real = Real();
    return real != nullptr ? real->GetRuntimeMemorySize() : 0;
}

// One dynamic stream is enough to mark the whole buffer lost; with none, the flag keeps its former
// value.
void ThreadedVBO::ResetDynamicStreams()
{
    for (unsigned s = 0; s < kMaxVertexStreams; ++s)
        if (m_StreamMode[s] == kStreamModeDynamic)
            m_Lost = true;
}

// Lends the member arrays as scratch memory. They only grow, and old contents are not cleared. A
// later call may move or reuse the memory, so pointers from an earlier chunk must not be used
// after it.
bool ThreadedDynamicVBO::GetChunk(UInt32 shaderChannelMask, UInt32 maxVertices, UInt32 maxIndices,
                                  DynamicVBORenderMode mode, void** outVB, void** outIB)
{
    m_LendedChunk = true;
    m_LastChunkShaderChannelMask = shaderChannelMask;
    m_LastRenderMode = mode;
    // The stride is the sum of the default sizes of the channels in the mask. Two channels of 12
    // and 8 bytes would give a stride of 20, so 100 vertices would need 2000 bytes.
    UInt32 stride = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        if (shaderChannelMask & (1u << channel))
            stride += UInt32(GetDefaultChannelByteSize(channel));
    m_LastChunkStride = stride;
    m_LastChunkVertices = maxVertices;
    m_LastChunkIndices = maxIndices;
    const size_t vertexBytes = size_t(maxVertices) * stride;
    if (m_VertexBytes.size() < vertexBytes)
        m_VertexBytes.resize(vertexBytes);
    if (m_Indices.size() < maxIndices)
        m_Indices.resize(maxIndices);
    if (outVB)
        *outVB = m_VertexBytes.data();
    if (outIB)
        *outIB = m_Indices.data();
    return true;
}

void ThreadedDynamicVBO::ReleaseChunk(UInt32 actualVertices, UInt32 actualIndices)
{
    m_LendedChunk = false;
    // A chunk lent with room for indices needs both vertices and indices; one lent with maxIndices
    // 0 needs vertices only. So 4 vertices with 0 indices are valid after a request for 0 indices,
    // but not after a request for 6. An invalid chunk sends nothing and makes DrawChunk return
    // early.
    m_ChunkValid = actualVertices != 0 && (m_LastChunkIndices == 0 || actualIndices != 0);
    if (!m_ChunkValid)
        return;
    // Never more than was lent.
    actualVertices = actualVertices < m_LastChunkVertices ? actualVertices : m_LastChunkVertices;
    actualIndices = actualIndices < m_LastChunkIndices ? actualIndices : m_LastChunkIndices;
    CommandStreamBuffer& stream = m_Client.GetCommandStream();
    WriteGfxCommand(stream, GfxCmdDynVBOReleaseChunk);
    WriteGfxCommandField(stream, GfxCmdReleaseChunkBlock{ m_LastChunkShaderChannelMask, m_LastChunkStride,
                                                          actualVertices, actualIndices, SInt32(m_LastRenderMode) });
    stream.WriteStreamingData(m_VertexBytes.data(), size_t(actualVertices) * m_LastChunkStride,
                              kGfxCommandFieldAlignment, kGfxCommandStreamChunkSize);
    // Vertices come first, then indices, with both sizes following from the counts and stride in
    // the block. With actualIndices 0 there is no second piece.
    if (actualIndices > 0)
        stream.WriteStreamingData(m_Indices.data(), size_t(actualIndices) * 2, kGfxCommandFieldAlignment,
                                  kGfxCommandStreamChunkSize);
    stream.SubmitWrites();
}

void ThreadedDynamicVBO::DrawChunk(const ShaderChannelBindings& channels)
{
    // The flag changes only in ReleaseChunk, so several draws can follow one release.
    if (!m_ChunkValid)
        return;
    CommandStreamBuffer& stream = m_Client.GetCommandStream();
    WriteGfxCommand(stream, GfxCmdDynVBODrawChunk);
    WriteGfxCommandField(stream, channels);
    stream.SubmitWrites();
}

/*
 * Logs uploads, stream modes, draws and chunk requests as text lines in call order, and copies the
 * data behind them so that tests can inspect it after the caller's memory is gone. Mapping is
 * counted instead of logged. An upload can also feed the bytes that a later map of stream 0 hands
 * out, so its layout must be stored before mapping. The dynamic buffer lends its own vectors in
 * GetChunk, takes back the used counts in ReleaseChunk, and captures bindings and world matrix in
 * DrawChunk.
 */
#include "Tests/GfxDevice/Support/RecordingVBO.h"
#include <algorithm>
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
// Values are joined as unsigned decimals, so Line("ReleaseChunk", { 4, 6 }) gives "ReleaseChunk(4,
// 6)"; an empty list would give "()".
std::string Line(const char* name, std::initializer_list<UInt32> values)
{
    std::string s(name);
    s += '(';
    bool first = true;
    for (UInt32 v : values)
    {
        if (!first)
            s += ", ";
        s += std::to_string(v);
        first = false;
    }
    return s + ')';
}
}

RecordingVBO::RecordingVBO(UInt32 mappedBytes, bool canMap) : mapped(mappedBytes, 0), mappable(canMap) {}

void RecordingVBO::UpdateVertexData(const VertexBufferData& buffer)
{
    lastVertices = buffer;
    if (buffer.buffer != nullptr)
        vertexBytes.assign(buffer.buffer, buffer.buffer + buffer.bufferSize);
    else
        vertexBytes.clear();
    // Stride 12 with 4 vertices maps 48 bytes; at offset 16 the upload must hold at least 64,
    // otherwise the mapped bytes stay zero. The size_t casts keep the product and sum from
    // wrapping at 32 bits.
    if (mapsUploadedStream)
    {
        const StreamInfo& stream = buffer.streams[0];
        const size_t bytes = size_t(stream.stride) * buffer.vertexCount;
        mapped.assign(bytes, 0);
        if (buffer.buffer != nullptr && size_t(stream.offset) + bytes <= buffer.bufferSize)
            std::copy(buffer.buffer + stream.offset, buffer.buffer + stream.offset + bytes, mapped.begin());
    }
    lastVertices.buffer = nullptr;  // the caller's bytes may go away
    // Reads the parameter because the stored copy's pointer is already null, which would always
    // log 0 as the last value.
    calls.push_back(Line("UpdateVertexData", { buffer.vertexCount, buffer.bufferSize, buffer.buffer != nullptr ? 1u : 0u }));
}

void RecordingVBO::UpdateIndexData(const IndexBufferData& buffer)
{
    // A null index pointer yields an empty copy, while the logged count stays the one passed in.
    indices.assign(buffer.indices, buffer.indices + (buffer.indices != nullptr ? buffer.count : 0));
    calls.push_back(Line("UpdateIndexData", { buffer.count, buffer.hasTopologies }));
}

void RecordingVBO::SetVertexStreamMode(unsigned stream, VertexStreamMode mode)
{
    VBO::SetVertexStreamMode(stream, mode);
    calls.push_back(Line("SetVertexStreamMode", { stream, UInt32(mode) }));
}

void RecordingVBO::SetIndicesDynamic(bool dynamic)
{
    VBO::SetIndicesDynamic(dynamic);
    calls.push_back(Line("SetIndicesDynamic", { dynamic ? 1u : 0u }));
}

void RecordingVBO::DrawVBO(const ShaderChannelBindings&, UInt32 firstIndexByte, UInt32 indexCount,
                           GfxPrimitiveType topology, UInt32 firstVertex, UInt32 vertexCount)
{
    calls.push_back(Line("DrawVBO", { firstIndexByte, indexCount, UInt32(topology), firstVertex, vertexCount }));
}

void RecordingVBO::DrawCustomIndexed(const ShaderChannelBindings&, const UInt16* indices, UInt32 indexCount,
                                     GfxPrimitiveType topology, UInt32 vertexRangeBegin, UInt32 vertexRangeEnd,
                                     UInt32 drawVertexCount)
{
    lastIndices.assign(indices, indices + indexCount);
    calls.push_back(Line("DrawCustomIndexed",
                         { indexCount, UInt32(topology), vertexRangeBegin, vertexRangeEnd, drawVertexCount }));
}

bool RecordingVBO::MapVertexStream(VertexStreamData& outData, unsigned stream)
{
    // A refusal leaves outData and mapCount untouched.
    if (!mappable || stream != 0)
        return false;
    ++mapCount;
    m_StreamMapped[0] = 1;
    // This points into the vector itself, so writes land in mapped, and an upload that reassigns
    // mapped can invalidate the pointer.
    outData.buffer = mapped.data();
    outData.channelMask = mapsUploadedStream ? lastVertices.streams[0].channelMask : 0;
    outData.stride = mapsUploadedStream ? lastVertices.streams[0].stride : 0;
    outData.vertexCount = mapsUploadedStream ? lastVertices.vertexCount : 0;
    return true;
}

void RecordingVBO::UnmapVertexStream(unsigned stream)
{
    ++unmapCount;
    m_StreamMapped[stream] = 0;
}

bool RecordingDynamicVBO::GetChunk(UInt32 shaderChannelMask, UInt32 maxVertices, UInt32 maxIndices,
                                   DynamicVBORenderMode mode, void** outVB, void** outIB)
{
    // Logged before the grant test, so refused requests appear too.
    calls.push_back(Line("GetChunk", { shaderChannelMask, maxVertices, maxIndices, UInt32(mode) }));
    if (!grant)
        return false;
    m_LastChunkShaderChannelMask = shaderChannelMask;
    ChannelInfo layout[kShaderChannelCount];
    m_LastChunkStride = CalcDefaultChannelLayout(shaderChannelMask, layout);
    // Sized for the maximum: 100 vertices at stride 24 give 2400 zeroed bytes. The lent pointers
    // hold until the next granted chunk resizes the vectors.
    vertices.assign(size_t(maxVertices) * m_LastChunkStride, 0);
    indices.assign(maxIndices, 0);
    m_LastRenderMode = mode;
    m_LendedChunk = true;
    *outVB = vertices.data();
    *outIB = indices.data();
    return true;
}

void RecordingDynamicVBO::ReleaseChunk(UInt32 actualVertices, UInt32 actualIndices)
{
    calls.push_back(Line("ReleaseChunk", { actualVertices, actualIndices }));
    // Only the counts record what was used; the vectors keep their full requested size.
    m_LastChunkVertices = actualVertices;
    m_LastChunkIndices = actualIndices;
    m_LendedChunk = false;
}

void RecordingDynamicVBO::DrawChunk(const ShaderChannelBindings& channels)
{
    channelsAtDraw = channels;
    calls.push_back("DrawChunk()");
    // Copies the 16 floats because the device's matrix may change after the draw; without a device
    // the earlier value stays.
    if (m_Device)
        worldAtDraw.assign(m_Device->GetWorldMatrix(), m_Device->GetWorldMatrix() + 16);
}

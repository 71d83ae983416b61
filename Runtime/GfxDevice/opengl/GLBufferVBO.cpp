/*
 * Stores a mesh in one vertex and one index buffer object and draws from them. Updates create the
 * buffers on first use and refill them later; single vertex streams can also be mapped for
 * writing. Both draw calls choose the index source first, then SetupChannels points the inputs at
 * the vertex buffer and DrawPieces issues the draws. All streams share one buffer, so mapping one
 * must not discard the others.
 */
#include "Runtime/GfxDevice/opengl/GLBufferVBO.h"
#include <algorithm>
#include <cstring>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengl/VertexArraysGL.h"

GLBufferVBO::GLBufferVBO() : m_VertexBuffer(0), m_IndexBuffer(0), m_VertexBytes(0), m_IndexBytes(0), m_VertexCount(0)
{
    std::memset(m_Channels, 0, sizeof(m_Channels));
}

GLBufferVBO::~GLBufferVBO()
{
    for (GLuint buffer : {m_VertexBuffer, m_IndexBuffer})
        if (buffer != 0)
        {
            gGL.glDeleteBuffersARB(1, &buffer);
            // OpenGL may hand out a deleted name again; a binding record still holding it would
            // make the new buffer look already bound.
            ForgetBufferGL(buffer);
        }
}

void GLBufferVBO::UpdateVertexData(const VertexBufferData& buffer)
{
    std::memcpy(m_Streams, buffer.streams, sizeof(m_Streams));
    std::memcpy(m_Channels, buffer.channels, sizeof(m_Channels));
    // Must be worked out before the buffer is generated, since a nonzero name here means a
    // repeated upload. Without dynamic or mappable streams, the first upload is static and later
    // ones are dynamic.
    const bool dynamic = HasStreamWithMode(kStreamModeDynamic) ||
                         (!HasStreamWithMode(kStreamModeMappable) && m_VertexBuffer != 0);
    if (m_VertexBuffer == 0)
        gGL.glGenBuffersARB(1, &m_VertexBuffer);
    BindArrayBufferGL(m_VertexBuffer);
    // A null data pointer makes this call only allocate storage, leaving the contents undefined.
    gGL.glBufferDataARB(GL_ARRAY_BUFFER_ARB, GLsizeiptrARB(buffer.bufferSize), buffer.buffer,
                        dynamic ? GL_DYNAMIC_DRAW_ARB : GL_STATIC_DRAW_ARB);
    GfxFrameStatistics& stats = GetRealGfxDevice().GetFrameStats();
    if (stats.active)
    {
        stats.vboUploads += 1;
        stats.vboUploadBytes += int(buffer.bufferSize);
    }
    m_VertexBytes = buffer.bufferSize;
    m_VertexCount = buffer.vertexCount;
}

void GLBufferVBO::UpdateIndexData(const IndexBufferData& buffer)
{
    // Two bytes per index, so 300 indices take 600. With none, an existing buffer object is kept,
    // but the zero size makes DrawVBO refuse every range.
    m_IndexBytes = buffer.indices != nullptr ? buffer.count * 2 : 0;
    if (m_IndexBytes == 0)
        return;
    GLenum usage = GL_DYNAMIC_DRAW_ARB;
    if (m_IndexBuffer == 0)
    {
        gGL.glGenBuffersARB(1, &m_IndexBuffer);
        usage = GL_STATIC_DRAW_ARB;
    }
    BindElementBufferGL(m_IndexBuffer);
    // The indices go straight into the buffer's storage: no mapping that could fail.
    gGL.glBufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, GLsizeiptrARB(m_IndexBytes), buffer.indices, usage);
    GfxFrameStatistics& stats = GetRealGfxDevice().GetFrameStats();
    if (stats.active)
    {
        stats.iboUploads += 1;
        stats.iboUploadBytes += int(m_IndexBytes);
    }
}

bool GLBufferVBO::MapVertexStream(VertexStreamData& outData, unsigned stream)
{
    if (stream >= kMaxVertexStreams || m_VertexBuffer == 0)
        return false;
    const StreamInfo& info = m_Streams[stream];
    BindArrayBufferGL(m_VertexBuffer);
    // Decides below whether the whole buffer may be discarded or only this stream's part.
    bool otherStreamsHaveChannels = false;
    for (unsigned s = 0; s < kMaxVertexStreams; ++s)
        if (s != stream && m_Streams[s].channelMask != 0)
            otherStreamsHaveChannels = true;
    const bool dynamic = m_StreamMode[stream] == kStreamModeDynamic;
    const UInt32 length = UInt32(info.stride) * m_VertexCount;
    UInt8* mapped = nullptr;
    if (gGraphicsCaps.gl.hasMapBufferRange)
    {
        // A dynamic stream keeps its old contents, so a caller may rewrite just some vertices. For
        // other streams the old data is given up, which spares the driver from preserving it.
        GLbitfield access = GL_MAP_WRITE_BIT;
        if (!dynamic)
            access |= otherStreamsHaveChannels ? GL_MAP_INVALIDATE_RANGE_BIT : GL_MAP_INVALIDATE_BUFFER_BIT;
        mapped = static_cast<UInt8*>(gGL.glMapBufferRange(GL_ARRAY_BUFFER_ARB, GLintptr(info.offset),
                                                          GLsizeiptr(length), access));
    }
    else
    {
        // Without range mapping, respecifying the storage with null discards the old data, so the
        // map need not wait for draws still using it. Other streams' data would be lost too, hence
        // the condition.
        if (!dynamic && !otherStreamsHaveChannels)
            gGL.glBufferDataARB(GL_ARRAY_BUFFER_ARB, GLsizeiptrARB(m_VertexBytes), nullptr, GL_DYNAMIC_DRAW_ARB);
        mapped = static_cast<UInt8*>(gGL.glMapBufferARB(GL_ARRAY_BUFFER_ARB, GL_WRITE_ONLY_ARB));
        // This call maps the buffer from its start, while glMapBufferRange already begins at the
        // stream.
        if (mapped != nullptr)
            mapped += info.offset;
    }
    if (mapped == nullptr)
        return false;
    // Set only on success, so UnmapVertexStream ignores a stream whose mapping failed.
    m_StreamMapped[stream] = 1;
    outData.buffer = mapped;
    outData.channelMask = info.channelMask;
    outData.stride = info.stride;
    outData.vertexCount = m_VertexCount;
    GfxFrameStatistics& stats = GetRealGfxDevice().GetFrameStats();
    if (stats.active)
    {
        stats.vboUploads += 1;
        stats.vboUploadBytes += int(length);
    }
    return true;
}

void GLBufferVBO::UnmapVertexStream(unsigned stream)
{
    if (stream >= kMaxVertexStreams || !m_StreamMapped[stream])
        return;
    m_StreamMapped[stream] = 0;
    // Unmapping acts on the bound buffer, and another may have been bound since the mapping.
    BindArrayBufferGL(m_VertexBuffer);
    gGL.glUnmapBufferARB(GL_ARRAY_BUFFER_ARB);
}

void GLBufferVBO::SetupChannels(const ShaderChannelBindings& channels)
{
    BindArrayBufferGL(m_VertexBuffer);
    // With the vertex buffer bound, array pointers are offsets into it, so the base is null.
    SetupBoundChannelsGL(channels, m_Channels, m_Streams, nullptr);
    ApplyVertexArrayStateGL();
    GetRealGfxDevice().BeforeDrawCall(false);
}

void GLBufferVBO::DrawPieces(const UInt8* indices, UInt32 indexCount, GfxPrimitiveType topology, UInt32 vertexCount)
{
    // A piece that continues a strip repeats the indices the strip needs to go on.
    UInt32 overlap = 0;
    if (topology == kPrimitiveTriangleStripDeprecated)
        overlap = 2;
    else if (topology == kPrimitiveLineStrip)
        overlap = 1;
    const GLenum primitive = GetGLPrimitive(topology);
    UInt32 start = 0;
    // A strip of 100000 indices goes out as 0 to 62999, then 62998 to 99999: 62998 and 37000
    // triangles, together the 99998 of the whole strip. The step of 62998 is even, which keeps the
    // winding. Lists need no overlap, because 63000 divides by 2, 3 and 4 and no primitive is cut.
    for (;;)
    {
        const UInt32 count = std::min<UInt32>(indexCount - start, kMaxIndicesPerDraw);
        gGL.glDrawElements(primitive, GLsizei(count), GL_UNSIGNED_SHORT, indices + size_t(start) * 2);
        if (start + count >= indexCount)
            break;
        start += kMaxIndicesPerDraw - overlap;
    }
    // Counted once for the whole draw, not per piece.
    AddDrawStatisticsGL(topology, indexCount, vertexCount);
}

void GLBufferVBO::DrawVBO(const ShaderChannelBindings& channels, UInt32 firstIndexByte, UInt32 indexCount,
                          GfxPrimitiveType topology, UInt32, UInt32 vertexCount)
{
    if (m_IndexBuffer == 0 || m_VertexBuffer == 0 || indexCount == 0)
        return;
    // A range past the uploaded indices would make the driver read outside the buffer.
    if (UInt64(firstIndexByte) + UInt64(indexCount) * 2 > m_IndexBytes)
        return;
    BindElementBufferGL(m_IndexBuffer);
    SetupChannels(channels);
    // With an element buffer bound, glDrawElements takes its pointer argument as a byte offset,
    // hence the cast.
    DrawPieces(reinterpret_cast<const UInt8*>(uintptr_t(firstIndexByte)), indexCount, topology, vertexCount);
}

void GLBufferVBO::DrawCustomIndexed(const ShaderChannelBindings& channels, const UInt16* indices, UInt32 indexCount,
                                    GfxPrimitiveType topology, UInt32, UInt32, UInt32 drawVertexCount)
{
    if (m_VertexBuffer == 0 || indices == nullptr || indexCount == 0)
        return;
    // Unbinding makes OpenGL read the indices from the caller's memory.
    BindElementBufferGL(0);
    SetupChannels(channels);
    DrawPieces(reinterpret_cast<const UInt8*>(indices), indexCount, topology, drawVertexCount);
}

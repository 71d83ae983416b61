/*
 * Keeps vertices and indices in CPU memory and draws them as client arrays. DrawVBO turns a byte
 * range of the stored indices into a pointer and hands over to DrawCustomIndexed, which does the
 * drawing for both entry points.
 */
#include "Runtime/GfxDevice/opengl/GLArrayVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengl/VertexArraysGL.h"

void GLArrayVBO::UpdateVertexData(const VertexBufferData& buffer)
{
    BufferAllVertexData(buffer);
}

void GLArrayVBO::UpdateIndexData(const IndexBufferData& buffer)
{
    // Null indices empty the array, after which DrawVBO draws nothing.
    if (buffer.indices == nullptr)
    {
        m_Indices.clear();
        return;
    }
    m_Indices.assign(buffer.indices, buffer.indices + buffer.count);
}

void GLArrayVBO::DrawVBO(const ShaderChannelBindings& channels, UInt32 firstIndexByte, UInt32 indexCount,
                         GfxPrimitiveType topology, UInt32 firstVertex, UInt32 vertexCount)
{
    // Only whole indices inside the array are drawn.
    if (m_Indices.empty() || (firstIndexByte & 1) != 0 || UInt64(firstIndexByte / 2) + indexCount > m_Indices.size())
        return;
    // The byte offset becomes an element offset: byte 6 starts at index 3. The range end is
    // exclusive.
    DrawCustomIndexed(channels, m_Indices.data() + firstIndexByte / 2, indexCount, topology, firstVertex,
                      firstVertex + vertexCount, vertexCount);
}

void GLArrayVBO::DrawCustomIndexed(const ShaderChannelBindings& channels, const UInt16* indices, UInt32 indexCount,
                                   GfxPrimitiveType topology, UInt32, UInt32, UInt32 drawVertexCount)
{
    if (m_Data == nullptr || indices == nullptr || indexCount == 0)
        return;
    // Vertex and index pointers are both client addresses here, so no buffer object may stay
    // bound.
    UnbindBuffersGL();
    SetupBoundChannelsGL(channels, m_Channels, m_CopyStreams, m_Data);
    ApplyVertexArrayStateGL();
    GetRealGfxDevice().BeforeDrawCall(false);
    gGL.glDrawElements(GetGLPrimitive(topology), GLsizei(indexCount), GL_UNSIGNED_SHORT, indices);
    AddDrawStatisticsGL(topology, indexCount, drawVertexCount);
}

/*
 * Hands out CPU blocks for geometry that is never drawn. GetChunk records the request in the
 * inherited chunk fields and grows the two blocks to fit; ReleaseChunk then judges emptiness by
 * the mode GetChunk stored, so the calls must come in that order.
 */
#include "Runtime/GfxDevice/null/NullDynamicVBO.h"

#include "Runtime/Shaders/VBO.h"

bool NullDynamicVBO::GetChunk(UInt32 shaderChannelMask, UInt32 maxVertices, UInt32 maxIndices,
                              DynamicVBORenderMode mode, void** outVB, void** outIB)
{
    m_LendedChunk = true;
    m_LastChunkShaderChannelMask = shaderChannelMask;
    m_LastRenderMode = mode;
    ChannelInfo channels[kShaderChannelCount];
    const UInt32 stride = CalcDefaultChannelLayout(shaderChannelMask, channels);
    m_LastChunkStride = stride;
    // The block only grows, so smaller chunks reuse it, while growth can move it and end earlier
    // pointers. With a stride of 12, 100 vertices need 1200 bytes and 0 vertices 96.
    const size_t vertexBytes = size_t(maxVertices == 0 ? 8 : maxVertices) * stride;
    if (m_VertexData.size() < vertexBytes)
        m_VertexData.resize(vertexBytes);
    *outVB = m_VertexData.data();
    const bool indexed = mode == kDrawIndexedTriangles || mode == kDrawIndexedTriangleStrip;
    if (maxIndices != 0 && indexed)
    {
        if (m_IndexData.size() < size_t(maxIndices) * 2)
            m_IndexData.resize(size_t(maxIndices) * 2);
        if (outIB)
            *outIB = m_IndexData.data();
    }
    return true;
}

void NullDynamicVBO::ReleaseChunk(UInt32 actualVertices, UInt32 actualIndices)
{
    m_LendedChunk = false;
    m_LastChunkVertices = actualVertices;
    m_LastChunkIndices = actualIndices;
    const bool indexed = m_LastRenderMode == kDrawIndexedTriangles || m_LastRenderMode == kDrawIndexedTriangleStrip;
    // A non-indexed chunk counts as empty by its vertices alone, whatever index count is passed.
    if (actualVertices == 0 || (indexed && actualIndices == 0))
        m_LastChunkShaderChannelMask = 0;
}

#pragma once
// GLBufferVBO: a mesh buffer of the desktop OpenGL device on ARB vertex buffer objects: one
// buffer for all vertex streams, one for the 16-bit indices. Large indexed draws go out in
// pieces of at most 63000 indices; strips continue across the pieces.
#include "Runtime/GfxDevice/opengl/GLFunctions.h"
#include "Runtime/Shaders/VBO.h"

class GLBufferVBO : public VBO
{
public:
    enum { kMaxIndicesPerDraw = 63000 };

    GLBufferVBO();
    ~GLBufferVBO() override;

    void UpdateVertexData(const VertexBufferData& buffer) override;
    void UpdateIndexData(const IndexBufferData& buffer) override;
    void DrawVBO(const ShaderChannelBindings& channels, UInt32 firstIndexByte, UInt32 indexCount,
                 GfxPrimitiveType topology, UInt32 firstVertex, UInt32 vertexCount) override;
    void DrawCustomIndexed(const ShaderChannelBindings& channels, const UInt16* indices, UInt32 indexCount,
                           GfxPrimitiveType topology, UInt32 vertexRangeBegin, UInt32 vertexRangeEnd,
                           UInt32 drawVertexCount) override;
    bool MapVertexStream(VertexStreamData& outData, unsigned stream) override;
    void UnmapVertexStream(unsigned stream) override;
    bool IsVertexBufferLost() const override { return false; }
    int GetRuntimeMemorySize() const override { return int(m_VertexBytes + m_IndexBytes); }

private:
    // Binds the vertex buffer and sets up every bound input whose channel the buffer has.
    void SetupChannels(const ShaderChannelBindings& channels);
    // Pieces of glDrawElements from `indices` (a byte offset into the element buffer, or a pointer).
    void DrawPieces(const UInt8* indices, UInt32 indexCount, GfxPrimitiveType topology, UInt32 vertexCount);

    GLuint m_VertexBuffer;
    GLuint m_IndexBuffer;
    UInt32 m_VertexBytes;
    UInt32 m_IndexBytes;
    UInt32 m_VertexCount;
    ChannelInfo m_Channels[kShaderChannelCount];
};

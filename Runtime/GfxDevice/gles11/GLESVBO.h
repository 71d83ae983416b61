#pragma once
// GLESVBO: a mesh buffer of the OpenGL ES 1.1 device. It keeps the CPU copy of its vertices and,
// unless a stream is dynamic (then it draws from the copy; on Adreno every buffer gets one), a
// buffer object with the whole copy. Indices stay in the caller's memory.
#include "Runtime/GfxDevice/GfxFrameStatistics.h"
#include "Runtime/GfxDevice/gles11/DeviceStateGLES11.h"
#include "Runtime/Shaders/VBO.h"

class GLESVBO : public BufferedVBO
{
public:
    GLESVBO(DeviceStateGLES11& state, GfxFrameStatistics& stats);
    ~GLESVBO() override;

    void UpdateVertexData(const VertexBufferData& buffer) override;
    void UpdateIndexData(const IndexBufferData& buffer) override;
    // Nothing without index data; quads are drawn as triangles.
    void DrawVBO(const ShaderChannelBindings& channels, UInt32 firstIndexByte, UInt32 indexCount,
                 GfxPrimitiveType topology, UInt32 firstVertex, UInt32 vertexCount) override;
    void DrawCustomIndexed(const ShaderChannelBindings& channels, const UInt16* indices, UInt32 indexCount,
                           GfxPrimitiveType topology, UInt32 vertexRangeBegin, UInt32 vertexRangeEnd,
                           UInt32 drawVertexCount) override;
    void Recreate() override;
    void UnmapVertexStream(unsigned stream) override;
    bool IsVertexBufferLost() const override;
    void SetReleaseCPUCopy(bool) override {}
    void ResetDynamicStreams() override {}
    // Deletes the buffer object (the copy stays).
    void DeleteBufferObject();

    GLuint GetBufferObject() const { return m_Buffer; }

private:
    bool DrawsFromCopy() const;
    void Upload();
    void DrawIndexed(const ShaderChannelBindings& channels, const UInt16* indices, UInt32 indexCount,
                     GfxPrimitiveType topology, UInt32 vertexCount);

    DeviceStateGLES11& m_State;
    GfxFrameStatistics& m_Stats;
    const UInt16* m_Indices = nullptr;
    UInt32 m_IndexCount = 0;
    UInt32 m_IndexTopologies = 0;
    GLuint m_Buffer = 0;
};

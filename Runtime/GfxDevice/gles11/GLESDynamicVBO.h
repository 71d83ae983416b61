#pragma once
// GLESDynamicVBO: the OpenGL ES 1.1 device's buffer for per-frame geometry. Chunks live in two
// CPU blocks that only grow (nothing is uploaded to buffer objects), interleaved in the default
// channel layout, and are drawn from client arrays.
#include "Runtime/GfxDevice/GfxFrameStatistics.h"
#include "Runtime/GfxDevice/gles11/DeviceStateGLES11.h"
#include "Runtime/Shaders/DynamicVBO.h"
#include "Runtime/Shaders/VBO.h"

class GLESDynamicVBO : public DynamicVBO
{
public:
    GLESDynamicVBO(DeviceStateGLES11& state, GfxFrameStatistics& stats);
    ~GLESDynamicVBO() override;

    // The vertex bytes a chunk of that many vertices of the mask needs (0 vertices count as 8;
    // a size that is not a multiple of 8 gets 4 more).
    static UInt32 GetChunkVertexBytes(UInt32 channelMask, UInt32 vertexCount);

    // False when the vertex block could not grow (the caller then draws nothing).
    bool GetChunk(UInt32 channelMask, UInt32 maxVertices, UInt32 maxIndices, DynamicVBORenderMode mode, void** outVB,
                  void** outIB) override;
    // No vertices, or no indices in an indexed mode, leave the chunk empty.
    void ReleaseChunk(UInt32 actualVertices, UInt32 actualIndices) override;
    // Nothing for an empty chunk; every channel of the chunk on its natural array.
    void DrawChunk(const ShaderChannelBindings& channels) override;

    UInt32 GetVertexBlockSize() const { return m_VertexBytes; }
    UInt32 GetIndexBlockSize() const { return m_IndexBytes; }

    GLESDynamicVBO(const GLESDynamicVBO&) = delete;
    GLESDynamicVBO& operator=(const GLESDynamicVBO&) = delete;

private:
    DeviceStateGLES11& m_State;
    GfxFrameStatistics& m_Stats;
    UInt8* m_Vertices;
    UInt32 m_VertexBytes;
    UInt8* m_Indices;
    UInt32 m_IndexBytes;
    UInt16* m_QuadIndices; // the 16380-quad pattern, made on first need
    const UInt8* m_ChannelPointers[kShaderChannelCount];
};

// Triangle indices for quads: quad k (first vertex v = 4k) gives v+1, v+2, v, v+2, v+3, v.
void FillQuadPatternGLES11(UInt16* indices, UInt32 quadCount);

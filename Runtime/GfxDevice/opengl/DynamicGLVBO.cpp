#include "Runtime/GfxDevice/opengl/DynamicGLVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengl/VertexArraysGL.h"

namespace
{
// Vertex input of each channel: position 1, normal 3, colour 2, texture coordinates 0 and 1 in 5
// and 6, tangent 7.
const int kNaturalInput[kShaderChannelCount] = { kGLInputPosition, kGLInputNormal, kGLInputColor,
                                                 kGLInputFirstTexCoord, kGLInputFirstTexCoord + 1,
                                                 kGLInputFirstTexCoord + 2 };
const GLenum kDefaultTypes[kShaderChannelCount] = { GL_FLOAT, GL_FLOAT, GL_UNSIGNED_BYTE, GL_FLOAT, GL_FLOAT, GL_FLOAT };
const GLint kDefaultComponents[kShaderChannelCount] = { 3, 3, 4, 2, 2, 4 };
}

void DynamicGLVBO::DrawChunk(const ShaderChannelBindings&)
{
    const UInt32 mask = m_LastChunkShaderChannelMask;
    if (mask == 0 || m_LendedChunk)
        return;
    UnbindBuffersGL();
    ClearVertexArrayMaskGL();
    const GLsizei stride = GLsizei(m_LastChunkStride);
    const UInt8* vertices = GetVertexBlock();
    UInt32 offset = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if ((mask & (1u << channel)) == 0)
            continue;
        SetVertexArrayPointerGL(kNaturalInput[channel], kDefaultTypes[channel], vertices + offset, stride,
                                kDefaultComponents[channel]);
        offset += UInt32(GetDefaultChannelByteSize(channel));
    }
    ApplyVertexArrayStateGL();
    GfxDevice& device = GetRealGfxDevice();
    device.BeforeDrawCall(false);

    const UInt32 vertexCount = m_LastChunkVertices, indexCount = m_LastChunkIndices;
    UInt32 triangles = 0;
    switch (m_LastRenderMode)
    {
    case kDrawTriangleStrip:
        gGL.glDrawArrays(GL_TRIANGLE_STRIP, 0, GLsizei(vertexCount));
        triangles = vertexCount >= 2 ? vertexCount - 2 : 0;
        break;
    case kDrawQuads:
        gGL.glDrawArrays(GL_QUADS, 0, GLsizei(vertexCount));
        triangles = vertexCount / 2;
        break;
    case kDrawIndexedTriangleStrip:
        gGL.glDrawElements(GL_TRIANGLE_STRIP, GLsizei(indexCount), GL_UNSIGNED_SHORT, GetIndexBlock());
        triangles = indexCount >= 2 ? indexCount - 2 : 0;
        break;
    case kDrawIndexedTriangles:
        gGL.glDrawElements(GL_TRIANGLES, GLsizei(indexCount), GL_UNSIGNED_SHORT, GetIndexBlock());
        triangles = indexCount / 3;
        break;
    }
    GfxFrameStatistics& stats = device.GetFrameStats();
    if (stats.active)
    {
        stats.calls += 1;
        stats.tris += int(triangles);
        stats.trisSent += int(triangles);
        stats.verts += int(vertexCount);
    }
}

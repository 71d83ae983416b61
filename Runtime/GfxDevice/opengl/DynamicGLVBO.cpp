/*
 * Draws the last chunk of per-frame geometry straight from client memory. DrawChunk describes the
 * chunk as one interleaved stream, points the vertex arrays at it, lets the device prepare, issues
 * a single draw by render mode and then adds to the frame statistics.
 */
#include "Runtime/GfxDevice/opengl/DynamicGLVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengl/VertexArraysGL.h"

void DynamicGLVBO::DrawChunk(const ShaderChannelBindings& channels)
{
    const UInt32 mask = m_LastChunkShaderChannelMask;
    if (mask == 0 || m_LendedChunk)
        return;
    // With a buffer object still bound, OpenGL would read the client addresses below as offsets
    // into it.
    UnbindBuffersGL();
    // The chunk's channels are interleaved in the default layout; each input the pass binds to one
    // of them reads it (a pass may feed texture coordinate 0 to another unit, say).
    ChannelInfo layout[kShaderChannelCount];
    // Only stream 0 is used; its stride is the vertex size that the default layout gives for this
    // mask.
    StreamInfo streams[kMaxVertexStreams] = {};
    streams[0].channelMask = mask;
    streams[0].stride = UInt8(CalcDefaultChannelLayout(mask, layout));
    SetupBoundChannelsGL(channels, layout, streams, GetVertexBlock());
    ApplyVertexArrayStateGL();
    GfxDevice& device = GetRealGfxDevice();
    device.BeforeDrawCall(false);

    const UInt32 vertexCount = m_LastChunkVertices, indexCount = m_LastChunkIndices;
    UInt32 triangles = 0;
    switch (m_LastRenderMode)
    {
    case kDrawTriangleStrip:
        gGL.glDrawArrays(GL_TRIANGLE_STRIP, 0, GLsizei(vertexCount));
        // The guard keeps the unsigned subtraction from wrapping: a single vertex would otherwise
        // count as 4294967295 triangles.
        triangles = vertexCount >= 2 ? vertexCount - 2 : 0;
        break;
    case kDrawQuads:
        gGL.glDrawArrays(GL_QUADS, 0, GLsizei(vertexCount));
        // A quad counts as two triangles, so 8 vertices give 4.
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

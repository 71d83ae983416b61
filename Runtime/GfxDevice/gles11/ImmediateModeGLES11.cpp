/*
 * Collects vertices one at a time and draws them from client memory. The attribute setters change
 * only m_Current; Vertex adds the position and appends a copy, so attributes persist from vertex
 * to vertex and across batches. End points the GL arrays into m_Vertices, draws according to the
 * type given to Begin, and empties the batch.
 */
#include "Runtime/GfxDevice/gles11/ImmediateModeGLES11.h"
#include <algorithm>
#include <cstddef>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ImmediateModeBatch.h"
#include "Runtime/GfxDevice/gles11/GLESDynamicVBO.h"
#include "Runtime/Utilities/LogAssert.h"


ImmediateModeGLES11::ImmediateModeGLES11(DeviceStateGLES11& state, GfxFrameStatistics& stats)
    : m_State(state), m_Stats(stats), m_QuadIndices(kPatternQuads * 6)
{
    // The pattern is built once and reused by each quad draw. Its 256 quads take 1536 indices,
    // while a full batch of 252 vertices needs only 63 quads, or 378 indices.
    FillQuadPatternGLES11(m_QuadIndices.data(), kPatternQuads);
    m_Vertices.reserve(kBatchVertices);
}

void ImmediateModeGLES11::Begin(GfxPrimitiveType type)
{
    m_Type = type;
    // Drops vertices that were never drawn but keeps the reserved memory. The current normal,
    // colour and texture coordinates are not reset.
    m_Vertices.clear();
}

void ImmediateModeGLES11::Vertex(float x, float y, float z)
{
    if (IsImmediateBatchFull(m_Type, m_Vertices.size(), kBatchVertices - 1))
    {
        const GfxPrimitiveType type = m_Type;
        End();
        // Restarts with the same type, so the caller does not notice the split.
        Begin(type);
    }
    SetImmediateVector3(m_Current.position, x, y, z);
    m_Vertices.push_back(m_Current);
}

void ImmediateModeGLES11::Normal(float x, float y, float z)
{
    SetImmediateVector3(m_Current.normal, x, y, z);
}

void ImmediateModeGLES11::Color(float r, float g, float b, float a)
{
    SetImmediateColor(m_Current.color, r, g, b, a);
}

void ImmediateModeGLES11::TexCoordAll(float s, float t)
{
    for (float* coordinate : m_Current.texCoords)
    {
        coordinate[0] = s;
        coordinate[1] = t;
    }
}

void ImmediateModeGLES11::TexCoord(int unit, float s, float t)
{
    if (unit < 0 || unit > 7)
    {
        ErrorString("Invalid unit for texcoord");
        return;
    }
    m_Current.texCoords[unit][0] = s;
    m_Current.texCoords[unit][1] = t;
}

void ImmediateModeGLES11::End()
{
    if (m_Vertices.empty())
        return;
    const GLES11Functions& gl = gGLES11;
    const UInt8* base = reinterpret_cast<const UInt8*>(m_Vertices.data());
    const GLsizei stride = sizeof(ImmediateVertexGLES11);
    // With a buffer still bound, the addresses below would be taken as offsets into it.
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl.glEnableClientState(GL_VERTEX_ARRAY);
    gl.glVertexPointer(3, GL_FLOAT, stride, base + offsetof(ImmediateVertexGLES11, position));
    gl.glEnableClientState(GL_NORMAL_ARRAY);
    gl.glNormalPointer(GL_FLOAT, stride, base + offsetof(ImmediateVertexGLES11, normal));
    gl.glEnableClientState(GL_COLOR_ARRAY);
    gl.glColorPointer(4, GL_UNSIGNED_BYTE, stride, base + offsetof(ImmediateVertexGLES11, color));
    const int units = std::min<int>(std::max(gGraphicsCaps.maxTexUnits, 0), kGLES11MaxTextureUnits);
    for (int unit = 0; unit < units; ++unit)
    {
        // This selects the unit for client arrays only; the unit tracked by ActivateUnit is a
        // separate GL selector and stays as it was.
        gl.glClientActiveTexture(GL_TEXTURE0 + GLenum(unit));
        gl.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        // Each unit's pair is two floats, 8 bytes: the pairs start at byte 28, so unit 3 reads
        // from byte 52 of each 92-byte vertex.
        gl.glTexCoordPointer(2, GL_FLOAT, stride, base + offsetof(ImmediateVertexGLES11, texCoords) + 8 * unit);
    }
    m_State.ApplyTextureMatrices();

    const GLsizei count = GLsizei(m_Vertices.size());
    bool drawn = true;
    switch (m_Type)
    {
    case kPrimitiveTriangles: gl.glDrawArrays(GL_TRIANGLES, 0, count); break;
    case kPrimitiveTriangleStripDeprecated: gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, count); break;
    case kPrimitiveQuads:
        // Whole quads only, and no more than the pattern holds: nothing is read past either array.
        gl.glDrawElements(GL_TRIANGLES, std::min<GLsizei>(count / 4, kPatternQuads) * 6, GL_UNSIGNED_SHORT,
                          m_QuadIndices.data());
        break;
    case kPrimitiveLines: gl.glDrawArrays(GL_LINES, 0, count); break;
    // Other types draw nothing and count nothing, yet their vertices are still discarded below.
    default: drawn = false; break;
    }
    if (drawn && m_Stats.active)
    {
        const int primitives = ImmediateModeBatch::GetPrimitiveCount(m_Type, UInt32(count));
        m_Stats.calls += 1;
        m_Stats.tris += primitives;
        m_Stats.trisSent += primitives;
        m_Stats.verts += int(count);
    }
    // The arrays point into m_Vertices, so they are switched off before its contents are dropped.
    m_State.DisableAllClientArrays();
    m_Vertices.clear();
}

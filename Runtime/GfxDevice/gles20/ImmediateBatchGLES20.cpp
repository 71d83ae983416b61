/*
 * Collects vertices between Begin and End in a CPU vector and draws them with one call from a
 * stream buffer lent by the device's dynamic VBO. Normal, Color and the texture coordinate setters
 * only change the current vertex; Vertex sets its position and appends a copy, so attributes must
 * be set before the vertex they belong to and carry over to later vertices and batches. A batch
 * that fills up is drawn and restarted from within Vertex. Quads go through one static index
 * buffer, made by the first quad batch and kept until the destructor or Recreate.
 */
#include "Runtime/GfxDevice/gles20/ImmediateBatchGLES20.h"
#include <algorithm>
#include <cstddef>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/GfxBatching.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ImmediateModeBatch.h"
#include "Runtime/GfxDevice/gles20/GLES20GfxDevice.h"
#include "Runtime/GfxDevice/gles11/GLESDynamicVBO.h"
#include "Runtime/GfxDevice/gles20/VBOGLES20.h"

namespace
{
const char kSourceFile[] = "ImmediateBatchGLES20.cpp";
}

ImmediateBatchGLES20::ImmediateBatchGLES20(GLES20GfxDevice& device) : m_Device(device) {}

ImmediateBatchGLES20::~ImmediateBatchGLES20()
{
    if (m_QuadIndexBuffer != 0 && gGLES20.glDeleteBuffers != nullptr)
    {
        UnregisterExternalAllocation(GLES20BufferMemoryKey(m_QuadIndexBuffer), kSourceFile, __LINE__);
        gGLES20.glDeleteBuffers(1, &m_QuadIndexBuffer);
    }
}

void ImmediateBatchGLES20::Begin(GfxPrimitiveType type)
{
    m_Type = type;
    m_Vertices.clear();
}

void ImmediateBatchGLES20::Vertex(float x, float y, float z)
{
    // The test comes before the append, and End leaves m_Current alone, so the vertex being added
    // opens the next batch with its attributes intact.
    if (IsImmediateBatchFull(m_Type, m_Vertices.size(), kBatchThreshold))
    {
        const GfxPrimitiveType type = m_Type;
        End();
        Begin(type);
    }
    SetImmediateVector3(m_Current.position, x, y, z);
    m_Vertices.push_back(m_Current);
}

void ImmediateBatchGLES20::Normal(float x, float y, float z)
{
    SetImmediateVector3(m_Current.normal, x, y, z);
}

void ImmediateBatchGLES20::Color(float r, float g, float b, float a)
{
    SetImmediateColor(m_Current.color, r, g, b, a);
}

void ImmediateBatchGLES20::TexCoordAll(float s, float t, float r)
{
    // Sets past the device's limit keep their earlier values; End clamps the same way and does not
    // send them.
    const int units = std::min(8, std::max(0, gGraphicsCaps.maxTexCoords));
    for (int unit = 0; unit < units; ++unit)
        SetImmediateVector3(m_Current.texCoords[unit], s, t, r);
}

void ImmediateBatchGLES20::TexCoord(int unit, float s, float t, float r)
{
    if (unit < 0 || unit > 7)
    {
        ErrorString("Invalid unit for texcoord");
        return;
    }
    SetImmediateVector3(m_Current.texCoords[unit], s, t, r);
}

void ImmediateBatchGLES20::End()
{
    const UInt32 n = UInt32(m_Vertices.size());
    if (n == 0)
        return;
    const GLES20Functions& gl = gGLES20;
    m_Device.DisableVertexAttributes();
    DynamicVBOGLES20& dynamic = static_cast<DynamicVBOGLES20&>(m_Device.GetDynamicVBO());
    const UInt32 bytes = n * UInt32(sizeof(ImmediateVertexGLES20));
    UInt8* lent = dynamic.AcquireStreamBuffer(GL_ARRAY_BUFFER, bytes);
    // With no buffer lent the batch is dropped undrawn, and GetVertexCount goes back to 0.
    if (lent == nullptr)
    {
        m_Vertices.clear();
        return;
    }
    std::memcpy(lent, m_Vertices.data(), bytes);
    if (m_Type == kPrimitiveQuads && m_QuadIndexBuffer == 0)
    {
        // 2048 quads take 12288 indices (24576 bytes) and reach vertex 8191, which fits 16 bits. A
        // full batch needs far fewer.
        std::vector<UInt16, stl_allocator<UInt16, kMemGeometryId> > pattern(size_t(kPatternQuads) * 6);
        FillQuadPatternGLES11(pattern.data(), kPatternQuads);
        gl.glGenBuffers(1, &m_QuadIndexBuffer);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_QuadIndexBuffer);
        gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(pattern.size() * 2), pattern.data(), GL_STATIC_DRAW);
        RegisterExternalAllocation(GLES20BufferMemoryKey(m_QuadIndexBuffer), pattern.size() * 2, nullptr, kSourceFile,
                                   __LINE__);
    }
    const GLuint vertexBuffer = dynamic.ReleaseStreamBuffer(bytes);
    gl.glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_Type == kPrimitiveQuads ? m_QuadIndexBuffer : 0);

    const GLsizei stride = GLsizei(sizeof(ImmediateVertexGLES20));
    UInt32 enabled = 0;
    // With a buffer bound, the pointer argument is a byte offset into it. Locations the device
    // lacks are skipped: with 8 attributes, texture sets 5 to 7 (locations 8 to 10) are not sent.
    auto attribute = [&](GLuint index, GLint size, GLenum type, GLboolean normalized, size_t offset) {
        if (int(index) >= gGraphicsCaps.gles20.maxVertexAttribs)
            return;
        gl.glVertexAttribPointer(index, size, type, normalized, stride, reinterpret_cast<const void*>(offset));
        gl.glEnableVertexAttribArray(index);
        enabled |= 1u << index;
    };
    attribute(0, 3, GL_FLOAT, GL_FALSE, offsetof(ImmediateVertexGLES20, position));
    attribute(2, 3, GL_FLOAT, GL_FALSE, offsetof(ImmediateVertexGLES20, normal));
    // Normalized, so bytes 0 to 255 reach the shader as 0 to 1.
    attribute(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(ImmediateVertexGLES20, color));
    const int units = std::min(8, std::max(0, gGraphicsCaps.maxTexCoords));
    for (int unit = 0; unit < units; ++unit)
        attribute(GLuint(3 + unit), 3, GL_FLOAT, GL_FALSE,
                  offsetof(ImmediateVertexGLES20, texCoords) + size_t(unit) * 12);
    // The arrays were enabled directly in GL, so the device is told which ones are on.
    m_Device.AddEnabledVertexAttributes(enabled);
    m_Device.BeforeDrawCall(true);

    bool drawn = true;
    switch (m_Type)
    {
    case kPrimitiveTriangles: gl.glDrawArrays(GL_TRIANGLES, 0, GLsizei(n)); break;
    case kPrimitiveTriangleStripDeprecated: gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, GLsizei(n)); break;
    // Vertices of an unfinished quad are left out: 10 vertices give 10 / 4 * 6 = 12 indices, two
    // quads.
    case kPrimitiveQuads: gl.glDrawElements(GL_TRIANGLES, GLsizei(n / 4 * 6), GL_UNSIGNED_SHORT, nullptr); break;
    case kPrimitiveLines: gl.glDrawArrays(GL_LINES, 0, GLsizei(n)); break;
    // Other primitive types draw nothing and are not counted, but the batch is still emptied.
    default: drawn = false; break;
    }
    GfxFrameStatistics& stats = m_Device.GetFrameStats();
    if (drawn && stats.active)
    {
        const int primitives = GetPrimitiveCount(n, m_Type);
        stats.calls += 1;
        stats.tris += primitives;
        stats.trisSent += primitives;
        stats.verts += int(n);
    }
    m_Device.DisableVertexAttributes();
    m_Vertices.clear();
}

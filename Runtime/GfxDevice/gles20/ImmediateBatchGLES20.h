#pragma once
// Immediate mode of the OpenGL ES 2.0 device: vertices of 124 bytes (position, normal, RGBA
// bytes, 8 texture coordinates of 3 floats) collected on the CPU and drawn through the dynamic
// stream buffers; above 2043 vertices a batch is drawn at the next whole primitive.
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/gles20/GLES20Functions.h"

class GLES20GfxDevice;

struct ImmediateVertexGLES20
{
    float position[3];
    float normal[3];
    UInt8 color[4];
    float texCoords[8][3];
};
static_assert(sizeof(ImmediateVertexGLES20) == 124, "the 124-byte immediate vertex");

class ImmediateBatchGLES20
{
public:
    enum { kBatchThreshold = 2043, kPatternQuads = 2048 };
    explicit ImmediateBatchGLES20(GLES20GfxDevice& device);
    ~ImmediateBatchGLES20();

    void Begin(GfxPrimitiveType type);
    void Vertex(float x, float y, float z);
    void Normal(float x, float y, float z);
    // Each component clamped to [0, 1], times 255, truncated.
    void Color(float r, float g, float b, float a);
    void TexCoordAll(float s, float t, float r);
    // Units above 7 log "Invalid unit for texcoord" and change nothing.
    void TexCoord(int unit, float s, float t, float r);
    // Draws the collected vertices (nothing for none) and empties the batch.
    void End();
    // Forgets the quad index buffer (its name died with the context).
    void Recreate() { m_QuadIndexBuffer = 0; }

    UInt32 GetVertexCount() const { return UInt32(m_Vertices.size()); }
    const ImmediateVertexGLES20& GetCurrent() const { return m_Current; }

    ImmediateBatchGLES20(const ImmediateBatchGLES20&) = delete;
    ImmediateBatchGLES20& operator=(const ImmediateBatchGLES20&) = delete;

private:
    GLES20GfxDevice& m_Device;
    GfxPrimitiveType m_Type = kPrimitiveTriangles;
    ImmediateVertexGLES20 m_Current = {};
    std::vector<ImmediateVertexGLES20, stl_allocator<ImmediateVertexGLES20, kMemImmediateGeometryId> > m_Vertices;
    GLuint m_QuadIndexBuffer = 0;
};

#pragma once
// Immediate mode of the OpenGL ES 1.1 device: vertices of 92 bytes (position, normal, RGBA
// bytes, 8 texture coordinates) collected and drawn from client arrays, in batches of at most
// 252 vertices (a multiple of both 3 and 4, so no triangle or quad is split).
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/GfxDevice/GfxFrameStatistics.h"
#include "Runtime/GfxDevice/gles11/DeviceStateGLES11.h"
#include <vector>

struct ImmediateVertexGLES11
{
    float position[3];
    float normal[3];
    UInt8 color[4];
    float texCoords[8][2];
};
static_assert(sizeof(ImmediateVertexGLES11) == 92, "the 92-byte immediate vertex");

class ImmediateModeGLES11
{
public:
    enum { kBatchVertices = 252, kPatternQuads = 256 };
    ImmediateModeGLES11(DeviceStateGLES11& state, GfxFrameStatistics& stats);

    void Begin(GfxPrimitiveType type);
    // Appends the vertex being built with this position; a full batch is drawn first.
    void Vertex(float x, float y, float z);
    void Normal(float x, float y, float z);
    void Color(float r, float g, float b, float a);
    void TexCoordAll(float s, float t);
    // Units above 7 log "Invalid unit for texcoord" and change nothing.
    void TexCoord(int unit, float s, float t);
    // Draws the collected vertices (nothing for none), then disables the arrays and empties the batch.
    void End();

    UInt32 GetVertexCount() const { return UInt32(m_Vertices.size()); }

private:
    DeviceStateGLES11& m_State;
    GfxFrameStatistics& m_Stats;
    GfxPrimitiveType m_Type = kPrimitiveTriangles;
    ImmediateVertexGLES11 m_Current = {};
    std::vector<ImmediateVertexGLES11, stl_allocator<ImmediateVertexGLES11, kMemImmediateGeometryId> > m_Vertices;
    std::vector<UInt16, stl_allocator<UInt16, kMemImmediateGeometryId> > m_QuadIndices;
};

#pragma once
// The immediate-mode batch a device collects between ImmediateBegin and ImmediateEnd:
// the primitive type and a command buffer, each command a 32-bit code and its floats
// (0 vertex x y z, 1 normal x y z, 2 colour r g b a, 3 texcoord of all units s t r,
// 4 texcoord of one unit: unit, s t r). Devices draw it and then call FinishDraw.
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxFrameStatistics;

class ImmediateModeBatch
{
public:
    enum Command { kVertex = 0, kNormal, kColor, kTexCoordAll, kTexCoord };
    enum { kMaxTexCoordUnits = 8 };

    // Discards any batch not drawn yet.
    void Begin(GfxPrimitiveType type);
    void Vertex(float x, float y, float z);
    void Normal(float x, float y, float z);
    void Color(float r, float g, float b, float a);
    void TexCoordAll(float s, float t, float r);
    // Units 0..7; any other logs "Invalid unit for texcoord", adds nothing and returns false.
    bool TexCoord(int unit, float s, float t, float r);

    GfxPrimitiveType GetType() const { return m_Type; }
    UInt32 GetVertexCount() const { return m_VertexCount; }
    const UInt8* GetCommands() const { return m_Commands.data(); }
    size_t GetCommandBytes() const { return m_Commands.size(); }
    // Primitives of the current batch.
    int GetPrimitiveCount() const { return GetPrimitiveCount(m_Type, m_VertexCount); }

    // Statistics of the drawn batch (calls + 1, tris and trisSent + primitives, verts + vertices,
    // only while active), then the buffer is emptied. Nothing when the batch is empty.
    void FinishDraw(GfxFrameStatistics& stats);
    void Clear();

    // vertices / 3 triangles, vertices - 2 strip, vertices / 4 * 2 quads, vertices / 2 lines.
    static int GetPrimitiveCount(GfxPrimitiveType type, UInt32 vertices);

private:
    void Put(UInt32 code, const float* values, int count);

    GfxPrimitiveType m_Type = kPrimitiveTriangles;
    UInt32 m_VertexCount = 0;
    std::vector<UInt8, stl_allocator<UInt8, kMemImmediateGeometryId> > m_Commands;
};

// Helpers of the devices that collect immediate vertices as records of their own.
inline void SetImmediateVector3(float out[3], float x, float y, float z)
{
    out[0] = x;
    out[1] = y;
    out[2] = z;
}
// Each component clamped to [0, 1], times 255, truncated.
inline UInt8 ImmediateColorByte(float value)
{
    return UInt8((value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value) * 255.0f);
}
inline void SetImmediateColor(UInt8 out[4], float r, float g, float b, float a)
{
    out[0] = ImmediateColorByte(r);
    out[1] = ImmediateColorByte(g);
    out[2] = ImmediateColorByte(b);
    out[3] = ImmediateColorByte(a);
}
// True when a batch of count vertices, more than limit, ends at a whole primitive (a multiple
// of 3 for triangles, of 4 for every other type): the device draws it and starts again.
inline bool IsImmediateBatchFull(GfxPrimitiveType type, size_t count, size_t limit)
{
    return count > limit && count % (type == kPrimitiveTriangles ? 3 : 4) == 0;
}

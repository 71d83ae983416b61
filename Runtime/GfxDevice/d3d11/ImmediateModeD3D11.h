#pragma once
// Immediate-mode geometry of the Direct3D 11 device: vertices collected on the CPU in a fixed
// 124-byte format and drawn from a dynamic vertex buffer used as a ring (no-overwrite appends, a
// discard when a batch does not fit). Quads use the dynamic buffer's quads index buffer.
#include <vector>
#include "Platform/D3D11/D3D11Interfaces.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class D3D11GfxDevice;

struct D3D11ImmediateVertex
{
    float position[3];
    float normal[3];
    UInt8 color[4];
    float texCoords[8][3];
};
static_assert(sizeof(D3D11ImmediateVertex) == 124, "the immediate vertex format");

class ImmediateModeD3D11
{
public:
    enum { kBufferBytes = 0xF8000, kFlushVertices = 8187 };

    ~ImmediateModeD3D11() { Release(); }
    void Begin(GfxPrimitiveType type);
    // Draws the batch so far first when it is long enough and ends on a whole primitive.
    void Vertex(D3D11GfxDevice& device, float x, float y, float z);
    void Normal(float x, float y, float z);
    void Color(float r, float g, float b, float a);
    void TexCoordAll(float s, float t, float r);
    void TexCoord(int unit, float s, float t, float r);
    void End(D3D11GfxDevice& device);
    // Empty batch, zeroed current vertex, no colour (the device's InvalidateState).
    void Invalidate();
    void Release();

    ID3D11Buffer* GetVertexBuffer() const { return m_VertexBuffer; }
    UInt32 GetWriteOffset() const { return m_WriteOffset; }
    bool HasColor() const { return m_HasColor; }
    size_t GetVertexCount() const { return m_Vertices.size(); }
    // The batch's set-up before its draw (false: nothing to draw), and the draw itself; End runs
    // both, the textured quad puts its texture binds between them.
    bool Prepare(D3D11GfxDevice& device);
    void Draw(D3D11GfxDevice& device);

private:

    std::vector<D3D11ImmediateVertex> m_Vertices;
    D3D11ImmediateVertex m_Current = {};
    GfxPrimitiveType m_Primitive = kPrimitiveTriangles;
    ID3D11Buffer* m_VertexBuffer = nullptr;
    UInt32 m_WriteOffset = 0;
    UInt32 m_FirstVertex = 0;
    bool m_HasColor = false;
};

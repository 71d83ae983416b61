#pragma once
// Immediate mode of the Direct3D 9 device: vertices of 124 bytes (position, normal, A8R8G8B8
// colour, 8 texture coordinates of 3 floats), which are also the stream layout, collected on the
// CPU and drawn from memory. A batch of 8188 vertices or more is drawn at the next whole
// primitive, so quad batches never outgrow the 8192-quad index list.
#include <vector>
#include "Platform/D3D9/D3D9Interfaces.h"
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class D3D9GfxDevice;

struct ImmediateVertexD3D9
{
    float position[3];
    float normal[3];
    D3DCOLOR color;
    float texCoords[8][3];
};
static_assert(sizeof(ImmediateVertexD3D9) == 124, "the 124-byte immediate vertex");

class ImmediateModeD3D9
{
public:
    enum { kBatchLimit = 8188, kQuadIndexQuads = 8192 };
    ImmediateModeD3D9();
    ~ImmediateModeD3D9();
    ImmediateModeD3D9(const ImmediateModeD3D9&) = delete;
    ImmediateModeD3D9& operator=(const ImmediateModeD3D9&) = delete;

    void Begin(GfxPrimitiveType type);
    void Vertex(D3D9GfxDevice& device, float x, float y, float z);
    void Normal(float x, float y, float z);
    // Each channel through NormalizedToByte, packed A8R8G8B8.
    void Color(float r, float g, float b, float a);
    void TexCoordAll(float s, float t, float r);
    // Units outside 0-7 log "Invalid unit for texcoord" and change nothing.
    void TexCoord(int unit, float s, float t, float r);
    // Draws the batch from memory after the device's per-draw set-up (nothing for none).
    void End(D3D9GfxDevice& device);
    // Empties the batch and zeroes the current vertex.
    void Invalidate();
    // Releases the vertex declaration (made again on the next draw).
    void ReleaseDeclaration();

    UInt32 GetVertexCount() const { return UInt32(m_Vertices.size()); }

private:
    std::vector<ImmediateVertexD3D9, stl_allocator<ImmediateVertexD3D9, kMemImmediateGeometryId> > m_Vertices;
    ImmediateVertexD3D9 m_Current = {};
    GfxPrimitiveType m_Type = kPrimitiveTriangles;
    std::vector<UInt16, stl_allocator<UInt16, kMemImmediateGeometryId> > m_QuadIndices;
    IDirect3DVertexDeclaration9* m_Declaration = nullptr;
};

/*
 * Collects vertices one at a time and draws them from system memory with the DrawPrimitiveUP
 * calls. Normal, Color and the texture coordinate setters change only the current vertex; Vertex
 * sets its position and appends a copy to the batch. End draws the batch and empties it, and
 * Vertex also calls it when the batch is full. The vertex declaration is made on the first End
 * with a usable device and kept until ReleaseDeclaration.
 */
#include "Runtime/GfxDevice/d3d/ImmediateModeD3D9.h"
#include <cstddef>
#include "Runtime/GfxDevice/ImmediateModeBatch.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Utilities/LogAssert.h"

ImmediateModeD3D9::ImmediateModeD3D9()
{
    // Quad q is the triangles (4q+1, 4q+2, 4q) and (4q+2, 4q+3, 4q).
    m_QuadIndices.resize(size_t(kQuadIndexQuads) * 6);
    for (UInt32 q = 0; q < kQuadIndexQuads; ++q)
    {
        UInt16* out = &m_QuadIndices[size_t(q) * 6];
        // Quad 1 has base 4 and gives the indices 5, 6, 4 and 6, 7, 4.
        const UInt16 base = UInt16(q * 4);
        out[0] = UInt16(base + 1), out[1] = UInt16(base + 2), out[2] = base;
        out[3] = UInt16(base + 2), out[4] = UInt16(base + 3), out[5] = base;
    }
}

ImmediateModeD3D9::~ImmediateModeD3D9() { ReleaseDeclaration(); }

void ImmediateModeD3D9::ReleaseDeclaration()
{
    if (m_Declaration != nullptr)
        m_Declaration->Release();
    // Null makes the next End create the declaration again.
    m_Declaration = nullptr;
}

void ImmediateModeD3D9::Begin(GfxPrimitiveType type)
{
    m_Type = type;
    m_Vertices.clear();
}

void ImmediateModeD3D9::Vertex(D3D9GfxDevice& device, float x, float y, float z)
{
    // A full batch is drawn and reopened with the same type before the new vertex is added. The
    // current colour, normal and coordinates survive, since neither End nor Begin touches them.
    if (IsImmediateBatchFull(m_Type, m_Vertices.size(), kBatchLimit - 1))
    {
        const GfxPrimitiveType type = m_Type;
        End(device);
        Begin(type);
    }
    SetImmediateVector3(m_Current.position, x, y, z);
    m_Vertices.push_back(m_Current);
}

void ImmediateModeD3D9::Normal(float x, float y, float z) { SetImmediateVector3(m_Current.normal, x, y, z); }

void ImmediateModeD3D9::Color(float r, float g, float b, float a)
{
    // Packed as alpha, red, green, blue from the top byte down: bytes of 255 for alpha and red
    // alone give 0xFFFF0000.
    m_Current.color = (D3DCOLOR(NormalizedToByte(a)) << 24) | (D3DCOLOR(NormalizedToByte(r)) << 16) |
                      (D3DCOLOR(NormalizedToByte(g)) << 8) | D3DCOLOR(NormalizedToByte(b));
}

void ImmediateModeD3D9::TexCoordAll(float s, float t, float r)
{
    for (float* coord : m_Current.texCoords)
        SetImmediateVector3(coord, s, t, r);
}

void ImmediateModeD3D9::TexCoord(int unit, float s, float t, float r)
{
    if (unit < 0 || unit > 7)
    {
        ErrorString("Invalid unit for texcoord");
        return;
    }
    SetImmediateVector3(m_Current.texCoords[unit], s, t, r);
}

void ImmediateModeD3D9::Invalidate()
{
    m_Vertices.clear();
    // Unlike Begin, this also resets the current attributes.
    m_Current = ImmediateVertexD3D9();
}

void ImmediateModeD3D9::End(D3D9GfxDevice& device)
{
    const UInt32 n = UInt32(m_Vertices.size());
    if (n == 0)
        return;
    // On a lost device no Direct3D call is made here, but BeforeDrawCall, the statistics and the
    // clearing still run.
    IDirect3DDevice9* d3d = device.IsDeviceLost() ? nullptr : GetD3D9Device();
    if (d3d != nullptr && m_Declaration == nullptr)
    {
        D3DVERTEXELEMENT9 elements[12] = {
            {0, WORD(offsetof(ImmediateVertexD3D9, position)), D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT,
             D3DDECLUSAGE_POSITION, 0},
            {0, WORD(offsetof(ImmediateVertexD3D9, normal)), D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT,
             D3DDECLUSAGE_NORMAL, 0},
            {0, WORD(offsetof(ImmediateVertexD3D9, color)), D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT,
             D3DDECLUSAGE_COLOR, 0},
        };
        // Elements 3 to 10 are the eight coordinate sets, each three floats or 12 bytes apart, so
        // unit 2 lies 24 bytes into texCoords. Element 11 is the end marker.
        for (BYTE unit = 0; unit < 8; ++unit)
            elements[3 + unit] = {0, WORD(offsetof(ImmediateVertexD3D9, texCoords) + 12 * unit), D3DDECLTYPE_FLOAT3,
                                  D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, unit};
        elements[11] = D3D9DeclarationEnd();
        if (d3d->CreateVertexDeclaration(elements, &m_Declaration) != S_OK)
            m_Declaration = nullptr;
    }
    if (d3d != nullptr && m_Declaration != nullptr)
        d3d->SetVertexDeclaration(m_Declaration);
    device.BeforeDrawCall(true);

    const UINT stride = UINT(sizeof(ImmediateVertexD3D9));
    const void* data = m_Vertices.data();
    int primitives = 0;
    switch (m_Type)
    {
    case kPrimitiveTriangles:
        primitives = int(n / 3);
        if (d3d != nullptr && primitives > 0)
            d3d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(primitives), data, stride);
        break;
    case kPrimitiveTriangleStripDeprecated:
        // Each vertex after the second adds a triangle: 5 vertices give 3. The test keeps the
        // unsigned subtraction from wrapping.
        primitives = n >= 2 ? int(n - 2) : 0;
        if (d3d != nullptr && primitives > 0)
            d3d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, UINT(primitives), data, stride);
        break;
    case kPrimitiveQuads:
        // Dividing first drops an incomplete quad: 10 vertices give 2 quads, so 4 triangles.
        primitives = int(n / 4 * 2);
        if (d3d != nullptr && primitives > 0)
            d3d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, n, UINT(primitives), m_QuadIndices.data(),
                                        D3DFMT_INDEX16, data, stride);
        break;
    case kPrimitiveLines:
        primitives = int(n / 2);
        if (d3d != nullptr && primitives > 0)
            d3d->DrawPrimitiveUP(D3DPT_LINELIST, UINT(primitives), data, stride);
        break;
    default:
        // Other primitive types are discarded without being drawn or counted.
        m_Vertices.clear();
        return;
    }
    GfxFrameStatistics& stats = device.GetFrameStats();
    if (stats.active)
    {
        stats.calls += 1;
        stats.tris += primitives;
        stats.trisSent += primitives;
        // Counts the whole batch, including leftover vertices that formed no primitive.
        stats.verts += int(n);
    }
    m_Vertices.clear();
}

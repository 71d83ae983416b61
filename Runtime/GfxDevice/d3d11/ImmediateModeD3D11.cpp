/*
 * Gathers vertices in CPU memory, copies each batch into a dynamic vertex buffer and draws it from
 * there. A caller runs Begin, sets attributes, adds vertices and finishes with End, which runs
 * Prepare and then Draw. Attributes live in one current vertex that Vertex copies whole, so a
 * value stays in force until it is set again. Prepare leaves the batch in m_Vertices and its place
 * in the buffer in m_FirstVertex; Draw needs both, so nothing may touch them in between.
 */
#include "Runtime/GfxDevice/d3d11/ImmediateModeD3D11.h"
#include <algorithm>
#include <cstring>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d11/D3D11Context.h"
#include "Runtime/GfxDevice/d3d11/D3D11InputLayoutCache.h"
#include "Runtime/GfxDevice/d3d11/D3D11VBO.h"
#include "Runtime/GfxDevice/d3d11/GfxDeviceD3D11.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Utilities/LogAssert.h"

// The current vertex is left alone, so a normal, colour or texture coordinate set earlier carries
// over into the new batch.
void ImmediateModeD3D11::Begin(GfxPrimitiveType type)
{
    m_Primitive = type;
    m_Vertices.clear();
    m_HasColor = false;
}

void ImmediateModeD3D11::Vertex(D3D11GfxDevice& device, float x, float y, float z)
{
    const size_t count = m_Vertices.size();
    // The buffer holds 1015808 / 124 = 8192 vertices, so a batch has to go out before that.
    // Triangles flush at 8190, the first multiple of 3 above 8187, and quads at 8188, so neither
    // is cut in half.
    if (count > kFlushVertices && count % (m_Primitive == kPrimitiveTriangles ? 3 : 4) == 0)
    {
        // Begin resets the flag, yet the rest of the batch still carries the colour set before the
        // split.
        const bool hadColor = m_HasColor;
        End(device);
        Begin(m_Primitive);
        m_HasColor = hadColor;
    }
    m_Current.position[0] = x;
    m_Current.position[1] = y;
    m_Current.position[2] = z;
    m_Vertices.push_back(m_Current);
}

void ImmediateModeD3D11::Normal(float x, float y, float z)
{
    m_Current.normal[0] = x;
    m_Current.normal[1] = y;
    m_Current.normal[2] = z;
}

void ImmediateModeD3D11::Color(float r, float g, float b, float a)
{
    m_Current.color[0] = NormalizedToByte(r);
    m_Current.color[1] = NormalizedToByte(g);
    m_Current.color[2] = NormalizedToByte(b);
    m_Current.color[3] = NormalizedToByte(a);
    m_HasColor = true;
}

void ImmediateModeD3D11::TexCoordAll(float s, float t, float r)
{
    for (float* coordinate : m_Current.texCoords)
    {
        coordinate[0] = s;
        coordinate[1] = t;
        coordinate[2] = r;
    }
}

void ImmediateModeD3D11::TexCoord(int unit, float s, float t, float r)
{
    if (unit < 0 || unit > 7)
    {
        DebugStringToFile("Invalid unit for texcoord", 0, "Runtime/GfxDevice/d3d11/GfxDeviceD3D11", 1726, kError);
        return;
    }
    m_Current.texCoords[unit][0] = s;
    m_Current.texCoords[unit][1] = t;
    m_Current.texCoords[unit][2] = r;
}

void ImmediateModeD3D11::End(D3D11GfxDevice& device)
{
    if (Prepare(device))
        Draw(device);
}

void ImmediateModeD3D11::Invalidate()
{
    m_Vertices.clear();
    m_Current = D3D11ImmediateVertex();
    m_HasColor = false;
}

void ImmediateModeD3D11::Release()
{
    if (m_VertexBuffer != nullptr)
        m_VertexBuffer->Release();
    m_VertexBuffer = nullptr;
    // Both offsets describe the released buffer; the next Prepare creates a new one and fills it
    // from the start.
    m_WriteOffset = m_FirstVertex = 0;
}

bool ImmediateModeD3D11::Prepare(D3D11GfxDevice& device)
{
    ID3D11DeviceContext* context = GetD3D11Context();
    if (m_Vertices.empty() || context == nullptr)
        return false;
    if (m_VertexBuffer == nullptr)
    {
        const D3D11_BUFFER_DESC desc = {kBufferBytes, D3D11_USAGE_DYNAMIC, D3D11_BIND_VERTEX_BUFFER,
                                        D3D11_CPU_ACCESS_WRITE, 0, 0};
        if (GetD3D11Device() == nullptr || GetD3D11Device()->CreateBuffer(&desc, nullptr, &m_VertexBuffer) != S_OK)
        {
            m_VertexBuffer = nullptr;
            m_Vertices.clear();
            return false;
        }
        SetD3D11DebugName(m_VertexBuffer, "VertexBufferImmediate");
        m_WriteOffset = m_FirstVertex = 0;
    }
    // Draw applies the same 8192-vertex cap, so it never reads past what was copied here.
    const UInt32 bytes = UInt32(std::min<size_t>(m_Vertices.size(), kBufferBytes / sizeof(D3D11ImmediateVertex)) *
                                sizeof(D3D11ImmediateVertex));
    D3D11_MAPPED_SUBRESOURCE mapped;
    // With 8000 vertices written the offset is 992000; 300 more need 37200 bytes, and 1029200
    // exceeds 1015808, so that batch discards the buffer and starts again at 0.
    const bool fits = UInt64(m_WriteOffset) + bytes <= kBufferBytes;
    // No-overwrite promises the driver that bytes of earlier draws stay untouched, which holds
    // because writes only move forward until a discard supplies fresh memory.
    if (context->Map(m_VertexBuffer, 0, fits ? D3D11_MAP_WRITE_NO_OVERWRITE : D3D11_MAP_WRITE_DISCARD, 0, &mapped) !=
        S_OK)
    {
        m_Vertices.clear();
        return false;
    }
    if (!fits)
        m_WriteOffset = 0;
    // Every write is a whole number of vertices, so this division is exact: byte 992000 is vertex
    // 8000.
    m_FirstVertex = m_WriteOffset / UInt32(sizeof(D3D11ImmediateVertex));
    std::memcpy(static_cast<UInt8*>(mapped.pData) + m_WriteOffset, m_Vertices.data(), bytes);
    context->Unmap(m_VertexBuffer, 0);
    m_WriteOffset += bytes;
    // The binding offset stays 0 because Draw passes the batch's position as its first or base
    // vertex.
    const UINT stride = UINT(sizeof(D3D11ImmediateVertex)), offset = 0;
    context->IASetVertexBuffers(0, 1, &m_VertexBuffer, &stride, &offset);
    device.SetImmediateChannels(m_HasColor);
    device.BeforeDrawCall(true);
    return true;
}

// Valid only after Prepare has returned true. The batch is cleared at the end even if no layout or
// topology was available.
void ImmediateModeD3D11::Draw(D3D11GfxDevice& device)
{
    ID3D11DeviceContext* context = GetD3D11Context();
    const UInt32 v = UInt32(std::min<size_t>(m_Vertices.size(), kBufferBytes / sizeof(D3D11ImmediateVertex)));
    const UInt32 f = m_FirstVertex;
    UInt32 primitives = 0;
    // Without a vertex program's signature there is no layout to fetch the vertices with.
    ID3D11InputLayout* layout = GetD3D11InputLayouts().GetImmediateInputLayout(GetCurrentInputSignature());
    if (layout != nullptr)
        SetInputLayout(context, layout);
    if (layout != nullptr && SetD3D11Topology(m_Primitive, device, context))
    {
        switch (m_Primitive)
        {
        case kPrimitiveTriangles:
            context->Draw(v, f);
            primitives = v / 3;
            break;
        case kPrimitiveTriangleStripDeprecated:
            context->Draw(v, f);
            primitives = v >= 2 ? v - 2 : 0;
            break;
        case kPrimitiveQuads:
            if (ID3D11Buffer* quads = static_cast<DynamicD3D11VBO&>(device.GetDynamicVBO()).GetOrCreateQuadsIndexBuffer())
            {
                context->IASetIndexBuffer(quads, DXGI_FORMAT_R16_UINT, 0);
                // The first vertex goes in as base vertex, so one index buffer counting from 0
                // serves any position in the ring. Ten vertices make 2 quads: 12 indices, 4
                // triangles, and the last two vertices are ignored.
                context->DrawIndexed(v / 4 * 6, 0, int32_t(f));
                primitives = v / 4 * 2;
            }
            break;
        case kPrimitiveLines:
            context->Draw(v, f);
            primitives = v / 2;
            break;
        default:
            break;
        }
        GfxFrameStatistics& stats = device.GetFrameStats();
        if (stats.active)
        {
            ++stats.calls;
            stats.tris += int(primitives);
            stats.trisSent += int(primitives);
            stats.verts += int(v);
        }
    }
    m_Vertices.clear();
}

// Index: shared buffers and the input assembler / D3D11VBO uploads / D3D11VBO drawing / mapping
// and loss / DynamicD3D11VBO.
#include "Runtime/GfxDevice/d3d11/D3D11VBO.h"
#include <algorithm>
#include <cstring>
#include <vector>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Geometry/TriangleStrips.h"
#include "Runtime/GfxDevice/d3d11/D3D11Context.h"
#include "Runtime/GfxDevice/d3d11/D3D11InputLayoutCache.h"
#include "Runtime/GfxDevice/d3d11/D3D11Utils.h"
#include "Runtime/GfxDevice/d3d11/GfxDeviceD3D11.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kD3D11VBOSource[] = "Runtime/GfxDevice/d3d11/D3D11VBO.cpp";
enum
{
    kMinSharedIndexBytes = 32768,
    kDefaultColorStreamBytes = 262144,
    kQuadsIndexBufferBytes = DynamicD3D11VBO::kQuadsIndexBufferQuads * 12,
};

struct SharedIndexBuffer
{
    ID3D11Buffer* buffer = nullptr;
    UInt32 capacity = 0;
    UInt32 offset = 0;
};
// Process-wide, used by the thread that owns the device.
SharedIndexBuffer s_SharedIndexBuffer;
ID3D11Buffer* s_DefaultColorStream = nullptr;
D3D11_PRIMITIVE_TOPOLOGY s_LastTopology = D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;

void ReleaseBuffer(ID3D11Buffer*& buffer)
{
    if (buffer != nullptr)
        buffer->Release();
    buffer = nullptr;
}

ID3D11Buffer* CreateD3D11Buffer(UInt32 bytes, D3D11_USAGE usage, UINT bind, UINT cpuAccess, const void* data,
                                HRESULT& outResult)
{
    ID3D11Buffer* buffer = nullptr;
    ID3D11Device* device = GetD3D11Device();
    if (device == nullptr)
    {
        outResult = E_FAIL;
        return nullptr;
    }
    const D3D11_BUFFER_DESC desc = {bytes, usage, bind, cpuAccess, 0, 0};
    const D3D11_SUBRESOURCE_DATA initial = {data, 0, 0};
    outResult = device->CreateBuffer(&desc, data != nullptr ? &initial : nullptr, &buffer);
    return outResult == S_OK ? buffer : nullptr;
}

void AddDrawStats(D3D11GfxDevice& device, int calls, UInt32 primitives, UInt32 vertices)
{
    GfxFrameStatistics& stats = device.GetFrameStats();
    if (!stats.active)
        return;
    stats.calls += calls;
    stats.tris += int(primitives);
    stats.trisSent += int(primitives);
    stats.verts += int(vertices);
}

bool IsTessellating(const D3D11GfxDevice& device)
{
    return device.IsShaderActive(kShaderHull) || device.IsShaderActive(kShaderDomain);
}

// Indices of one primitive of a list topology as drawn (0 for strips, which cannot be split).
UInt32 IndicesPerListPrimitive(GfxPrimitiveType topology)
{
    switch (topology)
    {
    case kPrimitiveTriangles: return 3;
    case kPrimitiveQuads: return 4;
    case kPrimitiveLines: return 2;
    case kPrimitivePoints: return 1;
    default: return 0;
    }
}

void BindSharedIndexBuffer(ID3D11DeviceContext* context)
{
    context->IASetIndexBuffer(GetD3D11SharedIndexBuffer(), DXGI_FORMAT_R16_UINT, 0);
}
}  // namespace

// Shared buffers and the input assembler -------------------------------------------------------

bool SetD3D11Topology(GfxPrimitiveType topology, D3D11GfxDevice& device, ID3D11DeviceContext* context)
{
    const bool tessellating = IsTessellating(device);
    D3D11_PRIMITIVE_TOPOLOGY value = D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;
    switch (topology)
    {
    case kPrimitiveTriangles:
        value = tessellating ? D3D11_PRIMITIVE_TOPOLOGY_3_CONTROL_POINT_PATCHLIST : D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST;
        break;
    case kPrimitiveTriangleStripDeprecated:
        value = tessellating ? D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED : D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP;
        break;
    case kPrimitiveQuads:
        value = tessellating ? D3D11_PRIMITIVE_TOPOLOGY_4_CONTROL_POINT_PATCHLIST : D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST;
        break;
    case kPrimitiveLines:
        value = tessellating ? D3D11_PRIMITIVE_TOPOLOGY_2_CONTROL_POINT_PATCHLIST : D3D11_PRIMITIVE_TOPOLOGY_LINELIST;
        break;
    case kPrimitiveLineStrip:
        value = tessellating ? D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED : D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP;
        break;
    case kPrimitivePoints:
        value = tessellating ? D3D11_PRIMITIVE_TOPOLOGY_1_CONTROL_POINT_PATCHLIST : D3D11_PRIMITIVE_TOPOLOGY_POINTLIST;
        break;
    }
    if (value == D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED || context == nullptr)
        return false;
    if (value != s_LastTopology)
    {
        context->IASetPrimitiveTopology(value);
        s_LastTopology = value;
    }
    return true;
}

UInt16* MapSharedIndexBuffer(UInt32 indexCount, UInt32& outBytes)
{
    outBytes = 0;
    const UInt32 bytes = 2 * std::min<UInt32>(indexCount, D3D11VBO::kMaxSharedIndices);
    const UInt32 wanted = std::max<UInt32>(bytes, kMinSharedIndexBytes);
    SharedIndexBuffer& shared = s_SharedIndexBuffer;
    ID3D11DeviceContext* context = GetD3D11Context();
    if (context == nullptr)
        return nullptr;
    HRESULT result = S_OK;
    if (shared.buffer == nullptr || shared.capacity < wanted)
    {
        ReleaseBuffer(shared.buffer);
        shared.capacity = wanted;
        shared.offset = 0;
        shared.buffer = CreateD3D11Buffer(wanted, D3D11_USAGE_DYNAMIC, D3D11_BIND_INDEX_BUFFER, D3D11_CPU_ACCESS_WRITE,
                                          nullptr, result);
        if (shared.buffer == nullptr)
        {
            LogPrintf("d3d11: failed to create custom index buffer of size %d [%x]\n", int(wanted), unsigned(result));
            shared.capacity = 0;
            return nullptr;
        }
        SetD3D11DebugName(shared.buffer, Format("IndexBufferCustomDynamic-%d", int(wanted)).c_str());
    }
    D3D11_MAPPED_SUBRESOURCE mapped;
    if (shared.offset + bytes > shared.capacity)
    {
        result = context->Map(shared.buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped);
        if (result != S_OK)
        {
            LogPrintf("d3d11: failed to lock shared index buffer with discard [%x]\n", unsigned(result));
            return nullptr;
        }
        shared.offset = 0;
    }
    else
    {
        result = context->Map(shared.buffer, 0, D3D11_MAP_WRITE_NO_OVERWRITE, 0, &mapped);
        if (result != S_OK)
        {
            LogPrintf("d3d11: failed to lock shared index buffer, offset %i size %i [%x]\n", int(shared.offset),
                      int(bytes), unsigned(result));
            return nullptr;
        }
    }
    outBytes = bytes;
    return reinterpret_cast<UInt16*>(static_cast<UInt8*>(mapped.pData) + shared.offset);
}

void UnmapSharedIndexBuffer()
{
    if (s_SharedIndexBuffer.buffer != nullptr && GetD3D11Context() != nullptr)
        GetD3D11Context()->Unmap(s_SharedIndexBuffer.buffer, 0);
}

ID3D11Buffer* GetD3D11SharedIndexBuffer() { return s_SharedIndexBuffer.buffer; }
UInt32 GetD3D11SharedIndexBufferOffset() { return s_SharedIndexBuffer.offset; }
void AdvanceD3D11SharedIndexBuffer(UInt32 bytes) { s_SharedIndexBuffer.offset += bytes; }

ID3D11Buffer* GetD3D11DefaultColorStream()
{
    if (s_DefaultColorStream != nullptr)
        return s_DefaultColorStream;
    std::vector<UInt8> white(kDefaultColorStreamBytes, 0xFF);
    HRESULT result = S_OK;
    s_DefaultColorStream = CreateD3D11Buffer(kDefaultColorStreamBytes, D3D11_USAGE_IMMUTABLE, D3D11_BIND_VERTEX_BUFFER,
                                             0, white.data(), result);
    return s_DefaultColorStream;
}

void ReleaseSharedIndexBuffers()
{
    ReleaseBuffer(s_SharedIndexBuffer.buffer);
    s_SharedIndexBuffer = SharedIndexBuffer();
    ReleaseBuffer(s_DefaultColorStream);
    ForgetD3D11InputAssemblerState();
}

void ForgetD3D11InputAssemblerState() { s_LastTopology = D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED; }

// D3D11VBO uploads --------------------------------------------------------------------------------

D3D11VBO::D3D11VBO(D3D11GfxDevice& device)
    : m_Device(device), m_VertexBuffers{}, m_StagingBuffers{}, m_VertexCount(0), m_IndexBuffer(nullptr),
      m_CPUIndices(nullptr), m_CPUIndexCount(0), m_IndexByteSize(0)
{
    std::memset(m_Channels, 0, sizeof(m_Channels));
}

D3D11VBO::~D3D11VBO()
{
    for (int stream = 0; stream < kMaxVertexStreams; ++stream)
        ReleaseStream(stream);
    ReleaseBuffer(m_IndexBuffer);
    VORNA_FREE(kMemVertexData, m_CPUIndices);
}

void D3D11VBO::ReleaseStream(int stream)
{
    ReleaseBuffer(m_VertexBuffers[stream]);
    ReleaseBuffer(m_StagingBuffers[stream]);
}

void D3D11VBO::UpdateVertexData(const VertexBufferData& buffer)
{
    ID3D11DeviceContext* context = GetD3D11Context();
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const UInt32 oldSize = CalcStreamSize(m_Streams[s], m_VertexCount);
        const UInt32 newSize = GetStreamByteSize(buffer, unsigned(s));
        m_Streams[s] = buffer.streams[s];
        if (newSize == 0)
        {
            ReleaseStream(s);
            continue;
        }
        if (m_VertexBuffers[s] == nullptr || newSize != oldSize)
        {
            ReleaseStream(s);
            HRESULT result = S_OK;
            m_VertexBuffers[s] = CreateD3D11Buffer(newSize, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, nullptr, result);
            if (m_VertexBuffers[s] != nullptr)
            {
                SetD3D11DebugName(m_VertexBuffers[s], Format("VertexBuffer-%d", int(newSize)).c_str());
                m_StagingBuffers[s] =
                    CreateD3D11Buffer(newSize, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_WRITE, nullptr, result);
                // Without its staging buffer the stream could never be filled: it counts as lost.
                if (m_StagingBuffers[s] == nullptr)
                    ReleaseStream(s);
                else
                    SetD3D11DebugName(m_StagingBuffers[s], Format("StagingVertexBuffer-%d", int(newSize)).c_str());
            }
            if (m_VertexBuffers[s] == nullptr)
            {
                LogPrintf("d3d11: failed to create vertex buffer of size %d [0x%X]\n", int(newSize), unsigned(result));
                continue;
            }
        }
        if (buffer.buffer != nullptr && context != nullptr)
        {
            D3D11_MAPPED_SUBRESOURCE mapped;
            if (context->Map(m_StagingBuffers[s], 0, D3D11_MAP_WRITE, 0, &mapped) != S_OK)
                continue;
            CopyStreamBytes(buffer, static_cast<UInt8*>(mapped.pData), unsigned(s));
            context->Unmap(m_StagingBuffers[s], 0);
            context->CopyResource(m_VertexBuffers[s], m_StagingBuffers[s]);
        }
    }
    std::memcpy(m_Channels, buffer.channels, sizeof(m_Channels));
    m_VertexCount = buffer.vertexCount;
}

void D3D11VBO::UpdateIndexData(const IndexBufferData& buffer)
{
    const UInt32 size = buffer.indices != nullptr ? 2 * buffer.count : 0;
    if (m_IndexBuffer != nullptr && size != m_IndexByteSize)
        ReleaseBuffer(m_IndexBuffer);
    HRESULT result = S_OK;
    if (m_IndexBuffer == nullptr)
    {
        m_IndexBuffer = CreateD3D11Buffer(size, D3D11_USAGE_DEFAULT, D3D11_BIND_INDEX_BUFFER, 0, nullptr, result);
        if (m_IndexBuffer == nullptr)
        {
            LogPrintf("d3d11: failed to create index buffer of size %d [0x%X]\n", int(size), unsigned(result));
            // Nothing valid is left to draw from.
            m_IndexByteSize = 0;
            return;
        }
        SetD3D11DebugName(m_IndexBuffer, Format("IndexBuffer-%d", int(size)).c_str());
    }
    m_IndexByteSize = size;
    if (buffer.indices == nullptr)
        return;
    VORNA_FREE(kMemVertexData, m_CPUIndices);
    m_CPUIndices = nullptr;
    m_CPUIndexCount = 0;
    const UInt32 copied = (1u << kPrimitiveTriangleStripDeprecated) | (1u << kPrimitiveQuads);
    if ((buffer.hasTopologies & copied) != 0)
    {
        m_CPUIndices = static_cast<UInt16*>(VORNA_MALLOC(kMemVertexData, size));
        std::memcpy(m_CPUIndices, buffer.indices, size);
        m_CPUIndexCount = buffer.count;
    }
    ID3D11DeviceContext* context = GetD3D11Context();
    ID3D11Buffer* staging = CreateD3D11Buffer(size, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_WRITE, nullptr, result);
    if (staging == nullptr || context == nullptr)
    {
        ReleaseBuffer(staging);
        return;
    }
    D3D11_MAPPED_SUBRESOURCE mapped;
    if (context->Map(staging, 0, D3D11_MAP_WRITE, 0, &mapped) == S_OK)
    {
        std::memcpy(mapped.pData, buffer.indices, size);
        context->Unmap(staging, 0);
        context->CopyResource(m_IndexBuffer, staging);
    }
    ReleaseBuffer(staging);
}

// D3D11VBO drawing ----------------------------------------------------------------------------------

void D3D11VBO::BindVertexStreams(const ShaderChannelBindings& channels)
{
    ID3D11DeviceContext* context = GetD3D11Context();
    int freeStream = -1;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        if (m_VertexBuffers[s] != nullptr)
        {
            const UINT stride = m_Streams[s].stride, offset = 0;
            context->IASetVertexBuffers(UINT(s), 1, &m_VertexBuffers[s], &stride, &offset);
        }
        else
            freeStream = s;
    }
    m_Device.UpdateFixedFunctionChannels(channels);
    m_Device.BeforeDrawCall(false);
    ChannelInfo layout[kShaderChannelCount];
    std::memcpy(layout, m_Channels, sizeof(layout));
    const bool needsColor = (channels.GetSourceMask() & (1u << kShaderChannelColor)) != 0;
    if (needsColor && m_Channels[kShaderChannelColor].dimension == 0)
    {
        if (freeStream < 0)
            DebugStringToFile("Need a free stream to add default vertex colors!", 0, kD3D11VBOSource, __LINE__, kError);
        else if (ID3D11Buffer* colors = GetD3D11DefaultColorStream())
        {
            const UINT stride = 4, offset = 0;
            context->IASetVertexBuffers(UINT(freeStream), 1, &colors, &stride, &offset);
            layout[kShaderChannelColor] = {UInt8(freeStream), 0, kVertexFormatColor, 1};
        }
    }
    SetInputLayout(context, GetD3D11InputLayouts().GetInputLayout(layout));
}

int D3D11VBO::DrawListThroughSharedBuffer(const UInt16* indices, UInt32 indexCount, UInt32 perPrimitive,
                                          GfxPrimitiveType topology, UInt32& outPrimitives)
{
    ID3D11DeviceContext* context = GetD3D11Context();
    const UInt32 pieceIndices = perPrimitive != 0 ? kMaxSharedIndices / perPrimitive * perPrimitive : indexCount;
    int draws = 0;
    for (UInt32 done = 0; done < indexCount;)
    {
        const UInt32 count = std::min(indexCount - done, pieceIndices);
        UInt32 bytes = 0;
        UInt16* destination = MapSharedIndexBuffer(count, bytes);
        if (destination == nullptr)
            break;
        std::memcpy(destination, indices + done, std::min(bytes, count * 2));
        UnmapSharedIndexBuffer();
        BindSharedIndexBuffer(context);
        if (!SetD3D11Topology(topology, m_Device, context))
            break;
        context->DrawIndexed(count, GetD3D11SharedIndexBufferOffset() / 2, 0);
        AdvanceD3D11SharedIndexBuffer(bytes);
        outPrimitives += UInt32(PrimitiveCountForIndices(topology, int(count), false));
        ++draws;
        done += count;
    }
    return draws;
}

int D3D11VBO::DrawQuadsThroughSharedBuffer(const UInt16* quads, UInt32 quadCount, UInt32& outTriangles)
{
    ID3D11DeviceContext* context = GetD3D11Context();
    int draws = 0;
    for (UInt32 done = 0; done < quadCount;)
    {
        const UInt32 piece = std::min<UInt32>(quadCount - done, kMaxQuadsPerMap);
        UInt32 bytes = 0;
        UInt16* destination = MapSharedIndexBuffer(piece * 6, bytes);
        if (destination == nullptr)
            break;
        const UInt32 written = ConvertQuadIndicesToTriangles(destination, bytes, quads + done * 4, piece);
        UnmapSharedIndexBuffer();
        if (written == 0)
            break;
        BindSharedIndexBuffer(context);
        if (!SetD3D11Topology(kPrimitiveTriangles, m_Device, context))
            break;
        context->DrawIndexed(written * 6, GetD3D11SharedIndexBufferOffset() / 2, 0);
        AdvanceD3D11SharedIndexBuffer(written * 12);
        outTriangles += written * 2;
        ++draws;
        done += written;
    }
    return draws;
}

void D3D11VBO::DrawVBO(const ShaderChannelBindings& channels, UInt32 firstIndexByte, UInt32 indexCount,
                       GfxPrimitiveType topology, UInt32 firstVertex, UInt32 vertexCount)
{
    if (m_IndexByteSize == 0)
        return;
    ID3D11DeviceContext* context = GetD3D11Context();
    if (m_VertexBuffers[0] == nullptr || m_IndexBuffer == nullptr || context == nullptr)
    {
        LogPrintf("d3d: VB or IB is null\n");
        return;
    }
    // The range comes from the mesh's sub-mesh records: one outside the indices draws nothing.
    const UInt32 firstIndex = firstIndexByte / 2;
    if ((firstIndexByte & 1) != 0 || firstIndex > m_IndexByteSize / 2 || indexCount > m_IndexByteSize / 2 - firstIndex)
        return;
    BindVertexStreams(channels);
    const bool tessellating = IsTessellating(m_Device);
    if (tessellating && topology == kPrimitiveTriangleStripDeprecated)
    {
        if (m_CPUIndices == nullptr)
            return;
        // The strip as a triangle list, drawn as 3-control-point patches in pieces that fit a map.
        const UInt16* strip = m_CPUIndices + firstIndex;
        const int triangles = CountTrianglesInStrip(strip, int(indexCount));
        std::vector<UInt16> list(size_t(triangles) * 3);
        if (triangles > 0)
            Destripify(strip, int(indexCount), list.data());
        UInt32 primitives = 0;
        const int draws = DrawListThroughSharedBuffer(list.data(), UInt32(list.size()), 3, kPrimitiveTriangles, primitives);
        AddDrawStats(m_Device, draws, primitives, vertexCount);
        return;
    }
    if (topology == kPrimitiveQuads && !tessellating)
    {
        if (m_CPUIndices == nullptr)
            return;
        UInt32 triangles = 0;
        const int draws = DrawQuadsThroughSharedBuffer(m_CPUIndices + firstIndex, indexCount / 4, triangles);
        AddDrawStats(m_Device, draws, triangles, vertexCount);
        return;
    }
    context->IASetIndexBuffer(m_IndexBuffer, DXGI_FORMAT_R16_UINT, 0);
    if (!SetD3D11Topology(topology, m_Device, context))
        return;
    context->DrawIndexed(indexCount, firstIndex, 0);
    AddDrawStats(m_Device, 1, UInt32(PrimitiveCountForIndices(topology, int(indexCount), false)), vertexCount);
}

void D3D11VBO::DrawCustomIndexed(const ShaderChannelBindings& channels, const UInt16* indices, UInt32 indexCount,
                                 GfxPrimitiveType topology, UInt32 vertexRangeBegin, UInt32 vertexRangeEnd,
                                 UInt32 drawVertexCount)
{
    ID3D11DeviceContext* context = GetD3D11Context();
    if (m_VertexBuffers[0] == nullptr || context == nullptr)
    {
        LogPrintf("d3d11: VB is null\n");
        return;
    }
    if (indices == nullptr || indexCount == 0)
        return;
    const bool tessellating = IsTessellating(m_Device);
    const UInt32 perPrimitive = IndicesPerListPrimitive(topology);
    if (perPrimitive == 0 && indexCount > kMaxSharedIndices)
    {
        DebugStringToFile(Format("d3d11: a strip of %u indices exceeds the %d indices of one draw", indexCount,
                                 int(kMaxSharedIndices)),
                          0, kD3D11VBOSource, __LINE__, kError);
        return;
    }
    BindVertexStreams(channels);
    int draws = 0;
    UInt32 primitives = 0;
    if (topology == kPrimitiveQuads && !tessellating)
        draws = DrawQuadsThroughSharedBuffer(indices, indexCount / 4, primitives);
    else
        draws = DrawListThroughSharedBuffer(indices, indexCount, perPrimitive, topology, primitives);
    AddDrawStats(m_Device, draws, primitives, drawVertexCount);
}

// Mapping and loss -------------------------------------------------------------------------------------

bool D3D11VBO::MapVertexStream(VertexStreamData& outData, unsigned stream)
{
    ID3D11DeviceContext* context = GetD3D11Context();
    if (stream >= kMaxVertexStreams || m_VertexBuffers[stream] == nullptr || context == nullptr)
    {
        LogPrintf("d3d11: attempt to map null vertex buffer\n");
        return false;
    }
    const UInt32 size = CalcStreamSize(m_Streams[stream], m_VertexCount);
    D3D11_MAPPED_SUBRESOURCE mapped;
    const HRESULT result = context->Map(m_StagingBuffers[stream], 0, D3D11_MAP_WRITE, 0, &mapped);
    if (result != S_OK)
    {
        LogPrintf("d3d11: failed to map vertex buffer %p of size %i [%x]\n", static_cast<void*>(m_VertexBuffers[stream]),
                  int(size), unsigned(result));
        return false;
    }
    LendMappedStream(stream, static_cast<UInt8*>(mapped.pData), m_VertexCount, outData);
    m_Device.GetFrameStats().AddVBOUpload(int(size));
    return true;
}

void D3D11VBO::UnmapVertexStream(unsigned stream)
{
    ID3D11DeviceContext* context = GetD3D11Context();
    if (stream >= kMaxVertexStreams || !m_StreamMapped[stream] || context == nullptr)
        return;
    m_StreamMapped[stream] = 0;
    if (m_StagingBuffers[stream] == nullptr)
        return;
    context->Unmap(m_StagingBuffers[stream], 0);
    context->CopyResource(m_VertexBuffers[stream], m_StagingBuffers[stream]);
}

bool D3D11VBO::IsVertexBufferLost() const
{
    for (int s = 0; s < kMaxVertexStreams; ++s)
        if (m_Streams[s].channelMask != 0 && m_VertexBuffers[s] == nullptr)
            return true;
    return false;
}

int D3D11VBO::GetRuntimeMemorySize() const
{
    UInt32 strides = 0;
    for (const StreamInfo& stream : m_Streams)
        strides += stream.stride;
    return int(strides * m_VertexCount + m_IndexByteSize);
}

// DynamicD3D11VBO --------------------------------------------------------------------------------------

DynamicD3D11VBO::DynamicD3D11VBO(D3D11GfxDevice& device, UInt32 vertexCapacity, UInt32 indexCapacity)
    : m_Device(device), m_VertexCapacity(vertexCapacity), m_IndexCapacity(indexCapacity)
{
}

DynamicD3D11VBO::~DynamicD3D11VBO()
{
    ReleaseBuffer(m_VertexBuffer);
    ReleaseBuffer(m_IndexBuffer);
    ReleaseBuffer(m_QuadsIndexBuffer);
}

bool DynamicD3D11VBO::GetChunk(UInt32 shaderChannelMask, UInt32 maxVertices, UInt32 maxIndices,
                               DynamicVBORenderMode mode, void** outVB, void** outIB)
{
    m_LendedChunk = true;
    m_LastChunkShaderChannelMask = shaderChannelMask;
    m_LastRenderMode = mode;
    m_IndexMapped = false;
    if (outVB != nullptr)
        *outVB = nullptr;
    if (outIB != nullptr)
        *outIB = nullptr;
    if (maxVertices == 0)
        maxVertices = 8;
    ChannelInfo layout[kShaderChannelCount];
    const UInt32 stride = CalcDefaultChannelLayout(shaderChannelMask, layout);
    m_LastChunkStride = stride;
    ID3D11DeviceContext* context = GetD3D11Context();
    // A chunk without channels (or so large that its bytes overflow) has nothing to hold it.
    const UInt64 wideBytes = UInt64(stride) * maxVertices;
    bool result = stride != 0 && context != nullptr && wideBytes <= 0x40000000u;
    const UInt32 vertexBytes = UInt32(wideBytes);
    if (result && vertexBytes > m_VertexCapacity)
    {
        m_VertexCapacity = 2 * vertexBytes;
        ReleaseBuffer(m_VertexBuffer);
    }
    HRESULT hr = S_OK;
    if (result && m_VertexBuffer == nullptr)
    {
        m_VertexBuffer = CreateD3D11Buffer(m_VertexCapacity, D3D11_USAGE_DYNAMIC, D3D11_BIND_VERTEX_BUFFER,
                                           D3D11_CPU_ACCESS_WRITE, nullptr, hr);
        if (m_VertexBuffer == nullptr)
        {
            LogPrintf("d3d11: failed to create dynamic vertex buffer of size %d [%x]\n", int(m_VertexCapacity),
                      unsigned(hr));
            result = false;
        }
        else
            SetD3D11DebugName(m_VertexBuffer, Format("VertexBufferDynamic-%d", int(m_VertexCapacity)).c_str());
    }
    if (result)
    {
        m_VertexOffset = (m_VertexOffset + stride - 1) / stride * stride;
        D3D11_MAPPED_SUBRESOURCE mapped;
        if (UInt64(m_VertexOffset) + vertexBytes > m_VertexCapacity)
        {
            hr = context->Map(m_VertexBuffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped);
            if (hr != S_OK)
                LogPrintf("d3d11: failed to lock dynamic vertex buffer with discard [%x]\n", unsigned(hr));
            m_VertexOffset = 0;
        }
        else
        {
            hr = context->Map(m_VertexBuffer, 0, D3D11_MAP_WRITE_NO_OVERWRITE, 0, &mapped);
            if (hr != S_OK)
                LogPrintf("d3d11: failed to lock vertex index buffer, offset %i size %i [%x]\n", int(m_VertexOffset),
                          int(vertexBytes), unsigned(hr));
        }
        result = hr == S_OK;
        if (result && outVB != nullptr)
            *outVB = static_cast<UInt8*>(mapped.pData) + m_VertexOffset;
        m_FirstVertex = m_VertexOffset / stride;
    }
    const bool indexed = mode == kDrawIndexedTriangles || mode == kDrawIndexedTriangleStrip;
    if (result && indexed && maxIndices > 0)
    {
        const UInt64 wideIndexBytes = UInt64(maxIndices) * 2;
        const UInt32 indexBytes = UInt32(std::min<UInt64>(wideIndexBytes, 0x40000000u));
        if (indexBytes > m_IndexCapacity)
        {
            m_IndexCapacity = 2 * indexBytes;
            ReleaseBuffer(m_IndexBuffer);
        }
        if (m_IndexBuffer == nullptr)
        {
            m_IndexBuffer = CreateD3D11Buffer(m_IndexCapacity, D3D11_USAGE_DYNAMIC, D3D11_BIND_INDEX_BUFFER,
                                              D3D11_CPU_ACCESS_WRITE, nullptr, hr);
            if (m_IndexBuffer == nullptr)
                LogPrintf("d3d11: failed to create dynamic index buffer of size %d [%x]\n", int(m_IndexCapacity),
                          unsigned(hr));
            else
                SetD3D11DebugName(m_IndexBuffer, Format("IndexBufferDynamic-%d", int(m_IndexCapacity)).c_str());
        }
        D3D11_MAPPED_SUBRESOURCE mapped;
        if (m_IndexBuffer == nullptr)
            hr = E_FAIL;
        else if (UInt64(m_IndexOffset) + indexBytes > m_IndexCapacity)
        {
            hr = context->Map(m_IndexBuffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped);
            if (hr != S_OK)
                LogPrintf("d3d11: failed to lock dynamic index buffer with discard [%x]\n", unsigned(hr));
            m_IndexOffset = 0;
        }
        else
        {
            hr = context->Map(m_IndexBuffer, 0, D3D11_MAP_WRITE_NO_OVERWRITE, 0, &mapped);
            if (hr != S_OK)
                LogPrintf("d3d11: failed to lock dynamic index buffer, offset %i size %i [%x]\n", int(m_IndexOffset),
                          int(indexBytes), unsigned(hr));
        }
        if (hr != S_OK)
        {
            context->Unmap(m_VertexBuffer, 0);
            if (outVB != nullptr)
                *outVB = nullptr;
            result = false;
        }
        else
        {
            m_IndexMapped = true;
            if (outIB != nullptr)
                *outIB = static_cast<UInt8*>(mapped.pData) + m_IndexOffset;
            m_FirstIndex = m_IndexOffset / 2;
        }
    }
    if (!result)
        m_LendedChunk = false;
    return result;
}

void DynamicD3D11VBO::ReleaseChunk(UInt32 actualVertices, UInt32 actualIndices)
{
    if (!m_LendedChunk)
        return;
    m_LendedChunk = false;
    m_LastChunkVertices = actualVertices;
    m_LastChunkIndices = actualIndices;
    ID3D11DeviceContext* context = GetD3D11Context();
    context->Unmap(m_VertexBuffer, 0);
    if (m_IndexMapped)
        context->Unmap(m_IndexBuffer, 0);
    m_IndexMapped = false;
    const bool indexed = m_LastRenderMode == kDrawIndexedTriangles || m_LastRenderMode == kDrawIndexedTriangleStrip;
    if (actualVertices == 0 || (indexed && actualIndices == 0))
    {
        m_LastChunkShaderChannelMask = 0;
        return;
    }
    m_VertexOffset += actualVertices * m_LastChunkStride;
    m_IndexOffset += 2 * actualIndices;
}

bool DynamicD3D11VBO::CreateQuadsIndexBuffer()
{
    if (m_QuadsIndexBuffer != nullptr)
        return true;
    std::vector<UInt16> indices(size_t(kQuadsIndexBufferQuads) * 6);
    FillQuadListIndices(indices.data(), kQuadsIndexBufferQuads);
    HRESULT hr = S_OK;
    m_QuadsIndexBuffer = CreateD3D11Buffer(kQuadsIndexBufferBytes, D3D11_USAGE_IMMUTABLE, D3D11_BIND_INDEX_BUFFER, 0,
                                           indices.data(), hr);
    if (m_QuadsIndexBuffer == nullptr)
        LogPrintf("d3d11: failed to create quads index buffer [%x]\n", unsigned(hr));
    SetD3D11DebugName(m_QuadsIndexBuffer, "IndexBufferQuads");
    return m_QuadsIndexBuffer != nullptr;
}

void DynamicD3D11VBO::DrawChunk(const ShaderChannelBindings& channels)
{
    ID3D11DeviceContext* context = GetD3D11Context();
    if (m_LastChunkShaderChannelMask == 0 || m_LendedChunk || m_VertexBuffer == nullptr || context == nullptr)
        return;
    const UINT stride = m_LastChunkStride, offset = 0;
    context->IASetVertexBuffers(0, 1, &m_VertexBuffer, &stride, &offset);
    m_Device.UpdateFixedFunctionChannels(channels);
    m_Device.BeforeDrawCall(false);
    SetInputLayout(context, GetD3D11InputLayouts().GetInputLayoutForChannelMask(m_LastChunkShaderChannelMask));
    const UInt32 vertices = m_LastChunkVertices, indices = m_LastChunkIndices;
    UInt32 primitives = 0;
    int draws = 0;
    switch (m_LastRenderMode)
    {
    case kDrawTriangleStrip:
        if (!SetD3D11Topology(kPrimitiveTriangleStripDeprecated, m_Device, context))
            return;
        context->Draw(vertices, m_FirstVertex);
        primitives = vertices >= 2 ? vertices - 2 : 0;
        draws = 1;
        break;
    case kDrawIndexedTriangleStrip:
        if (!SetD3D11Topology(kPrimitiveTriangleStripDeprecated, m_Device, context))
            return;
        context->IASetIndexBuffer(m_IndexBuffer, DXGI_FORMAT_R16_UINT, 0);
        context->DrawIndexed(indices, m_FirstIndex, int32_t(m_FirstVertex));
        primitives = indices >= 2 ? indices - 2 : 0;
        draws = 1;
        break;
    case kDrawQuads:
    {
        if (!SetD3D11Topology(kPrimitiveTriangles, m_Device, context))
            return;
        if (!CreateQuadsIndexBuffer())
            break;
        context->IASetIndexBuffer(m_QuadsIndexBuffer, DXGI_FORMAT_R16_UINT, 0);
        // The quads buffer holds 16380 quads: longer chunks go out in pieces from later vertices.
        const UInt32 quads = vertices / 4;
        for (UInt32 done = 0; done < quads; done += kQuadsIndexBufferQuads)
        {
            const UInt32 piece = std::min<UInt32>(quads - done, kQuadsIndexBufferQuads);
            context->DrawIndexed(piece * 6, 0, int32_t(m_FirstVertex + done * 4));
            ++draws;
        }
        primitives = vertices / 2;
        break;
    }
    default:
        context->IASetIndexBuffer(m_IndexBuffer, DXGI_FORMAT_R16_UINT, 0);
        if (!SetD3D11Topology(kPrimitiveTriangles, m_Device, context))
            return;
        context->DrawIndexed(indices, m_FirstIndex, int32_t(m_FirstVertex));
        primitives = indices / 3;
        draws = 1;
        break;
    }
    AddDrawStats(m_Device, draws, primitives, vertices);
}

// Index: shared buffers and the input assembler / D3D11VBO uploads / D3D11VBO drawing / mapping
// and loss / DynamicD3D11VBO.
#include "Runtime/GfxDevice/d3d11/D3D11VBO.h"
#include <algorithm>
#include <cstring>
#include <vector>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Geometry/TriangleStrips.h"
#include "Runtime/GfxDevice/d3d/SharedIndexBufferD3D.h"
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
    // 65536 vertices of 4 bytes: one colour for every vertex that a 16-bit index can reach.
    kDefaultColorStreamBytes = 262144,
    // Six 16-bit indices, 12 bytes, per quad: 16380 quads take 196560 bytes. Their 65520 vertices
    // still fit 16-bit indices.
    kQuadsIndexBufferBytes = DynamicD3D11VBO::kQuadsIndexBufferQuads * 12,
};

// The buffer and its write position belong together: a position kept from an older buffer would be
// wrong for a new one, so ReleaseSharedIndexBuffers resets both.
struct SharedIndexBuffer
{
    ID3D11Buffer* buffer = nullptr;
    RingBufferD3D ring = {0, 0};
};
// Process-wide, used by the thread that owns the device.
SharedIndexBuffer s_SharedIndexBuffer;
ID3D11Buffer* s_DefaultColorStream = nullptr;
// The topology last given to the context, kept to skip redundant calls. UNDEFINED stands for "not
// known": SetD3D11Topology never binds that value, so the next draw is sure to set its own.
D3D11_PRIMITIVE_TOPOLOGY s_LastTopology = D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;

EngineString D3D11ResultText(HRESULT result) { return Format("%x", unsigned(result)); }
const RingBufferTextsD3D kSharedIndexBufferTexts = {"d3d11", D3D11ResultText, "custom index buffer",
                                                    "shared index buffer", "shared index buffer"};
const RingBufferTextsD3D kDynamicVertexTexts = {"d3d11", D3D11ResultText, "dynamic vertex buffer",
                                                "dynamic vertex buffer", "vertex index buffer"};
const RingBufferTextsD3D kDynamicIndexTexts = {"d3d11", D3D11ResultText, "dynamic index buffer", "dynamic index buffer",
                                               "dynamic index buffer"};
// DrawListThroughSharedBuffer cuts its pieces by the class's constant, while the shared Direct3D
// code has its own limit; if the two differed, a piece could exceed what one map takes.
static_assert(int(D3D11VBO::kMaxSharedIndices) == int(kMaxSharedIndicesD3D), "one map of the shared index buffer");
// Gives the shared drawing code its access to this device's index ring: map, unmap, read the byte
// offset, and advance it.
const SharedIndexBufferCallsD3D kSharedIndexCalls = {MapSharedIndexBuffer, UnmapSharedIndexBuffer,
                                                     GetD3D11SharedIndexBufferOffset, AdvanceD3D11SharedIndexBuffer};

// Takes the pointer by reference and nulls it, so a second release does nothing and the null tests
// elsewhere in the file can decide whether a buffer must be made.
void ReleaseBuffer(ID3D11Buffer*& buffer)
{
    if (buffer != nullptr)
        buffer->Release();
    buffer = nullptr;
}

// Returns a buffer with one reference owned by the caller, or null with the reason in outResult.
// Null data leaves the contents undefined, which immutable buffers do not allow: they must be
// given their data here.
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
    device.GetFrameStats().AddDraws(calls, int(primitives), int(vertices));
}

// Either stage is enough: the input assembler must then be given patch lists instead of ordinary
// primitives.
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
    // Quads reach this count as a list only while tessellating, as patches of 4 control points.
    // Otherwise DrawCustomIndexed sends them through the quad path, which writes 6 indices each.
    case kPrimitiveQuads: return 4;
    case kPrimitiveLines: return 2;
    case kPrimitivePoints: return 1;
    default: return 0;
    }
}

// A dynamic buffer (the shared or a dynamic VBO's ring) for the bind flags, named for the
// debugger by its kind and capacity.
ID3D11Buffer* CreateDynamicBuffer(UInt32 capacity, UINT bind, const char* debugName, HRESULT& outResult)
{
    // A dynamic buffer is created empty and filled through Map, for which Direct3D requires CPU
    // write access.
    ID3D11Buffer* buffer = CreateD3D11Buffer(capacity, D3D11_USAGE_DYNAMIC, bind, D3D11_CPU_ACCESS_WRITE, nullptr, outResult);
    if (buffer != nullptr)
        SetD3D11DebugName(buffer, Format("%s-%d", debugName, int(capacity)).c_str());
    return buffer;
}

// Maps a ring's buffer with discard or no-overwrite; outData is the chunk at offset.
HRESULT MapAtOffset(ID3D11DeviceContext* context, ID3D11Buffer* buffer, bool discard, UInt32 offset, void*& outData)
{
    D3D11_MAPPED_SUBRESOURCE mapped;
    const HRESULT result =
        context->Map(buffer, 0, discard ? D3D11_MAP_WRITE_DISCARD : D3D11_MAP_WRITE_NO_OVERWRITE, 0, &mapped);
    // Map gives the start of the buffer even for a no-overwrite map, so the chunk's offset is
    // added here. On failure outData is null and the result tells why.
    outData = result == S_OK ? static_cast<UInt8*>(mapped.pData) + offset : nullptr;
    return result;
}

void BindSharedIndexBuffer(ID3D11DeviceContext* context)
{
    // Bound from byte 0, so draws select their chunk by start index. The buffer is fetched anew
    // for each bind because mapping may have replaced it with another one.
    context->IASetIndexBuffer(GetD3D11SharedIndexBuffer(), DXGI_FORMAT_R16_UINT, 0);
}
}  // namespace

// Shared buffers and the input assembler -------------------------------------------------------

bool SetD3D11Topology(GfxPrimitiveType topology, D3D11GfxDevice& device, ID3D11DeviceContext* context)
{
    // With a hull or domain shader active, lists become patch lists whose control point count is
    // the primitive's vertex count. The test is made per call because the same mesh may be drawn
    // with and without tessellation.
    const bool tessellating = IsTessellating(device);
    D3D11_PRIMITIVE_TOPOLOGY value = D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;
    switch (topology)
    {
    case kPrimitiveTriangles:
        value = tessellating ? D3D11_PRIMITIVE_TOPOLOGY_3_CONTROL_POINT_PATCHLIST : D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST;
        break;
    case kPrimitiveTriangleStripDeprecated:
        // Strips have no patch-list counterpart. The value stays UNDEFINED, the function returns
        // false and the caller must not draw; DrawVBO avoids this for triangle strips by expanding
        // them to a list.
        value = tessellating ? D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED : D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP;
        break;
    case kPrimitiveQuads:
        // Direct3D 11 has no quad topology. Without tessellation the caller must therefore supply
        // triangle indices, 6 per quad, and not the 4 of the source.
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
    // The comparison holds only while the topology is set through here; after the context's state
    // is cleared, ForgetD3D11InputAssemblerState must be called or a needed bind is skipped.
    if (value != s_LastTopology)
    {
        context->IASetPrimitiveTopology(value);
        s_LastTopology = value;
    }
    return true;
}

// Returns room for indexCount 16-bit indices in the shared ring, or null with outBytes 0 when
// there is no context. The shared code decides between growing, discarding and appending; the two
// callbacks only create and map. The memory is for writing and must be unmapped before the draw
// that reads it.
UInt16* MapSharedIndexBuffer(UInt32 indexCount, UInt32& outBytes)
{
    outBytes = 0;
    ID3D11DeviceContext* context = GetD3D11Context();
    if (context == nullptr)
        return nullptr;
    return LockSharedIndicesD3D(
        s_SharedIndexBuffer.buffer, s_SharedIndexBuffer.ring, indexCount, kSharedIndexBufferTexts, ReleaseBuffer,
        [](UInt32 bytes, HRESULT& result) {
            return CreateDynamicBuffer(bytes, D3D11_BIND_INDEX_BUFFER, "IndexBufferCustomDynamic", result);
        },
        [context](ID3D11Buffer* buffer, bool discard, UInt32 offset, UInt32, void*& outData) {
            return MapAtOffset(context, buffer, discard, offset, outData);
        },
        outBytes);
}

void UnmapSharedIndexBuffer()
{
    // Both are tested because the buffer or the context may be gone by the time of the call; there
    // is then nothing to unmap.
    if (s_SharedIndexBuffer.buffer != nullptr && GetD3D11Context() != nullptr)
        GetD3D11Context()->Unmap(s_SharedIndexBuffer.buffer, 0);
}

ID3D11Buffer* GetD3D11SharedIndexBuffer() { return s_SharedIndexBuffer.buffer; }
UInt32 GetD3D11SharedIndexBufferOffset() { return s_SharedIndexBuffer.ring.offset; }
// The amount is in bytes, while DrawIndexed counts indices: at 2 bytes each, byte offset 600 is
// start index 300.
void AdvanceD3D11SharedIndexBuffer(UInt32 bytes) { s_SharedIndexBuffer.ring.offset += bytes; }

// A stream of opaque white for meshes without colours, made on first use and kept until
// ReleaseSharedIndexBuffers. The caller gets no reference of its own. After a failed creation it
// returns null, and the next call tries again.
ID3D11Buffer* GetD3D11DefaultColorStream()
{
    if (s_DefaultColorStream != nullptr)
        return s_DefaultColorStream;
    // Every byte is 0xFF, so the stream reads as white with full alpha whatever the order of the
    // colour components. The vector is needed only during creation, which copies it.
    std::vector<UInt8> white(kDefaultColorStreamBytes, 0xFF);
    HRESULT result = S_OK;
    s_DefaultColorStream = CreateD3D11Buffer(kDefaultColorStreamBytes, D3D11_USAGE_IMMUTABLE, D3D11_BIND_VERTEX_BUFFER,
                                             0, white.data(), result);
    return s_DefaultColorStream;
}

void ReleaseSharedIndexBuffers()
{
    ReleaseBuffer(s_SharedIndexBuffer.buffer);
    // Assigning a fresh record overwrites the pointer, so the release has to come before it. The
    // ring's position starts again from zero with the next buffer.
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
    // Dimension 0 in every channel means "absent" until UpdateVertexData copies the mesh's
    // description.
    std::memset(m_Channels, 0, sizeof(m_Channels));
}

D3D11VBO::~D3D11VBO()
{
    for (int stream = 0; stream < kMaxVertexStreams; ++stream)
        ReleaseStream(stream);
    ReleaseBuffer(m_IndexBuffer);
    VORNA_FREE(kMemVertexData, m_CPUIndices);
}

// The two buffers of a stream are released together, which keeps the rule that a stream with a
// vertex buffer also has its staging buffer. MapVertexStream and UpdateVertexData map the staging
// buffer on the strength of it.
void D3D11VBO::ReleaseStream(int stream)
{
    ReleaseBuffer(m_VertexBuffers[stream]);
    ReleaseBuffer(m_StagingBuffers[stream]);
}

// Brings each stream to the new layout and size, then copies the data by way of the staging
// buffer. A stream that fails is logged or skipped and the others go on, so callers find out about
// missing buffers through IsVertexBufferLost.
void D3D11VBO::UpdateVertexData(const VertexBufferData& buffer)
{
    ID3D11DeviceContext* context = GetD3D11Context();
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        UInt32 oldSize = 0;
        // m_VertexCount is still the count of the previous data here, as the old size requires;
        // that is why it is replaced only after the loop.
        const UInt32 newSize = TakeStreamLayout(buffer, unsigned(s), m_VertexCount, oldSize);
        if (newSize == 0)
        {
            ReleaseStream(s);
            continue;
        }
        // Buffers of unchanged size are reused and only their contents replaced, which spares two
        // creations per stream when a mesh is updated in place.
        if (m_VertexBuffers[s] == nullptr || newSize != oldSize)
        {
            ReleaseStream(s);
            HRESULT result = S_OK;
            // The CPU cannot map a default-usage buffer in plain Direct3D 11, hence the staging
            // twin. Both have newSize bytes because CopyResource demands equal sizes.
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
        // Without source data the buffers exist but are not filled; MapVertexStream can supply the
        // contents afterwards.
        if (buffer.buffer != nullptr && context != nullptr)
        {
            D3D11_MAPPED_SUBRESOURCE mapped;
            if (context->Map(m_StagingBuffers[s], 0, D3D11_MAP_WRITE, 0, &mapped) != S_OK)
                continue;
            CopyStreamBytes(buffer, static_cast<UInt8*>(mapped.pData), unsigned(s));
            // Unmapped before the copy, since the GPU may not use a resource that is still mapped.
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
    // A buffer of the same size is kept and refilled. With another size it must go, because
    // CopyResource below needs a staging buffer and a target of equal size.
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
    // The old copy is dropped before the topologies are looked at. A mesh that no longer has
    // strips or quads is thus left with a null copy, and not with the indices of its previous
    // data.
    VORNA_FREE(kMemVertexData, m_CPUIndices);
    m_CPUIndices = nullptr;
    m_CPUIndexCount = 0;
    // Two topologies may need rewriting at draw time, and the GPU buffer cannot be read back for
    // that: strips are expanded while tessellating, quads while not. Other meshes are spared the
    // second copy in memory.
    const UInt32 copied = (1u << kPrimitiveTriangleStripDeprecated) | (1u << kPrimitiveQuads);
    if ((buffer.hasTopologies & copied) != 0)
    {
        m_CPUIndices = static_cast<UInt16*>(VORNA_MALLOC(kMemVertexData, size));
        std::memcpy(m_CPUIndices, buffer.indices, size);
        m_CPUIndexCount = buffer.count;
    }
    ID3D11DeviceContext* context = GetD3D11Context();
    // Unlike the vertex streams, indices get a staging buffer just for this upload. It may be
    // released right after CopyResource, because the runtime keeps resources alive while queued
    // commands use them.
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
    // Ends as the highest stream without a buffer, or -1 when every stream has one. It is the slot
    // for the default colours, so it cannot displace the mesh's own data.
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
    // A copy is changed, not m_Channels: the default colours belong to this draw's bindings, and
    // the mesh must still count as having none.
    ChannelInfo layout[kShaderChannelCount];
    std::memcpy(layout, m_Channels, sizeof(layout));
    const bool needsColor = (channels.GetSourceMask() & (1u << kShaderChannelColor)) != 0;
    // Only when the bindings read the colour and the mesh lacks it. With no free stream the error
    // is logged and the draw goes on, the colour element then reading stream 0.
    if (needsColor && m_Channels[kShaderChannelColor].dimension == 0)
    {
        if (freeStream < 0)
            DebugStringToFile("Need a free stream to add default vertex colors!", 0, kD3D11VBOSource, __LINE__, kError);
        else if (ID3D11Buffer* colors = GetD3D11DefaultColorStream())
        {
            // Stride 4 steps one white pixel per vertex. A stride of 0 would repeat the first, but
            // the buffer is sized to be stepped through.
            const UINT stride = 4, offset = 0;
            context->IASetVertexBuffers(UINT(freeStream), 1, &colors, &stride, &offset);
            layout[kShaderChannelColor] = {UInt8(freeStream), 0, kVertexFormatColor, 1};
        }
    }
    // Comes last because it needs the final channel table and the signature of the program in use,
    // which must be current by now. A null layout is passed on and unbinds the old one.
    SetInputLayout(context, GetD3D11InputLayouts().GetInputLayout(layout));
}

int D3D11VBO::DrawListThroughSharedBuffer(const UInt16* indices, UInt32 indexCount, UInt32 perPrimitive,
                                          GfxPrimitiveType topology, UInt32& outPrimitives)
{
    ID3D11DeviceContext* context = GetD3D11Context();
    // Rounds the limit down to whole primitives so that no triangle is cut between pieces: a limit
    // of 100 with 3 indices each would give pieces of 99. Strips (0) go out as one piece, so their
    // caller must check the length first.
    const UInt32 pieceIndices = perPrimitive != 0 ? kMaxSharedIndices / perPrimitive * perPrimitive : indexCount;
    return DrawIndicesThroughSharedIndicesD3D(
        kSharedIndexCalls, indices, indexCount, pieceIndices,
        [topology](UInt32 count) { return UInt32(PrimitiveCountForIndices(topology, int(count), false)); },
        [&](UInt32 startIndex, UInt32 count) {
            BindSharedIndexBuffer(context);
            // Returning false reports that the piece was not drawn, as for a strip topology while
            // tessellating. On success the start index selects the chunk, so the base vertex stays
            // 0.
            if (!SetD3D11Topology(topology, m_Device, context))
                return false;
            context->DrawIndexed(count, startIndex, 0);
            return true;
        },
        outPrimitives);
}

// Copies quads into the shared ring as two triangles each, in batches of at most kMaxQuadsPerMap,
// and returns the number of draw calls. The source has 4 indices per quad, the ring 6.
int D3D11VBO::DrawQuadsThroughSharedBuffer(const UInt16* quads, UInt32 quadCount, UInt32& outTriangles)
{
    ID3D11DeviceContext* context = GetD3D11Context();
    return DrawQuadsThroughSharedIndicesD3D(kSharedIndexCalls, quads, quadCount, kMaxQuadsPerMap,
                                            [&](UInt32 startIndex, UInt32 written) {
                                                BindSharedIndexBuffer(context);
                                                if (!SetD3D11Topology(kPrimitiveTriangles, m_Device, context))
                                                    return false;
                                                // The callback's second argument counts quads, not
                                                // indices: 100 quads written are drawn as 600
                                                // indices.
                                                context->DrawIndexed(written * 6, startIndex, 0);
                                                return true;
                                            },
                                            outTriangles);
}

// Draws a range of the mesh's own indices by one of three ways: strips under tessellation are
// expanded to a triangle list, quads without tessellation are turned into triangles, and the rest
// is drawn straight from the index buffer. The first two read the CPU copy and go through the
// shared ring.
void D3D11VBO::DrawVBO(const ShaderChannelBindings& channels, UInt32 firstIndexByte, UInt32 indexCount,
                       GfxPrimitiveType topology, UInt32 firstVertex, UInt32 vertexCount)
{
    // A mesh without indices, or one whose index buffer could not be made, is passed over quietly,
    // ahead of the test that logs missing buffers.
    if (m_IndexByteSize == 0)
        return;
    ID3D11DeviceContext* context = GetD3D11Context();
    if (m_VertexBuffers[0] == nullptr || m_IndexBuffer == nullptr || context == nullptr)
    {
        LogPrintf("d3d: VB or IB is null\n");
        return;
    }
    // The range comes from the mesh's sub-mesh records: one outside the indices draws nothing.
    if (!IsIndexRangeInside(firstIndexByte, indexCount, m_IndexByteSize))
        return;
    // The offset arrives in bytes and the indices are 16 bits wide: byte 600 is index 300. The CPU
    // copy and the GPU buffer hold the same indices, so the number serves both.
    const UInt32 firstIndex = firstIndexByte / 2;
    BindVertexStreams(channels);
    const bool tessellating = IsTessellating(m_Device);
    if (tessellating && topology == kPrimitiveTriangleStripDeprecated)
    {
        if (m_CPUIndices == nullptr)
            return;
        // The strip as a triangle list, drawn as 3-control-point patches in pieces that fit a map.
        const UInt16* strip = m_CPUIndices + firstIndex;
        // Counting first gives the exact size of the list, 3 indices per triangle. A strip with no
        // triangles yields an empty vector, whose data must not be written, hence the test before
        // Destripify.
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
        // The division drops an incomplete last quad: 10 indices draw 2 quads.
        const int draws = DrawQuadsThroughSharedBuffer(m_CPUIndices + firstIndex, indexCount / 4, triangles);
        AddDrawStats(m_Device, draws, triangles, vertexCount);
        return;
    }
    // Quads arrive here only while tessellating, where their 4 indices form one patch and need no
    // rewriting.
    context->IASetIndexBuffer(m_IndexBuffer, DXGI_FORMAT_R16_UINT, 0);
    if (!SetD3D11Topology(topology, m_Device, context))
        return;
    context->DrawIndexed(indexCount, firstIndex, 0);
    // Patches of quads are still counted as two triangles each, so the statistics of a mesh do not
    // depend on whether it is tessellated.
    AddDrawStats(m_Device, 1, UInt32(PrimitiveCountForIndices(topology, int(indexCount), false)), vertexCount);
}

// Draws the mesh's vertices with indices from the caller's memory. They are copied into the shared
// ring during the call, so the caller may change or free them afterwards, and the mesh's own index
// buffer is not needed.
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
    // Cutting a strip would lose the primitives that span the cut, so one that is too long for a
    // single map is refused. The test stands before the streams are bound, leaving the device as
    // it was.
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
    // Quads without tessellation need 6 indices for every 4; the remaining cases can be copied as
    // they stand, in pieces when they are lists.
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
    // The stream number is tested first, since it indexes the array in the next condition.
    if (stream >= kMaxVertexStreams || m_VertexBuffers[stream] == nullptr || context == nullptr)
    {
        LogPrintf("d3d11: attempt to map null vertex buffer\n");
        return false;
    }
    const UInt32 size = CalcStreamSize(m_Streams[stream], m_VertexCount);
    D3D11_MAPPED_SUBRESOURCE mapped;
    // The staging buffer is mapped, not the vertex buffer, so draws made before UnmapVertexStream
    // still see the old vertices. Earlier contents stay in the mapping, and bytes the caller
    // leaves alone keep their values.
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
    // The mark is cleared before anything else, so a second unmap of the stream returns at the
    // test above.
    m_StreamMapped[stream] = 0;
    // The stream may have been released while it was mapped; the mark is then cleared and there is
    // nothing to copy.
    if (m_StagingBuffers[stream] == nullptr)
        return;
    context->Unmap(m_StagingBuffers[stream], 0);
    // Copies the whole stream, however little was written. This is the moment at which the new
    // vertices become visible to draws.
    context->CopyResource(m_VertexBuffers[stream], m_StagingBuffers[stream]);
}

bool D3D11VBO::IsVertexBufferLost() const { return IsAnyStreamWithoutBuffer(m_VertexBuffers); }

// Adds the strides of the streams and multiplies once by the vertex count: strides 24 and 8 with
// 100 vertices and 600 index bytes give 3800.
int D3D11VBO::GetRuntimeMemorySize() const
{
    UInt32 strides = 0;
    for (const StreamInfo& stream : m_Streams)
        strides += stream.stride;
    return int(strides * m_VertexCount + m_IndexByteSize);
}

// DynamicD3D11VBO --------------------------------------------------------------------------------------

DynamicD3D11VBO::DynamicD3D11VBO(D3D11GfxDevice& device, UInt32 vertexCapacity, UInt32 indexCapacity)
    : DynamicVBOD3D(vertexCapacity, indexCapacity, kDynamicVertexTexts, kDynamicIndexTexts), m_Device(device)
{
}

DynamicD3D11VBO::~DynamicD3D11VBO()
{
    ReleaseBuffer(m_VertexBuffer);
    ReleaseBuffer(m_IndexBuffer);
    ReleaseBuffer(m_QuadsIndexBuffer);
}

// LockRing and UnlockRing use the context without testing it, so this must have answered true
// before a chunk is locked.
bool DynamicD3D11VBO::CanLockChunks() const { return GetD3D11Context() != nullptr; }
bool DynamicD3D11VBO::HasRingBuffer(RingKind ring) const
{
    return (ring == kVertexRing ? m_VertexBuffer : m_IndexBuffer) != nullptr;
}
// Leaves the ring's pointer null, so HasRingBuffer answers false until CreateRingBuffer succeeds.
void DynamicD3D11VBO::ReleaseRingBuffer(RingKind ring) { ReleaseBuffer(RingBuffer(ring)); }

// Overwrites the ring's pointer without releasing what it held, so the ring must be empty
// beforehand. A failure leaves it null and passes the API's result on.
bool DynamicD3D11VBO::CreateRingBuffer(RingKind ring, UInt32 capacity, HRESULT& outResult)
{
    RingBuffer(ring) = ring == kVertexRing
                           ? CreateDynamicBuffer(capacity, D3D11_BIND_VERTEX_BUFFER, "VertexBufferDynamic", outResult)
                           : CreateDynamicBuffer(capacity, D3D11_BIND_INDEX_BUFFER, "IndexBufferDynamic", outResult);
    return RingBuffer(ring) != nullptr;
}

HRESULT DynamicD3D11VBO::LockRing(RingKind ring, bool discard, UInt32 offset, UInt32, void*& outData)
{
    // With no-overwrite, the caller promises not to touch parts of the ring that queued draws may
    // still read; discard gives fresh memory instead.
    return MapAtOffset(GetD3D11Context(), RingBuffer(ring), discard, offset, outData);
}

void DynamicD3D11VBO::UnlockRing(RingKind ring) { GetD3D11Context()->Unmap(RingBuffer(ring), 0); }

// Made on the first draw of quads and then shared by every later one: the index pattern depends
// only on a quad's position in the chunk, so it never has to be rewritten. After a failure the
// next draw tries again.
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

// Draws the chunk filled last from the ring buffers. The vertex buffer is bound from its start and
// m_FirstVertex picks the chunk, so indices within a chunk count from 0.
void DynamicD3D11VBO::DrawChunk(const ShaderChannelBindings& channels)
{
    ID3D11DeviceContext* context = GetD3D11Context();
    // An empty channel mask means there is no chunk to draw, and one still lent out is still
    // mapped, which Direct3D does not allow a draw to read.
    if (m_LastChunkShaderChannelMask == 0 || m_LendedChunk || m_VertexBuffer == nullptr || context == nullptr)
        return;
    const UINT stride = m_LastChunkStride, offset = 0;
    context->IASetVertexBuffers(0, 1, &m_VertexBuffer, &stride, &offset);
    m_Device.UpdateFixedFunctionChannels(channels);
    m_Device.BeforeDrawCall(false);
    // The layout assumes the masked channels packed in channel order in one stream, so the chunk
    // must have been written that way with m_LastChunkStride.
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
        // The test guards the unsigned subtraction: one vertex would otherwise count as over four
        // billion triangles.
        primitives = vertices >= 2 ? vertices - 2 : 0;
        draws = 1;
        break;
    case kDrawIndexedTriangleStrip:
        if (!SetD3D11Topology(kPrimitiveTriangleStripDeprecated, m_Device, context))
            return;
        context->IASetIndexBuffer(m_IndexBuffer, DXGI_FORMAT_R16_UINT, 0);
        // The base vertex is added to each index by the hardware, so the 16-bit indices can
        // address a chunk lying far into the vertex ring.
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
        // 80000 vertices are 20000 quads: the first piece draws 16380, the second the other 3620.
        for (UInt32 done = 0; done < quads; done += kQuadsIndexBufferQuads)
        {
            const UInt32 piece = std::min<UInt32>(quads - done, kQuadsIndexBufferQuads);
            // Each piece reuses the same indices from 0 and moves the base vertex by 4 per quad
            // already drawn; the second piece of the example starts 65520 vertices further on.
            context->DrawIndexed(piece * 6, 0, int32_t(m_FirstVertex + done * 4));
            ++draws;
        }
        // Two triangles for every 4 vertices, so the 80000 vertices of the example count as 40000.
        primitives = vertices / 2;
        break;
    }
    // The remaining modes are drawn as an indexed triangle list.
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

// Index: shared buffers / helpers / D3D9VBO uploads / D3D9VBO drawing / mapping and loss /
// DynamicD3D9VBO.
#include "Runtime/GfxDevice/d3d/D3D9VBO.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"
#include "Runtime/GfxDevice/d3d/SharedIndexBufferD3D.h"
#include "Runtime/GfxDevice/d3d/VertexDeclarationCacheD3D9.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kD3D9VBOSource[] = "Runtime/GfxDevice/d3d/D3D9VBO.cpp";
enum
{
    kMaxSharedIndices = kMaxSharedIndicesD3D,
    // Holds 65536 colours of 4 bytes each. Draws that bind this stream use base vertex 0 and
    // 16-bit indices, so no index can reach past its last colour.
    kDefaultColorStreamBytes = 262144,
    kInitialDynamicVBBytes = 1048576,
    kInitialDynamicIBBytes = 65536,
    // Discard and no-overwrite locks are valid only on buffers made with D3DUSAGE_DYNAMIC.
    // Direct3D 9 refuses that usage in the managed pool, so every buffer made with it here goes to
    // the default pool and has to be released before a device reset.
    kDynamicUsage = D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
};


// The buffer and its write position belong together: ring.offset is a byte position inside buffer
// and means nothing once that buffer is gone.
struct SharedIndexBuffer
{
    IDirect3DIndexBuffer9* buffer = nullptr;
    RingBufferD3D ring = {0, 0};
};
SharedIndexBuffer s_SharedIB;
IDirect3DVertexBuffer9* s_DefaultColorStream = nullptr;

EngineString D3D9ResultText(HRESULT result) { return EngineString(D3D9ErrorText(result)); }
const RingBufferTextsD3D kSharedIBTexts = {"d3d", D3D9ResultText, "custom index buffer", "shared index buffer",
                                           "shared index buffer"};
const RingBufferTextsD3D kDynamicVBTexts = {"d3d", D3D9ResultText, "dynamic vertex buffer", "dynamic vertex buffer",
                                            "vertex index buffer"};
const RingBufferTextsD3D kDynamicIBTexts = {"d3d", D3D9ResultText, "dynamic index buffer", "dynamic index buffer",
                                            "dynamic index buffer"};
// Lets the conversion and splitting helpers lock, unlock, query and advance the shared buffer
// without knowing its Direct3D 9 type. DrawVBO and DrawCustomIndexed both reach the buffer through
// this table.
const SharedIndexBufferCallsD3D kSharedIndexCalls = {LockSharedIndexBuffer, UnlockSharedIndexBuffer,
                                                     GetSharedIndexBufferOffset, AdvanceSharedIndexBuffer};

// Takes the pointer by reference and leaves it null, so a second release does nothing and callers
// can use null to mean that there is no buffer.
template<class Buffer> void ReleaseRegisteredBuffer(Buffer*& buffer)
{
    if (buffer == nullptr)
        return;
    // The buffer address is the key of the accounting entry, so the entry goes before Release can
    // free the object and let the address be used again.
    UnregisterExternalAllocation(buffer, kD3D9VBOSource, __LINE__);
    buffer->Release();
    buffer = nullptr;
}

// Returns a registered buffer, or null with the reason in outResult. Every buffer made here must
// end in ReleaseRegisteredBuffer, otherwise its accounting entry outlives it.
IDirect3DVertexBuffer9* CreateRegisteredVertexBuffer(UInt32 bytes, DWORD usage, D3DPOOL pool, const void* owner,
                                                     HRESULT& outResult)
{
    IDirect3DVertexBuffer9* buffer = nullptr;
    IDirect3DDevice9* device = GetD3D9Device();
    // A missing device is reported as an ordinary creation failure, so callers need only one error
    // path.
    outResult = device != nullptr ? device->CreateVertexBuffer(bytes, usage, 0, pool, &buffer, nullptr)
                                  : HRESULT(D3DERR_INVALIDCALL);
    if (outResult != S_OK)
        return nullptr;
    RegisterExternalAllocation(buffer, bytes, owner, kD3D9VBOSource, __LINE__);
    return buffer;
}

// Index counterpart of the function above, with the same ownership and failure rules. The format
// is fixed to 16 bits, which is why index byte counts throughout are twice the index count.
IDirect3DIndexBuffer9* CreateRegisteredIndexBuffer(UInt32 bytes, DWORD usage, D3DPOOL pool, const void* owner,
                                                   HRESULT& outResult)
{
    IDirect3DIndexBuffer9* buffer = nullptr;
    IDirect3DDevice9* device = GetD3D9Device();
    outResult = device != nullptr ? device->CreateIndexBuffer(bytes, usage, D3DFMT_INDEX16, pool, &buffer, nullptr)
                                  : HRESULT(D3DERR_INVALIDCALL);
    if (outResult != S_OK)
        return nullptr;
    RegisterExternalAllocation(buffer, bytes, owner, kD3D9VBOSource, __LINE__);
    return buffer;
}

struct D3D9Primitive
{
    D3DPRIMITIVETYPE type;
    UInt32 primitives;
};

// The primitive table: Direct3D type and primitive count of n indices or vertices.
D3D9Primitive D3D9PrimitiveOf(GfxPrimitiveType topology, UInt32 n)
{
    // Incomplete trailing primitives are dropped by the integer division: 7 triangle indices give
    // 2 triangles.
    switch (topology)
    {
    case kPrimitiveTriangles: return {D3DPT_TRIANGLELIST, n / 3};
    // The count is unsigned, so without the test 0 or 1 indices would wrap to a huge primitive
    // count. 5 indices give 3 triangles.
    case kPrimitiveTriangleStripDeprecated: return {D3DPT_TRIANGLESTRIP, n >= 2 ? n - 2 : 0};
    // Counts the triangles left after conversion. Dividing first keeps only whole quads: 10
    // indices are 2 quads, hence 4 triangles, where n / 2 would give 5.
    case kPrimitiveQuads: return {D3DPT_TRIANGLELIST, n / 4 * 2};
    case kPrimitiveLines: return {D3DPT_LINELIST, n / 2};
    case kPrimitiveLineStrip: return {D3DPT_LINESTRIP, n >= 1 ? n - 1 : 0};
    case kPrimitivePoints: return {D3DPT_POINTLIST, n};
    }
    return {D3DPT_TRIANGLELIST, 0};
}

// Indices per primitive of the list topologies (0 for strips, which cannot be split).
UInt32 IndicesPerListPrimitive(GfxPrimitiveType topology)
{
    switch (topology)
    {
    case kPrimitiveTriangles: return 3;
    case kPrimitiveLines: return 2;
    case kPrimitivePoints: return 1;
    // Quads end up here too, so a result of 0 does not by itself mean a strip. DrawCustomIndexed
    // tests for quads separately.
    default: return 0;
    }
}

void AddDrawStats(D3D9GfxDevice& device, int calls, UInt32 primitives, UInt32 vertices)
{
    device.GetFrameStats().AddDraws(calls, int(primitives), int(vertices));
}
}

// Shared buffers ------------------------------------------------------------------------------

UInt16* LockSharedIndexBuffer(UInt32 indexCount, UInt32& outBytes)
{
    // The shared ring logic decides between appending and wrapping; the three callbacks supply
    // only the Direct3D 9 release, create and lock. Since it can release and re-create the buffer,
    // a pointer fetched before this call may be stale after it.
    return LockSharedIndicesD3D(
        s_SharedIB.buffer, s_SharedIB.ring, indexCount, kSharedIBTexts,
        [](IDirect3DIndexBuffer9*& buffer) { ReleaseRegisteredBuffer(buffer); },
        [](UInt32 bytes, HRESULT& result) {
            return CreateRegisteredIndexBuffer(bytes, kDynamicUsage, D3DPOOL_DEFAULT, nullptr, result);
        },
        [](IDirect3DIndexBuffer9* buffer, bool discard, UInt32 offset, UInt32 bytes, void*& outData) {
            // A discard lock starts at 0 and lets the driver hand out new memory while earlier
            // draws still read the old. A no-overwrite lock promises not to touch bytes already
            // handed out, so it must start at the current offset.
            return discard ? buffer->Lock(0, bytes, &outData, D3DLOCK_DISCARD)
                           : buffer->Lock(offset, bytes, &outData, D3DLOCK_NOOVERWRITE);
        },
        outBytes);
}

void UnlockSharedIndexBuffer()
{
    if (s_SharedIB.buffer != nullptr)
        s_SharedIB.buffer->Unlock();
}

IDirect3DIndexBuffer9* GetSharedIndexBuffer() { return s_SharedIB.buffer; }
UInt32 GetSharedIndexBufferOffset() { return s_SharedIB.ring.offset; }
// Counts bytes, not indices: 3 converted quads are 18 indices and advance the offset by 36.
// Advancing by too little would let the next no-overwrite lock write over indices the GPU may
// still be reading.
void AdvanceSharedIndexBuffer(UInt32 bytes) { s_SharedIB.ring.offset += bytes; }

void ReleaseSharedIndexBuffer()
{
    ReleaseRegisteredBuffer(s_SharedIB.buffer);
    // Resets the ring along with the buffer, so that no old capacity or offset is applied to the
    // next buffer.
    s_SharedIB = SharedIndexBuffer();
}

IDirect3DVertexBuffer9* GetDefaultColorStream()
{
    if (s_DefaultColorStream != nullptr)
        return s_DefaultColorStream;
    HRESULT result = S_OK;
    // The managed pool keeps a system memory copy, so the colours survive a device reset and are
    // written only once.
    s_DefaultColorStream =
        CreateRegisteredVertexBuffer(kDefaultColorStreamBytes, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED, nullptr, result);
    if (s_DefaultColorStream == nullptr)
        return nullptr;
    void* data = nullptr;
    if (s_DefaultColorStream->Lock(0, 0, &data, 0) != S_OK)
    {
        // Drops the unfilled buffer. If it stayed, the early return above would hand it out as
        // white on the next call; this way the next call starts over.
        ReleaseRegisteredBuffer(s_DefaultColorStream);
        return nullptr;
    }
    // Four 0xFF bytes make one colour with all channels and alpha at full value.
    std::memset(data, 0xFF, kDefaultColorStreamBytes);
    s_DefaultColorStream->Unlock();
    return s_DefaultColorStream;
}

void ReleaseDefaultColorStream() { ReleaseRegisteredBuffer(s_DefaultColorStream); }

// D3D9VBO uploads -----------------------------------------------------------------------------

D3D9VBO::D3D9VBO(D3D9GfxDevice& device)
    : m_Device(device), m_VBStreams{}, m_IB(nullptr), m_VertexDecl(nullptr), m_ColorDecl(nullptr), m_VertexCount(0),
      m_IBSize(0), m_IBCapacity(0), m_IBUsage(0)
{
    // A channel of dimension 0 counts as absent, so a new object has no channels until the first
    // UpdateVertexData.
    std::memset(m_Channels, 0, sizeof(m_Channels));
}

// Releases the buffers only. The declarations come from the device's declaration cache and are not
// released here.
D3D9VBO::~D3D9VBO()
{
    for (int stream = 0; stream < kMaxVertexStreams; ++stream)
        ReleaseStream(stream);
    ReleaseIndexBuffer();
}

void D3D9VBO::ReleaseStream(int stream) { ReleaseRegisteredBuffer(m_VBStreams[stream]); }
void D3D9VBO::ReleaseIndexBuffer() { ReleaseRegisteredBuffer(m_IB); }

// Handles each stream on its own: an empty one loses its buffer, one of unchanged size keeps it,
// any other gets a new one. A failure is logged and leaves the remaining streams to be processed.
void D3D9VBO::UpdateVertexData(const VertexBufferData& buffer)
{
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        UInt32 oldSize = 0;
        // m_VertexCount still holds the count of the previous upload here, which is what oldSize
        // is worked out from. It must not be updated before the loop ends.
        const UInt32 newSize = TakeStreamLayout(buffer, unsigned(s), m_VertexCount, oldSize);
        if (newSize == 0)
        {
            ReleaseStream(s);
            continue;
        }
        const bool dynamic = m_StreamMode[s] == kStreamModeDynamic;
        if (m_VBStreams[s] == nullptr || newSize != oldSize)
        {
            ReleaseStream(s);
            HRESULT result = S_OK;
            // Dynamic streams live in the default pool and are dropped by ResetDynamicStreams.
            // Static ones are managed and outlast a device reset.
            m_VBStreams[s] = CreateRegisteredVertexBuffer(newSize, dynamic ? DWORD(kDynamicUsage) : DWORD(D3DUSAGE_WRITEONLY),
                                                          dynamic ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED, this, result);
            if (m_VBStreams[s] == nullptr)
            {
                LogPrintf("d3d: failed to create vertex buffer of size %d [%s]\n", int(newSize), D3D9ErrorText(result));
                continue;
            }
        }
        // Without source data the stream is only given its size; the contents can be written later
        // through MapVertexStream.
        if (buffer.buffer != nullptr)
        {
            void* data = nullptr;
            // The whole stream is rewritten, so a dynamic buffer can discard its old contents
            // instead of waiting for draws that still use them.
            const HRESULT result = m_VBStreams[s]->Lock(0, 0, &data, dynamic ? DWORD(D3DLOCK_DISCARD) : 0u);
            if (result != S_OK)
            {
                LogPrintf("d3d: failed to lock vertex buffer %p [%s]\n", static_cast<void*>(m_VBStreams[s]),
                          D3D9ErrorText(result));
                continue;
            }
            CopyStreamBytes(buffer, static_cast<UInt8*>(data), unsigned(s));
            m_VBStreams[s]->Unlock();
        }
    }
    std::memcpy(m_Channels, buffer.channels, sizeof(m_Channels));
    // This declaration was derived from the previous channels. Clearing it makes BindStreams build
    // a new one when a draw next needs default colours.
    m_ColorDecl = nullptr;
    m_VertexDecl = m_Device.GetVertexDeclarations().GetVertexDeclaration(m_Channels);
    m_VertexCount = buffer.vertexCount;
}

void D3D9VBO::UpdateIndexData(const IndexBufferData& buffer)
{
    // Each index takes 2 bytes, so 36 indices give 72. A null pointer counts as an empty upload
    // whatever the count says; the buffer then exists, but a size of 0 makes DrawVBO return at
    // once.
    const UInt32 size = buffer.indices != nullptr ? 2 * buffer.count : 0;
    // Quads are read back on every draw to be converted.
    const DWORD usage = (buffer.hasTopologies & (1u << kPrimitiveQuads)) ? 0u : DWORD(D3DUSAGE_WRITEONLY);
    // Direct3D makes no empty buffers; an empty upload keeps one index's room.
    const UInt32 capacity = std::max<UInt32>(size, 2);
    HRESULT result = S_OK;
    if (m_IB == nullptr)
    {
        m_IB = CreateRegisteredIndexBuffer(capacity, usage, D3DPOOL_MANAGED, this, result);
        if (m_IB == nullptr)
        {
            LogPrintf("d3d: failed to create index buffer of size %d [%s]\n", int(size), D3D9ErrorText(result));
            return;
        }
    }
    else if (capacity != m_IBCapacity || usage != m_IBUsage)
    {
        // A write-only buffer cannot be read back for quads: a change of usage re-creates it too.
        IDirect3DIndexBuffer9* old = m_IB;
        // Released before the replacement is created, so the two never exist side by side. The old
        // address is kept for the log message only.
        ReleaseIndexBuffer();
        m_IB = CreateRegisteredIndexBuffer(capacity, usage, D3DPOOL_MANAGED, this, result);
        if (m_IB == nullptr)
        {
            LogPrintf("d3d: failed to resize index buffer %p to size %d [%s]\n", static_cast<void*>(old), int(size),
                      D3D9ErrorText(result));
            // With no buffer left, a size of 0 makes later DrawVBO calls return quietly until an
            // upload succeeds.
            m_IBSize = 0;
            return;
        }
    }
    // Recorded for empty uploads too, so that the next upload can tell whether the buffer still
    // fits.
    m_IBCapacity = capacity;
    m_IBUsage = usage;
    m_IBSize = size;
    if (size == 0)
        return;
    void* data = nullptr;
    result = m_IB->Lock(0, 0, &data, 0);
    if (result != S_OK)
    {
        LogPrintf("d3d: failed to lock index buffer %p [%s]\n", static_cast<void*>(m_IB), D3D9ErrorText(result));
        return;
    }
    std::memcpy(data, buffer.indices, size);
    m_IB->Unlock();
}

// D3D9VBO drawing -------------------------------------------------------------------------------

void D3D9VBO::BindStreams(const ShaderChannelBindings& channels)
{
    // The device is used without a null test, so callers must check it first, as both draw methods
    // do.
    IDirect3DDevice9* device = GetD3D9Device();
    // Ends up as the highest stream without a buffer, or -1 when all are taken. With buffers in
    // streams 0 and 1 of the four it is 3.
    int freeStream = -1;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        if (m_VBStreams[s] != nullptr)
            device->SetStreamSource(UINT(s), m_VBStreams[s], 0, m_Streams[s].stride);
        else
            freeStream = s;
    }
    // The mesh's own declaration stays in use unless the default colours can really be bound. With
    // no free stream or no colour buffer, the draw goes ahead without them.
    IDirect3DVertexDeclaration9* declaration = m_VertexDecl;
    const bool needsColor = (channels.GetSourceMask() & (1u << kShaderChannelColor)) != 0;
    if (needsColor && m_Channels[kShaderChannelColor].dimension == 0)
    {
        IDirect3DVertexBuffer9* colors = freeStream >= 0 ? GetDefaultColorStream() : nullptr;
        if (freeStream < 0)
            DebugStringToFile("Need a free stream to add default vertex colors!", 0, kD3D9VBOSource, __LINE__, kError);
        else if (colors != nullptr)
        {
            // Built on the first draw that needs it and kept, so later draws skip the cache
            // lookup.
            if (m_ColorDecl == nullptr)
            {
                ChannelInfo withColor[kShaderChannelCount];
                std::memcpy(withColor, m_Channels, sizeof(withColor));
                withColor[kShaderChannelColor] = {UInt8(freeStream), 0, UInt8(kVertexFormatColor), 1};
                m_ColorDecl = m_Device.GetVertexDeclarations().GetVertexDeclaration(withColor);
            }
            // The stride of 4 steps one whole colour per vertex, matching how the buffer was
            // filled.
            device->SetStreamSource(UINT(freeStream), colors, 0, 4);
            declaration = m_ColorDecl;
        }
    }
    device->SetVertexDeclaration(declaration);
    m_Device.UpdateTexCoordSources(channels);
}

int D3D9VBO::DrawQuadsThroughSharedBuffer(const UInt16* source, UInt32 quadCount, UInt32 minVertex,
                                          UInt32 vertexCount, UInt32& outTriangles)
{
    IDirect3DDevice9* device = GetD3D9Device();
    // One piece holds at most 64000 / 6 = 10666 quads, or 63996 indices, so 25000 quads take at
    // least three draws. Each piece passes the full vertex range, because the converted indices
    // still refer to the mesh's vertices with base vertex 0.
    return DrawQuadsThroughSharedIndicesD3D(kSharedIndexCalls, source, quadCount, kMaxQuadsPerSharedLock,
                                            [&](UInt32 startIndex, UInt32 quads) {
                                                // Set anew for each piece, because the lock before
                                                // it may have replaced the shared buffer.
                                                device->SetIndices(GetSharedIndexBuffer());
                                                device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, minVertex,
                                                                             vertexCount, startIndex, quads * 2);
                                                return true;
                                            },
                                            outTriangles);
}

void D3D9VBO::DrawVBO(const ShaderChannelBindings& channels, UInt32 firstIndexByte, UInt32 indexCount,
                      GfxPrimitiveType topology, UInt32 firstVertex, UInt32 vertexCount)
{
    // Tested before the buffers, so an empty mesh is skipped without a log line.
    if (m_IBSize == 0)
        return;
    IDirect3DDevice9* device = GetD3D9Device();
    if (m_VBStreams[0] == nullptr || m_IB == nullptr || device == nullptr)
    {
        LogPrintf("d3d: VB or IB is null\n");
        return;
    }
    // The range comes from the mesh's sub-mesh records: one outside the indices draws nothing.
    if (!IsIndexRangeInside(firstIndexByte, indexCount, m_IBSize))
        return;
    BindStreams(channels);
    m_Device.BeforeDrawCall(false);

    // Direct3D 9 has no quad primitive, so the indices are read back and converted on the CPU. The
    // read lock relies on UpdateIndexData having left out the write-only usage for meshes with
    // quads.
    if (topology == kPrimitiveQuads)
    {
        const UInt32 quads = indexCount / 4;
        void* data = nullptr;
        // A quad is 4 indices of 2 bytes, hence 8 bytes. The zero test comes first because a lock
        // of size 0 at offset 0 would mean the whole buffer.
        if (quads == 0 || m_IB->Lock(firstIndexByte, quads * 8, &data, D3DLOCK_READONLY) != S_OK)
            return;
        UInt32 triangles = 0;
        const int draws = DrawQuadsThroughSharedBuffer(static_cast<const UInt16*>(data), quads, firstVertex,
                                                       vertexCount, triangles);
        // The conversion reads straight from the locked memory, so the unlock has to wait until
        // all pieces are drawn.
        m_IB->Unlock();
        AddDrawStats(m_Device, draws, triangles, vertexCount);
        return;
    }
    const D3D9Primitive primitive = D3D9PrimitiveOf(topology, indexCount);
    if (primitive.primitives == 0)
        return;
    device->SetIndices(m_IB);
    // Direct3D wants the start as an index, not a byte offset: firstIndexByte 120 becomes start
    // index 60. 36 triangle-list indices from there draw 12 triangles.
    device->DrawIndexedPrimitive(primitive.type, 0, firstVertex, vertexCount, firstIndexByte / 2, primitive.primitives);
    AddDrawStats(m_Device, 1, primitive.primitives, vertexCount);
}

// Copies the caller's indices into the shared index buffer and draws them against this mesh's
// streams. The mesh's own index buffer is not used, so this works even when that one is empty.
void D3D9VBO::DrawCustomIndexed(const ShaderChannelBindings& channels, const UInt16* indices, UInt32 indexCount,
                                GfxPrimitiveType topology, UInt32 vertexRangeBegin, UInt32 vertexRangeEnd,
                                UInt32 drawVertexCount)
{
    IDirect3DDevice9* device = GetD3D9Device();
    if (m_VBStreams[0] == nullptr || device == nullptr)
    {
        LogPrintf("d3d: VB is null\n");
        return;
    }
    if (indices == nullptr || indexCount == 0 || vertexRangeEnd <= vertexRangeBegin)
        return;
    const UInt32 perPrimitive = IndicesPerListPrimitive(topology);
    // Refused before any state is bound. Cutting a strip would lose the triangles that span the
    // cut, and quads are let through because their own path splits them.
    if (topology != kPrimitiveQuads && perPrimitive == 0 && indexCount > kMaxSharedIndices)
    {
        DebugStringToFile(Format("d3d: a strip of %u indices exceeds the %d indices of one draw", indexCount,
                                 int(kMaxSharedIndices)),
                          0, kD3D9VBOSource, __LINE__, kError);
        return;
    }
    BindStreams(channels);
    m_Device.BeforeDrawCall(false);
    // The range is half open: begin 100 and end 160 give 60 vertices, with 100 passed as the
    // lowest index used.
    const UInt32 vertexCount = vertexRangeEnd - vertexRangeBegin;
    if (topology == kPrimitiveQuads)
    {
        UInt32 triangles = 0;
        const int draws = DrawQuadsThroughSharedBuffer(indices, indexCount / 4, vertexRangeBegin, vertexCount, triangles);
        AddDrawStats(m_Device, draws, triangles, vertexCount);
        return;
    }
    // Lists go out in pieces of whole primitives that fit one lock.
    const UInt32 pieceIndices = perPrimitive != 0 ? kMaxSharedIndices / perPrimitive * perPrimitive : indexCount;
    UInt32 primitives = 0;
    // For triangles a piece is 64000 / 3 * 3 = 63999 indices, so 90000 indices go out as 63999 and
    // 26001, that is 21333 and 8667 triangles. A strip is passed as one piece of its full length.
    const int draws = DrawIndicesThroughSharedIndicesD3D(
        kSharedIndexCalls, indices, indexCount, pieceIndices,
        [topology](UInt32 count) { return D3D9PrimitiveOf(topology, count).primitives; },
        [&](UInt32 startIndex, UInt32 count) {
            // Worked out per piece, since the last one is usually shorter than the rest.
            const D3D9Primitive primitive = D3D9PrimitiveOf(topology, count);
            device->SetIndices(GetSharedIndexBuffer());
            device->DrawIndexedPrimitive(primitive.type, 0, vertexRangeBegin, vertexCount, startIndex,
                                         primitive.primitives);
            return true;
        },
        primitives);
    AddDrawStats(m_Device, draws, primitives, vertexCount);
}

// Mapping and loss ------------------------------------------------------------------------------

bool D3D9VBO::MapVertexStream(VertexStreamData& outData, unsigned stream)
{
    // The range test must come first, as it guards the array access after it.
    if (stream >= kMaxVertexStreams || m_VBStreams[stream] == nullptr)
    {
        LogPrintf("d3d: attempt to map null vertex buffer\n");
        return false;
    }
    const UInt32 size = CalcStreamSize(m_Streams[stream], m_VertexCount);
    void* data = nullptr;
    // Mapping a dynamic stream discards its contents, so the caller has to write everything it
    // wants to draw. A static stream keeps its old bytes.
    const HRESULT result =
        m_VBStreams[stream]->Lock(0, 0, &data, m_StreamMode[stream] == kStreamModeDynamic ? DWORD(D3DLOCK_DISCARD) : 0u);
    if (result != S_OK)
    {
        LogPrintf("d3d: failed to map vertex buffer %p of size %i [%s]\n", static_cast<void*>(m_VBStreams[stream]),
                  int(size), D3D9ErrorText(result));
        return false;
    }
    LendMappedStream(stream, static_cast<UInt8*>(data), m_VertexCount, outData);
    m_Device.GetFrameStats().AddVBOUpload(int(size));
    return true;
}

void D3D9VBO::UnmapVertexStream(unsigned stream)
{
    // An unmap without a matching map does nothing, so Unlock is called only for a stream marked
    // as mapped.
    if (stream >= kMaxVertexStreams || !m_StreamMapped[stream])
        return;
    m_StreamMapped[stream] = 0;
    // The buffer may have been released while the stream was mapped, for instance by
    // ResetDynamicStreams.
    if (m_VBStreams[stream] != nullptr)
        m_VBStreams[stream]->Unlock();
}

bool D3D9VBO::IsVertexBufferLost() const { return IsAnyStreamWithoutBuffer(m_VBStreams); }

int D3D9VBO::GetRuntimeMemorySize() const
{
    // Sizes come from the accounting entries made at creation, so this covers the object's own
    // buffers and not the shared index buffer or the default colours.
    size_t bytes = m_IB != nullptr ? GetExternalAllocationSize(m_IB) : 0;
    for (IDirect3DVertexBuffer9* buffer : m_VBStreams)
        if (buffer != nullptr)
            bytes += GetExternalAllocationSize(buffer);
    return int(bytes);
}

// Default-pool buffers must be gone before the device can be reset. The layout and vertex count
// stay, and the next UpdateVertexData re-creates a missing buffer even when its size has not
// changed.
void D3D9VBO::ResetDynamicStreams()
{
    for (int s = 0; s < kMaxVertexStreams; ++s)
        if (m_StreamMode[s] == kStreamModeDynamic)
            ReleaseStream(s);
}

// DynamicD3D9VBO ----------------------------------------------------------------------------------

DynamicD3D9VBO::DynamicD3D9VBO(D3D9GfxDevice& device)
    : DynamicVBOD3D(kInitialDynamicVBBytes, kInitialDynamicIBBytes, kDynamicVBTexts, kDynamicIBTexts), m_Device(device),
      m_VB(nullptr), m_IB(nullptr), m_VertexDecl(nullptr), m_QuadsIB(nullptr), m_QuadsIBFailed(false)
{
}

// The base class destructor can no longer reach this class's ReleaseRingBuffer override, so the
// buffers have to be released here.
DynamicD3D9VBO::~DynamicD3D9VBO()
{
    ReleaseRegisteredBuffer(m_VB);
    ReleaseRegisteredBuffer(m_IB);
    ReleaseRegisteredBuffer(m_QuadsIB);
}

void DynamicD3D9VBO::OnChunkLayoutChanged(const ChannelInfo* layout)
{
    m_VertexDecl = m_Device.GetVertexDeclarations().GetVertexDeclaration(layout);
}

bool DynamicD3D9VBO::HasRingBuffer(RingKind ring) const
{
    return ring == kVertexRing ? m_VB != nullptr : m_IB != nullptr;
}

void DynamicD3D9VBO::ReleaseRingBuffer(RingKind ring)
{
    if (ring == kVertexRing)
        ReleaseRegisteredBuffer(m_VB);
    else
        ReleaseRegisteredBuffer(m_IB);
}

// Overwrites the member without releasing what it held, so the ring's old buffer must be released
// first. On failure the member is null and HasRingBuffer answers false.
bool DynamicD3D9VBO::CreateRingBuffer(RingKind ring, UInt32 capacity, HRESULT& outResult)
{
    if (ring == kVertexRing)
        return (m_VB = CreateRegisteredVertexBuffer(capacity, kDynamicUsage, D3DPOOL_DEFAULT, nullptr, outResult)) !=
               nullptr;
    return (m_IB = CreateRegisteredIndexBuffer(capacity, kDynamicUsage, D3DPOOL_DEFAULT, nullptr, outResult)) != nullptr;
}

// A discard lock takes the whole buffer and ignores offset and bytes, so writing restarts at 0.
// Otherwise only the requested range is locked, and it must not overlap chunks already handed out.
HRESULT DynamicD3D9VBO::LockRing(RingKind ring, bool discard, UInt32 offset, UInt32 bytes, void*& outData)
{
    if (ring == kVertexRing)
        return discard ? m_VB->Lock(0, 0, &outData, D3DLOCK_DISCARD)
                       : m_VB->Lock(offset, bytes, &outData, D3DLOCK_NOOVERWRITE);
    return discard ? m_IB->Lock(0, 0, &outData, D3DLOCK_DISCARD) : m_IB->Lock(offset, bytes, &outData, D3DLOCK_NOOVERWRITE);
}

void DynamicD3D9VBO::UnlockRing(RingKind ring)
{
    if (ring == kVertexRing)
        m_VB->Unlock();
    else
        m_IB->Unlock();
}

// Makes the fixed index pattern for quads chunks on first use. It is the same for every chunk, so
// it is filled once and stays in the managed pool across device resets.
bool DynamicD3D9VBO::CreateQuadsIndexBuffer()
{
    // A failure is remembered, so later quads chunks are skipped without trying and logging again.
    if (m_QuadsIB != nullptr || m_QuadsIBFailed)
        return m_QuadsIB != nullptr;
    // 6 indices of 2 bytes per quad, 196560 bytes in all. The 16380 quads span 65520 vertices,
    // which 16-bit indices can still address.
    const UInt32 bytes = kQuadsIndexBufferQuads * 12;
    HRESULT hr = S_OK;
    m_QuadsIB = CreateRegisteredIndexBuffer(bytes, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED, nullptr, hr);
    if (m_QuadsIB == nullptr)
    {
        LogPrintf("d3d: failed to create quads index buffer [%s]\n", D3D9ErrorText(hr));
        m_QuadsIBFailed = true;
        return false;
    }
    void* data = nullptr;
    hr = m_QuadsIB->Lock(0, 0, &data, 0);
    if (hr != S_OK)
    {
        LogPrintf("d3d: failed to lock quads index buffer [%s]\n", D3D9ErrorText(hr));
        // An unfilled buffer must not stay in the member, because the test at the top would take
        // it as ready.
        ReleaseRegisteredBuffer(m_QuadsIB);
        m_QuadsIBFailed = true;
        return false;
    }
    FillQuadListIndices(static_cast<UInt16*>(data), kQuadsIndexBufferQuads);
    m_QuadsIB->Unlock();
    return true;
}

void DynamicD3D9VBO::DrawChunk(const ShaderChannelBindings& channels)
{
    IDirect3DDevice9* device = GetD3D9Device();
    // Nothing is drawn without a chunk or while it is still lent out, since its buffer may then be
    // locked.
    if (m_LastChunkShaderChannelMask == 0 || m_LendedChunk || m_VB == nullptr || device == nullptr)
        return;
    // The stream is bound from byte 0 and the chunk is found through m_FirstVertex, so that value
    // counts in vertices of the chunk's stride.
    device->SetStreamSource(0, m_VB, 0, m_LastChunkStride);
    device->SetVertexDeclaration(m_VertexDecl);
    m_Device.UpdateTexCoordSources(channels);
    m_Device.BeforeDrawCall(false);
    const UInt32 vertices = m_LastChunkVertices, indices = m_LastChunkIndices;
    UInt32 primitives = 0;
    int draws = 0;
    switch (m_LastRenderMode)
    {
    case kDrawTriangleStrip:
        if (vertices < 3)
            return;
        // Each vertex after the first two adds a triangle: 10 vertices give 8. The test above
        // keeps the unsigned subtraction from wrapping.
        primitives = vertices - 2;
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, m_FirstVertex, primitives);
        draws = 1;
        break;
    case kDrawIndexedTriangleStrip:
        if (indices < 3)
            return;
        primitives = indices - 2;
        device->SetIndices(m_IB);
        // m_FirstVertex is the base vertex added to every index, so the chunk's indices count from
        // its own first vertex, wherever the ring placed it.
        device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, int(m_FirstVertex), 0, vertices,
                                     m_FirstIndex, primitives);
        draws = 1;
        break;
    case kDrawQuads:
    {
        if (!CreateQuadsIndexBuffer())
            return;
        device->SetIndices(m_QuadsIB);
        // The quads buffer holds 16380 quads: longer chunks go out in pieces from later vertices.
        const UInt32 quads = vertices / 4;
        // 20000 quads go out as 16380 and 3620, the second piece starting 65520 vertices further
        // on.
        for (UInt32 done = 0; done < quads; done += kQuadsIndexBufferQuads)
        {
            const UInt32 piece = std::min<UInt32>(quads - done, kQuadsIndexBufferQuads);
            // Each piece reads the index pattern from its start; only the base vertex moves, so
            // the indices stay within 16 bits.
            device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, int(m_FirstVertex + done * 4), 0, piece * 4, 0,
                                         piece * 2);
            primitives += piece * 2;
            ++draws;
        }
        break;
    }
    case kDrawIndexedTriangles:
        if (indices < 3)
            return;
        primitives = indices / 3;
        device->SetIndices(m_IB);
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, int(m_FirstVertex), 0, vertices,
                                     m_FirstIndex, primitives);
        draws = 1;
        break;
    }
    // The vertices are counted once per chunk, even when its quads took several draws.
    AddDrawStats(m_Device, draws, primitives, vertices);
}

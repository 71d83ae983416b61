#pragma once
// Direct3D 11 vertex and index buffers. D3D11VBO keeps a mesh's four vertex streams and its 16-bit
// index buffer in default-usage buffers filled through staging buffers; DynamicD3D11VBO hands out
// chunks of two dynamic ring buffers (no-overwrite appends, a discard when the ring is full).
// Shared by every buffer object of the process: the index buffer of draws whose indices come at
// draw time, and the default colour stream feeding opaque white to meshes without colours. Quads
// are drawn as triangle lists; draws longer than one map of the shared buffer, or than the quads
// index buffer, go out in pieces split at primitive boundaries.
#include "Platform/D3D11/D3D11Interfaces.h"
#include "Runtime/GfxDevice/d3d/DynamicVBOD3D.h"
#include "Runtime/Shaders/DynamicVBO.h"
#include "Runtime/Shaders/VBO.h"

class D3D11GfxDevice;

class D3D11VBO : public VBO
{
public:
    // Indices one map of the shared index buffer takes, and the pieces that fit it.
    enum { kMaxSharedIndices = 64000, kMaxQuadsPerMap = kMaxSharedIndices / 6, kMaxTrianglesPerMap = kMaxSharedIndices / 3 };

    explicit D3D11VBO(D3D11GfxDevice& device);
    ~D3D11VBO() override;

    void UpdateVertexData(const VertexBufferData& buffer) override;
    void UpdateIndexData(const IndexBufferData& buffer) override;
    void DrawVBO(const ShaderChannelBindings& channels, UInt32 firstIndexByte, UInt32 indexCount,
                 GfxPrimitiveType topology, UInt32 firstVertex, UInt32 vertexCount) override;
    // Lists longer than one map go out in pieces of whole primitives; quads are expanded to
    // triangles; a strip longer than one map is refused with an error.
    void DrawCustomIndexed(const ShaderChannelBindings& channels, const UInt16* indices, UInt32 indexCount,
                           GfxPrimitiveType topology, UInt32 vertexRangeBegin, UInt32 vertexRangeEnd,
                           UInt32 drawVertexCount) override;
    bool MapVertexStream(VertexStreamData& outData, unsigned stream) override;
    void UnmapVertexStream(unsigned stream) override;
    bool IsVertexBufferLost() const override;
    int GetRuntimeMemorySize() const override;

    ID3D11Buffer* GetVertexBuffer(int stream) const { return m_VertexBuffers[stream]; }
    ID3D11Buffer* GetStagingBuffer(int stream) const { return m_StagingBuffers[stream]; }
    ID3D11Buffer* GetIndexBuffer() const { return m_IndexBuffer; }
    UInt32 GetIndexByteSize() const { return m_IndexByteSize; }
    bool HasCPUIndexCopy() const { return m_CPUIndices != nullptr; }

private:
    // Binds the streams (and the default colour stream where the draw needs colours the mesh
    // lacks), lets the device apply its pending state and sets the input layout of the channels
    // in use for the current vertex program.
    void BindVertexStreams(const ShaderChannelBindings& channels);
    void ReleaseStream(int stream);
    // Draws the triangles of the list in pieces through the shared index buffer; the draws made.
    int DrawListThroughSharedBuffer(const UInt16* indices, UInt32 indexCount, UInt32 perPrimitive,
                                    GfxPrimitiveType topology, UInt32& outPrimitives);
    // Expands quadCount quads in pieces through the shared buffer; the draws made.
    int DrawQuadsThroughSharedBuffer(const UInt16* quads, UInt32 quadCount, UInt32& outTriangles);

    D3D11GfxDevice& m_Device;
    ID3D11Buffer* m_VertexBuffers[kMaxVertexStreams];
    ID3D11Buffer* m_StagingBuffers[kMaxVertexStreams];
    ChannelInfo m_Channels[kShaderChannelCount];
    UInt32 m_VertexCount;
    ID3D11Buffer* m_IndexBuffer;
    UInt16* m_CPUIndices;  // kept only for meshes with strips or quads
    UInt32 m_CPUIndexCount;
    UInt32 m_IndexByteSize;  // 0: nothing to draw
};

class DynamicD3D11VBO : public DynamicVBOD3D
{
public:
    enum { kQuadsIndexBufferQuads = 16380, kInitialVertexBytes = 1048576, kInitialIndexBytes = 65536 };

    DynamicD3D11VBO(D3D11GfxDevice& device, UInt32 vertexCapacity, UInt32 indexCapacity);
    ~DynamicD3D11VBO() override;

    // Quads chunks above the quads buffer's 16380 quads are drawn in pieces from later vertices.
    void DrawChunk(const ShaderChannelBindings& channels) override;

    UInt32 GetVertexCapacity() const { return m_VertexRing.capacity; }
    UInt32 GetVertexWriteOffset() const { return m_VertexRing.offset; }
    UInt32 GetIndexWriteOffset() const { return m_IndexRing.offset; }
    ID3D11Buffer* GetVertexBuffer() const { return m_VertexBuffer; }
    ID3D11Buffer* GetIndexBuffer() const { return m_IndexBuffer; }
    ID3D11Buffer* GetQuadsIndexBuffer() const { return m_QuadsIndexBuffer; }
    // The quads index buffer, made when missing (null when that fails).
    ID3D11Buffer* GetOrCreateQuadsIndexBuffer() { return CreateQuadsIndexBuffer() ? m_QuadsIndexBuffer : nullptr; }

private:
    bool CanLockChunks() const override;
    bool HasRingBuffer(RingKind ring) const override;
    void ReleaseRingBuffer(RingKind ring) override;
    bool CreateRingBuffer(RingKind ring, UInt32 capacity, HRESULT& outResult) override;
    HRESULT LockRing(RingKind ring, bool discard, UInt32 offset, UInt32 bytes, void*& outData) override;
    void UnlockRing(RingKind ring) override;
    ID3D11Buffer*& RingBuffer(RingKind ring) { return ring == kVertexRing ? m_VertexBuffer : m_IndexBuffer; }
    bool CreateQuadsIndexBuffer();

    D3D11GfxDevice& m_Device;
    ID3D11Buffer* m_VertexBuffer = nullptr;
    ID3D11Buffer* m_IndexBuffer = nullptr;
    ID3D11Buffer* m_QuadsIndexBuffer = nullptr;
};

// Maps the topology through the primitive table (the patch column while a hull or domain
// program is bound) and sets it when it differs from the last one set; false when the table
// has no entry (nothing is to be drawn).
bool SetD3D11Topology(GfxPrimitiveType topology, D3D11GfxDevice& device, ID3D11DeviceContext* context);
// The process-wide shared index buffer: maps room for min(count, 64000) indices after the write
// offset (no-overwrite) or at 0 (discard) when they do not fit; null on failure. The caller
// unmaps, draws from GetD3D11SharedIndexBufferOffset() and then advances the offset by the bytes.
UInt16* MapSharedIndexBuffer(UInt32 indexCount, UInt32& outBytes);
void UnmapSharedIndexBuffer();
ID3D11Buffer* GetD3D11SharedIndexBuffer();
UInt32 GetD3D11SharedIndexBufferOffset();
void AdvanceD3D11SharedIndexBuffer(UInt32 bytes);
// The 262144-byte stream of opaque white colours, made on first use (null on failure).
ID3D11Buffer* GetD3D11DefaultColorStream();
// At device destruction: the shared index buffer and the default colour stream released, the
// shared offset and capacity 0, the remembered topology forgotten.
void ReleaseSharedIndexBuffers();
// The input-assembler memory forgotten (the device's InvalidateState): the next topology is set.
void ForgetD3D11InputAssemblerState();

#pragma once
// Direct3D 9 vertex and index buffers: D3D9VBO keeps a mesh's four vertex streams and its 16-bit
// index buffer in Direct3D buffers; DynamicD3D9VBO hands out chunks of ring-style dynamic buffers
// (no-overwrite appends, a discard lock only on wrap). Beside them the buffers shared by all:
// the custom index buffer of draws whose indices come at draw time, and the default colour
// stream that feeds opaque white to meshes without colours. Quads are drawn as triangle lists.
#include "Platform/D3D9/D3D9Interfaces.h"
#include "Runtime/GfxDevice/d3d/DynamicVBOD3D.h"
#include "Runtime/Shaders/DynamicVBO.h"
#include "Runtime/Shaders/VBO.h"

class D3D9GfxDevice;

class D3D9VBO : public VBO
{
public:
    // Quads converted per draw: 6 indices each must fit one lock of the shared index buffer.
    enum { kMaxQuadsPerSharedLock = 64000 / 6 };

    explicit D3D9VBO(D3D9GfxDevice& device);
    ~D3D9VBO() override;

    void UpdateVertexData(const VertexBufferData& buffer) override;
    void UpdateIndexData(const IndexBufferData& buffer) override;
    void DrawVBO(const ShaderChannelBindings& channels, UInt32 firstIndexByte, UInt32 indexCount,
                 GfxPrimitiveType topology, UInt32 firstVertex, UInt32 vertexCount) override;
    // Lists and quads longer than one lock of the shared buffer go out in pieces split at primitive
    // boundaries; a strip longer than that is refused with an error.
    void DrawCustomIndexed(const ShaderChannelBindings& channels, const UInt16* indices, UInt32 indexCount,
                           GfxPrimitiveType topology, UInt32 vertexRangeBegin, UInt32 vertexRangeEnd,
                           UInt32 drawVertexCount) override;
    bool MapVertexStream(VertexStreamData& outData, unsigned stream) override;
    void UnmapVertexStream(unsigned stream) override;
    bool IsVertexBufferLost() const override;
    int GetRuntimeMemorySize() const override;
    // Releases the dynamic (default-pool) streams; the owner sees IsVertexBufferLost and uploads again.
    void ResetDynamicStreams() override;

    IDirect3DVertexBuffer9* GetVertexBuffer(int stream) const { return m_VBStreams[stream]; }
    IDirect3DIndexBuffer9* GetIndexBuffer() const { return m_IB; }

private:
    // Binds the streams and the declaration (with the default colour stream when the draw needs
    // colours the mesh lacks).
    void BindStreams(const ShaderChannelBindings& channels);
    void ReleaseStream(int stream);
    void ReleaseIndexBuffer();
    // Converts quadCount quads from source through the shared index buffer and draws them in
    // pieces; answers the draws issued and adds the triangles to outTriangles.
    int DrawQuadsThroughSharedBuffer(const UInt16* source, UInt32 quadCount, UInt32 minVertex, UInt32 vertexCount,
                                     UInt32& outTriangles);

    D3D9GfxDevice& m_Device;
    IDirect3DVertexBuffer9* m_VBStreams[kMaxVertexStreams];
    IDirect3DIndexBuffer9* m_IB;
    IDirect3DVertexDeclaration9* m_VertexDecl;
    IDirect3DVertexDeclaration9* m_ColorDecl;  // the layout with the default colour stream added
    ChannelInfo m_Channels[kShaderChannelCount];
    UInt32 m_VertexCount;
    UInt32 m_IBSize;      // bytes of indices to draw from; 0 draws nothing
    UInt32 m_IBCapacity;  // bytes of the index buffer
    DWORD m_IBUsage;
};

class DynamicD3D9VBO : public DynamicVBOD3D
{
public:
    enum { kQuadsIndexBufferQuads = 16380 };

    explicit DynamicD3D9VBO(D3D9GfxDevice& device);
    ~DynamicD3D9VBO() override;

    // Quads chunks above the quads index buffer's 16380 quads are drawn in pieces.
    void DrawChunk(const ShaderChannelBindings& channels) override;

    UInt32 GetVertexBufferCapacity() const { return m_VertexRing.capacity; }
    UInt32 GetVertexWriteOffset() const { return m_VertexRing.offset; }
    IDirect3DVertexBuffer9* GetVertexBuffer() const { return m_VB; }

private:
    void OnChunkLayoutChanged(const ChannelInfo* layout) override;
    bool HasRingBuffer(RingKind ring) const override;
    void ReleaseRingBuffer(RingKind ring) override;
    bool CreateRingBuffer(RingKind ring, UInt32 capacity, HRESULT& outResult) override;
    HRESULT LockRing(RingKind ring, bool discard, UInt32 offset, UInt32 bytes, void*& outData) override;
    void UnlockRing(RingKind ring) override;
    bool CreateQuadsIndexBuffer();

    D3D9GfxDevice& m_Device;
    IDirect3DVertexBuffer9* m_VB;
    IDirect3DIndexBuffer9* m_IB;
    IDirect3DVertexDeclaration9* m_VertexDecl;
    IDirect3DIndexBuffer9* m_QuadsIB;
    bool m_QuadsIBFailed;
};

// The process-wide custom index buffer: locks 2 x min(indexCount, 64000) bytes after the write
// offset (no-overwrite) or at 0 (discard) when they do not fit; null on failure. The caller
// unlocks with UnlockSharedIndexBuffer, then advances the offset by the bytes it used.
UInt16* LockSharedIndexBuffer(UInt32 indexCount, UInt32& outBytes);
void UnlockSharedIndexBuffer();
IDirect3DIndexBuffer9* GetSharedIndexBuffer();
UInt32 GetSharedIndexBufferOffset();
void AdvanceSharedIndexBuffer(UInt32 bytes);
void ReleaseSharedIndexBuffer();
// The device's stream of 65536 opaque white colours (created on first use; null on failure).
IDirect3DVertexBuffer9* GetDefaultColorStream();
void ReleaseDefaultColorStream();

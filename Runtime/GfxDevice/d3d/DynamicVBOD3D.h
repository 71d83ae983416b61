#pragma once
// The part both Direct3D devices' dynamic VBOs share: the chunk protocol over two ring buffers,
// one of vertices and one of 16-bit indices (see RingBufferD3D). A chunk's vertices start at a
// whole vertex behind the last chunk's; a ring that has no room behind its offset is discarded
// and starts again at 0; a chunk larger than the ring grows it to twice the chunk. The device
// gives the buffers' create, lock, unlock and release calls and draws the chunk itself.
#include "Runtime/GfxDevice/d3d/RingBufferD3D.h"
#include "Runtime/Shaders/DynamicVBO.h"
#include "Runtime/Shaders/VBO.h"

class DynamicVBOD3D : public DynamicVBO
{
public:
    enum RingKind { kVertexRing, kIndexRing };
    // The largest chunk one ring takes: a larger one (or one whose size overflows) is refused.
    enum { kMaxChunkBytes = 0x40000000 };

    bool GetChunk(UInt32 shaderChannelMask, UInt32 maxVertices, UInt32 maxIndices, DynamicVBORenderMode mode,
                  void** outVB, void** outIB) override;
    void ReleaseChunk(UInt32 actualVertices, UInt32 actualIndices) override;

protected:
    // vertexTexts and indexTexts name the rings in their failure lines (they must outlive the object).
    DynamicVBOD3D(UInt32 vertexCapacity, UInt32 indexCapacity, const RingBufferTextsD3D& vertexTexts,
                  const RingBufferTextsD3D& indexTexts);

    // Whether chunks can be locked at all now (a device context is there).
    virtual bool CanLockChunks() const { return true; }
    // A chunk's channels differ from the last chunk's: layout is their default layout.
    virtual void OnChunkLayoutChanged(const ChannelInfo* layout) { (void)layout; }
    virtual bool HasRingBuffer(RingKind ring) const = 0;
    virtual void ReleaseRingBuffer(RingKind ring) = 0;
    // Makes the ring's buffer of capacity bytes; false (with the API's result) on failure.
    virtual bool CreateRingBuffer(RingKind ring, UInt32 capacity, HRESULT& outResult) = 0;
    // Locks bytes of the ring's buffer at offset, with discard or no-overwrite; outData is the chunk.
    virtual HRESULT LockRing(RingKind ring, bool discard, UInt32 offset, UInt32 bytes, void*& outData) = 0;
    virtual void UnlockRing(RingKind ring) = 0;

    RingBufferD3D m_VertexRing;
    RingBufferD3D m_IndexRing;
    UInt32 m_FirstVertex = 0;  // of the last chunk, in vertices of its stride
    UInt32 m_FirstIndex = 0;   // of the last chunk, in indices
    bool m_IndexLocked = false;

private:
    // Grows, makes and locks the ring for a chunk of wideBytes bytes aligned to alignment; null
    // (the failure logged) when it cannot.
    void* LockRingChunk(RingKind ring, UInt64 wideBytes, UInt32 alignment);

    const RingBufferTextsD3D& m_VertexTexts;
    const RingBufferTextsD3D& m_IndexTexts;
};

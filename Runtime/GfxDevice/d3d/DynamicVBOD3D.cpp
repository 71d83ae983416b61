/*
 * Lends chunks of a vertex ring and an index ring. GetChunk locks room for the maximum counts, the
 * caller fills it, and ReleaseChunk unlocks it and moves the offsets on by the counts really used.
 * m_LendedChunk and m_IndexLocked carry what is locked from one call to the other.
 */
#include "Runtime/GfxDevice/d3d/DynamicVBOD3D.h"

DynamicVBOD3D::DynamicVBOD3D(UInt32 vertexCapacity, UInt32 indexCapacity, const RingBufferTextsD3D& vertexTexts,
                             const RingBufferTextsD3D& indexTexts)
    : m_VertexRing{vertexCapacity, 0}, m_IndexRing{indexCapacity, 0}, m_VertexTexts(vertexTexts),
      m_IndexTexts(indexTexts)
{
}

void* DynamicVBOD3D::LockRingChunk(RingKind kind, UInt64 wideBytes, UInt32 alignment)
{
    // Tested in 64 bits, before the narrowing below could wrap a huge size to a small one.
    if (wideBytes > kMaxChunkBytes)
        return nullptr;
    const UInt32 bytes = UInt32(wideBytes);
    RingBufferD3D& ring = kind == kVertexRing ? m_VertexRing : m_IndexRing;
    const RingBufferTextsD3D& texts = kind == kVertexRing ? m_VertexTexts : m_IndexTexts;
    // A grown ring needs a larger buffer: the old one goes here and the next step makes it anew.
    if (ring.GrowFor(bytes))
        ReleaseRingBuffer(kind);
    HRESULT result = S_OK;
    if (!HasRingBuffer(kind) && !CreateRingBuffer(kind, ring.capacity, result))
    {
        ring.LogCreateFailure(texts, result);
        return nullptr;
    }
    // Works for strides that are no power of two: offset 100 with stride 24 gives 123 / 24 * 24 =
    // 120.
    ring.offset = (ring.offset + alignment - 1) / alignment * alignment;
    return ring.LockChunk(bytes, texts,
                          [&](bool discard, void*& outData) { return LockRing(kind, discard, ring.offset, bytes, outData); },
                          result);
}

bool DynamicVBOD3D::GetChunk(UInt32 shaderChannelMask, UInt32 maxVertices, UInt32 maxIndices,
                             DynamicVBORenderMode mode, void** outVB, void** outIB)
{
    maxVertices = BeginChunk(maxVertices, mode, outVB, outIB);
    m_IndexLocked = false;
    ChannelInfo layout[kShaderChannelCount];
    const UInt32 stride = CalcDefaultChannelLayout(shaderChannelMask, layout);
    if (shaderChannelMask != m_LastChunkShaderChannelMask)
        OnChunkLayoutChanged(layout);
    m_LastChunkShaderChannelMask = shaderChannelMask;
    m_LastChunkStride = stride;
    // A chunk without channels has nothing to hold it.
    void* vertices = stride != 0 && CanLockChunks() ? LockRingChunk(kVertexRing, UInt64(stride) * maxVertices, stride)
                                                    : nullptr;
    if (vertices == nullptr)
    {
        m_LendedChunk = false;
        return false;
    }
    // Divides without remainder, because the offset was rounded up to a whole vertex.
    m_FirstVertex = m_VertexRing.offset / stride;
    if (IsIndexedMode(mode) && maxIndices > 0)
    {
        void* indices = LockRingChunk(kIndexRing, UInt64(maxIndices) * 2, 1);
        if (indices == nullptr)
        {
            // ReleaseChunk returns early for a chunk that was not lent, so the vertex lock must be
            // undone here.
            UnlockRing(kVertexRing);
            m_LendedChunk = false;
            return false;
        }
        m_IndexLocked = true;
        m_FirstIndex = m_IndexRing.offset / 2;
        if (outIB != nullptr)
            *outIB = indices;
    }
    if (outVB != nullptr)
        *outVB = vertices;
    return true;
}

void DynamicVBOD3D::ReleaseChunk(UInt32 actualVertices, UInt32 actualIndices)
{
    if (!m_LendedChunk)
        return;
    UnlockRing(kVertexRing);
    if (m_IndexLocked)
        UnlockRing(kIndexRing);
    m_IndexLocked = false;
    if (!KeepReleasedChunk(actualVertices, actualIndices))
        return;
    // Space reserved but not used goes to the next chunk.
    m_VertexRing.offset += actualVertices * m_LastChunkStride;
    m_IndexRing.offset += 2 * actualIndices;
}

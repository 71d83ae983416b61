#pragma once
// The buffers of the client device. ThreadedVBO keeps the CPU copy on the main thread and turns
// every buffer operation into a command on the real buffer, reached through its handle cell;
// ThreadedDynamicVBO lends chunks of main-thread memory and ships each filled chunk to the
// worker, which copies it into the real device's dynamic buffer.
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Shaders/DynamicVBO.h"
#include "Runtime/Shaders/VBO.h"

class GfxClientDevice;
struct VBOHandleCell;

class ThreadedVBO : public BufferedVBO
{
public:
    explicit ThreadedVBO(GfxClientDevice& client);
    ~ThreadedVBO() override;

    void UpdateVertexData(const VertexBufferData& buffer) override;
    void UpdateIndexData(const IndexBufferData& buffer) override;
    void DrawVBO(const ShaderChannelBindings& channels, UInt32 firstIndexByte, UInt32 indexCount,
                 GfxPrimitiveType topology, UInt32 firstVertex, UInt32 vertexCount) override;
    void DrawCustomIndexed(const ShaderChannelBindings& channels, const UInt16* indices, UInt32 indexCount,
                           GfxPrimitiveType topology, UInt32 vertexRangeBegin, UInt32 vertexRangeEnd,
                           UInt32 drawVertexCount) override;
    void Recreate() override;
    bool MapVertexStream(VertexStreamData& outData, unsigned stream) override;
    void UnmapVertexStream(unsigned stream) override;
    bool IsVertexBufferLost() const override;
    void SetReleaseCPUCopy(bool release) override { m_ReleaseCPUCopy = release; }
    void SetVertexStreamMode(unsigned stream, VertexStreamMode mode) override;
    void SetIndicesDynamic(bool dynamic) override;
    int GetRuntimeMemorySize() const override;
    void ResetDynamicStreams() override;

    VBOHandleCell* GetCell() const { return m_Cell; }

private:
    // The real buffer: the cell's content (the same-thread client's buffer from the start).
    VBO* Real() const;

    GfxClientDevice& m_Client;
    VBOHandleCell* m_Cell;
    VBO* m_RealBuffer;
    bool m_ReleaseCPUCopy;
    bool m_Lost;
    int m_VertexDataSize;
    int m_IndexDataSize;
};

class ThreadedDynamicVBO : public DynamicVBO
{
public:
    explicit ThreadedDynamicVBO(GfxClientDevice& client) : m_Client(client), m_ChunkValid(false) {}

    bool GetChunk(UInt32 shaderChannelMask, UInt32 maxVertices, UInt32 maxIndices, DynamicVBORenderMode mode,
                  void** outVB, void** outIB) override;
    void ReleaseChunk(UInt32 actualVertices, UInt32 actualIndices) override;
    void DrawChunk(const ShaderChannelBindings& channels) override;

private:
    GfxClientDevice& m_Client;
    std::vector<UInt8, stl_allocator<UInt8, kMemDynamicArrayId> > m_VertexBytes;
    std::vector<UInt16, stl_allocator<UInt16, kMemDynamicArrayId> > m_Indices;
    bool m_ChunkValid;
};

#pragma once
// CPU storage for the null device's immediate and batched geometry; nothing is drawn.
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Shaders/DynamicVBO.h"
#include <vector>

class NullDynamicVBO : public DynamicVBO
{
public:
    // Always succeeds; a request of 0 vertices still returns an 8-vertex block.
    bool GetChunk(UInt32 shaderChannelMask, UInt32 maxVertices, UInt32 maxIndices, DynamicVBORenderMode mode,
                  void** outVB, void** outIB) override;
    void ReleaseChunk(UInt32 actualVertices, UInt32 actualIndices) override;
    void DrawChunk(const ShaderChannelBindings&) override {}

    size_t GetVertexBlockSize() const { return m_VertexData.size(); }
    size_t GetIndexBlockSize() const { return m_IndexData.size(); }
    const UInt8* GetVertexBlock() const { return m_VertexData.data(); }
    const UInt8* GetIndexBlock() const { return m_IndexData.data(); }

private:
    std::vector<UInt8, stl_allocator<UInt8, kMemDynamicGeometryId, 32> > m_VertexData;
    std::vector<UInt8, stl_allocator<UInt8, kMemDynamicGeometryId, 32> > m_IndexData;
};

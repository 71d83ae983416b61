#pragma once
// GLArrayVBO: a mesh buffer of the desktop OpenGL device for drivers without buffer objects. The
// vertex streams stay in client memory (BufferedVBO, which also maps them) and so do the 16-bit
// indices; each draw is one glDrawElements from client arrays.
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Shaders/VBO.h"

class GLArrayVBO : public BufferedVBO
{
public:
    void UpdateVertexData(const VertexBufferData& buffer) override;
    void UpdateIndexData(const IndexBufferData& buffer) override;
    void DrawVBO(const ShaderChannelBindings& channels, UInt32 firstIndexByte, UInt32 indexCount,
                 GfxPrimitiveType topology, UInt32 firstVertex, UInt32 vertexCount) override;
    void DrawCustomIndexed(const ShaderChannelBindings& channels, const UInt16* indices, UInt32 indexCount,
                           GfxPrimitiveType topology, UInt32 vertexRangeBegin, UInt32 vertexRangeEnd,
                           UInt32 drawVertexCount) override;
    bool IsVertexBufferLost() const override { return false; }

private:
    std::vector<UInt16, stl_allocator<UInt16, kMemVertexDataId> > m_Indices;
};

#pragma once
// The null device's buffer: keeps the vertex data it is given in CPU memory (so
// meshes stay readable) and draws nothing.
#include "Runtime/Shaders/VBO.h"

class NullVBO : public BufferedVBO
{
public:
    void UpdateVertexData(const VertexBufferData& buffer) override { BufferAllVertexData(buffer); }
    void UpdateIndexData(const IndexBufferData&) override {}
    void DrawVBO(const ShaderChannelBindings&, UInt32, UInt32, GfxPrimitiveType, UInt32, UInt32) override {}
    void DrawCustomIndexed(const ShaderChannelBindings&, const UInt16*, UInt32, GfxPrimitiveType, UInt32, UInt32,
                           UInt32) override {}
    bool IsVertexBufferLost() const override { return false; }
};

#pragma once
// DynamicGLVBO: the desktop OpenGL device's buffer for per-frame geometry. Chunks live in client
// memory (the CPU blocks of NullDynamicVBO), interleaved in the default channel layout, and are
// drawn from there with the vertex inputs the pass binds to their channels.
#include "Runtime/GfxDevice/null/NullDynamicVBO.h"

class DynamicGLVBO : public NullDynamicVBO
{
public:
    // Nothing for an empty chunk; otherwise one glDrawArrays or glDrawElements by render mode.
    void DrawChunk(const ShaderChannelBindings& channels) override;
};

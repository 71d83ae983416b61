#pragma once
// The native twin of the managed value type VornaEngine.RenderBuffer, which crosses internal
// calls by pointer: the render texture's instance ID (0 for the screen), then the surface
// handle (null for the screen), at the runtime's own offsets for a 64-bit build.
#include <cstdint>

struct RenderSurfaceBase;

struct ScriptingRenderBuffer
{
    int32_t m_RenderTextureInstanceID;
    RenderSurfaceBase* m_BufferPtr;
};

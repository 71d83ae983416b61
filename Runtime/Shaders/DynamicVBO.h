#pragma once
// Base of the per-device buffer for immediate and batched geometry: a chunk is
// requested with GetChunk, filled by the caller, closed with ReleaseChunk and
// drawn with DrawChunk. (Least form for the graphics device layer.)
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class ShaderChannelBindings;

// Render modes of a chunk.
enum DynamicVBORenderMode { kDrawIndexedTriangles = 0, kDrawTriangleStrip, kDrawQuads, kDrawIndexedTriangleStrip };

class DynamicVBO
{
public:
    DynamicVBO() : m_LastChunkShaderChannelMask(0), m_LastChunkStride(0), m_LastChunkVertices(0), m_LastChunkIndices(0),
                   m_LastRenderMode(kDrawIndexedTriangles), m_LendedChunk(false) {}
    virtual ~DynamicVBO() {}

    // Returns writable blocks for up to maxVertices vertices (and maxIndices 16-bit indices when indexed).
    virtual bool GetChunk(UInt32 shaderChannelMask, UInt32 maxVertices, UInt32 maxIndices, DynamicVBORenderMode mode,
                          void** outVB, void** outIB) = 0;
    virtual void ReleaseChunk(UInt32 actualVertices, UInt32 actualIndices) = 0;
    // Draws the last released chunk with the vertex inputs of the pass that was set (what SetPass
    // returned): they choose, among others, the fixed-function texture-coordinate sources.
    virtual void DrawChunk(const ShaderChannelBindings& channels) = 0;
    // Re-creates device buffers after a context loss.
    virtual void Recreate() {}

    // Whether chunks of the mode draw through an index buffer.
    static bool IsIndexedMode(DynamicVBORenderMode mode)
    {
        return mode == kDrawIndexedTriangles || mode == kDrawIndexedTriangleStrip;
    }

    UInt32 m_LastChunkShaderChannelMask;
    UInt32 m_LastChunkStride;
    UInt32 m_LastChunkVertices;
    UInt32 m_LastChunkIndices;
    DynamicVBORenderMode m_LastRenderMode;
    bool m_LendedChunk;

protected:
    // The first step of a device's GetChunk: the chunk lent in the mode, the out-pointers cleared;
    // answers the vertices to make room for (8 when none are asked).
    UInt32 BeginChunk(UInt32 maxVertices, DynamicVBORenderMode mode, void** outVB, void** outIB)
    {
        m_LendedChunk = true;
        m_LastRenderMode = mode;
        if (outVB != nullptr)
            *outVB = nullptr;
        if (outIB != nullptr)
            *outIB = nullptr;
        return maxVertices != 0 ? maxVertices : 8;
    }
    // The step of a device's ReleaseChunk after its unlocks: the chunk given back with its counts;
    // false for an empty chunk, which is forgotten (nothing is drawn and nothing of the buffers used).
    bool KeepReleasedChunk(UInt32 actualVertices, UInt32 actualIndices)
    {
        m_LendedChunk = false;
        m_LastChunkVertices = actualVertices;
        m_LastChunkIndices = actualIndices;
        if (actualVertices == 0 || (IsIndexedMode(m_LastRenderMode) && actualIndices == 0))
        {
            m_LastChunkShaderChannelMask = 0;
            return false;
        }
        return true;
    }
};

/*
 * Lends out CPU memory for one chunk of per-frame vertices and 16-bit indices, then draws it
 * straight from that memory. The calls go GetChunk, ReleaseChunk, DrawChunk: the first records
 * mask, mode and stride and makes room, the second records the real counts and finds where each
 * channel starts, the third points the arrays there and draws. A zero channel mask marks an empty
 * chunk, which DrawChunk skips. The next GetChunk lends the same memory again, so a chunk can be
 * drawn only until then.
 */
#include "Runtime/GfxDevice/gles11/GLESDynamicVBO.h"
#include <algorithm>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/gles11/VertexArraysGLES11.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Runtime/Threads/HighResolutionTimer.h"

namespace
{
// Starting sizes only: GetChunk replaces a block that is too small. 8096 index bytes hold 4048
// indices.
const UInt32 kInitialVertexBytes = 32768, kInitialIndexBytes = 8096;
// Four vertices a quad make the highest index 4 * 16380 - 1 = 65519, which still fits 16 bits.
const UInt32 kPatternQuads = 16380;
// Indexed by channel, like the sizes from GetDefaultChannelByteSize that set offsets and stride;
// the two have to agree or the arrays read the wrong bytes.
const GLenum kChunkTypes[kShaderChannelCount] = {GL_FLOAT, GL_FLOAT, GL_UNSIGNED_BYTE, GL_FLOAT, GL_FLOAT, GL_FLOAT};
const GLint kChunkCounts[kShaderChannelCount] = {3, 3, 4, 2, 2, 4};
}

// The caller provides room for 6 * quadCount indices. Quad 1 gives 5, 6, 4, 6, 7, 4: two triangles
// of the same winding that share the edge 4-6. From quad 16384 on, the first vertex would wrap
// round to 0.
void FillQuadPatternGLES11(UInt16* indices, UInt32 quadCount)
{
    for (UInt32 k = 0; k < quadCount; ++k)
    {
        const UInt16 v = UInt16(4 * k);
        UInt16* out = indices + 6 * k;
        out[0] = UInt16(v + 1);
        out[1] = UInt16(v + 2);
        out[2] = v;
        out[3] = UInt16(v + 2);
        out[4] = UInt16(v + 3);
        out[5] = v;
    }
}

GLESDynamicVBO::GLESDynamicVBO(DeviceStateGLES11& state, GfxFrameStatistics& stats)
    : m_State(state), m_Stats(stats),
      m_Vertices(static_cast<UInt8*>(VORNA_MALLOC_ALIGNED(kMemDynamicGeometry, kInitialVertexBytes, 32))),
      m_VertexBytes(kInitialVertexBytes),
      m_Indices(static_cast<UInt8*>(VORNA_MALLOC_ALIGNED(kMemDynamicGeometry, kInitialIndexBytes, 4))),
      m_IndexBytes(kInitialIndexBytes), m_QuadIndices(nullptr), m_ChannelPointers{}
{
}

GLESDynamicVBO::~GLESDynamicVBO()
{
    VORNA_FREE(kMemDynamicGeometry, m_Vertices);
    VORNA_FREE(kMemDynamicGeometry, m_Indices);
    VORNA_FREE(kMemDynamicGeometry, m_QuadIndices);
}

UInt32 GLESDynamicVBO::GetChunkVertexBytes(UInt32 channelMask, UInt32 vertexCount)
{
    UInt32 stride = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        if (channelMask & (1u << channel))
            stride += UInt32(GetDefaultChannelByteSize(channel));
    // With a stride of 12, 3 vertices take 36 bytes, padded to 40, and 0 vertices are sized as 8,
    // giving 96.
    const UInt32 size = (vertexCount == 0 ? 8 : vertexCount) * stride;
    return size % 8 != 0 ? size + 4 : size;
}

bool GLESDynamicVBO::GetChunk(UInt32 channelMask, UInt32 maxVertices, UInt32 maxIndices, DynamicVBORenderMode mode,
                              void** outVB, void** outIB)
{
    m_LendedChunk = true;
    m_LastChunkShaderChannelMask = channelMask;
    m_LastRenderMode = mode;
    UInt32 stride = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        if (channelMask & (1u << channel))
            stride += UInt32(GetDefaultChannelByteSize(channel));
    m_LastChunkStride = stride;
    const UInt32 size = GetChunkVertexBytes(channelMask, maxVertices);
    // The new block is allocated before the old one is freed, so on failure the old block and its
    // size stay valid. Nothing is copied, because the caller writes the whole chunk anew.
    if (size > m_VertexBytes)
    {
        void* grown = malloc_internal(size, 32, kMemDynamicGeometry, kAllocateOptionReturnNullIfOutOfMemory, __FILE__,
                                      __LINE__);
        if (grown == nullptr)
        {
            m_LendedChunk = false;
            return false;
        }
        VORNA_FREE(kMemDynamicGeometry, m_Vertices);
        m_Vertices = static_cast<UInt8*>(grown);
        m_VertexBytes = size;
    }
    const bool indexed = mode == kDrawIndexedTriangles || mode == kDrawIndexedTriangleStrip;
    // Indices take two bytes each: 5000 of them need 10000 bytes and outgrow the initial block.
    // Modes without indices never touch this block.
    if (indexed && maxIndices > 0 && maxIndices * 2 > m_IndexBytes)
    {
        void* grown = malloc_internal(maxIndices * 2, 4, kMemDynamicGeometry, kAllocateOptionReturnNullIfOutOfMemory,
                                      __FILE__, __LINE__);
        if (grown == nullptr)
        {
            m_LendedChunk = false;
            return false;
        }
        VORNA_FREE(kMemDynamicGeometry, m_Indices);
        m_Indices = static_cast<UInt8*>(grown);
        m_IndexBytes = maxIndices * 2;
    }
    *outVB = m_Vertices;
    if (outIB != nullptr)
        *outIB = indexed ? m_Indices : nullptr;
    return true;
}

void GLESDynamicVBO::ReleaseChunk(UInt32 actualVertices, UInt32 actualIndices)
{
    m_LendedChunk = false;
    m_LastChunkVertices = actualVertices;
    m_LastChunkIndices = actualIndices;
    const bool indexed = m_LastRenderMode == kDrawIndexedTriangles || m_LastRenderMode == kDrawIndexedTriangleStrip;
    // A chunk that does not fit the blocks would be read past their end: it is dropped too.
    const bool fits = GetChunkVertexBytes(m_LastChunkShaderChannelMask, actualVertices) <= m_VertexBytes &&
                      (!indexed || actualIndices * 2 <= m_IndexBytes);
    // Clearing the mask is enough to make a later DrawChunk return at once.
    if (actualVertices == 0 || (indexed && actualIndices == 0) || !fits)
    {
        m_LastChunkShaderChannelMask = 0;
        return;
    }
    // Pointers are worked out here because GetChunk may have moved the block. If only channels 0
    // and 2 are present, with 12 and 4 bytes, they start at offsets 0 and 12; absent channels stay
    // null.
    UInt32 offset = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        m_ChannelPointers[channel] = nullptr;
        if (m_LastChunkShaderChannelMask & (1u << channel))
        {
            m_ChannelPointers[channel] = m_Vertices + offset;
            offset += UInt32(GetDefaultChannelByteSize(channel));
        }
    }
}

void GLESDynamicVBO::DrawChunk(const ShaderChannelBindings& channels)
{
    const UInt32 mask = m_LastChunkShaderChannelMask;
    if (mask == 0 || m_LendedChunk)
        return;
    const GLES11Functions& gl = gGLES11;
    // With a buffer object bound, GL would take the channel pointers as offsets into it and not as
    // memory addresses.
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    GLES11ChannelArrays arrays;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        arrays.pointers[channel] = m_ChannelPointers[channel];
        arrays.strides[channel] = GLsizei(m_LastChunkStride);
        arrays.types[channel] = kChunkTypes[channel];
        arrays.counts[channel] = kChunkCounts[channel];
    }
    // The pass's inputs read the chunk's channels; those it binds to channels the chunk lacks stay off.
    SetupVertexArraysGLES11(m_State, channels, arrays, channels.GetSourceMask() & ~mask);
    m_State.ApplyTextureMatrices();

    const UInt32 vertexCount = m_LastChunkVertices, indexCount = m_LastChunkIndices;
    // The time covers the switch below, including the building of the quad pattern on the first
    // quad draw.
    const UInt64 start = GetHighResolutionTicks();
    UInt32 primitives = 0;
    switch (m_LastRenderMode)
    {
    case kDrawIndexedTriangles:
        gl.glDrawElements(GL_TRIANGLES, GLsizei(indexCount), GL_UNSIGNED_SHORT, m_Indices);
        primitives = indexCount / 3;
        break;
    case kDrawTriangleStrip:
        gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, GLsizei(vertexCount));
        // The test keeps the unsigned subtraction from wrapping: one vertex would otherwise count
        // as 4294967295 triangles.
        primitives = vertexCount >= 2 ? vertexCount - 2 : 0;
        break;
    case kDrawQuads:
    {
        // The pattern depends only on the quad number, so one copy serves all later chunks.
        if (m_QuadIndices == nullptr)
        {
            m_QuadIndices = static_cast<UInt16*>(
                VORNA_MALLOC_ALIGNED(kMemDynamicGeometry, kPatternQuads * 6 * sizeof(UInt16), 32));
            FillQuadPatternGLES11(m_QuadIndices, kPatternQuads);
        }
        // More quads than the pattern covers are not drawn past it.
        const UInt32 quads = std::min(vertexCount / 4, kPatternQuads);
        // Ten vertices make 2 quads, so 12 indices and 4 triangles; the two vertices left over are
        // not drawn.
        gl.glDrawElements(GL_TRIANGLES, GLsizei(quads * 6), GL_UNSIGNED_SHORT, m_QuadIndices);
        primitives = quads * 2;
        break;
    }
    case kDrawIndexedTriangleStrip:
        gl.glDrawElements(GL_TRIANGLE_STRIP, GLsizei(indexCount), GL_UNSIGNED_SHORT, m_Indices);
        primitives = indexCount >= 2 ? indexCount - 2 : 0;
        break;
    }
    if (m_Stats.active)
    {
        m_Stats.calls += 1;
        m_Stats.tris += int(primitives);
        m_Stats.trisSent += int(primitives);
        // Counts the released vertices, including any left over that form no primitive.
        m_Stats.verts += int(vertexCount);
        m_Stats.drawTime += SInt64(GetHighResolutionTicksSince(start));
    }
}

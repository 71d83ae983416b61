/*
 * Draws indexed mesh geometry from a GL buffer object or straight from the vertex copy.
 * UpdateVertexData refreshes the copy and then either uploads it or drops the buffer object, so
 * m_Buffer being 0 is what later tells DrawIndexed to use addresses instead of buffer offsets.
 * DrawVBO uses the index pointer kept by UpdateIndexData, DrawCustomIndexed takes its own, and
 * both end in DrawIndexed. Uploads and draws add to the shared frame statistics only while these
 * are active.
 */
#include "Runtime/GfxDevice/gles11/GLESVBO.h"
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/gles11/VertexArraysGLES11.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Runtime/Threads/HighResolutionTimer.h"

GLESVBO::GLESVBO(DeviceStateGLES11& state, GfxFrameStatistics& stats) : m_State(state), m_Stats(stats) {}

GLESVBO::~GLESVBO() { DeleteBufferObject(); }

bool GLESVBO::DrawsFromCopy() const
{
    return HasStreamWithMode(kStreamModeDynamic) && !gGraphicsCaps.gles11.isAdreno;
}

void GLESVBO::DeleteBufferObject()
{
    if (m_Buffer != 0)
        gGLES11.glDeleteBuffers(1, &m_Buffer);
    // Zero marks the absence of a buffer object, so a second call deletes nothing and the next
    // Upload generates a fresh name.
    m_Buffer = 0;
}

void GLESVBO::Upload()
{
    if (m_Buffer == 0)
        gGLES11.glGenBuffers(1, &m_Buffer);
    gGLES11.glBindBuffer(GL_ARRAY_BUFFER, m_Buffer);
    // Replaces the whole store, so a change in data size needs no special case.
    gGLES11.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(GetDataSize()), m_Data, GL_STATIC_DRAW);
    // Unbinding matters because a gl*Pointer call made while a buffer is bound takes its argument
    // as an offset, not as an address.
    gGLES11.glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (m_Stats.active)
    {
        m_Stats.vboUploads += 1;
        m_Stats.vboUploadBytes += int(GetDataSize());
    }
}

void GLESVBO::UpdateVertexData(const VertexBufferData& buffer)
{
    BufferAllVertexData(buffer);
    if (DrawsFromCopy())
    {
        // A buffer object left from an earlier, non-dynamic layout would otherwise still be chosen
        // by DrawIndexed and show old vertices.
        DeleteBufferObject();
        return;
    }
    Upload();
}

void GLESVBO::Recreate()
{
    if (DrawsFromCopy())
        return;
    m_Buffer = 0; // the old name died with its context
    Upload();
}

void GLESVBO::UnmapVertexStream(unsigned stream)
{
    // The base class finishes the write to the copy first; the upload after it then sends the
    // whole copy, not just this stream.
    BufferedVBO::UnmapVertexStream(stream);
    if (m_Buffer != 0)
        Upload();
}

bool GLESVBO::IsVertexBufferLost() const { return m_Buffer == 0 && !HasStreamWithMode(kStreamModeDynamic); }

void GLESVBO::UpdateIndexData(const IndexBufferData& buffer)
{
    // Only the pointer is kept, so the index memory must stay valid until the last DrawVBO that
    // uses it. Null indices give a count of 0.
    m_Indices = buffer.indices;
    m_IndexCount = buffer.indices != nullptr ? buffer.count : 0;
    m_IndexTopologies = buffer.hasTopologies;
}

void GLESVBO::DrawVBO(const ShaderChannelBindings& channels, UInt32 firstIndexByte, UInt32 indexCount,
                      GfxPrimitiveType topology, UInt32 firstVertex, UInt32 vertexCount)
{
    // The range must lie inside the kept indices: nothing is read past them.
    if (m_Indices == nullptr || firstIndexByte % 2 != 0 || firstIndexByte / 2 + UInt64(indexCount) > m_IndexCount)
        return;
    // The offset is in bytes and an index takes two: firstIndexByte 12 with indexCount 6 reads
    // indices 6 to 11 and needs at least 12 kept. The 64-bit sum in the check above cannot wrap.
    const UInt16* indices = m_Indices + firstIndexByte / 2;
    if (topology != kPrimitiveQuads)
    {
        DrawIndexed(channels, indices, indexCount, topology, vertexCount);
        return;
    }
    // Leftover indices that form no whole quad are dropped: 10 indices give 2 quads, hence 12
    // triangle indices in a 24-byte array.
    const UInt32 quads = indexCount / 4;
    std::vector<UInt16, stl_allocator<UInt16, kMemDynamicGeometryId> > triangles(size_t(quads) * 6);
    ConvertQuadIndicesToTriangles(triangles.data(), UInt32(triangles.size() * 2), indices, quads);
    DrawIndexed(channels, triangles.data(), quads * 6, kPrimitiveTriangles, vertexCount);
}

void GLESVBO::DrawCustomIndexed(const ShaderChannelBindings& channels, const UInt16* indices, UInt32 indexCount,
                                GfxPrimitiveType topology, UInt32, UInt32, UInt32 drawVertexCount)
{
    if (indices == nullptr)
        return;
    // The caller vouches for indexCount here, as there is no stored count to check it against.
    DrawIndexed(channels, indices, indexCount, topology, drawVertexCount);
}

void GLESVBO::DrawIndexed(const ShaderChannelBindings& channels, const UInt16* indices, UInt32 indexCount,
                          GfxPrimitiveType topology, UInt32 vertexCount)
{
    GLenum mode = GL_TRIANGLES;
    switch (topology)
    {
    case kPrimitiveTriangles: mode = GL_TRIANGLES; break;
    case kPrimitiveTriangleStripDeprecated: mode = GL_TRIANGLE_STRIP; break;
    case kPrimitiveLines: mode = GL_LINES; break;
    case kPrimitiveLineStrip: mode = GL_LINE_STRIP; break;
    case kPrimitivePoints: mode = GL_POINTS; break;
    default: return; // quads arrive as triangles
    }
    UInt32 present = 0;
    for (const StreamInfo& stream : m_Streams)
        present |= stream.channelMask;
    // Channels the shader reads but no stream supplies: a source mask of 1011 with 0011 present
    // leaves 1000.
    const UInt32 missing = channels.GetSourceMask() & ~present;

    const GLES11Functions& gl = gGLES11;
    // Must precede the pointer setup, because GL ties each array to the buffer bound when its
    // pointer is set. Binding 0 makes the pointers plain client addresses.
    gl.glBindBuffer(GL_ARRAY_BUFFER, m_Buffer);
    GLES11ChannelArrays arrays;
    UInt32 strides[kShaderChannelCount] = {};
    if (m_Buffer != 0)
    {
        UInt32 offsets[kShaderChannelCount] = {};
        GetChannelOffsetsAndStrides(offsets, strides);
        for (int c = 0; c < kShaderChannelCount; ++c)
            arrays.pointers[c] = reinterpret_cast<const void*>(uintptr_t(offsets[c]));
    }
    else
    {
        void* pointers[kShaderChannelCount] = {};
        GetChannelDataAndStrides(pointers, strides);
        for (int c = 0; c < kShaderChannelCount; ++c)
            arrays.pointers[c] = pointers[c];
    }
    for (int c = 0; c < kShaderChannelCount; ++c)
        arrays.strides[c] = GLsizei(strides[c]);
    GetGLESChannelTypes(m_Channels, arrays.types);
    GetGLESChannelComponentCounts(m_Channels, arrays.counts);
    SetupVertexArraysGLES11(m_State, channels, arrays, missing);
    m_State.ApplyTextureMatrices();

    const UInt64 start = GetHighResolutionTicks();
    // The indices are a client address, which GL accepts only while no element array buffer is
    // bound. They are read before the call returns, so DrawVBO may free its converted quads
    // afterwards.
    gl.glDrawElements(mode, GLsizei(indexCount), GL_UNSIGNED_SHORT, indices);
    UInt32 primitives = 0;
    switch (topology)
    {
    case kPrimitiveTriangles: primitives = indexCount / 3; break;
    // The guard keeps the unsigned subtraction from wrapping for strips of 0 or 1 index; 5 indices
    // give 3 triangles.
    case kPrimitiveTriangleStripDeprecated: primitives = indexCount >= 2 ? indexCount - 2 : 0; break;
    case kPrimitiveLines: primitives = indexCount / 2; break;
    case kPrimitiveLineStrip: primitives = indexCount >= 1 ? indexCount - 1 : 0; break;
    case kPrimitivePoints: primitives = indexCount; break;
    default: break;
    }
    if (m_Stats.active && !GetHideFromStats())
    {
        m_Stats.calls += 1;
        m_Stats.tris += int(primitives);
        m_Stats.trisSent += int(primitives);
        m_Stats.verts += int(vertexCount);
        // Measures the CPU time spent since just before the draw call, not the time the GPU takes.
        m_Stats.drawTime += SInt64(GetHighResolutionTicksSince(start));
    }
}

/*
 * Keeps geometry in OpenGL buffer objects and draws from them. Streamed data passes through a
 * StreamBufferRing: Acquire lends CPU staging memory, and Release copies it into the ring's next
 * buffer object and returns that name. DynamicVBOGLES20 runs on four such rings and needs the
 * order GetChunk, ReleaseChunk, DrawChunk. VBOGLES20 holds longer-lived meshes with CPU copies,
 * from which Recreate refills the buffers in a new context, and borrows the dynamic VBO's index
 * rings for quads and for caller-supplied indices. Both set up the device's vertex attributes
 * before the GL draw and count it in the same frame statistics.
 */
#include "Runtime/GfxDevice/gles20/VBOGLES20.h"
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxBatching.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/gles11/GLESDynamicVBO.h"
#include "Runtime/GfxDevice/gles20/GLES20GfxDevice.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Runtime/Threads/HighResolutionTimer.h"

namespace
{
const char kVBOGLES20SourceFile[] = "VBOGLES20.cpp";

// Rounds up to a whole multiple: 2400 to a multiple of 1024 gives 3072, and 0 stays 0.
UInt32 RoundUp(UInt32 value, UInt32 multiple) { return (value + multiple - 1) / multiple * multiple; }

// primitiveIndices must be counted in the given topology, so quads are passed as 4 per quad and
// not as the 6 triangle indices actually drawn. start is taken just before the GL call, so
// drawTime is the CPU time spent in that call.
void CountDraw(GfxFrameStatistics& stats, UInt32 primitiveIndices, GfxPrimitiveType topology, UInt32 vertexCount,
               UInt64 start)
{
    if (!stats.active)
        return;
    const int primitives = GetPrimitiveCount(primitiveIndices, topology);
    stats.calls += 1;
    stats.tris += primitives;
    stats.trisSent += primitives;
    stats.verts += int(vertexCount);
    stats.drawTime += SInt64(GetHighResolutionTicksSince(start));
}
}

// The high bits keep buffer names apart from texture names, which are used as keys unchanged:
// buffer 5 becomes 0xC0000005.
const void* GLES20BufferMemoryKey(GLuint name) { return reinterpret_cast<const void*>(uintptr_t(name | 0xC0000000u)); }

GLenum GLES20PrimitiveMode(GfxPrimitiveType topology)
{
    switch (topology)
    {
    case kPrimitiveTriangleStripDeprecated: return GL_TRIANGLE_STRIP;
    case kPrimitiveLines: return GL_LINES;
    case kPrimitiveLineStrip: return GL_LINE_STRIP;
    case kPrimitivePoints: return GL_POINTS;
    // Quads also land here, because OpenGL ES has no quad primitive and their indices are turned
    // into triangles before the draw.
    default: return GL_TRIANGLES;
    }
}

// ---------------------------------------------------------------------------------------------

StreamBufferRing::StreamBufferRing(GLenum target, int count, UInt32 size)
    : m_Target(target), m_Names(size_t(count), 0), m_Sizes(size_t(count), 0), m_InitialSize(RoundUp(size, 8))
{
    // The name and size vectors already have their final length, which Create uses as the number
    // of buffers to make.
    Create();
}

StreamBufferRing::~StreamBufferRing()
{
    if (m_Staging != nullptr)
        VORNA_FREE(kMemDynamicGeometry, m_Staging);
    for (GLuint name : m_Names)
        UnregisterExternalAllocation(GLES20BufferMemoryKey(name), kVBOGLES20SourceFile, __LINE__);
    // The entry point is tested because the function table may be without it; the tracker entries
    // are removed either way.
    if (gGLES20.glDeleteBuffers != nullptr)
        gGLES20.glDeleteBuffers(GLsizei(m_Names.size()), m_Names.data());
}

// Overwrites the old names without deleting them, which suits a first creation or a new context,
// where the old names mean nothing. On a live context it would leave the previous buffers
// allocated.
void StreamBufferRing::Create()
{
    const GLES20Functions& gl = gGLES20;
    std::fill(m_Names.begin(), m_Names.end(), 0u);
    gl.glGenBuffers(GLsizei(m_Names.size()), m_Names.data());
    for (size_t i = 0; i < m_Names.size(); ++i)
    {
        m_Sizes[i] = m_InitialSize;
        gl.glBindBuffer(m_Target, m_Names[i]);
        // Null data reserves the storage without filling it, so Release can later write into it
        // with glBufferSubData.
        gl.glBufferData(m_Target, GLsizeiptr(m_InitialSize), nullptr, GL_STREAM_DRAW);
        // A new context can hand out a name that is still registered from the old one, so the
        // entry is dropped before it is added again.
        UnregisterExternalAllocation(GLES20BufferMemoryKey(m_Names[i]), kVBOGLES20SourceFile, __LINE__);
        RegisterExternalAllocation(GLES20BufferMemoryKey(m_Names[i]), m_InitialSize, nullptr, kVBOGLES20SourceFile, __LINE__);
    }
    // While a buffer stays bound, GL reads pointer arguments as offsets into it, so later
    // client-memory calls would go wrong.
    gl.glBindBuffer(m_Target, 0);
    m_Next = 0;
    m_Last = 0;
}

void StreamBufferRing::Recreate() { Create(); }

// Lends the staging block, growing it when needed. Only a newly grown block is zeroed; a reused
// one still holds the previous contents, so the caller must write whatever it later releases. The
// pointer is good until a larger Acquire replaces the block.
UInt8* StreamBufferRing::Acquire(UInt32 n)
{
    m_Requested = n;
    const UInt32 wanted = RoundUp(n, 8);
    if (m_Staging == nullptr || m_StagingCapacity < wanted)
    {
        // The new block is allocated before the old one is freed, so a failure leaves the ring as
        // it was. A request for 0 bytes still gets 8, so that null can only mean failure.
        UInt8* grown = static_cast<UInt8*>(VORNA_MALLOC_ALIGNED(kMemDynamicGeometry, wanted == 0 ? 8 : wanted, 32));
        if (grown == nullptr)
            return nullptr;
        std::memset(grown, 0, wanted == 0 ? 8 : wanted);
        if (m_Staging != nullptr)
            VORNA_FREE(kMemDynamicGeometry, m_Staging);
        m_Staging = grown;
        m_StagingCapacity = wanted;
    }
    return m_Staging;
}

GLuint StreamBufferRing::Release(UInt32 n)
{
    if (n > m_StagingCapacity)
        n = m_StagingCapacity; // never read past the staging copy
    const GLES20Functions& gl = gGLES20;
    const int index = m_Next;
    // Moving on with each release puts as many uploads as there are buffers between two writes to
    // the same one, which gives the GPU time to finish reading it.
    m_Next = m_Next + 1 < int(m_Names.size()) ? m_Next + 1 : 0;
    m_Last = index;
    gl.glBindBuffer(m_Target, m_Names[size_t(index)]);
    // Buffers grow one by one and keep the larger size, so sizes within a ring can differ. With n
    // at 0 nothing is uploaded, yet the ring still advances and a name is returned.
    if (n > m_Sizes[size_t(index)])
    {
        gl.glBufferData(m_Target, GLsizeiptr(n), m_Staging, GL_STREAM_DRAW);
        m_Sizes[size_t(index)] = n;
        UnregisterExternalAllocation(GLES20BufferMemoryKey(m_Names[size_t(index)]), kVBOGLES20SourceFile, __LINE__);
        RegisterExternalAllocation(GLES20BufferMemoryKey(m_Names[size_t(index)]), n, nullptr, kVBOGLES20SourceFile, __LINE__);
    }
    else if (n > 0)
        gl.glBufferSubData(m_Target, 0, GLsizeiptr(n), m_Staging);
    gl.glBindBuffer(m_Target, 0);
    return m_Names[size_t(index)];
}

StreamBufferRing* ChooseStreamBufferRing(StreamBufferRing* small, StreamBufferRing* big, UInt32 n)
{
    if (big == nullptr)
        return small;
    // Doubled in 64 bits so that it cannot wrap. With next buffers of 8096 and 32768 bytes, 16192
    // is below 16384, so requests up to 16192 bytes take the small ring and larger ones the big
    // ring. Once the small buffer has grown to 8192, the second test sends the request to the big
    // ring whatever its size.
    const UInt64 twiceSmall = UInt64(small->GetNextBufferSize()) * 2;
    if (twiceSmall < n || twiceSmall >= big->GetNextBufferSize() / 2)
        return big;
    return small;
}

// ---------------------------------------------------------------------------------------------

DynamicVBOGLES20::DynamicVBOGLES20(GLES20GfxDevice& device) : m_Device(device)
{
    // ChooseStreamBufferRing weighs the small ring against the big one of the same target, so
    // changing either size moves the split between them.
    m_Rings[kSmallVertexRing] = VORNA_NEW(StreamBufferRing, kMemDynamicGeometry)(GL_ARRAY_BUFFER, 32, 8096);
    m_Rings[kBigVertexRing] = VORNA_NEW(StreamBufferRing, kMemDynamicGeometry)(GL_ARRAY_BUFFER, 32, 32768);
    m_Rings[kSmallIndexRing] = VORNA_NEW(StreamBufferRing, kMemDynamicGeometry)(GL_ELEMENT_ARRAY_BUFFER, 16, 4096);
    m_Rings[kBigIndexRing] = VORNA_NEW(StreamBufferRing, kMemDynamicGeometry)(GL_ELEMENT_ARRAY_BUFFER, 32, 16384);
}

DynamicVBOGLES20::~DynamicVBOGLES20()
{
    for (StreamBufferRing* ring : m_Rings)
        VORNA_DELETE(ring, kMemDynamicGeometry);
    // The quad indices are made on the first quad draw, so there may be nothing to delete.
    if (m_QuadIndexBuffer != 0 && gGLES20.glDeleteBuffers != nullptr)
    {
        UnregisterExternalAllocation(GLES20BufferMemoryKey(m_QuadIndexBuffer), kVBOGLES20SourceFile, __LINE__);
        gGLES20.glDeleteBuffers(1, &m_QuadIndexBuffer);
    }
}

UInt8* DynamicVBOGLES20::AcquireStreamBuffer(GLenum target, UInt32 n)
{
    // Only one loan is remembered, so each AcquireStreamBuffer must be released before the next.
    // The rings are those of the chunks too: a loan taken between GetChunk and ReleaseChunk can be
    // given the chunk's own staging memory.
    m_LentRing = target == GL_ARRAY_BUFFER
                     ? ChooseStreamBufferRing(m_Rings[kSmallVertexRing], m_Rings[kBigVertexRing], n)
                     : ChooseStreamBufferRing(m_Rings[kSmallIndexRing], m_Rings[kBigIndexRing], n);
    return m_LentRing->Acquire(n);
}

GLuint DynamicVBOGLES20::ReleaseStreamBuffer(UInt32 n)
{
    // Nothing is on loan, so there is no buffer to name.
    if (m_LentRing == nullptr)
        return 0;
    const GLuint name = m_LentRing->Release(n);
    m_LentRing = nullptr;
    return name;
}

bool DynamicVBOGLES20::GetChunk(UInt32 channelMask, UInt32 maxVertices, UInt32 maxIndices, DynamicVBORenderMode mode,
                                void** outVB, void** outIB)
{
    // Cleared first and set again only at the very end, so ReleaseChunk ignores a chunk whose
    // GetChunk failed.
    m_LendedChunk = false;
    if (outVB != nullptr)
        *outVB = nullptr;
    if (outIB != nullptr)
        *outIB = nullptr;
    UInt32 stride = 0;
    // The vertices are interleaved, so the stride is the sum of the default sizes of the channels
    // in the mask.
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (channelMask & (1u << c))
            stride += UInt32(GetDefaultChannelByteSize(c));
    // A maximum of 0 vertices is treated as 8, so the caller still gets memory. For example, 100
    // vertices of 24 bytes make 2400, rounded up to 3072.
    const UInt64 vertexBytes = RoundUp(UInt32(UInt64(maxVertices == 0 ? 8 : maxVertices) * stride), 1024);
    m_VertexRing = ChooseStreamBufferRing(m_Rings[kSmallVertexRing], m_Rings[kBigVertexRing], UInt32(vertexBytes));
    UInt8* vertices = m_VertexRing->Acquire(UInt32(vertexBytes));
    if (vertices == nullptr || outVB == nullptr)
        return false;
    // Stays null for modes without indices of their own; DrawChunk reads that as having no index
    // ring to bind.
    m_IndexRing = nullptr;
    const bool indexed = mode == kDrawIndexedTriangles || mode == kDrawIndexedTriangleStrip;
    if (indexed)
    {
        const UInt32 indexBytes = RoundUp(UInt32(UInt64(maxIndices) * 2), 1024);
        m_IndexRing = ChooseStreamBufferRing(m_Rings[kSmallIndexRing], m_Rings[kBigIndexRing], indexBytes);
        UInt8* indices = m_IndexRing->Acquire(indexBytes);
        if (indices == nullptr || outIB == nullptr)
            return false;
        *outIB = indices;
    }
    *outVB = vertices;
    // Kept for the two later steps: ReleaseChunk needs the stride and mode to size its uploads,
    // and DrawChunk needs the mask and mode.
    m_LastChunkShaderChannelMask = channelMask;
    m_LastChunkStride = stride;
    m_LastRenderMode = mode;
    m_LastChunkVertices = 0;
    m_LastChunkIndices = 0;
    m_LendedChunk = true;
    return true;
}

void DynamicVBOGLES20::ReleaseChunk(UInt32 actualVertices, UInt32 actualIndices)
{
    if (!m_LendedChunk)
        return;
    m_LendedChunk = false;
    const bool indexed = m_LastRenderMode == kDrawIndexedTriangles || m_LastRenderMode == kDrawIndexedTriangleStrip;
    m_LastChunkVertices = actualVertices;
    m_LastChunkIndices = indexed ? actualIndices : 0;
    // An empty chunk uploads nothing, and its zero counts make DrawChunk return at once.
    if (actualVertices == 0 || (indexed && actualIndices == 0))
    {
        m_LastChunkVertices = 0;
        m_LastChunkIndices = 0;
        return;
    }
    // Only the part actually filled is uploaded, not the maximum asked for. The counts should not
    // exceed those given to GetChunk, since Release cuts the upload off at the staging capacity.
    m_VertexRing->Release(actualVertices * m_LastChunkStride);
    if (indexed)
        m_IndexRing->Release(actualIndices * 2);
    CalcDefaultChannelLayout(m_LastChunkShaderChannelMask, m_ChunkChannels);
    for (int c = 0; c < kShaderChannelCount; ++c)
        m_ChunkOffsets[c] = m_ChunkChannels[c].offset;
}

void DynamicVBOGLES20::DrawChunk(const ShaderChannelBindings& channels)
{
    if (m_LastChunkVertices == 0)
        return;
    const GLES20Functions& gl = gGLES20;
    // One static index buffer serves the quad chunks, with 6 indices for each of kQuadCount quads.
    // A quad chunk must therefore stay within 4 * kQuadCount vertices, or the draw would run past
    // the pattern.
    if (m_LastRenderMode == kDrawQuads && m_QuadIndexBuffer == 0)
    {
        std::vector<UInt16, stl_allocator<UInt16, kMemDynamicGeometryId> > pattern(size_t(kQuadCount) * 6);
        FillQuadPatternGLES11(pattern.data(), kQuadCount);
        gl.glGenBuffers(1, &m_QuadIndexBuffer);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_QuadIndexBuffer);
        gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(pattern.size() * 2), pattern.data(), GL_STATIC_DRAW);
        RegisterExternalAllocation(GLES20BufferMemoryKey(m_QuadIndexBuffer), pattern.size() * 2, nullptr, kVBOGLES20SourceFile,
                                   __LINE__);
    }
    // These are the buffers most recently released by the rings, so DrawChunk has to run before
    // anything else is released through the same rings.
    gl.glBindBuffer(GL_ARRAY_BUFFER, m_VertexRing->GetLastBuffer());
    if (m_LastRenderMode == kDrawQuads)
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_QuadIndexBuffer);
    else if (m_IndexRing != nullptr)
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_IndexRing->GetLastBuffer());
    else
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

    // Interleaved channels share one stride and differ only in their offsets.
    UInt32 strides[kShaderChannelCount];
    for (UInt32& stride : strides)
        stride = m_LastChunkStride;
    m_Device.SetHasVertexColor((m_LastChunkShaderChannelMask & (1u << kShaderChannelColor)) != 0);
    // The null base makes the offsets count from the start of the bound vertex buffer, which is
    // why the binding comes first.
    m_Device.SetupVertexAttributes(channels, nullptr, m_ChunkOffsets, strides, m_ChunkChannels,
                                   m_LastChunkShaderChannelMask);
    m_Device.BeforeDrawCall(false);

    // Taken after the attribute and state setup, so the time counted is that of the GL call alone.
    const UInt64 start = GetHighResolutionTicks();
    GfxPrimitiveType topology = kPrimitiveTriangles;
    UInt32 primitiveIndices = 0;
    switch (m_LastRenderMode)
    {
    case kDrawIndexedTriangles:
        gl.glDrawElements(GL_TRIANGLES, GLsizei(m_LastChunkIndices), GL_UNSIGNED_SHORT, nullptr);
        primitiveIndices = m_LastChunkIndices;
        break;
    case kDrawTriangleStrip:
        gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, GLsizei(m_LastChunkVertices));
        topology = kPrimitiveTriangleStripDeprecated;
        primitiveIndices = m_LastChunkVertices;
        break;
    case kDrawQuads:
        // Four vertices give six indices, so 8 vertices draw 12. The statistics get the vertex
        // count with the quad topology instead.
        gl.glDrawElements(GL_TRIANGLES, GLsizei(m_LastChunkVertices / 2 * 3), GL_UNSIGNED_SHORT, nullptr);
        topology = kPrimitiveQuads;
        primitiveIndices = m_LastChunkVertices;
        break;
    case kDrawIndexedTriangleStrip:
        gl.glDrawElements(GL_TRIANGLE_STRIP, GLsizei(m_LastChunkIndices), GL_UNSIGNED_SHORT, nullptr);
        topology = kPrimitiveTriangleStripDeprecated;
        primitiveIndices = m_LastChunkIndices;
        break;
    }
    CountDraw(m_Device.GetFrameStats(), primitiveIndices, topology, m_LastChunkVertices, start);
}

void DynamicVBOGLES20::Recreate()
{
    // The old name means nothing in a new context, and 0 makes the next quad draw build the buffer
    // again.
    m_QuadIndexBuffer = 0;
    for (StreamBufferRing* ring : m_Rings)
        ring->Recreate();
}

// ---------------------------------------------------------------------------------------------

VBOGLES20::VBOGLES20(GLES20GfxDevice& device) : m_Device(device) {}

VBOGLES20::~VBOGLES20() { ReleaseBuffers(); }

int VBOGLES20::GetVertexBufferCount() const
{
    int count = 0;
    // Gives 0 without buffers, 1 for static data and 3 when a stream is dynamic.
    for (GLuint name : m_VertexBuffers)
        count += name != 0 ? 1 : 0;
    return count;
}

void VBOGLES20::RegisterBuffer(GLuint name, UInt32 bytes)
{
    // An upload may change the size under the same name, so the old entry is replaced.
    UnregisterExternalAllocation(GLES20BufferMemoryKey(name), kVBOGLES20SourceFile, __LINE__);
    RegisterExternalAllocation(GLES20BufferMemoryKey(name), bytes, nullptr, kVBOGLES20SourceFile, __LINE__);
}

// Deletes the GL buffers but leaves the CPU copies alone. Zeroed names and sizes make the next
// upload create storage from scratch, and until then draws take their vertices from m_Data.
void VBOGLES20::ReleaseBuffers()
{
    const GLES20Functions& gl = gGLES20;
    for (GLuint& name : m_VertexBuffers)
    {
        if (name == 0)
            continue;
        UnregisterExternalAllocation(GLES20BufferMemoryKey(name), kVBOGLES20SourceFile, __LINE__);
        if (gl.glDeleteBuffers != nullptr)
            gl.glDeleteBuffers(1, &name);
        name = 0;
    }
    if (m_IndexBuffer != 0)
    {
        UnregisterExternalAllocation(GLES20BufferMemoryKey(m_IndexBuffer), kVBOGLES20SourceFile, __LINE__);
        if (gl.glDeleteBuffers != nullptr)
            gl.glDeleteBuffers(1, &m_IndexBuffer);
        m_IndexBuffer = 0;
    }
    m_VertexBytes = 0;
    m_IndexBytes = 0;
    m_CurrentVertexBuffer = 0;
    if (gl.glBindBuffer != nullptr)
    {
        gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
}

void VBOGLES20::UpdateVertexData(const VertexBufferData& buffer)
{
    // Has to come first, because UploadVertices sends m_Data and takes its size from GetDataSize.
    BufferAllVertexData(buffer);
    UploadVertices();
}

void VBOGLES20::UploadVertices()
{
    const GLES20Functions& gl = gGLES20;
    const bool dynamic = HasStreamWithMode(kStreamModeDynamic);
    // Dynamic data gets three copies, so MapVertexStream can write one while the GPU may still be
    // reading another.
    const int wanted = dynamic ? 3 : 1;
    const GLenum usage = dynamic ? GL_STREAM_DRAW : GL_STATIC_DRAW;
    // Storage is made anew when the data outgrows it or the usage changes. Smaller data reuses it:
    // 1200 bytes after 2000 go through glBufferSubData, and m_VertexBytes stays 2000.
    bool newStorage = GetDataSize() > m_VertexBytes || usage != m_VertexUsage;
    for (int i = 0; i < 3; ++i)
    {
        // Changing from dynamic to static leaves two surplus copies, which are deleted here.
        if (i >= wanted && m_VertexBuffers[i] != 0)
        {
            UnregisterExternalAllocation(GLES20BufferMemoryKey(m_VertexBuffers[i]), kVBOGLES20SourceFile, __LINE__);
            gl.glDeleteBuffers(1, &m_VertexBuffers[i]);
            m_VertexBuffers[i] = 0;
        }
        else if (i < wanted && m_VertexBuffers[i] == 0)
        {
            gl.glGenBuffers(1, &m_VertexBuffers[i]);
            // A fresh name has no storage, so glBufferSubData would fail on it. The flag covers
            // the whole set because the copies share one recorded size.
            newStorage = true;
        }
    }
    m_VertexUsage = usage;
    if (newStorage)
        m_VertexBytes = GetDataSize();
    // The copies are filled alike, so whichever becomes current holds valid vertices. The
    // statistics count each one, three uploads for dynamic data.
    for (int i = 0; i < wanted; ++i)
    {
        gl.glBindBuffer(GL_ARRAY_BUFFER, m_VertexBuffers[i]);
        if (newStorage)
        {
            gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(GetDataSize()), m_Data, usage);
            RegisterBuffer(m_VertexBuffers[i], GetDataSize());
        }
        else
            gl.glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(GetDataSize()), m_Data);
        GfxFrameStatistics& stats = m_Device.GetFrameStats();
        if (stats.active)
        {
            stats.vboUploads += 1;
            stats.vboUploadBytes += int(GetDataSize());
        }
    }
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    m_CurrentVertexBuffer = 0;
}

void VBOGLES20::UpdateIndexData(const IndexBufferData& buffer)
{
    // The CPU copy is kept because DrawVBO checks its range against it and converts quads from it,
    // and Recreate uploads it again. Null indices leave an empty buffer.
    if (buffer.indices != nullptr)
        m_Indices.assign(buffer.indices, buffer.indices + buffer.count);
    else
        m_Indices.clear();
    UploadIndices();
}

void VBOGLES20::UploadIndices()
{
    const GLES20Functions& gl = gGLES20;
    if (m_IndexBuffer == 0)
        gl.glGenBuffers(1, &m_IndexBuffer);
    const UInt32 bytes = UInt32(m_Indices.size() * 2);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_IndexBuffer);
    // The storage is specified anew on each upload, so the index count may grow or shrink without
    // a size test.
    gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(bytes), m_Indices.empty() ? nullptr : m_Indices.data(),
                    m_IndicesDynamic ? GL_STREAM_DRAW : GL_STATIC_DRAW);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    m_IndexBytes = bytes;
    RegisterBuffer(m_IndexBuffer, bytes);
    GfxFrameStatistics& stats = m_Device.GetFrameStats();
    if (stats.active)
    {
        stats.iboUploads += 1;
        stats.iboUploadBytes += int(bytes);
    }
}

bool VBOGLES20::MapVertexStream(VertexStreamData& outData, unsigned stream)
{
    if (stream >= kMaxVertexStreams)
        return false;
    // A second buffer exists only for dynamic data. Each map moves on, 0 to 1 to 2 and back to 0,
    // and the copy reached holds older vertices, so the caller must write everything that will be
    // drawn.
    if (m_VertexBuffers[1] != 0)
        m_CurrentVertexBuffer = (m_CurrentVertexBuffer + 1) % 3;
    const GLES20Functions& gl = gGLES20;
    // Without buffer mapping the base class does the mapping, and UnmapVertexStream then uploads
    // the CPU copy.
    if (!gGraphicsCaps.gles20.hasMapBuffer || m_VertexBuffers[0] == 0 || gl.glMapBufferOES == nullptr)
        return BufferedVBO::MapVertexStream(outData, stream);
    gl.glBindBuffer(GL_ARRAY_BUFFER, m_VertexBuffers[m_CurrentVertexBuffer]);
    UInt8* mapped = static_cast<UInt8*>(gl.glMapBufferOES(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES));
    if (mapped == nullptr)
        return false;
    // The mapping covers the whole buffer, so the stream's own offset is added.
    outData.buffer = mapped + m_Streams[stream].offset;
    outData.channelMask = m_Streams[stream].channelMask;
    outData.stride = m_Streams[stream].stride;
    outData.vertexCount = GetVertexCount();
    m_StreamMapped[stream] = 1;
    return true;
}

void VBOGLES20::UnmapVertexStream(unsigned stream)
{
    if (stream >= kMaxVertexStreams)
        return;
    const GLES20Functions& gl = gGLES20;
    m_StreamMapped[stream] = 0;
    if (m_VertexBuffers[0] == 0)
        return;
    // Unmapping acts on the bound buffer, so the one chosen in MapVertexStream is bound again.
    // This must happen before the draw, since GL refuses to draw from a buffer that is still
    // mapped.
    gl.glBindBuffer(GL_ARRAY_BUFFER, m_VertexBuffers[m_CurrentVertexBuffer]);
    if (gGraphicsCaps.gles20.hasMapBuffer && gl.glUnmapBufferOES != nullptr)
        gl.glUnmapBufferOES(GL_ARRAY_BUFFER);
    else
        gl.glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(GetDataSize()), m_Data);
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// True when the current copy has no name, as after ReleaseBuffers or after a Recreate that had no
// vertex data to upload.
bool VBOGLES20::IsVertexBufferLost() const { return m_VertexBuffers[m_CurrentVertexBuffer] == 0; }

void VBOGLES20::Recreate()
{
    // The names are forgotten without glDeleteBuffers: in the new context the same numbers may
    // already belong to other buffers.
    for (GLuint& name : m_VertexBuffers)
    {
        UnregisterExternalAllocation(GLES20BufferMemoryKey(name), kVBOGLES20SourceFile, __LINE__);
        name = 0; // the old names died with their context
    }
    if (m_IndexBuffer != 0)
        UnregisterExternalAllocation(GLES20BufferMemoryKey(m_IndexBuffer), kVBOGLES20SourceFile, __LINE__);
    m_IndexBuffer = 0;
    m_VertexBytes = 0;
    if (GetDataSize() > 0)
        UploadVertices();
    if (!m_Indices.empty())
        UploadIndices();
}

void VBOGLES20::DrawVBO(const ShaderChannelBindings& channels, UInt32 firstIndexByte, UInt32 indexCount,
                        GfxPrimitiveType topology, UInt32, UInt32 vertexCount)
{
    // The range must lie inside the buffer's indices: nothing is read past them.
    if (firstIndexByte % 2 != 0 || firstIndexByte / 2 + UInt64(indexCount) > m_Indices.size())
        return;
    // Other topologies draw straight from the stored index buffer, where the pointer argument is a
    // byte offset: 12 starts at index 6.
    if (topology != kPrimitiveQuads)
    {
        DrawInternal(m_VertexBuffers[m_CurrentVertexBuffer], m_IndexBuffer, channels,
                     reinterpret_cast<const void*>(uintptr_t(firstIndexByte)), indexCount, topology, vertexCount);
        return;
    }
    DynamicVBOGLES20& dynamic = static_cast<DynamicVBOGLES20&>(m_Device.GetDynamicVBO());
    const UInt32 quads = indexCount / 4;
    // A quad becomes two triangles, 6 indices of 2 bytes. For 8 quad indices that is 2 quads, 24
    // bytes and 12 indices drawn; a remainder of fewer than 4 is dropped.
    const UInt32 bytes = quads * 12;
    UInt16* triangles = reinterpret_cast<UInt16*>(dynamic.AcquireStreamBuffer(GL_ELEMENT_ARRAY_BUFFER, bytes));
    if (triangles == nullptr)
        return;
    // Reads the CPU copy of the indices, whose range was checked above. The result starts at the
    // beginning of the ring buffer, hence the null offset in the draw.
    ConvertQuadIndicesToTriangles(triangles, bytes, m_Indices.data() + firstIndexByte / 2, quads);
    const GLuint indexBuffer = dynamic.ReleaseStreamBuffer(bytes);
    DrawInternal(m_VertexBuffers[m_CurrentVertexBuffer], indexBuffer, channels, nullptr, quads * 6, kPrimitiveQuads,
                 vertexCount);
}

void VBOGLES20::DrawCustomIndexed(const ShaderChannelBindings& channels, const UInt16* indices, UInt32 indexCount,
                                  GfxPrimitiveType topology, UInt32, UInt32, UInt32 drawVertexCount)
{
    if (indices == nullptr)
        return;
    // With index buffer 0 bound, GL takes the last draw argument as a real pointer, so the
    // caller's array is read directly. Otherwise it is copied into a ring buffer first.
    if (gGraphicsCaps.gles20.useClientIndices)
    {
        DrawInternal(m_VertexBuffers[m_CurrentVertexBuffer], 0, channels, indices, indexCount, topology,
                     drawVertexCount);
        return;
    }
    DynamicVBOGLES20& dynamic = static_cast<DynamicVBOGLES20&>(m_Device.GetDynamicVBO());
    const UInt32 bytes = indexCount * 2;
    UInt8* lent = dynamic.AcquireStreamBuffer(GL_ELEMENT_ARRAY_BUFFER, bytes);
    if (lent == nullptr)
        return;
    std::memcpy(lent, indices, bytes);
    const GLuint indexBuffer = dynamic.ReleaseStreamBuffer(bytes);
    DrawInternal(m_VertexBuffers[m_CurrentVertexBuffer], indexBuffer, channels, nullptr, indexCount, topology,
                 drawVertexCount);
}

void VBOGLES20::DrawInternal(GLuint vertexBuffer, GLuint indexBuffer, const ShaderChannelBindings& channels,
                             const void* indexOffset, UInt32 indexCount, GfxPrimitiveType topology, UInt32 vertexCount)
{
    const GLES20Functions& gl = gGLES20;
    // Input slot 2 is the colour input.
    m_Device.SetHasVertexColor(channels.GetSourceChannel(2) == kShaderChannelColor &&
                               m_Channels[kShaderChannelColor].dimension != 0);
    // A GL attribute pointer refers to the buffer bound at the moment it is set, so this binding
    // must come before SetupVertexAttributes.
    gl.glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    UInt32 offsets[kShaderChannelCount], strides[kShaderChannelCount];
    GetChannelOffsetsAndStrides(offsets, strides);
    // A channel counts as present when its dimension is not 0.
    UInt32 present = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (m_Channels[c].dimension != 0)
            present |= 1u << c;
    // Without a buffer name the attributes read the CPU copy.
    m_Device.SetupVertexAttributes(channels, vertexBuffer == 0 ? m_Data : nullptr, offsets, strides, m_Channels,
                                   present);
    m_Device.BeforeDrawCall(false);
    const UInt64 start = GetHighResolutionTicks();
    gl.glDrawElements(GLES20PrimitiveMode(topology), GLsizei(indexCount), GL_UNSIGNED_SHORT, indexOffset);
    if (!GetHideFromStats())
        CountDraw(m_Device.GetFrameStats(), topology == kPrimitiveQuads ? indexCount / 6 * 4 : indexCount, topology,
                  vertexCount, start);
}

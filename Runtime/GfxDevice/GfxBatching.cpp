// Batching: index and vertex helpers, then the base bodies of the static and dynamic
// batching operations of GfxDevice. One static and one dynamic batch at a time (process-wide).
#include "Runtime/GfxDevice/GfxBatching.h"
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/SkinningJobData.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/DynamicVBO.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Runtime/Shaders/VBO.h"
#include "Runtime/Threads/HighResolutionTimer.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// 64000 bytes hold 32000 16-bit indices. The limit that StaticBatchMesh takes from
// GetMaxBatchIndexCount must not exceed this, or appended indices would run past the buffer.
const UInt32 kBatchingBufferBytes = 64000;
UInt16* s_BatchingBuffer = nullptr;

// Running state of the static batch. Only indices are gathered, and they are not renumbered, so
// all meshes of a batch must have their vertices in the one VBO given to EndStaticBatching.
struct StaticBatchState
{
    uint64_t startTicks = 0;
    ShaderChannelBindings channels;
    UInt32 indexCount = 0;
    UInt32 vertexTotal = 0;
    UInt32 meshCount = 0;
    // Starts at the largest value so that the first mesh lowers it. highestVertex is one past the
    // last vertex used.
    UInt32 lowestVertex = 0xFFFFFFFFu;
    UInt32 highestVertex = 0;
    GfxPrimitiveType topology = kPrimitiveTriangles;
    bool active = false;
};

// Running state of the dynamic batch. The two write pointers mark the next free place in the chunk
// and must move in step with vertexCount and indexCount.
struct DynamicBatchState
{
    uint64_t startTicks = 0;
    ShaderChannelBindings channels;
    UInt32 availableChannels = 0;
    UInt32 maxVertices = 0;
    UInt32 maxIndices = 0;
    UInt32 vertexCount = 0;
    UInt32 indexCount = 0;
    UInt32 meshCount = 0;
    GfxPrimitiveType topology = kPrimitiveTriangles;
    // Bytes per written vertex. It comes from the same channel mask that TransformBatchVertices
    // uses; with another mask the next mesh would start at the wrong place.
    UInt32 stride = 0;
    UInt8* vertexWrite = nullptr;
    UInt16* indexWrite = nullptr;
    bool granted = false;
    bool active = false;
};

StaticBatchState s_Static;
DynamicBatchState s_Dynamic;

// The time runs from the batch's Begin call, so it includes the caller's own work between meshes.
void AddBatchStatistics(GfxFrameStatistics& stats, uint64_t startTicks, UInt32 meshCount, int primitives,
                        UInt32 vertices)
{
    if (!stats.active)
        return;
    stats.batches += 1;
    stats.batchedCalls += int(meshCount);
    stats.batchTime += SInt64(GetHighResolutionTicksSince(startTicks));
    stats.batchedTris += primitives;
    stats.batchedVerts += int(vertices);
}
}

// Tells how much room an append needs before anything is written. A strip costs two joining
// indices after earlier ones and one more when n is odd: n = 5 with a join gives 5 + 2 + 1 = 8. An
// empty strip with a join gives 2 although nothing is written, so the result can be too high but
// not too low.
UInt32 CountAppendedIndices(UInt32 n, bool isStrip, bool joins)
{
    if (!isStrip)
        return n;
    return n + (joins ? 2u : 0u) + (n & 1u);
}

// Joins strips by repeating the last index and the new first one, which yields triangles without
// area. Odd strips are padded to an even length, so the next one starts at an even position and
// keeps its winding. Strip 0 1 2 followed by 4 5 6 becomes 0 1 2 2 2 4 4 5 6 6.
UInt32 AppendIndices(UInt16* destination, UInt32 count, const UInt16* source, UInt32 n, bool isStrip)
{
    if (isStrip && count != 0 && n != 0)
    {
        destination[count] = destination[count - 1];
        destination[count + 1] = source[0];
        count += 2;
    }
    std::memcpy(destination + count, source, n * sizeof(UInt16));
    count += n;
    if (isStrip && (n & 1u))
    {
        destination[count] = destination[count - 1];
        ++count;
    }
    return count;
}

// Joins and pads like AppendIndices, but writes at a moving pointer and renumbers the vertices for
// the batch. The result includes joining and padding indices, so the caller can advance its
// pointer by it.
UInt32 AppendIndicesWithOffset(UInt16* destination, const UInt16* source, UInt32 n, UInt32 sourceFirstVertex,
                               UInt32 destinationFirstVertex, bool isStrip)
{
    // The difference may be negative and then wraps modulo 65536, which the 16-bit sums undo. From
    // first vertex 100 to 10 the offset is 65446, and index 105 becomes 65551 - 65536 = 15.
    const UInt16 offset = UInt16(destinationFirstVertex - sourceFirstVertex);
    UInt16* out = destination;
    // A non-zero destination vertex stands for an earlier mesh in the batch. out[-1] then reads
    // that mesh's last index, so destination must directly follow indices already written.
    if (isStrip && destinationFirstVertex != 0 && n != 0)
    {
        out[0] = out[-1];
        out[1] = UInt16(source[0] + offset);
        out += 2;
    }
    // Two indices at a time; an odd tail is written alone so nothing lands past the indices.
    UInt32 i = 0;
    for (; i + 1 < n; i += 2)
    {
        out[i] = UInt16(source[i] + offset);
        out[i + 1] = UInt16(source[i + 1] + offset);
    }
    if (i < n)
        out[i] = UInt16(source[i] + offset);
    out += n;
    if (isStrip && (n & 1u))
    {
        out[0] = out[-1];
        ++out;
    }
    return UInt32(out - destination);
}

// Gathers the requested channels from the source's streams and writes them transformed and
// interleaved at destination, which needs room for vertexCount vertices of the default layout.
UInt32 TransformBatchVertices(UInt8* destination, const Matrix4x4f& matrix, const VertexBufferData& source,
                              UInt32 firstVertex, UInt32 vertexCount, UInt32 channelMask)
{
    // A requested channel the source lacks reads zeros (stride 0).
    static const float kZeros[4] = { 0, 0, 0, 0 };
    const void* sources[kShaderChannelCount] = {};
    int strides[kShaderChannelCount] = {};
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        // A channel not requested keeps a null pointer, while a requested one without data points
        // at kZeros. The zeroPositions test below depends on that difference.
        if (!(channelMask & (1u << c)))
            continue;
        const ChannelInfo& in = source.channels[c];
        sources[c] = kZeros;
        if (in.dimension == 0 || source.buffer == nullptr || in.stream >= kMaxVertexStreams)
            continue;
        const StreamInfo& stream = source.streams[in.stream];
        // With a stream offset of 256, stride 32, first vertex 10 and channel offset 12, reading
        // starts at byte 256 + 320 + 12 = 588.
        sources[c] = source.buffer + stream.offset + size_t(firstVertex) * stream.stride + in.offset;
        strides[c] = int(stream.stride);
    }
    const bool zeroPositions = sources[kShaderChannelVertex] == kZeros;
    TransformVerticesInterleaved(sources[kShaderChannelVertex], strides[kShaderChannelVertex],
                                 sources[kShaderChannelNormal], strides[kShaderChannelNormal],
                                 sources[kShaderChannelColor], strides[kShaderChannelColor],
                                 sources[kShaderChannelTexCoord0], strides[kShaderChannelTexCoord0],
                                 sources[kShaderChannelTexCoord1], strides[kShaderChannelTexCoord1],
                                 sources[kShaderChannelTangent], strides[kShaderChannelTangent], destination,
                                 matrix, int(vertexCount));
    if (zeroPositions)
    {
        // Without source positions the batch holds zeros there, not the matrix's translation.
        ChannelInfo layout[kShaderChannelCount];
        const UInt32 stride = CalcDefaultChannelLayout(channelMask, layout);
        // The 12 bytes are the three position floats at the start of each vertex; the other
        // channels stay as written.
        for (UInt32 v = 0; v < vertexCount; ++v)
            std::memset(destination + size_t(v) * stride, 0, 12);
    }
    return vertexCount;
}

// Incomplete primitives are dropped, and a quad counts as two triangles: 7 indices make 2
// triangles, or 7 / 4 * 2 = 2 for quads. For strips the joining triangles count too, so a joined
// strip of 10 indices gives 8.
int GetPrimitiveCount(UInt32 n, GfxPrimitiveType topology)
{
    switch (topology)
    {
    case kPrimitiveTriangles: return int(n / 3);
    case kPrimitiveTriangleStripDeprecated: return n >= 2 ? int(n - 2) : 0;
    case kPrimitiveQuads: return int(n / 4 * 2);
    case kPrimitiveLines: return int(n / 2);
    case kPrimitiveLineStrip: return n >= 1 ? int(n - 1) : 0;
    case kPrimitivePoints: return int(n);
    }
    return 0;
}

// The buffer is allocated on the first call and kept from batch to batch; after FreeBatchingBuffer
// the next call allocates a new one.
UInt16* GetBatchingBuffer()
{
    if (s_BatchingBuffer == nullptr)
        s_BatchingBuffer = static_cast<UInt16*>(VORNA_MALLOC_ALIGNED(kMemBatchedGeometry, kBatchingBufferBytes, 32));
    return s_BatchingBuffer;
}

void FreeBatchingBuffer()
{
    if (s_BatchingBuffer)
        VORNA_FREE(kMemBatchedGeometry, s_BatchingBuffer);
    s_BatchingBuffer = nullptr;
}

// Static batching -----------------------------------------------------------

void GfxDevice::BeginStaticBatching(const ShaderChannelBindings& channels, GfxPrimitiveType topology)
{
    GetBatchingBuffer();
    s_Static.startTicks = GetHighResolutionTicks();
    s_Static.channels = channels;
    s_Static.indexCount = 0;
    s_Static.vertexTotal = 0;
    s_Static.meshCount = 0;
    s_Static.lowestVertex = 0xFFFFFFFFu;
    s_Static.highestVertex = 0;
    s_Static.topology = topology;
    s_Static.active = true;
}

bool GfxDevice::StaticBatchMesh(UInt32 firstVertex, UInt32 vertexCount, const UInt16* indices, UInt32 firstIndexByte,
                                UInt32 indexCount)
{
    const bool isStrip = s_Static.topology == kPrimitiveTriangleStripDeprecated;
    const UInt32 capacity = UInt32(GetMaxBatchIndexCount());
    // This measures the mesh as if the batch were empty. One that fails here cannot fit into any
    // batch of this capacity, hence the error message.
    if (CountAppendedIndices(indexCount, isStrip, false) > capacity)
    {
        ErrorString("Static batch mesh has too many indices for the batching buffer");
        return false;
    }
    // False without a message means that the batch is full. Nothing has changed yet, so the caller
    // can still end this batch and offer the mesh to a new one. Comparing with the remaining room
    // avoids a sum that could overflow.
    if (CountAppendedIndices(indexCount, isStrip, s_Static.indexCount != 0) > capacity - s_Static.indexCount)
        return false;
    s_Static.vertexTotal += vertexCount;
    if (firstVertex < s_Static.lowestVertex)
        s_Static.lowestVertex = firstVertex;
    if (firstVertex + vertexCount > s_Static.highestVertex)
        s_Static.highestVertex = firstVertex + vertexCount;
    // The offset is in bytes, so it is added before the cast back: byte 12 is index 6.
    const UInt16* source = reinterpret_cast<const UInt16*>(reinterpret_cast<const UInt8*>(indices) + firstIndexByte);
    s_Static.indexCount = AppendIndices(GetBatchingBuffer(), s_Static.indexCount, source, indexCount, isStrip);
    s_Static.meshCount += 1;
    return true;
}

GfxBatchResult GfxDevice::EndStaticBatching(VBO& vbo, const float matrix[16], int transformType, int sourceChannels)
{
    // One matrix serves the whole batch, since static vertices are drawn from the VBO
    // untransformed.
    SetWorldMatrixAndType(matrix, transformType);
    vbo.DrawCustomIndexed(s_Static.channels, GetBatchingBuffer(), s_Static.indexCount, s_Static.topology,
                          s_Static.lowestVertex, s_Static.highestVertex, s_Static.vertexTotal);
    const int primitives = GetPrimitiveCount(s_Static.indexCount, s_Static.topology);
    AddBatchStatistics(m_Stats, s_Static.startTicks, s_Static.meshCount, primitives, s_Static.vertexTotal);
    s_Static.active = false;
    return GfxBatchResult{ primitives, int(s_Static.vertexTotal) };
}

// Dynamic batching ----------------------------------------------------------

void GfxDevice::BeginDynamicBatching(const ShaderChannelBindings& channels, UInt32 availableChannels,
                                     UInt32 maxVertices, UInt32 maxIndices, GfxPrimitiveType topology)
{
    s_Dynamic.startTicks = GetHighResolutionTicks();
    s_Dynamic.channels = channels;
    s_Dynamic.availableChannels = availableChannels;
    s_Dynamic.maxVertices = maxVertices;
    s_Dynamic.maxIndices = maxIndices;
    s_Dynamic.topology = topology;
    s_Dynamic.vertexCount = 0;
    s_Dynamic.indexCount = 0;
    s_Dynamic.meshCount = 0;
    ChannelInfo layout[kShaderChannelCount];
    // Only the stride is kept; the layout array is just scratch space for the call.
    s_Dynamic.stride = CalcDefaultChannelLayout(availableChannels, layout);
    void* vb = nullptr;
    void* ib = nullptr;
    const DynamicVBORenderMode mode =
        topology == kPrimitiveTriangleStripDeprecated ? kDrawIndexedTriangleStrip : kDrawIndexedTriangles;
    // The chunk is requested at its maximum size because the real counts are known only at the
    // end. Without a grant DynamicBatchMesh refuses each mesh and EndDynamicBatching returns zeros
    // without drawing.
    s_Dynamic.granted = GetDynamicVBO().GetChunk(availableChannels, maxVertices, maxIndices, mode, &vb, &ib);
    s_Dynamic.vertexWrite = static_cast<UInt8*>(vb);
    s_Dynamic.indexWrite = static_cast<UInt16*>(ib);
    s_Dynamic.active = true;
}

bool GfxDevice::DynamicBatchMesh(const float matrix[16], const VertexBufferData& vertices, UInt32 firstVertex,
                                 UInt32 vertexCount, const UInt16* indices, UInt32 firstIndexByte, UInt32 indexCount)
{
    if (!s_Dynamic.granted || s_Dynamic.vertexWrite == nullptr || s_Dynamic.indexWrite == nullptr)
        return false;
    const bool isStrip = s_Dynamic.topology == kPrimitiveTriangleStripDeprecated;
    // As in StaticBatchMesh, a mesh too big for an empty batch is an error, while one that only
    // lacks remaining room is refused silently below.
    if (vertexCount > s_Dynamic.maxVertices || CountAppendedIndices(indexCount, isStrip, false) > s_Dynamic.maxIndices)
    {
        ErrorString("Dynamic batch mesh has more vertices or indices than the batch holds");
        return false;
    }
    const UInt32 neededIndices = CountAppendedIndices(indexCount, isStrip, s_Dynamic.vertexCount != 0);
    if (vertexCount > s_Dynamic.maxVertices - s_Dynamic.vertexCount ||
        neededIndices > s_Dynamic.maxIndices - s_Dynamic.indexCount)
        return false;
    const UInt16* source = reinterpret_cast<const UInt16*>(reinterpret_cast<const UInt8*>(indices) + firstIndexByte);
    // Indices go first, while vertexCount still holds the count before this mesh: it is the mesh's
    // first vertex in the batch and also tells whether a strip must be joined.
    const UInt32 written =
        AppendIndicesWithOffset(s_Dynamic.indexWrite, source, indexCount, firstVertex, s_Dynamic.vertexCount, isStrip);
    const UInt32 transformed = TransformBatchVertices(s_Dynamic.vertexWrite, Matrix4x4f(matrix), vertices, firstVertex,
                                                      vertexCount, s_Dynamic.availableChannels);
    s_Dynamic.indexWrite += written;
    s_Dynamic.indexCount += written;
    s_Dynamic.vertexWrite += size_t(transformed) * s_Dynamic.stride;
    s_Dynamic.vertexCount += transformed;
    s_Dynamic.meshCount += 1;
    return true;
}

GfxBatchResult GfxDevice::EndDynamicBatching(int transformType)
{
    s_Dynamic.active = false;
    if (!s_Dynamic.granted)
        return GfxBatchResult{ 0, 0 };
    DynamicVBO& dynamicVBO = GetDynamicVBO();
    // The chunk is released with the counts really written, not the reserved maxima, before it is
    // drawn.
    dynamicVBO.ReleaseChunk(s_Dynamic.vertexCount, s_Dynamic.indexCount);
    // Each mesh's matrix was already applied to its vertices in DynamicBatchMesh, so the world
    // matrix must be the identity here, or they would be transformed twice.
    const Matrix4x4f identity;
    SetWorldMatrixAndType(identity.GetPtr(), transformType);
    dynamicVBO.DrawChunk(s_Dynamic.channels);
    const int primitives = GetPrimitiveCount(s_Dynamic.indexCount, s_Dynamic.topology);
    AddBatchStatistics(m_Stats, s_Dynamic.startTicks, s_Dynamic.meshCount, primitives, s_Dynamic.vertexCount);
    return GfxBatchResult{ primitives, int(s_Dynamic.vertexCount) };
}

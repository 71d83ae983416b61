#pragma once
// Index and vertex helpers of static and dynamic batching, and the process-wide
// batching buffer (64000 bytes, 32000 16-bit indices, label BatchedGeometry).
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Matrix4x4f;
struct VertexBufferData;

// Appends n indices at destination[count]; returns the new count. Strips: when count is not
// 0 the last index and the first new one are repeated first (two degenerate triangles), and
// an odd n repeats the last index once more so that the next strip keeps its winding.
UInt32 AppendIndices(UInt16* destination, UInt32 count, const UInt16* source, UInt32 n, bool isStrip);
// The same for dynamic batching, writing at destination and adding (destinationFirstVertex -
// sourceFirstVertex) to every index; the join (which reads destination[-1]) is made only when
// destinationFirstVertex is not 0. Returns the number of indices written.
UInt32 AppendIndicesWithOffset(UInt16* destination, const UInt16* source, UInt32 n, UInt32 sourceFirstVertex,
                               UInt32 destinationFirstVertex, bool isStrip);
// Indices the two functions above write for n source indices (joins included).
UInt32 CountAppendedIndices(UInt32 n, bool isStrip, bool joins);

// Writes vertexCount vertices in the default layout of channelMask (CalcDefaultChannelLayout):
// positions by the matrix, normals and the tangent's xyz by its rotation part, other channels
// copied; a channel of the mask the source lacks is zeroed. Returns vertexCount.
UInt32 TransformBatchVertices(UInt8* destination, const Matrix4x4f& matrix, const VertexBufferData& source,
                              UInt32 firstVertex, UInt32 vertexCount, UInt32 channelMask);

// Primitives of n indices: triangles n/3, strip n-2, quads n/4*2, lines n/2, line strip n-1, points n.
int GetPrimitiveCount(UInt32 n, GfxPrimitiveType topology);

// The batching buffer, allocated on first use; FreeBatchingBuffer is called by the device destructor.
UInt16* GetBatchingBuffer();
void FreeBatchingBuffer();

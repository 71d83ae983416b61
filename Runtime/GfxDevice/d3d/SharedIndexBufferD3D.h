#pragma once
// The process-wide index buffer of draw-time indices, shared by both Direct3D devices' VBOs: each
// lock takes at most 64000 indices behind the ring's offset (see RingBufferD3D), and draws whose
// indices do not fit one lock go out in pieces split at primitive boundaries. Each device gives its
// own buffer calls; these steps are the same for both. Used only on the thread that owns the device.
#include <algorithm>
#include <cstring>
#include "Runtime/GfxDevice/d3d/RingBufferD3D.h"
#include "Runtime/Shaders/VBO.h"

// The process-wide index buffer of draw-time indices of both devices: one lock takes at most
// 64000 indices, and the buffer holds at least 32768 bytes.
enum { kMaxSharedIndicesD3D = 64000, kMinSharedIndexBytesD3D = 32768 };

// Locks room for min(indexCount, 64000) indices in the shared buffer (see RingBufferD3D::LockChunk),
// first making the buffer again at those bytes (or the least size) when it is missing or smaller:
// release(buffer), then create(bytes, outResult) (null on failure, logged). lock(buffer, discard,
// offset, bytes, outData) is the device's lock. Null on failure; outBytes the bytes locked.
template<class Buffer, class Release, class Create, class Lock>
UInt16* LockSharedIndicesD3D(Buffer*& buffer, RingBufferD3D& ring, UInt32 indexCount, const RingBufferTextsD3D& texts,
                             Release release, Create create, Lock lock, UInt32& outBytes)
{
    outBytes = 0;
    const UInt32 bytes = 2 * std::min<UInt32>(indexCount, kMaxSharedIndicesD3D);
    const UInt32 wanted = std::max<UInt32>(bytes, kMinSharedIndexBytesD3D);
    HRESULT result = S_OK;
    if (buffer == nullptr || ring.capacity < wanted)
    {
        release(buffer);
        ring = {wanted, 0};
        buffer = create(wanted, result);
        if (buffer == nullptr)
        {
            ring.LogCreateFailure(texts, result);
            ring.capacity = 0;
            return nullptr;
        }
    }
    Buffer* locked = buffer;
    void* data = ring.LockChunk(
        bytes, texts, [&](bool discard, void*& outData) { return lock(locked, discard, ring.offset, bytes, outData); },
        result);
    if (data != nullptr)
        outBytes = bytes;
    return static_cast<UInt16*>(data);
}

// A device's calls of its shared buffer: lock room for indexCount indices (null on failure, the
// bytes locked in outBytes), unlock, the write offset in bytes, and advance it past bytes used.
struct SharedIndexBufferCallsD3D
{
    UInt16* (*lock)(UInt32 indexCount, UInt32& outBytes);
    void (*unlock)();
    UInt32 (*offset)();
    void (*advance)(UInt32 bytes);
};

// Draws quadCount quads of source through the shared buffer in pieces of at most maxQuadsPerPiece,
// each converted to triangles in one lock; draw(startIndex, quads) issues a piece (false: stop).
// Answers the draws issued and adds the triangles drawn to outTriangles.
template<class Draw>
int DrawQuadsThroughSharedIndicesD3D(const SharedIndexBufferCallsD3D& shared, const UInt16* source, UInt32 quadCount,
                                     UInt32 maxQuadsPerPiece, Draw draw, UInt32& outTriangles)
{
    int draws = 0;
    for (UInt32 done = 0; done < quadCount;)
    {
        const UInt32 piece = std::min<UInt32>(quadCount - done, maxQuadsPerPiece);
        UInt32 bytes = 0;
        UInt16* destination = shared.lock(piece * 6, bytes);
        if (destination == nullptr)
            break;
        const UInt32 written = ConvertQuadIndicesToTriangles(destination, bytes, source + done * 4, piece);
        shared.unlock();
        if (written == 0 || !draw(shared.offset() / 2, written))
            break;
        shared.advance(written * 12);
        outTriangles += written * 2;
        ++draws;
        done += written;
    }
    return draws;
}

// Draws indexCount indices through the shared buffer in pieces of at most pieceIndices (whole
// primitives of a list; a strip goes in one piece). primitivesOf(count) is the primitives a piece
// holds: a piece without a whole primitive ends the draw before it is locked. draw(startIndex,
// count) issues a piece (false: stop). Answers the draws issued and adds the primitives drawn to
// outPrimitives.
template<class PrimitivesOf, class Draw>
int DrawIndicesThroughSharedIndicesD3D(const SharedIndexBufferCallsD3D& shared, const UInt16* indices,
                                       UInt32 indexCount, UInt32 pieceIndices, PrimitivesOf primitivesOf, Draw draw,
                                       UInt32& outPrimitives)
{
    int draws = 0;
    for (UInt32 done = 0; done < indexCount;)
    {
        const UInt32 count = std::min(indexCount - done, pieceIndices);
        const UInt32 primitives = primitivesOf(count);
        if (primitives == 0)
            break;
        UInt32 bytes = 0;
        UInt16* destination = shared.lock(count, bytes);
        if (destination == nullptr)
            break;
        std::memcpy(destination, indices + done, std::min(bytes, count * 2));
        shared.unlock();
        if (!draw(shared.offset() / 2, count))
            break;
        shared.advance(bytes);
        outPrimitives += primitives;
        ++draws;
        done += count;
    }
    return draws;
}

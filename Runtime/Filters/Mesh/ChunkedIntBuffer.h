#pragma once
// ChunkedIntBuffer: a growable list of 32-bit values kept in chunks that double in size, so that
// appending never moves what is stored; Collapse makes one contiguous copy. Used by one thread.
#include "Runtime/Utilities/BaseTypes.h"

class ChunkedIntBuffer
{
public:
    ChunkedIntBuffer();
    ~ChunkedIntBuffer();
    ChunkedIntBuffer(const ChunkedIntBuffer&) = delete;
    ChunkedIntBuffer& operator=(const ChunkedIntBuffer&) = delete;

    // The first chunk (4096 bytes); false when it cannot be had.
    bool Init();
    // Appends value; once an allocation has failed nothing more is stored and Failed is true.
    ChunkedIntBuffer& Append(UInt32 value);
    bool Failed() const { return m_Failed; }
    UInt32 GetCount() const;
    // All values in append order, one after the other (owned, replaced by the next call); null
    // when there are none or the copy cannot be had.
    const UInt32* Collapse();

private:
    struct Chunk
    {
        UInt32 capacityBytes;
        UInt32 usedBytes;
        UInt32* data;
        Chunk* next;
    };
    static Chunk* NewChunk(UInt32 capacityBytes);
    void Free();

    Chunk* m_First;
    Chunk* m_Current;
    UInt32* m_Collapsed;
    bool m_Failed;
};

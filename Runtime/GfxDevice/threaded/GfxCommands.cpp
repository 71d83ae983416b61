/*
 * Moves variable-sized payloads through the command stream. Writer and reader take the same branch
 * from size, buffer size and recording flag, so those must agree on both sides or later fields are
 * misread.
 */
#include "Runtime/GfxDevice/threaded/GfxCommands.h"
#include "Runtime/Allocator/MemoryMacros.h"

namespace
{
size_t AlignPayload(size_t size)
{
    // Rounds up to a multiple of 4: 5 gives 8, 8 stays 8.
    return (size + kGfxCommandFieldAlignment - 1) / kGfxCommandFieldAlignment * kGfxCommandFieldAlignment;
}
}

void WriteGfxDataBlock(CommandStreamBuffer& stream, const void* data, size_t size, bool recording)
{
    if (size == 0)
        return;
    if (IsGfxPayloadStreamed(stream, size, recording))
    {
        stream.WriteStreamingData(data, size, kGfxCommandFieldAlignment, kGfxCommandStreamChunkSize);
        return;
    }
    // Publishing first lets the reader run up to the block while the writer waits for room.
    stream.SubmitWrites();
    if (void* p = stream.GetWriteDataPointer(AlignPayload(size), kGfxCommandFieldAlignment))
        std::memcpy(p, data, size);
    stream.SubmitWrites();
}

const UInt8* ReadGfxDataBlock(CommandStreamBuffer& stream, size_t size, bool playingRecordedList, UInt8*& scratch,
                              size_t& scratchSize)
{
    // The writer emitted nothing for size 0, so nothing may be consumed.
    if (size == 0)
        return nullptr;
    if (IsGfxPayloadStreamed(stream, size, playingRecordedList))
    {
        if (scratchSize < size)
        {
            scratch = static_cast<UInt8*>(VORNA_REALLOC(kMemDynamicArray, scratch, size));
            scratchSize = size;
        }
        stream.ReadStreamingData(scratch, size, kGfxCommandFieldAlignment, kGfxCommandStreamChunkSize);
        return scratch;
    }
    // Frees space the writer may be waiting for; pointers from earlier in-place reads expire here.
    stream.SubmitReads();
    return static_cast<const UInt8*>(stream.GetReadDataPointer(AlignPayload(size), kGfxCommandFieldAlignment));
}

#pragma once
// The ring of a Direct3D dynamic buffer, shared by both devices' dynamic VBOs and by their index
// buffers of draw-time indices: chunks are appended behind the write offset with no-overwrite
// locks, and a chunk that does not fit behind it goes at 0 after a discard lock. Each device gives
// its own create and lock calls; the ring keeps the capacity and the offset and logs every failure
// in one form. Used only on the thread that owns the device.
#include "Platform/Win32/HResult.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Utilities/EngineString.h"

// How one ring names itself in its failure lines:
//   "<api>: failed to create <createName> of size <capacity> [<error>]"
//   "<api>: failed to lock <discardName> with discard [<error>]"
//   "<api>: failed to lock <appendName>, offset <offset> size <bytes> [<error>]"
struct RingBufferTextsD3D
{
    const char* api;
    EngineString (*errorText)(HRESULT result);
    const char* createName;
    const char* discardName;
    const char* appendName;
};

struct RingBufferD3D
{
    UInt32 capacity;
    UInt32 offset;

    // A chunk of bytes above the capacity grows it to twice the bytes: true when the buffer must be
    // released and made again at the new capacity.
    bool GrowFor(UInt32 bytes)
    {
        if (bytes <= capacity)
            return false;
        capacity = 2 * bytes;
        return true;
    }

    // Locks room for bytes: with discard at 0 when they do not fit behind the offset (which then
    // restarts at 0), else with no-overwrite behind it. lock(discard, outData) is the device's own
    // lock of the chunk at the offset (already moved) and answers its result, also kept in
    // outResult. The chunk's bytes, null (the failure logged) when the lock fails.
    template<class Lock>
    void* LockChunk(UInt32 bytes, const RingBufferTextsD3D& texts, Lock lock, HRESULT& outResult)
    {
        const bool discard = UInt64(offset) + bytes > capacity;
        const UInt32 appendOffset = offset;
        if (discard)
            offset = 0;
        void* data = nullptr;
        outResult = lock(discard, data);
        if (outResult == S_OK)
            return data;
        LogLockFailure(texts, discard, appendOffset, bytes, outResult);
        return nullptr;
    }

    void LogCreateFailure(const RingBufferTextsD3D& texts, HRESULT result) const;
    static void LogLockFailure(const RingBufferTextsD3D& texts, bool discard, UInt32 offset, UInt32 bytes, HRESULT result);
};


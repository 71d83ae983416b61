/*
 * Writes the failure lines of the dynamic-buffer rings to the log.
 */
#include "Runtime/GfxDevice/d3d/RingBufferD3D.h"
#include "Runtime/Utilities/LogAssert.h"

void RingBufferD3D::LogCreateFailure(const RingBufferTextsD3D& texts, HRESULT result) const
{
    LogPrintf("%s: failed to create %s of size %d [%s]\n", texts.api, texts.createName, int(capacity),
              texts.errorText(result).c_str());
}

// LockChunk passes the offset from before its reset to 0. Only the append form prints it, since a
// discard starts at 0 anyway.
void RingBufferD3D::LogLockFailure(const RingBufferTextsD3D& texts, bool discard, UInt32 offset, UInt32 bytes,
                                   HRESULT result)
{
    // The casts match the %i arguments.
    if (discard)
        LogPrintf("%s: failed to lock %s with discard [%s]\n", texts.api, texts.discardName,
                  texts.errorText(result).c_str());
    else
        LogPrintf("%s: failed to lock %s, offset %i size %i [%s]\n", texts.api, texts.appendName, int(offset),
                  int(bytes), texts.errorText(result).c_str());
}

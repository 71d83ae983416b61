#pragma once
// A GPU timer query made by the device (CreateTimerQuery, destroyed with
// DeleteTimerQuery). Measure sets a point in the command stream; GetElapsed reads
// the GPU time of the section that point closes.
#include "Runtime/Utilities/BaseTypes.h"

class GfxTimerQuery
{
public:
    enum
    {
        kWaitRenderThread = 1,  // wait for the rendering thread to reach the query
        kWaitClientThread = 2,  // wait for the GPU result
        kWaitAll = kWaitRenderThread | kWaitClientThread
    };
    // What GetElapsed answers while the result is not available.
    static constexpr UInt64 kInvalidTime = ~UInt64(0);

    virtual ~GfxTimerQuery() {}
    virtual void Measure() = 0;
    // Nanoseconds, or kInvalidTime when not ready (never with kWaitAll).
    virtual UInt64 GetElapsed(UInt32 flags) = 0;
};

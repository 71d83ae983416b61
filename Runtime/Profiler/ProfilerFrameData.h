#pragma once
// ProfilerFrameData: one recorded frame as it goes to the logs and the development host:
// a copy of its samples, GPU samples and managed allocations, the engine statistics taken
// at its end and its GPU time. The frame record (WriteFrameRecord) is one format for the
// wire and the binary log: unsigned 32-bit little-endian words ending with 0xAFAFAFAF.
#include "Runtime/Profiler/ProfilerFrameStats.h"
#include "Runtime/Profiler/ProfilerManager.h"

struct ProfilerFrameData
{
    enum { kRecordVersion = 0x103005, kRecordEndMarker = 0xAFAFAFAFu, kClassCountsEnd = 0xFFFFFFFFu };

    ProfilerFrameData()
        : samples(kMemProfiler), gpuSamples(kMemProfiler), managedAllocations(kMemProfiler), gpuTime(0)
    {
        unsetWords[0] = unsetWords[1] = 0;
    }

    // Written into every record; nothing in the player sets them (they stay 0).
    UInt32 unsetWords[2];
    ProfilerFrameStats stats;
    dynamic_array<ProfilerSampleRecord> samples;  // pre-order; sample 0 is the root
    dynamic_array<ProfilerGPUSample> gpuSamples;  // queries belong to the frame data until resolved
    dynamic_array<ProfilerManagedAllocation> managedAllocations;
    SInt32 gpuTime;  // microseconds, the sum once the frame is resolved
};

// Appends the frame record to out.
void WriteFrameRecord(const ProfilerFrameData& frame, dynamic_array<UInt32>& out);

// The rating of a frame rate in the text log: "Very Low" below 10, "Low" below 20, "Okay"
// below 25, "Good" below 40, else "Very Good".
const char* GetFramerateRating(float framesPerSecond);
// The text-log line of a frame: " -- Frame %d Framerate: %.1f [%s Framerate]\n" with the
// frame number and 1,000,000 / the root's time (infinite for 0) and its rating.
EngineString FormatFrameLogLine(int frameNumber, UInt32 rootMicroseconds);
// The same line written into the buffer (the frame loop's log needs no heap); returns its length.
enum { kFrameLogLineBytes = 128 };
size_t FormatFrameLogLine(int frameNumber, UInt32 rootMicroseconds, char (&line)[kFrameLogLineBytes]);

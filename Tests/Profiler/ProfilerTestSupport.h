#pragma once
// Test support: a profiler installed for one test, recording every frame it hands
// over as (marker name, group, child count, time) rows in pre-order.
#include <string>
#include <vector>
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerManager.h"

struct RecordedSample
{
    std::string name;  // "" for the root
    int group;
    UInt32 childCount;
    UInt32 time;
};

struct RecordedFrame
{
    std::vector<RecordedSample> samples;
    std::vector<ProfilerManagedAllocation> managedAllocations;
    size_t gpuSampleCount;
};

class ScopedProfiler
{
public:
    ScopedProfiler();
    ~ScopedProfiler();
    ProfilerManager& Manager() { return *GetProfilerManagerPtr(); }
    // Starts a recorded frame and enters the player-loop region.
    void BeginFrame();
    // Leaves the region and ends the frame.
    void EndFrame();

    static std::vector<RecordedFrame> frames;

private:
    static void FrameFinished(ProfilerFrame& frame);
};

// Index of the first sample named name in frame, or -1.
int FindSample(const RecordedFrame& frame, const char* name);
// Indices of the direct children of sample index.
std::vector<int> ChildrenOf(const RecordedFrame& frame, int index);

/*
 * Sets up a profiler for one scope and copies every finished frame into a static list that tests
 * read afterwards. The list is emptied at both ends of the scope, so only one ScopedProfiler may
 * live at a time.
 */
#include "Tests/Profiler/ProfilerTestSupport.h"

std::vector<RecordedFrame> ScopedProfiler::frames;

ScopedProfiler::ScopedProfiler()
{
    frames.clear();
    InitializeProfiler();
    ProfilerFrameServices services;
    services.frameFinished = &FrameFinished;
    SetProfilerFrameServices(services);
    Manager().SetEnabled(true);
}

ScopedProfiler::~ScopedProfiler()
{
    // The callback goes first, so that no frame is delivered during the clean-up.
    SetProfilerFrameServices(ProfilerFrameServices());
    CleanupProfiler();
    frames.clear();
}

void ScopedProfiler::BeginFrame()
{
    Manager().StartNewFrame();
    Manager().EnterRegion(kProfilerPlayerLoopRegion);
}

void ScopedProfiler::EndFrame()
{
    Manager().LeaveRegion(kProfilerPlayerLoopRegion);
    Manager().EndFrame();
}

void ScopedProfiler::FrameFinished(ProfilerFrame& frame)
{
    RecordedFrame recorded;
    for (size_t i = 0; i < frame.samples.size(); ++i)
    {
        const ProfilerSampleRecord& s = frame.samples[i];
        // A record without a marker, such as the root, becomes "" with group -1.
        recorded.samples.push_back({ s.information ? s.information->name : "", s.information ? s.information->group : -1,
                                     s.childCount, s.time });
    }
    recorded.managedAllocations.assign(frame.managedAllocations.begin(), frame.managedAllocations.end());
    recorded.gpuSampleCount = frame.gpuSamples.size();
    frames.push_back(recorded);
}

std::vector<int> ChildrenOf(const RecordedFrame& frame, int index)
{
    std::vector<int> children;
    int next = index + 1;
    for (UInt32 c = 0; c < frame.samples[index].childCount; ++c)
    {
        children.push_back(next);
        // Skip the child's subtree.
        int pending = 1;
        // Counts the records still owed by the subtree: each one pays for itself and adds its
        // children. For A { B, C { D } } pending runs 1, 2, 1, 1, 0.
        while (pending != 0)
        {
            pending += int(frame.samples[next].childCount) - 1;
            ++next;
        }
    }
    return children;
}

int FindSample(const RecordedFrame& frame, const char* name)
{
    for (size_t i = 0; i < frame.samples.size(); ++i)
        if (frame.samples[i].name == name)
            return int(i);
    return -1;
}

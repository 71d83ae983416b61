#pragma once
// ProfilerInformation: a named profiler marker. Engine markers are static objects
// built once and never destroyed; samples refer to them by address.
// Listed markers are found by name (FindStatic).
#include <atomic>
#include "Runtime/Utilities/BaseTypes.h"

struct __itt_string_handle;

// The category of a sample (16-bit values).
enum ProfilerGroup : UInt16
{
    kProfilerRender = 0,
    kProfilerScripts = 1,
    kProfilerGUI = 2,
    kProfilerPhysics = 3,
    kProfilerAnimation = 4,
    kProfilerAI = 5,
    kProfilerAudio = 6,
    kProfilerParticles = 7,
    kProfilerNetwork = 8,
    kProfilerLoading = 9,
    kProfilerOther = 10,
    kProfilerGC = 11,
    kProfilerVSync = 12,
    kProfilerOverhead = 13,
    kProfilerPlayerLoop = 14
};

// Marker flags.
enum { kProfilerInformationStatic = 0, kProfilerInformationMonoMethod = 1 };

struct ProfilerInformation
{
    // A static marker: flags 0, listed among the markers FindStatic sees, and the
    // trace handle of its name when a trace library is installed.
    ProfilerInformation(const char* markerName, ProfilerGroup markerGroup);
    // A marker the profiler makes at run time (managed methods, script samples):
    // not listed, no trace handle.
    ProfilerInformation(const char* markerName, ProfilerGroup markerGroup, UInt16 markerFlags);

    // A marker made on a stack or in a container leaves the list again.
    ~ProfilerInformation();
    ProfilerInformation(const ProfilerInformation&) = delete;
    ProfilerInformation& operator=(const ProfilerInformation&) = delete;

    // The trace handle, created on first use when a collector installed its
    // functions after this marker was built. Any thread.
    __itt_string_handle* GetTraceHandle();

    // The static marker of that name, or null. Any thread, after static initialisation.
    static ProfilerInformation* FindStatic(const char* markerName);

    const char* name;  // not owned
    UInt16 group;
    UInt16 flags;
    std::atomic<__itt_string_handle*> traceHandle;

private:
    ProfilerInformation* m_NextStatic;
    bool m_Listed;
};

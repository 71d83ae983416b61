#pragma once
// Scopes of a render stage: the GPU draw category its samples are charged to (the previous one
// back at the end), and a profiler sample with a device event marker of the same name.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerInformation.h"

class ScopedGPUSection
{
public:
    explicit ScopedGPUSection(int section) : m_Saved(GetProfilerGPUTimeCategory()) { SetProfilerGPUTimeCategory(section); }
    ~ScopedGPUSection() { SetProfilerGPUTimeCategory(m_Saved); }
    ScopedGPUSection(const ScopedGPUSection&) = delete;
    ScopedGPUSection& operator=(const ScopedGPUSection&) = delete;

private:
    int m_Saved;
};

class ScopedRenderMarker
{
public:
    ScopedRenderMarker(ProfilerInformation& marker, const Object* context) : m_Sample(marker, context)
    {
        GetGfxDevice().BeginProfileEvent(marker.name);
    }
    ~ScopedRenderMarker() { GetGfxDevice().EndProfileEvent(); }
    ScopedRenderMarker(const ScopedRenderMarker&) = delete;
    ScopedRenderMarker& operator=(const ScopedRenderMarker&) = delete;

private:
    ProfilerAutoSample m_Sample;
};

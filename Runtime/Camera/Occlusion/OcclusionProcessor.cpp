/*
 * Combines a processor flag read once with an atomic override that can change at any time, so the
 * chosen build may differ from one call to the next.
 */
#include "Runtime/Camera/Occlusion/OcclusionProcessor.h"

#include <atomic>
#include <cpuid.h>

namespace
{
std::atomic<bool> gForceScalar{false};
}

bool HasSSE2()
{
    static const bool has = [] {
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0)
            return false;
        return (edx & (1u << 26)) != 0;
    }();
    return has;
}

void SetOcclusionForceScalar(bool force)
{
    gForceScalar.store(force);
}

bool OcclusionUsesSSE2()
{
    return HasSSE2() && !gForceScalar.load();
}

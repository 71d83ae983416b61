/*
 * Expands the one marker list twice, first into the marker objects and then into a table of their
 * addresses, so both follow the list's order. It also keeps two trace handles in atomic slots,
 * which are filled at static initialisation if the trace function is present, and otherwise by a
 * later call to their getters.
 */
#include "Runtime/Profiler/ProfilerMarkers.h"
#include <atomic>
#include "Platform/ITT/TraceApi.h"

// Objects of one file are built in the order they are defined: the list's order.
#define PROFILER_MARKER(identifier, name, group) ProfilerInformation identifier(name, group);
#include "Runtime/Profiler/ProfilerMarkerList.h"
#undef PROFILER_MARKER

namespace
{
ProfilerInformation* const kEngineMarkers[] = {
#define PROFILER_MARKER(identifier, name, group) &identifier,
#include "Runtime/Profiler/ProfilerMarkerList.h"
#undef PROFILER_MARKER
};
// A list entry added or removed without changing kEngineProfilerMarkerCount stops the build here.
static_assert(sizeof(kEngineMarkers) / sizeof(kEngineMarkers[0]) == kEngineProfilerMarkerCount,
              "the engine has 205 static profiler markers");

__itt_string_handle* CreateTraceHandle(const char* name)
{
    return __itt_string_handle_createA != nullptr ? __itt_string_handle_createA(name) : nullptr;
}

std::atomic<__itt_string_handle*> s_GCCollectTraceHandle(CreateTraceHandle("GC.Collect"));
std::atomic<__itt_string_handle*> s_OverheadTraceHandle(CreateTraceHandle("Overhead"));

__itt_string_handle* TraceHandle(std::atomic<__itt_string_handle*>& slot, const char* name)
{
    __itt_string_handle* handle = slot.load(std::memory_order_relaxed);
    // Null is never taken as final: each call tries again until a handle is made.
    if (handle == nullptr)
    {
        handle = CreateTraceHandle(name);
        slot.store(handle, std::memory_order_relaxed);
    }
    return handle;
}
}

ProfilerInformation* const* GetEngineProfilerMarkers() { return kEngineMarkers; }

__itt_string_handle* GetGCCollectTraceHandle() { return TraceHandle(s_GCCollectTraceHandle, "GC.Collect"); }
__itt_string_handle* GetOverheadTraceHandle() { return TraceHandle(s_OverheadTraceHandle, "Overhead"); }

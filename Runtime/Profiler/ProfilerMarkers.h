#pragma once
// The engine's 205 static profiler markers, built before main from one ordered list
// (ProfilerMarkerList.h) in one file, so none depends on link order and none is left out
// when a library's other files are not linked. Owners use them by these names; the
// profiler finds them by name (ProfilerInformation::FindStatic).
#include "Runtime/Profiler/ProfilerInformation.h"

#define PROFILER_MARKER(identifier, name, group) extern ProfilerInformation identifier;
#include "Runtime/Profiler/ProfilerMarkerList.h"
#undef PROFILER_MARKER

enum { kEngineProfilerMarkerCount = 205 };

// The markers in the list's order (kEngineProfilerMarkerCount entries).
ProfilerInformation* const* GetEngineProfilerMarkers();

// The trace handles of the profiler's own "GC.Collect" and "Overhead" samples: made at
// static initialisation when a trace collector is attached, else on first call; null
// without a collector.
__itt_string_handle* GetGCCollectTraceHandle();
__itt_string_handle* GetOverheadTraceHandle();

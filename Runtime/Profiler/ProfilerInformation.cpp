#include "Runtime/Profiler/ProfilerInformation.h"
#include <cstring>
#include "Platform/ITT/TraceApi.h"
#include "Runtime/Profiler/ProfilerMarkers.h"

namespace
{
// The list of static markers and its lock; both constant-initialised, so markers
// built by other static initialisers find them ready.
ProfilerInformation* s_StaticMarkers = nullptr;
std::atomic_flag s_StaticMarkersLock = ATOMIC_FLAG_INIT;

class StaticMarkersLock
{
public:
    StaticMarkersLock()
    {
        while (s_StaticMarkersLock.test_and_set(std::memory_order_acquire))
        {
        }
    }
    ~StaticMarkersLock() { s_StaticMarkersLock.clear(std::memory_order_release); }
};
}

ProfilerInformation::ProfilerInformation(const char* markerName, ProfilerGroup markerGroup)
    : name(markerName), group(markerGroup), flags(kProfilerInformationStatic), traceHandle(nullptr), m_NextStatic(nullptr),
      m_Listed(false)
{
    if (__itt_string_handle_createA != nullptr)
        traceHandle.store(__itt_string_handle_createA(markerName), std::memory_order_relaxed);
    StaticMarkersLock lock;
    m_NextStatic = s_StaticMarkers;
    s_StaticMarkers = this;
    m_Listed = true;
}

ProfilerInformation::ProfilerInformation(const char* markerName, ProfilerGroup markerGroup, UInt16 markerFlags)
    : name(markerName), group(markerGroup), flags(markerFlags), traceHandle(nullptr), m_NextStatic(nullptr), m_Listed(false)
{
}

ProfilerInformation::~ProfilerInformation()
{
    if (!m_Listed)
        return;
    StaticMarkersLock lock;
    for (ProfilerInformation** link = &s_StaticMarkers; *link != nullptr; link = &(*link)->m_NextStatic)
        if (*link == this)
        {
            *link = m_NextStatic;
            break;
        }
}

__itt_string_handle* ProfilerInformation::GetTraceHandle()
{
    __itt_string_handle* handle = traceHandle.load(std::memory_order_relaxed);
    if (handle == nullptr && flags == kProfilerInformationStatic && __itt_string_handle_createA != nullptr)
    {
        // Two threads may both create it: a collector interns names, so both get the same handle.
        handle = __itt_string_handle_createA(name);
        traceHandle.store(handle, std::memory_order_relaxed);
    }
    return handle;
}

ProfilerInformation* ProfilerInformation::FindStatic(const char* markerName)
{
    // Names are looked up among the engine's markers: referring to their table links them
    // into every program that looks markers up.
    static ProfilerInformation* const* const s_EngineMarkers = GetEngineProfilerMarkers();
    (void)s_EngineMarkers;
    StaticMarkersLock lock;
    for (ProfilerInformation* m = s_StaticMarkers; m != nullptr; m = m->m_NextStatic)
        if (std::strcmp(m->name, markerName) == 0)
            return m;
    return nullptr;
}

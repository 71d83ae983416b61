/*
 * Forwards profiling samples to the function pointers of an installed recorder, and the plain
 * begin and end pair also to an ITT trace domain. SetProfilerRecorder installs the recorder and
 * its owner thread but leaves recording off; SetProfilerActive then switches it on. The
 * thread-safe pair drops calls from threads other than the owner, whereas profiler_begin and
 * profiler_end make no such test and leave that to the caller.
 */
#include "Runtime/Profiler/Profiler.h"
#include <atomic>
#include "Platform/ITT/TraceApi.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Threads/HighResolutionTimer.h"

// Read from every thread that reaches an entry point, written by the owner thread.
std::atomic<bool> s_ProfilerActive{ false };

namespace
{
ProfilerRecorder s_Recorder;
ThreadID s_OwnerThread;
std::atomic<bool> s_HasOwner{ false };
std::atomic<__itt_domain*> s_TraceDomain{ nullptr };

inline __itt_domain* EnabledTraceDomain()
{
    __itt_domain* domain = s_TraceDomain.load(std::memory_order_relaxed);
    // ITT marks a disabled domain with zero flags, so tracing can be turned off while the domain
    // pointer stays set.
    return domain != nullptr && domain->flags != 0 ? domain : nullptr;
}

inline bool ActiveOnOwnerThread()
{
    return s_ProfilerActive.load(std::memory_order_relaxed) && IsProfilerOwnerThread();
}

// Memory the recorder allocates stays out of the caller's allocation root.
inline void RecordBegin(ProfilerInformation* information, const Object* context)
{
    if (s_Recorder.beginSample == nullptr)
        return;
    // The pop must depend on this result: popping after a push that did not happen would take away
    // a root the caller had pushed.
    const bool pushed = PushAllocationRoot(nullptr, false);
    s_Recorder.beginSample(information, context);
    if (pushed)
        PopAllocationRoot();
}

inline void RecordEnd()
{
    // The time is read before the recorder is entered, so the recorder's own work in endSample
    // falls outside the sample's end time.
    if (s_Recorder.endSample != nullptr)
        s_Recorder.endSample(GetHighResolutionTicks());
}
}

void profiler_begin(ProfilerInformation* information, const Object* context)
{
    // Tracing does not depend on s_ProfilerActive, so tasks reach the trace even when no recorder
    // is running. The ITT entry points are pointers that stay null without a collector, hence the
    // second test.
    if (__itt_domain* domain = EnabledTraceDomain())
        if (__itt_task_begin != nullptr)
            __itt_task_begin(domain, __itt_null, __itt_null, information->GetTraceHandle());
    if (s_ProfilerActive.load(std::memory_order_relaxed))
        RecordBegin(information, context);
}

void profiler_end()
{
    if (__itt_domain* domain = EnabledTraceDomain())
        if (__itt_task_end != nullptr)
            __itt_task_end(domain);
    if (s_ProfilerActive.load(std::memory_order_relaxed))
        RecordEnd();
}

void profiler_begin_thread_safe(ProfilerInformation* information, const Object* context)
{
    if (ActiveOnOwnerThread())
        RecordBegin(information, context);
}

void profiler_end_thread_safe()
{
    if (ActiveOnOwnerThread())
        RecordEnd();
}

// Leaves the test of s_ProfilerActive to the caller and checks only the thread and the callback.
void profiler_begin_mono_method_while_active(MonoMethod* method, MonoClass* ownerClass, MonoObject* target)
{
    if (IsProfilerOwnerThread() && s_Recorder.beginMonoMethod != nullptr)
        s_Recorder.beginMonoMethod(method, ownerClass, target);
}

void profiler_end_mono_method_while_active()
{
    if (IsProfilerOwnerThread() && s_Recorder.endMonoMethod != nullptr)
        s_Recorder.endMonoMethod();
}

namespace
{
int s_GPUTimeCategory = 0;
}

void SetProfilerGPUTimeCategory(int category) { s_GPUTimeCategory = category; }
int GetProfilerGPUTimeCategory() { return s_GPUTimeCategory; }

void profiler_add_gpu_sample()
{
    if (s_ProfilerActive.load(std::memory_order_relaxed) && s_Recorder.addGPUSample != nullptr)
        s_Recorder.addGPUSample();
}

void SetProfilerRecorder(const ProfilerRecorder& recorder, ThreadID ownerThread)
{
    // Recording goes off before the recorder is replaced, and stays off until
    // SetProfilerActive(true) is called.
    s_ProfilerActive.store(false, std::memory_order_relaxed);
    s_Recorder = recorder;
    s_OwnerThread = ownerThread;
    // Stored last with release order: a thread that reads true with acquire in
    // IsProfilerOwnerThread also sees the owner ID written above.
    s_HasOwner.store(true, std::memory_order_release);
}

void ClearProfilerRecorder()
{
    s_ProfilerActive.store(false, std::memory_order_relaxed);
    s_HasOwner.store(false, std::memory_order_release);
    s_Recorder = ProfilerRecorder();
}

void SetProfilerActive(bool active) { s_ProfilerActive.store(active, std::memory_order_relaxed); }
bool IsProfilerActive() { return s_ProfilerActive.load(std::memory_order_relaxed); }

bool IsProfilerOwnerThread()
{
    // The flag is tested first, so s_OwnerThread is not compared while no owner is set.
    return s_HasOwner.load(std::memory_order_acquire) && Thread::EqualsCurrentThreadID(s_OwnerThread);
}

void CreateProfilerTraceDomain(const char* name)
{
    // The first domain made is kept, and later calls with another name change nothing until
    // ResetProfilerTraceDomain. If creation was not possible the pointer stays null, and a later
    // call tries again.
    if (s_TraceDomain.load(std::memory_order_relaxed) == nullptr && __itt_domain_createA != nullptr)
        s_TraceDomain.store(__itt_domain_createA(name), std::memory_order_relaxed);
}

__itt_domain* GetProfilerTraceDomain() { return s_TraceDomain.load(std::memory_order_relaxed); }
void ResetProfilerTraceDomain() { s_TraceDomain.store(nullptr, std::memory_order_relaxed); }

#pragma once
// The profiler entry points that every subsystem calls around its work. They cost
// two flag tests while no trace collector listens and the profiler is not
// recording; otherwise they forward to the trace hook and to the recorder that the
// profiler installs (ProfilerManager). All are meant for any thread; only the
// owner (main) thread records.
#include <atomic>
#include "Runtime/Profiler/ProfilerInformation.h"
#include "Runtime/Threads/Thread.h"

class Object;
struct MonoMethod;
struct MonoClass;
struct MonoObject;
struct __itt_domain;

// Trace hook (when the domain is enabled by a collector) and, while the profiler is
// active, a sample of the marker. No thread check: for the owner thread.
void profiler_begin(ProfilerInformation* information, const Object* context);
void profiler_end();
// The same without the trace hook; records only on the owner thread, other threads are ignored.
void profiler_begin_thread_safe(ProfilerInformation* information, const Object* context);
void profiler_end_thread_safe();
// Set while the profiler is active: the inline entries test it before any call.
extern std::atomic<bool> s_ProfilerActive;
// Around every managed call of the scripting host; records only on the owner thread.
// ownerClass is given for coroutine steps (the class that started the iterator).
void profiler_begin_mono_method_while_active(MonoMethod* method, MonoClass* ownerClass, MonoObject* target);
void profiler_end_mono_method_while_active();
inline void profiler_begin_mono_method(MonoMethod* method, MonoClass* ownerClass, MonoObject* target)
{
    if (s_ProfilerActive.load(std::memory_order_relaxed))
        profiler_begin_mono_method_while_active(method, ownerClass, target);
}
inline void profiler_end_mono_method()
{
    if (s_ProfilerActive.load(std::memory_order_relaxed))
        profiler_end_mono_method_while_active();
}
// A GPU timing sample for the draw that follows (while the profiler is active).
void profiler_add_gpu_sample();
// The GPU time category that GPU samples are charged to; the render pipeline sets it around
// its passes (main thread).
void SetProfilerGPUTimeCategory(int category);
int GetProfilerGPUTimeCategory();

// A sample scope: begins in the constructor, ends in the destructor.
class ProfilerAutoSample
{
public:
    ProfilerAutoSample(ProfilerInformation& information, const Object* context) { profiler_begin(&information, context); }
    ~ProfilerAutoSample() { profiler_end(); }
    ProfilerAutoSample(const ProfilerAutoSample&) = delete;
    ProfilerAutoSample& operator=(const ProfilerAutoSample&) = delete;
};

// The same with the thread-safe entry points, for code that also runs on other threads.
class ProfilerAutoSampleThreadSafe
{
public:
    ProfilerAutoSampleThreadSafe(ProfilerInformation& information, const Object* context)
    {
        profiler_begin_thread_safe(&information, context);
    }
    ~ProfilerAutoSampleThreadSafe() { profiler_end_thread_safe(); }
    ProfilerAutoSampleThreadSafe(const ProfilerAutoSampleThreadSafe&) = delete;
    ProfilerAutoSampleThreadSafe& operator=(const ProfilerAutoSampleThreadSafe&) = delete;
};

// The recorder behind the entry points, installed by the profiler (null entries: nothing recorded).
struct ProfilerRecorder
{
    void (*beginSample)(ProfilerInformation* information, const Object* context) = nullptr;
    void (*endSample)(UInt64 endTicks) = nullptr;
    void (*beginMonoMethod)(MonoMethod* method, MonoClass* ownerClass, MonoObject* target) = nullptr;
    void (*endMonoMethod)() = nullptr;
    void (*addGPUSample)() = nullptr;
};

// Installs the recorder and the thread that owns it (main thread, before recording starts).
void SetProfilerRecorder(const ProfilerRecorder& recorder, ThreadID ownerThread);
// Removes the recorder; the entry points record nothing afterwards.
void ClearProfilerRecorder();
// Whether samples are recorded now (inside a profiled region of a recorded frame); set by the recorder.
void SetProfilerActive(bool active);
bool IsProfilerActive();
// True on the thread that owns the recorder.
bool IsProfilerOwnerThread();

// The trace domain: created once at process start when the trace library provides
// its domain function (otherwise none, and the hook stays silent).
void CreateProfilerTraceDomain(const char* name);
__itt_domain* GetProfilerTraceDomain();
// Forgets the domain (tests and shutdown); the collector owns its memory.
void ResetProfilerTraceDomain();

// A sample scope on the static marker: `PROFILER_AUTO(gMarker, context)`.
#define PROFILER_AUTO(information, context) ProfilerAutoSample profilerAutoSample_##information(information, context)
#define PROFILER_AUTO_THREAD_SAFE(information, context) \
    ProfilerAutoSampleThreadSafe profilerAutoSample_##information(information, context)

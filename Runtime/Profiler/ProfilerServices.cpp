/*
 * Connects the profiler to the subsystems below it by handing them function pointers, through
 * which they open samples and report frames, objects and collections. The installed functions
 * fetch the manager or statistics object anew on each call, so they can be installed before either
 * exists. Creation itself is one of the installed entries and runs when engine start-up calls it.
 * The managed runtime's callbacks are handed over the same way and register with Mono only when
 * their entry is called.
 */
#include "Runtime/Profiler/ProfilerServices.h"
#include "Runtime/Profiler/ProfilerMarkers.h"
#include "Runtime/BaseClasses/ObjectServices.h"
#include "Runtime/Misc/EngineInitializationServices.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Platform/ITT/TraceApi.h"
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/Profiler/MemoryProfiler.h"
#include "Runtime/Profiler/MemoryProfilerStats.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerManager.h"
#include "Runtime/Scripting/ScriptingProfilerServices.h"
#include "Runtime/Threads/HighResolutionTimer.h"

namespace
{
// Lower subsystems open samples by name: the engine's static markers (ProfilerMarkers.h)
// answer for their names, any other name gets a marker made on first use.
// A by-name sample needs its marker only when something listens: the recorder
// (active, owner thread) or a trace collector.
ProfilerInformation* MarkerForName(const char* name)
{
    ProfilerManager* manager = GetProfilerManagerPtr();
    // Off the owner thread, or with no manager, only the static markers are searched and no marker
    // is created. A name without a static marker can then give null, which BeginNamedSample skips.
    if (manager == nullptr || !IsProfilerOwnerThread())
        return ProfilerInformation::FindStatic(name);
    return manager->FindOrCreateMarker(name);
}

bool TraceListening()
{
    // A trace domain exists apart from its being enabled: nonzero flags mean that a collector has
    // it switched on.
    const __itt_domain* domain = GetProfilerTraceDomain();
    return domain != nullptr && domain->flags != 0;
}

void BeginNamedSample(const char* name)
{
    // Tested before the name lookup, so a sample costs no search or marker creation while nobody
    // listens.
    if (!IsProfilerActive() && !TraceListening())
        return;
    if (ProfilerInformation* marker = MarkerForName(name))
        profiler_begin(marker, nullptr);
}

void EndNamedSample(const char*)
{
    profiler_end();
}

void BeginNamedSampleThreadSafe(const char* name)
{
    // Unlike BeginNamedSample, a trace collector alone opens no sample here. The manager is used
    // below without a null test, so this relies on an active profiler having one.
    if (!IsProfilerActive() || !IsProfilerOwnerThread())
        return;
    profiler_begin_thread_safe(GetProfilerManagerPtr()->FindOrCreateMarker(name), nullptr);
}

void EndNamedSampleThreadSafe(const char*) { profiler_end_thread_safe(); }

int RelatedMemorySize(const Object* object)
{
    MemoryProfiler* profiler = MemoryProfiler::Get();
    // Without a memory profiler the size reads as 0. The result is narrowed to int, the type the
    // object services' entry returns.
    return profiler != nullptr ? int(profiler->GetRelatedMemorySize(object)) : 0;
}

void AddObjectToMemoryStats(Object* object)
{
    // With no statistics object the add is dropped, as are the removal and the persistency change
    // below.
    if (MemoryProfilerStats* stats = GetMemoryProfilerStatsPtr())
        stats->AddObject(object);
}

void RemoveObjectFromMemoryStats(Object* object)
{
    if (MemoryProfilerStats* stats = GetMemoryProfilerStatsPtr())
        stats->RemoveObject(object);
}

void ChangePersistencyInMemoryStats(int instanceID, bool oldPersistent, bool newPersistent)
{
    if (MemoryProfilerStats* stats = GetMemoryProfilerStatsPtr())
        stats->ChangePersistency(instanceID, oldPersistent, newPersistent);
}

// Engine start-up: the object statistics, then the profiler.
void CreateProfilers()
{
    InitializeMemoryProfilerStats();
    InitializeProfiler();
}

int GetProfilerMode()
{
    ProfilerManager* manager = GetProfilerManagerPtr();
    // 0 stands both for no manager and for a manager with no flags requested.
    return manager != nullptr ? int(manager->GetRequestedFlags()) : 0;
}

void BeginProfilerFrame()
{
    if (ProfilerManager* manager = GetProfilerManagerPtr())
        manager->StartNewFrame();
}

void EndProfilerFrame()
{
    if (ProfilerManager* manager = GetProfilerManagerPtr())
        manager->EndFrame();
}

void EnterProfilerRegion(int mode)
{
    // The player loop passes the mode as a signed int. Entering and leaving make the same cast, so
    // one mode given to both reaches the manager as the same bits.
    if (ProfilerManager* manager = GetProfilerManagerPtr())
        manager->EnterRegion(UInt32(mode));
}

void LeaveProfilerRegion(int mode)
{
    if (ProfilerManager* manager = GetProfilerManagerPtr())
        manager->LeaveRegion(UInt32(mode));
}

// The runtime's collection events: start (0) and end (5) of a collection.
void OnManagedGCEvent(MonoProfiler*, int event, uint32_t, mono_bool)
{
    ProfilerManager* manager = GetProfilerManagerPtr();
    if (manager == nullptr)
        return;
    // Event values other than these two, such as 1 to 4, match neither test and are ignored.
    if (event == MONO_GC_EVENT_START)
        manager->GarbageCollectionStarted();
    else if (event == MONO_GC_EVENT_END)
        manager->GarbageCollectionFinished();
}

void OnManagedAllocation(MonoProfiler*, MonoObject* object)
{
    ProfilerManager* manager = GetProfilerManagerPtr();
    // mono_object_get_size is a pointer that can be null, in which case allocations go uncounted.
    // The size is asked for only while the profiler is active, which keeps the callback cheap
    // otherwise.
    if (manager != nullptr && manager->IsActive() && mono_object_get_size != nullptr)
        manager->AddManagedAllocation(mono_object_get_size(object));
}

// Installed as the assembliesReloaded entry, so the manager drops its markers for managed methods
// when assemblies are reloaded.
void ForgetMethodMarkers()
{
    if (ProfilerManager* manager = GetProfilerManagerPtr())
        manager->ClearMonoMethodMarkers();
}

void CollectGPUTimerQueries()
{
    // The collecting function is looked up at each call, so it may be installed after this one. It
    // is skipped while no manager exists.
    if (GetProfilerManagerPtr() != nullptr && GetProfilerFrameServices().collectGPUTimerQueries != nullptr)
        GetProfilerFrameServices().collectGPUTimerQueries();
}
}

void InstallProfilerServices()
{
    // The current services are copied, changed and set back, so entries not named here keep their
    // values. The object, frame and engine services below are treated alike.
    PlayerLoopProfilerServices loop = GetPlayerLoopServices().profiler;
    loop.getProfilerMode = &GetProfilerMode;
    loop.beginFrame = &BeginProfilerFrame;
    loop.endFrame = &EndProfilerFrame;
    loop.beginRootSample = &EnterProfilerRegion;
    loop.endRootSample = &LeaveProfilerRegion;
    loop.collectGPUTimerQueries = &CollectGPUTimerQueries;
    loop.beginSample = &BeginNamedSample;
    loop.endSample = &EndNamedSample;
    SetPlayerLoopServices(loop);

    ObjectProfilerServices objects = GetObjectProfilerServices();
    objects.beginSampleThreadSafe = &BeginNamedSampleThreadSafe;
    objects.endSampleThreadSafe = &EndNamedSampleThreadSafe;
    objects.getRelatedMemorySize = &RelatedMemorySize;
    objects.addObject = &AddObjectToMemoryStats;
    objects.removeObject = &RemoveObjectFromMemoryStats;
    objects.changePersistency = &ChangePersistencyInMemoryStats;
    SetObjectProfilerServices(objects);

    // Starts from defaults rather than the current services, so it must be set before
    // InstallProfilerScriptServices, which adds its eight entries to what is stored. In the
    // reverse order those eight would be overwritten with defaults.
    ScriptingProfilerServices scripting;
    scripting.installRuntimeCallbacks = &InstallManagedRuntimeCallbacks;
    scripting.assembliesReloaded = &ForgetMethodMarkers;
    SetScriptingProfilerServices(scripting);
    InstallProfilerScriptServices();

    ProfilerFrameServices frames = GetProfilerFrameServices();
    frames.frameFinished = &HandOverProfilerFrame;
    SetProfilerFrameServices(frames);

    EngineInitializationServices engine = GetEngineInitializationServices();
    // Only stores the function: neither the profiler nor the object statistics are created during
    // installation.
    engine.createProfiler = &CreateProfilers;
    engine.deleteMemoryProfilerStats = &CleanupMemoryProfilerStats;
    SetEngineInitializationServices(engine);
}

namespace
{
bool ScriptProfilerEnabled()
{
    const ProfilerManager* manager = GetProfilerManagerPtr();
    // Without a manager scripts read the profiler as disabled, and the setter below has no effect.
    return manager != nullptr && manager->GetEnabled();
}
void SetScriptProfilerEnabled(bool enabled)
{
    if (ProfilerManager* manager = GetProfilerManagerPtr())
        manager->SetEnabled(enabled);
}
bool ScriptProfilerBinaryLog()
{
    const ProfilerManager* manager = GetProfilerManagerPtr();
    return manager != nullptr && manager->GetBinaryLog();
}
void SetScriptProfilerBinaryLog(bool enabled)
{
    if (ProfilerManager* manager = GetProfilerManagerPtr())
        manager->SetBinaryLog(enabled);
}
EngineString ScriptProfilerLogFile()
{
    const ProfilerManager* manager = GetProfilerManagerPtr();
    return manager != nullptr ? manager->GetLogFile() : EngineString();
}
void SetScriptProfilerLogFile(const EngineString& path)
{
    if (ProfilerManager* manager = GetProfilerManagerPtr())
        manager->SetLogFile(path);
}
void BeginScriptSample(const char* name, const Object* context)
{
    ProfilerManager* manager = GetProfilerManagerPtr();
    // Script samples go to the manager directly and only while it is active; a trace collector
    // alone does not open them.
    if (manager != nullptr && manager->IsActive())
        manager->BeginSampleDynamic(name, context);
}
void EndScriptSample()
{
    ProfilerManager* manager = GetProfilerManagerPtr();
    if (manager != nullptr && manager->IsActive())
        manager->EndSample(GetHighResolutionTicks());
}
}

void InstallProfilerScriptServices()
{
    // Reads the stored services back first, so the runtime callback and reload entries set earlier
    // survive.
    ScriptingProfilerServices scripting = GetScriptingProfilerServices();
    scripting.getEnabled = &ScriptProfilerEnabled;
    scripting.setEnabled = &SetScriptProfilerEnabled;
    scripting.getBinaryLog = &ScriptProfilerBinaryLog;
    scripting.setBinaryLog = &SetScriptProfilerBinaryLog;
    scripting.getLogFile = &ScriptProfilerLogFile;
    scripting.setLogFile = &SetScriptProfilerLogFile;
    scripting.beginSample = &BeginScriptSample;
    scripting.endSample = &EndScriptSample;
    SetScriptingProfilerServices(scripting);
}

void InstallManagedRuntimeCallbacks()
{
    // A runtime that lacks this entry point gets no callbacks, and the profiler then sees no
    // collections or allocations from it.
    if (mono_profiler_create == nullptr)
        return;
    // Only the address is used, as a non-null token for the runtime to pass back; the callbacks
    // here ignore that argument. It is static so the address stays valid after this function
    // returns.
    static char s_RuntimeProfiler;
    MonoProfilerHandle handle = mono_profiler_create(reinterpret_cast<MonoProfiler*>(&s_RuntimeProfiler));
    if (handle == nullptr)
        return;
    // Collection events are registered whether or not the allocation switch below succeeds.
    mono_profiler_set_gc_event_callback(handle, &OnManagedGCEvent);
    // Only before the runtime starts does this switch allocation events on.
    if (mono_profiler_enable_allocations())
        mono_profiler_set_gc_allocation_callback(handle, &OnManagedAllocation);
}

#pragma once
// ProfilerManager: the frame profiler's recorder. Between StartNewFrame and EndFrame
// (called by the player loop while recording is requested) it keeps the frame's
// samples in pre-order, with garbage-collection time, managed allocations and GPU
// timer samples, and hands every well-formed frame to the frame-data services.
// Everything runs on the owner (main) thread; nothing is locked.
#include <cstdio>
#include <map>
#include <string>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerInformation.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/EngineString.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;
class GfxTimerQuery;
struct ProfilerFrameData;
struct MonoMethod;
struct MonoClass;
struct MonoObject;

// One sample: its time in microseconds, marker and number of direct children.
struct ProfilerSampleRecord
{
    UInt32 time;
    ProfilerInformation* information;
    UInt32 childCount;
};

// A managed allocation made while a sample was innermost.
struct ProfilerManagedAllocation
{
    UInt32 sampleIndex;
    UInt32 size;
};

// A GPU sample: the CPU sample innermost when it began, its query (null once
// resolved), the elapsed GPU time in microseconds (-1 while not measured) and the
// GPU time category.
struct ProfilerGPUSample
{
    UInt32 cpuSampleIndex;
    GfxTimerQuery* timerQuery;
    SInt32 elapsedTime;
    SInt32 gpuTimeCategory;
};

// Bits of the requested and frame flags.
enum { kProfilerEnabled = 1, kProfilerPlayerLoopRegion = 2 };

// A finished frame, lent to the frame-data side for the duration of the call. The
// handler may swap gpuSamples out to resolve them later (the queries then belong
// to it, returned with ProfilerManager::ReleaseTimerQuery); queries left in the
// array go back to the pool.
struct ProfilerFrame
{
    dynamic_array<ProfilerSampleRecord>& samples;  // pre-order; sample 0 is the root
    dynamic_array<ProfilerManagedAllocation>& managedAllocations;
    dynamic_array<ProfilerGPUSample>& gpuSamples;
};

// The frame-data side (null entries: frames are dropped after recording).
struct ProfilerFrameServices
{
    void (*frameFinished)(ProfilerFrame& frame) = nullptr;
    void (*collectGPUTimerQueries)() = nullptr;  // the player loop's point for reading finished queries
};
void SetProfilerFrameServices(const ProfilerFrameServices& services);
const ProfilerFrameServices& GetProfilerFrameServices();
// The frame-data hand-over (ProfilerManager::HandOverFrame of the profiler), which the
// player installs as frameFinished.
void HandOverProfilerFrame(ProfilerFrame& frame);

class ProfilerManager
{
public:
    enum { kSampleCapacity = 0x80000, kMarkerBlockSize = 131072 };

    ProfilerManager();
    ~ProfilerManager();

    // Frame and regions (player loop).
    void StartNewFrame();
    void EndFrame();
    void EnterRegion(UInt32 mode);
    void LeaveRegion(UInt32 mode);

    // The sample stack.
    void BeginSample(ProfilerInformation* information, const Object* context);
    void EndSample(UInt64 endTicks);
    // A script sample opened by name; nothing when not active.
    void BeginSampleDynamic(const char* name, const Object* context);
    // The marker of that name: a static marker, else one made on first use (group kProfilerOther).
    ProfilerInformation* FindOrCreateMarker(const char* name);

    // Bit 0 of the requested flags; takes effect at the next StartNewFrame.
    void SetEnabled(bool enabled);
    bool GetEnabled() const { return (m_RequestedFlags & kProfilerEnabled) != 0; }
    UInt32 GetRequestedFlags() const { return m_RequestedFlags; }
    bool IsEnabledThisFrame() const { return m_Enabled; }
    bool IsActive() const { return m_Active; }

    // Whether frames also go to the binary log file (stored only until frames are written).
    void SetBinaryLog(bool enabled) { m_BinaryLog = enabled; }
    bool GetBinaryLog() const { return m_BinaryLog; }
    // A path other than the stored one is stored; a non-empty one (re)opens the log file at the
    // path and the binary data file at the path + ".data" and restarts the written-frame count,
    // an empty one closes both. The stored path again changes nothing.
    void SetLogFile(const EngineString& path);
    const EngineString& GetLogFile() const { return m_LogPath; }
    bool IsLogFileOpen() const { return m_LogFile != nullptr && m_DataFile != nullptr; }
    int GetWrittenFrameCount() const { return m_WrittenFrames; }

    // A finished frame: the frame recorded two frames ago is resolved (waiting for its GPU
    // times), written to the logs and sent to the development host; this one is copied,
    // with the engine's statistics, into the frame data that takes its place. So the last
    // two recorded frames are never written or sent.
    void HandOverFrame(ProfilerFrame& frame);
    // Bytes of the method-marker blocks in use.
    size_t GetMarkerBytesInUse() const { return m_MarkerBytesInUse; }

    // Managed methods (scripting host, owner thread).
    void BeginMonoMethod(MonoMethod* method, MonoClass* ownerClass, MonoObject* target);
    // The method's marker, made on first use; method names come from the runtime.
    ProfilerInformation* GetMonoMethodMarker(MonoMethod* method, MonoClass* ownerClass);
    // Makes a method marker of that name in the marker blocks (names cut to 255 characters).
    ProfilerInformation* CreateMethodMarker(const char* name);
    // Forgets which method has which marker (assembly reload: a new domain may reuse
    // method addresses); the markers themselves stay, frames may still point at them.
    void ClearMonoMethodMarkers();

    // Runtime events; ignored off the owner thread.
    void GarbageCollectionStarted();
    void GarbageCollectionFinished();
    void AddManagedAllocation(UInt32 size);

    // GPU samples and the timer-query pool.
    void AddGPUSample();
    GfxTimerQuery* AllocateTimerQuery();
    void ReleaseTimerQuery(GfxTimerQuery* query);
    // Reads the elapsed times of the samples that still hold a query; false (and
    // nothing done) when the device has no timer queries.
    bool ResolveGPUSamples(dynamic_array<ProfilerGPUSample>& samples, bool wait);
    // The frame's GPU time in microseconds after a waiting resolve (the first sample
    // counts 0); 0 without timer queries.
    UInt32 GetGPUTime(dynamic_array<ProfilerGPUSample>& samples);
    // Deletes every pooled query through the device and frees the pool.
    void ReleaseAllTimerQueries();

    ThreadID GetOwnerThread() const { return m_OwnerThread; }
    const dynamic_array<ProfilerSampleRecord>& GetSamples() const { return m_Samples; }
    size_t GetUsedSampleCount() const { return m_UsedSamples; }

private:
    void SetActive(bool active);
    void FlushGarbageCollectionTime();
    UInt32 CurrentSampleIndex() const { return m_IndexStack.empty() ? 0 : m_IndexStack[m_IndexStack.size() - 1]; }
    void* AllocateMarkerMemory(size_t size);
    void ReturnFrameTimerQueries();
    void ResetFrame();
    void CloseLogFiles();
    void WriteFrameToLogs(const ProfilerFrameData& frame);
    // Gives the frame data's unresolved queries back to the pool and deletes it.
    void DeleteFrameData(ProfilerFrameData*& frame);

    typedef std::map<MonoMethod*, ProfilerInformation*, std::less<MonoMethod*>,
                     stl_allocator<std::pair<MonoMethod* const, ProfilerInformation*>, kMemProfilerId, sizeof(void*)> >
        MethodMarkerMap;
    typedef std::basic_string<char, std::char_traits<char>, stl_allocator<char, kMemProfilerId, 4> > MarkerName;
    typedef std::map<MarkerName, ProfilerInformation*, std::less<MarkerName>,
                     stl_allocator<std::pair<const MarkerName, ProfilerInformation*>, kMemProfilerId, sizeof(void*)> >
        NamedMarkerMap;
    typedef std::map<const char*, ProfilerInformation*, std::less<const char*>,
                     stl_allocator<std::pair<const char* const, ProfilerInformation*>, kMemProfilerId, sizeof(void*)> >
        MarkerByAddressMap;

    bool m_Enabled;
    bool m_Active;
    bool m_BinaryLog;
    EngineString m_LogPath;
    FILE* m_LogFile;
    FILE* m_DataFile;
    int m_WrittenFrames;
    ProfilerFrameData* m_CurrentFrameData;   // recorded one frame ago
    ProfilerFrameData* m_PreviousFrameData;  // recorded two frames ago
    dynamic_array<UInt32> m_RecordWords;     // the binary log's record, reused
    int m_RegionDepth;
    dynamic_array<ProfilerSampleRecord> m_Samples;
    size_t m_UsedSamples;
    dynamic_array<UInt32> m_IndexStack;
    dynamic_array<UInt64> m_StartTimeStack;
    dynamic_array<ProfilerGPUSample> m_GPUSamples;
    dynamic_array<ProfilerManagedAllocation> m_ManagedAllocations;
    bool m_OutOfSamples;
    bool m_MismatchReported;
    UInt32 m_RequestedFlags;
    UInt32 m_FrameFlags;
    ThreadID m_OwnerThread;
    UInt64 m_PendingGCNanoseconds;
    UInt64 m_GCStartTicks;
    UInt64 m_AccumulatedRegionNanoseconds;
    UInt64 m_RegionEntryTicks;
    dynamic_array<GfxTimerQuery*> m_TimerQueryPool;
    dynamic_array<char*> m_MarkerBlocks;
    size_t m_MarkerBlockUsed;
    size_t m_MarkerBlockSize;
    size_t m_MarkerBytesInUse;
    MethodMarkerMap m_MethodMarkers;
    NamedMarkerMap m_DynamicMarkers;
    NamedMarkerMap m_NamedMarkers;
    MarkerByAddressMap m_MarkersByAddress;
};

// Made at engine start-up and destroyed at clean-up; installs itself as the recorder.
void InitializeProfiler();
void CleanupProfiler();
ProfilerManager* GetProfilerManagerPtr();
// The pooled timer queries go back to the device (player quit); nothing without a profiler.
void ReleaseAllTimerQueries();


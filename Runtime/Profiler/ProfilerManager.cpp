// ProfilerManager:
//   - lifecycle and the recorder entry points
//   - frames and regions
//   - the sample stack, garbage-collection time, managed allocations
//   - markers by name and for managed methods
//   - GPU samples and the timer-query pool
//   - the frame-data hand-over and the logs
#include "Runtime/Profiler/ProfilerManager.h"
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include "PlatformDependent/Win/File.h"
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxTimerQuery.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerConnection.h"
#include "Runtime/Profiler/ProfilerFrameData.h"
#include "Runtime/Threads/HighResolutionTimer.h"
#include "Runtime/Utilities/DataPaths.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The one profiler instance, set by InitializeProfiler and cleared by CleanupProfiler. The
// Recorder functions below use it without a null check, so it must be set before they are
// installed and stay valid until the recorder has been cleared.
ProfilerManager* s_ProfilerManager = nullptr;
// Lives outside the manager, so the services can be set before InitializeProfiler and survive
// CleanupProfiler. Until they are set both entries are null, and EndFrame drops the frames it
// finishes.
ProfilerFrameServices s_FrameServices;

ProfilerInformation gGCCollectMarker("GC.Collect", kProfilerGC);
// Has two uses: the closing sample EndFrame adds to a frame, and the sample of a managed method
// whose marker cannot be made. EndFrame therefore finds its own sample by index and not by marker
// alone.
ProfilerInformation gOverheadMarker("Overhead", kProfilerOverhead);

const char* const kOutOfSamplesText = "The profiler has run out of samples for this frame. This frame will be skipped.";
const char* const kNonMatchingEndText = "Non matching Profiler.EndSample (BeginSample and EndSample count must match)";
const char* const kTooManyBeginText = "Too many Profiler.BeginSample (BeginSample and EndSample count must match)";

void RecorderBeginSample(ProfilerInformation* information, const Object* context)
{
    s_ProfilerManager->BeginSample(information, context);
}
void RecorderEndSample(UInt64 endTicks) { s_ProfilerManager->EndSample(endTicks); }
void RecorderBeginMonoMethod(MonoMethod* method, MonoClass* ownerClass, MonoObject* target)
{
    s_ProfilerManager->BeginMonoMethod(method, ownerClass, target);
}
// The runtime's leave event carries no time, so the end is read here; RecorderEndSample passes on
// the ticks its caller measured.
void RecorderEndMonoMethod() { s_ProfilerManager->EndSample(GetHighResolutionTicks()); }
void RecorderAddGPUSample() { s_ProfilerManager->AddGPUSample(); }

bool DeviceHasTimerQueries() { return IsGfxDevice() && gGraphicsCaps.hasTimerQuery; }

// Index just past the subtree of samples[index].
size_t SkipSubtree(const ProfilerSampleRecord* samples, size_t index, size_t end)
{
    // pending counts the records still to be visited. Each visited record takes one away and adds
    // its direct children, which follow it in pre-order. With child counts 2, 0, 0 it goes 1, 2,
    // 1, 0 and the index moves on by three. The bound on end stops the walk if the counts claim
    // more records than there are.
    size_t pending = 1;
    while (pending != 0 && index < end)
    {
        pending += samples[index].childCount;
        --pending;
        ++index;
    }
    return index;
}
}

void SetProfilerFrameServices(const ProfilerFrameServices& services) { s_FrameServices = services; }
const ProfilerFrameServices& GetProfilerFrameServices() { return s_FrameServices; }

// ---- lifecycle ---------------------------------------------------------------

ProfilerManager::ProfilerManager()
    : m_Enabled(false), m_Active(false), m_BinaryLog(false), m_LogFile(nullptr), m_DataFile(nullptr),
      m_WrittenFrames(0), m_CurrentFrameData(nullptr), m_PreviousFrameData(nullptr), m_RecordWords(kMemProfiler),
      m_RegionDepth(0), m_Samples(kMemProfiler), m_UsedSamples(0),
      m_IndexStack(kMemProfiler), m_StartTimeStack(kMemProfiler), m_GPUSamples(kMemProfiler),
      m_ManagedAllocations(kMemProfiler), m_OutOfSamples(false), m_MismatchReported(false),
      m_RequestedFlags(kProfilerPlayerLoopRegion), m_FrameFlags(kProfilerPlayerLoopRegion),
      m_OwnerThread(Thread::GetCurrentThreadID()), m_PendingGCNanoseconds(0), m_GCStartTicks(0),
      m_AccumulatedRegionNanoseconds(0), m_RegionEntryTicks(0), m_TimerQueryPool(kMemProfiler),
      m_MarkerBlocks(kMemProfiler), m_MarkerBlockUsed(0), m_MarkerBlockSize(0), m_MarkerBytesInUse(0)
{
}

// The order matters: the current frame's queries and those held by the two stored frames first go
// back to the pool, and only then is the pool emptied through the device. Named markers point at
// the text of their map keys, which still exist here because the maps are destroyed after this
// body.
ProfilerManager::~ProfilerManager()
{
    CloseLogFiles();
    SetActive(false);
    ReturnFrameTimerQueries();
    DeleteFrameData(m_CurrentFrameData);
    DeleteFrameData(m_PreviousFrameData);
    ReleaseAllTimerQueries();
    for (NamedMarkerMap::iterator it = m_DynamicMarkers.begin(); it != m_DynamicMarkers.end(); ++it)
        VORNA_DELETE(it->second, kMemProfiler);
    for (NamedMarkerMap::iterator it = m_NamedMarkers.begin(); it != m_NamedMarkers.end(); ++it)
        VORNA_DELETE(it->second, kMemProfiler);
    // Method markers were built in place inside these blocks together with their names, so they go
    // with the blocks and are not deleted one by one.
    for (size_t i = 0; i < m_MarkerBlocks.size(); ++i)
        VORNA_FREE(kMemProfiler, m_MarkerBlocks[i]);
}

void InitializeProfiler()
{
    if (s_ProfilerManager != nullptr)
        return;
    // The instance has to be in place before SetProfilerRecorder, since the installed functions
    // reach it through s_ProfilerManager.
    s_ProfilerManager = VORNA_NEW(ProfilerManager, kMemProfiler)();
    ProfilerRecorder recorder;
    recorder.beginSample = &RecorderBeginSample;
    recorder.endSample = &RecorderEndSample;
    recorder.beginMonoMethod = &RecorderBeginMonoMethod;
    recorder.endMonoMethod = &RecorderEndMonoMethod;
    recorder.addGPUSample = &RecorderAddGPUSample;
    SetProfilerRecorder(recorder, s_ProfilerManager->GetOwnerThread());
}

void CleanupProfiler()
{
    if (s_ProfilerManager == nullptr)
        return;
    // The recorder goes first so that no event can reach a manager being destroyed. The pointer is
    // cleared only after the delete: the destructor's SetActive(false) passes the change on only
    // while s_ProfilerManager still names this instance.
    ClearProfilerRecorder();
    VORNA_DELETE(s_ProfilerManager, kMemProfiler);
    s_ProfilerManager = nullptr;
}

ProfilerManager* GetProfilerManagerPtr() { return s_ProfilerManager; }

void ReleaseAllTimerQueries()
{
    if (s_ProfilerManager != nullptr)
        s_ProfilerManager->ReleaseAllTimerQueries();
}

void ProfilerManager::SetActive(bool active)
{
    // m_Active is this manager's own state. Only the installed instance passes it on to the
    // profiler's global switch, so another ProfilerManager object cannot turn recording on or off
    // for the engine.
    m_Active = active;
    if (s_ProfilerManager == this)
        SetProfilerActive(active);
}

void ProfilerManager::SetEnabled(bool enabled)
{
    // Only the enabled bit changes; the player-loop region bit stays set. From the initial 2,
    // enabling gives 3 and disabling gives 2 again.
    m_RequestedFlags = enabled ? (m_RequestedFlags | kProfilerEnabled) : (m_RequestedFlags & ~UInt32(kProfilerEnabled));
}

namespace
{
// A log file is written only as a regular file of this user, never through a link or into a
// special file, and never over a file of the game's data folder; it is created private (0600).
FILE* OpenProfilerLogFile(const EngineString& path)
{
    // This text applies when the data-folder test refuses the path and CreateFileOfUser is not
    // called. Otherwise that call receives the string to report its own reason.
    EngineString refusal = "is a file of the game's data folder";
    const int fd = IsGameFileInDataFolder(path) ? -1 : CreateFileOfUser(path, 0600, &refusal);
    // Once fdopen succeeds the stream owns the descriptor, and fclose in CloseLogFiles releases
    // both. If it fails the descriptor is still ours and is closed below.
    FILE* file = fd != -1 ? fdopen(fd, "wb") : nullptr;
    if (file == nullptr)
    {
        if (fd != -1)
        {
            refusal = "cannot be opened";
            close(fd);
        }
        ErrorString(Format("The profiler log file '%s' %s; no profiler log is written.", path.c_str(), refusal.c_str()));
    }
    return file;
}
}

void ProfilerManager::CloseLogFiles()
{
    if (m_LogFile != nullptr)
        std::fclose(m_LogFile);
    if (m_DataFile != nullptr)
        std::fclose(m_DataFile);
    // Both pointers are reset because this is called repeatedly, by SetLogFile and again by the
    // destructor, and a stream must not be closed twice.
    m_LogFile = nullptr;
    m_DataFile = nullptr;
}

void ProfilerManager::SetLogFile(const EngineString& path)
{
    if (path == m_LogPath)
        return;
    // The path is kept even when opening fails, so GetLogFile can return a path while
    // IsLogFileOpen is false. To try the same path again, set an empty path first.
    m_LogPath = path;
    CloseLogFiles();
    if (path.empty())
        return;
    // Both files or none: a refused one is named once (setting the same path again does nothing).
    m_LogFile = OpenProfilerLogFile(path);
    m_DataFile = m_LogFile != nullptr ? OpenProfilerLogFile(path + ".data") : nullptr;
    if (m_DataFile == nullptr)
        CloseLogFiles();
    m_WrittenFrames = 0;
}

// ---- frames and regions ------------------------------------------------------

void ProfilerManager::StartNewFrame()
{
    // The requested flags are copied once per frame, so a SetEnabled call in mid-frame cannot
    // leave regions or samples half recorded. Recording itself stays inactive until the first
    // EnterRegion.
    m_FrameFlags = m_RequestedFlags;
    m_Enabled = (m_FrameFlags & kProfilerEnabled) != 0;
    SetActive(false);
    if (!m_Enabled)
        return;
    // EndFrame shrinks the array to the used part before handing it over, so each frame restores
    // the full capacity here. If that fails the frame runs as if profiling were off.
    if (!m_Samples.resize_uninitialized(kSampleCapacity))
    {
        m_Enabled = false;
        return;
    }
    // Record 0 is the root: it has no marker, and its time is filled in by EndFrame. It also takes
    // the bottom entry of both stacks, so a stack size of 1 means that no sample is open.
    m_Samples[0].time = 0;
    m_Samples[0].information = nullptr;
    m_Samples[0].childCount = 0;
    m_UsedSamples = 1;
    m_ManagedAllocations.clear();
    m_GPUSamples.clear();
    m_IndexStack.clear();
    m_IndexStack.push_back(0);
    m_StartTimeStack.clear();
    m_AccumulatedRegionNanoseconds = 0;
    m_StartTimeStack.push_back(GetHighResolutionTicks());
    if (IsGfxDevice())
        GetGfxDevice().BeginTimerQueries();
    m_PendingGCNanoseconds = 0;
}

void ProfilerManager::EnterRegion(UInt32 mode)
{
    if ((m_FrameFlags & mode) == 0)
        return;
    // Collection time from outside a region is not shown.
    m_PendingGCNanoseconds = 0;
    if (!m_Enabled)
        return;
    // Regions nest, and only the outermost one starts recording and the clock. Entering twice and
    // leaving twice counts the time once, from the first entry to the last leave.
    if (m_RegionDepth++ != 0)
        return;
    SetActive(!m_IndexStack.empty());
    if (m_Active)
        m_RegionEntryTicks = GetHighResolutionTicks();
}

void ProfilerManager::LeaveRegion(UInt32 mode)
{
    if ((m_FrameFlags & mode) == 0 || !m_Enabled || m_RegionDepth == 0)
        return;
    // The matching half of EnterRegion's counter. An inner leave only lowers the depth, and a
    // leave at depth 0 has already returned above.
    if (--m_RegionDepth != 0)
        return;
    if (m_Active)
    {
        // Adds up over all outermost regions of the frame. Two regions of 4 ms and 6 ms give a
        // root time of 10 ms, and the gap between them is not counted.
        m_AccumulatedRegionNanoseconds += TicksToNanoseconds(GetHighResolutionTicksSince(m_RegionEntryTicks));
        m_RegionEntryTicks = 0;
        // This has to happen while the region is still open: the next EnterRegion sets the pending
        // time to 0, and a collection near the region's end would be lost.
        FlushGarbageCollectionTime();
    }
    SetActive(false);
}

void ProfilerManager::EndFrame()
{
    if (!m_Enabled)
        return;
    // The last GPU sample closes the frame's final section.
    const bool wasActive = m_Active;
    // The regions are normally left by now, and AddGPUSample does nothing while inactive, so
    // recording is switched on just for this call. It must come before EndTimerQueries.
    SetActive(true);
    AddGPUSample();
    SetActive(wasActive);
    if (IsGfxDevice())
        GetGfxDevice().EndTimerQueries();

    // Only the root may remain on the stack. Anything above it is a sample that was never ended,
    // so its time is unknown and the frame is not handed over. The flag keeps the message to one
    // per frame.
    if (m_IndexStack.size() > 1 && !m_MismatchReported)
    {
        DebugStringToFile(kTooManyBeginText, 0, __FILE__, __LINE__, kError);
        m_MismatchReported = true;
    }
    // "Overhead" needs a record of its own: a frame that leaves none is out of samples
    // too (it would overwrite the frame's last sample).
    if (m_Samples[0].childCount != 0 && !m_OutOfSamples && m_UsedSamples + 1 > m_Samples.size() - 1)
    {
        DebugStringToFile(kOutOfSamplesText, 0, __FILE__, __LINE__, kError);
        m_OutOfSamples = true;
    }
    // A frame in which the root got no children is dropped without a message; the two error cases
    // have already logged theirs.
    if (m_Samples[0].childCount != 0 && !m_OutOfSamples && !m_MismatchReported)
    {
        EnterRegion(kProfilerPlayerLoopRegion);
        // Read before LeaveRegion adds the time of this closing step, so the root covers only the
        // frame's completed regions.
        const UInt64 rootMicroseconds = m_AccumulatedRegionNanoseconds / 1000;
        m_Samples[0].time = UInt32(rootMicroseconds);
        // The index the next sample will get. It is compared with the record's marker below, so
        // nothing is changed if no "Overhead" sample was recorded there.
        const UInt32 overheadIndex = UInt32(m_UsedSamples);
        profiler_begin(&gOverheadMarker, nullptr);
        profiler_end();
        // Direct children of the root, "Overhead" included with its own time: adding
        // root minus that sum leaves "Overhead" holding root minus the other children.
        SInt64 childNanoseconds = 0;
        // Starts at the root's first child and jumps over each child's whole subtree, so nested
        // samples are not added on top of the parents that already contain them.
        for (size_t i = 1; i < m_UsedSamples; i = SkipSubtree(m_Samples.data(), i, m_UsedSamples))
            childNanoseconds += SInt64(m_Samples[i].time) * 1000;
        if (overheadIndex < m_UsedSamples && m_Samples[overheadIndex].information == &gOverheadMarker)
        {
            // Example: the root has 10000 us, two children have 6000 and 3000, and "Overhead"
            // itself measured 1. The children sum to 9001, so the result is 1 + (10000 - 9001) =
            // 1000, which is the root minus the other two.
            const SInt64 total = SInt64(m_Samples[overheadIndex].time) + (SInt64(rootMicroseconds) * 1000 - childNanoseconds) / 1000;
            // Rounding of the children's times can exceed the root's; the overhead never goes below 0.
            m_Samples[overheadIndex].time = total < 0 ? 0u : UInt32(total);
        }
        LeaveRegion(kProfilerPlayerLoopRegion);
        // The receiver takes the array's size as the number of samples, so the unused records must
        // be cut off first.
        if (m_Samples.size() > m_UsedSamples)
            m_Samples.resize_uninitialized(m_UsedSamples);
        if (s_FrameServices.frameFinished != nullptr)
        {
            // The frame refers to the manager's own arrays and is valid only during the call.
            // ResetFrame below returns to the pool the queries the handler left in gpuSamples, so
            // a handler that keeps queries must empty that array, as HandOverFrame does.
            ProfilerFrame frame = { m_Samples, m_ManagedAllocations, m_GPUSamples };
            s_FrameServices.frameFinished(frame);
        }
    }
    ResetFrame();
}

void ProfilerManager::ResetFrame()
{
    ReturnFrameTimerQueries();
    m_UsedSamples = 0;
    m_IndexStack.clear();
    m_StartTimeStack.clear();
    m_GPUSamples.clear();
    m_ManagedAllocations.clear();
    // Without this, region calls between EndFrame and the next StartNewFrame would record into a
    // frame whose stacks are already empty.
    m_Enabled = false;
    SetActive(false);
    m_RegionDepth = 0;
    m_OutOfSamples = false;
    m_MismatchReported = false;
}

// ---- samples -----------------------------------------------------------------

void ProfilerManager::BeginSample(ProfilerInformation* information, const Object*)
{
    if (m_IndexStack.empty())
        return;
    // Flushed before the new sample is attached, so the collection appears as an earlier sibling
    // under the same parent and not inside the sample that is just starting.
    if (m_PendingGCNanoseconds != 0)
        FlushGarbageCollectionTime();
    // The records hold no parent links. Pre-order together with these child counts is the whole
    // tree, so every opened sample must be counted in its parent exactly once.
    ++m_Samples[m_IndexStack.back()].childCount;
    size_t n = m_UsedSamples;
    // With 524288 records, indices up to 524286 are used normally, and 524287 is the spare one
    // that all overflowing samples share. The index is still pushed, so begin and end stay paired
    // until the frame is dropped.
    if (n + 1 > m_Samples.size() - 1)
    {
        // Further samples overwrite the last record; the frame is dropped at its end.
        n = m_Samples.size() - 1;
        m_UsedSamples = m_Samples.size() - 1;
        if (!m_OutOfSamples)
            DebugStringToFile(kOutOfSamplesText, 0, __FILE__, __LINE__, kError);
        m_OutOfSamples = true;
    }
    else
        m_UsedSamples = n + 1;
    m_IndexStack.push_back(UInt32(n));
    m_Samples[n].time = 0;
    m_Samples[n].information = information;
    m_Samples[n].childCount = 0;
    // Taken last, so the bookkeeping above, including a flushed collection, is not charged to the
    // new sample.
    m_StartTimeStack.push_back(GetHighResolutionTicks());
}

void ProfilerManager::EndSample(UInt64 endTicks)
{
    // The bottom entry is the root and is never popped here. An end without a begin is reported
    // once per frame and makes EndFrame drop the frame.
    if (m_IndexStack.size() > 1)
    {
        ProfilerSampleRecord& sample = m_Samples[m_IndexStack.back()];
        // Whole microseconds, rounded down: 2500900 ns is stored as 2500. The time is stored
        // before the flush below, which pushes and pops entries on the same stacks.
        sample.time = UInt32(TicksToNanoseconds(endTicks - m_StartTimeStack.back()) / 1000);
        // The sample is still open here, so a collection that ran inside it becomes its last
        // child.
        if (m_PendingGCNanoseconds != 0)
            FlushGarbageCollectionTime();
        m_IndexStack.pop_back();
        m_StartTimeStack.pop_back();
        return;
    }
    if (!m_MismatchReported)
        DebugStringToFile(kNonMatchingEndText, 0, __FILE__, __LINE__, kError);
    m_MismatchReported = true;
}

void ProfilerManager::BeginSampleDynamic(const char* name, const Object* context)
{
    if (!m_Active || name == nullptr)
        return;
    // These markers have their own map, apart from FindOrCreateMarker's, because they belong to
    // the scripts group. The same name used through both functions gives two markers.
    NamedMarkerMap::iterator it = m_DynamicMarkers.find(MarkerName(name));
    if (it == m_DynamicMarkers.end())
    {
        it = m_DynamicMarkers.insert(std::make_pair(MarkerName(name), static_cast<ProfilerInformation*>(nullptr))).first;
        // The marker names the map key's own copy, which stays where it is.
        it->second = VORNA_NEW(ProfilerInformation, kMemProfiler)(it->first.c_str(), kProfilerScripts, kProfilerInformationStatic);
    }
    BeginSample(it->second, context);
}

ProfilerInformation* ProfilerManager::FindOrCreateMarker(const char* name)
{
    // The first lookup compares the pointer and not the text, so the text at an address must not
    // change between calls. Equal names at different addresses miss here once each and then meet
    // in the lookup by name.
    MarkerByAddressMap::iterator cached = m_MarkersByAddress.find(name);
    if (cached != m_MarkersByAddress.end())
        return cached->second;
    ProfilerInformation* marker = ProfilerInformation::FindStatic(name);
    if (marker == nullptr)
    {
        NamedMarkerMap::iterator it = m_NamedMarkers.find(MarkerName(name));
        if (it == m_NamedMarkers.end())
        {
            it = m_NamedMarkers.insert(std::make_pair(MarkerName(name), static_cast<ProfilerInformation*>(nullptr))).first;
            it->second = VORNA_NEW(ProfilerInformation, kMemProfiler)(it->first.c_str(), kProfilerOther, kProfilerInformationStatic);
        }
        marker = it->second;
    }
    m_MarkersByAddress[name] = marker;
    return marker;
}

// ---- garbage collection and managed allocations ------------------------------

void ProfilerManager::GarbageCollectionStarted()
{
    m_GCStartTicks = GetHighResolutionTicks();
}

void ProfilerManager::GarbageCollectionFinished()
{
    // Collections add up until the next begin, end or region leave turns them into samples. Two of
    // 300 us and 200 us between two such points show as one "GC.Collect" of 500 us.
    if (!Thread::EqualsCurrentThreadID(m_OwnerThread))
        return;
    m_PendingGCNanoseconds += TicksToNanoseconds(GetHighResolutionTicksSince(m_GCStartTicks));
}

void ProfilerManager::FlushGarbageCollectionTime()
{
    const UInt64 pending = m_PendingGCNanoseconds;
    // Cleared before BeginSample and EndSample are called, because both flush pending time
    // themselves and would otherwise recurse without end.
    m_PendingGCNanoseconds = 0;
    if (pending == 0 || m_IndexStack.empty())
        return;
    BeginSample(&gGCCollectMarker, nullptr);
    // The index is kept because EndSample pops it. EndSample stores the almost zero time between
    // the two calls, and the collected time then replaces it.
    const UInt32 index = m_IndexStack.back();
    EndSample(GetHighResolutionTicks());
    m_Samples[index].time = UInt32(pending / 1000);
}

void ProfilerManager::AddManagedAllocation(UInt32 size)
{
    if (!m_Active || !Thread::EqualsCurrentThreadID(m_OwnerThread))
        return;
    // Charged to the innermost open sample, or to the root (index 0) when none is open.
    ProfilerManagedAllocation allocation = { CurrentSampleIndex(), size };
    m_ManagedAllocations.push_back(allocation);
}

// ---- markers for managed methods ----------------------------------------------

void* ProfilerManager::AllocateMarkerMemory(size_t size)
{
    // Every record starts a piece, so pieces keep the record's (pointer) alignment.
    const size_t align = alignof(ProfilerInformation);
    // Rounds up to a multiple of the alignment: with 8, a size of 61 becomes 64. The next piece
    // then starts aligned as well.
    size = (size + align - 1) & ~(align - 1);
    // Pieces are cut only from the newest block. What is left of an older one stays unused and is
    // not counted in m_MarkerBytesInUse. A request larger than the standard size gets a block of
    // exactly its own size.
    if (m_MarkerBlocks.empty() || m_MarkerBlockUsed + size > m_MarkerBlockSize)
    {
        const size_t blockSize = size > size_t(kMarkerBlockSize) ? size : size_t(kMarkerBlockSize);
        char* block = static_cast<char*>(VORNA_MALLOC_ALIGNED(kMemProfiler, blockSize, alignof(ProfilerInformation)));
        if (block == nullptr)
            return nullptr;
        m_MarkerBlocks.push_back(block);
        m_MarkerBlockUsed = 0;
        m_MarkerBlockSize = blockSize;
    }
    void* p = m_MarkerBlocks.back() + m_MarkerBlockUsed;
    m_MarkerBlockUsed += size;
    m_MarkerBytesInUse += size;
    return p;
}

ProfilerInformation* ProfilerManager::CreateMethodMarker(const char* name)
{
    size_t length = std::strlen(name);
    if (length > 255)
        length = 255;
    // The record first (its alignment is the block's), then the name.
    const size_t recordSize = (sizeof(ProfilerInformation) + alignof(ProfilerInformation) - 1) & ~(alignof(ProfilerInformation) - 1);
    // Record and name share one piece, so the marker's name pointer, which it does not own, stays
    // valid for as long as the marker does.
    char* memory = static_cast<char*>(AllocateMarkerMemory(recordSize + length + 1));
    if (memory == nullptr)
        return nullptr;
    char* copy = memory + recordSize;
    std::memcpy(copy, name, length);
    copy[length] = 0;
    return new (memory) ProfilerInformation(copy, kProfilerScripts, kProfilerInformationMonoMethod);
}

ProfilerInformation* ProfilerManager::GetMonoMethodMarker(MonoMethod* method, MonoClass* ownerClass)
{
    // The method alone is the key. For a coroutine step the owner class passed at the first call
    // therefore decides the name that later calls see.
    MethodMarkerMap::iterator it = m_MethodMarkers.find(method);
    if (it != m_MethodMarkers.end())
        return it->second;
    // Nothing is stored in this case, so the lookup is tried again at the next call, when the
    // runtime's functions may have been loaded.
    if (mono_method_get_class == nullptr || mono_class_get_name == nullptr || mono_method_get_name == nullptr)
        return nullptr;
    MonoClass* methodClass = mono_method_get_class(method);
    const char* className = mono_class_get_name(methodClass);
    const char* methodName = mono_method_get_name(method);
    // The scripting host passes the behaviour's class with every call; only a method of
    // another class (the generated iterator of a coroutine), not the behaviour's own or
    // an inherited one, is a coroutine step.
    const bool coroutineStep = ownerClass != nullptr && ownerClass != methodClass &&
                               !(mono_class_is_subclass_of != nullptr && mono_class_is_subclass_of(ownerClass, methodClass, 0));
    char name[640];  // cut to 255 characters by CreateMethodMarker
    if (!coroutineStep)
        std::snprintf(name, sizeof(name), "%s.%s()", className, methodName);
    else
    {
        // A coroutine step: its method belongs to the generated iterator class
        // "<Method>c__IteratorN", which names the coroutine's own method.
        char coroutine[257];
        const char* close = className[0] == '<' ? std::strchr(className, '>') : nullptr;
        if (close != nullptr)
        {
            // Takes the text between the brackets: in "<Spawn>c__Iterator0" the '>' is at position
            // 6, so 5 characters are copied. With owner class Enemy and method MoveNext the name
            // becomes "Enemy.Spawn() [Coroutine: MoveNext]".
            size_t length = size_t(close - className - 1);
            if (length > 256)
                length = 256;
            std::memcpy(coroutine, className + 1, length);
            coroutine[length] = 0;
        }
        else
            std::snprintf(coroutine, sizeof(coroutine), "%s", className);
        std::snprintf(name, sizeof(name), "%s.%s() [Coroutine: %s]", mono_class_get_name(ownerClass), coroutine, methodName);
    }
    ProfilerInformation* marker = CreateMethodMarker(name);
    if (marker != nullptr)
        m_MethodMarkers[method] = marker;
    return marker;
}

void ProfilerManager::BeginMonoMethod(MonoMethod* method, MonoClass* ownerClass, MonoObject*)
{
    if (!m_Active)
        return;
    ProfilerInformation* marker = GetMonoMethodMarker(method, ownerClass);
    // Every begin has its end: a method without a marker still opens a sample.
    BeginSample(marker != nullptr ? marker : &gOverheadMarker, nullptr);
}

// Methods seen again afterwards get new markers beside the old ones, so the marker memory grows
// with each reload and is freed only by the destructor.
void ProfilerManager::ClearMonoMethodMarkers() { m_MethodMarkers.clear(); }

// ---- GPU samples and the timer-query pool ---------------------------------------

GfxTimerQuery* ProfilerManager::AllocateTimerQuery()
{
    // Reuses the query returned last and asks the device only when the pool is empty. The caller
    // owns the result until it calls ReleaseTimerQuery.
    if (!m_TimerQueryPool.empty())
    {
        GfxTimerQuery* query = m_TimerQueryPool.back();
        m_TimerQueryPool.pop_back();
        return query;
    }
    return IsGfxDevice() ? GetGfxDevice().CreateTimerQuery() : nullptr;
}

void ProfilerManager::ReleaseTimerQuery(GfxTimerQuery* query)
{
    // The pool does not look for duplicates. A query returned twice would later be handed to two
    // samples, so whoever returns one must also drop its own pointer to it.
    if (query != nullptr)
        m_TimerQueryPool.push_back(query);
}

void ProfilerManager::AddGPUSample()
{
    if (!m_Active || !DeviceHasTimerQueries() || gGraphicsCaps.timerQueryDisjoint)
        return;
    GfxTimerQuery* query = AllocateTimerQuery();
    if (query == nullptr)
        return;
    query->Measure();
    // The time starts as -1, not measured, and the sample holds the query until ResolveGPUSamples
    // or a return to the pool takes it.
    ProfilerGPUSample sample = { CurrentSampleIndex(), query, -1, SInt32(GetProfilerGPUTimeCategory()) };
    m_GPUSamples.push_back(sample);
}

bool ProfilerManager::ResolveGPUSamples(dynamic_array<ProfilerGPUSample>& samples, bool wait)
{
    if (!DeviceHasTimerQueries())
        return false;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        ProfilerGPUSample& sample = samples[i];
        if (sample.timerQuery == nullptr)
            continue;
        const UInt64 elapsed = sample.timerQuery->GetElapsed(wait ? GfxTimerQuery::kWaitAll : GfxTimerQuery::kWaitRenderThread);
        const bool ready = elapsed != GfxTimerQuery::kInvalidTime;
        sample.elapsedTime = ready ? SInt32(elapsed / 1000) : -1;
        // Without waiting, an unfinished query stays with its sample for a later call. With
        // waiting, every query is given back, even one that yields no valid time, whose sample
        // keeps -1.
        if (wait || ready)
        {
            ReleaseTimerQuery(sample.timerQuery);
            sample.timerQuery = nullptr;
        }
    }
    return true;
}

UInt32 ProfilerManager::GetGPUTime(dynamic_array<ProfilerGPUSample>& samples)
{
    if (!ResolveGPUSamples(samples, true))
        return 0;
    // The first query measures from the previous frame's last one.
    if (!samples.empty())
        samples[0].elapsedTime = 0;
    // Unmeasured samples (-1) are left out instead of being subtracted. Times of 900, 400, -1 and
    // 250 give 0 + 400 + 250 = 650.
    UInt32 total = 0;
    for (size_t i = 0; i < samples.size(); ++i)
        if (samples[i].elapsedTime > 0)
            total += UInt32(samples[i].elapsedTime);
    return total;
}

void ProfilerManager::ReturnFrameTimerQueries()
{
    for (size_t i = 0; i < m_GPUSamples.size(); ++i)
        ReleaseTimerQuery(m_GPUSamples[i].timerQuery);
    m_GPUSamples.clear();
}

void ProfilerManager::ReleaseAllTimerQueries()
{
    // Without a device there is nothing to delete the queries through, so only the pool's own
    // memory is freed. Queries still held by samples or stored frames are not touched.
    if (IsGfxDevice())
        for (size_t i = 0; i < m_TimerQueryPool.size(); ++i)
            GetGfxDevice().DeleteTimerQuery(m_TimerQueryPool[i]);
    m_TimerQueryPool.clear_dealloc();
}

// ---- the frame-data hand-over and the logs ----------------------------------------

void HandOverProfilerFrame(ProfilerFrame& frame)
{
    if (ProfilerManager* manager = GetProfilerManagerPtr())
        manager->HandOverFrame(frame);
}

void ProfilerManager::DeleteFrameData(ProfilerFrameData*& frame)
{
    if (frame == nullptr)
        return;
    // Samples already resolved hold null, which ReleaseTimerQuery ignores.
    for (size_t i = 0; i < frame->gpuSamples.size(); ++i)
        ReleaseTimerQuery(frame->gpuSamples[i].timerQuery);
    VORNA_DELETE(frame, kMemProfiler);
    frame = nullptr;
}

void ProfilerManager::HandOverFrame(ProfilerFrame& frame)
{
    // The frame before has had one frame to finish its GPU work; the one before that
    // is waited for, logged and sent.
    if (m_CurrentFrameData != nullptr)
        ResolveGPUSamples(m_CurrentFrameData->gpuSamples, false);
    if (m_PreviousFrameData != nullptr)
    {
        // Has to be done before the object is reused below: the waiting resolve fills in the times
        // that are logged and sent, and returns the frame's remaining queries to the pool.
        m_PreviousFrameData->gpuTime = SInt32(GetGPUTime(m_PreviousFrameData->gpuSamples));
        WriteFrameToLogs(*m_PreviousFrameData);
        if (ProfilerConnection* connection = ProfilerConnection::Get())
            connection->SendFrame(*m_PreviousFrameData);
    }

    // Two frame objects rotate. The first two hand-overs each create one; at the third, frame 1 is
    // written and its object receives frame 3, while frame 2 becomes the previous frame.
    ProfilerFrameData* reused = m_PreviousFrameData;
    m_PreviousFrameData = m_CurrentFrameData;
    if (reused == nullptr)
        reused = VORNA_NEW(ProfilerFrameData, kMemProfiler)();
    m_CurrentFrameData = reused;

    ProfilerFrameData& data = *m_CurrentFrameData;
    data.samples.assign(frame.samples.begin(), frame.samples.end());
    data.managedAllocations.assign(frame.managedAllocations.begin(), frame.managedAllocations.end());
    // The queries go with the frame data; the recorder must not pool them again.
    data.gpuSamples.assign(frame.gpuSamples.begin(), frame.gpuSamples.end());
    frame.gpuSamples.clear();
    data.gpuTime = 0;
    CollectProfilerFrameStats(data.stats, UInt32(m_MarkerBytesInUse));
}

void ProfilerManager::WriteFrameToLogs(const ProfilerFrameData& frame)
{
    if (m_LogPath.empty())
        return;
    // Counts from 1 after each change of path and goes on while a path is set, even if its files
    // were refused.
    ++m_WrittenFrames;
    const UInt32 rootTime = frame.samples.empty() ? 0 : frame.samples[0].time;
    char line[kFrameLogLineBytes];
    const size_t length = FormatFrameLogLine(m_WrittenFrames, rootTime, line);
    if (m_LogFile != nullptr)
    {
        std::fwrite(line, 1, length, m_LogFile);
        // Flushed after every frame, so the frames written so far reach the file even if the
        // process ends abruptly.
        std::fflush(m_LogFile);
    }
    if (!m_BinaryLog || m_DataFile == nullptr)
        return;
    // The record's words are little-endian in the file, as on this (x86) host.
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the data log is written in host order");
    m_RecordWords.clear();
    WriteFrameRecord(frame, m_RecordWords);
    // Each record is preceded by its size in bytes, not counting the size field itself: 3 words
    // are written as the value 12 followed by 12 bytes. A reader can use it to step from record to
    // record.
    const UInt32 byteCount = UInt32(m_RecordWords.size() * sizeof(UInt32));
    std::fwrite(&byteCount, sizeof(byteCount), 1, m_DataFile);
    std::fwrite(m_RecordWords.data(), sizeof(UInt32), m_RecordWords.size(), m_DataFile);
    std::fflush(m_DataFile);
}

#pragma once
// GfxDeviceWorker: creates the real device and replays the client's command stream
// against it, on the thread "VornaGfxDeviceWorker" when threaded (or on the calling
// thread for recorded-list playback of a same-thread client).
//
// Signals to the main thread: the done semaphore after every command that the client
// waits for, the present and timer-query semaphores, and two counters that the main
// thread polls (completed CPU fences, last presented frame; stored with release, read
// with acquire).
#include <atomic>
#include <deque>
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/GfxDevice/SkinningJobData.h"
#include "Runtime/GfxDevice/GfxFrameStatistics.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/BaseTypes.h"

class CommandStreamBuffer;
class GfxDevice;
class GfxThreadableDevice;
class Semaphore;
class Thread;
class VBO;
struct TimerQueryRecord;
class RecordedCommandList;

class GfxDeviceWorker
{
public:
    enum { kPresentSemaphore = 0, kTimerQuerySemaphore = 1, kSemaphoreCount = 2 };

    // mainStream is the client's main ring (not owned); maxPlaybackDepth levels of nested lists.
    GfxDeviceWorker(int maxPlaybackDepth, CommandStreamBuffer* mainStream);
    // Joins the thread (the client has sent the quit command), then destroys the real device.
    ~GfxDeviceWorker();

    // Creates and registers the real device (SetRealGfxDevice); when threaded also starts the worker
    // thread, which takes the device over. Null when the backend could not be created (no thread).
    GfxDevice* CreateRealDevice(int kind, bool threaded, bool useRef);
    GfxThreadableDevice* GetRealDevice() const { return m_RealDevice; }
    bool IsThreaded() const { return m_Thread != nullptr; }

    // Reads and executes one command of the stream.
    void RunCommand(CommandStreamBuffer& stream);
    // The thread's loop: commands until quit, then what is already published.
    void Run();

    // Same-thread playback: runs the list's commands (its patch values already written) on the
    // calling thread until it has ended.
    void PlayRecordedListNow(RecordedCommandList& list);
    int GetPlaybackDepth() const { return m_PlaybackDepth; }

    // Main thread: blocks until the worker has executed the next command the client waits for.
    void WaitForDone();
    void WaitOnSemaphore(int index);
    void SignalSemaphore(int index);
    // Returns once the worker has executed fence's InsertCPUFence command (polls every 1 ms).
    void WaitForFence(UInt32 fence) const;
    UInt32 GetCompletedFences() const { return m_CompletedFences.load(std::memory_order_acquire); }
    bool IsPresented(int presentNumber) const { return GetLastPresented() == presentNumber; }
    int GetLastPresented() const { return m_LastPresented.load(std::memory_order_acquire); }
    // The real device's statistics as of the last SynchronizeStats command.
    void CopySharedStats(GfxFrameStatistics& destination);
    // The identifier of the last command executed (0 before the first).
    int GetLastCommand() const { return m_LastCommand; }

    // Reads a call command's patch values and writes them into the list's commands (also how a
    // same-thread client refreshes a list before playing it).
    void ReadPatchValues(CommandStreamBuffer& stream, RecordedCommandList& list);

    GfxDeviceWorker(const GfxDeviceWorker&) = delete;
    GfxDeviceWorker& operator=(const GfxDeviceWorker&) = delete;

private:
    static void* ThreadEntry(void* worker);
    bool IsPlayingRecordedList() const { return m_PlaybackDepth > 0; }
    const UInt8* ReadDataBlock(CommandStreamBuffer& stream, size_t size);
    // Reads size streamed bytes into scratch; null for 0.
    const UInt8* ReadStreamedIntoScratch(CommandStreamBuffer& stream, size_t size);
    [[noreturn]] void ReportUnhandledCommand(int command, int lastCommand);
    // The count of a compute list; a count above kGfxMaxComputeListCount is a broken invariant.
    UInt32 ReadComputeCount(CommandStreamBuffer& stream, int command);
    // Makes the list the stream commands are read from (one playback level deeper).
    void PushPlayback(RecordedCommandList& list);
    void PopPlayback();
    void BeginSkinning(int count);
    // Maps stream 0 of the target and submits the job; an unmappable target leaves the job unrun.
    void SkinMesh(const SkinningJobData& job, VBO* target);
    void EndSkinning();
    // Takes the oldest pending query when its result is ready (asked with queryFlags); false otherwise.
    bool CollectOldestTimerQuery(UInt32 queryFlags);

    int m_PlaybackDepth;
    int m_MaxPlaybackDepth;
    Thread* m_Thread;
    CommandStreamBuffer* m_CurrentStream;
    CommandStreamBuffer* m_MainStream;
    std::vector<CommandStreamBuffer*, stl_allocator<CommandStreamBuffer*, kMemGfxThreadId> > m_PlaybackStreams;
    std::vector<RecordedCommandList*, stl_allocator<RecordedCommandList*, kMemGfxThreadId> > m_PlaybackLists;
    UInt8* m_Scratch;
    size_t m_ScratchSize;
    std::vector<SkinningJobData, stl_allocator<SkinningJobData, kMemDynamicArrayId> > m_SkinJobs;
    std::vector<VBO*, stl_allocator<VBO*, kMemDynamicArrayId> > m_SkinTargets;
    int m_SkinJobGroup;
    std::deque<TimerQueryRecord*, stl_allocator<TimerQueryRecord*, kMemGfxThreadId> > m_PendingTimerQueries;
    Semaphore* m_Semaphores[kSemaphoreCount];
    Semaphore* m_DoneSemaphore;
    std::atomic<UInt32> m_CompletedFences;
    std::atomic<int> m_LastPresented;
    Mutex m_StatsLock;
    GfxFrameStatistics m_SharedStats;
    GfxThreadableDevice* m_RealDevice;
    bool m_Quit;
    int m_LastCommand;
    // Reader wait time of the stream when the last BeginFrameStats ran.
    double m_ReadWaitAtFrameStart;
};

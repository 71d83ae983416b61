#pragma once
// PreloadManager: the background loader. Its loading thread "VornaPreload" performs
// the queued operations one at a time, the highest priority first and the earliest
// queued among equals. The main thread integrates what the thread read within a
// per-frame budget chosen by the thread's priority, runs an operation's main-thread
// step when the operation asks for one (the thread waits for it), and resumes
// whoever waits on finished operations.
//
// Threads: AddToQueue may be called from any thread; everything else is for the main
// thread. The queue lock guards the queue, the finished list and the current
// operation and is never held while an operation runs; the integration lock is held
// by the loading thread over one whole operation, its main-thread step included.
#include <atomic>
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Threads/ConditionVariable.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"

class AsyncOperation;
struct LoadProgress;

// How the loading thread joins the scripting runtime while it runs (objects it reads
// may create managed instances). Installed by the player once the runtime can be
// loaded; a null entry skips its step.
struct PreloadThreadServices
{
    // Main thread, just before the loading thread starts: the runtime's current domain, or null.
    void* (*getCurrentDomain)() = nullptr;
    // Loading thread, first thing, with a non-null domain: attaches the thread; returns
    // what detachThread takes, null when nothing was attached.
    void* (*attachThread)(void* domain) = nullptr;
    // Loading thread, last thing, with what attachThread returned (never null).
    void (*detachThread)(void* attachment) = nullptr;
};
// Set while no loading thread runs; a default-constructed table removes the hooks.
void SetPreloadThreadServices(const PreloadThreadServices& services);
const PreloadThreadServices& GetPreloadThreadServices();

// What the procedural-texture system does around background loads (installed by it); a null
// entry skips its step.
struct PreloadSubstanceServices
{
    // Loading thread, before each operation performs: a new load batch begins.
    void (*beginLoadBatch)() = nullptr;
    // Loading thread, after an operation read its objects: waits until the batch's materials
    // are linked and generated, moving the progress record as they link.
    void (*waitForLoadBatch)(LoadProgress* progress) = nullptr;
    // Main thread: whether the current batch is done (null: done), and the system's update.
    bool (*isLoadBatchDone)() = nullptr;
    void (*update)(bool flush) = nullptr;
};
void SetPreloadSubstanceServices(const PreloadSubstanceServices& services);
const PreloadSubstanceServices& GetPreloadSubstanceServices();

class PreloadManager
{
public:
    // The loading thread is not started until a step finds something queued.
    PreloadManager();
    // Stop, then frees the lists, the locks, the semaphore and the thread object.
    virtual ~PreloadManager();
    PreloadManager(const PreloadManager&) = delete;
    PreloadManager& operator=(const PreloadManager&) = delete;

    // Takes one reference of the operation and appends it to the queue. Any thread.
    void AddToQueue(AsyncOperation* operation);

    // The per-frame entry: when the queued or current operations include one that must
    // complete in the next frame, WaitForAllAsyncOperationsToComplete, else one step.
    void UpdatePreloading();
    // Starts the thread when work is queued (not while stopping), integrates within the
    // priority's budget, runs the waiting operation's main-thread step when its scene
    // activation is allowed (always while stopping), then ProcessFinishedOperations.
    void UpdatePreloadingSingleStep(bool stopping);
    // Steps until nothing is queued or running. Returns early while the operation that
    // waits for its main-thread step keeps its scene activation switched off (the
    // thread cannot go on before it is allowed, so waiting would never end).
    void WaitForAllAsyncOperationsToComplete();
    // Takes the integration lock, so that no operation is performed until
    // UnlockPreloading; keeps integrating while it waits for it. Inside an operation's
    // main-thread step the loading thread holds the lock and waits for the step, so
    // nothing is performed anyway: the lock is then only counted, not waited for.
    void LockPreloading();
    void UnlockPreloading();
    // True while another thread performs an operation (it holds the integration lock),
    // or an operation is current or queued.
    bool IsLoading();

    // Lets the current operation finish (its main-thread step runs even with scene
    // activation off), ends the thread, resumes the waiters of finished operations and
    // releases the queued ones without resuming their waiters. The next step that finds
    // work starts the thread again.
    void Stop();
    // Resumes the waiter of every operation the thread finished and releases the queue's reference.
    void ProcessFinishedOperations();

    // The loading thread's engine priority (0 low, 1 below normal, 2 normal, 4 high);
    // every start of the thread resets it to below normal. Any thread.
    ThreadPriority GetThreadPriority() const { return m_Thread.GetPriority(); }
    void SetThreadPriority(ThreadPriority priority) { m_Thread.SetPriority(priority); }
    // The main thread's integration time per frame for a thread priority, in seconds:
    // 0.002 for low, 0.010 for normal, 0.050 for high, 0.004 for any other value.
    static float GetIntegrationBudget(int threadPriority);

protected:
    // The persistent manager's time-sliced integration of what the loading thread read,
    // and whether it could take queued objects now (nothing happens without a persistent manager).
    virtual void IntegrateThreadedObjects(float seconds);
    virtual bool HasThreadedObjectsToIntegrate();

    // Seams called under the queue lock: a thread is about to wait; its wait ended, woken by
    // the event it waits for (woken) or because its longest wait passed. The loading thread
    // waits for work or the stop, the main thread (waiting for all operations, or stopping)
    // for the loading thread's next step or objects it makes available to integrate.
    enum WaitingThread { kLoadingThreadWait, kMainThreadWait };
    virtual void WaitBegins(WaitingThread thread) { (void)thread; }
    virtual void WaitEnded(WaitingThread thread, bool woken) { (void)thread, (void)woken; }

private:
    typedef std::vector<AsyncOperation*, stl_allocator<AsyncOperation*, kMemManagerId> > OperationList;

    static void* LoadingThreadEntry(void* manager);
    void Run();
    // Removes and returns the queue's highest-priority operation (the earliest among
    // equals), null when the queue is empty. Caller holds the queue lock.
    AsyncOperation* TakeNextOperation();
    // Empties the list (under the queue lock) and releases its references, resuming
    // the operations' waiters or dropping them.
    void ReleaseOperations(OperationList& list, bool resumeWaiters);
    // Main thread: waits at most seconds for the loading thread's next step (returns at once
    // when one was signalled since the last wait).
    void WaitForLoadingThreadStep(double seconds);
    // Loading thread (or the persistent manager's listener on it): wakes the waiting main thread.
    void SignalLoadingThreadStep();
    static void SignalLoadingThreadStep(void* manager);

    Thread m_Thread;
    Semaphore m_MainThreadStepDone;
    Mutex m_QueueMutex;
    Mutex m_IntegrationMutex;
    OperationList m_Queue;
    OperationList m_FinishedOperations;
    AsyncOperation* m_CurrentOperation = nullptr;
    // Set under the queue lock by whoever notifies, cleared by the waiter that consumed them.
    ConditionVariable m_WorkQueued;
    bool m_WorkSignalled = false;
    ConditionVariable m_LoadingThreadStepped;
    bool m_StepSignalled = false;
    // Performed and waiting for its main-thread step; read by the main thread without a lock.
    std::atomic<AsyncOperation*> m_WaitingOperation{nullptr};
    // Saved by the main thread before the start, taken by the loading thread when it starts.
    void* m_ScriptingDomain = nullptr;
    // Main thread: true while the waiting operation's main-thread step runs, and the
    // LockPreloading calls made inside it that are still to be undone.
    bool m_InMainThreadStep = false;
    int m_LocksInMainThreadStep = 0;
};

// The process's manager, created on first use (its thread not started).
PreloadManager& GetPreloadManager();
// PreloadManager::Stop when the manager exists.
void StopPreloadManager();
// Stops and deletes the manager when it exists; the next GetPreloadManager makes a new one.
void ReleasePreloadManager();

// Installs GetPreloadManager as the lower libraries' background queue
// (PreloadQueueServices) and its UpdatePreloading and WaitForAllAsyncOperationsToComplete
// as the player loop's loading steps (the loop's other loading entries are kept).
void InstallPreloadManagerServices();

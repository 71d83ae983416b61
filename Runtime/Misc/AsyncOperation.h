#pragma once
// AsyncOperation: the reference-counted base of every background operation
// queued on the preload manager (the loading thread runs Perform, the main
// thread IntegrateMainThread). It carries the completion callback that resumes
// whatever waits on the operation, a priority, a progress and a done flag.
//
// The preload manager belongs to the player shell, above this library; code
// here queues operations through PreloadQueueServices, which the shell installs.
#include <atomic>
#include "Runtime/Utilities/EngineString.h"

class Object;

class AsyncOperation
{
public:
    typedef void CompletionCallback(Object* target, void* userData);
    typedef void CleanupCallback(void* userData);

    AsyncOperation() = default;
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    // A new operation holds one reference; Release deletes it at zero.
    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    virtual bool IsDone() { return m_Done.load(std::memory_order_acquire); }
    virtual float GetProgress() { return m_Progress.load(std::memory_order_relaxed); }
    // Set by scripts on the main thread while the loading thread compares priorities.
    virtual int GetPriority() { return m_Priority.load(std::memory_order_relaxed); }
    virtual void SetPriority(int priority) { m_Priority.store(priority, std::memory_order_relaxed); }
    virtual bool GetAllowSceneActivation() { return true; }
    virtual void SetAllowSceneActivation(bool) {}

    // The background loader's steps.
    virtual void Perform() {}               // loading thread
    virtual void IntegrateMainThread() {}   // main thread, after Perform
    virtual bool HasIntegrateMainThread() { return true; }
    virtual bool MustCompleteNextFrame() { return false; }
    virtual EngineString GetDebugName() { return EngineString(); }

    // target may be null (instance ID 0). The clean-up callback always runs once,
    // whether or not the completion callback does.
    void SetCompletionCallback(Object* target, CompletionCallback* callback, void* userData,
                               CleanupCallback* cleanup);
    // Once: calls the callback when its target still exists, then the clean-up.
    void InvokeCompletionCallback();
    // Whether a completion callback (a waiting coroutine's) is pending.
    bool HasCoroutineCallback() const { return m_CompletionCallback != nullptr; }
    // Drops a pending callback without calling it (its clean-up still runs).
    void ClearCompletionCallback();

protected:
    virtual ~AsyncOperation();
    // Progress, then a full fence, then done: whoever sees done sees the progress.
    void SetDone();
    void SetProgress(float progress) { m_Progress.store(progress, std::memory_order_relaxed); }
    // The progress itself, for the persistent manager's progress record (written by the
    // loading thread while it reads objects, read by scripts at the same time).
    std::atomic<float>* GetProgressRecordTarget() { return &m_Progress; }

private:
    std::atomic<int> m_RefCount{1};
    CompletionCallback* m_CompletionCallback = nullptr;
    CleanupCallback* m_CleanupCallback = nullptr;
    void* m_UserData = nullptr;
    int m_CompletionTarget = 0;
    std::atomic<int> m_Priority{0};
    std::atomic<bool> m_Done{false};
    std::atomic<float> m_Progress{0.0f};
};

struct PreloadQueueServices
{
    // Takes one reference of the operation and appends it to the loading queue.
    void (*addToQueue)(AsyncOperation& operation) = nullptr;
    // The loading thread's priority (engine thread priority, 0..4).
    int (*getThreadPriority)() = nullptr;
    // Main thread: one step of the loader (integrating what the loading thread finished),
    // for callers that wait on an operation outside the frame loop.
    void (*updatePreloading)() = nullptr;
};

// Installed by the player shell at start-up; a default-constructed table removes it.
void SetPreloadQueueServices(const PreloadQueueServices& services);
const PreloadQueueServices& GetPreloadQueueServices();

// Queues the operation; false (nothing retained) when no preload manager is installed.
bool AddToPreloadQueue(AsyncOperation& operation);
// One step of the loader on the main thread; nothing without one.
void UpdatePreloadQueue();

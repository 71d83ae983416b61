#pragma once
// Engine threads: one operating-system thread with a name, a priority and a quit
// request, started on RunThreadWrapper, which sets up and tears down the thread's
// allocators around the entry function.
#include <pthread.h>
#include <atomic>
#include "Runtime/Threads/Mutex.h"

typedef pthread_t ThreadID;

// Priorities of engine threads; 3 and values above 4 reach the OS unchanged.
enum ThreadPriority
{
    kLowPriority = 0,
    kBelowNormalPriority = 1,
    kNormalPriority = 2,
    kHighPriority = 4
};

class Thread
{
public:
    typedef void* (*EntryFunction)(void*);
    typedef void (*MemoryHook)();

    Thread();
    // Logs "Thread was not cleaned up!" when the thread still runs or was never joined.
    ~Thread();

    // Starts entry(userData) on a new thread; stackSize 0 = default. processor is accepted and unused.
    void Run(EntryFunction entry, void* userData, unsigned stackSize = 0, int processor = -1);
    // Joins the thread (no time-out); with signalQuit the quit flag is set first.
    void WaitForExit(bool signalQuit = false);

    bool IsRunning() const { return m_Running.load(std::memory_order_acquire); }
    bool IsQuitSignaled() const { return m_QuitSignaled.load(std::memory_order_acquire); }
    void SignalQuit() { m_QuitSignaled.store(true, std::memory_order_release); }
    void ExternalEarlySetRunningFalse() { m_Running.store(false, std::memory_order_release); }

    // Applies the priority at once when running and changed; always stores it.
    void SetPriority(ThreadPriority priority);
    ThreadPriority GetPriority() const { return ThreadPriority(m_Priority.load()); }
    // Stores the pointer (not a copy): the text must outlive the thread's start.
    // The OS keeps only its first 15 characters; GetName returns the full text.
    void SetName(const char* name) { m_Name = name; }
    const char* GetName() const { return m_Name; }
    ThreadID GetThreadID() const { return m_ThreadId; }

    // Sleeps seconds x 1000 milliseconds, truncated.
    static void Sleep(double seconds);
    // pthread_self is a call into the C library; a thread's ID never changes (a forked child
    // keeps its parent thread's), so each thread keeps its own after the first ask. No thread's
    // ID is 0.
    static ThreadID GetCurrentThreadID()
    {
        ThreadID id = s_CurrentThreadID;
        if (id == 0)
        {
            id = pthread_self();
            s_CurrentThreadID = id;
        }
        return id;
    }
    static bool EqualsCurrentThreadID(ThreadID id) { return pthread_equal(id, GetCurrentThreadID()) != 0; }
    static bool EqualsCurrentThreadIDForAssert(ThreadID id) { return EqualsCurrentThreadID(id); }
    static bool EqualsThreadID(ThreadID a, ThreadID b) { return pthread_equal(a, b) != 0; }
    static bool CurrentThreadIsMainThread() { return EqualsCurrentThreadID(mainThreadId); }
    // Kernel plus user CPU time of a thread in seconds: of an engine thread that ended, the time
    // it had used when it ended; 0 when it cannot be queried.
    static double GetThreadRunningTime(ThreadID id);
    // The OS priority a ThreadPriority selects (lowest -2, below normal -1, normal 0, highest 2).
    static int GetOSPriority(int priority);
    // The nice value the calling thread runs at (the OS view of its priority).
    static int GetCurrentThreadNiceValue();

    // Hooks run at the start and the end of every engine thread (the memory manager's
    // per-thread set-up and tear-down); null until the memory manager installs them.
    static void SetMemoryHooks(MemoryHook threadInitialize, MemoryHook threadCleanup);
    // The hooks installed now (either may be null).
    static void GetMemoryHooks(MemoryHook& threadInitialize, MemoryHook& threadCleanup);

    // The id of the main thread, set by run-time initialisation before any other engine thread starts.
    static ThreadID mainThreadId;
    // GetCurrentThreadID's answer on this thread, 0 until asked. __thread rather than
    // thread_local: no initialisation wrapper on each read from other files.
    static __thread ThreadID s_CurrentThreadID;

    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

private:
    static void* RunThreadWrapper(void* thread);
    // Applies m_Priority to the OS thread once its kernel id is known (either side may come first).
    void ApplyStoredPriority();

    pthread_t m_Thread;
    bool m_HasHandle;
    ThreadID m_ThreadId;
    void* m_UserData;
    EntryFunction m_EntryPoint;
    std::atomic<bool> m_Running;
    std::atomic<bool> m_QuitSignaled;
    std::atomic<int> m_Priority;
    const char* m_Name;
    std::atomic<int> m_KernelThreadId; // 0 until the new thread has published it
    Mutex m_PriorityLock;
};

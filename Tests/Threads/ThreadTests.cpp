/*
 * Tests the thread wrapper's life cycle and its per-thread properties: name, ID, priority, memory
 * hooks and CPU time. Entry functions receive a probe on the test's stack, fill it in, and are
 * joined before it is read or goes out of scope. Tests that change process-wide state, such as the
 * main thread ID or the memory hooks, save it and put it back. Where a thread must be caught while
 * running, atomics are polled with short sleeps.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <new>
#include <sys/wait.h>
#include <unistd.h>
#include "Runtime/Threads/Thread.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
void* WaitForQuit(void* data)
{
    Thread* self = static_cast<Thread*>(data);
    while (!self->IsQuitSignaled())
        Thread::Sleep(0.001);
    return nullptr;
}

struct Gate
{
    std::atomic<bool> open{false};
    std::atomic<int> value{0};
};

void* WaitForGate(void* data)
{
    Gate* gate = static_cast<Gate*>(data);
    while (!gate->open.load())
        Thread::Sleep(0.001);
    return nullptr;
}
}

TEST(Thread, WaitForExitWithQuitSignalJoinsPollingThreadAndDestructorStaysQuiet)
{
    LogCapture capture;
    {
        Thread thread;
        EXPECT_FALSE(thread.IsRunning());
        thread.Run(WaitForQuit, &thread);
        EXPECT_TRUE(thread.IsRunning());
        EXPECT_FALSE(thread.IsQuitSignaled());
        // Passing true raises the quit signal before joining; the entry function loops until it
        // sees that signal.
        thread.WaitForExit(true);
        EXPECT_FALSE(thread.IsRunning());
        // The quit signal stays set after the join.
        EXPECT_TRUE(thread.IsQuitSignaled());
    }
    EXPECT_EQ("", capture.Text());
}

TEST(Thread, DestroyingRunningThreadLogsNotCleanedUp)
{
    LogCapture capture;
    Gate gate;
    // The object's storage outlives the destructor call, so the still-running thread may finish safely.
    alignas(Thread) unsigned char storage[sizeof(Thread)];
    Thread* thread = new (storage) Thread();
    thread->Run(WaitForGate, &gate);
    // Taken before the destructor runs, since the join below needs it and the object is gone by
    // then.
    const ThreadID id = thread->GetThreadID();
    thread->~Thread();
    gate.open = true;
    // The destructor only logs and does not join, so the thread is joined by its ID while the gate
    // it polls still exists.
    pthread_join(id, nullptr);
    ASSERT_EQ(1u, capture.Lines().size());
    EXPECT_EQ("Thread was not cleaned up!\n \n(Filename: Runtime/Threads/Thread Line: 428)\n\n", capture.Lines()[0].text);
    EXPECT_EQ(kLogTypeError, capture.Lines()[0].type);
}

TEST(Thread, FinishedButUnjoinedThreadAlsoLogsNotCleanedUp)
{
    LogCapture capture;
    Gate gate;
    gate.open = true;
    ThreadID id;
    {
        Thread thread;
        thread.Run(WaitForGate, &gate);
        id = thread.GetThreadID();
        // IsRunning turns false when the entry function is done, without any join; the destructor
        // still complains, as the thread was never joined.
        while (thread.IsRunning())
            Thread::Sleep(0.001);
    }
    pthread_join(id, nullptr);
    EXPECT_TRUE(capture.Contains("Thread was not cleaned up!"));
}

namespace
{
struct NameProbe
{
    char osName[64] = {};
    // Starts as true so that a probe that was never filled in fails the test.
    bool isMainThread = true;
};

void* RecordName(void* data)
{
    NameProbe* probe = static_cast<NameProbe*>(data);
    pthread_getname_np(pthread_self(), probe->osName, sizeof(probe->osName));
    probe->isMainThread = Thread::CurrentThreadIsMainThread();
    return nullptr;
}
}

TEST(Thread, LongNameIsKeptWholeWhileTheOSGetsFifteenCharacters)
{
    // 21 characters; Linux keeps at most 15 plus the terminating zero, which leaves
    // "VornaBackground".
    static const char kName[] = "VornaBackgroundLoader";
    NameProbe probe;
    Thread thread;
    thread.SetName(kName);
    thread.Run(RecordName, &probe);
    thread.WaitForExit();
    EXPECT_STREQ("VornaBackground", probe.osName);
    EXPECT_STREQ(kName, thread.GetName());
    EXPECT_FALSE(probe.isMainThread);
    EXPECT_TRUE(Thread::CurrentThreadIsMainThread());
}

namespace
{
struct ThreadIDProbe
{
    ThreadID self = 0;
    ThreadID first = 0;
    ThreadID second = 0;
    bool isMain = true;
};

void* RecordThreadIDs(void* data)
{
    ThreadIDProbe* probe = static_cast<ThreadIDProbe*>(data);
    // Asked twice, to cover both the first lookup and the kept value.
    probe->first = Thread::GetCurrentThreadID();
    probe->second = Thread::GetCurrentThreadID();
    probe->self = pthread_self();
    probe->isMain = Thread::CurrentThreadIsMainThread();
    return nullptr;
}
}

// The ID each thread keeps after its first ask is its own, on every thread and in a forked child.
TEST(Thread, EveryThreadAndAForkedChildGetTheirOwnCurrentThreadID)
{
    const ThreadID main = Thread::GetCurrentThreadID();
    EXPECT_TRUE(pthread_equal(pthread_self(), main));
    EXPECT_TRUE(pthread_equal(pthread_self(), Thread::GetCurrentThreadID()));
    const ThreadID savedMain = Thread::mainThreadId;
    Thread::mainThreadId = main;
    // The second thread may get the first one's ID from the system, and must still see its own.
    for (int run = 0; run < 2; ++run)
    {
        ThreadIDProbe probe;
        Thread thread;
        thread.Run(RecordThreadIDs, &probe);
        thread.WaitForExit();
        EXPECT_TRUE(pthread_equal(probe.self, probe.first));
        EXPECT_TRUE(pthread_equal(probe.self, probe.second));
        EXPECT_FALSE(pthread_equal(main, probe.first));
        EXPECT_FALSE(probe.isMain);
    }
    EXPECT_TRUE(Thread::CurrentThreadIsMainThread());
    // The child has a single thread, a copy of the calling one, so it must still count as the main
    // thread.
    const pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0)
        _exit(pthread_equal(pthread_self(), Thread::GetCurrentThreadID()) && Thread::CurrentThreadIsMainThread() ? 0 : 1);
    // The child's verdict arrives as its exit status; it leaves through _exit, so it runs no
    // further tests or exit handlers.
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    Thread::mainThreadId = savedMain;
}

TEST(Thread, ThreadCanRunAgainAfterWaitForExit)
{
    NameProbe probe;
    Thread thread;
    thread.SetName("First");
    thread.Run(RecordName, &probe);
    thread.WaitForExit();
    thread.SetName("Second");
    thread.Run(RecordName, &probe);
    thread.WaitForExit();
    EXPECT_STREQ("Second", probe.osName);
}

TEST(Thread, PriorityMapping)
{
    // Priorities 0, 1, 2 and 4 map to their distance from 2, which is 0 for the system; 3, 5 and 7
    // pass through unchanged.
    struct { int priority, os; } cases[] = { {0, -2}, {1, -1}, {2, 0}, {4, 2}, {3, 3}, {5, 5}, {7, 7} };
    for (auto c : cases)
        EXPECT_EQ(c.os, Thread::GetOSPriority(c.priority)) << c.priority;
}

namespace
{
struct PriorityProbe
{
    Thread* self;
    // 99 lies outside the nice range of -20 to 19, so it can mean "not read yet".
    std::atomic<int> niceAtStart{99};
    std::atomic<int> niceNow{99};
    std::atomic<int> readings{0}; // values of niceNow taken so far
    std::atomic<bool> stop{false};
};

// The thread's nice value once it has taken a reading that began after this call.
int NextNiceReading(const PriorityProbe& probe)
{
    // The reading in progress may have begun before the call: wait for the one after it.
    const int seen = probe.readings.load();
    // With 5 readings seen, the sixth may have begun before the call, but the seventh cannot have.
    // The count rises after the value is stored, so niceNow is at least that recent.
    while (probe.readings.load() < seen + 2)
        Thread::Sleep(0.001);
    return probe.niceNow.load();
}

void* RecordNice(void* data)
{
    PriorityProbe* probe = static_cast<PriorityProbe*>(data);
    probe->niceAtStart = Thread::GetCurrentThreadNiceValue();
    while (!probe->stop.load())
    {
        probe->niceNow = Thread::GetCurrentThreadNiceValue();
        probe->readings.fetch_add(1);
        Thread::Sleep(0.001);
    }
    return nullptr;
}
}

TEST(Thread, BelowNormalPriorityAppliesFromTheStartAndChangesWhileRunning)
{
    const int baseNice = Thread::GetCurrentThreadNiceValue();
    PriorityProbe probe;
    Thread thread;
    probe.self = &thread;
    thread.SetPriority(kBelowNormalPriority);
    thread.Run(RecordNice, &probe);
    while (probe.niceAtStart.load() == 99)
        Thread::Sleep(0.001);
    // Below normal is OS priority -1: five nice steps down.
    EXPECT_EQ(5, probe.niceAtStart.load());
    thread.SetPriority(kBelowNormalPriority);
    EXPECT_EQ(kBelowNormalPriority, thread.GetPriority());
    // Lowering the nice value again needs the privilege to raise priorities; without it the value stays.
    thread.SetPriority(kLowPriority);
    // Low is OS priority -2, at five nice steps each: 10.
    EXPECT_EQ(10, NextNiceReading(probe));
    // Highest (OS priority 2) lowers the nice value, which needs the privilege to raise priorities.
    if (geteuid() == 0)
    {
        thread.SetPriority(kHighPriority);
        EXPECT_EQ(-10, NextNiceReading(probe));
    }
    probe.stop = true;
    thread.WaitForExit();
    // The priority changes must have touched the other thread alone, not the one that asked for
    // them.
    EXPECT_EQ(baseNice, Thread::GetCurrentThreadNiceValue());
}

namespace
{
// Each hook and the entry function take the next number, so the stored values give the order of
// the calls: 1, 2, 3.
std::atomic<int> s_HookOrder{0};
std::atomic<int> s_InitAt{0}, s_EntryAt{0}, s_CleanupAt{0};
void InitHook() { s_InitAt = ++s_HookOrder; }
void CleanupHook() { s_CleanupAt = ++s_HookOrder; }
void* EntryHook(void*) { s_EntryAt = ++s_HookOrder; return nullptr; }
}

TEST(Thread, MemoryHooksWrapTheEntryFunction)
{
    Thread::MemoryHook savedInit, savedCleanup;
    // The hooks apply to the whole process, so the present ones are saved and put back after the
    // join, when the cleanup hook has run.
    Thread::GetMemoryHooks(savedInit, savedCleanup);
    s_HookOrder = 0;
    Thread::SetMemoryHooks(InitHook, CleanupHook);
    Thread thread;
    thread.Run(EntryHook, nullptr);
    thread.WaitForExit();
    Thread::SetMemoryHooks(savedInit, savedCleanup);
    EXPECT_EQ(1, s_InitAt.load());
    EXPECT_EQ(2, s_EntryAt.load());
    EXPECT_EQ(3, s_CleanupAt.load());
}

namespace
{
void* BurnCpu(void* data)
{
    // volatile keeps the compiler from dropping the loop, whose only purpose is to use CPU time.
    volatile double x = 0;
    const ThreadID self = Thread::GetCurrentThreadID();
    while (Thread::GetThreadRunningTime(self) < 0.02)
        for (int i = 0; i < 10000; ++i)
            x = x + i;
    *static_cast<double*>(data) = Thread::GetThreadRunningTime(self);
    return nullptr;
}
}

TEST(Thread, RunningTimeCountsTheThreadsCpuTime)
{
    double seen = 0;
    Thread thread;
    thread.Run(BurnCpu, &seen);
    thread.WaitForExit();
    EXPECT_GE(seen, 0.02);
    EXPECT_LT(seen, 60.0);
    // The figure outlives the thread: what it had used when it ended.
    const double afterEnd = Thread::GetThreadRunningTime(thread.GetThreadID());
    // The thread still ran a little after taking its own reading, so the final figure can only be
    // equal or higher.
    EXPECT_GE(afterEnd, seen);
    EXPECT_LT(afterEnd, seen + 1.0);

    // A thread that starts under the ended one's ID is asked of the system again.
    double fresh = -1;
    Thread next;
    next.Run([](void* data) -> void* {
        *static_cast<double*>(data) = Thread::GetThreadRunningTime(Thread::GetCurrentThreadID());
        return nullptr;
    }, &fresh);
    next.WaitForExit();
    EXPECT_GE(fresh, 0.0);
    // A joined thread's ID may be given to a new one. Only then could the old figure be returned
    // by mistake, and a fresh thread has used far less than the 0.02 seconds burnt before.
    if (Thread::EqualsThreadID(next.GetThreadID(), thread.GetThreadID()))
    {
        EXPECT_LT(fresh, seen) << "the new thread's own time, not the ended one's";
    }
}

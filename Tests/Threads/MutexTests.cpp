/*
 * Tests a recursive mutex through helper threads that hold it or compete for it. IsLocked answers
 * whether another thread holds the mutex, so the owner itself gets false.
 */
#include <gtest/gtest.h>
#include <atomic>
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"

namespace
{
struct Holder
{
    Mutex* mutex;
    std::atomic<bool> locked{false};
    std::atomic<bool> release{false};
};

void* HoldLock(void* data)
{
    Holder* holder = static_cast<Holder*>(data);
    holder->mutex->Lock();
    // Set only once the lock is held, so the test's checks cannot run too early.
    holder->locked = true;
    while (!holder->release.load())
        Thread::Sleep(0.001);
    holder->mutex->Unlock();
    return nullptr;
}

struct Counter
{
    Mutex mutex;
    long value = 0;
};

void* AddMany(void* data)
{
    Counter* counter = static_cast<Counter*>(data);
    for (int i = 0; i < 100000; ++i)
    {
        Mutex::AutoLock outer(counter->mutex);
        // A mutex that was not recursive would block here on its own thread; the inner release
        // must also leave the outer hold in place.
        Mutex::AutoLock inner(counter->mutex); // recursive
        ++counter->value;
    }
    return nullptr;
}
}

TEST(Mutex, IsLockedSeesOtherThreadsHoldOnly)
{
    Mutex mutex;
    EXPECT_FALSE(mutex.IsLocked());
    // Asking left it free: another thread can take it.
    Holder holder;
    holder.mutex = &mutex;
    Thread thread;
    thread.Run(HoldLock, &holder);
    while (!holder.locked.load())
        Thread::Sleep(0.001);
    EXPECT_TRUE(mutex.IsLocked());
    EXPECT_FALSE(mutex.TryLock());
    holder.release = true;
    thread.WaitForExit();
    EXPECT_FALSE(mutex.IsLocked());
    mutex.Lock();
    EXPECT_FALSE(mutex.IsLocked()); // the owner's own try-lock succeeds
    EXPECT_TRUE(mutex.TryLock());
    // Lock and TryLock each added one hold, so two unlocks are needed; the IsLocked call between
    // them left none behind.
    mutex.Unlock();
    mutex.Unlock();
}

TEST(Mutex, RecursiveLockingExcludesOtherThreads)
{
    Counter counter;
    Thread a, b;
    a.Run(AddMany, &counter);
    b.Run(AddMany, &counter);
    a.WaitForExit();
    b.WaitForExit();
    EXPECT_EQ(200000, counter.value);
}

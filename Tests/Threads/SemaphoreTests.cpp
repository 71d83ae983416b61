/*
 * Tests a counting semaphore with a fixed upper limit: signals add to the count, waits take one
 * each, and Drain takes whatever is pending without blocking.
 */
#include <gtest/gtest.h>
#include <atomic>
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"

TEST(Semaphore, HoldsAtMost256Signals)
{
    Semaphore semaphore;
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE(semaphore.Signal()) << i;
    // The 257th signal is refused and not stored, so exactly 256 waits empty the semaphore again.
    EXPECT_FALSE(semaphore.Signal());
    for (int i = 0; i < 256; ++i)
        semaphore.WaitForSignal();
    EXPECT_TRUE(semaphore.Signal());
    semaphore.WaitForSignal();
}

namespace
{
struct PingPong
{
    // One semaphore for each direction, so neither thread can consume its own signal.
    Semaphore ping, pong;
    std::atomic<int> rounds{0};
};

void* Ponger(void* data)
{
    PingPong* p = static_cast<PingPong*>(data);
    for (int i = 0; i < 1000; ++i)
    {
        p->ping.WaitForSignal();
        // Counted before the answering signal, so the test sees exactly i + 1 after its wait, and
        // no further round can start until it signals again.
        ++p->rounds;
        p->pong.Signal();
    }
    return nullptr;
}
}

TEST(Semaphore, WakesWaiterOfAnotherThread)
{
    PingPong p;
    Thread thread;
    thread.Run(Ponger, &p);
    for (int i = 0; i < 1000; ++i)
    {
        p.ping.Signal();
        p.pong.WaitForSignal();
        ASSERT_EQ(i + 1, p.rounds.load());
    }
    thread.WaitForExit();
}

TEST(Semaphore, DrainTakesEveryPendingSignalWithoutWaiting)
{
    Semaphore semaphore;
    EXPECT_EQ(0, semaphore.Drain());
    for (int i = 0; i < 3; ++i)
        semaphore.Signal();
    EXPECT_EQ(3, semaphore.Drain());
    EXPECT_EQ(0, semaphore.Drain());
    // The count went back to 0: all 256 signals fit again.
    for (int i = 0; i < Semaphore::kMaxCount; ++i)
        EXPECT_TRUE(semaphore.Signal());
    EXPECT_FALSE(semaphore.Signal());
    EXPECT_EQ(Semaphore::kMaxCount, semaphore.Drain());
}

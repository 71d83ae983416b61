#include <gtest/gtest.h>
#include <thread>
#include "Runtime/Threads/ConditionVariable.h"
#include "Runtime/Threads/Mutex.h"

TEST(ConditionVariable, AWaitEndsWhenNotifiedOrWhenItsTimeHasPassed)
{
    Mutex mutex;
    ConditionVariable condition;
    // Nobody notifies: a wait of no time, or a negative one, ends as timed out.
    for (double seconds : {0.0, -1.0, 1e-6})
    {
        Mutex::AutoLock lock(mutex);
        EXPECT_FALSE(condition.WaitFor(mutex, seconds)) << seconds;
    }

    // Waiters with an hour to wait end as soon as the state they wait for is notified, one
    // notified waiter at a time or all at once.
    for (bool all : {false, true})
    {
        bool ready = false;
        int woken = 0;
        std::vector<std::thread> waiters;
        for (int i = 0; i < 3; ++i)
            waiters.emplace_back([&] {
                Mutex::AutoLock lock(mutex);
                while (!ready)
                    condition.WaitFor(mutex, 3600.0);
                ++woken;
            });
        {
            Mutex::AutoLock lock(mutex);
            ready = true;
        }
        if (all)
            condition.NotifyAll();
        else
            for (int i = 0; i < 3; ++i)
                condition.NotifyOne();
        for (std::thread& waiter : waiters)
            waiter.join();
        EXPECT_EQ(woken, 3) << (all ? "all" : "one at a time");
    }
}

#pragma once
// Condition variable over a Mutex, timed on the monotonic clock: a thread that waits for a
// state another thread changes under the same lock sleeps until it is notified or the longest
// wait has passed. Waiters check their state again after every wake-up.
#include <pthread.h>

class Mutex;

class ConditionVariable
{
public:
    ConditionVariable();
    ~ConditionVariable();
    // The caller holds the mutex exactly once; it is released while waiting and held again on
    // return. False when the wait ended because seconds passed (a negative value waits none).
    bool WaitFor(Mutex& mutex, double seconds);
    void NotifyOne();
    void NotifyAll();

    ConditionVariable(const ConditionVariable&) = delete;
    ConditionVariable& operator=(const ConditionVariable&) = delete;

private:
    pthread_cond_t m_Condition;
};

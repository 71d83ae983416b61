/*
 * Wraps a pthread condition whose clock is chosen in the constructor, so that the absolute
 * deadline built by WaitFor is measured on the same clock.
 */
#include "Runtime/Threads/ConditionVariable.h"
#include <cerrno>
#include <ctime>
#include "Runtime/Threads/Mutex.h"

ConditionVariable::ConditionVariable()
{
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&m_Condition, &attr);
    pthread_condattr_destroy(&attr);
}

ConditionVariable::~ConditionVariable() { pthread_cond_destroy(&m_Condition); }

bool ConditionVariable::WaitFor(Mutex& mutex, double seconds)
{
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    if (seconds > 0.0)
    {
        const long long nanoseconds = (long long)(seconds * 1e9);
        deadline.tv_sec += time_t(nanoseconds / 1000000000LL);
        deadline.tv_nsec += long(nanoseconds % 1000000000LL);
        // The timed wait rejects a tv_nsec of a full second or more: 0.5 s added to 5 s 750000000
        // ns carries to 6 s 250000000 ns.
        if (deadline.tv_nsec >= 1000000000L)
        {
            ++deadline.tv_sec;
            deadline.tv_nsec -= 1000000000L;
        }
    }
    // A spurious wake-up also gives true.
    return pthread_cond_timedwait(&m_Condition, &mutex.m_Mutex, &deadline) != ETIMEDOUT;
}

void ConditionVariable::NotifyOne() { pthread_cond_signal(&m_Condition); }
void ConditionVariable::NotifyAll() { pthread_cond_broadcast(&m_Condition); }

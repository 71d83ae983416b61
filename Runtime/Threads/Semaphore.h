#pragma once
// Counting semaphore: created with count 0, at most 256 pending signals.
#include <semaphore.h>
#include <atomic>

class Semaphore
{
public:
    enum { kMaxCount = 256 };

    Semaphore();
    ~Semaphore();
    // Releases one waiter; false (and no effect) when 256 signals are already pending.
    bool Signal();
    // Waits without time-out until the semaphore is taken; an interrupted wait sleeps 1 ms and waits again.
    void WaitForSignal();
    // Takes every signal pending now without waiting; returns how many were taken.
    int Drain();

    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

private:
    sem_t m_Semaphore;
    // Never below the OS count: raised before a post, lowered after a completed wait.
    std::atomic<int> m_Count;
};

/*
 * Pairs a POSIX semaphore with an atomic count that Signal raises before posting, so concurrent
 * signallers cannot push past the limit together.
 */
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"
#include <cerrno>

Semaphore::Semaphore() : m_Count(0) { sem_init(&m_Semaphore, 0, 0); }

Semaphore::~Semaphore() { sem_destroy(&m_Semaphore); }

bool Semaphore::Signal()
{
    int count = m_Count.load();
    // A failed exchange reloads count, so the limit is tested again on the newest value.
    do
    {
        if (count >= kMaxCount)
            return false;
    } while (!m_Count.compare_exchange_weak(count, count + 1));
    sem_post(&m_Semaphore);
    return true;
}

void Semaphore::WaitForSignal()
{
    while (sem_wait(&m_Semaphore) != 0)
    {
        if (errno == EINTR)
            Thread::Sleep(0.001);
    }
    m_Count.fetch_sub(1);
}

int Semaphore::Drain()
{
    int taken = 0;
    while (sem_trywait(&m_Semaphore) == 0)
    {
        m_Count.fetch_sub(1);
        ++taken;
    }
    return taken;
}

#pragma once
// Recursive mutex: the owning thread may lock it again and must unlock it as often.
#include <pthread.h>

class Mutex
{
public:
    Mutex();
    ~Mutex();
    void Lock();
    void Unlock();
    // True when the lock was taken (always for the owner).
    bool TryLock();
    // True when a try-lock fails; a mutex held by the calling thread itself reports false.
    bool IsLocked();

    class AutoLock
    {
    public:
        explicit AutoLock(Mutex& m) : m_Mutex(m) { m_Mutex.Lock(); }
        ~AutoLock() { m_Mutex.Unlock(); }
        AutoLock(const AutoLock&) = delete;
        AutoLock& operator=(const AutoLock&) = delete;
    private:
        Mutex& m_Mutex;
    };

    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

private:
    friend class ConditionVariable;
    pthread_mutex_t m_Mutex;
};

#pragma once
// Engine threads. (Main-thread identity only so far; the thread object itself
// follows with the runtime services.)
#include <pthread.h>

typedef pthread_t ThreadID;

class Thread
{
public:
    // The id of the main thread, set by run-time initialisation before any other engine thread starts.
    static ThreadID mainThreadId;

    static ThreadID GetCurrentThreadID() { return pthread_self(); }
    static bool EqualsCurrentThreadID(ThreadID id) { return pthread_equal(id, pthread_self()) != 0; }
    static bool EqualsThreadID(ThreadID a, ThreadID b) { return pthread_equal(a, b) != 0; }
    static bool CurrentThreadIsMainThread() { return EqualsCurrentThreadID(mainThreadId); }
};

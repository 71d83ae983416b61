#include "Runtime/Threads/Thread.h"

// Until run-time initialisation records it, the thread that runs static construction is the main thread.
ThreadID Thread::mainThreadId = pthread_self();

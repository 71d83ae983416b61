#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/AlternateSignalStack.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

// Until run-time initialisation records it, the thread that runs static construction is the main thread.
ThreadID Thread::mainThreadId = pthread_self();
__thread ThreadID Thread::s_CurrentThreadID = 0;

namespace
{
std::atomic<Thread::MemoryHook> s_ThreadInitializeHook(nullptr);
std::atomic<Thread::MemoryHook> s_ThreadCleanupHook(nullptr);

// Linux rejects names longer than 15 characters, so the OS gets a prefix.
void SetOSThreadName(const char* name)
{
    char shortName[16];
    std::strncpy(shortName, name, sizeof(shortName) - 1);
    shortName[sizeof(shortName) - 1] = '\0';
    pthread_setname_np(pthread_self(), shortName);
}

// Linux threads under the default policy differ only by nice value (-20 .. 19), five steps per OS priority.
int OSPriorityToNice(int osPriority)
{
    const int nice = -osPriority * 5;
    return nice < -20 ? -20 : nice > 19 ? 19 : nice;
}

int CurrentKernelThreadId() { return int(syscall(SYS_gettid)); }

// The CPU time of engine threads that ended, by thread ID, so that the figure outlives the thread
// (the system forgets an ended thread's clock). A thread starting under an ID that an ended one
// had takes it back; the oldest record gives way when the table is full.
struct EndedThreadTime
{
    ThreadID id;
    double seconds;
};
const int kMaxEndedThreadTimes = 64;
EndedThreadTime s_EndedThreadTimes[kMaxEndedThreadTimes];
int s_EndedThreadTimeCount = 0;
int s_NextEndedThreadTime = 0;

Mutex& EndedThreadTimesLock()
{
    static Mutex* lock = new Mutex(); // never destroyed: threads may end during exit
    return *lock;
}

int FindEndedThreadTime(ThreadID id)
{
    for (int i = 0; i < s_EndedThreadTimeCount; ++i)
        if (pthread_equal(s_EndedThreadTimes[i].id, id))
            return i;
    return -1;
}

void ForgetEndedThreadTime(ThreadID id)
{
    Mutex::AutoLock lock(EndedThreadTimesLock());
    const int found = FindEndedThreadTime(id);
    if (found >= 0)
        s_EndedThreadTimes[found].seconds = -1.0; // a live thread again: asked of the system
}

void RecordEndedThreadTime(ThreadID id, double seconds)
{
    Mutex::AutoLock lock(EndedThreadTimesLock());
    int slot = FindEndedThreadTime(id);
    if (slot < 0)
    {
        if (s_EndedThreadTimeCount < kMaxEndedThreadTimes)
            slot = s_EndedThreadTimeCount++;
        else
        {
            slot = s_NextEndedThreadTime;
            s_NextEndedThreadTime = (s_NextEndedThreadTime + 1) % kMaxEndedThreadTimes;
        }
    }
    s_EndedThreadTimes[slot] = {id, seconds};
}

// The recorded time of an ended engine thread; false for any other thread.
bool FindRecordedThreadTime(ThreadID id, double& seconds)
{
    Mutex::AutoLock lock(EndedThreadTimesLock());
    const int found = FindEndedThreadTime(id);
    if (found < 0 || s_EndedThreadTimes[found].seconds < 0.0)
        return false;
    seconds = s_EndedThreadTimes[found].seconds;
    return true;
}

double CpuClockSeconds(clockid_t clock)
{
    timespec ts;
    if (clock_gettime(clock, &ts) != 0)
        return -1.0;
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}
}

void Thread::SetMemoryHooks(MemoryHook threadInitialize, MemoryHook threadCleanup)
{
    s_ThreadInitializeHook.store(threadInitialize);
    s_ThreadCleanupHook.store(threadCleanup);
}

void Thread::GetMemoryHooks(MemoryHook& threadInitialize, MemoryHook& threadCleanup)
{
    threadInitialize = s_ThreadInitializeHook.load();
    threadCleanup = s_ThreadCleanupHook.load();
}

int Thread::GetOSPriority(int priority)
{
    switch (priority)
    {
        case kLowPriority: return -2;
        case kBelowNormalPriority: return -1;
        case kNormalPriority: return 0;
        case kHighPriority: return 2;
        default: return priority;
    }
}

int Thread::GetCurrentThreadNiceValue()
{
    errno = 0;
    return getpriority(PRIO_PROCESS, id_t(CurrentKernelThreadId()));
}

Thread::Thread()
    : m_Thread(), m_HasHandle(false), m_ThreadId(), m_UserData(nullptr), m_EntryPoint(nullptr),
      m_Running(false), m_QuitSignaled(false), m_Priority(kNormalPriority), m_Name(nullptr), m_KernelThreadId(0)
{
}

Thread::~Thread()
{
    if (IsRunning() || m_HasHandle)
        DebugStringToFile("Thread was not cleaned up!", 0, "Runtime/Threads/Thread", 428, kError);
}

void Thread::Run(EntryFunction entry, void* userData, unsigned stackSize, int)
{
    m_UserData = userData;
    m_EntryPoint = entry;
    m_QuitSignaled.store(false);
    m_KernelThreadId.store(0);
    m_Running.store(true);

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    if (stackSize != 0)
        pthread_attr_setstacksize(&attr, stackSize < PTHREAD_STACK_MIN ? size_t(PTHREAD_STACK_MIN) : size_t(stackSize));
    const int result = pthread_create(&m_Thread, &attr, RunThreadWrapper, this);
    pthread_attr_destroy(&attr);
    if (result != 0)
    {
        m_Running.store(false);
        DebugStringToFile(Format("Thread creation failed: %s", std::strerror(result)), 0, "Runtime/Threads/Thread",
                          __LINE__, kError);
        return;
    }
    m_HasHandle = true;
    m_ThreadId = m_Thread;
}

void* Thread::RunThreadWrapper(void* p)
{
    Thread* thread = static_cast<Thread*>(p);
    SetupAlternateSignalStack(); // crash signals of this thread, stack overflows included, get handled
    ForgetEndedThreadTime(pthread_self());
    if (MemoryHook init = s_ThreadInitializeHook.load())
        init();
    if (thread->m_Name != nullptr)
        SetOSThreadName(thread->m_Name);
    thread->m_KernelThreadId.store(CurrentKernelThreadId());
    if (thread->m_Priority.load() != kNormalPriority)
        thread->ApplyStoredPriority();

    void* exitCode = thread->m_EntryPoint(thread->m_UserData);
    RecordEndedThreadTime(pthread_self(), CpuClockSeconds(CLOCK_THREAD_CPUTIME_ID));

    thread->m_Running.store(false, std::memory_order_seq_cst);
    if (MemoryHook cleanup = s_ThreadCleanupHook.load())
        cleanup();
    ReleaseAlternateSignalStack();
    return exitCode;
}

void Thread::WaitForExit(bool signalQuit)
{
    if (IsRunning() && signalQuit)
        SignalQuit();
    if (m_HasHandle)
    {
        pthread_join(m_Thread, nullptr);
        m_HasHandle = false;
    }
    if (IsRunning())
        DebugStringToFile("Thread shouldn't be running anymore", 0, "Runtime/Threads/Thread", 406, kError);
    m_Running.store(false);
}

void Thread::ApplyStoredPriority()
{
    // Serialised so that the owner's change and the new thread's start-up cannot apply an outdated value last.
    Mutex::AutoLock lock(m_PriorityLock);
    const int tid = m_KernelThreadId.load();
    if (tid != 0)
        setpriority(PRIO_PROCESS, id_t(tid), OSPriorityToNice(GetOSPriority(m_Priority.load())));
}

void Thread::SetPriority(ThreadPriority priority)
{
    const bool changed = priority != m_Priority.load();
    m_Priority.store(priority);
    if (IsRunning() && changed)
        ApplyStoredPriority();
}

void Thread::Sleep(double seconds)
{
    const long milliseconds = long(seconds * 1000.0);
    // A sleep of 0 ms gives up the rest of the time slice and returns at once when nothing else
    // waits to run; a timer sleep of 0 would still wait for the timer slack (about 50 us).
    if (milliseconds <= 0)
    {
        sched_yield();
        return;
    }
    timespec ts = { milliseconds / 1000, (milliseconds % 1000) * 1000000L };
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR)
    {
    }
}

double Thread::GetThreadRunningTime(ThreadID id)
{
    // An ended engine thread's ID must not reach the system: it may name no thread any more.
    double seconds = 0.0;
    if (FindRecordedThreadTime(id, seconds))
        return seconds;
    clockid_t clock;
    if (pthread_getcpuclockid(id, &clock) != 0)
        return 0.0;
    seconds = CpuClockSeconds(clock);
    return seconds < 0.0 ? 0.0 : seconds;
}

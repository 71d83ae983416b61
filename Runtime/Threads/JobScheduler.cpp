#include "Runtime/Threads/JobScheduler.h"
#include "PlatformDependent/Win/SystemServices.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Threads/HighResolutionTimer.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include <new>
#include <sched.h>

namespace
{
JobScheduler* s_JobScheduler = nullptr;

void InvalidGroup(int line)
{
    DebugStringToFile("Invalid job group ID", 0, "Runtime/Threads/JobScheduler", line, kError);
}

// Spin waits last 50 microseconds.
uint64_t SpinTicks() { return GetHighResolutionTicksFrequency() / 20000; }

// A clock read costs as much as many looks at the counters: while pausing, the time is read on
// every 64th look only (a few microseconds apart).
enum { kLooksPerClockRead = 64 };

void SpinPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}
}

JobScheduler::JobScheduler(int workerCount, int groupCount)
    : m_Groups(nullptr), m_GroupCount(groupCount > 0 ? groupCount : 1),
      m_WorkerCount(workerCount < 0 ? 0 : workerCount > kMaxWorkers ? int(kMaxWorkers) : workerCount),
      m_Workers(nullptr), m_Quit(false), m_LockCount(0), m_IdleWorkers(0), m_WakesPending(0), m_LastActiveGroup(0)
{
    m_Groups = static_cast<JobGroup*>(VORNA_MALLOC_ALIGNED(kMemThread, sizeof(JobGroup) * size_t(m_GroupCount), alignof(JobGroup)));
    for (int i = 0; i < m_GroupCount; ++i)
        new (&m_Groups[i]) JobGroup();
    if (m_WorkerCount > 0)
    {
        m_Workers = static_cast<Thread*>(VORNA_MALLOC(kMemThread, sizeof(Thread) * size_t(m_WorkerCount)));
        for (int i = 0; i < m_WorkerCount; ++i)
        {
            Thread* worker = new (&m_Workers[i]) Thread();
            worker->SetName("VornaWorker");
            worker->Run(WorkLoop, this);
        }
    }
}

JobScheduler::~JobScheduler()
{
    if (m_WorkerCount > 0)
    {
        m_Quit.store(true, std::memory_order_seq_cst);
        for (int i = 0; i < m_WorkerCount; ++i)
        {
            m_WakesPending.fetch_add(1);
            m_WakeSemaphore.Signal();
        }
        for (int i = 0; i < m_WorkerCount; ++i)
            m_Workers[i].WaitForExit(true);
        for (int i = 0; i < m_WorkerCount; ++i)
            m_Workers[i].~Thread();
        VORNA_FREE(kMemThread, m_Workers);
    }
    for (int i = 0; i < m_GroupCount; ++i)
        m_Groups[i].~JobGroup();
    VORNA_FREE(kMemThread, m_Groups);
}

// A counter in front of a semaphore: uncontended locking costs one atomic operation.
void JobScheduler::Lock()
{
    if (m_LockCount.fetch_add(1, std::memory_order_acq_rel) != 0)
        m_LockSemaphore.WaitForSignal();
}

void JobScheduler::Unlock()
{
    if (m_LockCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        m_LockSemaphore.Signal();
}

int JobScheduler::BeginGroup(int jobCount)
{
    if (jobCount < 0)
        jobCount = 0;
    Lock();
    for (int pass = 0; pass < 2; ++pass)
    {
        for (int index = 0; index < m_GroupCount; ++index)
        {
            JobGroup& group = m_Groups[index];
            if (group.pending.load() != -1 || (pass == 0 && group.activeWorkers.load() != 0))
                continue;
            group.pending.store(1);
            // Workers still remembering this group may be reading its jobs without the lock: let them leave.
            while (group.activeWorkers.load() != 0)
            {
                Unlock();
                sched_yield();
                Lock();
            }
            group.nextJob.store(0);
            group.jobCount.store(0);
            const size_t capacity = (size_t(jobCount) + kJobCapacityStep - 1) / kJobCapacityStep * kJobCapacityStep;
            if (group.jobs.capacity() < capacity && !group.jobs.reserve(capacity))
            {
                // Out of memory for the job slots: the group stays free and the caller runs nothing.
                group.pending.store(-1);
                Unlock();
                ErrorString("JobScheduler: could not allocate the job group's slots");
                return -1;
            }
            group.jobs.resize_uninitialized(size_t(jobCount));
            Unlock();
            return index;
        }
    }
    Unlock();
    DebugStringToFile("JobScheduler: too many job groups", 0, "Runtime/Threads/JobScheduler", 235, kError);
    return -1;
}

bool JobScheduler::IsOpenGroup(int group) const
{
    return group >= 0 && group < m_GroupCount && m_Groups[group].pending.load() >= 1;
}

bool JobScheduler::SubmitJob(int group, JobFunction function, void* userData, int* result)
{
    if (m_WorkerCount == 0)
    {
        const int value = function(userData);
        if (result != nullptr)
            *result = value;
        return true;
    }
    if (!IsOpenGroup(group))
    {
        InvalidGroup(206);
        return false;
    }
    JobGroup& g = m_Groups[group];
    const int index = g.jobCount.load(std::memory_order_relaxed);
    // The group holds exactly the announced number of slots: one more would write past them.
    if (size_t(index) >= g.jobs.size())
    {
        InvalidGroup(206);
        return false;
    }
    g.pending.fetch_add(1);
    g.jobs[size_t(index)] = JobInfo{function, userData, result};
    // Sequentially consistent with the woken worker's taking of its wake-up and its look at the
    // jobs: either this thread sees no wake-up on its way and wakes one, or that worker sees
    // this job and passes the wake-up on.
    g.jobCount.fetch_add(1, std::memory_order_seq_cst);
    // A burst of submissions costs the submitter one wake-up: the woken workers wake the rest
    // (PassWakeUpOn). The idle count is read only while a worker sleeps.
    if (m_IdleWorkers.load(std::memory_order_seq_cst) > 0 && m_WakesPending.load(std::memory_order_seq_cst) == 0)
        AwakeIdleWorkers(1);
    return true;
}

void JobScheduler::PassWakeUpOn(const JobGroup& group)
{
    if (m_IdleWorkers.load(std::memory_order_seq_cst) <= 0)
        return;
    // Jobs no wake-up on its way will take.
    const int uncovered = group.jobCount.load(std::memory_order_seq_cst) - group.nextJob.load(std::memory_order_relaxed) -
                          m_WakesPending.load(std::memory_order_seq_cst);
    if (uncovered > 0)
        AwakeIdleWorkers(uncovered < int(kWakesPerWorker) ? uncovered : int(kWakesPerWorker));
}

void JobScheduler::AwakeIdleWorkers(int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (m_IdleWorkers.load() <= 0)
            return;
        if (m_IdleWorkers.fetch_sub(1) <= 0)
        {
            m_IdleWorkers.fetch_add(1);
            return;
        }
        m_WakesPending.fetch_add(1, std::memory_order_seq_cst);
        m_WakeSemaphore.Signal();
    }
}

bool JobScheduler::FetchJobInGroup(int index, JobInfo& job)
{
    JobGroup& group = m_Groups[index];
    int next = group.nextJob.load();
    for (;;)
    {
        if (next >= group.jobCount.load(std::memory_order_acquire))
            return false;
        if (group.nextJob.compare_exchange_weak(next, next + 1))
        {
            job = group.jobs[size_t(next)];
            return true;
        }
    }
}

bool JobScheduler::FetchNextJob(int& currentGroup, JobInfo& job)
{
    if (currentGroup != -1 && currentGroup == m_LastActiveGroup.load() && FetchJobInGroup(currentGroup, job))
        return true;
    Lock();
    if (currentGroup != -1)
        m_Groups[currentGroup].activeWorkers.fetch_sub(1);
    const int start = m_LastActiveGroup.load();
    for (int i = 0; i < m_GroupCount; ++i)
    {
        const int index = (start + i) % m_GroupCount;
        if (FetchJobInGroup(index, job))
        {
            m_Groups[index].activeWorkers.fetch_add(1);
            m_LastActiveGroup.store(index);
            currentGroup = index;
            Unlock();
            return true;
        }
    }
    currentGroup = -1;
    Unlock();
    return false;
}

void JobScheduler::RunJob(JobGroup& group, const JobInfo& job)
{
    const int value = job.function(job.userData);
    if (job.result != nullptr)
        *job.result = value;
    // The release half publishes the result (and the job's writes) to the waiter, whose
    // acquiring decrement of the same counter reads this one or a later one.
    if (group.pending.fetch_sub(1, std::memory_order_acq_rel) == 1)
        group.done.Signal();
}

bool JobScheduler::HasUnclaimedJob(std::memory_order order) const
{
    for (int i = 0; i < m_GroupCount; ++i)
        if (m_Groups[i].nextJob.load(order) < m_Groups[i].jobCount.load(order))
            return true;
    return false;
}

bool JobScheduler::TakeBackIdle()
{
    int idle = m_IdleWorkers.load(std::memory_order_seq_cst);
    while (idle > 0)
        if (m_IdleWorkers.compare_exchange_weak(idle, idle - 1, std::memory_order_seq_cst))
            return true;
    return false;
}

// Submissions usually come in bursts, and the batches of one frame a few hundred microseconds
// apart: a worker that just ran dry watches the groups for 50 microseconds, then, giving its
// processor up between looks, until half a millisecond has passed before it sleeps. That saves a
// wake-up per job and most of a batch's wake-ups, while a loaded machine's other threads still run.
bool JobScheduler::SpinForWork() const
{
    const uint64_t start = GetHighResolutionTicks();
    const uint64_t spinTicks = SpinTicks();
    uint64_t elapsed = 0;
    for (int look = 1;; ++look)
    {
        if (HasUnclaimedJob(std::memory_order_relaxed))
            return true;
        if (m_Quit.load(std::memory_order_relaxed))
            return true;
        const bool pausing = elapsed < spinTicks;
        if (pausing)
            SpinPause();
        else
            sched_yield();
        if (!pausing || look % kLooksPerClockRead == 0)
        {
            elapsed = GetHighResolutionTicksSince(start);
            if (elapsed >= 10 * spinTicks)
                return false;
        }
    }
}

void* JobScheduler::WorkLoop(void* data)
{
    JobScheduler* scheduler = static_cast<JobScheduler*>(data);
    int currentGroup = -1;
    while (!scheduler->m_Quit.load())
    {
        JobInfo job;
        if (scheduler->FetchNextJob(currentGroup, job))
        {
            JobGroup& group = scheduler->m_Groups[currentGroup];
            scheduler->PassWakeUpOn(group);
            scheduler->RunJob(group, job);
        }
        else if (!scheduler->SpinForWork())
        {
            scheduler->m_IdleWorkers.fetch_add(1, std::memory_order_seq_cst);
            // A job submitted after the last look but before the count above saw no sleeper to
            // wake, and a claiming worker may have passed no wake-up on for it: look once more.
            // Sequentially consistent with the submitter's count of the job and its read of the
            // idle count, so one of the two sees the other. Where a waker already took this
            // worker's count, its signal is on the way and is taken below.
            if (scheduler->HasUnclaimedJob(std::memory_order_seq_cst) && scheduler->TakeBackIdle())
                continue;
            scheduler->m_WakeSemaphore.WaitForSignal();
            scheduler->m_WakesPending.fetch_sub(1, std::memory_order_seq_cst);
        }
    }
    return nullptr;
}

void JobScheduler::WaitForGroup(int index)
{
    if (!IsOpenGroup(index))
    {
        InvalidGroup(285);
        return;
    }
    JobGroup& group = m_Groups[index];
    if (group.pending.fetch_sub(1, std::memory_order_acq_rel) - 1 > 0)
    {
        m_LastActiveGroup.store(index);
        JobInfo job;
        while (FetchJobInGroup(index, job))
            RunJob(group, job);
        // The jobs still running are usually close to done: watching for them a few microseconds
        // before sleeping saves this thread a wake-up (the semaphore is then taken at once).
        const uint64_t start = GetHighResolutionTicks();
        const uint64_t spinTicks = SpinTicks();
        for (int look = 1; group.pending.load(std::memory_order_acquire) != 0; ++look)
        {
            SpinPause();
            if (look % kLooksPerClockRead == 0 && GetHighResolutionTicksSince(start) >= spinTicks)
                break;
        }
        group.done.WaitForSignal();
    }
    group.pending.fetch_sub(1, std::memory_order_acq_rel);
}

size_t JobScheduler::GetJobCapacity(int group) const
{
    return group >= 0 && group < m_GroupCount ? m_Groups[group].jobs.capacity() : 0;
}

void CreateJobScheduler() { CreateJobScheduler(GetProcessorCount() - 1); }

void CreateJobScheduler(int workerCount)
{
    if (s_JobScheduler != nullptr)
        return;
    if (workerCount > JobScheduler::kMaxWorkers)
        workerCount = JobScheduler::kMaxWorkers;
    s_JobScheduler = VORNA_NEW(JobScheduler, kMemThread)(workerCount, 4);
}

void DestroyJobScheduler()
{
    VORNA_DELETE(s_JobScheduler, kMemThread);
    s_JobScheduler = nullptr;
}

JobScheduler* GetJobScheduler() { return s_JobScheduler; }

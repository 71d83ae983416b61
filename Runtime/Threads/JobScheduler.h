#pragma once
// Data-parallel work on a pool of worker threads ("VornaWorker"), organised in job
// groups. One thread opens a group for a known number of jobs, submits them and
// waits; while it waits it runs unclaimed jobs of its group itself. With no worker
// threads every job runs inline at submission.
#include <atomic>
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Threads/Semaphore.h"

class Thread;

typedef int (*JobFunction)(void* userData);

class JobScheduler
{
public:
    enum { kMaxWorkers = 128, kJobCapacityStep = 256, kWakesPerWorker = 2 };

    JobScheduler(int workerCount, int groupCount);
    // Stops and joins the workers; every group must have been waited for.
    ~JobScheduler();

    // Claims a free group with room for jobCount jobs; -1 and "JobScheduler: too many job groups" when none is free.
    int BeginGroup(int jobCount);
    // Queues one job; its result is stored through result (may be null) before WaitForGroup returns.
    // False with "Invalid job group ID" for a group that is not open or already holds its announced jobs.
    bool SubmitJob(int group, JobFunction function, void* userData, int* result);
    // Runs or waits for every job of the group, then frees it. One submitting and waiting thread per group.
    void WaitForGroup(int group);

    int GetWorkerCount() const { return m_WorkerCount; }
    int GetGroupCount() const { return m_GroupCount; }
    // The job slots reserved for an open group (the announced count rounded up to 256).
    size_t GetJobCapacity(int group) const;

    JobScheduler(const JobScheduler&) = delete;
    JobScheduler& operator=(const JobScheduler&) = delete;

private:
    struct JobInfo
    {
        JobFunction function;
        void* userData;
        int* result;
    };
    typedef dynamic_array<JobInfo> JobArray;
    // The submitter writes jobCount and the slots, workers claim through nextJob and finish
    // through pending: each on a cache line of its own, so claims and completions do not stall
    // the submitting thread (nor one another's neighbours in the group array).
    struct JobGroup
    {
        alignas(64) std::atomic<int> pending{-1}; // -1 free; else 1 (the owner) + submitted jobs not yet finished
        std::atomic<int> activeWorkers{0};
        alignas(64) std::atomic<int> nextJob{0};
        alignas(64) std::atomic<int> jobCount{0};
        JobArray jobs;
        Semaphore done;
    };

    static void* WorkLoop(void* scheduler);
    bool FetchNextJob(int& currentGroup, JobInfo& job);
    bool FetchJobInGroup(int group, JobInfo& job);
    void AwakeIdleWorkers(int count);
    // A worker that claimed a job of the group wakes up to kWakesPerWorker sleepers while the
    // group holds more unclaimed jobs than wake-ups are on their way.
    void PassWakeUpOn(const JobGroup& group);
    bool HasUnclaimedJob(std::memory_order order) const;
    // Undoes a worker's own count among the sleepers, unless a waker has already taken it.
    bool TakeBackIdle();
    bool SpinForWork() const;
    void RunJob(JobGroup& group, const JobInfo& job);
    bool IsOpenGroup(int group) const;
    void Lock();
    void Unlock();

    JobGroup* m_Groups;
    int m_GroupCount;
    int m_WorkerCount;
    Thread* m_Workers;
    std::atomic<bool> m_Quit;
    std::atomic<int> m_LockCount;
    Semaphore m_LockSemaphore;
    Semaphore m_WakeSemaphore;
    std::atomic<int> m_IdleWorkers;
    // Wake-ups signalled and not yet taken by a worker: while one is on its way the submitter
    // wakes no one, and the woken worker wakes the next (see AwakeIdleWorkers).
    std::atomic<int> m_WakesPending;
    std::atomic<int> m_LastActiveGroup;
};

// The process-wide scheduler: min(processors - 1, 128) workers and 4 groups.
void CreateJobScheduler();
// The same with workerCount workers (at most 128), for runs that need a fixed count.
void CreateJobScheduler(int workerCount);
void DestroyJobScheduler();
// Null before creation and after destruction.
JobScheduler* GetJobScheduler();

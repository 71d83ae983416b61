#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <algorithm>
#include <vector>
#include "Runtime/Threads/JobScheduler.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/Utilities/LogCapture.h"
#include "Tests/Utilities/PollUntil.h"

namespace
{
struct Counted
{
    std::atomic<int> runs{0};
    int input = 0;
};

int CountAndSquare(void* data)
{
    Counted* c = static_cast<Counted*>(data);
    ++c->runs;
    return c->input * c->input;
}
}

TEST(JobScheduler, WithoutWorkersJobsRunInlineAtSubmission)
{
    JobScheduler scheduler(0, 4);
    const int group = scheduler.BeginGroup(2);
    ASSERT_NE(-1, group);
    Counted c;
    c.input = 7;
    int result = 0;
    EXPECT_TRUE(scheduler.SubmitJob(group, CountAndSquare, &c, &result));
    EXPECT_EQ(1, c.runs.load());
    EXPECT_EQ(49, result);
    EXPECT_TRUE(scheduler.SubmitJob(group, CountAndSquare, &c, nullptr));
    EXPECT_EQ(2, c.runs.load());
    scheduler.WaitForGroup(group);
    // The group is free again: four more can be opened.
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(-1, scheduler.BeginGroup(0));
}

TEST(JobScheduler, FifthOpenGroupFails)
{
    LogCapture capture;
    JobScheduler scheduler(2, 4);
    int groups[4];
    for (int& g : groups)
        g = scheduler.BeginGroup(1);
    EXPECT_EQ(0, capture.Lines().size());
    EXPECT_EQ(-1, scheduler.BeginGroup(1));
    EXPECT_TRUE(capture.Contains("JobScheduler: too many job groups"));
    EXPECT_TRUE(capture.Contains("Line: 235"));
    capture.Clear();
    Counted c;
    EXPECT_FALSE(scheduler.SubmitJob(-1, CountAndSquare, &c, nullptr));
    EXPECT_EQ(0, c.runs.load());
    EXPECT_TRUE(capture.Contains("Invalid job group ID"));
    for (int g : groups)
        scheduler.WaitForGroup(g);
    // Waiting freed them all.
    const int again = scheduler.BeginGroup(1);
    EXPECT_NE(-1, again);
    scheduler.WaitForGroup(again);
}

TEST(JobScheduler, SubmittingPastTheAnnouncedCountIsRefused)
{
    LogCapture capture;
    JobScheduler scheduler(3, 4);
    const int group = scheduler.BeginGroup(2);
    Counted c;
    EXPECT_TRUE(scheduler.SubmitJob(group, CountAndSquare, &c, nullptr));
    EXPECT_TRUE(scheduler.SubmitJob(group, CountAndSquare, &c, nullptr));
    EXPECT_FALSE(scheduler.SubmitJob(group, CountAndSquare, &c, nullptr));
    EXPECT_TRUE(capture.Contains("Invalid job group ID"));
    scheduler.WaitForGroup(group);
    EXPECT_EQ(2, c.runs.load());
    // A group that was never opened, or is free again, refuses submissions and waits.
    capture.Clear();
    EXPECT_FALSE(scheduler.SubmitJob(group, CountAndSquare, &c, nullptr));
    scheduler.WaitForGroup(group);
    scheduler.WaitForGroup(17);
    EXPECT_EQ(3u, capture.Lines().size());
    EXPECT_TRUE(capture.Contains("Line: 285"));
}

TEST(JobScheduler, JobArraysGrowInStepsOf256)
{
    JobScheduler scheduler(1, 4);
    const int group = scheduler.BeginGroup(1000);
    EXPECT_EQ(1024u, scheduler.GetJobCapacity(group));
    scheduler.WaitForGroup(group);
    const int small = scheduler.BeginGroup(1);
    EXPECT_GE(scheduler.GetJobCapacity(small), 256u);
    scheduler.WaitForGroup(small);
}

TEST(JobScheduler, EmptyGroupWaitReturnsAtOnce)
{
    JobScheduler scheduler(3, 4);
    for (int i = 0; i < 100; ++i)
    {
        const int group = scheduler.BeginGroup(0);
        ASSERT_NE(-1, group);
        scheduler.WaitForGroup(group);
    }
}

TEST(JobScheduler, ThreeWorkersRunEveryJobExactlyOnce)
{
    JobScheduler scheduler(3, 4);
    EXPECT_EQ(3, scheduler.GetWorkerCount());
    const int kJobs = 500;
    for (int round = 0; round < 20; ++round)
    {
        std::vector<Counted> jobs(kJobs);
        std::vector<int> results(kJobs, -1);
        const int group = scheduler.BeginGroup(kJobs);
        ASSERT_NE(-1, group);
        for (int i = 0; i < kJobs; ++i)
        {
            jobs[size_t(i)].input = i + round;
            ASSERT_TRUE(scheduler.SubmitJob(group, CountAndSquare, &jobs[size_t(i)], &results[size_t(i)]));
        }
        scheduler.WaitForGroup(group);
        for (int i = 0; i < kJobs; ++i)
        {
            ASSERT_EQ(1, jobs[size_t(i)].runs.load()) << i;
            ASSERT_EQ((i + round) * (i + round), results[size_t(i)]) << i;
        }
    }
}

namespace
{
struct SharedGroup
{
    JobScheduler* scheduler;
    std::atomic<long> sum{0};
    int seed = 0;
};

int AddOne(void* data)
{
    static_cast<std::atomic<long>*>(data)->fetch_add(1);
    return 0;
}

void* GroupOwner(void* data)
{
    SharedGroup* shared = static_cast<SharedGroup*>(data);
    for (int round = 0; round < 50; ++round)
    {
        int group = -1;
        while ((group = shared->scheduler->BeginGroup(64)) == -1)
            Thread::Sleep(0.001);
        for (int i = 0; i < 64; ++i)
            shared->scheduler->SubmitJob(group, AddOne, &shared->sum, nullptr);
        shared->scheduler->WaitForGroup(group);
        if (shared->sum.load() != long(round + 1) * 64)
            return reinterpret_cast<void*>(1);
    }
    return nullptr;
}
}

TEST(JobScheduler, SeveralOwnersShareTheWorkers)
{
    LogCapture capture; // a fifth owner waits for a free group instead of logging
    JobScheduler scheduler(3, 4);
    SharedGroup shared[4];
    Thread owners[4];
    for (int i = 0; i < 4; ++i)
    {
        shared[i].scheduler = &scheduler;
        owners[i].Run(GroupOwner, &shared[i]);
    }
    for (int i = 0; i < 4; ++i)
        owners[i].WaitForExit();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(50 * 64, shared[i].sum.load()) << i;
    EXPECT_EQ("", capture.Text());
}

namespace
{
struct Gathering
{
    std::atomic<int> arrived{0};
    int expected = 0;
};

// Holds its thread until every job of the burst runs at once, each on a thread of its own.
int WaitForTheOthers(void* data)
{
    Gathering* gathering = static_cast<Gathering*>(data);
    gathering->arrived.fetch_add(1);
    return PollUntil([gathering] { return gathering->arrived.load() >= gathering->expected; }) ? 1 : 0;
}

// Submits a job for every worker and the waiting submitter, which hold their threads until all of
// them run at once, burst after burst; the workers fall asleep between the bursts (their watch
// for work lasts half a millisecond).
void RunGatheringBursts(JobScheduler& scheduler, int bursts)
{
    const int threads = scheduler.GetWorkerCount() + 1;
    for (int burst = 0; burst < bursts; ++burst)
    {
        Thread::Sleep(0.02);
        Gathering gathering;
        gathering.expected = threads;
        std::vector<int> met(size_t(threads), -1);
        const int group = scheduler.BeginGroup(threads);
        ASSERT_NE(-1, group);
        for (int& m : met)
            ASSERT_TRUE(scheduler.SubmitJob(group, WaitForTheOthers, &gathering, &m));
        scheduler.WaitForGroup(group);
        EXPECT_EQ(std::vector<int>(size_t(threads), 1), met) << burst;
    }
}
}

// A burst of submissions wakes one sleeping worker from the submitter and the woken ones wake the
// rest, so every job of the burst finds a thread.
TEST(JobScheduler, ABurstOfJobsWakesEverySleepingWorker)
{
    JobScheduler scheduler(7, 4);
    RunGatheringBursts(scheduler, 3);
}

// On a machine with more runnable threads than processors a worker can lose its processor between
// its last look for work and going to sleep, for milliseconds: the jobs submitted meanwhile must
// still reach it. Threads that only burn processor time make this test's machine such a one.
TEST(JobScheduler, ABurstOfJobsWakesEveryWorkerOnAnOverloadedMachine)
{
    std::atomic<bool> stop{false};
    std::vector<std::thread> burners;
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < 4 * processors; ++i)
        burners.emplace_back([&stop] {
            while (!stop.load(std::memory_order_relaxed))
            {
            }
        });
    {
        JobScheduler scheduler(7, 4);
        RunGatheringBursts(scheduler, 20);
    }
    stop.store(true);
    for (std::thread& burner : burners)
        burner.join();
}

namespace
{
struct NamedJob
{
    std::atomic<int>* running;
    char name[32];
    bool onMainThread;
};

int RecordThreadName(void* data)
{
    NamedJob* job = static_cast<NamedJob*>(data);
    job->running->fetch_add(1);
    // Hold the job until another one runs at the same time, so a worker must have taken one.
    PollUntil([job] { return job->running->load() >= 2; });
    pthread_getname_np(pthread_self(), job->name, sizeof(job->name));
    job->onMainThread = Thread::CurrentThreadIsMainThread();
    return 0;
}
}

TEST(JobScheduler, WorkersAreNamedVornaWorker)
{
    JobScheduler scheduler(3, 4);
    std::atomic<int> running{0};
    NamedJob jobs[4];
    const int group = scheduler.BeginGroup(4);
    for (NamedJob& job : jobs)
    {
        job.running = &running;
        job.name[0] = 0;
        scheduler.SubmitJob(group, RecordThreadName, &job, nullptr);
    }
    scheduler.WaitForGroup(group);
    int onWorkers = 0;
    for (NamedJob& job : jobs)
    {
        if (job.onMainThread)
            continue;
        ++onWorkers;
        EXPECT_STREQ("VornaWorker", job.name);
    }
    EXPECT_GE(onWorkers, 1);
}

TEST(JobScheduler, ProcessWideScheduler)
{
    EXPECT_EQ(nullptr, GetJobScheduler());
    CreateJobScheduler();
    ASSERT_NE(nullptr, GetJobScheduler());
    EXPECT_LE(GetJobScheduler()->GetWorkerCount(), 128);
    EXPECT_EQ(4, GetJobScheduler()->GetGroupCount());
    Counted c;
    const int group = GetJobScheduler()->BeginGroup(1);
    GetJobScheduler()->SubmitJob(group, CountAndSquare, &c, nullptr);
    GetJobScheduler()->WaitForGroup(group);
    EXPECT_EQ(1, c.runs.load());
    DestroyJobScheduler();
    EXPECT_EQ(nullptr, GetJobScheduler());
}

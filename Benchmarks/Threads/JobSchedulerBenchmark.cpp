// 10,000 empty jobs, and a parallel loop, on the job scheduler against a serial loop and TBB.
#include <benchmark/benchmark.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/task_group.h>
#include <cmath>
#include <vector>
#include "PlatformDependent/Win/SystemServices.h"
#include "Runtime/Threads/JobScheduler.h"

namespace
{
// Both scheduler benchmarks go through one shared scheduler: each timed pass opens a group with
// its exact job count, submits that many jobs and waits for the group. The empty-job pair measures
// pure submit-and-finish cost. The three loop benchmarks run Work over one shared array, whole, in
// slices or in TBB ranges, so their times differ only in how the work is handed out.
const int kEmptyJobs = 10000;
const int kLoopSize = 1 << 20;
// Divides kLoopSize exactly: 1048576 / 64 = 16384 elements a slice. A count that left a remainder
// would leave the last elements without a job.
const int kLoopJobs = 64;

JobScheduler& Scheduler()
{
    // Built on the first call and then kept, so creating the scheduler stays out of the timed
    // loops. On 8 processors the first argument is 7.
    static JobScheduler scheduler(GetProcessorCount() - 1, 4);
    return scheduler;
}

int EmptyJob(void*) { return 0; }

void BM_JobSchedulerEmptyJobs(benchmark::State& state)
{
    JobScheduler& scheduler = Scheduler();
    for (auto _ : state)
    {
        const int group = scheduler.BeginGroup(kEmptyJobs);
        for (int i = 0; i < kEmptyJobs; ++i)
            scheduler.SubmitJob(group, EmptyJob, nullptr, nullptr);
        scheduler.WaitForGroup(group);
    }
    state.SetItemsProcessed(state.iterations() * kEmptyJobs);
}

void BM_TbbEmptyTasks(benchmark::State& state)
{
    // TBB's limit counts the calling thread too, and holds only while this object lives.
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, size_t(GetProcessorCount()));
    for (auto _ : state)
    {
        tbb::task_group group;
        for (int i = 0; i < kEmptyJobs; ++i)
            group.run([] {});
        // A task_group must be waited for before it is destroyed at the end of the pass.
        group.wait();
    }
    state.SetItemsProcessed(state.iterations() * kEmptyJobs);
}

std::vector<float>& Data()
{
    static std::vector<float> data = [] {
        std::vector<float> d(kLoopSize);
        for (int i = 0; i < kLoopSize; ++i)
            d[size_t(i)] = float(i % 1000) * 0.5f;
        return d;
    }();
    return data;
}

void Work(float* data, int begin, int end)
{
    // Works in place, so values carry over from pass to pass and between benchmarks: 0 becomes 1,
    // then about 1.414.
    for (int i = begin; i < end; ++i)
        data[i] = std::sqrt(data[i] * data[i] + 1.0f);
}

struct Slice
{
    float* data;
    int begin, end;
};

int SliceJob(void* p)
{
    Slice* s = static_cast<Slice*>(p);
    Work(s->data, s->begin, s->end);
    return 0;
}

void BM_SerialLoop(benchmark::State& state)
{
    std::vector<float>& data = Data();
    for (auto _ : state)
    {
        Work(data.data(), 0, kLoopSize);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kLoopSize);
}

void BM_JobSchedulerParallelLoop(benchmark::State& state)
{
    JobScheduler& scheduler = Scheduler();
    std::vector<float>& data = Data();
    Slice slices[kLoopJobs];
    // Slice 1 covers 16384 up to, not including, 32768. The jobs get pointers into this stack
    // array, so the group must be waited for before the function returns.
    for (int j = 0; j < kLoopJobs; ++j)
        slices[j] = Slice{data.data(), j * (kLoopSize / kLoopJobs), (j + 1) * (kLoopSize / kLoopJobs)};
    for (auto _ : state)
    {
        const int group = scheduler.BeginGroup(kLoopJobs);
        for (Slice& s : slices)
            scheduler.SubmitJob(group, SliceJob, &s, nullptr);
        scheduler.WaitForGroup(group);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kLoopSize);
}

void BM_TbbParallelFor(benchmark::State& state)
{
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, size_t(GetProcessorCount()));
    std::vector<float>& data = Data();
    for (auto _ : state)
    {
        tbb::parallel_for(tbb::blocked_range<int>(0, kLoopSize, kLoopSize / kLoopJobs),
                          [&](const tbb::blocked_range<int>& r) { Work(data.data(), r.begin(), r.end()); });
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kLoopSize);
}
}

// The work runs largely on other threads, which the calling thread's processor time would miss,
// hence wall time.
BENCHMARK(BM_JobSchedulerEmptyJobs)->UseRealTime();
BENCHMARK(BM_TbbEmptyTasks)->UseRealTime();
BENCHMARK(BM_SerialLoop)->UseRealTime();
BENCHMARK(BM_JobSchedulerParallelLoop)->UseRealTime();
BENCHMARK(BM_TbbParallelFor)->UseRealTime();

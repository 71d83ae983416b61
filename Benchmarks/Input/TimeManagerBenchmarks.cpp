// Frame pacing at 60 frames per second: the 99th percentile of the deviation of
// each frame interval from its target, for TimeManager::Sync against a pacer
// that sleeps to absolute deadlines with clock_nanosleep. Each iteration is one
// frame of 1 ms of work (a spin on the clock) followed by the pacer's wait; the
// counters give the percentile in microseconds. A side-by-side run gives both
// pacers' percentiles and processor times per frame under the same load; on a
// virtual machine its 99th percentiles vary from run to run with the host's
// scheduling, so take the median of repetitions (--benchmark_repetitions=5).
#include <time.h>
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>
#include <benchmark/benchmark.h>
#include "PlatformDependent/Win/SystemServices.h"
#include "Runtime/Input/TimeManager.h"

namespace
{
const int kFrames = 300;
const double kTargetFrameRate = 60.0;
// The limiter's frame: 1/rate - 0.0001 s; the pacer uses the same period.
const double kFramePeriod = 1.0 / kTargetFrameRate - 0.0001;

const double kFrameWork = 0.001;

void DoFrameWork(double frameStart)
{
    while (GetTimeSinceStartup() - frameStart < kFrameWork)
    {
    }
}

// The given percentile (0 to 1) of the intervals' deviations from the period, in microseconds.
double PercentileMicroseconds(std::vector<double> intervals, double fraction, double period = kFramePeriod)
{
    for (double& interval : intervals)
        interval = std::fabs(interval - period) * 1e6;
    std::sort(intervals.begin(), intervals.end());
    return intervals[size_t(fraction * double(intervals.size() - 1))];
}

double Percentile99Microseconds(const std::vector<double>& intervals) { return PercentileMicroseconds(intervals, 0.99); }

void BM_SyncJitter60(benchmark::State& state)
{
    TimeManager time(MemLabelId(kMemManagerId), kCreateObjectDefault);
    std::vector<double> intervals;
    intervals.reserve(kFrames);
    time.Sync(float(kTargetFrameRate));
    double last = GetTimeSinceStartup();
    for (auto _ : state)
    {
        DoFrameWork(last);
        time.Sync(float(kTargetFrameRate));
        const double now = GetTimeSinceStartup();
        intervals.push_back(now - last);
        last = now;
    }
    state.counters["p99_jitter_us"] = Percentile99Microseconds(intervals);
}
BENCHMARK(BM_SyncJitter60)->Iterations(kFrames)->UseRealTime()->Unit(benchmark::kMillisecond);

void AddSeconds(timespec& t, double seconds)
{
    const long long ns = t.tv_nsec + (long long)(seconds * 1e9);
    t.tv_sec += time_t(ns / 1000000000LL);
    t.tv_nsec = long(ns % 1000000000LL);
}

// The pacer: sleeps to the next absolute deadline, one period after the last.
void SleepToNextDeadline(timespec& deadline, double period)
{
    AddSeconds(deadline, period);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) != 0)
    {
    }
}

void BM_NanosleepPacer60(benchmark::State& state)
{
    std::vector<double> intervals;
    intervals.reserve(kFrames);
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    double last = GetTimeSinceStartup();
    for (auto _ : state)
    {
        DoFrameWork(last);
        SleepToNextDeadline(deadline, kFramePeriod);
        const double now = GetTimeSinceStartup();
        intervals.push_back(now - last);
        last = now;
    }
    state.counters["p99_jitter_us"] = Percentile99Microseconds(intervals);
}
BENCHMARK(BM_NanosleepPacer60)->Iterations(kFrames)->UseRealTime()->Unit(benchmark::kMillisecond);

double ThreadCpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Both pacers in one run, 60 frames per second with 1 ms of work per frame, in
// blocks of 30 frames (the argument: how many of each), one of each per pair in an
// order drawn for every pair, so that both meet the same machine load and a
// disturbance that recurs with the pairs' period does not always meet the same one.
// The first two intervals of a block (the switch between pacers) are not counted.
// Counters: the 50th, 90th and 99th percentiles of the interval deviation of each,
// in microseconds, and the ratio of the 99th (limiter / pacer); the processor time of
// this thread per frame, work included, in milliseconds, and its ratio.
// One block of frames, each 1 ms of work then the wait; appends the intervals after
// the first `skipped` and returns this thread's processor time.
template<class Wait>
double PaceBlock(int frames, int skipped, Wait wait, std::vector<double>& intervals)
{
    double last = GetTimeSinceStartup();
    const double cpuStart = ThreadCpuSeconds();
    for (int i = 0; i < frames; ++i)
    {
        DoFrameWork(last);
        wait();
        const double now = GetTimeSinceStartup();
        if (i >= skipped)
            intervals.push_back(now - last);
        last = now;
    }
    return ThreadCpuSeconds() - cpuStart;
}

void BM_PacingSideBySide60(benchmark::State& state)
{
    const int blocks = int(state.range(0));
    const int framesPerBlock = 30;
    const int skipped = 2;
    for (auto _ : state)
    {
        TimeManager time(MemLabelId(kMemManagerId), kCreateObjectDefault);
        std::vector<double> syncIntervals, pacerIntervals;
        double syncCpu = 0.0, pacerCpu = 0.0;
        std::mt19937 order(20261216u);
        for (int block = 0; block < blocks; ++block)
        {
            const bool syncFirst = (order() & 1u) != 0;
            for (int turn = 0; turn < 2; ++turn)
            {
                if ((turn == 0) == syncFirst)
                {
                    syncCpu += PaceBlock(framesPerBlock, skipped, [&time] { time.Sync(float(kTargetFrameRate)); }, syncIntervals);
                    continue;
                }
                timespec deadline;
                clock_gettime(CLOCK_MONOTONIC, &deadline);
                pacerCpu += PaceBlock(framesPerBlock, skipped, [&deadline] { SleepToNextDeadline(deadline, kFramePeriod); }, pacerIntervals);
            }
        }
        const double syncP99 = Percentile99Microseconds(syncIntervals);
        const double pacerP99 = Percentile99Microseconds(pacerIntervals);
        state.counters["sync_p50_us"] = PercentileMicroseconds(syncIntervals, 0.5);
        state.counters["pacer_p50_us"] = PercentileMicroseconds(pacerIntervals, 0.5);
        state.counters["sync_p90_us"] = PercentileMicroseconds(syncIntervals, 0.9);
        state.counters["pacer_p90_us"] = PercentileMicroseconds(pacerIntervals, 0.9);
        const double syncCpuMs = syncCpu * 1e3 / double(blocks * framesPerBlock);
        const double pacerCpuMs = pacerCpu * 1e3 / double(blocks * framesPerBlock);
        state.counters["sync_p99_us"] = syncP99;
        state.counters["pacer_p99_us"] = pacerP99;
        state.counters["p99_ratio"] = pacerP99 > 0.0 ? syncP99 / pacerP99 : 0.0;
        state.counters["sync_cpu_ms"] = syncCpuMs;
        state.counters["pacer_cpu_ms"] = pacerCpuMs;
        state.counters["cpu_ratio"] = pacerCpuMs > 0.0 ? syncCpuMs / pacerCpuMs : 0.0;
    }
}
// 10 blocks for a quick look; 60 blocks (a minute) put a few tens of intervals beyond the 99th
// percentile, which a host's scheduling otherwise decides alone.
BENCHMARK(BM_PacingSideBySide60)->Arg(10)->Arg(60)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// A fresh limiter with frames that do no work: 120 frames at 30 per second,
// then a clock_nanosleep pacer of the same period. Counters: both 99th
// percentiles of the interval deviation, their ratio (limiter / pacer) and the
// seconds the limiter's 120 frames took (4 when every frame is paced).
void BM_LightFramesPacingRatio30(benchmark::State& state)
{
    const int frames = 120;
    const double period = 1.0 / 30.0 - 0.0001;
    for (auto _ : state)
    {
        TimeManager time(MemLabelId(kMemManagerId), kCreateObjectDefault);
        std::vector<double> syncIntervals, pacerIntervals;
        double last = GetTimeSinceStartup();
        const double start = last;
        for (int i = 0; i < frames; ++i)
        {
            time.Sync(30.0f);
            const double now = GetTimeSinceStartup();
            if (i > 0)
                syncIntervals.push_back(now - last);
            last = now;
        }
        const double syncSeconds = last - start;
        timespec deadline;
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        last = GetTimeSinceStartup();
        for (int i = 0; i < frames; ++i)
        {
            SleepToNextDeadline(deadline, period);
            const double now = GetTimeSinceStartup();
            pacerIntervals.push_back(now - last);
            last = now;
        }
        const double syncP99 = PercentileMicroseconds(syncIntervals, 0.99, period);
        const double pacerP99 = PercentileMicroseconds(pacerIntervals, 0.99, period);
        state.counters["sync_p99_us"] = syncP99;
        state.counters["pacer_p99_us"] = pacerP99;
        state.counters["p99_ratio"] = pacerP99 > 0.0 ? syncP99 / pacerP99 : 0.0;
        state.counters["sync_seconds"] = syncSeconds;
    }
}
BENCHMARK(BM_LightFramesPacingRatio30)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();

// Frame pacing at 60 frames per second: the 99th percentile of the deviation of
// each frame interval from its target, for TimeManager::Sync against a pacer
// that sleeps to absolute deadlines with clock_nanosleep. Each iteration is one
// frame of 1 ms of work (a spin on the clock) followed by the pacer's wait; the
// counters give the percentile in microseconds.
#include <time.h>
#include <algorithm>
#include <cmath>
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

double Percentile99Microseconds(std::vector<double> intervals)
{
    for (double& interval : intervals)
        interval = std::fabs(interval - kFramePeriod) * 1e6;
    std::sort(intervals.begin(), intervals.end());
    return intervals[size_t(0.99 * double(intervals.size() - 1))];
}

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
        AddSeconds(deadline, kFramePeriod);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) != 0)
        {
        }
        const double now = GetTimeSinceStartup();
        intervals.push_back(now - last);
        last = now;
    }
    state.counters["p99_jitter_us"] = Percentile99Microseconds(intervals);
}
BENCHMARK(BM_NanosleepPacer60)->Iterations(kFrames)->UseRealTime()->Unit(benchmark::kMillisecond);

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
            AddSeconds(deadline, period);
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) != 0)
            {
            }
            const double now = GetTimeSinceStartup();
            pacerIntervals.push_back(now - last);
            last = now;
        }
        auto p99 = [period](std::vector<double> intervals) {
            for (double& interval : intervals)
                interval = std::fabs(interval - period) * 1e6;
            std::sort(intervals.begin(), intervals.end());
            return intervals[size_t(0.99 * double(intervals.size() - 1))];
        };
        const double syncP99 = p99(syncIntervals);
        const double pacerP99 = p99(pacerIntervals);
        state.counters["sync_p99_us"] = syncP99;
        state.counters["pacer_p99_us"] = pacerP99;
        state.counters["p99_ratio"] = pacerP99 > 0.0 ? syncP99 / pacerP99 : 0.0;
        state.counters["sync_seconds"] = syncSeconds;
    }
}
BENCHMARK(BM_LightFramesPacingRatio30)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();

// A profiler sample pair, inactive and recording, against the clock reads it is
// measured in: one clock_gettime for an inactive pair, two for a recorded one.
#include <benchmark/benchmark.h>
#include <ctime>
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerManager.h"

namespace
{
ProfilerInformation gBenchMarker("Bench.Sample", kProfilerOther);

void BM_ClockGettimeOnce(benchmark::State& state)
{
    timespec t;
    for (auto _ : state)
    {
        clock_gettime(CLOCK_MONOTONIC, &t);
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(BM_ClockGettimeOnce);

void BM_ClockGettimeTwice(benchmark::State& state)
{
    timespec t;
    for (auto _ : state)
    {
        clock_gettime(CLOCK_MONOTONIC, &t);
        benchmark::DoNotOptimize(t);
        clock_gettime(CLOCK_MONOTONIC, &t);
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(BM_ClockGettimeTwice);

void BM_ProfilerPairInactive(benchmark::State& state)
{
    InitializeProfiler();
    for (auto _ : state)
    {
        profiler_begin(&gBenchMarker, nullptr);
        profiler_end();
    }
    CleanupProfiler();
}
BENCHMARK(BM_ProfilerPairInactive);

void BM_ProfilerPairRecording(benchmark::State& state)
{
    InitializeProfiler();
    ProfilerManager& manager = *GetProfilerManagerPtr();
    manager.SetEnabled(true);
    manager.StartNewFrame();
    manager.EnterRegion(kProfilerPlayerLoopRegion);
    int inFrame = 0;
    for (auto _ : state)
    {
        profiler_begin(&gBenchMarker, nullptr);
        profiler_end();
        // A new frame long before the sample array fills (its cost is spread over the pairs).
        if (++inFrame == 100000)
        {
            manager.LeaveRegion(kProfilerPlayerLoopRegion);
            manager.EndFrame();
            manager.StartNewFrame();
            manager.EnterRegion(kProfilerPlayerLoopRegion);
            inFrame = 0;
        }
    }
    manager.LeaveRegion(kProfilerPlayerLoopRegion);
    manager.EndFrame();
    CleanupProfiler();
}
BENCHMARK(BM_ProfilerPairRecording);
}

BENCHMARK_MAIN();

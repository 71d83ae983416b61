// Format into an engine string against snprintf into a stack buffer; the engine
// string of the same text alone shows the allocator's share of Format.
#include <benchmark/benchmark.h>
#include <cstdio>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/Format.h"

// As in a running player: the main thread's heaps set up as at start-up, and a string alive in
// the string heap, so that a string made and freed in a loop does not release its heap's pool
// each time (an empty pool is released at once).
int main(int argc, char** argv)
{
    MemoryManager::ThreadInitialize();
    const EngineString live("a string that outlives the benchmarks, longer than the in-place buffer");
    benchmark::DoNotOptimize(live.data());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

namespace
{
void BM_Format(benchmark::State& state)
{
    int i = 0;
    for (auto _ : state)
    {
        EngineString s = Format("Object %d of %s at %.3f", ++i, "Transform", 1.25);
        benchmark::DoNotOptimize(s.data());
    }
}

void BM_Snprintf(benchmark::State& state)
{
    int i = 0;
    char buffer[256];
    for (auto _ : state)
    {
        std::snprintf(buffer, sizeof(buffer), "Object %d of %s at %.3f", ++i, "Transform", 1.25);
        benchmark::DoNotOptimize(buffer);
    }
}

// The result string of Format without the formatting: one allocation and copy.
void BM_EngineStringOfFormattedText(benchmark::State& state)
{
    char buffer[256];
    const int length = std::snprintf(buffer, sizeof(buffer), "Object %d of %s at %.3f", 1, "Transform", 1.25);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(buffer);
        EngineString s(buffer, size_t(length));
        benchmark::DoNotOptimize(s.data());
    }
}
}

BENCHMARK(BM_Format);
BENCHMARK(BM_Snprintf);
BENCHMARK(BM_EngineStringOfFormattedText);

// Format into an engine string against snprintf into a stack buffer; the engine
// string of the same text alone shows the allocator's share of Format.
#include <benchmark/benchmark.h>
#include <cstdio>
#include "Runtime/Utilities/Format.h"

BENCHMARK_MAIN();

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

// Format into an engine string against snprintf into a stack buffer.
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
}

BENCHMARK(BM_Format);
BENCHMARK(BM_Snprintf);

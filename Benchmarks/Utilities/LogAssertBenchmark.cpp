// One logged message (DebugStringToFile into a log file) against fprintf + fflush of the same line.
#include <benchmark/benchmark.h>
#include <cstdio>
#include "Runtime/Utilities/LogAssert.h"

namespace
{
void BM_DebugStringToFile(benchmark::State& state)
{
    ReopenLogFileForWriting("/dev/null");
    for (auto _ : state)
        DebugStringToFile("Something happened", 0, "Runtime/Utilities/LogAssert", 42, kLog);
    CloseLogFile();
}

void BM_FprintfFflush(benchmark::State& state)
{
    FILE* file = std::fopen("/dev/null", "w");
    for (auto _ : state)
    {
        std::fprintf(file, "%s \n(Filename: %s Line: %li)\n\n", "Something happened\n", "Runtime/Utilities/LogAssert", 42L);
        std::fflush(file);
    }
    std::fclose(file);
}
}

BENCHMARK(BM_DebugStringToFile);
BENCHMARK(BM_FprintfFflush);

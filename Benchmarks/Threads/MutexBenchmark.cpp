// Uncontended and contended lock/unlock: Mutex against std::recursive_mutex.
#include <benchmark/benchmark.h>
#include <mutex>
#include "Runtime/Threads/Mutex.h"

namespace
{
// Each pass takes a lock, increments one shared counter and unlocks at scope end, so the
// four-thread runs measure contention. The counter can be a plain long because increments happen
// under the running benchmark's lock.
Mutex s_Mutex;
std::recursive_mutex s_StdMutex;
long s_Counter = 0;

void BM_Mutex(benchmark::State& state)
{
    for (auto _ : state)
    {
        Mutex::AutoLock lock(s_Mutex);
        benchmark::DoNotOptimize(++s_Counter);
    }
}

void BM_StdRecursiveMutex(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::lock_guard<std::recursive_mutex> lock(s_StdMutex);
        benchmark::DoNotOptimize(++s_Counter);
    }
}
}

BENCHMARK(BM_Mutex)->Threads(1)->Threads(4);
BENCHMARK(BM_StdRecursiveMutex)->Threads(1)->Threads(4);

// The development console: AddEntry from four threads against a mutex-guarded std::deque
// push of the same texts.
#include <benchmark/benchmark.h>
#include <deque>
#include <mutex>
#include <string>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Misc/DeveloperConsole.h"

namespace
{
const char kMessage[] = "NullReferenceException: Object reference not set to an instance of an object";
const char kTrace[] = "Game.Update () (at Assets/Game.cs:42)";

// Shared by the four threads; only thread 0 creates and deletes it.
DeveloperConsole* gBenchConsole = nullptr;

void BM_AddEntry(benchmark::State& state)
{
    // The library holds all threads at a barrier on entering and leaving the timed loop. The
    // console therefore exists before any thread adds to it, and is deleted after the last
    // AddEntry.
    if (state.thread_index() == 0)
        gBenchConsole = VORNA_NEW(DeveloperConsole, kMemUtility)();
    for (auto _ : state)
        gBenchConsole->AddEntry(kMessage, kTrace, 0);
    if (state.thread_index() == 0)
    {
        VORNA_DELETE(gBenchConsole, kMemUtility);
        gBenchConsole = nullptr;
    }
}
BENCHMARK(BM_AddEntry)->Threads(4)->UseRealTime();

std::mutex gDequeLock;
std::deque<std::string> gDeque;

void BM_MutexDequePush(benchmark::State& state)
{
    for (auto _ : state)
    {
        // The text is built before the lock is taken, so the threads contend only for the push and
        // the trim.
        std::string text = std::string(kMessage) + "\n> " + kTrace;
        std::lock_guard<std::mutex> lock(gDequeLock);
        gDeque.push_back(std::move(text));
        // At most ten texts are kept: the eleventh push drops the oldest.
        if (gDeque.size() > 10)
            gDeque.pop_front();
    }
}
BENCHMARK(BM_MutexDequePush)->Threads(4)->UseRealTime();
}

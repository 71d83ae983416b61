// 100,000 delayed calls scheduled and then run in one Update, against the same
// records pushed into and popped from a std::priority_queue.
#include <queue>
#include <random>
#include <vector>
#include <benchmark/benchmark.h>
#include "Benchmarks/BaseClasses/SceneBenchmarkSupport.h"
#include "Runtime/GameCode/DelayedCallManager.h"

namespace DelayedCallManagerBenchmarks
{

namespace
{
const int kCount = 100000;
// The clock the manager reads through Now(). It moves only when the benchmark sets it, so no real
// waiting takes place.
double s_Now = 0.0;
int s_Calls = 0;

double Now() { return s_Now; }
int Frame() { return 1; }
void Count(Object*, void*) { ++s_Calls; }

const std::vector<float>& Delays()
{
    // Filled on the first call from a fixed seed and then shared, so both benchmarks schedule the
    // same delays in the same order.
    static std::vector<float> delays;
    if (delays.empty())
    {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> delay(0.001f, 10.0f);
        for (int i = 0; i < kCount; ++i)
            delays.push_back(delay(random));
    }
    return delays;
}

void BM_DelayedCallManager(benchmark::State& state)
{
    SceneBenchmarkStartUp();
    DelayedCallTimeServices clock;
    clock.getCurTime = &Now;
    clock.getFrameCount = &Frame;
    SetDelayedCallTimeServices(clock);
    DelayedCallManager* manager = static_cast<DelayedCallManager*>(Object::Produce(CLASS_DelayedCallManager));
    Object* target = Object::Produce(CLASS_EditorExtension);
    const std::vector<float>& delays = Delays();
    for (auto _ : state)
    {
        // The clock goes back to 0 before scheduling. Left at 20 from the previous iteration, it
        // would make the new calls due after 20, and the Update below would not reach them.
        s_Now = 0.0;
        for (float d : delays)
            manager->CallDelayed(&Count, target->GetInstanceID(), d, nullptr, 0.0f, nullptr, 2);
        // The delays stay below 10, so at 20 a single Update finds the whole batch due.
        s_Now = 20.0;
        manager->Update(2);
    }
    benchmark::DoNotOptimize(s_Calls);
    state.SetItemsProcessed(state.iterations() * kCount);
    DestroySingleObject(manager);
    DestroySingleObject(target);
}
BENCHMARK(BM_DelayedCallManager)->Unit(benchmark::kMillisecond);

void BM_PriorityQueue(benchmark::State& state)
{
    typedef DelayedCallManager::Callback Callback;
    // std::priority_queue keeps its greatest element on top, so comparing with > brings the
    // earliest time there.
    auto later = [](const Callback& a, const Callback& b) { return a.time > b.time; };
    // Null will do as the target, because Count ignores both of its arguments.
    Object* target = nullptr;
    const std::vector<float>& delays = Delays();
    for (auto _ : state)
    {
        std::priority_queue<Callback, std::vector<Callback>, decltype(later)> queue(later);
        for (float d : delays)
        {
            Callback c = {};
            c.time = d;
            c.call = &Count;
            queue.push(c);
        }
        while (!queue.empty() && queue.top().time <= 20.0f)
        {
            // The record is copied out before pop, which destroys the top element.
            Callback c = queue.top();
            queue.pop();
            c.call(target, c.userData);
        }
    }
    benchmark::DoNotOptimize(s_Calls);
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_PriorityQueue)->Unit(benchmark::kMillisecond);
}
}  // namespace DelayedCallManagerBenchmarks

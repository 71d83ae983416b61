// 10,000 coroutines that yield null, stepped by one after-Update pass per frame, against
// 10,000 native delayed calls that reschedule themselves the same way (mode 10).
#include <benchmark/benchmark.h>
#include "Benchmarks/Mono/MonoBenchmarkRuntime.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"

namespace
{
// Compares the cost per frame of 10,000 script coroutines with that of 10,000 native delayed
// calls, both stepped by the delayed call manager. Time is simulated: RunFrame advances gFrame,
// which serves as both the frame count and the current time, then runs one pass. Both benchmarks
// use the same ticker object, and the native one stops its coroutines first and starts them again
// afterwards.
enum
{
    kCount = 10000,
    kNextFrameAfterUpdate = DelayedCallManager::kRunDynamicFrameRate | DelayedCallManager::kWaitForNextFrame,
};

int gFrame = 0;

void InstallFrameClock()
{
    DelayedCallTimeServices clock;
    // Time moves by one whole second per frame, so a call with zero delay is due by the next
    // frame.
    clock.getCurTime = [] { return double(gFrame); };
    clock.getFrameCount = [] { return gFrame; };
    SetDelayedCallTimeServices(clock);
}

// One frame: the clock advances and the after-Update pass runs.
void RunFrame()
{
    // The frame number must advance before the pass, since the native calls wait for a later frame
    // than the one that queued them.
    ++gFrame;
    GetDelayedCallManager().Update(DelayedCallManager::kRunDynamicFrameRate);
}

// One active game object whose Ticker runs 10,000 coroutines, made once.
MonoBehaviour* GetTicker()
{
    static MonoBehaviour* s_Ticker = nullptr;
    if (s_Ticker != nullptr || !StartBenchmarkRuntime())
        return s_Ticker;
    // The clock is installed before the first coroutine starts, so the simulated time applies from
    // the beginning.
    InstallFrameClock();
    MonoScript* script = MakeBenchmarkScript("Ticker");
    if (script == nullptr)
        return nullptr;
    MonoBehaviour* behaviour = MakeBenchmarkBehaviour(*script);
    for (int i = 0; i < kCount; ++i)
        if (behaviour->StartCoroutineByName("Tick", nullptr) == nullptr)
            return nullptr;
    // The pointer is stored only once all coroutines have started, so a partly started ticker is
    // not handed out.
    s_Ticker = behaviour;
    return s_Ticker;
}

void BM_CoroutinesYieldingNull(benchmark::State& state)
{
    if (GetTicker() == nullptr)
        return state.SkipWithError("coroutines not started");
    for (auto _ : state)
        RunFrame();
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}
BENCHMARK(BM_CoroutinesYieldingNull)->Unit(benchmark::kMicrosecond);

int gNativeSteps = 0;

// Each call queues one successor with the same object and user data, which holds the number of
// pending calls at 10,000 from frame to frame.
void NativeStep(Object* object, void* userData)
{
    ++gNativeSteps;
    GetDelayedCallManager().CallDelayed(&NativeStep, object->GetInstanceID(), 0.0f, userData, 0.0f, nullptr,
                                        kNextFrameAfterUpdate);
}

void BM_NativeDelayedCallsRescheduled(benchmark::State& state)
{
    MonoBehaviour* ticker = GetTicker();
    if (ticker == nullptr)
        return state.SkipWithError("coroutines not started");
    // The coroutines are paused meanwhile: only the native calls are in the set.
    ticker->StopAllCoroutines();
    for (int i = 0; i < kCount; ++i)
        GetDelayedCallManager().CallDelayed(&NativeStep, ticker->GetInstanceID(), 0.0f, nullptr, 0.0f, nullptr,
                                            kNextFrameAfterUpdate);
    for (auto _ : state)
        RunFrame();
    // Each step has queued its successor, so calls are still pending after the loop. Left in
    // place, they would add work to later frames.
    GetDelayedCallManager().CancelCallDelayed(ticker->GetInstanceID(), &NativeStep, nullptr, nullptr);
    // Restarting restores the state GetTicker promises, so the coroutine benchmark can run after
    // this one.
    for (int i = 0; i < kCount; ++i)
        ticker->StartCoroutineByName("Tick", nullptr);
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
    benchmark::DoNotOptimize(gNativeSteps);
}
BENCHMARK(BM_NativeDelayedCallsRescheduled)->Unit(benchmark::kMicrosecond);
}

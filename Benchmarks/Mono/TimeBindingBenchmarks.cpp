// Time.deltaTime and Input.GetKey(KeyCode.Space) from C# against an empty guarded internal
// call in the same loop, to show what reading the time and input managers adds to the call.
#include <benchmark/benchmark.h>
#include "BenchmarkProbeBindings.gen.h"
#include "Benchmarks/Mono/MonoBenchmarkRuntime.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"

void BenchmarkProbe_Empty() {}

namespace TimeBindingBenchmarks
{

namespace
{
const int kCallsPerLoop = 1000;

MonoMethod* Loop(const char* name)
{
    static TimeManager* s_Time = nullptr;
    static InputManager* s_Input = nullptr;
    if (!StartBenchmarkRuntime())
        return nullptr;
    if (s_Time == nullptr)
    {
        s_Time = static_cast<TimeManager*>(Object::Produce(CLASS_TimeManager));
        SetManagerPtrInContext(ManagerContext::kTimeManager, s_Time);
    }
    if (s_Input == nullptr)
    {
        // Space held: the call reads the key sets as in a game.
        s_Input = static_cast<InputManager*>(Object::Produce(CLASS_InputManager));
        if (s_Input != nullptr)
            s_Input->SetKeyState(32, true);
        SetManagerPtrInContext(ManagerContext::kInputManager, s_Input);
    }
    MonoClass* loops = GetBenchmarkClass("BindingLoops");
    return loops != nullptr ? mono_class_get_method_from_name(loops, name, 1) : nullptr;
}

void RunLoop(benchmark::State& state, const char* name)
{
    MonoMethod* loop = Loop(name);
    if (loop == nullptr)
        return state.SkipWithError("runtime did not start");
    int count = kCallsPerLoop;
    void* arguments[] = { &count };
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(mono_runtime_invoke(loop, nullptr, arguments, &exception));
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}

void BM_EmptyInternalCall(benchmark::State& state) { RunLoop(state, "Empty"); }
BENCHMARK(BM_EmptyInternalCall);

void BM_TimeDeltaTime(benchmark::State& state) { RunLoop(state, "DeltaTime"); }
BENCHMARK(BM_TimeDeltaTime);

void BM_InputGetKeySpace(benchmark::State& state) { RunLoop(state, "GetKeySpace"); }
BENCHMARK(BM_InputGetKeySpace);
}
}  // namespace TimeBindingBenchmarks

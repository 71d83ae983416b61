// 1,000,000 evaluations of a two-key gradient from C# through Gradient.Evaluate against the same
// interpolation written in C#, in loops of 1,000 calls.
#include <benchmark/benchmark.h>
#include "Benchmarks/Mono/MonoBenchmarkRuntime.h"

namespace
{
// The count goes to the script as its argument and into the item total, so the reported rate is
// per gradient evaluation.
const int kGradientCallsPerLoop = 1000;
// Passed to Iterations(), which fixes the number of timed iterations instead of letting the
// library pick it: 1000 iterations of 1000 calls.
const int kGradientLoops = 1000;

void RunGradientLoop(benchmark::State& state, const char* name)
{
    MonoClass* loops = StartBenchmarkRuntime() ? GetBenchmarkClass("GradientLoops") : nullptr;
    MonoMethod* loop = loops != nullptr ? mono_class_get_method_from_name(loops, name, 1) : nullptr;
    if (loop == nullptr)
        return state.SkipWithError("runtime did not start");
    int count = kGradientCallsPerLoop;
    // Mono takes a value-type argument as a pointer to it, so count has to outlive the invoke
    // loop.
    void* arguments[] = { &count };
    InvokeBenchmarkLoop(state, loop, arguments);
    state.SetItemsProcessed(int64_t(state.iterations()) * kGradientCallsPerLoop);
}

void BM_GradientEvaluateFromScript(benchmark::State& state) { RunGradientLoop(state, "Evaluate"); }
BENCHMARK(BM_GradientEvaluateFromScript)->Iterations(kGradientLoops);

void BM_GradientInterpolationInScript(benchmark::State& state) { RunGradientLoop(state, "Managed"); }
BENCHMARK(BM_GradientInterpolationInScript)->Iterations(kGradientLoops);
}  // namespace

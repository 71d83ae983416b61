// Calling an empty static managed method: through ScriptingInvocation, through the
// runtime's invoke directly, and through an unmanaged thunk. Starts the runtime once from
// the benchmark data folder.
// The runtime and the world come from MonoBenchmarkRuntime.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <cstdio>
#include <string>
#include "Benchmarks/Mono/MonoBenchmarkRuntime.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

namespace
{
// Compares three ways to call one empty managed method, so that what is timed is the cost of the
// call itself. Each benchmark first goes through StartRuntime, which looks the method up once and
// keeps it in gEmpty for the others.
MonoMethod* gEmpty = nullptr;

bool StartRuntime()
{
    // If either step fails, gEmpty stays null and the next benchmark tries again.
    if (gEmpty == nullptr && StartBenchmarkRuntime())
        if (MonoClass* calls = GetBenchmarkClass("Calls"))
            gEmpty = mono_class_get_method_from_name(calls, "Empty", 0);
    return gEmpty != nullptr;
}

void BM_ScriptingInvocation(benchmark::State& state)
{
    if (!StartRuntime())
        return state.SkipWithError("runtime did not start");
    ScriptingMethod method = MakeScriptingMethod(gEmpty);
    for (auto _ : state)
    {
        // Built inside the loop, so its construction is part of the measured cost; the
        // ScriptingMethod above is made once outside.
        ScriptingInvocation invocation(&method);
        MonoObject* exception;
        benchmark::DoNotOptimize(invocation.Invoke(&exception));
    }
}
BENCHMARK(BM_ScriptingInvocation);

void BM_RuntimeInvoke(benchmark::State& state)
{
    if (!StartRuntime())
        return state.SkipWithError("runtime did not start");
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(mono_runtime_invoke(gEmpty, nullptr, nullptr, &exception));
    }
}
BENCHMARK(BM_RuntimeInvoke);

void BM_UnmanagedThunk(benchmark::State& state)
{
    if (!StartRuntime())
        return state.SkipWithError("runtime did not start");
    typedef void* (*GetThunk)(MonoMethod*);
    // Looked up by name in the loaded Mono module, so a runtime without this function skips the
    // benchmark instead of failing to link.
    GetThunk getThunk = reinterpret_cast<GetThunk>(dlsym(gMonoModule, "mono_method_get_unmanaged_thunk"));
    if (getThunk == nullptr)
        return state.SkipWithError("no unmanaged thunks");
    // An unmanaged thunk takes the method's own parameters, none here, followed by an address for
    // the exception.
    typedef void (*EmptyThunk)(MonoException**);
    // Fetched once before timing, so creating the thunk is not counted.
    EmptyThunk thunk = reinterpret_cast<EmptyThunk>(getThunk(gEmpty));
    for (auto _ : state)
    {
        MonoException* exception = nullptr;
        thunk(&exception);
        benchmark::DoNotOptimize(exception);
    }
}
BENCHMARK(BM_UnmanagedThunk);
}

BENCHMARK_MAIN();

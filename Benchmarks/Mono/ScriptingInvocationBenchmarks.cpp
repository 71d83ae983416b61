// Calling an empty static managed method: through ScriptingInvocation, through the
// runtime's invoke directly, and through an unmanaged thunk. Starts the runtime once from
// the benchmark data folder.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <cstdio>
#include <string>
#include "Runtime/Mono/MonoDomainStartup.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

namespace
{
MonoMethod* gEmpty = nullptr;

bool StartRuntime()
{
    static bool started = false;
    if (started)
        return gEmpty != nullptr;
    started = true;
    std::string data = VORNA_MONO_BENCHMARK_DATA;
    InstallMonoDomainStartup();
    MonoPathList folders;
    folders.push_back((data + "/Managed").c_str());
    folders.push_back((data + "/Mono/lib").c_str());
    if (!LoadMono(folders, (data + "/Mono/etc").c_str(), (data + "/Mono/" kMonoLibraryFileName).c_str(), "", false))
        return false;
    MonoAssembly* assembly =
        mono_domain_assembly_open(mono_domain_get(), (data + "/Managed/VornaBenchmarks.dll").c_str());
    MonoClass* calls = assembly ? mono_class_from_name(mono_assembly_get_image(assembly), "VornaBenchmarks", "Calls") : nullptr;
    gEmpty = calls ? mono_class_get_method_from_name(calls, "Empty", 0) : nullptr;
    return gEmpty != nullptr;
}

void BM_ScriptingInvocation(benchmark::State& state)
{
    if (!StartRuntime())
        return state.SkipWithError("runtime did not start");
    ScriptingMethod method = MakeScriptingMethod(gEmpty);
    for (auto _ : state)
    {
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
    GetThunk getThunk = reinterpret_cast<GetThunk>(dlsym(gMonoModule, "mono_method_get_unmanaged_thunk"));
    if (getThunk == nullptr)
        return state.SkipWithError("no unmanaged thunks");
    typedef void (*EmptyThunk)(MonoException**);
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

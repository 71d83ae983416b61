// ComputeBuffer.SetData of 16 MB from C# (the recording device keeps compute buffers in memory)
// against memcpy of the same bytes.
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>
#include "Benchmarks/Mono/MonoBenchmarkRuntime.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"

namespace
{
// Times uploading 4,194,304 floats from a script into a compute buffer against a plain memcpy of
// as many bytes. Script methods make the buffer and the data once, and a third method runs the
// timed uploads. A recording device stands in for graphics hardware, so no transfer to a GPU is
// part of the result. Both benchmarks report 16,777,216 bytes per iteration.
const int kFloats = 4 << 20;  // 16 MB

MonoMethod* ComputeLoop(const char* name, int parameters)
{
    MonoClass* loops = GetBenchmarkClass("ComputeLoops");
    return loops != nullptr ? mono_class_get_method_from_name(loops, name, parameters) : nullptr;
}

void BM_ComputeBufferSetDataFromScript(benchmark::State& state)
{
    // The runtime is started here, ahead of the first class lookup.
    MonoMethod* makeBuffer = StartBenchmarkRuntime() ? ComputeLoop("MakeBuffer", 1) : nullptr;
    MonoMethod* makeData = ComputeLoop("MakeData", 1);
    MonoMethod* loop = ComputeLoop("SetData", 2);
    if (makeBuffer == nullptr || makeData == nullptr || loop == nullptr)
        return state.SkipWithError("runtime did not start");
    RecordingGfxDevice device;
    // Declared after the device, the scope is destroyed before it, so it does not outlive the
    // device it points to.
    ScopedGfxDevice scope(&device);
    int count = kFloats;
    void* countArgument[] = { &count };
    MonoObject* buffer = mono_runtime_invoke(makeBuffer, nullptr, countArgument, nullptr);
    MonoObject* data = mono_runtime_invoke(makeData, nullptr, countArgument, nullptr);
    if (buffer == nullptr || data == nullptr)
        return state.SkipWithError("no buffer or data");
    // Strong handles keep both where the collector may move them.
    const uint32_t bufferHandle = mono_gchandle_new(buffer, 1), dataHandle = mono_gchandle_new(data, 1);
    // Both are reference types, so the objects themselves are passed, not their addresses.
    void* arguments[] = { mono_gchandle_get_target(bufferHandle), mono_gchandle_get_target(dataHandle) };
    InvokeBenchmarkLoop(state, loop, arguments);
    state.SetBytesProcessed(int64_t(state.iterations()) * kFloats * int64_t(sizeof(float)));
    MonoMethod* release = mono_class_get_method_from_name(mono_object_get_class(buffer), "Release", 0);
    // The buffer is released while the device and its scope still exist; both end only when the
    // function returns.
    if (release != nullptr)
        mono_runtime_invoke(release, mono_gchandle_get_target(bufferHandle), nullptr, nullptr);
    // From here on the handles no longer keep the objects alive, so this must follow their last
    // use.
    mono_gchandle_free(bufferHandle);
    mono_gchandle_free(dataHandle);
}
BENCHMARK(BM_ComputeBufferSetDataFromScript)->Unit(benchmark::kMillisecond);

void BM_ComputeBufferSetDataMemcpy(benchmark::State& state)
{
    // Both vectors are written on construction, which keeps first-touch page faults out of the
    // timed copies.
    std::vector<float> source(kFloats, 1.0f), copy(kFloats);
    for (auto _ : state)
    {
        std::memcpy(copy.data(), source.data(), kFloats * sizeof(float));
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFloats * int64_t(sizeof(float)));
}
BENCHMARK(BM_ComputeBufferSetDataMemcpy)->Unit(benchmark::kMillisecond);
}  // namespace

// TerrainData.SetHeights of a whole 513 x 513 heightmap from C# (the binding's checks, the
// sample conversion, the patch tables and the users' notification) against a memcpy of the
// same 513 x 513 floats.
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>
#include "Benchmarks/Mono/MonoBenchmarkRuntime.h"
#include "Runtime/GfxDevice/null/NullGfxDevice.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Terrain/TerrainData.h"

namespace TerrainBindingBenchmarks
{
namespace
{
// Times writing a full heightmap from C# and, as a lower bound, copying the same number of floats
// natively. The script benchmark creates its own terrain and managed array, runs the loop, then
// releases both.
const int kSide = 513;

void BM_TerrainSetHeightsFromScript(benchmark::State& state)
{
    MonoClass* loops = StartBenchmarkRuntime() ? GetBenchmarkClass("TerrainLoops") : nullptr;
    MonoMethod* loop = loops != nullptr ? mono_class_get_method_from_name(loops, "SetHeights", 2) : nullptr;
    if (loop == nullptr)
        return state.SkipWithError("runtime did not start");
    // Installs a null device only when there is none yet, and does so before the terrain data is
    // created.
    if (!IsGfxDevice())
        SetGfxDevice(VORNA_NEW(NullGfxDevice, kMemGfxDevice)());
    TerrainData* data = CreateObjectFromCode<TerrainData>();
    data->GetHeightmap().SetResolution(kSide);
    data->GetHeightmap().SetSize(Vector3f(512, 50, 512));
    MonoArray* heights = NewScriptingArray2D(GetCommonScriptingClasses().floatSingle, kSide, kSide);
    // Pinned because values and arguments keep raw pointers to the array; it must stay in place
    // through the filling and the timed loop.
    uint32_t pin = mono_gchandle_new(reinterpret_cast<MonoObject*>(heights), true);
    float* values = GetScriptingArrayData<float>(heights);
    for (int i = 0; i < kSide * kSide; ++i)
        values[i] = float((i * 37) % 1000) / 1000.0f;
    void* arguments[] = { ObjectToScriptingObjectImpl2(data), heights };
    InvokeBenchmarkLoop(state, loop, arguments);
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * int64_t(sizeof(float)));
    // Released only after the loop, the last user of the array.
    mono_gchandle_free(pin);
    DestroySingleObject(data);
}
BENCHMARK(BM_TerrainSetHeightsFromScript)->Unit(benchmark::kMillisecond);

void BM_TerrainHeightsMemcpy(benchmark::State& state)
{
    // 513 * 513 = 263,169 floats, or 1,052,676 bytes per copy. from must be declared first, since
    // to takes its size.
    std::vector<float> from(size_t(kSide) * kSide, 0.5f), to(from.size());
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(float));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * int64_t(sizeof(float)));
}
BENCHMARK(BM_TerrainHeightsMemcpy)->Unit(benchmark::kMillisecond);
}  // namespace
}  // namespace TerrainBindingBenchmarks

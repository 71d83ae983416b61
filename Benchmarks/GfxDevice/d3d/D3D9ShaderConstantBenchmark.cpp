// The shader-constant cache for a draw that changes 12 registers in three runs (SetValues, then
// Flush) against uploading all 256 registers of the stage every draw; the fog variant lookup of
// a built variant against the program as written (fog mode 0). Uploads go to the recording
// layer in both cases, whose call log is emptied every iteration.
#include <benchmark/benchmark.h>
#include "Benchmarks/GfxDevice/d3d/D3D9BenchmarkDevice.h"
#include "Platform/D3D9/D3D9Layer.h"
#include "Platform/Win32/Modules.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/D3D9ShaderConstantCache.h"
#include "Runtime/GfxDevice/d3d/GpuProgramsD3D.h"
#include "Tests/GfxDevice/d3d/D3D9TypicalAdapter.h"

namespace
{
void BM_ConstantCacheTwelveChangedRegisters(benchmark::State& state)
{
    D3D9BenchmarkDevice setup(D3D9ShaderVersion(3, 0));
    IDirect3DDevice9* device = GetD3D9Device();
    if (device == nullptr)
        return state.SkipWithError("no device");
    D3D9ShaderConstantCache cache(true);
    float values[4][4] = {};
    float frame = 0.0f;
    for (auto _ : state)
    {
        frame += 1.0f;
        values[0][0] = frame;
        // A matrix at 0-3, a matrix at 8-11, a vector at 20, a vector at 21: three runs.
        cache.SetValues(0, values[0], 4);
        cache.SetValues(8, values[0], 4);
        cache.SetValues(20, values[0], 1);
        cache.SetValues(21, values[0], 1);
        cache.SetValues(40, values[0], 1);
        cache.SetValues(41, values[0], 1);
        cache.Flush(device);
        GetD3D9Layer().calls.clear();
    }
}
BENCHMARK(BM_ConstantCacheTwelveChangedRegisters);

void BM_UploadAll256Registers(benchmark::State& state)
{
    D3D9BenchmarkDevice setup(D3D9ShaderVersion(3, 0));
    IDirect3DDevice9* device = GetD3D9Device();
    if (device == nullptr)
        return state.SkipWithError("no device");
    static float registers[256][4] = {};
    float frame = 0.0f;
    for (auto _ : state)
    {
        frame += 1.0f;
        registers[0][0] = frame;
        device->SetVertexShaderConstantF(0, registers[0], 256);
        GetD3D9Layer().calls.clear();
    }
}
BENCHMARK(BM_UploadAll256Registers);

void FogLookup(benchmark::State& state, int fogMode)
{
    D3D9BenchmarkDevice setup(D3D9ShaderVersion(3, 0));
    if (setup.device == nullptr)
        return state.SkipWithError("no device");
    D3D9PixelShader program{EngineString("ps_3_0\ndcl_texcoord0 v0\nmul oC0, v0, c2\n")};
    GpuProgramParamList params;
    if (program.GetForFog(kFogLinear, params) == nullptr)
        return state.SkipWithError("no fog variant");
    for (auto _ : state)
        benchmark::DoNotOptimize(program.GetForFog(fogMode, params));
}

void BM_GetForFogBuiltVariant(benchmark::State& state) { FogLookup(state, kFogLinear); }
BENCHMARK(BM_GetForFogBuiltVariant);
void BM_GetForFogModeZero(benchmark::State& state) { FogLookup(state, kFogDisabled); }
BENCHMARK(BM_GetForFogModeZero);
}  // namespace
